// Entry points of the contract-based design add-on, called by the add-on hubs.
#include "addons/kesto/kesto.h"

#include <cstdint>
#include <cstring>

#include "addons/kesto/kestoCmd.h"
#include "addons/kesto/kestoOpt.h"
#include "addons/kesto/kestoRefinement.h"
#include "addons/kesto/trace_plugin/TraceEmpty.h"
#include "addons/kesto/trace_plugin/TraceKesto.h"
#include "addons/kesto/trace_plugin/TraceKestoData.h"
#include "addons/kesto/trace_plugin/TraceKestoSmv.h"
#include "addons/kesto/trace_plugin/TraceKestoXml.h"
#include "addons/kesto/walkers/walkers.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "core/trace/TraceMgr.h"
#include "core/node/MasterNodeWalker.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/TamrixEnv.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/array.h"

namespace {

// Ties the add-on to one environment: start-up registers node walkers, trace data hooks, options
// and trace plugins, and shutdown releases the trace data and drops the hooks and plugin keys. The
// plugin step runs again through a hook when the HRELTL check has built a new trace manager, so it
// must cope with keys left by an earlier one. The environment links the steps: it holds each
// plugin's index plus one under the keys below. Registration addresses these keys by position, so
// their order has to match the calls that use them.
const char *const kPluginKeys[] = {
    "etracekestochangesonlypluginindex", "etracekestoallvarspluginindex",
    "etracekestosmvpluginindex", "etraceemptyindex", "etracekestoxmlpluginindex",
};

}  // namespace

void Kesto_register_trace_plugins(TamrixEnv_ptr env)
{
  // Without a trace manager there is nothing to register with; the keys stay untouched and a later
  // call can still do the work.
  if (!TamrixEnv_has_value(env, ENV_TRACE_MGR)) return;
  TraceMgr_ptr mgr = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  // Once per trace manager: a manager that has them keeps their indices.
  auto registered = [&](const char *key, const char *desc) {
    if (!TamrixEnv_has_value(env, key)) return false;
    // The stored value is the index plus one, so that index 0 is not stored as a null pointer: a
    // stored 3 gives i = 2.
    const int i = (int)(intptr_t)TamrixEnv_get_value(env, key) - 1;
    // A key left by an earlier manager may hold an index that is out of range here or that belongs
    // to another plugin, so the description is compared as well as the range.
    return i >= 0 && i < TraceMgr_get_plugin_size(mgr) &&
           std::strcmp(TracePlugin_get_desc(TraceMgr_get_plugin_at_index(mgr, i)), desc) == 0;
  };
  auto put = [&](const char *key, const char *desc, TracePlugin_ptr (*make)()) {
    if (registered(key, desc)) return;
    const int i = TraceMgr_register_plugin(mgr, make());
    // A stale key is taken out first, so the new index is not set on top of the old one.
    if (TamrixEnv_has_value(env, key)) TamrixEnv_remove_value(env, key);
    TamrixEnv_set_value(env, key, (void *)(intptr_t)(i + 1));
  };
  // A new manager numbers its traces from 1 again: the data captured for
  // the old one's traces is not theirs.
  if (!registered(kPluginKeys[0], TRACE_KESTO_CHANGES_ONLY_DESC) && TamrixEnv_has_value(env, ENV_KESTO_TRACE_DATA))
    TraceKestoData_reset_table(env);
  // The trace data test has to come before this call: once the first key is refreshed,
  // registered() answers true and the old manager's data would be kept.
  put(kPluginKeys[0], TRACE_KESTO_CHANGES_ONLY_DESC, [] { return TRACE_PLUGIN(TraceKesto_create(true)); });
  put(kPluginKeys[1], TRACE_KESTO_ALL_VARS_DESC, [] { return TRACE_PLUGIN(TraceKesto_create(false)); });
  put(kPluginKeys[2], TRACE_KESTO_SMV_DESC, [] { return TRACE_PLUGIN(TraceKestoSmv_create()); });
  put(kPluginKeys[3], TRACE_EMPTY_DESC, [] { return TRACE_PLUGIN(TraceEmpty_create()); });
  put(kPluginKeys[4], TRACE_KESTO_XML_DESC, [] { return TRACE_PLUGIN(TraceKestoXml_create()); });
  // A witness printed while a contract check runs is the contract's.
  if (TamrixEnv_has_value(env, KESTO_WITNESS_EXPLAINER))
    TraceMgr_set_default_plugin(mgr, (int)(intptr_t)TamrixEnv_get_value(env, "etracekestochangesonlypluginindex") - 1);
}

bool Kesto_Init(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 0))
    Logger_log((Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER),
               "Initializing the Kesto package... \n");
  MasterNodeWalker_ptr normalizer =
      MASTER_NODE_WALKER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
  MasterNodeWalker_ptr printer = MASTER_NODE_WALKER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  bool result = false;
  const bool done = ErrorMgr_protect(errmgr, [&] {
    // The masters keep the walkers; a second start finds them there.
    if (MasterNodeWalker_get_walker(normalizer, "KESTO Normalizer") == nullptr)
      MasterNodeWalker_register_walker(
          normalizer, NODE_WALKER(NormalizerKesto_create(env, "KESTO Normalizer")));
    if (MasterNodeWalker_get_walker(printer, "KESTO_PRINTER") == nullptr)
      MasterNodeWalker_register_walker(printer, NODE_WALKER(PrinterKesto_create(env)));
    // The reader builds the requirements language's quantifier nodes; with
    // no walker of that language they would print as nothing and normalise
    // to none.
    if (MasterNodeWalker_get_walker(normalizer, KESTO_REQUIREMENTS_NORMALIZER) == nullptr &&
        MasterNodeWalker_get_walker(normalizer, KESTO_BINDER_NORMALIZER) == nullptr)
      MasterNodeWalker_register_walker(normalizer, NODE_WALKER(NormalizerKestoBinder_create(env)));
    if (MasterNodeWalker_get_walker(printer, KESTO_REQUIREMENTS_PRINTER) == nullptr &&
        MasterNodeWalker_get_walker(printer, KESTO_BINDER_PRINTER) == nullptr)
      MasterNodeWalker_register_walker(printer, NODE_WALKER(PrinterKestoBinder_create(env)));
    // An existing table is kept, so a second start does not drop data already captured.
    if (!TamrixEnv_has_value(env, ENV_KESTO_TRACE_DATA)) TraceKestoData_reset_table(env);
    // Through these two callbacks the trace data reaches the command state's specification, null
    // while there is no state. A component the specification does not know counts as having no
    // event ports.
    TraceKestoData_set_hooks([](TamrixEnv_ptr e) -> void * { return Kesto_cmd_state_spec(e); },
                             [](void *spec, node_ptr component, node_ptr name) {
                               KestoComponent_ptr c = KestoSpec_get_component((KestoSpec_ptr)spec, component);
                               return c != nullptr && KestoComponent_is_port_event(c, name);
                             });
    result = Kesto_init_opt(env);
    Kesto_register_trace_plugins(env);
    // The HRELTL check builds a new trace manager for its model.
    Hreltl_set_model_ready_hook(Kesto_register_trace_plugins);
  });
  // Only a raised error leads here. A false result of the option registration is no error and goes
  // back to the caller.
  if (!done) {
    Kesto_Quit(env);
    ErrorMgr_tamrix_exit(errmgr, 1);
  }
  return result;
}

// Also the cleanup of a failed Kesto_Init, so a plugin key may be absent and is tested before
// removal. The walkers are not unregistered here.
void Kesto_Quit(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 0))
    Logger_log((Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER),
               "Quitting the Kesto package... \n");
  TraceKestoData_release_table(env);
  TraceKestoData_set_hooks(nullptr, nullptr);
  for (const char *key : kPluginKeys)
    if (TamrixEnv_has_value(env, key)) TamrixEnv_remove_value(env, key);
  Hreltl_set_model_ready_hook(nullptr);
}

void Kesto_Cmd_init(TamrixEnv_ptr env)
{
  // This also creates the command state, with an empty specification.
  Kesto_register_check_commands(env);
  Kesto_init_cmd_opt();
}

int Kesto_Cmd_quit(TamrixEnv_ptr env) { return Kesto_remove_check_commands(env); }
