// Interned-string lookup and st/assoc insertion and lookup, in nanoseconds
// per operation. Every lookup is checked: a wrong answer fails the run.
#include "core/utils/assoc.h"
#include "core/utils/st.h"
#include "core/utils/ustring.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Identifier-like texts, as the parser and compiler intern them.
std::vector<std::string> make_names(size_t n)
{
  std::vector<std::string> names;
  names.reserve(n);
  for (size_t i = 0; i < n; i++)
    names.push_back("proc" + std::to_string(i % 97) + ".var_" +
                    std::to_string(i));
  return names;
}

std::vector<size_t> shuffled_indices(size_t n, size_t count)
{
  std::mt19937 rng(2024);
  std::vector<size_t> idx(count);
  for (size_t &i : idx) i = rng() % n;
  return idx;
}

// Interned texts asked for again among n interned ones: 1,000 of them in
// random order (state.range(1) == 0: the cost of the lookup itself, which
// must not grow with n), or any of them (1: beyond 10^5 texts every lookup
// also waits on memory for the bucket, the record and the text). The
// texts asked for are copied together, so that only the table is spread
// over memory.
void BM_UStringFindExisting(benchmark::State &state)
{
  const size_t n = (size_t)state.range(0);
  const bool all = state.range(1) != 0;
  UStringMgr_ptr mgr = UStringMgr_create();
  std::vector<string_ptr> interned;
  {
    const std::vector<std::string> names = make_names(n);
    interned.reserve(n);
    for (const std::string &s : names)
      interned.push_back(UStringMgr_find_string(mgr, s.c_str()));
  }
  std::vector<size_t> order = shuffled_indices(n, 1 << 16);
  if (!all) {
    // 1,000 texts spread over the whole table.
    const std::vector<size_t> hot = shuffled_indices(n, 1000);
    for (size_t &i : order) i = hot[i % hot.size()];
  }
  struct Query {
    std::string text;
    string_ptr expected;
  };
  std::vector<Query> queries;
  queries.reserve(order.size());
  for (size_t i : order) queries.push_back({UStringMgr_get_string_text(interned[i]), interned[i]});
  size_t k = 0;
  for (auto _ : state) {
    const Query &q = queries[k++ & 0xffff];
    string_ptr s = UStringMgr_find_string(mgr, q.text.c_str());
    if (s != q.expected) {
      state.SkipWithError("interning returned another string");
      break;
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed((int64_t)state.iterations());
  UStringMgr_destroy(mgr);
}
BENCHMARK(BM_UStringFindExisting)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"texts", "all"});

void BM_UStringInternNew(benchmark::State &state)
{
  const size_t n = (size_t)state.range(0);
  const std::vector<std::string> names = make_names(n);
  for (auto _ : state) {
    UStringMgr_ptr mgr = UStringMgr_create();
    for (const std::string &s : names)
      benchmark::DoNotOptimize(UStringMgr_find_string(mgr, s.c_str()));
    if (UStringMgr_get_count(mgr) != (int64_t)n) {
      state.SkipWithError("wrong number of interned texts");
      UStringMgr_destroy(mgr);
      break;
    }
    UStringMgr_destroy(mgr);
  }
  state.SetItemsProcessed((int64_t)(state.iterations() * n));
}
BENCHMARK(BM_UStringInternNew)->Arg(1000)->Arg(10000)->Arg(1000000);

// Keys as the node caches use them: addresses of 48-byte records.
std::vector<const void *> make_keys(size_t n)
{
  static std::vector<char> arena;
  arena.assign(n * 48 + 64, 0);
  std::vector<const void *> keys(n);
  for (size_t i = 0; i < n; i++) keys[i] = &arena[i * 48];
  std::mt19937 rng(7);
  std::shuffle(keys.begin(), keys.end(), rng);
  return keys;
}

enum Kind { kAssoc, kStPtr };

st_table *make_table(Kind kind)
{
  return kind == kAssoc ? new_assoc() : st_init_table(st_ptrcmp, st_ptrhash);
}

void BM_TableInsert(benchmark::State &state)
{
  const Kind kind = (Kind)state.range(0);
  const size_t n = (size_t)state.range(1);
  const std::vector<const void *> keys = make_keys(n);
  for (auto _ : state) {
    st_table *t = make_table(kind);
    for (size_t i = 0; i < n; i++)
      st_insert(t, keys[i], (void *)(uintptr_t)(i + 1));
    if (st_count(t) != (int)n) {
      state.SkipWithError("wrong number of entries");
      st_free_table(t);
      break;
    }
    st_free_table(t);
  }
  state.SetItemsProcessed((int64_t)(state.iterations() * n));
}
BENCHMARK(BM_TableInsert)
    ->ArgNames({"assoc0_st1", "n"})
    ->Args({kAssoc, 1000})
    ->Args({kAssoc, 100000})
    ->Args({kStPtr, 1000})
    ->Args({kStPtr, 100000});

void BM_TableLookup(benchmark::State &state)
{
  const Kind kind = (Kind)state.range(0);
  const size_t n = (size_t)state.range(1);
  const std::vector<const void *> keys = make_keys(n);
  st_table *t = make_table(kind);
  for (size_t i = 0; i < n; i++)
    st_insert(t, keys[i], (void *)(uintptr_t)(i + 1));
  const std::vector<size_t> order = shuffled_indices(n, 1 << 16);
  size_t k = 0;
  for (auto _ : state) {
    const size_t i = order[k++ & 0xffff];
    void *v = nullptr;
    if (!st_lookup(t, keys[i], &v) || v != (void *)(uintptr_t)(i + 1)) {
      state.SkipWithError("lookup gave a wrong answer");
      break;
    }
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed((int64_t)state.iterations());
  st_free_table(t);
}
BENCHMARK(BM_TableLookup)
    ->ArgNames({"assoc0_st1", "n"})
    ->Args({kAssoc, 1000})
    ->Args({kAssoc, 100000})
    ->Args({kStPtr, 1000})
    ->Args({kStPtr, 100000});

void BM_AssocFindString(benchmark::State &state)
{
  const size_t n = (size_t)state.range(0);
  const std::vector<std::string> names = make_names(n);
  hash_ptr h = new_assoc_string_key();
  for (size_t i = 0; i < n; i++)
    insert_assoc(h, names[i].c_str(), (void *)(uintptr_t)(i + 1));
  const std::vector<size_t> order = shuffled_indices(n, 1 << 16);
  size_t k = 0;
  for (auto _ : state) {
    const size_t i = order[k++ & 0xffff];
    std::string probe = names[i];  // equal contents, another pointer
    if (find_assoc(h, probe.c_str()) != (void *)(uintptr_t)(i + 1)) {
      state.SkipWithError("string lookup gave a wrong answer");
      break;
    }
  }
  state.SetItemsProcessed((int64_t)state.iterations());
  free_assoc(h);
}
BENCHMARK(BM_AssocFindString)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
