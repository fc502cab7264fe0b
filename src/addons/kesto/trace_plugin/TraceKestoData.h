// What the contract trace plugins need to classify the symbols of one trace:
// in hybrid time the model symbols and HRELTL types of the problem being
// checked (its own time symbols are no ports), in discrete time the event
// ports of the component being checked. Captured when a trace is first
// printed, during the check that made it, and kept for the trace.
#ifndef QORVY_ADDONS_KESTO_TRACE_PLUGIN_TRACEKESTODATA_H
#define QORVY_ADDONS_KESTO_TRACE_PLUGIN_TRACEKESTODATA_H

#include "core/node/node.h"
#include "core/trace/Trace.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Hreltl_TAG *Hreltl_ptr;
typedef struct TraceKestoData_TAG *TraceKestoData_ptr;

// Every field empty, the discrete-time flag clear; release with
// TraceKestoData_destroy.
TraceKestoData_ptr TraceKestoData_create(void);
void TraceKestoData_destroy(TraceKestoData_ptr self);

node_ptr TraceKestoData_get_user_defined(TraceKestoData_ptr self);
void TraceKestoData_set_user_defined(TraceKestoData_ptr self, node_ptr component);
void *TraceKestoData_get_kesto(TraceKestoData_ptr self);
void TraceKestoData_set_kesto(TraceKestoData_ptr self, void *spec);
bool TraceKestoData_is_discrete_time(TraceKestoData_ptr self);
void TraceKestoData_set_discrete_time(TraceKestoData_ptr self);
void TraceKestoData_unset_discrete_time(TraceKestoData_ptr self);

// The types of the check's HRELTL problem (built) and the model symbols of
// the problem being checked, each name flattened against the environment's
// symbol table. The specifications live only during the check: the data
// keeps copies, so a trace printed later is classified the same way.
void TraceKestoData_flatten_type_hash(TraceKestoData_ptr self, TamrixEnv_ptr env, Hreltl_ptr built);
void TraceKestoData_flatten_model_symbol_set(TraceKestoData_ptr self, TamrixEnv_ptr env, Hreltl_ptr checked);

// Every symbol in discrete time, or when no problem was being checked.
bool TraceKestoData_is_model_symbol(TraceKestoData_ptr self, node_ptr symbol);
// Discrete time: an event port of the component (through the test the
// contract add-on registers); hybrid time: of the HRELTL event type.
bool TraceKestoData_is_symbol_event(TraceKestoData_ptr self, TamrixEnv_ptr env, node_ptr symbol);
// The HRELTL type, NULL when unknown.
node_ptr TraceKestoData_get_symbol_type(TraceKestoData_ptr self, TamrixEnv_ptr env, node_ptr symbol);

// The add-on above this package fills these at start-up: the specification
// of the environment, and whether a name is an event port of a component.
typedef void *(*TraceKestoData_SpecOf)(TamrixEnv_ptr env);
typedef bool (*TraceKestoData_PortIsEvent)(void *spec, node_ptr component, node_ptr name);
void TraceKestoData_set_hooks(TraceKestoData_SpecOf spec_of, TraceKestoData_PortIsEvent is_event);

// New data from the environment's current check (the caller destroys it).
TraceKestoData_ptr TraceKestoData_from_env(TamrixEnv_ptr env);
// The data of the trace in the environment's per-trace table (key
// "etracekestodata"), made from the environment's current check the first
// time the trace is asked for. NULL when the table is absent. The table
// owns its entries.
TraceKestoData_ptr TraceKestoData_of_trace(TamrixEnv_ptr env, Trace_ptr trace);
// A new empty table, for a new trace manager (whose traces are numbered
// from 1 again); release removes it.
void TraceKestoData_reset_table(TamrixEnv_ptr env);
void TraceKestoData_release_table(TamrixEnv_ptr env);

#define ENV_KESTO_TRACE_DATA "etracekestodata"

#endif
