// SMT-LIB 2 reader on generated scripts with many names (10^4 to 10^6):
// an annotated transition system (declared inputs, one define-fun per
// and-node with a `:named` name on its body, uses by either name), the same
// over as many declared state variables as and-nodes, a
// deep chain of nested lets and one wide parallel let. The time per item
// stays flat when every name lookup is O(1); a wrong assertion count or a
// failed parse fails the run.
// Figures (release, loaded 8-core host), per item at 10^4 / 10^5 / 10^6:
//   named system 3.0 / 3.6 / 4.1 us; deep lets 2.6 / 2.6 / 4.0 us;
//   wide let 1.1 / 1.4 / 2.4 us (with the duplicate-name scan of the
//   namespace: 21 us / 209 us / not finished); declared system (10^k
//   declared names) 3.3 / 6.2 / 10.6 us, the growth in the signature's and
//   term bank's own tables, whose hashes collide on such names.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "zolv/parser/smtlib2parser.h"

using namespace zolv;

namespace {

const long inputs = 64;

// and-node k reads two earlier nodes (by its define-fun name or its :named
// name) or inputs, so the lookups hit names spread over the whole script.
std::string named_system(long n)
{
  std::ostringstream o;
  o << "(set-logic QF_UF)\n";
  for (long i = 0; i < inputs; ++i) o << "(declare-fun i" << i << " () Bool)\n";
  auto ref = [&](long k, long salt) {
    if (k < 2) return "i" + std::to_string((k * 7 + salt) % inputs);
    long j = (k * 2654435761L + salt * 40503L) % k;
    return (j & 1 ? "n" : "a") + std::to_string(j);
  };
  for (long k = 0; k < n; ++k)
    o << "(define-fun a" << k << " () Bool (! (and " << ref(k, 1) << " (not " << ref(k, 2) << ")) :named n" << k
      << "))\n";
  o << "(assert a" << n - 1 << ")\n(assert n" << n / 2 << ")\n";
  return o.str();
}

// (let ((l0 ..)) (let ((l1 (and l0 ..))) ... l_{n-1}))
std::string deep_lets(long n)
{
  std::ostringstream o;
  o << "(declare-fun p () Bool)\n(declare-fun q () Bool)\n(assert ";
  for (long k = 0; k < n; ++k) {
    o << "(let ((l" << k << " ";
    if (k == 0)
      o << "(and p q)";
    else
      o << "(and l" << k - 1 << " " << (k % 3 ? "p" : "l" + std::to_string(k / 2)) << ")";
    o << ")) ";
  }
  o << "l" << n - 1 << std::string(static_cast<std::size_t>(n), ')') << ")\n";
  return o.str();
}

// One parallel let of n bindings, each over the declared variables, and a
// body using a few of them.
std::string wide_let(long n)
{
  std::ostringstream o;
  for (long i = 0; i < inputs; ++i) o << "(declare-fun i" << i << " () Bool)\n";
  o << "(assert (let (";
  for (long k = 0; k < n; ++k) o << "(w" << k << " (and i" << k % inputs << " i" << (k / inputs) % inputs << ")) ";
  o << ") (or w0 w" << n / 2 << " w" << n - 1 << ")))\n";
  return o.str();
}

// n declared state variables, each used by one define-fun with a :named
// body over it and its neighbour.
std::string declared_system(long n)
{
  std::ostringstream o;
  for (long k = 0; k < n; ++k) o << "(declare-fun s" << k << " () Bool)\n";
  for (long k = 0; k < n; ++k)
    o << "(define-fun .def_" << k << " () Bool (! (and s" << k << " s" << (k * 7919 + 1) % n << ") :named .n" << k
      << "))\n";
  o << "(assert .def_" << n - 1 << ")\n";
  return o.str();
}

void run(benchmark::State& state, std::string (*gen)(long), std::size_t expected)
{
  long n = state.range(0);
  std::string text = gen(n);
  for (auto _ : state) {
    TermManager m;
    SmtLib2Parser p(&m, false);
    std::istringstream in(text);
    std::size_t got = p.parse_list(in).size();
    if (got != expected) {
      state.SkipWithError("wrong number of assertions");
      return;
    }
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void BM_NamedSystem(benchmark::State& s) { run(s, named_system, 2); }
void BM_DeclaredSystem(benchmark::State& s) { run(s, declared_system, 1); }
void BM_DeepLets(benchmark::State& s) { run(s, deep_lets, 1); }
void BM_WideLet(benchmark::State& s) { run(s, wide_let, 1); }

}  // namespace

BENCHMARK(BM_NamedSystem)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeclaredSystem)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepLets)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideLet)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
