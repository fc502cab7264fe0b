// What the bounded model checkers and the SAT simulation share around a
// check: guards for CNFs and solvers, the machines a check works on and
// the line of a bound without a counterexample.
#ifndef QORVY_CORE_BMC_BMCMACHINES_H
#define QORVY_CORE_BMC_BMCMACHINES_H

#include <cstdio>

#include "core/be/be.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/bmcUtils.h"
#include "core/utils/TamrixEnv.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/mc/mcCtl.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/sat/SatIncSolver.h"
#include "core/sat/SatSolver.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/compile/wffRewrite.h"

namespace bmc_machines {

// The environment's services.
inline OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
inline ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
inline StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
inline FILE *out_of(TamrixEnv_ptr env) { return StreamMgr_get_output_stream(streams_of(env)); }
inline FILE *err_of(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams_of(env)); }
inline TraceMgr_ptr traces_of(TamrixEnv_ptr env) { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }
inline Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }

// Logged when verbose_level exceeds the level.
template <class... Args>
void vlog(TamrixEnv_ptr env, int level, const char *format, Args... args)
{
  if (!opt_verbose_level_gt(opts_of(env), level)) return;
  if constexpr (sizeof...(Args) == 0) Logger_log(logger_of(env), "%s", format);
  else Logger_log(logger_of(env), format, args...);
}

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

struct IncSolverHold {
  SatIncSolver_ptr solver = nullptr;
  ~IncSolverHold()
  {
    if (solver != nullptr) SatIncSolver_destroy(solver);
  }
  SatSolver_ptr plain() const { return SAT_SOLVER(solver); }
};

// The line of a bound without a counterexample, the same for every LTL
// solver; above verbose level 2 the log names the property.
inline void print_no_counterexample(TamrixEnv_ptr env, FILE *out, Prop_ptr ltlprop, int bound, int relative_loop,
                                    const char *loop_text)
{
  std::fprintf(out, "-- no counterexample found with bound %d", bound);
  if (Bmc_Utils_IsNoLoopback(relative_loop)) std::fprintf(out, " and no loop");
  else if (!Bmc_Utils_IsAllLoopbacks(relative_loop)) std::fprintf(out, " and loop at %s", loop_text);
  OptsHandler_ptr opts = opts_of(env);
  if (opt_verbose_level_gt(opts, 2)) {
    Logger_ptr logger = logger_of(env);
    Logger_log(logger, " for ");
    print_spec(Logger_get_stream(logger), ltlprop, get_prop_print_method(opts));
  }
  std::fprintf(out, "\n");
  std::fflush(out);
}

// The rewriter of a property's sub-formulas over inputs or next values
// (monitors, each holding its sub-formula's value on the transition into a
// state), over the property's ground machines: its cone under
// cone_of_influence, else copies of the environment's.
inline Prop_Rewriter_ptr rewriter_for(TamrixEnv_ptr env, Prop_ptr original)
{
  if (Prop_compute_ground_be_fsm(env, original) == nullptr || Prop_get_bool_sexp_fsm(original) == nullptr) {
    Bmc_check_if_model_was_built(env, err_of(env), false);
    ErrorMgr_rpterr(errmgr_of(env), "The BMC model is not built.");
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
      ErrorMgr_internal_error(errmgr_of(env), "the rewritten property has no BMC model");
  }
  PropRewriterGuard rewriter;
  Prop_ptr prop = nullptr;  // the rewritten property
  BeFsm_ptr be_fsm = nullptr;
  BoolSexpFsm_ptr bool_fsm = nullptr;
};

}  // namespace bmc_machines

#endif /* QORVY_CORE_BMC_BMCMACHINES_H */
