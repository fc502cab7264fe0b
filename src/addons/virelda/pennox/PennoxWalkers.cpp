// Printer and normaliser of the Pennox node kinds; operands of other kinds go
// back through the master walkers.
#include "addons/virelda/pennox/pennoxInt.h"

#include "addons/virelda/pennox/pennoxNodes.h"
#include "core/node/normalizers/NormalizerBase_private.h"
#include "core/node/printers/PrinterBase_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

// The base must stay the first member: the same pointer is used as PrinterPennox, PrinterBase and
// Object.
typedef struct PrinterPennox_TAG {
  PrinterBase __parent__;
} PrinterPennox;

typedef struct NormalizerPennox_TAG {
  NormalizerBase __parent__;
} NormalizerPennox;

// Reached through the object's finalize slot. The base part is taken down before the memory that
// holds it is freed.
static void printer_pennox_finalize(Object_ptr object, void *)
{
  printer_base_deinit(PRINTER_BASE(object));
  FREE(object);
}

static ErrorMgr_ptr walker_errors(void *self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

// Each case is a chain of && that stops at the first piece that fails to print and hands the
// failure back to the caller. Operands go through the base's throwing print call, so they may be
// of kinds this printer does not handle. Sections test their operands for null because a section
// can be empty.
static bool printer_pennox_print_node(PrinterBase_ptr self, node_ptr n, int)
{
  auto s = [&](const char *text) { return printer_base_print_string(self, text); };
  auto p = [&](node_ptr x) { return printer_base_throw_print_node(self, x, 0); };
  node_ptr l = car(n), r = cdr(n);
  switch (node_get_type(n)) {
    case PENNOX_SPEC: ErrorMgr_rpterr(walker_errors(self), "Unexpected printing of PENNOX_SPEC symbol");
    case PENNOX_CLASS: return s("CLASS ") && p(l) && s("\n") && (r == nullptr || p(r));
    case PENNOX_SCENARIO: return s("SCENARIO\n") && (l == nullptr || p(l)) && (r == nullptr || p(r));
    case PENNOX_OBJECT: return l == nullptr ? s("OBJECT") : s("OBJECT\n") && p(l);
    case PENNOX_ATTRIBUTE: return s("ATTRIBUTE\n") && (l == nullptr || p(l));
    case PENNOX_FROZENATTRIBUTE: return s("FROZENATTRIBUTE\n") && (l == nullptr || p(l));
    case PENNOX_CONSTRAINT: return s("CONSTRAINT\n") && (l == nullptr || p(l));
    case PENNOX_FORALL: return s("for all ") && p(l) && s(" ( ") && p(r) && s(" ) ");
    case PENNOX_EXISTS: return s("there exists ") && p(l) && s(" ( ") && p(r) && s(" ) ");
    case PENNOX_IN: return p(l) && s(" in ") && p(r);
    case PENNOX_OF_TYPE: return p(l) && s(" of type ") && p(r);
    case PENNOX_TYPED_OBJECT: return s(" (") && p(l) && s(")") && p(r);
    case PENNOX_CLASS_OF: return s("(class of ") && p(l) && s(" is ") && p(r) && s(") ");
    case PENNOX_STAR: return s("*");
    // Instantiation makes its variable names from the printed form of these nodes, so a change of
    // this text changes the names in the resulting HRELTL problem.
    case PENNOX_APPLY: return p(l) && s("(") && p(r) && s(")");
    default:
      ErrorMgr_internal_error(walker_errors(self), "printer_pennox_print_node: unsupported type = %d",
                              node_get_type(n));
  }
}

// Registers for PENNOX_NODE_COUNT kinds starting at PENNOX_NODE_FIRST. A kind added to that
// interval needs its own case in printer_pennox_print_node, or printing it ends in an internal
// error.
PrinterPennox_ptr PrinterPennox_create(TamrixEnv_ptr env, const char *name)
{
  PrinterPennox_ptr self = ALLOC(PrinterPennox, 1);
  printer_base_init(PRINTER_BASE(self), env, name, PENNOX_NODE_FIRST, PENNOX_NODE_COUNT, false);
  OBJECT(self)->finalize = printer_pennox_finalize;
  PRINTER_BASE(self)->print_node = printer_pennox_print_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

static void normalizer_pennox_finalize(Object_ptr object, void *)
{
  normalizer_base_deinit(NORMALIZER_BASE(object));
  FREE(object);
}

// Treats all Pennox kinds alike: both operands are normalised through the base, which accepts
// other kinds too, and the node is rebuilt with its own kind. NodeMgr_find_node returns the shared
// node, so terms whose operands normalise to the same nodes become the same pointer.
static node_ptr normalizer_pennox_normalize_node(NormalizerBase_ptr self, node_ptr n)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodemgr = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  node_ptr right = normalizer_base_throw_normalize_node(self, cdr(n));
  node_ptr left = normalizer_base_throw_normalize_node(self, car(n));
  return NodeMgr_find_node(nodemgr, node_get_type(n), left, right);
}

// Covers the same interval of kinds as the printer. A new kind needs no extra code here as long as
// both its operands are nodes.
NormalizerPennox_ptr NormalizerPennox_create(TamrixEnv_ptr env, const char *name)
{
  NormalizerPennox_ptr self = ALLOC(NormalizerPennox, 1);
  normalizer_base_init(NORMALIZER_BASE(self), env, name, PENNOX_NODE_FIRST, PENNOX_NODE_COUNT, false);
  OBJECT(self)->finalize = normalizer_pennox_finalize;
  NORMALIZER_BASE(self)->normalize_node = normalizer_pennox_normalize_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}
