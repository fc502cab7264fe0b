// Records and protected operations of the trace executors.
#ifndef QORVY_CORE_TRACE_EXEC_BASETRACEEXECUTOR_PRIVATE_H
#define QORVY_CORE_TRACE_EXEC_BASETRACEEXECUTOR_PRIVATE_H

#include "core/trace/Trace.h"
#include "core/trace/exec/BaseTraceExecutor.h"
#include "core/utils/object_private.h"

typedef struct BaseTraceExecutor_TAG {
  INHERITS_FROM(EnvObject);
  int verbosity;
  FILE *output_stream;  // null: the stream manager's
  FILE *error_stream;   // null: the stream manager's
} BaseTraceExecutor;

typedef bool (*CompleteTraceExecutor_ExecuteMethod)(const CompleteTraceExecutor_ptr self, const Trace_ptr trace,
                                                    int *n_steps);
typedef struct CompleteTraceExecutor_TAG {
  INHERITS_FROM(BaseTraceExecutor);
  CompleteTraceExecutor_ExecuteMethod execute;
} CompleteTraceExecutor;

typedef Trace_ptr (*PartialTraceExecutor_ExecuteMethod)(const PartialTraceExecutor_ptr self, const Trace_ptr trace,
                                                        const NodeList_ptr language, int *n_steps);
typedef struct PartialTraceExecutor_TAG {
  INHERITS_FROM(BaseTraceExecutor);
  PartialTraceExecutor_ExecuteMethod execute;
} PartialTraceExecutor;

void base_trace_executor_init(BaseTraceExecutor_ptr self, TamrixEnv_ptr env);
void base_trace_executor_deinit(BaseTraceExecutor_ptr self);
void complete_trace_executor_init(CompleteTraceExecutor_ptr self, TamrixEnv_ptr env);
void complete_trace_executor_deinit(CompleteTraceExecutor_ptr self);
void partial_trace_executor_init(PartialTraceExecutor_ptr self, TamrixEnv_ptr env);
void partial_trace_executor_deinit(PartialTraceExecutor_ptr self);

// Every step the trace marks as a loopback holds the state of its last
// step; the first that does not is reported.
bool complete_trace_executor_check_loopbacks(const CompleteTraceExecutor_ptr self, const Trace_ptr trace);
// False, with an error naming the symbol and step, when a step gives a set
// of values instead of one.
bool complete_trace_executor_check_single_values(const CompleteTraceExecutor_ptr self, const Trace_ptr trace);
// A step marked as a loopback in the partial trace holds, in the complete
// one, the state of the complete trace's last step.
bool partial_trace_executor_check_loopbacks(const PartialTraceExecutor_ptr self, const Trace_ptr partial,
                                            const Trace_ptr complete);
// Every frozen and state variable has a value at the step.
bool partial_trace_executor_is_complete_state(const PartialTraceExecutor_ptr self, const Trace_ptr trace,
                                              const TraceIter step);
// Stored define values agree with their recomputation at every step; the
// mismatches are reported.
bool trace_executor_check_defines(const BaseTraceExecutor_ptr self, Trace_ptr trace);

#endif /* QORVY_CORE_TRACE_EXEC_BASETRACEEXECUTOR_PRIVATE_H */
