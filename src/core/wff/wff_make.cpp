// Formula builders over shared nodes, the temporal depth of a formula in
// negation normal form, and the propositional test.
#include "core/wff/wff.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/wff/LogicRecognizer.h"
#include "core/wff/wffSymbols.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Shared nodes make equal formulas the same pointer, which the constant tests in the and / or
// builders and the memo in wff_depth rely on. Constants and unary operators leave r null.
inline node_ptr mk(NodeMgr_ptr nodes, int type, node_ptr l, node_ptr r = nullptr)
{
  return NodeMgr_find_node(nodes, type, l, r);
}

}  // namespace

node_ptr Wff_make_truth(NodeMgr_ptr nodemgr) { return mk(nodemgr, TRUE, nullptr); }
node_ptr Wff_make_falsity(NodeMgr_ptr nodemgr) { return mk(nodemgr, FALSE, nullptr); }
node_ptr Wff_make_not(NodeMgr_ptr nodemgr, node_ptr f) { return mk(nodemgr, NOT, f); }

node_ptr Wff_make_and(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b)
{
  node_ptr t = Wff_make_truth(nodemgr);
  node_ptr f = Wff_make_falsity(nodemgr);
  // Pointer comparison is enough because constants are shared nodes. Only the two operands
  // themselves are looked at: a conjunction of a with a, or with its negation, still becomes an
  // AND node.
  if (b == f || a == f) return f;
  if (a == t) return b;
  if (b == t) return a;
  return mk(nodemgr, AND, a, b);
}

node_ptr Wff_make_or(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b)
{
  node_ptr t = Wff_make_truth(nodemgr);
  node_ptr f = Wff_make_falsity(nodemgr);
  if (b == t || a == t) return t;
  // When both operands are FALSE this returns b, which is FALSE, so no OR node is built.
  if (a == f) return b;
  if (b == f) return a;
  return mk(nodemgr, OR, a, b);
}

node_ptr Wff_make_implies(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b) { return mk(nodemgr, IMPLIES, a, b); }
node_ptr Wff_make_iff(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b) { return mk(nodemgr, IFF, a, b); }
node_ptr Wff_make_next(NodeMgr_ptr nodemgr, node_ptr f) { return mk(nodemgr, NEXT, f); }
node_ptr Wff_make_opnext(NodeMgr_ptr nodemgr, node_ptr f) { return mk(nodemgr, X, f); }

node_ptr Wff_make_opnext_times(NodeMgr_ptr nodemgr, node_ptr f, int times)
{
  // A negative count also leaves f unchanged. With times = 2 the result is X (X f), which adds 2
  // to the depth of f.
  for (int i = 0; i < times; ++i) f = Wff_make_opnext(nodemgr, f);
  return f;
}

node_ptr Wff_make_opprec(NodeMgr_ptr nodemgr, node_ptr f) { return mk(nodemgr, Y, f); }
node_ptr Wff_make_opnotprecnot(NodeMgr_ptr nodemgr, node_ptr f) { return mk(nodemgr, Z, f); }
// No temporal builder simplifies its operand: G TRUE stays a node and counts as one level in
// Wff_get_depth.
node_ptr Wff_make_globally(NodeMgr_ptr nodemgr, node_ptr f) { return mk(nodemgr, G, f); }
node_ptr Wff_make_eventually(NodeMgr_ptr nodemgr, node_ptr f) { return mk(nodemgr, F, f); }
node_ptr Wff_make_historically(NodeMgr_ptr nodemgr, node_ptr f) { return mk(nodemgr, H, f); }
node_ptr Wff_make_once(NodeMgr_ptr nodemgr, node_ptr f) { return mk(nodemgr, O, f); }
node_ptr Wff_make_until(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b) { return mk(nodemgr, U, a, b); }
node_ptr Wff_make_since(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b) { return mk(nodemgr, S, a, b); }
node_ptr Wff_make_releases(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b) { return mk(nodemgr, V, a, b); }
node_ptr Wff_make_triggered(NodeMgr_ptr nodemgr, node_ptr a, node_ptr b) { return mk(nodemgr, T, a, b); }

namespace {

// The formulas are shared DAGs (a Boolean-encoded word operation shares its
// bits many times over), so each node's depth is found once.
int wff_depth(ErrorMgr_ptr errors, node_ptr f, std::unordered_map<node_ptr, int>& memo)
{
  // Chains of unary operators are walked in a loop: deep X^n chains are
  // common in bounded properties.
  int depth = 0;
  // Here depth counts the unary temporal operators passed so far, and each return adds it to what
  // lies below. The error cases have no break or return, so they depend on ErrorMgr_internal_error
  // not coming back.
  for (;;) {
    switch (node_get_type(f)) {
    // These nodes count as atoms of the formula. Their operands are not visited, so nothing inside
    // a comparison adds to the depth.
    case TRUE: case FALSE: case EQUAL: case NOTEQUAL: case LT: case GT:
    case LE: case GE: case SETIN: case DOT: case BIT: case ARRAY:
    case CAST_BOOL:
      return depth;
    // Negation adds no level and may stand above any operand, not just an atom.
    case NOT:
      f = car(f);
      continue;
    case X: case G: case F: case Y: case Z: case H: case O:
      ++depth;
      f = car(f);
      continue;
    case AND: case OR: case IFF: case U: case S: case T: case V: {
      // The memo holds the depth of the binary node alone, without the unary operators above it,
      // because another parent may reach it through a different chain. For X X (p U q) with p and
      // q atoms, the entry is 1 and the result is 2 + 1 = 3.
      auto it = memo.find(f);
      if (it != memo.end()) return depth + it->second;
      const bool binary_temporal = node_get_type(f) != AND && node_get_type(f) != OR &&
                                   node_get_type(f) != IFF;
      // U, S, T and V add one level to the deeper operand; AND, OR and IFF add none. With operands
      // of depth 1 and 2, an AND gives 2 and a U gives 3.
      const int d = (binary_temporal ? 1 : 0) +
                    std::max(wff_depth(errors, car(f), memo), wff_depth(errors, cdr(f), memo));
      memo.emplace(f, d);
      return depth + d;
    }
    // Implications must be rewritten before the depth is asked for, while IFF may remain and is
    // handled above.
    case IMPLIES:
      ErrorMgr_internal_error(errors, "implies should have been nnf-ef away!\n");
    case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      ErrorMgr_internal_error(errors, "Unexpected leaf, node type %d\n", node_get_type(f));
    case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case EBG:
    case ABF: case ABG:
      ErrorMgr_internal_error(errors, "Unexpected CTL operator, node type %d\n",
                              node_get_type(f));
    default:
      ErrorMgr_internal_error(errors, "Unexpected node, node type %d\n", node_get_type(f));
    }
  }
}

}  // namespace

int Wff_get_depth(TamrixEnv_ptr env, node_ptr f)
{
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  // The memo lasts for one call, so no entry can outlive the node whose address is its key.
  std::unordered_map<node_ptr, int> memo;
  return wff_depth(errors, f, memo);
}

bool Wff_is_propositional(SymbTable_ptr symb_table, node_ptr expr,
                          node_ptr context, bool allow_next)
{
  // The environment comes from the registered symbol readers and the recogniser from wff_pkg_init,
  // so both must be set up before this call.
  TamrixEnv_ptr env = Wff_symbol_table_environment(symb_table);
  MasterLogicRecognizer_ptr master = MASTER_LOGIC_RECOGNIZER(
      TamrixEnv_get_value(env, ENV_MASTER_LOGIC_RECOGNIZER));

  switch (MasterLogicRecognizer_recognize(master, expr, context)) {
  case LOGIC_PROPOSITIONAL:
    break;
  case LOGIC_NEXT:
    if (!allow_next) return false;
    break;
  default:
    // LTL, CTL, and what no recogniser knows (PSL): a caller asking
    // whether a property is an invariant gets a plain no.
    return false;
  }
  // Passing the logic test is not enough: the expression must also have Boolean type. One without
  // a type gives false, since Wff_type_is rejects null.
  return Wff_type_is(Wff_expression_type(symb_table, expr, context), WFF_TYPE_BOOLEAN);
}
