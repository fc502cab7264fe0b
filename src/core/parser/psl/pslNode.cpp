// PSL trees read and built as expression nodes: access, shape tests,
// constructors, replicator value sets, identifier equality and contexts.
#include "core/parser/psl/pslNode.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Null-tolerant type check: tests built on it answer false for null, while the getters and the
// tests that read e->type directly need a node.
inline bool op_is(PslNode_ptr e, int op) { return e != nullptr && e->type == op; }

// Strips every enclosing braced-SERE node.
PslNode_ptr strip_blocks(PslNode_ptr e)
{
  while (e != nullptr && e->type == PSL_SERE_BLOCK) e = e->left;
  return e;
}

NodeMgr_ptr env_nodemgr(TamrixEnv_ptr env)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}

}  // namespace

PslNode_ptr PslNode_convert_from_node_ptr(node_ptr expr) { return expr; }
node_ptr PslNode_convert_to_node_ptr(PslNode_ptr expr) { return expr; }

PslOp psl_node_get_op(PslNode_ptr n) { return (PslOp)n->type; }
PslNode_ptr psl_node_get_left(PslNode_ptr n) { return n->left; }
PslNode_ptr psl_node_get_right(PslNode_ptr n) { return n->right; }
void psl_node_set_left(PslNode_ptr n, PslNode_ptr l) { n->left = l; }
void psl_node_set_right(PslNode_ptr n, PslNode_ptr r) { n->right = r; }
// The value is packed into the left child pointer itself by NODE_FROM_INT in psl_node_make_number;
// it is not a node and must never be followed.
int psl_node_number_get_value(PslNode_ptr e) { return NODE_TO_INT(e->left); }
PslNode_ptr psl_node_range_get_low(PslNode_ptr e) { return e->left; }
PslNode_ptr psl_node_range_get_high(PslNode_ptr e) { return e->right; }
// A case node is CASE(COLON(cond, then), next), so the condition and its branch lie one level
// below the left child. psl_node_is_case checks that the COLON is there.
PslNode_ptr psl_node_get_case_cond(PslNode_ptr e) { return e->left->left; }
PslNode_ptr psl_node_get_case_then(PslNode_ptr e) { return e->left->right; }
PslNode_ptr psl_node_get_case_next(PslNode_ptr e) { return e->right; }
PslNode_ptr psl_node_get_ite_cond(PslNode_ptr e) { return e->left->left; }
PslNode_ptr psl_node_get_ite_then(PslNode_ptr e) { return e->left->right; }
PslNode_ptr psl_node_get_ite_else(PslNode_ptr e) { return e->right; }
PslNode_ptr psl_node_cons_get_element(PslNode_ptr e) { return e->left; }
PslNode_ptr psl_node_cons_get_next(PslNode_ptr e) { return e->right; }
// A replicator is laid out as REPL(id, SETIN(range, value set)). The two getters after this one go
// through the SETIN node, which psl_node_is_replicator verifies.
PslNode_ptr psl_node_get_replicator_id(PslNode_ptr r) { return r->left; }
PslNode_ptr psl_node_get_replicator_range(PslNode_ptr r) { return r->right->left; }
PslNode_ptr psl_node_get_replicator_value_set(PslNode_ptr r) { return r->right->right; }
PslNode_ptr psl_node_repl_prop_get_replicator(PslNode_ptr e) { return e->left; }
PslNode_ptr psl_node_repl_prop_get_property(PslNode_ptr e) { return e->right; }

PslOp psl_node_get_replicator_join_op(PslNode_ptr r)
{
  // The operator that joins the instances of a replicated property: over the values 1 and 2, "all"
  // means p(1) AND p(2), "any" means p(1) OR p(2).
  if (r->type == PSL_REPL_ALL) return AND;
  if (r->type == PSL_REPL_ANY) return OR;
  error_unreachable_code();
}

PslNode_ptr psl_node_suffix_implication_get_premise(PslNode_ptr e) { return e->left->left; }
PslNode_ptr psl_node_suffix_implication_get_consequence(PslNode_ptr e) { return e->left->right; }
PslNode_ptr psl_node_extended_next_get_expr(PslNode_ptr e) { return e->left; }
PslNode_ptr psl_node_extended_next_get_when(PslNode_ptr e)
{
  return e->right == nullptr ? nullptr : e->right->left;
}
PslNode_ptr psl_node_extended_next_get_condition(PslNode_ptr e)
{
  return e->right == nullptr ? nullptr : e->right->right;
}
// A repeated SERE is PSL_SERE_REPEAT(rep(operand), count): the kind of repetition is the type of
// the left child, not of the node itself.
PslOp psl_node_sere_repeated_get_op(PslNode_ptr e) { return (PslOp)e->left->type; }
// Braces around the operand are dropped here, while psl_node_sere_star_get_starred hands back the
// operand as it stands in the tree.
PslNode_ptr psl_node_sere_repeated_get_expr(PslNode_ptr e) { return strip_blocks(e->left->left); }
PslNode_ptr psl_node_sere_repeated_get_count(PslNode_ptr e) { return e->right; }
PslNode_ptr psl_node_sere_star_get_count(PslNode_ptr e) { return e->right; }
PslNode_ptr psl_node_sere_star_get_starred(PslNode_ptr e) { return e->left->left; }
PslNode_ptr psl_node_sere_compound_get_left(PslNode_ptr e) { return e->left->left; }
PslNode_ptr psl_node_sere_compound_get_right(PslNode_ptr e) { return e->left->right; }
PslNode_ptr psl_node_sere_propositional_get_expr(PslNode_ptr e) { return strip_blocks(e->left); }

// A concatenation (fusion) itself or directly inside one pair of braces.
static PslNode_ptr sere_unblock_once(PslNode_ptr e, int op)
{
  if (e == nullptr) return nullptr;
  if (e->type == op) return e;
  // Only one pair is opened, matching psl_node_sere_is_concat and psl_node_sere_is_fusion: {a;b}
  // counts as a concatenation, {{a;b}} does not.
  if (e->type == PSL_SERE_BLOCK && op_is(e->left, op)) return e->left;
  return e;
}

PslNode_ptr psl_node_sere_concat_get_left(PslNode_ptr e)
{
  e = sere_unblock_once(e, PSL_SERE_SEQUENCE);
  return e == nullptr ? nullptr : e->left;
}
PslNode_ptr psl_node_sere_concat_get_right(PslNode_ptr e)
{
  e = sere_unblock_once(e, PSL_SERE_SEQUENCE);
  return e == nullptr ? nullptr : e->right;
}
PslNode_ptr psl_node_sere_fusion_get_left(PslNode_ptr e)
{
  e = sere_unblock_once(e, PSL_SERE_FUSE);
  return e == nullptr ? nullptr : e->left;
}
PslNode_ptr psl_node_sere_fusion_get_right(PslNode_ptr e)
{
  e = sere_unblock_once(e, PSL_SERE_FUSE);
  return e == nullptr ? nullptr : e->right;
}
// Stops at the first element that is not a concatenation, so ((a;b);c) gives a, and a null or
// non-concatenation argument is returned as it is.
PslNode_ptr psl_node_sere_concat_get_leftmost(PslNode_ptr e)
{
  while (psl_node_sere_is_concat(e)) e = psl_node_sere_concat_get_left(e);
  return e;
}
PslNode_ptr psl_node_sere_concat_get_rightmost(PslNode_ptr e)
{
  while (psl_node_sere_is_concat(e)) e = psl_node_sere_concat_get_right(e);
  return e;
}

// ---- Shape tests ------------------------------------------------------------

bool psl_node_is_true(PslNode_ptr e) { return e->type == TRUE; }
bool psl_node_is_false(PslNode_ptr e) { return e->type == FALSE; }
bool psl_node_is_number(PslNode_ptr e) { return e->type == NUMBER; }
bool psl_node_is_cons(PslNode_ptr e) { return e->type == CONS; }
bool psl_node_is_range(PslNode_ptr e) { return e->type == PSL_BOUNDS; }
bool psl_node_is_word_number(PslNode_ptr e)
{
  return e->type == NUMBER_UNSIGNED_WORD || e->type == NUMBER_SIGNED_WORD;
}
bool psl_node_is_id(PslNode_ptr e)
{
  return e->type == ATOM || e->type == DOT || e->type == ARRAY;
}
bool psl_node_is_leaf(PslNode_ptr e)
{
  if (e == nullptr) return true;
  switch (e->type) {
    // NUMBER packs its value into the left pointer and FAILURE holds a message text under its
    // COLON, so a walk that went below such nodes would follow pointers that are not nodes.
    case FALSE: case TRUE: case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP: case FAILURE:
      return true;
    default:
      return false;
  }
}
bool psl_node_is_boolean_type(PslNode_ptr e) { return op_is(e, BOOLEAN); }
bool psl_node_is_infinite(PslNode_ptr e) { return op_is(e, PSL_INFINITY); }
bool psl_node_is_sere(PslNode_ptr e)
{
  // Relies on the node codes from PSL_SERE_BLOCK to PSL_SERE_REPEAT being one run that holds only
  // SERE operators; another code placed between them would count as a SERE.
  return e != nullptr && e->type >= PSL_SERE_BLOCK && e->type <= PSL_SERE_REPEAT;
}
bool psl_node_is_serebrackets(PslNode_ptr e) { return op_is(e, PSL_SERE_BLOCK); }
bool psl_node_sere_is_repeated(PslNode_ptr e) { return op_is(e, PSL_SERE_REPEAT); }
bool psl_node_is_sere_compound_binary(PslNode_ptr e) { return op_is(e, PSL_SERE_COMBINE); }
bool psl_node_sere_is_concat(PslNode_ptr e)
{
  return op_is(e, PSL_SERE_SEQUENCE) ||
         (op_is(e, PSL_SERE_BLOCK) && op_is(e->left, PSL_SERE_SEQUENCE));
}
bool psl_node_sere_is_fusion(PslNode_ptr e)
{
  return op_is(e, PSL_SERE_FUSE) ||
         (op_is(e, PSL_SERE_BLOCK) && op_is(e->left, PSL_SERE_FUSE));
}
static bool sere_compound_is(PslNode_ptr e, int inner)
{
  // All braces go before the comparison, so {{a | b}} is recognized, in contrast to the single
  // pair accepted for concatenation and fusion.
  e = strip_blocks(e);
  return op_is(e, PSL_SERE_COMBINE) && e->left != nullptr && e->left->type == inner;
}
bool psl_node_sere_is_or(PslNode_ptr e) { return sere_compound_is(e, OR); }
bool psl_node_sere_is_ampersand(PslNode_ptr e) { return sere_compound_is(e, AND); }
bool psl_node_sere_is_2ampersand(PslNode_ptr e) { return sere_compound_is(e, PSL_OP_MATCH_AND); }
static bool sere_repeat_is(PslNode_ptr e, int rep)
{
  // Also guarantees a non-null e->left, which the standalone tests below depend on when they read
  // e->left->left.
  return op_is(e, PSL_SERE_REPEAT) && e->left != nullptr && e->left->type == rep;
}
bool psl_node_sere_is_star(PslNode_ptr e) { return sere_repeat_is(e, PSL_REP_STAR); }
bool psl_node_sere_is_plus(PslNode_ptr e) { return sere_repeat_is(e, PSL_REP_PLUS); }
bool psl_node_sere_is_stareq(PslNode_ptr e) { return sere_repeat_is(e, PSL_REP_EQUAL); }
bool psl_node_sere_is_starminusgt(PslNode_ptr e) { return sere_repeat_is(e, PSL_REP_GOTO); }
bool psl_node_sere_is_star_count(PslNode_ptr e)
{
  return psl_node_sere_is_star(e) && e->right != nullptr;
}
bool psl_node_sere_is_star_count_zero(PslNode_ptr e)
{
  // Only a literal zero count matches; a range is rejected by its type even when its bounds are 0.
  // The type check also keeps NODE_TO_INT away from a child that is a real node.
  return psl_node_sere_is_star_count(e) && e->right->type == NUMBER &&
         NODE_TO_INT(e->right->left) == 0;
}
bool psl_node_sere_is_standalone_star(PslNode_ptr e)
{
  return psl_node_sere_is_star(e) && e->left->left == nullptr;
}
bool psl_node_sere_is_standalone_plus(PslNode_ptr e)
{
  return psl_node_sere_is_plus(e) && e->left->left == nullptr;
}
bool psl_node_is_suffix_implication(PslNode_ptr e)
{
  return op_is(e, PSL_IMPL_OVERLAP) || op_is(e, PSL_IMPL_NEXT);
}
bool psl_node_is_suffix_implication_strong(PslNode_ptr e)
{
  // Strength is encoded in the right child alone: a NOT node marks the strong form, null the weak
  // one. Any other right child satisfies neither test.
  return psl_node_is_suffix_implication(e) && op_is(e->right, NOT);
}
bool psl_node_is_suffix_implication_weak(PslNode_ptr e)
{
  return psl_node_is_suffix_implication(e) && e->right == nullptr;
}
bool psl_node_is_extended_next(PslNode_ptr e)
{
  // Another range test over node codes: whatever lies between PSL_OP_NEXT_EVENT_ALL_S and
  // PSL_OP_NEXT is taken for an extended next. The two X codes are tested separately.
  return (e->type >= PSL_OP_NEXT_EVENT_ALL_S && e->type <= PSL_OP_NEXT) ||
         e->type == PSL_OP_X_S || e->type == PSL_OP_X;
}
bool psl_node_is_replicator(PslNode_ptr e)
{
  return (op_is(e, PSL_REPL_ALL) || op_is(e, PSL_REPL_ANY)) && op_is(e->right, SETIN);
}
bool psl_node_is_repl_prop(PslNode_ptr e) { return e->type == PSL_REPLICATED; }
bool psl_node_is_case(PslNode_ptr e) { return op_is(e, CASE) && op_is(e->left, COLON); }
bool psl_node_is_ite(PslNode_ptr e) { return op_is(e, PSL_COND) && op_is(e->left, COLON); }
bool psl_node_is_num_equal(PslNode_ptr a, PslNode_ptr b)
{
  return psl_node_is_number(a) && psl_node_is_number(b) &&
         psl_node_number_get_value(a) == psl_node_number_get_value(b);
}

// ---- Constructors -------------------------------------------------------------

namespace {

// While the PSL grammar runs, the nesting of every node it builds; null
// otherwise. Nodes are shared, so a property may hold one node many times:
// the depth is kept per node, computed from its children as it is made.
struct DepthTracker {
  std::unordered_map<PslNode_ptr, int> depth;
  int bound = 0;
  void (*too_deep)(int bound) = nullptr;
};
DepthTracker *depth_tracker = nullptr;

int tracked_depth(const DepthTracker &t, PslNode_ptr child)
{
  // Children that are not nodes (texts, numbers) are simply not found.
  auto it = t.depth.find(child);
  return it != t.depth.end() ? it->second : 0;
}

}  // namespace

PslNode_ptr psl_new_node(NodeMgr_ptr nodemgr, PslOp op, PslNode_ptr left,
                         PslNode_ptr right)
{
  PslNode_ptr n = NodeMgr_find_node(nodemgr, op, left, right);
  if (depth_tracker != nullptr) {
    DepthTracker &t = *depth_tracker;
    // With TRUE at depth 1, a sequence of two TRUE nodes is at 2 and braces around it at 3, so
    // under a bound of 2 the braces trigger too_deep. The children's depths are already in the
    // map, so no tree is walked.
    const int d = 1 + std::max(tracked_depth(t, left), tracked_depth(t, right));
    if (d > t.bound && t.too_deep != nullptr) t.too_deep(t.bound);
    // A node seen for the first time is inserted with 0, so the comparison below stores its depth;
    // for a shared node made again the larger value stays.
    int &stored = t.depth[n];
    if (d > stored) stored = d;
  }
  return n;
}

void psl_node_depth_tracking_begin(int bound, void (*too_deep)(int bound))
{
  // Drops a tracker left over from a run abandoned before psl_node_depth_tracking_end, which can
  // happen because too_deep does not return.
  delete depth_tracker;
  depth_tracker = new DepthTracker;
  depth_tracker->bound = bound;
  depth_tracker->too_deep = too_deep;
}

void psl_node_depth_tracking_end(void)
{
  delete depth_tracker;
  depth_tracker = nullptr;
}
PslNode_ptr psl_node_make_true(NodeMgr_ptr m) { return psl_new_node(m, TRUE, nullptr, nullptr); }
PslNode_ptr psl_node_make_false(NodeMgr_ptr m) { return psl_new_node(m, FALSE, nullptr, nullptr); }
PslNode_ptr psl_node_make_number(NodeMgr_ptr m, int value)
{
  return psl_new_node(m, NUMBER, NODE_FROM_INT(value), nullptr);
}
PslNode_ptr psl_node_make_cons(NodeMgr_ptr m, PslNode_ptr elem, PslNode_ptr next)
{
  return psl_new_node(m, CONS, elem, next);
}
PslNode_ptr psl_node_make_cons_new(NodeMgr_ptr m, PslNode_ptr elem, PslNode_ptr next)
{
  // Bypasses psl_new_node, so the cell is neither shared nor measured by the depth tracker. That
  // is what allows psl_node_cons_reverse to overwrite its right child.
  return NodeMgr_new_node(m, CONS, elem, next);
}
PslNode_ptr psl_node_make_case(NodeMgr_ptr m, PslNode_ptr cond, PslNode_ptr then,
                               PslNode_ptr next)
{
  return psl_new_node(m, CASE, psl_new_node(m, COLON, cond, then), next);
}
PslNode_ptr psl_node_make_failure(TamrixEnv_ptr env, const char *msg, int kind)
{
  NodeMgr_ptr m = env_nodemgr(env);
  UStringMgr_ptr strings = (UStringMgr_ptr)TamrixEnv_get_value(env, ENV_STRING_MGR);
  node_ptr text = (node_ptr)UStringMgr_find_string(strings, msg);
  return psl_new_node(m, FAILURE, psl_new_node(m, COLON, text, NODE_FROM_INT(kind)),
                      nullptr);
}
PslNode_ptr psl_node_make_extended_next(NodeMgr_ptr m, PslOp op, PslNode_ptr expr,
                                        PslNode_ptr when, PslNode_ptr condition)
{
  return psl_new_node(m, op, expr, psl_new_node(m, COLON, when, condition));
}
PslNode_ptr psl_node_make_sere_propositional(NodeMgr_ptr m, PslNode_ptr expr)
{
  return psl_new_node(m, PSL_SERE_BLOCK, expr, nullptr);
}
PslNode_ptr psl_node_make_sere_concat(NodeMgr_ptr m, PslNode_ptr a, PslNode_ptr b)
{
  return psl_new_node(m, PSL_SERE_SEQUENCE, a, b);
}
PslNode_ptr psl_node_make_sere_compound(NodeMgr_ptr m, PslNode_ptr a, PslOp op,
                                        PslNode_ptr b)
{
  return psl_new_node(m, PSL_SERE_COMBINE, psl_new_node(m, op, a, b), nullptr);
}
PslNode_ptr psl_node_make_sere_2ampersand(NodeMgr_ptr m, PslNode_ptr a, PslNode_ptr b)
{
  return psl_node_make_sere_compound(m, a, PSL_OP_MATCH_AND, b);
}
PslNode_ptr psl_node_make_sere_star(NodeMgr_ptr m, PslNode_ptr seq)
{
  return psl_new_node(m, PSL_SERE_REPEAT, psl_new_node(m, PSL_REP_STAR, seq, nullptr),
                      nullptr);
}
PslNode_ptr PslNode_new_context(NodeMgr_ptr m, PslNode_ptr ctx, PslNode_ptr node)
{
  return psl_new_node(m, CONTEXT, ctx, node);
}

// ---- Other operations ---------------------------------------------------------

PslNode_ptr psl_node_get_replicator_normalized_value_set(TamrixEnv_ptr env,
                                                         PslNode_ptr rep)
{
  NodeMgr_ptr m = env_nodemgr(env);
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);

  if (psl_node_get_replicator_range(rep) != nullptr) {
    StreamMgr_print_error(streams,
        "psl_node_get_replicator_normalized_value_set: Replicator range not yet handled.\n");
    ErrorMgr_error_psl_not_supported_feature(errmgr);
  }
  PslNode_ptr set = psl_node_get_replicator_value_set(rep);
  // A bare boolean is not a cons list, so it is answered before the loop below, which would walk
  // its children. The result is FALSE, then TRUE.
  if (psl_node_is_boolean_type(set)) {
    return psl_node_make_cons_new(m, psl_node_make_false(m),
                                  psl_node_make_cons_new(m, psl_node_make_true(m), nullptr));
  }

  // Cells are pushed on the front, so the list grows in reverse order and is turned round at the
  // end.
  PslNode_ptr acc = nullptr;
  // Cells already made are released before an error leaves.
  auto release = [&]() {
    while (acc != nullptr) {
      PslNode_ptr next = acc->right;
      NodeMgr_free_node(m, acc);
      acc = next;
    }
  };
  for (PslNode_ptr l = set; l != nullptr; l = l->right) {
    PslNode_ptr v = l->left;
    switch (v->type) {
      case ATOM: case NUMBER: case DOT:
        acc = psl_node_make_cons_new(m, v, acc);
        break;
      case BOOLEAN:
        // Inside a list, boolean contributes TRUE and then FALSE once the list is reversed, the
        // opposite order to the bare boolean above.
        acc = psl_node_make_cons_new(m, psl_node_make_true(m), acc);
        acc = psl_node_make_cons_new(m, psl_node_make_false(m), acc);
        break;
      case PSL_BOUNDS: {
        PslNode_ptr lo = psl_node_range_get_low(v);
        PslNode_ptr hi = psl_node_range_get_high(v);
        if (!op_is(lo, NUMBER) || !op_is(hi, NUMBER)) {
          release();
          ErrorMgr_error_psl_not_supported_feature_next_number(errmgr);
        }
        int low = psl_node_number_get_value(lo);
        int high = psl_node_number_get_value(hi);
        // Equal bounds pass and give one value; only a descending range such as 3..1 is refused.
        if (high < low) {
          release();
          MasterPrinter_ptr printer =
              (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
          StreamMgr_nprint_error(streams, printer, "Error in: %N\n", v);
          ErrorMgr_error_invalid_numeric_value(
              errmgr, high, "Range with high bound greater than low bound.");
        }
        // The counter is wider than int so that a high bound equal to the largest int still ends
        // the loop instead of overflowing. For 1..3 the pushes leave 3, 2, 1, and the final
        // reversal gives 1, 2, 3.
        for (long long i = low; i <= high; ++i)
          acc = psl_node_make_cons_new(m, psl_node_make_number(m, (int)i), acc);
        break;
      }
      default:
        error_unreachable_code_msg(
            "psl_node_get_replicator_normalized_value_set: expression not supported \"%d\"\n",
            v->type);
    }
  }
  return psl_node_cons_reverse(acc);
}

bool psl_node_is_id_equal(PslNode_ptr a, PslNode_ptr b)
{
  // Iterative along the right children of dotted and indexed names.
  for (;;) {
    // Pointer equality settles shared subtrees at once, and also two null parts, such as the empty
    // left side of DOT(null, a).
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    if (a->type != b->type) return false;
    switch (a->type) {
      case ATOM:
        // Names are compared by pointer, which works only if equal texts are one managed string.
        return a->left == b->left;
      case NUMBER:
        return NODE_TO_INT(a->left) == NODE_TO_INT(b->left);
      case DOT:
      case ARRAY:
        // Left sides recurse, right sides continue the loop. For a.b against a.c the left atoms
        // match, then b and c differ and the result is false.
        if (!psl_node_is_id_equal(a->left, b->left)) return false;
        a = a->right;
        b = b->right;
        break;
      default:
        error_unreachable_code_msg(
            "psl_node_is_id_equal: operator type not supported \"%d\"\n", a->type);
    }
  }
}

PslNode_ptr psl_node_context_to_main_context(NodeMgr_ptr m, PslNode_ptr context)
{
  // Also ends the recursion for a context that already starts with DOT(null, a), which therefore
  // comes back with the same shape.
  if (context == nullptr) return nullptr;
  switch (context->type) {
    case ATOM:
      // The outermost name gets an empty left side: a becomes DOT(null, a), and a.b becomes
      // DOT(DOT(null, a), b).
      return psl_new_node(m, DOT, nullptr, context);
    case DOT:
    case ARRAY:
      return psl_new_node(m, context->type,
                          psl_node_context_to_main_context(m, context->left),
                          context->right);
    default:
      error_unreachable_code_msg(
          "psl_node_context_to_mainc_ontext: undefined token \"%d\"\n", context->type);
  }
}

// Removes the first element of a concatenation nested to the left: (((a;b);c);d) becomes
// ((b;c);d). The left spine is rebuilt through psl_new_node, so e itself is not changed.
PslNode_ptr psl_node_sere_concat_cut_leftmost(NodeMgr_ptr m, PslNode_ptr e)
{
  PslNode_ptr l = psl_node_sere_concat_get_left(e);
  PslNode_ptr r = psl_node_sere_concat_get_right(e);
  if (!psl_node_sere_is_concat(l)) return r;
  // Braces around an inner concatenation are lost here, as the getters open them and the rebuild
  // adds none.
  return psl_node_make_sere_concat(m, psl_node_sere_concat_cut_leftmost(m, l), r);
}

// Relinks the cells in place without allocating. The old head becomes the last cell, so only the
// returned pointer reaches the whole list. Shared cells must not be passed, as other trees holding
// them would change too.
PslNode_ptr psl_node_cons_reverse(PslNode_ptr e)
{
  PslNode_ptr prev = nullptr;
  while (e != nullptr) {
    PslNode_ptr next = e->right;
    e->right = prev;
    prev = e;
    e = next;
  }
  return prev;
}
