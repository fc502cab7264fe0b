// The store behind one symbol table: every declared symbol with its kind
// and attributes, in declaration order, with counters and triggers.
#ifndef QORVY_CORE_COMPILE_SYMB_TABLE_SYMBCACHE_H
#define QORVY_CORE_COMPILE_SYMB_TABLE_SYMBCACHE_H

#include <cstdint>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct NodeList_TAG *NodeList_ptr;
typedef struct SymbType_TAG *SymbType_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct SymbCache_TAG *SymbCache_ptr;

typedef enum SymbKind_TAG {
  STT_NONE = 0,
  STT_CONSTANT = 1,
  STT_STATE_VAR = 2,
  STT_INPUT_VAR = 4,
  STT_FROZEN_VAR = 8,
  STT_DEFINE = 16,
  STT_ARRAY_DEFINE = 32,
  STT_PARAMETER = 64,
  STT_FUNCTION = 128,
  STT_VARIABLE_ARRAY = 256,
  STT_VAR = 14,
  STT_STATE_FROZEN_VAR = 10,
  STT_VAR_FUNCTION = 142,
  STT_ALL = 511
} SymbKind;

typedef enum SymbTriggerKind_TAG {
  ST_TRIGGER_SYMBOL_ADD = 0,
  ST_TRIGGER_SYMBOL_REMOVE = 1,
  ST_TRIGGER_SYMBOL_REDECLARE = 2
} SymbTriggerKind;

typedef void (*SymbTriggerCallback)(SymbTable_ptr table, node_ptr symbol,
                                    SymbTriggerKind action, void *arg);

// A filter receives its first argument (the table or layer that set it),
// the symbol and the user argument.
typedef bool (*SymbIterFilter)(void *owner, node_ptr symbol, void *arg);

// An iterator over the cache, held by the caller. It is live from
// SymbCache_gen_iter until it (or any copy of it) is seen at its end, or
// until SymbCache_iter_release; compaction of the cache waits while any
// iterator is live, so positions stay valid under live iterators. An ended
// iterator stays at its end; advancing or reading an iterator whose copy
// ended before a compaction stops the program.
typedef struct SymbTableIterator_TAG {
  uint32_t index;
  uint32_t mask;
  SymbIterFilter filter;
  void *st;
  void *arg;
  uint64_t serial;  // identifies the iterator and its copies
  uint32_t epoch;   // compactions of the cache when the iterator was made
  bool ended;       // seen at its end once
} SymbTableIterator;

SymbCache_ptr SymbCache_create(SymbTable_ptr table, TamrixEnv_ptr env);
void SymbCache_destroy(SymbCache_ptr self);
TamrixEnv_ptr SymbCache_get_environment(const SymbCache_ptr self);

// Declarations take ownership of the types; callers check the name first.
void SymbCache_new_state_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_input_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_frozen_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_variable_array(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_define(SymbCache_ptr self, node_ptr name, node_ptr ctx, node_ptr body);
void SymbCache_new_array_define(SymbCache_ptr self, node_ptr name, node_ptr ctx,
                                node_ptr body);
void SymbCache_new_parameter(SymbCache_ptr self, node_ptr name, node_ptr ctx,
                             node_ptr actual);
void SymbCache_new_function(SymbCache_ptr self, node_ptr name, node_ptr ctx,
                            SymbType_ptr type);
void SymbCache_new_constant(SymbCache_ptr self, node_ptr name);

// Each removes the symbol whatever its kind.
void SymbCache_remove_var(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_define(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_function(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_variable_array(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_constant(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_parameter(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_symbols(SymbCache_ptr self, const node_ptr *symbols,
                              uint32_t size);
void SymbCache_redeclare_state_as_frozen_var(SymbCache_ptr self, node_ptr name);

void SymbCache_add_trigger(SymbCache_ptr self, SymbTriggerCallback trigger,
                           SymbTriggerKind action, void *arg, bool must_free_arg);
void SymbCache_remove_trigger(SymbCache_ptr self, SymbTriggerCallback trigger,
                              SymbTriggerKind action);

bool SymbCache_is_symbol_declared(const SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_var(const SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_state_frozen_var(const SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_state_var(const SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_input_var(const SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_frozen_var(const SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_constant(const SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_define(const SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_array_define(const SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_parameter(const SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_function(const SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_variable_array(const SymbCache_ptr self, node_ptr name);
bool SymbCache_list_contains_undef_var(const SymbCache_ptr self, NodeList_ptr list);
bool SymbCache_list_contains_input_var(const SymbCache_ptr self, NodeList_ptr list);
bool SymbCache_list_contains_state_frozen_var(const SymbCache_ptr self,
                                              NodeList_ptr list);

// Readers: the symbol must be declared with the kind the reader names.
SymbKind SymbCache_get_symbol_type(const SymbCache_ptr self, node_ptr name);
SymbType_ptr SymbCache_get_var_type(const SymbCache_ptr self, node_ptr name);
SymbType_ptr SymbCache_get_variable_array_type(const SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_define_context(const SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_array_define_context(const SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_actual_parameter_context(const SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_function_context(const SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_define_body(const SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_array_define_body(const SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_actual_parameter(const SymbCache_ptr self, node_ptr name);
SymbType_ptr SymbCache_get_function_type(const SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_define_flatten_body(const SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_flatten_actual_parameter(const SymbCache_ptr self, node_ptr name);

uint32_t SymbCache_get_constants_num(const SymbCache_ptr self);
uint32_t SymbCache_get_state_vars_num(const SymbCache_ptr self);
uint32_t SymbCache_get_input_vars_num(const SymbCache_ptr self);
uint32_t SymbCache_get_frozen_vars_num(const SymbCache_ptr self);
uint32_t SymbCache_get_defines_num(const SymbCache_ptr self);
uint32_t SymbCache_get_functions_num(const SymbCache_ptr self);
uint32_t SymbCache_get_array_defines_num(const SymbCache_ptr self);
uint32_t SymbCache_get_variable_arrays_num(const SymbCache_ptr self);
uint32_t SymbCache_get_parameters_num(const SymbCache_ptr self);
uint32_t SymbCache_get_symbols_num(const SymbCache_ptr self);

void SymbCache_gen_iter(const SymbCache_ptr self, SymbTableIterator *iter,
                        unsigned int mask);
void SymbCache_iter_set_filter(const SymbCache_ptr self, SymbTableIterator *iter,
                               SymbIterFilter filter, void *arg);
void SymbCache_next_iter(const SymbCache_ptr self, SymbTableIterator *iter);
bool SymbCache_is_iter_end(const SymbCache_ptr self, const SymbTableIterator *iter);
node_ptr SymbCache_iter_get_symbol(const SymbCache_ptr self,
                                   const SymbTableIterator *iter);
// Ends an iterator abandoned before its end, so that compaction may run.
void SymbCache_iter_release(const SymbCache_ptr self, SymbTableIterator *iter);

// Capacity of the declaration-order array (compaction is visible here).
uint32_t SymbCache_get_capacity(const SymbCache_ptr self);

#endif /* QORVY_CORE_COMPILE_SYMB_TABLE_SYMBCACHE_H */
