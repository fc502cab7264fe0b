// The core checker's violation handler: grading, the header and the text
// of each violation, and the operator names used inside them.
#include "core/utils/TamrixEnv.h"
#include "core/compile/type_checking/TypeChecker_private.h"
#include "core/compile/type_checking/checkers/CheckerCore_private.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumber.h"
#include "core/node/node.h"

namespace {

// Turns a type violation raised on a core expression into text on the error stream and decides
// whether it counts as an error. The handler strips an optional context from the expression,
// grades the violation and stops at once on grade zero; otherwise it prints a common header and
// one message chosen by the kind of violation. Type violations go on to a second choice by
// operator, which knows where each node keeps its operands. Operator spellings come from one
// lookup that yields null for an operator it does not list, so its callers must be ready for that.
const char *operator_name(int type)
{
  switch (type) {
    case EU: return "E-U";
    case AU: return "A-U";
    case EBU: return "EBU";
    case ABU: return "ABU";
    case MINU: return "MIN";
    case MAXU: return "MAX";
    case CONS: return ",";
    case EQDEF: return ":=";
    case IMPLIES: return "->";
    case IFF: return "<->";
    case OR: return "|";
    case XOR: return "xor";
    case XNOR: return "xnor";
    case AND: return "&";
    case NOT: return "!";
    case EX: return "EX";
    case AX: return "AX";
    case EF: return "EF";
    case AF: return "AF";
    case EG: return "EG";
    case AG: return "AG";
    case S: return "S";
    case U: return "U";
    case T: return "T";
    case V: return "V";
    case EBF: return "EBF";
    case EBG: return "EBG";
    case ABF: return "ABF";
    case ABG: return "ABG";
    case X: return "X";
    case G: return "G";
    case F: return "F";
    case Y: return "Y";
    case Z: return "Z";
    case H: return "H";
    case O: return "O";
    case EQUAL: return "=";
    case NOTEQUAL: return "!=";
    case LT: return "<";
    case GT: return ">";
    case LE: return "<=";
    case GE: return ">=";
    case UNION: return "union";
    case SETIN: return "in";
    case MOD: return "mod";
    case PLUS: return "+";
    case MINUS: return "-";
    case TIMES: return "*";
    case DIVIDE: return "/";
    case UMINUS: return "unary -";
    case NEXT: return "NEXT";
    case LSHIFT: return "<<";
    case RSHIFT: return ">>";
    case LROTATE: return "<<<";
    case RROTATE: return ">>>";
    case BIT_SELECTION: return "[ : ]";
    case CONCATENATION: return "::";
    case CAST_BOOL: return "bool";
    case CAST_WORD1: return "word1";
    case CAST_SIGNED: return "signed";
    case CAST_UNSIGNED: return "unsigned";
    case EXTEND: return "extend";
    case WAREAD: return "READ";
    case WAWRITE: return "WRITE";
    case WRESIZE: return "resize";
    case WSIZEOF: return "sizeof";
    case CAST_TOINT: return "toint";
    case FLOOR: return "floor";
    case CONSTARRAY: return "CONSTARRAY";
    case TYPEOF: return "typeof";
    case CAST_TO_UNSIGNED_WORD: return "to_unsigned_word";
    case COUNT: return "count";
    case ARRAY: return "[]";
    case ARRAY_DEF: return "array";
    case NFUNCTION: return "function call";
    case SELF: return "self";
    case UWCONST: return "uwconst";
    case SWCONST: return "swconst";
    case WORDARRAY_TYPE: return "array word";
    case INTARRAY_TYPE: return "array integer";
    case UNSIGNED_WORD: return "unsigned word";
    case SIGNED_WORD: return "signed word";
    default: return nullptr;
  }
}

// Bundles what printing needs for one violation, so that operand_text can be a run of short calls.
// The handler fills it by position, so the order of the fields must match the initialiser there.
struct Printer {
  CheckerBase_ptr self;
  StreamMgr_ptr streams;
  FILE *err;
  MasterPrinter_ptr wff;
  node_ptr ctx;
  // Text goes through a fixed "%s" format, so a percent sign in it is printed as it is instead of
  // being read as a conversion.
  void s(const char *t) const { StreamMgr_print_error(streams, "%s", t); }
  void n(node_ptr e) const { print_node(wff, err, e); }
  void type(node_ptr e) const { checker_base_print_type(self, err, e, ctx); }
};

// Finishes a line already begun with "illegal " or "potentially incorrect ", so the texts start in
// lower case and the newline is added once, after the switch. The cases differ mainly in which car
// and cdr they follow.
void operand_text(const Printer &p, node_ptr e)
{
  const int type = node_get_type(e);
  const char *name = operator_name(type);
  switch (type) {
    // These print the type of the first operand only. The name goes straight to p.s, so an
    // operator added to this group also needs an entry in operator_name, or a null pointer would
    // reach the "%s" format.
    case NOT: case EX: case AX: case EF: case AF: case EG: case AG:
    case EBF: case EBG: case ABF: case ABG: case X: case G: case F: case Y: case Z: case H:
    case O: case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case EXTEND:
    case WSIZEOF: case CAST_TOINT: case FLOOR: case TYPEOF:
      p.s("operand type of \""); p.s(name); p.s("\" : "); p.type(car(e));
      break;
    case PLUS: case MINUS: case UMINUS:
      p.s("operand types of \""); p.s(name); p.s("\" : "); p.type(car(e));
      if (cdr(e) != nullptr) { p.s(" and "); p.type(cdr(e)); }
      break;
    // Both operands sit in a pair inside car(e); cdr(e) is a further part of the node that this
    // message leaves out.
    case EBU: case ABU:
      p.s("operand types of \""); p.s(name); p.s("\" : ");
      p.type(car(car(e))); p.s(" and "); p.type(cdr(car(e)));
      break;
    // car(e) pairs a condition with its value and cdr(e) is the rest of the list, so the clash
    // shown is between this branch's value and what follows it.
    case CASE:
      p.s("types of \"case\" list elements : "); p.type(cdr(car(e))); p.s(" and "); p.type(cdr(e));
      break;
    case IFTHENELSE:
      p.s("types of \"then\" and \"else\" expressions : ");
      p.type(cdr(car(e))); p.s(" and "); p.type(cdr(e));
      break;
    case COLON:
      p.s("left operand type of \":\". It should be boolean, but is "); p.type(car(e));
      break;
    // The operands are car(e) and the pair in cdr(e): for w[7:4] the types printed are those of w,
    // 7 and 4, in that order.
    case BIT_SELECTION:
      p.s("operand types of \"[ : ]\" : "); p.type(car(e)); p.s(", ");
      p.type(car(cdr(e))); p.s(" and "); p.type(cdr(cdr(e)));
      break;
    case WAWRITE:
      p.s("operand types of \"WRITE\" : "); p.type(car(e)); p.s(", ");
      p.type(car(cdr(e))); p.s(" and "); p.type(cdr(cdr(e)));
      break;
    case COUNT:
      p.s("non-boolean expressions for \"count\" operator");
      break;
    case SELF:
      p.s("use of \"self\" as an expression");
      break;
    case ARRAY:
      p.s("operand types of \"[]\" : "); p.type(car(e)); p.s(" and "); p.type(cdr(e));
      break;
    case NFUNCTION:
      p.s("called name of function call '"); p.n(car(e)); p.s("' : it is not a function");
      break;
    case ARRAY_DEF:
      p.s("element types of array literal '"); p.n(e); p.s("' : they have no common type");
      break;
    case CONSTARRAY:
      p.s("array type of \"CONSTARRAY\" : "); p.type(car(e));
      break;
    case INTARRAY_TYPE:
      p.s("element type of \"array integer\" : "); p.type(car(e));
      break;
    case WAREAD:
      p.s("operand types of \"READ\" : "); p.type(car(e)); p.s(" and "); p.type(cdr(e));
      break;
    case EQUAL: case NOTEQUAL:
      p.s("operand types of \""); p.s(name); p.s("\" : "); p.type(car(e)); p.s(" and ");
      p.type(cdr(e));
      break;
    // An operator that operator_name lists but that has no case above is taken as binary. For one
    // it does not list, the place of the operands is unknown, so the whole expression is printed
    // and no type is asked for.
    default:
      if (name == nullptr) {
        p.s("operand types of '"); p.n(e); p.s("'");
      } else {
        p.s("operand types of \""); p.s(name); p.s("\" : "); p.type(car(e)); p.s(" and ");
        p.type(cdr(e));
      }
      break;
  }
  p.s("\n");
}

}  // namespace

void checker_core_print_operator(CheckerBase_ptr self, FILE *file, node_ptr expr)
{
  (void)self;
  const char *name = operator_name(node_get_type(expr));
  std::fprintf(file, "%s", name != nullptr ? name : "?");
}

// Returns true only when the violation is graded as an error; an ignored violation and a printed
// warning both give false.
bool checker_core_viol_handler(CheckerBase_ptr self, TypeCheckViolation v, node_ptr expr)
{
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  node_ptr ctx = nullptr;
  node_ptr e = expr;
  // The expression may arrive as a pair of context and real expression. The choices by node type
  // below need the inner one; left wrapped, each operator would look like CONTEXT.
  if (node_get_type(e) == CONTEXT) {
    ctx = car(e);
    e = cdr(e);
  }
  // Zero means ignore and 2 means error; another value is printed as a warning.
  int grade = type_checker_grade_violation(tc, v, false);
  if (grade == 0) return false;
  bool is_error = grade == 2;
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  Printer p{self, streams, StreamMgr_get_error_stream(streams),
            MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), ctx};
  type_checker_print_error_message(tc, e, is_error);
  const int type = node_get_type(e);
  switch (v) {
    case TC_VIOLATION_UNDEF_IDENTIFIER:
      p.s("undefined identifier '"); p.n(e); p.s("'\n");
      break;
    case TC_VIOLATION_AMBIGUOUS_IDENTIFIER:
      p.s("identifier '"); p.n(e); p.s("' is ambiguous\n");
      break;
    // The three kinds share one text and differ only in the first word, which follows the grade
    // and not the kind.
    case TC_VIOLATION_TYPE_MANDATORY:
    case TC_VIOLATION_TYPE_BACK_COMP:
    case TC_VIOLATION_TYPE_WARNING:
      p.s(is_error ? "illegal " : "potentially incorrect ");
      operand_text(p, e);
      break;
    // One kind covers several width rules, so the operator selects the wording. Each text stops
    // inside an open parenthesis and quote, which the lines after the switch close: for LSHIFT the
    // line ends in [0..width] ('<<' operator).
    case TC_VIOLATION_OUT_OF_WORD_WIDTH:
      switch (type) {
        case BIT_SELECTION:
          p.s("out of Word's width index or first index smaller than the second one ('");
          break;
        case LSHIFT: case RSHIFT: p.s("word shift is out of range [0..width] ('"); break;
        case LROTATE: case RROTATE: p.s("word rotate is out of range [0..width] ('"); break;
        default:
          StreamMgr_print_error(streams, "word width is out of range [1..%d] ('",
                                WordNumber_max_width());
          break;
      }
      checker_core_print_operator(self, p.err, e);
      p.s("' operator)\n");
      break;
    case TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH:
      if (type == WAWRITE) {
        p.s("in WRITE expression the width of address or value operands is not consistent "
            "with word-array operand\n");
      } else {
        p.s("in READ operator the width of address operand is not consistent with word-array "
            "operand\n");
      }
      break;
    case TC_VIOLATION_NFUNCTION_ARGS_NUM:
      p.s("Wrong number of parameters for function call '"); p.n(e); p.s("'\n");
      break;
    case TC_VIOLATION_NFUNCTION_ARGS_TYPE:
      p.s("Wrong type of parameters for function call '"); p.n(e); p.s("'\n");
      break;
    case TC_VIOLATION_NFUNCTION_WORD_AND_NUMBER:
      p.s("Multiple function parameter types not supported in function call '"); p.n(e);
      p.s("'\n");
      p.s("Supported sets are: [(BV|Bool) | (R|I|Bool)]\n");
      break;
    case TC_VIOLATION_CONSTANT_EXPECTED:
      p.s("Expected constant expression in '"); p.n(e); p.s("'\n");
      break;
    case TC_VIOLATION_INVALID_RANGE:
      p.s("Invalid range in expression '"); p.n(e); p.s("'\n");
      break;
    // A kind without a text of its own is still printed, with its number and expression, and still
    // graded, so it does not pass silently.
    default:
      StreamMgr_print_error(streams, "unexpected violation %d in '", static_cast<int>(v));
      p.n(e);
      p.s("'\n");
      break;
  }
  return is_error;
}
