// The contract add-on's SMV form of a trace: a model "main" whose only
// path is the trace. A counter "_state" walks the steps, each step's values
// are tied to it (inputs through the transition into their step), and after
// the last step the counter returns to the step after the loop start (a
// trace without a loop ends in its last step repeated).
// Written to "<component>.smv" for the component being checked, or to
// "trace_<n>.smv" for trace n when no component is; never over an existing
// file (an error, and nothing written).
#ifndef QORVY_ADDONS_KESTO_TRACE_PLUGIN_TRACEKESTOSMV_H
#define QORVY_ADDONS_KESTO_TRACE_PLUGIN_TRACEKESTOSMV_H

#include "core/trace/plugins/TracePlugin.h"

typedef struct TraceKestoSmv_TAG *TraceKestoSmv_ptr;
#define TRACE_KESTO_SMV(x) ((TraceKestoSmv_ptr)(x))

#define TRACE_KESTO_SMV_DESC "Prints a smv file on which the trace is executable"
// The environment key of the component's name (a node) while it is checked.
#define TRACE_KESTO_CURRENT_COMPONENT "ekestocurrentcomponent"

TraceKestoSmv_ptr TraceKestoSmv_create(void);
void TraceKestoSmv_destroy(TraceKestoSmv_ptr self);

#endif
