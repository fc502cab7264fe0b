// The rewrite stack, the standard top-level substitution rules (one table
// of atoms and the substitution each must or must not give) and the
// propagator's iterations, cycles, protection and backtracking.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/preprocessing/rewritestack.h"
#include "zolv/preprocessing/toplevelpropagator.h"
#include "zolv/preprocessing/tpsubstitutions.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/termmanager.h"

namespace {

using zolv::RewriteStack;
using zolv::RewriteStep;
using zolv::Term;
using zolv::TermManager;
using zolv::ToplevelPropagator;

// --- Rewrite stack ------------------------------------------------------------

// Appends its number to a shared log when undone.
class LoggingStep : public RewriteStep {
 public:
  LoggingStep(std::vector<int>* log, int n) : d_log(log), d_n(n) {}
  void undo() override { d_log->push_back(d_n); }
  const Term* src() const override { return nullptr; }
  const Term* dst() const override { return nullptr; }
  RewriteStep* new_copy() const override { return new LoggingStep(*this); }
  bool is_adhoc() const override { return false; }
  int number() const { return d_n; }

 private:
  std::vector<int>* d_log;
  int d_n;
};

std::vector<int> numbers(const RewriteStack& s)
{
  std::vector<int> out;
  for (RewriteStep* step : s) out.push_back(static_cast<LoggingStep*>(step)->number());
  return out;
}

TEST(RewriteStack, PopsUndoNewestFirstDownToTheNewestMarker)
{
  std::vector<int> undone;
  RewriteStack s;
  s.pop_backtrack_point();  // empty: nothing happens
  EXPECT_TRUE(s.begin() == s.end());
  s.push_backtrack_point();
  s.push_backtrack_point();
  EXPECT_TRUE(s.begin() == s.end()) << "markers only";
  LoggingStep one(&undone, 1);
  s.push_rewrite(one);
  s.push_backtrack_point();
  s.push_backtrack_point();
  LoggingStep two(&undone, 2);
  s.push_rewrite(two);
  s.push_rewrite(two);  // two independent copies
  s.push_rewrite(LoggingStep(&undone, 3));
  EXPECT_EQ(numbers(s), (std::vector<int>{1, 2, 2, 3}));
  s.pop_backtrack_point();
  EXPECT_EQ(undone, (std::vector<int>{3, 2, 2}));
  EXPECT_EQ(numbers(s), (std::vector<int>{1}));
  s.pop_backtrack_point();  // the second of two consecutive markers
  EXPECT_EQ(undone.size(), 3u);
  EXPECT_EQ(numbers(s), (std::vector<int>{1}));
  s.pop_backtrack_point();
  s.pop_backtrack_point();
  EXPECT_EQ(undone, (std::vector<int>{3, 2, 2, 1}));
  // Without a marker a pop undoes every step and empties the stack.
  s.push_rewrite(one);
  s.push_rewrite(two);
  s.pop_backtrack_point();
  EXPECT_EQ(undone, (std::vector<int>{3, 2, 2, 1, 2, 1}));
  EXPECT_EQ(s.size(), 0u);
  // The destructor releases without undoing.
  {
    RewriteStack t;
    t.push_rewrite(one);
  }
  EXPECT_EQ(undone.size(), 6u);
}

// --- Rules --------------------------------------------------------------------

struct TopFixture : ::testing::Test {
  TermManager m;
  zolv::StdTermSimplifier simp{&m};
  const zolv::DataType* I = m.get_int_type();
  const zolv::DataType* R = m.get_real_type();
  const zolv::DataType* B = m.get_bool_type();
  const Term* x = var("x", I);
  const Term* y = var("y", I);
  const Term* r = var("r", R);
  const Term* p = var("p", B);
  const Term* q = var("q", B);
  const Term* v8 = var("v8", m.get_bv_type(8));
  const Term* w1 = var("w1", m.get_bv_type(1));
  const zolv::Symbol* f = m.make_symbol("f", m.get_function_type({I}, I));
  const zolv::Symbol* g = m.make_symbol("g", m.get_function_type({I}, I));
  const zolv::Symbol* pred = m.make_symbol("P", m.get_function_type({I}, B));

  TopFixture()
  {
    m.set_simplifier(&simp);
    m.enable_simplifications(true);
  }
  ~TopFixture() override { m.set_simplifier(nullptr); }

  const Term* var(const std::string& name, const zolv::DataType* type)
  {
    return m.make_constant(m.make_symbol(name, type));
  }
  const Term* num(int n) { return m.make_number(n); }
  const Term* app(const zolv::Symbol* s, const Term* a) { return m.make_uninterpreted_function(s, {a}); }
  // A raw term, so that the rules see it as written.
  const Term* raw(const Term* (TermManager::*make)(const Term*, const Term*), const Term* a, const Term* b)
  {
    m.enable_simplifications(false);
    const Term* t = (m.*make)(a, b);
    m.enable_simplifications(true);
    return t;
  }
};

TEST_F(TopFixture, EachRuleGivesItsSubstitutionOrRefuses)
{
  using namespace zolv::tpsubst;
  EqSubst eq;
  RatPolyEqSubst poly;
  IffSubst iff;
  NotIffSubst not_iff;
  BoolConstSubst bconst;
  NegBoolConstSubst neg_bconst;
  BVZextEqSubst zext;
  BVSextEqSubst sext;
  BVSelectEqSubst select;
  BVDiseqOneSubst diseq1;
  const Term* sum_xy = raw(&TermManager::make_plus, x, y);
  const Term* two_x = raw(&TermManager::make_times, num(2), x);
  m.enable_simplifications(false);
  const Term* ext_all = m.make_bv_extract(7, 0, v8);
  m.enable_simplifications(true);
  const Term* ext_lo = m.make_bv_extract(0, 0, v8);
  const Term* ext_mid = m.make_bv_extract(5, 2, v8);
  struct Row {
    const char* what;
    ToplevelPropagator::subst_check_fun* rule;
    const Term* atom;
    const Term* term;   // null: the rule refuses
    const Term* value;  // null: not compared
  };
  const Row rows[] = {
      {"variable = variable replaces the first", &eq, raw(&TermManager::make_equal, x, y), x, y},
      {"term = variable replaces the variable", &eq, raw(&TermManager::make_equal, app(f, y), x), x, app(f, y)},
      {"no variable", &eq, raw(&TermManager::make_equal, app(f, x), app(g, y)), nullptr, nullptr},
      {"integer variable = real term", &eq, raw(&TermManager::make_equal, x, m.make_plus(r, r)), nullptr, nullptr},
      {"integer variable = real variable replaces the real one", &eq, raw(&TermManager::make_equal, x, r), r, x},
      {"x + y = f(x) picks y, the last summand", &poly, raw(&TermManager::make_equal, sum_xy, app(g, num(3))), y,
       nullptr},
      {"2x = 3 has no monomial with coefficient 1 or -1", &poly, raw(&TermManager::make_equal, two_x, num(3)), nullptr,
       nullptr},
      {"p <-> q", &iff, m.make_iff(p, q), p, q},
      {"not (p <-> q)", &not_iff, m.make_not(m.make_iff(p, q)), p, m.make_not(q)},
      {"p", &bconst, p, p, m.make_true()},
      {"P(x), a predicate with arguments", &bconst, app(pred, x), nullptr, nullptr},
      {"not p", &neg_bconst, m.make_not(p), p, m.make_false()},
      {"zext v8 = 300 at width 16", &zext,
       raw(&TermManager::make_equal, m.make_bv_number(300, 16), m.make_bv_zero_extend(8, v8)), v8,
       m.make_bv_number(44, 8)},
      {"sext v8 = 65535 at width 16", &sext,
       raw(&TermManager::make_equal, m.make_bv_sign_extend(8, v8), m.make_bv_number(65535, 16)), v8,
       m.make_bv_number(255, 8)},
      {"not (w1 = 0)", &diseq1, m.make_not(raw(&TermManager::make_equal, m.make_bv_number(0, 1), w1)), w1,
       m.make_bv_number(1, 1)},
      {"not (1 = w1)", &diseq1, m.make_not(raw(&TermManager::make_equal, m.make_bv_number(1, 1), w1)), w1,
       m.make_bv_number(0, 1)},
      {"not (v8 = 0) is wider than 1 bit", &diseq1,
       m.make_not(raw(&TermManager::make_equal, m.make_bv_number(0, 8), v8)), nullptr, nullptr},
      {"all bits of v8 selected", &select,
       raw(&TermManager::make_equal, ext_all, m.make_bv_number(9, 8)), v8,
       m.make_bv_number(9, 8)},
      {"bit 0 of v8 selected", &select, raw(&TermManager::make_equal, ext_lo, m.make_bv_number(1, 1)), v8, nullptr},
      {"bits 5..2 of v8 selected", &select, raw(&TermManager::make_equal, ext_mid, m.make_bv_number(6, 4)), v8,
       nullptr},
  };
  for (const Row& row : rows) {
    ToplevelPropagator prop(&m, nullptr, false);
    const Term* t = nullptr;
    const Term* v = nullptr;
    bool keep = true;
    bool got = (*row.rule)(&prop, &m, row.atom, t, v, keep);
    EXPECT_EQ(got, row.term != nullptr) << row.what;
    if (!got || !row.term) continue;
    EXPECT_FALSE(keep) << row.what;
    EXPECT_EQ(t, row.term) << row.what << ": " << t->to_str();
    if (row.value) {
      EXPECT_EQ(v, row.value) << row.what << ": " << v->to_str();
    }
  }

  // The value of the polynomial rule: (-1 * x) + f(3), as built.
  ToplevelPropagator prop(&m, nullptr, false);
  const Term* t = nullptr;
  const Term* v = nullptr;
  ASSERT_TRUE(poly(&prop, &m, raw(&TermManager::make_equal, sum_xy, app(g, num(3))), t, v));
  ASSERT_EQ(m.get_tag(v->symbol), zolv::SymbolTag::PLUS);
  EXPECT_EQ(v->get_child(1), app(g, num(3)));
  const Term* prod = v->get_child(0);
  ASSERT_EQ(m.get_tag(prod->symbol), zolv::SymbolTag::TIMES);
  EXPECT_EQ(prod->get_child(0), num(-1));
  EXPECT_EQ(prod->get_child(1), x);

  // Coefficient -1 on the last summand: y - x = r gives x = y + (-1 * r).
  m.enable_simplifications(false);
  const Term* y_minus_x = m.make_plus(y, m.make_times(num(-1), x));
  m.enable_simplifications(true);
  ASSERT_TRUE(poly(&prop, &m, raw(&TermManager::make_equal, y_minus_x, app(g, num(3))), t, v));
  EXPECT_EQ(t, x);
  ASSERT_EQ(m.get_tag(v->symbol), zolv::SymbolTag::PLUS);
  EXPECT_EQ(v->get_child(0), y);
  ASSERT_EQ(m.get_tag(v->get_child(1)->symbol), zolv::SymbolTag::TIMES);
  EXPECT_EQ(v->get_child(1)->get_child(0), num(-1));
  EXPECT_EQ(v->get_child(1)->get_child(1), app(g, num(3)));

  // Fresh parts of the selection rule: only an upper part for bit 0, both
  // for bits 5..2, named after the extraction term and reused.
  auto fresh = [&](const Term* ext, unsigned long hi, unsigned long lo) {
    return std::string(".ruw") + std::to_string(ext->id) + "_" + std::to_string(hi) + "_" + std::to_string(lo);
  };
  ASSERT_TRUE(select(&prop, &m, raw(&TermManager::make_equal, ext_lo, m.make_bv_number(1, 1)), t, v));
  const zolv::Symbol* upper = m.get_signature()->get_symbol(fresh(ext_lo, 7, 1));
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(v, m.make_bv_concat(m.make_constant(upper), m.make_bv_number(1, 1)));
  ASSERT_TRUE(select(&prop, &m, raw(&TermManager::make_equal, ext_mid, m.make_bv_number(6, 4)), t, v));
  const zolv::Symbol* hi = m.get_signature()->get_symbol(fresh(ext_mid, 7, 6));
  const zolv::Symbol* lo = m.get_signature()->get_symbol(fresh(ext_mid, 1, 0));
  ASSERT_TRUE(hi && lo);
  EXPECT_EQ(v, m.make_bv_concat(m.make_bv_concat(m.make_constant(hi), m.make_bv_number(6, 4)), m.make_constant(lo)));
  const Term* again = nullptr;
  ASSERT_TRUE(select(&prop, &m, raw(&TermManager::make_equal, ext_mid, m.make_bv_number(6, 4)), t, again));
  EXPECT_EQ(again, v);
}

// A read at a numeral is replaced by the other side only when that side
// reads no array anywhere, shared subterms included.
TEST_F(TopFixture, ArrayReadRuleRefusesSidesThatRead)
{
  const zolv::DataType* A = m.get_array_type(I, I);
  const Term* a = var("a", A);
  const Term* rd = m.make_array_read(a, num(1));
  // A diamond of depth 6: each level reaches the one below twice.
  auto diamond = [&](const Term* leaf) {
    const Term* t = leaf;
    for (int k = 0; k < 6; ++k) t = m.make_plus(app(f, t), app(g, t));
    return t;
  };
  struct Row {
    const char* what;
    const Term* atom;
    bool replaced;
  };
  const Row rows[] = {
      {"read = shared term without reads", raw(&TermManager::make_equal, rd, diamond(x)), true},
      {"shared term without reads = read", raw(&TermManager::make_equal, diamond(y), rd), true},
      {"a read at the bottom of a shared term", raw(&TermManager::make_equal, rd, diamond(m.make_array_read(a, x))),
       false},
      {"a read beside a shared term", raw(&TermManager::make_equal, rd,
                                          m.make_plus(diamond(x), m.make_array_read(a, num(2)))), false},
      {"read at a variable", raw(&TermManager::make_equal, m.make_array_read(a, x), diamond(y)), false},
  };
  zolv::tpsubst::ArrayReadEqSubst rule;
  for (const Row& row : rows) {
    ToplevelPropagator prop(&m, nullptr, false);
    const Term* t = nullptr;
    const Term* v = nullptr;
    bool keep = false;
    EXPECT_EQ(rule(&prop, &m, row.atom, t, v, keep), row.replaced) << row.what;
    EXPECT_TRUE(keep) << row.what;
    if (row.replaced) {
      EXPECT_EQ(t, rd) << row.what;
      EXPECT_EQ(v, row.atom->get_child(t == row.atom->get_child(0) ? 1 : 0)) << row.what;
    }
  }
}

// --- The propagator -------------------------------------------------------------

struct Prop {
  zolv::RewriteStack stack;
  ToplevelPropagator prop;
  explicit Prop(TermManager* m, bool rules = true) : prop(m, &stack, true)
  {
    if (rules) zolv::tpsubst::register_standard_substitutions(&prop);
  }
};

// Every section of a propagator's log at verbosity 2, kept as text.
struct PropLog {
  zolv::Logger logger;
  std::ostringstream out;
  explicit PropLog(ToplevelPropagator& prop)
  {
    logger.set_out(&out);
    logger.set_verbosity(2);
    logger.enable_all_sections(true);
    prop.set_logger(&logger);
  }
  std::string str() const { return out.str(); }
};

TEST_F(TopFixture, ProtectedSidesAreNeverReplaced)
{
  {
    Prop P(&m);
    P.prop.set_protected(x);
    EXPECT_EQ(P.prop(m.make_equal(x, y), 0), m.make_true());
    EXPECT_EQ(P.prop.get_substitution(x), nullptr);
    EXPECT_EQ(P.prop.get_substitution(y), x);
  }
  {
    Prop P(&m);
    P.prop.set_protected(x);
    P.prop.set_protected(y);
    const Term* e = m.make_equal(x, y);
    EXPECT_EQ(P.prop(e, 0), e);
    EXPECT_FALSE(P.prop.is_substituted(x) || P.prop.is_substituted(y));
  }
  {
    // A protected variable may appear in the values of others.
    Prop P(&m);
    P.prop.set_protected(x);
    const Term* f1 = m.make_and(m.make_equal(x, num(3)), m.make_equal(y, app(f, x)));
    const Term* out = P.prop(f1, 0);
    EXPECT_EQ(P.prop.get_substitution(y), app(f, x));
    EXPECT_EQ(out, m.make_equal(x, num(3)));
  }
}

TEST_F(TopFixture, IterationsStopAtTheLimitOrWhenNothingChanges)
{
  // p <-> (q and P(x)), then p: the first iteration leaves (q and P(x)),
  // whose constant q the second iteration takes (P(x) has arguments).
  const Term* px = app(pred, x);
  const Term* f1 = m.make_and(m.make_iff(p, m.make_and(q, px)), p);
  for (int limit : {1, 0, -1}) {
    Prop P(&m);
    const Term* out = P.prop(f1, limit);
    if (limit == 1) {
      EXPECT_EQ(out, m.make_and(q, px));
      EXPECT_EQ(P.prop.get_substitution(q), nullptr);
    } else {
      EXPECT_EQ(out, px) << "limit " << limit;
      EXPECT_EQ(P.prop.get_substitution(q), m.make_true());
      EXPECT_EQ(P.prop.get_substitution(p), m.make_true());
    }
  }
  // Without rules only the existing substitutions (none) apply.
  Prop none(&m, false);
  EXPECT_EQ(none.prop(f1, 0), f1);
}

TEST_F(TopFixture, SelfDependentAndCyclicCandidatesAreErased)
{
  {
    // x = f(x): the candidate depends on itself; the atom stays.
    Prop P(&m);
    const Term* e = m.make_equal(x, app(f, x));
    EXPECT_EQ(P.prop(e, 0), e);
    EXPECT_EQ(P.prop.get_substitution(x), nullptr);
  }
  {
    // x = f(y) and y = g(x): the candidate of the atom examined second is
    // erased, the first takes a value that mentions the erased one.
    Prop P(&m);
    const Term* ex = m.make_equal(x, app(f, y));
    const Term* ey = m.make_equal(y, app(g, x));
    const Term* f1 = m.make_and(ex, ey);
    bool x_first = f1->get_child(0) == ex;
    const Term* out = P.prop(f1, 0);
    const Term* kept = x_first ? x : y;
    const Term* erased = x_first ? y : x;
    EXPECT_EQ(P.prop.get_substitution(kept), x_first ? app(f, y) : app(g, x));
    EXPECT_EQ(P.prop.get_substitution(erased), nullptr);
    EXPECT_EQ(out, x_first ? m.make_equal(y, app(g, app(f, y))) : m.make_equal(x, app(f, app(g, x))));
  }
}

TEST_F(TopFixture, OnlyConjunctionsAreDescendedAndTheFirstDefinitionWins)
{
  Prop P(&m);
  const Term* below_or = m.make_or(m.make_equal(x, num(1)), p);
  EXPECT_EQ(P.prop(below_or, 0), below_or);
  EXPECT_FALSE(P.prop.is_substituted(x));
  // Two definitions of y: the second becomes 1 = 2, false.
  const Term* two = m.make_and(m.make_equal(y, num(1)), m.make_equal(y, num(2)));
  const Term* first = two->get_child(0) == m.make_equal(y, num(1)) ? num(1) : num(2);
  EXPECT_EQ(P.prop(two, 0), m.make_false());
  EXPECT_EQ(P.prop.get_substitution(y), first);
}

TEST_F(TopFixture, LaterCallsSeeEarlierSubstitutionsAndPopsUndoThem)
{
  Prop P(&m);
  const Term* px = app(pred, x);
  // x is known from the first call; the second eliminates it and carries
  // the equation.
  EXPECT_EQ(P.prop(m.make_or(px, p), 0), m.make_or(px, p));
  P.stack.push_backtrack_point();
  P.prop.push_backtrack_point();
  const Term* out = P.prop(m.make_equal(x, num(4)), 0);
  EXPECT_EQ(P.prop.get_substitution(x), num(4));
  EXPECT_EQ(out, m.make_equal(x, num(4)));
  // A later call gets x replaced before its own candidate search.
  EXPECT_EQ(P.prop(m.make_or(app(pred, x), q), 0), m.make_or(app(pred, num(4)), q));
  P.stack.pop_backtrack_point();
  P.prop.pop_backtrack_point();
  EXPECT_EQ(P.prop.get_substitution(x), nullptr);
  EXPECT_EQ(P.prop(m.make_or(px, q), 0), m.make_or(px, q));
}

// An unrolling's pattern: each bound meets a frame's variable first, then
// defines it from the frame before, and substitutes the oldest variable
// inside a backtrack point that is popped again. Every later call must see
// exactly the substitutions in force, with images of earlier calls kept.
TEST_F(TopFixture, ImagesFollowEverySubstitutionAddedOrUndoneAcrossCalls)
{
  Prop P(&m);
  std::vector<const Term*> u;
  for (int i = 0; i <= 4; ++i) u.push_back(var("u" + std::to_string(i), I));
  auto chain = [&](const Term* base, int n) {
    for (int k = 0; k < n; ++k) base = app(f, base);
    return base;
  };
  auto query = [&](const Term* t) { return m.make_or(app(pred, t), q); };
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(P.prop(query(u[i]), 0), query(u[i])) << i;
    EXPECT_EQ(P.prop(query(u[i - 1]), 0), query(chain(u[0], i - 1))) << i;
    P.prop(m.make_equal(u[i], app(f, u[i - 1])), 0);
    EXPECT_EQ(P.prop.get_substitution(u[i]), chain(u[0], i)) << i;
    EXPECT_EQ(P.prop(query(u[i]), 0), query(chain(u[0], i))) << i;
    P.stack.push_backtrack_point();
    P.prop.push_backtrack_point();
    P.prop(m.make_equal(u[0], num(i)), 0);
    EXPECT_EQ(P.prop(query(u[i]), 0), query(chain(num(i), i))) << i;
    P.stack.pop_backtrack_point();
    P.prop.pop_backtrack_point();
    EXPECT_EQ(P.prop.get_substitution(u[0]), nullptr) << i;
    EXPECT_EQ(P.prop(query(u[i]), 0), query(chain(u[0], i))) << i;
  }
}

// A latch that keeps its value: each bound equates a new frame's variable
// with the one before, which earlier formulas hold. The new one goes to the
// oldest, so no substitution is made again and none carries an equation; a
// value given to the oldest inside a point reaches every frame and leaves
// them all with the pop.
TEST_F(TopFixture, AnUnrolledCopyChainKeepsItsOldestVariable)
{
  Prop P(&m);
  PropLog log(P.prop);
  std::vector<const Term*> u{var("c0", I)};
  auto query = [&](const Term* t) { return m.make_or(app(pred, t), q); };
  EXPECT_EQ(P.prop(query(u[0]), 0), query(u[0]));
  for (int i = 1; i <= 6; ++i) {
    u.push_back(var("c" + std::to_string(i), I));
    EXPECT_EQ(P.prop(m.make_equal(u[i], u[i - 1]), 0), m.make_true()) << i;
    EXPECT_EQ(P.prop(query(u[i]), 0), query(u[0])) << i;
    P.stack.push_backtrack_point();
    P.prop.push_backtrack_point();
    P.prop(m.make_equal(u[0], num(i)), 0);
    for (int j = 0; j <= i; ++j) EXPECT_EQ(P.prop(query(u[j]), 0), query(num(i))) << i << " " << j;
    P.stack.pop_backtrack_point();
    P.prop.pop_backtrack_point();
    EXPECT_EQ(P.prop.get_substitution(u[0]), nullptr) << i;
    for (int j = 1; j <= i; ++j) EXPECT_EQ(P.prop.get_substitution(u[j]), u[0]) << i << " " << j;
  }
  EXPECT_EQ(log.str().find("BAD:"), std::string::npos) << log.str();
  // Between two new variables the first argument still goes.
  Prop Q(&m);
  Q.prop(m.make_equal(x, y), 0);
  EXPECT_EQ(Q.prop.get_substitution(m.make_equal(x, y)->get_child(0)), m.make_equal(x, y)->get_child(1));
}

// A tableau's obligations, unrolled: each new frame defines the variables
// of the frame before, which earlier formulas hold, over its own new ones.
// Such a variable keeps its equation and stays in every later formula (a
// substitution would grow every earlier frame's image at each new one); a
// held variable defined over held variables only, or by a constant, still
// goes.
TEST_F(TopFixture, AHeldVariableDefinedOverNewOnesStaysInPlace)
{
  Prop P(&m);
  std::vector<const Term*> a, e;
  for (int i = 0; i <= 4; ++i) {
    a.push_back(var("a" + std::to_string(i), B));
    e.push_back(var("e" + std::to_string(i), B));
  }
  EXPECT_EQ(P.prop(m.make_or(a[0], p), 0), m.make_or(a[0], p));
  for (int i = 1; i <= 4; ++i) {
    const Term* def = m.make_iff(a[i - 1], m.make_not(m.make_or(e[i], m.make_not(a[i]))));
    EXPECT_EQ(P.prop(def, 0), def) << i;
    EXPECT_EQ(P.prop.get_substitution(a[i - 1]), nullptr) << i;
    for (int j = 0; j < i; ++j) EXPECT_EQ(P.prop(m.make_or(a[j], q), 0), m.make_or(a[j], q)) << i << " " << j;
  }
  // c over d and p, all three held: c goes, its equation kept beside the
  // formula.
  const Term* c = var("c", B);
  const Term* d = var("d", B);
  EXPECT_EQ(P.prop(m.make_or(c, d), 0), m.make_or(c, d));
  const Term* value = m.make_not(m.make_or(d, p));
  EXPECT_EQ(P.prop(m.make_iff(c, value), 0), m.make_iff(c, value));
  EXPECT_EQ(P.prop.get_substitution(c), value);
  EXPECT_EQ(P.prop(m.make_or(c, q), 0), m.make_or(value, q));
  // A held variable given a constant goes as well.
  P.prop(a[4], 0);
  EXPECT_EQ(P.prop.get_substitution(a[4]), m.make_true());
}

// Random definitions and queries over nested points: every query's answer
// is the answer of a propagator that saw only the formulas still in force,
// without points, whatever images the points made, dropped or kept.
TEST_F(TopFixture, AfterAnyPopsAnswersAreThoseOfTheFormulasInForce)
{
  std::vector<const Term*> u;
  for (int i = 0; i < 7; ++i) u.push_back(var("u" + std::to_string(i), I));
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Prop P(&m);
    std::vector<std::pair<const Term*, int>> in_force;  // formula, depth
    int depth = 0;
    for (int step = 0; step < 40; ++step) {
      const int op = below(6);
      if (op == 0 && depth < 3) {
        P.stack.push_backtrack_point();
        P.prop.push_backtrack_point();
        ++depth;
      } else if (op == 1 && depth > 0) {
        P.stack.pop_backtrack_point();
        P.prop.pop_backtrack_point();
        --depth;
        while (!in_force.empty() && in_force.back().second > depth) in_force.pop_back();
      } else if (op <= 3) {
        const int i = 1 + below(6);
        const Term* def = below(3) == 0 ? num(below(4)) : app(f, u[static_cast<std::size_t>(below(i))]);
        const Term* d = m.make_equal(u[static_cast<std::size_t>(i)], def);
        P.prop(d, 0);
        in_force.emplace_back(d, depth);
      } else {
        const Term* t = u[static_cast<std::size_t>(below(7))];
        if (below(2)) t = app(g, m.make_plus(t, u[static_cast<std::size_t>(below(7))]));
        const Term* query = m.make_or(app(pred, t), q);
        const Term* got = P.prop(query, 0);
        Prop fresh(&m);
        for (const auto& e : in_force) fresh.prop(e.first, 0);
        EXPECT_EQ(got, fresh.prop(query, 0)) << "seed " << seed << " step " << step;
        in_force.emplace_back(query, depth);
      }
    }
  }
}

// The dense map with a log, against a plain map copied at every mark:
// puts, clears from random ids (some dropping most of the map, which sets
// the map aside), nested marks and undos, marks taken right before and
// right after a drop; every term's value and the size agree at each step.
TEST_F(TopFixture, DenseMapUndoGivesBackTheMapOfEveryMark)
{
  std::vector<const Term*> terms;
  for (int i = 0; i < 60; ++i) terms.push_back(var("d" + std::to_string(i), I));
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    zolv::DenseTermMap map;
    zolv::DenseTermMap::Log log;
    map.set_log(&log);
    std::map<const Term*, const Term*> model;
    std::vector<std::pair<std::size_t, std::map<const Term*, const Term*>>> marks;
    auto agree = [&](int step) {
      ASSERT_EQ(map.size(), model.size()) << "seed " << seed << " step " << step;
      for (const Term* t : terms) {
        auto it = model.find(t);
        ASSERT_EQ(map.get(t), it == model.end() ? nullptr : it->second) << "seed " << seed << " step " << step;
      }
    };
    for (int step = 0; step < 300; ++step) {
      const std::size_t op = below(10);
      if (op < 5) {
        const Term* t = terms[below(terms.size())];
        const Term* v = terms[below(terms.size())];
        map.put(t, v);
        model[t] = v;
      } else if (op < 7) {
        // Mostly low ids: most of the map goes.
        const std::uint64_t from = terms[below(op == 5 ? 8 : terms.size())]->id;
        map.clear_from(from);
        for (auto it = model.begin(); it != model.end();) it = it->first->id >= from ? model.erase(it) : std::next(it);
      } else if (op < 9 && marks.size() < 6) {
        marks.emplace_back(log.size(), model);
      } else if (!marks.empty()) {
        const std::size_t k = below(marks.size());
        map.undo_to(marks[k].first);
        model = marks[k].second;
        marks.resize(k);
      }
      agree(step);
    }
  }
}

// Answers a fixed substitution for every equation: makes the propagator
// meet a term that is already substituted.
class AlwaysX : public ToplevelPropagator::subst_check_fun {
 public:
  AlwaysX(const Term* x, const Term* v) : d_x(x), d_v(v) {}
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator*, TermManager*, const Term*, const Term*& term, const Term*& value) override
  {
    term = d_x;
    value = d_v;
    return true;
  }

 private:
  const Term* d_x;
  const Term* d_v;
};

TEST_F(TopFixture, AResubstitutionIsReportedThroughTheLoggerOnly)
{
  Prop P(&m, false);
  P.prop.register_substitution(zolv::SymbolTag::EQ, new AlwaysX(x, num(5)));
  PropLog log(P.prop);
  P.prop(m.make_equal(y, num(1)), 0);
  ::testing::internal::CaptureStdout();
  P.prop(m.make_equal(y, num(2)), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(log.str().find("TOPLEVELPROP - BAD: x"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("TOPLEVELPROP - PREVIOUS SUBST:"), std::string::npos);
  EXPECT_NE(log.str().find("x --> 5"), std::string::npos);
}

}  // namespace
