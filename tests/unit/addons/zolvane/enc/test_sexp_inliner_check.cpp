// _test_sexp_inliner against corrupted inlining results: each corruption
// of the test seam makes the self-check stop at the check it breaks, and z3,
// given the failing formula as SMT-LIB 2, finds it satisfiable too.
#include "addons/testcmd/testcmd.h"
#include "zolv_enc_env.h"

namespace qorvy_test {
namespace {

// Runs the _test_sexp_inliner command on small models while a seam corrupts the inlining result,
// and expects the command to fail at the matching self-check. The corruption mode is set without
// reference to an environment, so TearDown switches it off to keep it from reaching the next run.
// A failing check hands back its formula, which z3 must also find satisfiable where it is
// installed.
class SexpInlinerCheck : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    TestCmd_init_cmd(env);
  }
  void TearDown() override
  {
    SexpInliner_test_set_corruption(0, nullptr);
    ZolvEncEnv::TearDown();
  }
};

TEST_F(SexpInlinerCheck, CorruptionsStopAtTheirCheck)
{
  // Mode 3 trips check 1, modes 1 and 2 trip check 2, and mode 0 leaves the result alone.
  const struct {
    const char *model;
    int mode;
    const char *message;  // null: every check passes
  } rows[] = {
      // Integers: the SMT path.
      {"MODULE main\nVAR x : integer; y : integer;\nINVAR x = y + 1 & y > 0\nTRANS next(y) = y + x\n", 3,
       "SexpInliner: self-checking 1 [FAILED]"},
      {"MODULE main\nVAR x : integer; y : integer;\nINVAR x = y + 1 & y > 0\nTRANS next(y) = y + x\n", 0, nullptr},
      {"MODULE main\nVAR x : integer; y : integer;\nINVAR x = y + 1 & y > 0\nTRANS next(y) = y + x\n", 1,
       "SexpInliner: self-checking 2 [FAILED]"},
      {"MODULE main\nVAR x : integer; y : integer;\nINVAR x = y + 1 & y > 0\nTRANS next(y) = y + x\n", 2,
       "SexpInliner: self-checking 2 [FAILED]"},
      // Booleans and a range: the SAT path.
      {"MODULE main\nVAR a : boolean; b : boolean; c : 0..3;\nINVAR a <-> (b & c > 1)\nINIT c = 2 & b\n", 0, nullptr},
      {"MODULE main\nVAR a : boolean; b : boolean; c : 0..3;\nINVAR a <-> (b & c > 1)\nINIT c = 2 & b\n", 1,
       "SexpInliner: self-checking 2 [FAILED]"},
      {"MODULE main\nVAR a : boolean; b : boolean; c : 0..3;\nINVAR a <-> (b & c > 1)\nINIT c = 2 & b\n", 3,
       "SexpInliner: self-checking 1 [FAILED]"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.model) + " mode " + std::to_string(row.mode));
    // Each row needs a fresh environment, so the fixture is cycled by hand. The framework's own
    // SetUp and TearDown pair up with the first and last of these calls.
    TearDown();
    SetUp();
    build(row.model);
    ASSERT_EQ(Cmd_CommandExecute(env, "build_flat_model"), 0) << err();
    node_ptr failed = nullptr;
    // This must come after the cycle above, whose TearDown resets the mode. The seam keeps the
    // address of a variable local to this pass, which the next TearDown replaces with null.
    SexpInliner_test_set_corruption(row.mode, &failed);
    const int r = Cmd_CommandExecute(env, "_test_sexp_inliner");
    const std::string e = err();
    if (row.message == nullptr) {
      EXPECT_EQ(r, 0) << e;
      EXPECT_EQ(failed, nullptr);
      continue;
    }
    EXPECT_NE(r, 0);
    EXPECT_NE(e.find(row.message), std::string::npos) << e;
    ASSERT_NE(failed, nullptr);
    if (!have_z3()) continue;
    // The script names the formula qf, and with a single check-sat the whole output is one answer
    // line.
    EXPECT_EQ(run_z3(script_of(encoder(), {failed}, {"qf"}) + "(assert qf)\n(check-sat)\n"), "sat\n") << print(failed);
  }
}

TEST_F(SexpInlinerCheck, UsageAndBuildState)
{
  build("MODULE main\nVAR x : boolean;\n");
  // The model has been read but not flattened, so the command refuses and names the step it needs.
  EXPECT_NE(Cmd_CommandExecute(env, "_test_sexp_inliner"), 0);
  EXPECT_NE(err().find("build_flat_model"), std::string::npos);
  // Asking for help returns 1 just as a bad option or an extra argument does, and the usage text
  // goes to the error stream.
  for (const char *line : {"_test_sexp_inliner -h", "_test_sexp_inliner -z", "_test_sexp_inliner -h extra"}) {
    EXPECT_EQ(Cmd_CommandExecute(env, line), 1) << line;
    EXPECT_NE(err().find("usage: _test_sexp_inliner [-h]\n  -h \t\tPrints the command usage.\n"), std::string::npos)
        << line;
  }
}

}  // namespace
}  // namespace qorvy_test
