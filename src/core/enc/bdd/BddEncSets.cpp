// Sets over the BDD encoding: cubes of variables, masks of valid
// encodings, picking, counting, reading values and printing sets of
// states, inputs and transitions, prime implicants and graph dumps.
//
// Cubes and masks are built when first asked and kept until a variable of
// their kind comes or goes. A cube is built from its variables in order of
// level from the bottom up, so that every conjunction puts one variable on
// top of what is there (linear in the number of variables); masks of the
// variables are joined in the same order.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/AddArray.h"
#include "core/enc/bdd/BddEncCache.h"
#include "core/enc/bdd/BddEnc_private.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/OStream.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/array.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"

// One print context: the values printed last per symbol, the symbols to
// print and the changes-only flag; contexts nest through next.
typedef struct BddEncPrintInfo_TAG {
  // Maps each symbol to the value last printed in this context. Only the changes-only mode reads
  // or writes it, and it is freed with the context.
  hash_ptr hash;
  // Borrowed from the caller of BddEnc_print_bdd_begin, so that list must stay alive until the
  // matching BddEnc_print_bdd_end.
  NodeList_ptr symbols;
  bool changes_only;
  BddEncPrintInfo_TAG *next;
} BddEncPrintInfo;

namespace {

// The limit is inclusive: a set of exactly 65536 elements is still printed, one of 65537 is
// refused with a warning.
const double kPrintLimit = 65536.0;  // 2^16

MasterPrinter_ptr printer_of(const BddEnc_ptr self)
{
  return MASTER_PRINTER(TamrixEnv_get_value(bdd_enc_env(self), ENV_WFF_PRINTER));
}

ErrorMgr_ptr errors_of(const BddEnc_ptr self)
{
  return ERROR_MGR(TamrixEnv_get_value(bdd_enc_env(self), ENV_ERROR_MANAGER));
}

StreamMgr_ptr streams_of(const BddEnc_ptr self)
{
  return STREAM_MGR(TamrixEnv_get_value(bdd_enc_env(self), ENV_STREAM_MANAGER));
}

NodeMgr_ptr nodes_of(const BddEnc_ptr self)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(bdd_enc_env(self), ENV_NODE_MGR));
}

// A referenced BDD or ADD released at the end of the scope unless taken.
class Held {
 public:
  // Takes over the caller's reference and does not add one. A null f is accepted and means that
  // nothing is held.
  Held(DDMgr_ptr dd, dd_ptr f) : d_dd(dd), d_f(f) {}
  ~Held()
  {
    if (d_f != nullptr) bdd_free(d_dd, d_f);
  }
  // Copying is deleted because two holders of the same reference would both free it.
  Held(const Held &) = delete;
  Held &operator=(const Held &) = delete;
  dd_ptr get() const { return d_f; }
  // Frees the old function before storing the new one. In cube.reset(bdd_and(dd, cube.get(), ...))
  // the argument is evaluated first, so the old operand is still referenced while the result is
  // computed.
  void reset(dd_ptr f)
  {
    if (d_f != nullptr) bdd_free(d_dd, d_f);
    d_f = f;
  }
  // Hands the reference to the caller, who must now free it. The holder becomes empty, so its
  // destructor does nothing.
  dd_ptr take()
  {
    dd_ptr f = d_f;
    d_f = nullptr;
    return f;
  }

 private:
  DDMgr_ptr d_dd;
  dd_ptr d_f;
};

// The same scope rule for an AddArray: the array is destroyed with the holder. There is no take,
// so a held array cannot outlive its scope.
class ArrayHeld {
 public:
  ArrayHeld(DDMgr_ptr dd, AddArray_ptr a) : d_dd(dd), d_a(a) {}
  ~ArrayHeld()
  {
    if (d_a != nullptr) AddArray_destroy(d_dd, d_a);
  }
  ArrayHeld(const ArrayHeld &) = delete;
  ArrayHeld &operator=(const ArrayHeld &) = delete;
  AddArray_ptr get() const { return d_a; }

 private:
  DDMgr_ptr d_dd;
  AddArray_ptr d_a;
};

// Destroys the list cells at the end of the scope, not the nodes the list refers to. Callers may
// replace or append to the public list while it is held.
struct ListHolder {
  NodeList_ptr list;
  explicit ListHolder(NodeList_ptr l) : list(l) {}
  ~ListHolder()
  {
    if (list != nullptr) NodeList_destroy(list);
  }
  ListHolder(const ListHolder &) = delete;
  ListHolder &operator=(const ListHolder &) = delete;
};

// The ADD cube of the variables of the array.
add_ptr build_add_cube(BddEnc_ptr self, const BddEncVarArray &vars)
{
  DDMgr_ptr dd = self->dd;
  // Level and index differ once the variables have been reordered: the level decides the order of
  // the conjunctions, the index is what names the variable to the manager.
  std::vector<std::pair<int, int>> by_level;  // (level, index)
  by_level.reserve(static_cast<size_t>(vars.count));
  for (int i = 0; i < vars.count; ++i) {
    const int index = bdd_index(dd, vars.vars[i]);
    by_level.emplace_back(dd_get_level_at_index(dd, index), index);
  }
  std::sort(by_level.begin(), by_level.end());
  // TRUE is the neutral start, so a kind without variables gets TRUE as its cube.
  Held cube(dd, add_true(dd));
  // Walks the ascending list backwards. With variables at levels 2, 5 and 9 the cube grows as 9,
  // then 5 over 9, then 2 over both.
  for (size_t k = by_level.size(); k-- > 0;) {
    Held v(dd, add_new_var_with_index(dd, by_level[k].second));
    cube.reset(add_and(dd, v.get(), cube.get()));
  }
  return cube.take();
}

// The cached BDD form of a kind's cube (built with its ADD cube).
bdd_ptr cube_of(BddEnc_ptr self, const BddEncVarArray &vars, add_ptr *add_cube, bdd_ptr *bdd_cube)
{
  if (*bdd_cube == nullptr) {
    if (*add_cube == nullptr) *add_cube = build_add_cube(self, vars);
    *bdd_cube = add_to_bdd(self->dd, *add_cube);
  }
  return bdd_dup(*bdd_cube);
}

// The variables a symbol stands for: itself when Boolean, its bits when it
// can be booleanised (words included), none otherwise.
NodeList_ptr taken_vars(BddEnc_ptr self, node_ptr symbol)
{
  SymbTable_ptr st = bdd_enc_symb_table(self);
  if (SymbTable_is_symbol_bool_var(st, symbol)) return NodeList_create_from_element(symbol);
  if (SymbTable_is_symbol_var(st, symbol) && bdd_enc_is_booleanizable(self, symbol, false)) {
    return BoolEnc_get_var_bits(bdd_enc_bool_enc(self), symbol);
  }
  return NodeList_create();
}

// Conjoins to the cube the BDD variables of the listed Boolean variables that the bit mask vt
// selects. A variable whose kind is not selected is passed over, so the cube may come back
// unchanged.
void and_selected_vars(BddEnc_ptr self, NodeList_ptr vars, int vt, Held &cube)
{
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = bdd_enc_symb_table(self);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    const bool is_input = SymbTable_is_symbol_input_var(st, v);
    const bool is_state = SymbTable_is_symbol_state_var(st, v);
    const bool is_frozen = SymbTable_is_symbol_frozen_var(st, v);
    const bool current = (is_input && (vt & BDD_ENC_INPUT_VARS) != 0) || (is_state && (vt & BDD_ENC_CURRENT_STATE_VARS) != 0) ||
                         (is_frozen && (vt & BDD_ENC_FROZEN_VARS) != 0);
    // Only state variables have a next copy. Asking for BDD_ENC_NEXT_STATE_VARS on an input or
    // frozen variable therefore adds nothing.
    const bool next = is_state && (vt & BDD_ENC_NEXT_STATE_VARS) != 0;
    if (!current && !next) continue;
    // The next-state variable is derived from the current one, so this BDD is needed even when
    // only the next copy goes into the cube.
    Held b(dd, BddEnc_expr_to_bdd(self, v, nullptr));
    if (current) cube.reset(bdd_and(dd, cube.get(), b.get()));
    // Not an else-branch: when vt selects both kinds, a state variable x contributes x and next(x)
    // to the same cube.
    if (next) {
      Held n(dd, BddEnc_state_var_to_next_state_var(self, b.get()));
      cube.reset(bdd_and(dd, cube.get(), n.get()));
    }
  }
}

void add_symbol_vars(BddEnc_ptr self, node_ptr symbol, int vt, Held &cube)
{
  ListHolder vars(taken_vars(self, symbol));
  and_selected_vars(self, vars.list, vt, cube);
}

// The conjunction of the masks of the layers' variables of the kinds.
add_ptr vars_mask(BddEnc_ptr self, unsigned kinds)
{
  DDMgr_ptr dd = self->dd;
  BoolEnc_ptr bool_enc = bdd_enc_bool_enc(self);
  std::vector<std::pair<int, add_ptr>> masks;  // (level of the top variable, mask)
  // Frees the collected masks on each way out of the function, so the joining loop below must not
  // free them itself.
  struct Release {
    DDMgr_ptr dd;
    std::vector<std::pair<int, add_ptr>> *masks;
    ~Release()
    {
      for (auto &m : *masks) add_free(dd, m.second);
    }
  } release{dd, &masks};
  NodeList_ptr layers = BaseEnc_get_committed_layers(BASE_ENC(self));
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    SymbLayer_ptr layer = SYMB_LAYER(NodeList_get_elem_at(layers, it));
    SymbLayerIterator iter;
    SymbLayer_gen_iter(layer, &iter, kinds);
    for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
      node_ptr mask = BoolEnc_get_var_mask(bool_enc, v);
      // A missing or TRUE mask excludes no encoding, so it is dropped before any ADD is built for
      // it.
      if (mask == nullptr || node_get_type(mask) == TRUE) continue;
      add_ptr a = BddEnc_expr_to_add(self, mask, nullptr);
      // An expression that is not literally TRUE can still reduce to the constant; such a mask is
      // released at once since it would not change the product.
      if (add_is_true(dd, a)) {
        add_free(dd, a);
        continue;
      }
      // A constant has no variable and hence no level. It gets -1, which sorts after the real
      // levels and is joined last.
      masks.emplace_back(add_isleaf(a) ? -1 : dd_get_level_at_index(dd, add_index(dd, a)), a);
    }
  }
  // Sorts by descending level: masks with top levels 3, 12 and -1 are joined as 12, 3, -1. Ties
  // keep the order in which the layers delivered them.
  std::stable_sort(masks.begin(), masks.end(),
                   [](const std::pair<int, add_ptr> &x, const std::pair<int, add_ptr> &y) { return x.first > y.first; });
  Held result(dd, add_true(dd));
  for (auto &m : masks) result.reset(add_and(dd, m.second, result.get()));
  return result.take();
}

// Fills the slot through make on the first call and returns an extra reference each time. The
// slot's own reference stays with the encoding, so a caller may free its result freely.
add_ptr cached_add(add_ptr *slot, add_ptr (*make)(BddEnc_ptr), BddEnc_ptr self)
{
  if (*slot == nullptr) *slot = make(self);
  return add_dup(*slot);
}

add_ptr make_input_mask(BddEnc_ptr self) { return vars_mask(self, STT_INPUT_VAR); }
add_ptr make_state_frozen_mask(BddEnc_ptr self) { return vars_mask(self, STT_STATE_VAR | STT_FROZEN_VAR); }
// Goes through the two public getters, so building the joint mask also fills the caches of the
// input mask and of the state and frozen mask.
add_ptr make_state_frozen_input_mask(BddEnc_ptr self)
{
  Held i(self->dd, BddEnc_get_input_vars_mask_add(self));
  Held sf(self->dd, BddEnc_get_state_frozen_vars_mask_add(self));
  return add_and(self->dd, i.get(), sf.get());
}

// The BDD form is converted from the ADD form, which get_add builds if needed. The ADD reference
// obtained here is released after the conversion; the one in the ADD's own slot remains.
bdd_ptr cached_bdd_mask(BddEnc_ptr self, bdd_ptr *slot, add_ptr (*get_add)(BddEnc_ptr))
{
  if (*slot == nullptr) {
    Held a(self->dd, get_add(self));
    *slot = add_to_bdd(self->dd, a.get());
  }
  return bdd_dup(*slot);
}

// Returns true on failure. The pickers below keep this sense, and print_minterms gives up when it
// sees true.
bool pick_all(const BddEnc_ptr self, bdd_ptr f, const BddEncVarArray &vars, bdd_ptr *result, int size)
{
  return bdd_pick_all_terms(self->dd, f, vars.vars, vars.count, result, size) != 0;
}

// Whether the symbol's value is a word (a variable's type, or a define's
// expression type).
SymbType_ptr symbol_type(BddEnc_ptr self, node_ptr symbol)
{
  SymbTable_ptr st = bdd_enc_symb_table(self);
  // A variable's type is looked up under its plain name, so next(x) is stripped to x. For a define
  // the type checker gets the symbol as it was passed in, with its NEXT.
  node_ptr base = node_get_type(symbol) == NEXT ? car(symbol) : symbol;
  if (SymbTable_is_symbol_var(st, base)) return SymbTable_get_var_type(st, base);
  if (SymbTable_is_symbol_define(st, base)) {
    return TypeChecker_get_expression_type(self->type_checker, symbol, nullptr);
  }
  // The function accepts variables and defines, plain or under NEXT; another kind of symbol breaks
  // its precondition.
  error_unreachable_code();
}

// Whether the BDD is a conjunction of literals: every node on its one path
// to TRUE has FALSE as its other child.
bool is_cube(DDMgr_ptr dd, bdd_ptr f)
{
  // FALSE has no path to TRUE and is ruled out first. TRUE passes the loop untouched and counts as
  // the empty cube.
  if (bdd_is_false(dd, f)) return false;
  bdd_ptr n = f;
  // With complement edges the children of a node must be read through the parity of the
  // complements met on the way. negate holds that parity, starting with the one on f itself.
  bool negate = bdd_iscomplement(dd, f);
  while (!bdd_isleaf(n)) {
    bdd_ptr t = bdd_then(dd, n), e = bdd_else(dd, n);
    // The children as functions, with the complements met so far.
    const bool t_false = bdd_is_false(dd, t) != negate && bdd_isleaf(t);
    // A leaf counts as FALSE when its own value, flipped by negate, is FALSE. Under an odd number
    // of complements the leaf TRUE therefore stands for FALSE.
    const bool e_false = bdd_is_false(dd, e) != negate && bdd_isleaf(e);
    // Exactly one child must be FALSE. For a & !b the path goes to the then-child at a and the
    // else-child at b, and the answer is true; for a | b neither child of a is FALSE, so the
    // answer is false.
    if (t_false == e_false) return false;
    bdd_ptr next = t_false ? e : t;
    // The parity changes only after the children of the current node have been judged, because the
    // complement on the chosen edge applies to what lies below it.
    if (bdd_iscomplement(dd, next)) negate = !negate;
    n = next;
  }
  return true;
}

// The literals of a cube, by variable index.
class CubeValues {
 public:
  // The argument must be a cube and not FALSE. The walk tests only the then-child and takes it for
  // granted that the else-child is FALSE whenever the then-child is not.
  CubeValues(DDMgr_ptr dd, bdd_ptr cube)
  {
    d_lits.reserve(32);
    bool negate = bdd_iscomplement(dd, cube);
    bdd_ptr n = cube;
    while (!bdd_isleaf(n)) {
      bdd_ptr t = bdd_then(dd, n), e = bdd_else(dd, n);
      const bool t_false = bdd_isleaf(t) && bdd_is_false(dd, t) != negate;
      bdd_ptr next = t_false ? e : t;
      // Going to the else-child means that the variable is negated in the cube, which is stored as
      // false. The cube a & !b gives (a, true), (b, false).
      d_lits.emplace_back(bdd_index(dd, n), !t_false);
      if (bdd_iscomplement(dd, next)) negate = !negate;
      n = next;
    }
    // The path delivers literals by level, while value searches by index. The two orders differ
    // after a reordering, so the sort is needed for the binary search.
    std::sort(d_lits.begin(), d_lits.end());
  }
  // 1 true, 0 false, -1 not assigned.
  int value(int index) const
  {
    // The pair (index, false) sorts before (index, true), so the search lands on the variable's
    // literal whichever sign it has. If the variable is absent it lands on a larger index or the
    // end.
    auto it = std::lower_bound(d_lits.begin(), d_lits.end(), std::make_pair(index, false));
    if (it == d_lits.end() || it->first != index) return -1;
    return it->second ? 1 : 0;
  }

 private:
  std::vector<std::pair<int, bool>> d_lits;
};

// The leaf the ADD takes under the cube: the leaf of the ADD restricted to
// the cube (add_if_then) that add_value finds, whose search takes the
// else-branch of every variable the cube leaves free. Read by walking one
// path, without building the restriction.
node_ptr leaf_under(BddEnc_ptr self, const CubeValues &cube, add_ptr f)
{
  DDMgr_ptr dd = self->dd;
  while (!add_isleaf(f)) f = cube.value(add_index(dd, f)) == 1 ? add_then(dd, f) : add_else(dd, f);
  return add_get_leaf(dd, f);
}

// The symbols printed for a set: variables of committed layers, bits left
// out (their scalar variables are printed).
NodeList_ptr print_symbols(BddEnc_ptr self, unsigned mask, SymbIterFilter filter)
{
  SymbTable_ptr st = bdd_enc_symb_table(self);
  NodeList_ptr committed = BaseEnc_get_committed_layers(BASE_ENC(self));
  NodeList_ptr result = NodeList_create();
  SymbTableIterator iter;
  SymbTable_gen_iter(st, &iter, mask);
  if (filter != nullptr) SymbTable_iter_set_filter(st, &iter, filter, nullptr);
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    node_ptr s = SymbTable_iter_get_symbol(st, &iter);
    if (node_get_type(s) == BIT) continue;
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, s);
    // Symbols of layers not committed to this encoding are left out, since the encoding cannot
    // give values for them. The cast is needed because the layer list stores its elements as
    // node_ptr.
    if (layer == nullptr || !NodeList_belongs_to(committed, reinterpret_cast<node_ptr>(layer))) continue;
    NodeList_append(result, s);
  }
  return result;
}

// Prints every minterm of the set with the header format (one %d).
typedef bool (*Picker)(const BddEnc_ptr, bdd_ptr, bdd_ptr *, int);

// Picks count elements of the set and prints each through BddEnc_print_bdd inside one print
// context, so that changes_only compares an element with those printed before it. The caller must
// compute count over the same variables that pick enumerates.
void print_minterms(BddEnc_ptr self, bdd_ptr set, const char *kind, double count, Picker pick,
                    NodeList_ptr symbols, bool changes_only, const char *header, BddEncPrintFun p_fun,
                    OStream_ptr stream, void *arg)
{
  DDMgr_ptr dd = self->dd;
  // The limit is tested on the double, before the cast: counts grow as powers of two and could
  // exceed the range of int.
  if (count > kPrintLimit) {
    StreamMgr_print_error(streams_of(self), "\nwarning: the %s are more than 2^16: they will not be printed\n", kind);
    return;
  }
  const int n = static_cast<int>(count);
  std::vector<bdd_ptr> terms(static_cast<size_t>(n), nullptr);
  // An empty set skips the picker and prints just the closing line. If the picker fails, nothing
  // is printed and no print context is opened.
  if (n > 0 && pick(self, set, terms.data(), n)) return;
  // Frees whatever terms are left when the function is left early; entries already printed are
  // null and are skipped.
  struct Release {
    DDMgr_ptr dd;
    std::vector<bdd_ptr> *terms;
    ~Release()
    {
      for (bdd_ptr t : *terms)
        if (t != nullptr) bdd_free(dd, t);
    }
  } release{dd, &terms};
  BddEnc_print_bdd_begin(self, symbols, changes_only);
  OStream_inc_indent_size(stream);
  for (int k = 0; k < n; ++k) {
    OStream_printf(stream, header, k + 1);
    (void)BddEnc_print_bdd(self, terms[static_cast<size_t>(k)], p_fun, stream, arg);
    // Each term is released right after it is printed, so the set does not stay in memory as a
    // whole until the end. Nulling the entry keeps Release from freeing it twice.
    bdd_free(dd, terms[static_cast<size_t>(k)]);
    terms[static_cast<size_t>(k)] = nullptr;
  }
  OStream_printf(stream, "-------------------------\n");
  OStream_dec_indent_size(stream);
  // Must match the begin above; otherwise the next print would find this context on top of the
  // stack with its symbol list already destroyed.
  BddEnc_print_bdd_end(self);
}

// Gives the dump routines one name per variable index and one function per array element. The
// labels must hold at least as many entries as the array has elements. Returns 0 on success and 1
// on failure.
int dump_addarray(BddEnc_ptr self, AddArray_ptr addarray, const char **labels, FILE *outfile, bool dot)
{
  DDMgr_ptr dd = self->dd;
  const int m = dd_get_size(dd);
  std::vector<char *> inames(static_cast<size_t>(m), nullptr);
  MasterPrinter_ptr printer = printer_of(self);
  for (int i = 0; i < m; ++i) {
    node_ptr name = BddEnc_get_var_name_from_index(self, i);
    // Indices without a name keep a null entry. The strings made here belong to this function and
    // are freed after the dump.
    if (name != nullptr) inames[static_cast<size_t>(i)] = sprint_node(printer, name);
  }
  const int n = AddArray_get_size(addarray);
  std::vector<add_ptr> f(static_cast<size_t>(n));
  // The elements are used without taking ownership, so only the array's owner releases them.
  for (int i = 0; i < n; ++i) f[static_cast<size_t>(i)] = AddArray_get_n(addarray, i);
  const int ok = dot ? dd_dump_dot(dd, n, f.data(), inames.data(), labels, outfile)
                     : dd_dump_davinci(dd, n, f.data(), inames.data(), labels, outfile);
  for (char *s : inames) std::free(s);
  // The dump routines report success as nonzero, while this function's callers expect 0 for
  // success.
  return ok != 0 ? 0 : 1;
}

}  // namespace

// Pops contexts until none is left, for instance those whose printing was cut off by an error
// before its end call.
void bdd_enc_free_print_stack(BddEnc_ptr self)
{
  while (self->print_stack != nullptr) BddEnc_print_bdd_end(self);
}

// ---- Cubes --------------------------------------------------------------------

bdd_ptr BddEnc_get_input_vars_cube(BddEnc_ptr self)
{
  return cube_of(self, self->minterm_input_vars, &self->input_vars_add, &self->input_vars_bdd);
}

bdd_ptr BddEnc_get_state_vars_cube(BddEnc_ptr self)
{
  return cube_of(self, self->minterm_state_vars, &self->state_vars_add, &self->state_vars_bdd);
}

bdd_ptr BddEnc_get_next_state_vars_cube(BddEnc_ptr self)
{
  return cube_of(self, self->minterm_next_state_vars, &self->next_state_vars_add, &self->next_state_vars_bdd);
}

bdd_ptr BddEnc_get_frozen_vars_cube(BddEnc_ptr self)
{
  return cube_of(self, self->minterm_frozen_vars, &self->frozen_vars_add, &self->frozen_vars_bdd);
}

// Only the BDD form is kept for this combined cube. It is conjoined from the two cached cubes,
// whose extra references are dropped on return.
bdd_ptr BddEnc_get_state_frozen_vars_cube(BddEnc_ptr self)
{
  if (self->state_frozen_vars_bdd == nullptr) {
    Held s(self->dd, BddEnc_get_state_vars_cube(self));
    Held f(self->dd, BddEnc_get_frozen_vars_cube(self));
    self->state_frozen_vars_bdd = bdd_and(self->dd, s.get(), f.get());
  }
  return bdd_dup(self->state_frozen_vars_bdd);
}

// Nothing is cached here: the conjunction is computed on each call from cached parts.
bdd_ptr BddEnc_get_state_next_state_frozen_vars_cube(BddEnc_ptr self)
{
  Held sf(self->dd, BddEnc_get_state_frozen_vars_cube(self));
  Held n(self->dd, BddEnc_get_next_state_vars_cube(self));
  return bdd_and(self->dd, sf.get(), n.get());
}

// Set members are plain symbols, with vt choosing which of their copies go in. Members that are
// not variables or cannot be booleanised contribute nothing, so the result may be TRUE.
bdd_ptr BddEnc_get_vars_cube(BddEnc_ptr self, Set_t vars, int vt)
{
  Held cube(self->dd, bdd_true(self->dd));
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    add_symbol_vars(self, static_cast<node_ptr>(Set_GetMember(vars, it)), vt, cube);
  }
  return cube.take();
}

// Here the members themselves say which copy is meant. For the set {x, next(y)} of state variables
// the cube holds the current bits of x and the next bits of y.
bdd_ptr BddEnc_get_unfiltered_vars_cube(BddEnc_ptr self, Set_t vars)
{
  Held cube(self->dd, bdd_true(self->dd));
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr s = static_cast<node_ptr>(Set_GetMember(vars, it));
    if (node_get_type(s) == NEXT) add_symbol_vars(self, car(s), BDD_ENC_NEXT_STATE_VARS, cube);
    else add_symbol_vars(self, s, BDD_ENC_CURRENT_STATE_VARS | BDD_ENC_INPUT_VARS | BDD_ENC_FROZEN_VARS, cube);
  }
  return cube.take();
}

// The layer is wrapped in a one-element list because the collecting function works on lists of
// layers. The interleaved flag it reports is not used here.
bdd_ptr BddEnc_get_layer_vars_cube(BddEnc_ptr self, SymbLayer_ptr layer, int vt)
{
  Held cube(self->dd, bdd_true(self->dd));
  ListHolder layers(NodeList_create_from_element(reinterpret_cast<node_ptr>(layer)));
  bool interleaved = false;
  ListHolder vars(bdd_enc_append_bool_vars_from_layers(self, layers.list, &interleaved));
  and_selected_vars(self, vars.list, vt, cube);
  return cube.take();
}

// True as soon as one bit of the symbol's encoding depends on a variable of the cube. The symbol
// may also be a define, since it is evaluated as an expression.
bool BddEnc_is_var_in_cube(BddEnc_ptr self, node_ptr name, add_ptr cube)
{
  DDMgr_ptr dd = self->dd;
  ArrayHeld value(dd, BddEnc_expr_to_addarray(self, name, nullptr));
  for (int i = AddArray_get_size(value.get()); i-- > 0;) {
    Held support(dd, add_support(dd, AddArray_get_n(value.get(), i)));
    // The difference drops from the cube the variables found in the support. With a cube over v0
    // and v1, a support of v1 leaves v0, which differs from the cube; a support of v5 leaves the
    // cube itself.
    Held diff(dd, add_cube_diff(dd, cube, support.get()));
    // Comparing pointers is enough because equal functions are the same node in the manager.
    if (diff.get() != cube) return true;
  }
  return false;
}

// Returns a new list the caller destroys. For each variable the plain name comes first and then,
// when with_next is set, its NEXT form; a variable may appear as both, as one or not at all.
NodeList_ptr BddEnc_get_vars_in_cube(BddEnc_ptr self, bdd_ptr cube, NodeList_ptr vars, bool with_next)
{
  DDMgr_ptr dd = self->dd;
  NodeList_ptr result = NodeList_create();
  NodeMgr_ptr nodes = nodes_of(self);
  auto occurs = [&](node_ptr symbol, int vt) {
    Held c(dd, bdd_true(dd));
    add_symbol_vars(self, symbol, vt, c);
    // TRUE means that the symbol has no variable of the asked kind, such as an input asked for its
    // next copy. It cannot occur, and the intersection is spared.
    if (bdd_is_true(dd, c.get())) return false;
    Held common(dd, bdd_cube_intersection(dd, cube, c.get()));
    return !bdd_is_true(dd, common.get());
  };
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (occurs(v, BDD_ENC_CURRENT_STATE_VARS | BDD_ENC_INPUT_VARS | BDD_ENC_FROZEN_VARS)) NodeList_append(result, v);
    // NodeMgr_find_node gives the shared NEXT node, so the result can be compared by pointer with
    // NEXT nodes obtained the same way elsewhere.
    if (with_next && occurs(v, BDD_ENC_NEXT_STATE_VARS)) NodeList_append(result, NodeMgr_find_node(nodes, NEXT, v, nullptr));
  }
  return result;
}

void BddEnc_print_vars_in_cube(BddEnc_ptr self, bdd_ptr cube, NodeList_ptr vars, OStream_ptr stream)
{
  ListHolder found(BddEnc_get_vars_in_cube(self, cube, vars, true));
  MasterPrinter_ptr printer = printer_of(self);
  OStream_printf(stream, "Current VARS:\n");
  // The list mixes current and next names, so it is walked twice: once for the plain names and
  // once for those under NEXT.
  for (ListIter_ptr it = NodeList_get_first_iter(found.list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(found.list, it);
    if (node_get_type(v) != NEXT) OStream_nprintf(stream, printer, "%N ", v);
  }
  OStream_printf(stream, "\nNext VARS:\n");
  for (ListIter_ptr it = NodeList_get_first_iter(found.list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(found.list, it);
    if (node_get_type(v) == NEXT) OStream_nprintf(stream, printer, "%N ", v);
  }
  OStream_printf(stream, "\n");
}

// ---- Masks ------------------------------------------------------------------------

add_ptr BddEnc_get_var_mask(BddEnc_ptr self, node_ptr name)
{
  return BddEnc_expr_to_add(self, BoolEnc_get_var_mask(bdd_enc_bool_enc(self), name), nullptr);
}

add_ptr BddEnc_get_input_vars_mask_add(BddEnc_ptr self)
{
  return cached_add(&self->input_vars_mask_add, make_input_mask, self);
}

add_ptr BddEnc_get_state_frozen_vars_mask_add(BddEnc_ptr self)
{
  return cached_add(&self->state_frozen_vars_mask_add, make_state_frozen_mask, self);
}

add_ptr BddEnc_get_state_frozen_input_vars_mask_add(BddEnc_ptr self)
{
  return cached_add(&self->state_frozen_input_vars_mask_add, make_state_frozen_input_mask, self);
}

bdd_ptr BddEnc_get_input_vars_mask_bdd(BddEnc_ptr self)
{
  return cached_bdd_mask(self, &self->input_vars_mask_bdd, BddEnc_get_input_vars_mask_add);
}

bdd_ptr BddEnc_get_state_frozen_vars_mask_bdd(BddEnc_ptr self)
{
  return cached_bdd_mask(self, &self->state_frozen_vars_mask_bdd, BddEnc_get_state_frozen_vars_mask_add);
}

bdd_ptr BddEnc_get_state_frozen_input_vars_mask_bdd(BddEnc_ptr self)
{
  return cached_bdd_mask(self, &self->state_frozen_input_vars_mask_bdd, BddEnc_get_state_frozen_input_vars_mask_add);
}

// The argument is not consumed: the caller keeps its reference to states and also owns the result.
// The other apply functions follow the same rule.
add_ptr BddEnc_apply_input_vars_mask_add(BddEnc_ptr self, add_ptr states)
{
  Held m(self->dd, BddEnc_get_input_vars_mask_add(self));
  return add_and(self->dd, states, m.get());
}

add_ptr BddEnc_apply_state_frozen_vars_mask_add(BddEnc_ptr self, add_ptr states)
{
  Held m(self->dd, BddEnc_get_state_frozen_vars_mask_add(self));
  return add_and(self->dd, states, m.get());
}

add_ptr BddEnc_apply_state_frozen_input_vars_mask_add(BddEnc_ptr self, add_ptr states)
{
  Held m(self->dd, BddEnc_get_state_frozen_input_vars_mask_add(self));
  return add_and(self->dd, states, m.get());
}

bdd_ptr BddEnc_apply_input_vars_mask_bdd(BddEnc_ptr self, bdd_ptr states)
{
  Held m(self->dd, BddEnc_get_input_vars_mask_bdd(self));
  return bdd_and(self->dd, states, m.get());
}

bdd_ptr BddEnc_apply_state_frozen_vars_mask_bdd(BddEnc_ptr self, bdd_ptr states)
{
  Held m(self->dd, BddEnc_get_state_frozen_vars_mask_bdd(self));
  return bdd_and(self->dd, states, m.get());
}

bdd_ptr BddEnc_apply_state_frozen_input_vars_mask_bdd(BddEnc_ptr self, bdd_ptr states)
{
  Held m(self->dd, BddEnc_get_state_frozen_input_vars_mask_bdd(self));
  return bdd_and(self->dd, states, m.get());
}

// ---- Picking ------------------------------------------------------------------------

bdd_ptr BddEnc_pick_one_state(const BddEnc_ptr self, bdd_ptr states)
{
  return bdd_pick_one_minterm(self->dd, states, self->minterm_state_frozen_vars.vars, self->minterm_state_frozen_vars.count);
}

bdd_ptr BddEnc_pick_one_state_rand(const BddEnc_ptr self, bdd_ptr states)
{
  return bdd_pick_one_minterm_rand(self->dd, states, self->minterm_state_frozen_vars.vars,
                                   self->minterm_state_frozen_vars.count);
}

bdd_ptr BddEnc_pick_one_input(const BddEnc_ptr self, bdd_ptr inputs)
{
  return bdd_pick_one_minterm(self->dd, inputs, self->minterm_input_vars.vars, self->minterm_input_vars.count);
}

bdd_ptr BddEnc_pick_one_input_rand(const BddEnc_ptr self, bdd_ptr inputs)
{
  return bdd_pick_one_minterm_rand(self->dd, inputs, self->minterm_input_vars.vars, self->minterm_input_vars.count);
}

bdd_ptr BddEnc_pick_one_input_state(const BddEnc_ptr self, bdd_ptr inputs_states)
{
  return bdd_pick_one_minterm(self->dd, inputs_states, self->minterm_state_frozen_input_vars.vars,
                              self->minterm_state_frozen_input_vars.count);
}

bdd_ptr BddEnc_pick_one_input_state_rand(const BddEnc_ptr self, bdd_ptr inputs_states)
{
  return bdd_pick_one_minterm_rand(self->dd, inputs_states, self->minterm_state_frozen_input_vars.vars,
                                   self->minterm_state_frozen_input_vars.count);
}

// Fills result with size states, each a reference the caller must free. Returns true on failure.
bool BddEnc_pick_all_terms_states(const BddEnc_ptr self, bdd_ptr states, bdd_ptr *result, int size)
{
  // Without state and frozen variables there is a single, empty state, written as TRUE. Each
  // requested entry gets its own reference, so freeing them one by one works as usual.
  if (self->minterm_state_frozen_vars.count == 0) {
    for (int i = 0; i < size; ++i) result[i] = bdd_true(self->dd);
    return false;
  }
  return pick_all(self, states, self->minterm_state_frozen_vars, result, size);
}

bool BddEnc_pick_all_terms_inputs(const BddEnc_ptr self, bdd_ptr inputs, bdd_ptr *result, int size)
{
  // Without input variables there is nothing to enumerate and the call counts as failed.
  // print_minterms then returns without output.
  if (self->minterm_input_vars.count == 0) return true;
  return pick_all(self, inputs, self->minterm_input_vars, result, size);
}

bool BddEnc_pick_all_terms_states_inputs(const BddEnc_ptr self, bdd_ptr states_inputs, bdd_ptr *result, int size)
{
  if (self->minterm_state_frozen_input_vars.count == 0) return true;
  return pick_all(self, states_inputs, self->minterm_state_frozen_input_vars, result, size);
}

// ---- Counting -----------------------------------------------------------------------

double BddEnc_count_states_of_bdd(const BddEnc_ptr self, bdd_ptr states)
{
  // state_vars_num covers the current and the next copies, so it is halved; frozen variables have
  // one copy. With 6 state variables and 1 frozen one, minterms are counted over 3 + 1 = 4
  // variables.
  return bdd_count_minterm(self->dd, states, self->state_vars_num / 2 + self->frozen_vars_num);
}

double BddEnc_count_states_of_add(const BddEnc_ptr self, add_ptr states)
{
  return add_count_minterm(self->dd, states, self->state_vars_num / 2 + self->frozen_vars_num);
}

double BddEnc_count_inputs_of_bdd(const BddEnc_ptr self, bdd_ptr inputs)
{
  return bdd_count_minterm(self->dd, inputs, self->input_vars_num);
}

double do_BddEnc_count_inputs_of_bdd(const BddEnc_ptr self, bdd_ptr inputs)
{
  return BddEnc_count_inputs_of_bdd(self, inputs);
}

double BddEnc_count_states_inputs_of_bdd(const BddEnc_ptr self, bdd_ptr states_inputs)
{
  return bdd_count_minterm(self->dd, states_inputs,
                           self->frozen_vars_num + self->input_vars_num + self->state_vars_num / 2);
}

// Counts over the size of the very array that BddEnc_pick_all_terms_states_inputs enumerates, so
// the number can serve as the size of its result.
double BddEnc_get_minterms_of_bdd(const BddEnc_ptr self, bdd_ptr bdd)
{
  return bdd_count_minterm(self->dd, bdd, self->minterm_state_frozen_input_vars.count);
}

double BddEnc_get_minterms_of_add(const BddEnc_ptr self, add_ptr add)
{
  return add_count_minterm(self->dd, add, self->minterm_state_frozen_input_vars.count);
}

// ---- Values and printing ------------------------------------------------------------

node_ptr BddEnc_assign_symbols(BddEnc_ptr self, bdd_ptr bdd, NodeList_ptr symbols, bool onlyRequiredSymbs,
                               bdd_ptr *resultBdd)
{
  DDMgr_ptr dd = self->dd;
  NodeMgr_ptr nodes = nodes_of(self);
  TamrixEnv_ptr env = bdd_enc_env(self);
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  // A cube (every state picked for printing is one) is its own sparsest
  // satisfying cube.
  Held sparse(dd, is_cube(dd, bdd) ? bdd_dup(bdd) : bdd_get_one_sparse_sat(dd, bdd));
  const CubeValues values(dd, sparse.get());
  Held support(dd, nullptr);
  // The support is that of the chosen cube, not of the whole BDD, so symbols left free by this one
  // cube are dropped. Without the flag the holder stays empty and is never read.
  if (onlyRequiredSymbs) {
    Held assignment(dd, bdd_to_add(dd, sparse.get()));
    support.reset(add_support(dd, assignment.get()));
  }
  // The conjunction of the equalities is built only when asked for; a null resultBdd leaves the
  // holder empty.
  Held out(dd, resultBdd != nullptr ? bdd_true(dd) : nullptr);
  std::vector<node_ptr> equalities;
  equalities.reserve(NodeList_get_length(symbols));
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr s = NodeList_get_elem_at(symbols, it);
    SymbType_ptr type = symbol_type(self, s);
    // Symbols without a Boolean encoding have no ADD to read, so they get no entry in the chain.
    if (!bdd_enc_is_booleanizable(self, s, false)) continue;
    if (onlyRequiredSymbs && !BddEnc_is_var_in_cube(self, s, support.get())) continue;
    ArrayHeld value(dd, BddEnc_expr_to_addarray(self, s, nullptr));
    node_ptr v = nullptr;
    if (type != nullptr && SymbType_is_word(type)) {
      const int width = AddArray_get_size(value.get());
      WordNumberValue w = 0;
      // The last element is the most significant bit. For width 3 with elements 2, 1, 0 reading
      // TRUE, TRUE, FALSE, w goes 1, 3, 6.
      for (int i = width; i-- > 0;) {
        if (width > 1) w <<= 1;
        if (node_get_type(leaf_under(self, values, AddArray_get_n(value.get(), i))) == TRUE) w += 1;
      }
      WordNumber_ptr number = WordNumberMgr_integer_to_word_number(words, w, width);
      // Both the number and its node come from managers that share equal values, which lets the
      // changes-only printing compare values by pointer.
      v = NodeMgr_find_node(nodes, SymbType_is_signed_word(type) ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                            reinterpret_cast<node_ptr>(number), nullptr);
    } else {
      // A value that is not a word is encoded in a single ADD, whose leaf is already the value's
      // node.
      v = leaf_under(self, values, AddArray_get_add(value.get()));
    }
    node_ptr eq = NodeMgr_find_node(nodes, EQUAL, s, v);
    (void)TypeChecker_is_expression_wellformed(self->type_checker, eq, nullptr);
    equalities.push_back(eq);
    if (resultBdd != nullptr) {
      // The equality is encoded as a whole, so for a scalar it can fix more bits than the sparse
      // cube does, or allow several encodings of the same value.
      Held b(dd, BddEnc_expr_to_bdd(self, eq, nullptr));
      out.reset(bdd_and(dd, out.get(), b.get()));
    }
  }
  node_ptr chain = nullptr;
  // Built from the back so that the head is the first symbol. New cells are made on purpose
  // instead of shared ones, because the caller frees them.
  for (size_t k = equalities.size(); k-- > 0;) chain = NodeMgr_new_node(nodes, AND, equalities[k], chain);
  // The caller receives the reference and must free it.
  if (resultBdd != nullptr) *resultBdd = out.take();
  return chain;
}

// Pushes a context with an empty table, so the first set printed in it shows all its values even
// with changes_only. The list is not copied.
void BddEnc_print_bdd_begin(BddEnc_ptr self, NodeList_ptr symbols, bool changes_only)
{
  BddEncPrintInfo_ptr info = new BddEncPrintInfo;
  info->hash = new_assoc();
  info->symbols = symbols;
  info->changes_only = changes_only;
  info->next = self->print_stack;
  self->print_stack = info;
}

void BddEnc_print_bdd_end(BddEnc_ptr self)
{
  BddEncPrintInfo_ptr info = self->print_stack;
  // An extra call with an empty stack is harmless, but a missing one leaves the wrong context on
  // top.
  if (info == nullptr) return;
  // The stack is unlinked before the context is deleted. The symbol list is left to its owner.
  self->print_stack = info->next;
  free_assoc(info->hash);
  delete info;
}

// Prints one satisfying assignment of the BDD over the symbols of the innermost context and
// returns how many lines or callbacks were issued. FALSE has no assignment and is printed as such,
// with 0 returned and no need for a context.
int BddEnc_print_bdd(BddEnc_ptr self, bdd_ptr bdd, BddEncPrintFun p_fun, OStream_ptr stream, void *arg)
{
  DDMgr_ptr dd = self->dd;
  if (bdd_is_false(dd, bdd)) {
    OStream_printf(stream, "FALSE\n");
    return 0;
  }
  BddEncPrintInfo_ptr info = self->print_stack;
  if (info == nullptr) ErrorMgr_internal_error(errors_of(self), "BddEnc_print_bdd: no print context");
  NodeMgr_ptr nodes = nodes_of(self);
  node_ptr chain = BddEnc_assign_symbols(self, bdd, info->symbols, false, nullptr);
  // The chain is released even if the callback or the printer leaves the function by an error.
  struct FreeChain {
    NodeMgr_ptr nodes;
    node_ptr chain;
    ~FreeChain() { free_list(nodes, chain); }
  } hold{nodes, chain};
  MasterPrinter_ptr printer = printer_of(self);
  int count = 0;
  for (node_ptr l = chain; l != nullptr; l = cdr(l)) {
    node_ptr symbol = car(car(l)), value = cdr(car(l));
    if (info->changes_only) {
      // If the last value of x was 3, another x = 3 is skipped and not counted. The table is
      // updated only on a change, so it holds the value last shown.
      if (find_assoc(info->hash, symbol) == value) continue;
      insert_assoc(info->hash, symbol, value);
    }
    if (p_fun != nullptr) p_fun(self, stream, symbol, value, arg);
    else OStream_nprintf(stream, printer, "%N = %N\n", symbol, value);
    ++count;
  }
  return count;
}

void BddEnc_print_set_of_states(BddEnc_ptr self, bdd_ptr states, bool changes_only, bool show_defines,
                                BddEncPrintFun p_fun, OStream_ptr stream, void *arg)
{
  // The mask for all variables also takes in inputs, so the filter is what keeps the list to
  // symbols fit for a state. The holder must outlive the printing, which borrows the list.
  ListHolder symbols(print_symbols(self, show_defines ? (STT_VAR | STT_DEFINE) : STT_VAR, SymbTable_iter_filter_sf_symbols));
  print_minterms(self, states, "states", BddEnc_count_states_of_bdd(self, states), BddEnc_pick_all_terms_states,
                 symbols.list, changes_only, "------- State %4.d ------\n", p_fun, stream, arg);
}

void BddEnc_print_set_of_inputs(BddEnc_ptr self, bdd_ptr inputs, bool changes_only, BddEncPrintFun p_fun,
                                OStream_ptr stream, void *arg)
{
  // The mask alone selects the input variables, so no filter is needed.
  ListHolder symbols(print_symbols(self, STT_INPUT_VAR, nullptr));
  print_minterms(self, inputs, "inputs", BddEnc_count_inputs_of_bdd(self, inputs), BddEnc_pick_all_terms_inputs,
                 symbols.list, changes_only, "------- Input %4.d ------\n", p_fun, stream, arg);
}

void BddEnc_print_set_of_state_input_pairs(BddEnc_ptr self, bdd_ptr state_input_pairs, bool changes_only,
                                           BddEncPrintFun p_fun, OStream_ptr stream, void *arg)
{
  DDMgr_ptr dd = self->dd;
  const double count = BddEnc_get_minterms_of_bdd(self, state_input_pairs);
  // As in print_minterms, the limit is checked before the cast to int and before anything is
  // picked.
  if (count > kPrintLimit) {
    StreamMgr_print_error(streams_of(self), "\nwarning: the %s are more than 2^16: they will not be printed\n",
                          "transitions");
    return;
  }
  const int n = static_cast<int>(count);
  std::vector<bdd_ptr> pairs(static_cast<size_t>(n), nullptr);
  if (n > 0 && BddEnc_pick_all_terms_states_inputs(self, state_input_pairs, pairs.data(), n)) return;
  // Frees the pairs not yet printed if the printing is cut short.
  struct Release {
    DDMgr_ptr dd;
    std::vector<bdd_ptr> *pairs;
    ~Release()
    {
      for (bdd_ptr t : *pairs)
        if (t != nullptr) bdd_free(dd, t);
    }
  } release{dd, &pairs};
  ListHolder state_symbols(print_symbols(self, STT_STATE_VAR | STT_FROZEN_VAR, nullptr));
  ListHolder input_symbols(print_symbols(self, STT_INPUT_VAR, nullptr));
  OStream_inc_indent_size(stream);
  // The state context stays open across the loop, so with changes_only a pair shows only state
  // values that differ from the earlier pairs.
  BddEnc_print_bdd_begin(self, state_symbols.list, changes_only);
  for (int k = 0; k < n; ++k) {
    OStream_printf(stream, "------- State-Input Pair %4.d ------\n", k + 1);
    (void)BddEnc_print_bdd(self, pairs[static_cast<size_t>(k)], p_fun, stream, arg);
    OStream_inc_indent_size(stream);
    // Pushed on top of the state context and popped before the next pair, which makes the state
    // context current again. Its table is new each time, so the inputs of each pair are printed in
    // full.
    BddEnc_print_bdd_begin(self, input_symbols.list, changes_only);
    (void)BddEnc_print_bdd(self, pairs[static_cast<size_t>(k)], p_fun, stream, arg);
    BddEnc_print_bdd_end(self);
    OStream_dec_indent_size(stream);
    bdd_free(dd, pairs[static_cast<size_t>(k)]);
    pairs[static_cast<size_t>(k)] = nullptr;
  }
  OStream_printf(stream, "-------------------------\n");
  OStream_dec_indent_size(stream);
  BddEnc_print_bdd_end(self);
}

// Covers the set by partial assignments, one per line: each round prints one, then removes it from
// what is left. A line lists only the symbols that its cube constrains.
void BddEnc_print_set_of_trans_models(BddEnc_ptr self, bdd_ptr trans, OStream_ptr stream)
{
  DDMgr_ptr dd = self->dd;
  if (bdd_is_false(dd, trans)) {
    OStream_printf(stream, "-- The BDD is the constant 0\n");
    return;
  }
  SymbTable_ptr st = bdd_enc_symb_table(self);
  NodeMgr_ptr nodes = nodes_of(self);
  // Without a default class (no model was flattened) no symbol is read.
  array_t *names = SymbTable_get_default_layers_class_name(st) != nullptr ? SymbTable_get_class_layer_names(st, nullptr)
                                                                          : nullptr;
  ListHolder symbols(names != nullptr ? SymbTable_get_layers_sf_i_vars(st, names) : NodeList_create());
  std::vector<node_ptr> nexts;
  // The NEXT names are gathered first and appended afterwards, so the list does not grow while it
  // is being walked.
  for (ListIter_ptr it = NodeList_get_first_iter(symbols.list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(symbols.list, it);
    if (SymbTable_is_symbol_state_var(st, v)) nexts.push_back(NodeMgr_find_node(nodes, NEXT, v, nullptr));
  }
  for (node_ptr n : nexts) NodeList_append(symbols.list, n);
  MasterPrinter_ptr printer = printer_of(self);
  Held rest(dd, bdd_dup(trans));
  while (!bdd_is_false(dd, rest.get())) {
    bdd_ptr conj = nullptr;
    // With an empty symbol list conj is TRUE, so the remainder becomes FALSE below and the loop
    // ends after one empty line.
    node_ptr chain = BddEnc_assign_symbols(self, rest.get(), symbols.list, true, &conj);
    // Takes over the reference returned through conj, which is still needed for the negation
    // below.
    Held hold_conj(dd, conj);
    for (node_ptr l = chain; l != nullptr; l = cdr(l)) {
      OStream_nprintf(stream, printer, "%N = %N\t", car(car(l)), cdr(car(l)));
    }
    free_list(nodes, chain);
    OStream_printf(stream, "\n");
    Held other(dd, bdd_not(dd, conj));
    // Removing the whole conjunction, not just the sparse cube behind it, keeps other encodings of
    // the same values from being printed again.
    rest.reset(bdd_and(dd, rest.get(), other.get()));
  }
}

// Returns an array with one list per prime implicant, each made of COLON pairs of symbol and
// value. The caller owns the array and the list cells in it.
array_t *BddEnc_ComputePrimeImplicants(BddEnc_ptr self, const array_t *layer_names, bdd_ptr formula)
{
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = bdd_enc_symb_table(self);
  NodeMgr_ptr nodes = nodes_of(self);
  array_t *names = const_cast<array_t *>(layer_names);
  ListHolder symbols(SymbTable_get_layers_sf_i_symbols(st, names));
  {
    ListHolder sf(SymbTable_get_layers_sf_symbols(st, names));
    ListHolder in(SymbTable_get_layers_i_symbols(st, names));
    for (NodeList_ptr part : {sf.list, in.list}) {
      for (ListIter_ptr it = NodeList_get_first_iter(part); !ListIter_is_end(it); it = ListIter_get_next(it))
        NodeList_append(symbols.list, NodeList_get_elem_at(part, it));
    }
  }
  // Encodings that stand for no value are cut away first, so the primes are computed over valid
  // assignments only.
  Held masked(dd, BddEnc_apply_state_frozen_input_vars_mask_bdd(self, formula));
  array_t *primes = bdd_compute_primes(dd, masked.get());
  array_t *result = array_do_alloc(sizeof(node_ptr), array_size(primes));
  // The primes are owned here and used only for reading values, so they are freed with their array
  // on each way out.
  struct Release {
    DDMgr_ptr dd;
    array_t *primes;
    ~Release()
    {
      for (int i = 0; i < array_size(primes); ++i) bdd_free(dd, array_fetch(bdd_ptr, primes, i));
      array_free(primes);
    }
  } release{dd, primes};
  // An error (a word symbol) leaves nothing behind: the lists built so far
  // and the array go with it.
  struct Result {
    NodeMgr_ptr nodes;
    array_t *array;
    // The list in progress is not yet in the array, so it is tracked apart to be freed too if an
    // error strikes midway.
    node_ptr building = nullptr;
    ~Result()
    {
      if (array == nullptr) return;
      free_list(nodes, building);
      for (int i = 0; i < array_size(array); ++i) free_list(nodes, array_fetch(node_ptr, array, i));
      array_free(array);
    }
  } held_result{nodes, result};
  for (int i = 0; i < array_size(primes); ++i) {
    bdd_ptr prime_bdd = array_fetch(bdd_ptr, primes, i);
    const CubeValues prime_values(dd, prime_bdd);
    Held prime(dd, bdd_to_add(dd, prime_bdd));
    // The support limits the list to symbols the prime mentions; the others are irrelevant to it
    // and get no pair.
    Held support(dd, add_support(dd, prime.get()));
    node_ptr list = nullptr;
    for (ListIter_ptr it = NodeList_get_first_iter(symbols.list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      node_ptr s = NodeList_get_elem_at(symbols.list, it);
      if (!BddEnc_is_var_in_cube(self, s, support.get())) continue;
      SymbType_ptr type = symbol_type(self, s);
      if (type != nullptr && SymbType_is_word(type)) {
        ErrorMgr_internal_error(errors_of(self), "BddEnc_ComputePrimeImplicants: words not yet handled\n");
      }
      ArrayHeld value(dd, BddEnc_expr_to_addarray(self, s, nullptr));
      node_ptr v = leaf_under(self, prime_values, AddArray_get_add(value.get()));
      // Pairs are put in front, so a list runs against the order of the symbols. The COLON nodes
      // are shared, the list cells are new.
      list = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, COLON, s, v), list);
      held_result.building = list;
    }
    array_insert_last(node_ptr, result, list);
    // From here on the array holds the list. Forgetting it keeps it from being freed twice if a
    // later prime fails.
    held_result.building = nullptr;
  }
  // Success: clearing the pointer disarms the clean-up, and the array passes to the caller.
  held_result.array = nullptr;
  return result;
}

// ---- Dumps --------------------------------------------------------------------------

int BddEnc_dump_expr(BddEnc_ptr self, node_ptr expr, const char *label, int format, FILE *outfile)
{
  DDMgr_ptr dd = self->dd;
  StreamMgr_ptr streams = streams_of(self);
  node_ptr flat = Compile_FlattenSexp(bdd_enc_symb_table(self), expr, nullptr);
  SymbType_ptr type = TypeChecker_get_expression_type(self->type_checker, flat, nullptr);
  if (type == nullptr || SymbType_is_error(type)) {
    StreamMgr_print_error(streams, "Type of expression is not correct\n");
    return 1;
  }
  if (SymbType_is_real(type) || SymbType_is_continuous(type) || SymbType_is_string(type) || SymbType_is_statement(type)) {
    StreamMgr_print_error(streams, "Type of expression is not supported\n");
    return 1;
  }
  ArrayHeld value(dd, BddEnc_expr_to_addarray(self, flat, nullptr));
  const int m = AddArray_get_size(value.get());
  std::vector<std::string> labels;
  // A single function keeps the plain label; several, as for the bits of a word, are told apart by
  // their position in the array.
  if (m == 1) {
    labels.emplace_back(label);
  } else {
    const int width = static_cast<int>(std::floor(std::log10(static_cast<double>(m))));
    // The 9 spare bytes hold the brackets, the terminator and any digit beyond width, which is a
    // minimum for the printed index and not a maximum.
    const size_t size = std::strlen(label) + static_cast<size_t>(width) + 9;
    std::vector<char> buf(size);
    for (int i = 0; i < m; ++i) {
      SNPRINTF_CHECK(std::snprintf(buf.data(), size, "%s[%0*d]", label, width, i), size);
      labels.emplace_back(buf.data());
    }
  }
  // Collected only after labels is complete: growing that vector can move its strings and would
  // leave earlier c_str pointers dangling.
  std::vector<const char *> onames;
  for (const std::string &l : labels) onames.push_back(l.c_str());
  switch (format) {
    case 1: return BddEnc_dump_addarray_dot(self, value.get(), onames.data(), outfile);
    case 2: return BddEnc_dump_addarray_davinci(self, value.get(), onames.data(), outfile);
    default: ErrorMgr_internal_error(errors_of(self), "Unknown format");
  }
}

int BddEnc_dump_addarray_dot(BddEnc_ptr self, AddArray_ptr addarray, const char **labels, FILE *outfile)
{
  return dump_addarray(self, addarray, labels, outfile, true);
}

int BddEnc_dump_addarray_davinci(BddEnc_ptr self, AddArray_ptr addarray, const char **labels, FILE *outfile)
{
  return dump_addarray(self, addarray, labels, outfile, false);
}
