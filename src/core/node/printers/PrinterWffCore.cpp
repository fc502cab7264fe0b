// The model-language expression printer: core expressions in the model's
// concrete syntax, with parentheses chosen from operator precedences.
#include "core/node/printers/PrinterWffCore.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/printers/PrinterWffCore_private.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "core/node/node_errors.h"
#include "core/node/node.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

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

// Operator precedences: the levels of the model grammar, tightest highest.
// An operator prints its operands with its own precedence and is enclosed
// when the context's is at least as high, so an operand of the same level
// is always enclosed and the text never relies on associativity.
enum Precedence : int {
  kEqdef = 1,
  kRange = 3,
  kIff = 4,
  kOr = 5,
  kAnd = 6,
  kTemporal = 8,
  kRelation = 9,
  kSetIn = 10,
  kUnion = 11,
  kShift = 12,
  kSum = 13,
  // "*", "/" and mod are one level of the grammar: a mod (b * c) must keep
  // its parentheses.
  kProduct = 15,
  kConcat = 16,
  // Prefix minus and "!", and function application, which the grammar
  // reads after them: -(f(a)) is not -f applied to a.
  kPrefix = 17,
  // The operand of a selection or an index: anything but a name, a
  // selection or a function-like form is enclosed.
  kSelected = 18,
};

// Each form prints through its own function, so that the frame of the
// recursive dispatch stays small: expressions nest as deep as the reader
// allows, and every level of nesting costs one pass through here.

[[gnu::noinline]] static bool prefix_op(PrinterBase_ptr self, node_ptr n,
                                        int priority, const char *text, int q)
{
  Out o{self};
  const bool enclose = priority >= q;
  if (enclose) o.s("(");
  o.s(text);
  o.n(car(n), q);
  if (enclose) o.s(")");
  return o.ok;
}

[[gnu::noinline]] static bool infix_op(PrinterBase_ptr self, node_ptr n,
                                       int priority, const char *text, int q,
                                       bool always_enclosed)
{
  Out o{self};
  const bool enclose = always_enclosed || priority >= q;
  if (enclose) o.s("(");
  if (car(n) != nullptr) {
    o.n(car(n), q).s(" ").s(text).s(" ");
  }
  o.n(cdr(n), q);
  if (enclose) o.s(")");
  return o.ok;
}

[[gnu::noinline]] static bool function_form(PrinterBase_ptr self, node_ptr n,
                                            const char *name)
{
  // next and the casts take a relational in the contract grammar, where a
  // negation is no relational: next(!a) does not read back, next((!a))
  // does (and means the same in the model grammar).
  node_ptr arg = car(n);
  const bool negation = arg != nullptr && arg != NODE_NO_VALUE && node_get_type(arg) == NOT;
  return Out{self}.s(name).n(arg, negation ? kPrefix : 0).s(")").ok;
}

[[gnu::noinline]] static bool function_form2(PrinterBase_ptr self, node_ptr n,
                                             const char *name, const char *sep,
                                             int right_priority)
{
  return Out{self}.s(name).n(car(n), 0).s(sep).n(cdr(n), right_priority).s(")").ok;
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

// Leaves: constants, names and failures.
[[gnu::noinline]] static bool print_leaf(PrinterBase_ptr self, node_ptr n)
{
  Out o{self};
  switch (node_get_type(n)) {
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
  default: {  // FAILURE
    TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
    ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    return o.s("FAILURE(\"")
        .s(ErrorMgr_failure_get_msg(errmgr, n))
        .s("\", line ")
        .i(ErrorMgr_failure_get_lineno(errmgr, n))
        .s(")")
        .ok;
  }
  }
}

// A negative signed word other than the least one, printed in base 10.
static bool encloses_under_prefix(PrinterBase_ptr self, node_ptr n)
{
  if (node_get_type(n) != NUMBER_SIGNED_WORD || car(n) == nullptr || output_word_base(self) != 10) return false;
  WordNumber_ptr w = WORD_NUMBER(car(n));
  return WordNumber_get_sign(w) &&
         WordNumber_get_unsigned_value(w) != (WordNumberValue)1 << (WordNumber_get_width(w) - 1);
}

[[gnu::noinline]] static bool print_minus(PrinterBase_ptr self, node_ptr n,
                                          int priority)
{
  node_ptr arg = car(n);
  if (node_get_type(n) == UMINUS) {
    const bool signed_negative =
        arg != nullptr && arg != NODE_NO_VALUE &&
        node_get_type(arg) == NUMBER_SIGNED_WORD && car(arg) != nullptr &&
        WordNumber_get_sign(WORD_NUMBER(car(arg)));
    // The least word is its own negation and already prints with its minus
    // ("-0sd3_4" is how it is read); once is enough, and the text reads back
    // as this same node.
    if (signed_negative && output_word_base(self) == 10) {
      WordNumber_ptr w = WORD_NUMBER(car(arg));
      if (WordNumber_get_unsigned_value(w) == (WordNumberValue)1 << (WordNumber_get_width(w) - 1)) {
        Out o{self};
        const bool enclose = priority >= kPrefix;
        if (enclose) o.s("(");
        o.n(arg, kPrefix);
        if (enclose) o.s(")");
        return o.ok;
      }
    }
    // An enclosed operand needs no space ("-(-0sd3_1)", as its reading prints).
    const bool spaced =
        !encloses_under_prefix(self, arg) && (signed_negative || prints_with_leading_minus(self, arg));
    return prefix_op(self, n, priority, spaced ? "- " : "-", kPrefix);
  }
  // MINUS (and PLUS) with a null right child: the prefix form.
  if (node_get_type(n) == PLUS) return prefix_op(self, n, priority, "+", kPrefix);
  return prefix_op(self, n, priority,
                   prints_with_leading_minus(self, arg) ? "- " : "-", kPrefix);
}

// G, F, H and O with bounds: " G [" low "," high "] " operand, never
// enclosed (the operand's own priority keeps it readable).
[[gnu::noinline]] static bool print_bounded_ltl(PrinterBase_ptr self, node_ptr n)
{
  const int t = node_get_type(n);
  const char *bracket = t == G ? " G [" : t == F ? " F [" : t == H ? " H [" : " O [";
  return Out{self}
      .s(bracket)
      .n(car(cdr(n)), 0)
      .s(",")
      .n(cdr(cdr(n)), 0)
      .s("] ")
      .n(car(n), 0)
      .ok;
}

[[gnu::noinline]] static bool print_bounded_ctl(PrinterBase_ptr self, node_ptr n,
                                                int priority)
{
  const int t = node_get_type(n);
  const char *text = t == EBF ? "EBF " : t == EBG ? "EBG " : t == ABF ? "ABF " : "ABG ";
  Out o{self};
  const bool enclose = priority >= kTemporal;
  if (enclose) o.s("(");
  o.s(text)
      .n(car(cdr(n)), kTemporal)
      .s("..")
      .n(cdr(cdr(n)), kTemporal)
      .s(" ")
      .n(car(n), kTemporal);
  if (enclose) o.s(")");
  return o.ok;
}

// E [ f U g ], its bounded form and MIN/MAX: bracketed, never enclosed.
[[gnu::noinline]] static bool print_path(PrinterBase_ptr self, node_ptr n)
{
  Out o{self};
  switch (node_get_type(n)) {
  case EU:
  case AU:
    o.s(node_get_type(n) == EU ? "E" : "A").s(" [ ");
    if (car(n) != nullptr) o.n(car(n), kTemporal).s(" U ");
    return o.n(cdr(n), kTemporal).s(" ] ").ok;
  case EBU:
  case ABU:
    return o.s(node_get_type(n) == EBU ? "E" : "A")
        .s(" [ ")
        .n(car(car(n)), kTemporal)
        .s(" BU ")
        .n(car(cdr(n)), kTemporal)
        .s("..")
        .n(cdr(cdr(n)), kTemporal)
        .s(" ")
        .n(cdr(car(n)), kTemporal)
        .s(" ] ")
        .ok;
  default:  // MINU, MAXU
    return o.s(node_get_type(n) == MINU ? "MIN" : "MAX")
        .s(" [ ")
        .n(car(n), kTemporal)
        .s(" , ")
        .n(cdr(n), kTemporal)
        .s(" ] ")
        .ok;
  }
}

[[gnu::noinline]] static bool print_wawrite(PrinterBase_ptr self, node_ptr n)
{
  return Out{self}
      .s("WRITE(")
      .n(car(n), 0)
      .s(", ")
      .n(car(cdr(n)), 0)
      .s(", ")
      .n(cdr(cdr(n)), 0)
      .s(")")
      .ok;
}

// The cast to a word of a width: the reader knows it only with the
// signedness written, as "unsigned word[w](e)".
[[gnu::noinline]] static bool print_word_cast(PrinterBase_ptr self, node_ptr n)
{
  return Out{self}.s("unsigned word[").n(cdr(n), 0).s("](").n(car(n), 0).s(")").ok;
}

// A function application. The reader keeps the arguments last first (the
// list grows at its head), so they are written from the end of the list.
[[gnu::noinline]] static bool print_nfunction(PrinterBase_ptr self, node_ptr n,
                                              int priority)
{
  Out o{self};
  const bool enclose = node_get_type(n) == NFUNCTION && priority >= kPrefix;
  if (enclose) o.s("(");
  o.n(car(n), 0).s("(");
  if (node_get_type(n) == NFUNCTION && cdr(n) != nullptr && cdr(n) != NODE_NO_VALUE &&
      node_get_type(cdr(n)) == CONS) {
    std::vector<node_ptr> args;
    for (node_ptr l = cdr(n); l != nullptr; l = cdr(l)) args.push_back(car(l));
    for (size_t i = args.size(); i-- > 0;) {
      o.n(args[i], 0);
      if (i > 0) o.s(", ");
    }
  }
  else {
    o.n(cdr(n), 0);
  }
  o.s(")");
  if (enclose) o.s(")");
  return o.ok;
}

[[gnu::noinline]] static bool print_name(PrinterBase_ptr self, node_ptr n)
{
  Out o{self};
  switch (node_get_type(n)) {
  case DOT:
    if (car(n) != nullptr) o.n(car(n), 0).s(".");
    return o.n(cdr(n), 0).ok;
  case BIT:
    return o.n(car(n), 0).s(".").i(NODE_TO_INT(cdr(n))).ok;
  case ARRAY:
    return o.n(car(n), kSelected).s("[").n(cdr(n), 0).s("]").ok;
  default:  // BIT_SELECTION
    return o.n(car(n), kSelected)
        .s("[")
        .n(car(cdr(n)), 0)
        .s(" : ")
        .n(cdr(cdr(n)), 0)
        .s("]")
        .ok;
  }
}

[[gnu::noinline]] static bool print_type(PrinterBase_ptr self, node_ptr n,
                                         int priority)
{
  Out o{self};
  switch (node_get_type(n)) {
  case UNSIGNED_WORD: {
    node_ptr w = car(n);
    if (w == nullptr || node_get_type(w) != CONS) {
      return o.s("word[").n(w, 0).s("]").ok;
    }
    const bool enclose = priority >= kConcat;
    if (enclose) o.s("(");
    o.s("word1(").n(car(w), kConcat).s(")");
    for (w = cdr(w); w != nullptr; w = cdr(w)) {
      o.s(" :: word1(").n(car(w), kConcat).s(")");
    }
    if (enclose) o.s(")");
    return o.ok;
  }
  case WORDARRAY_TYPE:
    return o.s("array word[").n(car(n), 0).s("] of ").n(cdr(n), 0).ok;
  case INTARRAY_TYPE: return o.s("array integer of ").n(car(n), 0).ok;
  case ARRAY_DEF: return o.s("[").n(car(n), 0).s("]").ok;
  case SCALAR: return o.s("{").n(car(n), 0).s("}").ok;
  case CONSTANTS: return o.s("CONSTANTS ").n(car(n), 0).s(";").ok;
  case CONTEXT:
    o.n(cdr(n), 0);
    if (car(n) != nullptr) o.s(" IN ").n(car(n), 0);
    return o.ok;
  default:  // ATTIME
    return o.s("@").n(cdr(n), 0).s("{").n(car(n), 0).s("}").ok;
  }
}

// A list: its elements separated by a comma and a blank, walked along the
// list (lists are as long as the model makes them).
[[gnu::noinline]] static bool print_cons(PrinterBase_ptr self, node_ptr n)
{
  Out o{self};
  for (;;) {
    o.n(car(n), 0);
    node_ptr rest = cdr(n);
    if (rest == nullptr) break;
    o.s(", ");
    if (rest == NODE_NO_VALUE || node_get_type(rest) != CONS) {
      o.n(rest, 0);
      break;
    }
    n = rest;
  }
  return o.ok;
}

[[gnu::noinline]] static bool print_ite(PrinterBase_ptr self, node_ptr n)
{
  return Out{self}
      .s(" (")
      .n(car(car(n)), 0)
      .s(" ? ")
      .n(cdr(car(n)), 0)
      .s(" : ")
      .n(cdr(n), 0)
      .s(") ")
      .ok;
}

[[gnu::noinline]] static bool print_case(PrinterBase_ptr self, node_ptr n)
{
  Out o{self};
  node_ptr rest = nullptr;
  o.s("case\n");
  if (o.ok) o.ok = printer_wff_core_print_case_branches(self, n, &rest);
  if (rest == nullptr || node_get_type(rest) != FAILURE) {
    o.s("TRUE : ").n(rest, 0).s(";\n");
  }
  return o.s("esac").ok;
}

[[gnu::noinline]] static bool print_and(PrinterBase_ptr self, node_ptr n,
                                        int priority)
{
  if (car(n) == nullptr && cdr(n) == nullptr) return printer_base_print_string(self, "TRUE");
  if (cdr(n) == nullptr) return printer_base_throw_print_node(self, car(n), 0);
  if (car(n) == nullptr) return printer_base_throw_print_node(self, cdr(n), 0);
  return infix_op(self, n, priority, "&", kAnd, true);
}

bool printer_wff_core_print_node(PrinterBase_ptr self, node_ptr n,
                                 int priority)
{
  if (n == nullptr) return true;
  if (n == NODE_NO_VALUE) return printer_base_print_string(self, "*no value*");

  switch (node_get_type(n)) {
  case TRUE: case FALSE: case SELF: case BOOLEAN: case INTEGER: case REAL:
  case CONTINUOUS: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case ATOM: case FAILURE:
    // A negative signed word under a prefix operator is enclosed: "-0sd3_1"
    // there reads back as the minus of 0sd3_1, which prints enclosed.
    if (priority >= kPrefix && encloses_under_prefix(self, n))
      return printer_base_print_string(self, "(") && print_leaf(self, n) && printer_base_print_string(self, ")");
    return print_leaf(self, n);

  // Prefix operators.
  case NOT: return prefix_op(self, n, priority, "!", kPrefix);
  case UMINUS: return print_minus(self, n, priority);
  case PLUS:
    if (cdr(n) == nullptr) return print_minus(self, n, priority);
    return infix_op(self, n, priority, "+", kSum, false);
  case MINUS:
    if (cdr(n) == nullptr) return print_minus(self, n, priority);
    return infix_op(self, n, priority, "-", kSum, false);
  case EX: return prefix_op(self, n, priority, "EX ", kTemporal);
  case AX: return prefix_op(self, n, priority, "AX ", kTemporal);
  case EF: return prefix_op(self, n, priority, "EF ", kTemporal);
  case AF: return prefix_op(self, n, priority, "AF ", kTemporal);
  case EG: return prefix_op(self, n, priority, "EG ", kTemporal);
  case AG: return prefix_op(self, n, priority, "AG ", kTemporal);
  case X: return prefix_op(self, n, priority, " X ", kTemporal);
  case Y: return prefix_op(self, n, priority, " Y ", kTemporal);
  case Z: return prefix_op(self, n, priority, " Z ", kTemporal);
  case G:
    if (cdr(n) != nullptr) return print_bounded_ltl(self, n);
    return prefix_op(self, n, priority, " G ", kTemporal);
  case F:
    if (cdr(n) != nullptr) return print_bounded_ltl(self, n);
    return prefix_op(self, n, priority, " F ", kTemporal);
  case H:
    if (cdr(n) != nullptr) return print_bounded_ltl(self, n);
    return prefix_op(self, n, priority, " H ", kTemporal);
  case O:
    if (cdr(n) != nullptr) return print_bounded_ltl(self, n);
    return prefix_op(self, n, priority, " O ", kTemporal);
  case VAR: return prefix_op(self, n, priority, "VAR ", kTemporal);
  case IVAR: return prefix_op(self, n, priority, "IVAR ", kTemporal);
  case FUN: return prefix_op(self, n, priority, "FUN ", kTemporal);

  // Infix operators.
  case EQDEF: return infix_op(self, n, priority, ":=", kEqdef, false);
  case TWODOTS: return infix_op(self, n, priority, "..", kRange, false);
  case IMPLIES: return infix_op(self, n, priority, "->", kIff, true);
  case IFF: return infix_op(self, n, priority, "<->", kIff, true);
  case XOR: return infix_op(self, n, priority, "xor", kIff, true);
  case XNOR: return infix_op(self, n, priority, "xnor", kIff, true);
  case OR: return infix_op(self, n, priority, "|", kOr, true);
  case AND: return print_and(self, n, priority);
  case S: return infix_op(self, n, priority, "S", kTemporal, true);
  case U: return infix_op(self, n, priority, "U", kTemporal, true);
  case T: return infix_op(self, n, priority, "T", kTemporal, true);
  case V: return infix_op(self, n, priority, "V", kTemporal, true);
  case EQUAL: return infix_op(self, n, priority, "=", kRelation, false);
  case NOTEQUAL: return infix_op(self, n, priority, "!=", kRelation, false);
  case LT: return infix_op(self, n, priority, "<", kRelation, false);
  case GT: return infix_op(self, n, priority, ">", kRelation, false);
  case LE: return infix_op(self, n, priority, "<=", kRelation, false);
  case GE: return infix_op(self, n, priority, ">=", kRelation, false);
  case SETIN: return infix_op(self, n, priority, "in", kSetIn, false);
  case UNION: return infix_op(self, n, priority, "union", kUnion, false);
  case LSHIFT: return infix_op(self, n, priority, "<<", kShift, false);
  case RSHIFT: return infix_op(self, n, priority, ">>", kShift, false);
  case LROTATE: return infix_op(self, n, priority, "<<<", kShift, false);
  case RROTATE: return infix_op(self, n, priority, ">>>", kShift, false);
  case MOD: return infix_op(self, n, priority, "mod", kProduct, false);
  case TIMES: return infix_op(self, n, priority, "*", kProduct, false);
  case DIVIDE: return infix_op(self, n, priority, "/", kProduct, false);
  case CONCATENATION: return infix_op(self, n, priority, "::", kConcat, false);

  // Bounded and path forms.
  case EBF: case EBG: case ABF: case ABG: return print_bounded_ctl(self, n, priority);
  case EU: case AU: case EBU: case ABU: case MINU: case MAXU: return print_path(self, n);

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
  case EXTEND: return function_form2(self, n, "extend(", " , ", 0);
  case WAREAD: return function_form2(self, n, "READ(", ", ", 0);
  case WAWRITE: return print_wawrite(self, n);
  // The width of uwconst and swconst is a shift-level term to the reader.
  case UWCONST: return function_form2(self, n, "uwconst(", ", ", kShift);
  case SWCONST: return function_form2(self, n, "swconst(", ", ", kShift);
  case WRESIZE: return function_form2(self, n, "resize(", ", ", 0);
  case CONSTARRAY: return function_form2(self, n, "CONSTARRAY(", ", ", 0);
  case CAST_TO_UNSIGNED_WORD: return print_word_cast(self, n);
  case NFUNCTION:
  case NFUNCTION_TYPE:
    return print_nfunction(self, n, priority);

  // Identifiers and the rest.
  case DOT: case BIT: case ARRAY: case BIT_SELECTION: return print_name(self, n);
  case UNSIGNED_WORD: case WORDARRAY_TYPE: case INTARRAY_TYPE: case ARRAY_DEF:
  case SCALAR: case CONSTANTS: case CONTEXT: case ATTIME:
    return print_type(self, n, priority);
  case CONS: return print_cons(self, n);
  case IFTHENELSE: return print_ite(self, n);
  case CASE: return print_case(self, n);

  default:
    unsupported(self, n);
  }
}
