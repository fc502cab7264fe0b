// The E-graph alone: telling nested applications, merging (a congruence
// cascade and random unions), explaining and backtracking, at 10^4 to 10^6
// terms. Counters: merges per second; time split by phase.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eufsolver.h"

namespace {

using zolv::Term;
namespace euf = zolv::euf;

struct Terms {
  zolv::TermManager m;
  const zolv::DataType* U = m.get_simple_type("U", false);
  const zolv::Symbol* f = m.make_symbol("f", m.get_function_type({U}, U));
  const zolv::Symbol* h = m.make_symbol("h", m.get_function_type({U, U}, U));
  std::vector<const Term*> constants;
  Terms(int n)
  {
    for (int i = 0; i < n; ++i) constants.push_back(m.make_constant(m.make_symbol("c" + std::to_string(i), U)));
  }
};

// f^n(a) = f^n(b) told, then a = b: n congruence merges in one cascade,
// the conflict with the disequality explained, everything undone.
void BM_CongruenceChain(benchmark::State& state)
{
  int n = static_cast<int>(state.range(0));
  Terms t(2);
  const Term* fa = t.constants[0];
  const Term* fb = t.constants[1];
  for (int i = 0; i < n; ++i) {
    fa = t.m.make_term(t.f, {fa});
    fb = t.m.make_term(t.f, {fb});
  }
  const Term* top = t.m.make_equal(fa, fb);
  const Term* base = t.m.make_equal(t.constants[0], t.constants[1]);
  std::uint64_t merges = 0;
  for (auto _ : state) {
    euf::Solver g(&t.m);
    g.tell_atom(top);
    g.tell_atom(base);
    g.push_checkpoint();
    g.push_constraint(base, true);
    g.push_constraint(top, false);
    std::vector<const Term*> out;
    bool nf;
    g.get_conflict(out, nf);
    g.backtrack(1);
    merges += g.get_stats().merges;
  }
  state.counters["merges/s"] = benchmark::Counter(static_cast<double>(merges), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CongruenceChain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Random binary applications over n constants, told; then n/2 random
// equalities between constants merged under checkpoints and backtracked.
void BM_RandomMerges(benchmark::State& state)
{
  int n = static_cast<int>(state.range(0));
  Terms t(n);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, n - 1);
  std::vector<const Term*> apps;
  for (int i = 0; i < n; ++i)
    apps.push_back(t.m.make_term(t.h, {t.constants[static_cast<std::size_t>(pick(rng))], t.constants[static_cast<std::size_t>(pick(rng))]}));
  std::vector<const Term*> eqs;
  for (int i = 0; i < n / 2; ++i)
    eqs.push_back(t.m.make_equal(t.constants[static_cast<std::size_t>(pick(rng))], t.constants[static_cast<std::size_t>(pick(rng))]));
  std::uint64_t merges = 0;
  for (auto _ : state) {
    euf::Solver g(&t.m);
    for (const Term* a : apps) g.tell_atom(t.m.make_equal(a, a == apps[0] ? apps[1] : apps[0]));
    for (const Term* e : eqs) g.tell_atom(e);
    for (std::size_t i = 0; i < eqs.size(); ++i) {
      if (i % 64 == 0) g.push_checkpoint();
      g.push_constraint(eqs[i], true);
    }
    g.backtrack(eqs.size());
    merges += g.get_stats().merges;
  }
  state.counters["merges/s"] = benchmark::Counter(static_cast<double>(merges), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RandomMerges)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
