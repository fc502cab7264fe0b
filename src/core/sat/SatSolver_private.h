// The record and slots of SatSolver, for the classes that build on it.
#ifndef QORVY_CORE_SAT_SATSOLVER_PRIVATE_H
#define QORVY_CORE_SAT_SATSOLVER_PRIVATE_H

#include "core/sat/SatSolver.h"
#include "core/utils/object_private.h"

typedef struct SatSolver_TAG {
  INHERITS_FROM(EnvObject);

  char *name;
  long solvingTime;
  Slist_ptr model;
  Slist_ptr conflicts;
  Olist_ptr existingGroups;      // the permanent group first
  Olist_ptr unsatisfiableGroups;  // groups given the false constant
  bool interpolation;
  long conflictBudget;  // the pool solves draw from; negative: no limit

  // Slots, in this order after finalize and copy.
  void (*add)(const SatSolver_ptr self, const Be_Cnf_ptr cnf, SatSolverGroup group);
  void (*set_polarity)(const SatSolver_ptr self, const Be_Cnf_ptr cnf, int polarity,
                       SatSolverGroup group);
  void (*set_preferred_variables)(const SatSolver_ptr self, Slist_ptr cnfVars);
  void (*clear_preferred_variables)(const SatSolver_ptr self);
  SatSolverResult (*solve_all_groups)(const SatSolver_ptr self);
  SatSolverResult (*solve_all_groups_assume)(const SatSolver_ptr self, Slist_ptr assumptions);
  Slist_ptr (*make_model)(const SatSolver_ptr self);
  int (*get_cnf_var)(const SatSolver_ptr self, int solverVar);
  Slist_ptr (*get_conflicts)(const SatSolver_ptr self);
  void (*set_random_mode)(SatSolver_ptr self, double seed);
  void (*set_polarity_mode)(SatSolver_ptr self, int mode);
  int (*get_polarity_mode)(const SatSolver_ptr self);
  SatSolverItpGroup (*curr_itp_group)(SatSolver_ptr self);
  SatSolverItpGroup (*new_itp_group)(SatSolver_ptr self);
  void *(*extract_interpolant)(SatSolver_ptr self, int nof_ga_groups,
                               SatSolverItpGroup *ga_groups, void *userData);
} SatSolver;

void sat_solver_init(SatSolver_ptr self, TamrixEnv_ptr env, const char *name);
void sat_solver_deinit(SatSolver_ptr self);
// Removes the first occurrence of item.
void sat_solver_RemoveFromList(Olist_ptr list, const void *item);
// Forgets the model and conflicts of the last solve.
void sat_solver_discard_results(SatSolver_ptr self);
// Runs solve(self, groups) inside the frame of every solve (results
// discarded, logs, CPU time).
SatSolverResult sat_solver_solve_frame_groups(const SatSolver_ptr self,
                                              SatSolverResult (*solve)(const SatSolver_ptr,
                                                                       const Olist_ptr),
                                              const Olist_ptr groups);

#endif
