// The SAT-level preprocessor: the elimination and subsumption cases on
// hand-made clause sets, its texts and refusals, and answers in modes 1 and
// 2 against mode 0, the SAT solver and exhaustive search, with every model
// checked against the original clauses.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "dpll_support.h"
#include "zolv/dpll/preprocessor.h"
#include "zolv/utils/configsetter.h"

namespace zolv {
namespace {

using dpll::Clause;
using dpll::Lit;
using dpll::make_lit;
using dpll_test::Cnf;

// The second argument of make_lit is the sign, so P(3) is variable 3 and N(3) its negation.
Lit P(int v) { return make_lit(v, false); }
Lit N(int v) { return make_lit(v, true); }

// Owns what the solver points to. The solver e is declared last and so destroyed first, while cfg,
// logger and text are still alive; keep that order when adding members.
struct Engine {
  Configuration cfg;
  Logger logger;
  std::ostringstream text;
  std::unique_ptr<DpllSolver> e;
  explicit Engine(int mode, int vars, int verbosity = 0)
  {
    cfg.dpll.preprocessor.mode = mode;
    logger.set_verbosity(verbosity);
    logger.set_out(&text);
    logger.enable_section("DPLL");
    e = std::make_unique<DpllSolver>(&cfg.dpll, nullptr);
    e->set_logger(&logger, "DPLL", "");
    for (int i = 0; i < vars; ++i) e->new_var();
  }
  // The vector is taken by value because the engine's call works in place on its argument. Callers
  // that need the stored clause use the returned pointer.
  Clause* add(std::vector<Lit> lits) { return e->add_clause_inplace(lits, false, true); }
  DpllPreprocessor& pp() { return *e->get_preprocessor(); }
};

// Looks for a clause of exactly the given size in the list of l. The state is tested too, so an
// entry that is set aside or dropped does not count.
bool has_active(const DpllPreprocessor& pp, Lit l, std::uint32_t size)
{
  for (const Clause* c : pp.occurrence_list(l))
    if (c->pp_state() == DpllPreprocessor::ACTIVE && c->size() == size) return true;
  return false;
}

// The engine's problem list holds one reference per clause: a clause
// listed twice is released twice when it goes.
bool each_listed_once(const DpllSolver& e)
{
  // Sorting happens on a copy of the pointers, which leaves the engine's own order alone. Two
  // references to one clause become neighbours there, and adjacent_find stops at the first such
  // pair.
  std::vector<const Clause*> cs(e.problem_clauses().begin(), e.problem_clauses().end());
  std::sort(cs.begin(), cs.end());
  return std::adjacent_find(cs.begin(), cs.end()) == cs.end();
}

// Clauses with v positive n times and negative m times, every resolvent a
// tautology through the shared literal a / ~a.
void tautological_star(Engine& t, int v, int a, int pos, int neg, int& next)
{
  // The running variable next makes the clauses differ from one another and keeps one from
  // subsuming another. Resolving (v a x) with (~v ~a y) on v gives (a x ~a y), which is a
  // tautology.
  for (int i = 0; i < pos; ++i) t.add({P(v), P(a), P(next++)});
  for (int i = 0; i < neg; ++i) t.add({N(v), N(a), P(next++)});
}

TEST(DpllPreprocessorElimination, ManyOccurrencesOnBothSidesAreSkipped)
{
  // Variables 0 and 1 are v and a, and the 22 clauses take 2 to 23, so 40 variables are enough.
  Engine skip(1, 40);
  int next = 2;
  tautological_star(skip, 0, 1, 11, 11, next);
  // The result is true here although the variable stays, and true again below where it goes. It
  // does not tell whether the variable was eliminated; has_been_eliminated does.
  EXPECT_TRUE(skip.pp().eliminate(0));
  EXPECT_FALSE(skip.pp().has_been_eliminated(0)) << "11 and 11: skipped before counting";
  EXPECT_TRUE(skip.pp().is_rejected(0));
  EXPECT_EQ(skip.pp().get_stats().elim_calls, 1u);

  Engine tried(1, 40);
  next = 2;
  // One negative clause fewer is enough to be tried. All 11 * 10 = 110 pairs give tautologies, so
  // the elimination adds no clause.
  tautological_star(tried, 0, 1, 11, 10, next);
  EXPECT_TRUE(tried.pp().eliminate(0));
  EXPECT_TRUE(tried.pp().has_been_eliminated(0)) << "11 and 10: tried, and every resolvent is a tautology";
  EXPECT_FALSE(tried.pp().is_rejected(0));
  // The removed clauses are kept by polarity, 11 with v and 10 with ~v, while both occurrence
  // lists end up empty.
  EXPECT_EQ(tried.pp().saved(P(0)).size(), 11u);
  EXPECT_EQ(tried.pp().saved(N(0)).size(), 10u);
  EXPECT_EQ(tried.pp().occurrences(P(0)) + tried.pp().occurrences(N(0)), 0u);
}

TEST(DpllPreprocessorElimination, GrowLimitZeroAllowsSixOfNineResolvents)
{
  // P_i = (v x_i); N_j = (~v y_j ~x_k for k in T_j): pair (i, j) is a
  // tautology exactly when i is in T_j.
  struct Case {
    // taut[j] holds the indices i whose pairing with N_j is a tautology.
    std::vector<std::vector<int>> taut;
    bool eliminated;
  };
  // Three clauses on either side make 9 pairs, and the elimination would remove 6 clauses. With no
  // growth allowed, up to 6 resolvents pass: 9 - 3 = 6 is accepted, 9 - 2 = 7 is refused.
  const Case cases[] = {
      {{{0, 1, 2}, {}, {}}, true},    // 6 resolvents
      {{{0, 1, 2}, {0}, {}}, true},   // 5
      {{{0, 1}, {}, {}}, false},      // 7
      {{{}, {}, {}}, false},          // 9
  };
  for (const Case& k : cases) {
    // Variable 0 is v, 1 to 3 are the x_i and 4 to 6 the y_j.
    Engine t(1, 10);
    for (int i = 0; i < 3; ++i) t.add({P(0), P(1 + i)});
    for (int j = 0; j < 3; ++j) {
      std::vector<Lit> c = {N(0), P(4 + j)};
      // Adding ~x_i to N_j makes its resolvent with P_i = (v x_i) hold both x_i and ~x_i.
      for (int i : k.taut[static_cast<std::size_t>(j)]) c.push_back(N(1 + i));
      t.add(c);
    }
    ASSERT_EQ(t.pp().occurrences(P(0)), 3u);
    ASSERT_EQ(t.pp().occurrences(N(0)), 3u);
    EXPECT_TRUE(t.pp().eliminate(0));
    EXPECT_EQ(t.pp().has_been_eliminated(0), k.eliminated);
    EXPECT_EQ(t.pp().is_rejected(0), !k.eliminated);
    if (!k.eliminated) {
      EXPECT_EQ(t.pp().occurrences(P(0)), 3u) << "a refused elimination changes nothing";
      EXPECT_EQ(t.e->problem_clauses().size(), 6u);
    }
  }
}

TEST(DpllPreprocessorElimination, PureAndUnusedVariablesAreReconstructed)
{
  // Variable 0 occurs in all three clauses and only positively, so there is nothing to resolve it
  // with, and its elimination takes the whole clause set away.
  Engine t(1, 5);
  t.add({P(0), P(1), P(2)});
  t.add({P(0), N(1), P(3)});
  t.add({P(0), N(2), N(3)});
  // Variable 4 occurs nowhere.
  ASSERT_TRUE(t.e->solve());
  EXPECT_TRUE(t.pp().has_been_eliminated(0));
  EXPECT_TRUE(t.pp().has_been_eliminated(4));
  // The value comes from the reconstruction after the search. The saved clauses all contain
  // variable 0 positively, so true satisfies them whatever the other variables are.
  EXPECT_EQ(t.e->get_model_value(0), l_True) << "pure positive: true";
  EXPECT_EQ(t.e->get_model_value(4), l_False) << "unused: false";
}

TEST(DpllPreprocessorElimination, UnitResolventIsAPendingUnitOfTheEngine)
{
  // Resolving (0 1) with (~0 1) on variable 0 leaves literal 1 alone.
  Engine t(1, 3);
  t.add({P(0), P(1)});
  t.add({N(0), P(1)});
  t.add({N(1), P(2)});
  ASSERT_TRUE(t.pp().eliminate(0));
  EXPECT_FALSE(has_active(t.pp(), P(1), 1)) << "never in the occurrence lists";
  EXPECT_EQ(t.e->var_value(1), l_Undef) << "not yet asserted";
  // The unit waits until this call, which assigns it at level 0. Between the elimination and this
  // call the variable is still undefined.
  ASSERT_TRUE(t.e->add_pending_units());
  EXPECT_EQ(t.e->var_value(1), l_True);
  EXPECT_EQ(t.e->level_of(1), 0);
}

// A clause saved by a re-elimination and restored before the engine's
// list is cleaned (a later round of the same re-elimination: here two calls
// with no clean between) is still listed there, with the list's one
// reference: after the clean it is listed once, and the clauses answer as
// the SAT solver does until the engine is gone.
TEST(DpllPreprocessorElimination, ClauseSavedAndRestoredBeforeTheCleanIsListedOnce)
{
  Engine t(2, 4);
  Cnf all;
  all.vars = 4;
  // Clauses are given as signed numbers, where variable v is written v + 1 and a minus negates.
  // They go both to the engine and to all, so the SAT solver can be asked about the same set.
  auto add = [&](std::vector<int> c) {
    all.clauses.push_back(c);
    std::vector<Lit> a;
    for (int x : c) a.push_back(dpll_test::lit_of(x));
    t.add(a);
  };
  add({1, 2});
  add({-1, 3});
  // The clauses (0 1) and (~0 2) are saved and replaced by their resolvent (1 2).
  ASSERT_TRUE(t.pp().eliminate(0));
  t.pp().clean_solver_database();
  ASSERT_TRUE(t.pp().has_been_eliminated(0));
  // This is (0 3), which mentions the eliminated variable 0 and so makes a re-elimination pending.
  add({1, 4});
  ASSERT_TRUE(t.pp().reelimination_pending());
  ASSERT_TRUE(t.pp().perform_reelimination());
  ASSERT_TRUE(t.pp().has_been_eliminated(0)) << "eliminated again, the new clause saved";
  // Freezing forces the next call to bring variable 0 back together with its saved clauses, among
  // them the one saved a moment ago. No clean runs in between, which is the situation under test.
  t.e->set_frozen(0, true);
  t.pp().perform_reelimination();
  ASSERT_FALSE(t.pp().has_been_eliminated(0)) << "a frozen variable comes back";
  t.pp().clean_solver_database();
  EXPECT_TRUE(each_listed_once(*t.e));
  // The clauses accumulate. With (~1 ~3) the set is still satisfiable by setting 0 and 2 to true.
  // Adding ~0 then forces both 1 and 3 and contradicts that clause, so the last two answers are
  // unsatisfiable.
  for (std::vector<int> extra : {std::vector<int>{-2, -4}, {-1}, {-3}}) {
    add(extra);
    const bool want = dpll_test::rimsat_sat(all);
    ASSERT_EQ(t.e->solve(), want);
    EXPECT_TRUE(each_listed_once(*t.e));
    if (want) {
      EXPECT_TRUE(dpll_test::model_satisfies(*t.e, all));
    }
  }
}

TEST(DpllPreprocessorElimination, SatisfiedResolventStartsIgnored)
{
  // Resolving (0 1 2) with (~0 3) gives (1 2 3), which the later unit 1 already satisfies at the
  // root.
  Engine t(1, 5);
  t.add({P(0), P(1), P(2)});
  t.add({N(0), P(3)});
  t.add({P(1), P(4)});
  t.add({P(1)});  // true after the others were added
  ASSERT_EQ(t.e->var_value(1), l_True);
  ASSERT_TRUE(t.pp().eliminate(0));
  // The resolvent is created but goes straight to the newest set-aside list, in state IGNORED and
  // with its three literals, instead of joining the active clauses.
  const auto& aside = t.pp().set_aside().back();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0]->pp_state(), DpllPreprocessor::IGNORED);
  EXPECT_EQ(aside[0]->size(), 3u);
  EXPECT_FALSE(has_active(t.pp(), P(3), 3));
}

TEST(DpllPreprocessorSubsumption, ClauseSizeLimitZeroQueuesLongClausesButRejectsLongCandidates)
{
  // Limit 0 means no limit on the clauses queued. The separate subsumption size limit of 3 applies
  // in both runs.
  for (int limit : {0, 20}) {
    Engine t(1, 6);
    t.cfg.dpll.preprocessor.clause_size_limit = limit;
    t.cfg.dpll.preprocessor.subsumption_size_limit = 3;
    // The limits are copied at construction.
    t.e = std::make_unique<DpllSolver>(&t.cfg.dpll, nullptr);
    // The rebuilt engine starts without variables, so they have to be made again before clauses
    // can use them.
    for (int i = 0; i < 6; ++i) t.e->new_var();
    t.add({P(0), P(1), P(2)});
    t.add({P(0), P(1), P(2), P(3)});
    t.add({P(0), P(4)});
    t.add({P(0), P(4), P(5)});
    // The queue is inspected before the check below runs, since it is the check that works through
    // it.
    const auto& q = t.pp().subsumption_queue();
    auto queued = [&q](std::uint32_t size) {
      for (const Clause* c : q)
        if (c->size() == size) return true;
      return false;
    };
    EXPECT_EQ(queued(3), limit == 0) << "limit " << limit;
    EXPECT_EQ(queued(4), limit == 0) << "limit " << limit;
    ASSERT_TRUE(t.pp().backward_subsumption_check());
    // Limit 0: (0 4) subsumes (0 4 5); (0 1 2 3) is longer than the
    // subsumption size limit and stays. Limit 20: clauses of 3 literals and
    // more are neither queued nor candidates.
    EXPECT_EQ(t.pp().get_stats().subsumptions, limit == 0 ? 1u : 0u) << "limit " << limit;
    EXPECT_TRUE(has_active(t.pp(), P(3), 4)) << "limit " << limit;
    if (limit == 0) {
      EXPECT_GE(t.pp().get_stats().half, 1u);
    }
  }
}

TEST(DpllPreprocessorSubsumption, StrengtheningToOneLiteralAtTheRootAssignsIt)
{
  // (0 1) and (0 ~1) differ only in the sign of variable 1, so one strengthens the other to the
  // unit 0. Its assignment at level 0 then makes (~0 2) imply 2.
  Engine t(1, 3);
  t.add({P(0), P(1)});
  t.add({P(0), N(1)});
  t.add({N(0), P(2)});
  ASSERT_TRUE(t.pp().backward_subsumption_check());
  EXPECT_EQ(t.e->var_value(0), l_True);
  EXPECT_EQ(t.e->level_of(0), 0);
  EXPECT_EQ(t.e->var_value(2), l_True) << "and propagates";
  EXPECT_GE(t.pp().get_stats().strengthened, 1u);
}

TEST(DpllPreprocessorSubsumption, RemovingTheImpliedLiteralOfAReasonFails)
{
  // With 1 true and 2 false, the clause (0 ~1 2) implies 0 and becomes its reason. Taking 0 out
  // would leave (~1 2), where both literals are false, so the call reports a conflict by returning
  // false.
  Engine t(1, 3);
  Clause* d = t.add({P(0), N(1), P(2)});
  ASSERT_NE(d, nullptr);
  t.add({P(1)});
  t.add({N(2)});
  ASSERT_EQ(t.e->var_value(0), l_True);
  ASSERT_EQ(t.e->reason_of(0), d);
  EXPECT_FALSE(t.pp().strenghten_clause(d, P(0)));
}

TEST(DpllPreprocessorTexts, StatisticsLineAndUnsatClassification)
{
  // (0 1) strengthens (0 ~1) to the unit 0, whose propagation conflicts.
  Engine t(1, 2, 2);
  // The four clauses are the four sign patterns over two variables, so no assignment satisfies
  // them all.
  t.add({P(0), P(1)});
  t.add({P(0), N(1)});
  t.add({N(0), P(1)});
  t.add({N(0), N(1)});
  EXPECT_FALSE(t.e->solve());
  const std::string out = t.text.str();
  // The gaps between the parts are where counts and times are printed, which the test leaves open.
  // Two counters are part of the text with the fixed value 0.
  const char* parts[] = {"#nr of calls to the elimination method: ",
                         " ..\n#eliminated var: ",
                         " ..\n#total subsumption calls: ",
                         " ..\n#half: ",
                         " ..\n#full: ",
                         " ..\n#subsumbtions: ",
                         " ..\n#provisional subsumbtions: 0 ..\n#strenhtend lits: ",
                         " ..\n#resolvants_removed: 0 ..\n#clause_added: ",
                         " ..\n#clause_removed: ",
                         " ..\nElapsed Time (",
                         " s) ..\nResult (vars: ",
                         ", clauses: ",
                         ")\n",
                         "Simplification resulted in UNSAT classification ..\n"};
  // Each search begins where the previous match ended, so the parts must appear in this order and
  // not merely somewhere in the output.
  std::size_t at = 0;
  for (const char* p : parts) {
    std::size_t found = out.find(p, at);
    ASSERT_NE(found, std::string::npos) << "missing \"" << p << "\" in\n" << out;
    at = found + std::string(p).size();
  }
}

TEST(DpllPreprocessorTexts, NoStatisticsWhenNothingChanged)
{
  Engine t(1, 4, 2);
  // With all variables frozen nothing can be eliminated, and none of the three clauses subsumes or
  // strengthens another. The pass starts, which the last check confirms, but has no change to
  // report.
  for (int v = 0; v < 4; ++v) t.pp().set_frozen(v, true);
  t.add({P(0), P(1)});
  t.add({N(0), P(2), P(3)});
  t.add({N(1), N(2)});
  EXPECT_TRUE(t.e->solve());
  EXPECT_EQ(t.text.str().find("#nr of calls"), std::string::npos) << t.text.str();
  EXPECT_NE(t.text.str().find("Starting preprocessing with: "), std::string::npos);
}

// The using-declarations make the two calls public in this type, so that a test can open a
// decision level by hand instead of through a search.
struct Probe : DpllSolver {
  using DpllSolver::DpllSolver;
  using DpllSolver::new_decision_level;
  using DpllSolver::unchecked_enqueue;
};

TEST(DpllPreprocessorTexts, PassWithADecisionOpenDoesNothing)
{
  Configuration cfg;
  cfg.dpll.preprocessor.mode = 2;
  Probe e(&cfg.dpll, nullptr);
  for (int i = 0; i < 3; ++i) e.new_var();
  // (0 1) subsumes (0 1 2), so a pass that did run would have something to remove.
  std::vector<Lit> a = {P(0), P(1)}, b = {P(0), P(1), P(2)};
  e.add_clause_inplace(a, false, true);
  e.add_clause_inplace(b, false, true);
  // From here on the solver is above level 0. The pass then returns true, meaning no conflict, and
  // leaves its counter, both clauses and variable 0 as they were.
  e.new_decision_level();
  e.unchecked_enqueue(P(2), nullptr);
  EXPECT_TRUE(e.get_preprocessor()->boolean_preprocessing());
  EXPECT_EQ(e.get_preprocessor()->get_stats().full, 0u);
  EXPECT_EQ(e.problem_clauses().size(), 2u);
  EXPECT_FALSE(e.get_preprocessor()->has_been_eliminated(0));
}

TEST(DpllPreprocessorTexts, Refusals)
{
  Configuration cfg;
  cfg.dpll.preprocessor.mode = 1;
  // Both options must be set before the solver is built, since the refusal comes from the
  // constructor.
  cfg.proof_generation = true;
  try {
    DpllSolver e(&cfg.dpll, nullptr);
    ADD_FAILURE() << "constructed";
  } catch (const Exception& x) {
    EXPECT_STREQ(x.what(), "proof generation is not compatible with SAT-level preprocessing");
  }
  ConfigurationSetter s;
  s.initialize_options();
  std::istringstream in("dpll.preprocessor.mode = 3\n");
  // If neither load nor update_config throws, this stays empty and the prefix check below fails,
  // so a missing refusal is noticed.
  std::string error;
  try {
    s.load(in, 2);
    Configuration c;
    s.update_config(&c);
  } catch (const OptionParser::error& x) {
    error = x.what();
  }
  // With start position 0, rfind returns 0 exactly when the message begins with the given text.
  // The rest of the message is left open.
  EXPECT_EQ(error.rfind("invalid value for option dpll.preprocessor.mode", 0), 0u) << error;
}

// ---------------------------------------------------------------------------
// Answers

struct Instance {
  std::string name;
  Cnf cnf;
  bool sat;
};

// The instances are small enough for exhaustive search, at most 2^16 assignments for the random
// ones. The pigeonhole answers follow from the construction: five pigeons do not fit in four holes
// but do in five.
std::vector<Instance> instances()
{
  std::vector<Instance> out;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    Cnf c = rimsat_test::randomKSat(16, 69, 3, seed);
    out.push_back({"3sat-16-69-" + std::to_string(seed), c, rimsat_test::bruteForceSat(c)});
  }
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Cnf c = rimsat_test::randomKSat(14, 50, 3, 100 + seed);
    out.push_back({"3sat-14-50-" + std::to_string(seed), c, rimsat_test::bruteForceSat(c)});
  }
  out.push_back({"php-5-4", rimsat_test::pigeonhole(5, 4), false});
  out.push_back({"php-5-5", rimsat_test::pigeonhole(5, 5), true});
  return out;
}

TEST(DpllPreprocessorAnswers, GeneratedProblemsInEveryMode)
{
  for (const Instance& in : instances()) {
    bool rim = dpll_test::rimsat_sat(in.cnf);
    // The SAT solver is compared with the expected answer first, so a wrong expectation is not
    // mistaken for an error of the engine.
    ASSERT_EQ(rim, in.sat) << in.name;
    for (int mode : {0, 1, 2}) {
      for (int grow : {0, 4}) {
        Configuration cfg;
        cfg.dpll.preprocessor.mode = mode;
        cfg.dpll.preprocessor.elimination_grow_limit = grow;
        DpllSolver e(&cfg.dpll, nullptr);
        dpll_test::load(e, in.cnf);
        bool got = e.solve();
        EXPECT_EQ(got, in.sat) << in.name << " mode " << mode << " grow " << grow;
        if (got) {
          // The model is checked against the clauses as loaded, not as simplified, so wrong values
          // for eliminated variables are caught as well.
          EXPECT_TRUE(dpll_test::model_satisfies(e, in.cnf)) << in.name << " mode " << mode;
        }
      }
    }
  }
}

// The termination test stops a pass between two of its steps; the engine
// then answers the next solve as if nothing had happened.
TEST(DpllPreprocessorAnswers, PassStoppedByTheTerminationTest)
{
  struct StopAt : TerminationTest {
    // The counter is mutable because the call operator is const. The count runs on past at, so the
    // object throws once; with at = 0 it would not throw, since the first call already counts as
    // 1.
    mutable int calls = 0;
    int at = 0;
    void operator()() const override
    {
      if (++calls == at) throw terminated("stop");
    }
  };
  // The instance is large so that one pass calls the termination test often enough to reach the
  // later stopping points.
  Cnf cnf = rimsat_test::randomKSat(2000, 5600, 3, 7);
  const bool want = dpll_test::rimsat_sat(cnf);
  bool in_subsumption = false, in_elimination = false;
  for (int at : {3, 12, 30, 45}) {
    Configuration cfg;
    cfg.dpll.preprocessor.mode = 1;
    DpllSolver e(&cfg.dpll, nullptr);
    dpll_test::load(e, cnf);
    StopAt stop;
    stop.at = at;
    e.set_termination_test(&stop);
    EXPECT_THROW(e.solve(), TerminationTest::terminated) << at;
    const DpllPreprocessor& pp = *e.get_preprocessor();
    // No completed pass means the stop fell inside the first one. A nonzero elimination count then
    // tells that the elimination had begun; otherwise the stop counts as one in subsumption.
    if (pp.get_totals().passes == 0) (pp.get_stats().elim_calls > 0 ? in_elimination : in_subsumption) = true;
    for (const Clause* c : e.problem_clauses())
      ASSERT_EQ(c->pp_state(), DpllPreprocessor::ACTIVE) << "stopped at call " << at;
    // The test object is taken out before solving again, and the same engine must now give the
    // right answer from the state the exception left.
    e.set_termination_test(nullptr);
    ASSERT_EQ(e.solve(), want) << at;
    if (want) {
      EXPECT_TRUE(dpll_test::model_satisfies(e, cnf)) << at;
    }
  }
  // These guard the choice of stopping points: if a change in the code moved them all into one
  // phase, the other would go untested unnoticed.
  EXPECT_TRUE(in_subsumption);
  EXPECT_TRUE(in_elimination);
}

// Rounds of: new clauses (often on eliminated variables), solve, compare.
void incremental_workload(unsigned seed, int mode, bool reelim, int phase)
{
  // Taking raw generator output modulo a number, instead of using a library distribution, keeps
  // the sequence for a seed the same across standard libraries.
  std::mt19937 rng(seed);
  const int vars = 14;
  Configuration cfg;
  cfg.dpll.preprocessor.mode = mode;
  cfg.dpll.preprocessor.try_reelimination = reelim;
  cfg.dpll.preprocessor.elimination_phase = phase;
  DpllSolver e(&cfg.dpll, nullptr);
  Configuration plain;
  DpllSolver ref(&plain.dpll, nullptr);
  Cnf all;
  all.vars = vars;
  for (int i = 0; i < vars; ++i) {
    e.new_var();
    ref.new_var();
  }
  auto random_clause = [&](std::size_t len) {
    std::vector<int> c;
    // Prefer variables the preprocessor has eliminated.
    while (c.size() < len) {
      int v = static_cast<int>(rng() % vars);
      // In half of the cases the eliminated variables are walked through, and each replaces v with
      // chance one in three, the last one winning. Numbers are drawn only for eliminated
      // variables, so the clauses depend on the preprocessor's behaviour as well as on the seed.
      if (rng() % 2 == 0)
        for (int w = 0; w < vars; ++w)
          if (e.get_preprocessor() && e.get_preprocessor()->has_been_eliminated(w) && rng() % 3 == 0) v = w;
      // A variable may be drawn twice, so a clause can hold a repeated literal or both signs of
      // one variable.
      c.push_back(rng() % 2 ? v + 1 : -(v + 1));
    }
    return c;
  };
  for (int round = 0; round < 12; ++round) {
    // The first round lays down 30 clauses and later rounds add 1 to 4, so the changes meet
    // variables that are already eliminated.
    int n = round == 0 ? 30 : 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < n; ++k) {
      std::vector<int> c = random_clause(2 + rng() % 3);
      all.clauses.push_back(c);
      // Two separate vectors are filled because each engine works in place on the one it is given.
      std::vector<Lit> a, b;
      for (int x : c) {
        a.push_back(dpll_test::lit_of(x));
        b.push_back(dpll_test::lit_of(x));
      }
      e.add_clause_inplace(a, false, true);
      ref.add_clause_inplace(b, false, true);
    }
    bool want = ref.solve();
    bool got = e.solve();
    ASSERT_EQ(got, want) << "seed " << seed << " round " << round << " mode " << mode;
    ASSERT_TRUE(each_listed_once(e)) << "seed " << seed << " round " << round << " mode " << mode;
    ASSERT_EQ(want, rimsat_test::bruteForceSat(all)) << "seed " << seed;
    if (got) {
      ASSERT_TRUE(dpll_test::model_satisfies(e, all)) << "seed " << seed << " round " << round;
    }
    // Clauses are only added here, so after an unsatisfiable answer the later rounds could bring
    // no other.
    if (!want) break;
  }
}

TEST(DpllPreprocessorAnswers, IncrementalClausesOnEliminatedVariables)
{
#if defined(__SANITIZE_ADDRESS__)
  unsigned seeds = 8;
#else
  unsigned seeds = 40;
#endif
  // The environment variable replaces the default count, for longer runs or for a short one.
  if (const char* n = std::getenv("QORVY_PP_SEEDS")) seeds = static_cast<unsigned>(std::atoi(n));
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    incremental_workload(seed, 2, true, 1);
    incremental_workload(seed, 2, false, 1);
    incremental_workload(seed, 2, true, 2);
    incremental_workload(seed, 1, true, 1);
  }
}

}  // namespace
}  // namespace zolv

namespace zolv {
namespace {

// A clause under a backtrack point holds only until the pop. If it subsumes a clause from outside
// the point, that clause must come back afterwards; if both belong to the same point, the subsumed
// one can go for good.
TEST(DpllPreprocessorPoints, OuterClauseSubsumedUnderAnInnerPointIsSetAsideUntilThePop)
{
  for (bool same_point : {false, true}) {
    Engine t(2, 4);
    // With all variables frozen nothing is eliminated, so the states seen below come from
    // subsumption.
    for (int v = 0; v < 4; ++v) t.e->set_frozen(v, true);
    if (same_point) t.e->push_backtrack_point();
    Clause* d = t.add({P(0), P(1), P(2)});
    ASSERT_NE(d, nullptr);
    d->retain();  // kept readable whatever becomes of it
    if (!same_point) t.e->push_backtrack_point();
    // Enough clauses under the point that its variable is not the rarest
    // of (0 1 ~p).
    t.add({P(0), P(1)});
    t.add({N(0), P(3)});
    t.add({N(3), P(1)});
    t.add({P(2), P(3)});
    ASSERT_TRUE(t.e->solve());
    if (same_point) {
      EXPECT_EQ(d->pp_state(), DpllPreprocessor::DROPPED) << "same point: subsumed for good";
    } else {
      EXPECT_EQ(d->pp_state(), DpllPreprocessor::IGNORED);
      // One list belongs to the level outside any point and one to the open point, hence two, with
      // the inner one at index 1.
      ASSERT_EQ(t.pp().set_aside().size(), 2u);
      const auto& inner = t.pp().set_aside()[1];
      EXPECT_NE(std::find(inner.begin(), inner.end(), d), inner.end());
      t.e->pop_backtrack_point();
      EXPECT_EQ(d->pp_state(), DpllPreprocessor::ACTIVE) << "back after the pop";
      const auto& pc = t.e->problem_clauses();
      EXPECT_NE(std::find(pc.begin(), pc.end(), d), pc.end());
      // With 0 and 1 false, (0 1 2) forces 2 to true. If the clause were listed but not in use, 2
      // would be unconstrained.
      t.add({N(0)});
      t.add({N(1)});
      ASSERT_TRUE(t.e->solve());
      EXPECT_EQ(t.e->get_model_value(2), l_True) << "the restored clause is in force";
    }
    // Matches the retain above, which let the state of d be read even after the engine dropped it.
    Clause::release(d);
  }
}

// Random push, clauses (often on eliminated variables or on variables made
// inside the point), solve and pop: the answers of mode 2 equal those of
// mode 0 and of the SAT solver on the clauses in force, and every model
// satisfies them.
// Random push, clauses (often on eliminated variables, with and without
// variables made inside the points), solve and pop: the answers of mode 2
// equal those of mode 0 and of the SAT solver on the clauses in force, and
// every model satisfies them.
void point_workload(unsigned seed, bool reelim, int phase, bool inner_vars)
{
  std::mt19937 rng(seed);
  const int base = 12;
  Configuration cfg;
  cfg.dpll.preprocessor.mode = 2;
  cfg.dpll.preprocessor.try_reelimination = reelim;
  cfg.dpll.preprocessor.elimination_phase = phase;
  DpllSolver e(&cfg.dpll, nullptr);
  for (int i = 0; i < base; ++i) e.new_var();
  // Clause groups per open point (group 0: no point), with the variables
  // usable at each depth.
  std::vector<std::vector<std::vector<int>>> groups(1);
  // Kept in step with groups: both grow at a push and shrink at a pop, so their size is the number
  // of open points plus one.
  std::vector<std::vector<int>> usable(1);
  for (int i = 0; i < base; ++i) usable[0].push_back(i);
  auto add_clauses = [&](int n) {
    // The pool joins the variables of all open depths. Those made inside a point leave it at the
    // pop, so later clauses cannot mention them.
    std::vector<int> pool;
    for (const auto& u : usable) pool.insert(pool.end(), u.begin(), u.end());
    DpllPreprocessor* pp = e.get_preprocessor();
    for (int k = 0; k < n; ++k) {
      std::vector<int> c;
      std::size_t len = 2 + rng() % 3;
      while (c.size() < len) {
        int v = pool[rng() % pool.size()];
        if (rng() % 2 == 0)
          for (int w : pool)
            if (pp->has_been_eliminated(w) && rng() % 3 == 0) v = w;
        c.push_back(rng() % 2 ? v + 1 : -(v + 1));
      }
      groups.back().push_back(c);
      std::vector<Lit> a;
      for (int x : c) a.push_back(dpll_test::lit_of(x));
      e.add_clause_inplace(a, false, true);
    }
  };
  add_clauses(24);
  for (int step = 0; step < 30; ++step) {
    // Value 0 pushes while fewer than three points are open and 1 pops if one is open; otherwise
    // they fall through and add clauses, as 2 and 3 do. Values 4 and 5 change nothing, so the same
    // clauses are solved again.
    int op = static_cast<int>(rng() % 6);
    if (op == 0 && groups.size() < 4) {
      e.push_backtrack_point();
      groups.emplace_back();
      usable.emplace_back();
      if (inner_vars && rng() % 2) {
        for (int k = 0; k < 2; ++k) {
          usable.back().push_back(e.new_var());
        }
      }
    } else if (op == 1 && groups.size() > 1) {
      e.pop_backtrack_point();
      groups.pop_back();
      usable.pop_back();
    } else if (op <= 3) {
      add_clauses(1 + static_cast<int>(rng() % 3));
    }
    Cnf in_force;
    // Taken from the engine and not from base, because clauses may use variables made inside the
    // points, whose numbers lie above the first twelve.
    in_force.vars = e.num_vars();
    for (const auto& g : groups) in_force.clauses.insert(in_force.clauses.end(), g.begin(), g.end());
    // Mode 0 on the clauses in force, in a fresh engine: the incremental
    // engine without preprocessor has been seen to answer wrongly, and to
    // crash, after some pops.
    Configuration plain;
    DpllSolver fresh(&plain.dpll, nullptr);
    dpll_test::load(fresh, in_force);
    bool want = fresh.solve();
    bool got = e.solve();
    const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " reelim " +
                              std::to_string(reelim) + " phase " + std::to_string(phase) + " inner " +
                              std::to_string(inner_vars);
    ASSERT_EQ(got, want) << where;
    ASSERT_EQ(want, dpll_test::rimsat_sat(in_force)) << where;
    ASSERT_TRUE(each_listed_once(e)) << where;
    if (got) {
      ASSERT_TRUE(dpll_test::model_satisfies(e, in_force)) << where;
    }
  }
}

TEST(DpllPreprocessorPoints, RandomPushPopWorkloadsAnswerAsModeZero)
{
#if defined(__SANITIZE_ADDRESS__)
  unsigned seeds = 6;
#else
  unsigned seeds = 30;
#endif
  if (const char* n = std::getenv("QORVY_PP_SEEDS")) seeds = static_cast<unsigned>(std::atoi(n));
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    // Without inner variables the clauses use the twelve base variables alone; with them, an open
    // point may bring two variables of its own.
    for (bool inner : {false, true}) {
      point_workload(seed, true, 1, inner);
      point_workload(seed, false, 1, inner);
      point_workload(seed, true, 2, inner);
    }
  }
}

}  // namespace
}  // namespace zolv
