// Start and stop of the flattening package.
#include "core/compile/flattening/flattening.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/flattening/FlattenerCore.h"
#include "core/compile/flattening/MasterCompileFlattener.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"

// Creates the master flattener, registers the core walker with it and publishes it in the
// environment; quitting takes it out again and destroys it. Both steps read the options handler,
// and the logger at higher verbosity, so those must be in the environment before the start and
// remain until after the stop.
void FlatteningPkg_init(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 4))
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)),
               "Instantiating the Flattener instance within the given environment...\n");
  MasterCompileFlattener_ptr master = MasterCompileFlattener_create(env);
  // The master takes over the walker and destroys it along with itself, so no separate pointer is
  // kept for the stop.
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(master),
                                   NODE_WALKER(FlattenerCore_create(env, "Flattener core")));
  TamrixEnv_set_value(env, ENV_FLATTENER, master);
}

void FlatteningPkg_quit(TamrixEnv_ptr env)
{
  MasterCompileFlattener_ptr master =
      MASTER_COMPILE_FLATTENER(TamrixEnv_remove_value(env, ENV_FLATTENER));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 4))
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)),
               "Clearing the Flattener instance in the given environment...\n");
  if (master != nullptr) MasterCompileFlattener_destroy(master);
}
