// The XML trace plugin. Each state after the first opens with the
// transition leading into it: its inputs, its non-state defines and its
// events, events being classified by the trace's data (so an event kept as
// a state variable is written there, never among the state ports). The
// symbols a hybrid-time check adds are no ports.
#include "addons/kesto/trace_plugin/TraceKestoXml.h"

#include "addons/kesto/trace_plugin/TraceKestoData.h"

#include <cstdlib>
#include <string>

#include "core/node/printers/MasterPrinter.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/plugins/TracePluginGroups.h"
#include "core/trace/plugins/TracePlugin_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"

struct TraceKestoXml_TAG {
  INHERITS_FROM(TracePlugin);
  xmlTextWriterPtr writer;
};

namespace {

TamrixEnv_ptr env_of(TracePlugin_ptr p) { return EnvObject_get_environment(ENV_OBJECT(p->trace)); }

std::string text_of(TracePlugin_ptr p, node_ptr n)
{
  char *t = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env_of(p), ENV_WFF_PRINTER)), n);
  std::string s = t != nullptr ? t : "";
  std::free(t);
  return s;
}

// A writer that fails has lost the document: an error of the action.
void check(TracePlugin_ptr p, int rc)
{
  if (rc < 0)
    ErrorMgr_rpterr((ErrorMgr_ptr)TamrixEnv_get_value(env_of(p), ENV_ERROR_MANAGER),
                    "cannot write the XML form of trace %d", Trace_get_id(p->trace));
}

void xml_finalize(Object_ptr object, void *)
{
  trace_plugin_deinit(TRACE_PLUGIN(object));
  FREE(object);
}

void xml_print_assignment(const TracePlugin_ptr p, node_ptr symbol, node_ptr value)
{
  xmlTextWriterPtr w = TRACE_KESTO_XML(p)->writer;
  check(p, xmlTextWriterStartElement(w, BAD_CAST "Assignment"));
  check(p, xmlTextWriterWriteAttribute(w, BAD_CAST "variable", BAD_CAST text_of(p, symbol).c_str()));
  check(p, xmlTextWriterWriteAttribute(w, BAD_CAST "value", BAD_CAST text_of(p, value).c_str()));
  check(p, xmlTextWriterEndElement(w));
}

void start_section(TracePlugin_ptr p, const char *name)
{
  xmlTextWriterPtr w = TRACE_KESTO_XML(p)->writer;
  check(p, xmlTextWriterStartElement(w, BAD_CAST "Section"));
  check(p, xmlTextWriterWriteAttribute(w, BAD_CAST "name", BAD_CAST name));
}

// Which fetched symbols a section writes.
enum class Keep { All, NotEvents, Transition };

// The visible model assignments of the mask at the step, in a section of
// the name; with only_if_any no section when nothing of the mask is
// fetched.
void section(TracePlugin_ptr p, TraceKestoData_ptr data, Keep keep, TraceIter step, TraceIteratorType mask,
             const char *name, bool only_if_any)
{
  TamrixEnv_ptr env = env_of(p);
  TraceStepIterator it;
  node_ptr symbol, value;
  bool started = false;
  Trace_step_iter(&it, p->trace, step, mask);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    if (!started) {
      start_section(p, name);
      started = true;
    }
    if (!trace_plugin_is_visible_symbol(p, symbol) || !TraceKestoData_is_model_symbol(data, symbol)) continue;
    if (keep == Keep::NotEvents && TraceKestoData_is_symbol_event(data, env, symbol)) continue;
    if (keep == Keep::Transition && trace_symbol_get_section(p->trace, symbol) == TRACE_SECTION_STATE_VAR &&
        !TraceKestoData_is_symbol_event(data, env, symbol))
      continue;
    p->print_assignment(p, symbol, value);
  }
  if (!started && !only_if_any) {
    start_section(p, name);
    started = true;
  }
  if (started) check(p, xmlTextWriterEndElement(TRACE_KESTO_XML(p)->writer));
}

void start_state(TracePlugin_ptr p, TraceIter step, int n)
{
  xmlTextWriterPtr w = TRACE_KESTO_XML(p)->writer;
  check(p, xmlTextWriterStartElement(w, BAD_CAST "State"));
  check(p, xmlTextWriterWriteAttribute(w, BAD_CAST "id", BAD_CAST std::to_string(n).c_str()));
  check(p, xmlTextWriterWriteAttribute(w, BAD_CAST "startLoop",
                                       BAD_CAST(Trace_step_is_loopback(p->trace, step) ? "true" : "false")));
}

int xml_action(const TracePlugin_ptr p)
{
  xmlTextWriterPtr w = TRACE_KESTO_XML(p)->writer;
  if (w == nullptr) return 0;
  Trace_ptr trace = p->trace;
  TraceKestoData_ptr data = TraceKestoData_of_trace(env_of(p), trace);
  check(p, xmlTextWriterStartElement(w, BAD_CAST "Trace"));
  check(p, xmlTextWriterWriteAttribute(w, BAD_CAST "description", BAD_CAST Trace_get_desc(trace)));
  check(p, xmlTextWriterWriteAttribute(w, BAD_CAST "type", BAD_CAST TraceType_to_string(Trace_get_type(trace))));
  check(p, xmlTextWriterWriteAttribute(w, BAD_CAST "id", BAD_CAST std::to_string(Trace_get_id(trace)).c_str()));

  // Fixed groups: the defines option only decides which defines are
  // evaluated (and so stored) before printing.
  const TraceIteratorType events = TRACE_ITER_I_SYMBOLS | TRACE_ITER_TRANSITIONAL | TRACE_ITER_S_VARS;
  const TraceIteratorType ports = TRACE_ITER_S_VARS | TRACE_ITER_S_DEFINES;

  TracePluginRange range = trace_plugin_get_range(p);
  section(p, data, Keep::All, range.first, TRACE_ITER_F_VARS, "Parameters", true);
  int n = range.first_number;
  for (TraceIter step = range.first; step != nullptr; step = TraceIter_get_next(step), ++n) {
    trace_plugin_evaluate_defines(p, step, step == range.first);
    if (step == range.first) start_state(p, step, n);
    section(p, data, Keep::NotEvents, step, ports, "State Ports", false);
    check(p, xmlTextWriterEndElement(w));
    if (step == range.last) break;
    TraceIter next = TraceIter_get_next(step);
    if (next == nullptr) break;
    start_state(p, next, n + 1);
    trace_plugin_evaluate_defines(p, next, false);
    section(p, data, Keep::Transition, next, events, "Transition Events", true);
  }
  check(p, xmlTextWriterEndElement(w));
  return 0;
}

}  // namespace

TraceKestoXml_ptr TraceKestoXml_create(void)
{
  TraceKestoXml_ptr self = ALLOC(struct TraceKestoXml_TAG, 1);
  trace_plugin_init(TRACE_PLUGIN(self), TRACE_KESTO_XML_DESC);
  OBJECT(self)->finalize = xml_finalize;
  TRACE_PLUGIN(self)->action = xml_action;
  TRACE_PLUGIN(self)->print_assignment = xml_print_assignment;
  self->writer = nullptr;
  return self;
}

void TraceKestoXml_destroy(TraceKestoXml_ptr self) { TracePlugin_destroy(TRACE_PLUGIN(self)); }

xmlTextWriterPtr TraceKestoXml_get_writer(const TraceKestoXml_ptr self) { return self->writer; }

void TraceKestoXml_set_writer(TraceKestoXml_ptr self, xmlTextWriterPtr writer) { self->writer = writer; }
