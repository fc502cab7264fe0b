// Formula package: entry points, builders of Boolean and temporal formula
// nodes, temporal depth and the propositional test.
#ifndef QORVY_CORE_WFF_WFF_H
#define QORVY_CORE_WFF_WFF_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct NodeMgr_TAG *NodeMgr_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;

// Creates the expression manager and the master logic recogniser / empties
// the normal-form memo and releases both.
void wff_pkg_init(TamrixEnv_ptr env);
void wff_pkg_quit(TamrixEnv_ptr env);

// Builders: shared nodes. Only and / or absorb TRUE and FALSE.
node_ptr Wff_make_truth(NodeMgr_ptr nodemgr);
node_ptr Wff_make_falsity(NodeMgr_ptr nodemgr);
node_ptr Wff_make_not(NodeMgr_ptr nodemgr, node_ptr f);
node_ptr Wff_make_and(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b);
node_ptr Wff_make_or(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b);
node_ptr Wff_make_implies(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b);
node_ptr Wff_make_iff(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b);
node_ptr Wff_make_next(NodeMgr_ptr nodemgr, node_ptr f);
node_ptr Wff_make_opnext(NodeMgr_ptr nodemgr, node_ptr f);
// times nested X around f; 0 gives f.
node_ptr Wff_make_opnext_times(NodeMgr_ptr nodemgr, node_ptr f, int times);
node_ptr Wff_make_opprec(NodeMgr_ptr nodemgr, node_ptr f);
node_ptr Wff_make_opnotprecnot(NodeMgr_ptr nodemgr, node_ptr f);
node_ptr Wff_make_globally(NodeMgr_ptr nodemgr, node_ptr f);
node_ptr Wff_make_eventually(NodeMgr_ptr nodemgr, node_ptr f);
node_ptr Wff_make_historically(NodeMgr_ptr nodemgr, node_ptr f);
node_ptr Wff_make_once(NodeMgr_ptr nodemgr, node_ptr f);
node_ptr Wff_make_until(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b);
node_ptr Wff_make_since(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b);
node_ptr Wff_make_releases(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b);
node_ptr Wff_make_triggered(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b);

// Temporal nesting depth of a formula in negation normal form; other
// operators are internal errors.
int Wff_get_depth(TamrixEnv_ptr env, node_ptr f);

// Whether expr is a Boolean formula without temporal operators (next
// admitted when allow_next is set). An expression no logic recogniser
// knows (PSL, say) is not propositional.
bool Wff_is_propositional(SymbTable_ptr symb_table, node_ptr expr,
                          node_ptr context, bool allow_next);

#endif
