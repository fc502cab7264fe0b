// The module hierarchy (or a subtree of it) back into flat form: every
// symbol of every instance declared in a layer and, when asked, a flat
// hierarchy of the instances' sections in their contexts. It lives with
// the compiler because it declares through the compiler's instantiation.
#ifndef QORVY_CORE_HRC_HRCFLATTENER_H
#define QORVY_CORE_HRC_HRCFLATTENER_H

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct HrcNode_TAG *HrcNode_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
typedef struct SexpFsm_TAG *SexpFsm_ptr;
typedef struct node_TAG *node_ptr;
typedef struct HrcFlattener_TAG *HrcFlattener_ptr;

// A null layer: "model" is made, put in "Model Class", which becomes the
// table's default class.
HrcFlattener_ptr HrcFlattener_create(TamrixEnv_ptr env, HrcNode_ptr node, SymbTable_ptr st, SymbLayer_ptr layer);
void HrcFlattener_destroy(HrcFlattener_ptr self);
FlatHierarchy_ptr HrcFlattener_get_flat_hierarchy(HrcFlattener_ptr self);
SymbTable_ptr HrcFlattener_get_symbol_table(HrcFlattener_ptr self);
SymbLayer_ptr HrcFlattener_get_symbol_layer(HrcFlattener_ptr self);
// Declares the symbols of the tree only.
void HrcFlattener_populate_symbol_table(HrcFlattener_ptr self);
// Declares the symbols and builds the flat hierarchy (handed to the
// caller, never released by the flattener).
void HrcFlattener_flatten_hierarchy(HrcFlattener_ptr self);
void HrcFlattener_write_flatten_model(HrcFlattener_ptr self, FILE *out);

// Create, flatten, destroy: the caller owns the flat hierarchy.
FlatHierarchy_ptr HrcToFlatHierarchy(TamrixEnv_ptr env, HrcNode_ptr node, SymbTable_ptr st, SymbLayer_ptr layer);
// The scalar machine of the flattened tree.
SexpFsm_ptr HrcToSexpFsm(TamrixEnv_ptr env, HrcNode_ptr node, SymbTable_ptr st, SymbLayer_ptr layer);

node_ptr hrc_prefix_utils_concat_context(TamrixEnv_ptr env, node_ptr context, node_ptr name);
// CONTEXT(context, e), a CONTEXT(c, e) becoming CONTEXT(context.c, e).
node_ptr hrc_prefix_utils_contextualize_expr(TamrixEnv_ptr env, node_ptr expression, node_ptr context);

// The declarations of one node's parameters, variables, defines, array
// defines and constants in the context.
void hrc_symb_table_utils_populate_symb_table(SymbTable_ptr st, SymbLayer_ptr layer, HrcNode_ptr node,
                                              node_ptr context);
void hrc_symb_table_utils_instantiate_array_define(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                                                   node_ptr context, node_ptr body);

#endif
