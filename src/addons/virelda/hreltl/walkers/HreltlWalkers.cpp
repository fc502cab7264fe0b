// Printer and normaliser of the HRELTL node kinds; operands of other kinds go
// back through the master walkers.
#include "addons/virelda/hreltl/walkers/walkers.h"

#include "addons/virelda/hreltl/hreltlNodes.h"
#include "core/node/normalizers/NormalizerBase_private.h"
#include "core/node/printers/PrinterBase_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

// Gives the framework's printing and normalising walkers their handlers for the HRELTL node kinds.
// Both classes embed their base as the first member and register the same kind range, starting at
// HRELTL_NODE_FIRST; the constructors then fill in the virtual slots. Each handler deals with one
// node and sends its children back through the base, so mixed trees pass from walker to walker. A
// kind added to the range needs its own case in the printer, while the normaliser treats every
// kind alike.
typedef struct PrinterHreltl_TAG {
  PrinterBase __parent__;
} PrinterHreltl;

typedef struct NormalizerHreltl_TAG {
  NormalizerBase __parent__;
} NormalizerHreltl;

static void printer_hreltl_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  printer_base_deinit(PRINTER_BASE(object));
  FREE(object);
}

static bool printer_hreltl_print_node(PrinterBase_ptr self, node_ptr n, int priority)
{
  (void)priority;
  // Prints opening text, operand and closing text, stopping with false at the first part that
  // fails. The operand starts at priority 0 because the text around it already delimits it. For
  // example, a derivative of x comes out as "der(x) ", with the trailing blank.
  auto wrapped = [&](const char *open, const char *close) {
    return printer_base_print_string(self, open) &&
           printer_base_throw_print_node(self, car(n), 0) &&
           printer_base_print_string(self, close);
  };
  switch (node_get_type(n)) {
    case HRELTL_EVENT: return printer_base_print_string(self, "event");
    case HRELTL_STEP: return printer_base_print_string(self, "STEP");
    case HRELTL_EVOL: return printer_base_print_string(self, "EVOL");
    case HRELTL_DER: return wrapped("der(", ") ");
    case HRELTL_CONSTRAINT: return wrapped("CONSTRAINT\n", "\n");
    case HRELTL_TIME_UNTIL: return wrapped("time_until(", ") ");
    case HRELTL_CONSTANT: return printer_base_print_string(self, "constant");
    case HRELTL_INT_SYMBOLIC_ENUM: return printer_base_print_string(self, "int_symbolic_enum_type");
    case HRELTL_PURE_SYMBOL_ENUM: return printer_base_print_string(self, "pure_symbol_enum_type");
    // Reached by a kind that lies in the registered range but has no case above.
    default: {
      TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                              "%s: unsupported type = %d", "printer_hreltl_print_node",
                              node_get_type(n));
    }
  }
}

PrinterHreltl_ptr PrinterHreltl_create(TamrixEnv_ptr env, const char *name)
{
  PrinterHreltl_ptr self = ALLOC(PrinterHreltl, 1);
  printer_base_init(PRINTER_BASE(self), env, name, HRELTL_NODE_FIRST, HRELTL_NODE_COUNT, false);
  OBJECT(self)->finalize = printer_hreltl_finalize;
  PRINTER_BASE(self)->print_node = printer_hreltl_print_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

static void normalizer_hreltl_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  // The base part lives inside the object, so it must be taken down before the memory is freed.
  normalizer_base_deinit(NORMALIZER_BASE(object));
  FREE(object);
}

// Works bottom-up: both children are normalised first, then the node manager is asked for the node
// of the same kind over them. Looking the node up instead of building a new one makes equal
// expressions end as the same pointer, which tables keyed by normalised nodes depend on.
static node_ptr normalizer_hreltl_normalize_node(NormalizerBase_ptr self, node_ptr n)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodemgr = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  node_ptr right = normalizer_base_throw_normalize_node(self, cdr(n));
  node_ptr left = normalizer_base_throw_normalize_node(self, car(n));
  return NodeMgr_find_node(nodemgr, node_get_type(n), left, right);
}

NormalizerHreltl_ptr NormalizerHreltl_create(TamrixEnv_ptr env, const char *name)
{
  NormalizerHreltl_ptr self = ALLOC(NormalizerHreltl, 1);
  normalizer_base_init(NORMALIZER_BASE(self), env, name, HRELTL_NODE_FIRST, HRELTL_NODE_COUNT,
                       false);
  OBJECT(self)->finalize = normalizer_hreltl_finalize;
  NORMALIZER_BASE(self)->normalize_node = normalizer_hreltl_normalize_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}
