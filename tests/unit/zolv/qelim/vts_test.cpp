// Virtual term substitution: the edge cases of test-point choice and
// substitution, model-based results (they hold in their model, by
// substitution, and imply the closure, by z3), the complete elimination,
// and a model without a value for a variable.
#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/qelim/qelim_support.h"
#include "zolv/env/environment.h"
#include "zolv/qelim/vts.h"
#include "zolv/utils/configuration.h"

namespace {

using namespace qelim_test;
using zolv::existelim::VtsExistElim;

// Eliminates variables from small real and Boolean formulas by virtual term substitution and
// checks what comes back by address, by evaluating it in the model, or through z3. A VtsExistElim
// called with a model gives a result for that model; called without one it gives the complete
// elimination. Tests with a fixed model mostly go through mb, which makes a new eliminator per
// call. Expected terms must come from the same manager as the results, since they are compared as
// pointers. Queries for z3 collect in a shared batch that runs once in TearDown, after the test
// body.
struct VtsFixture : ::testing::Test {
  Terms t;
  // Members are initialised in declaration order, so the terms and the configuration must stand
  // before the environment that is given their addresses.
  TermManager* m = t.tm.get();
  zolv::Configuration config;
  std::unique_ptr<zolv::Environment> env = std::make_unique<zolv::Environment>(&config, m);
  zolv::Logger logger;
  const Term* x = t.real("x");
  const Term* y = t.real("y");
  const Term* z = t.real("z");
  const Term* b = t.boolean("b");
  const Term* c = t.boolean("c");
  Z3Batch z3;

  // A variable left out of values has no entry in the model at all, which is how a missing value
  // is provoked. The term is used after the local eliminator is gone.
  const Term* mb(const Term* f, const std::vector<const Term*>& vars,
                 std::initializer_list<std::pair<const Term*, const Term*>> values)
  {
    VtsExistElim vts(env.get(), &logger, f, vars, nullptr);
    VtsExistElim::Model model;
    for (auto& [k, v] : values) model[k] = v;
    return vts(model);
  }
  void TearDown() override
  {
    // A negative return is only printed, so the tests still pass without a solver; an empty batch
    // starts none.
    if (!z3.empty() && z3.run() < 0) std::printf("z3 is not installed: results not checked\n");
  }
};

TEST_F(VtsFixture, EdgeCasesOfModelBasedElimination)
{
  const Term* T = m->make_true();
  const Term* F = m->make_false();
  const Term* ylt3 = t.lt(y, t.num(3));
  // With upper bounds only, x goes to minus infinity: x <= 3 becomes true and x = y false, so (x
  // <= 3 and (x = y or b)) leaves b. With x = y = 1 and z = 2, putting y for x in (x = y and x <
  // z) leaves y < z.
  struct Row {
    const char* name;
    const Term* formula;
    std::vector<const Term*> vars;
    std::vector<std::pair<const Term*, const Term*>> model;
    const Term* expected;
  } rows[] = {
      {"true stays", T, {x}, {}, T},
      {"false stays", F, {x}, {}, F},
      {"x in no atom", ylt3, {x}, {{y, t.num(0)}}, ylt3},
      {"1 < x < 3 at x = 2", t.conj({t.gt(x, t.num(1)), t.lt(x, t.num(3))}), {x}, {{x, t.num(2)}}, T},
      {"upper bounds only: minus infinity", t.conj({t.le(x, y), t.lt(x, t.num(5))}), {x},
       {{x, t.num(0)}, {y, t.num(1)}}, T},
      {"equality on x under upper bounds only becomes false",
       t.conj({t.le(x, t.num(3)), t.disj({t.eq(x, y), b})}), {x}, {{x, t.num(0)}, {y, t.num(1)}, {b, T}}, b},
      {"x equal to its equality bound is replaced by it", t.conj({t.eq(x, y), t.lt(x, z)}), {x},
       {{x, t.num(1)}, {y, t.num(1)}, {z, t.num(2)}}, t.lt(y, z)},
      {"single atom", t.le(t.times(2, x), y), {x}, {{x, t.num(0)}, {y, t.num(1)}}, T},
      {"Boolean variable", t.conj({b, t.le(y, t.num(1))}), {b}, {{b, T}, {y, t.num(0)}}, t.le(y, t.num(1))},
  };
  for (auto& r : rows) {
    VtsExistElim vts(env.get(), &logger, r.formula, r.vars, nullptr);
    VtsExistElim::Model model;
    for (auto& [k, v] : r.model) model[k] = v;
    // The message is evaluated only on failure, so a passing row runs the eliminator once.
    EXPECT_EQ(vts(model), r.expected) << r.name << ": " << text(m, vts(model));
  }
}

TEST_F(VtsFixture, LowerSideIsKeptOnEqualSizes)
{
  // (y < x or b) and (x < z or c) at x = 1, y = 0, z = 2: the lower side
  // gives (y < z or c), the upper one (y < z or b), of the same size.
  const Term* f = t.conj({t.disj({t.lt(y, x), b}), t.disj({t.lt(x, z), c})});
  // With b and c false, both disjunctions hold only through their atoms, 0 < 1 and 1 < 2.
  const Term* r = mb(f, {x}, {{x, t.num(1)}, {y, t.num(0)}, {z, t.num(2)}, {b, m->make_false()}, {c, m->make_false()}});
  std::set<const Term*> cs = constants(m, r);
  EXPECT_TRUE(cs.count(c)) << text(m, r);
  EXPECT_FALSE(cs.count(b)) << text(m, r);
}

TEST_F(VtsFixture, VariableOnlyUnderAnApplicationKeepsItsAtom)
{
  const zolv::DataType* fty = m->get_function_type({m->get_real_type()}, m->get_real_type());
  const Term* fx = m->make_uninterpreted_function(m->make_symbol("f", fty), {x});
  const Term* atom = t.le(fx, t.num(3));
  // Here x is an argument of f and not a linear variable, so it survives in the result although it
  // was to be eliminated.
  EXPECT_EQ(mb(atom, {x}, {{x, t.num(0)}}), atom);
}

TEST_F(VtsFixture, MissingValueOfAnOccurringVariableIsAnError)
{
  const Term* f = t.conj({t.le(x, y), t.le(t.num(0), x)});
  try {
    mb(f, {x}, {{y, t.num(1)}});
    ADD_FAILURE() << "no error";
  } catch (const VtsExistElim::error& e) {
    EXPECT_NE(std::string(e.what()).find("x"), std::string::npos) << e.what();
  }
  // A variable that does not occur needs no value.
  EXPECT_EQ(mb(t.le(y, t.num(1)), {x}, {{y, t.num(0)}}), t.le(y, t.num(1)));
}

TEST_F(VtsFixture, ProductOverTheVariableIsRefused)
{
  const Term* f = t.le(m->make_times(x, y), t.num(1));
  // The error comes from the mapper to linear terms, so it has another type than the one for a
  // missing value.
  EXPECT_THROW(mb(f, {x}, {{x, t.num(0)}, {y, t.num(0)}}), zolv::la::LinearTermMapper::error);
}

TEST_F(VtsFixture, CompleteEliminationOfAFormulaWithoutModelsIsFalse)
{
  const Term* f = t.conj({t.lt(x, y), t.lt(y, x)});
  VtsExistElim vts(env.get(), &logger, f, {x}, nullptr);
  // The result must be the constant itself, not just some formula equivalent to false.
  EXPECT_EQ(vts(), m->make_false());
}

// Model-based results on random formulas: they hold in their model and
// imply the closure; the complete results are equivalent to it.
TEST_F(VtsFixture, RandomFormulas)
{
  std::mt19937 rng(zolv_test::sweep_seed(7));
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const Term* v[] = {x, y, z, t.real("u")};
  auto atom = [&]() {
    if (pick(0, 6) == 0) return pick(0, 1) ? b : c;
    const Term* s = t.num(0);
    // Coefficients may be zero and both draws may pick one variable, so degenerate atoms such as 0
    // <= k occur too.
    for (int j = 0; j < 2; ++j) s = t.plus(s, t.times(pick(-3, 3), v[pick(0, 3)]));
    const Term* k = t.num(pick(-4, 4));
    switch (pick(0, 3)) {
      case 0: return t.lt(s, k);
      case 1: return t.le(s, k);
      case 2: return t.eq(s, k);
      default: return t.ne(s, k);
    }
  };
  for (int k = 0; k < 20; ++k) {
    const Term* f = atom();
    for (int i = 0; i < 4; ++i) f = pick(0, 1) ? m->make_and(f, atom()) : m->make_or(f, m->make_not(atom()));
    std::vector<const Term*> elim{x, y, b};
    zolv::Configuration cfg;
    cfg.model_generation = true;
    // Each round gets its own environment, so formulas do not pile up; the fixture's one serves
    // the eliminator.
    zolv::Environment e(&cfg, m);
    e.assert_formula(f);
    // Only a satisfiable formula has a model to start from, so other rounds are skipped.
    if (e.check() != 1) continue;
    VtsExistElim::Model model;
    for (auto it = e.model_begin(); it != e.model_end(); ++it) model[it->first] = it->second;
    VtsExistElim vts(env.get(), &logger, f, elim, nullptr);
    const Term* r = vts(model);
    EXPECT_FALSE(mentions(m, r, elim)) << text(m, r);
    VtsExistElim::Model copy = model;
    EXPECT_EQ(m->substitute(r, copy, false, false), m->make_true()) << text(m, f) << "\n" << text(m, r);
    z3.add_implies("model-based " + std::to_string(k) + "\n" + text(m, f), m, f, r, elim);
    // The same eliminator is called again without a model, so the first call must not disturb the
    // second.
    const Term* all = vts();
    EXPECT_FALSE(mentions(m, all, elim));
    z3.add_equivalence("complete " + std::to_string(k) + "\n" + text(m, f), m, f, all, elim);
  }
  // Guards against a run in which nearly all formulas were skipped and little was checked.
  EXPECT_GT(z3.labels.size(), 10u);
}

}  // namespace
