// The Fourier-Motzkin projector on hand-made cubes: equalities first,
// pairing, strictness, components without kept variables, redundancy
// filtering, disequalities, Booleans, termination; the constraint store's
// terms against the literals they came from. Projections of cubes are
// checked exact by z3.
#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/qelim/qelim_support.h"
#include "zolv/qelim/fmelim.h"

#include <cstdint>
#include <string>

#include "zolv/theory/la/lasolver.h"

namespace {

using namespace qelim_test;
using zolv::TheoryLit;
using zolv::existelim::FMElim;

// A literal of a formula built with Terms: negations become the bit.
TheoryLit lit(TermManager* m, const Term* t)
{
  bool neg = false;
  while (m->get_tag(t->get_symbol()) == zolv::SymbolTag::NOT) {
    t = t->get_child(0);
    neg = !neg;
  }
  return TheoryLit(t, neg);
}

const Term* cube(TermManager* m, const std::vector<TheoryLit>& ls)
{
  const Term* r = m->make_true();
  for (TheoryLit l : ls) r = m->make_and(r, l.is_negated() ? m->make_not(l.atom()) : l.atom());
  return r;
}

struct FmFixture : ::testing::Test {
  Terms t;
  TermManager* m = t.tm.get();
  zolv::Logger logger;
  const Term* x = t.real("x");
  const Term* y = t.real("y");
  const Term* z = t.real("z");
  const Term* w = t.real("w");
  Z3Batch z3;

  std::vector<TheoryLit> project(const std::vector<const Term*>& lits, const std::vector<const Term*>& elim,
                                 bool keep_diseqs = false, bool split_eq = false)
  {
    FMElim fm(m, &logger, m->make_true(), elim, keep_diseqs, split_eq);
    std::vector<TheoryLit> model, out;
    for (const Term* l : lits) model.push_back(lit(m, l));
    fm(model, out);
    return out;
  }
  // The projection is exactly exists elim. cube (no disequalities).
  void exact(const std::string& label, const std::vector<const Term*>& lits, const std::vector<const Term*>& elim,
             const std::vector<TheoryLit>& out)
  {
    std::vector<TheoryLit> in;
    for (const Term* l : lits) in.push_back(lit(m, l));
    EXPECT_FALSE(mentions(m, cube(m, out), elim)) << label;
    z3.add_equivalence(label, m, cube(m, in), cube(m, out), elim);
  }
  void TearDown() override
  {
    if (!z3.empty() && z3.run() < 0) std::printf("z3 is not installed: projections not checked\n");
  }
};

TEST_F(FmFixture, PairsOnlyOppositeBoundsAndDropsVariableFreeResolvents)
{
  // x <= 3, x >= 1, x <= y: only x >= 1 with x <= y gives something.
  std::vector<const Term*> lits{t.le(x, t.num(3)), t.ge(x, t.num(1)), t.le(x, y)};
  auto out = project(lits, {x});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(out[0].is_negated());
  exact("x<=3, x>=1, x<=y", lits, {x}, out);
}

TEST_F(FmFixture, StrictnessOfResolvents)
{
  struct Row {
    const char* name;
    std::vector<const Term*> lits;
    bool negated;  // a strict result is written as a negated <=
  } rows[] = {
      {"x<y, x>=1", {t.lt(x, y), t.ge(x, t.num(1))}, true},
      {"x<=y, x>=1", {t.le(x, y), t.ge(x, t.num(1))}, false},
      {"2x<=y, 3x>1", {t.le(t.times(2, x), y), t.gt(t.times(3, x), t.num(1))}, true},
  };
  for (auto& r : rows) {
    auto out = project(r.lits, {x});
    ASSERT_EQ(out.size(), 1u) << r.name;
    EXPECT_EQ(out[0].is_negated(), r.negated) << r.name;
    exact(r.name, r.lits, {x}, out);
  }
}

TEST_F(FmFixture, ComponentsWithoutKeptVariablesAreDropped)
{
  // x, z, w eliminated, y kept: {x, z} shares nothing with y.
  std::vector<const Term*> lits{t.le(x, z), t.le(z, t.num(5)), t.le(y, w), t.le(w, t.num(3))};
  auto out = project(lits, {x, z, w});
  ASSERT_EQ(out.size(), 1u);
  exact("components", lits, {x, z, w}, out);
}

TEST_F(FmFixture, RedundantResolventsAreFiltered)
{
  // Resolvents y <= 5 and y <= 7, in both orders of the bounds.
  for (bool five_first : {true, false}) {
    const Term* a = t.le(x, t.num(5));
    const Term* b = t.le(x, t.num(7));
    std::vector<const Term*> lits{t.ge(x, y), five_first ? a : b, five_first ? b : a};
    auto out = project(lits, {x});
    ASSERT_EQ(out.size(), 1u) << five_first;
    z3.add_same("y <= 5", m, cube(m, out), t.le(y, t.num(5)));
  }
}

TEST_F(FmFixture, EqualitiesAreSubstitutedFirst)
{
  struct Row {
    const char* name;
    std::vector<const Term*> lits;
    std::vector<const Term*> elim;
  } rows[] = {
      {"x-y=1, x+y=3, x<=z", {t.eq(t.plus(x, t.times(-1, y)), t.num(1)), t.eq(t.plus(x, y), t.num(3)), t.le(x, z)},
       {x, y}},
      {"2x+3y=6, y<=z", {t.eq(t.plus(t.times(2, x), t.times(3, y)), t.num(6)), t.le(y, z)}, {y}},
      {"x=y+1, x=z re-emits y+1=z", {t.eq(x, t.plus(y, t.num(1))), t.eq(x, z)}, {x}},
      {"x-y=1, 2x-2y=2: the second becomes 0=0", {t.eq(t.plus(x, t.times(-1, y)), t.num(1)),
                                                  t.eq(t.plus(t.times(2, x), t.times(-2, y)), t.num(2)), t.le(x, w)},
       {x}},
  };
  for (auto& r : rows)
    for (bool split : {false, true}) {
      auto out = project(r.lits, r.elim, false, split);
      exact(std::string(r.name) + (split ? " split" : ""), r.lits, r.elim, out);
      if (split) {
        for (TheoryLit l : out) {
          EXPECT_FALSE(m->is_equality(l.atom()->get_symbol(), nullptr)) << r.name;
        }
      }
    }
}

TEST_F(FmFixture, SolvedFormsOfTheEqualityPhase)
{
  FMElim fm(m, &logger, m->make_true(), {x, y}, false, false);
  auto& mapper = fm.get_mapper();
  const Term* e1 = t.eq(t.plus(x, t.times(-1, y)), t.num(1));
  const Term* e2 = t.eq(t.plus(x, y), t.num(3));
  std::vector<zolv::la::LinearTerm*> eqs{fm.get_linear(mapper.map_term(e2, false, nullptr, true)),
                                         fm.get_linear(mapper.map_term(e1, false, nullptr, true))};
  FMElim::Subst subst;
  ASSERT_TRUE(fm.get_eq_subst(eqs, subst));
  EXPECT_TRUE(eqs.empty());
  int ix = fm.variable_id(x), iy = fm.variable_id(y);
  ASSERT_EQ(subst.size(), 2u);
  // x - y = 1 first, solved for x: -x + y = -1; then 2y = 2 for y: -y = -1.
  const auto& sx = subst[ix];
  EXPECT_EQ(sx.eq_.get_coeff(ix), QNumber(-1l));
  EXPECT_EQ(sx.eq_.get_coeff(iy), QNumber(1l));
  EXPECT_EQ(sx.constant_, QNumber(-1l));
  const auto& sy = subst[iy];
  EXPECT_EQ(sy.eq_.size(), 1u);
  EXPECT_EQ(sy.eq_.get_coeff(iy), QNumber(-1l));
  EXPECT_EQ(sy.constant_, QNumber(-1l));
  // A cached form survives delete_linear.
  zolv::la::LinearTerm* cached = fm.get_linear(mapper.lit_to_constraint(TheoryLit(e1)));
  fm.delete_linear(cached);
  EXPECT_EQ(fm.get_linear(mapper.lit_to_constraint(TheoryLit(e1))), cached);
}

TEST_F(FmFixture, DisequalitiesAndBooleans)
{
  const Term* b = t.boolean("b");
  const Term* c = t.boolean("c");
  struct Row {
    const char* name;
    bool keep_diseqs;
    std::vector<const Term*> lits;
    std::vector<const Term*> expected;  // literals passed through, in order
  } rows[] = {
      {"x!=y dropped", false, {t.ne(x, y), t.le(y, t.num(2))}, {t.le(y, t.num(2))}},
      {"x!=y kept", true, {t.ne(x, y), t.le(y, t.num(2))}, {t.ne(x, y), t.le(y, t.num(2))}},
      {"x!=3 dropped with keep_diseqs", true, {t.ne(x, t.num(3)), t.le(y, t.num(2))}, {t.le(y, t.num(2))}},
      {"b eliminated, c kept", false, {b, m->make_not(c)}, {m->make_not(c)}},
  };
  for (auto& r : rows) {
    auto out = project(r.lits, {x, b}, r.keep_diseqs);
    ASSERT_EQ(out.size(), r.expected.size()) << r.name;
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], lit(m, r.expected[i])) << r.name;
  }
  EXPECT_TRUE(project({}, {x}).empty());
}

TEST_F(FmFixture, ConstraintIdsAreGivenBackAndTheSolverIsGone)
{
  FMElim fm(m, &logger, m->make_true(), {x}, false, false);
  std::vector<TheoryLit> model{lit(m, t.le(x, y)), lit(m, t.ge(x, z)), lit(m, t.le(x, w)), lit(m, t.ge(x, t.num(0)))};
  std::vector<TheoryLit> out1, out2;
  fm(model, out1);
  int after_first = fm.get_mapper().next_constraint_id_;
  fm(model, out2);
  EXPECT_EQ(fm.get_mapper().next_constraint_id_, after_first);
  EXPECT_EQ(out1, out2);
  EXPECT_EQ(fm.la_solver, nullptr);
  exact("four bounds", {t.le(x, y), t.ge(x, z), t.le(x, w), t.ge(x, t.num(0))}, {x}, out1);
}

struct StopAtPoll : zolv::TerminationTest {
  mutable int polls = 0;
  int limit;
  explicit StopAtPoll(int limit) : limit(limit) {}
  void operator()() const override
  {
    if (++polls >= limit) throw terminated("stopped by the test");
  }
};

TEST_F(FmFixture, TerminationTestEndsTheCall)
{
  std::vector<TheoryLit> pairs{lit(m, t.le(x, y)), lit(m, t.ge(x, z))};
  std::vector<TheoryLit> none{lit(m, t.le(y, z))};
  for (auto* model : {&pairs, &none}) {
    FMElim fm(m, &logger, m->make_true(), {x}, false, false);
    StopAtPoll stop(1);
    fm.set_termination_test(&stop);
    std::vector<TheoryLit> out;
    EXPECT_THROW(fm(*model, out), zolv::TerminationTest::terminated);
    EXPECT_EQ(stop.polls, 1);
  }
}

// Stops once the call's simplex has pivoted more than limit times and
// keeps the count it saw.
struct StopAfterPivots : zolv::TerminationTest {
  const FMElim* fm;
  std::int64_t limit;
  mutable std::int64_t seen = -1;
  StopAfterPivots(const FMElim* fm, std::int64_t limit) : fm(fm), limit(limit) {}
  void operator()() const override
  {
    if (!fm->la_solver || fm->la_solver->num_pivots_ <= limit) return;
    seen = fm->la_solver->num_pivots_;
    throw terminated("stopped by the test");
  }
};

TEST_F(FmFixture, SolverTestBoundsThePivotsOfOneCheck)
{
  // Rows x + y_i >= i that the zero assignment violates: the call's checks
  // pivot several times. The solver's test alone, polled inside the
  // checks, ends the call at the first pivot over the limit.
  std::vector<const Term*> ys;
  for (int i = 0; i < 8; ++i) ys.push_back(t.real("y" + std::to_string(i)));
  std::vector<TheoryLit> model{lit(m, t.le(x, ys[0]))};
  for (int i = 1; i < 8; ++i) model.push_back(lit(m, t.ge(t.plus(x, ys[i]), t.num(i))));
  {
    FMElim fm(m, &logger, m->make_true(), {x}, false, false);
    std::vector<TheoryLit> out;
    fm(model, out);
    ASSERT_GT(fm.last_pivots, 1) << "the case no longer pivots: it tests nothing";
  }
  FMElim fm(m, &logger, m->make_true(), {x}, false, false);
  StopAfterPivots stop(&fm, 0);
  fm.set_solver_termination_test(&stop);
  std::vector<TheoryLit> out;
  EXPECT_THROW(fm(model, out), zolv::TerminationTest::terminated);
  EXPECT_EQ(stop.seen, 1);
}

struct CountPolls : zolv::TerminationTest {
  mutable int polls = 0;
  void operator()() const override { ++polls; }
};

TEST_F(FmFixture, DroppedComponentsAreNeverPaired)
{
  // Polls: one per pair combined, one before the final filter's first
  // check and one per constraint it tests. Only w's pass pairs (once); the
  // pair of z's bounds is never formed.
  FMElim fm(m, &logger, m->make_true(), {x, z, w}, false, false);
  CountPolls count;
  fm.set_termination_test(&count);
  std::vector<TheoryLit> model{lit(m, t.le(x, z)), lit(m, t.le(z, t.num(5))), lit(m, t.le(y, w)),
                               lit(m, t.le(w, t.num(3)))},
      out;
  fm(model, out);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(count.polls, 3);
}

TEST_F(FmFixture, FewerLiveOccurrencesAreEliminatedFirst)
{
  // x has 2 occurrences, z (the smaller id) 3. x first: one pair, then
  // z's three live bounds pair three times; z first would pair three times
  // and then three more. The final filter adds 1 + 2 polls.
  const Term* a = t.real("a");
  const Term* b = t.real("b");
  const Term* c = t.real("c");
  FMElim fm(m, &logger, m->make_true(), {z, x}, false, false);
  CountPolls count;
  fm.set_termination_test(&count);
  std::vector<const Term*> lits{t.le(a, x), t.le(x, z), t.le(z, b), t.le(z, c)};
  std::vector<TheoryLit> model, out;
  for (const Term* l : lits) model.push_back(lit(m, l));
  fm(model, out);
  EXPECT_EQ(count.polls, 7);
  exact("order", lits, {z, x}, out);
}

TEST_F(FmFixture, NonLinearAtomOverAnEliminatedVariableIsRefused)
{
  FMElim fm(m, &logger, m->make_true(), {x}, false, false);
  std::vector<TheoryLit> model{lit(m, t.le(m->make_times(x, y), t.num(1)))}, out;
  EXPECT_THROW(fm(model, out), zolv::la::LinearTermMapper::error);
}

TEST_F(FmFixture, StoredConstraintsTurnBackIntoEquivalentTerms)
{
  const Term* sum = t.plus(t.times(3, x), t.plus(t.times(-2, y), z));
  const Term* lits[] = {t.lt(sum, t.num(1)),  t.le(sum, t.num(-2)), t.eq(sum, t.num(0, 1)),
                        t.ge(sum, t.num(5, 2)), t.gt(sum, t.num(7)), t.le(t.num(1, 3), x)};
  FMElim fm(m, &logger, m->make_true(), {}, false, false);
  for (const Term* l : lits) {
    TheoryLit tl = lit(m, l);
    int id = fm.get_mapper().map_term(tl.atom(), tl.is_negated(), nullptr, true);
    const Term* back = fm.get_term(fm.get_linear(id));
    ASSERT_NE(back, nullptr);
    z3.add_same("round trip of " + text(m, l), m, l, back);
  }
}

// Random cubes of bounds over five variables, two eliminated: the
// projection is exact. The projector takes the literals of a model, so
// each cube holds at a random point: a bound false there is turned round,
// and an equality takes the point's value (two equalities on the same
// variables that no point meets are no model's literals).
TEST_F(FmFixture, RandomCubesProjectExactly)
{
  std::mt19937 rng(zolv_test::sweep_seed(99));
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const Term* v[] = {x, y, z, w, t.real("u")};
  for (int k = 0; k < 30; ++k) {
    int at[5];
    for (int& a : at) a = pick(-3, 3);
    std::vector<const Term*> lits;
    int n = pick(2, 7);
    for (int i = 0; i < n; ++i) {
      const Term* s = t.num(0);
      int value = 0;
      for (int j = 0; j < 3; ++j) {
        int c = pick(-3, 3), var = pick(0, 4);
        s = t.plus(s, t.times(c, v[var]));
        value += c * at[var];
      }
      int bound = pick(-5, 5);
      int op = pick(0, 4);
      if (op == 2) bound = value;
      // lt <-> ge and le <-> gt where the bound is false at the point.
      if ((op == 0 && !(value < bound)) || (op == 3 && !(value >= bound))) op = 3 - op;
      if ((op == 1 && !(value <= bound)) || (op == 4 && !(value > bound))) op = 5 - op;
      const Term* c = t.num(bound);
      lits.push_back(op == 0 ? t.lt(s, c) : op == 1 ? t.le(s, c) : op == 2 ? t.eq(s, c) : op == 3 ? t.ge(s, c)
                                                                                                 : t.gt(s, c));
    }
    // Keep only true/false-free literals.
    std::vector<const Term*> keep;
    for (const Term* l : lits)
      if (l != m->make_true() && l != m->make_false()) keep.push_back(l);
    auto out = project(keep, {x, y}, false, k % 2 == 1);
    exact("random cube " + std::to_string(k), keep, {x, y}, out);
  }
}

}  // namespace
