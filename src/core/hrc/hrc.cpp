// Module hierarchy package entry points.
#include "core/hrc/hrc.h"

#include "core/cinit/TamrixEnv.h"
#include "core/hrc/HrcNode.h"

void Hrc_init(TamrixEnv_ptr env)
{
  // A tree left from before is not leaked by a second start.
  HrcNode_ptr old =
      HRC_NODE(TamrixEnv_set_or_replace_value(env, ENV_HRC_HIERARCHY, HrcNode_create(env)));
  if (old != nullptr) HrcNode_destroy_recur(old);
}

void Hrc_quit(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, ENV_HRC_HIERARCHY)) return;
  HrcNode_ptr root = HRC_NODE(TamrixEnv_remove_value(env, ENV_HRC_HIERARCHY));
  if (root != nullptr) HrcNode_destroy_recur(root);
}
