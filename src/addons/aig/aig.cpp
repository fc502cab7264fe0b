// Entry points of the AIGER add-on, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/aig/aig.h"

#include "core/utils/TamrixEnv.h"
#include "core/opt/OptsHandler.h"

void Aig_init(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  (void)OptsHandler_register_bool_option(opts, AIG_NEW_ENCODING_OPTION, false, true);
}

void Aig_quit(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  (void)OptsHandler_unregister_option(opts, AIG_NEW_ENCODING_OPTION);
}

void Aig_init_cmd(TamrixEnv_ptr env) { (void)env; }
void Aig_quit_cmd(TamrixEnv_ptr env) { (void)env; }
