// The s-expression inliner: equalities and invariants substituted into
// constraints, checked against the originals by evaluation.
#include "../wff/formulas/formula_env.h"

#include "core/sexp/SexpInliner.h"
#include "core/wff/ExprMgr_simplify.h"

#include <functional>
#include <random>

namespace qorvy_test {
namespace {

// Each test builds an expression from the environment's node helpers, runs it through
// SexpInliner_inline, and takes the result apart: the rewritten expression, the equivalences and
// invariants drawn out of it, and the whole put together again. Exact expectations compare node
// pointers, which works because building the same expression twice gives the same node. Where the
// exact form is open, original and result are evaluated over a small range of values. The fixture
// owns one inliner, while each result belongs to the test, which destroys it.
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
    // The second argument bounds the number of iterations; 0 lets the inliner run until nothing
    // changes.
    inliner = SexpInliner_create(table(), 0);
  }
  void TearDown() override
  {
    // The inliner works on the environment's symbol table, so it goes first.
    SexpInliner_destroy(inliner);
    FormulaEnv::TearDown();
  }

  // Members are looked up as nodes, so an equality built afresh in a test finds the one stored by
  // the inliner, provided its operands are in the same order.
  bool set_has(Set_t s, node_ptr n) { return Set_IsMember(s, n); }

  // The inlined constraint with its equivalences and invariants must be
  // equivalent to the original on a small range of every variable.
  void expect_equivalent(InlineRes_ptr res, node_ptr original, std::vector<node_ptr> keys)
  {
    // Both ways of putting the result together are checked. The keys have to name the variables
    // the expression depends on, since those are what the evaluation varies.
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
  // The equality is drawn out, so only z > x remains, and x becomes y + 1. The expected node is
  // made by the simplifier, because the inliner is expected to give the comparison in simplified
  // form.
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
    // One inliner serves all rows, so a fact kept from an earlier row, such as x = a from the
    // first, would spoil a later one that uses x differently. The null pointer shows that the
    // changed flag is optional.
    InlineRes_ptr res = SexpInliner_inline(inliner, row.e, nullptr);
    expect_equivalent(res, row.e, row.keys);
    InlineRes_destroy(res);
  }
}

// Boolean variables as literals: a plain occurrence is the fact v = TRUE,
// a negated one v = FALSE. A subformula and the negated visit of its operand
// must not share a memo entry (!a is NOT(a) either way).
class BoolInliner : public Inliner {
 protected:
  void SetUp() override
  {
    // The base has to come first: bool_var needs the environment it sets up.
    Inliner::SetUp();
    p = bool_var("p");
    q = bool_var("q");
    r = bool_var("r");
  }
  node_ptr disj(node_ptr l, node_ptr rr) { return node(OR, l, rr); }
  node_ptr p = nullptr, q = nullptr, r = nullptr;
};

TEST_F(BoolInliner, LiteralsUnderBothPolarities)
{
  struct Row {
    const char *what;
    node_ptr e;
  } rows[] = {
      {"negated literal beside its negated disjunction", conj(neg(p), neg(disj(p, q)))},
      {"the same, operands swapped", conj(neg(disj(p, q)), neg(p))},
      {"positive and negative literal", conj(p, neg(p))},
      {"literal and negated literal of others", conj(p, conj(neg(q), r))},
      {"double negation", conj(neg(neg(p)), neg(q))},
      {"negated implication", conj(neg(node(IMPLIES, p, q)), disj(q, r))},
      {"literal under a disjunction only", disj(neg(p), q)},
      {"equality of literals", conj(node(IFF, p, q), neg(q))},
  };
  for (const Row &row : rows) {
    // A fresh inliner for each row keeps memo entries of one row from hiding or causing a failure
    // in another.
    SexpInliner_ptr fresh = SexpInliner_create(table(), 0);
    InlineRes_ptr res = SexpInliner_inline(fresh, row.e, nullptr);
    EXPECT_TRUE(equivalent(row.e, InlineRes_get_result(res), {p, q, r}, 0, 1)) << row.what;
    EXPECT_TRUE(equivalent(row.e, InlineRes_get_result_unique(res), {p, q, r}, 0, 1)) << row.what;
    InlineRes_destroy(res);
    SexpInliner_destroy(fresh);
  }
  // The constraint of the first row holds for p = q = FALSE: it must not
  // inline to FALSE.
  InlineRes_ptr res = SexpInliner_inline(inliner, rows[0].e, nullptr);
  EXPECT_NE(InlineRes_get_result(res), ff());
  InlineRes_destroy(res);
}

// Random Boolean constraints with literals under both polarities, through
// one inliner (its memos live across calls) and through fresh ones; every
// result must be equivalent to its input on all assignments.
TEST_F(BoolInliner, RandomConstraintsStayEquivalent)
{
  node_ptr s = bool_var("s");
  std::vector<node_ptr> vars = {p, q, r, s};
  // A fixed seed, so that the generator yields the same numbers in each run.
  std::mt19937 gen(7);
  std::function<node_ptr(int)> build = [&](int depth) -> node_ptr {
    // Even above depth 0 one draw in five stops at a literal, which gives trees of uneven shape.
    // Half of the literals are negated.
    if (depth == 0 || gen() % 5 == 0) {
      node_ptr v = vars[gen() % vars.size()];
      return gen() % 2 == 0 ? neg(v) : v;
    }
    // The operands are drawn in two statements because C++ leaves the order of evaluating call
    // arguments open; this way the draws inside build keep their order.
    node_ptr a = build(depth - 1);
    node_ptr b = build(depth - 1);
    // Conjunction takes two of the seven cases, so it comes up twice as often as each of the other
    // forms.
    switch (gen() % 7) {
    case 0: return conj(a, b);
    case 1: return conj(a, b);
    case 2: return disj(a, b);
    case 3: return neg(disj(a, b));
    case 4: return node(IMPLIES, a, b);
    case 5: return node(IFF, a, b);
    default: return neg(conj(a, b));
    }
  };
  // Top-level facts: formulas, equalities and assignments of a variable.
  auto fact = [&]() -> node_ptr {
    node_ptr v = vars[gen() % vars.size()];
    // Half of the facts are free formulas of depth up to 3. The other half define v by a small
    // formula that may contain v itself, so definitions that loop are covered too.
    switch (gen() % 4) {
    case 0: return node(EQDEF, v, build(1));
    case 1: return node(IFF, v, build(1));
    default: return build(3);
    }
  };
  SexpInliner_ptr shared = SexpInliner_create(table(), 0);
  for (int k = 0; k < 400; ++k) {
    node_ptr e = conj(fact(), conj(fact(), fact()));
    // Each constraint goes through the long-lived inliner and through a new one whose bound cycles
    // through 0, 1 and 2. The shared one sees all 400 constraints, so a fact or memo wrongly
    // carried over shows up as a lost equivalence.
    for (SexpInliner_ptr in : {shared, SexpInliner_create(table(), k % 3)}) {
      InlineRes_ptr res = SexpInliner_inline(in, e, nullptr);
      ASSERT_TRUE(equivalent(e, InlineRes_get_result(res), vars, 0, 1)) << k;
      InlineRes_destroy(res);
      // The new inliner lives for one constraint only; the shared one is destroyed after the loop.
      if (in != shared) SexpInliner_destroy(in);
    }
  }
  SexpInliner_destroy(shared);
}

// Assignments that define a variable through itself, directly or through
// another assignment, are no definitions: substituted, they would grow the
// constraint at every iteration (bound 0 iterates until nothing changes).
TEST_F(BoolInliner, LoopingAssignmentsEndPromptly)
{
  struct Row {
    const char *what;
    node_ptr e;
    // Whether the result must hold at least one invariant; an empty set is expected for the
    // assignment that refers to itself directly.
    bool invariants;
  } rows[] = {
      {"own variable", conj(node(EQDEF, p, node(XOR, p, p)), eq(q, disj(p, q))), false},
      {"through another assignment",
       conj(conj(node(EQDEF, p, node(XOR, q, conj(q, r))), node(EQDEF, q, node(XOR, p, conj(p, r)))),
            eq(r, disj(p, r))),
       true},
  };
  for (const Row &row : rows) {
    InlineRes_ptr res = SexpInliner_inline(inliner, row.e, nullptr);
    EXPECT_EQ(!Set_IsEmpty(InlineRes_get_invariants(res)), row.invariants) << row.what;
    EXPECT_TRUE(equivalent(row.e, InlineRes_get_result(res), {p, q, r}, 0, 1)) << row.what;
    InlineRes_destroy(res);
  }
}

TEST_F(Inliner, TwoDefinitionsOfOneVariable)
{
  node_ptr e = conj(eq(x, a), eq(x, plus(b, c)));
  InlineRes_ptr res = SexpInliner_inline(inliner, e, nullptr);
  // x = a is taken first. Putting a for x turns the second equality into a = b + c, a definition
  // of a, which is drawn out as well, so nothing but TRUE remains.
  EXPECT_EQ(InlineRes_get_inlined_expr(res), tt());
  EXPECT_TRUE(set_has(InlineRes_get_equivalences(res), eq(x, a)));
  EXPECT_TRUE(set_has(InlineRes_get_equivalences(res), eq(a, plus(b, c))));
  InlineRes_destroy(res);
}

TEST_F(Inliner, MutualDefinitionKeepsOne)
{
  InlineRes_ptr res = SexpInliner_inline(inliner, conj(eq(x, y), eq(y, x)), nullptr);
  // Once one equality is used, the other reads v = v and carries no new fact, so the set ends with
  // a single member.
  EXPECT_TRUE(Set_IsSingleton(InlineRes_get_equivalences(res)));
  InlineRes_destroy(res);
}

TEST_F(Inliner, SelfReferenceStays)
{
  node_ptr loop = eq(x, plus(x, num(1)));
  InlineRes_ptr res = SexpInliner_inline(inliner, loop, nullptr);
  // Replacing x by x + 1 would bring x back each time, so the equality is not taken as a
  // definition and stays in the constraint as it was.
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
  // The right side is a set of two values, so x has no single expression to be replaced by; the
  // assignment turns into the membership of x in that set.
  EXPECT_EQ(InlineRes_get_inlined_expr(res), ExprMgr_setin(exprs, x, set, table()));
  InlineRes_destroy(res);

  // With a single value on the right the assignment works like an equality: x > z becomes y + 1 >
  // z.
  node_ptr e = conj(node(EQDEF, x, plus(y, num(1))), gt(x, z));
  res = SexpInliner_inline(inliner, e, nullptr);
  EXPECT_EQ(InlineRes_get_inlined_expr(res),
            ExprMgr_simplify_gt(exprs, table(), plus(y, num(1)), z));
  expect_equivalent(res, e, {x, y, z});
  InlineRes_destroy(res);
}

TEST_F(Inliner, NextStateEquality)
{
  // next(x) is replaced as a whole, like a variable of its own, which is why the evaluation below
  // lists next(x) and not x among its keys.
  node_ptr e = conj(eq(next(x), a), gt(next(x), b));
  InlineRes_ptr res = SexpInliner_inline(inliner, e, nullptr);
  EXPECT_EQ(InlineRes_get_inlined_expr(res), ExprMgr_simplify_gt(exprs, table(), a, b));
  expect_equivalent(res, e, {next(x), a, b});
  InlineRes_destroy(res);
}

TEST_F(Inliner, BlacklistedAndInvariantVariablesAreNotAcquired)
{
  node_ptr e = conj(eq(x, y), gt(x, z));
  // Both sides are blacklisted because x = y could define either variable; with only x barred, y
  // could still be replaced by x.
  SexpInliner_blacklist_name(inliner, x);
  SexpInliner_blacklist_name(inliner, y);
  InlineRes_ptr res = SexpInliner_inline(inliner, e, nullptr);
  EXPECT_EQ(InlineRes_get_inlined_expr(res), e);
  InlineRes_destroy(res);
  // Cleared so that the next part shows the effect of the forced invariants alone.
  SexpInliner_clear_blacklist(inliner);

  ASSERT_TRUE(SexpInliner_force_invariant(inliner, x, a));
  ASSERT_TRUE(SexpInliner_force_invariant(inliner, y, b));
  res = SexpInliner_inline(inliner, e, nullptr);
  Set_t equivs = InlineRes_get_equivalences(res);
  for (Set_Iterator_t it = Set_GetFirstIter(equivs); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    // An equivalence is stored as an equality whose left side is the variable it defines, so car
    // gives that variable.
    node_ptr v = car(Set_GetMember(equivs, it));
    EXPECT_TRUE(v != x && v != y);
  }
  EXPECT_TRUE(set_has(InlineRes_get_invariants(res), eq(x, a)));
  // The result includes the forced x = a and y = b, which e does not imply, so they are joined to
  // e before comparing.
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
  // The order of the rows matters: the first three are refused and leave nothing behind, while the
  // last is accepted and is the fact x = y + 1 that the rest of the test uses.
  for (const Row &row : rows) EXPECT_EQ(row.force(inliner, x, row.expr), row.want) << row.what;

  bool changed = false;
  // This call returns the rewritten node itself and collects no facts from its argument; it
  // applies only what is already known, here turning x > z into y + 1 > z.
  node_ptr got = SexpInliner_inline_no_learning(inliner, gt(x, z), &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(got, ExprMgr_simplify_gt(exprs, table(), plus(y, num(1)), z));
  // Preset to true, so that the check below proves the call writes false when nothing is replaced.
  changed = true;
  EXPECT_EQ(SexpInliner_inline_no_learning(inliner, gt(a, z), &changed), gt(a, z));
  EXPECT_FALSE(changed);

  // The copy has to carry the forced equivalence, and destroying it must leave the first inliner
  // usable for the calls that follow.
  SexpInliner_ptr copy = SexpInliner_copy(inliner);
  EXPECT_EQ(find_assoc(SexpInliner_get_var2expr_hash(copy), x), plus(y, num(1)));
  SexpInliner_destroy(copy);
  SexpInliner_clear_equivalences(inliner);
  EXPECT_EQ(SexpInliner_inline_no_learning(inliner, gt(x, z), nullptr), gt(x, z));
}

TEST_F(Inliner, BoundedIterationsStayEquivalent)
{
  // The facts build on one another: x = a leads to a = b + c, which then meets a = y + 2. A bound
  // of 1 or 2 may stop before all of that is worked out, but what is left must still mean the
  // same.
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
  // The define d is opened to x + 1 and the parameter m to y, so z > m becomes x + 1 > y. The
  // equivalence checked next also names the body and not d.
  EXPECT_EQ(InlineRes_get_inlined_expr(res),
            ExprMgr_simplify_gt(exprs, table(), plus(x, num(1)), y));
  EXPECT_TRUE(set_has(InlineRes_get_equivalences(res), eq(z, plus(x, num(1)))));
  InlineRes_destroy(res);
}

TEST_F(Inliner, NullExpression)
{
  InlineRes_ptr res = SexpInliner_inline(inliner, nullptr, nullptr);
  // A missing expression is read as TRUE, and the result reports TRUE as the original too, not the
  // null it was given.
  EXPECT_EQ(InlineRes_get_inlined_expr(res), tt());
  EXPECT_EQ(InlineRes_get_original_expr(res), tt());
  InlineRes_destroy(res);
}

using InlinerDeathTest = Inliner;

TEST_F(InlinerDeathTest, ContextsAreRejected)
{
  // EXPECT_EXIT matches its pattern against the child's standard error, so the error output has to
  // be sent there before the inliner is called.
  errors_to_stderr();
  EXPECT_EXIT(SexpInliner_inline(inliner, node(CONTEXT, name("m"), x), nullptr),
              ::testing::ExitedWithCode(1), "CONTEXT in expression assumed to be already flattened");
}

}  // namespace
}  // namespace qorvy_test
