// The SMT solver's DPLL engine (default "dpll." options, and with the SAT-level
// preprocessor in modes 1 and 2) against the
// built-in SAT solver and the CaDiCaL binary (black box) on the same CNF
// files: the competition collection when present plus generated random
// 3-SAT and pigeonhole problems. Each solver runs in its own child process
// under the same wall-clock limit (DPLL_BENCH_LIMIT seconds, default 5), so
// peak memory is per run. DPLL_BENCH_SEEDS, a comma-separated list of random
// seeds, runs the engine's three modes once per seed: a single run near the
// limit decides a file by luck, so the summary adds each mode's PAR-2
// averaged over the seeds. Models are checked clause by clause, answers
// against the collection's expectations and against each other; a wrong
// answer fails the run. The summary gives each solver's PAR-2 score.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cnf_support.h"
#include "sat_bench_child.h"
#include "support/shared_data.h"
#include "rimsat/simp_solver.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/dpll/preprocessor.h"

namespace {

using sat_bench::Child;
using sat_bench::Clock;
using sat_bench::RunResult;
using rimsat_test::Cnf;

const std::string kDataDir = qorvy_test::shared_data_dir() + "/sat-competition-cnf";
// Wall-clock seconds per run. main sets it before any benchmark starts, and both the stopping of
// runs and the PAR-2 scoring read it.
double g_limit = 5;
// The engine's seeds; the first one's runs fill the table.
std::vector<int> g_seeds;

// The engine in preprocessor modes 0, 1 and 2, then the two references.
enum Kind { DPLL, DPLL_PP1, DPLL_PP2, RIMSAT, CADICAL, KINDS };
// Indexed by Kind, so the order must match the enum. The enum's own order matters too: loops that
// stop at RIMSAT visit just the engine's modes, and RIMSAT sizes Row::more, so a further engine
// mode has to be placed before it.
const char* kNames[KINDS] = {"dpll", "dpll-pp1", "dpll-pp2", "rimsat", "cadical"};

// Stops the engine's search once the deadline has passed.
struct Deadline : zolv::TerminationTest {
  // Must be set before the solver starts calling the test.
  Clock::time_point end;
  void operator()() const override
  {
    // The exception unwinds out of solve() and is caught in run_dpll, which turns it into the
    // TIMEOUT answer.
    if (Clock::now() > end) throw terminated("time limit");
  }
};

// Evaluates the original clauses, not the solver's own, under the reported model. File variable v
// is solver variable v-1, so clause {-3, 5} needs variable 2 to be l_False or variable 4 to be
// l_True. A variable with neither value satisfies no literal; an empty clause fails the check.
bool dpll_model_ok(const zolv::DpllSolver& s, const Cnf& cnf)
{
  for (const auto& clause : cnf.clauses) {
    bool sat = false;
    for (int x : clause) sat |= s.get_model_value(std::abs(x) - 1) == (x > 0 ? zolv::l_True : zolv::l_False);
    if (!sat) return false;
  }
  return true;
}

// Loads and solves the problem, then writes one line into `line`: answer, conflicts, propagations,
// seconds and three preprocessor counts. finish_dpll parses the fields by position, so both format
// strings have to change together.
void run_dpll(const Cnf& cnf, int mode, int seed, char* line, std::size_t size)
{
  zolv::Configuration cfg;
  cfg.random_seed = seed;
  cfg.dpll.preprocessor.mode = mode;
  zolv::DpllSolver& s = *new zolv::DpllSolver(&cfg.dpll, nullptr);
  Deadline deadline;
  // Set before the clauses are loaded, so loading uses up part of the limit. g_limit may be
  // fractional, hence the cast from double seconds to the clock's own ticks.
  deadline.end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(g_limit));
  s.set_termination_test(&deadline);
  auto t0 = Clock::now();
  while (s.num_vars() < cnf.vars) s.new_var();
  std::vector<zolv::dpll::Lit> lits;
  for (const auto& clause : cnf.clauses) {
    lits.clear();
    // The second argument marks negation: -3 becomes the negated literal of variable 2, and 3 the
    // plain one.
    for (int x : clause) lits.push_back(zolv::dpll::make_lit(std::abs(x) - 1, x < 0));
    s.add_clause_inplace(lits, false, true);
  }
  const char* answer = "ERROR";
  try {
    // A satisfiable verdict counts only if the model passes the check. WRONG is not a solved
    // answer, and run_entry turns it into a failed run.
    answer = s.solve() ? (dpll_model_ok(s, cnf) ? "SAT" : "WRONG") : "UNSAT";
  } catch (const zolv::TerminationTest::terminated&) {
    answer = "TIMEOUT";
  }
  // Covers adding variables and clauses, the search and, for a satisfiable answer, the model
  // check.
  double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  zolv::DpllSolver::Stats st = s.get_stats();
  zolv::DpllPreprocessor::Totals t;
  // Without a preprocessor the pointer is null and the default-constructed totals are printed.
  if (const zolv::DpllPreprocessor* pp = s.get_preprocessor()) t = pp->get_totals();
  snprintf(line, size, "%s %llu %llu %.6f %llu %llu %llu\n", answer, static_cast<unsigned long long>(st.conflicts),
           static_cast<unsigned long long>(st.propagations), secs, static_cast<unsigned long long>(t.eliminated),
           static_cast<unsigned long long>(t.subsumptions), static_cast<unsigned long long>(t.strengthened));
}

// finish_piped, with the preprocessor counts that follow the answer line.
struct PpCounts {
  // Stay zero when the child was killed or its line had no counts. A run that stopped itself at
  // the deadline still reports what it had done so far.
  unsigned long long eliminated = 0, subsumed = 0, strengthened = 0;
};

// Call only after the child has been waited for, because time, memory and the killed flag are
// taken from c. Closes the pipe, so it can run just once per child.
RunResult finish_dpll(Child& c, PpCounts& counts)
{
  RunResult r;
  r.seconds = c.seconds;
  // Linux reports ru_maxrss in kilobytes: 204800 becomes 200 MB.
  r.peak_mb = static_cast<double>(c.usage.ru_maxrss) / 1024.0;
  // The zero fill and the read of one byte less than the size keep the text terminated for sscanf.
  char buf[256] = {0};
  ssize_t n = read(c.out_fd, buf, sizeof buf - 1);
  close(c.out_fd);
  // A killed child counts as a timeout whatever it may have written before.
  if (c.killed) {
    r.answer = "TIMEOUT";
  } else if (n > 0) {
    char answer[32];
    // The width 31 leaves room for the terminator in answer. Four fields are enough to accept the
    // line; with fewer, r.answer keeps its default.
    if (sscanf(buf, "%31s %llu %llu %lf %llu %llu %llu", answer, &r.conflicts, &r.propagations, &r.solve_seconds,
               &counts.eliminated, &counts.subsumed, &counts.strengthened) >= 4)
      r.answer = answer;
  }
  return r;
}

// Handles every kind but CADICAL, which would fall through to engine mode 2. The seed has no
// effect for RIMSAT.
Child start_inprocess(Kind kind, const std::string& path, int seed)
{
  return sat_bench::start_piped(path, [kind, seed](const Cnf& cnf, char* line, std::size_t size) {
    if (kind == RIMSAT)
      sat_bench::run_rimsat(cnf, g_limit, line, size);
    else
      run_dpll(cnf, kind == DPLL ? 0 : kind == DPLL_PP1 ? 1 : 2, seed, line, size);
  });
}

// `expected` is "SAT", "UNSAT" or empty when the status is unknown. `temporary` marks generated
// files, which main deletes at the end.
struct Entry {
  std::string name, path, expected;
  bool temporary = false;
};

// All results for one instance. `r` and `pp` hold the first seed's runs; the `pp` slots of the two
// reference solvers stay zero.
struct Row {
  std::string name;
  RunResult r[KINDS];
  PpCounts pp[KINDS];
  // The engine's runs with the second and later seeds, per mode.
  std::vector<RunResult> more[RIMSAT];
};

// Filled by run_entry and read by the summary. An instance left out by a benchmark filter gets no
// row, so scores cover only what ran.
std::vector<Row> g_rows;
// Set for any problem run_entry finds, including a solver that merely failed; main then exits with
// 1.
bool g_wrong = false;

bool solved(const RunResult& r) { return r.answer == "SAT" || r.answer == "UNSAT"; }

// Runs every solver on one instance, cross-checks the answers and stores a row. The row is stored
// even when a problem was found, so the summary still shows it.
void run_entry(benchmark::State& state, const Entry& e)
{
  for (auto _ : state) {
    // One at a time, so that they do not share cores or memory bandwidth.
    Row row{e.name, {}, {}, {}};
    auto run = [&e](int k, int seed, PpCounts& counts) {
      Child c = k == CADICAL ? sat_bench::start_cadical(e.path) : start_inprocess(static_cast<Kind>(k), e.path, seed);
      // In-process solvers are given the limit themselves and need time to write their line, so
      // the kill comes two seconds later: at 7 s for a limit of 5. An answer that arrives in
      // between is charged as unsolved by par2_of.
      c.kill_after = k == CADICAL ? g_limit : g_limit + 2;
      sat_bench::wait_all({&c});
      RunResult r = k == CADICAL ? sat_bench::finish_cadical(c, g_limit)
                    : k == RIMSAT  ? sat_bench::finish_piped(c)
                                   : finish_dpll(c, counts);
      auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
      r.cpu_seconds = secs(c.usage.ru_utime) + secs(c.usage.ru_stime);
      return r;
    };
    for (int k = 0; k < KINDS; ++k) row.r[k] = run(k, g_seeds[0], row.pp[k]);
    // Starts at 1 because seed 0 was run above. The reference solvers are not repeated.
    for (std::size_t i = 1; i < g_seeds.size(); ++i)
      for (int k = 0; k < RIMSAT; ++k) {
        // The preprocessor table shows the first seed only, so these counts are dropped.
        PpCounts unused;
        row.more[k].push_back(run(k, g_seeds[i], unused));
      }
    std::string problem;
    // Holds pointers into row, so it must be built after the last push_back to row.more; growth of
    // those vectors would leave the pointers dangling.
    std::vector<std::pair<int, const RunResult*>> all;
    for (int k = 0; k < KINDS; ++k) all.emplace_back(k, &row.r[k]);
    for (int k = 0; k < RIMSAT; ++k)
      for (const RunResult& x : row.more[k]) all.emplace_back(k, &x);
    // Each later finding overwrites `problem`, so the message names the last one.
    for (std::size_t i = 0; i < all.size(); ++i) {
      const char* name = kNames[all[i].first];
      const RunResult& x = *all[i].second;
      if (x.answer == "WRONG") problem = std::string(name) + " model violates a clause";
      // An ERROR from CaDiCaL does not fail the run; it just counts as unsolved.
      if (all[i].first != CADICAL && x.answer == "ERROR") problem = std::string(name) + " failed";
      if (!e.expected.empty() && solved(x) && x.answer != e.expected)
        problem = std::string(name) + " answer differs from expected";
      // Compares each pair once. Runs of one mode under different seeds are compared as well, so a
      // message can name the same solver twice.
      for (std::size_t j = 0; j < i; ++j)
        if (solved(x) && solved(*all[j].second) && x.answer != all[j].second->answer)
          problem = std::string(name) + " and " + kNames[all[j].first] + " disagree";
    }
    if (!problem.empty()) {
      g_wrong = true;
      state.SkipWithError(problem.c_str());
    }
    // The benchmark's reported time is the mode 0 run with the first seed, not the sum of all
    // runs.
    state.SetIterationTime(row.r[DPLL].seconds);
    std::string label;
    for (int k = 0; k < KINDS; ++k) label += std::string(k ? " " : "") + kNames[k] + "=" + row.r[k].answer;
    state.SetLabel(label);
    state.counters["conflicts"] = static_cast<double>(row.r[DPLL].conflicts);
    g_rows.push_back(row);
  }
}

// Reads the first two columns of expected.csv, file and status, and then adds the generated
// problems.
std::vector<Entry> entries()
{
  std::vector<Entry> list;
  std::ifstream csv(kDataDir + "/expected.csv");
  if (csv) {
    std::string line;
    // Drops the header line.
    std::getline(csv, line);
    while (std::getline(csv, line)) {
      std::stringstream fields(line);
      std::string file, status;
      std::getline(fields, file, ',');
      std::getline(fields, status, ',');
      // The name is cut to 40 characters to fit the tables' first column, while the path keeps the
      // full file name. Any other status becomes an empty expectation, which turns off that check.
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
  // The random problems carry no expectation, so only the model check and the comparison between
  // solvers can expose a wrong answer there. Pigeonhole problems are known by construction: 9
  // pigeons do not fit 8 holes, 30 fit 30.
  std::vector<Gen> gens = {
      {"gen/3sat-250-1065-s1", rimsat_test::randomKSat(250, 1065, 3, 1), ""},
      {"gen/3sat-250-1065-s2", rimsat_test::randomKSat(250, 1065, 3, 2), ""},
      {"gen/3sat-300-1278-s3", rimsat_test::randomKSat(300, 1278, 3, 3), ""},
      {"gen/3sat-300-1278-s4", rimsat_test::randomKSat(300, 1278, 3, 4), ""},
      {"gen/3sat-5000-20000-s5", rimsat_test::randomKSat(5000, 20000, 3, 5), ""},
      {"gen/3sat-200000-600000-s6", rimsat_test::randomKSat(200000, 600000, 3, 6), ""},
      {"gen/php-9-8", rimsat_test::pigeonhole(9, 8), "UNSAT"},
      {"gen/php-10-9", rimsat_test::pigeonhole(10, 9), "UNSAT"},
      {"gen/php-30-30", rimsat_test::pigeonhole(30, 30), "SAT"},
  };
  for (auto& g : gens) list.push_back({g.name, sat_bench::write_temp(g.cnf, "dpll-bench"), g.expected, true});
  return list;
}

// Propagation throughput of the two engines on one satisfiable random
// problem solved afresh.
void BM_DpllRandom3Sat(benchmark::State& state)
{
  // About 4.1 clauses per variable, so 1230 for 300 variables. BM_RimsatRandom3Sat passes the same
  // arguments; change both together or the rates stop being comparable.
  Cnf cnf = rimsat_test::randomKSat(static_cast<int>(state.range(0)), static_cast<int>(state.range(0) * 4.1), 3, 42);
  std::uint64_t props = 0;
  for (auto _ : state) {
    zolv::Configuration cfg;
    zolv::DpllSolver s(&cfg.dpll, nullptr);
    while (s.num_vars() < cnf.vars) s.new_var();
    std::vector<zolv::dpll::Lit> lits;
    for (const auto& clause : cnf.clauses) {
      lits.clear();
      for (int x : clause) lits.push_back(zolv::dpll::make_lit(std::abs(x) - 1, x < 0));
      s.add_clause_inplace(lits, false, true);
    }
    benchmark::DoNotOptimize(s.solve());
    // The solver is new in each iteration, so its counter starts afresh and can simply be added.
    props += s.get_stats().propagations;
  }
  // The time behind the rate includes loading the clauses, as the timer is not paused for it.
  state.counters["props_per_s"] = benchmark::Counter(static_cast<double>(props), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DpllRandom3Sat)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_RimsatRandom3Sat(benchmark::State& state)
{
  Cnf cnf = rimsat_test::randomKSat(static_cast<int>(state.range(0)), static_cast<int>(state.range(0) * 4.1), 3, 42);
  std::uint64_t props = 0;
  for (auto _ : state) {
    Rimsat::Solver s;
    rimsat_test::load(s, cnf);
    benchmark::DoNotOptimize(s.solve_());
    props += s.propagation_count;
  }
  state.counters["props_per_s"] = benchmark::Counter(static_cast<double>(props), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RimsatRandom3Sat)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);

// Removing half of n clauses that all watch one literal, through the batch
// removal every database cut uses: the time per removed clause should stay
// flat from 10^4 to 10^6 (one shift of the shared list per clause was
// quadratic).
void BM_DpllRemoveClausesOnOneWatchList(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    zolv::Configuration cfg;
    zolv::DpllSolver s(&cfg.dpll, nullptr);
    while (s.num_vars() < 2 * n + 1) s.new_var();
    std::vector<zolv::dpll::Lit> lits;
    for (int i = 0; i < n; ++i) {
      // Clause i is {0, 2i+1, 2i+2}: {0, 1, 2}, then {0, 3, 4}. Only variable 0 is shared, and the
      // highest index is 2n, which is why 2n+1 variables are created.
      lits = {zolv::dpll::make_lit(0, false), zolv::dpll::make_lit(1 + 2 * i, false),
              zolv::dpll::make_lit(2 + 2 * i, false)};
      s.add_clause_inplace(lits, false, true);
    }
    zolv::hsh::HashSet<const zolv::dpll::Clause*> half;
    // Takes every second clause, so the removed ones are spread over the whole list rather than
    // forming one block.
    for (std::size_t i = 0; i < s.problem_clauses().size(); i += 2) half.insert(s.problem_clauses()[i]);
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.remove_clauses(half));
  }
  // Matches the number of clauses removed because the arguments are all even.
  state.SetItemsProcessed(state.iterations() * (n / 2));
}
BENCHMARK(BM_DpllRemoveClausesOnOneWatchList)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// With a limit of 5, an answer after 3.2 s scores 3.2; a timeout, or an answer after 5.4 s, scores
// 10.
double par2_of(const RunResult& x) { return solved(x) && x.seconds <= g_limit ? x.seconds : 2 * g_limit; }

// A sum over the rows, not a mean, so totals compare only between runs over the same instances.
double par2(int k)
{
  double sum = 0;
  for (const Row& r : g_rows) sum += par2_of(r.r[k]);
  return sum;
}

// Seed i's run of engine mode k (0 is the table's).
const RunResult& seed_run(const Row& r, int k, std::size_t i) { return i == 0 ? r.r[k] : r.more[k][i - 1]; }

// The same over CPU seconds: less sensitive to a busy machine.
double par2_cpu(int k)
{
  // The limit is applied to CPU time here: an answer after 5.3 s of wall time and 4.8 s of CPU
  // time scores 4.8, but 10 in par2 with a limit of 5.
  double sum = 0;
  for (const Row& r : g_rows)
    sum += solved(r.r[k]) && r.r[k].cpu_seconds <= g_limit ? r.r[k].cpu_seconds : 2 * g_limit;
  return sum;
}

}  // namespace

int main(int argc, char** argv)
{
  const char* env = getenv("DPLL_BENCH_LIMIT");
  // Text that is not a number, zero and negative values fall back to 5.
  g_limit = env != nullptr && atof(env) > 0 ? atof(env) : 5.0;
  if (const char* seeds = getenv("DPLL_BENCH_SEEDS")) {
    std::stringstream list(seeds);
    std::string item;
    while (std::getline(list, item, ','))
      if (!item.empty()) g_seeds.push_back(atoi(item.c_str()));
    // Also catches text that atoi reads as 0, such as "abc". Returning here, before entries()
    // runs, leaves no temporary files behind.
    for (int seed : g_seeds)
      if (seed == 0) {
        fprintf(stderr, "DPLL_BENCH_SEEDS: 0 is not a seed the engine accepts\n");
        return 2;
      }
  }
  // run_entry reads g_seeds[0], so the list must never be empty.
  if (g_seeds.empty()) g_seeds.push_back(zolv::Configuration().random_seed);
  std::vector<Entry> list = entries();
  // One iteration per entry gives one row per instance. The lambda keeps its own copy of e because
  // it runs later.
  for (const Entry& e : list)
    benchmark::RegisterBenchmark(("three_solvers/" + e.name).c_str(), [e](benchmark::State& st) { run_entry(st, e); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Has to wait until all benchmarks are done, since the solvers read these files. Collection
  // files are not marked temporary and stay.
  for (const Entry& e : list)
    if (e.temporary) unlink(e.path.c_str());

  if (!g_rows.empty()) {
    printf("\ndpll (preprocessor modes 0, 1, 2) vs rimsat vs cadical (binary), limit %.0f s per instance\n", g_limit);
    printf("%-40s", "instance");
    for (int k = 0; k < KINDS; ++k)
      printf(" | %-7s %7s %7s %10s %10s %7s", kNames[k], "time_s", "cpu_s", "conflicts", "props/s", "MB");
    printf("\n");
    int count[KINDS] = {};
    for (const Row& r : g_rows) {
      printf("%-40s", r.name.c_str());
      for (int k = 0; k < KINDS; ++k) {
        const RunResult& x = r.r[k];
        // Uses the time the solver reported itself, not the child's wall time; without a report
        // the rate is shown as 0.
        double pps = x.solve_seconds > 0 ? static_cast<double>(x.propagations) / x.solve_seconds : 0;
        printf(" | %-7s %7.2f %7.2f %10llu %10.0f %7.1f", x.answer.c_str(), x.seconds, x.cpu_seconds, x.conflicts, pps,
               x.peak_mb);
        // Counts an answer given after the limit but before the kill, although PAR-2 charges it
        // double the limit.
        count[k] += solved(x);
      }
      printf("\n");
    }
    for (int k = 0; k < KINDS; ++k)
      printf("%-8s solved %d of %zu, PAR-2 %.1f s (over CPU seconds %.1f s)\n", kNames[k], count[k], g_rows.size(),
             par2(k), par2_cpu(k));
    if (g_seeds.size() > 1) {
      printf("\nengine modes over %zu seeds (", g_seeds.size());
      for (std::size_t i = 0; i < g_seeds.size(); ++i) printf("%s%d", i ? " " : "", g_seeds[i]);
      printf("): solved and PAR-2 per seed, then the mean PAR-2\n");
      for (int k = 0; k < RIMSAT; ++k) {
        printf("%-8s", kNames[k]);
        double total = 0;
        for (std::size_t i = 0; i < g_seeds.size(); ++i) {
          int n = 0;
          double sum = 0;
          for (const Row& r : g_rows) {
            n += solved(seed_run(r, k, i));
            sum += par2_of(seed_run(r, k, i));
          }
          printf(" | %d %.1f", n, sum);
          // Adds up the per-seed PAR-2 sums; sums of 40 and 60 give a mean of 50.
          total += sum;
        }
        printf(" | mean PAR-2 %.1f s\n", total / static_cast<double>(g_seeds.size()));
      }
      printf("\n%-40s", "instance (PAR-2 seconds per seed)");
      // Each seed takes six characters in the rows below, a space and %5.2f, so three seeds give a
      // width of 18.
      for (int k = 0; k < RIMSAT; ++k) printf(" | %-*s", static_cast<int>(6 * g_seeds.size()), kNames[k]);
      printf("\n");
      for (const Row& r : g_rows) {
        printf("%-40s", r.name.c_str());
        for (int k = 0; k < RIMSAT; ++k) {
          printf(" |");
          for (std::size_t i = 0; i < g_seeds.size(); ++i) printf(" %5.2f", par2_of(seed_run(r, k, i)));
        }
        printf("\n");
      }
    }
    printf("\npreprocessor counts (eliminated variables / subsumed clauses / strengthened literals)\n");
    printf("%-40s | %-24s | %-24s\n", "instance", "mode 1", "mode 2");
    for (const Row& r : g_rows)
      printf("%-40s | %7llu %7llu %8llu | %7llu %7llu %8llu\n", r.name.c_str(), r.pp[DPLL_PP1].eliminated,
             r.pp[DPLL_PP1].subsumed, r.pp[DPLL_PP1].strengthened, r.pp[DPLL_PP2].eliminated,
             r.pp[DPLL_PP2].subsumed, r.pp[DPLL_PP2].strengthened);
  }
  // Checked last, so the tables are printed even for a failing run.
  if (g_wrong) {
    fprintf(stderr, "a wrong answer was found\n");
    return 1;
  }
  return 0;
}
