// Trace executors on the Boolean-expression machine with an incremental SAT
// solver, and trace steps as Boolean expressions of a BE encoding.
#ifndef QORVY_CORE_BMC_SATTRACEEXECUTOR_H
#define QORVY_CORE_BMC_SATTRACEEXECUTOR_H

#include "core/be/be.h"
#include "core/trace/Trace.h"
#include "core/trace/exec/BaseTraceExecutor.h"

typedef struct TraceMgr_TAG *TraceMgr_ptr;
typedef struct BeFsm_TAG *BeFsm_ptr;
typedef struct BeEnc_TAG *BeEnc_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct SATCompleteTraceExecutor_TAG *SATCompleteTraceExecutor_ptr;
typedef struct SATPartialTraceExecutor_TAG *SATPartialTraceExecutor_ptr;

#define SAT_COMPLETE_TRACE_EXECUTOR(x) ((SATCompleteTraceExecutor_ptr)(x))
#define SAT_PARTIAL_TRACE_EXECUTOR(x) ((SATPartialTraceExecutor_ptr)(x))

// The conjunction, from TRUE on the right, of the step's assignments in the
// mask as an untimed BE over current-state variables. Variables are
// encoded through the BE encoding's Boolean encoding; the equality of a
// define and its value is booleanised over the BDD encoding (without one,
// define assignments are left out).
be_ptr TraceUtils_fetch_as_be(const Trace_ptr trace, const TraceIter step, TraceIteratorType mask,
                              BeEnc_ptr be_enc, BddEnc_ptr bdd_enc);

// The executors share the machine and the encodings (they own none).
SATCompleteTraceExecutor_ptr SATCompleteTraceExecutor_create(const BeFsm_ptr fsm, const BeEnc_ptr enc,
                                                             const BddEnc_ptr bdd_enc);
void SATCompleteTraceExecutor_destroy(SATCompleteTraceExecutor_ptr self);

// With restart, every complete state of the trace starts a new solver
// group, so the solver never holds more than the steps since the last one.
SATPartialTraceExecutor_ptr SATPartialTraceExecutor_create(const BeFsm_ptr fsm, const BeEnc_ptr enc,
                                                           const BddEnc_ptr bdd_enc, bool use_restart);
void SATPartialTraceExecutor_destroy(SATPartialTraceExecutor_ptr self);

// Registers (the manager takes them) the complete SAT executor as "sat" and
// the partial ones without and with restart as "sat" and "sat_r", over the
// machine and the encodings; executors of those names registered before
// are replaced.
void TraceExec_register_sat_executors(TraceMgr_ptr mgr, const BeFsm_ptr fsm, const BeEnc_ptr be_enc,
                                      const BddEnc_ptr bdd_enc);

#endif /* QORVY_CORE_BMC_SATTRACEEXECUTOR_H */
