// The simplex on small systems: bound conflicts at assertion, fixed-row
// conflicts with their order and proofs, stack entries of equalities, the
// greedy and Bland choices, disequalities in approximate and complete
// checks, statistics and the dump, termination and proof release.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "la_support.h"
#include "zolv/theory/la/lasolver.h"

namespace {

using la_test::Bound;
using la_test::FarkasChecker;
using la_test::Problem;
using zolv::QNumber;
using zolv::la::DNumber;
using zolv::la::RangeConstraint;
using zolv::la::Solver;

// A solver together with the record of what it was told.
struct Rig {
  explicit Rig(bool proofs = true) : s(proofs, 0) {}
  Solver s;
  Problem p;
  int next_eq = -1;
  void slack(int v, la_test::Form def)
  {
    p.defs[v] = def;
    s.tell_equation(next_eq--, Problem::row(v, def));
  }
  void bound(int id, int var, int kind, DNumber b)
  {
    p.bounds[id] = Bound{var, kind, b};
    switch (kind) {
      case RangeConstraint::LOWER: s.tell_lower_bound(id, var, b); break;
      case RangeConstraint::UPPER: s.tell_upper_bound(id, var, b); break;
      case RangeConstraint::EQUAL: s.tell_equal_bound(id, var, b); break;
      default: s.tell_diseq_bound(id, var, b); break;
    }
  }
  void expect_refuted()
  {
    zolv::proof::Proof* pr = s.get_conflict_proof();
    ASSERT_NE(pr, nullptr);
    FarkasChecker fc(p);
    std::string why;
    EXPECT_TRUE(fc.contradiction(pr, why)) << why;
    std::set<int> used = fc.hyps_used(pr);
    EXPECT_EQ(used, std::set<int>(s.conflict_.begin(), s.conflict_.end()));
    zolv::la::release_proof(pr);
  }
};

const int L = RangeConstraint::LOWER, U = RangeConstraint::UPPER, E = RangeConstraint::EQUAL,
          N = RangeConstraint::DISEQ;

TEST(SimplexAssertion, BoundConflictAtAssertion)
{
  Rig r;
  r.bound(1, 1, U, DNumber(3, 0));
  r.bound(2, 1, L, DNumber(5, 0));
  r.bound(3, 1, L, DNumber(0, 0));
  r.bound(4, 1, L, DNumber(7, 0));
  ASSERT_TRUE(r.s.push_constraint(1));
  EXPECT_FALSE(r.s.push_constraint(2));
  EXPECT_EQ(r.s.conflict_, (std::vector<int>{1, 2}));
  r.expect_refuted();
  EXPECT_TRUE(r.s.inconsistent_);
  EXPECT_FALSE(r.s.push_constraint(3));
  EXPECT_FALSE(r.s.check(true));
  EXPECT_EQ(r.s.pop_constraint(), 3);
  EXPECT_EQ(r.s.pop_constraint(), 2);
  EXPECT_FALSE(r.s.inconsistent_);
  EXPECT_TRUE(r.s.push_constraint(3));
  EXPECT_TRUE(r.s.check(false));
  EXPECT_EQ(r.s.value(1), DNumber(0, 0));
  // A bound that is not tighter pushes an entry without a variable.
  r.s.pop_constraint();
  r.s.pop_constraint();
  Rig q;
  q.bound(4, 1, L, DNumber(7, 0));
  q.bound(2, 1, L, DNumber(5, 0));
  ASSERT_TRUE(q.s.push_constraint(4));
  ASSERT_TRUE(q.s.push_constraint(2));
  EXPECT_EQ((*++q.s.constraint_stack_begin()), std::make_pair(2, -1));
  EXPECT_EQ(q.s.var_bounds_[1].depth(), 2u);
  q.s.pop_constraint();
  EXPECT_EQ(q.s.var_bounds_[1].lower(), DNumber(7, 0));
}

TEST(SimplexAssertion, EqualityStackEntries)
{
  // Lower half conflicts: two entries without a variable.
  Rig a;
  a.bound(1, 1, U, DNumber(1, 0));
  a.bound(2, 1, E, DNumber(4, 0));
  ASSERT_TRUE(a.s.push_constraint(1));
  EXPECT_FALSE(a.s.push_constraint(2));
  a.expect_refuted();
  EXPECT_EQ(a.s.constraint_stack_.size(), 3u);
  EXPECT_EQ(a.s.constraint_stack_[1], std::make_pair(2, -1));
  EXPECT_EQ(a.s.constraint_stack_[2], std::make_pair(2, -1));
  EXPECT_EQ(a.s.pop_constraint(), 2);
  EXPECT_EQ(a.s.constraint_stack_.size(), 1u);
  // Upper half conflicts: (id, x) and (id, -1); one pop restores x.
  Rig b;
  b.bound(1, 1, L, DNumber(5, 0));
  b.bound(2, 1, E, DNumber(3, 0));
  b.bound(3, 1, U, DNumber(4, 0));
  ASSERT_TRUE(b.s.push_constraint(1));
  EXPECT_FALSE(b.s.push_constraint(2));
  EXPECT_EQ(b.s.conflict_, (std::vector<int>{1, 2}));
  b.expect_refuted();
  b.s.pop_constraint();
  EXPECT_EQ(b.s.constraint_stack_.size(), 1u);
  // After the lower half: equality's upper half pushed on x as well.
  EXPECT_EQ(b.s.var_bounds_[1].lower(), DNumber(5, 0));
  EXPECT_EQ(b.s.get_constraints_on_stack(), std::vector<int>{1});
  // The hypotheses of the two halves are two objects, each shared.
  zolv::la::LaHyp* lo = b.s.get_or_create_hyp_proof(2, true);
  zolv::la::LaHyp* up = b.s.get_or_create_hyp_proof(2, false);
  EXPECT_NE(lo, up);
  EXPECT_EQ(lo->sign_, 1);
  EXPECT_EQ(up->sign_, -1);
  EXPECT_EQ(b.s.get_or_create_hyp_proof(2, true), lo);
  zolv::la::release_proof(lo);
  zolv::la::release_proof(lo);
  zolv::la::release_proof(up);
}

TEST(SimplexAssertion, EqualityRetractedWhileAsserted)
{
  // A pop of a backtrack point retracts its atoms' constraints before the
  // levels go: the equality's pop still takes both of its entries, and the
  // bound below it goes with its own pop.
  Rig r;
  r.bound(1, 1, L, DNumber(5, 0));
  r.bound(2, 2, E, DNumber(3, 0));
  ASSERT_TRUE(r.s.push_constraint(1));
  ASSERT_TRUE(r.s.push_constraint(2));
  ASSERT_EQ(r.s.constraint_stack_.size(), 3u);
  r.s.retract_bound(2);
  EXPECT_EQ(r.s.pop_constraint(), 2);
  EXPECT_EQ(r.s.constraint_stack_.size(), 1u);
  EXPECT_EQ(r.s.pop_constraint(), 1);
  EXPECT_TRUE(r.s.constraint_stack_.empty());
  EXPECT_EQ(r.s.var_bounds_[1].depth(), 1u);
}

TEST(SimplexAssertion, DisequalityRetractedWhileAssertedLeavesThePlacement)
{
  // A disequality retracted under a later bound leaves the ones the model
  // places at once; the later pops take their own entries, and the other
  // disequality stays until its own pop.
  Rig r;
  r.bound(1, 1, N, DNumber(2, 0));
  r.bound(2, 1, L, DNumber(0, 0));
  r.bound(3, 2, N, DNumber(4, 0));
  for (int id = 1; id <= 3; ++id) ASSERT_TRUE(r.s.push_constraint(id));
  ASSERT_EQ(r.s.asserted_diseqs_, (std::vector<int>{1, 3}));
  r.s.retract_bound(1);
  EXPECT_EQ(r.s.asserted_diseqs_, (std::vector<int>{3}));
  EXPECT_EQ(r.s.pop_constraint(), 3);
  EXPECT_TRUE(r.s.asserted_diseqs_.empty());
  EXPECT_EQ(r.s.pop_constraint(), 2);
  EXPECT_EQ(r.s.pop_constraint(), 1);
  EXPECT_TRUE(r.s.constraint_stack_.empty());
}

TEST(SimplexCheck, FixedRowConflictsInRowOrder)
{
  for (int side : {1, -1}) {
    SCOPED_TRACE(side);
    Rig r;
    const int x = 1, y = 2, b = 3;
    r.slack(b, {{x, QNumber(1)}, {y, QNumber(1)}});
    r.bound(1, x, L, DNumber(side, 0));
    r.bound(2, x, U, DNumber(side, 0));
    r.bound(3, y, L, DNumber(side, 0));
    r.bound(4, y, U, DNumber(side, 0));
    r.bound(5, b, side > 0 ? L : U, DNumber(3 * side, 0));
    for (int id = 1; id <= 5; ++id) ASSERT_TRUE(r.s.push_constraint(id));
    EXPECT_FALSE(r.s.check(true));
    if (side > 0)
      EXPECT_EQ(r.s.conflict_, (std::vector<int>{5, 2, 4}));
    else
      EXPECT_EQ(r.s.conflict_, (std::vector<int>{5, 1, 3}));
    r.expect_refuted();
    EXPECT_TRUE(r.s.inconsistent_);
    for (int v : {x, y, b}) EXPECT_EQ(r.s.value(v), r.s.saved_value(v)) << v;
    EXPECT_FALSE(r.s.check(true));
    // The roll-back left x and y at their committed 0, outside the bounds
    // still asserted: the next check must move them back.
    r.s.pop_constraint();
    EXPECT_TRUE(r.s.check(false));
    for (int id = 1; id <= 4; ++id) EXPECT_TRUE(r.p.holds(r.p.bounds[id], r.s)) << id;
  }
}

TEST(SimplexCheck, RowsToldWhileInconsistentAreKept)
{
  Rig r;
  r.bound(1, 1, U, DNumber(0, 0));
  r.bound(2, 1, L, DNumber(1, 0));
  ASSERT_TRUE(r.s.push_constraint(1));
  ASSERT_FALSE(r.s.push_constraint(2));
  // Told during the conflict: s = x1 + x2 with s >= 5 and x2 <= 1.
  r.slack(3, {{1, QNumber(1)}, {2, QNumber(1)}});
  r.bound(3, 3, L, DNumber(5, 0));
  r.bound(4, 2, U, DNumber(1, 0));
  r.s.pop_constraint();
  ASSERT_TRUE(r.s.push_constraint(3));
  ASSERT_TRUE(r.s.push_constraint(4));
  EXPECT_FALSE(r.s.check(true));
  EXPECT_EQ(std::set<int>(r.s.conflict_.begin(), r.s.conflict_.end()), (std::set<int>{1, 3, 4}));
  r.expect_refuted();
}

TEST(SimplexAssertion, RetractingBoundsAndRows)
{
  Rig r;
  r.slack(3, {{1, QNumber(1)}, {2, QNumber(2)}});
  r.bound(1, 1, L, DNumber(4, 0));
  r.bound(2, 3, U, DNumber(10, 0));
  ASSERT_TRUE(r.s.push_constraint(1));
  ASSERT_TRUE(r.s.push_constraint(2));
  ASSERT_TRUE(r.s.check(false));
  // x2 has no bound: eliminated, its value is that of its stored row.
  EXPECT_TRUE(r.s.tableau().is_eliminated(2));
  EXPECT_EQ(r.s.value(3), r.p.value_of(3, r.s));
  EXPECT_TRUE(r.s.has_constraint(-1));
  EXPECT_TRUE(r.s.has_constraint(1));
  r.s.pop_constraint();
  r.s.pop_constraint();
  zolv::la::LaHyp* h = r.s.get_or_create_hyp_proof(1, true);
  zolv::la::release_proof(h);
  // x1's last constraint goes: if x1 is non-basic it is reset to 0 and the
  // rows over it follow.
  r.s.retract_bound(1);
  EXPECT_FALSE(r.s.has_constraint(1));
  EXPECT_TRUE(r.s.hyp_proofs_.find(1) == r.s.hyp_proofs_.end());
  EXPECT_EQ(r.s.value(1), DNumber());
  EXPECT_EQ(r.s.value(3), r.p.value_of(3, r.s));
  r.s.retract_bound(2);
  r.s.retract_equation(-1, 3);
  EXPECT_FALSE(r.s.has_constraint(-1));
  EXPECT_FALSE(r.s.is_basic(3));
  EXPECT_EQ(r.s.value(3), DNumber());
  EXPECT_EQ(r.s.tableau().get_num_rows(), 0u);
  EXPECT_TRUE(r.s.check(false));
}

TEST(SimplexCheck, RowRetractedUnderABasicVariableKeepsItsBound)
{
  // x1 >= 7/8 stays while a scope's row s3 = x1 + x2 goes: the check made
  // x1 basic over s3, and once s3's bound is retracted its reset moves x1
  // to 0. The row's removal leaves x1 non-basic there, where no pivot looks.
  Rig r;
  r.slack(3, {{1, QNumber(1)}, {2, QNumber(1)}});
  r.bound(1, 1, L, DNumber(QNumber(7, 8), 0));
  r.bound(2, 2, E, DNumber(0, 0));
  r.bound(3, 3, L, DNumber(2, 0));
  for (int id : {1, 2, 3}) ASSERT_TRUE(r.s.push_constraint(id));
  ASSERT_TRUE(r.s.check(false));
  ASSERT_TRUE(r.s.is_basic(1));
  r.s.pop_constraint();
  r.s.retract_bound(3);
  r.s.retract_equation(-1, 3);
  ASSERT_FALSE(r.s.is_basic(1));
  EXPECT_TRUE(r.s.check(false));
  EXPECT_GE(r.s.value(1).q(), QNumber(7, 8));
  EXPECT_EQ(r.s.value(2), DNumber());
}

TEST(SimplexCheck, BlockingBoundOfANegativeEntryAndItsMultiplier)
{
  // b = x - 2y with x <= 0, y >= 1: b >= -1 cannot hold (b <= -2).
  Rig r;
  r.slack(3, {{1, QNumber(1)}, {2, QNumber(-2)}});
  r.bound(1, 1, U, DNumber(0, 0));
  r.bound(2, 2, L, DNumber(1, 0));
  r.bound(3, 3, L, DNumber(-1, 0));
  for (int id = 1; id <= 3; ++id) ASSERT_TRUE(r.s.push_constraint(id));
  EXPECT_FALSE(r.s.check(true));
  EXPECT_EQ(r.s.conflict_, (std::vector<int>{3, 1, 2}));
  zolv::proof::Proof* pr = r.s.get_conflict_proof();
  auto* top = dynamic_cast<zolv::la::LaComb*>(pr);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->get_coeff2(), QNumber(2));
  EXPECT_EQ(top->tag1_, 1);
  EXPECT_EQ(top->tag2_, -1);
  zolv::la::release_proof(pr);
  r.expect_refuted();
}

// Two violated basic rows: b5 = x1 + x2 + x3 (longer, lower id) and
// b6 = x1 + x2, both required to be at least 10.
struct TwoViolated : Rig {
  TwoViolated()
  {
    slack(5, {{1, QNumber(1)}, {2, QNumber(1)}, {3, QNumber(1)}});
    slack(6, {{1, QNumber(1)}, {2, QNumber(1)}});
    bound(1, 1, U, DNumber(100, 0));
    bound(2, 2, U, DNumber(100, 0));
    bound(3, 3, U, DNumber(100, 0));
    bound(4, 5, L, DNumber(10, 0));
    bound(5, 6, L, DNumber(10, 0));
    for (int id = 1; id <= 5; ++id) EXPECT_TRUE(s.push_constraint(id));
  }
};

TEST(SimplexCheck, GreedyBeforeTheThresholdBlandFromIt)
{
  TwoViolated t;
  EXPECT_EQ(t.s.auto_greedy_threshold_, 20u);
  EXPECT_EQ(t.s.get_violating_basic(t.s.cur_beta_, 1), 6);
  EXPECT_EQ(t.s.get_violating_basic(t.s.cur_beta_, 19), 6);
  EXPECT_EQ(t.s.get_violating_basic(t.s.cur_beta_, 20), 5);
  t.s.pivoting_greedy_threshold_ = 1;
  EXPECT_EQ(t.s.get_violating_basic(t.s.cur_beta_, 1), 5);
  // Entering: greedy takes the smallest column (x3, in one row), Bland the
  // lowest id.
  t.s.pivoting_greedy_threshold_ = 0;
  EXPECT_EQ(t.s.get_nonbasic_for_pivoting(t.s.cur_beta_, 5, true, 1), 3);
  EXPECT_EQ(t.s.get_nonbasic_for_pivoting(t.s.cur_beta_, 5, true, 20), 1);
  EXPECT_TRUE(t.s.check(true));
  for (const auto& [id, b] : t.p.bounds) EXPECT_TRUE(t.p.holds(b, t.s)) << id;
}

// Two violated rows of one length, b5 = a1*x1 + a2*x2 >= k5 and
// b6 = a3*x3 + a4*x4 >= k6, every x in [0, 100] and at 0, the columns of
// one row each. Worst first: the row with the larger violation leaves,
// whatever its id, and its entry with the larger coefficient enters.
// Otherwise the smaller violation leaves and the lower id enters.
TEST(SimplexCheck, GreedyTiesByViolationAndCoefficient)
{
  struct Case {
    long a1, a2, a3, a4, k5, k6;
    int leaving, entering;          // worst first
    int mild_leaving, mild_entering;  // otherwise
  };
  const Case cases[] = {
      {1, 1, 1, 2, 10, 30, 6, 4, 5, 1}, {1, 1, 3, 1, 10, 30, 6, 3, 5, 1}, {1, 2, 1, 1, 30, 10, 5, 2, 6, 3},
      {2, 3, 1, 1, 25, 20, 5, 2, 6, 3}, {5, -1, 1, 1, 30, 10, 5, 1, 6, 3},
  };
  for (const Case& c : cases)
    for (bool worst : {true, false}) {
      Rig r;
      r.s.worst_first_ = worst;
      r.slack(5, {{1, QNumber(c.a1)}, {2, QNumber(c.a2)}});
      r.slack(6, {{3, QNumber(c.a3)}, {4, QNumber(c.a4)}});
      for (int v = 1; v <= 4; ++v) {
        r.bound(2 * v - 1, v, L, DNumber(0, 0));
        r.bound(2 * v, v, U, DNumber(100, 0));
      }
      r.bound(9, 5, L, DNumber(c.k5, 0));
      r.bound(10, 6, L, DNumber(c.k6, 0));
      for (int id = 1; id <= 10; ++id) EXPECT_TRUE(r.s.push_constraint(id));
      const std::string at = "case " + std::to_string(&c - cases) + (worst ? ", worst first" : ", mildest first");
      const int leaving = worst ? c.leaving : c.mild_leaving;
      EXPECT_EQ(r.s.get_violating_basic(r.s.cur_beta_, 1), leaving) << at;
      EXPECT_EQ(r.s.get_nonbasic_for_pivoting(r.s.cur_beta_, leaving, true, 1), worst ? c.entering : c.mild_entering)
          << at;
      EXPECT_TRUE(r.s.check(true)) << at;
      for (const auto& [id, b] : r.p.bounds) EXPECT_TRUE(r.p.holds(b, r.s)) << at << ", bound " << id;
    }
}

TEST(SimplexCheck, AutomaticThresholdFollowsTheConstrainedVariables)
{
  Rig r;
  la_test::Form all;
  for (int v = 1; v <= 30; ++v) {
    r.bound(v, v, L, DNumber(0, 0));
    all[v] = QNumber(v);
  }
  r.slack(31, all);
  r.bound(31, 31, U, DNumber(5, 0));
  r.s.initialize();
  EXPECT_EQ(r.s.auto_greedy_threshold_, 31u);
  Rig few;
  few.bound(1, 1, L, DNumber(0, 0));
  few.slack(3, {{1, QNumber(1)}, {2, QNumber(1)}});  // 2 is unconstrained
  few.s.initialize();
  EXPECT_EQ(few.s.auto_greedy_threshold_, 20u);
  EXPECT_TRUE(few.s.tableau().is_eliminated(2) || few.s.tableau().is_eliminated(3));
}

TEST(SimplexCheck, DisequalitiesOnlyInTheCompleteCheck)
{
  Rig r;
  r.bound(1, 1, L, DNumber(0, 0));
  r.bound(2, 1, U, DNumber(0, 0));
  r.bound(3, 1, N, DNumber(0, 0));
  for (int id = 1; id <= 3; ++id) ASSERT_TRUE(r.s.push_constraint(id));
  EXPECT_TRUE(r.s.check(true));
  EXPECT_FALSE(r.s.check(false));
  EXPECT_EQ(r.s.conflict_, (std::vector<int>{1, 2, 3}));
  zolv::proof::Proof* pr = r.s.get_conflict_proof();
  EXPECT_NE(dynamic_cast<zolv::la::LaNeq*>(pr), nullptr);
  zolv::la::release_proof(pr);
  r.expect_refuted();
  r.s.pop_constraint();
  EXPECT_EQ(r.s.asserted_diseqs_.size(), 0u);
  // x != 5 with x in [5, 10] at 5: the upper side holds.
  Rig q;
  q.bound(1, 1, L, DNumber(5, 0));
  q.bound(2, 1, U, DNumber(10, 0));
  q.bound(3, 1, N, DNumber(5, 0));
  for (int id = 1; id <= 3; ++id) ASSERT_TRUE(q.s.push_constraint(id));
  EXPECT_TRUE(q.s.check(false));
  EXPECT_EQ(q.s.value(1), DNumber(5, 0));
  EXPECT_EQ(q.s.var_bounds_[1].depth(), 3u);
}

// A row of its basic variable alone (s = 0): range deduction takes nothing
// from it and prints nothing; the check itself meets s's bounds against 0.
TEST(SimplexDeduction, RowWithoutOtherVariables)
{
  for (bool proofs : {false, true}) {
    for (bool feasible : {true, false}) {
      Rig r(proofs);
      r.s.deduction_level_ = 2;
      r.slack(5, {});
      r.bound(1, 5, L, DNumber(feasible ? -1 : 1, 0));
      r.bound(2, 5, U, DNumber(3, 0));
      r.bound(3, 5, L, DNumber(2, 0));
      ASSERT_TRUE(r.s.push_constraint(2));
      testing::internal::CaptureStdout();
      EXPECT_TRUE(r.s.try_range_implications(5));
      EXPECT_EQ(r.s.num_implications_, 0u);
      bool ok = r.s.push_constraint(1) && r.s.check(false);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "proofs " << proofs;
      EXPECT_EQ(ok, feasible) << "proofs " << proofs;
      if (feasible) {
        EXPECT_EQ(r.s.value(5), DNumber(0, 0));
      } else {
        EXPECT_EQ(r.s.conflict_, (std::vector<int>{1}));
        if (proofs) r.expect_refuted();
      }
    }
  }
}

// Bounds deduced from a pushed bound on the same variable, against
// entailment decided on sample points of the delta-rational line: every
// registered bound the pushed one entails and that is neither asserted nor
// implied yet, in registration order; with proofs, no equality or
// disequality, and an equality's two pushes deduce the upper, then the
// lower bounds. Registrations come in mixed kinds and bound orders, some
// retracted and replaced, so that the sorted lists follow additions and
// removals.
TEST(SimplexDeduction, TrivialImplicationsAreTheEntailedBoundsInRegistrationOrder)
{
  struct Reg {
    int kind;
    int q, k;
  };
  const std::vector<Reg> regs = {{L, 5, 0},  {U, 3, 0}, {N, 4, 0}, {E, 4, 0}, {L, 2, 0},  {U, 7, 0},
                                 {N, 2, 0},  {L, 4, 1}, {U, 4, -1}, {E, 2, 0}, {L, 4, 0}, {U, 4, 0},
                                 {N, 6, 0},  {L, -1, 0}, {U, 9, 0}, {E, 6, 0}, {L, 5, 0}, {N, 4, 0}};
  // Two registrations retracted after the first round and replaced.
  const std::vector<Reg> later = {{U, 5, 1}, {L, 3, -1}};
  auto holds = [](const Reg& r, const QNumber& pq, const QNumber& pk) -> bool {
    int c = pq == QNumber(r.q) ? (pk == QNumber(r.k) ? 0 : (pk < QNumber(r.k) ? -1 : 1)) : (pq < QNumber(r.q) ? -1 : 1);
    switch (r.kind) {
      case RangeConstraint::LOWER: return c >= 0;
      case RangeConstraint::UPPER: return c <= 0;
      case RangeConstraint::EQUAL: return c == 0;
      default: return c != 0;
    }
  };
  // Points v + j/2 delta around every registered value, and far out.
  // Whether some point satisfies c and (not, when negated) d.
  auto meet = [&](const Reg& c, const Reg& d, bool negated, const std::vector<Reg>& all) {
    std::vector<std::pair<QNumber, QNumber>> points = {{QNumber(-1000), QNumber(0)}, {QNumber(1000), QNumber(0)}};
    for (const Reg& r : all)
      for (int j = -4; j <= 4; ++j) points.emplace_back(QNumber(r.q), QNumber(static_cast<long>(j), 2l));
    for (const auto& pt : points)
      if (holds(c, pt.first, pt.second) && holds(d, pt.first, pt.second) != negated) return true;
    return false;
  };
  auto entails = [&](const Reg& c, const Reg& d, const std::vector<Reg>& all) { return !meet(c, d, true, all); };
  for (bool proofs : {false, true}) {
    for (int round = 0; round < 2; ++round) {
      std::vector<Reg> all = regs;
      if (round == 1) {
        all.pop_back();
        all.pop_back();
        all.insert(all.end(), later.begin(), later.end());
      }
      for (std::size_t first = 0; first < all.size(); ++first) {
        for (std::size_t second : {first, (first + 7) % all.size()}) {
          Rig r(proofs);
          r.s.deduction_level_ = 1;
          for (std::size_t i = 0; i < regs.size(); ++i)
            r.bound(static_cast<int>(i + 1), 1, regs[i].kind, DNumber(regs[i].q, regs[i].k));
          if (round == 1) {
            r.s.retract_bound(static_cast<int>(regs.size()));
            r.s.retract_bound(static_cast<int>(regs.size()) - 1);
            for (std::size_t i = 0; i < later.size(); ++i)
              r.bound(static_cast<int>(regs.size() - 1 + i), 1, later[i].kind, DNumber(later[i].q, later[i].k));
          }
          std::vector<bool> done(all.size(), false);
          // Bounds so far: the pushes that tightened, as registrations.
          std::vector<Reg> asserted;
          for (std::size_t c : {first, second}) {
            if (c == first && c == second && !asserted.empty()) break;
            // A second push that contradicts the first is a conflict, not a deduction.
            if (!asserted.empty() && !meet(asserted[0], all[c], false, all)) break;
            const std::size_t before = r.s.num_implications_;
            const bool was_implied = done[c];
            // Whether the push tightens x's lower or upper bound.
            auto tightens = [&](bool upper_side) {
              Reg side = all[c];
              if (side.kind == E) side.kind = upper_side ? U : L;
              if (side.kind == N || (side.kind == L) == upper_side) return false;
              std::vector<Reg> one = {side};
              for (const Reg& a : asserted) {
                Reg as = a;
                if (as.kind == E) as.kind = upper_side ? U : L;
                if (as.kind == N || (as.kind == L) == upper_side) continue;
                if (entails(as, side, all)) return false;
              }
              return true;
            };
            const bool low = tightens(false), up = tightens(true);
            ASSERT_TRUE(r.s.push_constraint(static_cast<int>(c + 1)));
            // A pushed disequality is not marked asserted: it stays deducible.
            if (all[c].kind != N) done[c] = true;
            std::vector<int> got;
            for (std::size_t i = before; i < r.s.num_implications_; ++i) got.push_back(r.s.implications_[i].first);
            std::vector<int> want;
            if (!was_implied) {
              // The lower-bound push first, then the upper-bound push.
              for (int pass = 0; pass < 2; ++pass) {
                const bool from_upper = pass == 1;
                if (from_upper ? !up : !low) continue;
                for (std::size_t d = 0; d < all.size(); ++d) {
                  if (d == c || done[d] || !entails(all[c], all[d], all)) continue;
                  const int k = all[d].kind;
                  if (proofs && (k == E || k == N)) continue;
                  if (proofs && all[c].kind == E && k != (from_upper ? L : U)) continue;
                  want.push_back(static_cast<int>(d + 1));
                  done[d] = true;
                }
              }
              asserted.push_back(all[c]);
            }
            EXPECT_EQ(got, want) << "proofs " << proofs << " round " << round << " pushes " << first << ", "
                                 << second << " at " << c;
          }
        }
      }
    }
  }
}

TEST(SimplexStats, EmptyTableauAndTwoRows)
{
  Solver empty(false, 0);
  std::vector<std::pair<std::string, std::string>> st;
  empty.get_stats(st);
  EXPECT_EQ(st, (std::vector<std::pair<std::string, std::string>>{{"num tableau rows", "0"},
                                                                  {"num tableau variables", "0"}}));
  std::ostringstream ps;
  empty.print_stats(ps);
  EXPECT_EQ(ps.str(), "Num of rows in the tableau: 0\nNum of variables: 0\n");
  Rig r(false);
  r.s.remove_unconstrained_ = false;
  r.slack(3, {{1, QNumber(1)}, {2, QNumber(1)}});
  r.slack(4, {{1, QNumber(1)}});
  r.s.initialize();
  // x1 and b4 trade places five times; the row shapes stay 3 and 2.
  for (int i = 0; i < 5; ++i) {
    if (i % 2 == 0)
      r.s.pivot_and_update(4, 1, DNumber(i, 0), r.s.cur_beta_);
    else
      r.s.pivot_and_update(1, 4, DNumber(i, 0), r.s.cur_beta_);
  }
  st.clear();
  r.s.get_stats(st);
  EXPECT_EQ(st, (std::vector<std::pair<std::string, std::string>>{{"num tableau rows", "2"},
                                                                  {"num tableau variables", "4"},
                                                                  {"avg tableau row length", "2.5"},
                                                                  {"max tableau row length", "3"},
                                                                  {"num pivot operations", "5"}}));
  std::ostringstream out;
  r.s.print_stats(out);
  EXPECT_NE(out.str().find("Problem density: 0.625\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Num of pivot operations: 5\n"), std::string::npos) << out.str();
  // Every row still holds for the values.
  EXPECT_EQ(r.s.value(3), r.s.value(1) + r.s.value(2));
  EXPECT_EQ(r.s.value(4), r.s.value(1));
}

TEST(SimplexStats, DumpListsAnEqualityTwice)
{
  Rig r(false);
  r.bound(1, 1, U, DNumber(2, 0));
  r.bound(7, 1, E, DNumber(2, 0));
  r.slack(2, {{1, QNumber(3)}});
  r.bound(2, 2, L, DNumber(0, 0));
  ASSERT_TRUE(r.s.push_constraint(1));
  ASSERT_TRUE(r.s.push_constraint(7));
  std::ostringstream out;
  r.s.dump_debug_status(out);
  std::string d = out.str();
  EXPECT_EQ(d.rfind("\n\nLA SOLVER, BEGIN DEBUG STATUS\nTABLEAU:\nROWS:\ns: 2 <--> 3*x1 = 0\n", 0), 0u) << d;
  EXPECT_NE(d.find("\nCONSTRAINTS ON STACK:\n7, -1\n7, 1\n1, 1\n\nLA SOLVER, END DEBUG STATUS\n"), std::string::npos)
      << d;
  EXPECT_NE(d.find("\nVAR VALUES:\nBASIC:\nx2: <6,0>, saved: <0,0>\n\nPARAMETRIC:\nx1: <2,0>, saved: <0,0>\n"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("\nPARAMETRIC:\nx1: { <7,0,<2,0>,<2,0>> ; <1,1,-INF,<2,0>> ; <-1,0,-INF,+INF> } \n"),
            std::string::npos)
      << d;
}

// Stops the k+1st poll, i.e. after k pivots.
struct StopAfter : zolv::TerminationTest {
  explicit StopAfter(int k) : left(k) {}
  void operator()() const override
  {
    if (left-- == 0) throw terminated("stop");
  }
  mutable int left;
};

TEST(SimplexCheck, TerminationEndsTheCheckAndTheNextCheckAgrees)
{
  // A chain b_i = x_i + x_{i+1} with lower bounds that need many pivots.
  auto build = [](Rig& r) {
    const int n = 12;
    for (int i = 1; i <= n; ++i) r.bound(i, i, U, DNumber(10, 0));
    for (int i = 1; i < n; ++i) {
      r.slack(n + i, {{i, QNumber(1)}, {i + 1, QNumber(i % 2 ? 1 : -1)}});
      r.bound(n + i, n + i, L, DNumber(i % 3, 0));
    }
    r.slack(2 * n, {{1, QNumber(1)}, {n, QNumber(1)}});
    r.bound(2 * n, 2 * n, L, DNumber(25, 0));  // infeasible: at most 20
    for (int id = 1; id <= 2 * n; ++id) EXPECT_TRUE(r.s.push_constraint(id));
  };
  Rig fresh;
  build(fresh);
  bool want = fresh.s.check(true);
  EXPECT_FALSE(want);
  std::vector<int> want_conflict = fresh.s.conflict_;
  for (int k : {0, 1, 2, 3}) {
    SCOPED_TRACE(k);
    Rig r;
    build(r);
    StopAfter stop(k);
    r.s.termination_test_ = &stop;
    EXPECT_THROW(r.s.check(true), zolv::TerminationTest::terminated);
    EXPECT_EQ(r.s.num_pivots_, k);
    r.s.termination_test_ = nullptr;
    EXPECT_EQ(r.s.check(true), want);
    r.expect_refuted();
    // Without the infeasible bound both answer true, with a checked model.
    r.s.pop_constraint();
    EXPECT_TRUE(r.s.check(true));
    for (const auto& [id, b] : r.p.bounds)
      if (id < 24) {
        EXPECT_TRUE(r.p.holds(b, r.s)) << id;
      }
  }
}

// A disequality s != 2 with s = x1 + x2 >= 2, x1, x2 <= 1: its lower side
// fails at once, its upper side only after a search. A stop at any poll of
// the check leaves no proof behind but the solver's own: once the solver
// is gone every hypothesis it made has only the reference taken here.
TEST(SimplexCheck, TerminationInADisequalityCaseReleasesTheOtherCase)
{
  auto build = [](Rig& r) {
    r.bound(1, 1, L, DNumber(0, 0));
    r.bound(2, 1, U, DNumber(1, 0));
    r.bound(3, 2, L, DNumber(0, 0));
    r.bound(4, 2, U, DNumber(1, 0));
    r.slack(3, {{1, QNumber(1)}, {2, QNumber(1)}});
    r.bound(5, 3, L, DNumber(2, 0));
    r.bound(6, 3, N, DNumber(2, 0));
    for (int id = 1; id <= 6; ++id) ASSERT_TRUE(r.s.push_constraint(id));
  };
  {
    Rig r;
    build(r);
    EXPECT_FALSE(r.s.check(false));
    r.expect_refuted();
  }
  int stopped = 0;
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    auto r = std::make_unique<Rig>();
    build(*r);
    StopAfter stop(k);
    r->s.termination_test_ = &stop;
    try {
      EXPECT_FALSE(r->s.check(false));
    } catch (const zolv::TerminationTest::terminated&) {
      ++stopped;
    }
    std::vector<zolv::la::LaHyp*> hyps;
    for (const auto& [id, h] : r->s.hyp_proofs_) {
      h->incr_ref();
      hyps.push_back(h);
    }
    r.reset();
    for (zolv::la::LaHyp* h : hyps) {
      EXPECT_EQ(h->get_refcount(), 1) << h->constraint_;
      zolv::la::release_proof(h);
    }
  }
  // Three polls of the main check's pivots, the fourth the upper case's
  // (the lower case fails at its bound, with no poll).
  EXPECT_EQ(stopped, 4);
}

struct CountingHyp : zolv::la::LaHyp {
  ~CountingHyp() override { ++deleted; }
  static long deleted;
};
long CountingHyp::deleted = 0;

TEST(LaProofs, LongChainsAndSharedChildrenAreReleased)
{
  CountingHyp::deleted = 0;
  const long n = 1000000;
  zolv::proof::Proof* chain = new CountingHyp();
  for (long i = 0; i < n; ++i) chain = new zolv::la::LaComb(nullptr, chain, new QNumber(2), new CountingHyp(), 0, 0, 0);
  zolv::la::release_proof(chain);
  EXPECT_EQ(CountingHyp::deleted, n + 1);
  // Both children the same hypothesis with two references.
  CountingHyp::deleted = 0;
  auto* h = new CountingHyp();
  h->incr_ref();
  auto* c = new zolv::la::LaComb(nullptr, h, nullptr, h, 0, 0, 0);
  h->incr_ref();  // a cache's reference
  c->decr_ref();
  EXPECT_EQ(CountingHyp::deleted, 0);
  EXPECT_EQ(h->get_refcount(), 1);
  zolv::la::release_proof(h);
  EXPECT_EQ(CountingHyp::deleted, 1);
  // A chain of implications released through the node's own count.
  CountingHyp::deleted = 0;
  zolv::proof::Proof* imp = new CountingHyp();
  for (long i = 0; i < n; ++i) imp = new zolv::la::LaCombImp(static_cast<int>(i), 0, imp);
  imp->decr_ref();
  EXPECT_EQ(CountingHyp::deleted, 1);
}

}  // namespace
