// Backtrack points of the engine: each is a selector variable decided true
// on a level of its own below every search decision; clauses tied to a
// point carry the negation of its literal, so that popping it deletes them
// with the variables created after it. Also the final conflict analysis
// that names the assumptions behind an unsatisfiable answer.
#include "zolv/dpll/dpllsolver.h"

#include <algorithm>

#include "zolv/dpll/preprocessor.h"

#include "zolv/dpll/theoryinterface.h"

namespace zolv {

using dpll::lit_Undef;
using dpll::make_lit;
using dpll::negate;
using dpll::var;

void DpllSolver::check_usable() const
{
  if (unusable)
    throw Exception("the DPLL engine is unusable: an error interrupted a push or pop of a backtrack point");
}

void DpllSolver::get_backtrack_points(std::vector<int>& out) const
{
  out.clear();
  for (Lit l : btpoint_lits) out.push_back(var(l));
}

void DpllSolver::assign_btpoints()
{
  while (decision_level() < btpoint_lits.size()) {
    Lit a = btpoint_lits[decision_level()];
    if (value(a) == l_False) {
      // False under the points before it: the search would never look at
      // it again once its level is open.
      point_literal_false(a);
      return;
    }
    new_decision_level();
    // A point literal already true keeps its value: its level stays empty.
    if (value(a) & 2) unchecked_enqueue(a, nullptr);
  }
}

// Points opened since the last check hold their literals unpropagated and
// unseen by the theories, so a check would give them all at the deepest
// level, and the next pop would undo them all (each pop and check as
// costly as the depth). Each such level is propagated and given to the
// theories in its own place instead. A conflict on the way leaves the
// rest to the search, as before.
void DpllSolver::settle_point_levels()
{
  if (!theory_manager || preprocessor || unsat_level >= 0 || btpoint_lits.empty() ||
      decision_level() != btpoint_lits.size())
    return;
  const std::size_t pending = std::min(qhead, theory_trail_size);
  if (pending >= trail.size()) return;
  // The first level with a literal past the settled prefix.
  unsigned first = decision_level();
  while (first > 1 && static_cast<std::size_t>(level_starts[first - 1]) > pending) --first;
  if (first >= decision_level()) return;
  cancel_until(first - 1);
  while (decision_level() < btpoint_lits.size()) {
    Lit a = btpoint_lits[decision_level()];
    if (value(a) == l_False) break;
    new_decision_level();
    if (value(a) & 2) unchecked_enqueue(a, nullptr);
    if (decision_level() == btpoint_lits.size()) break;
    Clause* conflict = propagate();
    if (conflict || !check_theory(true)) {
      cancel_until(decision_level() - 1);
      break;
    }
  }
  assign_btpoints();
}

void DpllSolver::point_literal_false(Lit a)
{
  analyze_final(negate(a), final_conflict);
  build_toplevel_conflict_proof(a);
  unsat_level = static_cast<int>(decision_level()) + 1;
}

void DpllSolver::redecide_btpoints()
{
  cancel_until(0);
  qhead = 0;
  for (;;) {
    if (Clause* conflict = propagate()) {
      // Every literal of the conflict is false on the levels opened so far.
      unsat_level = static_cast<int>(decision_level());
      release_conflict(conflict);
      return;
    }
    if (decision_level() >= btpoint_lits.size()) return;
    Lit a = btpoint_lits[decision_level()];
    if (value(a) == l_False) {
      // False under the points before it.
      unsat_level = static_cast<int>(decision_level()) + 1;
      return;
    }
    new_decision_level();
    if (value(a) & 2) unchecked_enqueue(a, nullptr);
  }
}

int DpllSolver::push_backtrack_point()
{
  check_usable();
  try {
    if (btpoint_flag) {
      unsigned n = static_cast<unsigned>(btpoint_lits.size());
      cancel_until(n > 0 ? n - 1 : 0);
      btpoint_flag = false;
    }
    int v = new_var();
    btpoint_lits.push_back(make_lit(v, false));
    if (preprocessor) preprocessor->set_frozen(v, true);
    btpoint_vars.insert(v);
    clause_id_marks.push_back(next_clause_id);
    btpoint_records.emplace_back(-1, -1);
    if (unsat_level == -1) {
      while (decision_level() + 1 < btpoint_lits.size()) {
        Lit a = btpoint_lits[decision_level()];
        if (value(a) == l_False) {
          point_literal_false(a);
          break;
        }
        new_decision_level();
        if (value(a) & 2) unchecked_enqueue(a, nullptr);
      }
    }
    if (config->store_tlemmas) theory_clause_marks.push_back(theory_clauses.size());
    // The trail prefix the theories hold at level 0 when the point opens.
    theory_level0_marks.push_back(theory_trail_stack.empty() ? theory_trail_size : theory_trail_stack[0]);
    if (ghost_filter) ghost_filter->push_backtrack_point();
    if (preprocessor) preprocessor->push_backtrack_point();
    if (theory_manager) theory_manager->push_backtrack_point();
    if (unsat_level == -1) {
      new_decision_level();
      unchecked_enqueue(btpoint_lits.back(), nullptr);
    }
    return v;
  } catch (...) {
    unusable = true;
    throw;
  }
}

void DpllSolver::remove_clauses_containing(int v)
{
  if (logger->verbosity() >= 4) log(4) << "removing clauses containing: " << v << endlog;
  int b = !btpoint_lits.empty() && v == var(btpoint_lits.back()) ? clause_id_marks.back() : -1;
  std::size_t removed = 0;
  auto mentions = [v](const Clause& c) {
    for (std::uint32_t k = 0; k < c.size(); ++k)
      if (var(c[k]) == v) return true;
    return false;
  };
  std::vector<Clause*> doomed;
  auto scan = [&](std::vector<Clause*>& list, std::size_t from) {
    std::size_t j = from;
    doomed.clear();
    for (std::size_t i = from; i < list.size(); ++i) {
      Clause* c = list[i];
      if (c->id() < b || !mentions(*c)) {
        list[j++] = c;
        continue;
      }
      // No reason may point at a freed clause: neither v's nor that of a
      // literal the clause still implies.
      std::size_t uv = static_cast<std::size_t>(v);
      if (reasons[uv] == c) reasons[uv] = nullptr;
      for (std::uint32_t k = 0; k < c->size() && k < 2; ++k) {
        std::size_t w = static_cast<std::size_t>(var((*c)[k]));
        if (reasons[w] == c) reasons[w] = nullptr;
      }
      if (!pending_units.empty())
        pending_units.erase(std::remove(pending_units.begin(), pending_units.end(), c), pending_units.end());
      doomed.push_back(c);
    }
    list.resize(j);
    remove_clauses_at_once(doomed, true);
    removed += doomed.size();
  };
  std::size_t from = 0;
  if (b > 0 && !preprocessor) {
    // Problem clauses are in creation order without a preprocessor.
    from = clauses.size();
    while (from > 0 && clauses[from - 1]->id() >= b) --from;
  }
  scan(clauses, from);
  scan(learnts, 0);
  scan(unit_learnts, 0);
  if (logger->verbosity() >= 4)
    log(4) << "removed " << removed << ", clauses; clauses_ = " << clauses.size() << ", learnts_ = " << learnts.size()
           << endlog;
}

void DpllSolver::undo_decision_deps()
{
  while (!btpoint_records.empty()) {
    auto [parent, dep] = btpoint_records.back();
    btpoint_records.pop_back();
    if (parent == -1) return;
    auto it = decision_deps.find(parent);
    if (it == decision_deps.end()) continue;
    it->second.erase(dep);
    if (it->second.empty()) decision_deps.erase(it);
  }
}

void DpllSolver::rebuild_level0(std::size_t from)
{
  // Unassign the level-0 trail from `from` on, remembering each literal's
  // reason as it is now: every reason a pop deleted was set to null first.
  pop_bookkeeping.clear();
  for (std::size_t i = trail.size(); i-- > from;) {
    std::size_t x = static_cast<std::size_t>(var(trail[i]));
    pop_bookkeeping.emplace_back(trail[i], reasons[x]);
    set_assign(x, l_Undef);
    trail_pos[x] = -1;
    reasons[x] = nullptr;
    if (decision[x] && !order_heap.in_heap(static_cast<int>(x))) order_heap.insert(static_cast<int>(x));
  }
  trail.resize(from);
  qhead = trail.size();
  theory_trail_size = std::min(theory_trail_size, trail.size());
}

int DpllSolver::pop_backtrack_point()
{
  check_usable();
  if (btpoint_lits.empty()) throw Exception("no backtrack point to pop");
  try {
    Lit p = btpoint_lits.back();
    int v = var(p);
    unsigned points = static_cast<unsigned>(btpoint_lits.size());
    cancel_until(points - 1);
    // What is still assigned of v and the variables after it: above level
    // 0 it is backtracked; at level 0 it is unassigned and rebuilt below.
    // The first trail position of v or a later variable, found from those
    // variables (few) rather than by a walk over the trail (as long as the
    // points are deep).
    std::size_t from = trail.size();
    std::size_t first = trail.size();
    for (int w = v; w < num_vars(); ++w)
      if (!(var_value(w) & 2)) first = std::min(first, static_cast<std::size_t>(trail_pos[static_cast<std::size_t>(w)]));
    if (first < trail.size()) {
      int l = levels[static_cast<std::size_t>(var(trail[first]))];
      // Positions up to first are on level 0, so first survives the backtrack.
      cancel_until(l > 0 ? static_cast<unsigned>(l - 1) : 0);
      if (l == 0) from = first;
    }
    if (preprocessor) preprocessor->pop_backtrack_point();
    remove_clauses_containing(v);
    const bool rebuilt = from < trail.size();
    if (rebuilt) rebuild_level0(from);
    while (num_vars() > v + 1) {
      int w = num_vars() - 1;
      pop_var();
      if (theory_manager)
        if (const Term* t = get_proxy_term(w)) theory_manager->retract_atom(t, w);
      unproxy(w);
    }
    pop_var();
    unproxy(v);
    if (config->pop_btpoint_reset_var_order) reset_free_var_order();
    if (preprocessor) preprocessor->flush_model_reconstruction_stack();
    preferred.erase(std::remove_if(preferred.begin(), preferred.end(), [this](int x) { return x >= num_vars(); }),
                    preferred.end());
    // Re-assign, in their former order, the literals whose reasons survive
    // and still imply them.
    for (std::size_t k = pop_bookkeeping.size(); k-- > 0;) {
      auto [l, r] = pop_bookkeeping[k];
      if (var(l) >= num_vars() || !r) continue;
      Clause& c = *r;
      if (c.size() == 2 && c[0] != l) std::swap(c[0], c[1]);
      bool implied = true;
      for (std::uint32_t i = 0; i < c.size() && implied; ++i)
        if (c[i] != l) implied = value(c[i]) == l_False;
      if (implied && (value(l) & 2)) unchecked_enqueue(l, r);
    }
    pop_bookkeeping.clear();
    if (config->store_tlemmas && !theory_clause_marks.empty()) {
      std::size_t m = theory_clause_marks.back();
      theory_clause_marks.pop_back();
      std::size_t j = m;
      Lit np = negate(p);
      for (std::size_t i = m; i < theory_clauses.size(); ++i) {
        Clause* c = theory_clauses[i];
        if (std::find(c->begin(), c->end(), np) != c->end())
          Clause::release(c);
        else
          theory_clauses[j++] = c;
      }
      theory_clauses.resize(j);
    }
    btpoint_vars.erase(v);
    clause_id_marks.pop_back();
    btpoint_lits.pop_back();
    // A failed pass of the preprocessor leaves its conflict behind, and the
    // clauses it attached meanwhile may be false or unit on the levels that
    // stay: once its verdict is popped, the whole trail is propagated again
    // and the remaining points are decided one by one, as the search does.
    bool recheck = false;
    if (unsat_level >= 0 && unsat_level > static_cast<int>(btpoint_lits.size())) {
      unsat_level = -1;
      recheck = preprocessor != nullptr;
    }
    undo_decision_deps();
    if (theory_manager) {
      // The theories close their scope at level 0, dropping what they were
      // given at level 0 inside it; the level-0 literals of the scope that
      // stay on the trail are given to them again by the next check. The
      // scope closes with the lower points still open, which saves giving
      // every open level again (each pop as costly as the depth), only when
      // nothing of level 0 changed inside it, every point level is open,
      // and the theories' view of those levels survived the retractions.
      const std::size_t level0 = theory_trail_stack.empty() ? theory_trail_size : theory_trail_stack[0];
      const bool at_root = recheck || rebuilt || unsat_level >= 0 || level0 > theory_level0_marks.back() ||
                           decision_level() != btpoint_lits.size() || !theory_manager->pop_keeps_open_levels();
      if (at_root) {
        cancel_until(0);
        theory_trail_size = std::min(theory_trail_size, theory_level0_marks.back());
      }
      theory_manager->pop_backtrack_point();
    }
    theory_level0_marks.pop_back();
    if (recheck) redecide_btpoints();
    if (unsat_level == -1) assign_btpoints();
    if (ghost_filter) ghost_filter->pop_backtrack_point();
    btpoint_flag = false;
    return v;
  } catch (...) {
    unusable = true;
    throw;
  }
}

int DpllSolver::search_btpoints()
{
  for (;;) {
    unsigned level = decision_level();
    if (level >= btpoint_lits.size()) return 2;
    Lit a = btpoint_lits[level];
    lbool v = value(a);
    if (v == l_True) {
      new_decision_level();
      continue;
    }
    if (v & 2) {
      new_decision_level();
      unchecked_enqueue(a, nullptr);
      return 0;
    }
    point_literal_false(a);
    return 1;
  }
}

void DpllSolver::analyze_final(Lit p, std::vector<Lit>& out)
{
  out.clear();
  out.push_back(p);
  if (decision_level() == 0) return;
  std::size_t pv = static_cast<std::size_t>(var(p));
  seen[pv] = 1;
  std::size_t explained = trail.size();
  for (std::size_t i = trail.size(); i-- > static_cast<std::size_t>(level_starts[0]);) {
    std::size_t x = static_cast<std::size_t>(var(trail[i]));
    if (!seen[x]) continue;
    if (reasons[x] == theory_reason_placeholder) {
      // Lazy explanations from the latest implication backwards, each once.
      for (std::size_t k = explained; k-- > i + 1;)
        if (reasons[static_cast<std::size_t>(var(trail[k]))] == theory_reason_placeholder)
          explain_placeholder(trail[k]);
      explain_placeholder(trail[i]);
      explained = i;
    }
    if (Clause* r = reasons[x]) {
      Clause& c = *r;
      if (c.size() == 2 && static_cast<std::size_t>(var(c[0])) != x) std::swap(c[0], c[1]);
      for (std::uint32_t k = 1; k < c.size(); ++k)
        if (levels[static_cast<std::size_t>(var(c[k]))] > 0) seen[static_cast<std::size_t>(var(c[k]))] = 1;
    } else if (btpoint_vars.find(static_cast<int>(x)) == btpoint_vars.end()) {
      out.push_back(negate(trail[i]));
      if (proof_logging) create_assumption_proof(trail[i]);
    }
    seen[x] = 0;
  }
  seen[pv] = 0;
}

}  // namespace zolv
