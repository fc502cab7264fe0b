// The command table the framework's packages register: every command once,
// with its reentrant flag and changes flag 0, after start-up and again
// after reset; the quit chain leaves the commands of the packages without
// a quit function.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/cmd/cmdInt.h"
#include "core/utils/avl.h"
#include "shell/cinit/cinitCmd.h"

namespace {

// Which package registers a command; the SBMC LTL group is only required
// when it is part of the build (all of the group or none).
// kSbmc: the SBMC LTL commands, built in their own files of the BMC package.
enum Pkg { kParser, kEnc, kHrc, kSim, kProp, kCompile, kMc, kCinit, kBmc, kSbmc, kTrace, kDd, kBdd, kLtl };

struct Row {
  const char *name;
  bool reentrant;
  Pkg pkg;
};

const Row kTable[] = {
    {"read_model", true, kParser},
    {"clean_sexp2bdd_cache", true, kEnc},
    {"print_formula", true, kEnc},
    {"dump_expr", true, kEnc},
    {"hrc_write_model", false, kHrc},
    {"hrc_dump_model", false, kHrc},
    {"reset", false, kCinit},
    {"print_usage", true, kCinit},
    {"simulate", true, kSim},
    {"pick_state", true, kSim},
    {"goto_state", true, kSim},
    {"print_current_state", true, kSim},
    {"show_property", true, kProp},
    {"add_property", true, kProp},
    {"check_property", true, kProp},
    {"convert_property_to_invar", true, kProp},
    {"check_ctlspec", true, kMc},
    {"check_invar", true, kMc},
    {"check_compute", true, kMc},
    {"check_pslspec", true, kMc},
    {"_language_emptyness", true, kMc},
    {"compute", true, kMc},
    {"check_ltlspec", false, kLtl},
    {"show_traces", true, kTrace},
    {"show_plugins", true, kTrace},
    {"read_trace", true, kTrace},
    {"execute_traces", true, kTrace},
    {"execute_partial_traces", true, kTrace},
    {"bmc_setup", false, kBmc},
    {"bmc_simulate", true, kBmc},
    {"bmc_inc_simulate", true, kBmc},
    {"bmc_pick_state", true, kBmc},
    {"bmc_simulate_check_feasible_constraints", true, kBmc},
    {"gen_ltlspec_bmc", true, kBmc},
    {"gen_ltlspec_bmc_onepb", true, kBmc},
    {"check_ltlspec_bmc", true, kBmc},
    {"check_ltlspec_bmc_onepb", true, kBmc},
    {"gen_invar_bmc", true, kBmc},
    {"check_invar_bmc", true, kBmc},
    {"check_pslspec_bmc", true, kBmc},
    {"check_ltlspec_bmc_inc", true, kBmc},
    {"check_invar_bmc_inc", true, kBmc},
    {"check_pslspec_bmc_inc", true, kBmc},
    {"_bmc_test_tableau", true, kBmc},
    {"check_ltlspec_sbmc", true, kSbmc},
    {"gen_ltlspec_sbmc", true, kSbmc},
    {"check_pslspec_sbmc", true, kBmc},
    {"check_ltlspec_sbmc_inc", true, kSbmc},
    {"check_pslspec_sbmc_inc", true, kBmc},
    {"process_model", false, kCompile},
    {"flatten_hierarchy", false, kCompile},
    {"show_vars", true, kCompile},
    {"encode_variables", false, kCompile},
    {"build_model", false, kCompile},
    {"build_flat_model", false, kCompile},
    {"build_boolean_model", false, kCompile},
    {"write_order", true, kCompile},
    {"print_iwls95options", true, kCompile},
    {"print_clusterinfo", true, kCompile},
    {"print_fsm_stats", true, kCompile},
    {"go", false, kCompile},
    {"go_bmc", false, kCompile},
    {"get_internal_status", true, kCompile},
    {"write_flat_model", true, kCompile},
    {"write_flat_model_udg", true, kCompile},
    {"write_boolean_model", true, kCompile},
    {"write_coi_model", true, kCompile},
    {"show_dependencies", true, kCompile},
    {"dynamic_var_ordering", true, kDd},
    {"set_bdd_parameters", true, kDd},
    {"print_bdd_stats", true, kDd},
    {"check_fsm", false, kBdd},
    {"print_reachable_states", false, kBdd},
    {"compute_reachable", false, kBdd},
    {"print_fair_states", false, kBdd},
    {"print_fair_transitions", false, kBdd},
    {"dump_fsm", false, kBdd},
};

// The interpreter's own commands and set/unset.
const char *const kInterpreter[] = {"_memory_profile", "_show_help", "alias", "echo", "help", "history", "quit",
                                    "source", "time", "unalias", "usage", "which", "set", "unset"};

bool g_sbmc = false;

bool present(Pkg pkg)
{
  if (pkg == kSbmc) return g_sbmc;
  (void)pkg;
  return true;
}

std::set<std::string> registered(TamrixEnv_ptr env)
{
  std::set<std::string> names;
  avl_generator *gen = avl_init_gen(cmd_command_table(env), AVL_FORWARD);
  void *key = nullptr;
  void *value = nullptr;
  while (avl_gen(gen, &key, &value)) names.insert(static_cast<const char *>(key));
  avl_free_gen(gen);
  return names;
}

void expect_whole_table(TamrixEnv_ptr env)
{
  std::set<std::string> want(std::begin(kInterpreter), std::end(kInterpreter));
  for (const Row &row : kTable) {
    if (!present(row.pkg)) {
      EXPECT_FALSE(Cmd_CommandDefined(env, row.name)) << row.name;
      continue;
    }
    want.insert(row.name);
    CmdCommandEntry *entry = Cmd_CommandGet(env, row.name);
    ASSERT_NE(entry, nullptr) << row.name;
    EXPECT_EQ(entry->reentrant, row.reentrant) << row.name;
    EXPECT_EQ(entry->changes, 0) << row.name;
  }
  // Nothing else, and every name once (the table's count is its entries).
  const std::set<std::string> got = registered(env);
  EXPECT_EQ(got, want);
  EXPECT_EQ(avl_count(cmd_command_table(env)), static_cast<int>(want.size()));
}

TEST(CommandTable, EveryCommandOnceAfterStartUpAndAfterReset)
{
  EXPECT_EQ(sizeof(kTable) / sizeof(kTable[0]), 77u);
  TamrixCore_init_data();
  TamrixEnv_ptr env = TamrixEnv_create();
  const TamrixCoreInitQuitPair pairs[] = {{CInit_init_cmd, CInit_quit_cmd}};
  TamrixCore_init(env, pairs, 1);
  g_sbmc = Cmd_CommandDefined(env, "check_ltlspec_sbmc");
  expect_whole_table(env);

  TamrixCore_reset(env);
  expect_whole_table(env);

  // The quit chain removes the commands of the packages with a quit
  // function and leaves the others.
  CInit_quit_cmd(env);
  const std::set<Pkg> kept = {kParser, kEnc, kCompile, kCinit, kTrace, kDd, kLtl};
  for (const Row &row : kTable) {
    if (!present(row.pkg)) continue;
    EXPECT_EQ(Cmd_CommandDefined(env, row.name), kept.count(row.pkg) == 1) << row.name;
  }
  CInit_init_cmd(env);
  expect_whole_table(env);

  TamrixCore_quit_extended(env, true);
  TamrixEnv_destroy(env);
}

}  // namespace
