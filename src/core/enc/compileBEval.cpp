// Booleanisation: flat expressions over scalar, word and Boolean variables
// rewritten over Boolean variables only. Atoms over scalars go through the
// BDD encoding (evaluated to an ADD, converted back over the bits); words
// are taken bit by bit with the bit-level word operations; non-deterministic
// choices become fresh determinisation variables of a caller's layer.
#include "core/enc/compileBEval.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/compile.h"
#include "core/compile/compileLayers.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/dd/dd.h"
#include "core/enc/AddArray.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bdd/BddEnc_private.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/wff/operators/word_operators.h"
#include "core/node/NodeDfs.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/array.h"
#include "core/node/range_check.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/node/node_errors.h"
#include "core/node/node_line.h"

namespace {

// Rewrites an expression by a depth-first walk in which a visit either answers at once or asks for
// sub-expressions and resumes when their values are there. The three functions at the end build a
// BoolWalk and start it; start chooses the route by node kind, binary by operand type, and finish
// joins the values. Scalar atoms go through atom and the BDD encoding, while words become lists of
// bits or stay constants as long as they can be folded. Results are kept in a hash held by the
// symbol table, so walks over one table share them, and the key must tell apart everything that
// changes a result.
const char *const kMemoName = "cbeh";

// Range checks report warnings for the scope, errors again afterwards
// (also while an error unwinds).
class RangeWarnings {
 public:
  explicit RangeWarnings(TamrixEnv_ptr env) : d_env(env) { Utils_set_mode_for_range_check(env, false); }
  // The mode is set back to errors rather than to what it was before the scope.
  ~RangeWarnings() { Utils_set_mode_for_range_check(d_env, true); }
  RangeWarnings(const RangeWarnings &) = delete;
  RangeWarnings &operator=(const RangeWarnings &) = delete;

 private:
  TamrixEnv_ptr d_env;
};

// Owns the array and frees it on every way out, including an error that unwinds. Copying is ruled
// out because two holders would free the same array.
struct ArrayHolder {
  array_t *a;
  explicit ArrayHolder(array_t *arr) : a(arr) {}
  ~ArrayHolder() { array_free(a); }
  ArrayHolder(const ArrayHolder &) = delete;
  ArrayHolder &operator=(const ArrayHolder &) = delete;
  node_ptr operator[](int i) const { return array_fetch(node_ptr, a, i); }
  int size() const { return array_size(a); }
};

bool is_word_constant(node_ptr n)
{
  return n != nullptr && (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD);
}

// Both kinds have one shape, which the code below relies on: car is a pair of condition and value,
// cdr is the rest of the chain.
bool is_chain(node_ptr n) { return n != nullptr && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE); }

// One walk over expressions of one symbol table. The managers are fetched once from its
// environment. A null determinization layer means that a non-deterministic choice cannot be given
// a fresh variable; assignment refuses one in that case.
class BoolWalk {
 public:
  BoolWalk(BddEnc_ptr enc, SymbLayer_ptr det_layer) : d_enc(enc), d_det(det_layer)
  {
    d_st = BaseEnc_get_symb_table(BASE_ENC(enc));
    d_env = SymbTable_get_environment(d_st);
    d_tc = SymbTable_get_type_checker(d_st);
    d_bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
    d_nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(d_env, ENV_NODE_MGR));
    d_exprs = EXPR_MGR(TamrixEnv_get_value(d_env, ENV_EXPR_MANAGER));
    d_errors = ERROR_MGR(TamrixEnv_get_value(d_env, ENV_ERROR_MANAGER));
    d_words = WORD_NUMBER_MGR(TamrixEnv_get_value(d_env, ENV_WORD_NUMBER_MGR));
    // The hash is asked for by name and belongs to the symbol table, which is why the walk does
    // not free it. The clearing action is passed along so that results do not outlive the symbols
    // they mention.
    d_memo = SymbTable_get_handled_hash_ptr(d_st, kMemoName, nullptr, nullptr, nullptr, nullptr,
                                            SymbTable_clear_handled_remove_action_hash, nullptr);
  }

  // Runs a complete walk of its own. Helpers that need a value at once call it from inside a
  // visit, which nests on the call stack; the visits of start and finish avoid that nesting by
  // asking through the walk instead.
  node_ptr recur(node_ptr e, node_ptr ctx, bool in_next)
  {
    return node_dfs<Task, node_ptr>(*this, task(e, ctx, in_next));
  }

  // The visitor of the walk: an expression in a context, under next or
  // not. A task marked `binary` is the binary operator's booleanisation of
  // its node, whatever kind the node is, and is not memoised.
  struct Task {
    node_ptr e;
    node_ptr ctx;
    bool in_next;
    bool binary;
    node_ptr key;  // in the memo
  };
  Task task(node_ptr e, node_ptr ctx, bool in_next)
  {
    // The key is computed once here and used both to look up and to store. A null expression gets
    // no key.
    return Task{e, ctx, in_next, false, e != nullptr ? memo_key(e, ctx, in_next) : nullptr};
  }
  using Dfs = NodeDfs<Task, node_ptr>;
  bool known(const Task &t, node_ptr *v)
  {
    // An absent expression, such as the end of a CONS list, has the value null and is not visited.
    if (t.e == nullptr) {
      *v = nullptr;
      return true;
    }
    // A binary task for an EQDEF node asks a different question from a plain visit of that node,
    // so the memo must not answer it.
    if (t.binary) return false;
    *v = static_cast<node_ptr>(find_assoc(d_memo, t.key));
    // Null stands for "not there", which is why remember does not store a null value.
    return *v != nullptr;
  }
  void remember(const Task &t, node_ptr v)
  {
    if (v != nullptr && !t.binary) insert_assoc(d_memo, t.key, v);
  }
  void step(Dfs &dfs, const Task &t, unsigned stage, const node_ptr *r, size_t count)
  {
    // Stage 0 is the first visit. Later stages receive in r the values of the sub-visits asked for
    // so far, in the order they were asked for, including those of earlier stages.
    if (stage == 0) start(dfs, t);
    else finish(dfs, t, stage, r, count);
  }

 private:
  // ---- Helpers -------------------------------------------------------------

  node_ptr find(int type, node_ptr l, node_ptr r = nullptr) { return NodeMgr_find_node(d_nodes, type, l, r); }
  node_ptr num(int v) { return ExprMgr_number(d_exprs, v); }
  node_ptr tru() { return ExprMgr_true(d_exprs); }
  node_ptr fls() { return ExprMgr_false(d_exprs); }
  node_ptr next_of(node_ptr n) { return find(NEXT, n); }

  // The tag separates four results for one expression: 2 is added when there is a determinization
  // layer, 1 when under next. Without the first, a walk with no layer could receive a result that
  // contains determinization variables; without the second, a current-state bit could be returned
  // for a next-state one.
  node_ptr memo_key(node_ptr e, node_ptr ctx, bool in_next)
  {
    node_ptr base = ctx == nullptr ? e : find(CONTEXT, ctx, e);
    const int tag = (d_det != nullptr ? 2 : 0) + (in_next ? 1 : 0);
    return find(CONTEXT, base, NODE_FROM_INT(tag));
  }

  SymbType_ptr type_of(node_ptr e, node_ptr ctx) { return TypeChecker_get_expression_type(d_tc, e, ctx); }
  static bool valid(SymbType_ptr t) { return t != nullptr && !SymbType_is_error(t); }
  static bool is_bool(SymbType_ptr t) { return t != nullptr && SymbType_is_boolean(t); }
  static bool is_word(SymbType_ptr t) { return t != nullptr && SymbType_is_word(t); }

  // False as soon as one type is missing, so operands of unknown type take the general route.
  bool both_bool(node_ptr e, node_ptr ctx) { return is_bool(type_of(car(e), ctx)) && is_bool(type_of(cdr(e), ctx)); }

  // Prints the expression first, since the message alone does not name it; the error call does not
  // return.
  [[noreturn]] void print_and_fail(node_ptr e, const char *msg)
  {
    StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER));
    StreamMgr_nprint_error(streams, MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_SEXP_PRINTER)), "%N", e);
    StreamMgr_print_error(streams, "\n");
    ErrorMgr_rpterr(d_errors, "%s", msg);
  }

  // A word value of the walk as a bit-level word.
  node_ptr bits_of(node_ptr w)
  {
    // Constants are kept in compact form during the walk so that they can be folded, and are
    // spread into bits here, when a bit-level operation needs them.
    if (is_word_constant(w)) return node_word_create_from_wordnumber(WORD_NUMBER(car(w)), d_env);
    if (w != nullptr && (node_get_type(w) == UNSIGNED_WORD || node_get_type(w) == SIGNED_WORD)) return w;
    ErrorMgr_internal_error(d_errors, "expr2bexpr: a word value was expected (node type %d)",
                            w != nullptr ? node_get_type(w) : 0);
  }

  // The word number is carried as a pointer in the node's left child, and wn reads it back from
  // there.
  node_ptr word_constant(int kind, WordNumber_ptr w) { return find(kind, reinterpret_cast<node_ptr>(w)); }
  static WordNumber_ptr wn(node_ptr c) { return WORD_NUMBER(car(c)); }

  // ---- The walk ------------------------------------------------------------

  // The stages a visit resumes at besides 1: the way it took.
  static constexpr unsigned kTake = 100;      // the last sub-visit's value
  // The named stages start at 100, well clear of the small numbers by which an unnamed resumption
  // is counted.
  static constexpr unsigned kIte = 101;       // condition, else, then
  static constexpr unsigned kBoolLeft = 102;  // left operand of a Boolean operator
  static constexpr unsigned kBoolRight = 103;
  static constexpr unsigned kWord = 104;      // both operands of a word operator

  // The first visit: an answer, or what it asks for.
  void start(Dfs &dfs, const Task &t)
  {
    node_ptr e = t.e;
    node_ptr ctx = t.ctx;
    const bool in_next = t.in_next;
    auto ask = [&](node_ptr n) { dfs.visit(task(n, ctx, in_next)); };
    auto take = [&](node_ptr n, node_ptr c, bool nx) {
      dfs.visit(task(n, c, nx));
      dfs.resume_at(kTake);
    };
    // Must come before the dispatch on the node kind: assignment hands its EQDEF back as a binary
    // task, and the EQDEF case would send it to assignment again without end.
    if (t.binary) {
      binary(dfs, t);
      return;
    }
    const int type = node_get_type(e);
    // Boolean conjunctions and disjunctions (the long chains of a flat
    // model) short-circuit on a constant left operand.
    if ((type == AND || type == OR) && both_bool(e, ctx)) {
      ask(car(e));
      dfs.resume_at(kBoolLeft);
      return;
    }
    switch (type) {
      case FAILURE:
      case FALSE:
      case TRUE:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: dfs.answer(e); return;

      case SPEC:
      case LTLSPEC:
      case PSLSPEC:
      case INVARSPEC:
      case COMPUTE: take(car(e), ctx, in_next); return;

      // The node's own context replaces the current one for its body.
      case CONTEXT: take(cdr(e), car(e), in_next); return;

      // A list the last element first: the rest, then the head.
      case CONS: ask(cdr(e)); return;

      // The right operand first.
      case MINU:
      case MAXU:
        ask(cdr(e));
        ask(car(e));
        return;

      case EBU:
      // Only the left operand is booleanised; the right one is put back as it was in finish.
      case ABU: ask(car(e)); return;

      case ATOM:
      case DOT: name(dfs, e, ctx, in_next); return;
      case ARRAY: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, ctx);
        node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
        // An array element that is itself a declared symbol is treated as a name. Otherwise the
        // flattener resolves the index, and since its result is already flat it is walked without
        // a context.
        if (resolved != nullptr && SymbTable_is_symbol_declared(d_st, resolved)) name(dfs, e, ctx, in_next);
        else take(Compile_FlattenSexp(d_st, e, ctx), nullptr, in_next);
        return;
      }
      case CAST_BOOL: take(Compile_FlattenSexp(d_st, e, ctx), nullptr, in_next); return;
      case COUNT: take(Compile_FlattenSexp(d_st, e, ctx), ctx, in_next); return;

      case EQDEF: dfs.answer(assignment(e, ctx, in_next)); return;

      case TWODOTS: ErrorMgr_rpterr(d_errors, "Unexpected TWODOTS node");
      // A number here stands where a Boolean is needed. Numbers inside comparisons of scalars do
      // not get this far, because atom hands over the whole comparison. The error calls do not
      // return, so the cases need no break.
      case NUMBER:
      case WSIZEOF:
      case CAST_TOINT: ErrorMgr_rpterr(d_errors, "Number can not be casted to boolean");
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP: ErrorMgr_rpterr(d_errors, "Real constant cannot be casted to boolean");

      case CASE:
      case IFTHENELSE:
        // A word conditional is built bit by bit, so it is answered as a whole. For the others the
        // condition comes first, because a constant one decides which branch is visited.
        if (is_word(type_of(e, ctx))) dfs.answer(word_conditional(e, ctx, in_next));
        else ask(car(car(e)));
        return;

      case CONCATENATION: binary(dfs, t); return;

      case NOT:
      case UMINUS:
        if (!valid(type_of(car(e), ctx)))
          ErrorMgr_internal_error(d_errors, "expr2bexpr_recur_unary: operand has invalid type");
        ask(car(e));
        return;

      // The whole node is taken as one atom; its operands may be scalars, which have no Boolean
      // form of their own.
      case UNION:
      case SETIN: dfs.answer(atom(e, ctx, in_next)); return;

      // The node is dropped and remembered in the flag, which puts it back at the variables and
      // atoms: next(a & b) becomes next(a) & next(b).
      case NEXT: take(car(e), ctx, true); return;

      case BIT: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, ctx);
        node_ptr bit = ResolveSymbol_get_resolved_name(rs);
        dfs.answer(in_next ? next_of(bit) : bit);
        return;
      }

      case LSHIFT:
      case RSHIFT: dfs.answer(shift(e, ctx, in_next)); return;
      case LROTATE:
      case RROTATE: dfs.answer(rotate(e, ctx, in_next)); return;

      case BIT_SELECTION:
      case CAST_WORD1:
      case CAST_SIGNED:
      case CAST_UNSIGNED: ask(car(e)); return;
      case EXTEND:
        // The width is checked before the operand is booleanised.
        (void)resolved_int(cdr(e), ctx);
        ask(car(e));
        return;
      case UWCONST:
      case SWCONST:
      case CAST_TO_UNSIGNED_WORD: dfs.answer(word_construction(e, ctx, in_next)); return;
      // Rewritten into other word operators first, which the walk then handles.
      case WRESIZE: take(resize(e, ctx), ctx, in_next); return;

      default:
        if (node_kind_is_binary_temporal(type)) {
          // Right operand first, so finish finds it in r[0] and the left one in r[1].
          ask(cdr(e));
          ask(car(e));
          return;
        }
        if (node_kind_is_unary_logic(type)) {
          ask(car(e));
          return;
        }
        if (node_kind_is_connective(type) || node_kind_is_comparison(type) || node_kind_is_set_or_arithmetic(type)) {
          binary(dfs, t);
          return;
        }
        ErrorMgr_internal_error(d_errors, "expr2bexpr_recur: type = %d\n", type);
    }
  }

  // The visit again, with the values of what it asked for.
  void finish(Dfs &dfs, const Task &t, unsigned stage, const node_ptr *r, size_t count)
  {
    node_ptr e = t.e;
    node_ptr ctx = t.ctx;
    const bool in_next = t.in_next;
    const int type = node_get_type(e);
    switch (stage) {
      // The last value, not the first: a CASE that chose a branch still has its condition in r[0].
      case kTake: dfs.answer(r[count - 1]); return;
      // The else part was asked for before the then part, so r[1] is the else value and r[2] the
      // then value.
      case kIte: dfs.answer(ExprMgr_ite(d_exprs, r[0], r[2], r[1], d_st)); return;
      case kBoolLeft: bool_left(dfs, t, r[0]); return;
      case kBoolRight: dfs.answer(bool_right(type, r[0], r[1])); return;
      case kWord: dfs.answer(word_binary(e, ctx, r[0], r[1])); return;
      default: break;
    }
    switch (type) {
      case CONS:
        if (stage == 1) {
          dfs.visit(task(car(e), ctx, in_next));
          return;
        }
        // r[0] is the rest of the list and r[1] its head, the head having been asked for second.
        dfs.answer(find(CONS, r[1], r[0]));
        return;

      case MINU:
      case MAXU: dfs.answer(find(type, r[1], r[0])); return;

      case EBU:
      case ABU: dfs.answer(find(type, r[0], cdr(e))); return;

      case CASE:
      case IFTHENELSE: {
        node_ptr c = r[0];
        // A constant condition leaves the other branch unvisited, so an error in a branch that
        // cannot be taken is not raised.
        if (ExprMgr_is_true(d_exprs, c)) dfs.visit(task(cdr(car(e)), ctx, in_next));
        else if (ExprMgr_is_false(d_exprs, c)) dfs.visit(task(cdr(e), ctx, in_next));
        else {
          // The rest before the value, then both joined.
          dfs.visit(task(cdr(e), ctx, in_next));
          dfs.visit(task(cdr(car(e)), ctx, in_next));
          dfs.resume_at(kIte);
          return;
        }
        dfs.resume_at(kTake);
        return;
      }

      case NOT:
      case UMINUS: dfs.answer(unary(e, ctx, r[0])); return;

      case BIT_SELECTION:
      case CAST_WORD1:
      case CAST_SIGNED:
      case CAST_UNSIGNED:
      case EXTEND: dfs.answer(word_operand(e, ctx, r[0])); return;

      default:
        if (node_kind_is_binary_temporal(type)) dfs.answer(find(type, r[1], r[0]));
        else if (node_kind_is_unary_logic(type)) dfs.answer(find(type, r[0], cdr(e)));
        else error_unreachable_code();
        return;
    }
  }

  // Names: variables, defines and parameters.
  void name(Dfs &dfs, node_ptr e, node_ptr ctx, bool in_next)
  {
    // Parameters and defines are followed to what they stand for and walked again under the same
    // flag. Variables end the search: a Boolean one answers itself, a word its bits. A scalar
    // variable on its own is an error, since it has meaning only within an atom.
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, ctx);
    node_ptr n = ResolveSymbol_get_resolved_name(rs);
    node_ptr through = nullptr;
    if (ResolveSymbol_is_parameter(rs)) through = SymbTable_get_flatten_actual_parameter(d_st, n);
    else if (ResolveSymbol_is_define(rs)) {
      through = SymbTable_get_define_flatten_body(d_st, n);
      // A define that resolves but has no body would otherwise fall through to the variable test.
      if (through == nullptr) ErrorMgr_error_undefined(d_errors, n);
    }
    if (through != nullptr) {
      dfs.visit(task(through, ctx, in_next));
      dfs.resume_at(kTake);
      return;
    }
    if (ResolveSymbol_is_var(rs)) {
      SymbType_ptr t = SymbTable_get_var_type(d_st, n);
      if (is_bool(t)) {
        dfs.answer(in_next ? next_of(n) : n);
        return;
      }
      if (is_word(t)) {
        node_ptr w = BoolEnc_get_var_encoding(d_bool_enc, n);
        // For a word, next is applied to the single bits, as the word node itself is not a
        // variable.
        dfs.answer(in_next ? node_word_apply_unary(w, NEXT, d_env) : w);
        return;
      }
      ErrorMgr_rpterr(d_errors, "Unexpected non boolean variable");
    }
    print_and_fail(e, "Unexpected data structure");
  }

  // Assignments and equalities written as EQDEF.
  node_ptr assignment(node_ptr e, node_ptr ctx, bool in_next)
  {
    node_ptr lhs = car(e);
    node_ptr rhs = cdr(e);
    node_ptr v = lhs;
    const int lt = lhs != nullptr ? node_get_type(lhs) : 0;
    // The left side may be x, init(x) or next(x); the variable under it is what has to be resolved
    // and checked.
    if (lt == SMALLINIT || lt == NEXT) v = car(lhs);
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, v, ctx);
    node_ptr var = ResolveSymbol_get_resolved_name(rs);
    if (!ResolveSymbol_is_var(rs)) ErrorMgr_rpterr(d_errors, "Unexpected data structure, variable was expected");

    SymbType_ptr ltype = type_of(lhs, ctx);
    SymbType_ptr rtype = type_of(rhs, ctx);
    // A Boolean variable may be given a set of integers, such as a choice between 0 and 1. That
    // choice needs a fresh variable, so without a determinization layer it stops here, after
    // printing the formula.
    if (is_bool(ltype) && rtype != nullptr && (SymbType_is_boolean(rtype) || SymbType_get_tag(rtype) == SYMB_TYPE_SET_INT)) {
      if (d_det == nullptr && !SymbType_is_boolean(rtype)) {
        StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER));
        MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER));
        StreamMgr_print_error(streams, "Attempting to booleanize the formula: '");
        StreamMgr_nprint_error(streams, printer, "%N", e);
        StreamMgr_print_error(streams, "'\n");
        ErrorMgr_internal_error(d_errors, "Unexpected non-deterministic formula: determinization layer not specified");
      }
      // For a Boolean variable init(x) := e becomes x <-> e, and next(x) := e becomes next(x) <->
      // e.
      node_ptr l = lt == NEXT ? next_of(var) : var;
      return ExprMgr_iff(d_exprs, l, recur(rhs, ctx, in_next));
    }
    // init is dropped and next is kept, as above. The binary mark in the task stops the EQDEF from
    // coming back to this method.
    node_ptr plain = lt == SMALLINIT ? find(EQDEF, v, rhs) : e;
    return node_dfs<Task, node_ptr>(*this, Task{plain, ctx, in_next, true, nullptr});
  }

  // Atoms through the BDD encoding.
  node_ptr atom(node_ptr e, node_ptr ctx, bool in_next)
  {
    // The whole atom is put under next here, because its variables are not visited one by one.
    node_ptr a = in_next ? next_of(e) : e;
    ensure_model_in_bdd();
    add_ptr add = BddEnc_expr_to_add(d_enc, a, ctx);
    DDMgr_ptr dd = BddEnc_get_dd_manager(d_enc);
    // Frees the ADD at the end of the scope, also when the conversion or the report below raises
    // an error.
    struct Release {
      DDMgr_ptr dd;
      add_ptr f;
      ~Release() { add_free(dd, f); }
    } release{dd, add};
    NodeLineScope line(node_get_lineno(e));
    int unnamed = -1;
    node_ptr res = bdd_enc_add2expr(d_enc, add, d_det, false, &unnamed);
    // An index the encoding cannot name would leave a hole in the result.
    if (res == nullptr) bdd_enc_report_unnamed_index(d_enc, unnamed);
    return res;
  }

  // "encode_variables -n" leaves a Boolean model out of the BDD encoding,
  // but an atom such as a set assignment is booleanised through it.
  void ensure_model_in_bdd()
  {
    // Asked for each atom but worked out once per walk.
    if (d_model_checked) return;
    d_model_checked = true;
    BaseEnc_ptr base = BASE_ENC(d_enc);
    if (SymbTable_get_layer(d_st, MODEL_LAYER_NAME) == nullptr || BaseEnc_layer_occurs(base, MODEL_LAYER_NAME)) return;
    // If the Boolean encoding does not have the model layer either, the model has not been encoded
    // at all and nothing is committed on its behalf.
    if (!BaseEnc_layer_occurs(BASE_ENC(d_bool_enc), MODEL_LAYER_NAME)) return;
    BaseEnc_commit_layer(base, MODEL_LAYER_NAME);
  }

  // A binary operator: over words bit by bit, over Booleans with the
  // connectives (short-circuiting on a constant left operand), over scalars
  // as an atom of the BDD encoding.
  void binary(Dfs &dfs, const Task &t)
  {
    node_ptr e = t.e;
    node_ptr ctx = t.ctx;
    const bool in_next = t.in_next;
    SymbType_ptr lt = type_of(car(e), ctx);
    SymbType_ptr rt = type_of(cdr(e), ctx);
    if (!valid(lt) || !valid(rt)) ErrorMgr_internal_error(d_errors, "expr2bexpr_recur_binary: operands have invalid types");
    auto take = [&](node_ptr n) {
      dfs.visit(task(n, ctx, in_next));
      dfs.resume_at(kTake);
    };
    // One word operand is enough: a Boolean partner is cast to a word of one bit by word_operands,
    // and the cast expressions are what is visited.
    if (is_word(lt) || is_word(rt)) {
      node_ptr le = nullptr;
      node_ptr re = nullptr;
      (void)word_operands(e, ctx, &le, &re);
      dfs.visit(task(le, ctx, in_next));
      dfs.visit(task(re, ctx, in_next));
      dfs.resume_at(kWord);
      return;
    }
    const int type = node_get_type(e);

    if (is_bool(lt) && is_bool(rt)) {
      // Only the left operand is asked for now, so that bool_left can leave out the right one when
      // the left decides.
      dfs.visit(task(car(e), ctx, in_next));
      dfs.resume_at(kBoolLeft);
      return;
    }

    // Scalar operands.
    switch (type) {
      case EQDEF:
      case EQUAL: {
        // A chain may be hidden behind a define, so the operands are resolved before they are
        // tested.
        node_ptr l = CompileFlatten_resolve_define_chains(d_st, car(e), ctx);
        node_ptr r = CompileFlatten_resolve_define_chains(d_st, cdr(e), ctx);
        // The comparison moves into the branches and the new chain is walked. A branch that is
        // again a chain is therefore split in its turn, and the BDD encoding sees one branch value
        // at a time rather than the whole conditional.
        if (is_chain(r)) take(push_into_chain(type, l, r, false));
        else if (is_chain(l)) take(push_into_chain(type, r, l, true));
        else {
          // A branch value may lie outside the variable's range, for instance x = 5 with x in
          // 0..3. The comparison is then reported as a warning for this atom instead of ending the
          // walk.
          RangeWarnings warnings(d_env);
          dfs.answer(atom(e, ctx, in_next));
        }
        return;
      }
      // Turned into a negated equality so that it shares the treatment of chains above.
      case NOTEQUAL: take(find(NOT, find(EQUAL, car(e), cdr(e)))); return;
      case LT:
      case GT:
      case LE:
      case GE:
      case UNION:
      case SETIN:
      case MOD:
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE: dfs.answer(atom(e, ctx, in_next)); return;
      // These connectives need Boolean or word operands, and both of those were dealt with
      // earlier.
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
      case CONCATENATION: ErrorMgr_internal_error(d_errors, "Only booleans can have above operators,but here are scalars");
      default: ErrorMgr_internal_error(d_errors, "Unexpected operators");
    }
  }

  // Boolean operands, the left one booleanised: the answer when it decides,
  // otherwise the right one asked for.
  void bool_left(Dfs &dfs, const Task &t, node_ptr l)
  {
    node_ptr e = t.e;
    auto right = [&] {
      dfs.visit(task(cdr(e), t.ctx, t.in_next));
      dfs.resume_at(kBoolRight);
    };
    switch (node_get_type(e)) {
      case IMPLIES:
        // A false premise makes the implication TRUE, so the right operand is neither visited nor
        // checked.
        if (ExprMgr_is_false(d_exprs, l)) dfs.answer(tru());
        else right();
        return;
      case OR:
        if (ExprMgr_is_true(d_exprs, l)) dfs.answer(l);
        else right();
        return;
      case AND:
        if (ExprMgr_is_false(d_exprs, l)) dfs.answer(l);
        else right();
        return;
      // No constant left value settles these by itself in the code, so the right operand is always
      // needed.
      case IFF:
      case EQUAL:
      case XOR:
      case XNOR:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE: right(); return;
      case MOD:
      case PLUS:
      case MINUS:
      case TIMES:
      // Arithmetic on Booleans yields a number, so the original node goes to the BDD encoding and
      // the left value already computed is not used.
      case DIVIDE: dfs.answer(atom(e, t.ctx, t.in_next)); return;
      case CONCATENATION:
        // Both operands become words of one bit and the result is a word of two bits; as its
        // operands are now words, the new node takes the word route.
        dfs.visit(task(find(CONCATENATION, find(CAST_WORD1, car(e)), find(CAST_WORD1, cdr(e))), t.ctx, t.in_next));
        dfs.resume_at(kTake);
        return;
      default: ErrorMgr_internal_error(d_errors, "impossible code location");
    }
  }

  node_ptr bool_right(int type, node_ptr l, node_ptr r)
  {
    switch (type) {
      case IMPLIES: return ExprMgr_implies(d_exprs, l, r);
      case IFF:
      case EQUAL: return ExprMgr_iff(d_exprs, l, r);
      case OR: return ExprMgr_or(d_exprs, l, r);
      case AND: return ExprMgr_and(d_exprs, l, r);
      case XOR: return ExprMgr_xor(d_exprs, l, r);
      case XNOR: return ExprMgr_xnor(d_exprs, l, r);
      case NOTEQUAL: return ExprMgr_not(d_exprs, ExprMgr_iff(d_exprs, l, r));
      // Boolean comparisons use the order FALSE before TRUE: l < r holds only for l false and r
      // true, and l <= r fails only for l true and r false.
      case LT: return ExprMgr_and(d_exprs, ExprMgr_not(d_exprs, l), r);
      case GT: return ExprMgr_and(d_exprs, l, ExprMgr_not(d_exprs, r));
      case LE: return ExprMgr_or(d_exprs, ExprMgr_not(d_exprs, l), r);
      case GE: return ExprMgr_or(d_exprs, l, ExprMgr_not(d_exprs, r));
      default: ErrorMgr_internal_error(d_errors, "impossible code location");
    }
  }

  // The comparison pushed into every branch of the chain: fixed op
  // branch-value (or branch-value op fixed when the chain is the left
  // operand), the chain's FAILURE end kept.
  node_ptr push_into_chain(int op, node_ptr fixed, node_ptr chain, bool chain_is_left)
  {
    std::vector<std::pair<node_ptr, node_ptr>> arms;
    node_ptr rest = chain;
    // The arms are gathered in a loop, not by recursion, so a long chain does not deepen the call
    // stack.
    while (is_chain(rest)) {
      node_ptr arm = car(rest);
      arms.emplace_back(car(arm), cdr(arm));
      rest = cdr(rest);
    }
    // Keeps the operands on their original sides; push_into_chain is called with the chain on
    // either side.
    auto cmp = [&](node_ptr v) { return chain_is_left ? find(op, v, fixed) : find(op, fixed, v); };
    node_ptr res = node_is_failure(rest) ? rest : cmp(rest);
    // Rebuilt from the last arm back, so the arms keep their order. With = and x, the chain c1: 1;
    // c2: 2; 3 becomes c1: x = 1; c2: x = 2; x = 3. Order matters because the first condition that
    // holds decides.
    for (auto it = arms.rbegin(); it != arms.rend(); ++it) res = find(CASE, find(COLON, it->first, cmp(it->second)), res);
    return res;
  }

  // NOT or UMINUS of the booleanised operand.
  node_ptr unary(node_ptr e, node_ptr ctx, node_ptr operand)
  {
    SymbType_ptr t = type_of(car(e), ctx);
    if (is_word(t)) {
      node_ptr w = operand;
      const bool minus = node_get_type(e) == UMINUS;
      if (is_word_constant(w)) {
        WordNumber_ptr v = minus ? WordNumberMgr_unary_minus(d_words, wn(w)) : WordNumberMgr_not(d_words, wn(w));
        // The result keeps the signed or unsigned kind of the operand.
        return word_constant(node_get_type(w), v);
      }
      ErrorMgr_set_the_node(d_errors, e);
      return minus ? node_word_uminus(bits_of(w), d_env) : node_word_not(bits_of(w), d_env);
    }
    // A Boolean NOT is simplified by the expression manager, while a minus on a value that is not
    // a word is just put around the operand.
    return node_get_type(e) == NOT ? ExprMgr_not(d_exprs, operand) : find(UMINUS, operand);
  }

  // ---- Words ---------------------------------------------------------------

  // The operands of a word operator, a Boolean one cast to a word of one
  // bit; the result is the type of a word operand.
  SymbType_ptr word_operands(node_ptr e, node_ptr ctx, node_ptr *le, node_ptr *re)
  {
    SymbType_ptr lt = type_of(car(e), ctx);
    SymbType_ptr rt = type_of(cdr(e), ctx);
    *le = car(e);
    *re = cdr(e);
    // When the right operand is Boolean, the left is the word and its type is returned unchanged;
    // otherwise a Boolean left operand hands the right one's type over. The result thus carries
    // the width and sign of a real word operand and not of the cast.
    if (is_bool(rt)) {
      *re = find(CAST_WORD1, *re);
    }
    else if (is_bool(lt)) {
      *le = find(CAST_WORD1, *le);
      lt = rt;
    }
    return lt;
  }

  // The word operator over its booleanised operands l and r.
  node_ptr word_binary(node_ptr e, node_ptr ctx, node_ptr l, node_ptr r)
  {
    const int type = node_get_type(e);
    node_ptr le = nullptr;
    node_ptr re = nullptr;
    // Called a second time for the type alone: l and r are already the values of the operands, so
    // the expressions written to le and re are not used.
    const bool is_signed = SymbType_is_signed_word(word_operands(e, ctx, &le, &re));

    if (is_word_constant(l) && is_word_constant(r)) {
      node_ptr folded = fold(type, l, r, is_signed);
      // Without a folded value the constants are spread into bits and go through the general
      // operations below.
      if (folded != nullptr) return folded;
    }
    node_ptr a = bits_of(l);
    node_ptr b = bits_of(r);
    ErrorMgr_set_the_node(d_errors, e);
    switch (type) {
      case EQDEF:
      case EQUAL: return node_word_equal(a, b, d_env);
      case NOTEQUAL: return node_word_notequal(a, b, d_env);
      // Bits do not carry a sign, so the operand type picks the operation. For 111 < 001 the
      // signed reading is -1 < 1, which holds, and the unsigned one is 7 < 1, which does not.
      case LT: return is_signed ? node_word_signed_less(a, b, d_env) : node_word_unsigned_less(a, b, d_env);
      case GT: return is_signed ? node_word_signed_greater(a, b, d_env) : node_word_unsigned_greater(a, b, d_env);
      case LE:
        return is_signed ? node_word_signed_less_equal(a, b, d_env) : node_word_unsigned_less_equal(a, b, d_env);
      case GE:
        return is_signed ? node_word_signed_greater_equal(a, b, d_env) : node_word_unsigned_greater_equal(a, b, d_env);
      // On words the connectives work bit by bit and give a word, unlike the comparisons above,
      // which give one Boolean.
      case IMPLIES: return node_word_implies(a, b, d_env);
      case IFF: return node_word_iff(a, b, d_env);
      case OR: return node_word_or(a, b, d_env);
      case XOR: return node_word_xor(a, b, d_env);
      case XNOR: return node_word_xnor(a, b, d_env);
      case AND: return node_word_and(a, b, d_env);
      case PLUS: return node_word_plus(a, b, d_env);
      case MINUS: return node_word_minus(a, b, d_env);
      case TIMES: return node_word_times(a, b, d_env);
      case DIVIDE: return is_signed ? node_word_signed_divide(a, b, d_env) : node_word_unsigned_divide(a, b, d_env);
      case MOD: return is_signed ? node_word_signed_mod(a, b, d_env) : node_word_unsigned_mod(a, b, d_env);
      case CONCATENATION: return node_word_concat(a, b, d_env);
      default: ErrorMgr_internal_error(d_errors, "expr2bexpr_recur_binary: illegal expression");
    }
  }

  // Two word constants folded; null leaves a division by zero to the bit
  // operations, whose bits are the division failure (as the BDD encoding's
  // are).
  node_ptr fold(int type, node_ptr l, node_ptr r, bool is_signed)
  {
    // Comparisons fold to TRUE or FALSE. The other operators fold to a word constant of the left
    // operand's kind, except concatenation, whose result is unsigned.
    WordNumber_ptr a = wn(l);
    WordNumber_ptr b = wn(r);
    const int kind = node_get_type(l);
    auto boolean = [&](bool v) { return v ? tru() : fls(); };
    switch (type) {
      case EQDEF:
      case EQUAL: return boolean(WordNumber_equal(a, b));
      case NOTEQUAL: return boolean(WordNumber_not_equal(a, b));
      case LT: return boolean(is_signed ? WordNumber_signed_less(a, b) : WordNumber_unsigned_less(a, b));
      case GT: return boolean(is_signed ? WordNumber_signed_greater(a, b) : WordNumber_unsigned_greater(a, b));
      case LE:
        return boolean(is_signed ? WordNumber_signed_less_or_equal(a, b) : WordNumber_unsigned_less_or_equal(a, b));
      case GE:
        return boolean(is_signed ? WordNumber_signed_greater_or_equal(a, b) : WordNumber_unsigned_greater_or_equal(a, b));
      case IMPLIES: return word_constant(kind, WordNumberMgr_implies(d_words, a, b));
      case IFF: return word_constant(kind, WordNumberMgr_iff(d_words, a, b));
      case OR: return word_constant(kind, WordNumberMgr_or(d_words, a, b));
      case XOR: return word_constant(kind, WordNumberMgr_xor(d_words, a, b));
      case XNOR: return word_constant(kind, WordNumberMgr_xnor(d_words, a, b));
      case AND: return word_constant(kind, WordNumberMgr_and(d_words, a, b));
      case PLUS: return word_constant(kind, WordNumberMgr_plus(d_words, a, b));
      case MINUS: return word_constant(kind, WordNumberMgr_minus(d_words, a, b));
      case TIMES: return word_constant(kind, WordNumberMgr_times(d_words, a, b));
      case MOD:
        if (WordNumber_is_zero(b)) return nullptr;
        return word_constant(kind, is_signed ? WordNumberMgr_signed_mod(d_words, a, b) : WordNumberMgr_unsigned_mod(d_words, a, b));
      case DIVIDE:
        if (WordNumber_is_zero(b)) return nullptr;
        return word_constant(kind, is_signed ? WordNumberMgr_signed_divide(d_words, a, b)
                                             : WordNumberMgr_unsigned_divide(d_words, a, b));
      case CONCATENATION: return word_constant(NUMBER_UNSIGNED_WORD, WordNumberMgr_concatenate(d_words, a, b));
      default: ErrorMgr_internal_error(d_errors, "expr2bexpr_recur_binary: illegal word expression");
    }
  }

  // Collects the arms with their conditions and values booleanised, then builds each bit of the
  // result as a nest of conditionals over the same bit of the arms.
  node_ptr word_conditional(node_ptr e, node_ptr ctx, bool in_next)
  {
    struct Arm {
      node_ptr cond;
      node_ptr bits;
    };
    std::vector<Arm> arms;
    node_ptr dflt = nullptr;
    int width = -1;
    auto value_bits = [&](node_ptr v) {
      node_ptr b = bits_of(v);
      // The width comes from the first value met, and the loop that builds the result assumes the
      // other values have it too.
      if (width < 0) width = static_cast<int>(node_word_get_width(b));
      return b;
    };
    node_ptr rest = e;
    bool ended = false;
    while (is_chain(rest)) {
      node_ptr arm = car(rest);
      node_ptr c = recur(car(arm), ctx, in_next);
      // An arm whose condition is false is dropped before its value is booleanised, so errors in
      // that value are not raised.
      if (!ExprMgr_is_false(d_exprs, c)) {
        node_ptr b = value_bits(recur(cdr(arm), ctx, in_next));
        // Nothing after a true condition can be reached, so its value becomes the default and the
        // chain ends here.
        if (ExprMgr_is_true(d_exprs, c)) {
          dflt = b;
          ended = true;
          break;
        }
        arms.push_back({c, b});
      }
      rest = cdr(rest);
    }
    if (!ended) dflt = node_is_failure(rest) ? rest : value_bits(recur(rest, ctx, in_next));
    // Without arms and with a failure as the end there is no value at all, so width would still be
    // -1 when the result array is made.
    if (arms.empty() && node_is_failure(dflt)) {
      ErrorMgr_rpterr_node(d_errors, e,
                           "Error: in conditional expression all conditions are false and there is no default case :  ");
    }
    std::vector<std::unique_ptr<ArrayHolder>> own;
    // The holders sit behind pointers because ArrayHolder cannot be copied or moved, which a
    // growing vector would require.
    for (const Arm &a : arms) own.push_back(std::make_unique<ArrayHolder>(node_word_to_array(a.bits)));
    std::unique_ptr<ArrayHolder> dbits;
    if (!node_is_failure(dflt)) dbits = std::make_unique<ArrayHolder>(node_word_to_array(dflt));
    array_t *res = array_do_alloc(sizeof(node_ptr), width);
    for (int i = 0; i < width; ++i) {
      // When the chain ends in a failure, that same node stands in for each bit of the default.
      node_ptr acc = dbits != nullptr ? (*dbits)[i] : dflt;
      // Folded from the last arm inwards to the first, which ends up outermost and so is tested
      // first. With c0: 10, c1: 01 and default 00, bit 0 becomes ite(c0, 0, ite(c1, 1, 0)).
      for (size_t k = arms.size(); k-- > 0;) acc = ExprMgr_ite(d_exprs, arms[k].cond, (*own[k])[i], acc, d_st);
      array_insert(node_ptr, res, i, acc);
    }
    node_ptr w = node_word_create_from_array(res, d_env);
    array_free(res);
    return w;
  }

  // The amount of a shift or rotation: booleanised when it is a word (a
  // constant becoming its NUMBER), otherwise kept; *width the amount's bit
  // width when booleanised to bits, -1 when absent.
  node_ptr amount_of(node_ptr a, node_ptr ctx, bool in_next, bool words_of_any_sign, int *width)
  {
    *width = -1;
    SymbType_ptr at = type_of(a, ctx);
    // Shifts pass false and so take only unsigned words as bits, while rotations accept words of
    // either sign.
    const bool take = at != nullptr && (SymbType_is_unsigned_word(at) || (words_of_any_sign && SymbType_is_word(at)));
    // An integer amount is left as an expression, because it has no bits here; amount_equals later
    // compares it with each candidate as an atom.
    if (!take) return a;
    node_ptr b = recur(a, ctx, in_next);
    if (node_get_type(b) == NUMBER_UNSIGNED_WORD)
      return num(static_cast<int>(WordNumber_get_unsigned_value(wn(b))));
    if (node_get_type(b) == NUMBER_SIGNED_WORD)
      return num(static_cast<int>(WordNumber_get_signed_value(wn(b))));
    *width = static_cast<int>(node_word_get_width(bits_of(b)));
    return bits_of(b);
  }

  // The value of a constant amount, or false when it is not one.
  bool constant_amount(node_ptr a, long *v)
  {
    // Only literals count as constant. A define or an expression answers false, leaves *v
    // untouched and goes through the general route.
    switch (node_get_type(a)) {
      case FALSE: *v = 0; return true;
      case TRUE: *v = 1; return true;
      case NUMBER: *v = node_get_int(a); return true;
      case NUMBER_UNSIGNED_WORD: *v = static_cast<long>(WordNumber_get_unsigned_value(wn(a))); return true;
      case NUMBER_SIGNED_WORD: *v = static_cast<long>(WordNumber_get_signed_value(wn(a))); return true;
      default: return false;
    }
  }

  // Largest amount that m bits can hold (the amounts that matter are at
  // most the width, so anything wider is capped).
  static long max_of_bits(int m) { return m >= 31 ? (1L << 30) : (1L << m) - 1; }

  // "a = k" for the amount, booleanised or over its bits.
  node_ptr amount_equals(node_ptr a, int m, long k, node_ptr ctx, bool in_next)
  {
    // A negative m marks an amount that was not turned into bits, so "a = k" is built and walked
    // as an expression. In the other case k must fit in m bits, which callers ensure by capping it
    // with max_of_bits.
    if (m < 0) return recur(find(EQUAL, a, num(static_cast<int>(k))), ctx, in_next);
    return node_word_equal(a, node_word_create_from_integer(static_cast<uint64_t>(k), static_cast<size_t>(m), d_env), d_env);
  }

  node_ptr shift(node_ptr e, node_ptr ctx, bool in_next)
  {
    SymbType_ptr wt = type_of(car(e), ctx);
    if (!valid(wt)) ErrorMgr_internal_error(d_errors, "expr2bexpr_shift: operand has invalid type");
    const bool left = node_get_type(e) == LSHIFT;
    node_ptr w = recur(car(e), ctx, in_next);
    int m = -1;
    node_ptr a = amount_of(cdr(e), ctx, in_next, false, &m);

    long k = 0;
    // Constant word and constant amount are computed directly. A negative amount matches none of
    // the returns and continues below, where the range test covers it.
    if (is_word_constant(w) && constant_amount(a, &k)) {
      const int width = WordNumber_get_width(wn(w));
      if (k == 0) return w;
      // An amount equal to the width is still in range and shifts every original bit out.
      if (k > width) ErrorMgr_error_wrong_word_operand(d_errors, "Right operand of shift is out of range", e);
      if (k > 0) {
        WordNumber_ptr r = left ? WordNumberMgr_left_shift(d_words, wn(w), static_cast<int>(k))
                           : node_get_type(w) == NUMBER_SIGNED_WORD
                               ? WordNumberMgr_signed_right_shift(d_words, wn(w), static_cast<int>(k))
                               : WordNumberMgr_unsigned_right_shift(d_words, wn(w), static_cast<int>(k));
        return word_constant(node_get_type(w), r);
      }
    }

    // Index 0 of the array is the lowest bit and index n - 1 the highest, the sign bit of a signed
    // word.
    ArrayHolder bits(node_word_to_array(bits_of(w)));
    const int n = bits.size();
    // What enters at the free end: the sign bit when a signed word is shifted right, otherwise
    // false.
    node_ptr fill = !left && SymbType_is_signed_word(wt) && n > 0 ? bits[n - 1] : fls();
    node_ptr failure = ErrorMgr_failure_make(d_errors, "Right operand of shift operator is out of range",
                                             FAILURE_UNSPECIFIED, node_get_lineno(e));
    // The range test is placed in the fill value, since an amount outside 0..n matches no
    // condition and so ends at the fill for each bit.
    if (m < 0) {
      node_ptr in_range = ExprMgr_and(d_exprs, recur(find(GE, a, num(0)), ctx, in_next),
                                      recur(find(LE, a, num(n)), ctx, in_next));
      fill = ExprMgr_ite(d_exprs, in_range, fill, failure, d_st);
    }
    else if (static_cast<long>(n) < max_of_bits(m)) {
      // Needed only if m bits can express more than n. For a word of 4 bits, a 2-bit amount
      // reaches 3 and needs no test, while a 3-bit amount reaches 7 and is compared with 4. The
      // limit n fits in m bits because it is below the maximum.
      node_ptr limit = node_word_create_from_integer(static_cast<uint64_t>(n), static_cast<size_t>(m), d_env);
      fill = ExprMgr_ite(d_exprs, node_word_unsigned_less_equal(a, limit, d_env), fill, failure, d_st);
    }
    const long cap = m < 0 ? n : std::min<long>(n, max_of_bits(m));
    std::vector<node_ptr> conds;
    // The conditions are built once and shared by all result bits.
    for (long j = 0; j <= cap; ++j) conds.push_back(amount_equals(a, m, j, ctx, in_next));
    array_t *res = array_do_alloc(sizeof(node_ptr), n);
    for (int i = 0; i < n; ++i) {
      // Beyond this amount the source bit would lie outside the word, and the fill value applies.
      const long top = std::min<long>(left ? i : n - 1 - i, cap);
      node_ptr acc = fill;
      // Result bit i takes source bit i - j on a left shift by j and i + j on a right shift. For 4
      // bits and i = 2, a left shift gives bit 2 for j = 0, bit 1 for 1, bit 0 for 2 and the fill
      // for more; a right shift gives bit 2, bit 3 and then the fill.
      for (long j = top; j >= 0; --j) acc = ExprMgr_ite(d_exprs, conds[static_cast<size_t>(j)], bits[left ? i - static_cast<int>(j) : i + static_cast<int>(j)], acc, d_st);
      array_insert(node_ptr, res, i, acc);
    }
    node_ptr r = node_word_create_from_array(res, d_env);
    array_free(res);
    return r;
  }

  node_ptr rotate(node_ptr e, node_ptr ctx, bool in_next)
  {
    SymbType_ptr wt = type_of(car(e), ctx);
    if (!valid(wt)) ErrorMgr_internal_error(d_errors, "expr2bexpr_rotate: operand has invalid type");
    const bool left = node_get_type(e) == LROTATE;
    node_ptr w = recur(car(e), ctx, in_next);
    int h = -1;
    node_ptr a = amount_of(cdr(e), ctx, in_next, true, &h);

    long k = 0;
    if (is_word_constant(w) && constant_amount(a, &k)) {
      const int width = WordNumber_get_width(wn(w));
      if (k == 0) return w;
      // Amounts beyond the width are out of range below, as for variables.
      if (k > 0 && k <= width) {
        WordNumber_ptr r = left ? WordNumberMgr_left_rotate(d_words, wn(w), static_cast<int>(k))
                                : WordNumberMgr_right_rotate(d_words, wn(w), static_cast<int>(k));
        return word_constant(node_get_type(w), r);
      }
    }

    ArrayHolder bits(node_word_to_array(bits_of(w)));
    const int n = bits.size();
    node_ptr failure = ErrorMgr_failure_make(d_errors, "Right operand of rotate operation is out of range",
                                             FAILURE_UNSPECIFIED, node_get_lineno(e));
    // The largest amount listed: the word's width, or less when the amount has too few bits to
    // reach it.
    const long g = h < 0 ? n : std::min<long>(n, max_of_bits(h));
    std::vector<node_ptr> conds;
    for (long j = 0; j <= g; ++j) conds.push_back(amount_equals(a, h, j, ctx, in_next));
    array_t *res = array_do_alloc(sizeof(node_ptr), n);
    for (int i = 0; i < n; ++i) {
      // Rotation has no fill value, so the innermost else is the failure, reached by amounts that
      // match none of the listed ones.
      node_ptr acc = failure;
      for (long j = g; j >= 0; --j) {
        // The remainder of a negative number is negative in C++, hence the added n. For n = 4, i =
        // 1 and j = 3 a left rotation gives -2, then 2, so bit 2 moves to bit 1. To the right, i =
        // 3 and j = 2 give 5 % 4 = 1.
        const long src = left ? ((i - j) % n + n) % n : (i + j) % n;
        acc = ExprMgr_ite(d_exprs, conds[static_cast<size_t>(j)], bits[static_cast<int>(src)], acc, d_st);
      }
      array_insert(node_ptr, res, i, acc);
    }
    node_ptr r = node_word_create_from_array(res, d_env);
    array_free(res);
    return r;
  }

  // Reads an operand that must be a number known at this point, such as a bit position or a width.
  // A signed word constant is read with its sign; an operand that does not resolve to a number is
  // an error.
  int resolved_int(node_ptr e, node_ptr ctx)
  {
    node_ptr v = CompileFlatten_resolve_number(d_st, e, ctx);
    if (v == nullptr) ErrorMgr_error_expected_number(d_errors);
    if (node_get_type(v) == NUMBER_SIGNED_WORD) return static_cast<int>(WordNumber_get_signed_value(wn(v)));
    return compile_flatten_get_int(v);
  }

  // A word operator of one operand over the booleanised operand.
  node_ptr word_operand(node_ptr e, node_ptr ctx, node_ptr operand)
  {
    switch (node_get_type(e)) {
      case BIT_SELECTION: {
        node_ptr w = operand;
        // Both ends of the range are resolved to plain numbers, since they may be written as
        // expressions.
        node_ptr range = find(COLON, num(resolved_int(car(cdr(e)), ctx)), num(resolved_int(cdr(cdr(e)), ctx)));
        return node_word_selection(is_word_constant(w) ? w : bits_of(w), range, d_env);
      }
      case CAST_WORD1: {
        node_ptr b = operand;
        // Constant truth values become word constants of width 1, so that the operators above them
        // can still be folded.
        if (ExprMgr_is_true(d_exprs, b)) return word_constant(NUMBER_UNSIGNED_WORD, WordNumberMgr_integer_to_word_number(d_words, 1, 1));
        if (ExprMgr_is_false(d_exprs, b)) return word_constant(NUMBER_UNSIGNED_WORD, WordNumberMgr_integer_to_word_number(d_words, 0, 1));
        return node_word_create(b, 1, d_env);
      }
      case CAST_SIGNED:
      case CAST_UNSIGNED: {
        node_ptr w = operand;
        const int to = node_get_type(e) == CAST_SIGNED ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD;
        // The cast changes the kind of a constant and not its bits. A word already in bits is
        // returned unchanged, because operators take the sign from the type of the expression.
        if (is_word_constant(w) && node_get_type(w) != to) return word_constant(to, wn(w));
        return w;
      }
      case EXTEND: {
        // The number of bits to add, not the resulting width.
        const int times = resolved_int(cdr(e), ctx);
        node_ptr w = operand;
        if (node_get_type(w) == NUMBER_UNSIGNED_WORD) return word_constant(NUMBER_UNSIGNED_WORD, WordNumberMgr_unsigned_extend(d_words, wn(w), times));
        if (node_get_type(w) == NUMBER_SIGNED_WORD) return word_constant(NUMBER_SIGNED_WORD, WordNumberMgr_signed_extend(d_words, wn(w), times));
        SymbType_ptr t = type_of(car(e), ctx);
        // The bits do not show whether the word is signed, so the flag is read from the operand's
        // type.
        return node_word_extend(bits_of(w), num(times), t != nullptr && SymbType_is_signed_word(t), d_env);
      }
      default: error_unreachable_code();
    }
  }

  // Word operators that booleanise no operand of their own.
  node_ptr word_construction(node_ptr e, node_ptr ctx, bool in_next)
  {
    switch (node_get_type(e)) {
      case CAST_TO_UNSIGNED_WORD: {
        // An integer's bits: through the BDD encoding, bit by bit, as atoms
        // are.
        node_ptr a = in_next ? next_of(e) : e;
        ensure_model_in_bdd();
        DDMgr_ptr dd = BddEnc_get_dd_manager(d_enc);
        struct Release {
          DDMgr_ptr dd;
          AddArray_ptr a;
          array_t* bits;
          ~Release()
          {
            AddArray_destroy(dd, a);
            array_free(bits);
          }
        } held{dd, BddEnc_expr_to_addarray(d_enc, a, ctx), nullptr};
        const int width = AddArray_get_size(held.a);
        held.bits = array_do_alloc(sizeof(node_ptr), width);
        NodeLineScope line(node_get_lineno(e));
        // One diagram per bit of the result, converted in index order, so the new word keeps the
        // positions of the array.
        for (int i = 0; i < width; ++i) {
          int unnamed = -1;
          node_ptr bit = bdd_enc_add2expr(d_enc, AddArray_get_n(held.a, i), d_det, false, &unnamed);
          if (bit == nullptr) bdd_enc_report_unnamed_index(d_enc, unnamed);
          array_insert_last(node_ptr, held.bits, bit);
        }
        return node_word_create_from_array(held.bits, d_env);
      }
      case UWCONST:
      case SWCONST: return Compile_FlattenSexp(d_st, e, ctx);
      default: error_unreachable_code();
    }
  }

  // A resize as the selection, extension or cast it stands for.
  node_ptr resize(node_ptr e, node_ptr ctx)
  {
    node_ptr w = car(e);
    SymbType_ptr t = type_of(w, ctx);
    if (!is_word(t)) ErrorMgr_internal_error(d_errors, "expr2bexpr_recur: resize of a non-word operand");
    // s is the wanted width. Equal widths return the operand; a smaller one selects bits, a larger
    // one extends.
    const int s = resolved_int(cdr(e), ctx);
    const int width = SymbType_get_word_width(t);
    node_ptr rewritten;
    if (s == width) {
      rewritten = w;
    }
    else if (s < width) {
      if (SymbType_is_signed_word(t)) {
        // The sign bit over the low bits; to one bit, the sign alone
        // (there are no low bits to select).
        node_ptr sign = find(BIT_SELECTION, w, find(COLON, num(width - 1), num(width - 1)));
        node_ptr kept = sign;
        // Resizing a signed word from 8 to 4 bits joins bit 7 with bits 2..0, so the sign survives
        // although bits 6..3 are lost.
        if (s > 1) kept = find(CONCATENATION, sign, find(BIT_SELECTION, w, find(COLON, num(s - 2), num(0))));
        // Concatenation gives an unsigned word, so the result is cast back to signed.
        rewritten = find(CAST_SIGNED, kept);
      }
      else {
        // An unsigned word simply loses its high bits: from 8 to 4 bits, bits 3..0 remain.
        rewritten = find(BIT_SELECTION, w, find(COLON, num(s - 1), num(0)));
      }
    }
    else {
      // From 4 to 8 bits this adds 4; whether the new bits repeat the sign is settled in the
      // EXTEND case from the operand's type.
      rewritten = find(EXTEND, w, num(s - width));
    }
    return rewritten;
  }

  BddEnc_ptr d_enc;
  // Belongs to the walk, so a new walk looks at the layers again.
  bool d_model_checked = false;
  // May be null; the memo key and the conversion of atoms both depend on it.
  SymbLayer_ptr d_det;
  SymbTable_ptr d_st;
  TamrixEnv_ptr d_env;
  TypeChecker_ptr d_tc;
  BoolEnc_ptr d_bool_enc;
  NodeMgr_ptr d_nodes;
  ExprMgr_ptr d_exprs;
  ErrorMgr_ptr d_errors;
  WordNumberMgr_ptr d_words;
  hash_ptr d_memo;
};

}  // namespace

// Normalises the predicates first when the option asks for it, then walks the expression without
// an outer context and not under next. A null expression gives null.
node_ptr Compile_expr2bexpr(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr)
{
  if (expr == nullptr) return nullptr;
  NodeLineScope line(node_get_lineno(expr));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  if (opt_boolconv_uses_prednorm(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)))) {
    PredicateNormaliser_ptr normaliser = PredicateNormaliser_create(st);
    // Destroys the normaliser at the end of the block, also when the normalisation raises an
    // error. The normalised expression is used after that point.
    struct Release {
      PredicateNormaliser_ptr p;
      ~Release() { PredicateNormaliser_destroy(p); }
    } release{normaliser};
    expr = PredicateNormaliser_normalise_expr(normaliser, expr);
  }
  BoolWalk walk(enc, det_layer);
  return walk.recur(expr, nullptr, false);
}

// As above but without a determinization layer and without the normaliser, for expressions that
// make no non-deterministic choice.
node_ptr Compile_detexpr2bexpr(BddEnc_ptr enc, node_ptr expr)
{
  if (expr == nullptr) return nullptr;
  NodeLineScope line(node_get_lineno(expr));
  BoolWalk walk(enc, nullptr);
  return walk.recur(expr, nullptr, false);
}

// Booleanises the elements of a list or conjunction and joins them into one conjunction. An empty
// list gives TRUE.
node_ptr Compile_detexpr2bexpr_list(BddEnc_ptr enc, node_ptr list)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(SymbTable_get_environment(st), ENV_EXPR_MANAGER));
  bool in_next = false;
  // A NEXT around the whole list is taken off and applied to each element through the flag.
  if (list != nullptr && node_get_type(list) == NEXT) {
    in_next = true;
    list = car(list);
  }
  // The elements of the spine in order (a stack: spines may be long).
  std::vector<node_ptr> elems;
  std::vector<node_ptr> todo{list};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n != nullptr && (node_get_type(n) == CONS || node_get_type(n) == AND)) {
      // The right part is pushed first so that the left part is popped first, which keeps the
      // elements in their written order.
      todo.push_back(cdr(n));
      todo.push_back(car(n));
      continue;
    }
    elems.push_back(n);
  }
  BoolWalk walk(enc, nullptr);
  node_ptr res = ExprMgr_true(exprs);
  // Going from the last element to the first nests the result to the right: a, b, c give a & (b &
  // (c & TRUE)), with whatever the expression manager simplifies on the way.
  for (auto it = elems.rbegin(); it != elems.rend(); ++it) {
    // The null that ends a CONS list was gathered with the elements and adds nothing.
    if (*it == nullptr) continue;
    NodeLineScope line(node_get_lineno(*it));
    res = ExprMgr_and(exprs, walk.recur(*it, nullptr, in_next), res);
    // Once the conjunction is FALSE, the elements that come earlier in the list cannot change it
    // and are not booleanised.
    if (ExprMgr_is_false(exprs, res)) break;
  }
  return res;
}
