// Inlining of definitions found among the top-level conjuncts of a circuit:
// a conjunct x, NOT x or x IFF g defines the variable x; every defined
// variable is substituted by its definition, so that f is equivalent to
// (inlined f) AND c, with c the conjunction of the definitions.
#ifndef QORVY_CORE_RBC_INLINERESULT_H
#define QORVY_CORE_RBC_INLINERESULT_H

#include "core/rbc/rbc.h"

#include <cstdio>

typedef struct ConjSet ConjSet;
typedef ConjSet *ConjSet_ptr;
typedef struct InlineResult InlineResult;
typedef InlineResult *InlineResult_ptr;

// ---- Conjunction sets -------------------------------------------------------------

ConjSet_ptr ConjSet_create(Rbc_Manager *manager);
ConjSet_ptr ConjSet_copy(const ConjSet_ptr self);
void ConjSet_destroy(ConjSet_ptr self);
// Records var := definition. A variable defined before keeps its old
// definition only when that mentions strictly fewer variables.
void ConjSet_add_var_assign(ConjSet_ptr self, Rbc var, Rbc definition);
// Adds copies of other's definitions under the same rule, in other's order.
void ConjSet_inherit_from(ConjSet_ptr self, const ConjSet_ptr other);
// Substitutes definitions into each other (dependencies first; a cycle is
// cut where it closes) and builds the substitution array.
void ConjSet_flattenize(ConjSet_ptr self);
// f with every defined variable substituted (after ConjSet_flattenize).
Rbc ConjSet_substitute(ConjSet_ptr self, Rbc f);
// acc AND (x IFF definition) for every defined x, in order.
Rbc ConjSet_conjoin(ConjSet_ptr self, Rbc acc);
void ConjSet_print(const ConjSet_ptr self, FILE *stream);
// Defined variables in the order of their first definition.
int ConjSet_get_size(const ConjSet_ptr self);
Rbc ConjSet_get_var(const ConjSet_ptr self, int i);
// The definition of var (flattened when flat is set and one was made), or
// null when var has none.
Rbc ConjSet_get_definition(const ConjSet_ptr self, Rbc var, bool flat);

// ---- Results ------------------------------------------------------------------------

// Logs around InlineResult_create above verbosity 2.
InlineResult_ptr RbcInline_apply_inlining(Rbc_Manager *manager, Rbc f);
InlineResult_ptr InlineResult_create(Rbc_Manager *manager, Rbc f);
InlineResult_ptr InlineResult_copy(const InlineResult_ptr self);
// The circuits stay in the manager.
void InlineResult_destroy(InlineResult_ptr self);
Rbc InlineResult_get_original_f(InlineResult_ptr self);
Rbc InlineResult_get_inlined_f(InlineResult_ptr self);
// The conjunction of the definitions (one when there is none).
Rbc InlineResult_get_c(InlineResult_ptr self);
Rbc InlineResult_get_inlined_f_and_c(InlineResult_ptr self);
ConjSet_ptr InlineResult_get_conj_set(InlineResult_ptr self);

// ---- The manager's inlining cache (results it owns) ----------------------------

InlineResult_ptr rbc_inlining_cache_lookup_result(Rbc_Manager *manager, Rbc f);
// A different result already stored under f is destroyed first.
void rbc_inlining_cache_add_result(Rbc_Manager *manager, Rbc f, InlineResult_ptr result);

#endif
