// The simplifier frame and the normaliser: which functor and which rules see
// a term, in what order, how often, and what the log says.
#include <gtest/gtest.h>

#include <sstream>

#include "rule_helpers.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/rewriting/termsimpl.h"

namespace zolv {
namespace {

using zolv_test::LambdaGlobalRule;
using zolv_test::LambdaRule;
using zolv_test::rewrite_rule;

// Checks how term building passes through simplification functors and rewrite rules, using rules
// that count their calls and comparing terms by address. The first fixture attaches a standard
// simplifier to a manager, so that building a term triggers the functor of its tag and then the
// registered rules. The second drives a normaliser directly over a manager that counts
// constructions, which shows caching, rule order and rebuilding in isolation. Rules that match one
// given term need that term built beforehand, and counts depend on what was built before the rule
// was registered.
struct SimplifierFrame : ::testing::Test {
  TermManager m;
  // Declared after m because it takes its address. Being destroyed before m, it must also be
  // detached first, which the destructor does.
  StdTermSimplifier simp{&m};
  const DataType* U = m.get_simple_type("U", false);
  // These initialisers run before the constructor body attaches the simplifier, so the terms are
  // built without it. p is made before q, and a test below expects p to come first in a
  // conjunction.
  const Term* p = m.make_constant(m.make_symbol("p", m.get_bool_type()));
  const Term* q = m.make_constant(m.make_symbol("q", m.get_bool_type()));
  const Term* x = m.make_constant(m.make_symbol("x", m.get_int_type()));
  const Term* u = m.make_constant(m.make_symbol("u", U));
  const Symbol* f = m.make_symbol("f", m.get_function_type({U}, U));
  const Symbol* g = m.make_symbol("g", m.get_function_type({U}, U));

  SimplifierFrame()
  {
    m.set_simplifier(&simp);
    m.enable_simplifications(true);
  }
  ~SimplifierFrame() override { m.set_simplifier(nullptr); }
  const Term* app(const Symbol* s, const Term* a) { return m.make_uninterpreted_function(s, {a}); }
  // Registers a rule that declines each term offered, so it changes no result and calls tells how
  // often rules of this tag were asked. The tests read the returned pointer but do not delete the
  // rule once it is registered.
  LambdaRule* counter(SymbolTag::tag tag)
  {
    auto* r = new LambdaRule(tag, "count", [](TermManager*, const Term*, const Term**) { return false; });
    simp.register_normalization(r);
    return r;
  }
};

TEST_F(SimplifierFrame, ConstantsAndVariablesGetNoFunctorAndNoRule)
{
  LambdaRule* rule = counter(SymbolTag::UNKNOWN);
  const Symbol* c = m.make_symbol("c", m.get_int_type());
  // Asking the simplifier directly for a symbol without arguments yields null, meaning it has no
  // replacement to offer.
  EXPECT_EQ(simp(c, {}), nullptr);
  m.make_constant(c);
  m.make_fresh_variable(U);
  EXPECT_EQ(rule->calls, 0);
}

TEST_F(SimplifierFrame, UninterpretedApplicationsGoToTheFunctorOfUnknown)
{
  EXPECT_NE(dynamic_cast<termsimpl::UfArgArithSimpl*>(simp.get_simplification(SymbolTag::UNKNOWN)), nullptr);
  const Symbol* h = m.make_symbol("h", m.get_function_type({m.get_int_type()}, U));
  const Term* one = m.make_number(1);
  // Both arguments are 2x + 1 written differently, (x + x) + 1 and 1 + 2x. The applications become
  // one object only if the arguments are brought to a common form.
  const Term* a = m.make_uninterpreted_function(h, {m.make_plus(m.make_plus(x, x), one)});
  const Term* b = m.make_uninterpreted_function(h, {m.make_plus(one, m.make_times(m.make_number(2), x))});
  EXPECT_EQ(a, b);
  // Registered after a and b were built, so the single call counted belongs to f(u).
  LambdaRule* rule = counter(SymbolTag::UNKNOWN);
  app(f, u);
  EXPECT_EQ(rule->calls, 1);
}

TEST_F(SimplifierFrame, RegistryHasAFunctorForEveryTagButConstantsAndConstantArrays)
{
  for (int t = 0; t < SymbolTag::NUM_TAGS; ++t) {
    bool none = t == SymbolTag::TRUE || t == SymbolTag::FALSE || t == SymbolTag::ARRAY_CONST;
    // Comparing the null test with none catches both errors: a tag that lacks its functor and one
    // of the three exceptions that has gained one.
    EXPECT_EQ(simp.get_simplification(static_cast<SymbolTag::tag>(t)) == nullptr, none) << SymbolTag::to_str(t);
  }
  EXPECT_NE(simp.get_simplification(SymbolTag::EQ), simp.get_simplification(SymbolTag::LEQ));
}

TEST_F(SimplifierFrame, ConstantArraysAreBuiltPlainlyAndOfferedToTheRules)
{
  const DataType* A = m.get_array_type(m.get_int_type(), m.get_int_type());
  const Term* zero = m.make_number(0);
  const Term* replacement = m.make_constant(m.make_symbol("a0", A));
  m.enable_simplifications(false);
  // Built with simplification off to obtain the very object the rule has to recognise. The same
  // call with simplification on must then return the replacement.
  const Term* plain = m.make_array_const(A, zero);
  m.enable_simplifications(true);
  LambdaRule* rule = rewrite_rule(SymbolTag::ARRAY_CONST, plain, replacement);
  simp.register_normalization(rule);
  EXPECT_EQ(m.make_array_const(A, zero), replacement);
  EXPECT_EQ(rule->calls, 1);
}

TEST_F(SimplifierFrame, ASecondFunctorForATagIsRefusedAndTheFirstStays)
{
  auto* second = new termsimpl::OrSimpl();
  try {
    simp.register_simplification(SymbolTag::AND, second);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "simplification for SymbolTag::AND already registered");
  }
  // The refused functor still belongs to the test, so it is deleted here.
  delete second;
  // Tells the two functors apart: under the or functor, p with false would give p, and p with its
  // negation would give true.
  EXPECT_EQ(m.make_and(p, m.make_false()), m.make_false());
  EXPECT_EQ(m.make_and(p, m.make_not(p)), m.make_false());
}

TEST_F(SimplifierFrame, WithSimplificationOffNeitherFunctorsNorRulesRun)
{
  LambdaRule* rule = counter(SymbolTag::AND);
  m.enable_simplifications(false);
  const Term* t = m.make_and(q, p);
  // With simplification off the operands stay as given, and on the next line the neutral operand
  // true is kept as well. The same conjunction is sorted once simplification is on again.
  EXPECT_EQ(t->get_child(0), q);
  EXPECT_EQ(m.make_and(p, m.make_true())->symbol->arity, 2u);
  EXPECT_EQ(rule->calls, 0);
  m.enable_simplifications(true);
  EXPECT_EQ(m.make_and(q, p)->get_child(0), p);
  EXPECT_EQ(rule->calls, 1);
}

TEST_F(SimplifierFrame, BuildingTwiceGivesOneTermAndTheSecondRewriteComesFromTheCache)
{
  // f(u) and g(u) are built before the rule is registered, so they do not add to its count.
  const Term* fu = app(f, u);
  const Term* gu = app(g, u);
  // A rule on g's applications only: g(g(u)) -> g(u).
  m.enable_simplifications(false);
  const Term* ggu = app(g, gu);
  m.enable_simplifications(true);
  auto* r = rewrite_rule(SymbolTag::UNKNOWN, ggu, gu);
  simp.register_normalization(r);
  EXPECT_EQ(app(g, gu), gu);
  EXPECT_EQ(app(g, gu), gu);
  // Two builds but one call: the first asked the rule and the second was answered from the cache.
  // The two later builds of f(u) ask it once each, which gives the three calls expected at the
  // end.
  EXPECT_EQ(r->calls, 1);
  EXPECT_EQ(app(f, u), fu);
  EXPECT_EQ(app(f, u), fu);
  // An unchanged term gets no cache entry: the rules are asked again.
  EXPECT_EQ(r->calls, 3);
}

// The normaliser on its own, over a manager without simplifier that counts
// its make_term calls.
struct CountingManager : TermManager {
  int made = 0;
  const Term* make_term(const Symbol* s, const std::vector<const Term*>& args) override
  {
    // Constants arrive with no arguments and are not counted, so made is the number of
    // applications requested, including those that already exist.
    if (!args.empty()) ++made;
    return TermManager::make_term(s, args);
  }
};

struct NormalizerRules : ::testing::Test {
  CountingManager m;
  TermNormalizer norm{&m};
  const DataType* U = m.get_simple_type("U", false);
  const Term* x = m.make_constant(m.make_symbol("x", U));
  const Term* y = m.make_constant(m.make_symbol("y", U));
  const Term* z = m.make_constant(m.make_symbol("z", U));
  const Symbol* f = m.make_symbol("f", m.get_function_type({U}, U));
  const Symbol* g = m.make_symbol("g", m.get_function_type({U}, U));
  const Term* app(const Symbol* s, const Term* a) { return m.make_uninterpreted_function(s, {a}); }
};

TEST_F(NormalizerRules, TermsWithoutRulesComeBackUnchanged)
{
  const Term* gx = app(g, x);
  EXPECT_EQ(norm.normalize(x), x);
  EXPECT_EQ(norm.normalize(gx), gx);
  EXPECT_EQ(norm(gx), gx);
  // For a term that no rule changed, the lookup answers with the term itself rather than null.
  EXPECT_EQ(norm.find_in_cache(gx), gx);
}

TEST_F(NormalizerRules, TheFirstRegisteredMatchingRuleWins)
{
  const Term* gx = app(g, x);
  // Reports success but hands back its input. This does not count as a rewrite, so the search goes
  // on to the next rule; hence one call each for same and first, and none for second.
  auto* same = new LambdaRule(SymbolTag::UNKNOWN, "same", [](TermManager*, const Term* t, const Term** out) {
    *out = t;
    return true;
  });
  auto* first = rewrite_rule(SymbolTag::UNKNOWN, gx, y, "first");
  auto* second = rewrite_rule(SymbolTag::UNKNOWN, gx, z, "second");
  norm.register_rule(same);
  norm.register_rule(first);
  norm.register_rule(second);
  EXPECT_EQ(norm.normalize(gx), y);
  EXPECT_EQ(same->calls, 1);
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(second->calls, 0);
}

TEST_F(NormalizerRules, NormSingleRunsTheRuleOnceAndTakesOneStep)
{
  const Term* gx = app(g, x);
  const Term* gy = app(g, y);
  // The two rules form a chain g(x), g(y), z. A single step stops at g(y) although the second rule
  // would match it, and repeating the step is served from the cache, so r1 stays at one call.
  auto* r1 = rewrite_rule(SymbolTag::UNKNOWN, gx, gy);
  auto* r2 = rewrite_rule(SymbolTag::UNKNOWN, gy, z);
  norm.register_rule(r1);
  norm.register_rule(r2);
  EXPECT_EQ(norm.norm_single(gx), gy);
  EXPECT_EQ(r1->calls, 1);
  EXPECT_EQ(norm.norm_single(gx), gy);
  EXPECT_EQ(r1->calls, 1);
  // Once gy has its own entry the chain is followed.
  EXPECT_EQ(norm.norm_single(gy), z);
  EXPECT_EQ(norm.norm_single(gx), z);
  EXPECT_EQ(norm.find_in_cache(gx), z);
}

TEST_F(NormalizerRules, FullNormalisationRebuildsParentsAndOffersThemToTheirRules)
{
  const Term* gx = app(g, x);
  const Term* fgx = app(f, gx);
  const Term* fy = app(f, y);
  norm.register_rule(rewrite_rule(SymbolTag::UNKNOWN, gx, y));
  auto* on_f = rewrite_rule(SymbolTag::UNKNOWN, fy, z);
  norm.register_rule(on_f);
  // Taken after the setup terms are built. Normalising f(g(x)) turns g(x) into y and requests f(y)
  // once; that request counts even though f(y) exists already, and the second rule then turns it
  // into z.
  int made = m.made;
  EXPECT_EQ(norm(fgx), z);
  EXPECT_EQ(m.made, made + 1);
  // A lower bound, since both rules share one tag and on_f may also be asked about other
  // applications on the way.
  EXPECT_GE(on_f->calls, 1);
  // Remembered: a second call tries no rule.
  int calls = on_f->calls;
  EXPECT_EQ(norm(fgx), z);
  EXPECT_EQ(on_f->calls, calls);
}

TEST_F(NormalizerRules, DeepTermsAreNormalisedWithoutRecursion)
{
  const Term* gx = app(g, x);
  const Term* t = gx;
  // Builds 100000 nested applications around g(x), deep enough that one stack frame per level
  // could overflow the stack. The rule matches just the innermost g(x), so reaching y at the
  // bottom shows that the change was carried up through the parents.
  for (int i = 0; i < 100000; ++i) t = app(i % 2 ? g : f, t);
  norm.register_rule(rewrite_rule(SymbolTag::UNKNOWN, gx, app(g, y)));
  const Term* leaf = norm(t);
  while (leaf->symbol->arity) leaf = leaf->get_child(0);
  EXPECT_EQ(leaf, y);
}

TEST_F(NormalizerRules, AWholeFormulaRuleRunsOnceAtTheRoot)
{
  const Term* gx = app(g, x);
  const Term* fgx = app(f, gx);
  const Term* gy = app(g, y);
  // The rule could also rewrite g(x), which is both a subterm and the result of the first rewrite.
  // Getting g(x) back after one call shows that it was neither applied below the root nor repeated
  // on its own output.
  auto* global = new zolv_test::LambdaGlobalRule([&](TermManager*, const Term* t, const Term** out) {
    if (t == fgx) *out = gx;
    if (t == gx) *out = gy;
    return t == fgx || t == gx;
  });
  norm.register_global_rule(global);
  EXPECT_EQ(norm(fgx), gx);
  EXPECT_EQ(global->calls, 1);
}

TEST_F(NormalizerRules, LevelThreeLogsEachRewriteWithTheRuleText)
{
  std::ostringstream out;
  Logger log;
  log.set_out(&out);
  log.set_verbosity(3);
  log.enable_section("NORM");
  norm.set_logger(&log);
  const Term* gx = app(g, x);
  norm.register_rule(rewrite_rule(SymbolTag::UNKNOWN, gx, y, "(g ?x) -> y"));
  norm(gx);
  EXPECT_EQ(out.str(), "TermNormalizer - normalizing with (g ?x) -> y\n" + m.to_shallow_str_literal(gx) + " ===> " +
                           m.to_shallow_str_literal(y) + "\n");
  out.str("");
  log.set_verbosity(4);
  // Uses a new term around g(x), because g(x) itself was normalised above. Level 4 adds the start
  // and end lines, so the output is searched rather than compared whole.
  norm(app(f, gx));
  EXPECT_NE(out.str().find("TermNormalizer - normalizing ...\n"), std::string::npos);
  EXPECT_NE(out.str().find("TermNormalizer - done normalizing\n"), std::string::npos);
}

}  // namespace
}  // namespace zolv
