// What the symbol table asks of the flattener: the expanded definition of
// a symbol and forgetting what is remembered of one.
#ifndef QORVY_CORE_COMPILE_COMPILEFLATTEN_H
#define QORVY_CORE_COMPILE_COMPILEFLATTEN_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;

// A variable, constant, array define, variable array or function: the
// symbol itself. A define: its body in its own context with the defines in
// it expanded (when expand is set), memoised per table. An undefined name
// or a circular definition is a located error.
node_ptr Flatten_GetDefinition(SymbTable_ptr table, node_ptr symbol, bool expand);
// Forgets the memoised definition of the symbol in the environment's table.
void Flatten_remove_symbol_info(TamrixEnv_ptr env, node_ptr symbol);

#endif /* QORVY_CORE_COMPILE_COMPILEFLATTEN_H */
