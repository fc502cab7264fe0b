// Dynamic reordering controls of the manager, the options that drive them,
// fixed variable blocks and the manager parameters named by "BDD."
// options.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/opt/OptsHandler.h"
#include "dd_env.h"
#include "kdd/kdd.h"
#include "kdd/kddOps.h"

namespace qorvy_test {
namespace {

class DdReorderTest : public DdEnv {
 protected:
  void SetUp() override
  {
    DdEnv::SetUp();
    out = fw.capture_output();
    ASSERT_NE(out, nullptr);
  }

  // Returns everything captured so far, not just the newest text. A test that wants the text of
  // one step notes the size before it and cuts there.
  std::string output() { return FrameworkEnv::read_file(out); }
  // The option's value text.
  std::string option(const char *name)
  {
    // Tells a name that the options do not list ("<unknown>") from an option listed without a
    // value ("<unset>").
    std::string r = "<unknown>";
    char *n = nullptr, *v = nullptr;
    Opts_Gen_init(opts());
    while (Opts_Gen_next(opts(), &n, &v) != 0) {
      if (std::string(n) == name) r = v != nullptr ? v : "<unset>";
    }
    Opts_Gen_deinit(opts());
    return r;
  }
  // The stored method is separate from the on/off state: the manager keeps a method while
  // automatic reordering is off.
  int stored_method()
  {
    int m = 0;
    (void)dd_reordering_status(dd, &m);
    return m;
  }
  bool enabled() { return dd_reordering_status(dd, nullptr) != 0; }

  // Parameters from options, then applied; the warnings that came out.
  std::string apply(const std::vector<std::pair<const char *, const char *>> &params)
  {
    // The options are registered in the order given, which lets a test try both orders of two
    // parameters.
    for (auto &[name, value] : params) {
      const std::string full = std::string("BDD.") + name;
      EXPECT_TRUE(OptsHandler_register_user_option(opts(), full.c_str(), value)) << full;
    }
    const size_t before = output().size();
    // The call returns 0 even when a value is refused; a bad parameter shows only in the warning
    // text that apply returns.
    EXPECT_EQ(Dd_set_bdd_parameters(env, dd, false), 0);
    for (auto &[name, value] : params) {
      (void)OptsHandler_unregister_option(opts(), (std::string("BDD.") + name).c_str());
    }
    return output().substr(before);
  }

  FILE *out = nullptr;
};

TEST_F(DdReorderTest, MethodAndActionNames)
{
  EXPECT_EQ(StringConvertToDynOrderType("none"), REORDER_NONE);
  // The name for no reordering is empty, so "none" converts to the code but does not come back.
  EXPECT_STREQ(DynOrderTypeConvertToString(REORDER_NONE), "");
  // The linear methods keep their names and codes although they are not allowed, which lets
  // messages name them.
  EXPECT_EQ(StringConvertToDynOrderType("linear"), 18);
  EXPECT_EQ(StringConvertToDynOrderType("linear_converge"), 19);
  EXPECT_FALSE(Dd_is_reorder_method_allowed(18));
  EXPECT_FALSE(Dd_is_reorder_method_allowed(19));
  EXPECT_TRUE(Dd_is_reorder_method_allowed(REORDER_EXACT));
  const char *actions[] = {"disable_dyn_var_order", "enable_dyn_var_order", "force_dyn_var_order"};
  for (int a = 1; a <= 3; ++a) {
    EXPECT_EQ(Dd_action_str_to_enum(actions[a - 1]), a);
    EXPECT_STREQ(Dd_action_enum_to_str(a), actions[a - 1]);
  }
  // Part of an action name is not enough. Unknown names give -1, and codes on either side of 1 to
  // 3 give null.
  EXPECT_EQ(Dd_action_str_to_enum("enable"), -1);
  EXPECT_EQ(Dd_action_enum_to_str(0), nullptr);
  EXPECT_EQ(Dd_action_enum_to_str(4), nullptr);
}

TEST_F(DdReorderTest, EnablingSetsTheOptionsAndTheManager)
{
  // One call has to change three things together: the manager's state, its stored method and the
  // two options.
  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, REORDER_WINDOW3, DD_DYN_ORDER_ENABLE), 0);
  EXPECT_EQ(output(), "Dynamic variable ordering is enabled with method \"window3\".\n");
  EXPECT_TRUE(enabled());
  EXPECT_EQ(stored_method(), REORDER_WINDOW3);
  EXPECT_EQ(option("reorder_method"), "window3");
  EXPECT_EQ(option("dynamic_reorder"), "1");
  // "same" keeps the stored method.
  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, REORDER_SAME, DD_DYN_ORDER_ENABLE), 0);
  EXPECT_EQ(stored_method(), REORDER_WINDOW3);
  EXPECT_TRUE(enabled());
}

TEST_F(DdReorderTest, DisablingLooksAtWhetherReorderingRuns)
{
  // The fresh manager stores sift but does not reorder on its own.
  ASSERT_EQ(stored_method(), REORDER_SIFT);
  ASSERT_FALSE(enabled());
  set_dynamic_reorder(opts());
  // Switching the manager off directly leaves the option on, so the two disagree. Disabling goes
  // by the manager, reports that it is already off and does not touch the option.
  dd_autodyn_disable(dd);
  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, REORDER_NONE, DD_DYN_ORDER_DISABLE), 0);
  EXPECT_EQ(output(), "Dynamic variable ordering is already disabled.\n");
  EXPECT_EQ(option("dynamic_reorder"), "1") << "left untouched";

  // Now the manager really reorders, so the first disable takes effect and sets the option to 0,
  // while the second finds nothing to do.
  dd_autodyn_enable(dd, REORDER_SIFT);
  const size_t before = output().size();
  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, REORDER_NONE, DD_DYN_ORDER_DISABLE), 0);
  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, REORDER_NONE, DD_DYN_ORDER_DISABLE), 0);
  EXPECT_EQ(output().substr(before),
            "Dynamic variable ordering is disabled.\nDynamic variable ordering is already disabled.\n");
  EXPECT_FALSE(enabled());
  EXPECT_EQ(stored_method(), REORDER_SIFT) << "the method stays stored";
  EXPECT_EQ(option("dynamic_reorder"), "0");
}

TEST_F(DdReorderTest, LinearMethodsAreRefusedEverywhere)
{
  for (int method : {18, 19}) {
    EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, method, DD_DYN_ORDER_ENABLE), 1);
    EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, method, DD_DYN_ORDER_FORCE), 1);
    // The calls on the manager raise an error, where Dd_dynamic_var_ordering returns 1, so these
    // two need the protected region.
    EXPECT_TRUE(fails([&] { dd_autodyn_enable(dd, method); }));
    EXPECT_TRUE(fails([&] { dd_reorder(dd, method, 0); }));
  }
  EXPECT_FALSE(enabled());
  EXPECT_EQ(stored_method(), REORDER_SIFT);
  // No refused request may have started a reordering, nor changed the stored method or the option.
  EXPECT_EQ(dd_get_reorderings(dd), 0);
  EXPECT_NE(err().find("Reordering method \"linear_converge\" refused"), std::string::npos);
  EXPECT_EQ(option("reorder_method"), "sift");
  EXPECT_FALSE(OptsHandler_set_option_value(opts(), "reorder_method", "linear"));
  EXPECT_EQ(option("reorder_method"), "sift");
  EXPECT_NE(apply({{"Default BDD reordering method", "18"}}).find("refused"), std::string::npos);
  EXPECT_EQ(stored_method(), REORDER_SIFT);
}

TEST_F(DdReorderTest, OptionTriggersDriveTheManager)
{
  // Setting the method option while reordering is off only stores the method in the manager.
  // Turning dynamic_reorder on then starts with it.
  EXPECT_TRUE(OptsHandler_set_option_value(opts(), "reorder_method", "window4"));
  EXPECT_EQ(stored_method(), REORDER_WINDOW4);
  EXPECT_FALSE(enabled()) << "dynamic_reorder is off";
  EXPECT_TRUE(OptsHandler_set_option_value(opts(), "dynamic_reorder", "1"));
  EXPECT_TRUE(enabled());
  EXPECT_EQ(stored_method(), REORDER_WINDOW4);
  EXPECT_TRUE(OptsHandler_set_option_value(opts(), "dynamic_reorder", "0"));
  EXPECT_FALSE(enabled());
}

TEST_F(DdReorderTest, ForcingReordersAndAFailedReorderingIsAnError)
{
  // x_i and y_i with all x above every y: sifting shrinks it.
  const int n = 6;
  // This is held[0], the first BDD kept, and the loop builds the sum of all x_i * y_i in that
  // entry so that tear-down releases the final value.
  bdd_ptr f = keep(bdd_false(dd));
  for (int i = 0; i < n; ++i) {
    bdd_ptr t = bdd_and(dd, v(i), v(n + i));
    // The address is taken anew in each round, after both v() calls, because they append to held
    // and may move its storage.
    bdd_or_accumulate(dd, &held[0], t);
    bdd_free(dd, t);
  }
  // Accumulating replaced the entry, so the f from before the loop is out of date.
  f = held[0];
  // With every x above every y the size grows exponentially in n; with each x_i next to its y_i it
  // grows linearly.
  const int size = bdd_size(dd, f);
  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, REORDER_SIFT, DD_DYN_ORDER_FORCE), 0);
  EXPECT_EQ(output(), "Dynamic variable ordering forced with method sift....\n");
  EXPECT_EQ(dd_get_reorderings(dd), 1);
  EXPECT_LT(bdd_size(dd, f), size);
  EXPECT_EQ(option("dynamic_reorder"), "0") << "forcing changes no option";

  // A pre-reordering hook that refuses makes the package answer 0.
  KddManager *m = DDMgr_get_dd_manager(dd);
  auto veto = [](KddManager *, const char *, void *) { return 0; };
  ASSERT_EQ(Kdd_AddHook(m, veto, KDD_PRE_REORDERING_HOOK), 1);
  EXPECT_TRUE(fails([&] { dd_reorder(dd, REORDER_SIFT, 0); }));
  EXPECT_NE(err().find("dd_reorder: reordering of ADD/BDD fails."), std::string::npos);
  // The lambda captures nothing and converts to the same function pointer both times, so the
  // removal finds the hook that was added.
  Kdd_RemoveHook(m, veto, KDD_PRE_REORDERING_HOOK);
}

TEST_F(DdReorderTest, OrderQueriesAndBlocks)
{
  for (int i = 0; i < 4; ++i) (void)v(i);
  EXPECT_EQ(dd_get_size(dd), 4);
  // The array lists variable indices from the top level down. Variable 0 stands last, so its level
  // is 3, and level 1 holds variable 2.
  int perm[] = {3, 2, 1, 0};
  EXPECT_EQ(dd_set_order(dd, perm), 1);
  EXPECT_EQ(dd_get_level_at_index(dd, 0), 3);
  EXPECT_EQ(dd_get_index_at_level(dd, 1), 2);
  EXPECT_EQ(bdd_readperm(dd, v(1)), 2);
  EXPECT_TRUE(fails([&] { dd_get_index_at_level(dd, 9); }));
  EXPECT_NE(err().find("dd_get_index_at_level: level 9 out of bound."), std::string::npos);

  // Start plus size would pass the largest int. The answer is null, not a reported error.
  EXPECT_EQ(dd_new_var_block(dd, 0x7fffffff, 2), nullptr);
  dd_block_ptr block = dd_new_var_block(dd, 2, 2);  // indices 2, 1 at levels 1, 2
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(dd_get_block_low_level(block), 1);
  EXPECT_EQ(dd_get_block_index(block), 2);
  EXPECT_EQ(dd_get_block_size(block), 2);
  // A block cutting through it is refused by the package.
  EXPECT_TRUE(fails([&] { dd_new_var_block(dd, 1, 2); }));
  EXPECT_NE(err().find("dd_new_var_block: group = NULL"), std::string::npos);
  // The block keeps its variables together: an order splitting it fails.
  int split[] = {2, 3, 1, 0};
  EXPECT_EQ(dd_set_order(dd, split), 0);
  EXPECT_EQ(dd_free_var_block(dd, block), 0);
  EXPECT_EQ(dd_set_order(dd, split), 1);
}

TEST_F(DdReorderTest, ParametersWithBadValuesAreWarnedAboutAndSkipped)
{
  struct Row {
    const char *name;
    const char *value;
    const char *kind;  // null: accepted
  } rows[] = {
      {"Garbage collection enabled", "Yes", "(yes,no)"},
      {"Garbage collection enabled", "yes ", "(yes,no)"},
      {"Default BDD reordering method", "-3", "integer"},
      {"Default ZDD reordering method", "-3", nullptr},
      {"Hard limit for cache size", "12abc", "unsigned integer"},
      {"Hard limit for cache size", "-1", "unsigned integer"},
      {"Maximum number of variables sifted per reordering", "0x10", "unsigned integer"},
      {"Maximum growth while sifting a variable", "fast", "real"},
      {"Group checking criterion", "", "integer"},
      {"Number of crossovers for GA", "40", nullptr},
  };
  // Each row is applied alone, so its warning cannot mix with another's. The values show that yes
  // and no must match exactly, and that numbers allow neither trailing letters nor a hexadecimal
  // prefix.
  for (const Row &r : rows) {
    const std::string text = apply({{r.name, r.value}});
    if (r.kind == nullptr) {
      EXPECT_EQ(text, "") << r.name;
    } else {
      EXPECT_EQ(text, std::string("Warning: In parameter \"") + r.name + "\"\nIllegal type detected. " +
                          r.kind + " expected\n")
          << r.name << " = '" << r.value << "'";
    }
  }
  EXPECT_EQ(apply({{"Foo", "1"}}), "Warning: Parameter Foo not recognized. Ignored.\n");
  KddManager *m = DDMgr_get_dd_manager(dd);
  // The value stays in the manager after apply has unregistered the option.
  EXPECT_EQ(Kdd_ReadNumberXovers(m), 40);
}

TEST_F(DdReorderTest, GoodParametersReachTheManager)
{
  KddManager *m = DDMgr_get_dd_manager(dd);
  // Empty text means that no parameter was warned about; the values are then read back from the
  // package itself.
  EXPECT_EQ(apply({{"Garbage collection enabled", "no"},
                   {"Maximum growth while sifting a variable", "1.5"},
                   {"Maximum number of variable swaps per reordering", "77"},
                   {"Dead nodes counted in triggering reordering", "yes"},
                   {"Realignment of BDDs to ZDDs enabled", "yes"}}),
            "");
  EXPECT_FALSE(Kdd_GarbageCollectionEnabled(m));
  EXPECT_DOUBLE_EQ(Kdd_ReadMaxGrowth(m), 1.5);
  EXPECT_EQ(Kdd_ReadSiftMaxSwap(m), 77);
  EXPECT_TRUE(Kdd_DeadAreCounted(m));
  EXPECT_TRUE(Kdd_bddRealignmentEnabled(m));
}

TEST_F(DdReorderTest, EnabledAndMethodParametersAgreeWhateverTheirOrder)
{
  using Params = std::vector<std::pair<const char *, const char *>>;
  const Params orders[] = {
      {{"Dynamic reordering of BDDs enabled", "yes"}, {"Default BDD reordering method", "4"}},
      {{"Default BDD reordering method", "4"}, {"Dynamic reordering of BDDs enabled", "yes"}},
  };
  for (const Params &p : orders) {
    for (bool on_before : {false, true}) {
      // Starts from a stored method other than 4, either on or off, so that a parameter that had
      // no effect would show. Disabling keeps the method stored.
      dd_autodyn_enable(dd, REORDER_SYMM_SIFT);
      if (!on_before) dd_autodyn_disable(dd);
      EXPECT_EQ(apply(p), "");
      EXPECT_TRUE(enabled()) << p[0].first << " first, on before: " << on_before;
      EXPECT_EQ(stored_method(), 4) << p[0].first << " first, on before: " << on_before;
    }
  }
  // The loop leaves reordering on, so this "no" has something to switch off.
  EXPECT_EQ(apply({{"Dynamic reordering of BDDs enabled", "no"}}), "");
  EXPECT_FALSE(enabled());
}

TEST_F(DdReorderTest, StatisticsEndWithTheNote)
{
  // The last argument asks for the parameter listing; apply passes false and gets warnings only.
  EXPECT_EQ(Dd_set_bdd_parameters(env, dd, true), 0);
  const std::string text = output();
  // rfind with position 0 can match only at the very start, so the heading must come first.
  EXPECT_EQ(text.rfind("**** KDD modifiable parameters ****", 0), 0u) << text;
  EXPECT_NE(text.find("Garbage collection enabled: yes"), std::string::npos);
  EXPECT_NE(text.find("More detailed information about the semantics and values of these"),
            std::string::npos);
}

}  // namespace
}  // namespace qorvy_test
