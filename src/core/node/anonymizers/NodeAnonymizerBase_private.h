// The anonymiser record and the protected operations of its subclasses.
#ifndef QORVY_CORE_NODE_ANONYMIZERS_NODEANONYMIZERBASE_PRIVATE_H
#define QORVY_CORE_NODE_ANONYMIZERS_NODEANONYMIZERBASE_PRIVATE_H

#include "core/node/anonymizers/NodeAnonymizerBase.h"
#include "core/utils/LRUCache.h"
#include "core/utils/object_private.h"

// The anonymiser is one record whose four function pointers act as virtual methods, with the
// node_anonymizer_base_ functions as their base versions. A subclass puts the record first in its
// own, runs the base init and then replaces the pointers it wants to change. It has to replace
// is_id, because the base version is an internal failure. The map holds the pairs of names, while
// the two caches and the counter are working state beside it.
typedef node_ptr (*NodeAnonymizerBase_TranslateMethod)(NodeAnonymizerBase_ptr self,
                                                      node_ptr id,
                                                      const char *prefix);
// A fresh text freed by the caller with FREE.
typedef char *(*NodeAnonymizerBase_BuildAnonymousMethod)(NodeAnonymizerBase_ptr self,
                                                         node_ptr id,
                                                         const char *prefix);
typedef bool (*NodeAnonymizerBase_IsLeafMethod)(NodeAnonymizerBase_ptr self,
                                               node_ptr expr);
typedef bool (*NodeAnonymizerBase_IsIdMethod)(NodeAnonymizerBase_ptr self,
                                             node_ptr expr);

typedef struct NodeAnonymizerBase_TAG {
  INHERITS_FROM(EnvObject);
  // Pairs each normalised original with its anonymous name; neither side may occur twice, or
  // mapping back would be ambiguous.
  BiMap_ptr map;
  LRUCache_ptr expr_cache;
  LRUCache_ptr back_cache;
  // Split evenly between the two caches: 1000 gives 500 entries to each.
  size_t memoization_threshold;
  size_t counter;
  // Fallback for calls whose prefix is null or empty.
  char *default_prefix;

  NodeAnonymizerBase_TranslateMethod translate;
  NodeAnonymizerBase_BuildAnonymousMethod build_anonymous;
  NodeAnonymizerBase_IsLeafMethod is_leaf;
  NodeAnonymizerBase_IsIdMethod is_id;
} NodeAnonymizerBase;

void node_anonymizer_base_init(NodeAnonymizerBase_ptr self, TamrixEnv_ptr env,
                               const char *default_prefix, size_t memoization_threshold);
void node_anonymizer_base_deinit(NodeAnonymizerBase_ptr self);
node_ptr node_anonymizer_base_translate(NodeAnonymizerBase_ptr self, node_ptr id,
                                        const char *prefix);
char *node_anonymizer_base_build_anonymous(NodeAnonymizerBase_ptr self, node_ptr id,
                                           const char *prefix);
bool node_anonymizer_base_is_leaf(NodeAnonymizerBase_ptr self, node_ptr expr);
// Abstract: an internal failure.
bool node_anonymizer_base_is_id(NodeAnonymizerBase_ptr self, node_ptr expr);
// The shared normal form of an identifier.
node_ptr node_anonymizer_base_normalize(NodeAnonymizerBase_ptr self, node_ptr id);

// NodeAnonymizerDot's is_id, reused by the symbol-table variant.
bool node_anonymizer_dot_is_id(NodeAnonymizerBase_ptr self, node_ptr expr);
// A variant that chains its init to this one must set its own pointers afterwards, because this
// call sets is_id.
void node_anonymizer_dot_init(NodeAnonymizerBase_ptr self, TamrixEnv_ptr env,
                              const char *default_prefix, size_t memoization_threshold);
void node_anonymizer_dot_deinit(NodeAnonymizerBase_ptr self);

#endif
