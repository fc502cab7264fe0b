// The environment's assertion stack and pipeline: what reaches the parts
// and in which order, the log lines, the false level, interrupted checks,
// lifetime and options, the tracer's calls, statistics, dumps, garbage
// collection, and the refusal of theory atoms no solver takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

#include "env_support.h"
#include "zolv/dpll/externaldpll.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/theory/polaritychecker.h"

namespace {

using zolv::Configuration;
using zolv::Environment;
using zolv::Term;

// Set the fields of cfg first, then call make(): the environment is built from a pointer to cfg,
// and m and b have no usable value until then. cfg is declared before env, so it outlives the
// environment that points to it.
struct EnvFixture : ::testing::Test {
  Configuration cfg;
  std::unique_ptr<Environment> env;
  zolv::TermManager* m = nullptr;
  std::vector<const Term*> b;
  std::ostringstream log;

  // Building here and not in the fixture's constructor gives each test the chance to change cfg
  // beforehand. The six Bool constants come from the environment's own term manager, so b must not
  // be used once env is gone.
  void make()
  {
    env = std::make_unique<Environment>(&cfg);
    m = env->get_term_manager();
    b = env_test::bool_constants(m, 6);
    // The log lines go into a string, which lets the tests compare the text exactly.
    env->get_logger().set_out(&log);
  }
  // Tells whether an atom went through the pipeline by asking the polarity checker, which answers
  // POL_NONE for an atom it has recorded nothing about. This looks into the parts themselves, not
  // into the assertion stack, where a queued formula shows up at once.
  bool reached(const Term* atom) const
  {
    return (*env->get_polarity_checker())(atom) != zolv::POL_NONE;
  }
};

// --- The pipeline ------------------------------------------------------------

TEST_F(EnvFixture, QueuedEntriesReachThePartsOnlyAtACheck)
{
  // Propagation would turn the unit b0 into true before the polarity checker.
  cfg.preprocessor.toplevel_propagation = false;
  make();
  // assert f, push, assert g, pop, check: only f reaches the parts.
  env->assert_formula(b[0]);
  // The point and the formula after it are both still queued when the pop below comes, so the pop
  // cancels them before any part has heard of either.
  env->push_backtrack_point();
  env->assert_formula(b[1]);
  EXPECT_FALSE(reached(b[0])) << "nothing is handed over before a check";
  env->pop_backtrack_point();
  EXPECT_EQ(env->check(), 1);
  EXPECT_TRUE(reached(b[0]));
  EXPECT_FALSE(reached(b[1]));
  // No proxy means the clause conversion made no variable for b1, a second sign beside the
  // polarity checker that the formula stayed outside.
  EXPECT_EQ(env->get_dpll_solver()->proxy_for_term(b[1]), -1);
  EXPECT_EQ(env->get_dpll_solver()->get_backtrack_point_lits().size(), 0u) << "the queued point vanished unseen";

  // push, pop, pop: the second pop is refused.
  env->push_backtrack_point();
  env->pop_backtrack_point();
  // A try block instead of EXPECT_THROW, because the message is compared as well as the type. The
  // ADD_FAILURE is reached only if the pop returns normally.
  try {
    env->pop_backtrack_point();
    ADD_FAILURE() << "a pop without a point was accepted";
  } catch (const Environment::error& e) {
    EXPECT_STREQ(e.what(), "no backtrack points to pop");
  }
  // Queued formulas removed by the refused pop stay removed.
  env->assert_formula(b[2]);
  EXPECT_THROW(env->pop_backtrack_point(), Environment::error);
  std::vector<const Term*> asserted;
  env->get_asserted_formulas(asserted);
  // b0 was handed over by the check above and lies below every point, so it survives; b2 was still
  // queued when the pop was refused and is gone.
  EXPECT_EQ(asserted, std::vector<const Term*>{b[0]});
}

// Formulas that follow each other without a point between them share one preprocessing run. The
// push splits the queue, since what comes after it must be removable on its own.
TEST_F(EnvFixture, ConsecutiveFormulasGoOverAsOneConjunction)
{
  cfg.verbosity = 1;
  make();
  env->assert_formula(b[0]);
  env->assert_formula(b[1]);
  env->push_backtrack_point();
  env->assert_formula(b[2]);
  EXPECT_EQ(env->check(), 1);
  // b0 and b1 give the first "preprocessing..." line, then comes the push, then b2 gives the
  // second. A third such line would mean that b0 and b1 went over one by one.
  EXPECT_EQ(log.str(), "preprocessing...\npush\npreprocessing...\nsearching...\n");
  // Points count as entries too: three formulas and one push make 4, although the formulas took
  // only two preprocessing runs.
  EXPECT_EQ(env->get_processed_count(), 4u);
  EXPECT_EQ(env->get_dpll_solver()->get_backtrack_point_lits().size(), 1u);
}

// The log is compared up to and including "searching...\n", which is 13 characters long, hence the
// 13 added to its position. What the engine prints after that may change without breaking this
// test.
TEST_F(EnvFixture, StageLinesComeInPipelineOrder)
{
  cfg.verbosity = 2;
  make();
  // An "and" below an "or" is neither a unit nor a clause, so the formula still has structure left
  // when it comes to the conversion to cnf.
  env->assert_formula(m->make_or(b[0], m->make_and(b[1], b[2])));
  EXPECT_EQ(env->check(), 1);
  // Top-level propagation logs its stage once the propagator exists; the
  // engine's own lines follow.
  EXPECT_EQ(log.str().substr(0, log.str().find("searching...\n") + 13),
            "preprocessing...\n"
            " propagating top-level information...done\n"
            " constraint encoding...done\n"
            "done\n"
            " converting to cnf...done\n"
            "searching...\n");
}

// With the solver switched off a check answers -1, and the two points still count as open. The
// processed count of 0 shows that the check handed nothing over, not even the formula queued
// before the points.
TEST_F(EnvFixture, ADisabledSolverAnswersUnknownAndKeepsTheQueue)
{
  cfg.debug.solver_enabled = false;
  make();
  env->assert_formula(b[0]);
  env->push_backtrack_point();
  env->push_backtrack_point();
  EXPECT_EQ(env->check(), -1);
  EXPECT_EQ(env->num_backtrack_points(), 2u);
  EXPECT_EQ(env->get_processed_count(), 0u);
}

// --- False level and interruption ---------------------------------------------

TEST_F(EnvFixture, AFalseFormulaAnswersUnsatisfiableUntilAPopBelowIt)
{
  // The stack grows to b0 at level 0, a contradiction at level 1 and b2 at level 2. The
  // environment has to remember the level of the contradiction, so that checks above it need no
  // search and a pop below it forgets it.
  make();
  env->assert_formula(b[0]);
  env->push_backtrack_point();
  env->assert_formula(m->make_and(b[1], m->make_not(b[1])));  // simplifies to false
  EXPECT_EQ(env->check(), 0);
  // The level is the number of points open where the false formula was asserted, here 1. The value
  // -1 stands for no false level.
  EXPECT_EQ(env->get_false_level(), 1);
  env->push_backtrack_point();
  env->assert_formula(b[2]);
  // The engine's own counter is read before and after the next check: an equal value proves that
  // the answer 0 came from the remembered level and not from a second search.
  std::uint64_t checks = env->get_dpll_solver()->get_stats().checks;
  EXPECT_EQ(env->check(), 0);
  EXPECT_EQ(env->get_dpll_solver()->get_stats().checks, checks) << "answered without search";
  EXPECT_FALSE(reached(b[2])) << "formulas at a false level are not preprocessed";
  // This pop removes only level 2. The contradiction at level 1 is still on the stack, so the
  // answer stays 0; the next pop takes it away and leaves b0 alone, which is satisfiable.
  env->pop_backtrack_point();
  EXPECT_EQ(env->check(), 0);
  env->pop_backtrack_point();
  EXPECT_EQ(env->get_false_level(), -1);
  EXPECT_EQ(env->check(), 1);
}

// No formula here is false by itself: "b1 or b2" at level 1 clashes with "not b1 and not b2" at
// level 2. The unsatisfiable answer must be remembered at level 2, the level open during the
// check, and must cover the deeper level 3.
TEST_F(EnvFixture, AnUnsatisfiableCheckHoldsForDeeperLevels)
{
  make();
  env->assert_formula(b[0]);
  env->push_backtrack_point();
  env->assert_formula(m->make_or(b[1], b[2]));
  env->push_backtrack_point();
  env->assert_formula(m->make_and(m->make_not(b[1]), m->make_not(b[2])));
  EXPECT_EQ(env->check(), 0);
  EXPECT_EQ(env->get_false_level(), 2);
  env->push_backtrack_point();
  env->assert_formula(b[3]);
  std::uint64_t checks = env->get_dpll_solver()->get_stats().checks;
  EXPECT_EQ(env->check(), 0);
  EXPECT_EQ(env->get_dpll_solver()->get_stats().checks, checks);
  // The first pop leaves level 3, the second leaves level 2 and drops the negations. What remains,
  // b0 and "b1 or b2", is satisfiable again, so the false level has to be gone.
  env->pop_backtrack_point();
  env->pop_backtrack_point();
  EXPECT_EQ(env->get_false_level(), -1);
  EXPECT_EQ(env->check(), 1);
}

// Stops the n-th poll (counting from 1) and every poll at a listed count.
struct StopAt : zolv::TerminationTest {
  // Mutable because the poll operator is const and still has to count.
  mutable int polls = 0;
  // With an empty list the test never throws and serves as a plain counter of polls.
  std::vector<int> at;
  void operator()() const override
  {
    // Counting comes before the comparison, so the first poll is number 1. The count is not set
    // back after a throw: a second check goes on from there and passes a listed number only once,
    // unless the caller resets polls.
    ++polls;
    for (int a : at)
      if (a == polls) throw terminated("stop");
  }
};

// Pigeonhole as non-clausal formulas: conversions and conflicts both poll.
// Unsatisfiable with one pigeon more than holes, satisfiable with as many;
// gives the constants it made.
std::vector<const Term*> assert_pigeons(Environment& env, int holes, int pigeons = -1)
{
  zolv::TermManager* m = env.get_term_manager();
  // The default of -1 means one pigeon more than holes, the unsatisfiable case.
  if (pigeons < 0) pigeons = holes + 1;
  std::vector<const Term*> all;
  // p[i][j] is true when pigeon i sits in hole j. Each pigeon has its own name prefix, such as
  // "p3_", which keeps the constants of different pigeons apart.
  std::vector<std::vector<const Term*>> p(static_cast<std::size_t>(pigeons));
  for (int i = 0; i < pigeons; ++i) {
    p[static_cast<std::size_t>(i)] = env_test::bool_constants(m, holes, "p" + std::to_string(i) + "_");
    all.insert(all.end(), p[static_cast<std::size_t>(i)].begin(), p[static_cast<std::size_t>(i)].end());
  }
  for (int i = 0; i < pigeons; ++i) {
    // False is the neutral start of a disjunction: pigeon i sits in at least one hole. The
    // conjunction further down starts from true for the same reason.
    const Term* some = m->make_false();
    for (int j = 0; j < holes; ++j) some = m->make_or(some, p[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
    env.assert_formula(some);
  }
  for (int j = 0; j < holes; ++j) {
    const Term* none_twice = m->make_true();
    // Each pair is taken once because k starts after i. For 7 pigeons that gives 21 pairs for each
    // hole.
    for (int i = 0; i < pigeons; ++i)
      for (int k = i + 1; k < pigeons; ++k)
        none_twice = m->make_and(none_twice, m->make_not(m->make_and(p[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)],
                                                                    p[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)])));
    // Wrapped in an equivalence so that the conversion defines labels.
    const Term* extra = env_test::bool_constants(m, 1, "h" + std::to_string(j) + "_")[0];
    // The label joins the atoms handed back, because the equivalence and the unit below mention it
    // and expect_model could not evaluate them without its value.
    all.push_back(extra);
    env.assert_formula(m->make_iff(extra, none_twice));
    // Asserting the label forces the other side of the equivalence, so no hole holds two pigeons.
    // Each hole adds two formulas and each pigeon one: 7 pigeons and 6 holes make 19.
    env.assert_formula(extra);
  }
  return all;
}

// Every asserted formula holds under the engine's values of the atoms.
void expect_model(Environment& env, const std::vector<const Term*>& atoms, int k)
{
  // The formulas are read back from the environment, so after a recovery this also looks at the
  // stack as the environment now holds it. k serves only to name the poll in a failure message,
  // with 0 for the run that was not stopped.
  std::vector<const Term*> asserted;
  env.get_asserted_formulas(asserted);
  env_test::Evaluator eval(env.get_term_manager(), atoms);
  // The values come in the order of atoms, the same order the evaluator was built with; the two
  // must be given the same list.
  std::vector<bool> values = env_test::model_values(env, atoms);
  for (const Term* f : asserted) EXPECT_TRUE(eval(f, values)) << "poll " << k << ": falsified " << f->to_str();
}

// For each problem a first run without a stop gives the expected answer and the number of polls.
// Then further environments are stopped at polls spread over that range, and each must reach the
// same answer at its second check.
TEST(EnvInterruption, AStoppedCheckIsRecoveredAtTheNextOne)
{
  // Unsatisfiable (7 pigeons, 6 holes) and satisfiable (6 and 6): the
  // recovered check answers as an environment never stopped, and its model
  // satisfies every formula of the stack handed over again.
  for (int pigeons : {7, 6}) {
    Configuration cfg;
    // Needed because the satisfiable case reads the engine's values back after the check.
    cfg.bool_model_generation = true;
    int uninterrupted_polls, uninterrupted_answer;
    {
      Environment env(&cfg);
      StopAt count;
      env.set_termination_test(&count);
      auto atoms = assert_pigeons(env, 6, pigeons);
      uninterrupted_answer = env.check();
      uninterrupted_polls = count.polls;
      if (uninterrupted_answer == 1) expect_model(env, atoms, 0);
    }
    ASSERT_EQ(uninterrupted_answer, pigeons > 6 ? 0 : 1);
    // A run with very few polls would put all the stops close together and leave most of the
    // pipeline without one, so the test gives up here instead of passing for nothing.
    ASSERT_GT(uninterrupted_polls, 20) << "the problem polls too little for the test to mean anything";
    // Steps through the polls in about a dozen strides and never by less than 1. With 100 polls
    // the stride is 8 and the stops are 1, 9, 17 and so on up to 97, thirteen in all.
    for (int k = 1; k <= uninterrupted_polls; k += std::max(1, uninterrupted_polls / 12)) {
      // A new environment for each stop, so that no state of one recovery can help or hide the
      // next.
      Environment env(&cfg);
      StopAt stop;
      stop.at = {k};
      env.set_termination_test(&stop);
      auto atoms = assert_pigeons(env, 6, pigeons);
      EXPECT_THROW(env.check(), zolv::TerminationTest::terminated) << "poll " << k;
      // The stopped check must not leave an answer behind: the result is unknown and the
      // environment knows that its parts need recovery.
      EXPECT_EQ(env.get_last_result(), -1);
      EXPECT_TRUE(env.is_interrupted());
      // The same StopAt is still installed, but its count has already gone past k, so this check
      // runs to its end.
      EXPECT_EQ(env.check(), uninterrupted_answer) << "poll " << k;
      // 19 formulas for 7 pigeons, 18 for 6. The count equals the stack exactly, so formulas
      // handed over before the stop are not added on top of those handed over in the recovery.
      EXPECT_EQ(env.get_processed_count(), static_cast<std::uint64_t>(pigeons + 2 * 6)) << "the whole stack went over again";
      if (uninterrupted_answer == 1) expect_model(env, atoms, k);
    }
  }
}

TEST(EnvInterruption, TheTestStopsTheRebuiltPartsToo)
{
  // Without ite simplification only the conversion and the search poll:
  // the conversion first, then the search.
  Configuration cfg;
  cfg.preprocessor.simplification = 0;
  int total;
  {
    Environment env(&cfg);
    StopAt count;
    env.set_termination_test(&count);
    assert_pigeons(env, 6);
    ASSERT_EQ(env.check(), 0);
    // The number of polls of an undisturbed check, used below both to place a stop near the end of
    // the search and to compare with a check after several stops.
    total = count.polls;
  }
  Environment env(&cfg);
  StopAt stop;
  env.set_termination_test(&stop);
  // The formulas are asserted once and stay on the stack through the three stopped checks below;
  // each later check has to rebuild its parts from that stack.
  assert_pigeons(env, 6);
  // Stopped in the conversion, then in the conversion and in the search of
  // the rebuilt parts, then in the search of the parts a reset makes.
  for (int at : {3, 3, total - 1}) {
    // Set back before each check, so that the listed number counts from the start of that check
    // and not from the first one. Without this the second stop at 3 would never come.
    stop.polls = 0;
    stop.at = {at};
    EXPECT_THROW(env.check(), zolv::TerminationTest::terminated) << "poll " << at << " of a rebuilt part";
  }
  stop.polls = 0;
  // An empty list lets the check finish. The equal poll count below shows that the rebuilt parts
  // do the same work as parts that were never stopped.
  stop.at = {};
  EXPECT_EQ(env.check(), 0);
  EXPECT_EQ(stop.polls, total);
  // A reset also empties the stack, so the pigeons are asserted anew. The termination test is not
  // set again: the new parts must get it from the environment.
  env.reset_assertions();
  assert_pigeons(env, 6);
  stop.polls = 0;
  stop.at = {total - 1};
  EXPECT_THROW(env.check(), zolv::TerminationTest::terminated) << "the parts made by a reset do not poll the test";
}

// --- Deep input -------------------------------------------------------------------

// Formulas nested far deeper than the call stack goes through every stage
// of the pipeline (encoding, polarity recording, conversion, search) under
// the sanitizers; the answers are checked by evaluation.
TEST(EnvDeep, ChainsDeeperThanTheCallStackAreDecided)
{
  // Deep enough that a stage which calls itself once for each nesting level would run out of call
  // stack.
  const int n = 100000;
  Configuration cfg;
  cfg.bool_model_generation = true;
  Environment env(&cfg);
  zolv::TermManager* m = env.get_term_manager();
  auto x = env_test::bool_constants(m, 64, "x");
  // Connectives: alternating or, and-not and iff, each over a fresh level.
  const Term* d = x[0];
  // Starting from x0, round 1 gives "not x1 and x0", round 2 "x2 iff" that, round 3 "x3 or" that,
  // and so on. The last round is 99999, divisible by 3, so the outermost connective is an "or"
  // with x31.
  for (int i = 1; i < n; ++i) {
    const Term* a = x[static_cast<std::size_t>(i % 64)];
    switch (i % 3) {
      case 0: d = m->make_or(a, d); break;
      case 1: d = m->make_and(m->make_not(a), d); break;
      default: d = m->make_iff(a, d);
    }
  }
  env.assert_formula(d);
  ASSERT_EQ(env.check(), 1);
  env_test::Evaluator eval(m, x);
  EXPECT_TRUE(eval(d, env_test::model_values(env, x)));
  // The negation sits above a point so that it can be withdrawn: the second half of the test needs
  // a satisfiable stack. Together with d itself it is a plain contradiction, but one that has to
  // be found in a term of this depth.
  env.push_backtrack_point();
  env.assert_formula(m->make_not(d));
  EXPECT_EQ(env.check(), 0);
  env.pop_backtrack_point();

  // A term-ite chain over numerals: chain = n holds exactly when the last
  // condition is the only true one.
  std::vector<const Term*> k = env_test::bool_constants(m, n, "k");
  const Term* chain = m->make_number(0);
  // The loop runs from i = n-1 down to 0, so k[0] ends up as the outermost condition and k[n-1] as
  // the innermost. The chain's value is one more than the index of the first true condition, or 0
  // if none is true.
  for (int i = n; i-- > 0;) chain = m->make_term_ite(k[static_cast<std::size_t>(i)], m->make_number(i + 1), chain);
  env.assert_formula(m->make_equal(chain, m->make_number(n)));
  ASSERT_EQ(env.check(), 1);
  std::vector<bool> values = env_test::model_values(env, k);
  // The value n is reached when k[n-1] is true and every condition before it is false, so the
  // model has exactly one true entry and it is the last.
  EXPECT_EQ(std::count(values.begin(), values.end(), true), 1);
  EXPECT_TRUE(values.back());
  // With k[0] true the chain is 1 whatever the other conditions say, which contradicts the
  // asserted value n.
  env.assert_formula(k[0]);
  EXPECT_EQ(env.check(), 0);
}

// --- Lifetime and options --------------------------------------------------------

TEST(EnvLifetime, ABorrowedTermManagerOutlivesTheEnvironment)
{
  Configuration cfg;
  zolv::TermManager m;
  // The caller's own simplifier, installed before the environment exists. The environment must
  // leave it in place while it works and after it is destroyed.
  zolv::StdTermSimplifier simp(&m);
  m.set_simplifier(&simp);
  m.enable_simplifications(true);
  const Term* a = m.make_constant(m.make_symbol("a", m.get_bool_type()));
  {
    Environment env(&cfg, &m);
    EXPECT_EQ(env.get_term_manager(), &m);
    EXPECT_EQ(m.get_simplifier(), &simp);
    env.assert_formula(a);
    EXPECT_EQ(env.check(), 1);
    // The check turns type checking off in the manager while it runs, and on a borrowed manager
    // the caller would notice if it stayed off.
    EXPECT_TRUE(m.typechecking_enabled()) << "type checking is restored after the check";
  }
  EXPECT_EQ(m.get_simplifier(), &simp);
  // Folding "a and true" to a takes the simplifier, so this also shows that it is still called and
  // not merely still set.
  EXPECT_EQ(m.make_and(a, m.make_true()), a) << "the manager still works";
  // simp is declared after m and is therefore destroyed first; taking it out keeps the manager
  // from pointing at a dead object.
  m.set_simplifier(nullptr);
}

TEST_F(EnvFixture, RefusalsOfTheLifetimeAndTypeOperations)
{
  make();
  struct Row {
    std::function<void(Environment&)> op;
    std::string message;
  };
  // Declared up front so that the second row is a repeated declaration.
  env->declare_simple_type("U");
  // The rows run in order on one environment, and each must throw an Environment::error with
  // exactly this text. The last row leaves its point open, which the reset at the end of the test
  // has to clear.
  const Row rows[] = {
      {[](Environment& e) { e.get_simple_type("V"); }, "Undeclared type: V"},
      {[](Environment& e) { e.declare_simple_type("U"); }, "Already-declared type: U"},
      {[](Environment& e) {
         // An open point alone makes the stack count as not empty; no formula has been asserted
         // yet.
         e.push_backtrack_point();
         e.set_external_solver(nullptr);
       },
       "can't set external solver, assertion stack is not empty"},
  };
  for (const Row& r : rows) {
    try {
      r.op(*env);
      ADD_FAILURE() << "accepted: " << r.message;
    } catch (const Environment::error& e) {
      EXPECT_EQ(std::string(e.what()), r.message);
    }
  }
  // The refused second declaration must not have harmed the first.
  EXPECT_NE(env->get_simple_type("U"), nullptr);
  env->assert_formula(b[0]);
  EXPECT_EQ(env->check(), 1);
  env->reset_assertions();
  EXPECT_EQ(env->num_backtrack_points(), 0u);
  EXPECT_EQ(env->get_last_result(), -1);
  // The reset reaches the engine too: the variable made for b0 in the check is gone.
  EXPECT_EQ(env->get_dpll_solver()->num_vars(), 0);
}

// An outside engine that only records what it is told.
struct RecordingEngine : zolv::dpll::ExternalDpllInterface {
  // Only clauses and resets leave an entry; variables, assignments and the rest pass without a
  // trace, so the expected list stays short.
  std::vector<std::string> calls;
  int vars = 0;
  void add_clause(std::vector<int>&, bool, bool) override { calls.push_back("clause"); }
  int solve(std::vector<int>&, std::vector<int>&) override { return -1; }
  int model_value(int) override { return 0; }
  void set_decision_var(int, bool) override {}
  void set_frozen(int, bool) override {}
  // Numbers variables from 1, which keeps 0 out of use: a literal is a signed int, and 0 has no
  // negation.
  int new_var(bool, bool) override { return ++vars; }
  void enqueue_assignment(int) override {}
  void remove_clauses_containing(int) override {}
  void reset_interface() override { calls.push_back("reset"); }
  void set_callback_sink(zolv::dpll::DpllCallbackEvents*) override {}
};

TEST(EnvLifetime, AnExternalEngineIsInstalledAndResetWithTheEnvironment)
{
  Configuration cfg;
  Environment env(&cfg);
  RecordingEngine engine;
  env.set_external_solver(&engine);
  // The engine is not an EnvDpll part itself but is reached through a hook; the cast shows that
  // the hook has taken the place of the built-in engine.
  EXPECT_NE(dynamic_cast<zolv::ExternalDpllEngineHook*>(env.get_dpll_solver()), nullptr);
  auto b = env_test::bool_constants(env.get_term_manager(), 2);
  env.assert_formula(env.get_term_manager()->make_or(b[0], b[1]));
  // The queued formula is enough to refuse a change of engine, even though no check has handed it
  // over.
  EXPECT_THROW(env.set_external_solver(nullptr), Environment::error);
  env.reset_assertions();
  EXPECT_EQ(engine.calls, std::vector<std::string>{"reset"}) << "nothing reached the engine before a check";
  EXPECT_NE(dynamic_cast<zolv::ExternalDpllEngineHook*>(env.get_dpll_solver()), nullptr) << "kept across a reset";
}

// Records every tracer call as one word.
struct RecordingTracer : zolv::ApiTracer {
  // Points to a vector of the caller, so the recorded words can be read without access to the
  // tracer.
  std::vector<std::string>* out;
  explicit RecordingTracer(std::vector<std::string>* o) : out(o) {}
  void trace_type_declaration(const zolv::DataType*) override { out->push_back("type"); }
  void trace_symbol_declaration(const zolv::Symbol*) override { out->push_back("symbol"); }
  void trace_push_backtrack_point() override { out->push_back("push"); }
  void trace_pop_backtrack_point() override { out->push_back("pop"); }
  void trace_assert_formula(const Term*) override { out->push_back("assert"); }
  void trace_check() override { out->push_back("check"); }
  void trace_check_allsat(const std::vector<const Term*>&) override { out->push_back("allsat"); }
  void trace_check_with_assumptions(const std::vector<zolv::TheoryLit>&) override { out->push_back("assumptions"); }
  void trace_reset_assertions() override { out->push_back("reset"); }
  void trace_new_interpolation_group() override { out->push_back("new-group"); }
  void trace_set_interpolation_group(int) override { out->push_back("set-group"); }
  void trace_get_interpolant(const std::vector<int>&) override { out->push_back("interpolant"); }
  void trace_get_unsat_core() override { out->push_back("core"); }
  void trace_get_unsat_assumptions() override { out->push_back("unsat-assumptions"); }
  void trace_get_model() override { out->push_back("model"); }
  void trace_get_model_value(const Term*) override { out->push_back("value"); }
};

struct TracedEnvironment : Environment {
  TracedEnvironment(const Configuration* c, std::vector<std::string>* calls) : Environment(c)
  {
    // Runs after the base constructor has finished, so nothing the environment does while it is
    // being built gets into the record.
    install_api_tracer(new RecordingTracer(calls));
  }
};

TEST(EnvTracer, EachOperationTracesAtItsPointAndNoOther)
{
  struct Row {
    const char* what;
    std::function<void(Environment&)> op;
    // The complete list of expected words in order: an extra call fails the row just as a lacking
    // one does.
    std::vector<std::string> calls;
  };
  const Row rows[] = {
      {"declare_simple_type", [](Environment& e) { e.declare_simple_type("S"); }, {"type"}},
      {"a refused declare_simple_type",
       [](Environment& e) {
         // The first call is traced and the refused one is not, hence a single "type".
         e.declare_simple_type("S");
         EXPECT_THROW(e.declare_simple_type("S"), Environment::error);
       },
       {"type"}},
      {"declare_function",
       [](Environment& e) { e.declare_function("f", e.get_term_manager()->get_bool_type()); },
       {"symbol"}},
      {"lookups", [](Environment& e) {
         e.get_symbol("f");
         e.get_compound_type({e.get_term_manager()->get_int_type(), e.get_term_manager()->get_int_type()});
       },
       {}},
      {"push and pop", [](Environment& e) {
         e.push_backtrack_point();
         e.pop_backtrack_point();
       },
       {"push", "pop"}},
      {"assert and check",
       [](Environment& e) {
         const Term* a = e.get_term_manager()->make_constant(e.declare_function("a", e.get_term_manager()->get_bool_type()));
         e.assert_formula(a);
         e.check();
       },
       {"symbol", "assert", "check"}},
      {"reset", [](Environment& e) { e.reset_assertions(); }, {"reset"}},
      {"recovery from a stopped check",
       [](Environment& e) {
         // Throws at its first poll and lets all later ones pass. The flag is set before the
         // throw, as nothing after the throw would run.
         struct StopOnce : zolv::TerminationTest {
           mutable bool stopped = false;
           void operator()() const override
           {
             if (!stopped) {
               stopped = true;
               throw zolv::TerminationTest::terminated("stop");
             }
           }
         } stop;
         const Term* a = e.get_term_manager()->make_constant(e.declare_function("a", e.get_term_manager()->get_bool_type()));
         e.assert_formula(a);
         e.set_termination_test(&stop);
         EXPECT_THROW(e.check(), zolv::TerminationTest::terminated);
         // This check hands the whole stack over again, yet the record shows one "assert" and two
         // "check": rebuilding the parts is not an operation of the caller and must not be traced.
         EXPECT_EQ(e.check(), 1);
         // stop is a local of this function, so it has to be taken out before the function returns
         // and the environment keeps a pointer to it.
         e.set_termination_test(nullptr);
       },
       {"symbol", "assert", "check", "check"}},
      {"a refused pop", [](Environment& e) { EXPECT_THROW(e.pop_backtrack_point(), Environment::error); }, {"pop"}},
      {"a refused external engine",
       [](Environment& e) {
         // This push is the only entry of the row, as setting an external engine is not traced,
         // refused or not.
         e.push_backtrack_point();
         EXPECT_THROW(e.set_external_solver(nullptr), Environment::error);
       },
       {"push"}},
      {"gc and dumps", [](Environment& e) {
         e.gc(zolv::hsh::HashSet<const Term*>());
         std::ostringstream out;
         e.dump_assertion_stack(out);
         e.print_stats(out, "");
       },
       {}},
  };
  for (const Row& r : rows) {
    Configuration cfg;
    // Declared before the environment, so it is still there if the tracer is called while the
    // environment is torn down. The comparison comes before that, so only the operation itself
    // counts.
    std::vector<std::string> calls;
    TracedEnvironment env(&cfg, &calls);
    r.op(env);
    EXPECT_EQ(calls, r.calls) << r.what;
  }
}

TEST(EnvTracer, TheTracerSeesTheTermAsQueued)
{
  Configuration cfg;
  struct Checking : RecordingTracer {
    using RecordingTracer::RecordingTracer;
    Environment* env = nullptr;
    std::size_t seen = 0;
    // Replaces the recording version: what matters here is how many formulas the environment
    // reports at the moment of the call. Tracing before queueing would see 0.
    void trace_assert_formula(const Term*) override
    {
      std::vector<const Term*> f;
      env->get_asserted_formulas(f);
      seen = f.size();
    }
  };
  std::vector<std::string> calls;
  struct Env : Environment {
    Checking* tracer;
    Env(const Configuration* c, std::vector<std::string>* calls) : Environment(c), tracer(new Checking(calls))
    {
      // The tracer needs its environment before it is installed, because a call may come from then
      // on.
      tracer->env = this;
      install_api_tracer(tracer);
    }
  } env(&cfg, &calls);
  env.assert_formula(env.get_term_manager()->make_true());
  EXPECT_EQ(env.tracer->seen, 1u) << "the formula is traced after it was queued";
}

// Each call comes at its point of the operation: declarations after the
// type or symbol exists, push, pop and reset before the stack changes,
// assert after the formula is queued, check once type checking is off
// (and also when the solver is disabled).
TEST(EnvTracer, TheTracerIsCalledAtItsPoint)
{
  struct Probe : RecordingTracer {
    using RecordingTracer::RecordingTracer;
    Environment* env = nullptr;
    void note(const std::string& what) { out->push_back(what); }
    // The stack as the tracer finds it, written as formulas/points: "2/1" is two formulas and one
    // open point.
    std::string state() const
    {
      std::vector<const Term*> f;
      env->get_asserted_formulas(f);
      return std::to_string(f.size()) + "/" + std::to_string(env->num_backtrack_points());
    }
    void trace_type_declaration(const zolv::DataType* t) override
    {
      // Looks the type up by name from inside the call and compares it with the one passed in; a
      // declaration traced too early could not find it. The symbol below is tested in the same
      // way.
      note(std::string("type ") + (env->get_simple_type(t->to_str()) == t ? "made" : "missing"));
    }
    void trace_symbol_declaration(const zolv::Symbol* s) override
    {
      note(std::string("symbol ") + (env->get_symbol(s->name) == s ? "made" : "missing"));
    }
    void trace_push_backtrack_point() override { note("push " + state()); }
    void trace_pop_backtrack_point() override { note("pop " + state()); }
    void trace_assert_formula(const Term*) override { note("assert " + state()); }
    void trace_check() override
    {
      note(std::string("check ") + (env->get_term_manager()->typechecking_enabled() ? "typechecking" : "unchecked"));
    }
    void trace_reset_assertions() override { note("reset " + state()); }
  };
  struct Env : Environment {
    Env(const Configuration* c, std::vector<std::string>* calls) : Environment(c)
    {
      Probe* p = new Probe(calls);
      p->env = this;
      install_api_tracer(p);
    }
  };
  // The record must be the same with the solver switched off: a check is traced even when it then
  // answers -1 without working.
  for (bool enabled : {true, false}) {
    Configuration cfg;
    cfg.debug.solver_enabled = enabled;
    std::vector<std::string> calls;
    Env env(&cfg, &calls);
    zolv::TermManager* m = env.get_term_manager();
    env.declare_simple_type("S");
    const Term* a = m->make_constant(env.declare_function("a", m->get_bool_type()));
    env.assert_formula(a);
    env.push_backtrack_point();
    env.assert_formula(m->make_not(a));
    EXPECT_EQ(env.check(), enabled ? 0 : -1);
    EXPECT_TRUE(m->typechecking_enabled()) << "restored after the check";
    env.pop_backtrack_point();
    env.reset_assertions();
    // Push shows 1/0 and pop shows 2/1 because both are traced before the stack changes, while
    // each assert already counts its own formula. After the pop one formula is left, so the reset
    // sees 1/0.
    EXPECT_EQ(calls, (std::vector<std::string>{"type made", "symbol made", "assert 1/0", "push 1/0", "assert 2/1",
                                               "check unchecked", "pop 2/1", "reset 1/0"}))
        << (enabled ? "enabled" : "disabled");
  }
}

// --- Statistics, dumps and garbage collection -----------------------------------

TEST(EnvStats, TheEngineBlockAndTheTheoryEntries)
{
  // Ten different values, one for each field, so that two fields swapped in the print-out cannot
  // go unnoticed.
  Environment::stats s;
  s.dpll.checks = 1, s.dpll.restarts = 2, s.dpll.decisions = 3, s.dpll.random_decisions = 4;
  s.dpll.propagations = 5, s.dpll.theory_propagations = 6, s.dpll.watched_clauses = 7, s.dpll.binary_watches = 8;
  s.dpll.conflicts = 9, s.dpll.theory_conflicts = 10;
  const std::string engine =
      "; DPLL\n; checks: 1\n; restarts: 2\n; decisions: 3 (4 random)\n; propagations: 5 (6 theory)\n"
      "; watched clauses visited: 7 (8 binary)\n; conflicts: 9 (10 theory)\n";
  std::ostringstream out;
  Environment::print_stats(s, out, "; ");
  EXPECT_EQ(out.str(), engine) << "without theory statistics the print-out ends after the conflicts line";
  // Three cases in one list: an entry without a name prints its values straight under the THEORY
  // heading, one without values is left out altogether, and a named one gets its own heading.
  s.theory = {{"", {{"a", "1"}}}, {"LA", {}}, {"EUF", {{"merges", "12"}, {"checks", "3"}}}};
  out.str("");
  Environment::print_stats(s, out, "; ");
  EXPECT_EQ(out.str(), engine + "; \n; THEORY\n; a: 1\n; \n; Theory Solver: EUF\n; merges: 12\n; checks: 3\n");
}

TEST_F(EnvFixture, TheDumpsOfTheAssertionStack)
{
  make();
  std::ostringstream out;
  env->dump_assertion_stack(out);
  EXPECT_EQ(out.str(), "\n");
  // If no answer comes back the comparison is skipped, so the rest of the test still runs on a
  // machine that gives none.
  std::string answer = env_test::z3_on_dump(*env);
  if (!answer.empty()) {
    EXPECT_EQ(answer, "sat") << "the empty stack asserts true";
  }
  const Term* f = m->make_or(b[0], b[1]);
  const Term* g = m->make_not(b[0]);
  env->assert_formula(f);
  env->push_backtrack_point();
  env->assert_formula(g);
  out.str("");
  env->dump_assertion_stack(out);
  // The separator carries the number of the point it opens, and the dump ends with one more
  // newline, which is also all that an empty stack prints.
  EXPECT_EQ(out.str(), f->to_str() + "\n----- 1 -----\n" + g->to_str() + "\n\n");
  answer = env_test::z3_on_dump(*env);
  if (!answer.empty()) {
    EXPECT_EQ(answer, "sat");
  }
  // "b0 or b1" with "not b0" leaves b1 as the only way out, and this formula closes it. The answer
  // turning to unsat shows that formulas of all levels get into the dump.
  env->assert_formula(m->make_not(b[1]));
  answer = env_test::z3_on_dump(*env);
  if (!answer.empty()) {
    EXPECT_EQ(answer, "unsat");
  }
  try {
    env->dump_assertion_stack_smtlib("/nonexistent-dir/dump.smt2");
    ADD_FAILURE() << "an unopenable file was accepted";
  } catch (const Environment::error& e) {
    EXPECT_STREQ(e.what(), "can't open file `/nonexistent-dir/dump.smt2' for writing");
  }
}

TEST_F(EnvFixture, GarbageCollectionKeepsTheAssertions)
{
  // Makes the environment use one label for each open point, which the collection has to rebuild
  // along with the rest.
  cfg.shallow_incrementality = true;
  make();
  env->assert_formula(m->make_or(b[0], b[1]));
  env->push_backtrack_point();
  env->assert_formula(m->make_not(b[0]));
  EXPECT_EQ(env->check(), 1);
  // Garbage: terms nobody holds.
  for (int i = 0; i < 50; ++i) m->make_and(b[2], m->make_constant(m->make_symbol("g" + std::to_string(i), m->get_bool_type())));
  std::size_t before = m->get_term_bank()->size();
  // The set given is empty, so nothing outside the environment asks for a term to be kept; the
  // asserted formulas have to survive on the environment's own account. Afterwards the test uses
  // only constants that occur in them.
  env->gc(zolv::hsh::HashSet<const Term*>());
  EXPECT_LT(m->get_term_bank()->size(), before);
  EXPECT_EQ(env->num_backtrack_points(), 1u);
  // Contradicts the stack only if both earlier formulas are still there: "b0 or b1" and "not b0"
  // force b1.
  env->assert_formula(m->make_not(b[1]));
  EXPECT_EQ(env->check(), 0);
  EXPECT_EQ(env->get_shallow_labels().size(), 1u) << "one label per open point after the rebuild";
  env->pop_backtrack_point();
  EXPECT_EQ(env->check(), 1);
}

// The encoder's facts about terms live across pops; a collection reuses
// the ids of what it frees, so they must go with it. Here the ids of a
// large Boolean formula (no operator with axioms) come back as the terms
// of a term-ite, whose axioms alone make the query unsatisfiable.
TEST_F(EnvFixture, EncoderFactsAboutTermsDoNotSurviveACollection)
{
  make();
  // The large formula sits above a point so that the pop frees it for collection.
  env->push_backtrack_point();
  const Term* big = m->make_true();
  for (int i = 0; i < 3000; ++i) {
    const Term* v = m->make_constant(m->make_symbol("c" + std::to_string(i), m->get_bool_type()));
    // Each round adds a constant, an "or" and an "and", some 9000 terms in all, which leaves a
    // wide range of ids to be handed out again.
    big = m->make_and(big, m->make_or(v, b[i % 6]));
  }
  env->assert_formula(big);
  // The check makes the encoder look at every one of these terms and note that none has axioms;
  // without it there would be no old facts to go wrong.
  EXPECT_EQ(env->check(), 1);
  env->pop_backtrack_point();
  const std::uint64_t old_next = m->get_term_bank()->get_next_id();
  env->gc(zolv::hsh::HashSet<const Term*>());
  // The new terms below need ids that belonged to the formula. If the next id had not dropped by
  // more than 100, they could get fresh ids and the test would pass without testing anything.
  ASSERT_LT(m->get_term_bank()->get_next_id() + 100, old_next) << "the ids of the formula are free again";
  env->declare_simple_type("U");
  const zolv::DataType* U = env->get_simple_type("U");
  auto u = [&](const char* n) { return m->make_constant(env->declare_function(n, U)); };
  const Term *x = u("x"), *a = u("a"), *bb = u("bb");
  const Term* c = m->make_constant(env->declare_function("c", m->get_bool_type()));
  // x equals the term-ite, and the next two formulas rule out both of its branches. That is a
  // contradiction only once the axioms "c implies the ite is a" and "not c implies it is bb" are
  // added; an id still marked as having none would make the answer 1.
  env->assert_formula(m->make_equal(x, m->make_term_ite(c, a, bb)));
  env->assert_formula(m->make_not(m->make_equal(x, a)));
  env->assert_formula(m->make_not(m->make_equal(x, bb)));
  EXPECT_EQ(env->check(), 0);
}

TEST(EnvGc, ABorrowedTermManagerLosesNoTerm)
{
  Configuration cfg;
  zolv::TermManager m;
  zolv::StdTermSimplifier simp(&m);
  m.set_simplifier(&simp);
  m.enable_simplifications(true);
  auto b = env_test::bool_constants(&m, 3);
  Environment env(&cfg, &m);
  env.assert_formula(m.make_or(b[0], b[1]));
  for (int i = 0; i < 20; ++i) m.make_and(b[2], m.make_constant(m.make_symbol("g" + std::to_string(i), m.get_bool_type())));
  std::size_t before = m.get_term_bank()->size();
  env.gc(zolv::hsh::HashSet<const Term*>());
  // The environment cannot know which terms the owner of the manager still points to, so on a
  // borrowed manager even the unheld ones stay.
  EXPECT_EQ(m.get_term_bank()->size(), before);
  EXPECT_EQ(env.check(), 1);
  m.set_simplifier(nullptr);
}

// --- Theory atoms without a theory solver -----------------------------------------

TEST(EnvTheoryAtoms, AnAtomNoSolverTakesIsRefused)
{
  struct Row {
    const char* theory;
    // A function and not a finished term, because each environment below has its own manager and
    // the atom must be made in that one.
    std::function<const Term*(zolv::TermManager&)> atom;
  };
  // The equality solver decides its rows unless "theory.euf.enabled" is
  // off, the bit-vector solver its row unless "theory.bv.enabled" is, the
  // arithmetic solver its row unless "theory.la.enabled" is; the other
  // theories have no solver yet.
  auto euf_row = [](const Row& r) { return std::string(r.theory).find("uninterpreted") != std::string::npos; };
  // The rows are told apart by the text of their label, so changing a label also changes which
  // solver is switched off for it. Three labels contain "uninterpreted" and share the equality
  // solver.
  auto bv_row = [](const Row& r) { return std::string(r.theory) == "bit-vectors"; };
  auto la_row = [](const Row& r) { return std::string(r.theory) == "arithmetic"; };
  auto arr_row = [](const Row& r) { return std::string(r.theory) == "arrays"; };
  auto fp_row = [](const Row& r) { return std::string(r.theory) == "floating point"; };
  const Row rows[] = {
      {"arithmetic",
       [](zolv::TermManager& m) {
         const Term* x = m.make_constant(m.make_symbol("x", m.get_real_type()));
         // Negated on purpose: the message must name the atom inside, not the negation.
         return m.make_not(m.make_leq(m.make_number(1), x));
       }},
      {"equality and uninterpreted functions",
       [](zolv::TermManager& m) {
         const zolv::DataType* I = m.get_int_type();
         const Term* a = m.make_constant(m.make_symbol("a", I));
         const Term* bb = m.make_constant(m.make_symbol("bb", I));
         return m.make_equal(m.make_term(m.make_symbol("f", m.get_function_type({I}, I)), {a}), bb);
       }},
      {"uninterpreted predicates",
       [](zolv::TermManager& m) {
         const zolv::DataType* I = m.get_int_type();
         const Term* a = m.make_constant(m.make_symbol("a", I));
         return m.make_term(m.make_symbol("p", m.get_function_type({I}, m.get_bool_type())), {a});
       }},
      {"equality over an uninterpreted sort",
       [](zolv::TermManager& m) {
         const zolv::DataType* U = m.get_simple_type("U", false);
         return m.make_equal(m.make_constant(m.make_symbol("u", U)), m.make_constant(m.make_symbol("v", U)));
       }},
      {"arrays",
       [](zolv::TermManager& m) {
         const zolv::DataType* I = m.get_int_type();
         const Term* arr = m.make_constant(m.make_symbol("mem", m.get_array_type(I, I)));
         const Term* i = m.make_constant(m.make_symbol("i", I));
         return m.make_equal(m.make_array_read(arr, i), m.make_constant(m.make_symbol("v", I)));
       }},
      {"bit-vectors",
       [](zolv::TermManager& m) {
         const zolv::DataType* B = m.get_bv_type(8);
         return m.make_bv_ult(m.make_constant(m.make_symbol("x", B)), m.make_constant(m.make_symbol("y", B)));
       }},
      {"floating point",
       [](zolv::TermManager& m) {
         const zolv::DataType* F = m.get_fp_type(8, 23);
         return m.make_fp_lt(m.make_constant(m.make_symbol("x", F)), m.make_constant(m.make_symbol("y", F)));
       }},
  };
  for (const Row& r : rows) {
    Configuration cfg;
    if (euf_row(r)) cfg.theory.euf.enabled = false;
    if (bv_row(r)) cfg.theory.bv.enabled = false;
    if (la_row(r)) cfg.theory.la.enabled = false;
    if (arr_row(r)) cfg.theory.arr.enabled = false;
    if (fp_row(r)) cfg.theory.fp.enabled = false;
    Environment env(&cfg);
    zolv::TermManager& m = *env.get_term_manager();
    const Term* atom = r.atom(m);
    const Term* p = m.make_constant(m.make_symbol("p0", m.get_bool_type()));
    // p0 alone would satisfy the disjunction, but the atom must still be refused and not quietly
    // left undecided.
    env.assert_formula(m.make_or(p, atom));
    // The error prints the atom without its sign, so a negation is taken off before the texts are
    // compared.
    const Term* bare = m.get_tag(atom->symbol) == zolv::SymbolTag::NOT ? atom->get_child(0) : atom;
    // The second round makes sure that the refusal repeats: the first must not leave the formula
    // marked as handled, which would let the next check answer.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        env.check();
        ADD_FAILURE() << r.theory << ": decided without a theory solver";
      } catch (const zolv::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "no theory solver for atom: " + m.to_shallow_str_literal(bare)) << r.theory;
      }
      EXPECT_EQ(env.get_last_result(), -1);
    }
  }
  // The other side of the test: with the default configuration the same atoms are taken by their
  // solvers, and each is satisfiable by itself.
  for (const Row& r : rows) {
    if (!euf_row(r) && !bv_row(r) && !la_row(r) && !arr_row(r) && !fp_row(r)) continue;
    Configuration cfg;
    Environment env(&cfg);
    zolv::TermManager& m = *env.get_term_manager();
    env.assert_formula(r.atom(m));
    EXPECT_EQ(env.check(), 1) << r.theory;
  }
}

TEST(EnvTheoryAtoms, AtomsThePipelineRemovesAreDecided)
{
  Configuration cfg;
  cfg.bool_model_generation = true;
  Environment env(&cfg);
  zolv::TermManager& m = *env.get_term_manager();
  const zolv::DataType* B = m.get_bv_type(4);
  // Holds on constants alone, 4 + 1 = 5 in four bits, so no theory question should be left of it.
  env.assert_formula(m.make_equal(m.make_bv_number(5, 4), m.make_bv_add(m.make_bv_number(4, 4), m.make_bv_number(1, 4))));
  (void)B;
  // The ite simplification turns a comparison of ite trees over numerals
  // into Boolean structure over the conditions.
  const Term* c = m.make_constant(m.make_symbol("c", m.get_bool_type()));
  const Term* d = m.make_constant(m.make_symbol("d", m.get_bool_type()));
  const Term* lhs = m.make_term_ite(c, m.make_number(1), m.make_number(3));
  const Term* rhs = m.make_term_ite(d, m.make_number(1), m.make_number(2));
  // The left side is 1 or 3 and the right side 1 or 2. They meet only at 1, so the equality
  // amounts to "c and d", which the model below has to show.
  env.assert_formula(m.make_equal(lhs, rhs));
  EXPECT_EQ(env.check(), 1);
  auto values = env_test::model_values(env, {c, d});
  EXPECT_TRUE(values[0] && values[1]);
  // Without c the left side is 3, a value the right side cannot take.
  env.assert_formula(m.make_not(c));
  EXPECT_EQ(env.check(), 0);
}

}  // namespace

namespace {

// Without simplification nothing folds the constants top-level substitution
// puts into later formulas and into the definitions it keeps; the clause
// conversion takes none. Each sequence is checked at every step against a
// truth table of the formulas asserted so far.
TEST(EnvPropagation, SubstitutedConstantsNeverReachTheClauseConversion)
{
  for (bool shallow : {false, true}) {
    Configuration cfg;
    cfg.preprocessor.simplification = 0;
    cfg.model_generation = true;
    cfg.shallow_incrementality = shallow;
    // A borrowed manager that does not simplify, as callers may lend one.
    zolv::TermManager manager;
    zolv::TermManager* m = &manager;
    // The environment works with the lent manager as it is, so constants put into a formula by
    // substitution stay there unfolded until the pipeline deals with them.
    Environment env(&cfg, m);
    std::vector<const Term*> b = env_test::bool_constants(m, 3);
    env_test::Evaluator eval(m, b);
    // Steps: a formula asserted, or a push (nullptr, push) / pop (nullptr, pop).
    struct Step {
      const Term* f;
      int point;  // 0 assert, 1 push, -1 pop
    };
    // Worked through, b0 and b1 are true at the base. Inside the first point b2 becomes true and
    // then has to equal "not b0", so that check answers 0. Inside the second, b1 and b2 must
    // agree, which is satisfiable. The last formula needs b2 false, so it fails if a value of b2
    // from a popped point lingers.
    std::vector<Step> steps = {
        {b[0], 0},
        {m->make_and(b[0], m->make_iff(b[0], b[1])), 0},
        {nullptr, 1},
        {m->make_or(m->make_not(b[1]), b[2]), 0},
        {m->make_iff(b[2], m->make_not(b[0])), 0},
        {nullptr, -1},
        {nullptr, 1},
        {m->make_not(m->make_iff(b[1], m->make_not(b[2]))), 0},
        {nullptr, -1},
        {m->make_or(m->make_not(b[0]), m->make_not(b[2])), 0},
    };
    // Mirrors the environment's stack, one list for each level. The first list is the base level
    // and stays, since each pop in the steps has a push before it.
    std::vector<std::vector<const Term*>> frames(1);
    for (const Step& s : steps) {
      if (s.point == 1) {
        env.push_backtrack_point();
        frames.emplace_back();
        continue;
      }
      if (s.point == -1) {
        env.pop_backtrack_point();
        frames.pop_back();
        continue;
      }
      env.assert_formula(s.f);
      frames.back().push_back(s.f);
      // Truth table of everything asserted in the open frames.
      bool any = false;
      // Bit j of v is the value of b[j]: v = 3 makes b0 and b1 true and b2 false. The loop ends at
      // the first row that satisfies every formula of the open frames.
      for (int v = 0; v < 8 && !any; ++v) {
        std::vector<bool> vals{(v & 1) != 0, (v & 2) != 0, (v & 4) != 0};
        bool all = true;
        for (const auto& fr : frames)
          for (const Term* f : fr) all = all && eval(f, vals);
        any = all;
      }
      int r = env.check();
      ASSERT_EQ(r, any ? 1 : 0) << "shallow " << shallow;
      if (r == 1) {
        // There may be several models, so the values are not compared with the row found above but
        // tested against each formula still asserted.
        std::vector<bool> got = env_test::model_values(env, b);
        for (const auto& fr : frames)
          for (const Term* f : fr) EXPECT_TRUE(eval(f, got)) << "shallow " << shallow;
      }
    }
  }
}

}  // namespace
