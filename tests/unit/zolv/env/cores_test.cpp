// Unsat cores of the environment: proof-based and through an external
// extractor (selector literals over the built-in SAT solver). Every core is
// checked unsatisfiable by a fresh environment and, where installed, by z3
// on that environment's SMT-LIB 2 dump; the core store's rules form a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "env_support.h"
#include "rimsat/rimsat.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/proof/unsatcore.h"

namespace {

using zolv::Configuration;
using zolv::Environment;
using zolv::Term;
using zolv::TermManager;

// Each inner vector is one clause of nonzero literals in DIMACS style: variables count from 1, a
// minus sign negates, and an empty clause is false.
typedef std::vector<std::vector<int>> Cnf;

// A term manager with the simplifier of an environment of its own.
struct Terms {
  // The members initialize in this order, and it matters: owner takes the address of cfg, and m
  // refers to the manager that owner hands out. A Terms object therefore has to outlive the
  // environments built on m, which is why the tests declare it before them.
  Configuration cfg;
  Environment owner{&cfg};
  TermManager& m = *owner.get_term_manager();
};

// Mode 1 reads cores off a recorded proof. Mode 2 keeps the theory lemmas, so that they can go to
// an external extractor, and yields a core only after set_external_core_extractor has been called
// on the environment.
Configuration core_config(int mode, bool shallow = false)
{
  Configuration c;
  c.unsat_core_generation = mode;
  c.preprocessor.toplevel_propagation = false;
  if (mode == 1) c.proof_generation = true;
  if (mode == 2) c.dpll.store_tlemmas = true;
  c.shallow_incrementality = shallow;
  return c;
}

// Places holes + 1 pigeons into the given number of holes, which is unsatisfiable for one hole or
// more. With 3 holes there are 12 variables, 4 clauses giving each pigeon a hole and 3 * 6 = 18
// clauses keeping pairs apart, 22 in all.
Cnf pigeonhole(int holes)
{
  Cnf cnf;
  // Numbers run from 1 to holes * (holes + 1) without gaps, because 0 cannot carry a sign. With 3
  // holes, pigeon 3 in hole 2 is 3 * 3 + 2 + 1 = 12, the last one.
  auto var = [holes](int p, int h) { return p * holes + h + 1; };
  for (int p = 0; p <= holes; ++p) {
    std::vector<int> c;
    for (int h = 0; h < holes; ++h) c.push_back(var(p, h));
    cnf.push_back(c);
  }
  // No two pigeons share a hole: one binary clause for each hole and each pair p < q.
  for (int h = 0; h < holes; ++h)
    for (int p = 0; p <= holes; ++p)
      for (int q = p + 1; q <= holes; ++q) cnf.push_back({-var(p, h), -var(q, h)});
  return cnf;
}

// Needs vars to be at least 3, since a clause is redrawn until it has three different variables
// and would otherwise loop forever.
Cnf random_3sat(std::mt19937& rng, int vars, int clauses)
{
  Cnf cnf;
  std::uniform_int_distribution<int> v(1, vars);
  for (int i = 0; i < clauses; ++i) {
    std::vector<int> c;
    while (c.size() < 3) {
      int x = v(rng);
      // Both signs are looked up, so a clause neither repeats a literal nor holds a variable
      // together with its negation, which would make it true.
      if (std::find(c.begin(), c.end(), x) != c.end() || std::find(c.begin(), c.end(), -x) != c.end()) continue;
      c.push_back(std::bernoulli_distribution(0.5)(rng) ? x : -x);
    }
    cnf.push_back(c);
  }
  return cnf;
}

// Serves as an oracle independent of the environment under test. The variables are created before
// any clause mentions them, so vars must cover the largest number in cnf.
bool rimsat_unsat(const Cnf& cnf, int vars)
{
  RimSat_ptr s = RimSat_Create();
  for (int i = 0; i < vars; ++i) RimSat_New_Variable(s);
  for (const auto& c : cnf) RimSat_Add_Clause(s, c.data(), static_cast<int>(c.size()));
  int r = RimSat_Solve(s);
  RimSat_Delete(s);
  return r == 0;
}

// The clauses as disjunctions over constants x1, x2, ...
std::vector<const Term*> clause_terms(TermManager* m, const Cnf& cnf, int vars)
{
  // One constant more than needed, so that the 1-based variable l can index the vector directly;
  // x[0] stays unused.
  std::vector<const Term*> x = env_test::bool_constants(m, vars + 1, "x");
  std::vector<const Term*> out;
  for (const auto& c : cnf) {
    const Term* t = nullptr;
    for (int l : c) {
      const Term* a = l > 0 ? x[static_cast<std::size_t>(l)] : m->make_not(x[static_cast<std::size_t>(-l)]);
      t = t ? m->make_or(t, a) : a;
    }
    // A clause without literals leaves t null and has to become false, since the empty disjunction
    // holds in no model.
    out.push_back(t ? t : m->make_false());
  }
  return out;
}

// The extractor of the tests: one selector per group, group 0 always in,
// the failed selectors of a solve under all of them.
struct SelectorExtractor : zolv::BooleanUnsatCoreExtractor {
  // Input of the latest call, copied before anything can fail, so that a test can inspect the
  // clauses and groups the store handed over.
  Cnf seen_clauses;
  std::vector<int> seen_groups;
  int calls = 0;
  // Makes the call report failure after its input has been recorded, without solving.
  bool fail = false;
  // Edits a finished result just before it is returned, which lets a test feed invalid or extra
  // group numbers to the store.
  std::function<void(std::vector<int>&)> tamper;

  // Group g gets the selector variable max_var + g, and its clauses get the negated selector, so
  // they bind only while the selector is assumed. With max_var 3, clause {-3, 2} of group 2
  // becomes {-3, 2, -5}; if 5 is among the failed assumptions, 5 - 3 = 2 is reported as a core
  // group.
  bool operator()(const std::vector<std::vector<int>>& clauses, const std::vector<int>& groups,
                  std::vector<int>& result) override
  {
    ++calls;
    seen_clauses = clauses;
    seen_groups = groups;
    if (fail) return false;
    int max_var = 0, max_group = 0;
    for (const auto& c : clauses)
      for (int l : c) max_var = std::max(max_var, std::abs(l));
    for (int g : groups) max_group = std::max(max_group, g);
    RimSat_ptr s = RimSat_Create();
    for (int i = 0; i < max_var + max_group; ++i) RimSat_New_Variable(s);
    // Set when group 0 contains an empty clause: the input is then unsatisfiable without any
    // group, and the result stays empty. An empty clause of a positive group does not count,
    // because its negated selector makes it a unit clause.
    bool trivially = false;
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      std::vector<int> c = clauses[i];
      if (groups[i] > 0) c.push_back(-(max_var + groups[i]));
      if (c.empty()) trivially = true;
      else RimSat_Add_Clause(s, c.data(), static_cast<int>(c.size()));
    }
    std::vector<int> assume;
    // All positive groups are assumed at once, so an unsatisfiable answer comes with the subset of
    // selectors that was used. That subset need not be minimal.
    for (int g = 1; g <= max_group; ++g) assume.push_back(max_var + g);
    int r = trivially ? 0 : RimSat_Solve_Assume(s, static_cast<int>(assume.size()), assume.data());
    result.clear();
    // The conflict literals belong to the solver, so they are copied out before it is deleted.
    // Taking the absolute value below makes the mapping back to groups independent of the sign
    // they are reported with.
    if (r == 0 && !trivially) {
      std::vector<int> failed(static_cast<std::size_t>(RimSat_Get_Nof_Conflict_Lits(s)));
      RimSat_Get_Conflict_Lits(s, failed.data());
      for (int l : failed) result.push_back(std::abs(l) - max_var);
    }
    RimSat_Delete(s);
    // A satisfiable answer means there is no core to give, which is reported as failure and leaves
    // tamper uncalled.
    if (r != 0 && !trivially) return false;
    if (tamper) tamper(result);
    return true;
  }
};

// Errors thrown while the iterators are obtained pass through to the caller, and the failure tests
// rely on that.
std::vector<const Term*> core_of(Environment& env)
{
  std::vector<const Term*> out;
  for (auto it = env.unsat_core_begin(), end = env.unsat_core_end(); it != end; ++it) out.push_back(*it);
  return out;
}

// A fresh environment without cores says unsatisfiable, and so does z3 on
// its SMT-LIB 2 dump (at the end of the test).
void expect_unsat_core(TermManager* m, const std::vector<const Term*>& core, const std::string& what)
{
  // The fresh environment has default options but shares the term manager, so the core's terms can
  // be asserted as they are.
  Configuration plain;
  Environment fresh(&plain, m);
  for (const Term* f : core) fresh.assert_formula(f);
  EXPECT_EQ(fresh.check(), 0) << what << ": the core is satisfiable";
  env_test::peer_batch().add(fresh, "unsat", what + ": z3 on the core");
}

void expect_subset(const std::vector<const Term*>& core, const std::vector<const Term*>& asserted, const std::string& what)
{
  // Terms are compared by pointer: the core has to return the very terms that were passed to
  // assert_formula, not rebuilt or simplified ones.
  for (const Term* f : core)
    EXPECT_NE(std::find(asserted.begin(), asserted.end(), f), asserted.end()) << what << ": a core formula not asserted";
}

TEST(EnvCores, RandomUnsatisfiableProblemsGiveUnsatisfiableCores)
{
  // Declared first, so its destructor runs after the environments of all rounds are gone.
  env_test::PeerAtEnd peer;
  std::mt19937 rng(env_test::sweep_seed(88));
  int checked = 0;
  for (int round = 0; round < 24; ++round) {
    Cnf cnf;
    int vars;
    // Rounds 0, 6, 12 and 18 are pigeonhole problems with 3, 4, 3 and 4 holes, hence 12 or 20
    // variables; the others are random.
    if (round % 6 == 0) {
      int holes = 3 + (round / 6) % 2;
      cnf = pigeonhole(holes);
      vars = holes * (holes + 1);
    } else {
      vars = 10 + round % 5;
      // Six clauses per variable lie well above the threshold of about 4.3 where random 3-SAT
      // turns mostly unsatisfiable, so few redraws are expected before the oracle accepts one.
      do cnf = random_3sat(rng, vars, vars * 6);
      while (!rimsat_unsat(cnf, vars));
    }
    for (int mode : {1, 2}) {
      for (bool shallow : {false, true}) {
        std::string what = "round " + std::to_string(round) + " mode " + std::to_string(mode) +
                           (shallow ? " shallow" : "");
        Terms terms;
    TermManager& m = terms.m;
        std::vector<const Term*> clauses = clause_terms(&m, cnf, vars);
        Configuration cfg = core_config(mode, shallow);
        // Cores from the simplified proof as well.
        cfg.dpll.proof_simplification = round % 2 == 1;
        Environment env(&cfg, &m);
        SelectorExtractor extractor;
        if (mode == 2) env.set_external_core_extractor(&extractor);
        // Some clauses in groups (one formula per group of clauses), some
        // asserted twice, a push/pop of distracting formulas in between.
        std::size_t group = 1 + static_cast<std::size_t>(round % 3);
        // Holds only what stays asserted at the base level. The negations pushed below are left
        // out, so the subset check also catches a popped formula that turns up in a core.
        std::vector<const Term*> asserted;
        std::size_t i = 0;
        while (i < clauses.size()) {
          const Term* f = clauses[i++];
          // Joins up to group clauses into one formula; the last formula may hold fewer when the
          // clauses run out.
          for (std::size_t k = 1; k < group && i < clauses.size(); ++k) f = m.make_and(f, clauses[i++]);
          env.assert_formula(f);
          asserted.push_back(f);
          // With one clause per formula, i = 7 repeats f and then pushes and pops its negation,
          // while i = 14 also solves in between. The later core must be unaffected by both kinds
          // of detour.
          if (i % 7 == 0) {
            env.assert_formula(f);
            env.push_backtrack_point();
            env.assert_formula(m.make_not(f));
            // f and its negation are both asserted here, so the answer is unsatisfiable whatever
            // the clauses so far say.
            if (i % 14 == 0) {
              ASSERT_EQ(env.check(), 0) << what;
            }
            env.pop_backtrack_point();
          }
        }
        ASSERT_EQ(env.check(), 0) << what;
        std::vector<const Term*> core = core_of(env);
        EXPECT_FALSE(core.empty()) << what;
        expect_subset(core, asserted, what);
        expect_unsat_core(&m, core, what);
        if (mode == 2) {
          // Shows that the core really came through the extractor; the bound leaves open how often
          // the store asks for one core.
          EXPECT_GE(extractor.calls, 1) << what;
        }
        ++checked;
      }
    }
  }
  // 24 rounds, two modes and two shallow settings make 96 runs. A fatal assertion that ends the
  // test early does not reach this line.
  EXPECT_EQ(checked, 96);
}

// Random Boolean formulas (not clauses), one assertion each.
TEST(EnvCores, RandomFormulasGiveUnsatisfiableCores)
{
  env_test::PeerAtEnd peer;
  int unsat = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    Terms terms;
    TermManager& m = terms.m;
    std::vector<const Term*> atoms = env_test::bool_constants(&m, 5);
    env_test::FormulaGen gen(&m, atoms, env_test::sweep_seed(seed));
    std::vector<const Term*> fs;
    for (int i = 0; i < 10; ++i) fs.push_back(gen.formula(3));
    for (int mode : {1, 2}) {
      Configuration cfg = core_config(mode);
      Environment env(&cfg, &m);
      SelectorExtractor extractor;
      if (mode == 2) env.set_external_core_extractor(&extractor);
      for (const Term* f : fs) env.assert_formula(f);
      // A satisfiable set has no core to test, so that mode of the seed is skipped.
      if (env.check() != 0) continue;
      ++unsat;
      std::vector<const Term*> core = core_of(env);
      expect_subset(core, fs, "seed " + std::to_string(seed));
      expect_unsat_core(&m, core, "seed " + std::to_string(seed));
    }
  }
  // Guards against a sweep that passes because nearly all seeds were skipped. The two modes count
  // separately, so one seed can add two.
  EXPECT_GT(unsat, 10);
}

// A formula asserted, then again above a backtrack point that is popped:
// the first assertion keeps its clauses, and the core still has it.
TEST(EnvCores, RepeatedFormulaKeepsItsClausesAfterThePopOfTheRepeat)
{
  env_test::PeerAtEnd peer;
  for (int mode : {1, 2}) {
    Terms terms;
    TermManager& m = terms.m;
    std::vector<const Term*> x = env_test::bool_constants(&m, 2, "p");
    // f is equivalent to x[0] but only through both of its clauses: with either one lost, adding
    // the negation of x[0] would be satisfiable.
    const Term* f = m.make_and(m.make_or(x[0], x[1]), m.make_or(x[0], m.make_not(x[1])));
    Configuration cfg = core_config(mode);
    Environment env(&cfg, &m);
    SelectorExtractor extractor;
    if (mode == 2) env.set_external_core_extractor(&extractor);
    env.assert_formula(f);
    env.push_backtrack_point();
    // The same term again, one level up. If its clauses were now charged to this repeat, the pop
    // would take them away from the first assertion.
    env.assert_formula(f);
    ASSERT_EQ(env.check(), 1);
    env.pop_backtrack_point();
    env.assert_formula(m.make_not(x[0]));
    ASSERT_EQ(env.check(), 0);
    std::vector<const Term*> core = core_of(env);
    // The negation of x[0] is satisfiable by itself, so a correct core cannot do without f.
    EXPECT_NE(std::find(core.begin(), core.end(), f), core.end()) << "mode " << mode;
    expect_unsat_core(&m, core, "mode " + std::to_string(mode));
  }
}

TEST(EnvCores, StoreRules)
{
  struct Row {
    const char* name;
    std::function<void(TermManager&, Environment&, SelectorExtractor&, const std::vector<const Term*>&)> run;
  };
  // Compares as sets, so the order of a core and repeated entries do not matter.
  const auto expect_core = [](Environment& env, std::set<const Term*> want, const char* name) {
    std::vector<const Term*> core = core_of(env);
    EXPECT_EQ(std::set<const Term*>(core.begin(), core.end()), want) << name;
  };
  const Row rows[] = {
      {"false asserted is the core alone",
       [&](TermManager& m, Environment& env, SelectorExtractor&, const std::vector<const Term*>& p) {
         // p[0] and its negation conflict as well, yet the expected core is false alone, although
         // it is asserted between the two.
         env.assert_formula(p[0]);
         env.assert_formula(m.make_false());
         env.assert_formula(m.make_not(p[0]));
         ASSERT_EQ(env.check(), 0);
         expect_core(env, {m.make_false()}, "false");
       }},
      {"a formula simplified to false is the core alone",
       [&](TermManager& m, Environment& env, SelectorExtractor&, const std::vector<const Term*>& p) {
         // The manager may fold this conjunction to false at once or keep it as a term; the final
         // comparison accepts the matching result in either case.
         const Term* contra = m.make_and(p[1], m.make_not(p[1]));
         env.assert_formula(p[0]);
         env.assert_formula(m.make_not(p[0]));
         env.assert_formula(contra);
         ASSERT_EQ(env.check(), 0);
         std::vector<const Term*> core = core_of(env);
         ASSERT_EQ(core.size(), 1u);
         EXPECT_EQ(core[0], contra == m.make_false() ? m.make_false() : contra);
       }},
      {"the trivial core survives a pop above it and goes with its own",
       [&](TermManager& m, Environment& env, SelectorExtractor&, const std::vector<const Term*>& p) {
         env.assert_formula(p[0]);
         env.push_backtrack_point();
         env.assert_formula(m.make_false());
         ASSERT_EQ(env.check(), 0);
         // The core belongs to the level where false was asserted. Removing the level opened here
         // must leave it in place, while the second pop below removes it.
         env.push_backtrack_point();
         env.assert_formula(p[1]);
         ASSERT_EQ(env.check(), 0);
         env.pop_backtrack_point();
         expect_core(env, {m.make_false()}, "after the pop above");
         env.pop_backtrack_point();
         // Only p[0] is left at this point, so the conflict has to be built anew and the core must
         // come from an ordinary check.
         env.assert_formula(m.make_not(p[0]));
         ASSERT_EQ(env.check(), 0);
         expect_core(env, {p[0], m.make_not(p[0])}, "after the pop of its level");
       }},
      {"a formula without clauses is never in the core",
       [&](TermManager& m, Environment& env, SelectorExtractor&, const std::vector<const Term*>& p) {
         // Holds under every assignment, so it contributes nothing to the conflict.
         const Term* valid = m.make_or(p[2], m.make_not(p[2]));
         env.assert_formula(valid);
         env.assert_formula(p[0]);
         env.assert_formula(m.make_or(m.make_not(p[0]), p[1]));
         env.assert_formula(m.make_not(p[1]));
         ASSERT_EQ(env.check(), 0);
         std::vector<const Term*> core = core_of(env);
         EXPECT_EQ(std::find(core.begin(), core.end(), valid), core.end());
         // The remaining formulas are p[0], p[0] implies p[1], and not p[1]. Dropping one of them
         // makes the rest satisfiable, so the core has to hold all three.
         EXPECT_EQ(core.size(), 3u);
       }},
  };
  for (const Row& r : rows) {
    for (int mode : {1, 2}) {
      // Every row and mode starts from its own manager and environment, so no assertion or stored
      // core carries over.
      Terms terms;
    TermManager& m = terms.m;
      std::vector<const Term*> p = env_test::bool_constants(&m, 3, "q");
      Configuration cfg = core_config(mode);
      Environment env(&cfg, &m);
      SelectorExtractor extractor;
      if (mode == 2) env.set_external_core_extractor(&extractor);
      // The rows run as lambdas, where a failed ASSERT leaves only the lambda and the loop goes
      // on; the trace tells which row and mode it came from.
      SCOPED_TRACE(std::string(r.name) + ", mode " + std::to_string(mode));
      r.run(m, env, extractor, p);
    }
  }
}

// Failures are reported at every request, not only the first.
TEST(EnvCores, FailuresAreReportedAgain)
{
  Terms terms;
  TermManager& m = terms.m;
  std::vector<const Term*> p = env_test::bool_constants(&m, 2, "r");
  // A null setup means that no extractor is registered. The sat flag leaves out the two negations,
  // so the check answers satisfiable.
  struct Row {
    int mode;
    std::function<void(SelectorExtractor&)> setup;
    bool sat;
    const char* message;
  };
  const Row rows[] = {
      {1, nullptr, true, "no unsatisfiability proof, impossible to compute unsat core"},
      {2, nullptr, false, "no unsatisfiability proof, impossible to compute unsat core"},
      {2, [](SelectorExtractor& x) { x.fail = true; }, false, "failure in computing unsat core with external extractor"},
      {2, [](SelectorExtractor& x) { x.tamper = [](std::vector<int>& r) { r.push_back(4); }; }, false,
       "failure in computing unsat core with external extractor"},
      {2, [](SelectorExtractor& x) { x.tamper = [](std::vector<int>& r) { r.push_back(-1); }; }, false,
       "failure in computing unsat core with external extractor"},
  };
  for (const Row& r : rows) {
    Configuration cfg = core_config(r.mode);
    Environment env(&cfg, &m);
    SelectorExtractor extractor;
    if (r.setup) {
      r.setup(extractor);
      env.set_external_core_extractor(&extractor);
    }
    env.assert_formula(m.make_or(p[0], p[1]));
    if (!r.sat) {
      env.assert_formula(m.make_not(p[0]));
      env.assert_formula(m.make_not(p[1]));
    }
    ASSERT_EQ(env.check(), r.sat ? 1 : 0);
    // The second request must throw the same error again instead of returning an empty or partial
    // core remembered from the first.
    for (int k = 0; k < 2; ++k) {
      try {
        core_of(env);
        ADD_FAILURE() << r.message << " (request " << k << ")";
      } catch (const zolv::UnsatCoreStore::error& e) {
        EXPECT_STREQ(e.what(), r.message);
      }
    }
  }
  // A group 0 in the result is the theory lemmas' and names no formula.
  Configuration cfg = core_config(2);
  Environment env(&cfg, &m);
  SelectorExtractor extractor;
  // The extra 0 is added to the two real groups, and the core must still have two formulas, with
  // no error raised.
  extractor.tamper = [](std::vector<int>& r) { r.push_back(0); };
  env.set_external_core_extractor(&extractor);
  env.assert_formula(p[0]);
  env.assert_formula(m.make_not(p[0]));
  ASSERT_EQ(env.check(), 0);
  EXPECT_EQ(core_of(env).size(), 2u);
}

TEST(EnvCores, ExtractorInputNumbering)
{
  // Literal codes 2 and 5: DIMACS -3 and 2, sorted.
  std::vector<zolv::dpll::Lit> lits{2, 5};
  zolv::dpll::Clause* c = zolv::dpll::Clause_new(false, 0, lits, false, false);
  std::vector<int> out;
  zolv::hsh::HashSet<int> skip;
  zolv::UnsatCoreStore::clause_to_dimacs(c, skip, out);
  EXPECT_EQ(out, (std::vector<int>{-3, 2}));
  // skip holds the solver's variables, which count from 0, while DIMACS counts from 1. Code 2 is
  // variable 1 unnegated, hence DIMACS 2, and it drops out; code 5 is variable 2 negated, hence
  // -3, and it stays. The second call also shows that out is replaced, not appended to.
  skip.insert(1);
  zolv::UnsatCoreStore::clause_to_dimacs(c, skip, out);
  EXPECT_EQ(out, (std::vector<int>{-3}));
  zolv::dpll::Clause::release(c);

  Terms terms;
  TermManager& m = terms.m;
  std::vector<const Term*> p = env_test::bool_constants(&m, 3, "s");
  Configuration cfg = core_config(2);
  Environment env(&cfg, &m);
  SelectorExtractor extractor;
  env.set_external_core_extractor(&extractor);
  const Term* f1 = m.make_or(p[0], p[1]);
  const Term* f2 = m.make_or(m.make_not(p[0]), p[2]);
  env.assert_formula(f1);
  env.assert_formula(f2);
  // Repeating f1 must not open a fourth group, as the final numbering check confirms.
  env.assert_formula(f1);
  env.push_backtrack_point();
  // Becomes two unit clauses above the backtrack point, so one group has to cover several clauses.
  // f1 then forces p[0] and f2 forces p[2], which contradicts f3, so all three formulas are
  // needed.
  const Term* f3 = m.make_and(m.make_not(p[1]), m.make_not(p[2]));
  env.assert_formula(f3);
  ASSERT_EQ(env.check(), 0);
  std::vector<const Term*> core = core_of(env);
  EXPECT_EQ(std::set<const Term*>(core.begin(), core.end()), (std::set<const Term*>{f1, f2, f3}));
  // One group per formula term, numbered by first clause; no literal on
  // the activation variable of the open point.
  std::vector<int> btpoints;
  env.get_dpll_solver()->get_backtrack_points(btpoints);
  ASSERT_EQ(btpoints.size(), 1u);
  // Adding 1 turns the solver's variable into its DIMACS number, for comparison with the literals
  // the extractor saw.
  int act = btpoints[0] + 1;
  std::vector<int> order;
  for (std::size_t i = 0; i < extractor.seen_clauses.size(); ++i) {
    for (int l : extractor.seen_clauses[i]) EXPECT_NE(std::abs(l), act);
    EXPECT_TRUE(std::is_sorted(extractor.seen_clauses[i].begin(), extractor.seen_clauses[i].end()));
    int g = extractor.seen_groups[i];
    // Collects each positive group at its first appearance; clauses of group 0 belong to no
    // formula and are passed over.
    if (g > 0 && std::find(order.begin(), order.end(), g) == order.end()) order.push_back(g);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(EnvCores, CoresNeedTheOption)
{
  Terms terms;
  TermManager& m = terms.m;
  Configuration cfg;
  Environment env(&cfg, &m);
  SelectorExtractor extractor;
  // All three entry points must throw the environment's own error type, which differs from the
  // store error raised when cores are enabled but cannot be computed.
  const std::function<void()> calls[] = {[&] { env.unsat_core_begin(); }, [&] { env.unsat_core_end(); },
                                         [&] { env.set_external_core_extractor(&extractor); }};
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE();
    } catch (const Environment::error& e) {
      EXPECT_STREQ(e.what(), "unsat core generation not enabled");
    }
  }
}

}  // namespace

namespace {

// Random equalities over a few constants of one sort and a unary function:
// proof-based cores (theory lemmas in the proof) are unsatisfiable too.
TEST(EnvCores, RandomEqualityProblemsGiveUnsatisfiableCores)
{
  env_test::PeerAtEnd peer;
  int unsat = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    Terms terms;
    TermManager& m = terms.m;
    const zolv::DataType* u = m.get_simple_type("U", false);
    const zolv::Symbol* fs = m.make_symbol("f", m.get_function_type({u}, u));
    std::vector<const Term*> base;
    for (int i = 0; i < 4; ++i) base.push_back(m.make_constant(m.make_symbol("u" + std::to_string(i), u)));
    // The pool holds eight terms, four constants and f applied to each, so equal arguments can
    // force equal applications and conflicts can need congruence.
    std::vector<const Term*> pool = base;
    for (const Term* b : base) pool.push_back(m.make_term(fs, {b}));
    std::mt19937 rng(env_test::sweep_seed(seed));
    auto pick = [&]() { return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)]; };
    std::vector<const Term*> formulas;
    for (int i = 0; i < 12; ++i) {
      const Term* e = m.make_equal(pick(), pick());
      // About three in ten equalities are negated, and about as many are widened to a disjunction,
      // so conflicts can mix Boolean and equality reasoning.
      if (std::bernoulli_distribution(0.3)(rng)) e = m.make_not(e);
      if (std::bernoulli_distribution(0.3)(rng)) e = m.make_or(e, m.make_equal(pick(), pick()));
      formulas.push_back(e);
    }
    for (int mode : {1, 2}) {
      Configuration cfg = core_config(mode);
      Environment env(&cfg, &m);
      SelectorExtractor extractor;
      if (mode == 2) env.set_external_core_extractor(&extractor);
      for (const Term* f : formulas) env.assert_formula(f);
      if (env.check() != 0) continue;
      ++unsat;
      std::string what = "seed " + std::to_string(seed) + " mode " + std::to_string(mode);
      std::vector<const Term*> core = core_of(env);
      expect_subset(core, formulas, what);
      expect_unsat_core(&m, core, what);
    }
  }
  EXPECT_GT(unsat, 5);
}

}  // namespace

namespace {

// The store on its own: the trivial core needs no check and no proof.
TEST(UnsatCoreStore, TrivialCoreRules)
{
  Terms terms;
  TermManager& m = terms.m;
  std::vector<const Term*> p = env_test::bool_constants(&m, 2, "t");
  zolv::Configuration cfg;
  // This engine is never asked to solve, so it has no proof to offer and a core can only come from
  // the trivial rule.
  zolv::DpllSolver engine(&cfg.dpll, &m);
  zolv::UnsatCoreStore store(&engine);
  auto core = [&store]() {
    std::set<const Term*> out;
    for (auto it = store.begin(), e = store.end(); it != e; ++it) out.insert(*it);
    return out;
  };
  store.add_formula(p[0]);
  store.push_backtrack_point();
  store.add_formula(m.make_false());
  EXPECT_EQ(core(), (std::set<const Term*>{m.make_false()}));
  store.add_formula(m.make_false());
  EXPECT_EQ(store.get_trivial_index(), 2);
  // This level holds only p[1]; popping it must not disturb the false asserted below it.
  store.push_backtrack_point();
  store.add_formula(p[1]);
  store.pop_backtrack_point();
  EXPECT_EQ(core(), (std::set<const Term*>{m.make_false()}));
  store.pop_backtrack_point();
  // -1 stands for no trivial core, once the level that held false is gone.
  EXPECT_EQ(store.get_trivial_index(), -1);
  try {
    // With the trivial core gone, the request depends on a proof, and the store has to report its
    // absence.
    core();
    ADD_FAILURE();
  } catch (const zolv::UnsatCoreStore::error& e) {
    EXPECT_STREQ(e.what(), "no unsatisfiability proof, impossible to compute unsat core");
  }
  // p[0] was added before the first backtrack point, so it is the one formula that outlasts both
  // pops.
  EXPECT_EQ(store.num_formulas(), 1u);
}

}  // namespace
