// The LTL check on a built model: verdicts, tableau numbering, the traces
// and the options of the forward algorithm.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "../wff/expr_env.h"
#include "core/fsm/compileBuild.h"
#include "core/ltl/ltl.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "shell/compile/compileCmd.h"
#include "shell/parser/parserCmd.h"

namespace qorvy_test {
namespace {

// Runs whole checks on tiny models and looks at what they leave behind: verdict, printed text,
// stored traces, options and symbol layers. A test calls build once, which takes the model through
// the same commands a user would give, and then check for each formula. The fixture owns the
// properties made by check and destroys them at the end, so props.back() is the latest one and can
// still be asked for its trace.
class LtlCheckTest : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    output = fw.capture_output();
    // These two calls register the commands that build runs by name, so they must come before it
    // and after the base set-up has made env.
    Parser_Cmd_init(env);
    Compile_init_cmd(env);
  }
  void TearDown() override
  {
    // The properties go before the base class takes down the environment they were made in.
    for (Prop_ptr p : props) Prop_destroy(p);
    std::remove(path.c_str());
    ExprEnv::TearDown();
  }
  void build(const char *model)
  {
    char tmpl[] = "/tmp/qorvy-ltl-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    // mkstemp serves only to reserve a free name here; the file is opened again by path for
    // writing.
    close(fd);
    path = tmpl;
    FILE *f = std::fopen(path.c_str(), "w");
    std::fputs(model, f);
    std::fclose(f);
    // Each step needs the one before it: read, flatten, encode, build. A failing ASSERT leaves
    // this function only, and the calling test runs on.
    ASSERT_EQ(Cmd_CommandExecute(env, ("read_model -i " + path).c_str()), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "flatten_hierarchy"), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "encode_variables"), 0) << err();
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { Compile_build_model(env, -1); })) << err();
  }
  ErrorMgr_ptr errmgr() { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
  Prop_Status check(const char *formula)
  {
    Prop_ptr p = Prop_create_from_string(env, formula, Prop_Ltl);
    EXPECT_NE(p, nullptr) << formula << err();
    // A formula that does not parse is reported and gives Prop_NoStatus, so nothing null gets into
    // props.
    if (p == nullptr) return Prop_NoStatus;
    props.push_back(p);
    EXPECT_TRUE(ErrorMgr_protect(errmgr(), [&] { Ltl_CheckLtlSpec(env, p); })) << err();
    return Prop_get_status(p);
  }
  intptr_t counter()
  {
    // The stored value runs two ahead of the number of tableaux built, so a stored 3 reads as 1;
    // before the first one there is no entry and the answer is 0.
    return TamrixEnv_has_value(env, "ltl_spec_counter")
               ? reinterpret_cast<intptr_t>(TamrixEnv_get_value(env, "ltl_spec_counter")) - 2
               : 0;
  }
  std::string out() { return FrameworkEnv::read_file(output); }
  int traces() { return TraceMgr_get_size(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR))); }

  FILE *output = nullptr;
  std::string path;
  std::vector<Prop_ptr> props;
};

// b starts false and is free afterwards, while the justice demands it true again and again. So F b
// holds on every fair path and G !b on none.
constexpr const char *kFair = "MODULE main\nVAR b : boolean;\nASSIGN init(b) := FALSE;\nJUSTICE b\n";

TEST_F(LtlCheckTest, VerdictsTracesAndTableauNumbers)
{
  build(kFair);
  // Counted before the first check, to be compared with the count after the last.
  const int layers = NodeList_get_length(SymbTable_get_layers(table()));
  EXPECT_EQ(check("F b"), Prop_True);
  EXPECT_EQ(counter(), 1);
  EXPECT_EQ(check("G !b"), Prop_False);
  EXPECT_EQ(counter(), 2);
  // The true property before it stored no trace, so the first counterexample gets number 1.
  EXPECT_EQ(Prop_get_trace(props.back()), 1);
  std::string o = out();
  EXPECT_NE(o.find("-- specification  F b  is true\n"), std::string::npos) << o;
  EXPECT_NE(o.find("-- specification  G !b  is false\n-- as demonstrated by the following execution sequence\n"),
            std::string::npos)
      << o;
  EXPECT_NE(o.find("Trace Description: LTL Counterexample"), std::string::npos) << o;
  EXPECT_NE(o.find("-- Loop starts here"), std::string::npos) << o;
  // FALSE negated is TRUE: no tableau module.
  EXPECT_EQ(check("FALSE"), Prop_False);
  EXPECT_EQ(counter(), 2);
  // The tableau layers are gone after each check.
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(table())), layers);
}

TEST_F(LtlCheckTest, ForwardAlgorithmGivesNoTraceAndRestoresTheOptions)
{
  build(kFair);
  OptsHandler_ptr opts = fw.opts();
  // With value 1 the check goes forward and finds the verdict only, so G !b is false here without
  // a stored trace.
  set_oreg_justice_emptiness_bdd_algorithm(opts, 1);
  ASSERT_TRUE(opt_counter_examples(opts));
  const bool forward = opt_forward_search(opts);
  EXPECT_EQ(check("G !b"), Prop_False);
  EXPECT_EQ(traces(), 0);
  EXPECT_TRUE(opt_counter_examples(opts));
  EXPECT_EQ(opt_forward_search(opts), forward);
  // An error inside the check (an undeclared name) restores them too.
  Prop_ptr p = Prop_create_from_string(env, "G next(c)", Prop_Ltl);
  // The unknown name c does not matter to the parser; it is only found inside the check, after the
  // options have been changed.
  ASSERT_NE(p, nullptr);
  props.push_back(p);
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { Ltl_CheckLtlSpec(env, p); }));
  EXPECT_TRUE(opt_counter_examples(opts));
  EXPECT_EQ(opt_forward_search(opts), forward);
}

TEST_F(LtlCheckTest, CompassionIsDecidedByFeasibility)
{
  build("MODULE main\nVAR b : boolean;\nASSIGN init(b) := FALSE;\nCOMPASSION (b, FALSE)\n");
  // Asks for the forward algorithm again, but the compassion constraint makes the check use
  // feasible states instead. The trace counted at the end shows it: the same formula left none
  // under justice alone.
  set_oreg_justice_emptiness_bdd_algorithm(fw.opts(), 1);
  // b infinitely often would need FALSE infinitely often: b holds finitely often.
  EXPECT_EQ(check("F G !b"), Prop_True);
  // b may still be true a finite number of times, so G !b fails although F G !b holds.
  EXPECT_EQ(check("G !b"), Prop_False);
  EXPECT_EQ(traces(), 1);
}

}  // namespace
}  // namespace qorvy_test
