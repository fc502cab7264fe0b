// The formula layer at scale: negation normal form of random LTL formulas,
// whole-expression simplification, logic recognition, and inlining of long
// equality chains (checked: every link must end up as an equivalence).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/node.h"
#include "core/sexp/SexpInliner.h"
#include "core/utils/assoc.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/wff/LogicRecognizer.h"
#include "core/wff/w2w.h"

namespace {

// One environment with its symbol table and a layer of 64 boolean and 4097 integer variables, from
// which the benchmarks build their formulas. It is shared through world(), so anything kept in env
// by one iteration or benchmark is still there for the next.
struct World {
  TamrixEnv_ptr env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
  SymbTable_ptr st;
  std::vector<node_ptr> bools;
  std::vector<node_ptr> ints;

  World()
  {
    TamrixCore_init_data();
    env = TamrixEnv_create();
    TamrixCore_init(env, nullptr, 0);
    // The managers are read out of env only once TamrixCore_init has run on it, and the layer
    // below needs st.
    nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
    st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    SymbLayer_ptr layer = SymbTable_create_layer(st, "bench", SYMB_LAYER_POS_DEFAULT);
    char text[32];
    for (int i = 0; i < 64; ++i) {
      std::snprintf(text, sizeof(text), "p%d", i);
      node_ptr v = NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, text));
      SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
      bools.push_back(v);
    }
    // A chain of n equalities uses x0 to xn, so 4097 variables allow at most 4096 links.
    for (int i = 0; i < 4097; ++i) {
      std::snprintf(text, sizeof(text), "x%d", i);
      node_ptr v = NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, text));
      SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
      ints.push_back(v);
    }
  }

  // The right child stays null for unary operators and for the constants TRUE and FALSE.
  node_ptr mk(int type, node_ptr l, node_ptr r = nullptr) { return NodeMgr_find_node(nodes, type, l, r); }

  // A random formula with about size operators; the generator is private
  // and seeded so every run measures the same formulas.
  node_ptr random_ltl(std::mt19937 &gen, int size)
  {
    if (size <= 1) return bools[gen() % bools.size()];
    // The moduli 8 and 9 below are the lengths of these two tables and must change with them.
    static const int unary[] = {NOT, X, G, F, Y, Z, H, O};
    static const int binary[] = {AND, OR, IMPLIES, IFF, XOR, U, V, S, T};
    if (gen() % 3 == 0) return mk(unary[gen() % 8], random_ltl(gen, size - 1));
    // Here size is at least 2, so the modulus is not zero and both parts lie between 1 and size -
    // 1, which ends the recursion. A size of 2 gives left = 1 and right = 1. Either branch adds
    // one operator, so a formula of size 1000 has 999 operators.
    int left = 1 + static_cast<int>(gen() % (size - 1));
    return mk(binary[gen() % 9], random_ltl(gen, left), random_ltl(gen, size - left));
  }
};

World &world()
{
  // Built on the first call, which each benchmark makes before its timed loop, so the setup is not
  // measured.
  static World w;
  return w;
}

void BM_NegationNormalForm(benchmark::State &state)
{
  World &w = world();
  std::mt19937 gen(12345);
  node_ptr f = w.random_ltl(gen, static_cast<int>(state.range(0)));
  hash_ptr memo = TamrixEnv_get_handled_hash_ptr(w.env, ENV_W2W_NNF_HASH);
  for (auto _ : state) {
    // The memo lives in the shared environment; unless emptied, it would let later iterations look
    // up the result instead of computing it. The clearing is part of the measured time.
    clear_assoc(memo);
    benchmark::DoNotOptimize(Wff2Nnf(w.env, f));
  }
}
BENCHMARK(BM_NegationNormalForm)->Arg(1000)->Arg(20000);

void BM_Simplify(benchmark::State &state)
{
  World &w = world();
  int n = static_cast<int>(state.range(0));
  node_ptr e = w.mk(TRUE, nullptr);
  // Conjunct i is FALSE | x_i = i + 1 with the sum left unevaluated, so each one offers a constant
  // to fold and a neutral operand to drop. Past 4097 conjuncts the variables repeat with other
  // values: x0 is equated with 0 + 1 and later with 4097 + 1.
  for (int i = 0; i < n; ++i) {
    node_ptr sum = w.mk(PLUS, ExprMgr_number(w.exprs, i), ExprMgr_number(w.exprs, 1));
    node_ptr atom = w.mk(EQUAL, w.ints[i % w.ints.size()], sum);
    e = w.mk(AND, w.mk(OR, w.mk(FALSE, nullptr), atom), e);
  }
  for (auto _ : state) benchmark::DoNotOptimize(ExprMgr_simplify(w.exprs, w.st, e));
}
BENCHMARK(BM_Simplify)->Arg(1000)->Arg(20000);

void BM_LogicRecognition(benchmark::State &state)
{
  World &w = world();
  std::mt19937 gen(777);
  node_ptr f = w.random_ltl(gen, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A fresh master each time, so that the memo does not answer at once.
    MasterLogicRecognizer_ptr master = MasterLogicRecognizer_create_with_default_recognizers(w.env);
    benchmark::DoNotOptimize(MasterLogicRecognizer_recognize(master, f, nullptr));
    MasterLogicRecognizer_destroy(master);
  }
}
BENCHMARK(BM_LogicRecognition)->Arg(1000)->Arg(20000);

void BM_InlineEqualityChain(benchmark::State &state)
{
  World &w = world();
  int n = static_cast<int>(state.range(0));
  // x0 = x1 + 1 & x1 = x2 + 1 & ... & x(n-1) = xn + 1 & x0 > 0
  node_ptr e = w.mk(GT, w.ints[0], ExprMgr_number(w.exprs, 0));
  // Going from the last link down leaves the first one outermost. For n = 2 the result is x0 = x1
  // + 1 & (x1 = x2 + 1 & x0 > 0).
  for (int i = n - 1; i >= 0; --i)
    e = w.mk(AND, w.mk(EQUAL, w.ints[i], w.mk(PLUS, w.ints[i + 1], ExprMgr_number(w.exprs, 1))), e);
  for (auto _ : state) {
    SexpInliner_ptr inliner = SexpInliner_create(w.st, 0);
    InlineRes_ptr res = SexpInliner_inline(inliner, e, nullptr);
    // The count is taken while res still exists, and both objects are destroyed before the check,
    // so the early break leaks neither.
    bool ok = Set_GiveCardinality(InlineRes_get_equivalences(res)) == static_cast<uint64_t>(n);
    InlineRes_destroy(res);
    SexpInliner_destroy(inliner);
    if (!ok) {
      state.SkipWithError("an equality of the chain was not kept");
      break;
    }
  }
}
BENCHMARK(BM_InlineEqualityChain)->Arg(64)->Arg(1024);

}  // namespace

// Defines main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
