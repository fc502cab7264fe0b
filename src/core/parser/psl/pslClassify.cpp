// Fragment classification of PSL trees: propositional, LTL, branching, and
// the SERE shapes the rewriting into LTL can handle.
#include "core/parser/psl/pslNode.h"
#include "core/parser/psl/pslTokens.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"

namespace {

// Decides what kind of formula a PSL tree is, without changing it. The walks loop along the last
// operand and recurse into the others, so a long right-hand chain does not deepen the stack.
// PslNode_is_handled_psl is the outermost test: it splits a property into temporal operators,
// suffix implications and SEREs, and passes the SEREs to psl_node_is_handled_sere, which works in
// mutual recursion with psl_node_is_handled_star. Some refusals just return false, others print a
// message first, and a repetition count that is not a number ends in an error call that does not
// return.
inline bool is(PslNode_ptr e, int op) { return e != nullptr && e->type == op; }

bool is_leaf_or_id(PslNode_ptr e) { return psl_node_is_leaf(e) || psl_node_is_id(e); }

bool is_data_relation(int op)
{
  switch (op) {
    case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case UNION:
    case SETIN: case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE:
      return true;
    default:
      return false;
  }
}

bool is_bool_binary(int op)
{
  switch (op) {
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: case PSL_OP_WORD_OR:
    case PSL_OP_HAT:
      return true;
    default:
      return false;
  }
}

// The range test relies on the numbering of the node codes: those from PSL_OP_NEXT_EVENT_ALL_S to
// PSL_OP_NEXT must stay contiguous and hold next operators only. The other >= and <= tests on
// codes in these walks depend on the numbering in the same way.
bool is_next_family(int op)
{
  return op == X || (op >= PSL_OP_NEXT_EVENT_ALL_S && op <= PSL_OP_NEXT) ||
         op == PSL_OP_X_S || op == PSL_OP_X;
}

PslNode_ptr strip_blocks(PslNode_ptr e)
{
  while (is(e, PSL_SERE_BLOCK)) e = e->left;
  return e;
}

[[noreturn]] void expected_number(TamrixEnv_ptr env, PslNode_ptr expr)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  MasterPrinter_ptr printer = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  // The expression is printed first because the error call after it does not return.
  StreamMgr_nprint_error(streams, printer, "In expression %N", expr);
  ErrorMgr_error_expected_number(errmgr);
}

bool refuse(TamrixEnv_ptr env, PslNode_ptr expr, const char *msg)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  MasterPrinter_ptr printer = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
  // The format opens a quote that it does not close; each msg passed in starts with the closing
  // quote and a newline.
  StreamMgr_nprint_error(streams, printer, "In PSL expression '%N%s", expr, msg);
  return false;
}

}  // namespace

// With next_allowed, NEXT is accepted at the root only: next(p) passes, while next(p) & q fails
// because both operands of a binary operator are tested without the flag.
bool psl_node_is_propositional(PslNode_ptr expr, bool next_allowed)
{
  // Iterative along the last operand; the flag applies to the root only.
  for (;;) {
    if (is_leaf_or_id(expr)) return true;
    int op = expr->type;
    // Relations and arithmetic count as propositional as a whole; their operands are not visited.
    if (is_data_relation(op) || op == PSL_OP_EQUALS) return true;
    // bool() of a word is a model-level Boolean (before and after conversion).
    if (op == CAST_BOOL || op == PSL_TOK_BOOL) return true;
    if (is_bool_binary(op)) {
      if (!psl_node_is_propositional(expr->left, false)) return false;
      expr = expr->right;
    } else if (op == NOT || op == PSL_OP_BITWISE_NOT) {
      expr = expr->left;
    } else if (op == CONTEXT || op == PSL_REPLICATED) {
      expr = expr->right;
    } else if (op == CASE || op == PSL_COND) {
      // A case is a chain: the left side is COLON(condition, value) and the right side is the rest
      // of the chain.
      if (!is(expr->left, COLON)) return false;
      if (!psl_node_is_propositional(expr->left->left, false) ||
          !psl_node_is_propositional(expr->left->right, false))
        return false;
      expr = expr->right;
    } else if (op == NEXT) {
      if (!next_allowed) return false;
      expr = expr->left;
    } else {
      return false;
    }
    next_allowed = false;
  }
}

bool PslNode_is_propositional(PslNode_ptr e) { return psl_node_is_propositional(e, false); }
bool PslNode_is_trans_propositional(PslNode_ptr e) { return psl_node_is_propositional(e, true); }

// Unlike the propositional test, this walk also goes into relations and arithmetic, so it finds
// the NEXT in next(x) = 3.
bool PslNode_propositional_contains_next(PslNode_ptr e)
{
  for (;;) {
    if (is_leaf_or_id(e)) return false;
    switch (e->type) {
      case NEXT:
        return true;
      case CONTEXT: case PSL_REPLICATED:
        e = e->right;
        break;
      case CASE: case PSL_COND:
        if (is(e->left, COLON) &&
            (PslNode_propositional_contains_next(e->left->left) ||
             PslNode_propositional_contains_next(e->left->right)))
          return true;
        e = e->right;
        break;
      case NOT: case PLUS: case MINUS: case PSL_OP_BITWISE_NOT:
        e = e->left;
        break;
      case IMPLIES: case IFF: case OR: case XOR: case AND: case EQUAL:
      case NOTEQUAL: case LT: case GT: case LE: case GE: case UNION: case SETIN:
      case MOD: case TIMES: case DIVIDE: case PSL_OP_WORD_OR: case PSL_OP_HAT:
      case PSL_OP_EQUALS:
        if (PslNode_propositional_contains_next(e->left)) return true;
        e = e->right;
        break;
      default:
        return false;
    }
  }
}

// Shared walk of the LTL and branching tests: the leaf set and the
// structural operators are common, the temporal sets differ.
static bool psl_fragment(PslNode_ptr e, bool ltl)
{
  for (;;) {
    // An absent operand, such as the right side of a unary operator, does not spoil the answer.
    if (e == nullptr) return true;
    int op = e->type;
    switch (op) {
      case FAILURE: case ARRAY: case FALSE: case TRUE: case ATOM: case NUMBER:
      case DOT: case PSL_OP_EQUALS:
        return true;
      case CONTEXT: case PSL_REPLICATED:
        e = e->right;
        continue;
      case CASE: case PSL_COND:
        if (!is(e->left, COLON)) return false;
        if (!psl_fragment(e->left->left, ltl) || !psl_fragment(e->left->right, ltl))
          return false;
        e = e->right;
        continue;
      case NOT: case PSL_OP_BITWISE_NOT:
        e = e->left;
        continue;
      default:
        break;
    }
    if (is_data_relation(op)) return true;
    if (is_bool_binary(op)) {
      if (!psl_fragment(e->left, ltl)) return false;
      e = e->right;
      continue;
    }
    if (ltl) {
      // The branching operators set the two fragments apart: they refuse here and are followed in
      // the second half of the loop.
      if (op == EU || op == AU || op == EX || op == AX || op == EF || op == AF ||
          op == EG || op == AG)
        return false;
      if (op == U || (op >= PSL_OP_BEFORE_S && op <= PSL_OP_UNTIL_INC) ||
          op == PSL_OP_WEAK_UNTIL) {
        if (!psl_fragment(e->left, ltl)) return false;
        e = e->right;
        continue;
      }
      if (op == G || op == F || op == PSL_OP_ALWAYS || op == PSL_OP_NEVER ||
          op == PSL_OP_EVENTUALLY_S) {
        e = e->left;
        continue;
      }
      if (is_next_family(op)) {
        // A next operator keeps its main operand on the left and may have a pair on the right. A
        // PSL_BOUNDS on the left of that pair is skipped, since the walk has no case for this code
        // and would refuse it.
        PslNode_ptr pair = e->right;
        if (pair != nullptr) {
          if (pair->right != nullptr && !psl_fragment(pair->right, ltl)) return false;
          if (pair->left != nullptr && !is(pair->left, PSL_BOUNDS) &&
              !psl_fragment(pair->left, ltl))
            return false;
        }
        e = e->left;
        continue;
      }
      return false;
    }
    // A linear operator without a path quantifier is not CTL: G p is refused here, while AG p
    // passes below.
    if (op == U || op == X || op == G || op == F || op == PSL_OP_ALWAYS ||
        op == PSL_OP_NEVER || op == PSL_OP_EVENTUALLY_S ||
        (op >= PSL_OP_WHILENOT_S && op <= PSL_OP_WEAK_UNTIL))
      return false;
    if (op == EU || op == AU) {
      if (!psl_fragment(e->left, ltl)) return false;
      e = e->right;
      continue;
    }
    if (op == EX || op == AX || op == EF || op == AF || op == EG || op == AG) {
      e = e->left;
      continue;
    }
    return false;
  }
}

bool PslNode_is_ltl(PslNode_ptr e) { return psl_fragment(e, true); }
bool PslNode_is_obe(PslNode_ptr e) { return psl_fragment(e, false); }

// Looks through nested blocks for one that directly holds a propositional formula, so {{p}} passes
// at the second block. A bare p outside a block gives false, and psl_node_is_handled_star tests
// that case by itself.
bool psl_node_sere_is_propositional(PslNode_ptr s)
{
  while (is(s, PSL_SERE_BLOCK)) {
    if (PslNode_is_propositional(s->left)) return true;
    s = s->left;
  }
  return false;
}

// Blocks are peeled both around the repetition and around its operand, so {{p}[*]} counts. A star
// without an operand does not, as r is null then.
bool psl_node_is_propstar(PslNode_ptr s)
{
  s = strip_blocks(s);
  if (!psl_node_sere_is_star(s)) return false;
  PslNode_ptr r = strip_blocks(s->left->left);
  return r != nullptr && PslNode_is_propositional(r);
}

// Any PSL_SERE_REPEAT refuses, whatever its kind, so p[*3] fails here although
// psl_node_is_emptystar_free accepts it.
bool psl_node_is_star_free(PslNode_ptr s)
{
  for (;;) {
    if (s == nullptr || is_leaf_or_id(s)) return true;
    if (s->type == PSL_SERE_REPEAT) return false;
    if (!psl_node_is_star_free(s->left)) return false;
    s = s->right;
  }
}

bool psl_node_is_emptystar_free(PslNode_ptr s)
{
  for (;;) {
    if (s == nullptr || is_leaf_or_id(s)) return true;
    if (psl_node_sere_is_plus(s) || psl_node_sere_is_star_count(s)) return true;
    if (psl_node_sere_is_star(s)) return false;
    // A sequence is empty only if both parts are, so one part without an empty star is enough:
    // {p[*]; q} passes, {p[*]; q[*]} fails. The other operators need both operands to pass.
    if (s->type == PSL_SERE_SEQUENCE)
      return psl_node_is_emptystar_free(s->left) || psl_node_is_emptystar_free(s->right);
    if (!psl_node_is_emptystar_free(s->left)) return false;
    s = s->right;
  }
}

// Applied to the premise of a suffix implication, where p[*3] and p[*2:4] pass and p[*] is
// refused. A count that is neither a number nor a range of two numbers does not give false but
// ends in expected_number.
bool psl_node_is_unbound_star_free(TamrixEnv_ptr env, PslNode_ptr s)
{
  for (;;) {
    if (s == nullptr || is_leaf_or_id(s)) return true;
    if (s->type == PSL_SERE_REPEAT) {
      if (!psl_node_sere_is_star_count(s)) return false;
      // A range of two numbers is as bounded as a single count.
      PslNode_ptr count = s->right;
      const bool range = is(count, PSL_BOUNDS) && is(count->left, NUMBER) && is(count->right, NUMBER);
      if (!range && !is(count, NUMBER)) expected_number(env, s);
    }
    if (!psl_node_is_unbound_star_free(env, s->left)) return false;
    s = s->right;
  }
}

// The caller must pass a repetition node: the operand sits at s->left->left, and s->left is read
// without a null test. A counted repetition may hold any handled SERE, the remaining accepted
// kinds only a propositional operand.
bool psl_node_is_handled_star(TamrixEnv_ptr env, PslNode_ptr s, bool no_empty)
{
  if (psl_node_sere_is_star_count(s)) {
    PslNode_ptr count = s->right;
    // A range of numbers is unrolled into a union of counts (a zero low
    // bound would need the empty word), so it is handled when its operand is.
    if (is(count, PSL_BOUNDS) && is(count->left, NUMBER) && is(count->right, NUMBER)) {
      // For p[*2:4] low is 2 and high is 4, and the answer is that of p. In p[*0:4] low is 0 and
      // in p[*4:2] high is below low, so both return false.
      const int low = NODE_TO_INT(count->left->left), high = NODE_TO_INT(count->right->left);
      if (low <= 0 || high < low) return false;
      return psl_node_is_handled_sere(env, s->left->left, no_empty);
    }
    if (!is(count, NUMBER)) expected_number(env, s);
    if (NODE_TO_INT(count->left) <= 0) return false;
    return psl_node_is_handled_sere(env, s->left->left, no_empty);
  }
  if (psl_node_sere_is_stareq(s) || psl_node_sere_is_starminusgt(s)) return false;
  // no_empty says that the place around the repetition cannot take the empty word, which p[*]
  // would match.
  if (psl_node_sere_is_star(s) && no_empty) return false;
  PslNode_ptr r = s->left->left;
  if (r == nullptr) return true;
  return PslNode_is_propositional(strip_blocks(r)) || psl_node_sere_is_propositional(r);
}

bool psl_node_is_handled_sere(TamrixEnv_ptr env, PslNode_ptr s, bool no_empty)
{
  for (;;) {
    // Unlike in the formula tests, a missing operand is a refusal here.
    if (s == nullptr) return false;
    if (PslNode_is_propositional(s)) return true;
    switch (s->type) {
      case PSL_SERE_BLOCK:
        s = s->left;
        continue;
      case PSL_SERE_SEQUENCE:
        // Only a sequence whose two parts may both be empty can match the empty word. Once that is
        // ruled out, either part may have an empty star of its own, so the parts are tested with
        // no_empty false.
        if (no_empty && !psl_node_is_emptystar_free(s->left) &&
            !psl_node_is_emptystar_free(s->right))
          return false;
        if (!psl_node_is_handled_sere(env, s->left, false)) return false;
        s = s->right;
        no_empty = false;
        continue;
      case PSL_SERE_FUSE:
        // Fusion overlaps the last cycle of the left part with the first cycle of the right one,
        // so neither part may be empty.
        return psl_node_is_handled_sere(env, s->left, false) &&
               psl_node_is_handled_sere(env, s->right, false) &&
               psl_node_is_emptystar_free(s->left) &&
               psl_node_is_emptystar_free(s->right);
      case PSL_SERE_COMBINE: {
        // The combining operator is a node of its own below PSL_SERE_COMBINE, and its code decides
        // how strict the test of the operands is.
        PslNode_ptr inner = s->left;
        PslNode_ptr l = inner->left, r = inner->right;
        if (inner->type == OR) {
          if (no_empty && !(psl_node_is_emptystar_free(l) && psl_node_is_emptystar_free(r)))
            return false;
        } else if (inner->type == AND || inner->type == PSL_OP_MATCH_AND) {
          // Both kinds of conjunction want operands without any repetition: {p;q} & {r;s} passes
          // this step, {p[*2];q} & {r} does not.
          if (!psl_node_is_star_free(l) || !psl_node_is_star_free(r)) return false;
        } else if (!psl_node_is_emptystar_free(l) || !psl_node_is_emptystar_free(r)) {
          return false;
        }
        if (!psl_node_is_handled_sere(env, l, no_empty)) return false;
        s = r;
        continue;
      }
      case PSL_SERE_REPEAT:
        return psl_node_is_handled_star(env, s, no_empty);
      default:
        return false;
    }
  }
}

bool PslNode_is_handled_psl(TamrixEnv_ptr env, PslNode_ptr e)
{
  for (;;) {
    if (e == nullptr || PslNode_is_propositional(e)) return true;
    int op = e->type;
    switch (op) {
      // Branching operators return false without a message, so PslNode_convert_psl_to_core can go
      // on to try a formula such as AG p as CTL.
      case EU: case AU: case EX: case AX: case EF: case AF: case EG: case AG:
        return false;
      default:
        break;
    }
    if (psl_node_is_suffix_implication_weak(e))
      return refuse(env, e, "'\nWeak suffix implications are not currently supported.\n");
    if ((op >= PSL_OP_WITHIN_S && op <= PSL_OP_WHILENOT_INC) || op == PSL_OP_ABORT)
      return refuse(env, e, "'\nPSL operator not currently supported.\n");
    if (psl_node_is_extended_next(e)) {
      PslNode_ptr operand = psl_node_extended_next_get_expr(e);
      PslNode_ptr cond = psl_node_extended_next_get_condition(e);
      // A refused operand may have printed its own message already; the one below then adds the
      // enclosing expression.
      if (operand == nullptr || !PslNode_is_handled_psl(env, operand) ||
          (cond != nullptr && !PslNode_is_propositional(cond)))
        return refuse(env, e, "'\nPSL next expression contains an unsupported feature.\n");
      PslNode_ptr when = psl_node_extended_next_get_when(e);
      if (is(when, PSL_BOUNDS) && (!is(when->left, NUMBER) || !is(when->right, NUMBER)))
        expected_number(env, when);
      // Then as an ordinary operator, whose left operand (the operand
      // above) is handled: checking it twice made a chain of next
      // operators cost twice as much per level, exponential in its length.
      e = e->right;
      continue;
    } else if (psl_node_is_suffix_implication_strong(e)) {
      PslNode_ptr premise = psl_node_suffix_implication_get_premise(e);
      // The premise must pass two tests: no open-ended repetition, and being handled as a formula
      // or SERE. The consequence has to pass only the second, on the next turn of the loop.
      if (!psl_node_is_unbound_star_free(env, premise))
        return refuse(env, e,
                      "'\nPremise in suffix implication contains an unsupported feature.\n");
      if (!PslNode_is_handled_psl(env, premise)) return false;
      e = psl_node_suffix_implication_get_consequence(e);
      continue;
    } else if (psl_node_is_sere(e)) {
      if (psl_node_is_handled_sere(env, e, true)) return true;
      return refuse(env, e, "'\nPSL SERE expression contains an unsupported feature.\n");
    }
    // For the other operators both operands must be handled; an absent right one passes the null
    // test on the next turn.
    if (!PslNode_is_handled_psl(env, e->left)) return false;
    e = e->right;
  }
}
