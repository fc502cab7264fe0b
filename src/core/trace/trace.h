// Trace package entry points: start-up and shutdown, the default plugin,
// filtering, reading trace files and executing registered traces.
#ifndef QORVY_CORE_TRACE_TRACE_H
#define QORVY_CORE_TRACE_TRACE_H

#include <cstdio>

#include "core/utils/NodeList.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct TraceMgr_TAG *TraceMgr_ptr;
typedef struct Trace_TAG *Trace_ptr;

// Environment keys of the built-in plugins (each holds its index + 1).
#define ENV_TRACE_EXPLAINER_CHANGES_ONLY "env_trace_explainer_changes_only"
#define ENV_TRACE_EXPLAINER "env_trace_explainer"
#define ENV_TRACE_TABLE_COLUMN "env_trace_table_column"
#define ENV_TRACE_TABLE_ROW "env_trace_table_row"
#define ENV_TRACE_XML_DUMPER "env_trace_xml_dumper"
#define ENV_TRACE_COMPACT "env_trace_compact"
#define ENV_TRACE_EMBEDDED_XML_DUMPER "env_trace_embedded_xml_dumper"

// Replaces any manager of the environment by a new one with the built-in
// plugins and a base evaluator.
void TracePkg_init(TamrixEnv_ptr env);
// Removes and destroys the manager, if any.
void TracePkg_quit(TamrixEnv_ptr env);

int TracePkg_get_default_trace_plugin(TraceMgr_ptr mgr);
// The trigger of default_trace_plugin: a negative index or one the manager
// does not have is reported on the error stream and refused.
bool TracePkg_set_default_trace_plugin(TraceMgr_ptr mgr, int plugin);

// A new list of the symbols of the list that traces show, in order.
NodeList_ptr TracePkg_get_filtered_symbols(TraceMgr_ptr mgr, NodeList_ptr symbols);

// Runs the named complete (partial) executor, or the default one for a
// null name, over trace trace_number (1-based), or every trace for 0, with
// the given verbosity and output stream (null: the stream manager's); the
// executor's own settings come back afterwards. The executor must exist
// and the number be in range. 0 when every trace executed, else 1.
int TracePkg_execute_traces(TamrixEnv_ptr env, TraceMgr_ptr mgr, FILE *output, const char *engine, int verbosity,
                            int trace_number);
int TracePkg_execute_partial_traces(TamrixEnv_ptr env, TraceMgr_ptr mgr, FILE *output, const char *engine,
                                    int verbosity, int trace_number);

#endif
