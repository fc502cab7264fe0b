// Whether an expression can be written over Boolean variables at all, asked
// before booleanisation and by the encodings to leave out what no Boolean
// encoding can represent.
#include "core/compile/compile.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/flattening/MasterCompileFlattener_private.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"

namespace {

// Decides by recursive descent whether an expression fits a Boolean encoding, and remembers each
// verdict so that shared subexpressions are judged once. The entry function lends the walker the
// caller's memo or a temporary one, then starts at the null context. From there test and compute
// call each other down the tree, and symbol replaces a define or parameter by its body in that
// body's own context. One unsuitable leaf makes the expressions above it unsuitable. Verdicts
// start at 1 because 0 is what a missing memo entry reads as.
constexpr int kYes = 2;
constexpr int kNo = 1;

class Booleanizable {
 public:
  Booleanizable(SymbTable_ptr st, bool words_unbooleanizable, hash_ptr memo)
      : d_st(st), d_words(words_unbooleanizable), d_memo(memo)
  {
    TamrixEnv_ptr env = SymbTable_get_environment(st);
    d_nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    d_errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  }

  // The memo key pairs the expression with its context, since one name can resolve differently in
  // two contexts. It does not include d_words, so a memo kept across calls serves only one setting
  // of that flag.
  bool test(node_ptr e, node_ptr ctx)
  {
    if (e == nullptr || e == NODE_NO_VALUE) return true;
    node_ptr key = NodeMgr_find_node(d_nodes, CONTEXT, ctx, e);
    const int known = NODE_TO_INT(static_cast<node_ptr>(find_assoc(d_memo, key)));
    if (known != 0) return known == kYes;
    const bool res = compute(e, ctx);
    // The verdict is stored only once compute has returned, so the walk relies on defines that do
    // not refer to themselves.
    insert_assoc(d_memo, key, NODE_FROM_INT(res ? kYes : kNo));
    return res;
  }

 private:
  bool compute(node_ptr e, node_ptr ctx)
  {
    switch (node_get_type(e)) {
      case FAILURE:
      case FALSE:
      case TRUE:
      case NUMBER:
      case BIT:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case BDD: return true;
      case CONTEXT: return test(cdr(e), car(e));
      case ATOM:
      case DOT:
      case ARRAY: return symbol(e, ctx);
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case NFUNCTION:
      case WORDARRAY_TYPE:
      case INTARRAY_TYPE: return false;
      case FLAT_ARRAY:
        // The elements of an array value (the block is not a node).
        for (int k = flat_array_lower(e), n = 0; n < flat_array_count(e); ++k, ++n)
          if (!test(flat_array_get(e, k), nullptr)) return false;
        return true;
      // A missing operand counts as true in test, so unary operators need no case of their own.
      // For b & r with r a real variable, the left side gives true, the right side false, and so
      // does the whole.
      default: return test(car(e), ctx) && test(cdr(e), ctx);
    }
  }

  bool symbol(node_ptr e, node_ptr ctx)
  {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, ctx);
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (ResolveSymbol_is_var(rs)) {
      SymbType_ptr t = SymbTable_get_var_type(d_st, name);
      if (t == nullptr || SymbType_is_infinite_precision(t) || SymbType_is_string(t) ||
          SymbType_is_intarray(t) || SymbType_is_wordarray(t))
        return false;
      return !(d_words && SymbType_is_word(t));
    }
    // The body is read in the context where the define was declared, not in the context of its
    // use.
    if (ResolveSymbol_is_define(rs))
      return test(SymbTable_get_define_body(d_st, name), SymbTable_get_define_context(d_st, name));
    if (ResolveSymbol_is_parameter(rs))
      return test(SymbTable_get_actual_parameter(d_st, name), SymbTable_get_actual_parameter_context(d_st, name));
    if (ResolveSymbol_is_function(rs)) return false;
    // A whole variable array, the base of an access by an index that is no
    // constant (a[v] read from a define's body): its elements decide.
    if (ResolveSymbol_is_array(rs)) {
      // Nested arrays are peeled down to their element type: an array of arrays of boolean takes
      // two steps and is judged as boolean.
      SymbType_ptr t = SymbTable_get_variable_array_type(d_st, name);
      while (t != nullptr && SymbType_is_array(t)) t = SymbType_get_array_subtype(t);
      if (t == nullptr || SymbType_is_infinite_precision(t) || SymbType_is_string(t) || SymbType_is_intarray(t) ||
          SymbType_is_wordarray(t))
        return false;
      return !(d_words && SymbType_is_word(t));
    }
    if (node_get_type(e) == ARRAY && ResolveSymbol_is_undefined(rs)) return test(car(e), ctx) && test(cdr(e), ctx);
    if (ResolveSymbol_is_constant(rs)) {
      SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(d_st), name, nullptr);
      return t == nullptr || !SymbType_is_real(t);
    }
    ErrorMgr_rpterr(d_errors, "Unexpected symbol in Compile_is_expr_booleanizable.");
  }

  SymbTable_ptr d_st;
  bool d_words;
  hash_ptr d_memo;
  NodeMgr_ptr d_nodes;
  ErrorMgr_ptr d_errors;
};

}  // namespace

bool Compile_is_expr_booleanizable(SymbTable_ptr st, node_ptr expr, bool words_unbooleanizable, hash_ptr memo)
{
  if (expr == nullptr) return true;
  // Stays null when the caller brought a memo, so the release below frees only a table made here.
  hash_ptr own = memo == nullptr ? new_assoc() : nullptr;
  bool res;
  {
    // The temporary memo goes on every way out.
    struct Release {
      hash_ptr h;
      ~Release()
      {
        if (h != nullptr) free_assoc(h);
      }
    } release{own};
    Booleanizable walk(st, words_unbooleanizable, memo != nullptr ? memo : own);
    res = walk.test(expr, nullptr);
  }
  return res;
}
