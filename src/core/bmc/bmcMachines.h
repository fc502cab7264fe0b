// What the classic and the simple bounded model checkers share around a
// check: guards for CNFs and solvers, and the machines a check works on.
#ifndef QORVY_CORE_BMC_BMCMACHINES_H
#define QORVY_CORE_BMC_BMCMACHINES_H

#include "core/be/be.h"
#include "core/bmc/bmcPkg.h"
#include "core/cinit/TamrixEnv.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/sat/SatSolver.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/wff/wffRewrite.h"

namespace bmc_machines {

struct CnfHold {
  Be_Cnf_ptr cnf = nullptr;
  ~CnfHold()
  {
    if (cnf != nullptr) Be_Cnf_Delete(cnf);
  }
};

struct SolverHold {
  SatSolver_ptr solver = nullptr;
  ~SolverHold()
  {
    if (solver != nullptr) SatSolver_destroy(solver);
  }
};

// The rewriter of a property's sub-formulas over inputs or next values
// (monitors, each holding its sub-formula's value on the transition into a
// state), over the property's ground machines: its cone under
// cone_of_influence, else copies of the environment's.
inline Prop_Rewriter_ptr rewriter_for(TamrixEnv_ptr env, Prop_ptr original)
{
  if (Prop_compute_ground_be_fsm(env, original) == nullptr || Prop_get_bool_sexp_fsm(original) == nullptr) {
    Bmc_check_if_model_was_built(
        env, StreamMgr_get_error_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER))), false);
    ErrorMgr_rpterr(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), "The BMC model is not built.");
  }
  return Prop_Rewriter_create(env, original, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT,
                              FSM_TYPE_BE, BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)));
}

// The machines a check works on: the rewritten property's. The check sets
// status and trace of the rewritten property; the guard copies them back
// to the original and removes the monitor layer on every way out.
struct Machines {
  Machines(TamrixEnv_ptr env, Prop_ptr original) : rewriter(rewriter_for(env, original))
  {
    prop = Prop_Rewriter_rewrite(rewriter.get());
    be_fsm = Prop_get_be_fsm(prop);
    bool_fsm = Prop_get_bool_sexp_fsm(prop);
    if (be_fsm == nullptr || bool_fsm == nullptr)
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                              "the rewritten property has no BMC model");
  }
  PropRewriterGuard rewriter;
  Prop_ptr prop = nullptr;  // the rewritten property
  BeFsm_ptr be_fsm = nullptr;
  BoolSexpFsm_ptr bool_fsm = nullptr;
};

}  // namespace bmc_machines

#endif /* QORVY_CORE_BMC_BMCMACHINES_H */
