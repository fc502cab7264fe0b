// Model reader throughput: generated models of many declarations and one
// long expression, read from a file. Reports bytes per second and the peak
// resident memory of the process; a failed parse fails the run.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "core/cinit/TamrixEnv.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/ustring.h"
#include "support/framework_env.h"

namespace {

class Env {
 public:
  Env()
  {
    fw.up<qorvy_test::kReaderLayer>();
    env = fw.env();
    unset_batch(fw.opts());
  }
  qorvy_test::FrameworkEnv fw;
  TamrixEnv_ptr env;
};

std::string write_model(const std::string &name, const std::string &text)
{
  std::string path = "/tmp/qorvy_bench_" + std::to_string(getpid()) + "_" + name;
  FILE *f = std::fopen(path.c_str(), "w");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

void run(benchmark::State &state, const std::string &text)
{
  std::string path = write_model("m.smv", text);
  for (auto _ : state) {
    // A fresh node manager each round, so memory does not pile up.
    Env e;
    int rc = Parser_ReadSMVFromFile(e.env, path.c_str());
    if (rc != 0) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(parsed_tree);
  }
  std::remove(path.c_str());
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = (double)usage.ru_maxrss / 1024.0;
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

void BM_Declarations(benchmark::State &state)
{
  const int n = (int)state.range(0);
  std::string text = "MODULE main\nVAR\n";
  for (int i = 0; i < n; ++i) text += "  v" + std::to_string(i) + " : 0..7;\n";
  run(state, text);
  state.SetComplexityN(n);
}

void BM_LongExpression(benchmark::State &state)
{
  const int n = (int)state.range(0);
  std::string text = "MODULE main\nVAR x : 0..7;\nDEFINE s := x";
  for (int i = 1; i < n; ++i) text += " + x";
  text += ";\n";
  run(state, text);
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_Declarations)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LongExpression)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
