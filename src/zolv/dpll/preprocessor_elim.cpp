// Bounded variable elimination of the preprocessor, re-elimination when
// later clauses mention an eliminated variable, and the reconstruction of
// eliminated values in models.
#include "zolv/dpll/dpllsolver.h"
#include "zolv/dpll/preprocessor.h"

namespace zolv {

using dpll::lit_Undef;
using dpll::make_lit;
using dpll::negate;
using dpll::sign;
using dpll::var;

// The step owns one reference of each resolvent it lists. elimination_queue and
// reconstruction_stack hold the same step pointer, and flush_model_reconstruction_stack deletes
// the step once it is inactive.
DpllPreprocessor::VariableEliminationStep::~VariableEliminationStep()
{
  for (Clause* c : resolvents) Clause::release(c);
}

// Looks at the shorter saved side without the variable's own literal. If each clause there is
// already true, the variable satisfies the opposite side; otherwise it satisfies this one, and the
// resolvents, true in the model, make the opposite side hold without it. For (v a) against (~v b)
// and (~v c) the positive side is checked: a false gives v true, and (a b), (a c) need b and c
// true; a true gives v false. An empty side counts as satisfied, so a variable with only negative
// clauses becomes false.
void DpllPreprocessor::VariableEliminationStep::extend_model_based_on_this_rewrite()
{
  DpllSolver& s = *owner->solver;
  const std::vector<Clause*>& pos = owner->saved_pos[static_cast<std::size_t>(var)];
  const std::vector<Clause*>& neg = owner->saved_neg[static_cast<std::size_t>(var)];
  const bool take_neg = neg.size() < pos.size();
  const std::vector<Clause*>& side = take_neg ? neg : pos;
  auto true_in_model = [&s](Lit l) {
    std::size_t v = static_cast<std::size_t>(dpll::var(l));
    return v < s.model.size() && (s.model[v] ^ static_cast<lbool>(sign(l))) == l_True;
  };
  bool all = true;
  for (const Clause* c : side) {
    bool sat = false;
    for (std::uint32_t i = 0; i < c->size() && !sat; ++i)
      if (dpll::var((*c)[i]) != var) sat = true_in_model((*c)[i]);
    if (s.logger->verbosity() >= 3) s.log(3) << "Checking: " << *c << " satisfied:" << (sat ? 1 : 0) << " .." << endlog;
    if (!sat) {
      all = false;
      break;
    }
  }
  // Unsatisfied: v takes the value that satisfies that side; else the other.
  bool value_true = all ? take_neg : !take_neg;
  s.model[static_cast<std::size_t>(var)] = value_true ? l_True : l_False;
}

// Runs from the newest step to the oldest, because clauses saved by an early step may contain
// variables eliminated later. If (x y) was saved for x and y was eliminated next, y must have its
// value before x's clause is read.
void DpllPreprocessor::extend_model()
{
  for (std::size_t i = reconstruction_stack.size(); i-- > 0;)
    if (reconstruction_stack[i]->active) reconstruction_stack[i]->extend_model_based_on_this_rewrite();
}

// Measures the resolvent on v without building it; false means a tautology, and size is then only
// partial. The count starts with the longer clause less its v literal and grows by what only the
// shorter one has: (v x y) with (~v y z) starts at 2, finds y, adds z and ends at 3. Both clauses
// must contain v, with opposite signs.
bool DpllPreprocessor::test_merge(const Clause& a, const Clause& b, int v, unsigned long& size) const
{
  const Clause& longer = a.size() >= b.size() ? a : b;
  const Clause& shorter = a.size() >= b.size() ? b : a;
  size = longer.size() - 1;
  for (std::uint32_t i = 0; i < shorter.size(); ++i) {
    Lit s = shorter[i];
    if (var(s) == v) continue;
    bool found = false;
    for (std::uint32_t j = 0; j < longer.size(); ++j) {
      if (var(longer[j]) != var(s)) continue;
      if (longer[j] == negate(s)) return false;
      found = true;
      break;
    }
    if (!found) ++size;
  }
  return true;
}

// Builds what test_merge only measures. The result is 4 for a tautology, with out left incomplete,
// 2 when some literal is true under the current assignment, and 0 otherwise. A shared literal is
// copied from the longer clause alone, so it does not appear twice.
int DpllPreprocessor::merge(const Clause& a, const Clause& b, int v, std::vector<Lit>& out) const
{
  const Clause& longer = a.size() >= b.size() ? a : b;
  const Clause& shorter = a.size() >= b.size() ? b : a;
  out.clear();
  for (std::uint32_t i = 0; i < shorter.size(); ++i) {
    Lit s = shorter[i];
    if (var(s) == v) continue;
    bool found = false;
    for (std::uint32_t j = 0; j < longer.size(); ++j) {
      if (var(longer[j]) != var(s)) continue;
      if (longer[j] == negate(s)) return 4;
      found = true;
      break;
    }
    if (!found) out.push_back(s);
  }
  for (std::uint32_t j = 0; j < longer.size(); ++j)
    if (var(longer[j]) != v) out.push_back(longer[j]);
  for (Lit l : out)
    if (solver->value(l) == l_True) return 2;
  return 0;
}

void DpllPreprocessor::resolve_into(const Clause& a, const Clause& b, int v, VariableEliminationStep& step,
                                    bool& falsified)
{
  // One buffer for every resolvent of the pass; the block copies it.
  std::vector<Lit>& lits = resolvent_buffer;
  int r = merge(a, b, v, lits);
  if (r == 4) return;
  Clause* c = dpll::Clause_new(true, solver->next_clause_id++, lits, false, false);
  // The resolvent depends on both parents, so it takes the larger backtrack-point variable:
  // parents with -1 and 12 give 12, and delete_resolvents_containing(12) then removes it from the
  // step.
  c->set_pp_btpoint_var(std::max(btvar_of(&a), btvar_of(&b)));
  c->recompute_signature();
  // A resolvent that is true now is still built and filed, but set aside, since the assignment
  // that satisfies it may be undone.
  c->set_pp_state(r == 2 ? IGNORED : ACTIVE);
  // Two unit parents give an empty resolvent, which counts as all false too.
  bool all_false = true;
  for (Lit l : lits) all_false &= solver->value(l) == l_False;
  if (all_false) note_falsified(*c);
  falsified |= all_false;
  // This reference is the step's. It has to be taken before add_resolvant, which releases the
  // creation reference of a unit at once.
  c->retain();
  step.resolvents.push_back(c);
  add_resolvant(c);
}

void DpllPreprocessor::add_resolvant(Clause* c)
{
  if (c->size() <= 1) {
    // The engine asserts it at the root; its block is the step's. On an
    // eliminated variable the assignment must be kept and the variable
    // then restored: it is touched.
    if (c->size() == 1 && has_been_eliminated(var((*c)[0]))) touch_eliminated(var((*c)[0]));
    solver->pending_units.push_back(c);
    mark_pending_first(c);
    c->set_pp_state(DROPPED);
    Clause::release(c);
    return;
  }
  // The last set-aside list takes over the creation reference. The clause joins neither the
  // occurrence lists nor the problem clauses while it waits there.
  if (c->pp_state() == IGNORED) {
    set_aside_lists.back().push_back(c);
    return;
  }
  add_clause_to_problem(c);
  add_to_occurence_and_update_following_clause_addition(c);
}

// Replaces the clauses of v by their resolvents if the limits allow it. A rejected variable also
// returns true; false means that a resolvent was falsified, and even then the elimination is
// carried through, so that step, index and saved lists agree.
bool DpllPreprocessor::eliminate(int v)
{
  ++stats.elim_calls;
  const Lit p = make_lit(v, false), n = make_lit(v, true);
  std::size_t uv = static_cast<std::size_t>(v);
  // A cheap cutoff before any pair is tried: 11 and 11 occurrences are rejected here, while 10 and
  // 500 go on to the pair count.
  if (n_occ[static_cast<std::size_t>(p)] > 10 && n_occ[static_cast<std::size_t>(n)] > 10) {
    rejected[uv] = true;
    return true;
  }
  occurs.clean(p);
  occurs.clean(n);
  const dpll::OccLists::List& pl = occurs[p];
  const dpll::OccLists::List& nl = occurs[n];
  // As many resolvents are allowed as clauses go away, plus grow_limit. With 3 and 2 clauses and
  // no growth the limit is 5, so six pairs that are not tautologies reject v. An empty side makes
  // no pairs, and v is eliminated without resolvents.
  const std::size_t limit = n_occ[static_cast<std::size_t>(p)] + n_occ[static_cast<std::size_t>(n)] +
                            static_cast<std::size_t>(grow_limit < 0 ? 0 : grow_limit);
  std::size_t count = 0;
  for (const Clause* pc : pl)
    for (const Clause* nc : nl) {
      unsigned long size = 0;
      if (!test_merge(*pc, *nc, v, size)) continue;
      ++count;
      if (count > limit || (clause_size_limit != 0 && size > static_cast<unsigned long>(clause_size_limit))) {
        rejected[uv] = true;
        return true;
      }
    }
  ++stats.eliminated;
  VariableEliminationStep* step = new VariableEliminationStep(this, v);
  reconstruction_stack.push_back(step);
  elimination_queue.push_back(step);
  bool falsified = false;
  // The lists do not change while resolvents are made: no resolvent
  // contains v.
  for (Clause* pc : pl)
    for (Clause* nc : nl) resolve_into(*pc, *nc, v, *step, falsified);
  // The parents are retired after all pairs are resolved. They stay in the saved lists, where
  // model extension and a later restore find them.
  for (Clause* c : occurs[n]) {
    make_active_clause_inactive(c, true);
    saved_neg[uv].push_back(c);
  }
  for (Clause* c : occurs[p]) {
    make_active_clause_inactive(c, true);
    saved_pos[uv].push_back(c);
  }
  // The saved clauses passed the engine list's reference to the saved
  // lists: the occurrence references were released above.
  occurs[p].clear();
  occurs[n].clear();
  // The index is the step's position in elimination_queue; a value other than -1 is what makes
  // has_been_eliminated true.
  elim_index[uv] = static_cast<int>(elimination_queue.size()) - 1;
  return !falsified;
}

// Cases that bring v back without trying the limits: it already has a value, a unit on it is
// waiting, re-elimination is switched off, or v is frozen.
bool DpllPreprocessor::restored_via_force(int v) const
{
  return !(solver->assigns[static_cast<std::size_t>(v)] & 2) || is_pending_unit_clause(v) ||
         !config->try_reelimination || frozen[static_cast<std::size_t>(v)];
}

bool DpllPreprocessor::perform_reelimination()
{
  if (first_touched_elim == -1) return true;
  // A conflict among the engine's units is unsatisfiability at the root.
  if (!solver->pending_units.empty() && !solver->add_pending_units()) return false;
  mark_pending_units();
  stats.reelim_calls = stats.not_reappeared = stats.reeliminated = stats.not_reeliminated = 0;
  bool unsat = false;
  std::size_t reached = 0;
  // Restored clauses may mention variables eliminated before the one being
  // handled; those rounds go again, and after a few every touched step is
  // restored, which ends it: each restore retires a step.
  auto index_of = [this](int w) { return w < 0 ? -1 : elim_index[static_cast<std::size_t>(w)]; };
  for (int round = 0; first_touched_elim != -1; ++round) {
    // A touched variable restored meanwhile has lost its index: then the
    // whole queue is looked at.
    int fi = index_of(first_touched_elim), li = index_of(last_touched_elim);
    std::size_t i = fi < 0 ? 0 : static_cast<std::size_t>(fi);
    std::size_t last = li < 0 ? elimination_queue.size() : static_cast<std::size_t>(li);
    if (solver->logger->verbosity() >= 2) solver->log(2) << "Starting an elimination at step " << i << " .." << endlog;
    first_touched_elim = last_touched_elim = -1;
    const bool force_all = round >= 3;
    for (; i < elimination_queue.size(); ++i) {
      VariableEliminationStep& step = *elimination_queue[i];
      reached = i;
      if (step.active) {
        bool force = force_all || restored_via_force(step.var);
        bool flag = false;
        // A false return alone is no failure, since a restored variable gives it too; flag tells
        // the difference.
        if (!reeliminate(step, force, flag) && flag) unsat = true;
        // Touches ahead are handled in this round; those behind make another.
        fi = index_of(first_touched_elim);
        li = index_of(last_touched_elim);
        // Suppose step 6 is being handled and last is 9. A touch at step 12 moves last to 12 and
        // is cleared, because this round will reach it; a touch at step 2 stays recorded, and the
        // next round starts there.
        if (fi > static_cast<int>(i)) {
          if (static_cast<std::size_t>(li) > last) last = static_cast<std::size_t>(li);
          first_touched_elim = last_touched_elim = -1;
        }
      }
      if (i >= last) break;
    }
    if (solver->logger->verbosity() >= 2) {
      solver->log(2) << "Stopped @ elimination step " << reached << " / " << elimination_queue.size() << " .."
                     << endlog;
      solver->log(2) << "#Rewrite Trail Size: " << elimination_queue.size() << endlog;
      solver->log(2) << "#of reliminate calls made: " << stats.reelim_calls << endlog;
      solver->log(2) << "#nr that did not reappear: " << stats.not_reappeared << endlog;
      solver->log(2) << "#reeliminated: " << stats.reeliminated << " .." << endlog;
      solver->log(2) << "#not_reeliminated: " << stats.not_reeliminated << endlog;
      solver->log(2) << "#UNSAT: " << (unsat ? 1 : 0) << " .." << endlog;
    }
  }
  first_touched_elim = last_touched_elim = -1;
  // The pending clauses are handled first, even when unsat is already set; propagation and the
  // subsumption check follow only if nothing has failed.
  if (!add_pending_shortend_clauses() || unsat || !propagate_ok()) return false;
  return backward_subsumption_check();
}

// Either absorbs the new clauses on v into its elimination or restores v. True means v stays
// eliminated without a falsified resolvent; false means it was restored or a contradiction was
// found, and unsat is set for a contradiction in both cases.
bool DpllPreprocessor::reeliminate(VariableEliminationStep& step, bool force, bool& unsat)
{
  const int v = step.var;
  const std::size_t uv = static_cast<std::size_t>(v);
  const Lit p = make_lit(v, false), n = make_lit(v, true);
  // v was touched, but no active clause contains it now, so the earlier elimination still stands.
  if (get_number_of_active_occurences(v) == 0 && !force) {
    ++stats.not_reappeared;
    return true;
  }
  ++stats.reelim_calls;
  occurs.clean(p);
  occurs.clean(n);
  const dpll::OccLists::List& pl = occurs[p];
  const dpll::OccLists::List& nl = occurs[n];
  std::vector<Clause*>& sp = saved_pos[uv];
  std::vector<Clause*>& sn = saved_neg[uv];
  bool restore = force;
  if (!restore) {
    // Pairs of two saved clauses were resolved before, so the step's resolvents are the starting
    // count and only pairs with a new clause are tested. With 2 and 2 saved clauses, 3 resolvents,
    // one new positive clause and no growth, the limit is 5; the two pairs with sn bring count to
    // 5, and v stays eliminated.
    std::size_t count = step.resolvents.size();
    const std::size_t limit =
        pl.size() + nl.size() + sp.size() + sn.size() + static_cast<std::size_t>(grow_limit < 0 ? 0 : grow_limit);
    auto over = [&](const std::vector<Clause*>& xs, const std::vector<Clause*>& ys) {
      for (const Clause* x : xs)
        for (const Clause* y : ys) {
          unsigned long size = 0;
          if (!test_merge(*x, *y, v, size)) continue;
          ++count;
          if (count > limit || (clause_size_limit != 0 && size > static_cast<unsigned long>(clause_size_limit)))
            return true;
        }
      return false;
    };
    restore = over(pl, nl) || over(sn, pl) || over(sp, nl);
  }
  if (!restore) {
    ++stats.reeliminated;
    bool falsified = false;
    std::vector<Clause*> newp(pl.begin(), pl.end()), newn(nl.begin(), nl.end());
    for (Clause* x : newp)
      for (Clause* y : newn) resolve_into(*x, *y, v, step, falsified);
    for (Clause* x : sn)
      for (Clause* y : newp) resolve_into(*x, *y, v, step, falsified);
    for (Clause* x : sp)
      for (Clause* y : newn) resolve_into(*x, *y, v, step, falsified);
    // The new clauses join the saved ones, so that model extension and a later restore take them
    // into account.
    for (Clause* c : newp) {
      make_active_clause_inactive(c, true);
      sp.push_back(c);
    }
    for (Clause* c : newn) {
      make_active_clause_inactive(c, true);
      sn.push_back(c);
    }
    occurs[p].clear();
    occurs[n].clear();
    if (!solver->pending_units.empty() && !solver->add_pending_units()) falsified = true;
    // A falsified resolvent means the clause set is unsatisfiable; the
    // variable stays eliminated and the pass reports it.
    if (falsified) unsat = true;
    return !falsified;
  }
  // Reset before the saved clauses return, so that v no longer counts as eliminated while clauses
  // containing it become active.
  elim_index[uv] = -1;
  unsat |= return_saved_clauses(v);
  // The step is only retired: taking it out now would shift the positions of later steps while
  // perform_reelimination walks the queue.
  step.active = false;
  if (solver->decision[uv] && !solver->order_heap.in_heap(v)) solver->order_heap.insert(v);
  // The saved clauses coming back imply each resolvent as it was made, not
  // a strengthened one: that may have subsumed clauses away since, so it
  // stays as a clause of its own.
  for (Clause* c : step.resolvents) {
    if (state_of(c) == ACTIVE && !solver->locked(*c) && !c->pp_strengthened()) make_active_clause_dropped(c, false);
    Clause::release(c);
  }
  step.resolvents.clear();
  rejected[uv] = true;
  update_elim_heap(v);
  ++stats.not_reeliminated;
  return false;
}

// Gives each saved clause of v a new state under the current assignment and tells whether one came
// back falsified. It goes on after such a clause, so that both lists are emptied. The references
// move on with the clauses, hence the clear without a release.
bool DpllPreprocessor::return_saved_clauses(int v)
{
  bool falsified = false;
  for (int side = 0; side < 2; ++side) {
    std::vector<Clause*>& list = side == 0 ? saved_neg[static_cast<std::size_t>(v)] : saved_pos[static_cast<std::size_t>(v)];
    for (Clause* c : list) {
      int level;
      Lit unit;
      switch (check_satsified(*c, level, unit)) {
        case 2:
          make_inactive_clause_ignored(c, level);
          break;
        case 0:
          if (make_inactive_clause_active(c)) {
            note_falsified(*c);
            falsified = true;
          }
          break;
        default:
          if (keep_satisfied())
            make_inactive_clause_ignored(c, btlevel_of(c));
          else
            make_inactive_clause_dropped(c);
          break;
      }
    }
    list.clear();
  }
  return falsified;
}

void DpllPreprocessor::delete_resolvents_containing(int b)
{
  // Each list is compacted in place, keeping its order; only the step's own reference is released.
  for (VariableEliminationStep* step : elimination_queue) {
    std::size_t j = 0;
    for (Clause* c : step->resolvents) {
      if (btvar_of(c) == b)
        Clause::release(c);
      else
        step->resolvents[j++] = c;
    }
    step->resolvents.resize(j);
  }
}

void DpllPreprocessor::delete_saved_clauses_containing(int b)
{
  for (auto* lists : {&saved_pos, &saved_neg})
    for (std::vector<Clause*>& list : *lists) {
      std::size_t j = 0;
      for (Clause* c : list) {
        if (btvar_of(c) == b) {
          // Set before the release, because the block may live on in other lists, which recognise
          // a deleted clause by its state.
          set_state(c, DROPPED);
          Clause::release(c);
        } else {
          list[j++] = c;
        }
      }
      list.resize(j);
    }
}

// Closes the gaps of retired steps and keeps elim_index equal to the position: if step 1 of 0, 1,
// 2 is inactive, the variable of step 2 gets index 1. The reconstruction stack still holds the
// retired steps, so they are not deleted here.
void DpllPreprocessor::flush_elimination_queue()
{
  std::size_t j = 0;
  for (VariableEliminationStep* step : elimination_queue) {
    if (!step->active) continue;
    elim_index[static_cast<std::size_t>(step->var)] = static_cast<int>(j);
    elimination_queue[j++] = step;
  }
  elimination_queue.resize(j);
}

void DpllPreprocessor::flush_model_reconstruction_stack()
{
  // The queue has to let go of the inactive steps before they are deleted below, or it would keep
  // dangling pointers.
  flush_elimination_queue();
  std::size_t j = 0;
  for (RewriteStep* step : reconstruction_stack) {
    if (step->active)
      reconstruction_stack[j++] = step;
    else
      delete step;
  }
  reconstruction_stack.resize(j);
}

}  // namespace zolv
