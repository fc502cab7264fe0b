// Layers committed after a relation was built over the older ones: images
// taken with the old quantification cubes must stay over the state and
// frozen variables the encoding lists, so that picking a state succeeds.
// Checked against an explicit successor computation on a two-bit counter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdd_env.h"

namespace qorvy_test {
namespace {

class BddEncLateLayers : public BddEncEnv {
 protected:
  // The counter (s1 s0) + 1 mod 4 with an input i that holds it when true.
  void build_model()
  {
    SymbLayer_ptr m = layer("m");
    s0 = var("s0");
    s1 = var("s1");
    i = var("i");
    SymbLayer_declare_state_var(m, s0, bool_type());
    SymbLayer_declare_state_var(m, s1, bool_type());
    SymbLayer_declare_input_var(m, i, bool_type());
    commit("m");
    // next(s0) = (i ? s0 : !s0), next(s1) = (i ? s1 : s1 xor s0)
    node_ptr n0 = node(IFF, next(s0), node(IFF, i, s0));
    node_ptr n1 = node(IFF, next(s1), node(XOR, s1, node(AND, node(NOT, i), s0)));
    trans = BddEnc_expr_to_bdd(enc, node(AND, n0, n1), nullptr);
    // The cube of the relation, taken now as a machine takes it when built.
    bdd_ptr s = BddEnc_get_state_vars_cube(enc);
    bdd_ptr in = BddEnc_get_input_vars_cube(enc);
    cube = bdd_and(dd, s, in);
    bdd_free(dd, s);
    bdd_free(dd, in);
  }

  void TearDown() override
  {
    if (trans != nullptr) bdd_free(dd, trans);
    if (cube != nullptr) bdd_free(dd, cube);
    BddEncEnv::TearDown();
  }

  // Successors of a set of states (current variables).
  bdd_ptr image(bdd_ptr states)
  {
    bdd_ptr n = bdd_and_abstract(dd, states, trans, cube);
    bdd_ptr c = BddEnc_next_state_var_to_state_var(enc, n);
    bdd_free(dd, n);
    return c;
  }

  bdd_ptr state(int value)
  {
    node_ptr e = node(AND, (value & 1) != 0 ? s0 : node(NOT, s0), (value & 2) != 0 ? s1 : node(NOT, s1));
    return BddEnc_expr_to_bdd(enc, e, nullptr);
  }

  // The value of the counter in a picked state, -1 when it is none.
  int value_of(bdd_ptr picked)
  {
    int v = 0;
    for (int bitno = 0; bitno < 2; ++bitno) {
      bdd_ptr b = BddEnc_expr_to_bdd(enc, bitno == 0 ? s0 : s1, nullptr);
      bdd_ptr both = bdd_and(dd, picked, b);
      const bool set = !bdd_is_false(dd, both);
      bdd_free(dd, both);
      bdd_free(dd, b);
      if (set) v |= 1 << bitno;
    }
    return v;
  }

  node_ptr s0 = nullptr, s1 = nullptr, i = nullptr;
  bdd_ptr trans = nullptr, cube = nullptr;
};

struct LateRow {
  const char *what;
  bool frozen;  // the late layer's variables are frozen (else state)
  int vars;  // how many
  bool remove_first;  // a scratch layer committed and removed before
  bool on_top;  // the late layer is inserted before the model's
};

class BddEncLateLayersRows : public BddEncLateLayers, public ::testing::WithParamInterface<LateRow> {};

TEST_P(BddEncLateLayersRows, ImagesAfterALateLayerArePickedAndMatchTheExplicitSuccessors)
{
  const LateRow row = GetParam();
  build_model();
  if (row.remove_first) {
    SymbLayer_ptr tmp = layer("scratch");
    SymbLayer_declare_state_var(tmp, var("scratch_s"), bool_type());
    SymbLayer_declare_frozen_var(tmp, var("scratch_f"), bool_type());
    commit("scratch");
    remove("scratch");
    SymbTable_remove_layer(st, tmp);
  }
  SymbLayer_ptr p = layer("late", row.on_top ? SYMB_LAYER_POS_FORCE_TOP : SYMB_LAYER_POS_BOTTOM);
  std::vector<node_ptr> params;
  for (int k = 0; k < row.vars; ++k) {
    node_ptr d = var(("d" + std::to_string(k)).c_str());
    if (row.frozen) SymbLayer_declare_frozen_var(p, d, bool_type());
    else SymbLayer_declare_state_var(p, d, bool_type());
    params.push_back(d);
  }
  commit("late");

  // From each counter value, with a late variable fixed, the successors
  // are the value itself (i) and the value + 1 (!i); the picked one is one
  // of them and keeps the late variables' values.
  for (int v = 0; v < 4; ++v) {
    bdd_ptr from = state(v);
    bdd_ptr fixed = BddEnc_expr_to_bdd(enc, node(NOT, params[0]), nullptr);
    bdd_and_accumulate(dd, &from, fixed);
    bdd_ptr succ = image(from);
    bdd_ptr want = state(v);
    bdd_ptr inc = state((v + 1) % 4);
    bdd_or_accumulate(dd, &want, inc);
    // The old cube does not quantify the late variable: it keeps its value.
    bdd_and_accumulate(dd, &want, fixed);
    EXPECT_EQ(succ, want) << row.what << ": successors of " << v;
    bdd_ptr picked = BddEnc_pick_one_state(enc, succ);
    ASSERT_NE(picked, nullptr) << row.what << ": pick from successors of " << v;
    const int got = value_of(picked);
    EXPECT_TRUE(got == v || got == (v + 1) % 4) << row.what << ": picked " << got << " from " << v;
    bdd_ptr inside = bdd_and(dd, picked, succ);
    EXPECT_EQ(inside, picked) << row.what << ": the pick lies in the successors";
    for (bdd_ptr b : {from, fixed, succ, want, inc, picked, inside}) bdd_free(dd, b);
  }
  remove("late");
}

const LateRow kLateRows[] = {
    {"one frozen at the bottom", true, 1, false, false},
    {"three frozen at the bottom", true, 3, false, false},
    {"frozen after a removed layer", true, 2, true, false},
    {"frozen on top", true, 2, false, true},
    {"frozen on top after a removed layer", true, 3, true, true},
    {"state at the bottom", false, 2, false, false},
    {"state on top after a removed layer", false, 2, true, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, BddEncLateLayersRows, ::testing::ValuesIn(kLateRows));

}  // namespace
}  // namespace qorvy_test
