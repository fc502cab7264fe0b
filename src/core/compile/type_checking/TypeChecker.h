// The type checker of a symbol table: computes the shared type of any
// expression over the table's symbols, memoises it, and decides whether
// declarations, constraints and properties are well typed.
#ifndef QORVY_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_H
#define QORVY_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_H

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct SymbType_TAG *SymbType_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;
typedef struct TypeChecker_TAG *TypeChecker_ptr;

#define TYPE_CHECKER(x) ((TypeChecker_ptr)(x))

// Kinds of type-rule violations, passed to every violation handler.
typedef enum TypeCheckViolation_TAG {
  TC_VIOLATION_UNDEF_IDENTIFIER = 1,
  TC_VIOLATION_AMBIGUOUS_IDENTIFIER,
  TC_VIOLATION_TYPE_MANDATORY,
  TC_VIOLATION_TYPE_BACK_COMP,
  TC_VIOLATION_TYPE_WARNING,
  TC_VIOLATION_OUT_OF_WORD_WIDTH,
  TC_VIOLATION_INCORRECT_WORD_WIDTH,
  TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH,
  TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH_DECL,
  TC_VIOLATION_DUPLICATE_CONSTANTS,
  TC_VIOLATION_ATTIME_NESTED,
  TC_VIOLATION_ATTIME_NUM_REQ,
  TC_VIOLATION_NFUNCTION_ARGS_NUM,
  TC_VIOLATION_NFUNCTION_ARGS_TYPE,
  TC_VIOLATION_NFUNCTION_WORD_AND_NUMBER,
  TC_VIOLATION_CONSTANT_EXPECTED,
  TC_VIOLATION_INVALID_RANGE
} TypeCheckViolation;

// A checker without walkers, bound to the table (not owned), registered on
// it for the redeclare trigger.
TypeChecker_ptr TypeChecker_create(SymbTable_ptr table);
// The same with the core, statement and PSL checkers registered.
TypeChecker_ptr TypeChecker_create_with_default_checkers(SymbTable_ptr table);
// Frees the memo and the registered checkers.
void TypeChecker_destroy(TypeChecker_ptr self);
SymbTable_ptr TypeChecker_get_symb_table(TypeChecker_ptr self);

// The shared type of the expression in the context (NULL: flattened); the
// error type when it is ill typed. Never clears the memo.
SymbType_ptr TypeChecker_get_expression_type(TypeChecker_ptr self, node_ptr expr,
                                             node_ptr context);
bool TypeChecker_is_expression_type_checked(TypeChecker_ptr self, node_ptr expr,
                                            node_ptr context);

// Well-formedness checks: true when well typed; every violation found is
// printed on the error stream, and a failure empties the memo.
bool TypeChecker_is_specification_wellformed(TypeChecker_ptr self, node_ptr expr);
bool TypeChecker_is_expression_wellformed(TypeChecker_ptr self, node_ptr expr,
                                          node_ptr context);
bool TypeChecker_is_type_wellformed(TypeChecker_ptr self, SymbType_ptr type,
                                    node_ptr name);
bool TypeChecker_check_layer(TypeChecker_ptr self, SymbLayer_ptr layer);
bool TypeChecker_check_constrains(TypeChecker_ptr self, node_ptr init, node_ptr trans,
                                  node_ptr invar, node_ptr assign, node_ptr justice,
                                  node_ptr compassion);

#endif /* QORVY_CORE_COMPILE_TYPE_CHECKING_TYPECHECKER_H */
