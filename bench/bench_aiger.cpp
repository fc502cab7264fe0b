// AIGER and AIG-model benchmarks: Google Benchmark kernels of the AIG
// manager's conjunction (hash-consing hits, new nodes, a deep chain), and a
// sweep over the competition files that reads, writes (ASCII and binary)
// and builds the model of each, beside berkeley-abc's "&r F; &ps" on the
// same file (a black box: its time includes process start, ours does not).
// A file that fails to read, or whose binary rewrite is not byte for byte
// the file, fails the run.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "aiger/aiger.h"
#include "pelkor/aig.h"
#include "pelkor/model.h"
#include "support/hwmcc_files.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// aig_and of operands that already have their node: a table lookup.
void BM_AigAndHit(benchmark::State &st)
{
  pelkor::AigManager m;
  std::vector<pelkor::AigLit> vars;
  for (int i = 1; i <= 1000; i++) vars.push_back(m.aig_var(i));
  std::mt19937 rng(1);
  std::vector<std::pair<pelkor::AigLit, pelkor::AigLit>> pairs;
  for (int i = 0; i < 4096; i++) {
    pelkor::AigLit a = vars[rng() % vars.size()], b = vars[rng() % vars.size()];
    pairs.push_back({a ^ (rng() & 1), b ^ (rng() & 1)});
    m.aig_and(pairs.back().first, pairs.back().second);
  }
  size_t i = 0;
  for (auto _ : st) {
    auto &p = pairs[i++ & 4095];
    benchmark::DoNotOptimize(m.aig_and(p.first, p.second));
  }
}
BENCHMARK(BM_AigAndHit);

// aig_and building new nodes over a growing graph of range(0) nodes.
void BM_AigAndNew(benchmark::State &st)
{
  const int n = static_cast<int>(st.range(0));
  for (auto _ : st) {
    pelkor::AigManager m;
    std::vector<pelkor::AigLit> pool;
    for (int i = 1; i <= 64; i++) pool.push_back(m.aig_var(i));
    std::mt19937 rng(2);
    for (int i = 0; i < n; i++) {
      pelkor::AigLit a = pool[rng() % pool.size()] ^ (rng() & 1);
      pelkor::AigLit b = pool[rng() % pool.size()] ^ (rng() & 1);
      pool.push_back(m.aig_and(a, b));
    }
    benchmark::DoNotOptimize(m.num_nodes());
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_AigAndNew)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A chain x AND y AND x AND ... of range(0) nodes: the rules look two
// levels down at every step.
void BM_AigAndChain(benchmark::State &st)
{
  const int n = static_cast<int>(st.range(0));
  for (auto _ : st) {
    pelkor::AigManager m;
    pelkor::AigLit v[3] = {m.aig_var(1), m.aig_var(2), m.aig_var(3)};
    pelkor::AigLit a = m.aig_var(4);
    for (int i = 0; i < n; i++) a = m.aig_and(a, v[i % 3]);
    benchmark::DoNotOptimize(a);
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_AigAndChain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Loading a model of a range(0)-gate chain from its record.
void BM_ModelLoadChain(benchmark::State &st)
{
  const unsigned n = static_cast<unsigned>(st.range(0));
  aiger *r = aiger_init();
  for (unsigned i = 1; i <= 3; i++) aiger_add_input(r, 2 * i, nullptr);
  aiger_add_latch(r, 8, 2 * (4 + n), nullptr);
  for (unsigned k = 0; k < n; k++) aiger_add_and(r, 2 * (5 + k), k == 0 ? 8 : 2 * (4 + k), 2 * (1 + k % 3));
  aiger_add_bad(r, 2 * (4 + n), nullptr);
  for (auto _ : st) {
    pelkor::Model m;
    if (!m.init_from_aiger(r)) st.SkipWithError("model not built");
  }
  st.SetItemsProcessed(st.iterations() * n);
  aiger_reset(r);
}
BENCHMARK(BM_ModelLoadChain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Best of a few runs of f, in seconds.
template <class F>
double best_of(int runs, F f)
{
  double best = 1e30;
  for (int i = 0; i < runs; i++) {
    Clock::time_point t = Clock::now();
    f();
    best = std::min(best, seconds_since(t));
  }
  return best;
}

// Best wall time of three berkeley-abc runs of the command (process start
// included), -1 when it cannot run.
double abc_seconds(const std::string &cmd)
{
  double best = -1;
  for (int run = 0; run < 3; run++) {
    Clock::time_point t = Clock::now();
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
      if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
      execlp("berkeley-abc", "berkeley-abc", "-c", cmd.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    double s = seconds_since(t);
    if (best < 0 || s < best) best = s;
  }
  return best;
}

std::string write_mem(aiger *r, int mode, int *ok)
{
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  *ok = aiger_write_to_file(r, mode, f);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

int sweep()
{
  std::vector<qorvy_test::HwmccFile> files = qorvy_test::hwmcc_files();
  if (files.empty()) {
    std::printf("no competition files under %s: sweep skipped\n", qorvy_test::shared_data_dir().c_str());
    return 0;
  }
  bool have_abc = access("/usr/bin/berkeley-abc", X_OK) == 0;
  // ABC's process start, measured alone and subtracted in the ratios.
  double abc_start = have_abc ? abc_seconds("") : 0;
  std::printf("\nAIGER sweep: best of 5 runs per step (ms); abc = best of 3 berkeley-abc \"&r F; &ps\" wall "
              "times, process start included (ms)\n");
  if (have_abc) std::printf("berkeley-abc process start alone (-c \"\"): %.1f ms\n", abc_start * 1e3);
  std::printf("%-48s %8s %8s %8s %8s %8s %8s\n", "file", "ands", "read", "w-ascii", "w-bin", "model", "abc");
  bool failed = false;
  struct Big {
    unsigned ands;
    double read, abc;
  };
  std::vector<Big> bigs;
  double total_read = 0, total_abc = 0;
  for (const qorvy_test::HwmccFile &f : files) {
    const std::string bytes = qorvy_test::read_whole_file(f.path);
    unsigned ands = 0;
    bool ok = true;
    double read = best_of(5, [&] {
      aiger *r = aiger_init();
      FILE *in = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
      if (aiger_read_from_file(r, in) != nullptr) ok = false;
      std::fclose(in);
      ands = r->num_ands;
      aiger_reset(r);
    });
    aiger *r = aiger_init();
    FILE *in = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
    if (aiger_read_from_file(r, in) != nullptr) ok = false;
    std::fclose(in);
    int w1 = 0, w2 = 0;
    double wa = best_of(5, [&] { write_mem(r, AIGER_MODE_ASCII, &w1); });
    double wb = best_of(5, [&] {
      if (write_mem(r, AIGER_MODE_BINARY, &w2) != bytes) ok = false;
    });
    double model = best_of(5, [&] {
      pelkor::Model m;
      if (!m.init_from_aiger(r)) ok = false;
    });
    aiger_reset(r);
    if (!ok || !w1 || !w2) {
      std::printf("%s: read, write or model failed\n", f.name.c_str());
      failed = true;
    }
    double abc = have_abc ? abc_seconds("&r " + f.path + "; &ps") : -1;
    total_read += read;
    if (abc > 0) total_abc += abc;
    std::printf("%-48s %8u %8.2f %8.2f %8.2f %8.2f %8.1f\n", (f.set + "/" + f.name).c_str(), ands, read * 1e3,
                wa * 1e3, wb * 1e3, model * 1e3, abc * 1e3);
    bigs.push_back({ands, read, abc});
  }
  std::sort(bigs.begin(), bigs.end(), [](const Big &a, const Big &b) { return a.ands > b.ands; });
  std::printf("total read %.1f ms", total_read * 1e3);
  if (have_abc) std::printf(", total abc %.1f ms", total_abc * 1e3);
  std::printf("\n");
  if (have_abc)
    for (size_t i = 0; i < 5 && i < bigs.size(); i++)
      std::printf("largest #%zu (%u ands): read %.2f ms; abc %.1f ms, %.1f ms without its start; "
                  "ratio ours/(abc - start) %.2f\n",
                  i + 1, bigs[i].ands, bigs[i].read * 1e3, bigs[i].abc * 1e3, (bigs[i].abc - abc_start) * 1e3,
                  bigs[i].abc - abc_start > 0 ? bigs[i].read / (bigs[i].abc - abc_start) : 0);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return sweep();
}
