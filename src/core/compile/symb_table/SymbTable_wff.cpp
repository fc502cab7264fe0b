// The readers the expression layer uses to ask a symbol table about types
// and names (see core/wff/wffSymbols.h), registered with every new table.
#include "core/compile/symb_table/SymbTable.h"

#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/wff/wffSymbols.h"

namespace {

// Adapts the symbol table to the function signatures the expression layer calls. The small
// functions forward a question to the type checker, the symbol types, the resolver or the table,
// and the last one gathers them in a struct and hands it to Wff_set_symbol_readers. They keep no
// state of their own: the table or type to ask comes in as an argument.
SymbType_ptr expression_type(SymbTable_ptr table, node_ptr expr, node_ptr context)
{
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(table), expr, context);
}

bool type_is(SymbType_ptr type, WffTypeTest test)
{
  switch (test) {
    case WFF_TYPE_BOOLEAN: return SymbType_is_boolean(type);
    case WFF_TYPE_INTEGER: return SymbType_is_integer(type);
    case WFF_TYPE_WORD: return SymbType_is_word(type);
    case WFF_TYPE_UNSIGNED_WORD: return SymbType_is_unsigned_word(type);
    case WFF_TYPE_SET: return SymbType_is_set(type);
  }
  // A test value without a case above ends here as false, so a new WffTypeTest needs its own case.
  return false;
}

int word_width(SymbType_ptr type) { return SymbType_get_word_width(type); }

node_ptr resolve_symbol(SymbTable_ptr table, node_ptr expr, bool *is_constant)
{
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(table, expr, nullptr);
  // Callers that want just the name may pass null for the flag.
  if (is_constant != nullptr) *is_constant = ResolveSymbol_is_constant(rs);
  return ResolveSymbol_get_resolved_name(rs);
}

bool symbol_is(SymbTable_ptr table, node_ptr name, WffSymbolTest test)
{
  switch (test) {
    case WFF_SYMBOL_CONSTANT: return SymbTable_is_symbol_constant(table, name);
    case WFF_SYMBOL_VAR: return SymbTable_is_symbol_var(table, name);
    case WFF_SYMBOL_STATE_VAR: return SymbTable_is_symbol_state_var(table, name);
    case WFF_SYMBOL_INPUT_VAR: return SymbTable_is_symbol_input_var(table, name);
    case WFF_SYMBOL_FROZEN_VAR: return SymbTable_is_symbol_frozen_var(table, name);
  }
  // As with the type tests, a value without a case counts as not holding.
  return false;
}

TamrixEnv_ptr environment(SymbTable_ptr table) { return SymbTable_get_environment(table); }

}  // namespace

void SymbTable_register_wff_readers(void)
{
  // Filled by position, so the order here must match the fields of WffSymbolReaders.
  const WffSymbolReaders readers = {expression_type, type_is,    word_width, resolve_symbol,
                                    symbol_is,       CompileFlatten_resolve_number, environment};
  Wff_set_symbol_readers(&readers);
}
