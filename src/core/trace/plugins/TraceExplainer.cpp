// The explainer plugin. With changes only, an assignment is printed when
// its value differs from the last one printed for the symbol in this
// action.
#include "core/trace/plugins/TraceExplainer.h"

#include "core/trace/Trace_private.h"
#include "core/trace/plugins/TracePluginGroups.h"
#include "core/utils/OStream.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"

// Prints a trace as a description and type followed by numbered input and state blocks of
// assignments. explainer_action walks the steps of the range and hands each category mask to
// print_part, which filters by visibility and, with changes only, by a table of last printed
// values. That one table is shared by all masks and steps of an action, so the order of the
// print_part calls decides what counts as a change.
struct TraceExplainer_TAG {
  INHERITS_FROM(TracePlugin);
  bool changes_only;
};

namespace {

void explainer_finalize(Object_ptr object, void *)
{
  trace_plugin_deinit(TRACE_PLUGIN(object));
  FREE(object);
}

// Prints the assigned visible symbols of the mask at the step; true when
// the step had any assignment of the mask (visible or not).
bool print_part(TraceExplainer_ptr self, TraceIter step, TraceIteratorType mask, hash_ptr changes)
{
  TracePlugin_ptr plugin = TRACE_PLUGIN(self);
  TraceStepIterator it;
  node_ptr symbol, value;
  bool any = false;
  Trace_step_iter(&it, plugin->trace, step, mask);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    // Set before the visibility test, so hidden assignments count as well.
    any = true;
    if (!trace_plugin_is_visible_symbol(plugin, symbol)) continue;
    if (changes != nullptr) {
      // Values are compared as node pointers, not by structure. If a symbol holds 1, 1, 2 over
      // three steps, it is printed at the first and third.
      if (find_assoc(changes, symbol) == value) continue;
      insert_assoc(changes, symbol, value);
    }
    TracePlugin_print_assignment(plugin, symbol, value);
  }
  return any;
}

bool has_assignment(TracePlugin_ptr plugin, TraceIter step, TraceIteratorType mask)
{
  TraceStepIterator it;
  node_ptr symbol, value;
  Trace_step_iter(&it, plugin->trace, step, mask);
  // One fetch is enough to decide whether the input header is due. Visibility and changes are not
  // consulted, so a header can stand with no assignments under it.
  return Trace_step_iter_fetch(&it, &symbol, &value);
}

int explainer_action(const TracePlugin_ptr plugin)
{
  TraceExplainer_ptr self = TRACE_EXPLAINER(plugin);
  Trace_ptr trace = plugin->trace;
  TraceOpt_ptr opt = plugin->opt;
  OStream_ptr out = TraceOpt_output_stream(opt);
  OStream_printf(out, "Trace Description: %s \n", Trace_get_desc(trace));
  OStream_printf(out, "Trace Type: %s \n", TraceType_to_string(Trace_get_type(trace)));
  OStream_inc_indent_size(out);
  // The destructor takes the indentation back even when an error leaves the action by exception;
  // otherwise later output on the same stream would stay indented.
  struct Dedent {
    OStream_ptr out;
    ~Dedent() { OStream_dec_indent_size(out); }
  } dedent{out};

  const TraceIteratorType state = trace_plugin_state_mask(opt);
  const TraceIteratorType input = trace_plugin_input_mask(opt);
  // Stays TRACE_ITER_NONE when defines are not shown, and the loop then skips the transition part.
  TraceIteratorType transition = TRACE_ITER_NONE;
  if (TraceOpt_show_defines(opt))
    transition = TraceOpt_show_defines_with_next(opt) ? TRACE_ITER_TRANSITIONAL : TRACE_ITER_COMBINATORIAL;

  // The table starts empty, so the first printed step shows its visible assignments in full, even
  // when the range begins in the middle of the trace. A null table turns the filter off.
  hash_ptr changes = self->changes_only ? new_assoc() : nullptr;
  TracePluginAssocGuard release{changes};
  const int id = Trace_get_id(trace);
  TracePluginRange range = trace_plugin_get_range(plugin);
  int n = range.first_number;
  for (TraceIter step = range.first; step != nullptr; step = TraceIter_get_next(step), ++n) {
    // Has to come before the printing, since the step iterators below read the values it fills in.
    trace_plugin_evaluate_defines(plugin, step, step == range.first);
    // Defines over the transition are printed without a header of their own, ahead of the input
    // block.
    if (transition != TRACE_ITER_NONE) (void)print_part(self, step, transition, changes);
    if (has_assignment(plugin, step, input)) {
      OStream_printf(out, "-> Input: %d.%d <-\n", id, n);
      (void)print_part(self, step, input, changes);
    }
    if (Trace_step_is_loopback(trace, step)) OStream_printf(out, "-- Loop starts here\n");
    // Input and state of one step share its number: step 3 of trace 1 gives "Input: 1.3" and then
    // "State: 1.3".
    OStream_printf(out, "-> State: %d.%d <-\n", id, n);
    (void)print_part(self, step, state, changes);
    if (step == range.last) break;
  }
  return 0;
}

}  // namespace

TraceExplainer_ptr TraceExplainer_create(bool changes_only)
{
  TraceExplainer_ptr self = ALLOC(struct TraceExplainer_TAG, 1);
  trace_plugin_init(TRACE_PLUGIN(self), changes_only ? "BASIC TRACE EXPLAINER - shows changes only"
                                                     : "BASIC TRACE EXPLAINER - shows all variables");
  OBJECT(self)->finalize = explainer_finalize;
  TRACE_PLUGIN(self)->action = explainer_action;
  self->changes_only = changes_only;
  return self;
}
