// The record and slots of SatIncSolver, for the classes that build on it.
#ifndef QORVY_CORE_SAT_SATINCSOLVER_PRIVATE_H
#define QORVY_CORE_SAT_SATINCSOLVER_PRIVATE_H

#include "core/sat/SatIncSolver.h"
#include "core/sat/SatSolver_private.h"

typedef struct SatIncSolver_TAG {
  // The base record comes first, so one address serves as both SatSolver and SatIncSolver, which
  // the cast macros depend on.
  INHERITS_FROM(SatSolver);

  // sat_inc_solver_init fills these slots with stopping placeholders; a concrete class overwrites
  // them after calling it.
  SatSolverGroup (*create_group)(const SatIncSolver_ptr self);
  void (*destroy_group)(const SatIncSolver_ptr self, SatSolverGroup group);
  void (*move_to_permanent_and_destroy_group)(const SatIncSolver_ptr self,
                                              SatSolverGroup group);
  SatSolverResult (*solve_groups)(const SatIncSolver_ptr self, const Olist_ptr groups);
  SatSolverResult (*solve_without_groups)(const SatIncSolver_ptr self, const Olist_ptr groups);
} SatIncSolver;

// Called from the init of a derived class, on memory already allocated; deinit frees the parts but
// not the record.
void sat_inc_solver_init(SatIncSolver_ptr self, TamrixEnv_ptr env, const char *name);
void sat_inc_solver_deinit(SatIncSolver_ptr self);

#endif
