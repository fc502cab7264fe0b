// Node lists (occurrence counts, shared cell pool), Olist (link iterators,
// moves, stable sort) and Slist (stack order, append, sort).
#include "core/utils/NodeList.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"

#include "core/node/node.h"
#include "core/node/node_containers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Elements are opaque: small integers disguised as pointers.
node_ptr N(intptr_t v) { return reinterpret_cast<node_ptr>(v); }
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t I(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Reads the list from first to last and checks the stored length against the cells met. The
// overloads for the other two containers do the same, so tests can write elems for each of them.
std::vector<intptr_t> elems(NodeList_ptr l) {
  std::vector<intptr_t> v;
  for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    v.push_back(I(NodeList_get_elem_at(l, it)));
  EXPECT_EQ(NodeList_get_length(l), v.size());
  return v;
}

NodeList_ptr make_nl(const std::vector<intptr_t>& v) {
  NodeList_ptr l = NodeList_create();
  for (intptr_t x : v) NodeList_append(l, N(x));
  return l;
}

std::vector<intptr_t> elems(Olist_ptr l) {
  std::vector<intptr_t> v;
  for (Oiter it = Olist_first(l); !Oiter_is_end(it); it = Oiter_next(it))
    v.push_back(I(Oiter_element(it)));
  EXPECT_EQ(Olist_get_size(l), static_cast<int>(v.size()));
  return v;
}

Olist_ptr make_ol(const std::vector<intptr_t>& v) {
  Olist_ptr l = Olist_create();
  for (intptr_t x : v) Olist_append(l, P(x));
  return l;
}

// The last-cell member, seen through an append.
intptr_t last_after_append(Olist_ptr l) {
  // Probes the last cell: if the list's idea of it were stale, the appended -1 would not be the
  // final element of a walk from the front.
  Olist_append(l, P(-1));
  std::vector<intptr_t> v = elems(l);
  EXPECT_EQ(v.back(), -1);
  void* dropped;
  Oiter it = Olist_first(l);
  while (!Olist_iter_is_last(l, it)) it = Oiter_next(it);
  // Takes the probe out again, so callers can go on with the list as it was. This deletes at the
  // tail, so the last cell has to move back as well.
  Olist_delete(l, it, &dropped);
  EXPECT_EQ(I(dropped), -1);
  // The element before the probe is the former last one: {1, 2, -1} gives 2. The answer is 0 when
  // the list held nothing but the probe.
  return v.size() >= 2 ? v[v.size() - 2] : 0;
}

std::vector<intptr_t> elems(Slist_ptr l) {
  std::vector<intptr_t> v;
  for (Siter it = Slist_first(l); !Siter_is_end(it); it = Siter_next(it))
    v.push_back(I(Siter_element(it)));
  EXPECT_EQ(Slist_get_size(l), static_cast<int>(v.size()));
  return v;
}

// Pushes so that v reads from the top.
Slist_ptr make_sl(const std::vector<intptr_t>& v) {
  Slist_ptr l = Slist_create();
  // A push goes on top, so v is pushed from its end: for {1, 2}, first 2 and then 1.
  for (auto it = v.rbegin(); it != v.rend(); ++it) Slist_push(l, P(*it));
  return l;
}

// Elements are (key << 8) | tag; comparisons look at the key only.
int key_cmp3(void* a, void* b, void*) {
  intptr_t x = I(a) >> 8, y = I(b) >> 8;
  return (x > y) - (x < y);
}

// Receives pointers to the elements, in the manner of qsort, hence the extra dereference. key_cmp3
// receives the elements themselves.
int nl_cmp(const void* a, const void* b) {
  intptr_t x = I(*static_cast<const node_ptr*>(a));
  intptr_t y = I(*static_cast<const node_ptr*>(b));
  return (x > y) - (x < y);
}

// The reference result: it orders by the key alone and keeps ties in their original order, tags
// included.
std::vector<intptr_t> stable_by_key(std::vector<intptr_t> v) {
  std::stable_sort(v.begin(), v.end(),
                   [](intptr_t a, intptr_t b) { return (a >> 8) < (b >> 8); });
  return v;
}

}  // namespace

TEST(NodeList, OccurrenceCounts) {
  NodeList_ptr l = NodeList_create();
  NodeList_append(l, N(8));
  NodeList_append(l, N(8));
  EXPECT_EQ(NodeList_get_length(l), 2u);
  EXPECT_EQ(NodeList_count_elem(l, N(8)), 2u);
  // Removes one of two equal elements. Membership has to be counted, not flagged, or this removal
  // would already forget 8.
  NodeList_remove_elem_at(l, NodeList_get_first_iter(l));
  EXPECT_TRUE(NodeList_belongs_to(l, N(8)));
  EXPECT_EQ(NodeList_count_elem(l, N(8)), 1u);
  EXPECT_EQ(I(NodeList_remove_elem_at(l, NodeList_get_first_iter(l))), 8);
  EXPECT_FALSE(NodeList_belongs_to(l, N(8)));
  EXPECT_TRUE(NodeList_is_empty(l));
  // A null element is an element like any other.
  NodeList_prepend(l, nullptr);
  EXPECT_TRUE(NodeList_belongs_to(l, nullptr));
  NodeList_destroy(l);
}

// Many elements (the membership table grows many times) appended with
// repeats and removed from the front, counted against a plain map.
TEST(NodeList, OccurrenceCountsOfManyElements) {
  NodeList_ptr l = NodeList_create();
  std::map<intptr_t, unsigned> want;
  std::mt19937 rng(68);
  for (int i = 0; i < 3000; ++i) {
    // Multiples of 16 from 0 to 19184. 0 is the null element, so it is counted along with the
    // others.
    const intptr_t v = 16 * static_cast<intptr_t>(rng() % 1200);
    NodeList_append(l, N(v));
    want[v]++;
    // One removal after every seventh append: 428 in all, leaving 2572 elements in the list.
    if (i % 7 == 6) {
      const intptr_t gone = I(NodeList_remove_elem_at(l, NodeList_get_first_iter(l)));
      // The entry stays in the map with count 0, which the loop below treats like a missing one.
      want[gone]--;
    }
  }
  // Steps of 8 also ask for values that were never added: those halfway between multiples of 16,
  // and everything from 19200 up.
  for (intptr_t v = 0; v < 16 * 1300; v += 8) {
    auto it = want.find(v);
    const unsigned n = it == want.end() ? 0u : it->second;
    ASSERT_EQ(NodeList_count_elem(l, N(v)), n) << v;
    ASSERT_EQ(NodeList_belongs_to(l, N(v)), n > 0) << v;
  }
  NodeList_destroy(l);
}

// Short lists count along their links and long ones in a table made when
// they outgrow the walk: every step of lists growing past that length and
// shrinking below it again, by every way in and out, keeps the counts.
TEST(NodeList, OccurrenceCountsAcrossTheShortListLength) {
  std::mt19937 rng(119);
  for (int round = 0; round < 40; ++round) {
    NodeList_ptr l = NodeList_create();
    std::map<intptr_t, unsigned> want;
    // Peaks run from 1 to 20, each reached in two of the forty rounds with different random
    // choices.
    const int peak = 1 + round % 20;
    // Asks for the six values in use and for 96, which is never added. A failing ASSERT leaves
    // only the lambda, so the surrounding loops carry on.
    auto check = [&]() {
      for (intptr_t v = 0; v <= 16 * 6; v += 16) {
        auto it = want.find(v);
        const unsigned n = it == want.end() ? 0u : it->second;
        ASSERT_EQ(NodeList_count_elem(l, N(v)), n) << "round " << round << " value " << v;
        ASSERT_EQ(NodeList_belongs_to(l, N(v)), n > 0);
      }
    };
    for (int i = 0; i < peak; ++i) {
      const intptr_t v = 16 * static_cast<intptr_t>(rng() % 6);
      switch (rng() % 4) {
        case 0: NodeList_append(l, N(v)); break;
        case 1: NodeList_prepend(l, N(v)); break;
        case 2:
          // Inserting beside an iterator needs a cell to refer to, so an empty list takes a plain
          // append here and a prepend in the case below.
          if (NodeList_is_empty(l)) NodeList_append(l, N(v));
          else NodeList_insert_after(l, NodeList_get_first_iter(l), N(v));
          break;
        default:
          if (NodeList_is_empty(l)) NodeList_prepend(l, N(v));
          else NodeList_insert_before(l, NodeList_get_first_iter(l), N(v));
      }
      want[v]++;
      check();
    }
    while (!NodeList_is_empty(l)) {
      // The removed element is returned, and the reference count to lower is chosen by it.
      want[I(NodeList_remove_elem_at(l, NodeList_get_first_iter(l)))]--;
      check();
      // Additions in the middle of the draining can take the length back up over the limit. There
      // is about one for every five removals, so the list still runs empty.
      if (rng() % 5 == 0) {
        NodeList_append(l, N(16));
        want[16]++;
        check();
      }
    }
    NodeList_destroy(l);
  }
}

TEST(NodeList, InsertionsAtIterators) {
  NodeList_ptr l = make_nl({1, 3});
  ListIter_ptr first = NodeList_get_first_iter(l);
  NodeList_insert_after(l, first, N(2));
  // first still designates the cell of 1 after the insertion behind it, so 0 goes in front of 1.
  NodeList_insert_before(l, first, N(0));
  // Inserting before the end iterator appends.
  NodeList_insert_before(l, ListIter_get_end(), N(4));
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{0, 1, 2, 3, 4}));
  NodeList_reverse(l);
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{4, 3, 2, 1, 0}));
  // After the reversal the ends are right for appends and prepends.
  NodeList_append(l, N(-1));
  NodeList_prepend(l, N(5));
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{5, 4, 3, 2, 1, 0, -1}));
  NodeList_destroy(l);
}

TEST(NodeList, SearchRemoveElemsAndConcat) {
  NodeList_ptr l = make_nl({1, 2, 3, 2});
  // With a null predicate, the search compares the elements with the argument itself.
  EXPECT_TRUE(ListIter_is_end(NodeList_search(l, nullptr, P(9))));
  ListIter_ptr it = NodeList_search(l, nullptr, P(2));
  ASSERT_FALSE(ListIter_is_end(it));
  EXPECT_EQ(I(NodeList_get_elem_at(l, ListIter_get_next(it))), 3);
  // With a predicate, the argument is handed to it: the first element greater than 2 is 3.
  it = NodeList_search(l, [](node_ptr e, void* arg) { return I(e) > I(arg); }, P(2));
  EXPECT_EQ(I(NodeList_get_elem_at(l, it)), 3);

  NodeList_ptr none = NodeList_create();
  EXPECT_EQ(NodeList_remove_elems(l, none, nullptr, nullptr), 0);
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{1, 2, 3, 2}));

  NodeList_ptr twos = make_nl({2, 7});
  // Both occurrences of 2 go and the result counts cells. 7 is not in l and adds nothing.
  EXPECT_EQ(NodeList_remove_elems(l, twos, nullptr, nullptr), 2);
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{1, 3}));

  // The callback stops the removal after the first one.
  NodeList_ptr m = make_nl({5, 6, 5, 6});
  NodeList_ptr odd = make_nl({5, 6});
  std::vector<intptr_t> seen;
  auto stop = [](node_ptr e, void* arg) {
    static_cast<std::vector<intptr_t>*>(arg)->push_back(I(e));
    return false;
  };
  // The element is removed even though the callback answers false for it; the answer only stops
  // what would follow. Hence the count of 1 and the missing first 5.
  EXPECT_EQ(NodeList_remove_elems(m, odd, stop, &seen), 1);
  EXPECT_EQ(seen, (std::vector<intptr_t>{5}));
  EXPECT_EQ(elems(m), (std::vector<intptr_t>{6, 5, 6}));

  NodeList_ptr a = make_nl({1});
  NodeList_ptr bba = make_nl({2, 2, 1});
  // The first 2 is added, the second is by then a repeat, and 1 was there from the start.
  NodeList_concat_unique(a, bba);
  EXPECT_EQ(elems(a), (std::vector<intptr_t>{1, 2}));
  NodeList_concat(a, bba);
  EXPECT_EQ(elems(a), (std::vector<intptr_t>{1, 2, 2, 2, 1}));
  // One 2 came from the unique concatenation and two from the plain one, which keeps repeats.
  EXPECT_EQ(NodeList_count_elem(a, N(2)), 3u);
  NodeList_concat(a, a);  // a list concatenated to itself doubles
  EXPECT_EQ(NodeList_get_length(a), 10u);

  for (NodeList_ptr x : {l, none, twos, m, odd, a, bba}) NodeList_destroy(x);
}

TEST(NodeList, ForeachFilterMapSortCopy) {
  NodeList_ptr l = make_nl({4, 1, 3, 2});
  int calls = NodeList_foreach(
      l, [](NodeList_ptr self, ListIter_ptr it, void*) {
        return I(NodeList_get_elem_at(self, it)) != 3;
      },
      nullptr);
  EXPECT_EQ(calls, 3);  // the call answering false is counted

  // A callback may remove the cell it is given.
  NodeList_ptr r = make_nl({1, 2, 3});
  NodeList_foreach(
      r, [](NodeList_ptr self, ListIter_ptr it, void*) {
        if (I(NodeList_get_elem_at(self, it)) == 2) NodeList_remove_elem_at(self, it);
        return true;
      },
      nullptr);
  EXPECT_EQ(elems(r), (std::vector<intptr_t>{1, 3}));

  // Filter, map and copy make new lists and leave l as it was; the next expectations start from 4,
  // 1, 3, 2 again.
  NodeList_ptr even = NodeList_filter(l, [](node_ptr e) { return I(e) % 2 == 0; });
  EXPECT_EQ(elems(even), (std::vector<intptr_t>{4, 2}));
  NodeList_ptr twice = NodeList_map(l, [](node_ptr e) { return N(I(e) * 2); });
  EXPECT_EQ(elems(twice), (std::vector<intptr_t>{8, 2, 6, 4}));
  // Taken before the sort, so its unchanged order shows that sorting l does not reach into the
  // copy.
  NodeList_ptr copy = NodeList_copy(l);
  NodeList_sort(l, nl_cmp);
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{1, 2, 3, 4}));
  EXPECT_EQ(elems(copy), (std::vector<intptr_t>{4, 1, 3, 2}));
  // Sorting rearranges the elements, and membership must still answer for them afterwards.
  EXPECT_TRUE(NodeList_belongs_to(l, N(4)));
  NodeList_ptr single = NodeList_create_from_element(N(7));
  EXPECT_EQ(elems(single), (std::vector<intptr_t>{7}));
  for (NodeList_ptr x : {l, r, even, twice, copy, single}) NodeList_destroy(x);
}

TEST(NodeList, CreateFromConsList) {
  // A chain built by hand: left holds the element, right the next cell, and null ends it. The
  // cells are local and only l is destroyed.
  struct node_TAG cells[3] = {};
  for (int i = 0; i < 3; ++i) {
    cells[i].type = CONS;
    cells[i].left = N(10 + i);
    cells[i].right = i < 2 ? &cells[i + 1] : nullptr;
  }
  NodeList_ptr l = NodeList_create_from_list(&cells[0]);
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{10, 11, 12}));
  NodeList_destroy(l);
  // A null chain is the empty list and gives an empty node list, not a null one.
  NodeList_ptr empty = NodeList_create_from_list(nullptr);
  EXPECT_TRUE(NodeList_is_empty(empty));
  NodeList_destroy(empty);
}

TEST(NodeList, PoolIsReleasedAndRestarted) {
  // Several chunks' worth of cells, shared by interleaved lists; the leak
  // and address checkers see any chunk kept or any cell reused wrongly.
  for (int round = 0; round < 2; ++round) {
    NodeList_ptr a = NodeList_create();
    NodeList_ptr b = NodeList_create();
    // Odd numbers go to a and even ones to b, 1500 each, so cells are taken for the two lists in
    // turn and destroying a frees cells from among those of b.
    for (intptr_t i = 0; i < 3000; ++i) NodeList_append(i % 2 ? a : b, N(i));
    NodeList_destroy(a);
    NodeList_ptr c = NodeList_create();
    // c is filled after a is gone and may be given the cells a had. b must keep its length and its
    // first element all the same.
    for (intptr_t i = 0; i < 2000; ++i) NodeList_append(c, N(i));
    EXPECT_EQ(NodeList_get_length(b), 1500u);
    EXPECT_EQ(I(NodeList_get_elem_at(b, NodeList_get_first_iter(b))), 0);
    EXPECT_EQ(elems(c).back(), 1999);
    // With these two gone, no list of this test is left, and the second round starts again from
    // there.
    NodeList_destroy(b);
    NodeList_destroy(c);
  }
}

TEST(Olist, EmptyListIterators) {
  Olist_ptr l = Olist_create();
  Oiter it = Olist_first(l);
  EXPECT_TRUE(Oiter_is_end(it));
  // With no cell at all, the one iterator is first, last and end at once.
  EXPECT_TRUE(Olist_iter_is_first(l, it));
  EXPECT_TRUE(Olist_iter_is_last(l, it));
  EXPECT_TRUE(Olist_is_empty(l));
  // Inserting at the end iterator appends, and the result designates it.
  it = Olist_insert_before(l, Olist_end(l), P(1));
  EXPECT_EQ(I(Oiter_element(it)), 1);
  // The second insertion at the end has to land behind 1, so the end must be taken again after the
  // first.
  it = Olist_insert_before(l, Olist_end(l), P(2));
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{1, 2}));
  EXPECT_EQ(last_after_append(l), 2);
  Olist_destroy(l);
}

TEST(Olist, InsertAndDeleteAtIterators) {
  Olist_ptr l = make_ol({1, 3});
  Oiter it = Olist_first(l);
  it = Olist_insert_after(l, it, P(2));  // designates 2
  EXPECT_EQ(I(Oiter_element(it)), 2);
  it = Olist_insert_before(l, Olist_first(l), P(0));
  EXPECT_EQ(I(Oiter_element(it)), 0);
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{0, 1, 2, 3}));
  Oiter last = Olist_first(l);
  while (!Olist_iter_is_last(l, last)) last = Oiter_next(last);
  // Inserting behind the last cell has to move the list's last cell along; the probe on the next
  // line would miss 4 otherwise.
  Olist_insert_after(l, last, P(4));
  EXPECT_EQ(last_after_append(l), 4);

  void* e = nullptr;
  it = Olist_delete(l, Olist_first(l), &e);  // designates what followed
  EXPECT_EQ(I(e), 0);
  EXPECT_EQ(I(Oiter_element(it)), 1);
  // it designates the cell of 1, which is now the first, so writing through it changes the head of
  // the list to 10.
  Oiter_set_element(it, P(10));
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{10, 2, 3, 4}));
  EXPECT_EQ(I(Olist_delete_first(l)), 10);
  Olist_destroy(l);

  // Deleting the last of two cells makes the other the last; deleting the
  // only cell leaves the list empty and appendable.
  l = make_ol({1, 2});
  it = Oiter_next(Olist_first(l));
  // The element pointer may be null when the removed element is not wanted.
  it = Olist_delete(l, it, nullptr);
  EXPECT_TRUE(Oiter_is_end(it));
  EXPECT_EQ(last_after_append(l), 1);
  Olist_delete(l, Olist_first(l), nullptr);
  EXPECT_TRUE(Olist_is_empty(l));
  EXPECT_TRUE(Oiter_is_end(Olist_end(l)));
  Olist_append(l, P(5));
  Olist_prepend(l, P(4));
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{4, 5}));
  Olist_destroy(l);
}

TEST(Olist, CopiesRemoveContainsAndReverse) {
  Olist_ptr l = make_ol({1, 2, 1, 3});
  Olist_ptr c = Olist_copy(l);
  Olist_ptr r = Olist_copy_reversed(l);
  // Leaves out both occurrences of 1, not just the first.
  Olist_ptr w = Olist_copy_without_element(l, P(1));
  EXPECT_EQ(elems(c), (std::vector<intptr_t>{1, 2, 1, 3}));
  EXPECT_EQ(elems(r), (std::vector<intptr_t>{3, 1, 2, 1}));
  EXPECT_EQ(elems(w), (std::vector<intptr_t>{2, 3}));
  EXPECT_TRUE(Olist_contains(l, P(3)));
  // Takes out both occurrences in one call, so the second call finds nothing and answers false.
  EXPECT_TRUE(Olist_remove(l, P(1)));
  EXPECT_FALSE(Olist_remove(l, P(1)));
  EXPECT_FALSE(Olist_contains(l, P(1)));
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{2, 3}));
  Olist_remove(l, P(3));  // the removed last cell is no longer the last
  EXPECT_EQ(last_after_append(l), 2);
  Olist_reverse(c);
  EXPECT_EQ(elems(c), (std::vector<intptr_t>{3, 1, 2, 1}));
  // Reversal exchanges the ends: the last cell now holds 1, the former first element.
  EXPECT_EQ(last_after_append(c), 1);
  // The list is both source and target. Copying until the end of the growing list would never
  // finish, so only the first four elements may be taken.
  Olist_concat(c, c);
  EXPECT_EQ(elems(c), (std::vector<intptr_t>{3, 1, 2, 1, 3, 1, 2, 1}));
  // Empties the list but keeps it usable, as the append below shows.
  Olist_clean(c);
  EXPECT_TRUE(Olist_is_empty(c));
  Olist_append(c, P(1));
  EXPECT_EQ(elems(c), (std::vector<intptr_t>{1}));
  for (Olist_ptr x : {l, c, r, w}) Olist_destroy(x);
}

TEST(Olist, Moves) {
  // Into an empty target: cells, last cell and size are handed over.
  Olist_ptr src = make_ol({1, 2});
  Olist_ptr dst = Olist_create();
  // The cells change owner and src stays a valid empty list, which is used again below and still
  // has to be destroyed.
  Olist_move_all(src, dst);
  EXPECT_TRUE(Olist_is_empty(src));
  EXPECT_EQ(Olist_get_size(src), 0);
  EXPECT_EQ(elems(dst), (std::vector<intptr_t>{1, 2}));
  EXPECT_EQ(last_after_append(dst), 2);

  // Before a designated cell, and at the end.
  Olist_ptr mid = make_ol({8, 9});
  // The iterator designates 2, so 8 and 9 arrive in front of it in their own order.
  Olist_move(mid, dst, Oiter_next(Olist_first(dst)));
  EXPECT_EQ(elems(dst), (std::vector<intptr_t>{1, 8, 9, 2}));
  Olist_ptr tail = make_ol({5});
  Olist_move_all(tail, dst);
  EXPECT_EQ(elems(dst), (std::vector<intptr_t>{1, 8, 9, 2, 5}));
  EXPECT_EQ(last_after_append(dst), 5);
  Olist_move_all(src, dst);  // an empty source changes nothing
  Olist_move_all(dst, dst);  // nor does moving a list into itself
  EXPECT_EQ(elems(dst), (std::vector<intptr_t>{1, 8, 9, 2, 5}));
  for (Olist_ptr x : {src, dst, mid, tail}) Olist_destroy(x);
}

TEST(Olist, SortIsStableAndLeavesLastOnTheGreatest) {
  std::mt19937 rng(4242);
  // Includes the empty list, single and odd sizes, and sizes just above a power of two, such as 17
  // and 257, where halving leaves uneven parts.
  for (int n : {0, 1, 2, 3, 5, 16, 17, 100, 257}) {
    std::vector<intptr_t> v;
    for (int i = 0; i < n; ++i) v.push_back(((intptr_t)(rng() % 8) << 8) | i);
    Olist_ptr l = make_ol(v);
    Olist_sort(l, key_cmp3, nullptr);
    std::vector<intptr_t> want = stable_by_key(v);
    EXPECT_EQ(elems(l), want) << n;
    // want.back() needs an element, so the empty list is left out here.
    if (n > 0) {
      EXPECT_EQ(last_after_append(l), want.back());
    }
    Olist_destroy(l);
  }
}

TEST(Olist, MapVisitsInOrder) {
  // Static because the callback captures nothing and gets only the element; cleared so that a
  // repeated run starts empty.
  static std::vector<intptr_t> seen;
  seen.clear();
  Olist_ptr l = make_ol({3, 1, 2});
  Olist_map(l, [](void* e) { seen.push_back(I(e)); });
  EXPECT_EQ(seen, (std::vector<intptr_t>{3, 1, 2}));
  Olist_destroy(l);
}

TEST(Slist, StackOrderAndAppend) {
  Slist_ptr l = make_sl({1, 2});
  Slist_ptr o = make_sl({3, 4});
  // The elements of o arrive as if pushed one by one from its top: 3 goes on first and then 4, so
  // l reads 4, 3, 1, 2. o itself is unchanged.
  Slist_append(l, o);
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{4, 3, 1, 2}));
  EXPECT_EQ(elems(o), (std::vector<intptr_t>{3, 4}));
  EXPECT_EQ(I(Slist_top(l)), 4);
  EXPECT_EQ(I(Slist_pop(l)), 4);
  EXPECT_TRUE(Slist_remove(l, P(1)));
  EXPECT_FALSE(Slist_contains(l, P(1)));
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{3, 2}));
  Slist_append(l, l);  // appending a list to itself ends
  // The same rule applied to 3, 2: pushing 3 and then 2 on top gives 2, 3, 3, 2.
  EXPECT_EQ(elems(l), (std::vector<intptr_t>{2, 3, 3, 2}));
  // Of the two 3s the search returns the one nearer the top, the second cell.
  EXPECT_EQ(Slist_find(l, P(3)), Siter_next(Slist_first(l)));
  EXPECT_TRUE(Siter_is_end(Slist_find(l, P(9))));
  Slist_clear(l);
  EXPECT_TRUE(Slist_is_empty(l));
  Slist_destroy(l);
  Slist_destroy(o);
}

TEST(Slist, CopiesEqualityAndIterators) {
  Slist_ptr l = make_sl({1, 2, 3});
  Slist_ptr c = Slist_copy(l);
  Slist_ptr r = Slist_copy_reversed(l);
  EXPECT_EQ(elems(c), (std::vector<intptr_t>{1, 2, 3}));
  EXPECT_EQ(elems(r), (std::vector<intptr_t>{3, 2, 1}));
  EXPECT_TRUE(Slist_equals(l, l));
  EXPECT_TRUE(Slist_equals(l, c));
  // The same elements in another order do not make equal lists.
  EXPECT_FALSE(Slist_equals(l, r));
  Slist_reverse(r);
  EXPECT_TRUE(Slist_equals(l, r));
  // From here r has two elements and l three, so a comparison has to notice a list that ends
  // early.
  Slist_pop(r);
  EXPECT_FALSE(Slist_equals(l, r));

  Siter it = Slist_first(l);
  EXPECT_FALSE(Siter_is_last(it));
  it = Siter_next(Siter_next(it));
  EXPECT_TRUE(Siter_is_last(it));
  // The end iterator lies beyond the last cell and must not be taken for it.
  EXPECT_FALSE(Siter_is_last(Slist_end()));

  static std::vector<intptr_t> freed;
  freed.clear();
  // Calls back from the top down and destroys c too, which is why c is missing from the calls
  // below.
  Slist_destroy_and_free_elements(c, [](void* e) { freed.push_back(I(e)); });
  EXPECT_EQ(freed, (std::vector<intptr_t>{1, 2, 3}));
  Slist_destroy(l);
  Slist_destroy(r);
}

TEST(Slist, SortIsStableFromTheTop) {
  std::mt19937 rng(77);
  for (int n : {0, 1, 2, 9, 64, 130}) {
    std::vector<intptr_t> v;
    for (int i = 0; i < n; ++i) v.push_back(((intptr_t)(rng() % 5) << 8) | i);
    // make_sl makes the list read like v from the top, so the sorted list can be compared directly
    // with the sorted vector.
    Slist_ptr l = make_sl(v);
    Slist_sort(l, key_cmp3, nullptr);
    EXPECT_EQ(elems(l), stable_by_key(v)) << n;
    Slist_destroy(l);
  }
}

TEST(ListsDeath, EmptyContainerMisuseStops) {
  // Each statement must end its process with code 4 and print the message. The process ends inside
  // the call, so the container made there is never destroyed.
  EXPECT_EXIT(Slist_pop(Slist_create()), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_EXIT(Slist_top(Slist_create()), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_EXIT(Olist_delete_first(Olist_create()), ::testing::ExitedWithCode(4),
              "reached invalid code");
  // On an empty list the first iterator is also the end, so there is no cell to insert after.
  // Olist_insert_before accepts the end iterator, as EmptyListIterators shows; this call does not.
  EXPECT_EXIT(
      {
        Olist_ptr l = Olist_create();
        Olist_insert_after(l, Olist_first(l), P(1));
      },
      ::testing::ExitedWithCode(4), "reached invalid code");
}
