// Free-input propagation on one formula of n fresh inputs: a sum chain
// compared with a numeral (every sum and the comparison are replaced, inner
// first) and the same chain with each input used twice (nothing is free).
// Google Benchmark reports the fitted complexity over n = 10^4 .. 10^6.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zolv/preprocessing/freecoder.h"
#include "zolv/preprocessing/rewritestack.h"
#include "zolv/terms/termmanager.h"

namespace {

using zolv::Term;

void run(benchmark::State& state, bool twice)
{
  const long n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    zolv::TermManager m;
    zolv::RewriteStack stack;
    const zolv::DataType* B = m.get_bv_type(16);
    std::vector<const Term*> xs;
    for (long i = 0; i < n; ++i) xs.push_back(m.make_constant(m.make_symbol("x" + std::to_string(i), B)));
    const Term* sum = xs[0];
    for (long i = 1; i < n; ++i) sum = m.make_bv_add(sum, xs[i]);
    const Term* f = m.make_bv_ult(sum, m.make_bv_number(7, 16));
    if (twice) {
      const Term* other = xs[0];
      for (long i = 1; i < n; ++i) other = m.make_bv_xor(other, xs[i]);
      f = m.make_and(f, m.make_equal(other, m.make_bv_number(3, 16)));
    }
    zolv::FreeCoder coder(&m, &stack);
    state.ResumeTiming();
    coder.open_session();
    const Term* r = coder(f);
    const Term* c = nullptr;
    coder.close_session(c);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!twice && (r->get_arity() != 0 || stack.size() != static_cast<std::size_t>(n)))
      state.SkipWithError("the chain was not replaced");
    if (twice && stack.size() != 0) state.SkipWithError("an input used twice was freed");
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}

void BM_FreeChain(benchmark::State& state) { run(state, false); }
void BM_NothingFree(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_FreeChain)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_NothingFree)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
