// Names of the SAT solvers the tool can use (option sat_solver).
#ifndef QORVY_CORE_SAT_SAT_H
#define QORVY_CORE_SAT_SAT_H

#include <cstdio>

// A new text naming the available solvers; the caller frees it with free.
char *Sat_GetAvailableSolversString(void);
// The canonical spelling of a solver name (compared ignoring case), or
// null when no such solver is available.
const char *Sat_NormalizeSatSolverName(const char *name);
// Writes the list of available solvers to file.
void Sat_PrintAvailableSolvers(FILE *file);

#endif
