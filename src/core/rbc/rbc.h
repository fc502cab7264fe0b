// Reduced Boolean circuits: propositional formulas as handles into a shared,
// hash-consed DAG whose vertices are the constant true, variables, AND, IFF
// and ITE. Negation is bit 0 of the handle; every constructor simplifies
// locally before it looks the vertex up, so trivially equal formulas are the
// same handle. One Rbc_Manager owns the DAG, the variables and the numbering
// of CNF variables that persists across conversions.
#ifndef QORVY_CORE_RBC_RBC_H
#define QORVY_CORE_RBC_RBC_H

#include "core/dag/dag.h"

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Slist_TAG *Slist_ptr;

// A circuit: a vertex pointer whose bit 0 is the complement flag.
typedef Dag_Vertex *Rbc;
typedef struct Rbc_Manager Rbc_Manager;

// Vertex symbols.
enum {
  RBCTOP = 0,  // the constant true, no sons
  RBCVAR = 1,  // a variable, data = its index
  RBCAND = 2,  // two sons in increasing order
  RBCIFF = 3,  // two uncomplemented sons in increasing order
  RBCITE = 4   // condition, then, else
};

// Marks an index that a substitution must not meet, and the formula literal
// of a constant formula.
#define RBC_INVALID_SUBST 2147483647
#define RBC_CONSTANT_LITERAL 2147483647

// ---- Manager -------------------------------------------------------------------

// Null when varCapacity < 0. Freed with Rbc_ManagerFree.
Rbc_Manager *Rbc_ManagerAlloc(TamrixEnv_ptr environment, int varCapacity);
// Grows the variable table to n entries when it is smaller.
void Rbc_ManagerReserve(Rbc_Manager *manager, int n);
int Rbc_ManagerCapacity(Rbc_Manager *manager);
TamrixEnv_ptr Rbc_ManagerGetEnvironment(Rbc_Manager *manager);
Dag_DfsFunctions *Rbc_ManagerGetDfsCleanFun(Rbc_Manager *manager);
// Forgets the fresh CNF numbering of vertices; circuits, variables and the
// numbers of kept variables stay, and later numbers never reuse old ones.
void Rbc_ManagerReset(Rbc_Manager *manager);
// Collects unmarked circuits no other circuit uses. Null does nothing.
void Rbc_ManagerGC(Rbc_Manager *manager);
// Frees the manager with every circuit, map and cached inlining result.
void Rbc_ManagerFree(Rbc_Manager *manager);
// Number of variables created so far.
int Rbc_ManagerGetVarCount(Rbc_Manager *manager);
Dag_Manager *Rbc_ManagerGetDagManager(Rbc_Manager *manager);

void Rbc_pkg_init(void);
void Rbc_pkg_quit(void);

// ---- Constants and variables -------------------------------------------------

Rbc Rbc_GetOne(Rbc_Manager *manager);
Rbc Rbc_GetZero(Rbc_Manager *manager);
bool Rbc_IsConstant(Rbc_Manager *manager, Rbc f);
// The variable of index >= 0, made on first request (growing the table to
// index + 1 entries when needed); never complemented, never collected.
Rbc Rbc_GetIthVar(Rbc_Manager *manager, int index);

// ---- Constructors (sign 1 complements the simplified result) ----------------

Rbc Rbc_MakeNot(Rbc_Manager *manager, Rbc f);
// A null right operand gives the left one.
Rbc Rbc_MakeAnd(Rbc_Manager *manager, Rbc left, Rbc right, int sign);
Rbc Rbc_MakeOr(Rbc_Manager *manager, Rbc left, Rbc right, int sign);
Rbc Rbc_MakeIff(Rbc_Manager *manager, Rbc left, Rbc right, int sign);
Rbc Rbc_MakeXor(Rbc_Manager *manager, Rbc left, Rbc right, int sign);
Rbc Rbc_MakeIte(Rbc_Manager *manager, Rbc i, Rbc t, Rbc e, int sign);

// ---- Inspection ------------------------------------------------------------------

// The first (last) son as stored, without f's complement applied; f itself
// for a vertex without sons.
Rbc Rbc_GetLeftOpnd(Rbc f);
Rbc Rbc_GetRightOpnd(Rbc f);
// The variable index (of a variable, complemented or not), else -1.
int Rbc_GetVarIndex(Rbc f);
bool Rbc_is_top(Rbc f);
bool Rbc_is_var(Rbc f);
bool Rbc_is_and(Rbc f);
bool Rbc_is_iff(Rbc f);
bool Rbc_is_ite(Rbc f);
// Marked circuits survive Rbc_ManagerGC.
void Rbc_Mark(Rbc_Manager *manager, Rbc f);
int Rbc_Unmark(Rbc_Manager *manager, Rbc f);

// ---- Traversal -------------------------------------------------------------------

void Rbc_Dfs_exported(Rbc f, Dag_DfsFunctions *dfsFunctions, void *data,
                      Rbc_Manager *manager);
void Rbc_Dfs_clean_exported(Rbc f, Rbc_Manager *manager);
// A new Slist (the caller destroys it) of the variable circuits in f, each
// once, in the order a traversal leaves them; empty for a constant. With
// reset, a clean traversal runs first.
Slist_ptr RbcUtils_get_dependencies(Rbc_Manager *manager, Rbc f, bool reset);

// ---- Substitution and shifting (rebuilt through the constructors) ----------

// Variable i becomes variable i + shift.
Rbc Rbc_Shift(Rbc_Manager *manager, Rbc f, int shift);
// Variable i becomes log2phy[phy2log[i] + shift].
Rbc Rbc_LogicalShift(Rbc_Manager *manager, Rbc f, int shift, const int *log2phy,
                     const int *phy2log);
// Variable i becomes subst[i]; RBC_INVALID_SUBST met is an internal error.
Rbc Rbc_Subst(Rbc_Manager *manager, Rbc f, const int *subst);
// Variable i becomes log2phy[subst[phy2log[i]]].
Rbc Rbc_LogicalSubst(Rbc_Manager *manager, Rbc f, const int *subst,
                     const int *log2phy, const int *phy2log);
// Variable i becomes the circuit substRbc[i] (constants are returned as
// they are).
Rbc Rbc_SubstRbc(Rbc_Manager *manager, Rbc f, Rbc *substRbc);
// Variable i becomes substRbc[phy2log[i]].
Rbc Rbc_LogicalSubstRbc(Rbc_Manager *manager, Rbc f, Rbc *substRbc,
                        const int *phy2log);

// ---- CNF conversion ------------------------------------------------------------

typedef enum Rbc2CnfAlgorithm {
  RBC_INVALID_CONVERSION = 0,
  RBC_TSEITIN_CONVERSION = 1,
  RBC_SHERIDAN_CONVERSION = 2
} Rbc2CnfAlgorithm;

// Converts f with the algorithm of option rbc_rbc2cnf_algorithm, pushing
// clauses (malloc'ed zero-terminated int arrays, owned by the caller) on
// clauses and the CNF variables of f's circuit variables on vars. *literal
// receives the formula literal (RBC_CONSTANT_LITERAL for a constant: true
// gives no clause, false one empty clause). polarity (1, 0, -1) matters to
// "sheridan" only. Returns the largest CNF variable handed out (0 for a
// constant).
int Rbc_Convert2Cnf(Rbc_Manager *manager, Rbc f, int polarity, Slist_ptr clauses,
                    Slist_ptr vars, int *literal);
int Rbc_Convert2CnfSimple(Rbc_Manager *manager, Rbc f, Slist_ptr clauses,
                          Slist_ptr vars, int *literal);
int Rbc_Convert2CnfCompact(Rbc_Manager *manager, Rbc f, int polarity,
                           Slist_ptr clauses, Slist_ptr vars, int *literal);
// The CNF variable of the vertex (bit 0 ignored), numbering it on first
// request; RBC_NO_VERTEX gives a new variable that stands for no vertex.
#define RBC_NO_VERTEX ((Rbc) nullptr)
int Rbc_get_node_cnf(Rbc_Manager *manager, Rbc vertex, int *counter);
// The CNF variable of circuit variable index (made if missing), 0 while
// none was assigned.
int Rbc_RbcIndex2CnfVar(Rbc_Manager *manager, int index);
// The circuit variable index of a CNF variable, -1 when it is unknown or
// stands for no variable.
int Rbc_CnfVar2RbcIndex(Rbc_Manager *manager, int cnfVar);

const char *Rbc_CnfConversionAlgorithm2Str(Rbc2CnfAlgorithm alg);
Rbc2CnfAlgorithm Rbc_CnfConversionAlgorithmFromStr(const char *name);
const char *Rbc_CnfGetValidRbc2CnfAlgorithms(void);

// ---- Output ----------------------------------------------------------------------

void Rbc_OutputSexpr(Rbc_Manager *manager, Rbc f, FILE *stream);
void Rbc_OutputDaVinci(Rbc_Manager *manager, Rbc f, FILE *stream);
void Rbc_OutputGdl(Rbc_Manager *manager, Rbc f, FILE *stream);
void Rbc_PrintStats(Rbc_Manager *manager, int clustSz, FILE *stream);

#endif
