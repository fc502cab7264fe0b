// Symbol declaration and lookup at 10^5 symbols, layer removal, and a
// constructor-heavy expression workload, in one started environment.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node.h"
#include "core/utils/WordNumberMgr.h"
#include "core/wff/ExprMgr.h"

namespace {

// The environment and all 10^5 names are prepared once, so the kernels measure table and
// expression work without the cost of interning strings.
struct World {
  TamrixEnv_ptr env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
  // Entry i is the top-level name v_i. A kernel's n must not exceed the 100000 entries, and the
  // constructor workload also reads one entry past its own n.
  std::vector<node_ptr> names;

  World()
  {
    TamrixCore_init_data();
    env = TamrixEnv_create();
    TamrixCore_init(env, nullptr, 0);
    // Both managers are fetched after TamrixCore_init has set up the environment.
    nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
    char text[32];
    for (int i = 0; i < 100000; ++i) {
      std::snprintf(text, sizeof(text), "v%d", i);
      names.push_back(NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, text)));
    }
  }
};

World &world()
{
  // Constructed on first use, so the 10^5 names are made before the calling kernel enters its
  // timed loop.
  static World w;
  return w;
}

SymbTable_ptr filled_table(World &w, int n)
{
  SymbTable_ptr st = SymbTable_create(w.env);
  SymbLayer_ptr l = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  // Odd indices are Boolean and even ones integer, which gives n / 2 Booleans: for n = 5 those are
  // v1 and v3. The lookup kernel relies on this split. Each declaration gets a type object of its
  // own.
  for (int i = 0; i < n; ++i)
    SymbLayer_declare_state_var(l, w.names[i], SymbType_create(w.env, i % 2 ? SYMB_TYPE_BOOLEAN : SYMB_TYPE_INTEGER, nullptr));
  return st;
}

void BM_DeclareSymbols(benchmark::State &state)
{
  World &w = world();
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Creating the table, its layer and the type objects is timed along with the declarations;
    // destroying the table is not.
    SymbTable_ptr st = filled_table(w, n);
    if (SymbTable_get_symbols_num(st) != static_cast<uint32_t>(n)) state.SkipWithError("wrong symbol count");
    state.PauseTiming();
    SymbTable_destroy(st);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DeclareSymbols)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LookupSymbols(benchmark::State &state)
{
  World &w = world();
  int n = static_cast<int>(state.range(0));
  // Filled once, before the timing starts, because the loop below just reads the table.
  SymbTable_ptr st = filled_table(w, n);
  for (auto _ : state) {
    int booleans = 0;
    for (int i = 0; i < n; ++i) {
      if (!SymbTable_is_symbol_var(st, w.names[i])) state.SkipWithError("symbol lost");
      // Each item costs two queries by name, the variable check above and this type query. Summing
      // the Boolean results lets one comparison after the loop check all the types.
      booleans += SymbType_is_boolean(SymbTable_get_var_type(st, w.names[i]));
    }
    if (booleans != n / 2) state.SkipWithError("wrong types");
    benchmark::DoNotOptimize(booleans);
  }
  state.SetItemsProcessed(state.iterations() * n);
  SymbTable_destroy(st);
}
BENCHMARK(BM_LookupSymbols)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RemoveLayer(benchmark::State &state)
{
  World &w = world();
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Removal empties the table, so each iteration needs a freshly filled one.
    SymbTable_ptr st = filled_table(w, n);
    state.ResumeTiming();
    // Finding the layer by name is timed too. The table itself outlives its layer and must report
    // zero symbols before it is destroyed.
    SymbTable_remove_layer(st, SymbTable_get_layer(st, "model"));
    if (SymbTable_get_symbols_num(st) != 0) state.SkipWithError("symbols left");
    state.PauseTiming();
    SymbTable_destroy(st);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RemoveLayer)->Arg(100000)->Unit(benchmark::kMillisecond);

// Chains of conjunctions, disjunctions, conditionals and comparisons over
// 10^4 variables, with constants absorbed and word constants folded.
void BM_ConstructorWorkload(benchmark::State &state)
{
  World &w = world();
  ExprMgr_ptr e = w.exprs;
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(w.env, ENV_WORD_NUMBER_MGR));
  // The 8-bit word constant 1; its left slot carries a word-number pointer cast to node_ptr, not a
  // child node.
  node_ptr one = NodeMgr_find_node(w.nodes, NUMBER_UNSIGNED_WORD,
                                   reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, 1, 8)), nullptr);
  const int n = 10000;
  for (auto _ : state) {
    // TRUE and FALSE are the neutral elements of the two chains, so they should be absorbed at the
    // first step and leave v0 alone in each.
    node_ptr conj = ExprMgr_true(e);
    node_ptr disj = ExprMgr_false(e);
    node_ptr acc = one;
    // The body reads names[i + 1], so n variables need n + 1 names: the last step uses
    // names[10000].
    for (int i = 0; i < n; ++i) {
      node_ptr v = w.names[i];
      node_ptr nv = ExprMgr_not(e, v);
      conj = ExprMgr_and(e, conj, ExprMgr_or(e, ExprMgr_and(e, v, w.names[i + 1]), ExprMgr_and(e, v, ExprMgr_not(e, w.names[i + 1]))));
      disj = ExprMgr_or(e, disj, ExprMgr_ite(e, v, ExprMgr_true(e), ExprMgr_and(e, nv, ExprMgr_false(e)), nullptr));
      // In 8 bits the first step is 0x01 xor 0xFE = 0xFF; later steps compute 0xFF xor 0x00, which
      // is 0xFF again. Both operands are constants, so acc should remain a single word constant.
      acc = ExprMgr_xor(e, acc, ExprMgr_not(e, acc));  // folds to all ones, then flips
      // The bound i differs at each step, so no comparison repeats an earlier one within the pass.
      benchmark::DoNotOptimize(ExprMgr_le(e, v, ExprMgr_number(e, i), nullptr));
    }
    // (v & w) | (v & !w) is v, and ite(v, TRUE, FALSE) is v.
    if (node_get_type(conj) != AND || node_get_type(disj) != OR) state.SkipWithError("unexpected shape");
    if (node_get_type(acc) != NUMBER_UNSIGNED_WORD) state.SkipWithError("word constants not folded");
    benchmark::DoNotOptimize(conj);
  }
  state.SetItemsProcessed(state.iterations() * n * 10);
}
BENCHMARK(BM_ConstructorWorkload)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
