// The record of a trace loader, for subclasses.
#ifndef QORVY_CORE_TRACE_LOADERS_TRACELOADER_PRIVATE_H
#define QORVY_CORE_TRACE_LOADERS_TRACELOADER_PRIVATE_H

#include "core/trace/loaders/TraceLoader.h"
#include "core/utils/object_private.h"

typedef Trace_ptr (*TraceLoader_LoadMethod)(const TraceLoader_ptr self, const SymbTable_ptr st,
                                            const NodeList_ptr symbols);

typedef struct TraceLoader_TAG {
  // The base part comes first, since TRACE_LOADER only casts the pointer and keeps its address.
  INHERITS_FROM(Object);
  // A copy owned by the loader, released in trace_loader_deinit.
  char *desc;
  // Set by the subclass after trace_loader_init.
  TraceLoader_LoadMethod load;
} TraceLoader;

void trace_loader_init(TraceLoader_ptr self, const char *desc);
void trace_loader_deinit(TraceLoader_ptr self);

#endif
