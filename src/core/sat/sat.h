// The SAT solvers the tool can use: their names (option sat_solver) and the
// factory that creates them.
#ifndef QORVY_CORE_SAT_SAT_H
#define QORVY_CORE_SAT_SAT_H

#include <cstdio>

#include "core/opt/opt.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SatSolver_TAG *SatSolver_ptr;
typedef struct SatIncSolver_TAG *SatIncSolver_ptr;

// The names of the available solvers (Sat_NormalizeSatSolverName and the
// rest) are the values option sat_solver accepts, in core/opt/opt.h.

// A new solver for the name (compared ignoring case), destroyed with
// SatSolver_destroy / SatIncSolver_destroy; null for a name that is not an
// available solver.
SatSolver_ptr Sat_CreateNonIncSolver(TamrixEnv_ptr env, const char *satSolver);
SatIncSolver_ptr Sat_CreateIncSolver(TamrixEnv_ptr env, const char *satSolver);
SatSolver_ptr Sat_CreateNonIncProofSolver(TamrixEnv_ptr env, const char *satSolver);
SatIncSolver_ptr Sat_CreateIncProofSolver(TamrixEnv_ptr env, const char *satSolver);

#endif
