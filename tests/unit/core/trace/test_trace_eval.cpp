// Define values over trace steps, and trace steps as constraints.
#include <string>

#include "core/trace/TraceEval.h"
#include "core/trace/TraceUtils.h"
#include "trace_fixture.h"
#include "core/node/node_errors.h"

namespace qorvy_test {
namespace {

// Computes define values from a small three-step trace, stores them in it, checks stored values
// and turns steps into constraints. SetUp builds the same trace before each test, with x and i
// assigned and the defines empty, so most tests evaluate first and then read steps back. A define
// over state alone belongs to the step it reads, while one using an input or a next value is
// stored at the step the transition enters. Results are compared as node pointers, so equal
// expressions must be the same node.
class TraceEvalTest : public TraceEnv {
 protected:
  void SetUp() override
  {
    TraceEnv::SetUp();
    x = range("x", 0, 3);
    y = range("y", 0, 3);
    i = input("i");
    dx = define("dx", node(PLUS, atom("x"), num(1)));
    dy = define("dy", node(PLUS, atom("y"), num(1)));
    di = define("di", node(NOT, atom("i")));
    dsi = define("dsi", node(AND, node(EQUAL, atom("x"), num(1)), atom("i")));
    dn = define("dn", node(NEXT, atom("x")));
    t = make({x, y, i, dx, dy, di, dsi, dn});
    // x: 0, 1, 2; i: -, TRUE, FALSE; y never assigned.
    fill(t, {x, i}, {{num(0), nullptr}, {num(1), T()}, {num(2), F()}});
  }
  // Steps count from 1; null means the symbol has no value there.
  node_ptr at(int step, node_ptr s) { return Trace_step_get_value(t, Trace_ith_iter(t, step), s); }

  node_ptr x, y, i, dx, dy, di, dsi, dn;
  Trace_ptr t = nullptr;
};

TEST_F(TraceEvalTest, FillsStateAndTransitionDefines)
{
  const size_t before = err().size();
  Trace_Eval_evaluate_defines(t);
  EXPECT_EQ(err().substr(before), "");
  // dsi takes x from the step before and i from its own: at step 2 x was 0, so x = 1 fails
  // although i is TRUE; at step 3 x was 1 but i is FALSE. dn at step 2 is the 1 that x takes on
  // entry.
  const struct {
    int step;
    node_ptr symbol;
    node_ptr value;
  } rows[] = {
      {1, dx, num(1)}, {2, dx, num(2)}, {3, dx, num(3)},
      {1, di, nullptr}, {2, di, F()}, {3, di, T()},
      {1, dsi, nullptr}, {2, dsi, F()}, {3, dsi, F()},
      {1, dn, nullptr}, {2, dn, num(1)}, {3, dn, num(2)},
      {1, dy, nullptr}, {2, dy, nullptr}, {3, dy, nullptr},
  };
  for (const auto &r : rows) EXPECT_EQ(at(r.step, r.symbol), r.value) << r.step << " " << text(r.symbol);
}

TEST_F(TraceEvalTest, FillingAtTheLastStepGivesStateDefinesOnly)
{
  // One call fills the state defines of its own step and the transition defines of the next. The
  // last step has no next, and di at step 3 would come from the call on step 2, so it stays null.
  trace_step_evaluate_defines(t, Trace_last_iter(t));
  EXPECT_EQ(at(3, dx), num(3));
  EXPECT_EQ(at(3, di), nullptr);
  EXPECT_EQ(at(2, dx), nullptr);
}

TEST_F(TraceEvalTest, FillingTwiceChangesNothingAndChecksClean)
{
  Trace_Eval_evaluate_defines(t);
  Trace_ptr once = Trace_copy(t, TRACE_END_ITER, true);
  owned.push_back(once);
  Trace_Eval_evaluate_defines(t);
  for (int s = 1; s <= 3; ++s)
    for (node_ptr d : {dx, di, dsi, dn}) EXPECT_EQ(at(s, d), Trace_step_get_value(once, Trace_ith_iter(once, s), d));
  NodeList_ptr failures = NodeList_create();
  for (TraceIter step = Trace_first_iter(t); step != nullptr; step = TraceIter_get_next(step))
    EXPECT_TRUE(trace_step_check_defines(t, step, failures));
  EXPECT_TRUE(NodeList_is_empty(failures));
  NodeList_destroy(failures);
}

TEST_F(TraceEvalTest, CheckingReportsEachWrongValue)
{
  Trace_Eval_evaluate_defines(t);
  Trace_step_put_value(t, Trace_ith_iter(t, 2), dx, num(3));
  Trace_step_put_value(t, Trace_ith_iter(t, 3), di, F());
  NodeList_ptr failures = NodeList_create();
  EXPECT_TRUE(trace_step_check_defines(t, Trace_ith_iter(t, 1), failures));
  // Step 2 answers for its own state and for the transition into step 3, so both wrong values
  // appear here: dx is 1 + 1 = 2 against the stored 3.
  EXPECT_FALSE(trace_step_check_defines(t, Trace_ith_iter(t, 2), failures));
  ASSERT_EQ(NodeList_get_length(failures), 2u);
  ListIter_ptr it = NodeList_get_first_iter(failures);
  EXPECT_STREQ(ErrorMgr_failure_get_msg(errmgr(), NodeList_get_elem_at(failures, it)),
               "Value mismatch for symbol dx (state define) calculated: 2, expected: 3");
  EXPECT_STREQ(ErrorMgr_failure_get_msg(errmgr(), NodeList_get_elem_at(failures, ListIter_get_next(it))),
               "Value mismatch for symbol di (input define) calculated: TRUE, expected: FALSE");
  NodeList_destroy(failures);
}

TEST_F(TraceEvalTest, StepsAsConstraints)
{
  TraceIter second = Trace_ith_iter(t, 2);
  EXPECT_EQ(TraceUtils_fetch_as_big_and(t, second, TRACE_ITER_SF_VARS), node(EQUAL, x, num(1)));
  EXPECT_EQ(TraceUtils_fetch_as_big_and(t, second, TRACE_ITER_SI_VARS),
            node(AND, node(EQUAL, i, T()), node(EQUAL, x, num(1))));
  // With no state defines in the trace's values, one form yields null and the other TRUE, so
  // callers of the first must handle null.
  EXPECT_EQ(TraceUtils_fetch_as_big_and(t, second, TRACE_ITER_S_DEFINES), nullptr);
  EXPECT_EQ(TraceUtils_fetch_as_sexp(t, second, TRACE_ITER_S_DEFINES), T());
  EXPECT_EQ(TraceUtils_fetch_as_sexp(t, second, TRACE_ITER_SF_VARS),
            ExprMgr_and(exprs, ExprMgr_equal(exprs, x, num(1), table()), T()));
  // i = TRUE simplifies to i.
  EXPECT_EQ(TraceUtils_fetch_as_sexp(t, second, TRACE_ITER_I_VARS), i);
}

}  // namespace
}  // namespace qorvy_test
