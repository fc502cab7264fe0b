// Interpolants from the coloured congruence graph (factorisation into runs
// of one colour, B-premises, A-justifications, B-interpolants of paths) and
// the split of conflicts at AB-mixed equalities around a shared term.
#include <cstdio>
#include <fstream>
#include <memory>

#include "zolv/itp/eufinterpolator.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/theory/interfaceeq.h"

namespace zolv::euf {

typedef itp::TheoryClassifier Cls;

// Sums up a path by its two end terms, so the edges must be stored in walking order. An empty path
// proves nothing beyond reflexivity and gives true.
const Term* Interpolator::path_to_term(const Path* p)
{
  if (!p || p->empty()) return mgr->make_true();
  const Term* x = p->front().lhs;
  const Term* y = p->back().rhs;
  if (x->get_symbol()->get_output_type() == mgr->get_bool_type()) return mgr->make_iff(x, y);
  return make_interface_equality(mgr, x, y);
}

// Both caches are keyed by the address of a path, not by its edges, so an entry is valid only
// while that path is alive and unchanged.
Interpolator::Factorization* Interpolator::find_in_factorization_cache(Path* p)
{
  auto it = factorization_cache.find(p);
  return it == factorization_cache.end() ? nullptr : it->second;
}

// Factorisations and premise sets are made for every path of every conflict
// and dropped with it: emptied ones are kept for the next conflict (a
// bounded number, small ones only, so that emptying stays cheap).
namespace {

template <class T>
T* take_or_make(std::vector<T*>& free)
{
  if (free.empty()) return new T;
  T* t = free.back();
  free.pop_back();
  return t;
}

// Clearing happens on the way in, so take_or_make can hand out a kept object as if it were new.
template <class T>
void keep_or_delete(std::vector<T*>& free, T* t, bool small)
{
  if (free.size() < 1024 && small) {
    t->clear();
    free.push_back(t);
  } else {
    delete t;
  }
}

}  // namespace

// Call this only after a failed lookup: insert keeps an existing entry, so a second object for the
// same path would never be found. The entry starts empty and the caller fills it.
Interpolator::Factorization* Interpolator::store_in_factorization_cache(Path* p)
{
  Factorization* f = take_or_make(free_factorizations);
  factorization_cache.insert({p, f});
  return f;
}

// This also hands the runs cut out by get_factorization back to the pool. Premise sets may point
// to those runs, so the premise cache must be emptied along with this one, before any further
// walk.
void Interpolator::clear_factorization_cache()
{
  for (auto& e : factorization_cache) {
    for (auto& run : *e.second) path_pool.drop(run.first);
    keep_or_delete(free_factorizations, e.second, e.second->capacity() <= 64);
  }
  factorization_cache.clear();
}

Interpolator::PremiseSet* Interpolator::find_in_premise_cache(Path* p)
{
  auto it = premise_cache.find(p);
  return it == premise_cache.end() ? nullptr : it->second;
}

Interpolator::PremiseSet* Interpolator::store_in_premise_cache(Path* p)
{
  PremiseSet* s = take_or_make(free_premise_sets);
  premise_cache.insert({p, s});
  return s;
}

void Interpolator::clear_premise_cache()
{
  for (auto& e : premise_cache) keep_or_delete(free_premise_sets, e.second, e.second->bucket_count() <= 64);
  premise_cache.clear();
}

namespace {

// a and b, without a call into the manager's simplifier when one side is
// true (most conjunctions of the walks start from true).
const Term* conj(TermManager* mgr, const Term* a, const Term* b)
{
  const Term* t = mgr->make_true();
  if (a == t) return b;
  if (b == t) return a;
  return mgr->make_and(a, b);
}

// True stands for B and false for A. An edge with no recorded colour counts as A.
bool color_of(const Interpolator::EufItpGraph& g, const Interpolator::EufItpEdge& e)
{
  auto it = g.colors.find(e);
  return it != g.colors.end() && it->second;
}

}  // namespace

// Cuts a path into maximal runs of one colour: edges coloured A A B B A give the runs [0,2), [2,4)
// and [4,5). An empty path gives no run at all. Neighbouring runs therefore differ in colour.
Interpolator::Factorization* Interpolator::get_factorization(EufItpGraph& g, Path* p)
{
  if (Factorization* f = find_in_factorization_cache(p)) return f;
  Factorization* f = store_in_factorization_cache(p);
  if (p->empty()) return f;
  std::size_t start = 0;
  bool color = color_of(g, (*p)[0]);
  bool changed = false;
  for (std::size_t i = 1; i < p->size(); ++i) {
    bool c = color_of(g, (*p)[i]);
    if (c == color) continue;
    changed = true;
    Path* run = path_pool.make();
    run->assign(p->begin() + static_cast<std::ptrdiff_t>(start), p->begin() + static_cast<std::ptrdiff_t>(i));
    f->push_back({run, color});
    start = i;
    color = c;
  }
  if (!changed) {
    // A path of one colour is its own single run, stored as null to avoid a copy. Callers that see
    // size 1 must use the path itself, never the run pointer.
    f->push_back({nullptr, color});
  } else {
    Path* run = path_pool.make();
    run->assign(p->begin() + static_cast<std::ptrdiff_t>(start), p->end());
    f->push_back({run, color});
  }
  return f;
}

// Collects the B paths that the A parts of p rest on. A B path is its own only premise, an A path
// takes the premises of the paths under its edges, and a mixed path takes those of its runs. The
// explicit stack visits a path once to push what it lacks and again to join the results, which
// relies on the parent relation having no cycles.
Interpolator::PremiseSet* Interpolator::get_B_premise_set(EufItpGraph& g, Path* p)
{
  std::vector<Path*> stack{p};
  std::vector<Path*> parts;
  while (!stack.empty()) {
    Path* q = stack.back();
    // A path reached from several places can be on the stack more than once, and the later copies
    // are dropped here.
    if (find_in_premise_cache(q)) {
      stack.pop_back();
      continue;
    }
    Factorization* f = get_factorization(g, q);
    parts.clear();
    if (f->size() == 1 && f->front().second) {
      stack.pop_back();
      store_in_premise_cache(q)->insert(q);
      continue;
    }
    if (f->size() == 1) {
      for (const EufItpEdge& e : *q) {
        auto it = g.parents.find(e);
        // An edge without parents is not derived from other paths, so it adds no premise.
        if (it == g.parents.end()) continue;
        for (Path* a : it->second)
          if (a) parts.push_back(a);
      }
    } else {
      for (auto& run : *f) parts.push_back(run.first);
    }
    bool pushed = false;
    for (Path* a : parts)
      if (!find_in_premise_cache(a)) {
        stack.push_back(a);
        pushed = true;
      }
    // q stays on the stack below its parts and is looked at again once they are all cached.
    if (pushed) continue;
    stack.pop_back();
    PremiseSet* s = store_in_premise_cache(q);
    for (Path* a : parts)
      for (Path* r : *find_in_premise_cache(a)) s->insert(r);
  }
  return find_in_premise_cache(p);
}

// States that the B premises of p imply the equality of its ends. If an A path joins f(a) and f(b)
// because B makes a and b equal, the result is: not a = b, or f(a) = f(b).
const Term* Interpolator::get_A_justification(EufItpGraph& g, Path* p)
{
  const Term* premises = mgr->make_true();
  for (Path* r : *get_B_premise_set(g, p)) premises = conj(mgr, premises, path_to_term(r));
  return mgr->make_or(mgr->make_not(premises), path_to_term(p));
}

// Builds what A contributes to proving p, with the same two-visit walk as get_B_premise_set. A B
// path needs only the contributions below its edges. An A path adds its own justification to the
// interpolants of its B premises. A mixed path joins those of its runs, and an empty one gives
// true.
const Term* Interpolator::get_B_interpolant(EufItpGraph& g, Path* p)
{
  // The interpolator's (this walk does not nest), emptied per call.
  hsh::HashMap<Path*, const Term*>& memo = b_memo;
  // A table that has grown large is replaced, so one big conflict does not make the clearing in
  // later calls expensive.
  if (memo.bucket_count() > 1024)
    memo = hsh::HashMap<Path*, const Term*>();
  else
    memo.clear();
  std::vector<Path*> stack{p};
  std::vector<Path*> children;
  while (!stack.empty()) {
    Path* q = stack.back();
    if (memo.find(q) != memo.end()) {
      stack.pop_back();
      continue;
    }
    Factorization* f = get_factorization(g, q);
    children.clear();
    const Term* base = mgr->make_true();
    bool justify = false;
    if (f->size() == 1 && f->front().second) {
      for (const EufItpEdge& e : *q) {
        auto it = g.parents.find(e);
        if (it == g.parents.end()) continue;
        for (Path* a : it->second)
          if (a) children.push_back(a);
      }
    } else if (f->size() == 1) {
      for (Path* r : *get_B_premise_set(g, q)) children.push_back(r);
      // The justification is built only on the final visit, so that it is not made again for each
      // time q is met on the stack.
      justify = true;
    } else {
      for (auto& run : *f) children.push_back(run.first);
    }
    bool pushed = false;
    for (Path* c : children)
      if (memo.find(c) == memo.end()) {
        stack.push_back(c);
        pushed = true;
      }
    if (pushed) continue;
    stack.pop_back();
    if (justify) base = get_A_justification(g, q);
    for (Path* c : children) base = conj(mgr, base, memo.find(c)->second);
    memo.insert({q, base});
  }
  return memo.find(p)->second;
}

// Handles a conflict whose disequality belongs to A. The A edges at either end of the path are
// split off, because the end terms may be local to A, and the result speaks of the stretch between
// the first and last B edge instead.
const Term* Interpolator::get_A_interpolant(EufItpGraph& g)
{
  Path* p = g.path;
  std::size_t n = p->size();
  // i == n and j == -1 both mean that no B edge has been found.
  std::size_t i = n;
  long j = -1;
  for (std::size_t k = 0; k < n; ++k)
    if (color_of(g, (*p)[k])) {
      if (i == n) i = k;
      j = static_cast<long>(k);
    }
  // With B edges at both ends, or no edges at all, the end terms themselves can be used, so A's
  // share is the path's interpolant together with the negated equality of its ends. A edges in
  // between do no harm here.
  if (n == 0 || (i == 0 && j == static_cast<long>(n) - 1))
    return mgr->make_and(get_B_interpolant(g, p), mgr->make_not(path_to_term(p)));
  auto at = [p](std::size_t k) { return p->begin() + static_cast<std::ptrdiff_t>(k); };
  std::unique_ptr<Path> prefix, middle, suffix;
  // Without a B edge the whole path is prefix and the middle equality is true, so the last part of
  // the result shrinks to the negated premises. With no premises either, it becomes false: A is
  // contradictory by itself.
  if (j < 0) {
    prefix = std::make_unique<Path>(*p);
    middle = std::make_unique<Path>();
    suffix = std::make_unique<Path>();
  } else {
    // For colours A B A B A, i is 1 and j is 3: the prefix is edge 0, the middle edges 1 to 3 and
    // the suffix edge 4.
    std::size_t uj = static_cast<std::size_t>(j);
    prefix = std::make_unique<Path>(p->begin(), at(i));
    middle = std::make_unique<Path>(at(i), at(uj + 1));
    suffix = std::make_unique<Path>(at(uj + 1), p->end());
  }
  const Term* m = middle->empty() ? mgr->make_true() : get_B_interpolant(g, middle.get());
  const Term* itp = mgr->make_true();
  const Term* eqs = mgr->make_true();
  for (Path* part : {prefix.get(), suffix.get()}) {
    if (part->empty()) continue;
    // The prefix and suffix hold in A once these B premises do, so each premise enters twice: its
    // interpolant as a fact, its equality as a condition.
    for (Path* r : *get_B_premise_set(g, part)) {
      itp = conj(mgr, itp, get_B_interpolant(g, r));
      eqs = conj(mgr, eqs, path_to_term(r));
    }
  }
  // The caches are keyed by these local paths: empty them before the paths
  // go, so no later path at a reused address finds stale entries.
  const Term* mid_eq = path_to_term(middle.get());
  // A denies that the ends of the path are equal. Were the premises and the middle equality all
  // true, the path would join those ends, so A implies that at least one of them fails.
  const Term* result =
      mgr->make_and(m, mgr->make_and(itp, mgr->make_or(mgr->make_not(eqs), mgr->make_not(mid_eq))));
  clear_factorization_cache();
  clear_premise_cache();
  return result;
}

// Takes a proof that ends in a disequality or in two different numerals being equal, chooses the
// side that owns the contradiction, and runs the matching walk over the coloured graph. A mixed
// disequality is rejected here and has to go through split_mixed_proof first.
const Term* Interpolator::get_interpolant(itp::TheoryClassifier* c, EqProof* proof)
{
  set_classifier(c);
  nosimpl_terms.clear();
  bool b_side;
  const Term* extra = nullptr;
  EqProof* sub;
  if (auto* neq = dynamic_cast<EqNeq*>(proof)) {
    int s = atom_status(neq->get_atom());
    if (s == Cls::AB_MIXED || s == Cls::UNKNOWN) throw error("AB-mixed term in get_interpolant");
    // A disequality common to both sides counts as B's, which leads to the simpler walk.
    b_side = Cls::is_B_colorable(s);
    extra = neq->get_atom();
    sub = neq->get_proof();
  } else if (auto* num = dynamic_cast<EqNumericNeq*>(proof)) {
    // Two numerals clash without any disequality atom, so extra stays null, and the conflict is
    // given to B only if both ends may be.
    b_side = Cls::is_B_colorable(status(num->get_left())) && Cls::is_B_colorable(status(num->get_right()));
    sub = num->get_proof();
  } else if (dynamic_cast<EqNumericRel*>(proof)) {
    throw error("EqNumericRel unsupported");
  } else {
    throw error("unrecognized proof");
  }
  // The two graphs are the interpolator's, emptied on every exit (caches
  // first: they are keyed by the graphs' paths), so that their tables keep
  // their storage from one conflict to the next.
  EufItpGraph& graph = conflict_graph;
  EufItpGraph& cut = cut_graph;
  graph.clear();
  cut.clear();
  struct Empty {
    Interpolator& itp;
    ~Empty()
    {
      itp.clear_factorization_cache();
      itp.clear_premise_cache();
      itp.conflict_graph.clear();
      itp.cut_graph.clear();
    }
  } empty{*this};
  make_graph(extra, sub, graph);
  // The second graph is filled only when the first cannot be coloured as it stands. The walks must
  // use the graph chosen here, as only that one has its colours.
  EufItpGraph& colored = color_in_place(graph) ? graph : cut;
  if (&colored == &cut) make_colored(graph, cut);
  clear_factorization_cache();
  clear_premise_cache();
  const Term* itp;
  try {
    itp = b_side ? get_B_interpolant(colored, colored.path) : get_A_interpolant(colored);
  } catch (...) {
    clear_factorization_cache();
    clear_premise_cache();
    throw;
  }
  clear_factorization_cache();
  clear_premise_cache();
  // The walks ran over the keys of nosimpl_terms; their mapped terms are put back only now that
  // the formula is complete.
  if (!nosimpl_terms.empty()) {
    std::vector<const Term*> from, to;
    for (auto& e : nosimpl_terms) {
      from.push_back(e.first);
      to.push_back(e.second);
    }
    itp = mgr->substitute(itp, from, to);
    nosimpl_terms.clear();
  }
  return itp;
}

// Writes two formulas for an outside solver, A with the negated interpolant and B with the
// interpolant. Both should be unsatisfiable. The counter gives the two files of one call the same
// number.
void Interpolator::debug_dump_interpolation_check(EqProof* proof, const Term* itp)
{
  static int counter = 1;
  hsh::HashSet<const Term*> cons;
  if (auto* neq = dynamic_cast<EqNeq*>(proof)) {
    extract_constraints(neq->get_proof(), cons);
    cons.insert(mgr->make_not(neq->get_atom()));
  } else if (auto* num = dynamic_cast<EqNumericNeq*>(proof)) {
    extract_constraints(num->get_proof(), cons);
  }
  const Term* a = mgr->make_true();
  const Term* b = mgr->make_true();
  for (const Term* t : cons) {
    const Term* atom = t;
    while (mgr->get_tag(atom->get_symbol()) == SymbolTag::NOT) atom = atom->get_child(0);
    int s = atom_status(atom);
    // Testing B first puts common literals in B, in line with the choice of side in
    // get_interpolant. A literal with neither colour is left out of both formulas.
    if (Cls::is_B_colorable(s))
      b = mgr->make_and(b, t);
    else if (Cls::is_A_colorable(s))
      a = mgr->make_and(a, t);
  }
  int n = counter++;
  auto write = [&](const char* pattern, const Term* f) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    std::ofstream out(name, std::ios::trunc);
    if (!out) return;
    SmtLibTermPrinter printer(true, mgr, nullptr, "QF_UF", "");
    printer.print_formula(out, f);
  };
  write("euf_a_imp_itp.%03d.smt", mgr->make_and(a, mgr->make_not(itp)));
  write("euf_b_and_itp.%03d.smt", mgr->make_and(b, itp));
}

// ---------------------------------------------------------------------------
// Splitting at AB-mixed equalities

std::pair<EqProof*, EqProof*> Interpolator::split_mixed_proof(itp::TheoryClassifier* c, EqProof* proof,
                                                              itp::EqItpMap& map)
{
  // Splitting replaces each mixed equality x = y by x = c and y = c for a shared term c. It
  // applies to hypotheses that the map already knows and to the conflict's own disequality, whose
  // split is then entered in the map. The second proof returned is null unless that disequality
  // was mixed.
  set_classifier(c);
  constraints.clear();
  nosimpl_terms.clear();
  const Term* e = nullptr;
  bool mixed = false;
  EqNeq* neq = dynamic_cast<EqNeq*>(proof);
  auto* num = dynamic_cast<EqNumericNeq*>(proof);
  if (neq) {
    e = neq->get_atom();
    int s = classifier->classify(e, false);
    if (s == Cls::UNKNOWN) throw error("UNKNOWN status returned by the classifier");
    if (s == Cls::AB_MIXED) {
      mixed = true;
      if (!mgr->is_equality(e->get_symbol(), nullptr)) throw error("only equalities can be split");
    } else if (classifier->classify_atom(e) == Cls::UNKNOWN) {
      if (Cls::is_B_colorable(s))
        classifier->add_B_atom(e);
      else
        classifier->add_A_atom(e);
    }
    extract_constraints(neq->get_proof(), constraints);
  } else if (num) {
    extract_constraints(num->get_proof(), constraints);
  } else {
    throw error("unkown proof step");
  }
  auto strip = [this](const Term* t, bool& value) {
    // Each negation flips the value: not not a gives a with true, not a gives a with false.
    value = true;
    while (mgr->get_tag(t->get_symbol()) == SymbolTag::NOT) {
      t = t->get_child(0);
      value = !value;
    }
    return t;
  };
  bool any_split = false;
  for (const Term* k : constraints) {
    bool v;
    if (map.find(strip(k, v))) any_split = true;
  }
  if (!mixed && !any_split) {
    // Nothing needs splitting, so the same proof goes back with one more reference for the caller,
    // and own_solver is not touched.
    proof->incr_ref();
    return {proof, nullptr};
  }
  Checkpoint cp(own_solver);
  auto know = [this](const Term* t) {
    if (!own_solver->has_node(t)) own_solver->tell_atom(t);
  };
  // Every term is made known in this pass before the next one pushes the first constraint.
  for (const Term* k : constraints) {
    bool v;
    const Term* atom = strip(k, v);
    if (const itp::EqItpInfo* info = map.find(atom)) {
      know(info->a_term);
      know(info->b_term);
      know(info->common_term);
    } else {
      know(atom);
    }
  }
  for (const Term* k : constraints) {
    bool v;
    const Term* atom = strip(k, v);
    if (const itp::EqItpInfo* info = map.find(atom)) {
      // A split equality hypothesis is always asserted positive.
      own_solver->push_constraint(info->a_term, info->common_term, true);
      // Pushing the two halves instead of the mixed atom keeps an edge from an A-local to a
      // B-local term out of the new proof.
      own_solver->push_constraint(info->b_term, info->common_term, true);
    } else {
      own_solver->push_constraint(atom, v);
    }
  }
  bool consistent = own_solver->check();
  if (e) know(e);
  explanation.clear();
  if (consistent) {
    // Equal numerals should make the constraints contradictory on their own, whereas a disequality
    // conflict leaves them consistent, as its disequality was never pushed.
    if (num) throw error("the constraints of a numeric conflict are consistent when split");
    EqProof* r = own_solver->get_congruence_reason(proof->get_left(), proof->get_right(), explanation);
    // Only hypotheses were split, so the disequality stays and just the reason beneath it is new.
    if (!mixed) return {new EqNeq(e, r, neq->get_right_term()), nullptr};
    EufItpGraph graph, colored;
    try {
      make_graph(e, r, graph);
      make_colored(graph, colored);
    } catch (...) {
      // r is still held here, so it has to be released before the exception leaves.
      release(r);
      throw;
    }
    release(r);
    const Term* a_term = e->get_child(0);
    const Term* b_term = e->get_child(1);
    // From here on a_term is the end on A's side, whichever way round the equality was written.
    if (Cls::is_B_colorable(status(a_term))) std::swap(a_term, b_term);
    const Path* p = colored.path;
    const Term* mid = nullptr;
    // The path may have been built in either direction, but the search starts at a_term both times
    // and takes the first term B can use. On a path a, c, b with c common, mid is c, giving a = c
    // and b = c.
    if (!p->empty() && p->front().lhs == a_term) {
      for (const EufItpEdge& ed : *p)
        if (Cls::is_B_colorable(status(ed.rhs))) {
          mid = ed.rhs;
          break;
        }
    } else {
      for (auto it = p->rbegin(); it != p->rend(); ++it)
        if (Cls::is_B_colorable(status(it->lhs))) {
          mid = it->lhs;
          break;
        }
    }
    if (!mid) throw error("no B-colourable term on the path of a mixed equality");
    const Term* eq_a = make_interface_equality(mgr, a_term, mid);
    const Term* eq_b = make_interface_equality(mgr, b_term, mid);
    // Once recorded, a later proof that uses e as a hypothesis is split at the same term.
    map.insert(e, itp::EqItpInfo{a_term, b_term, mid});
    // The colouring may have brought in mid, so own_solver might not have a node for it yet.
    know(mid);
    explanation.clear();
    EqProof* pa = own_solver->get_congruence_reason(a_term, mid, explanation);
    // Emptied again so that the second reason does not start with the literals of the first.
    explanation.clear();
    EqProof* pb = own_solver->get_congruence_reason(b_term, mid, explanation);
    // Each new equality is registered with its side before the two proofs go out, so that a later
    // call finds their disequalities classified.
    classifier->add_A_atom(eq_a);
    classifier->add_B_atom(eq_b);
    return {new EqNeq(eq_a, pa, nullptr), new EqNeq(eq_b, pb, nullptr)};
  }
  // Only a numeric conflict may contradict itself once its hypotheses are split. The solver's own
  // conflict then replaces the given proof.
  if (mixed || !num) throw error("unexpected conflict in splitting a proof");
  bool neg = false;
  EqProof* first = own_solver->get_conflict(explanation, neg);
  return {first, nullptr};
}

}  // namespace zolv::euf

namespace zolv::euf {

namespace {

class Backend : public ItpBackend {
 public:
  Backend(TermManager* m, Solver* s) : mgr(m), itp(m, s) {}
  const Term* get_interpolant(itp::TheoryClassifier* c, proof::Proof* p) override
  {
    // With labelling 2 the sides are swapped and the result negated: what B implies and A refutes
    // becomes, negated, something A implies and B refutes. A proof that is not an EqProof arrives
    // as null and ends in the unrecognized proof error.
    if (c->labelling != 2) return itp.get_interpolant(c, dynamic_cast<EqProof*>(p));
    itp::FlippedClassifier flipped(c);
    return mgr->make_not(itp.get_interpolant(&flipped, dynamic_cast<EqProof*>(p)));
  }
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier* c, proof::Proof* p,
                                                            itp::EqItpMap* map) override
  {
    return itp.split_mixed_proof(c, dynamic_cast<EqProof*>(p), *map);
  }

  TermManager* mgr;
  Interpolator itp;
};

}  // namespace

// The caller owns the new backend, which keeps using the manager and E-graph passed in.
ItpBackend* make_itp_backend(TermManager* manager, Solver* egraph) { return new Backend(manager, egraph); }

}  // namespace zolv::euf
