// Growable arrays: capacity rules, zero fill, joins, de-duplication and the
// misuse stops with their messages.
#include "core/utils/array.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

// Reads the elements as int, so the array must have been allocated with that element size;
// otherwise array_fetch stops the program.
std::vector<int> contents(array_t* a) {
  std::vector<int> v;
  for (int i = 0; i < array_size(a); ++i) v.push_back(array_fetch(int, a, i));
  return v;
}

// A requested capacity of 0 gives room for three elements, so a three-value list ends exactly
// full. The caller frees the array.
array_t* make_int_array(const std::vector<int>& values) {
  array_t* a = array_do_alloc(sizeof(int), 0);
  for (int v : values) array_insert_last(int, a, v);
  return a;
}

// Comparing instead of subtracting avoids overflow for values far apart, such as INT_MIN and 1.
// Only the first int behind each pointer is read, which also lets it compare larger structs by
// their leading field.
int int_cmp(const void* a, const void* b) {
  int x = *static_cast<const int*>(a);
  int y = *static_cast<const int*>(b);
  return (x > y) - (x < y);
}

// A global because the release callback has no argument through which a test could pass its own
// list; it must be cleared before each use.
std::vector<int> released;
// The callback gets a pointer to the element's slot, so the value is copied out at once.
void record_release(void* element) { released.push_back(*static_cast<int*>(element)); }

// Lets a death-test regex see the message printed on standard output.
void stdout_to_stderr() { dup2(2, 1); }

}  // namespace

// Requests below three, negative ones included, are raised to three; larger ones are taken as they
// are. An idle array holds minus the element size in index, the state that the nested-operation
// check relies on.
TEST(Array, CapacityRules) {
  struct Case {
    int initial;
    int expected;
  } cases[] = {{0, 3}, {-5, 3}, {3, 3}, {10, 10}};
  for (const Case& c : cases) {
    array_t* a = array_do_alloc(sizeof(void*), c.initial);
    EXPECT_EQ(a->n_size, c.expected) << "initial " << c.initial;
    EXPECT_EQ(array_size(a), 0);
    EXPECT_EQ(a->index, -static_cast<int>(sizeof(void*)));
    array_free(a);
  }
}

TEST(Array, InsertBeyondEndZeroFillsTheGap) {
  array_t* a = array_do_alloc(sizeof(int), 3);
  // Index 10 needs 11 slots. Doubling the capacity of 3 gives just 6, so the larger need wins and
  // the capacity becomes 11.
  array_insert(int, a, 10, 42);
  EXPECT_EQ(a->n_size, 11);
  EXPECT_EQ(array_size(a), 11);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(array_fetch(int, a, i), 0) << i;
  EXPECT_EQ(array_fetch_last(int, a), 42);
  array_free(a);
}

TEST(Array, InsertLastIntoFullArrayDoublesCapacity) {
  array_t* a = make_int_array({1, 2, 3});
  EXPECT_EQ(a->n_size, 3);
  array_insert_last(int, a, 4);
  EXPECT_EQ(a->n_size, 6);
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3, 4}));
  // Overwriting inside the array keeps the count.
  array_insert(int, a, 1, 20);
  EXPECT_EQ(contents(a), (std::vector<int>{1, 20, 3, 4}));
  array_free(a);
}

// The new capacity is max(request, 2 * capacity): 3 with request 4 gives 6, with request 10 gives
// 10. A request below the current capacity still doubles it, as 8 with request 1 gives 16. The
// loop checks the whole space, since unused slots must read as zero.
TEST(Array, ResizeTakesTheGreaterOfRequestAndDouble) {
  struct Case {
    int capacity, request, expected;
  } cases[] = {{3, 4, 6}, {3, 10, 10}, {8, 1, 16}, {5, 10, 10}};
  for (const Case& c : cases) {
    array_t* a = array_do_alloc(sizeof(int), c.capacity);
    EXPECT_EQ(array_resize(a, c.request), 1);
    EXPECT_EQ(a->n_size, c.expected) << c.capacity << " -> " << c.request;
    for (int i = 0; i < a->n_size; ++i) EXPECT_EQ(reinterpret_cast<int*>(a->space)[i], 0);
    array_free(a);
  }
}

TEST(Array, DupJoinAppendAndData) {
  array_t* a = make_int_array({1, 2});
  array_t* b = make_int_array({3, 4, 5});

  array_t* d = array_dup(a);
  EXPECT_EQ(contents(d), (std::vector<int>{1, 2}));
  array_insert_last(int, d, 9);  // the copy is independent
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2}));

  // The join is a new array sized to fit, 2 + 3 = 5, and leaves both operands unchanged, so all of
  // them are freed separately.
  array_t* j = array_join(a, b);
  EXPECT_EQ(contents(j), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(j->n_size, 5);

  EXPECT_EQ(array_append(a, b), 1);
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3, 4, 5}));
  // Source and destination are the same array here, so the append has to stop after the original
  // five elements although the count grows to ten.
  EXPECT_EQ(array_append(a, a), 1);  // self-append doubles the contents
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));

  // The data comes back as a separate heap block that the caller releases with free; b itself is
  // still freed below.
  char* data = array_do_data(b);
  const int* ints = reinterpret_cast<const int*>(data);
  EXPECT_EQ(ints[0], 3);
  EXPECT_EQ(ints[2], 5);
  free(data);

  array_free(a);
  array_free(b);
  array_free(d);
  array_free(j);
  array_free(nullptr);
}

TEST(Array, SortAndUniqKeepTheLastOfEachRun) {
  struct Case {
    std::vector<int> input;
    std::vector<int> expected;
    std::vector<int> released;
  } cases[] = {
      {{1, 1, 2, 2, 2, 3}, {1, 2, 3}, {1, 2, 2}},
      {{3, 1, 2, 1}, {1, 2, 3}, {1}},
      {{7}, {7}, {}},
      {{}, {}, {}},
      {{5, 5, 5}, {5}, {5, 5}},
  };
  for (const Case& c : cases) {
    array_t* a = make_int_array(c.input);
    // array_uniq compares neighbours, so equal values must be brought together first: 3, 1, 2, 1
    // sorts to 1, 1, 2, 3, and one 1 is then released.
    array_sort(a, int_cmp);
    released.clear();
    array_uniq(a, int_cmp, record_release);
    EXPECT_EQ(contents(a), c.expected);
    EXPECT_EQ(released, c.released);
    // The freed tail is zero again, as later insertions beyond the end expect.
    for (int i = array_size(a); i < a->n_size; ++i)
      EXPECT_EQ(reinterpret_cast<int*>(a->space)[i], 0);
    array_free(a);
  }
}

TEST(Array, UniqKeepsTheLastOfEqualNeighbours) {
  // Equal by the first field only: the survivor must be the later element.
  struct Item {
    // int_cmp reads the int at the start of the element, so key must stay the first member.
    int key;
    int tag;
  };
  array_t* a = array_do_alloc(sizeof(Item), 0);
  // The extra parentheses keep the preprocessor from splitting the braced initialiser at its comma
  // into two macro arguments.
  array_insert_last(Item, a, (Item{1, 10}));
  array_insert_last(Item, a, (Item{1, 11}));
  array_insert_last(Item, a, (Item{2, 20}));
  // A null release function is accepted; the dropped element with tag 10 is then simply discarded.
  array_uniq(a, int_cmp, nullptr);
  ASSERT_EQ(array_size(a), 2);
  EXPECT_EQ(array_fetch(Item, a, 0).tag, 11);
  EXPECT_EQ(array_fetch(Item, a, 1).tag, 20);
  array_free(a);
}

using ArrayDeath = ::testing::Test;

// Each statement runs in a child process that must exit with status 4, so the arrays left unfreed
// there don't matter to the test run.
TEST(ArrayDeath, FetchOutOfRange) {
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        array_t* a = make_int_array({1, 2});
        (void)array_fetch(int, a, -1);
      },
      ::testing::ExitedWithCode(4),
      "array_t: fetch index -1 not in \\[0,1\\]\n.*reached invalid code");
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        array_t* a = make_int_array({1, 2});
        (void)array_fetch(int, a, 2);
      },
      ::testing::ExitedWithCode(4), "array_t: fetch index 2 not in \\[0,1\\]");
  // On an empty array the last index works out as -1, and the printed range is [0,-1] because its
  // upper end is the count minus one.
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        array_t* a = make_int_array({});
        (void)array_fetch_last(int, a);
      },
      ::testing::ExitedWithCode(4), "array_t: fetch index -1 not in \\[0,-1\\]");
}

// Each block breaks one rule of the array interface and expects exit status 4 with the matching
// message. Element types are told apart by size, so the mismatches pair 8-byte with 4-byte
// elements.
TEST(ArrayDeath, MisuseStops) {
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        array_t* a = array_do_alloc(sizeof(int64_t), 0);
        array_insert(int32_t, a, 0, 1);
      },
      ::testing::ExitedWithCode(4),
      "array_t: object size mismatch\n.*reached invalid code");
  // A valid element is stored first, so index 0 is in range and the element size is the one thing
  // wrong with the fetch.
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        array_t* a = array_do_alloc(sizeof(int64_t), 0);
        array_insert(int64_t, a, 0, 1);
        (void)array_fetch(int32_t, a, 0);
      },
      ::testing::ExitedWithCode(4), "array_t: object size mismatch");
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        array_t* a = array_do_alloc(sizeof(int), 0);
        array_insert(int, a, -3, 1);
      },
      ::testing::ExitedWithCode(4), "array_t: insert of -3\n");
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        array_t* a = array_do_alloc(8, 0);
        array_t* b = array_do_alloc(4, 0);
        array_join(a, b);
      },
      ::testing::ExitedWithCode(4),
      "array_t: join not defined for arrays of different sizes\n");
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        array_t* a = array_do_alloc(8, 0);
        array_t* b = array_do_alloc(4, 0);
        array_append(a, b);
      },
      ::testing::ExitedWithCode(4),
      "array_t: append undefined for arrays of different sizes\n");
  // A non-negative index marks an operation in progress, so freeing the array at that point is
  // refused.
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        array_t* a = array_do_alloc(sizeof(int), 0);
        a->index = 0;  // as if an insertion were under way
        array_free(a);
      },
      ::testing::ExitedWithCode(4),
      "array_t: nested insert, append, or free operations\n");
  // 99 matches no known error code, so the fallback message is printed.
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        array_t* a = array_do_alloc(sizeof(int), 0);
        array_abort(a, 99);
      },
      ::testing::ExitedWithCode(4), "array_t: unknown error.*reached invalid code");
}
