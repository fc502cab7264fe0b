// The expression manager: simplifying constructors of Boolean, relational
// and set expressions over shared nodes, one manager per environment.
#ifndef QORVY_CORE_WFF_EXPRMGR_H
#define QORVY_CORE_WFF_EXPRMGR_H

#include <cstdint>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct NodeMgr_TAG *NodeMgr_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct ExprMgr_TAG *ExprMgr_ptr;

#define ENV_EXPR_MANAGER "+'_expr_manager"
#define EXPR_MGR(x) ((ExprMgr_ptr)(x))

// A new manager; the node, error and word-number managers of env must
// exist already and outlive it. Released with ExprMgr_destroy.
ExprMgr_ptr ExprMgr_create(TamrixEnv_ptr env);
void ExprMgr_destroy(ExprMgr_ptr self);
NodeMgr_ptr ExprMgr_get_node_manager(ExprMgr_ptr self);

node_ptr ExprMgr_true(ExprMgr_ptr self);
node_ptr ExprMgr_false(ExprMgr_ptr self);
// Any node of type TRUE / FALSE counts.
bool ExprMgr_is_true(ExprMgr_ptr self, node_ptr expr);
bool ExprMgr_is_false(ExprMgr_ptr self, node_ptr expr);
node_ptr ExprMgr_number(ExprMgr_ptr self, int32_t value);
bool ExprMgr_is_number(ExprMgr_ptr self, node_ptr expr, int32_t value);
// The shared list FALSE, TRUE.
node_ptr ExprMgr_boolean_range(ExprMgr_ptr self);
bool ExprMgr_is_boolean_range(ExprMgr_ptr self, node_ptr expr);

// Boolean constructors; results are shared nodes. A null operand is
// allowed only where noted (and, and_nil: either may be null).
node_ptr ExprMgr_and(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_and_nil(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_and_from_list(ExprMgr_ptr self, node_ptr list,
                               SymbTable_ptr table);
node_ptr ExprMgr_or(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_not(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_implies(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_iff(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_simplify_iff(ExprMgr_ptr self, SymbTable_ptr table,
                              node_ptr a, node_ptr b);
node_ptr ExprMgr_xor(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_xnor(ExprMgr_ptr self, node_ptr a, node_ptr b);
// if c then t else e; warns when a FAILURE else-branch is dropped.
node_ptr ExprMgr_ite(ExprMgr_ptr self, node_ptr c, node_ptr t, node_ptr e,
                     SymbTable_ptr table);

// Relational and set constructors; the table is optional.
node_ptr ExprMgr_equal(ExprMgr_ptr self, node_ptr a, node_ptr b,
                       SymbTable_ptr table);
node_ptr ExprMgr_notequal(ExprMgr_ptr self, node_ptr a, node_ptr b,
                          SymbTable_ptr table);
node_ptr ExprMgr_le(ExprMgr_ptr self, node_ptr a, node_ptr b,
                    SymbTable_ptr table);
node_ptr ExprMgr_ge(ExprMgr_ptr self, node_ptr a, node_ptr b,
                    SymbTable_ptr table);
node_ptr ExprMgr_lt(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_gt(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_simplify_lt(ExprMgr_ptr self, SymbTable_ptr table,
                             node_ptr a, node_ptr b);
node_ptr ExprMgr_simplify_gt(ExprMgr_ptr self, SymbTable_ptr table,
                             node_ptr a, node_ptr b);
node_ptr ExprMgr_setin(ExprMgr_ptr self, node_ptr a, node_ptr b,
                       SymbTable_ptr table);
node_ptr ExprMgr_union(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_range(ExprMgr_ptr self, node_ptr low, node_ptr high);

#endif /* QORVY_CORE_WFF_EXPRMGR_H */
