// The Boolean-expression layer: the interface through which SAT-based
// engines build, combine, shift, inline, dump and convert propositional
// formulas. A Be_Manager wraps one circuit manager (the only kind), so a
// be_ptr is an Rbc handle.
//
// Numbering: a be index is a circuit variable index (0, 1, ...); a be
// literal is index + 1 for the variable and -(index + 1) for its negation; a
// CNF literal is a signed CNF variable (0: none).
#ifndef QORVY_CORE_BE_BE_H
#define QORVY_CORE_BE_BE_H

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Slist_TAG *Slist_ptr;

typedef struct be_TAG *be_ptr;
typedef struct Be_Manager_TAG *Be_Manager_ptr;
typedef struct Be_Cnf_TAG *Be_Cnf_ptr;

// Conversions between the wrapped representation and expressions.
typedef be_ptr (*Be_Spec2BeFun)(Be_Manager_ptr manager, void *spec);
typedef void *(*Be_Be2SpecFun)(Be_Manager_ptr manager, be_ptr be);

// The formula literal of a constant expression.
#define BE_CNF_CONSTANT_LITERAL 2147483647

// ---- Managers ----------------------------------------------------------------

Be_Manager_ptr Be_Manager_Create(TamrixEnv_ptr environment, void *specManager,
                                 Be_Spec2BeFun spec2be, Be_Be2SpecFun be2spec);
// Frees the record only (null is ignored).
void Be_Manager_Delete(Be_Manager_ptr self);
TamrixEnv_ptr Be_Manager_GetEnvironment(Be_Manager_ptr self);
void *Be_Manager_GetSpecManager(Be_Manager_ptr self);
void *Be_Manager_GetData(Be_Manager_ptr self);
void Be_Manager_SetData(Be_Manager_ptr self, void *data);
be_ptr Be_Manager_Spec2Be(Be_Manager_ptr self, void *spec);
void *Be_Manager_Be2Spec(Be_Manager_ptr self, be_ptr be);

// A manager over a new circuit manager of the given variable capacity;
// deleted (with the circuits) by Be_RbcManager_Delete.
Be_Manager_ptr Be_RbcManager_Create(TamrixEnv_ptr environment, int capacity);
void Be_RbcManager_Delete(Be_Manager_ptr self);
void Be_RbcManager_Reserve(Be_Manager_ptr self, int size);
void Be_RbcManager_Reset(Be_Manager_ptr self);

void Be_Init(void);
void Be_Quit(void);

// ---- Operators -------------------------------------------------------------------

be_ptr Be_Truth(Be_Manager_ptr manager);
be_ptr Be_Falsity(Be_Manager_ptr manager);
be_ptr Be_Not(Be_Manager_ptr manager, be_ptr arg);
be_ptr Be_And(Be_Manager_ptr manager, be_ptr arg1, be_ptr arg2);
be_ptr Be_Or(Be_Manager_ptr manager, be_ptr arg1, be_ptr arg2);
be_ptr Be_Xor(Be_Manager_ptr manager, be_ptr arg1, be_ptr arg2);
be_ptr Be_Implies(Be_Manager_ptr manager, be_ptr arg1, be_ptr arg2);
be_ptr Be_Iff(Be_Manager_ptr manager, be_ptr arg1, be_ptr arg2);
be_ptr Be_Ite(Be_Manager_ptr manager, be_ptr c, be_ptr t, be_ptr e);
bool Be_IsTrue(Be_Manager_ptr manager, be_ptr arg);
bool Be_IsFalse(Be_Manager_ptr manager, be_ptr arg);
bool Be_IsConstant(Be_Manager_ptr manager, be_ptr arg);

// ---- Variables and literals ------------------------------------------------------

be_ptr Be_Index2Var(Be_Manager_ptr manager, int varIndex);
// -1 for an expression that is not a variable.
int Be_Var2Index(Be_Manager_ptr manager, be_ptr var);
int Be_BeLiteral2BeIndex(Be_Manager_ptr manager, int beLiteral);
int Be_BeIndex2BeLiteral(Be_Manager_ptr manager, int beIndex);
bool Be_BeLiteral_IsSignPositive(Be_Manager_ptr manager, int beLiteral);
int Be_BeLiteral_Negate(Be_Manager_ptr manager, int beLiteral);
bool Be_CnfLiteral_IsSignPositive(Be_Manager_ptr manager, int cnfLiteral);
int Be_CnfLiteral_Negate(Be_Manager_ptr manager, int cnfLiteral);
// 0 while the variable has not been converted.
int Be_BeIndex2CnfLiteral(Be_Manager_ptr manager, int beIndex);
int Be_BeLiteral2CnfLiteral(Be_Manager_ptr manager, int beLiteral);
// 0 when the CNF variable stands for no circuit variable.
int Be_CnfLiteral2BeLiteral(Be_Manager_ptr manager, int cnfLiteral);
// A new Slist of the be literals of a model of CNF literals (0s left out).
Slist_ptr Be_CnfModelToBeModel(Be_Manager_ptr manager, Slist_ptr cnfModel);

// ---- Substitution, shifting, inlining, output ---------------------------------

be_ptr Be_LogicalVarSubst(Be_Manager_ptr manager, be_ptr f, const int *subst,
                          const int *log2phy, const int *phy2log);
be_ptr Be_LogicalShiftVar(Be_Manager_ptr manager, be_ptr f, int shift, const int *log2phy,
                          const int *phy2log);
// The inlined formula, conjoined with its definitions when addConj.
be_ptr Be_apply_inlining(Be_Manager_ptr manager, be_ptr f, bool addConj);
void Be_DumpSexpr(Be_Manager_ptr manager, be_ptr f, FILE *stream);
void Be_DumpGdl(Be_Manager_ptr manager, be_ptr f, FILE *stream);
void Be_DumpDavinci(Be_Manager_ptr manager, be_ptr f, FILE *stream);
void Be_PrintStats(Be_Manager_ptr manager, int clustSz, FILE *stream);

// ---- CNF ------------------------------------------------------------------------------

// The CNF of f (duplicate literals removed); the caller deletes it with
// Be_Cnf_Delete. polarity 1: only f must hold, -1: only NOT f, 0: both.
Be_Cnf_ptr Be_ConvertToCnf(Be_Manager_ptr manager, be_ptr f, int polarity);
Be_Cnf_ptr Be_Cnf_Create(be_ptr be);
// Frees every clause, both lists and the record.
void Be_Cnf_Delete(Be_Cnf_ptr self);
be_ptr Be_Cnf_GetOriginalProblem(const Be_Cnf_ptr self);
int Be_Cnf_GetFormulaLiteral(const Be_Cnf_ptr self);
// CNF variables (ints) of the circuit variables in the expression.
Slist_ptr Be_Cnf_GetVarsList(const Be_Cnf_ptr self);
// Zero-terminated int arrays, owned by the record.
Slist_ptr Be_Cnf_GetClausesList(const Be_Cnf_ptr self);
int Be_Cnf_GetMaxVarIndex(const Be_Cnf_ptr self);
void Be_Cnf_SetFormulaLiteral(Be_Cnf_ptr self, int formula_literal);
void Be_Cnf_SetMaxVarIndex(Be_Cnf_ptr self, int max_idx);
int Be_Cnf_GetClausesNumber(const Be_Cnf_ptr self);
int Be_Cnf_GetVarsNumber(const Be_Cnf_ptr self);
// Keeps the first occurrence of every literal of each clause, in order.
void Be_Cnf_RemoveDuplicateLiterals(Be_Cnf_ptr self);
void Be_Cnf_PrintStat(const Be_Cnf_ptr self, FILE *outFile, const char *prefix);

#endif
