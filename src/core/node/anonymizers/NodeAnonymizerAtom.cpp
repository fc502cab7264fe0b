// The atom anonymiser: only atoms are identifiers.
#include "core/node/anonymizers/NodeAnonymizerAtom.h"

#include "core/node/anonymizers/NodeAnonymizerBase_private.h"
#include "core/utils/utils.h"

// Specialises the base anonymiser by replacing its is_id operation with a test for ATOM nodes,
// leaving mapping, caching and map files to the base.
typedef struct NodeAnonymizerAtom_TAG {
  INHERITS_FROM(NodeAnonymizerBase);
} NodeAnonymizerAtom;

static bool node_anonymizer_atom_is_id(NodeAnonymizerBase_ptr self, node_ptr expr)
{
  (void)self;
  // Null must be ruled out before the type is read.
  return expr != nullptr && node_get_type(expr) == ATOM;
}

NodeAnonymizerAtom_ptr NodeAnonymizerAtom_create(TamrixEnv_ptr env,
                                                 const char *default_prefix, size_t size)
{
  NodeAnonymizerAtom_ptr self = ALLOC(NodeAnonymizerAtom, 1);
  node_anonymizer_base_init(NODE_ANONYMIZER_BASE(self), env, default_prefix, size);
  // Must follow the base init, which installs a default is_id that only reports an error.
  NODE_ANONYMIZER_BASE(self)->is_id = node_anonymizer_atom_is_id;
  return self;
}

void NodeAnonymizerAtom_destroy(NodeAnonymizerAtom_ptr self)
{
  NodeAnonymizerBase_destroy(NODE_ANONYMIZER_BASE(self));
}
