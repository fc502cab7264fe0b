// BDD simulation on built models: picking, stepping, the current state,
// constraints, deadlocks and interactive choices read from the input
// stream.
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "../wff/expr_env.h"
#include "core/fsm/compileBuild.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/simulate/simulate.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "shell/compile/compileCmd.h"
#include "shell/parser/parserCmd.h"

namespace qorvy_test {
namespace {

// Runs the simulator on small models compiled from text by the shell commands and checks its
// return values, printed text and the trace it leaves. A test first calls build, then feed if the
// simulator has to read choices, then Simulate_pick_state, which opens the trace that
// Simulate_simulate extends. Normal output is captured in a file read by out(), errors come from
// err(), and xs() condenses the current trace into a digit string. The captured texts grow during
// a test, so the checks look for substrings or cut off what was seen before.
class SimulateTest : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    output = fw.capture_output();
    Parser_Cmd_init(env);
    Compile_init_cmd(env);
  }
  void TearDown() override
  {
    // Only tests that called feed have a stream to close. The manager goes back to stdin first, so
    // it is not left holding a closed FILE during the base class teardown.
    if (input != nullptr) {
      StreamMgr_set_input_stream(streams, stdin);
      std::fclose(input);
    }
    std::remove(path.c_str());
    ExprEnv::TearDown();
  }
  // Follows the order the model needs: reading, flattening, encoding the variables, then building
  // the machine, with each stage working on the result of the one before.
  void build(const char *model)
  {
    char tmpl[] = "/tmp/qorvy-sim-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    // mkstemp only reserves a unique name here. The descriptor is closed and the file opened again
    // by path, which TearDown later uses to remove it.
    close(fd);
    path = tmpl;
    FILE *f = std::fopen(path.c_str(), "w");
    std::fputs(model, f);
    std::fclose(f);
    ASSERT_EQ(Cmd_CommandExecute(env, ("read_model -i " + path).c_str()), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "flatten_hierarchy"), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "encode_variables"), 0) << err();
    ErrorMgr_ptr mgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    // The model is built by a direct call and not through a command, so there is no return code to
    // test; the result of ErrorMgr_protect shows whether an error was raised.
    ASSERT_TRUE(ErrorMgr_protect(mgr, [&] { Compile_build_model(env, -1); })) << err();
  }
  void feed(const char *text)
  {
    input = std::tmpfile();
    std::fputs(text, input);
    // Without the rewind the simulator would start reading at the end of the text. An empty text
    // gives end of input at the first read.
    std::rewind(input);
    StreamMgr_set_input_stream(streams, input);
  }
  std::string out() { return FrameworkEnv::read_file(output); }
  TraceMgr_ptr traces() { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }
  // The value of x at each step of the current trace.
  std::string xs()
  {
    Trace_ptr t = TraceMgr_get_trace_at_index(traces(), TraceMgr_get_current_trace_number(traces()));
    std::string r;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
      node_ptr v = Trace_step_get_value(t, s, var("x"));
      // One character per step: a digit for a number, "?" for a missing or non-numeric value. With
      // x in 0..7 the string is as long as the trace has states.
      r += v != nullptr && node_get_type(v) == NUMBER ? std::to_string(node_get_int(v)) : "?";
    }
    return r;
  }

  FILE *output = nullptr;
  FILE *input = nullptr;
  std::string path;
};

// The range is 0..7 but the successor is taken mod 4, so the run is 0, 1, 2, 3, 0 and the values 4
// to 7 are never reached from the initial state.
constexpr const char *kCounter = "MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n";

TEST_F(SimulateTest, PickThenSimulateExtendsTheCurrentTrace)
{
  build(kCounter);
  ASSERT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, Deterministic, false, true, nullptr), 0) << err();
  EXPECT_NE(out().find("Trace Description: Simulation Trace"), std::string::npos) << out();
  EXPECT_EQ(xs(), "0");
  // Three steps from x = 0 add 1, 2 and 3 to the trace the pick opened, which gives "0123"; the
  // last state is then number 4 of trace 1, printed as 1.4.
  ASSERT_EQ(Simulate_simulate(env, true, Deterministic, 3, false, true, true, nullptr), 0);
  EXPECT_NE(out().find("********  Simulation Starting From State 1.1   ********\n"), std::string::npos) << out();
  EXPECT_EQ(xs(), "0123");
  Simulate_print_current_state(env, true);
  EXPECT_NE(out().find("Current state is 1.4\n"), std::string::npos) << out();
  // Zero steps append nothing and keep the state.
  Simulate_simulate(env, true, Random, 0, false, false, true, nullptr);
  EXPECT_EQ(xs(), "0123");
}

TEST_F(SimulateTest, RefusedConstraints)
{
  build(kCounter);
  struct Case {
    const char *constraint;
    const char *message;
  } cases[] = {
      {"x = 2", "The set of initial states is EMPTY. No state can be chosen.\n"
                "No trace: constraint and initial state are inconsistent\n"},
      {"next(x) = 1", "Parsing error: constraints must be \"simple expressions\".\n"},
  };
  // err() returns everything written so far, so this offset separates the message of one case from
  // that of the case before.
  size_t seen = 0;
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  for (const Case &c : cases) {
    bdd_ptr b = simulate_get_constraints_from_string(env, c.constraint, enc, false, false);
    // "x = 2" converts to a BDD and fails only when it meets init(x) := 0. A constraint refused
    // during conversion gives null, and then there is nothing to pick with or to free.
    if (b != nullptr) {
      EXPECT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, Deterministic, false, false, b), 1);
      // The constraint still belongs to the caller after the pick, even a failed one.
      bdd_free(dd, b);
    }
    std::string e = err().substr(seen);
    seen = err().size();
    EXPECT_NE(e.find(c.message), std::string::npos) << c.constraint << ": " << e;
  }
  EXPECT_EQ(TraceMgr_get_size(traces()), 0);
}

TEST_F(SimulateTest, DeadlockStopsTheSimulation)
{
  // From !b the only move is to b, and from b the relation has no successor. Three steps are asked
  // for, one is made and the second finds no state.
  build("MODULE main\nVAR b : boolean;\nINIT !b\nTRANS !b & next(b)\n");
  ASSERT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, Random, false, false, nullptr), 0);
  Simulate_simulate(env, true, Random, 3, false, false, true, nullptr);
  EXPECT_NE(err().find("No future state exists.Simulation stopped at step 2.\n"), std::string::npos) << err();
  Trace_ptr t = TraceMgr_get_trace_at_index(traces(), 0);
  // The length counts transitions: the two states !b and b make a length of 1.
  EXPECT_EQ(Trace_get_length(t), 1u);
}

TEST_F(SimulateTest, InteractiveChoiceOfAnInitialState)
{
  build("MODULE main\nVAR b : boolean;\nTRANS next(b) = b\n");
  // b is free at the start, so states 0 and 1 are offered. "x" is not a number and makes the
  // prompt appear again; "1" is then accepted. The input is not echoed, so the second prompt
  // follows the first on the same line.
  feed("x\n1\n");
  ASSERT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, Interactive, true, false, nullptr), 0) << err();
  std::string o = out();
  EXPECT_NE(o.find("\nChoose a state from the above (0-1): "), std::string::npos) << o;
  EXPECT_NE(o.find("Choose a state from the above (0-1): Choose"), std::string::npos) << o;
  EXPECT_NE(o.find("\nChosen state is: 1\n"), std::string::npos) << o;
}

TEST_F(SimulateTest, EndOfInputAbandonsTheChoice)
{
  build("MODULE main\nVAR b : boolean;\nTRANS next(b) = b\n");
  feed("");
  // With no input left the prompt cannot be repeated, so the pick gives up and returns 1.
  EXPECT_EQ(Simulate_pick_state(env, TRACE_LABEL_INVALID, Interactive, true, false, nullptr), 1);
  EXPECT_NE(err().find("Chosen state is the EMPTY set. No state has been chosen.\n"), std::string::npos) << err();
}

}  // namespace
}  // namespace qorvy_test
