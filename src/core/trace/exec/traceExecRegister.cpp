// The executors the model build registers (the BMC set-up registers the
// SAT ones: core/bmc/SATTraceExecutor.h).
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/BDDTraceExecutor.h"

void TraceExec_register_bdd_executors(TraceMgr_ptr mgr, const BddFsm_ptr fsm, const BddEnc_ptr enc)
{
  TraceMgr_register_complete_trace_executor(mgr, "bdd", "BDD complete trace execution",
                                            COMPLETE_TRACE_EXECUTOR(BDDCompleteTraceExecutor_create(fsm, enc)));
  TraceMgr_register_partial_trace_executor(mgr, "bdd", "BDD partial trace execution",
                                           PARTIAL_TRACE_EXECUTOR(BDDPartialTraceExecutor_create(fsm, enc)));
}
