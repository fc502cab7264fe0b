// The dot anonymiser: atoms and whole dotted names are identifiers.
#include "core/node/anonymizers/NodeAnonymizerDot.h"

#include "core/node/anonymizers/NodeAnonymizerBase_private.h"
#include "core/utils/utils.h"

// Adds no state to the base anonymiser and changes one decision, which nodes count as identifiers.
// Creation runs the base init and then installs the dot test, while destruction is left to the
// base.
typedef struct NodeAnonymizerDot_TAG {
  INHERITS_FROM(NodeAnonymizerBase);
} NodeAnonymizerDot;

bool node_anonymizer_dot_is_id(NodeAnonymizerBase_ptr self, node_ptr expr)
{
  (void)self;
  // Null is tested first because node_get_type reads through the pointer.
  return expr != nullptr && (node_get_type(expr) == ATOM || node_get_type(expr) == DOT);
}

void node_anonymizer_dot_init(NodeAnonymizerBase_ptr self, TamrixEnv_ptr env,
                              const char *default_prefix, size_t memoization_threshold)
{
  node_anonymizer_base_init(self, env, default_prefix, memoization_threshold);
  // Must follow the base init, so that this test is the one left in place.
  self->is_id = node_anonymizer_dot_is_id;
}

void node_anonymizer_dot_deinit(NodeAnonymizerBase_ptr self)
{
  node_anonymizer_base_deinit(self);
}

NodeAnonymizerDot_ptr NodeAnonymizerDot_create(TamrixEnv_ptr env,
                                               const char *default_prefix, size_t size)
{
  NodeAnonymizerDot_ptr self = ALLOC(NodeAnonymizerDot, 1);
  node_anonymizer_dot_init(NODE_ANONYMIZER_BASE(self), env, default_prefix, size);
  return self;
}

void NodeAnonymizerDot_destroy(NodeAnonymizerDot_ptr self)
{
  NodeAnonymizerBase_destroy(NODE_ANONYMIZER_BASE(self));
}
