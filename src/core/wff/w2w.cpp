// Negation normal form: negations pushed down to the atoms through the
// Boolean and LTL dualities, case expressions expanded into disjunctions,
// memoised per environment on (formula, polarity).
#include "core/wff/w2w.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/assoc.h"
#include "core/wff/wff.h"
#include "core/node/node_errors.h"

namespace {

// Rewrites a formula so that NOT remains only in front of atoms. Wff2Nnf takes the memo table from
// the environment and starts conv with positive polarity; conv carries a pending negation
// downwards in pos, flipping it at NOT and on the left of IMPLIES. Case expressions go through
// expand_case, whose result conv takes up again, so the negated conditions it introduces are
// pushed down too. The results stay in the table after the call, where later calls on the same
// environment find them.
struct Nnf {
  hash_ptr memo;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errors;

  node_ptr conv(node_ptr f, bool pos);
  node_ptr expand_case(node_ptr f);
  // The pair is a shared node, so the same formula and polarity give the same pointer to look up.
  // Its second child is an integer stored as a pointer, not a node to follow.
  node_ptr key(node_ptr f, bool pos)
  {
    return NodeMgr_find_node(nodes, CONS, f, NODE_FROM_INT(pos ? 1 : 0));
  }
};

// The default arm of a case that may not be exhaustive: a failure node
// counts as TRUE after its warning (the consumers of the normal form, the
// depth and the tableaux, know no failure nodes).
node_ptr Nnf::expand_case(node_ptr f)
{
  if (node_get_type(f) == FAILURE) {
    switch (ErrorMgr_failure_get_kind(errors, f)) {
    case FAILURE_DIV_BY_ZERO:
      ErrorMgr_warning_possible_div_by_zero(errors, f);
      break;
    case FAILURE_CASE_NOT_EXHAUSTIVE:
      ErrorMgr_warning_case_not_exhaustive(errors, f);
      break;
    case FAILURE_ARRAY_OUT_OF_BOUNDS:
      ErrorMgr_warning_possible_array_out_of_bounds(errors, f);
      break;
    default:
      ErrorMgr_report_failure_node(errors, f);
    }
    return Wff_make_truth(nodes);
  }
  if (node_get_type(f) != CASE && node_get_type(f) != IFTHENELSE) return f;

  node_ptr cond = car(car(f));
  node_ptr value = cdr(car(f));
  // A constant condition selects its part directly, so a failure in the dropped part raises no
  // warning. What is returned may itself be a case or a failure; conv dispatches on it again.
  if (node_get_type(cond) == TRUE) return value;
  if (node_get_type(cond) == FALSE) return cdr(f);
  // A case with arms a: p and b: q and a failure as default becomes (a & p) | (!a & ((b & q) | (!b
  // & TRUE))).
  return Wff_make_or(nodes, Wff_make_and(nodes, cond, value),
                     Wff_make_and(nodes, Wff_make_not(nodes, cond),
                                  expand_case(cdr(f))));
}

node_ptr Nnf::conv(node_ptr f, bool pos)
{
  if (f == nullptr) return nullptr;
  node_ptr k = key(f, pos);
  node_ptr hit = NODE_PTR(find_assoc(memo, k));
  if (hit != nullptr) return hit;

  node_ptr res = nullptr;
  const int type = node_get_type(f);
  switch (type) {
  case TRUE:
    res = pos ? Wff_make_truth(nodes) : Wff_make_falsity(nodes);
    break;
  case FALSE:
    res = pos ? Wff_make_falsity(nodes) : Wff_make_truth(nodes);
    break;
  case FAILURE:
    // A failure met as the value of a case arm reads as the default does.
    res = conv(expand_case(f), pos);
    break;
  case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN:
  case DOT: case BIT: case ARRAY:
    // Atoms are not entered: the negation of x < 3 stays a NOT around the LT and does not become a
    // GE.
    res = pos ? f : Wff_make_not(nodes, f);
    break;
  case NOT:
    res = conv(car(f), !pos);
    break;
  case AND: case OR: {
    node_ptr b = conv(cdr(f), pos);
    node_ptr a = conv(car(f), pos);
    // The test holds for AND kept and for OR negated, the two cases that yield AND: !(p | q)
    // becomes !p & !q. The temporal pairs below choose between their duals in the same way.
    res = (type == AND) == pos ? Wff_make_and(nodes, a, b) : Wff_make_or(nodes, a, b);
    break;
  }
  case IMPLIES: {
    node_ptr b = conv(cdr(f), pos);
    node_ptr a = conv(car(f), !pos);
    res = pos ? Wff_make_or(nodes, a, b) : Wff_make_and(nodes, a, b);
    break;
  }
  case IFF: case XNOR: case XOR: {
    // The expansion mentions each operand in both polarities. The memo keeps this affordable:
    // without it, 10 nested equivalences would convert the innermost operand 1024 times.
    node_ptr bp = conv(cdr(f), true);
    node_ptr bn = conv(cdr(f), false);
    node_ptr ap = conv(car(f), true);
    node_ptr an = conv(car(f), false);
    const bool is_xor = type == XOR;
    if (is_xor != pos)  // IFF positive, XOR negative
      res = is_xor ? Wff_make_and(nodes, Wff_make_or(nodes, ap, bn), Wff_make_or(nodes, an, bp))
                   : Wff_make_and(nodes, Wff_make_or(nodes, an, bp), Wff_make_or(nodes, ap, bn));
    else  // IFF negative, XOR positive
      res = Wff_make_or(nodes, Wff_make_and(nodes, ap, bn), Wff_make_and(nodes, an, bp));
    break;
  }
  case NEXT:
    // NEXT and X are their own duals, so the negation passes through and the operator stays.
    res = Wff_make_next(nodes, conv(car(f), pos));
    break;
  case X:
    res = Wff_make_opnext(nodes, conv(car(f), pos));
    break;
  case G: case F: {
    node_ptr a = conv(car(f), pos);
    res = (type == G) == pos ? Wff_make_globally(nodes, a) : Wff_make_eventually(nodes, a);
    break;
  }
  case Y: case Z: {
    node_ptr a = conv(car(f), pos);
    // !Y p becomes Z !p. The two differ only at the initial state, where Y is false and Z is true.
    res = (type == Y) == pos ? Wff_make_opprec(nodes, a) : Wff_make_opnotprecnot(nodes, a);
    break;
  }
  case H: case O: {
    node_ptr a = conv(car(f), pos);
    res = (type == H) == pos ? Wff_make_historically(nodes, a) : Wff_make_once(nodes, a);
    break;
  }
  case U: case V: {
    node_ptr b = conv(cdr(f), pos);
    node_ptr a = conv(car(f), pos);
    res = (type == U) == pos ? Wff_make_until(nodes, a, b) : Wff_make_releases(nodes, a, b);
    break;
  }
  case S: case T: {
    node_ptr b = conv(cdr(f), pos);
    node_ptr a = conv(car(f), pos);
    res = (type == S) == pos ? Wff_make_since(nodes, a, b) : Wff_make_triggered(nodes, a, b);
    break;
  }
  case CASE: case IFTHENELSE:
    res = conv(expand_case(f), pos);
    break;
  case MOD:
    ErrorMgr_internal_error(errors, "w2w_wff_mk_nnf: unexpected mod operator\n");
  // A name has to arrive as a DOT, BIT or ARRAY node; a bare ATOM, like a number, is an internal
  // error.
  case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
    ErrorMgr_internal_error(errors, "w2w_wff_mk_nnf: unexpected leaf %d\n", type);
  default:
    ErrorMgr_internal_error(errors, "w2w_wff_mk_nnf: unexpected TOKEN %d\n", type);
  }

  // Null means a miss in the lookup above, so a null result is not stored.
  if (res != nullptr) insert_assoc(memo, k, res);
  return res;
}

}  // namespace

node_ptr Wff2Nnf(TamrixEnv_ptr env, node_ptr f)
{
  Nnf nnf{TamrixEnv_get_handled_hash_ptr(env, ENV_W2W_NNF_HASH),
          static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)),
          ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER))};
  return nnf.conv(f, true);
}
