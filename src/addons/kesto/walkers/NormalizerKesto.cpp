// Normaliser of contract-language nodes: shared nodes of normalised children.
#include "addons/kesto/walkers/walkers.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/normalizers/NormalizerBase_private.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

// Rebuilds a node from its normalised children and asks the node manager for the node of the same
// type over them, so equal inputs end in one shared node. The walker covers kinds 7550 to 7571,
// and its name is supplied by whoever creates it.
typedef struct NormalizerKesto_TAG {
  NormalizerBase __parent__;
} NormalizerKesto;

static void normalizer_kesto_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  normalizer_base_deinit(NORMALIZER_BASE(object));
  FREE(object);
}

static node_ptr normalizer_kesto_normalize_node(NormalizerBase_ptr self, node_ptr n)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodemgr = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  node_ptr right = normalizer_base_throw_normalize_node(self, cdr(n));
  // A directed port's left child is its direction number.
  node_ptr left = node_get_type(n) == 7565 ? car(n) : normalizer_base_throw_normalize_node(self, car(n));
  // The type is kept, and for a directed port the number goes back in unchanged, so a port with
  // direction 2 and one with direction 3 stay distinct nodes even over the same right child.
  return NodeMgr_find_node(nodemgr, node_get_type(n), left, right);
}

NormalizerKesto_ptr NormalizerKesto_create(TamrixEnv_ptr env, const char *name)
{
  NormalizerKesto_ptr self = ALLOC(NormalizerKesto, 1);
  normalizer_base_init(NORMALIZER_BASE(self), env, name, KESTO_NODE_FIRST, KESTO_NODE_COUNT,
                       false);
  OBJECT(self)->finalize = normalizer_kesto_finalize;
  NORMALIZER_BASE(self)->normalize_node = normalizer_kesto_normalize_node;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}
