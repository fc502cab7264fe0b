// The interpolation manager at scale: n implication clauses split into an
// A half and a B half, converted group-wise (into a counting sink), the
// interpolant of their refutation by the proof-logging solver of the tests
// (a proof of about n steps), and the relational unroller with its map
// back on a chain of n gates. Time per element should stay flat.
#include <benchmark/benchmark.h>

#include <vector>

#include "pelkor/itp.h"
#include "pelkor/model.h"
#include "support/proof_sat.h"

using namespace pelkor;

namespace {

AigLit lor(AigManager &m, AigLit a, AigLit b) { return aig_not(m.aig_and(aig_not(a), aig_not(b))); }

// x1, x_i -> x_{i+1}, !x_n; A holds the first half.
void add_chain(AigManager &m, ItpManager &itp, SatSolver &s, int n, int a, int b)
{
  s.add_clause(std::vector<SatLit>{itp.clausify(m.aig_var(1), a)});
  for (int i = 1; i < n; i++) {
    const int g = i < n / 2 ? a : b;
    s.add_clause(std::vector<SatLit>{itp.clausify(lor(m, aig_not(m.aig_var(i)), m.aig_var(i + 1)), g)});
  }
  s.add_clause(std::vector<SatLit>{itp.clausify(aig_not(m.aig_var(n)), b)});
}

// A sink that only counts: the conversion into groups alone.
class CountingSat : public SatSolver {
 public:
  int32_t new_var() override { return ++vars; }
  void add_clause(const std::vector<SatLit> &) override { ++clauses; }
  void set_frozen(int32_t, bool) override {}
  bool solve(const std::vector<SatLit> &) override { return false; }
  SatValue get_model_value(SatLit) override { return SatValue_Undef; }
  void get_unsat_core(SatLitSet &) override {}
  void push() override {}
  void pop() override {}
  void set_all_frozen(bool) override {}
  void preprocess() override {}
  int32_t vars = 0;
  uint64_t clauses = 0;
};

void BM_ItpClausify(benchmark::State &state)
{
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    AigManager m;
    CountingSat s;
    ItpManager itp(&m, &s, false);
    const int a = itp.new_group(), b = itp.new_group();
    add_chain(m, itp, s, n, a, b);
    benchmark::DoNotOptimize(s.clauses);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ItpClausify)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// The interpolant alone, from a proof of about n resolution steps.
void BM_ItpInterpolant(benchmark::State &state)
{
  const int n = static_cast<int>(state.range(0));
  AigManager m;
  qorvy_test::ProofSat s;
  ItpManager itp(&m, &s, false);
  const int a = itp.new_group(), b = itp.new_group();
  add_chain(m, itp, s, n, a, b);
  if (s.solve({})) state.SkipWithError("satisfiable");
  const uint64_t proof = s.get_unsat_proof();
  for (auto _ : state) benchmark::DoNotOptimize(itp.interpolant(proof, {b}));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ItpInterpolant)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

void BM_ItpUnrollBase(benchmark::State &state)
{
  const int n = static_cast<int>(state.range(0));
  Model model;
  AigManager &m = *model.aig_manager;
  AigLit c = m.aig_true();
  for (int i = 1; i <= n; i++) {
    model.add_aiger_input(m.aig_var(i));
    c = m.aig_and(aig_not(c), i % 2 ? m.aig_var(i) : aig_not(m.aig_var(i)));
  }
  model.next_var_index = n + 1;
  for (auto _ : state) {
    ItpUnroll u(&model);
    const AigLit f = u.unroll(c, 3);
    benchmark::DoNotOptimize(u.base(f));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ItpUnrollBase)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
