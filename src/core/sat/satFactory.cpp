// The factory of SAT solvers: the built-in solver through its adapter.
#include "core/sat/sat.h"

#include "core/utils/TamrixEnv.h"
#include "core/opt/opt.h"
#include "core/sat/SatIncSolver.h"
#include "core/sat/solvers/SatRimsat.h"
#include "core/utils/Logger.h"
#include "core/utils/utils.h"

namespace {

// The common path of the four public functions. The incremental flag changes only the wording of
// the messages, since the same kind of solver serves both uses; proof is just handed on.
SatIncSolver_ptr create(TamrixEnv_ptr env, const char *name, bool incremental, bool proof)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  bool verbose = opt_verbose_level_gt(opts, 0);
  // Keeps a null name out of the %s conversions below; the null itself still leads to a null
  // result.
  const char *shown = name != nullptr ? name : "";
  if (verbose) {
    if (incremental) Logger_log(logger, "Creating an incremental SAT solver instance '%s'...\n", shown);
    else Logger_log(logger, "Creating a SAT solver instance '%s' ...\n", shown);
  }
  SatIncSolver_ptr solver = nullptr;
  if (name != nullptr && Utils_strcasecmp(name, "RimSat") == 0 &&
      Utils_strcasecmp(name, "ZChaff") != 0) {
    // The solver gets the fixed spelling whatever case the caller used. When creation fails the
    // pointer stays null, which the log reports in the same way as an unknown name.
    solver = SAT_INC_SOLVER(SatRimsat_create(env, "RimSat", proof));
  }
  if (verbose) {
    if (solver == nullptr) Logger_log(logger, "Failed: '%s' is not available\n", shown);
    else if (incremental) Logger_log(logger, "Created an incremental SAT solver instance '%s'\n", shown);
    else Logger_log(logger, "Created an SAT solver instance '%s'\n", shown);
  }
  return solver;
}

}  // namespace

SatSolver_ptr Sat_CreateNonIncSolver(TamrixEnv_ptr env, const char *satSolver)
{
  // The object is an incremental solver seen through its base type, so SatSolver_destroy suits it;
  // a null result stays null.
  return SAT_SOLVER(create(env, satSolver, false, false));
}

SatIncSolver_ptr Sat_CreateIncSolver(TamrixEnv_ptr env, const char *satSolver)
{
  return create(env, satSolver, true, false);
}

SatSolver_ptr Sat_CreateNonIncProofSolver(TamrixEnv_ptr env, const char *satSolver)
{
  return SAT_SOLVER(create(env, satSolver, false, true));
}

SatIncSolver_ptr Sat_CreateIncProofSolver(TamrixEnv_ptr env, const char *satSolver)
{
  return create(env, satSolver, true, true);
}
