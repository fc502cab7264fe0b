// The and-inverter graph manager: node store, local rewriting, cuts, the
// sum-of-products table and the writers.
#include "zolv/terms/aigmanager.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "zolv/utils/sort.h"

namespace zolv {

typedef AigManager::Lit Lit;

namespace {

// A literal is the address of an Aig_ node with bit 0 as the complement mark, so clearing that bit
// gives the plain node handle.
inline Lit node_of(Lit a) { return a & ~std::uint64_t(1); }
inline const Aig_* nd(Lit a) { return AigManager::aig_node(a); }
inline bool neg(Lit a) { return (a & 1) != 0; }
// Variables and the constant keep 0 in right; an AND node holds a literal there, which is an
// address and so not 0.
inline bool is_and(Lit a) { return nd(a)->right != 0; }

// The children of a literal as the rewriting rules see them: those of its
// node when that is an AND node, else the literal itself.
struct Kids {
  Lit c[2];
  int n;
  bool has(Lit x) const { return c[0] == x || (n == 2 && c[1] == x); }
};

// The sign of x is dropped for an AND node: x and its complement give the same two children, so
// callers test neg(x) themselves. A leaf keeps its sign in c[0].
inline Kids kids(Lit x)
{
  const Aig_* n = nd(x);
  if (n->right) return Kids{{n->left, n->right}, 2};
  return Kids{{x, 0}, 1};
}

inline std::uint64_t id_of(Lit a) { return nd(a)->id; }

// Exchanges variables i and i+1 of a 4-input truth table.
inline std::uint16_t swap_adjacent(std::uint16_t t, int i)
{
  // Bit p of the table is the function's value when variable k equals bit k of p. Swapping
  // variables 0 and 1 thus exchanges entries 1 and 2 of each group of four: 0xAAAA, the table of
  // variable 0, becomes 0xCCCC, that of variable 1.
  unsigned u = t, r;
  switch (i) {
    case 0: r = (u & 0x9999u) | ((u & 0x2222u) << 1) | ((u >> 1) & 0x2222u); break;
    case 1: r = (u & 0xC3C3u) | ((u & 0x0C0Cu) << 2) | ((u >> 2) & 0x0C0Cu); break;
    default: r = (u & 0xF00Fu) | ((u & 0x00F0u) << 4) | ((u >> 4) & 0x00F0u); break;
  }
  return static_cast<std::uint16_t>(r);
}

inline std::uint32_t leaf_signature(Lit leaf) { return std::uint32_t(1) << (leaf % 32); }

// Every leaf of x is a leaf of y (signatures first, as a cheap filter).
bool cut_subset(const Cut& x, const Cut& y)
{
  // A bit set in x but not in y proves that a leaf is missing. The reverse proves nothing, because
  // different leaves can share a bit, so the leaves are still compared below.
  if ((x.signature & ~y.signature) != 0) return false;
  for (int i = 0; i < x.size; ++i) {
    bool found = false;
    for (int j = 0; j < y.size && !found; ++j) found = x.leaves[i] == y.leaves[j];
    if (!found) return false;
  }
  return true;
}

// The table of a child cut, its variables moved to the positions its leaves
// take in the merged cut (both leaf lists by decreasing node id).
std::uint16_t stretch(std::uint16_t t, const Cut& child, const Cut& cut)
{
  int pos[4];
  int j = 0;
  for (int i = 0; i < cut.size && j < child.size; ++i)
    if (cut.leaves[i] == child.leaves[j]) pos[j++] = i;
  // The highest variable moves first, so the places it passes hold no other variable of the child.
  // For child leaves {b} and cut leaves {a, b}, pos[0] is 1 and one swap turns 0xAAAA into 0xCCCC.
  for (int v = j - 1; v >= 0; --v)
    for (int p = v; p < pos[v]; ++p) t = swap_adjacent(t, p);
  return t;
}

struct RevAigId_lt {
  bool operator()(Lit a, Lit b) const { return id_of(a) > id_of(b); }
};

}  // namespace

AigManager::AigManager() : d_next_id(1), d_true(0), d_false(0)
{
  // The slot count stays a power of two, here and at each doubling, because probing wraps with
  // size - 1 as a bit mask.
  d_slots.assign(64, Slot{0, nullptr});
  Aig_ c{0, 0, 0};
  d_true = insert(&c);
  d_false = aig_not(d_true);
}

AigManager::~AigManager() = default;

namespace {

// Chunks grow from small (many managers hold a few nodes) to a fixed size.
constexpr std::size_t kFirstChunk = 64;
constexpr std::size_t kMaxChunk = 4096;

std::uint64_t node_hash(const Aig_* n)
{
  // The multiplication carries only upwards, so right, shifted by 32, cannot reach the low bits
  // that pick the slot. Folding the high bits down by the shift of 29 lets it take part.
  std::uint64_t h = (n->left + (n->right << 32)) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

}  // namespace

// Files a node without looking for an equal one, so the caller must know that it is absent. The
// probe ends only because the table keeps free slots.
void AigManager::place(std::uint64_t h, const Aig_* n)
{
  const std::size_t mask = d_slots.size() - 1;
  std::size_t i = static_cast<std::size_t>(h) & mask;
  while (d_slots[i].node) i = (i + 1) & mask;
  d_slots[i] = Slot{h, n};
}

Lit AigManager::insert(const Aig_* n)
{
  // Equal child pairs yield the same node, which is what lets the rest of the code compare
  // literals as plain numbers. The id in the key is ignored.
  const std::uint64_t h = node_hash(n);
  const std::size_t mask = d_slots.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(h) & mask; d_slots[i].node; i = (i + 1) & mask) {
    const Aig_* m = d_slots[i].node;
    if (d_slots[i].hash == h && m->left == n->left && m->right == n->right) return reinterpret_cast<Lit>(m);
  }
  // Room first, so that a failed allocation leaves the graph as it was.
  if (8 * (d_count + 1) > 5 * d_slots.size()) {
    // Growth keeps the table at most five eighths full. With 64 slots, the 41st node gives 8 * 41
    // = 328 > 320 and doubles the table to 128.
    std::vector<Slot> old(2 * d_slots.size(), Slot{0, nullptr});
    old.swap(d_slots);
    for (const Slot& sl : old)
      if (sl.node) place(sl.hash, sl.node);
  }
  if (d_chunks.empty() || d_chunk_used == d_chunk_size) {
    const std::size_t size = d_chunks.empty() ? kFirstChunk : std::min(2 * d_chunk_size, kMaxChunk);
    // Growing means adding a chunk, not moving nodes: literals are node addresses, and a
    // reallocated array would invalidate them.
    d_chunks.push_back(std::make_unique<Aig_[]>(size));
    d_chunk_size = size;
    d_chunk_used = 0;
  }
  Aig_* node = &d_chunks.back()[d_chunk_used++];
  *node = Aig_{d_next_id++, n->left, n->right};
  // The free slot found by the first probe may be out of date if the table has just grown, so the
  // position is searched again.
  place(h, node);
  ++d_count;
  return reinterpret_cast<Lit>(node);
}

void AigManager::reserve(std::uint64_t n)
{
  // n is the total node count to make room for, not an addition to the present one, and only the
  // slot table grows. For n = 100 and 64 slots the size goes to 128 and then 256, since 808
  // exceeds 640 but not 1280.
  std::size_t size = d_slots.size();
  while (8 * (n + 1) > 5 * size) size *= 2;
  if (size == d_slots.size()) return;
  std::vector<Slot> old(size, Slot{0, nullptr});
  old.swap(d_slots);
  for (const Slot& sl : old)
    if (sl.node) place(sl.hash, sl.node);
}

Lit AigManager::aig_var(int v)
{
  // The index is sign-extended into left, and right = 0 marks a leaf. Index 0 gives the same key
  // as the constant, so aig_var(0) returns d_true and real variables need other indices.
  Aig_ key{0, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)), 0};
  return insert(&key);
}

Lit AigManager::aig_nosimpl_and(Lit a, Lit b)
{
  // Ordering by id makes and(a, b) and and(b, a) one key. Since children exist before their
  // parent, ids grow from the leaves to the root, which the sort by RevAigId_lt relies on.
  if (id_of(b) < id_of(a)) std::swap(a, b);
  Aig_ key{0, a, b};
  return insert(&key);
}

Lit AigManager::aig_and(Lit a, Lit b)
{
  // Each level-3 rewrite replaces an operand by a child of its node, so the
  // sum of the operands' node ids falls and the loop ends.
  do {
    // A result of 0 means that no rule fired; it cannot be mistaken for an answer because no
    // literal is 0.
    if (Lit r = simplify_1(a, b)) return r;
    if (Lit r = simplify_2(a, b)) return r;
  } while (simplify_3(a, b));
  return aig_nosimpl_and(a, b);
}

Lit AigManager::aig_iff(Lit a, Lit b)
{
  // Built as not(not(a and b) and not(not a and not b)), the disjunction of both true and both
  // false.
  Lit d = aig_and(aig_not(a), aig_not(b));
  Lit e = aig_and(a, b);
  return aig_not(aig_and(aig_not(e), aig_not(d)));
}

// The children reported are those of the node, with the sign of a given only in negated. For a
// leaf, c1 is a itself with its sign, c2 is 0 and n2 is null, so callers check n2 before using it.
void AigManager::aig_get_components(Lit a, bool* negated, const Aig_** node, Lit* c1, const Aig_** n1, bool* neg1,
                                    Lit* c2, const Aig_** n2, bool* neg2)
{
  const Aig_* n = nd(a);
  *negated = neg(a);
  *node = n;
  if (n->right) {
    *c1 = n->left, *n1 = nd(n->left), *neg1 = neg(n->left);
    *c2 = n->right, *n2 = nd(n->right), *neg2 = neg(n->right);
  } else {
    *c1 = a, *n1 = n, *neg1 = neg(a);
    *c2 = 0, *n2 = nullptr, *neg2 = false;
  }
}

Lit AigManager::simplify_1(Lit a, Lit b) const
{
  if (a == b) return a;
  if (a == d_false || b == d_false) return d_false;
  if (a == d_true) return b;
  if (b == d_true) return a;
  return 0;
}

Lit AigManager::simplify_2(Lit a, Lit b) const
{
  const bool na = neg(a), nb = neg(b);
  const bool anda = is_and(a), andb = is_and(b);
  const Kids ka = kids(a), kb = kids(b);

  // Contradiction.
  if (!na && ka.has(aig_not(b))) return d_false;
  if (!nb && kb.has(aig_not(a))) return d_false;

  if (!na && !nb) {
    // Two conjunctions with opposite children cannot both hold: (x and y) and (not x and z) is
    // false.
    if (anda && andb)
      for (int i = 0; i < 2; ++i)
        if (kb.has(aig_not(ka.c[i]))) return d_false;
    if (ka.has(b)) return a;
    if (kb.has(a)) return b;
  } else if (!na) {
    // a and not(b0 and b1): a already falsifies the negated conjunction's
    // inside.
    if (andb) {
      if (!anda) {
        if (kb.c[0] == aig_not(a) || kb.c[1] == aig_not(a)) return a;
      } else if (ka.has(aig_not(kb.c[0])) || ka.has(aig_not(kb.c[1]))) {
        // Here a implies b: with a = x and y and b = not(not x and z), x already makes the inner
        // conjunction false, so a alone remains.
        return a;
      }
    }
    if (ka.has(b)) return a;
  } else if (!nb) {
    if (anda) {
      if (!andb) {
        if (ka.c[0] == aig_not(b) || ka.c[1] == aig_not(b)) return b;
      } else if (kb.has(aig_not(ka.c[0])) || kb.has(aig_not(ka.c[1]))) {
        return b;
      }
    }
    if (kb.has(a)) return b;
  } else if (anda && andb) {
    // Resolution of not(a0 and a1) and not(b0 and b1).
    const Lit a0 = ka.c[0], a1 = ka.c[1], b0 = kb.c[0], b1 = kb.c[1];
    // With a = not(x and y) and b = not(x and not y), x would need y both false and true, so the
    // result is not x. The three lines below cover the other child orders.
    if (b0 == a0 && b1 == aig_not(a1)) return aig_not(a0);
    if (b1 == a0 && b0 == aig_not(a1)) return aig_not(a0);
    if (b0 == a1 && b1 == aig_not(a0)) return aig_not(a1);
    if (b1 == a1 && b0 == aig_not(a0)) return aig_not(a1);
  }
  return 0;
}

// Changes one operand in place and returns true, after which aig_and tries the stronger rules
// again. For a = x and y and b = not a, b first becomes not x, and simplify_2 then finds the
// contradiction and returns false.
bool AigManager::simplify_3(Lit& a, Lit& b) const
{
  const bool na = neg(a), nb = neg(b);
  const bool anda = is_and(a), andb = is_and(b);
  if (na && anda) {
    const Aig_* n = nd(a);
    // Given b, the conjunction inside a depends only on its other child: not(x and b) and b equals
    // not x and b.
    if (b == n->right) return a = aig_not(n->left), true;
    if (b == n->left) return a = aig_not(n->right), true;
  }
  if (nb && andb) {
    const Aig_* n = nd(b);
    if (a == n->right) return b = aig_not(n->left), true;
    if (a == n->left) return b = aig_not(n->right), true;
  }
  if (!na && anda && nb && andb) {
    const Kids ka = kids(a);
    const Aig_* n = nd(b);
    if (ka.has(n->right)) return b = aig_not(n->left), true;
    if (ka.has(n->left)) return b = aig_not(n->right), true;
  }
  if (na && anda && !nb && andb) {
    const Kids kb = kids(b);
    const Aig_* n = nd(a);
    if (kb.has(n->right)) return a = aig_not(n->left), true;
    if (kb.has(n->left)) return a = aig_not(n->right), true;
  }
  return false;
}

// ---------------------------------------------------------------- cuts

void AigManager::init_cut(Lit a, Cut& cut) const
{
  cut.leaves[0] = cut.leaves[1] = cut.leaves[2] = cut.leaves[3] = 0;
  // The constant has no leaves, so its cut is empty with an all-ones table and takes up none of
  // the four places in a merge. Any other node is its own single leaf, and 0xAAAA is the table of
  // variable 0.
  if (a == d_true) {
    cut.size = 0;
    cut.truth = 0xFFFF;
    cut.signature = 0;
    return;
  }
  cut.size = 1;
  cut.truth = 0xAAAA;
  cut.leaves[0] = a;
  cut.signature = leaf_signature(a);
}

// Forms the union of two leaf lists, both sorted by decreasing id, and fails when it exceeds four
// leaves. The truth table is not set here; cut_compute_truth_table fills it from the merged
// leaves.
bool AigManager::merge_cuts(const Cut& c1, const Cut& c2, Cut& out)
{
  const Cut* L = &c1;
  const Cut* S = &c2;
  if (c2.size > c1.size) std::swap(L, S);
  std::uint64_t leaves[4] = {0, 0, 0, 0};
  int k = 0;
  if (L->size == 4) {
    if (S->size == 4) {
      if (L->signature != S->signature) return false;
      for (int i = 0; i < 4; ++i)
        if (L->leaves[i] != S->leaves[i]) return false;
    } else if (!cut_subset(*S, *L)) {
      return false;
    }
    for (int i = 0; i < 4; ++i) leaves[i] = L->leaves[i];
    k = 4;
  } else {
    int i = 0, j = 0;
    while (i < L->size || j < S->size) {
      // Shared leaves are consumed from both lists at once, so whatever is left here is a fifth
      // distinct leaf.
      if (k == 4) return false;
      if (j == S->size || (i < L->size && id_of(L->leaves[i]) > id_of(S->leaves[j]))) {
        leaves[k++] = L->leaves[i++];
      } else if (i == L->size || id_of(S->leaves[j]) > id_of(L->leaves[i])) {
        leaves[k++] = S->leaves[j++];
      } else {
        // Equal ids: the same node (leaves are node handles).
        leaves[k++] = L->leaves[i++];
        ++j;
      }
    }
  }
  const std::uint32_t sig = c1.signature | c2.signature;
  for (int i = 0; i < 4; ++i) out.leaves[i] = leaves[i];
  out.size = static_cast<std::int16_t>(k);
  out.signature = sig;
  return true;
}

// Returns true when a listed cut already uses a subset of the new cut's leaves, which makes the
// new one redundant. Otherwise it drops the larger listed cuts that contain the new one. The
// caller adds the cut itself.
bool AigManager::filter_cut(const Cut& cut, std::vector<Cut>& cuts)
{
  for (std::size_t i = 0; i < cuts.size();) {
    if (cuts[i].size > cut.size) {
      if (cut_subset(cut, cuts[i])) {
        // The last cut moves into the gap, so i stays put and that cut is examined next. The order
        // of the list is not kept.
        cuts[i] = cuts.back();
        cuts.pop_back();
        continue;
      }
    } else if (cut_subset(cuts[i], cut)) {
      return true;
    }
    ++i;
  }
  return false;
}

void AigManager::cut_compute_truth_table(Cut& cut, const Cut& c1, bool neg1, const Cut& c2, bool neg2)
{
  std::uint16_t t1 = neg1 ? static_cast<std::uint16_t>(~c1.truth) : c1.truth;
  std::uint16_t t2 = neg2 ? static_cast<std::uint16_t>(~c2.truth) : c2.truth;
  // Needs the leaves from merge_cuts first. For a and not b over {a, b}, the tables are 0xAAAA and
  // 0x5555; the second stretches to 0x3333, and the conjunction is 0x2222.
  cut.truth = static_cast<std::uint16_t>(stretch(t1, c1, cut) & stretch(t2, c2, cut));
}

bool AigManager::cut_minimize_support(Cut& cut, bool allow_empty)
{
  static const std::uint16_t m0[4] = {0x5555, 0x3333, 0x0F0F, 0x00FF};
  static const std::uint16_t m1[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};
  std::uint16_t t = cut.truth;
  bool redundant[4] = {false, false, false, false};
  int nred = 0;
  for (int i = 0; i < cut.size; ++i) {
    // A variable is redundant when the table's half for value 0 equals its half for value 1. In
    // 0xCCCC over {a, b}, both halves for a are 0x4444, so a goes and b moves to position 0 with
    // table 0xAAAA.
    redundant[i] = (t & m0[i]) == ((t & m1[i]) >> (1 << i));
    nred += redundant[i];
  }
  // A constant function makes all variables redundant; without allow_empty the cut then stays as
  // it is, and false tells the caller that nothing changed.
  if (nred == 0 || (nred == cut.size && !allow_empty)) return false;
  int k = 0;
  for (int i = 0; i < cut.size; ++i) {
    if (redundant[i]) continue;
    // The positions between k and i hold redundant variables, so moving
    // variable i down past them keeps the function.
    for (int p = i; p > k; --p) t = swap_adjacent(t, p - 1);
    cut.leaves[k++] = cut.leaves[i];
  }
  // The signature is rebuilt because a bit left from a dropped leaf would make cut_subset reject
  // true subsets.
  std::uint32_t sig = 0;
  for (int i = 0; i < k; ++i) sig |= leaf_signature(cut.leaves[i]);
  for (int i = k; i < 4; ++i) cut.leaves[i] = 0;
  cut.truth = t;
  cut.size = static_cast<std::int16_t>(k);
  cut.signature = sig;
  return true;
}

// ---------------------------------------------------------------- mapping

void AigManager::find_parents(std::vector<Lit>& stack, Lit root, ParentMap& parents)
{
  hsh::HashSet<std::uint64_t> visited;
  stack.clear();
  parents[root] = 0;
  stack.push_back(root);
  while (!stack.empty()) {
    Lit n = node_of(stack.back());
    stack.pop_back();
    // Entering a node once counts each of its two child edges once, however many paths lead to it.
    if (!visited.insert(n).second) continue;
    const Aig_* x = nd(n);
    if (!x->right) continue;
    stack.push_back(x->left);
    stack.push_back(x->right);
    ++parents[node_of(x->left)];
    ++parents[node_of(x->right)];
  }
}

bool AigManager::is_shared(Lit node, const ParentMap& parents)
{
  auto it = parents.find(node);
  return it != parents.end() && it->second > 1;
}

const AigManager::SopTable& AigManager::sop_table()
{
  if (!d_sop) {
    d_sop = std::make_unique<SopTable>();
  }
  return *d_sop;
}

// Works from the children up, so the costs of a node's inputs are known before its own cuts are
// compared. The area entry also marks a node as done, which keeps the swap below from being
// applied twice.
void AigManager::compute_best_cuts(std::vector<Lit>& stack, Lit root, CutMap& cuts, ParentMap& parents,
                                   const SopTable& table)
{
  hsh::HashMap<std::uint64_t, std::uint32_t> area;
  auto area_of = [&area](Lit n, bool* known) -> std::uint32_t {
    auto it = area.find(n);
    *known = it != area.end();
    return *known ? it->second : 0;
  };
  auto parents_of = [&parents](Lit n) -> std::int32_t {
    auto it = parents.find(n);
    return it == parents.end() ? 0 : it->second;
  };
  stack.clear();
  stack.push_back(node_of(root));
  while (!stack.empty()) {
    const Lit n = stack.back();
    bool known;
    area_of(n, &known);
    if (known) {
      stack.pop_back();
      continue;
    }
    const Aig_* x = nd(n);
    auto cit = cuts.find(n);
    // Leaves and nodes left with just their trivial cut, such as those that already have a
    // literal, cost nothing more.
    if (!x->right || cit == cuts.end() || cit->second.size() <= 1) {
      area[n] = 0;
      stack.pop_back();
      continue;
    }
    const Lit l = node_of(x->left), r = node_of(x->right);
    bool hl, hr;
    area_of(l, &hl);
    area_of(r, &hr);
    if (!hl || !hr) {
      if (!hl) stack.push_back(l);
      if (!hr) stack.push_back(r);
      continue;
    }
    std::vector<Cut>& list = cit->second;
    std::size_t best = 1;
    std::uint32_t best_cost = 0;
    std::int64_t best_parents = 0;
    // Starts at 1 because the trivial cut stands at index 0, and choosing it would define the node
    // by itself.
    for (std::size_t i = 1; i < list.size(); ++i) {
      const Cut& c = list[i];
      std::uint32_t cost = static_cast<std::uint32_t>(
          10 * (table[c.truth].size() + table[static_cast<std::uint16_t>(~c.truth)].size()));
      std::int64_t psum = 0;
      for (int j = 0; j < c.size; ++j) {
        bool k;
        std::int32_t p = parents_of(c.leaves[j]);
        // A leaf's cost is split among its parents, in whole numbers: 30 with two parents adds 15.
        // Ties go to the cut whose leaves have more parents in total.
        cost += area_of(c.leaves[j], &k) / static_cast<std::uint32_t>(p > 1 ? p : 1);
        psum += p;
      }
      if (i == 1 || cost < best_cost || (cost == best_cost && psum > best_parents)) {
        best = i;
        best_cost = cost;
        best_parents = psum;
      }
    }
    // The chosen cut goes to the front, where get_nodes_in_mapping and aig2cnf_ls read it.
    std::swap(list[0], list[best]);
    area[n] = best_cost;
    stack.pop_back();
  }
}

void AigManager::get_nodes_in_mapping(std::vector<Lit>& stack, Lit root, CutMap& cuts, ParentMap& parents,
                                      std::vector<Lit>& out)
{
  (void)parents;
  hsh::HashSet<std::uint64_t> visited;
  stack.clear();
  stack.push_back(node_of(root));
  while (!stack.empty()) {
    const Lit n = stack.back();
    stack.pop_back();
    if (!nd(n)->right || !visited.insert(n).second) continue;
    out.push_back(n);
    auto it = cuts.find(n);
    if (it == cuts.end() || it->second.empty()) continue;
    const Cut& c = it->second.front();
    // Only leaves of chosen cuts are followed. A node swallowed inside a cut is not listed unless
    // another chosen cut has it as a leaf.
    for (int i = 0; i < c.size; ++i) stack.push_back(node_of(c.leaves[i]));
  }
  // Parents come first in this order; aig2cnf_ls reads the list from its end and so handles inputs
  // before the nodes that use them.
  sort(out, RevAigId_lt());
}

std::size_t AigManager::cnf_cut_limit(std::size_t cone_size)
{
  // The bound includes the trivial cut and falls for larger cones, since a node may try each pair
  // of its children's cuts: up to 100 at a limit of 10.
  if (cone_size > 1000000) return 4;
  if (cone_size > 500000) return 5;
  if (cone_size > 100000) return 8;
  return 10;
}

// ---------------------------------------------------------------- output

std::string AigManager::aig2str(Lit a) const
{
  // Items are either a literal still to write or a fixed text.
  struct Item {
    Lit lit;
    const char* text;
  };
  std::string s;
  std::vector<Item> stack{{a, nullptr}};
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    if (it.text) {
      s += it.text;
      continue;
    }
    const Aig_* x = nd(it.lit);
    if (neg(it.lit)) {
      s += "(not ";
      // Pieces are pushed in reverse because the last one pushed is written first. The conjunction
      // of variable 1 and negated variable 2 comes out as (and v1 (not v2)).
      stack.push_back({0, ")"});
      stack.push_back({node_of(it.lit), nullptr});
    } else if (x->right) {
      s += "(and ";
      stack.push_back({0, ")"});
      stack.push_back({x->right, nullptr});
      stack.push_back({0, " "});
      stack.push_back({x->left, nullptr});
    } else {
      s += "v";
      s += std::to_string(static_cast<std::int32_t>(x->left));
    }
  }
  return s;
}

void AigManager::aig2aiger(Lit a, std::ostream& out) const
{
  const Lit cnode = node_of(d_true);
  hsh::HashMap<std::uint64_t, std::uint64_t> num;
  std::vector<Lit> inputs, gates;
  std::uint64_t next = 1;
  // The constant counts as numbered but has no entry in num, so lit below must handle it before
  // looking anything up.
  auto numbered = [&](Lit n) { return n == cnode || num.find(n) != num.end(); };
  std::vector<Lit> stack{node_of(a)};
  while (!stack.empty()) {
    const Lit n = stack.back();
    if (numbered(n)) {
      stack.pop_back();
      continue;
    }
    const Aig_* x = nd(n);
    if (!x->right) {
      num[n] = next++;
      inputs.push_back(n);
      stack.pop_back();
      continue;
    }
    const Lit l = node_of(x->left), r = node_of(x->right);
    const bool hl = numbered(l), hr = numbered(r);
    if (hl && hr) {
      // A gate gets its number after both children, so the inputs on its line refer to smaller
      // indices.
      num[n] = next++;
      gates.push_back(n);
      stack.pop_back();
      continue;
    }
    if (!hl) stack.push_back(l);
    if (!hr) stack.push_back(r);
  }
  // The constant node stands for true: AIGER 1, and 0 when negated.
  auto lit = [&](Lit l) -> std::uint64_t {
    if (node_of(l) == cnode) return neg(l) ? 0 : 1;
    return 2 * num.find(node_of(l))->second + (neg(l) ? 1 : 0);
  };
  // The header gives the highest index, inputs, latches, outputs and gates. For v1 and not v2, the
  // right child is numbered first, which gives "aag 3 2 0 1 1", inputs 2 and 4, output 6 and the
  // gate line "6 4 3".
  out << "aag " << next - 1 << " " << inputs.size() << " 0 1 " << gates.size() << "\n";
  for (Lit n : inputs) out << 2 * num.find(n)->second << "\n";
  out << lit(a) << "\n";
  for (Lit n : gates) {
    const Aig_* x = nd(n);
    out << 2 * num.find(n)->second << " " << lit(x->left) << " " << lit(x->right) << "\n";
  }
}

}  // namespace zolv
