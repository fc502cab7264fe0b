// The preprocessor's clause bookkeeping: occurrence lists and counters,
// clause states and their transitions, backtrack points, the pass driver
// and its statistics line.
#include "zolv/dpll/preprocessor.h"

#include <ctime>
#include <iomanip>
#include <sstream>

#include "zolv/dpll/dpllsolver.h"

namespace zolv {

using dpll::lit_Undef;
using dpll::make_lit;
using dpll::negate;
using dpll::sign;
using dpll::var;

namespace dpll {

void OccLists::pop_var()
{
  for (int k = 0; k < 2; ++k) {
    for (Clause* c : lists.back()) Clause::release(c);
    lists.pop_back();
    dirty.pop_back();
  }
  std::size_t j = 0;
  for (Lit l : dirties)
    if (static_cast<std::size_t>(l) < lists.size()) dirties[j++] = l;
  dirties.resize(j);
}

void OccLists::clean(Lit l)
{
  List& list = lists[static_cast<std::size_t>(l)];
  std::size_t j = 0;
  for (Clause* c : list) {
    if (deleted(c))
      Clause::release(c);
    else
      list[j++] = c;
  }
  list.resize(j);
  dirty[static_cast<std::size_t>(l)] = 0;
}

void OccLists::clean_all()
{
  for (Lit l : dirties)
    if (dirty[static_cast<std::size_t>(l)]) clean(l);
  dirties.clear();
}

void OccLists::clear_dirty_flags()
{
  for (Lit l : dirties) dirty[static_cast<std::size_t>(l)] = 0;
  dirties.clear();
}

void OccLists::clear()
{
  for (List& list : lists) {
    for (Clause* c : list) Clause::release(c);
    list.clear();
  }
  clear_dirty_flags();
}

}  // namespace dpll

DpllPreprocessor::DpllPreprocessor(Configuration::Dpll::Preprocessor* config, DpllSolver* solver)
    : config(config), solver(solver), elim_heap(ElimLt{&n_occ}), grow_limit(config->elimination_grow_limit),
      clause_size_limit(config->clause_size_limit), subsumption_size_limit(config->subsumption_size_limit)
{
  set_aside_lists.emplace_back();
}

DpllPreprocessor::~DpllPreprocessor()
{
  // The engine's list keeps only what it owns.
  clean_solver_database();
  for (Clause* c : subsumption_queue_) Clause::release(c);
  occurs.clear();
  for (auto& l : saved_pos)
    for (Clause* c : l) Clause::release(c);
  for (auto& l : saved_neg)
    for (Clause* c : l) Clause::release(c);
  for (auto& l : set_aside_lists)
    for (Clause* c : l) Clause::release(c);
  for (RewriteStep* s : reconstruction_stack) delete s;
}

int DpllPreprocessor::level_of_var(int v) const { return solver->levels[static_cast<std::size_t>(v)]; }

int DpllPreprocessor::btlevel_of(const Clause* c) const
{
  int bv = btvar_of(c);
  return bv >= 0 ? std::max(0, level_of_var(bv)) : 0;
}

bool DpllPreprocessor::keep_satisfied() const { return !solver->btpoint_lits.empty(); }

void DpllPreprocessor::note_unsat_depth(int depth)
{
  // Only while the points hold the levels below the current one: a conflict
  // above them is a search conflict, not a verdict; then the engine's own
  // depth (every open point) stands.
  // Each depth noted is a proof; the least one says the most.
  if (depth >= 0 && depth <= static_cast<int>(solver->btpoint_lits.size()) &&
      (solver->unsat_level < 0 || depth < solver->unsat_level))
    solver->unsat_level = depth;
}

void DpllPreprocessor::note_falsified(const Clause& c)
{
  int depth = 0;
  for (std::uint32_t i = 0; i < c.size(); ++i) depth = std::max(depth, level_of_var(var(c[i])));
  note_unsat_depth(depth);
}

bool DpllPreprocessor::propagate_ok()
{
  if (Clause* conflict = solver->propagate()) {
    note_falsified(*conflict);
    Clause::release(conflict);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Variables

void DpllPreprocessor::new_var()
{
  int v = static_cast<int>(frozen.size());
  frozen.push_back(false);
  rejected.push_back(false);
  touched.push_back(false);
  occurs.add_var();
  n_occ.push_back(0);
  n_occ.push_back(0);
  saved_pos.emplace_back();
  saved_neg.emplace_back();
  elim_index.push_back(-1);
  heap_pending.push_back(0);
  // A removed variable of this index may still sit in the heap.
  if (elim_heap.in_heap(v))
    elim_heap.update(v);
  else if (eligible(v))
    elim_heap.insert(v);
}

void DpllPreprocessor::pop_var()
{
  int v = static_cast<int>(frozen.size()) - 1;
  std::size_t uv = static_cast<std::size_t>(v);
  if (elim_index[uv] != -1) elimination_queue[static_cast<std::size_t>(elim_index[uv])]->active = false;
  for (Clause* c : saved_pos[uv]) Clause::release(c);
  for (Clause* c : saved_neg[uv]) Clause::release(c);
  saved_pos.pop_back();
  saved_neg.pop_back();
  elim_index.pop_back();
  heap_pending.pop_back();
  occurs.pop_var();
  n_occ.pop_back();
  n_occ.pop_back();
  frozen.pop_back();
  rejected.pop_back();
  touched.pop_back();
  recent_var_bound = v;
}

bool DpllPreprocessor::eligible(int v) const
{
  std::size_t uv = static_cast<std::size_t>(v);
  return !frozen[uv] && elim_index[uv] == -1 && (solver->assigns[uv] & 2) && !rejected[uv];
}

void DpllPreprocessor::update_elim_heap(int v)
{
  if (elim_heap.in_heap(v))
    elim_heap.update(v);
  else if (eligible(v))
    elim_heap.insert(v);
}

void DpllPreprocessor::note_count_change(int v)
{
  if (in_pass) {
    update_elim_heap(v);
    return;
  }
  std::size_t uv = static_cast<std::size_t>(v);
  if (heap_pending[uv] || !(elim_heap.in_heap(v) || eligible(v))) return;
  heap_pending[uv] = 1;
  heap_pending_vars.push_back(v);
}

void DpllPreprocessor::flush_elim_heap()
{
  if (heap_pending_vars.empty()) return;
  if (heap_pending_vars.size() * 4 < elim_heap.size()) {
    for (int v : heap_pending_vars) {
      std::size_t uv = static_cast<std::size_t>(v);
      if (uv >= heap_pending.size() || !heap_pending[uv]) continue;
      heap_pending[uv] = 0;
      if (elim_heap.in_heap(v))
        elim_heap.update(v);
      else
        elim_heap.insert(v);
    }
  } else {
    // Most of the heap changed (a batch of new clauses): one heapify.
    std::vector<int> members;
    members.reserve(elim_heap.size() + heap_pending_vars.size());
    for (std::size_t i = 0; i < elim_heap.size(); ++i) members.push_back(elim_heap[i]);
    for (int v : heap_pending_vars) {
      std::size_t uv = static_cast<std::size_t>(v);
      if (uv >= heap_pending.size() || !heap_pending[uv]) continue;
      heap_pending[uv] = 0;
      if (!elim_heap.in_heap(v)) members.push_back(v);
    }
    elim_heap.build(members);
  }
  heap_pending_vars.clear();
}

void DpllPreprocessor::touch_eliminated(int v)
{
  int idx = elim_index[static_cast<std::size_t>(v)];
  auto index_of = [this](int w) { return elim_index[static_cast<std::size_t>(w)]; };
  if (first_touched_elim == -1 || idx < index_of(first_touched_elim)) first_touched_elim = v;
  if (last_touched_elim == -1 || idx > index_of(last_touched_elim)) last_touched_elim = v;
}

// ---------------------------------------------------------------------------
// Clauses and their states

void DpllPreprocessor::tell_clause(Clause* c)
{
  if (c->learnt()) return;
  set_state(c, ACTIVE);
  add_to_occurence_and_update_following_clause_addition(c);
}

void DpllPreprocessor::retract_clause(Clause* c)
{
  // Only a clause still in use changes the counters.
  if (state_of(c) != ACTIVE && state_of(c) != LOCKED) return;
  bool counted = state_of(c) == ACTIVE;
  set_state(c, DROPPED);
  if (counted) updates_occurence_stats_following_clause_removal(c);
}

void DpllPreprocessor::add_to_occurence_and_update_following_clause_addition(Clause* c)
{
  add_to_subsumption_queue(*c);
  for (std::uint32_t i = 0; i < c->size(); ++i) {
    Lit l = (*c)[i];
    int v = var(l);
    c->retain();
    dpll::OccLists::List& list = occurs[l];
    // Room for a few at once: most lists stay short, and growing from one
    // slot reallocates several times.
    if (list.capacity() == 0) list.reserve(4);
    list.push_back(c);
    ++n_occ[static_cast<std::size_t>(l)];
    touched[static_cast<std::size_t>(v)] = true;
    if (elim_index[static_cast<std::size_t>(v)] != -1) touch_eliminated(v);
    note_count_change(v);
  }
}

void DpllPreprocessor::updates_occurence_stats_following_clause_removal(Clause* c)
{
  ++stats.clauses_removed;
  for (std::uint32_t i = 0; i < c->size(); ++i) {
    Lit l = (*c)[i];
    int v = var(l);
    --n_occ[static_cast<std::size_t>(l)];
    note_count_change(v);
    occurs.smudge(l);
    rejected[static_cast<std::size_t>(v)] = false;
  }
}

void DpllPreprocessor::make_active_clause_locked(Clause* c, int level, bool release)
{
  set_state(c, LOCKED);
  set_aside_lists[static_cast<std::size_t>(level)].push_back(c);
  updates_occurence_stats_following_clause_removal(c);
  if (release) Clause::release(c);
}

void DpllPreprocessor::make_active_clause_ignored(Clause* c, int level, bool release)
{
  set_state(c, IGNORED);
  solver->detach_clause(*c);
  set_aside_lists[static_cast<std::size_t>(level)].push_back(c);
  updates_occurence_stats_following_clause_removal(c);
  if (release) Clause::release(c);
}

void DpllPreprocessor::make_active_clause_dropped(Clause* c, bool release)
{
  set_state(c, DROPPED);
  if (c->size() > 1) solver->detach_clause(*c);
  updates_occurence_stats_following_clause_removal(c);
  if (release) Clause::release(c);
}

void DpllPreprocessor::make_active_clause_inactive(Clause* c, bool release)
{
  set_state(c, INACTIVE);
  solver->detach_clause(*c);
  updates_occurence_stats_following_clause_removal(c);
  if (release) Clause::release(c);
}

void DpllPreprocessor::purge_stale_entries(Clause* c)
{
  // Its old entries are still listed where it was not cleaned away yet;
  // they go before it is listed again, or it would be listed twice.
  for (std::uint32_t i = 0; i < c->size(); ++i)
    if (occurs.is_dirty((*c)[i])) occurs.clean((*c)[i]);
}

void DpllPreprocessor::make_locked_clause_active(Clause* c)
{
  purge_stale_entries(c);
  set_state(c, ACTIVE);
  solver->clauses.push_back(c);
  add_to_occurence_and_update_following_clause_addition(c);
}

void DpllPreprocessor::make_ignored_clause_active(Clause* c)
{
  purge_stale_entries(c);
  set_state(c, ACTIVE);
  add_clause_to_problem(c);
  add_to_occurence_and_update_following_clause_addition(c);
}

bool DpllPreprocessor::make_inactive_clause_active(Clause* c)
{
  purge_stale_entries(c);
  set_state(c, ACTIVE);
  add_clause_to_problem(c);
  add_to_occurence_and_update_following_clause_addition(c);
  for (std::uint32_t i = 0; i < c->size(); ++i)
    if (solver->value((*c)[i]) != l_False) return false;
  return true;
}

void DpllPreprocessor::make_inactive_clause_ignored(Clause* c, int level)
{
  set_state(c, IGNORED);
  set_aside_lists[static_cast<std::size_t>(level)].push_back(c);
}

void DpllPreprocessor::make_ignored_clause_dropped(Clause* c)
{
  set_state(c, DROPPED);
  Clause::release(c);
}

void DpllPreprocessor::make_inactive_clause_dropped(Clause* c)
{
  set_state(c, DROPPED);
  Clause::release(c);
}

int DpllPreprocessor::check_satsified(const Clause& c, int& level, Lit& unit) const
{
  level = static_cast<int>(solver->decision_level()) + 1;
  unit = lit_Undef;
  for (std::uint32_t i = 0; i < c.size(); ++i)
    for (std::uint32_t j = i + 1; j < c.size(); ++j)
      if (var(c[i]) == var(c[j])) return 4;
  bool any_true = false;
  int unassigned = 0;
  Lit last_unassigned = lit_Undef;
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    lbool v = solver->value(c[i]);
    if (v == l_True) {
      any_true = true;
      level = std::min(level, level_of_var(var(c[i])));
    } else if (v & 2) {
      ++unassigned;
      last_unassigned = c[i];
    }
  }
  if (!any_true && unassigned == 1) unit = last_unassigned;
  if (!any_true) return 0;
  if (solver->locked(c)) return 3;
  int bv = btvar_of(&c);
  int blevel = bv >= 0 ? std::max(0, level_of_var(bv)) : 0;
  return blevel < level ? 2 : 4;
}

bool DpllPreprocessor::is_pending(const Clause& c) const
{
  int unassigned = 0;
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    lbool v = solver->value(c[i]);
    if (v == l_True) return false;
    if (v & 2) ++unassigned;
  }
  return unassigned == 1;
}

bool DpllPreprocessor::is_pending_unit_clause(int v) const
{
  // A mark may outlive its clause (the lists were asserted meanwhile): the
  // answer is then a cautious yes.
  return static_cast<std::size_t>(v) < pending_first.size() && pending_first[static_cast<std::size_t>(v)];
}

void DpllPreprocessor::mark_pending_first(const Clause* c)
{
  if (c->size() == 0) return;
  std::size_t v = static_cast<std::size_t>(var((*c)[0]));
  if (v >= pending_first.size()) pending_first.resize(std::max(v + 1, 2 * pending_first.size()), 0);
  if (pending_first[v]) return;
  pending_first[v] = 1;
  pending_first_vars.push_back(static_cast<int>(v));
}

void DpllPreprocessor::mark_pending_units()
{
  for (int v : pending_first_vars) pending_first[static_cast<std::size_t>(v)] = 0;
  pending_first_vars.clear();
  for (const Clause* c : pending_units) mark_pending_first(c);
  for (const Clause* c : solver->pending_units) mark_pending_first(c);
}

void DpllPreprocessor::mark_satisfied_clauses_as_dropped()
{
  const std::vector<Lit>& trail = solver->trail;
  for (; processed_trail < trail.size(); ++processed_trail) {
    Lit p = trail[processed_trail];
    dpll::OccLists::List& list = occurs[p];
    for (Clause* c : list) {
      if (state_of(c) != ACTIVE) {
        Clause::release(c);
        continue;
      }
      int level;
      Lit unit;
      switch (check_satsified(*c, level, unit)) {
        case 3:
          make_active_clause_locked(c, level, true);
          break;
        case 2:
          make_active_clause_ignored(c, level, true);
          break;
        case 4:
          if (keep_satisfied())
            make_active_clause_ignored(c, btlevel_of(c), true);
          else
            make_active_clause_dropped(c, true);
          break;
        default:
          Clause::release(c);  // cannot happen: p is true in c
          break;
      }
    }
    list.clear();
    touched[static_cast<std::size_t>(var(p))] = true;
  }
}

void DpllPreprocessor::resync_with_trail()
{
  std::size_t root_end = solver->level_starts.empty() ? solver->trail.size()
                                                      : static_cast<std::size_t>(solver->level_starts[0]);
  if (processed_trail > root_end) processed_trail = root_end;
  for (std::size_t level = recheck_root ? 0 : 1; level < set_aside_lists.size(); ++level) {
    std::vector<Clause*>& list = set_aside_lists[level];
    std::size_t j = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      Clause* c = list[i];
      int at;
      Lit unit;
      if (check_satsified(*c, at, unit) != 0) {
        list[j++] = c;
        continue;
      }
      if (state_of(c) == LOCKED)
        make_locked_clause_active(c);
      else
        make_ignored_clause_active(c);
    }
    list.resize(j);
  }
  recheck_root = false;
  root_undone = false;
}

bool DpllPreprocessor::add_pending_shortend_clauses()
{
  if (pending_units.empty() && pending_shortened.empty()) return true;
  solver->cancel_until(0);
  auto fail = [this] {
    pending_units.clear();
    pending_shortened.clear();
    return false;
  };
  for (Clause* c : pending_units) {
    if (state_of(c) != ACTIVE) continue;
    // The assignment changed since the clause was listed (the backjump
    // above, units asserted before it): its watches are chosen again, so
    // that the literal asserted is its unassigned one, in front, and an
    // attached clause never watches a false literal beside unassigned ones.
    if (c->size() > 1) {
      solver->detach_clause(*c);
      scratch.assign(c->begin(), c->end());
      solver->sort_theory_clause(scratch);
      std::copy(scratch.begin(), scratch.end(), c->begin());
      solver->attach_clause(*c);
    }
    lbool v0 = solver->value((*c)[0]);
    if (v0 == l_True) continue;
    if (v0 == l_False) {
      note_unsat_depth(0);
      return fail();
    }
    if (c->size() > 1 && !(solver->value((*c)[1]) == l_False)) continue;
    solver->unchecked_enqueue((*c)[0], c);
  }
  if (!propagate_ok()) return fail();
  for (std::size_t i = 0; i < solver->btpoint_lits.size(); ++i) {
    Lit b = solver->btpoint_lits[i];
    if (!(solver->value(b) & 2)) {
      // False under the points before it (nothing makes a point literal
      // true): the clauses contradict the first i + 1 points.
      note_unsat_depth(static_cast<int>(i) + 1);
      return fail();
    }
    solver->new_decision_level();
    solver->unchecked_enqueue(b, nullptr);
    if (!propagate_ok()) return fail();
  }
  pending_units.clear();
  pending_shortened.clear();
  return true;
}

void DpllPreprocessor::add_clause_to_problem(Clause* c)
{
  scratch.assign(c->begin(), c->end());
  solver->sort_theory_clause(scratch);
  std::copy(scratch.begin(), scratch.end(), c->begin());
  if (is_pending(*c)) {
    if (c->size() > 1 && level_of_var(var((*c)[1])) > 0)
      pending_shortened.push_back(c);
    else
      pending_units.push_back(c);
    mark_pending_first(c);
  }
  ++stats.clauses_added;
  solver->attach_clause(*c);
  solver->clauses.push_back(c);
}

void DpllPreprocessor::clean_solver_database()
{
  std::vector<Clause*>& list = solver->clauses;
  // A clause set aside and brought back before this clean (saved by a
  // re-elimination, restored in a later round) is listed once more, with
  // the one reference of the list: its extra entries go first, before a
  // release below could free it.
  std::size_t j = 0;
  for (Clause* c : list) {
    if (!c->has_preprocessor_words()) {
      list[j++] = c;
    } else if (!c->pp_mark()) {
      c->set_pp_mark(true);
      list[j++] = c;
    }
  }
  list.resize(j);
  for (Clause* c : list)
    if (c->has_preprocessor_words()) c->set_pp_mark(false);
  j = 0;
  for (Clause* c : list) {
    std::uint32_t s = state_of(c);
    if (s == ACTIVE)
      list[j++] = c;
    else if (s == DROPPED)
      Clause::release(c);
  }
  list.resize(j);
}

void DpllPreprocessor::clean_learnt_clauses(std::vector<Clause*>& learnts)
{
  std::size_t j = 0, removed = 0;
  for (Clause* c : learnts) {
    bool keep = c->lbd() == 1 || c->lbd() == 2 || solver->locked(*c);
    if (!keep) {
      bool satisfied = false, eliminated = false;
      for (std::uint32_t i = 0; i < c->size() && !eliminated; ++i) {
        satisfied = satisfied || solver->value((*c)[i]) == l_True;
        eliminated = has_been_eliminated(var((*c)[i]));
      }
      // A theory lemma satisfied under the open point levels stays: retracted,
      // the theory gives it again at its next check, its unit sends the
      // engine below the points, and the next pass removes it again.
      bool obsolete = eliminated || (satisfied && !solver->removal_refused(*c, false));
      if (obsolete && solver->remove_clause(*c, true)) {
        ++removed;
        continue;
      }
    }
    learnts[j++] = c;
  }
  learnts.resize(j);
  if (solver->logger->verbosity() >= learnt_report_level)
    solver->log(learnt_report_level) << "We could remove " << removed
                                     << " learnt clauses that now have become obsolete .." << endlog;
}

// ---------------------------------------------------------------------------
// Backtrack points

void DpllPreprocessor::push_backtrack_point() { set_aside_lists.emplace_back(); }

void DpllPreprocessor::pop_backtrack_point()
{
  if (solver->btpoint_lits.empty()) return;
  const int b = var(solver->btpoint_lits.back());
  auto of_b = [b](const Clause* c) { return btvar_of(c) == b; };

  // Step 1: nothing of the point stays queued or listed.
  std::size_t j = 0;
  for (Clause* c : pending_shortened)
    if (!of_b(c)) pending_shortened[j++] = c;
  pending_shortened.resize(j);
  j = 0;
  for (Clause* c : pending_units)
    if (!of_b(c)) pending_units[j++] = c;
  pending_units.resize(j);
  j = 0;
  for (Clause* c : subsumption_queue_) {
    if (of_b(c))
      Clause::release(c);
    else
      subsumption_queue_[j++] = c;
  }
  subsumption_queue_.resize(j);
  for (std::size_t l = 0; l < occurs.size(); ++l) {
    dpll::OccLists::List& list = occurs[static_cast<Lit>(l)];
    std::size_t k = 0;
    for (Clause* c : list) {
      if (of_b(c) || state_of(c) != ACTIVE)
        Clause::release(c);
      else
        list[k++] = c;
    }
    list.resize(k);
  }
  occurs.clear_dirty_flags();
  // The engine's own pending units do not own their blocks: a unit
  // resolvent of the point must not outlive its step there.
  j = 0;
  for (Clause* c : solver->pending_units)
    if (!(c->has_preprocessor_words() && of_b(c) && c->size() <= 1 && state_of(c) == DROPPED))
      solver->pending_units[j++] = c;
  solver->pending_units.resize(j);

  // Step 2.
  delete_resolvents_containing(b);
  delete_saved_clauses_containing(b);

  // Step 3: the innermost set-aside list is sorted out into the one below.
  auto drop_of_b = [this](Clause* c) {
    if (state_of(c) == LOCKED && c->size() > 1) solver->detach_clause(*c);
    // No reason of the engine may point at a freed block.
    for (std::uint32_t k = 0; k < c->size() && k < 2; ++k) {
      std::size_t w = static_cast<std::size_t>(var((*c)[k]));
      if (solver->reasons[w] == c) solver->reasons[w] = nullptr;
    }
    set_state(c, DROPPED);
    Clause::release(c);
  };
  std::vector<Clause*> inner;
  inner.swap(set_aside_lists.back());
  set_aside_lists.pop_back();
  if (set_aside_lists.empty()) set_aside_lists.emplace_back();
  // A clause of the point set aside on a lower level (satisfied there, by
  // a pass run with the points undone) goes too: its variables go now.
  for (std::vector<Clause*>& list : set_aside_lists) {
    std::size_t k = 0;
    for (Clause* c : list) {
      if (of_b(c))
        drop_of_b(c);
      else
        list[k++] = c;
    }
    list.resize(k);
  }
  std::vector<Clause*>& below = set_aside_lists.back();
  for (Clause* c : inner) {
    std::uint32_t s = state_of(c);
    if (of_b(c)) {
      drop_of_b(c);
      continue;
    }
    int level;
    Lit unit;
    int r = check_satsified(*c, level, unit);
    if (s == IGNORED) {
      if (r == 0)
        make_ignored_clause_active(c);
      else if (r == 4 && solver->btpoint_lits.size() == 1)
        make_ignored_clause_dropped(c);
      else
        below.push_back(c);
    } else {
      // A locked clause stays attached: whatever it is now, it stays
      // accounted for in the list below unless it is active again.
      if (r == 0) {
        if (unit != lit_Undef) {
          // A variable eliminated meanwhile keeps this assignment only when
          // it is touched: the next pass then restores it.
          if (has_been_eliminated(var(unit))) touch_eliminated(var(unit));
          solver->unchecked_enqueue(unit, c);
          below.push_back(c);
        } else {
          make_locked_clause_active(c);
        }
      } else {
        below.push_back(c);
      }
    }
  }
  processed_trail = 0;
  recheck_root = true;
}

// ---------------------------------------------------------------------------
// The pass

bool DpllPreprocessor::boolean_preprocessing()
{
  if (solver->decision_level() != solver->btpoint_lits.size()) return true;
  flush_elim_heap();
  in_pass = true;
  if (solver->logger->verbosity() >= 2)
    solver->log(2) << "Starting preprocessing with: " << elim_heap.size() << " candidates .." << endlog;
  std::clock_t start = std::clock();
  bool ok = false;
  try {
    ok = boolean_preprocessing_loop();
  } catch (...) {
    // Stopped between two steps (the termination test): the engine's list
    // must not keep clauses whose reference went to another list.
    in_pass = false;
    clean_solver_database();
    throw;
  }
  in_pass = false;
  ++totals.passes;
  totals.eliminated += stats.eliminated;
  totals.subsumptions += stats.subsumptions;
  totals.strengthened += stats.strengthened;
  clean_solver_database();
  clean_learnt_clauses(solver->learnts);
  double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  bool changed = stats.eliminated || stats.subsumptions || stats.strengthened || stats.clauses_removed;
  std::uint64_t phase = static_cast<std::uint64_t>(config->elimination_phase < 1 ? 1 : config->elimination_phase);
  if (changed && solver->stats.checks % phase == 0) print_stats(seconds, !ok);
  recent_var_bound = solver->num_vars();
  return ok;
}

bool DpllPreprocessor::boolean_preprocessing_loop()
{
  if (solver->pending_theory_lemmas()) return true;
  if (solver->unsat_level >= 0) return false;
  mark_pending_units();
  resync_with_trail();
  if (!add_pending_shortend_clauses()) return false;
  occurs.clean_all();
  stats = Stats();
  if (!backward_subsumption_check() || !perform_reelimination()) return false;
  std::uint64_t phase = static_cast<std::uint64_t>(config->elimination_phase < 1 ? 1 : config->elimination_phase);
  if (solver->stats.checks % phase != 0) return true;
  for (;;) {
    if (!backward_subsumption_check()) return false;
    while (!elim_heap.empty()) {
      if (!backward_subsumption_check()) return false;
      poll_termination();
      int v = elim_heap.remove_min();
      if (v >= solver->num_vars() || static_cast<std::size_t>(v) >= frozen.size()) continue;
      std::size_t uv = static_cast<std::size_t>(v);
      if (elim_index[uv] != -1 || !(solver->assigns[uv] & 2) || frozen[uv] || rejected[uv]) continue;
      if (is_pending_unit_clause(v)) continue;
      if (config->elimination_recent_vars_only && v < recent_var_bound) continue;
      if (!eliminate(v)) return false;
    }
    if (subsumption_queue_.empty()) gather_touched_clauses();
    if (subsumption_queue_.empty()) break;
  }
  std::vector<int> keep;
  const auto& heap = solver->order_heap;
  for (std::size_t i = 0; i < heap.size(); ++i) {
    int v = heap[i];
    if (v < solver->num_vars() && (solver->assigns[static_cast<std::size_t>(v)] & 2) &&
        solver->decision[static_cast<std::size_t>(v)])
      keep.push_back(v);
  }
  solver->order_heap.build(keep);
  return true;
}

void DpllPreprocessor::poll_termination()
{
  // Only inside a pass, which cleans the engine's list when stopped.
  if (in_pass && solver->termination && ++poll_count % 256 == 0) (*solver->termination)();
}

void DpllPreprocessor::print_stats(double seconds, bool unsat)
{
  if (solver->logger->verbosity() < 2) return;
  std::ostringstream time;
  time << std::fixed << std::setprecision(3) << seconds;
  Logger& l = solver->log(2);
  l << "#nr of calls to the elimination method: " << stats.elim_calls << " ..\n"
    << "#eliminated var: " << stats.eliminated << " ..\n"
    << "#total subsumption calls: " << stats.half + stats.full << " ..\n"
    << "#half: " << stats.half << " ..\n"
    << "#full: " << stats.full << " ..\n"
    << "#subsumbtions: " << stats.subsumptions << " ..\n"
    << "#provisional subsumbtions: " << stats.provisional_subsumptions << " ..\n"
    << "#strenhtend lits: " << stats.strengthened << " ..\n"
    << "#resolvants_removed: " << stats.resolvents_removed << " ..\n"
    << "#clause_added: " << stats.clauses_added << " ..\n"
    << "#clause_removed: " << stats.clauses_removed << " ..\n"
    << "Elapsed Time (" << time.str().c_str() << " s) ..\n"
    << "Result (vars: " << solver->order_heap.size() << ", clauses: " << solver->clauses.size() << ")" << endlog;
  if (unsat) solver->log(2) << "Simplification resulted in UNSAT classification .." << endlog;
}

}  // namespace zolv
