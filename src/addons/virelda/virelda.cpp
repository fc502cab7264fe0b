// Entry points of the requirements add-on, called by the add-on hubs.
#include "addons/virelda/virelda.h"

#include "addons/virelda/Consistency.h"
#include "addons/virelda/erc.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/omwtc/omwtc.h"
#include "addons/virelda/pennox/pennox.h"
#include "addons/zolvane/simulate/ZolvSimulate.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/TamrixEnv.h"

// Brings the requirements packages and their commands up and down by forwarding to each
// sub-package in a fixed order. Init also installs two hooks through which other packages reach
// the consistency code: one resets its cached models, the other builds the hierarchy of a PSL
// formula. A flag in the environment records whether the Erc commands are registered.
void Virelda_Init(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 0))
    Logger_log((Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER),
               "Initializing the Virelda package... \n");
  TamrixEnv_set_flag(env, "virelda_initialized", true);
  Omwtc_Init(env);
  Consistency_Init(env);
  // The HRELTL and Pennox checks restart the model stages: the cached
  // consistency models (layers, encoders, machines) go first.
  Hreltl_set_model_reset_hook(Consistency_Reset);
  Hreltl_Init(env);
  Pennox_Init(env);
  // SMT simulation of PSL formulas goes through this add-on's tableau.
  zolv_simulate_set_psl_tableau([](TamrixEnv_ptr e, SymbLayer_ptr layer, node_ptr formula) {
    return Consistency_pslspec_to_hierarchy(e, layer, formula, nullptr, nullptr, nullptr);
  });
}

void Virelda_Quit(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 0))
    Logger_log((Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER),
               "Quitting the Virelda package... \n");
  Omwtc_Quit(env);
  // The hook goes before Consistency_Quit, so a reset requested later, even during Hreltl_Quit,
  // cannot call into a package that has already quit.
  Hreltl_set_model_reset_hook(nullptr);
  Consistency_Quit(env);
  Hreltl_Quit(env);
  Pennox_Quit(env);
}

void Virelda_Cmd_init(TamrixEnv_ptr env)
{
  // Only the Erc commands depend on this flag: a second call with no quit between skips them but
  // still runs the three inits below.
  if (!TamrixEnv_get_flag(env, "virelda_commands_added")) {
    Erc_Cmd_init(env);
    TamrixEnv_set_flag(env, "virelda_commands_added", true);
  }
  Consistency_Cmd_init(env);
  Hreltl_Cmd_init(env);
  Pennox_Cmd_init(env);
}

void Virelda_Cmd_quit(TamrixEnv_ptr env)
{
  if (TamrixEnv_get_flag(env, "virelda_commands_added")) {
    Erc_Cmd_quit(env);
    // Clearing the flag lets a later Virelda_Cmd_init add the Erc commands again.
    TamrixEnv_set_flag(env, "virelda_commands_added", false);
  }
  Consistency_Cmd_quit(env);
  (void)Hreltl_Cmd_quit(env);
  (void)Pennox_Cmd_quit(env);
}
