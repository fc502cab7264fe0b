// Labelled interpolation over interval proofs. Literals are labelled by
// the symbols they mention (A-local, B-local, shared, the shared ones
// attributed by the system); hypotheses by the groups of their atoms, a
// shared one attributed as the propositional labelling of the request
// says, so that the theory part agrees with the Boolean part.
#include "zolv/theory/fp/fpintervalinterpolator.h"

#include <fstream>
#include <sstream>

#include "zolv/terms/smtlibprinter.h"

namespace zolv {
namespace fp {

using Status = itp::TheoryClassifier::Status;

// Even modes turn equality inlining on, and pairs of modes share an algorithm: 0 and 1, 2 and 3, 4
// and 5. Mode 3 is symmetric without inlining; modes outside 0 to 5 use McMillan's.
void FpIntervalInterpolator::settings_of_mode(int mode, bool& eq_inlining, int& algorithm)
{
  eq_inlining = mode % 2 == 0;
  algorithm = mode <= 1 || mode > 5 ? MCMILLAN : mode <= 3 ? SYMMETRIC : INVERSE_MCMILLAN;
}

FpIntervalInterpolator::FpIntervalInterpolator(TermManager* tm, bool eq_inlining, int algorithm,
                                               bv::lazy::EqSubstBackend eqsubst)
    : d_tm(tm), d_eq_inlining(eq_inlining), d_algorithm(algorithm), d_eqsubst(eqsubst)
{
}

// The tables are keyed by proof and term addresses and filled from one classifier, so entries left
// from an earlier request could answer for a different proof.
void FpIntervalInterpolator::reset()
{
  d_cache.clear();
  d_work_stack.clear();
  d_atom_colors.clear();
  d_plain_colors.clear();
  d_var_colors.clear();
  d_proof_colors.clear();
}

const Term* FpIntervalInterpolator::find_in_cache(const FpIntervalProof* p) const
{
  // Null means not computed yet, which the work loop relies on to decide whether a node is
  // finished.
  auto it = d_cache.find(p);
  return it == d_cache.end() ? nullptr : it->second;
}

const Term* FpIntervalInterpolator::term_of(TheoryLit l) const
{
  return l.is_negated() ? d_tm->make_not(l.atom()) : l.atom();
}

const Term* FpIntervalInterpolator::term_of(const FpBoundLit& l) const { return term_of(l.to_lit(d_tm)); }

// Statuses other than the three colours, such as that of a literal mixing both sides' local
// symbols, end in an exception carrying the caller's text.
FpIntervalInterpolator::Color FpIntervalInterpolator::color_of_status(int status, const char* what) const
{
  switch (status) {
    case Status::A_LOCAL: return A;
    case Status::B_LOCAL: return B;
    case Status::AB_COMMON: return AB;
    default: throw error(what);
  }
}

// Turns a shared literal into the label that the algorithm gives it. The tables store the raw
// colour, because lemma colouring must still see that a literal is shared.
FpIntervalInterpolator::Color FpIntervalInterpolator::effective_lit_color(Color stored) const
{
  if (stored != AB) return stored;
  switch (d_algorithm) {
    case MCMILLAN: return B;
    case SYMMETRIC: return AB;
    case INVERSE_MCMILLAN: return A;
    default: return AB;
  }
}

// Needs the colours set by assign_colors() or get_eq_interpolant(). For shared nodes a classifier
// labelling of 0 or 2 overrides the algorithm; otherwise the symmetric system sends them to B,
// although it labels shared literals AB.
FpIntervalInterpolator::Color FpIntervalInterpolator::proof_color(const FpIntervalProof* p) const
{
  auto it = d_proof_colors.find(p);
  if (it == d_proof_colors.end()) throw error("uncolored proof");
  if (it->second != AB) return it->second;
  // A hypothesis of both sides goes where the Boolean labelling puts
  // common atoms; a valid lemma may go either way.
  const int labelling = d_classifier ? d_classifier->labelling : -1;
  if (labelling == 0) return B;
  if (labelling == 2) return A;
  switch (d_algorithm) {
    case MCMILLAN:
    case SYMMETRIC: return B;
    case INVERSE_MCMILLAN: return A;
    default: return AB;
  }
}

// A bound is coloured by its term alone, so x >= 1 and x <= 7 share one entry; other literals are
// coloured by their atom. The classifier is asked at the first use and the answer is kept until
// reset().
FpIntervalInterpolator::Color FpIntervalInterpolator::stored_lit_color(const FpBoundLit& l)
{
  if (l.var) {
    auto it = d_var_colors.find(l.var);
    if (it != d_var_colors.end()) return it->second;
    const Color c = color_of_status(d_classifier->classify(l.var, false), "uncolorable bound in lemma");
    d_var_colors[l.var] = c;
    return c;
  }
  const Term* atom = l.tlit().atom();
  auto it = d_atom_colors.find(atom);
  if (it != d_atom_colors.end()) return it->second;
  const Color c = color_of_status(d_classifier->classify(atom, false), "uncolorable atom in lemma");
  d_atom_colors[atom] = c;
  return c;
}

FpIntervalInterpolator::Color FpIntervalInterpolator::lit_color(const FpBoundLit& l)
{
  return effective_lit_color(stored_lit_color(l));
}

// Starts from empty tables, so results do not carry over between requests. The classifier stays
// set afterwards, and the debug dumps rely on it. A proof that is a lone rounding lemma is
// answered directly, with the request's labelling taken into account.
const Term* FpIntervalInterpolator::get_interpolant(itp::TheoryClassifier* classifier, FpIntervalProof* proof)
{
  reset();
  d_classifier = classifier;
  d_last = "";
  if (!classifier) throw error("no classifier");
  if (auto* r = dynamic_cast<FpRoundingLemma*>(proof)) {
    d_last = "rounding";
    return rounding_lemma_interpolant(r, true);
  }
  return do_get_interpolant(proof);
}

const Term* FpIntervalInterpolator::rounding_lemma_interpolant(const FpRoundingLemma* p, bool top)
{
  // The lemma is valid: false when its literals count as A, true as B.
  const int s = d_classifier->classify(p->lemma, false);
  if (s == Status::A_LOCAL) return d_tm->make_false();
  if (s == Status::B_LOCAL) return d_tm->make_true();
  if (s != Status::AB_COMMON) throw error("uncolorable rounding variable");
  // For shared symbols the side is free, so the algorithm chooses. At the top the request's
  // labelling takes precedence; inside a larger proof the algorithm's label stands. The symmetric
  // label AB ends up as true.
  Color c = effective_lit_color(AB);
  if (top && d_classifier->labelling == 0) c = B;
  if (top && d_classifier->labelling == 2) c = A;
  return c == A ? d_tm->make_false() : d_tm->make_true();
}

// Equality substitution gets the first try when enabled; if it yields nothing, the labelled rules
// run over the proof from the leaves up. Proofs are walked with an explicit stack, so deep ones do
// not exhaust the call stack.
const Term* FpIntervalInterpolator::do_get_interpolant(FpIntervalProof* proof)
{
  if (d_eq_inlining) {
    if (const Term* i = get_eq_interpolant(proof)) {
      d_last = "eq";
      return i;
    }
  }
  d_last = "labelled";
  // A null proof passes through here, since the walk skips null nodes, and is rejected on the next
  // line.
  assign_colors(proof);
  if (!proof) throw error("unknown proof step");
  d_work_stack.clear();
  d_work_stack.push_back(proof);
  while (!d_work_stack.empty()) {
    FpIntervalProof* n = d_work_stack.back();
    // A node used by several parents can be on the stack more than once; later copies are simply
    // dropped.
    if (find_in_cache(n)) {
      d_work_stack.pop_back();
      continue;
    }
    if (auto* h = dynamic_cast<FpIntervalHyp*>(n)) {
      handle_hyp(h);
    } else if (auto* l = dynamic_cast<FpIntervalLemma*>(n)) {
      handle_lemma(l);
    } else if (auto* r = dynamic_cast<FpIntervalRes*>(n)) {
      // Unlike the leaves, a resolution node stays on the stack until its premises have values,
      // and is then met again.
      handle_res(r);
    } else if (auto* m = dynamic_cast<FpRoundingLemma*>(n)) {
      d_work_stack.pop_back();
      store_in_cache(n, rounding_lemma_interpolant(m, false));
    } else if (auto* e = dynamic_cast<FpRoundingEqProof*>(n)) {
      d_work_stack.pop_back();
      store_in_cache(n, rounding_eq_interpolant(e));
    } else if (auto* o = dynamic_cast<FpOrderCycleProof*>(n)) {
      d_work_stack.pop_back();
      store_in_cache(n, order_cycle_interpolant(o));
    } else {
      throw error("unknown proof step");
    }
  }
  const Term* out = find_in_cache(proof);
  if (!out) throw error("unknown proof step");
  return out;
}

namespace {

// Every node below root once, children after their parent.
template <typename F>
void walk_proof(FpIntervalProof* root, std::vector<FpIntervalProof*>& stack, F&& visit)
{
  // The stack is the caller's member and is emptied first, so a walk must not be started while the
  // main loop is using it.
  hsh::HashSet<const FpIntervalProof*> seen;
  stack.clear();
  stack.push_back(root);
  while (!stack.empty()) {
    FpIntervalProof* n = stack.back();
    stack.pop_back();
    // Marking on removal lets a shared node be pushed repeatedly yet visited once.
    if (!n || !seen.insert(n).second) continue;
    visit(n);
    if (auto* r = dynamic_cast<FpIntervalRes*>(n)) {
      stack.push_back(r->first);
      for (const auto& s : r->steps) stack.push_back(s.second);
    }
  }
}

}  // namespace

// Sorts the hypotheses into two literal lists by the group of their atoms and hands them to the
// backend. A hypothesis belonging to both groups is refused with an exception. A null result, or
// no backend, means the caller must use the labelled rules.
const Term* FpIntervalInterpolator::get_eq_interpolant(FpIntervalProof* proof)
{
  std::vector<TheoryLit> a_lits, b_lits;
  walk_proof(proof, d_work_stack, [&](FpIntervalProof* n) {
    auto* h = dynamic_cast<FpIntervalHyp*>(n);
    if (!h) return;
    switch (d_classifier->classify_atom(h->tlit.atom())) {
      case Status::A_LOCAL:
        a_lits.push_back(h->tlit);
        d_proof_colors[h] = A;
        break;
      case Status::B_LOCAL:
        b_lits.push_back(h->tlit);
        d_proof_colors[h] = B;
        break;
      default: throw error("bad status hyp");
    }
  });
  d_cache.clear();
  const Term* i = d_eqsubst ? d_eqsubst(d_tm, d_classifier, a_lits, b_lits) : nullptr;
  // After a failure the colours are dropped so that assign_colors() starts afresh. After a success
  // they stay, because debug_dump_interpolation_check() reads them.
  if (!i) d_proof_colors.clear();
  return i;
}

// Must run before the handlers, which look up these colours. A hypothesis gets two: the node's
// comes from the group of its atom, the literal's from the symbols in it. An atom over shared
// symbols asserted by A has node colour A and literal colour AB.
void FpIntervalInterpolator::assign_colors(FpIntervalProof* proof)
{
  walk_proof(proof, d_work_stack, [&](FpIntervalProof* n) {
    if (auto* h = dynamic_cast<FpIntervalHyp*>(n)) {
      const Term* atom = h->tlit.atom();
      const Color c = color_of_status(d_classifier->classify_atom(atom), "unclassifiable hyp");
      d_proof_colors[h] = c;
      const int s = d_classifier->classify(atom, false);
      if (s == Status::B_LOCAL) {
        // A literal with symbols local to one side cannot come from the other side's group; such a
        // disagreement would make the leaf rules meaningless.
        if (c != B) throw error("mismatch between hyp and lit color");
        d_atom_colors[atom] = B;
      } else if (s == Status::A_LOCAL) {
        if (c != A) throw error("mismatch between hyp and lit color");
        d_atom_colors[atom] = A;
      } else if (s == Status::AB_COMMON) {
        d_atom_colors[atom] = AB;
      } else {
        throw error("uncolorable atom in hyp");
      }
    } else if (auto* l = dynamic_cast<FpIntervalLemma*>(n)) {
      // By all its literals (the core that makes it valid, when known): a
      // lemma of shared literals only may go to either side.
      const std::vector<FpBoundLit>& lits = l->core.empty() ? l->lits : l->core;
      bool has_a = false, has_b = false;
      for (const FpBoundLit& x : lits) {
        // Uses the stored colour, not the algorithm's label. Under McMillan a shared literal is
        // labelled B, and with that label a lemma of A-local and shared literals would be taken
        // for a mixed one.
        const Color c = stored_lit_color(x);
        has_a |= c == A;
        has_b |= c == B;
      }
      if (has_a && has_b) throw error("mixed lemma");
      d_proof_colors[l] = has_a ? A : has_b ? B : AB;
    }
  });
}

// A leaf of A yields false if its literal is labelled A, else the literal itself; a leaf of B
// yields true or the negated literal. Under McMillan a shared literal t asserted by A counts as B,
// so the partial interpolant is t.
void FpIntervalInterpolator::handle_hyp(FpIntervalHyp* h)
{
  d_work_stack.pop_back();
  const Color c = proof_color(h);
  auto it = d_atom_colors.find(h->tlit.atom());
  if (it == d_atom_colors.end()) throw error("uncolored lit");
  const Color ca = effective_lit_color(it->second);
  const Term* t = term_of(h->tlit);
  if (c == A)
    store_in_cache(h, ca == A ? d_tm->make_false() : t);
  else if (c == B)
    store_in_cache(h, ca == B ? d_tm->make_true() : d_tm->make_not(t));
  else
    throw error("bad color for hyp");
}

// Generalises the leaf rule to a clause. For A the result is the disjunction of the literals not
// labelled A; for B it is the negated disjunction of those not labelled B. An A lemma with p
// labelled A and q shared gives q under McMillan. With nothing collected the results are false and
// not false.
void FpIntervalInterpolator::handle_lemma(FpIntervalLemma* l)
{
  d_work_stack.pop_back();
  const Color c = proof_color(l);
  if (c == AB) throw error("bad color for lemma");
  const Term* i = d_tm->make_false();
  for (const FpBoundLit& x : l->core.empty() ? l->lits : l->core) {
    const Color cl = lit_color(x);
    if (cl != A && cl != B && cl != AB) throw error("bad status for literal in lemma");
    if (cl == AB || (cl == B && c == A) || (cl == A && c == B)) i = d_tm->make_or(i, term_of(x));
  }
  store_in_cache(l, c == B ? d_tm->make_not(i) : i);
}

// Works in two visits. The first pushes the premises still without a value and leaves the node
// below them; the second, when they are done, combines their interpolants and stores the result.
void FpIntervalInterpolator::handle_res(FpIntervalRes* r)
{
  bool ready = true;
  if (!find_in_cache(r->first)) {
    d_work_stack.push_back(r->first);
    ready = false;
  }
  for (const auto& s : r->steps)
    if (!find_in_cache(s.second)) {
      d_work_stack.push_back(s.second);
      ready = false;
    }
  if (!ready) {
    // A null child never gets a value.
    if (!r->first) throw error("unknown proof step");
    for (const auto& s : r->steps)
      if (!s.second) throw error("unknown proof step");
    return;
  }
  d_work_stack.pop_back();
  // Resolution is a chain: i is the interpolant of the clause derived so far, and a step resolves
  // it with the clause of p on the pivot x.
  const Term* i = find_in_cache(r->first);
  for (const auto& [x, p] : r->steps) {
    const Term* j = find_in_cache(p);
    Color c;
    try {
      c = lit_color(x);
    } catch (const error&) {
      throw error("bad status for pivot");
    }
    const Term* xt = term_of(x);
    if (c == A)
      i = d_tm->make_or(i, j);
    else if (c == B)
      i = d_tm->make_and(i, j);
    else if (c == AB)
      i = d_tm->make_and(d_tm->make_or(d_tm->make_not(xt), i), d_tm->make_or(xt, j));
    else
      throw error("bad status for pivot");
  }
  store_in_cache(r, i);
}

// The literals of a rounding conflict are equalities and disequalities of
// rounding terms, unsatisfiable with the constants distinct: a path of
// equalities joins the two sides of a disequality, or two constants. The
// partial interpolant is that of a chain: the equalities of the runs of
// A-labelled edges when the closing fact is not A's, else the negation of
// those of the other runs.
const Term* FpIntervalInterpolator::rounding_eq_interpolant(const FpRoundingEqProof* p)
{
  struct Edge {
    const Term* to;
    std::size_t lit;
  };
  hsh::HashMap<const Term*, std::vector<Edge>> graph;
  for (std::size_t i = 0; i < p->lits.size(); ++i) {
    TheoryLit l = p->lits[i];
    // Only positive equalities become edges, entered in both directions with the literal's index,
    // so the side of an edge can be looked up later. The disequalities are kept for closing the
    // path.
    if (l.is_negated() || l.atom()->get_arity() != 2) continue;
    const Term* u = l.atom()->get_child(0);
    const Term* v = l.atom()->get_child(1);
    graph[u].push_back({v, i});
    graph[v].push_back({u, i});
  }
  auto is_mode = [&](const Term* t) {
    const Symbol* s = t->get_symbol();
    return d_tm->is_fprounding_even(s) || d_tm->is_fprounding_zero(s) || d_tm->is_fprounding_plus_inf(s) ||
           d_tm->is_fprounding_minus_inf(s) || d_tm->is_fprounding_away(s);
  };
  // Breadth first from src: the path to the first node accepted.
  auto path_from = [&](const Term* src, auto accept, std::vector<std::size_t>& edges,
                       std::vector<const Term*>& nodes) {
    hsh::HashMap<const Term*, std::pair<const Term*, std::size_t>> parent;
    std::vector<const Term*> queue{src};
    // The start's null parent ends the backward walk below, and parent also serves as the visited
    // set.
    parent[src] = {nullptr, 0};
    for (std::size_t q = 0; q < queue.size(); ++q) {
      // Copied out of the queue, because pushing neighbours may move its storage.
      const Term* u = queue[q];
      if (accept(u)) {
        nodes.clear();
        edges.clear();
        for (const Term* w = u; w; w = parent[w].first) {
          nodes.push_back(w);
          if (parent[w].first) edges.push_back(parent[w].second);
        }
        return true;
      }
      auto g = graph.find(u);
      // A term that occurs in no equality has no entry and is a dead end.
      if (g == graph.end()) continue;
      for (const Edge& e : g->second)
        if (parent.find(e.to) == parent.end()) {
          parent[e.to] = {u, e.lit};
          queue.push_back(e.to);
        }
    }
    return false;
  };
  std::vector<std::size_t> edges;
  std::vector<const Term*> nodes;
  bool found = false;
  int closing = -1;  // the disequality's index, or -1 for two constants
  for (std::size_t i = 0; i < p->lits.size() && !found; ++i) {
    TheoryLit l = p->lits[i];
    if (!l.is_negated() || l.atom()->get_arity() != 2) continue;
    const Term* v = l.atom()->get_child(1);
    // Both sides may be the same term. The path then has one node and no edges, and the result is
    // true, or its negation when the disequality is A's.
    if (path_from(l.atom()->get_child(0), [&](const Term* u) { return u == v; }, edges, nodes)) {
      found = true;
      closing = static_cast<int>(i);
    }
  }
  for (auto it = graph.begin(); it != graph.end() && !found; ++it) {
    const Term* c = it->first;
    // Tried only if no disequality closed a path. Starting from a rounding constant, the search
    // accepts a constant with another symbol, since two different modes cannot be equal.
    if (!is_mode(c)) continue;
    if (path_from(c, [&](const Term* u) { return u != c && is_mode(u) && u->get_symbol() != c->get_symbol(); },
                  edges, nodes))
      found = true;
  }
  if (!found) throw error("rounding conflict without a contradiction");
  // nodes run from the path's end back to its start, edges[k] joins
  // nodes[k] and nodes[k + 1].
  auto side = [&](std::size_t lit) { return lit_color(FpBoundLit::of(p->lits[lit])); };
  // Two constants contradict each other without any literal, so that closing fact does not count
  // as A's.
  const bool closing_a = closing >= 0 && side(static_cast<std::size_t>(closing)) == A;
  const Term* out = d_tm->make_true();
  std::size_t k = 0;
  while (k < edges.size()) {
    // Without A's closing fact, A contributes the equalities its own edges imply. With it, the
    // other side's equalities are collected and negated below.
    const bool in_run = closing_a ? side(edges[k]) != A : side(edges[k]) == A;
    if (!in_run) {
      ++k;
      continue;
    }
    // Extends the run as far as it goes, so that only its end points appear. If x = u and u = y
    // are A's and y = z is not, the result is x = y and the inner term u drops out.
    std::size_t e = k;
    while (e + 1 < edges.size() && (closing_a ? side(edges[e + 1]) != A : side(edges[e + 1]) == A)) ++e;
    const Term* x = nodes[k];
    const Term* y = nodes[e + 1];
    if (x != y) out = d_tm->make_and(out, d_tm->make_equal(x, y));
    k = e + 1;
  }
  return closing_a ? d_tm->make_not(out) : out;
}

// A cycle of orders: each maximal run of A-labelled edges from x to y is
// summed up as x < y when one of its orders is strict, x <= y when one is
// an order or fp.eq (its terms are then not NaN), else x = y; with the
// other edges the summaries close the cycle again.
const Term* FpIntervalInterpolator::order_cycle_interpolant(const FpOrderCycleProof* p)
{
  const std::size_t n = p->lits.size();
  if (n == 0 || p->nodes.size() != n) throw error("order cycle without a cycle");
  std::vector<bool> in_a(n);
  std::size_t start = n;
  for (std::size_t k = 0; k < n; ++k) {
    in_a[k] = lit_color(FpBoundLit::of(p->lits[k])) == A;
    if (!in_a[k] && start == n) start = k;
  }
  // The whole cycle belongs to A, which is then contradictory by itself. With no A edge at all,
  // the loop below adds nothing and the result stays true.
  if (start == n) return d_tm->make_false();
  const Term* out = d_tm->make_true();
  // From the first edge not in A, around the cycle once.
  std::size_t k = 1;
  while (k <= n) {
    const std::size_t e = (start + k) % n;
    if (!in_a[e]) {
      ++k;
      continue;
    }
    const Term* x = p->nodes[e];
    bool strict = false, ordered = false;
    std::size_t j = k;
    // One strict order makes the whole summary strict, and equalities between orders do not weaken
    // it. Plain equality is kept apart because x <= y would be false for NaN, while x = y may
    // hold.
    for (; j <= n && in_a[(start + j) % n]; ++j) {
      const SymbolTag::tag t = d_tm->get_tag(p->lits[(start + j) % n].atom()->get_symbol());
      strict |= t == SymbolTag::FP_LT;
      ordered |= t != SymbolTag::EQ;
    }
    const Term* y = p->nodes[(start + j) % n];
    const Term* s = strict ? d_tm->make_fp_lt(x, y) : ordered ? d_tm->make_fp_le(x, y) : d_tm->make_equal(x, y);
    out = d_tm->make_and(out, s);
    // Jumps to the edge that ended the run, so no edge is summed up twice.
    k = j;
  }
  return out;
}

namespace {
// One writer serves all interpolators of the process; it is null until set_query_writer() is
// called.
FpIntervalInterpolator::QueryWriter s_query_writer = nullptr;
}

void FpIntervalInterpolator::set_query_writer(QueryWriter writer) { s_query_writer = writer; }

// Relies on the classifier of the last get_interpolant() call, but not on its colours. Literals
// are written once even if several proof nodes assert them, and one belonging to both groups is
// put on both sides.
void FpIntervalInterpolator::debug_dump_interpolation_query(FpIntervalProof* proof, const std::string& file)
{
  if (!d_classifier) throw error("no classifier");
  if (!s_query_writer) throw error("no interpolation query writer");
  std::vector<const Term*> a, b;
  hsh::HashSet<const Term*> seen;
  walk_proof(proof, d_work_stack, [&](FpIntervalProof* n) {
    auto* h = dynamic_cast<FpIntervalHyp*>(n);
    if (!h) return;
    const Term* t = term_of(h->tlit);
    if (!seen.insert(t).second) return;
    const int s = d_classifier->classify_atom(h->tlit.atom());
    if (s == Status::A_LOCAL)
      a.push_back(t);
    else if (s == Status::B_LOCAL)
      b.push_back(t);
    else if (s == Status::AB_COMMON) {
      a.push_back(t);
      b.push_back(t);
    } else
      throw error("bad status hyp");
  });
  s_query_writer(d_tm, a, b, file);
}

// Call after get_interpolant() on the same proof, since it reads the colours that call left
// behind. It clears the interpolant cache. Here a shared hypothesis goes to the one side
// proof_color() picks, as in the interpolation itself.
void FpIntervalInterpolator::debug_dump_interpolation_check(FpIntervalProof* proof, const Term* interpolant)
{
  // Shared by all interpolators, so their file names do not collide within a run; a new run starts
  // at 1 again and overwrites.
  static int counter = 0;
  ++counter;
  d_cache.clear();
  const Term* a = d_tm->make_true();
  const Term* b = d_tm->make_true();
  walk_proof(proof, d_work_stack, [&](FpIntervalProof* n) {
    auto* h = dynamic_cast<FpIntervalHyp*>(n);
    if (!h) return;
    const Color c = proof_color(h);
    if (c == A)
      a = d_tm->make_and(a, term_of(h->tlit));
    else if (c == B)
      b = d_tm->make_and(b, term_of(h->tlit));
    else
      throw error("bad status hyp");
  });
  auto write = [&](const std::string& name, const Term* f) {
    std::ofstream out(name);
    SmtLib2TermPrinterNoDefines(d_tm, nullptr, "", "").print_formula(out, f);
    out << "(check-sat)\n";
  };
  // A correct interpolant follows from A and contradicts B, so a solver should report both files
  // unsatisfiable. A satisfiable first file points at the A side, a satisfiable second one at the
  // B side.
  write("a_impl_itp_" + std::to_string(counter) + ".smt2", d_tm->make_and(a, d_tm->make_not(interpolant)));
  write("b_and__itp_" + std::to_string(counter) + ".smt2", d_tm->make_and(b, interpolant));
}

}  // namespace fp
}  // namespace zolv
