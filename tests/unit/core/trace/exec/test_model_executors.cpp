// The BDD and SAT executors on traces of a model built by the real commands,
// against the model's transition relation written out here: every one-step
// trace, define values right and wrong, every two-state partial trace, and
// random runs with one value changed.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/trace/trace.h"
#include "model_exec_env.h"

namespace qorvy_test {
namespace {

// x moves on (mod 3) or stays when i holds, stays otherwise; b toggles;
// x = 2 with b is not a legal state, so some moves are blocked (from x = 2,
// b false without i, none is left).
constexpr const char *kModel =
    "MODULE main\n"
    "VAR x : 0..2; b : boolean;\n"
    "IVAR i : boolean;\n"
    "DEFINE d := x + 1; up := next(x) > x; ni := !i;\n"
    "INVAR !(x = 2 & b)\n"
    "JUSTICE b JUSTICE x = 1\n"
    "ASSIGN init(x) := 0; next(x) := i ? {x, (x + 1) mod 3} : x; next(b) := !b;\n";

// The state variables of the model as plain values. The input i is kept apart because it belongs
// to a transition. The type can hold the illegal state x = 2 with b, so that traces through it can
// be tried as well.
struct State {
  int x;
  bool b;
  bool operator<(const State &o) const { return std::make_pair(x, b) < std::make_pair(o.x, o.b); }
  bool operator==(const State &o) const { return x == o.x && b == o.b; }
};

// Mirrors the INVAR line of the model and has to change with it.
bool legal(State s) { return !(s.x == 2 && s.b); }
// init leaves b open, so (0, false) and (0, true) are both initial.
bool initial(State s) { return s.x == 0 && legal(s); }
// Collects the candidates for x, flips b and drops illegal results. From (1, true) with i the
// candidates 1 and 2 both pass, giving (1, false) and (2, false). From (1, false) with i, x = 2
// would meet b = true, so only (1, true) remains. From (2, false) without i the list is empty.
std::vector<State> successors(State s, bool i)
{
  std::vector<State> next;
  std::set<int> xs{s.x};
  if (i) xs.insert((s.x + 1) % 3);
  for (int x : xs)
    if (legal({x, !s.b})) next.push_back({x, !s.b});
  return next;
}
bool moves(State s, bool i, State t)
{
  for (State n : successors(s, i))
    if (n == t) return true;
  return false;
}

// All six combinations, the illegal (2, true) included, so the executors are also asked about
// states the invariant forbids.
const std::vector<State> kStates{{0, false}, {0, true}, {1, false}, {1, true}, {2, false}, {2, true}};

// Loads the model afresh for each test and translates between plain runs and traces. In a run, the
// bool of an element is the input that leads into its state, so the bool of element 0 has no
// meaning and is kept false.
class ModelExecTest : public ModelExecEnv {
 protected:
  void SetUp() override
  {
    ModelExecEnv::SetUp();
    load(kModel);
  }
  node_ptr B(bool v) { return v ? T() : F(); }
  Values state(State s) { return {{"x", num(s.x)}, {"b", B(s.b)}}; }
  Values step(State s, bool i)
  {
    Values v = state(s);
    v["i"] = B(i);
    return v;
  }
  // The trace's states and inputs (complete traces only).
  std::vector<std::pair<State, bool>> read(Trace_ptr t)
  {
    std::vector<std::pair<State, bool>> run;
    for (TraceIter s = Trace_first_iter(t); s != TRACE_END_ITER; s = TraceIter_get_next(s)) {
      node_ptr x = Trace_step_get_value(t, s, sym("x"));
      // Number nodes are shared, so comparing pointers with num(0) to num(2) identifies the value.
      // A missing or foreign value leaves -1 and fails the check below.
      int xv = -1;
      for (int v = 0; v < 3; ++v)
        if (x == num(v)) xv = v;
      EXPECT_NE(xv, -1);
      // The first step has no incoming input, so its bool is set to false without looking at the
      // trace.
      const bool first = s == Trace_first_iter(t);
      run.push_back({{xv, Trace_step_get_value(t, s, sym("b")) == T()},
                     !first && Trace_step_get_value(t, s, sym("i")) == T()});
    }
    return run;
  }
  // The oracle's count: -1 when the first state is not initial, else the
  // number of transitions that hold before the first that does not.
  static int expected_steps(const std::vector<std::pair<State, bool>> &run)
  {
    // Matches how the executors count: -1 says that not even the starting state was accepted,
    // while 0 says that it was but the first transition was not.
    if (!initial(run[0].first)) return -1;
    // The input is taken from the element being entered. For (0, false), then (1, true) with i,
    // then (2, true) with i, the first move holds and the second does not because b fails to
    // toggle, so the result is 1.
    int n = 0;
    while (n + 1 < static_cast<int>(run.size()) && moves(run[n].first, run[n + 1].second, run[n + 1].first)) ++n;
    return n;
  }
  Trace_ptr make_run(const std::vector<std::pair<State, bool>> &run, bool keep_it = true)
  {
    std::vector<Values> steps;
    // Element 0 is written without i, the others with the input that led to them.
    for (size_t k = 0; k < run.size(); ++k) steps.push_back(k == 0 ? state(run[k].first) : step(run[k].first, run[k].second));
    return make(steps, keep_it);
  }
  // Both complete executors: the verdict and the count of each.
  void expect_verdict(Trace_ptr t, int steps, const std::string &what)
  {
    // A trace is accepted exactly when all its transitions were made. A refused start gives -1,
    // which no length can equal.
    const bool ok = steps == static_cast<int>(Trace_get_length(t));
    for (const char *name : {"bdd", "sat"}) {
      // No run can yield -7, so a count the executor failed to write shows up in the comparison.
      int n = -7;
      EXPECT_EQ(CompleteTraceExecutor_execute(complete(name), t, &n), ok) << name << " " << what;
      EXPECT_EQ(n, steps) << name << " " << what;
    }
    // Empties both streams, so that later exact comparisons see only their own output.
    take(exec_out);
    take(exec_err);
  }
};

TEST_F(ModelExecTest, EveryOneStepTraceAgreesWithTheModel)
{
  // Six sources, two inputs and six targets make 72 traces. The 48 that do not start at x = 0 are
  // expected to return -1, the others 0 or 1.
  int accepted = 0;
  for (State s : kStates)
    for (bool i : {false, true})
      for (State t : kStates) {
        const std::vector<std::pair<State, bool>> run{{s, false}, {t, i}};
        const int steps = expected_steps(run);
        // From (0, false) the model allows (0, true) without i, and (0, true) or (1, true) with
        // it. (0, true) has three such cases too, with b false afterwards, so the total is six.
        accepted += steps == 1;
        expect_verdict(make_run(run), steps,
                       std::to_string(s.x) + std::to_string(s.b) + std::to_string(i) + std::to_string(t.x) +
                           std::to_string(t.b));
      }
  // (0,F) and (0,T) reach 3 and 2 states over both inputs.
  EXPECT_EQ(accepted, 6);
}

TEST_F(ModelExecTest, StoredDefineValuesMustHold)
{
  // This move needs i and changes x from 0 to 1. The right values are therefore d = 1 and then 2,
  // up true because 1 > 0, and ni false.
  const State s{0, false}, t{1, true};
  // up and ni are stored at the second step because they speak of the transition into it: up
  // compares both values of x, and ni reads the input.
  auto with = [&](int d1, int d2, bool up, bool ni) {
    Values first = state(s);
    first["d"] = num(d1);
    Values second = step(t, true);
    second["d"] = num(d2);
    second["up"] = B(up);
    second["ni"] = B(ni);
    return make({first, second});
  };
  expect_verdict(with(1, 2, true, false), 1, "right values");
  // A wrong define in the first state counts against the start, hence -1. In the lines below the
  // start is fine and the only transition is refused, hence 0.
  expect_verdict(with(2, 2, true, false), -1, "d at step 1");
  expect_verdict(with(1, 3, true, false), 0, "d at step 2");
  expect_verdict(with(1, 2, false, false), 0, "up");
  expect_verdict(with(1, 2, true, true), 0, "ni");
  // A value no define can take.
  expect_verdict(with(1, 7, true, false), 0, "d out of range");
}

TEST_F(ModelExecTest, EveryTwoStatePartialTraceIsCompletedWhenTheModelAllows)
{
  for (int x0 = 0; x0 < 3; ++x0)
    for (int x1 = 0; x1 < 3; ++x1)
      for (int given = -1; given <= 1; ++given) {
        // Searches all values the trace leaves open. From x = 0 to x = 1 a completion exists with
        // i true or not given, but not with i false. From x = 0 to x = 2 there is none, and no x0
        // other than 0 is initial.
        bool possible = false;
        for (bool b0 : {false, true})
          for (bool i : {false, true})
            for (bool b1 : {false, true})
              if ((given < 0 || i == (given == 1)) && initial({x0, b0}) && moves({x0, b0}, i, {x1, b1}))
                possible = true;
        Values second{{"x", num(x1)}};
        if (given >= 0) second["i"] = B(given == 1);
        Trace_ptr partial_trace = make({{{"x", num(x0)}}, second});
        const std::string what = std::to_string(x0) + std::to_string(x1) + " i " + std::to_string(given);
        for (const char *name : {"bdd", "sat", "sat_r"}) {
          int n = -7;
          // keep takes the completed trace over for teardown and lets null through.
          Trace_ptr done = keep(PartialTraceExecutor_execute(partial(name), partial_trace, symbols, &n));
          EXPECT_EQ(done != nullptr, possible) << name << " " << what;
          const std::string out = take(exec_out);
          take(exec_err);
          if (done == nullptr) {
            EXPECT_NE(out.find("-- Trace could not be completed.\n"), std::string::npos) << name;
            continue;
          }
          EXPECT_NE(out.find("-- Trace was successfully completed.\n"), std::string::npos) << name;
          EXPECT_EQ(Trace_get_type(done), TRACE_TYPE_EXECUTION);
          EXPECT_EQ(n, 1);
          const auto run = read(done);
          // Must stop the test on a wrong size, because the checks below index the second element.
          ASSERT_EQ(run.size(), 2u) << name;
          EXPECT_EQ(run[0].first.x, x0);
          EXPECT_EQ(run[1].first.x, x1);
          if (given >= 0) { EXPECT_EQ(run[1].second, given == 1) << name << " " << what << ": the given input"; }
          // Engines may fill b and i differently when several completions exist, so the result is
          // judged by the transition relation and not against one expected trace.
          EXPECT_EQ(expected_steps(run), 1) << name << " " << what;
          // Each completion is a run for both complete executors.
          expect_verdict(done, 1, std::string(name) + " completion " + what);
        }
      }
}

TEST_F(ModelExecTest, RandomRunsAndSingleChanges)
{
  // With a fixed seed mt19937 gives the same numbers each time, so a failing round can be
  // repeated.
  std::mt19937 rng(2026);
  for (int round = 0; round < 2; ++round) {
    std::vector<std::pair<State, bool>> run{{{0, (rng() & 1) != 0}, false}};
    // Thirty states make 29 transitions, the count expected below.
    while (run.size() < 30) {
      const bool i = (rng() & 1) != 0;
      const auto next = successors(run.back().first, i);
      // Only (2, false) without i ends up here. The loop then draws i again, and with i true the
      // run goes on to (0, true).
      if (next.empty()) continue;
      run.push_back({next[rng() % next.size()], i});
    }
    expect_verdict(make_run(run), 29, "run " + std::to_string(round));
    for (int change = 0; change < 5; ++change) {
      // Changes a fresh copy, so each trace differs from the valid run in one place and the
      // changes do not add up.
      auto bad = run;
      const size_t k = rng() % bad.size();
      switch (rng() % 3) {
        // Adding 1 or 2 modulo 3 always gives another value of x: from 2 it gives 0 or 1.
        case 0: bad[k].first.x = (bad[k].first.x + 1 + static_cast<int>(rng() % 2)) % 3; break;
        case 1: bad[k].first.b = !bad[k].first.b; break;
        default: bad[k].second = !bad[k].second; break;
      }
      // The first step stores no input, so a flipped one would not reach the trace. Resetting it
      // keeps the run equal to what the executors see.
      if (k == 0) bad[0].second = false;
      // A change need not break the run: flipping i where x stays is still allowed. The expected
      // count is therefore worked out again from the changed run.
      expect_verdict(make_run(bad), expected_steps(bad), "changed step " + std::to_string(k + 1));
    }
  }
}

TEST_F(ModelExecTest, TheBeMachineKeepsTheJusticeConstraints)
{
  std::vector<be_ptr> fairness;
  // The cells of this list carry BE pointers in place of nodes, hence the cast.
  for (node_ptr l = BeFsm_get_fairness_list(be_fsm); l != nullptr; l = cdr(l))
    fairness.push_back(reinterpret_cast<be_ptr>(car(l)));
  ASSERT_EQ(fairness.size(), 2u);
  // The order of the two constraints is left open. b must appear as its plain untimed variable,
  // compared by pointer.
  EXPECT_TRUE(fairness[0] == BeEnc_name_to_untimed(be_enc, sym("b")) ||
              fairness[1] == BeEnc_name_to_untimed(be_enc, sym("b")));
}

TEST_F(ModelExecTest, XmlTracesThroughTheCommands)
{
  // A registered run written as XML and read back executes on both.
  TraceMgr_register_trace(mgr(), make_run({{{0, false}, false}, {{1, true}, true}, {{1, false}, true}}, false));
  const std::string path = dir + "/run.xml";
  // The file is written by the command and not by write, so it is listed by hand; otherwise the
  // directory could not be removed.
  files.push_back(path);
  // The registered run is trace 1. Reading it back makes trace 2, and the file below becomes trace
  // 3.
  ASSERT_EQ(run("show_traces -p 4 -o " + path + " 1"), 0) << err();
  ASSERT_EQ(run("read_trace " + path), 0) << err();
  // b toggles as it should and both states are legal, so the only thing wrong is that x goes from
  // 0 to 1 while i is false.
  const std::string bad = write("bad.xml",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<counter-example type=\"0\" desc=\"bad\" >\n"
                                "\t<node>\n\t\t<state id=\"1\">\n"
                                "\t\t\t<value variable=\"x\">0</value>\n\t\t\t<value variable=\"b\">FALSE</value>\n"
                                "\t\t</state>\n\t</node>\n"
                                "\t<node>\n\t\t<input id=\"2\">\n\t\t\t<value variable=\"i\">FALSE</value>\n"
                                "\t\t</input>\n\t\t<state id=\"2\">\n"
                                "\t\t\t<value variable=\"x\">1</value>\n\t\t\t<value variable=\"b\">TRUE</value>\n"
                                "\t\t</state>\n\t</node>\n"
                                "</counter-example>\n");
  // Reading succeeds although the model forbids the move; that is found only when the trace is
  // executed.
  ASSERT_EQ(run("read_trace " + bad), 0) << err();
  for (const char *name : {"bdd", "sat"}) {
    EXPECT_EQ(TracePkg_execute_traces(env, mgr(), exec_out, name, 0, 2), 0) << name;
    EXPECT_EQ(take(exec_out), "Trace 2 execution completed successfully.\n2 steps performed.\n") << name;
    // x moves without i: refused at its only step.
    EXPECT_EQ(TracePkg_execute_traces(env, mgr(), exec_out, name, 0, 3), 1) << name;
    EXPECT_EQ(take(exec_out), "Trace execution failed!\n") << name;
  }
  take(exec_err);
}

}  // namespace
}  // namespace qorvy_test
