// The eager clause sink into a DPLL engine and the eager model evaluator.
#include <gtest/gtest.h>

#include <algorithm>

#include "bv_driver.h"
#include "zolv/rewriting/stdtermsimplifier.h"

namespace bv_test {
namespace {

using zolv::bv::l_false;
using zolv::bv::l_true;
using zolv::bv::eager::EagerClauseSink;

// EagerClauseSink sits between the clausifier's literals and the engine's: it drops satisfied
// clauses, leaves out false literals and passes on the rest. The checks build on one solver, so
// their order matters: the empty clause comes last because nothing can be solved after it.
TEST(EagerSink, ClausesWithConstants)
{
  zolv::Configuration cfg;
  zolv::DpllSolver dpll(&cfg.dpll, nullptr);
  EagerClauseSink sink(&dpll);
  BvLit a = sink.new_atom(), b = sink.new_atom(), c = sink.new_atom();
  // Literal 0 is undefined and 1 and -1 are the constants, so engine variable v is literal v + 2
  // and the first atom is 2.
  EXPECT_EQ(a, BvLit(2));
  EXPECT_EQ(b, BvLit(3));
  // l_true anywhere drops the clause, even after literals were translated.
  sink.clause(a, b, l_true);
  // The scratch buffer must be empty after a dropped clause, or a and b would leak into the next
  // one.
  EXPECT_TRUE(sink.d_clause.empty());
  EXPECT_TRUE(dpll.problem_clauses().empty());
  // The next clause holds only its own literals; l_false is left out.
  sink.clause(-b, l_false, c);
  ASSERT_EQ(dpll.problem_clauses().size(), 1u);
  const zolv::dpll::Clause& cl = *dpll.problem_clauses()[0];
  // Sorted so that the comparison does not depend on the order in which the engine keeps the two
  // literals.
  std::vector<int> lits{cl[0], cl[1]};
  std::sort(lits.begin(), lits.end());
  EXPECT_EQ(cl.size(), 2u);
  // b is literal 3, so -b is variable 1 negated; c is literal 4, so it is variable 2 unnegated.
  EXPECT_EQ(lits, (std::vector<int>{zolv::dpll::make_lit(1, true), zolv::dpll::make_lit(2, false)}));
  // clause(l_false, x) is the unit x.
  sink.clause(l_false, a);
  ASSERT_TRUE(dpll.solve());
  EXPECT_EQ(dpll.get_model_value(0), zolv::l_True);
  // Beyond the model: undefined.
  EXPECT_EQ(sink.value(dpll.num_vars() + 5, true), zolv::l_Undef);
  // This atom is made after the solve: the engine has a variable for it, but the last model does
  // not reach that far.
  sink.new_atom();
  EXPECT_EQ(sink.value(dpll.num_vars() - 1, true), zolv::l_Undef);
  // Only false literals: the empty clause.
  sink.clause(l_false, l_false);
  EXPECT_FALSE(dpll.solve());
}

// While proxies are enabled, get_proxy returns the engine variable a term already has, or makes
// one. Once disabled it returns false and leaves its output argument alone.
TEST(EagerSink, Proxies)
{
  TermManager tm;
  zolv::Configuration cfg;
  zolv::DpllSolver dpll(&cfg.dpll, &tm);
  EagerClauseSink sink(&dpll);
  const Term* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
  int var = -1;
  dpll.make_proxy(p, &var);
  BvLit out(77);
  ASSERT_TRUE(sink.get_proxy(p, &out));
  EXPECT_EQ(out, zolv::bv::bvlit_of_var(var));
  // q has no proxy yet, so this call has to create one and register it with the engine, where
  // proxy_for_term then finds it.
  const Term* q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
  ASSERT_TRUE(sink.get_proxy(q, &out));
  EXPECT_EQ(dpll.proxy_for_term(q), out.var());
  sink.enable_proxy(false);
  BvLit untouched(77);
  EXPECT_FALSE(sink.get_proxy(p, &untouched));
  EXPECT_EQ(untouched, BvLit(77));
}

TEST(EagerSink, WithAPreprocessorValuesComeFromTheModel)
{
  zolv::Configuration cfg;
  cfg.dpll.preprocessor.mode = 1;
  zolv::DpllSolver dpll(&cfg.dpll, nullptr);
  // Without this check the test could pass on a plain engine and say nothing about the
  // preprocessor.
  ASSERT_NE(dpll.get_preprocessor(), nullptr);
  EagerClauseSink sink(&dpll);
  BvLit a = sink.new_atom(), b = sink.new_atom();
  sink.clause(a, b);
  sink.clause(-a, l_false);
  ASSERT_TRUE(dpll.solve());
  for (int v = 0; v < 2; ++v) EXPECT_EQ(sink.value(v, false), dpll.get_model_value(v));
  // The unit -a leaves b as the only way to satisfy the clause (a, b), so b must read true.
  EXPECT_EQ(sink.value(b.var(), false), zolv::l_True);
}

struct Evaluator : ::testing::Test {
  TermManager tm;
  zolv::StdTermSimplifier simp{&tm};
  Evaluator() { tm.set_simplifier(&simp); }
  // simp is declared after tm and so is destroyed before it. Detaching it here keeps tm from
  // holding a pointer to a dead simplifier.
  ~Evaluator() override { tm.set_simplifier(nullptr); }
  const Term* var(const char* name, unsigned long w) { return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))); }
  const Term* boolean(const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_bool_type())); }
};

TEST_F(Evaluator, ValuesFromBitsAndByRebuilding)
{
  const Term *x = var("x", 8), *y = var("y", 8);
  Driver d(tm);
  d.assert_formula(tm.make_equal(x, tm.make_bv_number(200, 8)));
  d.assert_formula(tm.make_equal(y, tm.make_bv_number(100, 8)));
  ASSERT_EQ(d.solve(), zolv::l_True);
  EXPECT_EQ(value_of(tm, d.eval(x, false, true)), 200u);
  // Not bit-blasted: the sum folded by the simplifier; without the request
  // for non-terminals, no value.
  const Term* sum = tm.make_bv_add(x, y);
  EXPECT_EQ(d.eval(sum, false, true), nullptr);
  const Term* v = d.eval(sum, true, true);
  ASSERT_NE(v, nullptr);
  // 200 + 100 = 300, which wraps to 300 - 256 = 44 in eight bits. Comparing pointers works because
  // the term manager returns the same term for equal numerals.
  EXPECT_EQ(v, tm.make_bv_number(44, 8));
  // A terminal without bits inside counts as zero.
  const zolv::Symbol* f = tm.make_symbol("f", tm.get_function_type({tm.get_bv_type(8)}, tm.get_bv_type(8)));
  const Term* app = tm.make_uninterpreted_function(f, {x});
  // f(x) has no bits and counts as 0, so the sum is 0 + 100.
  EXPECT_EQ(d.eval(tm.make_bv_add(app, y), true, true), tm.make_bv_number(100, 8));
  // The zero stands in only below another operation; asked for directly, the same application has
  // no value.
  EXPECT_EQ(d.eval(app, true, true), nullptr);
  // A numeral is its own value; a Boolean term has none.
  EXPECT_EQ(d.eval(tm.make_bv_number(5, 8), false, true), tm.make_bv_number(5, 8));
  EXPECT_EQ(d.eval(tm.make_bv_ult(x, y), true, true), nullptr);
  // Constant bits need no engine variable.
  const Term* c = tm.make_bv_not(tm.make_bv_number(3, 4));
  // Blasted without any solve, which is enough here: the bits of ~0011 are the constants 1100,
  // that is 12.
  d.wc.bit_blast(c, &d.sink);
  EXPECT_EQ(d.eval(c, false, true), tm.make_bv_number(12, 4));
}

TEST_F(Evaluator, UnassignedBitsReadZero)
{
  const Term *x = var("x", 4), *y = var("y", 4);
  Driver d(tm);
  d.assert_formula(tm.make_equal(x, tm.make_bv_number(9, 4)));
  ASSERT_EQ(d.solve(), zolv::l_True);
  // y's bits come after the model.
  const Term* cat = tm.make_bv_concat(y, x);
  d.wc.bit_blast(cat, &d.sink);
  // y is the high half and its bits are unassigned, so the word reads 0000 1001, which is 9.
  EXPECT_EQ(d.eval(cat, false, true), tm.make_bv_number(9, 8));
}

TEST_F(Evaluator, IfThenElseTakesTheBranchOfItsBooleanCondition)
{
  const Term *x = var("x", 8), *y = var("y", 8);
  const Term *b = boolean("b"), *p = boolean("p");
  for (bool value : {true, false}) {
    // A fresh engine for each value, since the assertions for true and false contradict each
    // other.
    Driver d(tm);
    d.assert_formula(tm.make_equal(x, tm.make_bv_number(7, 8)));
    d.assert_formula(tm.make_equal(y, tm.make_bv_number(9, 8)));
    // b has a bit of its own; p only an engine variable.
    d.assert_formula(value ? b : tm.make_not(b));
    int pv = -1;
    d.dpll.make_proxy(p, &pv);
    BvLit pl = zolv::bv::bvlit_of_var(pv);
    // l_false is dropped from the clause, which leaves a unit that fixes p.
    d.sink.clause(value ? pl : -pl, l_false);
    ASSERT_EQ(d.solve(), zolv::l_True);
    const Term* want = tm.make_bv_number(value ? 7 : 9, 8);
    EXPECT_EQ(d.eval.evaluate_with_current_model(tm.make_term_ite(b, x, y), true), want) << value;
    EXPECT_EQ(d.eval.evaluate_with_current_model(tm.make_term_ite(p, x, y), true), want) << value;
    // The if-then-else is evaluated inside a sum here: 7 + 9 = 16 when p is true, 9 + 9 = 18 when
    // it is false.
    EXPECT_EQ(d.eval(tm.make_bv_add(tm.make_term_ite(p, x, y), y), true, true),
              tm.make_bv_number(value ? 16 : 18, 8));
  }
}

// Throws from inside the term manager's builder.
struct Failing : zolv::TermSimplifier {
  const Term* operator()(const zolv::Symbol*, const std::vector<const Term*>&) override
  {
    throw TermManager::error("simplifier failure");
  }
};

// Evaluation by rebuilding calls the simplifier even when the caller has simplifications off, so
// it must put the caller's setting back, both on a normal return and when the simplifier throws.
TEST_F(Evaluator, SimplificationSettingIsRestored)
{
  const Term *x = var("x", 4), *y = var("y", 4);
  Driver d(tm);
  d.wc.bit_blast(x, &d.sink);
  d.wc.bit_blast(y, &d.sink);
  ASSERT_EQ(d.solve(), zolv::l_True);
  // Only x and y have bits. The sum has none, so its value has to go through the term manager's
  // builder, where Failing can throw.
  const Term* sum = tm.make_bv_add(x, y);
  for (bool before : {false, true}) {
    tm.enable_simplifications(before);
    EXPECT_NE(d.eval.evaluate_with_current_model(sum, true), nullptr);
    EXPECT_EQ(tm.simplifications_enabled(), before);
    Failing failing;
    tm.set_simplifier(&failing);
    EXPECT_THROW(d.eval.evaluate_with_current_model(sum, true), TermManager::error);
    EXPECT_EQ(tm.simplifications_enabled(), before);
    // failing dies at the end of this iteration, so the fixture's simplifier must be back in place
    // before then.
    tm.set_simplifier(&simp);
  }
  tm.enable_simplifications(false);
}

}  // namespace
}  // namespace bv_test
