// BDDs and ADDs back to expressions: the direct conversion into an
// if-then-else over the encoded Boolean variables (multi-valued leaves
// optionally becoming fresh Boolean variables of a layer), and the readable
// conversion into a formula over the model's own variables, with its
// printing.
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compileDag.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc_private.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/OStream.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/assoc.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

namespace {

// These helpers look the service up in the environment on each call, which is why WffBuilder keeps
// the results in fields.
ExprMgr_ptr exprs_of(const BddEnc_ptr self) { return EXPR_MGR(TamrixEnv_get_value(bdd_enc_env(self), ENV_EXPR_MANAGER)); }
NodeMgr_ptr nodes_of(const BddEnc_ptr self)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(bdd_enc_env(self), ENV_NODE_MGR));
}
ErrorMgr_ptr errors_of(const BddEnc_ptr self) { return ERROR_MGR(TamrixEnv_get_value(bdd_enc_env(self), ENV_ERROR_MANAGER)); }
StreamMgr_ptr streams_of(const BddEnc_ptr self)
{
  return STREAM_MGR(TamrixEnv_get_value(bdd_enc_env(self), ENV_STREAM_MANAGER));
}

// The expression of a leaf: single values unchanged, a list of several
// values a choice (fresh Boolean variables of the layer, or a union).
node_ptr leaf_to_expr(BddEnc_ptr self, node_ptr leaf, SymbLayer_ptr layer, bool scalar)
{
  // A null leaf or one that is not a list passes through as it is, so constants of ordinary ADDs
  // need no wrapping.
  if (leaf == nullptr || node_get_type(leaf) != CONS) return leaf;
  if (cdr(leaf) == nullptr) return car(leaf);
  if (layer != nullptr) {
    Set_t bits = Set_MakeEmpty();
    // The choice ranges over Boolean variables returned in bits. They are new symbols, so each
    // must be declared in the layer below before the expression can be used with the symbol table.
    node_ptr choice = BoolEnc_get_values_bool_encoding(bdd_enc_bool_enc(self), leaf, &bits);
    if (!scalar) choice = ExprMgr_simplify(exprs_of(self), bdd_enc_symb_table(self), choice);
    TamrixEnv_ptr env = bdd_enc_env(self);
    SET_FOREACH(bits, it)
    {
      node_ptr bit = static_cast<node_ptr>(Set_GetMember(bits, it));
      SymbLayer_declare_state_var(layer, bit, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    }
    Set_ReleaseSet(bits);
    return choice;
  }
  NodeMgr_ptr nodes = nodes_of(self);
  node_ptr res = car(leaf);
  // Without a layer the values are folded from the left: the list (a b c) gives b UNION a first,
  // then c UNION (b UNION a).
  for (node_ptr l = cdr(leaf); l != nullptr; l = cdr(l)) res = NodeMgr_find_node(nodes, UNION, car(l), res);
  return res;
}

}  // namespace

// Each distinct node is converted once, after both its children, into an if-then-else on its
// variable's name. An ADD testing x with leaves 3 and 5 becomes ite(x, 3, 5). A null result with
// *unnamed set means that some index had no name. The caller decides whether that is an error, and
// it still owns add.
node_ptr bdd_enc_add2expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr layer, bool scalar, int *unnamed)
{
  BddEncReorderingLock lock(self);
  DDMgr_ptr dd = self->dd;
  ExprMgr_ptr exprs = exprs_of(self);
  SymbTable_ptr st = bdd_enc_symb_table(self);
  // Node identities stay valid while reordering is suspended, so the memo
  // may key on them. The walk is a post-order on an explicit stack: ADD
  // paths are as long as the number of variables.
  hash_ptr memo = new_assoc();
  // Frees the memo on every way out, including the early return for an unnamed index. It is
  // declared after the lock, so the memo is gone before reordering may resume.
  struct Release {
    hash_ptr h;
    ~Release() { free_assoc(h); }
  } release{memo};

  struct Frame {
    add_ptr f;
    bool expanded;
  };
  std::vector<Frame> frames{{add, false}};
  while (!frames.empty()) {
    // The frame is copied because push_back below may move the vector's storage. The expanded flag
    // is therefore written through frames.back() and not through fr.
    Frame fr = frames.back();
    add_ptr f = fr.f;
    // A shared node can be pushed by several parents before it is first converted. Later copies
    // find the memo filled and are dropped here.
    if (find_assoc(memo, f) != nullptr) {
      frames.pop_back();
      continue;
    }
    if (add_isleaf(f)) {
      node_ptr e = leaf_to_expr(self, add_get_leaf(dd, f), layer, scalar);
      insert_assoc(memo, f, e);
      frames.pop_back();
      continue;
    }
    add_ptr t = add_then(dd, f);
    add_ptr e = add_else(dd, f);
    // First visit: the frame stays on the stack and the children still missing go above it. The
    // then child is pushed last, so it is converted first. On the second visit both results are
    // read from the memo.
    if (!fr.expanded) {
      frames.back().expanded = true;
      if (find_assoc(memo, e) == nullptr) frames.push_back({e, false});
      if (find_assoc(memo, t) == nullptr) frames.push_back({t, false});
      continue;
    }
    frames.pop_back();
    node_ptr te = static_cast<node_ptr>(find_assoc(memo, t));
    node_ptr ee = static_cast<node_ptr>(find_assoc(memo, e));
    const int index = add_index(dd, f);
    node_ptr name = BddEnc_get_var_name_from_index(self, index);
    if (name == nullptr) {
      StreamMgr_print_error(streams_of(self), "bdd_enc_add2expr_recur: No variable associated to BDD variable %d\n",
                            index);
      if (unnamed != nullptr) *unnamed = index;
      return nullptr;
    }
    insert_assoc(memo, f, ExprMgr_ite(exprs, name, te, ee, st));
  }
  return static_cast<node_ptr>(find_assoc(memo, add));
}

node_ptr BddEnc_add_to_expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr det_layer)
{
  return bdd_enc_add2expr(self, add, det_layer, false, nullptr);
}

node_ptr BddEnc_add_to_scalar_expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr det_layer)
{
  return bdd_enc_add2expr(self, add, det_layer, true, nullptr);
}

node_ptr BddEnc_bdd_to_expr(BddEnc_ptr self, bdd_ptr bdd)
{
  add_ptr add = bdd_to_add(self->dd, bdd);
  int unnamed = -1;
  node_ptr res = bdd_enc_add2expr(self, add, nullptr, false, &unnamed);
  // The ADD is released before the index is reported, because bdd_enc_report_unnamed_index does
  // not return.
  add_free(self->dd, add);
  if (res == nullptr) bdd_enc_report_unnamed_index(self, unnamed);
  return res;
}

void bdd_enc_report_unnamed_index(BddEnc_ptr self, int index)
{
  ErrorMgr_rpterr(errors_of(self), "BDD variable %d has no variable of the encoding", index);
}

// ---- The readable conversion ----------------------------------------------

namespace {

// One reference to a BDD, released at the end of the scope.
class BddRef {
 public:
  // Takes over a reference the caller already holds and adds none. A caller that only borrows f
  // must pass bdd_dup(f), otherwise the destructor would release someone else's reference.
  BddRef(DDMgr_ptr dd, bdd_ptr f) : d_dd(dd), d_f(f) {}
  ~BddRef()
  {
    if (d_f != nullptr) bdd_free(d_dd, d_f);
  }
  BddRef(const BddRef &) = delete;
  BddRef &operator=(const BddRef &) = delete;
  // The source is emptied so that the reference is released once. Being noexcept, the move lets
  // vectors of BddRef and of Frame relocate their elements while keeping the BDD pointers valid.
  BddRef(BddRef &&o) noexcept : d_dd(o.d_dd), d_f(o.d_f) { o.d_f = nullptr; }
  bdd_ptr get() const { return d_f; }
  // The new f must carry its own reference. Calls such as s.reset(bdd_forsome(dd, s.get(), ...))
  // work because the argument is computed before the old BDD is released.
  void reset(bdd_ptr f)
  {
    if (d_f != nullptr) bdd_free(d_dd, d_f);
    d_f = f;
  }
  // Hands the reference to the caller, who must then free it.
  bdd_ptr take()
  {
    bdd_ptr f = d_f;
    d_f = nullptr;
    return f;
  }

 private:
  DDMgr_ptr d_dd;
  bdd_ptr d_f;
};

// Turns a BDD into a conjunction of literals that it forces, followed by a split on its top
// variable, and does the same for each branch. prepare() analyses one BDD, run() orders the work
// and joins the pieces, and the memo lets equal sub-BDDs share one formula. The names list is
// borrowed and must outlive the builder.
class WffBuilder {
 public:
  WffBuilder(BddEnc_ptr self, NodeList_ptr names)
      : d_self(self), d_dd(self->dd), d_names(names), d_exprs(exprs_of(self)), d_nodes(nodes_of(self)),
        d_st(bdd_enc_symb_table(self)), d_bool_enc(bdd_enc_bool_enc(self))
  {
  }
  ~WffBuilder()
  {
    // These references, taken in remember(), keep the memo's keys alive. Without them a freed
    // node's address could be reused by another BDD and find the wrong formula.
    for (bdd_ptr k : d_keys) bdd_free(d_dd, k);
  }
  WffBuilder(const WffBuilder &) = delete;
  WffBuilder &operator=(const WffBuilder &) = delete;

  // Post-order over the splits on an explicit stack: BDD paths are as long
  // as the number of variables.
  node_ptr run(bdd_ptr top)
  {
    std::vector<Frame> frames;
    frames.push_back(Frame(d_dd, bdd_dup(top)));
    while (!frames.empty()) {
      Frame &f = frames.back();
      if (!f.prepared) {
        // Either the BDD was solved since it was pushed, as happens when two parents share it, or
        // prepare() finished it without a split.
        if (known(f.b.get()) != nullptr || prepare(f)) {
          frames.pop_back();
          continue;
        }
        f.prepared = true;
        // The raw pointers stay valid while frames grows, since the references are held by
        // f.children, whose elements move along with the frame. Collecting in reverse puts child 0
        // on top of the stack.
        std::vector<bdd_ptr> todo;
        for (size_t i = f.children.size(); i-- > 0;) {
          if (known(f.children[i].get()) == nullptr) todo.push_back(f.children[i].get());
        }
        // f is not used past here: pushing may move it.
        for (bdd_ptr c : todo) frames.push_back(Frame(d_dd, bdd_dup(c)));
        continue;
      }
      // Second visit: every child is now a constant or in the memo, so known() cannot give null
      // here.
      node_ptr split;
      if (f.tests.empty()) {
        split = ExprMgr_ite(d_exprs, f.test, known(f.children[0].get()), known(f.children[1].get()), d_st);
      }
      else {
        // Starting from false makes values without a branch unsatisfiable. With tests v=a, v=b and
        // children A, B the loop builds ite(v=b, B, ite(v=a, A, FALSE)). The equalities exclude
        // each other, so their order does not change the meaning.
        split = ExprMgr_false(d_exprs);
        for (size_t i = 0; i < f.tests.size(); ++i)
          split = ExprMgr_ite(d_exprs, f.tests[i], known(f.children[i].get()), split, d_st);
      }
      // The frame's BDD equals its forced literals and the split of the rest. This must be stored
      // before the pop, which destroys f.b.
      remember(f.b.get(), ExprMgr_and(d_exprs, f.result, split));
      frames.pop_back();
    }
    return known(top);
  }

 private:
  struct Frame {
    Frame(DDMgr_ptr dd, bdd_ptr f) : b(dd, f) {}
    BddRef b;
    bool prepared = false;
    node_ptr result = nullptr;
    node_ptr test = nullptr;            // the Boolean split's name
    std::vector<node_ptr> tests;        // the enumeration split's equalities
    std::vector<BddRef> children;       // then/else, or one per equality
  };

  node_ptr known(bdd_ptr b)
  {
    // Constants are answered without the memo, so a null result has one meaning: not converted
    // yet.
    if (bdd_is_true(d_dd, b)) return ExprMgr_true(d_exprs);
    if (bdd_is_false(d_dd, b)) return ExprMgr_false(d_exprs);
    auto it = d_memo.find(b);
    return it != d_memo.end() ? it->second : nullptr;
  }

  void remember(bdd_ptr b, node_ptr e)
  {
    // A reference is taken just for a newly inserted key, so the destructor's one release per key
    // balances it.
    if (d_memo.emplace(b, e).second) d_keys.push_back(bdd_dup(b));
  }

  // The bit i of word w as a Boolean formula.
  node_ptr word_bit(node_ptr w, int i)
  {
    // The same number serves as both bounds: bit 3 of w becomes the one-bit selection w[3:3] cast
    // to Boolean.
    node_ptr at = ExprMgr_number(d_exprs, i);
    return NodeMgr_find_node(d_nodes, CAST_BOOL,
                             NodeMgr_find_node(d_nodes, BIT_SELECTION, w, NodeMgr_find_node(d_nodes, COLON, at, at)),
                             nullptr);
  }

  bool is_word_var(node_ptr v)
  {
    SymbType_ptr t = SymbTable_get_var_type(d_st, v);
    return t != nullptr && SymbType_is_word(t);
  }

  // The literal of a Boolean name (a bit of a word as its selection).
  node_ptr boolean_name(node_ptr x)
  {
    // NEXT is taken off for the lookup, since bits are known by their current name, and put back
    // around the whole selection. Bits of variables that are not words keep their own name.
    const bool next = node_get_type(x) == NEXT;
    node_ptr base = next ? car(x) : x;
    if (BoolEnc_is_var_bit(d_bool_enc, base)) {
      node_ptr w = BoolEnc_get_scalar_var_from_bit(d_bool_enc, base);
      if (is_word_var(w)) {
        node_ptr sel = word_bit(w, BoolEnc_get_index_from_bit(d_bool_enc, base));
        return next ? NodeMgr_find_node(d_nodes, NEXT, sel, nullptr) : sel;
      }
    }
    return x;
  }

  bool is_boolean(node_ptr x)
  {
    node_ptr base = node_get_type(x) == NEXT ? car(x) : x;
    if (!SymbTable_is_symbol_var(d_st, base)) return false;
    SymbType_ptr t = SymbTable_get_var_type(d_st, base);
    return t != nullptr && SymbType_is_boolean(t);
  }

  // The essential literals of S that fix whole names of the list.
  bdd_ptr whole_essentials(bdd_ptr s)
  {
    // Essentials are the literals implied by s. One bit of an enumerative variable may be forced
    // while its value is still open, and such a bit cannot be written as an equality, so only
    // names with all their bits fixed are kept. The caller owns the returned cube.
    BddRef e(d_dd, bdd_compute_essentials(d_dd, s));
    if (bdd_is_true(d_dd, e.get()) || bdd_is_false(d_dd, e.get())) return e.take();
    BddRef kept(d_dd, bdd_true(d_dd));
    BddRef sup(d_dd, bdd_support(d_dd, e.get()));
    // A one-element list reused for each name, because BddEnc_assign_symbols takes a list. It is
    // emptied again after each call.
    NodeList_ptr one = NodeList_create();
    struct ListRelease {
      NodeList_ptr l;
      ~ListRelease() { NodeList_destroy(l); }
    } release{one};
    for (ListIter_ptr it = NodeList_get_first_iter(d_names); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      if (bdd_is_true(d_dd, e.get())) break;
      node_ptr x = NodeList_get_elem_at(d_names, it);
      add_ptr sup_add = bdd_to_add(d_dd, sup.get());
      const bool in = BddEnc_is_var_in_cube(d_self, x, sup_add);
      add_free(d_dd, sup_add);
      if (!in) continue;
      NodeList_append(one, x);
      bdd_ptr c_raw = nullptr;
      // Just the cube is wanted here, so the list of assignments is freed at once.
      free_list(d_nodes, BddEnc_assign_symbols(d_self, e.get(), one, true, &c_raw));
      NodeList_remove_elem_at(one, NodeList_get_first_iter(one));
      BddRef c(d_dd, c_raw);
      BddRef c_sup(d_dd, bdd_support(d_dd, c.get()));
      // A cube of variables implies another exactly when it contains all of its variables. If the
      // name's cube reads b0 and b1 while e fixes b0 alone, b0 does not imply b0 & b1 and the name
      // is skipped.
      if (bdd_entailed(d_dd, sup.get(), c_sup.get()) == 0) continue;
      kept.reset(bdd_and(d_dd, kept.get(), c.get()));
      // The literals moved into kept leave e, and the support is recomputed to match. Later names
      // are thus tested against what remains, and the loop can stop once e is true.
      e.reset(bdd_forsome(d_dd, e.get(), c_sup.get()));
      sup.reset(bdd_support(d_dd, e.get()));
    }
    return kept.take();
  }

  // Computes the formula of f.b, or its prefix and the split to make.
  // True when the result is complete (and memoised).
  bool prepare(Frame &f)
  {
    node_ptr r = ExprMgr_true(d_exprs);
    BddRef s(d_dd, bdd_dup(f.b.get()));
    BddRef e(d_dd, whole_essentials(s.get()));
    if (!bdd_is_true(d_dd, e.get()) && !bdd_is_false(d_dd, e.get())) {
      // Each element pairs a name with its value. A Boolean name gives x or !x, and other names
      // give an equality such as v = a.
      node_ptr assigns = BddEnc_assign_symbols(d_self, e.get(), d_names, true, nullptr);
      for (node_ptr l = assigns; l != nullptr; l = cdr(l)) {
        node_ptr x = car(car(l));
        node_ptr value = cdr(car(l));
        node_ptr literal;
        if (is_boolean(x)) {
          literal = boolean_name(x);
          if (node_get_type(value) != TRUE) literal = ExprMgr_not(d_exprs, literal);
        }
        else {
          literal = ExprMgr_equal(d_exprs, x, value, d_st);
        }
        r = ExprMgr_and(d_exprs, r, literal);
      }
      free_list(d_nodes, assigns);
      BddRef cube(d_dd, bdd_support(d_dd, e.get()));
      // Since s is the cube and the rest, quantifying the cube's variables away leaves the rest:
      // for x & (y | z) the literal is x and the rest is y | z.
      s.reset(bdd_forsome(d_dd, s.get(), cube.get()));
    }
    // Nothing remains beyond the literals, so their conjunction is the whole formula.
    if (bdd_is_true(d_dd, s.get())) {
      remember(f.b.get(), r);
      return true;
    }
    if (bdd_is_false(d_dd, s.get())) {
      // Essentials of a satisfiable BDD leave a satisfiable rest.
      remember(f.b.get(), ExprMgr_false(d_exprs));
      return true;
    }
    f.result = r;

    const int index = bdd_index(d_dd, s.get());
    node_ptr name = BddEnc_get_var_name_from_index(d_self, index);
    if (name == nullptr) bdd_enc_report_unnamed_index(d_self, index);
    const bool next = node_get_type(name) == NEXT;
    node_ptr base = next ? car(name) : name;
    // A bit of an enumerative variable means little to a reader, so the split goes over the values
    // of the whole variable. Word bits and plain Booleans fall through to the two-way split.
    if (BoolEnc_is_var_bit(d_bool_enc, base)) {
      node_ptr v = BoolEnc_get_scalar_var_from_bit(d_bool_enc, base);
      if (!is_word_var(v)) {
        enumeration_split(f, s.get(), next ? NodeMgr_find_node(d_nodes, NEXT, v, nullptr) : v, v);
        return false;
      }
    }
    f.test = boolean_name(name);
    // The children belong to the uncomplemented node, so a complement on s has to be pushed into
    // both: !ite(x, t, e) is ite(x, !t, !e). Each branch of the conditional yields a new reference
    // for the child to own.
    const bool complemented = bdd_iscomplement(d_dd, s.get());
    bdd_ptr t = bdd_then(d_dd, s.get());
    bdd_ptr el = bdd_else(d_dd, s.get());
    f.children.emplace_back(d_dd, complemented ? bdd_not(d_dd, t) : bdd_dup(t));
    f.children.emplace_back(d_dd, complemented ? bdd_not(d_dd, el) : bdd_dup(el));
    return false;
  }

  // Makes one child per value that s allows. v_now may be NEXT(v) and is used in the formulas,
  // while the type is looked up under the plain v. The children no longer depend on the variable's
  // bits, so every split shrinks the problem and the conversion ends.
  void enumeration_split(Frame &f, bdd_ptr s, node_ptr v_now, node_ptr v)
  {
    add_ptr value = BddEnc_expr_to_add(d_self, v_now, nullptr);
    // The support of the variable's own ADD is the cube of the bits that encode it, which is what
    // has to be quantified below.
    add_ptr support = add_support(d_dd, value);
    BddRef cube(d_dd, add_to_bdd(d_dd, support));
    add_free(d_dd, support);
    add_free(d_dd, value);
    SymbType_ptr t = SymbTable_get_var_type(d_st, v);
    for (node_ptr l = SymbType_get_enum_type_values(t); l != nullptr; l = cdr(l)) {
      node_ptr eq = ExprMgr_equal(d_exprs, v_now, car(l), d_st);
      BddRef be(d_dd, BddEnc_expr_to_bdd(d_self, eq, nullptr));
      // Restricts s to this value and removes the bits in one operation. For values a, b, c and an
      // s saying v != a, the branch for a is false and is dropped, while b and c each get the
      // child true.
      BddRef a(d_dd, bdd_and_abstract(d_dd, s, be.get(), cube.get()));
      if (bdd_is_false(d_dd, a.get())) continue;
      // tests and children grow together, as run() pairs them by position.
      f.tests.push_back(eq);
      f.children.push_back(std::move(a));
    }
  }

  BddEnc_ptr d_self;
  DDMgr_ptr d_dd;
  NodeList_ptr d_names;
  ExprMgr_ptr d_exprs;
  NodeMgr_ptr d_nodes;
  SymbTable_ptr d_st;
  BoolEnc_ptr d_bool_enc;
  // Keys are BDD pointers, each kept referenced through d_keys.
  std::unordered_map<bdd_ptr, node_ptr> d_memo;
  std::vector<bdd_ptr> d_keys;
};

std::string printed(BddEnc_ptr self, node_ptr n)
{
  // The string from sprint_node belongs to the caller, so it is copied and then freed. A null
  // result becomes an empty string.
  char *s = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(bdd_enc_env(self), ENV_WFF_PRINTER)), n);
  std::string r = s != nullptr ? s : "";
  std::free(s);
  return r;
}

}  // namespace

// The constants return before vars is looked at, so the checks on the list apply to other BDDs
// alone. vars must hold current names without encoding bits.
node_ptr BddEnc_bdd_to_wff(BddEnc_ptr self, bdd_ptr bdd, NodeList_ptr vars)
{
  DDMgr_ptr dd = self->dd;
  ExprMgr_ptr exprs = exprs_of(self);
  if (bdd_is_false(dd, bdd)) return ExprMgr_false(exprs);
  if (bdd_is_true(dd, bdd)) return ExprMgr_true(exprs);
  SymbTable_ptr st = bdd_enc_symb_table(self);
  BoolEnc_ptr bool_enc = bdd_enc_bool_enc(self);
  NodeMgr_ptr nodes = nodes_of(self);
  NodeList_ptr names = NodeList_create();
  struct ListRelease {
    NodeList_ptr l;
    ~ListRelease() { NodeList_destroy(l); }
  } release{names};
  auto add = [&](node_ptr v) {
    NodeList_append(names, v);
    // Only state variables have a next version, so input and frozen variables enter the list once.
    if (SymbTable_is_symbol_state_var(st, v)) NodeList_append(names, NodeMgr_find_node(nodes, NEXT, v, nullptr));
  };
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (node_get_type(v) == NEXT)
      ErrorMgr_internal_error(errors_of(self), "No NEXT variables allowed here (got %s)", printed(self, v).c_str());
    if (BoolEnc_is_var_bit(bool_enc, v))
      ErrorMgr_internal_error(errors_of(self), "No bit encoding variables allowed here (got %s)",
                              printed(self, v).c_str());
    SymbType_ptr t = SymbTable_is_symbol_var(st, v) ? SymbTable_get_var_type(st, v) : nullptr;
    if (t != nullptr && SymbType_is_word(t)) {
      // A word is listed bit by bit, so that a single forced bit can become a literal even when
      // the other bits are free. A word of width 4 whose bits are state variables adds 8 names,
      // current and next.
      const int width = SymbType_get_word_width(t);
      for (int i = 0; i < width; ++i) add(BoolEnc_make_var_bit(bool_enc, v, i));
    }
    else {
      add(v);
    }
  }
  // Declared after the guard of names, so the builder is destroyed before the list it borrows.
  WffBuilder builder(self, names);
  return builder.run(bdd);
}

void BddEnc_print_bdd_wff(BddEnc_ptr self, bdd_ptr bdd, NodeList_ptr vars, bool do_sharing, bool do_indent,
                          int start_at_column, OStream_ptr out)
{
  TamrixEnv_ptr env = bdd_enc_env(self);
  node_ptr formula = BddEnc_bdd_to_wff(self, bdd, vars);
  FILE *file = OStream_get_stream(out);
  hash_ptr dag_info = nullptr;
  hash_ptr defines = nullptr;
  if (do_sharing) {
    dag_info = new_assoc();
    defines = new_assoc();
    (void)Compile_make_dag_info(env, formula, dag_info);
    // From here formula refers to shared parts through entries of defines, so that table must live
    // until both the formula and the definitions are printed.
    formula = Compile_convert_to_dag(env, bdd_enc_symb_table(self), formula, dag_info, defines);
  }
  struct DagRelease {
    TamrixEnv_ptr env;
    hash_ptr info;
    hash_ptr defs;
    ~DagRelease()
    {
      // Without sharing no tables were made and there is nothing to release.
      if (info == nullptr) return;
      Compile_destroy_dag_info(env, info, defs);
      free_assoc(info);
      free_assoc(defs);
    }
  } release{env, dag_info, defines};
  if (do_indent)
    print_node_indent_at(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_IWFF_PRINTER)), file, formula, start_at_column);
  else
    print_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), file, formula);
  std::fprintf(file, "\n");
  // The definitions follow the formula that uses them, after an empty line.
  if (do_sharing) {
    std::fprintf(file, "\n");
    Compile_write_dag_defines(env, file, defines);
  }
}

void BddEnc_print_formula_info(BddEnc_ptr self, node_ptr formula, bool print_models, bool print_formula,
                               OStream_ptr out)
{
  DDMgr_ptr dd = self->dd;
  BddRef b(dd, BddEnc_expr_to_bdd(self, formula, nullptr));
  const double models = BddEnc_get_minterms_of_bdd(self, b.get());
  // The second figure is the base-2 logarithm of the count: 8 models print as 8 (2^3).
  OStream_printf(out, "formula models: %g (2^%g)\n", models, std::log(models) / std::log(2.0));
  // Printing models takes precedence: when both flags are set, the formula is not printed.
  if (print_models) {
    BddEnc_print_set_of_trans_models(self, b.get(), out);
    return;
  }
  if (!print_formula) return;
  SymbTable_ptr st = bdd_enc_symb_table(self);
  BoolEnc_ptr bool_enc = bdd_enc_bool_enc(self);
  NodeList_ptr all = SymbTable_get_layers_sf_vars(st, BaseEnc_get_committed_layer_names(BASE_ENC(self)));
  NodeList_ptr vars = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(all); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(all, it);
    // BddEnc_bdd_to_wff raises an error on encoding bits, so they are filtered out here. The
    // variables they encode stay in the list.
    if (!BoolEnc_is_var_bit(bool_enc, v)) NodeList_append(vars, v);
  }
  NodeList_destroy(all);
  struct ListRelease {
    NodeList_ptr l;
    ~ListRelease() { NodeList_destroy(l); }
  } release{vars};
  StreamMgr_print_output(streams_of(self), "\nFORMULA = \n");
  // Sharing is on and indentation off, so the start column 0 has no effect.
  BddEnc_print_bdd_wff(self, b.get(), vars, true, false, 0, out);
}

void BddEnc_print_formula(TamrixEnv_ptr env, node_ptr expr, bool print_models, bool print_formula)
{
  BddEnc_ptr self = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  SymbTable_ptr st = bdd_enc_symb_table(self);
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, nullptr);
  // Checked before any conversion, because the rest needs a BDD and therefore a Boolean
  // expression. An expression without a type is refused in the same way.
  if (t == nullptr || !SymbType_is_boolean(t)) {
    StreamMgr_print_error(streams, "expression is not a predicate.\n");
    return;
  }
  const std::string line(70, '#');
  StreamMgr_print_output(streams, "%s\n", line.c_str());
  BddEnc_print_formula_info(self, expr, print_models, print_formula, StreamMgr_get_output_ostream(streams));
  StreamMgr_print_output(streams, "%s\n", line.c_str());
}
