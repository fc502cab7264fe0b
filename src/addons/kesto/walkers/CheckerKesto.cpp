// Type-checker walker of contract-language nodes: connections take the type
// of the connected name.
#include "addons/kesto/walkers/walkers.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/type_checking/TypeChecker_private.h"
#include "core/compile/type_checking/checkers/CheckerBase_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

// Answers type questions for contract-language nodes by looking in the type checker's table first
// and computing only on a miss. For a connection, the left child is checked through the base
// checker, and its type is stored under the same key that was looked up. Creation hooks the
// finalizer, the violation handler and the check function into the base struct, through which they
// are called.
typedef struct CheckerKesto_TAG {
  CheckerBase __parent__;
} CheckerKesto;

static void checker_kesto_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  checker_base_deinit(CHECKER_BASE(object));
  FREE(object);
}

static bool checker_kesto_viol_handler(CheckerBase_ptr self, TypeCheckViolation v, node_ptr expr)
{
  (void)self;
  (void)v;
  (void)expr;
  return true;
}

static SymbType_ptr checker_kesto_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodemgr = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  // With a context, the table key is a CONTEXT node pairing it with the expression, so one
  // expression can hold a separate type in each context. The lookup and the store below must use
  // this same key, or the stored type would not be found again.
  node_ptr key = context != nullptr ? NodeMgr_find_node(nodemgr, CONTEXT, context, expr) : expr;
  SymbType_ptr known = tc_lookup_expr_type(tc, key);
  if (known != nullptr) return known;
  // Of the kinds 7550 to 7571 this walker is created for, only the connection is typed; a port
  // declaration (7552), for example, is an internal error here.
  if (node_get_type(expr) != 7558)
    ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "%s: not supported type", "checker_kesto_check_expr");
  SymbType_ptr type = checker_base_check_operand(self, car(expr), nullptr);
  return tc_set_expression_type(tc, key, type);
}

CheckerKesto_ptr CheckerKesto_create(TamrixEnv_ptr env)
{
  CheckerKesto_ptr self = ALLOC(CheckerKesto, 1);
  checker_base_init(CHECKER_BASE(self), env, "KESTO Type Checker", KESTO_NODE_FIRST,
                    KESTO_NODE_COUNT);
  OBJECT(self)->finalize = checker_kesto_finalize;
  CHECKER_BASE(self)->viol_handler = checker_kesto_viol_handler;
  CHECKER_BASE(self)->check_expr = checker_kesto_check_expr;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

void CheckerKesto_destroy(CheckerKesto_ptr checker) { Object_destroy(OBJECT(checker), nullptr); }
