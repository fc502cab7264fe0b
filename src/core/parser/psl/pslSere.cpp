// SERE rewriting: counted stars unrolled, stars and plus repetitions turned
// into disjunctions and "holes" (until and eventually placeholders), suffix
// implications, "&", "&&" and fusion removed and disjunctions distributed,
// repeated to a fixpoint, then chains translated into next-time formulas.
#include "core/parser/psl/pslSere.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/parser/psl/pslLimits.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A null node matches no operator, so callers can test e->left or e->right without a null check
// first.
inline bool is(PslNode_ptr e, int op) { return e != nullptr && e->type == op; }

NodeMgr_ptr nodes_of(TamrixEnv_ptr env)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}

ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env)
{
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

// Work budget of one PslNode_remove_sere call. Distributing disjunctions
// and unrolling repetitions can grow a property exponentially, and the
// rewriting keeps no memo, so every node built is counted.
long rewrite_steps = 0;
// Counting is on only while a BudgetScope lives. The exported steps called on their own build
// nodes without a limit.
bool rewrite_bounded = false;

// Opens the budget for one PslNode_remove_sere call: the constructor starts again from zero and
// the destructor switches counting off on any way out of the scope.
struct BudgetScope {
  BudgetScope()
  {
    rewrite_steps = 0;
    rewrite_bounded = true;
  }
  ~BudgetScope() { rewrite_bounded = false; }
};

// Builds the nodes of the rewriting and charges one step per call, whether or not an equal node
// already exists. Constants from psl_node_make_true and psl_node_make_false do not pass through
// here and are not charged.
PslNode_ptr mk(TamrixEnv_ptr env, int op, PslNode_ptr l, PslNode_ptr r)
{
  if (rewrite_bounded && ++rewrite_steps > PSL_MAX_REWRITE_STEPS) {
    // Counting is switched off before the error goes out, so nodes built afterwards cannot raise
    // the same error again.
    rewrite_bounded = false;
    ErrorMgr_rpterr(errmgr_of(env),
                    "PSL property too large: rewriting its SEREs takes more than %ld "
                    "steps.",
                    (long)PSL_MAX_REWRITE_STEPS);
  }
  return psl_new_node(nodes_of(env), (PslOp)op, l, r);
}

// Returns e itself when both children kept their identity. That costs no budget, and callers rely
// on it: they compare pointers, as in l1 == l, to learn whether a subtree was rewritten.
PslNode_ptr rebuild(TamrixEnv_ptr env, PslNode_ptr e, PslNode_ptr l, PslNode_ptr r)
{
  if (l == e->left && r == e->right) return e;
  return mk(env, e->type, l, r);
}

// Nodes whose children are not rewritten: null, leaves and names.
bool is_atomic(PslNode_ptr e)
{
  return e == nullptr || psl_node_is_leaf(e) || psl_node_is_id(e);
}

// Braces play two roles. Around something that is not a SERE they make an element of a chain;
// around a SERE they are mere grouping, which the walks below look through.
bool is_element(PslNode_ptr e)
{
  return is(e, PSL_SERE_BLOCK) && !psl_node_is_sere(e->left);
}

// Takes off the braces of an element as well as grouping braces, so the result may be a bare
// formula that the chain tests no longer accept as an element.
PslNode_ptr strip_blocks(PslNode_ptr e)
{
  while (is(e, PSL_SERE_BLOCK)) e = e->left;
  return e;
}

// The formula inside an element; any other node comes back as it is.
PslNode_ptr content(PslNode_ptr e) { return is_element(e) ? e->left : e; }

PslNode_ptr block(TamrixEnv_ptr env, PslNode_ptr e)
{
  return mk(env, PSL_SERE_BLOCK, e, nullptr);
}

PslNode_ptr seq(TamrixEnv_ptr env, PslNode_ptr l, PslNode_ptr r)
{
  return mk(env, PSL_SERE_SEQUENCE, l, r);
}

// A compound has two levels: a PSL_SERE_COMBINE whose left child is the operator node holding both
// operands, and whose right child is null. compound_inner gives back the operator node.
PslNode_ptr compound(TamrixEnv_ptr env, int op, PslNode_ptr l, PslNode_ptr r)
{
  return mk(env, PSL_SERE_COMBINE, mk(env, op, l, r), nullptr);
}

// One or more cycles of anything / of p, filled later with the continuation.
PslNode_ptr hole_any(TamrixEnv_ptr env)
{
  return block(env, mk(env, PSL_OP_EVENTUALLY_S, nullptr, nullptr));
}

// p stands on both sides of the until. The left one holds while waiting, and
// psl_node_insert_inside_holes joins the continuation to the right one. So {a[+];b} becomes a U (a
// & X b): at least one cycle of a, with b in the cycle after the last of them.
PslNode_ptr hole_until(TamrixEnv_ptr env, PslNode_ptr p)
{
  return block(env, mk(env, PSL_OP_UNTIL_S, p, p));
}

bool is_concat(PslNode_ptr e) { return psl_node_sere_is_concat(e); }
bool is_fusion(PslNode_ptr e) { return psl_node_sere_is_fusion(e); }

// Contents that can reach past the current cycle. The conjunction and fusion steps join elements
// within one cycle, so the holes-free tests turn these away.
bool is_hole_content(PslNode_ptr c)
{
  return is(c, PSL_OP_UNTIL_S) || is(c, PSL_OP_X_S) || is(c, PSL_OP_EVENTUALLY_S);
}

// Chain test shared by the two concatenation-or-fusion tests.
bool chain_test(PslNode_ptr s, bool holes_allowed)
{
  // Only left operands recurse; right operands are followed by the loop. Unrolled repetitions nest
  // to the right, so a long chain does not use up the stack here.
  for (;;) {
    if (s == nullptr) return false;
    // Grouping braces have to be passed before the element test, since a block around a SERE is
    // not itself an element.
    if (is(s, PSL_SERE_BLOCK) && psl_node_is_sere(s->left)) {
      s = s->left;
      continue;
    }
    if (is_element(s)) return holes_allowed || !is_hole_content(s->left);
    if (is(s, PSL_SERE_SEQUENCE) || is(s, PSL_SERE_FUSE)) {
      if (!chain_test(s->left, holes_allowed)) return false;
      s = s->right;
      continue;
    }
    return false;
  }
}

// The operands of a compound SERE, braces looked through.
PslNode_ptr compound_inner(PslNode_ptr s) { return strip_blocks(s)->left; }

// Does not return, so the unrolling loops after its callers' limit checks are not entered with a
// count above PSL_MAX_UNROLL.
[[noreturn]] void report_count(TamrixEnv_ptr env, PslNode_ptr expr, int value)
{
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  StreamMgr_nprint_error(streams, printer, "Error in: %N\n", expr);
  ErrorMgr_error_invalid_numeric_value(errmgr_of(env), value,
                                       "Repetition counts above " PSL_MAX_UNROLL_TEXT
                                       " are not supported.");
}

}  // namespace

// ---- Size of the unrolled automaton ------------------------------------------

namespace {

// -1 stands for a missing or non-numeric count, which repeat_size reads as no bound. Negative
// numbers are raised to 0 so that they cannot be mistaken for that marker.
double count_of(PslNode_ptr n)
{
  return is(n, NUMBER) ? std::max(0, psl_node_number_get_value(n)) : -1.0;
}

// The copies a repetition of an operand of `size` states unrolls into, as
// the translators build them: r[*n] n copies, r[*lo:hi] hi copies (lo and a
// starred one without hi), b[->n] n and b[=n] n + 1 states, a range of
// goto or equal counts one such chain for every count in it.
double repeat_size(PslNode_ptr e, double size)
{
  // All of this is done in double, so huge counts cannot overflow an integer. With an operand of
  // size 2, r[*3] gives 3 * 2 + 1 = 7, and r[*3:] without a high bound gives (3 + 1) * 2 + 1 = 9.
  const int rop = psl_node_sere_repeated_get_op(e);
  PslNode_ptr c = psl_node_sere_repeated_get_count(e);
  if (c == nullptr) return size + 1;
  double lo = 1, hi = 1;
  if (is(c, NUMBER)) {
    lo = hi = count_of(c);
  } else if (psl_node_is_range(c)) {
    lo = count_of(psl_node_range_get_low(c));
    hi = count_of(psl_node_range_get_high(c));
    if (lo < 0) lo = 0;
    // A high bound without a number arrives as -1 and is below any lo, so this one test also
    // catches a range whose bounds are reversed.
    if (hi < lo) hi = -1;  // unbounded: lo copies and a star
  }
  // The operand's size plays no part in this branch. For counts 2 to 4 the chains have 3, 4 and 5
  // states: 3 * (3 + 1) + 1 = 13 with the extra one. An open range costs lo + 2.
  if (rop == PSL_REP_GOTO || rop == PSL_REP_EQUAL) {
    if (hi < 0) return lo + 2;
    // sum of k + 1 for k in lo..hi
    return (hi - lo + 1) * ((lo + hi) / 2 + 1) + 1;
  }
  if (hi < 0) return (lo + 1) * size + 1;
  return hi * size + 1;
}

}  // namespace

double psl_node_expansion_estimate(PslNode_ptr root)
{
  if (root == nullptr) return 0;
  // Iterative post-order over the shared nodes: a property may be nested
  // deeper than the stack allows, and the estimate runs before any guard.
  std::unordered_map<PslNode_ptr, double> size;
  // The flag tells the two visits of a node apart: false on the way down, true once its children
  // have been pushed above it.
  std::vector<std::pair<PslNode_ptr, bool>> todo{{root, false}};
  // Lists the children that contribute states. A repetition offers just its operand, found one
  // level further down, because its count is a factor and not something to add.
  auto kids = [](PslNode_ptr n, PslNode_ptr out[2]) {
    out[0] = out[1] = nullptr;
    if (psl_node_is_leaf(n)) return;
    if (n->type == PSL_SERE_REPEAT) {
      if (n->left != nullptr) out[0] = n->left->left;  // the count is no state
      return;
    }
    out[0] = n->left;
    out[1] = n->right;
  };
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    // A shared node can be pushed by several parents before it gets a size; later pops of it end
    // here. This keeps the work linear in the distinct nodes, although each parent still adds the
    // node's full size.
    if (size.count(n) != 0) continue;
    PslNode_ptr k[2];
    kids(n, k);
    if (!expanded) {
      // The node goes back below its children, so they are popped and sized first. That is why
      // size.at(c) finds an entry on the second visit.
      todo.push_back({n, true});
      for (PslNode_ptr c : k)
        if (c != nullptr && size.count(c) == 0) todo.push_back({c, false});
      continue;
    }
    double s = 0;
    for (PslNode_ptr c : k)
      if (c != nullptr) s += size.at(c);
    // Leaves count 1, a repetition scales its operand, and any other operator is just the sum of
    // its children. With leaves a and b, {a;b}[*3] has operand size 2 and comes to 7.
    if (psl_node_is_leaf(n)) s = 1;
    else if (n->type == PSL_SERE_REPEAT) s = repeat_size(n, s);
    size[n] = s;
  }
  return size.at(root);
}

bool psl_node_check_expansion(TamrixEnv_ptr env, PslNode_ptr e, const char *who)
{
  const double states = psl_node_expansion_estimate(e);
  // An estimate exactly at the limit is still accepted.
  if (states <= PSL_MAX_EXPANSION_STATES) return true;
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  char estimate[64];
  // Infinity gets its own wording. Finite values are printed in full below 1e15 and with three
  // significant digits above, which keeps the text short enough for the buffer.
  if (std::isinf(states)) std::snprintf(estimate, sizeof(estimate), "past 1e308");
  else std::snprintf(estimate, sizeof(estimate), states < 1e15 ? "about %.0f" : "about %.3g", states);
  StreamMgr_print_error(streams,
                        "%s: the automaton of this property would have more than " PSL_MAX_EXPANSION_STATES_TEXT
                        " states (counts multiply: %s); not translated\n",
                        who, estimate);
  StreamMgr_nprint_error(streams, printer, "--- PSL expression = %N\n", e);
  return false;
}

// ---- Chain tests, equality and pruning ----------------------------------------

PslNode_ptr psl_node_sere_get_leftmost(PslNode_ptr e)
{
  while (e != nullptr && !is_element(e) && !is_atomic(e)) e = e->left;
  // Here e is the first element, an atomic node such as a bare name, or null when a left child was
  // missing.
  return e;
}

PslNode_ptr psl_node_sere_get_rightmost(PslNode_ptr e)
{
  for (;;) {
    if (e == nullptr) return nullptr;
    // A block keeps its content on the left, so it must be entered that way even though the walk
    // otherwise goes right. The leftmost walk needs no such case.
    if (is(e, PSL_SERE_BLOCK) && psl_node_is_sere(e->left)) {
      e = e->left;
      continue;
    }
    if (is_element(e) || is_atomic(e)) return e;
    e = e->right;
  }
}

bool psl_node_sere_is_concat_fusion_holes_free(PslNode_ptr e) { return chain_test(e, false); }

bool psl_node_sere_is_concat_fusion(PslNode_ptr e) { return chain_test(e, true); }

bool psl_node_sere_is_concat_holes_free(PslNode_ptr e)
{
  for (;;) {
    if (e == nullptr) return false;
    if (is(e, PSL_SERE_BLOCK) && psl_node_is_sere(e->left)) {
      return psl_node_sere_is_concat_fusion_holes_free(e);
    }
    if (is_element(e)) return !is_hole_content(e->left);
    if (is(e, PSL_SERE_SEQUENCE)) {
      if (!psl_node_sere_is_concat_holes_free(e->left)) return false;
      e = e->right;
      continue;
    }
    return false;
  }
}

bool psl_node_sere_is_disj(PslNode_ptr e) { return psl_node_sere_is_or(e); }

// Equality here is identity of shared nodes, with grouping braces ignored. Each turn peels one
// brace from one side, so {{r}} and {r} meet at the same node. Two distinct propositional nodes
// are unequal without a look at their contents.
bool psl_node_is_equal(PslNode_ptr a, PslNode_ptr b)
{
  while (a != b) {
    if (a == nullptr || b == nullptr) return false;
    if (PslNode_is_propositional(a) && PslNode_is_propositional(b)) return false;
    if (is(a, PSL_SERE_BLOCK) && !PslNode_is_propositional(a->left)) a = a->left;
    else if (is(b, PSL_SERE_BLOCK) && !PslNode_is_propositional(b->left)) b = b->left;
    else return false;
  }
  return true;
}

// The chain without its first (left_side) or last element: only the end
// along the chain's spine goes. Equal elements elsewhere are the same shared
// node and stay (pruning by equality dropped every copy of it).
static PslNode_ptr prune_end(TamrixEnv_ptr env, PslNode_ptr tree, bool left_side)
{
  // The sequence and fusion nodes passed on the way to the end element, outermost first. If it
  // stays empty the tree was a single element and the result is null, which callers must treat as
  // "nothing left".
  std::vector<PslNode_ptr> spine;
  PslNode_ptr x = tree;
  for (;;) {
    if (is(x, PSL_SERE_BLOCK) && psl_node_is_sere(x->left)) x = x->left;
    else if (is(x, PSL_SERE_SEQUENCE) || is(x, PSL_SERE_FUSE)) {
      spine.push_back(x);
      x = left_side ? x->left : x->right;
    }
    else break;
  }
  PslNode_ptr rest = nullptr;
  // Rebuilds from the innermost node outwards. Dropping the first element of (a;b);c starts with
  // b, the other operand of the inner node, and then gives b;c. Each node keeps its own operator,
  // and grouping braces on the way are not put back.
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    PslNode_ptr n = *it;
    if (rest == nullptr) rest = left_side ? n->right : n->left;
    else rest = left_side ? mk(env, n->type, rest, n->right) : mk(env, n->type, n->left, rest);
  }
  return rest;
}

// ---- Repetitions ----------------------------------------------------------------

PslNode_ptr psl_node_sere_remove_star_count(TamrixEnv_ptr env, PslNode_ptr e)
{
  // Propositional operands hold no repetition, so the descent ends at them.
  if (is_atomic(e) || psl_node_sere_is_propositional(e)) return e;
  // Other repetitions come back whole, and their operands are not searched for counted stars.
  if (psl_node_sere_is_repeated(e) && !psl_node_sere_is_star_count(e)) return e;
  // The grouping braces are dropped and the rewritten content returned bare. The tree structure
  // already fixes how operators nest.
  if (is(e, PSL_SERE_BLOCK) && psl_node_is_sere(e->left)) {
    return psl_node_sere_remove_star_count(env, e->left);
  }
  if (psl_node_sere_is_star_count(e) && is(psl_node_sere_star_get_count(e), NUMBER)) {
    const int n = psl_node_number_get_value(psl_node_sere_star_get_count(e));
    if (n > 0) {
      // The limit is checked before any copy is built, so an excessive count costs nothing.
      if (n > PSL_MAX_UNROLL) report_count(env, e, n);
      PslNode_ptr starred = psl_node_sere_star_get_starred(e);
      // A star without an operand repeats any cycle, so each of its copies is the element {true}.
      PslNode_ptr r = starred == nullptr ? block(env, psl_node_make_true(nodes_of(env)))
                                         : psl_node_sere_remove_star_count(env, starred);
      PslNode_ptr q = r;
      // Nests to the right: a[*3] becomes a;(a;a). All copies are the same shared node r, so the
      // loop adds n - 1 sequence nodes and no copies of the operand.
      for (int i = 1; i < n; ++i) q = seq(env, r, q);
      return q;
    }
  }
  PslNode_ptr count = psl_node_sere_is_star_count(e) ? psl_node_sere_star_get_count(e) : nullptr;
  // Only ranges with two numeric bounds are unrolled. One with an open end passes on to the
  // general rebuild below.
  if (count != nullptr && is(count, PSL_BOUNDS) && is(count->left, NUMBER) && is(count->right, NUMBER)) {
    // r[*lo:hi] is the union of r[*lo] ... r[*hi]; a zero low bound is
    // refused before this (the empty word has no element to unroll into).
    const int lo = psl_node_number_get_value(count->left), hi = psl_node_number_get_value(count->right);
    if (lo > 0 && hi >= lo) {
      if (hi > PSL_MAX_UNROLL) report_count(env, e, hi);
      PslNode_ptr starred = psl_node_sere_star_get_starred(e);
      PslNode_ptr r = starred == nullptr ? block(env, psl_node_make_true(nodes_of(env)))
                                         : psl_node_sere_remove_star_count(env, starred);
      PslNode_ptr q = r;
      for (int i = 1; i < lo; ++i) q = seq(env, r, q);
      PslNode_ptr u = q;
      // Each longer word is the previous one with r put in front, so words are not built afresh.
      // For a[*2:3], u starts as a;a, q grows to a;(a;a), and u ends as the union of the two.
      for (int i = lo; i < hi; ++i) {
        q = seq(env, r, q);
        u = compound(env, OR, u, q);
      }
      return u;
    }
  }
  return rebuild(env, e, psl_node_sere_remove_star_count(env, e->left),
                 psl_node_sere_remove_star_count(env, e->right));
}

PslNode_ptr psl_node_sere_remove_trailing_star(TamrixEnv_ptr env, PslNode_ptr e,
                                               bool *modified)
{
  // The flag is only ever set here, so the caller has to clear it before the call.
  if (is_atomic(e)) return e;
  if (psl_node_sere_is_star(e)) {
    *modified = true;
    return nullptr;
  }
  // When the right operand vanishes, the left one becomes the new end and is examined in turn. So
  // a;(b[*];c[*]) loses both stars and leaves a, while a sequence made only of stars gives null.
  if (is_concat(e)) {
    PslNode_ptr l = psl_node_sere_concat_get_left(e);
    PslNode_ptr r = psl_node_sere_remove_trailing_star(env, psl_node_sere_concat_get_right(e),
                                                       modified);
    if (r != nullptr) return r == psl_node_sere_concat_get_right(e) ? e : seq(env, l, r);
    return psl_node_sere_remove_trailing_star(env, l, modified);
  }
  return e;
}

// trailing_done: e is the rest of a sequence whose trailing stars were
// removed above; removing them again at every element of a long sequence
// would make the walk quadratic in its length.
static PslNode_ptr remove_star(TamrixEnv_ptr env, PslNode_ptr e, bool toplevel,
                               bool trailing_done, bool *modified);

PslNode_ptr psl_node_sere_remove_star(TamrixEnv_ptr env, PslNode_ptr e, bool toplevel,
                                      bool *modified)
{
  return remove_star(env, e, toplevel, false, modified);
}

// toplevel says that nothing follows e in the property. Only then can a non-null e come back as
// null, meaning that it may match the empty word at the end and puts no demand on the trace.
static PslNode_ptr remove_star(TamrixEnv_ptr env, PslNode_ptr e, bool toplevel,
                               bool trailing_done, bool *modified)
{
  *modified = false;
  if (is_atomic(e)) return e;
  if (toplevel && !trailing_done) {
    e = psl_node_sere_remove_trailing_star(env, e, modified);
    if (e == nullptr) return nullptr;
  }

  if (is_concat(e)) {
    PslNode_ptr l = psl_node_sere_concat_get_left(e);
    PslNode_ptr r = psl_node_sere_concat_get_right(e);
    bool dummy = false;
    // A star after l means zero repetitions or at least one: l;b[*] becomes l | (l;h), where h is
    // the hole for one or more cycles of b. Rewriting the star as a hole alone would lose the
    // empty case.
    if (psl_node_sere_is_standalone_star(r) || psl_node_is_propstar(r)) {
      PslNode_ptr l1 = psl_node_sere_remove_star(env, l, false, &dummy);
      PslNode_ptr h = psl_node_sere_is_standalone_star(r)
                          ? hole_any(env)
                          : hole_until(env, psl_node_sere_repeated_get_expr(strip_blocks(r)));
      *modified = true;
      return compound(env, OR, l1, seq(env, l1, h));
    }
    // The mirror case: b[*];r becomes r | (h;r). Once the hole is filled, b[*];c reads c | (b U (b
    // & X c)).
    if (psl_node_sere_is_standalone_star(l) || psl_node_is_propstar(l)) {
      PslNode_ptr r1 = psl_node_sere_remove_star(env, r, false, &dummy);
      PslNode_ptr h = psl_node_sere_is_standalone_star(l)
                          ? hole_any(env)
                          : hole_until(env, psl_node_sere_repeated_get_expr(strip_blocks(l)));
      *modified = true;
      return compound(env, OR, r1, seq(env, h, r1));
    }
  }

  bool cl = false, cr = false;
  PslNode_ptr res;
  if (is_concat(e) || is_fusion(e)) {
    const bool concat = is_concat(e);
    PslNode_ptr l = concat ? psl_node_sere_concat_get_left(e) : psl_node_sere_fusion_get_left(e);
    PslNode_ptr r = concat ? psl_node_sere_concat_get_right(e) : psl_node_sere_fusion_get_right(e);
    PslNode_ptr l1 = psl_node_sere_remove_star(env, l, false, &cl);
    // Only the right operand can still be at the end of the property, so only it inherits
    // toplevel. trailing_done passes through concatenations alone: the trailing-star removal does
    // not enter a fusion, whose right operand therefore still needs a pass of its own.
    PslNode_ptr r1 = remove_star(env, r, toplevel, toplevel && concat, &cr);
    if (l1 == nullptr) res = r1;
    else if (r1 == nullptr) res = l1;
    else if (l1 == l && r1 == r) res = e;
    else res = mk(env, concat ? PSL_SERE_SEQUENCE : PSL_SERE_FUSE, l1, r1);
  }
  else if (is(e, PSL_SERE_COMBINE) && e->left != nullptr) {
    PslNode_ptr inner = e->left;
    PslNode_ptr x = psl_node_sere_remove_star(env, inner->left, toplevel, &cl);
    PslNode_ptr y = psl_node_sere_remove_star(env, inner->right, toplevel, &cr);
    // At the end of the property an alternative left empty matches the empty
    // tail, so the whole union does: it goes, not just that alternative.
    if ((x == nullptr || y == nullptr) && is(inner, OR)) res = nullptr;
    else if (x == nullptr) res = y;
    else if (y == nullptr) res = x;
    else res = rebuild(env, e, rebuild(env, inner, x, y), e->right);
  }
  else {
    PslNode_ptr l = psl_node_sere_remove_star(env, e->left, toplevel, &cl);
    PslNode_ptr r = psl_node_sere_remove_star(env, e->right, toplevel, &cr);
    res = rebuild(env, e, l, r);
  }
  *modified = *modified || cl || cr;
  return res;
}

PslNode_ptr psl_node_sere_remove_trailing_plus(TamrixEnv_ptr env, PslNode_ptr e)
{
  // Follows right operands only, and hands back the same node when the end is not a standalone
  // plus, so an unchanged sequence is not rebuilt.
  if (is_concat(e)) {
    PslNode_ptr r = psl_node_sere_concat_get_right(e);
    PslNode_ptr r1 = psl_node_sere_remove_trailing_plus(env, r);
    return r1 == r ? e : seq(env, psl_node_sere_concat_get_left(e), r1);
  }
  // One or more cycles of anything at the end are satisfied by the first cycle, so {true} is
  // enough. A plus with an operand does not match here.
  if (psl_node_sere_is_standalone_plus(e)) {
    return block(env, psl_node_make_true(nodes_of(env)));
  }
  return e;
}

// trailing_done as for remove_star.
static PslNode_ptr remove_plus(TamrixEnv_ptr env, PslNode_ptr e, bool toplevel,
                               bool trailing_done);

PslNode_ptr psl_node_sere_remove_plus(TamrixEnv_ptr env, PslNode_ptr e, bool toplevel)
{
  return remove_plus(env, e, toplevel, false);
}

static PslNode_ptr remove_plus(TamrixEnv_ptr env, PslNode_ptr e, bool toplevel,
                               bool trailing_done)
{
  if (is_atomic(e)) return e;
  if (toplevel) {
    // Must come before the general plus case below. A standalone plus at the end would otherwise
    // become an eventually hole with no continuation to fill it, and its operand would stay null.
    if (is_concat(e) && !trailing_done) e = psl_node_sere_remove_trailing_plus(env, e);
    // At the end of everything one cycle of anything is just true.
    if (psl_node_sere_is_standalone_plus(e)) {
      return block(env, psl_node_make_true(nodes_of(env)));
    }
  }
  // At the end of the property p[+] also takes this path and stays p U p, which holds exactly when
  // p holds now, so an unfilled until hole does no harm.
  if (psl_node_sere_is_plus(e)) {
    if (psl_node_sere_is_standalone_plus(e)) return hole_any(env);
    return hole_until(env, psl_node_sere_repeated_get_expr(e));
  }
  if (is_concat(e) || is_fusion(e)) {
    const bool concat = is_concat(e);
    PslNode_ptr l = concat ? psl_node_sere_concat_get_left(e) : psl_node_sere_fusion_get_left(e);
    PslNode_ptr r = concat ? psl_node_sere_concat_get_right(e) : psl_node_sere_fusion_get_right(e);
    PslNode_ptr l1 = psl_node_sere_remove_plus(env, l, false);
    // As in remove_star, just the right operand keeps toplevel, and trailing_done is handed on
    // only through a concatenation.
    PslNode_ptr r1 = remove_plus(env, r, toplevel, toplevel && concat);
    if (l1 == l && r1 == r) return e;
    return mk(env, concat ? PSL_SERE_SEQUENCE : PSL_SERE_FUSE, l1, r1);
  }
  return rebuild(env, e, psl_node_sere_remove_plus(env, e->left, toplevel),
                 psl_node_sere_remove_plus(env, e->right, toplevel));
}

// ---- Suffix implications, "&", "&&" and fusion ------------------------------------

PslNode_ptr psl_node_remove_suffix_implication(TamrixEnv_ptr env, PslNode_ptr e)
{
  if (is_atomic(e) || psl_node_sere_is_propositional(e)) return e;
  // The implication turns into "premise fails, or premise joined with the consequence". The
  // overlapping form joins by fusion, so the consequence starts in the premise's last cycle; the
  // other joins by sequence, starting one cycle later: !p | (p : c) against !p | (p ; c).
  if (psl_node_is_suffix_implication(e)) {
    PslNode_ptr p = psl_node_suffix_implication_get_premise(e);
    PslNode_ptr c = psl_node_suffix_implication_get_consequence(e);
    // A plain formula is put in braces so that it can stand as an element to the right of the
    // fusion or sequence built below.
    if (!psl_node_is_sere(c)) c = block(env, c);
    c = psl_node_remove_suffix_implication(env, c);
    const int join = is(e, PSL_IMPL_OVERLAP) ? PSL_SERE_FUSE : PSL_SERE_SEQUENCE;
    return mk(env, OR, mk(env, NOT, p, nullptr), mk(env, join, p, c));
  }
  return rebuild(env, e, psl_node_remove_suffix_implication(env, e->left),
                 psl_node_remove_suffix_implication(env, e->right));
}

namespace {

// An operand is ready to be merged cycle by cycle only if its first element can be read off
// directly: one proposition, or a chain without holes, disjunctions or repetitions.
bool conjoinable(PslNode_ptr s)
{
  return psl_node_sere_is_propositional(s) || psl_node_sere_is_concat_holes_free(s);
}

// The element joining the first (or last) elements of two operands.
PslNode_ptr join_elements(TamrixEnv_ptr env, PslNode_ptr a, PslNode_ptr b)
{
  return block(env, mk(env, AND, content(a), content(b)));
}

PslNode_ptr rebuild_rewritten(TamrixEnv_ptr env, PslNode_ptr e, bool *modified,
                              PslNode_ptr (*step)(TamrixEnv_ptr, PslNode_ptr, bool *))
{
  // Each child gets its own flag because every step clears its flag on entry; with a shared one
  // the second call would wipe out the first one's result.
  bool cl = false, cr = false;
  PslNode_ptr l = step(env, e->left, &cl);
  PslNode_ptr r = step(env, e->right, &cr);
  *modified = cl || cr;
  return rebuild(env, e, l, r);
}

// The "&" and "&&" steps share their shape; match tells which.
PslNode_ptr remove_conjunction(TamrixEnv_ptr env, PslNode_ptr e, bool *modified, bool match)
{
  *modified = false;
  if (is_atomic(e)) return e;
  if (match ? (is(e, PSL_SERE_BLOCK) && PslNode_is_propositional(e->left))
            : psl_node_sere_is_propositional(e)) {
    return e;
  }
  // Recursion goes through the public functions, whose signature is also the one rebuild_rewritten
  // expects as its step.
  auto self = match ? psl_node_sere_remove_2ampersand : psl_node_sere_remove_ampersand;
  const int op = match ? PSL_OP_MATCH_AND : AND;
  if (match ? psl_node_sere_is_2ampersand(e) : psl_node_sere_is_ampersand(e)) {
    PslNode_ptr inner = compound_inner(e);
    PslNode_ptr l = inner->left;
    PslNode_ptr r = inner->right;
    if (match && (is(l, FALSE) || is(r, FALSE))) error_unreachable_code();
    const bool lp = psl_node_sere_is_propositional(l);
    const bool rp = psl_node_sere_is_propositional(r);
    // Both operands are consumed in lockstep. {a;b} & {c;d} gives (a & c) followed by the compound
    // of {b} and {d}, which the recursion at the end turns into (b & d).
    if (conjoinable(l) && conjoinable(r)) {
      PslNode_ptr lf = psl_node_sere_get_leftmost(l);
      PslNode_ptr rf = psl_node_sere_get_leftmost(r);
      PslNode_ptr x = join_elements(env, lf, rf);
      *modified = true;
      if (lp && rp) return x;
      if (match && (lp || rp)) {
        // A single cycle cannot match a longer sequence.
        return block(env, psl_node_make_false(nodes_of(env)));
      }
      // "&" lets the operands differ in length: {a;b;c} & {d} becomes (a & d);(b;c), with the rest
      // of the longer one going on alone. For "&&" the same pair has already returned false above.
      if (rp) return seq(env, x, prune_end(env, l, true));
      if (lp) return seq(env, x, prune_end(env, r, true));
      PslNode_ptr lrest = prune_end(env, l, true);
      PslNode_ptr rrest = prune_end(env, r, true);
      if (lrest == nullptr && rrest == nullptr) return x;
      // One operand ran out first. "&&" demands equal lengths and so cannot match, while "&" goes
      // on with whichever rest is left.
      if (lrest == nullptr || rrest == nullptr) {
        if (match) return block(env, psl_node_make_false(nodes_of(env)));
        return seq(env, x, lrest != nullptr ? lrest : rrest);
      }
      bool dummy = false;
      return seq(env, x, self(env, compound(env, op, lrest, rrest), &dummy));
    }
    // At least one operand still hides its first element, for example behind a nested compound, so
    // the operands are rewritten first.
    bool cl = false, cr = false;
    PslNode_ptr l1 = self(env, l, &cl);
    PslNode_ptr r1 = self(env, r, &cr);
    // No progress on either side: e stays as it is and the flag stays false. Retrying would
    // recurse forever; a later round can succeed once distribution has moved a disjunction out of
    // the operand.
    if (!cl && !cr) return e;
    bool dummy = false;
    *modified = true;
    return self(env, compound(env, op, l1, r1), &dummy);
  }
  return rebuild_rewritten(env, e, modified, self);
}

}  // namespace

PslNode_ptr psl_node_sere_remove_ampersand(TamrixEnv_ptr env, PslNode_ptr e, bool *modified)
{
  return remove_conjunction(env, e, modified, false);
}

PslNode_ptr psl_node_sere_remove_2ampersand(TamrixEnv_ptr env, PslNode_ptr e, bool *modified)
{
  return remove_conjunction(env, e, modified, true);
}

PslNode_ptr psl_node_sere_remove_fusion(TamrixEnv_ptr env, PslNode_ptr e, bool *modified)
{
  *modified = false;
  if (is_atomic(e) || psl_node_sere_is_propositional(e)) return e;
  if (is_fusion(e)) {
    PslNode_ptr l = psl_node_sere_fusion_get_left(e);
    PslNode_ptr r = psl_node_sere_fusion_get_right(e);
    // Operands with holes or disjunctions are not joined yet. They fall through to the descent
    // below, and the fusion waits for a later round of the pipeline.
    if (psl_node_sere_is_concat_fusion_holes_free(l) &&
        psl_node_sere_is_concat_fusion_holes_free(r)) {
      const bool lp = psl_node_sere_is_propositional(l);
      const bool rp = psl_node_sere_is_propositional(r);
      bool dummy = false;
      *modified = true;
      if (lp && rp) {
        return join_elements(env, psl_node_sere_get_leftmost(l), psl_node_sere_get_leftmost(r));
      }
      if (lp) {
        // Fusions inside the operand have to go first, because they decide its end element. For
        // a:(b:c) the right side becomes (b & c), and a must join that, not b alone.
        PslNode_ptr r1 = psl_node_sere_remove_fusion(env, r, &dummy);
        PslNode_ptr rf = psl_node_sere_get_leftmost(r1);
        PslNode_ptr x = join_elements(env, psl_node_sere_get_leftmost(l), rf);
        PslNode_ptr rest = prune_end(env, r1, true);
        return rest != nullptr ? seq(env, x, rest) : x;
      }
      if (rp) {
        PslNode_ptr l1 = psl_node_sere_remove_fusion(env, l, &dummy);
        PslNode_ptr ll = psl_node_sere_get_rightmost(l1);
        PslNode_ptr x = join_elements(env, ll, psl_node_sere_get_leftmost(r));
        PslNode_ptr rest = prune_end(env, l1, false);
        return rest != nullptr ? seq(env, rest, x) : x;
      }
      // The last element of the left and the first of the right share a cycle and merge into one;
      // what lies before and after is chained around it. {a;b}:{c;d} gives a;((b & c);d).
      PslNode_ptr l1 = psl_node_sere_remove_fusion(env, l, &dummy);
      PslNode_ptr r1 = psl_node_sere_remove_fusion(env, r, &dummy);
      PslNode_ptr ll = psl_node_sere_get_rightmost(l1);
      PslNode_ptr rf = psl_node_sere_get_leftmost(r1);
      PslNode_ptr x = join_elements(env, ll, rf);
      PslNode_ptr before = prune_end(env, l1, false);
      PslNode_ptr after = prune_end(env, r1, true);
      // Either rest may be null when its side came down to a single element, and then no sequence
      // node is built for it.
      PslNode_ptr res = after != nullptr ? seq(env, x, after) : x;
      return before != nullptr ? seq(env, before, res) : res;
    }
  }
  return rebuild_rewritten(env, e, modified, psl_node_sere_remove_fusion);
}

// ---- Distribution of disjunctions ------------------------------------------------

PslNode_ptr psl_node_sere_distrib_disj(TamrixEnv_ptr env, PslNode_ptr e, bool *modified)
{
  *modified = false;
  if (is_atomic(e)) return e;

  int kind = 0;  // the operator of d: a SERE code, or a compound's inner code
  PslNode_ptr l = nullptr, r = nullptr;
  // The three shapes that can be distributed over: a chain operator, a compound "&" or "&&", and a
  // plain conjunction of formulas. Anything else leaves kind at 0 and is only descended into.
  if (is(e, PSL_SERE_SEQUENCE) || is(e, PSL_SERE_FUSE)) {
    kind = e->type;
    l = e->left;
    r = e->right;
  }
  else if (is(e, PSL_SERE_COMBINE) && (is(e->left, AND) || is(e->left, PSL_OP_MATCH_AND))) {
    kind = e->left->type;
    l = e->left->left;
    r = e->left->right;
  }
  else if (is(e, AND)) {
    kind = AND;
    l = e->left;
    r = e->right;
  }
  if (kind != 0) {
    // Puts the operator back around one alternative. A plain conjunction comes back as a compound
    // too, the form the "&" step looks for.
    auto d = [&](PslNode_ptr a, PslNode_ptr b) {
      if (kind == PSL_SERE_SEQUENCE || kind == PSL_SERE_FUSE) return mk(env, kind, a, b);
      return compound(env, kind, a, b);
    };
    // One disjunction is pulled up per visit, and the new operands are not searched in the same
    // call. {a|b};{c|d} first becomes (a;{c|d}) | (b;{c|d}); the set flag brings another round,
    // which splits the right operands. The undivided operand appears in both alternatives, which
    // is where the growth comes from.
    if (psl_node_sere_is_or(l)) {
      PslNode_ptr in = compound_inner(l);
      *modified = true;
      return compound(env, OR, d(in->left, r), d(in->right, r));
    }
    if (psl_node_sere_is_or(r)) {
      PslNode_ptr in = compound_inner(r);
      *modified = true;
      return compound(env, OR, d(l, in->left), d(l, in->right));
    }
  }
  return rebuild_rewritten(env, e, modified, psl_node_sere_distrib_disj);
}

// ---- Translation into formulas ------------------------------------------------------

PslNode_ptr psl_node_insert_inside_holes(TamrixEnv_ptr env, PslNode_ptr e,
                                         PslNode_ptr to_be_inserted, bool *inserted)
{
  // With nothing to insert, holes are left as they are; this happens at the end of a chain.
  if (e == nullptr || to_be_inserted == nullptr || is_atomic(e) ||
      PslNode_is_propositional(e)) {
    return e;
  }
  if (is(e, PSL_OP_UNTIL_S)) {
    *inserted = true;
    // The continuation joins the right side of the until, so it is demanded from the cycle in
    // which the waiting ends.
    return mk(env, PSL_OP_UNTIL_S, e->left, mk(env, AND, e->right, to_be_inserted));
  }
  // Only an eventually without an operand is a hole. One that already has an operand is an
  // ordinary formula and is searched like any other node. In [+];c the continuation is X c, which
  // gives F (X c): c at least one cycle later.
  if (is(e, PSL_OP_EVENTUALLY_S) && e->left == nullptr) {
    *inserted = true;
    return mk(env, PSL_OP_EVENTUALLY_S, to_be_inserted, nullptr);
  }
  return rebuild(env, e, psl_node_insert_inside_holes(env, e->left, to_be_inserted, inserted),
                 psl_node_insert_inside_holes(env, e->right, to_be_inserted, inserted));
}

// Translates a chain from its end towards its start. phi is the formula for what follows e, seen
// from the last cycle of e, or null when nothing follows. The right operand is translated first
// and becomes part of the phi of the left one: a;(b;c) gives a & X (b & X c).
PslNode_ptr psl_node_sere_concat_fusion2ltl(TamrixEnv_ptr env, PslNode_ptr e, PslNode_ptr phi)
{
  if (e == nullptr) return nullptr;
  if (is(e, PSL_SERE_BLOCK)) return psl_node_sere_concat_fusion2ltl(env, e->left, phi);
  if (is(e, PSL_SERE_SEQUENCE)) {
    PslNode_ptr next = mk(env, PSL_OP_X_S, psl_node_sere_concat_fusion2ltl(env, e->right, phi),
                          nullptr);
    return psl_node_sere_concat_fusion2ltl(env, e->left, next);
  }
  // No next operator here, unlike in a sequence: the right operand begins in the cycle in which
  // the left one ends.
  if (is(e, PSL_SERE_FUSE)) {
    return psl_node_sere_concat_fusion2ltl(env, e->left,
                                           psl_node_sere_concat_fusion2ltl(env, e->right, phi));
  }
  // A single element is reached. If it holds a hole, phi goes inside, since the time at which the
  // element ends is not fixed; otherwise phi applies in this very cycle and is joined by a
  // conjunction.
  bool filled = false;
  PslNode_ptr f = psl_node_insert_inside_holes(env, e, phi, &filled);
  if (filled) return psl_node_sere_remove_disj(env, f);
  PslNode_ptr t = psl_node_sere_remove_disj(env, e);
  return phi == nullptr ? t : mk(env, AND, t, phi);
}

PslNode_ptr psl_node_sere_remove_disj(TamrixEnv_ptr env, PslNode_ptr e)
{
  e = strip_blocks(e);
  if (is_atomic(e) || PslNode_is_propositional(e)) return e;
  // Chains go to the translation above, which calls back here for the contents of each element.
  // The test accepts holes because by now they are part of the chains.
  if (psl_node_sere_is_concat_fusion(e)) return psl_node_sere_concat_fusion2ltl(env, e, nullptr);
  // The compound disjunction becomes a plain OR of two formulas, and the wrapping PSL_SERE_COMBINE
  // disappears.
  if (psl_node_sere_is_or(e)) {
    PslNode_ptr in = compound_inner(e);
    return mk(env, OR, psl_node_sere_remove_disj(env, in->left),
              psl_node_sere_remove_disj(env, in->right));
  }
  return rebuild(env, e, psl_node_sere_remove_disj(env, e->left),
                 psl_node_sere_remove_disj(env, e->right));
}

// ---- The pipeline ---------------------------------------------------------------------

PslNode_ptr PslNode_remove_sere(TamrixEnv_ptr env, PslNode_ptr e)
{
  BudgetScope budget;
  bool dummy = false;
  // Counted stars go first, because unrolling exposes the stars and plus repetitions inside their
  // operands to the next two steps.
  PslNode_ptr r = psl_node_sere_remove_star_count(env, e);
  r = psl_node_sere_remove_star(env, r, true, &dummy);
  r = psl_node_sere_remove_plus(env, r, true);
  // Runs once, before the loop, since the fusions and sequences it introduces are left for the
  // loop to work on.
  r = psl_node_remove_suffix_implication(env, r);
  // The steps open up work for one another: distribution moves a disjunction out of an operand,
  // and the chains left behind can then be merged by the "&", "&&" or fusion steps. Each step has
  // its own flag because it clears the one it is given.
  for (;;) {
    bool c1 = false, c2 = false, c3 = false, c4 = false, c5 = false;
    r = psl_node_sere_remove_star(env, r, true, &c1);
    r = psl_node_sere_remove_ampersand(env, r, &c2);
    r = psl_node_sere_remove_2ampersand(env, r, &c3);
    r = psl_node_sere_remove_fusion(env, r, &c4);
    r = psl_node_sere_distrib_disj(env, r, &c5);
    // Stops only after a full round in which no step reported a change. Growth along the way is
    // held in check by the step budget in mk.
    if (!(c1 || c2 || c3 || c4 || c5)) break;
  }
  return psl_node_sere_remove_disj(env, r);
}
