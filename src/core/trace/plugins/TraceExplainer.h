// The explainer plugin: states and inputs as "-> State: t.n <-" blocks of
// assignments, all of them or only those that changed.
#ifndef QORVY_CORE_TRACE_PLUGINS_TRACEEXPLAINER_H
#define QORVY_CORE_TRACE_PLUGINS_TRACEEXPLAINER_H

#include "core/trace/plugins/TracePlugin.h"

typedef struct TraceExplainer_TAG *TraceExplainer_ptr;
#define TRACE_EXPLAINER(x) ((TraceExplainer_ptr)(x))

TraceExplainer_ptr TraceExplainer_create(bool changes_only);

#endif
