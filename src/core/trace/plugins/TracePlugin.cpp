// The base trace plugin: the action frame (range check, visibility memo,
// anonymiser, error recovery) and the base printing operations.
#include "core/trace/plugins/TracePlugin.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/anonymizers/NodeAnonymizerBase.h"
#include "core/compile/NodeAnonymizerST.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/Trace_private.h"
#include "core/trace/plugins/TracePlugin_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/OStream.h"
#include "core/utils/upward_hooks.h"
#include "core/utils/utils.h"

namespace {

// Runs a trace printer's action and supplies the default printing operations. TracePlugin_action
// lends the plugin its trace, options, memo tables and optional anonymiser, calls the subclass's
// action, and takes them back afterwards. The printing, visibility and range functions read those
// fields, so they are meant to be called from within an action. Printing goes through the function
// pointers of the record, so a subclass can replace single operations.
TamrixEnv_ptr trace_env(const Trace_ptr trace) { return EnvObject_get_environment(ENV_OBJECT(trace)); }

// Stubs for the two operations without a base version; a create function has to replace both after
// trace_plugin_init.
int trace_plugin_unset_action(const TracePlugin_ptr) { error_unreachable_code(); }
void trace_plugin_unset_finalize(Object_ptr, void *) { error_unreachable_code(); }

}  // namespace

// Copies the description, which trace_plugin_deinit frees, and leaves the per-action fields null.
// The three printing operations get working defaults; finalize and action do not.
void trace_plugin_init(TracePlugin_ptr self, const char *desc)
{
  object_init(OBJECT(self));
  self->desc = util_strsav(desc);
  self->trace = nullptr;
  self->opt = nullptr;
  self->visibility = nullptr;
  self->anonymizer = nullptr;
  self->texts = nullptr;
  OBJECT(self)->finalize = trace_plugin_unset_finalize;
  self->action = trace_plugin_unset_action;
  self->print_symbol = trace_plugin_print_symbol;
  self->print_list = trace_plugin_print_list;
  self->print_assignment = trace_plugin_print_assignment;
}

void trace_plugin_deinit(TracePlugin_ptr self)
{
  FREE(self->desc);
  object_deinit(OBJECT(self));
}

int trace_plugin_action(const TracePlugin_ptr self) { return self->action(self); }

void TracePlugin_destroy(TracePlugin_ptr self) { Object_destroy(OBJECT(self), nullptr); }
const char *TracePlugin_get_desc(const TracePlugin_ptr self) { return self->desc; }

int TracePlugin_action(const TracePlugin_ptr self, const Trace_ptr trace, const TraceOpt_ptr opt)
{
  TamrixEnv_ptr env = trace_env(trace);
  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  const int from = TraceOpt_from_here(opt);
  const int to = TraceOpt_to_here(opt);
  // Zero means that a bound is not set, so 0-3 and 5-0 pass while 5-3 is refused. The test comes
  // before any field is set or table allocated.
  if (from != 0 && to != 0 && to < from) {
    ErrorMgr_internal_error(errmgr, "%s:%d:%s: invalid range detected (%d-%d). Aborting dump", __FILE__, __LINE__,
                            __func__, from, to);
  }
  self->trace = trace;
  self->opt = opt;
  self->visibility = new_assoc();
  std::unordered_map<node_ptr, std::string> texts;
  // Points at a local of this call, so it has to be reset before the return.
  self->texts = &texts;
  if (TraceOpt_obfuscate(opt))
    self->anonymizer = NodeAnonymizerST_create(env, nullptr, 1000, Trace_get_symb_table(trace));
  int result = -1;
  // An error raised while printing is caught here and turned into -1, so that the flush and the
  // releases below run on both ways out.
  ERRMGR_TRY(errmgr) { result = self->action(self); }
  ERRMGR_FAIL { result = -1; }
  OStream_flush(TraceOpt_output_stream(opt));
  free_assoc(self->visibility);
  self->visibility = nullptr;
  self->texts = nullptr;
  if (self->anonymizer != nullptr) {
    NodeAnonymizerST_destroy(self->anonymizer);
    self->anonymizer = nullptr;
  }
  // The plugin only borrows the trace and options; clearing them keeps no pointer to them between
  // actions.
  self->trace = nullptr;
  self->opt = nullptr;
  return result;
}

void TracePlugin_print_symbol(const TracePlugin_ptr self, node_ptr symbol) { self->print_symbol(self, symbol); }
void TracePlugin_print_list(const TracePlugin_ptr self, node_ptr list) { self->print_list(self, list); }
void TracePlugin_print_list_wrap(const TracePlugin_ptr self, node_ptr list) { self->print_list(self, list); }
void TracePlugin_print_assignment(const TracePlugin_ptr self, node_ptr symbol, node_ptr value)
{
  self->print_assignment(self, symbol, value);
}

namespace {

// The printed text of a symbol or value, memoised for the action.
const std::string &node_text(const TracePlugin_ptr self, node_ptr node, std::string *scratch)
{
  // The memo is keyed by the original node, not the anonymised one, so a repeated node skips both
  // the mapping and the printing to text.
  auto it = self->texts != nullptr ? self->texts->find(node) : std::unordered_map<node_ptr, std::string>::iterator();
  if (self->texts != nullptr && it != self->texts->end()) return it->second;
  node_ptr shown = node;
  if (self->anonymizer != nullptr) shown = NodeAnonymizerBase_map_expr(NODE_ANONYMIZER_BASE(self->anonymizer), node);
  TamrixEnv_ptr env = trace_env(self->trace);
  char *text = Utils_sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), shown);
  *scratch = text != nullptr ? text : "";
  if (text != nullptr) MMfree(text);
  if (self->texts == nullptr) return *scratch;
  // The reference stays good while more texts are added, because unordered_map keeps its elements
  // in place on a rehash. Without a memo the result lives in the caller's scratch string and lasts
  // until that is reused.
  return self->texts->emplace(node, *scratch).first->second;
}

}  // namespace

void trace_plugin_print_symbol(const TracePlugin_ptr self, node_ptr symbol)
{
  std::string scratch;
  // The text is passed as an argument, not as the format, so a percent sign in a name is printed
  // as it is.
  OStream_printf(TraceOpt_output_stream(self->opt), "%s", node_text(self, symbol, &scratch).c_str());
}

// UNION(a, UNION(b, c)) prints "a, b, c", and a plain value skips the loop. A null list prints
// nothing. Elements go through the print_symbol pointer, so an override applies to them too.
void trace_plugin_print_list(const TracePlugin_ptr self, node_ptr list)
{
  // A set is a right-leaning UNION tree: walked in a loop.
  while (list != nullptr && node_get_type(list) == UNION) {
    self->print_symbol(self, car(list));
    OStream_printf(TraceOpt_output_stream(self->opt), ", ");
    list = cdr(list);
  }
  if (list != nullptr) self->print_symbol(self, list);
}

void trace_plugin_print_assignment(const TracePlugin_ptr self, node_ptr symbol, node_ptr value)
{
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  // When a subclass has replaced either operation, the line is written piece by piece through the
  // pointers; the shortcut below would bypass the replacement.
  if (self->print_symbol != trace_plugin_print_symbol || self->print_list != trace_plugin_print_list) {
    OStream_printf(out, "  ");
    self->print_symbol(self, symbol);
    OStream_printf(out, " = ");
    self->print_list(self, value);
    OStream_printf(out, "\n");
    return;
  }
  // The base printers: the line is put together and written at once.
  std::string line = "  ", scratch;
  line += node_text(self, symbol, &scratch);
  line += " = ";
  // Repeats the walk of trace_plugin_print_list, so both paths have to keep the same separator.
  while (value != nullptr && node_get_type(value) == UNION) {
    line += node_text(self, car(value), &scratch);
    line += ", ";
    value = cdr(value);
  }
  if (value != nullptr) line += node_text(self, value, &scratch);
  // The line end in the format: the stream indents after it.
  OStream_printf(out, "%s\n", line.c_str());
}

bool trace_plugin_is_visible_symbol(TracePlugin_ptr self, node_ptr symbol)
{
  // A symbol not yet in the table reads as 0, which is why hidden is stored as -1 and not as 0.
  // The trace manager is then asked once per symbol and action.
  const int known = NODE_TO_INT(find_assoc(self->visibility, symbol));
  if (known != 0) return known > 0;
  TraceMgr_ptr mgr = TRACE_MGR(TamrixEnv_get_value(trace_env(self->trace), ENV_TRACE_MGR));
  const bool visible = TraceMgr_is_visible_symbol(mgr, symbol);
  insert_assoc(self->visibility, symbol, NODE_FROM_INT(visible ? 1 : -1));
  return visible;
}

// An unset bound falls back to the trace's first or last step. From 3 with no upper bound gives
// the third step to the last, numbered from 3.
TracePluginRange trace_plugin_get_range(const TracePlugin_ptr self)
{
  TracePluginRange range;
  const int from = TraceOpt_from_here(self->opt);
  const int to = TraceOpt_to_here(self->opt);
  range.first = from > 0 ? Trace_ith_iter(self->trace, static_cast<unsigned>(from)) : Trace_first_iter(self->trace);
  range.last = to > 0 ? Trace_ith_iter(self->trace, static_cast<unsigned>(to)) : Trace_last_iter(self->trace);
  range.first_number = from > 0 ? from : 1;
  // If either end is null, both become null, and the plugins' loops, which stop on a null step,
  // print no steps.
  if (range.first == nullptr || range.last == nullptr) range.first = range.last = nullptr;
  return range;
}
