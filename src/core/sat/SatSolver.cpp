// The abstract SAT solver: constant handling, the solve frame (results
// discarded, logging, timing) and the cached model and conflicts. The slots
// of the base class are abstract.
#include "core/sat/SatSolver.h"
#include "core/sat/SatSolver_private.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"
#include "core/utils/utils.h"

namespace {

// These functions fill the slots a concrete solver has to supply. Each stops with the
// unreachable-code report, so an omission shows at the first call.
void abstract_add(const SatSolver_ptr, const Be_Cnf_ptr, SatSolverGroup) { error_unreachable_code(); }
void abstract_set_polarity(const SatSolver_ptr, const Be_Cnf_ptr, int, SatSolverGroup)
{
  error_unreachable_code();
}
SatSolverResult abstract_solve(const SatSolver_ptr) { error_unreachable_code(); }
SatSolverResult abstract_solve_assume(const SatSolver_ptr, Slist_ptr) { error_unreachable_code(); }
// Stands in for both make_model and get_conflicts, which share a signature.
Slist_ptr abstract_list(const SatSolver_ptr) { error_unreachable_code(); }
int abstract_cnf_var(const SatSolver_ptr, int) { error_unreachable_code(); }
void abstract_random_mode(SatSolver_ptr, double) { error_unreachable_code(); }
void abstract_polarity_mode(SatSolver_ptr, int) { error_unreachable_code(); }
int abstract_get_polarity_mode(const SatSolver_ptr) { error_unreachable_code(); }
// Used for the current and the new interpolation group alike.
SatSolverItpGroup abstract_itp_group(SatSolver_ptr) { error_unreachable_code(); }
void *abstract_interpolant(SatSolver_ptr, int, SatSolverItpGroup *, void *)
{
  error_unreachable_code();
}

// Frees the record after its parts. It fits only a plain SatSolver allocation; derived classes
// replace it in their init.
void sat_solver_finalize(Object_ptr object, void *)
{
  SatSolver_ptr self = SAT_SOLVER(object);
  sat_solver_deinit(self);
  FREE(self);
}

OptsHandler_ptr opts_of(const SatSolver_ptr self)
{
  return OPTS_HANDLER(
      TamrixEnv_get_value(EnvObject_get_environment(ENV_OBJECT(self)), ENV_OPTS_HANDLER));
}

Logger_ptr logger_of(const SatSolver_ptr self)
{
  return LOGGER(TamrixEnv_get_value(EnvObject_get_environment(ENV_OBJECT(self)), ENV_LOGGER));
}

// Looks the option up at each call, so a changed verbosity takes effect on solvers that already
// exist.
bool verbose(const SatSolver_ptr self) { return opt_verbose_level_gt(opts_of(self), 0); }

}  // namespace

// Prepares the base part of a solver. Derived inits call it before setting their own slots, since
// it overwrites all of them.
void sat_solver_init(SatSolver_ptr self, TamrixEnv_ptr env, const char *name)
{
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = sat_solver_finalize;
  self->add = abstract_add;
  self->set_polarity = abstract_set_polarity;
  // Preferred variables are optional: null means unsupported, and the public functions test for it
  // before calling.
  self->set_preferred_variables = nullptr;
  self->clear_preferred_variables = nullptr;
  self->solve_all_groups = abstract_solve;
  self->solve_all_groups_assume = abstract_solve_assume;
  self->make_model = abstract_list;
  self->get_cnf_var = abstract_cnf_var;
  self->get_conflicts = abstract_list;
  self->set_random_mode = abstract_random_mode;
  self->set_polarity_mode = abstract_polarity_mode;
  self->get_polarity_mode = abstract_get_polarity_mode;
  self->curr_itp_group = abstract_itp_group;
  self->new_itp_group = abstract_itp_group;
  self->extract_interpolant = abstract_interpolant;

  // The solver keeps its own string, released in sat_solver_deinit; a null name is replaced by a
  // printable one.
  self->name = util_strsav(name != nullptr ? name : "Unknown");
  self->solvingTime = 0;
  // Null means not computed since the last solve, which is different from an empty list.
  self->model = nullptr;
  self->conflicts = nullptr;
  self->existingGroups = Olist_create();
  // The permanent group has to stay the first element, because SatSolver_get_permanent_group reads
  // it from there. New groups must be appended, never put in front.
  Olist_append(self->existingGroups, PTR_FROM_INT(void *, -1));
  self->unsatisfiableGroups = Olist_create();
  self->interpolation = false;
  // Negative stands for no limit, so a new solver runs without one.
  self->conflictBudget = -1;
}

void sat_solver_deinit(SatSolver_ptr self)
{
  FREE(self->name);
  // Cached lists belong to the solver, so they go with it.
  sat_solver_discard_results(self);
  Olist_destroy(self->existingGroups);
  Olist_destroy(self->unsatisfiableGroups);
  // The base part is released last, mirroring the order of sat_solver_init.
  env_object_deinit(ENV_OBJECT(self));
}

// Compares the stored pointers themselves, not what they might point to; an absent item leaves the
// list unchanged.
void sat_solver_RemoveFromList(Olist_ptr list, const void *item)
{
  for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
    if (Oiter_element(it) == item) {
      Olist_delete(list, it, nullptr);
      // Stops at once, since the iterator refers to the element just deleted.
      return;
    }
  }
}

void sat_solver_discard_results(SatSolver_ptr self)
{
  if (self->model != nullptr) {
    Slist_destroy(self->model);
    // Resetting to null makes the next SatSolver_get_model build a new list, and makes a repeated
    // discard harmless.
    self->model = nullptr;
  }
  if (self->conflicts != nullptr) {
    Slist_destroy(self->conflicts);
    self->conflicts = nullptr;
  }
}

void SatSolver_add(const SatSolver_ptr self, const Be_Cnf_ptr cnf, SatSolverGroup group)
{
  // A constant has no formula literal, and adding clauses alone does not claim that the formula
  // holds. Constants take effect only in SatSolver_set_polarity.
  if (Be_Cnf_GetFormulaLiteral(cnf) == BE_CNF_CONSTANT_LITERAL) return;
  self->add(self, cnf, group);
}

// Non-constant formulas go straight to the slot. Constants are decided here, because there is no
// literal that could be forced.
void SatSolver_set_polarity(const SatSolver_ptr self, const Be_Cnf_ptr cnf, int polarity,
                            SatSolverGroup group)
{
  if (Be_Cnf_GetFormulaLiteral(cnf) != BE_CNF_CONSTANT_LITERAL) {
    self->set_polarity(self, cnf, polarity, group);
    return;
  }
  // A constant without clauses is true, one with clauses is false. Forcing true with polarity -1
  // gives 1 * -1 = -1, a contradiction; forcing false with polarity -1 gives -1 * -1 = 1, which
  // asks nothing of the solver.
  int value = Slist_is_empty(Be_Cnf_GetClausesList(cnf)) ? 1 : -1;
  if (value * polarity == 1) {
    if (verbose(self)) Logger_log(logger_of(self), "The true constant has been added to a solver\n");
    return;
  }
  if (verbose(self)) Logger_log(logger_of(self), "The false constant has been added to a solver\n");
  // Once an interpolation group has been requested, the contradiction is passed to the concrete
  // solver instead of being recorded only in the list here.
  if (self->interpolation) {
    self->set_polarity(self, cnf, polarity, group);
    return;
  }
  void *g = PTR_FROM_INT(void *, group);
  // The mark lives outside the clauses, so solves must consult this list. Each group is entered
  // once, however often it is contradicted.
  if (!Olist_contains(self->unsatisfiableGroups, g)) Olist_prepend(self->unsatisfiableGroups, g);
}

void SatSolver_set_preferred_variables(const SatSolver_ptr self, Slist_ptr cnfVars)
{
  // Solvers may leave this slot null, hence the test that the other wrappers do without.
  if (self->set_preferred_variables == nullptr) error_unreachable_code();
  self->set_preferred_variables(self, cnfVars);
}

void SatSolver_clear_preferred_variables(const SatSolver_ptr self)
{
  if (self->clear_preferred_variables == nullptr) error_unreachable_code();
  self->clear_preferred_variables(self);
}

// The frame of every solve: results discarded, logs, CPU time.
template <class Solve>
static SatSolverResult solve_frame(const SatSolver_ptr self, Solve &&solve)
{
  // Must come before solving: otherwise SatSolver_get_model would go on returning the list cached
  // for an earlier answer.
  sat_solver_discard_results(self);
  // Read once, so the opening and closing messages appear together or not at all.
  bool v = verbose(self);
  if (v) Logger_log(logger_of(self), "Invoking solver '%s'...\n", self->name);
  long start = util_cpu_time();
  SatSolverResult res = solve();
  // Holds this solve alone, not a running total. The log divides by 1000, so 2500 is shown as 2.5
  // seconds.
  self->solvingTime = util_cpu_time() - start;
  if (v)
    Logger_log(logger_of(self), "Solver '%s' returned after %f secs \n", self->name,
               (double)self->solvingTime / 1000.0);
  return res;
}

// One contradicted group makes the conjunction of all groups unsatisfiable, so the slot is not
// called then. The check sits inside the frame, so this answer too discards old results and sets
// the time.
SatSolverResult SatSolver_solve_all_groups(const SatSolver_ptr self)
{
  return solve_frame(self, [&] {
    if (!Olist_is_empty(self->unsatisfiableGroups)) return SAT_SOLVER_UNSATISFIABLE_PROBLEM;
    return self->solve_all_groups(self);
  });
}

SatSolverResult SatSolver_solve_all_groups_assume(const SatSolver_ptr self,
                                                  Slist_ptr assumptions)
{
  // The list of contradicted groups is not consulted here, so the concrete slot has to check the
  // groups it involves.
  return solve_frame(self, [&] { return self->solve_all_groups_assume(self, assumptions); });
}

// Used by the incremental solver's solve operations.
SatSolverResult sat_solver_solve_frame_groups(const SatSolver_ptr self,
                                              SatSolverResult (*solve)(const SatSolver_ptr,
                                                                       const Olist_ptr),
                                              const Olist_ptr groups)
{
  return solve_frame(self, [&] { return solve(self, groups); });
}

// Built on first request from the state the solver is in at that moment, then cached. Repeated
// calls return the same list, which the caller must not destroy.
Slist_ptr SatSolver_get_model(const SatSolver_ptr self)
{
  if (self->model == nullptr) self->model = self->make_model(self);
  return self->model;
}

// Works like SatSolver_get_model: one list per solve, made on demand and owned by the solver.
Slist_ptr SatSolver_get_conflicts(const SatSolver_ptr self)
{
  if (self->conflicts == nullptr) self->conflicts = self->get_conflicts(self);
  return self->conflicts;
}

SatSolverGroup SatSolver_get_permanent_group(const SatSolver_ptr self)
{
  // Relies on the permanent group being the first element, as sat_solver_init puts it.
  return PTR_TO_INT(Oiter_element(Olist_first(self->existingGroups)));
}

int SatSolver_get_cnf_var(const SatSolver_ptr self, int solverVar)
{
  return self->get_cnf_var(self, solverVar);
}

void SatSolver_set_random_mode(SatSolver_ptr self, double seed) { self->set_random_mode(self, seed); }
void SatSolver_set_polarity_mode(SatSolver_ptr self, int mode) { self->set_polarity_mode(self, mode); }
int SatSolver_get_polarity_mode(const SatSolver_ptr self) { return self->get_polarity_mode(self); }
SatSolverItpGroup SatSolver_curr_itp_group(SatSolver_ptr self) { return self->curr_itp_group(self); }

SatSolverItpGroup SatSolver_new_itp_group(SatSolver_ptr self)
{
  // From now on SatSolver_set_polarity hands contradicting constants to the solver. Nothing in
  // this class resets the flag.
  self->interpolation = true;
  return self->new_itp_group(self);
}

void *SatSolver_extract_interpolant(SatSolver_ptr self, int nof_ga_groups,
                                    SatSolverItpGroup *ga_groups, void *userData)
{
  return self->extract_interpolant(self, nof_ga_groups, ga_groups, userData);
}

const char *SatSolver_get_name(const SatSolver_ptr self) { return self->name; }
long SatSolver_get_last_solving_time(const SatSolver_ptr self) { return self->solvingTime; }
void SatSolver_set_conflict_budget(SatSolver_ptr self, long conflicts)
{
  // Any negative request is stored as -1, so -20 reads back as -1. Zero is kept as an empty pool,
  // which is not the same as no limit.
  self->conflictBudget = conflicts < 0 ? -1 : conflicts;
}
long SatSolver_get_conflict_budget(const SatSolver_ptr self) { return self->conflictBudget; }

// A null solver is accepted and ignored.
void SatSolver_destroy(SatSolver_ptr self)
{
  if (self == nullptr) return;
  bool v = verbose(self);
  // Fetched before the object goes, because the lookup needs the solver's environment and the last
  // message is logged after the solver is freed.
  Logger_ptr logger = logger_of(self);
  if (v) Logger_log(logger, "Destroying a SAT solver instance '%s'\n", self->name);
  Object_destroy(OBJECT(self), nullptr);
  if (v) Logger_log(logger, "Done\n");
}
