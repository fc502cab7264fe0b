// Entry points of the IC3 add-on, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/ic3/ic3.h"

#include "core/utils/TamrixEnv.h"
#include "core/opt/OptsHandler.h"

void Ic3_init(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  (void)OptsHandler_register_generic_option(opts, IC3_SAT_PORTFOLIO_OPTION, "", true);
  (void)OptsHandler_register_generic_option(opts, IC3_SMT_PORTFOLIO_OPTION, "", true);
}

void Ic3_quit(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  (void)OptsHandler_unregister_option(opts, IC3_SAT_PORTFOLIO_OPTION);
  (void)OptsHandler_unregister_option(opts, IC3_SMT_PORTFOLIO_OPTION);
}

void Ic3_init_cmd(TamrixEnv_ptr env) { (void)env; }
void Ic3_quit_cmd(void) {}
