// Model reader throughput: generated models of many declarations, DEFINEs
// and case arms and one long expression, read from a file. Reports the
// time per item (declaration, define, arm, term), which stays flat when
// reading is linear, bytes per second and the peak resident memory; a
// failed parse or a wrong count of what was read fails the run.
#include <sys/resource.h>
#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "core/utils/TamrixEnv.h"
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

// The elements of the last section of the only module.
long section_length(node_ptr tree)
{
  node_ptr module = car(tree);
  node_ptr section = car(cdr(module));
  long n = 0;
  for (node_ptr l = car(section); l != nullptr; l = cdr(l)) ++n;
  return n;
}

void run(benchmark::State &state, const std::string &text, long items,
         long (*count)(node_ptr) = nullptr)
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
    if (count != nullptr && count(parsed_tree) != items) {
      state.SkipWithError("wrong number of elements read");
      break;
    }
    benchmark::DoNotOptimize(parsed_tree);
  }
  state.counters["ns_per_item"] = benchmark::Counter(
      (double)state.iterations() * (double)items,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
  run(state, text, n, section_length);
  state.SetComplexityN(n);
}

void BM_Defines(benchmark::State &state)
{
  const int n = (int)state.range(0);
  std::string text = "MODULE main\nVAR x : 0..7;\nDEFINE\n";
  for (int i = 0; i < n; ++i)
    text += "  d" + std::to_string(i) + " := x + " + std::to_string(i % 10) + " = 3;\n";
  run(state, text, n, section_length);
  state.SetComplexityN(n);
}

// The arms of the case of the only define.
long case_arms(node_ptr tree)
{
  node_ptr section = car(cdr(car(tree)));
  node_ptr define = car(car(section));
  long n = 0;
  for (node_ptr c = cdr(define); c != nullptr && node_get_type(c) == CASE; c = cdr(c)) ++n;
  return n;
}

// A case of many arms: a chain as deep as it is long, within the nesting
// bound at 10^5 arms.
void BM_CaseArms(benchmark::State &state)
{
  const int n = (int)state.range(0);
  std::string text = "MODULE main\nVAR x : 0..1000000;\nDEFINE d := case\n";
  for (int i = 0; i < n; ++i) text += "  x = " + std::to_string(i) + " : " + std::to_string(i % 7) + ";\n";
  text += "esac;\n";
  run(state, text, n, case_arms);
  state.SetComplexityN(n);
}

void BM_LongExpression(benchmark::State &state)
{
  const int n = (int)state.range(0);
  std::string text = "MODULE main\nVAR x : 0..7;\nDEFINE s := x";
  for (int i = 1; i < n; ++i) text += " + x";
  text += ";\n";
  run(state, text, n);
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_Declarations)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Defines)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_CaseArms)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_LongExpression)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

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
