// Entry points of the PSL and SERE automata add-on: the memo tables kept in the
// environment and the registration of the add-on's commands. Commands whose
// engines are not part of this build say so and fail.
#include "addons/sugar/sugar.h"

#include "core/cmd/cmd.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/assoc.h"

void sugar_memoize_init(TamrixEnv_ptr env, const char *key)
{
  TamrixEnv_set_value(env, key, new_assoc());
}

void *sugar_memoized(TamrixEnv_ptr env, node_ptr node, const char *key)
{
  hash_ptr table = (hash_ptr)TamrixEnv_get_value(env, key);
  return find_assoc(table, node);
}

void sugar_memoize(TamrixEnv_ptr env, node_ptr node, void *value, const char *key)
{
  hash_ptr table = (hash_ptr)TamrixEnv_get_value(env, key);
  insert_assoc(table, node, value);
}

void sugar_memoize_quit(TamrixEnv_ptr env, const char *key)
{
  hash_ptr table = (hash_ptr)TamrixEnv_remove_value(env, key);
  if (table == nullptr) return;
  clear_assoc(table);
  free_assoc(table);
}

#define SUGAR_MEMO_FAMILY(prefix, key)                                                   \
  void prefix##_memoize_init(TamrixEnv_ptr env) { sugar_memoize_init(env, key); }         \
  void *prefix##_memoized(TamrixEnv_ptr env, node_ptr node)                               \
  {                                                                                       \
    return sugar_memoized(env, node, key);                                                \
  }                                                                                       \
  void prefix##_memoize(TamrixEnv_ptr env, node_ptr node, void *value)                    \
  {                                                                                       \
    sugar_memoize(env, node, value, key);                                                 \
  }                                                                                       \
  void prefix##_memoize_quit(TamrixEnv_ptr env) { sugar_memoize_quit(env, key); }
SUGAR_MEMO_FAMILY(sb00_eh00, SUGAR_SB00_EH00_MEMO)
SUGAR_MEMO_FAMILY(suffix_operator, SUGAR_SUFFIX_OPERATOR_MEMO)
SUGAR_MEMO_FAMILY(sere, SUGAR_SERE_MEMO)
SUGAR_MEMO_FAMILY(sos_automata, SUGAR_SOS_AUTOMATA_MEMO)
SUGAR_MEMO_FAMILY(sugar_automata, SUGAR_AUTOMATA_MEMO)
SUGAR_MEMO_FAMILY(sugar_automata_addon, SUGAR_AUTOMATA_ADDON_MEMO)
SUGAR_MEMO_FAMILY(replace_var_normalize, SUGAR_REPLACE_VAR_NORMALIZE_MEMO)
SUGAR_MEMO_FAMILY(sonf_replace_var_normalize, SUGAR_SONF_REPLACE_VAR_NORMALIZE_MEMO)
#undef SUGAR_MEMO_FAMILY

void SugarTamrix_Init(TamrixEnv_ptr env)
{
  sb00_eh00_memoize_init(env);
  suffix_operator_memoize_init(env);
  sere_memoize_init(env);
  sos_automata_memoize_init(env);
  sugar_automata_memoize_init(env);
  sugar_automata_addon_memoize_init(env);
  replace_var_normalize_memoize_init(env);
  sonf_replace_var_normalize_memoize_init(env);
}

void SugarTamrix_Quit(TamrixEnv_ptr env)
{
  sb00_eh00_memoize_quit(env);
  suffix_operator_memoize_quit(env);
  sere_memoize_quit(env);
  sos_automata_memoize_quit(env);
  sugar_automata_memoize_quit(env);
  sugar_automata_addon_memoize_quit(env);
  replace_var_normalize_memoize_quit(env);
  sonf_replace_var_normalize_memoize_quit(env);
}

namespace {

int not_available(TamrixEnv_ptr env, char **argv)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "%s: not available in this build\n", argv[0]);
  return 1;
}

}  // namespace

#define SUGAR_PENDING_COMMAND(handler) \
  static int handler(TamrixEnv_ptr env, int argc, char **argv) { (void)argc; return not_available(env, argv); }
SUGAR_PENDING_COMMAND(Bmc_CommandCheckPSLSpecBmc)
SUGAR_PENDING_COMMAND(SugarBmc_CommandHJLZigzagInc)
SUGAR_PENDING_COMMAND(Bmc_CommandHJLZigzagInc)
SUGAR_PENDING_COMMAND(SugarBmc_CommandMakeMHGraph)
SUGAR_PENDING_COMMAND(CommandReadABW)
SUGAR_PENDING_COMMAND(ABWBmc_CommandMakeMHGraph)
SUGAR_PENDING_COMMAND(ABW_CommandGetVISNBW)
SUGAR_PENDING_COMMAND(ABWBmc_CommandHJLZigzagInc)
SUGAR_PENDING_COMMAND(ABW_CommandCheckPSLSpecBmc)
SUGAR_PENDING_COMMAND(ABW_CommandPrintSMV)
SUGAR_PENDING_COMMAND(ABW_CommandPSLToAut)
SUGAR_PENDING_COMMAND(ABW_CommandPSLToWABA)
SUGAR_PENDING_COMMAND(ABW_CommandPrintSMVNew)
SUGAR_PENDING_COMMAND(PSL_CommandPrintSONFSMV_fmcad)
SUGAR_PENDING_COMMAND(ABW_CommandPSLToSMV)
SUGAR_PENDING_COMMAND(PSL_CommandPrintSONFSMV_date07)
#undef SUGAR_PENDING_COMMAND

void SugarTamrix_init_cmd(TamrixEnv_ptr env)
{
  static const struct {
    const char *name;
    PFI handler;
  } kCommands[] = {
      {"sugar_check_pslspec_bmc", Bmc_CommandCheckPSLSpecBmc},
      {"sugar_pslspec_zigzag_inc_bmc", SugarBmc_CommandHJLZigzagInc},
      {"ltlspec_zigzag_inc_bmc", Bmc_CommandHJLZigzagInc},
      {"sugar_mh_makegraph", SugarBmc_CommandMakeMHGraph},
      {"read_abw", CommandReadABW},
      {"abw_mh_makegraph", ABWBmc_CommandMakeMHGraph},
      {"abw_vis_get_nbw", ABW_CommandGetVISNBW},
      {"abw_zigzag_inc_bmc", ABWBmc_CommandHJLZigzagInc},
      {"abw_check_bmc", ABW_CommandCheckPSLSpecBmc},
      {"abw_print_smv", ABW_CommandPrintSMV},
      {"abw_psl_to_aut", ABW_CommandPSLToAut},
      {"abw_psl_to_waba", ABW_CommandPSLToWABA},
      {"abw_print_smv_new", ABW_CommandPrintSMVNew},
      {"psl_printSONFSMV", PSL_CommandPrintSONFSMV_fmcad},
      {"abw_psl_to_smv", ABW_CommandPSLToSMV},
      {"psl_printSONFSMV_date07", PSL_CommandPrintSONFSMV_date07},
  };
  for (const auto &c : kCommands) Cmd_CommandAdd(env, c.name, c.handler, 0, false);
}

void SugarTamrix_quit_cmd(void) {}
