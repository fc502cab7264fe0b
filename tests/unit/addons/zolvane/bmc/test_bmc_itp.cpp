// The inductive invariants of interpolation proofs checked by z3 on the
// encoder's SMT-LIB 2: Init implies Inv, Inv and Trans imply Inv', Inv
// implies P, on unbounded integer and real models.
#include <string>

#include "../enc/zolv_enc_env.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "core/cmd/cmd.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/prop/PropDb.h"
#include "core/wff/ExprMgr_simplify.h"

namespace qorvy_test {
namespace {

class ZolvItpInvariant : public ZolvEncEnv {
 protected:
  void TearDown() override
  {
    Zolvane_quit(env);
    ZolvEncEnv::TearDown();
  }
  void prove(const char *model, const char *property)
  {
    Zolvane_init_cmd(env);
    build(model);
    ASSERT_EQ(Cmd_CommandExecute(env, "build_flat_model"), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "zolv_encode_variables"), 0) << err();
    PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
    const int index = PropDb_prop_parse_and_add(db, table(), property, Prop_Invar, nullptr);
    ASSERT_GE(index, 0) << err();
    Prop_ptr prop = PropDb_get_prop_at_index(db, index);
    node_ptr inv = nullptr;
    ASSERT_EQ(ZolvBmc_SolveInvar_interpolants_proof(env, prop, 10, &inv, true), 0) << err();
    ASSERT_EQ(Prop_get_status(prop), Prop_True) << property << "\n" << FrameworkEnv::read_file(output);
    ASSERT_NE(inv, nullptr);
    SexpFsm_ptr fsm = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
    ZolvEnc_ptr enc = encoder();
    ExprMgr_ptr em = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
    node_ptr p = Prop_get_expr_core(prop);
    std::vector<node_ptr> f = {ZolvBmc_Model_GetInit0(enc, fsm), ExprMgr_attime(em, inv, 0, table()),
                               ZolvBmc_Model_GetPathNoInit(enc, fsm, 1), ExprMgr_attime(em, inv, 1, table()),
                               ExprMgr_attime(em, p, 0, table())};
    if (!have_z3()) GTEST_SKIP() << "z3 absent";
    const std::string script = script_of(enc, f, {"init", "inv0", "trans", "inv1", "p0"}) +
                               "(push)\n(assert (and init (not inv0)))\n(check-sat)\n(pop)\n"
                               "(push)\n(assert (and inv0 trans (not inv1)))\n(check-sat)\n(pop)\n"
                               "(push)\n(assert (and inv0 (not p0)))\n(check-sat)\n(pop)\n";
    EXPECT_EQ(run_z3(script), "unsat\nunsat\nunsat\n") << property << "\n" << script;
  }
};

TEST_F(ZolvItpInvariant, ModularCounter)
{
  prove("MODULE main\nVAR x : integer;\nASSIGN init(x) := 0;\n  next(x) := case x >= 4 : 0; TRUE : x + 1; esac;\n",
        "x != 7");
}

TEST_F(ZolvItpInvariant, BoundedDifference)
{
  prove("MODULE main\nVAR a : integer; b : integer;\nASSIGN init(a) := 0; init(b) := 0; next(a) := a + 1;\n"
        "  next(b) := case b < a : b + 1; TRUE : b; esac;\n",
        "a - b <= 1 & a - b >= 0");
}

TEST_F(ZolvItpInvariant, RealTank)
{
  prove("MODULE main\nVAR level : real;\nIVAR inflow : real;\nINIT level = 5\nTRANS inflow >= 0 & inflow <= 2\n"
        "TRANS next(level) = level + inflow - (level > 8 ? 3 : 0)\n",
        "level <= 10 & level >= 0");
}

}  // namespace
}  // namespace qorvy_test
