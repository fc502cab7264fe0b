// AVL trees: shape after ordered insertions, equal keys, deletion with the
// predecessor, walks and generators, cross-checked against std::multimap
// and a structural balance check.
#include "core/utils/avl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives the AVL table through its public calls and, where shape matters, through the fields of
// its nodes. Most keys and values are integers carried in void pointers by K and I, so there is
// nothing behind them to free. check_tree recomputes the structure from the root while walk reads
// the contents through a generator, so a tree that lists correctly can still fail on balance or on
// a stored height. Tests build and free their own tables.
void* K(intptr_t k) { return reinterpret_cast<void*>(k); }
intptr_t I(void* p) { return reinterpret_cast<intptr_t>(p); }

// Height of the subtree, checking in-order sortedness (rotations may move
// an equal key to the left), balance and stored heights.
int check_subtree(avl_node* n, avl_compare_fn cmp, avl_node** prev, int* count) {
  // An empty subtree counts as -1, so a leaf gets max(-1, -1) + 1 = 0.
  if (n == nullptr) return -1;
  int hl = check_subtree(n->left, cmp, prev, count);
  *count += 1;
  // prev is shared by the whole recursion and holds the last node visited, so neighbours are
  // compared even across subtrees. It is null only before the leftmost node.
  if (*prev != nullptr) {
    EXPECT_LE(cmp((*prev)->key, n->key), 0);
  }
  *prev = n;
  int hr = check_subtree(n->right, cmp, prev, count);
  // Uses the recomputed heights, so a stale n->height cannot hide an imbalance.
  EXPECT_LE(std::abs(hl - hr), 1) << "unbalanced at key " << I(n->key);
  int h = std::max(hl, hr) + 1;
  EXPECT_EQ(n->height, h) << "stale height at key " << I(n->key);
  return h;
}

// Also compares the nodes reached with the table's own count: a lost subtree could leave order and
// balance intact.
void check_tree(avl_table* t) {
  int count = 0;
  avl_node* prev = nullptr;
  check_subtree(t->root, t->compar, &prev, &count);
  EXPECT_EQ(count, avl_count(t));
}

std::vector<std::pair<intptr_t, intptr_t>> walk(avl_table* t, int direction) {
  std::vector<std::pair<intptr_t, intptr_t>> out;
  avl_generator* g = avl_init_gen(t, direction);
  void* k;
  void* v;
  while (avl_gen(g, &k, &v)) out.emplace_back(I(k), I(v));
  avl_free_gen(g);
  return out;
}

// Filled by visit, which has no argument for a caller's state. It has to be cleared before each
// walk, or the earlier keys stay in front.
std::vector<std::string> visited;
void visit(void* key, void*) { visited.push_back(static_cast<const char*>(key)); }

int str_cmp(const void* a, const void* b) {
  return strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

int calls_numcmp_wrapper_count = 0;
// Same order as avl_numcmp from a different function address, so the expected results do not
// change with it.
int counting_cmp(const void* a, const void* b) {
  ++calls_numcmp_wrapper_count;
  return avl_numcmp(a, b);
}

}  // namespace

// Without rebalancing, seven ascending keys would form a chain of height 6.
TEST(Avl, OrderedInsertionsGiveACompleteTree) {
  avl_table* t = avl_init_table(avl_numcmp);
  for (intptr_t k = 1; k <= 7; ++k) EXPECT_EQ(avl_insert(t, K(k), K(k * 10)), 0);
  avl_node* r = t->root;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(I(r->key), 4);
  EXPECT_EQ(r->height, 2);
  EXPECT_EQ(I(r->left->key), 2);
  EXPECT_EQ(I(r->right->key), 6);
  EXPECT_EQ(I(r->left->left->key), 1);
  EXPECT_EQ(I(r->left->right->key), 3);
  EXPECT_EQ(I(r->right->left->key), 5);
  EXPECT_EQ(I(r->right->right->key), 7);
  check_tree(t);

  // Deleting the root puts its predecessor in its place.
  void* key = K(4);
  void* value = nullptr;
  // The value comes back through the third argument; 4 went in with 4 * 10 = 40.
  EXPECT_EQ(avl_delete(t, &key, &value), 1);
  EXPECT_EQ(I(value), 40);
  EXPECT_EQ(I(t->root->key), 3);
  check_tree(t);
  key = K(4);
  EXPECT_EQ(avl_delete(t, &key, nullptr), 0);
  EXPECT_EQ(avl_lookup(t, K(4), nullptr), 0);
  avl_free_table(t, nullptr, nullptr);
}

TEST(Avl, EqualKeysAreKeptInInsertionOrder) {
  avl_table* t = avl_init_table(avl_numcmp);
  EXPECT_EQ(avl_insert(t, K(5), K(1)), 0);
  EXPECT_EQ(avl_insert(t, K(3), K(2)), 0);
  // Returns 1 because 5 is already there, yet still adds the entry.
  EXPECT_EQ(avl_insert(t, K(5), K(3)), 1);
  EXPECT_EQ(avl_count(t), 3);
  auto asc = walk(t, AVL_FORWARD);
  EXPECT_EQ(asc, (std::vector<std::pair<intptr_t, intptr_t>>{{3, 2}, {5, 1}, {5, 3}}));
  avl_free_table(t, nullptr, nullptr);
}

TEST(Avl, FindOrAddHandsBackTheValueSlot) {
  avl_table* t = avl_init_table(avl_numcmp);
  void** slot = nullptr;
  // 0 means the entry had to be created, with a null value; 1, further down, means it was found.
  EXPECT_EQ(avl_find_or_add(t, K(9), &slot), 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(*slot, nullptr);
  *slot = K(99);
  // More insertions rotate the tree; the slot stays the entry's.
  for (intptr_t k = 10; k < 40; ++k) avl_insert(t, K(k), K(k));
  void* v = nullptr;
  EXPECT_EQ(avl_lookup(t, K(9), &v), 1);
  EXPECT_EQ(I(v), 99);
  void** again = nullptr;
  EXPECT_EQ(avl_find_or_add(t, K(9), &again), 1);
  // Comparing addresses shows that 30 insertions left the entry's value where it was.
  EXPECT_EQ(again, slot);
  check_tree(t);
  avl_free_table(t, nullptr, nullptr);
}

TEST(Avl, WalksInBothDirectionsAndExtremes) {
  avl_table* t = avl_init_table(str_cmp);
  char a[] = "a", b[] = "b", c[] = "c";
  avl_insert(t, b, nullptr);
  avl_insert(t, a, nullptr);
  avl_insert(t, c, nullptr);
  visited.clear();
  // Here 1 asks for decreasing order, the opposite of AVL_FORWARD.
  avl_foreach(t, visit, 1);
  EXPECT_EQ(visited, (std::vector<std::string>{"c", "b", "a"}));
  visited.clear();
  avl_foreach(t, visit, AVL_FORWARD);
  EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "c"}));

  void* k = nullptr;
  EXPECT_EQ(avl_first(t, &k, nullptr), 1);
  EXPECT_STREQ(static_cast<char*>(k), "a");
  EXPECT_EQ(avl_last(t, &k, nullptr), 1);
  EXPECT_STREQ(static_cast<char*>(k), "c");
  avl_free_table(t, nullptr, nullptr);

  avl_table* empty = avl_init_table(str_cmp);
  EXPECT_EQ(avl_first(empty, &k, nullptr), 0);
  EXPECT_EQ(avl_last(empty, &k, nullptr), 0);
  EXPECT_TRUE(walk(empty, AVL_FORWARD).empty());
  avl_free_table(empty, nullptr, nullptr);
}

TEST(Avl, GeneratorIsASnapshot) {
  avl_table* t = avl_init_table(avl_numcmp);
  for (intptr_t k = 1; k <= 3; ++k) avl_insert(t, K(k), K(k));
  // Made while the table holds 1 to 3; a backward walk of the live table would later start at 40.
  avl_generator* g = avl_init_gen(t, AVL_BACKWARD);
  // Entries added after the snapshot are not seen, and cannot overrun it.
  for (intptr_t k = 4; k <= 40; ++k) avl_insert(t, K(k), K(k));
  std::vector<intptr_t> keys;
  void* key;
  while (avl_gen(g, &key, nullptr)) keys.push_back(I(key));
  EXPECT_EQ(keys, (std::vector<intptr_t>{3, 2, 1}));
  avl_free_gen(g);
  avl_free_table(t, nullptr, nullptr);
}

TEST(Avl, NumcmpOrdersFullWidthIntegers) {
  // Keys whose difference does not fit in 32 bits, or differ only above them.
  const intptr_t big = static_cast<intptr_t>(1) << 40;
  struct Case {
    intptr_t a, b;
    int sign;
  } cases[] = {
      {1, 2, -1},           {2, 1, 1},           {5, 5, 0},
      {big, 0, 1},          {0, big, -1},        {big + 1, 1, 1},
      {-big, big, -1},      {INTPTR_MIN, INTPTR_MAX, -1},
      {INTPTR_MAX, -1, 1},
  };
  for (const Case& c : cases) {
    int r = avl_numcmp(K(c.a), K(c.b));
    // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1 first.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }

  avl_table* t = avl_init_table(avl_numcmp);
  avl_insert(t, K(big), K(1));
  avl_insert(t, K(0), K(2));
  void* v = nullptr;
  EXPECT_EQ(avl_lookup(t, K(big), &v), 1);
  EXPECT_EQ(I(v), 1);
  // 2^40 + 2^32 has the same low 32 bits as both stored keys, so a comparison of the low half
  // alone would find it.
  EXPECT_EQ(avl_lookup(t, K(big + 0x100000000LL), nullptr), 0);
  EXPECT_EQ(walk(t, AVL_FORWARD).front().first, 0);
  avl_free_table(t, nullptr, nullptr);
}

TEST(Avl, FreeTableVisitsEveryKeyAndValue) {
  // Static because the callbacks are lambdas without captures. The reset below lets the test run
  // more than once in a process.
  static int keys_freed, values_freed;
  keys_freed = values_freed = 0;
  avl_table* t = avl_init_table(avl_numcmp);
  for (intptr_t k = 0; k < 20; ++k) avl_insert(t, K(k), K(k));
  avl_free_table(t, [](void*) { ++keys_freed; }, [](void*) { ++values_freed; });
  // Key 0 and its value travel as null pointers and are still counted.
  EXPECT_EQ(keys_freed, 20);
  EXPECT_EQ(values_freed, 20);
}

TEST(Avl, RandomOperationsAgreeWithMultimap) {
  std::mt19937 rng(12345);
  // The counting comparator makes the tree take the generic path.
  for (avl_compare_fn cmp : {avl_numcmp, counting_cmp}) {
    avl_table* t = avl_init_table(cmp);
    std::multimap<intptr_t, intptr_t> ref;
    for (int step = 0; step < 3000; ++step) {
      // Keys run from -100 to 99. The cast comes before the subtraction, which would wrap in
      // unsigned arithmetic.
      intptr_t k = static_cast<intptr_t>(rng() % 200) - 100;
      if (rng() % 3 != 0) {
        // The reference is asked before it receives k, so count tells whether k was already
        // present.
        EXPECT_EQ(avl_insert(t, K(k), K(step)), ref.count(k) > 0 ? 1 : 0);
        ref.emplace(k, step);
      } else {
        void* key = K(k);
        int found = avl_delete(t, &key, nullptr);
        auto it = ref.find(k);
        EXPECT_EQ(found, it != ref.end() ? 1 : 0);
        // Which of several equal entries goes is the tree's choice.
        if (it != ref.end()) {
          // Erases one entry through the iterator; ref.erase(k) would drop all entries with that
          // key.
          ref.erase(it);
          EXPECT_EQ(I(key), k);
        }
      }
      if (step % 100 == 0) check_tree(t);
    }
    check_tree(t);
    std::vector<intptr_t> keys, want;
    // Only keys are compared, since the two sides may have deleted different entries among equal
    // keys.
    for (auto& e : walk(t, AVL_FORWARD)) keys.push_back(e.first);
    for (auto& e : ref) want.push_back(e.first);
    EXPECT_EQ(keys, want);
    avl_free_table(t, nullptr, nullptr);
  }
  EXPECT_GT(calls_numcmp_wrapper_count, 0);
}
