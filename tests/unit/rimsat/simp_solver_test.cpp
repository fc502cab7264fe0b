// Simplifying solver: subsumption and strengthening with frozen variables,
// elimination bounds and records, model extension, freezing of
// assumptions, and release after simplification is switched off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "cnf_support.h"
#include "rimsat/simp_solver.h"

namespace {

using namespace Rimsat;

// Maps the signed, 1-based numbers used in these tests to a literal over 0-based variables, so -3
// becomes variable 2 with the sign set. Zero must not be passed: it would give variable -1. Calls
// such as isEliminated(0) or setFrozen(v, true) take the 0-based index instead, so isEliminated(0)
// asks about the variable written as 1 in a clause.
Lit L(int x) { return mkLit(std::abs(x) - 1, x < 0); }

bool add(SimpSolver& s, std::initializer_list<int> xs) {
  vec<Lit> v;
  for (int x : xs) v.push(L(x));
  return s.addClause_(v);
}

// Reads the clause list back in signed form so that it can be compared with a literal expectation.
// Literals are ordered by variable, ignoring sign, and clauses by their signed values, so {2, -4}
// comes before {3, 4}.
std::vector<std::vector<int>> storedClauses(SimpSolver& s) {
  std::vector<std::vector<int>> out;
  for (int i = 0; i < s.problem_clauses.size(); i++) {
    const Clause& c = s.clause_region[s.problem_clauses[i]];
    // Entries marked 1 can still be listed here, and counting them would make a subsumed clause
    // look as if it had survived.
    if (c.mark() == 1) continue;
    std::vector<int> lits;
    for (int j = 0; j < c.size(); j++) lits.push_back(sign(c[j]) ? -(var(c[j]) + 1) : var(c[j]) + 1);
    std::sort(lits.begin(), lits.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
    out.push_back(lits);
  }
  // Propagation reorders literals and clauses carry no meaningful order.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Simplifier, AllFrozenSubsumesAndStrengthensButEliminatesNothing) {
  SimpSolver s;
  // Freezing comes before any clause. Without it elimination could also run; variable 3, for one,
  // occurs with one sign only, and the expected clauses would change.
  for (int i = 0; i < 4; i++) s.setFrozen(s.newVar(), true);
  add(s, {1, 2});
  add(s, {1, 2, 3});      // subsumed by {1, 2}
  // {1, 2} and this clause clash only on variable 1, and their resolvent {2, 4} is contained in
  // this clause, so -1 can be dropped.
  add(s, {-1, 2, 4});     // strengthened to {2, 4}
  ASSERT_TRUE(s.solve_(true, false) == l_True);
  EXPECT_EQ(storedClauses(s), (std::vector<std::vector<int>>{{1, 2}, {2, 4}}));
  EXPECT_EQ(s.eliminated_var_count, 0);
  EXPECT_EQ(s.elim_record.size(), 0);
  EXPECT_TRUE(s.simplification_on);
}

// Variable 1 has positive clauses {1,2}, {1,3} and negative {-1,-2},
// {-1,-3}, {-1,4}; two of its six resolvents are tautologies.
void addFiveClauses(SimpSolver& s) {
  for (int i = 0; i < 4; i++) s.newVar();
  // These are 0-based indexes, so variables 2 to 4 of the clauses are frozen and variable 1 is the
  // sole candidate for elimination.
  for (int v = 1; v < 4; v++) s.setFrozen(v, true);
  add(s, {1, 2});
  add(s, {1, 3});
  add(s, {-1, -2});
  add(s, {-1, -3});
  add(s, {-1, 4});
}

TEST(Simplifier, EliminationRecordsTheSmallerSideThenTheDefault) {
  SimpSolver s;
  addFiveClauses(s);
  ASSERT_TRUE(s.eliminate(false));
  ASSERT_TRUE(s.isEliminated(0));
  EXPECT_EQ(s.eliminated_var_count, 1);
  EXPECT_FALSE(s.decision_var[0]);
  // A literal is encoded as twice its variable index plus one if negative, and each entry ends
  // with its length: {1, 3} gives 0, 4, 2. The positive side is kept because it has two clauses
  // against three. The final 1, 1 is the literal -1 with length 1, making false the default for
  // variable 1.
  const uint32_t expected[] = {0, 2, 2, 0, 4, 2, 1, 1};  // {1,2}, {1,3}, then unit -1
  ASSERT_EQ(s.elim_record.size(), 8);
  for (int i = 0; i < 8; i++) EXPECT_EQ(s.elim_record[i], expected[i]) << i;

  // Elimination has already run by hand, so this solve asks for no simplification. The model must
  // still give the eliminated variable a value that satisfies all five original clauses.
  ASSERT_TRUE(s.solve_(false, false) == l_True);
  rimsat_test::Cnf original;
  original.vars = 4;
  original.clauses = {{1, 2}, {1, 3}, {-1, -2}, {-1, -3}, {-1, 4}};
  EXPECT_TRUE(rimsat_test::satisfiesAll(original, rimsat_test::modelOf(s, 4)));
}

TEST(Simplifier, EliminationBounds) {
  struct Row {
    const char* what;
    int grow;
    int clause_lim;
    int resolvent_length;  // of the one pair in the second scenario
    bool eliminated;
  };
  // Elimination is accepted while the non-tautological resolvents number at most the removed
  // clauses plus grow. The first scenario gives {2, -3}, {2, 4}, {-2, 3} and {3, 4}: 4 against 5 +
  // 0 and 5 - 1 passes, 4 against 5 - 2 does not. The second gives one resolvent for two clauses,
  // so only its length can decide.
  const Row rows[] = {
      {"4 resolvents for 5 clauses", 0, 20, 0, true},
      {"grow -1 still allows 4", -1, 20, 0, true},
      {"grow -2 refuses", -2, 20, 0, false},
      {"resolvent of 21 literals refused", 0, 20, 21, false},
      {"resolvent of 21 literals allowed by cl-lim 21", 0, 21, 21, true},
      {"resolvent of 21 literals allowed without limit", 0, -1, 21, true},
      {"resolvent of 20 literals allowed", 0, 20, 20, true},
  };
  for (const Row& r : rows) {
    SimpSolver s;
    s.grow = r.grow;
    s.clause_lim = r.clause_lim;
    if (r.resolvent_length == 0) {
      addFiveClauses(s);
    } else {
      // {1, 2..k} and {-1, k+1..n} resolve to n - 1 literals.
      int n = r.resolvent_length + 1;
      for (int i = 0; i < n; i++) s.newVar();
      for (int v = 1; v < n; v++) s.setFrozen(v, true);
      vec<Lit> pos, neg;
      pos.push(L(1));
      neg.push(L(-1));
      // For length 21, n is 22: the positive clause takes 2 to 11 and the negative one 12 to 22,
      // leaving 10 + 11 literals after resolving on variable 1.
      for (int v = 2; v <= n; v++) (v <= n / 2 ? pos : neg).push(L(v));
      ASSERT_TRUE(s.addClause_(pos));
      ASSERT_TRUE(s.addClause_(neg));
    }
    // The result is true in the refusing rows as well: it does not tell whether a variable was
    // eliminated, which has to be asked separately.
    ASSERT_TRUE(s.eliminate(false)) << r.what;
    EXPECT_EQ(s.isEliminated(0), r.eliminated) << r.what;
    if (!r.eliminated) {
      EXPECT_EQ(s.elim_record.size(), 0) << r.what;
    }
  }
}

TEST(Simplifier, TautologyIsNeverStored) {
  SimpSolver s;
  for (int i = 0; i < 2; i++) s.newVar();
  EXPECT_TRUE(add(s, {1, -1, 2}));
  EXPECT_EQ(s.nClauses(), 0);
  // A tautology must not leave an entry waiting for the subsumption pass either.
  EXPECT_EQ(s.subsumption_queue.size(), 0);
}

TEST(Simplifier, ModelsOfEliminatedFormulasSatisfyTheOriginal) {
  int eliminated = 0;
  for (uint32_t seed = 1; seed <= 12; seed++) {
    // Odd seeds have 2.5 random clauses per variable and even ones 4, which varies how constrained
    // the formulas are. Every third seed also switches simplification off after its solve.
    rimsat_test::Cnf cnf = rimsat_test::randomKSat(60, seed % 2 ? 150 : 240, 3, seed);
    cnf.clauses.push_back({1, 2});
    cnf.clauses.push_back({-1, 3});
    SimpSolver s;
    ASSERT_TRUE(rimsat_test::load(s, cnf));
    lbool r = s.solve_(true, seed % 3 == 0);
    ASSERT_TRUE(r == l_True || r == l_False);
    eliminated += s.eliminated_var_count;
    if (r == l_True) {
      EXPECT_TRUE(rimsat_test::satisfiesAll(cnf, rimsat_test::modelOf(s, cnf.vars))) << seed;
    }
    // Sixty variables are too many for exhaustive search, so a solver without elimination supplies
    // the reference answer; satisfying models are checked directly as well.
    Rimsat::Solver plain;
    ASSERT_TRUE(rimsat_test::load(plain, cnf));
    EXPECT_EQ(plain.solve_() == l_True, r == l_True) << seed;
  }
  EXPECT_GT(eliminated, 0);  // the loop exercised elimination
}

TEST(Simplifier, StrengtheningBehindTheWatchesKeepsPropagationSound) {
  // Many clauses {x, y, -a, b} strengthened by {a, b}: the removed literal
  // sits behind the two watched ones. Every variable frozen, so only
  // subsumption and strengthening run; then solves under every assumption
  // on four variables must agree with a plain solver, models included.
  for (uint32_t seed = 1; seed <= 6; seed++) {
    rimsat_test::Cnf cnf = rimsat_test::randomKSat(24, 70, 3, seed);
    for (int x = 1; x + 1 <= 20; x += 2) {
      cnf.clauses.push_back({21, 22});
      // With {21, 22} this shrinks to {x, x + 1, 22}. The five-literal clause below lacks 22, so
      // that pair does not shorten it.
      cnf.clauses.push_back({x, x + 1, -21, 22});
      cnf.clauses.push_back({x, -(x + 1), 23, -21, 24});
    }
    SimpSolver s;
    ASSERT_TRUE(rimsat_test::load(s, cnf));
    for (int v = 0; v < s.nVars(); v++) s.setFrozen(v, true);
    Rimsat::Solver plain;
    ASSERT_TRUE(rimsat_test::load(plain, cnf));
    // Bit k picks the sign of variable 21 + k, so bits = 5 assumes 21, -22, 23, -24. When the two
    // low bits are clear, {21, 22} is violated and both solvers must answer unsatisfiable, then
    // still answer the next round correctly.
    for (int bits = 0; bits < 16; bits++) {
      s.assumptions.clear();
      plain.assumptions.clear();
      for (int k = 0; k < 4; k++) {
        Lit a = L((bits >> k & 1) != 0 ? 21 + k : -(21 + k));
        s.assumptions.push(a);
        plain.assumptions.push(a);
      }
      lbool r = s.solve_(true, false);
      EXPECT_EQ(r == l_True, plain.solve_() == l_True) << seed << " " << bits;
      if (r == l_True) {
        EXPECT_TRUE(rimsat_test::satisfiesAll(cnf, rimsat_test::modelOf(s, cnf.vars))) << seed;
      }
    }
  }
}

TEST(Simplifier, StrengtheningAfterASearchKeepsWatchesAndBlockersSound) {
  // A first solve moves watches and leaves blockers anywhere in the
  // clauses; a clause added afterwards strengthens the long ones at
  // watched and unwatched places alike. Solves under every assumption on
  // four variables must agree with a plain solver, models included.
  for (uint32_t seed = 1; seed <= 8; seed++) {
    rimsat_test::Cnf cnf = rimsat_test::randomKSat(30, 100, 3, seed);
    for (int x = 1; x + 2 <= 24; x += 3) cnf.clauses.push_back({x, -(x + 1), x + 2, -25, 26, 27});
    for (int x = 2; x + 2 <= 24; x += 4) cnf.clauses.push_back({-25, x, 28, x + 2});
    SimpSolver s;
    ASSERT_TRUE(rimsat_test::load(s, cnf));
    for (int v = 0; v < s.nVars(); v++) s.setFrozen(v, true);
    Rimsat::Solver plain;
    ASSERT_TRUE(rimsat_test::load(plain, cnf));
    EXPECT_EQ(s.solve_(true, false) == l_True, plain.solve_() == l_True) << seed;
    for (const std::vector<int>& extra : {std::vector<int>{25, 26, 27}, std::vector<int>{25, 28}}) {
      // The formula used for checking models must grow along with both solvers, or a model
      // violating the new clause would pass. {25, 26, 27} removes -25 from the six-literal
      // clauses, and {25, 28} removes it from the four-literal ones.
      cnf.clauses.push_back(extra);
      // Each solver gets its own vector, so nothing one call does to its argument can reach the
      // other.
      vec<Lit> a, b;
      for (int x : extra) {
        a.push(L(x));
        b.push(L(x));
      }
      s.addClause_(a);
      plain.addClause_(b);
    }
    for (int bits = 0; bits < 16; bits++) {
      s.assumptions.clear();
      plain.assumptions.clear();
      for (int k = 0; k < 4; k++) {
        Lit l = L((bits >> k & 1) != 0 ? 25 + k : -(25 + k));
        s.assumptions.push(l);
        plain.assumptions.push(l);
      }
      lbool r = s.solve_(true, false);
      EXPECT_EQ(r == l_True, plain.solve_() == l_True) << seed << " " << bits;
      if (r == l_True) {
        EXPECT_TRUE(rimsat_test::satisfiesAll(cnf, rimsat_test::modelOf(s, cnf.vars))) << seed << " " << bits;
      }
    }
  }
}

TEST(Simplifier, AssumptionsAreFrozenOnlyDuringTheirSolve) {
  SimpSolver s;
  addFiveClauses(s);
  s.assumptions.push(L(1));
  ASSERT_TRUE(s.solve_(true, false) == l_True);
  EXPECT_FALSE(s.isEliminated(0));
  // The assumed variable was protected during the solve only. Afterwards it is unfrozen and back
  // in the elimination heap, which is what lets the second solve, without assumptions, eliminate
  // it.
  EXPECT_FALSE(s.frozen[0]);
  EXPECT_TRUE(s.elim_heap.inHeap(0));
  EXPECT_TRUE(s.model[0] == l_True);
  s.assumptions.clear();
  ASSERT_TRUE(s.solve_(true, false) == l_True);
  EXPECT_TRUE(s.isEliminated(0));
}

TEST(Simplifier, SwitchingOffDropsAbstractionsAndPurgesLater) {
  SimpSolver s;
  addFiveClauses(s);
  ASSERT_TRUE(s.solve_(true, true) == l_True);
  EXPECT_FALSE(s.simplification_on);
  EXPECT_TRUE(s.purge_satisfied);
  EXPECT_FALSE(s.clause_region.problem_abstractions);
  // The limit equals the four variables that existed when simplification was switched off.
  EXPECT_EQ(s.simp_var_limit, 4);
  for (int i = 0; i < s.problem_clauses.size(); i++) EXPECT_FALSE(s.clause_region[s.problem_clauses[i]].has_extra());
  // Simplification cannot come back: the flag is ignored now.
  ASSERT_TRUE(s.solve_(true, false) == l_True);
  EXPECT_FALSE(s.simplification_on);
}

TEST(Simplifier, ReleaseBeforeAndAfterSwitchOff) {
  SimpSolver s;
  for (int i = 0; i < 3; i++) s.newVar();
  ASSERT_TRUE(s.eliminate(true));
  s.releaseVar(L(2));  // made before: only fixed
  Var late = s.newVar();
  s.releaseVar(mkLit(late));
  EXPECT_TRUE(s.value(L(2)) == l_True);
  // A released variable becomes available again only through this call, so it has to come before
  // the newVar that expects the old index.
  ASSERT_TRUE(s.simplify());
  EXPECT_EQ(s.newVar(), late);  // reused
  // Index 4 is a fresh one. Variable index 1, released above but made before the switch-off, is
  // not handed out again.
  EXPECT_EQ(s.newVar(), 4);
}

TEST(Simplifier, ReleasingAFalseLiteralKeepsTheSolverConsistent) {
  SimpSolver s;
  for (int i = 0; i < 2; i++) s.newVar();
  // This fixes variable 1 to false, so the release below asks for the opposite value. That must
  // not be taken as a contradiction in the formula.
  add(s, {-1});
  s.releaseVar(L(1));
  EXPECT_TRUE(s.consistent);
}

TEST(Simplifier, LevelZeroUnitsStrengthenAndRemoveClauses) {
  SimpSolver s;
  for (int i = 0; i < 5; i++) s.setFrozen(s.newVar(), true);
  add(s, {1, 2, 3});
  add(s, {-1, 4, 5});
  add(s, {2, 4});
  // The unit comes last so that the longer clauses are already stored with 1 and -1 in them,
  // leaving the clean-up to eliminate.
  add(s, {1});
  ASSERT_TRUE(s.eliminate(false));
  // {1,2,3} is satisfied (subsumed by the unit), {-1,4,5} loses -1.
  EXPECT_EQ(storedClauses(s), (std::vector<std::vector<int>>{{2, 4}, {4, 5}}));
}

TEST(Simplifier, SubstitutionRewritesEveryOccurrence) {
  SimpSolver s;
  for (int i = 0; i < 4; i++) s.setFrozen(s.newVar(), true);
  add(s, {1, 2});
  add(s, {-1, 3});
  // Replaces 1 by -4 and therefore -1 by 4: {1, 2} becomes {2, -4} and {-1, 3} becomes {3, 4}. The
  // variable is frozen, which does not stop this direct call, and it counts as eliminated
  // afterwards.
  ASSERT_TRUE(s.substitute(0, L(-4)));
  EXPECT_TRUE(s.isEliminated(0));
  EXPECT_EQ(storedClauses(s), (std::vector<std::vector<int>>{{2, -4}, {3, 4}}));
}

}  // namespace
