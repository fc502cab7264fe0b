// show_traces and show_plugins: switches, trace slices, counting and
// refusals, on traces registered by hand.
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../core/trace/trace_fixture.h"
#include "core/cmd/cmd.h"
#include "shell/trace/traceCmd.h"

namespace qorvy_test {
namespace {

// Adds the trace commands to the trace fixture. Each run() notes where the streams stand, and the
// new_ helpers cut from there.
class TraceCmdTest : public TraceEnv {
 protected:
  void SetUp() override
  {
    TraceEnv::SetUp();
    traceCmd_init(env);
  }
  // Three registered traces over x; trace 2 has steps x = 0, 1, 2, 3.
  void traces()
  {
    // A range of 0 to 3, so each of the four steps can have its own value and shows up as a
    // change.
    x = range("x", 0, 3);
    for (int k = 0; k < 3; ++k) {
      Trace_ptr t = make({x}, true, TRACE_TYPE_CNTEXAMPLE, "t");
      fill(t, {x}, {{num(0)}, {num(1)}, {num(2)}, {num(3)}});
      disown(t);
      TraceMgr_register_trace(mgr(), t);
    }
  }
  int run(const std::string &line)
  {
    // Taken before the command runs, so new_out() and new_err() return the text of the latest run
    // and may be called repeatedly without using it up.
    out_before = out().size();
    err_before = err().size();
    return Cmd_CommandExecute(env, line.c_str());
  }
  std::string new_out() { return out().substr(out_before); }
  std::string new_err() { return err().substr(err_before); }
  // The state numbers shown (the "-> State: 2.n <-" lines).
  std::string states()
  {
    // Takes the three characters after the ten of "-> State: ", such as "2.3", each followed by a
    // space. States 3 and 4 of trace 2 give "2.3 2.4 ". This works for single-digit trace and
    // state numbers only.
    std::string s, text = new_out();
    for (size_t p = text.find("-> State: "); p != std::string::npos; p = text.find("-> State: ", p + 1))
      s += text.substr(p + 10, 3) + " ";
    return s;
  }
  node_ptr x = nullptr;
  size_t out_before = 0, err_before = 0;
};

TEST_F(TraceCmdTest, NoTraces)
{
  EXPECT_EQ(run("show_traces"), 0);
  // Having no traces is not a failure: the result is 0, though the message goes to the error
  // stream.
  EXPECT_EQ(new_err(), "There are no traces currently available.\n");
  EXPECT_EQ(run("show_traces -t"), 0);
  EXPECT_EQ(new_err(), "There are no traces currently available.\n");
}

TEST_F(TraceCmdTest, SlicesOfATrace)
{
  traces();
  // States count from 1, so trace 2 has 2.1 to 2.4. An open end or an end of 0 means the last
  // state. Negative numbers count from the end: with four states, -2 is 4 - 2 + 1 = 3 and -1 is 4.
  // Without a number the last trace, 3, is shown. Text after a trace number is ignored, as in
  // "2x". The start is checked before the range, so 5:3 is reported as a bad start and 4:3 as a
  // bad range.
  const struct {
    const char *line;
    int result;
    const char *states;
    const char *error;
  } rows[] = {
      {"show_traces -v 2.3", 0, "2.3 ", ""},
      {"show_traces -v 2.3:", 0, "2.3 2.4 ", ""},
      {"show_traces -v 2.3:0", 0, "2.3 2.4 ", ""},
      {"show_traces -v 2.-2:-1", 0, "2.3 2.4 ", ""},
      {"show_traces -v 2", 0, "2.1 2.2 2.3 2.4 ", ""},
      {"show_traces -v 2x", 0, "2.1 2.2 2.3 2.4 ", ""},
      {"show_traces -v 2.2:3", 0, "2.2 2.3 ", ""},
      {"show_traces -v", 0, "3.1 3.2 3.3 3.4 ", ""},
      {"show_traces -v 2.5:3", 1, "", "Invalid starting state specified: 5\n"},
      {"show_traces -v 2.4:3", 1, "", "Invalid state range specified: 4:3\n"},
      {"show_traces -v 2.1:9", 1, "", "Invalid end state specified: 9\n"},
      {"show_traces 0", 1, "", "Invalid trace number (valid values are 1-3).\n"},
      {"show_traces 4", 1, "", "Invalid trace number (valid values are 1-3).\n"},
      {"show_traces abc", 1, "",
       "Error: \"abc\" is not a valid trace number (must be a positive  integer).\n"
       "Invalid trace number (valid values are 1-3).\n"},
      {"show_traces 2.z", 1, "", "Error: \"z\" is not a valid state number (must be an integer).\n"},
  };
  for (const auto &r : rows) {
    EXPECT_EQ(run(r.line), r.result) << r.line;
    // For the refused rows this is empty, so a bad range prints no states at all before failing.
    EXPECT_EQ(states(), r.states) << r.line;
    EXPECT_EQ(new_err(), r.error) << r.line;
  }
}

TEST_F(TraceCmdTest, PluginsCountsAndSwitches)
{
  traces();
  // The order of the switches matters: -v after -p is ignored with a warning, while -v before -p,
  // as below, passes silently.
  EXPECT_EQ(run("show_traces -p 2 -v 1"), 0);
  EXPECT_EQ(new_err(), "Warning: -v option ignored.\n");
  EXPECT_NE(new_out().find("Name\tx\t\n"), std::string::npos);
  EXPECT_EQ(run("show_traces -v -p 2 1"), 0);
  EXPECT_EQ(new_err(), "");
  EXPECT_EQ(run("show_traces -p 7 1"), 1);
  EXPECT_NE(new_err().find("Error: \"7\" is not a valid trace plugin value for \"show_traces -p\" command line option.\n"
                           "usage: show_traces"),
            std::string::npos);
  // Trailing characters are refused in a plugin number, unlike in a trace number.
  EXPECT_EQ(run("show_traces -p 2y 1"), 1);
  EXPECT_EQ(run("show_traces -t"), 0);
  EXPECT_EQ(new_err(), "There are 3 traces currently available.\n");
  // -a already means all traces, so a trace number beside it is an error.
  EXPECT_EQ(run("show_traces -a 1"), 1);
  EXPECT_NE(new_err().find("usage: show_traces"), std::string::npos);
  EXPECT_EQ(run("show_traces -a -p 5"), 0);
  // The last trace being there shows that -a did not stop early.
  EXPECT_NE(new_out().find("Trace number: 3 "), std::string::npos);
  // -m and -o exclude each other, whichever comes first.
  EXPECT_EQ(run("show_traces -m -o f"), 1);
  EXPECT_EQ(run("show_traces -o f -m"), 1);
  EXPECT_EQ(run("show_traces -h"), 1);
  // The XML document plugin has no header comment.
  EXPECT_EQ(run("show_traces -p 4 1"), 0);
  EXPECT_EQ(new_out().find("<!--"), std::string::npos);
  // An XML declaration is valid only at the very start of a document, so nothing may be printed
  // before it.
  EXPECT_EQ(new_out().rfind("<?xml", 0), 0u);
}

TEST_F(TraceCmdTest, OutputToAFile)
{
  traces();
  char tmpl[] = "/tmp/qorvy-trace-cmd-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string file = dir + "/t2.xml";
  EXPECT_EQ(run("show_traces -p 4 -o " + file + " 1"), 0);
  // With -o the trace goes to the file alone, not to the output stream as well.
  EXPECT_EQ(new_out(), "");
  std::ifstream f(file);
  std::stringstream text;
  text << f.rdbuf();
  // Only the head of the document is compared; the trace type and description come from the traces
  // registered above.
  EXPECT_EQ(text.str().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<counter-example type=\"0\" desc=\"t\" >\n", 0),
            0u);
  EXPECT_EQ(run("show_traces -o " + dir + "/no/such/dir 1"), 1);
  EXPECT_NE(new_err().find("Unable to open file"), std::string::npos);
  // The directory can be removed only once it is empty.
  std::remove(file.c_str());
  std::remove(dir.c_str());
}

TEST_F(TraceCmdTest, OneTraceIsCountedInTheSingular)
{
  x = range("x", 0, 3);
  // No steps are filled in, since only the number of registered traces counts.
  Trace_ptr t = make({x});
  disown(t);
  TraceMgr_register_trace(mgr(), t);
  EXPECT_EQ(run("show_traces -t"), 0);
  EXPECT_EQ(new_err(), "There is 1 trace currently available.\n");
}

TEST_F(TraceCmdTest, ShowPlugins)
{
  EXPECT_EQ(run("show_plugins -n 3"), 0);
  // Just the asked line is printed. The blanks in front keep the number in line with the listing,
  // where the default entry has a mark.
  EXPECT_EQ(new_out(), "     3\t TRACE TABLE PLUGIN - symbols on row\n");
  EXPECT_EQ(run("show_plugins -a"), 0);
  EXPECT_EQ(new_out().rfind("[D]  0\t BASIC TRACE EXPLAINER - shows changes only\n", 0), 0u);
  EXPECT_EQ(run("show_plugins -n 9"), 1);
  EXPECT_EQ(new_err(), "Error: Plugin 9 is not yet registered\n");
  // -a and -n exclude each other in either order.
  EXPECT_EQ(run("show_plugins -a -n 1"), 1);
  EXPECT_EQ(new_err().rfind("usage: show_plugins [-h]  [-n  plugin_index | -a]\n", 0), 0u);
  EXPECT_EQ(run("show_plugins -n 1 -a"), 1);
  EXPECT_EQ(run("show_plugins -n 1x"), 1);
  // The message quotes only the part that could not be read, "x", and not the whole "1x".
  EXPECT_EQ(new_err().rfind("Error: \"x\" is not a valid value for\"-show_plugins\" command line option.\n", 0), 0u);
}

}  // namespace
}  // namespace qorvy_test
