// The SAT trace executors replay traces on a small Boolean-expression
// machine: a two-bit counter (a low, c high) that counts when the input i
// holds, next to a three-valued y that never changes. Completed traces are
// checked against the counter stepped here.
#include <optional>
#include <string>
#include <vector>

#include "../../bmc/be_fixture.h"
#include "core/enc/be/bmcConv.h"
#include "core/fsm/be/BeFsm.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/BaseTraceExecutor.h"
#include "core/bmc/SATTraceExecutor.h"
#include "core/trace/trace.h"
#include "core/utils/NodeList.h"

namespace qorvy_test {
namespace {

// Builds a small Boolean-expression machine by hand and lets the SAT executors check or complete
// traces over it. A Step lists the values to store at one point of a trace, an empty optional
// meaning that no value is given; make turns a vector of them into a trace. Complete executors
// return a verdict and a count, partial ones a new trace, which expect_run_agreeing compares with
// the counter rules and the given values. Executors made through own write to two temporary files
// that text reads and empties. The last test hands its executors and input traces to the trace
// manager instead.
struct Step {
  std::optional<bool> a, c;
  std::optional<int> y, w;
  std::optional<bool> i;  // input leading into the step
  bool loop = false;
};

// A negative argument leaves the value out: st_(1, -1, 0, 1) gives a true, y = 0 and a true input
// but says nothing about c. The word w is not covered and has to be set on the Step or through
// make.
Step st_(int a, int c, int y, int i = -1, bool loop = false)
{
  Step s;
  if (a >= 0) s.a = a != 0;
  if (c >= 0) s.c = c != 0;
  if (y >= 0) s.y = y;
  if (i >= 0) s.i = i != 0;
  s.loop = loop;
  return s;
}

// Owns the machine, the language list, the streams and the traces and executors a test creates.
// Executors handed to a trace manager must stay out of the executors vector, since the manager is
// then their owner.
class SatExecTest : public BeEnv {
 protected:
  void SetUp() override
  {
    BeEnv::SetUp();
    a = state("a");
    c = state("c");
    y = scalar("y", 0, 2);
    i = input("i");
    w = var("w");
    SymbLayer_declare_state_var(model, w, word_type(3));
    // The variables need their Boolean encoding before bv can be used on them, so all declarations
    // come first.
    commit();
    be_ptr A = bv(a), C = bv(c), I = bv(i);
    // Only the counter is fixed at the start. y and w may begin with any value in their range.
    be_ptr init = Be_And(be, Be_Not(be, A), Be_Not(be, C));
    // Adds i to the two-bit number with a as the low bit. From a = 1, c = 0 with i true, a becomes
    // 0 and the carry sets c, so 1 goes to 2; from 3 it wraps to 0. With i false both bits stay.
    be_ptr trans = Be_And(be, Be_Iff(be, bv(nx(a)), Be_Xor(be, A, I)),
                          Be_Iff(be, bv(nx(c)), Be_Xor(be, C, Be_And(be, A, I))));
    // Ties the next value of every bit of y and w to its present one, so both stay constant along
    // a run.
    for (node_ptr frame : {y, w}) {
      NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, frame);
      for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it); it = ListIter_get_next(it)) {
        node_ptr bit = NodeList_get_elem_at(bits, it);
        trans = Be_And(be, trans, Be_Iff(be, bv(nx(bit)), bv(bit)));
      }
      // The list of bits is a fresh one that the caller has to release.
      NodeList_destroy(bits);
    }
    // y has three values but needs two bits, which have four patterns. The mask rules out the
    // pattern that stands for no value, so the solver cannot pick it.
    be_ptr invar = Bmc_Conv_Bexp2Be(enc, BoolEnc_get_var_mask(bool_enc, y));
    fsm = BeFsm_create(enc, init, invar, trans, nullptr);
    language = NodeList_create();
    // Traces are made over these symbols, and a completed trace is expected to have values for
    // them, w included.
    for (node_ptr s : {a, c, y, w, i}) NodeList_append(language, s);
    out = std::tmpfile();
    errs = std::tmpfile();
  }
  void TearDown() override
  {
    for (Trace_ptr t : traces) Trace_destroy(t);
    // Executors work on the machine and the encoder, so they go before the machine is destroyed
    // and before the base class takes the encoder down.
    for (BaseTraceExecutor_ptr e : executors) BaseTraceExecutor_destroy(e);
    NodeList_destroy(language);
    BeFsm_destroy(fsm);
    std::fclose(out);
    std::fclose(errs);
    BeEnv::TearDown();
  }

  // w_all: the value of w at steps that give none (none when negative).
  Trace_ptr make(const std::vector<Step> &steps, bool keep = true, int w_all = -1)
  {
    Trace_ptr t = Trace_create(st, "test", TRACE_TYPE_CNTEXAMPLE, language, false);
    // Frozen, as read from files: only the marks given are loopbacks.
    Trace_freeze(t);
    bool first = true;
    for (const Step &s : steps) {
      TraceIter step = first ? Trace_first_iter(t) : Trace_append_step(t);
      if (s.a) Trace_step_put_value(t, step, a, *s.a ? T() : F());
      if (s.c) Trace_step_put_value(t, step, c, *s.c ? T() : F());
      if (s.y) Trace_step_put_value(t, step, y, num(*s.y));
      // A value on the Step wins over w_all. If neither is given w stays open, and the trace is
      // partial even when all other values are there.
      if (s.w || w_all >= 0) Trace_step_put_value(t, step, w, word(s.w ? *s.w : w_all, 3));
      // An input leads into a step, so one given for the first step is ignored.
      if (s.i && !first) Trace_step_put_value(t, step, i, *s.i ? T() : F());
      first = false;
    }
    // The marks are set in a second pass, once all steps exist and have their values.
    TraceIter step = Trace_first_iter(t);
    for (const Step &s : steps) {
      if (s.loop) Trace_step_force_loopback(t, step);
      step = TraceIter_get_next(step);
    }
    // With keep false the trace is left to the caller, as when the manager registers it.
    if (keep) traces.push_back(t);
    return t;
  }
  // Redirects the executor to the test's files and lists it for teardown, then returns it with its
  // own type so that creation can be wrapped in one expression.
  template <class E>
  E own(E e)
  {
    BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(e), out);
    BaseTraceExecutor_set_error_stream(BASE_TRACE_EXECUTOR(e), errs);
    executors.push_back(BASE_TRACE_EXECUTOR(e));
    return e;
  }
  // Creates a new executor on each call; those made earlier live on until teardown.
  CompleteTraceExecutor_ptr complete()
  {
    return own(COMPLETE_TRACE_EXECUTOR(SATCompleteTraceExecutor_create(fsm, enc, nullptr)));
  }
  PartialTraceExecutor_ptr partial(bool restart)
  {
    return own(PARTIAL_TRACE_EXECUTOR(SATPartialTraceExecutor_create(fsm, enc, nullptr, restart)));
  }
  std::string text(FILE *f)
  {
    std::string s = FrameworkEnv::read_file(f);
    // The position goes back to the start before the cut, so the next message begins at the first
    // byte and exact comparison works.
    std::rewind(f);
    if (ftruncate(fileno(f), 0) != 0) ADD_FAILURE();
    return s;
  }
  // A missing value also reads as false, so this cannot tell a gap from a false value.
  bool value(Trace_ptr t, TraceIter s, node_ptr v) { return Trace_step_get_value(t, s, v) == T(); }

  // The completed trace is a run of the counter that keeps every value the
  // partial one gave.
  void expect_run_agreeing(Trace_ptr done, const std::vector<Step> &given)
  {
    // The length counts transitions, one fewer than the steps given.
    ASSERT_EQ(Trace_get_length(done), given.size() - 1);
    EXPECT_EQ(Trace_get_type(done), TRACE_TYPE_EXECUTION);
    // These hold the values of the step before, which the checks below need to work out the next
    // counter state.
    bool pa = false, pc = false;
    node_ptr py = nullptr;
    size_t k = 0;
    for (TraceIter s = Trace_first_iter(done); s != TRACE_END_ITER; s = TraceIter_get_next(s), ++k) {
      const bool va = value(done, s, a), vc = value(done, s, c);
      node_ptr vy = Trace_step_get_value(done, s, y);
      // y and w are checked for null here because their comparisons do not cover a gap: w is not
      // compared at all in this method, and y in the first step only if it was given.
      ASSERT_NE(vy, nullptr);
      ASSERT_NE(Trace_step_get_value(done, s, w), nullptr);
      if (k == 0) {
        EXPECT_FALSE(va || vc);
      }
      else {
        const bool vi = value(done, s, i);
        // The counter rules in plain C++: a flips when the input holds, c flips when a was set and
        // the input holds. For pa = 1, pc = 0 and a true input this expects a = 0, c = 1.
        EXPECT_EQ(va, pa != vi) << "step " << k + 1;
        EXPECT_EQ(vc, pc != (pa && vi)) << "step " << k + 1;
        EXPECT_EQ(vy, py);
        if (given[k].i) { EXPECT_EQ(vi, *given[k].i); }
      }
      if (given[k].a) { EXPECT_EQ(va, *given[k].a) << "step " << k + 1; }
      if (given[k].c) { EXPECT_EQ(vc, *given[k].c) << "step " << k + 1; }
      if (given[k].y) { EXPECT_EQ(vy, num(*given[k].y)) << "step " << k + 1; }
      pa = va;
      pc = vc;
      py = vy;
    }
  }

  node_ptr a, c, y, i, w;
  BeFsm_ptr fsm = nullptr;
  NodeList_ptr language = nullptr;
  FILE *out = nullptr, *errs = nullptr;
  std::vector<Trace_ptr> traces;
  std::vector<BaseTraceExecutor_ptr> executors;
};

TEST_F(SatExecTest, CompleteTracesKnownValidAndInvalid)
{
  // count is the number of transitions accepted before the verdict, or -1 when the first state is
  // refused. A null out means that the normal output is not compared.
  const struct {
    const char *name;
    std::vector<Step> steps;
    bool ok;
    int count;
    const char *out, *err;
  } rows[] = {
      {"counting run",
       {st_(0, 0, 1), st_(1, 0, 1, 1), st_(0, 1, 1, 1), st_(0, 1, 1, 0)},
       true, 3,
       "-- executing step 1 ... ok\n-- executing step 2 ... ok\n-- executing step 3 ... ok\n"
       "Trace -1 execution completed successfully.\n3 steps performed.\n",
       ""},
      {"unreachable third state",
       {st_(0, 0, 0), st_(1, 0, 0, 1), st_(1, 1, 0, 1)},
       false, 1, "-- executing step 1 ... ok\n-- executing step 2 ... failed!\nTrace execution failed!\n", ""},
      {"first state not initial",
       {st_(1, 0, 2), st_(0, 1, 2, 1)},
       false, -1, "Trace execution failed!\n", "Error: starting state is not initial state\n"},
      {"frame value changes", {st_(0, 0, 1), st_(1, 0, 2, 1)}, false, 0,
       "-- executing step 1 ... failed!\nTrace execution failed!\n", ""},
      {"one initial state", {st_(0, 0, 2)}, true, 0,
       "Trace -1 execution completed successfully.\n0 steps performed.\n", "Warning: trace has no transitions.\n"},
      {"loop back to the first state",
       {st_(0, 0, 0, -1, true), st_(1, 0, 0, 1), st_(0, 1, 0, 1), st_(1, 1, 0, 1), st_(0, 0, 0, 1)},
       true, 4, nullptr, ""},
      {"loop mark on a state the run does not return to",
       {st_(0, 0, 0), st_(1, 0, 0, 1, true), st_(1, 0, 0, 0), st_(0, 1, 0, 1)},
       false, 3, nullptr, "*** Error ***\nInconsistent loopback information found at step 2.\n"},
  };
  CompleteTraceExecutor_ptr ex = complete();
  // The "executing step" lines appear only with a raised verbosity.
  BaseTraceExecutor_set_verbosity(BASE_TRACE_EXECUTOR(ex), 1);
  for (const auto &r : rows) {
    int count = 99;
    // w = 3 at every step makes the traces complete and satisfies the rule that w is constant.
    // They are not registered with a manager, so the printed trace number is -1.
    Trace_ptr t = make(r.steps, true, 3);
    EXPECT_EQ(CompleteTraceExecutor_execute(ex, t, &count), r.ok) << r.name;
    // In the last row all three transitions hold, so the count is 3, yet the verdict is false: the
    // mark is on a state with a = 1, c = 0 while the run ends in a = 0, c = 1.
    EXPECT_EQ(count, r.count) << r.name;
    const std::string o = text(out), e = text(errs);
    if (r.out != nullptr) { EXPECT_EQ(o, r.out) << r.name; }
    EXPECT_EQ(e, r.err) << r.name;
  }
}

TEST_F(SatExecTest, CompleteExecutorRefusesPartialTraces)
{
  CompleteTraceExecutor_ptr ex = complete();
  // w is filled in at both steps, so c at the second step is the only gap, and one gap is enough
  // for an error.
  Trace_ptr t = make({st_(0, 0, 0), st_(1, -1, 0, 1)}, true, 0);
  EXPECT_TRUE(fails([&] { CompleteTraceExecutor_execute(ex, t, nullptr); }));
  EXPECT_NE(err().find("This executor does not support partial traces."), std::string::npos);
}

TEST_F(SatExecTest, PartialTracesAreCompletedInBothModes)
{
  // The open values have to be found by the solver. With a given as 0, 1, 0, 1 the input must hold
  // on all three transitions. In "unreachable" a stays 0 in the second state, so no carry can set
  // c in the third: one step succeeds and the next does not.
  const struct {
    const char *name;
    std::vector<Step> steps;
    bool ok;
    int count;
  } rows[] = {
      {"only the low bit", {st_(0, -1, -1), st_(1, -1, -1), st_(0, -1, -1), st_(1, -1, -1)}, true, 3},
      {"y given late", {st_(-1, -1, -1), st_(-1, -1, -1, 1), st_(-1, -1, 2)}, true, 2},
      {"inputs only", {st_(-1, -1, -1), st_(-1, -1, -1, 1), st_(-1, -1, -1, 1), st_(-1, -1, -1, 0)}, true, 3},
      {"complete states", {st_(0, 0, 1), st_(1, 0, 1, 1), st_(1, 0, 1), st_(0, 1, 1)}, true, 3},
      {"mixed", {st_(0, 0, 0), st_(-1, -1, -1), st_(0, 1, 0), st_(-1, 1, -1), st_(0, 0, -1)}, true, 4},
      {"unreachable", {st_(0, -1, -1), st_(0, -1, -1), st_(-1, 1, -1)}, false, 1},
      {"not initial", {st_(-1, 1, -1), st_(-1, -1, -1)}, false, -1},
      {"y changes", {st_(-1, -1, 0), st_(-1, -1, -1), st_(-1, -1, 1)}, false, 1},
      {"loop kept", {st_(-1, -1, -1, -1, true), st_(1, -1, -1), st_(-1, 1, -1), st_(1, 1, -1), st_(-1, -1, -1)}, true, 4},
  };
  // Restarting may change how the search is split, but not the verdict or the count, so one table
  // serves both modes.
  for (bool restart : {false, true}) {
    PartialTraceExecutor_ptr ex = partial(restart);
    for (const auto &r : rows) {
      const std::string name = std::string(r.name) + (restart ? " (restart)" : "");
      int count = 99;
      // make gets no value for w, so even the row named "complete states" leaves something to fill
      // in.
      Trace_ptr done = PartialTraceExecutor_execute(ex, make(r.steps), language, &count);
      EXPECT_EQ(done != nullptr, r.ok) << name;
      EXPECT_EQ(count, r.count) << name;
      const std::string o = text(out);
      if (done == nullptr) {
        // The message with its newline is 33 characters long. Only this tail is compared, since
        // other text may come before it.
        EXPECT_EQ(o.substr(o.size() - 33), "-- Trace could not be completed.\n") << name;
        continue;
      }
      // The completed trace is a new one that the test has to destroy.
      traces.push_back(done);
      EXPECT_EQ(o, "-- Trace was successfully completed.\n") << name;
      EXPECT_STREQ(Trace_get_desc(done), "BMC Execution") << name;
      expect_run_agreeing(done, r.steps);
      // The completion replays on the complete executor.
      EXPECT_TRUE(CompleteTraceExecutor_execute(complete(), done, nullptr)) << name;
      (void)text(out);
    }
    (void)text(errs);
  }
  // The message for the "not initial" row is looked up in the framework's error text, not in errs,
  // which the loop has emptied by now.
  EXPECT_NE(err().find("Error: starting state is not initial state\n"), std::string::npos);
}

// Word values go to the solver bit by bit and come back from its model.
TEST_F(SatExecTest, WordValuesSurviveTheRoundTrip)
{
  for (bool restart : {false, true}) {
    std::vector<Step> steps = {st_(-1, -1, -1), st_(-1, -1, -1), st_(-1, -1, -1)};
    // Only the last step gives w. Since w never changes, the solver has to carry 5 back to the
    // first step as well.
    steps[2].w = 5;
    Trace_ptr done = PartialTraceExecutor_execute(partial(restart), make(steps), language, nullptr);
    ASSERT_NE(done, nullptr);
    traces.push_back(done);
    for (TraceIter s = Trace_first_iter(done); s != TRACE_END_ITER; s = TraceIter_get_next(s))
      EXPECT_EQ(Trace_step_get_value(done, s, w), word(5, 3));
  }
  std::vector<Step> steps = {st_(0, 0, 0), st_(1, 0, 0, 1)};
  steps[0].w = 6;
  steps[1].w = 6;
  EXPECT_TRUE(CompleteTraceExecutor_execute(complete(), make(steps), nullptr));
  // 6 is 110 and 2 is 010 in binary, so one changed bit is enough to break the rule that w stays
  // constant.
  steps[1].w = 2;
  EXPECT_FALSE(CompleteTraceExecutor_execute(complete(), make(steps), nullptr));
  (void)text(out);
}

TEST_F(SatExecTest, RestartsAtEveryCompleteState)
{
  PartialTraceExecutor_ptr ex = partial(true);
  BaseTraceExecutor_set_verbosity(BASE_TRACE_EXECUTOR(ex), 1);
  const std::vector<Step> steps = {st_(0, 0, 2), st_(1, 0, 2, 1), st_(1, 0, 2, 0), st_(0, 1, 2, 1)};
  // With w = 7 added no step has a gap, so each state reached is complete and the executor
  // restarts after every one of the three transitions.
  Trace_ptr given = make(steps, true, 7);
  Trace_ptr done = PartialTraceExecutor_execute(ex, given, language, nullptr);
  ASSERT_NE(done, nullptr);
  traces.push_back(done);
  const std::string restart = "ok\n-- complete state found, performing restart.\n";
  EXPECT_EQ(text(out), "-- executing step 1 ... " + restart + "-- executing step 2 ... " + restart +
                           "-- executing step 3 ... " + restart + "-- Trace was successfully completed.\n");
  expect_run_agreeing(done, steps);
  // Nothing was open, so the pieces must join into the same run. Trace_equals accepts this
  // although the types differ, one being a counterexample and the other an execution.
  EXPECT_TRUE(Trace_equals(done, given));
  // A trace without transitions gives no piece at all.
  EXPECT_EQ(PartialTraceExecutor_execute(ex, make({st_(0, 0, 0)}), language, nullptr), nullptr);
  EXPECT_EQ(text(out), "-- Trace could not be completed.\n");
  EXPECT_EQ(text(errs), "Warning: trace has no transitions.\n");
}

TEST_F(SatExecTest, ExecutionThroughTheManager)
{
  FILE *output = fw.capture_output();
  TraceMgr_ptr mgr = static_cast<TraceMgr_ptr>(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  // Created without own: the manager takes these executors, and listing them for teardown too
  // would destroy them twice.
  TraceMgr_register_complete_trace_executor(mgr, "sat", "SAT complete trace execution",
                                            COMPLETE_TRACE_EXECUTOR(SATCompleteTraceExecutor_create(fsm, enc, nullptr)));
  TraceMgr_register_partial_trace_executor(mgr, "sat", "SAT partial trace execution (no restart)",
                                           PARTIAL_TRACE_EXECUTOR(SATPartialTraceExecutor_create(fsm, enc, nullptr, false)));
  TraceMgr_register_partial_trace_executor(mgr, "sat_r", "SAT partial trace execution (restart)",
                                           PARTIAL_TRACE_EXECUTOR(SATPartialTraceExecutor_create(fsm, enc, nullptr, true)));
  // Registration returns an index from 0 while the execution calls number traces from 1, hence the
  // + 1. The two traces become numbers 1 and 2 and belong to the manager.
  const int good = TraceMgr_register_trace(mgr, make({st_(0, 0, 1), st_(1, 0, 1, 1)}, false, 1)) + 1;
  const int gap = TraceMgr_register_trace(mgr, make({st_(0, 0, 1), st_(-1, 0, 1, 1)}, false, 1)) + 1;
  EXPECT_EQ(TracePkg_execute_traces(env, mgr, out, "sat", 0, good), 0);
  EXPECT_EQ(text(out), "Trace " + std::to_string(good) + " execution completed successfully.\n1 steps performed.\n");
  const size_t before = err().size();
  // A null name and trace number 0 leave both choices to the program. The message about a at step
  // 2 shows that the trace with the gap, the last one registered, was taken.
  EXPECT_EQ(TracePkg_execute_traces(env, mgr, out, nullptr, 0, 0), 1);
  (void)text(out);
  EXPECT_EQ(err().substr(before), "Trace is missing a value for variable at step 2 : a\n"
                                  "Error: cannot execute incomplete trace.\n");
  // The executor's own stream and verbosity come back after the run.
  CompleteTraceExecutor_ptr ex = TraceMgr_get_complete_trace_executor(mgr, "sat");
  EXPECT_EQ(BaseTraceExecutor_get_verbosity(BASE_TRACE_EXECUTOR(ex)), 0);
  // The run wrote to the stream passed in, so the executor must have its captured output stream
  // back afterwards.
  EXPECT_EQ(BaseTraceExecutor_get_output_stream(BASE_TRACE_EXECUTOR(ex)), output);

  for (const char *name : {"sat", "sat_r"}) {
    // The size before the call is also the index at which the completed trace will be stored.
    const int size = TraceMgr_get_size(mgr);
    EXPECT_EQ(TracePkg_execute_partial_traces(env, mgr, out, name, 0, gap), 0) << name;
    EXPECT_EQ(text(out), "-- Trace was successfully completed.\n");
    ASSERT_EQ(TraceMgr_get_size(mgr), size + 1);
    Trace_ptr done = TraceMgr_get_trace_at_index(mgr, size);
    // The given input holds and a was 0, so the only value that fits the gap is true.
    EXPECT_EQ(Trace_step_get_value(done, Trace_ith_iter(done, 2), a), T());
    EXPECT_EQ(TracePkg_execute_traces(env, mgr, out, "sat", 0, size + 1), 0);
    (void)text(out);
  }
  // "sat" stores its completion as trace 3 and "sat_r" as trace 4. This notice goes to the
  // captured output, not to the stream passed to the call.
  EXPECT_NE(FrameworkEnv::read_file(output).find("-- New complete trace is stored at 4 index.\n"), std::string::npos);
}

}  // namespace
}  // namespace qorvy_test
