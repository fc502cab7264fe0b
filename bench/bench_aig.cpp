// And-inverter graphs at 10^4 to 10^6 nodes: random conjunctions through
// the local rewriting, the ASCII AIGER writer over the whole cone, and a
// round trip of a random Boolean formula through the AIG simplifier. The
// simplified formula is checked against the input on 64 random assignments
// of its atoms, so a wrong answer fails the run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

#include "zolv/rewriting/aigsimplifier.h"

namespace {

typedef zolv::AigManager::Lit Lit;

const int kVars = 64;

void BM_aig_and(benchmark::State& st)
{
  const std::size_t n = st.range(0);
  for (auto _ : st) {
    zolv::AigManager m;
    std::mt19937_64 rng(7);
    std::vector<Lit> pool;
    for (int v = 1; v <= kVars; ++v) pool.push_back(m.aig_var(v));
    for (std::size_t i = 0; i < n; ++i) {
      // The first operand comes from the newest 1000 literals at most, so the graph keeps getting
      // deeper, while the second may come from anywhere. With 5000 literals in the pool, a is
      // taken from positions 4000 to 4999. The XOR with a random bit negates a literal half the
      // time.
      Lit a = pool[pool.size() - 1 - rng() % std::min<std::size_t>(pool.size(), 1000)] ^ (rng() & 1);
      Lit b = pool[rng() % pool.size()] ^ (rng() & 1);
      pool.push_back(m.aig_and(a, b));
    }
    benchmark::DoNotOptimize(pool.back());
    std::ostringstream out;
    // The writer runs inside the timed loop, so the reported time covers building the graph and
    // printing the cone of the last literal.
    m.aig2aiger(pool.back(), out);
    benchmark::DoNotOptimize(out.str().size());
    st.counters["nodes"] = double(m.num_nodes());
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_aig_and)->Arg(10000)->Arg(100000)->Arg(300000)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

// Bit-parallel value of a term over 64 assignments of its atoms, by an
// explicit-stack post-order walk.
std::uint64_t eval(zolv::TermManager& m, const zolv::Term* root,
                   const zolv::hsh::HashMap<const zolv::Term*, std::uint64_t>& atoms)
{
  using zolv::SymbolTag;
  zolv::hsh::HashMap<const zolv::Term*, std::uint64_t> val;
  std::vector<const zolv::Term*> stack{root};
  while (!stack.empty()) {
    const zolv::Term* t = stack.back();
    // A shared term can be pushed by several parents before it has a value. The later copies are
    // dropped here.
    if (val.find(t) != val.end()) {
      stack.pop_back();
      continue;
    }
    // Atoms are looked up before anything is read from their children, so the walk stops at them.
    auto a = atoms.find(t);
    if (a != atoms.end()) {
      val[t] = a->second;
      stack.pop_back();
      continue;
    }
    // The constants have no children and must be settled before the code below asks for child 0.
    // True holds in all 64 assignments, hence all bits set.
    if (t == m.make_true() || t == m.make_false()) {
      val[t] = t == m.make_true() ? ~0ull : 0;
      stack.pop_back();
      continue;
    }
    // A term stays on the stack under its unvalued children and is looked at again once they have
    // been popped.
    bool pushed = false;
    for (std::size_t i = 0; i < t->get_arity(); ++i)
      if (val.find(t->get_child(i)) == val.end()) stack.push_back(t->get_child(i)), pushed = true;
    if (pushed) continue;
    std::uint64_t x = val.find(t->get_child(0))->second;
    std::uint64_t y = t->get_arity() > 1 ? val.find(t->get_child(1))->second : 0;
    switch (m.get_tag(t->get_symbol())) {
      case SymbolTag::NOT: val[t] = ~x; break;
      case SymbolTag::AND: val[t] = x & y; break;
      case SymbolTag::OR: val[t] = x | y; break;
      // Any remaining tag is taken as an equivalence, whose bit is set where both sides agree:
      // 1100 and 1010 give 1001 in the low four bits.
      default: val[t] = ~(x ^ y); break;
    }
    stack.pop_back();
  }
  return val.find(root)->second;
}

void BM_aig_simplifier(benchmark::State& st)
{
  const std::size_t n = st.range(0);
  for (auto _ : st) {
    st.PauseTiming();
    zolv::TermManager m;
    std::mt19937_64 rng(11);
    std::vector<const zolv::Term*> pool;
    zolv::hsh::HashMap<const zolv::Term*, std::uint64_t> atoms;
    for (int v = 0; v < kVars; ++v) {
      const zolv::Term* a = m.make_constant(m.make_symbol("p" + std::to_string(v), m.get_bool_type()));
      pool.push_back(a);
      // Bit i of each atom's word is its value in assignment i, so one pass of eval covers 64
      // assignments.
      atoms[a] = rng();
    }
    for (std::size_t i = 0; i < n; ++i) {
      const zolv::Term* a = pool[pool.size() - 1 - rng() % std::min<std::size_t>(pool.size(), 1000)];
      const zolv::Term* b = pool[rng() % pool.size()];
      switch (rng() % 4) {
        case 0: pool.push_back(m.make_and(m.make_not(a), b)); break;
        case 1: pool.push_back(m.make_or(a, b)); break;
        case 2: pool.push_back(m.make_iff(a, b)); break;
        default: pool.push_back(m.make_and(a, b)); break;
      }
    }
    st.ResumeTiming();
    zolv::TermAigSimplifier s(&m, nullptr);
    const zolv::Term* r = s(pool.back());
    st.PauseTiming();
    // Differing words prove the two formulas inequivalent; equal words show agreement on the
    // sampled assignments only. Both walks run with the timer paused.
    if (eval(m, r, atoms) != eval(m, pool.back(), atoms)) st.SkipWithError("simplified formula differs");
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_aig_simplifier)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
