// Parent counting and clause checks of the CNF conversion, and the clause
// sink into the DPLL engine.
#include "zolv/env/cnfgeneratorhelpers.h"

#include <algorithm>

#include "zolv/itp/classifier.h"
#include "zolv/itp/classifierdpllclausesink.h"
#include "zolv/proof/unsatcore.h"

#include "zolv/dpll/dpllsolver.h"
#include "zolv/theory/fp/fpterms.h"
#include "zolv/theory/polaritychecker.h"

namespace zolv {

CnfHelper::CnfHelper(TermManager* manager)
    : d_mgr(manager), d_checker{true, manager, nullptr, {}}, d_check_visitor(&d_checker)
{
  d_check_visitor.marks = &manager->shared_marks;
}

// Each distinct term once; the counts are sums, so the order of the walk
// does not matter.
template <class Stop, class Count>
void CnfHelper::walk_parents(const Term* formula, Stop stop, Count count)
{
  if (++d_walk == 0) {
    std::fill(d_walk_of.begin(), d_walk_of.end(), 0);
    d_walk = 1;
  }
  auto meet = [this](const Term* t) {
    if (t->id >= d_walk_of.size()) d_walk_of.resize(std::max<std::size_t>(2 * d_walk_of.size(), t->id + 1), 0);
    if (d_walk_of[t->id] == d_walk) return false;
    d_walk_of[t->id] = d_walk;
    return true;
  };
  d_stack.clear();
  if (meet(formula)) d_stack.push_back(formula);
  while (!d_stack.empty()) {
    const Term* x = d_stack.back();
    d_stack.pop_back();
    if (d_mgr->is_atom(x) || stop(x)) continue;
    const Term* const* c = x->get_children();
    for (std::uint64_t i = 0, n = x->symbol->arity; i < n; ++i) {
      count(c[i]);
      if (meet(c[i])) d_stack.push_back(c[i]);
    }
  }
}

void CnfHelper::find_parents(const Term* formula, TermCounts& counts, bool add)
{
  const int step = add ? 1 : -1;
  walk_parents(formula, [](const Term*) { return false; }, [&](const Term* t) { counts.add(t, step); });
}

void CnfHelper::find_parents(const Term* formula, TermCounts& counts, const TermBits& stop,
                             std::vector<const Term*>* trail)
{
  walk_parents(
      formula, [&](const Term* t) { return stop.get(t); },
      [&](const Term* t) {
        counts.add(t, 1);
        if (trail) trail->push_back(t);
      });
}

bool CnfHelper::ClauseChecker::accept_cached(const Term* x, bool value) const
{
  if (!value || polarity.back()) return false;
  SymbolTag::tag tag = mgr->get_tag(x->symbol);
  if (tag == SymbolTag::IFF) return false;
  return !(tag == SymbolTag::NOT && mgr->get_tag(x->get_child(0)->symbol) == SymbolTag::IFF);
}

int CnfHelper::ClauseChecker::visit(const Term* x, bool first_visit)
{
  auto cached = cache->find(x);
  if (cached != cache->end()) {
    if (accept_cached(x, cached->second)) return first_visit ? TV_SKIP : TV_PROCESS;
    result = false;
    return TV_ABORT;
  }
  if (!first_visit) {
    polarity.pop_back();
    return TV_PROCESS;
  }
  bool negative = polarity.back();
  SymbolTag::tag tag = mgr->get_tag(x->symbol);
  if ((tag == SymbolTag::OR && !negative) || (tag == SymbolTag::AND && negative)) {
    polarity.push_back(negative);
    return TV_PROCESS;
  }
  if (tag == SymbolTag::NOT) {
    polarity.push_back(!negative);
    return TV_PROCESS;
  }
  if (mgr->is_atom(x)) {
    polarity.push_back(negative);
    return TV_SKIP;
  }
  result = false;
  return TV_ABORT;
}

void CnfHelper::check_clause(const Term* formula, hsh::HashMap<const Term*, bool>& cache)
{
  if (cache.find(formula) != cache.end()) return;
  auto strip = [this](const Term* t) {
    while (d_mgr->get_tag(t->symbol) == SymbolTag::NOT) t = t->get_child(0);
    return t;
  };
  const Term* iff = formula;
  if (d_mgr->get_tag(iff->symbol) == SymbolTag::NOT && d_mgr->get_tag(iff->get_child(0)->symbol) == SymbolTag::IFF)
    iff = iff->get_child(0);
  if (d_mgr->get_tag(iff->symbol) == SymbolTag::IFF) {
    cache[formula] = d_mgr->is_atom(strip(iff->get_child(0))) && d_mgr->is_atom(strip(iff->get_child(1)));
    return;
  }
  TermManager::WalkScope scope(*d_mgr);
  d_checker.result = true;
  d_checker.cache = &cache;
  d_checker.polarity.assign(1, false);
  d_check_visitor.visit(formula, true);
  cache[formula] = d_checker.result;
}

// ---------------------------------------------------------------------------
// The DPLL clause sink

// False first makes a real equality a disequality the simplex has to split
// into two strict bounds; true first costs it nothing. An equality with an
// integer term anywhere in it keeps false first: its splits are branches
// over the integers. Numerals are typed integer and do not count.
bool DpllClauseSink::is_real_equality(const Term* t) const
{
  const DataType* type = nullptr;
  if (t->get_arity() != 2 || !mgr->is_equality(t->get_symbol(), &type) || type != mgr->get_real_type()) return false;
  const DataType* integer = mgr->get_int_type();
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> stack{t->get_child(0), t->get_child(1)};
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    if (seen.find(u) != seen.end()) continue;
    seen.insert(u);
    if (u->get_symbol()->get_output_type() == integer && !mgr->is_number(u->get_symbol(), nullptr)) return false;
    for (std::size_t k = 0; k < u->get_arity(); ++k) stack.push_back(u->get_child(k));
  }
  return true;
}

bool DpllClauseSink::is_fp_class_label(const Term* t) const
{
  if (fp::is_fp_atom(mgr, t)) return true;
  // A small connective over floating-point atoms alone: a derived class
  // (normal is not NaN, not infinite, not zero, not subnormal) is a tree
  // of gates over class tests.
  const SymbolTag::tag top = mgr->get_tag(t->get_symbol());
  if (top != SymbolTag::AND && top != SymbolTag::OR) return false;
  std::vector<const Term*> stack{t};
  for (int budget = 64; !stack.empty(); --budget) {
    const Term* u = stack.back();
    stack.pop_back();
    if (budget == 0) return false;
    if (fp::is_fp_atom(mgr, u)) continue;
    const SymbolTag::tag tag = mgr->get_tag(u->get_symbol());
    if ((tag != SymbolTag::AND && tag != SymbolTag::OR && tag != SymbolTag::NOT) || u->get_arity() == 0) return false;
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
  }
  return true;
}

int DpllClauseSink::create_label(const Term* t)
{
  int v = -1;
  bool fresh = dpll->make_proxy(t, &v);
  if (fresh && polarity && (initial_phase == 2 || (fp_phase_from_polarity && is_fp_class_label(t))))
    dpll->set_saved_phase(v, (*polarity)(t) != POL_NEGATIVE);
  else if (fresh && initial_phase == 0 && is_real_equality(t))
    dpll->set_saved_phase(v, true);
  // An atom a theory made with no decision (an extra interface equality of
  // an earlier check) now stands in a formula's clause: undecided, it left
  // the clause unsatisfied at the search's end and the model refused.
  if (!fresh && !dpll->is_decision_var(v)) dpll->set_decision_var(v, true);
  dpll->set_problem_var(v, true);
  note_use(v);
  return v;
}

void DpllClauseSink::note_use(int v)
{
  if (!track_depths || v < 0) return;
  std::size_t i = static_cast<std::size_t>(v);
  if (use_depths.size() <= i) use_depths.resize(i + 1, kUnused);
  int& d = use_depths[i];
  if (d >= 0 && d <= depth) return;
  d = depth;
  if (depth == 0) return;
  std::size_t k = static_cast<std::size_t>(depth);
  if (d_first_at.size() <= k) d_first_at.resize(k + 1);
  d_first_at[k].push_back(v);
}

void DpllClauseSink::set_depth(int d)
{
  // A variable recorded at a closed depth and since at a shallower one is
  // on both lists; only its current record decides.
  for (std::size_t k = d_first_at.size(); k-- > static_cast<std::size_t>(d) + 1;) {
    for (int v : d_first_at[k]) {
      int& u = use_depths[static_cast<std::size_t>(v)];
      if (u == static_cast<int>(k)) u = kDead;
    }
    d_first_at[k].clear();
  }
  depth = d;
}

void DpllClauseSink::add_literal(const Term* t, bool negated)
{
  while (mgr->get_tag(t->symbol) == SymbolTag::NOT) {
    t = t->get_child(0);
    negated = !negated;
  }
  buffer.push_back(dpll::make_lit(create_label(t), negated));
}

dpll::Clause* DpllClauseSink::end_clause()
{
  dpll::Clause* c = dpll->add_clause_inplace(buffer, false, true);
  last_detached = false;
  if (!c && always_return_clause && !buffer.empty()) {
    c = dpll::Clause_new(true, 0, buffer, false, false);
    last_detached = true;
  }
  return c;
}

ClassifierSink::ClassifierSink(TermManager* m, itp::AtomClassifier* c, UnsatCoreStore* store, DpllClauseSink* sink)
    : dpll_sink(sink), core_store(store)
{
  if (c) classifying = new itp::AtomClassifierSink<DpllClauseSink>(m, c, sink);
}

ClassifierSink::~ClassifierSink() { delete classifying; }

void ClassifierSink::create_label(const Term* term)
{
  if (classifying)
    classifying->create_label(term);
  else
    dpll_sink->create_label(term);
}

void ClassifierSink::add_literal(const Term* term, bool negated)
{
  if (!classifying) {
    dpll_sink->add_literal(term, negated);
    return;
  }
  const Term* base = term;
  while (dpll_sink->mgr->get_tag(base->symbol) == SymbolTag::NOT) base = base->get_child(0);
  // Shallow labels are backtrack-point atoms of no group.
  const int known = dpll_sink->dpll->proxy_for_term(base);
  if (known != -1 && classifying->classifier->atom_is_btpoint(known))
    dpll_sink->add_literal(term, negated);
  else
    classifying->add_literal(term, negated);
}

dpll::Clause* ClassifierSink::end_clause()
{
  if (guard) {
    const dpll::Lit g = dpll::make_lit(dpll_sink->dpll->proxy_for_term(guard), false);
    std::vector<dpll::Lit>& b = dpll_sink->buffer;
    if (std::find(b.begin(), b.end(), g) == b.end()) b.push_back(g);
  }
  dpll::Clause* c = classifying ? classifying->end_clause() : dpll_sink->end_clause();
  if (!c) return nullptr;
  if (core_store) core_store->add_clause(c);
  if (dpll_sink->last_detached) {
    dpll::Clause::release(c);
    return nullptr;
  }
  return c;
}

}  // namespace zolv
