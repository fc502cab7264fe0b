// LTL simplification and the split into INIT, INVAR, TRANS and the LTL rest.
#include "addons/sugar/sugarLtl.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "addons/sugar/sugar.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

// The walks recurse over the formula; deeper nesting is refused.
const int kMaxDepth = 2000;
// Every pass keeps the formula equivalent, so a cap only stops early.
const int kMaxPasses = 10000;
// Tested in the default branch of LTL_dual, outside its switch.
const int kPslWeakNext = PSL_OP_X;

// One count for all walks. They call one another, as implies() calls LTL_dual() and back, so
// separate counts would let the real stack grow past the limit.
int g_depth = 0;
TamrixEnv_ptr g_env = nullptr;  // for the depth error only

// Placed at the head of each recursive walk to count its level for as long as the call lasts. 2000
// nested guards pass and the next one is refused.
struct DepthGuard {
  DepthGuard()
  {
    if (++g_depth > kMaxDepth) {
      --g_depth;  // this guard is not built: its destructor will not run
      if (g_env != nullptr) {
        StreamMgr_print_error((StreamMgr_ptr)TamrixEnv_get_value(g_env, ENV_STREAM_MANAGER),
                              "LTL formula nested more than %d levels deep: not simplified\n", kMaxDepth);
        ErrorMgr_tamrix_exit((ErrorMgr_ptr)TamrixEnv_get_value(g_env, ENV_ERROR_MANAGER), 1);
      }
      // Reached without an environment, when there is no stream or error manager to report
      // through.
      error_unreachable_code_msg("LTL formula nested too deeply\n");
    }
  }
  ~DepthGuard() { --g_depth; }
};

// Keyed by the pair; answers live until the node manager they came from.
std::map<std::pair<node_ptr, node_ptr>, bool> &implication_cache()
{
  // Both outcomes are stored, and the key is ordered: (a, b) says nothing about (b, a).
  static std::map<std::pair<node_ptr, node_ptr>, bool> c;
  return c;
}

inline int ty(node_ptr n) { return node_get_type(n); }
// Goes through the node manager's table, so asking twice for the same type and children gives the
// same node. The pointer comparisons in this code rest on that.
inline node_ptr mk(NodeMgr_ptr nm, int t, node_ptr l, node_ptr r = nullptr)
{
  return NodeMgr_find_node(nm, t, l, r);
}
// The number 1 counts as true and 0 as false, besides the constants themselves.
bool is_true(node_ptr n) { return ty(n) == TRUE || (ty(n) == NUMBER && node_get_int(n) == 1); }
bool is_false(node_ptr n) { return ty(n) == FALSE || (ty(n) == NUMBER && node_get_int(n) == 0); }
bool is_not_of(node_ptr a, node_ptr b) { return ty(a) == NOT && car(a) == b; }
// Accepts both spellings, G p and FALSE V p. G_phi() picks the operand by the type, so it may be
// called only after this test succeeded; is_F and F_phi pair up the same way for F p and TRUE U p.
bool is_G(node_ptr n) { return ty(n) == G || (ty(n) == V && ty(car(n)) == FALSE); }
node_ptr G_phi(node_ptr n) { return ty(n) == G ? car(n) : cdr(n); }
bool is_F(node_ptr n) { return ty(n) == F || (ty(n) == U && ty(car(n)) == TRUE); }
node_ptr F_phi(node_ptr n) { return ty(n) == F ? car(n) : cdr(n); }
// Formulas of this shape and of is_FG depend only on the far end of an infinite path, so their
// value is the same at each position. The rules use this to move them out of X, F and G.
bool is_GF(node_ptr n) { return is_G(n) && is_F(G_phi(n)); }
bool is_FG(node_ptr n) { return is_F(n) && is_G(F_phi(n)); }

// Leaves of the rewriting: identifiers and constants.
bool is_leaf(node_ptr n)
{
  switch (ty(n)) {
    case FAILURE: case ARRAY: case FALSE: case TRUE: case ATOM: case NUMBER: case DOT: case BIT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP: case BDD:
      return true;
    default: return false;
  }
}

bool implies(NodeMgr_ptr nm, node_ptr a, node_ptr b);

}  // namespace

// The keys are bare node addresses. Answers kept after their nodes are freed could be found again
// under new nodes at the same addresses.
void LTL_implication_cache_clear(void) { implication_cache().clear(); }

void LTL_rewrite_package_init(TamrixEnv_ptr env)
{
  implication_cache().clear();
  g_env = env;
}

void LTL_rewrite_package_quit(TamrixEnv_ptr env)
{
  implication_cache().clear();
  // Clears the pointer only when it belongs to the environment that is closing; another one may
  // have been set since.
  if (g_env == env) g_env = nullptr;
}

// Like the other builders, sets *changed on a simplification and leaves it alone otherwise, so one
// flag can gather the result of several calls. It must be 0 at the start.
node_ptr LTL_make_not(NodeMgr_ptr nm, node_ptr a, char *changed)
{
  if (is_true(a)) { *changed = 1; return mk(nm, FALSE, nullptr); }
  if (is_false(a)) { *changed = 1; return mk(nm, TRUE, nullptr); }
  if (ty(a) == NOT) { *changed = 1; return car(a); }
  return mk(nm, NOT, a);
}

// Cheap pointer and constant tests come first, then the implication tests, which may walk both
// operands. If a implies b, the conjunction is just a. With check set it also looks for a
// contradiction: for G p and !p, the dual of !p is p, G p implies p, and the result is FALSE.
node_ptr LTL_make_and(NodeMgr_ptr nm, node_ptr a, node_ptr b, char *changed, bool check)
{
  node_ptr r;
  if (a == b) r = a;
  else if (is_not_of(a, b) || is_not_of(b, a)) r = mk(nm, FALSE, nullptr);
  else if (is_true(a)) r = b;
  else if (is_false(a)) r = mk(nm, FALSE, nullptr);
  else if (is_true(b)) r = a;
  else if (is_false(b)) r = mk(nm, FALSE, nullptr);
  else if (implies(nm, a, b)) r = a;
  else if (implies(nm, b, a)) r = b;
  else if (check && (implies(nm, a, LTL_dual(nm, b)) || implies(nm, b, LTL_dual(nm, a)))) r = mk(nm, FALSE, nullptr);
  else return mk(nm, AND, a, b);
  *changed = 1;
  return r;
}

// The mirror of LTL_make_and: the weaker operand survives. The last test finds a disjunction that
// covers everything. For F p and !p, the dual of !p is p, which implies F p, so the result is
// TRUE.
node_ptr LTL_make_or(NodeMgr_ptr nm, node_ptr a, node_ptr b, char *changed)
{
  node_ptr r;
  if (a == b) r = a;
  else if (is_not_of(a, b) || is_not_of(b, a)) r = mk(nm, TRUE, nullptr);
  else if (is_true(a)) r = mk(nm, TRUE, nullptr);
  else if (is_false(a)) r = b;
  else if (is_true(b)) r = mk(nm, TRUE, nullptr);
  else if (is_false(b)) r = a;
  else if (implies(nm, a, b)) r = b;
  else if (implies(nm, b, a)) r = a;
  else if (implies(nm, LTL_dual(nm, b), a) || implies(nm, LTL_dual(nm, a), b)) r = mk(nm, TRUE, nullptr);
  else return mk(nm, OR, a, b);
  *changed = 1;
  return r;
}

// Returns a formula equivalent to the negation of f with the negation pushed down to the operands,
// so p U q gives !p V !q. decide_implies can then match on operators that a NOT on top would hide.
node_ptr LTL_dual(NodeMgr_ptr nm, node_ptr f)
{
  DepthGuard g;
  switch (ty(f)) {
    case FALSE: return mk(nm, TRUE, nullptr);
    case TRUE: return mk(nm, FALSE, nullptr);
    case NOT: return car(f);
    // The negation of a -> b is a together with not b, so the left side stays as it is.
    case IMPLIES: return mk(nm, AND, car(f), LTL_dual(nm, cdr(f)));
    // Negating one side is enough to negate an equivalence.
    case IFF: return mk(nm, IFF, car(f), LTL_dual(nm, cdr(f)));
    case OR: return mk(nm, AND, LTL_dual(nm, car(f)), LTL_dual(nm, cdr(f)));
    case AND: return mk(nm, OR, LTL_dual(nm, car(f)), LTL_dual(nm, cdr(f)));
    case U: return mk(nm, V, LTL_dual(nm, car(f)), LTL_dual(nm, cdr(f)));
    case V: return mk(nm, U, LTL_dual(nm, car(f)), LTL_dual(nm, cdr(f)));
    case X: return mk(nm, X, LTL_dual(nm, car(f)));
    // Written as TRUE U and, below, FALSE V; is_F and is_G recognise these forms.
    case G: return mk(nm, U, mk(nm, TRUE, nullptr), LTL_dual(nm, car(f)));
    case F: return mk(nm, V, mk(nm, FALSE, nullptr), LTL_dual(nm, car(f)));
    case EQUAL: return mk(nm, NOTEQUAL, car(f), cdr(f));
    case NOTEQUAL: return mk(nm, EQUAL, car(f), cdr(f));
    case NEXT: return mk(nm, NEXT, LTL_dual(nm, car(f)));
    default:
      // Infinite paths: the weak next is X.
      if (ty(f) == kPslWeakNext) return mk(nm, X, LTL_dual(nm, car(f)));
      // Atoms and every operator outside the table: plain negation.
      return mk(nm, NOT, f);
  }
}

// Operators outside the tables are neither (the rules that use them only
// simplify on a yes).
bool LTL_pef(node_ptr f)
{
  DepthGuard g;
  switch (ty(f)) {
    case FALSE: case TRUE: case F: return true;
    // Both operators keep the property of their operand: if it carries over from a later position
    // to earlier ones, so does the whole.
    case G: case X: return LTL_pef(car(f));
    // Negation swaps the two properties, hence the mutual recursion with LTL_puf. For !(G p),
    // LTL_puf(G p) is true, so the formula is a pure eventuality, in line with its equal F !p.
    case NOT: return LTL_puf(car(f));
    case IMPLIES: return LTL_puf(car(f)) && LTL_pef(cdr(f));
    case IFF: return LTL_puf(car(f)) && LTL_pef(cdr(f)) && LTL_pef(car(f)) && LTL_puf(cdr(f));
    case OR: case AND: return LTL_pef(car(f)) && LTL_pef(cdr(f));
    // TRUE U b is F b and qualifies whatever b is.
    case U: return ty(car(f)) == TRUE || (LTL_pef(car(f)) && LTL_pef(cdr(f)));
    case V: return LTL_pef(car(f)) && LTL_pef(cdr(f));
    case EQUAL: case NOTEQUAL: return LTL_pef(car(f)) && LTL_pef(cdr(f));
    default: return false;
  }
}

// True when the shape of f shows that once it holds it also holds at every later position, as G p
// does. LTL_pef is the opposite direction: holding later means holding now, as with F p. A false
// answer means that the shape shows nothing.
bool LTL_puf(node_ptr f)
{
  DepthGuard g;
  switch (ty(f)) {
    case FALSE: case TRUE: case G: return true;
    case F: case X: return LTL_puf(car(f));
    case NOT: return LTL_pef(car(f));
    case IMPLIES: return LTL_pef(car(f)) && LTL_puf(cdr(f));
    case IFF: return LTL_pef(car(f)) && LTL_puf(cdr(f)) && LTL_puf(car(f)) && LTL_pef(cdr(f));
    case OR: case AND: return LTL_puf(car(f)) && LTL_puf(cdr(f));
    case U: return LTL_puf(car(f)) && LTL_puf(cdr(f));
    // FALSE V b is G b and qualifies whatever b is.
    case V: return ty(car(f)) == FALSE || (LTL_puf(car(f)) && LTL_puf(cdr(f)));
    case EQUAL: case NOTEQUAL: return LTL_pef(car(f)) && LTL_pef(cdr(f));
    default: return false;
  }
}

bool LTL_treecmp(node_ptr a, node_ptr b)
{
  // Iterative along right children; recursive on left ones.
  DepthGuard g;
  while (true) {
    // Shared subtrees are the same node, so this often ends the comparison without a descent.
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    // Atoms and numbers carry a value in car, not a node, so the values are compared and there is
    // no descent.
    if (ty(a) == ATOM || ty(a) == NUMBER) return ty(a) == ty(b) && car(a) == car(b);
    if (ty(a) != ty(b)) return false;
    // Leaves whose children are no nodes are equal only when identical.
    if (is_leaf(a) && ty(a) != ARRAY && ty(a) != DOT) return false;
    if (!LTL_treecmp(car(a), car(b))) return false;
    a = cdr(a);
    b = cdr(b);
  }
}

bool LTL_syntactically_implies(NodeMgr_ptr nm, node_ptr a, node_ptr b) { return implies(nm, a, b); }

namespace {

// Sufficient tests tried in turn: true means a implies b on every path, false means only that no
// rule showed it. G (p & q) against F p runs as follows: the G rule asks about p & q, the AND rule
// about p alone, and the F rule compares p with p.
bool decide_implies(NodeMgr_ptr nm, node_ptr a, node_ptr b)
{
  if (LTL_treecmp(a, b)) return true;
  if (is_true(b) || is_false(a)) return true;
  // To imply a conjunction both parts must follow; a conjunction on the left needs just one part
  // that implies b.
  if (ty(b) == AND && implies(nm, a, car(b)) && implies(nm, a, cdr(b))) return true;
  if (ty(a) == AND && (implies(nm, car(a), b) || implies(nm, cdr(a), b))) return true;
  if (ty(b) == OR && (implies(nm, a, car(b)) || implies(nm, a, cdr(b)))) return true;
  // c -> d holds when c fails or d holds, so it is treated as the disjunction of the dual of c and
  // d.
  if (ty(b) == IMPLIES && (implies(nm, a, LTL_dual(nm, car(b))) || implies(nm, a, cdr(b)))) return true;
  if (ty(a) == OR && implies(nm, car(a), b) && implies(nm, cdr(a), b)) return true;
  if (ty(a) == IMPLIES && implies(nm, LTL_dual(nm, car(a)), b) && implies(nm, cdr(a), b)) return true;
  // G x includes x at the present position, so whatever x implies now follows too.
  if (is_G(a) && implies(nm, G_phi(a), b)) return true;
  if (is_G(a) && is_G(b) && implies(nm, G_phi(a), G_phi(b))) return true;
  // If a gives x now, it gives F x.
  if (is_F(b) && implies(nm, a, F_phi(b))) return true;
  if (is_F(a) && is_F(b) && implies(nm, F_phi(a), F_phi(b))) return true;
  // c U d holds at once when d holds now.
  if (ty(b) == U && implies(nm, a, cdr(b))) return true;
  // c V d demands d at the present position.
  if (ty(a) == V && implies(nm, cdr(a), b)) return true;
  // While c U d holds, at least one of c and d is true now, so b must follow from each of them.
  if (ty(a) == U && implies(nm, car(a), b) && implies(nm, cdr(a), b)) return true;
  // With both operands true now, c V d is already released.
  if (ty(b) == V && implies(nm, a, car(b)) && implies(nm, a, cdr(b))) return true;
  // U and V are monotone in both operands, so an implication on each side carries over to the
  // whole.
  if ((ty(a) == U || ty(a) == V) && ty(a) == ty(b) && implies(nm, car(a), car(b)) &&
      implies(nm, cdr(a), cdr(b)))
    return true;
  // Turns the question round without the negations: !p implies !q when q implies p.
  if (ty(a) == NOT && ty(b) == NOT) return implies(nm, LTL_dual(nm, b), LTL_dual(nm, a));
  // An equivalence is opened into its two implications, so the rules above can work on it.
  if (ty(a) == IFF)
    return implies(nm, mk(nm, AND, mk(nm, IMPLIES, car(a), cdr(a)), mk(nm, IMPLIES, cdr(a), car(a))), b);
  if (ty(b) == IFF)
    return implies(nm, a, mk(nm, AND, mk(nm, IMPLIES, car(b), cdr(b)), mk(nm, IMPLIES, cdr(b), car(b))));
  return false;
}

bool implies(NodeMgr_ptr nm, node_ptr a, node_ptr b)
{
  // The entry is written after the decision, which by then has added answers for the smaller
  // pairs. Without the cache, rules that ask about the same subformulas from several sides would
  // repeat that work many times over.
  DepthGuard g;
  auto &cache = implication_cache();
  const auto key = std::make_pair(a, b);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const bool r = decide_implies(nm, a, b);
  cache[key] = r;
  return r;
}

// ---- Conjunctions of equalities ---------------------------------------------

enum Kind { kNeither, kConstant, kVariable };

// What the equality passes carry along. Without a symbol table, numbers are still recognised as
// constants, but names count as neither.
struct Eq {
  SymbTable_ptr st;
  NodeMgr_ptr nm;
  // Results per (node, context) for one top-level call.
  std::map<std::pair<node_ptr, node_ptr>, std::pair<node_ptr, char>> memo;
};

// A top-level constant written as a name in the root context is its atom,
// as the flattener declares it and lists it in enumerative types.
node_ptr canon_constant(node_ptr c)
{
  while (c != nullptr && ty(c) == DOT && car(c) == nullptr) c = cdr(c);
  return c;
}

// The resolved name and its kind. Only integer and symbolic constants are
// told apart by node identity; word, real and Boolean constants count as
// neither, so two of them are never decided different.
std::pair<node_ptr, Kind> classify(Eq &q, node_ptr x, node_ptr ctx)
{
  // Numbers need no symbol table and stand for themselves.
  if (ty(x) == NUMBER) return {x, kConstant};
  if (q.st == nullptr) return {x, kNeither};
  switch (ty(x)) {
    case ATOM: case DOT: case ARRAY: break;
    default: return {x, kNeither};
  }
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(q.st, x, ctx);
  // A name that can't be resolved to one meaning is left undecided, which blocks a simplification
  // but can't make one wrong.
  if (rs == nullptr || ResolveSymbol_is_error(rs) || ResolveSymbol_is_ambiguous(rs)) return {x, kNeither};
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (ResolveSymbol_is_constant(rs)) {
    // Boolean constants spelled as names are not compared with numbers.
    if (name == nullptr || ty(name) == TRUE || ty(name) == FALSE) return {x, kNeither};
    // Reduced to the form in which enumerative types list it, because in_enum() compares by node
    // identity.
    return {canon_constant(name), kConstant};
  }
  if (ResolveSymbol_is_var(rs)) return {name, kVariable};
  return {x, kNeither};
}

bool in_enum(Eq &q, node_ptr var, node_ptr value, bool *known)
{
  *known = false;
  // Returns true also when the type is missing or not an enumeration, with known left false. A
  // caller may conclude that the value is impossible only from a false result with known set.
  SymbType_ptr t = SymbTable_get_var_type(q.st, var);
  if (t == nullptr || SymbType_get_tag(t) != SYMB_TYPE_ENUM) return true;
  *known = true;
  for (node_ptr l = SymbType_get_enum_type_values(t); l != nullptr; l = cdr(l))
    if (canon_constant(car(l)) == value) return true;
  return false;
}

// An EQUAL or NOTEQUAL node decided when its value is known; else e itself.
node_ptr simplify_equal(Eq &q, node_ptr e, node_ptr ctx, char *changed)
{
  // Decides a comparison three ways: identical sides, two constants of one kind, or a constant
  // outside the variable's enumeration. For x of type {a, b}, x = c becomes FALSE and x != c
  // becomes TRUE.
  const bool eq = ty(e) == EQUAL;
  node_ptr x = car(e), y = cdr(e);
  // Identical sides need no classification, so this also settles operands that are neither
  // constants nor variables.
  if (x == y) { *changed = 1; return mk(q.nm, eq ? TRUE : FALSE, nullptr); }
  auto cx = classify(q, x, ctx), cy = classify(q, y, ctx);
  bool decided = false;
  // A number against a symbolic name stays undecided.
  if (cx.second == kConstant && cy.second == kConstant) {
    // Both integers or both symbolic names: equal exactly when identical.
    if (ty(cx.first) == NUMBER && ty(cy.first) == NUMBER) decided = true;
    else if (ty(cx.first) != NUMBER && ty(cy.first) != NUMBER) decided = true;
    if (decided) {
      *changed = 1;
      // Covers both operators: for 3 != 4 the sides differ and eq is false, the two agree, and the
      // result is TRUE.
      return mk(q.nm, (cx.first == cy.first) == eq ? TRUE : FALSE, nullptr);
    }
  }
  bool known = false;
  if (cy.second == kConstant && cx.second == kVariable && !in_enum(q, cx.first, cy.first, &known) && known)
    decided = true;
  else if (cx.second == kConstant && cy.second == kVariable && !in_enum(q, cy.first, cx.first, &known) && known)
    decided = true;
  if (decided) { *changed = 1; return mk(q.nm, eq ? FALSE : TRUE, nullptr); }
  return e;
}

// (variable, constant) of an equality, when it has that shape.
bool orient(Eq &q, node_ptr e, node_ptr ctx, node_ptr *var, node_ptr *cst)
{
  // Accepts x = 1 and 1 = x alike, so the callers needn't care which side the constant is on.
  if (ty(e) != EQUAL) return false;
  auto cx = classify(q, car(e), ctx), cy = classify(q, cdr(e), ctx);
  if (cx.second == kVariable && cy.second == kConstant) { *var = cx.first; *cst = cy.first; return true; }
  if (cy.second == kVariable && cx.second == kConstant) { *var = cy.first; *cst = cx.first; return true; }
  return false;
}

// Simplifies f on the assumption that e holds: e together with the result equals e together with
// f, but the result alone may say less than f. With e as x = 1, the conjunction x = 1 & x = 2
// becomes TRUE & FALSE, hence FALSE. The caller has to put e back unless e is itself true.
node_ptr and_equal_aux(Eq &q, node_ptr f, node_ptr e, node_ptr ctx, char *changed)
{
  DepthGuard g;
  if (ty(f) == AND) {
    node_ptr l = and_equal_aux(q, car(f), e, ctx, changed);
    node_ptr r = and_equal_aux(q, cdr(f), e, ctx, changed);
    return LTL_make_and(q.nm, l, r, changed, false);
  }
  // Other conjuncts are left alone, even those that mention the variable.
  if (ty(f) != EQUAL) return f;
  if (f == e) { *changed = 1; return mk(q.nm, TRUE, nullptr); }
  // A local flag for probing; *changed is set separately where a result is really replaced.
  char c = 0;
  node_ptr sf = simplify_equal(q, f, ctx, &c);
  if (ty(sf) == FALSE || ty(sf) == TRUE) {
    *changed = 1;
    // A true f may be replaced by e here, as e is assumed to hold anyway.
    return ty(sf) == FALSE ? sf : simplify_equal(q, e, ctx, &c);
  }
  node_ptr se = simplify_equal(q, e, ctx, &c);
  if (ty(se) == FALSE || ty(se) == TRUE) {
    *changed = 1;
    return ty(se) == FALSE ? se : sf;
  }
  node_ptr fv, fc, ev, ec;
  if (!orient(q, f, ctx, &fv, &fc) || !orient(q, e, ctx, &ev, &ec)) return f;
  // Equalities on different variables say nothing about each other.
  if (fv != ev) return f;
  // The same fact written another way, such as 1 = x after x = 1.
  if (fc == ec) { *changed = 1; return mk(q.nm, TRUE, nullptr); }
  // Another value of the same kind for the same variable.
  if ((ty(fc) == NUMBER) == (ty(ec) == NUMBER)) { *changed = 1; return mk(q.nm, FALSE, nullptr); }
  return f;
}

void collect_and_equal(node_ptr n, std::vector<node_ptr> &out)
{
  DepthGuard g;
  if (ty(n) == AND) {
    collect_and_equal(car(n), out);
    collect_and_equal(cdr(n), out);
  } else if (ty(n) == EQUAL) {
    // Inserting at the front collects the equalities backwards. and_equal() puts each one it
    // handles at the head of the conjunction, so working from last to first restores their written
    // order.
    out.insert(out.begin(), n);
  }
}

// Declared early because rebuild_children() and and_equal() call each other.
node_ptr and_equal(Eq &q, node_ptr n, node_ptr ctx, char *changed);

node_ptr rebuild_children(Eq &q, node_ptr n, node_ptr ctx, char *changed)
{
  // Below a CONTEXT node names are resolved in the context held in its left child, so that
  // replaces ctx on the way down; the left child itself isn't simplified.
  if (ty(n) == CONTEXT) {
    char c = 0;
    node_ptr r = and_equal(q, cdr(n), car(n), &c);
    if (c) *changed = 1;
    return mk(q.nm, CONTEXT, car(n), r);
  }
  char cl = 0, cr = 0;
  node_ptr l = and_equal(q, car(n), ctx, &cl);
  node_ptr r = and_equal(q, cdr(n), ctx, &cr);
  if (cl || cr) *changed = 1;
  return mk(q.nm, ty(n), l, r);
}

// Simplifies equalities at every level: at an AND it uses each one against the whole conjunction,
// then goes into the children. Other operators are just rebuilt. Null and leaves come back as they
// are.
node_ptr and_equal(Eq &q, node_ptr n, node_ptr ctx, char *changed)
{
  if (n == nullptr || is_leaf(n)) return n;
  DepthGuard g;
  // The context belongs to the key, since the same name can mean different symbols in two
  // contexts.
  const auto key = std::make_pair(n, ctx);
  auto hit = q.memo.find(key);
  if (hit != q.memo.end()) {
    // The flag is replayed on a hit, or a second occurrence of a changed node would look unchanged
    // to its parent.
    if (hit->second.second) *changed = 1;
    return hit->second.first;
  }
  char mine = 0;
  node_ptr result;
  if (ty(n) != AND) {
    result = rebuild_children(q, n, ctx, &mine);
  } else {
    std::vector<node_ptr> eqs;
    collect_and_equal(n, eqs);
    node_ptr current = n;
    result = nullptr;
    for (node_ptr e : eqs) {
      auto cx = classify(q, car(e), ctx), cy = classify(q, cdr(e), ctx);
      // x = x is decided too, whatever x is.
      if (car(e) != cdr(e) && !(cx.second == kConstant || cy.second == kConstant ||
            (cx.second != kVariable && cy.second != kVariable)))
        continue;
      char c = 0;
      node_ptr s = simplify_equal(q, e, ctx, &c);
      // An undecided e still holds within the conjunction: the rest is simplified under it and e
      // is put back in front.
      if (s == e) {
        char d = 0;
        node_ptr next = LTL_make_and(q.nm, e, and_equal_aux(q, current, e, ctx, &d), &d, false);
        if (next != current) mine = 1;
        current = next;
      } else if (ty(s) == FALSE) {
        mine = 1;
        result = s;
        break;
      } else {
        char d = 0;
        // A true e is taken out and not put back.
        current = and_equal_aux(q, current, e, ctx, &d);
        mine = 1;
      }
    }
    if (result == nullptr) {
      // Moving each equality to the front changes the node on the way, yet may end where it began.
      // For a & (b & c) the steps give c & (a & b), b & (c & a) and again a & (b & c). Without the
      // reset such a round would count as a change and the passes wouldn't settle.
      if (current == n) mine = 0;
      result = (current == nullptr || is_leaf(current)) ? current : rebuild_children(q, current, ctx, &mine);
    }
  }
  q.memo[key] = {result, mine};
  if (mine) *changed = 1;
  return result;
}

// ---- Rewriting ----------------------------------------------------------------

struct Rw {
  TamrixEnv_ptr env;
  NodeMgr_ptr nm;
  Eq eq;
};

node_ptr Tr(Rw &w) { return mk(w.nm, TRUE, nullptr); }
node_ptr Fa(Rw &w) { return mk(w.nm, FALSE, nullptr); }

// Declared early because absorb() steps the operands of the inner node itself.
node_ptr step(Rw &w, node_ptr n, char *changed);

// Rules 12 and 13: G (a & b) and F (a | b) with inner G/F forms absorbed.
node_ptr absorb(Rw &w, node_ptr n, bool globally, char *changed)
{
  node_ptr c = globally ? G_phi(n) : F_phi(n);
  char ca = 0, cb = 0;
  // Both operands are brought up to date before the outer operator is looked for, so a G or F that
  // appears only after stepping is stripped too.
  node_ptr a = step(w, car(c), &ca);
  node_ptr b = step(w, cdr(c), &cb);
  if (ca || cb) *changed = 1;
  bool any = false;
  // An inner operator of the same kind adds nothing: G (G a & b) becomes G (a & b), and F (F a |
  // b) becomes F (a | b).
  auto strip = [&](node_ptr x) {
    if (globally ? is_G(x) : is_F(x)) {
      any = true;
      return globally ? G_phi(x) : F_phi(x);
    }
    return x;
  };
  a = strip(a);
  b = strip(b);
  char cm = 0;
  node_ptr inner = globally ? LTL_make_and(w.nm, a, b, &cm, true) : LTL_make_or(w.nm, a, b, &cm);
  if (any || cm) *changed = 1;
  return mk(w.nm, globally ? G : F, inner);
}

// The rules of item 6 on m; null when none matches.
node_ptr rules(Rw &w, node_ptr m)
{
  // Applies one rewrite at the top of m and leaves the new formula to the next pass. The order
  // counts, as the first match wins.
  NodeMgr_ptr nm = w.nm;
  const int t = ty(m);
  node_ptr l = car(m), r = cdr(m);
  // 1-3: X
  if (t == X) {
    if (ty(l) == FALSE || ty(l) == TRUE) return l;
    // A formula about the far end of the path has the same value one step later, so the X is
    // dropped.
    if (is_FG(l) || is_GF(l)) return l;
    if (ty(l) == AND || ty(l) == OR) {
      node_ptr a = car(l), b = cdr(l);
      // For the same reason such an operand leaves the X: X (a & G F b) becomes X a & G F b.
      if (is_GF(b)) return mk(nm, ty(l), mk(nm, X, a), b);
      if (is_GF(a)) return mk(nm, ty(l), mk(nm, X, b), a);
      if (is_FG(b)) return mk(nm, ty(l), mk(nm, X, a), b);
      if (is_FG(a)) return mk(nm, ty(l), mk(nm, X, b), a);
    }
  }
  // 4
  if ((t == U || t == V) && ty(l) == X && ty(r) == X) return mk(nm, X, mk(nm, t, car(l), car(r)));
  // 5
  if (t == U && ty(r) == FALSE) return r;
  if (t == V && ty(r) == TRUE) return r;
  // 6
  if (is_F(m) && ty(F_phi(m)) == FALSE) return Fa(w);
  if (is_G(m) && ty(G_phi(m)) == TRUE) return Tr(w);
  // 7
  if (t == U) {
    // In l U (c U d) with l implying c, the positions covered by l can be covered by c, so the
    // outer U is redundant.
    if (ty(r) == U && implies(nm, l, car(r))) return r;
    // If l implies r, r already holds where the wait would begin.
    if (implies(nm, l, r)) return r;
    // If l holds wherever r fails, the wait needs no separate condition and only the arrival of r
    // counts. This turns !q U q into F q, and also TRUE U q into F q.
    if (implies(nm, LTL_dual(nm, r), l)) return mk(nm, F, r);
    // If r comes later, it holds now as well, so waiting for it adds nothing.
    if (LTL_pef(r)) return r;
  }
  // 8
  if (is_F(m)) {
    node_ptr c = F_phi(m);
    // X moves outwards, where it can meet further X operators or be taken out of U and V by rule
    // 4.
    if (ty(c) == X) return mk(nm, X, mk(nm, F, car(c)));
    if (is_GF(c)) return c;
    if (ty(c) == AND) {
      node_ptr a = car(c), b = cdr(c);
      // G F b doesn't depend on the position F chooses, so it can stand outside; F a & G F b says
      // the same.
      if (is_GF(b)) return mk(nm, AND, mk(nm, F, a), b);
      if (is_GF(a)) return mk(nm, AND, mk(nm, F, b), a);
      if (is_FG(b)) return mk(nm, AND, mk(nm, F, a), b);
      if (is_FG(a)) return mk(nm, AND, mk(nm, F, b), a);
    }
    // c U d guarantees d at some point, and the position where d holds satisfies c U d itself, so
    // F of either is the same.
    if (ty(c) == U) return mk(nm, F, cdr(c));
  }
  // 9
  if (is_G(m)) {
    node_ptr c = G_phi(m);
    if (ty(c) == X) return mk(nm, X, mk(nm, G, car(c)));
    if (is_FG(c)) return c;
    if (ty(c) == OR) {
      node_ptr a = car(c), b = cdr(c);
      // The mirror of the F case: an operand that has one value at all positions can leave the G
      // of a disjunction.
      if (is_GF(b)) return mk(nm, OR, mk(nm, G, a), b);
      if (is_GF(a)) return mk(nm, OR, mk(nm, G, b), a);
      if (is_FG(b)) return mk(nm, OR, mk(nm, G, a), b);
      if (is_FG(a)) return mk(nm, OR, mk(nm, G, b), a);
    }
    // c V d requires d now; required at every position, that is G d, which in turn satisfies c V
    // d.
    if (ty(c) == V) return mk(nm, G, cdr(c));
  }
  // 10: a V b is G b when a excludes b (written as dual(a) |= b it would
  // turn a V b with a always true into G b, which is wrong).
  if (t == V) {
    // If r implies l, the release comes at the first position, so r now is all that is asked.
    if (implies(nm, r, l)) return r;
    // The release needs l and r together. When they exclude each other it can't come, and r must
    // hold for ever. This is also how FALSE V p becomes G p.
    if (implies(nm, l, LTL_dual(nm, r)) || implies(nm, r, LTL_dual(nm, l))) return mk(nm, G, r);
    // Once r holds it holds for good, so r now already gives r up to any release.
    if (LTL_puf(r)) return r;
  }
  // 11
  if (is_G(m) && is_G(G_phi(m))) return G_phi(m);
  if (is_F(m) && is_F(F_phi(m))) return F_phi(m);
  return nullptr;
}

// One bottom-up pass: children first, then simplifications at the node. It doesn't reach a fixed
// point by itself; LTL_rewrite_SB00_EH00 repeats it until the flag stays clear.
node_ptr step(Rw &w, node_ptr n, char *changed)
{
  if (n == nullptr) return nullptr;
  if (is_leaf(n)) return n;
  DepthGuard g;
  NodeMgr_ptr nm = w.nm;
  // The context node is kept and its body stepped. It returns before the memo, so CONTEXT nodes
  // are not looked up or stored there.
  if (ty(n) == CONTEXT) return mk(nm, CONTEXT, car(n), step(w, cdr(n), changed));
  node_ptr memo = (node_ptr)sb00_eh00_memoized(w.env, n);
  if (memo != nullptr) return memo;

  char cl = 0, cr = 0;
  node_ptr l = step(w, car(n), &cl);
  node_ptr r = step(w, cdr(n), &cr);
  if (cl || cr) *changed = 1;
  node_ptr res = nullptr;
  switch (ty(n)) {
    case IMPLIES:
      // When one side negates the other, p -> !p equals !p and !p -> p equals p, so the right side
      // remains in both cases.
      if (l == r || (ty(r) == TRUE || (ty(r) == NUMBER && node_get_int(r) == 1)) || is_false(l)) res = Tr(w);
      else if (is_not_of(l, r) || is_not_of(r, l)) res = r;
      else if (is_false(r)) res = ty(l) == NOT ? car(l) : LTL_make_not(nm, l, changed);
      if (res != nullptr) *changed = 1;
      else res = mk(nm, IMPLIES, l, r);
      break;
    case IFF:
      if (l == r) res = Tr(w);
      else if (is_not_of(l, r) || is_not_of(r, l)) res = Fa(w);
      else if (is_true(r)) res = l;
      else if (is_true(l)) res = r;
      else if (is_false(r)) res = LTL_make_not(nm, l, changed);
      else if (is_false(l)) res = LTL_make_not(nm, r, changed);
      if (res != nullptr) *changed = 1;
      else res = mk(nm, IFF, l, r);
      break;
    case OR: res = LTL_make_or(nm, l, r, changed); break;
    case AND:
      // Two G conjuncts are joined under one G, so the implication and contradiction tests see
      // their operands together.
      if (is_G(l) && is_G(r)) {
        res = mk(nm, G, LTL_make_and(nm, G_phi(l), G_phi(r), changed, true));
        *changed = 1;
      } else {
        res = LTL_make_and(nm, l, r, changed, true);
      }
      break;
    case NOT: res = LTL_make_not(nm, l, changed); break;
    default: {
      // Builds the node over the new children and simplifies its equalities in the root context.
      node_ptr m = and_equal(w.eq, mk(nm, ty(n), l, r), nullptr, changed);
      // After a change the temporal rules wait for the next pass and m is not memoised, so they
      // work on operands that have settled.
      if (*changed) return m;
      node_ptr x = rules(w, m);
      if (x != nullptr) {
        *changed = 1;
        return x;
      }
      if (is_G(m) && ty(G_phi(m)) == AND) res = absorb(w, m, true, changed);
      else if (is_F(m) && ty(F_phi(m)) == OR) res = absorb(w, m, false, changed);
      else res = m;
    }
  }
  sb00_eh00_memoize(w.env, n, res);
  return res;
}

// Logic classes of the split: 1 propositional, 2 with NEXT (or X over a
// propositional operand, reached through Boolean connectives only) but no
// other temporal operator, 3 otherwise.
int logic_class(node_ptr f, bool boolean_path = true)
{
  // Also answers for the missing second child of unary operators, where class 1 leaves the maximum
  // as it is.
  if (f == nullptr || is_leaf(f)) return 1;
  DepthGuard g;
  switch (ty(f)) {
    case CONTEXT: return logic_class(cdr(f), boolean_path);
    // The operand must be purely propositional; a NEXT within a NEXT looks two steps ahead and
    // falls into class 3.
    case NEXT: return logic_class(car(f), false) == 1 ? 2 : 3;
    // p -> X q is class 2, but X under a comparison is reached with boolean_path false and makes
    // the formula class 3. NEXT doesn't have this limit, so next(x) = 1 is class 2.
    case X: return boolean_path && logic_class(car(f), false) == 1 ? 2 : 3;
    case U: case V: case G: case F: case S: case T: case Y: case Z: case H: case O:
    case EX: case AX: case EF: case AF: case EG: case AG: case EU: case AU: case EBF: case EBG:
    case ABF: case ABG: case EBU: case ABU:
      return 3;
    case AND: case OR: case NOT: case IMPLIES: case IFF: case XOR: case XNOR:
      return std::max(logic_class(car(f), boolean_path), logic_class(cdr(f), boolean_path));
    default:
      if (ty(f) >= PSL_CODE_BASE) return 3;
      // Arithmetic, comparisons and the like take the higher class of their operands, and from
      // here down X no longer counts as a next.
      return std::max(logic_class(car(f), false), logic_class(cdr(f), false));
  }
}

// The formula rebuilt from shared nodes, so that node identity is
// structural equality (the parser builds unshared ones).
node_ptr share(NodeMgr_ptr nm, node_ptr f, std::map<node_ptr, node_ptr> &done)
{
  // After this, two separately parsed copies of p & q are one node, which lets the a == b tests in
  // the builders work. The done map handles each input node once and later also tells the caller
  // which shared node stands for its root.
  if (f == nullptr) return f;
  auto it = done.find(f);
  if (it != done.end()) return it->second;
  DepthGuard g;
  node_ptr r;
  // Only the first child of BIT is rebuilt; the second is passed on untouched.
  if (ty(f) == BIT) r = mk(nm, BIT, share(nm, car(f), done), cdr(f));
  else if (is_leaf(f) && ty(f) != ARRAY && ty(f) != DOT) r = mk(nm, ty(f), car(f), cdr(f));
  else r = mk(nm, ty(f), share(nm, car(f), done), share(nm, cdr(f), done));
  done[f] = r;
  return r;
}

// A null slot means that nothing has been collected yet. Later parts go in front and are
// simplified against what is there, so a part already implied disappears.
void conjoin(NodeMgr_ptr nm, node_ptr f, node_ptr *slot)
{
  char c = 0;
  *slot = *slot == nullptr ? f : LTL_make_and(nm, f, *slot, &c, true);
}

}  // namespace

// Shares the nodes first, then repeats step() until a pass reports no change. A null formula comes
// back as null.
node_ptr LTL_rewrite_SB00_EH00(SymbTable_ptr st, node_ptr f)
{
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  Rw w{env, (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR), Eq{st, nullptr, {}}};
  // Filled in afterwards because the node manager is fetched in the same initialiser.
  w.eq.nm = w.nm;
  g_env = env;
  node_ptr start = f;
  std::map<node_ptr, node_ptr> shared;
  f = share(w.nm, f, shared);
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    char changed = 0;
    f = step(w, f, &changed);
    // The equality memo lasts for one pass; the next starts afresh on the rewritten formula.
    w.eq.memo.clear();
    if (!changed) break;
  }
  // Only the shared form is a key: the caller's unshared tree may be freed
  // and its address reused while the memo lives.
  node_ptr key = shared[start];
  // Ties the input to its final form, so a later step() that meets the same formula gets the
  // finished answer at once. Leaves and CONTEXT nodes are left out because step() returns before
  // looking them up.
  if (key != nullptr && !is_leaf(key) && ty(key) != CONTEXT) sb00_eh00_memoize(env, key, f);
  return f;
}

// Runs just the equality simplification, without the temporal rules, until the node stays the same
// or no change is reported.
node_ptr LTL_simplify_and_equal(SymbTable_ptr st, node_ptr f)
{
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  Eq q{st, (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR), {}};
  g_env = env;
  std::map<node_ptr, node_ptr> shared;
  f = share(q.nm, f, shared);
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    char changed = 0;
    node_ptr r = and_equal(q, f, nullptr, &changed);
    q.memo.clear();
    const bool same = r == f;
    f = r;
    if (same || !changed) break;
  }
  return f;
}

// Goes down through Boolean connectives and turns each X it meets into NEXT: p -> X q becomes p ->
// next(q). It stops at that X, so it relies on a class 2 formula, where the operand holds no
// further X.
node_ptr LTL_rename_X_to_next(NodeMgr_ptr nm, node_ptr f)
{
  if (f == nullptr) return f;
  DepthGuard g;
  switch (ty(f)) {
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
      return mk(nm, ty(f), LTL_rename_X_to_next(nm, car(f)), LTL_rename_X_to_next(nm, cdr(f)));
    case NOT: return mk(nm, NOT, LTL_rename_X_to_next(nm, car(f)));
    case X: return mk(nm, NEXT, car(f));
    default: return f;
  }
}

// Splits the body of a G into its conjuncts. For p & (q -> X r), p goes to invar and q -> next(r)
// to trans. A class 3 conjunct would go to neither, so the caller passes class 2 formulas, whose
// conjuncts can't be of a higher class.
void Prop_extract_invar_trans(NodeMgr_ptr nm, node_ptr f, node_ptr *invar, node_ptr *trans)
{
  if (f == nullptr) return;
  DepthGuard g;
  if (ty(f) == AND) {
    Prop_extract_invar_trans(nm, car(f), invar, trans);
    Prop_extract_invar_trans(nm, cdr(f), invar, trans);
    return;
  }
  const int k = logic_class(f);
  if (k == 1) conjoin(nm, f, invar);
  else if (k == 2) conjoin(nm, LTL_rename_X_to_next(nm, f), trans);
}

// Sends each top-level conjunct where it belongs: p & G q & G (q -> X r) & F s gives init p, invar
// q, trans q -> next(r) and rest F s. The slots should start as null: init, invar and trans gather
// parts over the recursion, while rest is overwritten in some branches and left untouched when
// nothing remains.
void LTL_extract_invar_trans(NodeMgr_ptr nm, node_ptr f, node_ptr *rest, node_ptr *init, node_ptr *invar,
                             node_ptr *trans)
{
  if (f == nullptr) return;
  DepthGuard g;
  const int k = logic_class(f);
  // A propositional formula without G speaks about the first state only. A conjunction made up of
  // such parts goes to init as a whole.
  if (k == 1) {
    conjoin(nm, f, init);
  } else if (is_G(f)) {
    node_ptr c = G_phi(f);
    const int kc = logic_class(c);
    if (kc == 1) conjoin(nm, c, invar);
    else if (kc == 2) Prop_extract_invar_trans(nm, c, invar, trans);
    else conjoin(nm, f, rest);
  } else if (ty(f) == AND) {
    // Each side gets its own slot, because a nested AND assigns to rest and would lose what the
    // other side left there.
    node_ptr rl = nullptr, rr = nullptr;
    LTL_extract_invar_trans(nm, car(f), &rl, init, invar, trans);
    LTL_extract_invar_trans(nm, cdr(f), &rr, init, invar, trans);
    if (rl != nullptr && rr != nullptr) {
      char c = 0;
      *rest = LTL_make_and(nm, rl, rr, &c, true);
    } else {
      *rest = rl != nullptr ? rl : rr;
    }
  } else {
    *rest = f;
  }
}
