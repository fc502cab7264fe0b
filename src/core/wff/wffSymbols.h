// What the expression layer asks of a symbol table: the type of an
// expression and the kind of a name. The symbol table sits above this layer
// (it builds its expressions here), so it hands over its readers: the
// symbol-table package registers them whenever a table is created, and
// every table this layer is given comes from there. Unregistered, nothing
// has a type and no name is declared.
#ifndef QORVY_CORE_WFF_WFFSYMBOLS_H
#define QORVY_CORE_WFF_WFFSYMBOLS_H

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct SymbType_TAG *SymbType_ptr;

typedef enum WffTypeTest_TAG {
  WFF_TYPE_BOOLEAN,
  WFF_TYPE_INTEGER,
  WFF_TYPE_WORD,
  WFF_TYPE_UNSIGNED_WORD,
  WFF_TYPE_SET
} WffTypeTest;

typedef enum WffSymbolTest_TAG {
  WFF_SYMBOL_CONSTANT,
  WFF_SYMBOL_VAR,
  WFF_SYMBOL_STATE_VAR,
  WFF_SYMBOL_INPUT_VAR,
  WFF_SYMBOL_FROZEN_VAR
} WffSymbolTest;

typedef struct WffSymbolReaders_TAG {
  // The type checker's type of expr in context (null context: none).
  SymbType_ptr (*expression_type)(SymbTable_ptr table, node_ptr expr, node_ptr context);
  bool (*type_is)(SymbType_ptr type, WffTypeTest test);
  int (*word_width)(SymbType_ptr type);
  // The name expr resolves to (no context); *is_constant tells whether it
  // resolved to a declared constant.
  node_ptr (*resolve_symbol)(SymbTable_ptr table, node_ptr expr, bool *is_constant);
  bool (*symbol_is)(SymbTable_ptr table, node_ptr name, WffSymbolTest test);
  // A number, or a name or expression the table resolves to a number.
  node_ptr (*resolve_number)(SymbTable_ptr table, node_ptr expr, node_ptr context);
  TamrixEnv_ptr (*environment)(SymbTable_ptr table);
} WffSymbolReaders;

// The record is copied; a null argument unregisters.
void Wff_set_symbol_readers(const WffSymbolReaders *readers);

SymbType_ptr Wff_expression_type(SymbTable_ptr table, node_ptr expr, node_ptr context);
// False for a null type.
bool Wff_type_is(SymbType_ptr type, WffTypeTest test);
int Wff_word_width(SymbType_ptr type);
node_ptr Wff_resolve_symbol(SymbTable_ptr table, node_ptr expr, bool *is_constant);
bool Wff_symbol_is(SymbTable_ptr table, node_ptr name, WffSymbolTest test);
node_ptr Wff_resolve_number(SymbTable_ptr table, node_ptr expr, node_ptr context);
TamrixEnv_ptr Wff_symbol_table_environment(SymbTable_ptr table);

#endif
