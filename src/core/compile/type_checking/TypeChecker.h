// The type checker of a symbol table: the type of an expression as one of
// the shared type instances.
#ifndef QORVY_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_H
#define QORVY_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_H

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct SymbType_TAG *SymbType_ptr;
typedef struct TypeChecker_TAG *TypeChecker_ptr;

#define TYPE_CHECKER(x) ((TypeChecker_ptr)(x))

// A checker bound to the table (which owns it); released with
// TypeChecker_destroy.
TypeChecker_ptr TypeChecker_create_with_default_checkers(SymbTable_ptr table);
void TypeChecker_destroy(TypeChecker_ptr self);
SymbTable_ptr TypeChecker_get_symb_table(TypeChecker_ptr self);

// The shared type of the expression in the context; the error type when
// no type can be given to it.
SymbType_ptr TypeChecker_get_expression_type(TypeChecker_ptr self, node_ptr expr,
                                             node_ptr context);

#endif /* QORVY_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_H */
