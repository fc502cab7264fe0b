// The normaliser walker record and the service concrete normalisers use.
#ifndef QORVY_CORE_NODE_NORMALIZERS_NORMALIZERBASE_PRIVATE_H
#define QORVY_CORE_NODE_NORMALIZERS_NORMALIZERBASE_PRIVATE_H

#include "core/node/NodeWalker_private.h"
#include "core/node/normalizers/NormalizerBase.h"

typedef node_ptr (*NormalizerBase_NormalizeNodeMethod)(NormalizerBase_ptr self,
                                                       node_ptr n);

typedef struct NormalizerBase_TAG {
  NodeWalker __parent__;
  NormalizerBase_NormalizeNodeMethod normalize_node;
} NormalizerBase;

void normalizer_base_init(NormalizerBase_ptr self, TamrixEnv_ptr env,
                          const char *name, int low, size_t num,
                          bool can_handle_null);
void normalizer_base_deinit(NormalizerBase_ptr self);
// The abstract normalize_node: an internal error.
node_ptr normalizer_base_normalize_node(NormalizerBase_ptr self, node_ptr n);
// Normalises a child: this walker when it handles it, otherwise the master.
node_ptr normalizer_base_throw_normalize_node(NormalizerBase_ptr self,
                                              node_ptr n);

#endif
