// Define values over traces: filling in the defines a step lacks and
// checking the ones it holds, with the trace manager's evaluator over the
// values of the step and its successor.
#ifndef QORVY_CORE_TRACE_TRACEEVAL_H
#define QORVY_CORE_TRACE_TRACEEVAL_H

#include "core/trace/Trace.h"
#include "core/utils/NodeList.h"

// Computes and stores the missing state defines of the step and the
// missing defines of the transition from it to its successor. Defines that
// need an unassigned variable stay unassigned.
void trace_step_evaluate_defines(Trace_ptr trace, TraceIter step);
// The same on every step; returns null.
void *Trace_Eval_evaluate_defines(Trace_ptr trace);
// Recomputes the defines the step (and its outgoing transition) hold;
// appends a FAILURE node with a "Value mismatch" message to failures for
// each stored value that differs. True when there was none.
bool trace_step_check_defines(Trace_ptr trace, TraceIter step, NodeList_ptr failures);

#endif /* QORVY_CORE_TRACE_TRACEEVAL_H */
