// Flattener of the HRELTL kinds: derivatives and time-until terms keep their
// node over the flattened operand.
#include "addons/virelda/hreltl/walkers/walkers.h"

#include "core/compile/flattening/FlattenerBase_private.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

// Plugs the HRELTL node kinds into the framework's flattening as a subclass of the flattener base.
// The constructor registers the whole HRELTL kind range, yet the flatten method handles just two
// unary kinds and reports an error for the rest. The operand is handed back through the base, so
// it may be of a kind that another flattener handles.
typedef struct FlattenerHreltl_TAG {
  FlattenerBase __parent__;
} FlattenerHreltl;

static void flattener_hreltl_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  flattener_base_deinit(FLATTENER_BASE(object));
  FREE(object);
}

static node_ptr flattener_hreltl_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                                         node_ptr expr, node_ptr context,
                                         MasterCompileFlattener_def_mode mode)
{
  if (expr == nullptr) return nullptr;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  const int saved = tamrix_yylineno;
  // Errors raised while flattening the operand should point at this expression, so its line
  // becomes the current one until the result is built.
  tamrix_yylineno = node_get_lineno(expr);
  const int kind = node_get_type(expr);
  if (kind != HRELTL_DER && kind != HRELTL_TIME_UNTIL)
    ErrorMgr_rpterr((ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER),
                    "%s: This expression type cannot be flattened: %d ", "flattener_hreltl_flatten",
                    kind);
  node_ptr operand = flattener_base_throw_flatten(self, st, def_hash, car(expr), context, mode);
  // The kind is kept and the right child is null: der(v) becomes an HRELTL_DER node whose left
  // child is the flattened v.
  node_ptr result = NodeMgr_new_node((NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR), kind,
                                     operand, nullptr);
  tamrix_yylineno = saved;
  return result;
}

FlattenerHreltl_ptr FlattenerHreltl_create(TamrixEnv_ptr env)
{
  FlattenerHreltl_ptr self = ALLOC(FlattenerHreltl, 1);
  flattener_base_init(FLATTENER_BASE(self), env, HRELTL_FLATTENER_NAME, HRELTL_NODE_FIRST,
                      HRELTL_NODE_COUNT, true);
  OBJECT(self)->finalize = flattener_hreltl_finalize;
  // A call through the base pointer reaches the HRELTL code only by way of this slot and the
  // finalize slot above.
  FLATTENER_BASE(self)->flatten = flattener_hreltl_flatten;
  return self;
}

void FlattenerHreltl_destroy(FlattenerHreltl_ptr self) { Object_destroy(OBJECT(self), nullptr); }
