// Symbol-table read side at scale: categories of many defines over shared
// subexpressions, symbols of named layers, and name resolution in module
// contexts. Each kernel checks its answers and fails the run on a wrong one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node.h"
#include "core/utils/NodeList.h"
#include "core/utils/array.h"
#include "core/wff/ExprMgr.h"

namespace {

// One started environment shared by the kernels of this program; symbol tables are created per
// kernel or per iteration on top of it.
struct World {
  TamrixEnv_ptr env;
  NodeMgr_ptr nodes;

  World()
  {
    TamrixCore_init_data();
    env = TamrixEnv_create();
    TamrixCore_init(env, nullptr, 0);
    // Read after TamrixCore_init, because the node manager is fetched from the environment that
    // call sets up.
    nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  }

  node_ptr atom(const std::string &text) { return sym_intern(env, text.c_str()); }
  node_ptr find(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes, type, l, r); }
  // A DOT node with a null left side is a name at the top level, so name("s3") is DOT(null, s3).
  // Declarations and lookups must use this same form to reach the same node.
  node_ptr name(const std::string &text) { return find(DOT, nullptr, atom(text)); }
  static std::string numbered(const char *prefix, int k)
  {
    char text[32];
    std::snprintf(text, sizeof(text), "%s%d", prefix, k);
    return text;
  }
  SymbType_ptr boolean() { return SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr); }
};

World &world()
{
  // Built on the first call, so start-up happens when a kernel first asks for it and not during
  // static initialisation.
  static World w;
  return w;
}

// n state and n input variables and n defines d_k := (s_k & i_k) | d_{k-1}:
// each flattened body shares the previous one, so memoised categorisation
// visits each node once.
SymbTable_ptr defines_table(World &w, int n, std::vector<node_ptr> &defines)
{
  // The caller owns the returned table and must destroy it. The nodes put in defines belong to the
  // environment's node manager, not to the table.
  SymbTable_ptr st = SymbTable_create(w.env);
  SymbLayer_ptr l = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  defines.clear();
  for (int k = 0; k < n; ++k) {
    node_ptr s = w.name(World::numbered("s", k)), i = w.name(World::numbered("i", k));
    SymbLayer_declare_state_var(l, s, w.boolean());
    SymbLayer_declare_input_var(l, i, w.boolean());
    // Odd k wraps the input in NEXT, so d0 is s0 & i0, d1 is (s1 & next(i1)) | d0, and d2 is (s2 &
    // i2) | d1.
    node_ptr term = w.find(AND, s, k % 2 ? w.find(NEXT, i, nullptr) : i);
    node_ptr body = defines.empty() ? term : w.find(OR, term, defines.back());
    node_ptr d = w.name(World::numbered("d", k));
    SymbLayer_declare_define(l, d, nullptr, body);
    defines.push_back(d);
  }
  return st;
}

void BM_DefineCategories(benchmark::State &state)
{
  World &w = world();
  const int n = static_cast<int>(state.range(0));
  std::vector<node_ptr> defines;
  for (auto _ : state) {
    // A new table per iteration makes the categories be computed afresh; a second pass over the
    // same table could be answered from memoised results. Building and destroying it stay outside
    // the timing.
    state.PauseTiming();
    SymbTable_ptr st = defines_table(w, n, defines);
    state.ResumeTiming();
    for (size_t k = 0; k < defines.size(); ++k) {
      const SymbolCategory c = SymbTable_get_symbol_category(st, defines[k]);
      // d0 has no NEXT below it. From d1 on, each define contains d1, directly or through its
      // predecessors, and so inherits the next(i1) in it: d2 has no NEXT of its own but still gets
      // the NEXT category.
      const SymbolCategory want = k == 0 ? SYMBOL_STATE_INPUT_DEFINE : SYMBOL_STATE_INPUT_NEXT_DEFINE;
      if (c != want) {
        state.SkipWithError("wrong define category");
        // Leaves the inner loop alone, so the table is still destroyed and the timer resumed.
        break;
      }
    }
    state.PauseTiming();
    SymbTable_destroy(st);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DefineCategories)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_LayerVariables(benchmark::State &state)
{
  World &w = world();
  const int n = static_cast<int>(state.range(0));
  SymbTable_ptr st = SymbTable_create(w.env);
  const char *layer_names[] = {"l0", "l1", "l2"};
  SymbLayer_ptr layers[3];
  for (int j = 0; j < 3; ++j) layers[j] = SymbTable_create_layer(st, layer_names[j], SYMB_LAYER_POS_DEFAULT);
  // Deals variables to the layers in turn: v0 to l0, v1 to l1, v2 to l2, v3 to l0 again.
  for (int k = 0; k < n; ++k)
    SymbLayer_declare_state_var(layers[k % 3], w.name(World::numbered("v", k)), w.boolean());
  array_t *names = array_do_alloc(sizeof(char *), 3);
  // The query names l2 before l0, unlike the creation order, and leaves out l1, whose variables
  // must not show up in the result. The cast fits the array's char * elements; the literals behind
  // them must not be written to.
  array_insert_last(char *, names, const_cast<char *>("l2"));
  array_insert_last(char *, names, const_cast<char *>("l0"));
  // Layer j holds n / 3 variables plus one when n % 3 > j. For n = 3000 that is 1000 + 1000 =
  // 2000; n = 3001 would give 1001 + 1000, the extra one in l0.
  const unsigned expected = static_cast<unsigned>(n / 3 + (n % 3 > 0) + n / 3 + (n % 3 > 2));
  for (auto _ : state) {
    NodeList_ptr list = SymbTable_get_layers_sf_vars(st, names);
    if (static_cast<unsigned>(NodeList_get_length(list)) != expected) state.SkipWithError("wrong layer list");
    // The list is released here on each pass, so its destruction is part of the measured cost.
    NodeList_destroy(list);
  }
  array_free(names);
  SymbTable_destroy(st);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LayerVariables)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);

void BM_ResolveInModules(benchmark::State &state)
{
  World &w = world();
  const int n = static_cast<int>(state.range(0));
  SymbTable_ptr st = SymbTable_create(w.env);
  SymbLayer_ptr l = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  std::vector<node_ptr> contexts, atoms;
  for (int k = 0; k < n; ++k) {
    // Variable k is declared as m_j.sub.x_k with j = k % 50, so at n = 10000 each of the 50
    // modules holds 200 variables.
    node_ptr ctx = w.find(DOT, w.name(World::numbered("m", k % 50)), w.atom("sub"));
    node_ptr a = w.atom(World::numbered("x", k));
    SymbLayer_declare_state_var(l, w.find(DOT, ctx, a), w.boolean());
    contexts.push_back(ctx);
    atoms.push_back(a);
  }
  // One resolver serves all lookups, so the answers for a name are read before the next resolve
  // call.
  ResolveSymbol_ptr rs = ResolveSymbol_create();
  for (auto _ : state) {
    for (int k = 0; k < n; ++k) {
      // Written as sub.xk in mj: a dotted name, qualified by the walk.
      node_ptr written = w.find(DOT, w.atom("sub"), atoms[k]);
      // car strips "sub" from the context and leaves the module. For k = 51, sub.x51 is resolved
      // in m1 and has to reach the declared m1.sub.x51.
      ResolveSymbol_resolve(rs, st, written, car(contexts[k]));
      if (!ResolveSymbol_is_var(rs) || ResolveSymbol_is_ambiguous(rs)) {
        state.SkipWithError("wrong resolution");
        break;
      }
    }
  }
  ResolveSymbol_destroy(rs);
  SymbTable_destroy(st);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ResolveInModules)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
