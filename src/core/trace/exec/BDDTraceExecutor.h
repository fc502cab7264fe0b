// Trace executors on the BDD machine, and trace steps as BDDs.
#ifndef QORVY_CORE_TRACE_EXEC_BDDTRACEEXECUTOR_H
#define QORVY_CORE_TRACE_EXEC_BDDTRACEEXECUTOR_H

#include "core/dd/dd.h"
#include "core/trace/Trace.h"
#include "core/trace/exec/BaseTraceExecutor.h"

typedef struct TraceMgr_TAG *TraceMgr_ptr;
typedef struct BddFsm_TAG *BddFsm_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct BDDCompleteTraceExecutor_TAG *BDDCompleteTraceExecutor_ptr;
typedef struct BDDPartialTraceExecutor_TAG *BDDPartialTraceExecutor_ptr;

#define BDD_COMPLETE_TRACE_EXECUTOR(x) ((BDDCompleteTraceExecutor_ptr)(x))
#define BDD_PARTIAL_TRACE_EXECUTOR(x) ((BDDPartialTraceExecutor_ptr)(x))

// The conjunction of the step's assignments in the mask (variables and
// defines) as a BDD of the encoding; TRUE when there is none. The caller
// releases it.
bdd_ptr TraceUtils_fetch_as_bdd(const Trace_ptr trace, const TraceIter step, TraceIteratorType mask,
                                BddEnc_ptr enc);

// The executors share the machine and the encoding (they own neither).
BDDCompleteTraceExecutor_ptr BDDCompleteTraceExecutor_create(const BddFsm_ptr fsm, const BddEnc_ptr enc);
void BDDCompleteTraceExecutor_destroy(BDDCompleteTraceExecutor_ptr self);
BDDPartialTraceExecutor_ptr BDDPartialTraceExecutor_create(const BddFsm_ptr fsm, const BddEnc_ptr enc);
void BDDPartialTraceExecutor_destroy(BDDPartialTraceExecutor_ptr self);

// Registers (the manager takes them) the complete and the partial BDD
// executors over the machine and its encoding under "bdd"; executors of
// that name registered before are replaced.
void TraceExec_register_bdd_executors(TraceMgr_ptr mgr, const BddFsm_ptr fsm, const BddEnc_ptr enc);

#endif /* QORVY_CORE_TRACE_EXEC_BDDTRACEEXECUTOR_H */
