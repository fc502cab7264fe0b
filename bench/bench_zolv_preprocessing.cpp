// Preprocessing on long array structures (10^4 to 10^6): the read-over-write
// normalisation of a read at an unknown index over a write chain at numeral
// indices, and the array-read substitution's search of a side that is a
// chain of diamonds (each level reaches the one below twice, so a search
// without a seen set walks 2^n paths). The time per item stays flat when
// each is linear (the timings include releasing the terms); a wrong
// answer fails the run.
// Figures (release, loaded 8-core host), per item at 10^4 / 10^5 / 10^6:
//   read over write chain: 3.7 / 4.7 / 5.1 us (per-node expandability walk
//     and pairwise index compare: 571 us at 10^4, over 150 s at 10^5);
//   read substitution, diamonds: 94 / 138 / 165 ns (per-path search: 2^n).
#include <benchmark/benchmark.h>

#include "zolv/preprocessing/normalizer.h"
#include "zolv/preprocessing/toplevelpropagator.h"
#include "zolv/preprocessing/tpsubstitutions.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/rewriting/termnormalizer.h"
#include "zolv/terms/termmanager.h"

using namespace zolv;

namespace {

void per_item(benchmark::State& state)
{
  state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_ReadOverWriteChain(benchmark::State& state)
{
  long n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    TermManager m;
    StdTermSimplifier simp(&m);
    m.set_simplifier(&simp);
    m.enable_simplifications(true);
    TermNormalizer norm(&m);
    register_preprocessing_normalizations(&norm, false, true, nullptr);
    const DataType* I = m.get_int_type();
    const Term* w = m.make_constant(m.make_symbol("a", m.get_array_type(I, I)));
    const Term* k = m.make_constant(m.make_symbol("k", I));
    const Term* v = m.make_constant(m.make_symbol("v", I));
    for (long j = 0; j < n; ++j) w = m.make_array_write(w, m.make_number(j), v);
    const Term* f = m.make_equal(m.make_array_read(w, k), v);
    state.ResumeTiming();
    const Term* r = norm(f);
    // Every branch of the expansion is v except the base read.
    if (r == f) state.SkipWithError("the read was not expanded");
    m.set_simplifier(nullptr);
  }
  per_item(state);
}

void BM_ArrayReadSubstSharedSide(benchmark::State& state)
{
  long n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    TermManager m;
    const DataType* I = m.get_int_type();
    const Symbol* f = m.make_symbol("f", m.get_function_type({I}, I));
    const Symbol* g = m.make_symbol("g", m.get_function_type({I}, I));
    const Term* a = m.make_constant(m.make_symbol("a", m.get_array_type(I, I)));
    const Term* t = m.make_constant(m.make_symbol("x", I));
    for (long j = 0; j < n; ++j)
      t = m.make_plus(m.make_uninterpreted_function(f, {t}), m.make_uninterpreted_function(g, {t}));
    const Term* rd = m.make_array_read(a, m.make_number(1));
    const Term* atom = m.make_equal(rd, t);
    ToplevelPropagator prop(&m, nullptr, false);
    tpsubst::ArrayReadEqSubst rule;
    const Term* term = nullptr;
    const Term* value = nullptr;
    bool keep = false;
    state.ResumeTiming();
    bool got = rule(&prop, &m, atom, term, value, keep);
    if (!got || term != rd || value != t) state.SkipWithError("wrong substitution");
  }
  per_item(state);
}

}  // namespace

BENCHMARK(BM_ReadOverWriteChain)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayReadSubstSharedSide)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
