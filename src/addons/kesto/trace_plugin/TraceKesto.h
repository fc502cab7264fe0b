// The contract add-on's text explainer of traces: parameters (frozen
// variables) once, then per step the transition events (inputs, printed
// with the step they lead into) and the state ports; all values, or the
// changes only.
#ifndef QORVY_ADDONS_KESTO_TRACE_PLUGIN_TRACEKESTO_H
#define QORVY_ADDONS_KESTO_TRACE_PLUGIN_TRACEKESTO_H

#include "core/trace/plugins/TracePlugin.h"

typedef struct TraceKesto_TAG *TraceKesto_ptr;
#define TRACE_KESTO(x) ((TraceKesto_ptr)(x))

// Owned by the caller until registered with a trace manager, which then
// releases it (TracePlugin_destroy).
TraceKesto_ptr TraceKesto_create(bool changes_only);
void TraceKesto_destroy(TraceKesto_ptr self);

#define TRACE_KESTO_CHANGES_ONLY_DESC "KESTO TRACE EXPLAINER - shows changes only"
#define TRACE_KESTO_ALL_VARS_DESC "KESTO TRACE EXPLAINER - shows all variables"

#endif
