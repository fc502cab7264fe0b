// Re-checks of invariants and counterexamples on a fresh environment.
#include "zolv/ic3/evidence.h"

#include "zolv/env/environment.h"
#include "zolv/ic3/modelmanager.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/configuration.h"

namespace zolv::ic3 {

namespace {

// 1 satisfiable, 0 unsatisfiable, -1 undecided.
int satisfiable(TermManager* tm, const std::vector<const Term*>& formulas)
{
  // The environment lives for one call, so formulas asserted for one query do not reach the next;
  // the terms themselves stay shared through tm.
  Configuration c;
  Environment env(&c, tm);
  for (const Term* f : formulas) env.assert_formula(f);
  return env.check();
}

const Term* disjunction(TermManager* tm, const std::vector<const Term*>& lits)
{
  // Starting from false makes an empty clause false, the unit of a disjunction.
  const Term* r = tm->make_false();
  for (const Term* l : lits) r = tm->make_or(r, l);
  return r;
}

}  // namespace

// Inverts the current-to-next pairs for at_step, which relies on this map to recognise next-state
// variables. Clearing it first drops the pairs of a system checked earlier by the same object.
void EvidenceChecker::index(const TransitionSystem& ts)
{
  d_cur_of.clear();
  for (const auto& [c, n] : ts.statevars) d_cur_of[n] = c;
}

const Term* EvidenceChecker::step_copy(const Term* v, int k)
{
  std::vector<const Term*>& copies = d_copies[v];
  const std::size_t i = static_cast<std::size_t>(k);
  if (copies.size() <= i) copies.resize(i + 1, nullptr);
  if (!copies[i]) {
    const std::string base = ".{replay}" + std::string(v->get_symbol()->name) + "@" + std::to_string(k);
    std::string name = base;
    for (int n = 1; d_tm->get_signature()->get_symbol(name); ++n) name = base + "." + std::to_string(n);
    copies[i] = d_tm->make_constant(d_tm->make_symbol(name, v->get_symbol()->get_output_type()));
  }
  return copies[i];
}

// A next-state variable at step k becomes its current variable's copy at step k + 1. Thus x' in
// the transition at step 0 and x in the transition at step 1 both turn into x@1, which is what
// chains the steps into one run.
const Term* EvidenceChecker::at_step(const Term* t, int k)
{
  TermManager::TermMap subst;
  std::vector<const Term*> vars;
  TermIdSet seen;
  collect_vars(d_tm, t, vars, seen);
  for (const Term* u : vars) {
    auto it = d_cur_of.find(u);
    subst[u] = it == d_cur_of.end() ? step_copy(u, k) : step_copy(it->second, k + 1);
  }
  return d_tm->substitute(t, subst, false, false);
}

std::string EvidenceChecker::check_invariant(const TransitionSystem& ts, const Term* prop,
                                             const std::vector<std::vector<const Term*>>& clauses)
{
  index(ts);
  const Term* inv = d_tm->make_true();
  for (const std::vector<const Term*>& c : clauses) inv = d_tm->make_and(inv, disjunction(d_tm, c));
  // Inv over the next state: the current variables renamed to their next
  // copies (inputs have none, so an invariant over an input fails).
  std::vector<const Term*> from, to;
  for (const auto& [c, n] : ts.statevars) {
    from.push_back(c);
    to.push_back(n);
  }
  const Term* inv_next = d_tm->substitute(inv, from, to);
  struct Query {
    std::vector<const Term*> formulas;
    const char* fails;
  };
  // Each query is satisfiable exactly when its condition is violated, so 0 is the good answer for
  // all three. An undecided query also yields a reason, so an invariant is not accepted on an
  // incomplete check.
  const Query queries[] = {
      {{ts.init, d_tm->make_not(inv)}, "the invariant misses an initial state"},
      {{inv, ts.trans, d_tm->make_not(inv_next)}, "the invariant is not closed under the transition relation"},
      {{inv, d_tm->make_not(prop)}, "the invariant does not imply the property"},
  };
  for (const Query& q : queries) {
    const int r = satisfiable(d_tm, q.formulas);
    if (r == 1) return q.fails;
    if (r != 0) return std::string("the invariant could not be checked: ") + q.fails + " was not decided";
  }
  return std::string();
}

std::string EvidenceChecker::check_trace(const TransitionSystem& ts, const Term* prop,
                                         const std::vector<std::vector<const Term*>>& states)
{
  if (states.empty()) return "the counterexample has no state";
  index(ts);
  const int n = static_cast<int>(states.size());
  std::vector<const Term*> run{at_step(ts.init, 0)};
  // With three states, the cubes are placed at steps 0, 1 and 2, the transition at steps 0 and 1,
  // and the negated property at step 2. A single state adds no transition. Variables a cube leaves
  // out are free for the solver to fill in.
  for (int k = 0; k < n; ++k) {
    for (const Term* l : states[static_cast<std::size_t>(k)]) run.push_back(at_step(l, k));
    if (k + 1 < n) run.push_back(at_step(ts.trans, k));
  }
  run.push_back(d_tm->make_not(at_step(prop, n - 1)));
  const int r = satisfiable(d_tm, run);
  // Here satisfiable means success, the reverse of check_invariant: a model is a concrete run
  // through the given cubes.
  if (r == 1) return std::string();
  return r == 0 ? "the counterexample does not replay on the system" : "the counterexample's replay was not decided";
}

}  // namespace zolv::ic3
