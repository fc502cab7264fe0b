// Formula builders, negation normal form, temporal depth and the
// propositional test.
#include "formula_env.h"

#include "core/wff/w2w.h"
#include "core/wff/wff.h"

namespace qorvy_test {
namespace {

// Checks the formula builders, the conversion to negation normal form, the temporal depth and the
// propositional test on formulas over three declared booleans. Most tests are tables of an input
// and the node expected for it, compared by pointer, which works because equal nodes built through
// the node manager are the same object. One test instead evaluates input and result, so that it
// does not rest on a hand-written normal form. The death tests switch the error stream to stderr
// before they provoke an internal error.
class Formulas : public FormulaEnv {
 protected:
  void SetUp() override
  {
    // The base must run first, since bool_var() needs the framework and the layer it creates.
    FormulaEnv::SetUp();
    p = bool_var("p");
    q = bool_var("q");
    r = bool_var("r");
  }
  node_ptr nnf(node_ptr f) { return Wff2Nnf(env, f); }
  node_ptr p = nullptr, q = nullptr, r = nullptr;
};

// The builders fold TRUE and FALSE but leave other redundancy in place: p and p, or p or not p,
// stays as written. Implication is not folded even with a TRUE premise. Zero next steps return the
// operand itself.
TEST_F(Formulas, AndOrAbsorbOnlyConstants)
{
  struct Row {
    node_ptr got, want;
  } rows[] = {
      {Wff_make_and(nodes, tt(), p), p},
      {Wff_make_and(nodes, p, tt()), p},
      {Wff_make_and(nodes, ff(), p), ff()},
      {Wff_make_and(nodes, p, ff()), ff()},
      {Wff_make_and(nodes, p, p), node(AND, p, p)},
      {Wff_make_or(nodes, p, tt()), tt()},
      {Wff_make_or(nodes, ff(), p), p},
      {Wff_make_or(nodes, p, neg(p)), node(OR, p, neg(p))},
      {Wff_make_implies(nodes, tt(), p), node(IMPLIES, tt(), p)},
      {Wff_make_opnext_times(nodes, p, 0), p},
      {Wff_make_opnext_times(nodes, p, 3), node(X, node(X, node(X, p)))},
  };
  for (const Row &row : rows) EXPECT_EQ(row.got, row.want);
}

// Negation is pushed inwards by swapping each operator for its dual, so not G F p becomes F G not
// p. X and NEXT are their own duals and keep their operator. A negated relation stays a NOT over
// the relation, because that is already a literal. A case whose first condition is constant
// reduces to the chosen arm; otherwise it becomes (p and q) or (not p and r).
TEST_F(Formulas, NegationNormalForm)
{
  struct Row {
    const char *what;
    node_ptr in, want;
  } rows[] = {
      {"double negation", neg(neg(p)), p},
      {"until", neg(node(U, p, q)), node(V, neg(p), neg(q))},
      {"releases", neg(node(V, p, q)), node(U, neg(p), neg(q))},
      {"since", neg(node(S, p, q)), node(T, neg(p), neg(q))},
      {"globally eventually", neg(node(G, node(F, p))), node(F, node(G, neg(p)))},
      {"previous", neg(node(Y, p)), node(Z, neg(p))},
      {"historically", neg(node(H, p)), node(O, neg(p))},
      {"next step", neg(node(X, p)), node(X, neg(p))},
      {"model next", neg(next(p)), next(neg(p))},
      {"iff with TRUE", node(IFF, p, tt()), p},
      {"iff with FALSE", node(IFF, p, ff()), neg(p)},
      {"negated iff with TRUE", neg(node(IFF, p, tt())), neg(p)},
      {"xor with FALSE", node(XOR, p, ff()), p},
      {"xor with TRUE", node(XOR, p, tt()), neg(p)},
      {"implication", node(IMPLIES, p, q), node(OR, neg(p), q)},
      {"negated implication", neg(node(IMPLIES, p, q)), node(AND, p, neg(q))},
      {"de Morgan", neg(node(AND, p, node(OR, q, r))),
       node(OR, neg(p), node(AND, neg(q), neg(r)))},
      {"relation atom", neg(eq(p, q)), neg(eq(p, q))},
      {"case with TRUE first", ite(tt(), neg(neg(p)), q), p},
      {"case with FALSE first", ite(ff(), p, neg(q)), neg(q)},
      {"case expansion", ite(p, q, r),
       node(OR, node(AND, p, q), node(AND, neg(p), r))},
  };
  for (const Row &row : rows) EXPECT_EQ(nnf(row.in), row.want) << row.what;
}

// The second conversion of the same formula must give the same node, and null passes through as
// null.
TEST_F(Formulas, NormalFormIsMemoisedAndNullSafe)
{
  node_ptr f = neg(node(U, p, node(G, q)));
  EXPECT_EQ(nnf(f), nnf(f));
  EXPECT_EQ(nnf(nullptr), nullptr);
}

TEST_F(Formulas, NormalFormEquivalentToInput)
{
  // Propositional cases checked by evaluation, not by the converter.
  node_ptr inputs[] = {
      neg(node(IFF, p, node(XOR, q, r))),
      node(XNOR, neg(p), node(IMPLIES, q, r)),
      neg(ite(p, node(AND, q, r), ite(q, p, neg(r)))),
  };
  // Three keys over 0..1 cover all eight truth assignments of p, q and r.
  for (node_ptr f : inputs) EXPECT_TRUE(equivalent(f, nnf(f), {p, q, r}, 0, 1));
}

TEST_F(Formulas, FailureArmsReadAsTrue)
{
  // A not-exhaustive default is TRUE after its warning, under either
  // polarity of the case; the results are plain formulas the depth accepts.
  node_ptr fail = failure(FAILURE_CASE_NOT_EXHAUSTIVE);
  // The expected column converts the same formula with TRUE in place of the failure node, so each
  // row checks the replacement and not the shape of the normal form.
  struct Row {
    const char *what;
    node_ptr f, want;
  } rows[] = {
      {"default arm", ite(p, q, fail), nnf(ite(p, q, tt()))},
      {"negated case", neg(ite(p, q, fail)), nnf(neg(ite(p, q, tt())))},
      {"failure as an arm's value", ite(p, fail, q), nnf(ite(p, tt(), q))},
      {"under G", node(G, ite(p, q, fail)), node(G, nnf(ite(p, q, tt())))},
  };
  for (const Row &row : rows) {
    node_ptr got = nnf(row.f);
    EXPECT_EQ(got, row.want) << row.what;
    // Only the row under G has a temporal operator, hence depth 1 there and 0 elsewhere.
    EXPECT_EQ(Wff_get_depth(env, got), node_get_type(row.f) == G ? 1 : 0) << row.what;
  }
  EXPECT_NE(err().find("exhaustive"), std::string::npos);
}

using FormulasDeathTest = Formulas;

TEST_F(FormulasDeathTest, UnsupportedOperatorsAreInternalErrors)
{
  // EXPECT_EXIT matches its pattern against the stderr of the child process, so a captured stream
  // would leave nothing to match.
  errors_to_stderr();
  EXPECT_EXIT(nnf(node(MOD, p, q)), ::testing::ExitedWithCode(1),
              "w2w_wff_mk_nnf: unexpected mod operator");
  // A number is no boolean leaf, so it is refused even as an operand of a valid AND.
  EXPECT_EXIT(nnf(node(AND, p, num(3))), ::testing::ExitedWithCode(1),
              "w2w_wff_mk_nnf: unexpected leaf");
  EXPECT_EXIT(nnf(node(EX, p)), ::testing::ExitedWithCode(1),
              "w2w_wff_mk_nnf: unexpected TOKEN");
}

// Each temporal operator, past or future, adds one to the deepest operand, while NOT, AND and OR
// add nothing. For (X p) U q that is 1 + max(1, 0) = 2. In the OR row both sides reach 2, and the
// maximum is taken, not the sum.
TEST_F(Formulas, TemporalDepth)
{
  struct Row {
    node_ptr f;
    int want;
  } rows[] = {
      {p, 0},
      {node(G, node(F, p)), 2},
      {node(U, node(X, p), q), 2},
      {neg(node(X, p)), 1},
      {node(AND, p, node(X, q)), 1},
      {node(OR, node(H, node(Y, p)), node(S, p, node(O, q))), 2},
      {Wff_make_opnext_times(nodes, p, 5), 5},
  };
  for (const Row &row : rows) EXPECT_EQ(Wff_get_depth(env, row.f), row.want);
}

// The depth expects output of the normal form conversion, so an implication is an error here
// although Wff2Nnf accepts it. The last case uses the model operator NEXT, which is distinct from
// the temporal X counted above.
TEST_F(FormulasDeathTest, DepthRejectsUnnormalisedFormulas)
{
  errors_to_stderr();
  EXPECT_EXIT(Wff_get_depth(env, node(IMPLIES, p, q)), ::testing::ExitedWithCode(1),
              "implies should have been nnf-ef away!");
  EXPECT_EXIT(Wff_get_depth(env, node(AG, p)), ::testing::ExitedWithCode(1),
              "Unexpected CTL operator");
  EXPECT_EXIT(Wff_get_depth(env, num(1)), ::testing::ExitedWithCode(1), "Unexpected leaf");
  EXPECT_EXIT(Wff_get_depth(env, next(p)), ::testing::ExitedWithCode(1), "Unexpected node");
}

// The flag admits NEXT but nothing temporal beneath it, so next(G p) fails even when next is
// allowed. An integer variable alone is not propositional, while a relation over it is.
TEST_F(Formulas, PropositionalTest)
{
  node_ptr x = int_var("x");
  struct Row {
    const char *what;
    node_ptr f;
    bool allow_next, want;
  } rows[] = {
      {"conjunction", node(AND, p, q), false, true},
      {"next without allow", eq(next(x), num(1)), false, false},
      {"next with allow", eq(next(x), num(1)), true, true},
      {"globally", node(G, p), false, false},
      {"globally under next", next(node(G, p)), true, false},
      {"ctl", node(AG, p), false, false},
      {"integer", x, false, false},
  };
  for (const Row &row : rows)
    EXPECT_EQ(Wff_is_propositional(table(), row.f, nullptr, row.allow_next), row.want) << row.what;
}

// The refusal comes with a message on the error stream but does not end the process, so this can
// be an ordinary test.
TEST_F(Formulas, PslFormulaIsNotPropositional)
{
  EXPECT_FALSE(Wff_is_propositional(table(), node(PSL_OP_ALWAYS, p), nullptr, true));
  EXPECT_NE(err().find("no compatible logic recognizer"), std::string::npos);
}

}  // namespace
}  // namespace qorvy_test
