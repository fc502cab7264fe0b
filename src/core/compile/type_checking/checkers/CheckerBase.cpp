// The base class of type-checker walkers: abstract operations, violation
// dispatch and the printing of operand types inside messages.
#include "core/compile/type_checking/checkers/CheckerBase.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker_private.h"
#include "core/compile/type_checking/checkers/CheckerBase_private.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"

namespace {

// Looks the error manager up in the walker's environment at each call, so the checker record holds
// no pointer to it.
ErrorMgr_ptr errmgr_of(CheckerBase_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

// Fills the handler slot until a derived init replaces it. There is no return statement, so it
// relies on ErrorMgr_internal_error not coming back.
bool checker_base_viol_handler(CheckerBase_ptr self, TypeCheckViolation v, node_ptr expr)
{
  (void)v;
  (void)expr;
  ErrorMgr_internal_error(errmgr_of(self),
                          "CheckerBase: Pure virtual method viol_handler not implemented\n");
}

SymbType_ptr checker_base_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context)
{
  (void)expr;
  (void)context;
  ErrorMgr_internal_error(errmgr_of(self),
                          "CheckerBase: Pure virtual method check_expression not implemented\n");
}

// Releases the walker part before the memory that holds it; the reverse order would make the
// deinit read freed memory.
void checker_base_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  checker_base_deinit(CHECKER_BASE(object));
  FREE(object);
}

}  // namespace

CheckerBase_ptr CheckerBase_create(TamrixEnv_ptr env, const char *name, int low, size_t num)
{
  CheckerBase_ptr self = ALLOC(CheckerBase, 1);
  checker_base_init(self, env, name, low, num);
  return self;
}

SymbType_ptr CheckerBase_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context)
{
  return self->check_expr(self, expr, context);
}

// The walker part is set up first, then its finalizer and the two operation slots are filled. A
// derived init has to call this before storing its own functions, or they would be overwritten
// here.
void checker_base_init(CheckerBase_ptr self, TamrixEnv_ptr env, const char *name, int low,
                       size_t num)
{
  node_walker_init(NODE_WALKER(self), env, name, low, num, false);
  OBJECT(self)->finalize = checker_base_finalize;
  self->viol_handler = checker_base_viol_handler;
  self->check_expr = checker_base_check_expr;
}

void checker_base_deinit(CheckerBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

bool checker_base_manage_violation(CheckerBase_ptr self, TypeCheckViolation v, node_ptr expr)
{
  return self->viol_handler(self, v, expr);
}

TypeChecker_ptr checker_base_get_type_checker(CheckerBase_ptr self)
{
  return TYPE_CHECKER(NODE_WALKER(self)->master);
}

// Asks the master rather than this walker, since the expression may belong to another checker. A
// NULL type is treated as an internal error, not as something to print.
void checker_base_print_type(CheckerBase_ptr self, FILE *file, node_ptr expr, node_ptr context)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  SymbType_ptr type =
      TypeChecker_get_expression_type(checker_base_get_type_checker(self), expr, context);
  if (type == nullptr) {
    ErrorMgr_internal_error(errmgr_of(self),
                            "check_base_print_type: the type checker was not able \n"
                            "to retrieve the given expression type");
  }
  SymbType_print(type, MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), file);
}

// Calls through the slot, so a derived checker's own rules apply to its operands. A NULL operand
// skips the node type test and goes to the master's dispatch.
SymbType_ptr checker_base_check_operand(CheckerBase_ptr self, node_ptr expr, node_ptr context)
{
  if (expr != nullptr && NodeWalker_can_handle(NODE_WALKER(self), expr)) {
    return self->check_expr(self, expr, context);
  }
  return type_checker_check_expression(checker_base_get_type_checker(self), expr, context);
}
