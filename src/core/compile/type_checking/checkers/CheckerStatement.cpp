// The statement checker: sections, specifications, DEFINE markers and
// ATTIME, typing their operands through the core rules.
#include "core/compile/type_checking/checkers/CheckerStatement.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker_private.h"
#include "core/compile/type_checking/checkers/CheckerCore_private.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

// A core checker with one extra flag. The parent is embedded as the first member, so a pointer to
// this struct can also serve as a CheckerCore pointer, which the casts below depend on; moving it
// would break them.
typedef struct CheckerStatement_TAG {
  CheckerCore __parent__;
  // True while the operand of an ATTIME is being checked. That check recurses through the base, so
  // an ATTIME nested at any depth that reaches this same object finds the flag set.
  bool inside_attime;
} CheckerStatement;

namespace {

// Returns the wording for a violation message, or null for kinds such as MODULE, ISA and LAMBDA;
// the violation handler then uses its generic statement text.
const char *section_name(int type)
{
  switch (type) {
    case TRANS: return "TRANS";
    case INIT: return "INIT";
    case INVAR: return "INVAR";
    case FAIRNESS: return "FAIRNESS";
    case JUSTICE: return "JUSTICE";
    case COMPASSION: return "COMPASSION";
    case SPEC: return "SPEC";
    case LTLSPEC: return "LTLSPEC";
    case PSLSPEC: return "PSLSPEC";
    case INVARSPEC: return "INVARSPEC";
    case COMPUTE: return "COMPUTE";
    case CONSTRAINT: return "\nCONSTRAINT ";
    case PROCESS: return "'running'";
    default: return nullptr;
  }
}

// Types one statement. The result is kept under a key made from the expression and its context, so
// a repeated check returns early without reporting the same violation again. Each branch leaves
// its type in res, error types included, and the single store at the end records it.
SymbType_ptr checker_statement_check_expr(CheckerBase_ptr base, node_ptr e, node_ptr c)
{
  CheckerStatement_ptr self = CHECKER_STATEMENT(base);
  TypeChecker_ptr tc = checker_base_get_type_checker(base);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(base));
  SymbType_ptr error = SymbTablePkg_error_type(env);
  node_ptr key = type_checker_make_key(tc, e, c);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;
  const int type = node_get_type(e);
  SymbType_ptr res;
  switch (type) {
    case ASSIGN:
    case DEFINE:
      // The operand is checked in the null context and its type passes through with no boolean
      // requirement.
      res = checker_base_check_operand(base, car(e), nullptr);
      break;
    case COMPUTE: {
      SymbType_ptr t = checker_base_check_operand(base, car(e), c);
      // An error type passes up as it is; treating it as a non-boolean would add a message about
      // an operand that has already failed.
      if (SymbType_is_error(t) || SymbType_is_boolean(t)) {
        res = t;
      } else {
        TypeCheckViolation v =
            SymbType_is_back_comp(t) ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY;
        // The handler decides: true turns the result into the error type, false keeps the
        // operand's own type.
        res = checker_base_manage_violation(base, v, key) ? error : t;
      }
      break;
    }
    case ATTIME:
      if (self->inside_attime) {
        checker_base_manage_violation(base, TC_VIOLATION_ATTIME_NESTED, key);
        // The time must be a literal NUMBER node. A name that stands for a number is refused, as
        // nothing is resolved here.
        res = error;
      } else if (cdr(e) == nullptr || node_get_type(cdr(e)) != NUMBER) {
        checker_base_manage_violation(base, TC_VIOLATION_ATTIME_NUM_REQ, key);
        res = error;
      } else {
        self->inside_attime = true;
        // The flag must fall even when an error leaves the rules early.
        struct Reset {
          CheckerStatement_ptr s;
          ~Reset() { s->inside_attime = false; }
        } reset{self};
        res = checker_base_check_operand(base, car(e), c);
      }
      break;
    case TRANS: case INIT: case INVAR: case FAIRNESS: case JUSTICE: case COMPASSION: case SPEC:
    case LTLSPEC: case PSLSPEC: case INVARSPEC: case CONSTRAINT: case PROCESS: case ISA:
    case MODULE: case MODTYPE: case LAMBDA: {
      SymbType_ptr t = checker_base_check_operand(base, car(e), nullptr);
      // Statement types are accepted beside booleans, so an operand that is itself a statement
      // passes up unchanged.
      if (SymbType_is_error(t) || SymbType_is_boolean(t) || SymbType_is_statement(t)) {
        res = t;
      } else {
        TypeCheckViolation v =
            SymbType_is_back_comp(t) ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY;
        res = checker_base_manage_violation(base, v, key) ? error : t;
      }
      break;
    }
    default: {
      // Reported instead of stopping the program: the check fails.
      StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
      type_checker_print_error_message(tc, e, true);
      StreamMgr_print_error(streams, "statement of kind %d cannot be type checked: ", type);
      print_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_SEXP_PRINTER)),
                 StreamMgr_get_error_stream(streams), e);
      StreamMgr_print_error(streams, "\n");
      res = error;
      break;
    }
  }
  return tc_set_expression_type(tc, key, res);
}

// Prints the message for a violation and returns whether it counts as an error. Grade 0 prints
// nothing and returns false; for the kinds worded here, grade 2 is an error and other grades only
// warn.
bool checker_statement_viol_handler(CheckerBase_ptr base, TypeCheckViolation v, node_ptr expr)
{
  TypeChecker_ptr tc = checker_base_get_type_checker(base);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(base));
  node_ptr ctx = nullptr;
  node_ptr e = expr;
  // A key may arrive as a CONTEXT node, context on the left and expression on the right. It is
  // taken apart so that the kinds tested below are those of the statement.
  if (node_get_type(e) == CONTEXT) {
    ctx = car(e);
    e = cdr(e);
  }
  int grade = type_checker_grade_violation(tc, v, true);
  if (grade == 0) return false;
  bool is_error = grade == 2;
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE *err = StreamMgr_get_error_stream(streams);
  type_checker_print_error_message(tc, e, is_error);
  switch (v) {
    case TC_VIOLATION_TYPE_MANDATORY:
    case TC_VIOLATION_TYPE_BACK_COMP:
    case TC_VIOLATION_TYPE_WARNING: {
      StreamMgr_print_error(streams, "%s", is_error ? "illegal " : "potentially incorrect ");
      const char *name = section_name(node_get_type(e));
      if (name != nullptr) {
        StreamMgr_print_error(streams, "type of %s expression : ", name);
        // COMPUTE alone prints with the context, matching the one its operand was checked in.
        checker_base_print_type(base, err, car(e), node_get_type(e) == COMPUTE ? ctx : nullptr);
      } else {
        StreamMgr_print_error(streams, "type of statement : ");
        checker_base_print_type(base, err, car(e), nullptr);
      }
      StreamMgr_print_error(streams, "\n");
      break;
    }
    case TC_VIOLATION_ATTIME_NESTED:
      StreamMgr_print_error(streams, "Nested ATTIME are not allowed\n");
      break;
    case TC_VIOLATION_ATTIME_NUM_REQ:
      StreamMgr_print_error(streams, "ATTIME requires time is a constant integer number\n");
      break;
    default:
      return checker_core_viol_handler(base, v, expr);
  }
  return is_error;
}

}  // namespace

CheckerStatement_ptr CheckerStatement_create(TamrixEnv_ptr env)
{
  CheckerStatement_ptr self = ALLOC(CheckerStatement, 1);
  checker_core_init(CHECKER_CORE(self), env, "Statements SMV Type Checker", 100, 28);
  // Both hooks are assigned after checker_core_init, so they stand whatever that call put there.
  CHECKER_BASE(self)->check_expr = checker_statement_check_expr;
  CHECKER_BASE(self)->viol_handler = checker_statement_viol_handler;
  self->inside_attime = false;
  return self;
}
