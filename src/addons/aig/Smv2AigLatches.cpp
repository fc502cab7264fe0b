// Latch extraction for the new AIGER encoding: state variables with a
// constant initial value whose next value the transition relation defines
// functionally become real latches. Candidate equations are recognised in
// their usual Boolean encodings, cycles between next values are broken by
// turning one variable back into constraints, and next values are inlined
// into each other in dependency order. Every walk uses an explicit stack.
#include "addons/aig/Smv2AigLatches.h"
#include "addons/aig/Smv2AigWalk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }

std::string printed(TamrixEnv_ptr env, node_ptr n)
{
  char *s = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
  std::string r = s != nullptr ? s : "";
  std::free(s);
  return r;
}

bool is_name(node_ptr n)
{
  if (n == nullptr) return false;
  const int t = node_get_type(n);
  return t == ATOM || t == DOT || t == BIT;
}

bool names_var(SymbTable_ptr st, node_ptr n)
{
  if (!is_name(n)) return false;
  return SymbTable_is_symbol_var(st, n) || (node_get_type(n) == BIT && SymbTable_is_symbol_var(st, car(n)));
}

// Only state variables become latches: a frozen variable keeps its own
// latch, and a constraint taken out for it would be lost.
bool names_state_var(SymbTable_ptr st, node_ptr n)
{
  if (!is_name(n)) return false;
  return SymbTable_is_symbol_state_var(st, n) ||
         (node_get_type(n) == BIT && SymbTable_is_symbol_state_var(st, car(n)));
}

struct Ctx {
  TamrixEnv_ptr env;
  SymbTable_ptr st;
  std::unordered_map<node_ptr, node_ptr> init_const;
  std::unordered_map<node_ptr, std::unordered_set<node_ptr>> deps;
  std::unordered_set<node_ptr> accepted;
  std::vector<Smv2AigLatch> recs;
};

bool is_not_of(node_ptr a, node_ptr b) { return a != nullptr && node_get_type(a) == NOT && car(a) == b; }

// Complement mode: one is NOT of the other, or an AND and an OR whose
// operands are pairwise complements by NOT; equality mode: the same node.
bool match(node_ptr a, node_ptr b, bool complement)
{
  if (!complement) return a == b;
  if (is_not_of(a, b) || is_not_of(b, a)) return true;
  if (a == nullptr || b == nullptr) return false;
  auto pair_not = [](node_ptr x, node_ptr y) { return is_not_of(x, y) || is_not_of(y, x); };
  const int ta = node_get_type(a), tb = node_get_type(b);
  if ((ta == AND && tb == OR) || (ta == OR && tb == AND))
    return (pair_not(car(a), car(b)) && pair_not(cdr(a), cdr(b))) || (pair_not(car(a), cdr(b)) && pair_not(cdr(a), car(b)));
  return false;
}

bool match_pair(node_ptr a, node_ptr b, node_ptr c, node_ptr d, bool complement)
{
  return (match(a, c, complement) && match(b, d, complement)) || (match(a, d, complement) && match(b, c, complement));
}

bool is_next(node_ptr n) { return n != nullptr && node_get_type(n) == NEXT; }

// Variables under next in e (the NEXT node's operand); false when e holds
// anything the conversion cannot take.
bool next_support(Ctx &c, node_ptr e, std::unordered_set<node_ptr> &out)
{
  std::vector<std::pair<node_ptr, bool>> stack{{e, false}};
  std::unordered_set<node_ptr> seen[2];
  while (!stack.empty()) {
    auto [n, under] = stack.back();
    stack.pop_back();
    if (n == nullptr || !seen[under].insert(n).second) continue;
    switch (node_get_type(n)) {
      case FAILURE:
      case TRUE:
      case FALSE: break;
      case CASE:
      case IFTHENELSE:
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
      case COLON:
        stack.emplace_back(car(n), under);
        stack.emplace_back(cdr(n), under);
        break;
      case NOT: stack.emplace_back(car(n), under); break;
      case NEXT: stack.emplace_back(car(n), true); break;
      case ATOM:
      case DOT:
      case BIT:
        if (!names_var(c.st, n)) return false;
        if (under) out.insert(n);
        break;
      default: return false;
    }
  }
  return true;
}

// The (next(x), value) a conjunct proposes, or false.
bool propose(Ctx &c, node_ptr k, node_ptr *x, node_ptr *value)
{
  ExprMgr_ptr exprs = exprs_of(c.env);
  const int t = node_get_type(k);
  if (is_next(k)) {
    *x = car(k);
    *value = ExprMgr_true(exprs);
    return true;
  }
  if (t == NOT && is_next(car(k))) {
    *x = car(car(k));
    *value = ExprMgr_false(exprs);
    return true;
  }
  if (t == IFF || t == XOR) {
    node_ptr n = is_next(car(k)) ? car(k) : is_next(cdr(k)) ? cdr(k) : nullptr;
    if (n == nullptr) return false;
    node_ptr e = n == car(k) ? cdr(k) : car(k);
    *x = car(n);
    *value = t == IFF ? e : ExprMgr_not(exprs, e);
    return true;
  }
  // (n op1 e) op2 (c1 op1 c2): the first disjunction (conjunction) holding
  // n, the other matched against {n, e}.
  auto shaped = [&](int outer, int inner, bool complement, bool negate) {
    if (t != outer) return false;
    for (int side = 0; side < 2; ++side) {
      node_ptr first = side == 0 ? car(k) : cdr(k);
      node_ptr other = side == 0 ? cdr(k) : car(k);
      if (first == nullptr || other == nullptr || node_get_type(first) != inner || node_get_type(other) != inner)
        continue;
      node_ptr n = is_next(car(first)) ? car(first) : is_next(cdr(first)) ? cdr(first) : nullptr;
      if (n == nullptr) continue;
      node_ptr e = n == car(first) ? cdr(first) : car(first);
      if (!match_pair(n, e, car(other), cdr(other), complement)) continue;
      *x = car(n);
      *value = negate ? ExprMgr_not(exprs, e) : e;
      return true;
    }
    return false;
  };
  if (shaped(AND, OR, true, true)) return true;
  if (shaped(OR, AND, true, false)) return true;
  // NOT((n OR e) AND NOT(c1 AND c2)).
  if (t == NOT && car(k) != nullptr && node_get_type(car(k)) == AND) {
    node_ptr a = car(k);
    for (int side = 0; side < 2; ++side) {
      node_ptr disj = side == 0 ? car(a) : cdr(a);
      node_ptr neg = side == 0 ? cdr(a) : car(a);
      if (disj == nullptr || neg == nullptr || node_get_type(disj) != OR || node_get_type(neg) != NOT ||
          car(neg) == nullptr || node_get_type(car(neg)) != AND)
        continue;
      node_ptr n = is_next(car(disj)) ? car(disj) : is_next(cdr(disj)) ? cdr(disj) : nullptr;
      if (n == nullptr) continue;
      node_ptr e = n == car(disj) ? cdr(disj) : car(disj);
      if (!match_pair(n, e, car(car(neg)), cdr(car(neg)), false)) continue;
      *x = car(n);
      *value = e;
      return true;
    }
  }
  return false;
}

// next() moved down onto the variables: next(a & b) becomes next(a) &
// next(b), so that the next value of an extracted latch is found (and
// replaced by its function) wherever it occurs, next(INVAR) included.
node_ptr distribute_next(Ctx &c, node_ptr root)
{
  if (root == nullptr) return nullptr;
  NodeMgr_ptr nodes = nodes_of(c.env);
  auto leaf = [&](node_ptr n, bool under, node_ptr &out) {
    const int t = node_get_type(n);
    if (is_name(n) || t == ARRAY) {
      // Under next every name but a constant keeps its next: array
      // elements and names that are no variables are not looked into.
      if (under && !(is_name(n) && SymbTable_is_symbol_constant(c.st, n)))
        out = NodeMgr_find_node(nodes, NEXT, n, nullptr);
      return true;
    }
    // next(next(...)) and next of a name stay as they are.
    return t == NEXT && (under || is_name(car(n)));
  };
  return smv2aig_rewrite(nodes, root, leaf, [](node_ptr inner) { return inner; });
}

bool accept(Ctx &c, node_ptr x, node_ptr value)
{
  if (!names_var(c.st, x) || c.init_const.count(x) == 0 || c.accepted.count(x) != 0) return false;
  std::unordered_set<node_ptr> under;
  if (!next_support(c, value, under) || under.count(x) != 0) return false;
  c.accepted.insert(x);
  c.deps[x] = under;
  c.recs.push_back({x, c.init_const[x], value});
  return true;
}

node_ptr process_trans(Ctx &c, node_ptr root)
{
  NodeMgr_ptr nodes = nodes_of(c.env);
  ExprMgr_ptr exprs = exprs_of(c.env);
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto &[n, expanded] = stack.back();
    if (n == nullptr || done.count(n) != 0) {
      stack.pop_back();
      continue;
    }
    if (!expanded) {
      node_ptr x = nullptr, v = nullptr;
      if (propose(c, n, &x, &v) && accept(c, x, v)) {
        done[n] = ExprMgr_true(exprs);
        stack.pop_back();
        continue;
      }
      if (node_get_type(n) != AND) {
        done[n] = n;
        stack.pop_back();
        continue;
      }
      expanded = true;
      node_ptr l = car(n), r = cdr(n);
      stack.emplace_back(r, false);
      stack.emplace_back(l, false);
      continue;
    }
    node_ptr l = car(n) != nullptr ? done[car(n)] : nullptr;
    node_ptr r = cdr(n) != nullptr ? done[cdr(n)] : nullptr;
    done[n] = (l == car(n) && r == cdr(n)) ? n : NodeMgr_find_node(nodes, AND, l, r);
    stack.pop_back();
  }
  return done[root];
}

// Leaves replaced only when the map holds them; every result stored in the
// same map, which memoises subexpressions for the rest of the pass.
node_ptr subst(Ctx &c, std::unordered_map<node_ptr, node_ptr> &map, node_ptr root)
{
  if (root == nullptr) return nullptr;
  NodeMgr_ptr nodes = nodes_of(c.env);
  std::vector<std::pair<node_ptr, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto &[n, expanded] = stack.back();
    if (n == nullptr || map.count(n) != 0) {
      stack.pop_back();
      continue;
    }
    const int t = node_get_type(n);
    if (t == FAILURE || t == ARRAY || t == FALSE || t == TRUE || t == NEXT || t == DOT || t == BIT || t == ATOM ||
        t == NUMBER) {
      // Leaves stay unless the map names them (a next value, a variable).
      map[n] = n;
      stack.pop_back();
      continue;
    }
    if (!expanded) {
      expanded = true;
      node_ptr l = car(n), r = cdr(n);
      stack.emplace_back(r, false);
      stack.emplace_back(l, false);
      continue;
    }
    node_ptr l = car(n) != nullptr ? map[car(n)] : nullptr;
    node_ptr r = cdr(n) != nullptr ? map[cdr(n)] : nullptr;
    map[n] = (l == car(n) && r == cdr(n)) ? n : NodeMgr_find_node(nodes, t, l, r);
    stack.pop_back();
  }
  return map[root];
}

int record_of(Ctx &c, node_ptr x)
{
  for (size_t i = 0; i < c.recs.size(); ++i)
    if (c.recs[i].var == x) return static_cast<int>(i);
  return -1;
}

// One pass of cycle breaking; true when something was turned back.
bool break_cycles(Ctx &c, node_ptr *init, node_ptr *trans, bool *stop)
{
  NodeMgr_ptr nodes = nodes_of(c.env);
  bool changed = false;
  for (size_t i = 0; i < c.recs.size(); ++i) {
    if (c.recs[i].var == nullptr) continue;
    std::vector<node_ptr> stack{c.recs[i].var};
    std::unordered_set<node_ptr> visited;
    std::vector<node_ptr> noted;
    while (!stack.empty()) {
      node_ptr v = stack.back();
      stack.pop_back();
      if (!visited.insert(v).second) {
        noted.push_back(v);
        continue;
      }
      auto d = c.deps.find(v);
      if (d == c.deps.end()) continue;
      std::vector<node_ptr> next(d->second.begin(), d->second.end());
      std::sort(next.begin(), next.end(), [&](node_ptr a, node_ptr b) { return printed(c.env, a) < printed(c.env, b); });
      for (node_ptr w : next) stack.push_back(w);
    }
    if (noted.empty()) continue;
    node_ptr chosen = noted[0];
    std::string best = printed(c.env, chosen);
    for (node_ptr n : noted) {
      const std::string s = printed(c.env, n);
      if (std::strcmp(s.c_str(), best.c_str()) < 0) {
        best = s;
        chosen = n;
      }
    }
    c.deps.erase(chosen);
    for (auto &kv : c.deps) kv.second.erase(chosen);
    const int k = record_of(c, chosen);
    if (k < 0) {
      *stop = true;
      return changed;
    }
    Smv2AigLatch &r = c.recs[static_cast<size_t>(k)];
    *init = NodeMgr_find_node(nodes, AND, *init, NodeMgr_find_node(nodes, IFF, r.var, r.init));
    *trans = NodeMgr_find_node(nodes, AND, *trans,
                               NodeMgr_find_node(nodes, IFF, NodeMgr_find_node(nodes, NEXT, r.var, nullptr), r.value));
    r.var = nullptr;
    changed = true;
    i = static_cast<size_t>(k);
  }
  return changed;
}

}  // namespace

std::vector<Smv2AigLatch> smv2aig_extract_latches(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr *init, node_ptr *trans)
{
  ExprMgr_ptr exprs = exprs_of(env);
  NodeMgr_ptr nodes = nodes_of(env);
  Ctx c{env, st, {}, {}, {}, {}};
  {
    std::vector<node_ptr> stack{*init};
    std::unordered_set<node_ptr> seen;
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n == nullptr || !seen.insert(n).second) continue;
      if (node_get_type(n) == AND) {
        stack.push_back(cdr(n));
        stack.push_back(car(n));
      }
      else if (names_state_var(st, n)) {
        c.init_const.emplace(n, ExprMgr_true(exprs));
      }
      else if (node_get_type(n) == NOT && names_state_var(st, car(n))) {
        c.init_const.emplace(car(n), ExprMgr_false(exprs));
      }
    }
  }
  *trans = process_trans(c, distribute_next(c, *trans));
  // Repeated until no cycle is left: a record whose next value still
  // mentioned the next value of itself would make no function.
  bool stop = false;
  while (!stop && break_cycles(c, init, trans, &stop)) {
  }
  std::vector<Smv2AigLatch> recs;
  for (const Smv2AigLatch &r : c.recs)
    if (r.var != nullptr) recs.push_back(r);
  if (stop) {
    // A cycle through a variable that was not extracted: every record goes
    // back into the constraints, which is always sound.
    for (const Smv2AigLatch &r : recs) {
      *init = NodeMgr_find_node(nodes, AND, *init, NodeMgr_find_node(nodes, IFF, r.var, r.init));
      *trans = NodeMgr_find_node(
          nodes, AND, *trans, NodeMgr_find_node(nodes, IFF, NodeMgr_find_node(nodes, NEXT, r.var, nullptr), r.value));
    }
    return {};
  }
  std::unordered_set<node_ptr> extracted;
  for (const Smv2AigLatch &r : recs) extracted.insert(r.var);
  // Depth-first post-order over the dependencies.
  std::vector<node_ptr> order, stack;
  std::unordered_set<node_ptr> visited;
  for (const Smv2AigLatch &r : recs) stack.push_back(r.var);
  while (!stack.empty()) {
    node_ptr v = stack.back();
    if (visited.count(v) != 0) {
      stack.pop_back();
      continue;
    }
    std::vector<node_ptr> todo;
    for (node_ptr w : c.deps[v])
      if (extracted.count(w) != 0 && visited.count(w) == 0) todo.push_back(w);
    if (todo.empty()) {
      stack.pop_back();
      visited.insert(v);
      order.push_back(v);
      continue;
    }
    std::sort(todo.begin(), todo.end(), [&](node_ptr a, node_ptr b) { return printed(env, a) < printed(env, b); });
    for (node_ptr w : todo) stack.push_back(w);
  }
  std::unordered_map<node_ptr, size_t> index;
  for (size_t i = 0; i < recs.size(); ++i) index[recs[i].var] = i;
  std::unordered_map<node_ptr, node_ptr> map;
  for (node_ptr x : order) {
    map.clear();
    // Built afresh per latch, with every next value inlined so far.
    for (node_ptr y : order) {
      map[NodeMgr_find_node(nodes, NEXT, y, nullptr)] = recs[index[y]].value;
      if (y == x) break;
    }
    for (Smv2AigLatch &r : recs)
      if (r.var != x && c.deps[r.var].count(x) != 0) {
        std::unordered_map<node_ptr, node_ptr> m = map;
        r.value = subst(c, m, r.value);
      }
  }
  map.clear();
  for (const Smv2AigLatch &r : recs) map[NodeMgr_find_node(nodes, NEXT, r.var, nullptr)] = r.value;
  *trans = subst(c, map, *trans);
  map.clear();
  for (const Smv2AigLatch &r : recs) map[r.var] = r.init;
  *init = subst(c, map, *init);
  return recs;
}
