// Semantic checks of the flat model the type checker does not make: where
// next() may occur, input variables in initial, invariant and next
// expressions, and unique, well-targeted, acyclic assignments. Every
// violation is a located error that ends the command.
#ifndef QORVY_CORE_COMPILE_COMPILECHECK_H
#define QORVY_CORE_COMPILE_COMPILECHECK_H

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;

// "Unexpected next operator." where next is not allowed, "Nested next
// operator." inside next(), through defines and parameters.
void Compile_check_next(SymbTable_ptr st, node_ptr expr, node_ptr context, bool next_allowed);
// No next() of the expression contains an input variable.
void Compile_check_input_next(SymbTable_ptr st, node_ptr expr, node_ptr context);
// INIT, INVAR, TRANS and the assignments of the hierarchy and input
// variables.
void compileCheckForInputVars(SymbTable_ptr st, FlatHierarchy_ptr hierarchy);
// The assignments of the processes (a list of (process . assignments)
// pairs): targets, multiple and circular assignments, a variable assigned
// both directly and through init() or next().
void Compile_CheckAssigns(SymbTable_ptr st, node_ptr processes);
// Warns about conditionals whose last condition is not TRUE.
void Compile_check_case(SymbTable_ptr st, node_ptr expr);

#endif /* QORVY_CORE_COMPILE_COMPILECHECK_H */
