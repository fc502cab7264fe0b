// The evaluator of flattened expressions over a context of constant values
// of symbols (and of NEXT of symbols): values are substituted, operators
// over constants folded by the simplifying constructors, results memoised
// until the next context.
#ifndef QORVY_CORE_TRACE_EVAL_BASEEVALUATOR_H
#define QORVY_CORE_TRACE_EVAL_BASEEVALUATOR_H

#include "core/utils/assoc.h"

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct BaseEvaluator_TAG *BaseEvaluator_ptr;

#define BASE_EVALUATOR(x) ((BaseEvaluator_ptr)(x))

// An evaluator without context; released with BaseEvaluator_destroy.
BaseEvaluator_ptr BaseEvaluator_create(void);
void BaseEvaluator_destroy(BaseEvaluator_ptr self);
// Starts a new context: an empty memo, the table and the values (owned by
// the caller, who keeps them alive while the context is used).
void BaseEvaluator_set_context(BaseEvaluator_ptr self, const SymbTable_ptr st, const hash_ptr const_hash);
// The value of the expression; a FAILURE node when a symbol has no value;
// null for null. An operator the evaluator does not handle is an internal
// error.
node_ptr BaseEvaluator_evaluate(BaseEvaluator_ptr self, node_ptr expr);

#endif /* QORVY_CORE_TRACE_EVAL_BASEEVALUATOR_H */
