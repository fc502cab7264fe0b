// Reading kzs specifications from text in memory: a formula of n conjuncts
// (the kind check walks all of it) and a component with n ports.
#include <string>

#include <benchmark/benchmark.h>

#include "addons/kesto/parser/kestoParser.h"
#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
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

void BM_KzsConjunction(benchmark::State &state)
{
  const int n = (int)state.range(0);
  std::string text = "G (a0";
  for (int i = 1; i < n; ++i) text += " & a" + std::to_string(i) + " = " + std::to_string(i);
  text += ")";
  for (auto _ : state) {
    Fixture f;
    benchmark::DoNotOptimize(KestoParser_ReadKZSFromString(f.env, text.c_str(), true));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_KzsConjunction)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

void BM_KzsPorts(benchmark::State &state)
{
  const int n = (int)state.range(0);
  std::string text = "COMPONENT A system INTERFACE\n";
  for (int i = 0; i < n; ++i) text += "  INPUT PORT p" + std::to_string(i) + " : 0..7;\n";
  for (auto _ : state) {
    Fixture f;
    benchmark::DoNotOptimize(KestoParser_ReadKZSFromString(f.env, text.c_str(), false));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_KzsPorts)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
