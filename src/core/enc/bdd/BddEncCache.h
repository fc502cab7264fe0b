// The memory of the BDD encoding: the ADD leaf of every encoded constant,
// the ADD variable of every encoded Boolean variable and of its next-state
// copy, and the evaluations of expressions, kept per symbol name and per
// CONTEXT(context, expression) key, forgotten by the symbols they depend
// on when a layer is removed.
#ifndef QORVY_CORE_ENC_BDD_BDDENCCACHE_H
#define QORVY_CORE_ENC_BDD_BDDENCCACHE_H

#include <cstdint>

#include "core/dd/dd.h"

typedef struct BddEncCache_TAG *BddEncCache_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct NodeList_TAG *NodeList_ptr;
typedef struct AddArray_TAG *AddArray_ptr;

#define BDD_ENC_CACHE(x) ((BddEncCache_ptr)(x))

// The value of a key whose evaluation is under way: no array and not null.
#define BDD_ENC_EVALUATING ((AddArray_ptr)(~(uintptr_t)0))

// Neither the table nor the manager is owned.
BddEncCache_ptr BddEncCache_create(SymbTable_ptr symb_table, DDMgr_ptr dd);
// Releases every leaf, variable and cached array.
void BddEncCache_destroy(BddEncCache_ptr self);

// A constant committed by several layers is counted once per commit; the
// leaf is referenced by the cache (the caller keeps its own reference).
void BddEncCache_new_constant(BddEncCache_ptr self, node_ptr name, add_ptr leaf);
bool BddEncCache_is_constant_encoded(const BddEncCache_ptr self, node_ptr name);
// The leaf, referenced, or null.
add_ptr BddEncCache_lookup_constant(const BddEncCache_ptr self, node_ptr name);
// One commit less; the leaf goes with the last one. The name must be
// encoded.
void BddEncCache_remove_constant(BddEncCache_ptr self, node_ptr name);

// The name must be a declared variable or NEXT of one (otherwise an
// internal error); the ADD is referenced by the cache.
void BddEncCache_new_boolean_var(BddEncCache_ptr self, node_ptr name, add_ptr var);
// Room for n more variable names, so that a layer's variables are filed
// without the tables growing one step at a time.
void BddEncCache_reserve_boolean_vars(BddEncCache_ptr self, size_t n);
// Notes that a define or a scalar variable is evaluated from now on: an
// evaluation stored later may depend on it.
void BddEncCache_register_symbol(BddEncCache_ptr self, node_ptr name);
bool BddEncCache_is_boolean_var_encoded(const BddEncCache_ptr self, node_ptr name);
// The ADD, referenced, or null.
add_ptr BddEncCache_lookup_boolean_var(const BddEncCache_ptr self, node_ptr name);
void BddEncCache_remove_boolean_var(BddEncCache_ptr self, node_ptr name);

// Stores an array (the cache takes it; one held under the key before is
// destroyed) or the BDD_ENC_EVALUATING mark. With enable_sexp2bdd_caching
// off an array is destroyed at once and none is kept; marks are kept in
// every mode, so that a circular definition is found with caching off too.
void BddEncCache_set_evaluation(BddEncCache_ptr self, node_ptr key, AddArray_ptr value);
// A new duplicate of the cached array (destroyed by the caller), the
// BDD_ENC_EVALUATING mark, or null.
AddArray_ptr BddEncCache_get_evaluation(BddEncCache_ptr self, node_ptr key);
// How many evaluations were answered from the memory so far.
unsigned long BddEncCache_get_evaluation_hits(const BddEncCache_ptr self);
// Forgets the key (an array it held is destroyed; nothing for an absent
// key).
void BddEncCache_remove_evaluation(BddEncCache_ptr self, node_ptr key);
// Forgets every evaluation whose key depends on one of the symbols, or is
// one of them (also as CONTEXT(Nil, symbol)).
void BddEncCache_clean_evaluation_about(BddEncCache_ptr self, NodeList_ptr symbols);
// Forgets every evaluation.
void BddEncCache_clean_evaluation(BddEncCache_ptr self);

#endif
