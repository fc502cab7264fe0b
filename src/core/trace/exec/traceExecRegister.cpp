// The executors the model build and the BMC set-up register.
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/BDDTraceExecutor.h"
#include "core/trace/exec/SATTraceExecutor.h"

void TraceExec_register_bdd_executors(TraceMgr_ptr mgr, const BddFsm_ptr fsm, const BddEnc_ptr enc)
{
  TraceMgr_register_complete_trace_executor(mgr, "bdd", "BDD complete trace execution",
                                            COMPLETE_TRACE_EXECUTOR(BDDCompleteTraceExecutor_create(fsm, enc)));
  TraceMgr_register_partial_trace_executor(mgr, "bdd", "BDD partial trace execution",
                                           PARTIAL_TRACE_EXECUTOR(BDDPartialTraceExecutor_create(fsm, enc)));
}

void TraceExec_register_sat_executors(TraceMgr_ptr mgr, const BeFsm_ptr fsm, const BeEnc_ptr be_enc,
                                      const BddEnc_ptr bdd_enc)
{
  TraceMgr_register_complete_trace_executor(
      mgr, "sat", "SAT complete trace execution",
      COMPLETE_TRACE_EXECUTOR(SATCompleteTraceExecutor_create(fsm, be_enc, bdd_enc)));
  TraceMgr_register_partial_trace_executor(
      mgr, "sat", "SAT partial trace execution (no restart)",
      PARTIAL_TRACE_EXECUTOR(SATPartialTraceExecutor_create(fsm, be_enc, bdd_enc, false)));
  TraceMgr_register_partial_trace_executor(
      mgr, "sat_r", "SAT partial trace execution (restart)",
      PARTIAL_TRACE_EXECUTOR(SATPartialTraceExecutor_create(fsm, be_enc, bdd_enc, true)));
}
