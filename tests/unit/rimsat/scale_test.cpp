// Answers of the solver at scale: generated and collected CNF files, each
// answer checked against an expectation that does not come from the solver
// (construction, exhaustive search, or the collection's expected status),
// and each model against every clause.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "rimsat/simp_solver.h"
#include "cnf_support.h"
#include "support/shared_data.h"

namespace {

using rimsat_test::Cnf;
using Rimsat::l_False;
using Rimsat::l_True;
using Rimsat::lbool;

enum class Expect { Sat, Unsat, BruteForce };

struct Instance {
  const char* name;
  Cnf (*make)();
  Expect expect;
};

lbool solveSimp(const Cnf& cnf, Rimsat::SimpSolver& s) {
  if (!rimsat_test::load(s, cnf)) return l_False;
  return s.solve_(true, true);
}

void checkAnswer(const Cnf& cnf, lbool got, const Rimsat::Solver& s, bool expect_sat, const std::string& name) {
  ASSERT_TRUE(got == l_True || got == l_False) << name;
  EXPECT_EQ(got == l_True, expect_sat) << name;
  if (got == l_True) {
    ASSERT_GE(s.model.size(), cnf.vars) << name;
    EXPECT_TRUE(rimsat_test::satisfiesAll(cnf, rimsat_test::modelOf(s, cnf.vars))) << name;
  }
}

const Instance kGenerated[] = {
    {"3sat-18-76-a", [] { return rimsat_test::randomKSat(18, 76, 3, 1); }, Expect::BruteForce},
    {"3sat-18-76-b", [] { return rimsat_test::randomKSat(18, 76, 3, 2); }, Expect::BruteForce},
    {"3sat-20-86-c", [] { return rimsat_test::randomKSat(20, 86, 3, 3); }, Expect::BruteForce},
    {"3sat-20-86-d", [] { return rimsat_test::randomKSat(20, 86, 3, 4); }, Expect::BruteForce},
    {"3sat-20-100-e", [] { return rimsat_test::randomKSat(20, 100, 3, 5); }, Expect::BruteForce},
    {"3sat-16-50-f", [] { return rimsat_test::randomKSat(16, 50, 3, 6); }, Expect::BruteForce},
    {"php-5-4", [] { return rimsat_test::pigeonhole(5, 4); }, Expect::Unsat},
    {"php-7-6", [] { return rimsat_test::pigeonhole(7, 6); }, Expect::Unsat},
    {"php-6-6", [] { return rimsat_test::pigeonhole(6, 6); }, Expect::Sat},
    {"php-9-9", [] { return rimsat_test::pigeonhole(9, 9); }, Expect::Sat},
};

TEST(SolverAtScale, GeneratedInstancesAgreeWithIndependentAnswers) {
  for (const Instance& inst : kGenerated) {
    Cnf cnf = inst.make();
    bool expect_sat = inst.expect == Expect::Sat || (inst.expect == Expect::BruteForce && rimsat_test::bruteForceSat(cnf));
    {
      Rimsat::Solver core;
      bool ok = rimsat_test::load(core, cnf);
      lbool got = ok ? core.solve_() : l_False;
      checkAnswer(cnf, got, core, expect_sat, std::string(inst.name) + " (core)");
    }
    {
      Rimsat::SimpSolver simp;
      lbool got = solveSimp(cnf, simp);
      checkAnswer(cnf, got, simp, expect_sat, std::string(inst.name) + " (eliminating)");
    }
  }
}

// Near the satisfiability threshold (ratio 4.26) at sizes beyond exhaustive
// search: every satisfiable answer is checked clause by clause, and the
// eliminating and the plain solver must agree.
TEST(SolverAtScale, ThresholdRandom3SatModelsSatisfyEveryClause) {
  int sat = 0, unsat = 0;
  for (uint32_t seed = 10; seed < 30; seed++) {
    Cnf cnf = rimsat_test::randomKSat(120, 511, 3, seed);
    Rimsat::Solver core;
    ASSERT_TRUE(rimsat_test::load(core, cnf));
    lbool a = core.solve_();
    Rimsat::SimpSolver simp;
    lbool b = solveSimp(cnf, simp);
    ASSERT_TRUE(a == l_True || a == l_False);
    EXPECT_EQ(a == l_True, b == l_True) << "seed " << seed;
    if (a == l_True) {
      sat++;
      EXPECT_TRUE(rimsat_test::satisfiesAll(cnf, rimsat_test::modelOf(core, cnf.vars))) << seed;
    } else {
      unsat++;
    }
    if (b == l_True) {
      EXPECT_TRUE(rimsat_test::satisfiesAll(cnf, rimsat_test::modelOf(simp, cnf.vars))) << seed;
    }
  }
  // Near the threshold both answers occur; a solver answering one way only is broken.
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
}

TEST(SolverAtScale, SameSeedGivesSameConflictCount) {
  Cnf cnf = rimsat_test::randomKSat(150, 639, 3, 77);
  uint64_t conflicts[2];
  for (int run = 0; run < 2; run++) {
    Rimsat::SimpSolver s;
    s.random_polarity = true;
    s.random_var_freq = 0.02;
    s.random_seed = 12345;
    ASSERT_TRUE(rimsat_test::load(s, cnf));
    lbool r = s.solve_(true, false);
    ASSERT_TRUE(r == l_True || r == l_False);
    conflicts[run] = s.conflict_count;
  }
  EXPECT_EQ(conflicts[0], conflicts[1]);
}

// Competition instances, when the collection is present. Only those that
// this build finishes quickly run here; the rest belong to the benchmark.
TEST(SolverAtScale, CompetitionInstancesMatchExpectedStatus) {
  const std::string dir = qorvy_test::shared_data_dir() + "/sat-competition-cnf";
  std::ifstream csv(dir + "/expected.csv");
  if (!csv) GTEST_SKIP() << "no competition instances at " << dir;
  const char* quick[] = {
      "d87714e099c66f0034fb95727fa47ccc-Wallace_Bits_Fast_2.cnf.cnf",
  };
  std::map<std::string, std::string> expected;
  std::string line;
  std::getline(csv, line);
  while (std::getline(csv, line)) {
    std::stringstream fields(line);
    std::string file, status;
    std::getline(fields, file, ',');
    std::getline(fields, status, ',');
    expected[file] = status;
  }
  for (const char* file : quick) {
    ASSERT_TRUE(expected.count(file)) << file;
    Cnf cnf;
    std::string error;
    ASSERT_TRUE(rimsat_test::readDimacs(dir + "/" + file, cnf, error)) << error;
    Rimsat::SimpSolver s;
    lbool got = solveSimp(cnf, s);
    checkAnswer(cnf, got, s, expected[file] == "SATISFIABLE", file);
  }
}

}  // namespace
