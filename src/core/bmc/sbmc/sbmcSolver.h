// The solver wrapper of incremental SBMC: one incremental SAT solver with
// its permanent group and at most one volatile group for the constraints
// of the current bound; a flag selects the group that forced BEs go to.
#ifndef QORVY_CORE_BMC_SBMC_SBMCSOLVER_H
#define QORVY_CORE_BMC_SBMC_SBMCSOLVER_H

#include <vector>

#include "core/be/be.h"
#include "core/sat/SatIncSolver.h"
#include "core/sat/SatSolver.h"
#include "core/utils/Slist.h"

typedef struct BeEnc_TAG *BeEnc_ptr;

typedef struct sbmc_MetaSolver_TAG {
  BeEnc_ptr be_enc;
  char using_volatile_group;
  SatIncSolver_ptr solver;
  SatSolverGroup permanent_group;
  SatSolverGroup volatile_group;
  bool has_volatile_group;
} sbmc_MetaSolver;

// The solver named by option sat_solver, the permanent group selected; none
// after "Incremental sat solver '%s' is not available.\n".
sbmc_MetaSolver *sbmc_MS_create(BeEnc_ptr be_enc);
void sbmc_MS_destroy(sbmc_MetaSolver *ms);
SatIncSolver_ptr sbmc_MS_get_solver(sbmc_MetaSolver *ms);
// Inlined, converted with polarity 1, added to the selected group and
// forced true there.
void sbmc_MS_force_true(sbmc_MetaSolver *ms, be_ptr be_constraint);
void sbmc_MS_force_constraint_list(sbmc_MetaSolver *ms, const std::vector<be_ptr> &list);
void sbmc_MS_create_volatile_group(sbmc_MetaSolver *ms);
void sbmc_MS_destroy_volatile_group(sbmc_MetaSolver *ms);
void sbmc_MS_goto_volatile_group(sbmc_MetaSolver *ms);
void sbmc_MS_goto_permanent_group(sbmc_MetaSolver *ms);
void sbmc_MS_switch_to_volatile_group(sbmc_MetaSolver *ms);
void sbmc_MS_switch_to_permanent_group(sbmc_MetaSolver *ms);
SatSolverResult sbmc_MS_solve(sbmc_MetaSolver *ms);
// Assumptions: signed CNF literals; the permanent group only.
SatSolverResult sbmc_MS_solve_assume(sbmc_MetaSolver *ms, Slist_ptr assumptions);
// Owned by the solver, valid until the next solve.
Slist_ptr sbmc_MS_get_model(sbmc_MetaSolver *ms);
Slist_ptr sbmc_MS_get_conflicts(sbmc_MetaSolver *ms);

#endif /* QORVY_CORE_BMC_SBMC_SBMCSOLVER_H */
