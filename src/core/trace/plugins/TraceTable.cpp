// The table plugin, symbols in columns (one row per state, input and
// transition part) or in rows (one column per part of each step).
#include "core/trace/plugins/TraceTable.h"

#include <vector>

#include "core/trace/Trace_private.h"
#include "core/trace/plugins/TracePluginGroups.h"
#include "core/utils/OStream.h"
#include "core/utils/utils.h"

// Prints a trace as tab-separated text, with symbols either across the top or down the side.
// TraceTable_create installs table_action, which reads the stored style and hands over to
// table_columns or table_rows. Both walk the steps given by trace_plugin_get_range and have the
// defines evaluated at a step before they read its values. The column layout prints while it
// walks; the row layout first records its columns and then revisits them for each symbol. A cell
// that does not apply to its row or column is printed as "-".
struct TraceTable_TAG {
  INHERITS_FROM(TracePlugin);
  int style;
};

namespace {

// The base part is released first, while the record that holds it is still allocated.
void table_finalize(Object_ptr object, void *)
{
  trace_plugin_deinit(TRACE_PLUGIN(object));
  FREE(object);
}

// A symbol with no value at the step still prints "-", so the cell is never empty and the columns
// stay aligned.
void print_cell(TracePlugin_ptr self, TraceIter step, node_ptr symbol)
{
  node_ptr value = Trace_step_get_value(self->trace, step, symbol);
  if (value != nullptr)
    TracePlugin_print_list(self, value);
  else
    OStream_printf(TraceOpt_output_stream(self->opt), "-");
}

void dashes(OStream_ptr out, size_t n)
{
  for (size_t i = 0; i < n; ++i) OStream_printf(out, "-\t");
}

void cells(TracePlugin_ptr self, TraceIter step, const std::vector<node_ptr> &symbols)
{
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  for (node_ptr s : symbols) {
    print_cell(self, step, s);
    OStream_printf(out, "\t");
  }
}

int table_columns(TracePlugin_ptr self)
{
  TraceOpt_ptr opt = self->opt;
  OStream_ptr out = TraceOpt_output_stream(opt);
  const std::vector<node_ptr> state = trace_plugin_visible_symbols(self, trace_plugin_state_mask(opt));
  const std::vector<node_ptr> comb = trace_plugin_visible_symbols(self, trace_plugin_combinatorial_mask(opt));
  const std::vector<node_ptr> input = trace_plugin_visible_symbols(self, trace_plugin_input_mask(opt));
  OStream_printf(out, "Name\t");
  for (const auto *group : {&state, &comb, &input}) {
    for (node_ptr s : *group) {
      TracePlugin_print_symbol(self, s);
      OStream_printf(out, "\t");
    }
  }
  OStream_printf(out, "\n");
  TracePluginRange range = trace_plugin_get_range(self);
  int n = range.first_number;
  for (TraceIter step = range.first; step != nullptr; step = TraceIter_get_next(step), ++n) {
    trace_plugin_evaluate_defines(self, step, step == range.first);
    if (step != Trace_first_iter(self->trace)) {
      OStream_printf(out, "C%d\t", n);
      dashes(out, state.size());
      cells(self, step, comb);
      dashes(out, input.size());
      OStream_printf(out, "\n");
      OStream_printf(out, "I%d\t", n);
      dashes(out, state.size() + comb.size());
      cells(self, step, input);
      OStream_printf(out, "\n");
    }
    OStream_printf(out, "S%d\t", n);
    cells(self, step, state);
    dashes(out, comb.size() + input.size());
    OStream_printf(out, "\n");
    // Tested after printing, so the last step of the range is included.
    if (step == range.last) break;
  }
  return 0;
}

int table_rows(TracePlugin_ptr self)
{
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  TracePluginRange range = trace_plugin_get_range(self);
  // The columns: (step, part) with part 0 transition, 1 input, 2 state.
  std::vector<std::pair<TraceIter, int>> columns;
  OStream_printf(out, "Step\t");
  int n = range.first_number;
  for (TraceIter step = range.first; step != nullptr; step = TraceIter_get_next(step), ++n) {
    trace_plugin_evaluate_defines(self, step, step == range.first);
    if (step != Trace_first_iter(self->trace)) {
      // The header and the columns vector must grow in the same order. If the trace starts at step
      // 1 and the range ends at 2, the header is S1, C2, I2, S2 and the parts are 2, 0, 1, 2.
      OStream_printf(out, "C%d\tI%d\t", n, n);
      columns.emplace_back(step, 0);
      columns.emplace_back(step, 1);
    }
    OStream_printf(out, "S%d\t", n);
    columns.emplace_back(step, 2);
    if (step == range.last) break;
  }
  OStream_printf(out, "\n");
  const std::vector<node_ptr> groups[3] = {trace_plugin_visible_symbols(self, TRACE_ITER_SF_SYMBOLS),
                                           trace_plugin_visible_symbols(self, TRACE_ITER_COMBINATORIAL),
                                           trace_plugin_visible_symbols(self, TRACE_ITER_I_SYMBOLS)};
  // Gives the column part in which each group has values: state symbols in part 2, combinatorial
  // in 0, input in 1. The order must follow that of groups.
  const int part_of_group[3] = {2, 0, 1};
  for (int g = 0; g < 3; ++g) {
    for (node_ptr s : groups[g]) {
      TracePlugin_print_symbol(self, s);
      OStream_printf(out, "\t");
      for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].second == part_of_group[g])
          print_cell(self, columns[c].first, s);
        else
          OStream_printf(out, "-");
        OStream_printf(out, c + 1 < columns.size() ? "\t" : "\n");
      }
      // The inner loop ends the line at its last column, so without columns the line has to be
      // ended here.
      if (columns.empty()) OStream_printf(out, "\n");
    }
  }
  return 0;
}

int table_action(const TracePlugin_ptr plugin)
{
  return TRACE_TABLE(plugin)->style == TRACE_TABLE_TYPE_COLUMN ? table_columns(plugin) : table_rows(plugin);
}

}  // namespace

TraceTable_ptr TraceTable_create(int style)
{
  TraceTable_ptr self = ALLOC(struct TraceTable_TAG, 1);
  trace_plugin_init(TRACE_PLUGIN(self), style == TRACE_TABLE_TYPE_COLUMN ? "TRACE TABLE PLUGIN - symbols on column"
                                                                          : "TRACE TABLE PLUGIN - symbols on row");
  // Set after trace_plugin_init so that the table's own functions are the ones in force.
  OBJECT(self)->finalize = table_finalize;
  TRACE_PLUGIN(self)->action = table_action;
  self->style = style;
  return self;
}
