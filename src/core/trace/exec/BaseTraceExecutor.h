// Trace executors: replay a trace on the model. A complete executor checks
// a trace that assigns every variable at every step; a partial executor
// builds a complete trace that agrees with a partial one.
#ifndef QORVY_CORE_TRACE_EXEC_BASETRACEEXECUTOR_H
#define QORVY_CORE_TRACE_EXEC_BASETRACEEXECUTOR_H

#include <cstdio>

#include "core/utils/NodeList.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Trace_TAG *Trace_ptr;
typedef struct BaseTraceExecutor_TAG *BaseTraceExecutor_ptr;
typedef struct CompleteTraceExecutor_TAG *CompleteTraceExecutor_ptr;
typedef struct PartialTraceExecutor_TAG *PartialTraceExecutor_ptr;

#define BASE_TRACE_EXECUTOR(x) ((BaseTraceExecutor_ptr)(x))
#define COMPLETE_TRACE_EXECUTOR(x) ((CompleteTraceExecutor_ptr)(x))
#define PARTIAL_TRACE_EXECUTOR(x) ((PartialTraceExecutor_ptr)(x))

// Releases through the executor's finalize operation.
void BaseTraceExecutor_destroy(BaseTraceExecutor_ptr self);
int BaseTraceExecutor_get_verbosity(BaseTraceExecutor_ptr self);
void BaseTraceExecutor_set_verbosity(BaseTraceExecutor_ptr self, int verbosity);
// The executor's stream, or the stream manager's when none is set.
FILE *BaseTraceExecutor_get_output_stream(BaseTraceExecutor_ptr self);
void BaseTraceExecutor_set_output_stream(BaseTraceExecutor_ptr self, FILE *out);
FILE *BaseTraceExecutor_get_error_stream(BaseTraceExecutor_ptr self);
void BaseTraceExecutor_set_error_stream(BaseTraceExecutor_ptr self, FILE *err);

// A complete executor whose execute is not set (subclasses set theirs).
CompleteTraceExecutor_ptr CompleteTraceExecutor_create(TamrixEnv_ptr env);
void CompleteTraceExecutor_destroy(CompleteTraceExecutor_ptr self);
// True when the trace is a run of the model; *n_steps (when given) gets the
// number of transitions executed, -1 when the first state is not initial.
bool CompleteTraceExecutor_execute(const CompleteTraceExecutor_ptr self, const Trace_ptr trace, int *n_steps);

void PartialTraceExecutor_destroy(PartialTraceExecutor_ptr self);
// A new complete trace of type Execution over the symbols, or null.
Trace_ptr PartialTraceExecutor_execute(const PartialTraceExecutor_ptr self, const Trace_ptr trace,
                                       const NodeList_ptr language, int *n_steps);

// Runs the complete executor on a trace that assigns every variable of its
// language at every step (the missing ones are reported, and the trace
// refused, otherwise). 0 when the trace is a run of the model, else 1.
int Trace_execute_trace(TamrixEnv_ptr env, const Trace_ptr trace, const CompleteTraceExecutor_ptr executor);
// Runs the partial executor; a completed trace is registered in the trace
// manager and its number printed. 0 on success, else 1.
int Trace_execute_partial_trace(TamrixEnv_ptr env, const Trace_ptr trace, const PartialTraceExecutor_ptr executor,
                                const NodeList_ptr language);

#endif /* QORVY_CORE_TRACE_EXEC_BASETRACEEXECUTOR_H */
