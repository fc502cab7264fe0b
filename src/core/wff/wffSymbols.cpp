// The symbol table's readers, as registered by the symbol-table package.
#include "core/wff/wffSymbols.h"

namespace {

// One record serves the whole process, whichever table is passed in. Its pointers start null and
// each function below tests the one it uses, so a partly filled record works.
WffSymbolReaders readers = {};

}  // namespace

// The record is replaced, not merged: a reader left null in the new one falls back to its default
// even if an earlier call had set it.
void Wff_set_symbol_readers(const WffSymbolReaders *given) { readers = given != nullptr ? *given : WffSymbolReaders{}; }

SymbType_ptr Wff_expression_type(SymbTable_ptr table, node_ptr expr, node_ptr context)
{
  return readers.expression_type != nullptr ? readers.expression_type(table, expr, context) : nullptr;
}

bool Wff_type_is(SymbType_ptr type, WffTypeTest test)
{
  // The null test comes first, so a result of Wff_expression_type can be passed in unchecked.
  return type != nullptr && readers.type_is != nullptr && readers.type_is(type, test);
}

int Wff_word_width(SymbType_ptr type) { return readers.word_width != nullptr ? readers.word_width(type) : 0; }

node_ptr Wff_resolve_symbol(SymbTable_ptr table, node_ptr expr, bool *is_constant)
{
  if (readers.resolve_symbol != nullptr) return readers.resolve_symbol(table, expr, is_constant);
  // Without a reader the flag is still written, so the caller does not read it unset.
  if (is_constant != nullptr) *is_constant = false;
  return expr;
}

bool Wff_symbol_is(SymbTable_ptr table, node_ptr name, WffSymbolTest test)
{
  return readers.symbol_is != nullptr && readers.symbol_is(table, name, test);
}

node_ptr Wff_resolve_number(SymbTable_ptr table, node_ptr expr, node_ptr context)
{
  return readers.resolve_number != nullptr ? readers.resolve_number(table, expr, context) : nullptr;
}

TamrixEnv_ptr Wff_symbol_table_environment(SymbTable_ptr table)
{
  return readers.environment != nullptr ? readers.environment(table) : nullptr;
}
