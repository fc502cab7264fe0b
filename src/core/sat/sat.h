// The SAT solvers the tool can use: their names (option sat_solver) and the
// factory that creates them.
#ifndef QORVY_CORE_SAT_SAT_H
#define QORVY_CORE_SAT_SAT_H

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SatSolver_TAG *SatSolver_ptr;
typedef struct SatIncSolver_TAG *SatIncSolver_ptr;

// A new text naming the available solvers; the caller frees it with free.
char *Sat_GetAvailableSolversString(void);
// The canonical spelling of a solver name (compared ignoring case), or
// null when no such solver is available.
const char *Sat_NormalizeSatSolverName(const char *name);
// Writes the list of available solvers to file.
void Sat_PrintAvailableSolvers(FILE *file);

// A new solver for the name (compared ignoring case), destroyed with
// SatSolver_destroy / SatIncSolver_destroy; null for a name that is not an
// available solver.
SatSolver_ptr Sat_CreateNonIncSolver(TamrixEnv_ptr env, const char *satSolver);
SatIncSolver_ptr Sat_CreateIncSolver(TamrixEnv_ptr env, const char *satSolver);
SatSolver_ptr Sat_CreateNonIncProofSolver(TamrixEnv_ptr env, const char *satSolver);
SatIncSolver_ptr Sat_CreateIncProofSolver(TamrixEnv_ptr env, const char *satSolver);

#endif
