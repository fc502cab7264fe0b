// The predicate extractor: the atomic predicates a model tests (comparisons
// over non-Boolean terms, with if-then-else and case pushed out of their
// operands) and the clusters of variables that share predicates. The
// static BDD order heuristics place the variables of a cluster together.
#ifndef QORVY_CORE_COMPILE_PREDICATEEXTRACTOR_H
#define QORVY_CORE_COMPILE_PREDICATEEXTRACTOR_H

#include <cstdio>

#include "core/utils/Set.h"

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
typedef struct PredicateExtractor_TAG *PredicateExtractor_ptr;

#define PREDICATE_EXTRACTOR(x) ((PredicateExtractor_ptr)(x))

// An extractor over the table (not owned). With use_approximation, a
// product of two value sets of more than 600000 pairs is not enumerated.
PredicateExtractor_ptr PredicateExtractor_create(SymbTable_ptr st, bool use_approximation);
void PredicateExtractor_destroy(PredicateExtractor_ptr self);

// Adds the predicates of the expression (AND and CONS nodes are walked
// into; anything else is evaluated at top level). Name and type errors are
// those of the symbol table and the type checker.
void PredicateExtractor_compute_preds(PredicateExtractor_ptr self, node_ptr expr);
// The same over INIT, INVAR, TRANS, the input constraints, JUSTICE and
// COMPASSION, then the assignments of every variable of the default layer
// class as v := e, init(v) := e and next(v) := e.
void PredicateExtractor_compute_preds_from_hierarchy(PredicateExtractor_ptr self, FlatHierarchy_ptr fh);

// Owned by the extractor. The clusters are brought up to date first by
// get_all_clusters and get_var_cluster (not by get_preds_of_a_cluster).
Set_t PredicateExtractor_get_all_preds(const PredicateExtractor_ptr self);
Set_t PredicateExtractor_get_all_clusters(PredicateExtractor_ptr self);
// The variable's cluster, or null.
Set_t PredicateExtractor_get_var_cluster(PredicateExtractor_ptr self, node_ptr var);
// The predicates that built the cluster, or null.
Set_t PredicateExtractor_get_preds_of_a_cluster(const PredicateExtractor_ptr self, Set_t cluster);

// Prints the predicates, the clusters or both; neither is an error of the
// error manager.
void PredicateExtractor_print(PredicateExtractor_ptr self, FILE *stream, bool print_predicates,
                              bool print_clusters);

#endif /* QORVY_CORE_COMPILE_PREDICATEEXTRACTOR_H */
