// PSL rules: the extended next family's bounds and counts, repeated SEREs,
// and replicated properties with their temporary layers and memo switch.
#include <functional>
#include <string>
#include <vector>

#include "core/compile/type_checking/TypeChecker_private.h"
#include "core/utils/NodeList.h"
#include "tc_fixture.h"

namespace qorvy_test {
namespace {

// Checks the typing rules for PSL operators on hand-built property nodes. The small builders
// assemble operator, count, bounds and replicator nodes, and psl() wraps the result in a PSLSPEC
// before asking for well-formedness. Messages gather in one error file, so tests call clear()
// before reading the text of a particular check. Replicated properties also touch shared state,
// namely the table's layers and the checker's memo counter, and the tests compare both with their
// values from before.
class PslCheckerTest : public TcEnv {
 protected:
  void SetUp() override
  {
    TcEnv::SetUp();
    b = boolean("b");
    i = integer("i");
    SymbLayer_declare_constant(model, sym("red"));
  }
  void clear()
  {
    // Rewinding first writes out buffered text and resets the position, so truncation really
    // empties the file and the next message starts at offset 0.
    std::rewind(errors);
    ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
  }
  node_ptr bounds(node_ptr lo, node_ptr hi) { return node(PSL_BOUNDS, lo, hi); }
  // The count or bounds sit in the left side of a COLON; a null there stands for an operator
  // written without a count.
  node_ptr next(int op, node_ptr x, node_ptr when) { return node(op, x, node(COLON, when, nullptr)); }
  node_ptr atom(const char *n) { return sym_intern(env, n); }
  node_ptr forall(node_ptr id, node_ptr values, node_ptr prop)
  {
    // The value list goes into the right side of a CONS whose left side is null, and the property
    // is the right side of the whole node.
    return node(PSL_REPLICATED, node(PSL_REPL_ALL, id, node(CONS, nullptr, values)), prop);
  }
  int layers() { return NodeList_get_length(SymbTable_get_layers(table())); }
  bool psl(node_ptr p) { return wellformed(node(PSLSPEC, p)); }

  node_ptr b, i;
};

TEST_F(PslCheckerTest, NextFamilyBoundsAndCounts)
{
  node_ptr inf = node(PSL_INFINITY, nullptr);
  struct Row {
    const char *name;
    std::function<node_ptr()> expr;
    bool ok;
  };
  // The event forms count from 1, so 0 and 0..3 are refused, while the plain next forms accept 0.
  // Bounds and counts must be constants, may not be negative, and the refused rows include an
  // infinite upper bound and the reversed range 3..2.
  const std::vector<Row> rows = {
      {"next_event_a! 1..3", [&] { return next(PSL_OP_NEXT_EVENT_ALL_S, b, bounds(num(1), num(3))); }, true},
      {"next_event_a! 0..3", [&] { return next(PSL_OP_NEXT_EVENT_ALL_S, b, bounds(num(0), num(3))); }, false},
      {"next_event_a! 1..inf", [&] { return next(PSL_OP_NEXT_EVENT_ALL_S, b, bounds(num(1), inf)); }, false},
      {"next_event_e 3..2", [&] { return next(PSL_OP_NEXT_EVENT_SOME, b, bounds(num(3), num(2))); }, false},
      {"next_a! 0..3", [&] { return next(PSL_OP_NEXT_ALL_S, b, bounds(num(0), num(3))); }, true},
      {"next_a! variable bound", [&] { return next(PSL_OP_NEXT_ALL_S, b, bounds(num(0), i)); }, false},
      {"next! -1", [&] { return next(PSL_OP_NEXT_S, b, num(-1)); }, false},
      {"next! 0", [&] { return next(PSL_OP_NEXT_S, b, num(0)); }, true},
      {"next_event! 0", [&] { return next(PSL_OP_NEXT_EVENT_S, b, num(0)); }, false},
      {"next_event! 1", [&] { return next(PSL_OP_NEXT_EVENT_S, b, num(1)); }, true},
      {"next_event! variable count", [&] { return next(PSL_OP_NEXT_EVENT_S, b, i); }, false},
      {"X without a count", [&] { return next(PSL_OP_X, b, nullptr); }, true},
      {"next of an integer", [&] { return next(PSL_OP_NEXT, i, nullptr); }, false},
  };
  for (const Row &row : rows) {
    // Without this the search for TYPE ERROR could find the message of an earlier row.
    clear();
    EXPECT_EQ(psl(row.expr()), row.ok) << row.name << "\n" << err();
    if (!row.ok) {
      EXPECT_NE(err().find("TYPE ERROR"), std::string::npos) << row.name;
    }
  }
}

TEST_F(PslCheckerTest, ViolationTexts)
{
  clear();
  EXPECT_FALSE(psl(node(PSL_OP_ALWAYS, i)));
  EXPECT_EQ(err(), "\nTYPE ERROR file stdin : illegal operand types of \"always\" : integer\n");
  clear();
  EXPECT_FALSE(psl(next(PSL_OP_NEXT_S, b, num(-1))));
  // The count's type is printed in square brackets and the operand's in parentheses: -1 is an
  // integer as required, and it is its value that makes the check fail.
  EXPECT_EQ(err(), "\nTYPE ERROR file stdin : illegal operand types of \"next!\" :  [integer] (boolean)\n");
}

TEST_F(PslCheckerTest, RepeatedSereCountMustBeIntegerOrBoolean)
{
  node_ptr w = uword("w", 4);
  auto repeat = [&](node_ptr count) {
    return node(PSL_SERE_REPEAT, node(PSL_REP_STAR, node(PSL_SERE_BLOCK, b), nullptr), count);
  };
  EXPECT_TRUE(psl(repeat(num(2))));
  // Even with the backward compatible rules on, a word is no valid repetition count and stays an
  // error.
  set_backward_comp(opts());
  clear();
  EXPECT_FALSE(psl(repeat(w)));
  EXPECT_NE(err().find("illegal operand types of sere repeated"), std::string::npos);
  unset_backward_comp(opts());
}

TEST_F(PslCheckerTest, ReplicatedPropertiesLeaveNoLayerBehind)
{
  const int before = layers();
  node_ptr k = atom("k");
  // k is declared nowhere in the model; the check itself gives it the values 1 and 2, using a
  // layer that must be gone afterwards.
  EXPECT_TRUE(psl(forall(k, list({num(1), num(2)}), node(EQUAL, k, k))));
  EXPECT_EQ(layers(), before);

  clear();
  EXPECT_FALSE(psl(forall(k, list({num(1), num(2), num(1)}), node(EQUAL, k, k))));
  EXPECT_NE(err().find("duplicate constants in the enum type of variable 'k'"), std::string::npos);
  EXPECT_EQ(layers(), before);

  clear();
  // b is already a variable of the model, so using it as the replicated name clashes with that
  // declaration.
  EXPECT_FALSE(psl(forall(b, list({num(1)}), b)));
  EXPECT_NE(err().find("identifier 'b' is ambiguous"), std::string::npos);
  EXPECT_EQ(layers(), before);

  // A value that makes the property ill typed ends the check early; the
  // layer goes and memoising comes back on even without a top-level reset.
  clear();
  // The value red turns the body into red < 3, which has no type, whereas 1 < 3 is fine.
  node_ptr failing = forall(k, list({num(1), sym("red")}), node(LT, k, num(3)));
  EXPECT_TRUE(SymbType_is_error(TypeChecker_get_expression_type(tc(), failing, nullptr)));
  EXPECT_EQ(layers(), before);
  // Zero means memoising is on again; a counter left above it would affect later checks.
  EXPECT_EQ(type_checker_get_memoizing_counter(tc()), 0);
}

TEST_F(PslCheckerTest, RedeclaredIdentifierKeepsLaterValuesOutOfTheMemo)
{
  node_ptr k = atom("k");
  // The first check declares and removes k; in the second every value after
  // the first redeclares it, which runs the memo trigger.
  ASSERT_TRUE(psl(forall(k, list({num(1)}), node(EQUAL, k, k))));
  ASSERT_TRUE(psl(forall(k, list({sym("red"), num(1)}), node(EQUAL, k, k))));
  // k stands for a symbol in one round and an integer in another, so a remembered type for it
  // would be wrong for the other value.
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc(), k, nullptr));
  EXPECT_EQ(type_checker_get_memoizing_counter(tc()), 0);
}

TEST_F(PslCheckerTest, OperatorsOutOfPlaceAreInternalErrors)
{
  // Replicators and repetition operators are parts of larger nodes only.
  for (int op : {PSL_REPL_ALL, PSL_REP_STAR}) {
    node_ptr stray = node(PSL_OP_ALWAYS, node(op, b, nullptr));
    // EXPECT_EXIT runs the statement in a child process and matches what that child writes to
    // stderr. The stream is therefore redirected inside the statement, which leaves the parent's
    // error file in place.
    EXPECT_EXIT(
        {
          StreamMgr_set_error_stream(streams, stderr);
          psl(stray);
        },
        ::testing::ExitedWithCode(1), "checker_psl_check_expr: not supported type")
        << op;
  }
}

}  // namespace
}  // namespace qorvy_test
