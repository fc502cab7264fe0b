// The conflict-driven clause-learning SAT solver: two-watched-literal
// propagation with blockers, activity-based decisions with a preferred-
// variable list, first-UIP learning with recursive minimisation, Luby or
// geometric restarts and activity-based learnt-clause reduction.
// All state is public: callers (the flat interface, the AIG library) read
// and set fields such as model, conflict, assumptions and the limits.
// Allocation failure throws OutOfMemoryException, which leaves the object
// unusable except for destruction.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "rimsat/containers.h"
#include "rimsat/types.h"

namespace Rimsat {

class Solver {
 public:
  Solver();
  virtual ~Solver();

  // Problem specification; addClause_ rewrites its argument (sorted,
  // duplicates and literals false at level 0 dropped). Above level 0 (a
  // kept assignment) it backtracks only as far as the clause needs.
  Var newVar(lbool user_pol = l_Undef, bool dvar = true);
  void releaseVar(Lit l);
  bool addClause_(vec<Lit>& ps);

  bool simplify();
  bool implies(const vec<Lit>& assumps, vec<Lit>& out);

  // Searches under `assumptions`; l_True fills model, l_False fills conflict
  // (empty when the clauses alone are unsatisfiable), l_Undef when a limit
  // or an interrupt stopped the search.
  lbool solve_();
  // With keep_assignment a satisfiable search leaves its assignment on the
  // trail, and the next search under the same assumptions starts from it:
  // a clause added in between undoes only the levels it contradicts.
  // Anything else that needs level 0 (simplify, implies, elimination,
  // releasing a variable) must cancelUntil(0) first.
  bool keep_assignment = false;

  bool okay() const { return consistent; }

  // DIMACS output of the problem clauses under the level-0 assignment. The
  // file-name form answers false (after printing "could not open file ...")
  // when the file cannot be opened.
  void toDimacs(FILE* f, const vec<Lit>& assumps);
  bool toDimacs(const char* file, const vec<Lit>& assumps);
  void toDimacs(FILE* f, Clause& c, vec<Var>& map, Var& max);

  void addPreferred(Var v) {
    if (preferred_index[v] < 0) preferred_index[v] = preferred.size();
    preferred.push(v);
  }
  void clearPreferred() {
    for (int i = 0; i < preferred.size(); i++) preferred_index[preferred[i]] = -1;
    preferred.clear();
    preferred_head = 0;
  }
  // Until clearDecisionCone, searches decide only on vars (besides the
  // assumptions and the preferred list) and answer l_True once these are
  // all assigned without conflict. That answer is right only when every
  // assignment of vars that satisfies the clauses over vars alone extends
  // to all clauses, as when the others are gates defined over them; the
  // model then leaves the other variables unassigned or implied.
  void setDecisionCone(const vec<Var>& vars);
  void clearDecisionCone();
  // Every variable activity back to its initial 0 (outside a search).
  void forgetActivity();

  // Read state.
  lbool value(Var x) const { return assignment[x]; }
  lbool value(Lit p) const { return assignment[var(p)] ^ sign(p); }
  lbool modelValue(Var x) const { return model[x]; }
  lbool modelValue(Lit p) const { return model[var(p)] ^ sign(p); }
  int nAssigns() const { return trail.size(); }
  int nClauses() const { return static_cast<int>(problem_clause_count); }
  int nLearnts() const { return static_cast<int>(learnt_clause_count); }
  int nVars() const { return var_count; }
  int nFreeVars() const {
    return static_cast<int>(decision_var_count) - (level_starts.size() == 0 ? trail.size() : level_starts[0]);
  }
  void setPolarity(Var v, lbool b) { user_polarity[v] = b; }
  void setDecisionVar(Var v, bool b);

  void setConfBudget(int64_t x) { conflict_limit = static_cast<int64_t>(conflict_count) + x; }
  void setPropBudget(int64_t x) { propagation_limit = static_cast<int64_t>(propagation_count) + x; }
  void budgetOff() { conflict_limit = propagation_limit = -1; }
  void interrupt() { interrupt_requested = true; }
  void clearInterrupt() { interrupt_requested = false; }

  double progressEstimate() const;
  void printStats() const;

  // Compaction of the clause region.
  virtual void garbageCollect();
  void checkGarbage(double gf);
  void checkGarbage() { checkGarbage(garbage_frac); }

  struct Watcher {
    CRef cref;
    Lit blocker;
    bool operator==(const Watcher& w) const { return cref == w.cref; }
    bool operator!=(const Watcher& w) const { return cref != w.cref; }
  };

  // Under a stale literal a watcher stays only while its clause still
  // watches that literal, and its blocker becomes the other watched one
  // (a strengthened clause may have lost the old blocker).
  struct WatcherDeleted {
    const ClauseAllocator& ca;
    explicit WatcherDeleted(const ClauseAllocator& c) : ca(c) {}
    bool operator()(Watcher& w, Lit p, bool stale) const {
      const Clause& c = ca[w.cref];
      if (c.mark() == 1) return true;
      if (!stale) return false;
      if (c[0] == ~p) w.blocker = c[1];
      else if (c[1] == ~p) w.blocker = c[0];
      else return true;
      return false;
    }
  };

  struct VarData {
    CRef reason;
    int level;
  };

  struct VarOrderLt {
    const IntMap<Var, double>& activity;
    bool operator()(Var x, Var y) const { return activity[x] > activity[y]; }
    explicit VarOrderLt(const IntMap<Var, double>& act) : activity(act) {}
  };

  struct ShrinkStackElem {
    uint32_t i;
    Lit l;
  };

  // Fields, in the documented order.
  vec<lbool> model;
  LSet conflict;
  int verbosity;
  double var_decay;
  double clause_decay;
  double random_var_freq;
  double random_seed;
  bool luby_restart;
  int ccmin_mode;
  int phase_saving;
  bool random_polarity;
  lbool default_polarity;
  bool rnd_init_act;
  double garbage_frac;
  int min_learnts_lim;
  int restart_first;
  double restart_inc;
  double learnt_limit_factor;
  double learnt_limit_growth;
  int learnt_adjust_first;
  double learnt_adjust_growth;

  uint64_t solve_count, restart_count, decision_count, random_decision_count, propagation_count, conflict_count;
  uint64_t decision_var_count, problem_clause_count, learnt_clause_count, problem_literal_count,
      learnt_literal_count, learnt_literals_before_min, learnt_literals_after_min;

  vec<CRef> problem_clauses;
  vec<CRef> learnt_clauses;
  vec<Lit> trail;
  vec<int> level_starts;
  vec<Lit> assumptions;
  vec<Lit> kept_assumptions;  // those of the kept assignment
  VMap<Var, double> activity;
  VMap<Var, lbool> assignment;
  VMap<Var, char> saved_phase;
  VMap<Var, lbool> user_polarity;
  VMap<Var, char> decision_var;
  VMap<Var, VarData> var_info;
  OccLists<Lit, vec<Watcher>, WatcherDeleted, MkIndexLit> watches;
  Heap<Var, VarOrderLt> decision_heap;
  bool consistent;
  double clause_bump;
  double var_bump;
  int propagation_head;
  int simplified_at_assigns;
  int64_t simplify_budget;
  bool purge_satisfied;
  int var_count;
  ClauseAllocator clause_region;
  vec<Var> preferred;
  // Every preferred variable before preferred_head is assigned; a
  // variable's first place in the list, -1 for none.
  int preferred_head = 0;
  VMap<Var, int> preferred_index;
  vec<Var> released;
  vec<Var> reusable_vars;
  VMap<Var, char> analysis_mark;
  vec<ShrinkStackElem> minimize_stack;
  vec<Lit> marked_literals;
  vec<Lit> scratch_clause;
  double learnt_limit;
  double adjust_interval;
  int adjust_countdown;
  int64_t conflict_limit;
  int64_t propagation_limit;
  // The decision cone: its variables, their heap and membership.
  vec<Var> cone_vars;
  vec<Var> scratch_vars;
  VMap<Var, char> in_cone;
  Heap<Var, VarOrderLt> cone_heap;
  bool cone_active;
  // Atomic so that a watchdog thread may stop a running search.
  std::atomic<bool> interrupt_requested;

  // Main internal methods.
  void insertVarOrder(Var x) {
    if (!decision_heap.inHeap(x) && decision_var[x]) decision_heap.insert(x);
    if (cone_active && in_cone[x] && !cone_heap.inHeap(x) && decision_var[x]) cone_heap.insert(x);
  }
  Lit pickBranchLit();
  void newDecisionLevel() { level_starts.push(trail.size()); }
  void uncheckedEnqueue(Lit p, CRef from = CRef_Undef) {
    Var x = var(p);
    assignment[x] = lbool(static_cast<uint8_t>(sign(p)));
    var_info[x] = VarData{from, decisionLevel()};
    trail.push_(p);
  }
  bool enqueue(Lit p, CRef from = CRef_Undef) {
    return value(p) != l_Undef ? value(p) != l_False : (uncheckedEnqueue(p, from), true);
  }
  CRef propagate();
  void cancelUntil(int level);
  bool addClauseAbove_(vec<Lit>& ps);
  void analyze(CRef confl, vec<Lit>& out_learnt, int& out_btlevel);
  void analyzeFinal(Lit p, LSet& out_conflict);
  bool litRedundant(Lit p);
  lbool search(int nof_conflicts);
  void reduceDB();
  void removeSatisfied(vec<CRef>& cs);
  void rebuildOrderHeap();

  void varDecayActivity() { var_bump *= (1 / var_decay); }
  void varBumpActivity(Var v) { varBumpActivity(v, var_bump); }
  void varBumpActivity(Var v, double inc);
  void claDecayActivity() { clause_bump *= (1 / clause_decay); }
  void claBumpActivity(Clause& c);

  void attachClause(CRef cr);
  // strict: the watchers leave their lists now (else the lists are smudged);
  // without keep_order they take the last entries' places, which costs no
  // shift of a long list.
  void detachClause(CRef cr, bool strict = false, bool keep_order = true);
  void removeClause(CRef cr);
  bool isRemoved(CRef cr) const { return clause_region[cr].mark() == 1; }
  bool locked(const Clause& c) const {
    return value(c[0]) == l_True && reason(var(c[0])) != CRef_Undef && &clause_region[reason(var(c[0]))] == &c;
  }
  bool satisfied(const Clause& c) const;

  void relocAll(ClauseAllocator& to);

  int decisionLevel() const { return level_starts.size(); }
  uint32_t abstractLevel(Var x) const { return 1u << (level(x) & 31); }
  CRef reason(Var x) const { return var_info[x].reason; }
  int level(Var x) const { return var_info[x].level; }
  bool withinBudget() const {
    return !interrupt_requested && (conflict_limit < 0 || conflict_count < static_cast<uint64_t>(conflict_limit)) &&
           (propagation_limit < 0 || propagation_count < static_cast<uint64_t>(propagation_limit));
  }

  // Park-Miller style generator over random_seed, in [0, 1).
  // The integer part is taken in floating point: for seeds in range it is
  // exact, and an outside seed (huge, negative, NaN) cannot overflow an int.
  static double drand(double& seed) {
    seed *= 1389796;
    double q = std::trunc(seed / 2147483647);
    seed -= q * 2147483647;
    return seed / 2147483647;
  }
  static int irand(double& seed, int size) { return static_cast<int>(drand(seed) * size); }

  // The Luby sequence scaled by y: y to the power of the x-th exponent.
  static double luby(double y, int x);
};

}  // namespace Rimsat
