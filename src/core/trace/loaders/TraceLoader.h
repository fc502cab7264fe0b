// The base class of trace readers.
#ifndef QORVY_CORE_TRACE_LOADERS_TRACELOADER_H
#define QORVY_CORE_TRACE_LOADERS_TRACELOADER_H

#include "core/utils/NodeList.h"

typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct Trace_TAG *Trace_ptr;
typedef struct TraceLoader_TAG *TraceLoader_ptr;

#define TRACE_LOADER(x) ((TraceLoader_ptr)(x))

// A new trace over the table and symbols, or null after the reader's
// messages.
Trace_ptr TraceLoader_load_trace(const TraceLoader_ptr self, const SymbTable_ptr st, const NodeList_ptr symbols);
const char *TraceLoader_get_desc(const TraceLoader_ptr self);
// Releases through the loader's finalize operation.
void TraceLoader_destroy(TraceLoader_ptr self);

#endif
