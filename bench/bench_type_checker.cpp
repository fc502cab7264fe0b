// Type checking of a wide invariant over many variables: a first check that
// types every distinct subexpression, and repeated queries served by the memo.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"

namespace {

// Builds one environment with 4,096 declared integer variables and times the type checker on a
// conjunction of comparisons between neighbouring ones. Both benchmarks reach the same World
// through world(), so they share its node manager, its symbol table and the type checker obtained
// from that table. invariant() wraps the conjunction in an INVARSPEC node; BM_FirstCheck checks
// that whole node, while BM_MemoisedQuery checks it once and then keeps asking for the type of its
// body.
struct World {
  TamrixEnv_ptr env;
  NodeMgr_ptr nodes;
  SymbTable_ptr table;
  std::vector<node_ptr> vars;

  World()
  {
    TamrixCore_init_data();
    env = TamrixEnv_create();
    TamrixCore_init(env, nullptr, 0);
    // The node manager is read from the environment, so this has to follow TamrixCore_init.
    nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    table = SymbTable_create(env);
    SymbLayer_ptr layer = SymbTable_create_layer(table, "model", SYMB_LAYER_POS_DEFAULT);
    char text[32];
    // invariant(n) reads vars[0] to vars[n - 1], so this count must be at least the largest
    // benchmark argument, which is 4096.
    for (int i = 0; i < 4096; ++i) {
      std::snprintf(text, sizeof(text), "v%d", i);
      node_ptr v = NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, text));
      SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
      vars.push_back(v);
    }
  }

  // AND over (v_i + 1 < v_{i+1}) for the first n variables.
  node_ptr invariant(int n)
  {
    // Starting from TRUE gives n of 0 or 1 a valid body. For n = 3 the result is ((TRUE & v0 + 1 <
    // v1) & v1 + 1 < v2), nested to the left, so its depth grows with n.
    node_ptr res = NodeMgr_find_node(nodes, TRUE, nullptr, nullptr);
    node_ptr one = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(1), nullptr);
    for (int i = 0; i + 1 < n; ++i) {
      node_ptr sum = NodeMgr_find_node(nodes, PLUS, vars[i], one);
      res = NodeMgr_find_node(nodes, AND, res, NodeMgr_find_node(nodes, LT, sum, vars[i + 1]));
    }
    return NodeMgr_find_node(nodes, INVARSPEC, res, nullptr);
  }
};

World &world()
{
  static World w;
  return w;
}

void BM_FirstCheck(benchmark::State &state)
{
  World &w = world();
  node_ptr spec = w.invariant(static_cast<int>(state.range(0)));
  TypeChecker_ptr tc = SymbTable_get_type_checker(w.table);
  // The body is the integer variable v0, where a specification needs a Boolean, so checking it
  // fails.
  node_ptr bad = NodeMgr_find_node(w.nodes, INVARSPEC, w.vars[0], nullptr);
  for (auto _ : state) {
    // An ill-typed check empties the memo, so each round types from scratch.
    state.PauseTiming();
    (void)TypeChecker_is_specification_wellformed(tc, bad);
    state.ResumeTiming();
    if (!TypeChecker_is_specification_wellformed(tc, spec)) state.SkipWithError("ill typed");
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FirstCheck)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_MemoisedQuery(benchmark::State &state)
{
  World &w = world();
  node_ptr spec = w.invariant(static_cast<int>(state.range(0)));
  TypeChecker_ptr tc = SymbTable_get_type_checker(w.table);
  // This untimed check fills the memo that the loop then reads.
  if (!TypeChecker_is_specification_wellformed(tc, spec)) state.SkipWithError("ill typed");
  for (auto _ : state) benchmark::DoNotOptimize(TypeChecker_get_expression_type(tc, car(spec), nullptr));
}
// With the default multiplier of 8 the sizes are 64, 512 and 4096.
BENCHMARK(BM_MemoisedQuery)->Range(64, 4096);

}  // namespace

BENCHMARK_MAIN();
