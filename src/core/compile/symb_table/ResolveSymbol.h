// Name resolution of a name written in a module context: the qualified
// symbol it stands for and what the table knows of it.
#ifndef QORVY_CORE_COMPILE_SYMB_TABLE_RESOLVESYMBOL_H
#define QORVY_CORE_COMPILE_SYMB_TABLE_RESOLVESYMBOL_H

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct ResolveSymbol_TAG *ResolveSymbol_ptr;

ResolveSymbol_ptr ResolveSymbol_create(void);
void ResolveSymbol_destroy(ResolveSymbol_ptr self);
// Resolves name in context against the table; the answers are read with
// the accessors until the next call.
node_ptr ResolveSymbol_resolve(ResolveSymbol_ptr self, SymbTable_ptr table,
                               node_ptr name, node_ptr context);
node_ptr ResolveSymbol_get_resolved_name(ResolveSymbol_ptr self);
bool ResolveSymbol_is_defined(ResolveSymbol_ptr self);
bool ResolveSymbol_is_undefined(ResolveSymbol_ptr self);
bool ResolveSymbol_is_var(ResolveSymbol_ptr self);
bool ResolveSymbol_is_define(ResolveSymbol_ptr self);
bool ResolveSymbol_is_constant(ResolveSymbol_ptr self);
bool ResolveSymbol_is_parameter(ResolveSymbol_ptr self);
bool ResolveSymbol_is_function(ResolveSymbol_ptr self);
bool ResolveSymbol_is_array_def(ResolveSymbol_ptr self);
bool ResolveSymbol_is_array(ResolveSymbol_ptr self);

#endif /* QORVY_CORE_COMPILE_SYMB_TABLE_RESOLVESYMBOL_H */
