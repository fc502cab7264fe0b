// The labelled graph of the PSL automata library: one record read as a finite-word
// automaton, a Buchi-style automaton or an alternating automaton (edges lead to a
// conjunction of nodes), with the primitives that build, link, unlink and free it,
// the flushing clean-up, the constructions over it and its two text printers.
#ifndef QORVY_ADDONS_SUGAR_SUGARAUTOMATON_H
#define QORVY_ADDONS_SUGAR_SUGARAUTOMATON_H

#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct StreamMgr_TAG *StreamMgr_ptr;

struct SugarNode;
struct SugarEdge;
struct Sugar_Automaton;

// One literal of a label. atom points at a text of the owning automaton's
// symbols (not owned); with no atom, negated 0 is TRUE and 1 is FALSE.
struct SugarLiteral {
  const char *atom;
  int negated;
};

// A label is the conjunction of its literals; never empty on an edge.
typedef std::vector<SugarLiteral> SugarLabel;
// A conjunction of nodes (an initial term, the targets of an edge, the
// accepting array).
typedef std::vector<SugarNode *> SugarTerm;
// A disjunction of terms (the initial condition).
typedef std::vector<SugarTerm> SugarTermArray;

struct SugarNode {
  int id;
  std::vector<SugarEdge *> in_edges;   // once per occurrence among an edge's targets
  std::vector<SugarEdge *> out_edges;
  std::list<SugarNode *>::iterator handle;  // position in the owner's nodes
  Sugar_Automaton *owner;
  long serial;          // per-run identity number, printed by the readable dump
  void *work_set;       // scratch of the pass that fills it
  void *work_groups;    // second scratch array of the reduction passes
  void *aux;            // visit mark, accepting flag or owned name text
};

struct SugarEdge {
  SugarLabel label;
  SugarNode *source;
  SugarTerm targets;
  std::list<SugarEdge *>::iterator handle;  // position in the owner's edges
};

struct Sugar_Automaton {
  std::string *name;                 // none after creation
  std::list<SugarNode *> nodes;      // creation order
  std::list<std::string> symbols;    // atom texts; stable addresses
  std::list<SugarEdge *> edges;      // creation order
  SugarTermArray initial;
  SugarTerm accepting;               // repeats allowed
  int32_t next_id;
};

typedef Sugar_Automaton *Sugar_Automaton_ptr;

// ---- Orders --------------------------------------------------------------
// Ascending id; 0 when either is missing.
int compareVertex(const SugarNode *a, const SugarNode *b);
int lsCompareVertex(const SugarNode *a, const SugarNode *b);
// By record identity.
int compareEdge(const SugarEdge *a, const SugarEdge *b);
// Constants first (FALSE before TRUE), then atom text; the flag is ignored.
int compareLabel(const SugarLiteral &a, const SugarLiteral &b);
// As compareLabel, negated before positive on the same atom text.
int compareLabelNew(const SugarLiteral &a, const SugarLiteral &b);

// ---- Creation, linking, release ------------------------------------------
Sugar_Automaton_ptr Sugar_AutomatonCreate(void);
SugarNode *SugarAutomatonNewNode(Sugar_Automaton_ptr a);
// Mode 0 adds unchecked; 1 refuses an edge equal to one present (returns
// none); 2 or more first drops repeated targets. The arrays stay the caller's;
// an empty label gives the label TRUE. Each atom must be a text of a's symbols.
SugarEdge *SugarAutomatonNewEdge(Sugar_Automaton_ptr a, SugarNode *source,
                                 const SugarTerm &targets, const SugarLabel &label,
                                 int mode);
// A TRUE self-loop added with mode 1 (none when it is present already).
SugarEdge *SugarAutomatonNewEdgeLoop(Sugar_Automaton_ptr a, SugarNode *node);
void SugarAutomatonFreeEdge(SugarEdge *edge);
// Releases the edges (a repeat counts once) as SugarAutomatonFreeEdge would
// one by one, each list they are in walked once.
void SugarAutomatonFreeEdges(const std::vector<SugarEdge *> &edges);
// Does nothing while the node has incoming edges; never touches initial or
// accepting.
void SugarAutomatonFreeNode(SugarNode *node);
void Sugar_AutomatonFree(Sugar_Automaton_ptr a);
// A copy with the same ids and the same order of nodes, edges, edge lists,
// symbols, initial terms and accepting nodes, so it prints as a does.
Sugar_Automaton_ptr Sugar_AutomatonCopy(const Sugar_Automaton *a);
// Frees the automaton it holds, if any, however the scope ends.
struct SugarAutomatonHold {
  Sugar_Automaton_ptr a = nullptr;
  ~SugarAutomatonHold()
  {
    if (a != nullptr) Sugar_AutomatonFree(a);
  }
};

// The text of a's symbols equal to text, appended when absent.
const char *SugarAutomatonInternSymbol(Sugar_Automaton_ptr a, const char *text);

// ---- Clean-up ------------------------------------------------------------
// Minimal initial terms, no FALSE edge, no node that no run reaches.
void SugarAutomatonFlush(Sugar_Automaton_ptr a);
// The terms not absorbed by smaller ones; consumes terms.
SugarTermArray SugarAutomatonMinimizeTermArray(SugarTermArray terms);

// ---- Printing ------------------------------------------------------------
void Sugar_AutomatonPrint(Sugar_Automaton_ptr a, StreamMgr_ptr streams, int level);
void Sugar_AutomatonTamrixPrint(FILE *file, Sugar_Automaton_ptr a);
// Replaces *text_ref (an owned text made with malloc) by its concatenation
// with tail; returns 1.
int util_stringprint(char **text_ref, const char *tail);

// ---- Constructions (first argument changed in place, second consumed) -----
Sugar_Automaton_ptr SugarAutomatonIdentifier(const char *atom, int negated, int loop);
Sugar_Automaton_ptr SugarAutomatonSelfLoopIdentifier(const char *atom, int negated);
Sugar_Automaton_ptr SugarAutomatonEpsilon(int ignored);
Sugar_Automaton_ptr SugarAutomatonGoto(const char *atom);
void SugarAutomatonMoveRightToLeft(Sugar_Automaton_ptr left, Sugar_Automaton_ptr right);
// Mode 0 concatenation, 1 fusion, 2 and 4 conjunctive continuation.
void SugarAutomatonConcat(Sugar_Automaton_ptr left, Sugar_Automaton_ptr right, int mode);
void SugarAutomatonAndEq(Sugar_Automaton_ptr left, Sugar_Automaton_ptr right);
void SugarAutomatonOr(Sugar_Automaton_ptr left, Sugar_Automaton_ptr right);
Sugar_Automaton_ptr SugarAutomatonUntil(Sugar_Automaton_ptr left, Sugar_Automaton_ptr right,
                                        int strong);
void SugarAutomatonPlus(Sugar_Automaton_ptr a);
void SugarAutomatonStar(Sugar_Automaton_ptr a);
Sugar_Automaton_ptr SugarAutomatonEventually(Sugar_Automaton_ptr a);
Sugar_Automaton_ptr SugarAutomatonAlways(Sugar_Automaton_ptr a);
void SugarAutomatonAddAbortEdge(Sugar_Automaton_ptr a, SugarNode *node, SugarNode *target);

// ---- Pruning and simulation reduction --------------------------------------
// A pair (first, second) reads: first simulates second.
struct SugarSimPair {
  SugarNode *first;
  SugarNode *second;
};
typedef std::list<SugarSimPair> SugarSimRel;

void SugarAutomatonPruneLocs(Sugar_Automaton_ptr a);
// The same with the simulation's work bounded by max_work (the default
// bound grows with the nodes); past it only the pairs found are merged. With
// 0 only the clean-up steps before the simulation run.
void SugarAutomatonPruneLocsWithin(Sugar_Automaton_ptr a, size_t max_work);
void SugarAutomatonPruneLocsOptMethod4(Sugar_Automaton_ptr a);
void SugarAutomatonPruneLocsOptMethod5(Sugar_Automaton_ptr a);
// With max_work, the pairs found before the work passed it: the first ones
// of the full relation, in its order, and still a simulation.
SugarSimRel SugarAutomatonComputeSimRel(Sugar_Automaton_ptr a, size_t max_work = SIZE_MAX);
// The conjunction of q and p (new literals, the atoms of the arguments).
SugarLabel SugarAutomatonMergeLabelArray(const SugarLabel &p, const SugarLabel &q);

// The minimal deterministic automaton of the finite-word automaton a, over
// the assignments of the atoms its labels read, without the nodes from which
// nothing is accepted; none when a reads more than six atoms, has an edge or
// an initial term of more than one node, or makes more than max_nodes subsets.
Sugar_Automaton_ptr SugarAutomatonMinimalDfa(Sugar_Automaton_ptr a, size_t max_nodes);
// The set of letters (bit x: the assignment whose bit i is the value of
// atoms[i], at most six atoms) as disjoint cubes over the atoms; none for the
// empty set, TRUE for all letters.
std::vector<SugarLabel> SugarAutomatonLetterCubes(uint64_t letters, const std::vector<const char *> &atoms);

// ---- Negation and implication of finite-word automata ----------------------
// 1 when the conjunction of the two labels can never hold; otherwise 0 and,
// when out is given, out receives the conjunction.
int conflictc(const SugarLabel &first, const SugarLabel &second, SugarLabel *out);
// A universal automaton for the complement; its literals point at a's texts.
// Overwrites work_set and aux of a's nodes.
Sugar_Automaton_ptr SugarAutomatonNegateNFA(TamrixEnv_ptr env, Sugar_Automaton_ptr a);
// Whenever the premise has just matched, the consequence must match from the
// same letter; mode 1 lets anything follow a matched consequence.
Sugar_Automaton_ptr SugarAutomatonImplyNFA(TamrixEnv_ptr env, Sugar_Automaton_ptr premise,
                                           Sugar_Automaton_ptr consequence, int mode);

#endif
