// A random DAG of 10^4 to 10^6 applications built through the term manager's
// builders with type checking on, then built again (all hits); beside it the
// same shape through z3's C API when available (libz3-dev). The arithmetic
// DAG mixes an uninterpreted g, plus and times over Int; the bit-vector DAG
// mixes bvadd, bvmul and bvand over 32-bit constants, so every request also
// probes an operator registry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "zolv/terms/termmanager.h"

#ifdef BENCH_WITH_Z3
#include <z3.h>
#endif

namespace {

// One application to build. The operands are positions in a kernel's node list, where the leaves
// come first and the result of step i sits at leaves + i.
struct Step {
  // The bit-vector kernels read the same codes as add, multiply and bitwise and.
  int op;  // 0: uninterpreted binary g, 1: plus, 2: times
  std::uint32_t a, b;
};

std::vector<Step> shape(std::size_t n, std::size_t leaves)
{
  std::mt19937_64 rng(7);
  std::vector<Step> s;
  s.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Before step i there are leaves + i nodes, and operands are drawn below that number, so a
    // step refers to earlier nodes and the graph has no cycle. leaves must be positive, or the
    // first remainder would be by zero.
    std::size_t have = leaves + i;
    // Half the draws take one of the newest 1000 nodes, the others any node. With have = 1500 the
    // first kind gives 500..1499 and the second 0..1499, which mixes depth with long-range
    // sharing.
    auto pick = [&] { return std::uint32_t(rng() % 2 ? have - 1 - rng() % std::min<std::size_t>(have, 1000) : rng() % have); };
    // A braced list is evaluated from left to right, so the operation and both operands take their
    // random draws in a fixed order and the shape is the same for all kernels.
    s.push_back({int(rng() % 3), pick(), pick()});
  }
  return s;
}

const std::size_t kLeaves = 1000;

void BM_zolv(benchmark::State& st)
{
  // The shape is made ahead of the loop, so random number generation is in none of the figures.
  std::vector<Step> steps = shape(st.range(0), kLeaves);
  for (auto _ : st) {
    zolv::TermManager m;
    const zolv::DataType* I = m.get_int_type();
    const zolv::Symbol* g = m.make_symbol("g", m.get_function_type({I, I}, I));
    std::vector<const zolv::Term*> nodes;
    for (std::size_t i = 0; i < kLeaves; ++i) nodes.push_back(m.make_constant(m.make_symbol("c" + std::to_string(i), I)));
    // Allocated once and refilled for each application of g, which keeps a vector allocation out
    // of every step.
    std::vector<const zolv::Term*> args(2);
    // Round 0 builds the DAG; round 1 sends the same requests over the same operands, so each
    // should find an existing term.
    for (int round = 0; round < 2; ++round) {
      std::size_t before = m.get_term_bank()->size();
      auto t0 = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const zolv::Term* x = nodes[s.a];
        const zolv::Term* y = nodes[s.b];
        const zolv::Term* t;
        if (s.op == 0) {
          args[0] = x, args[1] = y;
          t = m.make_uninterpreted_function(g, args);
        } else {
          t = s.op == 1 ? m.make_plus(x, y) : m.make_times(x, y);
        }
        // Pushed even when the request returned an existing term, because step i's result must
        // stay at position kLeaves + i. Round 1 pushes nothing, as the positions are already
        // filled.
        if (round == 0) nodes.push_back(t);
      }
      double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
      // Counts the terms the round added, which can be fewer than the steps: two steps with equal
      // operation and operands share one term.
      std::size_t made = m.get_term_bank()->size() - before;
      if (round == 0) {
        st.counters["nodes"] = double(m.get_term_bank()->size());
        // The time of the whole round, repeated requests included, is divided by the new terms
        // alone. The guard avoids a division by zero when nothing was added.
        st.counters["ns_per_new"] = made ? ns / double(made) : 0;
      } else {
        st.counters["ns_per_hit"] = ns / double(steps.size());
      }
    }
  }
}
// A single iteration is enough because the kernel times its rounds itself and stores the results
// in counters, which a further iteration would overwrite.
BENCHMARK(BM_zolv)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_zolv_bv(benchmark::State& st)
{
  std::vector<Step> steps = shape(st.range(0), kLeaves);
  for (auto _ : st) {
    zolv::TermManager m;
    const zolv::DataType* B32 = m.get_bv_type(32);
    std::vector<const zolv::Term*> nodes;
    // As many leaves as in the arithmetic kernel, so the indices in steps fit here unchanged.
    for (std::size_t i = 0; i < kLeaves; ++i)
      nodes.push_back(m.make_constant(m.make_symbol("c" + std::to_string(i), B32)));
    for (int round = 0; round < 2; ++round) {
      std::size_t before = m.get_term_bank()->size();
      auto t0 = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const zolv::Term* x = nodes[s.a];
        const zolv::Term* y = nodes[s.b];
        // All three operations go through term manager builders; no uninterpreted function is
        // involved in this kernel.
        const zolv::Term* t = s.op == 0 ? m.make_bv_add(x, y) : s.op == 1 ? m.make_bv_mul(x, y) : m.make_bv_and(x, y);
        if (round == 0) nodes.push_back(t);
      }
      double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
      std::size_t made = m.get_term_bank()->size() - before;
      if (round == 0) {
        st.counters["nodes"] = double(m.get_term_bank()->size());
        st.counters["ns_per_new"] = made ? ns / double(made) : 0;
      } else {
        // Divided by the number of steps and not by new terms, since this round is meant to add
        // none.
        st.counters["ns_per_hit"] = ns / double(steps.size());
      }
    }
  }
}
BENCHMARK(BM_zolv_bv)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef BENCH_WITH_Z3
void BM_z3(benchmark::State& st)
{
  std::vector<Step> steps = shape(st.range(0), kLeaves);
  for (auto _ : st) {
    Z3_config cfg = Z3_mk_config();
    // In a reference-counted context the caller must hold a reference to each node it keeps; the
    // configuration is no longer needed once the context exists.
    Z3_context ctx = Z3_mk_context_rc(cfg);
    Z3_del_config(cfg);
    Z3_sort I = Z3_mk_int_sort(ctx);
    Z3_sort dom[2] = {I, I};
    Z3_func_decl f[3];
    for (int k = 0; k < 3; ++k) {
      // All three operations are uninterpreted functions here, indexed by Step::op, so z3 gets the
      // same graph without arithmetic. Their symbols are the integers 0 to 2, and the leaves start
      // at 100.
      f[k] = Z3_mk_func_decl(ctx, Z3_mk_int_symbol(ctx, k), 2, dom, I);
      Z3_inc_ref(ctx, Z3_func_decl_to_ast(ctx, f[k]));
    }
    std::vector<Z3_ast> nodes;
    for (std::size_t i = 0; i < kLeaves; ++i) {
      Z3_ast c = Z3_mk_const(ctx, Z3_mk_int_symbol(ctx, int(100 + i)), I);
      Z3_inc_ref(ctx, c);
      nodes.push_back(c);
    }
    std::vector<unsigned> ids;
    for (int round = 0; round < 2; ++round) {
      auto t0 = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        Z3_ast a[2] = {nodes[s.a], nodes[s.b]};
        Z3_ast t = Z3_mk_app(ctx, f[s.op], 2, a);
        if (round == 0) {
          // The reference is taken before the next call into z3, which could otherwise reclaim the
          // node. Round 1 needs none, because the entry in nodes already keeps the same term
          // alive.
          Z3_inc_ref(ctx, t);
          nodes.push_back(t);
          // Equal terms have equal ids, so the ids give the number of distinct nodes later.
          // Recording them and taking the reference are part of the measured time.
          ids.push_back(Z3_get_ast_id(ctx, t));
        }
      }
      double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
      if (round == 0) {
        std::sort(ids.begin(), ids.end());
        // Sorting brings repeats together for unique: ids 5, 7, 5 become 5, 5, 7 and count as 2.
        // This runs after the clock was read.
        std::size_t distinct = std::unique(ids.begin(), ids.end()) - ids.begin();
        st.counters["nodes"] = double(distinct + kLeaves);
        st.counters["ns_per_new"] = ns / double(distinct);
      } else {
        st.counters["ns_per_hit"] = ns / double(steps.size());
      }
    }
    // One release per entry, repeats included, matches the one reference taken at each push; it
    // must come before the context is deleted.
    for (Z3_ast n : nodes) Z3_dec_ref(ctx, n);
    Z3_del_context(ctx);
  }
}
BENCHMARK(BM_z3)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_z3_bv(benchmark::State& st)
{
  std::vector<Step> steps = shape(st.range(0), kLeaves);
  for (auto _ : st) {
    Z3_config cfg = Z3_mk_config();
    Z3_context ctx = Z3_mk_context_rc(cfg);
    Z3_del_config(cfg);
    Z3_sort B32 = Z3_mk_bv_sort(ctx, 32);
    std::vector<Z3_ast> nodes;
    for (std::size_t i = 0; i < kLeaves; ++i) {
      Z3_ast c = Z3_mk_const(ctx, Z3_mk_int_symbol(ctx, int(100 + i)), B32);
      Z3_inc_ref(ctx, c);
      nodes.push_back(c);
    }
    std::vector<unsigned> ids;
    for (int round = 0; round < 2; ++round) {
      auto t0 = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        Z3_ast x = nodes[s.a], y = nodes[s.b];
        // Calls z3's own bit-vector constructors, unlike the integer kernel, which applies
        // uninterpreted functions.
        Z3_ast t = s.op == 0 ? Z3_mk_bvadd(ctx, x, y) : s.op == 1 ? Z3_mk_bvmul(ctx, x, y) : Z3_mk_bvand(ctx, x, y);
        if (round == 0) {
          Z3_inc_ref(ctx, t);
          nodes.push_back(t);
          ids.push_back(Z3_get_ast_id(ctx, t));
        }
      }
      double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
      if (round == 0) {
        // ns was taken above, so this count of distinct terms adds nothing to the reported
        // figures.
        std::sort(ids.begin(), ids.end());
        std::size_t distinct = std::unique(ids.begin(), ids.end()) - ids.begin();
        st.counters["nodes"] = double(distinct + kLeaves);
        st.counters["ns_per_new"] = ns / double(distinct);
      } else {
        st.counters["ns_per_hit"] = ns / double(steps.size());
      }
    }
    // The leaves are in nodes as well, so this loop releases them together with the applications.
    for (Z3_ast n : nodes) Z3_dec_ref(ctx, n);
    Z3_del_context(ctx);
  }
}
BENCHMARK(BM_z3_bv)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
