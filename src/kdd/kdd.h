// Public interface of the decision-diagram package: BDDs with complemented
// edges and ADDs whose leaves are framework expression nodes, one manager per
// environment. Results are edges handed out unreferenced; NULL means failure
// and Kdd_ReadErrorCode tells why.
#ifndef QORVY_KDD_KDD_H
#define QORVY_KDD_KDD_H

#include <cstdint>
#include <cstdio>

typedef struct node_TAG* node_ptr;
typedef struct TamrixEnv_TAG* TamrixEnv_ptr;

struct KddNode;
struct KddManager;
struct KddGen;
struct MtrGroupNode;

typedef int (*KddHookFn)(KddManager* manager, const char* text, void* arg);
typedef int (*KddPrintNodeFn)(KddManager* manager, FILE* out, node_ptr value, TamrixEnv_ptr env);
typedef char* (*KddSprintNodeFn)(KddManager* manager, node_ptr value, TamrixEnv_ptr env);
typedef void (*KddTypeErrorFn)(KddManager* manager, FILE* err, node_ptr value, TamrixEnv_ptr env);
typedef void (*KddFatalErrorFn)(KddManager* manager, FILE* err, const char* message, TamrixEnv_ptr env);

// Error codes kept by the manager until cleared.
enum KddErrorType {
  KDD_NO_ERROR = 0,
  KDD_MEMORY_OUT = 1,
  KDD_TOO_MANY_NODES = 2,
  KDD_MAX_MEM_EXCEEDED = 3,
  KDD_INVALID_ARG = 4,
  KDD_INTERNAL_ERROR = 5
};

// Hook lists.
enum KddHookType { KDD_PRE_GC_HOOK = 0, KDD_POST_GC_HOOK = 1, KDD_PRE_REORDERING_HOOK = 2, KDD_POST_REORDERING_HOOK = 3 };

// Index of every leaf.
constexpr unsigned KDD_CONST_INDEX = 0x7fffffffu;
// Largest variable index + 1 that can be created.
constexpr int KDD_MAXINDEX = 0x7ffffffe;

// Edge helpers: bit 0 of an edge is the complement mark.
inline KddNode* Kdd_Regular(KddNode* e) { return reinterpret_cast<KddNode*>(reinterpret_cast<uintptr_t>(e) & ~uintptr_t(1)); }
inline KddNode* Kdd_Complement(KddNode* e) { return reinterpret_cast<KddNode*>(reinterpret_cast<uintptr_t>(e) | uintptr_t(1)); }
inline KddNode* Kdd_Not(KddNode* e) { return reinterpret_cast<KddNode*>(reinterpret_cast<uintptr_t>(e) ^ uintptr_t(1)); }
inline KddNode* Kdd_NotCond(KddNode* e, bool c) { return reinterpret_cast<KddNode*>(reinterpret_cast<uintptr_t>(e) ^ uintptr_t(c)); }
inline bool Kdd_IsComplement(KddNode* e) { return (reinterpret_cast<uintptr_t>(e) & 1) != 0; }

// Node readers (on any edge; the children are those of the regular node).
int Kdd_IsConstant(KddNode* e);
KddNode* Kdd_T(KddNode* e);
KddNode* Kdd_E(KddNode* e);
node_ptr Kdd_V(KddNode* e);
unsigned Kdd_NodeReadIndex(KddNode* e);
unsigned Kdd_NodeReadRef(KddNode* e);

// Manager life cycle. A budget of 0 takes the process soft data limit, or
// 64 MiB (67108864 bytes) when that limit is unlimited or cannot be read.
KddManager* Kdd_Init(int numVars, int numVarsZ, unsigned numSlots, unsigned cacheSize, uint64_t budget,
                     node_ptr zeroValue, node_ptr oneValue, node_ptr falseValue, node_ptr trueValue,
                     KddPrintNodeFn printNodeFn, KddSprintNodeFn sprintNodeFn, KddTypeErrorFn typeErrorFn,
                     KddFatalErrorFn fatalErrorFn, TamrixEnv_ptr env);
void Kdd_Quit(KddManager* manager);

// Constants. The BDD constants are Kdd_ReadTrue (one; also the TRUE leaf of
// Boolean ADDs) and Kdd_ReadLogicFalse (zero, the complement of that leaf).
// Kdd_ReadFalse (the FALSE leaf), Kdd_ReadOne and Kdd_ReadZero (the number
// leaves 1 and 0) are ADD leaves: they are no BDDs and must not be handed to
// a BDD operator (a debug build stops with a report; a release build reads
// outside the order arrays). Kdd_ReadLogicZero, the complement of the
// number-1 leaf, is no BDD either.
KddNode* Kdd_ReadOne(KddManager* manager);
KddNode* Kdd_ReadZero(KddManager* manager);
KddNode* Kdd_ReadTrue(KddManager* manager);
KddNode* Kdd_ReadFalse(KddManager* manager);
KddNode* Kdd_ReadLogicFalse(KddManager* manager);
KddNode* Kdd_ReadLogicZero(KddManager* manager);
KddNode* Kdd_ReadBackground(KddManager* manager);
void Kdd_SetBackground(KddManager* manager, KddNode* bck);
KddNode* Kdd_ReadZddTrue(KddManager* manager, int i);
KddNode* Kdd_ReadPlusInfinity(KddManager* manager);
KddNode* Kdd_ReadMinusInfinity(KddManager* manager);
// The leaf of an expression node, made if new; NULL when memory runs out.
KddNode* Kdd_addConst(KddManager* manager, node_ptr value);
int Kdd_ReadErrorCode(KddManager* manager);
void Kdd_ClearErrorCode(KddManager* manager);

// References. A release of a node that has no reference left is refused and
// recorded, so that the next garbage collection reports the inconsistency.
void Kdd_Ref(KddNode* e);
void Kdd_Deref(KddNode* e);
void Kdd_RecursiveDeref(KddManager* manager, KddNode* e);
void Kdd_IterDerefBdd(KddManager* manager, KddNode* e);
void Kdd_DelayedDerefBdd(KddManager* manager, KddNode* e);
void Kdd_RecursiveDerefZdd(KddManager* manager, KddNode* e);
// Number of nodes with references the manager does not expect (0 when every
// client reference was released).
int Kdd_CheckZeroRef(KddManager* manager);

// Variables.
KddNode* Kdd_bddNewVar(KddManager* manager);
KddNode* Kdd_bddIthVar(KddManager* manager, int i);
KddNode* Kdd_addIthVar(KddManager* manager, int i);
KddNode* Kdd_bddNewVarAtLevel(KddManager* manager, int level);
KddNode* Kdd_addNewVarAtLevel(KddManager* manager, int level);
KddNode* Kdd_ReadVars(KddManager* manager, int i);
int Kdd_ReadPerm(KddManager* manager, int i);
int Kdd_ReadPermZdd(KddManager* manager, int i);
int Kdd_ReadInvPerm(KddManager* manager, int level);
int Kdd_ReadInvPermZdd(KddManager* manager, int level);
int Kdd_bddBindVar(KddManager* manager, int index);
int Kdd_bddUnbindVar(KddManager* manager, int index);
int Kdd_bddVarIsBound(KddManager* manager, int index);
int Kdd_bddSetPiVar(KddManager* manager, int index);
int Kdd_bddSetPsVar(KddManager* manager, int index);
int Kdd_bddSetNsVar(KddManager* manager, int index);
int Kdd_bddIsPiVar(KddManager* manager, int index);
int Kdd_bddIsPsVar(KddManager* manager, int index);
int Kdd_bddIsNsVar(KddManager* manager, int index);
int Kdd_bddSetPairIndex(KddManager* manager, int index, int pairIndex);
int Kdd_bddReadPairIndex(KddManager* manager, int index);
int Kdd_bddSetVarToBeGrouped(KddManager* manager, int index);
int Kdd_bddSetVarHardGroup(KddManager* manager, int index);
int Kdd_bddResetVarToBeGrouped(KddManager* manager, int index);
int Kdd_bddIsVarToBeGrouped(KddManager* manager, int index);
int Kdd_bddSetVarToBeUngrouped(KddManager* manager, int index);
int Kdd_bddIsVarToBeUngrouped(KddManager* manager, int index);
int Kdd_bddIsVarHardGroup(KddManager* manager, int index);

// BDD operators.
KddNode* Kdd_bddIte(KddManager* manager, KddNode* f, KddNode* g, KddNode* h);
KddNode* Kdd_bddAnd(KddManager* manager, KddNode* f, KddNode* g);
KddNode* Kdd_bddAndLimit(KddManager* manager, KddNode* f, KddNode* g, unsigned limit);
KddNode* Kdd_bddOr(KddManager* manager, KddNode* f, KddNode* g);
KddNode* Kdd_bddNand(KddManager* manager, KddNode* f, KddNode* g);
KddNode* Kdd_bddNor(KddManager* manager, KddNode* f, KddNode* g);
KddNode* Kdd_bddXor(KddManager* manager, KddNode* f, KddNode* g);
KddNode* Kdd_bddXnor(KddManager* manager, KddNode* f, KddNode* g);
int Kdd_bddLeq(KddManager* manager, KddNode* f, KddNode* g);
KddNode* Kdd_bddAndAbstract(KddManager* manager, KddNode* f, KddNode* g, KddNode* cube);
KddNode* Kdd_bddAndAbstractLimit(KddManager* manager, KddNode* f, KddNode* g, KddNode* cube, unsigned limit);
KddNode* Kdd_bddExistAbstract(KddManager* manager, KddNode* f, KddNode* cube);
KddNode* Kdd_bddUnivAbstract(KddManager* manager, KddNode* f, KddNode* cube);
KddNode* Kdd_bddBooleanDiff(KddManager* manager, KddNode* f, int x);

// Counting, support and generators.
double Kdd_CountMinterm(KddManager* manager, KddNode* f, int nvars);
int Kdd_DagSize(KddNode* f);
double Kdd_Density(KddManager* manager, KddNode* f, int nvars);
KddNode* Kdd_Support(KddManager* manager, KddNode* f);
KddNode* Kdd_VectorSupport(KddManager* manager, KddNode** F, int n);
// The index of the highest-level variable of the union of the supports of
// F[0..n-1] whose entry in inside (one per variable index) is 0; -1 when
// there is none. Builds nothing.
int Kdd_VectorTopSupportOutside(KddManager* manager, KddNode** F, int n, const char* inside);
int Kdd_ClassifySupport(KddManager* manager, KddNode* f, KddNode* g, KddNode** common, KddNode** onlyF,
                        KddNode** onlyG);
// Generators keep what they hold referenced until Kdd_GenFree, so garbage
// collection between steps is safe. The cube array belongs to the generator.
KddGen* Kdd_FirstCube(KddManager* manager, KddNode* f, int** cube, node_ptr* value);
int Kdd_NextCube(KddGen* gen, int** cube, node_ptr* value);
KddGen* Kdd_FirstNode(KddManager* manager, KddNode* f, KddNode** node);
int Kdd_NextNode(KddGen* gen, KddNode** node);
int Kdd_IsGenEmpty(KddGen* gen);
int Kdd_GenFree(KddGen* gen);
double Kdd_AverageDistance(KddManager* manager);
int Kdd_PrintMinterm(KddManager* manager, KddNode* f);
void Kdd_Srandom(long seed);
long Kdd_Random();
void Kdd_OutOfMem(unsigned long size);
void Kdd_PrintVersion(FILE* fp);

// Reordering, also started by the unique table when automatic reordering
// fires. Method codes: 0 the manager's automatic method, 1 none, 2 and 3
// random swapping (3 around the fullest level), 4 sifting, 5 sifting to
// convergence, 6 symmetric sifting, 7 its converging form, 8/9/10 windows
// of 2/3/4 levels, 11/12/13 the same to convergence, 14 group sifting, 15
// group sifting with windows to convergence, 16 annealing, 17 genetic,
// 18 linear sifting, 19 its converging form, 20 lazy sifting, 21 exact.
// Linear sifting (18, 19) changes what variable indices mean (see
// Kdd_ReadLinear). Any other code fails. 1 when done or not needed (fewer
// than minsize live nodes), 0 on failure.
int Kdd_ReduceHeap(KddManager* manager, int method, int minsize);

// Parameters. Setters that validate return 1 when the value was taken and 0
// when it was refused (the parameter then keeps its value).
unsigned Kdd_ReadMaxCacheHard(KddManager* manager);
void Kdd_SetMaxCacheHard(KddManager* manager, unsigned mc);
unsigned Kdd_ReadMinHit(KddManager* manager);
int Kdd_SetMinHit(KddManager* manager, unsigned hr);
unsigned Kdd_ReadLooseUpTo(KddManager* manager);
void Kdd_SetLooseUpTo(KddManager* manager, unsigned lut);
int Kdd_GarbageCollectionEnabled(KddManager* manager);
void Kdd_EnableGarbageCollection(KddManager* manager);
void Kdd_DisableGarbageCollection(KddManager* manager);
int Kdd_DeadAreCounted(KddManager* manager);
void Kdd_TurnOnCountDead(KddManager* manager);
void Kdd_TurnOffCountDead(KddManager* manager);
int Kdd_ReadSiftMaxVar(KddManager* manager);
int Kdd_SetSiftMaxVar(KddManager* manager, int smv);
int Kdd_ReadSiftMaxSwap(KddManager* manager);
int Kdd_SetSiftMaxSwap(KddManager* manager, int sms);
double Kdd_ReadMaxGrowth(KddManager* manager);
int Kdd_SetMaxGrowth(KddManager* manager, double mg);
double Kdd_ReadMaxGrowthAlternate(KddManager* manager);
int Kdd_SetMaxGrowthAlternate(KddManager* manager, double mg);
int Kdd_ReadReorderingCycle(KddManager* manager);
int Kdd_SetReorderingCycle(KddManager* manager, int cycle);
int Kdd_ReorderingStatus(KddManager* manager, int* method);
int Kdd_AutodynEnable(KddManager* manager, int method);
void Kdd_AutodynDisable(KddManager* manager);
int Kdd_ReorderingStatusZdd(KddManager* manager, int* method);
int Kdd_AutodynEnableZdd(KddManager* manager, int method);
void Kdd_AutodynDisableZdd(KddManager* manager);
int Kdd_zddRealignmentEnabled(KddManager* manager);
void Kdd_zddRealignEnable(KddManager* manager);
void Kdd_zddRealignDisable(KddManager* manager);
int Kdd_bddRealignmentEnabled(KddManager* manager);
void Kdd_bddRealignEnable(KddManager* manager);
void Kdd_bddRealignDisable(KddManager* manager);
int Kdd_ReadGroupcheck(KddManager* manager);
int Kdd_SetGroupcheck(KddManager* manager, int gc);
int Kdd_ReadRecomb(KddManager* manager);
int Kdd_SetRecomb(KddManager* manager, int recomb);
int Kdd_ReadSymmviolation(KddManager* manager);
int Kdd_SetSymmviolation(KddManager* manager, int symmviolation);
int Kdd_ReadArcviolation(KddManager* manager);
int Kdd_SetArcviolation(KddManager* manager, int arcviolation);
int Kdd_ReadPopulationSize(KddManager* manager);
int Kdd_SetPopulationSize(KddManager* manager, int populationSize);
int Kdd_ReadNumberXovers(KddManager* manager);
int Kdd_SetNumberXovers(KddManager* manager, int numberXovers);
unsigned Kdd_ReadNextReordering(KddManager* manager);
void Kdd_SetNextReordering(KddManager* manager, unsigned next);
unsigned Kdd_ReadMaxLive(KddManager* manager);
void Kdd_SetMaxLive(KddManager* manager, unsigned maxLive);
uint64_t Kdd_ReadMaxMemory(KddManager* manager);
void Kdd_SetMaxMemory(KddManager* manager, uint64_t maxMemory);
FILE* Kdd_ReadStdout(KddManager* manager);
int Kdd_SetStdout(KddManager* manager, FILE* fp);
FILE* Kdd_ReadStderr(KddManager* manager);
int Kdd_SetStderr(KddManager* manager, FILE* fp);
double Kdd_ReadEpsilon(KddManager* manager);
void Kdd_SetEpsilon(KddManager* manager, double ep);

// Statistics.
int Kdd_ReadSize(KddManager* manager);
int Kdd_ReadZddSize(KddManager* manager);
unsigned Kdd_ReadSlots(KddManager* manager);
unsigned Kdd_ReadKeys(KddManager* manager);
unsigned Kdd_ReadDead(KddManager* manager);
unsigned Kdd_ReadMinDead(KddManager* manager);
double Kdd_ReadUsedSlots(KddManager* manager);
double Kdd_ExpectedUsedSlots(KddManager* manager);
unsigned Kdd_ReadCacheSlots(KddManager* manager);
double Kdd_ReadCacheUsedSlots(KddManager* manager);
double Kdd_ReadCacheLookUps(KddManager* manager);
double Kdd_ReadCacheHits(KddManager* manager);
unsigned Kdd_ReadMaxCache(KddManager* manager);
long Kdd_ReadNodeCount(KddManager* manager);
long Kdd_zddReadNodeCount(KddManager* manager);
long Kdd_ReadPeakNodeCount(KddManager* manager);
int Kdd_ReadPeakLiveNodeCount(KddManager* manager);
uint64_t Kdd_ReadMemoryInUse(KddManager* manager);
int Kdd_ReadReorderings(KddManager* manager);
long Kdd_ReadReorderingTime(KddManager* manager);
int Kdd_ReadGarbageCollections(KddManager* manager);
long Kdd_ReadGarbageCollectionTime(KddManager* manager);
double Kdd_ReadRecursiveCalls(KddManager* manager);
double Kdd_ReadNodesFreed(KddManager* manager);
double Kdd_ReadNodesDropped(KddManager* manager);
double Kdd_ReadUniqueLookUps(KddManager* manager);
double Kdd_ReadUniqueLinks(KddManager* manager);
double Kdd_ReadSwapSteps(KddManager* manager);

// Hooks.
int Kdd_AddHook(KddManager* manager, KddHookFn f, int where);
int Kdd_RemoveHook(KddManager* manager, KddHookFn f, int where);
int Kdd_IsInHook(KddManager* manager, KddHookFn f, int where);
int Kdd_StdPreReordHook(KddManager* manager, const char* str, void* data);
int Kdd_StdPostReordHook(KddManager* manager, const char* str, void* data);
int Kdd_EnableReorderingReporting(KddManager* manager);
int Kdd_DisableReorderingReporting(KddManager* manager);
int Kdd_ReorderingReporting(KddManager* manager);
int Kdd_PrintInfo(KddManager* manager, FILE* fp);

// Installs the order permutation[level] = index (a permutation of all
// existing indices that keeps every group of the tree whole); 1 on success,
// 0 when refused (order unchanged) or when a swap ran out of memory.
int Kdd_ShuffleHeap(KddManager* manager, int* permutation);

// Prints the symmetry groups found by the last symmetric sifting of the
// levels lower..upper on the manager's output stream.
void Kdd_SymmProfile(KddManager* manager, int lower, int upper);

// Bit y of row x of the linear-transformation matrix kept by linear
// sifting (reordering methods 18 and 19): row x lists the variables whose
// combination variable x now stands for. 0 before any linear sifting.
int Kdd_ReadLinear(KddManager* manager, int x, int y);
int Kdd_PrintLinear(KddManager* manager);

// ZDD reordering along the ZDD group tree: methods 2 to 7, 14, 18 and 19 of
// Kdd_ReduceHeap (any other fails); linear sifting (18, 19) changes what
// the ZDD variables mean. 1 when done or not needed, 0 on failure.
int Kdd_zddReduceHeap(KddManager* manager, int method, int minsize);
MtrGroupNode* Kdd_MakeZddTreeNode(KddManager* manager, unsigned low, unsigned size, unsigned type);
void Kdd_zddSymmProfile(KddManager* manager, int lower, int upper);

#endif
