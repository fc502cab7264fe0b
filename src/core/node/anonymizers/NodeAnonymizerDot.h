// The anonymiser whose identifiers are atoms and whole dotted names.
#ifndef QORVY_CORE_NODE_ANONYMIZERS_NODEANONYMIZERDOT_H
#define QORVY_CORE_NODE_ANONYMIZERS_NODEANONYMIZERDOT_H

#include "core/node/anonymizers/NodeAnonymizerBase.h"

typedef struct NodeAnonymizerDot_TAG *NodeAnonymizerDot_ptr;

#define NODE_ANONYMIZER_DOT(x) ((NodeAnonymizerDot_ptr)(x))

// default_prefix may be null ("x"); each cache holds size/2 entries.
NodeAnonymizerDot_ptr NodeAnonymizerDot_create(TamrixEnv_ptr env,
                                               const char *default_prefix,
                                               size_t size);
void NodeAnonymizerDot_destroy(NodeAnonymizerDot_ptr self);

#endif
