// Traces from the BDD paths of the engines: each BDD of a path gives one
// step's values.
#ifndef QORVY_CORE_TRACE_MCTRACE_H
#define QORVY_CORE_TRACE_MCTRACE_H

#include "core/dd/dd.h"
#include "core/trace/Trace.h"
#include "core/utils/NodeList.h"

typedef struct BddEnc_TAG *BddEnc_ptr;

// A new unregistered trace over the symbols (not volatile) filled from the
// cons list of BDDs s0, i1, s1, ..., ik, sk in time order; null for an
// empty list. The list stays the caller's.
Trace_ptr Mc_create_trace_from_bdd_state_input_list(const BddEnc_ptr bdd_enc, const NodeList_ptr symbols,
                                                    const char *desc, const TraceType type, node_ptr path);
// Fills the trace from its first step; returns it.
Trace_ptr Mc_fill_trace_from_bdd_state_input_list(const BddEnc_ptr bdd_enc, Trace_ptr trace, node_ptr path);
// The values of one state (input) BDD written into a step over the trace's
// state and frozen (input) variables.
void Mc_trace_step_put_state_from_bdd(Trace_ptr trace, TraceIter step, BddEnc_ptr bdd_enc, bdd_ptr bdd);
void Mc_trace_step_put_input_from_bdd(Trace_ptr trace, TraceIter step, BddEnc_ptr bdd_enc, bdd_ptr bdd);
// The common worker: one sparse cube of the BDD, each finite-domain symbol
// of the list it constrains (or every one with keep_single_value_vars)
// written with its value under the cube.
void mc_trace_step_put_values(Trace_ptr trace, TraceIter step, BddEnc_ptr bdd_enc, bdd_ptr bdd,
                              NodeList_ptr symbols);

#endif
