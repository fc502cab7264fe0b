// Queries over HRELTL specifications and expressions (define expansion,
// type classes, operator tests), the model-symbol set, and the iterative
// rewriter the transformations share.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/hreltl/hreltlInt.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/compile/compile.h"

namespace hreltl {

// Answers questions about a specification and its expressions, and updates its tables, on top of
// two explicit-stack walkers. rewrite rebuilds a node graph bottom-up under two callbacks;
// Hreltl_expand_define uses it to substitute define bodies, and Hreltl_expr_get_type then
// classifies the expanded result. occurs is the search behind the tests for NEXT and time-until
// operators. Functions that take a name to read or change the specification's tables here
// normalise it first, so different spellings that normalise alike reach one entry.
NodeMgr_ptr nodes(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
ExprMgr_ptr exprs(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
MasterPrinter_ptr printer(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }
StreamMgr_ptr streams(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
ErrorMgr_ptr errmgr(TamrixEnv_ptr env) { return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER); }
OptsHandler_ptr opts(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
node_ptr shared(TamrixEnv_ptr env, int kind) { return NodeMgr_find_node(nodes(env), kind, nullptr, nullptr); }
node_ptr mk(TamrixEnv_ptr env, int kind, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes(env), kind, l, r); }

node_ptr normalize(TamrixEnv_ptr env, node_ptr n)
{
  return MasterNormalizer_normalize_node(MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER)), n);
}

bool is_name(node_ptr n)
{
  const int k = node_get_type(n);
  return k == ATOM || k == DOT || k == BIT;
}

bool is_constant(node_ptr n) { return node_is_leaf(n); }

// Tells whether car and cdr may be followed as subexpressions. DOT passes although is_name accepts
// it too; ATOM and BIT do not.
bool walkable(node_ptr n)
{
  const int k = node_get_type(n);
  return !node_is_leaf(n) && k != ATOM && k != BIT;
}

bool is_relation_kind(int k) { return k == EQUAL || k == NOTEQUAL || k == LT || k == GT || k == LE || k == GE; }

// Turns the printed expression into one quoted symbol. Inner quotes are dropped and newlines
// become spaces, so the outer pair stays the only quotes: a."b" gives "a.b".
node_ptr quoted_name(TamrixEnv_ptr env, node_ptr expr)
{
  char *printed = sprint_node(printer(env), expr);
  std::string text = "\"";
  for (const char *c = printed != nullptr ? printed : ""; *c != '\0'; ++c) {
    if (*c == '\n') text += ' ';
    else if (*c != '"') text += *c;
  }
  FREE(printed);
  text += "\"";
  return sym_intern(env, text.c_str());
}

bool verbose(TamrixEnv_ptr env, int level) { return opt_verbose_level_ge(opts(env), level); }

// Results are memoised per (node, context) pair, so a shared subtree is rewritten once for each
// context it is reached in. pre either finishes a node or gives the contexts for its two children;
// post then builds the result from the rewritten children. pre must finish any node whose car and
// cdr are not nodes themselves, because the walk follows both for everything else. The graph must
// be acyclic.
node_ptr rewrite(node_ptr root, int ctx, const std::function<Visit(node_ptr, int)> &pre,
                 const std::function<node_ptr(node_ptr, int, node_ptr, node_ptr)> &post)
{
  if (root == nullptr) return nullptr;
  struct Frame {
    node_ptr n;
    int ctx;
    bool expanded;
    int lctx, rctx;
  };
  std::map<std::pair<node_ptr, int>, node_ptr> done;
  std::vector<Frame> stack{{root, ctx, false, 0, 0}};
  auto get = [&](node_ptr n, int c) -> node_ptr { return n == nullptr ? nullptr : done.at({n, c}); };
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    // A shared node can be pushed by several parents before it is processed; later copies are
    // dropped here.
    if (done.count({f.n, f.ctx}) != 0) continue;
    if (!f.expanded) {
      const Visit v = pre(f.n, f.ctx);
      if (v.done) {
        done[{f.n, f.ctx}] = v.result;
        continue;
      }
      // The parent goes back below its children, so both results are in the memo when it is popped
      // again. The right child is pushed before the left so that the left is visited first.
      stack.push_back({f.n, f.ctx, true, v.left_ctx, v.right_ctx});
      if (cdr(f.n) != nullptr) stack.push_back({cdr(f.n), v.right_ctx, false, 0, 0});
      if (car(f.n) != nullptr) stack.push_back({car(f.n), v.left_ctx, false, 0, 0});
      continue;
    }
    // An absent child reaches post as nullptr; it was never pushed and has no memo entry.
    done[{f.n, f.ctx}] = post(f.n, f.ctx, get(car(f.n), f.lctx), get(cdr(f.n), f.rctx));
  }
  return done.at({root, ctx});
}

// test runs before enter, so a node that enter refuses can still match itself; only its children
// are skipped. A null root gives false, and the seen set keeps shared subtrees from being searched
// again.
bool occurs(node_ptr root, const std::function<bool(node_ptr)> &test, const std::function<bool(node_ptr)> &enter)
{
  std::vector<node_ptr> todo{root};
  std::unordered_set<node_ptr> seen;
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr || !seen.insert(n).second) continue;
    if (test(n)) return true;
    if (!enter(n)) continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

}  // namespace hreltl

using namespace hreltl;

// ---- lists and types ----------------------------------------------------------

void Hreltl_add_invar(Hreltl_ptr self, node_ptr e) { self->invars.push_front(e); }

static node_ptr as_list(Hreltl_ptr self, const std::deque<node_ptr> &items)
{
  node_ptr l = nullptr;
  // Cons adds at the head, so walking backwards keeps the deque's order: for a, b, c it adds c,
  // then b, then a. An empty deque gives nullptr, the empty list.
  for (auto it = items.rbegin(); it != items.rend(); ++it) l = NodeMgr_cons(nodes(self->env), *it, l);
  return l;
}

node_ptr Hreltl_get_init(Hreltl_ptr self) { return as_list(self, self->inits); }
node_ptr Hreltl_get_trans(Hreltl_ptr self) { return as_list(self, self->trans); }
node_ptr Hreltl_get_invar(Hreltl_ptr self) { return as_list(self, self->invars); }
node_ptr Hreltl_get_fairness(Hreltl_ptr self) { return as_list(self, self->fairness); }

void Hreltl_remove_ivar(Hreltl_ptr self, node_ptr name)
{
  node_ptr n = normalize(self->env, name);
  const size_t before = self->input_vars.size();
  std::erase(self->input_vars, n);
  // The type is dropped only if the name really was an input variable; otherwise a state variable
  // passed by mistake would lose its type.
  if (self->input_vars.size() != before) self->types.erase(n);
}

void Hreltl_set_type(Hreltl_ptr self, node_ptr name, node_ptr type) { self->types[normalize(self->env, name)] = type; }

void Hreltl_set_define(Hreltl_ptr self, node_ptr name, node_ptr body)
{
  node_ptr n = normalize(self->env, name);
  // Replaces the body of an existing define only; a name without one is ignored rather than added.
  if (self->bodies.count(n) != 0) self->bodies[n] = body;
}

// Returns true only when the name was not yet in the set.
bool Hreltl_set_symbol_as_model_symbol(Hreltl_ptr self, node_ptr name)
{
  return self->model_symbols.insert(normalize(self->env, name)).second;
}

bool Hreltl_is_symbol_model_symbol(Hreltl_ptr self, node_ptr name)
{
  return self->model_symbols.count(normalize(self->env, name)) != 0;
}

// Names are inserted as the lists hold them, while the membership test looks up normalised names,
// so the lists must already hold normalised ones.
void Hreltl_set_all_symbols_as_model_symbol(Hreltl_ptr self)
{
  for (const auto *l : {&self->state_vars, &self->input_vars, &self->frozen_vars, &self->defines})
    for (node_ptr n : *l) self->model_symbols.insert(n);
}

static bool any_type(Hreltl_ptr self, const std::function<bool(int)> &test)
{
  for (const auto &[name, type] : self->types) {
    if (type == nullptr) continue;
    int k = node_get_type(type);
    // An array counts as its element type, held in cdr: an array of reals is tested as REAL.
    if (k == ARRAY && cdr(type) != nullptr) k = node_get_type(cdr(type));
    if (test(k)) return true;
  }
  return false;
}

bool Hreltl_contains_continuous_variables(Hreltl_ptr self)
{
  return any_type(self, [](int k) { return k == CONTINUOUS; });
}
bool Hreltl_contains_event_variables(Hreltl_ptr self)
{
  return any_type(self, [](int k) { return k == HRELTL_EVENT; });
}
bool Hreltl_contains_infinite_precision_variables(Hreltl_ptr self)
{
  return any_type(self, [](int k) { return k == INTEGER || k == REAL || k == CONTINUOUS; });
}
bool Hreltl_is_not_discretized(Hreltl_ptr self)
{
  // A single entry in any of the four lists makes this false.
  return self->inits.empty() && self->trans.empty() && self->invars.empty() && self->fairness.empty();
}

// ---- expressions -------------------------------------------------------------------

node_ptr Hreltl_expand_define(Hreltl_ptr self, node_ptr expr)
{
  TamrixEnv_ptr env = self->env;
  // A body holds no cycle (refused when compiled); each define is expanded
  // once per call through the memo of the rewriter.
  std::function<Visit(node_ptr, int)> pre;
  std::function<node_ptr(node_ptr, int, node_ptr, node_ptr)> post;
  // Each nested rewrite starts with an empty memo, so this map carries finished defines between
  // them. With a := b + c and b := c * 2, c is expanded inside b and reused for a.
  std::unordered_map<node_ptr, node_ptr> expanded;
  pre = [&](node_ptr n, int) -> Visit {
    if (is_constant(n)) return {true, n, 0, 0};
    const int k = node_get_type(n);
    if (k == ATOM || k == DOT || k == BIT || k == ARRAY) {
      node_ptr key = normalize(env, n);
      auto it = self->bodies.find(key);
      if (it != self->bodies.end()) {
        auto e = expanded.find(key);
        if (e != expanded.end()) return {true, e->second, 0, 0};
        // Recursion here grows with the chain of defines, not with the depth of an expression. The
        // result is recorded only afterwards, so a cyclic define would never end.
        node_ptr r = rewrite(it->second, 0, pre, post);
        expanded[key] = r;
        return {true, r, 0, 0};
      }
      // DOT and ARRAY nodes that are not defines fall through and are rebuilt from rewritten
      // children, so with i := 3 the element a[i] becomes a[3].
      if (k == ATOM || k == BIT) return {true, n, 0, 0};
    }
    return {false, nullptr, 0, 0};
  };
  post = [&](node_ptr n, int, node_ptr l, node_ptr r) { return mk(env, node_get_type(n), l, r); };
  return rewrite(expr, 0, pre, post);
}

// Looks only through conditionals, relations and the four arithmetic operators: next(x) = 1 gives
// true, next(p) & q gives false. Defines are not expanded.
bool hreltl_is_next_present(node_ptr expr)
{
  return occurs(
      expr, [](node_ptr n) { return node_get_type(n) == NEXT; },
      [](node_ptr n) {
        const int k = node_get_type(n);
        return k == CASE || k == COLON || k == IFTHENELSE || is_relation_kind(k) || k == PLUS || k == MINUS ||
               k == TIMES || k == DIVIDE;
      });
}

// Stops at names and at NEXT, so an operator hidden in a define's body is not seen unless the
// caller expands it first.
bool hreltl_utils_contains_time_until(Hreltl_ptr, node_ptr expr)
{
  return occurs(
      expr, [](node_ptr n) { return node_get_type(n) == HRELTL_TIME_UNTIL; },
      [](node_ptr n) { return !is_name(n) && !is_constant(n) && node_get_type(n) != NEXT; });
}

// The class is a node kind, or -1 for FAILURE. Nothing is reported for ill-typed input, and an
// undeclared name yields HRELTL_CONSTANT. The expression must not be null, since a null is never
// recorded and the final lookup would throw.
int Hreltl_expr_get_type(Hreltl_ptr self, node_ptr expr)
{
  node_ptr e = Hreltl_expand_define(self, expr);
  // Iterative: the class of an operator depends only on its operands'.
  auto combine = [](int a, int b) {
    // The widest numeric class wins whichever side it is on, so INTEGER with REAL gives REAL. With
    // no numeric class the left one is kept.
    if (a == CONTINUOUS || b == CONTINUOUS) return (int)CONTINUOUS;
    if (a == REAL || b == REAL) return (int)REAL;
    if (a == INTEGER || b == INTEGER) return (int)INTEGER;
    return a;
  };
  std::unordered_map<node_ptr, int> done;
  std::vector<std::pair<node_ptr, bool>> stack{{e, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (n == nullptr || done.count(n) != 0) continue;
    const int k = node_get_type(n);
    // -2 means not decided yet, kept apart from -1, which is a real result.
    int r = -2;
    switch (k) {
      case FAILURE: r = -1; break;
      case FALSE: case TRUE: case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: case NOT:
      // Logical and relational operators are settled without visiting their operands.
      case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: r = BOOLEAN; break;
      case NUMBER: r = INTEGER; break;
      case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: r = REAL; break;
      case ATOM: case DOT: case BIT: {
        node_ptr t = Hreltl_get_type(self, n);
        r = t != nullptr ? node_get_type(t) : HRELTL_CONSTANT;
        break;
      }
      case ARRAY: {
        node_ptr t = Hreltl_get_type(self, n);
        if (t == nullptr) {
          // When the element itself has no declared type, the element type of the array it indexes
          // is used.
          t = Hreltl_get_type(self, car(n));
          if (t != nullptr && node_get_type(t) == ARRAY && cdr(t) != nullptr) t = cdr(t);
        }
        r = t != nullptr ? node_get_type(t) : HRELTL_CONSTANT;
        break;
      }
      default: break;
    }
    // Other leaves (word constants) are their own class.
    if (r == -2 && !walkable(n)) r = k;
    if (r != -2) {
      done[n] = r;
      continue;
    }
    if (!expanded) {
      stack.push_back({n, true});
      if (cdr(n) != nullptr) stack.push_back({cdr(n), false});
      if (car(n) != nullptr) stack.push_back({car(n), false});
      continue;
    }
    auto cls = [&](node_ptr c) { return c == nullptr ? -1 : done.at(c); };
    switch (k) {
      case MOD: case UMINUS: case NEXT: case FLOOR: r = cls(car(n)); break;
      case PLUS: case MINUS: case TIMES: case DIVIDE: r = combine(cls(car(n)), cdr(n) != nullptr ? cls(cdr(n)) : -1); break;
      case CASE: case IFTHENELSE: {
        node_ptr arm = car(n);
        const int first = arm != nullptr && cdr(arm) != nullptr ? cls(cdr(arm)) : -1;
        // A FAILURE tail adds nothing to the class. For arms valued 1 and then 2.5, the inner CASE
        // gives REAL and the outer combines INTEGER with it into REAL.
        r = cdr(n) != nullptr && node_get_type(cdr(n)) != FAILURE ? combine(first, cls(cdr(n))) : first;
        break;
      }
      // The class of an arm is that of its value; the condition in car plays no part.
      case COLON: r = cls(cdr(n)); break;
      default: r = cls(car(n)); break;
    }
    done[n] = r;
  }
  return done.at(e);
}

// Quotes in the printed event are removed before the new pair is added, so an event printed as "p
// q" gives "clock of (p q)". The symbol depends on the printed text alone, so repeated calls for
// one event agree.
node_ptr hreltl_continuous_name_from_event_name(TamrixEnv_ptr env, node_ptr event)
{
  char *printed = sprint_node(printer(env), event);
  std::string text = printed != nullptr ? printed : "";
  FREE(printed);
  std::string clean;
  for (char c : text)
    if (c != '"') clean += c == '\n' ? ' ' : c;
  return sym_intern(env, ("\"clock of (" + clean + ")\"").c_str());
}
