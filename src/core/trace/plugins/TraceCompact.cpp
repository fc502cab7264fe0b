// The compact plugin.
#include "core/trace/plugins/TraceCompact.h"

#include <vector>

#include "core/trace/Trace_private.h"
#include "core/trace/plugins/TracePluginGroups.h"
#include "core/utils/OStream.h"
#include "core/utils/utils.h"

// Prints a trace as a tab-separated table, a header row of symbol names and then a row per step.
// TraceCompact_create puts its own finalize and action into the base record, and the base's
// TracePlugin_action calls compact_action once the trace and options are set. The columns are
// gathered once before the rows, and each row walks them in that same order.
struct TraceCompact_TAG {
  INHERITS_FROM(TracePlugin);
};

namespace {

void compact_finalize(Object_ptr object, void *)
{
  trace_plugin_deinit(TRACE_PLUGIN(object));
  FREE(object);
}

int compact_action(const TracePlugin_ptr self)
{
  TraceOpt_ptr opt = self->opt;
  OStream_ptr out = TraceOpt_output_stream(opt);
  // Columns run inputs, state, then state-input defines; with defines not shown, the last mask is
  // TRACE_ITER_NONE.
  std::vector<node_ptr> symbols = trace_plugin_visible_symbols(self, trace_plugin_input_mask(opt));
  for (TraceIteratorType mask : {trace_plugin_state_mask(opt), trace_plugin_combinatorial_mask(opt)}) {
    std::vector<node_ptr> more = trace_plugin_visible_symbols(self, mask);
    symbols.insert(symbols.end(), more.begin(), more.end());
  }
  OStream_printf(out, "Steps\\Vars\t");
  for (node_ptr s : symbols) {
    TracePlugin_print_symbol(self, s);
    OStream_printf(out, "\t");
  }
  OStream_printf(out, "\n");
  TracePluginRange range = trace_plugin_get_range(self);
  int n = range.first_number;
  for (TraceIter step = range.first; step != nullptr; step = TraceIter_get_next(step), ++n) {
    OStream_printf(out, "Step%d\t", n);
    trace_plugin_evaluate_defines(self, step, step == range.first);
    for (node_ptr s : symbols) {
      // A symbol without a value still fills its cell with "-", which keeps the later columns
      // aligned.
      node_ptr value = Trace_step_get_value(self->trace, step, s);
      if (value != nullptr)
        TracePlugin_print_list(self, value);
      else
        OStream_printf(out, "-");
      OStream_printf(out, "\t");
    }
    OStream_printf(out, "\n");
    // The last step is inclusive, so the test follows the printing: a range 2-4 gives Step2, Step3
    // and Step4.
    if (step == range.last) break;
  }
  return 0;
}

}  // namespace

TraceCompact_ptr TraceCompact_create(void)
{
  TraceCompact_ptr self = ALLOC(struct TraceCompact_TAG, 1);
  trace_plugin_init(TRACE_PLUGIN(self), "TRACE COMPACT PLUGIN - Shows the trace in a compact tabular fashion");
  // Must follow trace_plugin_init, which fills both operations with stubs that end in an
  // unreachable-code error.
  OBJECT(self)->finalize = compact_finalize;
  TRACE_PLUGIN(self)->action = compact_action;
  return self;
}
