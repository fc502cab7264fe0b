// The core checker: type rules of identifiers, constants, Boolean,
// temporal, relational, arithmetic and set operators, case expressions,
// words, arrays and function calls, with the texts of their violations.
#include "core/compile/type_checking/checkers/CheckerCore.h"

#include <cstdint>
#include <initializer_list>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/NFunction.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker_private.h"
#include "core/compile/type_checking/checkers/CheckerCore_private.h"
#include "core/compile/compileFlatten.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumber.h"
#include "core/node/range_check.h"
#include "core/utils/utils.h"
#include "core/node/NodeDfs.h"
#include "core/node/node.h"

namespace {

// What one rule needs to type one expression: the checker and its services, the context that
// operands are typed in, and the memo key of the expression. The key doubles as the node that
// violations are reported on when a rule names no other. It is built afresh for each expression or
// stage and owns nothing.
struct Rule {
  CheckerBase_ptr self;
  TypeChecker_ptr tc;
  TamrixEnv_ptr env;
  SymbTable_ptr st;
  node_ptr ctx;
  node_ptr key;

  SymbType_ptr error() const { return SymbTablePkg_error_type(env); }
  SymbType_ptr boolean() const { return SymbTablePkg_boolean_type(env); }
  SymbType_ptr integer() const { return SymbTablePkg_integer_type(env); }
  // Types an operand in the rule's own context; op_in serves operands that live elsewhere, such as
  // a define's body, which belongs to the define's context.
  SymbType_ptr op(node_ptr e) const { return checker_base_check_operand(self, e, ctx); }
  SymbType_ptr op_in(node_ptr e, node_ptr c) const { return checker_base_check_operand(self, e, c); }
  // True when the violation is an error.
  bool raise(TypeCheckViolation v, node_ptr on) const
  {
    return checker_base_manage_violation(self, v, on);
  }
  bool raise(TypeCheckViolation v) const { return raise(v, key); }
  // Violation 4 when every operand type is back-compatible, else 3.
  bool graded(std::initializer_list<SymbType_ptr> types, node_ptr on) const
  {
    // One operand that is NULL or not back-compatible is enough to make the violation a mandatory
    // one. The result is that of raise: false means the options tolerate the violation and the
    // rule carries on with a fallback type.
    bool back = true;
    for (SymbType_ptr t : types) back = back && t != nullptr && SymbType_is_back_comp(t);
    return raise(back ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY, on);
  }
  bool graded(std::initializer_list<SymbType_ptr> types) const { return graded(types, key); }
};

// Accepts NULL, so the result of SymbType_get_greater can be passed in directly, with no common
// type counting as a failure.
bool is_numeric_or_word(SymbType_ptr t)
{
  return t != nullptr && (SymbType_is_infinite_precision(t) || SymbType_is_word(t));
}

// The kinds that count as numbers when a function signature is checked for mixing words and
// numbers. Unlike is_numeric_or_word, it expects a type that is not NULL.
bool is_number_formal(SymbType_ptr t)
{
  return SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_continuous(t) ||
         SymbType_is_pure_int_enum(t);
}

// A define whose body names another define types that one first, and so on
// down the chain, from the bottom up: each typing then finds the body below
// in the memo, and the length of a chain costs no machine stack. A chain
// that comes back on itself is left to the rules.
void type_define_chain(const Rule &r, node_ptr body, node_ptr ctx)
{
  std::vector<std::pair<node_ptr, node_ptr>> chain;
  std::unordered_set<node_ptr> seen;
  while (body != nullptr && (node_get_type(body) == ATOM || node_get_type(body) == DOT)) {
    // A body already in the memo ends the descent, because whatever lies below it needs no further
    // typing.
    if (tc_lookup_expr_type(r.tc, type_checker_make_key(r.tc, body, ctx)) != nullptr) break;
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(r.st, body, ctx);
    if (!ResolveSymbol_is_define(rs)) break;
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    // Meeting a name twice means the chain is circular. Nothing has been typed by then, so
    // returning here leaves the memo as it was.
    if (!seen.insert(name).second) return;
    chain.emplace_back(body, ctx);
    body = SymbTable_get_define_body(r.st, name);
    // Takes the context of the define just entered, since the next body down has to be resolved
    // where that define was declared.
    ctx = SymbTable_get_define_context(r.st, name);
  }
  // The first is the caller's to type.
  for (size_t i = chain.size(); i-- > 1;) (void)r.op_in(chain[i].first, chain[i].second);
}

// Types a name that resolves to a declared symbol; undefined gives NULL.
SymbType_ptr type_of_symbol(const Rule &r, node_ptr e, bool *undefined, node_ptr *resolved)
{
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(r.st, e, r.ctx);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  *resolved = name;
  *undefined = false;
  // The resolver is shared: read everything before typing anything else.
  if (ResolveSymbol_is_ambiguous(rs)) {
    // An ambiguous name is reported here and yields the error type with undefined left false, so
    // callers do not add a second message about an undefined name.
    r.raise(TC_VIOLATION_AMBIGUOUS_IDENTIFIER, name);
    return r.error();
  }
  // No violation is raised at this point: the ARRAY rule can still type an undefined name as an
  // array plus an index, while identifier turns it into a message.
  if (ResolveSymbol_is_undefined(rs)) {
    *undefined = true;
    return nullptr;
  }
  if (ResolveSymbol_is_constant(rs)) return SymbTablePkg_pure_symbolic_enum_type(r.env);
  if (ResolveSymbol_is_parameter(rs)) {
    // A formal parameter has the type of the actual expression bound to it, so that expression is
    // typed in its place.
    return r.op(SymbTable_get_flatten_actual_parameter(r.st, name));
  }
  if (ResolveSymbol_is_define(rs)) {
    node_ptr body = SymbTable_get_define_body(r.st, name);
    node_ptr ctx = SymbTable_get_define_context(r.st, name);
    // Types the defines below this one first, so that the op_in call that follows finds its
    // operand in the memo instead of recursing down the chain.
    type_define_chain(r, body, ctx);
    return r.op_in(body, ctx);
  }
  if (ResolveSymbol_is_array_def(rs)) {
    return r.op_in(SymbTable_get_array_define_body(r.st, name),
                   SymbTable_get_array_define_context(r.st, name));
  }
  if (ResolveSymbol_is_array(rs)) {
    // The declared type is exchanged for its shared instance. Rules such as AND and MOD compare
    // word types by pointer, which needs equal types to be the same object.
    return SymbType_make_memory_shared(SymbTable_get_variable_array_type(r.st, name));
  }
  if (ResolveSymbol_is_function(rs)) return SymbTable_get_function_type(r.st, name);
  return SymbType_make_memory_shared(SymbTable_get_var_type(r.st, name));
}

// Gives a type in every case: a NULL type from the symbol table becomes the error type, and an
// undefined name is reported on its resolved form.
SymbType_ptr identifier(const Rule &r, node_ptr e)
{
  bool undefined;
  node_ptr name;
  SymbType_ptr t = type_of_symbol(r, e, &undefined, &name);
  if (!undefined) return t != nullptr ? t : r.error();
  r.raise(TC_VIOLATION_UNDEF_IDENTIFIER, name);
  return r.error();
}

// An invalid range gives false whatever grade the violation has, so a caller fails even when the
// options reduce the message to a warning.
bool range_valid(const Rule &r, node_ptr range)
{
  if (Utils_check_subrange_not_negative(range)) return true;
  r.raise(TC_VIOLATION_INVALID_RANGE);
  return false;
}

// The value of a constant amount (NUMBER or word constant).
bool constant_value(node_ptr n, int64_t *value)
{
  if (n == nullptr) return false;
  switch (node_get_type(n)) {
    case NUMBER: *value = node_get_int(n); return true;
    case NUMBER_UNSIGNED_WORD:
      *value = (int64_t)WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(n)));
      return true;
    case NUMBER_SIGNED_WORD:
      *value = (int64_t)WordNumber_get_signed_value(reinterpret_cast<WordNumber_ptr>(car(n)));
      return true;
    default: return false;
  }
}

SymbType_ptr word_of(const Rule &r, bool is_signed, int width)
{
  return is_signed ? SymbTablePkg_signed_word_type(r.env, (unsigned)width)
                   : SymbTablePkg_unsigned_word_type(r.env, (unsigned)width);
}

// A width that must be a constant: the NUMBER's value, or a violation 16
// (or the error of the width's own type) and false.
bool constant_width(const Rule &r, node_ptr n, int *width)
{
  node_ptr v = CompileFlatten_resolve_number(r.st, n, r.ctx);
  if (v != nullptr && node_get_type(v) == NUMBER) {
    *width = node_get_int(v);
    return true;
  }
  // The width did not resolve to a number. It is typed to find out why: if that already gives the
  // error type, no violation is added on top; otherwise the expression is well typed but not
  // constant.
  SymbType_ptr t = r.op(n);
  if (!SymbType_is_error(t)) r.raise(TC_VIOLATION_CONSTANT_EXPECTED);
  return false;
}

// The type of a conditional from its value's and the rest's.
SymbType_ptr conditional_join(const Rule &r, SymbType_ptr value, SymbType_ptr other)
{
  SymbType_ptr v = value;
  SymbType_ptr o = other;
  // If one arm is a set, the other is lifted to a set before the two are joined. An integer value
  // with an integer set as the rest is therefore compared as two integer sets.
  if (SymbType_is_set(o)) v = SymbType_make_set_type(v);
  // Tests the original value rather than v, which may just have been lifted; testing v would lift
  // o a second time for no reason.
  if (SymbType_is_set(value)) o = SymbType_make_set_type(o);
  SymbType_ptr common = (v != nullptr && o != nullptr) ? SymbType_get_minimal_common(v, o) : nullptr;
  if (common != nullptr) return common;
  // The grading looks at the types as they were before lifting. When the violation is tolerated,
  // the conditional takes the type of its value.
  if (r.graded({value, other})) return r.error();
  return value;
}

SymbType_ptr function_call(const Rule &r, node_ptr e)
{
  node_ptr f = car(e);
  // The callee is typed like any other name, so an undefined or ambiguous function has already
  // been reported when the error type comes back.
  SymbType_ptr ft = identifier(r, f);
  if (SymbType_is_error(ft)) return r.error();
  if (!SymbType_is_function(ft)) {
    r.raise(TC_VIOLATION_TYPE_MANDATORY);
    return r.error();
  }
  NFunction_ptr fun = SymbType_get_nfunction_type(ft);
  NodeList_ptr formals = NFunction_get_args(fun);
  // The formals are walked in step with the actual arguments. With two formals, a third argument
  // finds the iterator at its end and is reported inside the loop; a missing argument is caught
  // after the loop.
  ListIter_ptr it = NodeList_get_first_iter(formals);
  bool has_word = false;
  bool has_number = false;
  for (node_ptr a = cdr(e); a != nullptr; a = cdr(a)) {
    if (ListIter_is_end(it)) {
      r.raise(TC_VIOLATION_NFUNCTION_ARGS_NUM, e);
      return r.error();
    }
    SymbType_ptr at = r.op(car(a));
    if (SymbType_is_error(at)) return r.error();
    SymbType_ptr formal = SYMB_TYPE(NodeList_get_elem_at(formals, it));
    if (SymbType_is_word(formal)) has_word = true;
    if (is_number_formal(formal)) has_number = true;
    // The argument must have a common greater type with its formal. The formal is made shared
    // first, as the types of the arguments come from the rules in that form.
    if (SymbType_get_greater(at, SymbType_make_memory_shared(formal)) == nullptr) {
      r.raise(TC_VIOLATION_NFUNCTION_ARGS_TYPE, e);
      return r.error();
    }
    it = ListIter_get_next(it);
  }
  if (!ListIter_is_end(it)) {
    r.raise(TC_VIOLATION_NFUNCTION_ARGS_NUM, e);
    return r.error();
  }
  SymbType_ptr ret = NFunction_get_return_type(fun);
  if (SymbType_is_word(ret)) has_word = true;
  if (is_number_formal(ret)) has_number = true;
  // The flags are gathered from the formals and the return type, not from the actual arguments. A
  // function from a word to an integer is therefore refused here even when the call itself matches
  // the signature.
  if (has_word && has_number) {
    r.raise(TC_VIOLATION_NFUNCTION_WORD_AND_NUMBER, e);
    return r.error();
  }
  return SymbType_make_memory_shared(ret);
}

SymbType_ptr unhandled(const Rule &r, node_ptr e)
{
  // A node this checker has no rule for is reported, not fatal: the
  // enclosing check fails with the error type.
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(r.env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "*** type_checker_check_expression:\n");
  StreamMgr_print_error(streams, "*** UNABLE TO HANDLE EXPRESSION: ");
  print_node(MASTER_PRINTER(TamrixEnv_get_value(r.env, ENV_WFF_PRINTER)),
             StreamMgr_get_error_stream(streams), e);
  StreamMgr_print_error(streams, "\n");
  return r.error();
}

// Declared ahead because apply_rule passes on the node types it does not know to this second
// table, which in turn ends in unhandled.
SymbType_ptr words_and_arrays(const Rule &r, node_ptr e);

// Types one expression by its node type, without looking in the memo for the expression itself. In
// most rules an operand of error type is returned at once with no new violation, so one mistake
// does not produce a message at each enclosing level. When graded returns false the violation was
// tolerated, and the rule answers with a usable fallback type.
SymbType_ptr apply_rule(const Rule &r, node_ptr e)
{
  const int type = node_get_type(e);
  switch (type) {
    case FAILURE:
    case FALSE:
    case TRUE:
    case BIT: return r.boolean();
    case NUMBER:
    case INTEGER: return r.integer();
    case REAL:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: return SymbTablePkg_real_type(r.env);
    case TWODOTS: return SymbTablePkg_integer_set_type(r.env);
    case SELF:
      r.raise(TC_VIOLATION_TYPE_MANDATORY);
      return r.error();
    case ATOM:
    case DOT: return identifier(r, e);

    case NOT: {
      SymbType_ptr t = r.op(car(e));
      if (SymbType_is_error(t)) return t;
      // Negation applies to a Boolean or bitwise to a word, and in both cases the result has the
      // type of the operand.
      if (SymbType_is_boolean(t) || SymbType_is_word(t)) return t;
      return r.graded({t}) ? r.error() : t;
    }
    case EX: case AX: case EF: case AF: case EG: case AG:
    case X: case G: case F: case Y: case Z: case H: case O: {
      SymbType_ptr t = r.op(car(e));
      if (SymbType_is_error(t)) return t;
      // Words are not accepted here, unlike under NOT: a temporal operator needs a truth value as
      // its operand.
      if (SymbType_is_boolean(t)) return t;
      return r.graded({t}) ? r.error() : t;
    }
    case EBF: case EBG: case ABF: case ABG: {
      SymbType_ptr t = r.op(car(e));
      if (SymbType_is_error(t)) return t;
      // The bounds are checked before the operand is tested for being Boolean, so with both wrong
      // the invalid range is the violation reported.
      if (!range_valid(r, cdr(e))) return r.error();
      if (SymbType_is_boolean(t)) return t;
      return r.graded({t}) ? r.error() : t;
    }
    case AND: {
      // A conjunction may have an empty side, in which case it has the type of the other side.
      // With both sides empty there is nothing to type, and the result is the error type without a
      // violation.
      if (car(e) == nullptr) return cdr(e) == nullptr ? r.error() : r.op(cdr(e));
      if (cdr(e) == nullptr) return r.op(car(e));
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      SymbType_ptr b = r.op(cdr(e));
      if (SymbType_is_error(b)) return b;
      bool a_stmt = SymbType_is_statement(a), b_stmt = SymbType_is_statement(b);
      if (SymbType_is_boolean(a) && SymbType_is_boolean(b)) return a;
      // Pointer equality stands for the same width and signedness, as word types are shared. An
      // unsigned word of 8 bits with one of 4 bits fails this test and goes on to the grading.
      if (SymbType_is_word(a) && a == b) return a;
      if (a_stmt && b_stmt) return a;
      // A statement joined with a Boolean counts as Boolean, whichever side the statement is on.
      if ((a_stmt && SymbType_is_boolean(b)) || (b_stmt && SymbType_is_boolean(a))) return r.boolean();
      return r.graded({a, b}) ? r.error() : a;
    }
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: {
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      SymbType_ptr b = r.op(cdr(e));
      if (SymbType_is_error(b)) return b;
      // Same tests as AND, but without statements or empty sides: both operands are typed
      // unconditionally.
      if (SymbType_is_boolean(a) && SymbType_is_boolean(b)) return a;
      if (SymbType_is_word(a) && a == b) return a;
      return r.graded({a, b}) ? r.error() : a;
    }
    case EU: case AU: case S: case U: case MINU: case MAXU: {
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      SymbType_ptr b = r.op(cdr(e));
      if (SymbType_is_error(b)) return b;
      // Gives the Boolean type even after a tolerated violation, where the operands' own types
      // would be no use to the enclosing formula.
      if (SymbType_is_boolean(a) && SymbType_is_boolean(b)) return r.boolean();
      return r.graded({a, b}) ? r.error() : r.boolean();
    }
    case EBU: case ABU: {
      SymbType_ptr t = r.op(car(e));
      if (SymbType_is_error(t)) return t;
      if (!range_valid(r, cdr(e))) return r.error();
      // This rule adds only the check of the bounds; the type of the operand is passed on
      // unchanged.
      return t;
    }

    case EQUAL: case NOTEQUAL: {
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      SymbType_ptr b = r.op(cdr(e));
      if (SymbType_is_error(b)) return b;
      // Two arrays of the same kind are compared by full type equality. Arrays of different kinds
      // do not match here and fall through to the general test below.
      bool arrays = (SymbType_is_array(a) && SymbType_is_array(b)) ||
                    (SymbType_is_intarray(a) && SymbType_is_intarray(b)) ||
                    (SymbType_is_wordarray(a) && SymbType_is_wordarray(b));
      if (arrays) {
        if (SymbType_equals(a, b)) return r.boolean();
        // Arrays of different shapes are reported rather than failing silently.
        r.raise(TC_VIOLATION_TYPE_MANDATORY);
        return r.error();
      }
      SymbType_ptr g = SymbType_get_greater(a, b);
      // A common type is not enough: it must also be of a kind that equality is defined on. A
      // common type outside this list, such as a set, goes on to the grading.
      if (g != nullptr && (SymbType_is_enum(g) || SymbType_is_word(g) || SymbType_is_wordarray(g) ||
                           SymbType_is_infinite_precision(g) || SymbType_is_boolean(g))) {
        return r.boolean();
      }
      return r.graded({a, b}) ? r.error() : r.boolean();
    }
    case LT: case GT: case LE: case GE: {
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      SymbType_ptr b = r.op(cdr(e));
      if (SymbType_is_error(b)) return b;
      // The common type has to be a number or a word, so two Booleans or two symbolic enums are
      // not ordered even though they have a common type.
      if (is_numeric_or_word(SymbType_get_greater(a, b))) return r.boolean();
      return r.graded({a, b}) ? r.error() : r.boolean();
    }
    case UNION: case SETIN: {
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      SymbType_ptr b = r.op(cdr(e));
      if (SymbType_is_error(b)) return b;
      // Single values are lifted to sets first, so 1 union {2, 3} and x in {2, 3} both compare a
      // set with a set.
      SymbType_ptr sa = SymbType_make_set_type(a), sb = SymbType_make_set_type(b);
      if (sa != nullptr && sb != nullptr) {
        if (type == UNION) {
          // Union needs a type that covers both sides and returns it, while membership needs the
          // two sides to be related and returns a Boolean.
          SymbType_ptr m = SymbType_get_minimal_common(sa, sb);
          if (m != nullptr) return m;
        } else if (SymbType_get_greater(sa, sb) != nullptr) {
          return r.boolean();
        }
      }
      return r.graded({a, b}) ? r.error() : r.boolean();
    }

    case PLUS: case MINUS: case TIMES: case DIVIDE: {
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      // An absent right operand is replaced by the left one, so the unary form passes through the
      // same test with the type compared to itself.
      SymbType_ptr b = a;
      if (cdr(e) != nullptr) {
        b = r.op(cdr(e));
        if (SymbType_is_error(b)) return b;
      }
      SymbType_ptr g = SymbType_get_greater(a, b);
      if (is_numeric_or_word(g)) return g;
      return r.graded({a, b}) ? r.error() : a;
    }
    case UMINUS: {
      SymbType_ptr t = r.op(car(e));
      if (SymbType_is_error(t)) return t;
      if (is_numeric_or_word(t)) return t;
      return r.graded({t}) ? r.error() : t;
    }
    case MOD: {
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      SymbType_ptr b = r.op(cdr(e));
      if (SymbType_is_error(b)) return b;
      // The operands must be of the very same type, words of one width and signedness or integers;
      // there is no widening to a common type as in the other arithmetic operators.
      if (a == b && (SymbType_is_word(a) || SymbType_is_integer(a))) return a;
      return r.graded({a, b}) ? r.error() : a;
    }
    case FLOOR: {
      SymbType_ptr t = r.op(car(e));
      if (SymbType_is_error(t)) return t;
      if (SymbType_is_infinite_precision(t)) return r.integer();
      return r.graded({t}) ? r.error() : t;
    }
    case COUNT: {
      for (node_ptr l = car(e); l != nullptr; l = cdr(l)) {
        // The list may end in a bare element instead of an empty tail. For (a, (b, c)) the loop
        // types a and b from the CONS nodes, then c itself.
        node_ptr item = node_get_type(l) == CONS ? car(l) : l;
        SymbType_ptr t = r.op(item);
        if (!SymbType_is_boolean(t)) {
          r.raise(TC_VIOLATION_TYPE_MANDATORY);
          return r.error();
        }
        // Leaves after a bare last element; stepping to its cdr would walk into the operands of
        // that expression.
        if (node_get_type(l) != CONS) break;
      }
      return r.integer();
    }

    // CASE and IFTHENELSE are typed by the walk (conditional_staged).

    case CONS: {
      // A list is typed from the right: in (1, (2, (3, nil))) the last cell has the type of 3,
      // which is joined with 2 and then with 1. A failed join gives the error type whatever the
      // grade of the violation.
      if (cdr(e) == nullptr) return r.op(car(e));
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      SymbType_ptr b = r.op(cdr(e));
      if (SymbType_is_error(b)) return b;
      SymbType_ptr m = SymbType_get_minimal_common(a, b);
      if (m != nullptr) return m;
      r.raise(TC_VIOLATION_TYPE_MANDATORY);
      return r.error();
    }
    case EQDEF: {
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      SymbType_ptr b = r.op(cdr(e));
      if (SymbType_is_error(b)) return b;
      // The right side of a definition may be a set of choices, so its element type is what has to
      // fit the left side. For x := {1, 2} the integer set becomes integer and is converted to the
      // type of x.
      SymbType_ptr scalar = SymbType_make_from_set_type(b);
      SymbType_ptr c = scalar != nullptr ? SymbType_convert_right_to_left(a, scalar) : nullptr;
      if (c != nullptr && (SymbType_is_enum(c) || SymbType_is_word(c) || SymbType_is_wordarray(c) ||
                           SymbType_is_infinite_precision(c) || SymbType_is_intarray(c) ||
                           SymbType_is_boolean(c))) {
        return r.boolean();
      }
      return r.graded({a, b}) ? r.error() : r.boolean();
    }
    case NEXT:
    case SMALLINIT: {
      NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(r.env, ENV_NODE_MGR));
      // Looks for the type under the key of the shared copy of the node as well, so equal next or
      // init expressions built as separate nodes are typed once.
      node_ptr shared_key = type_checker_make_key(r.tc, NodeMgr_find_atom(nodes, e), r.ctx);
      // When both keys coincide the lookup is skipped, because the caller has already missed in
      // the memo with this key.
      if (shared_key != r.key) {
        SymbType_ptr memo = tc_lookup_expr_type(r.tc, shared_key);
        if (memo != nullptr) return memo;
      }
      SymbType_ptr t = r.op(car(e));
      // Stores the type under the shared key only; the entry for the expression's own key is made
      // by checker_core_check_expr.
      tc_set_expression_type(r.tc, shared_key, t);
      return t;
    }
    case TYPEOF: return r.op(car(e));
    default: return words_and_arrays(r, e);
  }
}

// The second half of the rule table, with the same conventions as apply_rule. Here violations go
// through raise instead of graded, and a violation yields the error type even when it is only a
// warning.
SymbType_ptr words_and_arrays(const Rule &r, node_ptr e)
{
  const int type = node_get_type(e);
  switch (type) {
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return word_of(r, type == NUMBER_SIGNED_WORD,
                     WordNumber_get_width(reinterpret_cast<WordNumber_ptr>(car(e))));
    case UNSIGNED_WORD:
    case SIGNED_WORD: {
      // The width may be written as a constant expression or a name, so it is resolved to a NUMBER
      // before the type is built.
      node_ptr w = CompileFlatten_resolve_number(r.st, car(e), r.ctx);
      if (w == nullptr || node_get_type(w) != NUMBER) {
        r.raise(TC_VIOLATION_CONSTANT_EXPECTED);
        return r.error();
      }
      return word_of(r, type == SIGNED_WORD, node_get_int(w));
    }
    case UWCONST:
    case SWCONST: {
      node_ptr v = CompileFlatten_resolve_number(r.st, car(e), r.ctx);
      node_ptr w = CompileFlatten_resolve_number(r.st, cdr(e), r.ctx);
      // The value only has to resolve to some constant, while the width has to be a NUMBER, as it
      // determines the type.
      if (v == nullptr || w == nullptr || node_get_type(w) != NUMBER) {
        r.raise(TC_VIOLATION_CONSTANT_EXPECTED);
        return r.error();
      }
      int width = node_get_int(w);
      // The width is checked before word_of, which converts it to unsigned: a negative width would
      // otherwise turn into a very large one.
      if (width < 1 || width > WordNumber_max_width()) {
        r.raise(TC_VIOLATION_OUT_OF_WORD_WIDTH);
        return r.error();
      }
      return word_of(r, type == SWCONST, width);
    }
    case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED:
    case CAST_TOINT: case WSIZEOF: {
      SymbType_ptr t = r.op(car(e));
      if (SymbType_is_error(t)) return t;
      // The operand is typed once for the whole group. Each inner case returns its result type on
      // a match; a break leads to the shared violation below.
      switch (type) {
        case CAST_BOOL:
          // Of the words, just the unsigned one of width 1 converts to a Boolean; a signed word of
          // width 1 is refused.
          if ((SymbType_is_unsigned_word(t) && SymbType_get_word_width(t) == 1) ||
              SymbType_is_integer(t)) {
            return r.boolean();
          }
          break;
        case CAST_WORD1:
          if (SymbType_is_boolean(t)) return word_of(r, false, 1);
          break;
        case CAST_SIGNED:
          // The sign casts switch the signedness and keep the width. Casting a word that already
          // has the target signedness is a violation.
          if (SymbType_is_unsigned_word(t)) return word_of(r, true, SymbType_get_word_width(t));
          break;
        case CAST_UNSIGNED:
          if (SymbType_is_signed_word(t)) return word_of(r, false, SymbType_get_word_width(t));
          break;
        case CAST_TOINT:
          if (SymbType_is_word(t) || SymbType_is_boolean(t) || SymbType_is_integer(t)) {
            return r.integer();
          }
          break;
        default:
          if (SymbType_is_word(t)) return r.integer();
          break;
      }
      r.raise(TC_VIOLATION_TYPE_MANDATORY);
      return r.error();
    }
    case CONCATENATION: {
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      SymbType_ptr b = r.op(cdr(e));
      if (SymbType_is_error(b)) return b;
      if (SymbType_is_word(a) && SymbType_is_word(b)) {
        int width = SymbType_get_word_width(a) + SymbType_get_word_width(b);
        // The widths add up, so 8 and 4 bits give 12, and the result is unsigned even when both
        // operands are signed.
        if (width <= WordNumber_max_width()) return word_of(r, false, width);
        r.raise(TC_VIOLATION_OUT_OF_WORD_WIDTH);
        return r.error();
      }
      r.raise(TC_VIOLATION_TYPE_MANDATORY);
      return r.error();
    }
    case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: {
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      SymbType_ptr b = r.op(cdr(e));
      if (SymbType_is_error(b)) return b;
      // The amount may be an integer or an unsigned word of whatever width; it need not match the
      // width of the shifted word.
      if (!SymbType_is_word(a) || !(SymbType_is_integer(b) || SymbType_is_unsigned_word(b))) {
        r.raise(TC_VIOLATION_TYPE_MANDATORY);
        return r.error();
      }
      int64_t amount;
      // Only an amount that resolves to a constant is compared with the width. On a word of 8
      // bits, a shift by 8 passes and a shift by 9 is out of range. The amount is read only after
      // constant_value has set it.
      if (constant_value(CompileFlatten_resolve_number(r.st, cdr(e), r.ctx), &amount) &&
          amount > SymbType_get_word_width(a)) {
        r.raise(TC_VIOLATION_OUT_OF_WORD_WIDTH);
        return r.error();
      }
      return a;
    }
    case BIT_SELECTION: {
      SymbType_ptr w = r.op(car(e));
      if (SymbType_is_error(w)) return w;
      node_ptr range = cdr(e);
      node_ptr hi = range != nullptr ? CompileFlatten_resolve_number(r.st, car(range), r.ctx) : nullptr;
      node_ptr lo = range != nullptr ? CompileFlatten_resolve_number(r.st, cdr(range), r.ctx) : nullptr;
      // Both bounds have to be constants because the width of the result depends on them. This is
      // tested before the operand is known to be a word, so it is the violation reported when both
      // are wrong.
      if (hi == nullptr || lo == nullptr || node_get_type(hi) != NUMBER ||
          node_get_type(lo) != NUMBER) {
        r.raise(TC_VIOLATION_CONSTANT_EXPECTED);
        return r.error();
      }
      if (!SymbType_is_word(w)) {
        r.raise(TC_VIOLATION_TYPE_MANDATORY);
        return r.error();
      }
      int h = node_get_int(hi), l = node_get_int(lo);
      // Both ends are included: bits 6 down to 3 of an 8-bit word give a width of 6 - 3 + 1 = 4.
      // The upper bound must stay below the width, so 7 is the highest valid bit there. The result
      // is unsigned whatever the operand.
      if (l >= 0 && h >= l && h < SymbType_get_word_width(w)) return word_of(r, false, h - l + 1);
      r.raise(TC_VIOLATION_OUT_OF_WORD_WIDTH);
      return r.error();
    }
    case EXTEND: {
      SymbType_ptr w = r.op(car(e));
      if (SymbType_is_error(w)) return w;
      int k;
      if (!constant_width(r, cdr(e), &k)) return r.error();
      if (!SymbType_is_word(w)) {
        r.raise(TC_VIOLATION_TYPE_MANDATORY);
        return r.error();
      }
      int width = SymbType_get_word_width(w);
      // The limit is written as a subtraction, so a huge k cannot overflow the sum before it is
      // tested. Extending a signed word of 8 bits by 4 gives a signed word of 12.
      if (k >= 0 && k <= WordNumber_max_width() - width) {
        return word_of(r, SymbType_is_signed_word(w), width + k);
      }
      r.raise(TC_VIOLATION_OUT_OF_WORD_WIDTH);
      return r.error();
    }
    case WRESIZE: {
      SymbType_ptr w = r.op(car(e));
      if (SymbType_is_error(w)) return w;
      if (!SymbType_is_word(w)) {
        r.raise(TC_VIOLATION_TYPE_MANDATORY);
        return r.error();
      }
      int n;
      if (!constant_width(r, cdr(e), &n)) return r.error();
      // Here n is the new width itself, not an amount to add as in EXTEND, so it must be at least
      // 1. The signedness of the operand is kept.
      if (n >= 1 && n <= WordNumber_max_width()) return word_of(r, SymbType_is_signed_word(w), n);
      r.raise(TC_VIOLATION_OUT_OF_WORD_WIDTH);
      return r.error();
    }
    case CAST_TO_UNSIGNED_WORD: {
      SymbType_ptr t = r.op(car(e));
      if (SymbType_is_error(t)) return t;
      int n;
      if (!constant_width(r, cdr(e), &n)) return r.error();
      if (!SymbType_is_integer(t)) {
        r.raise(TC_VIOLATION_TYPE_MANDATORY);
        return r.error();
      }
      // An unusable width would make the shared word cache fail later.
      if (n < 1 || n > WordNumber_max_width()) {
        r.raise(TC_VIOLATION_OUT_OF_WORD_WIDTH);
        return r.error();
      }
      return word_of(r, false, n);
    }
    case ARRAY: {
      bool undefined;
      node_ptr name;
      // The whole expression is first looked up as a declared symbol, since an array element can
      // have an entry of its own in the symbol table. Only when that name is undefined is it typed
      // as an array with an index.
      SymbType_ptr t = type_of_symbol(r, e, &undefined, &name);
      if (!undefined) return t != nullptr ? t : r.error();
      // Array operands are typed by this checker directly.
      SymbType_ptr a = checker_core_check_expr(r.self, car(e), r.ctx);
      if (SymbType_is_error(a)) return a;
      SymbType_ptr i = checker_core_check_expr(r.self, cdr(e), r.ctx);
      if (SymbType_is_error(i)) return i;
      // Checks the kinds of the array and the index; the value of the index is not compared with
      // the array's bounds.
      if (SymbType_is_array(a) &&
          (SymbType_is_boolean(i) || SymbType_is_integer(i) || SymbType_is_word(i))) {
        return SymbType_make_memory_shared(SymbType_get_array_subtype(a));
      }
      r.raise(TC_VIOLATION_TYPE_MANDATORY);
      return r.error();
    }
    case ARRAY_DEF: {
      int count = 0;
      SymbType_ptr elem = nullptr;
      for (node_ptr l = car(e); l != nullptr; l = cdr(l), ++count) {
        SymbType_ptr t = r.op(car(l));
        if (SymbType_is_error(t)) return t;
        // The element type widens as the list is read: the first element sets it, and each later
        // one is joined with it. Elements with no common type end the rule.
        elem = elem == nullptr ? t : SymbType_get_minimal_common(t, elem);
        if (elem == nullptr) {
          r.raise(TC_VIOLATION_TYPE_MANDATORY);
          return r.error();
        }
      }
      if (count == 0) {
        r.raise(TC_VIOLATION_TYPE_MANDATORY);
        return r.error();
      }
      // The bounds follow from the number of elements, so three elements give an array from 0 to
      // 2. The empty list was refused above because it has neither an element type nor a valid
      // upper bound.
      return SymbTablePkg_array_type(elem, 0, count - 1);
    }
    case WAREAD:
    case WAWRITE: {
      SymbType_ptr a = r.op(car(e));
      if (SymbType_is_error(a)) return a;
      // A read holds the array and the address; a write holds the array and a pair of address and
      // value, so its address lies one level deeper.
      node_ptr addr = type == WAREAD ? cdr(e) : car(cdr(e));
      SymbType_ptr x = r.op(addr);
      if (SymbType_is_error(x)) return x;
      SymbType_ptr v = nullptr;
      if (type == WAWRITE) {
        // The value is typed before the kind of the array is examined, so an error inside an
        // operand takes precedence over a misused array.
        v = r.op(cdr(cdr(e)));
        if (SymbType_is_error(v)) return v;
      }
      SymbType_ptr elem;
      if (SymbType_is_intarray(a)) {
        elem = SymbType_get_intarray_subtype(a);
        if (!SymbType_is_integer(x)) {
          r.raise(TC_VIOLATION_TYPE_MANDATORY);
          return r.error();
        }
      } else if (SymbType_is_wordarray(a)) {
        elem = SymbType_get_wordarray_subtype(a);
        if (!SymbType_is_unsigned_word(x)) {
          r.raise(TC_VIOLATION_TYPE_MANDATORY);
          return r.error();
        }
        // The address must have exactly the array's address width; a narrower word is not
        // extended. An array addressed by 4 bits refuses an address of 3 bits.
        if (SymbType_get_word_width(x) != SymbType_get_wordarray_awidth(a)) {
          r.raise(TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH);
          return r.error();
        }
      } else {
        r.raise(TC_VIOLATION_TYPE_MANDATORY);
        return r.error();
      }
      // Shared so that a read returns the same type object that other rules compare by pointer.
      elem = SymbType_make_memory_shared(elem);
      if (type == WAREAD) return elem;
      // The written value must equal the element type, with no conversion. The same violation code
      // is used for integer-indexed arrays.
      if (!SymbType_equals(v, elem)) {
        r.raise(TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH);
        return r.error();
      }
      // A write yields the whole updated array, so writes can be nested as the array operand of a
      // further read or write.
      return a;
    }
    case CONSTARRAY: {
      SymbType_ptr t = r.op(car(e));
      if (SymbType_is_error(t)) return t;
      SymbType_ptr v = r.op(cdr(e));
      if (SymbType_is_error(v)) return v;
      // The first operand supplies the array type and becomes the result; it must be an array
      // indexed by integers or by words.
      if (SymbType_is_intarray(t) || SymbType_is_wordarray(t)) return t;
      r.raise(TC_VIOLATION_TYPE_MANDATORY);
      return r.error();
    }
    case WORDARRAY_TYPE: {
      SymbType_ptr elem = r.op(cdr(e));
      if (SymbType_is_error(elem)) return elem;
      // The address width stands in the car and the element type in the cdr. The element type is
      // typed first, so its errors come before a complaint about the width.
      node_ptr w = CompileFlatten_resolve_number(r.st, car(e), r.ctx);
      if (w == nullptr || node_get_type(w) != NUMBER) {
        r.raise(TC_VIOLATION_CONSTANT_EXPECTED);
        return r.error();
      }
      return SymbTablePkg_wordarray_type(r.env, node_get_int(w), elem);
    }
    case INTARRAY_TYPE: {
      SymbType_ptr elem = r.op(car(e));
      if (SymbType_is_error(elem)) return elem;
      // Enumerations are refused as the element type of an integer-indexed array.
      if (SymbType_is_enum(elem)) {
        r.raise(TC_VIOLATION_TYPE_MANDATORY);
        return r.error();
      }
      return SymbTablePkg_intarray_type(r.env, elem);
    }
    case NFUNCTION: return function_call(r, e);
    default: return unhandled(r, e);
  }
}


// The memo and the rules over an explicit stack: a define's body and the
// arms of a conditional are typed as visits of the walk, so chains of
// defines through conditionals cost no machine stack. Each staged rule asks
// for its operands in the order the rule types them, so the violations come
// in the same order; every other rule runs as a call, its operands each in
// a walk of their own.
class CoreWalk {
 public:
  // foreign: typed through the type checker's dispatch (a node another
  // checker handles, or none).
  struct Task {
    node_ptr e;
    node_ptr ctx;
    bool foreign;
  };
  using Dfs = NodeDfs<Task, SymbType_ptr>;

  // The checker, the type checker, the environment and the symbol table are borrowed; the walk
  // lives for one call of checker_core_check_expr and frees none of them.
  explicit CoreWalk(CheckerBase_ptr self)
      : d_self(self), d_tc(checker_base_get_type_checker(self)), d_env(EnvObject_get_environment(ENV_OBJECT(self)))
  {
    d_st = TypeChecker_get_symb_table(d_tc);
  }

  // Tells the walk whether a visit can be answered from the memo. Foreign tasks are left out, as
  // the checker they are dispatched to does its own lookup.
  bool known(const Task &t, SymbType_ptr *v)
  {
    if (t.foreign) return false;
    *v = tc_lookup_expr_type(d_tc, type_checker_make_key(d_tc, t.e, t.ctx));
    return *v != nullptr;
  }
  void remember(const Task &t, SymbType_ptr v)
  {
    if (t.foreign) return;
    node_ptr key = type_checker_make_key(d_tc, t.e, t.ctx);
    // The type of a CONTEXT node is stored only if its key has no entry yet; other nodes store
    // their type unconditionally.
    if (node_get_type(t.e) != CONTEXT || tc_lookup_expr_type(d_tc, key) == nullptr) tc_set_expression_type(d_tc, key, v);
  }

  // Runs one stage of a task, with res holding the types of the operands visited so far. Each path
  // either asks for one visit, after which the next stage runs, or answers and ends the task.
  void step(Dfs &dfs, const Task &t, unsigned stage, const SymbType_ptr *res, size_t n)
  {
    if (t.foreign) {
      dfs.answer(checker_base_check_operand(d_self, t.e, t.ctx));
      return;
    }
    // Rebuilt at each stage, because nothing survives between stages except the task and the
    // results in res.
    Rule r{d_self, d_tc, d_env, d_st, t.ctx, type_checker_make_key(d_tc, t.e, t.ctx)};
    node_ptr e = t.e;
    switch (node_get_type(e)) {
      case CONTEXT:
        if (stage == 0) {
          // The car of a CONTEXT node replaces the current context for the expression in its cdr;
          // the task's own context is not passed down.
          operand(dfs, cdr(e), car(e));
          return;
        }
        dfs.answer(res[0]);
        return;
      case ATOM:
      case DOT:
        if (stage == 0) {
          identifier_staged(dfs, r, e);
          return;
        }
        dfs.answer(res[0] != nullptr ? res[0] : r.error());
        return;
      case CASE:
      case IFTHENELSE: conditional_staged(dfs, r, e, stage, res, n); return;
      // The remaining rules finish in a single stage and type their operands through r.op, which
      // recurses on the machine stack.
      default: dfs.answer(apply_rule(r, e)); return;
    }
  }

 private:
  // What r.op would type, as a visit.
  void operand(Dfs &dfs, node_ptr e, node_ptr ctx)
  {
    // Mirrors the test in checker_base_check_operand. The slot is compared as well, because a
    // derived checker with its own check_expr has to be called through the slot instead of being
    // bypassed by this walk. A NULL operand also becomes a foreign task.
    const bool here = e != nullptr && NodeWalker_can_handle(NODE_WALKER(d_self), e) &&
                      d_self->check_expr == checker_core_check_expr;
    dfs.visit(Task{e, ctx, !here});
  }

  // identifier(): a define's body as a visit, every other name as a call.
  void identifier_staged(Dfs &dfs, const Rule &r, node_ptr e)
  {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(r.st, e, r.ctx);
    // Resolved once here just to pick the path; identifier resolves the name again and reports
    // ambiguous or undefined ones.
    if (ResolveSymbol_is_ambiguous(rs) || !ResolveSymbol_is_define(rs)) {
      dfs.answer(identifier(r, e));
      return;
    }
    // The name, body and context are read before type_define_chain runs, as that call resolves
    // other names through the shared resolver.
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    node_ptr body = SymbTable_get_define_body(r.st, name);
    node_ptr ctx = SymbTable_get_define_context(r.st, name);
    type_define_chain(r, body, ctx);
    operand(dfs, body, ctx);
  }

  // conditional(), one stage per operand typed.
  void conditional_staged(Dfs &dfs, const Rule &r, node_ptr e, unsigned stage, const SymbType_ptr *res, size_t n)
  {
    (void)n;
    // The car holds the pair of condition and value, and the cdr the remaining branches or the
    // else part. Stage 0 asks for the condition, stage 1 for the value, stage 2 for the rest, and
    // the last stage joins the two arms.
    node_ptr colon = car(e);
    node_ptr rest = cdr(e);
    switch (stage) {
      case 0: operand(dfs, car(colon), r.ctx); return;
      case 1:
        // A faulty condition ends the conditional before its value is typed, so the value's own
        // violations are not reported.
        if (SymbType_is_error(res[0])) {
          dfs.answer(r.error());
          return;
        }
        operand(dfs, cdr(colon), r.ctx);
        return;
      case 2: {
        SymbType_ptr cond = res[0];
        SymbType_ptr value = res[1];
        if (SymbType_is_error(value)) {
          dfs.answer(r.error());
          return;
        }
        if (!SymbType_is_boolean(cond)) {
          // A condition that is not Boolean is reported on the branch it belongs to, not on the
          // whole conditional, and only after its value has been typed.
          node_ptr on = type_checker_make_key(r.tc, colon, r.ctx);
          if (r.graded({cond}, on)) {
            dfs.answer(r.error());
            return;
          }
        }
        // The end of a case list is a FAILURE node, which apply_rule types as Boolean. Joining it
        // would clash with, say, an integer value, so the last branch takes the type of its value
        // alone.
        if (node_get_type(e) == CASE && node_get_type(rest) == FAILURE) {
          dfs.answer(value);
          return;
        }
        operand(dfs, rest, r.ctx);
        return;
      }
      default: {
        SymbType_ptr value = res[1];
        SymbType_ptr other = res[2];
        if (SymbType_is_error(other)) {
          dfs.answer(r.error());
          return;
        }
        // The rest of a case list is itself a conditional, so the arms are joined from the last
        // branch up. With values 1, 2 and 3, the types of 2 and 3 are joined first, then the
        // result with that of 1.
        dfs.answer(conditional_join(r, value, other));
        return;
      }
    }
  }

  CheckerBase_ptr d_self;
  TypeChecker_ptr d_tc;
  TamrixEnv_ptr d_env;
  SymbTable_ptr d_st;
};

}  // namespace

CheckerCore_ptr CheckerCore_create(TamrixEnv_ptr env)
{
  CheckerCore_ptr self = ALLOC(CheckerCore, 1);
  // Covers the node types from 129 to 129 + 126 - 1 = 254.
  checker_core_init(self, env, "Core SMV Type Checker", 129, 126);
  return self;
}

void checker_core_init(CheckerCore_ptr self, TamrixEnv_ptr env, const char *name, int low,
                       size_t num)
{
  // Has to come first: it fills both slots with the abstract versions, which the two assignments
  // below then replace.
  checker_base_init(CHECKER_BASE(self), env, name, low, num);
  CHECKER_BASE(self)->check_expr = checker_core_check_expr;
  CHECKER_BASE(self)->viol_handler = checker_core_viol_handler;
}

void checker_core_deinit(CheckerCore_ptr self) { checker_base_deinit(CHECKER_BASE(self)); }

// The entry point for typing one expression: memo first, then the walk or a direct rule. The node
// types sent to the walk are those that step handles in stages.
SymbType_ptr checker_core_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr context)
{
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  // A missing expression gives the error type without a violation, since there is no node to
  // report it on.
  if (e == nullptr) return SymbTablePkg_error_type(env);
  node_ptr key = type_checker_make_key(tc, e, context);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;
  switch (node_get_type(e)) {
    case CONTEXT:
    case ATOM:
    case DOT:
    case CASE:
    case IFTHENELSE: {
      CoreWalk walk(self);
      return node_dfs<CoreWalk::Task, SymbType_ptr>(walk, CoreWalk::Task{e, context, false});
    }
    default: {
      // The other rules need no walk of their own.
      Rule r{self, tc, env, TypeChecker_get_symb_table(tc), context, key};
      // Returns the type even while memoising is off, so the result does not depend on whether it
      // was stored.
      return tc_set_expression_type(tc, key, apply_rule(r, e));
    }
  }
}
