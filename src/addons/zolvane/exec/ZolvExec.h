// The trace services of the trace manager done with the SMT solver: an
// evaluator of define values, and complete and partial trace executors
// for models with integer, real and word variables.
#ifndef QORVY_ADDONS_ZOLVANE_EXEC_ZOLVEXEC_H
#define QORVY_ADDONS_ZOLVANE_EXEC_ZOLVEXEC_H

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/trace/eval/BaseEvaluator.h"
#include "core/trace/exec/BaseTraceExecutor.h"

// Each holds references it does not own; the trace manager owns what is
// registered with it. The executors clear the encoder's assertions.
BaseEvaluator_ptr ZolvEvaluator_create(ZolvEnc_ptr enc);
CompleteTraceExecutor_ptr SMTCompleteTraceExecutor_create(SexpFsm_ptr fsm, ZolvEnc_ptr enc);
PartialTraceExecutor_ptr SMTPartialTraceExecutor_create(SexpFsm_ptr fsm, ZolvEnc_ptr enc, bool restart);

#endif
