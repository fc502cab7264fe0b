// Further operations of the decision-diagram package: group trees, ADD
// operators over framework leaves, composition and variable maps,
// generalised cofactors, cube and minterm utilities, graph writers and
// consistency checks. Conventions as in kdd.h: results are unreferenced
// edges, NULL is failure with the reason in Kdd_ReadErrorCode.
#ifndef QORVY_KDD_KDDOPS_H
#define QORVY_KDD_KDDOPS_H

#include <vector>

#include "kdd/kdd.h"

// Group trees. The manager owns its trees (a tree given to Kdd_SetTree
// included); Kdd_FreeTree/Kdd_FreeZddTree drop them early, Kdd_Quit
// releases what is left.
MtrGroupNode* Kdd_MakeTreeNode(KddManager* manager, unsigned low, unsigned size, unsigned type);
void Kdd_SetTree(KddManager* manager, MtrGroupNode* tree);
MtrGroupNode* Kdd_ReadTree(KddManager* manager);
void Kdd_FreeTree(KddManager* manager);
MtrGroupNode* Kdd_ReadZddTree(KddManager* manager);
void Kdd_FreeZddTree(KddManager* manager);


// ADDs over framework leaves. A leaf operation combines two leaf values
// (framework nodes) under its data; NULL from it fails the operation. The
// undefined leaf (value KDD_UNDEFINED_VALUE) marks the missing branch of an
// if-then: it is never handed to a framework function; an operation meeting
// it where a value is needed gives the undefined leaf again (apply) or fails
// with KDD_INVALID_ARG (the Boolean operators).
typedef node_ptr (*KddLeafOpFn)(node_ptr a, node_ptr b, TamrixEnv_ptr data);
typedef void (*KddLeafVisitorFn)(TamrixEnv_ptr data, node_ptr value);
inline node_ptr KDD_UNDEFINED_VALUE() { return reinterpret_cast<node_ptr>(static_cast<intptr_t>(-100)); }

KddNode* Kdd_addApply(KddManager* manager, KddLeafOpFn op, KddNode* f, KddNode* g, TamrixEnv_ptr data);
KddNode* Kdd_addAbstract(KddManager* manager, KddLeafOpFn op, KddNode* f, KddNode* cube, TamrixEnv_ptr data);
KddNode* Kdd_addOr(KddManager* manager, KddNode* f, KddNode* g);
KddNode* Kdd_addAnd(KddManager* manager, KddNode* f, KddNode* g);
KddNode* Kdd_addXor(KddManager* manager, KddNode* f, KddNode* g);
KddNode* Kdd_addNot(KddManager* manager, KddNode* f);
// *slot becomes *slot AND g (referenced; the former ADD released). On
// failure the slot keeps its ADD and its reference; returns 1 or 0.
int Kdd_addAccumulateAnd(KddManager* manager, KddNode** slot, KddNode* g);
KddNode* Kdd_addIte(KddManager* manager, KddNode* f, KddNode* g, KddNode* h);
KddNode* Kdd_addIfThen(KddManager* manager, KddNode* f, KddNode* g);
KddNode* Kdd_addElse(KddManager* manager, KddNode* f, KddNode* g);
KddNode* Kdd_addIfThenElse(KddManager* manager, KddNode* f, KddNode* g);
// Calls the visitor once per distinct defined leaf of f.
void Kdd_addWalkLeaves(KddManager* manager, KddLeafVisitorFn visitor, KddNode* f, TamrixEnv_ptr data);
// First defined leaf value, else first; KDD_UNDEFINED_VALUE when none.
node_ptr Kdd_add_value(KddNode* f);
KddNode* Kdd_addCubeDiff(KddManager* manager, KddNode* f, KddNode* g);
// For each distinct leaf value v of f, in the order of the values as
// pointers, the 0/1 ADD of the points where f is v (referenced). 1 on
// success; 0 with out empty when f has an undefined or failure leaf, when
// the split would hold more than limit entries over the nodes of f, or on
// failure of the package.
int Kdd_addLeafPartition(KddManager* manager, KddNode* f, size_t limit,
                         std::vector<std::pair<node_ptr, KddNode*>>* out);
KddNode* Kdd_BddToAdd(KddManager* manager, KddNode* f);
KddNode* Kdd_BddTo01Add(KddManager* manager, KddNode* f);
KddNode* Kdd_addBddBooleanMap(KddManager* manager, KddNode* f);

// Composition, permutation and variable maps. Variable arrays hold
// projection functions; only their indices are used. An index out of range
// or a missing variable map gives NULL with KDD_INVALID_ARG.
// Kdd_bddVectorCompose reads one BDD per variable index (Kdd_ReadSize
// entries; a variable left alone holds its own projection function).
// Kdd_bddPermute and Kdd_addPermute read one entry per variable index
// (Kdd_ReadSize entries), each the index of an existing variable that
// replaces it. Kdd_SetVarMap exchanges x[k] and y[k] both ways, maps every
// other variable to itself and, when a map was set before, flushes the
// computed table (where Kdd_bddVarMap keeps its results); 0 when out of
// memory.
KddNode* Kdd_bddCompose(KddManager* manager, KddNode* f, KddNode* g, int v);
KddNode* Kdd_addCompose(KddManager* manager, KddNode* f, KddNode* g, int v);
KddNode* Kdd_bddVectorCompose(KddManager* manager, KddNode* f, KddNode** vector);
KddNode* Kdd_bddPermute(KddManager* manager, KddNode* f, int* permut);
KddNode* Kdd_addPermute(KddManager* manager, KddNode* f, int* permut);
KddNode* Kdd_bddSwapVariables(KddManager* manager, KddNode* f, KddNode** x, KddNode** y, int n);
KddNode* Kdd_addSwapVariables(KddManager* manager, KddNode* f, KddNode** x, KddNode** y, int n);
KddNode* Kdd_bddAdjPermuteX(KddManager* manager, KddNode* f, KddNode** x, int n);
int Kdd_SetVarMap(KddManager* manager, KddNode** x, KddNode** y, int n);
KddNode* Kdd_bddVarMap(KddManager* manager, KddNode* f);

// Generalised cofactors. Restrict never returns more nodes than f. The
// decomposition array (one referenced BDD per variable, conjunction f) is
// the caller's to release and free.
KddNode* Kdd_bddConstrain(KddManager* manager, KddNode* f, KddNode* c);
KddNode* Kdd_bddRestrict(KddManager* manager, KddNode* f, KddNode* c);
KddNode* Kdd_addRestrict(KddManager* manager, KddNode* f, KddNode* c);
KddNode** Kdd_bddConstrainDecomp(KddManager* manager, KddNode* f);
KddNode* Kdd_bddLiteralSetIntersection(KddManager* manager, KddNode* f, KddNode* g);
// Only equal bounds are supported: returns l when l equals u, else NULL
// with KDD_INVALID_ARG.
KddNode* Kdd_bddSqueeze(KddManager* manager, KddNode* l, KddNode* u);

// Cubes, primes and minterms.
constexpr int KDD_LARGEST_CUBE_NONE = 1000000;
KddNode* Kdd_FindEssential(KddManager* manager, KddNode* f);
int Kdd_bddIsVarEssential(KddManager* manager, KddNode* f, int id, int phase);
KddNode* Kdd_bddMakePrime(KddManager* manager, KddNode* cube, KddNode* f);
KddNode* Kdd_LargestCube(KddManager* manager, KddNode* f, int* length);
KddNode* Kdd_Decreasing(KddManager* manager, KddNode* f, int i);
// Most minterms one call may write (and the row count of any one cube).
constexpr int KDD_PICK_ALL_TERMS_LIMIT = 1 << 20;
// Writes every minterm of f over the n variables (one referenced BDD each)
// into result, which holds capacity entries. Returns 0, or 1 after an error
// message on the error stream, with nothing left referenced; the minterms
// must fit in capacity and KDD_PICK_ALL_TERMS_LIMIT.
int Kdd_PickAllTerms(KddManager* manager, KddNode* f, KddNode** vars, int n, KddNode** result, int capacity);
// The same minterms, in the same order, each as the indices of its positive
// literals, top variable first; vars must be projection functions of
// distinct variables. Returns 0, or 1 after an error message.
int Kdd_PickAllTermsIndices(KddManager* manager, KddNode* f, KddNode** vars, int n, int capacity,
                            std::vector<std::vector<int>>* positive);
KddNode* Kdd_bddCubeDiff(KddManager* manager, KddNode* f, KddNode* g);
int Kdd_BddGetLowestVar(KddManager* manager, KddNode* f);
// Cofactors of an edge (complemented with it).
void kddGetBranches(KddNode* f, KddNode** thenBranch, KddNode** elseBranch);

// Picking. A cube string has one char per variable: 0, 1 or 2 (absent).
int Kdd_bddPickOneCube(KddManager* manager, KddNode* f, char* string);
int Kdd_bddPickOneCubeNR(KddManager* manager, KddNode* f, char* string);
KddNode* Kdd_bddPickOneMinterm(KddManager* manager, KddNode* f, KddNode** vars, int n);
KddNode* Kdd_bddPickOneMintermNR(KddManager* manager, KddNode* f, KddNode** vars, int n);
KddNode* Kdd_IndicesToCube(KddManager* manager, int* array, int n);

// Graph writers: n functions f with optional input names (by variable
// index) and output names, to an open stream; 1 on success, 0 on a failed
// write or allocation. Names are escaped for the target format.
int Kdd_DumpDot(KddManager* manager, int n, KddNode** f, const char* const* inames, const char* const* onames,
                FILE* fp);
int Kdd_DumpDaVinci(KddManager* manager, int n, KddNode** f, const char* const* inames,
                    const char* const* onames, FILE* fp);
int Kdd_DumpBlif(KddManager* manager, int n, KddNode** f, const char* const* inames, const char* const* onames,
                 const char* mname, FILE* fp);
int Kdd_DumpBlifBody(KddManager* manager, int n, KddNode** f, const char* const* inames,
                     const char* const* onames, FILE* fp);
int Kdd_DumpDDcal(KddManager* manager, int n, KddNode** f, const char* const* inames, const char* const* onames,
                  FILE* fp);
int Kdd_DumpFactoredForm(KddManager* manager, int n, KddNode** f, const char* const* inames,
                         const char* const* onames, FILE* fp);

// Consistency checks and diagnostics. Kdd_DebugCheck: 0 consistent, 1 a
// problem was printed on the error stream, -1 out of memory.
int Kdd_DebugCheck(KddManager* manager);
// Number of subtables whose key count is wrong.
int Kdd_CheckKeys(KddManager* manager);
int kddHeapProfile(KddManager* manager);
void kddPrintNode(KddNode* f, FILE* fp);
void kddPrintVarGroups(KddManager* manager, MtrGroupNode* root, int zdd, int silent);

#endif
