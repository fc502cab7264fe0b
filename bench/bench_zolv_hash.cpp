// The solver's hash map and set against std::unordered_map/unordered_set on
// the same keys (pointers, ints, strings; 10^3 to 10^6), and the solver's
// sort against std::sort. Every kernel checks its answer (counts and sums)
// and fails on a wrong one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zolv/utils/hashmap.h"
#include "zolv/utils/sort.h"

namespace {

// Runs the same insert, find and erase kernels over the solver's containers and the standard ones,
// and two sorts over five input shapes. Keys<K> holds n keys to insert and n others that are never
// inserted; keys<K>(n) builds them once, so the competing containers get the same keys in the same
// order. The one-parameter aliases let a kernel take any of the containers, while add() and
// value_of() hide the difference between a map and a set.
struct Obj {
  long pad[2];
};

template <class K>
struct Keys;

template <>
struct Keys<int> {
  std::vector<int> hit, miss;
  explicit Keys(std::size_t n)
  {
    std::mt19937_64 rng(1);
    // Shared by both loops, so no key repeats within hit or miss and none is in both. BM_Insert
    // relies on the first when it expects exactly n entries, BM_FindMiss on the second.
    std::unordered_set<int> seen;
    while (hit.size() < n) {
      // Dropping 33 of 64 bits leaves 31, so the key fits a non-negative int.
      int k = int(rng() >> 33);
      if (seen.insert(k).second) hit.push_back(k);
    }
    while (miss.size() < n) {
      int k = int(rng() >> 33);
      if (seen.insert(k).second) miss.push_back(k);
    }
  }
};

template <>
struct Keys<Obj*> {
  // The keys are addresses of these elements, so the vector gets its full size of 2n at once and
  // must not grow: a reallocation would leave hit and miss dangling.
  std::vector<Obj> store;
  std::vector<Obj*> hit, miss;
  explicit Keys(std::size_t n) : store(2 * n)
  {
    std::vector<Obj*> all;
    for (auto& o : store) all.push_back(&o);
    // Shuffled so that the keys are not inserted in address order.
    std::shuffle(all.begin(), all.end(), std::mt19937_64(2));
    hit.assign(all.begin(), all.begin() + n);
    miss.assign(all.begin() + n, all.end());
  }
};

template <>
struct Keys<std::string> {
  std::vector<std::string> hit, miss;
  explicit Keys(std::size_t n)
  {
    std::vector<std::string> all;
    // Different i give different names (name_0, name_7919, name_15838), so all 2n keys are
    // distinct.
    for (std::size_t i = 0; i < 2 * n; ++i) all.push_back("name_" + std::to_string(i * 7919));
    std::shuffle(all.begin(), all.end(), std::mt19937_64(3));
    hit.assign(all.begin(), all.begin() + n);
    miss.assign(all.begin() + n, all.end());
  }
};

// Builds the keys for a given n on the first request and returns the same object afterwards. The
// objects are never deleted, so the returned reference stays valid until the program ends. Kernels
// call this before their timed loop, which keeps key generation out of the measurement.
template <class K>
const Keys<K>& keys(std::size_t n)
{
  static std::unordered_map<std::size_t, Keys<K>*> cache;
  auto& p = cache[n];
  if (!p) p = new Keys<K>(n);
  return *p;
}

template <class K>
using ZMap = zolv::hsh::HashMap<K, long>;
template <class K>
using SMap = std::unordered_map<K, long>;
template <class K>
using ZSet = zolv::hsh::HashSet<K>;
template <class K>
using SSet = std::unordered_set<K>;

template <class M, class K>
void add(M& m, const K& k, long v)
{
  // The general version serves the maps. A container that cannot insert such a pair would get an
  // empty body here, which BM_Insert would report as a wrong size.
  if constexpr (requires { m.insert(std::pair<K, long>(k, v)); })
    m.insert(std::pair<K, long>(k, v));
}
// More specialised than the general add(), so overload resolution picks it for this set; the value
// is dropped.
template <class K>
void add(ZSet<K>& m, const K& k, long) { m.insert(k); }
template <class K>
void add(SSet<K>& m, const K& k, long) { m.insert(k); }

// Set iterators have no second member, so each element found counts as 1.
template <class M, class It>
long value_of(const M&, const It& it)
{
  if constexpr (requires { it->second; })
    return it->second;
  else
    return 1;
}

template <template <class> class M, class K>
void BM_Insert(benchmark::State& state)
{
  const std::size_t n = std::size_t(state.range(0));
  const auto& ks = keys<K>(n);
  for (auto _ : state) {
    M<K> m;
    long i = 0;
    for (const K& k : ks.hit) add(m, k, i++);
    if (m.size() != n) state.SkipWithError("wrong size");
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}

template <template <class> class M, class K>
void BM_FindHit(benchmark::State& state)
{
  const std::size_t n = std::size_t(state.range(0));
  const auto& ks = keys<K>(n);
  M<K> m;
  long i = 0;
  for (const K& k : ks.hit) add(m, k, i++);
  // The maps hold the values 0 to n - 1, which sum to n(n - 1)/2, or 499,500 for n = 1000. In a
  // set each hit counts 1, so the sum is n.
  const long expect = std::is_same_v<M<K>, ZSet<K>> || std::is_same_v<M<K>, SSet<K>> ? long(n) : long(n) * long(n - 1) / 2;
  for (auto _ : state) {
    long sum = 0;
    for (const K& k : ks.hit) {
      auto it = m.find(k);
      if (it != m.end()) sum += value_of(m, it);
    }
    if (sum != expect) state.SkipWithError("wrong sum");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}

template <template <class> class M, class K>
void BM_FindMiss(benchmark::State& state)
{
  const std::size_t n = std::size_t(state.range(0));
  const auto& ks = keys<K>(n);
  M<K> m;
  for (const K& k : ks.hit) add(m, k, 1);
  for (auto _ : state) {
    long found = 0;
    for (const K& k : ks.miss) found += m.find(k) != m.end();
    if (found != 0) state.SkipWithError("found a missing key");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}

template <template <class> class M, class K>
void BM_Erase(benchmark::State& state)
{
  const std::size_t n = std::size_t(state.range(0));
  const auto& ks = keys<K>(n);
  for (auto _ : state) {
    state.PauseTiming();
    // Held by pointer so that building, filling and destroying the container all happen while the
    // clock is stopped; only the erasing is timed.
    M<K>* m = new M<K>;
    for (const K& k : ks.hit) add(*m, k, 1);
    state.ResumeTiming();
    std::size_t erased = 0;
    // Adds up the results of erase, so each call has to yield 1 for a key that was present.
    for (const K& k : ks.hit) erased += m->erase(k);
    if (erased != n || m->size() != 0) state.SkipWithError("wrong erase count");
    state.PauseTiming();
    delete m;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}

// Registers one kernel for both maps at 1,000, 10,000, 100,000 and 1,000,000 keys. K is a macro
// argument, so a type with a comma in its name needs an alias first.
#define HASH_BENCH(OP, K)                                                                          \
  BENCHMARK_TEMPLATE(OP, ZMap, K)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_TEMPLATE(OP, SMap, K)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

HASH_BENCH(BM_Insert, Obj*)
HASH_BENCH(BM_FindHit, Obj*)
HASH_BENCH(BM_FindMiss, Obj*)
HASH_BENCH(BM_Erase, Obj*)
HASH_BENCH(BM_Insert, int)
HASH_BENCH(BM_FindHit, int)
HASH_BENCH(BM_FindMiss, int)
HASH_BENCH(BM_Erase, int)
HASH_BENCH(BM_Insert, std::string)
HASH_BENCH(BM_FindHit, std::string)
HASH_BENCH(BM_FindMiss, std::string)
HASH_BENCH(BM_Erase, std::string)

#define SET_BENCH(OP, K)                                                                           \
  BENCHMARK_TEMPLATE(OP, ZSet, K)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_TEMPLATE(OP, SSet, K)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

SET_BENCH(BM_Insert, Obj*)
SET_BENCH(BM_FindHit, Obj*)
SET_BENCH(BM_FindMiss, Obj*)
SET_BENCH(BM_Erase, Obj*)

// Sort inputs of the unit tests: random, sorted, reversed, all equal and the
// median-of-three killer.
std::vector<int> sort_input(int shape, std::size_t n)
{
  std::vector<int> v(n);
  std::mt19937 rng(9);
  switch (shape) {
    case 0:
      for (auto& x : v) x = int(rng());
      break;
    case 1:
      for (std::size_t i = 0; i < n; ++i) v[i] = int(i);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) v[i] = int(n - i);
      break;
    case 3:
      std::fill(v.begin(), v.end(), 4);
      break;
    // For n = 8, k is 4 and the result is 1 5 3 7 2 4 6 8. k has to be even for this pattern: with
    // an odd k the last write to v[i] lands on v[k], where the 2 was put. The sizes used here give
    // 500 and 50,000.
    default: {
      std::size_t k = n / 2;
      for (std::size_t i = 1; i <= k; ++i) {
        if (i % 2 == 1) {
          v[i - 1] = int(i);
          v[i] = int(k + i);
        }
        v[k + i - 1] = int(2 * i);
      }
    }
  }
  return v;
}

template <bool Zolv>
void BM_Sort(benchmark::State& state)
{
  const int shape = int(state.range(0));
  const std::size_t n = std::size_t(state.range(1));
  const std::vector<int> input = sort_input(shape, n);
  std::vector<int> expect = input;
  std::sort(expect.begin(), expect.end());
  std::vector<int> v;
  for (auto _ : state) {
    state.PauseTiming();
    // Sorting works in place, so each round needs the unsorted input again; without this copy,
    // later rounds would time an already sorted vector.
    v = input;
    state.ResumeTiming();
    if constexpr (Zolv)
      zolv::sort(v, std::less<int>());
    else
      std::sort(v.begin(), v.end());
  }
  // Compares the result of the last round with a copy sorted by std::sort.
  if (v != expect) state.SkipWithError("not sorted");
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}
// The first list holds the shapes of sort_input() and the second the lengths, which makes ten runs
// for each sort.
BENCHMARK_TEMPLATE(BM_Sort, true)->ArgsProduct({{0, 1, 2, 3, 4}, {1000, 100000}})->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Sort, false)->ArgsProduct({{0, 1, 2, 3, 4}, {1000, 100000}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
