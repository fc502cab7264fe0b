// CNF conversion benchmark over the competition files: the whole transition
// relation of each model converted with both conversions (variables,
// clauses, time), and a 10-frame bounded check (frames 0..9, constraints
// held up to the bad frame) converted cut-based and solved on rimsat,
// beside berkeley-abc "&r F; &put; fold; bmc3 -F 10" on the same file (a
// black box; its time includes process start). The answers are compared:
// a disagreement fails the run. Plus Google Benchmark kernels of both
// conversions on a random graph.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "aiger/aiger.h"
#include "pelkor/cnf.h"
#include "pelkor/model.h"
#include "pelkor/rimsatsolver.h"
#include "pelkor/unroll.h"
#include "support/hwmcc_files.h"
#include "unit/pelkor/pelkor_test_util.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace pelkor;

// Wall-clock limit of each bounded check, ours and the peer's (seconds):
// QORVY_BENCH_LIMIT, default 20.
double g_limit = 20;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

class Counter : public CnfSink {
 public:
  int32_t new_var() override { return ++vars; }
  void add_clause(const std::vector<SatLit> &) override { clauses++; }
  void set_frozen(int32_t, bool) override {}
  int32_t vars = 0;
  uint64_t clauses = 0;
};

void BM_Convert(benchmark::State &st)
{
  const bool simple = st.range(0) != 0;
  const int n = static_cast<int>(st.range(1));
  AigManager m;
  std::mt19937 rng(3);
  AigList pool;
  for (int i = 1; i <= 64; i++) pool.push_back(m.aig_var(i));
  for (int i = 0; i < n; i++)
    pool.push_back(m.aig_and(pool[rng() % pool.size()] ^ (rng() & 1), pool[rng() % pool.size()] ^ (rng() & 1)));
  uint64_t clauses = 0;
  for (auto _ : st) {
    Counter c;
    CnfConv conv(&m, &c, simple, false);
    for (size_t i = pool.size() - 100; i < pool.size(); i++) conv.clausify(pool[i]);
    clauses = c.clauses;
  }
  st.counters["clauses"] = static_cast<double>(clauses);
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_Convert)->Args({1, 100000})->Args({0, 100000})->Unit(benchmark::kMillisecond);

// "sat(k)" / "unsat" / "undecided" / "error" from the peer.
std::string abc_bmc(const std::string &path, double *seconds)
{
  char out[] = "/tmp/qorvy_bench_cnf_XXXXXX";
  int fd = mkstemp(out);
  if (fd < 0) return "error";
  Clock::time_point t = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, STDOUT_FILENO);
    std::string cmd = "&r " + path + "; &put; fold; bmc3 -F 10 -T " + std::to_string(static_cast<int>(g_limit));
    execlp("berkeley-abc", "berkeley-abc", "-c", cmd.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  *seconds = seconds_since(t);
  std::string text = qorvy_test::read_whole_file(out);
  close(fd);
  unlink(out);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "error";
  size_t at = text.find("was asserted in frame ");
  if (at != std::string::npos) return "sat(" + std::to_string(std::atoi(text.c_str() + at + 22)) + ")";
  // "No output asserted in N frames": complete only when N reached 10.
  at = text.find("No output asserted in ");
  if (at != std::string::npos) return std::atoi(text.c_str() + at + 22) >= 10 ? "unsat" : "undecided";
  return "undecided";
}

struct Row {
  std::string name;
  int32_t vars[2];
  uint64_t clauses[2];
  double conv_secs[2];
  int32_t bmc_vars;
  uint64_t bmc_clauses;
  double bmc_conv, bmc_solve;
  std::string ours, peer;
  double peer_secs;
  bool timeout = false;
};


int sweep()
{
  std::vector<qorvy_test::HwmccFile> files = qorvy_test::hwmcc_files();
  if (files.empty()) {
    std::printf("no competition files under %s: sweep skipped\n", qorvy_test::shared_data_dir().c_str());
    return 0;
  }
  const bool have_abc = access("/usr/bin/berkeley-abc", X_OK) == 0;
  const int kFrames = 10;
  if (const char *l = std::getenv("QORVY_BENCH_LIMIT")) g_limit = std::max(1.0, std::atof(l));
  std::vector<Row> rows;
  bool failed = false;
  for (const qorvy_test::HwmccFile &f : files) {
    Row row;
    row.name = f.set + "/" + f.name;
    Model model;
    if (!model.init_from_aiger(f.path.c_str())) {
      std::printf("%s: cannot load\n", f.path.c_str());
      failed = true;
      continue;
    }
    AigLit trans = model.trans_relation();
    for (int simple = 0; simple < 2; simple++) {
      Counter c;
      Clock::time_point t = Clock::now();
      CnfConv conv(model.aig_manager, &c, simple == 1, false);
      conv.clausify(trans);
      row.conv_secs[simple] = seconds_since(t);
      row.vars[simple] = c.vars;
      row.clauses[simple] = c.clauses;
    }
    // The bounded check in an unrolling of the model's own manager.
    ModelUnroll unr(&model, true);
    AigManager &aig = *unr.target_aig();
    const AigLit bad = aig_not(model.properties()[0].lit);
    AigLit init = aig.aig_true();
    for (AigLit sv : model.statevars()) {
      AigLit cur = unr.unroll(sv, 0), iv = unr.unroll(model.init_value(sv), 0);
      AigLit neg = aig.aig_and(aig_not(cur), aig_not(iv)), pos = aig.aig_and(cur, iv);
      init = aig.aig_and(init, aig_not(aig.aig_and(aig_not(pos), aig_not(neg))));
    }
    AigLit cons = aig.aig_true(), any_bad = aig.aig_false();
    for (int k = 0; k < kFrames; k++) {
      cons = aig.aig_and(cons, unr.unroll(model.constraint(), k));
      any_bad = aig_not(aig.aig_and(aig_not(any_bad), aig_not(aig.aig_and(cons, unr.unroll(bad, k)))));
    }
    AigLit target = aig.aig_and(init, any_bad);
    RimsatSolver solver(false, false);
    Clock::time_point t = Clock::now();
    CnfConv conv(&aig, &solver, false, false);
    SatLit lit = conv.clausify(target);
    row.bmc_conv = seconds_since(t);
    row.bmc_vars = solver.msolver->nVars();
    row.bmc_clauses = static_cast<uint64_t>(solver.msolver->nClauses());
    // Solved with a wall-clock limit (the backend itself has none): a
    // watchdog interrupts the search, which then answers undefined.
    t = Clock::now();
    Rimsat::lbool answer;
    {
      std::mutex mu;
      std::condition_variable cv;
      bool done = false;
      std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mu);
        if (!cv.wait_for(lock, std::chrono::duration<double>(g_limit), [&] { return done; }))
          solver.msolver->interrupt();
      });
      solver.msolver->assumptions.clear();
      solver.msolver->assumptions.push(Rimsat::mkLit(std::abs(lit) - 1, lit < 0));
      answer = solver.msolver->solve_();
      {
        std::lock_guard<std::mutex> lock(mu);
        done = true;
      }
      cv.notify_one();
      watchdog.join();
    }
    row.bmc_solve = seconds_since(t);
    const bool sat = answer == Rimsat::l_True;
    row.timeout = answer == Rimsat::l_Undef;
    // The depth of a counterexample: the first frame whose bad literal holds
    // with the constraints so far (read back from the model).
    int depth = -1;
    if (sat) {
      // Every variable of the cone is a leaf of the conversion, so it has a
      // label and a model value.
      auto value = [&](int idx) {
        SatLit l = conv.lookup(aig.aig_var(idx));
        return l != satLit_Undef && solver.get_model_value(l) == SatValue_True;
      };
      AigLit c = aig.aig_true();
      for (int k = 0; k < kFrames && depth < 0; k++) {
        c = aig.aig_and(c, unr.unroll(model.constraint(), k));
        if (pelkor_test::eval(aig.aig_and(c, unr.unroll(bad, k)), value)) depth = k;
      }
      if (depth < 0) {
        std::printf("%s: the model of the bounded check reaches no bad frame\n", row.name.c_str());
        failed = true;
      }
    }
    row.ours = row.timeout ? "timeout" : sat ? (depth >= 0 ? "sat(" + std::to_string(depth) + ")" : "sat") : "unsat";
    row.peer_secs = -1;
    row.peer = have_abc ? abc_bmc(f.path, &row.peer_secs) : "-";
    if (have_abc && !row.timeout && row.peer != "error" && row.peer != "undecided") {
      // Both look for a counterexample within frames 0..9; the depths
      // may differ (any one is found).
      bool peer_sat = row.peer.rfind("sat(", 0) == 0;
      if (peer_sat != sat) {
        std::printf("%s: DISAGREEMENT ours %s, berkeley-abc %s\n", row.name.c_str(), row.ours.c_str(),
                    row.peer.c_str());
        failed = true;
      }
    }
    std::fprintf(stderr, "%s: %s (%.1f s) | %s (%.1f s)\n", row.name.c_str(), row.ours.c_str(), row.bmc_solve,
                 row.peer.c_str(), row.peer_secs);
    rows.push_back(row);
  }
  std::printf("\nTransition relation: variables, clauses, conversion ms (collapsing | cut-based); 10-frame check: "
              "cut-based variables, clauses, conversion ms, solving ms, answer | berkeley-abc bmc3 -F 10\n");
  std::printf("%-44s %7s %8s %7s | %7s %8s %7s || %7s %8s %7s %9s %-8s | %-9s %8s\n", "file", "vars", "clauses",
              "ms", "vars", "clauses", "ms", "vars", "clauses", "conv", "solve", "ours", "abc", "abc ms");
  int fewer = 0;
  double conv_total = 0, solve_total = 0;
  int within = 0, solved = 0;
  for (const Row &r : rows) {
    std::printf("%-44s %7d %8llu %7.2f | %7d %8llu %7.2f || %7d %8llu %7.2f %9.2f %-8s | %-9s %8.1f\n",
                r.name.c_str(), r.vars[1], static_cast<unsigned long long>(r.clauses[1]), r.conv_secs[1] * 1e3,
                r.vars[0], static_cast<unsigned long long>(r.clauses[0]), r.conv_secs[0] * 1e3, r.bmc_vars,
                static_cast<unsigned long long>(r.bmc_clauses), r.bmc_conv * 1e3, r.bmc_solve * 1e3, r.ours.c_str(),
                r.peer.c_str(), r.peer_secs * 1e3);
    fewer += r.clauses[0] < r.clauses[1];
    conv_total += r.bmc_conv;
    solve_total += r.bmc_solve;
    if (!r.timeout) {
      solved++;
      within += r.bmc_conv < r.bmc_solve / 10;
    }
  }
  std::printf("cut-based gives fewer clauses than collapsing on %d of %zu files\n", fewer, rows.size());
  std::printf("10-frame checks (limit %.0f s): conversion %.1f ms, solving %.1f ms in total (ratio %.3f); "
              "conversion below a tenth of solving on %d of %d decided files\n",
              g_limit, conv_total * 1e3, solve_total * 1e3, solve_total > 0 ? conv_total / solve_total : 0, within,
              solved);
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
