// The anonymiser that resolves names in a symbol table and names each
// symbol after its kind and type (sb_0 for the first boolean state variable).
#ifndef QORVY_CORE_COMPILE_NODEANONYMIZERST_H
#define QORVY_CORE_COMPILE_NODEANONYMIZERST_H

#include "core/node/anonymizers/NodeAnonymizerDot.h"

typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct NodeAnonymizerST_TAG *NodeAnonymizerST_ptr;

#define NODE_ANONYMIZER_ST(x) ((NodeAnonymizerST_ptr)(x))

// The symbol table is not owned and must outlive the anonymiser.
NodeAnonymizerST_ptr NodeAnonymizerST_create(TamrixEnv_ptr env,
                                             const char *default_prefix,
                                             size_t size, SymbTable_ptr symb_table);
void NodeAnonymizerST_destroy(NodeAnonymizerST_ptr self);

#endif
