// The trace manager ("+4_trace_mgr"): registers and numbers traces, holds
// the output plugins, the trace executors by name, the evaluator of
// defines, the layers whose symbols traces show and the printing options.
// Indexes are 0-based; a registered trace's id is its index + 1.
#ifndef QORVY_CORE_TRACE_TRACEMGR_H
#define QORVY_CORE_TRACE_TRACEMGR_H

#include "core/trace/Trace.h"
#include "core/trace/TraceLabel.h"
#include "core/utils/NodeList.h"
#include "core/utils/array.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct TraceMgr_TAG *TraceMgr_ptr;
typedef struct TracePlugin_TAG *TracePlugin_ptr;
typedef struct TraceOpt_TAG *TraceOpt_ptr;
typedef struct BaseEvaluator_TAG *BaseEvaluator_ptr;
typedef struct CompleteTraceExecutor_TAG *CompleteTraceExecutor_ptr;
typedef struct PartialTraceExecutor_TAG *PartialTraceExecutor_ptr;

#define TRACE_MGR(x) ((TraceMgr_ptr)(x))

#define ENV_TRACE_MGR "+4_trace_mgr"

// ---- Life cycle -------------------------------------------------------------

// A manager with no trace, plugin, executor or evaluator; its default
// plugin is read from default_trace_plugin. Released with TraceMgr_destroy,
// which destroys everything registered.
TraceMgr_ptr TraceMgr_create(TamrixEnv_ptr env);
void TraceMgr_destroy(TraceMgr_ptr self);
// Creates and registers the seven built-in plugins and stores their index
// + 1 under their environment keys.
void TraceMgr_init_plugins(TraceMgr_ptr self);

// ---- Traces -----------------------------------------------------------------

// Takes ownership; returns the new index (the trace's id is index + 1).
int TraceMgr_register_trace(TraceMgr_ptr self, Trace_ptr trace);
int TraceMgr_get_size(const TraceMgr_ptr self);
// An index outside 0 .. size - 1 ends the process (status 4).
Trace_ptr TraceMgr_get_trace_at_index(const TraceMgr_ptr self, int index);
void TraceMgr_set_current_trace_number(TraceMgr_ptr self, int index);
int TraceMgr_get_current_trace_number(const TraceMgr_ptr self);

// ---- Plugins ----------------------------------------------------------------

// Takes ownership; returns the new index.
int TraceMgr_register_plugin(TraceMgr_ptr self, TracePlugin_ptr plugin);
int TraceMgr_get_plugin_size(const TraceMgr_ptr self);
int TraceMgr_get_internal_plugin_size(const TraceMgr_ptr self);
bool TraceMgr_is_plugin_internal(const TraceMgr_ptr self, int index);
// Same bound rule as the traces.
TracePlugin_ptr TraceMgr_get_plugin_at_index(const TraceMgr_ptr self, int index);
void TraceMgr_set_default_plugin(TraceMgr_ptr self, int index);
int TraceMgr_get_default_plugin(const TraceMgr_ptr self);

// Prints trace trace_index (-1: the last) with plugin plugin_index (-1: the
// default) and the options (null: the manager's own, refreshed). An
// unregistered plugin prints a warning and gives 1; otherwise the plugin's
// result.
int TraceMgr_execute_plugin(TraceMgr_ptr self, TraceOpt_ptr opt, int plugin_index, int trace_index);
// All traces, or trace trace_number (1-based) restricted to from_state ..
// to_state (1-based, negative counting from the end, to 0 or less: from
// only). 1 after a refused range, else 0.
int TraceMgr_show_traces(TraceMgr_ptr self, int plugin_index, bool all, int trace_number, TraceOpt_ptr opt,
                         int traces, int from_state, int to_state);
// Lists every plugin (all, or a negative index) or the one of the index.
int TraceMgr_show_plugins(TraceMgr_ptr self, bool all, int index);

// ---- Executors --------------------------------------------------------------

// Takes ownership; an executor registered under the same name is destroyed
// and replaced.
void TraceMgr_register_complete_trace_executor(TraceMgr_ptr self, const char *name, const char *desc,
                                               CompleteTraceExecutor_ptr executor);
void TraceMgr_register_partial_trace_executor(TraceMgr_ptr self, const char *name, const char *desc,
                                              PartialTraceExecutor_ptr executor);
// Null when unknown.
CompleteTraceExecutor_ptr TraceMgr_get_complete_trace_executor(const TraceMgr_ptr self, const char *name);
PartialTraceExecutor_ptr TraceMgr_get_partial_trace_executor(const TraceMgr_ptr self, const char *name);
// Registered names only.
const char *TraceMgr_get_complete_trace_executor_desc(const TraceMgr_ptr self, const char *name);
const char *TraceMgr_get_partial_trace_executor_desc(const TraceMgr_ptr self, const char *name);
// New arrays of the registered names (interned texts, const char *), in
// strcmp order; the caller frees them with array_free.
array_t *TraceMgr_get_complete_trace_executor_ids(const TraceMgr_ptr self);
array_t *TraceMgr_get_partial_trace_executor_ids(const TraceMgr_ptr self);
// The executor of the first name in that order; null when none.
CompleteTraceExecutor_ptr TraceMgr_get_default_complete_trace_executor(const TraceMgr_ptr self);
PartialTraceExecutor_ptr TraceMgr_get_default_partial_trace_executor(const TraceMgr_ptr self);
// Executes traces first .. last (1-based) in order; the first failure stops
// the run with 1, else 0. The partial form completes each trace over its
// own language and registers the completions.
int TraceMgr_execute_traces(TraceMgr_ptr self, const CompleteTraceExecutor_ptr executor, int first, int last);
int TraceMgr_execute_partial_traces(TraceMgr_ptr self, const PartialTraceExecutor_ptr executor, int first,
                                    int last);

// ---- Evaluator --------------------------------------------------------------

// Takes ownership; the previous evaluator is destroyed.
void TraceMgr_register_evaluator(TraceMgr_ptr self, BaseEvaluator_ptr eval);
// Destroys the evaluator, if any.
void TraceMgr_unregister_evaluator(TraceMgr_ptr self);
BaseEvaluator_ptr TraceMgr_get_evaluator(const TraceMgr_ptr self);

// ---- Layers -----------------------------------------------------------------

// Registers the layer by name, unless it is registered already (a copy
// goes into the first free slot).
void TraceMgr_register_layer(TraceMgr_ptr self, const char *layer_name);
// An unknown name is an internal error.
void TraceMgr_unregister_layer(TraceMgr_ptr self, const char *layer_name);
bool TraceMgr_is_layer_registered(const TraceMgr_ptr self, const char *layer_name);
// The manager's array of names (char *), with null slots where layers were
// unregistered.
array_t *TraceMgr_get_registered_layers(const TraceMgr_ptr self);

// ---- Visibility and labels --------------------------------------------------

// Whether traces show the symbol under the current traces_hiding_prefix and
// traces_regexp.
bool TraceMgr_is_visible_symbol(TraceMgr_ptr self, node_ptr symbol);
bool TraceMgr_is_label_valid(TraceMgr_ptr self, TraceLabel label);
// The 0-based step index the label names.
int TraceMgr_get_abs_index_from_label(TraceMgr_ptr self, TraceLabel label);
// The step the (valid) label names.
TraceIter TraceMgr_get_iterator_from_label(TraceMgr_ptr self, TraceLabel label);

#endif /* QORVY_CORE_TRACE_TRACEMGR_H */
