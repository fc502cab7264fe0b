// The lemmas-on-demand array solver: registration, trail, lemma delivery,
// and the complete check that propagates reads under a candidate model.
#include "zolv/theory/arr/arrsolverlod.h"

#include <algorithm>
#include <sstream>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eqproof.h"
#include "zolv/theory/euf/eufsolverinterface.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/arr/arrsolverbase.h"

namespace zolv::arr {

namespace {

std::string part(const Term* t)
{
  if (!t) return "X";
  return t->to_shallow_str() + " (" + std::to_string(t->get_id()) + ") ";
}

}  // namespace

std::string ArraySolverLOD::ToCheck::to_str() const
{
  static const char* names[] = {"DOWN", "UP", "EQ", "INIT", "EUF_EQ"};
  std::ostringstream out;
  out << "[r:" << part(read) << " c:" << part(current) << " p:" << part(previous)
      << " t: " << (type >= 0 && type <= 4 ? names[type] : "INIT") << " ]";
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const ArraySolverLOD::ToCheck& t) { return out << t.to_str(); }

ArraySolverLOD::ArraySolverLOD(Configuration::Theory::Arr* config, TermManager* mgr, EufSolverBase* euf)
    : config(config), mgr(mgr), logger(new Logger()), euf(euf), egraph(new euf::Solver(mgr))
{
  bool euf_on = config->parent ? config->parent->euf.enabled : true;
  if (!euf_on || !euf || !euf->get_solver()) {
    owns_euf = true;
    this->euf = new EufSolverInterface(&own_config.theory.euf, mgr);
  }
}

ArraySolverLOD::~ArraySolverLOD()
{
  delete model_builder;
  if (owns_euf) delete euf;
  delete egraph;
  if (owns_logger) delete logger;
}

void ArraySolverLOD::set_logger(Logger* l)
{
  if (owns_logger) delete logger;
  owns_logger = false;
  logger = l;
}

Logger& ArraySolverLOD::log(int level)
{
  Logger& l = (*logger)("ARR");
  l << loglevel(level);
  if (logger->verbosity() >= level && logger->section_enabled("ARR")) l << "ARR - ";
  return l;
}

bool ArraySolverLOD::is_array_eq(const Term* t) const
{
  return mgr->is_equality(t->get_symbol(), nullptr) &&
         mgr->is_array_type(t->get_child(0)->get_symbol()->get_output_type(), nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Registration

bool ArraySolverLOD::walk(const Term* atom)
{
  // Arguments before the term, nothing below a term-level if-then-else; an
  // explicit stack for deep store chains. A term already registered only
  // gains a reference: each lemma atom over a deep store chain re-walked
  // the whole chain, quadratic in its depth. Reads met there learn the new
  // atom (it may give them a lower level).
  bool found = false;
  std::vector<std::pair<const Term*, bool>> stack{{atom, false}};
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    bool ite = mgr->is_term_ite(t->get_symbol(), nullptr);
    if (expanded) {
      bool f = do_tell_array_term(t, atom);
      if (!ite)
        for (std::uint64_t i = 0; i < t->get_arity() && !f; ++i) {
          auto c = registered.find(t->get_child(i));
          f = c != registered.end() && c->second.found;
        }
      registered[t].found = f;
      found |= f;
      continue;
    }
    Registration& r = registered[t];
    if (r.refs++ > 0) {
      if (mgr->is_array_read(t->get_symbol(), nullptr, nullptr)) read_atoms[t].insert(atom);
      found |= r.found;
      continue;
    }
    r.atom = atom;
    stack.push_back({t, true});
    if (ite) continue;
    for (std::uint64_t i = t->get_arity(); i-- > 0;) stack.push_back({t->get_child(i), false});
  }
  return found;
}

void ArraySolverLOD::unwalk(const Term* atom)
{
  // The references walk took, given back; a term goes when its last one
  // does, whichever atom held it first.
  std::vector<const Term*> stack{atom};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    auto known = registered.find(t);
    if (known == registered.end()) continue;
    bool read = mgr->is_array_read(t->get_symbol(), nullptr, nullptr);
    if (--known->second.refs > 0) {
      auto atoms = read ? read_atoms.find(t) : read_atoms.end();
      if (atoms != read_atoms.end() && atoms->second.size() > 1) atoms->second.erase(atom);
      continue;
    }
    const Term* first = known->second.atom;
    registered.erase(known);
    if (read)
      read_atoms.erase(t);
    else
      do_remove_array_term(t, first);
    if (mgr->is_term_ite(t->get_symbol(), nullptr)) continue;
    for (std::uint64_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_child(i));
  }
}

std::pair<bool, bool> ArraySolverLOD::tell_atom(const Term* atom)
{
  bool found = walk(atom);
  known_atoms.insert(atom);
  return {found, true};
}

void ArraySolverLOD::retract_atom(const Term* atom)
{
  if (owns_euf) euf->retract_atom(atom);
  unwalk(atom);
  known_atoms.erase(atom);
}

const Term* ArraySolverLOD::witness_of(const Term* eq)
{
  const DataType* index = nullptr;
  mgr->is_array_type(eq->get_child(0)->get_symbol()->get_output_type(), &index, nullptr);
  std::string name = std::string(".") + "array_witness" + std::to_string(eq->get_id());
  return mgr->make_constant(mgr->make_symbol(name, index));
}

// An array some other symbol takes as an argument (f(a), or a as the index
// of m[a]) can be equal to another such array with no equality of the two
// anywhere in the formula, and then f(a) = f(b) must follow. Only an
// equality atom of the two brings the witness of extensionality, so every
// pair of one type gets one, through the lemma a[w] = b[w] -> a = b: the
// search then merges them or sets them apart at w.
void ArraySolverLOD::note_foreign_arrays(const Term* t, const Term* atom)
{
  std::uint64_t from = 0, to = 0;
  if (!foreign_argument_range(mgr, t, &from, &to)) return;
  for (std::uint64_t k = from; k < to && k < t->get_arity(); ++k) {
    const Term* a = t->get_child(k);
    const DataType* type = a->get_symbol()->get_output_type();
    if (!mgr->is_array_type(type, nullptr, nullptr) || !foreign_arrays.insert(a).second) continue;
    std::vector<const Term*>& same = foreign_by_type[type];
    for (const Term* b : same) {
      const Term* eq = mgr->make_equal(b, a);
      // Two chains the simplifier finds one array (writes at distinct
      // indices in another order) still need the atom: without it the
      // equality solver keeps them apart, and f(a), f(b) took two values.
      if (eq == mgr->make_true()) eq = make_interface_equality(mgr, b, a);
      if (is_array_eq(eq)) {
        foreign_pairs.insert(eq);
        do_tell_array_term(eq, atom);
      }
    }
    same.push_back(a);
  }
}

bool ArraySolverLOD::do_tell_array_term(const Term* t, const Term* atom)
{
  const Symbol* s = t->get_symbol();
  if (t->get_arity() > 0) note_foreign_arrays(t, atom);
  if (is_array_eq(t)) {
    if (array_eqs.find(t) != array_eqs.end()) return false;
    array_eqs.insert(t);
    const Term* w = witness_of(t);
    const Term* r1 = mgr->make_array_read(t->get_child(0), w);
    const Term* r2 = mgr->make_array_read(t->get_child(1), w);
    const Term* e = mgr->make_equal(r2, r1);
    // Only reads at the witness are its own: a read of a constant array
    // folds to the default, which may be a read the formula has (const(a[x])
    // gave a[x]), and skipping that one lost its entry in a's model.
    for (const Term* r : {r1, r2})
      if (mgr->is_array_read(r->get_symbol(), nullptr, nullptr) && r->get_child(1) == w) witness_reads[r] = t;
    pending_ext_lemmas.push_back({e, t});
    if (model_computer) model_computer->notify(w);
    return true;
  }
  bool is_array = mgr->is_array_type(s->get_output_type(), nullptr, nullptr);
  if (is_array && (mgr->is_constant(s) || mgr->is_term_ite(s, nullptr))) return true;
  if (mgr->is_array_write(s, nullptr, nullptr)) {
    if (write_atoms.find(t) != write_atoms.end()) return false;
    write_atoms[t] = atom;
    write_parents[t->get_child(0)].insert(t);
    pending_write_lemmas.push_back({mgr->make_equal(mgr->make_array_read(t, t->get_child(1)), t->get_child(2)), t});
    if (model_computer) model_computer->notify(t->get_child(1));
    auto root = const_roots.find(t->get_child(0));
    if (root != const_roots.end()) const_roots[t] = root->second;
    return true;
  }
  if (mgr->is_array_read(s, nullptr, nullptr)) {
    auto& atoms = read_atoms[t];
    if (atoms.empty() && model_computer) model_computer->notify(t->get_child(1));
    atoms.insert(atom);
    return true;
  }
  if (mgr->is_array_const(s, nullptr, nullptr)) {
    ++const_refs[t];
    const_roots[t] = t;
    return true;
  }
  return false;
}

void ArraySolverLOD::do_remove_array_term(const Term* t, const Term* atom)
{
  const Symbol* s = t->get_symbol();
  if (is_array_eq(t)) {
    // A pair of foreign arrays keeps its lemma: the engine took the atom
    // from the lemma's clause, and a pop that took both left g(a) and g(b)
    // of arrays equal in the model at two values (the arrays stay noted).
    if (array_eqs.find(t) == array_eqs.end() || foreign_pairs.find(t) != foreign_pairs.end()) return;
    const Term* w = witness_of(t);
    for (const Term* r : {mgr->make_array_read(t->get_child(0), w), mgr->make_array_read(t->get_child(1), w)}) {
      auto it = witness_reads.find(r);
      if (it != witness_reads.end() && it->second == t) witness_reads.erase(it);
    }
    array_eqs.erase(t);
    return;
  }
  if (mgr->is_array_write(s, nullptr, nullptr)) {
    auto it = write_atoms.find(t);
    if (it == write_atoms.end() || it->second != atom) return;
    auto p = write_parents.find(t->get_child(0));
    if (p != write_parents.end()) {
      p->second.erase(t);
      if (p->second.empty()) write_parents.erase(p);
    }
    write_atoms.erase(it);
    const_roots.erase(t);
    return;
  }
  if (mgr->is_array_read(s, nullptr, nullptr)) {
    auto it = read_atoms.find(t);
    if (it == read_atoms.end()) return;
    it->second.erase(atom);
    if (it->second.empty()) read_atoms.erase(it);
    return;
  }
  if (mgr->is_array_const(s, nullptr, nullptr)) {
    auto it = const_refs.find(t);
    if (it == const_refs.end()) return;
    if (--it->second == 0) {
      const_refs.erase(it);
      const_roots.erase(t);
    }
  }
}

// ---------------------------------------------------------------------------
// Trail and backtracking

bool ArraySolverLOD::assume(TheoryLit lit)
{
  trail.push_back(lit);
  if (owns_euf && is_array_eq(lit.atom())) euf->assume(lit);
  return true;
}

void ArraySolverLOD::new_decision_level()
{
  trail.push_back(tlit_Undef);
  ++num_levels;
  if (owns_euf) euf->new_decision_level();
}

void ArraySolverLOD::cancel_until(int level)
{
  lemma_lits.clear();
  if (owns_euf) euf->cancel_until(level);
  while (level >= 0 && num_levels > static_cast<unsigned long>(level)) {
    while (!trail.empty()) {
      TheoryLit l = trail.back();
      trail.pop_back();
      if (l == tlit_Undef) break;
    }
    --num_levels;
  }
}

void ArraySolverLOD::push_backtrack_point()
{
  given_marks.push_back({given_write_lemmas.size(), given_ext_lemmas.size()});
  if (owns_euf) euf->push_backtrack_point();
}

void ArraySolverLOD::pop_backtrack_point()
{
  read_terms.clear();
  lemma_lits.clear();
  // The clauses learnt inside the point go with it: the lemmas handed out
  // there are pending again, and dropped below where their terms went too.
  if (!given_marks.empty()) {
    auto [w, e] = given_marks.back();
    given_marks.pop_back();
    pending_write_lemmas.insert(pending_write_lemmas.end(), given_write_lemmas.begin() + w, given_write_lemmas.end());
    given_write_lemmas.resize(w);
    pending_ext_lemmas.insert(pending_ext_lemmas.end(), given_ext_lemmas.begin() + e, given_ext_lemmas.end());
    given_ext_lemmas.resize(e);
  }
  // Each lemma goes with its write, kept beside it: the simplifier may put
  // the write's read second or inside a sum (x - w[i] = -1), so the
  // lemma's first side says nothing of its write.
  for (std::size_t k = 0; k < pending_write_lemmas.size();) {
    if (write_atoms.find(pending_write_lemmas[k].second) == write_atoms.end()) {
      pending_write_lemmas[k] = pending_write_lemmas.back();
      pending_write_lemmas.pop_back();
    } else {
      ++k;
    }
  }
  for (std::size_t k = 0; k < pending_ext_lemmas.size();) {
    if (array_eqs.find(pending_ext_lemmas[k].second) == array_eqs.end()) {
      pending_ext_lemmas[k] = pending_ext_lemmas.back();
      pending_ext_lemmas.pop_back();
    } else {
      ++k;
    }
  }
  if (owns_euf) euf->pop_backtrack_point();
}

void ArraySolverLOD::get_conflict(std::vector<TheoryLit>& out) { euf->get_conflict(out); }

// ---------------------------------------------------------------------------
// Lemma delivery

bool ArraySolverLOD::has_lemmas() const
{
  return !lemma_queue.empty() || !pending_write_lemmas.empty() || !pending_ext_lemmas.empty();
}

TheorySolver::LemmaInfo ArraySolverLOD::get_lemma(std::vector<TheoryLit>& out)
{
  out.clear();
  if (!pending_write_lemmas.empty()) {
    const Term* e = pending_write_lemmas.back().first;
    if (!given_marks.empty()) given_write_lemmas.push_back(pending_write_lemmas.back());
    pending_write_lemmas.pop_back();
    out.push_back(TheoryLit(e));
    ++num_write_lemmas;
    log(4) << "Generate Write Lemma: " << outtlit<TermManager, TheoryLit>(mgr, out[0]) << " ==> " << e->get_id()
           << " .." << endlog;
  } else if (!pending_ext_lemmas.empty()) {
    auto [e, q] = pending_ext_lemmas.back();
    pending_ext_lemmas.pop_back();
    if (!given_marks.empty()) given_ext_lemmas.push_back({e, q});
    if (e != mgr->make_true()) out.push_back(TheoryLit(e, true));
    out.push_back(TheoryLit(q));
    ++num_ext_lemmas;
    log(4) << "Generate Ext Lemm: " << outtlitlist<TermManager, TheoryLit>(mgr, &out) << " ==> " << e->get_id()
           << ", " << q->get_id() << " .." << endlog;
  } else {
    out = std::move(lemma_queue.front());
    lemma_queue.pop_front();
    ++num_refinement_lemmas;
    log(4) << "Generate Refinement Lemma: " << outtlitlist<TermManager, TheoryLit>(mgr, &out) << " .." << endlog;
  }
  TheorySolver::LemmaInfo info;
  info.id = reinterpret_cast<void*>(static_cast<std::uintptr_t>(next_lemma_id++));
  info.flags = TheorySolver::LemmaInfo::PERMANENT;
  return info;
}

TheorySolver::Stats ArraySolverLOD::get_stats() const
{
  return {{"write lemmas added", std::to_string(num_write_lemmas)},
          {"ext lemmas added", std::to_string(num_ext_lemmas)},
          {"refinement lemmas added", std::to_string(num_refinement_lemmas)},
          {"euf conflicts", std::to_string(num_euf_conflicts)}};
}

void ArraySolverLOD::build_model()
{
  if (model_builder) model_builder->build_model();
}

const Term* ArraySolverLOD::get_model_value(const Term* t)
{
  return model_builder ? model_builder->get_value(t) : nullptr;
}

// ---------------------------------------------------------------------------
// The complete check

bool ArraySolverLOD::build_internal_model()
{
  model_cache.clear();
  read_class_member.clear();
  return model_computer && model_computer->compute();
}

const Term* ArraySolverLOD::non_read_member(const Term* t)
{
  euf::Solver* g = euf->get_solver();
  if (!g || !g->has_node(t)) return nullptr;
  const Term* r = g->get_representative(t);
  auto known = read_class_member.find(r);
  if (known != read_class_member.end()) return known->second;
  std::vector<const Term*> members;
  g->get_congruence_class(r, members);
  const Term* found = nullptr;
  for (const Term* m : members) {
    const Symbol* ms = m->get_symbol();
    if (mgr->is_array_read(ms, nullptr, nullptr) || mgr->is_term_ite(ms, nullptr)) continue;
    found = m;
    // A number is the value itself.
    if (mgr->is_number(ms, nullptr)) break;
  }
  read_class_member[r] = found;
  return found;
}

bool ArraySolverLOD::same_in_model(const Term* a, const Term* b)
{
  return compute_model_value(a) == compute_model_value(b) || euf->equal_in_model(a, b);
}

const Term* ArraySolverLOD::compute_model_value(const Term* term)
{
  if (!model_computer) return term;
  // Arguments first, with an explicit stack; evaluated terms stay cached
  // for the whole check.
  std::vector<std::pair<const Term*, bool>> stack{{term, false}};
  std::vector<const Term*> args;
  const Term* T = mgr->make_true();
  const Term* F = mgr->make_false();
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (model_cache.find(t) != model_cache.end()) continue;
    const Symbol* s = t->get_symbol();
    bool ite = mgr->is_term_ite(s, nullptr);
    if (!expanded && !ite && t->get_arity() > 0) {
      stack.push_back({t, true});
      for (std::uint64_t i = t->get_arity(); i-- > 0;)
        if (model_cache.find(t->get_child(i)) == model_cache.end()) stack.push_back({t->get_child(i), false});
      continue;
    }
    const Term* v = nullptr;
    if (mgr->is_number(s, nullptr) || t == T || t == F) {
      v = t;
    } else {
      // A read gets the value of its EUF class: the value of the class's
      // chosen member when that is no read (an interface term the other
      // theories value), else the member itself. The other theories know a
      // read only as a free variable and need not respect EUF's
      // disequalities between reads, so their own value of it is not used.
      if (mgr->is_array_read(s, nullptr, nullptr)) {
        const Term* e = euf->get_model_value(t);
        // The chosen member may be a read while the class also holds a term
        // the other theories value (w with a[x] = w true): reads at w and
        // at a[x] then looked apart, and the lemma saying they are not came
        // back at every check. A numeral of the class is the value outright:
        // the chosen member may be a sum over reads whose values go round
        // through each other's classes and never fold to a number.
        const Term* m = non_read_member(t);
        if (m && (mgr->is_number(m->get_symbol(), nullptr) || (e && mgr->is_array_read(e->get_symbol(), nullptr, nullptr))))
          e = m;
        if (e && mgr->is_number(e->get_symbol(), nullptr)) {
          v = e;
        } else if (e && !mgr->is_array_read(e->get_symbol(), nullptr, nullptr)) {
          const Term* ev = (*model_computer)(e);
          v = ev ? ev : e;
        } else if (e) {
          // Reads alone in the class, one of them seen by the arithmetic
          // (b[j] in i = b[j] - 1): its value there is the class's, the
          // one the model hands out. Left symbolic, an index over it never
          // met the numeral it equals and the same lemma came back at every
          // check.
          const Term* ev = (*model_computer)(e);
          v = ev && mgr->is_number(ev->get_symbol(), nullptr) ? ev : e;
        }
      }
      if (!v) v = (*model_computer)(t);
      // Where no theory values t the answer is the equality solver's
      // representative, which may be an application (the witness of an
      // array equality joined to a sum): its value is that term's, else
      // the witness would never meet the index it equals and the same
      // lemma would come back at every check. A representative already
      // being evaluated stands for itself (classes can refer to each
      // other through their arguments).
      if (v && v != t && v->get_arity() > 0 && !mgr->is_number(v->get_symbol(), nullptr) &&
          !mgr->is_array_read(v->get_symbol(), nullptr, nullptr) && !mgr->is_term_ite(v->get_symbol(), nullptr) &&
          !mgr->is_array_type(v->get_symbol()->get_output_type(), nullptr, nullptr) && v != T && v != F &&
          evaluating.insert(v).second) {
        const Term* rep = v;
        v = compute_model_value(rep);
        evaluating.erase(rep);
      }
      if (v == t && !mgr->is_array_read(s, nullptr, nullptr)) v = nullptr;
      if (!v) {
        if (ite || t->get_arity() == 0) {
          v = t;
        } else {
          args.clear();
          for (std::uint64_t i = 0; i < t->get_arity(); ++i) args.push_back(model_cache[t->get_child(i)]);
          v = mgr->make_term(s, args);
        }
      }
    }
    model_cache[t] = v;
  }
  return model_cache[term];
}

// An array as an index is its class in the equality solver: its value
// built from its parts could make two arrays the search holds apart look
// equal (a write of the default into a constant array), and the lemma that
// their reads agree, already true, came back at every check. Every pair of
// arrays taken as indices has an equality atom with a witness, so arrays
// the search holds apart do differ.
const Term* ArraySolverLOD::index_value(const Term* i)
{
  if (mgr->is_array_type(i->get_symbol()->get_output_type(), nullptr, nullptr)) {
    euf::Solver* g = euf->get_solver();
    if (g && g->has_node(i)) return g->get_representative(i);
  }
  return compute_model_value(i);
}

void ArraySolverLOD::assign_term_levels(const std::vector<const Term*>& reads)
{
  term_levels.clear();
  std::int32_t level = 0;
  for (TheoryLit l : trail) {
    if (l == tlit_Undef) {
      ++level;
      continue;
    }
    term_levels[l.atom()] = level;
  }
  for (const Term* r : reads) {
    auto atoms = read_atoms.find(r);
    if (atoms == read_atoms.end()) continue;
    std::int32_t h = model_computer ? model_computer->get_hint(r) : -1;
    if (h == -1)
      for (const Term* a : atoms->second) {
        auto lv = term_levels.find(a);
        if (lv != term_levels.end() && (h == -1 || lv->second < h)) h = lv->second;
      }
    term_levels[r] = h;
  }
}

bool ArraySolverLOD::check(bool approx)
{
  delete model_builder;
  model_builder = nullptr;
  if (approx) {
    if (owns_euf && !euf->check(true)) {
      ++num_euf_conflicts;
      return false;
    }
    return true;
  }
  if (owns_euf && !euf->check(false)) {
    ++num_euf_conflicts;
    return false;
  }
  if (!build_internal_model()) return true;
  const std::size_t lemmas_before = lemma_queue.size();
  euf::Solver* g = euf->get_solver();
  // Arrays equal in EUF must stand on constant arrays with equal defaults,
  // or hold the same at every index. Over infinitely many indices some
  // index is written on neither chain. Over finitely many, every place may
  // be written; where the candidate leaves an index value u unwritten on
  // both chains the lemma names it: equal arrays, no write index at u,
  // equal defaults (store(const 1, z, z) = const 0 over 3-bit indices was
  // found satisfiable without it).
  std::vector<const Term*> members;
  for (auto& [a, k] : const_roots) {
    if (!g || !g->has_node(a)) continue;
    const DataType* index = nullptr;
    mgr->is_array_type(a->get_symbol()->get_output_type(), &index, nullptr);
    const bool finite = mgr->is_finite_domain_type(index, nullptr);
    unsigned long width = 0;
    // Other finite sorts (rounding modes) have no numerals to name an index
    // by: only two constant arrays themselves are compared there.
    const bool bits = finite && mgr->is_bv_type(index, &width);
    if (finite && !bits && a != k) continue;
    g->get_congruence_class(a, members);
    for (const Term* c : members) {
      if (c == a) continue;
      auto k2 = const_roots.find(c);
      if (k2 == const_roots.end()) continue;
      if (finite && !bits && c != k2->second) continue;
      if (same_in_model(k2->second->get_child(0), k->get_child(0))) continue;
      std::vector<const Term*> written;
      const Term* unwritten = nullptr;
      if (bits) {
        // The write indices of both chains down to their constants.
        hsh::HashSet<const Term*> taken;
        for (const Term* t : {a, c})
          for (; mgr->is_array_write(t->get_symbol(), nullptr, nullptr); t = t->get_child(0)) {
            written.push_back(t->get_child(1));
            taken.insert(index_value(t->get_child(1)));
          }
        QNumber size;
        mgr->is_finite_domain_type(index, &size);
        for (QNumber u(0); u < size; u += 1) {
          const Term* n = mgr->make_bv_number(u, width);
          if (taken.find(n) == taken.end()) {
            unwritten = n;
            break;
          }
        }
        if (!unwritten) continue;
      }
      reason_terms.clear();
      euf::release(g->get_congruence_reason(a, c, reason_terms));
      lemma_lits.clear();
      for (const Term* r : reason_terms) lemma_lits.push_back(TheoryLit(r, true));
      const bool valid = push_index_literals(written, unwritten);
      const Term* e = mgr->make_equal(k->get_child(0), k2->second->get_child(0));
      if (e != mgr->make_false()) lemma_lits.push_back(TheoryLit(e));
      if (!valid && !lemma_lits.empty()) lemma_queue.push_back(lemma_lits);
    }
  }
  egraph->push_checkpoint();
  // Every way out drops the checkpoint, a stop by the termination test in
  // the queue too: the next check must not start on this one's merges.
  struct DropCheckpoint {
    ArraySolverLOD* s;
    ~DropCheckpoint()
    {
      s->queue.clear();
      s->egraph->backtrack(1);
    }
  } drop{this};
  reached.clear();
  joined_classes.clear();
  lifting_writes.clear();
  queue.clear();
  read_terms.clear();
  for (auto& [r, atoms] : read_atoms) read_terms.push_back(r);
  for (TheoryLit l : trail)
    if (l != tlit_Undef && !l.is_negated() && is_array_eq(l.atom())) queue.push_back({l.atom(), nullptr, nullptr, DOWN});
  if (read_terms.empty() && queue.empty()) {
    if (lemma_queue.size() == lemmas_before) check_defaults();
    return true;
  }
  if (model_generation_on(config)) model_builder = new ModelBuilder(mgr, model_computer, g);
  assign_term_levels(read_terms);
  auto level_of = [this](const Term* t) {
    auto it = term_levels.find(t);
    return it == term_levels.end() ? 0 : it->second;
  };
  // Level -1 (nothing known) sorts first; equal levels by term id.
  std::sort(read_terms.begin(), read_terms.end(), [&](const Term* a, const Term* b) {
    std::int32_t la = level_of(a), lb = level_of(b);
    if (la != lb) return la < lb;
    return a->get_id() < b->get_id();
  });
  lemma_lits.clear();
  pass_lemmas.clear();
  bool lazy = config->lazy_lemmas;
  std::int32_t current = read_terms.empty() ? 0 : level_of(read_terms[0]);
  bool stopped = false;
  auto hand_out = [this] {
    for (auto& lemma : pass_lemmas) lemma_queue.push_back(std::move(lemma));
    pass_lemmas.clear();
  };
  for (const Term* r : read_terms) {
    std::int32_t l = level_of(r);
    if (l != current) {
      if (!check_queue()) {
        // The lazy check stops after the first level whose reads break an
        // axiom; the same lemmas as the last check's made no progress
        // there, and stopping at them again would bring them back at every
        // check: go on to the other reads. A guard: a lemma comes back only
        // when the search left it unset (its atoms undecided), and every
        // extra lemma is an axiom instance.
        bool again = pass_lemmas == last_lazy_lemmas;
        if (lazy && !again) last_lazy_lemmas = pass_lemmas;
        hand_out();
        if (lazy && !again) {
          queue.clear();
          stopped = true;
          break;
        }
      }
    }
    auto w = witness_reads.find(r);
    if (w != witness_reads.end() && euf->equal_in_model(w->second->get_child(0), w->second->get_child(1))) {
      current = l;
      continue;
    }
    queue.push_back({r, r->get_child(0), nullptr, INIT});
    current = l;
  }
  if (!stopped && !check_queue()) hand_out();
  if (lemma_queue.size() == lemmas_before) check_defaults();
  return true;
}

std::vector<const Term*> ArraySolverLOD::generic_indices(const DataType* index)
{
  // Over infinitely many indices some index is written nowhere: null
  // stands for it. Over a bit-vector sort the least value that no write
  // index takes in the candidate, else (writes take them all, so they are
  // no more than the writes) every value in turn.
  if (!mgr->is_finite_domain_type(index, nullptr)) return {nullptr};
  unsigned long width = 0;
  QNumber size;
  mgr->is_finite_domain_type(index, &size);
  if (!mgr->is_bv_type(index, &width)) return {};
  hsh::HashSet<const Term*> taken;
  for (auto& [w, atom] : write_atoms)
    if (w->get_child(1)->get_symbol()->get_output_type() == index) taken.insert(index_value(w->get_child(1)));
  std::vector<const Term*> all;
  for (QNumber u(0); u < size; u += 1) {
    const Term* n = mgr->make_bv_number(u, width);
    if (taken.find(n) == taken.end()) return {n};
    all.push_back(n);
  }
  return all;
}

void ArraySolverLOD::check_defaults()
{
  // Every constant array holds its default at an index no write names, and
  // so does every array tied to it by writes (at other indices) and
  // equalities: that default is passed along like a read at such an index.
  // Two defaults of different value meeting on one array break the axioms
  // wherever no read looks (store(store(a, x, 0), y, 0) =
  // store(store(const 1, z, 0), w, 0) with store(a, z, 0) = const 0 was
  // satisfiable). Only one lemma a check, after every other kind.
  std::vector<const DataType*> sorts;
  hsh::HashSet<const DataType*> seen_sorts;
  for (auto& [k, n] : const_refs) {
    const DataType* index = nullptr;
    const DataType* element = nullptr;
    mgr->is_array_type(k->get_symbol()->get_output_type(), &index, &element);
    if (!mgr->is_array_type(element, nullptr, nullptr) && seen_sorts.insert(index).second) sorts.push_back(index);
  }
  for (const DataType* index : sorts)
    for (const Term* u : generic_indices(index))
      if (pass_defaults(index, u)) return;
}

bool ArraySolverLOD::pass_defaults(const DataType* index, const Term* u)
{
  defaults_reached.clear();
  std::deque<ToCheck> work;
  for (auto& [k, n] : const_refs) {
    const DataType* ki = nullptr;
    const DataType* element = nullptr;
    mgr->is_array_type(k->get_symbol()->get_output_type(), &ki, &element);
    if (ki == index && !mgr->is_array_type(element, nullptr, nullptr)) work.push_back({k, k, nullptr, INIT});
  }
  // A write at u stops the default there (u null: at no write).
  auto passes = [&](const Term* w) { return !u || index_value(w->get_child(1)) != u; };
  euf::Solver* g = euf->get_solver();
  std::vector<const Term*> members;
  while (!work.empty()) {
    if (termination_test && ++steps_since_poll >= 256) {
      steps_since_poll = 0;
      (*termination_test)();
    }
    ToCheck t = work.front();
    work.pop_front();
    const Term* b = t.current;
    auto seen = defaults_reached.find(b);
    if (seen != defaults_reached.end()) {
      const Term* d1 = seen->second.read->get_child(0);
      const Term* d2 = t.read->get_child(0);
      if (same_in_model(d1, d2)) continue;
      std::vector<const Term*> eqs, idxs;
      default_reason(seen->second, eqs, idxs);
      default_reason(t, eqs, idxs);
      lemma_lits.clear();
      for (const Term* e : eqs) lemma_lits.push_back(TheoryLit(e, true));
      bool valid = push_index_literals(idxs, u);
      const Term* e = mgr->make_equal(d1, d2);
      valid = valid || e == mgr->make_true();
      if (e != mgr->make_false()) lemma_lits.push_back(TheoryLit(e));
      bool queued = !valid && !lemma_lits.empty();
      if (queued) lemma_queue.push_back(lemma_lits);
      lemma_lits.clear();
      if (queued) return true;
      continue;
    }
    defaults_reached[b] = t;
    if (mgr->is_array_write(b->get_symbol(), nullptr, nullptr) && passes(b))
      work.push_back({t.read, b->get_child(0), b, DOWN});
    auto parents = write_parents.find(b);
    if (parents != write_parents.end())
      for (const Term* w2 : parents->second)
        if (passes(w2) && lifts_reads(w2)) work.push_back({t.read, w2, b, UP});
    if (egraph->has_node(b)) {
      egraph->get_congruence_class(b, members);
      for (const Term* c : members)
        if (c != b) work.push_back({t.read, c, b, EQ});
    }
    if (g && g->has_node(b)) {
      g->get_congruence_class(b, members);
      for (const Term* c : members)
        if (c != b && (!egraph->has_node(c) || !egraph->has_node(b) ||
                       egraph->get_representative(b) != egraph->get_representative(c)))
          work.push_back({t.read, c, b, EUF_EQ});
    }
  }
  return false;
}

bool ArraySolverLOD::push_index_literals(const std::vector<const Term*>& idxs, const Term* u)
{
  // "Some write index is u", one literal per distinct equality; true when
  // one of them holds by itself (the lemma is then valid, not needed).
  bool valid = false;
  lemma_index_atoms.clear();
  if (!u) return false;
  for (const Term* i : idxs) {
    const Term* e = mgr->make_equal(i, u);
    valid = valid || e == mgr->make_true();
    if (e == mgr->make_false() || !lemma_index_atoms.insert(e).second) continue;
    lemma_lits.push_back(TheoryLit(e));
    known_atoms.insert(e);
  }
  return valid;
}

void ArraySolverLOD::default_reason(ToCheck t, std::vector<const Term*>& eqs, std::vector<const Term*>& idxs)
{
  while (t.previous) {
    step_reason(t, eqs, idxs);
    auto at = defaults_reached.find(t.previous);
    if (at == defaults_reached.end()) break;
    t = at->second;
  }
}

bool ArraySolverLOD::joined(const Term* t)
{
  // Some other array shares t's class in either E-graph, so a read at t
  // passes on to it.
  auto in_class = [&](euf::Solver* g) {
    if (!g || !g->has_node(t)) return false;
    const Term* r = g->get_representative(t);
    if (r != t) return true;
    auto k = joined_classes.find(r);
    if (k != joined_classes.end()) return k->second;
    std::vector<const Term*> members;
    g->get_congruence_class(r, members);
    bool many = members.size() > 1;
    joined_classes[r] = many;
    return many;
  };
  return in_class(egraph) || in_class(euf->get_solver());
}

bool ArraySolverLOD::lifts_reads(const Term* w)
{
  // A read of b passed up to w = write(b, i, v) at another index meets
  // there only reads that go down to b at that index and meet it at b
  // anyway; it matters only when w, or a write above it, shares a class
  // with another array. Lifting every read regardless cost quadratic time
  // and memory on long store chains. Worked out once per term and check
  // (the classes are fixed once the array equalities are in).
  auto known = lifting_writes.find(w);
  if (known != lifting_writes.end()) return known->second;
  std::vector<std::pair<const Term*, bool>> stack{{w, false}};
  while (!stack.empty()) {
    auto [x, expanded] = stack.back();
    if (lifting_writes.find(x) != lifting_writes.end()) {
      stack.pop_back();
      continue;
    }
    auto parents = write_parents.find(x);
    if (!expanded) {
      stack.back().second = true;
      if (joined(x)) {
        lifting_writes[x] = true;
        stack.pop_back();
        continue;
      }
      if (parents != write_parents.end())
        for (const Term* p : parents->second)
          if (lifting_writes.find(p) == lifting_writes.end()) stack.push_back({p, false});
      continue;
    }
    stack.pop_back();
    bool any = false;
    if (parents != write_parents.end())
      for (const Term* p : parents->second) {
        auto k = lifting_writes.find(p);
        // A parent still open is on a cycle through x: counted as lifting.
        if (k == lifting_writes.end() || k->second) any = true;
      }
    lifting_writes[x] = any;
  }
  return lifting_writes[w];
}

bool ArraySolverLOD::check_queue()
{
  // Every violation the pass meets becomes a lemma, not only the first: a
  // read that breaks an axiom goes no further, the others go on. On two
  // chains the candidate model breaks both sides at once, and one lemma per
  // complete check took a full pass (every theory's model) per lemma.
  std::size_t before = pass_lemmas.size();
  auto keep = [this] {
    pass_lemmas.push_back(std::move(lemma_lits));
    lemma_lits.clear();
  };
  while (!queue.empty()) {
    // A deep store chain keeps one check here for long between the
    // engine's own polls.
    if (termination_test && ++steps_since_poll >= 256) {
      steps_since_poll = 0;
      (*termination_test)();
    }
    ToCheck t = queue.front();
    queue.pop_front();
    // Built only when printed: the record's text was a fifth of a long check.
    if (logger->verbosity() >= 4 && logger->section_enabled("ARR"))
      log(4) << "Handling " << t.to_str() << " .." << endlog;
    if (is_array_eq(t.read)) {
      const Term* q = t.read;
      if (!egraph->has_node(q)) egraph->tell_atom(q);
      egraph->push_constraint(q, true);
      egraph->check();
      joined_classes.clear();
      lifting_writes.clear();
      const Term* b = q->get_child(0);
      const Term* c = q->get_child(1);
      for (int side = 0; side < 2; ++side) {
        const Term* from = side ? c : b;
        const Term* to = side ? b : c;
        auto it = reached.find(from);
        if (it == reached.end()) continue;
        std::vector<ToCheck> xs;
        for (auto& [v, x] : it->second) xs.push_back(x);
        for (const ToCheck& x : xs) queue.push_back({x.read, to, from, EQ});
      }
      continue;
    }
    const Term* r = t.read;
    const Term* b = t.current;
    if (model_builder) model_builder->add_read(r, b);
    const Term* v = index_value(r->get_child(1));
    const Term* w = compute_model_value(r);
    const Symbol* bs = b->get_symbol();
    if (mgr->is_array_const(bs, nullptr, nullptr) && compute_model_value(b->get_child(0)) != w &&
        !euf->equal_in_model(b->get_child(0), r)) {
      const_lemma(t);
      keep();
      continue;
    }
    auto& at_b = reached[b];
    auto seen = at_b.find(v);
    if (seen != at_b.end()) {
      if (compute_model_value(seen->second.read) == w || euf->equal_in_model(seen->second.read, r)) continue;
      ToCheck x = seen->second;
      read_over_read_lemma(x, t);
      keep();
      continue;
    }
    at_b[v] = t;
    if (mgr->is_array_write(bs, nullptr, nullptr) && index_value(b->get_child(1)) != v)
      queue.push_back({r, b->get_child(0), b, DOWN});
    auto parents = write_parents.find(b);
    if (parents != write_parents.end())
      for (const Term* w2 : parents->second)
        if (index_value(w2->get_child(1)) != v && lifts_reads(w2)) queue.push_back({r, w2, b, UP});
    if (egraph->has_node(b)) {
      std::vector<const Term*> members;
      egraph->get_congruence_class(b, members);
      for (const Term* c : members)
        if (c != b) queue.push_back({r, c, b, EQ});
    }
    // Arrays the equality solver holds equal without an equality of them
    // on the trail (F(x) and F(y) with x = y): a read passes there too, or
    // a read of one and a read of the other at equal indices could differ.
    euf::Solver* g = euf->get_solver();
    if (g && g->has_node(b)) {
      std::vector<const Term*> members;
      g->get_congruence_class(b, members);
      for (const Term* c : members)
        if (c != b && (!egraph->has_node(c) || !egraph->has_node(b) || egraph->get_representative(b) != egraph->get_representative(c)))
          queue.push_back({r, c, b, EUF_EQ});
    }
  }
  return pass_lemmas.size() == before;
}

// What one step of a propagation path rests on: an index passed along a
// write, or the equalities that join two arrays.
void ArraySolverLOD::step_reason(const ToCheck& t, std::vector<const Term*>& eqs, std::vector<const Term*>& idxs)
{
  if (t.type == UP)
    idxs.push_back(t.current->get_child(1));
  else if (t.type == EQ)
    euf::release(egraph->get_congruence_reason(t.current, t.previous, eqs));
  else if (t.type == EUF_EQ)
    euf::release(euf->get_solver()->get_congruence_reason(t.current, t.previous, eqs));
  else if (t.type == DOWN)
    idxs.push_back(t.previous->get_child(1));
}

void ArraySolverLOD::calculate_reason(ToCheck t, std::vector<const Term*>& eqs, std::vector<const Term*>& idxs)
{
  while (t.previous) {
    step_reason(t, eqs, idxs);
    const Term* v = index_value(t.read->get_child(1));
    auto at = reached.find(t.previous);
    if (at == reached.end()) break;
    auto x = at->second.find(v);
    if (x == at->second.end()) break;
    t = x->second;
  }
}

void ArraySolverLOD::add_index_literal(const Term* i1, const Term* i2, const Term* g)
{
  const Term* F = mgr->make_false();
  const Term* p = mgr->make_equal(i2, g);
  const Term* s = i1 ? mgr->make_equal(i1, g) : nullptr;
  if (p == F || lemma_index_atoms.find(p) != lemma_index_atoms.end()) return;
  if (s && (s == F || lemma_index_atoms.find(s) != lemma_index_atoms.end())) return;
  const Term* chosen = p;
  if (s) {
    bool p_known = known_atoms.find(p) != known_atoms.end();
    bool s_known = known_atoms.find(s) != known_atoms.end();
    if (!p_known || (s_known && s->get_id() < p->get_id())) chosen = s;
  }
  lemma_lits.push_back(TheoryLit(chosen));
  lemma_index_atoms.insert(chosen);
  known_atoms.insert(chosen);
}

void ArraySolverLOD::read_over_read_lemma(const ToCheck& x, const ToCheck& t)
{
  std::vector<const Term*> eqs, idxs;
  calculate_reason(x, eqs, idxs);
  calculate_reason(t, eqs, idxs);
  const Term* r1 = x.read;
  const Term* r2 = t.read;
  const Term* i1 = r1->get_child(1);
  const Term* i2 = r2->get_child(1);
  lemma_lits.clear();
  for (const Term* e : eqs) lemma_lits.push_back(TheoryLit(e, true));
  lemma_index_atoms.clear();
  for (const Term* g : idxs) add_index_literal(i1, i2, g);
  const Term* T = mgr->make_true();
  const Term* ie = mgr->make_equal(i1, i2);
  if (ie != T) lemma_lits.push_back(TheoryLit(ie, true));
  const Term* re = mgr->make_equal(r1, r2);
  if (re != T) lemma_lits.push_back(TheoryLit(re));
}

void ArraySolverLOD::const_lemma(const ToCheck& t)
{
  std::vector<const Term*> eqs, idxs;
  calculate_reason(t, eqs, idxs);
  const Term* r = t.read;
  lemma_lits.clear();
  for (const Term* e : eqs) lemma_lits.push_back(TheoryLit(e, true));
  lemma_index_atoms.clear();
  for (const Term* g : idxs) add_index_literal(nullptr, r->get_child(1), g);
  const Term* e = mgr->make_equal(t.current->get_child(0), r);
  if (e != mgr->make_true()) lemma_lits.push_back(TheoryLit(e));
}

}  // namespace zolv::arr
