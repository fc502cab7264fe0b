// Helpers the SBMC engines share: environment accessors, logging, the
// machines of a property and the checks made before a check starts.
#ifndef QORVY_CORE_BMC_SBMC_SBMCINT_H
#define QORVY_CORE_BMC_SBMC_SBMCINT_H

#include <cstdio>

#include "core/bmc/bmcMachines.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/sbmc/sbmcUtils.h"
#include "core/utils/TamrixEnv.h"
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
#include "core/compile/wffRewrite.h"

namespace sbmc_int {

using bmc_machines::err_of;
using bmc_machines::errmgr_of;
using bmc_machines::logger_of;
using bmc_machines::opts_of;
using bmc_machines::out_of;
using bmc_machines::streams_of;
using bmc_machines::traces_of;
using bmc_machines::vlog;

using bmc_machines::Machines;

// Compassion constraints are not handled by the SBMC encodings.
inline void refuse_compassion(TamrixEnv_ptr env, Prop_ptr prop)
{
  // Callers run this before building any encoding of the property; without compassion it has no
  // effect.
  if (sbmc_has_compassion(prop))
    ErrorMgr_rpterr(errmgr_of(env), "Compassion not handled by simple bounded model checking.");
}

// 2 and 3 pass; the others are internal errors.
inline SatSolverResult checked_result(TamrixEnv_ptr env, int result, const char *unexpected)
{
  // The switch is on the plain int, not the enum, so that -1 can have a case of its own and
  // unknown values reach the default.
  switch (result) {
    case SAT_SOLVER_SATISFIABLE_PROBLEM:
    case SAT_SOLVER_UNSATISFIABLE_PROBLEM: return static_cast<SatSolverResult>(result);
    case SAT_SOLVER_TIMEOUT:
    case SAT_SOLVER_MEMOUT:
      // No break follows the error calls: the switch relies on ErrorMgr_internal_error not
      // returning. If it did, a timeout would run on into the fatal-failure message of the next
      // case.
      ErrorMgr_internal_error(errmgr_of(env), "Sorry, solver ran out of resources and aborted the execution.\n");
    case -1:
      ErrorMgr_internal_error(errmgr_of(env),
                              "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
    // The caller's text goes through "%s", so a percent sign in it is printed and not read as a
    // format.
    default: ErrorMgr_internal_error(errmgr_of(env), "%s", unexpected);
  }
}

inline NodeList_ptr symbols_of(TamrixEnv_ptr env, BoolSexpFsm_ptr bool_fsm)
{
  // A null machine means the one registered in the environment, which must then be present under
  // ENV_BOOL_FSM. With a machine given, env is not read at all.
  if (bool_fsm == nullptr) bool_fsm = BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM));
  return SexpFsm_get_symbols_list(SEXP_FSM(bool_fsm));
}

}  // namespace sbmc_int

#endif /* QORVY_CORE_BMC_SBMC_SBMCINT_H */
