// Core solver: decisions, clause addition, release, level-0 trimming, the
// restart schedule, limits, assumptions, reduction, the DIMACS writer and
// decisions restricted to a cone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>
#include <string>

#include "cnf_support.h"
#include "rimsat/simp_solver.h"
#include "rimsat/solver.h"
#include "support/test_seed.h"

namespace {

using namespace Rimsat;

// Runs the solver on small hand-made formulas and checks both its answers and its inner state,
// such as decision level, clause lists, counters and generator seed. Clauses are written as signed
// numbers from 1 up and turned into literals here, so 1 becomes variable 0 and -3 the negated
// literal of variable 2. Tests create variables first, then add clauses, then call solve_ or drive
// steps such as pickBranchLit and uncheckedEnqueue by hand. Some larger formulas are checked
// against an independent answer, from brute force or from a second solver without a cone.
Lit L(int x) { return mkLit(std::abs(x) - 1, x < 0); }

bool add(Solver& s, std::initializer_list<int> xs) {
  vec<Lit> v;
  for (int x : xs) v.push(L(x));
  return s.addClause_(v);
}

Solver* withVars(Solver* s, int n) {
  for (int i = 0; i < n; i++) s->newVar();
  return s;
}

TEST(Decisions, SignRules) {
  struct Row {
    lbool default_polarity;
    bool random_polarity;
    // The value is the sign of the literal tried first, so l_True makes the variable false, and
    // l_Undef leaves the choice to the other settings.
    lbool user_polarity_of_1;
    lbool expected_1, expected_2;
  };
  const Row rows[] = {
      {l_Undef, false, l_Undef, l_False, l_False},  // fresh solver: negative first
      {l_False, false, l_Undef, l_True, l_True},    // default false: positive
      {l_True, false, l_Undef, l_False, l_False},
      {l_False, false, l_True, l_False, l_True},    // user polarity true wins
      {l_Undef, true, l_False, l_True, l_Undef},    // user polarity over random
  };
  for (const Row& r : rows) {
    Solver s;
    withVars(&s, 2);
    s.default_polarity = r.default_polarity;
    s.random_polarity = r.random_polarity;
    s.user_polarity[0] = r.user_polarity_of_1;
    ASSERT_TRUE(s.solve_() == l_True);
    EXPECT_TRUE(s.model[0] == r.expected_1);
    if (!(r.expected_2 == l_Undef)) {
      EXPECT_TRUE(s.model[1] == r.expected_2);
    }
  }
}

TEST(Decisions, PreferredVariablesFirstInListOrder) {
  Solver s;
  withVars(&s, 4);
  s.addPreferred(2);
  s.addPreferred(1);
  EXPECT_EQ(var(s.pickBranchLit()), 2);
  s.newDecisionLevel();
  s.uncheckedEnqueue(mkLit(2, true));
  EXPECT_EQ(var(s.pickBranchLit()), 1);
  s.newDecisionLevel();
  s.uncheckedEnqueue(mkLit(1, true));
  // Backtracking undoes 1, then 2: each is first again in its turn.
  s.cancelUntil(1);
  EXPECT_EQ(var(s.pickBranchLit()), 1);
  s.cancelUntil(0);
  EXPECT_EQ(var(s.pickBranchLit()), 2);
  s.clearPreferred();
  EXPECT_EQ(s.preferred.size(), 0);
  s.addPreferred(3);
  EXPECT_EQ(var(s.pickBranchLit()), 3);
}

TEST(Decisions, NonDecisionPreferredVariableSkipsTheRandomDraw) {
  Solver s;
  withVars(&s, 3);
  s.setDecisionVar(0, false);
  s.addPreferred(0);
  // At frequency 1.0 a draw would be sure to pick at random, so an unchanged seed and a zero count
  // show that no draw took place. The entry in the preferred list is enough for that, although
  // variable 0 itself may not be decided on.
  s.random_var_freq = 1.0;
  double seed = s.random_seed;
  Lit p = s.pickBranchLit();
  EXPECT_NE(var(p), 0);
  EXPECT_EQ(s.random_seed, seed);
  EXPECT_EQ(s.random_decision_count, 0u);
}

TEST(Decisions, RandomGeneratorAdvancesOncePerDecisionEvenAtFrequencyZero) {
  Solver s;
  withVars(&s, 3);
  // drand advances the seed it is given by reference, so this copy runs in step with the solver's
  // own seed, one call per decision.
  double expected = s.random_seed;
  for (int i = 0; i < 3; i++) {
    Solver::drand(expected);
    Lit p = s.pickBranchLit();
    ASSERT_NE(p, lit_Undef);
    EXPECT_EQ(s.random_seed, expected);
    s.newDecisionLevel();
    s.uncheckedEnqueue(p);
  }
  // With all three variables assigned there is nothing left to pick, yet this fourth call still
  // moves the seed.
  Solver::drand(expected);
  EXPECT_EQ(s.pickBranchLit(), lit_Undef);
  EXPECT_EQ(s.random_seed, expected);
}

TEST(Decisions, GeneratorSequence) {
  double seed = 91648253;
  double first = Solver::drand(seed);
  // 91648253 * 1389796 mod 2147483647, computed exactly in integers.
  long long expect = (91648253LL * 1389796LL) % 2147483647LL;
  // Exact equality holds because the product, about 1.27e14, lies below 2^53 and so has an exact
  // double.
  EXPECT_EQ(seed, static_cast<double>(expect));
  EXPECT_DOUBLE_EQ(first, static_cast<double>(expect) / 2147483647);
}

TEST(AddClause, Simplifications) {
  struct Row {
    const char* what;
    std::initializer_list<int> clause;
    bool result;
    int stored;
    bool consistent;
  };
  const Row rows[] = {
      {"tautology", {1, -1}, true, 0, true},
      {"duplicates and a false literal leave a unit", {1, 1, -2}, true, 0, true},
      {"satisfied at level 0", {2, 3}, true, 0, true},
      {"stored", {3, 4, 3}, true, 1, true},
      {"only a false literal", {-2}, false, 0, false},
      {"empty", {}, false, 0, false},
  };
  for (const Row& r : rows) {
    Solver s;
    withVars(&s, 4);
    // This makes -2 false at level 0 for every row: {1, 1, -2} shrinks to the unit {1}, {2, 3} is
    // already satisfied, and {-2} shrinks to the empty clause, which makes the solver
    // inconsistent.
    ASSERT_TRUE(add(s, {2}));  // variable 2 true at level 0
    EXPECT_EQ(add(s, r.clause), r.result) << r.what;
    EXPECT_EQ(s.nClauses(), r.stored) << r.what;
    EXPECT_EQ(s.consistent, r.consistent) << r.what;
  }
  Solver s;
  withVars(&s, 2);
  add(s, {2});
  add(s, {1, 1, -2});
  EXPECT_TRUE(s.value(L(1)) == l_True);  // the unit was propagated
}

// The unit 1 forces both 2 and -2, so the contradiction shows at level 0 while the clause is being
// added, before any search.
TEST(AddClause, UnitPropagationConflictMakesInconsistent) {
  Solver s;
  withVars(&s, 2);
  ASSERT_TRUE(add(s, {-1, 2}));
  ASSERT_TRUE(add(s, {-1, -2}));
  EXPECT_FALSE(add(s, {1}));
  EXPECT_FALSE(s.consistent);
  EXPECT_TRUE(s.solve_() == l_False);
  EXPECT_EQ(s.conflict.size(), 0);
}

TEST(ReleaseVar, ReuseAfterSimplificationLastReleasedFirst) {
  Solver s;
  withVars(&s, 4);
  add(s, {1});
  s.releaseVar(L(1));  // assigned: nothing
  EXPECT_EQ(s.released.size(), 0);
  // Releasing an open variable makes the given literal true at level 0 and queues the variable;
  // its index becomes free for newVar once simplify has run.
  s.releaseVar(L(2));
  s.releaseVar(L(-3));
  EXPECT_TRUE(s.value(L(2)) == l_True);
  EXPECT_EQ(s.newVar(), 4);  // not reused before simplification
  ASSERT_TRUE(s.simplify());
  // Indices 1 and 2 were released in that order and come back as 2, then 1. After that the
  // numbering goes on at 5, since 4 was handed out above.
  EXPECT_EQ(s.newVar(), 2);  // variable 3, external -3 released last
  EXPECT_EQ(s.newVar(), 1);
  EXPECT_EQ(s.newVar(), 5);
  EXPECT_TRUE(s.value(2) == l_Undef);
}

TEST(RemoveSatisfied, KeepsTheWatchedPairAndDropsLaterFalseLiterals) {
  Solver s;
  withVars(&s, 5);
  ASSERT_TRUE(add(s, {1, 2, 3, 4}));
  ASSERT_TRUE(add(s, {5, 1}));
  // Assign without propagating, so the watched pair stays false.
  s.uncheckedEnqueue(L(-1));
  s.uncheckedEnqueue(L(-2));
  s.uncheckedEnqueue(L(-3));
  s.uncheckedEnqueue(L(5));
  // {5, 1} is satisfied by 5 and goes. {1, 2, 3, 4} has 1, 2 and 3 false, but its first two
  // positions are the watched ones and must stay, so 3 alone is dropped and {1, 2, 4} is left.
  s.removeSatisfied(s.problem_clauses);
  ASSERT_EQ(s.problem_clauses.size(), 1);
  const Clause& c = s.clause_region[s.problem_clauses[0]];
  ASSERT_EQ(c.size(), 3);
  EXPECT_EQ(c[0], L(1));
  EXPECT_EQ(c[1], L(2));
  EXPECT_EQ(c[2], L(4));
}

TEST(Restarts, LubyAndGeometricAllowances) {
  const int luby[] = {100, 100, 200, 100, 100, 200, 400, 100, 100, 200, 100, 100, 200, 400, 800};
  // The factor runs 1, 1, 2, 1, 1, 2, 4 and so on in powers of the base 2, with k counted from 0;
  // k = 6 gives 4 * 100 = 400.
  for (int k = 0; k < 15; k++) EXPECT_EQ(static_cast<int>(Solver::luby(2, k) * 100), luby[k]) << k;
  Solver s;
  s.luby_restart = false;
  const int geometric[] = {100, 200, 400, 800};
  for (int k = 0; k < 4; k++) EXPECT_EQ(static_cast<int>(std::pow(s.restart_inc, k) * s.restart_first), geometric[k]);
}

TEST(Restarts, EachRestartGetsItsAllowance) {
  // A hard unsatisfiable formula: restart k ends once it has used its
  // allowance (a run of back-to-back conflicts may overshoot it), so a
  // conflict limit at the running sum of n allowances stops in restart n.
  rimsat_test::Cnf cnf = rimsat_test::pigeonhole(9, 8);
  for (bool luby : {true, false}) {
    Solver s;
    s.luby_restart = luby;
    ASSERT_TRUE(rimsat_test::load(s, cnf));
    const int allowances_luby[] = {100, 100, 200, 100, 100, 200, 400};
    const int allowances_geo[] = {100, 200, 400, 800, 1600};
    int n = luby ? 7 : 5;
    uint64_t sum = 0;
    for (int k = 0; k < n; k++) sum += luby ? allowances_luby[k] : allowances_geo[k];
    // The limit is 1200 conflicts for the seven Luby allowances and 3100 for the five geometric
    // ones. The formula has to need more than that, or solve_ would answer l_False instead of
    // giving up.
    s.conflict_limit = static_cast<int64_t>(sum);
    ASSERT_TRUE(s.solve_() == l_Undef);
    EXPECT_EQ(s.restart_count, static_cast<uint64_t>(n)) << (luby ? "luby" : "geometric");
    EXPECT_GE(s.conflict_count, sum);
  }
}

TEST(Limits, ZeroAllowanceAndExhaustedLimitAnswerUndefinedAtLevelZero) {
  rimsat_test::Cnf cnf = rimsat_test::randomKSat(50, 200, 3, 9);
  Solver s;
  ASSERT_TRUE(rimsat_test::load(s, cnf));
  EXPECT_TRUE(s.search(0) == l_Undef);
  EXPECT_EQ(s.decisionLevel(), 0);
  // The limit is compared with the running total of conflicts, not with those of the next call, so
  // setting it to the present count leaves no conflict to spend.
  s.conflict_limit = static_cast<int64_t>(s.conflict_count);
  EXPECT_TRUE(s.solve_() == l_Undef);
  EXPECT_EQ(s.decisionLevel(), 0);
  EXPECT_TRUE(s.consistent);
  EXPECT_EQ(s.model.size(), 0);
  s.budgetOff();
  s.interrupt();
  EXPECT_TRUE(s.solve_() == l_Undef);
  s.clearInterrupt();
  EXPECT_FALSE(s.solve_() == l_Undef);
}

TEST(Assumptions, FinalConflicts) {
  struct Row {
    const char* what;
    std::initializer_list<std::initializer_list<int>> clauses;
    std::initializer_list<int> assumptions;
    // Negated assumptions that cannot hold together. The order counts in the comparison: the
    // negation of the assumption found false comes first.
    std::vector<int> conflict;  // solver literals as external numbers
  };
  // In the chain row, assumption 1 propagates 2, 3 and then -4, so assumption 4 is already false
  // when its turn comes, giving {-4, -1}. In the second row 1 holds at level 0 and is left out,
  // because it does not depend on being assumed.
  const Row rows[] = {
      {"false at level 0", {{-1}}, {1}, {-1}},
      {"true at level 0 costs an empty level", {{1}, {-2, 3}}, {1, 2, -3}, {3, -2}},
      {"chain", {{-1, 2}, {-2, 3}, {-3, -4}}, {1, 4}, {-4, -1}},
      {"unrelated assumption left out", {{-1, -3}}, {1, 2, 3}, {-3, -1}},
  };
  for (const Row& r : rows) {
    Solver s;
    withVars(&s, 4);
    for (auto c : r.clauses) ASSERT_TRUE(add(s, c)) << r.what;
    for (int a : r.assumptions) s.assumptions.push(L(a));
    ASSERT_TRUE(s.solve_() == l_False) << r.what;
    std::vector<int> got;
    for (int i = 0; i < s.conflict.size(); i++) {
      Lit p = s.conflict[i];
      got.push_back(sign(p) ? -(var(p) + 1) : var(p) + 1);
    }
    EXPECT_EQ(got, r.conflict) << r.what;
    EXPECT_TRUE(s.consistent) << r.what;
    EXPECT_EQ(s.decisionLevel(), 0);
  }
}

TEST(Implies, ReportsPropagatedLiterals) {
  Solver s;
  withVars(&s, 4);
  add(s, {-1, 2});
  add(s, {-2, 3});
  vec<Lit> assumps, out;
  assumps.push(L(1));
  ASSERT_TRUE(s.implies(assumps, out));
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(out[0], L(2));
  EXPECT_EQ(out[1], L(3));
  // The unit -3 propagates back to -2 and -1 at level 0, so the assumption 1 is false from the
  // outset.
  add(s, {-3});
  EXPECT_FALSE(s.implies(assumps, out));
  EXPECT_EQ(s.decisionLevel(), 0);
}

TEST(ReduceDB, BinaryAndLockedLearntClausesSurvive) {
  Solver s;
  withVars(&s, 20);
  // Builds a learnt clause without a search: it must be allocated as learnt, put on the learnt
  // list and attached, since reduceDB takes clauses off that list and detaches them again.
  auto learn = [&s](std::initializer_list<int> xs, float act) {
    vec<Lit> v;
    for (int x : xs) v.push(L(x));
    CRef cr = s.clause_region.alloc(v, true);
    s.clause_region[cr].activity() = act;
    s.learnt_clauses.push(cr);
    s.attachClause(cr);
    return cr;
  };
  CRef bin1 = learn({1, 2}, 0);
  CRef bin2 = learn({3, 4}, 0);
  CRef locked = learn({5, 6, 7}, 0);
  for (int i = 0; i < 6; i++) learn({8 + i, 9 + i, 10 + i}, 0);
  // Make `locked` the reason of its first literal.
  s.newDecisionLevel();
  s.uncheckedEnqueue(L(-6));
  s.uncheckedEnqueue(L(-7));
  // With 6 and 7 false the clause really forces 5, its first literal. Dropping it now would leave
  // the assignment of 5 with a dangling reason.
  s.uncheckedEnqueue(L(5), locked);
  s.reduceDB();
  std::vector<CRef> kept(s.learnt_clauses.data(), s.learnt_clauses.data() + s.learnt_clauses.size());
  EXPECT_NE(std::find(kept.begin(), kept.end(), bin1), kept.end());
  EXPECT_NE(std::find(kept.begin(), kept.end(), bin2), kept.end());
  EXPECT_NE(std::find(kept.begin(), kept.end(), locked), kept.end());
  EXPECT_FALSE(s.clause_region[locked].mark() == 1);
  // Every unlocked long clause has zero activity, below the floor: gone.
  EXPECT_EQ(kept.size(), 3u);
  s.cancelUntil(0);
}

TEST(GarbageCollection, FrequentCollectionKeepsAnswersRight) {
  for (uint32_t seed = 40; seed < 46; seed++) {
    rimsat_test::Cnf cnf = rimsat_test::randomKSat(20, 88, 3, seed);
    Solver s;
    // With so small a share of wasted space allowed, almost any removal can trigger a collection,
    // so clause references are relocated again and again during the search.
    s.garbage_frac = 1e-6;
    ASSERT_TRUE(rimsat_test::load(s, cnf));
    lbool r = s.solve_();
    EXPECT_EQ(r == l_True, rimsat_test::bruteForceSat(cnf)) << seed;
    if (r == l_True) {
      EXPECT_TRUE(rimsat_test::satisfiesAll(cnf, rimsat_test::modelOf(s, cnf.vars)));
    }
  }
}

std::string dimacsOf(Solver& s, std::initializer_list<int> assumptions) {
  vec<Lit> a;
  for (int x : assumptions) a.push(L(x));
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  s.toDimacs(out, a);
  // The stream must be closed before buf and len are read, as open_memstream sets them on flush or
  // close. The buffer is then the caller's to free.
  fclose(out);
  std::string text(buf, len);
  free(buf);
  return text;
}

TEST(Dimacs, Output) {
  {
    Solver s;
    withVars(&s, 2);
    add(s, {});
    EXPECT_EQ(dimacsOf(s, {}), "p cnf 1 2\n1 0\n-1 0\n");
  }
  {
    Solver s;
    withVars(&s, 9);
    add(s, {4, -6, 2});
    add(s, {1, 9});
    add(s, {-1, 5, 7});
    add(s, {-9});  // makes 1 true: {1, 9} satisfied, -1 dropped
    // Variables are renumbered in order of first use, clauses before assumptions: the stored {2,
    // 4, -6} gives 1 2 -3, {5, 7} gives 4 5, then 8 becomes 6 and 3 becomes 7. The assumptions are
    // printed first as units, so the header counts two units and two clauses.
    EXPECT_EQ(dimacsOf(s, {-8, 3}), "p cnf 7 4\n-6 0\n7 0\n1 2 -3 0\n4 5 0\n");
  }
}

TEST(Dimacs, UnopenableFileIsReportedNotFatal) {
  Solver s;
  withVars(&s, 1);
  vec<Lit> none;
  testing::internal::CaptureStderr();
  bool ok = s.toDimacs("/nonexistent-dir/out.cnf", none);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, "could not open file /nonexistent-dir/out.cnf\n");
}

// A random circuit of AND gates over free inputs, as Tseitin clauses, with
// extra clauses over the cone of one gate: the shape under which a search
// may decide on the cone alone.
struct Circuit {
  int inputs = 0;
  std::vector<std::array<int, 3>> gates;  // variable, fanin literals
  std::vector<std::vector<int>> clauses;
  std::vector<int> cone;  // variables of the root's cone, root included
  std::vector<int> assumptions;
};

Circuit randomCircuit(uint32_t seed, int inputs, int gates, int extra) {
  std::mt19937 rng(qorvy_test::test_seed(seed));
  Circuit c;
  c.inputs = inputs;
  for (int g = 0; g < gates; g++) {
    const int v = inputs + g + 1;
    auto fanin = [&]() {
      // Fanins come from 1 to v - 1, so the circuit has no cycles and the inputs determine every
      // gate.
      const int x = 1 + static_cast<int>(rng() % static_cast<uint32_t>(v - 1));
      return rng() % 2 ? x : -x;
    };
    const int a = fanin(), b = fanin();
    c.gates.push_back({v, a, b});
    // The first two clauses say that v implies a and b, the third that a and b together imply v. A
    // gate with a equal to -b is simply constant false.
    c.clauses.push_back({-v, a});
    c.clauses.push_back({-v, b});
    c.clauses.push_back({v, -a, -b});
  }
  // The cone of a gate in the first half, so that later gates lie outside.
  const int root = inputs + 1 + static_cast<int>(rng() % static_cast<uint32_t>(gates / 2));
  std::vector<bool> in(static_cast<size_t>(inputs + gates + 1), false);
  std::vector<int> stack{root};
  while (!stack.empty()) {
    const int v = stack.back();
    stack.pop_back();
    // A variable feeding several gates is pushed more than once; skipping it here keeps the cone
    // free of duplicates.
    if (in[static_cast<size_t>(v)]) continue;
    in[static_cast<size_t>(v)] = true;
    c.cone.push_back(v);
    if (v > inputs) {
      const auto& g = c.gates[static_cast<size_t>(v - inputs - 1)];
      stack.push_back(std::abs(g[1]));
      stack.push_back(std::abs(g[2]));
    }
  }
  // These clauses stay within the cone. Clauses on outer gates could rule out a cone assignment,
  // and the cone alone would then no longer decide satisfiability.
  for (int k = 0; k < extra; k++) {
    std::vector<int> cl;
    for (int j = 0; j < 2; j++) {
      const int x = c.cone[rng() % c.cone.size()];
      cl.push_back(rng() % 2 ? x : -x);
    }
    c.clauses.push_back(cl);
  }
  c.assumptions.push_back(rng() % 2 ? root : -root);
  return c;
}

// Whether the clauses with the given literals as units are satisfiable, by
// a fresh solver deciding on everything.
lbool freshAnswer(const Circuit& c, const std::vector<int>& units) {
  Solver s;
  withVars(&s, c.inputs + static_cast<int>(c.gates.size()));
  for (const auto& cl : c.clauses) {
    vec<Lit> v;
    for (int x : cl) v.push(L(x));
    // The result can be ignored because an inconsistent solver answers l_False from solve_.
    s.addClause_(v);
  }
  for (int x : units) s.assumptions.push(L(x));
  return s.solve_();
}

TEST(DecisionCone, AnswersAsAFullSearchAndItsModelExtends) {
  struct Row {
    uint32_t seed;
    int inputs, gates, extra;
    bool eliminate;  // variable elimination first, the cone's inputs frozen
  };
  std::vector<Row> rows;
  for (uint32_t seed = 1; seed <= 60; seed++)
    rows.push_back({seed, 4 + static_cast<int>(seed % 5), 20 + static_cast<int>(seed % 30),
                    static_cast<int>(seed % 4), seed % 3 == 0});
  int left_open = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE("seed " + std::to_string(r.seed));
    const Circuit c = randomCircuit(r.seed, r.inputs, r.gates, r.extra);
    const int n = r.inputs + r.gates;
    SimpSolver s;
    for (int i = 0; i < n; i++) s.newVar();
    for (const auto& cl : c.clauses) {
      vec<Lit> v;
      for (int x : cl) v.push(L(x));
      s.addClause_(v);
    }
    if (r.eliminate) {
      // The root is assumed later, so elimination must not remove it. Other cone variables may
      // still go, which is why the model may leave them open below.
      for (int x : c.assumptions) s.setFrozen(std::abs(x) - 1, true);
      s.eliminate(true);
    }
    vec<Var> cone;
    for (int x : c.cone) cone.push(x - 1);
    // Twice with the cone (learnt clauses of the first search in the
    // second), then once without it.
    for (int round = 0; round < 3; round++) {
      SCOPED_TRACE("round " + std::to_string(round));
      s.assumptions.clear();
      for (int x : c.assumptions) s.assumptions.push(L(x));
      if (round < 2) s.setDecisionCone(cone);
      const lbool got = s.solve_(false, false);
      s.clearDecisionCone();
      const lbool want = freshAnswer(c, c.assumptions);
      ASSERT_TRUE(got == want);
      if (got != l_True) continue;
      // The cone's assignment (what the search left of it after
      // elimination) satisfies every clause when extended by a search
      // that decides freely.
      std::vector<int> units;
      for (int x : c.cone) {
        const lbool v = s.model[x - 1];
        if (v == l_Undef) {
          EXPECT_TRUE(r.eliminate && s.isEliminated(x - 1)) << "cone variable " << x << " left open";
          continue;
        }
        units.push_back(v == l_True ? x : -x);
      }
      EXPECT_TRUE(freshAnswer(c, units) == l_True);
      if (round < 2) {
        for (int v = 1; v <= n; v++) {
          if (s.model[v - 1] == l_Undef && !s.isEliminated(v - 1)) {
            left_open++;
            break;
          }
        }
      }
      // Without the cone, elimination is the one accepted reason for an open variable.
      if (round == 2) {
        for (int v = 1; v <= n; v++) {
          EXPECT_TRUE(s.model[v - 1] != l_Undef || s.isEliminated(v - 1)) << "variable " << v << " open";
        }
      }
    }
  }
  // Gates past the cone stay open in some searches: the cone did restrict.
  EXPECT_GT(left_open, 0);
}


}  // namespace
