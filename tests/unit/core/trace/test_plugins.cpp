// The explainer, table and compact plugins, printing through the manager
// and its step ranges.
#include <cstdio>
#include <string>

#include "core/trace/TraceOpt.h"
#include "core/trace/plugins/TracePlugin.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "trace_fixture.h"

namespace qorvy_test {
namespace {

// Fixture for the printing tests. Output and error text pile up over a test, so each check notes
// the size beforehand and looks only at what was added after it.
class PluginTest : public TraceEnv {
 protected:
  // The counter trace: x = 0, 1, 2, 3, 0, frozen with a loop at step 1.
  void counter()
  {
    // Declared only once, so that a test can call counter() twice and get two traces over the same
    // variable.
    if (x == nullptr) x = range("x", 0, 3);
    Trace_ptr t = make({x}, true, TRACE_TYPE_CNTEXAMPLE, "hand written");
    fill(t, {x}, {{num(0)}, {num(1)}, {num(2)}, {num(3)}, {num(0)}});
    Trace_freeze(t);
    // The mark is set after freezing because a frozen trace reports loopbacks from its marks and
    // not by comparing states. Steps 1 and 5 both have x = 0, so the forced loop matches the
    // values.
    Trace_step_force_loopback(t, Trace_first_iter(t));
    // The trace leaves the fixture's list before the manager gets it, so the two do not both own
    // it.
    disown(t);
    TraceMgr_register_trace(mgr(), t);
  }
  // A trace over a state variable, an input, a hidden variable and defines.
  void with_inputs()
  {
    a = range("a", 0, 3);
    i = input("i");
    hidden = boolean("__h");
    // The three defines depend on the state, the input and the next state respectively, so each
    // one is printed in a different place or is absent at a different end of the trace.
    da = define("da", node(PLUS, atom("a"), num(1)));
    di = define("di", node(NOT, atom("i")));
    dn = define("dn", node(NEXT, atom("a")));
    Trace_ptr t = make({a, i, hidden, da, di, dn}, true, TRACE_TYPE_SIMULATION, "sim");
    // Each row is a step and each column a symbol in list order. The input is null in the first
    // row because no transition leads into step 1.
    fill(t, {a, i, hidden}, {{num(0), nullptr, T()}, {num(0), T(), T()}, {num(2), F(), F()}});
    disown(t);
    TraceMgr_register_trace(mgr(), t);
  }
  // Shows trace 1 with the plugin; the printed text.
  std::string show(int plugin, int from = 0, int to = 0, bool defines = true, int *result = nullptr)
  {
    // Options are made anew from the environment for each call, so a setting changed by one call
    // does not carry over. With from and to both 0 the whole trace is printed.
    TraceOpt_ptr opt = TraceOpt_create_from_env(env);
    TraceOpt_set_show_defines(opt, defines);
    const size_t before = out().size();
    // The false and the 1 pick a single trace by its number, which counts from 1. The result is 0
    // on success and 1 when the range is refused.
    const int r = TraceMgr_show_traces(mgr(), plugin, false, 1, opt, TraceMgr_get_size(mgr()), from, to);
    if (result != nullptr) *result = r;
    TraceOpt_destroy(opt);
    // The stream manager is shared by all calls, so its indentation is put back lest one printout
    // shift the next.
    StreamMgr_reset_indent_size(streams);
    return out().substr(before);
  }
  node_ptr x = nullptr, a = nullptr, i = nullptr, hidden = nullptr, da = nullptr, di = nullptr, dn = nullptr;
};

const char *const kHeader = "<!-- ################### Trace number: 1 ################### -->\n";

TEST_F(PluginTest, ExplainerOfTheCounter)
{
  counter();
  // Plugin 0 prints only what changed, but x changes at each step and so appears in all five
  // states. The loop line stands before the state it marks, here the first.
  EXPECT_EQ(show(0), std::string(kHeader) +
                         "Trace Description: hand written \n"
                         "Trace Type: Counterexample \n"
                         "  -- Loop starts here\n"
                         "  -> State: 1.1 <-\n"
                         "    x = 0\n"
                         "  -> State: 1.2 <-\n"
                         "    x = 1\n"
                         "  -> State: 1.3 <-\n"
                         "    x = 2\n"
                         "  -> State: 1.4 <-\n"
                         "    x = 3\n"
                         "  -> State: 1.5 <-\n"
                         "    x = 0\n");
}

TEST_F(PluginTest, TablesAndCompactOfTheCounter)
{
  counter();
  // Plugin 2 prints one row per frame. Moving from step 1 to step 2 adds the rows C2 and I2 before
  // S2, and x, a state variable, has a dash in both.
  EXPECT_EQ(show(2, 1, 2), std::string(kHeader) +
                               "Name\tx\t\n"
                               "S1\t0\t\n"
                               "C2\t-\t\n"
                               "I2\t-\t\n"
                               "S2\t1\t\n");
  // Plugin 3 shows the same data turned round, with frames as columns and symbols as rows.
  EXPECT_EQ(show(3, 1, 2), std::string(kHeader) +
                               "Step\tS1\tC2\tI2\tS2\t\n"
                               "x\t0\t-\t-\t1\n");
  // A negative bound counts from the end: in a trace of five steps -1 is step 5, so the range 4 to
  // -1 prints steps 4 and 5.
  EXPECT_EQ(show(5, 4, -1), std::string(kHeader) +
                                "Steps\\Vars\tx\t\n"
                                "Step4\t3\t\n"
                                "Step5\t0\t\n");
}

TEST_F(PluginTest, ExplainerWithInputsAndDefines)
{
  with_inputs();
  const std::string all = show(1);
  // Plugin 1 repeats unchanged values, so a = 0 appears in states 1.1 and 1.2. dn is the next
  // value of a: 0 at step 1, 2 at step 2, and nothing at step 3, which has no successor. The
  // variable __h is left out although it has values.
  EXPECT_EQ(all, std::string(kHeader) +
                     "Trace Description: sim \n"
                     "Trace Type: Simulation \n"
                     "  -> State: 1.1 <-\n"
                     "    a = 0\n"
                     "    da = 1\n"
                     "    dn = 0\n"
                     "  -> Input: 1.2 <-\n"
                     "    i = TRUE\n"
                     "    di = FALSE\n"
                     "  -> State: 1.2 <-\n"
                     "    a = 0\n"
                     "    da = 1\n"
                     "    dn = 2\n"
                     "  -> Input: 1.3 <-\n"
                     "    i = FALSE\n"
                     "    di = TRUE\n"
                     "  -> State: 1.3 <-\n"
                     "    a = 2\n"
                     "    da = 3\n");
  // The next define of the transition into a step comes before its input
  // block. Changes only: a and da are printed once until they change.
  EXPECT_EQ(show(0), std::string(kHeader) +
                         "Trace Description: sim \n"
                         "Trace Type: Simulation \n"
                         "  -> State: 1.1 <-\n"
                         "    a = 0\n"
                         "    da = 1\n"
                         "    dn = 0\n"
                         "  -> Input: 1.2 <-\n"
                         "    i = TRUE\n"
                         "    di = FALSE\n"
                         "  -> State: 1.2 <-\n"
                         "    dn = 2\n"
                         "  -> Input: 1.3 <-\n"
                         "    i = FALSE\n"
                         "    di = TRUE\n"
                         "  -> State: 1.3 <-\n"
                         "    a = 2\n"
                         "    da = 3\n");
}

TEST_F(PluginTest, DefinesCanBeLeftOut)
{
  with_inputs();
  // Without defines the columns da, di and dn disappear, and __h stays hidden as before. Rows are
  // kept even when all their cells are dashes, as C2 and C3 show.
  EXPECT_EQ(show(2, 0, 0, false), std::string(kHeader) +
                                      "Name\ta\ti\t\n"
                                      "S1\t0\t-\t\n"
                                      "C2\t-\t-\t\n"
                                      "I2\t-\tTRUE\t\n"
                                      "S2\t0\t-\t\n"
                                      "C3\t-\t-\t\n"
                                      "I3\t-\tFALSE\t\n"
                                      "S3\t2\t-\t\n");
}

TEST_F(PluginTest, RangesAreCheckedAgainstTheTrace)
{
  counter();
  // The trace has five steps, so 6 and -7 fall outside it at either end. A start of 0 means the
  // first step and a start of -1 the fifth. The range 3:2 has valid ends in the wrong order and
  // gets a message of its own.
  const struct {
    int from, to;
    int result;
    const char *message;
    const char *first_state;
  } rows[] = {
      {0, 0, 0, nullptr, "1.1"},  {3, 0, 0, nullptr, "1.3"},   {-1, 0, 0, nullptr, "1.5"},
      {2, 3, 0, nullptr, "1.2"},  {6, 0, 1, "Invalid starting state specified: 6\n", nullptr},
      {1, 6, 1, "Invalid end state specified: 6\n", nullptr},
      {3, 2, 1, "Invalid state range specified: 3:2\n", nullptr},
      {-7, 0, 1, "Invalid starting state specified: -7\n", nullptr},
  };
  for (const auto &r : rows) {
    const size_t before = err().size();
    // Starts at a value that no row expects, so a result that was never written would be noticed.
    int result = -1;
    const std::string text = show(1, r.from, r.to, true, &result);
    EXPECT_EQ(result, r.result) << r.from << ":" << r.to;
    if (r.message != nullptr) {
      EXPECT_EQ(err().substr(before), r.message);
      // A refused range prints nothing at all to the output, not even the trace header.
      EXPECT_EQ(text, "");
      continue;
    }
    const size_t first = text.find("-> State: ");
    ASSERT_NE(first, std::string::npos) << text;
    // The searched text is 10 characters long, so the three characters after it are the state
    // label, such as 1.3.
    EXPECT_EQ(text.substr(first + 10, 3), r.first_state) << r.from << ":" << r.to;
  }
  // from 2 to 3 prints exactly two states; from 3 alone one.
  const std::string two = show(1, 2, 3);
  EXPECT_NE(two.find("1.3"), std::string::npos);
  EXPECT_EQ(two.find("1.4"), std::string::npos);
  EXPECT_EQ(two.find("1.1"), std::string::npos);
  const std::string one = show(1, 3, 0);
  EXPECT_EQ(one.find("1.4"), std::string::npos);
}

TEST_F(PluginTest, AReversedRangeIsAnInternalError)
{
  counter();
  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  TraceOpt_set_from_here(opt, 3);
  TraceOpt_set_to_here(opt, 2);
  const std::string e = error_of([&] {
    // Calls the plugin directly and so bypasses the manager's range check, which would only return
    // 1 with a message. The plugin checks the range again and treats a reversed one as an internal
    // error. Indices here count from 0, unlike trace numbers.
    TracePlugin_action(TraceMgr_get_plugin_at_index(mgr(), 0), TraceMgr_get_trace_at_index(mgr(), 0), opt);
  });
  EXPECT_NE(e.find("invalid range detected (3-2). Aborting dump"), std::string::npos) << e;
  TraceOpt_destroy(opt);
}

TEST_F(PluginTest, SetsObfuscationAndHiddenSymbols)
{
  node_ptr s = range("s", 0, 3);
  node_ptr h = boolean("__secret");
  Trace_ptr t = make({s, h});
  // The union of 1 and 2 gives s a set of values, printed as a list without braces. The second
  // symbol has a value too, so its absence from the output comes from its name and not from a gap
  // in the trace.
  fill(t, {s, h}, {{ExprMgr_union(exprs, num(1), num(2)), T()}});
  disown(t);
  TraceMgr_register_trace(mgr(), t);
  const std::string plain = show(1);
  EXPECT_NE(plain.find("    s = 1, 2\n"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("secret"), std::string::npos);
  for (int p : {2, 3, 5}) EXPECT_EQ(show(p).find("secret"), std::string::npos) << p;

  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  TraceOpt_set_obfuscate(opt, true);
  const size_t before = out().size();
  EXPECT_EQ(TraceMgr_execute_plugin(mgr(), opt, 1, 0), 0);
  TraceOpt_destroy(opt);
  const std::string hidden = out().substr(before);
  EXPECT_EQ(hidden.find(" s = "), std::string::npos) << hidden;
  EXPECT_NE(hidden.find(" = 1, 2\n"), std::string::npos) << hidden;
}

TEST_F(PluginTest, AllTracesOneAfterTheOther)
{
  counter();
  counter();
  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  const size_t before = out().size();
  // The true asks for all traces, so no single trace number is given and 0 is passed in its place.
  EXPECT_EQ(TraceMgr_show_traces(mgr(), 5, true, 0, opt, 2, 0, 0), 0);
  TraceOpt_destroy(opt);
  const std::string text = out().substr(before);
  EXPECT_NE(text.find("Trace number: 1 "), std::string::npos);
  EXPECT_NE(text.find("Trace number: 2 "), std::string::npos);
}

// The options print to the stream manager's file but do not own it: a
// capture its owner closed after the manager moved on (as the HRELTL check
// does with its output sink) was flushed again when the trace manager went,
// a use of a closed file.
TEST_F(PluginTest, OptionsLeaveTheFileTheyPrintedToItsOwner)
{
  // Counts how often the C library hands buffered data to the stream, which makes a flush visible
  // without a real file.
  struct Sink {
    int writes = 0;
  } sink;
  cookie_io_functions_t io{};
  io.write = [](void *c, const char *, size_t n) -> ssize_t {
    ++static_cast<Sink *>(c)->writes;
    // Reporting all n bytes as taken keeps the library from seeing a short write as an error.
    return (ssize_t)n;
  };
  FILE *capture = fopencookie(&sink, "w", io);
  ASSERT_NE(capture, nullptr);
  // With full buffering and 4096 bytes of room, the seven characters of "pending" stay in the
  // buffer until something flushes or closes the file.
  ASSERT_EQ(std::setvbuf(capture, nullptr, _IOFBF, 4096), 0);
  // Keeps the file the fixture captures output with, so it can be put back once the sink is done.
  FILE *saved = StreamMgr_reset_output_stream(streams);
  StreamMgr_set_output_stream(streams, capture);
  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  OStream_printf(TraceOpt_output_stream(opt), "pending");
  (void)StreamMgr_reset_output_stream(streams);
  StreamMgr_set_output_stream(streams, saved);
  // The options still refer to the capture here and now switch to the restored stream. Neither
  // this switch nor the destruction after it may flush the old file.
  TraceOpt_update_from_env(opt, env);
  TraceOpt_destroy(opt);
  // Still zero, so the text is waiting in the buffer. Closing the file as its owner then writes it
  // out in a single call.
  EXPECT_EQ(sink.writes, 0);
  std::fclose(capture);
  EXPECT_EQ(sink.writes, 1);
}

}  // namespace
}  // namespace qorvy_test
