// The base evaluator over a context of values.
#include <string>

#include "core/trace/eval/BaseEvaluator.h"
#include "trace_fixture.h"
#include "core/node/node_errors.h"

namespace qorvy_test {
namespace {

// Fixture for the evaluator tests: values maps symbol nodes, plain or wrapped in NEXT, to their
// values. It is created after the base SetUp and freed before the base TearDown, so evaluator and
// map live inside the environment they depend on.
class EvaluatorTest : public TraceEnv {
 protected:
  void SetUp() override
  {
    TraceEnv::SetUp();
    eval = BaseEvaluator_create();
    values = new_assoc();
  }
  void TearDown() override
  {
    BaseEvaluator_destroy(eval);
    free_assoc(values);
    TraceEnv::TearDown();
  }
  void set(node_ptr key, node_ptr value) { insert_assoc(values, key, value); }
  // Sets the context anew on each call, which drops the memo, so a value changed with set()
  // between two runs is seen. Tests about the memo itself must call BaseEvaluator_evaluate
  // directly.
  node_ptr run(node_ptr e)
  {
    BaseEvaluator_set_context(eval, table(), values);
    return BaseEvaluator_evaluate(eval, e);
  }
  node_ptr nx(node_ptr e) { return node(NEXT, e); }
  // Builds the CASE chain from the last arm to the first, because each CASE node holds the
  // remaining arms as its right child. Arms {c1: v1, c2: v2} become CASE(c1:v1, CASE(c2:v2,
  // FAILURE)), so falling through all arms ends in a failure.
  node_ptr cases(std::initializer_list<std::pair<node_ptr, node_ptr>> arms)
  {
    node_ptr rest = node(FAILURE, nullptr);
    for (auto it = std::rbegin(arms); it != std::rend(arms); ++it)
      rest = node(CASE, node(COLON, it->first, it->second), rest);
    return rest;
  }
  std::string failure_text(node_ptr f)
  {
    EXPECT_EQ(node_get_type(f), FAILURE);
    return ErrorMgr_failure_get_msg(errmgr(), f);
  }

  BaseEvaluator_ptr eval = nullptr;
  hash_ptr values = nullptr;
};

TEST_F(EvaluatorTest, ValuesFoldThroughTheOperators)
{
  node_ptr x = range("x", 0, 7);
  node_ptr y = range("y", 0, 7);
  node_ptr b = boolean("b");
  set(x, num(2));
  set(y, num(3));
  set(b, T());
  set(nx(x), num(5));
  set(nx(y), num(1));
  // The current state has x = 2, y = 3, b = TRUE and the next one x = 5, y = 1. NEXT over a sum
  // reaches both operands, so next(x + y) is 5 + 1 = 6, while next(x) * x mixes the two states: 5
  // * 2 = 10.
  const struct {
    node_ptr expr;
    node_ptr value;
  } rows[] = {
      {node(PLUS, x, y), num(5)},
      {node(EQUAL, x, num(2)), T()},
      {node(AND, b, node(NOT, b)), F()},
      {nx(x), num(5)},
      {nx(node(PLUS, x, y)), num(6)},
      {node(TIMES, nx(x), x), num(10)},
      {node(SETIN, x, node(UNION, num(1), num(2))), T()},
      {node(SETIN, node(UNION, num(1), num(3)), node(UNION, num(1), num(2))), F()},
      {node(SETIN, x, node(TWODOTS, num(0), num(4))), T()},
      {node(SETIN, node(TWODOTS, num(1), num(2)), node(TWODOTS, num(0), num(9))), T()},
      {cases({{node(EQUAL, x, num(0)), num(7)}, {node(EQUAL, x, num(2)), num(6)}, {T(), num(0)}}), num(6)},
      {node(IFTHENELSE, node(COLON, b, num(1)), num(4)), num(1)},
      {T(), T()},
      {num(42), num(42)},
  };
  // Results are compared as node pointers, which relies on the node manager giving the same node
  // for the same content.
  for (const auto &r : rows) EXPECT_EQ(run(r.expr), r.value) << text(r.expr);
}

TEST_F(EvaluatorTest, MissingSymbolsGiveFailures)
{
  node_ptr x = range("x", 0, 7);
  node_ptr y = range("y", 0, 7);
  set(x, num(2));
  set(y, nullptr);  // unassigned
  EXPECT_EQ(failure_text(run(node(PLUS, x, y))), "Uknown symbol: 'y'");
  set(x, num(2));
  // The current value of x does not stand in for next(x): the two are separate keys in values.
  EXPECT_EQ(failure_text(run(nx(x))), "Uknown symbol: 'x'");
  // A failing first condition wins over later branches that would succeed.
  node_ptr c = cases({{node(EQUAL, y, num(0)), num(1)}, {T(), num(2)}});
  EXPECT_EQ(failure_text(run(c)), "Uknown symbol: 'y'");
  EXPECT_EQ(run(nullptr), nullptr);
}

TEST_F(EvaluatorTest, ResultsAreMemoisedPerContext)
{
  node_ptr x = range("x", 0, 7);
  set(x, num(2));
  node_ptr e = node(PLUS, x, num(1));
  BaseEvaluator_set_context(eval, table(), values);
  node_ptr first = BaseEvaluator_evaluate(eval, e);
  EXPECT_EQ(BaseEvaluator_evaluate(eval, e), first);
  // Changing the values without a new context keeps the memo...
  set(x, num(4));
  // x is now 4, but the memo still answers with 2 + 1 = 3.
  EXPECT_EQ(BaseEvaluator_evaluate(eval, e), num(3));
  // ...a new context starts afresh.
  BaseEvaluator_set_context(eval, table(), values);
  EXPECT_EQ(BaseEvaluator_evaluate(eval, e), num(5));
}

TEST_F(EvaluatorTest, ApplicationsStaySymbolic)
{
  node_ptr a = range("a", 0, 7);
  node_ptr b = range("b", 0, 7);
  set(a, num(1));
  set(b, num(2));
  node_ptr f = var("f");
  // The arguments form a CONS list ended by null. Only they are replaced by their values; f has no
  // value and none is needed, so f(a, b) becomes f(1, 2).
  node_ptr app = node(NFUNCTION, f, NodeMgr_find_node(nodes, CONS, a, NodeMgr_find_node(nodes, CONS, b, nullptr)));
  node_ptr expected =
      node(NFUNCTION, f, NodeMgr_find_node(nodes, CONS, num(1), NodeMgr_find_node(nodes, CONS, num(2), nullptr)));
  EXPECT_EQ(run(app), expected);
}

TEST_F(EvaluatorTest, AnUnsupportedOperatorIsAnInternalError)
{
  const std::string e = error_of([&] { run(node(AG, T())); });
  EXPECT_NE(e.find("Unsupported node type (175)"), std::string::npos) << e;
}

}  // namespace
}  // namespace qorvy_test
