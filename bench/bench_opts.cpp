// Option reads: the cached framework accessors against reads by name, which
// intern and hash the name each time.
#include "core/utils/TamrixEnv.h"
#include "core/opt/opt.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Each benchmark function builds its own registry before its timed loop, so options set by one do
// not reach another.
struct Registry {
  Registry()
  {
    env = TamrixEnv_create();
    Opt_Pkg_init(env);
    // The handler is looked up in the environment, so this comes after the package's
    // initialization.
    opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  }
  ~Registry()
  {
    // Teardown reverses the setup: the package needs the environment, which therefore goes last.
    Opt_Pkg_deinit(env);
    TamrixEnv_destroy(env);
  }
  TamrixEnv_ptr env;
  OptsHandler_ptr opts;
};

void BM_VerboseLevelAccessor(benchmark::State &state)
{
  Registry r;
  // With level 1 the test against 3 must be false, which the check after the loop confirms.
  set_verbose_level(r.opts, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(opt_verbose_level_gt(r.opts, 3));
  }
  if (opt_verbose_level_gt(r.opts, 3)) state.SkipWithError("wrong answer");
}
BENCHMARK(BM_VerboseLevelAccessor);

void BM_VerboseLevelByName(benchmark::State &state)
{
  Registry r;
  set_verbose_level(r.opts, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        OptsHandler_get_int_option_value(r.opts, "verbose_level") > 3);
  }
}
BENCHMARK(BM_VerboseLevelByName);

void BM_BooleanAccessor(benchmark::State &state)
{
  Registry r;
  for (auto _ : state) {
    benchmark::DoNotOptimize(opt_cone_of_influence(r.opts));
  }
  // Nothing here sets the option, so this expects a fresh registry to have it off.
  if (opt_cone_of_influence(r.opts)) state.SkipWithError("wrong answer");
}
BENCHMARK(BM_BooleanAccessor);

void BM_EnumAccessor(benchmark::State &state)
{
  Registry r;
  for (auto _ : state) {
    benchmark::DoNotOptimize(get_partition_method(r.opts));
  }
  if (get_partition_method(r.opts) != 1) state.SkipWithError("wrong answer");
}
BENCHMARK(BM_EnumAccessor);

// A read after every write: the converted value cannot be reused.
void BM_WriteThenRead(benchmark::State &state)
{
  Registry r;
  int level = 0;
  for (auto _ : state) {
    set_verbose_level(r.opts, level);
    benchmark::DoNotOptimize(get_verbose_level(r.opts));
    // Cycles through 0 to 7 (7 + 1 = 8, masked to 0), so each write differs from the one before.
    level = (level + 1) & 7;
  }
}
BENCHMARK(BM_WriteThenRead);

}  // namespace

BENCHMARK_MAIN();
