// The frame of the C interface: configurations, environments, the error
// text, the version, destruction of shared environments in either order,
// and errors of every kind kept from crossing the boundary.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "api_support.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/utils/exception.h"

using api_test::Env;

namespace {

// The options an environment runs with, as configuration text.
std::string options_of(zolv_env env)
{
  // The setter serves here as a printer for a local copy of the environment's configuration.
  // Callers compare the whole text, so a difference in a single dumped option is enough to make
  // two environments unequal.
  zolv::ConfigurationSetter setter;
  setter.initialize_options();
  zolv::Configuration c = zolv::api::env_of(env)->get_config();
  std::ostringstream out;
  setter.dump(&c, out, "");
  return out.str();
}

// Reads a configuration through a throwaway environment, so what gets compared is what an
// environment really runs with. The environment is destroyed here, while cfg stays the caller's to
// destroy. The check is an EXPECT because gtest's ASSERT macros need a function returning void.
std::string options_of_new_env(zolv_config cfg)
{
  zolv_env env = zolv_create_env(cfg);
  EXPECT_FALSE(ZOLV_ERROR_ENV(env));
  std::string text = options_of(env);
  zolv_destroy_env(env);
  return text;
}

// Takes the options of an untouched configuration as the baseline and holds every other
// configuration against it.
TEST(ApiFrame, Configurations)
{
  // A null logic name is refused, unlike the unknown and the empty names in the loop below.
  EXPECT_TRUE(ZOLV_ERROR_CONFIG(zolv_create_default_config(nullptr)));
  zolv_config plain = zolv_create_config();
  std::string defaults = options_of_new_env(plain);
  // A known logic, an unknown one and an empty name must all be accepted and leave the dumped
  // options equal to those of a plain configuration.
  for (const char* logic : {"QF_LRA", "NO_SUCH_LOGIC", ""}) {
    zolv_config cfg = zolv_create_default_config(logic);
    ASSERT_FALSE(ZOLV_ERROR_CONFIG(cfg)) << logic;
    EXPECT_EQ(options_of_new_env(cfg), defaults) << logic;
    zolv_destroy_config(cfg);
  }

  // The result is both the expected return code and the choice of comparison below: -1 means the
  // options still equal the defaults, 0 means they differ. A row with result 0 therefore needs a
  // value other than the option's default, or it fails although the call worked.
  struct Row {
    const char* name;
    const char* value;
    int result;
  } rows[] = {
      {"no_such_option", "1", -1},
      {"verbosity", "many", -1},
      {"model_generation", "maybe", -1},
      {"verbosity", "2", 0},
      {"model_generation", "true", 0},
  };
  // A new configuration for each row keeps an accepted setting, such as verbosity 2, out of the
  // comparison made for the next row.
  for (const Row& r : rows) {
    zolv_config cfg = zolv_create_config();
    EXPECT_EQ(zolv_set_option(cfg, r.name, r.value), r.result) << r.name << "=" << r.value;
    std::string after = options_of_new_env(cfg);
    if (r.result == -1)
      EXPECT_EQ(after, defaults) << r.name;
    else
      EXPECT_NE(after, defaults) << r.name;
    zolv_destroy_config(cfg);
  }
  // A null configuration and a null option name both answer -1. The second call must also leave
  // plain untouched, because the environment made from it next is expected to have the default
  // options.
  EXPECT_EQ(zolv_set_option(zolv_config{nullptr}, "verbosity", "1"), -1);
  EXPECT_EQ(zolv_set_option(plain, nullptr, "1"), -1);

  // A later setting reaches only environments made after it.
  zolv_env before = zolv_create_env(plain);
  ASSERT_EQ(zolv_set_option(plain, "verbosity", "2"), 0);
  EXPECT_EQ(options_of(before), defaults);
  // The same configuration now yields other options than it did for the environment made before
  // the setting, so an environment must not read its options back from the configuration it came
  // from.
  EXPECT_NE(options_of_new_env(plain), defaults);
  zolv_destroy_env(before);
  zolv_destroy_config(plain);

  // These two calls return nothing to check; the test is that destroying a null handle does no
  // harm.
  zolv_destroy_config(zolv_config{nullptr});
  zolv_destroy_env(zolv_env{nullptr});
  EXPECT_TRUE(ZOLV_ERROR_ENV(zolv_create_env(zolv_config{nullptr})));
}

// Every value zolv_set_option refuses is refused at that call, with the
// option and the reason, and leaves the configuration as it was; values out
// of range included (an environment made later would refuse them too).
TEST(ApiFrame, SetOptionRefusalsNameTheOptionAndTheReason)
{
  // The reason tells two kinds of refusal apart: for theory.arr.mode, -1 is a "bad value" but 7 is
  // an "invalid value". Rewording either message breaks the rows that expect it, so a new row must
  // name the wording its own value meets.
  struct Row {
    const char* name;
    const char* value;
    const char* reason;
  } rows[] = {
      {"theory.arr.mode", "-1", "bad value"},
      {"theory.arr.mode", "7", "invalid value"},
      {"theory.bv.bit_blast_mode", "-1", "bad value"},
      {"verbosity", "-3", "bad value"},
      {"dpll.branching_random_frequency", "-0.5", "bad value"},
      {"dpll.branching_random_frequency", "1.5", "invalid value"},
      {"theory.la.laz_internal_branch_and_bound_limit", "-5", "bad value"},
      {"model_generation", "maybe", "bad value"},
      {"unsat_core_generation", "7", "invalid value"},
      {"theory.interface_eq_policy", "9", "invalid value"},
      {"no_such_option", "1", "unknown option"},
  };
  // The baseline is taken once, before the loop, and its configuration is released at once, since
  // only the text is needed.
  zolv_config plain = zolv_create_config();
  const std::string defaults = options_of_new_env(plain);
  zolv_destroy_config(plain);
  for (const Row& r : rows) {
    zolv_config cfg = zolv_create_config();
    EXPECT_EQ(zolv_set_option(cfg, r.name, r.value), -1) << r.name << "=" << r.value;
    // Copied into a string, so the checks below don't depend on what later calls on cfg do to the
    // returned text.
    const std::string why = zolv_config_last_error_message(cfg);
    // With start position 0, rfind can match nowhere but at the beginning, so this asks whether
    // the message starts with the function's name. The option and the reason may stand anywhere
    // after it.
    EXPECT_EQ(why.rfind("zolv_set_option: ", 0), 0u) << why;
    EXPECT_NE(why.find(r.name), std::string::npos) << why;
    EXPECT_NE(why.find(r.reason), std::string::npos) << why;
    EXPECT_EQ(options_of_new_env(cfg), defaults) << r.name;
    zolv_destroy_config(cfg);
  }
  zolv_config cfg = zolv_create_config();
  // With a null name there is no option to quote, so the message is a fixed text and is compared
  // whole.
  EXPECT_EQ(zolv_set_option(cfg, nullptr, "1"), -1);
  EXPECT_STREQ(zolv_config_last_error_message(cfg), "zolv_set_option: null option name or value");
  zolv_destroy_config(cfg);
  // A formula of another environment (its own term manager) is refused by name.
  Env a, b;
  // The error is read from a, the environment that was called, not from b, which owns the term.
  // The message ends with the printed term, here p.
  EXPECT_EQ(zolv_assert_formula(a.env, b.bool_const("p")), -1);
  EXPECT_EQ(a.error(), "can't assert a term of another environment (made by another term manager): p");
}

// A failed environment leaves its reason with the configuration it was
// made from: values of a configuration text are checked when applied.
TEST(ApiFrame, FailedEnvironmentKeepsItsReason)
{
  // zolv_set_option refuses both of these values at once, as the test above shows, so a
  // configuration text is the way to get them into a configuration.
  struct Row {
    const char* name;
    const char* value;
  } rows[] = {{"unsat_core_generation", "7"}, {"theory.interface_eq_policy", "9"}};
  for (const Row& r : rows) {
    // The first row gives the text "unsat_core_generation = 7". Parsing accepts it and leaves no
    // message; the refusal comes when zolv_create_env applies the value.
    zolv_config cfg = zolv_parse_config((std::string(r.name) + " = " + r.value + "\n").c_str());
    ASSERT_FALSE(ZOLV_ERROR_CONFIG(cfg));
    EXPECT_STREQ(zolv_config_last_error_message(cfg), "");
    EXPECT_TRUE(ZOLV_ERROR_ENV(zolv_create_env(cfg))) << r.name;
    // Kept as a copy because it is compared again further down, after more calls on the same
    // configuration.
    const std::string reason = zolv_config_last_error_message(cfg);
    EXPECT_NE(reason.find(r.name), std::string::npos) << reason;
    EXPECT_NE(reason.find(r.value), std::string::npos) << reason;

    // The owner needs a configuration of its own, since cfg still holds the refused value and
    // can't make an environment yet.
    zolv_config good = zolv_create_config();
    zolv_env owner = zolv_create_env(good);
    ASSERT_FALSE(ZOLV_ERROR_ENV(owner));
    EXPECT_STREQ(zolv_config_last_error_message(good), "");
    // Overwriting the refused value with 1 is enough to make cfg usable again: a failed creation
    // must not spoil the configuration for good.
    ASSERT_EQ(zolv_set_option(cfg, r.name, "1"), 0);
    ASSERT_EQ(zolv_set_option(cfg, "verbosity", "1"), 0);
    // A later success keeps the text, as an environment's does.
    zolv_env later = zolv_create_shared_env(cfg, owner);
    EXPECT_FALSE(ZOLV_ERROR_ENV(later)) << zolv_config_last_error_message(cfg);
    // Neither the two accepted settings nor the successful creation clears the old reason. An old
    // text therefore doesn't mean the last call failed; callers must look at the returned handle
    // or code.
    EXPECT_EQ(zolv_config_last_error_message(cfg), reason);
    // The failure belongs to the configuration. The owner took no part in it, and its own message
    // stays empty.
    EXPECT_STREQ(zolv_last_error_message(owner), "");
    zolv_destroy_env(later);
    zolv_destroy_env(owner);
    zolv_destroy_config(good);
    zolv_destroy_config(cfg);
  }
  // The same from a shared environment, with a configuration text.
  zolv_config bad = zolv_parse_config("theory.interface_eq_policy = 9\n");
  ASSERT_FALSE(ZOLV_ERROR_CONFIG(bad));
  zolv_config good = zolv_create_config();
  zolv_env owner = zolv_create_env(good);
  // Here the first attempt is already a shared one. The reason must go to the configuration passed
  // in, although a living environment is at hand that could have taken it.
  EXPECT_TRUE(ZOLV_ERROR_ENV(zolv_create_shared_env(bad, owner)));
  EXPECT_NE(std::string(zolv_config_last_error_message(bad)).find("theory.interface_eq_policy"), std::string::npos)
      << zolv_config_last_error_message(bad);
  EXPECT_STREQ(zolv_last_error_message(owner), "");
  zolv_destroy_env(owner);
  zolv_destroy_config(good);
  zolv_destroy_config(bad);
  // A null configuration answers an empty string rather than a null pointer, so the result can be
  // printed without a check.
  EXPECT_STREQ(zolv_config_last_error_message(zolv_config{nullptr}), "");
}

// The error text is sticky: a failure sets it and later successes leave it in place. The refused
// "1/0" writes the message, then a good number and a solve with answer 1 must both keep it.
TEST(ApiFrame, LastErrorMessageAndVersion)
{
  Env e;
  EXPECT_EQ(e.error(), "");
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_number(e.env, "1/0")));
  EXPECT_EQ(e.error(), "invalid argument to Number::from_str: 1/0");
  EXPECT_FALSE(ZOLV_ERROR_TERM(zolv_make_number(e.env, "2")));
  EXPECT_EQ(zolv_solve(e.env), 1);
  EXPECT_EQ(e.error(), "invalid argument to Number::from_str: 1/0");
  EXPECT_STREQ(zolv_last_error_message(zolv_env{nullptr}), "");

  char* v = zolv_get_version();
  ASSERT_NE(v, nullptr);
  // The version text belongs to the caller, so it is copied and then released with zolv_free. The
  // messages of zolv_last_error_message are read without being freed.
  std::string version = v;
  zolv_free(v);
  EXPECT_EQ(version.rfind("Zolvane5 version ", 0), 0u) << version;
  const std::string tail = ", 64-bit)";
  // Guards the subtraction below. The sizes are unsigned, so a version shorter than the 9
  // characters of the tail would wrap to a huge position and make substr throw.
  ASSERT_GT(version.size(), tail.size());
  EXPECT_EQ(version.substr(version.size() - tail.size()), tail) << version;
}

// Builds and solves in b over a's declarations; a may already be gone.
void use_shared(zolv_env b, bool expect_decl)
{
  // x was declared through another environment, so finding it here shows that the declarations
  // outlive the environment that made them.
  zolv_decl d = zolv_find_decl(b, "x");
  EXPECT_EQ(!ZOLV_ERROR_DECL(d), expect_decl);
  if (ZOLV_ERROR_DECL(d)) return;
  zolv_term x = zolv_make_constant(b, d);
  zolv_term y = zolv_make_constant(b, zolv_declare_function(b, "y", zolv_get_bool_type(b)));
  // x and not y has a model, so the first solve answers 1. Adding y contradicts not y, so the
  // second answers 0. Both answers together show that building terms, asserting and solving still
  // work.
  ASSERT_EQ(zolv_assert_formula(b, zolv_make_and(b, x, zolv_make_not(b, y))), 0);
  EXPECT_EQ(zolv_solve(b), 1);
  ASSERT_EQ(zolv_assert_formula(b, y), 0);
  EXPECT_EQ(zolv_solve(b), 0);
}

// Builds a chain in which b shares with a and c shares with b, then takes it down from either end.
// After the destructions the survivors must still find x, build terms and solve.
TEST(ApiFrame, SharedEnvironmentsInEitherDestructionOrder)
{
  // With true the order is a, b, c, so the first owner goes while two others still use its terms.
  // With false it is c, b, a. use_shared declares y again in each survivor, which must work
  // although b may have declared it already.
  for (bool owner_first : {true, false}) {
    zolv_config cfg = zolv_create_config();
    zolv_env a = zolv_create_env(cfg);
    zolv_env b = zolv_create_shared_env(cfg, a);
    zolv_env c = zolv_create_shared_env(cfg, b);
    ASSERT_FALSE(ZOLV_ERROR_ENV(b));
    // Declared after b and c were made, so they must see the owner's declarations live and not as
    // a snapshot taken at creation.
    zolv_decl x = zolv_declare_function(a, "x", zolv_get_bool_type(a));
    EXPECT_EQ(zolv_find_decl(b, "x").repr, x.repr);
    EXPECT_EQ(zolv_find_decl(c, "x").repr, x.repr);
    EXPECT_TRUE(ZOLV_ERROR_DECL(zolv_find_decl(b, "never_declared")));
    // Looking up an unknown name returns a null declaration but isn't an error: the message stays
    // empty.
    EXPECT_EQ(std::string(zolv_last_error_message(b)), "");
    // Terms of one are terms of the other.
    EXPECT_EQ(zolv_make_not(a, zolv_make_constant(b, x)).repr, zolv_make_not(b, zolv_make_constant(a, x)).repr);
    if (owner_first) {
      zolv_destroy_env(a);
      use_shared(b, true);
      zolv_destroy_env(b);
      use_shared(c, true);
      zolv_destroy_env(c);
    } else {
      zolv_destroy_env(c);
      zolv_destroy_env(b);
      use_shared(a, true);
      zolv_destroy_env(a);
    }
    zolv_destroy_config(cfg);
  }
  zolv_config cfg = zolv_create_config();
  EXPECT_TRUE(ZOLV_ERROR_ENV(zolv_create_shared_env(cfg, zolv_env{nullptr})));
  zolv_destroy_config(cfg);
}

// The owner's garbage collection must not free what a sharing environment
// still uses: its asserted formulas, its declarations, its engine's atoms.
TEST(ApiFrame, GarbageCollectionOfASharedTermManager)
{
  // The sibling asserts and solves before the collection, so its formulas and its solver state
  // exist when the owner collects. What it answers afterwards shows whether anything was lost.
  zolv_config cfg = zolv_create_config();
  zolv_env owner = zolv_create_env(cfg);
  zolv_env sibling = zolv_create_shared_env(cfg, owner);
  zolv_type B = zolv_get_bool_type(sibling);
  zolv_term p = zolv_make_constant(sibling, zolv_declare_function(sibling, "p", B));
  zolv_term q = zolv_make_constant(sibling, zolv_declare_function(sibling, "q", B));
  // No term or formula uses r, so nothing but the declaration itself can keep it alive. The lookup
  // through the owner below expects the same handle after the collection.
  zolv_decl only_declared = zolv_declare_function(sibling, "r", B);
  ASSERT_EQ(zolv_assert_formula(sibling, zolv_make_or(sibling, p, q)), 0);
  ASSERT_EQ(zolv_solve(sibling), 1);
  zolv_term o = zolv_make_constant(owner, zolv_declare_function(owner, "o", B));
  ASSERT_EQ(zolv_assert_formula(owner, zolv_make_not(owner, o)), 0);
  // The owner passes an empty list, so it names none of the sibling's terms; they have to survive
  // without its help. A null array is accepted here because the count is 0.
  ASSERT_EQ(zolv_gc_env(owner, nullptr, 0), 0) << zolv_last_error_message(owner);
  EXPECT_EQ(zolv_solve(owner), 1);
  // With p or q still asserted, not p leaves the model where q is true, hence 1. Adding not q then
  // gives 0. Had the collection lost p or q, the last answer would be 1.
  ASSERT_EQ(zolv_assert_formula(sibling, zolv_make_not(sibling, p)), 0);
  EXPECT_EQ(zolv_solve(sibling), 1);
  ASSERT_EQ(zolv_assert_formula(sibling, zolv_make_not(sibling, q)), 0);
  EXPECT_EQ(zolv_solve(sibling), 0);
  EXPECT_EQ(zolv_find_decl(owner, "r").repr, only_declared.repr);
  zolv_destroy_env(sibling);
  // Alone again, the owner releases what nobody holds.
  ASSERT_EQ(zolv_gc_env(owner, nullptr, 0), 0);
  // Still 1, now with not o as the formula that has to survive a collection after the sibling is
  // gone.
  EXPECT_EQ(zolv_solve(owner), 1);
  zolv_destroy_env(owner);
  zolv_destroy_config(cfg);
}

TEST(ApiFrame, CopyBetweenEnvironments)
{
  Env a, b;
  zolv_term x = a.bool_const("x");
  zolv_term f = zolv_make_and(a.env, x, zolv_make_not(a.env, a.bool_const("y")));
  // The destination comes first and the source environment last. The two have separate term
  // managers, so the copy gets another handle, and the copying declares the constants it needs in
  // b, as the lookup of y shows.
  zolv_term g = zolv_make_copy_from(b.env, f, a.env);
  ASSERT_FALSE(ZOLV_ERROR_TERM(g)) << b.error();
  EXPECT_NE(g.repr, f.repr);
  EXPECT_FALSE(ZOLV_ERROR_DECL(zolv_find_decl(b.env, "y")));
  EXPECT_TRUE(zolv_term_is_and(b.env, g));
  // Back again it is the very term it came from.
  EXPECT_EQ(zolv_make_copy_from(a.env, g, b.env).repr, f.repr);
}

// Allocation failures anywhere below the interface come back as the
// failure value with a message; the environment goes on working.
int fail_allocations = 0;
// Counts down: with fail_allocations at 1 the next allocation that asks the hook fails and later
// ones succeed. At 0 the hook lets all of them pass.
bool fail_next_allocation()
{
  if (fail_allocations == 0) return false;
  --fail_allocations;
  return true;
}

// Each case sets the counter to 1 again, because a single failed allocation uses it up.
TEST(ApiFrame, AllocationFailuresStayInside)
{
  Env e;
  zolv_term a = e.bool_const("a");
  ASSERT_EQ(zolv_assert_formula(e.env, a), 0);
  zolv::alloc_failure_hook = fail_next_allocation;
  // A destructor takes the hook out, so this also happens when an ASSERT leaves the test early;
  // otherwise the hook would stay set for the tests that follow. Being declared after e, it runs
  // before the environment is destroyed.
  struct Restore {
    ~Restore() { zolv::alloc_failure_hook = nullptr; }
  } restore;

  fail_allocations = 1;
  // 5 is a marker: the failed call must return null and leave the count as it was. The successful
  // call at the end sets it to 1, for the one asserted formula.
  size_t n = 5;
  EXPECT_EQ(zolv_get_asserted_formulas(e.env, &n), nullptr);
  EXPECT_EQ(e.error(), "malloc() failed");
  EXPECT_EQ(n, 5u);

  fail_allocations = 1;
  EXPECT_EQ(zolv_gc_env(e.env, &a, 1), -1);
  // The wording differs from the "malloc() failed" above, so the two cases cover different ways
  // for a failure to reach the interface.
  EXPECT_EQ(e.error(), "out of memory");

  fail_allocations = 1;
  // These two calls take no environment that could hold a message, so the null result is all there
  // is to check.
  EXPECT_EQ(zolv_get_version(), nullptr);
  fail_allocations = 1;
  EXPECT_EQ(zolv_term_repr(a), nullptr);

  // Clears a failure that might be left over, so the checks of the environment's health run
  // without interference.
  fail_allocations = 0;
  EXPECT_EQ(zolv_solve(e.env), 1);
  zolv_term* fs = zolv_get_asserted_formulas(e.env, &n);
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(n, 1u);
  zolv_free(fs);
}

// A bad call of every entry point that takes an environment: its failure
// value, a message of its own, and the environment usable afterwards.
TEST(ApiFrame, BadCallsFailCleanly)
{
  Env e;
  zolv_env env = e.env;
  zolv_term a = e.bool_const("a");
  zolv_term i = e.int_const("i");
  zolv_term bv = zolv_make_constant(env, zolv_declare_function(env, "w", zolv_get_bv_type(env, 8)));
  zolv_term none{nullptr};
  zolv_type no_type{nullptr};
  // The vector is a temporary that lives until the end of the full expression, so its data stays
  // valid for the call that reads it. f maps an integer to an integer, which makes the Boolean a
  // an ill-sorted argument; fun is a type that must be refused inside another function type.
  zolv_decl f = zolv_declare_function(
      env, "f", zolv_get_function_type(env, std::vector<zolv_type>{zolv_get_integer_type(env)}.data(), 1,
                                       zolv_get_integer_type(env)));
  zolv_type fun = zolv_get_function_type(env, std::vector<zolv_type>{zolv_get_integer_type(env)}.data(), 1,
                                         zolv_get_integer_type(env));
  auto null_term = [](zolv_term t) { return ZOLV_ERROR_TERM(t); };
  auto null_type = [](zolv_type t) { return ZOLV_ERROR_TYPE(t); };

  // The call returns true when the entry point gave its own failure value, be it -1, a null handle
  // or a null pointer, so one loop can check them all.
  struct Row {
    const char* what;
    std::function<bool()> call;
  };
  // Several rows sit just past a limit of the 8-bit width: 255 is the largest value, so "256" is
  // too wide, and the top bit is 7, so an extract from bit 8 is out of range. The model rows rely
  // on e being made without options and on no model being available.
  std::vector<Row> rows = {
      {"assert null", [&] { return zolv_assert_formula(env, none) == -1; }},
      {"assert integer", [&] { return zolv_assert_formula(env, i) == -1; }},
      {"pop without point", [&] { return zolv_pop_backtrack_point(env) == -1; }},
      {"assumption not literal", [&] {
         zolv_term t = zolv_make_or(env, a, zolv_make_not(env, zolv_make_equal(env, i, i)));
         // A disjunction of two constants is neither a constant nor a negated one, so it can't be
         // an assumption.
         zolv_term o = zolv_make_or(env, a, e.bool_const("a2"));
         (void)t;
         return zolv_solve_with_assumptions(env, &o, 1) == -1;
       }},
      {"assumptions null array", [&] { return zolv_solve_with_assumptions(env, nullptr, 2) == -1; }},
      {"gc null term", [&] { return zolv_gc_env(env, &none, 1) == -1; }},
      {"gc null array", [&] { return zolv_gc_env(env, nullptr, 1) == -1; }},
      {"and of integer", [&] { return null_term(zolv_make_and(env, a, i)); }},
      {"not of null", [&] { return null_term(zolv_make_not(env, none)); }},
      {"equal of Booleans", [&] { return null_term(zolv_make_equal(env, a, a)); }},
      {"leq of Boolean", [&] { return null_term(zolv_make_leq(env, a, i)); }},
      {"ite of mixed branches", [&] { return null_term(zolv_make_term_ite(env, a, i, bv)); }},
      {"uf ill-sorted", [&] { return null_term(zolv_make_uf(env, f, &a)); }},
      {"uf null args", [&] { return null_term(zolv_make_uf(env, f, nullptr)); }},
      {"constant of null", [&] { return null_term(zolv_make_constant(env, zolv_decl{nullptr})); }},
      {"number text", [&] { return null_term(zolv_make_number(env, "twelve")); }},
      {"number null", [&] { return null_term(zolv_make_number(env, nullptr)); }},
      {"bv number base 8", [&] { return null_term(zolv_make_bv_number(env, "17", 8, 8)); }},
      {"bv number too wide", [&] { return null_term(zolv_make_bv_number(env, "256", 8, 10)); }},
      {"bv number negative", [&] { return null_term(zolv_make_bv_number(env, "-1", 8, 10)); }},
      {"bv hex digits", [&] { return null_term(zolv_make_bv_number(env, "fg", 8, 16)); }},
      {"extract out of range", [&] { return null_term(zolv_make_bv_extract(env, 8, 0, bv)); }},
      {"bvadd of integer", [&] { return null_term(zolv_make_bv_plus(env, bv, i)); }},
      {"int_to_bv of Boolean", [&] { return null_term(zolv_make_int_to_bv(env, 4, a)); }},
      {"array read of integer", [&] { return null_term(zolv_make_array_read(env, i, i)); }},
      {"array const of non-array", [&] { return null_term(zolv_make_array_const(env, zolv_get_integer_type(env), i)); }},
      {"fp add with integer rounding", [&] { return null_term(zolv_make_fp_plus(env, i, bv, bv)); }},
      {"fp rat number bad rounding", [&] { return null_term(zolv_make_fp_rat_number(env, "1", 8, 23, a)); }},
      {"copy from null", [&] { return null_term(zolv_make_copy_from(env, a, zolv_env{nullptr})); }},
      {"congruence null modulus", [&] { return null_term(zolv_make_int_modular_congruence(env, nullptr, i, i)); }},
      {"array type of null", [&] { return null_type(zolv_get_array_type(env, no_type, no_type)); }},
      {"array of Booleans", [&] { return null_type(zolv_get_array_type(env, zolv_get_bool_type(env), zolv_get_bool_type(env))); }},
      {"higher-order function", [&] { return null_type(zolv_get_function_type(env, &fun, 1, fun)); }},
      {"simple type null name", [&] { return null_type(zolv_get_simple_type(env, nullptr)); }},
      {"declare empty name", [&] { return ZOLV_ERROR_DECL(zolv_declare_function(env, "", zolv_get_bool_type(env))); }},
      {"declare null type", [&] { return ZOLV_ERROR_DECL(zolv_declare_function(env, "q", no_type)); }},
      {"redeclare", [&] { return ZOLV_ERROR_DECL(zolv_declare_function(env, "a", zolv_get_integer_type(env))); }},
      {"visit null term", [&] { return zolv_visit_term(env, none, nullptr, nullptr) == -1; }},
      {"visit null function", [&] { return zolv_visit_term(env, a, nullptr, nullptr) == -1; }},
      {"congruence test of null", [&] { return zolv_term_is_int_modular_congruence(env, none, nullptr) == -1; }},
      {"asserted formulas null count", [&] { return zolv_get_asserted_formulas(env, nullptr) == nullptr; }},
      {"theory lemmas null count", [&] { return zolv_get_theory_lemmas(env, nullptr) == nullptr; }},
      {"model value without model", [&] { return null_term(zolv_get_model_value(env, a)); }},
      {"model value of null", [&] { return null_term(zolv_get_model_value(env, none)); }},
      {"model iterator without model", [&] { return ZOLV_ERROR_MODEL_ITERATOR(zolv_create_model_iterator(env)); }},
      {"all-SAT over an integer", [&] { return zolv_all_sat(env, &i, 1, nullptr, nullptr) == -1; }},
      {"diversify without models", [&] { return zolv_solve_diversify(env, &a, 1, nullptr, nullptr) == -1; }},
      {"preferred non-constant", [&] { return zolv_add_preferred_for_branching(env, zolv_make_not(env, a)) == -1; }},
      {"preferred null", [&] { return zolv_add_preferred_for_branching(env, none) == -1; }},
  };
  // Error texts outlive later successes, so a row that sets no message could pass on an old one. A
  // known failure therefore comes first, and the row must replace its text with a different one
  // that isn't empty.
  for (const Row& r : rows) {
    ASSERT_TRUE(ZOLV_ERROR_TERM(zolv_make_number(env, "1/0")));
    const std::string sentinel = e.error();
    EXPECT_TRUE(r.call()) << r.what;
    EXPECT_NE(e.error(), sentinel) << r.what;
    EXPECT_NE(e.error(), "") << r.what;
    // The conjunction is built but not asserted, so it can't affect the solve. No row may leave a
    // formula behind or break the solver: the answer has to stay 1 after each of them.
    EXPECT_FALSE(ZOLV_ERROR_TERM(zolv_make_and(env, a, zolv_make_not(env, a)))) << r.what;
    EXPECT_EQ(zolv_solve(env), 1) << r.what;
  }

  // With no environment every entry point answers its failure value.
  zolv_env no_env{nullptr};
  // The other arguments are valid handles from env wherever possible, so it is the null
  // environment that causes the refusal.
  EXPECT_TRUE(ZOLV_ERROR_TYPE(zolv_get_bool_type(no_env)));
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_true(no_env)));
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_make_and(no_env, a, a)));
  EXPECT_TRUE(ZOLV_ERROR_DECL(zolv_declare_function(no_env, "z", zolv_get_bool_type(env))));
  EXPECT_TRUE(ZOLV_ERROR_DECL(zolv_find_decl(no_env, "a")));
  EXPECT_EQ(zolv_assert_formula(no_env, a), -1);
  EXPECT_EQ(zolv_push_backtrack_point(no_env), -1);
  EXPECT_EQ(zolv_pop_backtrack_point(no_env), -1);
  // An unsigned count has no -1, so the failure value is 0, the same as for an environment without
  // backtrack points. The tests and tags below answer 0 as well.
  EXPECT_EQ(zolv_num_backtrack_points(no_env), 0u);
  EXPECT_EQ(zolv_solve(no_env), -1);
  EXPECT_EQ(zolv_solve_with_assumptions(no_env, &a, 1), -1);
  EXPECT_EQ(zolv_reset_env(no_env), -1);
  EXPECT_EQ(zolv_gc_env(no_env, nullptr, 0), -1);
  EXPECT_EQ(zolv_get_search_stats(no_env), nullptr);
  EXPECT_EQ(zolv_term_is_and(no_env, a), 0);
  EXPECT_EQ(zolv_decl_get_tag(no_env, zolv_term_get_decl(a)), 0);
  EXPECT_EQ(zolv_visit_term(no_env, a, nullptr, nullptr), -1);
  // Accessors without an environment take null handles too.
  EXPECT_EQ(zolv_term_id(none), 0u);
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_term_get_arg(none, 0)));
  // a is a constant without arguments, so even index 0 is out of range and gives a null term.
  EXPECT_TRUE(ZOLV_ERROR_TERM(zolv_term_get_arg(a, 0)));
  EXPECT_EQ(zolv_term_repr(none), nullptr);
  EXPECT_EQ(zolv_decl_get_name(zolv_decl{nullptr}), nullptr);
  EXPECT_EQ(zolv_type_repr(no_type), nullptr);
}

}  // namespace

// Each environment's array solver numbers the fresh indices of its
// extensionality lemmas; on a shared manager (the two checks of an
// induction) the numbers meet. Arrays of another index sort in the second
// must not run into the first one's names, nor share its indices.
TEST(ApiFrame, SharedEnvironmentsEachGetTheirOwnExtensionalityIndices)
{
  // The whole scenario runs once for each of the two modes, with new environments, so no names
  // carry over from one mode to the other.
  for (const char* mode : {"0", "1"}) {
    zolv_config cfg = zolv_create_config();
    ASSERT_EQ(zolv_set_option(cfg, "theory.arr.mode", mode), 0);
    zolv_env a = zolv_create_env(cfg);
    zolv_env b = zolv_create_shared_env(cfg, a);
    ASSERT_FALSE(ZOLV_ERROR_ENV(b));
    // Declares two arrays with integer elements and says they differ, which forces the solver to
    // find an index where they do. Callers must pass new names each time: the declarations are
    // shared, and the same name with another type would be refused.
    auto distinct_arrays = [](zolv_env e, zolv_type index, const char* p, const char* q) {
      zolv_type t = zolv_get_array_type(e, index, zolv_get_integer_type(e));
      zolv_term x = zolv_make_constant(e, zolv_declare_function(e, p, t));
      zolv_term y = zolv_make_constant(e, zolv_declare_function(e, q, t));
      return zolv_make_not(e, zolv_make_equal(e, x, y));
    };
    // a solves first over integer indices, so whatever names its solver made are already in the
    // shared manager when b solves over 1-bit indices. All three problems have models, so any
    // other answer is a failure.
    ASSERT_EQ(zolv_assert_formula(a, distinct_arrays(a, zolv_get_integer_type(a), "p", "q")), 0);
    EXPECT_EQ(zolv_solve(a), ZOLV_SAT) << mode << ": " << zolv_last_error_message(a);
    ASSERT_EQ(zolv_assert_formula(b, distinct_arrays(b, zolv_get_bv_type(b, 1), "r", "s")), 0);
    EXPECT_EQ(zolv_solve(b), ZOLV_SAT) << mode << ": " << zolv_last_error_message(b);
    // Two index sorts in one environment too.
    ASSERT_EQ(zolv_assert_formula(a, distinct_arrays(a, zolv_get_bv_type(a, 2), "u", "v")), 0);
    EXPECT_EQ(zolv_solve(a), ZOLV_SAT) << mode << ": " << zolv_last_error_message(a);
    zolv_destroy_env(b);
    zolv_destroy_env(a);
    zolv_destroy_config(cfg);
  }
}
