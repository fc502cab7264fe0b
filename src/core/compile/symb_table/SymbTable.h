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
// Hands the expression layer the readers it asks tables with (types of
// expressions, kinds of names); SymbTable_create calls it, so every table
// the layer meets has them.
void SymbTable_register_wff_readers(void);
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
// Equal stamps: the same table with the same layers and symbols (a change
// of either gives a stamp never used before, by any table).
uint64_t SymbTable_get_stamp(const SymbTable_ptr self);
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
node_ptr SymbTable_get_actual_parameter(const SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_actual_parameter_context(const SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_function_context(const SymbTable_ptr self, node_ptr name);
SymbType_ptr SymbTable_get_function_type(const SymbTable_ptr self, node_ptr name);
uint32_t SymbTable_get_symbols_num(const SymbTable_ptr self);

// ---- Queries, iteration and categories --------------------------------

typedef struct NFunction_TAG *NFunction_ptr;

// What the value of a symbol depends on. The define categories are
// SYMBOL_STATE_DEFINE - 1 plus the bits 1 state (or frozen), 2 input,
// 4 next.
typedef enum SymbolCategory_TAG {
  SYMBOL_INVALID = 0,
  SYMBOL_CONSTANT = 1,
  SYMBOL_FROZEN_VAR = 2,
  SYMBOL_STATE_VAR = 3,
  SYMBOL_INPUT_VAR = 4,
  SYMBOL_STATE_DEFINE = 5,
  SYMBOL_INPUT_DEFINE = 6,
  SYMBOL_STATE_INPUT_DEFINE = 7,
  SYMBOL_NEXT_DEFINE = 8,
  SYMBOL_STATE_NEXT_DEFINE = 9,
  SYMBOL_INPUT_NEXT_DEFINE = 10,
  SYMBOL_STATE_INPUT_NEXT_DEFINE = 11,
  SYMBOL_DEFINE = 12,
  SYMBOL_FUNCTION = 13,
  SYMBOL_PARAMETER = 14,
  SYMBOL_ARRAY_DEFINE = 15,
  SYMBOL_VARIABLE_ARRAY = 16
} SymbolCategory;

typedef void (*SymbTableForeachFun)(const SymbTable_ptr table, node_ptr symbol,
                                    void *arg);

bool SymbTable_is_symbol_state_frozen_var(const SymbTable_ptr self, node_ptr name);
// A variable whose type exists and is Boolean (false for other symbols).
bool SymbTable_is_symbol_bool_var(const SymbTable_ptr self, node_ptr name);
// False for a variable of infinite precision or of an integer or word
// array type; name must be a variable.
bool SymbTable_is_var_finite(const SymbTable_ptr self, node_ptr name);
bool SymbTable_list_contains_undef_var(const SymbTable_ptr self, NodeList_ptr list);
bool SymbTable_list_contains_input_var(const SymbTable_ptr self, NodeList_ptr list);
bool SymbTable_list_contains_state_frozen_var(const SymbTable_ptr self,
                                              NodeList_ptr list);

// Readers: the symbol must be declared with the kind the reader names.
node_ptr SymbTable_get_define_flatten_body(const SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_flatten_actual_parameter(const SymbTable_ptr self, node_ptr name);
// The body with every element flattened in the array define's context
// (CONS and ARRAY_DEF nodes rebuilt as shared nodes); NULL stays NULL.
node_ptr SymbTable_get_array_define_flatten_body(const SymbTable_ptr self, node_ptr name);
// The function record inside the function's type (owned by the table).
NFunction_ptr SymbTable_get_function(const SymbTable_ptr self, node_ptr name);
// The type of a variable, variable array or function; NULL for any other
// symbol. Owned by the table.
SymbType_ptr SymbTable_get_symbol_type(const SymbTable_ptr self, node_ptr name);

// The first layer, top first, that holds the symbol; NULL when there is
// none or (for the last three) when the symbol is not of that kind.
SymbLayer_ptr SymbTable_symbol_get_layer(SymbTable_ptr self, node_ptr name);
SymbLayer_ptr SymbTable_variable_get_layer(SymbTable_ptr self, node_ptr name);
SymbLayer_ptr SymbTable_define_get_layer(SymbTable_ptr self, node_ptr name);
SymbLayer_ptr SymbTable_function_get_layer(SymbTable_ptr self, node_ptr name);

uint32_t SymbTable_get_state_vars_num(const SymbTable_ptr self);
uint32_t SymbTable_get_input_vars_num(const SymbTable_ptr self);
uint32_t SymbTable_get_frozen_vars_num(const SymbTable_ptr self);
uint32_t SymbTable_get_vars_num(const SymbTable_ptr self);
uint32_t SymbTable_get_defines_num(const SymbTable_ptr self);
uint32_t SymbTable_get_array_defines_num(const SymbTable_ptr self);
uint32_t SymbTable_get_functions_num(const SymbTable_ptr self);
uint32_t SymbTable_get_parameters_num(const SymbTable_ptr self);
uint32_t SymbTable_get_constants_num(const SymbTable_ptr self);

// Iteration over the whole table in declaration order, with the liveness
// rules of the cache iterator: an iterator is live from SymbTable_gen_iter
// until it (or a copy of it, such as the ones run by SymbTable_iter_count,
// _to_list and _to_set) is seen at its end, or until SymbTable_iter_release.
// While any iterator is live the table does not compact, so an iterator
// that is abandoned before its end must be released.
void SymbTable_gen_iter(const SymbTable_ptr self, SymbTableIterator *iter,
                        unsigned int mask);
void SymbTable_iter_next(const SymbTable_ptr self, SymbTableIterator *iter);
bool SymbTable_iter_is_end(const SymbTable_ptr self, const SymbTableIterator *iter);
node_ptr SymbTable_iter_get_symbol(const SymbTable_ptr self,
                                   const SymbTableIterator *iter);
void SymbTable_iter_release(const SymbTable_ptr self, SymbTableIterator *iter);
// The filter is called as filter(table, symbol, arg); the iterator moves
// on to the first symbol it accepts, from its current position.
void SymbTable_iter_set_filter(const SymbTable_ptr self, SymbTableIterator *iter,
                               SymbIterFilter filter, void *arg);
// These run a copy of the iterator; the caller's one stays where it is.
// The list and the set are new and owned by the caller.
uint32_t SymbTable_iter_count(const SymbTable_ptr self, const SymbTableIterator *iter);
NodeList_ptr SymbTable_iter_to_list(const SymbTable_ptr self, SymbTableIterator iter);
Set_t SymbTable_iter_to_set(const SymbTable_ptr self, SymbTableIterator iter);
void SymbTable_foreach(const SymbTable_ptr self, unsigned int mask,
                       SymbTableForeachFun fun, void *arg);

// Ready filters; the first argument is the table.
bool SymbTable_iter_filter_i_symbols(void *table, node_ptr sym, void *arg);
bool SymbTable_iter_filter_sf_symbols(void *table, node_ptr sym, void *arg);
bool SymbTable_iter_filter_sf_i_symbols(void *table, node_ptr sym, void *arg);
bool SymbTable_iter_filter_out_var_array_elems(void *table, node_ptr sym, void *arg);

// The symbols of the named layers (names without a layer are skipped), in
// table declaration order, each once; a new list owned by the caller.
NodeList_ptr SymbTable_get_layers_sf_vars(SymbTable_ptr self, array_t *layer_names);
NodeList_ptr SymbTable_get_layers_i_vars(SymbTable_ptr self, array_t *layer_names);
NodeList_ptr SymbTable_get_layers_sf_i_vars(SymbTable_ptr self, array_t *layer_names);
NodeList_ptr SymbTable_get_layers_sf_symbols(SymbTable_ptr self, array_t *layer_names);
NodeList_ptr SymbTable_get_layers_i_symbols(SymbTable_ptr self, array_t *layer_names);
NodeList_ptr SymbTable_get_layers_sf_i_symbols(SymbTable_ptr self,
                                               array_t *layer_names);

// Memoised for the table's lifetime. A define's category needs its
// flattened body, whose errors (undefined names, circular definitions) are
// located errors.
SymbolCategory SymbTable_get_symbol_category(SymbTable_ptr self, node_ptr name);
// A static text, "invalid" for SYMBOL_INVALID.
const char *SymbTable_sprint_category(SymbTable_ptr self, node_ptr name);

// Each walks the variables and stops at the first hit.
bool SymbTable_contains_array_variables(SymbTable_ptr self);
bool SymbTable_contains_word_variables(SymbTable_ptr self);
bool SymbTable_contains_enum_variables(SymbTable_ptr self);
bool SymbTable_contains_infinite_precision_variables(SymbTable_ptr self);
// The SymbTypeTag values (NODE_FROM_INT) of the types of every variable
// and function; a new set owned by the caller.
Set_t SymbTable_get_type_tags(SymbTable_ptr self);

// Arrays of variables: an element is the variable named ARRAY(array,
// NUMBER index), declared on its own.
bool SymbTable_is_symbol_array_var_element(SymbTable_ptr self, node_ptr expr);
node_ptr SymbTable_get_var_array_from_element(SymbTable_ptr self, node_ptr element);
// The element variable at the lower (upper) bound, through arrays of
// arrays down to a variable.
node_ptr SymbTable_get_array_lower_bound_variable(SymbTable_ptr self, node_ptr array);
node_ptr SymbTable_get_array_upper_bound_variable(SymbTable_ptr self, node_ptr array);
bool SymbTable_is_symbol_input_var_array(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_state_var_array(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_frozen_var_array(SymbTable_ptr self, node_ptr name);

#endif /* QORVY_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_H */
