// The s-expression inliner: finds the equalities and invariants among the
// top-level facts of a flat constraint and substitutes them into the rest,
// iterating to a fixpoint or a bound.
#ifndef QORVY_CORE_SEXP_SEXPINLINER_H
#define QORVY_CORE_SEXP_SEXPINLINER_H

#include "core/utils/Set.h"
#include "core/utils/assoc.h"

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct SexpInliner_TAG *SexpInliner_ptr;
typedef struct InlineRes_TAG *InlineRes_ptr;

#define SEXP_INLINER(x) ((SexpInliner_ptr)(x))
#define INLINE_RES(x) ((InlineRes_ptr)(x))

// fixpoint_bound: the most extra iterations after the first; 0 iterates
// until nothing changes (still capped, so that a rewriting that never
// settles cannot run forever).
SexpInliner_ptr SexpInliner_create(SymbTable_ptr st, unsigned int fixpoint_bound);
// Same table and bound, copies of the forced maps and the blacklist, empty
// memos.
SexpInliner_ptr SexpInliner_copy(const SexpInliner_ptr self);
void SexpInliner_destroy(SexpInliner_ptr self);

// 1 when accepted; refused (0) when expr is not deterministic or depends on
// var. The *s forms take a set of nodes (left: variable, right: expression)
// and answer 1 when any member was accepted.
bool SexpInliner_force_equivalence(SexpInliner_ptr self, node_ptr var,
                                   node_ptr expr);
bool SexpInliner_force_equivalences(SexpInliner_ptr self, Set_t equivs);
bool SexpInliner_force_invariant(SexpInliner_ptr self, node_ptr var,
                                 node_ptr expr);
bool SexpInliner_force_invariants(SexpInliner_ptr self, Set_t invars);

void SexpInliner_blacklist_name(SexpInliner_ptr self, node_ptr var);
void SexpInliner_clear_equivalences(SexpInliner_ptr self);
void SexpInliner_clear_invariants(SexpInliner_ptr self);
void SexpInliner_clear_blacklist(SexpInliner_ptr self);

SymbTable_ptr SexpInliner_get_symb_table(const SexpInliner_ptr self);
hash_ptr SexpInliner_get_var2expr_hash(const SexpInliner_ptr self);
hash_ptr SexpInliner_get_var2invar_hash(const SexpInliner_ptr self);

// A new result (released with InlineRes_destroy); changed, when given, is
// set when something was replaced.
InlineRes_ptr SexpInliner_inline(SexpInliner_ptr self, node_ptr expr,
                                 bool *changed);
// expr with only the forced maps substituted.
node_ptr SexpInliner_inline_no_learning(SexpInliner_ptr self, node_ptr expr,
                                        bool *changed);

void InlineRes_destroy(InlineRes_ptr self);
// TRUE stands for a null expression.
node_ptr InlineRes_get_original_expr(const InlineRes_ptr self);
node_ptr InlineRes_get_inlined_expr(const InlineRes_ptr self);
// Owned by the result.
Set_t InlineRes_get_equivalences(const InlineRes_ptr self);
Set_t InlineRes_get_invariants(const InlineRes_ptr self);
node_ptr InlineRes_get_equivalences_expr(const InlineRes_ptr self);
node_ptr InlineRes_get_invariant_expr(const InlineRes_ptr self);
// inlined & equivalences & invariants: equivalent to the original.
node_ptr InlineRes_get_result(const InlineRes_ptr self);
// The same with the conjuncts of the equivalences and invariants in a
// stable order that does not depend on node addresses.
node_ptr InlineRes_get_result_unique(const InlineRes_ptr self);

#endif /* QORVY_CORE_SEXP_SEXPINLINER_H */
