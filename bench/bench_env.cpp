// The SMT solver's environment against its bare DPLL engine and z3 (black
// box) on the same CNF files: the competition collection when present plus
// generated random 3-SAT and pigeonhole problems. The engine gets the
// clauses directly (as bench_dpll does); the environment gets one or-term
// per clause and runs its whole pipeline (constraint encoding, polarity
// recording, CNF conversion) before the search; z3 reads the environment's
// SMT-LIB 2 dump. Each run is a child process under the same wall-clock
// limit (ENV_BENCH_LIMIT seconds, default 5). Models are checked clause by
// clause and answers against the expectations and each other; a wrong
// answer fails the run. The summary gives per file each solver's answer and
// time, the environment's term-building and pipeline times, and per solver
// the PAR-2 score and its ratio to the engine's.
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
#include <vector>

#include "cnf_support.h"
#include "sat_bench_child.h"
#include "support/shared_data.h"
#include "zolv/env/environment.h"

namespace {

using rimsat_test::Cnf;
using sat_bench::Child;
using sat_bench::Clock;

const std::string kDataDir = qorvy_test::shared_data_dir() + "/sat-competition-cnf";
// Set by main before any child is forked, so every child inherits the same limit.
double g_limit = 5;

// The order is the running order and also the index into kNames and Row::r; KINDS is the number of
// solvers.
enum Kind { ENGINE, ENV, Z3, KINDS };
const char* kNames[KINDS] = {"engine", "env", "z3"};

struct Result {
  // Stays ERROR unless a full result line is read, so a child that crashes is reported as such.
  std::string answer = "ERROR";  // SAT, UNSAT, TIMEOUT, WRONG, MISSING, ERROR
  double seconds = 0;
  double build_seconds = 0, pipeline_seconds = 0;  // env only
  double peak_mb = 0;
};

struct Deadline : zolv::TerminationTest {
  Clock::time_point end;
  void operator()() const override
  {
    if (Clock::now() > end) throw terminated("time limit");
  }
};

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

bool model_ok(const Cnf& cnf, const std::vector<bool>& values)
{
  return rimsat_test::satisfiesAll(cnf, values);
}

void run_engine(const Cnf& cnf, char* line, std::size_t size)
{
  zolv::Configuration cfg;
  // Never deleted: it lives in a child process, which gives the memory back on exit, so tearing
  // down a large solver adds nothing to the run.
  zolv::DpllSolver& s = *new zolv::DpllSolver(&cfg.dpll, nullptr);
  Deadline deadline;
  // The clock starts before the clauses are loaded, so loading uses up part of the limit.
  deadline.end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(g_limit));
  s.set_termination_test(&deadline);
  while (s.num_vars() < cnf.vars) s.new_var();
  std::vector<zolv::dpll::Lit> lits;
  for (const auto& clause : cnf.clauses) {
    lits.clear();
    for (int x : clause) lits.push_back(zolv::dpll::make_lit(std::abs(x) - 1, x < 0));
    s.add_clause_inplace(lits, false, true);
  }
  const char* answer = "ERROR";
  try {
    if (s.solve()) {
      std::vector<bool> values;
      // A variable that is not l_True counts as false, and the clause check then decides whether
      // that completed assignment is a model.
      for (int v = 0; v < cnf.vars; ++v) values.push_back(s.get_model_value(v) == zolv::l_True);
      answer = model_ok(cnf, values) ? "SAT" : "WRONG";
    } else {
      answer = "UNSAT";
    }
  } catch (const zolv::TerminationTest::terminated&) {
    answer = "TIMEOUT";
  }
  // The zeros stand in for the build and pipeline times, because finish accepts a line only when
  // all three fields parse.
  snprintf(line, size, "%s 0 0\n", answer);
}

// Notes the moment the environment starts its search: the "searching..."
// line it logs at verbosity 1.
class SearchClock : public std::streambuf {
 public:
  Clock::time_point seen{};
  bool found = false;

 protected:
  // No put area is ever set, so each character written to the stream arrives here and a line can
  // be timed as soon as its newline comes.
  int overflow(int c) override
  {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    text.push_back(static_cast<char>(c));
    if (c == '\n') {
      // A prefix test; only the first match counts, so a later search line does not move the
      // recorded moment.
      if (!found && text.rfind("searching...", 0) == 0) {
        seen = Clock::now();
        found = true;
      }
      text.clear();
    }
    return c;
  }

 private:
  std::string text;
};

// The environment with one or-term per clause.
struct EnvProblem {
  // Declared before env, which is constructed with its address and must be destroyed first.
  zolv::Configuration cfg;
  zolv::Environment env{&cfg};
  std::vector<const zolv::Term*> atoms;
  explicit EnvProblem(const Cnf& cnf)
  {
    zolv::TermManager* m = env.get_term_manager();
    for (int v = 0; v < cnf.vars; ++v)
      atoms.push_back(m->make_constant(m->make_symbol("v" + std::to_string(v + 1), m->get_bool_type())));
    for (const auto& clause : cnf.clauses) {
      // False is neutral in a disjunction, and an empty clause stays false, which makes the
      // problem unsatisfiable as it should be.
      const zolv::Term* f = m->make_false();
      for (int x : clause) {
        const zolv::Term* a = atoms[static_cast<std::size_t>(std::abs(x) - 1)];
        f = m->make_or(f, x < 0 ? m->make_not(a) : a);
      }
      env.assert_formula(f);
    }
  }
};

void run_env(const Cnf& cnf, char* line, std::size_t size)
{
  auto t0 = Clock::now();
  Deadline deadline;
  // Measured from before the terms are built, but the test is installed only after that: building
  // cannot be interrupted, yet the time it took is taken from what check has left.
  deadline.end = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(g_limit));
  EnvProblem& p = *new EnvProblem(cnf);
  double build = since(t0);
  SearchClock clock;
  std::ostream log(&clock);
  // The logger must be at verbosity 1 and writing to the clock before check starts, or the start
  // of the search goes unnoticed.
  p.env.get_logger().set_verbosity(1);
  p.env.get_logger().set_out(&log);
  p.env.set_termination_test(&deadline);
  auto t1 = Clock::now();
  const char* answer = "ERROR";
  try {
    int r = p.env.check();
    // 1 is satisfiable and 0 unsatisfiable; any other result leaves the answer at ERROR.
    if (r == 1) {
      std::vector<bool> values;
      for (const zolv::Term* a : p.atoms) {
        int v = p.env.get_dpll_solver()->proxy_for_term(a);
        // An atom without a solver variable has a negative proxy and must not be looked up; it is
        // taken as false.
        values.push_back(v >= 0 && p.env.get_dpll_solver()->get_model_value(v) == zolv::l_True);
      }
      answer = model_ok(cnf, values) ? "SAT" : "WRONG";
    } else if (r == 0) {
      answer = "UNSAT";
    }
  } catch (const zolv::TerminationTest::terminated&) {
    answer = "TIMEOUT";
  }
  // If the search line never came, for example because the time ran out during encoding, the whole
  // of check counts as pipeline.
  double pipeline = clock.found ? std::chrono::duration<double>(clock.seen - t1).count() : since(t1);
  snprintf(line, size, "%s %.6f %.6f\n", answer, build, pipeline);
}

Result finish(Child& c)
{
  Result r;
  r.seconds = c.seconds;
  // Linux gives ru_maxrss in kilobytes, so this is in megabytes.
  r.peak_mb = static_cast<double>(c.usage.ru_maxrss) / 1024.0;
  char buf[256] = {0};
  ssize_t n = read(c.out_fd, buf, sizeof buf - 1);
  close(c.out_fd);
  // A kill outranks anything already in the pipe. Otherwise one read is enough, since the child
  // writes a single short line.
  if (c.killed) {
    r.answer = "TIMEOUT";
  } else if (n > 0) {
    char answer[32];
    if (sscanf(buf, "%31s %lf %lf", answer, &r.build_seconds, &r.pipeline_seconds) == 3) r.answer = answer;
  }
  return r;
}

// The environment's dump of the file, written by a child (no time limit
// of its own): false when it failed.
bool write_dump(const std::string& path, const std::string& out)
{
  pid_t pid = fork();
  // The terms are built in the child, so their memory never weighs on the benchmark process.
  if (pid == 0) {
    Cnf cnf;
    std::string error;
    if (!rimsat_test::readDimacs(path, cnf, error)) _exit(1);
    EnvProblem& p = *new EnvProblem(cnf);
    try {
      p.env.dump_assertion_stack_smtlib(out.c_str());
    } catch (...) {
      _exit(1);
    }
    // Appends, because the dump has already filled the file; without the command z3 would read the
    // assertions and print no answer.
    std::ofstream tail(out, std::ios::app);
    tail << "(check-sat)\n";
    // _exit flushes no stream.
    tail.close();
    _exit(tail ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Child start_z3(const std::string& script)
{
  int fds[2];
  if (pipe(fds) != 0) abort();
  Child c;
  c.start = Clock::now();
  c.pid = fork();
  if (c.pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    // The option takes whole seconds, and the result is always above g_limit (5 gives 6, 2.5 gives
    // 3), so the parent's own limit acts first and z3's is a backstop.
    std::string t = "-T:" + std::to_string(static_cast<int>(g_limit + 1));
    const char* argv[] = {"z3", "-smt2", t.c_str(), script.c_str(), nullptr};
    execvp("z3", const_cast<char* const*>(argv));
    // Reached only when z3 could not be started; wait_z3 turns status 127 into MISSING.
    _exit(127);
  }
  close(fds[1]);
  c.out_fd = fds[0];
  return c;
}

// Waits for z3's first line: z3 may print its answer long before it has
// exited (freeing a large problem), so the answer's time is when the line
// arrives, and z3 is then stopped.
Result wait_z3(Child& c)
{
  Result r;
  // With a blocking read the loop could not look at the clock while z3 is silent.
  fcntl(c.out_fd, F_SETFL, O_NONBLOCK);
  std::string out;
  for (;;) {
    char buf[256];
    ssize_t n = read(c.out_fd, buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    double elapsed = since(c.start);
    bool line = out.find('\n') != std::string::npos;
    int status = 0;
    // The exit is polled only while no line has come. Once this call has reaped the process, the
    // kill and second wait below are skipped, as the pid is no longer ours.
    bool exited = !line && waitpid(c.pid, &status, WNOHANG) == c.pid;
    if (line || exited || elapsed > g_limit) {
      r.seconds = elapsed;
      if (!exited) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, &status, 0);
      }
      // What it wrote just before exiting is still in the pipe.
      while ((n = read(c.out_fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
      if (exited && WIFEXITED(status) && WEXITSTATUS(status) == 127)
        r.answer = "MISSING";
      else if (out.rfind("sat\n", 0) == 0)
        r.answer = "SAT";
      else if (out.rfind("unsat\n", 0) == 0)
        r.answer = "UNSAT";
      else
        r.answer = elapsed > g_limit || out.rfind("unknown", 0) == 0 || out.rfind("timeout", 0) == 0 ? "TIMEOUT" : "ERROR";
      if (r.answer == "ERROR") fprintf(stderr, "z3 answered: %.200s\n", out.c_str());
      break;
    }
    // The polling step, so z3's times are exact to about two milliseconds.
    usleep(2000);
  }
  close(c.out_fd);
  // An answer first seen after the limit does not count: with a limit of 5, one seen at 5.001 s
  // becomes TIMEOUT.
  if (r.answer == "SAT" || r.answer == "UNSAT") r.answer = r.seconds <= g_limit ? r.answer : "TIMEOUT";
  return r;
}

struct Entry {
  // An empty expected means the status is unknown, and the answer is then compared only with those
  // of the other solvers.
  std::string name, path, expected;
  bool temporary = false;
};

struct Row {
  std::string name;
  Result r[KINDS];
};

std::vector<Row> g_rows;
// Remembered apart from the skipped benchmark so that main can return a failing exit status.
bool g_wrong = false;

bool solved(const Result& r) { return r.answer == "SAT" || r.answer == "UNSAT"; }

void run_entry(benchmark::State& state, const Entry& e)
{
  for (auto _ : state) {
    Row row{e.name, {}};
    // One at a time, so that they do not share cores or memory bandwidth.
    for (int k = 0; k < KINDS; ++k) {
      if (k == Z3) {
        // The dump is placed beside the input, so that directory must be writable; it is removed
        // once z3 has finished. A failed dump costs only z3 its result.
        std::string dump = e.path + ".smt2";
        if (!write_dump(e.path, dump)) {
          row.r[k].answer = "ERROR";
          continue;
        }
        Child c = start_z3(dump);
        row.r[k] = wait_z3(c);
        unlink(dump.c_str());
        continue;
      }
      Child c = sat_bench::start_piped(e.path, [k](const Cnf& cnf, char* line, std::size_t size) {
        if (k == ENGINE)
          run_engine(cnf, line, size);
        else
          run_env(cnf, line, size);
      });
      // Two seconds of grace let a child notice its own deadline and still report its timings. The
      // kill catches phases that never consult the deadline, such as building terms.
      c.kill_after = g_limit + 2;
      sat_bench::wait_all({&c});
      row.r[k] = finish(c);
    }
    std::string problem;
    for (int k = 0; k < KINDS; ++k) {
      const Result& x = row.r[k];
      if (x.answer == "WRONG") problem = std::string(kNames[k]) + " model violates a clause";
      // An ERROR from z3 is left out, so trouble with the external program does not fail the run,
      // whereas a wrong or contradicting answer from it does.
      if (k != Z3 && x.answer == "ERROR") problem = std::string(kNames[k]) + " failed";
      if (!e.expected.empty() && solved(x) && x.answer != e.expected)
        problem = std::string(kNames[k]) + " answer differs from expected";
      // Comparing only with earlier solvers covers each pair once, and unsolved results never
      // count as disagreement.
      for (int j = 0; j < k; ++j)
        if (solved(x) && solved(row.r[j]) && x.answer != row.r[j].answer)
          problem = std::string(kNames[k]) + " and " + kNames[j] + " disagree";
    }
    if (!problem.empty()) {
      g_wrong = true;
      state.SkipWithError(problem.c_str());
    }
    // Manual time: the benchmark's own figure is the environment's run alone, and the other
    // solvers appear in the label and the summary.
    state.SetIterationTime(row.r[ENV].seconds);
    std::string label;
    for (int k = 0; k < KINDS; ++k) label += std::string(k ? " " : "") + kNames[k] + "=" + row.r[k].answer;
    state.SetLabel(label);
    g_rows.push_back(row);
  }
}

std::vector<Entry> entries()
{
  std::vector<Entry> list;
  std::ifstream csv(kDataDir + "/expected.csv");
  if (csv) {
    std::string line;
    // Skips the header row.
    std::getline(csv, line);
    while (std::getline(csv, line)) {
      std::stringstream fields(line);
      std::string file, status;
      std::getline(fields, file, ',');
      std::getline(fields, status, ',');
      // The name is cut to 40 characters, the width of the summary's first column, while the path
      // keeps the full file name. A status other than the two known words leaves the expectation
      // empty.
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
  // Nine pigeons do not fit into eight holes, but thirty fit into thirty, so those two answers are
  // known in advance; the random instances carry no expectation.
  std::vector<Gen> gens = {
      {"gen/3sat-250-1065-s1", rimsat_test::randomKSat(250, 1065, 3, 1), ""},
      {"gen/3sat-300-1278-s3", rimsat_test::randomKSat(300, 1278, 3, 3), ""},
      {"gen/3sat-5000-20000-s5", rimsat_test::randomKSat(5000, 20000, 3, 5), ""},
      {"gen/3sat-200000-600000-s6", rimsat_test::randomKSat(200000, 600000, 3, 6), ""},
      {"gen/php-9-8", rimsat_test::pigeonhole(9, 8), "UNSAT"},
      {"gen/php-30-30", rimsat_test::pigeonhole(30, 30), "SAT"},
  };
  for (auto& g : gens) list.push_back({g.name, sat_bench::write_temp(g.cnf, "env-bench"), g.expected, true});
  return list;
}

// With a limit of 5, solving in 3 s costs 3 and a timeout costs 10. An answer that came during the
// grace period, say at 5.5 s, costs 10 as well.
double par2_of(const Result& x) { return solved(x) && x.seconds <= g_limit ? x.seconds : 2 * g_limit; }

double par2(int k)
{
  double sum = 0;
  for (const Row& r : g_rows) sum += par2_of(r.r[k]);
  return sum;
}

}  // namespace

int main(int argc, char** argv)
{
  const char* limit = getenv("ENV_BENCH_LIMIT");
  // atof gives 0 for text that is no number, so an unusable setting falls back to 5 seconds.
  g_limit = limit != nullptr && atof(limit) > 0 ? atof(limit) : 5.0;
  std::vector<Entry> list = entries();
  // One iteration per entry means one summary row per entry. The limit must be final by now, as
  // the entries and all later forks depend on it.
  for (const Entry& e : list)
    benchmark::RegisterBenchmark(("env_engine_z3/" + e.name).c_str(), [e](benchmark::State& st) { run_entry(st, e); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Only after all benchmarks have run, since each child reads its file when its turn comes.
  for (const Entry& e : list)
    if (e.temporary) unlink(e.path.c_str());

  // A filter that matches nothing leaves no rows, and then there is no summary to print.
  if (!g_rows.empty()) {
    printf("\nengine (clauses) vs env (or-terms through the pipeline) vs z3 (env's SMT-LIB 2 dump), limit %.0f s\n",
           g_limit);
    printf("%-40s | %-7s %7s | %-7s %7s %8s %8s %7s | %-7s %7s\n", "instance", "engine", "time_s", "env", "time_s",
           "build_s", "pipe_s", "MB", "z3", "time_s");
    int count[KINDS] = {};
    for (const Row& r : g_rows) {
      const Result &d = r.r[ENGINE], &v = r.r[ENV], &z = r.r[Z3];
      printf("%-40s | %-7s %7.2f | %-7s %7.2f %8.2f %8.2f %7.1f | %-7s %7.2f\n", r.name.c_str(), d.answer.c_str(),
             d.seconds, v.answer.c_str(), v.seconds, v.build_seconds, v.pipeline_seconds, v.peak_mb, z.answer.c_str(),
             z.seconds);
      // Counts any answer, even one from the grace period that PAR-2 charges as unsolved.
      for (int k = 0; k < KINDS; ++k) count[k] += solved(r.r[k]);
    }
    double base = par2(ENGINE);
    for (int k = 0; k < KINDS; ++k)
      printf("%-7s solved %d of %zu, PAR-2 %.1f s, ratio to the engine %.2f\n", kNames[k], count[k], g_rows.size(),
             par2(k), base > 0 ? par2(k) / base : 0.0);
    printf("env / z3 PAR-2 ratio %.2f\n", par2(Z3) > 0 ? par2(ENV) / par2(Z3) : 0.0);
  }
  if (g_wrong) {
    fprintf(stderr, "a wrong answer was found\n");
    return 1;
  }
  return 0;
}
