// Helpers of the built-in plugins.
#include "core/trace/plugins/TracePluginGroups.h"

#include "core/trace/TraceEval.h"

// Collects the visible symbols of a mask and fills in a step's defines on demand, both for the
// trace and options of the running action.
std::vector<node_ptr> trace_plugin_visible_symbols(TracePlugin_ptr self, TraceIteratorType mask)
{
  std::vector<node_ptr> out;
  TraceSymbolIterator it;
  node_ptr symbol;
  Trace_symbols_iter(&it, self->trace, mask);
  while (Trace_symbols_iter_fetch(&it, &symbol))
    if (trace_plugin_is_visible_symbol(self, symbol)) out.push_back(symbol);
  return out;
}

void trace_plugin_evaluate_defines(TracePlugin_ptr self, TraceIter step, bool first_printed)
{
  if (!TraceOpt_show_defines(self->opt)) return;
  // When printing starts at step 3, the loop has not visited step 2, so it is evaluated here;
  // later steps find their predecessor already done.
  if (first_printed && TraceIter_get_prev(step) != nullptr)
    trace_step_evaluate_defines(self->trace, TraceIter_get_prev(step));
  trace_step_evaluate_defines(self->trace, step);
}
