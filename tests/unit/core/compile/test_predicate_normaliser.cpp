// Predicate normalisation: case splits pushed up to the Boolean level
// (through arithmetic, comparisons and next), Booleans compared with
// single-bit words through a cast, missing defaults kept, defines expanded
// or kept as names, and the predicates of a normalised expression.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bool_fixture.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/node/node_errors.h"

namespace qorvy_test {
namespace {

// Checks the rewriting of expressions so that case splits end up above the comparisons, leaving
// plain predicates in the branches. Tests build nodes by hand, pass them through normalise() and
// inspect the resulting CASE tree, or collect its predicates with predicates(). Both helpers use
// the one normaliser made over the fixture's symbol table, so results remembered within a test are
// shared between its calls. It is destroyed before the environment beneath it.
class PredNorm : public BoolEnv {
 protected:
  void SetUp() override
  {
    BoolEnv::SetUp();
    norm = PredicateNormaliser_create(st);
  }
  void TearDown() override
  {
    PredicateNormaliser_destroy(norm);
    BoolEnv::TearDown();
  }

  node_ptr normalise(node_ptr e)
  {
    node_ptr r = nullptr;
    // An error raised while normalising is caught here and recorded as a test failure with its
    // text; the caller then gets null.
    if (!ErrorMgr_protect(errmgr(), [&] { r = PredicateNormaliser_normalise_expr(norm, e); })) ADD_FAILURE() << err();
    return r;
  }

  std::set<std::string> predicates(node_ptr e)
  {
    Set_t preds = Set_MakeEmpty();
    PredicateNormaliser_get_predicates_only(norm, &preds, e);
    std::set<std::string> r;
    SET_FOREACH(preds, it) { r.insert(show(static_cast<node_ptr>(Set_GetMember(preds, it)))); }
    // The set can go at this point because the members were already turned into strings.
    Set_ReleaseSet(preds);
    return r;
  }

  PredicateNormaliser_ptr norm = nullptr;
};

TEST_F(PredNorm, CasesMoveAboveArithmeticAndNext)
{
  node_ptr c = boolean("c");
  node_ptr a = range("a", 0, 3), b = range("b", 0, 3);
  node_ptr r = normalise(node(EQUAL, node(PLUS, node(IFTHENELSE, node(COLON, c, a), b), num(1)), num(3)));
  ASSERT_EQ(node_get_type(r), CASE) << show(r);
  // In a CASE node car is the COLON of condition and value, and cdr is the rest, here the else
  // value. The IFTHENELSE input thus comes back as a CASE.
  EXPECT_EQ(car(car(r)), c);
  EXPECT_EQ(show(cdr(car(r))), "a + 1 = 3");
  EXPECT_EQ(show(cdr(r)), "b + 1 = 3");
  EXPECT_EQ(predicates(r), (std::set<std::string>{"a + 1 = 3", "b + 1 = 3"}));

  node_ptr n = normalise(node(EQUAL, node(NEXT, node(IFTHENELSE, node(COLON, c, a), b)), num(1)));
  ASSERT_EQ(node_get_type(n), CASE) << show(n);
  // The next operator is spread over the whole split, so the condition turns into next(c) too, not
  // just the two values.
  EXPECT_EQ(car(car(n)), next(c));
  EXPECT_EQ(show(cdr(car(n))), "next(a) = 1");
  EXPECT_EQ(show(cdr(n)), "next(b) = 1");
}

TEST_F(PredNorm, BooleansMeetSingleBitWordsThroughACast)
{
  node_ptr b = boolean("b");
  node_ptr w = wvar("w", 1);
  node_ptr r = normalise(node(EQUAL, b, w));
  EXPECT_EQ(r, ExprMgr_equal(exprs, b, node(CAST_BOOL, w), st)) << show(r);
  // The Boolean b is no predicate by itself; the cast of w to Boolean is recorded as the
  // comparison of w with the one-bit word 1.
  EXPECT_EQ(predicates(r), (std::set<std::string>{show(ExprMgr_equal(exprs, w, word(1, 1), st))}));
}

TEST_F(PredNorm, MissingDefaultsStayAndDefinesExpandOnRequest)
{
  node_ptr c = boolean("c");
  node_ptr a = range("a", 0, 3);
  node_ptr none = ErrorMgr_failure_make(errmgr(), "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 0);
  node_ptr r = normalise(node(LT, node(CASE, node(COLON, c, a), none), num(2)));
  ASSERT_EQ(node_get_type(r), CASE) << show(r);
  // The failure node marks the missing default. It must come through as the same node, not wrapped
  // into a comparison such as failure < 2.
  EXPECT_EQ(cdr(r), none);
  EXPECT_EQ(show(cdr(car(r))), "a < 2");

  node_ptr d = var("d");
  SymbLayer_declare_define(m, d, nullptr, node(PLUS, a, num(1)));
  node_ptr e = node(EQUAL, d, num(2));
  node_ptr kept = PredicateNormaliser_normalise_expr_no_expand(norm, e);
  node_ptr expanded = normalise(e);
  EXPECT_EQ(show(kept), "d = 2");
  EXPECT_EQ(show(expanded), "a + 1 = 2");
  // Memoised apart: asking again in the other order changes nothing.
  EXPECT_EQ(PredicateNormaliser_normalise_expr_no_expand(norm, e), kept);
  EXPECT_EQ(normalise(e), expanded);
}

TEST_F(PredNorm, NormalisedExpressionsMeanTheSame)
{
  node_ptr c = boolean("c");
  node_ptr a = range("a", 0, 3), b = range("b", 0, 3);
  node_ptr w = wvar("w", 2);
  commit("m");
  node_ptr ab = node(IFTHENELSE, node(COLON, c, a), b);
  node_ptr cases[] = {
      node(EQUAL, node(PLUS, ab, num(1)), num(3)),
      node(LT, node(TIMES, ab, ab), node(CASE, node(COLON, node(EQUAL, a, b), num(2)), num(4))),
      node(AND, node(GE, ab, num(2)), node(NOT, c)),
      node(EQUAL, node(PLUS, node(CASE, node(COLON, c, w), word(1, 2)), w), word(2, 2)),
  };
  // Compares meaning, not shape. The second case has ab on both sides of the product, and the last
  // one uses two-bit words, where sums wrap modulo 4.
  for (node_ptr e : cases) EXPECT_TRUE(same_under_mask(normalise(e), e)) << show(e);
  // Booleanisation normalises first when asked to, with the same meaning.
  set_boolconv_uses_prednorm(opts());
  SymbLayer_ptr det = layer("determ");
  for (node_ptr e : cases) EXPECT_TRUE(same_under_mask(bexpr(e, det), e)) << show(e);
  // Switched back after the loop, so the option covers just these conversions.
  unset_boolconv_uses_prednorm(opts());
}

}  // namespace
}  // namespace qorvy_test
