// Predicate normalisation: case splits are pushed up through the operators
// above them until they reach a Boolean level, so that the leaves of the
// Boolean structure are predicates over case-free terms.
#include "core/compile/PredicateNormaliser.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/node/node_errors.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_arith.h"
#include "core/wff/ExprMgr_simplify.h"

typedef struct PredicateNormaliser_TAG {
  INHERITS_FROM(EnvObject);
  hash_ptr expr2normalisedPredicate;  // the table's memo, not owned
  TypeChecker_ptr checker;  // the table's
  SymbTable_ptr st;  // not owned
} PredicateNormaliser;

namespace {

const char *const kMemoName = "___predicate_normalizer_hash___";

enum st_retval delete_entry(void *key, void *value, void *arg)
{
  (void)key;
  (void)value;
  (void)arg;
  return ST_DELETE;
}

void pred_norm_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  PredicateNormaliser_ptr self = PREDICATE_NORMALISER(object);
  self->expr2normalisedPredicate = nullptr;
  self->checker = nullptr;
  self->st = nullptr;
  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

// The parser's line, which stamps new nodes, set for a scope.
class LineScope {
 public:
  explicit LineScope(int line) : d_saved(tamrix_yylineno) { tamrix_yylineno = line; }
  ~LineScope() { tamrix_yylineno = d_saved; }
  LineScope(const LineScope &) = delete;
  LineScope &operator=(const LineScope &) = delete;

 private:
  int d_saved;
};

class Normaliser {
 public:
  explicit Normaliser(PredicateNormaliser_ptr self) : d_self(self), d_st(self->st)
  {
    d_env = EnvObject_get_environment(ENV_OBJECT(self));
    d_nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(d_env, ENV_NODE_MGR));
    d_exprs = EXPR_MGR(TamrixEnv_get_value(d_env, ENV_EXPR_MANAGER));
    d_errors = ERROR_MGR(TamrixEnv_get_value(d_env, ENV_ERROR_MANAGER));
    d_words = WORD_NUMBER_MGR(TamrixEnv_get_value(d_env, ENV_WORD_NUMBER_MGR));
  }

  node_ptr normalise(node_ptr e, node_ptr c, bool x)
  {
    if (e == nullptr) return nullptr;
    node_ptr key = find(x ? EU : CONTEXT, c, e);
    node_ptr known = static_cast<node_ptr>(find_assoc(d_self->expr2normalisedPredicate, key));
    if (known != nullptr) return known;
    node_ptr res = compute(e, c, x);
    if (res != nullptr) insert_assoc(d_self->expr2normalisedPredicate, key, res);
    return res;
  }

  // Predicates of a normalised expression.
  void predicates(Set_t *preds, node_ptr expr)
  {
    std::vector<node_ptr> todo{expr};
    while (!todo.empty()) {
      node_ptr e = todo.back();
      todo.pop_back();
      if (e == nullptr) continue;
      if (node_get_type(e) == AND || node_get_type(e) == CONS) {
        todo.push_back(cdr(e));
        todo.push_back(car(e));
        continue;
      }
      (void)type(e, nullptr);
      hash_ptr visited = new_assoc();
      struct Release {
        hash_ptr h;
        ~Release() { free_assoc(h); }
      } release{visited};
      search(preds, e, visited);
    }
  }

 private:
  node_ptr find(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(d_nodes, type, l, r); }
  node_ptr shared(node_ptr n) { return n != nullptr ? NodeMgr_find_atom(d_nodes, n) : nullptr; }

  SymbType_ptr type(node_ptr e, node_ptr c) { return TypeChecker_get_expression_type(d_self->checker, e, c); }
  bool is_bool(node_ptr e, node_ptr c)
  {
    SymbType_ptr t = type(e, c);
    return t != nullptr && SymbType_is_boolean(t);
  }

  // Reports a kind that cannot occur here and stops as an unreachable case.
  [[noreturn]] void unknown(node_ptr e)
  {
    StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER));
    MasterPrinter_ptr sexp = MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_SEXP_PRINTER));
    StreamMgr_nprint_error(streams, sexp, "%N", e);
    StreamMgr_print_error(streams, "unknown token = %d\n", node_get_type(e));
    error_unreachable_code();
  }

  // The simplifying constructor of the kind.
  node_ptr make(int k, node_ptr a, node_ptr b)
  {
    const bool known = k == ATTIME || k == FAILURE || k == CONTEXT || (k >= EU && k <= ABU) || k == ARRAY ||
                       (k >= EQDEF && k <= COLON) || k == ATOM || k == NUMBER || (k >= IMPLIES && k <= V) ||
                       (k >= EBF && k <= DOT) || (k >= NUMBER_UNSIGNED_WORD && k <= RROTATE) ||
                       (k >= BIT_SELECTION && k <= EXTEND) || (k >= WAREAD && k <= CAST_TOINT) ||
                       k == NFUNCTION || k == COUNT || k == FLOOR || k == CONSTARRAY || k == TYPEOF ||
                       k == CAST_TO_UNSIGNED_WORD;
    if (!known) unknown(find(k, a, b));
    if (k == LSHIFT || k == RSHIFT || k == LROTATE || k == RROTATE) {
      if (shift_past_width(a, b)) return shift_failure(k, node_get_type(a), WordNumber_get_width(WORD_NUMBER(car(a))));
      // A word that is no constant, by a constant amount out of its range:
      // the same value, over the width of its type.
      int width = 0;
      bool is_signed = false;
      if (amount_past_width_of(a, b, &width, &is_signed))
        return shift_failure(k, is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, width);
    }
    return ExprMgr_resolve(d_exprs, d_st, k, a, b);
  }

  // The amount n is a constant out of 0..width of the word a (no constant).
  bool amount_past_width_of(node_ptr a, node_ptr n, int *width, bool *is_signed)
  {
    if (a == nullptr || n == nullptr) return false;
    const int at = node_get_type(a);
    if (at == NUMBER_UNSIGNED_WORD || at == NUMBER_SIGNED_WORD) return false;
    const int nt = node_get_type(n);
    if (nt != NUMBER && nt != NUMBER_UNSIGNED_WORD && nt != NUMBER_SIGNED_WORD) return false;
    SymbType_ptr t = type(a, nullptr);
    if (t == nullptr || !SymbType_is_word(t)) return false;
    *width = SymbType_get_word_width(t);
    *is_signed = SymbType_is_signed_word(t);
    int64_t v = 0;
    if (nt == NUMBER) v = node_get_int(n);
    else if (nt == NUMBER_SIGNED_WORD) v = WordNumber_get_signed_value(WORD_NUMBER(car(n)));
    else if (WordNumber_get_unsigned_value(WORD_NUMBER(car(n))) > (WordNumberValue)*width) return true;
    else v = static_cast<int64_t>(WordNumber_get_unsigned_value(WORD_NUMBER(car(n))));
    return v < 0 || v > *width;
  }

  // Pushing a case split over a shift can give a branch that no path takes a
  // constant amount out of range. Folding it is an error the model may not
  // have; it gets the value the bit-level encoding gives an out-of-range
  // amount (its failure bits taken as true: all ones), with its warning.
  node_ptr shift_failure(int k, int word_kind, int width)
  {
    const bool rotation = k == LROTATE || k == RROTATE;
    bool &warned = rotation ? d_warned_rotate : d_warned_shift;
    if (!warned) {
      warned = true;
      node_ptr failure = ErrorMgr_failure_make(
          d_errors, rotation ? "Right operand of rotate operation is out of range" : "Right operand of shift operator is out of range",
          FAILURE_UNSPECIFIED, -1);
      ErrorMgr_warning_failure_node(d_errors, failure);
    }
    return find(word_kind, reinterpret_cast<node_ptr>(WordNumberMgr_max_unsigned_value(d_words, width)), nullptr);
  }

  // A constant amount below zero or above the width of a constant word.
  static bool shift_past_width(node_ptr w, node_ptr n)
  {
    if (w == nullptr || n == nullptr) return false;
    const int wt = node_get_type(w);
    if (wt != NUMBER_UNSIGNED_WORD && wt != NUMBER_SIGNED_WORD) return false;
    const int64_t width = WordNumber_get_width(WORD_NUMBER(car(w)));
    switch (node_get_type(n)) {
      case NUMBER: return node_get_int(n) < 0 || node_get_int(n) > width;
      case NUMBER_UNSIGNED_WORD: return WordNumber_get_unsigned_value(WORD_NUMBER(car(n))) > (WordNumberValue)width;
      case NUMBER_SIGNED_WORD: {
        const int64_t v = WordNumber_get_signed_value(WORD_NUMBER(car(n)));
        return v < 0 || v > width;
      }
      default: return false;
    }
  }

  bool is_case(node_ptr n) { return n != nullptr && node_get_type(n) == CASE; }

  // A case split pushed up over the operator k.
  node_ptr push(int k, node_ptr a, node_ptr b)
  {
    node_ptr c;
    node_ptr then_part;
    node_ptr else_part;
    if (is_case(a)) {
      c = car(car(a));
      else_part = node_is_failure(cdr(a)) ? cdr(a) : push(k, cdr(a), b);
      if (k == NEXT || k == SMALLINIT || k == ATTIME) c = ExprMgr_resolve(d_exprs, d_st, k, c, b);
      then_part = push(k, cdr(car(a)), b);
    }
    else if (is_case(b)) {
      c = car(car(b));
      then_part = push(k, a, cdr(car(b)));
      else_part = node_is_failure(cdr(b)) ? cdr(b) : push(k, a, cdr(b));
    }
    else {
      return make(k, a, b);
    }
    return make(CASE, make(COLON, c, then_part), else_part);
  }

  // Boolean-typed in its context and not a number (nor a remainder) seen
  // through one init or next.
  bool genuine_bool(node_ptr e, node_ptr c)
  {
    if (e == nullptr || !is_bool(e, c)) return false;
    node_ptr n = (node_get_type(e) == 102 || node_get_type(e) == NEXT) ? car(e) : e;
    return n == nullptr || (node_get_type(n) != NUMBER && node_get_type(n) != MOD);
  }

  node_ptr bool2int(node_ptr e)
  {
    if (ExprMgr_is_true(d_exprs, e)) return ExprMgr_true(d_exprs);
    if (ExprMgr_is_false(d_exprs, e)) return ExprMgr_false(d_exprs);
    return find(CASE, find(COLON, e, ExprMgr_true(d_exprs)), ExprMgr_false(d_exprs));
  }

  node_ptr word1(int value)
  {
    return find(NUMBER_UNSIGNED_WORD,
                reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(d_words, static_cast<uint64_t>(value), 1)),
                nullptr);
  }

  node_ptr bool2word1(node_ptr e)
  {
    if (ExprMgr_is_true(d_exprs, e) || ExprMgr_is_number(d_exprs, e, 1)) return word1(1);
    if (ExprMgr_is_false(d_exprs, e) || ExprMgr_is_number(d_exprs, e, 0)) return word1(0);
    return find(CASE, find(COLON, e, word1(1)), word1(0));
  }

  node_ptr compute(node_ptr e, node_ptr c, bool x)
  {
    const int k = node_get_type(e);
    switch (k) {
      case ATTIME: {
        node_ptr l = normalise(car(e), c, x);
        node_ptr time = shared(cdr(e));
        return is_bool(e, c) ? make(ATTIME, l, time) : push(ATTIME, l, time);
      }

      case FAILURE:
      case TWODOTS:
      case FALSE:
      case TRUE:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP: return make(k, car(e), cdr(e));

      case CONTEXT: return normalise(cdr(e), CompileFlatten_concat_contexts(d_env, c, car(e)), x);

      case EU:
      case AU:
      case AND:
      case OR:
      case IMPLIES:
      case IFF:
      case XOR:
      case XNOR:
      case S:
      case U:
      case T:
      case V: {
        node_ptr l = normalise(car(e), c, x);
        node_ptr r = normalise(cdr(e), c, x);
        return is_bool(e, c) ? make(k, l, r) : push(k, l, r);
      }

      case EBU:
      case ABU:
      case NOT:
      case EX:
      case AX:
      case EF:
      case AF:
      case EG:
      case AG:
      case EBF:
      case EBG:
      case ABF:
      case ABG:
      case X:
      case G:
      case F:
      case Y:
      case Z:
      case H:
      case O:
      case UMINUS:
      case NEXT:
      case SMALLINIT:
      case FLOOR:
      case TYPEOF: {
        node_ptr l = normalise(car(e), c, x);
        node_ptr r = shared(cdr(e));
        if (is_bool(e, c)) return make(k, l, r);
        if (k == UMINUS && genuine_bool(car(e), c)) l = bool2int(l);
        return push(k, l, r);
      }

      case ATOM:
      case DOT:
      case BIT:
      case ARRAY: return name(e, c, x);

      case CONS: {
        node_ptr l = normalise(car(e), c, x);
        node_ptr r = cdr(e) != nullptr ? normalise(cdr(e), c, x) : ExprMgr_true(d_exprs);
        return is_bool(e, c) ? make(AND, l, r) : push(AND, l, r);
      }

      case EQDEF:
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case SETIN: return comparison(e, c, x);

      case WORDARRAY_TYPE:
      case INTARRAY_TYPE: return e;

      case CASE:
      case IFTHENELSE: {
        node_ptr cond = normalise(car(car(e)), c, x);
        node_ptr value = normalise(cdr(car(e)), c, x);
        node_ptr rest = normalise(cdr(e), c, x);
        return make(CASE, make(COLON, cond, value), rest);
      }

      case COLON: error_unreachable_code();

      case UNION: {
        node_ptr l = normalise(car(e), c, x);
        node_ptr r = normalise(cdr(e), c, x);
        if (genuine_bool(car(e), c)) l = bool2int(l);
        if (genuine_bool(cdr(e), c)) r = bool2int(r);
        return push(UNION, l, r);
      }

      case MOD:
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE:
      case LSHIFT:
      case RSHIFT:
      case LROTATE:
      case RROTATE:
      case CAST_SIGNED:
      case CAST_UNSIGNED:
      case EXTEND:
      case WAREAD:
      case CONSTARRAY:
      case CAST_TO_UNSIGNED_WORD: {
        node_ptr l = normalise(car(e), c, x);
        node_ptr r = cdr(e) != nullptr ? normalise(cdr(e), c, x) : nullptr;
        if (genuine_bool(car(e), c)) l = bool2int(l);
        if (cdr(e) != nullptr && genuine_bool(cdr(e), c)) r = bool2int(r);
        return push(k, l, r);
      }

      case BIT_SELECTION: {
        node_ptr w = normalise(car(e), c, x);
        node_ptr high = normalise(car(cdr(e)), c, true);
        node_ptr low = normalise(cdr(cdr(e)), c, true);
        return push(BIT_SELECTION, w, find(COLON, high, low));
      }

      case CONCATENATION: {
        node_ptr l = normalise(car(e), c, x);
        node_ptr r = normalise(cdr(e), c, x);
        if (is_bool(car(e), c)) l = bool2word1(l);
        if (is_bool(cdr(e), c)) r = bool2word1(r);
        return push(CONCATENATION, l, r);
      }

      case CAST_BOOL:
      case WSIZEOF:
      case CAST_TOINT: return push(k, normalise(car(e), c, x), nullptr);

      case CAST_WORD1: return bool2word1(normalise(car(e), c, x));

      case WAWRITE: {
        node_ptr array = normalise(car(e), c, x);
        node_ptr index = normalise(car(cdr(e)), c, x);
        node_ptr value = normalise(cdr(cdr(e)), c, x);
        if (genuine_bool(car(e), c)) array = bool2int(array);
        if (genuine_bool(car(cdr(e)), c)) index = bool2int(index);
        if (genuine_bool(cdr(cdr(e)), c)) value = bool2int(value);
        return push(WAWRITE, array, push(WAWRITE, index, value));
      }

      case UWCONST:
      case SWCONST: {
        node_ptr width = normalise(cdr(e), c, x);
        node_ptr value = normalise(car(e), c, x);
        return make(k, value, width);
      }

      case WRESIZE: {
        node_ptr l = normalise(car(e), c, x);
        node_ptr size = normalise(cdr(e), c, true);
        return push(WRESIZE, l, size);
      }

      case NFUNCTION: {
        std::vector<node_ptr> args;
        for (node_ptr a = cdr(e); a != nullptr; a = cdr(a)) args.push_back(normalise(car(a), c, x));
        node_ptr list = nullptr;
        for (auto it = args.rbegin(); it != args.rend(); ++it) list = find(CONS, *it, list);
        // The function's name as the table knows it.
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, car(e), c);
        node_ptr fname = ResolveSymbol_is_function(rs) ? ResolveSymbol_get_resolved_name(rs) : car(e);
        return ExprMgr_function(d_exprs, fname, list);
      }

      case COUNT: {
        std::vector<node_ptr> args;
        for (node_ptr a = car(e); a != nullptr; a = cdr(a)) args.push_back(normalise(car(a), c, x));
        node_ptr list = nullptr;
        for (auto it = args.rbegin(); it != args.rend(); ++it) list = find(CONS, shared(*it), list);
        return push(COUNT, list, nullptr);
      }

      default: unknown(e);
    }
  }

  node_ptr name(node_ptr e, node_ptr c, bool x)
  {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, c);
    node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
    if (node_get_type(e) == ARRAY && (resolved == nullptr || !SymbTable_is_symbol_declared(d_st, resolved)))
      // An index expression: its flat form is a case over the elements.
      return normalise(Compile_FlattenSexp(d_st, e, c), nullptr, x);
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, d_env);

    if (ResolveSymbol_is_var(rs)) return resolved;
    if (ResolveSymbol_is_define(rs)) {
      if (!x) return resolved;
      node_ptr res = normalise(SymbTable_get_define_flatten_body(d_st, resolved), nullptr, x);
      if (node_get_type(e) == ARRAY && !is_bool(e, c) && res != nullptr && genuine_bool(res, nullptr))
        res = bool2int(res);
      return res;
    }
    if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_function(rs)) return resolved;
    if (ResolveSymbol_is_parameter(rs))
      return normalise(SymbTable_get_actual_parameter(d_st, resolved),
                       SymbTable_get_actual_parameter_context(d_st, resolved), x);
    MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER));
    char *text = sprint_node(printer, resolved != nullptr ? resolved : e);
    std::string copy = text != nullptr ? text : "";
    std::free(text);
    ErrorMgr_internal_error(d_errors, "Symbol is unexpectedly undefined: %s", copy.c_str());
  }

  node_ptr comparison(node_ptr e, node_ptr c, bool x)
  {
    int k = node_get_type(e);
    SymbType_ptr tl = type(car(e), c);
    SymbType_ptr tr = type(cdr(e), c);
    node_ptr l = normalise(car(e), c, x);
    node_ptr r = normalise(cdr(e), c, x);
    auto boolish = [](SymbType_ptr t) { return t != nullptr && (SymbType_is_boolean(t) || SymbType_get_tag(t) == SYMB_TYPE_SET_BOOL); };
    auto word1_t = [](SymbType_ptr t) { return t != nullptr && SymbType_is_word_1(t); };
    auto bool_t = [](SymbType_ptr t) { return t != nullptr && SymbType_is_boolean(t); };
    if ((boolish(tl) && boolish(tr)) ||
        (tl != nullptr && tr != nullptr && SymbType_is_intarray(tl) && SymbType_is_intarray(tr)))
      return make(k, l, r);
    if (bool_t(tl) && word1_t(tr)) return make(k, l, make(CAST_BOOL, r, nullptr));
    if (word1_t(tl) && bool_t(tr)) return make(k, make(CAST_BOOL, l, nullptr), r);
    if (k == EQDEF && bool_t(tl) && tr != nullptr &&
        (SymbType_is_integer(tr) || SymbType_get_tag(tr) == SYMB_TYPE_SET_INT))
      k = SETIN;
    if (genuine_bool(car(e), c)) l = bool2int(l);
    if (genuine_bool(cdr(e), c)) r = bool2int(r);
    return push(k, l, r);
  }

  void search(Set_t *preds, node_ptr e, hash_ptr visited)
  {
    if (e == nullptr || find_assoc(visited, e) != nullptr) return;
    const int k = node_get_type(e);
    switch (k) {
      case FAILURE:
      case TRUE:
      case FALSE: return;

      case EU:
      case AU:
      case CONS:
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
      case S:
      case U:
      case T:
      case V:
      case UNION:
        search(preds, car(e), visited);
        search(preds, cdr(e), visited);
        break;

      case EBU:
      case ABU:
      case NOT:
      case EX:
      case AX:
      case EF:
      case AF:
      case EG:
      case AG:
      case EBF:
      case EBG:
      case ABF:
      case ABG:
      case X:
      case G:
      case F:
      case Y:
      case Z:
      case H:
      case O:
      case NEXT:
      case SMALLINIT: search(preds, car(e), visited); break;

      case CASE:
        search(preds, car(car(e)), visited);
        search(preds, cdr(car(e)), visited);
        if (!node_is_failure(cdr(e))) search(preds, cdr(e), visited);
        break;

      case ARRAY:
      case ATOM:
      case DOT: (void)type(e, nullptr); break;

      case EQDEF:
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case SETIN: {
        SymbType_ptr tl = type(car(e), nullptr);
        SymbType_ptr tr = type(cdr(e), nullptr);
        const bool l_bool = tl != nullptr && SymbType_is_boolean(tl);
        const bool r_bool = tr != nullptr && (SymbType_is_boolean(tr) || SymbType_get_tag(tr) == SYMB_TYPE_SET_BOOL);
        if (!l_bool || !r_bool) {
          *preds = Set_AddMember(*preds, e);
        }
        else {
          search(preds, car(e), visited);
          search(preds, cdr(e), visited);
        }
        break;
      }

      case CAST_BOOL: *preds = Set_AddMember(*preds, ExprMgr_equal(d_exprs, car(e), word1(1), d_st)); break;

      case NUMBER:
      case CONTEXT:
      case TWODOTS:
      case COLON:
      case MOD:
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case LSHIFT:
      case RSHIFT:
      case BIT_SELECTION:
      case CONCATENATION:
      case CAST_WORD1:
      case CAST_SIGNED:
      case CAST_UNSIGNED:
      case EXTEND:
      case WAREAD:
      case WAWRITE:
      case UWCONST:
      case SWCONST:
      case WRESIZE:
      case WSIZEOF:
      case CAST_TOINT:
      case COUNT:
      case CONSTARRAY:
      case TYPEOF:
      case CAST_TO_UNSIGNED_WORD: error_unreachable_code();

      default: {
        StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER));
        MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER));
        StreamMgr_nprint_error(streams, printer, "%N", e);
        ErrorMgr_internal_error(d_errors, "unknown kind of an expression (see above)");
      }
    }
    insert_assoc(visited, e, e);
  }

  PredicateNormaliser_ptr d_self;
  SymbTable_ptr d_st;
  TamrixEnv_ptr d_env;
  NodeMgr_ptr d_nodes;
  ExprMgr_ptr d_exprs;
  ErrorMgr_ptr d_errors;
  WordNumberMgr_ptr d_words;
  // One warning per expression for folded out-of-range amounts.
  bool d_warned_shift = false;
  bool d_warned_rotate = false;
};

node_ptr normalise_top(PredicateNormaliser_ptr self, node_ptr expr, bool expand)
{
  if (expr == nullptr) return nullptr;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  LineScope line(-1);
  // AND and CONS spines stay the top structure; walked on a stack so that
  // long conjunctions of constraints do not nest calls.
  struct Frame {
    node_ptr n;
    bool expanded;
  };
  std::vector<Frame> frames{{expr, false}};
  std::vector<node_ptr> results;
  Normaliser walk(self);
  while (!frames.empty()) {
    Frame f = frames.back();
    frames.pop_back();
    node_ptr n = f.n;
    if (n == nullptr) {
      results.push_back(nullptr);
      continue;
    }
    const int type = node_get_type(n);
    if (type != AND && type != CONS) {
      results.push_back(walk.normalise(n, nullptr, expand));
      continue;
    }
    if (!f.expanded) {
      frames.push_back({n, true});
      frames.push_back({cdr(n), false});
      frames.push_back({car(n), false});
      continue;
    }
    node_ptr r = results.back();
    results.pop_back();
    node_ptr l = results.back();
    results.pop_back();
    results.push_back(ExprMgr_resolve(exprs, self->st, type, l, r));
  }
  return results.back();
}

}  // namespace

PredicateNormaliser_ptr PredicateNormaliser_create(SymbTable_ptr st)
{
  PredicateNormaliser_ptr self = ALLOC(PredicateNormaliser, 1);
  env_object_init(ENV_OBJECT(self), SymbTable_get_environment(st));
  OBJECT(self)->finalize = pred_norm_finalize;
  self->expr2normalisedPredicate = SymbTable_get_handled_hash_ptr(
      st, kMemoName, nullptr, nullptr, delete_entry, nullptr, SymbTable_clear_handled_remove_action_hash, nullptr);
  self->checker = SymbTable_get_type_checker(st);
  self->st = st;
  return self;
}

void PredicateNormaliser_destroy(PredicateNormaliser_ptr self) { Object_destroy(OBJECT(self), nullptr); }

node_ptr PredicateNormaliser_normalise_expr(PredicateNormaliser_ptr self, node_ptr expr)
{
  return normalise_top(self, expr, true);
}

node_ptr PredicateNormaliser_normalise_expr_no_expand(PredicateNormaliser_ptr self, node_ptr expr)
{
  return normalise_top(self, expr, false);
}

node_ptr PredicateNormaliser_normalise_specification(PredicateNormaliser_ptr self, node_ptr formula)
{
  node_ptr res;
  {
    LineScope line(-1);
    Normaliser walk(self);
    res = walk.normalise(formula, nullptr, true);
  }
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  (void)TypeChecker_is_specification_wellformed(self->checker, NodeMgr_find_node(nodes, SPEC, res, nullptr));
  return res;
}

void PredicateNormaliser_get_predicates_only(const PredicateNormaliser_ptr self, Set_t *preds, node_ptr expr)
{
  Normaliser walk(self);
  walk.predicates(preds, expr);
}

void PredicateNormaliser_print_predicates_only(const PredicateNormaliser_ptr self, FILE *stream, node_ptr expr)
{
  Set_t preds = Set_MakeEmpty();
  PredicateNormaliser_get_predicates_only(self, &preds, expr);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  SET_FOREACH(preds, it)
  {
    print_node(printer, stream, static_cast<node_ptr>(Set_GetMember(preds, it)));
    std::fprintf(stream, "\n\n");
  }
  Set_ReleaseSet(preds);
}
