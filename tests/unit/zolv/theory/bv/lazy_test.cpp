// The lazy bit-vector solver on its own (no manager): complete checks under
// the assumed literals, conflicts read back from the inner engine, the trail
// and its levels, statistics, proofs, model values and the atom map, with
// the inner engine's termination. Verdicts are checked against the
// semantics of the formulas (exhaustive over small widths).
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

#include "unit/zolv/sweep_seed.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/atommap.h"
#include "zolv/theory/bv/bvlazyinterface.h"
#include "zolv/theory/bv/bvsolverinterface.h"
#include "zolv/proof/externalproof.h"
#include "zolv/theory/theoryeq.h"
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/configuration.h"

namespace {

using zolv::Term;
using zolv::TheoryLit;
using zolv::bv::BvLit;
using zolv::bv::lazy::AtomMap;
using zolv::bv::lazy::LazyBVSolverInterface;

struct LazyFixture : ::testing::TestWithParam<int> {
  zolv::Configuration cfg;
  zolv::TermManager tm;
  std::unique_ptr<LazyBVSolverInterface> bv;

  void SetUp() override { make(); }
  void make()
  {
    cfg.theory.bv.eager = false;
    cfg.theory.bv.bit_blast_mode = GetParam();
    bv = std::make_unique<LazyBVSolverInterface>(&cfg.theory.bv, &tm);
  }
  const Term* var(const std::string& name, unsigned long w)
  {
    return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w)));
  }
  const Term* num(int v, unsigned long w) { return tm.make_bv_number(v, w); }
  std::uint64_t inner_checks() const { return bv->get_inner()->get_stats().checks; }
  // The unsigned value of a numeral of at most 64 bits.
  std::uint64_t value(const Term* v)
  {
    zolv::QNumber n;
    EXPECT_TRUE(v && tm.is_number(v->get_symbol(), &n));
    std::uint64_t r = 0;
    for (std::size_t i = 0; i < 64; ++i)
      if (zolv::BVNumber::test_bit(n, i)) r |= std::uint64_t(1) << i;
    return r;
  }
};

INSTANTIATE_TEST_SUITE_P(Modes, LazyFixture, ::testing::Values(0, 1, 2));

TEST_P(LazyFixture, ChecksFollowTheAssumedLiterals)
{
  const Term* x = var("x", 4);
  const Term* lt = tm.make_bv_ult(x, num(3, 4));
  const Term* eq = tm.make_equal(x, num(5, 4));
  ASSERT_EQ(bv->tell_atom(lt), std::make_pair(true, true));
  ASSERT_EQ(bv->tell_atom(eq), std::make_pair(true, true));
  bv->new_decision_level();
  bv->assume(TheoryLit(lt));
  EXPECT_TRUE(bv->check(false));
  bv->new_decision_level();
  bv->assume(TheoryLit(eq));
  // Approximate checks never look at the trail.
  EXPECT_TRUE(bv->check(true));
  EXPECT_FALSE(bv->check(false));
  std::vector<TheoryLit> conflict;
  bv->get_conflict(conflict);
  EXPECT_EQ(conflict.size(), 2u);
  for (TheoryLit l : {TheoryLit(lt), TheoryLit(eq)})
    EXPECT_NE(std::find(conflict.begin(), conflict.end(), l), conflict.end());
  // Without proofs there is no conflict proof.
  EXPECT_EQ(bv->get_conflict_proof(), nullptr);
  bv->cancel_until(1);
  EXPECT_EQ(bv->get_trail().size(), 1u);
  EXPECT_EQ(bv->get_level_marks().size(), 1u);
  bv->assume(TheoryLit(eq, true));
  EXPECT_TRUE(bv->check(false));
  // The value comes from the inner model: below 3.
  const Term* v = bv->get_model_value(x);
  ASSERT_NE(v, nullptr);
  zolv::QNumber n;
  ASSERT_TRUE(tm.is_number(v->get_symbol(), &n));
  EXPECT_TRUE(n < zolv::QNumber(3));
}

// The main engine asks a complete check again once its model is found: the
// inner answer under the same assumptions is kept, and any change of the
// inner problem (a new atom's clauses, a popped point, other assumptions)
// searches again, with the right answer.
TEST_P(LazyFixture, RepeatedCheckKeepsTheInnerAnswer)
{
  const Term* x = var("x", 6);
  const Term* y = var("y", 6);
  const Term* lt = tm.make_bv_ult(tm.make_bv_mul(x, y), num(7, 6));
  const Term* gt = tm.make_bv_ult(num(2, 6), x);
  ASSERT_EQ(bv->tell_atom(lt), std::make_pair(true, true));
  ASSERT_EQ(bv->tell_atom(gt), std::make_pair(true, true));
  bv->new_decision_level();
  bv->assume(TheoryLit(lt));
  bv->assume(TheoryLit(gt));
  ASSERT_TRUE(bv->check(false));
  const std::uint64_t once = inner_checks();
  const Term* vx = bv->get_model_value(x);
  EXPECT_TRUE(bv->check(false));
  EXPECT_EQ(inner_checks(), once);
  EXPECT_EQ(bv->get_model_value(x), vx);
  // Another assumption set: a search, and a conflict where one is due.
  const Term* eq = tm.make_equal(y, num(0, 6));
  ASSERT_EQ(bv->tell_atom(eq), std::make_pair(true, true));
  bv->new_decision_level();
  bv->assume(TheoryLit(eq, true));
  const Term* big = tm.make_bv_ult(num(60, 6), tm.make_bv_mul(x, y));
  ASSERT_EQ(bv->tell_atom(big), std::make_pair(true, true));
  bv->assume(TheoryLit(big));
  const std::uint64_t before = inner_checks();
  // x > 2 and 60 < x * y < 7 cannot hold (x * y is one number).
  EXPECT_FALSE(bv->check(false));
  EXPECT_GT(inner_checks(), before);
  bv->cancel_until(1);
  // Back to the first assumptions: the last answer was the conflict, so a
  // search again, satisfiable.
  const std::uint64_t again = inner_checks();
  EXPECT_TRUE(bv->check(false));
  EXPECT_GT(inner_checks(), again);
  // A popped point changes the inner problem too.
  bv->push_backtrack_point();
  bv->pop_backtrack_point();
  const std::uint64_t popped = inner_checks();
  EXPECT_TRUE(bv->check(false));
  EXPECT_GT(inner_checks(), popped);
}

// A check whose assumptions the last inner model already makes true is
// answered by that model; one that the model contradicts searches and gets
// the right answer.
TEST_P(LazyFixture, CheckAnsweredByTheLastModel)
{
  const Term* x = var("x", 5);
  const Term* y = var("y", 5);
  const Term* small = tm.make_bv_ult(x, num(10, 5));
  ASSERT_EQ(bv->tell_atom(small), std::make_pair(true, true));
  const Term* prod = tm.make_bv_mul(x, y);
  const Term* odd = tm.make_equal(tm.make_bv_and(prod, num(1, 5)), num(1, 5));
  ASSERT_EQ(bv->tell_atom(odd), std::make_pair(true, true));
  bv->new_decision_level();
  bv->assume(TheoryLit(small));
  ASSERT_TRUE(bv->check(false));
  const std::uint64_t vx = value(bv->get_model_value(x));
  const std::uint64_t vy = value(bv->get_model_value(y));
  ASSERT_LT(vx, 10u);
  const bool model_odd = ((vx * vy) & 1) == 1;
  // The model's own side of the second atom: no search, the same model.
  bv->new_decision_level();
  bv->assume(TheoryLit(odd, !model_odd));
  const std::uint64_t once = inner_checks();
  EXPECT_TRUE(bv->check(false));
  EXPECT_EQ(inner_checks(), once);
  EXPECT_EQ(value(bv->get_model_value(x)), vx);
  // The other side: a search, and a model on that side.
  bv->cancel_until(1);
  bv->new_decision_level();
  bv->assume(TheoryLit(odd, model_odd));
  EXPECT_TRUE(bv->check(false));
  EXPECT_GT(inner_checks(), once);
  const std::uint64_t wx = value(bv->get_model_value(x));
  const std::uint64_t wy = value(bv->get_model_value(y));
  EXPECT_LT(wx, 10u);
  EXPECT_EQ(((wx * wy) & 1) == 1, !model_odd);
  // Against the first level's own literal: a conflict, never the old model.
  bv->cancel_until(1);
  bv->new_decision_level();
  bv->assume(TheoryLit(small, true));
  EXPECT_FALSE(bv->check(false));
  std::vector<TheoryLit> conflict;
  bv->get_conflict(conflict);
  EXPECT_EQ(conflict.size(), 2u);
}

TEST_P(LazyFixture, LogLinesOfAssumptionsAndChecks)
{
  zolv::Logger logger;
  std::ostringstream out;
  logger.set_out(&out);
  logger.set_verbosity(2);
  logger.enable_all_sections(true);
  bv->set_logger(&logger);
  const Term* x = var("x", 4);
  const Term* atom = tm.make_bv_ult(x, num(3, 4));
  bv->tell_atom(atom);
  bv->new_decision_level();
  bv->assume(TheoryLit(atom));
  EXPECT_TRUE(bv->check(false));
  const std::string text = out.str();
  for (const char* want : {"BV - Assumming: (", "BV - creating new level: ", "BV - Checking theory, approximation:0"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

TEST_P(LazyFixture, EmptyMapAndConstantAtoms)
{
  // Nothing told: no inner call.
  EXPECT_TRUE(bv->check(false));
  EXPECT_EQ(inner_checks(), 0u);
  const Term* x = var("x", 4);
  // x < 0 folds to false, x <= 15 to true (in the AIG modes at least; the
  // direct clausifier may give them variables, fixed by their clauses).
  const Term* never = tm.make_bv_ult(x, num(0, 4));
  const Term* always = tm.make_bv_ule(x, num(15, 4));
  bv->tell_atom(never);
  bv->tell_atom(always);
  bv->new_decision_level();
  bv->assume(TheoryLit(always));
  EXPECT_TRUE(bv->check(false));
  bv->assume(TheoryLit(never));
  EXPECT_FALSE(bv->check(false));
  std::vector<TheoryLit> conflict;
  bv->get_conflict(conflict);
  ASSERT_EQ(conflict.size(), 1u);
  EXPECT_EQ(conflict[0], TheoryLit(never));
  if (GetParam() != 0) {
    EXPECT_EQ(bv->get_atom_map().literal_of(never), zolv::bv::l_false);
    EXPECT_EQ(bv->get_atom_map().literal_of(always), zolv::bv::l_true);
  }
}

TEST_P(LazyFixture, AtomsOfOneCircuitGetTheirOwnVariables)
{
  const Term* x = var("x", 3);
  const Term* y = var("y", 3);
  // y <= x is not (x < y): one circuit output in the AIG modes.
  const Term* lt = tm.make_bv_ult(x, y);
  const Term* le = tm.make_bv_ule(y, x);
  bv->tell_atom(lt);
  bv->tell_atom(le);
  const BvLit a = bv->get_atom_map().literal_of(lt), b = bv->get_atom_map().literal_of(le);
  ASSERT_FALSE(a.is_const());
  ASSERT_FALSE(b.is_const());
  EXPECT_NE(a.var(), b.var());
  EXPECT_EQ(bv->get_atom_map().atom_of_var(a.var()), lt);
  EXPECT_EQ(bv->get_atom_map().atom_of_var(b.var()), le);
  // Both true contradict; both false too.
  for (bool neg : {false, true}) {
    bv->new_decision_level();
    bv->assume(TheoryLit(lt, neg));
    bv->assume(TheoryLit(le, neg));
    EXPECT_FALSE(bv->check(false));
    std::vector<TheoryLit> conflict;
    bv->get_conflict(conflict);
    EXPECT_EQ(conflict.size(), 2u);
    bv->cancel_until(0);
    EXPECT_TRUE(bv->get_trail().empty());
  }
  bv->new_decision_level();
  bv->assume(TheoryLit(lt, true));
  bv->assume(TheoryLit(le));
  EXPECT_TRUE(bv->check(false));
}

TEST_P(LazyFixture, StatisticsAndTheFront)
{
  const Term* x = var("x", 4);
  const Term* atom = tm.make_bv_ult(x, num(7, 4));
  bv->tell_atom(atom);
  bv->new_decision_level();
  bv->assume(TheoryLit(atom));
  EXPECT_TRUE(bv->check(false));
  const auto stats = bv->get_stats();
  const char* names[] = {"num sat vars",      "num sat clauses",  "dpll restarts",          "dpll decisions",
                         "dpll propagations", "dpll conflicts",   "inner searches given up"};
  ASSERT_EQ(stats.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(stats[i].first, names[i]);
  EXPECT_EQ(stats[6].second, "0");
  EXPECT_EQ(stats[0].second, std::to_string(bv->get_inner()->num_vars()));
  EXPECT_NE(stats[1].second, "0");

  zolv::DpllSolver main(&cfg.dpll, &tm);
  zolv::BVSolverInterface front(&cfg.theory.bv, &tm, &main);
  auto* inner = dynamic_cast<LazyBVSolverInterface*>(front.get_inner());
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(front.get_name(), "bv");
  front.tell_atom(atom);
  front.new_decision_level();
  front.assume(TheoryLit(atom));
  EXPECT_TRUE(front.check(false));
  EXPECT_EQ(front.get_stats(), inner->get_stats());
  // The main engine never sees bit-vector atoms.
  EXPECT_EQ(main.num_vars(), 0);
  // A proof that is not a bit-vector conflict is refused.
  EXPECT_THROW(front.get_theory_interpolant(nullptr, nullptr), zolv::TheorySolver::error);
}

// Literals assumed at level 0 while no point is open never leave the trail:
// without proofs, interpolants and cores they become unit clauses of the
// inner engine, so a conflict over them lists only the literals above level
// 0 (the main engine holds the rest for good). With proofs, or inside a
// point, every literal the conflict rests on is listed.
// (2^64 + 1) mod x = x[37:0] * 2^27 + 66 over 65 bits: a divider whose
// refutation or model takes the inner engine far more than its budget.
TEST_P(LazyFixture, HardChecksAreGivenUpInASearchWithConsistentPhases)
{
  const Term* x = var("x", 65);
  const Term* c = tm.make_bv_number(zolv::QNumber::from_str("18446744073709551617"), 65);
  const Term* low = tm.make_bv_concat(tm.make_bv_extract(37, 0, x), num(66, 27));
  const Term* hard = tm.make_equal(tm.make_bv_urem(c, x), low);
  const Term* easy = tm.make_bv_ult(tm.make_bv_extract(7, 0, x), num(9, 8));
  bv->tell_atom(hard);
  bv->tell_atom(easy);
  bv->begin_search();
  bv->new_decision_level();
  bv->assume(TheoryLit(easy));
  EXPECT_TRUE(bv->check(false));
  EXPECT_FALSE(bv->gave_up());
  bv->new_decision_level();
  bv->assume(TheoryLit(hard));
  EXPECT_TRUE(bv->check(false));
  ASSERT_TRUE(bv->gave_up());
  EXPECT_EQ(bv->get_stats()[6].second, "1");
  // The phases come from one model of the inner clauses: assumed together
  // they are answered by that model, with no search.
  std::vector<TheoryLit> phases;
  bv->get_give_up_phases(phases);
  ASSERT_EQ(phases.size(), 2u);
  EXPECT_EQ(phases[0].atom(), hard);
  bv->cancel_until(0);
  const std::uint64_t checks = inner_checks();
  bv->new_decision_level();
  for (TheoryLit l : phases) bv->assume(l);
  EXPECT_TRUE(bv->check(false));
  EXPECT_FALSE(bv->gave_up());
  EXPECT_EQ(inner_checks(), checks);
  // The model values of the phases hold of x.
  bv->cancel_until(0);
  bv->new_decision_level();
  for (TheoryLit l : phases) bv->assume(l);
  ASSERT_TRUE(bv->check(false));
  const std::uint64_t xv = value(bv->get_model_value(tm.make_bv_extract(63, 0, x)));
  EXPECT_EQ((xv & 0xff) < 9, !phases[1].is_negated());
}

TEST_P(LazyFixture, RootLiteralsBecomeInnerUnits)
{
  struct Case {
    bool proofs, interpolation, point;
    std::size_t conflict_size;
  };
  for (const Case c : {Case{false, false, false, 1}, Case{true, false, false, 2}, Case{false, true, false, 2},
                       Case{false, false, true, 2}}) {
    SCOPED_TRACE(testing::Message() << "proofs " << c.proofs << " interpolation " << c.interpolation << " point "
                                    << c.point);
    cfg.proof_generation = c.proofs;
    cfg.interpolation = c.interpolation;
    make();
    const Term* x = var("x", 4);
    const Term* small = tm.make_bv_ult(x, num(3, 4));
    const Term* five = tm.make_equal(x, num(5, 4));
    const Term* odd = tm.make_equal(tm.make_bv_and(x, num(1, 4)), num(1, 4));
    for (const Term* t : {small, five, odd}) bv->tell_atom(t);
    if (c.point) bv->push_backtrack_point();
    const std::uint64_t clauses = bv->get_sink()->num_clauses();
    bv->assume(TheoryLit(small));
    ASSERT_TRUE(bv->check(false));
    EXPECT_EQ(bv->get_sink()->num_clauses(), clauses + (c.conflict_size == 1 ? 1 : 0));
    bv->new_decision_level();
    bv->assume(TheoryLit(five));
    ASSERT_FALSE(bv->check(false));
    std::vector<TheoryLit> conflict;
    bv->get_conflict(conflict);
    ASSERT_EQ(conflict.size(), c.conflict_size);
    EXPECT_NE(std::find(conflict.begin(), conflict.end(), TheoryLit(five)), conflict.end());
    if (zolv::proof::Proof* p = bv->get_conflict_proof()) p->decr_ref();
    // The root literal still holds below the cancelled level: x < 3 and odd
    // leave x = 1 alone.
    bv->cancel_until(0);
    ASSERT_EQ(bv->get_trail().size(), 1u);
    bv->new_decision_level();
    bv->assume(TheoryLit(odd));
    ASSERT_TRUE(bv->check(false));
    EXPECT_EQ(value(bv->get_model_value(x)), 1u);
    bv->new_decision_level();
    bv->assume(TheoryLit(small, true));
    ASSERT_FALSE(bv->check(false));
    bv->get_conflict(conflict);
    EXPECT_EQ(conflict.size(), c.conflict_size == 1 ? 1u : 2u);
    if (zolv::proof::Proof* p = bv->get_conflict_proof()) p->decr_ref();
    // Two root literals against each other: with units the inner problem is
    // unsatisfiable by itself, an empty conflict (both hold for good).
    bv->cancel_until(0);
    bv->assume(TheoryLit(five));
    ASSERT_FALSE(bv->check(false));
    bv->get_conflict(conflict);
    EXPECT_EQ(conflict.size(), c.conflict_size == 1 ? 0u : 2u);
    if (zolv::proof::Proof* p = bv->get_conflict_proof()) p->decr_ref();
    if (c.point) {
      // What came at level 0 inside the point never becomes a unit after it.
      bv->pop_backtrack_point();
      const std::uint64_t popped = bv->get_sink()->num_clauses();
      EXPECT_FALSE(bv->check(false));
      EXPECT_EQ(bv->get_sink()->num_clauses(), popped);
    }
    bv.reset();
  }
  cfg.proof_generation = false;
  cfg.interpolation = false;
}

TEST_P(LazyFixture, ProofsListTheConflictLiterals)
{
  cfg.proof_generation = true;
  make();
  const Term* x = var("x", 4);
  const Term* y = var("y", 4);
  const Term* a = tm.make_bv_ult(x, y);
  const Term* b = tm.make_bv_ult(y, x);
  const Term* c = tm.make_equal(x, num(1, 4));
  for (const Term* t : {a, b, c}) bv->tell_atom(t);
  bv->new_decision_level();
  bv->assume(TheoryLit(c));
  bv->assume(TheoryLit(a, true));
  bv->assume(TheoryLit(b, true));
  ASSERT_TRUE(bv->check(false));
  bv->assume(TheoryLit(a));
  ASSERT_FALSE(bv->check(false));
  std::vector<TheoryLit> conflict;
  bv->get_conflict(conflict);
  // x < y with not (x < y): those two, nothing of x = 1 needed.
  EXPECT_EQ(conflict.size(), 2u);
  zolv::proof::Proof* p = bv->get_conflict_proof();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(bv->get_conflict_proof(), nullptr);
  {
    zolv::ProofManager pm;
    zolv::ExternalProof* e = bv->get_external_proof(&pm, p);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->get_name(), "bv-conflict");
    ASSERT_EQ(e->get_arity(), conflict.size());
    for (std::size_t i = 0; i < conflict.size(); ++i) {
      const Term* want = conflict[i].is_negated() ? tm.make_not(conflict[i].atom()) : conflict[i].atom();
      EXPECT_EQ(e->get_child(i)->get_term(), want);
    }
    EXPECT_EQ(bv->get_external_proof(&pm, p), e);
  }
  p->decr_ref();
}

TEST_P(LazyFixture, ModelValues)
{
  // Values of operator terms are folded by the manager's simplifier.
  zolv::StdTermSimplifier simplifier(&tm);
  tm.set_simplifier(&simplifier);
  const Term* x = var("x", 4);
  const Term* y = var("y", 4);
  const Term* z = var("z", 4);
  const Term* c = tm.make_bv_ult(x, y);
  // Bits of z exist but nothing constrains them: 0 before any model.
  bv->tell_atom(tm.make_bv_ule(z, y));
  EXPECT_EQ(bv->get_model_value(z), num(0, 4));
  // A number never bit-blasted is its own value; a variable never
  // bit-blasted has none by its bits, and 0 inside an evaluation.
  EXPECT_EQ(bv->do_get_model_value(num(9, 4), false), num(9, 4));
  const Term* w = var("w", 4);
  EXPECT_EQ(bv->do_get_model_value(w, false), nullptr);
  bv->tell_atom(c);
  bv->tell_atom(tm.make_equal(x, num(2, 4)));
  bv->tell_atom(tm.make_equal(y, num(6, 4)));
  bv->new_decision_level();
  bv->assume(TheoryLit(c));
  bv->assume(TheoryLit(tm.make_equal(x, num(2, 4))));
  bv->assume(TheoryLit(tm.make_equal(y, num(6, 4))));
  ASSERT_TRUE(bv->check(false));
  for (bool simplify : {false, true}) {
    tm.enable_simplifications(simplify);
    // An if-then-else on the atom, never bit-blasted: the branch its
    // condition takes in the inner model, plus w read as 0.
    const Term* ite = tm.make_term_ite(c, tm.make_bv_add(x, w), y);
    const Term* sum = tm.make_bv_add(ite, num(1, 4));
    EXPECT_EQ(bv->get_model_value(sum), num(3, 4)) << simplify;
    // (A top-level if-then-else without bits is a leaf and has no value.)
    const Term* other = tm.make_bv_add(tm.make_term_ite(tm.make_not(c), x, tm.make_bv_sub(y, x)), num(1, 4));
    EXPECT_EQ(bv->get_model_value(other), num(5, 4)) << simplify;
    EXPECT_TRUE(bv->equal_in_model(tm.make_bv_add(x, x), tm.make_bv_sub(y, x)));
    EXPECT_FALSE(bv->equal_in_model(c, c));
    // A Boolean leaf the inner engine never saw gives no value, never a
    // width.
    const Term* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    EXPECT_EQ(bv->get_model_value(tm.make_bv_add(tm.make_term_ite(p, x, y), num(0, 4))), nullptr);
    EXPECT_EQ(tm.simplifications_enabled(), simplify);
  }
  tm.set_simplifier(nullptr);
}

// An interface term whose circuit never got clauses (the AIG modes build it
// alone) is valued from its parts, as theory combination needs: x + 1 and
// (x + y) - y beside x, under atoms that keep x and y away from 0.
TEST_P(LazyFixture, InterfaceTermsWithoutClausesTakeTheValueOfTheirParts)
{
  const Term* x = var("x", 4);
  const Term* y = var("y", 4);
  const Term* a = tm.make_bv_ult(num(5, 4), x);
  const Term* b = tm.make_bv_ult(num(2, 4), y);
  bv->tell_atom(a);
  bv->tell_atom(b);
  const Term* inc = tm.make_bv_add(x, num(1, 4));
  const Term* back = tm.make_bv_sub(tm.make_bv_add(x, y), y);
  bv->notify_interface_term(inc);
  bv->notify_interface_term(back);
  bv->new_decision_level();
  bv->assume(TheoryLit(a));
  bv->assume(TheoryLit(b));
  ASSERT_TRUE(bv->check(false));
  const std::uint64_t vx = value(bv->get_model_value(x));
  EXPECT_GT(vx, 5u);
  EXPECT_GT(value(bv->get_model_value(y)), 2u);
  EXPECT_EQ(value(bv->get_model_value(inc)), (vx + 1) & 15);
  EXPECT_EQ(value(bv->get_model_value(back)), vx);
  EXPECT_TRUE(bv->equal_in_model(x, back));
  EXPECT_FALSE(bv->equal_in_model(x, inc));
}

// Boolean variables the inner engine bit-blasts (Boolean connectives handled
// here, as the floating-point solver has it): told atoms p_i <-> r_i(x, y)
// and r(x, y), s(x, y) under random polarities, p_0 <-> p_1 in every
// other round; a satisfiable check gives x and y,
// and new words branching on the p_i, never bit-blasted, must have the
// values their conditions pick, each p_i true exactly when r_i holds. An
// unsatisfiable check is confirmed over all 256 pairs of 4-bit values. A
// Boolean variable the inner engine never saw leaves its words without a
// value, never a number of its width.
TEST_P(LazyFixture, BooleanLeavesTakeTheirValueFromTheInnerModel)
{
  // Values of operator terms are folded by the manager's simplifier.
  zolv::StdTermSimplifier simplifier(&tm);
  tm.set_simplifier(&simplifier);
  bv->set_handle_boolean_connectives(true);
  const Term* x = var("x", 4);
  const Term* y = var("y", 4);
  const Term* p[3];
  for (int i = 0; i < 3; ++i)
    p[i] = tm.make_constant(tm.make_symbol("p" + std::to_string(i), tm.get_bool_type()));
  const Term* q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
  auto sgn = [](unsigned v) { return v >= 8 ? static_cast<int>(v) - 16 : static_cast<int>(v); };
  // The relations over (x, y), as terms and as numbers.
  struct Rel {
    int kind;
    unsigned c;
  };
  auto rel_term = [&](Rel r) -> const Term* {
    switch (r.kind) {
      case 0: return tm.make_bv_ult(x, y);
      case 1: return tm.make_bv_slt(x, y);
      case 2: return tm.make_equal(tm.make_bv_add(x, y), num(static_cast<int>(r.c), 4));
      case 3: return tm.make_equal(tm.make_bv_and(x, y), num(static_cast<int>(r.c), 4));
      default: return tm.make_bv_ule(x, tm.make_bv_xor(y, num(static_cast<int>(r.c), 4)));
    }
  };
  auto rel_holds = [&](Rel r, unsigned a, unsigned b) {
    switch (r.kind) {
      case 0: return a < b;
      case 1: return sgn(a) < sgn(b);
      case 2: return ((a + b) & 15) == r.c;
      case 3: return (a & b) == r.c;
      default: return a <= (b ^ r.c);
    }
  };
  // The words asked for, and their values from x, y and the p_i.
  const Term* words[] = {
      tm.make_bv_add(tm.make_term_ite(p[0], tm.make_bv_add(x, num(1, 4)), y), num(0, 4)),
      tm.make_bv_mul(tm.make_term_ite(tm.make_not(p[1]), x, y), num(3, 4)),
      tm.make_bv_xor(tm.make_term_ite(tm.make_and(p[0], p[1]), tm.make_bv_xor(x, y),
                                      tm.make_term_ite(tm.make_iff(p[0], p[2]), x, num(0, 4))),
                     num(0, 4)),
      tm.make_bv_sub(tm.make_term_ite(tm.make_or(p[2], tm.make_not(p[0])), y, x), num(2, 4)),
  };
  auto word_value = [](int k, unsigned a, unsigned b, const bool* pv) -> unsigned {
    switch (k) {
      case 0: return pv[0] ? (a + 1) & 15 : b;
      case 1: return ((pv[1] ? b : a) * 3) & 15;
      case 2: return pv[0] && pv[1] ? a ^ b : (pv[0] == pv[2] ? a : 0);
      default: return ((pv[2] || !pv[0] ? b : a) + 14) & 15;
    }
  };
  std::mt19937 rng(zolv_test::sweep_seed(4100 + static_cast<unsigned>(GetParam())));
  int sats = 0, unsats = 0;
  for (int round = 0; round < 24; ++round) {
    Rel r[5];
    for (Rel& e : r) e = Rel{static_cast<int>(rng() % 5), static_cast<unsigned>(rng() % 16)};
    bool pol[5];
    for (bool& b : pol) b = rng() % 3 != 0;
    // Every other round ties p0 to p1 as well.
    const bool tie = round % 2 == 1;
    bv->new_decision_level();
    for (int i = 0; i < 3; ++i) {
      const Term* a = tm.make_iff(p[i], rel_term(r[i]));
      bv->tell_atom(a);
      bv->assume(TheoryLit(a, !pol[i]));
    }
    for (int i = 3; i < 5; ++i) {
      const Term* c = rel_term(r[i]);
      bv->tell_atom(c);
      bv->assume(TheoryLit(c, !pol[i]));
    }
    if (tie) {
      const Term* t = tm.make_iff(p[0], p[1]);
      bv->tell_atom(t);
      bv->assume(TheoryLit(t));
    }
    // The p_i are free but for their atoms: p_i == (r_i == pol_i).
    auto fits = [&](unsigned a, unsigned b) {
      const bool same = (rel_holds(r[0], a, b) == pol[0]) == (rel_holds(r[1], a, b) == pol[1]);
      return rel_holds(r[3], a, b) == pol[3] && rel_holds(r[4], a, b) == pol[4] && (!tie || same);
    };
    const std::string what = "round " + std::to_string(round);
    if (!bv->check(false)) {
      ++unsats;
      for (unsigned a = 0; a < 16; ++a)
        for (unsigned b = 0; b < 16; ++b) EXPECT_FALSE(fits(a, b)) << what << ": " << a << ", " << b;
    } else {
      ++sats;
      const unsigned a = static_cast<unsigned>(value(bv->get_model_value(x)));
      const unsigned b = static_cast<unsigned>(value(bv->get_model_value(y)));
      EXPECT_TRUE(fits(a, b)) << what;
      bool pv[3];
      for (int i = 0; i < 3; ++i) pv[i] = rel_holds(r[i], a, b) == pol[i];
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bv->bool_model_value(p[i]), pv[i] ? tm.make_true() : tm.make_false()) << what << " p" << i;
      for (bool simplify : {false, true}) {
        tm.enable_simplifications(simplify);
        for (int k = 0; k < 4; ++k) {
          const Term* v = bv->get_model_value(words[k]);
          ASSERT_NE(v, nullptr) << what << " word " << k;
          EXPECT_EQ(v, num(static_cast<int>(word_value(k, a, b, pv)), 4)) << what << " word " << k;
        }
        EXPECT_EQ(bv->get_model_value(tm.make_bv_add(tm.make_term_ite(q, x, y), num(1, 4))), nullptr) << what;
        EXPECT_EQ(tm.simplifications_enabled(), simplify);
      }
    }
    bv->cancel_until(0);
  }
  tm.set_simplifier(nullptr);
  EXPECT_GT(sats, 4);
  EXPECT_GT(unsats, 0);
}

// The inner search polls the termination test; after it stops a check the
// next one answers from the root.
TEST_P(LazyFixture, TerminationLeavesNoStaleTrail)
{
  struct After : zolv::TerminationTest {
    mutable int left;
    explicit After(int n) : left(n) {}
    void operator()() const override
    {
      if (left-- <= 0) throw terminated("stop");
    }
  };
  // x * y = 143 with both odd factors above 1 and below 16: hard enough to
  // need conflicts, satisfiable only as 11 * 13 or 13 * 11.
  const Term* x = var("x", 8);
  const Term* y = var("y", 8);
  const Term* prod = tm.make_equal(tm.make_bv_mul(tm.make_bv_zero_extend(8, x), tm.make_bv_zero_extend(8, y)),
                                   num(143, 16));
  const Term* lx = tm.make_bv_ult(num(1, 8), x);
  const Term* ly = tm.make_bv_ult(num(1, 8), y);
  const Term* le = tm.make_bv_ule(x, y);
  for (const Term* t : {prod, lx, ly, le}) bv->tell_atom(t);
  bv->new_decision_level();
  for (const Term* t : {prod, lx, ly, le}) bv->assume(TheoryLit(t));
  After stop(0);
  bv->set_termination_test(&stop);
  bool stopped = false;
  try {
    bv->check(false);
  } catch (const zolv::TerminationTest::terminated&) {
    stopped = true;
  }
  bv->set_termination_test(nullptr);
  if (stopped) {
    EXPECT_TRUE(bv->check(false));
  } else {
    // Solved without a poll; the answer must still be right.
    EXPECT_TRUE(bv->check(false));
  }
  EXPECT_EQ(bv->get_model_value(x), num(11, 8));
  EXPECT_EQ(bv->get_model_value(y), num(13, 8));
  // Now refute it and check again: the stale model must not answer.
  const Term* ex = tm.make_equal(x, num(11, 8));
  bv->tell_atom(ex);
  bv->assume(TheoryLit(ex, true));
  EXPECT_FALSE(bv->check(false));
}

TEST(LazyAtomMap, LiteralsVariablesAndReuse)
{
  zolv::TermManager tm;
  const Term* a = tm.make_constant(tm.make_symbol("a", tm.get_bool_type()));
  const Term* b = tm.make_constant(tm.make_symbol("b", tm.get_bool_type()));
  AtomMap map;
  EXPECT_TRUE(map.empty());
  map.add_atom(a, BvLit(-5));
  EXPECT_EQ(map.literal_of(a), BvLit(-5));
  EXPECT_EQ(map.atom_of_var(3), a);
  testing::internal::CaptureStdout();
  map.add_atom(a, BvLit(-5));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(map.size(), 1u);
  // The contract broken on purpose: a second atom under a's variable.
  EXPECT_THROW(map.add_atom(b, BvLit(5)), AtomMap::error);
  EXPECT_FALSE(map.has_atom(b));
  EXPECT_EQ(map.atom_of_var(3), a);
  // A different literal for a known atom keeps the first one.
  testing::internal::CaptureStdout();
  map.add_atom(a, BvLit(7));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("already seen with a different clausification"),
            std::string::npos);
  EXPECT_EQ(map.literal_of(a), BvLit(-5));
  map.remove_atom(a);
  EXPECT_FALSE(map.has_atom(a));
  EXPECT_EQ(map.atom_of_var(3), nullptr);
  map.add_atom(b, BvLit(5));
  EXPECT_EQ(map.atom_of_var(3), b);
  // Constant atoms live under variable -1 and never clash.
  map.add_atom(a, zolv::bv::l_true);
  EXPECT_EQ(map.literal_of(a), zolv::bv::l_true);
}

}  // namespace
