// Node hash-consing: shared-node hits, misses and table growth, with the
// records and chunk bytes taken per call (a hit must take none).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/node/NodeMgr_private.h"
#include "core/node/node.h"

namespace {

struct Fixture {
  TamrixEnv_ptr env = TamrixEnv_create();
  NodeMgr_ptr mgr = NodeMgr_create(env);
  ~Fixture()
  {
    NodeMgr_destroy(mgr);
    TamrixEnv_destroy(env);
  }
};

// Repeated requests for nodes already in the table.
void BM_FindNodeHit(benchmark::State &state)
{
  Fixture f;
  const int n = (int)state.range(0);
  std::vector<node_ptr> made;
  for (int i = 0; i < n; ++i) {
    made.push_back(NodeMgr_find_node(f.mgr, NUMBER, NODE_FROM_INT(i), nullptr));
  }
  const uint64_t allocated = f.mgr->allocated;
  const uint64_t memused = f.mgr->memused;
  int i = 0;
  for (auto _ : state) {
    node_ptr r = NodeMgr_find_node(f.mgr, NUMBER, NODE_FROM_INT(i), nullptr);
    if (r != made[i]) {
      state.SkipWithError("a hit returned another record");
      break;
    }
    benchmark::DoNotOptimize(r);
    if (++i == n) i = 0;
  }
  state.counters["records_per_hit"] = benchmark::Counter(
      (double)(f.mgr->allocated - allocated) / (double)state.iterations());
  state.counters["bytes_per_hit"] = benchmark::Counter(
      (double)(f.mgr->memused - memused) / (double)state.iterations());
}
BENCHMARK(BM_FindNodeHit)->Arg(1000)->Arg(40000);

// Fresh nodes into a table kept below its growth threshold.
void BM_FindNodeMiss(benchmark::State &state)
{
  Fixture f;
  const node_ptr a = NodeMgr_find_node(f.mgr, ATOM, nullptr, nullptr);
  int i = 0;
  for (auto _ : state) {
    node_ptr r = NodeMgr_find_node(f.mgr, AND, a, NODE_FROM_INT(i++));
    benchmark::DoNotOptimize(r);
    if (i == 40000) {
      state.PauseTiming();
      NodeMgr_destroy(f.mgr);
      f.mgr = NodeMgr_create(f.env);
      i = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FindNodeMiss);

// Filling a table from empty through its growths; every node is checked
// to be found again afterwards.
void BM_FindNodeGrowth(benchmark::State &state)
{
  const int n = (int)state.range(0);
  for (auto _ : state) {
    Fixture f;
    std::vector<node_ptr> made;
    made.reserve(n);
    for (int i = 0; i < n; ++i) {
      made.push_back(NodeMgr_find_node(f.mgr, NUMBER, NODE_FROM_INT(i), nullptr));
    }
    state.PauseTiming();
    for (int i = 0; i < n; ++i) {
      if (NodeMgr_find_node(f.mgr, NUMBER, NODE_FROM_INT(i), nullptr) != made[i]) {
        state.SkipWithError("a node was lost by growth");
        break;
      }
    }
    state.counters["buckets"] = (double)f.mgr->bucket_count;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FindNodeGrowth)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
