// Proofs, all-SAT and interface terms at scale: releasing and replaying
// resolution chains of 10^4 to 10^6 nodes (iterative, linear), the cost of
// proof logging on unsatisfiable random 3-SAT, all-SAT over up to 2^16
// models, and collecting interface terms of 10^4 to 10^5 atoms.
#include <benchmark/benchmark.h>

#include "cnf_support.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/proof/proofsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/theorymanager.h"

namespace {

using zolv::dpll::Lit;
using zolv::dpll::make_lit;

// A chain whose first premise is the previous chain: x0, then resolve
// ~x(i-1) | xi on x(i-1) ... leaves xn; depth n.
zolv::proof::Proof* long_chain(int n)
{
  using namespace zolv::dpll::proof;
  // Wraps a literal list in a fresh clause and a leaf proof node; the chain that takes the leaf as
  // a premise is later torn down with the root by release.
  auto hyp = [](std::vector<Lit> l) { return new ClauseHyp(zolv::dpll::Clause_new(false, 0, l, false, false)); };
  zolv::proof::Proof* cur = hyp({make_lit(0, false)});
  // For n = 2 the leaves are x0, ~x0 | x1 and ~x1 | x2: the first chain resolves on x0 and leaves
  // x1, the second resolves on x1 and leaves x2. Every chain has a single step, so n adds to the
  // nesting depth and not to the length of a chain, which is the hard case for a recursive walk.
  for (int i = 1; i <= n; ++i) {
    auto* c = new BooleanResolutionChain(cur);
    c->add_step(make_lit(i - 1, true), hyp({make_lit(i - 1, true), make_lit(i, false)}));
    cur = c;
  }
  return cur;
}

void BM_ProofChainRelease(benchmark::State& state)
{
  int n = static_cast<int>(state.range(0));
  // Releasing consumes the proof, so each iteration needs a new chain; building it is kept off the
  // clock.
  for (auto _ : state) {
    state.PauseTiming();
    zolv::proof::Proof* p = long_chain(n);
    state.ResumeTiming();
    zolv::dpll::proof::release(p);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ProofChainRelease)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_ProofChainReplay(benchmark::State& state)
{
  int n = static_cast<int>(state.range(0));
  zolv::proof::Proof* p = long_chain(n);
  // The output vector is shared by the iterations, so later replays can reuse its storage.
  std::vector<Lit> out;
  for (auto _ : state) {
    bool ok = zolv::dpll::proof::derived_clause(p, out);
    benchmark::DoNotOptimize(ok);
  }
  zolv::dpll::proof::release(p);
  state.SetComplexityN(n);
}
BENCHMARK(BM_ProofChainReplay)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_ProofSimplify(benchmark::State& state)
{
  int n = static_cast<int>(state.range(0));
  zolv::proof::Proof* p = long_chain(n);
  // A new simplifier each time keeps results cached in one iteration from shortening the next.
  // Releasing q is part of the measured time, and p must still be whole afterwards because the
  // next iteration simplifies it again.
  for (auto _ : state) {
    zolv::proof::ProofSimplifier s;
    zolv::proof::Proof* q = s.simplify(p);
    zolv::dpll::proof::release(q);
  }
  zolv::dpll::proof::release(p);
  state.SetComplexityN(n);
}
BENCHMARK(BM_ProofSimplify)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity()->Unit(benchmark::kMillisecond);

// Unsatisfiable random 3-SAT (ratio 5), with and without proof logging.
void BM_SolveUnsat3Sat(benchmark::State& state)
{
  int vars = static_cast<int>(state.range(0));
  bool proofs = state.range(1);
  // The seed is fixed, so the rows with and without proofs solve the same formula: 100 variables
  // give 500 clauses.
  rimsat_test::Cnf cnf = rimsat_test::randomKSat(vars, vars * 5, 3, 7);
  for (auto _ : state) {
    zolv::Configuration cfg;
    cfg.proof_generation = proofs;
    zolv::DpllSolver e(&cfg.dpll, nullptr);
    while (e.num_vars() < cnf.vars) e.new_var();
    std::vector<Lit> lits;
    for (const auto& c : cnf.clauses) {
      lits.clear();
      // DIMACS numbers count from 1 and carry the sign, while solver variables count from 0: -3
      // becomes variable 2, negated.
      for (int x : c) lits.push_back(make_lit(std::abs(x) - 1, x < 0));
      e.add_clause_inplace(lits, false, true);
    }
    bool sat = e.solve();
    // The check runs inside the timed loop, so the rows with proofs show logging plus checking,
    // not logging alone.
    if (proofs && !sat) benchmark::DoNotOptimize(e.check_unsat_proof(e.get_unsat_proof(), nullptr));
    state.counters["conflicts"] = static_cast<double>(e.get_stats().conflicts);
  }
}
BENCHMARK(BM_SolveUnsat3Sat)->ArgsProduct({{100, 150, 200}, {0, 1}})->Unit(benchmark::kMillisecond);

struct CountHook : zolv::AllSatModelFoundHook {
  // Mutable because the hook is called through a const operator.
  mutable long n = 0;
  bool operator()(const std::vector<zolv::TheoryLit>&) const override
  {
    ++n;
    return true;
  }
};

// k free proxied variables and k others tied to them: 2^k models.
void BM_AllSat(benchmark::State& state)
{
  int k = static_cast<int>(state.range(0));
  for (auto _ : state) {
    zolv::Configuration cfg;
    zolv::TermManager tm;
    zolv::DpllSolver e(&cfg.dpll, &tm);
    std::vector<int> important;
    // The clauses below name variables by i and k + i instead of the returned v, so they rely on
    // the new solver numbering its proxies 0 to 2k - 1 in creation order.
    for (int i = 0; i < 2 * k; ++i) {
      int v;
      std::string name = "p";
      name += std::to_string(i);
      e.make_proxy(tm.make_constant(tm.make_symbol(name, tm.get_bool_type())), &v);
      if (i < k) important.push_back(v);
    }
    for (int i = 0; i < k; ++i) {
      // The two clauses, ~p(i) | p(k+i) and p(i) | ~p(k+i), make the pair equal, so the upper half
      // adds no models: k = 10 gives 1024.
      std::vector<Lit> a = {make_lit(i, true), make_lit(k + i, false)}, b = {make_lit(i, false), make_lit(k + i, true)};
      e.add_clause_inplace(a, false, true);
      e.add_clause_inplace(b, false, true);
    }
    CountHook h;
    int n = e.allsat(&h, important);
    if (n != (1 << k)) state.SkipWithError("wrong model count");
  }
  state.counters["models"] = static_cast<double>(1 << k);
  state.SetComplexityN(1 << k);
}
BENCHMARK(BM_AllSat)->DenseRange(10, 16, 2)->Complexity()->Unit(benchmark::kMillisecond);

// Solvers that own what a table says; EUF owns f(x_i) and the equalities,
// LA owns the x_i.
struct Owner : zolv::TheorySolver {
  Owner(zolv::TermManager* tm, bool euf) : TheorySolver(tm), euf(euf) {}
  bool euf;
  bool is_euf_extension() const override { return euf; }
  // Ownership goes by arity alone: for f(x3) = 3, EUF finds x3 alien, while the other solvers find
  // f(x3) and the equality alien.
  bool is_alien(const zolv::Term* t) override { return euf ? t->get_arity() == 0 : t->get_arity() != 0; }
  std::pair<bool, bool> tell_atom(const zolv::Term*) override { return {false, false}; }
  void retract_atom(const zolv::Term*) override {}
};
struct OwnerFactory : zolv::TheoryManager::SolverFactory {
  zolv::TheorySolver* make(int slot, zolv::Configuration::Theory*, zolv::TermManager* tm, zolv::DpllSolver*,
                           zolv::TheorySolver*) const override
  {
    return new Owner(tm, slot == 0 || slot == 4);
  }
};

void BM_InterfaceTermCollection(benchmark::State& state)
{
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    zolv::Configuration cfg;
    zolv::TermManager tm;
    zolv::DpllSolver e(&cfg.dpll, &tm);
    OwnerFactory f;
    zolv::TheoryManager m(&cfg.theory, &tm, &e, &f);
    // Must come before the make_proxy loop, through which the manager hears of the atoms.
    e.set_theory_manager(&m);
    const zolv::DataType* I = tm.get_int_type();
    const zolv::Symbol* fs = tm.make_symbol("f", tm.get_function_type({I}, I));
    std::vector<const zolv::Term*> atoms;
    for (int i = 0; i < n; ++i) {
      std::string name = "x";
      name += std::to_string(i);
      const zolv::Term* x = tm.make_constant(tm.make_symbol(name, I));
      atoms.push_back(tm.make_equal(tm.make_term(fs, {x}), tm.make_number(i)));
    }
    state.ResumeTiming();
    for (const zolv::Term* a : atoms) {
      int v;
      e.make_proxy(a, &v);
    }
    // A lower bound of one term per x_i, so further shared terms do not fail the run. The clock is
    // still running here, so destroying the solver, manager and terms is timed too.
    if (m.get_interface_terms().size() < static_cast<std::size_t>(n)) state.SkipWithError("terms missing");
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_InterfaceTermCollection)
    ->RangeMultiplier(10)
    ->Range(10000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
