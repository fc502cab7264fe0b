// Start and end of the contract add-on's package and its options.
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "addons/kesto/kesto.h"
#include "addons/kesto/kestoImplementation.h"
#include "addons/kesto/kestoRefinement.h"
#include "addons/kesto/kestoOpt.h"
#include "addons/kesto/trace_plugin/TraceKestoData.h"
#include "core/utils/TamrixEnv.h"
#include "core/opt/OptsHandler.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/utils/ustring.h"
#include "support/framework_env.h"

namespace {

using qorvy_test::FrameworkEnv;

// Brings up the framework without the add-on, so each test decides when Kesto_Init and Kesto_Quit
// run and can look at the state before, between and after them.
class KestoPackage : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fw.up<qorvy_test::kReaderLayer>();
    env = fw.env();
    opts = fw.opts();
    errors = fw.capture_errors();
  }
  void TearDown() override { fw.down(); }
  std::string err()
  {
    // Returns what was added since the previous call, which lets the trigger test compare one
    // message at a time.
    const std::string all = FrameworkEnv::read_file(errors);
    const std::string fresh = all.substr(seen);
    seen = all.size();
    return fresh;
  }

  FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  OptsHandler_ptr opts = nullptr;
  FILE *errors = nullptr;
  size_t seen = 0;
};

// A second Kesto_Init must find the options registered and leave them alone: the discrete time
// option set to 1 in between keeps its value, and the trace data is the same object as before. One
// Kesto_Quit then suffices to remove the data.
TEST_F(KestoPackage, InitTwiceRegistersOnceAndKeepsValues)
{
  Kesto_Init(env);
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, KESTO_TYPE_CHECKING_KEEP_GOING));
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, KESTO_DISCRETE_TIME));
  ASSERT_TRUE(OptsHandler_set_option_value(opts, KESTO_DISCRETE_TIME, "1"));
  void *data = TamrixEnv_get_value(env, ENV_KESTO_TRACE_DATA);
  ASSERT_NE(data, nullptr);
  Kesto_Init(env);
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, KESTO_DISCRETE_TIME));
  EXPECT_EQ(TamrixEnv_get_value(env, ENV_KESTO_TRACE_DATA), data);
  Kesto_Quit(env);
  EXPECT_FALSE(TamrixEnv_has_value(env, ENV_KESTO_TRACE_DATA));
}

TEST_F(KestoPackage, AFailedRegistrationIsReportedEvenWhenTheLastSucceeds)
{
  // Taken already, so the first of the add-on's registrations fails.
  ASSERT_TRUE(OptsHandler_register_bool_option(opts, KESTO_TYPE_CHECKING_KEEP_GOING, false, true));
  // The result has to combine the outcomes of the single registrations. If it were just that of
  // the last one, this would be true, since KESTO_INITIALIZED does get registered.
  EXPECT_FALSE(Kesto_init_opt(env));
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, KESTO_INITIALIZED));
  Kesto_Quit(env);
}

// The option's trigger writes when the value is set or reset, and only once verbose_level has
// reached 1. Setting the same value a second time still fires it, which is why the repeated "1"
// gives a message; reading the option gives none.
TEST_F(KestoPackage, WarningsAsErrorsTriggerTalksAtVerboseLevelOne)
{
  Kesto_Init(env);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, KESTO_MAKE_WARNINGS_ERRORS, "1"));
  EXPECT_EQ(err(), "");
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "verbose_level", "1"));
  ASSERT_TRUE(OptsHandler_set_option_value(opts, KESTO_MAKE_WARNINGS_ERRORS, "1"));
  EXPECT_EQ(err(), "Info: warnings treated as errors\n");
  ASSERT_TRUE(OptsHandler_reset_option_value(opts, KESTO_MAKE_WARNINGS_ERRORS));
  EXPECT_EQ(err(), "Info: warnings no more treated as errors\n");
  (void)OptsHandler_get_bool_option_value(opts, KESTO_MAKE_WARNINGS_ERRORS);
  EXPECT_EQ(err(), "");
  Kesto_Quit(env);
}

// A NOT OK verdict goes into the report with the Trace element the XML
// trace plugin wrote; a witness without that form fails the report (it is
// not rebuilt from the printed text), and a verdict without a witness has
// no Trace.
TEST_F(KestoPackage, ImplementationReportTakesThePluginsTraceOrFails)
{
  Kesto_Init(env);
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  UStringMgr_ptr strings = (UStringMgr_ptr)TamrixEnv_get_value(env, ENV_STRING_MGR);
  // Builds the shared atom node for a name, the form in which contracts and components are
  // identified.
  auto atom = [&](const char *name) {
    return NodeMgr_find_node(nm, ATOM, (node_ptr)UStringMgr_find_string(strings, name), nullptr);
  };
  const std::string printed = "Trace Type: Counterexample\n  -> State: 1.1 <-\n    y = FALSE\n";
  // One report to write, with the result code expected and the Trace text to look for; a null
  // trace means the report must have no Trace element.
  struct Row {
    const char *what;
    int value;
    std::string witness, xml;
    int rc;
    const char *trace;  // what the file holds of a Trace element, or none
  };
  const std::vector<Row> rows = {
      {"the plugin's form", KESTO_VALUE_NOT_OK, printed, "<Trace id=\"7\" type=\"plugin\"/>", 0,
       "<Trace id=\"7\" type=\"plugin\"/>"},
      {"the form lost", KESTO_VALUE_NOT_OK, printed, "", 1, nullptr},
      {"no witness", KESTO_VALUE_OK, "", "", 0, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // mkstemp creates an empty file, which is closed at once since the writer takes a path. Each
    // row has its own file, so no text of an earlier report can satisfy a later check.
    char path[] = "/tmp/kesto_report_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    KestoImplResult r;
    r.contract = atom("d");
    r.value = row.value;
    r.witness = row.witness;
    r.witness_xml = row.xml;
    EXPECT_EQ(KestoImplementation_write_xml(env, atom("L"), {r}, path), row.rc);
    const std::string errors = err();
    FILE *f = std::fopen(path, "r");
    const std::string text = f != nullptr ? FrameworkEnv::read_file(f) : "";
    if (f != nullptr) std::fclose(f);
    // Removed before the checks below, because the failure row leaves the loop body early through
    // continue.
    unlink(path);
    if (row.rc != 0) {
      EXPECT_NE(errors.find("cannot be written"), std::string::npos) << errors;
      // After a failed write the contents of the file are not part of the contract, so just the
      // message is checked.
      continue;
    }
    EXPECT_EQ(errors, "");
    EXPECT_NE(text.find("<Contract name=\"d\">"), std::string::npos) << text;
    if (row.trace != nullptr) EXPECT_NE(text.find(row.trace), std::string::npos) << text;
    else EXPECT_EQ(text.find("<Trace"), std::string::npos) << text;
  }
  Kesto_Quit(env);
}

}  // namespace
