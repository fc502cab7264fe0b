// ADD apply over integer leaves (the sum of two encoded counters, as the
// BDD encoding evaluates arithmetic) and BDD variable swapping (current to
// next state). Each result is checked on sample assignments; a wrong one
// fails the run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kdd/kddInt.h"
#include "kdd/kddOps.h"

namespace {

// Interns numbers: the pool holds one long per value, so equal values share one address and a leaf
// can be compared by pointer. The pool is static, so addresses stay valid across managers.
node_ptr num(long v) {
  static std::map<long, std::unique_ptr<long>> pool;
  auto& p = pool[v];
  if (!p) p.reset(new long(v));
  return reinterpret_cast<node_ptr>(p.get());
}
// Takes only pointers made by num; the last two leaves handed over in make point to single chars
// and must not be read as a long.
long val(node_ptr n) { return *reinterpret_cast<long*>(n); }
node_ptr plus(node_ptr a, node_ptr b, TamrixEnv_ptr) { return num(val(a) + val(b)); }

KddManager* make(int vars) {
  static char t, f;
  return Kdd_Init(vars, 0, 256, 262144, 0, num(0), num(1), reinterpret_cast<node_ptr>(&f),
                  reinterpret_cast<node_ptr>(&t), nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Counter over bits first, first+stride, ... (interleaved when stride 2).
KddNode* counter(KddManager* m, int first, int stride, int bits) {
  KddNode* r = Kdd_addConst(m, num(0));
  Kdd_Ref(r);
  for (int b = 0; b < bits; b++) {
    KddNode* x = Kdd_addIthVar(m, first + stride * b);
    Kdd_Ref(x);
    // The bit contributes its weight or nothing: with bits = 3 the weights are 1, 2 and 4, so r
    // ends with leaves 0 to 7.
    KddNode* bit = Kdd_addIte(m, x, Kdd_addConst(m, num(1L << b)), Kdd_addConst(m, num(0)));
    Kdd_Ref(bit);
    KddNode* s = Kdd_addApply(m, plus, r, bit, nullptr);
    // The new sum gets its reference before r and bit are released, since it may share nodes with
    // them.
    Kdd_Ref(s);
    Kdd_RecursiveDeref(m, r);
    Kdd_RecursiveDeref(m, bit);
    Kdd_RecursiveDeref(m, x);
    r = s;
  }
  // The result carries one reference, which the caller must release.
  return r;
}

// Bit i of a is the value of variable i, so indices must stay below 64; the largest run here uses
// 0 to 19.
long at(KddNode* f, uint64_t a) {
  while (!kddIsConstant(f)) f = (a >> f->index) & 1 ? f->thenChild : f->elseChild;
  return val(f->value);
}

void BM_AddApplyCounterSum(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  // a takes the even variables and b the odd ones. With 6 bits the sum ranges over 0 to 126, so
  // the result has 127 distinct leaves.
  KddManager* m = make(2 * bits);
  KddNode* a = counter(m, 0, 2, bits);
  KddNode* b = counter(m, 1, 2, bits);
  for (auto _ : state) {
    KddNode* s = Kdd_addApply(m, plus, a, b, nullptr);
    Kdd_Ref(s);
    for (uint64_t k = 0; k < 64; k++) {
      // The product wraps modulo 2^64, which spreads small k over the high bits too; k = 0 tests
      // the all-false assignment.
      uint64_t asg = k * 0x9e3779b97f4a7c15ull;
      long x = 0, y = 0;
      for (int i = 0; i < bits; i++) {
        // Undoes the interleaving: low bits 0110 of asg give x = 2 (bit 2) and y = 1 (bit 1), so
        // the leaf must be 3.
        x |= static_cast<long>((asg >> (2 * i)) & 1) << i;
        y |= static_cast<long>((asg >> (2 * i + 1)) & 1) << i;
      }
      if (at(s, asg) != x + y) {
        state.SkipWithError("wrong sum");
        break;
      }
    }
    state.counters["nodes"] = Kdd_DagSize(s);
    Kdd_RecursiveDeref(m, s);
  }
  Kdd_RecursiveDeref(m, a);
  Kdd_RecursiveDeref(m, b);
  Kdd_Quit(m);
}
BENCHMARK(BM_AddApplyCounterSum)->Arg(6)->Arg(8)->Arg(10);

void BM_BddSwapVariables(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  KddManager* m = make(2 * n);
  // Equality-free relation over current (even) variables: a chain of xors.
  KddNode* f = Kdd_ReadTrue(m);
  Kdd_Ref(f);
  for (int i = 0; i + 1 < n; i++) {
    KddNode* t = Kdd_bddXor(m, Kdd_bddIthVar(m, 2 * i), Kdd_bddIthVar(m, 2 * i + 2));
    Kdd_Ref(t);
    KddNode* g = Kdd_bddOr(m, f, t);
    Kdd_Ref(g);
    Kdd_IterDerefBdd(m, f);
    Kdd_IterDerefBdd(m, t);
    f = g;
  }
  std::vector<KddNode*> x, y;
  for (int i = 0; i < n; i++) {
    x.push_back(Kdd_bddIthVar(m, 2 * i));
    y.push_back(Kdd_bddIthVar(m, 2 * i + 1));
  }
  for (auto _ : state) {
    KddNode* s = Kdd_bddSwapVariables(m, f, x.data(), y.data(), n);
    Kdd_Ref(s);
    // Swapping the same pairs again is the inverse, and diagrams are canonical, so comparing
    // pointers is enough. The result is only compared, hence takes no reference.
    KddNode* back = Kdd_bddSwapVariables(m, s, x.data(), y.data(), n);
    if (back != f) state.SkipWithError("swap twice did not restore");
    Kdd_IterDerefBdd(m, s);
  }
  Kdd_IterDerefBdd(m, f);
  Kdd_Quit(m);
}
BENCHMARK(BM_BddSwapVariables)->Arg(16)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
