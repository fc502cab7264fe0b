// Printer of contract-language nodes in the contract language; sub-nodes go
// through the master printer.
#include "addons/kesto/walkers/walkers.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/printers/PrinterBase_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

// Turns a contract-language node into text by one switch on its kind, writing keywords directly
// and sending child nodes back through the base printer. Output goes through a small chaining
// helper that remembers a failure, and that memory is the result of the print function. The
// right-hand side of a connection takes its own path, which writes the outermost operator without
// parentheses.
typedef struct PrinterKesto_TAG {
  PrinterBase __parent__;
} PrinterKesto;

namespace {

// Once a write fails, ok stays false and the later calls of the chain do nothing but return the
// helper, so long chains need no test between their parts.
struct Out {
  PrinterBase_ptr p;
  int priority;
  bool ok = true;
  Out &s(const char *text)
  {
    if (ok) ok = printer_base_print_string(p, text);
    return *this;
  }
  // Prints the child at the helper's own priority, which is 0 in this printer.
  Out &n(node_ptr child)
  {
    if (ok) ok = printer_base_throw_print_node(p, child, priority);
    return *this;
  }
  // Sets the priority for this one child, which is how an operand learns the strength of the
  // operator around it.
  Out &n(node_ptr child, int at)
  {
    if (ok) ok = printer_base_throw_print_node(p, child, at);
    return *this;
  }
};

// The framework's printer always encloses the Boolean and binary temporal
// operators; a connection's right-hand side stands alone, so its outermost
// operator is written bare (operands keep that operator's priority).
void print_statement_formula(Out &o, node_ptr f)
{
  // Stays null for a kind outside the table, which marks the formula as one to print whole.
  const char *text = nullptr;
  int q = 0;
  switch (node_get_type(f)) {
    case AND: text = "&"; q = 6; break;
    case OR: text = "|"; q = 5; break;
    case IMPLIES: text = "->"; q = 4; break;
    case IFF: text = "<->"; q = 4; break;
    case XOR: text = "xor"; q = 4; break;
    case XNOR: text = "xnor"; q = 4; break;
    case S: text = "S"; q = 8; break;
    case U: text = "U"; q = 8; break;
    case T: text = "T"; q = 8; break;
    case V: text = "V"; q = 8; break;
    default: break;
  }
  // The infix form needs both operands, so an operator lacking one is also handed over whole.
  if (text == nullptr || car(f) == nullptr || cdr(f) == nullptr) {
    o.n(f);
    return;
  }
  // For (a | b) & c the operator is AND with q = 6: the OR is printed at priority 6, then " & ",
  // then c at 6. The text is (a | b) & c, with no pair of parentheses around the whole.
  o.n(car(f), q).s(" ").s(text).s(" ").n(cdr(f), q);
}

}  // namespace

static void printer_kesto_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  printer_base_deinit(PRINTER_BASE(object));
  FREE(object);
}

static bool printer_kesto_print_node(PrinterBase_ptr self, node_ptr n, int priority)
{
  // Declarations stand alone: their parts print without enclosing parentheses.
  (void)priority;
  Out o{self, 0};
  switch (node_get_type(n)) {
    // The right child is a pair of the declaration list and the refinement. Either may be null,
    // and its heading is then left out too.
    case 7551: {
      o.s("COMPONENT ").n(car(n)).s("\n");
      node_ptr decls = car(cdr(n));
      node_ptr refinement = cdr(cdr(n));
      if (decls != nullptr) {
        o.s("INTERFACE\n");
        for (node_ptr l = decls; l != nullptr; l = cdr(l)) o.n(car(l)).s("\n");
      }
      if (refinement != nullptr) o.s("REFINEMENT\n").n(car(refinement)).s("\n");
      o.s("\n");
      break;
    }
    case 7552: o.s("PORT ").n(car(n)).s(" : ").n(cdr(n)).s(";"); break;
    case 7553: o.s("PARAMETER \n").n(car(n)).n(cdr(n)).s(";"); break;
    case 7554: o.s("TIMER \n").n(car(n)).n(cdr(n)).s(";"); break;
    case 7555: o.s("DELAY \n").n(car(n)).n(cdr(n)).s(";"); break;
    // The name is on the left; the right child pairs the assumption with the guarantee.
    case 7556:
      o.s("CONTRACT ").n(car(n)).s("\nassume : ").n(car(cdr(n))).s(";\nguarantee : ");
      o.n(cdr(cdr(n))).s(";");
      break;
    case 7557: o.s("SUB ").n(car(n)).s(" : ").n(cdr(n)).s(";"); break;
    case 7558:
      o.s("CONNECTION ").n(car(n)).s(" := ");
      print_statement_formula(o, cdr(n));
      o.s(";");
      break;
    case 7559: o.s("REFINE \n").n(car(n)).n(cdr(n)).s(";"); break;
    case 7560: o.s("change \n").n(car(n)); break;
    case 7561: o.s("PROVIDED ").n(car(n)); break;
    case 7562: o.s("REQUIRED ").n(car(n)); break;
    // The right child pairs the argument list with what follows the colon. A comma is written only
    // if another argument comes after, so three arguments give two commas and an empty list gives
    // "()".
    case 7563: {
      o.s("OPERATION PORT ").n(car(n)).s("(");
      for (node_ptr l = car(cdr(n)); l != nullptr; l = cdr(l)) {
        o.n(car(l));
        if (cdr(l) != nullptr) o.s(" , ");
      }
      o.s(") : ").n(cdr(cdr(n))).s(";");
      break;
    }
    case 7564: o.s("void"); break;
    // Direction 2 prints IN, 3 prints OUT, and 4 prints the right child with no keyword.
    case 7565:
      switch (node_get_int(n)) {
        case 2: o.s("IN "); break;
        case 3: o.s("OUT "); break;
        case 4: break;
        default: error_unreachable_code();  // no reader builds another direction
      }
      o.n(cdr(n));
      break;
    case 7566: o.s("CONSTRAINT\n").n(car(n)); break;
    case 7567:
      o.s("system ");
      if (car(n) != nullptr) o.n(car(n));
      break;
    case 7568: o.n(car(n)); break;
    case 7569: o.s("ASYNC ").n(car(n)); break;
    case 7570: o.s("@requires discrete-time"); break;
    case 7571: o.s("@requires hybrid-time"); break;
    // Kind 7550 lies in the range given at creation but has no case above, so it ends here as an
    // internal error.
    default: {
      TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                              "%s: unsupported type = %d", "printer_kesto_print_node",
                              node_get_type(n));
    }
  }
  return o.ok;
}

PrinterKesto_ptr PrinterKesto_create(TamrixEnv_ptr env)
{
  PrinterKesto_ptr self = ALLOC(PrinterKesto, 1);
  printer_base_init(PRINTER_BASE(self), env, "KESTO_PRINTER", KESTO_NODE_FIRST, KESTO_NODE_COUNT,
                    false);
  OBJECT(self)->finalize = printer_kesto_finalize;
  PRINTER_BASE(self)->print_node = printer_kesto_print_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

void PrinterKesto_destroy(PrinterKesto_ptr printer) { Object_destroy(OBJECT(printer), nullptr); }
