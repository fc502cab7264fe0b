// Node walkers: the base class of every operation over expression trees that
// handles one contiguous range of node type codes.
#ifndef QORVY_CORE_NODE_NODEWALKER_H
#define QORVY_CORE_NODE_NODEWALKER_H

#include <cstddef>

// Only the handles: a walker header must not rebuild everything that walks
// when the node layer changes.
typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct NodeWalker_TAG *NodeWalker_ptr;
typedef struct MasterNodeWalker_TAG *MasterNodeWalker_ptr;

#define NODE_WALKER(x) ((NodeWalker_ptr)(x))

// A rewriting applied to a node before a printer prints it.
typedef node_ptr (*NodeTransformationFun)(NodeWalker_ptr walker, node_ptr node,
                                          void *data);
typedef struct NodeTransformation_TAG {
  NodeTransformationFun func;
  void *data;
} NodeTransformation;

// A walker of the codes [low, low + num - 1], unregistered, with a private
// copy of the name (which may be null).
NodeWalker_ptr NodeWalker_create(TamrixEnv_ptr env, const char *name, int low,
                                 size_t num, bool can_handle_null);
// Unregisters the walker from its master (if any) and frees it.
void NodeWalker_destroy(NodeWalker_ptr self);
const char *NodeWalker_get_name(NodeWalker_ptr self);
bool NodeWalker_collides(NodeWalker_ptr self, NodeWalker_ptr other);
bool NodeWalker_can_handle(NodeWalker_ptr self, node_ptr n);
// Appends a copy of the pair; returns its index.
int NodeWalker_add_node_transformation(NodeWalker_ptr self,
                                       const NodeTransformation *nt);
// Index as returned by NodeWalker_add_node_transformation.
void NodeWalker_remove_node_transformation(NodeWalker_ptr self, int index);

#endif
