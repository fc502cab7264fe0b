// SAT solver benchmarks: a propagation-heavy kernel, and a head-to-head run
// of rimsat and the CaDiCaL binary (black box) on the same CNF files: the
// competition collection when present plus generated instances. Each solver
// runs in its own child process under a wall-clock limit
// (RIMSAT_BENCH_LIMIT seconds, default 5), so peak memory is per run.
// Answers are checked (models clause by clause, statuses against the
// collection's expectations and against each other); a wrong answer fails
// the run. The summary gives PAR-2 scores and their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cnf_support.h"
#include "sat_bench_child.h"
#include "rimsat/simp_solver.h"
#include "support/shared_data.h"

namespace {

using sat_bench::Child;
using sat_bench::Clock;
using sat_bench::RunResult;
using rimsat_test::Cnf;

// Builds the list of instances, registers one benchmark per entry and lets runEntry start both
// solvers on the same file, collect their results and compare the answers. The rows and the
// wrong-answer flag are globals, because main needs them after the benchmark library has returned:
// the rows for the table and scores, the flag for the exit status. main must set the time limit
// before any entry runs, and may delete the generated files only once all runs are over.
const std::string kDataDir = qorvy_test::shared_data_dir() + "/sat-competition-cnf";
double g_limit = 5;

// atof gives 0 for text that is not a number, so "abc", "0" and "-3" all fall back to 5, while
// "2.5" gives 2.5.
double timeLimit() {
  const char* env = getenv("RIMSAT_BENCH_LIMIT");
  double limit = env != nullptr ? atof(env) : 5.0;
  return limit > 0 ? limit : 5.0;
}

struct Entry {
  std::string name;
  std::string path;
  // Empty means the status is unknown: runEntry then skips this comparison and relies on the one
  // between the two solvers.
  std::string expected;  // SAT, UNSAT or empty
  // Marks a file written by entries(), which main unlinks at the end; collection files must keep
  // false or they would be deleted.
  bool temporary = false;
};

struct Row {
  std::string name;
  RunResult ours, peer;
};

std::vector<Row> g_rows;
bool g_wrong = false;

// Timeouts, errors and "WRONG" all count as unsolved here, so they never enter an answer
// comparison and cost the full penalty in par2.
bool solved(const RunResult& r) { return r.answer == "SAT" || r.answer == "UNSAT"; }

void runEntry(benchmark::State& state, const Entry& e) {
  for (auto _ : state) {
    // Both children are started before the wait, so their runs overlap and share the machine.
    Child ours = sat_bench::start_piped(
        e.path, [](const Cnf& cnf, char* line, std::size_t size) { sat_bench::run_rimsat(cnf, g_limit, line, size); });
    Child peer = sat_bench::start_cadical(e.path);
    // rimsat stops itself at the limit; the kill is a backstop.
    ours.kill_after = g_limit + 2;
    peer.kill_after = g_limit;
    sat_bench::wait_all({&ours, &peer});
    Row row{e.name, sat_bench::finish_piped(ours), sat_bench::finish_cadical(peer, g_limit)};

    // Later tests overwrite earlier ones, so one message is reported: an answer that differs from
    // both the expectation and cadical shows up as the disagreement. A timeout sets no problem,
    // since solved() is false for it.
    std::string problem;
    if (row.ours.answer == "WRONG") problem = "rimsat model violates a clause";
    if (row.ours.answer == "ERROR") problem = "rimsat failed";
    if (!e.expected.empty() && solved(row.ours) && row.ours.answer != e.expected) problem = "rimsat answer differs from expected";
    if (solved(row.ours) && solved(row.peer) && row.ours.answer != row.peer.answer) problem = "rimsat and cadical disagree";
    if (!problem.empty()) {
      g_wrong = true;
      state.SkipWithError(problem.c_str());
    }

    // The entry uses manual time, so the reported time is that of the rimsat child and not of the
    // loop, which also waits for cadical.
    state.SetIterationTime(row.ours.seconds);
    state.SetLabel("rimsat=" + row.ours.answer + " cadical=" + row.peer.answer);
    state.counters["conflicts"] = static_cast<double>(row.ours.conflicts);
    state.counters["props_per_s"] =
        row.ours.solve_seconds > 0 ? static_cast<double>(row.ours.propagations) / row.ours.solve_seconds : 0;
    state.counters["peak_MB"] = row.ours.peak_mb;
    state.counters["cadical_s"] = row.peer.seconds;
    state.counters["cadical_MB"] = row.peer.peak_mb;
    // Failed runs are recorded too, so the table and the totals include them.
    g_rows.push_back(row);
  }
}

std::vector<Entry> entries() {
  std::vector<Entry> list;
  std::ifstream csv(kDataDir + "/expected.csv");
  if (csv) {
    std::string line;
    // Drops the first line of the CSV, which is read but never parsed as an instance.
    std::getline(csv, line);
    while (std::getline(csv, line)) {
      std::stringstream fields(line);
      std::string file, status;
      std::getline(fields, file, ',');
      std::getline(fields, status, ',');
      // The name is cut to 40 characters to fit the 42-wide table column; the path keeps the full
      // file name. A status other than the two known words becomes empty.
      list.push_back({file.substr(0, 40), kDataDir + "/" + file,
                      status == "SATISFIABLE" ? "SAT" : status == "UNSATISFIABLE" ? "UNSAT" : "", false});
    }
  } else {
    fprintf(stderr, "no competition instances at %s; generated ones only\n", kDataDir.c_str());
  }
  struct Gen {
    const char* name;
    Cnf cnf;
    const char* expected;
  };
  // The 250 and 300 variable formulas have 4.26 clauses per variable, close to the threshold of
  // random 3-SAT, so neither answer can be presumed and expected stays empty. Nine pigeons do not
  // fit into 8 holes, while 30 fit into 30.
  std::vector<Gen> gens = {
      {"gen/3sat-250-1065-s1", rimsat_test::randomKSat(250, 1065, 3, 1), ""},
      {"gen/3sat-250-1065-s2", rimsat_test::randomKSat(250, 1065, 3, 2), ""},
      {"gen/3sat-300-1278-s3", rimsat_test::randomKSat(300, 1278, 3, 3), ""},
      {"gen/3sat-300-1278-s4", rimsat_test::randomKSat(300, 1278, 3, 4), ""},
      {"gen/3sat-5000-20000-s5", rimsat_test::randomKSat(5000, 20000, 3, 5), ""},
      {"gen/php-9-8", rimsat_test::pigeonhole(9, 8), "UNSAT"},
      {"gen/php-30-30", rimsat_test::pigeonhole(30, 30), "SAT"},
  };
  for (auto& g : gens) list.push_back({g.name, sat_bench::write_temp(g.cnf, "rimsat-bench"), g.expected, true});
  return list;
}

// Propagation throughput: one satisfiable random instance solved afresh.
void BM_SolveRandom3Sat(benchmark::State& state) {
  Cnf cnf = rimsat_test::randomKSat(static_cast<int>(state.range(0)), static_cast<int>(state.range(0) * 4.1), 3, 42);
  uint64_t props = 0;
  for (auto _ : state) {
    // A new solver in each iteration keeps learnt clauses of one solve from speeding up the next;
    // loading is part of the measured time.
    Rimsat::Solver s;
    rimsat_test::load(s, cnf);
    benchmark::DoNotOptimize(s.solve_());
    props += s.propagation_count;
  }
  state.counters["props_per_s"] = benchmark::Counter(static_cast<double>(props), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveRandom3Sat)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);

double par2(const std::vector<Row>& rows, bool ours) {
  double sum = 0;
  for (const Row& r : rows) {
    const RunResult& x = ours ? r.ours : r.peer;
    // With a limit of 5, an answer after 1.2 s adds 1.2 and a timeout adds 10. An answer at 5.4 s,
    // possible because rimsat is killed only at 7 s, also adds 10.
    sum += solved(x) && x.seconds <= g_limit ? x.seconds : 2 * g_limit;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  g_limit = timeLimit();
  std::vector<Entry> list = entries();
  for (const Entry& e : list)
    benchmark::RegisterBenchmark(("vs_cadical/" + e.name).c_str(), [e](benchmark::State& st) { runEntry(st, e); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Entry& e : list)
    if (e.temporary) unlink(e.path.c_str());

  // Empty when a benchmark filter selected none of the solver comparisons; there is nothing to
  // tabulate then.
  if (!g_rows.empty()) {
    printf("\nrimsat vs cadical 1.5.3 (binary), limit %.0f s per instance\n", g_limit);
    printf("%-42s %-8s %9s %12s %12s %9s | %-8s %9s %9s\n", "instance", "rimsat", "time_s", "conflicts", "props/s",
           "peak_MB", "cadical", "time_s", "peak_MB");
    int ours_solved = 0, peer_solved = 0;
    for (const Row& r : g_rows) {
      double pps = r.ours.solve_seconds > 0 ? static_cast<double>(r.ours.propagations) / r.ours.solve_seconds : 0;
      printf("%-42s %-8s %9.2f %12llu %12.0f %9.1f | %-8s %9.2f %9.1f\n", r.name.c_str(), r.ours.answer.c_str(),
             r.ours.seconds, static_cast<unsigned long long>(r.ours.conflicts), pps, r.ours.peak_mb,
             r.peer.answer.c_str(), r.peer.seconds, r.peer.peak_mb);
      ours_solved += solved(r.ours);
      peer_solved += solved(r.peer);
    }
    double ours = par2(g_rows, true), peer = par2(g_rows, false);
    printf("solved: rimsat %d, cadical %d of %zu\n", ours_solved, peer_solved, g_rows.size());
    // A ratio below 1 means rimsat did better; the test on peer avoids a division by zero.
    printf("PAR-2: rimsat %.1f s, cadical %.1f s, ratio rimsat/cadical %.2f\n", ours, peer, peer > 0 ? ours / peer : 0);
  }
  if (g_wrong) {
    fprintf(stderr, "a wrong answer was found\n");
    return 1;
  }
  return 0;
}
