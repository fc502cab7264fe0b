// Start and stop of the HRELTL package: its walkers in the master walkers.
#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/hreltl/walkers/walkers.h"
#include "core/compile/flattening/MasterCompileFlattener.h"
#include "core/node/MasterNodeWalker.h"
#include "core/node/NodeWalker.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/TamrixEnv.h"

namespace {
// Adds the HRELTL normalizer, printer and flattener to the master walkers held by the environment,
// and takes them out again. Start registers the three in turn under one error guard; if a step
// fails, it calls quit to undo the steps already done and exits with status 1. Quit finds the
// walkers by name, so it relies on the names used at registration.
const char *const kNormalizer = "HRELTL Normalizer";
const char *const kPrinter = "HRELTL Printer";

void log_at1(TamrixEnv_ptr env, const char *text)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 0))
    Logger_log((Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER), "%s", text);
}
}  // namespace

void Hreltl_register_flattener(TamrixEnv_ptr env)
{
  // The master flattener is made anew whenever the compiler restarts.
  if (!TamrixEnv_has_value(env, ENV_FLATTENER)) return;
  MasterNodeWalker_ptr master = MASTER_NODE_WALKER(TamrixEnv_get_value(env, ENV_FLATTENER));
  // The lookup by name lets this be called again at any time: a master that already has the walker
  // is left alone, a new one gets it.
  if (MasterNodeWalker_get_walker(master, HRELTL_FLATTENER_NAME) == nullptr)
    MasterNodeWalker_register_walker(master, NODE_WALKER(FlattenerHreltl_create(env)));
}

void Hreltl_Init(TamrixEnv_ptr env)
{
  log_at1(env, "Initializing the Hreltl package... \n");
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  // A failure inside the block ends it early, so the normalizer may be registered while the
  // printer is not.
  const bool done = ErrorMgr_protect(errmgr, [&] {
    MasterNodeWalker_register_walker(
        MASTER_NODE_WALKER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER)),
        NODE_WALKER(NormalizerHreltl_create(env, kNormalizer)));
    MasterNodeWalker_register_walker(
        MASTER_NODE_WALKER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
        NODE_WALKER(PrinterHreltl_create(env, kPrinter)));
    Hreltl_register_flattener(env);
  });
  if (!done) {
    Hreltl_Quit(env);
    ErrorMgr_tamrix_exit(errmgr, 1);
  }
}

void Hreltl_Quit(TamrixEnv_ptr env)
{
  log_at1(env, "Quitting the Hreltl package... \n");
  const struct { const char *key; const char *name; } kWalkers[] = {
      {ENV_NODE_NORMALIZER, kNormalizer}, {ENV_WFF_PRINTER, kPrinter},
      {ENV_FLATTENER, HRELTL_FLATTENER_NAME}};
  for (const auto &w : kWalkers) {
    // Quit also runs after a failed start, so an absent master or an unregistered walker is
    // skipped.
    if (!TamrixEnv_has_value(env, w.key)) continue;
    MasterNodeWalker_ptr master = MASTER_NODE_WALKER(TamrixEnv_get_value(env, w.key));
    if (MasterNodeWalker_get_walker(master, w.name) == nullptr) continue;
    NodeWalker_ptr walker = MasterNodeWalker_unregister_walker(master, w.name);
    // Once unregistered, the walker is no longer the master's and is destroyed here.
    if (walker != nullptr) NodeWalker_destroy(walker);
  }
}
