// The s-expression inliner. Each iteration collects the top-level
// equalities and invariants of the constraint, picks one defining equality
// per variable (fewest dependencies first), removes definitions that would
// define a variable through itself, and substitutes the rest; equalities it
// could not use are conjoined back, so the result stays equivalent.
#include "core/sexp/SexpInliner.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// With bound 0 the iterations run until nothing changes; a rewriting that
// keeps flipping between forms must still end.
static const unsigned int SEXP_INLINER_MAX_UNBOUNDED_ITERATIONS = 256;

// Two kinds of state live here. The forced maps, invars and the blacklist are set through the
// public functions and last until cleared. The four hash_ tables are memos: hash_timed2leaves and
// hash_determinism stay for the life of the object, as their answers depend on the expression and
// the symbol table, while hash_subst and hash_extract are emptied again and again.
struct SexpInliner_TAG {
  INHERITS_FROM(EnvObject);
  SymbTable_ptr st;
  // Forced equivalences. A key is a variable in the exact form subst looks up: x, next(x) or a
  // timed x are three different keys.
  hash_ptr var2expr;
  // Forced invariants, keyed by the plain variable. They hold at each step, so subst also derives
  // the value for next(x) from the entry of x.
  hash_ptr var2invar;
  // The forced invariants as equalities, reported in the result of SexpInliner_inline. Must be
  // reset together with var2invar.
  Set_t invars;
  // 0 means run until nothing changes, within the fixed cap above; see more_iterations for how
  // other values count.
  unsigned int fixpoint_limit;
  // Consulted when an equality is acquired from the constraint; the force functions do not look at
  // it.
  Set_t blacklist;
  hash_ptr hash_timed2leaves;
  // Maps an expression to COLON(result, flag). The key does not name the maps in use, so functions
  // that alter the forced maps clear this table.
  hash_ptr hash_subst;
  hash_ptr hash_extract;
  // Holds 1 for deterministic and 2 for not. 0 cannot be a stored code, because a missing entry
  // reads as 0.
  hash_ptr hash_determinism;
};

// Outcome of one SexpInliner_inline call. It owns its two sets, which InlineRes_destroy releases;
// the nodes and the environment are only referred to.
struct InlineRes_TAG {
  TamrixEnv_ptr env;
  node_ptr orig;
  node_ptr inlined;
  Set_t equivs;
  Set_t invars;
};

namespace {

// Keyed by node address. That works because nodes come from the node manager's find function,
// where equal type and children give the same node; the pointer comparisons elsewhere rest on this
// too.
typedef std::unordered_map<node_ptr, node_ptr> VarMap;

TamrixEnv_ptr env_of(SexpInliner_ptr self)
{
  return EnvObject_get_environment(ENV_OBJECT(self));
}

NodeMgr_ptr nodes_of(TamrixEnv_ptr env)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
}

ExprMgr_ptr exprs_of(TamrixEnv_ptr env)
{
  return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
}

ErrorMgr_ptr errors_of(TamrixEnv_ptr env)
{
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

bool verbose_gt(TamrixEnv_ptr env, int level)
{
  return opt_verbose_level_gt(
      static_cast<OptsHandler_ptr>(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)), level);
}

void log_node(TamrixEnv_ptr env, const char *fmt, node_ptr n)
{
  Logger_nlog(static_cast<Logger_ptr>(TamrixEnv_get_value(env, ENV_LOGGER)),
              static_cast<MasterPrinter_ptr>(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
              fmt, n);
}

inline node_ptr find(TamrixEnv_ptr env, int type, node_ptr l, node_ptr r)
{
  return NodeMgr_find_node(nodes_of(env), type, l, r);
}

// Tells names from compound expressions. Array and bit references count as names, so mv and subst
// treat them as one leaf and do not descend into them.
bool is_identifier(node_ptr n)
{
  int t = node_get_type(n);
  return t == ATOM || t == DOT || t == ARRAY || t == BIT;
}

bool is_constant(node_ptr n)
{
  switch (node_get_type(n)) {
  case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
  case UWCONST: case SWCONST:
    return true;
  default:
    return false;
  }
}

// Operators whose right child mv and subst carry over untouched, rewriting only the left one.
bool is_bounded_ctl(int t)
{
  return t == EBU || t == ABU || t == EBF || t == EBG || t == ABF || t == ABG;
}

node_ptr lookup(hash_ptr h, node_ptr k) { return NODE_PTR(find_assoc(h, k)); }

// A null map counts as empty, which lets SexpInliner_inline_no_learning call subst without
// extracted invariants.
node_ptr lookup(const VarMap *m, node_ptr k)
{
  if (m == nullptr) return nullptr;
  auto it = m->find(k);
  return it == m->end() ? nullptr : it->second;
}

// ---- time to the leaves ---------------------------------------------------

node_ptr mv(SexpInliner_ptr self, node_ptr e, int time)
{
  // Null children occur below unary operators and are passed through. For other nodes the time is
  // pushed down to the names and definitions are opened on the way: with d defined as y, next(x &
  // d) becomes next(x) & next(y).
  if (e == nullptr) return nullptr;
  TamrixEnv_ptr env = env_of(self);
  ExprMgr_ptr exprs = exprs_of(env);
  // The same expression has a different result at each time, so the time is part of the key.
  node_ptr key = find(env, COLON, e, NODE_FROM_INT(time));
  node_ptr hit = lookup(self->hash_timed2leaves, key);
  if (hit != nullptr) return hit;

  node_ptr res;
  const int type = node_get_type(e);
  // The time written inside the expression replaces the one handed down from above.
  if (type == ATTIME) res = mv(self, car(e), node_get_int(cdr(e)));
  else if (is_constant(e)) res = e;
  else if (type == CONTEXT)
    ErrorMgr_internal_error(errors_of(env), "SexpInliner::mode_time_to_leaves: CONTEXT in "
                                            "expression assumed to be already flattened");
  else if (is_bounded_ctl(type))
    res = ExprMgr_resolve(exprs, self->st, type, mv(self, car(e), time), cdr(e));
  else if (is_identifier(e)) {
    // Definitions and actual parameters are sent through mv again at the same time, so a
    // definition that uses another one is opened as well. Constants have no time and keep their
    // bare name.
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(self->st, e, nullptr);
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (ResolveSymbol_is_define(rs))
      res = mv(self, Flatten_GetDefinition(self->st, name, true), time);
    else if (ResolveSymbol_is_parameter(rs))
      res = mv(self, Compile_FlattenSexp(self->st, SymbTable_get_flatten_actual_parameter(self->st, name), nullptr),
               time);
    else if (ResolveSymbol_is_constant(rs) || time == EXPR_UNTIMED_CURRENT) res = name;
    else if (time == EXPR_UNTIMED_NEXT) res = ExprMgr_next(exprs, name, self->st);
    else res = ExprMgr_attime(exprs, name, time, self->st);
  }
  else if (type == NEXT)
    res = mv(self, car(e), time == EXPR_UNTIMED_CURRENT ? EXPR_UNTIMED_NEXT : time + 1);
  else {
    node_ptr r = mv(self, cdr(e), time);
    res = ExprMgr_resolve(exprs, self->st, type, mv(self, car(e), time), r);
  }
  insert_assoc(self->hash_timed2leaves, key, res);
  return res;
}

// ---- determinism ------------------------------------------------------------

bool is_deterministic(SexpInliner_ptr self, node_ptr e)
{
  // An expression is refused if it holds a range or a union anywhere above its names. Replacing x
  // by a choice such as 1 union 2 would let two occurrences of x take different values, though x
  // itself has just one.
  if (e == nullptr) return true;
  int stored = PTR_TO_INT(find_assoc(self->hash_determinism, e));
  if (stored == 1) return true;
  if (stored == 2) return false;
  if (stored != 0) ErrorMgr_internal_error(errors_of(env_of(self)), "impossible code");
  const int type = node_get_type(e);
  if (type == TWODOTS || type == UNION) return false;
  if (is_constant(e) || type == ARRAY || type == ATOM || type == DOT || type == BIT)
    return true;
  // Only compound nodes reach the memo; the leaf cases above are cheaper to decide than to store.
  bool res = is_deterministic(self, car(e)) && is_deterministic(self, cdr(e));
  insert_assoc(self->hash_determinism, e, NODE_FROM_INT(res ? 1 : 2));
  return res;
}

// ---- dependencies (variables, time kept) ---------------------------------

std::vector<node_ptr> deps(SexpInliner_ptr self, node_ptr e)
{
  std::vector<node_ptr> out;
  // With time kept, next(v) is listed as a member of its own, distinct from v. Callers that want
  // both treated as v must strip the NEXT themselves, as reaches does.
  Set_t d = Formula_GetDependenciesByType(self->st, e, nullptr, DEPENDENCY_ALL_VARS, true);
  SET_FOREACH(d, it) out.push_back(Set_GetMember(d, it));
  Set_ReleaseSet(d);
  return out;
}

// Compares the timed form exactly. For next(x) = x + 1 the dependency is x and the variable is
// next(x), so this is no self-reference and the equality may be used.
bool depends_on(SexpInliner_ptr self, node_ptr e, node_ptr var)
{
  std::vector<node_ptr> d = deps(self, e);
  return std::find(d.begin(), d.end(), var) != d.end();
}

// Whether var occurs in e or, through the entries of map, in what replaces
// the variables of e (a next(v) counts as v).
bool reaches(SexpInliner_ptr self, node_ptr e, node_ptr var, const VarMap &map)
{
  // Worklist walk through the map. With a := b + 1 and b := c in the map, testing c against the
  // expression a visits a, then b, then meets c and answers true.
  std::vector<node_ptr> todo = deps(self, e);
  std::unordered_set<node_ptr> seen;
  while (!todo.empty()) {
    node_ptr d = todo.back();
    todo.pop_back();
    if (node_get_type(d) == NEXT) d = car(d);
    if (d == var) return true;
    // Expanding a variable once is enough, and it makes the walk end even if the entries refer to
    // each other.
    if (!seen.insert(d).second) continue;
    auto it = map.find(d);
    if (it == map.end()) continue;
    std::vector<node_ptr> more = deps(self, it->second);
    todo.insert(todo.end(), more.begin(), more.end());
  }
  return false;
}

// ---- substitution ---------------------------------------------------------

node_ptr subst(SexpInliner_ptr self, node_ptr e, const VarMap *local,
               const VarMap *extra, bool *changed)
{
  // One pass of replacement over e. local holds the learned equalities, extra the extracted
  // invariants; the forced maps are read from self. changed may be null and is only ever set to
  // true, so the caller has to reset it.
  if (e == nullptr) return nullptr;
  TamrixEnv_ptr env = env_of(self);
  ExprMgr_ptr exprs = exprs_of(env);

  node_ptr hit = lookup(self->hash_subst, e);
  if (hit != nullptr) {
    // The stored flag says whether the stored result replaced anything: a
    // hit must report it, or the iterations would stop early.
    if (changed != nullptr && NODE_TO_INT(cdr(hit)) != 0) *changed = true;
    return car(hit);
  }

  const int type = node_get_type(e);
  if (is_constant(e)) return e;
  if (type == CONTEXT)
    ErrorMgr_internal_error(errors_of(env), "SexpInliner::substitute: CONTEXT in expression "
                                            "assumed to be already flattened");

  // Replacing a name by itself does not count as a change; otherwise such an entry would keep the
  // iterations running.
  auto leaf = [&](node_ptr found, node_ptr orig) {
    if (found != nullptr && found != orig) {
      if (changed != nullptr) *changed = true;
      return found;
    }
    return orig;
  };

  if (is_identifier(e)) {
    // The order sets the priority: learned equalities, forced equivalences, extracted invariants,
    // forced invariants. The value found is returned as it is, so names inside it that have
    // entries of their own wait for the next pass.
    node_ptr r = lookup(local, e);
    if (r == nullptr) r = lookup(self->var2expr, e);
    if (r == nullptr) r = lookup(extra, e);
    if (r == nullptr) r = lookup(self->var2invar, e);
    return leaf(r, e);
  }
  if (type == NEXT) {
    // Equalities are looked up under next(x) itself, since x = e says nothing about the next step.
    node_ptr n = ExprMgr_next(exprs, car(e), self->st);
    node_ptr r = lookup(local, n);
    if (r == nullptr) r = lookup(self->var2expr, n);
    if (r == nullptr) {
      // An invariant of x holds in the next step as well, so its value is shifted: with x := y +
      // 1, next(x) becomes next(y) + 1. mv brings the new NEXT down to the names, the form in
      // which later lookups expect it.
      node_ptr h = lookup(extra, car(e));
      if (h == nullptr) h = lookup(self->var2invar, car(e));
      if (h != nullptr) r = mv(self, ExprMgr_next(exprs, h, self->st), EXPR_UNTIMED_CURRENT);
    }
    return leaf(r, n);
  }
  if (type == ATTIME) {
    // Timed variables are replaced only by entries for that exact time. An invariant has no time
    // to be shifted to here, so meeting one stops with an error.
    node_ptr r = lookup(local, e);
    if (r == nullptr) r = lookup(self->var2expr, e);
    if (r == nullptr &&
        (lookup(extra, car(e)) != nullptr || lookup(self->var2invar, car(e)) != nullptr))
      error_unreachable_code_msg_at(__FILE__, __LINE__, "sexp_inliner_substitute",
                                    "timed occurrence of an invariant variable\n");
    return leaf(r, e);
  }

  // Collects the changes below this node alone. The caller's flag may already be true because of a
  // sibling, and storing that in the memo would report a change for a subtree that had none.
  bool mine = false;
  // On the left of an EQDEF stands the name being defined. It is left alone, since replacing it
  // would make the definition speak of something else; only the right side is rewritten.
  node_ptr res;
  if (type == AND) {
    // Through the table: inside a word expression w & !w is the zero
    // word, not FALSE.
    node_ptr b = subst(self, cdr(e), local, extra, &mine);
    res = ExprMgr_resolve(exprs, self->st, AND, subst(self, car(e), local, extra, &mine), b);
  }
  else if (type == EQDEF)
    res = ExprMgr_resolve(exprs, self->st, type, car(e),
                          subst(self, cdr(e), local, extra, &mine));
  else if (is_bounded_ctl(type))
    res = ExprMgr_resolve(exprs, self->st, type, subst(self, car(e), local, extra, &mine),
                          cdr(e));
  else {
    node_ptr r = subst(self, cdr(e), local, extra, &mine);
    res = ExprMgr_resolve(exprs, self->st, type, subst(self, car(e), local, extra, &mine), r);
  }
  if (mine && changed != nullptr) *changed = true;
  // The flag is stored next to the result so that a later hit can repeat it.
  insert_assoc(self->hash_subst, e, find(env, COLON, res, NODE_FROM_INT(mine ? 1 : 0)));
  return res;
}

// ---- extraction -----------------------------------------------------------

// Facts of one iteration, in the order found.
struct Facts {
  std::vector<node_ptr> equalities;
  // Keeps an equality met in several places from entering the vector twice, while the vector
  // preserves the order.
  std::unordered_set<node_ptr> equality_set;
  std::unordered_set<node_ptr> variables;
  // Once extracted, an invariant is TRUE in the expression, so a later iteration could not find it
  // again; the vector therefore belongs to SexpInliner_inline and not to one iteration.
  std::vector<node_ptr> *invariants;  // lives through all iterations
};

// Accepts x, next(x), init(x) and x at a time, with just one wrapper removed: next(x) qualifies,
// next(x + 1) does not.
bool is_var_side(SexpInliner_ptr self, node_ptr side)
{
  if (side == nullptr) return false;
  node_ptr inner = side;
  int t = node_get_type(side);
  if (t == NEXT || t == SMALLINIT || t == ATTIME) inner = car(side);
  return inner != nullptr && is_identifier(inner) && SymbTable_is_symbol_var(self->st, inner);
}

bool is_int_type(SymbType_ptr t)
{
  return t != nullptr && (SymbType_is_integer(t) || SymbType_is_pure_int_enum(t));
}

bool is_real_type(SymbType_ptr t)
{
  return t != nullptr && (SymbType_is_real(t) || SymbType_is_continuous(t));
}

// Tries to record q as a definition of a variable. A refusal returns q itself, so the fact stays
// in the constraint. Success returns TRUE, or FALSE when q is a NOTEQUAL below a negation: in !(x
// != 3) the inner part becomes FALSE and the whole TRUE, while x = 3 is recorded.
node_ptr acquire(SexpInliner_ptr self, node_ptr q, bool negated, Facts &facts)
{
  TamrixEnv_ptr env = env_of(self);
  ExprMgr_ptr exprs = exprs_of(env);
  int eq_type = node_get_type(q);
  if (negated && eq_type == NOTEQUAL) eq_type = EQUAL;

  const bool lvar = is_var_side(self, car(q));
  const bool rvar = is_var_side(self, cdr(q));
  node_ptr var, expr;
  // The variable may stand on either side, so 3 = x defines x. With variables on both sides the
  // left one is defined, and x = x is refused because it defines nothing.
  if (rvar && !lvar) {
    var = cdr(q);
    expr = car(q);
  }
  else if (lvar) {
    if (rvar && car(q) == cdr(q)) return q;
    var = car(q);
    expr = cdr(q);
  }
  else
    return q;

  if (node_get_type(var) == SMALLINIT) var = car(var);

  node_ptr plain = node_get_type(var) == NEXT || node_get_type(var) == ATTIME ? car(var) : var;
  // An integer variable is not replaced by a real expression. For integer i and real r, i = r is
  // turned round to define r as i, whereas i = r + 0.5 has no variable to swap with and stays in
  // the constraint.
  if (is_int_type(SymbTable_get_var_type(self->st, plain))) {
    TypeChecker_ptr checker = SymbTable_get_type_checker(self->st);
    if (is_real_type(TypeChecker_get_expression_type(checker, expr, nullptr))) {
      if (!(lvar && rvar)) return q;
      std::swap(var, expr);
    }
  }

  // A variable with a forced entry already has its replacement, so a further equality on it must
  // remain as a constraint instead of competing with that entry.
  if (Set_IsMember(self->blacklist, var) || !is_deterministic(self, expr) ||
      lookup(self->var2invar, var) != nullptr || lookup(self->var2expr, var) != nullptr)
    return q;

  facts.variables.insert(var);
  // Rebuilt with the variable on the left: later steps rely on car being the variable and cdr its
  // value.
  node_ptr eq = find(env, eq_type, var, expr);
  if (facts.equality_set.insert(eq).second) facts.equalities.push_back(eq);
  if (verbose_gt(env, 6)) log_node(env, "SexpInliner: acquiring equality '%N'\n", eq);
  return negated ? ExprMgr_false(exprs) : ExprMgr_true(exprs);
}

// Collects the facts that must hold whenever the whole formula holds, and replaces them by
// constants. negated says that e stands below an odd number of negations. In !(x != 3 | b) both
// operands of the OR must be false, so b = FALSE and x = 3 are acquired and the formula becomes
// TRUE. Operands of a plain OR are not certain, so nothing is taken from them.
node_ptr extract(SexpInliner_ptr self, node_ptr e, bool negated, Facts &facts)
{
  if (e == nullptr) return nullptr;
  TamrixEnv_ptr env = env_of(self);
  ExprMgr_ptr exprs = exprs_of(env);
  // Keyed by (formula, polarity): a negated visit of e must not meet the
  // entry of the subformula NOT(e), whose value replaces NOT(e) itself.
  node_ptr key = find(env, CONS, e, NODE_FROM_INT(negated ? 0 : 1));
  node_ptr hit = lookup(self->hash_extract, key);
  if (hit != nullptr) return hit;

  node_ptr res;
  const int type = node_get_type(e);
  if (type == AND && !negated) {
    // The right operand is visited first, in a statement of its own, because C++ leaves the order
    // of argument evaluation open. The visiting order is the order facts are found in, and it
    // decides ties between equalities later.
    node_ptr b = extract(self, cdr(e), negated, facts);
    res = ExprMgr_and(exprs, extract(self, car(e), negated, facts), b);
  }
  else if (type == OR && negated) {
    node_ptr b = extract(self, cdr(e), negated, facts);
    res = ExprMgr_or(exprs, extract(self, car(e), negated, facts), b);
  }
  else if (type == IMPLIES && negated) {
    // !(a -> b) means that a holds and b does not, so the left side is visited with the opposite
    // polarity and the right side with the same one.
    node_ptr b = extract(self, cdr(e), negated, facts);
    res = ExprMgr_implies(exprs, extract(self, car(e), !negated, facts), b);
  }
  else if (type == NOT)
    res = ExprMgr_not(exprs, extract(self, car(e), !negated, facts));
  else if ((type == EQUAL || type == IFF) && !negated)
    res = acquire(self, e, false, facts);
  else if (type == NOTEQUAL && negated)
    res = acquire(self, e, true, facts);
  else if (type == EQDEF && !negated &&
           (node_get_type(car(e)) == NEXT || node_get_type(car(e)) == SMALLINIT))
    res = acquire(self, e, false, facts);
  else if (type == EQDEF && !negated) {
    // x := e is an invariant if e is deterministic and free of x. Otherwise it is put back as
    // membership, which also fits a choice: x := {1, 2} stays as x in {1, 2}.
    node_ptr x = car(e);
    node_ptr rhs = cdr(e);
    // An invariant that mentions its own variable is refused as a forced
    // one is: substituted, it would grow the constraint at each iteration.
    if (lookup(self->var2invar, x) != nullptr || lookup(self->var2expr, x) != nullptr ||
        !is_deterministic(self, rhs) || depends_on(self, rhs, x))
      res = ExprMgr_setin(exprs, x, rhs, self->st);
    else {
      // Kept as an equality so that the rebuilt constraint is a formula.
      node_ptr inv = find(env, EQUAL, x, rhs);
      // The vector outlives the iteration, so an invariant recorded by an earlier one must not be
      // added again.
      if (std::find(facts.invariants->begin(), facts.invariants->end(), inv) ==
          facts.invariants->end())
        facts.invariants->push_back(inv);
      if (verbose_gt(env, 6)) log_node(env, "SexpInliner: acquiring invar '%N'\n", e);
      res = ExprMgr_true(exprs);
    }
  }
  else if ((is_identifier(e) && SymbTable_is_symbol_var(self->st, e)) ||
           ((type == NEXT || type == ATTIME) && car(e) != nullptr && is_identifier(car(e)) &&
            SymbTable_is_symbol_var(self->st, car(e)))) {
    // A boolean variable standing alone is a fact too: a yields a = TRUE, and below a negation a =
    // FALSE. The polarity is already in the value, so acquire is called with negated false and its
    // TRUE is turned into FALSE afterwards for the enclosing NOT.
    node_ptr value = negated ? ExprMgr_false(exprs) : ExprMgr_true(exprs);
    node_ptr r = acquire(self, find(env, IFF, e, value), false, facts);
    // Not acquired: the occurrence stays as it was.
    res = node_get_type(r) == IFF ? e : (negated ? ExprMgr_false(exprs) : r);
  }
  else if (type == CONTEXT)
    ErrorMgr_internal_error(errors_of(env), "SexpInliner::auto_learn_equals: CONTEXT in "
                                            "expression  assumed to be already flattened");
  else
    res = ExprMgr_resolve(exprs, self->st, type, car(e), cdr(e));

  insert_assoc(self->hash_extract, key, res);
  return res;
}

// ---- candidates and loop removal ---------------------------------------

struct Candidate {
  node_ptr eq;
  // Number of variables the right side depends on, taken when the candidate was chosen;
  // remove_loops rewrites eq without updating it.
  size_t count;
  // Cleared instead of erasing the entry, so the positions of the others stay put during the
  // traversal and in the printed array.
  bool present;
};

void print_array(TamrixEnv_ptr env, const std::vector<Candidate> &arr)
{
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  MasterPrinter_ptr wff = static_cast<MasterPrinter_ptr>(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  StreamMgr_print_error(streams, "The ordered equalities array is:\n");
  StreamMgr_print_error(streams, "pos:deps:equality\n");
  for (size_t i = 0; i < arr.size(); ++i) {
    if (arr[i].present)
      StreamMgr_nprint_error(streams, wff, "%d:%d:%N\n", static_cast<int>(i),
                             static_cast<int>(arr[i].count), arr[i].eq);
    else
      StreamMgr_print_error(streams, "%d: : REMOVED\n", static_cast<int>(i));
  }
  StreamMgr_print_error(streams, "\n");
}

// Keeps the order of first insertion, which a hash set of addresses would lose; the search is
// linear.
void add_unique(std::vector<node_ptr> &v, node_ptr n)
{
  if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
}

// Turns the sorted candidates into a substitution map whose values do not
// mention the variables defined before them.
VarMap remove_loops(SexpInliner_ptr self, std::vector<Candidate> &arr, const VarMap &extra,
                    std::vector<node_ptr> &reintro, std::vector<node_ptr> &kept)
{
  TamrixEnv_ptr env = env_of(self);
  VarMap local;
  // Forward pass: the definition at i is applied to the right sides after it. For a := b and b :=
  // a, the second one becomes b := b, mentions its own variable and is dropped. Writing the bound
  // as i + 1 also keeps an empty array from wrapping the unsigned size.
  for (size_t i = 0; i + 1 < arr.size(); ++i) {
    if (!arr[i].present) continue;
    local[car(arr[i].eq)] = cdr(arr[i].eq);
    for (size_t j = i + 1; j < arr.size(); ++j) {
      if (!arr[j].present) continue;
      node_ptr v = car(arr[j].eq);
      node_ptr rhs = subst(self, cdr(arr[j].eq), &local, &extra, nullptr);
      if (depends_on(self, rhs, v)) {
        // Extraction has already replaced this equality by TRUE, so dropping it without putting it
        // on reintro would lose a constraint.
        add_unique(reintro, arr[j].eq);
        arr[j].present = false;
      }
      else
        arr[j].eq = find(env, node_get_type(arr[j].eq), v, rhs);
    }
  }
  if (verbose_gt(env, 7)) {
    StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                          "Removing loops: after first traversal:\n");
    print_array(env, arr);
  }

  // Backward pass with a fresh map: later definitions are applied to earlier ones. For a := b and
  // b := c, b is entered first and a then becomes c, so one substitution with the map takes both
  // to c.
  local.clear();
  for (size_t k = arr.size(); k-- > 0;) {
    if (!arr[k].present) continue;
    node_ptr v = car(arr[k].eq);
    node_ptr rhs = cdr(arr[k].eq);
    if (k + 1 != arr.size()) {
      node_ptr s = subst(self, rhs, &local, &extra, nullptr);
      if (s != rhs) {
        rhs = s;
        arr[k].eq = find(env, node_get_type(arr[k].eq), v, rhs);
      }
    }
    // kept gathers the accepted equalities over all iterations; they are what the result must
    // still state about the variables that were replaced.
    add_unique(kept, arr[k].eq);
    local[v] = rhs;
  }
  if (verbose_gt(env, 7)) {
    StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                          "Removing loops, after re-traversing bottom-up:\n");
    print_array(env, arr);
  }
  return local;
}

Set_t set_of(const std::vector<node_ptr> &v)
{
  Set_t s = Set_MakeEmpty();
  for (node_ptr n : v) s = Set_AddMember(s, n);
  return s;
}

// Conjuncts of a chain of AND nodes: left children, then the last right.
void conjuncts(node_ptr e, std::vector<node_ptr> &out)
{
  // Null adds nothing, and a node other than AND adds just itself.
  while (e != nullptr && node_get_type(e) == AND) {
    out.push_back(car(e));
    e = cdr(e);
  }
  if (e != nullptr) out.push_back(e);
}

}  // namespace

// ---- public interface -------------------------------------------------------

static void sexp_inliner_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  // Frees the tables and sets made by SexpInliner_create. The symbol table is not owned and is
  // left alone.
  SexpInliner_ptr self = SEXP_INLINER(object);
  free_assoc(self->var2expr);
  free_assoc(self->var2invar);
  Set_ReleaseSet(self->invars);
  Set_ReleaseSet(self->blacklist);
  free_assoc(self->hash_timed2leaves);
  free_assoc(self->hash_subst);
  free_assoc(self->hash_extract);
  free_assoc(self->hash_determinism);
  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

// The symbol table is stored as a pointer, so it has to outlive the inliner.
SexpInliner_ptr SexpInliner_create(SymbTable_ptr st, unsigned int fixpoint_bound)
{
  SexpInliner_ptr self = ALLOC(struct SexpInliner_TAG, 1);
  env_object_init(ENV_OBJECT(self), SymbTable_get_environment(st));
  // Object_destroy reaches the clean-up through this pointer, so it must be set before the object
  // is handed out.
  OBJECT(self)->finalize = sexp_inliner_finalize;
  self->st = st;
  self->var2expr = new_assoc();
  self->var2invar = new_assoc();
  self->invars = Set_MakeEmpty();
  self->fixpoint_limit = fixpoint_bound;
  self->blacklist = Set_MakeEmpty();
  self->hash_timed2leaves = new_assoc();
  self->hash_subst = new_assoc();
  self->hash_extract = new_assoc();
  self->hash_determinism = new_assoc();
  return self;
}

// Copies the forced maps and sets, so later changes to one inliner do not show in the other. The
// memos start empty, which costs time but changes no result. The empty containers from
// SexpInliner_create are released before being replaced.
SexpInliner_ptr SexpInliner_copy(const SexpInliner_ptr self)
{
  SexpInliner_ptr c = SexpInliner_create(self->st, self->fixpoint_limit);
  free_assoc(c->var2expr);
  free_assoc(c->var2invar);
  c->var2expr = copy_assoc(self->var2expr);
  c->var2invar = copy_assoc(self->var2invar);
  Set_ReleaseSet(c->invars);
  Set_ReleaseSet(c->blacklist);
  c->invars = Set_Copy(self->invars);
  c->blacklist = Set_Copy(self->blacklist);
  return c;
}

void SexpInliner_destroy(SexpInliner_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Makes subst replace var by expr. Returns false and stores nothing if expr is nondeterministic or
// mentions var. Only expr is brought to its leaves; var is stored as given, so it must already
// have the form in which it occurs in expressions.
bool SexpInliner_force_equivalence(SexpInliner_ptr self, node_ptr var, node_ptr expr)
{
  TamrixEnv_ptr env = env_of(self);
  node_ptr e = mv(self, expr, EXPR_UNTIMED_CURRENT);
  if (!is_deterministic(self, e) || depends_on(self, e, var)) return false;
  insert_assoc(self->var2expr, var, e);
  if (verbose_gt(env, 6)) {
    log_node(env, "SexpInliner: accepted user-provided equivalence '%N", var);
    log_node(env, " ==> %N'\n", e);
  }
  // Memo entries made before this call know nothing of the new replacement.
  clear_assoc(self->hash_subst);
  return true;
}

// Expects equalities with the variable on the left, and returns true if at least one was accepted.
bool SexpInliner_force_equivalences(SexpInliner_ptr self, Set_t equivs)
{
  bool any = false;
  for (Set_Iterator_t it = Set_GetFirstIter(equivs); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr eq = NODE_PTR(Set_GetMember(equivs, it));
    // The call stands before the || on purpose: the other way round, the first success would
    // short-circuit the remaining calls.
    any = SexpInliner_force_equivalence(self, car(eq), cdr(eq)) || any;
  }
  return any;
}

// Like SexpInliner_force_equivalence, but for a fact that holds at each step, so next(var) is
// covered as well. False also means that the same invariant was already in place.
bool SexpInliner_force_invariant(SexpInliner_ptr self, node_ptr var, node_ptr expr)
{
  TamrixEnv_ptr env = env_of(self);
  ExprMgr_ptr exprs = exprs_of(env);
  node_ptr e = mv(self, expr, EXPR_UNTIMED_CURRENT);
  if (!is_deterministic(self, e) || depends_on(self, e, var)) return false;
  node_ptr cur = lookup(self->var2invar, var);
  if (cur == e) return false;
  // A further invariant is joined with the present one: after p, forcing q makes the entry p & q.
  // invars then holds an equality for both stages.
  node_ptr ne = ExprMgr_and_nil(exprs, cur, e);
  insert_assoc(self->var2invar, var, ne);
  self->invars = Set_AddMember(self->invars, ExprMgr_equal(exprs, var, ne, nullptr));
  if (verbose_gt(env, 6)) {
    log_node(env, "SexpInliner: accepted invariant '%N", var);
    log_node(env, " ==> %N'\n", ne);
  }
  clear_assoc(self->hash_subst);
  return true;
}

bool SexpInliner_force_invariants(SexpInliner_ptr self, Set_t invars)
{
  bool any = false;
  for (Set_Iterator_t it = Set_GetFirstIter(invars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr eq = NODE_PTR(Set_GetMember(invars, it));
    any = SexpInliner_force_invariant(self, car(eq), cdr(eq)) || any;
  }
  return any;
}

// Keeps later extraction from defining var; entries already forced for it stay in effect.
void SexpInliner_blacklist_name(SexpInliner_ptr self, node_ptr var)
{
  self->blacklist = Set_AddMember(self->blacklist, var);
  clear_assoc(self->hash_subst);
}

void SexpInliner_clear_equivalences(SexpInliner_ptr self)
{
  clear_assoc(self->var2expr);
  clear_assoc(self->hash_subst);
}

// Both containers go together: var2invar drives the substitution and invars is what the result
// reports, so clearing only one would make them disagree.
void SexpInliner_clear_invariants(SexpInliner_ptr self)
{
  clear_assoc(self->var2invar);
  Set_ReleaseSet(self->invars);
  self->invars = Set_MakeEmpty();
  clear_assoc(self->hash_subst);
}

void SexpInliner_clear_blacklist(SexpInliner_ptr self)
{
  Set_ReleaseSet(self->blacklist);
  self->blacklist = Set_MakeEmpty();
  clear_assoc(self->hash_subst);
}

SymbTable_ptr SexpInliner_get_symb_table(const SexpInliner_ptr self) { return self->st; }
// Returns the live table, not a copy. Writing to it directly bypasses the clearing of hash_subst
// that the force and clear functions do.
hash_ptr SexpInliner_get_var2expr_hash(const SexpInliner_ptr self) { return self->var2expr; }
hash_ptr SexpInliner_get_var2invar_hash(const SexpInliner_ptr self) { return self->var2invar; }

// done counts finished passes. With a limit of 2 the answer is yes after passes 1 and 2, so at
// most three run; a pass without changes ends the loop at once.
static bool more_iterations(const SexpInliner_ptr self, bool changed, unsigned int done)
{
  if (!changed) return false;
  if (self->fixpoint_limit == 0) return done < SEXP_INLINER_MAX_UNBOUNDED_ITERATIONS;
  return done <= self->fixpoint_limit;
}

// Each iteration extracts facts, turns them into substitution maps, conjoins back what it could
// not use and substitutes. A replacement can bring a new equality to light, hence the loop.
// changed may be null; otherwise it tells whether any iteration replaced something.
InlineRes_ptr SexpInliner_inline(SexpInliner_ptr self, node_ptr expr, bool *changed)
{
  TamrixEnv_ptr env = env_of(self);
  ExprMgr_ptr exprs = exprs_of(env);
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  if (verbose_gt(env, 5)) {
    StreamMgr_print_error(streams, "SexpInliner: Applying inlining...\n");
    std::fflush(StreamMgr_get_error_stream(streams));
  }
  if (changed != nullptr) *changed = false;

  // Must come first: extract and subst expect NEXT directly above names and definitions already
  // opened.
  node_ptr e = mv(self, expr, EXPR_UNTIMED_CURRENT);
  std::vector<node_ptr> invariants;
  std::vector<node_ptr> kept;
  unsigned int done = 0;
  bool iter_changed;
  do {
    // Facts replaced by TRUE must be collected again by each iteration (and
    // by each call), or they would vanish from the rebuilt constraint; the
    // substitution memo belongs to this iteration's maps.
    clear_assoc(self->hash_extract);
    clear_assoc(self->hash_subst);

    Facts facts;
    facts.invariants = &invariants;
    node_ptr e1 = extract(self, e, false, facts);
    if (verbose_gt(env, 7))
      log_node(env, "\nSexpInliner: before inlining (before re-introduction):\n%N", e1);

    std::vector<node_ptr> reintro;
    VarMap invmap;
    // The first usable invariant of a variable wins. The vector keeps its order between
    // iterations, so the same ones are preferred each time.
    for (node_ptr inv : invariants) {
      // An invariant that would close a loop through the ones already in
      // the map (x := f(y), y := g(x)) is re-introduced like a second one
      // for x: substituted, the loop would grow the constraint for ever.
      if (invmap.find(car(inv)) == invmap.end() && !reaches(self, cdr(inv), car(inv), invmap))
        invmap[car(inv)] = cdr(inv);
      else
        add_unique(reintro, ExprMgr_setin(exprs, car(inv), cdr(inv), self->st));
    }

    std::unordered_map<node_ptr, Candidate> cand;
    std::vector<node_ptr> order;
    for (node_ptr eq : facts.equalities) {
      node_ptr v = car(eq);
      // The variable is already replaced by its invariant, so the equality goes back as a
      // constraint. With x := y, the equality x = 5 reads y = 5 after the substitution and nothing
      // is lost.
      if (invmap.find(v) != invmap.end()) {
        add_unique(reintro, eq);
        continue;
      }
      std::vector<node_ptr> d = deps(self, cdr(eq));
      // An equality such as x = x + 1 cannot serve as a definition but is still a constraint.
      if (std::find(d.begin(), d.end(), v) != d.end()) {
        add_unique(reintro, eq);
        continue;
      }
      // One definition per variable. If x = y + z comes first and x = w second, the second has one
      // dependency against two and takes over, and the first is put back. On equal counts the
      // earlier one stays.
      auto it = cand.find(v);
      if (it == cand.end()) {
        cand[v] = Candidate{eq, d.size(), true};
        order.push_back(v);
      }
      else if (it->second.count <= d.size())
        add_unique(reintro, eq);
      else {
        add_unique(reintro, it->second.eq);
        it->second = Candidate{eq, d.size(), true};
      }
    }

    std::vector<Candidate> arr;
    // Read through order, not by walking cand, whose hash order depends on node addresses.
    for (node_ptr v : order) arr.push_back(cand[v]);
    // Ties keep the order the equalities were found in, which does not
    // depend on node addresses.
    std::stable_sort(arr.begin(), arr.end(),
                     [](const Candidate &a, const Candidate &b) { return a.count < b.count; });
    if (verbose_gt(env, 6)) {
      StreamMgr_print_error(streams, "In sexp_inliner_extract_candidate_equals:\n");
      print_array(env, arr);
    }

    VarMap map = remove_loops(self, arr, invmap, reintro, kept);

    if (verbose_gt(env, 6)) {
      StreamMgr_print_error(streams, "\nSexpInliner: re-introduced equals are:\n");
      for (node_ptr n : reintro) log_node(env, "%N\n", n);
    }
    // Added before the substitution so that these constraints are rewritten too and do not bring
    // replaced variables back.
    for (node_ptr n : reintro) e1 = ExprMgr_and(exprs, e1, n);
    if (verbose_gt(env, 7))
      log_node(env, "\nSexpInliner: before inlining (after re-introduction):\n%N", e1);

    iter_changed = false;
    e = subst(self, e1, &map, &invmap, &iter_changed);
    if (iter_changed && changed != nullptr) *changed = true;
    ++done;
  } while (more_iterations(self, iter_changed, done));
  clear_assoc(self->hash_extract);
  clear_assoc(self->hash_subst);

  if (verbose_gt(env, 7)) {
    log_node(env, "\nSexpInliner: Inlined expression was:\n%N", expr);
    log_node(env, "\nSexpInliner: After inlining is:\n%N\nSexpInliner: Kept equalities are:\n", e);
    for (node_ptr n : kept) log_node(env, "%N\n", n);
    StreamMgr_print_error(streams, "\nSexpInliner: Extracted invariants are:\n");
    for (node_ptr n : invariants) log_node(env, "%N\n", n);
  }

  InlineRes_ptr res = ALLOC(struct InlineRes_TAG, 1);
  res->env = env;
  res->orig = expr;
  res->inlined = e;
  // Only equalities learned from the expression; equivalences forced by the caller are not among
  // them.
  res->equivs = set_of(kept);
  // Forced invariants are included, as the substitution used them along with the extracted ones.
  res->invars = Set_Union(set_of(invariants), self->invars);
  return res;
}

// Applies only the forced maps and extracts nothing, so the equalities of expr stay in it. The
// returned expression does not itself state the forced facts it was rewritten with.
node_ptr SexpInliner_inline_no_learning(SexpInliner_ptr self, node_ptr expr, bool *changed)
{
  TamrixEnv_ptr env = env_of(self);
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  if (verbose_gt(env, 5)) {
    StreamMgr_print_error(streams, "\nSexpInliner: Applying inlining (no learning)...\n");
    std::fflush(StreamMgr_get_error_stream(streams));
  }
  if (changed != nullptr) *changed = false;
  node_ptr e = mv(self, expr, EXPR_UNTIMED_CURRENT);
  VarMap empty;
  unsigned int done = 0;
  bool iter_changed;
  do {
    iter_changed = false;
    e = subst(self, e, &empty, nullptr, &iter_changed);
    if (iter_changed && changed != nullptr) *changed = true;
    if (verbose_gt(env, 6)) StreamMgr_print_error(streams, "SexpInliner: Done inlining iteration...\n");
    ++done;
    // A memo hit reports the same change again; clear it so that a settled
    // expression reads as unchanged.
    clear_assoc(self->hash_subst);
  } while (more_iterations(self, iter_changed, done));
  if (verbose_gt(env, 7)) {
    log_node(env, "\nSexpInliner: Inlined expression was:\n%N", expr);
    log_node(env, "\nSexpInliner: After inlining is:\n%N\n", e);
  }
  return e;
}

// Sets obtained from the two set getters are not copies and become invalid here.
void InlineRes_destroy(InlineRes_ptr self)
{
  Set_ReleaseSet(self->equivs);
  Set_ReleaseSet(self->invars);
  FREE(self);
}

node_ptr InlineRes_get_original_expr(const InlineRes_ptr self)
{
  // A null expression stands for no constraint and is reported as TRUE.
  return self->orig != nullptr ? self->orig : ExprMgr_true(exprs_of(self->env));
}

node_ptr InlineRes_get_inlined_expr(const InlineRes_ptr self)
{
  return self->inlined != nullptr ? self->inlined : ExprMgr_true(exprs_of(self->env));
}

Set_t InlineRes_get_equivalences(const InlineRes_ptr self) { return self->equivs; }
Set_t InlineRes_get_invariants(const InlineRes_ptr self) { return self->invars; }

static node_ptr conjoin_set(TamrixEnv_ptr env, Set_t set)
{
  ExprMgr_ptr exprs = exprs_of(env);
  // Starting from TRUE gives an empty set a valid formula.
  node_ptr res = ExprMgr_true(exprs);
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    res = ExprMgr_and_nil(exprs, res, NODE_PTR(Set_GetMember(set, it)));
  return res;
}

node_ptr InlineRes_get_equivalences_expr(const InlineRes_ptr self)
{
  return conjoin_set(self->env, self->equivs);
}

node_ptr InlineRes_get_invariant_expr(const InlineRes_ptr self)
{
  return conjoin_set(self->env, self->invars);
}

// The inlined expression alone no longer restricts the replaced variables, so the equalities and
// invariants that define them are conjoined to it.
node_ptr InlineRes_get_result(const InlineRes_ptr self)
{
  ExprMgr_ptr exprs = exprs_of(self->env);
  return ExprMgr_and(exprs, InlineRes_get_inlined_expr(self),
                     ExprMgr_and(exprs, InlineRes_get_equivalences_expr(self),
                                 InlineRes_get_invariant_expr(self)));
}

// Same content as InlineRes_get_result, but with the conjuncts in a fixed order and neighbouring
// repeats dropped.
node_ptr InlineRes_get_result_unique(const InlineRes_ptr self)
{
  ExprMgr_ptr exprs = exprs_of(self->env);
  std::vector<node_ptr> parts;
  conjuncts(InlineRes_get_equivalences_expr(self), parts);
  conjuncts(InlineRes_get_invariant_expr(self), parts);
  // Ordered by printed form, not by address, so that the output is the
  // same from run to run.
  MasterPrinter_ptr wff =
      static_cast<MasterPrinter_ptr>(TamrixEnv_get_value(self->env, ENV_WFF_PRINTER));
  std::vector<std::pair<std::string, node_ptr>> keyed;
  for (node_ptr p : parts) {
    char *text = sprint_node(wff, p);
    // The text is copied into the string before the buffer is freed; a null text sorts as an empty
    // one.
    keyed.emplace_back(text != nullptr ? text : "", p);
    std::free(text);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  node_ptr res = ExprMgr_true(exprs);
  node_ptr last = nullptr;
  for (const auto &k : keyed) {
    // Equal nodes print alike, so the sort brings them together and comparing with the previous
    // one finds a conjunct present in both sets.
    if (k.second == last) continue;
    res = ExprMgr_and_nil(exprs, res, k.second);
    last = k.second;
  }
  return ExprMgr_and(exprs, InlineRes_get_inlined_expr(self), res);
}
