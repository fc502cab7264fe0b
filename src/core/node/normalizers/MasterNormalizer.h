// Master normaliser: rebuilds expressions out of shared nodes through the
// registered normaliser walkers, so that equal expressions become one record.
#ifndef QORVY_CORE_NODE_NORMALIZERS_MASTERNORMALIZER_H
#define QORVY_CORE_NODE_NORMALIZERS_MASTERNORMALIZER_H

#include "core/node/MasterNodeWalker.h"

typedef struct MasterNormalizer_TAG *MasterNormalizer_ptr;

#define MASTER_NORMALIZER(x) ((MasterNormalizer_ptr)(x))

#define ENV_NODE_NORMALIZER "++_normalizer"

MasterNormalizer_ptr MasterNormalizer_create(TamrixEnv_ptr env);
void MasterNormalizer_destroy(MasterNormalizer_ptr self);
// The shared normal form of the expression (null when no walker handles it).
node_ptr MasterNormalizer_normalize_node(MasterNormalizer_ptr self,
                                         node_ptr n);
// The cache of the current top-level call.
node_ptr MasterNormalizer_lookup_cache(MasterNormalizer_ptr self, node_ptr n);
void MasterNormalizer_insert_cache(MasterNormalizer_ptr self, node_ptr n,
                                   node_ptr res);

#endif
