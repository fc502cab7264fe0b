// Evaluation of the constant widths, indices and amounts the type rules
// need, seen through defines and module parameters.
#ifndef QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKER_UTILS_H
#define QORVY_CORE_COMPILE_TYPE_CHECKING_CHECKERS_CHECKER_UTILS_H

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;

// A NUMBER, NUMBER_UNSIGNED_WORD or NUMBER_SIGNED_WORD node, or NULL when
// the expression is not a constant.
node_ptr checker_resolve_number(SymbTable_ptr table, node_ptr expr, node_ptr context);

#endif
