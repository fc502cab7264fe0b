// The anonymiser whose identifiers are atoms: dotted names are anonymised
// component by component.
#ifndef QORVY_CORE_NODE_ANONYMIZERS_NODEANONYMIZERATOM_H
#define QORVY_CORE_NODE_ANONYMIZERS_NODEANONYMIZERATOM_H

#include "core/node/anonymizers/NodeAnonymizerBase.h"

typedef struct NodeAnonymizerAtom_TAG *NodeAnonymizerAtom_ptr;

#define NODE_ANONYMIZER_ATOM(x) ((NodeAnonymizerAtom_ptr)(x))

// default_prefix may be null ("x"); each cache holds size/2 entries.
NodeAnonymizerAtom_ptr NodeAnonymizerAtom_create(TamrixEnv_ptr env,
                                                 const char *default_prefix,
                                                 size_t size);
void NodeAnonymizerAtom_destroy(NodeAnonymizerAtom_ptr self);

#endif
