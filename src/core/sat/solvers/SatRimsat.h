// The built-in CDCL solver behind the incremental SAT-solver interface.
// Clause groups are selector variables: a clause C of group g is given to
// the solver as (C OR g) and the group is switched on by assuming NOT g.
#ifndef QORVY_CORE_SAT_SOLVERS_SATRIMSAT_H
#define QORVY_CORE_SAT_SOLVERS_SATRIMSAT_H

#include "core/sat/SatIncSolver.h"

typedef struct SatRimsat_TAG *SatRimsat_ptr;
#define SAT_RIMSAT(x) ((SatRimsat_ptr)(x))

// A new solver (destroyed with SatRimsat_destroy or SatSolver_destroy);
// proof is accepted and changes nothing. Null when the solver cannot be
// made (no memory).
SatRimsat_ptr SatRimsat_create(TamrixEnv_ptr env, const char *name, bool proof);
void SatRimsat_destroy(SatRimsat_ptr self);

#endif
