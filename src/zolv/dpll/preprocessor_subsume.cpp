// Backward subsumption and self-subsuming strengthening of the
// preprocessor. Clauses of an inner backtrack point only set aside what
// they subsume of an outer one.
#include "zolv/dpll/dpllsolver.h"
#include "zolv/dpll/preprocessor.h"

namespace zolv {

using dpll::lit_Undef;
using dpll::make_lit;
using dpll::negate;
using dpll::var;

namespace {

bool contains(const dpll::Clause& c, dpll::Lit l)
{
  for (std::uint32_t i = 0; i < c.size(); ++i)
    if (c[i] == l) return true;
  return false;
}

}  // namespace

// Queues c with a reference of its own. With a clause size limit set, a clause of
// subsumption_size_limit or more literals is skipped silently, so a caller that needs to know
// compares the queue's size.
void DpllPreprocessor::add_to_subsumption_queue(Clause& c)
{
  if (clause_size_limit != 0 && c.size() >= static_cast<std::uint32_t>(subsumption_size_limit)) return;
  c.retain();
  subsumption_queue_.push_back(&c);
}

void DpllPreprocessor::gather_touched_clauses()
{
  std::size_t first = subsumption_queue_.size();
  for (std::size_t v = 0; v < touched.size(); ++v) {
    // An eliminated variable keeps its touched flag, so a call after its restore still sees it.
    if (!touched[v] || elim_index[v] != -1) continue;
    for (int s = 0; s < 2; ++s) {
      for (Clause* c : occurs[make_lit(static_cast<int>(v), s == 1)]) {
        if (state_of(c) != ACTIVE || c->pp_mark()) continue;
        std::size_t before = subsumption_queue_.size();
        add_to_subsumption_queue(*c);
        // The mark stops a clause with several touched variables from being queued once for each.
        // It is set only on clauses really queued, since the final loop clears marks through the
        // queue.
        if (subsumption_queue_.size() != before) c->set_pp_mark(true);
      }
    }
    touched[v] = false;
  }
  for (std::size_t i = first; i < subsumption_queue_.size(); ++i) subsumption_queue_[i]->set_pp_mark(false);
}

bool DpllPreprocessor::backward_subsumption_check()
{
  const bool size_gate = clause_size_limit != 0;
  const std::uint32_t sub_limit = static_cast<std::uint32_t>(subsumption_size_limit);
  auto empty_queue = [this](std::size_t from) {
    for (std::size_t i = from; i < subsumption_queue_.size(); ++i) Clause::release(subsumption_queue_[i]);
    subsumption_queue_.clear();
  };
  // strenghten_clause may append to the queue, so the size is read again on each turn.
  for (std::size_t qi = 0; qi < subsumption_queue_.size(); ++qi) {
    try {
      poll_termination();
    } catch (...) {
      // Entries before qi have been released already; those from qi on still hold their
      // references.
      empty_queue(qi);
      throw;
    }
    Clause* cp = subsumption_queue_[qi];
    subsumption_queue_[qi] = nullptr;
    // The queue's reference goes; the clause lives on in its lists, or is
    // freed here when nothing else holds it.
    if (state_of(cp) != ACTIVE || cp->size() == 0) {
      Clause::release(cp);
      continue;
    }
    Clause::release(cp);
    Clause& c = *cp;
    // Scanning the variable with the fewest clauses is cheapest: for counts 9, 2 and 5 the second
    // is taken. Both polarities are scanned, because a clause to be strengthened may hold the
    // negated literal.
    int best = var(c[0]);
    std::uint32_t best_occ = get_number_of_active_occurences(best);
    for (std::uint32_t i = 1; i < c.size(); ++i) {
      std::uint32_t n = get_number_of_active_occurences(var(c[i]));
      if (n < best_occ) {
        best = var(c[i]);
        best_occ = n;
      }
    }
    for (int s = 0; s < 2; ++s) {
      Lit l = make_lit(best, s == 0);
      if (occurs.is_dirty(l)) occurs.clean(l);
    }
    // Most lists are short: their candidates are fetched together.
    for (int s = 0; s < 2; ++s) {
      const dpll::OccLists::List& list = occurs[make_lit(best, s == 0)];
      for (std::size_t k = 0; k < list.size() && k < 8; ++k) __builtin_prefetch(list[k]);
    }
    const int v = btvar_of(&c);
    const int lv = v >= 0 ? level_of_var(v) : 0;
    for (int s = 0; s < 2 && state_of(&c) == ACTIVE; ++s) {
      const Lit l = make_lit(best, s == 0);
      dpll::OccLists::List& list = occurs[l];
      for (std::size_t k = 0; k < list.size();) {
        // The candidates are scattered blocks: fetch ahead.
        if (k + 8 < list.size()) __builtin_prefetch(list[k + 8]);
        Clause* dp = list[k];
        Clause& d = *dp;
        if (dp == cp || state_of(dp) != ACTIVE || (size_gate && d.size() >= sub_limit) || solver->locked(d)) {
          ++k;
          continue;
        }
        // Cheap tests before literals are compared: a longer clause cannot subsume a shorter one,
        // and a signature bit of c missing in d rules out a match. Passing them proves nothing
        // yet.
        if (c.size() > d.size() || d.size() > sub_limit || (c.signature() & ~d.signature()) != 0 ||
            d.size() == 1) {
          ++stats.half;
          ++k;
          continue;
        }
        ++stats.full;
        const int dv = btvar_of(dp);
        Lit r = lit_Undef;
        bool failed = false;
        for (std::uint32_t i = 0; i < c.size() && !failed; ++i) {
          Lit a = c[i];
          // The literal of c's own backtrack point, and literals false at or below that point's
          // level, need no match in d: under that point they add nothing to c.
          if (var(a) == v || (solver->value(a) == l_False && level_of_var(var(a)) <= lv)) continue;
          if (a == d[0]) continue;
          // One opposite literal is accepted as r, and only if d is not of an outer point. For c =
          // (x y) and d = (~x y z), r is x and d shrinks to (y z).
          if (r != lit_Undef || dv < v) {
            failed = !contains(d, a);
            continue;
          }
          if (contains(d, negate(a)))
            r = a;
          else if (!contains(d, a))
            failed = true;
        }
        if (failed) {
          ++k;
          continue;
        }
        // c's point can be popped while d must remain, so r is set to v, which leads to setting d
        // aside instead of dropping it.
        if (dv < v) r = make_lit(v, false);
        if (r == lit_Undef) {
          ++stats.subsumptions;
          make_active_clause_dropped(dp, false);
          ++k;
        } else if (var(r) != v) {
          ++stats.strengthened;
          if (!strenghten_clause(dp, negate(r))) {
            empty_queue(qi + 1);
            return false;
          }
          // If r is on best, strengthening has erased d from this very list, and the next
          // candidate now stands at k.
          if (var(r) != best) ++k;
        } else {
          make_active_clause_ignored(dp, static_cast<int>(solver->decision_level()), false);
          ++k;
        }
      }
    }
  }
  subsumption_queue_.clear();
  if (!add_pending_shortend_clauses()) return false;
  mark_satisfied_clauses_as_dropped();
  return true;
}

// Removes lit from the clause, then deals with what is left: a unit, a clause that now propagates,
// or an ordinary one. True does not mean the consequence is assigned already; it may wait in a
// pending list.
bool DpllPreprocessor::strenghten_clause(Clause* dp, Lit lit)
{
  Clause& d = *dp;
  const int lv = var(lit);
  if (solver->locked(d) && solver->reasons[static_cast<std::size_t>(lv)] == dp) return false;
  // Being shorter, the clause may now subsume others, so it is queued again.
  add_to_subsumption_queue(d);
  solver->detach_clause(d);
  std::uint32_t pos = 0;
  while (pos < d.size() && d[pos] != lit) ++pos;
  if (pos < d.size()) {
    d.remove_literal(pos);
    d.set_pp_strengthened();
  }
  dpll::OccLists::List& list = occurs[lit];
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == dp) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      Clause::release(dp);
      break;
    }
  --n_occ[static_cast<std::size_t>(lit)];
  update_elim_heap(lv);
  // With one occurrence less, eliminating this variable may fit the limits now.
  rejected[static_cast<std::size_t>(lv)] = false;

  const unsigned level = solver->decision_level();
  if (d.size() == 1) {
    Lit u = d[0];
    if (level > 0) {
      for (std::size_t i = 0; i < solver->btpoint_lits.size(); ++i)
        if (var(solver->btpoint_lits[i]) == var(u)) {
          // Only the point's negation is left: the clauses contradict the
          // first i + 1 points.
          note_unsat_depth(static_cast<int>(i) + 1);
          return false;
        }
      pending_units.push_back(dp);
      mark_pending_first(dp);
      return true;
    }
    lbool val = solver->value(u);
    if (val == l_True) return true;
    if (val == l_False) {
      note_unsat_depth(0);
      return false;
    }
    solver->unchecked_enqueue(u, nullptr);
    return propagate_ok();
  }
  scratch.assign(d.begin(), d.end());
  solver->sort_theory_clause(scratch);
  std::copy(scratch.begin(), scratch.end(), d.begin());
  solver->attach_clause(d);
  if (is_pending(d)) {
    int l1 = level_of_var(var(d[1]));
    // The level of d[1] decides. If it is the current one, d[0] is enqueued with this clause as
    // its reason; otherwise the clause waits. At decision level 5, d[1] from level 3 leads to
    // pending_shortened, from level 0 to pending_units.
    if (l1 != static_cast<int>(level)) {
      if (l1 != 0)
        pending_shortened.push_back(dp);
      else
        pending_units.push_back(dp);
      mark_pending_first(dp);
      return true;
    }
    solver->unchecked_enqueue(d[0], dp);
    return propagate_ok();
  }
  return true;
}

}  // namespace zolv
