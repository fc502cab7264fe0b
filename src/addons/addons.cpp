// The hubs that start and stop the add-ons linked into the tool, called as
// init/quit pairs of the program, and the core add-on package.
#include "addons/addons.h"

#include "addons/aig/aig.h"
#include "addons/automata/automata.h"
#include "addons/bapsl/bapsl.h"
#include "addons/hrc/hrc.h"
#include "addons/ic3/ic3.h"
#include "addons/kesto/kesto.h"
#include "addons/param/param.h"
#include "addons/patterns/patterns.h"
#include "addons/recept/recept.h"
#include "addons/reqan/reqan.h"
#include "addons/sa/sa.h"
#include "addons/seretest/SereTest.h"
#include "addons/sugar/sugar.h"
#include "addons/testcmd/testcmd.h"
#include "addons/virelda/virelda.h"
#include "addons/zolvane/zolvane.h"
#include "core/utils/TamrixEnv.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"

namespace {

// Runs the add-ons' start and stop functions from fixed lists: one pair of hubs for the add-ons'
// own data, one pair for their shell commands, and a core pair that only reaches Tridex. No result
// is checked, so a hub runs its list to the end. The core pair fetches the option handler and the
// logger from the environment at each call, so both have to be registered there while it runs.
OptsHandler_ptr env_opts(TamrixEnv_ptr env)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
}

Logger_ptr env_logger(TamrixEnv_ptr env)
{
  return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
}

}  // namespace

// Only reports: Tridex keeps no state here, so there is nothing for Tridex_quit to release.
void Tridex_init(TamrixEnv_ptr env)
{
  if (opt_verbose_level_gt(env_opts(env), 0))
    Logger_log(env_logger(env), "Initializing the Tridex package... \n");
}

void Tridex_quit(TamrixEnv_ptr env)
{
  if (opt_verbose_level_gt(env_opts(env), 0))
    Logger_log(env_logger(env), "Quitting the Tridex package... \n");
}

// The hub's own message needs a verbose level above 2, the Tridex message one above 0: level 1
// prints only the Tridex line, level 3 prints both, the hub's first.
void AddonsCore_Init(TamrixEnv_ptr env)
{
  if (opt_verbose_level_gt(env_opts(env), 2))
    Logger_log(env_logger(env), "Initializing core addons...\n");
  Tridex_init(env);
}

void AddonsCore_Quit(TamrixEnv_ptr env)
{
  if (opt_verbose_level_gt(env_opts(env), 2))
    Logger_log(env_logger(env), "Quitting core addons...\n");
  Tridex_quit(env);
}

// The orders below are fixed; quitting is not the reverse of starting, as
// each add-on's quit releases only its own data.
void Addons_Init(TamrixEnv_ptr env)
{
  Zolvane_init(env);
  Sa_Init(env);
  SugarTamrix_Init(env);
  BaPsl_Init(env);
  Virelda_Init(env);
  Automata_init(env);
  HrcAddon_Init();
  Aig_init(env);
  Ic3_init(env);
  Param_init(env);
  Reqan_init();
  (void)Kesto_Init(env);
  Recept_init();
  PatternPkg_init(env);
  TestCmd_init();
}

// Covers the same add-ons as Addons_Init, so one added there needs its line here too.
void Addons_Quit(TamrixEnv_ptr env)
{
  TestCmd_quit();
  Automata_quit(env);
  HrcAddon_Quit();
  SugarTamrix_Quit(env);
  BaPsl_Quit(env);
  Virelda_Quit(env);
  Sa_End(env);
  Zolvane_quit(env);
  Aig_quit(env);
  Ic3_quit(env);
  Param_quit(env);
  Reqan_quit();
  Kesto_Quit(env);
  Recept_quit();
  PatternPkg_quit();
}

// The list differs from Addons_Init in two places: SereTest has commands but no start call there,
// and Param is started there but registers no commands here.
void Addons_init_cmd(TamrixEnv_ptr env)
{
  Zolvane_init_cmd(env);
  Sa_Cmd_init(env);
  SugarTamrix_init_cmd(env);
  BaPsl_Cmd_init(env);
  Virelda_Cmd_init(env);
  Automata_init_cmd(env);
  SereTest_init_cmd(env);
  HrcAddon_init_cmd(env);
  Aig_init_cmd(env);
  Ic3_init_cmd(env);
  Reqan_init_cmd(env);
  Kesto_Cmd_init(env);
  Recept_init_cmd(env);
  PatternsPkg_init_cmd(env);
  TestCmd_init_cmd(env);
}

// Each add-on of Addons_init_cmd appears here once; some of these functions take no environment.
void Addons_quit_cmd(TamrixEnv_ptr env)
{
  TestCmd_quit_cmd(env);
  SereTest_quit_cmd(env);
  Automata_quit_cmd(env);
  HrcAddon_quit_cmd(env);
  SugarTamrix_quit_cmd();
  BaPsl_Cmd_quit(env);
  Virelda_Cmd_quit(env);
  Sa_Cmd_quit();
  Zolvane_quit_cmd();
  Aig_quit_cmd(env);
  Ic3_quit_cmd();
  Reqan_quit_cmd(env);
  (void)Kesto_Cmd_quit(env);
  Recept_quit_cmd(env);
  PatternsPkg_quit_cmd(env);
}
