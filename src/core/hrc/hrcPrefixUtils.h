// Operations on dotted instance names (DOT(DOT(Nil, a), b) for a.b): their
// prefixes, contexts and the module names of instance copies. Results are
// shared nodes.
#ifndef QORVY_CORE_HRC_HRCPREFIXUTILS_H
#define QORVY_CORE_HRC_HRCPREFIXUTILS_H

#include "core/compile/HrcNode.h"
#include "core/utils/Set.h"

typedef struct node_TAG *node_ptr;
typedef struct NodeMgr_TAG *NodeMgr_ptr;

// Following left children from name (inclusive), the left child of the
// first DOT or CONTEXT node; Nil when there is none or that child is Nil.
node_ptr hrc_prefix_utils_get_first_subcontext(node_ptr name);
// Whether prefix is name or a node on name's left spine (Nil always is).
bool hrc_prefix_utils_is_subprefix(node_ptr prefix, node_ptr name);
// name without its leading context: the right child of the first DOT level
// whose left child is context, the outer levels rebuilt over it. A name
// without the context comes back rebuilt unchanged; Nil gives Nil.
node_ptr hrc_prefix_utils_remove_context(NodeMgr_ptr nodemgr, node_ptr name,
                                         node_ptr context);
// name re-rooted under context: its innermost component a (a bare name or
// the right child of DOT(Nil, a)) becomes DOT(context, a), each outer DOT
// or CONTEXT level a DOT over the re-rooted inner part.
node_ptr hrc_prefix_utils_add_context(NodeMgr_ptr nodemgr, node_ptr context,
                                      node_ptr name);
// The node's dotted instance path from the root (Nil for the root).
node_ptr hrc_prefix_utils_flatten_instance_name(HrcNode_ptr node);
// The module name of a copy of node's module bound to the instance:
// "M_a_b" for module M and instance a.b (full stops and double quotes
// become underscores; a quoted module name stays quoted).
node_ptr hrc_prefix_utils_assign_module_name(HrcNode_ptr node, node_ptr instance);
// A new set of the members of set whose own prefix (left child) has
// prefix as a sub-prefix; the caller releases it.
Set_t hrc_prefix_utils_get_prefix_symbols(Set_t set, node_ptr prefix);

#endif
