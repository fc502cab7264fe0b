// Small operations of the model compiler: interned names and their
// comparison, names made from expressions, variable lists ordered after a
// user order, two rewritings of temporal formulas (bounded operators into
// chains of steps; distributive operators pulled together) and properties
// parsed from strings.
#include "core/compile/compile.h"

#include <string>
#include <unordered_map>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Names become ATOM nodes over interned strings, so names from one environment normally compare by
// pointer, with a comparison of the text as fallback. Each formula entry point builds a
// short-lived rewriter, runs it from the root and logs the outcome; the rewriter's memo lives for
// that call alone. New nodes come from the node manager's find operation, so a formula that needed
// no change comes back as the same pointer. The string entry points parse under error protection,
// take off the wrapper node and type-check what is inside; failure at either stage prints an error
// and yields null.
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

bool verbose_above(TamrixEnv_ptr env, int level)
{
  return opt_verbose_level_gt(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)), level);
}

// The test is on pointers, not on structure: it relies on find_node returning the existing node
// for an equal type and equal children. `changed` is a format with one %N for the new node, while
// `unchanged` is plain text.
void log_result(TamrixEnv_ptr env, node_ptr before, node_ptr after, const char *unchanged, const char *changed)
{
  if (!verbose_above(env, 6)) return;
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  if (before == after) Logger_log(logger, "%s", unchanged);
  else Logger_nlog(logger, MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), changed, after);
}

// Nodes kept as they are by both formula rewritings.
bool is_rewrite_leaf(int type)
{
  // The rewriter must not descend into these: the car of an ATOM is a string pointer and that of a
  // NUMBER an encoded integer, so taking either for a node would break the walk.
  switch (type) {
    case FAILURE:
    case BOOLEAN:
    case ARRAY:
    case FALSE:
    case TRUE:
    case SELF:
    case ATOM:
    case NUMBER:
    case DOT:
    case BIT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case UWCONST:
    case SWCONST: return true;
    default: return false;
  }
}

// A bottom-up rewriting over shared nodes, each distinct node rewritten
// once.
class Rewriter {
 public:
  explicit Rewriter(TamrixEnv_ptr env) : d_nodes(nodes_of(env)) {}
  virtual ~Rewriter() = default;

  // Null passes through, so absent operands need no test in the callers. The recursion is as deep
  // as the formula, and a subformula with many parents is rewritten for the first one and looked
  // up for the others.
  node_ptr run(node_ptr e)
  {
    if (e == nullptr) return nullptr;
    auto hit = d_memo.find(e);
    if (hit != d_memo.end()) return hit->second;
    node_ptr res;
    const int type = node_get_type(e);
    // Under CONTEXT the body alone is rewritten; the context name in car is kept as it is.
    if (is_rewrite_leaf(type)) res = e;
    else if (type == CONTEXT) res = find(CONTEXT, car(e), run(cdr(e)));
    else res = rewrite(e);
    d_memo.emplace(e, res);
    return res;
  }

 protected:
  virtual node_ptr rewrite(node_ptr e) = 0;
  node_ptr find(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(d_nodes, type, l, r); }
  node_ptr rebuild(node_ptr e)
  {
    // A statement of its own fixes the order, left before right; two run calls as arguments of one
    // call would be evaluated in an unspecified order.
    node_ptr l = run(car(e));
    return find(node_get_type(e), l, run(cdr(e)));
  }

 private:
  NodeMgr_ptr d_nodes;
  std::unordered_map<node_ptr, node_ptr> d_memo;
};

// Builds the chain from the innermost step outwards, so no recursion over the bounds is needed.
// The operand is rewritten first, hence nested bounded operators are already expanded when it is
// copied into the chain.
class BoundedOperators : public Rewriter {
 public:
  using Rewriter::Rewriter;

 protected:
  node_ptr rewrite(node_ptr e) override
  {
    const int type = node_get_type(e);
    node_ptr range = cdr(e);
    // A null range marks the unbounded operator, which is just rebuilt around its rewritten
    // operand.
    if ((type == G || type == F || type == H || type == O) && range != nullptr) {
      const int low = node_get_int(car(range));
      const int high = node_get_int(cdr(range));
      node_ptr phi = run(car(e));
      const int connective = type == G || type == H ? AND : OR;
      const int step = type == G || type == F ? X : Y;
      node_ptr q = phi;
      // For G over p with range 2..4 this loop runs twice and gives p & X(p & X p); the next loop
      // then puts two more X in front. With range 0..0 neither loop runs and p itself is the
      // result. The operand is shared, so the chain grows linearly with the upper bound.
      for (int i = 0; i < high - low; ++i) q = find(connective, phi, find(step, q, nullptr));
      for (int i = 0; i < low; ++i) q = find(step, q, nullptr);
      return q;
    }
    return rebuild(e);
  }
};

bool is_always(int t) { return t == AG || t == G || t == H; }
bool is_eventually(int t) { return t == EF || t == F || t == O; }
// An unbounded temporal operator of the kind.
bool is_op(node_ptr n, int type) { return n != nullptr && node_get_type(n) == type && cdr(n) == nullptr; }

// Children are rewritten first, and a merged formula is run again because its new body may allow a
// further merge. Each rerun has one temporal operator fewer at least, which bounds the recursion.
class DistributiveOperators : public Rewriter {
 public:
  using Rewriter::Rewriter;

 protected:
  node_ptr rewrite(node_ptr e) override
  {
    const int type = node_get_type(e);
    node_ptr l = run(car(e));
    node_ptr r = run(cdr(e));
    // A non-null right child is a range; bounded operators are left out of the merging.
    if ((is_always(type) || is_eventually(type)) && r == nullptr) {
      // Idempotence.
      if (is_op(l, type)) return l;
      const int inner = is_always(type) ? AND : OR;
      if (l != nullptr && node_get_type(l) == inner) {
        // Strips the same operator from either side: G(G p & q) gives a = p and b = q, and so G(p
        // & q). For the eventually kind the inner connective is OR.
        node_ptr a = is_op(car(l), type) ? car(car(l)) : car(l);
        node_ptr b = is_op(cdr(l), type) ? car(cdr(l)) : cdr(l);
        // Without this test an unchanged pair would find the very node being rewritten, which is
        // not in the memo yet, and recurse without end.
        if (a != car(l) || b != cdr(l)) return run(find(type, find(inner, a, b), nullptr));
      }
      return find(type, l, nullptr);
    }
    // Turns G p & G q into G(p & q) and F p | F q into F(p | q). A pair such as G p | G q stays,
    // as always does not distribute over disjunction.
    if ((type == AND || type == OR) && l != nullptr && r != nullptr && node_get_type(l) == node_get_type(r) &&
        cdr(l) == nullptr && cdr(r) == nullptr) {
      const int op = node_get_type(l);
      if ((type == AND && is_always(op)) || (type == OR && is_eventually(op)))
        return run(find(op, find(type, car(l), car(r)), nullptr));
    }
    return find(type, l, r);
  }
};

// Returns the expression itself when it type-checks in the null context, so callers can pass the
// result straight on; null means the error has been printed.
node_ptr check_wellformed(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr expr)
{
  if (!TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, nullptr)) {
    StreamMgr_print_error(streams_of(env), "Type System Violation\n");
    return nullptr;
  }
  return expr;
}

}  // namespace

/* Names -------------------------------------------------------------------- */

node_ptr sym_intern(TamrixEnv_ptr env, const char *text)
{
  UStringMgr_ptr strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
  return sym_intern_from_ustring(env, UStringMgr_find_string(strings, text));
}

node_ptr sym_intern_from_ustring(TamrixEnv_ptr env, string_ptr text)
{
  // The string pointer is stored in the car slot under a cast. Code that walks nodes has to stop
  // at ATOM.
  return NodeMgr_find_node(nodes_of(env), ATOM, reinterpret_cast<node_ptr>(text), nullptr);
}

// Compares dotted names part by part, so a.b equals another a.b even if the two were built from
// different string objects. A null name equals nothing but null.
bool sym_names_are_equal(TamrixEnv_ptr env, node_ptr a, node_ptr b)
{
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  if (node_get_type(a) != node_get_type(b)) return false;
  switch (node_get_type(a)) {
    case ATOM: {
      string_ptr sa = reinterpret_cast<string_ptr>(car(a));
      string_ptr sb = reinterpret_cast<string_ptr>(car(b));
      return sa == sb || std::string(UStringMgr_get_string_text(sa)) == UStringMgr_get_string_text(sb);
    }
    case DOT: return sym_names_are_equal(env, car(a), car(b)) && sym_names_are_equal(env, cdr(a), cdr(b));
    // Reached by two distinct nodes of one type that is neither ATOM nor DOT; identical pointers
    // have returned true above and differing types false.
    default:
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                              "Invalid case %d in sym_names_are_equal", node_get_type(a));
  }
}

// Prefix and suffix go inside the quotes of a printed form that starts with one: "x y" with prefix
// p_ and suffix _s becomes "p_x y_s". Null affixes count as empty, and with both empty the printed
// text is used unchanged.
node_ptr Compile_Util_symbol_from_expr(TamrixEnv_ptr env, node_ptr expr, const char *prefix,
                                       const char *suffix)
{
  const std::string pre = prefix != nullptr ? prefix : "";
  const std::string suf = suffix != nullptr ? suffix : "";
  char *text = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), expr);
  std::string printed = text != nullptr ? text : "";
  FREE(text);
  std::string name;
  if ((!pre.empty() || !suf.empty()) && printed.size() >= 2 && printed.front() == '"')
    name = "\"" + pre + printed.substr(1, printed.size() - 2) + suf + "\"";
  else
    name = pre + printed + suf;
  return sym_intern(env, name.c_str());
}

// With variables a, b, c and order c, x, a the result is c, a, b: ordered names come first,
// unknown ones such as x are dropped, and the rest follow in their input order. The caller owns
// the returned set.
Set_t Compile_make_sorted_vars_list_from_order(SymbTable_ptr st, NodeList_ptr vars, NodeList_ptr order)
{
  // Both lists are resolved in the null context before they are compared, so different spellings
  // of one symbol meet as the same node.
  auto resolved = [&](node_ptr name) {
    return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, nullptr));
  };
  Set_t in_vars = Set_MakeEmpty();
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it))
    in_vars = Set_AddMember(in_vars, resolved(NodeList_get_elem_at(vars, it)));
  Set_t result = Set_MakeEmpty();
  for (ListIter_ptr it = NodeList_get_first_iter(order); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr name = resolved(NodeList_get_elem_at(order, it));
    if (Set_IsMember(in_vars, name)) result = Set_AddMember(result, name);
  }
  // Members already placed from the order are not added twice, since the result is a set.
  SET_FOREACH(in_vars, it) result = Set_AddMember(result, Set_GetMember(in_vars, it));
  Set_ReleaseSet(in_vars);
  return result;
}

/* Formula rewritings --------------------------------------------------------- */

node_ptr Compile_remove_ltl_bop(TamrixEnv_ptr env, node_ptr formula)
{
  BoundedOperators rewriter(env);
  node_ptr res = rewriter.run(formula);
  log_result(env, formula, res, "-- No bounded operators have been rewritten\n",
             "-- The rewritten formula is: \"%N\"\n");
  return res;
}

node_ptr Compile_pop_distrib_ops(TamrixEnv_ptr env, node_ptr formula)
{
  DistributiveOperators rewriter(env);
  node_ptr res = rewriter.run(formula);
  log_result(env, formula, res, "-- No simplification occured\n", "-- The simplified formula is: \"%N\"\n");
  return res;
}

/* Properties from strings ----------------------------------------------------- */

node_ptr Compile_compile_nextwff_from_string(TamrixEnv_ptr env, SymbTable_ptr st, const char *text)
{
  node_ptr result = nullptr;
  // Starts as failure, so an error that leaves the parser before the assignment is not mistaken
  // for success.
  int failed = 1;
  const bool parsed = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                                       [&] { failed = Parser_ReadNextExprFromString(env, text, &result); });
  if (!parsed || failed != 0 || result == nullptr ||
      node_get_type(result) != NEXTWFF) {
    StreamMgr_print_error(streams_of(env), "Parsing error: formula must be \"next expression\".\n");
    return nullptr;
  }
  // The NEXTWFF node is just the parser's wrapper; the caller receives the expression below it.
  return check_wellformed(env, st, car(result));
}

// Takes the same path as the next-expression variant, but through the parser entry for simple
// expressions, and accepts a SIMPWFF wrapper alone.
node_ptr Compile_compile_simpwff_from_string(TamrixEnv_ptr env, SymbTable_ptr st, const char *text)
{
  node_ptr result = nullptr;
  int failed = 1;
  const bool parsed = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                                       [&] { failed = Parser_ReadSimpExprFromString(env, text, &result); });
  if (!parsed || failed != 0 || result == nullptr ||
      node_get_type(result) != SIMPWFF) {
    StreamMgr_print_error(streams_of(env), "Parsing error: formula must be \"simple expression\".\n");
    return nullptr;
  }
  return check_wellformed(env, st, car(result));
}
