// Max-heap order and growth; Stack growth and shrink points.
#include "core/utils/Stack.h"
#include "core/utils/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {
// Checks the float-keyed max-heap and the growing pointer stack through their public calls, with
// small integers cast to pointers as items. The stack tests follow the capacity as well as the
// contents, since they fix the exact sizes at which it doubles and halves. The death tests expect
// misuse of an empty container to end the process with exit code 4.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t I(void* p) { return reinterpret_cast<intptr_t>(p); }
}  // namespace

TEST(Heap, ItemsComeOutByDecreasingKey) {
  heap_ptr h = heap_create();
  EXPECT_TRUE(heap_isempty(h));
  heap_add(h, P(1), 1.0f);
  heap_add(h, P(3), 3.0f);
  heap_add(h, P(2), 2.0f);
  EXPECT_EQ(I(heap_getmax(h)), 3);
  EXPECT_EQ(I(heap_getmax(h)), 2);
  EXPECT_EQ(I(heap_getmax(h)), 1);
  EXPECT_TRUE(heap_isempty(h));
  heap_destroy(h);
}

TEST(Heap, GrowsPastItsFirstCapacityAndMatchesASort) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
  heap_ptr h = heap_create();
  std::vector<float> keys;
  // Beyond 31, 63 and 127 cells.
  for (intptr_t i = 0; i < 200; ++i) {
    float k = dist(rng);
    keys.push_back(k);
    // The item is the index of its key, so a popped item leads back to the key it was added with.
    heap_add(h, P(i), k);
  }
  std::vector<float> got;
  while (!heap_isempty(h)) got.push_back(keys[I(heap_getmax(h))]);
  std::vector<float> want = keys;
  std::sort(want.begin(), want.end(), std::greater<float>());
  // Exact comparison of floats works because the keys are only copied, never computed with.
  EXPECT_EQ(got, want);
  heap_destroy(h);
}

TEST(HeapDeath, GetmaxOfEmptyHeapStops) {
  EXPECT_EXIT(
      {
        heap_ptr h = heap_create();
        heap_getmax(h);
      },
      ::testing::ExitedWithCode(4), "reached invalid code");
}

TEST(Stack, GrowthAndShrinkPoints) {
  Stack_ptr s = Stack_create();
  EXPECT_EQ(Stack_get_capacity(s), 128u);
  for (intptr_t i = 0; i < 128; ++i) Stack_push(s, P(i));
  EXPECT_EQ(Stack_get_capacity(s), 128u);
  // 128 elements fill the first capacity exactly; the 129th push doubles it.
  Stack_push(s, P(128));
  EXPECT_EQ(Stack_get_capacity(s), 256u);
  EXPECT_EQ(Stack_get_size(s), 129u);

  // 256 slots stay while a pop starts from 64 or more elements.
  while (Stack_get_size(s) > 64) Stack_pop(s);
  EXPECT_EQ(Stack_get_capacity(s), 256u);
  // The ratio is tested on the size before the pop, so this pop leaves 63 elements in 256 slots.
  EXPECT_EQ(I(Stack_pop(s)), 63);  // starts at 64: 64/256 is not below 0.25
  EXPECT_EQ(Stack_get_capacity(s), 256u);
  EXPECT_EQ(I(Stack_pop(s)), 62);  // starts at 63: halves
  EXPECT_EQ(Stack_get_capacity(s), 128u);

  // Never below 128 by popping.
  while (!Stack_is_empty(s)) Stack_pop(s);
  EXPECT_EQ(Stack_get_capacity(s), 128u);
  Stack_destroy(s);
}

TEST(Stack, LifoOrderCopyAndSmallCapacity) {
  Stack_ptr s = Stack_create_with_param(1);
  for (intptr_t i = 1; i <= 5; ++i) Stack_push(s, P(i));
  // Five pushes from capacity 1 double it through 2 and 4 to 8.
  EXPECT_EQ(Stack_get_capacity(s), 8u);
  Stack_ptr c = Stack_copy(s);
  EXPECT_EQ(Stack_get_capacity(c), 8u);
  EXPECT_EQ(I(Stack_top(s)), 5);
  for (intptr_t i = 5; i >= 1; --i) EXPECT_EQ(I(Stack_pop(s)), i);
  EXPECT_TRUE(Stack_is_empty(s));
  // The copy is untouched by the pops.
  EXPECT_EQ(Stack_get_size(c), 5u);
  // s is empty by now, so a copy sharing its storage or size would show here.
  EXPECT_EQ(I(Stack_top(c)), 5);
  Stack_destroy(s);
  Stack_destroy(c);

  // A non-positive capacity still gives a stack that grows.
  Stack_ptr z = Stack_create_with_param(0);
  Stack_push(z, P(1));
  Stack_push(z, P(2));
  EXPECT_EQ(I(Stack_pop(z)), 2);
  Stack_destroy(z);
}

TEST(StackDeath, PopOrTopOfEmptyStackStops) {
  EXPECT_EXIT(Stack_pop(Stack_create()), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_EXIT(Stack_top(Stack_create()), ::testing::ExitedWithCode(4),
              "reached invalid code");
}
