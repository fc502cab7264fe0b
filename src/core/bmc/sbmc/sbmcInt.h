// Helpers the SBMC engines share: environment accessors, logging, the
// machines of a property and the checks made before a check starts.
#ifndef QORVY_CORE_BMC_SBMC_SBMCINT_H
#define QORVY_CORE_BMC_SBMC_SBMCINT_H

#include <cstdio>

#include "core/bmc/bmcMachines.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/sbmc/sbmcUtils.h"
#include "core/cinit/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/mc/mcCtl.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/sat/SatSolver.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/wff/wffRewrite.h"

namespace sbmc_int {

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

using bmc_machines::Machines;

// Compassion constraints are not handled by the SBMC encodings.
inline void refuse_compassion(TamrixEnv_ptr env, Prop_ptr prop)
{
  if (sbmc_has_compassion(prop))
    ErrorMgr_rpterr(errmgr_of(env), "Compassion not handled by simple bounded model checking.");
}

// 2 and 3 pass; the others are internal errors.
inline SatSolverResult checked_result(TamrixEnv_ptr env, int result, const char *unexpected)
{
  switch (result) {
    case SAT_SOLVER_SATISFIABLE_PROBLEM:
    case SAT_SOLVER_UNSATISFIABLE_PROBLEM: return static_cast<SatSolverResult>(result);
    case SAT_SOLVER_TIMEOUT:
    case SAT_SOLVER_MEMOUT:
      ErrorMgr_internal_error(errmgr_of(env), "Sorry, solver ran out of resources and aborted the execution.\n");
    case -1:
      ErrorMgr_internal_error(errmgr_of(env),
                              "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
    default: ErrorMgr_internal_error(errmgr_of(env), "%s", unexpected);
  }
}

inline NodeList_ptr symbols_of(TamrixEnv_ptr env, BoolSexpFsm_ptr bool_fsm)
{
  if (bool_fsm == nullptr) bool_fsm = BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM));
  return SexpFsm_get_symbols_list(SEXP_FSM(bool_fsm));
}

}  // namespace sbmc_int

#endif /* QORVY_CORE_BMC_SBMC_SBMCINT_H */
