// The assertion stack and the checks through the C interface: random
// Boolean problems with backtrack points and assumptions against the test's
// own enumeration, and the Part's edge cases of solving.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "unit/zolv/sweep_seed.h"
#include "api_support.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/dpll/dpllsolver.h"

using api_test::Env;
using api_test::Formula;

namespace {

// Whether some assignment of n variables satisfies every formula and the
// assumption literals (variable, polarity).
bool satisfiable(int n, const std::vector<const Formula*>& fs, const std::vector<std::pair<int, bool>>& lits)
{
  // Bit v of the counter is the value of variable v, so counting to 2^n tries each assignment
  // once. The shift needs n below 32; the random test passes at most 12, which is 4096
  // assignments.
  for (std::uint32_t bits = 0; bits < (1u << n); ++bits) {
    bool ok = true;
    // A literal holds when its bit equals its polarity: with bits 5 (binary 101), variable 1 is
    // false, so (1, false) holds and (1, true) does not. With no literals ok stays true.
    for (auto& [v, pol] : lits) ok = ok && (((bits >> v) & 1) != 0) == pol;
    for (const Formula* f : fs) ok = ok && f->eval(bits);
    if (ok) return true;
  }
  return false;
}

TEST(ApiSolve, RandomStacksAndAssumptionsMatchEnumeration)
{
  std::mt19937 rng(zolv_test::sweep_seed(7601));
  for (int round = 0; round < 40; ++round) {
    // The number of variables runs from 1 to 12 and starts again: round 0 has 1, round 11 has 12,
    // round 12 has 1.
    int n = 1 + round % 12;
    Env e;
    std::vector<zolv_term> vars;
    for (int i = 0; i < n; ++i) vars.push_back(e.bool_const("v" + std::to_string(i)));
    // levels[0] is the base level; each push opens another.
    std::vector<std::vector<Formula>> levels(1);
    for (int step = 0; step < 30; ++step) {
      // Of ten draws, 0 to 3 assert, 4 pushes, 5 pops if a level is open, 6 and 7 solve under
      // assumptions. Whatever the draw, the step ends in a check, so each change of the stack is
      // tested at once.
      unsigned op = rng() % 10;
      if (op < 4) {
        Formula f = Formula::random(rng, n, 1 + rng() % 3);
        ASSERT_EQ(zolv_assert_formula(e.env, f.build(e.env, vars)), 0) << e.error();
        // The copy kept here is what the enumeration evaluates, so it must land on the same level
        // as the assertion or a later pop would remove different formulas on the two sides.
        levels.back().push_back(f);
      } else if (op < 5) {
        ASSERT_EQ(zolv_push_backtrack_point(e.env), 0);
        levels.emplace_back();
      } else if (op < 6 && levels.size() > 1) {
        ASSERT_EQ(zolv_pop_backtrack_point(e.env), 0) << e.error();
        levels.pop_back();
      }
      // The base level is an entry of levels but no backtrack point, hence the minus one.
      ASSERT_EQ(zolv_num_backtrack_points(e.env), levels.size() - 1);
      // The pointers lead into levels, whose vectors may move their elements when they grow, so
      // the list is collected anew in each step.
      std::vector<const Formula*> all;
      for (auto& l : levels)
        for (auto& f : l) all.push_back(&f);
      if (op >= 6 && op < 8) {
        std::vector<std::pair<int, bool>> lits;
        std::vector<zolv_term> terms;
        // Draws 0 to 3 literals. A variable may come up twice, even with opposite polarities; then
        // no assignment passes the enumeration and the solver has to answer 0 as well.
        for (unsigned k = rng() % 4; k-- > 0;) {
          int v = static_cast<int>(rng() % n);
          bool pol = rng() % 2;
          lits.push_back({v, pol});
          terms.push_back(pol ? vars[v] : zolv_make_not(e.env, vars[v]));
        }
        int expected = satisfiable(n, all, lits) ? 1 : 0;
        ASSERT_EQ(zolv_solve_with_assumptions(e.env, terms.data(), terms.size()), expected)
            << "round " << round << " step " << step << ": " << e.error();
      } else {
        // No literals are passed to the enumeration here, so an assumption that outlived an
        // earlier step would show as a wrong answer.
        ASSERT_EQ(zolv_solve(e.env), satisfiable(n, all, {}) ? 1 : 0) << "round " << round << " step " << step;
      }
    }
  }
}

TEST(ApiSolve, EmptyStackIsSatisfiable)
{
  Env e;
  EXPECT_EQ(zolv_solve(e.env), 1);
  // A valid pointer with a count of zero: the term behind it is not an assumption, and the answer
  // is that of a plain solve.
  zolv_term none = zolv_make_true(e.env);
  EXPECT_EQ(zolv_solve_with_assumptions(e.env, &none, 0), 1);
}

TEST(ApiSolve, AssumptionAgainstAnAssertedAtom)
{
  Env e;
  zolv_term a = e.bool_const("a"), b = e.bool_const("b");
  // The formula a and (a or b) is true exactly when a is, so assuming not a must give 0, while the
  // same stack without the assumption has a model.
  ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_and(e.env, a, zolv_make_or(e.env, a, b))), 0);
  zolv_term not_a = zolv_make_not(e.env, a);
  EXPECT_EQ(zolv_solve_with_assumptions(e.env, &not_a, 1), 0);
  // The assumption leaves nothing behind.
  EXPECT_EQ(zolv_solve(e.env), 1);
  // One formula is expected, the asserted one: the assumption must not be listed among them.
  size_t n = 0;
  zolv_term* fs = zolv_get_asserted_formulas(e.env, &n);
  EXPECT_EQ(n, 1u);
  zolv_free(fs);
  EXPECT_EQ(zolv_num_backtrack_points(e.env), 0u);

  Env f;
  zolv_term x = f.bool_const("x");
  // The two literals contradict each other on an empty stack, so the 0 comes from the assumptions
  // alone, and the plain solve after it must be 1 again.
  zolv_term lits[] = {x, zolv_make_not(f.env, x)};
  EXPECT_EQ(zolv_solve_with_assumptions(f.env, lits, 2), 0);
  EXPECT_EQ(zolv_solve(f.env), 1);
}

TEST(ApiSolve, AssumptionsMustBeLiterals)
{
  Env e;
  zolv_term a = e.bool_const("a"), b = e.bool_const("b"), i = e.int_const("i");
  // The constants, and an equality that folds to one when it is made (so
  // does its negation): no atom is left to assume.
  zolv_term same_i = zolv_make_equal(e.env, i, i);
  zolv_term bad[] = {zolv_make_or(e.env, a, b), i, zolv_make_true(e.env), zolv_make_false(e.env), same_i,
                     zolv_make_not(e.env, same_i)};
  for (zolv_term t : bad) {
    // The bad term stands behind a proper literal, so a test of the first assumption alone would
    // not refuse the call.
    zolv_term both[] = {a, t};
    EXPECT_EQ(zolv_solve_with_assumptions(e.env, both, 2), -1);
    EXPECT_EQ(e.error(), "assumptions can only be literals");
  }
  // A refused call must not leave a level of its own open on the stack.
  EXPECT_EQ(zolv_num_backtrack_points(e.env), 0u);
  // The negation of an equality between two different constants is a literal. The check asks only
  // that it is accepted, not which answer follows.
  zolv_term eq = zolv_make_not(e.env, zolv_make_equal(e.env, e.int_const("j"), e.int_const("k")));
  EXPECT_NE(zolv_solve_with_assumptions(e.env, &eq, 1), -1) << e.error();
}

// Pigeons into holes: enough work that the test is asked many times.
zolv_term pigeonhole(zolv_env env, int holes)
{
  // p[i][j] says that pigeon i sits in hole j. There is one pigeon more than there are holes, so
  // the conjunction built below is unsatisfiable.
  std::vector<std::vector<zolv_term>> p(holes + 1);
  for (int i = 0; i <= holes; ++i)
    for (int j = 0; j < holes; ++j) {
      // The underscore keeps the names apart when indices have several digits: p1_11 and p11_1
      // would otherwise both be p111.
      std::string name = "p" + std::to_string(i) + "_" + std::to_string(j);
      p[i].push_back(zolv_make_constant(env, zolv_declare_function(env, name.c_str(), zolv_get_bool_type(env))));
    }
  zolv_term f = zolv_make_true(env);
  for (int i = 0; i <= holes; ++i) {
    // False is neutral for the disjunction, as true is for the conjunction; each pigeon needs at
    // least one hole.
    zolv_term some = zolv_make_false(env);
    for (int j = 0; j < holes; ++j) some = zolv_make_or(env, some, p[i][j]);
    f = zolv_make_and(env, f, some);
  }
  // Each pair of pigeons is taken once per hole, since k starts above i. Five holes and six
  // pigeons give 15 pairs in each hole, 75 exclusions in all.
  for (int j = 0; j < holes; ++j)
    for (int i = 0; i <= holes; ++i)
      for (int k = i + 1; k <= holes; ++k)
        f = zolv_make_and(env, f, zolv_make_not(env, zolv_make_and(env, p[i][j], p[k][j])));
  return f;
}

// Counts its calls through the user pointer and answers nonzero, which asks the solver to stop.
int stop_now(void* calls)
{
  ++*static_cast<int*>(calls);
  return 1;
}

TEST(ApiSolve, TerminationTestStopsAndIsRemoved)
{
  Env e;
  ASSERT_EQ(zolv_assert_formula(e.env, pigeonhole(e.env, 5)), 0);
  int calls = 0;
  ASSERT_EQ(zolv_set_termination_test(e.env, stop_now, &calls), 0);
  // A stopped search is reported as -1, not as 0 or 1, and the first yes must end it: a second
  // call of the test would make the count 2.
  EXPECT_EQ(zolv_solve(e.env), -1);
  EXPECT_EQ(e.error(), "user-requested termination");
  EXPECT_EQ(calls, 1);
  // A null function removes the test. The same environment must then finish the proof, and the
  // unchanged count shows that the old function is no longer called.
  ASSERT_EQ(zolv_set_termination_test(e.env, nullptr, nullptr), 0);
  EXPECT_EQ(zolv_solve(e.env), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(zolv_set_termination_test(zolv_env{nullptr}, stop_now, &calls), -1);
}

TEST(ApiSolve, StatisticsAndEmptyArrays)
{
  Env e;
  char* stats = zolv_get_search_stats(e.env);
  ASSERT_NE(stats, nullptr);
  std::string s = stats;
  zolv_free(stats);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // heading is 5 characters long, which is why the next line is read from index 5.
  EXPECT_EQ(s.rfind("DPLL\n", 0), 0u) << s;
  EXPECT_EQ(s.substr(5, 8), "checks: ");
  ASSERT_EQ(zolv_solve(e.env), 1);
  stats = zolv_get_search_stats(e.env);
  // The newline belongs to the pattern: without it a count of 10 or 12 would match too.
  EXPECT_NE(std::strstr(stats, "checks: 1\n"), nullptr) << stats;
  zolv_free(stats);
  // Starts at 7 so that a zero can only come from the call. The array is not null even when empty
  // and is freed like a full one.
  size_t n = 7;
  zolv_term* none = zolv_get_asserted_formulas(e.env, &n);
  EXPECT_NE(none, nullptr);
  EXPECT_EQ(n, 0u);
  zolv_free(none);
}

TEST(ApiSolve, ResetAndGarbageCollectionKeepAnswers)
{
  Env e;
  zolv_term a = e.bool_const("a"), b = e.bool_const("b");
  // Forces b: a or b must hold and a is false. Adding not b on the next level makes the stack
  // unsatisfiable, and the pop makes it satisfiable again.
  zolv_term f = zolv_make_and(e.env, zolv_make_or(e.env, a, b), zolv_make_not(e.env, a));
  ASSERT_EQ(zolv_assert_formula(e.env, f), 0);
  ASSERT_EQ(zolv_push_backtrack_point(e.env), 0);
  ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_not(e.env, b)), 0);
  ASSERT_EQ(zolv_solve(e.env), 0);
  // No terms are named to be kept, so the asserted formulas and the open point have to survive on
  // their own account for the next checks to hold.
  ASSERT_EQ(zolv_gc_env(e.env, nullptr, 0), 0) << e.error();
  EXPECT_EQ(zolv_solve(e.env), 0);
  EXPECT_EQ(zolv_num_backtrack_points(e.env), 1u);
  ASSERT_EQ(zolv_pop_backtrack_point(e.env), 0);
  EXPECT_EQ(zolv_solve(e.env), 1);
  ASSERT_EQ(zolv_reset_env(e.env), 0);
  EXPECT_EQ(zolv_num_backtrack_points(e.env), 0u);
  // The terms stay valid after a reset.
  ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_and(e.env, a, zolv_make_not(e.env, a))), 0);
  EXPECT_EQ(zolv_solve(e.env), 0);
}

}  // namespace

namespace {

TEST(ApiSolve, PreferredBranchingAtoms)
{
  Env e;
  zolv_term a = e.bool_const("a"), b = e.bool_const("b");
  // A conjunction is Boolean but no constant, and i further down is a constant but not Boolean;
  // either one is refused.
  EXPECT_EQ(zolv_add_preferred_for_branching(e.env, zolv_make_and(e.env, a, b)), -1);
  EXPECT_EQ(e.error(), "only Boolean constants can be set as preferred for branching");
  EXPECT_EQ(zolv_add_preferred_for_branching(e.env, e.int_const("i")), -1);
  ASSERT_EQ(zolv_add_preferred_for_branching(e.env, a), 0);
  // One the formulas never mention, kept through garbage collection.
  ASSERT_EQ(zolv_add_preferred_for_branching(e.env, e.bool_const("unused")), 0);
  ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_or(e.env, a, b)), 0);
  EXPECT_EQ(zolv_solve(e.env), 1);
  ASSERT_EQ(zolv_gc_env(e.env, nullptr, 0), 0);
  EXPECT_EQ(zolv_solve(e.env), 1);
  // Goes past the C interface to read the solver's own list. Two entries are expected, a and the
  // unused constant: the refused terms were not added.
  zolv::DpllSolver* dpll = zolv::api::env_of(e.env)->get_dpll_solver();
  EXPECT_EQ(dpll->get_preferred().size(), 2u);
  ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_not(e.env, a)), 0);
  // With a or b and not a on the stack b is forced, so assuming not b gives 0. Preferences may
  // steer the search but must not change this answer or the one after clearing.
  zolv_term nb = zolv_make_not(e.env, b);
  EXPECT_EQ(zolv_solve_with_assumptions(e.env, &nb, 1), 0);
  EXPECT_EQ(zolv_solve(e.env), 1);
  EXPECT_EQ(zolv_clear_preferred_for_branching(e.env), 0);
  EXPECT_TRUE(dpll->get_preferred().empty());
  EXPECT_EQ(zolv_solve(e.env), 1);
}

}  // namespace

namespace {

// Atoms of a theory without a solver yet are refused, not answered wrongly.
TEST(ApiSolve, AtomsWithoutATheorySolver)
{
  Env e;
  zolv_type w = zolv_get_bv_type(e.env, 8);
  zolv_term u = zolv_make_constant(e.env, zolv_declare_function(e.env, "u", w));
  zolv_term v = zolv_make_constant(e.env, zolv_declare_function(e.env, "v", w));
  ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_bv_ult(e.env, u, v)), 0);
  // Either the atom is refused with a named error or the answer is 1, since u = 0 and v = 1 is a
  // model. An answer of 0 fails in both cases.
  int answer = zolv_solve(e.env);
  if (answer == -1)
    EXPECT_EQ(e.error().rfind("no theory solver for atom: ", 0), 0u) << e.error();
  else
    EXPECT_EQ(answer, 1);
  // Decided without a theory solver: the simplifier folds it.
  Env f;
  zolv_term c = zolv_make_bv_number(f.env, "3", 8, 10);
  ASSERT_EQ(zolv_assert_formula(f.env, zolv_make_bv_ult(f.env, c, zolv_make_bv_number(f.env, "2", 8, 10))), 0);
  EXPECT_EQ(zolv_solve(f.env), 0);
}

}  // namespace

namespace {

// A pop with no point open fails and loses nothing that was queued.
TEST(ApiSolve, FailedPopKeepsQueuedFormulas)
{
  // The last solve gives 0 only if a and not a are both on the stack; had the failed pop dropped
  // a, not a alone would be satisfiable.
  Env e;
  zolv_term a = e.bool_const("a");
  ASSERT_EQ(zolv_assert_formula(e.env, a), 0);
  EXPECT_EQ(zolv_pop_backtrack_point(e.env), -1);
  EXPECT_EQ(e.error(), "no backtrack points to pop");
  ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_not(e.env, a)), 0);
  EXPECT_EQ(zolv_solve(e.env), 0);
}

}  // namespace

namespace {

// Answering 1 lets the enumeration continue, so the number of models it returns is complete.
int go_on_all(zolv_term*, int, void*) { return 1; }
int go_on_div(zolv_model_iterator, void*) { return 1; }

// A check that fails inside the environment's pipeline (here an atom no
// theory solver takes: a word atom over a function application with the
// equality solver off) leaves it to be rebuilt from the stack: after the
// pop every kind of check answers rightly.
TEST(ApiSolve, AFailedCheckOfEveryKindLeavesTheEnvironmentUsable)
{
  for (int kind = 0; kind < 4; ++kind) {
    Env e(api_test::Options{{"model_generation", "true"}, {"theory.euf.enabled", "false"}});
    zolv_env env = e.env;
    zolv_term a = e.bool_const("a"), b = e.bool_const("b");
    zolv_type W = zolv_get_bv_type(env, 8);
    zolv_decl h = zolv_declare_function(env, "h", zolv_get_function_type(env, &W, 1, W));
    zolv_term x = zolv_make_constant(env, zolv_declare_function(env, "x", W));
    zolv_term hx = zolv_make_uf(env, h, &x);
    // The word atom sits in a disjunction with b. Not a and (a or b) already force b, which makes
    // this true, yet the check must still fail rather than pass over the atom.
    zolv_term unsupported = zolv_make_or(env, b, zolv_make_bv_ult(env, hx, x));
    ASSERT_EQ(zolv_assert_formula(env, zolv_make_or(env, a, b)), 0);
    ASSERT_EQ(zolv_push_backtrack_point(env), 0);
    // Asserted above the backtrack point together with the unsupported formula, so that one pop
    // leaves just a or b.
    ASSERT_EQ(zolv_assert_formula(env, zolv_make_not(env, a)), 0);
    ASSERT_EQ(zolv_assert_formula(env, unsupported), 0);
    zolv_term not_b = zolv_make_not(env, b);
    int r = kind == 0   ? zolv_solve(env)
            : kind == 1 ? zolv_solve_with_assumptions(env, &not_b, 1)
            : kind == 2 ? zolv_all_sat(env, &a, 1, go_on_all, nullptr)
                        : zolv_solve_diversify(env, &a, 1, go_on_div, nullptr);
    EXPECT_EQ(r, -1) << kind;
    EXPECT_EQ(e.error().rfind("no theory solver for atom: ", 0), 0u) << kind << ": " << e.error();
    ASSERT_EQ(zolv_pop_backtrack_point(env), 0);
    EXPECT_EQ(zolv_num_backtrack_points(env), 0u);
    // Both literals together contradict a or b; the first one alone leaves a model, in which b has
    // to be true. The value read afterwards belongs to that last solve.
    zolv_term lits[] = {zolv_make_not(env, a), not_b};
    EXPECT_EQ(zolv_solve_with_assumptions(env, lits, 2), 0) << kind << ": " << e.error();
    EXPECT_EQ(zolv_solve_with_assumptions(env, lits, 1), 1) << kind << ": " << e.error();
    EXPECT_TRUE(zolv_term_is_true(env, zolv_get_model_value(env, b))) << kind;
    // Both values of a extend to a model, a false by way of b true, so two are counted.
    EXPECT_EQ(zolv_all_sat(env, &a, 1, go_on_all, nullptr), 2) << kind << ": " << e.error();
  }
}

}  // namespace
