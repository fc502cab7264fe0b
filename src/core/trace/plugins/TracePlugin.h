// The base class of trace printers: the action that prints one trace with
// a set of options, and the shared printing of symbols, values and
// assignments through the options' output stream.
#ifndef QORVY_CORE_TRACE_PLUGINS_TRACEPLUGIN_H
#define QORVY_CORE_TRACE_PLUGINS_TRACEPLUGIN_H

typedef struct node_TAG *node_ptr;
typedef struct Trace_TAG *Trace_ptr;
typedef struct TraceOpt_TAG *TraceOpt_ptr;
typedef struct TracePlugin_TAG *TracePlugin_ptr;

#define TRACE_PLUGIN(x) ((TracePlugin_ptr)(x))

// Releases through the plugin's finalize operation.
void TracePlugin_destroy(TracePlugin_ptr self);
const char *TracePlugin_get_desc(const TracePlugin_ptr self);

// Prints the trace with the options: 0 on success, -1 when an error
// stopped the printing. A reversed step range is an internal error.
int TracePlugin_action(const TracePlugin_ptr self, const Trace_ptr trace, const TraceOpt_ptr opt);

void TracePlugin_print_symbol(const TracePlugin_ptr self, node_ptr symbol);
// A value, or the elements of a set separated by ", ".
void TracePlugin_print_list(const TracePlugin_ptr self, node_ptr list);
void TracePlugin_print_list_wrap(const TracePlugin_ptr self, node_ptr list);
void TracePlugin_print_assignment(const TracePlugin_ptr self, node_ptr symbol, node_ptr value);

#endif /* QORVY_CORE_TRACE_PLUGINS_TRACEPLUGIN_H */
