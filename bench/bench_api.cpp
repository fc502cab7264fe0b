// The solver's C interface against z3's C interface on the same work:
// building 10^6 hash-consed Boolean and bit-vector terms (the second half
// repeats the first), and 10^4 small incremental Boolean queries, each
// pushed, asserted, solved and popped over a slowly growing base. The term
// kernel is also run on the term manager directly, which shows what the
// handle conversion and the error guard cost. The incremental loop reports
// its time in term building, assertion (the environment's queue) and
// checks (pipeline and engine), plainly and with the SMT-LIB 2 call trace
// (mode 1) written to a scratch file. Every answer of the two solvers (and
// of the traced run) is compared
// at the end; a difference fails the run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <cstdio>
#include <random>
#include <vector>

#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"

#ifdef QORVY_HAVE_LIBZ3
#include <z3.h>
#endif

namespace {

constexpr int kConstants = 1000;

// One construction step: its operator and two operand positions drawn from
// the pools as they stand.
struct Step {
  // Operators 0 to 3 add to the Boolean pool and 4 to 7 to the bit-vector pool. The builders must
  // keep the same numbering, or they would no longer do the same work.
  int op;
  // These are raw 32-bit draws, reduced modulo the pool size only when the step runs, because the
  // pool grows as steps are applied.
  std::uint32_t a, b;
};

// The fixed seed makes the sequence repeatable, and the braced initialiser evaluates its draws
// from left to right, so op, a and b always come from the same positions of the random stream.
std::vector<Step> make_steps(std::size_t n, std::uint32_t seed)
{
  std::mt19937 rng(seed);
  std::vector<Step> steps(n);
  for (auto& s : steps) s = Step{static_cast<int>(rng() % 8), static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(rng())};
  return steps;
}

// Runs the steps twice over pools of Boolean and 32-bit terms; the second
// run rebuilds every term of the first.
template <class Build>
std::size_t run_steps(const std::vector<Step>& steps, Build&& build)
{
  std::size_t made = 0;
  for (int pass = 0; pass < 2; ++pass) {
    // Positions depend on the pool sizes, so the second pass must start from the same pools as the
    // first. Without the reset it would pick other operands and build new terms instead of finding
    // existing ones.
    build.reset_pools();
    for (const Step& s : steps) {
      build(s);
      ++made;
    }
  }
  return made;
}

// Through the C interface.
struct ZolvTerms {
  // A builder for run_steps. The vectors ending in 0 keep the starting constants, and the other
  // two are the working pools that grow during a pass.
  zolv_env env;
  std::vector<zolv_term> bools0, bvs0, bools, bvs;
  explicit ZolvTerms(zolv_env e) : env(e)
  {
    zolv_type b = zolv_get_bool_type(env), w = zolv_get_bv_type(env, 32);
    for (int i = 0; i < kConstants; ++i) {
      bools0.push_back(zolv_make_constant(env, zolv_declare_function(env, ("b" + std::to_string(i)).c_str(), b)));
      bvs0.push_back(zolv_make_constant(env, zolv_declare_function(env, ("w" + std::to_string(i)).c_str(), w)));
    }
  }
  void reset_pools()
  {
    bools = bools0;
    bvs = bvs0;
  }
  void operator()(const Step& s)
  {
    // All four operands are fetched whatever the operator, so neither pool may be empty. A draw of
    // 2500 picks position 500 in a pool of 1000, but position 498 once the pool holds 1001 terms.
    zolv_term x = bools[s.a % bools.size()], y = bools[s.b % bools.size()];
    zolv_term u = bvs[s.a % bvs.size()], v = bvs[s.b % bvs.size()];
    switch (s.op) {
      case 0: bools.push_back(zolv_make_and(env, x, y)); break;
      case 1: bools.push_back(zolv_make_or(env, x, y)); break;
      case 2: bools.push_back(zolv_make_not(env, x)); break;
      case 3: bools.push_back(zolv_make_bv_ult(env, u, v)); break;
      case 4: bvs.push_back(zolv_make_bv_plus(env, u, v)); break;
      case 5: bvs.push_back(zolv_make_bv_and(env, u, v)); break;
      case 6: bvs.push_back(zolv_make_bv_xor(env, u, v)); break;
      default: bvs.push_back(zolv_make_bv_times(env, u, v)); break;
    }
  }
};

// The same on the term manager, no handles.
struct ManagerTerms {
  // This is the manager inside the given environment, so the environment must outlive the builder.
  zolv::TermManager* m;
  std::vector<const zolv::Term*> bools0, bvs0, bools, bvs;
  // The starting constants are taken over from a builder of the C interface, in the same order, so
  // that equal steps select the same operands on both routes. The names argument is read only
  // here.
  explicit ManagerTerms(zolv_env env, const ZolvTerms& names) : m(zolv::api::mgr_of(env))
  {
    for (zolv_term t : names.bools0) bools0.push_back(zolv::api::term_of(t));
    for (zolv_term t : names.bvs0) bvs0.push_back(zolv::api::term_of(t));
  }
  void reset_pools()
  {
    bools = bools0;
    bvs = bvs0;
  }
  void operator()(const Step& s)
  {
    const zolv::Term *x = bools[s.a % bools.size()], *y = bools[s.b % bools.size()];
    const zolv::Term *u = bvs[s.a % bvs.size()], *v = bvs[s.b % bvs.size()];
    // The cases match those of ZolvTerms one for one, and each adds a single term to the same
    // pool, which keeps the pool sizes in step.
    switch (s.op) {
      case 0: bools.push_back(m->make_and(x, y)); break;
      case 1: bools.push_back(m->make_or(x, y)); break;
      case 2: bools.push_back(m->make_not(x)); break;
      case 3: bools.push_back(m->make_bv_ult(u, v)); break;
      case 4: bvs.push_back(m->make_bv_add(u, v)); break;
      case 5: bvs.push_back(m->make_bv_and(u, v)); break;
      case 6: bvs.push_back(m->make_bv_xor(u, v)); break;
      default: bvs.push_back(m->make_bv_mul(u, v)); break;
    }
  }
};

// Owns a configuration and the environment created from it, and releases both when it goes out of
// scope.
struct EnvHolder {
  EnvHolder() : cfg(zolv_create_config()), env(zolv_create_env(cfg)) {}
  // With an SMT-LIB 2 trace (global declarations) into trace_file.
  explicit EnvHolder(const std::string& trace_file) : cfg(zolv_create_config())
  {
    // The trace options are set on the configuration before the environment is created from it,
    // which is why env is assigned in the body and not in the initialiser list.
    zolv_set_option(cfg, "debug.api_call_trace", "1");
    zolv_set_option(cfg, "debug.api_call_trace_filename", trace_file.c_str());
    env = zolv_create_env(cfg);
  }
  ~EnvHolder()
  {
    // Teardown runs in reverse order of creation: the environment goes before its configuration.
    zolv_destroy_env(env);
    zolv_destroy_config(cfg);
  }
  // cfg must stay declared before env: members are initialised in declaration order, and the first
  // constructor creates env from cfg.
  zolv_config cfg;
  zolv_env env;
};

void BM_TermsZolv(benchmark::State& state)
{
  // Half the requested count is generated because run_steps goes through the steps twice: an
  // argument of 1000000 gives 500000 steps and 1000000 constructions. The other term benchmarks
  // use the same seed, so they build the same sequence.
  auto steps = make_steps(static_cast<std::size_t>(state.range(0)) / 2, 76);
  std::size_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The environment is on the heap so that it can be deleted while the timer is paused; only the
    // term construction is meant to be measured.
    auto* h = new EnvHolder();
    ZolvTerms build(h->env);
    state.ResumeTiming();
    made += run_steps(steps, build);
    state.PauseTiming();
    delete h;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(made));
}
BENCHMARK(BM_TermsZolv)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TermsManager(benchmark::State& state)
{
  auto steps = make_steps(static_cast<std::size_t>(state.range(0)) / 2, 76);
  std::size_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* h = new EnvHolder();
    // The constants are declared through the C interface with the timer paused, and the timed part
    // then works on the manager's own terms.
    ZolvTerms names(h->env);
    ManagerTerms build(h->env, names);
    state.ResumeTiming();
    made += run_steps(steps, build);
    state.PauseTiming();
    delete h;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(made));
}
BENCHMARK(BM_TermsManager)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The incremental queries: a base of random 3-clauses over kVars atoms that
// grows by one clause every kGrowEvery queries, and per query a pushed
// point with kPerQuery random clauses, a check and a pop.
constexpr int kVars = 60;
constexpr int kPerQuery = 12;
constexpr int kGrowEvery = 20;

// A clause of three literals: v holds atom indices below kVars, and neg tells which of them are
// negated. The same atom may occur more than once.
struct Lit3 {
  int v[3];
  bool neg[3];
};

std::vector<Lit3> make_clauses(std::size_t n, std::uint32_t seed)
{
  std::mt19937 rng(seed);
  std::vector<Lit3> out(n);
  for (auto& c : out)
    for (int k = 0; k < 3; ++k) {
      c.v[k] = static_cast<int>(rng() % kVars);
      c.neg[k] = rng() % 2;
    }
  return out;
}

// Entry 0 holds this solver's untraced answers and entry 1 those of z3, one per query in query
// order. A vector stays empty when its benchmark did not run, which main uses to decide what can
// be compared.
std::vector<int> g_answers[2];
std::vector<int> g_traced_answers;

void BM_IncrementalZolv(benchmark::State& state)
{
  std::size_t queries = static_cast<std::size_t>(state.range(0));
  // The seeds and counts here must equal those in BM_IncrementalZ3, since main compares the
  // answers position by position.
  auto clauses = make_clauses(queries * kPerQuery, 7601);
  // The extra clause covers query counts that are not a multiple of kGrowEvery: 10 queries give 10
  // / 20 = 0, yet query 0 already needs one.
  auto growth = make_clauses(queries / kGrowEvery + 1, 7602);
  using Clock = std::chrono::steady_clock;
  double build_s = 0, assert_s = 0, solve_s = 0;
  // Arg 1: with the SMT-LIB 2 call trace (mode 1) into a scratch file.
  const bool traced = state.range(1) != 0;
  // This has to be a writable array, as mkstemp replaces the X characters in place with the name
  // it has chosen.
  char trace_name[] = "/tmp/qorvy_bench_trace_XXXXXX";
  if (traced) {
    int fd = mkstemp(trace_name);
    // Only the name is passed on to the environment, so the descriptor is closed at once.
    if (fd >= 0) close(fd);
  }
  for (auto _ : state) {
    std::unique_ptr<EnvHolder> holder = traced ? std::make_unique<EnvHolder>(trace_name) : std::make_unique<EnvHolder>();
    EnvHolder& h = *holder;
    zolv_env env = h.env;
    std::vector<zolv_term> atoms;
    for (int i = 0; i < kVars; ++i)
      atoms.push_back(zolv_make_constant(env, zolv_declare_function(env, ("a" + std::to_string(i)).c_str(), zolv_get_bool_type(env))));
    // The disjunction is folded from false, so each clause takes three calls to make_or, plus one
    // to make_not per negated literal.
    auto clause = [&](const Lit3& c) {
      zolv_term t = zolv_make_false(env);
      for (int k = 0; k < 3; ++k) t = zolv_make_or(env, t, c.neg[k] ? zolv_make_not(env, atoms[c.v[k]]) : atoms[c.v[k]]);
      return t;
    };
    std::vector<int>& answers = traced ? g_traced_answers : g_answers[0];
    // Cleared on each iteration, so the vector holds the answers of one run only.
    answers.clear();
    std::vector<zolv_term> query(kPerQuery);
    for (std::size_t q = 0; q < queries; ++q) {
      auto t0 = Clock::now();
      // The base clause is asserted before the push and therefore survives the pop. It is added at
      // queries 0, 20, 40 and so on, and its time counts as building.
      if (q % kGrowEvery == 0) zolv_assert_formula(env, clause(growth[q / kGrowEvery]));
      // Each query uses its own block of clauses; query 3 takes numbers 36 to 47.
      for (int k = 0; k < kPerQuery; ++k) query[k] = clause(clauses[q * kPerQuery + k]);
      auto t1 = Clock::now();
      zolv_push_backtrack_point(env);
      // These assertions lie above the backtrack point, so the pop below removes them and the next
      // query sees just the base.
      for (zolv_term t : query) zolv_assert_formula(env, t);
      auto t2 = Clock::now();
      answers.push_back(zolv_solve(env));
      zolv_pop_backtrack_point(env);
      auto t3 = Clock::now();
      build_s += std::chrono::duration<double>(t1 - t0).count();
      assert_s += std::chrono::duration<double>(t2 - t1).count();
      solve_s += std::chrono::duration<double>(t3 - t2).count();
    }
  }
  // The holder was destroyed at the end of the loop body, so the environment is gone before its
  // trace file is removed.
  if (traced) unlink(trace_name);
  state.counters["build_s"] = build_s / static_cast<double>(state.iterations());
  state.counters["assert_s"] = assert_s / static_cast<double>(state.iterations());
  state.counters["check_pop_s"] = solve_s / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(queries * state.iterations()));
}
BENCHMARK(BM_IncrementalZolv)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef QORVY_HAVE_LIBZ3
// The counterpart of ZolvTerms, with the same names, sorts and operator numbers. The plain vectors
// of Z3_ast need no reference counts because the context comes from Z3_mk_context, which keeps the
// terms itself.
struct Z3Terms {
  Z3_context ctx;
  std::vector<Z3_ast> bools0, bvs0, bools, bvs;
  explicit Z3Terms(Z3_context c) : ctx(c)
  {
    Z3_sort b = Z3_mk_bool_sort(ctx), w = Z3_mk_bv_sort(ctx, 32);
    for (int i = 0; i < kConstants; ++i) {
      bools0.push_back(Z3_mk_const(ctx, Z3_mk_string_symbol(ctx, ("b" + std::to_string(i)).c_str()), b));
      bvs0.push_back(Z3_mk_const(ctx, Z3_mk_string_symbol(ctx, ("w" + std::to_string(i)).c_str()), w));
    }
  }
  void reset_pools()
  {
    bools = bools0;
    bvs = bvs0;
  }
  void operator()(const Step& s)
  {
    Z3_ast x = bools[s.a % bools.size()], y = bools[s.b % bools.size()];
    Z3_ast u = bvs[s.a % bvs.size()], v = bvs[s.b % bvs.size()];
    Z3_ast xy[2] = {x, y};
    switch (s.op) {
      case 0: bools.push_back(Z3_mk_and(ctx, 2, xy)); break;
      case 1: bools.push_back(Z3_mk_or(ctx, 2, xy)); break;
      case 2: bools.push_back(Z3_mk_not(ctx, x)); break;
      case 3: bools.push_back(Z3_mk_bvult(ctx, u, v)); break;
      case 4: bvs.push_back(Z3_mk_bvadd(ctx, u, v)); break;
      case 5: bvs.push_back(Z3_mk_bvand(ctx, u, v)); break;
      case 6: bvs.push_back(Z3_mk_bvxor(ctx, u, v)); break;
      default: bvs.push_back(Z3_mk_bvmul(ctx, u, v)); break;
    }
  }
};

void BM_TermsZ3(benchmark::State& state)
{
  auto steps = make_steps(static_cast<std::size_t>(state.range(0)) / 2, 76);
  std::size_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Z3_config cfg = Z3_mk_config();
    Z3_context ctx = Z3_mk_context(cfg);
    Z3_del_config(cfg);
    {
      // The inner block ends the builder while the timer is paused and before the context that its
      // terms belong to is deleted.
      Z3Terms build(ctx);
      state.ResumeTiming();
      made += run_steps(steps, build);
      state.PauseTiming();
    }
    Z3_del_context(ctx);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(made));
}
BENCHMARK(BM_TermsZ3)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_IncrementalZ3(benchmark::State& state)
{
  std::size_t queries = static_cast<std::size_t>(state.range(0));
  auto clauses = make_clauses(queries * kPerQuery, 7601);
  auto growth = make_clauses(queries / kGrowEvery + 1, 7602);
  for (auto _ : state) {
    Z3_config cfg = Z3_mk_config();
    Z3_context ctx = Z3_mk_context(cfg);
    Z3_del_config(cfg);
    Z3_solver s = Z3_mk_simple_solver(ctx);
    // Solvers are reference counted even in a context that manages its terms, so this reference
    // must be held until the matching release before the context is deleted.
    Z3_solver_inc_ref(ctx, s);
    std::vector<Z3_ast> atoms;
    for (int i = 0; i < kVars; ++i)
      atoms.push_back(Z3_mk_const(ctx, Z3_mk_string_symbol(ctx, ("a" + std::to_string(i)).c_str()), Z3_mk_bool_sort(ctx)));
    auto clause = [&](const Lit3& c) {
      Z3_ast lits[3];
      for (int k = 0; k < 3; ++k) lits[k] = c.neg[k] ? Z3_mk_not(ctx, atoms[c.v[k]]) : atoms[c.v[k]];
      return Z3_mk_or(ctx, 3, lits);
    };
    std::vector<int>& answers = g_answers[1];
    answers.clear();
    for (std::size_t q = 0; q < queries; ++q) {
      // As on the other side, the growing base is asserted outside the pushed scope, so it
      // accumulates from query to query.
      if (q % kGrowEvery == 0) Z3_solver_assert(ctx, s, clause(growth[q / kGrowEvery]));
      Z3_solver_push(ctx, s);
      for (int k = 0; k < kPerQuery; ++k) Z3_solver_assert(ctx, s, clause(clauses[q * kPerQuery + k]));
      Z3_lbool r = Z3_solver_check(ctx, s);
      // The result is mapped to 1, 0 or -1 so that it can be compared directly with the integers
      // stored from zolv_solve. An undecided check counts as a difference unless the other side
      // stored -1 too.
      answers.push_back(r == Z3_L_TRUE ? 1 : r == Z3_L_FALSE ? 0 : -1);
      Z3_solver_pop(ctx, s, 1);
    }
    Z3_solver_dec_ref(ctx, s);
    Z3_del_context(ctx);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(queries * state.iterations()));
}
BENCHMARK(BM_IncrementalZ3)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags it knows from argv, so whatever is left is an unknown argument
  // and stops the program before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
#ifndef QORVY_HAVE_LIBZ3
  std::fprintf(stderr, "z3's library is not installed: its side was skipped\n");
#endif
  // A comparison is made only when both sides have answers, so running a subset of the benchmarks
  // does not count as a mismatch.
  if (!g_answers[0].empty() && !g_traced_answers.empty() && g_answers[0] != g_traced_answers) {
    std::fprintf(stderr, "WRONG: the traced incremental answers differ from the untraced ones\n");
    return 1;
  }
  if (!g_answers[0].empty() && !g_answers[1].empty()) {
    if (g_answers[0] != g_answers[1]) {
      std::fprintf(stderr, "WRONG: the incremental answers differ from z3's\n");
      return 1;
    }
    std::size_t sat = 0;
    for (int a : g_answers[0]) sat += a == 1;
    std::fprintf(stderr, "incremental answers agree with z3: %zu queries, %zu satisfiable\n", g_answers[0].size(), sat);
  }
  return 0;
}
