// Formula package entry points: the environment's expression manager and
// master logic recogniser.
#include "core/wff/wff.h"

#include "core/utils/TamrixEnv.h"
#include "core/utils/assoc.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/LogicRecognizer.h"
#include "core/wff/w2w.h"

void wff_pkg_init(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, ENV_EXPR_MANAGER))
    TamrixEnv_set_value(env, ENV_EXPR_MANAGER, ExprMgr_create(env));
  if (!TamrixEnv_has_value(env, ENV_MASTER_LOGIC_RECOGNIZER))
    TamrixEnv_set_value(env, ENV_MASTER_LOGIC_RECOGNIZER,
                        MasterLogicRecognizer_create_with_default_recognizers(env));
}

void wff_pkg_quit(TamrixEnv_ptr env)
{
  // The memo's results are shared nodes that a reset may free.
  clear_assoc(TamrixEnv_get_handled_hash_ptr(env, ENV_W2W_NNF_HASH));
  if (TamrixEnv_has_value(env, ENV_EXPR_MANAGER))
    ExprMgr_destroy(EXPR_MGR(TamrixEnv_remove_value(env, ENV_EXPR_MANAGER)));
  if (TamrixEnv_has_value(env, ENV_MASTER_LOGIC_RECOGNIZER))
    MasterLogicRecognizer_destroy(MASTER_LOGIC_RECOGNIZER(
        TamrixEnv_remove_value(env, ENV_MASTER_LOGIC_RECOGNIZER)));
}
