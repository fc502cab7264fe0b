// The assignments of one trace step as a single constraint: a plain
// conjunction of equalities, a simplified expression, a Boolean expression
// of the BE encoding or a BDD.
#ifndef QORVY_CORE_TRACE_TRACEUTILS_H
#define QORVY_CORE_TRACE_TRACEUTILS_H

#include "core/trace/Trace.h"

// AND(EQUAL(sn, vn), ...AND(EQUAL(s2, v2), EQUAL(s1, v1))...) of shared
// nodes (SETIN for a set value), unsimplified; null when the step has no
// assignment in the mask.
node_ptr TraceUtils_fetch_as_big_and(const Trace_ptr trace, const TraceIter step, TraceIteratorType mask);
// The conjunction built with the simplifying constructors; TRUE when empty.
node_ptr TraceUtils_fetch_as_sexp(const Trace_ptr trace, const TraceIter step, TraceIteratorType mask);

// Whether a step's value is a set of values (a trace read from a file may
// give one): it is met by membership, not by equality.
bool TraceUtils_is_set_value(node_ptr value);
// The first symbol holding a set of values, and its step (counted from 1),
// or null: a complete execution needs one value per symbol.
node_ptr TraceUtils_find_set_value(const Trace_ptr trace, int *step_number);

#endif /* QORVY_CORE_TRACE_TRACEUTILS_H */
