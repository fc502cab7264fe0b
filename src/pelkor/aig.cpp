// The AIG manager: node store, simplifying conjunction, substitution and
// printing. Every traversal uses an explicit stack, so the depth of a graph
// is bounded by memory, not by the call stack.
#include "pelkor/aig.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "pelkor/bigalloc.h"

namespace pelkor {

namespace {

// Bucket counts: each the smallest prime at least twice the one before.
const uint64_t kPrimes[] = {
    11ULL,          23ULL,          47ULL,          97ULL,           197ULL,          397ULL,
    797ULL,         1597ULL,        3203ULL,        6421ULL,         12853ULL,        25717ULL,
    51437ULL,       102877ULL,      205759ULL,      411527ULL,       823117ULL,       1646237ULL,
    3292489ULL,     6584983ULL,     13169977ULL,    26339969ULL,     52679969ULL,     105359939ULL,
    210719881ULL,   421439783ULL,   842879579ULL,   1685759167ULL,   3371518343ULL,   6743036717ULL,
    13486073473ULL, 26972146961ULL, 53944293929ULL, 107888587883ULL, 215777175787ULL, 431554351609ULL,
    863108703229ULL, 1726217406467ULL};
const int kNumPrimes = sizeof kPrimes / sizeof kPrimes[0];

}  // namespace

AigManager::AigManager() : next_id(1), true_lit(0), false_lit(0)
{
  // The zeroed bucket array has to exist before the first insert, which walks a chain in it.
  num_buckets_ = kPrimes[0];
  nodes = static_cast<Aig_ **>(big_alloc(num_buckets_ * sizeof(Aig_ *)));
  std::memset(nodes, 0, num_buckets_ * sizeof(Aig_ *));
  // The constant is the record with both fields 0. Going in first, it takes id 1, the lowest.
  true_lit = insert(Aig_{0, 0, 0, nullptr});
  false_lit = aig_not(true_lit);
}

// Nodes are not released one by one. A literal is the address of a record in a chunk, so every
// literal ends with its manager.
AigManager::~AigManager()
{
  for (Aig_ *c : chunks_) big_free(c);
  big_free(nodes);
}

// Callers must recompute any bucket number they hold, since it was taken modulo the old size. With
// 11 buckets, want is at least 22 and the table moves on to 23.
void AigManager::rehash(uint64_t min_buckets)
{
  uint64_t want = std::max<uint64_t>(2 * num_buckets_, min_buckets);
  while (prime_index_ + 1 < kNumPrimes && kPrimes[prime_index_] < want) prime_index_++;
  // Every record lives in the chunks: walking them in order reads memory
  // sequentially, where walking the old chains would jump at every node.
  const uint64_t n = kPrimes[prime_index_];
  Aig_ **fresh = static_cast<Aig_ **>(big_alloc(n * sizeof(Aig_ *)));
  std::memset(fresh, 0, n * sizeof(Aig_ *));
  big_free(nodes);
  nodes = fresh;
  num_buckets_ = n;
  for (uint64_t pos = 0; pos < count_; pos++) {
    Aig_ *rec = node_at(pos);
    uint64_t b = aig_hash(rec->left, rec->right) % n;
    // Overwriting the old link loses nothing, because the walk goes by position and not along the
    // chains.
    rec->next_in_bucket = nodes[b];
    nodes[b] = rec;
  }
}

// Hash-consing: equal left and right fields give the same literal, so structural equality is a
// plain comparison. The id and link of the argument are ignored. The lookup comes before any
// growth, so a hit changes nothing.
AigLit AigManager::insert(const Aig_ &record)
{
  uint64_t h = aig_hash(record.left, record.right);
  uint64_t b = h % num_buckets_;
  for (Aig_ *n = nodes[b]; n != nullptr; n = n->next_in_bucket)
    if (n->left == record.left && n->right == record.right) return reinterpret_cast<AigLit>(n);
  // Keeps at most one record per bucket on average: with 11 buckets the twelfth record triggers
  // the rehash, and the bucket is then taken again for the new size.
  if (count_ + 1 > num_buckets_) {
    rehash(count_ + 1);
    b = h % num_buckets_;
  }
  if (count_ == chunk_end_) {
    // Each chunk is twice the size of the one before. Adding a chunk instead of enlarging one
    // keeps records in place, which the literals need, as they are addresses.
    uint64_t size = kChunkBase << chunks_.size();
    chunks_.push_back(static_cast<Aig_ *>(big_alloc(size * sizeof(Aig_))));
    chunk_end_ += size;
  }
  Aig_ *n = node_at(count_++);
  n->id = next_id++;
  n->left = record.left;
  n->right = record.right;
  n->next_in_bucket = nodes[b];
  nodes[b] = n;
  return reinterpret_cast<AigLit>(n);
}

AigLit AigManager::aig_var(int index)
{
  // The index sits in the left field and right is 0. An AND node has a nonzero literal on the
  // right, so the two kinds cannot share a key. Index 0 gives the key of the constant and so
  // returns the true literal.
  return insert(Aig_{0, static_cast<AigLit>(static_cast<long>(index)), 0, nullptr});
}

AigLit AigManager::aig_nosimpl_and(AigLit a, AigLit b)
{
  // Ordering the children by id makes a & b and b & a one record.
  if (aig_id(b) < aig_id(a)) std::swap(a, b);
  return insert(Aig_{0, a, b, nullptr});
}

AigComponents AigManager::aig_get_components(AigLit a)
{
  AigComponents c;
  c.sign = aig_sign(a);
  c.node = aig_regular(a);
  if (aig_is_and(a)) {
    c.left = aig_left(a);
    c.right = aig_right(a);
    c.left_node = aig_regular(c.left);
    c.left_sign = aig_sign(c.left);
    c.right_node = aig_regular(c.right);
    c.right_sign = aig_sign(c.right);
  } else {
    // A leaf is given as its own left part, sign included, and the zero right part tells it from
    // an AND node.
    c.left = a;
    c.left_node = c.node;
    c.left_sign = c.sign;
    c.right = 0;
    c.right_node = 0;
    c.right_sign = false;
  }
  return c;
}

bool AigManager::simplify_1(AigLit a, AigLit b, AigLit &out) const
{
  // The comma expression stores the result and returns true; out is left untouched when no rule
  // applies.
  if (a == b) return out = a, true;
  if (a == false_lit || b == false_lit) return out = false_lit, true;
  if (a == true_lit) return out = b, true;
  if (b == true_lit) return out = a, true;
  return false;
}

namespace {

// Operands split into sign and components (x0 the literal itself and x1
// absent for a variable or the constant).
struct Split {
  // For a complemented AND node the components are the children under the complement, so the
  // literal means !x0 | !x1.
  bool s, is_and;
  AigLit x0, x1;
  explicit Split(AigLit x) : s(aig_sign(x)), is_and(aig_is_and(x))
  {
    x0 = is_and ? aig_left(x) : x;
    x1 = is_and ? aig_right(x) : 0;
  }
  // Whether y is one of the components (an absent one matches nothing).
  bool has(AigLit y) const { return x0 == y || (x1 != 0 && x1 == y); }
  // Whether a child of this AND node is the complement of a child of o.
  bool clashes(const Split &o) const
  {
    // Both sides must be AND nodes, as an absent x1 has no complement; the callers test is_and
    // first.
    return x0 == aig_not(o.x0) || x0 == aig_not(o.x1) || x1 == aig_not(o.x0) || x1 == aig_not(o.x1);
  }
};

}  // namespace

bool AigManager::simplify_2(AigLit a, AigLit b, AigLit &out) const
{
  const Split A(a), B(b);
  // Contradiction.
  if ((!A.s && A.has(aig_not(b))) || (!B.s && B.has(aig_not(a)))) return out = false_lit, true;
  // For example (x & y) & (!x & z) is false.
  if (!A.s && !B.s && A.is_and && B.is_and && A.clashes(B)) return out = false_lit, true;
  // Subsumption, a uncomplemented and b complemented.
  if (!A.s && B.s) {
    // With a = x and b = !(!x & y), b reads x | !y and follows from a, so a alone remains.
    if (!A.is_and && B.is_and && B.has(aig_not(a))) return out = a, true;
    // The same one level down: x & y implies !(!x & z).
    if (A.is_and && B.is_and && B.clashes(A)) return out = a, true;
  }
  // Idempotence, a uncomplemented.
  if (!A.s && A.has(b)) return out = a, true;
  // Subsumption, a complemented and b uncomplemented.
  if (A.s && !B.s) {
    if (!B.is_and && A.is_and && A.has(aig_not(b))) return out = b, true;
    if (A.is_and && B.is_and && A.clashes(B)) return out = b, true;
  }
  // Idempotence, b uncomplemented.
  if (!B.s && B.has(a)) return out = b, true;
  // Resolution.
  if (A.s && B.s && A.is_and && B.is_and) {
    // !(x & y) & !(x & !y) is !x. Children are ordered by id, so the shared one may be on either
    // side of each node, hence four cases.
    if (A.x0 == B.x0 && A.x1 == aig_not(B.x1)) return out = aig_not(A.x0), true;
    if (A.x0 == B.x1 && A.x1 == aig_not(B.x0)) return out = aig_not(A.x0), true;
    if (A.x1 == B.x0 && A.x0 == aig_not(B.x1)) return out = aig_not(A.x1), true;
    if (A.x1 == B.x1 && A.x0 == aig_not(B.x0)) return out = aig_not(A.x1), true;
  }
  return false;
}

// Rewrites one operand in place, using what the other asserts, and keeps the value of the
// conjunction. True means that the simpler rules deserve another try.
bool AigManager::simplify_3(AigLit &a, AigLit &b)
{
  const Split A(a), B(b);
  if (A.s && A.is_and) {
    // !(x & y) & y becomes !x & y: with y known to hold, only x can make the complemented node
    // true.
    if (A.x1 == b) return a = aig_not(A.x0), true;
    if (A.x0 == b) return a = aig_not(A.x1), true;
  }
  if (B.s && B.is_and) {
    if (B.x1 == a) return b = aig_not(B.x0), true;
    if (B.x0 == a) return b = aig_not(B.x1), true;
  }
  if (!A.s && A.is_and && B.s && B.is_and) {
    // Here the known fact is a child of the other operand: (p & q) & !(x & q) becomes (p & q) &
    // !x.
    if (B.x1 == A.x0 || B.x1 == A.x1) return b = aig_not(B.x0), true;
    if (B.x0 == A.x0 || B.x0 == A.x1) return b = aig_not(B.x1), true;
  }
  if (A.s && A.is_and && !B.s && B.is_and) {
    if (A.x1 == B.x0 || A.x1 == B.x1) return a = aig_not(A.x0), true;
    if (A.x0 == B.x0 || A.x0 == B.x1) return a = aig_not(A.x1), true;
  }
  return false;
}

AigLit AigManager::aig_and(AigLit a, AigLit b)
{
  // Each substitution replaces an operand by the complement of one of its
  // children, so the loop ends.
  for (;;) {
    AigLit out;
    if (simplify_1(a, b, out) || simplify_2(a, b, out)) return out;
    // A node and its complement meet here: for (x & y) & !(x & y) the second operand becomes !x,
    // and the next round finds the contradiction and returns false.
    if (!simplify_3(a, b)) break;
  }
  return aig_nosimpl_and(a, b);
}

// The map is both the substitution and the memo. Keys are uncomplemented nodes, while images may
// carry a sign. Images are not substituted again, so x to y together with y to x swaps the two.
// Results stay in the map, so one map must serve a single substitution.
AigLit AigManager::apply_subst(AigLit lit, std::unordered_map<AigLit, AigLit> &map, AigList &stack)
{
  stack.clear();
  stack.push_back(aig_regular(lit));
  while (!stack.empty()) {
    AigLit n = stack.back();
    // A shared child can be pushed twice before it is mapped; the later visit just drops it. A
    // mapped AND node is replaced whole, without a look at its children.
    if (map.count(n)) {
      stack.pop_back();
      continue;
    }
    if (!aig_is_and(n)) {
      stack.pop_back();
      map[n] = aig_var(aig_var_index(n));
      continue;
    }
    AigLit l = aig_left(n), r = aig_right(n);
    auto il = map.find(aig_regular(l));
    auto ir = map.find(aig_regular(r));
    bool pushed = false;
    if (ir == map.end()) stack.push_back(aig_regular(r)), pushed = true;
    if (il == map.end()) stack.push_back(aig_regular(l)), pushed = true;
    // The node stays on the stack below its children and is built when it surfaces again with both
    // mapped.
    if (pushed) continue;
    stack.pop_back();
    AigLit x = aig_sign(l) ? aig_not(il->second) : il->second;
    AigLit y = aig_sign(r) ? aig_not(ir->second) : ir->second;
    // The image is built through the simplifying conjunction, so a substitution can collapse the
    // graph. The iterators are read before the map grows, which could invalidate them.
    AigLit img = aig_and(x, y);
    map[n] = img;
  }
  AigLit img = map[aig_regular(lit)];
  return aig_sign(lit) ? aig_not(img) : img;
}

AigLit AigManager::apply_subst(AigLit lit, std::unordered_map<AigLit, AigLit> &map)
{
  AigList stack;
  return apply_subst(lit, map, stack);
}

// Shared nodes are written out at each use, so the text can be far larger than the graph.
std::string AigManager::aig2str(AigLit a)
{
  // Work items: a literal to print, or a text to append.
  struct Item {
    AigLit lit;
    const char *text;
  };
  std::string out;
  std::vector<Item> stack{{a, nullptr}};
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    if (it.text != nullptr) {
      out += it.text;
      continue;
    }
    AigLit l = it.lit;
    if (aig_sign(l)) {
      out += "(not ";
      // The stack is last in, first out, so pieces are pushed in reverse order of printing.
      stack.push_back({0, ")"});
      stack.push_back({aig_regular(l), nullptr});
    } else if (aig_is_and(l)) {
      out += "(and ";
      stack.push_back({0, ")"});
      stack.push_back({aig_right(l), nullptr});
      stack.push_back({0, " "});
      stack.push_back({aig_left(l), nullptr});
    } else {
      out += "v";
      out += std::to_string(aig_var_index(l));
    }
  }
  return out;
}

void AigManager::aig2aiger(AigLit a, std::ostream &out)
{
  // Post-order numbering; at an AND node the left child is pushed first,
  // so the right child's cone is numbered first.
  std::unordered_map<AigLit, uint64_t> number;
  AigList inputs, gates;
  AigList stack{aig_regular(a)};
  uint64_t last = 0;
  while (!stack.empty()) {
    AigLit n = stack.back();
    if (number.count(n)) {
      stack.pop_back();
      continue;
    }
    if (!aig_is_and(n)) {
      stack.pop_back();
      number[n] = ++last;
      inputs.push_back(n);
      continue;
    }
    AigLit l = aig_regular(aig_left(n)), r = aig_regular(aig_right(n));
    bool pushed = false;
    if (!number.count(l)) stack.push_back(l), pushed = true;
    if (!number.count(r)) stack.push_back(r), pushed = true;
    if (pushed) continue;
    stack.pop_back();
    number[n] = ++last;
    gates.push_back(n);
  }
  // A literal is twice the number of its node, plus one when complemented.
  auto lit_of = [&](AigLit x) { return 2 * number[aig_regular(x)] + (aig_sign(x) ? 1 : 0); };
  // For x & y with x on the left, y gets 1, x gets 2 and the gate 3: the header is "aag 3 2 0 1
  // 1", the output 6 and the gate line "6 4 2". Variable indices are not written, so a reader sees
  // the new numbers alone.
  out << "aag " << last << " " << inputs.size() << " 0 1 " << gates.size() << "\n";
  for (AigLit n : inputs) out << 2 * number[n] << "\n";
  out << lit_of(a) << "\n";
  for (AigLit n : gates) out << 2 * number[n] << " " << lit_of(aig_left(n)) << " " << lit_of(aig_right(n)) << "\n";
}

void AigManager::aig2aiger(AigLit a) { aig2aiger(a, std::cout); }

}  // namespace pelkor
