// The s-expression inliner: equalities and invariants substituted into
// constraints, checked against the originals by evaluation.
#include "../wff/formulas/formula_env.h"

#include "core/sexp/SexpInliner.h"
#include "core/wff/ExprMgr_simplify.h"

namespace qorvy_test {
namespace {

class Inliner : public FormulaEnv {
 protected:
  void SetUp() override
  {
    FormulaEnv::SetUp();
    x = int_var("x");
    y = int_var("y");
    z = int_var("z");
    a = int_var("a");
    b = int_var("b");
    c = int_var("c");
    inliner = SexpInliner_create(table(), 0);
  }
  void TearDown() override
  {
    SexpInliner_destroy(inliner);
    FormulaEnv::TearDown();
  }

  bool set_has(Set_t s, node_ptr n) { return Set_IsMember(s, n); }

  // The inlined constraint with its equivalences and invariants must be
  // equivalent to the original on a small range of every variable.
  void expect_equivalent(InlineRes_ptr res, node_ptr original, std::vector<node_ptr> keys)
  {
    EXPECT_TRUE(equivalent(original, InlineRes_get_result(res), keys, 0, 3));
    EXPECT_TRUE(equivalent(original, InlineRes_get_result_unique(res), keys, 0, 3));
  }

  node_ptr gt(node_ptr l, node_ptr r) { return node(GT, l, r); }
  node_ptr x = nullptr, y = nullptr, z = nullptr, a = nullptr, b = nullptr, c = nullptr;
  SexpInliner_ptr inliner = nullptr;
};

TEST_F(Inliner, EqualityIsSubstituted)
{
  node_ptr y1 = plus(y, num(1));
  node_ptr e = conj(eq(x, y1), gt(z, x));
  bool changed = false;
  InlineRes_ptr res = SexpInliner_inline(inliner, e, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(InlineRes_get_inlined_expr(res), ExprMgr_simplify_gt(exprs, table(), z, y1));
  EXPECT_TRUE(set_has(InlineRes_get_equivalences(res), eq(x, y1)));
  EXPECT_EQ(InlineRes_get_original_expr(res), e);
  expect_equivalent(res, e, {x, y, z});
  InlineRes_destroy(res);
}

TEST_F(Inliner, ChainsAndLoops)
{
  struct Row {
    const char *what;
    node_ptr e;
    std::vector<node_ptr> keys;
  } rows[] = {
      {"two definitions", conj(eq(x, a), eq(x, plus(b, c))), {x, a, b, c}},
      {"chain", conj(eq(x, y), conj(eq(y, plus(z, num(1))), gt(x, num(2)))), {x, y, z}},
      {"loop", conj(eq(x, y), eq(y, x)), {x, y}},
      {"self reference", conj(eq(x, plus(x, num(1))), gt(y, x)), {x, y}},
      {"negated inequality", conj(neg(node(NOTEQUAL, x, a)), gt(x, num(1))), {x, a}},
      {"shared subexpression",
       conj(eq(x, y), conj(gt(x, z), node(OR, gt(x, z), gt(a, num(1))))), {x, y, z, a}},
      {"under implication", node(IMPLIES, gt(a, num(1)), eq(x, y)), {x, y, a}},
  };
  for (const Row &row : rows) {
    InlineRes_ptr res = SexpInliner_inline(inliner, row.e, nullptr);
    expect_equivalent(res, row.e, row.keys);
    InlineRes_destroy(res);
  }
}

TEST_F(Inliner, TwoDefinitionsOfOneVariable)
{
  node_ptr e = conj(eq(x, a), eq(x, plus(b, c)));
  InlineRes_ptr res = SexpInliner_inline(inliner, e, nullptr);
  EXPECT_EQ(InlineRes_get_inlined_expr(res), tt());
  EXPECT_TRUE(set_has(InlineRes_get_equivalences(res), eq(x, a)));
  EXPECT_TRUE(set_has(InlineRes_get_equivalences(res), eq(a, plus(b, c))));
  InlineRes_destroy(res);
}

TEST_F(Inliner, MutualDefinitionKeepsOne)
{
  InlineRes_ptr res = SexpInliner_inline(inliner, conj(eq(x, y), eq(y, x)), nullptr);
  EXPECT_TRUE(Set_IsSingleton(InlineRes_get_equivalences(res)));
  InlineRes_destroy(res);
}

TEST_F(Inliner, SelfReferenceStays)
{
  node_ptr loop = eq(x, plus(x, num(1)));
  InlineRes_ptr res = SexpInliner_inline(inliner, loop, nullptr);
  EXPECT_EQ(InlineRes_get_inlined_expr(res), loop);
  EXPECT_TRUE(Set_IsEmpty(InlineRes_get_equivalences(res)));
  InlineRes_destroy(res);
}

TEST_F(Inliner, SameInlinerTwiceKeepsEveryFact)
{
  // Each call must collect the facts of its own expression again.
  node_ptr e = conj(eq(x, y), gt(x, z));
  for (int round = 0; round < 2; ++round) {
    InlineRes_ptr res = SexpInliner_inline(inliner, e, nullptr);
    EXPECT_TRUE(set_has(InlineRes_get_equivalences(res), eq(x, y))) << round;
    expect_equivalent(res, e, {x, y, z});
    InlineRes_destroy(res);
  }
}

TEST_F(Inliner, Assignments)
{
  node_ptr set = node(UNION, num(1), num(2));
  InlineRes_ptr res = SexpInliner_inline(inliner, node(EQDEF, x, set), nullptr);
  EXPECT_EQ(InlineRes_get_inlined_expr(res), ExprMgr_setin(exprs, x, set, table()));
  InlineRes_destroy(res);

  node_ptr e = conj(node(EQDEF, x, plus(y, num(1))), gt(x, z));
  res = SexpInliner_inline(inliner, e, nullptr);
  EXPECT_EQ(InlineRes_get_inlined_expr(res),
            ExprMgr_simplify_gt(exprs, table(), plus(y, num(1)), z));
  expect_equivalent(res, e, {x, y, z});
  InlineRes_destroy(res);
}

TEST_F(Inliner, NextStateEquality)
{
  node_ptr e = conj(eq(next(x), a), gt(next(x), b));
  InlineRes_ptr res = SexpInliner_inline(inliner, e, nullptr);
  EXPECT_EQ(InlineRes_get_inlined_expr(res), ExprMgr_simplify_gt(exprs, table(), a, b));
  expect_equivalent(res, e, {next(x), a, b});
  InlineRes_destroy(res);
}

TEST_F(Inliner, BlacklistedAndInvariantVariablesAreNotAcquired)
{
  node_ptr e = conj(eq(x, y), gt(x, z));
  SexpInliner_blacklist_name(inliner, x);
  SexpInliner_blacklist_name(inliner, y);
  InlineRes_ptr res = SexpInliner_inline(inliner, e, nullptr);
  EXPECT_EQ(InlineRes_get_inlined_expr(res), e);
  InlineRes_destroy(res);
  SexpInliner_clear_blacklist(inliner);

  ASSERT_TRUE(SexpInliner_force_invariant(inliner, x, a));
  ASSERT_TRUE(SexpInliner_force_invariant(inliner, y, b));
  res = SexpInliner_inline(inliner, e, nullptr);
  Set_t equivs = InlineRes_get_equivalences(res);
  for (Set_Iterator_t it = Set_GetFirstIter(equivs); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = car(Set_GetMember(equivs, it));
    EXPECT_TRUE(v != x && v != y);
  }
  EXPECT_TRUE(set_has(InlineRes_get_invariants(res), eq(x, a)));
  EXPECT_TRUE(equivalent(conj(e, conj(eq(x, a), eq(y, b))), InlineRes_get_result(res),
                         {x, y, z, a, b}, 0, 3));
  InlineRes_destroy(res);
}

TEST_F(Inliner, ForcedFacts)
{
  struct Row {
    const char *what;
    bool (*force)(SexpInliner_ptr, node_ptr, node_ptr);
    node_ptr expr;
    bool want;
  } rows[] = {
      {"equivalence to itself plus one", SexpInliner_force_equivalence, plus(x, num(1)), false},
      {"equivalence to a set", SexpInliner_force_equivalence, node(TWODOTS, num(1), num(3)), false},
      {"invariant to itself", SexpInliner_force_invariant, x, false},
      {"equivalence", SexpInliner_force_equivalence, plus(y, num(1)), true},
  };
  for (const Row &row : rows) EXPECT_EQ(row.force(inliner, x, row.expr), row.want) << row.what;

  bool changed = false;
  node_ptr got = SexpInliner_inline_no_learning(inliner, gt(x, z), &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(got, ExprMgr_simplify_gt(exprs, table(), plus(y, num(1)), z));
  changed = true;
  EXPECT_EQ(SexpInliner_inline_no_learning(inliner, gt(a, z), &changed), gt(a, z));
  EXPECT_FALSE(changed);

  SexpInliner_ptr copy = SexpInliner_copy(inliner);
  EXPECT_EQ(find_assoc(SexpInliner_get_var2expr_hash(copy), x), plus(y, num(1)));
  SexpInliner_destroy(copy);
  SexpInliner_clear_equivalences(inliner);
  EXPECT_EQ(SexpInliner_inline_no_learning(inliner, gt(x, z), nullptr), gt(x, z));
}

TEST_F(Inliner, BoundedIterationsStayEquivalent)
{
  node_ptr e = conj(eq(x, a), conj(eq(x, plus(b, c)), eq(a, plus(y, num(2)))));
  for (unsigned bound : {0u, 1u, 2u}) {
    SexpInliner_ptr bounded = SexpInliner_create(table(), bound);
    InlineRes_ptr res = SexpInliner_inline(bounded, e, nullptr);
    expect_equivalent(res, e, {x, a, b, c, y});
    InlineRes_destroy(res);
    SexpInliner_destroy(bounded);
  }
}

TEST_F(Inliner, DefinesAndParametersAreSeenThrough)
{
  node_ptr d = name("d");
  SymbLayer_declare_define(layer, d, nullptr, plus(x, num(1)));
  node_ptr m = name("m");
  SymbLayer_declare_parameter(layer, m, nullptr, y);
  node_ptr e = conj(eq(z, d), gt(z, m));
  InlineRes_ptr res = SexpInliner_inline(inliner, e, nullptr);
  EXPECT_EQ(InlineRes_get_inlined_expr(res),
            ExprMgr_simplify_gt(exprs, table(), plus(x, num(1)), y));
  EXPECT_TRUE(set_has(InlineRes_get_equivalences(res), eq(z, plus(x, num(1)))));
  InlineRes_destroy(res);
}

TEST_F(Inliner, NullExpression)
{
  InlineRes_ptr res = SexpInliner_inline(inliner, nullptr, nullptr);
  EXPECT_EQ(InlineRes_get_inlined_expr(res), tt());
  EXPECT_EQ(InlineRes_get_original_expr(res), tt());
  InlineRes_destroy(res);
}

using InlinerDeathTest = Inliner;

TEST_F(InlinerDeathTest, ContextsAreRejected)
{
  errors_to_stderr();
  EXPECT_EXIT(SexpInliner_inline(inliner, node(CONTEXT, name("m"), x), nullptr),
              ::testing::ExitedWithCode(1), "CONTEXT in expression assumed to be already flattened");
}

}  // namespace
}  // namespace qorvy_test
