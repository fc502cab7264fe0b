// The s-expression printer: the raw tree of core nodes with their type
// names, for debugging output and internal-error reports.
#include "core/node/printers/PrinterSexpCore.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/printers/PrinterBase_private.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "core/node/node_errors.h"
#include "core/node/node.h"

#include <cstdio>

// Writes core node trees as nested parenthesised text, one layout per group of node types. A node
// arrives at the print_node hook, which answers the null node and the no-value marker itself and
// hands any other to sexp_text. There a switch on the type picks the layout, and children that are
// nodes go back through printer_base_throw_print_node, so the recursion runs through the base
// printer. Children that hold integers, strings or possibly BDDs are never sent that way. Output
// goes through Out, whose flag turns a failed write into the false result of the whole call.
typedef struct PrinterSexpCore_TAG {
  // Must stay the first member: the casts between Object, PrinterBase and this type rely on both
  // sharing one address.
  PrinterBase __parent__;
} PrinterSexpCore;

static void printer_sexp_core_finalize(Object_ptr object, void *dummy);
static bool printer_sexp_core_print_node(PrinterBase_ptr self, node_ptr n,
                                         int priority);

// Names of the core codes 100-255.
static const char *const sexp_names[NODE_CORE_COUNT] = {
    "STATEMENTS_FIRST", "TRANS", "INIT", "INVAR", "ASSIGN", "FAIRNESS",
    "JUSTICE", "COMPASSION", "SPEC", "LTLSPEC", "PSLSPEC", "INVARSPEC",
    "COMPUTE", "DEFINE", "ISA", "GOTO", "CONSTRAINT", "MODULE", "PROCESS",
    "MODTYPE", "LAMBDA", "CONSTANTS", "PRED", "ATTIME", "PREDS_LIST",
    "MIRROR", "DEFINE_PROPERTY", "SYNTAX_ERROR", "STATEMENTS_END",
    "EXPRESSIONS_FIRST", "FAILURE", "CONTEXT", "EU", "AU", "EBU", "ABU",
    "MINU", "MAXU", "VAR", "FROZENVAR", "IVAR", "BOOLEAN", "ARRAY", "SCALAR",
    "CONS", "BDD", "SEMI", "EQDEF", "TWODOTS", "FALSE", "TRUE", "SELF",
    "CASE", "COLON", "IFTHENELSE", "SIMPWFF", "NEXTWFF", "LTLWFF", "CTLWFF",
    "COMPWFF", "ATOM", "NUMBER", "COMMA", "IMPLIES", "IFF", "OR", "XOR",
    "XNOR", "AND", "NOT", "EX", "AX", "EF", "AF", "EG", "AG", "S", "U", "T",
    "V", "EBF", "EBG", "ABF", "ABG", "X", "G", "F", "Y", "Z", "H", "O",
    "EQUAL", "NOTEQUAL", "LT", "GT", "LE", "GE", "UNION", "SETIN", "MOD",
    "PLUS", "MINUS", "TIMES", "DIVIDE", "UMINUS", "NEXT", "SMALLINIT", "DOT",
    "BIT", "RANGE", "UNSIGNED_WORD", "SIGNED_WORD", "INTEGER", "REAL",
    "CONTINUOUS", "NUMBER_UNSIGNED_WORD", "NUMBER_SIGNED_WORD", "NUMBER_FRAC",
    "NUMBER_REAL", "NUMBER_EXP", "LSHIFT", "RSHIFT", "LROTATE", "RROTATE",
    "BIT_SELECTION", "CONCATENATION", "CAST_BOOL", "CAST_WORD1",
    "CAST_SIGNED", "CAST_UNSIGNED", "EXTEND", "WORDARRAY", "WAREAD",
    "WAWRITE", "UWCONST", "SWCONST", "WRESIZE", "WSIZEOF", "CAST_TOINT",
    "COMPID", "ARRAY_TYPE", "ARRAY_DEF", "NFUNCTION", "NFUNCTION_TYPE", "FUN",
    "COUNT", "FLOOR", "ITYPE", "WORDARRAY_TYPE", "FLAT_ARRAY", "CONSTARRAY",
    "INTARRAY", "INTARRAY_TYPE", "TYPEOF", "CAST_TO_UNSIGNED_WORD",
    "EXPRESSIONS_END",
};

// The hooks are set after printer_base_init, on an already initialised base. The final true admits
// the null node, which print_node has a branch for.
PrinterSexpCore_ptr PrinterSexpCore_create(TamrixEnv_ptr env, const char *name)
{
  PrinterSexpCore_ptr self = ALLOC(PrinterSexpCore, 1);
  printer_base_init(PRINTER_BASE(self), env, name, NODE_CORE_FIRST,
                    NODE_CORE_COUNT, true);
  OBJECT(self)->finalize = printer_sexp_core_finalize;
  PRINTER_BASE(self)->print_node = printer_sexp_core_print_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

void PrinterSexpCore_destroy(PrinterSexpCore_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

// The base is released before the memory, since it lives inside the same allocation that FREE
// gives back.
static void printer_sexp_core_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  printer_base_deinit(PRINTER_BASE(object));
  FREE(object);
}

namespace {

// Chains writes and remembers the first failure: once ok is false, later calls write nothing, so a
// chain needs just one test at its end. Arguments further along the chain are still evaluated, so
// they must be valid even after a failed write.
struct Out {
  PrinterBase_ptr p;
  bool ok = true;
  Out &s(const char *text)
  {
    if (ok) ok = printer_base_print_string(p, text);
    return *this;
  }
  // For children that are real nodes, null or the no-value marker. Priority 0 is enough because
  // parentheses here never depend on precedence.
  Out &n(node_ptr child)
  {
    if (ok) ok = printer_base_throw_print_node(p, child, 0);
    return *this;
  }
  // bufsize is the limit given to snprintf and must not exceed the 32 bytes of buf; it counts the
  // terminating zero, so 20 leaves room for 19 characters.
  Out &i(long long v, size_t bufsize)
  {
    char buf[32];
    const int c = snprintf(buf, bufsize, "%lld", v);
    SNPRINTF_CHECK(c, bufsize);
    return s(buf);
  }
};

}  // namespace

// The table is indexed by distance from the first core code: code 101 gives entry 1, "TRANS". The
// node must be non-null and of a core type, as there is no range check, and the table must keep
// the order of the codes.
static const char *sexp_name(node_ptr n)
{
  return sexp_names[node_get_type(n) - NODE_CORE_FIRST];
}

// For children that are managed strings, not nodes; sending one through Out::n would read it as a
// node.
static const char *string_child(node_ptr child)
{
  return child == nullptr ? ""
                          : UStringMgr_get_string_text((string_ptr)child);
}

// Falls back to 10 when the environment has no options handler or the option is not 2, 8, 10 or
// 16.
static int output_word_base(PrinterBase_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opts == nullptr) return 10;
  const int base = get_output_word_format(opts);
  return (base == 2 || base == 8 || base == 10 || base == 16) ? base : 10;
}

static bool sexp_text(PrinterBase_ptr self, node_ptr n)
{
  Out o{self};
  const int type = node_get_type(n);
  switch (type) {
  // Operators shown with their left child only; a null one appears as " Nil ".
  case TRANS: case INVAR: case ASSIGN: case FAIRNESS: case JUSTICE:
  case SPEC: case LTLSPEC: case INVARSPEC: case COMPUTE: case DEFINE:
  case ISA: case PROCESS: case CONSTANTS: case NOT: case EX: case AX:
  case EF: case AF: case EG: case AG: case X: case G: case F: case Y:
  case Z: case H: case O: case UMINUS: case SMALLINIT: case WSIZEOF:
  case CAST_TOINT: case COUNT: case FLOOR:
    return o.s("\n(").s(sexp_name(n)).s(" ").n(car(n)).s(")").ok;

  case CONS: {
    // Along the list in a loop (lists are as long as the model makes
    // them), the closing parentheses all at the end.
    size_t open = 0;
    // Both pointer tests must come before node_get_type, which needs a real node. Cells after the
    // first do not pass through print_node, so they get no newline of their own. A list of two
    // atoms a and b opens "(CONS " twice, prints " Nil " for the end and then closes with "))".
    for (; n != nullptr && n != NODE_NO_VALUE && node_get_type(n) == CONS; n = cdr(n)) {
      o.s("\n(CONS ").n(car(n));
      ++open;
    }
    // The tail is printed whatever stopped the loop: " Nil " for a proper list, "No value" for the
    // marker, or the last right child if it is another kind of node.
    o.n(n);
    while (open-- > 0) o.s(")");
    return o.ok;
  }

  // Both children are printed even when one is null, so a MINUS without a right operand shows "
  // Nil " in its place.
  case INIT: case COMPASSION: case MODTYPE: case CONTEXT: case EU: case AU:
  case EBU: case ABU: case MINU: case MAXU: case TWODOTS:
  case CASE: case COLON: case IMPLIES: case IFF: case OR: case XOR:
  case XNOR: case AND: case S: case U: case T: case V: case EBF: case EBG:
  case ABF: case ABG: case EQUAL: case NOTEQUAL: case LT: case GT: case LE:
  case GE: case UNION: case SETIN: case MOD: case PLUS: case MINUS:
  case TIMES: case DIVIDE: case LSHIFT: case RSHIFT: case LROTATE:
  case RROTATE: case WORDARRAY: case WAREAD: case WAWRITE: case UWCONST:
  case SWCONST: case WRESIZE:
    return o.s("\n(").s(sexp_name(n)).s(" ").n(car(n)).n(cdr(n)).s(")").ok;

  // The text ends in its own newline and print_node adds another, which leaves an empty line after
  // these forms.
  case CONSTRAINT: case PREDS_LIST: case MIRROR: case SIMPWFF: case NEXTWFF:
  case LTLWFF: case CTLWFF: case COMPWFF: case COMPID:
    return o.s("\n (").s(sexp_name(n)).s(" ").n(car(n)).s(")\n").ok;

  case PRED: case ATTIME: case IFTHENELSE: case COMMA: case RANGE:
  case ARRAY_TYPE: case ARRAY_DEF:
    return o.s("\n (").s(sexp_name(n)).s(" ").n(car(n)).n(cdr(n)).s(")\n").ok;

  case SEMI: return o.s("\n(SEMI ").n(car(n)).n(cdr(n)).s(")\n").ok;
  case EQDEF: return o.s("\n\t(EQDEF ").n(car(n)).n(cdr(n)).s(")").ok;

  case SCALAR: case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED:
  case CAST_UNSIGNED:
    return o.s("(").s(sexp_name(n)).s(" ").n(car(n)).s(")").ok;

  case DOT: case UNSIGNED_WORD: case SIGNED_WORD: case CONCATENATION:
  case EXTEND:
    return o.s("(").s(sexp_name(n)).s(" ").n(car(n)).n(cdr(n)).s(")").ok;

  case BOOLEAN: return o.s("(BOOLEAN)").ok;
  case BDD: return o.s("(BDD TO BE PRINTED)").ok;
  case FALSE: return o.s("(FALSE)").ok;
  case TRUE: return o.s("(TRUE)").ok;
  case SELF: return o.s("(SELF)").ok;
  case INTEGER: return o.s("(INT)").ok;
  case REAL: return o.s("(REAL)").ok;
  case CONTINUOUS: return o.s("(CONTINUOUS)").ok;
  case PSLSPEC: return o.s("\n(PSL specification)").ok;

  case GOTO:
    // The right child is an integer kept in the pointer, not a node.
    return o.s("\n (GOTO ").n(car(n)).s(" ").i(NODE_TO_INT(cdr(n)), 30)
        .s(")\n").ok;
  case MODULE: return o.s("\n(MODULE ").n(car(n)).n(cdr(n)).s(") ").ok;
  case ARRAY: return o.s("\n(ARRAY ").n(car(n)).n(cdr(n)).s(") ").ok;
  // The children may be nodes or BDDs and nothing here tells which, so they are only tested for
  // null and never followed.
  case LAMBDA:
    return o.s("\n (LAMBDA ")
        .s(car(n) != nullptr ? "<can be node or bdd>, " : "Nil, ")
        .s(cdr(n) != nullptr ? "<can be node or bdd>" : "Nil")
        .s(")\n")
        .ok;
  // The left child pairs a managed string with an integer, the right one pairs two plain C
  // strings, hence the different casts. With "m", 7, "a" and "b" the text is "(SYNTAX_ERROR (COLON
  // m 7) (COLON ab))"; a null pair leaves its COLON empty.
  case SYNTAX_ERROR: {
    node_ptr where = car(n);
    node_ptr what = cdr(n);
    o.s("\n (SYNTAX_ERROR ").s("(COLON ");
    if (where != nullptr) {
      o.s(string_child(car(where))).s(" ").i(NODE_TO_INT(cdr(where)), 20);
    }
    o.s(") (COLON ");
    if (what != nullptr) {
      o.s(car(what) != nullptr ? (const char *)car(what) : "")
          .s(cdr(what) != nullptr ? (const char *)cdr(what) : "");
    }
    return o.s("))\n").ok;
  }
  // The details are asked of the error manager rather than read from the children; the kind comes
  // out as a number.
  case FAILURE: {
    TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
    ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    return o.s("(FAILURE line = ")
        .i(ErrorMgr_failure_get_lineno(errmgr, n), 20)
        .s(", message = \"")
        .s(ErrorMgr_failure_get_msg(errmgr, n))
        .s("\", kind = ")
        .i((int)ErrorMgr_failure_get_kind(errmgr, n), 20)
        .s(")")
        .ok;
  }
  case VAR: case FROZENVAR: case IVAR: case FUN:
    o.s(type == VAR         ? "\n(VAR "
        : type == FROZENVAR ? "\n (FROZENVAR "
        : type == IVAR      ? "\n (IVAR "
                            : "\n(FUN ");
    // With both children present the left one is taken for a BDD and replaced by a fixed text;
    // alone, it is printed as a node. A lone right child is marked with CDR to tell it from a lone
    // left one.
    if (car(n) != nullptr && cdr(n) != nullptr) {
      o.s("(CAR ").s("(BDD TO BE PRINTED)").s(")(CDR ").n(cdr(n)).s(")");
    }
    else if (car(n) != nullptr) {
      o.n(car(n));
    }
    else if (cdr(n) != nullptr) {
      o.s("(CDR ").n(cdr(n)).s(")");
    }
    else {
      o.n(nullptr);
    }
    return o.s(")\n").ok;
  case ATOM: return o.s("(ATOM ").s(string_child(car(n))).s(")").ok;
  case NUMBER:
    return o.s("\n(NUMBER ").i(NODE_TO_INT(car(n)), 20).s(")").ok;
  case NEXT: return o.s("\n(NEXT (").n(car(n)).s(")) ").ok;
  case BIT:
    return o.s("\n(BIT ").n(car(n)).s(" ").i(NODE_TO_INT(cdr(n)), 30)
        .s(")").ok;
  // The digits depend on the output base option, so the same node can print differently under
  // other settings. A missing word value leaves only the name.
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    o.s(type == NUMBER_UNSIGNED_WORD ? "\n(NUMBER_UNSIGNED_WORD "
                                     : "\n(NUMBER_SIGNED_WORD ");
    if (car(n) != nullptr) {
      o.s(WordNumber_to_based_string(WORD_NUMBER(car(n)),
                                     output_word_base(self),
                                     type == NUMBER_SIGNED_WORD));
    }
    return o.s(")").ok;
  // These literals are stored as text and printed unchanged, without any numeric conversion.
  case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
    return o.s("\n(").s(sexp_name(n)).s(" ").s(string_child(car(n))).s(")")
        .ok;
  case BIT_SELECTION:
    o.s("(BIT_SELECTION ").n(car(n));
    // The bounds sit in a pair under the right child; they are printed directly, so the type of
    // the pair itself does not show.
    if (cdr(n) != nullptr) o.n(car(cdr(n))).n(cdr(cdr(n)));
    return o.s(")").ok;
  case NFUNCTION: case NFUNCTION_TYPE:
    return o.s("\n(").s(sexp_name(n)).s(" ").n(car(n)).s("(").n(cdr(n))
        .s("))").ok;
  // Core types without a layout above, such as TYPEOF, print their numeric code. This still counts
  // as success if the writes succeed.
  default:
    return o.s("\n\n ********* No Match \n")
        .s("********** Descriptor: ")
        .i(type, 20)
        .s(" \n")
        .ok;
  }
}

static bool printer_sexp_core_print_node(PrinterBase_ptr self, node_ptr n,
                                         int priority)
{
  (void)priority;
  // Null and the marker have no type to read, so they must be answered before sexp_text; they get
  // no trailing newline.
  if (n == nullptr) return printer_base_print_string(self, " Nil ");
  if (n == NODE_NO_VALUE) return printer_base_print_string(self, "No value");
  const bool text_ok = sexp_text(self, n);
  // The newline is written even after a failed text.
  const bool newline_ok = printer_base_print_string(self, "\n");
  // Both results count, so a newline that succeeds cannot hide a failed text.
  return text_ok && newline_ok;
}
