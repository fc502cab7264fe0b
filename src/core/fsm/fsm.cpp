// FSM package entry points and the names of the language-emptiness
// algorithms (option oreg_justice_emptiness_bdd_algorithm).
#include "core/fsm/fsm.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/machines.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"

namespace {

// Connects the machines to the compiler by handing it three callbacks: one stores a new builder in
// the environment, one destroys the machines found there, one destroys the builder. The
// environment is the only state they share, and each destroyer first checks that its entry exists.
void create_builder(TamrixEnv_ptr env) { TamrixEnv_set_value(env, ENV_FSM_BUILDER, FsmBuilder_create(env)); }

void destroy_machines(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  // Each machine is taken out of the environment as it is destroyed, so a second call finds
  // nothing to do. The BDD machine goes first, then the Boolean one, then the scalar one.
  if (TamrixEnv_has_value(env, ENV_BDD_FSM)) {
    if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Forcing destruction of previoulsy created BDD FSM...\n");
    BddFsm_destroy(BDD_FSM(TamrixEnv_remove_value(env, ENV_BDD_FSM)));
  }
  if (TamrixEnv_has_value(env, ENV_BOOL_FSM)) {
    if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Forcing destruction of previoulsy created BOOL FSM...\n");
    BoolSexpFsm_destroy(BOOL_SEXP_FSM(TamrixEnv_remove_value(env, ENV_BOOL_FSM)));
  }
  if (TamrixEnv_has_value(env, ENV_SEXP_FSM)) {
    if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Forcing destruction of previoulsy created SEXP FSM...\n");
    SexpFsm_destroy(SEXP_FSM(TamrixEnv_remove_value(env, ENV_SEXP_FSM)));
  }
}

void destroy_builder(TamrixEnv_ptr env)
{
  if (TamrixEnv_has_value(env, ENV_FSM_BUILDER))
    FsmBuilder_destroy(FSM_BUILDER(TamrixEnv_remove_value(env, ENV_FSM_BUILDER)));
}

}  // namespace

void Fsm_register_compile_hooks(void)
{
  // Filled by position: the two destroyers have the same signature, so swapping them would still
  // compile.
  const CompileMachineHooks hooks = {create_builder, destroy_machines, destroy_builder};
  Compile_set_machine_hooks(&hooks);
}

void Fsm_init(void) {}

void Fsm_quit(void) {}

// Returns string literals, which the caller must not free. A new algorithm needs a case here or it
// is shown as "Unknown".
const char *Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(int alg)
{
  switch (alg) {
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD: return "EL_bwd";
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD: return "EL_fwd";
    default: return "Unknown";
  }
}
