// The abstract SAT solver every SAT-based engine talks to: problems arrive
// as Be_Cnf records and are added to clause groups (the permanent group -1
// always exists); the solver keeps the model and conflicts of the last
// solve, times every solve and handles constant formulas itself.
#ifndef QORVY_CORE_SAT_SATSOLVER_H
#define QORVY_CORE_SAT_SATSOLVER_H

#include "core/be/be.h"
#include "core/utils/object.h"

typedef struct Slist_TAG *Slist_ptr;
typedef struct Olist_TAG *Olist_ptr;

typedef struct SatSolver_TAG *SatSolver_ptr;
#define SAT_SOLVER(x) ((SatSolver_ptr)(x))

// Answers of a solve. 0 and 1 mean the answer is unknown (time or memory
// ran out, or the solver failed); only 2 and 3 are verdicts.
typedef enum SatSolverResult_TAG {
  SAT_SOLVER_TIMEOUT = 0,
  SAT_SOLVER_MEMOUT = 1,
  SAT_SOLVER_SATISFIABLE_PROBLEM = 2,
  SAT_SOLVER_UNSATISFIABLE_PROBLEM = 3
} SatSolverResult;

// A clause group; the permanent group is -1, others are chosen by the
// concrete solver.
typedef int SatSolverGroup;
typedef int SatSolverItpGroup;

// Adds the clauses of a non-constant cnf to the group; a constant adds
// nothing.
void SatSolver_add(const SatSolver_ptr self, const Be_Cnf_ptr cnf, SatSolverGroup group);
// Forces the formula of cnf true (polarity 1) or false (-1) in the group. A
// constant that contradicts the polarity marks the group unsatisfiable.
void SatSolver_set_polarity(const SatSolver_ptr self, const Be_Cnf_ptr cnf, int polarity,
                            SatSolverGroup group);
// CNF variables (an Slist of ints) to decide first.
void SatSolver_set_preferred_variables(const SatSolver_ptr self, Slist_ptr cnfVars);
void SatSolver_clear_preferred_variables(const SatSolver_ptr self);
SatSolverResult SatSolver_solve_all_groups(const SatSolver_ptr self);
// Solves the permanent group under CNF literals assumed for this call only.
SatSolverResult SatSolver_solve_all_groups_assume(const SatSolver_ptr self,
                                                  Slist_ptr assumptions);
// The model of the last satisfiable solve: CNF literals, one per CNF
// variable the solver knows. Owned by the solver, valid until the next
// solve.
Slist_ptr SatSolver_get_model(const SatSolver_ptr self);
// The assumption literals responsible for the last unsatisfiable answer.
// Owned by the solver, valid until the next solve.
Slist_ptr SatSolver_get_conflicts(const SatSolver_ptr self);
SatSolverGroup SatSolver_get_permanent_group(const SatSolver_ptr self);
// The CNF literal of a solver literal (0 when it has none).
int SatSolver_get_cnf_var(const SatSolver_ptr self, int solverVar);
void SatSolver_set_random_mode(SatSolver_ptr self, double seed);
void SatSolver_set_polarity_mode(SatSolver_ptr self, int mode);
int SatSolver_get_polarity_mode(const SatSolver_ptr self);
// Interpolation has no implementation in the system: these stop with the
// unreachable-code report.
SatSolverItpGroup SatSolver_curr_itp_group(SatSolver_ptr self);
SatSolverItpGroup SatSolver_new_itp_group(SatSolver_ptr self);
void *SatSolver_extract_interpolant(SatSolver_ptr self, int nof_ga_groups,
                                    SatSolverItpGroup *ga_groups, void *userData);
const char *SatSolver_get_name(const SatSolver_ptr self);
// A pool of conflicts that later solves draw from; negative (the default)
// sets no limit. A solve that spends what is left answers SAT_SOLVER_TIMEOUT
// and leaves the solver usable. A solver that counts no conflicts solves to
// the end.
void SatSolver_set_conflict_budget(SatSolver_ptr self, long conflicts);
// What is left of the pool; negative when there is no limit.
long SatSolver_get_conflict_budget(const SatSolver_ptr self);
// CPU time of the last solve, in milliseconds.
long SatSolver_get_last_solving_time(const SatSolver_ptr self);
void SatSolver_destroy(SatSolver_ptr self);

#endif
