// The type checker of a symbol table, first piece: leaves, declared
// symbols and the Boolean connectives get their shared types; everything
// else is the error type until the type rules are linked.
#include "core/compile/type_checking/TypeChecker.h"

#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/node.h"
#include "core/utils/WordNumber.h"
#include "core/utils/utils.h"

struct TypeChecker_TAG {
  SymbTable_ptr table;
};

TypeChecker_ptr TypeChecker_create_with_default_checkers(SymbTable_ptr table)
{
  TypeChecker_ptr self = ALLOC(struct TypeChecker_TAG, 1);
  self->table = table;
  return self;
}

void TypeChecker_destroy(TypeChecker_ptr self) { FREE(self); }

SymbTable_ptr TypeChecker_get_symb_table(TypeChecker_ptr self) { return self->table; }

SymbType_ptr TypeChecker_get_expression_type(TypeChecker_ptr self, node_ptr expr, node_ptr context)
{
  (void)context;
  TamrixEnv_ptr env = SymbTable_get_environment(self->table);
  SymbType_ptr error = SymbTablePkg_error_type(env);
  if (expr == nullptr) return error;
  switch (node_get_type(expr)) {
    case TRUE:
    case FALSE: return SymbTablePkg_boolean_type(env);
    case NUMBER: return SymbTablePkg_integer_type(env);
    case NUMBER_UNSIGNED_WORD:
      return SymbTablePkg_unsigned_word_type(
          env, (unsigned)WordNumber_get_width(reinterpret_cast<WordNumber_ptr>(car(expr))));
    case NUMBER_SIGNED_WORD:
      return SymbTablePkg_signed_word_type(
          env, (unsigned)WordNumber_get_width(reinterpret_cast<WordNumber_ptr>(car(expr))));
    case TWODOTS: return SymbTablePkg_integer_set_type(env);
    case NOT:
    case AND:
    case OR:
    case XOR:
    case XNOR:
    case IMPLIES:
    case IFF: {
      SymbType_ptr l = TypeChecker_get_expression_type(self, car(expr), context);
      if (node_get_type(expr) == NOT) return SymbType_is_boolean(l) || SymbType_is_word(l) ? l : error;
      SymbType_ptr r = TypeChecker_get_expression_type(self, cdr(expr), context);
      return l == r && (SymbType_is_boolean(l) || SymbType_is_word(l)) ? l : error;
    }
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN: return SymbTablePkg_boolean_type(env);
    default: break;
  }
  SymbTable_ptr t = self->table;
  if (SymbTable_is_symbol_var(t, expr)) return SymbType_make_memory_shared(SymbTable_get_var_type(t, expr));
  if (SymbTable_is_symbol_constant(t, expr)) return SymbTablePkg_pure_symbolic_enum_type(env);
  if (SymbTable_is_symbol_define(t, expr))
    return TypeChecker_get_expression_type(self, SymbTable_get_define_body(t, expr),
                                           SymbTable_get_define_context(t, expr));
  return error;
}
