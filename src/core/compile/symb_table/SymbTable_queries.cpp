// The read side of the symbol table: kind tests and attributes forwarded to
// the cache, the layer of a symbol, symbol categories, whole-table type
// tests and arrays of variables.
#include "core/compile/symb_table/SymbTable.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable_private.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/assoc.h"
#include "core/wff/ExprMgr.h"

// Answers questions about the symbols of a table, many of them by asking its cache directly. The
// costlier answers are worked out here: a define's category comes from a walk over its flattened
// body, with results kept in the table's categories hash and a shared stack of symbols in progress
// that cuts cycles. Layer lookups scan the table's layers in list order, and the whole-table tests
// run over the variables until one fits. Array questions follow nested ARRAY nodes; the kind of an
// array is read from its lowest element, and the category walk relies on that.
bool SymbTable_is_symbol_state_frozen_var(const SymbTable_ptr self, node_ptr name)
{
  return SymbCache_is_symbol_state_frozen_var(self->cache, name);
}

bool SymbTable_is_symbol_bool_var(const SymbTable_ptr self, node_ptr name)
{
  if (!SymbCache_is_symbol_var(self->cache, name)) return false;
  SymbType_ptr type = SymbCache_get_var_type(self->cache, name);
  return type != nullptr && SymbType_is_boolean(type);
}

// Expects a variable that has a type, as neither is tested here. Arrays of the two kinds named
// below count as not finite whatever their elements are.
bool SymbTable_is_var_finite(const SymbTable_ptr self, node_ptr name)
{
  SymbType_ptr type = SymbCache_get_var_type(self->cache, name);
  return !(SymbType_is_infinite_precision(type) || SymbType_is_intarray(type) ||
           SymbType_is_wordarray(type));
}

bool SymbTable_list_contains_undef_var(const SymbTable_ptr self, NodeList_ptr list)
{
  return SymbCache_list_contains_undef_var(self->cache, list);
}

bool SymbTable_list_contains_input_var(const SymbTable_ptr self, NodeList_ptr list)
{
  return SymbCache_list_contains_input_var(self->cache, list);
}

bool SymbTable_list_contains_state_frozen_var(const SymbTable_ptr self, NodeList_ptr list)
{
  return SymbCache_list_contains_state_frozen_var(self->cache, list);
}

node_ptr SymbTable_get_define_flatten_body(const SymbTable_ptr self, node_ptr name)
{
  return SymbCache_get_define_flatten_body(self->cache, name);
}

node_ptr SymbTable_get_flatten_actual_parameter(const SymbTable_ptr self, node_ptr name)
{
  return SymbCache_get_flatten_actual_parameter(self->cache, name);
}

NFunction_ptr SymbTable_get_function(const SymbTable_ptr self, node_ptr name)
{
  return SymbType_get_nfunction_type(SymbCache_get_function_type(self->cache, name));
}

// The cache looks up the types of variables, arrays and functions separately, so the kind picks
// the call. Other symbols, defines among them, give null, and callers must test for it.
SymbType_ptr SymbTable_get_symbol_type(const SymbTable_ptr self, node_ptr name)
{
  if (SymbCache_is_symbol_var(self->cache, name)) return SymbCache_get_var_type(self->cache, name);
  if (SymbCache_is_symbol_variable_array(self->cache, name))
    return SymbCache_get_variable_array_type(self->cache, name);
  if (SymbCache_is_symbol_function(self->cache, name))
    return SymbCache_get_function_type(self->cache, name);
  return nullptr;
}

// ---- where a symbol lives ---------------------------------------------

namespace {

// If several layers held the name, the earliest in the table's list would win; null means that
// none holds it.
SymbLayer_ptr first_layer_holding(SymbTable_ptr self, node_ptr name)
{
  for (ListIter_ptr it = NodeList_get_first_iter(self->layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_ptr layer = SYMB_LAYER(NodeList_get_elem_at(self->layers, it));
    if (SymbLayer_is_symbol_in_layer(layer, name)) return layer;
  }
  return nullptr;
}

}  // namespace

SymbLayer_ptr SymbTable_symbol_get_layer(SymbTable_ptr self, node_ptr name)
{
  return first_layer_holding(self, name);
}

// The kind is tested before the layers are searched, so a name that a layer holds but that is not
// a variable gives null here, unlike in SymbTable_symbol_get_layer.
SymbLayer_ptr SymbTable_variable_get_layer(SymbTable_ptr self, node_ptr name)
{
  return SymbCache_is_symbol_var(self->cache, name) ? first_layer_holding(self, name) : nullptr;
}

SymbLayer_ptr SymbTable_define_get_layer(SymbTable_ptr self, node_ptr name)
{
  return SymbCache_is_symbol_define(self->cache, name) ? first_layer_holding(self, name) : nullptr;
}

SymbLayer_ptr SymbTable_function_get_layer(SymbTable_ptr self, node_ptr name)
{
  return SymbCache_is_symbol_function(self->cache, name) ? first_layer_holding(self, name) : nullptr;
}

// ---- counters -----------------------------------------------------------

uint32_t SymbTable_get_state_vars_num(const SymbTable_ptr self) { return SymbCache_get_state_vars_num(self->cache); }
uint32_t SymbTable_get_input_vars_num(const SymbTable_ptr self) { return SymbCache_get_input_vars_num(self->cache); }
uint32_t SymbTable_get_frozen_vars_num(const SymbTable_ptr self) { return SymbCache_get_frozen_vars_num(self->cache); }
uint32_t SymbTable_get_defines_num(const SymbTable_ptr self) { return SymbCache_get_defines_num(self->cache); }
uint32_t SymbTable_get_array_defines_num(const SymbTable_ptr self) { return SymbCache_get_array_defines_num(self->cache); }
uint32_t SymbTable_get_functions_num(const SymbTable_ptr self) { return SymbCache_get_functions_num(self->cache); }
uint32_t SymbTable_get_parameters_num(const SymbTable_ptr self) { return SymbCache_get_parameters_num(self->cache); }
uint32_t SymbTable_get_constants_num(const SymbTable_ptr self) { return SymbCache_get_constants_num(self->cache); }

uint32_t SymbTable_get_vars_num(const SymbTable_ptr self)
{
  return SymbCache_get_state_vars_num(self->cache) + SymbCache_get_input_vars_num(self->cache) +
         SymbCache_get_frozen_vars_num(self->cache);
}

// ---- flattened array-define bodies ----------------------------------------

namespace {

// Rebuilds the skeleton of CONS and ARRAY_DEF nodes and flattens what hangs from it piece by piece
// in ctx. CONS(a, CONS(b, null)) becomes a list of the same shape with a and b flattened, and null
// ends it. The recursion goes as deep as the list is long.
node_ptr flatten_array_body(SymbTable_ptr self, node_ptr body, node_ptr ctx)
{
  if (body == nullptr) return nullptr;
  const int type = node_get_type(body);
  if (type == CONS || type == ARRAY_DEF) {
    node_ptr right = flatten_array_body(self, cdr(body), ctx);
    node_ptr left = flatten_array_body(self, car(body), ctx);
    return NodeMgr_find_node(self->nodes, type, left, right);
  }
  return Compile_FlattenSexp(self, body, ctx);
}

}  // namespace

node_ptr SymbTable_get_array_define_flatten_body(const SymbTable_ptr self, node_ptr name)
{
  return flatten_array_body(self, SymbCache_get_array_define_body(self->cache, name),
                            SymbCache_get_array_define_context(self->cache, name));
}

// ---- categories -------------------------------------------------------------

namespace {

// Indexed by the numeric value of a category, so the order must follow SymbolCategory: a state
// define is 5 and finds the sixth entry.
const char *const kCategoryText[] = {
    "invalid",          "constant",           "frozen variable",         "state variable",
    "input variable",   "state define",       "input define",            "state input define",
    "next define",      "state next define",  "input next define",       "state input next define",
    "define",           "function",           "parameter",               "array define",
    "variable array",
};

// Define categories carry what they depend on as bits over 4.
const int kDependsBase = SYMBOL_STATE_DEFINE - 1;

// Relies on these categories being consecutive, 5 to 11, so that each is the base 4 plus a
// non-empty set of bits: 1 for state, 2 for input, 4 for next.
bool is_dependency_category(int c) { return c >= SYMBOL_STATE_DEFINE && c <= SYMBOL_STATE_INPUT_NEXT_DEFINE; }

// The callers take SYMBOL_INVALID to mean that nothing is stored, so a symbol or expression with
// that result is computed again at the next request.
int memo_get(SymbTable_ptr self, node_ptr key) { return NODE_TO_INT(find_assoc(self->categories, key)); }
void memo_put(SymbTable_ptr self, node_ptr key, int c) { insert_assoc(self->categories, key, NODE_FROM_INT(c)); }

// The symbols whose category is being computed, with their tables: a body
// that reaches its own symbol again (an array define naming itself)
// contributes nothing there instead of recursing for ever.
using Busy = std::pair<SymbTable_ptr, node_ptr>;
// One stack serves all tables, which is why an entry pairs the symbol with its table: the same
// name may be under way in two of them.
std::vector<Busy> &in_progress()
{
  static std::vector<Busy> symbols;
  return symbols;
}

// Declared ahead because the two functions call each other: a name in a body leads to its symbol,
// and a define leads to its body.
int symbol_category(SymbTable_ptr self, node_ptr name);

// Gives the dependencies of an expression in define terms, so a state or frozen variable yields
// SYMBOL_STATE_DEFINE here although symbol_category would call it a variable. Null contributes
// nothing.
int expr_category(SymbTable_ptr self, node_ptr e)
{
  if (e == nullptr) return SYMBOL_INVALID;
  const int type = node_get_type(e);
  // The operand is not looked into, so next(x) gives the same result for a state and an input x.
  // With a state x, x + next(x) has bits 1 and 4 and ends as 9, state next define.
  if (type == NEXT) return SYMBOL_NEXT_DEFINE;
  if (node_is_leaf(e)) return SYMBOL_CONSTANT;
  if (type == ATOM || type == DOT || type == ARRAY) {
    SymbCache_ptr c = self->cache;
    if (SymbCache_is_symbol_constant(c, e)) return SYMBOL_CONSTANT;
    if (SymbCache_is_symbol_state_frozen_var(c, e)) return SYMBOL_STATE_DEFINE;
    if (SymbCache_is_symbol_input_var(c, e)) return SYMBOL_INPUT_DEFINE;
    if (SymbCache_is_symbol_variable_array(c, e))
      return SymbTable_is_symbol_state_var_array(self, e) || SymbTable_is_symbol_frozen_var_array(self, e)
                 ? SYMBOL_STATE_DEFINE
                 : SYMBOL_INPUT_DEFINE;
    // A define or array define kept in a body depends on what its own body
    // depends on; its category is already in the same terms.
    if (SymbCache_is_symbol_define(c, e) || SymbCache_is_symbol_array_define(c, e)) {
      // If this symbol is already under way further up, SYMBOL_INVALID comes back and adds no
      // bits, which ends the cycle.
      const int sc = symbol_category(self, e);
      return is_dependency_category(sc) || sc == SYMBOL_CONSTANT ? sc : SYMBOL_INVALID;
    }
    // An access with a computed index depends on the array and the index.
    if (type != ARRAY) return SYMBOL_INVALID;
  }
  else {
    const int known = memo_get(self, e);
    if (known != SYMBOL_INVALID) return known;
  }

  // The right child of a bit access is its index, not an expression.
  const int l = car(e) != nullptr ? expr_category(self, car(e)) : SYMBOL_INVALID;
  const int r = cdr(e) != nullptr && type != BIT ? expr_category(self, cdr(e)) : SYMBOL_INVALID;
  int result;
  // With state, input and next all present nothing can be added, so the union is skipped; it would
  // give the same 4 + 7 = 11.
  if (l == SYMBOL_STATE_INPUT_NEXT_DEFINE || r == SYMBOL_STATE_INPUT_NEXT_DEFINE) {
    result = SYMBOL_STATE_INPUT_NEXT_DEFINE;
  }
  else {
    // The union of what both sides depend on. For x + i with a state x (5) and an input i (6) the
    // bits are 1 and 2, together 3, and 4 + 3 = 7 is state input define. A constant side adds no
    // bits and matters just when there are none.
    int bits = 0;
    if (is_dependency_category(l)) bits |= l - kDependsBase;
    if (is_dependency_category(r)) bits |= r - kDependsBase;
    if (bits != 0) result = kDependsBase + bits;
    else if (l == SYMBOL_CONSTANT || r == SYMBOL_CONSTANT) result = SYMBOL_CONSTANT;
    else result = SYMBOL_INVALID;
  }
  // An undeclared array access is also a symbol key of the memo, where it
  // means the category of its array: keep the two apart.
  if (type != ARRAY) memo_put(self, e, result);
  return result;
}

int symbol_category(SymbTable_ptr self, node_ptr name)
{
  if (name == nullptr) return SYMBOL_INVALID;
  const int known = memo_get(self, name);
  if (known != SYMBOL_INVALID) return known;

  std::vector<Busy> &busy = in_progress();
  const Busy key{self, name};
  // Returned before memo_put, so this provisional answer is not stored for the symbol; the outer
  // call still under way stores its own result.
  if (std::find(busy.begin(), busy.end(), key) != busy.end()) return SYMBOL_INVALID;
  busy.push_back(key);
  // Errors while flattening a body unwind through here.
  struct Unmark {
    std::vector<Busy> &busy;
    // Nested calls have removed their entries by now, so the last one belongs to this call. The
    // guard has to be made after the push, or it would remove the entry of another call.
    ~Unmark() { busy.pop_back(); }
  } mark{busy};

  SymbCache_ptr c = self->cache;
  int result;
  // The kinds are tried in turn and the first match wins. An undeclared ARRAY access that gets
  // past them takes the category of its array, so a[i] over a variable array a gives
  // SYMBOL_VARIABLE_ARRAY.
  if (SymbCache_is_symbol_constant(c, name)) result = SYMBOL_CONSTANT;
  else if (SymbCache_is_symbol_frozen_var(c, name)) result = SYMBOL_FROZEN_VAR;
  else if (SymbCache_is_symbol_state_var(c, name)) result = SYMBOL_STATE_VAR;
  else if (SymbCache_is_symbol_input_var(c, name)) result = SYMBOL_INPUT_VAR;
  else if (SymbCache_is_symbol_define(c, name)) result = expr_category(self, SymbCache_get_define_flatten_body(c, name));
  else if (SymbCache_is_symbol_function(c, name)) result = SYMBOL_FUNCTION;
  else if (SymbCache_is_symbol_parameter(c, name)) result = SYMBOL_PARAMETER;
  else if (SymbCache_is_symbol_variable_array(c, name)) result = SYMBOL_VARIABLE_ARRAY;
  else if (SymbCache_is_symbol_array_define(c, name))
    result = expr_category(self, SymbTable_get_array_define_flatten_body(self, name));
  else if (node_get_type(name) == ARRAY) result = symbol_category(self, car(name));
  else result = SYMBOL_INVALID;

  memo_put(self, name, result);
  return result;
}

}  // namespace

SymbolCategory SymbTable_get_symbol_category(SymbTable_ptr self, node_ptr name)
{
  return static_cast<SymbolCategory>(symbol_category(self, name));
}

const char *SymbTable_sprint_category(SymbTable_ptr self, node_ptr name)
{
  return kCategoryText[symbol_category(self, name)];
}

// ---- whole-table tests ------------------------------------------------------

namespace {

// Stops at the first variable whose type passes the test; an iterator
// left before its end is released so that the cache may compact again.
template <class Test>
bool any_variable(SymbTable_ptr self, Test &&test)
{
  SymbTableIterator iter;
  for (SymbCache_gen_iter(self->cache, &iter, STT_VAR); !SymbCache_is_iter_end(self->cache, &iter);
       SymbCache_next_iter(self->cache, &iter)) {
    SymbType_ptr type = SymbCache_get_var_type(self->cache, SymbCache_iter_get_symbol(self->cache, &iter));
    if (type != nullptr && test(type)) {
      SymbCache_iter_release(self->cache, &iter);
      return true;
    }
  }
  return false;
}

}  // namespace

bool SymbTable_contains_array_variables(SymbTable_ptr self)
{
  return any_variable(self, [](SymbType_ptr t) { return SymbType_is_array(t); });
}

bool SymbTable_contains_word_variables(SymbTable_ptr self)
{
  return any_variable(self, [](SymbType_ptr t) { return SymbType_is_word(t); });
}

bool SymbTable_contains_enum_variables(SymbTable_ptr self)
{
  // Booleans are excluded, so a table whose variables are all boolean answers false.
  return any_variable(self, [](SymbType_ptr t) { return SymbType_is_enum(t) && !SymbType_is_boolean(t); });
}

bool SymbTable_contains_infinite_precision_variables(SymbTable_ptr self)
{
  return any_variable(self, [](SymbType_ptr t) { return SymbType_is_infinite_precision(t); });
}

Set_t SymbTable_get_type_tags(SymbTable_ptr self)
{
  Set_t tags = Set_MakeEmpty();
  SymbTableIterator iter;
  for (SymbCache_gen_iter(self->cache, &iter, STT_VAR_FUNCTION); !SymbCache_is_iter_end(self->cache, &iter);
       SymbCache_next_iter(self->cache, &iter)) {
    SymbType_ptr type = SymbTable_get_symbol_type(self, SymbCache_iter_get_symbol(self->cache, &iter));
    // Tags go in as integers packed into node pointers, and the set keeps one of each: ten boolean
    // variables add a single member. The caller has to release the set.
    if (type != nullptr) tags = Set_AddMember(tags, NODE_FROM_INT(SymbType_get_tag(type)));
  }
  return tags;
}

// ---- arrays of variables ----------------------------------------------------

bool SymbTable_is_symbol_array_var_element(SymbTable_ptr self, node_ptr expr)
{
  // Goes from the outermost access inward, and the first array known as a variable array decides
  // by its bounds. With a declared over 0..3, a[3] is an element and a[4] is not. An index that is
  // not a NUMBER node ends the walk with false.
  while (expr != nullptr && node_get_type(expr) == ARRAY && cdr(expr) != nullptr &&
         node_get_type(cdr(expr)) == NUMBER) {
    node_ptr array = car(expr);
    if (array != nullptr && SymbCache_is_symbol_variable_array(self->cache, array)) {
      SymbType_ptr type = SymbCache_get_variable_array_type(self->cache, array);
      const int index = node_get_int(cdr(expr));
      return SymbType_get_array_lower_bound(type) <= index && index <= SymbType_get_array_upper_bound(type);
    }
    expr = array;
  }
  return false;
}

// Expects an array access, as its left child is read without a test. For a[1][2] the left child
// a[1] is itself an element, so the loop steps to it; its left child a is none and is returned.
node_ptr SymbTable_get_var_array_from_element(SymbTable_ptr self, node_ptr element)
{
  while (SymbTable_is_symbol_array_var_element(self, car(element))) element = car(element);
  return car(element);
}

namespace {

// Adds one index per dimension until the result is no longer an array. For a declared as 0..1 of
// 2..5 the lower variable is a[0][2] and the upper one a[1][5].
node_ptr bound_variable(SymbTable_ptr self, node_ptr array, bool lower)
{
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(SymbTable_get_environment(self), ENV_EXPR_MANAGER));
  node_ptr element = array;
  do {
    // The type is read before the loop's condition is first tested, so the caller must pass a
    // variable array.
    SymbType_ptr type = SymbCache_get_variable_array_type(self->cache, element);
    const int bound = lower ? SymbType_get_array_lower_bound(type) : SymbType_get_array_upper_bound(type);
    element = NodeMgr_find_node(self->nodes, ARRAY, element, ExprMgr_number(exprs, bound));
  } while (SymbCache_is_symbol_variable_array(self->cache, element));
  return element;
}

}  // namespace

node_ptr SymbTable_get_array_lower_bound_variable(SymbTable_ptr self, node_ptr array)
{
  return bound_variable(self, array, true);
}

node_ptr SymbTable_get_array_upper_bound_variable(SymbTable_ptr self, node_ptr array)
{
  return bound_variable(self, array, false);
}

// The lowest element stands for the whole array. The test on the left comes first because
// bound_variable must not be given a name that is not a variable array.
bool SymbTable_is_symbol_input_var_array(SymbTable_ptr self, node_ptr name)
{
  return SymbCache_is_symbol_variable_array(self->cache, name) &&
         SymbCache_is_symbol_input_var(self->cache, SymbTable_get_array_lower_bound_variable(self, name));
}

bool SymbTable_is_symbol_state_var_array(SymbTable_ptr self, node_ptr name)
{
  return SymbCache_is_symbol_variable_array(self->cache, name) &&
         SymbCache_is_symbol_state_var(self->cache, SymbTable_get_array_lower_bound_variable(self, name));
}

bool SymbTable_is_symbol_frozen_var_array(SymbTable_ptr self, node_ptr name)
{
  return SymbCache_is_symbol_variable_array(self->cache, name) &&
         SymbCache_is_symbol_frozen_var(self->cache, SymbTable_get_array_lower_bound_variable(self, name));
}
