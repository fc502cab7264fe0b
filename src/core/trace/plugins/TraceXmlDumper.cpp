// The XML trace writer. Every symbol, value and the description are
// written escaped (control characters, blanks and "!" as three-digit
// character references, the five markup characters as entities), so any
// trace gives a well-formed document.
#include "core/trace/plugins/TraceXmlDumper.h"

#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/node/anonymizers/NodeAnonymizerBase.h"
#include "core/compile/NodeAnonymizerST.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/trace/Trace_private.h"
#include "core/trace/plugins/TracePluginGroups.h"
#include "core/trace/plugins/TraceXmlTag.h"
#include "core/utils/OStream.h"
#include "core/utils/utils.h"

// Writes a trace as an XML element, preceded by an XML declaration unless it is to be embedded.
// dumper_action walks the steps of the range, has the defines evaluated at each one, collects the
// visible assignments of each kind and passes them to section. Output then goes through the
// function pointers of the plugin: print_assignment calls print_symbol and print_list, and
// print_list calls print_symbol for each element. Symbol and value text therefore reaches the
// stream through dumper_print_symbol, where it is escaped. Loopback step numbers are gathered on
// the way and written after the nodes.
struct TraceXmlDumper_TAG {
  INHERITS_FROM(TracePlugin);
  bool embedded;
};

namespace {

void dumper_finalize(Object_ptr object, void *)
{
  trace_plugin_deinit(TRACE_PLUGIN(object));
  FREE(object);
}

// With blanks, the text of an attribute: the markup characters and the
// control characters escaped, blanks kept.
std::string escaped(const char *text, bool keep_blanks = false)
{
  std::string out;
  // Read as unsigned so that bytes of 128 and above are not negative; they fall through to the
  // last branch and are copied as they are. The text must not be null.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; ++p) {
    const unsigned char c = *p;
    // Only the blank and "!" are exempt. A tab or newline is still written as a reference, since
    // an XML parser would turn a raw one in an attribute into a blank.
    if (keep_blanks && (c == ' ' || c == '!')) out += static_cast<char>(c);
    else if (c >= 9 && c <= 33) {
      // A reference such as "&#032;" takes 6 characters and the terminator, so 8 bytes are enough.
      char ref[8];
      std::snprintf(ref, sizeof(ref), "&#%03d;", c);
      out += ref;
    }
    else if (c == '"') out += "&quot;";
    else if (c == '&') out += "&amp;";
    else if (c == '\'') out += "&apos;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += static_cast<char>(c);
  }
  return out;
}

void dumper_print_symbol(const TracePlugin_ptr self, node_ptr symbol)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self->trace));
  // The anonymizer, when one is set, replaces the whole expression before printing, so the
  // original names do not reach the output.
  node_ptr shown = symbol;
  if (self->anonymizer != nullptr)
    shown = NodeAnonymizerBase_map_expr(NODE_ANONYMIZER_BASE(self->anonymizer), symbol);
  char *text = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), shown);
  OStream_printf(TraceOpt_output_stream(self->opt), "%s", escaped(text != nullptr ? text : "").c_str());
  // The printed text belongs to this function. A null result was written as an empty string, and
  // freeing null does nothing.
  std::free(text);
}

// A set as its elements separated by an (escaped) comma and blank.
void dumper_print_list(const TracePlugin_ptr self, node_ptr list)
{
  // Follows the right-hand side of nested UNION nodes: a union (b union c) gives a, b and c. What
  // remains after the loop is the last element, or the whole value when it is not a set. A null
  // list prints nothing.
  while (list != nullptr && node_get_type(list) == UNION) {
    self->print_symbol(self, car(list));
    OStream_printf(TraceOpt_output_stream(self->opt), ",&#032;");
    list = cdr(list);
  }
  if (list != nullptr) self->print_symbol(self, list);
}

void dumper_print_assignment(const TracePlugin_ptr self, node_ptr symbol, node_ptr value)
{
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  const char *tag = TraceXmlTag_to_string(TRACE_XML_VALUE_TAG);
  // The symbol goes inside a quoted attribute, which relies on print_symbol turning quotes into
  // entities.
  OStream_printf(out, "\t\t\t<%s variable=\"", tag);
  self->print_symbol(self, symbol);
  OStream_printf(out, "\">");
  self->print_list(self, value);
  OStream_printf(out, "</%s>\n", tag);
}

// The visible assigned symbols of the mask at the step.
std::vector<std::pair<node_ptr, node_ptr>> visible_assignments(TracePlugin_ptr self, TraceIter step,
                                                                TraceIteratorType mask)
{
  std::vector<std::pair<node_ptr, node_ptr>> out;
  // Lets a caller switch a section off through the mask, without starting an iteration.
  if (mask == TRACE_ITER_NONE) return out;
  TraceStepIterator it;
  node_ptr symbol, value;
  Trace_step_iter(&it, self->trace, step, mask);
  // The pairs are collected before anything is written, because section must know whether there
  // are any before it opens its element.
  while (Trace_step_iter_fetch(&it, &symbol, &value))
    if (trace_plugin_is_visible_symbol(self, symbol)) out.emplace_back(symbol, value);
  return out;
}

void section(TracePlugin_ptr self, TraceXmlTag tag, int n, const std::vector<std::pair<node_ptr, node_ptr>> &values,
             bool even_empty)
{
  // Combinatorial and input sections are left out when empty. State sections are always written,
  // so each step has its state element.
  if (values.empty() && !even_empty) return;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  OStream_printf(out, "\t\t<%s id=\"%d\">\n", TraceXmlTag_to_string(tag), n);
  for (const auto &a : values) self->print_assignment(self, a.first, a.second);
  OStream_printf(out, "\t\t</%s>\n", TraceXmlTag_to_string(tag));
}

int dumper_action(const TracePlugin_ptr self)
{
  TraceXmlDumper_ptr dumper = TRACE_XML_DUMPER(self);
  Trace_ptr trace = self->trace;
  TraceOpt_ptr opt = self->opt;
  OStream_ptr out = TraceOpt_output_stream(opt);
  const bool defines = TraceOpt_show_defines(opt);
  const char *node_tag = TraceXmlTag_to_string(TRACE_XML_NODE_TAG);
  // A declaration may stand only at the very start of a document, so the embedded form omits it.
  if (!dumper->embedded) OStream_printf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  OStream_printf(out, "<%s type=\"%d\" desc=\"%s\" >\n", TraceXmlTag_to_string(TRACE_XML_CNTX_TAG),
                 static_cast<int>(Trace_get_type(trace)), escaped(Trace_get_desc(trace), true).c_str());

  std::vector<int> loops;
  TracePluginRange range = trace_plugin_get_range(self);
  int n = range.first_number;
  for (TraceIter step = range.first; step != nullptr; step = TraceIter_get_next(step), ++n) {
    trace_plugin_evaluate_defines(self, step, step == range.first);
    if (Trace_step_is_loopback(trace, step)) loops.push_back(n);
    // The combinatorial and input values of step n belong to the transition into n, so they are
    // written before the node of the previous step is closed. For steps 1 and 2 the first node
    // holds state 1, combinatorial 2 and input 2, and the second node starts with state 2.
    section(self, TRACE_XML_COMB_TAG, n,
            visible_assignments(self, step, defines ? TRACE_ITER_TRANSITIONAL : TRACE_ITER_NONE), false);
    section(self, TRACE_XML_INPUT_TAG, n, visible_assignments(self, step, trace_plugin_input_mask(opt)), false);
    // The first step has no earlier node to close.
    if (step != range.first) OStream_printf(out, "\t</%s>\n", node_tag);
    OStream_printf(out, "\t<%s>\n", node_tag);
    section(self, TRACE_XML_STATE_TAG, n, visible_assignments(self, step, trace_plugin_state_mask(opt)), true);
    if (step == range.last) break;
  }
  // Closes the node of the last step, which the loop leaves open.
  OStream_printf(out, "\t</%s>\n", node_tag);
  OStream_printf(out, "\t<%s> ", TraceXmlTag_to_string(TRACE_XML_LOOPS_TAG));
  // Each number is followed by a blank and the comma comes before the next one, so loops at 1 and
  // 3 are written as "1 ,3 ".
  for (size_t i = 0; i < loops.size(); ++i) {
    if (i > 0) OStream_printf(out, ",");
    OStream_printf(out, "%d ", loops[i]);
  }
  OStream_printf(out, "</%s>\n", TraceXmlTag_to_string(TRACE_XML_LOOPS_TAG));
  OStream_printf(out, "</%s>\n", TraceXmlTag_to_string(TRACE_XML_CNTX_TAG));
  return 0;
}

}  // namespace

TraceXmlDumper_ptr TraceXmlDumper_create(bool embedded)
{
  TraceXmlDumper_ptr self = ALLOC(struct TraceXmlDumper_TAG, 1);
  trace_plugin_init(TRACE_PLUGIN(self), embedded ? "TRACE XML EMBEDDED DUMP PLUGIN - an xml element"
                                                 : "TRACE XML DUMP PLUGIN - an xml document");
  OBJECT(self)->finalize = dumper_finalize;
  TracePlugin_ptr plugin = TRACE_PLUGIN(self);
  // The printing functions are replaced together with the action, since the action and the helpers
  // call each other through these pointers.
  plugin->action = dumper_action;
  plugin->print_symbol = dumper_print_symbol;
  plugin->print_list = dumper_print_list;
  plugin->print_assignment = dumper_print_assignment;
  self->embedded = embedded;
  return self;
}
