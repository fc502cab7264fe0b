// A trace plugin that prints nothing: selected to keep engines quiet.
#ifndef QORVY_ADDONS_KESTO_TRACE_PLUGIN_TRACEEMPTY_H
#define QORVY_ADDONS_KESTO_TRACE_PLUGIN_TRACEEMPTY_H

#include "core/trace/plugins/TracePlugin.h"

typedef struct TraceEmpty_TAG *TraceEmpty_ptr;
#define TRACE_EMPTY(x) ((TraceEmpty_ptr)(x))

#define TRACE_EMPTY_DESC "Empty Trace Plugin"

TraceEmpty_ptr TraceEmpty_create(void);
void TraceEmpty_destroy(TraceEmpty_ptr self);

#endif
