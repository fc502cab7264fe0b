// The model-language expression printer: core expressions in the model's
// concrete syntax, with parentheses chosen from operator precedences.
#include "core/node/printers/PrinterWffCore.h"

#include "core/cinit/TamrixEnv.h"
#include "core/node/printers/PrinterWffCore_private.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

static void printer_wff_core_finalize(Object_ptr object, void *dummy);

PrinterWffCore_ptr PrinterWffCore_create(TamrixEnv_ptr env, const char *name)
{
  PrinterWffCore_ptr self = ALLOC(PrinterWffCore, 1);
  printer_wff_core_init(self, env, name, NODE_CORE_FIRST, NODE_CORE_COUNT);
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

void PrinterWffCore_destroy(PrinterWffCore_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

void printer_wff_core_init(PrinterWffCore_ptr self, TamrixEnv_ptr env,
                           const char *name, int low, size_t num)
{
  printer_base_init(PRINTER_BASE(self), env, name, low, num, true);
  OBJECT(self)->finalize = printer_wff_core_finalize;
  PRINTER_BASE(self)->print_node = printer_wff_core_print_node;
}

void printer_wff_core_deinit(PrinterWffCore_ptr self)
{
  printer_base_deinit(PRINTER_BASE(self));
}

static void printer_wff_core_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  PrinterWffCore_ptr self = (PrinterWffCore_ptr)object;
  printer_wff_core_deinit(self);
  FREE(self);
}

namespace {

struct Out {
  PrinterBase_ptr p;
  bool ok = true;
  Out &s(const char *text)
  {
    if (ok) ok = printer_base_print_string(p, text);
    return *this;
  }
  Out &n(node_ptr child, int priority)
  {
    if (ok) ok = printer_base_throw_print_node(p, child, priority);
    return *this;
  }
  Out &i(long long v)
  {
    char buf[32];
    snprintf(buf, sizeof(buf), "%lld", v);
    return s(buf);
  }
};

struct OpInfo {
  const char *text;
  int priority;
  bool always_enclosed;
};

}  // namespace

static int output_word_base(PrinterBase_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opts == nullptr) return 10;
  const int base = get_output_word_format(opts);
  return (base == 2 || base == 8 || base == 10 || base == 16) ? base : 10;
}

static const char *string_child(node_ptr child)
{
  return child == nullptr ? ""
                          : UStringMgr_get_string_text((string_ptr)child);
}

// Whether the printed form of n begins with a minus sign, so that a prefix
// minus before it must be followed by a blank: "--" starts a comment.
static bool prints_with_leading_minus(PrinterBase_ptr self, node_ptr n)
{
  while (n != nullptr && n != NODE_NO_VALUE) {
    switch (node_get_type(n)) {
    case NUMBER:
      return NODE_TO_INT(car(n)) < 0;
    // Prefix operators of the same precedence are enclosed in parentheses.
    case UMINUS:
    case MINUS:
      return false;
    case NUMBER_SIGNED_WORD:
      return output_word_base(self) == 10 && car(n) != nullptr &&
             WordNumber_get_sign(WORD_NUMBER(car(n)));
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return string_child(car(n))[0] == '-';
    case ARRAY:
    case BIT:
    case BIT_SELECTION:
      n = car(n);
      break;
    case DOT:
      n = car(n) != nullptr ? car(n) : cdr(n);
      break;
    case CONTEXT:
      n = cdr(n);
      break;
    case CONS:
      n = car(n);
      break;
    default:
      return false;
    }
  }
  return false;
}

static bool prefix_op(PrinterBase_ptr self, node_ptr n, int priority,
                      const char *text, int q)
{
  Out o{self};
  const bool enclose = priority >= q;
  if (enclose) o.s("(");
  o.s(text);
  o.n(car(n), q);
  if (enclose) o.s(")");
  return o.ok;
}

static bool infix_op(PrinterBase_ptr self, node_ptr n, int priority,
                     const OpInfo &op)
{
  Out o{self};
  const bool enclose = op.always_enclosed || priority >= op.priority;
  if (enclose) o.s("(");
  if (car(n) != nullptr) {
    o.n(car(n), op.priority).s(" ").s(op.text).s(" ");
  }
  o.n(cdr(n), op.priority);
  if (enclose) o.s(")");
  return o.ok;
}

static bool function_form(PrinterBase_ptr self, node_ptr n, const char *name)
{
  return Out{self}.s(name).n(car(n), 0).s(")").ok;
}

static bool function_form2(PrinterBase_ptr self, node_ptr n, const char *name,
                           const char *sep)
{
  return Out{self}.s(name).n(car(n), 0).s(sep).n(cdr(n), 0).s(")").ok;
}

bool printer_wff_core_print_case_branches(PrinterBase_ptr self, node_ptr n,
                                          node_ptr *rest)
{
  Out o{self};
  while (n != nullptr &&
         (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE)) {
    node_ptr branch = car(n);
    o.n(car(branch), 0).s(" : ").n(cdr(branch), 0).s(";\n");
    n = cdr(n);
  }
  *rest = n;
  return o.ok;
}

static bool print_word_constant(PrinterBase_ptr self, node_ptr n,
                                bool is_signed)
{
  WordNumber_ptr w = WORD_NUMBER(car(n));
  if (w == nullptr) return true;
  return printer_base_print_string(
      self, WordNumber_to_based_string(w, output_word_base(self), is_signed));
}

[[noreturn]] static void unsupported(PrinterBase_ptr self, node_ptr n)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  ErrorMgr_internal_error(
      ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
      "printer_wff_core_print_node: not supported type = %d",
      node_get_type(n));
}

bool printer_wff_core_print_node(PrinterBase_ptr self, node_ptr n,
                                 int priority)
{
  if (n == nullptr) return true;
  if (n == NODE_NO_VALUE) return printer_base_print_string(self, "*no value*");

  Out o{self};
  switch (node_get_type(n)) {
  // Leaves.
  case TRUE: return o.s("TRUE").ok;
  case FALSE: return o.s("FALSE").ok;
  case SELF: return o.s("self").ok;
  case BOOLEAN: return o.s("boolean").ok;
  case INTEGER: return o.s("integer").ok;
  case REAL: return o.s("real").ok;
  case CONTINUOUS: return o.s("continuous").ok;
  case NUMBER: return o.i(NODE_TO_INT(car(n))).ok;
  case NUMBER_UNSIGNED_WORD: return print_word_constant(self, n, false);
  case NUMBER_SIGNED_WORD: return print_word_constant(self, n, true);
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    return o.s(string_child(car(n))).ok;
  case ATOM:
    o.s(string_child(car(n)));
    if (NODE_TO_INT(cdr(n)) != 0) o.s("_").i(NODE_TO_INT(cdr(n)));
    return o.ok;
  case FAILURE: {
    TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
    ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    return o.s("FAILURE(\"")
        .s(ErrorMgr_failure_get_msg(errmgr, n))
        .s("\", line ")
        .i(ErrorMgr_failure_get_lineno(errmgr, n))
        .s(")")
        .ok;
  }

  // Prefix operators.
  case NOT: return prefix_op(self, n, priority, "!", 17);
  case UMINUS: {
    node_ptr arg = car(n);
    const bool signed_negative =
        arg != nullptr && arg != NODE_NO_VALUE &&
        node_get_type(arg) == NUMBER_SIGNED_WORD && car(arg) != nullptr &&
        WordNumber_get_sign(WORD_NUMBER(car(arg)));
    const bool spaced = signed_negative || prints_with_leading_minus(self, arg);
    return prefix_op(self, n, priority, spaced ? "- " : "-", 17);
  }
  case PLUS:
    if (cdr(n) == nullptr) return prefix_op(self, n, priority, "+", 17);
    return infix_op(self, n, priority, {"+", 13, false});
  case MINUS:
    if (cdr(n) == nullptr) {
      return prefix_op(self, n, priority,
                       prints_with_leading_minus(self, car(n)) ? "- " : "-",
                       17);
    }
    return infix_op(self, n, priority, {"-", 13, false});
  case EX: return prefix_op(self, n, priority, "EX ", 8);
  case AX: return prefix_op(self, n, priority, "AX ", 8);
  case EF: return prefix_op(self, n, priority, "EF ", 8);
  case AF: return prefix_op(self, n, priority, "AF ", 8);
  case EG: return prefix_op(self, n, priority, "EG ", 8);
  case AG: return prefix_op(self, n, priority, "AG ", 8);
  case X: return prefix_op(self, n, priority, " X ", 8);
  case Y: return prefix_op(self, n, priority, " Y ", 8);
  case Z: return prefix_op(self, n, priority, " Z ", 8);
  case G:
  case F:
  case H:
  case O: {
    static const char *const names[] = {" G ", " F ", " H ", " O "};
    const int t = node_get_type(n);
    const char *text = names[t == G ? 0 : t == F ? 1 : t == H ? 2 : 3];
    if (cdr(n) == nullptr) return prefix_op(self, n, priority, text, 8);
    // Bounded form: " G [" low "," high "] " operand, never enclosed.
    const char *bracket = t == G ? " G [" : t == F ? " F [" : t == H ? " H [" : " O [";
    return o.s(bracket)
        .n(car(cdr(n)), 0)
        .s(",")
        .n(cdr(cdr(n)), 0)
        .s("] ")
        .n(car(n), 0)
        .ok;
  }
  case VAR: return prefix_op(self, n, priority, "VAR ", 8);
  case IVAR: return prefix_op(self, n, priority, "IVAR ", 8);
  case FUN: return prefix_op(self, n, priority, "FUN ", 8);

  // Infix operators.
  case EQDEF: return infix_op(self, n, priority, {":=", 1, false});
  case TWODOTS: return infix_op(self, n, priority, {"..", 3, false});
  case IMPLIES: return infix_op(self, n, priority, {"->", 4, true});
  case IFF: return infix_op(self, n, priority, {"<->", 4, true});
  case XOR: return infix_op(self, n, priority, {"xor", 4, true});
  case XNOR: return infix_op(self, n, priority, {"xnor", 4, true});
  case OR: return infix_op(self, n, priority, {"|", 5, true});
  case AND:
    if (car(n) == nullptr && cdr(n) == nullptr) return o.s("TRUE").ok;
    if (cdr(n) == nullptr) return o.n(car(n), 0).ok;
    if (car(n) == nullptr) return o.n(cdr(n), 0).ok;
    return infix_op(self, n, priority, {"&", 6, true});
  case S: return infix_op(self, n, priority, {"S", 8, true});
  case U: return infix_op(self, n, priority, {"U", 8, true});
  case T: return infix_op(self, n, priority, {"T", 8, true});
  case V: return infix_op(self, n, priority, {"V", 8, true});
  case EQUAL: return infix_op(self, n, priority, {"=", 9, false});
  case NOTEQUAL: return infix_op(self, n, priority, {"!=", 9, false});
  case LT: return infix_op(self, n, priority, {"<", 9, false});
  case GT: return infix_op(self, n, priority, {">", 9, false});
  case LE: return infix_op(self, n, priority, {"<=", 9, false});
  case GE: return infix_op(self, n, priority, {">=", 9, false});
  case SETIN: return infix_op(self, n, priority, {"in", 10, false});
  case UNION: return infix_op(self, n, priority, {"union", 11, false});
  case LSHIFT: return infix_op(self, n, priority, {"<<", 12, false});
  case RSHIFT: return infix_op(self, n, priority, {">>", 12, false});
  case LROTATE: return infix_op(self, n, priority, {"<<<", 12, false});
  case RROTATE: return infix_op(self, n, priority, {">>>", 12, false});
  case MOD: return infix_op(self, n, priority, {"mod", 14, false});
  case TIMES: return infix_op(self, n, priority, {"*", 15, false});
  case DIVIDE: return infix_op(self, n, priority, {"/", 15, false});
  case CONCATENATION: return infix_op(self, n, priority, {"::", 16, false});

  // Bounded and path forms.
  case EBF:
  case EBG:
  case ABF:
  case ABG: {
    const int t = node_get_type(n);
    const char *text = t == EBF ? "EBF " : t == EBG ? "EBG " : t == ABF ? "ABF " : "ABG ";
    const bool enclose = priority >= 8;
    if (enclose) o.s("(");
    o.s(text).n(car(cdr(n)), 8).s("..").n(cdr(cdr(n)), 8).s(" ").n(car(n), 8);
    if (enclose) o.s(")");
    return o.ok;
  }
  case EU:
  case AU:
    o.s(node_get_type(n) == EU ? "E" : "A").s(" [ ");
    if (car(n) != nullptr) o.n(car(n), 8).s(" U ");
    return o.n(cdr(n), 8).s(" ] ").ok;
  case EBU:
  case ABU:
    return o.s(node_get_type(n) == EBU ? "E" : "A")
        .s(" [ ")
        .n(car(car(n)), 8)
        .s(" BU ")
        .n(car(cdr(n)), 8)
        .s("..")
        .n(cdr(cdr(n)), 8)
        .s(" ")
        .n(cdr(car(n)), 8)
        .s(" ] ")
        .ok;
  case MINU:
  case MAXU:
    return o.s(node_get_type(n) == MINU ? "MIN" : "MAX")
        .s(" [ ")
        .n(car(n), 8)
        .s(" , ")
        .n(cdr(n), 8)
        .s(" ] ")
        .ok;

  // Function-like forms.
  case NEXT: return function_form(self, n, "next(");
  case SMALLINIT: return function_form(self, n, "init(");
  case CAST_BOOL: return function_form(self, n, "bool(");
  case CAST_WORD1: return function_form(self, n, "word1(");
  case CAST_SIGNED: return function_form(self, n, "signed(");
  case CAST_UNSIGNED: return function_form(self, n, "unsigned(");
  case FLOOR: return function_form(self, n, "floor(");
  case WSIZEOF: return function_form(self, n, "sizeof(");
  case CAST_TOINT: return function_form(self, n, "toint(");
  case COUNT: return function_form(self, n, "count(");
  case TYPEOF: return function_form(self, n, "typeof(");
  case EXTEND: return function_form2(self, n, "extend(", " , ");
  case WAREAD: return function_form2(self, n, "READ(", ", ");
  case WAWRITE:
    return o.s("WRITE(")
        .n(car(n), 0)
        .s(", ")
        .n(car(cdr(n)), 0)
        .s(", ")
        .n(cdr(cdr(n)), 0)
        .s(")")
        .ok;
  case UWCONST: return function_form2(self, n, "uwconst(", ", ");
  case SWCONST: return function_form2(self, n, "swconst(", ", ");
  case WRESIZE: return function_form2(self, n, "resize(", ", ");
  case CONSTARRAY: return function_form2(self, n, "CONSTARRAY(", ", ");
  case CAST_TO_UNSIGNED_WORD:
    return o.s("word[").n(cdr(n), 0).s("](").n(car(n), 0).s(")").ok;
  case NFUNCTION:
  case NFUNCTION_TYPE:
    return o.n(car(n), 0).s("(").n(cdr(n), 0).s(")").ok;

  // Identifiers and the rest.
  case DOT:
    if (car(n) != nullptr) o.n(car(n), 0).s(".");
    return o.n(cdr(n), 0).ok;
  case BIT:
    return o.n(car(n), 0).s(".").i(NODE_TO_INT(cdr(n))).ok;
  case ARRAY:
    return o.n(car(n), 0).s("[").n(cdr(n), 0).s("]").ok;
  case BIT_SELECTION:
    return o.n(car(n), 18)
        .s("[")
        .n(car(cdr(n)), 0)
        .s(" : ")
        .n(cdr(cdr(n)), 0)
        .s("]")
        .ok;
  case UNSIGNED_WORD: {
    node_ptr w = car(n);
    if (w == nullptr || node_get_type(w) != CONS) {
      return o.s("word[").n(w, 0).s("]").ok;
    }
    const bool enclose = priority >= 16;
    if (enclose) o.s("(");
    o.s("word1(").n(car(w), 16).s(")");
    for (w = cdr(w); w != nullptr; w = cdr(w)) {
      o.s(" :: word1(").n(car(w), 16).s(")");
    }
    if (enclose) o.s(")");
    return o.ok;
  }
  case WORDARRAY_TYPE:
    return o.s("array word[").n(car(n), 0).s("] of ").n(cdr(n), 0).ok;
  case INTARRAY_TYPE: return o.s("array integer of ").n(car(n), 0).ok;
  case ARRAY_DEF: return o.s("[").n(car(n), 0).s("]").ok;
  case SCALAR: return o.s("{").n(car(n), 0).s("}").ok;
  case CONS:
    o.n(car(n), 0);
    if (cdr(n) != nullptr) o.s(", ").n(cdr(n), 0);
    return o.ok;
  case CONTEXT:
    o.n(cdr(n), 0);
    if (car(n) != nullptr) o.s(" IN ").n(car(n), 0);
    return o.ok;
  case CONSTANTS: return o.s("CONSTANTS ").n(car(n), 0).s(";").ok;
  case ATTIME:
    return o.s("@").n(cdr(n), 0).s("{").n(car(n), 0).s("}").ok;
  case IFTHENELSE:
    return o.s(" (")
        .n(car(car(n)), 0)
        .s(" ? ")
        .n(cdr(car(n)), 0)
        .s(" : ")
        .n(cdr(n), 0)
        .s(") ")
        .ok;
  case CASE: {
    node_ptr rest = nullptr;
    o.s("case\n");
    if (o.ok) o.ok = printer_wff_core_print_case_branches(self, n, &rest);
    if (rest == nullptr || node_get_type(rest) != FAILURE) {
      o.s("TRUE : ").n(rest, 0).s(";\n");
    }
    return o.s("esac").ok;
  }

  default:
    unsupported(self, n);
  }
}
