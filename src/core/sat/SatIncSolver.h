// The incremental SAT solver: groups can be created, solved selectively,
// destroyed (their clauses stop counting for good) or made permanent.
#ifndef QORVY_CORE_SAT_SATINCSOLVER_H
#define QORVY_CORE_SAT_SATINCSOLVER_H

#include "core/sat/SatSolver.h"

typedef struct SatIncSolver_TAG *SatIncSolver_ptr;
#define SAT_INC_SOLVER(x) ((SatIncSolver_ptr)(x))

SatSolverGroup SatIncSolver_create_group(const SatIncSolver_ptr self);
void SatIncSolver_destroy_group(const SatIncSolver_ptr self, SatSolverGroup group);
void SatIncSolver_move_to_permanent_and_destroy_group(const SatIncSolver_ptr self,
                                                      SatSolverGroup group);
// The permanent group together with the groups of the Olist (of ints).
SatSolverResult SatIncSolver_solve_groups(const SatIncSolver_ptr self, const Olist_ptr groups);
// Every existing group except those listed.
SatSolverResult SatIncSolver_solve_without_groups(const SatIncSolver_ptr self,
                                                  const Olist_ptr groups);
void SatIncSolver_destroy(SatIncSolver_ptr self);

#endif
