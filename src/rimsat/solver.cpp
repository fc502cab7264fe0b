// Core of the CDCL solver: variables, clause storage, two-watched-literal
// propagation with blocking literals, decisions and level-0 simplification.
#include "rimsat/solver.h"

#include "rimsat/options.h"

namespace Rimsat {

// The watch predicate and the heap orderings hold references to clause_region and activity, so
// they see later changes to both. A limit of -1 means no limit, and simplified_at_assigns starts
// at -1, which equals no trail size, so the first simplify() call is not skipped as a repeat.
Solver::Solver()
    : verbosity(0),
      var_decay(solverOptions().var_decay),
      clause_decay(solverOptions().clause_decay),
      random_var_freq(solverOptions().random_var_freq),
      random_seed(solverOptions().random_seed),
      luby_restart(solverOptions().luby_restart),
      ccmin_mode(solverOptions().ccmin_mode),
      phase_saving(solverOptions().phase_saving),
      random_polarity(false),
      default_polarity(l_Undef),
      rnd_init_act(solverOptions().rnd_init_act),
      garbage_frac(solverOptions().garbage_frac),
      min_learnts_lim(solverOptions().min_learnts_lim),
      restart_first(solverOptions().restart_first),
      restart_inc(solverOptions().restart_inc),
      learnt_limit_factor(1.0 / 3.0),
      learnt_limit_growth(1.1),
      learnt_adjust_first(100),
      learnt_adjust_growth(1.5),
      solve_count(0),
      restart_count(0),
      decision_count(0),
      random_decision_count(0),
      propagation_count(0),
      conflict_count(0),
      decision_var_count(0),
      problem_clause_count(0),
      learnt_clause_count(0),
      problem_literal_count(0),
      learnt_literal_count(0),
      learnt_literals_before_min(0),
      learnt_literals_after_min(0),
      watches(WatcherDeleted(clause_region)),
      decision_heap(VarOrderLt(activity)),
      consistent(true),
      clause_bump(1),
      var_bump(1),
      propagation_head(0),
      simplified_at_assigns(-1),
      simplify_budget(0),
      purge_satisfied(true),
      var_count(0),
      clause_region(1024 * 1024),
      learnt_limit(0),
      adjust_interval(0),
      adjust_countdown(0),
      conflict_limit(-1),
      propagation_limit(-1),
      cone_heap(VarOrderLt(activity)),
      cone_active(false),
      interrupt_requested(false) {
  // Decisions branch on the initial (negative) phase unless a polarity is
  // set from outside.
  phase_saving = 0;
  default_polarity = l_Undef;
}

Solver::~Solver() = default;

// Indices recycled by simplify() are used up before var_count grows, so the per-variable state is
// set again here even for an index that had a value before.
Var Solver::newVar(lbool user_pol, bool dvar) {
  Var v;
  if (reusable_vars.size() > 0) {
    v = reusable_vars.last();
    reusable_vars.pop();
    // Unassigned outside a backtrack: it may sit before the head.
    preferred_head = 0;
  } else {
    v = var_count++;
  }
  watches.init(mkLit(v, false));
  watches.init(mkLit(v, true));
  assignment.insert(v, l_Undef);
  // A recycled variable may still stand in the preferred list, so its recorded place there is
  // kept.
  if (!preferred_index.has(v)) preferred_index.insert(v, -1, -1);
  var_info.insert(v, VarData{CRef_Undef, 0});
  activity.insert(v, rnd_init_act ? drand(random_seed) * 0.00001 : 0);
  analysis_mark.insert(v, 0);
  in_cone.insert(v, 0);
  // The stored value is a sign: 1 makes pickBranchLit return the negative literal.
  saved_phase.insert(v, 1);
  user_polarity.insert(v, user_pol);
  decision_var.reserve(v, 0);
  // uncheckedEnqueue appends with push_. A variable is on the trail at most once, so one slot per
  // index is enough.
  trail.capacity(v + 1);
  setDecisionVar(v, dvar);
  return v;
}

// Fixing l as a unit clause makes the clauses that contain l satisfied, so simplify() can purge
// them before the index is reused. A variable that already has a value is not released.
void Solver::releaseVar(Lit l) {
  if (value(l) == l_Undef) {
    scratch_clause.clear();
    scratch_clause.push(l);
    addClause_(scratch_clause);
    released.push(var(l));
  }
}

// Comparing with the old flag keeps decision_var_count exact when the same value is set twice. A
// variable switched off may stay in a heap; pickBranchLit skips it when it is popped.
void Solver::setDecisionVar(Var v, bool b) {
  if (b && !decision_var[v])
    decision_var_count++;
  else if (!b && decision_var[v])
    decision_var_count--;
  decision_var[v] = b;
  insertVarOrder(v);
}

bool Solver::addClause_(vec<Lit>& ps) {
  if (!consistent) return false;
  if (decisionLevel() > 0) return addClauseAbove_(ps);

  // Sorting puts a literal next to its negation and its duplicates.
  sort(ps);
  Lit p = lit_Undef;
  int i, j;
  for (i = j = 0; i < ps.size(); i++) {
    // p is the last literal kept. With z false at level 0, sorted x, x, ~y, z becomes x, ~y; a
    // list with both x and ~x is a tautology and is dropped as already true.
    if (value(ps[i]) == l_True || ps[i] == ~p) return true;
    if (value(ps[i]) != l_False && ps[i] != p) ps[j++] = p = ps[i];
  }
  ps.shrink(i - j);

  if (ps.size() == 0) return consistent = false;
  if (ps.size() == 1) {
    uncheckedEnqueue(ps[0]);
    // A unit clause is not stored: it becomes a level-0 fact on the trail. A conflict here makes
    // the solver inconsistent, and later calls return false at once.
    return consistent = (propagate() == CRef_Undef);
  }
  CRef cr = clause_region.alloc(ps, false);
  problem_clauses.push(cr);
  attachClause(cr);
  return true;
}

// Adds a clause while decisions stand. It must leave the two watches such that propagate() will
// not miss the clause, while undoing as few levels as possible.
bool Solver::addClauseAbove_(vec<Lit>& ps) {
  // Only level-0 values are facts; the rest of the trail may be undone.
  auto root = [this](Lit q) { return value(q) != l_Undef && level(var(q)) == 0; };
  sort(ps);
  Lit p = lit_Undef;
  int i, j;
  for (i = j = 0; i < ps.size(); i++) {
    if ((root(ps[i]) && value(ps[i]) == l_True) || ps[i] == ~p) return true;
    if (!(root(ps[i]) && value(ps[i]) == l_False) && ps[i] != p) ps[j++] = p = ps[i];
  }
  ps.shrink(i - j);
  if (ps.size() == 0) return consistent = false;
  if (ps.size() == 1) {
    // A single literal must hold without any decision, so the whole kept assignment above level 0
    // goes.
    cancelUntil(0);
    uncheckedEnqueue(ps[0]);
    return consistent = (propagate() == CRef_Undef);
  }
  // Watches: literals not false first, then false ones from the highest
  // level down.
  auto key = [this](Lit q) { return value(q) != l_False ? INT32_MAX : level(var(q)); };
  // Two rounds of selection are enough, since only the first two places are watched. Literals
  // false at levels 3, 5 and 2 end with level 5 in front, then level 3.
  for (int k = 0; k < 2; k++) {
    int best = k;
    for (int m = k + 1; m < ps.size(); m++)
      if (key(ps[m]) > key(ps[best])) best = m;
    Lit t = ps[k];
    ps[k] = ps[best];
    ps[best] = t;
  }
  bool unit = false;
  if (value(ps[1]) != l_False) {
    // Two watches not false: propagation sees the clause when it matters.
  } else if (value(ps[0]) == l_True && level(var(ps[0])) <= level(var(ps[1]))) {
    // Satisfied for as long as its false watch stays false.
  } else if (value(ps[0]) != l_False) {
    // Unit at the level of its highest false literal.
    cancelUntil(level(var(ps[1])));
    // If ps[0] was true at a later level than ps[1] became false, the backtrack has unassigned it,
    // and it is enqueued again at the earlier level with this clause as its reason.
    unit = true;
  } else if (level(var(ps[0])) == level(var(ps[1]))) {
    // Both watches became false at the same level, so going one below it frees both and nothing is
    // implied yet. That level is at least 1, because literals false at level 0 were dropped.
    cancelUntil(level(var(ps[0])) - 1);
  } else {
    // Only ps[0] is freed. With levels 5 and 3 the trail goes back to level 3, where the clause
    // implies ps[0].
    cancelUntil(level(var(ps[1])));
    unit = true;
  }
  CRef cr = clause_region.alloc(ps, false);
  problem_clauses.push(cr);
  attachClause(cr);
  // The literal is only queued; the next propagate() call works out its consequences.
  if (unit) uncheckedEnqueue(ps[0], cr);
  return true;
}

// The clause needs at least two literals. It is listed under the negation of each watched literal,
// so watches[p] holds the clauses to visit when p becomes true. The other watched literal serves
// as the first blocker.
void Solver::attachClause(CRef cr) {
  const Clause& c = clause_region[cr];
  watches[~c[0]].push(Watcher{cr, c[1]});
  watches[~c[1]].push(Watcher{cr, c[0]});
  if (c.learnt()) {
    learnt_clause_count++;
    learnt_literal_count += c.size();
  } else {
    problem_clause_count++;
    problem_literal_count += c.size();
  }
}

// Watchers compare by cref alone, so an entry is found even if propagation has changed its blocker
// since it was attached.
void Solver::detachClause(CRef cr, bool strict, bool keep_order) {
  const Clause& c = clause_region[cr];
  if (strict && !keep_order) {
    remove_unordered(watches[~c[0]], Watcher{cr, c[1]});
    remove_unordered(watches[~c[1]], Watcher{cr, c[0]});
  } else if (strict) {
    remove(watches[~c[0]], Watcher{cr, c[1]});
    remove(watches[~c[1]], Watcher{cr, c[0]});
  } else {
    watches.smudge(~c[0]);
    watches.smudge(~c[1]);
  }
  if (c.learnt()) {
    learnt_clause_count--;
    learnt_literal_count -= c.size();
  } else {
    problem_clause_count--;
    problem_literal_count -= c.size();
  }
}

void Solver::removeClause(CRef cr) {
  Clause& c = clause_region[cr];
  detachClause(cr, false);
  // A clause that is the reason of its first literal must not leave a
  // dangling reason behind.
  if (locked(c)) var_info[var(c[0])].reason = CRef_Undef;
  // Mark 1 is what WatcherDeleted tests, so the smudged watch lists drop their entries for this
  // clause when they are cleaned.
  c.mark(1);
  clause_region.free(cr);
}

bool Solver::satisfied(const Clause& c) const {
  for (int i = 0; i < c.size(); i++)
    if (value(c[i]) == l_True) return true;
  return false;
}

// Undoes the levels above lvl and keeps lvl itself. Each freed variable goes back into the heaps,
// since pickBranchLit may have popped it.
void Solver::cancelUntil(int lvl) {
  if (decisionLevel() <= lvl) return;
  int start = level_starts[lvl];
  int last_start = level_starts.last();
  for (int c = trail.size() - 1; c >= start; c--) {
    Var x = var(trail[c]);
    assignment[x] = l_Undef;
    if (preferred_index[x] >= 0 && preferred_index[x] < preferred_head) preferred_head = preferred_index[x];
    // With phase_saving 1, only literals implied after the deepest level's decision store their
    // sign; with a higher value, all undone ones do.
    if (phase_saving > 1 || (phase_saving == 1 && c > last_start)) saved_phase[x] = sign(trail[c]);
    insertVarOrder(x);
  }
  propagation_head = start;
  trail.shrink_(trail.size() - start);
  level_starts.shrink_(level_starts.size() - lvl);
}

void Solver::setDecisionCone(const vec<Var>& vars) {
  clearDecisionCone();
  cone_active = true;
  for (int i = 0; i < vars.size(); i++) {
    const Var x = vars[i];
    // Indices out of range and duplicates are skipped, so cone_vars holds each variable once.
    if (x < 0 || x >= nVars() || in_cone[x]) continue;
    in_cone[x] = 1;
    cone_vars.push(x);
  }
  // One heap build is linear; inserting one by one is not.
  scratch_vars.clear();
  for (int i = 0; i < cone_vars.size(); i++)
    if (decision_var[cone_vars[i]] && value(cone_vars[i]) == l_Undef) scratch_vars.push(cone_vars[i]);
  cone_heap.build(scratch_vars);
}

void Solver::clearDecisionCone() {
  for (int i = 0; i < cone_vars.size(); i++) in_cone[cone_vars[i]] = 0;
  cone_vars.clear();
  cone_heap.clear();
  cone_active = false;
}

// Tries the preferred list in order, then a random pick at the rate random_var_freq, then the most
// active variable of the heap in use. With a cone active, that heap holds cone variables only.
Lit Solver::pickBranchLit() {
  Var next = var_Undef;
  bool from_preferred = false;

  while (preferred_head < preferred.size() && value(preferred[preferred_head]) != l_Undef) preferred_head++;
  if (preferred_head < preferred.size()) {
    next = preferred[preferred_head];
    from_preferred = true;
  }

  Heap<Var, VarOrderLt>& heap = cone_active ? cone_heap : decision_heap;
  if (!from_preferred) {
    if (drand(random_seed) < random_var_freq && !heap.empty()) {
      int index = irand(random_seed, heap.size());
      // A seed outside (0, +inf) could yield an index outside the heap.
      if (index < 0 || index >= heap.size()) index = 0;
      next = heap[index];
      if (value(next) == l_Undef && decision_var[next]) random_decision_count++;
    }
  }

  if (!from_preferred || !decision_var[next]) {
    // A random pick stays in the heap and is discarded later, when it is popped with a value. An
    // empty heap means there is nothing left to decide.
    while (next == var_Undef || value(next) != l_Undef || !decision_var[next]) {
      if (heap.empty()) return lit_Undef;
      next = heap.removeMin();
    }
  }

  // The flag is used as a sign, so l_True here selects the negative literal.
  if (user_polarity[next] != l_Undef) return mkLit(next, user_polarity[next] == l_True);
  if (default_polarity != l_Undef) return mkLit(next, default_polarity == l_True);
  if (random_polarity) return mkLit(next, drand(random_seed) < 0.5);
  return mkLit(next, saved_phase[next]);
}

// Returns the clause found false, or CRef_Undef once the queue is empty. The local val gives 0 for
// true and 1 for false; other values mean unassigned.
CRef Solver::propagate() {
  CRef confl = CRef_Undef;
  int num_props = 0;
  const lbool* assigns = assignment.data();
  // Propagation allocates no clause, so the region stays put; a local base
  // spares a reload per clause visit.
  uint32_t* region = clause_region.base();
  // Value of a literal straight from the assignment bytes.
  auto val = [assigns](Lit l) { return static_cast<uint8_t>(assigns[var(l)].byte() ^ static_cast<uint8_t>(sign(l))); };

  while (propagation_head < trail.size()) {
    Lit p = trail[propagation_head++];
    vec<Watcher>& ws = watches.lookup(p);
    Watcher* i = ws.data();
    Watcher* j = i;
    Watcher* end = i + ws.size();
    num_props++;

    // i reads and j writes in the same list, so watchers that move elsewhere are squeezed out as
    // the loop runs.
    while (i != end) {
      // A true blocker satisfies the clause without touching it.
      Lit blocker = i->blocker;
      if (val(blocker) == 0) {
        *j++ = *i++;
        continue;
      }

      CRef cr = i->cref;
      Clause& c = *reinterpret_cast<Clause*>(region + cr);
      Lit* lits = c.lits();
      Lit false_lit = ~p;
      // The false literal goes to place 1, so a literal implied by the clause is always at place
      // 0, where locked() looks for it.
      if (lits[0] == false_lit) {
        lits[0] = lits[1];
        lits[1] = false_lit;
      }
      i++;

      Lit first = lits[0];
      Watcher w{cr, first};
      if (first != blocker && val(first) == 0) {
        *j++ = w;
        continue;
      }

      bool moved = false;
      for (int k = 2, n = c.size(); k < n; k++) {
        if (val(lits[k]) != 1) {
          lits[1] = lits[k];
          lits[k] = false_lit;
          // The new watch is not false while ~p is, so this push goes to a list other than ws, and
          // i, j and end stay valid.
          watches[~lits[1]].push(w);
          moved = true;
          break;
        }
      }
      if (moved) continue;

      *j++ = w;
      if (val(first) == 1) {
        confl = cr;
        // Moving the head to the end stops the outer loop; the unread watchers are still copied so
        // that none are lost.
        propagation_head = trail.size();
        while (i < end) *j++ = *i++;
      } else {
        uncheckedEnqueue(first, cr);
      }
    }
    ws.shrink_(static_cast<int>(i - j));
  }
  propagation_count += num_props;
  simplify_budget -= num_props;
  return confl;
}

void Solver::removeSatisfied(vec<CRef>& cs) {
  int i, j;
  for (i = j = 0; i < cs.size(); i++) {
    Clause& c = clause_region[cs[i]];
    if (satisfied(c)) {
      removeClause(cs[i]);
    } else {
      // The watched first two literals stay; false ones beyond go.
      for (int k = 2; k < c.size(); k++) {
        if (value(c[k]) == l_False) {
          // The last literal fills the gap, and k steps back so that it is tested too. With F and
          // G false, a, b, F, x, G becomes a, b, G, x and then a, b, x.
          c[k--] = c[c.size() - 1];
          c.pop();
        }
      }
      cs[j++] = cs[i];
    }
  }
  cs.shrink_(i - j);
}

void Solver::forgetActivity() {
  for (Var v = 0; v < nVars(); v++) activity[v] = 0;
  var_bump = 1;
  rebuildOrderHeap();
}

void Solver::rebuildOrderHeap() {
  vec<Var> vs;
  for (Var v = 0; v < nVars(); v++)
    if (decision_var[v] && value(v) == l_Undef) vs.push(v);
  decision_heap.build(vs);
}

bool Solver::simplify() {
  if (!consistent || propagate() != CRef_Undef) return consistent = false;
  // Without new level-0 facts, or before enough propagation has been done since the last pass,
  // another pass is not worth its cost.
  if (nAssigns() == simplified_at_assigns || simplify_budget > 0) return true;

  removeSatisfied(learnt_clauses);
  if (purge_satisfied) {
    removeSatisfied(problem_clauses);
    if (released.size() > 0) {
      // Released variables leave the trail so they can be created afresh.
      for (int i = 0; i < released.size(); i++) analysis_mark[released[i]] = 1;
      int i, j;
      // Their clauses were purged just above. A released variable keeps its value until newVar()
      // resets it, so the heap rebuild below leaves it out.
      for (i = j = 0; i < trail.size(); i++)
        if (analysis_mark[var(trail[i])] == 0) trail[j++] = trail[i];
      trail.shrink_(i - j);
      propagation_head = trail.size();
      for (int k = 0; k < released.size(); k++) analysis_mark[released[k]] = 0;
      for (int k = 0; k < released.size(); k++) reusable_vars.push(released[k]);
      released.clear();
    }
  }
  checkGarbage();
  rebuildOrderHeap();

  simplified_at_assigns = nAssigns();
  // With 300 problem and 100 learnt literals, the next pass waits until 400 trail literals have
  // been propagated.
  simplify_budget = static_cast<int64_t>(problem_literal_count + learnt_literal_count);
  return true;
}

// Works on a temporary decision level and ends at level 0. On success, out holds the implied
// literals without the assumptions; on failure it is left untouched.
bool Solver::implies(const vec<Lit>& assumps, vec<Lit>& out) {
  newDecisionLevel();
  for (int i = 0; i < assumps.size(); i++) {
    Lit a = assumps[i];
    if (value(a) == l_False) {
      cancelUntil(0);
      return false;
    }
    if (value(a) == l_Undef) uncheckedEnqueue(a);
  }
  int trail_before = trail.size();
  bool ret = true;
  if (propagate() == CRef_Undef) {
    out.clear();
    for (int j = trail_before; j < trail.size(); j++) out.push(trail[j]);
  } else {
    ret = false;
  }
  cancelUntil(0);
  return ret;
}

void Solver::checkGarbage(double gf) {
  // With gf at 0.2 and a region of size 1000, compaction starts once more than 200 is wasted. The
  // call is virtual, so SimpSolver runs its own version.
  if (clause_region.wasted() > clause_region.size() * gf) garbageCollect();
}

}  // namespace Rimsat
