// Name resolution of a name written in a module context: the fully
// qualified symbol it stands for and what the table knows of it.
#ifndef QORVY_CORE_COMPILE_SYMB_TABLE_RESOLVESYMBOL_H
#define QORVY_CORE_COMPILE_SYMB_TABLE_RESOLVESYMBOL_H

#include <cstdio>

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct MasterPrinter_TAG *MasterPrinter_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct ResolveSymbol_TAG *ResolveSymbol_ptr;

#define RESOLVE_SYMBOL(x) ((ResolveSymbol_ptr)(x))

// A resolver with every flag false; released with ResolveSymbol_destroy.
ResolveSymbol_ptr ResolveSymbol_create(void);
void ResolveSymbol_destroy(ResolveSymbol_ptr self);

// Resolves name (not NULL) in context against the table and returns the
// resolved name: the bare constant for a name that stands for a declared
// constant, else the qualified name (NULL when the name cannot be
// qualified). Overwrites everything the resolver held. A dotted name or
// bit access whose left part cannot be qualified, and a parameter whose
// actual parameters lead back to itself, are located errors.
node_ptr ResolveSymbol_resolve(ResolveSymbol_ptr self, SymbTable_ptr table,
                               node_ptr name, node_ptr context);
node_ptr ResolveSymbol_get_resolved_name(ResolveSymbol_ptr self);

// Answers about the last resolution.
bool ResolveSymbol_is_var(ResolveSymbol_ptr self);
bool ResolveSymbol_is_define(ResolveSymbol_ptr self);
bool ResolveSymbol_is_array_def(ResolveSymbol_ptr self);
bool ResolveSymbol_is_array(ResolveSymbol_ptr self);
bool ResolveSymbol_is_parameter(ResolveSymbol_ptr self);
bool ResolveSymbol_is_function(ResolveSymbol_ptr self);
// Exactly one of: the last component alone (or the name as written) is a
// declared constant; the qualified name is a declared constant.
bool ResolveSymbol_is_constant(ResolveSymbol_ptr self);
bool ResolveSymbol_is_undefined(ResolveSymbol_ptr self);
bool ResolveSymbol_is_defined(ResolveSymbol_ptr self);
bool ResolveSymbol_is_ambiguous(ResolveSymbol_ptr self);
// Ambiguous or undefined.
bool ResolveSymbol_is_error(ResolveSymbol_ptr self);

// The message of an undefined or ambiguous name, a new text freed by the
// caller; NULL when the last resolution is no error.
char *ResolveSymbol_get_error_message(ResolveSymbol_ptr self, MasterPrinter_ptr printer);
// Reports the error message as a located error of the environment's error
// manager; does not return. Calling it after a resolution that is no
// error is an internal error.
[[noreturn]] void ResolveSymbol_throw_error(ResolveSymbol_ptr self, TamrixEnv_ptr env);
// Writes the error message and a newline to file (nothing when there is
// no error).
void ResolveSymbol_print_error_message(ResolveSymbol_ptr self, MasterPrinter_ptr printer,
                                       FILE *file);

#endif /* QORVY_CORE_COMPILE_SYMB_TABLE_RESOLVESYMBOL_H */
