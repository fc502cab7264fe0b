// Negation normal form of PSL formulas and their normalisation for the SONF
// compilers: each suffix implication becomes a fresh Boolean variable of an
// LTL skeleton, tied to the implication it names by an LTL and a PSL side
// constraint (the variable implies the implication, which is sound because
// after the negation normal form every suffix implication occurs positively).
#include "addons/sugar/sugarSonf.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "addons/sugar/sugar.h"
#include "addons/sugar/sugarSere.h"
#include "addons/sugar/sugarTranslate.h"
#include "core/compile/compile.h"
#include "core/node/node.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

// The walks recurse over the formula; deeper nesting is refused.
const int kMaxDepth = 2000;

// Process-wide: fresh names never repeat in a run.
int symb_counter = 0;

int type_of(node_ptr n) { return n == nullptr ? -1 : node_get_type(n); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER); }

struct Depth {
  TamrixEnv_ptr env;
  int *d;
  Depth(TamrixEnv_ptr e, int *depth, const char *who) : env(e), d(depth)
  {
    if (++*d > kMaxDepth) {
      *d = 0;  // the error leaves every frame of this walk
      StreamMgr_print_error(streams_of(env), "%s: formula nested more than %d levels deep\n", who, kMaxDepth);
      ErrorMgr_tamrix_exit(errors_of(env), 1);
    }
  }
  ~Depth()
  {
    if (*d > 0) --*d;
  }
};

bool is_sere(node_ptr n) { return n != nullptr && type_of(n) >= PSL_SERE_BLOCK && type_of(n) <= PSL_SERE_REPEAT; }

node_ptr append(NodeMgr_ptr nm, node_ptr list, node_ptr e)
{
  node_ptr cell = NodeMgr_cons(nm, e, nullptr);
  if (list == nullptr) return cell;
  node_ptr last = list;
  while (cdr(last) != nullptr) last = cdr(last);
  setcdr(last, cell);
  return list;
}

bool own_mark(node_ptr n)
{
  return is_sere(n) || psl_node_is_suffix_expression(n) || type_of(n) == PSL_OP_NEVER || type_of(n) == V ||
         type_of(n) == PSL_OP_WEAK_UNTIL;
}

// Whether n holds a SERE, a suffix implication or an operator the
// normalisation rewrites itself; answers memoised per node. Iterative: the
// formula comes straight from the parser.
bool contains_suffix_or_sere(node_ptr root, std::unordered_map<node_ptr, bool> &seen)
{
  auto simple = [](node_ptr n) {
    return n == nullptr || psl_node_is_leaf(n) || psl_node_is_id(n) || type_of(n) == BIT;
  };
  if (simple(root)) return false;
  std::vector<std::pair<node_ptr, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (simple(n) || seen.count(n) != 0) continue;
    if (own_mark(n)) {
      seen[n] = true;
      continue;
    }
    if (!expanded) {
      stack.push_back({n, true});
      stack.push_back({car(n), false});
      stack.push_back({cdr(n), false});
      continue;
    }
    auto get = [&](node_ptr c) { return simple(c) ? false : seen[c]; };
    seen[n] = get(car(n)) || get(cdr(n));
  }
  return seen[root];
}

struct Nnf {
  TamrixEnv_ptr env;
  NodeMgr_ptr nm;
  int depth = 0;
  std::unordered_map<node_ptr, bool> plain;
  int hole_counter = 0;

  Nnf(TamrixEnv_ptr e, NodeMgr_ptr n) : env(e), nm(n) {}

  // Only suffix implications need to occur positively: a subtree without
  // them keeps its negations and is translated by the framework's LTL
  // conversion, which knows every operator of the LTL subset.
  bool is_plain(node_ptr f) { return !contains_suffix_or_sere(f, plain); }

  node_ptr mk(int op, node_ptr l, node_ptr r = nullptr) { return psl_new_node(nm, op, l, r); }
  // never r and its negation read only the words with a part matching r, at
  // whichever cycle they stand: the translator's shorter SERE with those
  // words serves, whose automaton stays small where r's own (a nested count
  // ahead of its last letter) is built whole.
  node_ptr for_never(node_ptr r) { return is_sere(r) ? Sugar_SereForNever(env, r) : r; }
  node_ptr strong() { return mk(NOT, nullptr, nullptr); }
  node_ptr truth() { return mk(TRUE, nullptr, nullptr); }
  // A premise that never matches makes r |-> c hold and r <>-> c fail. Folded
  // here, the obligation leaves the compiled text with no automaton, whose
  // free variables would make the product's simple paths long.
  node_ptr suffix(int op, node_ptr r, node_ptr c)
  {
    if (psl_sere_never_matches(r)) return mk(op == PSL_IMPL_DIAMOND ? FALSE : TRUE, nullptr, nullptr);
    return mk(op, mk(COLON, r, c), strong());
  }
  // A SERE in the place of a formula holds when it can be matched; an
  // empty match counts, as for the framework's PSL checker and PSL BMC.
  node_ptr as_formula(node_ptr c)
  {
    if (!is_sere(c)) return c;
    if (psl_sere_contain_empty(c)) return truth();
    return suffix(PSL_IMPL_DIAMOND, c, truth());
  }

  // Operators NNF has no rule for (counted nexts, before, until_, W, ...)
  // are first expanded into core LTL by the framework's conversion, with the
  // operands that hold suffix implications standing aside as fresh atoms.
  bool has_rule(node_ptr f)
  {
    switch (type_of(f)) {
      case IMPLIES: case IFF: case OR: case AND: case NOT: case U: case V: case G: case F:
      case PSL_OP_NEVER: case PSL_OP_ALWAYS: case PSL_OP_EVENTUALLY_S: case PSL_OP_UNTIL_S:
      case PSL_OP_WEAK_UNTIL: case PSL_IMPL_OVERLAP: case PSL_IMPL_DIAMOND: case PSL_IMPL_NEXT:
      case COLON:
        return true;
      case X: case PSL_OP_X: case PSL_OP_X_S: case PSL_OP_NEXT: case PSL_OP_NEXT_S:
        return cdr(f) == nullptr;
      default:
        return is_sere(f);
    }
  }

  node_ptr expand(node_ptr f)
  {
    std::vector<std::pair<node_ptr, node_ptr>> holes;
    auto hole = [&](node_ptr c) {
      if (c == nullptr || is_plain(c)) return c;
      node_ptr h = sym_intern(env, ("__sonf_operand_" + std::to_string(++hole_counter)).c_str());
      holes.emplace_back(h, c);
      return h;
    };
    node_ptr l = hole(car(f)), r = hole(cdr(f));
    node_ptr g = PslNode_pslltl2ltl(env, mk(type_of(f), l, r), PSL_CONV_PSL_TO_PSL);
    // The conversion's result is small: the operator's expansion over atoms.
    std::unordered_map<node_ptr, node_ptr> back(holes.begin(), holes.end());
    std::unordered_map<node_ptr, node_ptr> done;
    std::vector<std::pair<node_ptr, bool>> stack{{g, false}};
    while (!stack.empty()) {
      auto [n, ready] = stack.back();
      stack.pop_back();
      if (n == nullptr || done.count(n) != 0) continue;
      auto b = back.find(n);
      if (b != back.end()) {
        done[n] = b->second;
        continue;
      }
      if (psl_node_is_leaf(n) || psl_node_is_id(n)) {
        done[n] = n;
        continue;
      }
      if (!ready) {
        stack.push_back({n, true});
        stack.push_back({car(n), false});
        stack.push_back({cdr(n), false});
        continue;
      }
      auto get = [&](node_ptr c) { return c == nullptr ? nullptr : done[c]; };
      done[n] = mk(type_of(n), get(car(n)), get(cdr(n)));
    }
    return done[g];
  }

  node_ptr nnf(node_ptr f)
  {
    if (f == nullptr || psl_node_is_leaf(f) || psl_node_is_id(f)) return f;
    if (is_plain(f)) return f;
    Depth guard(env, &depth, "PslNNF");
    if (!has_rule(f)) return nnf(expand(f));
    if (is_sere(f)) return as_formula(f);
    const int op = type_of(f);
    node_ptr a = car(f), b = cdr(f);
    switch (op) {
      case IMPLIES: return mk(OR, nnf(mk(NOT, a)), nnf(b));
      case IFF: return mk(AND, nnf(mk(OR, mk(NOT, a), b)), nnf(mk(OR, a, mk(NOT, b))));
      case PSL_OP_NEVER: return mk(PSL_OP_ALWAYS, nnf(mk(NOT, for_never(a))));
      case G:
      case F:
      case PSL_OP_ALWAYS:
      case PSL_OP_EVENTUALLY_S:
        if (is_sere(a)) return mk(op, as_formula(a));
        return mk(op, nnf(a));
      case PSL_IMPL_NEXT: {
        // {r} |=> c is {r ; TRUE} |-> c: the later passes only take |-> and <>->.
        node_ptr r = mk(PSL_SERE_SEQUENCE, car(a), mk(PSL_SERE_BLOCK, truth()));
        return nnf(mk(PSL_IMPL_OVERLAP, mk(COLON, r, cdr(a)), b));
      }
      case PSL_IMPL_OVERLAP:
      case PSL_IMPL_DIAMOND: {
        node_ptr c = cdr(a);
        return suffix(op, car(a), is_sere(c) ? as_formula(c) : nnf(c));
      }
      case NOT: return negate(a);
      default: return mk(op, nnf(a), nnf(b));
    }
  }

  node_ptr negate(node_ptr a)
  {
    if (is_plain(a)) return mk(NOT, a);
    if (!has_rule(a)) return negate(expand(a));
    const int op = type_of(a);
    node_ptr b = a == nullptr ? nullptr : car(a), c = a == nullptr ? nullptr : cdr(a);
    switch (op) {
      case ARRAY:
      case ATOM:
      case DOT:
      case BIT:
      case TRUE:
      case FALSE:
      case EQUAL:
      case NOTEQUAL: return mk(NOT, a);
      case NOT: return nnf(b);
      case IMPLIES: return mk(AND, nnf(b), nnf(mk(NOT, c)));
      case IFF: return mk(OR, nnf(mk(AND, b, mk(NOT, c))), nnf(mk(AND, mk(NOT, b), c)));
      case OR: return mk(AND, nnf(mk(NOT, b)), nnf(mk(NOT, c)));
      case AND: return mk(OR, nnf(mk(NOT, b)), nnf(mk(NOT, c)));
      case U:
      case PSL_OP_UNTIL_S: return mk(V, nnf(mk(NOT, b)), nnf(mk(NOT, c)));
      case V:
      case PSL_OP_WEAK_UNTIL: return mk(PSL_OP_UNTIL_S, nnf(mk(NOT, b)), nnf(mk(NOT, c)));
      case X:
      case PSL_OP_X_S:
      case PSL_OP_X:
      case PSL_OP_NEXT:
      case PSL_OP_NEXT_S:
        if (c != nullptr) break;  // counted forms are not negated here
        return mk(op, nnf(mk(NOT, b)), nullptr);
      case G:
      case PSL_OP_ALWAYS: return mk(PSL_OP_EVENTUALLY_S, nnf(mk(NOT, b)));
      case F:
      case PSL_OP_EVENTUALLY_S: return mk(PSL_OP_ALWAYS, nnf(mk(NOT, b)));
      case PSL_OP_NEVER: return nnf(mk(PSL_OP_EVENTUALLY_S, for_never(b)));
      case PSL_IMPL_NEXT: {
        // Its |-> form may have folded to a constant.
        node_ptr e = nnf(a);
        if (type_of(e) == TRUE || type_of(e) == FALSE) return mk(type_of(e) == TRUE ? FALSE : TRUE, nullptr);
        return negate(e);
      }
      case PSL_IMPL_OVERLAP: return suffix(PSL_IMPL_DIAMOND, car(b), nnf(mk(NOT, as_formula(cdr(b)))));
      case PSL_IMPL_DIAMOND: return suffix(PSL_IMPL_OVERLAP, car(b), nnf(mk(NOT, as_formula(cdr(b)))));
      default:
        if (is_sere(a))
          return psl_sere_contain_empty(a) ? mk(FALSE, nullptr) : suffix(PSL_IMPL_OVERLAP, a, mk(FALSE, nullptr));
        break;
    }
    StreamMgr_print_error(streams_of(env), "PslNNF: operator type not supported \"%d\"\n", op);
    ErrorMgr_tamrix_exit(errors_of(env), 1);
  }
};

struct Normalizer {
  TamrixEnv_ptr env;
  NodeMgr_ptr nm;
  normalized_psl out;
  std::unordered_map<node_ptr, node_ptr> suffix_var;       // this call's suffix table
  std::unordered_map<node_ptr, node_ptr> consequence_var;  // this call's consequence table
  std::unordered_map<node_ptr, bool> plain;                // subtrees without suffix operators
  int depth = 0;

  Normalizer(TamrixEnv_ptr e, NodeMgr_ptr n, normalized_psl o) : env(e), nm(n), out(o) {}

  node_ptr core(int op, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm, op, l, r); }
  node_ptr truth() { return core(TRUE, nullptr, nullptr); }

  node_ptr fresh_for(node_ptr key)
  {
    node_ptr v = (node_ptr)replace_var_normalize_memoized(env, key);
    if (v != nullptr) return v;
    v = sym_intern(env, ("_PN_" + std::to_string(++symb_counter)).c_str());
    replace_var_normalize_memoize(env, key, v);
    return v;
  }

  node_ptr tr(node_ptr q)
  {
    if (q == nullptr) return nullptr;
    if (psl_node_is_id(q)) return PslNode_convert_id(env, q, PSL_CONV_PSL_TO_CORE);
    if (psl_node_is_leaf(q)) return core(psl_conv_op(env, PSL_CONV_PSL_TO_CORE, type_of(q)), car(q), cdr(q));
    if (is_sere(q)) return truth();
    // Subtrees without suffix operators take the framework's translation,
    // which knows every PSL operator of the LTL subset.
    if (!contains_suffix_or_sere(q, plain)) return PslNode_pslltl2ltl(env, q, PSL_CONV_PSL_TO_CORE);
    Depth guard(env, &depth, "PslNormalize_fmcad");
    const int op = type_of(q);
    if (op == PSL_IMPL_OVERLAP && is_sere(cdr(car(q)))) {
      node_ptr strong = psl_new_node(nm, NOT, nullptr, nullptr);
      node_ptr inner = psl_new_node(nm, PSL_IMPL_DIAMOND,
                                    psl_new_node(nm, COLON, cdr(car(q)), psl_new_node(nm, TRUE, nullptr, nullptr)),
                                    strong);
      q = psl_new_node(nm, PSL_IMPL_OVERLAP, psl_new_node(nm, COLON, car(car(q)), inner), strong);
    }
    const bool suffix = op == PSL_IMPL_OVERLAP || op == PSL_IMPL_DIAMOND;
    node_ptr b = tr(suffix ? cdr(car(q)) : cdr(q));
    node_ptr a = tr(suffix ? car(car(q)) : car(q));
    if (suffix) {
      auto it = suffix_var.find(q);
      if (it != suffix_var.end()) return it->second;
      node_ptr e;
      if (type_of(b) == TRUE || (type_of(b) == NOT && type_of(car(b)) == FALSE)) {
        e = truth();
      } else {
        auto c = consequence_var.find(b);
        if (c != consequence_var.end()) {
          e = c->second;
        } else {
          e = fresh_for(b);
          normalized_psl_add_ltls(nm, out, core(G, core(IMPLIES, e, b), nullptr));
          normalized_psl_add_new_symbol(nm, out, e);
          consequence_var[b] = e;
        }
      }
      node_ptr v = fresh_for(q);
      normalized_psl_add_new_symbol(nm, out, v);
      suffix_var[q] = v;
      node_ptr strong = psl_new_node(nm, NOT, nullptr, nullptr);
      node_ptr e_psl = type_of(e) == TRUE ? psl_new_node(nm, TRUE, nullptr, nullptr)
                                          : PslNode_convert_id(env, e, PSL_CONV_PSL_TO_PSL);
      node_ptr s = psl_new_node(nm, op, psl_new_node(nm, COLON, car(car(q)), e_psl), strong);
      node_ptr v_psl = PslNode_convert_id(env, v, PSL_CONV_PSL_TO_PSL);
      normalized_psl_add_psl(nm, out, psl_new_node(nm, PSL_OP_ALWAYS, psl_new_node(nm, IMPLIES, v_psl, s), nullptr));
      return v;
    }
    switch (op) {
      case PSL_OP_NEVER: return core(G, core(NOT, a, nullptr), nullptr);
      case V:
      case PSL_OP_WEAK_UNTIL:
        return core(NOT, core(U, core(NOT, a, nullptr), core(NOT, b, nullptr)), nullptr);
      default: break;
    }
    const int c = psl_conv_op(env, PSL_CONV_PSL_TO_CORE, op);
    if (c < 0) {
      StreamMgr_print_error(streams_of(env), "PslNormalize_fmcad: operator type not supported \"%d\"\n", op);
      ErrorMgr_tamrix_exit(errors_of(env), 1);
    }
    return core(c, a, b);
  }
};

}  // namespace

normalized_psl normalized_psl_create(void) { return new normalized_psl_TAG(); }

void normalized_psl_destroy(NodeMgr_ptr nm, normalized_psl n)
{
  if (n == nullptr) return;
  free_list(nm, n->ltls);
  free_list(nm, n->psl);
  free_list(nm, n->new_symbols);
  delete n;
}

node_ptr normalized_psl_get_ltl(normalized_psl n) { return n == nullptr ? nullptr : n->ltl; }
node_ptr normalized_psl_get_ltls(normalized_psl n) { return n == nullptr ? nullptr : n->ltls; }
node_ptr normalized_psl_get_psl(normalized_psl n) { return n == nullptr ? nullptr : n->psl; }
node_ptr normalized_psl_get_new_symbols(normalized_psl n) { return n == nullptr ? nullptr : n->new_symbols; }
void normalized_psl_set_ltl(normalized_psl n, node_ptr v) { n->ltl = v; }
void normalized_psl_add_ltls(NodeMgr_ptr nm, normalized_psl n, node_ptr e) { n->ltls = append(nm, n->ltls, e); }
void normalized_psl_add_psl(NodeMgr_ptr nm, normalized_psl n, node_ptr e) { n->psl = append(nm, n->psl, e); }
void normalized_psl_add_new_symbol(NodeMgr_ptr nm, normalized_psl n, node_ptr e)
{
  n->new_symbols = append(nm, n->new_symbols, e);
}

bool psl_node_is_suffix_expression(node_ptr n)
{
  const int t = type_of(n);
  return t == PSL_IMPL_OVERLAP || t == PSL_IMPL_DIAMOND || t == PSL_IMPL_NEXT;
}
node_ptr psl_node_suffix_expression_get_premise(node_ptr n) { return car(car(n)); }
node_ptr psl_node_suffix_expression_get_consequence(node_ptr n) { return cdr(car(n)); }

bool psl_node_is_sonf(node_ptr f)
{
  if (type_of(f) != PSL_OP_ALWAYS && type_of(f) != G) return false;
  node_ptr i = car(f);
  if (type_of(i) != IMPLIES) return false;
  node_ptr b = car(i), s = cdr(i);
  if (b == nullptr || psl_node_is_sere(b) || !PslNode_is_propositional(b)) return false;
  if (!psl_node_is_suffix_expression(s) || car(s) == nullptr) return false;
  node_ptr c = cdr(car(s));
  return c != nullptr && !psl_node_is_sere(c) && PslNode_is_propositional(c);
}

node_ptr PslNNF(TamrixEnv_ptr env, node_ptr f)
{
  Nnf n{env, nodes_of(env)};
  return n.nnf(f);
}

normalized_psl PslNormalize_fmcad(TamrixEnv_ptr env, node_ptr f)
{
  if (f == nullptr) return nullptr;
  NodeMgr_ptr nm = nodes_of(env);
  normalized_psl out = normalized_psl_create();
  struct Hold {
    NodeMgr_ptr nm;
    normalized_psl p;
    ~Hold() { normalized_psl_destroy(nm, p); }
  } hold{nm, out};
  Normalizer n{env, nm, out};
  out->ltl = n.tr(f);
  hold.p = nullptr;
  return out;
}
