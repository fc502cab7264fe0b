// Answers of the engine on generated problems: random 3-SAT near the
// threshold against exhaustive search, pigeonhole formulas of known status,
// and larger random problems against the SAT solver, under every restart
// strategy, every phase-caching mode and two random decision frequencies.
#include <gtest/gtest.h>

#include <string>

#include "dpll_support.h"

namespace {

using dpll_test::Cnf;

struct Instance {
  std::string name;
  Cnf cnf;
  bool sat;  // from construction or exhaustive search, never from a solver
};

std::vector<Instance> instances()
{
  std::vector<Instance> out;
  // The ratio of clauses to variables is 69 / 16, about 4.3, where random 3-SAT gives both
  // answers. Sixteen variables mean at most 65536 assignments, so exhaustive search stays cheap.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Cnf c = rimsat_test::randomKSat(16, 69, 3, seed);
    out.push_back({"3sat-16-69-" + std::to_string(seed), c, rimsat_test::bruteForceSat(c)});
  }
  for (unsigned seed = 7; seed <= 8; ++seed) {
    Cnf c = rimsat_test::randomKSat(18, 77, 3, seed);
    out.push_back({"3sat-18-77-" + std::to_string(seed), c, rimsat_test::bruteForceSat(c)});
  }
  // Five pigeons do not fit in four holes, nor six in five, while five fit in five. The status is
  // therefore known without any search.
  out.push_back({"php-5-4", rimsat_test::pigeonhole(5, 4), false});
  out.push_back({"php-6-5", rimsat_test::pigeonhole(6, 5), false});
  out.push_back({"php-5-5", rimsat_test::pigeonhole(5, 5), true});
  return out;
}

struct Setting {
  int strategy, cache;
  double random_frequency;
};

std::string label(const Setting& s)
{
  return "strategy " + std::to_string(s.strategy) + " cache " + std::to_string(s.cache) + " freq " +
         std::to_string(s.random_frequency);
}

// Sets only these four fields, so a random seed the caller stored earlier in the same
// configuration survives. Call it before building the solver, which is handed a pointer to
// cfg.dpll.
void configure(zolv::Configuration& cfg, const Setting& s)
{
  cfg.dpll.restart_strategy = s.strategy;
  cfg.dpll.branching_cache_phase = s.cache;
  cfg.dpll.branching_random_frequency = s.random_frequency;
  // Short restarts so that every schedule actually restarts on small problems.
  cfg.dpll.restart_initial = 8;
}

TEST(DpllScale, GeneratedProblemsUnderEverySetting)
{
  const std::vector<Instance> all = instances();
  int sat_seen = 0, unsat_seen = 0;
  for (const Instance& inst : all) {
    (inst.sat ? sat_seen : unsat_seen)++;
    // The reference solver is checked against the known answers first, since the larger problems
    // below rely on it alone.
    ASSERT_EQ(dpll_test::rimsat_sat(inst.cnf), inst.sat) << inst.name << ": the SAT solver agrees";
  }
  ASSERT_GT(sat_seen, 0);
  ASSERT_GT(unsat_seen, 0);
  // 4 strategies, 3 cache modes and 2 frequencies make 24 settings, each run on all 11 instances.
  for (int strategy = 0; strategy <= 3; ++strategy)
    for (int cache = 0; cache <= 2; ++cache)
      for (double freq : {0.02, 0.3}) {
        Setting s{strategy, cache, freq};
        for (const Instance& inst : all) {
          // A new configuration and solver for each run keep learnt clauses and saved phases from
          // carrying over. The configuration is declared first so that it outlives the solver
          // pointing into it.
          zolv::Configuration cfg;
          configure(cfg, s);
          zolv::DpllSolver e(&cfg.dpll, nullptr);
          dpll_test::load(e, inst.cnf);
          bool got = e.solve();
          ASSERT_EQ(got, inst.sat) << inst.name << ", " << label(s);
          if (got) {
            // A right answer could still come with a wrong model, so the assignment is checked
            // against the clauses themselves.
            EXPECT_TRUE(dpll_test::model_satisfies(e, inst.cnf)) << inst.name << ", " << label(s);
          }
          // Holds after both answers: solve has to undo its decisions before it returns.
          EXPECT_EQ(e.decision_level(), 0u);
        }
      }
}

TEST(DpllScale, LargerRandomProblemsAgreeWithTheSatSolver)
{
  int sat = 0, unsat = 0;
  for (unsigned seed = 20; seed < 30; ++seed) {
    Cnf c = rimsat_test::randomKSat(90, 383, 3, seed);
    // With 90 variables enumeration is out of reach, so the SAT solver supplies the expected
    // answer, once per seed for all four strategies.
    bool expect = dpll_test::rimsat_sat(c);
    for (int strategy = 0; strategy <= 3; ++strategy) {
      zolv::Configuration cfg;
      cfg.dpll.restart_strategy = strategy;
      cfg.dpll.restart_initial = 50;
      zolv::DpllSolver e(&cfg.dpll, nullptr);
      dpll_test::load(e, c);
      bool got = e.solve();
      ASSERT_EQ(got, expect) << "seed " << seed << " strategy " << strategy;
      if (got) {
        EXPECT_TRUE(dpll_test::model_satisfies(e, c)) << "seed " << seed;
      }
    }
    (expect ? sat : unsat)++;
  }
  // Without both kinds of answer, an engine that always gave the same one could pass.
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
}

TEST(DpllScale, SameSeedSameSearch)
{
  Cnf c = rimsat_test::randomKSat(80, 341, 3, 77);
  for (int strategy = 0; strategy <= 3; ++strategy) {
    std::uint64_t conflicts[2], decisions[2];
    for (int run = 0; run < 2; ++run) {
      zolv::Configuration cfg;
      // Phase caching and random decisions are both switched on, so equal counts also show that
      // the random draws repeat.
      configure(cfg, Setting{strategy, 2, 0.1});
      zolv::DpllSolver e(&cfg.dpll, nullptr);
      dpll_test::load(e, c);
      e.solve();
      conflicts[run] = e.get_stats().conflicts;
      decisions[run] = e.get_stats().decisions;
    }
    // Two runs without a conflict would agree trivially, so the problem must cause some.
    EXPECT_GT(conflicts[0], 0u) << strategy;
    EXPECT_EQ(conflicts[0], conflicts[1]) << strategy;
    EXPECT_EQ(decisions[0], decisions[1]) << strategy;
  }
  // Another seed draws other random decisions.
  std::uint64_t by_seed[2];
  for (int run = 0; run < 2; ++run) {
    zolv::Configuration cfg;
    // The seed sits in the outer configuration and has to be set before the solver is built.
    cfg.random_seed = run == 0 ? 91648253 : 12345;
    configure(cfg, Setting{0, 2, 0.3});
    zolv::DpllSolver e(&cfg.dpll, nullptr);
    dpll_test::load(e, c);
    e.solve();
    // Packs both counts into one number: 5 random decisions and 40 conflicts give 5000055. While
    // conflicts stay below 1000003, different pairs give different numbers.
    by_seed[run] = e.get_stats().random_decisions * 1000003u + e.get_stats().conflicts;
  }
  EXPECT_NE(by_seed[0], by_seed[1]);
}

}  // namespace
