// The node walker record and its protected operations, for derived walkers.
#ifndef QORVY_CORE_NODE_NODEWALKER_PRIVATE_H
#define QORVY_CORE_NODE_NODEWALKER_PRIVATE_H

#include "core/node/NodeWalker.h"
#include "core/utils/array.h"
#include "core/utils/object_private.h"

typedef struct NodeWalker_TAG {
  EnvObject __parent__;
  char *name;
  int low;
  size_t num;
  bool can_handle_null;
  MasterNodeWalker_ptr master;
  array_t *transformations;  // of NodeTransformation; null while empty
} NodeWalker;

void node_walker_init(NodeWalker_ptr self, TamrixEnv_ptr env,
                      const char *name, int low, size_t num,
                      bool can_handle_null);
void node_walker_deinit(NodeWalker_ptr self);
// Unregisters from the current master first when the master changes.
void node_walker_set_master(NodeWalker_ptr self, MasterNodeWalker_ptr master);
bool node_walker_can_handle_null_node(const NodeWalker_ptr self);
// The node after every transformation of the walker, in list order.
node_ptr node_walker_run_transformations(const NodeWalker_ptr self,
                                         node_ptr node);
// The verbose creation log of every walker class.
void node_walker_log_creation(NodeWalker_ptr self);

#endif
