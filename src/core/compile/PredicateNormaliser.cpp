// Predicate normalisation: case splits are pushed up through the operators
// above them until they reach a Boolean level, so that the leaves of the
// Boolean structure are predicates over case-free terms.
#include "core/compile/PredicateNormaliser.h"

#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/NodeDfs.h"
#include "core/node/node.h"
#include "core/node/node_errors.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/node/node_line.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_arith.h"
#include "core/wff/ExprMgr_simplify.h"

// Lifts case splits out of the operands of terms and comparisons up to the Boolean level, and
// collects the atomic predicates of the result. A normalising call builds a short-lived Normaliser
// over the handle and walks the expression with node_dfs: start asks for the normal forms of the
// operands and finish joins them, with make where the expression is Boolean and with push where it
// is a term. Names are resolved in their context on the way, so later type queries can pass a null
// context. Results go into a memo that belongs to the symbol table and outlives the handle.
// Collecting is a second walk, Search, which expects normalised input and adds to the caller's
// set.
typedef struct PredicateNormaliser_TAG {
  INHERITS_FROM(EnvObject);
  hash_ptr expr2normalisedPredicate;  // the table's memo, not owned
  TypeChecker_ptr checker;  // the table's
  SymbTable_ptr st;  // not owned
  bool keep_sums;  // see PredicateNormaliser_create_for_terms
} PredicateNormaliser;

namespace {

// The symbol table hands out the memo under this name, so normalisers created over one table, of
// either kind, work on the same memo.
const char *const kMemoName = "___predicate_normalizer_hash___";

// ST_DELETE makes the hash iteration drop the entry it was called for. Keys and values are nodes
// the memo does not own, so nothing is freed here.
enum st_retval delete_entry(void *key, void *value, void *arg)
{
  (void)key;
  (void)value;
  (void)arg;
  return ST_DELETE;
}

// The three pointers are borrowed from the symbol table: they are cleared, not freed, and the memo
// stays usable for other normalisers. The base object is deinitialised before its memory is
// released.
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

// The state of one call: the managers looked up once from the environment, and the flags that
// limit warnings. It is itself the visitor that node_dfs drives through known, step and remember.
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

  node_ptr normalise(node_ptr e, node_ptr c, bool x) { return node_dfs<Task, node_ptr>(*this, task(e, c, x)); }

  // The visitor of the walk: an expression in a context, with the defines
  // it names expanded or not.
  struct Task {
    node_ptr e;
    node_ptr c;
    bool x;
    // Null when e is null. In that case known answers before the key is looked at.
    node_ptr key;  // in the memo
  };
  // The two kinds of normaliser share the table's memo under keys of their own.
  Task task(node_ptr e, node_ptr c, bool x)
  {
    // Both flags change the result: x decides whether a define's name or its body comes out,
    // keep_sums whether a sum is split. Each of the four combinations has its own tag, so a form
    // made in one mode is not found in another.
    const int tag = d_self->keep_sums ? (x ? EBU : ABU) : (x ? EU : CONTEXT);
    return Task{e, c, x, e != nullptr ? find(tag, c, e) : nullptr};
  }
  using Dfs = NodeDfs<Task, node_ptr>;
  bool known(const Task &t, node_ptr *v)
  {
    // A null operand normalises to null. start relies on this when it visits a null task for a
    // call or count without arguments.
    if (t.e == nullptr) {
      *v = nullptr;
      return true;
    }
    *v = static_cast<node_ptr>(find_assoc(d_self->expr2normalisedPredicate, t.key));
    return *v != nullptr;
  }
  void remember(const Task &t, node_ptr v)
  {
    // A null entry could not be told from a missing one in known, so a null result is not stored
    // and would be worked out again.
    if (v != nullptr) insert_assoc(d_self->expr2normalisedPredicate, t.key, v);
  }
  void step(Dfs &dfs, const Task &t, unsigned stage, const node_ptr *r, size_t n)
  {
    // At stage 0 nothing is known of the operands yet. At a later stage r holds their normal forms
    // in the order they were asked for, and n is their count.
    if (stage == 0) start(dfs, t);
    else dfs.answer(finish(t, stage, r, n));
  }

  // Predicates of a normalised expression.
  void predicates(Set_t *preds, node_ptr expr)
  {
    // An explicit stack instead of recursion, so that a long conjunction does not use up the call
    // stack. The right part is pushed first, so the left one is searched first.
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
      // Fresh for each conjunct. A sub-expression shared by two conjuncts is searched twice, which
      // adds no duplicates because preds is a set.
      hash_ptr visited = new_assoc();
      // Frees the table however the scope is left, also when an exception passes through the
      // search.
      struct Release {
        hash_ptr h;
        ~Release() { free_assoc(h); }
      } release{visited};
      Search search{this, preds, visited};
      (void)node_dfs<node_ptr, NodeDfsNone>(search, e);
    }
  }

 private:
  node_ptr find(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(d_nodes, type, l, r); }
  node_ptr shared(node_ptr n) { return n != nullptr ? NodeMgr_find_atom(d_nodes, n) : nullptr; }

  SymbType_ptr type(node_ptr e, node_ptr c) { return TypeChecker_get_expression_type(d_self->checker, e, c); }
  // An expression without a type counts as not Boolean, which sends it down the push path of
  // finish.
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
    // The kinds that may be built here. Another kind is put into a node just so that unknown can
    // print it before stopping; a new operator has to be added to this list as well as to start
    // and finish.
    const bool known = k == ATTIME || k == FAILURE || k == CONTEXT || (k >= EU && k <= ABU) || k == ARRAY ||
                       (k >= EQDEF && k <= COLON) || k == ATOM || k == NUMBER || (k >= IMPLIES && k <= V) ||
                       (k >= EBF && k <= DOT) || (k >= NUMBER_UNSIGNED_WORD && k <= RROTATE) ||
                       (k >= BIT_SELECTION && k <= EXTEND) || (k >= WAREAD && k <= CAST_TOINT) ||
                       k == NFUNCTION || k == COUNT || k == FLOOR || k == CONSTARRAY || k == TYPEOF ||
                       k == CAST_TO_UNSIGNED_WORD;
    if (!known) unknown(find(k, a, b));
    // Out-of-range constant amounts are caught before ExprMgr_resolve sees them. An amount equal
    // to the width is in range: a word of 8 bits takes 0 to 8, and 9 goes to shift_failure.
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
    // Constant words are left to shift_past_width, which make asks first and which reads the width
    // from the value instead of the type.
    if (at == NUMBER_UNSIGNED_WORD || at == NUMBER_SIGNED_WORD) return false;
    const int nt = node_get_type(n);
    if (nt != NUMBER && nt != NUMBER_UNSIGNED_WORD && nt != NUMBER_SIGNED_WORD) return false;
    // The operand is already normalised, so its names are resolved and it is typed without a
    // context.
    SymbType_ptr t = type(a, nullptr);
    if (t == nullptr || !SymbType_is_word(t)) return false;
    *width = SymbType_get_word_width(t);
    *is_signed = SymbType_is_signed_word(t);
    // An unsigned word amount is compared with the width in its own unsigned type first, and
    // converted to int64_t only when it is no larger than the width. A huge amount therefore
    // cannot wrap to a negative number.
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
    // Shifts and rotations are counted apart, so one walk can warn once for each. A form found in
    // the memo does not come through here and so gives no warning again.
    bool &warned = rotation ? d_warned_rotate : d_warned_shift;
    if (!warned) {
      warned = true;
      node_ptr failure = ErrorMgr_failure_make(
          d_errors, rotation ? "Right operand of rotate operation is out of range" : "Right operand of shift operator is out of range",
          FAILURE_UNSPECIFIED, -1);
      ErrorMgr_warning_failure_node(d_errors, failure);
    }
    // The constant keeps the signedness and the width of the shifted word, so the operator above
    // still sees an operand of the expected type. For width 8 the value is 255, all eight bits
    // set.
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

  // IFTHENELSE need not be tested: finish rebuilds it as CASE, so normalised operands contain the
  // one kind.
  bool is_case(node_ptr n) { return n != nullptr && node_get_type(n) == CASE; }

  // A case split pushed up over the operator k.
  node_ptr push(int k, node_ptr a, node_ptr b)
  {
    // Without a split at the top of an operand there is nothing to lift, since operands come here
    // normalised and have their own splits at the top already.
    if (!is_case(a) && !is_case(b)) return make(k, a, b);
    Push p{this};
    return node_dfs<Push::Task, node_ptr>(p, Push::Task{k, a, b});
  }

  // The walk of push over the case trees of its operands (a chain of cases
  // is as long as the array it indexes). A task of kind kLiteral gives its
  // operand: how a value reaches a later stage.
  struct Push {
    static constexpr int kLiteral = -1;
    struct Task {
      int k;
      node_ptr a;
      node_ptr b;
    };
    Normaliser *n;
    // Nothing is memoised at this level; the Normaliser stores the finished form of the whole
    // expression instead.
    bool known(const Task &, node_ptr *) { return false; }
    void remember(const Task &, node_ptr) {}
    void step(NodeDfs<Task, node_ptr> &dfs, const Task &t, unsigned stage, const node_ptr *r, size_t)
    {
      const int k = t.k;
      node_ptr a = t.a;
      node_ptr b = t.b;
      // Puts a ready value among the results, so that r has the same layout whether a branch was
      // walked or taken as it is.
      auto pass = [&](node_ptr v) { dfs.visit(Task{kLiteral, v, nullptr}); };
      if (k == kLiteral) {
        dfs.answer(a);
        return;
      }
      switch (stage) {
        case 0:
          // The split of a is opened before that of b, and b is carried unchanged into both
          // branches. With both split, (case p : 1; 2) + (case q : 3; 4) gets p outside and q
          // inside each branch: 1 + 3 and 1 + 4 under p, 2 + 3 and 2 + 4 otherwise.
          if (n->is_case(a)) {
            // The else branch first, then the condition, then the then branch.
            if (node_is_failure(cdr(a))) pass(cdr(a));
            else dfs.visit(Task{k, cdr(a), b});
          }
          else if (n->is_case(b)) {
            // Reached when a is no longer a split, so a goes whole into both branches of b. A
            // failure in the else position is kept bare: the operator is not applied to it, and
            // the result still ends in a recognisable failure.
            dfs.visit(Task{k, a, cdr(car(b))});
            if (node_is_failure(cdr(b))) pass(cdr(b));
            else dfs.visit(Task{k, a, cdr(b)});
            // Skips stages 1 and 2, which belong to the split of a. Here r[0] is the then branch
            // and r[1] the else branch.
            dfs.resume_at(3);
          }
          else {
            dfs.answer(n->make(k, a, b));
          }
          return;
        case 1: {
          // The condition of a split is normally lifted as it stands. The time operators change
          // what it refers to, so they are applied to it too: next(case p : x; y) becomes case
          // next(p) : next(x); next(y).
          node_ptr c = car(car(a));
          if (k == NEXT || k == SMALLINIT || k == ATTIME) c = ExprMgr_resolve(n->d_exprs, n->d_st, k, c, b);
          pass(c);
          dfs.visit(Task{k, cdr(car(a)), b});
          return;
        }
        // Results arrive in the order of the visits over two stages: r[0] is the else branch, r[1]
        // the condition, r[2] the then branch.
        case 2: dfs.answer(n->make(CASE, n->make(COLON, r[1], r[2]), r[0])); return;
        default: dfs.answer(n->make(CASE, n->make(COLON, car(car(b)), r[0]), r[1])); return;
      }
    }
  };

  // Boolean-typed in its context and not a number (nor a remainder) seen
  // through one init or next.
  bool genuine_bool(node_ptr e, node_ptr c)
  {
    if (e == nullptr || !is_bool(e, c)) return false;
    node_ptr n = (node_get_type(e) == 102 || node_get_type(e) == NEXT) ? car(e) : e;
    // Guards the conversions in finish, arithmetic and comparison: a number that the checker types
    // as Boolean is left as it is instead of being wrapped in a case.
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

  // Constants, including the numbers 1 and 0, fold to a one-bit word. Anything else becomes case e
  // : 1; 0 over one-bit words, a split that the operator above can lift with push.
  node_ptr bool2word1(node_ptr e)
  {
    if (ExprMgr_is_true(d_exprs, e) || ExprMgr_is_number(d_exprs, e, 1)) return word1(1);
    if (ExprMgr_is_false(d_exprs, e) || ExprMgr_is_number(d_exprs, e, 0)) return word1(0);
    return find(CASE, find(COLON, e, word1(1)), word1(0));
  }

  // The first visit of an expression: what it asks for, or its answer.
  void start(Dfs &dfs, const Task &t)
  {
    node_ptr e = t.e;
    node_ptr c = t.c;
    const bool x = t.x;
    auto ask = [&](node_ptr n, bool xx) { dfs.visit(task(n, c, xx)); };
    const int k = node_get_type(e);
    // Leaves: they are answered at once, without a visit to an operand.
    if (k == FAILURE || k == TWODOTS || k == FALSE || k == TRUE || node_kind_is_number(k)) {
      dfs.answer(make(k, car(e), cdr(e)));
      return;
    }
    if (node_kind_is_unary_logic(k)) {
      ask(car(e), x);
      return;
    }
    switch (k) {
      // The body is visited in the longer context, and its normal form stands for the whole node,
      // so the CONTEXT node itself disappears.
      case CONTEXT: dfs.visit(task(cdr(e), CompileFlatten_concat_contexts(d_env, c, car(e)), x)); return;

      case ATTIME:
      case EBU:
      case ABU:
      case UMINUS:
      case NEXT:
      case SMALLINIT:
      case FLOOR:
      case TYPEOF:
      case CAST_BOOL:
      case WSIZEOF:
      case CAST_TOINT:
      // Only the left operand is normalised for these kinds. Where finish needs the right one, it
      // takes it unchanged through shared.
      case CAST_WORD1: ask(car(e), x); return;

      case ATOM:
      case DOT:
      case BIT:
      case ARRAY: name(dfs, e, c, x); return;

      case EQDEF:
      case SETIN:
        // Typed before the operands are normalised, as errors come.
        (void)type(car(e), c);
        (void)type(cdr(e), c);
        ask(car(e), x);
        ask(cdr(e), x);
        return;

      case CONS:
      case CAST_SIGNED:
      case CAST_UNSIGNED:
      case EXTEND:
      case WAREAD:
      case CONSTARRAY:
      case CAST_TO_UNSIGNED_WORD:
      case CONCATENATION:
        ask(car(e), x);
        ask(cdr(e), x);
        return;

      case WORDARRAY_TYPE:
      case INTARRAY_TYPE: dfs.answer(e); return;

      case CASE:
      case IFTHENELSE:
        ask(car(car(e)), x);
        ask(cdr(car(e)), x);
        ask(cdr(e), x);
        return;

      // A COLON is part of a case or of a bit selection, and those read through it to its two
      // sides. It is therefore not visited by itself.
      case COLON: error_unreachable_code();

      case BIT_SELECTION:
        ask(car(e), x);
        // The bounds are expanded even when x is false, so a define used as a bound is replaced by
        // its body in both modes.
        ask(car(cdr(e)), true);
        ask(cdr(cdr(e)), true);
        return;

      case WAWRITE:
        ask(car(e), x);
        ask(car(cdr(e)), x);
        ask(cdr(cdr(e)), x);
        return;

      case UWCONST:
      case SWCONST:
        // The width first.
        ask(cdr(e), x);
        // The order of the visits fixes the order of the results: r[0] is the width and r[1] the
        // value, which finish swaps back.
        ask(car(e), x);
        return;

      case WRESIZE:
        ask(car(e), x);
        // As with the bounds of a bit selection, a define giving the new width is expanded in both
        // modes.
        ask(cdr(e), true);
        return;

      case NFUNCTION:
        // One visit per argument, so the count passed to finish is the number of arguments and r
        // follows their order.
        for (node_ptr a = cdr(e); a != nullptr; a = cdr(a)) ask(car(a), x);
        // A call without arguments resumes all the same.
        if (cdr(e) == nullptr) dfs.visit(task(nullptr, c, x));
        return;

      case COUNT:
        for (node_ptr a = car(e); a != nullptr; a = cdr(a)) ask(car(a), x);
        if (car(e) == nullptr) dfs.visit(task(nullptr, c, x));
        return;

      default:
        // Comparisons are typed in their own context before the operands are visited. What is left
        // must be a binary operator, or the walk stops.
        if (node_kind_is_comparison(k)) {
          (void)type(car(e), c);
          (void)type(cdr(e), c);
        }
        else if (!node_kind_is_binary_operator(k)) {
          unknown(e);
        }
        ask(car(e), x);
        ask(cdr(e), x);
        return;
    }
  }

  // The way a name took (the stage its visit resumes at).
  static constexpr unsigned kNamePassed = 1;
  // Kept apart from kNamePassed because finish reads it: an ARRAY that came from a define's body
  // may need a conversion there, while the other results pass through unchanged.
  static constexpr unsigned kNameDefine = 2;

  // The visit again, with the normal forms of what it asked for.
  node_ptr finish(const Task &t, unsigned stage, const node_ptr *r, size_t count)
  {
    node_ptr e = t.e;
    node_ptr c = t.c;
    const int k = node_get_type(e);
    switch (k) {
      case ATTIME: {
        node_ptr time = shared(cdr(e));
        // The rule for the cases below: a Boolean expression keeps its splits underneath, as part
        // of the Boolean structure, and a term has them lifted. The type is asked of the original
        // e in context c, not of the normalised operand.
        return is_bool(e, c) ? make(ATTIME, r[0], time) : push(ATTIME, r[0], time);
      }

      case CONTEXT: return r[0];

      case EBU:
      case ABU:
      case UMINUS:
      case NEXT:
      case SMALLINIT:
      case FLOOR:
      case TYPEOF: {
        node_ptr l = r[0];
        node_ptr rr = shared(cdr(e));
        if (is_bool(e, c)) return make(k, l, rr);
        if (k == UMINUS && genuine_bool(car(e), c)) l = bool2int(l);
        return push(k, l, rr);
      }

      case ATOM:
      case DOT:
      case BIT:
      case ARRAY: {
        node_ptr res = r[0];
        if (stage == kNameDefine && node_get_type(e) == ARRAY && !is_bool(e, c) && res != nullptr &&
            genuine_bool(res, nullptr))
          res = bool2int(res);
        return res;
      }

      case CONS: {
        // A list without a tail gets TRUE in its place, since the list is rebuilt with AND: the
        // one-element list holding p becomes p & TRUE, before simplification.
        node_ptr rr = cdr(e) != nullptr ? r[1] : ExprMgr_true(d_exprs);
        return is_bool(e, c) ? make(AND, r[0], rr) : push(AND, r[0], rr);
      }

      case EQDEF:
      case SETIN: return comparison(e, c, r[0], r[1]);

      case CASE:
      // The split stays where it is. If the operator above is a term or a comparison that needs it
      // lifted, that operator calls push on this result.
      case IFTHENELSE: return make(CASE, make(COLON, r[0], r[1]), r[2]);

      case CAST_SIGNED:
      case CAST_UNSIGNED:
      case EXTEND:
      case WAREAD:
      case CONSTARRAY:
      case CAST_TO_UNSIGNED_WORD: return arithmetic(e, c, r[0], r[1]);

      // The range is joined with find as a plain pair. It is not a CASE, so push opens splits of
      // the selected word only.
      case BIT_SELECTION: return push(BIT_SELECTION, r[0], find(COLON, r[1], r[2]));

      case CONCATENATION: {
        node_ptr l = r[0];
        node_ptr rr = r[1];
        // One-bit words replace Boolean operands before push, so the branches that reach make are
        // words on both sides.
        if (is_bool(car(e), c)) l = bool2word1(l);
        if (is_bool(cdr(e), c)) rr = bool2word1(rr);
        return push(CONCATENATION, l, rr);
      }

      case CAST_BOOL:
      case WSIZEOF:
      case CAST_TOINT: return push(k, r[0], nullptr);

      case CAST_WORD1: return bool2word1(r[0]);

      case WAWRITE: {
        node_ptr array = r[0];
        node_ptr index = r[1];
        node_ptr value = r[2];
        if (genuine_bool(car(e), c)) array = bool2int(array);
        if (genuine_bool(car(cdr(e)), c)) index = bool2int(index);
        if (genuine_bool(cdr(cdr(e)), c)) value = bool2int(value);
        // The inner push lifts splits out of the index and the value. Its result then has them at
        // the top, where the outer push can see them and lift them over the array as well.
        return push(WAWRITE, array, push(WAWRITE, index, value));
      }

      case UWCONST:
      case SWCONST: return make(k, r[1], r[0]);

      case WRESIZE: return push(WRESIZE, r[0], r[1]);

      case NFUNCTION: {
        node_ptr list = nullptr;
        // Built from the last argument backwards to keep the order. Splits inside the arguments
        // are not lifted over the call.
        if (cdr(e) != nullptr)
          for (size_t i = count; i-- > 0;) list = find(CONS, r[i], list);
        // The function's name as the table knows it.
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, car(e), c);
        node_ptr fname = ResolveSymbol_is_function(rs) ? ResolveSymbol_get_resolved_name(rs) : car(e);
        return ExprMgr_function(d_exprs, fname, list);
      }

      case COUNT: {
        node_ptr list = nullptr;
        if (car(e) != nullptr)
          for (size_t i = count; i-- > 0;) list = find(CONS, shared(r[i]), list);
        // The list is a CONS, not a CASE, so push goes straight to make and splits stay inside the
        // counted conditions.
        return push(COUNT, list, nullptr);
      }

      default:
        if (node_kind_is_unary_logic(k)) {
          node_ptr rr = shared(cdr(e));
          return is_bool(e, c) ? make(k, r[0], rr) : push(k, r[0], rr);
        }
        if (node_kind_is_binary_temporal(k) || node_kind_is_connective(k))
          return is_bool(e, c) ? make(k, r[0], r[1]) : push(k, r[0], r[1]);
        if (node_kind_is_comparison(k)) return comparison(e, c, r[0], r[1]);
        if (node_kind_is_set_or_arithmetic(k) || node_kind_is_shift(k)) return arithmetic(e, c, r[0], r[1]);
        unknown(e);
    }
  }

  // Arithmetic over integers: Boolean operands as numbers.
  node_ptr arithmetic(node_ptr e, node_ptr c, node_ptr l, node_ptr r)
  {
    // Typed on the original operands in their context, while the conversion applies to the
    // normalised ones.
    if (genuine_bool(car(e), c)) l = bool2int(l);
    if (genuine_bool(cdr(e), c)) r = bool2int(r);
    const int k = node_get_type(e);
    // A sum of n splits over numbers (toint of a word: one per bit) pushed
    // up is a split of 2^n branches.
    if (d_self->keep_sums && (k == PLUS || k == MINUS) && numbers_only(l) && numbers_only(r)) return make(k, l, r);
    // With x unsplit, (case p : 1; 5) + x becomes case p : 1 + x; 5 + x. In the keep_sums mode the
    // line above would have kept this sum whole, since both operands pass numbers_only.
    return push(k, l, r);
  }

  // No case split, or one whose every branch ends in an integer number
  // (shared branches seen once).
  bool numbers_only(node_ptr n)
  {
    // A plain operand passes whatever it is, a variable included; the test is about what a split
    // would multiply.
    if (!is_case(n)) return true;
    std::vector<node_ptr> todo{n};
    std::unordered_set<node_ptr> seen;
    while (!todo.empty()) {
      node_ptr v = todo.back();
      todo.pop_back();
      // Branches can be shared, so without the seen set a compact split could be walked an
      // exponential number of times.
      if (!seen.insert(v).second) continue;
      if (is_case(v)) {
        // Only the branches are checked, not the condition. An else branch that is a failure is no
        // NUMBER, so such a split makes the test fail and the sum is lifted as usual.
        todo.push_back(cdr(car(v)));
        todo.push_back(cdr(v));
      }
      else if (v == nullptr || node_get_type(v) != NUMBER) {
        return false;
      }
    }
    return true;
  }

  // Answers a name directly or redirects the visit to what it stands for. The order of the tests
  // matters: an array index expression is handled before errors are thrown, because it need not be
  // a declared symbol itself.
  void name(Dfs &dfs, node_ptr e, node_ptr c, bool x)
  {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, c);
    node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
    if (node_get_type(e) == ARRAY && (resolved == nullptr || !SymbTable_is_symbol_declared(d_st, resolved))) {
      // An index expression: its flat form is a case over the elements.
      dfs.visit(task(Compile_FlattenSexp(d_st, e, c), nullptr, x));
      dfs.resume_at(kNamePassed);
      return;
    }
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, d_env);

    if (ResolveSymbol_is_var(rs)) {
      // The resolved name needs no context, which is what lets the results be typed with a null
      // one.
      dfs.answer(resolved);
      return;
    }
    if (ResolveSymbol_is_define(rs)) {
      // Without expansion a define stays as its resolved name, like a variable. With it, the walk
      // goes on in the flattened body, which needs no context any more.
      if (!x) {
        dfs.answer(resolved);
        return;
      }
      dfs.visit(task(SymbTable_get_define_flatten_body(d_st, resolved), nullptr, x));
      dfs.resume_at(kNameDefine);
      return;
    }
    if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_function(rs)) {
      dfs.answer(resolved);
      return;
    }
    if (ResolveSymbol_is_parameter(rs)) {
      // A formal parameter is replaced by its actual in both modes. The actual is read in its own
      // context, not in the one where the parameter was used.
      dfs.visit(task(SymbTable_get_actual_parameter(d_st, resolved),
                     SymbTable_get_actual_parameter_context(d_st, resolved), x));
      dfs.resume_at(kNamePassed);
      return;
    }
    MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER));
    char *text = sprint_node(printer, resolved != nullptr ? resolved : e);
    // The text is copied and freed before the error is raised, so it does not leak if that call
    // does not return.
    std::string copy = text != nullptr ? text : "";
    std::free(text);
    ErrorMgr_internal_error(d_errors, "Symbol is unexpectedly undefined: %s", copy.c_str());
  }

  node_ptr comparison(node_ptr e, node_ptr c, node_ptr l, node_ptr r)
  {
    int k = node_get_type(e);
    SymbType_ptr tl = type(car(e), c);
    SymbType_ptr tr = type(cdr(e), c);
    auto boolish = [](SymbType_ptr t) { return t != nullptr && (SymbType_is_boolean(t) || SymbType_get_tag(t) == SYMB_TYPE_SET_BOOL); };
    auto word1_t = [](SymbType_ptr t) { return t != nullptr && SymbType_is_word_1(t); };
    auto bool_t = [](SymbType_ptr t) { return t != nullptr && SymbType_is_boolean(t); };
    // Two Boolean sides make the comparison Boolean structure: it is kept whole, splits included,
    // and the search later goes into both sides. Two integer arrays are also joined without
    // lifting.
    if ((boolish(tl) && boolish(tr)) ||
        (tl != nullptr && tr != nullptr && SymbType_is_intarray(tl) && SymbType_is_intarray(tr)))
      return make(k, l, r);
    // A Boolean against a one-bit word: the word is cast, so that both sides are Boolean and
    // nothing has to be lifted.
    if (bool_t(tl) && word1_t(tr)) return make(k, l, make(CAST_BOOL, r, nullptr));
    if (word1_t(tl) && bool_t(tr)) return make(k, make(CAST_BOOL, l, nullptr), r);
    // A definition with a Boolean on the left and an integer or a set of integers on the right
    // goes on as a membership test. The changed kind is the one pushed into the branches.
    if (k == EQDEF && bool_t(tl) && tr != nullptr &&
        (SymbType_is_integer(tr) || SymbType_get_tag(tr) == SYMB_TYPE_SET_INT))
      k = SETIN;
    if (genuine_bool(car(e), c)) l = bool2int(l);
    if (genuine_bool(cdr(e), c)) r = bool2int(r);
    // Lifting is what creates predicates here: (case p : 1; 2) = x becomes case p : 1 = x; 2 = x,
    // whose leaves are the predicates 1 = x and 2 = x, with p searched separately.
    return push(k, l, r);
  }

  // The predicates below an expression, each sub-expression once.
  struct Search {
    Normaliser *n;
    Set_t *preds;
    hash_ptr visited;
    using Dfs = NodeDfs<node_ptr, NodeDfsNone>;
    // Repeats are stopped by the visited table in search, not by the walk.
    bool known(node_ptr, NodeDfsNone *) { return false; }
    void remember(node_ptr, const NodeDfsNone &) {}
    void step(Dfs &dfs, node_ptr e, unsigned stage, const NodeDfsNone *, size_t)
    {
      // Findings go straight into preds, so nothing is left to do when the visit resumes after its
      // operands.
      if (stage == 0) n->search(dfs, preds, e, visited);
    }
  };

  void search(Search::Dfs &dfs, Set_t *preds, node_ptr e, hash_ptr visited)
  {
    if (e == nullptr || find_assoc(visited, e) != nullptr) return;
    const int k = node_get_type(e);
    switch (k) {
      case FAILURE:
      case TRUE:
      case FALSE: return;

      case CONS:
      case UNION:
        dfs.visit(car(e));
        dfs.visit(cdr(e));
        break;

      // The operator is dropped: next(x = 1) gives the predicate x = 1, the same one that x = 1
      // gives.
      case EBU:
      case ABU:
      case NEXT:
      case SMALLINIT: dfs.visit(car(e)); break;

      case CASE:
        dfs.visit(car(car(e)));
        dfs.visit(cdr(car(e)));
        // A failure in the else position marks missing cases and holds no predicate.
        if (!node_is_failure(cdr(e))) dfs.visit(cdr(e));
        break;

      case ARRAY:
      case ATOM:
      // A Boolean variable on its own is not recorded as a predicate; it is only typed.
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
        // A set of Booleans counts as Boolean on the right but not on the left, so b in a set of
        // Booleans is searched as structure, while a comparison with a non-Boolean side is
        // recorded whole and not entered.
        const bool l_bool = tl != nullptr && SymbType_is_boolean(tl);
        const bool r_bool = tr != nullptr && (SymbType_is_boolean(tr) || SymbType_get_tag(tr) == SYMB_TYPE_SET_BOOL);
        if (!l_bool || !r_bool) {
          *preds = Set_AddMember(*preds, e);
        }
        else {
          dfs.visit(car(e));
          dfs.visit(cdr(e));
        }
        break;
      }

      // A word cast to Boolean is recorded as the comparison of that word with the one-bit
      // constant 1.
      case CAST_BOOL: *preds = Set_AddMember(*preds, ExprMgr_equal(d_exprs, car(e), word1(1), d_st)); break;

      // These are terms. In normalised input they stand below a comparison or a cast, and those
      // are recorded without entering their operands, so arriving here means the input broke that
      // precondition.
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
        if (node_kind_is_binary_temporal(k) || node_kind_is_connective(k)) {
          dfs.visit(car(e));
          dfs.visit(cdr(e));
          break;
        }
        if (node_kind_is_unary_logic(k)) {
          dfs.visit(car(e));
          break;
        }
        StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER));
        MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER));
        StreamMgr_nprint_error(streams, printer, "%N", e);
        ErrorMgr_internal_error(d_errors, "unknown kind of an expression (see above)");
      }
    }
    // Marked on the first visit: an expression is never below itself.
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

// The top structure is kept apart from the main walk because that walk would turn a CONS list into
// AND nodes ending in TRUE. Here a CONS stays a CONS, so a caller's list keeps its shape.
node_ptr normalise_top(PredicateNormaliser_ptr self, node_ptr expr, bool expand)
{
  if (expr == nullptr) return nullptr;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  NodeLineScope line(-1);
  // AND and CONS spines stay the top structure, joined again over what
  // their other parts normalise to.
  struct Spine {
    PredicateNormaliser_ptr self;
    ExprMgr_ptr exprs;
    // One walker for the whole spine, so its warning flags cover all conjuncts together.
    Normaliser walk;
    bool expand;
    bool known(node_ptr, node_ptr *) { return false; }
    void remember(node_ptr, node_ptr) {}
    void step(NodeDfs<node_ptr, node_ptr> &dfs, node_ptr n, unsigned stage, const node_ptr *r, size_t)
    {
      const int type = n != nullptr ? node_get_type(n) : 0;
      // A part that is neither AND nor CONS, null included, is handed to the walker with no
      // context.
      if (type != AND && type != CONS) dfs.answer(walk.normalise(n, nullptr, expand));
      else if (stage == 0) {
        dfs.visit(car(n));
        dfs.visit(cdr(n));
      }
      else {
        dfs.answer(ExprMgr_resolve(exprs, self->st, type, r[0], r[1]));
      }
    }
  };
  Spine spine{self, exprs, Normaliser(self), expand};
  return node_dfs<node_ptr, node_ptr>(spine, expr);
}

}  // namespace

PredicateNormaliser_ptr PredicateNormaliser_create(SymbTable_ptr st)
{
  PredicateNormaliser_ptr self = ALLOC(PredicateNormaliser, 1);
  env_object_init(ENV_OBJECT(self), SymbTable_get_environment(st));
  OBJECT(self)->finalize = pred_norm_finalize;
  // Memoised forms contain resolved names and expanded define bodies, so they hold only as long as
  // the table's symbols do. That is why a handler that clears the memo is registered with it.
  self->expr2normalisedPredicate = SymbTable_get_handled_hash_ptr(
      st, kMemoName, nullptr, nullptr, delete_entry, nullptr, SymbTable_clear_handled_remove_action_hash, nullptr);
  self->checker = SymbTable_get_type_checker(st);
  self->st = st;
  self->keep_sums = false;
  return self;
}

// The flag selects other memo tags, so both kinds can be used on one table at the same time
// without mixing their results.
PredicateNormaliser_ptr PredicateNormaliser_create_for_terms(SymbTable_ptr st)
{
  PredicateNormaliser_ptr self = PredicateNormaliser_create(st);
  self->keep_sums = true;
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

// Unlike the other entry points this one does not keep the top structure apart: the formula goes
// through the main walk as a whole, with defines expanded.
node_ptr PredicateNormaliser_normalise_specification(PredicateNormaliser_ptr self, node_ptr formula)
{
  node_ptr res;
  {
    NodeLineScope line(-1);
    Normaliser walk(self);
    res = walk.normalise(formula, nullptr, true);
  }
  // The rebuilt formula is wrapped as a SPEC and passed through the type checker once. The verdict
  // is discarded, and the result returned is the bare formula, not the wrapper.
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  (void)TypeChecker_is_specification_wellformed(self->checker, NodeMgr_find_node(nodes, SPEC, res, nullptr));
  return res;
}

// The expression must already be normalised, with its names resolved, since the search types it
// without a context. The set is added to, not replaced, and stays the caller's.
void PredicateNormaliser_get_predicates_only(const PredicateNormaliser_ptr self, Set_t *preds, node_ptr expr)
{
  Normaliser walk(self);
  walk.predicates(preds, expr);
}

void PredicateNormaliser_print_predicates_only(const PredicateNormaliser_ptr self, FILE *stream, node_ptr expr)
{
  // The set is local to this call and released at its end; the predicates in it are nodes and are
  // not freed with it.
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
