// Whole-expression simplification, generic rebuilding and timed
// expressions.
#include "formula_env.h"

#include "core/wff/ExprMgr_simplify.h"

#include "core/utils/utils.h"

namespace qorvy_test {
namespace {

// Checks simplification of whole expressions, the rebuilding of single operators, and the handling
// of time in expressions with NEXT and ATTIME. The fixture declares booleans, integer state
// variables and one frozen variable, k, whose value does not depend on time and which therefore
// gets separate rows in the timing tests. Results are compared as node pointers, while time
// queries are compared as integers or the EXPR_UNTIMED constants. Errors are checked in two ways:
// through captured text inside a protected region, or as an exit of the process outside one.
class Simplify : public FormulaEnv {
 protected:
  void SetUp() override
  {
    FormulaEnv::SetUp();
    p = bool_var("p");
    q = bool_var("q");
    x = int_var("x");
    y = int_var("y");
    k = frozen_var("k");
  }
  node_ptr simp(node_ptr e) { return ExprMgr_simplify(exprs, table(), e); }
  node_ptr p = nullptr, q = nullptr, x = nullptr, y = nullptr, k = nullptr;
};

// The constant on the left settles each result, so the division by zero on the right must not be
// visited. The empty error text shows that it was not.
TEST_F(Simplify, ShortCircuitsSkipWhatCannotMatter)
{
  node_ptr div = node(DIVIDE, num(5), num(0));
  EXPECT_EQ(simp(conj(ff(), div)), ff());
  EXPECT_EQ(simp(node(OR, tt(), div)), tt());
  EXPECT_EQ(simp(node(IMPLIES, ff(), div)), tt());
  EXPECT_EQ(err(), "");
}

using SimplifyDeathTest = Simplify;

TEST_F(Simplify, ConstantDivisionByZeroIsReported)
{
  // Inside a region the command is abandoned; the memo must not leak (the
  // sanitizer's leak check sees it otherwise).
  node_ptr div = node(DIVIDE, num(5), num(0));
  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  // The division is on the left this time, so it is reached before the FALSE that would settle the
  // conjunction. A false return from ErrorMgr_protect means that the callable did not run to its
  // end.
  bool finished = ErrorMgr_protect(errmgr, [&] { simp(conj(div, ff())); });
  EXPECT_FALSE(finished);
  std::string text = err();
  size_t at_div = text.find("Division by zero: ");
  ASSERT_NE(at_div, std::string::npos) << text;
  // Searching from at_div also checks the order: the cause must be reported before the general
  // message.
  EXPECT_NE(text.find("An error occurred during Expr_simplify", at_div), std::string::npos) << text;
}

// Only a division of two constants is computed and can fail; with a variable as dividend the node
// is returned unchanged and nothing is reported.
TEST_F(Simplify, DivisionOfAVariableByZeroIsKept)
{
  EXPECT_EQ(simp(node(DIVIDE, x, num(0))), node(DIVIDE, x, num(0)));
  EXPECT_EQ(err(), "");
}

// The same expression as in the protected test, but with no region to return to the error ends the
// process with status 1.
TEST_F(SimplifyDeathTest, DivisionByZeroOutsideARegionExits)
{
  errors_to_stderr();
  EXPECT_EXIT(simp(conj(node(DIVIDE, num(5), num(0)), ff())), ::testing::ExitedWithCode(1),
              "An error occurred during Expr_simplify");
}

// In the first row the default arm divides by zero, which would end the test if it were
// simplified, so the row also shows that arms after a TRUE condition are skipped. Under EX and G
// only the operand is simplified. In the arithmetic row 1 + 2 folds to 3 before the relation is
// rebuilt.
TEST_F(Simplify, Rewrites)
{
  struct Row {
    const char *what;
    node_ptr in, want;
  } rows[] = {
      {"case with TRUE first", ite(tt(), conj(p, tt()), node(DIVIDE, num(1), num(0))), p},
      {"case with FALSE first", ite(ff(), x, ite(tt(), y, x)), y},
      {"nested constants", conj(node(OR, p, ff()), neg(neg(q))), conj(p, q)},
      {"ctl operand only", node(EX, conj(p, tt())), node(EX, p)},
      {"temporal operand only", node(G, node(OR, ff(), q)), node(G, q)},
      {"arithmetic", conj(eq(x, plus(num(1), num(2))), tt()), eq(x, num(3))},
      {"leaf", x, x},
      {"null", nullptr, nullptr},
  };
  for (const Row &row : rows) EXPECT_EQ(simp(row.in), row.want) << row.what;
}

// Takes an operator and its operands and picks the matching builder. EU is simply rebuilt, whereas
// PLUS on 2 and 3 gives 5. Unary operators pass null on the right. ATTIME over a constant drops
// the time, so 4 at time 2 is just 4.
TEST_F(Simplify, ResolveDispatch)
{
  EXPECT_EQ(ExprMgr_resolve(exprs, nullptr, EU, p, q), node(EU, p, q));
  EXPECT_EQ(ExprMgr_resolve(exprs, nullptr, PLUS, num(2), num(3)), num(5));
  EXPECT_EQ(ExprMgr_resolve(exprs, nullptr, UMINUS, num(2), nullptr), num(-2));
  EXPECT_EQ(ExprMgr_resolve(exprs, nullptr, AND, p, tt()), p);
  EXPECT_EQ(ExprMgr_resolve(exprs, nullptr, NOT, neg(p), nullptr), p);
  EXPECT_EQ(ExprMgr_resolve(exprs, nullptr, CASE, node(COLON, tt(), x), y), x);
  EXPECT_EQ(ExprMgr_resolve(exprs, nullptr, ATTIME, num(4), num(2)), num(4));
}

TEST_F(Simplify, NextAndAttimeLeaveConstantsAlone)
{
  // A range between two numbers counts as a constant too, so NEXT leaves it bare.
  node_ptr range = node(TWODOTS, num(1), num(3));
  struct Row {
    node_ptr got, want;
  } rows[] = {
      {ExprMgr_next(exprs, num(5), nullptr), num(5)},
      {ExprMgr_next(exprs, range, nullptr), range},
      {ExprMgr_next(exprs, tt(), nullptr), tt()},
      {ExprMgr_next(exprs, x, nullptr), next(x)},
      {ExprMgr_attime(exprs, num(5), 2, nullptr), num(5)},
      {ExprMgr_attime(exprs, x, 2, nullptr), at(x, 2)},
  };
  for (const Row &row : rows) EXPECT_EQ(row.got, row.want);
  EXPECT_EQ(ExprMgr_attime_get_untimed(exprs, at(x, 2)), x);
  EXPECT_EQ(ExprMgr_attime_get_time(exprs, at(x, 2)), 2);
}

// The time of an expression is the smallest one found in it: times 3 and 4 give 3. A frozen
// variable contributes nothing, even under ATTIME, so k joined with y at 4 gives 4. An expression
// without any time-dependent part, null included, gives EXPR_UNTIMED_DONTCARE.
TEST_F(Simplify, TimesOfExpressions)
{
  struct Row {
    node_ptr e;
    int want;
  } rows[] = {
      {nullptr, EXPR_UNTIMED_DONTCARE},
      {x, EXPR_UNTIMED_CURRENT},
      {k, EXPR_UNTIMED_DONTCARE},
      {at(k, 7), EXPR_UNTIMED_DONTCARE},
      {at(x, 7), 7},
      {conj(at(x, 3), at(y, 4)), 3},
      {conj(k, at(y, 4)), 4},
  };
  for (const Row &row : rows) EXPECT_EQ(ExprMgr_get_time(exprs, table(), row.e), row.want);
}

// The first call takes the smallest time, 3, as the current step, so x at 3 becomes x and y at 4
// becomes next(y). The explicit form is given the current step: from 0, y at 1 becomes next(y),
// while k at 9 loses its time because k is frozen.
TEST_F(Simplify, UntimingRelativeToTheCurrentStep)
{
  EXPECT_EQ(ExprMgr_untimed(exprs, table(), conj(at(x, 3), at(y, 4))), conj(x, next(y)));
  EXPECT_EQ(ExprMgr_untimed_explicit_time(exprs, table(), conj(at(k, 9), at(y, 1)), 0),
            conj(k, next(y)));
  EXPECT_EQ(ExprMgr_untimed_explicit_time(exprs, table(), at(x, 5), 5), x);
}

TEST_F(SimplifyDeathTest, InvalidTimes)
{
  errors_to_stderr();
  // Only the current step and the one after it can be expressed without times, and 5 is two steps
  // after 3.
  EXPECT_EXIT(ExprMgr_untimed(exprs, table(), conj(at(x, 3), at(y, 5))),
              ::testing::ExitedWithCode(1), "Invalid ATTIME node");
  // At current step 3, y at 4 already turns into a NEXT, so the outer NEXT would nest.
  EXPECT_EXIT(ExprMgr_untimed_explicit_time(exprs, table(), next(at(y, 4)), 3),
              ::testing::ExitedWithCode(1), "Invalid nested NEXT");
  EXPECT_EXIT(ExprMgr_get_time(exprs, table(), at(at(x, 1), 2)),
              ::testing::ExitedWithCode(1), "Invalid nested ATTIME");
}

// An ATTIME below a NEXT does not make the expression timed, but one beside an untimed operand
// does. The memo is optional; when one is passed, a repeated query must give the same answer, and
// the caller frees it.
TEST_F(Simplify, TimedExpressions)
{
  EXPECT_FALSE(ExprMgr_is_timed(exprs, next(at(x, 3)), nullptr));
  EXPECT_TRUE(ExprMgr_is_timed(exprs, conj(at(x, 3), y), nullptr));
  EXPECT_FALSE(ExprMgr_is_timed(exprs, conj(x, y), nullptr));
  hash_ptr memo = new_assoc();
  node_ptr e = conj(y, node(OR, x, at(x, 1)));
  EXPECT_TRUE(ExprMgr_is_timed(exprs, e, memo));
  EXPECT_TRUE(ExprMgr_is_timed(exprs, e, memo));
  free_assoc(memo);
}

// The interval spans the smallest and largest times and ignores frozen variables. Unlike untiming,
// it accepts steps far apart, such as 2 and 6.
TEST_F(Simplify, TimeIntervals)
{
  struct Row {
    const char *what;
    node_ptr e;
    int lo, hi;
  } rows[] = {
      {"constant", num(3), EXPR_UNTIMED_DONTCARE, EXPR_UNTIMED_DONTCARE},
      {"frozen", conj(k, at(k, 4)), EXPR_UNTIMED_DONTCARE, EXPR_UNTIMED_DONTCARE},
      {"current", x, EXPR_UNTIMED_CURRENT, EXPR_UNTIMED_CURRENT},
      {"current and next", conj(x, next(y)), EXPR_UNTIMED_CURRENT, EXPR_UNTIMED_NEXT},
      {"steps", conj(at(x, 2), conj(k, at(y, 6))), 2, 6},
  };
  for (const Row &row : rows) {
    // The result is an allocated pair, low then high, that the caller must release.
    int32_t *iv = ExprMgr_get_time_interval(exprs, table(), row.e);
    EXPECT_EQ(iv[0], row.lo) << row.what;
    EXPECT_EQ(iv[1], row.hi) << row.what;
    FREE(iv);
  }
}

// NEXT is distributed over the operators until it rests on the state variables; the frozen k takes
// none. Constants drop it and are folded, so next(1 + 2) becomes 3. Without a NEXT the expression
// comes back as it was.
TEST_F(Simplify, NextMovedToTheLeaves)
{
  EXPECT_EQ(ExprMgr_move_next_to_leaves(exprs, table(), next(eq(x, plus(y, k)))),
            eq(next(x), plus(next(y), k)));
  EXPECT_EQ(ExprMgr_move_next_to_leaves(exprs, table(), next(plus(num(1), num(2)))), num(3));
  EXPECT_EQ(ExprMgr_move_next_to_leaves(exprs, table(), conj(p, q)), conj(p, q));
}

// An input has no next value, so moving NEXT onto it is an error, as is a name missing from the
// symbol table. The interval query rejects NEXT and ATTIME nested in either order.
TEST_F(SimplifyDeathTest, NextOfInputsAndNestedTimes)
{
  errors_to_stderr();
  node_ptr i = input_var("i");
  EXPECT_EXIT(ExprMgr_move_next_to_leaves(exprs, table(), next(eq(x, i))),
              ::testing::ExitedWithCode(1), "Invalid next arounf an input");
  EXPECT_EXIT(ExprMgr_move_next_to_leaves(exprs, table(), next(name("undeclared"))),
              ::testing::ExitedWithCode(1), "Expression not flattened");
  EXPECT_EXIT(ExprMgr_get_time_interval(exprs, table(), at(next(x), 1)),
              ::testing::ExitedWithCode(1), "Unexpected NEXT");
  EXPECT_EXIT(ExprMgr_get_time_interval(exprs, table(), next(at(x, 1))),
              ::testing::ExitedWithCode(1), "Invalid nexted ATTIME");
}

TEST_F(Simplify, SyntacticClasses)
{
  node_ptr rel = eq(x, plus(y, num(1)));
  node_ptr next_rel = eq(next(x), y);
  struct Row {
    const char *what;
    node_ptr e;
    // One expected answer per class number 0 to 3. As the rows show, 0 takes relations without
    // NEXT, 1 also allows a single NEXT, 2 adds LTL operators over those, and 3 takes CTL
    // operators but no NEXT. Mixing LTL and CTL fits none of them, nor does a temporal operator
    // inside a relation.
    bool cls[4];
  } rows[] = {
      {"relation", conj(rel, p), {true, true, true, true}},
      {"next", next_rel, {false, true, true, false}},
      {"next of next", next(next(x)), {false, false, false, false}},
      {"ltl", node(G, node(OR, next_rel, node(U, p, q))), {false, false, true, false}},
      {"ltl inside a relation", eq(node(X, x), y), {false, false, false, false}},
      {"ctl", node(AG, node(EF, rel)), {false, false, false, true}},
      {"ctl over next", node(AX, next_rel), {false, false, false, false}},
      {"mixed", node(G, node(AF, p)), {false, false, false, false}},
      {"declaration", node(VAR, x), {false, false, false, false}},
  };
  for (const Row &row : rows)
    for (int cls = 0; cls < 4; ++cls)
      EXPECT_EQ(ExprMgr_is_syntax_correct(row.e, cls), row.cls[cls]) << row.what << " " << cls;
}

}  // namespace
}  // namespace qorvy_test
