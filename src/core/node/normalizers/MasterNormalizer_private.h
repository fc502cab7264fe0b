// The master normaliser record and its dispatch, for normaliser walkers.
#ifndef QORVY_CORE_NODE_NORMALIZERS_MASTERNORMALIZER_PRIVATE_H
#define QORVY_CORE_NODE_NORMALIZERS_MASTERNORMALIZER_PRIVATE_H

#include "core/node/MasterNodeWalker_private.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/utils/assoc.h"

typedef struct MasterNormalizer_TAG {
  MasterNodeWalker __parent__;
  hash_ptr cache;  // input node -> normal form, for one top-level call
} MasterNormalizer;

// Dispatch without emptying the cache (null when no walker handles n).
node_ptr master_normalizer_normalize_node(MasterNormalizer_ptr self,
                                          node_ptr n);

#endif
