// The master normaliser: dispatch to the normaliser walkers and the cache
// that normalises every node once per top-level call.
#include "core/node/normalizers/MasterNormalizer.h"

#include "core/node/normalizers/MasterNormalizer_private.h"
#include "core/node/normalizers/NormalizerBase.h"
#include "core/utils/utils.h"
#include "core/node/node.h"

static void master_normalizer_finalize(Object_ptr object, void *dummy);

// Entries beyond which the cache of a finished call is replaced instead of
// cleared (a table of this size has grown past its initial bins).
static const int kCacheKeptEntries = 1024;

MasterNormalizer_ptr MasterNormalizer_create(TamrixEnv_ptr env)
{
  MasterNormalizer_ptr self = ALLOC(MasterNormalizer, 1);
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  self->cache = new_assoc();
  OBJECT(self)->finalize = master_normalizer_finalize;
  return self;
}

void MasterNormalizer_destroy(MasterNormalizer_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

static void master_normalizer_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  MasterNormalizer_ptr self = (MasterNormalizer_ptr)object;
  free_assoc(self->cache);
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
  FREE(self);
}

node_ptr master_normalizer_normalize_node(MasterNormalizer_ptr self,
                                          node_ptr n)
{
  NodeList_ptr walkers = MASTER_NODE_WALKER(self)->walkers;
  for (ListIter_ptr it = NodeList_get_first_iter(walkers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    NodeWalker_ptr w = NODE_WALKER(NodeList_get_elem_at(walkers, it));
    if (NodeWalker_can_handle(w, n)) {
      return NormalizerBase_normalize_node(NORMALIZER_BASE(w), n);
    }
  }
  return nullptr;
}

node_ptr MasterNormalizer_normalize_node(MasterNormalizer_ptr self, node_ptr n)
{
  node_ptr res = master_normalizer_normalize_node(self, n);
  // Clearing walks every bin, and a table keeps the bins it grew to: after
  // a large expression, a fresh table keeps the many small calls that
  // follow (one per identifier, say) from paying for its size.
  if (st_count(self->cache) > kCacheKeptEntries) {
    free_assoc(self->cache);
    self->cache = new_assoc();
  }
  else if (st_count(self->cache) > 0) {
    clear_assoc(self->cache);
  }
  return res;
}

node_ptr MasterNormalizer_lookup_cache(MasterNormalizer_ptr self, node_ptr n)
{
  return NODE_PTR(find_assoc(self->cache, n));
}

void MasterNormalizer_insert_cache(MasterNormalizer_ptr self, node_ptr n,
                                   node_ptr res)
{
  insert_assoc(self->cache, n, res);
}
