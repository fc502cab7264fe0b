// Properties read and type-checked by kind: the property kind decides the
// parser's entry and the specification node the type checker is given.
#include "core/prop/Prop.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/object.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Turns property text into a checked expression and type-checks existing properties.
// Compile_compile_spec_from_string picks the parser call by kind, parses under the error manager's
// protection and passes the result to check_wellformed. TypeChecker_check_property starts from a
// finished property instead and wraps its expression in the matching specification node for the
// type checker. The first reports failure as null, the second as false.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

// Passes the expression through unchanged when it is well formed; otherwise prints a message and
// gives null, which the caller returns as it is.
node_ptr check_wellformed(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr expr)
{
  if (!TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, nullptr)) {
    StreamMgr_print_error(streams_of(env), "Type System Violation\n");
    return nullptr;
  }
  return expr;
}

}  // namespace

node_ptr Compile_compile_spec_from_string(TamrixEnv_ptr env, SymbTable_ptr st, const char *text,
                                          int prop_type)
{
  // Missing text counts as the constant true and skips both parsing and checking.
  if (text == nullptr) return ExprMgr_true(EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)));
  // The parser is given an argument vector of two entries with the text at index 1; index 0 stays
  // null.
  const char *argv[] = {nullptr, text};
  node_ptr result = nullptr;
  int failed = 1;
  // A syntax error leaves the parser through the error manager: it is a
  // parse failure like any other here.
  const bool parsed = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
    if (prop_type == Prop_Psl) {
      failed = Parser_read_psl_from_string(env, 2, argv, &result);
      return;
    }
    const char *prefix = "";
    switch (prop_type) {
      case Prop_Ctl: prefix = "CTLWFF "; break;
      case Prop_Ltl: prefix = "LTLWFF "; break;
      case Prop_Invar: prefix = "NEXTWFF "; break;
      case Prop_Compute: prefix = "COMPWFF "; break;
      default: break;
    }
    failed = Parser_ReadCmdFromString(env, 2, argv, prefix, ";\n", &result);
    // The command parser returns the expression inside a command node, so its first child is
    // taken. The PSL parser's result is used directly.
    if (failed == 0 && result != nullptr) result = car(result);
  });
  // A raised error, a failure code and a missing result all end in the same message and a null
  // return.
  if (!parsed || failed != 0 || result == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error: expected a \"%s\" expression.\n",
                          PropType_to_string(static_cast<Prop_Type>(prop_type)));
    return nullptr;
  }
  return check_wellformed(env, st, result);
}

bool TypeChecker_check_property(TypeChecker_ptr self, Prop_ptr property)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  int kind;
  switch (Prop_get_type(property)) {
    case Prop_Ctl: kind = SPEC; break;
    case Prop_Ltl: kind = LTLSPEC; break;
    case Prop_Psl: kind = PSLSPEC; break;
    case Prop_Invar: kind = INVARSPEC; break;
    case Prop_Compute: kind = COMPUTE; break;
    // Only the five kinds above have a specification node; another type must not get here.
    default: error_unreachable_code();
  }
  node_ptr expr = Prop_get_expr(property);
  // Sets the global line number to that of the expression before the check; it is not put back
  // afterwards.
  if (expr != nullptr) tamrix_yylineno = node_get_lineno(expr);
  // The name is left null, as only the kind and the expression are checked.
  bool ok = TypeChecker_is_specification_wellformed(self,
                                                    NodeMgr_find_node(nodes, kind, expr, nullptr));
  if (ok && opt_verbose_level_gt(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)), 3))
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "%s", "Successful type-checking of a property\n");
  return ok;
}
