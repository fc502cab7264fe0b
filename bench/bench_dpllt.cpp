// Kernels of the DPLL(T) layer at 10^4..10^6 elements: push and pop of a
// backtrack point over a large clause database, atoms told to the theory
// manager, polarities of a large formula. Each should grow linearly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/polaritychecker.h"
#include "zolv/theory/theorymanager.h"

namespace {

using zolv::dpll::Lit;
using zolv::dpll::make_lit;

// One push, ten clauses under it, one pop, over n problem clauses.
void BM_PushAddPop(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  zolv::Configuration config;
  zolv::TermManager m;
  zolv::DpllSolver d(&config.dpll, &m);
  zolv::TheoryManager tm(&config.theory, &m, &d);
  d.set_theory_manager(&tm);
  const int vars = n / 4 + 3;
  for (int i = 0; i < vars; ++i) d.new_var();
  std::mt19937 g(1);
  auto random_clause = [&] {
    std::vector<Lit> c;
    for (int k = 0; k < 3; ++k) c.push_back(make_lit(static_cast<int>(g() % static_cast<unsigned>(vars)), g() % 2));
    return c;
  };
  for (int i = 0; i < n; ++i) {
    auto c = random_clause();
    d.add_clause_inplace(c, false, false);
  }
  for (auto _ : state) {
    d.push_backtrack_point();
    for (int i = 0; i < 10; ++i) {
      auto c = random_clause();
      d.add_clause_inplace(c, false, false);
    }
    d.pop_backtrack_point();
  }
  state.SetComplexityN(n);
  if (d.problem_clauses().size() > static_cast<std::size_t>(n))
    state.SkipWithError("clauses of a point survived its pop");
}
BENCHMARK(BM_PushAddPop)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oN);

// n atoms (<= x_i c) made proxies, each told to the manager and its slots.
void BM_TellAtoms(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  // Manual time: only the proxy loop, not the set-up and tear-down.
  for (auto _ : state) {
    zolv::Configuration config;
    zolv::TermManager m;
    zolv::DpllSolver d(&config.dpll, &m);
    zolv::TheoryManager tm(&config.theory, &m, &d);
    d.set_theory_manager(&tm);
    std::vector<const zolv::Term*> atoms;
    const zolv::Term* x = m.make_constant(m.make_symbol("x", m.get_int_type()));
    for (int i = 0; i < n; ++i) atoms.push_back(m.make_leq(x, m.make_number(i)));
    auto start = std::chrono::steady_clock::now();
    int v = 0;
    for (const zolv::Term* a : atoms) d.make_proxy(a, &v);
    benchmark::DoNotOptimize(v);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_TellAtoms)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A balanced and/or/not formula of about n nodes over n/4 atoms.
void BM_PolarityAddFormula(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  zolv::TermManager m;
  std::vector<const zolv::Term*> layer;
  for (int i = 0; i < n / 2; ++i) {
    std::string name = "b";
    name += std::to_string(i);
    layer.push_back(m.make_constant(m.make_symbol(name, m.get_bool_type())));
  }
  std::mt19937 g(3);
  while (layer.size() > 1) {
    std::vector<const zolv::Term*> next;
    for (std::size_t i = 0; i + 1 < layer.size(); i += 2) {
      const zolv::Term* a = g() % 3 == 0 ? m.make_not(layer[i]) : layer[i];
      next.push_back(g() % 2 ? m.make_and(a, layer[i + 1]) : m.make_or(a, layer[i + 1]));
    }
    if (layer.size() % 2) next.push_back(layer.back());
    layer.swap(next);
  }
  for (auto _ : state) {
    zolv::PolarityChecker pc(&m);
    pc.add_formula(layer[0]);
    benchmark::DoNotOptimize(pc(layer[0]));
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_PolarityAddFormula)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
