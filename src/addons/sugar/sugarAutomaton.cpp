// The automaton graph of the PSL automata library: node, edge and literal
// primitives, flushing, absorption of initial terms and the two printers.
#include "addons/sugar/sugarAutomaton.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/utils/StreamMgr.h"

namespace {

// Per-run identity numbers of nodes, printed where a dump shows identity.
long s_next_serial = 0;

// A null atom marks a constant, TRUE or FALSE according to negated, and equals only the same
// constant. Atoms are compared by text, so literals of two automata with separate symbol tables
// can still match.
bool same_literal(const SugarLiteral &x, const SugarLiteral &y)
{
  if ((x.atom == nullptr) != (y.atom == nullptr)) return false;
  if (x.negated != y.negated) return false;
  return x.atom == nullptr || strcmp(x.atom, y.atom) == 0;
}

bool label_has(SugarCube label, const SugarLiteral &lit)
{
  for (const SugarLiteral &l : label)
    if (same_literal(l, lit)) return true;
  return false;
}

// Equal as sets of literals with equal sizes: a repeated literal never
// stands in for a missing one.
bool labels_equal(SugarCube x, SugarCube y)
{
  if (x.size() != y.size()) return false;
  for (const SugarLiteral &l : x)
    if (!label_has(y, l)) return false;
  for (const SugarLiteral &l : y)
    if (!label_has(x, l)) return false;
  return true;
}

bool term_has(SugarNodes t, const SugarNode *n)
{
  return std::find(t.begin(), t.end(), n) != t.end();
}

// Target conjunctions of equal size holding the same nodes.
bool targets_equal(SugarNodes x, SugarNodes y)
{
  if (x.size() != y.size()) return false;
  for (SugarNode *n : x)
    if (!term_has(y, n)) return false;
  for (SugarNode *n : y)
    if (!term_has(x, n)) return false;
  return true;
}

// Removes a single occurrence. An edge that names a target twice is listed twice in that node's
// in_edges, and freeing it calls this once per occurrence.
void erase_first(std::vector<SugarEdge *> &v, SugarEdge *e)
{
  auto it = std::find(v.begin(), v.end(), e);
  if (it != v.end()) v.erase(it);
}

// Hashes the address of each atom, not its text, and depends on the order of the literals. This
// agrees with same_cube, which must stay at least as strict. Adding 1 to negated lets a positive
// literal contribute a nonzero value too.
uint64_t cube_hash(SugarCube c)
{
  uint64_t h = 0x9e3779b97f4a7c15ull ^ c.size();
  for (const SugarLiteral &l : c) {
    h ^= (uint64_t)(uintptr_t)l.atom + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= (uint64_t)(l.negated + 1) * 0xff51afd7ed558ccdull;
    h *= 0xc4ceb9fe1a85ec53ull;
  }
  return h;
}

// Stricter than labels_equal: same atoms by address, in the same order. The cubes {p,q} and {q,p}
// are therefore stored separately although they mean the same.
bool same_cube(SugarCube x, SugarCube y)
{
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i].atom != y[i].atom || x[i].negated != y[i].negated) return false;
  return true;
}

// Blocks of the stores double from a few entries up to a bound: a large
// automaton takes a new block rarely, and the many small ones a
// construction makes and merges stay small.
constexpr size_t kFirstBlock = 8;
// Upper bound of the doubling for edge and node records; the next one is for literal and target
// slices. A single request larger than its bound still gets a block of its own size.
constexpr size_t kEdgeBlock = 256;
constexpr size_t kSliceBlock = 1024;

// With a bound of 256 the sizes run 8, 16, 32 and so on up to 256. A request for 20 places after a
// block of 8 gives max(20, 16) = 20.
size_t next_block(size_t last, size_t bound, size_t wanted)
{
  return std::max(wanted, std::min(bound, last == 0 ? kFirstBlock : 2 * last));
}

// n places in the last block, a new one when it lacks them (blocks never
// move, so what was handed out stays put).
template <class T>
T *take_from_blocks(std::vector<std::unique_ptr<T[]>> &blocks, size_t &used, size_t &cap, size_t bound, size_t n)
{
  // The test for no blocks also covers a request for zero places, where used + n > cap is false
  // and back() would have no element. Places left at the end of the old block stay unused.
  if (blocks.empty() || used + n > cap) {
    cap = next_block(cap, bound, n);
    blocks.emplace_back(new T[cap]);
    used = 0;
  }
  T *p = blocks.back().get() + used;
  used += n;
  return p;
}

// A released record when there is one, else a fresh one.
template <class T>
T *take_record(T *&free_list, std::vector<std::unique_ptr<T[]>> &blocks, size_t &used, size_t &cap)
{
  if (free_list == nullptr) return take_from_blocks(blocks, used, cap, kEdgeBlock, 1);
  // A reused record still carries old field values, so the caller has to set what it relies on.
  // While a record is free, its next field links the free list.
  T *r = free_list;
  free_list = r->next;
  return r;
}

// The stored cube with these literals in this order (literals are kept as
// given: the passes that sort and merge labels do so themselves).
SugarCube intern_cube(SugarEdgeStore &s, SugarCube c)
{
  const uint64_t h = cube_hash(c);
  // Different cubes may share a hash, so each candidate is compared in full before it is returned.
  auto range = s.cubes.equal_range(h);
  for (auto it = range.first; it != range.second; ++it)
    if (same_cube(it->second, c)) return it->second;
  SugarLiteral *p = take_from_blocks(s.cube_blocks, s.cubes_used, s.cubes_cap, kSliceBlock, c.size());
  std::copy(c.begin(), c.end(), p);
  SugarCube stored(p, c.size());
  s.cubes.emplace(h, stored);
  return stored;
}

// Unlike cubes, target slices are not shared: each edge gets its own copy, and an empty list takes
// no space.
SugarTargets new_targets(SugarEdgeStore &s, SugarNodes t)
{
  if (t.empty()) return SugarTargets();
  SugarNode **p = take_from_blocks(s.target_blocks, s.targets_used, s.targets_cap, kSliceBlock, t.size());
  std::copy(t.begin(), t.end(), p);
  return SugarTargets(p, t.size());
}

// The record joins the automaton's edge list at once, before label, source and targets are set.
// The caller must fill all three before anything walks the list.
SugarEdge *new_record(Sugar_Automaton_ptr a)
{
  SugarEdgeStore &s = a->store;
  SugarEdge *e = take_record(s.free_edges, s.edge_blocks, s.edges_used, s.edges_cap);
  a->edges.push_back(e);
  return e;
}

// Leaves id to the caller, because a new node takes the next number while a copy keeps the
// original's. The edge lists need no reset: SugarAutomatonFreeNode empties them before a record is
// reused.
SugarNode *new_node_record(Sugar_Automaton_ptr a)
{
  SugarEdgeStore &s = a->store;
  SugarNode *n = take_record(s.free_nodes, s.node_blocks, s.nodes_used, s.nodes_cap);
  n->owner = a;
  n->serial = s_next_serial++;
  n->work_set = nullptr;
  n->work_groups = nullptr;
  n->aux = nullptr;
  a->nodes.push_back(n);
  return n;
}

// The edge must already be out of its nodes' lists. The null source marks it as released, which
// SugarAutomatonFreeEdges uses to skip repeated entries. The label's cube stays in the store,
// since other edges may share it.
void release_record(Sugar_Automaton_ptr a, SugarEdge *e)
{
  a->edges.unlink(e);
  e->source = nullptr;
  e->targets = SugarTargets();
  e->next = a->store.free_edges;
  a->store.free_edges = e;
}

}  // namespace

// Ascending by id; a null on either side compares as equal.
int compareVertex(const SugarNode *a, const SugarNode *b)
{
  if (a == nullptr || b == nullptr) return 0;
  return a->id - b->id;
}

int lsCompareVertex(const SugarNode *a, const SugarNode *b) { return compareVertex(a, b); }

// Orders by address, so the result says nothing about ids or contents and may differ from run to
// run.
int compareEdge(const SugarEdge *a, const SugarEdge *b)
{
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Constants come before atoms, FALSE first, and atoms follow by text. Negation of an atom is
// ignored: p and !p compare as 0, which compareLabelNew tells apart.
int compareLabel(const SugarLiteral &a, const SugarLiteral &b)
{
  if (a.atom == nullptr && b.atom != nullptr) return -1;
  if (a.atom != nullptr && b.atom == nullptr) return 1;
  if (a.atom == nullptr) {
    // FALSE (1) before TRUE (0).
    if (a.negated == b.negated) return 0;
    return a.negated ? -1 : 1;
  }
  return strcmp(a.atom, b.atom);
}

// Refines compareLabel by sign, putting !p directly before p. Constants are already settled by the
// first comparison.
int compareLabelNew(const SugarLiteral &a, const SugarLiteral &b)
{
  int c = compareLabel(a, b);
  if (c != 0 || a.atom == nullptr) return c;
  if (a.negated == b.negated) return 0;
  return a.negated ? -1 : 1;
}

Sugar_Automaton_ptr Sugar_AutomatonCreate(void)
{
  Sugar_Automaton_ptr a = new Sugar_Automaton();
  a->name = nullptr;
  a->next_id = 0;
  return a;
}

// The counter only moves forward here, so the id of a freed node is not handed out again even when
// its record is reused.
SugarNode *SugarAutomatonNewNode(Sugar_Automaton_ptr a)
{
  SugarNode *n = new_node_record(a);
  n->id = a->next_id++;
  return n;
}

// Literals keep the returned pointer and cubes are hashed by it, so equal texts must yield the
// same address. That is why the table is searched before anything is added.
const char *SugarAutomatonInternSymbol(Sugar_Automaton_ptr a, const char *text)
{
  if (text == nullptr) return nullptr;
  for (const std::string &s : a->symbols)
    if (s == text) return s.c_str();
  a->symbols.emplace_back(text);
  return a->symbols.back().c_str();
}

// Mode 0 always adds the edge, mode 1 returns null when the source already has an equal one, and
// mode 2 also drops repeated targets first: {q1,q2,q1} becomes {q1,q2}. Callers using mode 1 or 2
// must expect null. An empty label is stored as TRUE.
SugarEdge *SugarAutomatonNewEdge(Sugar_Automaton_ptr a, SugarNode *source, SugarNodes targets,
                                 SugarCube label, int mode)
{
  static const SugarLiteral kTrue{nullptr, 0};
  if (label.empty()) label = SugarCube(&kTrue, 1);
  // Repeated targets dropped in a small buffer: no allocation for the
  // common edge of few targets.
  SugarNode *small[8];
  std::vector<SugarNode *> large;
  SugarNodes work = targets;
  if (mode >= 2) {
    SugarNode **out = small;
    if (targets.size() > 8) {
      large.resize(targets.size());
      out = large.data();
    }
    size_t k = 0;
    for (SugarNode *t : targets)
      if (std::find(out, out + k, t) == out + k) out[k++] = t;
    // This view points into the local buffers and lasts only until new_targets copies it. Repeats
    // have to go before the search for an equal edge, because targets_equal compares sizes.
    work = SugarNodes(out, k);
  }
  if (mode >= 1) {
    // An equal edge has the same source, so its out-edges are all there is to
    // search.
    for (SugarEdge *e : source->out_edges)
      if (targets_equal(e->targets, work) && labels_equal(e->label, label)) return nullptr;
  }
  // The slices are taken before the record: a view given in may point into
  // this store, whose blocks never move.
  SugarTargets stored = new_targets(a->store, work);
  SugarCube cube = intern_cube(a->store, label);
  SugarEdge *e = new_record(a);
  e->label = cube;
  e->source = source;
  e->targets = stored;
  source->out_edges.push_back(e);
  // One entry is added per occurrence, so in modes 0 and 1 a repeated target lists the edge twice.
  for (SugarNode *t : e->targets) t->in_edges.push_back(e);
  return e;
}

SugarCube SugarAutomatonInternCube(Sugar_Automaton_ptr a, SugarCube label)
{
  static const SugarLiteral kTrue{nullptr, 0};
  if (label.empty()) label = SugarCube(&kTrue, 1);
  return intern_cube(a->store, label);
}

// Points the edge at another stored cube. Writing into the old one would change each edge that
// shares it.
void SugarAutomatonSetLabel(Sugar_Automaton_ptr a, SugarEdge *edge, SugarCube label)
{
  edge->label = SugarAutomatonInternCube(a, label);
}

// Mode 1 makes a second call for the same node return null instead of adding another TRUE loop.
SugarEdge *SugarAutomatonNewEdgeLoop(Sugar_Automaton_ptr a, SugarNode *node)
{
  return SugarAutomatonNewEdge(a, node, SugarTerm{node}, SugarLabel{{nullptr, 0}}, 1);
}

// The edge leaves the lists of its nodes before the release, which wipes the source and targets
// needed to find them. The pointer must not be used afterwards.
void SugarAutomatonFreeEdge(SugarEdge *edge)
{
  SugarNode *src = edge->source;
  erase_first(src->out_edges, edge);
  for (SugarNode *t : edge->targets) erase_first(t->in_edges, edge);
  release_record(src->owner, edge);
}

// Frees a batch with one sweep over each touched node's lists, instead of a search per edge. Each
// edge must still be live on entry, since a released one has no source to visit; the same edge may
// appear twice in the batch.
void SugarAutomatonFreeEdges(const std::vector<SugarEdge *> &edges)
{
  if (edges.empty()) return;
  std::unordered_set<const SugarEdge *> dead(edges.begin(), edges.end());
  std::unordered_set<const SugarNode *> seen;
  std::vector<SugarNode *> touched;
  // The touched nodes are gathered first, because the release below clears the fields they are
  // read from.
  for (SugarEdge *e : edges) {
    if (seen.insert(e->source).second) touched.push_back(e->source);
    for (SugarNode *t : e->targets)
      if (seen.insert(t).second) touched.push_back(t);
  }
  auto gone = [&](const SugarEdge *e) { return dead.count(e) != 0; };
  for (SugarNode *x : touched) {
    x->in_edges.erase(std::remove_if(x->in_edges.begin(), x->in_edges.end(), gone), x->in_edges.end());
    x->out_edges.erase(std::remove_if(x->out_edges.begin(), x->out_edges.end(), gone), x->out_edges.end());
  }
  for (SugarEdge *e : edges)
    if (e->source != nullptr) release_record(e->source->owner, e);
}

// Does nothing while an edge still leads to the node, a self-loop included, so callers remove
// incoming edges first. The initial terms and the accepting list are not searched; pointers to the
// node there are the caller's to remove.
void SugarAutomatonFreeNode(SugarNode *node)
{
  if (!node->in_edges.empty()) return;
  // Releasing a self-loop would change in_edges; there is none left here.
  while (!node->out_edges.empty()) SugarAutomatonFreeEdge(node->out_edges.back());
  Sugar_Automaton_ptr a = node->owner;
  a->nodes.unlink(node);
  // The record is taken again; its lists give their memory back now.
  std::vector<SugarEdge *>().swap(node->in_edges);
  std::vector<SugarEdge *>().swap(node->out_edges);
  node->owner = nullptr;
  node->next = a->store.free_nodes;
  a->store.free_nodes = node;
}

// The blocks of the store hold the nodes and edges, so pointers to them and to the interned labels
// end with the automaton. The name is a separate allocation.
void Sugar_AutomatonFree(Sugar_Automaton_ptr a)
{
  if (a == nullptr) return;
  delete a->name;
  delete a;
}

// Builds a deep copy with its own symbols, cubes and records. Ids and the order of the edge lists
// are kept, while the copied nodes get new serials.
Sugar_Automaton_ptr Sugar_AutomatonCopy(const Sugar_Automaton *a)
{
  Sugar_Automaton_ptr n = Sugar_AutomatonCreate();
  if (a->name != nullptr) n->name = new std::string(*a->name);
  // Carrying the counter over keeps nodes added to the copy later from taking an id already in
  // use.
  n->next_id = a->next_id;
  std::unordered_map<const char *, const char *> text;
  for (const std::string &s : a->symbols) {
    n->symbols.push_back(s);
    text.emplace(s.c_str(), n->symbols.back().c_str());
  }
  // Originals to copies as arrays sorted by address, searched by halving:
  // hashed maps allocated an entry per node and edge, and copies of large
  // automata spent most of their time there.
  std::vector<std::pair<const SugarNode *, SugarNode *>> node;
  node.reserve(a->nodes.size());
  for (const SugarNode *x : a->nodes) {
    SugarNode *y = new_node_record(n);
    y->id = x->id;
    node.push_back({x, y});
  }
  // There is no check for a missing key: each node or edge looked up must belong to a, or the
  // result is a wrong entry or one past the end.
  auto copy_of = [](auto &sorted, auto *x) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), x,
                               [](const auto &p, const auto *k) { return p.first < k; });
    return it->second;
  };
  // The sorted version serves the lookups, while node itself keeps the order of the node list.
  std::vector<std::pair<const SugarNode *, SugarNode *>> by_node = node;
  std::sort(by_node.begin(), by_node.end());
  auto term = [&](const SugarTerm &t) {
    SugarTerm r;
    r.reserve(t.size());
    for (const SugarNode *x : t) r.push_back(copy_of(by_node, x));
    return r;
  };
  std::vector<std::pair<const SugarEdge *, SugarEdge *>> edge;
  edge.reserve(a->edges.size());
  // A cube of a to its copy in n, once per distinct cube.
  std::unordered_map<const SugarLiteral *, SugarCube> cube;
  SugarTerm t;
  SugarLabel l;
  for (const SugarEdge *e : a->edges) {
    // Labels are interned, so the address of the first literal identifies the cube and its atoms
    // are translated only once.
    auto c = cube.find(e->label.data());
    if (c == cube.end()) {
      l = e->label.vec();
      for (SugarLiteral &x : l)
        if (x.atom != nullptr) {
          auto it = text.find(x.atom);
          // An atom whose address is not in the symbol table of a is interned into the copy by its
          // text.
          x.atom = it != text.end() ? it->second : SugarAutomatonInternSymbol(n, x.atom);
        }
      c = cube.emplace(e->label.data(), intern_cube(n->store, l)).first;
    }
    t.clear();
    for (const SugarNode *x : e->targets) t.push_back(copy_of(by_node, x));
    SugarTargets stored = new_targets(n->store, t);
    // The record is filled directly rather than through SugarAutomatonNewEdge, so equal edges both
    // survive. The nodes' edge lists stay empty until all edges exist.
    SugarEdge *f = new_record(n);
    f->label = c->second;
    f->source = copy_of(by_node, e->source);
    f->targets = stored;
    edge.push_back({e, f});
  }
  // copy_of halves this array, so it must be sorted before the loop below rebuilds the lists in
  // their original order.
  std::sort(edge.begin(), edge.end());
  for (const auto &[x, y] : node) {
    y->out_edges.reserve(x->out_edges.size());
    for (const SugarEdge *e : x->out_edges) y->out_edges.push_back(copy_of(edge, e));
    y->in_edges.reserve(x->in_edges.size());
    for (const SugarEdge *e : x->in_edges) y->in_edges.push_back(copy_of(edge, e));
  }
  for (const SugarTerm &t : a->initial) n->initial.push_back(term(t));
  n->accepting = term(a->accepting);
  return n;
}

// The terms are alternatives, each a conjunction of nodes, so {q1} makes {q1,q2} redundant. Each
// term is tested against the full input, not against those kept so far.
SugarTermArray SugarAutomatonMinimizeTermArray(SugarTermArray terms)
{
  SugarTermArray kept;
  for (size_t i = 0; i < terms.size(); ++i) {
    const SugarTerm &r = terms[i];
    bool absorbed = false;
    for (size_t j = 0; j < terms.size(); ++j) {
      if (j == i) continue;
      const SugarTerm &s = terms[j];
      // Only a strictly smaller term can absorb, so two equal terms both stay.
      if (s.size() >= r.size()) continue;
      // For r = {q1,q2,q3}, s = {q1,q2} counts 2, its full size, and absorbs r. With s = {q1,q4}
      // the count is 1, and the walk ends with r kept.
      size_t count = 0;
      for (SugarNode *x : r)
        for (SugarNode *y : s)
          if (x == y) ++count;
      if (count == 0) continue;
      if (count == s.size()) absorbed = true;
      // A term that shares some but not all of its nodes ends the walk.
      break;
    }
    if (!absorbed) kept.push_back(r);
  }
  return kept;
}

// The order matters: initial terms are reduced and FALSE edges removed first, so that nodes
// reachable only through them count as unreachable. The aux field of every node is overwritten and
// ends as null, so nothing may be kept there across this call.
void SugarAutomatonFlush(Sugar_Automaton_ptr a)
{
  a->initial = SugarAutomatonMinimizeTermArray(std::move(a->initial));
  std::vector<SugarEdge *> dead;
  for (SugarEdge *e : a->edges)
    for (const SugarLiteral &l : e->label)
      if (l.atom == nullptr && l.negated == 1) {
        // Edges are collected and freed after the walk, because freeing unlinks them from the list
        // being walked. The break keeps an edge with two FALSE literals from being freed twice.
        dead.push_back(e);
        break;
      }
  for (SugarEdge *e : dead) SugarAutomatonFreeEdge(e);

  // Only the address is used: a non-null aux means that the node has not been reached yet.
  static int mark;
  for (SugarNode *n : a->nodes) n->aux = &mark;
  std::deque<SugarNode *> work;
  for (const SugarTerm &t : a->initial)
    for (SugarNode *n : t)
      if (n->aux != nullptr) {
        // Clearing the mark on entry to the queue, not on leaving it, makes each node enter only
        // once.
        n->aux = nullptr;
        work.push_back(n);
      }
  while (!work.empty()) {
    SugarNode *n = work.front();
    work.pop_front();
    for (SugarEdge *e : n->out_edges)
      for (SugarNode *t : e->targets)
        if (t->aux != nullptr) {
          t->aux = nullptr;
          work.push_back(t);
        }
  }
  std::vector<SugarNode *> unreached;
  for (SugarNode *n : a->nodes)
    if (n->aux != nullptr) unreached.push_back(n);
  for (SugarNode *n : unreached) {
    // Without this the accepting list would keep pointers to released nodes. The initial terms
    // need no such step, since their nodes were the start of the search.
    a->accepting.erase(std::remove(a->accepting.begin(), a->accepting.end(), n),
                       a->accepting.end());
    while (!n->in_edges.empty()) SugarAutomatonFreeEdge(n->in_edges.back());
    n->aux = nullptr;
    SugarAutomatonFreeNode(n);
  }
}

// The text passed in must come from malloc, as it is freed and replaced by a longer copy. Copying
// add + 1 bytes brings the terminator of tail along.
int util_stringprint(char **text_ref, const char *tail)
{
  size_t old_len = strlen(*text_ref);
  size_t add = strlen(tail);
  char *joined = (char *)malloc(old_len + add + 1);
  memcpy(joined, *text_ref, old_len);
  memcpy(joined + old_len, tail, add + 1);
  free(*text_ref);
  *text_ref = joined;
  return 1;
}

// Each level adds detail: 0 prints just the heading and name, 1 the counts, 2 also the arcs and
// accepting states, 3 also the states.
void Sugar_AutomatonPrint(Sugar_Automaton_ptr a, StreamMgr_ptr streams, int level)
{
  if (a == nullptr) return;
  static const char *dashes = "-----------------------------------------------\n";
  StreamMgr_print_output(streams, "\nAutomaton:\n");
  StreamMgr_print_output(streams, "%s", dashes);
  if (a->name != nullptr) StreamMgr_print_output(streams, "Name: %s \n", a->name->c_str());
  StreamMgr_print_output(streams, "%s", dashes);
  if (level <= 0) return;
  if (level >= 3) {
    StreamMgr_print_output(streams, "\nStates:\n");
    for (SugarNode *n : a->nodes)
      StreamMgr_print_output(streams, "  q%d:   IN %d / OUT %d (%ld)\n", n->id,
                             (int)n->in_edges.size(), (int)n->out_edges.size(), n->serial);
  }
  if (level >= 2) {
    StreamMgr_print_output(streams, "\nArcs:\n");
    for (const SugarTerm &t : a->initial) {
      for (size_t i = 0; i < t.size(); ++i)
        StreamMgr_print_output(streams, " %s q%d(%ld)", i == 0 ? "->" : "&", t[i]->id,
                               t[i]->serial);
      StreamMgr_print_output(streams, "\n");
    }
    for (SugarEdge *e : a->edges) {
      StreamMgr_print_output(streams, "    q%d", e->source->id);
      for (size_t i = 0; i < e->targets.size(); ++i)
        StreamMgr_print_output(streams, "%sq%d", i == 0 ? " -> " : ",", e->targets[i]->id);
      StreamMgr_print_output(streams, "  Label: ");
      for (size_t i = 0; i < e->label.size(); ++i) {
        const SugarLiteral &l = e->label[i];
        if (l.atom == nullptr)
          StreamMgr_print_output(streams, "%s", l.negated ? "FALSE" : "TRUE");
        else
          StreamMgr_print_output(streams, "%s%s'%s'", i == 0 ? "" : "&", l.negated ? "!" : "",
                                 l.atom);
      }
      StreamMgr_print_output(streams, "\n");
    }
    StreamMgr_print_output(streams, "\nAccept States:\n  {");
    for (size_t i = 0; i < a->accepting.size(); ++i)
      StreamMgr_print_output(streams, "%sq%d(%ld)", i == 0 ? "" : ",", a->accepting[i]->id,
                             a->accepting[i]->serial);
    StreamMgr_print_output(streams, "}\n");
  }
  // One size per initial term: {q0} and {q1,q2} are reported as {1,2}.
  std::string sizes;
  for (size_t i = 0; i < a->initial.size(); ++i) {
    if (i > 0) sizes += ",";
    sizes += std::to_string(a->initial[i].size());
  }
  StreamMgr_print_output(streams, "\n");
  StreamMgr_print_output(streams, "Number of states:         %d\n", (int)a->nodes.size());
  StreamMgr_print_output(streams, "Number of symbols:        %d\n", (int)a->symbols.size());
  StreamMgr_print_output(streams, "Number of arcs:           %d\n", (int)a->edges.size());
  StreamMgr_print_output(streams, "Number of initial states: {%s}\n", sizes.c_str());
  StreamMgr_print_output(streams, "Number of accept states:  %d\n\n", (int)a->accepting.size());
}

void Sugar_AutomatonTamrixPrint(FILE *file, Sugar_Automaton_ptr a)
{
  if (a == nullptr) return;
  // Composed in a buffer written in large pieces: a formatted call per
  // item was a fifth of the time of a long chain's translation.
  std::string out;
  // Writes only when the buffer holds more than the given number of bytes, so 1 << 16 lets it pass
  // 65536 first, and the final call with 0 writes whatever is left.
  auto flush = [&](size_t above) {
    if (out.size() <= above) return;
    fwrite(out.data(), 1, out.size(), file);
    out.clear();
  };
  auto node = [&](const SugarNode *n) {
    char digits[16];
    out += 'q';
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n->id).ptr);
  };
  std::unordered_map<const SugarLiteral *, std::string> texts;
  out += "\n";
  for (const SugarTerm &t : a->initial) {
    for (size_t i = 0; i < t.size(); ++i) {
      out += i == 0 ? " -> " : "  &  ";
      node(t[i]);
    }
    out += "\n";
  }
  for (SugarEdge *e : a->edges) {
    node(e->source);
    for (size_t i = 0; i < e->targets.size(); ++i) {
      out += i == 0 ? " -> " : ",";
      node(e->targets[i]);
    }
    // A cube's text is composed once: the labels are interned.
    auto [it, fresh] = texts.try_emplace(e->label.data());
    if (fresh) {
      std::string &text = it->second;
      // The closing quote is not part of the cached text; it is added with the line end for each
      // edge. The label p, !q is cached up to "p & !q without it.
      text = "\t\t Label \"";
      for (size_t i = 0; i < e->label.size(); ++i) {
        const SugarLiteral &l = e->label[i];
        if (l.atom == nullptr) {
          text += l.negated ? "FALSE" : "TRUE";
          continue;
        }
        if (i != 0) text += " & ";
        if (l.negated) text += '!';
        text += l.atom;
      }
    }
    out += it->second;
    out += "\"\n";
    flush(1 << 16);
  }
  out += "AcceptStates  ";
  for (size_t i = 0; i < a->accepting.size(); ++i) {
    if (i != 0) out += ',';
    node(a->accepting[i]);
    flush(1 << 16);
  }
  out += "\n";
  flush(0);
}
