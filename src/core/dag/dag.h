// The DAG manager: hash-consed vertices (a symbol, a data word and up to
// three ordered sons), reference marks, garbage collection and one iterative
// depth-first traversal driven by four callbacks. It knows nothing about
// what symbols mean; the circuit layer (core/rbc) gives them meaning.
//
// Edges carry a one-bit annotation: a son pointer with bit 0 set is the same
// vertex, complemented. The manager strips the bit wherever it follows a
// pointer and hands it to the traversal callbacks as the edge's sign.
#ifndef QORVY_CORE_DAG_DAG_H
#define QORVY_CORE_DAG_DAG_H

#include <cstdint>
#include <cstdio>

typedef struct Dag_Vertex Dag_Vertex;
typedef struct Dag_Manager Dag_Manager;

// Most sons a vertex may have.
#define DAG_MAX_SONS 3

// One vertex. Every field is the manager's except gRef and iRef, which
// belong to whoever runs a traversal.
struct Dag_Vertex {
  int symbol;             // kind, chosen by the client, >= 0
  int numSons;            // length of outList
  int64_t data;           // client data (a variable index for circuits)
  Dag_Vertex **outList;   // the sons in order (bit 0 may be set), or null
  Dag_Manager *dag;       // owning manager
  int mark;               // parents plus outside marks
  unsigned visit;         // code of the last traversal that entered it
  void *gRef;             // scratch pointer of traversal callbacks
  int iRef;               // scratch integer of traversal callbacks

  // Manager bookkeeping.
  bool gcHandle;          // on the free list: no parent since creation
  bool inTable;           // entered in the unique table
  uint64_t id;            // creation number, a stable total order
  Dag_Vertex *sons[DAG_MAX_SONS];
};

// The traversal callbacks, each called with the vertex (bit 0 cleared), the
// caller's data pointer and the sign of the edge (0 or 1).
typedef int (*Dag_SetFun)(Dag_Vertex *v, void *data, int sign);
typedef void (*Dag_VisitFun)(Dag_Vertex *v, void *data, int sign);

typedef struct Dag_DfsFunctions {
  // -1: enter even if entered before in this traversal; 0: enter unless
  // entered before; 1 (or any other value): do not enter.
  Dag_SetFun Set;
  Dag_VisitFun FirstVisit;
  // Called on a parent after each of its sons, entered or skipped.
  Dag_VisitFun BackVisit;
  Dag_VisitFun LastVisit;
} Dag_DfsFunctions;

// Free callbacks of the collecting operations (data word, gRef).
typedef void (*Dag_FreeDataFun)(int64_t data);
typedef void (*Dag_FreeGenFun)(void *gRef);

// ---- Edge bits --------------------------------------------------------------

inline Dag_Vertex *Dag_VertexGetRef(const Dag_Vertex *p)
{
  return (Dag_Vertex *)((uintptr_t)p & ~(uintptr_t)1);
}
inline int Dag_VertexIsSet(const Dag_Vertex *p) { return (int)((uintptr_t)p & 1); }
inline Dag_Vertex *Dag_VertexSet(const Dag_Vertex *p)
{
  return (Dag_Vertex *)((uintptr_t)p | 1);
}
inline Dag_Vertex *Dag_VertexFlip(const Dag_Vertex *p)
{
  return (Dag_Vertex *)((uintptr_t)p ^ 1);
}
inline Dag_Vertex *Dag_VertexSign(const Dag_Vertex *p, int sign)
{
  return (Dag_Vertex *)((uintptr_t)p ^ (uintptr_t)(sign & 1));
}
// A total order on edges that does not depend on addresses: the vertex's
// creation number, then the complement bit.
inline uint64_t Dag_VertexOrderKey(const Dag_Vertex *p)
{
  return (Dag_VertexGetRef(p)->id << 1) | (uint64_t)Dag_VertexIsSet(p);
}

// ---- Manager -------------------------------------------------------------------

// A new manager (released with Dag_ManagerFree). The hash weights come from
// a private generator with a fixed seed, so runs repeat.
Dag_Manager *Dag_ManagerAlloc(void);
// Frees every vertex the manager made (marked or not, reachable from the
// free list or not), calling freeData and freeGen (when not null) on each,
// then the manager. Null does nothing.
void Dag_ManagerFree(Dag_Manager *manager, Dag_FreeDataFun freeData,
                     Dag_FreeGenFun freeGen);
// Frees every vertex of the free list whose mark is 0, and then every son
// whose last parent went with it. Null does nothing.
void Dag_ManagerGC(Dag_Manager *manager, Dag_FreeDataFun freeData,
                   Dag_FreeGenFun freeGen);
// The clean callbacks: Set answers 0, FirstVisit clears gRef and iRef.
Dag_DfsFunctions *Dag_ManagerGetDfsCleanFun(Dag_Manager *manager);
// Chain statistics of the unique table (see Dag_PrintStats in dagStat.cpp).
void Dag_PrintStats(Dag_Manager *manager, int clustSz, FILE *stream);

// Vertices ever made and freed.
int Dag_ManagerGetCreated(const Dag_Manager *manager);
int Dag_ManagerGetFreed(const Dag_Manager *manager);
// Vertices alive now, and how many of them sit in the unique table.
long Dag_ManagerGetLive(const Dag_Manager *manager);
long Dag_ManagerGetTableEntries(const Dag_Manager *manager);

// ---- Vertices -----------------------------------------------------------------

// The unique vertex of (symbol, data, sons); outList (malloc'ed, numSons
// entries, may be null when numSons is 0) always passes to the manager and
// is freed here. Null for a negative symbol, a null manager or more than
// DAG_MAX_SONS sons.
Dag_Vertex *Dag_VertexLookup(Dag_Manager *manager, int symbol, int64_t data,
                             Dag_Vertex **outList, int numSons);
// The same without taking an array: sons are copied when a new vertex is
// made. The constructors of the circuit layer use this one.
Dag_Vertex *Dag_VertexLookupSons(Dag_Manager *manager, int symbol,
                                 int64_t data, Dag_Vertex *const *sons,
                                 int numSons);
// A new vertex that is not entered in the unique table (the circuit
// constant and variables, never looked up by contents); outList as above.
Dag_Vertex *Dag_VertexInsert(Dag_Manager *manager, int symbol, int64_t data,
                             Dag_Vertex **outList, int numSons);

void Dag_VertexMark(Dag_Vertex *vertex);
// The new mark; a mark never goes below 0.
int Dag_VertexUnmark(Dag_Vertex *vertex);

// ---- Traversal ---------------------------------------------------------------

// Depth first from vertex (which may carry bit 0), iterative with an
// explicit stack. Not re-entrant for one manager: a callback must not start
// another traversal of it. Null does nothing.
void Dag_Dfs(Dag_Vertex *vertex, const Dag_DfsFunctions *dfsFunctions, void *data);

#endif
