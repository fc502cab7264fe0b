// kdd against BuDDy on the same workloads in one run: n-queens by
// conjunction and breadth-first reachability by relational product (a
// counter, a shift register, a token ring), same variable order, no
// reordering, similar table and cache sizes. Every answer is checked; a
// wrong one fails the run. Prints times, the kdd/BuDDy ratio, peak live
// nodes and garbage collections. Times are the thread's processor time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <time.h>

#include "kdd/kdd.h"
#include "kdd/kddOps.h"

#ifdef QORVY_HAVE_BUDDY
#include <bdd.h>
// The header maps these names to its C++ wrappers; the plain C entry points
// are the ones used here.
#undef bdd_ithvar
#undef bdd_nithvar
#endif

namespace {

// ---------------------------------------------------------------------------
// A tiny engine-neutral interface so both libraries run the same code.

struct KddEngine {
  KddManager* m = nullptr;
  using F = KddNode*;
  static node_ptr leaf(int i) {
    static char storage[4][16];
    return reinterpret_cast<node_ptr>(&storage[i][0]);
  }
  void init(int) {
    m = Kdd_Init(0, 0, 256, 262144, 0, leaf(0), leaf(1), leaf(2), leaf(3), nullptr, nullptr, nullptr, nullptr,
                 nullptr);
  }
  void done() { Kdd_Quit(m); }
  F ref(F f) {
    if (f == nullptr) {
      std::fprintf(stderr, "kdd operation failed (error %d)\n", Kdd_ReadErrorCode(m));
      std::exit(1);
    }
    Kdd_Ref(f);
    return f;
  }
  void deref(F f) { Kdd_RecursiveDeref(m, f); }
  F one() { return ref(Kdd_ReadTrue(m)); }
  F zero() { return ref(Kdd_ReadLogicFalse(m)); }
  F var(int i) { return ref(Kdd_bddIthVar(m, i)); }
  F nvar(int i) { return ref(Kdd_Not(Kdd_bddIthVar(m, i))); }
  F and_(F a, F b) { return ref(Kdd_bddAnd(m, a, b)); }
  F or_(F a, F b) { return ref(Kdd_bddOr(m, a, b)); }
  F not_(F a) { return ref(Kdd_Not(a)); }
  F xnor_(F a, F b) { return ref(Kdd_bddXnor(m, a, b)); }
  F relprod(F a, F b, F cube) { return ref(Kdd_bddAndAbstract(m, a, b, cube)); }
  double count(F f, int nvars) { return Kdd_CountMinterm(m, f, nvars); }
  bool same(F a, F b) { return a == b; }
  long peak() { return Kdd_ReadPeakLiveNodeCount(m); }
  long gcs() { return Kdd_ReadGarbageCollections(m); }
};

#ifdef QORVY_HAVE_BUDDY
int gBuddyGcs = 0;
void buddy_gc_handler(int pre, bddGbcStat*) {
  if (pre) gBuddyGcs++;
}

struct BuddyEngine {
  using F = BDD;
  long peakNodes = 0;
  int vars = 0;
  void init(int nvars) {
    // About the node count kdd reaches on the largest rows, and the same
    // number of cache entries.
    bdd_init(1 << 20, 262144);
    bdd_gbc_hook(buddy_gc_handler);
    bdd_disable_reorder();
    bdd_setvarnum(nvars);
    vars = nvars;
    gBuddyGcs = 0;
    peakNodes = 0;
  }
  void done() { bdd_done(); }
  F ref(F f) {
    F r = bdd_addref(f);
    long live = bdd_getnodenum();
    if (live > peakNodes) peakNodes = live;
    return r;
  }
  void deref(F f) { bdd_delref(f); }
  // The library's constants are the nodes 1 (true) and 0 (false).
  F one() { return ref(1); }
  F zero() { return ref(0); }
  F var(int i) { return ref(bdd_ithvar(i)); }
  F nvar(int i) { return ref(bdd_nithvar(i)); }
  F and_(F a, F b) { return ref(bdd_and(a, b)); }
  F or_(F a, F b) { return ref(bdd_or(a, b)); }
  F not_(F a) { return ref(bdd_not(a)); }
  F xnor_(F a, F b) { return ref(bdd_biimp(a, b)); }
  F relprod(F a, F b, F cube) { return ref(bdd_appex(a, b, bddop_and, cube)); }
  // BuDDy counts over all declared variables; scale to nvars.
  double count(F f, int nvars) { return bdd_satcount(f) / std::ldexp(1.0, vars - nvars); }
  bool same(F a, F b) { return a == b; }
  long peak() { return peakNodes; }
  long gcs() { return gBuddyGcs; }
};
#endif

// Consumes a and b, returns a op b.
template <class E, class Op>
typename E::F combine(E& e, typename E::F a, typename E::F b, Op op) {
  typename E::F r = op(a, b);
  e.deref(a);
  e.deref(b);
  return r;
}

// ---------------------------------------------------------------------------
// Workloads. Each returns the answer it is checked against.

template <class E>
double queens(E& e, int n) {
  auto x = [&](int r, int c) { return r * n + c; };
  auto AND = [&](typename E::F a, typename E::F b) { return e.and_(a, b); };
  auto OR = [&](typename E::F a, typename E::F b) { return e.or_(a, b); };
  typename E::F all = e.one();
  for (int r = 0; r < n; r++) {
    typename E::F row = e.zero();
    for (int c = 0; c < n; c++) row = combine(e, row, e.var(x(r, c)), OR);
    all = combine(e, all, row, AND);
  }
  for (int r = 0; r < n; r++) {
    for (int c = 0; c < n; c++) {
      typename E::F attacked = e.one();
      for (int r2 = 0; r2 < n; r2++)
        for (int c2 = 0; c2 < n; c2++) {
          if (r2 == r && c2 == c) continue;
          if (r2 == r || c2 == c || r2 - c2 == r - c || r2 + c2 == r + c)
            attacked = combine(e, attacked, e.nvar(x(r2, c2)), AND);
        }
      typename E::F imp = combine(e, e.nvar(x(r, c)), attacked, OR);
      all = combine(e, all, imp, AND);
    }
  }
  double solutions = e.count(all, n * n);
  e.deref(all);
  return solutions;
}

// Interleaved order: variable 2i is bit i now, 2i + 1 bit i next.
inline int cur(int i) { return 2 * i; }
inline int nxt(int i) { return 2 * i + 1; }

// Breadth-first reachability; renaming next to current by a second
// relational product with the equality relation, the same in both engines.
template <class E>
double reach(E& e, int bits, typename E::F init, typename E::F trans) {
  auto AND = [&](typename E::F a, typename E::F b) { return e.and_(a, b); };
  typename E::F curCube = e.one();
  typename E::F nxtCube = e.one();
  typename E::F equal = e.one();
  for (int i = bits - 1; i >= 0; i--) {
    curCube = combine(e, curCube, e.var(cur(i)), AND);
    nxtCube = combine(e, nxtCube, e.var(nxt(i)), AND);
    typename E::F a = e.var(cur(i));
    typename E::F b = e.var(nxt(i));
    typename E::F eq = e.xnor_(a, b);
    e.deref(a);
    e.deref(b);
    equal = combine(e, equal, eq, AND);
  }
  typename E::F reached = init;
  typename E::F frontier = e.and_(init, init);
  typename E::F zero = e.zero();
  while (!e.same(frontier, zero)) {
    typename E::F imgNext = e.relprod(frontier, trans, curCube);
    typename E::F img = e.relprod(imgNext, equal, nxtCube);
    e.deref(imgNext);
    typename E::F notReached = e.not_(reached);
    typename E::F fresh = e.and_(img, notReached);
    e.deref(img);
    e.deref(notReached);
    typename E::F r2 = e.or_(reached, fresh);
    e.deref(reached);
    reached = r2;
    e.deref(frontier);
    frontier = fresh;
  }
  double states = e.count(reached, 2 * bits) / std::ldexp(1.0, bits);
  for (auto f : {reached, frontier, zero, curCube, nxtCube, equal, trans}) e.deref(f);
  return states;
}

template <class E>
typename E::F all_zero(E& e, int bits) {
  typename E::F s = e.one();
  for (int i = 0; i < bits; i++) s = combine(e, s, e.nvar(cur(i)), [&](auto a, auto b) { return e.and_(a, b); });
  return s;
}

// n-bit binary counter, +1 modulo 2^n.
template <class E>
double counter(E& e, int bits) {
  auto AND = [&](typename E::F a, typename E::F b) { return e.and_(a, b); };
  typename E::F t = e.one();
  typename E::F carry = e.one();
  for (int i = 0; i < bits; i++) {
    // next_i = cur_i xor carry_i; carry_{i+1} = cur_i and carry_i
    typename E::F c = e.var(cur(i));
    typename E::F sum = e.xnor_(c, carry);
    typename E::F nsum = e.not_(sum);
    e.deref(sum);
    typename E::F n = e.var(nxt(i));
    typename E::F bit = e.xnor_(n, nsum);
    e.deref(n);
    e.deref(nsum);
    t = combine(e, t, bit, AND);
    carry = combine(e, carry, c, AND);
  }
  e.deref(carry);
  return reach(e, bits, all_zero(e, bits), t);
}

// n-bit shift register with a free input: next = (cur << 1) | in.
template <class E>
double shifter(E& e, int bits) {
  auto AND = [&](typename E::F a, typename E::F b) { return e.and_(a, b); };
  typename E::F t = e.one();
  for (int i = 1; i < bits; i++) {
    typename E::F a = e.var(nxt(i));
    typename E::F b = e.var(cur(i - 1));
    typename E::F eq = e.xnor_(a, b);
    e.deref(a);
    e.deref(b);
    t = combine(e, t, eq, AND);
  }
  return reach(e, bits, all_zero(e, bits), t);
}

// Token ring of n stations: the token moves to the next station, and the
// station that held it may flip its flag. Bits 2i: token at i, 2i+1: flag i.
template <class E>
double token_ring(E& e, int stations) {
  auto AND = [&](typename E::F a, typename E::F b) { return e.and_(a, b); };
  auto OR = [&](typename E::F a, typename E::F b) { return e.or_(a, b); };
  int bits = 2 * stations;
  auto tok = [](int i) { return 2 * i; };
  auto flag = [](int i) { return 2 * i + 1; };
  typename E::F t = e.zero();
  for (int i = 0; i < stations; i++) {
    int j = (i + 1) % stations;
    // Token at i moves to j; flags other than i's keep their values.
    typename E::F step = e.var(cur(tok(i)));
    for (int k = 0; k < stations; k++) {
      step = combine(e, step, k == j ? e.var(nxt(tok(k))) : e.nvar(nxt(tok(k))), AND);
      if (k != i) {
        typename E::F a = e.var(nxt(flag(k)));
        typename E::F b = e.var(cur(flag(k)));
        typename E::F eq = e.xnor_(a, b);
        e.deref(a);
        e.deref(b);
        step = combine(e, step, eq, AND);
      }
    }
    t = combine(e, t, step, OR);
  }
  typename E::F init = e.var(cur(tok(0)));
  for (int k = 1; k < stations; k++) init = combine(e, init, e.nvar(cur(tok(k))), AND);
  for (int k = 0; k < stations; k++) init = combine(e, init, e.nvar(cur(flag(k))), AND);
  return reach(e, bits, init, t);
}

// ---------------------------------------------------------------------------

struct Row {
  std::string name;
  int vars;
  double expected;
  int iterations;
  std::function<double(KddEngine&)> kdd;
#ifdef QORVY_HAVE_BUDDY
  std::function<double(BuddyEngine&)> buddy;
#endif
};

struct Result {
  double seconds = 1e300;
  long peak = 0;
  long gcs = 0;
};
std::map<std::string, Result> gResults;
bool gWrong = false;

#ifdef QORVY_HAVE_BUDDY
#define ROW(name, vars, expected, iterations, call) \
  Row { name, vars, expected, iterations, [](KddEngine& e) { return call; }, [](BuddyEngine& e) { return call; } }
#else
#define ROW(name, vars, expected, iterations, call) \
  Row { name, vars, expected, iterations, [](KddEngine& e) { return call; } }
#endif

std::vector<Row> rows() {
  std::vector<Row> r;
  r.push_back(ROW("queens 8", 64, 92, 5, queens(e, 8)));
  r.push_back(ROW("queens 9", 81, 352, 5, queens(e, 9)));
  r.push_back(ROW("queens 10", 100, 724, 3, queens(e, 10)));
  r.push_back(ROW("queens 11", 121, 2680, 3, queens(e, 11)));
  r.push_back(ROW("queens 12", 144, 14200, 1, queens(e, 12)));
  r.push_back(ROW("counter 14", 28, 16384, 3, counter(e, 14)));
  r.push_back(ROW("counter 16", 32, 65536, 3, counter(e, 16)));
  r.push_back(ROW("shift register 160", 320, std::ldexp(1.0, 160), 3, shifter(e, 160)));
  r.push_back(ROW("token ring 64", 256, 64 * std::ldexp(1.0, 64), 3, token_ring(e, 64)));
  return r;
}

double thread_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// One timed run of one engine; records the best time and checks the answer.
template <class E, class Fn>
double run_once(const std::string& key, int vars, double expected, Fn fn) {
  E e;
  e.init(vars);
  // Processor time of this thread: the two engines run on a shared machine,
  // and time spent waiting for a core is neither's.
  double start = thread_seconds();
  double answer = fn(e);
  double seconds = thread_seconds() - start;
  Result& res = gResults[key];
  if (seconds < res.seconds) res.seconds = seconds;
  res.peak = e.peak();
  res.gcs = e.gcs();
  e.done();
  if (answer != expected) {
    gWrong = true;
    std::fprintf(stderr, "%s: wrong answer %.17g, expected %.17g\n", key.c_str(), answer, expected);
  }
  return seconds;
}

// Each iteration runs kdd and then the peer on the same workload, so that
// both see the same machine conditions; the reported time is kdd's.
void run_row(benchmark::State& state, const Row& row) {
  for (auto _ : state) {
    double k = run_once<KddEngine>("kdd/" + row.name, row.vars, row.expected, row.kdd);
    state.SetIterationTime(k);
#ifdef QORVY_HAVE_BUDDY
    double b = run_once<BuddyEngine>("buddy/" + row.name, row.vars, row.expected, row.buddy);
    state.counters["buddy_ms"] = b * 1e3;
    state.counters["ratio"] = k / b;
#endif
    if (gWrong) {
      state.SkipWithError("wrong answer");
      break;
    }
  }
  state.counters["kdd_peak_live"] = static_cast<double>(gResults["kdd/" + row.name].peak);
  state.counters["kdd_gcs"] = static_cast<double>(gResults["kdd/" + row.name].gcs);
}

// One minterm over all n variables of a function with a short cube (the
// state pick of a trace step over a model of n Boolean variables): the cost
// grows with n, once per variable.
void BM_PickOneMinterm(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  KddEngine e;
  e.init(n);
  std::vector<KddNode*> vars(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) vars[i] = e.var(i);
  KddNode* f = e.or_(vars[0], vars[n - 1]);
  for (auto _ : state) {
    for (bool random : {false, true}) {
      KddNode* mt = random ? Kdd_bddPickOneMinterm(e.m, f, vars.data(), n)
                           : Kdd_bddPickOneMintermNR(e.m, f, vars.data(), n);
      if (mt == nullptr || !Kdd_bddLeq(e.m, mt, f) || Kdd_CountMinterm(e.m, mt, n) != 1.0) {
        state.SkipWithError("not a minterm of f");
        break;
      }
      Kdd_Ref(mt);
      Kdd_RecursiveDeref(e.m, mt);
    }
  }
  e.deref(f);
  for (KddNode* v : vars) e.deref(v);
  e.done();
  state.SetComplexityN(n);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("BM_PickOneMinterm", BM_PickOneMinterm)
      ->RangeMultiplier(10)
      ->Range(1000, 100000)
      ->Unit(benchmark::kMillisecond)
      ->Complexity();
  std::vector<Row> all = rows();
  for (const Row& row : all) {
    benchmark::RegisterBenchmark(row.name.c_str(), [row](benchmark::State& s) { run_row(s, row); })
        ->Iterations(row.iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

#ifdef QORVY_HAVE_BUDDY
  std::printf("\npeer: BuDDy %s (libbdd-dev), best of the runs of each row, kdd and peer alternating\n", bdd_versionstr());
#else
  std::printf("\npeer: BuDDy not available at build time; kdd rows only\n");
#endif
  std::printf("%-20s %10s %10s %8s %12s %12s %6s %6s\n", "workload", "kdd ms", "buddy ms", "ratio", "kdd peak",
              "buddy peak", "kdd gc", "bdy gc");
  for (const Row& row : all) {
    auto k = gResults.find("kdd/" + row.name);
    if (k == gResults.end()) continue;
    auto b = gResults.find("buddy/" + row.name);
    if (b != gResults.end())
      std::printf("%-20s %10.1f %10.1f %8.2f %12ld %12ld %6ld %6ld\n", row.name.c_str(), k->second.seconds * 1e3,
                  b->second.seconds * 1e3, k->second.seconds / b->second.seconds, k->second.peak, b->second.peak,
                  k->second.gcs, b->second.gcs);
    else
      std::printf("%-20s %10.1f %10s %8s %12ld %12s %6ld %6s\n", row.name.c_str(), k->second.seconds * 1e3, "-",
                  "-", k->second.peak, "-", k->second.gcs, "-");
  }
  if (gWrong) {
    std::printf("A workload gave a wrong answer.\n");
    return 1;
  }
  return 0;
}
