// Traces from lists of state and input BDDs: values of enumerations,
// Booleans and words read off one sparse cube per BDD.
#include "../enc/bdd/bdd_env.h"
#include "core/mc/mc.h"
#include "core/trace/Trace.h"

namespace qorvy_test {
namespace {

// Builds small BDDs over a few declared symbols, strings them into lists that alternate state,
// input, state, and checks the values the traces made from them hold. SetUp declares and commits
// the variables before syms collects them as the trace's symbols. Each test makes its BDDs with
// bdd, chains them with path, leaves the result in trace and reads it through at. TearDown
// releases the BDDs and the trace while the base environment is still up.
class McTraceTest : public BddEncEnv {
 protected:
  void SetUp() override
  {
    BddEncEnv::SetUp();
    SymbLayer_ptr l = layer("model");
    x = var("x");
    b = var("b");
    w1 = var("w1");
    s4 = var("s4");
    one = var("one");
    i = var("i");
    SymbLayer_declare_state_var(l, x, enum_type(list({num(0), num(1), num(2), num(3)})));
    SymbLayer_declare_state_var(l, b, bool_type());
    SymbLayer_declare_state_var(l, w1, word_type(1));
    SymbLayer_declare_state_var(l, s4, word_type(4, true));
    SymbLayer_declare_state_var(l, one, enum_type(list({num(7)})));
    SymbLayer_declare_input_var(l, i, bool_type());
    commit("model");
    syms = NodeList_create();
    for (node_ptr s : {x, b, w1, s4, one, i}) NodeList_append(syms, s);
  }
  void TearDown() override
  {
    for (bdd_ptr f : bdds) bdd_free(dd, f);
    if (trace != nullptr) Trace_destroy(trace);
    NodeList_destroy(syms);
    BddEncEnv::TearDown();
  }
  bdd_ptr bdd(node_ptr e)
  {
    bdd_ptr f = BddEnc_expr_to_bdd(enc, e, nullptr);
    // Recorded here so that tests can pass the result straight into path; the list cells do not
    // own it, and free_list on a path leaves the BDD for TearDown.
    bdds.push_back(f);
    return f;
  }
  node_ptr eq(node_ptr a, node_ptr v) { return node(EQUAL, a, v); }
  node_ptr path(std::initializer_list<bdd_ptr> items)
  {
    node_ptr p = nullptr;
    // Each cons puts its item in front, so the items are taken from last to first: {s0, i1, s1}
    // ends with s0 at the head.
    for (auto it = std::rbegin(items); it != std::rend(items); ++it)
      p = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(*it), p);
    return p;
  }
  // Steps count from 1, and step 1 holds the first state of the path.
  node_ptr at(int step, node_ptr s) { return Trace_step_get_value(trace, Trace_ith_iter(trace, step), s); }

  node_ptr x, b, w1, s4, one, i;
  NodeList_ptr syms = nullptr;
  Trace_ptr trace = nullptr;
  std::vector<bdd_ptr> bdds;
};

TEST_F(McTraceTest, APathOfStatesAndInputs)
{
  // As a signed 4-bit word, 15 is 1111, that is -1. The conjunction fixes x, b, w1 and s4, so each
  // of them can be read back.
  bdd_ptr s0 = bdd(node(AND, eq(x, num(2)), node(AND, b, node(AND, eq(w1, word(1, 1)), eq(s4, word(15, 4, true))))));
  bdd_ptr i1 = bdd(node(NOT, i));
  bdd_ptr s1 = bdd(node(AND, eq(x, num(3)), node(AND, node(NOT, b), node(AND, eq(w1, word(0, 1)), eq(s4, word(1, 4, true))))));
  node_ptr p = path({s0, i1, s1});
  trace = Mc_create_trace_from_bdd_state_input_list(enc, syms, "bdd", TRACE_TYPE_CNTEXAMPLE, p);
  ASSERT_NE(trace, nullptr);
  free_list(nodes, p);
  // The length counts transitions: two states with one input between them give 1.
  EXPECT_EQ(Trace_get_length(trace), 1u);
  EXPECT_FALSE(Trace_is_registered(trace));
  EXPECT_STREQ(Trace_get_desc(trace), "bdd");
  EXPECT_EQ(at(1, x), num(2));
  EXPECT_EQ(at(1, b), T());
  EXPECT_EQ(at(1, w1), word(1, 1));
  EXPECT_EQ(at(1, s4), word(15, 4, true));
  // The first state has no input before it. An input is stored with the state it leads to, so i1
  // is read at step 2.
  EXPECT_EQ(at(1, i), nullptr);
  EXPECT_EQ(at(2, i), F());
  EXPECT_EQ(at(2, x), num(3));
  EXPECT_EQ(at(2, b), F());
  EXPECT_EQ(at(2, w1), word(0, 1));
  EXPECT_EQ(at(2, s4), word(1, 4, true));
  // A variable with one possible value has no encoding bits.
  EXPECT_EQ(at(1, one), nullptr);
}

TEST_F(McTraceTest, OneStateAndEmptyPaths)
{
  EXPECT_EQ(Mc_create_trace_from_bdd_state_input_list(enc, syms, "none", TRACE_TYPE_CNTEXAMPLE, nullptr), nullptr);
  node_ptr p = path({bdd(eq(x, num(1)))});
  trace = Mc_create_trace_from_bdd_state_input_list(enc, syms, "one", TRACE_TYPE_SIMULATION, p);
  free_list(nodes, p);
  EXPECT_EQ(Trace_get_length(trace), 0u);
  EXPECT_EQ(at(1, x), num(1));
  // The cube leaves the other variables free: they get no value.
  EXPECT_EQ(at(1, b), nullptr);
  EXPECT_EQ(at(1, s4), nullptr);
}

TEST_F(McTraceTest, AWordWithSomeBitsLeftFreeHasNoValue)
{
  // A negative s4 fixes its sign bit only.
  node_ptr p = path({bdd(node(AND, eq(x, num(2)), node(LT, s4, word(0, 4, true))))});
  trace = Mc_create_trace_from_bdd_state_input_list(enc, syms, "sign", TRACE_TYPE_SIMULATION, p);
  free_list(nodes, p);
  EXPECT_EQ(at(1, x), num(2));
  // Eight values, -8 to -1, fit the cube, so the word stays unset instead of getting one of them.
  EXPECT_EQ(at(1, s4), nullptr);
  EXPECT_EQ(at(1, w1), nullptr);
}

TEST_F(McTraceTest, SingleValueVariablesWithTheOption)
{
  set_keep_single_value_vars(opts());
  node_ptr p = path({bdd(node(AND, eq(x, num(0)), b))});
  trace = Mc_create_trace_from_bdd_state_input_list(enc, syms, "keep", TRACE_TYPE_SIMULATION, p);
  free_list(nodes, p);
  // Without the option this variable reads null, as in the first test; with it the value comes
  // from the type, since the cube says nothing about it.
  EXPECT_EQ(at(1, one), num(7));
  EXPECT_EQ(at(1, x), num(0));
  // Free variables under the cube have no single value: none is written.
  EXPECT_EQ(at(1, s4), nullptr);
  unset_keep_single_value_vars(opts());
}

TEST_F(McTraceTest, AStateIntoAGivenStep)
{
  trace = Trace_create(st, "step", TRACE_TYPE_SIMULATION, syms, true);
  // A new trace already has its first step, so the appended one is step 2 and step 1 stays empty.
  TraceIter s = Trace_append_step(trace);
  Mc_trace_step_put_state_from_bdd(trace, s, enc, bdd(eq(x, num(3))));
  Mc_trace_step_put_input_from_bdd(trace, s, enc, bdd(i));
  EXPECT_EQ(at(2, x), num(3));
  EXPECT_EQ(at(2, i), T());
  EXPECT_EQ(at(1, x), nullptr);
}

}  // namespace
}  // namespace qorvy_test
