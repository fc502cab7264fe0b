// Checks under assumptions, preferred branching, all-SAT and
// diversification, against enumeration: answers of fresh environments,
// the projections of every satisfying assignment, and the values a
// bounded domain allows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "env_support.h"
#include "models_support.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/preprocessing/toplevelpropagator.h"

namespace {

using zolv::Configuration;
using zolv::Environment;
using zolv::Term;
using zolv::TermManager;
using zolv::TheoryLit;

// A random problem: formulas over a few constants, some of them units and
// equivalences that top-level propagation eliminates.
struct Problem {
  // Terms belong to the term manager they were built with; the struct only points to them, so
  // copying a problem copies the lists and shares the terms.
  std::vector<const Term*> formulas;
  // The order matters: index i is bit i of the assignments that satisfiable and projections
  // enumerate, and each extra atom doubles their work.
  std::vector<const Term*> atoms;
};

// Builds count formulas over n new constants. The picks here use the generator's own random
// engine, so one seed settles the mixture of units, equivalences and larger formulas. Nothing
// ensures that the result is satisfiable, so callers have to expect both answers.
Problem make_problem(TermManager* m, unsigned seed, int n, int count)
{
  Problem p;
  p.atoms = env_test::bool_constants(m, n);
  env_test::FormulaGen gen(m, p.atoms, env_test::sweep_seed(seed));
  std::mt19937& rng = gen.random();
  auto pick = [&]() { return p.atoms[std::uniform_int_distribution<std::size_t>(0, p.atoms.size() - 1)(rng)]; };
  for (int i = 0; i < count; ++i) {
    // One draw in six gives a literal, one in six an equivalence, and the other four a generated
    // formula. The two picks of an equivalence may hit the same atom, which makes it trivially
    // true.
    int k = std::uniform_int_distribution<int>(0, 5)(rng);
    if (k == 0) p.formulas.push_back(std::bernoulli_distribution(0.5)(rng) ? pick() : m->make_not(pick()));
    else if (k == 1) p.formulas.push_back(m->make_iff(pick(), pick()));
    else p.formulas.push_back(gen.formula(3));
  }
  return p;
}

// The same with two constants that no formula mentions, for assumptions
// and later units.
Problem with_spares(TermManager* m, Problem p)
{
  // Appended at the end, so the atoms the formulas use keep their indices. The two extra atoms
  // multiply the enumeration by four.
  for (const Term* s : env_test::bool_constants(m, 2, "spare")) p.atoms.push_back(s);
  return p;
}

// The reference answer: tries each assignment of p.atoms and stops at the first that makes all
// formulas and literals true. Atoms of the literals must be ones the evaluator knows from p.atoms.
// The shift needs fewer than 64 atoms, and running time limits the number long before that.
bool satisfiable(TermManager* m, const Problem& p, const std::vector<TheoryLit>& lits)
{
  env_test::Evaluator eval(m, p.atoms);
  std::vector<bool> v(p.atoms.size());
  for (std::uint64_t a = 0; a < (std::uint64_t(1) << p.atoms.size()); ++a) {
    // Bit i of a is the value of atom i: with three atoms, a = 5 gives true, false, true.
    for (std::size_t i = 0; i < p.atoms.size(); ++i) v[i] = (a >> i) & 1;
    bool all = true;
    for (const Term* f : p.formulas) all = all && eval(f, v);
    // A literal holds when its atom's value differs from its sign: a negated literal needs the
    // atom false, and false != true is true.
    for (TheoryLit l : lits) all = all && eval(l.atom(), v) != l.is_negated();
    if (all) return true;
  }
  return false;
}

// Second reference: the same question put to a new environment, with the assumptions asserted as
// ordinary formulas. It borrows m, so the terms of p can be used unchanged.
int fresh_check(TermManager* m, const Problem& p, const std::vector<TheoryLit>& lits)
{
  Configuration cfg;
  Environment env(&cfg, m);
  for (const Term* f : p.formulas) env.assert_formula(f);
  for (TheoryLit l : lits) env.assert_formula(l.is_negated() ? m->make_not(l.atom()) : l.atom());
  return env.check();
}

// Fifteen seeds give every problem size three times; QORVY_SWEEPS runs forty.
TEST(EnvAssumptions, AnswersEqualFreshChecksAndCoresAreUnsatisfiable)
{
  const unsigned seeds = std::getenv("QORVY_SWEEPS") ? 40 : 15;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    Configuration base;
    // Exists to supply the term manager. It is declared outside the mode loop, so it outlives the
    // environments that borrow the manager, and all modes work on the very same terms.
    Environment owner(&base);
    TermManager* m = owner.get_term_manager();
    // Sizes run from 4 to 8, for instance 5 for seed 1 and 4 for seed 5. With the two spares that
    // is at most 10 atoms, or 1024 assignments per reference answer.
    int n = 4 + static_cast<int>(seed % 5);
    Problem p = with_spares(m, make_problem(m, seed, n, 5));
    // One list of six answers per mode, compared once all three modes have run.
    std::map<std::string, std::vector<int>> answers;
    for (int mode = 0; mode < 3; ++mode) {
      Configuration cfg;
      // Mode 0 is the baseline, mode 1 differs from it by shallow backtrack points, and mode 2 by
      // having no top-level propagation.
      cfg.shallow_incrementality = mode == 1;
      cfg.preprocessor.toplevel_propagation = mode != 2;
      Environment env(&cfg, m);
      // Seeded alike in each mode, and no draw below depends on a solver answer. All modes
      // therefore get the same assumptions and the same unit; without that the comparison of the
      // answer lists would mean nothing.
      std::mt19937 local(env_test::sweep_seed(seed));
      // Half the formulas below a backtrack point, so that shallow mode
      // must assume its label.
      for (std::size_t i = 0; i < p.formulas.size(); ++i) {
        // With five formulas the point is pushed before the third: two formulas lie below it and
        // three above. It is never popped, so the unit of round 3 lands above it as well.
        if (i == p.formulas.size() / 2) env.push_backtrack_point();
        env.assert_formula(p.formulas[i]);
      }
      std::vector<int>& got = answers[std::to_string(mode)];
      // Tracks the formulas in force for the reference checks. It gains the unit in round 3, while
      // p stays as it was for the next mode.
      Problem q = p;
      std::vector<const Term*> assumed;
      TheoryLit unit;
      for (int round = 0; round < 6; ++round) {
        if (round == 3) {
          // A unit on a constant an earlier assumption gave a variable:
          // propagation eliminates the constant.
          const Term* a = assumed.empty() ? p.atoms.back()
                                          : assumed[std::uniform_int_distribution<std::size_t>(0, assumed.size() - 1)(local)];
          // Set in round 3 and read again from round 4 on, which is why the use further down is
          // guarded by the round number.
          unit = TheoryLit(a, std::bernoulli_distribution(0.5)(local));
          const Term* f = unit.is_negated() ? m->make_not(a) : a;
          env.assert_formula(f);
          q.formulas.push_back(f);
        }
        std::vector<TheoryLit> lits;
        int k = std::uniform_int_distribution<int>(0, 3)(local);
        for (int i = 0; i < k; ++i) {
          lits.emplace_back(p.atoms[std::uniform_int_distribution<std::size_t>(0, p.atoms.size() - 1)(local)],
                            std::bernoulli_distribution(0.5)(local));
          assumed.push_back(lits.back().atom());
        }
        // The negated unit contradicts a formula asserted in round 3, so these rounds must answer
        // 0 even if the constant has been eliminated.
        if (round > 3 && std::bernoulli_distribution(0.5)(local)) lits.push_back(unit.negate());
        int a = env.check_with_assumptions(lits);
        got.push_back(a);
        ASSERT_EQ(a, satisfiable(m, q, lits) ? 1 : 0) << "seed " << seed << " mode " << mode << " round " << round;
        // The fresh environment is consulted once before the unit is added and once after it;
        // enumeration covers the rounds between.
        if (round == 0 || round == 4) {
          ASSERT_EQ(a, fresh_check(m, q, lits)) << "seed " << seed;
        }
        if (a == 1) continue;
        // Copied before the next check, because each check replaces what the environment reports.
        // The list may be empty when the formulas are unsatisfiable by themselves.
        std::vector<TheoryLit> core(env.unsat_assumptions_begin(), env.unsat_assumptions_end());
        for (TheoryLit l : core) {
          bool given = false;
          for (TheoryLit g : lits) given = given || g == l;
          EXPECT_TRUE(given) << "seed " << seed << " mode " << mode << ": reported a literal that was not assumed: "
                             << (l.atom() ? l.atom()->to_str() : "null") << " negated " << l.is_negated();
        }
        // The reported literals must suffice for the refutation without the other assumptions.
        // They need not be minimal.
        EXPECT_EQ(env.check_with_assumptions(core), 0) << "seed " << seed << " mode " << mode;
        // The answer depended on the assumptions only.
        EXPECT_EQ(env.check(), satisfiable(m, q, {}) ? 1 : 0) << "seed " << seed;
      }
    }
    EXPECT_EQ(answers["0"], answers["1"]) << "seed " << seed << ": shallow mode answers differently";
    EXPECT_EQ(answers["0"], answers["2"]) << "seed " << seed << ": propagation changes answers";
  }
}

// The steps share one environment and build on each other: b2 is a unit from the start, and b3 is
// free until it is assumed, later fixed under a backtrack point, and freed by the pop. Reordering
// them changes what they test.
TEST(EnvAssumptions, EdgeCases)
{
  Configuration cfg;
  Environment env(&cfg);
  TermManager* m = env.get_term_manager();
  auto b = env_test::bool_constants(m, 4);
  env.assert_formula(m->make_or(b[0], b[1]));
  env.assert_formula(b[2]);
  // Assumptions must be atoms.
  for (const Term* bad : {m->make_and(b[0], b[1]), m->make_not(b[0]), m->make_true()}) {
    try {
      env.check_with_assumptions({TheoryLit(bad)});
      ADD_FAILURE() << "accepted " << bad->to_str();
    } catch (const Environment::error& e) {
      EXPECT_STREQ(e.what(), "assumptions can only be literals");
    }
  }
  // An atom in no formula: a fresh frozen variable, free.
  EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[3], true)}), 1);
  // A nonnegative result means the engine has a variable for b3. The last part of this test relies
  // on that variable existing before b3 is eliminated.
  EXPECT_GE(env.get_dpll_solver()->proxy_for_term(b[3]), 0);
  // a and not a.
  EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[0]), TheoryLit(b[0], true)}), 0);
  // b2 was eliminated by propagation: assuming its negation is refuted.
  EXPECT_NE(env.get_toplevel_propagator()->get_substitution(b[2]), nullptr);
  EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[2], true)}), 0);
  std::vector<TheoryLit> core(env.unsat_assumptions_begin(), env.unsat_assumptions_end());
  // Reported as it was assumed, with its sign, although the engine refuted it through the
  // substitution of b2.
  EXPECT_EQ(core, std::vector<TheoryLit>{TheoryLit(b[2], true)});
  // Either literal alone is compatible with b0 or b1; together they falsify the clause.
  EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[0], true), TheoryLit(b[1], true)}), 0);
  EXPECT_EQ(env.check(), 1) << "an unsatisfiable check under assumptions leaves the formulas satisfiable";
  EXPECT_TRUE(env.unsat_assumptions_begin() == env.unsat_assumptions_end()) << "a plain check names none";
  // A formula false by itself: 0 and no reported assumptions.
  env.push_backtrack_point();
  env.assert_formula(m->make_false());
  EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[0])}), 0);
  EXPECT_TRUE(env.unsat_assumptions_begin() == env.unsat_assumptions_end());
  env.pop_backtrack_point();
  EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[0])}), 1);
  // A substitution made under a backtrack point goes with its pop.
  env.push_backtrack_point();
  env.assert_formula(m->make_not(b[3]));
  ASSERT_EQ(env.check(), 1);
  EXPECT_EQ(env.get_toplevel_propagator()->get_substitution(b[3]), m->make_false());
  // b3 had an engine variable (from the assumption above) before it was
  // eliminated: assuming it now must still be refuted.
  EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[3])}), 0);
  env.pop_backtrack_point();
  EXPECT_EQ(env.get_toplevel_propagator()->get_substitution(b[3]), nullptr);
  // With the substitution gone, b3 must be free again, even though the check before the pop
  // refuted the same assumption.
  EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[3])}), 1);
}

TEST(EnvAssumptions, ShallowPointsKeepRestoredSubstitutions)
{
  // b0 is eliminated at level 0; assumed under a shallow point its
  // equivalence is added there; after the pop it must still hold.
  for (bool shallow : {false, true}) {
    Configuration cfg;
    cfg.shallow_incrementality = shallow;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    auto b = env_test::bool_constants(m, 3);
    env.assert_formula(m->make_iff(b[0], b[1]));
    env.assert_formula(m->make_or(b[1], b[2]));
    ASSERT_EQ(env.check(), 1);
    env.push_backtrack_point();
    env.assert_formula(m->make_not(b[2]));
    // Under the point, not b2 forces b1 and the equivalence forces b0, so assuming not b0 fails.
    EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[0], true)}), 0) << "shallow " << shallow;
    env.pop_backtrack_point();
    // The pop has dropped the formula not b2, so it is assumed here. Not b0 gives not b1 by the
    // equivalence, which leaves the clause b1 or b2 without a true literal.
    EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[0], true), TheoryLit(b[2], true)}), 0) << "shallow " << shallow;
    EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[0], true), TheoryLit(b[1])}), 0) << "shallow " << shallow;
    // Satisfied by b1 false and b2 true. An answer of 0 would mean that something asserted under
    // the popped point still holds.
    EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[0], true)}), 1) << "shallow " << shallow;
  }
}

// Preferring a constant for branching may steer the search but must not change verdicts. Both
// propagation settings run, since only with propagation can b0 or b1 have lost its place in the
// engine.
TEST(EnvAssumptions, PreferredBranchingConstants)
{
  for (bool propagate : {true, false}) {
    Configuration cfg;
    cfg.preprocessor.toplevel_propagation = propagate;
    cfg.model_generation = true;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    auto b = env_test::bool_constants(m, 4);
    env.assert_formula(m->make_iff(b[0], b[1]));
    env.assert_formula(m->make_or(m->make_not(b[0]), b[2]));
    ASSERT_EQ(env.check(), 1);
    for (const Term* bad : {m->make_and(b[0], b[2]),
                            m->make_constant(m->make_symbol("n", m->get_int_type()))}) {
      try {
        env.add_preferred_for_branching(bad);
        ADD_FAILURE() << "accepted " << bad->to_str();
      } catch (const Environment::error& e) {
        EXPECT_STREQ(e.what(), "only Boolean constants can be set as preferred for branching");
      }
    }
    // b0 or b1 may have been eliminated; b3 is in no formula.
    for (const Term* t : {b[0], b[1], b[3]}) env.add_preferred_for_branching(t);
    // Three constants give three entries, each a real variable, including the one that may have
    // been substituted away and the one no formula mentions.
    EXPECT_EQ(env.get_dpll_solver()->get_preferred().size(), 3u);
    for (int v : env.get_dpll_solver()->get_preferred()) EXPECT_GE(v, 0);
    EXPECT_EQ(env.check(), 1);
    EXPECT_EQ(env.get_model_value(b[0]), env.get_model_value(b[1]));
    EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[0]), TheoryLit(b[1], true)}), 0);
    // b1 gives b0 through the equivalence, and b0 gives b2 through the clause, so the pair is
    // refuted.
    EXPECT_EQ(env.check_with_assumptions({TheoryLit(b[1]), TheoryLit(b[2], true)}), 0);
    if (propagate) {
      // A constant preferred before it was eliminated stays.
      env.assert_formula(b[3]);
      ASSERT_EQ(env.check(), 1);
      // A unit such as b2 in EdgeCases gets a substitution. Here b3 was preferred first, so it
      // must have none and remain a variable the engine can branch on.
      EXPECT_EQ(env.get_toplevel_propagator()->get_substitution(b[3]), nullptr);
    }
    env.clear_preferred_for_branching();
    EXPECT_TRUE(env.get_dpll_solver()->get_preferred().empty());
  }
}

// --- All-SAT -----------------------------------------------------------------------

class Collect : public zolv::AllSatModelFoundHook {
 public:
  // A negative stop_after never stops the enumeration. With 1 the hook records the first model and
  // returns false.
  explicit Collect(int stop_after = -1) : stop_after(stop_after) {}
  bool operator()(const std::vector<TheoryLit>& model) const override
  {
    std::map<const Term*, bool> m;
    // Stored as atom to truth value, the same form as projections returns, so the two can be
    // compared as sets.
    for (TheoryLit l : model) m[l.atom()] = !l.is_negated();
    models.push_back(m);
    return stop_after < 0 || static_cast<int>(models.size()) < stop_after;
  }
  int stop_after;
  // Mutable because the hook's call operator is const. Kept as a list, not a set, so that a
  // repeated model shows up as a size difference.
  mutable std::vector<std::map<const Term*, bool>> models;
};

// Enumerates the assignments of p.atoms and keeps, for those that satisfy the formulas, the values
// of the terms in onto. Assignments that agree on onto collapse into one entry: a or b has three
// models but two projections onto a. An empty onto gives a single empty map if p is satisfiable
// and nothing otherwise. The terms may be compound.
std::set<std::map<const Term*, bool>> projections(TermManager* m, const Problem& p,
                                                  const std::vector<const Term*>& onto)
{
  env_test::Evaluator eval(m, p.atoms);
  std::set<std::map<const Term*, bool>> out;
  std::vector<bool> v(p.atoms.size());
  for (std::uint64_t a = 0; a < (std::uint64_t(1) << p.atoms.size()); ++a) {
    for (std::size_t i = 0; i < p.atoms.size(); ++i) v[i] = (a >> i) & 1;
    bool all = true;
    for (const Term* f : p.formulas) all = all && eval(f, v);
    if (!all) continue;
    std::map<const Term*, bool> proj;
    for (const Term* t : onto) proj[t] = eval(t, v);
    out.insert(proj);
  }
  return out;
}

TEST(EnvAllSat, ModelsAreTheProjectionsFoundByEnumeration)
{
  for (unsigned seed = 1; seed <= 40; ++seed) {
    Configuration cfg;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    int n = 4 + static_cast<int>(seed % 5);
    Problem p = make_problem(m, seed, n, 4);
    std::mt19937 rng(env_test::sweep_seed(seed));
    // May also end up empty by chance in the other seeds, so the code below tests the list itself
    // and not the seed.
    std::vector<const Term*> important;
    // Every fourth seed projects on every atom the engine knows.
    if (seed % 4 != 0)
      for (const Term* a : p.atoms)
        if (std::bernoulli_distribution(0.5)(rng)) important.push_back(a);
    // The point holds the formulas and the blocking clauses, so one pop removes both and leaves an
    // environment without assertions.
    env.push_backtrack_point();
    for (const Term* f : p.formulas) env.assert_formula(f);
    Collect hook;
    int count = env.allsat(hook, important);
    auto expected = projections(m, p, important);
    std::set<std::map<const Term*, bool>> got(hook.models.begin(), hook.models.end());
    if (important.empty()) {
      // Every atom the engine knows.
      std::vector<const Term*> known;
      // Read from the engine after the enumeration, because a constant eliminated by propagation
      // need not have a variable. Variables without a term, or whose term is not an atom, are
      // skipped.
      for (int i = 0; i < env.get_dpll_solver()->num_vars(); ++i) {
        const Term* a = env.get_dpll_solver()->get_proxy_term(i);
        if (a && m->is_atom(a)) known.push_back(a);
      }
      expected = projections(m, p, known);
      for (const auto& model : hook.models) EXPECT_EQ(model.size(), known.size()) << "seed " << seed;
    }
    EXPECT_EQ(got, expected) << "seed " << seed;
    EXPECT_EQ(got.size(), hook.models.size()) << "seed " << seed << ": a model came twice";
    EXPECT_EQ(count, static_cast<int>(expected.size())) << "seed " << seed;
    // Holds for an unsatisfiable problem too, where no model is expected and the count is 0.
    EXPECT_EQ(env.check(), 0) << "seed " << seed << ": every assignment is blocked";
    env.pop_backtrack_point();
    EXPECT_EQ(env.check(), 1);
  }
}

TEST(EnvAllSat, ShallowPointsGiveTheSameModels)
{
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::vector<std::set<std::map<const Term*, bool>>> got;
    std::vector<int> counts, after_pop;
    Configuration base;
    Environment owner(&base);
    TermManager* m = owner.get_term_manager();
    Problem p = make_problem(m, seed, 5, 4);
    // Projecting on three of five atoms lets several assignments share a projection, so blocking
    // has to work on the projection and not on the full assignment.
    std::vector<const Term*> important(p.atoms.begin(), p.atoms.begin() + 3);
    for (bool shallow : {false, true}) {
      Configuration cfg;
      cfg.shallow_incrementality = shallow;
      Environment env(&cfg, m);
      // This formula stays below the point and is all that remains after the pop.
      env.assert_formula(p.formulas[0]);
      env.push_backtrack_point();
      for (std::size_t i = 1; i < p.formulas.size(); ++i) env.assert_formula(p.formulas[i]);
      Collect hook;
      counts.push_back(env.allsat(hook, important));
      got.emplace_back(hook.models.begin(), hook.models.end());
      EXPECT_EQ(got.back().size(), hook.models.size()) << "seed " << seed;
      EXPECT_EQ(env.check(), 0) << "seed " << seed;
      env.pop_backtrack_point();
      // The first formula may itself be unsatisfiable, so the two modes are compared with each
      // other instead of with a fixed answer.
      after_pop.push_back(env.check());
    }
    Problem all = p;
    // Index 0 is the run with ordinary points and index 1 the shallow one; the enumeration is the
    // reference for the first, and the first for the second.
    EXPECT_EQ(got[0], projections(m, all, important)) << "seed " << seed;
    EXPECT_EQ(got[1], got[0]) << "seed " << seed;
    EXPECT_EQ(counts[1], counts[0]) << "seed " << seed;
    EXPECT_EQ(after_pop[1], after_pop[0]) << "seed " << seed << ": the blocks went with the pop";
  }
}

TEST(EnvAllSat, ErrorsAndAStoppingHook)
{
  Configuration cfg;
  Environment env(&cfg);
  TermManager* m = env.get_term_manager();
  auto b = env_test::bool_constants(m, 3);
  env.assert_formula(m->make_or(b[0], b[1]));
  try {
    Collect stop(1);
    env.allsat(stop, {b[0], b[1]});
    ADD_FAILURE() << "the hook's false was ignored";
  } catch (const zolv::Exception& e) {
    EXPECT_STREQ(e.what(), "AllSat hook returned false, aborting");
  }
  // An enumeration aborted by its hook leaves neither 1 nor 0 as the last result.
  EXPECT_EQ(env.get_last_result(), -1);
  try {
    Collect hook;
    env.allsat(hook, {b[0], m->make_and(b[1], b[2])});
    ADD_FAILURE() << "a conjunction is important";
  } catch (const Environment::error& e) {
    EXPECT_STREQ(e.what(), "allsat important symbols might only be Boolean constants");
  }
  Configuration proofs;
  proofs.proof_generation = true;
  Environment penv(&proofs, m);
  penv.assert_formula(b[0]);
  try {
    Collect hook;
    penv.allsat(hook, {b[0]});
    ADD_FAILURE();
  } catch (const Environment::error& e) {
    EXPECT_STREQ(e.what(), "allsat is not compatible with proof generation");
  }
  try {
    // This environment has proofs on and model generation off, so both refusals of diversify
    // apply; the expected message fixes that the one about proofs comes first.
    penv.diversify(zolv::ModelFoundHook(), {b[0]});
    ADD_FAILURE();
  } catch (const Environment::error& e) {
    EXPECT_STREQ(e.what(), "diversification is not compatible with proof generation");
  }
  try {
    env.diversify(zolv::ModelFoundHook(), {b[0]});
    ADD_FAILURE();
  } catch (const Environment::error& e) {
    EXPECT_STREQ(e.what(), "model generation must be enabled for diversification");
  }
}

// --- Diversification ------------------------------------------------------------------

class Record : public zolv::ModelFoundHook {
 public:
  // The environment is not owned and must outlive the hook. It has to be the one that runs the
  // enumeration, as the values are read from its current model.
  Record(Environment* env, std::vector<const Term*> terms, int stop_after = -1)
      : env(env), terms(std::move(terms)), stop_after(stop_after)
  {
  }
  bool operator()(zolv::ModelStore::ModelIterator, zolv::ModelStore::ModelIterator) const override
  {
    std::vector<const Term*> v;
    // The iterators passed in are ignored. Reading through the environment also checks that the
    // model is already available while the hook runs, and it gives values for compound terms.
    for (const Term* t : terms) v.push_back(env->get_model_value(t));
    seen.push_back(v);
    return stop_after < 0 || static_cast<int>(seen.size()) < stop_after;
  }
  Environment* env;
  std::vector<const Term*> terms;
  int stop_after;
  // One row per model, with values in the order of terms.
  mutable std::vector<std::vector<const Term*>> seen;
};

TEST(EnvDiversify, BooleanTermsReportEachCombinationOnce)
{
  for (unsigned seed = 1; seed <= 20; ++seed) {
    Configuration cfg;
    cfg.model_generation = true;
    // Odd seeds: shallow points, the later formulas under a label.
    cfg.shallow_incrementality = seed % 2 == 1;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    Problem p = make_problem(m, seed, 5, 3);
    for (std::size_t i = 0; i < p.formulas.size(); ++i) {
      // The first formula lies at level 0 and the other two above the point, where shallow mode
      // guards them by a label.
      if (i == 1) env.push_backtrack_point();
      env.assert_formula(p.formulas[i]);
    }
    // An atom and a compound term, so at most four combinations. The disjunction must be blocked
    // by its own value, not by the values of its two atoms.
    std::vector<const Term*> div{p.atoms[0], m->make_or(p.atoms[1], p.atoms[2])};
    Record hook(&env, div);
    int count = env.diversify(hook, div);
    auto expected = projections(m, p, div);
    std::set<std::map<const Term*, bool>> got;
    for (const auto& values : hook.seen) {
      std::map<const Term*, bool> proj;
      // Terms of one manager are compared by pointer; a value other than true counts as false.
      for (std::size_t i = 0; i < div.size(); ++i) proj[div[i]] = values[i] == m->make_true();
      got.insert(proj);
    }
    EXPECT_EQ(got, expected) << "seed " << seed;
    EXPECT_EQ(count, static_cast<int>(hook.seen.size()));
    EXPECT_EQ(got.size(), hook.seen.size()) << "seed " << seed << ": a combination came twice";
    EXPECT_EQ(env.get_last_result(), 0);
    std::vector<const Term*> asserted;
    env.get_asserted_formulas(asserted);
    // Diversification asserts one blocking clause per reported model. They count as asserted
    // formulas, which is why the following check still answers 0.
    EXPECT_EQ(asserted.size(), p.formulas.size() + hook.seen.size()) << "the blocking clauses stay";
    EXPECT_EQ(env.check(), 0);
  }
}

TEST(EnvDiversify, BoundedIntegerValuesComeFromTheTheory)
{
  Configuration cfg;
  cfg.model_generation = true;
  models_test::SmallIntEnv env(&cfg, 2, 5, false);
  TermManager* m = env.get_term_manager();
  const Term* x0 = env.vars[0];
  const Term* x1 = env.vars[1];
  env.assert_formula(m->make_leq(x0, m->make_number(2)));
  // Says that x1 <= 0 implies x0 <= 0. The values 1 and 2 of x0 therefore need a positive x1,
  // which the theory has to find.
  env.assert_formula(m->make_or(m->make_not(m->make_leq(x1, m->make_number(0))), m->make_leq(x0, m->make_number(0))));
  Record hook(&env, {x0});
  int count = env.diversify(hook, {x0});
  std::set<const Term*> got;
  for (const auto& v : hook.seen) got.insert(v[0]);
  EXPECT_EQ(got, (std::set<const Term*>{m->make_number(0), m->make_number(1), m->make_number(2)}));
  // Different values of x1 under the same x0 must not be reported as further models.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(env.check(), 0);

  // A hook that stops at the first model: one model, still readable.
  models_test::SmallIntEnv env2(&cfg, 2, 5, false);
  TermManager* m2 = env2.get_term_manager();
  env2.assert_formula(m2->make_leq(env2.vars[0], m2->make_number(2)));
  Record once(&env2, {env2.vars[0]}, 1);
  // Unlike allsat, which throws when its hook returns false, diversify ends normally here and
  // counts the model that was reported.
  EXPECT_EQ(env2.diversify(once, {env2.vars[0]}), 1);
  EXPECT_EQ(env2.get_model_value(env2.vars[0]), once.seen[0][0]);
}

TEST(EnvDiversify, ANonNumericValueIsRefusedAfterTheFirstModel)
{
  Configuration cfg;
  cfg.model_generation = true;
  Environment env(&cfg);
  TermManager* m = env.get_term_manager();
  const zolv::DataType* U = m->get_simple_type("U", false);
  const Term* u = m->make_constant(m->make_symbol("u", U));
  const Term* w = m->make_constant(m->make_symbol("w", U));
  // The disequality involves values of the sort U, which are neither Boolean nor numeric, so no
  // blocking clause can be made from them.
  env.assert_formula(m->make_not(m->make_equal(u, w)));
  Record hook(&env, {u});
  try {
    env.diversify(hook, {u});
    ADD_FAILURE() << "an abstract value blocked";
  } catch (const zolv::Exception& e) {
    // The message names the value the hook recorded, so the refusal comes after the hook has seen
    // the first model.
    EXPECT_EQ(std::string(e.what()), "bad model value for diversifier: " + hook.seen.at(0).at(0)->to_shallow_str());
  }
  EXPECT_EQ(hook.seen.size(), 1u);
  // An empty list: one model, then the false blocking clause.
  Configuration c2;
  c2.model_generation = true;
  Environment e2(&c2, m);
  e2.assert_formula(m->make_not(m->make_equal(u, w)));
  Record any(&e2, {});
  EXPECT_EQ(e2.diversify(any, {}), 1);
}

}  // namespace
