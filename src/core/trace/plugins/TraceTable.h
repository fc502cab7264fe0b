// The table plugin: one row per step part and one column per symbol, or
// the other way round.
#ifndef QORVY_CORE_TRACE_PLUGINS_TRACETABLE_H
#define QORVY_CORE_TRACE_PLUGINS_TRACETABLE_H

#include "core/trace/plugins/TracePlugin.h"

typedef struct TraceTable_TAG *TraceTable_ptr;
#define TRACE_TABLE(x) ((TraceTable_ptr)(x))

typedef enum TraceTableStyle_TAG { TRACE_TABLE_TYPE_ROW = 0, TRACE_TABLE_TYPE_COLUMN = 1 } TraceTableStyle;

// Layout 1 puts symbols in columns, any other value in rows.
TraceTable_ptr TraceTable_create(int style);

#endif
