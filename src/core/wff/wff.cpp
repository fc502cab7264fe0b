// Formula package entry points: the environment's expression manager.
#include "core/wff/wff.h"

#include "core/cinit/TamrixEnv.h"
#include "core/wff/ExprMgr.h"

// The logic recogniser ("+?_master_logic_recognizer") joins the formula
// classes later; the expression manager is made here.
void wff_pkg_init(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, ENV_EXPR_MANAGER))
    TamrixEnv_set_value(env, ENV_EXPR_MANAGER, ExprMgr_create(env));
}

void wff_pkg_quit(TamrixEnv_ptr env)
{
  if (TamrixEnv_has_value(env, ENV_EXPR_MANAGER))
    ExprMgr_destroy(EXPR_MGR(TamrixEnv_remove_value(env, ENV_EXPR_MANAGER)));
}
