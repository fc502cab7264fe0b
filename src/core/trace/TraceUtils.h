// The assignments of one trace step as a single constraint: a plain
// conjunction of equalities, a simplified expression, a Boolean expression
// of the BE encoding or a BDD.
#ifndef QORVY_CORE_TRACE_TRACEUTILS_H
#define QORVY_CORE_TRACE_TRACEUTILS_H

#include "core/trace/Trace.h"

// AND(EQUAL(sn, vn), ...AND(EQUAL(s2, v2), EQUAL(s1, v1))...) of shared
// nodes, unsimplified; null when the step has no assignment in the mask.
node_ptr TraceUtils_fetch_as_big_and(const Trace_ptr trace, const TraceIter step, TraceIteratorType mask);
// The conjunction built with the simplifying constructors; TRUE when empty.
node_ptr TraceUtils_fetch_as_sexp(const Trace_ptr trace, const TraceIter step, TraceIteratorType mask);

#endif /* QORVY_CORE_TRACE_TRACEUTILS_H */
