// Generic lists: empty-list answers, generators at both ends, handles,
// foreach codes, stable sort and uniq, list-of-list copies.
#include "core/utils/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

// Exercises the generic list through generators, handles, callbacks and whole-list calls. Items
// are integers cast to pointers, except where lists are themselves the items. Most checks go
// through items, which reads a list in both directions and compares the result with its length, so
// a broken back link or last cell shows up even when the forward order is right. Generators are
// finished with lsFinish before their list is destroyed.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t I(void* p) { return reinterpret_cast<intptr_t>(p); }

lsList make(const std::vector<intptr_t>& items) {
  lsList l = lsCreate();
  for (intptr_t v : items) lsNewEnd(l, P(v), LS_NH);
  return l;
}

// Contents walked forwards, checked against a backward walk and the length.
std::vector<intptr_t> items(lsList l) {
  std::vector<intptr_t> fwd, bwd;
  lsGen g = lsStart(l);
  lsGeneric it;
  while (lsNext(g, &it, LS_NH) == LS_OK) fwd.push_back(I(it));
  lsFinish(g);
  // The backward walk starts from the list's last cell, so it depends on links that the forward
  // walk does not use.
  g = lsEnd(l);
  while (lsPrev(g, &it, LS_NH) == LS_OK) bwd.push_back(I(it));
  lsFinish(g);
  std::reverse(bwd.begin(), bwd.end());
  EXPECT_EQ(fwd, bwd);
  EXPECT_EQ(lsLength(l), static_cast<int>(fwd.size()));
  return fwd;
}

// Items are (key << 8) | tag; comparisons look at the key only.
int key_cmp(lsGeneric a, lsGeneric b) {
  // The shift drops the tag: (1 << 8) | 1 and (1 << 8) | 2 both compare as 1.
  intptr_t x = I(a) >> 8, y = I(b) >> 8;
  return (x > y) - (x < y);
}

// Filled by record_delete in call order; tests clear it before use.
std::vector<intptr_t> deleted;
void record_delete(lsGeneric item) { deleted.push_back(I(item)); }

}  // namespace

TEST(LsList, EmptyListAnswers) {
  lsList l = lsCreate();
  // Item and handle start out non-null, so a null afterwards proves that the call wrote it. The
  // item is set again before each later call for the same reason.
  lsGeneric item = P(1);
  lsHandle h = reinterpret_cast<lsHandle>(P(1));
  EXPECT_EQ(lsFirstItem(l, &item, &h), LS_NOMORE);
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(h, nullptr);
  item = P(1);
  EXPECT_EQ(lsLastItem(l, &item, LS_NH), LS_NOMORE);
  EXPECT_EQ(item, nullptr);
  item = P(1);
  EXPECT_EQ(lsDelBegin(l, &item), LS_NOMORE);
  EXPECT_EQ(item, nullptr);
  item = P(1);
  EXPECT_EQ(lsDelEnd(l, &item), LS_NOMORE);
  EXPECT_EQ(item, nullptr);

  lsGen g = lsStart(l);
  EXPECT_EQ(lsNext(g, &item, LS_NH), LS_NOMORE);
  lsFinish(g);
  EXPECT_EQ(lsDestroy(l, nullptr), LS_OK);
  EXPECT_EQ(lsDestroy(nullptr, nullptr), LS_OK);
}

TEST(LsList, GeneratorsAtTheEnds) {
  lsList one = make({7});
  lsGen g = lsEnd(one);
  lsGeneric item;
  // A generator stands between items. From the end, lsPrev steps back over the last item and
  // returns it.
  EXPECT_EQ(lsPrev(g, &item, LS_NH), LS_OK);
  EXPECT_EQ(I(item), 7);
  EXPECT_EQ(lsPrev(g, &item, LS_NH), LS_NOMORE);
  lsFinish(g);

  g = lsEnd(one);
  item = P(1);
  // Nothing lies after the end, so the deletion is refused and the item is set to null. The start
  // is the mirror case for lsDelBefore.
  EXPECT_EQ(lsDelAfter(g, &item), LS_BADPARAM);
  EXPECT_EQ(item, nullptr);
  lsFinish(g);
  g = lsStart(one);
  item = P(1);
  EXPECT_EQ(lsDelBefore(g, &item), LS_BADPARAM);
  EXPECT_EQ(item, nullptr);
  lsFinish(g);
  lsDestroy(one, nullptr);

  lsList l = lsCreate();
  g = lsStart(l);
  // The new item lands on the side that lsNext reads, so the same generator returns it next.
  EXPECT_EQ(lsInAfter(g, P(5), LS_NH), LS_OK);
  EXPECT_EQ(lsNext(g, &item, LS_NH), LS_OK);
  EXPECT_EQ(I(item), 5);
  lsFinish(g);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{5}));
  lsDestroy(l, nullptr);
}

// The bar in the remarks marks the generator's position. lsInBefore puts an item to its left and
// lsInAfter to its right, so neither moves the generator past an existing item.
TEST(LsList, InsertAndDeleteAtGenerators) {
  lsList l = make({1, 4});
  lsGen g = lsStart(l);
  lsGeneric item;
  lsNext(g, &item, LS_NH);               // between 1 and 4
  lsInBefore(g, P(2), LS_NH);            // 1 2 | 4
  lsInAfter(g, P(3), LS_NH);             // 1 2 | 3 4
  // items uses generators of its own; g keeps its place in the middle of the list.
  EXPECT_EQ(items(l), (std::vector<intptr_t>{1, 2, 3, 4}));
  EXPECT_EQ(lsPrev(g, &item, LS_NH), LS_OK);
  EXPECT_EQ(I(item), 2);                 // 1 | 2 3 4
  EXPECT_EQ(lsDelAfter(g, &item), LS_OK);
  EXPECT_EQ(I(item), 2);                 // 1 | 3 4
  EXPECT_EQ(lsDelBefore(g, &item), LS_OK);
  EXPECT_EQ(I(item), 1);                 // | 3 4
  EXPECT_EQ(lsNext(g, &item, LS_NH), LS_OK);
  EXPECT_EQ(I(item), 3);
  lsFinish(g);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{3, 4}));

  // Deleting the last item keeps the list's last cell right.
  g = lsEnd(l);
  EXPECT_EQ(lsDelBefore(g, &item), LS_OK);
  EXPECT_EQ(I(item), 4);
  lsFinish(g);
  // The append would go astray if the list still took the removed 4 for its last cell.
  lsNewEnd(l, P(9), LS_NH);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{3, 9}));
  lsDestroy(l, nullptr);
}

TEST(LsList, HandlesFindTheirItem) {
  lsList l = lsCreate();
  lsHandle h1, h2, h3;
  lsNewEnd(l, P(1), &h1);
  lsNewEnd(l, P(2), &h2);
  lsNewEnd(l, P(3), &h3);
  EXPECT_EQ(lsQueryHandle(h2), l);
  EXPECT_EQ(lsQueryHandle(nullptr), nullptr);
  EXPECT_EQ(I(lsFetchHandle(h3)), 3);

  // Placed before h2, the generator returns 2 next; placed after it, 3. With both flags, before
  // wins. With neither, no generator is made, but the item is still reported.
  struct Case {
    int placement;
    bool made;
    intptr_t next;  // what lsNext returns from the generator
  } cases[] = {{LS_BEFORE, true, 2}, {LS_AFTER, true, 3},
               {LS_BEFORE | LS_AFTER, true, 2}, {0, false, 0}};
  for (const Case& c : cases) {
    lsGeneric item = nullptr;
    lsGen g = lsGenHandle(h2, &item, c.placement);
    EXPECT_EQ(I(item), 2);
    // Stops the test on a mismatch, so past this point a null g is an expected one and is skipped.
    ASSERT_EQ(g != nullptr, c.made) << c.placement;
    if (g == nullptr) continue;
    lsGeneric next;
    EXPECT_EQ(lsNext(g, &next, LS_NH), LS_OK);
    EXPECT_EQ(I(next), c.next);
    lsFinish(g);
  }

  lsGeneric item;
  // The middle item goes first, then both ends, so the remaining handles must stay usable while
  // their neighbours disappear.
  EXPECT_EQ(lsRemoveItem(h2, &item), LS_OK);
  EXPECT_EQ(I(item), 2);
  EXPECT_EQ(lsRemoveItem(h1, &item), LS_OK);
  EXPECT_EQ(lsRemoveItem(h3, &item), LS_OK);
  EXPECT_TRUE(items(l).empty());
  // The list is reached only through the handle here, for reading and for destroying it.
  lsSingleton(P(8), &h1);
  EXPECT_EQ(items(lsQueryHandle(h1)), (std::vector<intptr_t>{8}));
  lsDestroy(lsQueryHandle(h1), nullptr);
  lsDestroy(l, nullptr);
}

TEST(LsList, ForeachCodes) {
  // LS_DELETE removes the current item and goes on, LS_STOP ends the walk, and a code outside the
  // known ones, such as 7, ends it with LS_BADSTATE. Deletions made before the end stay:
  // {LS_DELETE, 7, LS_DELETE} removes 1 and leaves 2 and 3.
  struct Case {
    std::vector<lsStatus> codes;  // answered for the items in visit order
    bool backwards;
    lsStatus result;
    std::vector<intptr_t> left;
  } cases[] = {
      {{LS_DELETE, LS_DELETE, LS_DELETE}, false, LS_OK, {}},
      {{LS_OK, LS_DELETE, LS_OK}, false, LS_OK, {1, 3}},
      {{LS_OK, LS_STOP, LS_DELETE}, false, LS_STOP, {1, 2, 3}},
      {{LS_DELETE, 7, LS_DELETE}, false, LS_BADSTATE, {2, 3}},
      {{LS_DELETE, LS_OK, LS_DELETE}, true, LS_OK, {2}},
      {{LS_DELETE, LS_STOP, LS_OK}, true, LS_STOP, {1, 2}},
  };
  for (const Case& c : cases) {
    lsList l = make({1, 2, 3});
    // Pairs the codes with the index of the next answer, because the callback gets a single
    // pointer argument and captures nothing.
    std::pair<const std::vector<lsStatus>*, size_t> state{&c.codes, 0};
    auto cb = [](lsGeneric, lsGeneric arg) -> lsStatus {
      auto* s = static_cast<std::pair<const std::vector<lsStatus>*, size_t>*>(arg);
      return (*s->first)[s->second++];
    };
    // Backwards, the first code answers for 3: {LS_DELETE, LS_STOP, LS_OK} removes 3, stops at 2
    // and leaves 1 and 2.
    lsStatus r = c.backwards ? lsBackeach(l, cb, &state) : lsForeach(l, cb, &state);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(items(l), c.left);
    lsDestroy(l, nullptr);
  }
}

TEST(LsList, SortIsStableAndAgreesWithStableSort) {
  std::mt19937 rng(99);
  for (int n : {0, 1, 2, 3, 7, 64, 255}) {
    std::vector<intptr_t> v;
    // The tag is the item's index, at most 254, so it fits below the key. Ten possible keys make
    // ties common.
    for (int i = 0; i < n; ++i) v.push_back(((intptr_t)(rng() % 10) << 8) | i);
    lsList l = make(v);
    EXPECT_EQ(lsSort(l, key_cmp), LS_OK);
    std::vector<intptr_t> want = v;
    std::stable_sort(want.begin(), want.end(),
                     [](intptr_t a, intptr_t b) { return (a >> 8) < (b >> 8); });
    // Compares whole values, tags included, so equal keys in the wrong order fail too.
    EXPECT_EQ(items(l), want) << n;
    // The last cell follows the sort.
    if (n > 0) {
      lsGeneric last;
      lsLastItem(l, &last, LS_NH);
      EXPECT_EQ(I(last), want.back());
      lsNewEnd(l, P(-1), LS_NH);
      EXPECT_EQ(items(l).back(), -1);
    }
    lsDestroy(l, nullptr);
  }
}

TEST(LsList, UniqDeletesRepeatsAfterTheFirst) {
  // The letter stands for the key and the digit for the tag, so a1 and a2 are equal to key_cmp but
  // distinct in the results.
  const intptr_t a1 = (1 << 8) | 1, a2 = (1 << 8) | 2;
  const intptr_t b1 = (2 << 8) | 1, b2 = (2 << 8) | 2, b3 = (2 << 8) | 3;
  const intptr_t c1 = (3 << 8) | 1;
  lsList l = make({a1, a2, b1, b2, b3, c1});
  deleted.clear();
  EXPECT_EQ(lsUniq(l, key_cmp, record_delete), LS_OK);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{a1, b1, c1}));
  // The first of each run survives; the callback receives the others in list order.
  EXPECT_EQ(deleted, (std::vector<intptr_t>{a2, b2, b3}));
  lsDestroy(l, nullptr);

  l = make({a1});
  deleted.clear();
  lsUniq(l, key_cmp, record_delete);
  EXPECT_EQ(items(l), (std::vector<intptr_t>{a1}));
  EXPECT_TRUE(deleted.empty());
  lsDestroy(l, nullptr);
}

TEST(LsList, CopiesJoinsAndListsOfLists) {
  lsList a = make({1, 2});
  lsList b = make({3});
  // The copy function's result becomes the new item, so a copy can also transform: 1 and 2 become
  // 10 and 20.
  lsList c = lsCopy(a, [](lsGeneric x) -> lsGeneric { return P(I(x) * 10); });
  EXPECT_EQ(items(c), (std::vector<intptr_t>{10, 20}));
  lsJoin(c, b, nullptr);
  EXPECT_EQ(items(c), (std::vector<intptr_t>{10, 20, 3}));
  lsJoin(c, c, nullptr);  // joining a list to itself ends
  EXPECT_EQ(items(c), (std::vector<intptr_t>{10, 20, 3, 10, 20, 3}));
  lsList d = lsAppend(a, b, nullptr);
  EXPECT_EQ(items(d), (std::vector<intptr_t>{1, 2, 3}));
  EXPECT_EQ(items(b), (std::vector<intptr_t>{3}));

  // The outer lists hold a and b themselves, so from here on a and b are freed through them.
  lsList outer1 = lsCreate();
  lsNewEnd(outer1, a, LS_NH);
  lsList outer2 = lsCreate();
  lsNewEnd(outer2, b, LS_NH);
  // LS_COPY_LISTS duplicates the inner lists as well. Without that, both and outer1 would share a,
  // and destroying the two would free it twice.
  lsList both = lsAppend(outer1, outer2, LS_COPY_LISTS);
  lsGeneric inner;
  lsFirstItem(both, &inner, LS_NH);
  EXPECT_NE(inner, a);  // a new list ...
  EXPECT_EQ(items(static_cast<lsList>(inner)), (std::vector<intptr_t>{1, 2}));  // ... of the same items
  lsLastItem(both, &inner, LS_NH);
  EXPECT_NE(inner, b);
  EXPECT_EQ(items(static_cast<lsList>(inner)), (std::vector<intptr_t>{3}));

  lsList deep = lsCopyListList(outer1);
  lsFirstItem(deep, &inner, LS_NH);
  EXPECT_NE(inner, a);
  EXPECT_EQ(items(static_cast<lsList>(inner)), (std::vector<intptr_t>{1, 2}));

  lsDestroyListList(both);
  lsDestroyListList(deep);
  lsDestroyListList(outer1);  // frees a
  lsDestroyListList(outer2);  // frees b
  // c and d hold plain integers, so only the lists themselves are destroyed.
  lsDestroy(c, nullptr);
  lsDestroy(d, nullptr);

  deleted.clear();
  lsDestroy(make({4, 5}), record_delete);
  EXPECT_EQ(deleted, (std::vector<intptr_t>{4, 5}));
}
