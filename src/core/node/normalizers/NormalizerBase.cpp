// Normaliser walkers: the cached entry point and the service that hands a
// child to the walker that handles it.
#include "core/node/normalizers/NormalizerBase.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/normalizers/MasterNormalizer_private.h"
#include "core/node/normalizers/NormalizerBase_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"

// Provides the base record of the normaliser walkers and the two routes by which a node reaches a
// walker's normalize_node. The public entry consults the master's cache around the method, and the
// child service picks this walker or asks the master to dispatch. Concrete normalisers call the
// init function first and then install their own finalize and normalize_node over the defaults set
// there.
static void normalizer_base_finalize(Object_ptr object, void *dummy);

NormalizerBase_ptr NormalizerBase_create(TamrixEnv_ptr env, const char *name,
                                         int low, size_t num)
{
  NormalizerBase_ptr self = ALLOC(NormalizerBase, 1);
  normalizer_base_init(self, env, name, low, num, true);
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}

void NormalizerBase_destroy(NormalizerBase_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

node_ptr NormalizerBase_normalize_node(NormalizerBase_ptr self, node_ptr n)
{
  MasterNormalizer_ptr master =
      MASTER_NORMALIZER(NODE_WALKER(self)->master);
  // A null node or a walker without a master bypasses the cache.
  if (n == nullptr || master == nullptr) return self->normalize_node(self, n);

  node_ptr res = MasterNormalizer_lookup_cache(master, n);
  // A null result looks the same as a missing entry, so such a node is normalised again each time
  // it is met.
  if (res != nullptr) return res;
  res = self->normalize_node(self, n);
  MasterNormalizer_insert_cache(master, n, res);
  return res;
}

void normalizer_base_init(NormalizerBase_ptr self, TamrixEnv_ptr env,
                          const char *name, int low, size_t num,
                          bool can_handle_null)
{
  node_walker_init(NODE_WALKER(self), env, name, low, num, can_handle_null);
  OBJECT(self)->finalize = normalizer_base_finalize;
  self->normalize_node = normalizer_base_normalize_node;
}

// Releases only what the walker base holds; the finalizer frees the record afterwards.
void normalizer_base_deinit(NormalizerBase_ptr self)
{
  node_walker_deinit(NODE_WALKER(self));
}

static void normalizer_base_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  normalizer_base_deinit(NORMALIZER_BASE(object));
  FREE(object);
}

node_ptr normalizer_base_normalize_node(NormalizerBase_ptr self, node_ptr n)
{
  (void)n;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  ErrorMgr_internal_error(
      ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
      "NormalizerBase: Pure virtual method normalize_node not implemented\n");
}

node_ptr normalizer_base_throw_normalize_node(NormalizerBase_ptr self,
                                              node_ptr n)
{
  // Going through the cached entry lets a subexpression shared by several parents be rebuilt once.
  if (NodeWalker_can_handle(NODE_WALKER(self), n)) {
    return NormalizerBase_normalize_node(self, n);
  }
  MasterNormalizer_ptr master =
      MASTER_NORMALIZER(NODE_WALKER(self)->master);
  if (master == nullptr) return nullptr;
  // The public MasterNormalizer_normalize_node would empty the cache in the middle of the
  // traversal, so the inner dispatch is used. It gives null when no walker takes n.
  return master_normalizer_normalize_node(master, n);
}
