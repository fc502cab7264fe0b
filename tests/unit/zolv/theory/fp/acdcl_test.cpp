// The interval floating-point solver on its own: the contract (cached and
// approximate checks, conflicts, counted retraction, refusals), rounding-mode
// equalities, and random conjunctions over a tiny format judged by
// enumerating every point.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "unit/zolv/theory/fp/fp_cases.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/theory/fp/fpacdclsolver.h"
#include "zolv/theory/fp/fpterms.h"
#include "zolv/utils/configuration.h"

namespace {

using fp_test::fp_const;
using fp_test::Fmt;
using fp_test::rounding;
using fp_test::tiny_values;
using zolv::Configuration;
using zolv::IEEEFloat;
using zolv::Term;
using zolv::TermManager;
using zolv::TheoryLit;
using zolv::fp::FpAcdclSolver;

// A term manager, configuration and solver wired together, with a fresh one for each test or
// generated case so that nothing carries over. lit tells the solver an atom and assumes it; the
// test then calls check and reads a model or a conflict. Members are built in declaration order
// whatever the initialiser list says, so tm and cfg must stay above solver, which is given
// pointers into both.
struct AcdclRig {
  const Term* var(const std::string& n, const zolv::DataType* t) { return tm.make_constant(tm.make_symbol(n, t)); }
  TheoryLit lit(const Term* atom, bool positive = true)
  {
    EXPECT_TRUE(solver.tell_atom(atom).first) << atom->to_shallow_str();
    // The second argument is the negated flag, the inverse of positive. The literal belongs to the
    // decision level current at this call, and cancel_until takes it back with that level.
    const TheoryLit l(atom, !positive);
    solver.assume(l);
    return l;
  }
  explicit AcdclRig(std::uint64_t budget = 2000) : solver{&cfg.theory.fp, &tm, budget}
  {
    // The solver's constructor has already run here, so the setting can reach it only through the
    // pointer to cfg.theory.fp.
    cfg.theory.fp.mode = 2;
    tm.set_simplifier(&simp);
  }
  TermManager tm;
  zolv::StdTermSimplifier simp{&tm};
  Configuration cfg;
  FpAcdclSolver solver;
};

// Call after a check that returned false. Sorting by word() lets a test compare the literals with
// an expected list sorted the same way, whatever order the solver reports them in.
std::vector<TheoryLit> conflict_of(FpAcdclSolver& s)
{
  std::vector<TheoryLit> out;
  s.get_conflict(out);
  std::sort(out.begin(), out.end(), [](TheoryLit a, TheoryLit b) { return a.word() < b.word(); });
  return out;
}

TEST(FpAcdcl, ContractOfChecks)
{
  AcdclRig a;
  const zolv::DataType* F = a.tm.get_fp_type(8, 23);
  const Term* x = a.var("x", F);
  const Term* y = a.var("y", F);
  TheoryLit l1 = a.lit(a.tm.make_fp_lt(x, y));
  EXPECT_TRUE(a.solver.check(true));
  EXPECT_EQ(a.solver.get_search_stats().checks, 0u) << "an approximate check does no work";
  a.solver.new_decision_level();
  TheoryLit l2 = a.lit(a.tm.make_fp_isnan(x));
  EXPECT_FALSE(a.solver.check(false));
  std::vector<TheoryLit> want{l1, l2};
  std::sort(want.begin(), want.end(), [](TheoryLit p, TheoryLit q) { return p.word() < q.word(); });
  EXPECT_EQ(conflict_of(a.solver), want);
  EXPECT_FALSE(a.solver.check(false));
  EXPECT_EQ(a.solver.get_search_stats().checks, 1u) << "unchanged literals keep the stored answer";
  EXPECT_EQ(a.solver.get_search_stats().decisions, 0u);
  EXPECT_EQ(a.solver.get_search_stats().conflicts, 0u) << "propagation alone refutes x < y with x NaN";
  // Dropping level 1 takes back l2 but keeps l1. The stored refutation has to go with it, or the
  // next check would still answer false.
  a.solver.cancel_until(0);
  ASSERT_TRUE(a.solver.check(false));
  const Term* vx = a.solver.get_model_value(x);
  const Term* vy = a.solver.get_model_value(y);
  ASSERT_TRUE(vx && vy);
  // vx and vy are constants, so the atom built from them has no variables and an empty assignment
  // is enough to evaluate it.
  const zolv::hsh::HashMap<const Term*, IEEEFloat> none;
  EXPECT_EQ(zolv::fp::evaluate_with_model(&a.tm, none, a.tm.make_fp_lt(vx, vy)), a.tm.make_true());
  EXPECT_FALSE(a.solver.equal_in_model(x, y));
}

TEST(FpAcdcl, ArithmeticAndSpecialValues)
{
  struct Row {
    const char* what;
    bool sat;
  };
  const Row rows[] = {{"x + 1 = 3 under RNE, x = 2 fits", true},
                      {"x * x < 0 and x not NaN", false},
                      {"x is NaN and x = x under fp.eq", false},
                      {"x is infinite, x + x is NaN", false},
                      {"x is zero, -x = x (structural) is false for signed zeros", false},
                      {"x / y is infinite with y finite nonzero and x finite", true}};
  // Row k describes switch case k, so a new row needs both a case and a larger loop bound.
  for (int k = 0; k < 6; ++k) {
    AcdclRig a;
    const Fmt f{5, 10};
    const zolv::DataType* F = a.tm.get_fp_type(5, 10);
    TermManager& tm = a.tm;
    const Term* x = a.var("x", F);
    const Term* y = a.var("y", F);
    const Term* rne = rounding(tm, 0);
    // In half precision 0x3C00 has exponent field 15, which is the bias, and a zero fraction,
    // giving 1. 0x4200 has exponent field 16 and fraction one half, giving 1.5 * 2 = 3.
    const Term* one = fp_const(tm, f, 0x3C00);
    const Term* three = fp_const(tm, f, 0x4200);
    switch (k) {
      case 0: a.lit(tm.make_fp_equal(tm.make_fp_add(rne, x, one), three)); break;
      case 1:
        // A square is never below zero, infinite operands included, and it is NaN only for a NaN
        // x, which the next literal excludes.
        a.lit(tm.make_fp_lt(tm.make_fp_mul(rne, x, x), fp_const(tm, f, 0)));
        a.lit(tm.make_fp_isnan(x), false);
        break;
      case 2:
        a.lit(tm.make_fp_isnan(x));
        a.lit(tm.make_fp_equal(x, x));
        break;
      case 3:
        a.lit(tm.make_fp_isinf(x));
        // Both operands are the same infinity, so the sum is that infinity; NaN would need
        // opposite signs.
        a.lit(tm.make_fp_isnan(tm.make_fp_add(rne, x, x)));
        break;
      case 4:
        a.lit(tm.make_fp_iszero(x));
        // make_equal tells +0 from -0. Under make_fp_equal the two zeros are equal and the case
        // would be satisfiable.
        a.lit(tm.make_equal(tm.make_fp_neg(x), x));
        break;
      case 5:
        // The model has to come from overflow: x = 1 and y = 2^-24, the smallest subnormal, give
        // 2^24, far above the largest finite value 65504, so RNE returns infinity. The literals
        // below exclude infinite or NaN operands and division by zero.
        a.lit(tm.make_fp_isinf(tm.make_fp_div(rne, x, y)));
        a.lit(tm.make_fp_isinf(x), false);
        a.lit(tm.make_fp_isnan(x), false);
        a.lit(tm.make_fp_isinf(y), false);
        a.lit(tm.make_fp_isnan(y), false);
        a.lit(tm.make_fp_iszero(y), false);
        break;
    }
    EXPECT_EQ(a.solver.check(false), rows[k].sat) << rows[k].what;
  }
}

// Throws at the first poll, so a check that polls cannot finish.
struct StopNow : zolv::TerminationTest {
  void operator()() const override { throw zolv::TerminationTest::terminated("stop"); }
};

// The search polls the termination test and can check again afterwards.
TEST(FpAcdcl, TerminationStopsTheSearch)
{
  AcdclRig a;
  TermManager& tm = a.tm;
  const Fmt f{5, 10};
  const Term* x = a.var("x", tm.get_fp_type(5, 10));
  // Intervals treat the two factors as independent, so propagation alone does not refute this and
  // the search has to branch. That is also why conflicts are expected at the end of the test.
  a.lit(tm.make_fp_lt(tm.make_fp_mul(rounding(tm, 0), x, x), fp_const(tm, f, 0)));
  a.lit(tm.make_fp_isnan(x), false);
  StopNow stop;
  a.solver.set_termination_test(&stop);
  EXPECT_THROW(a.solver.check(false), zolv::TerminationTest::terminated);
  zolv::TerminationTest never;
  // The literals are not told or assumed again, so the second check also shows that they outlived
  // the exception.
  a.solver.set_termination_test(&never);
  EXPECT_FALSE(a.solver.check(false));
  EXPECT_GT(a.solver.get_search_stats().conflicts, 0u);
}

TEST(FpAcdcl, RoundingModeEqualities)
{
  AcdclRig a;
  TermManager& tm = a.tm;
  const Term* rm = a.var("rm", tm.get_fprounding_type());
  const Term* rm2 = a.var("rm2", tm.get_fprounding_type());
  const Term* e1 = tm.make_equal(rm, rounding(tm, 0));
  const Term* e2 = tm.make_equal(rm, rounding(tm, 1));
  // Told twice: one retraction must leave the atom known.
  ASSERT_TRUE(a.solver.tell_atom(e1).first);
  a.solver.retract_atom(e1);
  TheoryLit l1 = a.lit(e1);
  // Level 1 holds just rm != rm2, so cancelling it leaves rm = RNE from level 0 for the later
  // steps.
  a.solver.new_decision_level();
  a.lit(tm.make_equal(rm, rm2), false);
  ASSERT_TRUE(a.solver.check(false));
  EXPECT_EQ(a.solver.get_model_value(rm), rounding(tm, 0));
  EXPECT_NE(a.solver.get_model_value(rm2), rounding(tm, 0));
  a.solver.cancel_until(0);
  a.solver.new_decision_level();
  // This contradicts the literal kept at level 0, so the conflict must name literals from both
  // levels.
  TheoryLit l2 = a.lit(e2);
  EXPECT_FALSE(a.solver.check(false));
  std::vector<TheoryLit> want{l1, l2};
  std::sort(want.begin(), want.end(), [](TheoryLit p, TheoryLit q) { return p.word() < q.word(); });
  EXPECT_EQ(conflict_of(a.solver), want);
  // With rm = RNE still assumed, 1 + 2^-12 rounds back to 1.
  a.solver.cancel_until(0);
  const Fmt f{5, 10};
  const zolv::DataType* F = tm.get_fp_type(5, 10);
  const Term* x = a.var("x", F);
  a.lit(tm.make_fp_equal(x, fp_const(tm, f, 0x3C00)));
  const Term* tiny = fp_const(tm, f, 0x0C00);  // 2^-12
  // The next value above 1 is 1 + 2^-10, and 2^-12 is less than half that gap, so under RNE the
  // literal asks for 1 < 1. Rounding toward +inf would give 1 + 2^-10 and a model, so the
  // refutation needs the equality on rm to reach the addition.
  a.lit(tm.make_fp_lt(x, tm.make_fp_add(rm, x, tiny)));
  EXPECT_FALSE(a.solver.check(false)) << "RNE with 1 + 2^-12 gives 1";
}

TEST(FpAcdcl, RefusesWhatIntervalsCannotDecide)
{
  AcdclRig a;
  TermManager& tm = a.tm;
  const zolv::DataType* F = tm.get_fp_type(8, 23);
  const Term* x = a.var("x", F);
  const zolv::Symbol* f = tm.make_symbol("f", tm.get_function_type({F}, F));
  const Term* fx = tm.make_uninterpreted_function(f, {x});
  // The refusal comes from tell_atom itself, before anything is assumed. The message is checked
  // too, since the exception type alone does not tell one cause from another.
  try {
    a.solver.tell_atom(tm.make_fp_lt(fx, x));
    ADD_FAILURE() << "an uninterpreted function was taken";
  } catch (const zolv::TheorySolver::error& e) {
    EXPECT_NE(std::string(e.what()).find("unimplemented"), std::string::npos) << e.what();
  }
  EXPECT_THROW(a.solver.notify_interface_term(x), zolv::TheorySolver::error);
}

// Models only at an infinity: x + -x, x - x and x * 0 are NaN there and a
// zero at every finite x, which intervals cannot see (the two occurrences
// of x are independent to them). The search must not step through the
// finite points one by one.
TEST(FpAcdcl, ModelsAtAnInfinity)
{
  for (int k = 0; k < 3; ++k) {
    AcdclRig a;
    TermManager& tm = a.tm;
    const Fmt f{8, 23};
    const Term* x = a.var("x", tm.get_fp_type(8, 23));
    const Term* rne = rounding(tm, 0);
    const Term* zero = fp_const(tm, f, 0);
    const Term* e = k == 0   ? tm.make_fp_add(rne, x, tm.make_fp_neg(x))
                    : k == 1 ? tm.make_fp_sub(rne, x, x)
                             : tm.make_fp_mul(rne, x, zero);
    // Both literals are negative: x is not NaN, and e is not fp.eq to zero. At x = 1, 1 + -1 is +0
    // and the second one fails. At x = +inf, inf + -inf is NaN, which equals nothing under fp.eq,
    // so it holds.
    std::vector<std::pair<const Term*, bool>> lits{{tm.make_fp_isnan(x), false}, {tm.make_fp_equal(e, zero), false}};
    for (const auto& [atom, pos] : lits) a.lit(atom, pos);
    ASSERT_TRUE(a.solver.check(false)) << "case " << k;
    const Term* vx = a.solver.get_model_value(x);
    ASSERT_TRUE(vx);
    zolv::hsh::HashMap<const Term*, IEEEFloat> point;
    ASSERT_TRUE(tm.is_number(vx->get_symbol(), nullptr));
    for (const auto& [atom, pos] : lits) {
      // Putting the value in for x leaves no variable in the atom, so point can stay empty.
      const Term* t = tm.substitute(atom, {x}, {vx});
      EXPECT_EQ(zolv::fp::evaluate_with_model(&tm, point, t), pos ? tm.make_true() : tm.make_false())
          << "case " << k << ": " << vx->to_str();
    }
    // This bound is what catches point-by-point stepping: single precision has 2^32 bit patterns,
    // so excluding them one at a time would soon pass ten conflicts.
    EXPECT_LT(a.solver.get_search_stats().conflicts, 10u) << "case " << k;
  }
}

// A conversion of a constant word under a rounding variable is folded when
// every mode gives one value, and refused otherwise.
TEST(FpAcdcl, ConstantConversionsUnderRoundingVariables)
{
  {
    AcdclRig a;
    TermManager& tm = a.tm;
    const Term* r1 = a.var("r1", tm.get_fprounding_type());
    const Term* r2 = a.var("r2", tm.get_fprounding_type());
    const Term* w = tm.make_bv_number(0, 32);
    // r1 and r2 are free to take different modes, so the refutation rests on both conversions
    // having one value, not on the modes being equal.
    a.lit(tm.make_equal(tm.make_fp_from_sbv(8, 23, r1, w), tm.make_fp_from_sbv(8, 23, r2, w)), false);
    EXPECT_FALSE(a.solver.check(false)) << "0 converts to +0 in every mode";
  }
  {
    AcdclRig a;
    TermManager& tm = a.tm;
    const Fmt f{8, 23};
    const Term* r = a.var("r", tm.get_fprounding_type());
    const Term* x = a.var("x", tm.get_fp_type(8, 23));
    // 5 is 101 in binary and fits the 24-bit significand, so the mode does not matter. With the
    // next literal x lies strictly between 4 and 5, and the model value is checked against both
    // ends below (0x40a00000 is 5).
    a.lit(tm.make_fp_lt(x, tm.make_fp_from_ubv(8, 23, r, tm.make_bv_number(5, 32))));
    a.lit(tm.make_fp_lt(fp_const(tm, f, 0x40800000), x));  // 4 < x
    ASSERT_TRUE(a.solver.check(false)) << "5 is exact in every mode";
    const Term* vx = a.solver.get_model_value(x);
    ASSERT_TRUE(vx);
    const zolv::hsh::HashMap<const Term*, IEEEFloat> none;
    EXPECT_EQ(zolv::fp::evaluate_with_model(&tm, none, tm.make_fp_lt(vx, fp_const(tm, f, 0x40a00000))), tm.make_true());
    EXPECT_EQ(zolv::fp::evaluate_with_model(&tm, none, tm.make_fp_lt(fp_const(tm, f, 0x40800000), vx)),
              tm.make_true());
  }
  {
    // 2^24 + 1 rounds differently toward +inf and toward -inf.
    AcdclRig a;
    TermManager& tm = a.tm;
    const Term* r = a.var("r", tm.get_fprounding_type());
    const Term* x = a.var("x", tm.get_fp_type(8, 23));
    // 2^24 + 1 = 16777217 needs 25 significant bits, one more than the format has. Its neighbours
    // are 16777216 and 16777218 and the mode picks between them, so no single constant can stand
    // in for the conversion.
    const Term* c = tm.make_fp_from_sbv(8, 23, r, tm.make_bv_number((1 << 24) + 1, 32));
    try {
      a.solver.tell_atom(tm.make_fp_lt(x, c));
      ADD_FAILURE() << "a conversion whose value depends on the mode was taken";
    } catch (const zolv::TheorySolver::error& e) {
      EXPECT_NE(std::string(e.what()).find("unimplemented"), std::string::npos) << e.what();
    }
  }
}

// Conjunctions of random literals over two variables of the (2, 2) format
// and one rounding-mode variable: the verdict against every point.
using TinyGen = fp_test::TinyFormulas;

using Lits = std::vector<std::pair<const Term*, bool>>;

// Up to n random literals (constant atoms dropped), told to the rig's solver.
Lits tiny_literals(AcdclRig& a, TinyGen& gen, int n)
{
  Lits lits;
  for (int i = 0; i < n; ++i) {
    const Term* atom = gen.atom();
    // A dropped atom is not replaced, so the list can be shorter than n or even empty. The
    // polarity is drawn only for atoms that are kept; changing the order or number of draws
    // changes the formula each seed stands for.
    if (atom == a.tm.make_true() || atom == a.tm.make_false()) continue;
    const bool pos = gen.rng() % 3 != 0;
    a.lit(atom, pos);
    lits.push_back({atom, pos});
  }
  return lits;
}

// Judges one point without the solver: true when each atom's value matches its polarity, and true
// for an empty list.
bool holds(TermManager& tm, const std::vector<std::pair<const Term*, bool>>& lits, const Term* r, int mode,
           const zolv::hsh::HashMap<const Term*, IEEEFloat>& point)
{
  for (const auto& [atom, pos] : lits) {
    // point carries floating-point values only, so the rounding variable must be replaced by a
    // concrete mode before the atom can be evaluated.
    const Term* t = tm.substitute(atom, {r}, {rounding(tm, mode)});
    const Term* v = zolv::fp::evaluate_with_model(&tm, point, t);
    EXPECT_TRUE(v == tm.make_true() || v == tm.make_false());
    if ((v == tm.make_true()) != pos) return false;
  }
  return true;
}

// Each conjunction with the rounding variable free and fixed to each mode
// in turn, every verdict the enumeration's. The tiny format stays far below
// the work budget, so a give-up is a failure.
TEST(FpAcdcl, TinyFormatAgainstEveryPoint)
{
  const int formulas = std::getenv("QORVY_SWEEPS") ? 400 : 20;
  int sat = 0, unsat = 0;
  std::vector<int> seeds;
  // The short run ends at seed 1019, so the extra seed below has to be added by hand; a run of 400
  // reaches 1399 and already contains it.
  for (int k = 0; k < formulas; ++k) seeds.push_back(1000 + k);
  // A conflict whose analysis backjumps to level 0 with one mark left.
  if (formulas <= 34) seeds.push_back(1034);
  const std::vector<IEEEFloat> values = tiny_values();
  for (int seed : seeds)
    for (int fixed = -1; fixed < fp_test::kModes; ++fixed) {
      AcdclRig a;
      // The generator restarts from the same seed for each value of fixed, so the free run and the
      // fixed ones get the same literals.
      TinyGen gen(a.tm, seed);
      Lits lits = tiny_literals(a, gen, 1 + static_cast<int>(gen.rng() % 3));
      std::string text;
      for (const auto& [atom, pos] : lits) text += (pos ? "" : "not ") + atom->to_str() + "\n";
      if (fixed >= 0) {
        const Term* eq = a.tm.make_equal(gen.r, rounding(a.tm, fixed));
        a.lit(eq);
        text += "rounding mode " + std::to_string(fixed) + "\n";
      }
      bool expected = false;
      zolv::hsh::HashMap<const Term*, IEEEFloat> point;
      for (int m = 0; m < fp_test::kModes && !expected; ++m) {
        if (fixed >= 0 && m != fixed) continue;
        for (const IEEEFloat& vx : values)
          for (const IEEEFloat& vy : values) {
            // The break leaves only the vy loop. Each remaining vx round then breaks at its first
            // step, and the condition of the mode loop ends the enumeration.
            if (expected) break;
            point[gen.x] = vx;
            point[gen.y] = vy;
            expected = holds(a.tm, lits, gen.r, m, point);
          }
      }
      bool got = false;
      std::vector<zolv::TheoryLit> assumed;
      // The same literals that lit already told and assumed, with pos turned into the negated
      // flag. The mode equality has to be added as well when there is one.
      for (const auto& [atom, pos] : lits) assumed.push_back(zolv::TheoryLit(atom, !pos));
      if (fixed >= 0) assumed.push_back(zolv::TheoryLit(a.tm.make_equal(gen.r, rounding(a.tm, fixed))));
      std::vector<std::vector<zolv::TheoryLit>> lemmas;
      try {
        got = fp_test::check_with_lemmas(a.solver, assumed, lemmas);
      } catch (const zolv::TheorySolver::error& e) {
        ADD_FAILURE() << "no verdict: " << e.what() << "\n" << text;
        continue;
      }
      EXPECT_EQ(got, expected) << text;
      (got ? sat : unsat)++;
      if (got) {
        zolv::hsh::HashMap<const Term*, IEEEFloat> model;
        int mode = -1;
        for (const Term* v : {gen.x, gen.y}) {
          const Term* val = a.solver.get_model_value(v);
          zolv::QNumber bits;
          // A variable without a model value is completed with zero. The completed point is then
          // judged by holds, so a zero that breaks a literal is reported.
          if (val && a.tm.is_number(val->get_symbol(), &bits)) model[v] = IEEEFloat::from_bits(bits, {2, 2});
          else model[v] = IEEEFloat::zero({2, 2});
        }
        if (const Term* rv = a.solver.get_model_value(gen.r))
          for (int m = 0; m < fp_test::kModes; ++m)
            if (rv == rounding(a.tm, m)) mode = m;
        // Without a value of its own the mode is any: the literals then hold
        // under the first one.
        if (mode < 0) mode = fixed >= 0 ? fixed : 0;
        if (fixed >= 0) {
          EXPECT_EQ(mode, fixed) << "the model's mode is not the fixed one\n" << text;
        }
        EXPECT_TRUE(holds(a.tm, lits, gen.r, mode, model)) << "model fails\n" << text;
      }
    }
  // Both verdicts must occur, or the run would have compared just one kind of answer.
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
}

// The same conjunctions under a budget of four conflicts: past one conflict
// a check goes to the bit-level encoding. Every verdict is the enumeration's,
// every model holds, every conflict of a check without lemmas names assumed
// literals that no point satisfies; none is left undecided.
TEST(FpAcdcl, TinyFormatPastTheBudgetAgainstEveryPoint)
{
  const int formulas = std::getenv("QORVY_SWEEPS") ? 400 : 40;
  int sat = 0, unsat = 0, by_bits = 0;
  for (int seed = 3000; seed < 3000 + formulas; ++seed) {
    AcdclRig a(4);
    TinyGen gen(a.tm, seed);
    const Lits lits = tiny_literals(a, gen, 2 + static_cast<int>(gen.rng() % 3));
    const std::vector<IEEEFloat> values = tiny_values();
    // Serves twice: for the whole conjunction, and later for the literals of a conflict. It
    // returns at the first point that holds, so an unsatisfiable list costs the full enumeration.
    auto satisfiable = [&](const std::vector<std::pair<const Term*, bool>>& ls) {
      zolv::hsh::HashMap<const Term*, IEEEFloat> point;
      for (int m = 0; m < fp_test::kModes; ++m)
        for (const IEEEFloat& vx : values)
          for (const IEEEFloat& vy : values) {
            point[gen.x] = vx;
            point[gen.y] = vy;
            if (holds(a.tm, ls, gen.r, m, point)) return true;
          }
      return false;
    };
    const bool expected = satisfiable(lits);
    std::string text;
    for (const auto& [atom, pos] : lits) text += (pos ? "" : "not ") + atom->to_str() + "\n";
    std::vector<zolv::TheoryLit> assumed;
    for (const auto& [atom, pos] : lits) assumed.push_back(zolv::TheoryLit(atom, !pos));
    std::vector<std::vector<zolv::TheoryLit>> lemmas;
    bool got = false;
    try {
      got = fp_test::check_with_lemmas(a.solver, assumed, lemmas);
    } catch (const zolv::TheorySolver::error& e) {
      ADD_FAILURE() << e.what() << "\n" << text;
      continue;
    }
    // The statistics are text pairs, and the name must match the solver's spelling exactly, or
    // by_bits stays 0 and the last expectation fails.
    for (const auto& [name, value] : a.solver.get_stats())
      if (name == "bit-level checks" && value != "0") ++by_bits;
    ASSERT_EQ(got, expected) << text;
    (got ? sat : unsat)++;
    if (got) {
      zolv::hsh::HashMap<const Term*, IEEEFloat> model;
      int mode = 0;
      for (const Term* v : {gen.x, gen.y}) {
        const Term* val = a.solver.get_model_value(v);
        zolv::QNumber bits;
        // Stricter than the test above: x and y must both have a value, and none is filled in with
        // zero.
        ASSERT_TRUE(val && a.tm.is_number(val->get_symbol(), &bits)) << text;
        model[v] = IEEEFloat::from_bits(bits, {2, 2});
      }
      if (const Term* rv = a.solver.get_model_value(gen.r))
        for (int m = 0; m < fp_test::kModes; ++m)
          if (rv == rounding(a.tm, m)) mode = m;
      EXPECT_TRUE(holds(a.tm, lits, gen.r, mode, model)) << "model fails\n" << text;
    } else if (lemmas.empty()) {
      // A right verdict can come with a wrong explanation, so the conflict is judged by itself:
      // its literals must be among the assumed ones and have no common point. An empty conflict
      // fails too, since an empty list holds everywhere.
      std::vector<std::pair<const Term*, bool>> core;
      for (TheoryLit l : conflict_of(a.solver)) {
        ASSERT_NE(std::find(assumed.begin(), assumed.end(), l), assumed.end()) << l.atom()->to_str() << "\n" << text;
        core.push_back({l.atom(), !l.is_negated()});
      }
      EXPECT_FALSE(satisfiable(core)) << "the conflict has a point\n" << text;
    }
  }
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
  EXPECT_GT(by_bits, 0) << "no check reached the bit level";
}

}  // namespace
