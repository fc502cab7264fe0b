// The conflict-driven interval search and its parts: the engine on fixtures
// (answers without analysis, backjumps, restart budgets, the level-0 trail),
// the decision order and heuristics, explanations and their generalisation,
// rounding-mode equalities and lemmas, the solver's statistics; and random
// conjunctions over a tiny format under every generalisation setting, with
// verdicts, conflicts and learnt constraints judged by enumerating every
// point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <stdexcept>
#include <memory>
#include <random>

#include "unit/zolv/theory/fp/fp_cases.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/theory/fp/fpacdclengine.h"
#include "zolv/theory/fp/fpacdclsolver.h"
#include "zolv/theory/fp/fpintervalproof.h"
#include "zolv/theory/fp/fpterms.h"
#include "zolv/utils/configuration.h"

namespace {

using fp_test::fp_const;
using fp_test::Fmt;
using fp_test::rounding;
using zolv::Configuration;
using zolv::IEEEFloat;
using zolv::Term;
using zolv::TermManager;
using zolv::TheoryLit;
using zolv::acdcl::Acdcl;
using namespace zolv::fp;

const Term* var(TermManager& tm, const std::string& n, const zolv::DataType* t)
{
  return tm.make_constant(tm.make_symbol(n, t));
}

// Every part of one search, built as the solver builds them.
struct Search {
  Search(TermManager& tm, int gen, bool cheap = true, int limit = 0, bool unfair = false)
      : dom(&tm),
        trail(dom),
        ded(&logger, dom, 0),
        abd(&logger, dom, gen >= 2 ? 1 : 0, false, cheap, limit, unfair),
        deps(&tm, dom),
        order(&tm),
        decisions(dom, trail, order),
        choice(dom, trail),
        engine(&logger, dom, ded, trail, deps, decisions, abd, choice, counters)
  {
    engine.set_no_analysis(gen == 0);
    engine.set_propagation_cap(64);
  }
  ~Search()
  {
    while (!trail.bounds.empty()) trail.pop_bound();
  }
  void add(TheoryLit l)
  {
    order.tell_atom(l.atom());
    order.add_active(l);
    FpConstraint* c = new FpTLitConstraint(l);
    engine.do_add_constraint(c, engine.new_leaf(c));
  }
  bool run()
  {
    order.compute_order();
    return engine.do_search();
  }
  zolv::Logger logger;
  FpIntervalDomain dom;
  FpBoundsTrail trail;
  FpIntervalDeductionManager ded;
  FpIntervalAbductionManager abd;
  FpIntervalConstraintDepManager deps;
  FpDecDepManager order;
  FpIntervalDecisionHeuristic decisions;
  FpIntervalChoiceHeuristic choice;
  std::uint64_t counters[5] = {0, 0, 0, 0, 0};
  Acdcl engine;
};

std::vector<const FpConstraint*> leaves(const Acdcl::InternalProof* root)
{
  std::vector<const FpConstraint*> out;
  std::vector<const Acdcl::InternalProof*> stack{root};
  std::set<const Acdcl::InternalProof*> seen;
  while (!stack.empty()) {
    const Acdcl::InternalProof* p = stack.back();
    stack.pop_back();
    if (!seen.insert(p).second) continue;
    if (p->leaf) out.push_back(p->constraint);
    for (const auto* c : p->children) stack.push_back(c);
  }
  return out;
}

TEST(AcdclEngine, ConflictBeforeAnyDecisionIsNotAnalysed)
{
  for (int gen : {0, 2}) {
    TermManager tm;
    const zolv::DataType* F = tm.get_fp_type(8, 23);
    const Term* x = var(tm, "x", F);
    const Term* y = var(tm, "y", F);
    Search s(tm, gen);
    s.add(TheoryLit(tm.make_fp_lt(x, y), false));
    s.add(TheoryLit(tm.make_fp_isnan(x), false));
    EXPECT_FALSE(s.run());
    EXPECT_EQ(s.counters[Acdcl::S_DECISIONS], 0u);
    EXPECT_EQ(s.counters[Acdcl::S_CONFLICTS], 0u) << "the initial propagation's conflict is not counted";
    if (gen == 0) {
      EXPECT_EQ(s.engine.get_unsat_proof(), nullptr);
    } else {
      ASSERT_NE(s.engine.get_unsat_proof(), nullptr);
      EXPECT_EQ(leaves(s.engine.get_unsat_proof()).size(), 2u) << "both literals are needed";
    }
  }
}

// x + y < x with 0 < y in binary16 takes thousands of conflicts (stopped at
// 130 here): the restarts come after 10, 15, 22, 33, 49 conflicts of their periods, keep
// the level-0 trail, single-bound learnt constraints go to level 0 (also
// where the negated decisions merge into one bound), and without analysis
// every other learnt constraint negates the decisions and the search goes
// back one level.
TEST(AcdclEngine, LearningBackjumpsAndRestarts)
{
  for (int gen : {0, 2}) {
    TermManager tm;
    const Fmt f{5, 10};
    const Term* x = var(tm, "x", tm.get_fp_type(5, 10));
    const Term* y = var(tm, "y", tm.get_fp_type(5, 10));
    Search s(tm, gen);
    s.add(TheoryLit(tm.make_fp_lt(tm.make_fp_add(rounding(tm, 0), x, y), x), false));
    s.add(TheoryLit(tm.make_fp_lt(fp_const(tm, f, 0), y), false));
    std::vector<std::uint64_t> restarts_at;
    std::vector<FpBoundElement> root;
    std::size_t level_before = 0, learnt_size = 0;
    std::vector<std::string> problems;
    Acdcl::Hooks h;
    h.on_learnt = [&](const FpBoundsConstraint& c) {
      level_before = s.engine.decision_level();
      learnt_size = c.size();
      if (gen == 0) {
        // Negations of the decisions, newest first.
        std::vector<std::string> want;
        for (std::size_t k = level_before; k-- > 0;) {
          FpBoundElement d = *s.trail.bounds[s.engine.get_level_starts()[k]];
          d.value.packed_next(!d.is_lower());
          d.lit ^= 1;
          want.push_back(d.to_str());
        }
        std::vector<std::string> got;
        for (const FpBoundElement& e : c) got.push_back(e.to_str());
        if (got.size() > want.size() || got.empty() || got[0] != want[0]) problems.push_back("learnt " + c.to_str());
        for (const std::string& g : got)
          if (std::find(want.begin(), want.end(), g) == want.end()) problems.push_back("not a decision: " + g);
      }
    };
    h.on_conflict = [&]() {
      const std::size_t now = s.engine.decision_level();
      if (learnt_size == 1 && now != 0) problems.push_back("a single bound did not go to level 0");
      if (gen == 0 && learnt_size != 1 && now != (level_before <= 1 ? 0 : level_before - 1))
        problems.push_back("not one level back");
      if (root.empty())
        for (std::size_t i = 0; i < s.choice.root_size; ++i) root.push_back(*s.trail.bounds[i]);
      if (s.counters[Acdcl::S_CONFLICTS] >= 130) throw std::runtime_error("enough");
    };
    h.on_restart = [&]() {
      restarts_at.push_back(s.counters[Acdcl::S_CONFLICTS]);
      if (s.trail.bounds.size() < root.size()) problems.push_back("level 0 lost");
      for (std::size_t i = 0; i < root.size() && i < s.trail.bounds.size(); ++i)
        if (s.trail.bounds[i]->to_str() != root[i].to_str()) problems.push_back("level 0 changed");
    };
    s.engine.set_hooks(h);
    EXPECT_THROW(s.run(), std::runtime_error);
    EXPECT_TRUE(problems.empty()) << gen << ": " << (problems.empty() ? "" : problems[0]);
    ASSERT_EQ(restarts_at.size(), 5u) << gen << ": " << s.counters[Acdcl::S_CONFLICTS] << " conflicts";
    const std::uint64_t budgets[] = {10, 15, 22, 33, 49, 73, 109};
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < restarts_at.size() && i < 7; ++i) {
      total += budgets[i];
      EXPECT_EQ(restarts_at[i], total) << "restart " << i;
    }
  }
}

// x = -x * (x / x) holds only at NaN (x / x is NaN at the zeros and the
// infinities and 1 elsewhere, and -x is not a nonzero x), where x + x is
// not zero: unsat over the 32 values of the (2, 2) format. At
// x = -0 the constraint deduces x <= NaN, emptying an interval whose lower
// bound another level set; the learnt constraint must not be the negation
// of that deduction, which an earlier level already holds (x > NaN): the
// search then took the same decisions into the same conflict, endlessly.
TEST(AcdclEngine, DeducedImplicationPointsAlreadyNegatedAreResolved)
{
  for (int gen : {1, 2, 3}) {
    TermManager tm;
    zolv::StdTermSimplifier simp{&tm};
    tm.set_simplifier(&simp);
    const Term* x = var(tm, "x", tm.get_fp_type(2, 2));
    const Term* e =
        tm.make_fp_mul(rounding(tm, 3), tm.make_fp_neg(x), tm.make_fp_div(rounding(tm, 0), x, x));
    Search s(tm, gen);
    s.add(TheoryLit(tm.make_fp_iszero(tm.make_fp_add(rounding(tm, 4), x, x)), false));
    s.add(TheoryLit(tm.make_equal(x, e), false));
    Acdcl::Hooks h;
    h.on_conflict = [&]() {
      if (s.counters[Acdcl::S_CONFLICTS] >= 200) throw std::runtime_error("200 conflicts over 32 values");
    };
    s.engine.set_hooks(h);
    bool sat = true;
    EXPECT_NO_THROW(sat = s.run()) << "generalisation " << gen;
    EXPECT_FALSE(sat) << "generalisation " << gen;
  }
}

TEST(AcdclEngine, SatisfiableSearchLeavesNoEmptyLevel)
{
  TermManager tm;
  const Fmt f{5, 10};
  const Term* x = var(tm, "x", tm.get_fp_type(5, 10));
  const Term* y = var(tm, "y", tm.get_fp_type(5, 10));
  Search s(tm, 2);
  s.add(TheoryLit(tm.make_fp_lt(x, y), false));
  s.add(TheoryLit(tm.make_fp_lt(fp_const(tm, f, 0x3C00), x), false));
  ASSERT_TRUE(s.run());
  ASSERT_GT(s.engine.decision_level(), 0u);
  for (std::size_t st : s.engine.get_level_starts()) {
    ASSERT_LT(st, s.trail.bounds.size());
    EXPECT_EQ(s.engine.get_reasons()[st], nullptr) << "every level starts with its decision";
  }
  EXPECT_TRUE(s.trail.get_interval(x).singleton());
  EXPECT_TRUE(s.trail.get_interval(y).singleton());
}

TEST(AcdclHeuristics, FreshVariableSplitsNaNThenTriesTheInfinitiesThenMidPoints)
{
  TermManager tm;
  const Fmt f{5, 10};
  const Term* x = var(tm, "x", tm.get_fp_type(5, 10));
  FpIntervalDomain dom(&tm);
  FpBoundsTrail trail(dom);
  FpDecDepManager order(&tm);
  order.tell_atom(tm.make_fp_isnan(x));
  order.compute_order();
  FpIntervalDecisionHeuristic h(dom, trail, order);
  const IEEEFloat::format F{5, 10};
  IEEEFloat most_negative = IEEEFloat::minus_inf(F), largest = IEEEFloat::plus_inf(F);
  most_negative.packed_next(true);
  largest.packed_next(false);
  // NaN is split off; each infinity is then tried as the value, and the
  // search refutes it (pushed here as the bound it would learn).
  struct Step {
    FpBoundElement decision;
    bool refuted;
    FpBoundElement learnt;
  };
  const Step steps[] = {
      {FpBoundElement(true, x, IEEEFloat::minus_inf(F)), false, FpBoundElement()},
      {FpBoundElement(true, x, IEEEFloat::plus_inf(F)), true, FpBoundElement(false, x, largest)},
      {FpBoundElement(false, x, IEEEFloat::minus_inf(F)), true, FpBoundElement(true, x, most_negative)}};
  for (const Step& st : steps) {
    FpBoundElement* d = h.decide();
    ASSERT_NE(d, dom.top());
    EXPECT_EQ(d->to_str(), st.decision.to_str());
    trail.push_bound(d);
    if (!st.refuted) continue;
    EXPECT_TRUE(trail.get_interval(x).singleton()) << "an infinity is tried as one value";
    trail.pop_bound();
    trail.push_bound(dom.new_FpBoundElement(st.learnt.is_lower(), x, st.learnt.value));
  }
  // Now a mid point, on the side of bit 0 of the second draw of state 42.
  FpLcg lcg;
  lcg.draw();
  const bool lower = lcg.draw() & 1;
  FpBoundElement* d = h.decide();
  EXPECT_EQ(d->is_lower(), lower);
  EXPECT_TRUE(zolv::fp::packed_lt(most_negative, d->value) && zolv::fp::packed_lt(d->value, largest));
  trail.push_bound(d);
  // Fixed to one value, nothing is left to decide and last stays.
  trail.push_bound(dom.new_FpBoundElement(true, x, IEEEFloat::zero(F)));
  trail.push_bound(dom.new_FpBoundElement(false, x, IEEEFloat::zero(F)));
  const std::string last = h.last_decision().to_str();
  EXPECT_EQ(h.decide(), dom.top());
  EXPECT_EQ(h.last_decision().to_str(), last);
  while (!trail.bounds.empty()) trail.pop_bound();
  static_cast<void>(f);
}

TEST(AcdclHeuristics, FirstDrawPicksTheTermThenAnotherDrawThePhase)
{
  // The generator by its definition, written out here.
  std::uint64_t s = 42;
  auto draw = [&s]() {
    s = (s * 0x5DEECE66DULL + 0xB) % (std::uint64_t(1) << 48);
    return static_cast<std::uint32_t>(s >> 16);
  };
  TermManager tm;
  const zolv::DataType* T = tm.get_fp_type(5, 10);
  std::vector<const Term*> vs{var(tm, "a", T), var(tm, "b", T), var(tm, "c", T)};
  FpIntervalDomain dom(&tm);
  FpBoundsTrail trail(dom);
  FpDecDepManager order(&tm);
  for (const Term* v : vs) order.tell_atom(tm.make_fp_isnan(v));
  order.compute_order();
  const IEEEFloat::format F{5, 10};
  for (const Term* v : vs) {
    trail.push_bound(dom.new_FpBoundElement(true, v, IEEEFloat::zero(F)));
    trail.push_bound(dom.new_FpBoundElement(false, v, IEEEFloat::max_value(F)));
  }
  FpIntervalDecisionHeuristic h(dom, trail, order);
  const std::uint32_t r1 = draw(), r2 = draw();
  FpBoundElement* d = h.decide();
  EXPECT_EQ(d->term(), order.get_order()[r1 % 3]);
  EXPECT_EQ(d->is_lower(), (r2 & 1) == 1);
  // The next split takes the candidate after the last decision's term.
  trail.push_bound(d);
  FpBoundElement* e = h.decide();
  EXPECT_EQ(e->term(), order.get_order()[(r1 % 3 + 1) % 3]);
  trail.push_bound(e);
  while (!trail.bounds.empty()) trail.pop_bound();
}

TEST(AcdclHeuristics, DefinitionsOrderDecisions)
{
  TermManager tm;
  const zolv::DataType* T = tm.get_fp_type(8, 23);
  // Created so that x has the smallest id.
  const Term* x = var(tm, "x", T);
  const Term* y = var(tm, "y", T);
  const Term* z = var(tm, "z", T);
  const Term* def = tm.make_fp_equal(x, tm.make_fp_add(rounding(tm, 0), y, z));
  const Term* self = tm.make_fp_equal(y, tm.make_fp_add(rounding(tm, 0), y, z));
  struct Row {
    bool asserted;
    std::vector<const Term*> order;
    std::size_t free_end;
  };
  const Row rows[] = {{true, {y, z, x}, 2}, {false, {y, z, x}, 2}};
  for (const Row& r : rows) {
    FpDecDepManager m(&tm);
    m.tell_atom(def);
    if (r.asserted) m.add_active(TheoryLit(def, false));
    EXPECT_EQ(m.compute_order(), r.free_end);
    EXPECT_EQ(m.get_order(), r.order);
    EXPECT_EQ(m.depends_on(x, y), r.asserted);
    EXPECT_FALSE(m.depends_on(y, x));
  }
  // y = y + z defines nothing, though y counts as defined.
  FpDecDepManager m(&tm);
  m.tell_atom(self);
  m.add_active(TheoryLit(self, false));
  m.compute_order();
  EXPECT_FALSE(m.depends_on(y, z));
  EXPECT_EQ(m.get_free_prefix_end(), 1u);
  EXPECT_EQ(m.get_order().back(), y);
  // Two variables, or a rounding-mode equality, define nothing.
  FpDecDepManager n(&tm);
  n.tell_atom(tm.make_fp_equal(x, y));
  n.tell_atom(tm.make_equal(var(tm, "rm", tm.get_fprounding_type()), rounding(tm, 1)));
  EXPECT_EQ(n.compute_order(), 2u);
}

// Explanations: a learnt disjunction without generalisation, a literal's
// current bounds, and the search that drops a bound it does not need.
TEST(AcdclGeneralisation, Explanations)
{
  TermManager tm;
  const IEEEFloat::format F{8, 23};
  const Term* x = var(tm, "x", tm.get_fp_type(8, 23));
  const Term* y = var(tm, "y", tm.get_fp_type(8, 23));
  auto num = [&](double v) {
    return IEEEFloat::from_number(zolv::QNumber(static_cast<long>(v)), F, IEEEFloat::RM_NEAREST_EVEN);
  };
  struct Row {
    int mode;
    bool proof;
    bool cheap;
    std::size_t bounds;
    std::uint64_t removed;
  };
  // x < y under x >= 2, y <= 1, y >= -5: y >= -5 is not needed.
  // Aggressive relaxation also moves x >= 2 toward x > 1 (removed: at least).
  const Row rows[] = {{0, false, true, 3, 0}, {1, false, true, 2, 1}, {1, true, true, 3, 0}, {1, false, false, 2, 1}};
  for (const Row& r : rows) {
    FpIntervalDomain dom(&tm);
    FpBoundsTrail trail(dom);
    FpIntervalChoiceHeuristic choice(dom, trail);
    FpIntervalAbductionManager abd(nullptr, dom, r.mode, false, r.cheap, 0, false);
    trail.push_bound(dom.new_FpBoundElement(true, x, num(2)));
    trail.push_bound(dom.new_FpBoundElement(false, y, num(1)));
    trail.push_bound(dom.new_FpBoundElement(true, y, num(-5)));
    FpTLitConstraint c(TheoryLit(tm.make_fp_lt(x, y), false));
    std::vector<FpBoundElement*> out;
    abd.abduce(choice, trail, 2, dom.bottom(), &c, r.proof, out);
    EXPECT_EQ(out.size(), r.bounds) << r.mode << r.proof;
    if (r.cheap)
      EXPECT_EQ(abd.get_own_stats().search_generalizations, r.removed) << r.mode << r.proof;
    else
      EXPECT_GE(abd.get_own_stats().search_generalizations, r.removed);
    bool lower_y = false;
    for (FpBoundElement* e : out) {
      lower_y = lower_y || (e->term() == y && e->is_lower());
      // Still a refutation of x < y with y <= 1: x above 1.
      if (e->term() == x) {
        EXPECT_TRUE(e->is_lower() && packed_lt(num(1), e->value)) << e->to_str();
      }
      dom.release_FpBoundElement(e);
    }
    EXPECT_EQ(lower_y, r.bounds == 3);
    // A learnt disjunction x <= 1 or y >= 2 or y <= -9: explaining x <= 1
    // gives the negations of the others.
    FpBoundsConstraint d;
    d.push_back(FpBoundElement(false, x, num(1)));
    d.push_back(FpBoundElement(true, y, num(2)));
    d.push_back(FpBoundElement(false, y, num(-9)));
    FpBoundElement bound(false, x, num(1));
    out.clear();
    if (r.mode == 0) {
      abd.abduce(choice, trail, 2, &bound, &d, false, out);
      ASSERT_EQ(out.size(), 2u);
      IEEEFloat below2 = num(2), above9 = num(-9);
      below2.packed_next(false);
      above9.packed_next(true);
      EXPECT_EQ(out[0]->to_str(), FpBoundElement(false, y, below2).to_str());
      EXPECT_EQ(out[1]->to_str(), FpBoundElement(true, y, above9).to_str());
      for (FpBoundElement* e : out) dom.release_FpBoundElement(e);
    }
    while (!trail.bounds.empty()) trail.pop_bound();
  }
}

// Aggressive relaxation bisects toward the loosest limit at most limit x m
// times per candidate; toward no bound below (NaN) and toward +inf above,
// past -0, it ends with a bound that still refutes the literal.
TEST(AcdclGeneralisation, BisectionIsBoundedAndEnds)
{
  TermManager tm;
  const IEEEFloat::format F{8, 23};
  const zolv::DataType* T = tm.get_fp_type(8, 23);
  const Term* x = var(tm, "x", T);
  const Term* zero = tm.make_fp_bits_number(zolv::QNumber(0), 8, 23);
  struct Row {
    bool lower;  // x >= 100 against x < 0, or x <= -100 against 0 < x
    int limit;
  };
  const Row rows[] = {{true, 1}, {true, 3}, {true, 0}, {false, 1}, {false, 0}};
  std::uint64_t unlimited = 0, limited = 0;
  for (const Row& r : rows) {
    FpIntervalDomain dom(&tm);
    FpBoundsTrail trail(dom);
    FpIntervalChoiceHeuristic choice(dom, trail);
    FpIntervalAbductionManager abd(nullptr, dom, 1, false, false, r.limit, false);
    const IEEEFloat v = IEEEFloat::from_number(zolv::QNumber(r.lower ? 100 : -100), F, IEEEFloat::RM_NEAREST_EVEN);
    trail.push_bound(dom.new_FpBoundElement(r.lower, x, v));
    FpTLitConstraint c(TheoryLit(r.lower ? tm.make_fp_lt(x, zero) : tm.make_fp_lt(zero, x), false));
    std::vector<FpBoundElement*> out;
    abd.abduce(choice, trail, 0, dom.bottom(), &c, false, out);
    ASSERT_EQ(out.size(), 1u);
    // x >= b refutes x < 0 exactly when b is at least -0; x <= b refutes
    // 0 < x exactly when b is at most +0.
    const IEEEFloat b = out[0]->value;
    IEEEFloat minus_zero = IEEEFloat::zero(F);
    minus_zero.packed_next(false);
    if (r.lower)
      EXPECT_TRUE(packed_le(minus_zero, b) && packed_le(b, v)) << b.to_str();
    else
      EXPECT_TRUE(packed_le(b, IEEEFloat::zero(F)) && packed_le(v, b)) << b.to_str();
    const std::uint64_t attempts = abd.get_own_stats().search_attempts;
    // One candidate with two limits: the removal try, at most limit x 2
    // bisections, then the loosest limit and the steps that drop limits.
    if (r.limit > 0) {
      EXPECT_LE(attempts, 1u + 2u * r.limit + 2u) << r.limit;
    }
    if (r.limit == 1 && r.lower) limited = attempts;
    if (r.limit == 0 && r.lower) unlimited = attempts;
    dom.release_FpBoundElement(out[0]);
    while (!trail.bounds.empty()) trail.pop_bound();
  }
  EXPECT_GT(unlimited, limited) << "without a limit the bisection goes on";
}

struct Solver {
  Solver() { tm.set_simplifier(&simp); }
  TheoryLit lit(const Term* atom, bool positive = true)
  {
    EXPECT_TRUE(solver.tell_atom(atom).first) << atom->to_shallow_str();
    const TheoryLit l(atom, !positive);
    solver.assume(l);
    return l;
  }
  TermManager tm;
  zolv::StdTermSimplifier simp{&tm};
  Configuration cfg;
  FpAcdclSolver solver{&cfg.theory.fp, &tm};
};

std::vector<TheoryLit> sorted(std::vector<TheoryLit> v)
{
  std::sort(v.begin(), v.end(), [](TheoryLit a, TheoryLit b) { return a.word() < b.word(); });
  return v;
}

TEST(AcdclRounding, EqualitiesLemmasAndRetraction)
{
  Solver s;
  TermManager& tm = s.tm;
  const Fmt f{5, 10};
  const Term* rm = var(tm, "rm", tm.get_fprounding_type());
  const Term* rm2 = var(tm, "rm2", tm.get_fprounding_type());
  const Term* one = fp_const(tm, f, 0x3C00);
  const Term* tiny = fp_const(tm, f, 0x0C00);  // 2^-12: 1 + tiny > 1 only toward +inf
  const Term* up = tm.make_fp_lt(one, tm.make_fp_add(rm, one, tiny));
  const Term* up2 = tm.make_fp_le(one, tm.make_fp_add(rm, one, tiny));
  // Two atoms hold rm; one lemma for it, the clause of its equalities with
  // the constants.
  ASSERT_TRUE(s.solver.tell_atom(up).first);
  ASSERT_TRUE(s.solver.tell_atom(up2).first);
  ASSERT_TRUE(s.solver.has_lemmas());
  std::vector<TheoryLit> lemma;
  s.solver.get_lemma(lemma);
  EXPECT_FALSE(s.solver.has_lemmas());
  std::vector<TheoryLit> want;
  for (int m = 0; m < fp_test::kModes; ++m) want.push_back(TheoryLit(tm.make_equal(rm, rounding(tm, m)), false));
  EXPECT_EQ(sorted(lemma), sorted(want));
  s.solver.retract_atom(up2);
  // rm = RNE and rm = RTZ: exactly those two.
  s.solver.new_decision_level();
  TheoryLit a = s.lit(tm.make_equal(rm, rounding(tm, 0)));
  TheoryLit b = s.lit(tm.make_equal(rm, rounding(tm, 1)));
  EXPECT_FALSE(s.solver.check(false)) << "after retracting one of two atoms over rm";
  std::vector<TheoryLit> c;
  s.solver.get_conflict(c);
  EXPECT_EQ(sorted(c), sorted({a, b}));
  s.solver.cancel_until(0);
  // not (rm = RNE) fixes nothing: rm toward +inf satisfies up.
  s.solver.new_decision_level();
  s.lit(tm.make_equal(rm, rounding(tm, 0)), false);
  s.lit(up);
  ASSERT_TRUE(s.solver.check(false));
  EXPECT_EQ(s.solver.get_model_value(rm), rounding(tm, 2));
  s.solver.cancel_until(0);
  // rm = rm2 fixes no mode; rm2 = RNE then does, through rm.
  s.solver.new_decision_level();
  s.lit(tm.make_equal(rm, rm2));
  s.lit(up);
  EXPECT_TRUE(s.solver.check(false));
  TheoryLit e = s.lit(tm.make_equal(rm2, rounding(tm, 0)));
  EXPECT_FALSE(s.solver.check(false)) << "rm = rm2 = RNE rounds 1 + tiny to 1";
  s.solver.cancel_until(0);
  // With rm = RNE fixed, the conflict of the search names it.
  s.solver.new_decision_level();
  TheoryLit fix = s.lit(tm.make_equal(rm, rounding(tm, 0)));
  TheoryLit u = s.lit(up);
  EXPECT_FALSE(s.solver.check(false));
  c.clear();
  s.solver.get_conflict(c);
  EXPECT_EQ(sorted(c), sorted({fix, u}));
  static_cast<void>(e);
}

// The conflict's proof resolves every hypothesis: an empty clause.
void closed_proof(FpAcdclSolver& solver, const std::string& what)
{
  auto* p = dynamic_cast<FpIntervalProof*>(solver.get_conflict_proof());
  ASSERT_NE(p, nullptr) << what;
  std::vector<FpBoundLit> clause;
  std::string error;
  EXPECT_TRUE(fp_proof_clause(p, clause, &error)) << error << what;
  EXPECT_TRUE(clause.empty()) << what;
  p->decr_ref();
}

// A refutation that never read a mode of a fixed rounding term holds under
// every mode of it: its conflict leaves the fixing equality out, so the
// engine does not refute the same literals once for each of the five modes.
// A mode it did read stays in. With proofs too (then the proof's lemmas
// name no mode they did not read).
TEST(AcdclRounding, ConflictsNameOnlyTheModesTheSearchRead)
{
  for (bool proofs : {false, true}) {
    Solver s;
    s.cfg.proof_generation = proofs;
    TermManager& tm = s.tm;
    const Fmt f{5, 10};
    const zolv::DataType* F = tm.get_fp_type(f.e, f.m);
    const Term* x = var(tm, "x", F);
    const Term* y = var(tm, "y", F);
    const Term* rm = var(tm, "rm", tm.get_fprounding_type());
    const Term* one = fp_const(tm, f, 0x3C00);
    const Term* tiny = fp_const(tm, f, 0x0C00);
    const std::string what = proofs ? " (proofs)" : "";
    // x - y with y NaN is NaN under every mode.
    s.solver.new_decision_level();
    TheoryLit fix = s.lit(tm.make_equal(rm, rounding(tm, 1)));
    TheoryLit a = s.lit(tm.make_fp_isnan(tm.make_fp_sub(rm, x, y)), false);
    TheoryLit b = s.lit(tm.make_fp_isnan(y));
    EXPECT_FALSE(s.solver.check(false)) << what;
    std::vector<TheoryLit> c;
    s.solver.get_conflict(c);
    EXPECT_EQ(sorted(c), sorted({a, b})) << what;
    if (proofs) closed_proof(s.solver, what);
    s.solver.cancel_until(0);
    // 1 + tiny > 1 only toward +inf: the mode is read, and named.
    s.solver.new_decision_level();
    fix = s.lit(tm.make_equal(rm, rounding(tm, 1)));
    TheoryLit u = s.lit(tm.make_fp_lt(one, tm.make_fp_add(rm, one, tiny)));
    EXPECT_FALSE(s.solver.check(false)) << what;
    c.clear();
    s.solver.get_conflict(c);
    EXPECT_EQ(sorted(c), sorted({fix, u})) << what;
    if (proofs) closed_proof(s.solver, what);
    s.solver.cancel_until(0);
  }
}

TEST(AcdclSolver, StatisticsNamesAndInitialConflicts)
{
  Solver s;
  TermManager& tm = s.tm;
  const zolv::DataType* F = tm.get_fp_type(8, 23);
  const Term* x = var(tm, "x", F);
  const Term* y = var(tm, "y", F);
  s.lit(tm.make_fp_lt(x, y));
  s.lit(tm.make_fp_isnan(x));
  EXPECT_FALSE(s.solver.check(false));
  const char* names[] = {"acdcl decisions",
                         "acdcl conflicts",
                         "acdcl propagations",
                         "acdcl learnts",
                         "acdcl restarts",
                         "interval propagation calls",
                         "interval propagation attempts",
                         "interval propagations",
                         "conflict generalization calls",
                         "conflict search generalization attempts",
                         "conflict search generalizations",
                         "conflict syntactic generalizations",
                         "conflict generalization time",
                         "order cycles",
                         "bit-level checks"};
  const auto stats = s.solver.get_stats();
  ASSERT_EQ(stats.size(), 15u);
  for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(stats[i].first, names[i]);
  EXPECT_EQ(stats[14].second, "0") << "the search refuted it alone";
  EXPECT_EQ(stats[1].second, "0") << "the initial propagation's conflict is not counted";
  EXPECT_NE(stats[5].second, "0");
  EXPECT_NE(stats[12].second.find('.'), std::string::npos);
  EXPECT_EQ(stats[12].second.size() - stats[12].second.find('.'), 4u) << "three decimals";
  // The conflict is logged under "FP - ".
  std::ostringstream text;
  zolv::Logger logger;
  logger.set_out(&text);
  logger.set_verbosity(2);
  logger.enable_section("FP");
  s.solver.set_logger(&logger);
  std::vector<TheoryLit> c;
  s.solver.get_conflict(c);
  EXPECT_NE(text.str().find("FP - conflict: "), std::string::npos) << text.str();
}

// Random conjunctions over x, y of the (2, 2) format under every
// generalisation setting: verdicts and conflicts against every point, and
// every learnt constraint of a search without rounding variables holds at
// every point that satisfies the literals.
using TinyConjunctions = fp_test::TinyFormulas;

using fp_test::tiny_values;

bool holds_all(TermManager& tm, const std::vector<TheoryLit>& lits, const Term* r, int mode,
               const zolv::hsh::HashMap<const Term*, IEEEFloat>& point)
{
  for (TheoryLit l : lits) {
    const Term* t = tm.substitute(l.atom(), {r}, {rounding(tm, mode)});
    const Term* v = zolv::fp::evaluate_with_model(&tm, point, t);
    if (v != tm.make_true() && v != tm.make_false()) {
      ADD_FAILURE() << "cannot evaluate " << t->to_str();
      return false;
    }
    if ((v == tm.make_true()) == l.is_negated()) return false;
  }
  return true;
}

// Propagation of sums whose inverse step crosses zero: with y = +0 the sum
// y + -y is +0, which every atom here admits (judged by evaluation).
TEST(AcdclPropagation, SignedZeroSumsKeepTheirValue)
{
  TermManager tm;
  zolv::StdTermSimplifier simp{&tm};
  tm.set_simplifier(&simp);
  const Fmt f{2, 2};
  const Term* x = var(tm, "x", tm.get_fp_type(2, 2));
  const Term* y = var(tm, "y", tm.get_fp_type(2, 2));
  const Term* pz = fp_const(tm, f, 0);
  const Term* mz = fp_const(tm, f, 16);
  const std::vector<IEEEFloat> vals = tiny_values();
  const Term* c2 = tm.make_fp_le(mz, tm.make_fp_add(rounding(tm, 0), y, tm.make_fp_neg(y)));
  const Term* c3 = tm.make_fp_le(pz, tm.make_fp_add(rounding(tm, 1), y, tm.make_fp_neg(y)));
  const Term* c4 = tm.make_fp_le(mz, tm.make_fp_add(rounding(tm, 1), y, x));
  const Term* c5 = tm.make_fp_le(mz, tm.make_fp_sub(rounding(tm, 1), y, y));
  const Term* c6 = tm.make_fp_le(mz, tm.make_fp_add(rounding(tm, 1), x, y));
  const Term* c7 = tm.make_fp_isnan(tm.make_fp_add(rounding(tm, 1), y, tm.make_fp_neg(y)));
  const Term* c8 = tm.make_fp_le(mz, tm.make_fp_add(rounding(tm, 1), y, tm.make_fp_neg(y)));
  for (TheoryLit l : {TheoryLit(c8, false), TheoryLit(c2, false), TheoryLit(c3, false), TheoryLit(c4, false),
                      TheoryLit(c5, false), TheoryLit(c6, false), TheoryLit(c7, true)}) {
    for (std::size_t i = 0; i < 1; ++i)
      for (std::size_t j = 1; j < 2; ++j) {
        for (std::size_t k = 1; k < 2; ++k)
          for (std::size_t m = 1; m < 2; ++m) {
            zolv::Logger logger;
            FpIntervalDomain dom(&tm);
            FpBoundsTrail trail(dom);
            FpIntervalDeductionManager ded(&logger, dom, 0);
            trail.push_bound(dom.new_FpBoundElement(true, x, vals[i]));
            trail.push_bound(dom.new_FpBoundElement(false, x, vals[j]));
            trail.push_bound(dom.new_FpBoundElement(true, y, vals[k]));
            trail.push_bound(dom.new_FpBoundElement(false, y, vals[m]));
            FpTLitConstraint c(l);
            std::vector<FpBoundElement*> out;
            const bool ok = ded.deduce(trail, &c, out);
            // Points of the box satisfying l, and whether each is kept.
            bool any = false;
            std::string lost;
            zolv::hsh::HashMap<const Term*, IEEEFloat> point;
            for (const IEEEFloat& vx : vals)
              for (const IEEEFloat& vy : vals) {
                if (!(packed_le(vals[i], vx) && packed_le(vx, vals[j]) && packed_le(vals[k], vy) && packed_le(vy, vals[m]))) continue;
                point[x] = vx;
                point[y] = vy;
                const Term* v = zolv::fp::evaluate_with_model(&tm, point, l.atom());
                if ((v == tm.make_true()) == l.is_negated()) continue;
                any = true;
                if (ok)
                  for (FpBoundElement* e : out) {
                    const IEEEFloat& pv = point[e->term()];
                    if (!(e->is_lower() ? packed_le(e->value, pv) : packed_le(pv, e->value)))
                      lost = e->to_str() + " loses x=" + vx.to_str() + " y=" + vy.to_str();
                  }
              }
            EXPECT_FALSE(any && !ok) << "conflict for " << l.atom()->to_str();
            EXPECT_EQ(lost, "") << l.atom()->to_str();
            for (FpBoundElement* e : out) dom.release_FpBoundElement(e);
            while (!trail.bounds.empty()) trail.pop_bound();
          }
      }
  }
}

// Conjunctions the solver answers first with lemmas (one of some terms is
// NaN, or zero): a consistent check with lemmas pending is not yet sat.
// Verdicts are judged against every point of the (2, 2) format; a check
// that returns consistent with nothing pending must be right as it stands.
TEST(AcdclSolver, ConsistentWithLemmasPendingIsNotYetSat)
{
  const Fmt f{2, 2};
  typedef std::vector<std::pair<const Term*, bool>> (*Build)(TermManager&, const Term*, const Term*, const Term*);
  struct Row {
    const char* what;
    Build build;
  };
  const Row rows[] = {
      {"x = -3.5, not x <= x",
       [](TermManager& tm, const Term* x, const Term*, const Term* m35) -> std::vector<std::pair<const Term*, bool>> {
         return {{tm.make_equal(x, m35), true}, {tm.make_fp_le(x, x), false}};
       }},
      {"x fp.eq -3.5, not x fp.eq x",
       [](TermManager& tm, const Term* x, const Term*, const Term* m35) -> std::vector<std::pair<const Term*, bool>> {
         return {{tm.make_fp_equal(x, m35), true}, {tm.make_fp_equal(x, x), false}};
       }},
      {"not x <= x",
       [](TermManager& tm, const Term* x, const Term*, const Term*) -> std::vector<std::pair<const Term*, bool>> {
         return {{tm.make_fp_le(x, x), false}};
       }},
      {"x = -3.5, not x <= y, not y <= x",
       [](TermManager& tm, const Term* x, const Term* y, const Term* m35) -> std::vector<std::pair<const Term*, bool>> {
         return {{tm.make_equal(x, m35), true}, {tm.make_fp_le(x, y), false}, {tm.make_fp_le(y, x), false}};
       }},
      {"x = -3.5, not x <= y, not y <= x, y not NaN",
       [](TermManager& tm, const Term* x, const Term* y, const Term* m35) -> std::vector<std::pair<const Term*, bool>> {
         return {{tm.make_equal(x, m35), true},
                 {tm.make_fp_le(x, y), false},
                 {tm.make_fp_le(y, x), false},
                 {tm.make_fp_isnan(y), false}};
       }},
      {"x <= y, y <= x, x != y",
       [](TermManager& tm, const Term* x, const Term* y, const Term*) -> std::vector<std::pair<const Term*, bool>> {
         return {{tm.make_fp_le(x, y), true}, {tm.make_fp_le(y, x), true}, {tm.make_equal(x, y), false}};
       }},
      {"x <= y, y <= x, x != y, x not zero",
       [](TermManager& tm, const Term* x, const Term* y, const Term*) -> std::vector<std::pair<const Term*, bool>> {
         return {{tm.make_fp_le(x, y), true},
                 {tm.make_fp_le(y, x), true},
                 {tm.make_equal(x, y), false},
                 {tm.make_fp_iszero(x), false}};
       }},
  };
  const std::vector<IEEEFloat> values = tiny_values();
  for (const Row& row : rows) {
    // Each route from a fresh solver.
    bool first = false, pending = false, driven = false, expected = false;
    for (int route = 0; route < 2; ++route) {
      Solver s;
      const Term* x = var(s.tm, "x", s.tm.get_fp_type(2, 2));
      const Term* y = var(s.tm, "y", s.tm.get_fp_type(2, 2));
      const Term* r = var(s.tm, "r", s.tm.get_fprounding_type());  // in no atom
      std::vector<TheoryLit> lits;
      for (const auto& [atom, pos] : row.build(s.tm, x, y, fp_const(s.tm, f, 27)))  // 27: -3.5
        lits.push_back(s.lit(atom, pos));
      if (route == 0) {
        zolv::hsh::HashMap<const Term*, IEEEFloat> point;
        for (const IEEEFloat& vx : values)
          for (const IEEEFloat& vy : values) {
            point[x] = vx;
            point[y] = vy;
            expected = expected || holds_all(s.tm, lits, r, 0, point);
          }
        first = s.solver.check(false);
        pending = s.solver.has_lemmas();
      } else {
        std::vector<std::vector<TheoryLit>> lemmas;
        driven = fp_test::check_with_lemmas(s.solver, lits, lemmas);
      }
    }
    if (first && !pending) {
      EXPECT_TRUE(expected) << row.what << ": consistent with nothing pending";
    }
    if (!first) {
      EXPECT_FALSE(expected) << row.what;
    }
    EXPECT_EQ(driven, expected) << row.what;
  }
}

TEST(AcdclSolver, TinyConjunctionsUnderEveryGeneralisationSetting)
{
  struct Row {
    int gen;
    bool fair;
    int prop_limit;
    int gen_limit;
  };
  const Row rows[] = {{0, true, 0, 0}, {1, true, 0, 0}, {2, true, 0, 0}, {3, true, 0, 0}, {2, false, 0, 0},
                      {3, false, 0, 0}, {3, true, 0, 1}, {2, true, 1, 0}, {3, false, 1, 1}, {1, true, 1, 1}};
  const int per_row = std::getenv("QORVY_SWEEPS") ? 200 : 6;
  const std::vector<IEEEFloat> values = tiny_values();
  for (const Row& row : rows) {
    int sat = 0, unsat = 0, undecided = 0;
    for (int k = 0; k < per_row; ++k) {
      Solver s;
      s.cfg.theory.fp.acdcl_conflict_generalization = row.gen;
      s.cfg.theory.fp.acdcl_generalization_fair = row.fair;
      s.cfg.theory.fp.acdcl_single_propagation_limit = row.prop_limit;
      s.cfg.theory.fp.acdcl_single_generalization_limit = row.gen_limit;
      TinyConjunctions gen(s.tm, 5000 + 37 * k + row.gen, k % 2 == 0);
      std::vector<TheoryLit> lits;
      const int n = 1 + static_cast<int>(gen.rng() % 4);
      for (int i = 0; i < n; ++i) {
        const Term* atom = gen.atom();
        if (atom == s.tm.make_true() || atom == s.tm.make_false()) continue;
        lits.push_back(s.lit(atom, gen.rng() % 3 != 0));
      }
      // Each learnt constraint with the literals its search was given.
      std::vector<TheoryLit> assumed = lits;
      std::vector<std::vector<TheoryLit>> givens;
      std::vector<std::pair<std::vector<FpBoundElement>, std::size_t>> learnts;
      s.solver.learnt_listener = [&](const FpBoundsConstraint& c) {
        if (givens.empty() || givens.back() != assumed) givens.push_back(assumed);
        learnts.emplace_back(std::vector<FpBoundElement>(c.begin(), c.end()), givens.size() - 1);
      };
      std::string text;
      for (TheoryLit l : lits) text += (l.is_negated() ? "not " : "") + l.atom()->to_str() + "\n";
      // Satisfiable for some mode and point?
      auto satisfiable = [&](const std::vector<TheoryLit>& ls) {
        zolv::hsh::HashMap<const Term*, IEEEFloat> point;
        for (int m = 0; m < fp_test::kModes; ++m)
          for (const IEEEFloat& vx : values)
            for (const IEEEFloat& vy : values) {
              point[gen.x] = vx;
              point[gen.y] = vy;
              if (holds_all(s.tm, ls, gen.r, m, point)) return true;
            }
        return false;
      };
      const bool expected = satisfiable(lits);
      bool got = false;
      std::vector<std::vector<TheoryLit>> lemmas;
      try {
        got = fp_test::check_with_lemmas(s.solver, assumed, lemmas);
      } catch (const zolv::TheorySolver::error& e) {
        // Past the work budget the solver says nothing, which is no fault;
        // without analysis the search backtracks chronologically and may.
        EXPECT_NE(std::string(e.what()).find("gave up"), std::string::npos) << e.what();
        ++undecided;
        continue;
      }
      ASSERT_EQ(got, expected) << "setting " << row.gen << "/" << row.fair << "/" << row.prop_limit << "/"
                               << row.gen_limit << "\n"
                               << text;
      (got ? sat : unsat)++;
      // The conflict of a first check that refutes (after splits it is the
      // last branch's).
      if (!got && lemmas.empty()) {
        std::vector<TheoryLit> c;
        s.solver.get_conflict(c);
        for (TheoryLit l : c)
          EXPECT_NE(std::find(lits.begin(), lits.end(), l), lits.end()) << "not assumed: " << l.atom()->to_str();
        EXPECT_FALSE(satisfiable(c)) << "the conflict has a model\n" << text;
      }
      if (!gen.with_r) {
        zolv::hsh::HashMap<const Term*, IEEEFloat> point;
        for (const IEEEFloat& vx : values)
          for (const IEEEFloat& vy : values) {
            point[gen.x] = vx;
            point[gen.y] = vy;
            std::vector<bool> holds;
            for (const auto& g : givens) holds.push_back(holds_all(s.tm, g, gen.r, 0, point));
            for (const auto& [c, given] : learnts) {
              if (!holds[given]) continue;
              bool some = false;
              for (const FpBoundElement& e : c) {
                const IEEEFloat& v = point[e.term()];
                some = some || (e.is_lower() ? packed_le(e.value, v) : packed_le(v, e.value));
              }
              std::string lc;
              for (const FpBoundElement& e : c) lc += e.to_str() + " ";
              EXPECT_TRUE(some) << "learnt constraint " << lc << "excludes x = " << point[gen.x].to_str()
                                << ", y = " << point[gen.y].to_str() << " under setting " << row.gen << "/"
                                << row.fair << "/" << row.prop_limit << "/" << row.gen_limit << "\n"
                                << text;
            }
          }
      }
    }
    EXPECT_GT(sat, 0) << row.gen;
    EXPECT_GT(unsat, 0) << row.gen;
    EXPECT_LE(undecided * 10, per_row) << "setting " << row.gen << "/" << row.fair << ": " << undecided << " undecided";
  }
}

}  // namespace
