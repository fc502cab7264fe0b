/* Flat function interface of the built-in SAT solver, the only way the
 * framework reaches it. External literals are non-zero signed integers:
 * x names solver variable |x| - 1, positive when x > 0; variables are known
 * outside as 1..RimSat_Nof_Variables. Every variable made here is frozen,
 * so the simplifier never eliminates one.
 *
 * Failures never leave these functions as exceptions: running out of
 * memory or a bad argument stores a message (RimSat_Get_Error) and the call
 * answers -1 (NULL for RimSat_Create). After running out of memory the
 * handle is spent: every later call that creates, adds, simplifies, solves
 * or reads the model answers -1; RimSat_Delete still frees it. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RimSat_Solver* RimSat_ptr;

/* A new solver in polarity mode 1; NULL when memory runs out. The caller
 * owns it and frees it with RimSat_Delete (NULL is ignored). */
RimSat_ptr RimSat_Create(void);
void RimSat_Delete(RimSat_ptr solver);

/* The external index (>= 1) of a new frozen decision variable, or -1. */
int RimSat_New_Variable(RimSat_ptr solver);
int RimSat_Nof_Variables(RimSat_ptr solver);
/* Stored problem clauses (two literals or more; units are assignments). */
int RimSat_Nof_Clauses(RimSat_ptr solver);

/* 1 while the clause set may be satisfiable, 0 once it is known
 * unsatisfiable, -1 on failure (a zero literal or an unknown variable, or
 * no memory). */
int RimSat_Add_Clause(RimSat_ptr solver, const int* clause_lits, int num_lits);
/* Level-0 simplification: 1 consistent, 0 inconsistent, -1 failure. */
int RimSat_simplifyDB(RimSat_ptr solver);

/* 1 satisfiable, 0 unsatisfiable, -1 undetermined or failed. Callers must
 * keep -1 apart from 0: it never means unsatisfiable. A solve stopped by the
 * conflict budget answers -1 with RimSat_Stopped_At_Budget 1 and leaves the
 * handle usable. */
int RimSat_Solve(RimSat_ptr solver);
int RimSat_Solve_Assume(RimSat_ptr solver, int nof_assumptions, const int* assumptions);

/* At most this many conflicts in each later solve; a negative count (the
 * default) sets no limit. */
void RimSat_Set_Conflict_Budget(RimSat_ptr solver, long long conflicts);
/* 1 when the last solve stopped at the conflict budget, else 0. */
int RimSat_Stopped_At_Budget(RimSat_ptr solver);
/* The conflicts met by every solve on this handle so far. */
long long RimSat_Nof_Conflicts(RimSat_ptr solver);

/* 1 or 0 from the model of the last solve; -1 when the index is out of
 * range, the last solve did not answer 1, or the variable was created
 * after it. */
int RimSat_Get_Value(RimSat_ptr solver, int var_num);

/* After an answer 0 under assumptions: the responsible assumptions, as the
 * caller passed them, first the one found false, then the earlier ones it
 * depends on, latest first. The array must hold
 * RimSat_Get_Nof_Conflict_Lits entries. */
int RimSat_Get_Nof_Conflict_Lits(RimSat_ptr solver);
void RimSat_Get_Conflict_Lits(RimSat_ptr solver, int* conflict_lits);

/* 0: branch true first, 1: false first, 3: random sign, anything else:
 * the saved phase (reads back as 2). */
void RimSat_Set_Polarity_Mode(RimSat_ptr solver, int mode);
int RimSat_Get_Polarity_Mode(RimSat_ptr solver);
void RimSat_Set_Random_Seed(RimSat_ptr solver, double seed);

/* Takes the zero-based solver variable (external index - 1); duplicates
 * are kept. An unknown variable is refused (see RimSat_Get_Error). */
void RimSat_Set_Preferred_Variable(RimSat_ptr solver, int var_num);
void RimSat_Clear_Preferred_Variables(RimSat_ptr solver);

/* The message of the last failure on this handle, or NULL. Owned by the
 * handle; valid until the next call on it. */
const char* RimSat_Get_Error(RimSat_ptr solver);

#ifdef __cplusplus
}
#endif
