// Circuit benchmarks: construction and CNF conversion of generated circuits
// (counters and adder chains unrolled k steps, a multiplier commutativity
// miter), as Google Benchmark kernels from 10^4 to 10^6 vertices; then, in
// the same run, a table of CNF sizes of both conversions and of CaDiCaL's
// time (black box) on each CNF and on the CNF berkeley-abc writes for the
// same circuit, given to it as AIGER by a writer of this file. Every answer
// is checked: the three CNFs must agree, and every model (ours mapped back
// through the CNF numbering, ABC's through its input numbering) must make
// the circuit true. A disagreement or a bad model fails the run.
//
// Run: cmake -DQORVY_BENCH=ON ...; bench/bench_rbc [--benchmark_filter=...]
// [--no-peers]. Peers missing from PATH are reported and skipped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/opt/opt.h"
#include "core/rbc/rbc.h"
#include "core/utils/Slist.h"
#include "support/framework_env.h"

// Handed to posix_spawn, so the peers inherit this process's environment.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Set by main before any kernel runs and cleared after the peer table. The kernels and convert()
// use it unchecked, because a benchmark function gets no argument but its state.
qorvy_test::FrameworkEnv *g_fw = nullptr;

// ---- Generated circuits -------------------------------------------------------

// Builds through the constructors and counts the calls.
struct Builder {
  Rbc_Manager *m;
  // Counts the gate constructors only: negations, constants and variables are not counted. It is
  // the number of calls, not of vertices, which may be fewer when the manager shares them.
  long calls = 0;
  // Every Builder starts at variable 1, so the same generator run twice uses the same variables,
  // whether in one manager or in two.
  int nextVar = 1;

  Rbc fresh() { return Rbc_GetIthVar(m, nextVar++); }
  Rbc one() { return Rbc_GetOne(m); }
  Rbc zero() { return Rbc_GetZero(m); }
  Rbc neg(Rbc a) { return Rbc_MakeNot(m, a); }
  Rbc conj(Rbc a, Rbc b) { ++calls; return Rbc_MakeAnd(m, a, b, 0); }
  Rbc disj(Rbc a, Rbc b) { ++calls; return Rbc_MakeOr(m, a, b, 0); }
  Rbc iff(Rbc a, Rbc b) { ++calls; return Rbc_MakeIff(m, a, b, 0); }
  Rbc xor_(Rbc a, Rbc b) { ++calls; return Rbc_MakeXor(m, a, b, 0); }
  Rbc ite(Rbc c, Rbc t, Rbc e) { ++calls; return Rbc_MakeIte(m, c, t, e, 0); }

  std::vector<Rbc> word(int n)
  {
    std::vector<Rbc> w;
    for (int i = 0; i < n; ++i) w.push_back(fresh());
    return w;
  }
  // b must be at least as long as a, whose length sets the number of bits compared; empty words
  // are equal.
  Rbc equals(const std::vector<Rbc> &a, const std::vector<Rbc> &b)
  {
    Rbc r = one();
    for (size_t i = 0; i < a.size(); ++i) r = conj(r, iff(a[i], b[i]));
    return r;
  }
  // Bit i of value is compared with a[i], lowest first: 5 on four bits demands a0, not a1, a2, not
  // a3. Bits of value beyond the word are ignored, and the word must be no wider than an unsigned
  // long.
  Rbc equals_const(const std::vector<Rbc> &a, unsigned long value)
  {
    Rbc r = one();
    for (size_t i = 0; i < a.size(); ++i) r = conj(r, ((value >> i) & 1) ? a[i] : neg(a[i]));
    return r;
  }
  // Ripple-carry sum (the carry out is dropped).
  std::vector<Rbc> add(const std::vector<Rbc> &a, const std::vector<Rbc> &b)
  {
    std::vector<Rbc> s;
    Rbc carry = zero();
    // t is the sum bit without the carry; a carry leaves a position if both bits are set, or if
    // exactly one is and a carry came in. On two bits, 3 + 1 gives t = 0 and a carry, then t = 1
    // with a carry, hence sum 0: the result wraps modulo 2^n.
    for (size_t i = 0; i < a.size(); ++i) {
      Rbc t = xor_(a[i], b[i]);
      s.push_back(xor_(t, carry));
      carry = disj(conj(a[i], b[i]), conj(t, carry));
    }
    return s;
  }
};

// root points into the manager given to build() and must not be used once that manager is freed.
struct Problem {
  std::string name;
  Rbc root;
  long calls;
  double buildSeconds;
};

// An n-bit counter that counts the steps its enable input is on, unrolled
// k steps as bounded model checking does (state variables per frame,
// definitions conjoined); the property asks for the value target at step k.
Rbc counter(Builder &b, int n, int k, unsigned long target)
{
  std::vector<Rbc> s = b.word(n);
  Rbc f = b.equals_const(s, 0);
  for (int t = 0; t < k; ++t) {
    Rbc carry = b.fresh();  // the enable input of step t
    // The next state gets fresh variables tied to the old state by equivalences, so each step adds
    // n + 1 variables, the enable input among them.
    std::vector<Rbc> next = b.word(n);
    for (int i = 0; i < n; ++i) {
      // A half adder per bit, with the enable input as the first carry: state 0011 with enable on
      // gives 0100. next[i] must be defined before carry is updated, since it needs the carry
      // coming into bit i.
      f = b.conj(f, b.iff(next[i], b.xor_(s[i], carry)));
      carry = b.conj(s[i], carry);
    }
    s = next;
  }
  // Without wraparound, k steps reach exactly the values 0 to k. So target 150 in 200 steps is
  // satisfiable, and 301 in 300 steps is not.
  return b.conj(f, b.equals_const(s, target));
}

// An accumulator that adds an input word every step, unrolled k steps; the
// inputs are even, so an odd target makes the problem unsatisfiable.
Rbc adder_chain(Builder &b, int n, int k, unsigned long target)
{
  std::vector<Rbc> acc = b.word(n);
  Rbc f = b.equals_const(acc, 0);
  for (int t = 0; t < k; ++t) {
    std::vector<Rbc> in = b.word(n);
    // Forcing the lowest input bit to zero makes the input even. Starting from 0 and wrapping
    // modulo 2^n, the accumulator can then never be odd.
    f = b.conj(f, b.neg(in[0]));
    std::vector<Rbc> sum = b.add(acc, in);
    std::vector<Rbc> next = b.word(n);
    f = b.conj(f, b.equals(next, sum));
    acc = next;
  }
  return b.conj(f, b.equals_const(acc, target));
}

// Array multiplier (low n bits of the product).
std::vector<Rbc> multiply(Builder &b, const std::vector<Rbc> &x, const std::vector<Rbc> &y)
{
  size_t n = x.size();
  std::vector<Rbc> acc(n, b.zero());
  for (size_t i = 0; i < n; ++i) {
    std::vector<Rbc> row(n, b.zero());
    // Row i is x shifted left by i, kept where y[i] is set; i + j < n drops the high bits. For 3 *
    // 3 on two bits the rows are 3 and 2, whose sum 5 wraps to 1, as 9 does modulo 4.
    for (size_t j = 0; i + j < n; ++j) row[i + j] = b.conj(x[j], y[i]);
    acc = b.add(acc, row);
  }
  return acc;
}

// x * y differs from y * x somewhere: unsatisfiable.
Rbc multiplier_miter(Builder &b, int n)
{
  std::vector<Rbc> x = b.word(n), y = b.word(n);
  // Both products use the same input variables, so the miter compares two structures of one
  // function. diff is true when at least one product bit differs.
  std::vector<Rbc> p = multiply(b, x, y), q = multiply(b, y, x);
  Rbc diff = b.zero();
  for (int i = 0; i < n; ++i) diff = b.disj(diff, b.xor_(p[(size_t)i], q[(size_t)i]));
  return diff;
}

using Generator = std::function<Rbc(Builder &)>;

Problem build(Rbc_Manager *m, const std::string &name, const Generator &gen)
{
  Builder b{m};
  auto t0 = Clock::now();
  Rbc root = gen(b);
  double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  return {name, root, b.calls, secs};
}

long vertices_under(Rbc f)
{
  // An explicit stack, because an unrolled circuit is deep enough to make recursion costly in
  // stack space. The complement mark is stripped from each edge, so a vertex and its negation
  // count once.
  std::vector<Dag_Vertex *> stack = {Dag_VertexGetRef(f)};
  std::unordered_map<Dag_Vertex *, bool> seen;
  while (!stack.empty()) {
    Dag_Vertex *v = stack.back();
    stack.pop_back();
    if (!seen.emplace(v, true).second) continue;
    for (int i = 0; i < v->numSons; ++i) stack.push_back(Dag_VertexGetRef(v->outList[i]));
  }
  return (long)seen.size();
}

// ---- CNF ------------------------------------------------------------------------

struct Cnf {
  std::vector<std::vector<int>> clauses;
  int maxVar = 0;
  int literal = 0;
  double seconds = 0;
};

// Converts f and copies the clauses out of the library's list. The algorithm is set in the shared
// options and stays set afterwards.
Cnf convert(Rbc_Manager *m, Rbc f, Rbc2CnfAlgorithm alg)
{
  set_rbc2cnf_algorithm(g_fw->opts(), alg);
  Slist_ptr clauses = Slist_create(), vars = Slist_create();
  Cnf c;
  auto t0 = Clock::now();
  // The clauses alone do not make f true: that takes the returned literal as a further unit
  // clause, which write_dimacs adds. Only this call is timed, not the copying.
  c.maxVar = Rbc_Convert2Cnf(m, f, 1, clauses, vars, &c.literal);
  c.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  while (!Slist_is_empty(clauses)) {
    // Each clause is an array ended by 0, and whoever pops it has to free it.
    int *cl = (int *)Slist_pop(clauses);
    std::vector<int> v;
    for (int *p = cl; *p != 0; ++p) v.push_back(*p);
    c.clauses.push_back(std::move(v));
    std::free(cl);
  }
  Slist_destroy(clauses);
  Slist_destroy(vars);
  return c;
}

// ---- Benchmark kernels ------------------------------------------------------------

// Counters sized for about 10^4, 10^5 and 10^6 vertices.
int counter_steps(int64_t vertices) { return (int)(vertices / (16 * 4)); }

// One manager throughout: after each build the circuit is collected, so
// later iterations reuse its memory (the first one pays for fresh pages).
void BM_BuildCounter(benchmark::State &state)
{
  long calls = 0, verts = 0;
  Rbc_Manager *m = Rbc_ManagerAlloc(g_fw->env(), 0);
  for (auto _ : state) {
    Builder b{m};
    // A size of 10000 gives 10000 / 64 = 156 steps of the 16-bit counter.
    Rbc f = counter(b, 16, counter_steps(state.range(0)), 1);
    benchmark::DoNotOptimize(f);
    calls += b.calls;
    // Counting and collecting are not timed. The count must come first, as the collection may free
    // the vertices of f.
    state.PauseTiming();
    verts = vertices_under(f);
    Rbc_ManagerGC(m);
    state.ResumeTiming();
  }
  Rbc_ManagerFree(m);
  state.counters["constructions/s"] =
      benchmark::Counter((double)calls, benchmark::Counter::kIsRate);
  state.counters["vertices"] = (double)verts;
}
BENCHMARK(BM_BuildCounter)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);

// Unlike the counter kernel, this one makes and frees a manager in each iteration, so both are
// part of the measured time.
void BM_BuildMultiplierMiter(benchmark::State &state)
{
  long calls = 0;
  for (auto _ : state) {
    Rbc_Manager *m = Rbc_ManagerAlloc(g_fw->env(), 0);
    Builder b{m};
    benchmark::DoNotOptimize(multiplier_miter(b, (int)state.range(0)));
    calls += b.calls;
    Rbc_ManagerFree(m);
  }
  state.counters["constructions/s"] =
      benchmark::Counter((double)calls, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildMultiplierMiter)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void convert_kernel(benchmark::State &state, Rbc2CnfAlgorithm alg)
{
  Rbc_Manager *m = Rbc_ManagerAlloc(g_fw->env(), 0);
  Builder b{m};
  // The circuit is built once, before the timed loop, so the kernel measures conversion alone.
  Rbc f = counter(b, 16, counter_steps(state.range(0)), 1);
  long verts = vertices_under(f);
  size_t clauses = 0;
  set_rbc2cnf_algorithm(g_fw->opts(), alg);
  for (auto _ : state) {
    Slist_ptr cl = Slist_create(), vars = Slist_create();
    int literal = 0;
    benchmark::DoNotOptimize(Rbc_Convert2Cnf(m, f, 1, cl, vars, &literal));
    // Freeing the clauses and lists and resetting the manager are kept out of the measured time;
    // the reset must come before the next conversion starts.
    state.PauseTiming();
    clauses = (size_t)Slist_get_size(cl);
    while (!Slist_is_empty(cl)) std::free(Slist_pop(cl));
    Slist_destroy(cl);
    Slist_destroy(vars);
    Rbc_ManagerReset(m);
    state.ResumeTiming();
  }
  state.counters["vertices/s"] =
      benchmark::Counter((double)verts * (double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["clauses"] = (double)clauses;
  Rbc_ManagerFree(m);
}
void BM_ConvertTseitin(benchmark::State &state) { convert_kernel(state, RBC_TSEITIN_CONVERSION); }
void BM_ConvertSheridan(benchmark::State &state) { convert_kernel(state, RBC_SHERIDAN_CONVERSION); }
BENCHMARK(BM_ConvertTseitin)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertSheridan)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);

void BM_ShiftCounter(benchmark::State &state)
{
  Rbc_Manager *m = Rbc_ManagerAlloc(g_fw->env(), 0);
  Builder b{m};
  Rbc f = counter(b, 16, counter_steps(state.range(0)), 1);
  long verts = vertices_under(f);
  int shift = 0;
  // Each iteration shifts by a new multiple of 100000, so it cannot simply find an earlier result
  // again. The larger circuit has 16 + 1562 * 17 = 26570 variables, fewer than the step, so the
  // shifted index ranges do not overlap.
  for (auto _ : state) benchmark::DoNotOptimize(Rbc_Shift(m, f, ++shift * 100000));
  state.counters["vertices/s"] =
      benchmark::Counter((double)verts * (double)state.iterations(), benchmark::Counter::kIsRate);
  Rbc_ManagerFree(m);
}
BENCHMARK(BM_ShiftCounter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---- Peers -------------------------------------------------------------------------

std::string find_program(const char *name)
{
  const char *path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The bound is <= and end falls back to the length, so the last directory, which has no colon
  // after it, is searched too. The first match wins; an empty result means the program is absent.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string c = dirs.substr(start, end - start) + "/" + name;
    if (access(c.c_str(), X_OK) == 0) return c;
    start = end + 1;
  }
  return "";
}

// Runs a program (argument vector, no shell) with its standard output in a
// file; the exit code, or -1.
int run(const std::vector<std::string> &args, const std::string &out)
{
  // posix_spawn takes an array of non-const char pointers, so the arguments are copied into
  // writable strings that outlive the call. It does not search PATH, so args[0] must be a path
  // such as find_program returns.
  std::vector<std::string> copy = args;
  std::vector<char *> argv;
  for (auto &a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The file is truncated on every run, so it holds the output of the latest run only. Standard
  // error is discarded.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // A child killed by a signal gives -1, like one that did not start, so it cannot be taken for an
  // exit code.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string temp_name(const char *suffix)
{
  // mkstemp wants the XXXXXX at the end of the name, so the suffix is added by a rename. The
  // caller removes the file; an empty name means none could be made.
  char name[] = "/tmp/qorvy_bench_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return "";
  close(fd);
  std::string with = std::string(name) + suffix;
  std::rename(name, with.c_str());
  return with;
}

void write_dimacs(const std::string &file, const Cnf &c, bool withLiteral)
{
  FILE *f = std::fopen(file.c_str(), "w");
  // The header must announce the exact number of clauses, including the unit clause for the root
  // literal if it is written.
  std::fprintf(f, "p cnf %d %zu\n", c.maxVar, c.clauses.size() + (withLiteral ? 1 : 0));
  for (const auto &cl : c.clauses) {
    for (int l : cl) std::fprintf(f, "%d ", l);
    std::fprintf(f, "0\n");
  }
  if (withLiteral) std::fprintf(f, "%d 0\n", c.literal);
  std::fclose(f);
}

// Reads a DIMACS header's variable count.
int dimacs_vars(const std::string &file, long *clauses)
{
  FILE *f = std::fopen(file.c_str(), "r");
  if (f == nullptr) return -1;
  char line[4096];
  // The result stays -1 if the file cannot be opened or has no header, which peer_table takes as
  // berkeley-abc having written no CNF.
  int vars = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (line[0] == 'p') {
      std::sscanf(line, "p cnf %d %ld", &vars, clauses);
      break;
    }
  }
  std::fclose(f);
  return vars;
}

// The codes are the usual exit codes of SAT solvers: 10 for satisfiable, 20 for unsatisfiable.
// model is filled only for 10.
struct Verdict {
  int code = -1;  // 10, 20, or -1
  double seconds = 0;
  std::vector<int> model;
};

// CaDiCaL on a file, best wall time of `runs` runs; the model of the last.
Verdict cadical(const std::string &program, const std::string &file, int runs)
{
  Verdict v;
  std::string out = temp_name(".out");
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    v.code = run({program, "-q", file}, out);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    // best is a minimum, so in practice this stops after a first run of more than 3 s; once a run
    // was shorter, all runs are made.
    if (best > 3) break;  // long runs vary little
  }
  v.seconds = best;
  if (v.code == 10) {
    FILE *f = std::fopen(out.c_str(), "r");
    char word[64];
    bool inValues = false;
    // Read word by word: "v" starts values, which may span several lines, and "s" ends them until
    // the next "v". "v 1 -2 0" gives 1 and -2; the closing 0 is dropped.
    while (f != nullptr && std::fscanf(f, "%63s", word) == 1) {
      if (std::strcmp(word, "v") == 0) {
        inValues = true;
        continue;
      }
      if (std::strcmp(word, "s") == 0) {
        inValues = false;
        continue;
      }
      if (inValues) {
        int l = std::atoi(word);
        if (l != 0) v.model.push_back(l);
      }
    }
    if (f != nullptr) std::fclose(f);
  }
  std::remove(out.c_str());
  return v;
}

// Evaluation by the vertices' meaning.
bool eval(Rbc f, const std::unordered_map<int, bool> &values)
{
  std::unordered_map<Dag_Vertex *, bool> memo;
  // Post order without recursion. A vertex is first popped unexpanded and pushed again beneath its
  // sons; at the second pop their values are in memo. One reached through several parents is
  // evaluated once.
  std::vector<std::pair<Dag_Vertex *, bool>> stack = {{Dag_VertexGetRef(f), false}};
  while (!stack.empty()) {
    auto [v, expanded] = stack.back();
    stack.pop_back();
    if (memo.count(v) != 0) continue;
    if (!expanded && v->numSons > 0) {
      stack.push_back({v, true});
      for (int i = 0; i < v->numSons; ++i) stack.push_back({Dag_VertexGetRef(v->outList[i]), false});
      continue;
    }
    // A mark on an edge negates the son's value, which the inequality of the two truth values
    // expresses. The root's own mark is applied the same way at the end.
    auto son = [&](int i) {
      return memo.at(Dag_VertexGetRef(v->outList[i])) != (Dag_VertexIsSet(v->outList[i]) != 0);
    };
    bool r = false;
    switch (v->symbol) {
      case RBCTOP: r = true; break;
      case RBCVAR: {
        // A variable without a value in the model counts as false.
        auto it = values.find((int)v->data);
        r = it != values.end() && it->second;
        break;
      }
      case RBCAND: r = son(0) && son(1); break;
      case RBCIFF: r = son(0) == son(1); break;
      case RBCITE: r = son(0) ? son(1) : son(2); break;
    }
    memo[v] = r;
  }
  return memo.at(Dag_VertexGetRef(f)) != (Dag_VertexIsSet(f) != 0);
}

// The circuit as binary AIGER: its variables as inputs in index order, IFF
// and ITE as three AND gates each, one output.
std::vector<int> write_aiger(const std::string &file, Rbc f)
{
  // Post order of the vertices.
  std::vector<Dag_Vertex *> order;
  // The sorted variable indices are also the return value: position i is AIGER input i + 1, which
  // the caller needs to map a model back.
  std::vector<int> inputs;
  {
    std::unordered_map<Dag_Vertex *, bool> seen;
    std::vector<std::pair<Dag_Vertex *, bool>> stack = {{Dag_VertexGetRef(f), false}};
    while (!stack.empty()) {
      auto [v, expanded] = stack.back();
      stack.pop_back();
      if (expanded) {
        // A vertex is appended after all its sons, so each gate gets a higher number than its
        // operands. The binary format requires that, and the differences written below rely on it.
        order.push_back(v);
        continue;
      }
      if (!seen.emplace(v, true).second) continue;
      stack.push_back({v, true});
      for (int i = v->numSons - 1; i >= 0; --i) stack.push_back({Dag_VertexGetRef(v->outList[i]), false});
    }
  }
  for (Dag_Vertex *v : order)
    if (v->symbol == RBCVAR) inputs.push_back((int)v->data);
  std::sort(inputs.begin(), inputs.end());
  std::unordered_map<int, unsigned> inputLit;
  // An AIGER literal is twice the variable number, plus one if negated. Binary files do not list
  // the inputs, which must therefore be exactly 2, 4, 6 and so on.
  for (size_t i = 0; i < inputs.size(); ++i) inputLit[inputs[i]] = 2 * (unsigned)(i + 1);
  unsigned next = (unsigned)inputs.size() + 1;
  std::vector<std::pair<unsigned, unsigned>> gates;  // rhs0, rhs1 of each AND
  std::unordered_map<Dag_Vertex *, unsigned> lit;
  auto edge = [&](Rbc e) { return lit.at(Dag_VertexGetRef(e)) ^ (unsigned)Dag_VertexIsSet(e); };
  // Gates are numbered in the order they are added, directly after the inputs. The writing loop
  // counts lhs up in the same order, so gates must not be reordered.
  auto gate = [&](unsigned a, unsigned b) {
    gates.push_back({a, b});
    return 2 * next++;
  };
  for (Dag_Vertex *v : order) {
    switch (v->symbol) {
      // Literal 1 is AIGER's constant true, and 0 is false.
      case RBCTOP: lit[v] = 1; break;
      case RBCVAR: lit[v] = inputLit.at((int)v->data); break;
      case RBCAND: lit[v] = gate(edge(v->outList[0]), edge(v->outList[1])); break;
      case RBCIFF: {
        unsigned a = edge(v->outList[0]), b = edge(v->outList[1]);
        unsigned both = gate(a, b), neither = gate(a ^ 1, b ^ 1);
        // A disjunction made from AND and negation: not (not both and not neither) is true when a
        // and b agree. ITE below joins its two branches in the same way.
        lit[v] = gate(both ^ 1, neither ^ 1) ^ 1;
        break;
      }
      case RBCITE: {
        unsigned c = edge(v->outList[0]), t = edge(v->outList[1]), e = edge(v->outList[2]);
        unsigned ct = gate(c, t), ce = gate(c ^ 1, e);
        lit[v] = gate(ct ^ 1, ce ^ 1) ^ 1;
        break;
      }
    }
  }
  unsigned out = edge(f);
  FILE *fp = std::fopen(file.c_str(), "wb");
  // The header gives the highest variable, then the numbers of inputs, latches, outputs and AND
  // gates. The output literal follows on a line of its own, and the gates come after it in binary.
  std::fprintf(fp, "aig %u %zu 0 1 %zu\n%u\n", next - 1, inputs.size(), gates.size(), out);
  // Seven bits per byte, lowest first, with the high bit set on all but the last byte: 300 is
  // written as 0xAC 0x02.
  auto put = [fp](unsigned x) {
    while (x & ~0x7fu) {
      std::fputc((int)((x & 0x7f) | 0x80), fp);
      x >>= 7;
    }
    std::fputc((int)x, fp);
  };
  unsigned lhs = 2 * ((unsigned)inputs.size() + 1);
  for (auto [a, b] : gates) {
    // Each gate is stored as two differences, which must not be negative, so the larger operand
    // comes first. With two inputs, the first gate 6 = 2 AND 4 is written as 6 - 4 = 2 and 4 - 2 =
    // 2.
    unsigned r0 = std::max(a, b), r1 = std::min(a, b);
    put(lhs - r0);
    put(r0 - r1);
    lhs += 2;
  }
  std::fclose(fp);
  return inputs;
}

struct Row {
  std::string name;
  long vertices;
  double buildSeconds;
  long calls;
  size_t tseitinClauses, sheridanClauses, abcClauses;
  double tseitinConv, sheridanConv;
  // -1 marks a time that was not measured; the summary uses only rows with a positive berkeley-abc
  // time.
  double tTseitin = -1, tSheridan = -1, tAbc = -1;
  int answer = 0;
};

bool g_failed = false;

// Records the failure and returns, so the remaining circuits are still run; main turns the flag
// into the exit status.
void fail(const std::string &what)
{
  std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  g_failed = true;
}

// m must be the manager that converted f, because it holds the numbering that maps CNF variables
// back. A negative index means that the CNF variable belongs to no circuit variable, so its value
// is skipped.
void check_model(const std::string &what, Rbc_Manager *m, Rbc f, const std::vector<int> &model)
{
  std::unordered_map<int, bool> values;
  for (int l : model) {
    int index = Rbc_CnfVar2RbcIndex(m, std::abs(l));
    if (index >= 0) values[index] = l > 0;
  }
  if (!eval(f, values)) fail(what + ": a model mapped back does not satisfy the circuit");
}

void peer_table()
{
  std::string cad = find_program("cadical"), abc = find_program("berkeley-abc");
  // Without cadical nothing can be solved and the whole table is left out; without berkeley-abc
  // only its part is.
  if (cad.empty()) {
    std::printf("cadical is not installed: no peer table\n");
    return;
  }
  if (abc.empty()) std::printf("berkeley-abc is not installed: its column stays empty\n");
  struct Spec {
    std::string name;
    Generator gen;
  };
  // The answers in the names follow from the parameters: 2000 steps can reach 1999, and 123456 is
  // even, so the even inputs of the adder chain can sum to it.
  std::vector<Spec> specs = {
      {"counter 16b k=200 sat", [](Builder &b) { return counter(b, 16, 200, 150); }},
      {"counter 12b k=300 unsat", [](Builder &b) { return counter(b, 12, 300, 301); }},
      {"counter 20b k=2000 sat", [](Builder &b) { return counter(b, 20, 2000, 1999); }},
      {"adder 16b k=60 sat", [](Builder &b) { return adder_chain(b, 16, 60, 1000); }},
      {"adder 16b k=60 unsat", [](Builder &b) { return adder_chain(b, 16, 60, 1001); }},
      {"adder 32b k=400 sat", [](Builder &b) { return adder_chain(b, 32, 400, 123456); }},
      {"mult miter 6b unsat", [](Builder &b) { return multiplier_miter(b, 6); }},
      {"mult miter 7b unsat", [](Builder &b) { return multiplier_miter(b, 7); }},
      {"mult miter 8b unsat", [](Builder &b) { return multiplier_miter(b, 8); }},
      {"mult miter 9b unsat", [](Builder &b) { return multiplier_miter(b, 9); }},
  };
  std::vector<Row> rows;
  for (const Spec &s : specs) {
    Row row;
    row.name = s.name;
    // One manager per algorithm, so each CNF is numbered from scratch.
    Rbc_Manager *mt = Rbc_ManagerAlloc(g_fw->env(), 0);
    Problem pt = build(mt, s.name, s.gen);
    row.vertices = vertices_under(pt.root);
    row.buildSeconds = pt.buildSeconds;
    row.calls = pt.calls;
    Cnf ct = convert(mt, pt.root, RBC_TSEITIN_CONVERSION);
    Rbc_Manager *ms = Rbc_ManagerAlloc(g_fw->env(), 0);
    Problem ps = build(ms, s.name, s.gen);
    Cnf cs = convert(ms, ps.root, RBC_SHERIDAN_CONVERSION);
    // One more for the unit clause that asserts the root literal, so the count matches the file
    // given to cadical.
    row.tseitinClauses = ct.clauses.size() + 1;
    row.sheridanClauses = cs.clauses.size() + 1;
    row.tseitinConv = ct.seconds;
    row.sheridanConv = cs.seconds;
    if (cs.clauses.size() > ct.clauses.size())
      std::printf("note: %s: sheridan gives more clauses than tseitin\n", s.name.c_str());
    int runs = 3;

    std::string ft = temp_name(".cnf"), fs = temp_name(".cnf");
    write_dimacs(ft, ct, true);
    write_dimacs(fs, cs, true);
    Verdict vt = cadical(cad, ft, runs), vs = cadical(cad, fs, runs);
    row.tTseitin = vt.seconds;
    row.tSheridan = vs.seconds;
    // Two failed runs would both give -1 and so agree, which is why missing answers are tested
    // separately.
    if (vt.code < 0 || vs.code < 0) fail(s.name + ": cadical did not answer");
    if (vt.code != vs.code) fail(s.name + ": tseitin and sheridan CNFs disagree");
    row.answer = vs.code;
    if (vt.code == 10) check_model(s.name + " (tseitin)", mt, pt.root, vt.model);
    if (vs.code == 10) check_model(s.name + " (sheridan)", ms, ps.root, vs.model);

    if (!abc.empty()) {
      std::string aig = temp_name(".aig"), fa = temp_name(".cnf"), log = temp_name(".log");
      // The inputs come from ps.root, so the model must later be evaluated on that same circuit.
      std::vector<int> inputs = write_aiger(aig, ps.root);
      int rc = run({abc, "-c", "read " + aig + "; strash; &get; &write_cnf " + fa}, log);
      long abcClauses = 0;
      int abcVars = dimacs_vars(fa, &abcClauses);
      if (rc != 0 || abcVars < 0) {
        fail(s.name + ": berkeley-abc wrote no CNF");
      } else {
        row.abcClauses = (size_t)abcClauses;
        Verdict va = cadical(cad, fa, runs);
        row.tAbc = va.seconds;
        if (va.code != vs.code) fail(s.name + ": berkeley-abc's CNF disagrees");
        if (va.code == 10) {
          // Inputs are the last variables, in order.
          std::unordered_map<int, bool> values;
          // With 100 variables and 3 inputs, first is 98: variable 99 gives k = 1, the second
          // input. Lower variables give a negative k and are skipped.
          int first = abcVars - (int)inputs.size() + 1;
          for (int l : va.model) {
            int k = std::abs(l) - first;
            if (k >= 0 && k < (int)inputs.size()) values[inputs[(size_t)k]] = l > 0;
          }
          if (!eval(ps.root, values)) fail(s.name + ": berkeley-abc's model does not satisfy the circuit");
        }
      }
      std::remove(aig.c_str());
      std::remove(fa.c_str());
      std::remove(log.c_str());
    }
    std::remove(ft.c_str());
    std::remove(fs.c_str());
    // Freed only now, since the model checks need both the circuits and the managers' numberings.
    Rbc_ManagerFree(mt);
    Rbc_ManagerFree(ms);
    rows.push_back(row);
  }

  std::printf("\n%-26s %9s %10s %9s %9s %9s %8s %8s %9s %9s %9s %7s %s\n", "circuit", "vertices",
              "constr/s", "tseitin", "sheridan", "abc", "conv-t", "conv-s", "cad-t", "cad-s",
              "cad-abc", "s/abc", "answer");
  // Runs of a few tenths of a second mostly time the process start: the
  // worst row counts only runs of half a second or more.
  double worst = 0, sumS = 0, sumAbc = 0;
  bool fewer = true;
  for (const Row &r : rows) {
    double ratio = r.tAbc > 0 ? r.tSheridan / r.tAbc : 0;
    // A time ratio means little for short runs, so they count only in the sums, where long runs
    // dominate.
    if (r.tAbc >= 0.5) worst = std::max(worst, ratio);
    if (r.tAbc > 0) {
      sumS += r.tSheridan;
      sumAbc += r.tAbc;
    }
    fewer = fewer && r.sheridanClauses <= r.tseitinClauses;
    std::printf("%-26s %9ld %10.3g %9zu %9zu %9zu %7.3fs %7.3fs %8.3fs %8.3fs %8.3fs %7.2f %s\n",
                r.name.c_str(), r.vertices, (double)r.calls / r.buildSeconds, r.tseitinClauses,
                r.sheridanClauses, r.abcClauses, r.tseitinConv, r.sheridanConv, r.tTseitin,
                r.tSheridan, r.tAbc, ratio, r.answer == 10 ? "sat" : r.answer == 20 ? "unsat" : "?");
  }
  std::printf("\nsheridan never more clauses than tseitin: %s\n", fewer ? "yes" : "NO");
  if (sumAbc > 0) {
    std::printf("cadical on sheridan / on berkeley-abc's CNF: worst row of 0.5 s or more %.2f, "
                "all rows together %.2f (target 1.2)\n",
                worst, sumS / sumAbc);
  }
}

}  // namespace

int main(int argc, char **argv)
{
  bool peers = true;
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    // The option is taken out here because Google Benchmark does not know it; the other arguments
    // go to Initialize.
    if (std::strcmp(argv[i], "--no-peers") == 0) peers = false;
    else args.push_back(argv[i]);
  }
  int n = (int)args.size();
  qorvy_test::FrameworkEnv fw;
  // The framework must be up before any kernel allocates a manager, and comes down only after the
  // peer table, which uses it too.
  fw.up<qorvy_test::kCoreLayer>();
  g_fw = &fw;
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (peers) peer_table();
  g_fw = nullptr;
  fw.down();
  return g_failed ? 1 : 0;
}
