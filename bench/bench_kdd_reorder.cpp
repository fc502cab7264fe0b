// Sifting in kdd and in BuDDy on the same functions built under a bad order:
// the size before and after one sifting pass and the reordering time, side
// by side. Both sides must end with the same function count of minterms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "kdd/kdd.h"

#ifdef QORVY_HAVE_BUDDY
#include <bdd.h>
#undef bdd_ithvar
#undef bdd_nithvar
#endif

namespace {

// Workloads as lists of clauses over variable indices: a sum of products
// x_i y_i with every x above every y (2n variables), and a seeded random
// formula mixing products and parities (n variables).
struct Workload {
  int vars;
  // Terms OR-ed together; each term is an AND of literals (index, positive)
  // or, when parity is set, an XOR of variables.
  struct Term {
    std::vector<std::pair<int, bool>> lits;
    bool parity;
  };
  std::vector<Term> terms;
};

Workload pairs_workload(int n) {
  Workload w{2 * n, {}};
  for (int i = 0; i < n; i++) w.terms.push_back({{{i, true}, {i + n, true}}, false});
  return w;
}

Workload random_workload(int n, unsigned seed) {
  std::mt19937 gen(seed);
  Workload w{n, {}};
  for (int t = 0; t < n; t++) {
    Workload::Term term{{}, t % 4 == 3};
    for (int l = 0; l < 3; l++) term.lits.push_back({int(gen() % n), gen() % 3 != 0});
    w.terms.push_back(term);
  }
  return w;
}

// Many variables, few nodes: x_i x_(i+1) summed along a chain of n
// variables, so that every level holds a few nodes and the cost of a pass
// is the per-swap work rather than the nodes moved.
Workload chain_workload(int n) {
  Workload w{n, {}};
  for (int i = 0; i + 1 < n; i++) w.terms.push_back({{{i, true}, {i + 1, true}}, false});
  return w;
}

struct Result {
  double before = 0, after = 0, seconds = 0, minterms = 0;
};

double elapsed(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

node_ptr leaf(int i) {
  static char storage[4][16];
  return reinterpret_cast<node_ptr>(&storage[i][0]);
}

Result run_kdd(const Workload& w) {
  KddManager* m = Kdd_Init(w.vars, 0, 256, 262144, 0, leaf(0), leaf(1), leaf(2), leaf(3), nullptr, nullptr,
                           nullptr, nullptr, nullptr);
  KddNode* f = Kdd_ReadLogicFalse(m);
  Kdd_Ref(f);
  for (const auto& term : w.terms) {
    KddNode* t = term.parity ? Kdd_ReadLogicFalse(m) : Kdd_ReadTrue(m);
    Kdd_Ref(t);
    for (auto [v, pos] : term.lits) {
      KddNode* lit = Kdd_NotCond(Kdd_bddIthVar(m, v), !pos);
      KddNode* u = term.parity ? Kdd_bddXor(m, t, lit) : Kdd_bddAnd(m, t, lit);
      Kdd_Ref(u);
      Kdd_IterDerefBdd(m, t);
      t = u;
    }
    KddNode* g = Kdd_bddOr(m, f, t);
    Kdd_Ref(g);
    Kdd_IterDerefBdd(m, t);
    Kdd_IterDerefBdd(m, f);
    f = g;
  }
  Result r;
  r.before = Kdd_DagSize(f);
  auto t0 = std::chrono::steady_clock::now();
  if (Kdd_ReduceHeap(m, 4, 0) != 1) std::fprintf(stderr, "kdd: reordering failed\n");
  r.seconds = elapsed(t0);
  r.after = Kdd_DagSize(f);
  r.minterms = Kdd_CountMinterm(m, f, w.vars);
  Kdd_IterDerefBdd(m, f);
  Kdd_Quit(m);
  return r;
}

#ifdef QORVY_HAVE_BUDDY
void quiet_gc(int, bddGbcStat*) {}

Result run_buddy(const Workload& w) {
  bdd_init(1 << 20, 262144);
  bdd_gbc_hook(quiet_gc);
  bdd_setvarnum(w.vars);
  bdd_varblockall();
  BDD f = bdd_addref(0);
  for (const auto& term : w.terms) {
    BDD t = bdd_addref(term.parity ? 0 : 1);
    for (auto [v, pos] : term.lits) {
      BDD lit = pos ? bdd_ithvar(v) : bdd_nithvar(v);
      BDD u = bdd_addref(term.parity ? bdd_xor(t, lit) : bdd_and(t, lit));
      bdd_delref(t);
      t = u;
    }
    BDD g = bdd_addref(bdd_or(f, t));
    bdd_delref(t);
    bdd_delref(f);
    f = g;
  }
  Result r;
  // Node counts with the terminals: kdd has one leaf (complemented edges), BuDDy two.
  r.before = bdd_nodecount(f) + 2;
  auto t0 = std::chrono::steady_clock::now();
  bdd_reorder(BDD_REORDER_SIFT);
  r.seconds = elapsed(t0);
  r.after = bdd_nodecount(f) + 2;
  r.minterms = bdd_satcount(f);
  bdd_delref(f);
  bdd_done();
  return r;
}
#endif

template <class Run>
void report(benchmark::State& state, Run run, const Workload& w) {
  Result r;
  for (auto _ : state) {
    r = run(w);
    state.SetIterationTime(r.seconds);
  }
  state.counters["size_before"] = r.before;
  state.counters["size_after"] = r.after;
  state.counters["minterms"] = r.minterms;
}

void BM_KddSiftPairs(benchmark::State& s) { report(s, run_kdd, pairs_workload(int(s.range(0)))); }
void BM_KddSiftRandom(benchmark::State& s) { report(s, run_kdd, random_workload(int(s.range(0)), 17)); }
BENCHMARK(BM_KddSiftPairs)->Arg(10)->Arg(14)->Arg(18)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KddSiftRandom)->Arg(40)->Arg(60)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_KddSiftChain(benchmark::State& s) { report(s, run_kdd, chain_workload(int(s.range(0)))); }
BENCHMARK(BM_KddSiftChain)->Arg(200)->Arg(400)->Arg(800)->UseManualTime()->Unit(benchmark::kMillisecond);
#ifdef QORVY_HAVE_BUDDY
void BM_BuddySiftPairs(benchmark::State& s) { report(s, run_buddy, pairs_workload(int(s.range(0)))); }
void BM_BuddySiftRandom(benchmark::State& s) { report(s, run_buddy, random_workload(int(s.range(0)), 17)); }
BENCHMARK(BM_BuddySiftPairs)->Arg(10)->Arg(14)->Arg(18)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuddySiftRandom)->Arg(40)->Arg(60)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_BuddySiftChain(benchmark::State& s) { report(s, run_buddy, chain_workload(int(s.range(0)))); }
BENCHMARK(BM_BuddySiftChain)->Arg(200)->Arg(400)->Arg(800)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  // A wrong answer fails the run: both libraries must agree on the counts.
  for (int n : {10, 14}) {
    Result k = run_kdd(pairs_workload(n));
#ifdef QORVY_HAVE_BUDDY
    Result b = run_buddy(pairs_workload(n));
    if (k.minterms != b.minterms) {
      std::fprintf(stderr, "minterm counts differ: kdd %g, BuDDy %g\n", k.minterms, b.minterms);
      return 1;
    }
#endif
    if (k.after > k.before) {
      std::fprintf(stderr, "kdd sifting grew the diagram\n");
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
#ifdef QORVY_HAVE_BUDDY
  std::printf("\npeer: BuDDy %s (libbdd-dev); one sifting pass each, times are reordering only\n", bdd_versionstr());
#endif
  return 0;
}
