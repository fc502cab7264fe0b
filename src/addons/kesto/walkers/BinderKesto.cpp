// Printer and normaliser of the quantifier kinds that the contract reader
// takes from the requirements language (for all, there exists, the two
// binders and the unbounded range end). The requirements add-on owns these
// kinds; when its walkers are not registered, these stand in, so that a
// contract formula with a quantifier still prints as text the contract
// reader reads back, and normalises into shared nodes. The texts are the
// requirements printer's.
#include "addons/kesto/walkers/walkers.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/node/normalizers/NormalizerBase_private.h"
#include "core/node/printers/PrinterBase_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"

typedef struct PrinterKestoBinder_TAG {
  PrinterBase __parent__;
} PrinterKestoBinder;

typedef struct NormalizerKestoBinder_TAG {
  NormalizerBase __parent__;
} NormalizerKestoBinder;

namespace {

struct Out {
  PrinterBase_ptr p;
  bool ok = true;
  Out &s(const char *text)
  {
    if (ok) ok = printer_base_print_string(p, text);
    return *this;
  }
  Out &n(node_ptr child)
  {
    if (ok) ok = printer_base_throw_print_node(p, child, 0);
    return *this;
  }
};

}  // namespace

static void printer_kesto_binder_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  printer_base_deinit(PRINTER_BASE(object));
  FREE(object);
}

static bool printer_kesto_binder_print_node(PrinterBase_ptr self, node_ptr n, int priority)
{
  Out o{self};
  const int type = node_get_type(n);
  // A quantifier is a formula, not a term: as an operand it is enclosed.
  const bool enclose = priority > 0 && (type == PENNOX_FORALL || type == PENNOX_EXISTS);
  if (enclose) o.s("(");
  switch (type) {
    case PENNOX_FORALL: o.s("for all ").n(car(n)).s(" ( ").n(cdr(n)).s(" ) "); break;
    case PENNOX_EXISTS: o.s("there exists ").n(car(n)).s(" ( ").n(cdr(n)).s(" ) "); break;
    case PENNOX_IN: o.n(car(n)).s(" in ").n(cdr(n)); break;
    case PENNOX_OF_TYPE: o.n(car(n)).s(" of type ").n(cdr(n)); break;
    case PENNOX_STAR: o.s("*"); break;
    default: {
      TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                              "%s: unsupported type = %d", "printer_kesto_binder_print_node", type);
    }
  }
  if (enclose) o.s(")");
  return o.ok;
}

static void normalizer_kesto_binder_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  normalizer_base_deinit(NORMALIZER_BASE(object));
  FREE(object);
}

static node_ptr normalizer_kesto_binder_normalize_node(NormalizerBase_ptr self, node_ptr n)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodemgr = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  node_ptr right = normalizer_base_throw_normalize_node(self, cdr(n));
  node_ptr left = normalizer_base_throw_normalize_node(self, car(n));
  return NodeMgr_find_node(nodemgr, node_get_type(n), left, right);
}

PrinterKestoBinder_ptr PrinterKestoBinder_create(TamrixEnv_ptr env)
{
  PrinterKestoBinder_ptr self = ALLOC(PrinterKestoBinder, 1);
  printer_base_init(PRINTER_BASE(self), env, KESTO_BINDER_PRINTER, KESTO_BINDER_FIRST, KESTO_BINDER_COUNT, false);
  OBJECT(self)->finalize = printer_kesto_binder_finalize;
  PRINTER_BASE(self)->print_node = printer_kesto_binder_print_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

NormalizerKestoBinder_ptr NormalizerKestoBinder_create(TamrixEnv_ptr env)
{
  NormalizerKestoBinder_ptr self = ALLOC(NormalizerKestoBinder, 1);
  normalizer_base_init(NORMALIZER_BASE(self), env, KESTO_BINDER_NORMALIZER, KESTO_BINDER_FIRST,
                       KESTO_BINDER_COUNT, false);
  OBJECT(self)->finalize = normalizer_kesto_binder_finalize;
  NORMALIZER_BASE(self)->normalize_node = normalizer_kesto_binder_normalize_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}
