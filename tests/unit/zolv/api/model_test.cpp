// Models through the C interface: every model re-checked by the test's own
// evaluation of the asserted formulas from the iterated values, the order
// of the pairs, when there is no model, iterators that outlive their model,
// and diversification.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "unit/zolv/sweep_seed.h"
#include "api_support.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/env/cnfgeneratorhelpers.h"
#include "zolv/env/environment.h"
#include "zolv/env/modelstore.h"

using api_test::Env;
using api_test::Formula;
using api_test::Options;

namespace {

// Switches models on; the tests that use a plain Env rely on their being off there.
const Options kModels{{"model_generation", "true"}};

// The iterated pairs as variable values; checks the order on the way.
std::map<int, bool> read_model(zolv_env env, const std::vector<zolv_term>& vars, bool* ordered)
{
  // Keyed by position in vars. Pairs of terms outside vars take part in the order check but are
  // not returned.
  std::map<int, bool> values;
  zolv_model_iterator it = zolv_create_model_iterator(env);
  EXPECT_FALSE(ZOLV_ERROR_MODEL_ITERATOR(it)) << zolv_last_error_message(env);
  // Pairs must rise strictly by declaration id and then by term id. A repeated pair breaks the
  // strict comparison too, and the first pair must already lie above (0, 0).
  std::pair<size_t, size_t> last{0, 0};
  *ordered = true;
  zolv_term t, v;
  while (zolv_model_iterator_has_next(it)) {
    EXPECT_EQ(zolv_model_iterator_next(it, &t, &v), 0);
    std::pair<size_t, size_t> key{zolv_decl_id(zolv_term_get_decl(t)), zolv_term_id(t)};
    if (!(last < key)) *ordered = false;
    last = key;
    EXPECT_TRUE(zolv_term_is_true(env, v) || zolv_term_is_false(env, v));
    for (std::size_t i = 0; i < vars.size(); ++i)
      if (vars[i].repr == t.repr) {
        EXPECT_TRUE(values.insert({static_cast<int>(i), zolv_term_is_true(env, v)}).second);
      }
  }
  // An exhausted iterator answers -1 when asked again; it still has to be destroyed by its owner.
  EXPECT_EQ(zolv_model_iterator_next(it, &t, &v), -1);
  zolv_destroy_model_iterator(it);
  return values;
}

TEST(ApiModels, EveryModelSatisfiesTheOpenFormulas)
{
  std::mt19937 rng(zolv_test::sweep_seed(7603));
  for (int round = 0; round < 30; ++round) {
    // Between 1 and 12 variables, so that the exhaustive search below tries at most 2^12 = 4096
    // assignments per check.
    int n = 1 + round % 12;
    Env e(kModels);
    std::vector<zolv_term> vars;
    for (int i = 0; i < n; ++i) vars.push_back(e.bool_const("v" + std::to_string(i)));
    // Mirror of the backtrack stack: levels[0] holds the formulas asserted outside any point, and
    // each push adds a level. A formula is kept both as the test's own object, which eval can run,
    // and as the term that was asserted.
    std::vector<std::vector<std::pair<Formula, zolv_term>>> levels(1);
    for (int step = 0; step < 25; ++step) {
      unsigned op = rng() % 8;
      if (op < 4) {
        Formula f = Formula::random(rng, n, 1 + rng() % 3);
        zolv_term t = f.build(e.env, vars);
        ASSERT_EQ(zolv_assert_formula(e.env, t), 0);
        levels.back().push_back({f, t});
      } else if (op < 5) {
        ASSERT_EQ(zolv_push_backtrack_point(e.env), 0);
        levels.emplace_back();
      } else if (op < 6 && levels.size() > 1) {
        ASSERT_EQ(zolv_pop_backtrack_point(e.env), 0);
        levels.pop_back();
      }
      // Sometimes under assumptions, whose literals the model holds too.
      std::vector<zolv_term> lits;
      std::vector<std::pair<int, bool>> assumed;
      if (op >= 6)
        for (unsigned k = 1 + rng() % 3; k-- > 0;) {
          int v = static_cast<int>(rng() % n);
          bool pol = rng() % 2;
          assumed.push_back({v, pol});
          lits.push_back(pol ? vars[v] : zolv_make_not(e.env, vars[v]));
        }
      int answer = lits.empty() ? zolv_solve(e.env) : zolv_solve_with_assumptions(e.env, lits.data(), lits.size());
      ASSERT_NE(answer, -1) << e.error();
      bool expected = false;
      // Exhaustive search as the reference: bit v of bits is the value of variable v, so bits = 5
      // makes v0 and v2 true. An assignment counts when it meets the assumptions and the formulas
      // of the open levels, and the loop stops at the first one.
      for (std::uint32_t bits = 0; bits < (1u << n) && !expected; ++bits) {
        bool ok = true;
        for (auto [v, pol] : assumed) ok = ok && (((bits >> v) & 1) != 0) == pol;
        for (auto& l : levels)
          for (auto& ft : l) ok = ok && ft.first.eval(bits);
        expected = ok;
      }
      ASSERT_EQ(answer, expected ? 1 : 0) << "round " << round << " step " << step;
      for (zolv_term l : lits) EXPECT_TRUE(answer == 0 || zolv_term_is_true(e.env, zolv_get_model_value(e.env, l)));
      if (answer == 0) {
        // An unsatisfiable answer also discards the model of an earlier step; the iterator is
        // refused with the message used when models are switched off.
        EXPECT_TRUE(ZOLV_ERROR_MODEL_ITERATOR(zolv_create_model_iterator(e.env)));
        EXPECT_EQ(e.error(), "model generation not enabled");
        continue;
      }
      bool ordered = false;
      std::map<int, bool> values = read_model(e.env, vars, &ordered);
      EXPECT_TRUE(ordered);
      std::uint32_t bits = 0;
      // Packs the pairs into the same bit layout that eval takes. A variable without a pair would
      // count as false here.
      for (auto [v, b] : values) bits |= (b ? 1u : 0u) << v;
      for (auto& l : levels)
        for (auto& [f, t] : l) {
          // Every variable of the formula is among the pairs.
          EXPECT_TRUE(f.eval(bits)) << "round " << round << " step " << step;
          // The same formula judged by the interface's own evaluation, beside the test's eval of
          // the iterated values.
          EXPECT_TRUE(zolv_term_is_true(e.env, zolv_get_model_value(e.env, t)));
        }
    }
  }
}

TEST(ApiModels, NoModelWithoutASatisfiableCheck)
{
  Env e(kModels);
  zolv_term a = e.bool_const("a");
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_get_model_value(e.env, a)));
  EXPECT_EQ(e.error(), "model generation not enabled");
  // The formula is asserted inside a point, so that the pop further down both removes it and has a
  // model to discard.
  ASSERT_EQ(zolv_push_backtrack_point(e.env), 0);
  ASSERT_EQ(zolv_assert_formula(e.env, a), 0);
  ASSERT_EQ(zolv_solve(e.env), 1);
  EXPECT_TRUE(zolv_term_is_true(e.env, zolv_get_model_value(e.env, a)));
  EXPECT_TRUE(zolv_term_is_false(e.env, zolv_get_model_value(e.env, zolv_make_not(e.env, a))));
  // A constant the formulas do not constrain is false.
  EXPECT_TRUE(zolv_term_is_false(e.env, zolv_get_model_value(e.env, e.bool_const("free"))));
  // An unconstrained integer takes a numeral.
  EXPECT_TRUE(zolv_term_is_number(e.env, zolv_get_model_value(e.env, e.int_const("i")))) << e.error();
  ASSERT_EQ(zolv_pop_backtrack_point(e.env), 0);
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_get_model_value(e.env, a)));
  EXPECT_EQ(e.error(), "model generation not enabled");
  // A fresh model first, so that the reset has one to drop and the refusal after it is not just
  // the one left by the pop.
  ASSERT_EQ(zolv_solve(e.env), 1);
  ASSERT_EQ(zolv_reset_env(e.env), 0);
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_get_model_value(e.env, a)));

  Env plain;
  ASSERT_EQ(zolv_solve(plain.env), 1);
  EXPECT_TRUE(ZOLV_ERROR_MODEL_ITERATOR(zolv_create_model_iterator(plain.env)));
  EXPECT_EQ(plain.error(), "model generation not enabled");
  // The null iterator can be destroyed and questioned without harm; code that got an error
  // iterator needs no special case before cleaning up.
  zolv_destroy_model_iterator(zolv_model_iterator{nullptr});
  EXPECT_EQ(zolv_model_iterator_has_next(zolv_model_iterator{nullptr}), 0);
}

TEST(ApiModels, IteratorsOutlivingTheirModelGiveNothing)
{
  Env e(kModels);
  zolv_term a = e.bool_const("a"), b = e.bool_const("b");
  ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_or(e.env, a, b)), 0);
  ASSERT_EQ(zolv_solve(e.env), 1);
  zolv_model_iterator old = zolv_create_model_iterator(e.env);
  ASSERT_TRUE(zolv_model_iterator_has_next(old));
  zolv_term t{nullptr}, v{nullptr};
  ASSERT_EQ(zolv_model_iterator_next(old, &t, &v), 0);
  // The second check has the same formulas and the same answer, and still ends the first
  // iterator's life: an iterator is tied to one check's model and not to the formulas.
  ASSERT_EQ(zolv_solve(e.env), 1);
  EXPECT_EQ(zolv_model_iterator_has_next(old), 0);
  // Fresh handles, so that the failed call cannot pass by leaving the terms of the successful one
  // above in place.
  zolv_term t2{nullptr}, v2{nullptr};
  EXPECT_EQ(zolv_model_iterator_next(old, &t2, &v2), -1);
  EXPECT_TRUE(ZOLV_ERROR_TERM(t2) && ZOLV_ERROR_TERM(v2));
  zolv_destroy_model_iterator(old);

  // The environment goes first.
  Env* gone = new Env(kModels);
  ASSERT_EQ(zolv_assert_formula(gone->env, gone->bool_const("c")), 0);
  ASSERT_EQ(zolv_solve(gone->env), 1);
  zolv_model_iterator orphan = zolv_create_model_iterator(gone->env);
  // The iterator remains its holder's to destroy after the environment is gone. Until then it
  // answers as if exhausted.
  delete gone;
  EXPECT_EQ(zolv_model_iterator_has_next(orphan), 0);
  EXPECT_EQ(zolv_model_iterator_next(orphan, &t2, &v2), -1);
  zolv_destroy_model_iterator(orphan);
}

// Record of a diversification run: the watched terms' truth values seen so far and the number of
// calls. stop_at names the call after which the callback ends the run; calls starts counting from
// 1, so the default -1 does not match.
struct Seen {
  zolv_env env;
  std::vector<zolv_term> watched;
  std::set<std::vector<bool>> combos;
  int calls = 0;
  int stop_at = -1;
};

// Reads the watched terms from the current model, in their given order, as one combination, and
// fails if that combination was reported before.
int seen_model(zolv_model_iterator it, void* data)
{
  auto* s = static_cast<Seen*>(data);
  ++s->calls;
  std::vector<bool> combo;
  for (zolv_term w : s->watched) {
    zolv_term v = zolv_get_model_value(s->env, w);
    EXPECT_FALSE(ZOLV_ERROR_TERM(v)) << zolv_last_error_message(s->env);
    combo.push_back(zolv_term_is_true(s->env, v));
  }
  EXPECT_TRUE(s->combos.insert(combo).second) << "a value combination came twice";
  EXPECT_TRUE(zolv_model_iterator_has_next(it));
  // A run that blocks nothing would not end.
  return s->calls != s->stop_at && s->calls < 64;
}

TEST(ApiModels, DiversifyReportsEachCombinationOnce)
{
  Env e(kModels);
  zolv_term a = e.bool_const("a"), b = e.bool_const("b"), c = e.bool_const("c");
  ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_or(e.env, a, zolv_make_and(e.env, b, c))), 0);
  Seen s{e.env, {a, b, c}, {}};
  // The callback watches the very terms being diversified, so its combinations correspond to the
  // ones the run has to exclude.
  int n = zolv_solve_diversify(e.env, s.watched.data(), 3, seen_model, &s);
  // a, or b and c: 4 + 1 combinations.
  EXPECT_EQ(n, 5) << e.error();
  EXPECT_EQ(s.calls, 5);
  for (const auto& combo : s.combos) EXPECT_TRUE(combo[0] || (combo[1] && combo[2]));
  // The exclusions stay asserted after the run, one per model, which makes the next check
  // unsatisfiable and the list of asserted formulas 1 + 5 long.
  EXPECT_EQ(zolv_solve(e.env), 0);
  size_t count = 0;
  zolv_term* fs = zolv_get_asserted_formulas(e.env, &count);
  EXPECT_EQ(count, 1u + 5);
  zolv_free(fs);

  Env f(kModels);
  zolv_term x = f.bool_const("x");
  ASSERT_EQ(zolv_assert_formula(f.env, zolv_make_or(f.env, x, f.bool_const("y"))), 0);
  Seen first{f.env, {x}, {}};
  // The callback stops after its first model. The call then returns 1, and that model remains
  // readable.
  first.stop_at = 1;
  EXPECT_EQ(zolv_solve_diversify(f.env, &x, 1, seen_model, &first), 1) << f.error();
  EXPECT_FALSE(ZOLV_ERROR_TERM(zolv_get_model_value(f.env, x)));

  Env plain;
  zolv_term p = plain.bool_const("p");
  EXPECT_EQ(zolv_solve_diversify(plain.env, &p, 1, seen_model, &first), -1);
  EXPECT_EQ(plain.error(), "model generation must be enabled for diversification");
  Env proofs(Options{{"model_generation", "true"}, {"proof_generation", "true"}});
  ASSERT_FALSE(ZOLV_ERROR_ENV(proofs.env));
  EXPECT_EQ(zolv_solve_diversify(proofs.env, nullptr, 0, seen_model, &first), -1);
  EXPECT_EQ(proofs.error(), "diversification is not compatible with proof generation");
  // An element of an uninterpreted sort has no numeral to exclude.
  zolv_type U = zolv_get_simple_type(f.env, "U");
  zolv_term u = zolv_make_constant(f.env, zolv_declare_function(f.env, "u", U));
  // Nothing is watched, so the callback records an empty combination. It still runs once before
  // the error: the value of u becomes a problem when it has to be excluded, after the model was
  // reported.
  Seen elems{f.env, {}, {}};
  EXPECT_EQ(zolv_solve_diversify(f.env, &u, 1, seen_model, &elems), -1);
  // rfind with start position 0 can match only at the beginning, so this tests the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(f.error().rfind("bad model value for diversifier: ", 0), 0u) << f.error();
  EXPECT_EQ(elems.calls, 1);
  // The failed run leaves the environment usable, and its formulas still satisfiable.
  EXPECT_EQ(zolv_solve(f.env), 1) << f.error();
}

}  // namespace

namespace {

// Compared with the interface's message word for word; a change of the wording there needs the
// same change here.
const char* const kBusy = "the environment is inside a check: its callbacks may not change it";

// Callbacks log the outcome of each attempted call in order, and the test compares the whole log
// after the check has returned. The log's order is thus part of the expectation.
struct Inside {
  zolv_env env;
  zolv_term atom;
  std::vector<int> results;
  std::vector<std::string> errors;
  int calls = 0;
};

// A diversification callback may read its model but not change the
// environment.
int change_in_diversify(zolv_model_iterator it, void* data)
{
  // Three reads come first and should give 1 each: the atom's value, an iterator of the callback's
  // own and the iterator passed in. Then assert, pop, solve and reset are tried, and each should
  // give -1. Returning 0 ends the run after this one model.
  auto* s = static_cast<Inside*>(data);
  ++s->calls;
  zolv_term v = zolv_get_model_value(s->env, s->atom);
  s->results.push_back(zolv_term_is_true(s->env, v) ? 1 : ZOLV_ERROR_TERM(v) ? -1 : 0);
  zolv_model_iterator own = zolv_create_model_iterator(s->env);
  s->results.push_back(ZOLV_ERROR_MODEL_ITERATOR(own) ? -1 : zolv_model_iterator_has_next(own));
  zolv_destroy_model_iterator(own);
  s->results.push_back(zolv_model_iterator_has_next(it));
  s->results.push_back(zolv_assert_formula(s->env, zolv_make_not(s->env, s->atom)));
  // Taken straight after the refused assertion, before a later call can replace the last message.
  s->errors.push_back(zolv_last_error_message(s->env));
  s->results.push_back(zolv_pop_backtrack_point(s->env));
  s->results.push_back(zolv_solve(s->env));
  s->results.push_back(zolv_reset_env(s->env));
  return 0;
}

// Three refusals per call: a check, a model value and a branching preference. Unlike in
// diversification, the model itself is not readable here. Returning 1 continues, so two
// projections log six entries.
int change_in_allsat(zolv_term*, int, void* data)
{
  auto* s = static_cast<Inside*>(data);
  ++s->calls;
  s->results.push_back(zolv_solve(s->env));
  s->errors.push_back(zolv_last_error_message(s->env));
  s->results.push_back(ZOLV_ERROR_TERM(zolv_get_model_value(s->env, s->atom)) ? -1 : 0);
  s->errors.push_back(zolv_last_error_message(s->env));
  s->results.push_back(zolv_add_preferred_for_branching(s->env, s->atom));
  return 1;
}

int change_in_termination_test(void* data)
{
  auto* s = static_cast<Inside*>(data);
  // The solver may ask the termination test many times in one check; the attempts are made on the
  // first call so that the log has a known length. Returning 0 lets the check go on.
  if (s->calls++ == 0) {
    s->results.push_back(zolv_push_backtrack_point(s->env));
    s->errors.push_back(zolv_last_error_message(s->env));
    s->results.push_back(zolv_gc_env(s->env, nullptr, 0));
  }
  return 0;
}

TEST(ApiModels, CallbacksMayNotChangeTheirEnvironment)
{
  Env e(kModels);
  zolv_term a = e.bool_const("a"), b = e.bool_const("b");
  // Gives the callback's pop something to remove, so its refusal can be told from having no point.
  // The count is still 1 after the run.
  ASSERT_EQ(zolv_push_backtrack_point(e.env), 0);
  ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_or(e.env, a, b)), 0);
  ASSERT_EQ(zolv_assert_formula(e.env, a), 0);

  Inside div{e.env, a, {}, {}};
  EXPECT_EQ(zolv_solve_diversify(e.env, &a, 1, change_in_diversify, &div), 1) << e.error();
  EXPECT_EQ(div.results, (std::vector<int>{1, 1, 1, -1, -1, -1, -1}));
  EXPECT_EQ(div.errors, (std::vector<std::string>{kBusy}));
  // The stopped run leaves its model readable, and nothing changed.
  EXPECT_TRUE(zolv_term_is_true(e.env, zolv_get_model_value(e.env, a))) << e.error();
  EXPECT_EQ(zolv_num_backtrack_points(e.env), 1u);

  Inside all{e.env, a, {}, {}};
  zolv_term imp[] = {a, b};
  // a is asserted and b is free, which makes two projections and so two calls of the callback.
  EXPECT_EQ(zolv_all_sat(e.env, imp, 2, change_in_allsat, &all), 2) << e.error();
  ASSERT_EQ(all.calls, 2);
  EXPECT_EQ(all.results, (std::vector<int>{-1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(all.errors[0], kBusy);
  EXPECT_EQ(all.errors[1], "the environment is inside a check: its model is not readable");
  // Takes away the asserted a, without which the conjunction with not a below could not be
  // satisfied.
  ASSERT_EQ(zolv_pop_backtrack_point(e.env), 0);

  Inside stop{e.env, a, {}, {}};
  ASSERT_EQ(zolv_set_termination_test(e.env, change_in_termination_test, &stop), 0);
  ASSERT_EQ(zolv_assert_formula(e.env, zolv_make_and(e.env, b, zolv_make_not(e.env, a))), 0);
  // The refused calls inside the termination test must not disturb the check around them, which
  // still ends with its proper answer.
  EXPECT_EQ(zolv_solve(e.env), 1) << e.error();
  ASSERT_GE(stop.calls, 1);
  EXPECT_EQ(stop.results, (std::vector<int>{-1, -1}));
  EXPECT_EQ(stop.errors, (std::vector<std::string>{kBusy}));
  // Removed before the last check, so that the callback is not called again after its log has been
  // compared.
  ASSERT_EQ(zolv_set_termination_test(e.env, nullptr, nullptr), 0);
  EXPECT_EQ(zolv_num_backtrack_points(e.env), 0u);
  EXPECT_TRUE(zolv_term_is_false(e.env, zolv_get_model_value(e.env, a)));
  // Usable again outside the callbacks.
  ASSERT_EQ(zolv_assert_formula(e.env, a), 0);
  EXPECT_EQ(zolv_solve(e.env), 0);
}

}  // namespace

namespace {

struct Doomed {
  zolv_env env;
  int calls = 0;
};

int destroy_in_diversify(zolv_model_iterator it, void* data)
{
  auto* d = static_cast<Doomed*>(data);
  // Destroys on the first call only; later calls belong to the same run, and a second destroy
  // would hit an environment already given up.
  if (d->calls++ == 0) zolv_destroy_env(d->env);
  // Still readable until the check returns.
  EXPECT_TRUE(zolv_model_iterator_has_next(it));
  return 1;
}

int destroy_in_termination_test(void* data)
{
  auto* d = static_cast<Doomed*>(data);
  // The check goes on after the destruction because 0 does not ask it to stop, so it has to finish
  // on the environment given up.
  if (d->calls++ == 0) zolv_destroy_env(d->env);
  return 0;
}

// An environment destroyed by its own callback goes when the check that
// called it returns (the sanitisers see any later use).
TEST(ApiModels, DestroyedFromItsOwnCallback)
{
  zolv_config cfg = zolv_create_config();
  ASSERT_EQ(zolv_set_option(cfg, "model_generation", "true"), 0);
  for (int kind = 0; kind < 2; ++kind) {
    // Made by hand from a configuration instead of through Env: the callback is the one that
    // destroys it, so there is no destroy call in the loop. The configuration is shared by both
    // kinds and freed at the end.
    zolv_env env = zolv_create_env(cfg);
    zolv_term a = zolv_make_constant(env, zolv_declare_function(env, "a", zolv_get_bool_type(env)));
    zolv_term b = zolv_make_constant(env, zolv_declare_function(env, "b", zolv_get_bool_type(env)));
    ASSERT_EQ(zolv_assert_formula(env, zolv_make_or(env, a, b)), 0);
    Doomed d{env};
    if (kind == 0) {
      zolv_term watched[] = {a, b};
      // a or b has three models over the two atoms, and the run reports them all although the
      // first callback already destroyed the environment.
      EXPECT_EQ(zolv_solve_diversify(env, watched, 2, destroy_in_diversify, &d), 3);
    } else {
      ASSERT_EQ(zolv_set_termination_test(env, destroy_in_termination_test, &d), 0);
      EXPECT_EQ(zolv_solve(env), 1);
    }
    // Without a call of the callback nothing would have been destroyed, and the round would have
    // tested nothing.
    EXPECT_GE(d.calls, 1);
  }
  zolv_destroy_config(cfg);
}

}  // namespace

// Array values through the C interface: b = store(a, 1, 5), b[3] = 8,
// a[0] = 4, b[i] = 7 with i > 3, and a != b. The values are store chains
// over constant arrays; the test reads them itself and checks every
// assertion, and the iterator gives the same values as the single question.
TEST(ApiModels, ArrayValuesAreStoreChainsThatSatisfyTheFormulas)
{
  Env e(kModels);
  zolv_env env = e.env;
  zolv_type I = zolv_get_integer_type(env);
  zolv_type A = zolv_get_array_type(env, I, I);
  zolv_term a = zolv_make_constant(env, zolv_declare_function(env, "a", A));
  zolv_term b = zolv_make_constant(env, zolv_declare_function(env, "b", A));
  zolv_term i = e.int_const("i");
  auto num = [&](const char* k) { return zolv_make_number(env, k); };
  auto rd = [&](zolv_term x, zolv_term k) { return zolv_make_array_read(env, x, k); };
  auto eq = [&](zolv_term x, zolv_term y) { return zolv_make_equal(env, x, y); };
  const zolv_term facts[] = {
      eq(b, zolv_make_array_write(env, a, num("1"), num("5"))),
      eq(rd(b, num("3")), num("8")),
      eq(rd(a, num("0")), num("4")),
      eq(rd(b, i), num("7")),
      zolv_make_not(env, zolv_make_leq(env, i, num("3"))),
      zolv_make_not(env, eq(a, b)),
  };
  for (zolv_term f : facts) ASSERT_EQ(zolv_assert_formula(env, f), 0) << e.error();
  ASSERT_EQ(zolv_solve(env), 1) << e.error();
  // Integer value of a numeral term, through GMP as a signed long, since indices and elements may
  // be negative.
  auto integer = [&](zolv_term t) {
    EXPECT_TRUE(zolv_term_is_number(env, t));
    mpq_t q;
    mpq_init(q);
    EXPECT_EQ(zolv_term_to_number(env, t, q), 0);
    long v = mpz_get_si(mpq_numref(q));
    mpq_clear(q);
    return v;
  };
  // The test's own read of a value: outermost write at the index, else on
  // down to the constant array's element.
  auto read = [&](zolv_term v, long k) -> long {
    // Walks from the outermost write inwards; arguments 0, 1 and 2 are the inner array, the index
    // and the element. In store(store(const(0), 1, 5), 3, 8), index 3 gives 8 at once, index 1
    // gives 5 one step further in, and index 7 ends at the constant 0.
    for (;;) {
      if (zolv_term_is_array_const(env, v)) return integer(zolv_term_get_arg(v, 0));
      EXPECT_TRUE(zolv_term_is_array_write(env, v));
      // After a failed expectation the walk has to end here, as a term of another shape offers no
      // inner array to go on with.
      if (!zolv_term_is_array_write(env, v)) return 0;
      if (integer(zolv_term_get_arg(v, 1)) == k) return integer(zolv_term_get_arg(v, 2));
      v = zolv_term_get_arg(v, 0);
    }
  };
  zolv_term va = zolv_get_model_value(env, a);
  zolv_term vb = zolv_get_model_value(env, b);
  long iv = integer(zolv_get_model_value(env, i));
  ASSERT_FALSE(ZOLV_ERROR_TERM(va)) << e.error();
  ASSERT_FALSE(ZOLV_ERROR_TERM(vb)) << e.error();
  EXPECT_GT(iv, 3);
  EXPECT_EQ(read(vb, 3), 8);
  EXPECT_EQ(read(va, 0), 4);
  EXPECT_EQ(read(vb, iv), 7);
  bool differ = false;
  // The range covers the named indices 0, 1 and 3 as well as i, with two places to spare on both
  // sides. b must agree with a except at 1, where it holds 5. As a and b were asserted different,
  // a[1] is not 5, so the difference must show at k = 1.
  for (long k = -2; k <= iv + 2; ++k) {
    EXPECT_EQ(read(vb, k), k == 1 ? 5 : read(va, k)) << k;
    differ = differ || read(va, k) != read(vb, k);
  }
  EXPECT_TRUE(differ);
  zolv_model_iterator it = zolv_create_model_iterator(env);
  ASSERT_FALSE(ZOLV_ERROR_MODEL_ITERATOR(it)) << e.error();
  int seen = 0;
  zolv_term t, v;
  while (zolv_model_iterator_has_next(it)) {
    ASSERT_EQ(zolv_model_iterator_next(it, &t, &v), 0);
    if (t.repr == a.repr) {
      // a adds 1 and b adds 2, so one pair for each gives the 3 expected below.
      seen += 1;
      EXPECT_EQ(v.repr, va.repr);
    }
    if (t.repr == b.repr) {
      seen += 2;
      EXPECT_EQ(v.repr, vb.repr);
    }
  }
  zolv_destroy_model_iterator(it);
  EXPECT_EQ(seen, 3);
}

// A model whose computation fails part way is no model: every value and
// every iterator refuses with the first refusal's message until the next
// check, which gives a whole model again. The store's own constraint entry
// plants a value against an asserted constant, so the computation meets a
// contradiction after some values are in and others are not; each set of
// asserted constants is tried with the contradiction on each of them.
// The engine's atoms planted as used by popped formulas only: the theories
// value none of their terms, so the store gives the formula's constants
// fresh values that break it. In every theory the model is refused, by the
// question and by the iterator alike, rather than handed out.
TEST(ApiModels, AModelThatBreaksAnAssertedFormulaIsRefused)
{
  // One satisfiable script per theory, and the name of a constant in it whose value is asked for.
  struct Row {
    const char* theory;
    const char* script;
    const char* asked;
  };
  const Row rows[] = {
      {"LRA", "(declare-fun r0 () Real)(declare-fun r1 () Real)(assert (and (>= r1 (/ 7 8)) (<= r0 r1)))", "r1"},
      {"LIA", "(declare-fun x () Int)(declare-fun y () Int)(assert (>= (+ x (* 2 y)) 3))", "x"},
      {"BV", "(declare-fun b () (_ BitVec 8))(assert (bvugt b #x10))", "b"},
      {"FP", "(declare-fun f () (_ FloatingPoint 8 24))(assert (fp.gt f ((_ to_fp 8 24) RNE 1.0)))", "f"},
      {"UF", "(declare-fun g (Int) Int)(declare-fun z () Int)(assert (> (g z) 5))", "z"},
  };
  // With these settings the preprocessor keeps the assertions as they are. Both option sets are
  // tried, since eliminated and kept constants reach the model by different ways.
  const Options kept{{"model_generation", "true"},
                     {"preprocessor.toplevel_propagation", "false"},
                     {"preprocessor.simplification", "0"}};
  for (const Options* options : {&kModels, &kept}) {
    for (const Row& row : rows) {
      std::string label = std::string(row.theory) + (options == &kept ? ", kept" : ", defaults");
      Env e(*options);
      zolv_term f = zolv_from_smtlib2(e.env, row.script);
      ASSERT_FALSE(ZOLV_ERROR_TERM(f)) << label << ": " << e.error();
      ASSERT_EQ(zolv_assert_formula(e.env, f), 0) << label << ": " << e.error();
      ASSERT_EQ(zolv_solve(e.env), 1) << label << ": " << e.error();
      zolv::Environment* env = zolv::api::env_of(e.env);
      // One entry per engine variable, with each of them marked dead. The store is given the
      // vector's address, so the vector has to stay alive during the questions that follow.
      std::vector<int> dead(static_cast<std::size_t>(env->get_dpll_solver()->num_vars()),
                            zolv::DpllClauseSink::kDead);
      env->get_model_store()->set_use_depths(&dead);
      zolv_term asked = zolv_from_string(e.env, row.asked);
      ASSERT_FALSE(ZOLV_ERROR_TERM(asked)) << label << ": " << e.error();
      zolv_term v = zolv_get_model_value(e.env, asked);
      // A value given out here is the error being tested for. It is printed and the loop moves to
      // the next row, as the remaining checks assume a refusal.
      if (!ZOLV_ERROR_TERM(v)) {
        char* text = zolv_term_repr(v);
        ADD_FAILURE() << label << ": " << row.asked << " handed out as " << text;
        zolv_free(text);
        continue;
      }
      EXPECT_EQ(e.error(), "Invalid model") << label;
      zolv_model_iterator it = zolv_create_model_iterator(e.env);
      EXPECT_TRUE(ZOLV_ERROR_MODEL_ITERATOR(it)) << label << ": an iterator of the refused model";
      if (!ZOLV_ERROR_MODEL_ITERATOR(it)) zolv_destroy_model_iterator(it);
      // The next check's model, unplanted, is given.
      ASSERT_EQ(zolv_solve(e.env), 1) << label << ": " << e.error();
      EXPECT_FALSE(ZOLV_ERROR_TERM(zolv_get_model_value(e.env, asked))) << label << ": " << e.error();
    }
  }
  // A model of Boolean constants only has no values for the theory atoms:
  // their formulas are not evaluated and the model is not refused.
  Env e({{"model_generation", "false"}, {"bool_model_generation", "true"}});
  // Either value of p can be completed: p true needs x < 1, and p false needs x > 3. The test
  // therefore asks that p has a value and not which one.
  zolv_term f = zolv_from_smtlib2(e.env, "(declare-fun p () Bool)(declare-fun x () Int)"
                                         "(assert (and (or p (> x 3)) (or (not p) (< x 1))))");
  ASSERT_FALSE(ZOLV_ERROR_TERM(f)) << e.error();
  ASSERT_EQ(zolv_assert_formula(e.env, f), 0) << e.error();
  ASSERT_EQ(zolv_solve(e.env), 1) << e.error();
  EXPECT_FALSE(ZOLV_ERROR_TERM(zolv_get_model_value(e.env, zolv_from_string(e.env, "p")))) << e.error();
}

TEST(ApiModels, AModelRefusedOnceIsRefusedByEveryLaterCall)
{
  const int n = 4;
  // Kept from preprocessing, the asserted constants reach the engine.
  const Options kept{{"model_generation", "true"},
                     {"preprocessor.toplevel_propagation", "false"},
                     {"preprocessor.simplification", "0"}};
  // A new environment for each place of the contradiction, since planting spoils the model for
  // good until the next check.
  for (int planted = 0; planted < n; ++planted) {
    Env e(kept);
    std::vector<zolv_term> vars;
    for (int i = 0; i < n; ++i) vars.push_back(e.bool_const("p" + std::to_string(i)));
    for (zolv_term v : vars) ASSERT_EQ(zolv_assert_formula(e.env, v), 0) << e.error();
    ASSERT_EQ(zolv_solve(e.env), 1) << e.error();
    std::string label = "planted at p" + std::to_string(planted);
    zolv::ModelStore* store = zolv::api::env_of(e.env)->get_model_store();
    ASSERT_NE(store, nullptr);
    // The constant is asserted true and the store is told false, after the check and before the
    // first question, so the clash comes up when the values are computed.
    store->add_model_constraint(static_cast<const zolv::Term*>(vars[planted].repr), false);
    // The first question is for p0 wherever the clash was planted. Asking for a constant that is
    // itself consistent must be refused as well.
    zolv_term first = zolv_get_model_value(e.env, vars[0]);
    ASSERT_TRUE(ZOLV_ERROR_TERM(first)) << label;
    const std::string refusal = e.error();
    EXPECT_FALSE(refusal.empty()) << label;
    // Two passes over the same questions, so that a refusal which itself leaves half-computed
    // values behind would show in the second one.
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < n; ++i) {
        zolv_term v = zolv_get_model_value(e.env, vars[i]);
        EXPECT_TRUE(ZOLV_ERROR_TERM(v)) << label << ": p" << i << " valued after the refusal";
        EXPECT_EQ(e.error(), refusal) << label;
      }
      // A compound term goes through evaluation rather than a plain lookup of a constant, and it
      // has to give the same refusal.
      zolv_term both = zolv_make_and(e.env, vars[0], vars[n - 1]);
      EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_get_model_value(e.env, both))) << label;
      EXPECT_EQ(e.error(), refusal) << label;
      zolv_model_iterator it = zolv_create_model_iterator(e.env);
      EXPECT_TRUE(ZOLV_ERROR_MODEL_ITERATOR(it)) << label << ": an iterator after the refusal";
      if (ZOLV_ERROR_MODEL_ITERATOR(it)) EXPECT_EQ(e.error(), refusal) << label;
      else zolv_destroy_model_iterator(it);
    }
    // The next check computes a model of its own.
    ASSERT_EQ(zolv_solve(e.env), 1) << e.error();
    // The planted value is gone with the refused model: after the new check the constants are
    // true, as asserted, including the one planted false.
    for (int i = 0; i < n; ++i) {
      zolv_term v = zolv_get_model_value(e.env, vars[i]);
      ASSERT_FALSE(ZOLV_ERROR_TERM(v)) << label << ": " << e.error();
      EXPECT_TRUE(zolv_term_is_true(e.env, v)) << label << ": p" << i;
    }
  }
}
