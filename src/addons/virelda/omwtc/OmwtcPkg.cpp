// Start and stop of the OMWTC package: the normaliser of the OMWTC kinds in
// the framework's master normaliser, so that equal sub-trees become one
// shared node before translation.
#include "addons/virelda/omwtc/omwtc.h"

#include "addons/virelda/omwtc/omwtcNodes.h"
#include "core/node/MasterNodeWalker.h"
#include "core/node/NodeWalker.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/normalizers/NormalizerBase_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

// Registers one walker with the framework's master normaliser that rebuilds nodes of the OMWTC
// kinds from their children upwards. Omwtc_Init and Omwtc_Quit both look it up by the name below,
// so starting or stopping twice does nothing, and both return at once if the environment has no
// master normaliser.
const char *const kNormalizer = "Virelda OMWTC Normalizer";

typedef struct NormalizerOmwtc_TAG {
  NormalizerBase __parent__;
} NormalizerOmwtc;

void normalizer_omwtc_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  normalizer_base_deinit(NORMALIZER_BASE(object));
  FREE(object);
}

// The children go back through the master normaliser, since a child may be of a kind that another
// walker handles. NodeMgr_find_node then returns the one node with this type and these children,
// which allows comparison by pointer.
node_ptr normalizer_omwtc_normalize_node(NormalizerBase_ptr self, node_ptr n)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodemgr = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  node_ptr right = normalizer_base_throw_normalize_node(self, cdr(n));
  node_ptr left = normalizer_base_throw_normalize_node(self, car(n));
  return NodeMgr_find_node(nodemgr, node_get_type(n), left, right);
}

NormalizerBase_ptr normalizer_omwtc_create(TamrixEnv_ptr env)
{
  NormalizerOmwtc *self = ALLOC(NormalizerOmwtc, 1);
  // The walker answers for OMWTC_NODE_COUNT kinds starting at OMWTC_NODE_FIRST; nodes of other
  // kinds are left to other walkers.
  normalizer_base_init(NORMALIZER_BASE(self), env, kNormalizer, OMWTC_NODE_FIRST, OMWTC_NODE_COUNT, false);
  OBJECT(self)->finalize = normalizer_omwtc_finalize;
  NORMALIZER_BASE(self)->normalize_node = normalizer_omwtc_normalize_node;
  node_walker_log_creation(NODE_WALKER(self));
  return NORMALIZER_BASE(self);
}

}  // namespace

void Omwtc_Init(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, ENV_NODE_NORMALIZER)) return;
  MasterNodeWalker_ptr master = MASTER_NODE_WALKER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
  if (MasterNodeWalker_get_walker(master, kNormalizer) == nullptr)
    MasterNodeWalker_register_walker(master, NODE_WALKER(normalizer_omwtc_create(env)));
}

void Omwtc_Quit(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, ENV_NODE_NORMALIZER)) return;
  MasterNodeWalker_ptr master = MASTER_NODE_WALKER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
  if (MasterNodeWalker_get_walker(master, kNormalizer) == nullptr) return;
  // The master no longer holds the walker after this call, so it is destroyed here.
  NodeWalker_ptr walker = MasterNodeWalker_unregister_walker(master, kNormalizer);
  if (walker != nullptr) NodeWalker_destroy(walker);
}
