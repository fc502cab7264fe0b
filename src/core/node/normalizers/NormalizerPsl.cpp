// The PSL normaliser: rebuilds PSL nodes out of shared nodes; every PSL
// code has node children, core sub-expressions go back to the master.
#include "core/node/normalizers/NormalizerPsl.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/normalizers/NormalizerBase_private.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

// Normalizes a PSL node bottom-up: both children are normalized first, then a node of the same
// type is looked up in the environment's node manager with the results. Creation plugs a normalize
// method and a finalizer into the base record, and the base part is the only state held.
// Destroying the object reaches the finalizer, which undoes the base setup before freeing the
// record.
typedef struct NormalizerPsl_TAG {
  NormalizerBase __parent__;
} NormalizerPsl;

static void normalizer_psl_finalize(Object_ptr object, void *dummy);
static node_ptr normalizer_psl_normalize_node(NormalizerBase_ptr self,
                                              node_ptr n);

NormalizerPsl_ptr NormalizerPsl_create(TamrixEnv_ptr env, const char *name)
{
  NormalizerPsl_ptr self = ALLOC(NormalizerPsl, 1);
  normalizer_base_init(NORMALIZER_BASE(self), env, name, NODE_PSL_FIRST,
                       NODE_PSL_COUNT, true);
  OBJECT(self)->finalize = normalizer_psl_finalize;
  NORMALIZER_BASE(self)->normalize_node = normalizer_psl_normalize_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

void NormalizerPsl_destroy(NormalizerPsl_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

static void normalizer_psl_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  normalizer_base_deinit(NORMALIZER_BASE(object));
  FREE(object);
}

static node_ptr normalizer_psl_normalize_node(NormalizerBase_ptr self,
                                              node_ptr n)
{
  // A missing child stays null, which also ends the recursion.
  if (n == nullptr) return nullptr;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodemgr = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  // Children go through the base service, not straight back here, because a child may have a core
  // type that this walker does not cover.
  node_ptr right = normalizer_base_throw_normalize_node(self, cdr(n));
  node_ptr left = normalizer_base_throw_normalize_node(self, car(n));
  return NodeMgr_find_node(nodemgr, node_get_type(n), left, right);
}
