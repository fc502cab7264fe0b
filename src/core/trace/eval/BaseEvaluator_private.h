// The record of the base evaluator, for subclasses that replace resolve.
#ifndef QORVY_CORE_TRACE_EVAL_BASEEVALUATOR_PRIVATE_H
#define QORVY_CORE_TRACE_EVAL_BASEEVALUATOR_PRIVATE_H

#include "core/trace/eval/BaseEvaluator.h"
#include "core/utils/object_private.h"

// The value of a node whose operands are values already.
typedef node_ptr (*BaseEvaluator_ResolveMethod)(const BaseEvaluator_ptr self, const SymbTable_ptr st,
                                                node_ptr expr);

typedef struct BaseEvaluator_TAG {
  INHERITS_FROM(Object);
  SymbTable_ptr st;
  hash_ptr const_hash;  // owned by the caller
  hash_ptr cache;       // owned; null until a context is set
  BaseEvaluator_ResolveMethod resolve;
} BaseEvaluator;

void base_evaluator_init(BaseEvaluator_ptr self);
void base_evaluator_deinit(BaseEvaluator_ptr self);
node_ptr base_evaluator_resolve(const BaseEvaluator_ptr self, const SymbTable_ptr st, node_ptr expr);

#endif /* QORVY_CORE_TRACE_EVAL_BASEEVALUATOR_PRIVATE_H */
