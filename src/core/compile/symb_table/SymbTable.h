// The symbol table: a symbol cache seen through ordered layers, layer
// classes, triggers and memo tables registered by other components.
#ifndef QORVY_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_H
#define QORVY_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_H

#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/utils/array.h"
#include "core/utils/assoc.h"

typedef struct TypeChecker_TAG *TypeChecker_ptr;
typedef struct ResolveSymbol_TAG *ResolveSymbol_ptr;
typedef struct NodeAnonymizerBase_TAG *NodeAnonymizerBase_ptr;

#define SYMB_TABLE(x) ((SymbTable_ptr)(x))

// Releases one entry of a handled hash (the st callback convention).
typedef enum st_retval (*SymbTableHashEntryRelease)(void *key, void *value, void *arg);

// The record handed to SymbTable_clear_handled_remove_action_hash.
typedef struct SymbTableHandledRemoveRecord_TAG {
  hash_ptr hash;
  SymbTableHashEntryRelease release;
} SymbTableHandledRemoveRecord;

// A new empty table with its own cache, type checker and name resolver;
// released with SymbTable_destroy (no trigger runs then).
SymbTable_ptr SymbTable_create(TamrixEnv_ptr env);
void SymbTable_destroy(SymbTable_ptr self);
TamrixEnv_ptr SymbTable_get_environment(const SymbTable_ptr self);

TypeChecker_ptr SymbTable_get_type_checker(const SymbTable_ptr self);
// Top first; owned by the table.
NodeList_ptr SymbTable_get_layers(const SymbTable_ptr self);
hash_ptr SymbTable_get_simplification_hash(SymbTable_ptr self);
SymbCache_ptr SymbTable_get_symb_cache(const SymbTable_ptr self);

// NULL name: "__TempLayer_N" with the table's counter. A name that a layer
// of the table already has is an internal error (nothing is created).
SymbLayer_ptr SymbTable_create_layer(SymbTable_ptr self, const char *name,
                                     SymbLayerInsertPolicy policy);
void SymbTable_remove_layer(SymbTable_ptr self, SymbLayer_ptr layer);
// A new name that another layer has is an internal error.
void SymbTable_rename_layer(SymbTable_ptr self, const char *old_name,
                            const char *new_name);
SymbLayer_ptr SymbTable_get_layer(const SymbTable_ptr self, const char *name);
bool SymbTable_has_layer(const SymbTable_ptr self, const char *name);

// A NULL class name stands for the default class.
void SymbTable_set_default_layers_class_name(SymbTable_ptr self, const char *name);
const char *SymbTable_get_default_layers_class_name(const SymbTable_ptr self);
array_t *SymbTable_create_layer_class(SymbTable_ptr self, const char *class_name);
void SymbTable_layer_add_to_class(SymbTable_ptr self, const char *layer_name,
                                  const char *class_name);
void SymbTable_layer_remove_from_class(SymbTable_ptr self, const char *layer_name,
                                       const char *class_name);
bool SymbTable_is_layer_in_class(SymbTable_ptr self, const char *layer_name,
                                 const char *class_name);
const char *SymbTable_get_class_of_layer(const SymbTable_ptr self,
                                         const char *layer_name);
array_t *SymbTable_get_class_layer_names(SymbTable_ptr self, const char *class_name);
bool SymbTable_layer_class_exists(SymbTable_ptr self, const char *class_name);

void SymbTable_add_trigger(const SymbTable_ptr self, SymbTriggerCallback trigger,
                           SymbTriggerKind action, void *arg, bool must_free_arg);
void SymbTable_remove_trigger(const SymbTable_ptr self, SymbTriggerCallback trigger,
                              SymbTriggerKind action);
// The hash registered under key, created (with its triggers) at the first
// request; later requests ignore the other arguments.
hash_ptr SymbTable_get_handled_hash_ptr(SymbTable_ptr self, const char *key,
                                        ST_PFICPCP compare, ST_PFICPI hash,
                                        SymbTableHashEntryRelease release,
                                        SymbTriggerCallback add_action,
                                        SymbTriggerCallback remove_action,
                                        SymbTriggerCallback redeclare_action);
void SymbTable_clear_handled_remove_action_hash(SymbTable_ptr table, node_ptr sym,
                                                SymbTriggerKind action, void *arg);

// Valid until the next call on the same table.
ResolveSymbol_ptr SymbTable_resolve_symbol(SymbTable_ptr self, node_ptr expr,
                                           node_ptr context);

// A self-contained copy without the symbols of the skipped set (NULL for
// none); released with SymbTable_destroy.
SymbTable_ptr SymbTable_copy(SymbTable_ptr self, Set_t blacklist);
// The same with every declared name (and enumeration value) replaced by
// its anonymised form; bodies and contexts stay as they are.
SymbTable_ptr SymbTable_anonymize(SymbTable_ptr self, Set_t blacklist,
                                  NodeAnonymizerBase_ptr anonymizer);

// Names not declared in the table (neither declares them): "PREFIXn"
// ("__fresh_var_n" for a NULL prefix) with a counter shared by all tables,
// and "__det_n" with the table's own counter.
node_ptr SymbTable_get_fresh_symbol_name(SymbTable_ptr self, const char *prefix);
node_ptr SymbTable_get_determinization_var_name(SymbTable_ptr self);

// Queries answered by the cache.
bool SymbTable_is_symbol_declared(const SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_var(const SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_state_var(const SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_input_var(const SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_frozen_var(const SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_constant(const SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_define(const SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_array_define(const SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_parameter(const SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_function(const SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_variable_array(const SymbTable_ptr self, node_ptr name);
SymbType_ptr SymbTable_get_var_type(const SymbTable_ptr self, node_ptr name);
SymbType_ptr SymbTable_get_variable_array_type(const SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_define_body(const SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_define_context(const SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_array_define_body(const SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_array_define_context(const SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_array_define_flatten_body(const SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_actual_parameter(const SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_actual_parameter_context(const SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_function_context(const SymbTable_ptr self, node_ptr name);
SymbType_ptr SymbTable_get_function_type(const SymbTable_ptr self, node_ptr name);
uint32_t SymbTable_get_symbols_num(const SymbTable_ptr self);

#endif /* QORVY_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_H */
