// The record of the RimSat adapter.
#ifndef QORVY_CORE_SAT_SOLVERS_SATRIMSAT_PRIVATE_H
#define QORVY_CORE_SAT_SOLVERS_SATRIMSAT_PRIVATE_H

#include "core/sat/SatIncSolver_private.h"
#include "core/sat/solvers/SatRimsat.h"
#include "rimsat/rimsat.h"

#include <string>
#include <unordered_map>
#include <vector>

typedef struct SatRimsat_TAG {
  INHERITS_FROM(SatIncSolver);

  RimSat_ptr solver;
  // CNF variable -> solver variable: an array for the usual dense numbers,
  // a hash beyond it; solver variable -> CNF variable (0: none, such as a
  // group selector).
  std::vector<int> *cnf2rimsatDense;
  std::unordered_map<int, int> *cnf2rimsatSparse;
  std::vector<int> *rimsat2cnf;
  int *clauseBuffer;
  int clauseBufferSize;
  // Set once the solver failed (it is spent then): every later solve
  // answers SAT_SOLVER_MEMOUT and nothing more reaches the solver.
  bool failed;
  std::string *failure;
  int dummyGroups;  // groups handed out after the failure
} SatRimsat;

void sat_rimsat_init(SatRimsat_ptr self, TamrixEnv_ptr env, const char *name);
void sat_rimsat_deinit(SatRimsat_ptr self);

#endif
