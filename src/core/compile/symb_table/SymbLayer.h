// A named group of symbols inside one symbol table: declarations go
// through a layer, and removing the layer removes its symbols.
#ifndef QORVY_CORE_COMPILE_SYMB_TABLE_SYMBLAYER_H
#define QORVY_CORE_COMPILE_SYMB_TABLE_SYMBLAYER_H

#include <cstdint>

#include "core/compile/symb_table/SymbCache.h"

// Gives access to a layer through an opaque handle: symbols are declared into it, removed from it,
// counted by kind and walked in declaration order. The can_declare functions tell beforehand
// whether a name is free, and the insertion policy settles where the layer stands among the
// others. A walk starts with SymbLayer_gen_iter, may then take a filter, and alternates the end
// test, reading and advancing. The caller holds the iterator, but it has meaning only together
// with the layer it was started on.
typedef struct SymbLayer_TAG *SymbLayer_ptr;
typedef struct Set_TAG *Set_t;

#define SYMB_LAYER(x) ((SymbLayer_ptr)(x))

typedef enum SymbLayerInsertPolicy_TAG {
  // Treated as SYMB_LAYER_POS_BOTTOM when read back.
  SYMB_LAYER_POS_DEFAULT = 0,
  // Goes ahead of whatever is already listed.
  SYMB_LAYER_POS_FORCE_TOP = 1,
  // Goes ahead of all but SYMB_LAYER_POS_FORCE_TOP layers.
  SYMB_LAYER_POS_TOP = 2,
  // Goes behind all but SYMB_LAYER_POS_FORCE_BOTTOM layers.
  SYMB_LAYER_POS_BOTTOM = 3,
  SYMB_LAYER_POS_FORCE_BOTTOM = 4
} SymbLayerInsertPolicy;

// A plain value that can be copied to remember a position. Do not remove symbols during a walk:
// the layer may pack its array, and the index would then point at a different symbol.
typedef struct SymbLayerIterator_TAG {
  uint32_t index;
  // STT_ kinds joined with |; a symbol passes if its kind is among them.
  uint32_t mask;
  // Null means that the mask alone decides.
  SymbIterFilter filter;
  // Handed to the filter untouched; it stays the caller's.
  void *arg;
} SymbLayerIterator;

// Used by the symbol table only.
SymbLayer_ptr SymbLayer_create(const char *name, SymbLayerInsertPolicy policy,
                               SymbCache_ptr cache);
// Also removes the layer's symbols from the cache.
void SymbLayer_destroy(SymbLayer_ptr self);
// Leaves the symbols in the cache.
void SymbLayer_destroy_raw(SymbLayer_ptr self);

const char *SymbLayer_get_name(const SymbLayer_ptr self);
void SymbLayer_set_name(SymbLayer_ptr self, const char *new_name);
TamrixEnv_ptr SymbLayer_get_environment(const SymbLayer_ptr self);
SymbLayerInsertPolicy SymbLayer_get_insert_policy(const SymbLayer_ptr self);
// An unexpected policy of self is an internal error.
bool SymbLayer_must_insert_before(const SymbLayer_ptr self, const SymbLayer_ptr other);

// Asks about this layer alone; the checks below ask about the whole table.
bool SymbLayer_can_declare_constant(const SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_var(const SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_define(const SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_array_define(const SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_parameter(const SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_variable_array(const SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_function(const SymbLayer_ptr self, node_ptr name);

// A refused declaration prints its message and raises an internal error
// with nothing changed; the types passed are owned by the table after a
// successful declaration.
void SymbLayer_declare_state_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_input_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_frozen_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_variable_array(SymbLayer_ptr self, node_ptr name,
                                      SymbType_ptr type);
void SymbLayer_declare_define(SymbLayer_ptr self, node_ptr name, node_ptr ctx,
                              node_ptr body);
void SymbLayer_declare_array_define(SymbLayer_ptr self, node_ptr name, node_ptr ctx,
                                    node_ptr body);
void SymbLayer_declare_parameter(SymbLayer_ptr self, node_ptr name, node_ptr ctx,
                                 node_ptr actual);
void SymbLayer_declare_function(SymbLayer_ptr self, node_ptr name, node_ptr ctx,
                                SymbType_ptr type);
void SymbLayer_declare_constant(SymbLayer_ptr self, node_ptr name);

// The removal functions expect a symbol of this very layer and stop with an error on a foreign
// one.
void SymbLayer_remove_var(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_define(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_function(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_variable_array(SymbLayer_ptr self, node_ptr name);
// Constants, parameters and array defines are silently left in place.
void SymbLayer_remove_symbol(SymbLayer_ptr self, node_ptr name);
void SymbLayer_redeclare_state_as_frozen_var(SymbLayer_ptr self, node_ptr name);

void SymbLayer_committed_to_enc(SymbLayer_ptr self);
void SymbLayer_removed_from_enc(SymbLayer_ptr self);
int SymbLayer_get_committed_encodings_num(const SymbLayer_ptr self);

bool SymbLayer_is_symbol_in_layer(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_is_variable_in_layer(SymbLayer_ptr self, node_ptr name);

uint32_t SymbLayer_get_constants_num(const SymbLayer_ptr self);
uint32_t SymbLayer_get_state_vars_num(const SymbLayer_ptr self);
uint32_t SymbLayer_get_input_vars_num(const SymbLayer_ptr self);
uint32_t SymbLayer_get_frozen_vars_num(const SymbLayer_ptr self);
uint32_t SymbLayer_get_bool_state_vars_num(const SymbLayer_ptr self);
uint32_t SymbLayer_get_bool_input_vars_num(const SymbLayer_ptr self);
uint32_t SymbLayer_get_bool_frozen_vars_num(const SymbLayer_ptr self);
uint32_t SymbLayer_get_defines_num(const SymbLayer_ptr self);
uint32_t SymbLayer_get_functions_num(const SymbLayer_ptr self);
uint32_t SymbLayer_get_parameters_num(const SymbLayer_ptr self);
uint32_t SymbLayer_get_array_defines_num(const SymbLayer_ptr self);
uint32_t SymbLayer_get_variable_arrays_num(const SymbLayer_ptr self);
// State, input and frozen variables together, without variable arrays.
uint32_t SymbLayer_get_vars_num(const SymbLayer_ptr self);
uint32_t SymbLayer_get_symbols_num(const SymbLayer_ptr self);
// Capacity of the layer's declaration-order array.
uint32_t SymbLayer_get_capacity(const SymbLayer_ptr self);

void SymbLayer_gen_iter(const SymbLayer_ptr self, SymbLayerIterator *iter,
                        unsigned int mask);
// Call it after SymbLayer_gen_iter, which resets the filter to null.
void SymbLayer_iter_set_filter(const SymbLayer_ptr self, SymbLayerIterator *iter,
                               SymbIterFilter filter, void *arg);
void SymbLayer_iter_next(const SymbLayer_ptr self, SymbLayerIterator *iter);
bool SymbLayer_iter_is_end(const SymbLayer_ptr self, const SymbLayerIterator *iter);
// An error at the end of the walk, so ask SymbLayer_iter_is_end first.
node_ptr SymbLayer_iter_get_symbol(const SymbLayer_ptr self,
                                   const SymbLayerIterator *iter);
// These run a copy of the iterator; the caller's stays where it is.
uint32_t SymbLayer_iter_count(const SymbLayer_ptr self, const SymbLayerIterator *iter);
NodeList_ptr SymbLayer_iter_to_list(const SymbLayer_ptr self, SymbLayerIterator iter);
Set_t SymbLayer_iter_to_set(const SymbLayer_ptr self, SymbLayerIterator iter);
// Ignores arg, so null will do.
bool SymbLayer_iter_filter_bool_vars(void *layer, node_ptr sym, void *arg);

#endif /* QORVY_CORE_COMPILE_SYMB_TABLE_SYMBLAYER_H */
