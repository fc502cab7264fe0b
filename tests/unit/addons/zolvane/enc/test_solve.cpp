// Finite-domain expressions solved through the encoder by the solver, with
// the satisfiability compared against the BDD engine, and every model
// replayed: the values of the Boolean variables (bits of enumerative and,
// without native words, word variables) read back from the solver must
// satisfy the expression in the BDD encoding.
#include <random>
#include <string>
#include <vector>

#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/dd/dd.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/wff/ExprMgr.h"
#include "zolv_enc_env.h"

namespace qorvy_test {
namespace {

constexpr const char *kModel =
    "MODULE main\nVAR b : boolean; c : boolean; e : {red, green, blue}; n : 0..5;\n"
    "  u : unsigned word[3]; v : unsigned word[3]; s : signed word[3];\n";

const char *const kAtoms[] = {
    "b", "c", "e = red", "e != blue", "e = green", "n < 3", "n = 5", "n + 1 = 4", "n > 2 - n",
    "u < v", "u + v = 0ud3_2", "s < 0sd3_1", "(u & v) = u", "u[1:0] = v[2:1]", "(u << 0ud3_1) = v",
    "(s >> 1) = -0sd3_1", "(u :: v[0:0]) = 0ud4_9", "toint(u) = n", "(e = red ? u : v) = 0ud3_7",
    "(case b : n; c : 2; TRUE : 4; esac) = n", "word1(b) = v[0:0]", "u * v = 0ud3_6", "u mod 0ud3_3 = 0ud3_1",
};

std::string random_formula(std::mt19937 &rng, int depth)
{
  auto pick = [&](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
  if (depth == 0 || pick(4) == 0) return "(" + std::string(kAtoms[pick((int)(sizeof kAtoms / sizeof *kAtoms))]) + ")";
  const std::string a = random_formula(rng, depth - 1), b = random_formula(rng, depth - 1);
  switch (pick(6)) {
    case 0: return "(" + a + " & " + b + ")";
    case 1: return "(" + a + " | " + b + ")";
    case 2: return "(" + a + " xor " + b + ")";
    case 3: return "(" + a + " -> " + b + ")";
    case 4: return "(!" + a + " & " + b + ")";
    default: return "(" + a + " <-> " + b + ")";
  }
}

class SolveTest : public ZolvEncEnv, public ::testing::WithParamInterface<bool> {
 protected:
  // Every Boolean variable of the encoding the model's variables stand on.
  std::vector<node_ptr> boolean_vars()
  {
    BoolEnc_ptr bools = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd()));
    std::vector<node_ptr> r;
    for (const char *name : {"b", "c", "e", "n", "u", "v", "s"}) {
      node_ptr var = parse(name);
      if (!BoolEnc_is_var_scalar(bools, var)) {
        r.push_back(var);
        continue;
      }
      NodeList_ptr bits = BoolEnc_get_var_bits(bools, var);
      for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it); it = ListIter_get_next(it))
        r.push_back(NodeList_get_elem_at(bits, it));
      NodeList_destroy(bits);
    }
    return r;
  }
  bool bdd_satisfiable(node_ptr e)
  {
    DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
    bdd_ptr f = BddEnc_expr_to_bdd(bdd(), e, nullptr);
    bdd_ptr g = BddEnc_apply_state_frozen_input_vars_mask_bdd(bdd(), f);
    const bool sat = !bdd_is_false(dd, g);
    bdd_free(dd, f);
    bdd_free(dd, g);
    return sat;
  }
};

TEST_P(SolveTest, SatisfiabilityAgreesWithBddsAndModelsReplay)
{
  build(kModel);
  const bool native = GetParam();
  if (!native) unset_zolv_native_word_support(fw.opts());
  // Top-level propagation stays on (the default): the replay reads the
  // values of propagated atoms from the model too.
  ZolvEnc_ptr enc = zolv_bmc_new_encoder_ext(bdd(), false, nullptr);
  encoders.push_back(enc);
  std::mt19937 rng(native ? 94 : 49);
  int sat_seen = 0, unsat_seen = 0;
  for (int round = 0; round < 80; ++round) {
    std::string text = random_formula(rng, 3);
    // Every other formula is conjoined with the negation of a weakening of
    // one of its parts, which makes unsatisfiable ones common.
    if (round % 2 == 1) {
      const std::string part = random_formula(rng, 1);
      text = "(" + text + " & " + part + " & !(" + part + " | " + random_formula(rng, 1) + "))";
    }
    node_ptr e = parse(text);
    ASSERT_NE(e, nullptr) << text;
    const bool expected = bdd_satisfiable(e);
    ZolvEnc_push_backtrack_point(enc);
    int answer = -1;
    ASSERT_FALSE(fails([&] {
      ZolvEnc_assert_expr(enc, ZolvEnc_get_expr_with_mask(enc, e));
      answer = ZolvEnc_solve(enc);
    })) << text << "\n" << err();
    EXPECT_EQ(answer == 1, expected) << text;
    if (answer == 1) {
      ++sat_seen;
    } else {
      ++unsat_seen;
    }
    if (answer == 1 && !native) {
      // Replay the model in the BDD encoding.
      node_ptr cube = T();
      for (node_ptr bit : boolean_vars()) {
        node_ptr value = Zolv_model_extract_predicate_value(enc, bit, 0);
        ASSERT_NE(value, nullptr) << print(bit) << "\n" << err();
        cube = ExprMgr_and(exprs, cube, node_get_type(value) == TRUE ? bit : neg(bit));
      }
      EXPECT_TRUE(bdd_satisfiable(ExprMgr_and(exprs, cube, e))) << text << "\nmodel " << print(cube);
    }
    ZolvEnc_pop_backtrack_point(enc);
  }
  // Both answers occur, so neither side can pass by always saying one thing.
  EXPECT_GT(sat_seen, 5);
  EXPECT_GT(unsat_seen, 5);
}

INSTANTIATE_TEST_SUITE_P(NativeWords, SolveTest, ::testing::Values(true, false));

}  // namespace
}  // namespace qorvy_test
