// Conflict analysis (first UIP with recursive minimisation by an explicit
// stack), the restarting search, learnt-clause reduction, garbage
// collection of the clause region and the DIMACS writer of the solver.
#include <cmath>
#include <cstdio>

#include "rimsat/solver.h"
#include "rimsat/system.h"

namespace Rimsat {

namespace {

// Runs the conflict-driven search and the upkeep around it. solve_ calls search with a conflict
// allowance per restart; search alternates propagation with decisions and, on a conflict, lets
// analyze build a learnt clause, backjumps and asserts its first literal. analyze and litRedundant
// share analysis_mark and marked_literals, and the marks must be cleared again before the next
// analysis. Clause references are word offsets, which garbageCollect rewrites through relocAll
// before it replaces the region.
enum : char { seen_undef = 0, seen_source = 1, seen_removable = 2, seen_failed = 3 };

// Puts longer clauses first, by rising activity, and binary ones last. Two binary clauses compare
// false both ways, which keeps the ordering strict.
struct reduceDB_lt {
  ClauseAllocator& ca;
  explicit reduceDB_lt(ClauseAllocator& ca_) : ca(ca_) {}
  bool operator()(CRef x, CRef y) const {
    return ca[x].size() > 2 && (ca[y].size() == 2 || ca[x].activity() < ca[y].activity());
  }
};

// Hands out dense numbers in order of first use; -1 means not yet seen. If variable 7 comes first
// and 3 next, they get 0 and 1.
Var mapVar(Var x, vec<Var>& map, Var& max) {
  if (map.size() <= x || map[x] == -1) {
    map.growTo(x + 1, -1);
    map[x] = max++;
  }
  return map[x];
}

}  // namespace

void Solver::varBumpActivity(Var v, double inc) {
  if ((activity[v] += inc) > 1e100) {
    // Scaling the activities and the increment by one factor keeps their relative order, long
    // before a double overflows.
    for (int i = 0; i < nVars(); i++) activity[i] *= 1e-100;
    var_bump *= 1e-100;
  }
  if (decision_heap.inHeap(v)) decision_heap.decrease(v);
  if (cone_heap.inHeap(v)) cone_heap.decrease(v);
}

void Solver::claBumpActivity(Clause& c) {
  if ((c.activity() += static_cast<float>(clause_bump)) > 1e20) {
    for (int i = 0; i < learnt_clauses.size(); i++) clause_region[learnt_clauses[i]].activity() *= 1e-20f;
    clause_bump *= 1e-20;
  }
}

void Solver::analyze(CRef confl, vec<Lit>& out_learnt, int& out_btlevel) {
  int path_count = 0;
  Lit p = lit_Undef;

  out_learnt.push();  // the asserting literal goes here
  int index = trail.size() - 1;

  // Resolves backwards along the trail. path_count is the number of marked literals of the current
  // level still to be resolved; when it reaches 0, p is the first unique implication point.
  do {
    Clause& c = clause_region[confl];
    if (c.learnt()) claBumpActivity(c);

    // In a reason clause slot 0 holds the implied literal p itself, so only the conflict clause is
    // read from 0.
    for (int j = (p == lit_Undef) ? 0 : 1; j < c.size(); j++) {
      Lit q = c[j];
      Var x = var(q);
      // The mark makes a variable count and get its bump once, however many clauses mention it;
      // literals of level 0 are permanently false and add nothing.
      if (!analysis_mark[x] && level(x) > 0) {
        varBumpActivity(x);
        analysis_mark[x] = seen_source;
        if (level(x) >= decisionLevel())
          path_count++;
        else
          out_learnt.push(q);
      }
    }

    // The post-decrement leaves index one below the match, hence the index + 1 that follows.
    while (!analysis_mark[var(trail[index--])]) {
    }
    p = trail[index + 1];
    confl = reason(var(p));
    analysis_mark[var(p)] = seen_undef;
    path_count--;
  } while (path_count > 0);
  out_learnt[0] = ~p;

  // The copy is taken before minimisation so that the marks of dropped literals are cleared too;
  // litRedundant appends the ones it adds.
  out_learnt.copyTo(marked_literals);
  int i, j;
  if (ccmin_mode == 2) {
    for (i = j = 1; i < out_learnt.size(); i++)
      if (reason(var(out_learnt[i])) == CRef_Undef || !litRedundant(out_learnt[i])) out_learnt[j++] = out_learnt[i];
  } else if (ccmin_mode == 1) {
    // The local test drops a literal when the rest of its reason is marked or at level 0. Marks of
    // dropped literals stay set meanwhile.
    for (i = j = 1; i < out_learnt.size(); i++) {
      Var x = var(out_learnt[i]);
      if (reason(x) == CRef_Undef) {
        out_learnt[j++] = out_learnt[i];
      } else {
        const Clause& c = clause_region[reason(x)];
        for (int k = 1; k < c.size(); k++) {
          if (!analysis_mark[var(c[k])] && level(var(c[k])) > 0) {
            out_learnt[j++] = out_learnt[i];
            break;
          }
        }
      }
    }
  } else {
    i = j = out_learnt.size();
  }

  learnt_literals_before_min += out_learnt.size();
  out_learnt.shrink_(i - j);
  learnt_literals_after_min += out_learnt.size();

  if (out_learnt.size() == 1) {
    out_btlevel = 0;
  } else {
    // The highest level after the asserting literal becomes the backjump target. Levels 9, 3, 7
    // are reordered to 9, 7, 3, and at level 7 the clause is unit.
    int max_i = 1;
    for (int k = 2; k < out_learnt.size(); k++)
      if (level(var(out_learnt[k])) > level(var(out_learnt[max_i]))) max_i = k;
    Lit q = out_learnt[max_i];
    out_learnt[max_i] = out_learnt[1];
    out_learnt[1] = q;
    out_btlevel = level(var(q));
  }

  for (int k = 0; k < marked_literals.size(); k++) analysis_mark[var(marked_literals[k])] = seen_undef;
}

// Tells whether p is implied by other literals of the learnt clause, walking reasons depth first.
// p must have a reason clause. Verdicts stay in analysis_mark for later calls in the same
// analysis.
bool Solver::litRedundant(Lit p) {
  minimize_stack.clear();
  const Clause* c = &clause_region[reason(var(p))];
  uint32_t i = 1;

  for (;;) {
    if (i < static_cast<uint32_t>(c->size())) {
      Lit l = (*c)[i];
      Var x = var(l);
      if (level(x) == 0 || analysis_mark[x] == seen_source || analysis_mark[x] == seen_removable) {
        i++;
        continue;
      }
      if (reason(x) == CRef_Undef || analysis_mark[x] == seen_failed) {
        // Everything on the path to l depends on it: not removable.
        minimize_stack.push(ShrinkStackElem{0, p});
        for (int k = 0; k < minimize_stack.size(); k++) {
          Var y = var(minimize_stack[k].l);
          if (analysis_mark[y] == seen_undef) {
            analysis_mark[y] = seen_failed;
            marked_literals.push(minimize_stack[k].l);
          }
        }
        return false;
      }
      // Saves the position in p's reason so that the walk resumes behind l once l is proved
      // removable.
      minimize_stack.push(ShrinkStackElem{i, p});
      i = 1;
      p = l;
      c = &clause_region[reason(x)];
    } else {
      if (analysis_mark[var(p)] == seen_undef) {
        analysis_mark[var(p)] = seen_removable;
        marked_literals.push(p);
      }
      if (minimize_stack.size() == 0) return true;
      i = minimize_stack.last().i;
      p = minimize_stack.last().l;
      c = &clause_region[reason(var(p))];
      minimize_stack.pop();
      i++;
    }
  }
}

// Puts p and the negations of the assumptions behind it into out_conflict. search calls this only
// while placing assumptions, so a literal without a reason above level 0 is an assumption, not a
// free decision.
void Solver::analyzeFinal(Lit p, LSet& out_conflict) {
  out_conflict.clear();
  out_conflict.insert(p);
  if (decisionLevel() == 0) return;

  analysis_mark[var(p)] = 1;
  // Going from the newest entry down reaches a variable after everything it helped to imply, so
  // one pass suffices.
  for (int i = trail.size() - 1; i >= level_starts[0]; i--) {
    Var x = var(trail[i]);
    if (analysis_mark[x]) {
      if (reason(x) == CRef_Undef) {
        out_conflict.insert(~trail[i]);
      } else {
        const Clause& c = clause_region[reason(x)];
        for (int j = 1; j < c.size(); j++)
          if (level(var(c[j])) > 0) analysis_mark[var(c[j])] = 1;
      }
      analysis_mark[x] = 0;
    }
  }
  // The loop does not visit a variable fixed at level 0, so its mark is cleared here.
  analysis_mark[var(p)] = 0;
}

void Solver::reduceDB() {
  // The floor follows the current increment: an increment of 1 with 4000 learnt clauses gives
  // 0.00025.
  double extra_lim = clause_bump / learnt_clauses.size();
  sort(learnt_clauses, reduceDB_lt(clause_region));
  int i, j;
  // The less active half goes, except binary and locked clauses; of the
  // other half only clauses below the activity floor go.
  for (i = j = 0; i < learnt_clauses.size(); i++) {
    Clause& c = clause_region[learnt_clauses[i]];
    if (c.size() > 2 && !locked(c) && (i < learnt_clauses.size() / 2 || c.activity() < extra_lim))
      removeClause(learnt_clauses[i]);
    else
      learnt_clauses[j++] = learnt_clauses[i];
  }
  learnt_clauses.shrink_(i - j);
  checkGarbage();
}

// Returns l_True with a full assignment, l_False when refuted outright or under the assumptions,
// and l_Undef when the allowance or budget runs out. A negative nof_conflicts means no allowance
// limit.
lbool Solver::search(int nof_conflicts) {
  int backtrack_level;
  int local_conflicts = 0;
  vec<Lit> learnt_clause;
  restart_count++;

  for (;;) {
    CRef confl = propagate();
    if (confl != CRef_Undef) {
      conflict_count++;
      local_conflicts++;
      if (decisionLevel() == 0) return l_False;

      learnt_clause.clear();
      analyze(confl, learnt_clause, backtrack_level);
      // The backjump has to come before the enqueue: until then the asserting literal is still
      // false.
      cancelUntil(backtrack_level);

      if (learnt_clause.size() == 1) {
        uncheckedEnqueue(learnt_clause[0]);
      } else {
        CRef cr = clause_region.alloc(learnt_clause, true);
        learnt_clauses.push(cr);
        attachClause(cr);
        claBumpActivity(clause_region[cr]);
        uncheckedEnqueue(learnt_clause[0], cr);
      }

      varDecayActivity();
      claDecayActivity();

      if (--adjust_countdown == 0) {
        adjust_interval *= learnt_adjust_growth;
        adjust_countdown = static_cast<int>(adjust_interval);
        learnt_limit *= learnt_limit_growth;
        if (verbosity >= 1) {
          int level0 = level_starts.size() == 0 ? trail.size() : level_starts[0];
          printf("| %9d | %7d %8d %8d | %8d %8d %6.0f | %6.3f %% |\n", static_cast<int>(conflict_count),
                 static_cast<int>(decision_var_count) - level0, nClauses(), static_cast<int>(problem_literal_count),
                 static_cast<int>(learnt_limit), nLearnts(),
                 static_cast<double>(learnt_literal_count) / static_cast<double>(nLearnts()),
                 progressEstimate() * 100);
        }
      }
    } else {
      if ((nof_conflicts >= 0 && local_conflicts >= nof_conflicts) || !withinBudget()) {
        cancelUntil(0);
        return l_Undef;
      }

      if (decisionLevel() == 0 && !simplify()) return l_False;

      // An assigned variable can lock a clause as its reason, so assignments are discounted: 5000
      // learnt clauses with 1200 assigned variables count as 3800.
      if (learnt_clauses.size() - nAssigns() >= learnt_limit) reduceDB();

      Lit next = lit_Undef;
      // Each assumption owns one decision level, in order. After a backjump or restart this loop
      // puts lost levels back before any free decision.
      while (decisionLevel() < assumptions.size()) {
        Lit p = assumptions[decisionLevel()];
        if (value(p) == l_True) {
          newDecisionLevel();  // keeps the level index equal to the assumption index
        } else if (value(p) == l_False) {
          analyzeFinal(~p, conflict);
          return l_False;
        } else {
          next = p;
          break;
        }
      }

      if (next == lit_Undef) {
        decision_count++;
        next = pickBranchLit();
        if (next == lit_Undef) return l_True;
      }

      newDecisionLevel();
      uncheckedEnqueue(next);
    }
  }
}

// Raises y to the Luby exponent; with y = 2, x from 0 gives 1, 1, 2, 1, 1, 2, 4. The first loop
// finds the smallest block of size 2^k - 1 that contains x, the second descends until x is the
// last element of its block.
double Solver::luby(double y, int x) {
  int size, seq;
  for (size = 1, seq = 0; size < x + 1; seq++, size = 2 * size + 1) {
  }
  while (size - 1 != x) {
    size = (size - 1) >> 1;
    seq--;
    x = x % size;
  }
  return pow(y, seq);
}

lbool Solver::solve_() {
  model.clear();
  conflict.clear();
  if (!consistent) return l_False;

  solve_count++;
  if (decisionLevel() > 0) {
    // A kept assignment holds for the assumptions it was found under.
    bool same = keep_assignment && kept_assumptions.size() == assumptions.size();
    for (int i = 0; same && i < assumptions.size(); i++) same = kept_assumptions[i] == assumptions[i];
    if (!same) cancelUntil(0);
  }
  learnt_limit = static_cast<double>(problem_clause_count) * learnt_limit_factor;
  if (learnt_limit < min_learnts_lim) learnt_limit = min_learnts_lim;
  adjust_interval = learnt_adjust_first;
  adjust_countdown = static_cast<int>(adjust_interval);

  if (verbosity >= 1) {
    printf("============================[ Search Statistics ]==============================\n");
    printf("| Conflicts |          ORIGINAL         |          LEARNT          | Progress |\n");
    printf("|           |    Vars  Clauses Literals |    Limit  Clauses Lit/Cl |          |\n");
    printf("===============================================================================\n");
  }

  lbool status = l_Undef;
  for (int restarts = 0; status == l_Undef; restarts++) {
    double base = luby_restart ? luby(restart_inc, restarts) : pow(restart_inc, restarts);
    // Long runs push the allowance past the int range; saturate instead of
    // converting out of range.
    double allowance = base * restart_first;
    int nof_conflicts = allowance >= 2147483647.0 ? 2147483647 : static_cast<int>(allowance);
    status = search(nof_conflicts);
    if (!withinBudget()) break;
  }

  if (verbosity >= 1) printf("===============================================================================\n");

  if (status == l_True) {
    model.growTo(nVars());
    for (int i = 0; i < nVars(); i++) model[i] = value(i);
  } else if (status == l_False && conflict.size() == 0) {
    // An empty conflict means that no assumption took part, so later calls can fail at once.
    consistent = false;
  }

  // The trail stays in place only for a found model; its assumptions are stored so that the next
  // call can tell whether it still applies.
  if (status == l_True && keep_assignment)
    assumptions.copyTo(kept_assumptions);
  else
    cancelUntil(0);
  return status;
}

void Solver::toDimacs(FILE* f, Clause& c, vec<Var>& map, Var& max) {
  if (satisfied(c)) return;
  for (int i = 0; i < c.size(); i++)
    if (value(c[i]) != l_False) fprintf(f, "%s%d ", sign(c[i]) ? "-" : "", mapVar(var(c[i]), map, max) + 1);
  fprintf(f, "0\n");
}

bool Solver::toDimacs(const char* file, const vec<Lit>& assumps) {
  FILE* f = fopen(file, "w");
  if (f == nullptr) {
    fprintf(stderr, "could not open file %s\n", file);
    return false;
  }
  toDimacs(f, assumps);
  // Buffered writes can fail as late as fclose, so its result is part of the answer.
  return fclose(f) == 0;
}

void Solver::toDimacs(FILE* f, const vec<Lit>& assumps) {
  if (!consistent) {
    fprintf(f, "p cnf 1 2\n1 0\n-1 0\n");
    return;
  }

  vec<Var> map;
  Var max = 0;
  int cnt = 0;
  for (int i = 0; i < problem_clauses.size(); i++)
    if (!satisfied(clause_region[problem_clauses[i]])) cnt++;

  // The header needs the final variable count, so numbers are handed out in a pass of their own
  // before anything is printed.
  for (int i = 0; i < problem_clauses.size(); i++) {
    const Clause& c = clause_region[problem_clauses[i]];
    if (satisfied(c)) continue;
    for (int j = 0; j < c.size(); j++)
      if (value(c[j]) != l_False) mapVar(var(c[j]), map, max);
  }
  for (int i = 0; i < assumps.size(); i++) mapVar(var(assumps[i]), map, max);

  cnt += assumps.size();
  fprintf(f, "p cnf %d %d\n", max, cnt);

  for (int i = 0; i < assumps.size(); i++)
    fprintf(f, "%s%d 0\n", sign(assumps[i]) ? "-" : "", mapVar(var(assumps[i]), map, max) + 1);

  for (int i = 0; i < problem_clauses.size(); i++) toDimacs(f, clause_region[problem_clauses[i]], map, max);

  if (verbosity > 0) printf("Wrote DIMACS with %d variables and %d clauses.\n", max, cnt);
}

// Weights the assignments of level i by (1/n)^i, so deep ones hardly count. With 10 variables, 2
// set at level 0 and 3 at level 1, it gives (2 + 0.3) / 10 = 0.23.
double Solver::progressEstimate() const {
  double progress = 0;
  double F = 1.0 / nVars();
  for (int i = 0; i <= decisionLevel(); i++) {
    int beg = i == 0 ? 0 : level_starts[i - 1];
    int end = i == decisionLevel() ? trail.size() : level_starts[i];
    progress += pow(F, i) * (end - beg);
  }
  return progress / nVars();
}

void Solver::printStats() const {
  double cpu_time = cpuTime();
  double mem_used = memUsedPeak();
  printf("restarts              : %lu\n", static_cast<unsigned long>(restart_count));
  printf("conflicts             : %-12lu   (%.0f /sec)\n", static_cast<unsigned long>(conflict_count),
         conflict_count / cpu_time);
  printf("decisions             : %-12lu   (%4.2f %% random) (%.0f /sec)\n", static_cast<unsigned long>(decision_count),
         static_cast<double>(random_decision_count) * 100 / static_cast<double>(decision_count),
         decision_count / cpu_time);
  printf("propagations          : %-12lu   (%.0f /sec)\n", static_cast<unsigned long>(propagation_count),
         propagation_count / cpu_time);
  printf("conflict literals     : %-12lu   (%4.2f %% deleted)\n",
         static_cast<unsigned long>(learnt_literals_after_min),
         static_cast<double>(learnt_literals_before_min - learnt_literals_after_min) * 100 /
             static_cast<double>(learnt_literals_before_min));
  if (mem_used != 0) printf("Memory used           : %.2f MB\n", mem_used);
  printf("CPU time              : %g s\n", cpu_time);
}

// The first reference to reach a clause copies it, and later ones follow the forwarding reference
// left behind, so watchers, reasons and lists agree on one copy.
void Solver::relocAll(ClauseAllocator& to) {
  watches.cleanAll();
  for (int v = 0; v < nVars(); v++) {
    for (int s = 0; s < 2; s++) {
      Lit p = mkLit(v, s);
      vec<Watcher>& ws = watches[p];
      for (int j = 0; j < ws.size(); j++) clause_region.reloc(ws[j].cref, to);
    }
  }

  for (int i = 0; i < trail.size(); i++) {
    Var v = var(trail[i]);
    CRef& r = var_info[v].reason;
    if (r == CRef_Undef) continue;
    // A moved clause has its first literal overwritten by the forwarding reference, so reloced
    // must be tested before locked looks at the clause.
    if (clause_region[r].reloced() || locked(clause_region[r]))
      clause_region.reloc(r, to);
    else
      r = CRef_Undef;  // not used as a reason any more; never leave it pointing into the old region
  }

  int i, j;
  for (i = j = 0; i < learnt_clauses.size(); i++) {
    if (!isRemoved(learnt_clauses[i])) {
      clause_region.reloc(learnt_clauses[i], to);
      learnt_clauses[j++] = learnt_clauses[i];
    }
  }
  learnt_clauses.shrink_(i - j);

  for (i = j = 0; i < problem_clauses.size(); i++) {
    if (!isRemoved(problem_clauses[i])) {
      clause_region.reloc(problem_clauses[i], to);
      problem_clauses[j++] = problem_clauses[i];
    }
  }
  problem_clauses.shrink_(i - j);
}

void Solver::garbageCollect() {
  ClauseAllocator to(clause_region.size() - clause_region.wasted());
  relocAll(to);
  if (verbosity >= 2)
    printf("|  Garbage collection:   %12d bytes => %12d bytes             |\n",
           static_cast<int>(clause_region.size() * 4), static_cast<int>(to.size() * 4));
  // Frees the old memory, so the stored references must have been rewritten by now; a Clause&
  // obtained earlier becomes invalid.
  to.moveTo(clause_region);
}

}  // namespace Rimsat
