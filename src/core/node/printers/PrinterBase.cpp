// Printer walkers: node transformations before printing, and the services
// for writing text, printing children and indenting.
#include "core/node/printers/PrinterBase.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/printers/MasterPrinter_private.h"
#include "core/node/printers/PrinterBase_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"

// Gives printers their common frame: the public entry runs the walker's node transformations and
// then calls the print_node pointer that a concrete printer has set. A child goes to the same
// printer if it covers the node, otherwise to the master, which searches its walkers. Text and
// indentation requests are handed to the master, so this code holds no output state of its own.
static void printer_base_finalize(Object_ptr object, void *dummy);

PrinterBase_ptr PrinterBase_create(TamrixEnv_ptr env, const char *name,
                                   int low, size_t num)
{
  PrinterBase_ptr self = ALLOC(PrinterBase, 1);
  printer_base_init(self, env, name, low, num, false);
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

void PrinterBase_destroy(PrinterBase_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

bool PrinterBase_print_node(PrinterBase_ptr self, node_ptr n, int priority)
{
  // Doing this here and not in print_node means that children are transformed too, whether this
  // printer or another walker of the master takes them.
  n = node_walker_run_transformations(NODE_WALKER(self), n);
  return self->print_node(self, n, priority);
}

void printer_base_init(PrinterBase_ptr self, TamrixEnv_ptr env,
                       const char *name, int low, size_t num,
                       bool can_handle_null)
{
  node_walker_init(NODE_WALKER(self), env, name, low, num, can_handle_null);
  // Both pointers set here are defaults. A concrete printer must replace them after this call,
  // since a later call would put the defaults back.
  OBJECT(self)->finalize = printer_base_finalize;
  ((PrinterBase *)self)->print_node = printer_base_print_node;
}

void printer_base_deinit(PrinterBase_ptr self)
{
  node_walker_deinit(NODE_WALKER(self));
}

static void printer_base_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  PrinterBase_ptr self = (PrinterBase_ptr)object;
  printer_base_deinit(self);
  FREE(self);
}

bool printer_base_print_node(PrinterBase_ptr self, node_ptr n, int priority)
{
  (void)n;
  (void)priority;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  ErrorMgr_internal_error(
      ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
      "PrinterBase: Pure virtual method print_node not implemented\n");
}

static MasterPrinter_ptr printer_master(PrinterBase_ptr self)
{
  // The master is null while the printer is unregistered, so writing text and indenting need a
  // registered printer.
  return MASTER_PRINTER(NODE_WALKER(self)->master);
}

bool printer_base_print_string(PrinterBase_ptr self, const char *str)
{
  return MasterPrinter_print_string(printer_master(self), str);
}

bool printer_base_throw_print_node(PrinterBase_ptr self, node_ptr n,
                                   int priority)
{
  if (NodeWalker_can_handle(NODE_WALKER(self), n)) {
    return PrinterBase_print_node(self, n, priority);
  }
  MasterPrinter_ptr master = printer_master(self);
  // An unregistered printer has no one to pass foreign nodes to.
  if (master == nullptr) return true;
  return master_printer_print_node(master, n, priority);
}

void printer_base_print_indent(PrinterBase_ptr self)
{
  master_printer_indent(printer_master(self));
}

void printer_base_print_deindent(PrinterBase_ptr self)
{
  master_printer_deindent(printer_master(self));
}
