// Instantiation of the module hierarchy into the flat model: the whole of
// flatten_hierarchy, the walk over the instances, the declarations of an
// instance, and the processing of the collected sections (processes,
// assignments, checks).
#ifndef QORVY_CORE_COMPILE_COMPILEINSTANTIATE_H
#define QORVY_CORE_COMPILE_COMPILEINSTANTIATE_H

#include "core/utils/assoc.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;
typedef struct SymbType_TAG *SymbType_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
typedef struct HrcNode_TAG *HrcNode_ptr;

// ---- flatten_hierarchy ---------------------------------------------------

// Instantiates module "main" into the layer "model", flattens and checks
// it, fills the property database and stores the flat hierarchy
// ("+._flat_hierarchy"). 0 on success; 1 after an error (the core is reset
// when instantiation failed; the layer, the properties and the read_model
// flag are dropped when the properties could not be added).
int CompileFlatten_flatten_smv(TamrixEnv_ptr env, bool calc_vars_constrains, bool expand_bounded_arrays);

// Instantiates module_name as the instance instance_name (Nil: the top)
// with the actual parameters, then processes the result. hrc_root may be
// NULL. A new hierarchy owned by the caller.
FlatHierarchy_ptr Compile_FlattenHierarchy(TamrixEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                                           node_ptr module_name, node_ptr instance_name,
                                           node_ptr actual_params, bool create_process_variables,
                                           bool calc_vars_constrains, bool expand_bounded_arrays,
                                           HrcNode_ptr hrc_root);
// Instantiates one process instance into the hierarchy and prepends its
// (instance_name . assignments) entry to the hierarchy's ASSIGN list;
// returns the new list.
node_ptr Compile_ConstructHierarchy(TamrixEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                                    node_ptr module_name, node_ptr instance_name, node_ptr actual_params,
                                    FlatHierarchy_ptr hierarchy, HrcNode_ptr hrc_node, hash_ptr instances,
                                    bool expand_bounded_arrays);

// The module table of the parsed model ("compile_module_hash").
void CompileFlatten_init_flattener(TamrixEnv_ptr env);
// Enters one MODULE node; a second module of one name is an error.
void CompileFlatten_hash_module(TamrixEnv_ptr env, node_ptr module);
// Forgets the flattener's state (nothing when it was never initialised).
void CompileFlatten_quit_flattener(TamrixEnv_ptr env);

// ---- Processes, assignments and checks ----------------------------------

// Finishes the flat model: the process selector and running defines (when
// create_process_variables and there are several processes), the sections
// flattened, the assignments recorded, the constraints of the variables
// (when calc_vars_constrains), the next, input, type and assignment checks.
void Compile_ProcessHierarchy(TamrixEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                              FlatHierarchy_ptr hierarchy, node_ptr context,
                              bool create_process_variables, bool calc_vars_constrains);
// Records the assignments of one process (flattened) in the hierarchy.
void compileFlattenProcessRecur(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr assigns, node_ptr context,
                                node_ptr running, FlatHierarchy_ptr hierarchy);

// ---- Declarations of an instance ----------------------------------------

// The most element variables a bounded array type may have, nested arrays
// expanded (each element is a variable of its own in every encoding).
#define COMPILE_MAX_ARRAY_ELEMENTS 100000
// The most values a range type may have (it is expanded into the list of
// its values).
#define COMPILE_MAX_RANGE_VALUES (1 << 20)

// The symbol type of a declaration of name (resolved, for messages and
// element types); errors are located errors. An array of more elements
// than COMPILE_MAX_ARRAY_ELEMENTS, or a range of more values than
// COMPILE_MAX_RANGE_VALUES, is refused before any is declared.
SymbType_ptr Compile_InstantiateType(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, node_ptr type,
                                     node_ptr context, bool expand_bounded_arrays);
// Declares a variable of the kind (0 state, 1 frozen, 2 input), bounded
// arrays with their elements; false when it became a define (one value) or
// the type is NULL. Takes the type.
bool Compile_DeclareVariable(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, SymbType_ptr type,
                             node_ptr context, int kind);
// Declares an uninterpreted function (mode 1); false for a NULL type.
bool Compile_DeclareFunction(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, SymbType_ptr type,
                             node_ptr context, int mode);
// The shared list of the NUMBERs low .. high, Nil when low > high.
node_ptr CompileFlatten_expand_range(TamrixEnv_ptr env, int low, int high);
// A fresh copy of a value list in the reverse order, cells keeping their lines.
node_ptr CompileFlatten_normalise_value_list(TamrixEnv_ptr env, node_ptr list);
// Declares every element of the list as a constant (once; a name declared
// as something else is an error).
void flatten_declare_constants_within_list(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr list);
// Declares a define or, for an ARRAY_DEF body, an array define with its
// elements as defines (or array defines) name[0], name[1], ...
void instantiate_array_define(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, node_ptr context,
                              node_ptr body);

#endif /* QORVY_CORE_COMPILE_COMPILEINSTANTIATE_H */
