// Construction-time simplification at 10^4 to 10^6 terms: linear atoms put
// into their normal form (each of four summands over 1000 Int constants),
// the same DAG of Boolean and bit-vector applications built with
// simplification off and on, and the normaliser's bottom-up pass over a
// chain of n applications. Each figure is per built term; the cost should
// stay flat as n grows.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/termmanager.h"

namespace {

using namespace zolv;

void BM_linear_atoms(benchmark::State& st)
{
  // The whole loop body is timed, so the manager, the simplifier and the 1000 constants are a
  // fixed cost per iteration that weighs more at n = 10^4 than at 10^6.
  const std::size_t n = static_cast<std::size_t>(st.range(0));
  for (auto _ : st) {
    TermManager m;
    StdTermSimplifier simp(&m);
    m.set_simplifier(&simp);
    m.enable_simplifications(true);
    std::vector<const Term*> vars;
    for (int i = 0; i < 1000; ++i) vars.push_back(m.make_constant(m.make_symbol("x" + std::to_string(i), m.get_int_type())));
    // A fixed seed restarts the draws in each iteration, so the iterations repeat the same work.
    std::mt19937_64 rng(1);
    for (std::size_t k = 0; k < n; ++k) {
      const Term* sum = nullptr;
      for (int j = 0; j < 4; ++j) {
        // The coefficient lies in -4..4: a draw of 0 gives -4 and 8 gives 4. The cast to int comes
        // before the subtraction, which would otherwise wrap in unsigned arithmetic. Zero
        // coefficients and repeated variables both occur, so the normal form has terms to drop and
        // to merge.
        const Term* mono = m.make_times(m.make_number(static_cast<int>(rng() % 9) - 4), vars[rng() % vars.size()]);
        // The first monomial starts the sum, which avoids adding to an artificial zero; four of
        // them nest to the left as ((m0 + m1) + m2) + m3.
        sum = sum ? m.make_plus(sum, mono) : mono;
      }
      benchmark::DoNotOptimize(m.make_leq(sum, m.make_number(static_cast<int>(rng() % 21) - 10)));
    }
    // Locals are destroyed in reverse order, so simp goes before m. Detaching it first keeps m
    // from holding a pointer to a dead simplifier while m is torn down.
    m.set_simplifier(nullptr);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<long>(n));
}

// Both modes install the simplifier and draw from the same seed; they differ in the enable flag
// alone, so the gap between the two benchmarks is the cost or gain of simplifying.
void bv_dag(benchmark::State& st, bool simplify)
{
  const std::size_t n = static_cast<std::size_t>(st.range(0));
  for (auto _ : st) {
    TermManager m;
    StdTermSimplifier simp(&m);
    m.set_simplifier(&simp);
    m.enable_simplifications(simplify);
    std::vector<const Term*> bvs, bools;
    // The pools start with 200 bit-vector leaves, alternating constants with the numbers 0 to 99,
    // and 100 Boolean constants. They must not start empty, since pick takes a remainder by the
    // pool size.
    for (int i = 0; i < 100; ++i) {
      bvs.push_back(m.make_constant(m.make_symbol("b" + std::to_string(i), m.get_bv_type(32))));
      bvs.push_back(m.make_bv_number(i, 32));
      bools.push_back(m.make_constant(m.make_symbol("p" + std::to_string(i), m.get_bool_type())));
    }
    std::mt19937_64 rng(2);
    // Picks among the newest 500 entries, or among all while there are fewer: a pool of 200 gives
    // indices 0..199, one of 1000 gives 500..999. Favouring recent results makes the DAG grow deep
    // instead of staying near the leaves.
    auto pick = [&](std::vector<const Term*>& v) { return v[v.size() - 1 - rng() % std::min<std::size_t>(v.size(), 500)]; };
    for (std::size_t k = 0; k < n; ++k) {
      switch (rng() % 6) {
        case 0: bvs.push_back(m.make_bv_add(pick(bvs), pick(bvs))); break;
        case 1: bvs.push_back(m.make_bv_and(pick(bvs), pick(bvs))); break;
        case 2: bvs.push_back(m.make_bv_lshr(pick(bvs), pick(bvs))); break;
        case 3: bools.push_back(m.make_bv_ult(pick(bvs), pick(bvs))); break;
        // This step builds a negation as well as a conjunction but counts as one item.
        case 4: bools.push_back(m.make_and(pick(bools), m.make_not(pick(bools)))); break;
        default: bools.push_back(m.make_equal(pick(bvs), pick(bvs))); break;
      }
    }
    m.set_simplifier(nullptr);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<long>(n));
}

void BM_bv_dag_raw(benchmark::State& st) { bv_dag(st, false); }
void BM_bv_dag_simplified(benchmark::State& st) { bv_dag(st, true); }

struct Renaming : TermNormalizer::norm_fun {
  const Term *from, *to;
  SymbolTag::tag get_applicant() const override { return SymbolTag::UNKNOWN; }
  bool operator()(TermManager*, const Term* t, const Term** out) const override
  {
    // Terms are compared by address, so the rule fires on the very node stored in from; on a miss,
    // out is left untouched.
    if (t != from) return false;
    *out = to;
    return true;
  }
  std::string get_signature() const override { return "rename"; }
};

void BM_normalise_chain(benchmark::State& st)
{
  // The manager and the chain are built once, outside the timing. The normaliser is new in each
  // iteration, so no results it may have kept carry over.
  const std::size_t n = static_cast<std::size_t>(st.range(0));
  TermManager m;
  const DataType* U = m.get_simple_type("U", false);
  const Symbol* f = m.make_symbol("f", m.get_function_type({U}, U));
  const Term* x = m.make_constant(m.make_symbol("x", U));
  const Term* y = m.make_constant(m.make_symbol("y", U));
  const Term* fx = m.make_uninterpreted_function(f, {x});
  const Term* t = fx;
  // Starts at 1 because fx is already the first application. The rewritten term sits at the very
  // bottom, so the change reaches all levels: for n = 3, f(f(f(x))) becomes f(f(f(y))).
  for (std::size_t k = 1; k < n; ++k) t = m.make_uninterpreted_function(f, {t});
  for (auto _ : st) {
    TermNormalizer norm(&m);
    auto* r = new Renaming();
    r->from = fx;
    r->to = m.make_uninterpreted_function(f, {y});
    norm.register_rule(r);
    benchmark::DoNotOptimize(norm(t));
  }
  st.SetItemsProcessed(st.iterations() * static_cast<long>(n));
}

}  // namespace

BENCHMARK(BM_linear_atoms)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bv_dag_raw)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bv_dag_simplified)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_normalise_chain)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
