// The operations of the utility containers that build, walk or print nodes:
// conversions from and to cons lists and UNION trees, and printing through
// a master printer. The containers themselves are in core/utils.
#ifndef QORVY_CORE_NODE_NODE_CONTAINERS_H
#define QORVY_CORE_NODE_NODE_CONTAINERS_H

#include <cstdio>
#include <vector>

#include "core/utils/NodeList.h"
#include "core/utils/Olist.h"
#include "core/utils/Set.h"
#include "core/utils/Slist.h"
#include "core/utils/assoc.h"

typedef struct NodeMgr_TAG *NodeMgr_ptr;
typedef struct MasterPrinter_TAG *MasterPrinter_ptr;

// ---- NodeList.h
// The heads of a cons list, in order.
NodeList_ptr NodeList_create_from_list(node_ptr list);
// Each element printed by the printer, each followed by a blank.
void NodeList_print_nodes(NodeList_ptr self, MasterPrinter_ptr printer,
                          FILE* out);

// ---- Olist.h
// The elements printed as nodes, separated by ", ".
void Olist_print_node(Olist_ptr self, MasterPrinter_ptr printer, FILE* out);

// ---- Slist.h
// From the top, each element by func (when given) or as a node through the
// printer, each followed by a newline.
void Slist_print(Slist_ptr self, MasterPrinter_ptr printer, SlistPrintFn func,
                 FILE* out, void* arg);

// ---- Set.h
Set_t Set_Make(node_ptr list);
// Members of a UNION tree, ranges lo..hi expanded into NUMBER nodes. A range
// of more than SET_MAX_RANGE_MEMBERS values is reported through the error
// manager (no return).
Set_t Set_MakeFromUnion(NodeMgr_ptr nodemgr, node_ptr expr);
// A new cons list of the members in reverse order.
node_ptr Set_Set2Node(Set_t set, NodeMgr_ptr nodemgr);
node_ptr Set_Set2Union(Set_t set, NodeMgr_ptr nodemgr);
void Set_PrintSet(MasterPrinter_ptr printer, FILE *file, Set_t set,
                  SetPrintElemFun printer_fun, void *arg);

// ---- assoc.h
/* A cons list of the keys, in reverse iteration order; with ignore_nils,
   keys stored with NULL are left out. */
node_ptr assoc_get_keys(hash_ptr hash, NodeMgr_ptr nodemgr, bool ignore_nils);

// ---- conjunction trees
// The conjuncts of an AND tree, left to right, without recursion; with
// through_cons, CONS lists are walked as conjunctions too (the lists of
// INVAR, INVARSPEC and the like). Null leaves are left out.
std::vector<node_ptr> node_conjuncts(node_ptr e, bool through_cons);

#endif
