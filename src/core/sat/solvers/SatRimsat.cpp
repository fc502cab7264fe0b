// The RimSat adapter: the incremental SAT-solver interface on the built-in
// CDCL solver, reached only through its flat functions. The adapter numbers
// solver variables itself (CNF numbers may be sparse), gives every clause
// group a selector variable, and keeps the solver's failures apart from
// its verdicts: a failed solve answers SAT_SOLVER_MEMOUT, never
// "unsatisfiable".
#include "core/sat/solvers/SatRimsat.h"
#include "core/sat/solvers/SatRimsat_private.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// CNF variables below this are mapped through an array.
constexpr int kDenseLimit = 1 << 24;

// Accepts a pointer to any level of the record, as the base, incremental and adapter parts start
// at the same address.
SatRimsat_ptr self_of(const void *p) { return SAT_RIMSAT(p); }

// Groups are stored in the lists as integers packed into pointers, so finding and removing them
// must use this same packing.
void *group_item(SatSolverGroup g) { return PTR_FROM_INT(void *, g); }

constexpr const char *kOutOfMemory = "the SAT solver ran out of memory";

// Records a failure of the solver (its own message unless one is given);
// it is spent from now on.
void note_failure(SatRimsat_ptr self, const char *message = nullptr)
{
  // The first failure is the one kept. Later ones usually follow from it and would hide the cause.
  if (self->failed) return;
  self->failed = true;
  const char *msg = message != nullptr ? message : RimSat_Get_Error(self->solver);
  *self->failure = msg != nullptr ? msg : "the SAT solver failed";
}

// Grows a translation table; false (the solver noted as failed) when
// memory runs out.
bool grow_to(SatRimsat_ptr self, std::vector<int> &table, size_t index)
{
  if (index < table.size()) return true;
  try {
    // Reserves half as much again, so that rising variable numbers do not cause a resize each
    // time: index 10 gives 16 entries. New entries are 0, which means no counterpart.
    table.resize(index + 1 + index / 2, 0);
    return true;
  } catch (const std::bad_alloc &) {
    note_failure(self, kOutOfMemory);
    return false;
  }
}

// Returns 0 for a variable not met so far; valid solver variables are positive, so 0 is free for
// that. Unlike cnf2rimsat it creates nothing.
int lookup_cnf(SatRimsat_ptr self, int cnfVar)
{
  if (cnfVar < kDenseLimit) {
    const std::vector<int> &d = *self->cnf2rimsatDense;
    return (size_t)cnfVar < d.size() ? d[(size_t)cnfVar] : 0;
  }
  auto it = self->cnf2rimsatSparse->find(cnfVar);
  return it == self->cnf2rimsatSparse->end() ? 0 : it->second;
}

// The solver literal of a CNF literal, making a solver variable for a CNF
// variable met for the first time; 0 when the solver failed.
int cnf2rimsat(SatRimsat_ptr self, int cnfLit)
{
  // Tables hold variables only. The sign is taken off here and put back on the way out, so -5 and
  // 5 share one solver variable.
  int cnfVar = std::abs(cnfLit);
  int m = lookup_cnf(self, cnfVar);
  if (m == 0) {
    if (self->failed) return 0;
    m = RimSat_New_Variable(self->solver);
    if (m <= 0) {
      note_failure(self);
      return 0;
    }
    // Space in the reverse table is secured before either direction is written, so a recorded
    // variable always has room for its way back.
    if (!grow_to(self, *self->rimsat2cnf, (size_t)m)) return 0;
    if (cnfVar < kDenseLimit) {
      // Small numbers use the array for speed. Large ones go to the hash map, so a single huge CNF
      // number does not force a huge array.
      if (!grow_to(self, *self->cnf2rimsatDense, (size_t)cnfVar)) return 0;
      (*self->cnf2rimsatDense)[(size_t)cnfVar] = m;
    } else {
      try {
        (*self->cnf2rimsatSparse)[cnfVar] = m;
      } catch (const std::bad_alloc &) {
        note_failure(self, kOutOfMemory);
        return 0;
      }
    }
    (*self->rimsat2cnf)[(size_t)m] = cnfVar;
  }
  return cnfLit > 0 ? m : -m;
}

// Reverse translation that keeps the sign: if solver variable 3 stands for CNF variable 12, then
// -3 gives -12. Selectors and unknown variables give 0, which callers use to skip them.
int rimsat2cnf(SatRimsat_ptr self, int solverLit)
{
  int m = std::abs(solverLit);
  const std::vector<int> &r = *self->rimsat2cnf;
  int c = (size_t)m < r.size() ? r[(size_t)m] : 0;
  return solverLit > 0 ? c : -c;
}

// A new variable with no CNF counterpart (a selector); 0 on failure.
int new_selector(SatRimsat_ptr self)
{
  if (self->failed) return 0;
  int g = RimSat_New_Variable(self->solver);
  if (g <= 0) {
    note_failure(self);
    return 0;
  }
  // Growing the reverse table leaves a 0 at this position, and that 0 is what identifies the
  // variable as a selector.
  return grow_to(self, *self->rimsat2cnf, (size_t)g) ? g : 0;
}

void add_clause(SatRimsat_ptr self, const int *lits, int n)
{
  // Every clause passes this gate, so a solver that has failed receives no more of them.
  if (self->failed) return;
  if (RimSat_Add_Clause(self->solver, lits, n) < 0) note_failure(self);
}

// Contradicting constants leave no clause in the solver; this list is their only trace and has to
// be asked before solving.
bool is_unsat_group(SatRimsat_ptr self, SatSolverGroup g)
{
  return Olist_contains(SAT_SOLVER(self)->unsatisfiableGroups, group_item(g));
}

// Translates the solver's code: 1 is satisfiable, 0 unsatisfiable, anything else a failure, which
// is recorded, printed and answered with SAT_SOLVER_MEMOUT.
SatSolverResult answer(SatRimsat_ptr self, int res)
{
  if (res == 1) return SAT_SOLVER_SATISFIABLE_PROBLEM;
  if (res == 0) return SAT_SOLVER_UNSATISFIABLE_PROBLEM;
  // Has no effect if a failure is already noted, so the message printed below names the first
  // cause.
  note_failure(self);
  StreamMgr_ptr streams = STREAM_MGR(
      TamrixEnv_get_value(EnvObject_get_environment(ENV_OBJECT(self)), ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "The SAT solver '%s' failed: %s\n",
                        SatSolver_get_name(SAT_SOLVER(self)), self->failure->c_str());
  return SAT_SOLVER_MEMOUT;
}

// The one place where the solver is run. It turns away failed solvers, applies the conflict pool
// and sorts the outcome.
SatSolverResult solve_with(SatRimsat_ptr self, const std::vector<int> &assumptions)
{
  if (self->failed) return answer(self, -1);
  SatSolver_ptr base = SAT_SOLVER(self);
  const long pool = base->conflictBudget;
  // An exhausted pool answers without starting the solver, until a new budget is set.
  if (pool == 0) return SAT_SOLVER_TIMEOUT;
  RimSat_Set_Conflict_Budget(self->solver, pool);
  // The solver's conflict counter runs on across solves, so the cost of this one is the difference
  // between two readings.
  const long long before = RimSat_Nof_Conflicts(self->solver);
  const int res = RimSat_Solve_Assume(self->solver, (int)assumptions.size(), assumptions.data());
  if (pool > 0) {
    const long long used = RimSat_Nof_Conflicts(self->solver) - before;
    // A pool of 100 with 30 conflicts used leaves 70; 120 used leaves 0, not -20, since a negative
    // value would mean no limit. An unlimited pool is not touched.
    base->conflictBudget = used >= pool ? 0 : pool - (long)used;
  }
  // The budget spent is no failure: the solver goes on serving.
  if (res < 0 && RimSat_Stopped_At_Budget(self->solver)) return SAT_SOLVER_TIMEOUT;
  return answer(self, res);
}

// ---- Slots ------------------------------------------------------------------------

void rimsat_add(const SatSolver_ptr solver, const Be_Cnf_ptr cnf, SatSolverGroup group)
{
  SatRimsat_ptr self = self_of(solver);
  SatSolverGroup permanent = SatSolver_get_permanent_group(solver);
  Slist_ptr clauses = Be_Cnf_GetClausesList(cnf);
  for (Siter it = Slist_first(clauses); !Siter_is_end(it); it = Siter_next(it)) {
    const int *clause = (const int *)Siter_element(it);
    int n = 0;
    while (clause[n] != 0) ++n;
    // Checks for room before copying, as the clause grows by one selector outside the permanent
    // group. With a buffer of 10, six literals trigger growth: 10 is less than 11, so the size
    // becomes 2 * 10 + 1 = 21.
    if (n >= self->clauseBufferSize - 4) {
      int size = self->clauseBufferSize;
      while (size < n + 5) size = 2 * size + 1;
      // The result goes to a separate pointer, because a failed realloc leaves the old block
      // allocated and sat_rimsat_deinit still has to free it.
      int *grown = (int *)std::realloc(self->clauseBuffer, sizeof(int) * (size_t)size);
      if (grown == nullptr) {
        note_failure(self, kOutOfMemory);
        return;
      }
      self->clauseBuffer = grown;
      self->clauseBufferSize = size;
    }
    int k = 0;
    // A literal that cannot be translated becomes 0, but the failure is noted by then, so
    // add_clause drops the whole clause.
    for (int i = 0; i < n; ++i) self->clauseBuffer[k++] = cnf2rimsat(self, clause[i]);
    // The selector joins as a positive literal. Clause (a, b) of group 7 is stored as (a, b, 7):
    // assuming -7 enforces it, while a true 7 satisfies it.
    if (group != permanent) self->clauseBuffer[k++] = group;
    add_clause(self, self->clauseBuffer, k);
  }
}

// Forces the formula by a clause holding its signed literal: literal 9 with polarity -1 becomes
// -9. Outside the permanent group the selector is added, so the demand counts only when that group
// is solved.
void rimsat_set_polarity(const SatSolver_ptr solver, const Be_Cnf_ptr cnf, int polarity,
                         SatSolverGroup group)
{
  SatRimsat_ptr self = self_of(solver);
  int lit = cnf2rimsat(self, polarity * Be_Cnf_GetFormulaLiteral(cnf));
  int clause[2] = {lit, group};
  add_clause(self, clause, group != SatSolver_get_permanent_group(solver) ? 2 : 1);
}

void rimsat_set_preferred_variables(const SatSolver_ptr solver, Slist_ptr cnfVars)
{
  SatRimsat_ptr self = self_of(solver);
  if (self->failed) return;
  for (Siter it = Slist_first(cnfVars); !Siter_is_end(it); it = Siter_next(it)) {
    // The sign is dropped, since a preference concerns the variable and not its value.
    int cnfVar = std::abs(PTR_TO_INT(Siter_element(it)));
    int m = lookup_cnf(self, cnfVar);
    // Variables the solver has not met are skipped, not created. This call is given the number
    // less one, unlike the literals, which start at 1.
    if (m > 0) RimSat_Set_Preferred_Variable(self->solver, m - 1);
  }
}

void rimsat_clear_preferred_variables(const SatSolver_ptr solver)
{
  RimSat_Clear_Preferred_Variables(self_of(solver)->solver);
}

// Switches the chosen groups on by assuming their selectors false. Groups not chosen get no
// assumption, so their clauses can be satisfied through the selector.
SatSolverResult rimsat_solve_groups(const SatIncSolver_ptr solver, const Olist_ptr groups)
{
  SatRimsat_ptr self = self_of(solver);
  SatSolverGroup permanent = SatSolver_get_permanent_group(SAT_SOLVER(solver));
  // Checked although the permanent group may not be listed: its clauses carry no selector and
  // therefore count in every solve.
  if (is_unsat_group(self, permanent)) return SAT_SOLVER_UNSATISFIABLE_PROBLEM;
  std::vector<int> assumptions;
  for (Oiter it = Olist_first(groups); !Oiter_is_end(it); it = Oiter_next(it)) {
    SatSolverGroup g = PTR_TO_INT(Oiter_element(it));
    if (is_unsat_group(self, g)) return SAT_SOLVER_UNSATISFIABLE_PROBLEM;
    // The permanent group has no selector, so there is nothing to assume for it.
    if (g != permanent) assumptions.push_back(-g);
  }
  return solve_with(self, assumptions);
}

SatSolverResult rimsat_solve_all_groups(const SatSolver_ptr solver)
{
  return rimsat_solve_groups(SAT_INC_SOLVER(solver), solver->existingGroups);
}

SatSolverResult rimsat_solve_without_groups(const SatIncSolver_ptr solver, const Olist_ptr groups)
{
  // A temporary list of the existing groups minus those named. Naming the permanent group does not
  // switch it off, because rimsat_solve_groups includes it anyway.
  Olist_ptr chosen = Olist_create();
  for (Oiter it = Olist_first(SAT_SOLVER(solver)->existingGroups); !Oiter_is_end(it);
       it = Oiter_next(it)) {
    if (!Olist_contains(groups, Oiter_element(it))) Olist_append(chosen, Oiter_element(it));
  }
  SatSolverResult res = rimsat_solve_groups(solver, chosen);
  Olist_destroy(chosen);
  return res;
}

// Only the permanent group and the given literals count. No selector is assumed, so clauses of
// other groups do not constrain the answer, and just the permanent group is checked for a
// contradiction.
SatSolverResult rimsat_solve_all_groups_assume(const SatSolver_ptr solver, Slist_ptr assumptions)
{
  SatRimsat_ptr self = self_of(solver);
  sat_solver_discard_results(solver);
  if (is_unsat_group(self, SatSolver_get_permanent_group(solver)))
    return SAT_SOLVER_UNSATISFIABLE_PROBLEM;
  // Assumptions on CNF variables not met before get a solver variable here. If that fails,
  // solve_with sees the failure and does not use the list.
  std::vector<int> lits;
  for (Siter it = Slist_first(assumptions); !Siter_is_end(it); it = Siter_next(it))
    lits.push_back(cnf2rimsat(self, PTR_TO_INT(Siter_element(it))));
  return solve_with(self, lits);
}

Slist_ptr rimsat_make_model(const SatSolver_ptr solver)
{
  SatRimsat_ptr self = self_of(solver);
  Slist_ptr model = Slist_create();
  // After a failure there are no values to read, so the model is empty, not null; the base then
  // caches it like any other.
  if (self->failed) return model;
  int n = RimSat_Nof_Variables(self->solver);
  for (int i = 1; i <= n; ++i) {
    int c = rimsat2cnf(self, i);
    if (c <= 0) continue;  // selectors have no CNF counterpart
    switch (RimSat_Get_Value(self->solver, i)) {
      case 1: Slist_push(model, PTR_FROM_INT(void *, c)); break;
      case 0: Slist_push(model, PTR_FROM_INT(void *, -c)); break;
      // A variable without a value is left out of the model, so readers must cope with missing
      // variables.
      case -1: break;
      default: error_unreachable_code();
    }
  }
  return model;
}

int rimsat_get_cnf_var(const SatSolver_ptr solver, int solverVar)
{
  return rimsat2cnf(self_of(solver), solverVar);
}

// Reports which assumptions caused the last unsatisfiable answer, translated to CNF literals. The
// list is empty when none took part or the solver has failed.
Slist_ptr rimsat_get_conflicts(const SatSolver_ptr solver)
{
  SatRimsat_ptr self = self_of(solver);
  Slist_ptr conflicts = Slist_create();
  if (self->failed) return conflicts;
  int n = RimSat_Get_Nof_Conflict_Lits(self->solver);
  if (n <= 0) return conflicts;
  std::vector<int> lits((size_t)n);
  RimSat_Get_Conflict_Lits(self->solver, lits.data());
  for (int l : lits) {
    // Group selectors have no CNF literal to report.
    int c = rimsat2cnf(self, l);
    // After a solve by groups the conflict may consist of selectors alone, and the list is then
    // empty.
    if (c != 0) Slist_push(conflicts, PTR_FROM_INT(void *, c));
  }
  return conflicts;
}

// A group is named by its selector variable, so group numbers are positive and need no table of
// their own.
SatSolverGroup rimsat_create_group(const SatIncSolver_ptr solver)
{
  SatRimsat_ptr self = self_of(solver);
  int g = new_selector(self);
  // A spent solver hands out distinct dummy groups: nothing reaches it any
  // more and every solve answers SAT_SOLVER_MEMOUT.
  if (g == 0) g = -2 - self->dummyGroups++;
  // Appended, never prepended, so that the permanent group stays first.
  Olist_append(SAT_SOLVER(solver)->existingGroups, group_item(g));
  return g;
}

void rimsat_destroy_group(const SatIncSolver_ptr solver, SatSolverGroup group)
{
  SatRimsat_ptr self = self_of(solver);
  SatSolver_ptr base = SAT_SOLVER(solver);
  // The permanent group cannot be destroyed: it must remain in the list and has no selector to
  // set.
  if (group == SatSolver_get_permanent_group(base)) return;
  Olist_remove(base->existingGroups, group_item(group));
  // The contradiction mark goes too, otherwise SatSolver_solve_all_groups would keep answering
  // unsatisfiable because of a group that is gone.
  Olist_remove(base->unsatisfiableGroups, group_item(group));
  if (group > 0) {
    // The selector set true satisfies every clause of the group for good.
    int unit = group;
    add_clause(self, &unit, 1);
  }
}

void rimsat_move_to_permanent(const SatIncSolver_ptr solver, SatSolverGroup group)
{
  SatRimsat_ptr self = self_of(solver);
  SatSolver_ptr base = SAT_SOLVER(solver);
  SatSolverGroup permanent = SatSolver_get_permanent_group(base);
  if (group == permanent) return;
  // A contradiction recorded for the group passes to the permanent one. This has to happen before
  // the group's own mark is removed below; the second test avoids a duplicate.
  if (is_unsat_group(self, group) && !is_unsat_group(self, permanent))
    Olist_prepend(base->unsatisfiableGroups, group_item(permanent));
  Olist_remove(base->existingGroups, group_item(group));
  Olist_remove(base->unsatisfiableGroups, group_item(group));
  if (group > 0) {
    // The selector set false makes every clause of the group permanent.
    int unit = -group;
    add_clause(self, &unit, 1);
    // With the selector fixed the clause database can be simplified. That step can fail too, so
    // its result is checked.
    if (!self->failed && RimSat_simplifyDB(self->solver) < 0) note_failure(self);
  }
}

// A nonzero seed, NaN included, sets the seed and the polarity mode. Zero changes the polarity
// mode only and leaves the seed in the solver as it was.
void rimsat_set_random_mode(SatSolver_ptr solver, double seed)
{
  SatRimsat_ptr self = self_of(solver);
  if (seed != 0.0 || std::isnan(seed)) {
    RimSat_Set_Random_Seed(self->solver, seed);
    RimSat_Set_Polarity_Mode(self->solver, 3);
  } else {
    RimSat_Set_Polarity_Mode(self->solver, 2);
  }
}

void rimsat_set_polarity_mode(SatSolver_ptr solver, int mode)
{
  RimSat_Set_Polarity_Mode(self_of(solver)->solver, mode);
}

int rimsat_get_polarity_mode(const SatSolver_ptr solver)
{
  return RimSat_Get_Polarity_Mode(self_of(solver)->solver);
}

// Replaces the finalize of the incremental class, so that the adapter's own tables are released
// before the record is freed, and the record is freed just once.
void rimsat_finalize(Object_ptr object, void *)
{
  SatRimsat_ptr self = SAT_RIMSAT(object);
  sat_rimsat_deinit(self);
  FREE(self);
}

}  // namespace

void sat_rimsat_init(SatRimsat_ptr self, TamrixEnv_ptr env, const char *name)
{
  // Runs first because it fills every slot with placeholders; the assignments below would be lost
  // if it came later.
  sat_inc_solver_init(SAT_INC_SOLVER(self), env, name);
  OBJECT(self)->finalize = rimsat_finalize;
  SatSolver_ptr base = SAT_SOLVER(self);
  base->add = rimsat_add;
  base->set_polarity = rimsat_set_polarity;
  base->set_preferred_variables = rimsat_set_preferred_variables;
  base->clear_preferred_variables = rimsat_clear_preferred_variables;
  base->solve_all_groups = rimsat_solve_all_groups;
  base->solve_all_groups_assume = rimsat_solve_all_groups_assume;
  base->make_model = rimsat_make_model;
  base->get_cnf_var = rimsat_get_cnf_var;
  base->get_conflicts = rimsat_get_conflicts;
  base->set_random_mode = rimsat_set_random_mode;
  base->set_polarity_mode = rimsat_set_polarity_mode;
  base->get_polarity_mode = rimsat_get_polarity_mode;
  SatIncSolver_ptr inc = SAT_INC_SOLVER(self);
  inc->create_group = rimsat_create_group;
  inc->destroy_group = rimsat_destroy_group;
  inc->move_to_permanent_and_destroy_group = rimsat_move_to_permanent;
  // This slot also carries the other group solves: all groups and all but some are reduced to a
  // list and end up here.
  inc->solve_groups = rimsat_solve_groups;
  inc->solve_without_groups = rimsat_solve_without_groups;

  // Only a start value; SatRimsat_create puts the real solver in after this function returns.
  self->solver = nullptr;
  // The record comes from ALLOC, which runs no constructors, so C++ containers are held by pointer
  // and made here with new.
  self->cnf2rimsatDense = new std::vector<int>();
  self->cnf2rimsatSparse = new std::unordered_map<int, int>();
  self->rimsat2cnf = new std::vector<int>();
  self->clauseBufferSize = 10;
  self->clauseBuffer = ALLOC(int, self->clauseBufferSize);
  self->failed = false;
  self->failure = new std::string();
  self->dummyGroups = 0;
}

// Undoes sat_rimsat_init: own buffers and tables, then the solver, and finally the base parts,
// which include the name and the cached lists.
void sat_rimsat_deinit(SatRimsat_ptr self)
{
  FREE(self->clauseBuffer);
  delete self->cnf2rimsatDense;
  delete self->cnf2rimsatSparse;
  delete self->rimsat2cnf;
  delete self->failure;
  RimSat_Delete(self->solver);
  sat_inc_solver_deinit(SAT_INC_SOLVER(self));
}

SatRimsat_ptr SatRimsat_create(TamrixEnv_ptr env, const char *name, bool /*proof*/)
{
  // The solver is made before anything else, so when that fails there is nothing to release and
  // null can be returned directly.
  RimSat_ptr solver = RimSat_Create();
  if (solver == nullptr) return nullptr;
  SatRimsat_ptr self = ALLOC(SatRimsat, 1);
  sat_rimsat_init(self, env, name);
  // From here the adapter owns the solver, and sat_rimsat_deinit deletes it.
  self->solver = solver;
  return self;
}

void SatRimsat_destroy(SatRimsat_ptr self) { SatSolver_destroy(SAT_SOLVER(self)); }
