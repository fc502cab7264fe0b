// The indenting model-language printer: case expressions laid out over
// lines indented to the column after "case"; everything else as the plain
// expression printer.
#include "core/node/printers/PrinterIWffCore.h"

#include "core/node/printers/PrinterWffCore_private.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

// Lays out CASE and IFTHENELSE nodes as a block from "case" to "esac" and hands other nodes to the
// plain expression printer it extends. The branches come from that printer's shared helper, which
// also returns the remaining default expression. The block pushes one indentation level on the
// master's stack and pops it before the closing line.
typedef struct PrinterIWffCore_TAG {
  PrinterWffCore __parent__;
} PrinterIWffCore;

static void printer_iwff_core_finalize(Object_ptr object, void *dummy);
static bool printer_iwff_core_print_node(PrinterBase_ptr self, node_ptr n,
                                         int priority);

PrinterIWffCore_ptr PrinterIWffCore_create(TamrixEnv_ptr env, const char *name)
{
  PrinterIWffCore_ptr self = ALLOC(PrinterIWffCore, 1);
  printer_wff_core_init((PrinterWffCore_ptr)self, env, name, NODE_CORE_FIRST,
                        NODE_CORE_COUNT);
  OBJECT(self)->finalize = printer_iwff_core_finalize;
  PRINTER_BASE(self)->print_node = printer_iwff_core_print_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

void PrinterIWffCore_destroy(PrinterIWffCore_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

static void printer_iwff_core_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  printer_wff_core_deinit((PrinterWffCore_ptr)object);
  FREE(object);
}

static bool printer_iwff_core_print_node(PrinterBase_ptr self, node_ptr n,
                                         int priority)
{
  // Null and NODE_NO_VALUE are sorted out first, so that node_get_type is applied only to real
  // nodes.
  if (n == nullptr || n == NODE_NO_VALUE ||
      (node_get_type(n) != CASE && node_get_type(n) != IFTHENELSE)) {
    return printer_wff_core_print_node(self, n, priority);
  }

  bool ok = printer_base_print_string(self, "case");
  // Later newlines return to the column just after "case".
  printer_base_print_indent(self);
  ok = ok && printer_base_print_string(self, "\n");
  node_ptr rest = nullptr;
  ok = ok && printer_wff_core_print_case_branches(self, n, &rest);
  // A FAILURE default is left out of the text; any other remainder, null included, becomes the
  // final TRUE branch.
  if (ok && (rest == nullptr || node_get_type(rest) != FAILURE)) {
    ok = printer_base_print_string(self, "TRUE : ") &&
         printer_base_throw_print_node(self, rest, 0) &&
         printer_base_print_string(self, ";");
  }
  // Popping does not depend on ok, so the stack stays balanced after a failed write. It precedes
  // the newline so that "esac" returns to the outer indentation: with "case" at column 0 and an
  // empty stack, branches start at column 4 and "esac" at 0.
  printer_base_print_deindent(self);
  ok = ok && printer_base_print_string(self, "\n");
  return ok && printer_base_print_string(self, "esac");
}
