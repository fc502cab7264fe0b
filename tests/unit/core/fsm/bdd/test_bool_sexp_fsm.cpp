// The Boolean machine: its sections, evaluated to BDDs, equal the scalar
// machine's on the valid encodings and carry the masks of the state and
// input variables; refusals, copies and the verbose level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdd_fsm_env.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/utils.h"
#include "core/utils/ErrorMgr.h"

namespace qorvy_test {
namespace {

// Builds Boolean machines from flattened models and compares their sections with those of the
// scalar machine. As the expressions differ in form, both sides are turned into BDDs, and where
// they may differ on codes that stand for no value they are first conjoined with the masks of
// valid encodings. The fixture owns the Boolean machines, so a test that destroys one itself must
// first take it off the list.
class BoolSexpFsmTest : public BddFsmEnv {
 protected:
  // The machines go first, while the encoding and the symbol table they were built with still
  // exist.
  void TearDown() override
  {
    for (BoolSexpFsm_ptr m : bool_machines) BoolSexpFsm_destroy(m);
    bool_machines.clear();
    BddFsmEnv::TearDown();
  }

  // An existing layer is reused, so several machines can be built over one symbol table without
  // creating the same layer twice.
  SymbLayer_ptr det_layer()
  {
    SymbLayer_ptr l = SymbTable_get_layer(st, "determ");
    return l != nullptr ? l : SymbTable_create_layer(st, "determ", SYMB_LAYER_POS_BOTTOM);
  }
  BoolSexpFsm_ptr boolean()
  {
    BoolSexpFsm_ptr m = FsmBuilder_create_boolean_sexp_fsm(builder, hierarchy, vars, enc, det_layer());
    // Reached only if the build succeeds; when it raises an error there is nothing to register.
    bool_machines.push_back(m);
    return m;
  }
  // A null section means no constraint and counts as TRUE. The result goes through keep, so
  // callers do not release it.
  bdd_ptr eval(node_ptr e) { return keep(e == nullptr ? bdd_true(dd) : BddEnc_expr_to_bdd(enc, e, nullptr)); }
  bdd_ptr both(bdd_ptr a, bdd_ptr b) { return keep(bdd_and(dd, a, b)); }
  // Collects a cons list in its own order up to the null end; a null list gives an empty vector.
  std::vector<node_ptr> elements(node_ptr list)
  {
    std::vector<node_ptr> out;
    for (node_ptr l = list; l != nullptr; l = cdr(l)) out.push_back(car(l));
    return out;
  }

  std::string text_of(node_ptr n)
  {
    // The text is allocated for the caller, so it is copied into a string and then freed.
    char *t = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string out = t;
    FREE(t);
    return out;
  }

  std::vector<BoolSexpFsm_ptr> bool_machines;
};

// The ranges are chosen to leave codes unused: six values of x need 3 bits, which have 8 codes,
// and the three values of c and of i need 2 bits, which have 4.
constexpr const char *kModel =
    "MODULE main\n"
    "VAR x : 0..5; c : {red, green, blue}; b : boolean;\n"
    "IVAR i : {lo, mid, hi};\n"
    "ASSIGN init(x) := 0; next(x) := case x < 5 & i != lo : x + 1; TRUE : 0; esac;\n"
    "INIT c != blue\n"
    "INVAR x != 3 | b\n"
    "TRANS (i = hi -> next(c) = red) & (next(b) = (c = green))\n"
    "JUSTICE x = 4\nJUSTICE c = green & i = mid\n"
    "COMPASSION (b, x = 2)\n";

TEST_F(BoolSexpFsmTest, SectionsEqualTheScalarOnesOnValidEncodings)
{
  load(kModel);
  SexpFsm_ptr s = scalar();
  BoolSexpFsm_ptr m = boolean();
  SexpFsm_ptr b = SEXP_FSM(m);
  ASSERT_TRUE(SexpFsm_is_boolean(b));
  EXPECT_FALSE(SexpFsm_is_boolean(s));

  bdd_ptr state_mask = keep(BddEnc_get_state_frozen_vars_mask_bdd(enc));
  bdd_ptr input_mask = keep(BddEnc_get_input_vars_mask_bdd(enc));
  // TRANS also speaks of next states, so the state mask is needed a second time over the next
  // variables.
  bdd_ptr next_mask = keep(BddEnc_state_var_to_next_state_var(enc, state_mask));
  // The masks constrain something: x, c and i have unused codes.
  ASSERT_FALSE(bdd_is_true(dd, state_mask));
  ASSERT_FALSE(bdd_is_true(dd, input_mask));
  bdd_ptr valid = both(both(state_mask, input_mask), next_mask);

  EXPECT_EQ(both(eval(SexpFsm_get_init(b)), state_mask), both(eval(SexpFsm_get_init(s)), state_mask));
  // INVAR holds the state mask itself, TRANS the input mask.
  EXPECT_EQ(eval(SexpFsm_get_invar(b)), both(state_mask, eval(SexpFsm_get_invar(s))));
  EXPECT_EQ(both(eval(SexpFsm_get_trans(b)), valid), both(eval(SexpFsm_get_trans(s)), valid));
  // Conjoining the input mask changes nothing, so TRANS already implies it.
  EXPECT_EQ(both(eval(SexpFsm_get_trans(b)), input_mask), eval(SexpFsm_get_trans(b)));
  // INPUT and the per-variable parts stay scalar.
  EXPECT_EQ(SexpFsm_get_input(b), SexpFsm_get_input(s));
  node_ptr x = var("x");
  // Compared as nodes and not as BDDs: this is the very same expression.
  EXPECT_EQ(SexpFsm_get_var_trans(b, x), SexpFsm_get_var_trans(s, x));

  const std::vector<node_ptr> bj = elements(SexpFsm_get_justice(b)), sj = elements(SexpFsm_get_justice(s));
  ASSERT_EQ(bj.size(), 2u);
  ASSERT_EQ(sj.size(), 2u);
  for (size_t k = 0; k < bj.size(); ++k)
    EXPECT_EQ(both(eval(bj[k]), valid), both(eval(sj[k]), valid)) << k;
  const std::vector<node_ptr> bc = elements(SexpFsm_get_compassion(b)), sc = elements(SexpFsm_get_compassion(s));
  ASSERT_EQ(bc.size(), 1u);
  ASSERT_EQ(sc.size(), 1u);
  // A compassion element is a pair of expressions, and each half is compared by itself.
  EXPECT_EQ(both(eval(car(bc[0])), valid), both(eval(car(sc[0])), valid));
  EXPECT_EQ(both(eval(cdr(bc[0])), valid), both(eval(cdr(sc[0])), valid));

  // Booleanised sections mention no scalar variable: every variable they
  // name is a bit or a Boolean variable.
  std::vector<node_ptr> todo{SexpFsm_get_trans(b), SexpFsm_get_init(b), SexpFsm_get_invar(b)};
  // Counts the variables met, so that a walk which finds none cannot pass.
  int variables = 0;
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    // This test must come before the one on node types, because a variable's name can itself be a
    // DOT or BIT node, which that test would skip unseen.
    if (SymbTable_is_symbol_var(st, n)) {
      ++variables;
      SymbType_ptr t = SymbTable_get_var_type(st, n);
      EXPECT_TRUE(t != nullptr && SymbType_is_boolean(t)) << "non-Boolean variable: " << text_of(n);
      continue;
    }
    const int type = node_get_type(n);
    if (type == NUMBER || type == ATOM || type == DOT || type == BIT || type == FAILURE) continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  EXPECT_GT(variables, 0);
}

TEST_F(BoolSexpFsmTest, ABooleanMachineIsCopiedNotBooleanisedAgain)
{
  load(kModel);
  BoolSexpFsm_ptr m = boolean();
  BoolSexpFsm_ptr again = BoolSexpFsm_create_from_scalar_fsm(SEXP_FSM(m), enc, det_layer());
  bool_machines.push_back(again);
  EXPECT_NE(again, m);
  EXPECT_TRUE(SexpFsm_is_boolean(SEXP_FSM(again)));
  // The same node on both sides shows that the section was taken over as it was and not built
  // anew.
  EXPECT_EQ(SexpFsm_get_trans(SEXP_FSM(again)), SexpFsm_get_trans(SEXP_FSM(m)));
  EXPECT_EQ(BoolSexpFsm_get_bool_enc(again), bool_enc);
  // From a scalar machine: a new Boolean machine with the same sections
  // as the builder's.
  BoolSexpFsm_ptr from_scalar = BoolSexpFsm_create_from_scalar_fsm(scalar(), enc, det_layer());
  bool_machines.push_back(from_scalar);
  EXPECT_EQ(eval(SexpFsm_get_invar(SEXP_FSM(from_scalar))), eval(SexpFsm_get_invar(SEXP_FSM(m))));
  // A copy outlives its source.
  BoolSexpFsm_ptr copy = BoolSexpFsm_copy(m);
  node_ptr trans = SexpFsm_get_trans(SEXP_FSM(m));
  // m was the first machine registered, so its entry is at the front. It is removed before the
  // destroy to keep TearDown from destroying m again.
  bool_machines.erase(bool_machines.begin());
  BoolSexpFsm_destroy(m);
  bool_machines.push_back(copy);
  EXPECT_EQ(SexpFsm_get_trans(SEXP_FSM(copy)), trans);
  EXPECT_NE(SexpFsm_get_var_trans(SEXP_FSM(copy), var("x")), nullptr);
}

TEST_F(BoolSexpFsmTest, RefusalsAndTheVerboseLevelOnEveryWayOut)
{
  load("MODULE main\nVAR b : boolean; n : integer;\nASSIGN next(b) := !b;\n");
  set_verbose_level(fw.opts(), 3);
  // The protected call returns false when its body raises an error, here because n has no finite
  // encoding. The verbose level must be 3 again even on this way out.
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { boolean(); }));
  EXPECT_NE(new_err().find("Impossible to build a boolean FSM with infinite precision variables"),
            std::string::npos);
  EXPECT_EQ(get_verbose_level(fw.opts()), 3);

  // A build that succeeds gives it back too.
  load("MODULE main\nVAR x : 0..5; c : boolean;\nINIT x = 1\nASSIGN next(c) := !c;\n");
  set_verbose_level(fw.opts(), 3);
  EXPECT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { boolean(); }));
  EXPECT_EQ(get_verbose_level(fw.opts()), 3);
  set_verbose_level(fw.opts(), 0);
}

}  // namespace
}  // namespace qorvy_test
