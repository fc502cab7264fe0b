// The contract add-on's text explainer: the transition into a state (its
// inputs and non-state defines), then the state's ports, events left out
// of the ports as the trace's data classifies them. The symbols a
// hybrid-time check adds (time, steps) are no ports.
#include "addons/kesto/trace_plugin/TraceKesto.h"

#include "addons/kesto/trace_plugin/TraceKestoData.h"

#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/opt/OptsHandler.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/plugins/TracePluginGroups.h"
#include "core/trace/plugins/TracePlugin_private.h"
#include "core/utils/Logger.h"
#include "core/utils/OStream.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/assoc.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"

struct TraceKesto_TAG {
  INHERITS_FROM(TracePlugin);
  bool changes_only;
};

namespace {

void kesto_finalize(Object_ptr object, void *)
{
  trace_plugin_deinit(TRACE_PLUGIN(object));
  FREE(object);
}

void log_symbol(TamrixEnv_ptr env, const char *what, node_ptr symbol)
{
  if (!opt_verbose_level_ge(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)), 3)) return;
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  Logger_log(logger, "%s: ", "trace_kesto_print_transition_section");
  if (symbol != nullptr)
    Logger_nlog(logger, MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), what, symbol);
  else
    Logger_log(logger, "%s", what);
}

// Prints the visible assignments of the mask at the step (changes only
// when changes is given); true when the step had any assignment of it.
// Transition symbols are logged at verbosity 3.
bool print_part(TracePlugin_ptr plugin, TraceKestoData_ptr data, bool ports, TraceIter step, TraceIteratorType mask,
                hash_ptr changes, const char *header, int id, int n)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(plugin->trace));
  TraceStepIterator it;
  node_ptr symbol, value;
  bool any = false;
  const bool log = !ports && n >= 0;
  OStream_ptr out = TraceOpt_output_stream(plugin->opt);
  Trace_step_iter(&it, plugin->trace, step, mask);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    if (!any && header != nullptr) {
      if (n < 0) OStream_printf(out, header, id);
      else OStream_printf(out, header, id, n);
    }
    any = true;
    if (log) log_symbol(env, "Considering symbol %N\n", symbol);
    if (!trace_plugin_is_visible_symbol(plugin, symbol)) {
      if (log) log_symbol(env, "Skipped because not visible\n", nullptr);
      continue;
    }
    if (!TraceKestoData_is_model_symbol(data, symbol)) {
      if (log) log_symbol(env, "Skipped because not belonging to the model\n", nullptr);
      continue;
    }
    if (ports && TraceKestoData_is_symbol_event(data, env, symbol)) continue;
    if (changes != nullptr) {
      if (find_assoc(changes, symbol) == value) {
        if (log) log_symbol(env, "Skipped because not changed\n", nullptr);
        continue;
      }
      insert_assoc(changes, symbol, value);
    }
    TracePlugin_print_assignment(plugin, symbol, value);
  }
  return any;
}

int kesto_action(const TracePlugin_ptr plugin)
{
  TraceKesto_ptr self = TRACE_KESTO(plugin);
  Trace_ptr trace = plugin->trace;
  TraceOpt_ptr opt = plugin->opt;
  OStream_ptr out = TraceOpt_output_stream(opt);
  TraceKestoData_ptr data = TraceKestoData_of_trace(EnvObject_get_environment(ENV_OBJECT(trace)), trace);
  OStream_printf(out, "Trace Description: %s \n", Trace_get_desc(trace));
  OStream_printf(out, "Trace Type: %s \n", TraceType_to_string(Trace_get_type(trace)));
  OStream_inc_indent_size(out);
  struct Dedent {
    OStream_ptr out;
    ~Dedent() { OStream_dec_indent_size(out); }
  } dedent{out};

  // Fixed groups: the defines option only decides which defines are
  // evaluated (and so stored) before printing.
  const TraceIteratorType events = TRACE_ITER_I_SYMBOLS | TRACE_ITER_TRANSITIONAL;
  const TraceIteratorType ports = TRACE_ITER_S_VARS | TRACE_ITER_S_DEFINES;

  // One memory for events and ports, fresh for every trace printed.
  hash_ptr changes = self->changes_only ? new_assoc() : nullptr;
  TracePluginAssocGuard release{changes};
  const int id = Trace_get_id(trace);
  TracePluginRange range = trace_plugin_get_range(plugin);
  (void)print_part(plugin, data, false, range.first, TRACE_ITER_F_VARS, nullptr, "-> Parameters: %d <-\n", id, -1);
  OStream_printf(out, "\n");
  int n = range.first_number;
  for (TraceIter step = range.first; step != nullptr; step = TraceIter_get_next(step), ++n) {
    trace_plugin_evaluate_defines(plugin, step, step == range.first);
    if (step != range.first &&
        print_part(plugin, data, false, step, events, changes, "-> Transition Events: %d.%d <-\n", id, n))
      OStream_printf(out, "\n");
    if (Trace_step_is_loopback(trace, step)) OStream_printf(out, "-- Loop starts here\n");
    OStream_printf(out, "-> State Ports: %d.%d <-\n", id, n);
    (void)print_part(plugin, data, true, step, ports, changes, nullptr, id, n);
    OStream_printf(out, "\n");
    if (step == range.last) break;
  }
  return 0;
}

}  // namespace

TraceKesto_ptr TraceKesto_create(bool changes_only)
{
  TraceKesto_ptr self = ALLOC(struct TraceKesto_TAG, 1);
  trace_plugin_init(TRACE_PLUGIN(self), changes_only ? TRACE_KESTO_CHANGES_ONLY_DESC : TRACE_KESTO_ALL_VARS_DESC);
  OBJECT(self)->finalize = kesto_finalize;
  TRACE_PLUGIN(self)->action = kesto_action;
  self->changes_only = changes_only;
  return self;
}

void TraceKesto_destroy(TraceKesto_ptr self) { TracePlugin_destroy(TRACE_PLUGIN(self)); }
