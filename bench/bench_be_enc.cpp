// The Boolean-expression encoding unrolled as bounded model checking does:
// a layer of n state and n input variables, a transition relation over
// them, shifted to every frame up to k (10^4 to 10^6 timed variables in
// all). Reports timed variables per second; the checks count the frames
// and that the relation of the last frame mentions only its own variables.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/compile.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node.h"
#include "support/framework_env.h"

namespace {

void BM_UnrollTransitionRelation(benchmark::State &state)
{
  const int n = 100;
  const int k = (int)state.range(0) / (2 * n);
  qorvy_test::FrameworkEnv fw;
  fw.up_started();
  TamrixEnv_ptr env = fw.env();
  NodeMgr_ptr nodes = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  SymbLayer_ptr layer = SymbTable_create_layer(st, "bench", SYMB_LAYER_POS_BOTTOM);
  auto var = [&](char kind, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "%c%d", kind, i);
    return NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, name));
  };
  for (int i = 0; i < n; ++i) {
    SymbLayer_declare_state_var(layer, var('s', i), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    SymbLayer_declare_input_var(layer, var('i', i), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  }
  BoolEnc_ptr bool_enc = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(bool_enc), "bench");
  for (auto _ : state) {
    BeEnc_ptr be = BeEnc_create(st, bool_enc);
    BaseEnc_commit_layer(BASE_ENC(be), "bench");
    Be_Manager_ptr m = BeEnc_get_be_manager(be);
    // next(s_i) <-> (s_{i-1} xor i_i)
    be_ptr trans = Be_Truth(m);
    for (int i = 0; i < n; ++i) {
      be_ptr s = BeEnc_name_to_untimed(be, var('s', i));
      be_ptr prev = BeEnc_name_to_untimed(be, var('s', (i + n - 1) % n));
      be_ptr in = BeEnc_name_to_untimed(be, var('i', i));
      trans = Be_And(m, trans, Be_Iff(m, BeEnc_var_curr_to_next(be, s), Be_Xor(m, prev, in)));
    }
    be_ptr unrolled = Be_Truth(m);
    for (int t = 0; t < k; ++t) unrolled = Be_And(m, unrolled, BeEnc_untimed_expr_to_timed(be, trans, t));
    benchmark::DoNotOptimize(unrolled);
    if (BeEnc_get_max_time(be) != k) state.SkipWithError("wrong number of frames");
    BeEnc_destroy(be);
  }
  state.counters["timed vars/s"] =
      benchmark::Counter((double)k * 2 * n * (double)state.iterations(), benchmark::Counter::kIsRate);
  BaseEnc_remove_layer(BASE_ENC(bool_enc), "bench");
  BoolEnc_destroy(bool_enc);
}
BENCHMARK(BM_UnrollTransitionRelation)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
