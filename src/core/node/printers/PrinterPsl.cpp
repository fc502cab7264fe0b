// The PSL printer: SEREs, temporal operators and replicators in PSL syntax.
#include "core/node/printers/PrinterPsl.h"

#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/node/printers/PrinterBase_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

typedef struct PrinterPsl_TAG {
  PrinterBase __parent__;
} PrinterPsl;

static void printer_psl_finalize(Object_ptr object, void *dummy);
static bool printer_psl_print_node(PrinterBase_ptr self, node_ptr n,
                                   int priority);

PrinterPsl_ptr PrinterPsl_create(TamrixEnv_ptr env, const char *name)
{
  PrinterPsl_ptr self = ALLOC(PrinterPsl, 1);
  printer_base_init(PRINTER_BASE(self), env, name, NODE_PSL_FIRST,
                    NODE_PSL_COUNT, false);
  OBJECT(self)->finalize = printer_psl_finalize;
  PRINTER_BASE(self)->print_node = printer_psl_print_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

void PrinterPsl_destroy(PrinterPsl_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

static void printer_psl_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  printer_base_deinit(PRINTER_BASE(object));
  FREE(object);
}

namespace {

struct Out {
  PrinterBase_ptr p;
  int priority;
  bool ok = true;
  Out &s(const char *text)
  {
    if (ok) ok = printer_base_print_string(p, text);
    return *this;
  }
  Out &n(node_ptr child)
  {
    if (ok) ok = printer_base_throw_print_node(p, child, priority);
    return *this;
  }
};

bool is_sere(node_ptr n)
{
  if (n == nullptr) return false;
  const int t = node_get_type(n);
  return t >= PSL_SERE_BLOCK && t <= PSL_SERE_REPEAT;
}

bool has_type(node_ptr n, int type)
{
  return n != nullptr && node_get_type(n) == type;
}

[[noreturn]] void psl_error(PrinterBase_ptr self, const char *msg)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  ErrorMgr_internal_error(
      ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), "%s", msg);
}

// SEREs are written so that the reader builds the same tree again. The reader
// wraps every item of a sequence (an expression or a braced sequence) in a
// PSL_SERE_BLOCK and keeps no node for the outer braces of a sequence, so a
// block is written as its bare item, and braces are written only where a
// braced sequence stands: around a whole SERE printed on its own, around the
// operands of fusions and compounds, and for a block around a SERE.
Out &sere_text(Out &o, node_ptr s);

Out &sere_braced(Out &o, node_ptr s)
{
  return sere_text(o.s("{"), s).s("}");
}

// An operand that the grammar takes only as a braced sequence.
Out &sere_operand(Out &o, node_ptr s)
{
  return is_sere(s) ? sere_braced(o, s) : o.n(s);
}

Out &sere_repeat(Out &o, node_ptr s)
{
  node_ptr rep = car(s);
  const int op = rep != nullptr ? node_get_type(rep) : 0;
  const char *text = op == PSL_REP_STAR    ? "*"
                     : op == PSL_REP_EQUAL ? "="
                     : op == PSL_REP_GOTO  ? "->"
                     : op == PSL_REP_PLUS  ? "+"
                                           : nullptr;
  if (text == nullptr) {
    psl_error(o.p, "printer_psl_print_node: Unsupported sere repeated operator");
  }
  node_ptr item = car(rep);
  if (item != nullptr) {
    if (op == PSL_REP_EQUAL || op == PSL_REP_GOTO) {
      // These follow an expression only; a block around one stands for it.
      if (has_type(item, PSL_SERE_BLOCK) && !is_sere(car(item))) item = car(item);
      sere_operand(o, item);
    }
    else if (has_type(item, PSL_SERE_SEQUENCE)) {
      // A postfix repetition reaches back only to the last ";".
      sere_braced(o, item);
    }
    else {
      sere_text(o, item);
    }
  }
  o.s("[").s(text);
  if (cdr(s) != nullptr) o.n(cdr(s));
  return o.s("]");
}

Out &sere_text(Out &o, node_ptr s)
{
  // The right operands of a sequence are walked in a loop: sequences read
  // from long inputs nest deeply to the right.
  while (o.ok && has_type(s, PSL_SERE_SEQUENCE)) {
    node_ptr left = car(s);
    // ";" groups to the right, so a sequence on the left keeps its braces.
    if (has_type(left, PSL_SERE_SEQUENCE)) sere_braced(o, left);
    else sere_text(o, left);
    o.s("; ");
    s = cdr(s);
  }
  if (!o.ok) return o;
  if (!is_sere(s)) return o.n(s);
  switch (node_get_type(s)) {
  case PSL_SERE_BLOCK: return sere_operand(o, car(s));
  case PSL_SERE_FUSE: return sere_operand(sere_operand(o, car(s)).s(" : "), cdr(s));
  case PSL_SERE_COMBINE: {
    node_ptr inner = car(s);
    const int op = inner != nullptr ? node_get_type(inner) : 0;
    const char *text = op == AND                ? " & "
                       : op == PSL_OP_MATCH_AND ? " && "
                       : op == OR               ? " | "
                                                : nullptr;
    if (text == nullptr) {
      psl_error(o.p, "printer_psl_print_node: Unsupported sere compound operator");
    }
    return sere_operand(sere_operand(o, car(inner)).s(text), cdr(inner));
  }
  default: return sere_repeat(o, s);
  }
}

// The grammar stores a value list last value first; it is written in the
// order it was read.
Out &value_set(Out &o, node_ptr values)
{
  std::vector<node_ptr> items;
  for (node_ptr v = values; v != nullptr && node_get_type(v) == CONS; v = cdr(v)) {
    items.push_back(car(v));
  }
  if (items.empty()) return o.n(values);
  for (size_t i = items.size(); i-- > 0;) {
    o.n(items[i]);
    if (i > 0) o.s(", ");
  }
  return o;
}

const char *binary_op(int type)
{
  switch (type) {
  case PSL_OP_BEFORE_S: return "before!";
  case PSL_OP_BEFORE: return "before";
  case PSL_OP_BEFORE_S_INC: return "before!_";
  case PSL_OP_BEFORE_INC: return "before_";
  case PSL_OP_UNTIL_S: return "until!";
  case PSL_OP_UNTIL: return "until";
  case PSL_OP_UNTIL_S_INC: return "until!_";
  case PSL_OP_UNTIL_INC: return "until_";
  case PSL_OP_ABORT: return "abort";
  case PSL_OP_WEAK_UNTIL: return "W";
  case PSL_OP_VBAR_OR: return "||";
  case PSL_OP_MATCH_AND: return "&&";
  case PSL_OP_WORD_OR: return "or";
  case PSL_OP_HAT: return "^";
  case PSL_OP_EQUALS: return "==";
  default: return nullptr;
  }
}

}  // namespace

// The prefix forms of PSL (always, next, X, within, ...) bind more loosely
// than every operator of expressions: as the operand of one they are
// enclosed, or "always p | q" would read as always (p | q). Their own
// operands stand in parentheses or braces and are printed as at the top.
static bool printer_psl_print_prefix_form(PrinterBase_ptr self, node_ptr n,
                                          int priority);

static bool printer_psl_print_node(PrinterBase_ptr self, node_ptr n,
                                   int priority)
{
  switch (node_get_type(n)) {
  case PSL_OP_ALWAYS: case PSL_OP_NEVER: case PSL_OP_EVENTUALLY_S:
  case PSL_OP_WITHIN_S: case PSL_OP_WITHIN: case PSL_OP_WITHIN_S_INC: case PSL_OP_WITHIN_INC:
  case PSL_OP_WHILENOT_S: case PSL_OP_WHILENOT: case PSL_OP_WHILENOT_S_INC:
  case PSL_OP_WHILENOT_INC:
  case PSL_OP_NEXT_EVENT_ALL_S: case PSL_OP_NEXT_EVENT_ALL: case PSL_OP_NEXT_EVENT_SOME_S:
  case PSL_OP_NEXT_EVENT_SOME: case PSL_OP_NEXT_EVENT_S: case PSL_OP_NEXT_EVENT:
  case PSL_OP_NEXT_ALL_S: case PSL_OP_NEXT_SOME_S: case PSL_OP_NEXT_ALL: case PSL_OP_NEXT_SOME:
  case PSL_OP_NEXT_S: case PSL_OP_NEXT: case PSL_OP_X_S: case PSL_OP_X:
    if (priority > 0) {
      return printer_base_print_string(self, "(") &&
             printer_psl_print_prefix_form(self, n, 0) &&
             printer_base_print_string(self, ")");
    }
    return printer_psl_print_prefix_form(self, n, 0);
  default:
    break;
  }
  Out o{self, priority};
  const int type = node_get_type(n);
  node_ptr l = car(n);
  node_ptr r = cdr(n);

  switch (type) {
  case PSL_SERE_BLOCK:
  case PSL_SERE_SEQUENCE:
  case PSL_SERE_FUSE:
  case PSL_SERE_COMBINE:
  case PSL_SERE_REPEAT: return sere_braced(o, n).ok;
  case PSL_GROUP: return o.s("{").n(l).s("}").ok;
  case PSL_REPLICATED: return o.s("( ").n(l).s(" : ").n(r).s(" )").ok;
  case PSL_INFINITY: return o.s("inf").ok;
  case PSL_REPL_ALL:
  case PSL_REPL_ANY: {
    o.s(type == PSL_REPL_ALL ? "forall " : "forany ").n(l);
    node_ptr range = r != nullptr ? car(r) : nullptr;
    node_ptr values = r != nullptr ? cdr(r) : nullptr;
    if (range != nullptr) o.s(" [").n(range).s("]");
    o.s(" in ");
    if (values != nullptr && node_get_type(values) == BOOLEAN) return o.n(values).ok;
    return value_set(o.s("{"), values).s("}").ok;
  }
  case PSL_IMPL_OVERLAP:
  case PSL_IMPL_DIAMOND:
  case PSL_IMPL_NEXT: {
    const char *text = type == PSL_IMPL_OVERLAP   ? " |-> "
                       : type == PSL_IMPL_DIAMOND ? " <>-> "
                                                  : " |=> ";
    // A property after a sequence is written "{s}(p)": the only form the
    // reader takes, and it reads as the strong overlapping implication.
    if (type == PSL_IMPL_OVERLAP && r != nullptr && l != nullptr && !is_sere(cdr(l))) {
      return o.s("(").n(car(l)).s("(").n(cdr(l)).s("))").ok;
    }
    o.s("(").n(car(l)).s(text).n(cdr(l));
    if (r != nullptr) o.s("!");
    return o.s(")").ok;
  }
  // A unary operator: its only operand follows the sign.
  case PSL_OP_BITWISE_NOT: return o.s("(~ ").n(l).s(")").ok;
  case PSL_BOUNDS: return o.n(l).s(":").n(r).ok;
  // Enclosed: "?" binds more loosely than every operator around it, so
  // !(c ? a : b) written without them would read as (!c) ? a : b.
  case PSL_COND:
    return o.s("(").n(l != nullptr ? car(l) : nullptr).s(" ? ")
        .n(l != nullptr ? cdr(l) : nullptr).s(" : ").n(r).s(")").ok;
  case PSL_BIT_SELECT:
    return o.s("select(").n(l).s(", ").n(r != nullptr ? car(r) : nullptr).s(", ")
        .n(r != nullptr ? cdr(r) : nullptr).s(")").ok;
  // W is an operator of the bracketed form only, like U; as an operand
  // (of "!", say, which takes only a primary) the form is enclosed.
  case PSL_OP_WEAK_UNTIL: {
    Out operand{self, 0};
    if (priority > 0) operand.s("(");
    operand.s("[").n(l).s(" W ").n(r).s("]");
    if (priority > 0) operand.s(")");
    return operand.ok;
  }
  default: {
    const char *op = binary_op(type);
    if (op == nullptr) psl_error(self, "printer_psl_print_node: not supported type");
    // The operands are operands: a prefix form among them is enclosed.
    Out operand{self, priority > 0 ? priority : 1};
    return operand.s("(").n(l).s(" ").s(op).s(" ").n(r).s(")").ok;
  }
  }
}

static bool printer_psl_print_prefix_form(PrinterBase_ptr self, node_ptr n,
                                          int priority)
{
  Out o{self, priority};
  const int type = node_get_type(n);
  node_ptr l = car(n);
  node_ptr r = cdr(n);

  switch (type) {
  case PSL_OP_ALWAYS:
  case PSL_OP_NEVER:
  case PSL_OP_EVENTUALLY_S:
    o.s(type == PSL_OP_ALWAYS  ? "always "
        : type == PSL_OP_NEVER ? "never "
                               : "eventually! ");
    if (is_sere(l)) return o.n(l).ok;
    return o.s("(").n(l).s(")").ok;
  case PSL_OP_WITHIN_S:
  case PSL_OP_WITHIN:
  case PSL_OP_WITHIN_S_INC:
  case PSL_OP_WITHIN_INC: {
    static const char *const names[] = {"within!", "within", "within!_", "within_"};
    return o.s(names[type - PSL_OP_WITHIN_S]).s(" (").n(car(l)).s(", ").n(cdr(l))
        .s(") ").n(r).ok;
  }
  case PSL_OP_WHILENOT_S:
  case PSL_OP_WHILENOT:
  case PSL_OP_WHILENOT_S_INC:
  case PSL_OP_WHILENOT_INC: {
    static const char *const names[] = {"whilenot!", "whilenot", "whilenot!_", "whilenot_"};
    return o.s(names[type - PSL_OP_WHILENOT_S]).s(" (").n(l).s(") ").n(r).ok;
  }
  case PSL_OP_NEXT_EVENT_ALL_S:
  case PSL_OP_NEXT_EVENT_ALL:
  case PSL_OP_NEXT_EVENT_SOME_S:
  case PSL_OP_NEXT_EVENT_SOME: {
    static const char *const names[] = {"next_event_a!", "next_event_a", "next_event_e!",
                                        "next_event_e"};
    return o.s(names[type - PSL_OP_NEXT_EVENT_ALL_S]).s(" (").n(r != nullptr ? cdr(r) : nullptr)
        .s(")").s(" [").n(r != nullptr ? car(r) : nullptr).s("]").s(" (").n(l).s(")").ok;
  }
  case PSL_OP_NEXT_EVENT_S:
  case PSL_OP_NEXT_EVENT:
    o.s(type == PSL_OP_NEXT_EVENT_S ? "next_event!" : "next_event")
        .s(" (").n(r != nullptr ? cdr(r) : nullptr).s(")");
    if (r != nullptr && car(r) != nullptr) o.s(" [").n(car(r)).s("]");
    return o.s(" (").n(l).s(")").ok;
  case PSL_OP_NEXT_ALL_S:
  case PSL_OP_NEXT_SOME_S:
  case PSL_OP_NEXT_ALL:
  case PSL_OP_NEXT_SOME:
  case PSL_OP_NEXT_S:
  case PSL_OP_NEXT: {
    static const char *const names[] = {"next_a!", "next_e!", "next_a", "next_e", "next!", "next"};
    o.s(names[type - PSL_OP_NEXT_ALL_S]);
    if (r != nullptr && car(r) != nullptr) o.s(" [").n(car(r)).s("]");
    return o.s(" (").n(l).s(")").ok;
  }
  case PSL_OP_X_S:
  case PSL_OP_X:
    o.s(type == PSL_OP_X_S ? "X!" : "X");
    if (r != nullptr) o.s(" [").n(car(r)).s("] ");
    return o.s("(").n(l).s(")").ok;
  default:
    psl_error(self, "printer_psl_print_node: not supported type");
  }
}
