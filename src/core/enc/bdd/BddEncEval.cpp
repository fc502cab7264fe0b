// Evaluation of flat expressions to arrays of ADDs: one ADD whose leaves are
// constants for a scalar expression, one Boolean ADD per bit for a word.
// Results are memoised per CONTEXT(context, expression) and per symbol in
// the encoding's cache. Chains of conjunctions, disjunctions, lists and
// case branches are walked with loops (with the same short cuts and order
// of evaluation as the recursive rule), so that long chains do not nest
// calls.
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/AddArray.h"
#include "core/enc/bdd/BddEncCache.h"
#include "core/enc/bdd/BddEnc_private.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/wff/operators/operators.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/WordNumber.h"
#include "core/node/range_check.h"
#include "core/node/node_line.h"
#include "core/utils/utils.h"

namespace {

Logger_ptr logger_of(const BddEnc_ptr self) { return LOGGER(TamrixEnv_get_value(bdd_enc_env(self), ENV_LOGGER)); }

MasterPrinter_ptr printer_of(const BddEnc_ptr self)
{
  return MASTER_PRINTER(TamrixEnv_get_value(bdd_enc_env(self), ENV_WFF_PRINTER));
}

ErrorMgr_ptr errors_of(const BddEnc_ptr self)
{
  return ERROR_MGR(TamrixEnv_get_value(bdd_enc_env(self), ENV_ERROR_MANAGER));
}

NodeMgr_ptr nodes_of(const BddEnc_ptr self)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(bdd_enc_env(self), ENV_NODE_MGR));
}

// An array destroyed at the end of the scope unless released.
class Value {
 public:
  // Takes over the array. Null stands for no value yet, or for a branch that was not evaluated.
  Value(DDMgr_ptr dd, AddArray_ptr a) : d_dd(dd), d_a(a) {}
  ~Value()
  {
    if (d_a != nullptr) AddArray_destroy(d_dd, d_a);
  }
  // The source is emptied so that one owner remains. The chain evaluators depend on this when they
  // keep values in vectors and hand them around.
  Value(Value &&o) noexcept : d_dd(o.d_dd), d_a(o.d_a) { o.d_a = nullptr; }
  Value &operator=(Value &&o) noexcept
  {
    if (this != &o) {
      if (d_a != nullptr) AddArray_destroy(d_dd, d_a);
      d_a = o.d_a;
      o.d_a = nullptr;
    }
    return *this;
  }
  Value(const Value &) = delete;
  Value &operator=(const Value &) = delete;
  AddArray_ptr get() const { return d_a; }
  // Hands the array to the caller, who must destroy it from now on.
  AddArray_ptr release()
  {
    AddArray_ptr a = d_a;
    d_a = nullptr;
    return a;
  }

 private:
  DDMgr_ptr d_dd;
  AddArray_ptr d_a;
};

// One logger indentation step while alive (when it was taken).
class Indent {
 public:
  Indent(Logger_ptr logger, bool on) : d_logger(logger), d_on(on)
  {
    if (d_on) Logger_inc_indent_size(d_logger);
  }
  ~Indent() { undo(); }
  void undo()
  {
    // Clearing the flag afterwards lets undo be called early, for instance before an error is
    // raised, without the destructor stepping back a second time.
    if (d_on) Logger_dec_indent_size(d_logger);
    d_on = false;
  }
  Indent(const Indent &) = delete;
  Indent &operator=(const Indent &) = delete;

 private:
  Logger_ptr d_logger;
  bool d_on;
};

// While a symbol's value is being evaluated its cache entry holds the
// in-progress mark and its name is on the definition stack; an error that
// unwinds through here takes both away, or the next evaluation would call
// a sound definition circular.
class SymbolInProgress {
 public:
  // Wraps the evaluation of a define's body or of a scalar variable's encoding. While it lives,
  // BddEnc_get_symbol_add finds the mark if it meets the same name again and reports a circular
  // definition.
  SymbolInProgress(BddEnc_ptr enc, node_ptr name) : d_enc(enc), d_name(name)
  {
    BddEncCache_set_evaluation(d_enc->cache, d_name, BDD_ENC_EVALUATING);
    ErrorMgr_io_atom_push(errors_of(d_enc), d_name);
  }
  ~SymbolInProgress()
  {
    if (d_done) return;
    // If the entry is an array, the look-up returns a duplicate, which has to be destroyed here.
    // The entry itself is removed only while it is still the mark.
    AddArray_ptr held = BddEncCache_get_evaluation(d_enc->cache, d_name);
    if (held == BDD_ENC_EVALUATING) BddEncCache_remove_evaluation(d_enc->cache, d_name);
    else if (held != nullptr) AddArray_destroy(d_enc->dd, held);
    // A located report empties the whole stack on its way out.
    ErrorMgr_ptr errors = errors_of(d_enc);
    if (!ErrorMgr_io_atom_is_empty(errors)) ErrorMgr_io_atom_pop(errors);
  }
  // To be called after the evaluation and before the result is stored: it removes the entry under
  // the name, so a value stored earlier would be lost.
  void finish()
  {
    ErrorMgr_io_atom_pop(errors_of(d_enc));
    BddEncCache_remove_evaluation(d_enc->cache, d_name);
    d_done = true;
  }
  SymbolInProgress(const SymbolInProgress &) = delete;
  SymbolInProgress &operator=(const SymbolInProgress &) = delete;

 private:
  BddEnc_ptr d_enc;
  node_ptr d_name;
  bool d_done = false;
};

AddArray_ptr bdd_enc_eval(BddEnc_ptr self, node_ptr expr, node_ptr context);
AddArray_ptr bdd_enc_eval_recur(BddEnc_ptr self, node_ptr expr, node_ptr context);

// The array takes over the caller's reference, so callers pass a fresh or duplicated ADD and do
// not free it.
AddArray_ptr one(add_ptr a) { return AddArray_from_add(a); }

node_ptr key_of(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  // Nodes are shared, so the same context and expression give the same node again, and the cache
  // can be searched by that node.
  return NodeMgr_find_node(nodes_of(self), CONTEXT, context, expr);
}

// The cached value of the key (a new array), or null; a key in progress is
// the evaluator's loop error.
AddArray_ptr cached(BddEnc_ptr self, node_ptr key)
{
  AddArray_ptr c = BddEncCache_get_evaluation(self->cache, key);
  // The mark is no array and must not reach a caller that would read or destroy it.
  if (c == BDD_ENC_EVALUATING) ErrorMgr_rpterr(errors_of(self), "WARNING : THE SAME EXPR IS EVALUATED TWICE!\n");
  return c;
}

void store(BddEnc_ptr self, node_ptr key, AddArray_ptr value)
{
  // The cache takes what it is given, hence the duplicate: the caller goes on using and owning its
  // value.
  BddEncCache_set_evaluation(self->cache, key, AddArray_duplicate(value));
}

// The memoised entry to the evaluator. bdd_enc_eval_recur computes one node and comes back here
// for its operands, so shared subexpressions can be answered from the cache. The result is a new
// array owned by the caller.
AddArray_ptr bdd_enc_eval(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  // A missing expression counts as TRUE, as the end of a list of conjuncts does, and is not
  // cached.
  if (expr == nullptr) return one(add_true(self->dd));
  node_ptr key = key_of(self, expr, context);
  if (AddArray_ptr c = cached(self, key)) return c;
  AddArray_ptr result;
  {
    // Errors raised below are reported at the line of this expression; the previous line is back
    // once the scope ends.
    NodeLineScope line(node_get_lineno(expr));
    result = bdd_enc_eval_recur(self, expr, context);
  }
  store(self, key, result);
  return result;
}

// Word-ness and signedness of an expression from the type checker.
bool bdd_enc_is_bit_vector(BddEnc_ptr self, node_ptr expr, node_ptr context, bool *is_signed)
{
  SymbType_ptr type = TypeChecker_get_expression_type(self->type_checker, expr, context);
  // A missing or erroneous type is an internal error, so callers may rely on the answer.
  if (type == nullptr || SymbType_is_error(type)) {
    ErrorMgr_internal_error(errors_of(self), "bdd_enc_is_bit_vector: invalid or empty type");
  }
  if (is_signed != nullptr) *is_signed = SymbType_is_signed_word(type);
  return SymbType_is_word(type);
}

// Element-wise application of a leaf operator to evaluated operands; the
// left array is updated in place.
AddArray_ptr apply_node_op(BddEnc_ptr self, NPFNNE op, node_ptr expr, Value &left, Value &right)
{
  DDMgr_ptr dd = self->dd;
  const int nl = AddArray_get_size(left.get()), nr = AddArray_get_size(right.get());
  // A right operand of size 1 is used for each element of the left: with sizes 4 and 1, its
  // element 0 is applied four times. Other unequal sizes are refused.
  if (nl != nr && nr != 1) {
    ErrorMgr_internal_error(errors_of(self), "bdd_enc_binary_node_op: operands of different sizes");
  }
  // Leaf operators report errors about the node set here. It is set after the operands were
  // evaluated, because their evaluation sets it to nodes of its own.
  ErrorMgr_set_the_node(errors_of(self), expr);
  for (int i = 0; i < nl; ++i) {
    add_ptr a = AddArray_get_n(left.get(), i);
    add_ptr r = add_apply(dd, op, a, AddArray_get_n(right.get(), nr == 1 ? 0 : i));
    AddArray_set_n(left.get(), i, r);
    // The old element is released only after the new one is in the array, so the array holds a
    // valid ADD at each moment.
    add_free(dd, a);
  }
  return left.release();
}

AddArray_ptr bdd_enc_binary_node_op(BddEnc_ptr self, NPFNNE op, node_ptr expr, node_ptr context)
{
  Value left(self->dd, bdd_enc_eval(self, car(expr), context));
  Value right(self->dd, bdd_enc_eval(self, cdr(expr), context));
  return apply_node_op(self, op, expr, left, right);
}

// f = c (f != c when not eq) for a leaf c, from the split of f by its leaf
// values, or null when the split does not answer. Leaves are equal when
// they are the same node, as for node_equal, so the split's ADD of c's
// value is the leaf operation's result, and FALSE when f never takes it.
// An ADD is split at its second comparison with a constant: one
// comparison costs as much as a walk over f, and a scalar variable's ADD is
// compared with one value after another (a case over an enumeration, an
// automaton's states).
add_ptr leaf_compare(BddEnc_ptr self, add_ptr f, add_ptr c, bool eq)
{
  DDMgr_ptr dd = self->dd;
  BddEncLeafIndex &index = *self->leaf_index;
  auto known = index.parts.find(f);
  if (known == index.parts.end()) {
    // At the first meeting f is only noted, and null sends the caller to the ordinary leaf
    // operation. The split is made when f comes a second time.
    if (index.seen.insert(f).second) return nullptr;
    std::vector<std::pair<node_ptr, add_ptr>> parts;
    // A split bigger than a few walks over f is not worth keeping.
    const size_t limit = 32 * static_cast<size_t>(add_size(dd, f)) + 64;
    add_leaf_partition(dd, f, limit, &parts);
    // The key takes a reference, so the address of f cannot pass to another diagram while the
    // entry exists. bdd_enc_clear_leaf_index gives it back, along with the parts.
    known = index.parts.emplace(add_dup(f), std::unordered_map<node_ptr, add_ptr>(parts.begin(), parts.end())).first;
  }
  // An empty map records that f has no usable split; later comparisons take the ordinary way at
  // once instead of trying again.
  if (known->second.empty()) return nullptr;
  std::vector<std::pair<node_ptr, add_ptr>> value;
  if (!add_leaf_partition(dd, c, 1, &value)) return nullptr;
  // Only the leaf's node is wanted from the split of c, so the ADD that comes with it is released.
  add_free(dd, value[0].second);
  auto part = known->second.find(value[0].first);
  // For f ranging over red, green and blue, comparing with green returns the ADD of the green
  // part. Comparing with pink finds no part and gives FALSE, which turns into TRUE for the unequal
  // case.
  add_ptr r = part == known->second.end() ? add_false(dd) : add_dup(part->second);
  if (eq) return r;
  add_ptr n = add_not(dd, r);
  add_free(dd, r);
  return n;
}

AddArray_ptr bdd_enc_equality(BddEnc_ptr self, bool eq, node_ptr expr, node_ptr context)
{
  Value left(self->dd, bdd_enc_eval(self, car(expr), context));
  Value right(self->dd, bdd_enc_eval(self, cdr(expr), context));
  // The split works with exactly one leaf among two single ADDs. Two leaves, two larger diagrams
  // or a null from leaf_compare go to the element-wise operator below.
  if (AddArray_get_size(left.get()) == 1 && AddArray_get_size(right.get()) == 1) {
    add_ptr a = AddArray_get_n(left.get(), 0), b = AddArray_get_n(right.get(), 0);
    add_ptr r = nullptr;
    // Equality is symmetric, so the constant may stand on either side.
    if (add_isleaf(b) && !add_isleaf(a)) r = leaf_compare(self, a, b, eq);
    else if (add_isleaf(a) && !add_isleaf(b)) r = leaf_compare(self, b, a, eq);
    if (r != nullptr) return one(r);
  }
  return apply_node_op(self, eq ? node_equal : node_not_equal, expr, left, right);
}

AddArray_ptr bdd_enc_unary_node_op(BddEnc_ptr self, NPFNNE op, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  Value arg(dd, bdd_enc_eval(self, car(expr), context));
  ErrorMgr_set_the_node(errors_of(self), expr);
  for (int i = 0; i < AddArray_get_size(arg.get()); ++i) {
    add_ptr a = AddArray_get_n(arg.get(), i);
    AddArray_set_n(arg.get(), i, add_monadic_apply(dd, op, a));
    // Each element is replaced in place and its former ADD released, as in apply_node_op.
    add_free(dd, a);
  }
  return arg.release();
}

typedef AddArray_ptr (*WordBinary)(DDMgr_ptr, AddArray_ptr, AddArray_ptr);

AddArray_ptr bdd_enc_binary_vector_op(BddEnc_ptr self, WordBinary op, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  Value left(dd, bdd_enc_eval(self, car(expr), context));
  Value right(dd, bdd_enc_eval(self, cdr(expr), context));
  ErrorMgr_set_the_node(errors_of(self), expr);
  // The word operators build a new array and leave the operands alone; the two holders destroy
  // those on return.
  return op(dd, left.get(), right.get());
}

typedef AddArray_ptr (*WordShift)(DDMgr_ptr, AddArray_ptr, AddArray_ptr, bool);

AddArray_ptr bdd_enc_shift_op(BddEnc_ptr self, WordShift op, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  // The amount may be a word or an integer, and the arrays alone do not tell a one-bit word from a
  // number. The type is therefore asked for and passed on.
  const bool amount_is_word = bdd_enc_is_bit_vector(self, cdr(expr), context, nullptr);
  Value left(dd, bdd_enc_eval(self, car(expr), context));
  Value right(dd, bdd_enc_eval(self, cdr(expr), context));
  ErrorMgr_set_the_node(errors_of(self), expr);
  return op(dd, left.get(), right.get(), amount_is_word);
}

// Borrows both arrays and returns a new one. The node is set just before the operation, so an
// error names the connective and not the operand evaluated last.
AddArray_ptr combine(BddEnc_ptr self, node_ptr expr, FP_A_DAA op, AddArray_ptr a, AddArray_ptr b)
{
  ErrorMgr_set_the_node(errors_of(self), expr);
  return AddArray_word_apply_binary(self->dd, a, b, op);
}

bool is_single(DDMgr_ptr dd, AddArray_ptr a, bool truth)
{
  // Only single ADDs can short-cut a chain. A word of zeros in a bit-wise conjunction has several
  // elements and is combined in the normal way.
  if (AddArray_get_size(a) != 1) return false;
  return truth ? add_is_true(dd, AddArray_get_add(a)) : add_is_false(dd, AddArray_get_add(a));
}

// Chains are walked down while the next node is of the same kind and not
// cached; the value of the deepest node reached is then folded back up,
// each node below the top stored in the cache (the top is stored by
// bdd_enc_eval).

// AND and OR chains on the left: op(op(op(x, r2), r1), r0). The absorbing
// constant (FALSE for AND, TRUE for OR) written as the right operand
// short-cuts its node without evaluating the left; a partial value that is
// that constant short-cuts without evaluating the operands after it.
// The operands are combined as a balanced tree (a stack of partial values
// of 1, 2, 4, ... operands, merged as a binary counter carries): folding
// them one by one onto a growing value rebuilds that value at every step
// when each operand lies below the others in the order, quadratic in the
// chain (a conjunction of one constraint per variable). The operators are
// associative and commutative and the operands keep their order. Of the
// inner nodes, those whose value is a whole part (the first 2^j operands)
// are cached.
AddArray_ptr eval_left_chain(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  const int type = node_get_type(expr);
  const bool is_and = type == AND;
  const int absorbing = is_and ? FALSE : TRUE;
  FP_A_DAA op = is_and ? add_and : add_or;
  std::vector<node_ptr> spine;
  node_ptr cur = expr;
  Value first(dd, nullptr);
  for (;;) {
    // The constant is looked for at each node on the way down. Finding it settles the nodes above
    // as well, so the spine gathered so far is dropped.
    if (node_get_type(cdr(cur)) == absorbing) return bdd_enc_eval(self, cdr(cur), context);
    node_ptr left = car(cur);
    if (left != nullptr && node_get_type(left) == type) {
      // A cached prefix ends the descent: it becomes the first value and the operands inside it
      // are not visited again.
      if (AddArray_ptr c = cached(self, key_of(self, left, context))) {
        first = Value(dd, c);
        break;
      }
      spine.push_back(cur);
      cur = left;
      continue;
    }
    first = Value(dd, bdd_enc_eval(self, left, context));
    break;
  }
  // The deepest node joins the spine too, because its right operand is still to be evaluated. For
  // ((x & r2) & r1) & r0 the spine holds the top first and x & r2 last, and it is walked from the
  // back.
  spine.push_back(cur);
  // A partial value and the number of operands merged into it. Only neighbours with equal counts
  // are merged inside the loop, which keeps the tree balanced.
  struct Part {
    Value value;
    size_t operands;
  };
  std::vector<Part> parts;
  auto absorbed = [&](const Value &v) { return is_single(dd, v.get(), !is_and); };
  // Merges the two newest parts; n is the node of the newer operand.
  auto merge_top = [&](node_ptr n) {
    Part right = std::move(parts.back());
    parts.pop_back();
    Part &left = parts.back();
    // The older part stays on the left, so the operands are combined in their written order.
    left.value = Value(dd, combine(self, n, op, left.value.get(), right.value.get()));
    left.operands += right.operands;
  };
  if (absorbed(first)) return first.release();
  // The first value counts as one operand, even if it came from the cache and stands for a long
  // prefix.
  parts.push_back(Part{std::move(first), 1});
  for (size_t k = spine.size(); k-- > 0;) {
    node_ptr n = spine[k];
    Value right(dd, bdd_enc_eval(self, cdr(n), context));
    if (absorbed(right)) {
      // The fold would have returned the constant from here on.
      return right.release();
    }
    parts.push_back(Part{std::move(right), 1});
    // For x, r2, r1, r0 the counts go 1; 1 1 becomes 2; 2 1; 2 1 1 becomes 2 2 and then 4. After
    // r2 a single part is left, the value of x & r2, and it is stored; after r1 there are two
    // parts and nothing is stored.
    while (parts.size() >= 2 && parts[parts.size() - 2].operands == parts.back().operands) {
      merge_top(n);
      if (absorbed(parts.back().value)) return parts.back().value.release();
    }
    // A single part is the value of node n: stored as the fold stored
    // every inner node (the top is stored by bdd_enc_eval).
    if (parts.size() == 1 && n != expr) store(self, key_of(self, n, context), parts.back().value.get());
  }
  // Joins what is left when the number of operands is no power of two. Seven operands leave counts
  // 4 2 1, which merge to 4 3 and then to 7.
  while (parts.size() >= 2) {
    merge_top(expr);
    if (absorbed(parts.back().value)) return parts.back().value.release();
  }
  return parts.back().value.release();
}

// CONS lists, read as conjunctions: CONS(a0, CONS(a1, ... CONS(an, Nil))).
AddArray_ptr eval_cons_chain(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  std::vector<node_ptr> spine;
  std::vector<Value> lefts;
  node_ptr cur = expr;
  Value value(dd, nullptr);
  for (;;) {
    node_ptr rest = cdr(cur);
    // A literal FALSE as the tail decides the conjunction, so the head is not evaluated at all.
    if (node_get_type(rest) == FALSE) {
      value = Value(dd, bdd_enc_eval(self, rest, context));
      break;
    }
    Value left(dd, bdd_enc_eval(self, car(cur), context));
    // A FALSE head ends the walk: the elements behind it are not evaluated, and this value is
    // folded up through the cells above.
    if (is_single(dd, left.get(), false)) {
      value = std::move(left);
      break;
    }
    // A last cell with an empty tail is not descended into. It goes to bdd_enc_eval below, which
    // treats it as its one element.
    if (node_get_type(rest) == CONS && cdr(rest) != nullptr) {
      if (AddArray_ptr c = cached(self, key_of(self, rest, context))) {
        Value r(dd, c);
        value = Value(dd, combine(self, cur, add_and, left.get(), r.get()));
        break;
      }
      // The two vectors run in parallel: lefts[k] is the value of the head of spine[k].
      spine.push_back(cur);
      lefts.push_back(std::move(left));
      cur = rest;
      continue;
    }
    Value r(dd, bdd_enc_eval(self, rest, context));
    value = Value(dd, combine(self, cur, add_and, left.get(), r.get()));
    break;
  }
  for (size_t k = spine.size(); k-- > 0;) {
    // At this point value belongs to the tail of spine[k], so it is stored under the tail's key
    // before the head is joined in. The topmost cell is left to bdd_enc_eval.
    store(self, key_of(self, cdr(spine[k]), context), value.get());
    value = Value(dd, combine(self, spine[k], add_and, lefts[k].get(), value.get()));
  }
  return value.release();
}

bool is_case(node_ptr e)
{
  return e != nullptr && (node_get_type(e) == CASE || node_get_type(e) == IFTHENELSE);
}

// Case chains: CASE(COLON(c0, t0), CASE(COLON(c1, t1), ... e)). A TRUE
// condition gives its branch, a FALSE one the rest, any other the
// bit-wise choice.
AddArray_ptr eval_case_chain(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  // One branch of the chain whose rest is still to be evaluated.
  struct Level {
    node_ptr node;
    Value cond;
    Value then;  // null: the condition is FALSE
  };
  // Builds the choice between a branch and the value of the rest. A level whose condition is FALSE
  // passes the rest through unchanged.
  auto join = [&](Level &l, Value rest) -> Value {
    if (l.then.get() == nullptr) return rest;
    ErrorMgr_set_the_node(errors_of(self), l.node);
    return Value(dd, AddArray_word_ite(dd, l.cond.get(), l.then.get(), rest.get()));
  };
  std::vector<Level> spine;
  node_ptr cur = expr;
  Value value(dd, nullptr);
  for (;;) {
    Value c(dd, bdd_enc_eval(self, car(car(cur)), context));
    add_ptr first = AddArray_get_add(c.get());
    // A TRUE condition ends the chain here: the branches after it are not evaluated, so an error
    // in them is not raised.
    if (add_is_true(dd, first)) {
      value = Value(dd, bdd_enc_eval(self, cdr(car(cur)), context));
      break;
    }
    Value t(dd, nullptr);
    // The branch of a FALSE condition is not evaluated either; the null value tells join to skip
    // this level.
    if (!add_is_false(dd, first)) t = Value(dd, bdd_enc_eval(self, cdr(car(cur)), context));
    Level level{cur, std::move(c), std::move(t)};
    node_ptr rest = cdr(cur);
    if (is_case(rest)) {
      if (AddArray_ptr held = cached(self, key_of(self, rest, context))) {
        value = join(level, Value(dd, held));
        break;
      }
      spine.push_back(std::move(level));
      cur = rest;
      continue;
    }
    value = join(level, Value(dd, bdd_enc_eval(self, rest, context)));
    break;
  }
  for (size_t k = spine.size(); k-- > 0;) {
    // For c0 : t0; c1 : t1; e with c1 FALSE, the inner case has the value of e and is stored so.
    // The outer one then becomes the choice between t0 and e by c0.
    store(self, key_of(self, cdr(spine[k].node), context), value.get());
    value = join(spine[k], std::move(value));
  }
  return value.release();
}

// The value of a resolved name through BddEnc_get_symbol_add; null is the
// "undefined" error.
AddArray_ptr eval_symbol(BddEnc_ptr self, node_ptr name, node_ptr expr)
{
  // A name that could not be resolved is reported as the expression the user wrote; a resolved
  // name without a value is reported by its full name.
  if (name == nullptr) ErrorMgr_error_undefined(errors_of(self), expr);
  AddArray_ptr a = BddEnc_get_symbol_add(self, name);
  if (a == nullptr) ErrorMgr_error_undefined(errors_of(self), name);
  return a;
}

add_ptr constant_leaf(BddEnc_ptr self, node_ptr name)
{
  add_ptr leaf = BddEncCache_lookup_constant(self->cache, name);
  // A constant of a layer not committed here stands for itself.
  return leaf != nullptr ? leaf : add_leaf(self->dd, name);
}

// A flattened form evaluated in place of the expression (the flattener
// rewrites these operators); one it leaves as it is cannot be evaluated.
node_ptr flattened(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  node_ptr flat = Compile_FlattenSexp(bdd_enc_symb_table(self), expr, context);
  // Getting the same kind of node back would lead the evaluator to this function again without
  // end, so it stops with an error.
  if (flat == nullptr || node_get_type(flat) == node_get_type(expr)) {
    ErrorMgr_internal_error(errors_of(self), "bdd_enc_eval_recur: the flattener left type = %d\n",
                            node_get_type(expr));
  }
  return flat;
}

// The leaf walk passes only the manager and the leaf, so the environment is fetched through the
// manager. The variable and its values must have been set by Utils_set_data_for_range_check before
// the walk.
void range_check_leaf(DDMgr_ptr dd, node_ptr leaf) { Utils_range_check(DDMgr_get_environment(dd), leaf); }

void failure_check_leaf(DDMgr_ptr dd, node_ptr leaf) { Utils_failure_node_check(DDMgr_get_environment(dd), leaf); }

// Turns an assignment into a relation: one Boolean ADD that is TRUE where the left side takes a
// value the right side allows.
AddArray_ptr eval_assignment(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = bdd_enc_symb_table(self);
  node_ptr lhs = car(expr);
  const int lhs_type = node_get_type(lhs);
  node_ptr assigned = (lhs_type == NEXT || lhs_type == SMALLINIT) ? car(lhs) : lhs;
  // For next(x) := e the left value is that of next(x). For init(x) := e and x := e it is that of
  // x. The name used for the type is x in the three cases.
  node_ptr lhs_value = lhs_type == NEXT ? lhs : assigned;

  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, assigned, context);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (ResolveSymbol_is_undefined(rs)) ErrorMgr_error_undefined(errors_of(self), assigned);
  if (!ResolveSymbol_is_var(rs)) ErrorMgr_error_redefining(errors_of(self), name);

  const bool logging = bdd_enc_verbose_above(self, 4);
  if (logging) Logger_nlog(logger_of(self), printer_of(self), "evaluating operands of assignment of %N\n", name);
  Indent indent(logger_of(self), logging);
  Value left(dd, bdd_enc_eval(self, lhs_value, context));
  Value right(dd, bdd_enc_eval(self, cdr(expr), context));

  SymbType_ptr type = SymbTable_get_var_type(st, name);
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_ENUM:
      // The leaves of the right side are checked against the values of the enumeration before the
      // relation is built. Boolean and word variables have no value list to check; for words the
      // sizes are compared below.
      Utils_set_data_for_range_check(bdd_enc_env(self), name, SymbType_get_enum_type_values(type));
      add_walkleaves(dd, range_check_leaf, AddArray_get_add(right.get()));
      break;
    case SYMB_TYPE_BOOLEAN:
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD: break;
    default: error_unreachable_code();
  }
  if (logging) Logger_nlog(logger_of(self), printer_of(self), "construction of assignment of %N:\n", name);
  Indent more(logger_of(self), logging);
  const int n = AddArray_get_size(left.get());
  if (AddArray_get_size(right.get()) != n) {
    ErrorMgr_internal_error(errors_of(self), "bdd_enc_eval: assignment of operands of different sizes");
  }
  ErrorMgr_set_the_node(errors_of(self), expr);
  add_ptr result = add_true(dd);
  // Points at the variable and not at its value, because the accumulation replaces the ADD at each
  // step. Whatever it holds when an error leaves the loop is released.
  struct AddHolder {
    DDMgr_ptr dd;
    add_ptr *a;
    ~AddHolder()
    {
      if (*a != nullptr) add_free(dd, *a);
    }
  } hold{dd, &result};
  for (int i = n - 1; i >= 0; --i) {
    // Membership and not equality, because a leaf of the right side may be a set of values, such
    // as the list eval_twodots builds for a range.
    add_ptr in = add_apply(dd, node_setin, AddArray_get_n(left.get(), i), AddArray_get_n(right.get(), i));
    add_and_accumulate(dd, &result, in);
    add_free(dd, in);
  }
  more.undo();
  if (logging) {
    Logger_nlog(logger_of(self), printer_of(self), "size of assignment of %N = %d ADD nodes\n", name,
                add_size(dd, result));
  }
  add_ptr r = result;
  // Setting the variable to null disarms the holder; the reference moves into the returned array.
  result = nullptr;
  return one(r);
}

AddArray_ptr eval_twodots(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  const int low = BddEnc_eval_num(self, car(expr), context);
  const int high = BddEnc_eval_num(self, cdr(expr), context);
  if (low > high) ErrorMgr_rpterr(errors_of(self), "empty range: %d..%d", low, high);
  NodeMgr_ptr nodes = nodes_of(self);
  node_ptr list = nullptr;
  // Counting down lets each number be put in front, so 1..3 gives the list 1 2 3. The counter is a
  // long so that, where long is wider than int, stepping below the smallest int does not overflow.
  for (long v = high; v >= low; --v) {
    list = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(static_cast<int>(v)), nullptr),
                             list);
  }
  return one(add_leaf(self->dd, list));
}

AddArray_ptr eval_word_variable(BddEnc_ptr self, node_ptr expr)
{
  DDMgr_ptr dd = self->dd;
  const int width = node_get_int(cdr(expr));
  AddArray_ptr a = AddArray_create(width);
  Value hold(dd, a);
  int k = 0;
  for (node_ptr l = car(expr); l != nullptr && k < width; l = cdr(l), ++k) {
    Value bit(dd, bdd_enc_eval(self, car(l), nullptr));
    // The first listed bit goes to the highest position: the list p q r of width 3 fills entries
    // 2, 1 and 0.
    AddArray_set_n(a, width - 1 - k, add_dup(AddArray_get_add(bit.get())));
  }
  if (k != width) ErrorMgr_internal_error(errors_of(self), "bdd_enc_eval: word encoding of the wrong width");
  return hold.release();
}

AddArray_ptr eval_next(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  // NEXT of a Boolean variable has its own ADD in the cache. Any other operand is evaluated over
  // the current variables, and each resulting ADD is then carried over to the next-state ones.
  if (add_ptr var = BddEncCache_lookup_boolean_var(self->cache, expr)) return one(var);
  Value value(dd, bdd_enc_eval(self, car(expr), context));
  AddArray_ptr a = value.get();
  for (int i = 0; i < AddArray_get_size(a); ++i) {
    add_ptr e = AddArray_get_n(a, i);
    AddArray_set_n(a, i, BddEnc_state_var_to_next_state_var_add(self, e));
    add_free(dd, e);
  }
  return value.release();
}

AddArray_ptr word_or_internal(BddEnc_ptr self, node_ptr expr, node_ptr context, const char *message)
{
  bool is_signed = false;
  if (!bdd_enc_is_bit_vector(self, expr, context, &is_signed)) ErrorMgr_internal_error(errors_of(self), "%s", message);
  switch (node_get_type(expr)) {
    case LSHIFT: return bdd_enc_shift_op(self, AddArray_word_left_shift, expr, context);
    case RSHIFT:
      // Among these operators only the right shift depends on the sign, which decides what is
      // shifted in at the top.
      return bdd_enc_shift_op(self, is_signed ? AddArray_word_signed_right_shift : AddArray_word_unsigned_right_shift,
                              expr, context);
    case LROTATE: return bdd_enc_shift_op(self, AddArray_word_left_rotate, expr, context);
    case RROTATE: return bdd_enc_shift_op(self, AddArray_word_right_rotate, expr, context);
    case BIT_SELECTION: return bdd_enc_binary_vector_op(self, AddArray_word_bit_selection, expr, context);
    case CONCATENATION: return bdd_enc_binary_vector_op(self, AddArray_word_concatenation, expr, context);
    default: error_unreachable_code();
  }
}

// Computes one node without asking the cache for it or storing it; bdd_enc_eval does both.
// Operands go through the cached entry, and each case returns a new array owned by the caller.
AddArray_ptr bdd_enc_eval_recur(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = bdd_enc_symb_table(self);
  if (expr == nullptr) return one(add_true(dd));
  switch (node_get_type(expr)) {
    case ATTIME: ErrorMgr_internal_error(errors_of(self), "unexpected attime node");
    case NUMBER:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    // The shared node of the atom is used because leaves are compared by node: equal numbers from
    // different places must end up as the same leaf.
    case FAILURE: return one(add_leaf(dd, NodeMgr_find_atom(nodes_of(self), expr)));
    case TRUE: return one(add_true(dd));
    case FALSE: return one(add_false(dd));
    // The context stored in the node replaces the current one for the expression inside it.
    case CONTEXT: return bdd_enc_eval(self, cdr(expr), car(expr));

    case ATOM: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, context);
      if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, bdd_enc_env(self));
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      if (ResolveSymbol_is_constant(rs)) return one(constant_leaf(self, name));
      if (ResolveSymbol_is_parameter(rs)) {
        // An actual parameter is evaluated in place of the formal one. Without an actual, the name
        // goes on to the ordinary symbol look-up.
        node_ptr actual = SymbTable_get_flatten_actual_parameter(st, name);
        if (actual != nullptr) return bdd_enc_eval(self, actual, context);
      }
      return eval_symbol(self, name, expr);
    }
    case DOT: {
      // A name of the top scope resolves to its shared self in any
      // context: the table's look-ups of a resolution are spared (flat
      // models are made of such names).
      if (car(expr) == nullptr && cdr(expr) != nullptr && node_get_type(cdr(expr)) == ATOM) {
        NodeMgr_ptr nodes = nodes_of(self);
        return eval_symbol(self, NodeMgr_find_node(nodes, DOT, nullptr, NodeMgr_find_atom(nodes, cdr(expr))), expr);
      }
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, context);
      return eval_symbol(self, ResolveSymbol_get_resolved_name(rs), expr);
    }
    case ARRAY: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, context);
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      // An element declared as a symbol of its own is taken directly. Otherwise the flattener has
      // to work out the index, and getting the same node back means there is no such element.
      if (ResolveSymbol_is_defined(rs)) return eval_symbol(self, name, expr);
      node_ptr flat = Compile_FlattenSexp(st, expr, context);
      if (flat == nullptr || flat == expr || flat == name) ErrorMgr_error_undefined(errors_of(self), expr);
      return bdd_enc_eval(self, flat, nullptr);
    }
    case UWCONST:
    case SWCONST:
    case WSIZEOF:
    case CAST_TOINT:
    // The flat form is evaluated without an entry of its own in the cache; the result is stored
    // under the key of the original expression by the calling bdd_enc_eval. The context is null
    // because flattening has already applied it.
    case COUNT: return bdd_enc_eval_recur(self, flattened(self, expr, context), nullptr);
    case CAST_BOOL: return bdd_enc_eval(self, flattened(self, expr, context), nullptr);
    case CAST_WORD1:
    case CAST_SIGNED:
    // These casts change the type and not the bits, so the operand's array is the result as it
    // stands.
    case CAST_UNSIGNED: return bdd_enc_eval(self, car(expr), context);
    case CAST_TO_UNSIGNED_WORD: {
      // The integer's low bits: each a leaf operation on its diagram.
      Value arg(dd, bdd_enc_eval(self, car(expr), context));
      if (AddArray_get_size(arg.get()) != 1) {
        ErrorMgr_internal_error(errors_of(self), "bdd_enc_eval_recur: the operand of a word cast is no integer");
      }
      const int width = BddEnc_eval_num(self, cdr(expr), context);
      ErrorMgr_set_the_node(errors_of(self), expr);
      Value word(dd, AddArray_create(width));
      // The word is filled with FALSE first, so that it holds valid ADDs throughout if a bit
      // operation below raises an error and the array is destroyed.
      for (int i = 0; i < width; ++i) AddArray_set_n(word.get(), i, add_false(dd));
      for (int i = 0; i < width; ++i) {
        add_ptr index = add_leaf(dd, NodeMgr_find_node(nodes_of(self), NUMBER, NODE_FROM_INT(i), nullptr));
        // Bit i comes from the operand's single ADD and a leaf for i. The integer 6 cast to width
        // 3 gives FALSE, TRUE, TRUE for bits 0, 1 and 2.
        add_ptr bit = add_apply(dd, node_integer_bit, AddArray_get_n(arg.get(), 0), index);
        add_free(dd, index);
        add_free(dd, AddArray_get_n(word.get(), i));
        AddArray_set_n(word.get(), i, bit);
      }
      return word.release();
    }

    case CONS:
      if (cdr(expr) == nullptr) return bdd_enc_eval(self, car(expr), context);
      return eval_cons_chain(self, expr, context);
    case AND:
    case OR: return eval_left_chain(self, expr, context);
    case IMPLIES: {
      Value l(dd, bdd_enc_eval(self, car(expr), context));
      Value r(dd, bdd_enc_eval(self, cdr(expr), context));
      return combine(self, expr, add_implies, l.get(), r.get());
    }
    case IFF:
    case XOR:
    case XNOR: {
      FP_A_DAA op = node_get_type(expr) == IFF ? add_iff : node_get_type(expr) == XOR ? add_xor : add_xnor;
      Value l(dd, bdd_enc_eval(self, car(expr), context));
      Value r(dd, bdd_enc_eval(self, cdr(expr), context));
      return combine(self, expr, op, l.get(), r.get());
    }
    case NOT: {
      Value a(dd, bdd_enc_eval(self, car(expr), context));
      ErrorMgr_set_the_node(errors_of(self), expr);
      return AddArray_word_apply_unary(dd, a.get(), add_not);
    }

    case EQUAL:
    case NOTEQUAL: {
      const bool eq = node_get_type(expr) == EQUAL;
      // The operand's type is asked for, since the comparison itself is Boolean and would say
      // nothing about words. The ordering operators below do the same.
      if (bdd_enc_is_bit_vector(self, car(expr), context, nullptr)) {
        return bdd_enc_binary_vector_op(self, eq ? AddArray_word_equal : AddArray_word_not_equal, expr, context);
      }
      return bdd_enc_equality(self, eq, expr, context);
    }
    case LT:
    case GT:
    case LE:
    case GE: {
      const int t = node_get_type(expr);
      bool is_signed = false;
      if (bdd_enc_is_bit_vector(self, car(expr), context, &is_signed)) {
        WordBinary op = nullptr;
        if (t == LT) op = is_signed ? AddArray_word_signed_less : AddArray_word_unsigned_less;
        else if (t == GT) op = is_signed ? AddArray_word_signed_greater : AddArray_word_unsigned_greater;
        else if (t == LE) op = is_signed ? AddArray_word_signed_less_equal : AddArray_word_unsigned_less_equal;
        else op = is_signed ? AddArray_word_signed_greater_equal : AddArray_word_unsigned_greater_equal;
        return bdd_enc_binary_vector_op(self, op, expr, context);
      }
      NPFNNE op = t == LT ? node_lt : t == GT ? node_gt : t == LE ? node_le : node_ge;
      return bdd_enc_binary_node_op(self, op, expr, context);
    }
    case PLUS:
    case MINUS:
    case TIMES: {
      const int t = node_get_type(expr);
      // In arithmetic the result has the kind of its operands, so the type of the whole expression
      // decides between word and integer operators.
      if (bdd_enc_is_bit_vector(self, expr, context, nullptr)) {
        WordBinary op = t == PLUS ? AddArray_word_plus : t == MINUS ? AddArray_word_minus : AddArray_word_times;
        return bdd_enc_binary_vector_op(self, op, expr, context);
      }
      return bdd_enc_binary_node_op(self, t == PLUS ? node_plus : t == MINUS ? node_minus : node_times, expr,
                                    context);
    }
    case DIVIDE:
    case MOD: {
      const bool div = node_get_type(expr) == DIVIDE;
      bool is_signed = false;
      if (bdd_enc_is_bit_vector(self, expr, context, &is_signed)) {
        WordBinary op = div ? (is_signed ? AddArray_word_signed_divide : AddArray_word_unsigned_divide)
                            : (is_signed ? AddArray_word_signed_mod : AddArray_word_unsigned_mod);
        return bdd_enc_binary_vector_op(self, op, expr, context);
      }
      return bdd_enc_binary_node_op(self, div ? node_divide : node_mod, expr, context);
    }
    case UMINUS: {
      if (bdd_enc_is_bit_vector(self, expr, context, nullptr)) {
        Value a(dd, bdd_enc_eval(self, car(expr), context));
        ErrorMgr_set_the_node(errors_of(self), expr);
        return AddArray_word_unary_minus(dd, a.get());
      }
      return bdd_enc_unary_node_op(self, node_unary_minus, expr, context);
    }
    case UNION: return bdd_enc_binary_node_op(self, node_union, expr, context);
    case SETIN: return bdd_enc_binary_node_op(self, node_setin, expr, context);
    // Reached for the range of a bit selection. The COLON of a case branch does not come here,
    // because eval_case_chain takes it apart itself.
    case COLON: return bdd_enc_binary_node_op(self, node_bit_range, expr, context);

    case LSHIFT: return word_or_internal(self, expr, context, "l-shift has always to be a word exp");
    case RSHIFT: return word_or_internal(self, expr, context, "r-shift has always to be a word exp");
    case LROTATE: return word_or_internal(self, expr, context, "l-rotate has always to be a word exp");
    case RROTATE: return word_or_internal(self, expr, context, "r-rotate has always to be a word exp");
    case BIT_SELECTION: return word_or_internal(self, expr, context, "bit selection has always to be a word exp");
    case CONCATENATION: return word_or_internal(self, expr, context, "concatenation has always to be a word exp");
    case EXTEND:
    case WRESIZE: {
      bool is_signed = false;
      (void)bdd_enc_is_bit_vector(self, car(expr), context, &is_signed);
      // The sign is that of the word being extended or resized, which decides how new high bits
      // are filled.
      WordBinary op = node_get_type(expr) == EXTEND
                          ? (is_signed ? AddArray_word_signed_extend : AddArray_word_unsigned_extend)
                          : (is_signed ? AddArray_word_signed_resize : AddArray_word_unsigned_resize);
      return bdd_enc_binary_vector_op(self, op, expr, context);
    }
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return AddArray_from_word_number(dd, reinterpret_cast<WordNumber_ptr>(car(expr)));
    case UNSIGNED_WORD: return eval_word_variable(self, expr);
    case SIGNED_WORD: error_unreachable_code();
    case BIT: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, context);
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      // A bit is read straight from the variable table. It has no definition to evaluate, so
      // without an encoded variable the name is undefined.
      add_ptr var = name != nullptr ? BddEncCache_lookup_boolean_var(self->cache, name) : nullptr;
      if (var == nullptr) ErrorMgr_error_undefined(errors_of(self), name != nullptr ? name : expr);
      return one(var);
    }
    case NEXT: return eval_next(self, expr, context);
    case CASE:
    case IFTHENELSE: return eval_case_chain(self, expr, context);
    case TWODOTS: return eval_twodots(self, expr, context);
    case EQDEF: return eval_assignment(self, expr, context);
    default:
      ErrorMgr_internal_error(errors_of(self), "bdd_enc_eval_recur: type = %d\n", node_get_type(expr));
  }
}

// Restores the constant-required flag on every path out.
class ConstantRequired {
 public:
  // Saves the former value instead of assuming false, because constant evaluations can nest. The
  // flag is tested in BddEnc_get_symbol_add.
  explicit ConstantRequired(BddEnc_ptr enc) : d_enc(enc), d_saved(enc->enforce_constant) { enc->enforce_constant = true; }
  ~ConstantRequired() { d_enc->enforce_constant = d_saved; }
  ConstantRequired(const ConstantRequired &) = delete;
  ConstantRequired &operator=(const ConstantRequired &) = delete;

 private:
  BddEnc_ptr d_enc;
  bool d_saved;
};

}  // namespace

// Values of symbols are cached under the bare name and not under a CONTEXT key. Null means that
// the symbol has no value in this encoding, and the caller decides how to report it.
AddArray_ptr BddEnc_get_symbol_add(BddEnc_ptr self, node_ptr name)
{
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = bdd_enc_symb_table(self);
  AddArray_ptr c = BddEncCache_get_evaluation(self->cache, name);
  // With a defined as b and b as a, evaluating a marks a, then marks b, and meets the mark of a
  // here.
  if (c == BDD_ENC_EVALUATING) ErrorMgr_error_circular(errors_of(self), name);
  if (c != nullptr) return c;
  if (!SymbTable_is_symbol_declared(st, name)) ErrorMgr_error_undefined(errors_of(self), name);

  const bool logging = bdd_enc_verbose_above(self, 4);
  if (logging) Logger_nlog(logger_of(self), printer_of(self), "BddEnc: evaluating %N\n", name);
  Indent indent(logger_of(self), logging);

  if (self->enforce_constant && !SymbTable_is_symbol_constant(st, name)) {
    // The flag and the indentation are put back before the error leaves this function.
    self->enforce_constant = false;
    indent.undo();
    ErrorMgr_rpterr(errors_of(self), "constant required");
  }

  AddArray_ptr result = nullptr;
  if (SymbTable_is_symbol_constant(st, name)) {
    result = one(constant_leaf(self, name));
  } else if (SymbTable_is_symbol_define(st, name)) {
    // Registered before the evaluation starts, as values stored from then on may depend on this
    // symbol and must be found when its layer is removed.
    BddEncCache_register_symbol(self->cache, name);
    SymbolInProgress progress(self, name);
    // The body belongs to the module that holds the define, so it is evaluated in the define's own
    // context and not in that of the use.
    result = bdd_enc_eval(self, SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name));
    progress.finish();
  } else if (!SymbTable_is_symbol_var(st, name)) {
    return nullptr;
  } else {
    SymbType_ptr type = SymbTable_get_var_type(st, name);
    // An array has no value as a whole; its elements are evaluated as symbols of their own.
    if (type == nullptr || SymbType_is_array(type) || SymbType_is_wordarray(type) || SymbType_is_intarray(type)) {
      return nullptr;
    }
    if (SymbType_is_boolean(type)) {
      add_ptr var = BddEncCache_lookup_boolean_var(self->cache, name);
      if (var == nullptr) return nullptr;
      result = one(var);
    } else {
      node_ptr encoding = BoolEnc_get_var_encoding(bdd_enc_bool_enc(self), name);
      // A variable the Boolean encoding does not encode (integers, reals)
      // has no value here.
      if (encoding == nullptr) return nullptr;
      BddEncCache_register_symbol(self->cache, name);
      SymbolInProgress progress(self, name);
      // The encoding is an expression over the bits of the variable, so a scalar's ADD comes from
      // the same evaluator as any other expression.
      result = bdd_enc_eval(self, encoding, nullptr);
      progress.finish();
    }
  }
  // Stored after finish, which has just cleared the mark under the same key.
  store(self, name, result);
  if (logging) {
    Logger_nlog(logger_of(self), printer_of(self), "size of %N = %lu ADD nodes\n", name,
                static_cast<unsigned long>(AddArray_get_add_size(result, dd)));
  }
  return result;
}

AddArray_ptr BddEnc_expr_to_addarray(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  return bdd_enc_eval(self, expr, context);
}

add_ptr BddEnc_expr_to_add(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  const bool logging = bdd_enc_verbose_above(self, 4);
  if (logging) Logger_nlog(logger_of(self), printer_of(self), "BddEnc: evaluating expression %N\n", expr);
  Indent indent(logger_of(self), logging);
  add_ptr result;
  {
    Value value(dd, bdd_enc_eval(self, expr, context));
    result = add_dup(AddArray_get_add(value.get()));
  }
  // An ADD that passed the failure check once is not walked again. The table keeps a reference, so
  // a remembered address cannot come to mean another diagram.
  if (find_assoc(self->failure_checked, result) == nullptr) {
    // The walk raises an error at a FAILURE leaf, such as one from a case without a matching
    // branch. The result is then released and not recorded as checked.
    ERRMGR_TRY(errors_of(self)) { add_walkleaves(dd, failure_check_leaf, result); }
    ERRMGR_FAIL
    {
      add_free(dd, result);
      ErrorMgr_tamrix_exit(errors_of(self), 1);
    }
    insert_assoc(self->failure_checked, add_dup(result), NODE_FROM_INT(1));
  }
  if (logging) {
    Logger_nlog(logger_of(self), printer_of(self), "size of %N = %d ADD nodes\n", expr, add_size(dd, result));
  }
  return result;
}

bdd_ptr BddEnc_expr_to_bdd(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  add_ptr add = BddEnc_expr_to_add(self, expr, context);
  bdd_ptr result = nullptr;
  // The conversion works on leaves TRUE and FALSE; any other leaf is reported as a
  // non-propositional expression. The ADD is released on both ways out.
  ERRMGR_TRY(errors_of(self)) { result = add_to_bdd(dd, add); }
  ERRMGR_FAIL
  {
    add_free(dd, add);
    ErrorMgr_internal_error(errors_of(self), "BddEnc_expr_to_bdd: cannot convert non-propositional expression\n");
  }
  add_free(dd, add);
  return result;
}

add_ptr BddEnc_eval_constant(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  ConstantRequired flag(self);
  Value value(dd, bdd_enc_eval(self, expr, context));
  // A word of several bits is refused as well as a diagram that still depends on a variable.
  if (AddArray_get_size(value.get()) != 1 || !add_isleaf(AddArray_get_add(value.get()))) {
    ErrorMgr_internal_error(errors_of(self), "BddEnc_eval_constant: Evaluating a non constant expression");
  }
  return add_dup(AddArray_get_add(value.get()));
}

int BddEnc_eval_num(BddEnc_ptr self, node_ptr expr, node_ptr context)
{
  DDMgr_ptr dd = self->dd;
  Value value(dd, nullptr);
  {
    // The flag is saved and restored by hand on both ways out, and in the failing case before the
    // new error is raised.
    const bool saved = self->enforce_constant;
    self->enforce_constant = true;
    ERRMGR_TRY(errors_of(self)) { value = Value(dd, bdd_enc_eval(self, expr, context)); }
    ERRMGR_FAIL
    {
      self->enforce_constant = saved;
      ErrorMgr_rpterr(errors_of(self), "BddEnc_eval_num: an error occurred during evaluation.\n");
    }
    self->enforce_constant = saved;
  }
  add_ptr a = AddArray_get_add(value.get());
  // The leaf must be a plain integer. A symbolic constant or a set such as the list of a range is
  // refused.
  if (AddArray_get_size(value.get()) != 1 || !add_isleaf(a) || node_get_type(add_get_leaf(dd, a)) != NUMBER) {
    ErrorMgr_rpterr(errors_of(self), "BddEnc_eval_num: numeric constant required");
  }
  return node_get_int(add_get_leaf(dd, a));
}

add_ptr BddEnc_constant_to_add(const BddEnc_ptr self, node_ptr constant)
{
  // Null for a constant that no committed layer holds; constant_leaf, used by the evaluator, makes
  // a leaf in that case.
  return BddEncCache_lookup_constant(self->cache, constant);
}

add_ptr BddEnc_eval_sign_add(BddEnc_ptr self, add_ptr a, int sign)
{
  // A sign of -1 complements and any other value keeps the function. Both ways return a new
  // reference that the caller frees.
  return sign == -1 ? add_not(self->dd, a) : add_dup(a);
}

bdd_ptr BddEnc_eval_sign_bdd(BddEnc_ptr self, bdd_ptr a, int sign)
{
  return sign == -1 ? bdd_not(self->dd, a) : bdd_dup(a);
}

void BddEnc_clean_evaluation_cache(BddEnc_ptr self)
{
  BddEncCache_clean_evaluation(self->cache);
  // The splits hold references to ADDs met during evaluation, so they are dropped together with
  // the cached values.
  bdd_enc_clear_leaf_index(self);
}

void bdd_enc_clear_leaf_index(BddEnc_ptr self)
{
  BddEncLeafIndex &index = *self->leaf_index;
  for (auto &e : index.parts) {
    // The map holds bare pointers, so the references of the parts and then that of the split ADD
    // are given back by hand before the entries go.
    for (auto &p : e.second) add_free(self->dd, p.second);
    add_free(self->dd, e.first);
  }
  index.parts.clear();
  // Forgetting the noted ADDs makes the next comparison of any of them count as the first again.
  index.seen.clear();
}
