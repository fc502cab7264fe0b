// Rewriting of properties over inputs and next. The input walk copies the
// flattened formula with fresh nodes and classifies every sub-formula;
// maximal non-temporal sub-formulas over inputs or next() that sit under a
// temporal operator become monitors.
#include "core/compile/wffRewrite.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/wff/wff.h"

namespace {

// Classes of sub-formulas; 2 and 4 combine.
constexpr int kState = 1;
constexpr int kInput = 2;
// Set for next() expressions. Combined with kInput it gives 6, the class of a conjunction of an
// input and a next().
constexpr int kNext = 4;
// Compared as a whole value: walk_node returns it alone, without the other bits.
constexpr int kTemporal = 8;
// A class that meets this mask cannot stay under a temporal operator and has to be replaced by a
// monitor.
constexpr int kNeedsMonitor = kInput | kNext;

// Rewrites one formula. The order of calls matters: walk classifies and copies, monitor may then
// be called on the root, and fill comes last, because it declares the monitors that the other two
// have recorded.
class Rewriter {
 public:
  Rewriter(TamrixEnv_ptr env, SymbTable_ptr st, WffRewriteMethod method, bool invariant)
      : d_env(env), d_st(st), d_method(method), d_invariant(invariant),
        d_nodes(static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR))),
        d_errors(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)))
  {
  }

  // The walk: *e is replaced by its rewritten copy; the class comes back.
  // Shared sub-formulas (defines expand into DAGs) are rewritten once: the
  // copy and the class are memoised by node.
  int walk(node_ptr *e)
  {
    node_ptr n = *e;
    // A missing operand counts as a state formula, so it does not force a monitor on its parent.
    if (n == nullptr) return kState;
    auto known = d_memo.find(n);
    if (known != d_memo.end()) {
      *e = known->second.first;
      return known->second.second;
    }
    const int c = walk_node(e);
    // The key is n, the node before rewriting, because *e already holds the copy by now.
    d_memo.emplace(n, std::make_pair(*e, c));
    return c;
  }

  // Returns the class of the node and replaces *e with a copy for operators. Constants and
  // identifiers stay in place. A class with kInput or kNext is passed upwards rather than acted on
  // at once, which is how the monitor ends up on the largest non-temporal formula: in G (i & s)
  // with input i, the whole conjunction is replaced, not just i.
  int walk_node(node_ptr *e)
  {
    node_ptr n = *e;
    const int type = node_get_type(n);
    switch (type) {
      case FAILURE:
      case FALSE:
      case TRUE:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case UWCONST:
      case SWCONST:
      case WSIZEOF:
      case CAST_TOINT: return kState;

      case ATOM:
      case DOT:
      case ARRAY: return identifier(n);

      case CONTEXT:
      case NFUNCTION: {
        // Only the right side is walked; the left side goes into the copy as it is.
        node_ptr r = cdr(n);
        const int c = walk(&r);
        *e = copy(type, car(n), r);
        return c;
      }

      case CONS:
      case CASE:
      case COLON:
      case IFTHENELSE:
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case UNION:
      case SETIN:
      case MOD:
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE:
      case BIT:
      case LSHIFT:
      case RSHIFT:
      case LROTATE:
      case RROTATE:
      case BIT_SELECTION:
      case CONCATENATION:
      case CAST_BOOL:
      case CAST_WORD1:
      case CAST_SIGNED:
      case CAST_UNSIGNED:
      case EXTEND: {
        node_ptr l = car(n), r = cdr(n);
        // The mask drops the state bit: a state operand (1) and an input operand (2) give 3,
        // masked to 2. Two state operands give 0, which is turned back into kState below.
        const int c = (walk(&l) | walk(&r)) & kNeedsMonitor;
        *e = copy(type, l, r);
        return c != 0 ? c : kState;
      }

      case TWODOTS:
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND: {
        node_ptr l = car(n), r = cdr(n);
        const int c = walk(&l);
        const int d = walk(&r);
        int res;
        // One side is temporal and the other needs a monitor. The connective as a whole becomes
        // temporal, so no parent could monitor that side later; it has to be done here. With input
        // i, i & F s becomes a monitor joined to F s.
        if ((c & kNeedsMonitor) != 0 && d == kTemporal) {
          l = monitor(l);
          res = kTemporal;
        }
        else if ((d & kNeedsMonitor) != 0 && c == kTemporal) {
          r = monitor(r);
          res = kTemporal;
        }
        else if (c == d) {
          res = c;
        }
        else if (c == kTemporal || d == kTemporal) {
          res = kTemporal;
        }
        else {
          // Neither side is temporal and the classes differ, so the input and next bits are merged
          // and the decision is left to the parent. State (1) with next (4) gives 4; input (2)
          // with next (4) gives 6.
          res = (c | d) & kNeedsMonitor;
        }
        *e = copy(type, l, r);
        return res;
      }

      case NOT:
      case UMINUS:
      case FLOOR: {
        node_ptr l = car(n);
        const int c = walk(&l);
        *e = copy(type, l, cdr(n));
        return c;
      }

      case S:
      case U:
      case T:
      case V: {
        node_ptr l = car(n), r = cdr(n);
        // A temporal operand is left alone, since 8 does not meet the mask and its own operands
        // were handled during its walk.
        if ((walk(&l) & kNeedsMonitor) != 0) l = monitor(l);
        if ((walk(&r) & kNeedsMonitor) != 0) r = monitor(r);
        *e = copy(type, l, r);
        return kTemporal;
      }

      case X:
      case G:
      case F:
      case Y:
      case Z:
      case H:
      case O: {
        node_ptr l = car(n);
        if ((walk(&l) & kNeedsMonitor) != 0) l = monitor(l);
        *e = copy(type, l, cdr(n));
        return kTemporal;
      }

      // The operand is not walked: whatever it holds, the whole next() has to go into a monitor if
      // it lies under a temporal operator.
      case NEXT: *e = copy(type, car(n), cdr(n)); return kNext;

      case WRESIZE: {
        node_ptr l = car(n);
        const int c = walk(&l);
        *e = copy(type, l, cdr(n));
        return c;
      }

      default: {
        StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER));
        StreamMgr_print_error(streams, "Error: %s:%d:%s: unexpected operator of type %d\n", __FILE__, __LINE__,
                              __func__, type);
        ErrorMgr_tamrix_exit(d_errors, 1);
      }
    }
  }

  // The sub-formula replaced by a fresh monitor (X of it for the next-step
  // method outside invariants).
  node_ptr monitor(node_ptr e)
  {
    // A new name is taken on each call. The memo covers walks, not monitors, so one sub-formula
    // under two different parents gets two monitors.
    node_ptr m = SymbTable_get_fresh_symbol_name(d_st, "__WFF_MONITOR_");
    OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(d_env, ENV_OPTS_HANDLER));
    if (opt_verbose_level_gt(opts, 2)) {
      Logger_ptr logger = LOGGER(TamrixEnv_get_value(d_env, ENV_LOGGER));
      Logger_nlog(logger, MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER)), "%s: Associating %N to %N\n",
                  "_wff_rewrite_create_substitution", m, e);
    }
    d_monitors.emplace_back(m, e);
    // With the next-step method the monitor holds the value of e one step late, so X m gives the
    // value of e at the current step. An invariant body gets plain m instead: the delay is kept,
    // and the initial value of m covers the first state.
    if (d_method == WFF_REWRITE_METHOD_NEXT_STEP && !d_invariant) return NodeMgr_new_node(d_nodes, X, m, nullptr);
    return m;
  }

  // Declares the monitors in creation order and adds their constraints.
  void fill(SymbLayer_ptr layer, FlatHierarchy_ptr fh, bool init_value)
  {
    ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(d_env, ENV_EXPR_MANAGER));
    for (const auto &[m, e] : d_monitors) {
      SymbLayer_declare_state_var(layer, m, SymbType_create(d_env, SYMB_TYPE_BOOLEAN, nullptr));
      FlatHierarchy_add_var(fh, m);
      // Here m records the past: next(m) takes the value of e over the transition being made. The
      // first state has no earlier transition, so m needs an explicit initial value. With
      // init_value true, an invariant m holds in the first state whatever e is.
      if (d_method == WFF_REWRITE_METHOD_NEXT_STEP) {
        FlatHierarchy_add_init(fh, init_value ? m : ExprMgr_not(exprs, m));
        FlatHierarchy_add_trans(fh, ExprMgr_iff(exprs, ExprMgr_next(exprs, m, d_st), e));
      }
      else {
        // In the other method m equals e on the same transition, so no initial value is needed.
        FlatHierarchy_add_trans(fh, ExprMgr_iff(exprs, m, e));
      }
    }
  }

 private:
  node_ptr copy(int type, node_ptr l, node_ptr r) { return NodeMgr_new_node(d_nodes, type, l, r); }

  // Classifies a name; frozen variables and constants count as state. Defines are expected to be
  // expanded before the walk, so a name of another kind is an internal error and ends the program.
  int identifier(node_ptr n)
  {
    if (SymbTable_is_symbol_input_var(d_st, n)) return kInput;
    if (SymbTable_is_symbol_state_var(d_st, n) || SymbTable_is_symbol_frozen_var(d_st, n) ||
        SymbTable_is_symbol_constant(d_st, n))
      return kState;
    Logger_ptr logger = LOGGER(TamrixEnv_get_value(d_env, ENV_LOGGER));
    Logger_log(logger, "%s: ", "_wff_rewrite_input");
    Logger_nlog(logger, MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER)),
                "Internal error: Unknown identifier %N is met during PROP REWRITE\n", n);
    ErrorMgr_tamrix_exit(d_errors, 1);
  }

  TamrixEnv_ptr d_env;
  SymbTable_ptr d_st;
  WffRewriteMethod d_method;
  bool d_invariant;
  NodeMgr_ptr d_nodes;
  ErrorMgr_ptr d_errors;
  // Monitor name and the formula it stands for, in creation order; fill reads it.
  std::vector<std::pair<node_ptr, node_ptr>> d_monitors;
  // From an original node to its rewritten copy and class.
  std::unordered_map<node_ptr, std::pair<node_ptr, int>> d_memo;
};

SymbTable_ptr table_of(TamrixEnv_ptr env) { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }

// The specification type travels in the second half of the pair as an integer node. Callers must
// read it back, because an LTLSPEC can come out as an INVARSPEC.
Pair_ptr result(node_ptr formula, int type) { return Pair_create(formula, NODE_FROM_INT(type)); }

// Only the top node is new; both children are shared with the formula passed in, which must not be
// null.
Pair_ptr fresh_copy(TamrixEnv_ptr env, node_ptr formula, int type)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  return result(NodeMgr_new_node(nodes, node_get_type(formula), car(formula), cdr(formula)), type);
}

// The generalised rewriting with monitors in the layer and the hierarchy.
Pair_ptr generalised(TamrixEnv_ptr env, WffRewriteMethod method, SymbLayer_ptr layer, FlatHierarchy_ptr fh,
                     node_ptr formula, int type, bool init_value)
{
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  node_ptr f = Compile_FlattenSexpExpandDefine(st, formula, nullptr);
  const bool invariant = type == INVARSPEC;
  Rewriter rw(env, st, method, invariant);
  // An invariant holds in every state, so it is wrapped in G for the walk. The body then counts as
  // the operand of a temporal operator: with input i, i & s turns into G m.
  if (invariant) f = NodeMgr_new_node(nodes, G, f, nullptr);
  const int c = rw.walk(&f);
  // The wrapper is taken off again, leaving the rewritten body as the invariant.
  if (invariant) f = car(f);
  // A property without temporal operators is nobody's operand, so the walk leaves it unmonitored
  // and the root is replaced here. An invariant does not reach this, as its G made the class
  // temporal.
  if ((c & kNeedsMonitor) != 0) f = rw.monitor(f);
  rw.fill(layer, fh, init_value);
  return result(f, type);
}

// Expects defines to be expanded already. True when the formula depends on at least one input or
// next-state variable; the dependency set is released before returning.
bool needs_rewriting_flat(SymbTable_ptr st, node_ptr flat)
{
  Set_t deps = Formula_GetDependenciesByType(st, flat, nullptr, DEPENDENCY_STATE_NEXT | DEPENDENCY_INPUT, true);
  const bool needed = !Set_IsEmpty(deps);
  Set_ReleaseSet(deps);
  return needed;
}

bool is_propositional(SymbTable_ptr st, node_ptr f, node_ptr ctx) { return Wff_is_propositional(st, f, ctx, true); }

// Tells which shape the formula has, and so whether it can be checked as an invariant. The flag
// top is true outside any G and decides how AND and IMPLIES are read.
WffInvariantKind invariant_kind(SymbTable_ptr st, node_ptr f, node_ptr ctx, bool top)
{
  if (f == nullptr) return WFF_INVARIANT_OTHER;
  if (is_propositional(st, f, ctx)) return WFF_INVARIANT_PROPOSITIONAL;
  auto prop_or_g = [](WffInvariantKind k) { return k == WFF_INVARIANT_PROPOSITIONAL || k == WFF_INVARIANT_G; };
  switch (node_get_type(f)) {
    case CONTEXT: return invariant_kind(st, cdr(f), car(f), top);
    // Nested G collapses: G G s has the same shape as G s. Below a G the flag top is false.
    case G: return prop_or_g(invariant_kind(st, car(f), ctx, false)) ? WFF_INVARIANT_G : WFF_INVARIANT_OTHER;
    case AND: {
      const WffInvariantKind l = invariant_kind(st, car(f), ctx, top);
      const WffInvariantKind r = invariant_kind(st, cdr(f), ctx, top);
      if (!prop_or_g(l) || !prop_or_g(r)) return WFF_INVARIANT_OTHER;
      // Under an enclosing G a mix is fine, since G (s & G t) says the same as G (s & t). At the
      // top, s & G t constrains s in the first state only, so both sides must be G there.
      if (!top) return WFF_INVARIANT_G;
      return l == WFF_INVARIANT_G && r == WFF_INVARIANT_G ? WFF_INVARIANT_G : WFF_INVARIANT_OTHER;
    }
    case IMPLIES: {
      // An implication under G is accepted only if it is wholly propositional, which the test at
      // the start has already caught.
      if (!top) return WFF_INVARIANT_OTHER;
      const WffInvariantKind l = invariant_kind(st, car(f), ctx, top);
      const WffInvariantKind r = invariant_kind(st, cdr(f), ctx, top);
      if (l == WFF_INVARIANT_PROPOSITIONAL && r == WFF_INVARIANT_PROPOSITIONAL) return WFF_INVARIANT_PROPOSITIONAL;
      if (l == WFF_INVARIANT_PROPOSITIONAL && r == WFF_INVARIANT_G) return WFF_INVARIANT_PROP_IMPLIES_G;
      if (l == WFF_INVARIANT_G && r == WFF_INVARIANT_G) return WFF_INVARIANT_G_IMPLIES_G;
      return WFF_INVARIANT_OTHER;
    }
    default: return WFF_INVARIANT_OTHER;
  }
}

// The antecedent (null when none) and the invariant body of a flattened
// invariant-shaped formula.
std::pair<node_ptr, node_ptr> members(SymbTable_ptr st, ExprMgr_ptr exprs, node_ptr f)
{
  // Handles just the shapes that invariant_kind accepts, so it must be called after that check. A
  // propositional formula is its own body.
  if (is_propositional(st, f, nullptr)) return {nullptr, f};
  switch (node_get_type(f)) {
    case G: return members(st, exprs, car(f));
    case AND: {
      const auto l = members(st, exprs, car(f));
      const auto r = members(st, exprs, cdr(f));
      // The G operators are dropped and the bodies joined: G s & G t gives s & t.
      return {nullptr, ExprMgr_and(exprs, l.second, r.second)};
    }
    // Each side is stripped of its G, so G p -> G q gives the pair p and q. The caller needs the
    // kind to know whether p was under G.
    case IMPLIES: return {members(st, exprs, car(f)).second, members(st, exprs, cdr(f)).second};
    case CONTEXT: error_unreachable_code_msg_at(__FILE__, __LINE__, __func__, "Expression expected to be already flattened");
    default: error_unreachable_code_msg_at(__FILE__, __LINE__, __func__, "Unexpected expression structure");
  }
}

// Turns a property of a suitable shape into an invariant over its body. An antecedent becomes a
// constraint on the model, so the body is checked only on behaviour that satisfies it.
Pair_ptr ltl_to_invariant(TamrixEnv_ptr env, WffRewriteMethod method, SymbLayer_ptr layer, FlatHierarchy_ptr outfh,
                          node_ptr formula, int type, bool init_value, bool negate)
{
  SymbTable_ptr st = FlatHierarchy_get_symb_table(outfh);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  if (type == INVARSPEC) return generalised(env, method, layer, outfh, formula, type, init_value);
  node_ptr flat = Compile_FlattenSexpExpandDefine(st, formula, nullptr);
  const WffInvariantKind kind = invariant_kind(st, flat, nullptr, true);
  // Without a G shape nothing is converted: the formula comes back with its own type, and the
  // layer and hierarchy are untouched.
  if (kind == WFF_INVARIANT_PROPOSITIONAL || kind == WFF_INVARIANT_OTHER) return fresh_copy(env, formula, type);
  auto [p, q] = members(st, exprs, flat);
  // Only the body is negated; the antecedent keeps its sign.
  if (negate) q = ExprMgr_not(exprs, q);
  if (kind == WFF_INVARIANT_G) return generalised(env, method, layer, outfh, q, INVARSPEC, init_value);

  // Constraints are gathered in a separate hierarchy on the same symbol table and merged at the
  // end. The guard destroys it when the function returns.
  FlatHierarchy_ptr h = FlatHierarchy_create(st);
  struct Release {
    FlatHierarchy_ptr h;
    ~Release() { FlatHierarchy_destroy(h); }
  } release{h};
  if (kind == WFF_INVARIANT_PROP_IMPLIES_G) {
    if (needs_rewriting_flat(st, p)) {
      // p must hold in the first transition only: m is true initially and
      // false from the second state on.
      node_ptr m = SymbTable_get_fresh_symbol_name(st, "__WFF_MONITOR_");
      SymbLayer_declare_state_var(layer, m, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
      FlatHierarchy_add_var(h, m);
      FlatHierarchy_add_init(h, m);
      // In the first transition m is true, so p must hold, and next(m) is forced to false. From
      // then on m -> p is true whatever p is.
      FlatHierarchy_add_trans(h, ExprMgr_and(exprs, ExprMgr_not(exprs, ExprMgr_next(exprs, m, st)),
                                             ExprMgr_implies(exprs, m, p)));
    }
    else {
      // A p over current state variables alone can be stated directly on the initial states.
      FlatHierarchy_add_init(h, p);
    }
  }
  else if (needs_rewriting_flat(st, p)) {
    // Here p was under G and has to hold at every step. If it mentions inputs or next values it
    // constrains transitions, otherwise states.
    FlatHierarchy_add_trans(h, p);
  }
  else {
    FlatHierarchy_add_invar(h, p);
  }
  // This must come before the merge, because generalised adds its monitors to h.
  Pair_ptr res = needs_rewriting_flat(st, q) ? generalised(env, method, layer, h, q, INVARSPEC, init_value)
                                             : result(q, INVARSPEC);
  FlatHierarchy_mergeinto(outfh, h);
  return res;
}

}  // namespace

bool Wff_Rewrite_is_rewriting_needed(SymbTable_ptr st, node_ptr formula, node_ptr context)
{
  // Flattening comes first, so that inputs or next() hidden behind defines are seen.
  return needs_rewriting_flat(st, Compile_FlattenSexpExpandDefine(st, formula, context));
}

Pair_ptr Wff_Rewrite_rewrite_formula_generic(TamrixEnv_ptr env, WffRewriteMethod method, WffRewriteKind kind,
                                             SymbLayer_ptr layer, FlatHierarchy_ptr outfh, node_ptr formula,
                                             short int spec_type, bool init_value, bool negate)
{
  if (formula == nullptr) return nullptr;
  switch (spec_type) {
    case SPEC:
    case LTLSPEC:
    case PSLSPEC:
    case INVARSPEC:
    case COMPUTE: break;
    default: error_unreachable_code_msg_at(__FILE__, __LINE__, __func__, "Unrecognized specification type");
  }
  SymbTable_ptr st = FlatHierarchy_get_symb_table(outfh);
  if (st == nullptr) st = table_of(env);
  switch (kind) {
    case WFF_REWRITE_KIND_INPUTS_AND_NEXT:
      // With no inputs or next() the property is only copied, and neither the layer nor the
      // hierarchy changes.
      if (!Wff_Rewrite_is_rewriting_needed(st, formula, nullptr)) return fresh_copy(env, formula, spec_type);
      return generalised(env, method, layer, outfh, formula, spec_type, init_value);
    case WFF_REWRITE_KIND_LTL_TO_INVAR:
      return ltl_to_invariant(env, method, layer, outfh, formula, spec_type, init_value, negate);
    default: error_unreachable_code_msg_at(__FILE__, __LINE__, __func__, "Unrecognized rewriting of expected input property");
  }
}

Pair_ptr Wff_Rewrite_rewrite_formula(TamrixEnv_ptr env, WffRewriteMethod method, WffRewriteKind kind,
                                     SymbLayer_ptr layer, FlatHierarchy_ptr outfh, node_ptr formula,
                                     short int spec_type)
{
  // Defaults: monitors start true and the body is not negated.
  return Wff_Rewrite_rewrite_formula_generic(env, method, kind, layer, outfh, formula, spec_type, true, false);
}
