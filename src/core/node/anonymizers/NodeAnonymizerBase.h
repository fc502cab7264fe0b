// Anonymisers: replace the identifiers of expressions by generated names and
// keep the correspondence as a bijective map that can be written to a map
// file, read back and used to map anonymised expressions back.
#ifndef QORVY_CORE_NODE_ANONYMIZERS_NODEANONYMIZERBASE_H
#define QORVY_CORE_NODE_ANONYMIZERS_NODEANONYMIZERBASE_H

#include <cstdio>

#include "core/node/node.h"
#include "core/utils/BiMap.h"
#include "core/utils/object.h"

typedef struct NodeAnonymizerBase_TAG *NodeAnonymizerBase_ptr;

#define NODE_ANONYMIZER_BASE(x) ((NodeAnonymizerBase_ptr)(x))
#define NODE_ANONYMIZER_BASE_CHECK_INSTANCE(x) ((void)0)

// Frees map and caches (the nodes stay with the node manager).
void NodeAnonymizerBase_destroy(NodeAnonymizerBase_ptr self);

// The anonymised expression (shared); null for null.
node_ptr NodeAnonymizerBase_map_expr(NodeAnonymizerBase_ptr self, node_ptr expr);
// The expression with anonymous identifiers replaced by their originals; an
// identifier that is no anonymous name of the map becomes null.
node_ptr NodeAnonymizerBase_map_back(NodeAnonymizerBase_ptr self, node_ptr expr);
// Makes sure id has an anonymous name, generated with prefix when that is
// neither null nor empty.
void NodeAnonymizerBase_map(NodeAnonymizerBase_ptr self, node_ptr id,
                            const char *prefix);
// Stores the pair (original normalised); both must be new to the map.
void NodeAnonymizerBase_force_map(NodeAnonymizerBase_ptr self, node_ptr id,
                                  node_ptr anonymous_id);
bool NodeAnonymizerBase_is_id_original(NodeAnonymizerBase_ptr self, node_ptr id);
bool NodeAnonymizerBase_is_id_anonymous(NodeAnonymizerBase_ptr self, node_ptr id);
bool NodeAnonymizerBase_is_map_empty(NodeAnonymizerBase_ptr self);
size_t NodeAnonymizerBase_get_map_size(NodeAnonymizerBase_ptr self);

// Writes the map file; true when the last anonymous name was written, false
// for an empty map or a failed write.
bool NodeAnonymizerBase_print_map(NodeAnonymizerBase_ptr self, FILE *stream);
// Reads a map file and merges its pairs; true means failure (the pairs
// merged before the failure stay).
bool NodeAnonymizerBase_read_map_from_stream(NodeAnonymizerBase_ptr self,
                                             FILE *stream);
// Merges the pairs of map in its order; true means failure (a conflict).
bool NodeAnonymizer_read_map_from_bimap(NodeAnonymizerBase_ptr self, BiMap_ptr map);

#endif
