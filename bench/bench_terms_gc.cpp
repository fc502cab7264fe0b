// Substitution, copying between managers, garbage collection and SMT-LIB 2
// printing over term DAGs of 10^4 to 10^6 nodes: a wide random DAG and a
// chain as deep as it is long.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>

#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"

using namespace zolv;

namespace {

// n terms over 64 integer constants: sums, products by numerals, ites and
// comparisons, each over earlier terms; the root conjoins the comparisons.
struct Dag {
  // Kept in index order x0 to x63: BM_substitute pairs leaves[i] with the i-th replacement.
  std::vector<const Term*> leaves;
  const Term* root;
  Dag(TermManager& m, long n, bool deep)
  {
    // The fixed seed gives the same DAG for the same n and shape in each run, so timings and term
    // counts can be compared.
    std::mt19937_64 rng(42);
    std::vector<const Term*> ints;
    for (int i = 0; i < 64; ++i)
      leaves.push_back(m.make_constant(m.make_symbol("x" + std::to_string(i), m.get_int_type())));
    // Starting from the constants keeps ints non-empty, so the modulus and ints.back() are valid
    // from the first step.
    ints = leaves;
    const Term* b = m.make_true();
    for (long k = 0; k < n; ++k) {
      // In the deep shape each new integer term is built on the one before it, which yields the
      // chain. A step that makes a comparison adds nothing to ints, so the next step builds on the
      // same term again.
      const Term* a = deep ? ints.back() : ints[rng() % ints.size()];
      const Term* c = ints[rng() % ints.size()];
      switch (rng() % 4) {
        case 0: ints.push_back(m.make_plus(a, c)); break;
        // The numeral lies between 2 and 8, so it is never 0 or 1 and the product cannot collapse
        // to a constant or to its factor.
        case 1: ints.push_back(m.make_times(m.make_number(static_cast<int>(rng() % 7) + 2), a)); break;
        case 2: ints.push_back(m.make_term_ite(m.make_leq(a, c), a, c)); break;
        default: b = m.make_and(b, m.make_leq(a, c)); break;
      }
    }
    // In the deep shape the last integer term contains all earlier ones, so this conjunct makes
    // the whole chain reachable from the root.
    root = m.make_and(b, m.make_leq(ints.back(), leaves[0]));
  }
};

void BM_substitute(benchmark::State& st)
{
  for (auto _ : st) {
    st.PauseTiming();
    TermManager m;
    Dag d(m, st.range(0), st.range(1));
    std::vector<const Term*> to;
    // Each constant x becomes x + 1. The replacement contains the constant it replaces, so the
    // replacements must not be substituted into again.
    for (const Term* x : d.leaves) to.push_back(m.make_plus(x, m.make_number(1)));
    st.ResumeTiming();
    benchmark::DoNotOptimize(m.substitute(d.root, d.leaves, to));
    st.counters["terms"] = static_cast<double>(m.get_term_bank()->size());
  }
}

void BM_copy(benchmark::State& st)
{
  for (auto _ : st) {
    st.PauseTiming();
    // b starts without the terms of a, so its bank size afterwards measures the copy alone.
    TermManager a, b;
    Dag d(a, st.range(0), st.range(1));
    st.ResumeTiming();
    benchmark::DoNotOptimize(b.copy_term(a, d.root));
    st.counters["terms"] = static_cast<double>(b.get_term_bank()->size());
  }
}

void BM_gc(benchmark::State& st)
{
  for (auto _ : st) {
    st.PauseTiming();
    TermManager m;
    Dag keep(m, st.range(0) / 2, st.range(1));
    // The other half gets the opposite shape: with arguments {10000, 0}, keep is a wide DAG of
    // 5,000 steps and drop a chain of 5,000.
    Dag drop(m, st.range(0) / 2, !st.range(1));
    (void)drop;
    st.ResumeTiming();
    // Only keep.root is passed as a root, so the pointers held by drop must not be used after this
    // call.
    m.gc({keep.root}, {}, {});
    st.counters["terms"] = static_cast<double>(m.get_term_bank()->size());
  }
}

void BM_print(benchmark::State& st)
{
  for (auto _ : st) {
    st.PauseTiming();
    TermManager m;
    Dag d(m, st.range(0), st.range(1));
    st.ResumeTiming();
    std::ostringstream out;
    SmtLib2TermPrinter p(&m, nullptr, "QF_LIA", "", st.range(2) != 0, nullptr);
    p.print_formula(out, d.root);
    st.counters["bytes"] = static_cast<double>(out.str().size());
  }
}

void sizes(benchmark::internal::Benchmark* b)
{
  for (long deep : {0, 1})
    for (long n : {10000, 100000, 1000000}) b->Args({n, deep});
}

// BM_print also reads range(2), so its sizes need a third argument.
void print_sizes(benchmark::internal::Benchmark* b)
{
  for (long deep : {0, 1})
    for (long n : {10000, 100000, 1000000}) b->Args({n, deep, 1});
  for (long n : {10000, 100000, 1000000}) b->Args({n, 1, 0});
}

}  // namespace

BENCHMARK(BM_substitute)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_copy)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_gc)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_print)->Apply(print_sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
