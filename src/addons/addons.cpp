// The hubs that start and stop the add-ons linked into the tool, called as
// init/quit pairs of the program, and the core add-on package.
#include "addons/addons.h"

#include "core/cinit/TamrixEnv.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"

namespace {

OptsHandler_ptr env_opts(TamrixEnv_ptr env)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
}

Logger_ptr env_logger(TamrixEnv_ptr env)
{
  return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
}

}  // namespace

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

// The add-on packages, their commands and the tool's help texts are called
// from here in their fixed orders as each add-on is linked into the tool;
// none is linked yet.
void Addons_Init(TamrixEnv_ptr env) { (void)env; }
void Addons_Quit(TamrixEnv_ptr env) { (void)env; }
void Addons_init_cmd(TamrixEnv_ptr env) { (void)env; }
void Addons_quit_cmd(TamrixEnv_ptr env) { (void)env; }
void Tool_cmd_init_cmd(TamrixEnv_ptr env) { (void)env; }
void Tool_cmd_quit_cmd(TamrixEnv_ptr env) { (void)env; }
