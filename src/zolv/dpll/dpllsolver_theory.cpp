// The engine's side of the theory interplay: assigned literals to the
// theory manager, its checks, conflicts and explanations as clauses, theory
// implications on the trail (eager or lazily explained), and lemmas, each
// tied to the backtrack point under which its newest variable was made.
#include "zolv/dpll/dpllsolver.h"
#include "zolv/dpll/preprocessor.h"

#include <algorithm>

#include "zolv/dpll/theoryinterface.h"

namespace zolv {

using dpll::lit_Undef;
using dpll::negate;
using dpll::var;

DpllSolver::Lit DpllSolver::btpoint_tag(const std::vector<Lit>& lits) const
{
  if (btpoint_lits.empty() || lits.empty()) return lit_Undef;
  int m = -1;
  for (Lit l : lits) m = std::max(m, var(l));
  for (std::size_t i = btpoint_lits.size(); i-- > 0;)
    if (var(btpoint_lits[i]) < m) return btpoint_lits[i];
  return lit_Undef;
}

bool DpllSolver::check_theory(bool approx)
{
  if (!theory_manager) return false;
  DpllTheoryInterface& tm = *theory_manager;
  for (std::size_t i = theory_trail_size; i < trail.size(); ++i) {
    // Skip the run of literals without a theory atom with the arrays in
    // locals; they are read again after each call into the manager.
    const Lit* const tr = trail.data();
    const std::size_t end = trail.size();
    const std::uint8_t* const mask = tm.non_theory_mask();
    const std::size_t mask_size = tm.theory_mask_size();
    while (i < end) {
      std::size_t v = static_cast<std::size_t>(var(tr[i]));
      if (v < mask_size && !mask[v]) break;
      ++i;
    }
    if (i == end) break;
    tm.do_assume(trail[i], true);
  }
  theory_trail_size = trail.size();
  if (approx)
    tm.check_approx();
  else
    tm.check_complete();
  return !tm.conflict();
}

bool DpllSolver::pending_theory_lemmas()
{
  return (theory_manager && theory_manager->has_lemmas()) || (allsat_hook && allsat_hook->has_new_clauses());
}

int DpllSolver::next_theory_lemma(std::vector<Lit>& out, bool* first, bool* second)
{
  if (theory_manager && theory_manager->has_lemmas()) return theory_manager->get_lemma(out, first, second);
  // A clause of the all-SAT hook: learnt, told to the ghost filter, id 0.
  std::vector<TheoryLit> tl;
  allsat_hook->get_new_clause(tl);
  out.clear();
  for (TheoryLit l : tl) {
    int v = -1;
    make_proxy(l.atom(), &v);
    out.push_back(dpll::make_lit(v, l.is_negated()));
  }
  *first = true;
  *second = false;
  return 0;
}

void DpllSolver::learn_theory_clause(Clause* c)
{
  learnts.push_back(c);
  attach_clause(*c);
  cla_bump_activity(*c);
}

void DpllSolver::keep_theory_clause(Clause* c)
{
  if (!config->store_tlemmas) return;
  c->retain();
  theory_clauses.push_back(c);
}

DpllSolver::Clause* DpllSolver::get_theory_conflict()
{
  theory_manager->get_conflict(theory_lits);
  Lit tag = btpoint_tag(theory_lits);
  if (tag != lit_Undef) theory_lits.push_back(tag);
  sort_theory_clause(theory_lits);
  std::size_t j = 0;
  for (std::size_t i = 0; i < theory_lits.size(); ++i) {
    Lit l = negate(theory_lits[i]);
    if (j && theory_lits[j - 1] == l) continue;
    theory_lits[j++] = l;
  }
  theory_lits.resize(j);
  check_literals(theory_lits);
  // A conflict over an atom the search never set is a theory's stale state:
  // learnt, it could cut off models; its level would overrun the level set.
  for (Lit l : theory_lits)
    if (value(l) == l_Undef) throw Exception("theory conflict over the unassigned literal ") << l;
  Clause* c = dpll::Clause_new(preprocessor != nullptr, next_clause_id++, theory_lits, true, true);
  if (proof_logging) store_theory_proof(c, theory_manager->get_conflict_proof());
  c->set_lbd(compute_lbd(theory_lits));
  if (c->size() >= 2) {
    c->retain();
    learn_theory_clause(c);
    ++learnt_theory_lemmas;
  }
  keep_theory_clause(c);
  ++stats.theory_conflicts;
  return c;
}

DpllSolver::Clause* DpllSolver::get_theory_reason(Lit lit, bool now)
{
  if (!theory_manager->get_explanation(lit, now, theory_lits)) return nullptr;
  theory_lits.push_back(lit);
  Lit tag = btpoint_tag(theory_lits);
  if (tag != lit_Undef) theory_lits.push_back(tag);
  sort_theory_clause(theory_lits);
  std::size_t j = 1;
  for (std::size_t i = 1; i < theory_lits.size(); ++i) {
    Lit l = negate(theory_lits[i]);
    if (theory_lits[j - 1] == l) continue;
    theory_lits[j++] = l;
  }
  theory_lits.resize(j);
  check_literals(theory_lits);
  Clause* c = dpll::Clause_new(preprocessor != nullptr, next_clause_id++, theory_lits, true, true);
  if (proof_logging) store_theory_proof(c, theory_manager->get_implied_proof(lit));
  level_set.begin_pass();
  level_set.add(value(lit) & 2 ? static_cast<int>(decision_level()) : levels[static_cast<std::size_t>(var(lit))]);
  for (std::size_t i = 1; i < theory_lits.size(); ++i)
    level_set.add(levels[static_cast<std::size_t>(var(theory_lits[i]))]);
  c->set_lbd(static_cast<unsigned>(level_set.size()));
  learn_theory_clause(c);
  keep_theory_clause(c);
  ++learnt_theory_lemmas;
  return c;
}

DpllSolver::Clause* DpllSolver::explain_placeholder(Lit lit)
{
  Clause* c = get_theory_reason(lit, true);
  if (!c) throw Exception("the theory declined to explain an implied literal when its reason was needed");
  reasons[static_cast<std::size_t>(var(lit))] = c;
  return c;
}

bool DpllSolver::enqueue_theory_implications()
{
  if (!theory_manager || decision_level() < assumptions.size() + btpoint_lits.size()) return false;
  bool any = false;
  for (Lit l; (l = theory_manager->get_next_implied()) != lit_Undef;) {
    Clause* reason = get_theory_reason(l, false);
    unchecked_enqueue(l, reason ? reason : theory_reason_placeholder);
    ++stats.theory_propagations;
    any = true;
  }
  return any;
}

lbool DpllSolver::add_theory_lemmas()
{
  if ((!theory_manager && !allsat_hook) || decision_level() < btpoint_lits.size()) return l_Undef;
  lbool result = l_Undef;
  std::vector<Clause*> conflicts;
  int ghost_level = -1;
  std::vector<Lit> lits;
  while (pending_theory_lemmas()) {
    result = l_True;
    bool first = true, second = true;
    int id = next_theory_lemma(lits, &first, &second);
    int tag_var = -1;
    if (!btpoint_lits.empty()) {
      Lit tag = first && ghost_filter ? btpoint_lits.back() : btpoint_tag(lits);
      if (tag != lit_Undef) {
        lits.push_back(negate(tag));
        tag_var = var(tag);
      }
    }
    check_literals(lits);
    sort_theory_clause(lits);
    Clause* c = dpll::Clause_new(preprocessor != nullptr, next_clause_id++, lits, !second, true);
    if (preprocessor) {
      c->set_pp_btpoint_var(tag_var);
      if (!c->learnt()) c->recompute_signature();
    }
    if (id != 0) theory_lemma_map[c->id()] = id;
    if (proof_logging) {
      if (id != 0) {
        store_theory_proof(c, theory_manager->get_lemma_proof(static_cast<unsigned>(id)));
      } else {
        c->retain();
        store_proof(c, new proof::AllSatNewClause(c));
      }
    }
    if (logger->verbosity() >= 3) log(3) << "adding theory lemma: " << *c << endlog;
    if (config->ghost_filtering && ghost_filter) {
      int last_true = -1;
      bool stop = false;
      for (Lit l : lits) {
        if (value(l) != l_True) continue;
        if (!ghost_filter->is_ghost(l, false)) {
          stop = true;
          break;
        }
        last_true = var(l);
      }
      if (!stop && last_true >= 0) {
        int j = levels[static_cast<std::size_t>(last_true)];
        if (ghost_level == -1 || ghost_level >= j) ghost_level = std::max(0, j - 1);
      }
    }
    (second ? clauses : learnts).push_back(c);
    if (second && preprocessor) preprocessor->tell_clause(c);
    if (first && ghost_filter) {
      ghost_filter->tell_clause(c);
      for (int v : vars_to_reinsert)
        if (v < num_vars() && decision[static_cast<std::size_t>(v)] && !order_heap.in_heap(v)) order_heap.insert(v);
      vars_to_reinsert.clear();
    }
    keep_theory_clause(c);
    if (lits.size() <= 1) {
      if (logger->verbosity() >= 3) log(3) << "unit lemma, backtracking to level zero" << endlog;
      pending_units.push_back(c);
      continue;
    }
    attach_clause(*c);
    const Clause& cl = *c;
    lbool v0 = value(cl[0]);
    bool rest_false = true;
    for (std::size_t i = 1; i < cl.size() && rest_false; ++i) rest_false = value(cl[i]) == l_False;
    if ((v0 & 2) && rest_false) {
      unchecked_enqueue(cl[0], c);
    } else if (v0 == l_False && rest_false) {
      if (logger->verbosity() >= 3) log(3) << "conflict lemma!" << endlog;
      conflicts.push_back(c);
      if (levels[static_cast<std::size_t>(var(cl[0]))] == 0) {
        // The lemma refutes the level-0 trail: that is the answer's proof
        // (interpolation asks for one).
        build_toplevel_conflict_proof(c);
        unsat_level = 0;
        result = l_False;
        break;
      }
    }
  }
  if (!conflicts.empty()) {
    if (result == l_False) {
      cancel_until(0);
      unsat_level = 0;
    } else {
      // The lowest level of a literal 1 is where the backjump goes. A lemma
      // false there with both of its first literals at that level stays
      // false after it, its watches both on false literals, unseen by
      // propagation: such a lemma is the one to answer (one level lower,
      // every lemma of the list has literal 0 unassigned).
      auto level_of_lit = [this](const Clause* c, std::size_t k) {
        return levels[static_cast<std::size_t>(var((*c)[k]))];
      };
      Clause* best = conflicts[0];
      for (Clause* c : conflicts) {
        int lc = level_of_lit(c, 1), lb = level_of_lit(best, 1);
        if (lc < lb || (lc == lb && level_of_lit(c, 0) == lc && level_of_lit(best, 0) != lb)) best = c;
      }
      int l1 = level_of_lit(best, 1);
      int l0 = level_of_lit(best, 0);
      int points = static_cast<int>(btpoint_lits.size());
      if (l0 == l1 && l1 - 1 >= 0 && l1 - 1 >= points) {
        if (logger->verbosity() >= 3) log(3) << "backtracking to level " << l1 - 1 << endlog;
        cancel_until(static_cast<unsigned>(l1 - 1));
      } else if (l0 == l1) {
        // False under the backtrack points alone: unsatisfiable with them,
        // and interpolation asks for the refutation.
        analyze_final((*best)[0], final_conflict);
        build_toplevel_conflict_proof(best);
        unsat_level = l0;
        return l_False;
      } else {
        if (logger->verbosity() >= 3) log(3) << "backtracking to level " << l1 << endlog;
        cancel_until(static_cast<unsigned>(l1));
        unchecked_enqueue((*best)[0], best);
      }
    }
  }
  if (ghost_level != -1 && static_cast<unsigned>(ghost_level) < decision_level())
    cancel_until(static_cast<unsigned>(ghost_level));
  if (preprocessor && preprocessor->reelimination_pending()) {
    if (!pending_units.empty() && !add_pending_units()) return l_False;
    cancel_until(static_cast<unsigned>(btpoint_lits.size()));
    preprocessor->resync_with_trail();
    preprocessor->mark_satisfied_clauses_as_dropped();
    bool ok = preprocessor->perform_reelimination();
    preprocessor->clean_solver_database();
    if (!ok) {
      // As after a failed pass: the answer holds until the points go.
      if (unsat_level < 0) set_unsat();
      return l_False;
    }
  }
  std::size_t p = clauses.size() / 3;
  learnt_cap = std::max(learnt_cap, p < 1000 ? std::size_t(50000) : 50 * p);
  return result;
}

}  // namespace zolv
