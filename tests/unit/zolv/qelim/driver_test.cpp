// The driver: its edge cases, the model limit and its flag, log lines,
// the debugging dump, errors, termination, and integer variables (the
// rational relaxation, checked by z3 over the integers).
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "unit/zolv/qelim/qelim_support.h"
#include "zolv/env/environment.h"
#include "zolv/qelim/fmelim.h"
#include "zolv/utils/configuration.h"

namespace {

using namespace qelim_test;
using namespace zolv::existelim;

// With each switch off and no model limit, the tests see the bare algorithms; some copy this value
// and change one field.
const ExistElimOptions plain{false, false, false, false, 0, false};

// Captures the driver's log in a string so that tests can count its lines, and collects z3 queries
// that are run together once the test body is done. Each test gets a fresh fixture, so the log
// starts empty.
struct DriverFixture : ::testing::Test {
  Terms t;
  // Members are initialized in declaration order: t has to come before m, x and y, which are made
  // from it.
  TermManager* m = t.tm.get();
  const Term* x = t.real("x");
  const Term* y = t.real("y");
  zolv::Logger logger;
  std::ostringstream log;
  Z3Batch z3;

  void SetUp() override
  {
    logger.set_out(&log);
    logger.set_verbosity(4);
    logger.enable_section("EXISTELIM");
  }
  void TearDown() override
  {
    // A missing z3 is only reported here, not turned into a skip, because the checks in the test
    // body stand without it.
    if (!z3.empty() && z3.run() < 0) std::printf("z3 is not installed: results not checked\n");
  }
  // Scans the whole log since the start of the test or the last time it was cleared, so the lines
  // of several exist_elim calls add up.
  std::size_t count(const std::string& s) const
  {
    std::size_t n = 0;
    for (std::size_t at = log.str().find(s); at != std::string::npos; at = log.str().find(s, at + 1)) ++n;
    return n;
  }
};

TEST_F(DriverFixture, EdgeCases)
{
  // The counts after the loop cover all four calls. The contradiction has no model to project, and
  // only one of the two algorithms is expected to write these lines, hence a total of one. Results
  // are compared as pointers, so the same constant node must come back.
  for (int alg = 0; alg < 2; ++alg) {
    auto a = static_cast<ExistElimAlgorithm>(alg);
    EXPECT_EQ(exist_elim(m, &logger, t.conj({t.lt(x, y), t.lt(y, x)}), {x}, a, plain), m->make_false()) << alg;
    EXPECT_EQ(exist_elim(m, &logger, t.le(x, y), {x}, a, plain), m->make_true()) << alg;
  }
  // x <= y: one model, and the disjunction is true at once.
  EXPECT_EQ(count("; projecting model: 1..."), 1u);
  EXPECT_EQ(count("; projecting model: 2..."), 0u);
}

TEST_F(DriverFixture, ConstantsAreTheirOwnProjection)
{
  // Propagation can solve the whole formula before any elimination starts, so this setting reaches
  // the path where only a constant is left.
  const ExistElimOptions propagating{true, false, true, true, 0, true};
  for (ExistElimAlgorithm a : {EXISTELIM_FM_ALLSMT, EXISTELIM_VTS})
    for (const ExistElimOptions& o : {plain, propagating}) {
      EXPECT_EQ(exist_elim(m, &logger, m->make_true(), {x}, a, o), m->make_true()) << a;
      EXPECT_EQ(exist_elim(m, &logger, m->make_false(), {x}, a, o), m->make_false()) << a;
      // Propagation alone may leave a constant: x = 1 & x = 1 over x.
      EXPECT_EQ(exist_elim(m, &logger, t.conj({t.eq(x, t.num(1)), t.eq(x, t.num(1))}), {x}, a, o), m->make_true())
          << a;
    }
}

TEST_F(DriverFixture, UnknownAlgorithm)
{
  try {
    // 2 is the first value after the two valid algorithms. ADD_FAILURE is needed because a call
    // that returned normally would otherwise let the test pass.
    exist_elim(m, &logger, t.le(x, y), {x}, static_cast<ExistElimAlgorithm>(2), plain);
    ADD_FAILURE() << "no error";
  } catch (const zolv::Exception& e) {
    EXPECT_STREQ(e.what(), "unknown algorithm!");
  }
}

TEST_F(DriverFixture, ModelLimitGivesAnUnderApproximationAndSaysSo)
{
  // The disjuncts need x < 0, x > 5 and x = 2, so no model satisfies two of them and one
  // projection cannot cover the closure, which is y < 0 or y > 5 or y = 3.
  const Term* phi = t.disj({t.conj({t.lt(x, t.num(0)), t.lt(y, x)}), t.conj({t.gt(x, t.num(5)), t.gt(y, x)}),
                            t.conj({t.eq(x, t.num(2)), t.eq(y, t.plus(x, t.num(1)))})});
  // Zero and negative limits both mean no limit.
  for (int limit : {1, 0, -3}) {
    // Starts true, so the limited run has to clear it.
    bool exact = true;
    ExistElimOptions o = plain;
    o.max_models = limit;
    const Term* psi = exist_elim(m, &logger, phi, {x}, EXISTELIM_FM_ALLSMT, o, &exact);
    EXPECT_EQ(exact, limit <= 0) << limit;
    if (limit == 1) {
      // Checked while the log holds the limited run alone, as 1 is the first limit tried. The
      // query for a smaller result expects sat: if the model came from the first disjunct, y = 3
      // is a witness.
      EXPECT_EQ(count("model limit 1 reached"), 1u) << log.str();
      z3.add_implies("limited result implies the closure", m, phi, psi, {x});
      // and is strictly smaller: some y is in the closure but not in psi
      z3.add("limited result is smaller", Z3Batch::declarations(m, {phi, psi}, {x}, false) + "(assert (and " +
                                               Z3Batch::quantified(m, phi, {x}, false) + " (not " + text(m, psi) +
                                               ")))\n",
             "sat");
    } else {
      z3.add_equivalence("unlimited result " + std::to_string(limit), m, phi, psi, {x});
    }
  }
}

TEST_F(DriverFixture, LogLinesAtLevelFour)
{
  // The number of models is left to the search, so the counts are only lower bounds.
  const Term* phi = t.conj({t.le(x, y), t.le(t.num(0), x), t.disj({t.le(y, t.num(3)), t.ge(y, t.num(7))})});
  exist_elim(m, &logger, phi, {x}, EXISTELIM_FM_ALLSMT, plain);
  EXPECT_GE(count("; projecting model: 1..."), 1u);
  EXPECT_GE(count(";   minimizing model..."), 1u);
  EXPECT_GE(count(";   generated projection with "), 1u);
  // The same call at verbosity 3 must write nothing. This stream dies before TearDown while the
  // logger still points to it, so nothing may be logged after the test body.
  std::ostringstream quiet;
  logger.set_out(&quiet);
  logger.set_verbosity(3);
  exist_elim(m, &logger, phi, {x}, EXISTELIM_FM_ALLSMT, plain);
  EXPECT_EQ(quiet.str(), "");
}

TEST_F(DriverFixture, DumpOfAProjection)
{
  // mkdtemp overwrites the X characters in place, so this must be a writable array.
  char dir[] = "/tmp/qelim_dumpXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The dump goes to the current directory, hence the move. No ASSERT stands between here and the
  // move back, since a failed one would return early and leave later tests in the temporary
  // directory; the lines are read first and checked afterwards.
  ASSERT_EQ(chdir(dir), 0);
  std::vector<zolv::TheoryLit> model{zolv::TheoryLit(t.le(x, y)), zolv::TheoryLit(t.le(t.num(1), x))};
  FMElim fm(m, &logger, m->make_true(), {x}, false, false);
  ExistElimCallback cb(m, &logger, fm, nullptr, 0);
  cb(model);
  cb.dump_proj(model, cb.get_result());
  std::ifstream in("proj_model_0.txt");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // The file has to go first, because rmdir removes only empty directories.
  unlink("proj_model_0.txt");
  ASSERT_EQ(chdir(old), 0);
  rmdir(dir);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], ";; original model");
  EXPECT_EQ(lines[1], "(and");
  EXPECT_EQ(lines[2], text(m, model[0].atom()));
  EXPECT_EQ(lines[3], text(m, model[1].atom()));
  EXPECT_EQ(lines[4], ")");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], ";; projection");
  // The projection part is a script z3 reads: y >= 1 is satisfiable.
  std::string proj;
  for (std::size_t i = 7; i < lines.size(); ++i) proj += lines[i] + "\n";
  z3.add("dumped projection", proj, "sat");
}

struct StopAtPoll : zolv::TerminationTest {
  void operator()() const override { throw terminated("stopped by the test"); }
};

// Errors must leave exist_elim as exceptions of their own type, from both algorithms, and leave
// the term manager usable: the last call still projects 0 <= x <= y to 0 <= y.
TEST_F(DriverFixture, TerminationAndErrorsPassOut)
{
  StopAtPoll stop;
  const Term* phi = t.conj({t.le(x, y), t.le(t.num(0), x)});
  for (int alg = 0; alg < 2; ++alg)
    EXPECT_THROW(exist_elim(m, &logger, phi, {x}, static_cast<ExistElimAlgorithm>(alg), plain, nullptr, &stop),
                 zolv::TerminationTest::terminated)
        << alg;
  // x * y is not linear, so both algorithms have to reject it.
  const Term* product = t.conj({t.le(m->make_times(x, y), t.num(1)), t.le(t.num(0), x)});
  for (int alg = 0; alg < 2; ++alg)
    EXPECT_THROW(exist_elim(m, &logger, product, {x}, static_cast<ExistElimAlgorithm>(alg), plain), zolv::Exception)
        << alg;
  // The same term manager still works afterwards.
  EXPECT_EQ(exist_elim(m, &logger, phi, {x}, EXISTELIM_FM_ALLSMT, plain), t.le(t.num(0), y));
}

// Fires only while a projection runs (the projector's solver exists).
struct StopInProjection : zolv::TerminationTest {
  // While this is null the test never fires.
  const FMElim* fm = nullptr;
  // Mutable because the polling operator is const.
  mutable int fired = 0;
  void operator()() const override
  {
    if (fm && fm->la_solver) {
      ++fired;
      throw terminated("stopped inside the projection");
    }
  }
};

TEST_F(DriverFixture, TerminationInsideAProjectionLeavesTheEnumeration)
{
  const Term* phi = t.conj({t.le(x, y), t.le(t.num(0), x)});
  zolv::Configuration config;
  zolv::Environment env(&config, m);
  // Assembles by hand the environment, projector and callback, so that the termination test can be
  // given to the projector alone. The exception then starts inside the callback and has to unwind
  // through the running enumeration.
  env.assert_formula(phi);
  FMElim fm(m, &logger, phi, {x}, false, false);
  StopInProjection stop;
  stop.fm = &fm;
  fm.set_termination_test(&stop);
  ExistElimCallback cb(m, &logger, fm, nullptr, 0);
  EXPECT_THROW(env.allsat(cb, {}), zolv::TerminationTest::terminated);
  // Exactly one shot shows that the exception was not swallowed and the projection tried again.
  EXPECT_EQ(stop.fired, 1);
  // The environment is usable again after the interruption.
  EXPECT_EQ(env.check(), 1);
}

TEST_F(DriverFixture, IntegersGiveTheRationalRelaxation)
{
  const Term* i = t.integer("i");
  const Term* j = t.integer("j");
  const Term* k = t.integer("k");
  struct Row {
    const char* name;
    const Term* phi;
    std::vector<const Term*> elim;
    // True where the integers lose solutions that the rationals have. For 2i = j the relaxation is
    // true for any j, while j = 1 has no integer i; for j < 2i < j + 2 an even j such as 0 has
    // none.
    bool strictly_weaker;
  } rows[] = {
      {"exists i. 2i = j", t.eq(t.times(2, i), j), {i}, true},
      {"exists i. j < 2i < j + 2", t.conj({t.lt(j, t.times(2, i)), t.lt(t.times(2, i), t.plus(j, t.num(2)))}), {i},
       true},
      {"exists i. j <= i <= k", t.conj({t.le(j, i), t.le(i, k)}), {i}, false},
      {"exists i, k. i + k = j, i >= 0, k >= 3", t.conj({t.eq(t.plus(i, k), j), t.ge(i, t.num(0)), t.ge(k, t.num(3))}),
       {i, k}, false},
  };
  for (auto& r : rows)
    for (int alg = 0; alg < 2; ++alg) {
      // Turns on the three simplifications; model minimization and equality splitting stay off.
      const ExistElimOptions all{true, true, true, false, 0, false};
      for (const ExistElimOptions& o : {plain, all}) {
        const Term* psi = exist_elim(m, &logger, r.phi, r.elim, static_cast<ExistElimAlgorithm>(alg), o);
        std::string l = std::string(r.name) + " alg " + std::to_string(alg) + ": " + text(m, psi);
        EXPECT_FALSE(mentions(m, psi, r.elim)) << l;
        // Over the integers only one direction holds in general: the closure implies the result.
        z3.add_implied(l, m, r.phi, psi, r.elim);
        // Over the rationals the result is the projection.
        z3.add_equivalence(l + " (as reals)", m, r.phi, psi, r.elim, true);
        // Expects sat: z3 must find values that satisfy the result but not the integer closure.
        if (r.strictly_weaker)
          z3.add(l + " strictly weaker",
                 Z3Batch::declarations(m, {r.phi, psi}, r.elim, false) + "(assert (and " + text(m, psi) +
                     " (not " + Z3Batch::quantified(m, r.phi, r.elim, false) + ")))\n",
                 "sat");
      }
    }
}

// Each model is cut down to an implicant of the formula before it is
// projected: atoms that do not matter to the formula under the model do not
// split the projection, nor do disequalities over kept variables. Each row
// has one projection per disjunct of its result; projecting whole models
// takes one per combination of the atoms that do not matter (2^6 or more).
TEST_F(DriverFixture, ModelsAreCutToImplicantsBeforeProjection)
{
  std::vector<const Term*> w;
  for (int i = 0; i < 6; ++i) w.push_back(t.real("w" + std::to_string(i)));
  const Term* some_w = m->make_true();
  const Term* w_apart = m->make_true();
  // some_w needs all six bounds at once and is a single disjunct. Each disequality in w_apart
  // would split into below and above, giving 2^6 = 64 cases if the projection split them.
  for (int i = 0; i < 6; ++i) {
    some_w = m->make_and(some_w, t.le(w[i], t.num(0)));
    w_apart = m->make_and(w_apart, t.ne(w[i], t.num(i)));
  }
  const Term* b = t.boolean("b");
  struct Row {
    const char* name;
    const Term* phi;
    std::vector<const Term*> elim;
    std::size_t models;  // at most
  } rows[] = {
      {"a disjunct over kept variables", m->make_or(t.conj({t.le(t.num(0), x), t.le(x, y)}), some_w), {x}, 2},
      {"disequalities over kept variables", m->make_and(t.le(x, y), w_apart), {x}, 1},
      {"an eliminated Boolean choosing",
       m->make_or(m->make_and(b, t.lt(y, x)), m->make_and(m->make_not(b), some_w)),
       {x, b},
       2},
  };
  // Differs from plain only in model minimization; the same bounds must hold with and without it.
  const ExistElimOptions minimized{false, false, false, true, 0, false};
  for (auto& r : rows)
    for (const ExistElimOptions& o : {plain, minimized}) {
      // Without this the lines of earlier runs would be counted as well.
      log.str("");
      const Term* psi = exist_elim(m, &logger, r.phi, r.elim, EXISTELIM_FM_ALLSMT, o);
      const std::string l = std::string(r.name) + (o.allsat_minimize_model ? " (minimized)" : "");
      // Models are numbered from 1 in the log, so a bound of 2 means that the line for model 3
      // must be absent.
      EXPECT_EQ(count("; projecting model: " + std::to_string(r.models + 1) + "..."), 0u) << l;
      EXPECT_FALSE(mentions(m, psi, r.elim)) << l;
      z3.add_equivalence(l, m, r.phi, psi, r.elim);
    }
}

TEST(Z3Harness, AWrongProjectionIsCaught)
{
  Terms t;
  TermManager* m = t.tm.get();
  const Term* x = t.real("x");
  const Term* y = t.real("y");
  Z3Batch z3;
  // exists x. x < y and x > 0 is y > 0, not y >= 0.
  z3.add_equivalence("wrong", m, t.conj({t.lt(x, y), t.gt(x, t.num(0))}), t.ge(y, t.num(0)), {x});
  // An equivalence row normally expects no counterexample. Here one must exist, y = 0, so the
  // expected answer is turned round; a harness that accepted anything would fail this test.
  z3.expected.back() = "sat";
  if (z3.run() < 0) GTEST_SKIP() << "z3 is not installed";
}

}  // namespace

namespace {

// Deep and wide inputs: long chains of bounds and deeply nested Boolean
// structure go through both algorithms without recursion.
TEST(ExistElimScale, DeepAndWideInputs)
{
  Terms t;
  TermManager* m = t.tm.get();
  zolv::Logger logger;
  const ExistElimOptions o{false, false, false, false, 0, false};
  // x0 <= x1 <= ... <= xn, every inner variable eliminated: x0 <= xn.
  const int n = 300;
  std::vector<const Term*> xs;
  for (int i = 0; i <= n; ++i) xs.push_back(t.real("c" + std::to_string(i)));
  const Term* chain = m->make_true();
  for (int i = 0; i < n; ++i) chain = m->make_and(chain, t.le(xs[i], xs[i + 1]));
  // Leaves out both ends, so 299 of the 301 variables are eliminated.
  std::vector<const Term*> inner(xs.begin() + 1, xs.end() - 1);
  for (int alg = 0; alg < 2; ++alg) {
    const Term* r = exist_elim(m, &logger, chain, inner, static_cast<ExistElimAlgorithm>(alg), o);
    EXPECT_FALSE(mentions(m, r, inner)) << alg;
    Z3Batch z3;
    z3.add_same("chain", m, r, t.le(xs[0], xs[n]));
    // The return value is ignored: without z3 only the check on eliminated variables counts.
    z3.run();
  }
  // Alternating and/or nested 10000 deep over four atoms.
  const Term* x = t.real("x");
  const Term* y = t.real("y");
  const Term* atoms[] = {t.le(x, y), t.lt(t.num(0), x), t.le(y, t.num(4)), t.boolean("b")};
  const Term* deep = atoms[0];
  // Even steps add a disjunction with atom 0 or 2 negated, odd steps a conjunction with atom 1 or
  // 3. Depth grows by one each time while the set of atoms stays at four.
  for (int i = 0; i < 10000; ++i)
    deep = i % 2 ? m->make_and(deep, atoms[i % 4]) : m->make_or(deep, m->make_not(atoms[i % 4]));
  // Only the absence of x is checked here; the result is not compared with the closure.
  for (int alg = 0; alg < 2; ++alg) {
    const Term* r = exist_elim(m, &logger, deep, {x}, static_cast<ExistElimAlgorithm>(alg), o);
    EXPECT_FALSE(mentions(m, r, {x})) << alg;
  }
}

}  // namespace
