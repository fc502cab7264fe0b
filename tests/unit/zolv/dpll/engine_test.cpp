// The engine's clause database, search steps, limits, termination test,
// models and restart log, on small problems whose answers are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <set>
#include <sstream>

#include "dpll_support.h"

namespace zolv {
namespace {

using dpll::Clause;
using dpll::Lit;
using dpll::make_lit;
using dpll_test::Cnf;

// Variables count from 0 here and from 1 in a Cnf, so L(4, true) corresponds to the DIMACS literal
// -5. Tests that use both notations convert by hand.
Lit L(int v, bool neg = false) { return make_lit(v, neg); }

// The engine with its inner steps reachable.
struct Probe : DpllSolver {
  using DpllSolver::DpllSolver;
  using DpllSolver::backjump_and_learn;
  using DpllSolver::new_decision_level;
  using DpllSolver::propagate;
  using DpllSolver::unchecked_enqueue;
};

// Settings and a captured log for one or more engines. Engines keep pointers into this object, so
// it must be declared before them. The verbosity decides which lines can be tested: 2 is used for
// restarts and reductions, 3 for the unit conflict.
struct LoggedEngine {
  Configuration cfg;
  Logger logger;
  std::ostringstream text;
  explicit LoggedEngine(int verbosity)
  {
    logger.set_verbosity(verbosity);
    logger.set_out(&text);
    logger.enable_section("DPLL");
  }
};

// add_clause_inplace works on the caller's vector, so the tests build named vectors with this
// instead of passing a braced list.
std::vector<Lit> lits(std::initializer_list<Lit> l) { return std::vector<Lit>(l); }

// The cases build on each other in one engine. Variable 3 becomes false early, and later clauses
// are simplified against that value, so the order of the insertions matters.
TEST(DpllClauses, RootInsertion)
{
  Configuration cfg;
  DpllSolver e(&cfg.dpll, nullptr);
  for (int i = 0; i < 6; ++i) e.new_var();
  std::vector<Lit> taut = lits({L(0), L(0, true)});
  EXPECT_EQ(e.add_clause_inplace(taut, false, true), nullptr) << "(x, ~x) is dropped";
  EXPECT_TRUE(e.problem_clauses().empty());

  std::vector<Lit> dup = lits({L(1), L(1), L(2)});
  Clause* c = e.add_clause_inplace(dup, false, true);
  ASSERT_NE(c, nullptr);
  // (1 1 2) is stored as (1 2): the repeated literal goes and the order of the rest is kept.
  ASSERT_EQ(c->size(), 2u);
  EXPECT_EQ((*c)[0], L(1));
  EXPECT_EQ((*c)[1], L(2));
  EXPECT_EQ(e.problem_clauses().size(), 1u);

  std::vector<Lit> unit = lits({L(3, true)});
  EXPECT_EQ(e.add_clause_inplace(unit, false, true), nullptr) << "a unit is assigned, not stored";
  EXPECT_EQ(e.var_value(3), l_False);
  EXPECT_EQ(e.reason_of(3), nullptr);
  EXPECT_EQ(e.level_of(3), 0);
  EXPECT_EQ(e.problem_clauses().size(), 1u);

  std::vector<Lit> sat = lits({L(4), L(3, true), L(5)});
  EXPECT_EQ(e.add_clause_inplace(sat, false, true), nullptr) << "a clause with a true literal adds nothing";
  EXPECT_EQ(e.problem_clauses().size(), 1u);
  // The satisfied clause must not assign its other literals either; variable 4 is still free for
  // the next step.
  EXPECT_EQ(e.var_value(4), l_Undef);

  // A false literal is dropped: (x3 y4) is the unit y4 at the root.
  std::vector<Lit> shrink = lits({L(3), L(4)});
  EXPECT_EQ(e.add_clause_inplace(shrink, false, true), nullptr);
  EXPECT_EQ(e.var_value(4), l_True);
  // The root propagates through stored clauses: ~1 forces 2.
  std::vector<Lit> neg1 = lits({L(1, true)});
  e.add_clause_inplace(neg1, false, true);
  EXPECT_EQ(e.var_value(2), l_True);
  // The reason is the stored clause itself, compared by address with the pointer returned when it
  // was inserted.
  EXPECT_EQ(e.reason_of(2), c);

  EXPECT_TRUE(e.solve());
  EXPECT_EQ(e.get_stats().checks, 1u);
  std::vector<Lit> empty;
  EXPECT_EQ(e.add_clause_inplace(empty, false, true), nullptr);
  // An empty clause returns null like a dropped one, so the return value does not reveal the
  // refutation. unsat_depth() does: 0 means refuted at the root, -1 not refuted.
  EXPECT_EQ(e.unsat_depth(), 0);
  // Asked twice through both entry points, because the refutation must persist and not be used up
  // by the first answer.
  for (int k = 0; k < 2; ++k) {
    EXPECT_FALSE(e.solve());
    EXPECT_EQ(e.solve_limited({}, 10, 0, 0), l_False);
  }
  EXPECT_EQ(e.get_stats().checks, 1u) << "no check is counted once unsatisfiable";
  std::vector<Lit> later = lits({L(0), L(5)});
  EXPECT_EQ(e.add_clause_inplace(later, false, true), nullptr) << "nothing is added after unsatisfiability";
  EXPECT_FALSE(e.do_add_clause(later));
}

TEST(DpllClauses, LiteralsOutsideTheVariablesAreRefused)
{
  Configuration cfg;
  DpllSolver e(&cfg.dpll, nullptr);
  for (int i = 0; i < 2; ++i) e.new_var();
  // One clause mixes a valid literal with an invalid one, and the other holds only the undefined
  // literal. Both have to be refused as a whole.
  std::vector<Lit> bad = lits({L(0), L(2)}), undef = lits({dpll::lit_Undef});
  try {
    e.add_clause_inplace(bad, false, true);
    FAIL() << "accepted a literal of variable 2";
  } catch (const Exception& x) {
    // The message shows the internal literal number: the positive literal of variable 2 is 4,
    // twice the variable.
    EXPECT_STREQ(x.what(), "literal 4 is not one of the 2 variables of the engine");
  }
  EXPECT_THROW(e.add_clause_inplace(undef, false, true), Exception);
  EXPECT_THROW(e.solve({L(5)}), Exception);
  EXPECT_TRUE(e.problem_clauses().empty());
  // A refused clause or assumption must leave the engine usable, with no trace of the rejected
  // literals.
  EXPECT_TRUE(e.solve({L(1, true)}));
}

TEST(DpllClauses, ConflictsAtTheRoot)
{
  Configuration cfg;
  DpllSolver e(&cfg.dpll, nullptr);
  for (int i = 0; i < 3; ++i) e.new_var();
  std::vector<Lit> a = lits({L(0, true), L(1)}), b = lits({L(0, true), L(1, true)}), u = lits({L(0)});
  e.add_clause_inplace(a, false, true);
  e.add_clause_inplace(b, false, true);
  EXPECT_EQ(e.unsat_depth(), -1);
  // 0 forces 1 through the first clause and contradicts the second, so the refutation is found
  // while adding the unit.
  e.add_clause_inplace(u, false, true);
  EXPECT_EQ(e.unsat_depth(), 0) << "the unit propagates into a conflict";
  EXPECT_FALSE(e.solve());
  // The later solve() returns at once and is not counted as a check.
  EXPECT_EQ(e.get_stats().checks, 0u);
}

TEST(DpllClauses, StoredUnitsWithoutProblemSimplification)
{
  Configuration cfg;
  // Without simplification a unit is kept as a clause of size 1. It is still assigned at once, and
  // its reason stays null as for any other root unit.
  cfg.dpll.clause_simplification = false;
  DpllSolver e(&cfg.dpll, nullptr);
  e.new_var();
  std::vector<Lit> u = lits({L(0)});
  Clause* c = e.add_clause_inplace(u, false, true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->size(), 1u);
  EXPECT_EQ(e.var_value(0), l_True);
  EXPECT_EQ(e.reason_of(0), nullptr);
}

TEST(DpllClauses, ClausesAddedDuringSearchWaitForTheRoot)
{
  Configuration cfg;
  Probe e(&cfg.dpll, nullptr);
  for (int i = 0; i < 4; ++i) e.new_var();
  std::vector<Lit> base = lits({L(0), L(1), L(2), L(3)});
  e.add_clause_inplace(base, false, true);
  // Two decisions make 0 false at level 1 and 1 false at level 2. The base clause still has two
  // free literals, so propagation finds nothing to do.
  e.new_decision_level();
  e.unchecked_enqueue(L(0, true), nullptr);
  e.new_decision_level();
  e.unchecked_enqueue(L(1, true), nullptr);
  ASSERT_EQ(e.propagate(), nullptr);
  // All literals false below the current level: queued, and a conflict only
  // if it is false at the root, which it is not.
  std::vector<Lit> late = lits({L(0), L(1)});
  Clause* c = e.add_clause_inplace(late, false, true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ((*c)[0], L(1)) << "the literal assigned last comes first";
  std::vector<Lit> unit = lits({L(2, true)});
  // During search even a unit returns a clause, unlike at the root, because it waits in a queue
  // and is not assigned yet.
  ASSERT_NE(e.add_clause_inplace(unit, false, true), nullptr);
  // Takes the engine back to the root and assigns the waiting unit there, so 2 is false
  // independently of the abandoned decisions.
  EXPECT_TRUE(e.add_pending_units());
  EXPECT_EQ(e.decision_level(), 0u);
  EXPECT_EQ(e.var_value(2), l_False);
  EXPECT_TRUE(e.solve());
  EXPECT_EQ(e.get_model_value(2), l_False);
  EXPECT_TRUE(e.get_model_value(0) == l_True || e.get_model_value(1) == l_True);
  EXPECT_TRUE(e.model_is_good(false));

  // An empty clause during search makes the set unsatisfiable at the root.
  e.new_decision_level();
  e.unchecked_enqueue(L(3), nullptr);
  std::vector<Lit> none;
  // The queued empty clause is not null, in contrast to an empty clause added at the root. Its
  // effect shows only in the following solve().
  ASSERT_NE(e.add_clause_inplace(none, false, true), nullptr);
  EXPECT_FALSE(e.solve());
}

TEST(DpllSearch, UnitConflictDecaysNothing)
{
  LoggedEngine le(3);
  Probe e(&le.cfg.dpll, nullptr);
  e.set_logger(&le.logger, "DPLL", "");
  for (int i = 0; i < 3; ++i) e.new_var();
  e.new_decision_level();
  e.unchecked_enqueue(L(1), nullptr);
  // The decision made 1 true, so this clause is a conflict with a single literal. There is nothing
  // to analyse: the engine returns to the root and assigns not 1.
  Clause* unit = dpll::Clause_new(false, 99, lits({L(1, true)}), false, false);
  EXPECT_TRUE(e.backjump_and_learn(unit, false));
  EXPECT_NE(le.text.str().find("unit conflict, backtracking to level zero\n"), std::string::npos) << le.text.str();
  EXPECT_EQ(e.decision_level(), 0u);
  EXPECT_EQ(e.var_value(1), l_False);
  // Both increments keep their starting value, since the decay that follows an ordinary conflict
  // is skipped. The conflict itself is still counted.
  EXPECT_EQ(e.var_activity_increment(), 1.0);
  EXPECT_EQ(e.clause_activity_increment(), 1.0);
  EXPECT_EQ(e.get_stats().conflicts, 1u);
  // A conflict at the root ends everything.
  Clause* root = dpll::Clause_new(false, 100, lits({L(1)}), false, false);
  // Variable 1 is now false at level 0, so no backjump can repair this clause: the call returns
  // false and the refutation is recorded.
  EXPECT_FALSE(e.backjump_and_learn(root, false));
  EXPECT_EQ(e.unsat_depth(), 0);
}

TEST(DpllSearch, LateConflictBacktracksToItsHighestLevelFirst)
{
  Configuration cfg;
  Probe e(&cfg.dpll, nullptr);
  for (int i = 0; i < 4; ++i) e.new_var();
  e.new_decision_level();
  e.unchecked_enqueue(L(0, true), nullptr);
  e.new_decision_level();
  e.unchecked_enqueue(L(1, true), nullptr);
  e.new_decision_level();
  e.unchecked_enqueue(L(2), nullptr);
  // Both literals false below the current level 3.
  Clause* late = dpll::Clause_new(false, 50, lits({L(0), L(1)}), false, false);
  EXPECT_TRUE(e.backjump_and_learn(late, false));
  EXPECT_EQ(e.decision_level(), 1u) << "to level 2 first, then the learnt clause asserts at level 1";
  EXPECT_EQ(e.var_value(1), l_True);
  EXPECT_EQ(e.var_value(2), l_Undef);
  ASSERT_EQ(e.learnt_clauses().size(), 1u);
  const Clause& learnt = *e.learnt_clauses()[0];
  // The asserted literal comes first and the one from the backjump level second. The clause spans
  // two decision levels, which gives the LBD of 2.
  EXPECT_EQ(learnt[0], L(1));
  EXPECT_EQ(learnt[1], L(0));
  EXPECT_EQ(e.reason_of(1), &learnt);
  EXPECT_EQ(learnt.lbd(), 2u);
}

TEST(DpllSearch, LearntUnitsAreAssertedAtTheRootWithoutAClause)
{
  // php(3,2) forces units through learning.
  Configuration cfg;
  DpllSolver e(&cfg.dpll, nullptr);
  dpll_test::load(e, rimsat_test::pigeonhole(4, 3));
  EXPECT_FALSE(e.solve());
  for (const Clause* c : e.learnt_clauses()) EXPECT_GE(c->size(), 2u);
  // An empty list of learnt clauses would pass the loop above, so the conflict count confirms that
  // the engine did learn.
  EXPECT_GT(e.get_stats().conflicts, 0u);
}

TEST(DpllDatabase, ReductionKeepsGlueAndLockedClauses)
{
  Configuration cfg;
  // A first restart interval far above the conflict limit keeps restarts out of this search.
  cfg.dpll.restart_initial = 1000000;
  Probe e(&cfg.dpll, nullptr);
  Cnf cnf = rimsat_test::pigeonhole(8, 7);
  dpll_test::load(e, cnf);
  // The limit ends the search before an answer, and the learnt clauses it leaves behind are the
  // material for the reduction.
  ASSERT_EQ(e.solve_limited({}, 1500, 0, 0), l_Undef);
  EXPECT_EQ(e.decision_level(), 0u) << "a limit answers at the root";
  EXPECT_GE(e.get_stats().conflicts, 1500u);
  // Decide until some learnt clauses are reasons.
  for (int k = 0; k < 40; ++k) {
    // pick_branch_lit only chooses; opening the level, enqueuing and propagating are separate
    // steps that must follow in this order.
    Lit p = e.pick_branch_lit();
    if (p == dpll::lit_Undef) break;
    e.new_decision_level();
    e.unchecked_enqueue(p, nullptr);
    if (Clause* c = e.propagate()) {
      // In a search the conflict would be analysed. Here the caller is finished with it and has to
      // release it.
      Clause::release(c);
      break;
    }
  }
  // The sets hold addresses taken before the reduction. Afterwards they are only compared with the
  // surviving addresses and not dereferenced, as a removed clause may be gone.
  std::set<const Clause*> glue, locked_set, before(e.learnt_clauses().begin(), e.learnt_clauses().end());
  for (const Clause* c : e.learnt_clauses())
    if (c->lbd() <= 2) glue.insert(c);
  for (Lit p : e.get_trail()) {
    // A clause is locked while it is the reason of a literal on the trail: removing it would leave
    // that assignment without a valid reason.
    const Clause* r = e.reason_of(dpll::var(p));
    if (r && r->learnt()) locked_set.insert(r);
  }
  ASSERT_GT(before.size(), 20u);
  ASSERT_FALSE(locked_set.empty()) << "the probe needs locked learnt clauses";
  std::size_t removed = e.reduce_db();
  EXPECT_GT(removed, 0u);
  std::set<const Clause*> after(e.learnt_clauses().begin(), e.learnt_clauses().end());
  EXPECT_EQ(after.size(), before.size() - removed);
  for (const Clause* c : glue) EXPECT_TRUE(after.count(c)) << "LBD 1 or 2";
  for (const Clause* c : locked_set) EXPECT_TRUE(after.count(c)) << "locked";
  // The probe's decisions are undone first, so the final solve starts from the root with only the
  // reduced database.
  e.cancel_until(0);
  EXPECT_FALSE(e.solve()) << "the reduced database still proves unsatisfiability";
}

// Reductions between short searches, and dropping every learnt clause now
// and then, on random problems around the threshold: the answers stay those
// of the built-in SAT solver, every model satisfies the problem, and under
// the sanitizers no watch outlives its clause.
TEST(DpllDatabase, ManyReductionsKeepTheAnswers)
{
  std::size_t removed = 0, unsat = 0, sat = 0;
  for (std::uint32_t seed = 1; seed <= 14; ++seed) {
    // 469 clauses over 110 variables is a ratio of about 4.26, where satisfiable and unsatisfiable
    // instances both turn up.
    Cnf cnf = rimsat_test::randomKSat(110, 469, 3, seed);
    bool expected = dpll_test::rimsat_sat(cnf);
    Configuration cfg;
    DpllSolver e(&cfg.dpll, nullptr);
    dpll_test::load(e, cnf);
    lbool answer = l_Undef;
    for (int round = 0; answer == l_Undef; ++round) {
      // Each round is allowed 40 conflicts. The bound turns a search that keeps losing its
      // progress to the reductions into a failure instead of an endless loop.
      ASSERT_LT(round, 2000) << "seed " << seed;
      answer = e.solve_limited({}, 40, 0, 0);
      if (answer != l_Undef) break;
      // Rounds 6, 13, 20 and so on drop all learnt clauses; the others make an ordinary reduction.
      removed += round % 7 == 6 ? e.remove_learnt_clauses() : e.reduce_db();
    }
    EXPECT_EQ(answer == l_True, expected) << "seed " << seed;
    if (answer == l_True) {
      EXPECT_TRUE(dpll_test::model_satisfies(e, cnf)) << "seed " << seed;
      // The same engine again under assumptions that contradict its model.
      std::vector<Lit> assume;
      // The sign is set when the model has the variable true, so each assumption is the opposite
      // of the model's value.
      for (int v = 0; v < 6; ++v) assume.push_back(L(v, e.get_model_value(v) == l_True));
      Cnf more = cnf;
      // The same six assumptions as DIMACS units for the reference solver: a true variable 0 gives
      // L(0, true) above and -1 here. Both must be built before the next solve replaces the model.
      for (int v = 0; v < 6; ++v) more.clauses.push_back({e.get_model_value(v) == l_True ? -(v + 1) : v + 1});
      bool expected_more = dpll_test::rimsat_sat(more);
      answer = l_Undef;
      for (int round = 0; answer == l_Undef; ++round) {
        ASSERT_LT(round, 2000) << "seed " << seed;
        answer = e.solve_limited(assume, 40, 0, 0);
        if (answer == l_Undef) removed += e.reduce_db();
      }
      EXPECT_EQ(answer == l_True, expected_more) << "seed " << seed << " under assumptions";
      if (answer == l_True) {
        EXPECT_TRUE(dpll_test::model_satisfies(e, more)) << "seed " << seed;
      }
    }
    (expected ? sat : unsat) += 1;
  }
  // These totals guard against a vacuous pass: many clauses were removed, and both kinds of answer
  // occurred.
  EXPECT_GT(removed, 1000u) << "the searches must reduce the database";
  EXPECT_GT(sat, 0u);
  EXPECT_GT(unsat, 0u);
}

// The database is reduced on a schedule of each solve's own conflicts: a
// solve after a long one reduces where a fresh engine would (once in its
// first 4000 conflicts), not only once its conflicts pass the long one's.
// The answers of the whole sequence, under assumptions that select one of
// two problems, are the built-in SAT solver's on each problem alone.
TEST(DpllDatabase, EachSolveReducesOnItsOwnSchedule)
{
  LoggedEngine le(2);
  // Empties the shared log, runs one limited solve and counts its reduction lines. Because of the
  // clearing, two engines can write to the same log without mixing their counts.
  auto reductions = [&](DpllSolver& e, const std::vector<Lit>& assume, std::uint64_t limit, lbool& answer) {
    le.text.str("");
    answer = e.solve_limited(assume, limit, 0, 0);
    std::istringstream in(le.text.str());
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find("reduced clause db") != std::string::npos;
    return n;
  };
  // Two copies of php(10,9) and a random 3-SAT problem, each clause guarded
  // by its problem's selector (variables 1 to 3).
  const Cnf hard = rimsat_test::pigeonhole(10, 9), random = rimsat_test::randomKSat(150, 630, 3, 7);
  Cnf all;
  all.vars = 3;
  std::vector<int> shift;
  for (const Cnf* part : {&hard, &hard, &random}) {
    shift.push_back(all.vars);
    // Read after the push, so the parts get selectors 1, 2 and 3 in turn.
    const int selector = static_cast<int>(shift.size());
    for (const auto& c : part->clauses) {
      std::vector<int> g;
      // The offset moves away from zero to keep the sign: with an offset of 3, the literal 4
      // becomes 7 and -4 becomes -7.
      for (int x : c) g.push_back(x > 0 ? x + shift.back() : x - shift.back());
      // With its selector false, a guarded clause is satisfied by this literal alone, so the
      // unselected problems impose nothing.
      g.push_back(-selector);
      all.clauses.push_back(g);
    }
    all.vars += part->vars;
  }
  auto only = [](int selector) {
    std::vector<Lit> a;
    // only(2) is not 0, 1, not 2 in engine variables: exactly one selector is true.
    for (int s = 1; s <= 3; ++s) a.push_back(L(s - 1, s != selector));
    return a;
  };
  DpllSolver e(&le.cfg.dpll, nullptr);
  e.set_logger(&le.logger, "DPLL", "");
  dpll_test::load(e, all);
  DpllSolver fresh(&le.cfg.dpll, nullptr);
  fresh.set_logger(&le.logger, "DPLL", "");
  dpll_test::load(fresh, all);
  lbool answer = l_Undef;
  // At least two reductions move the first solve well past the initial interval, which is what
  // would delay the second solve if the schedule carried over.
  EXPECT_GE(reductions(e, only(1), 12000, answer), 2);
  ASSERT_EQ(answer, l_Undef) << "the long solve must reach its limit";
  EXPECT_EQ(reductions(e, only(2), 4000, answer), 1) << "the schedule starts again with the solve";
  ASSERT_EQ(answer, l_Undef);
  // The fresh engine is the reference: it has no history, and under the same limit it also reduces
  // once.
  EXPECT_EQ(reductions(fresh, only(2), 4000, answer), 1);
  ASSERT_EQ(answer, l_Undef);
  // The sequence goes on to the answers: the random problem's, then its
  // answer again with a literal fixed against the model found.
  const bool expected = dpll_test::rimsat_sat(random);
  ASSERT_EQ(e.solve(only(3)), expected);
  if (expected) {
    EXPECT_TRUE(dpll_test::model_satisfies(e, all));
    // The offset of the third part is also the engine index of that problem's first variable,
    // since DIMACS 1 becomes offset + 1, which is engine variable offset.
    const int v = shift[2];
    const bool value = e.get_model_value(v) == l_True;
    Cnf fixed = random;
    fixed.clauses.push_back({value ? -1 : 1});
    std::vector<Lit> assume = only(3);
    // L(v, value) is false in the model just found. It matches the unit added to fixed, where the
    // same variable is called 1.
    assume.push_back(L(v, value));
    EXPECT_EQ(e.solve(assume), dpll_test::rimsat_sat(fixed));
  }
}

// Records when the engine polls, and can throw from inside a search. The call operator is const,
// so the record and the trigger are mutable. The engine pointer has to be set before the first
// solve.
struct CountingTest : TerminationTest {
  const DpllSolver* e = nullptr;
  mutable std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;  // (restarts, conflicts)
  mutable int throw_when_deeper_after = -1;
  void operator()() const override
  {
    calls.emplace_back(e->get_stats().restarts, e->get_stats().conflicts);
    // A negative setting disables the throw. Otherwise it waits for more than that many calls and
    // for a poll below the root, so that the solve is interrupted with decisions in place.
    if (throw_when_deeper_after >= 0 && static_cast<int>(calls.size()) > throw_when_deeper_after &&
        e->decision_level() > 0)
      throw terminated("stop now");
  }
};

TEST(DpllSearch, TerminationTestPolledAtEverySearchAndEveryHundredConflicts)
{
  Configuration cfg;
  cfg.dpll.restart_initial = 1000000;  // one search
  DpllSolver e(&cfg.dpll, nullptr);
  CountingTest t;
  t.e = &e;
  e.set_termination_test(&t);
  dpll_test::load(e, rimsat_test::pigeonhole(7, 6));
  EXPECT_FALSE(e.solve());
  ASSERT_FALSE(t.calls.empty());
  // The restart counter counts searches, so it already stands at 1 during the first one.
  EXPECT_EQ(t.calls[0], std::make_pair(std::uint64_t(1), std::uint64_t(0))) << "first pass, before any conflict";
  std::set<std::uint64_t> hundreds;
  for (auto& c : t.calls) {
    EXPECT_EQ(c.second % 100, 0u);
    hundreds.insert(c.second);
  }
  // With 250 conflicts this requires polls at 0 and 100. The check above covers the other
  // direction, that no poll falls between the hundreds.
  for (std::uint64_t k = 0; k + 100 <= e.get_stats().conflicts; k += 100) EXPECT_TRUE(hundreds.count(k)) << k;

  // With restarts, each search calls it at its first pass.
  Configuration cfg2;
  cfg2.dpll.restart_initial = 10;
  DpllSolver r(&cfg2.dpll, nullptr);
  CountingTest t2;
  t2.e = &r;
  r.set_termination_test(&t2);
  dpll_test::load(r, rimsat_test::pigeonhole(7, 6));
  EXPECT_FALSE(r.solve());
  std::set<std::uint64_t> searches;
  for (auto& c : t2.calls) searches.insert(c.first);
  EXPECT_GT(r.get_stats().restarts, 3u);
  // The distinct restart numbers seen by the test must equal the number of searches, so no search
  // ran without a poll.
  EXPECT_EQ(searches.size(), r.get_stats().restarts);
}

TEST(DpllSearch, TerminationErrorPassesAndTheNextSolveStartsAtTheRoot)
{
  Cnf cnf = rimsat_test::randomKSat(120, 510, 3, 4);
  bool expect = dpll_test::rimsat_sat(cnf);
  Configuration cfg;
  DpllSolver e(&cfg.dpll, nullptr);
  CountingTest t;
  t.e = &e;
  // The throw can come at the third poll at the earliest, and only with a decision open.
  t.throw_when_deeper_after = 2;
  e.set_termination_test(&t);
  dpll_test::load(e, cnf);
  try {
    e.solve();
    FAIL() << "the termination error must reach the caller";
  } catch (const TerminationTest::terminated& x) {
    EXPECT_STREQ(x.what(), "stop now");
  }
  EXPECT_GT(e.decision_level(), 0u) << "the engine stays where it stopped";
  // Removed before solving again, because its trigger is still armed and would stop the second
  // solve as well.
  e.set_termination_test(nullptr);
  EXPECT_EQ(e.solve(), expect);
  EXPECT_EQ(e.decision_level(), 0u);
  if (expect) {
    EXPECT_TRUE(dpll_test::model_satisfies(e, cnf));
  }
}

TEST(DpllSearch, LimitsAnswerUndefAtTheRoot)
{
  Cnf cnf = rimsat_test::pigeonhole(8, 7);
  struct Case {
    std::uint64_t conflicts, propagations, decisions;
  } cases[] = {{5, 0, 0}, {0, 200, 0}, {0, 0, 7}};
  for (const Case& c : cases) {
    Configuration cfg;
    DpllSolver e(&cfg.dpll, nullptr);
    dpll_test::load(e, cnf);
    EXPECT_EQ(e.solve_limited({}, c.conflicts, c.propagations, c.decisions), l_Undef);
    EXPECT_EQ(e.decision_level(), 0u);
    // An interrupted solve must not offer a model, not even a partial one.
    EXPECT_TRUE(e.get_model().empty());
  }
  // All limits 0: an ordinary solve that returns the lbool.
  Configuration cfg;
  DpllSolver e(&cfg.dpll, nullptr);
  dpll_test::load(e, rimsat_test::pigeonhole(6, 6));
  EXPECT_EQ(e.solve_limited({}, 0, 0, 0), l_True);
  // A later solve clears the limits.
  DpllSolver u(&cfg.dpll, nullptr);
  dpll_test::load(u, rimsat_test::pigeonhole(6, 5));
  EXPECT_EQ(u.solve_limited({}, 3, 0, 0), l_Undef);
  // The earlier limit of 3 conflicts would stop this solve too if it were still in force.
  EXPECT_FALSE(u.solve());
}

TEST(DpllSearch, AssumptionsAndTheFinalConflict)
{
  Configuration cfg;
  DpllSolver e(&cfg.dpll, nullptr);
  for (int i = 0; i < 4; ++i) e.new_var();
  std::vector<Lit> a = lits({L(0, true), L(1)}), b = lits({L(1, true), L(2)});
  e.add_clause_inplace(a, false, true);
  e.add_clause_inplace(b, false, true);
  // Assuming 0 forces 1 and then 2 through the two clauses; 3 is in no clause and is merely
  // carried along.
  EXPECT_TRUE(e.solve({L(0), L(3)}));
  EXPECT_EQ(e.get_model_value(2), l_True);
  EXPECT_FALSE(e.solve({L(3), L(0), L(2, true)}));
  std::vector<Lit> fc = e.get_final_conflict();
  // Sorted because the test fixes which literals are returned, not their order.
  std::sort(fc.begin(), fc.end());
  EXPECT_EQ(fc, lits({L(0, true), L(2)})) << "the responsible assumptions, negated; not 3";
  EXPECT_EQ(e.decision_level(), 0u);
  EXPECT_TRUE(e.solve()) << "assumptions hold for one solve only";
  // Clauses added between solves that refute the root: the next answer
  // rests on no assumption, whichever way the refutation came in.
  for (int how = 0; how < 2; ++how) {
    DpllSolver r(&cfg.dpll, nullptr);
    for (int i = 0; i < 4; ++i) r.new_var();
    std::vector<Lit> c = lits({L(0, true), L(1, true)});
    r.add_clause_inplace(c, false, true);
    ASSERT_FALSE(r.solve({L(0), L(1)}));
    ASSERT_FALSE(r.get_final_conflict().empty());
    // Case 1 contradicts the unit directly. Case 0 needs a step in between: 2 forces 3, and the
    // last clause then denies 3.
    std::vector<Lit> unit = lits({L(2)}), other = how ? lits({L(2, true)}) : lits({L(2, true), L(3)}),
                     last = lits({L(3, true)});
    r.add_clause_inplace(unit, false, true);
    r.add_clause_inplace(other, false, true);
    if (!how) r.add_clause_inplace(last, false, true);
    EXPECT_FALSE(r.solve({L(0)}));
    EXPECT_TRUE(r.get_final_conflict().empty()) << "not the earlier answer's conflict, case " << how;
  }
}

// A conflict whose learnt literal hangs off a long implication chain: the
// minimisation walks the whole chain and must not use the call stack.
TEST(DpllSearch, MinimisationOverALongImplicationChain)
{
  const int n = 100000;
  Cnf cnf;
  cnf.vars = n + 3;  // a = 1, chain 2..n+1, b = n+2, d = n+3
  cnf.clauses.push_back({-1, 2});
  // The links i -> i + 1 run up to n -> n + 1, so assuming variable 1 makes the whole chain true
  // by propagation.
  for (int i = 2; i <= n; ++i) cnf.clauses.push_back({-i, i + 1});
  cnf.clauses.push_back({-(n + 2), -(n + 1), n + 3});
  // Once the chain's end and b are both true, d is forced both ways. That conflict depends on the
  // first assumption only through all the links.
  cnf.clauses.push_back({-(n + 2), -(n + 1), -(n + 3)});
  Configuration cfg;
  DpllSolver e(&cfg.dpll, nullptr);
  dpll_test::load(e, cnf);
  // In engine numbering 0 is a and n + 1 is b, one less than in the clauses.
  EXPECT_FALSE(e.solve({L(0), L(n + 1)}));
  std::vector<Lit> fc = e.get_final_conflict();
  std::sort(fc.begin(), fc.end());
  EXPECT_EQ(fc, lits({L(0, true), L(n + 1, true)}));
  ASSERT_TRUE(e.solve());
  EXPECT_TRUE(dpll_test::model_satisfies(e, cnf));
  EXPECT_TRUE(dpll_test::rimsat_sat(cnf));
}

// Learnt clauses over circuits, where minimisation removes literals through
// long reason chains and shared fan-in (a literal found not removable is
// remembered for the rest of the analysis): every learnt clause is implied
// by the problem (the SAT solver finds the problem and the clause's negation
// unsatisfiable), every answer is the SAT solver's and every proof replays.
TEST(DpllSearch, MinimisedLearntClausesAreImpliedOnCircuits)
{
  int checked = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    // A small xorshift generator, so the circuits depend on nothing but the seed and a reported
    // seed rebuilds the same problem.
    std::uint32_t x = seed * 2654435761u + 12345u;
    auto next = [&x](std::uint32_t n) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      return x % n;
    };
    // Gates g = a & b over earlier signals (either sign), then constraints
    // over the outputs of the last layer.
    Cnf cnf;
    const int inputs = 20 + static_cast<int>(next(10)), gates = 200 + static_cast<int>(next(100));
    cnf.vars = inputs + gates;
    for (int g = inputs + 1; g <= cnf.vars; ++g) {
      // Gate inputs come from the 20 signals before the gate: for g = 30 the range is 10 to 29.
      // Since a gate reads only earlier signals, the circuit has no cycles, and the short window
      // makes it deep.
      int lo = std::max(1, g - 20);
      int a = lo + static_cast<int>(next(static_cast<std::uint32_t>(g - lo)));
      int b = lo + static_cast<int>(next(static_cast<std::uint32_t>(g - lo)));
      if (next(2)) a = -a;
      if (next(2)) b = -b;
      if (next(3) == 0) {
        // g = a xor b
        cnf.clauses.push_back({-g, a, b});
        cnf.clauses.push_back({-g, -a, -b});
        cnf.clauses.push_back({g, -a, b});
        cnf.clauses.push_back({g, a, -b});
        continue;
      }
      // The three clauses state g = a and b in both directions: g implies each input, and the two
      // inputs together imply g.
      cnf.clauses.push_back({-g, a});
      cnf.clauses.push_back({-g, b});
      cnf.clauses.push_back({g, -a, -b});
    }
    // The bound is drawn anew on each pass, so the loop adds between 12 and 35 clauses, and the
    // draws also advance the generator.
    for (int k = 0; k < 12 + static_cast<int>(next(24)); ++k) {
      std::vector<int> c;
      for (int j = 0; j < 3; ++j) {
        // One of the last 120 signals, so the constraints act on late gates and their consequences
        // travel back through the circuit.
        int v = cnf.vars - static_cast<int>(next(120));
        c.push_back(next(2) ? v : -v);
      }
      cnf.clauses.push_back(c);
    }
    Configuration cfg;
    DpllSolver e(&cfg.dpll, nullptr);
    dpll_test::load(e, cnf);
    bool sat = e.solve();
    ASSERT_EQ(sat, dpll_test::rimsat_sat(cnf)) << "seed " << seed;
    if (sat) {
      EXPECT_TRUE(dpll_test::model_satisfies(e, cnf)) << "seed " << seed;
    }
    for (const Clause* c : e.learnt_clauses()) {
      Cnf with = cnf;
      for (std::uint32_t k = 0; k < c->size(); ++k) {
        Lit l = (*c)[k];
        // Negating a clause gives one unit for each of its literals: not 4 in a learnt clause
        // becomes the DIMACS unit 5. The problem with these units is unsatisfiable exactly when it
        // implies the clause.
        with.clauses.push_back({dpll::sign(l) ? dpll::var(l) + 1 : -(dpll::var(l) + 1)});
      }
      EXPECT_FALSE(dpll_test::rimsat_sat(with)) << "seed " << seed << ": learnt " << *c << " is not implied";
      ++checked;
    }
    if (!sat) {
      // The same search with proof logging: the removed literals' steps
      // must make the chains replay.
      DpllSolver p(&cfg.dpll, nullptr);
      // Switched on before loading, so the input clauses are known to the log before anything is
      // derived from them.
      p.set_proof_logging(true);
      dpll_test::load(p, cnf);
      ASSERT_FALSE(p.solve());
      EXPECT_TRUE(p.check_unsat_proof(p.get_unsat_proof(), nullptr)) << "seed " << seed;
    }
  }
  EXPECT_GT(checked, 100) << "the circuits must make the engine learn";
}

TEST(DpllModels, MinimisationKeepsTheRootAndEveryClause)
{
  for (unsigned seed = 1; seed <= 5; ++seed) {
    Configuration cfg;
    cfg.dpll.minimize_model = true;
    DpllSolver e(&cfg.dpll, nullptr);
    Cnf cnf = rimsat_test::randomKSat(60, 120, 3, seed);
    // These clauses fix engine variables 0, 1 and 2 true at the root: 0 and 1 as units, and 2
    // through the implication from 1.
    cnf.clauses.push_back({1});
    cnf.clauses.push_back({-2, 3});
    cnf.clauses.push_back({2});
    // Variables 61-63 (engine 60-62) only here, for the assumptions below.
    cnf.vars = 63;
    cnf.clauses.push_back({-61, 62});
    cnf.clauses.push_back({63, 4, 5});
    dpll_test::load(e, cnf);
    ASSERT_TRUE(e.solve());
    EXPECT_TRUE(dpll_test::model_satisfies(e, cnf)) << "every clause keeps a true literal";
    EXPECT_TRUE(e.model_is_good(false));
    EXPECT_EQ(e.get_model_value(0), l_True) << "root-level assignments stay";
    EXPECT_EQ(e.get_model_value(1), l_True);
    EXPECT_EQ(e.get_model_value(2), l_True);
    int undefined = 0;
    for (int v = 0; v < e.num_vars(); ++v) {
      undefined += e.get_model_value(v) == l_Undef;
      // The theories read the assignment the search found.
      EXPECT_NE(e.get_full_model_value(v), l_Undef) << "variable " << v;
      if (e.get_model_value(v) != l_Undef) {
        // Minimisation may only remove values: where the reduced model has one, it equals the
        // value the search found.
        EXPECT_EQ(e.get_full_model_value(v), e.get_model_value(v));
      }
    }
    EXPECT_GT(undefined, 0) << "a loose problem leaves don't-cares";
    EXPECT_EQ(e.get_model_value(e.num_vars()), l_Undef) << "beyond the model";
    // Assumptions that no clause needs stay in the model.
    std::vector<Lit> assume = lits({L(60), L(61), L(62, true)});
    ASSERT_TRUE(e.solve(assume)) << "seed " << seed;
    EXPECT_TRUE(dpll_test::model_satisfies(e, cnf));
    for (Lit a : assume) EXPECT_EQ(e.get_model_value(dpll::var(a)), dpll::sign(a) ? l_False : l_True) << "seed " << seed;
  }
}

TEST(DpllDecisions, PoppedVariablesInTheHeapAreSkipped)
{
  Configuration cfg;
  DpllSolver e(&cfg.dpll, nullptr);
  for (int i = 0; i < 6; ++i) e.new_var();
  e.set_problem_var(5, true);
  // Variables are popped from the top, and the index returned is free for reuse by the next
  // new_var().
  EXPECT_EQ(e.pop_var(), 5);
  EXPECT_EQ(e.pop_var(), 4);
  EXPECT_TRUE(e.in_order_heap(4)) << "popping does not touch the heap";
  std::vector<Lit> c = lits({L(0), L(1)});
  e.add_clause_inplace(c, false, true);
  EXPECT_TRUE(e.solve());
  EXPECT_EQ(e.get_model().size(), 4u);
  // The heap still holds 4 and 5 after their removal; a new variable 4
  // starts clean and is decided like any other.
  int v = e.new_var();
  EXPECT_EQ(v, 4);
  // Index 4 must not inherit the flag or the activity of the variable that had it before.
  EXPECT_FALSE(e.is_problem_var(4));
  EXPECT_EQ(e.var_activity(4), 0.0);
  std::vector<Lit> d = lits({L(4, true)});
  e.add_clause_inplace(d, false, true);
  EXPECT_TRUE(e.solve());
  EXPECT_EQ(e.get_model_value(4), l_False);
  int picked = 0;
  for (Lit p; (p = e.pick_branch_lit()) != dpll::lit_Undef; ++picked) {
    // Variable 5 may still sit in the heap, but num_vars() is 5 by now, so choosing it would fail
    // here.
    ASSERT_LT(dpll::var(p), e.num_vars());
    e.cancel_until(0);
    std::vector<Lit> u = lits({p});
    // The choice is made permanent as a root unit, so each round leaves one variable fewer to
    // pick. The first pick makes 0 false, which forces 1 through (0 1).
    e.add_clause_inplace(u, false, true);
  }
  EXPECT_EQ(picked, 3) << "0, 2 and 3 once each; 1 follows from the clause, 4 is assigned, 5 is gone";
}

TEST(DpllDecisions, PhasesAndPreferredVariables)
{
  for (int initial : {0, 1, 2}) {
    Configuration cfg;
    cfg.dpll.branching_initial_phase = initial;
    cfg.dpll.branching_random_frequency = 0;
    DpllSolver e(&cfg.dpll, nullptr);
    e.new_var();
    Lit p = e.pick_branch_lit();
    // Only setting 1 starts with the positive phase; 0 and 2 both start negative.
    EXPECT_EQ(p, L(0, initial != 1)) << initial;
  }
  Configuration cfg;
  cfg.dpll.branching_random_frequency = 0;
  DpllSolver e(&cfg.dpll, nullptr);
  for (int i = 0; i < 3; ++i) e.new_var();
  e.set_decision_var(2, false);
  e.add_preferred_for_branching(2);
  EXPECT_EQ(e.pick_branch_lit(), L(2, true)) << "a preferred variable is decided even without its flag";
  e.clear_preferred_for_branching();
  EXPECT_EQ(e.pick_branch_lit(), L(0, true));
  // Nothing was assigned after the previous pick, yet 0 is not offered again: a pick takes its
  // variable out of the heap, which is empty at the end.
  EXPECT_EQ(e.pick_branch_lit(), L(1, true));
  EXPECT_EQ(e.pick_branch_lit(), dpll::lit_Undef) << "2 is not a decision variable";
  EXPECT_EQ(e.order_heap_size(), 0u);

  // Invalidated phases and no random polarity: a random decision is positive.
  Configuration rc;
  rc.dpll.branching_random_frequency = 1.0;
  rc.dpll.branching_random_invalidate_phase_cache = true;
  rc.dpll.branching_random_ignore_polarity = false;
  for (int seed = 1; seed <= 6; ++seed) {
    rc.random_seed = seed;
    DpllSolver r(&rc.dpll, nullptr);
    for (int i = 0; i < 8; ++i) r.new_var();
    Lit p = r.pick_branch_lit();
    ASSERT_NE(p, dpll::lit_Undef);
    EXPECT_FALSE(dpll::sign(p)) << seed;
    EXPECT_EQ(r.get_stats().random_decisions, 1u);
  }
}

TEST(DpllDecisions, RandomDecisionsPassOverExemptVariables)
{
  // Every decision would be random with a random polarity; the exempt
  // variables are still decided, by activity, in their saved phase.
  Configuration cfg;
  cfg.dpll.branching_random_frequency = 1.0;
  // With a negative initial phase and no clauses, a true value can only come from a random
  // polarity. That makes a true exempt variable proof of a random decision.
  cfg.dpll.branching_initial_phase = 0;
  int exempt_true = 0, other_true = 0;
  for (int seed = 1; seed <= 8; ++seed) {
    cfg.random_seed = seed;
    DpllSolver e(&cfg.dpll, nullptr);
    for (int i = 0; i < 64; ++i) e.new_var();
    for (int i = 0; i < 64; i += 2) e.set_random_exempt(i);
    ASSERT_TRUE(e.solve());
    for (int i = 0; i < 64; ++i) {
      ASSERT_NE(e.get_model_value(i), l_Undef) << i;
      if (e.get_model_value(i) == l_True) ++(i % 2 ? other_true : exempt_true);
    }
  }
  EXPECT_EQ(exempt_true, 0) << "a random decision took an exempt variable";
  // 32 variables over 8 seeds give 256 random values, about half of them true, so the threshold of
  // 32 leaves a wide margin.
  EXPECT_GT(other_true, 32) << "the other variables are decided at random";
}

TEST(DpllDecisions, GhostsAreSkippedAndComeBack)
{
  Configuration cfg;
  cfg.dpll.ghost_filtering = true;
  cfg.dpll.branching_random_frequency = 0;
  Probe e(&cfg.dpll, nullptr);
  for (int i = 0; i < 3; ++i) e.new_var();
  std::vector<Lit> c = lits({L(0), L(1)});
  e.add_clause_inplace(c, false, true);
  // Variable 2 is in no clause: a ghost, never decided.
  e.set_decision_var(2, true);
  Lit p = e.pick_branch_lit();
  ASSERT_NE(p, dpll::lit_Undef);
  e.new_decision_level();
  e.unchecked_enqueue(p, nullptr);
  ASSERT_EQ(e.propagate(), nullptr);
  // One of 0/1 is decided false, the other is implied; nothing is left.
  EXPECT_EQ(e.pick_branch_lit(), dpll::lit_Undef);
  // Looking for a decision took the ghost out of the heap. It has to be remembered, because after
  // a backtrack its clauses may need it again.
  EXPECT_FALSE(e.in_order_heap(2));
  e.cancel_until(0);
  EXPECT_TRUE(e.in_order_heap(2)) << "a skipped ghost returns at the next backtrack";
  EXPECT_TRUE(e.solve());
}

TEST(DpllRestarts, RestartLineCarriesTheAgility)
{
  LoggedEngine le(2);
  le.cfg.dpll.restart_strategy = 2;
  le.cfg.dpll.restart_initial = 5;
  DpllSolver e(&le.cfg.dpll, nullptr);
  e.set_logger(&le.logger, "DPLL", "");
  dpll_test::load(e, rimsat_test::pigeonhole(6, 5));
  EXPECT_FALSE(e.solve());
  std::istringstream in(le.text.str());
  int lines = 0, nonzero = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("restarting (after ", 0) != 0) continue;
    ++lines;
    std::size_t a = line.find(", with agility ");
    std::size_t u = line.find(" and luby unit ");
    ASSERT_NE(a, std::string::npos) << line;
    ASSERT_NE(u, std::string::npos) << line;
    // ", with agility " is 15 characters long, so this is the text between it and the next label.
    std::string text = line.substr(a + 15, u - a - 15);
    double value = std::stod(text);
    std::ostringstream three;
    three << std::setprecision(3) << value;
    // Printing the parsed value again with precision 3 must give the same text, which shows that
    // the log line itself was written with that precision.
    EXPECT_EQ(text, three.str()) << line;
    int digits = 0;
    bool leading = true;
    for (char ch : text) {
      if (ch == 'e') break;
      // Zeros before the first nonzero digit are not significant: 0.0123 counts as three digits.
      // An exponent ends the count.
      if (ch >= '1' && ch <= '9') leading = false;
      if (ch >= '0' && ch <= '9' && !leading) ++digits;
    }
    EXPECT_LE(digits, 3) << line;
    nonzero += value != 0;
    EXPECT_EQ(line.back(), ')');
  }
  EXPECT_GT(lines, 2);
  EXPECT_GT(nonzero, 0);
  // Equal positions mean that the first restart line is this exact one. Both searches failing
  // would be equal too, but the line count above rules that out.
  EXPECT_EQ(le.text.str().find("restarting (after 0 conflicts, with agility 0 and luby unit 5)\n"),
            le.text.str().find("restarting"));
}

int allocations = 0;
int fail_at = -1;
// True for exactly one allocation, the one whose number, counted from 0, equals fail_at. Raising
// fail_at from round to round fails a different allocation of the same insertion.
bool counting_hook() { return allocations++ == fail_at; }

TEST(DpllClauses, FailedAllocationLeavesTheDatabase)
{
  Cnf cnf = rimsat_test::randomKSat(40, 160, 3, 9);
  bool expect = dpll_test::rimsat_sat(cnf);
  int failures = 0;
  for (int k = 0; k < 4; ++k) {
    Configuration cfg;
    DpllSolver e(&cfg.dpll, nullptr);
    dpll_test::load(e, cnf);
    std::size_t before = e.problem_clauses().size();
    std::vector<Lit> extra = lits({L(1), L(2, true), L(3)});
    allocations = 0;
    fail_at = k;
    // Installed just before the insertion and removed right after it, so neither loading nor
    // solving nor the test framework meets a forced failure.
    alloc_failure_hook = counting_hook;
    bool threw = false;
    try {
      e.add_clause_inplace(extra, false, true);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    alloc_failure_hook = nullptr;
    // No exception means that the insertion makes k or fewer allocations, so there is nothing to
    // check for this k.
    if (!threw) continue;
    ++failures;
    // The failed insertion must leave no half-added clause behind, and the solve that follows
    // still has to give the answer of the original problem.
    EXPECT_EQ(e.problem_clauses().size(), before) << k;
    EXPECT_EQ(e.solve(), expect) << k;
    if (expect) {
      EXPECT_TRUE(dpll_test::model_satisfies(e, cnf));
    }
  }
  EXPECT_GT(failures, 0) << "the clause block itself comes from the failing allocator";
}

}  // namespace
}  // namespace zolv

namespace zolv {
namespace {

TEST(DpllRestarts, LbdQueueWaitsForAHundredLearntClauses)
{
  Configuration cfg;
  cfg.dpll.restart_strategy = 3;
  DpllSolver e(&cfg.dpll, nullptr);
  dpll_test::load(e, rimsat_test::pigeonhole(8, 7));
  EXPECT_FALSE(e.solve());
  std::uint64_t searches = e.get_stats().restarts, conflicts = e.get_stats().conflicts;
  EXPECT_GT(searches, 1u) << "the queue does restart";
  // The first search is not a restart, hence the subtraction: 4 searches mean 3 restarts and need
  // at least 300 conflicts.
  EXPECT_LE((searches - 1) * 100, conflicts) << "each restart needs a full queue of this search's clauses";
}

}  // namespace
}  // namespace zolv
