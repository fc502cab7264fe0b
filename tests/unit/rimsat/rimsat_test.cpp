// Flat interface: answers, conflict literals, values, polarity modes,
// argument errors, running out of memory, and an incremental workload
// shaped like bounded model checking checked against exhaustive search.
#include "rimsat/rimsat.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cnf_support.h"
#include "support/test_seed.h"

namespace {

struct Handle {
  RimSat_ptr s = RimSat_Create();
  ~Handle() { RimSat_Delete(s); }
  operator RimSat_ptr() const { return s; }
};

int addClause(RimSat_ptr s, std::vector<int> lits) { return RimSat_Add_Clause(s, lits.data(), static_cast<int>(lits.size())); }

int solveAssume(RimSat_ptr s, std::vector<int> lits) {
  return RimSat_Solve_Assume(s, static_cast<int>(lits.size()), lits.data());
}

std::vector<int> conflictLits(RimSat_ptr s) {
  std::vector<int> out(RimSat_Get_Nof_Conflict_Lits(s));
  RimSat_Get_Conflict_Lits(s, out.data());
  return out;
}

void newVars(RimSat_ptr s, int n) {
  for (int i = 0; i < n; i++) {
    int v = RimSat_New_Variable(s);
    ASSERT_EQ(v, RimSat_Nof_Variables(s));
  }
}

TEST(FlatInterface, PolarityModes) {
  Handle s;
  ASSERT_NE(s.s, nullptr);
  EXPECT_EQ(RimSat_Get_Polarity_Mode(s), 1);
  const int rows[][2] = {{2, 2}, {3, 3}, {0, 0}, {7, 2}, {1, 1}, {-4, 2}};
  for (const auto& r : rows) {
    RimSat_Set_Polarity_Mode(s, r[0]);
    EXPECT_EQ(RimSat_Get_Polarity_Mode(s), r[1]) << r[0];
  }
}

TEST(FlatInterface, FirstValueTriedFollowsTheMode) {
  const int rows[][2] = {{0, 1}, {1, 0}, {2, 0}};
  for (const auto& r : rows) {
    Handle s;
    newVars(s, 3);
    RimSat_Set_Polarity_Mode(s, r[0]);
    ASSERT_EQ(RimSat_Solve(s), 1);
    for (int v = 1; v <= 3; v++) EXPECT_EQ(RimSat_Get_Value(s, v), r[1]) << "mode " << r[0];
  }
}

TEST(FlatInterface, EmptyClauseMakesEverySolveUnsatisfiable) {
  Handle s;
  newVars(s, 2);
  EXPECT_EQ(addClause(s, {}), 0);
  EXPECT_EQ(RimSat_Solve(s), 0);
  EXPECT_EQ(solveAssume(s, {1}), 0);
  EXPECT_EQ(RimSat_Get_Nof_Conflict_Lits(s), 0);
  EXPECT_EQ(addClause(s, {1, 2}), 0);
  EXPECT_EQ(RimSat_simplifyDB(s), 0);
  EXPECT_EQ(RimSat_Get_Error(s), nullptr);  // unsatisfiable is an answer, not a failure
}

TEST(FlatInterface, ClauseAdditionAnswers) {
  struct Row {
    const char* what;
    std::vector<std::vector<int>> before;
    std::vector<int> clause;
    int answer;
    int stored;
  };
  const Row rows[] = {
      {"tautology adds nothing", {}, {1, -1}, 1, 0},
      {"stored", {}, {1, 2, 3}, 1, 1},
      {"unit is an assignment", {}, {2}, 1, 0},
      {"only literal false at level 0", {{-2}}, {2}, 0, 0},
      {"satisfied at level 0", {{3}}, {3, 1}, 1, 0},
  };
  for (const Row& r : rows) {
    Handle s;
    newVars(s, 3);
    for (const auto& c : r.before) ASSERT_EQ(addClause(s, c), 1);
    EXPECT_EQ(addClause(s, r.clause), r.answer) << r.what;
    EXPECT_EQ(RimSat_Nof_Clauses(s), r.stored) << r.what;
  }
}

// A budget ends a hard solve with -1, and only that solve: the handle
// answers afterwards, and the answer without a budget is the pigeonhole's.
TEST(FlatInterface, ConflictBudgetEndsASolveAndKeepsTheHandle) {
  const rimsat_test::Cnf hard = rimsat_test::pigeonhole(8, 7);
  const rimsat_test::Cnf fits = rimsat_test::pigeonhole(4, 4);
  Handle s;
  newVars(s, hard.vars);
  for (const auto& c : hard.clauses) ASSERT_EQ(addClause(s, c), 1);
  EXPECT_EQ(RimSat_Stopped_At_Budget(s), 0);
  const long long start = RimSat_Nof_Conflicts(s);
  for (long long budget : {1LL, 25LL, 300LL}) {
    const long long before = RimSat_Nof_Conflicts(s);
    RimSat_Set_Conflict_Budget(s, budget);
    EXPECT_EQ(RimSat_Solve(s), -1) << budget;
    EXPECT_EQ(RimSat_Stopped_At_Budget(s), 1) << budget;
    EXPECT_GE(RimSat_Nof_Conflicts(s) - before, budget);
    ASSERT_NE(RimSat_Get_Error(s), nullptr);
    EXPECT_NE(std::string(RimSat_Get_Error(s)).find("budget"), std::string::npos);
    // With assumptions too.
    RimSat_Set_Conflict_Budget(s, budget);
    EXPECT_EQ(solveAssume(s, {1}), -1);
    EXPECT_EQ(RimSat_Stopped_At_Budget(s), 1);
  }
  EXPECT_GT(RimSat_Nof_Conflicts(s), start);
  RimSat_Set_Conflict_Budget(s, -7);
  EXPECT_EQ(RimSat_Solve(s), 0);
  EXPECT_EQ(RimSat_Stopped_At_Budget(s), 0);
  EXPECT_EQ(RimSat_Get_Error(s), nullptr);

  // A budget large enough changes no answer; the model satisfies the clauses.
  Handle t;
  newVars(t, fits.vars);
  for (const auto& c : fits.clauses) ASSERT_EQ(addClause(t, c), 1);
  RimSat_Set_Conflict_Budget(t, 1000000);
  ASSERT_EQ(RimSat_Solve(t), 1);
  EXPECT_EQ(RimSat_Stopped_At_Budget(t), 0);
  std::vector<bool> values;
  for (int v = 1; v <= fits.vars; v++) values.push_back(RimSat_Get_Value(t, v) == 1);
  EXPECT_TRUE(rimsat_test::satisfiesAll(fits, values));
}

TEST(FlatInterface, ConflictLiteralsAreTheResponsibleAssumptionsInOrder) {
  Handle s;
  newVars(s, 5);
  ASSERT_EQ(addClause(s, {-3, 5}), 1);
  EXPECT_EQ(solveAssume(s, {3, -5}), 0);
  EXPECT_EQ(conflictLits(s), (std::vector<int>{-5, 3}));
  // The clause set itself is still satisfiable; a new list replaces the old.
  EXPECT_EQ(solveAssume(s, {3}), 1);
  EXPECT_EQ(RimSat_Get_Value(s, 5), 1);
  EXPECT_EQ(RimSat_Get_Nof_Conflict_Lits(s), 0);
  EXPECT_EQ(solveAssume(s, {-5, 1, 3}), 0);
  EXPECT_EQ(conflictLits(s), (std::vector<int>{3, -5}));
}

TEST(FlatInterface, ValuesAndTheirRange) {
  Handle s;
  newVars(s, 3);
  ASSERT_EQ(addClause(s, {1, 2}), 1);
  ASSERT_EQ(addClause(s, {-1, 3}), 1);
  ASSERT_EQ(RimSat_Solve(s), 1);
  for (int v = 1; v <= 3; v++) {
    int value = RimSat_Get_Value(s, v);
    EXPECT_TRUE(value == 0 || value == 1);
  }
  EXPECT_EQ(RimSat_Get_Value(s, 4), -1);
  EXPECT_EQ(RimSat_Get_Value(s, 0), -1);
  ASSERT_EQ(RimSat_New_Variable(s), 4);
  EXPECT_EQ(RimSat_Get_Value(s, 4), -1);  // made after the model
  EXPECT_EQ(solveAssume(s, {-1, -2}), 0);
  for (int v = 1; v <= 4; v++) EXPECT_EQ(RimSat_Get_Value(s, v), -1);  // no model after 0
}

TEST(FlatInterface, PreferredVariableIsDecidedFirst) {
  for (bool prefer : {false, true}) {
    Handle s;
    newVars(s, 2);
    ASSERT_EQ(addClause(s, {1, 2}), 1);
    if (prefer) RimSat_Set_Preferred_Variable(s, 1);  // external 2
    ASSERT_EQ(RimSat_Solve(s), 1);
    // Mode 1 sets the first decided variable false; the clause forces the other.
    EXPECT_EQ(RimSat_Get_Value(s, prefer ? 2 : 1), 0);
    EXPECT_EQ(RimSat_Get_Value(s, prefer ? 1 : 2), 1);
    RimSat_Clear_Preferred_Variables(s);
  }
}

TEST(FlatInterface, RandomModeIsRepeatableForASeed) {
  auto run = [](double seed) {
    Handle s;
    newVars(s, 30);
    RimSat_Set_Random_Seed(s, seed);
    RimSat_Set_Polarity_Mode(s, 3);
    EXPECT_EQ(RimSat_Solve(s), 1);
    std::string bits;
    for (int v = 1; v <= 30; v++) bits += static_cast<char>('0' + RimSat_Get_Value(s, v));
    return bits;
  };
  EXPECT_EQ(run(17), run(17));
  EXPECT_NE(run(17), run(4242));
  // Seeds outside the generator's range still give a model, never a fault.
  for (double seed : {1e300, -5.0, std::nan(""), std::numeric_limits<double>::infinity()}) EXPECT_EQ(run(seed).size(), 30u);
}

TEST(FlatInterface, BadArgumentsAreRefusedWithAMessage) {
  Handle s;
  newVars(s, 2);
  struct Row {
    const char* what;
    std::vector<int> clause;
  };
  const Row rows[] = {{"zero literal", {1, 0}}, {"unknown variable", {3}}, {"most negative int", {-2147483647 - 1}}};
  for (const Row& r : rows) {
    EXPECT_EQ(addClause(s, r.clause), -1) << r.what;
    ASSERT_NE(RimSat_Get_Error(s), nullptr) << r.what;
    EXPECT_NE(std::string(RimSat_Get_Error(s)).find("names no variable"), std::string::npos);
    EXPECT_EQ(solveAssume(s, r.clause), -1) << r.what;
  }
  EXPECT_EQ(RimSat_Add_Clause(s, nullptr, -1), -1);
  RimSat_Set_Preferred_Variable(s, 2);
  EXPECT_NE(RimSat_Get_Error(s), nullptr);
  // A refused call leaves the solver usable.
  EXPECT_EQ(addClause(s, {1, 2}), 1);
  EXPECT_EQ(RimSat_Get_Error(s), nullptr);
  EXPECT_EQ(RimSat_Solve(s), 1);
  RimSat_Delete(nullptr);
  EXPECT_EQ(RimSat_New_Variable(nullptr), -1);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Fills a solver under a 256 MB address-space limit until a call fails;
// exits 0 when the failure was reported as such and the handle is spent.
[[noreturn]] void exhaustMemory() {
  Handle s;
  struct rlimit rl;
  getrlimit(RLIMIT_AS, &rl);
  rl.rlim_cur = 256u << 20;
  setrlimit(RLIMIT_AS, &rl);
  int answer = 1;
  for (int i = 0; i < 200000000 && answer == 1; i++) {
    int v = RimSat_New_Variable(s);
    if (v < 0) {
      answer = v;
      break;
    }
    answer = addClause(s, {v, -(v > 1 ? v - 1 : 1), v > 2 ? v - 2 : 1});
  }
  bool reported = answer == -1 && RimSat_Get_Error(s) != nullptr &&
                  std::string(RimSat_Get_Error(s)).find("out of memory") != std::string::npos;
  bool spent = RimSat_Solve(s) == -1 && RimSat_New_Variable(s) == -1;
  exit(reported && spent ? 0 : 1);
}

// Memory exhaustion inside the solver comes back as -1 with a message
// instead of ending the process mid-command.
TEST(FlatInterface, RunningOutOfMemoryIsReported) {
  if (kAddressSanitizer) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  EXPECT_EXIT(exhaustMemory(), testing::ExitedWithCode(0), "");
}

// Clause groups over selector variables, solved under assumptions, then
// dropped or made permanent, as bounded model checking uses them. Every
// answer is checked by exhaustive search over the active clauses, models
// against those clauses, and conflict literals for being a failing subset
// of the assumptions.
TEST(FlatInterface, IncrementalGroupWorkloadStaysCorrect) {
  const int kVars = 12;
  std::mt19937 rng(qorvy_test::test_seed(2024));
  for (int round = 0; round < 6; round++) {
    Handle s;
    newVars(s, kVars);
    rimsat_test::Cnf permanent;
    permanent.vars = kVars;
    struct Group {
      int selector;
      std::vector<std::vector<int>> clauses;
    };
    std::vector<Group> groups;
    auto randomClause = [&rng]() {
      std::vector<int> c;
      int len = 2 + static_cast<int>(rng() % 2);
      while (static_cast<int>(c.size()) < len) {
        int v = 1 + static_cast<int>(rng() % kVars);
        bool dup = false;
        for (int x : c) dup |= std::abs(x) == v;
        if (!dup) c.push_back(rng() & 1 ? v : -v);
      }
      return c;
    };
    bool inconsistent = false;
    for (int step = 0; step < 25 && !inconsistent; step++) {
      // A new group for this step (like one more unrolling), plus a few
      // permanent clauses now and then.
      Group g{RimSat_New_Variable(s), {}};
      int n = 2 + static_cast<int>(rng() % 4);
      for (int i = 0; i < n; i++) {
        std::vector<int> c = randomClause();
        g.clauses.push_back(c);
        c.push_back(g.selector);
        ASSERT_EQ(addClause(s, c), 1);
      }
      groups.push_back(g);
      if (rng() % 3 == 0) {
        std::vector<int> c = randomClause();
        permanent.clauses.push_back(c);
        int r = addClause(s, c);
        ASSERT_NE(r, -1);
        if (r == 0) inconsistent = true;
      }
      // Drop or make permanent an old group now and then.
      if (groups.size() > 3 && rng() % 2 == 0) {
        size_t victim = rng() % (groups.size() - 1);
        Group old = groups[victim];
        groups.erase(groups.begin() + static_cast<long>(victim));
        if (rng() % 2 == 0) {
          ASSERT_NE(addClause(s, {old.selector}), -1);
        } else {
          for (auto& c : old.clauses) permanent.clauses.push_back(c);
          int r = addClause(s, {-old.selector});
          ASSERT_NE(r, -1);
          ASSERT_NE(RimSat_simplifyDB(s), -1);
          if (r == 0) inconsistent = true;
        }
      }

      // Solve with every live group on, plus two literal assumptions.
      std::vector<int> assumptions;
      rimsat_test::Cnf active = permanent;
      for (const Group& gr : groups) {
        assumptions.push_back(-gr.selector);
        for (const auto& c : gr.clauses) active.clauses.push_back(c);
      }
      std::vector<int> literal_assumptions;
      for (int k = 0; k < 2; k++) {
        int v = 1 + static_cast<int>(rng() % kVars);
        literal_assumptions.push_back(rng() & 1 ? v : -v);
      }
      std::shuffle(assumptions.begin(), assumptions.end(), rng);
      for (int a : literal_assumptions) assumptions.insert(assumptions.begin() + static_cast<long>(rng() % (assumptions.size() + 1)), a);
      rimsat_test::Cnf query = active;
      for (int a : literal_assumptions) query.clauses.push_back({a});
      bool expected = rimsat_test::bruteForceSat(query);

      int got = solveAssume(s, assumptions);
      ASSERT_NE(got, -1) << RimSat_Get_Error(s);
      ASSERT_EQ(got == 1, expected) << "round " << round << " step " << step;
      if (got == 1) {
        std::vector<bool> values(kVars);
        for (int v = 1; v <= kVars; v++) {
          int value = RimSat_Get_Value(s, v);
          ASSERT_TRUE(value == 0 || value == 1);
          values[v - 1] = value == 1;
        }
        EXPECT_TRUE(rimsat_test::satisfiesAll(query, values));
      } else {
        std::vector<int> conflict = conflictLits(s);
        rimsat_test::Cnf core = permanent;
        for (int l : conflict) {
          ASSERT_NE(std::find(assumptions.begin(), assumptions.end(), l), assumptions.end()) << l;
          for (const Group& gr : groups)
            if (l == -gr.selector)
              for (const auto& c : gr.clauses) core.clauses.push_back(c);
          if (std::abs(l) <= kVars) core.clauses.push_back({l});
        }
        EXPECT_FALSE(rimsat_test::bruteForceSat(core)) << "conflict literals do not fail on their own";
        // Permanent clauses unsatisfiable by themselves: a later clause may
        // be answered 0 (the solve may have found it at level 0); the round
        // ends.
        if (!rimsat_test::bruteForceSat(permanent)) {
          ASSERT_NE(addClause(s, randomClause()), -1);
          inconsistent = true;
        }
      }
    }
  }
}

}  // namespace
