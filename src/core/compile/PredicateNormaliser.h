// The predicate normaliser: rewrites an expression so that every case
// split sits above the predicates (comparisons and casts over case-free
// non-Boolean terms), Boolean and single-bit word values are not mixed,
// and every name is resolved (defines optionally expanded). Results are
// memoised in the symbol table's "___predicate_normalizer_hash___", shared
// by every normaliser of the table and emptied when a symbol is removed.
#ifndef QORVY_CORE_COMPILE_PREDICATENORMALISER_H
#define QORVY_CORE_COMPILE_PREDICATENORMALISER_H

#include <cstdio>

#include "core/utils/Set.h"

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct PredicateNormaliser_TAG *PredicateNormaliser_ptr;

#define PREDICATE_NORMALISER(x) ((PredicateNormaliser_ptr)(x))

// A normaliser over the table (not owned); released with
// PredicateNormaliser_destroy.
PredicateNormaliser_ptr PredicateNormaliser_create(SymbTable_ptr st);
// The same for an encoder that takes if-then-else inside arithmetic (the
// SMT encoder): a split whose every branch is an integer number stays under
// the sums and differences above it, which stay predicates' operands. A sum
// of n such splits pushed up would be a split of 2^n branches.
PredicateNormaliser_ptr PredicateNormaliser_create_for_terms(SymbTable_ptr st);
void PredicateNormaliser_destroy(PredicateNormaliser_ptr self);

// The normalised expression (a shared node; null for null). AND and CONS
// at the top are kept as the top structure and their children normalised
// one by one. Names that resolve to nothing are internal errors; type
// errors are those of the type checker.
node_ptr PredicateNormaliser_normalise_expr(PredicateNormaliser_ptr self, node_ptr expr);
// The same with defines kept as their resolved names.
node_ptr PredicateNormaliser_normalise_expr_no_expand(PredicateNormaliser_ptr self, node_ptr expr);
// Normalises a specification formula (defines expanded) and type-checks
// the result as a specification.
node_ptr PredicateNormaliser_normalise_specification(PredicateNormaliser_ptr self, node_ptr formula);

// Adds the predicates of an already normalised expression to *preds (a set
// the caller owns and may pass empty).
void PredicateNormaliser_get_predicates_only(const PredicateNormaliser_ptr self, Set_t *preds, node_ptr expr);
// Prints each predicate with the expression printer, followed by "\n\n".
void PredicateNormaliser_print_predicates_only(const PredicateNormaliser_ptr self, FILE *stream, node_ptr expr);

#endif
