// The compact plugin: one row per step with inputs, state and transition
// values side by side.
#ifndef QORVY_CORE_TRACE_PLUGINS_TRACECOMPACT_H
#define QORVY_CORE_TRACE_PLUGINS_TRACECOMPACT_H

#include "core/trace/plugins/TracePlugin.h"

typedef struct TraceCompact_TAG *TraceCompact_ptr;
#define TRACE_COMPACT(x) ((TraceCompact_ptr)(x))

TraceCompact_ptr TraceCompact_create(void);

#endif
