// The environment's shared interned-string manager, kept apart so that
// plain users of the manager do not pull in the environment.
#include "core/utils/ustring.h"

#include "core/utils/TamrixEnv.h"

void init_string(TamrixEnv_ptr env)
{
  TamrixEnv_set_value(env, ENV_STRING_MGR, UStringMgr_create());
}

void quit_string(TamrixEnv_ptr env)
{
  UStringMgr_ptr mgr = (UStringMgr_ptr)TamrixEnv_remove_value(env,
                                                              ENV_STRING_MGR);
  if (mgr != nullptr) UStringMgr_destroy(mgr);
}
