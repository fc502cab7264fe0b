// Kernels of the core containers: node-list appends and membership from the
// shared cell pool, AVL insertion and lookup, linked-list merge sorts, heap
// and stack traffic. Each kernel checks its answer and fails on a wrong one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/utils/NodeList.h"
#include "core/utils/Olist.h"
#include "core/utils/Stack.h"
#include "core/utils/avl.h"
#include "core/utils/heap.h"
#include "core/utils/list.h"

namespace {

// Keys fall in 1 to 4n, so for n = 1024 they run from 1 to 4096. Zero is excluded, which keeps a
// key cast to a pointer from being null, and repeats are possible. A fixed seed gives the same
// keys on every run.
std::vector<intptr_t> random_keys(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<intptr_t> v(n);
  for (auto& k : v) k = static_cast<intptr_t>(rng() % (4 * n)) + 1;
  return v;
}

// Keys are stored as pointer values and never dereferenced. Repeated keys stay as separate
// entries, so both the hit count and the length must equal n.
void BM_NodeListAppendBelongs(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<intptr_t> keys = random_keys(n, 1);
  for (auto _ : state) {
    NodeList_ptr l = NodeList_create();
    for (intptr_t k : keys) NodeList_append(l, reinterpret_cast<node_ptr>(k));
    size_t hits = 0;
    for (intptr_t k : keys) hits += NodeList_belongs_to(l, reinterpret_cast<node_ptr>(k));
    if (hits != n || NodeList_get_length(l) != n) state.SkipWithError("wrong membership");
    NodeList_destroy(l);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_NodeListAppendBelongs)->Arg(1 << 10)->Arg(1 << 16);

void BM_AvlInsertLookup(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<intptr_t> keys = random_keys(n, 2);
  for (auto _ : state) {
    avl_table* t = avl_init_table(avl_numcmp);
    for (intptr_t k : keys) avl_insert(t, reinterpret_cast<void*>(k), nullptr);
    size_t hits = 0;
    // Each occurrence in keys is looked up, so a repeated key counts once per occurrence and the
    // total is still n.
    for (intptr_t k : keys) hits += avl_lookup(t, reinterpret_cast<void*>(k), nullptr);
    if (hits != n) state.SkipWithError("lookup missed a key");
    // No free functions are passed because the keys are plain integers and the values null.
    avl_free_table(t, nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_AvlInsertLookup)->Arg(1 << 10)->Arg(1 << 16);

int ls_cmp(lsGeneric a, lsGeneric b) {
  intptr_t x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
  // Comparing instead of subtracting avoids overflow and narrowing to int: 3 against 5 gives 0 - 1
  // = -1, equal values give 0.
  return (x > y) - (x < y);
}

int ol_cmp(void* a, void* b, void*) { return ls_cmp(a, b); }

void BM_LsSort(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<intptr_t> keys = random_keys(n, 3);
  for (auto _ : state) {
    // Sorting changes the list, so each iteration builds a fresh unsorted one off the clock; only
    // the sort is timed.
    state.PauseTiming();
    lsList l = lsCreate();
    for (intptr_t k : keys) lsNewEnd(l, reinterpret_cast<lsGeneric>(k), LS_NH);
    state.ResumeTiming();
    lsSort(l, ls_cmp);
    state.PauseTiming();
    lsGen g = lsStart(l);
    // Null compares as 0, below the smallest key 1, so the first item passes; equal neighbours
    // pass too.
    lsGeneric prev = nullptr, item;
    while (lsNext(g, &item, LS_NH) == LS_OK) {
      if (ls_cmp(prev, item) > 0) state.SkipWithError("list out of order");
      prev = item;
    }
    lsFinish(g);
    lsDestroy(l, nullptr);
    // The timer must run again before the iteration ends, as the next one starts by pausing it.
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LsSort)->Arg(1 << 16);

void BM_OlistSort(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<intptr_t> keys = random_keys(n, 4);
  for (auto _ : state) {
    state.PauseTiming();
    Olist_ptr l = Olist_create();
    for (intptr_t k : keys) Olist_append(l, reinterpret_cast<void*>(k));
    state.ResumeTiming();
    // The null is the extra argument that ol_cmp ignores.
    Olist_sort(l, ol_cmp, nullptr);
    state.PauseTiming();
    void* prev = nullptr;
    for (Oiter it = Olist_first(l); !Oiter_is_end(it); it = Oiter_next(it)) {
      if (ol_cmp(prev, Oiter_element(it), nullptr) > 0) state.SkipWithError("list out of order");
      prev = Oiter_element(it);
    }
    Olist_destroy(l);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OlistSort)->Arg(1 << 16);

void BM_HeapAddGetmax(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<intptr_t> keys = random_keys(n, 5);
  for (auto _ : state) {
    heap_ptr h = heap_create();
    // The float priority is exact here: keys reach at most 4 * 65536 = 262144, below 2^24. With n
    // above 2^22, different keys could round to one priority and come out in either order, failing
    // the check below.
    for (intptr_t k : keys) heap_add(h, reinterpret_cast<void*>(k), static_cast<float>(k));
    intptr_t prev = INTPTR_MAX;
    while (!heap_isempty(h)) {
      intptr_t k = reinterpret_cast<intptr_t>(heap_getmax(h));
      if (k > prev) state.SkipWithError("heap out of order");
      prev = k;
    }
    heap_destroy(h);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_HeapAddGetmax)->Arg(1 << 16);

void BM_StackPushPop(benchmark::State& state) {
  const intptr_t n = state.range(0);
  for (auto _ : state) {
    Stack_ptr s = Stack_create();
    for (intptr_t i = 0; i < n; ++i) Stack_push(s, reinterpret_cast<void*>(i));
    // The index is signed so that the countdown can reach -1 and stop. The last value popped is 0,
    // pushed first as a null pointer.
    for (intptr_t i = n - 1; i >= 0; --i)
      if (reinterpret_cast<intptr_t>(Stack_pop(s)) != i) state.SkipWithError("wrong pop");
    Stack_destroy(s);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StackPushPop)->Arg(1 << 16);

}  // namespace

BENCHMARK_MAIN();
