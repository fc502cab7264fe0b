// The labelled graph of the PSL automata library: one record read as a finite-word
// automaton, a Buchi-style automaton or an alternating automaton (edges lead to a
// conjunction of nodes), with the primitives that build, link, unlink and free it,
// the flushing clean-up, the constructions over it and its two text printers.
#ifndef QORVY_ADDONS_SUGAR_SUGARAUTOMATON_H
#define QORVY_ADDONS_SUGAR_SUGARAUTOMATON_H

#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <list>
#include <memory>
#include <unordered_map>
#include <stdexcept>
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

// A label as stored on an edge: a view of a cube interned in the owning
// automaton's table, read like a const SugarLabel. A SugarLabel converts to a
// view of itself, so the readers take either.
class SugarCube {
 public:
  SugarCube() = default;
  SugarCube(const SugarLabel &l) : p_(l.data()), n_(l.size()) {}
  SugarCube(const SugarLiteral *p, size_t n) : p_(p), n_(n) {}
  const SugarLiteral *begin() const { return p_; }
  const SugarLiteral *end() const { return p_ + n_; }
  const SugarLiteral *data() const { return p_; }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  const SugarLiteral &operator[](size_t i) const { return p_[i]; }
  const SugarLiteral &front() const { return p_[0]; }
  SugarLabel vec() const { return SugarLabel(p_, p_ + n_); }

 private:
  const SugarLiteral *p_ = nullptr;
  size_t n_ = 0;
};

// A read-only view of a conjunction of nodes: an edge's targets or a SugarTerm.
class SugarNodes {
 public:
  SugarNodes() = default;
  SugarNodes(const SugarTerm &t) : p_(t.data()), n_(t.size()) {}
  SugarNodes(SugarNode *const *p, size_t n) : p_(p), n_(n) {}
  SugarNode *const *begin() const { return p_; }
  SugarNode *const *end() const { return p_ + n_; }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  SugarNode *operator[](size_t i) const { return p_[i]; }
  SugarTerm vec() const { return SugarTerm(p_, p_ + n_); }

 private:
  SugarNode *const *p_ = nullptr;
  size_t n_ = 0;
};

// An edge's targets: a slice of the owner's target store. The passes may
// reorder them in place and drop some; growing takes a new edge.
class SugarTargets {
 public:
  SugarTargets() = default;
  SugarTargets(SugarNode **p, size_t n) : p_(p), n_(n) {}
  operator SugarNodes() const { return SugarNodes(p_, n_); }
  SugarNode **begin() const { return p_; }
  SugarNode **end() const { return p_ + n_; }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  SugarNode *&operator[](size_t i) const { return p_[i]; }
  SugarNode *at(size_t i) const
  {
    if (i >= n_) throw std::out_of_range("edge target");
    return p_[i];
  }
  // Only shrinks.
  void resize(size_t k)
  {
    if (k < n_) n_ = k;
  }
  // Only a tail: the form of erase(remove(...), end()).
  void erase(SugarNode **first, SugarNode **last)
  {
    if (last == end() && first >= p_) n_ = (size_t)(first - p_);
  }
  SugarTerm vec() const { return SugarTerm(p_, p_ + n_); }
  friend bool operator==(const SugarTargets &x, const SugarTargets &y)
  {
    if (x.n_ != y.n_) return false;
    for (size_t i = 0; i < x.n_; ++i)
      if (x.p_[i] != y.p_[i]) return false;
    return true;
  }
  friend bool operator!=(const SugarTargets &x, const SugarTargets &y) { return !(x == y); }
  friend bool operator==(const SugarTargets &x, const SugarTerm &y)
  {
    return x == SugarTargets(const_cast<SugarNode **>(y.data()), y.size());
  }

 private:
  SugarNode **p_ = nullptr;
  size_t n_ = 0;
};

struct SugarNode {
  int id;
  std::vector<SugarEdge *> in_edges;   // once per occurrence among an edge's targets
  std::vector<SugarEdge *> out_edges;
  SugarNode *prev, *next;  // the owner's creation order; next links the free records
  Sugar_Automaton *owner;
  long serial;          // per-run identity number, printed by the readable dump
  void *work_set;       // scratch of the pass that fills it
  void *work_groups;    // second scratch array of the reduction passes
  void *aux;            // visit mark, accepting flag or owned name text
};

// A record of the owner's edge store; no heap block of its own.
struct SugarEdge {
  SugarCube label;         // interned in the owner's cube table; never empty
  SugarNode *source;
  SugarTargets targets;
  SugarEdge *prev, *next;  // the owner's creation order; next links the free records
};

// The nodes or the edges of an automaton in creation order, linked through
// their records (in blocks of the automaton's store: an entry costs no
// allocation of its own).
template <typename T>
class SugarChain {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T *;
    using difference_type = std::ptrdiff_t;
    using pointer = T *const *;
    using reference = T *;
    explicit iterator(T *e) : e_(e) {}
    T *operator*() const { return e_; }
    iterator &operator++()
    {
      e_ = e_->next;
      return *this;
    }
    bool operator!=(const iterator &o) const { return e_ != o.e_; }
    bool operator==(const iterator &o) const { return e_ == o.e_; }

   private:
    T *e_;
  };
  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(nullptr); }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  T *front() const { return first_; }
  T *back() const { return last_; }
  void push_back(T *e)
  {
    e->prev = last_;
    e->next = nullptr;
    (last_ != nullptr ? last_->next : first_) = e;
    last_ = e;
    ++count_;
  }
  void unlink(T *e)
  {
    (e->prev != nullptr ? e->prev->next : first_) = e->next;
    (e->next != nullptr ? e->next->prev : last_) = e->prev;
    --count_;
  }

 private:
  T *first_ = nullptr;
  T *last_ = nullptr;
  size_t count_ = 0;
};

// Node and edge records, target slices and interned cubes of one
// automaton, in blocks that never move, so views and pointers stay valid
// until the automaton is freed; a move of one automaton into another hands
// its blocks over.
struct SugarEdgeStore {
  std::vector<std::unique_ptr<SugarNode[]>> node_blocks;
  size_t nodes_used = 0, nodes_cap = 0;
  SugarNode *free_nodes = nullptr;       // released records, linked by next
  std::vector<std::unique_ptr<SugarEdge[]>> edge_blocks;
  size_t edges_used = 0, edges_cap = 0;  // records taken from the last block, its size
  SugarEdge *free_edges = nullptr;       // released records, linked by next
  std::vector<std::unique_ptr<SugarNode *[]>> target_blocks;
  size_t targets_used = 0, targets_cap = 0;
  std::vector<std::unique_ptr<SugarLiteral[]>> cube_blocks;
  size_t cubes_used = 0, cubes_cap = 0;
  // Hash of a cube's literals to the cubes stored with that hash.
  std::unordered_multimap<uint64_t, SugarCube> cubes;
};

struct Sugar_Automaton {
  std::string *name;                 // none after creation
  SugarChain<SugarNode> nodes;       // creation order
  std::list<std::string> symbols;    // atom texts; stable addresses
  SugarChain<SugarEdge> edges;       // creation order
  SugarTermArray initial;
  SugarTerm accepting;               // repeats allowed
  int32_t next_id;
  SugarEdgeStore store;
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
                                 SugarNodes targets, SugarCube label, int mode);
// The cube of a's table with these literals in this order (TRUE for none).
SugarCube SugarAutomatonInternCube(Sugar_Automaton_ptr a, SugarCube label);
// The same over arrays of the caller's.
inline SugarEdge *SugarAutomatonNewEdge(Sugar_Automaton_ptr a, SugarNode *source, const SugarTerm &targets,
                                        const SugarLabel &label, int mode)
{
  return SugarAutomatonNewEdge(a, source, SugarNodes(targets), SugarCube(label), mode);
}
// Gives the edge of a the label (interned; an empty one gives TRUE).
void SugarAutomatonSetLabel(Sugar_Automaton_ptr a, SugarEdge *edge, SugarCube label);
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

// False when the simulation stopped at its budget and nothing was merged.
bool SugarAutomatonPruneLocs(Sugar_Automaton_ptr a);
// The same with the simulation's work bounded by max_work (the default
// bound grows with the nodes); past it only the pairs found are merged, and
// the nodes of one future. With 0 only the clean-up steps before the
// simulation run.
bool SugarAutomatonPruneLocsWithin(Sugar_Automaton_ptr a, size_t max_work);
void SugarAutomatonPruneLocsOptMethod4(Sugar_Automaton_ptr a);
void SugarAutomatonPruneLocsOptMethod5(Sugar_Automaton_ptr a);
// With max_work, the pairs found before the work passed it: the first ones
// of the full relation, in its order, and still a simulation.
SugarSimRel SugarAutomatonComputeSimRel(Sugar_Automaton_ptr a, size_t max_work = SIZE_MAX);
// The conjunction of q and p (new literals, the atoms of the arguments).
SugarLabel SugarAutomatonMergeLabelArray(SugarCube p, SugarCube q);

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
int conflictc(SugarCube first, SugarCube second, SugarLabel *out);
// A universal automaton for the complement; its literals point at a's texts.
// Overwrites work_set and aux of a's nodes.
Sugar_Automaton_ptr SugarAutomatonNegateNFA(TamrixEnv_ptr env, Sugar_Automaton_ptr a);
// Whenever the premise has just matched, the consequence must match from the
// same letter; mode 1 lets anything follow a matched consequence.
Sugar_Automaton_ptr SugarAutomatonImplyNFA(TamrixEnv_ptr env, Sugar_Automaton_ptr premise,
                                           Sugar_Automaton_ptr consequence, int mode);

#endif
