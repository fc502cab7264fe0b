// Normaliser walkers: the node walker that rebuilds the nodes of its range
// out of shared nodes.
#ifndef QORVY_CORE_NODE_NORMALIZERS_NORMALIZERBASE_H
#define QORVY_CORE_NODE_NORMALIZERS_NORMALIZERBASE_H

#include "core/node/NodeWalker.h"

typedef struct NormalizerBase_TAG *NormalizerBase_ptr;

#define NORMALIZER_BASE(x) ((NormalizerBase_ptr)(x))

// A walker taking the null node, with an abstract normalize_node.
NormalizerBase_ptr NormalizerBase_create(TamrixEnv_ptr env, const char *name,
                                         int low, size_t num);
void NormalizerBase_destroy(NormalizerBase_ptr self);
// The master's cached result, or the walker's own result (then cached).
node_ptr NormalizerBase_normalize_node(NormalizerBase_ptr self, node_ptr n);

#endif
