// Reading variable-ordering and identifier-list files of the size the order
// writer produces for large models: names per second, from text in memory.
#include <malloc.h>

#include <climits>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/parser/idlist/ParserIdList.h"
#include "core/parser/ord/ParserOrd.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/ustring.h"

namespace {

struct Fixture {
  TamrixEnv_ptr env = TamrixEnv_create();
  Fixture()
  {
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    node_pkg_init(env);
    set_pkg_init();
    WordNumber_init(env);
  }
  ~Fixture()
  {
    WordNumber_quit(env);
    set_pkg_quit();
    node_pkg_quit(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
    TamrixEnv_destroy(env);
  }
};

// One name a line, as the order writer puts them: module paths, arrays and
// bits of words.
std::string order_text(int n)
{
  std::string text;
  char line[96];
  for (int i = 0; i < n; ++i) {
    int len = snprintf(line, sizeof(line), "top.m%d.v%d", i % 97, i);
    if (i % 3 == 0) len += snprintf(line + len, sizeof(line) - len, "[%d]", i % 16);
    if (i % 5 == 0) len += snprintf(line + len, sizeof(line) - len, ".%d", i % 32);
    text.append(line, (size_t)len);
    text += '\n';
  }
  return text;
}

// Each round reads into a fresh environment, so that every size pays for
// making its nodes and names (not only for finding those of the round
// before).
void BM_ReadOrderFile(benchmark::State &state)
{
  const int n = (int)state.range(0);
  const std::string text = order_text(n);
  for (auto _ : state) {
    Fixture f;
    ParserOrd_ptr reader = ParserOrd_create(f.env);
    ParserOrd_parse_from_string(reader, text.c_str());
    if ((int)NodeList_get_length(ParserOrd_get_vars_list(reader)) != n) {
      state.SkipWithError("names lost");
    }
    ParserOrd_destroy(reader);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_item"] = benchmark::Counter(
      (double)state.iterations() * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadOrderFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_ReadIdListFile(benchmark::State &state)
{
  const int n = (int)state.range(0);
  const std::string text = order_text(n);
  for (auto _ : state) {
    Fixture f;
    ParserIdList_ptr reader = ParserIdList_create(f.env);
    ParserIdList_parse_from_string(reader, text.c_str());
    if ((int)NodeList_get_length(ParserIdList_get_id_list(reader)) != n) {
      state.SkipWithError("identifiers lost");
    }
    ParserIdList_destroy(reader);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_item"] = benchmark::Counter(
      (double)state.iterations() * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadIdListFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

// The allocator keeps the memory a round frees, so that a size is
// measured on memory already mapped once its first round has run (each
// size runs three times; the median is the figure to read). Otherwise a
// size pays for the page faults of first touching its memory or not, as
// the allocator happened to keep or return the memory of the round before;
// page faults are costly enough on virtual machines to swamp the time per
// item.
int main(int argc, char **argv)
{
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
