// Cut sets and prime implicants by parameter synthesis: every failure
// variable f gets a frozen parameter d ("f is disabled", and h "f
// happened" for prime implicants); the region where "the enabled faults
// cannot cause the event" holds, read back through d -> !f and h -> f,
// is the complement of the failure configurations that make the event
// possible. One synthesis run yields the whole set.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/param/param.h"
#include "addons/sa/ft/ft.h"
#include "addons/sa/saInt.h"
#include "addons/sa/utils/saUtils.h"
#include "addons/sa/saLtl.h"
#include "addons/sa/tridex/tridex.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/wffRewrite.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
SymbTable_ptr st_of(TamrixEnv_ptr env) { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }
BddEnc_ptr bdd_of(TamrixEnv_ptr env) { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }

using Bdd = SaBdd;

// The layer name is fixed, so one parameter layer can exist in the symbol table at a time.
// create_param_list checks for it before it declares anything, and ParamLayer removes it at the
// end of a region computation.
const char *const kParamLayer = "_sa_param_layer_";
const char *const kModelClass = "Model Class";

// The parameter layer of one region computation; removed from every
// encoding it was committed to and from the symbol table on every way out,
// so a later run declares it afresh.
struct ParamLayer {
  TamrixEnv_ptr env;
  // Null until create_param_list makes the layer; the destructor tests it, so leaving early
  // removes nothing that was not created.
  SymbLayer_ptr layer = nullptr;
  // Encodings in the order they took the layer. The destructor walks this list backwards, so the
  // Boolean encoding has to be committed before the BDD one.
  std::vector<BaseEnc_ptr> committed;
  // Owned here and passed to the synthesis engine as the set of variables its region is to be
  // expressed over.
  NodeList_ptr params = nullptr;
  std::unordered_map<node_ptr, node_ptr> map;  // d -> !f, h -> f
  explicit ParamLayer(TamrixEnv_ptr e) : env(e) {}
  // A copy would remove the same layer and destroy the same list a second time, so copying is
  // disabled.
  ParamLayer(const ParamLayer &) = delete;
  ParamLayer &operator=(const ParamLayer &) = delete;
  void commit(BaseEnc_ptr enc)
  {
    // The encoding is recorded after its commit, so the list names only encodings whose commit
    // returned.
    BaseEnc_commit_layer(enc, kParamLayer);
    committed.push_back(enc);
  }
  // Last in the order, so that the commit moves nothing.
  void commit_bdd(BddEnc_ptr enc)
  {
    sa_commit_bdd_layer_last(enc, kParamLayer);
    committed.push_back(BASE_ENC(enc));
  }
  ~ParamLayer()
  {
    // Newest encoding first: the BDD encoding reads the Boolean one.
    for (auto it = committed.rbegin(); it != committed.rend(); ++it)
      if (BaseEnc_layer_occurs(*it, kParamLayer)) BaseEnc_remove_layer(*it, kParamLayer);
    // The symbol table gives up the layer last, once no recorded encoding still has the variables
    // declared in it.
    if (layer != nullptr) SymbTable_remove_layer(st_of(env), layer);
    if (params != nullptr) NodeList_destroy(params);
  }
};

// A fresh frozen Boolean parameter per failure (two with happened), in
// failure order.
void create_param_list(TamrixEnv_ptr env, const std::vector<node_ptr> &failures, bool with_happened, ParamLayer *pl,
                       std::vector<std::pair<node_ptr, node_ptr>> *per_failure)
{
  SymbTable_ptr st = st_of(env);
  ExprMgr_ptr e = exprs_of(env);
  // A second layer of the same name would mix the parameters of two computations, so a leftover
  // one is treated as an internal error and not reused.
  if (SymbTable_has_layer(st, kParamLayer)) ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                                                                    "the parameter layer is still in use");
  pl->layer = SymbTable_create_layer(st, kParamLayer, SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, kParamLayer, kModelClass);
  pl->params = NodeList_create();
  for (node_ptr f : failures) {
    // The base name is the same for each failure; the symbol table makes it unique. The link from
    // parameter to failure is therefore kept in the map and in per_failure, never in the name.
    node_ptr d = SymbTable_get_fresh_symbol_name(st, "sa_param_fault_disabled");
    SymbLayer_declare_frozen_var(pl->layer, d, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    NodeList_append(pl->params, d);
    // Reading d as !f turns a statement about disabled faults into one about failure
    // configurations: a region d1 | d2 becomes !f1 | !f2.
    pl->map[d] = ExprMgr_not(e, f);
    // A null h tells parametric_guard that this failure has no second parameter, so it leaves out
    // the h constraints.
    node_ptr h = nullptr;
    if (with_happened) {
      h = SymbTable_get_fresh_symbol_name(st, "sa_param_fault_happened");
      SymbLayer_declare_frozen_var(pl->layer, h, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
      NodeList_append(pl->params, h);
      pl->map[h] = f;
    }
    // Pairs are appended in the order of failures, one for each. parametric_guard matches the two
    // vectors by index, so neither may be reordered or filtered on its own.
    per_failure->emplace_back(d, h);
  }
}

// C -> !E, C the conjunction of f -> !d (G-wrapped for LTL), and with h
// parameters also h -> f and d xor h.
node_ptr parametric_guard(TamrixEnv_ptr env, const std::vector<node_ptr> &failures,
                          const std::vector<std::pair<node_ptr, node_ptr>> &params, bool ltl)
{
  ExprMgr_ptr e = exprs_of(env);
  NodeMgr_ptr nodes = nodes_of(env);
  // Starting from true makes the guard true when there are no failures; the property then says
  // that the event cannot happen at all.
  node_ptr c = ExprMgr_true(e);
  for (size_t i = 0; i < failures.size(); ++i) {
    node_ptr f = failures[i];
    node_ptr d = params[i].first;
    node_ptr h = params[i].second;
    // With d true the failure must stay false; with d false the implication holds trivially and
    // the failure is free to occur or not. Turning a d from true to false can thus only weaken
    // this part of the guard.
    node_ptr k = ExprMgr_implies(e, f, ExprMgr_not(e, d));
    // An LTL formula is evaluated at the start of a path, so without G the constraint would bind
    // the first state alone and a disabled fault could still occur later.
    if (ltl) k = NodeMgr_find_node(nodes, G, k, nullptr);
    c = ExprMgr_and(e, c, k);
    // With both parameters a failure is pinned, not merely permitted: d=0, h=1 forces f true and
    // d=1, h=0 forces f false. This lets a prime implicant contain a negated failure. Where d
    // equals h the xor makes the guard false and the property holds trivially, but such points
    // vanish on mapping back, since !f and f always differ.
    if (h != nullptr) {
      c = ExprMgr_and(e, c, ExprMgr_implies(e, h, f));
      c = ExprMgr_and(e, c, ExprMgr_xor(e, d, h));
    }
  }
  return c;
}

// Example: for failures f1 and f2 and the event f1 & f2, in a model where both can be true
// together, the property can be violated only with d1 and d2 both false. The region is d1 | d2,
// which maps to !f1 | !f2, and its complement f1 & f2 is the cut set.
node_ptr parametric_expr(TamrixEnv_ptr env, node_ptr event, const std::vector<node_ptr> &failures,
                         const std::vector<std::pair<node_ptr, node_ptr>> &params, bool ltl)
{
  ExprMgr_ptr e = exprs_of(env);
  return ExprMgr_implies(e, parametric_guard(env, failures, params, ltl), ExprMgr_not(e, event));
}

// The region over parameters rewritten over failure variables; iterative
// (regions of many clauses are deep OR/AND chains).
node_ptr param_region_to_hvar(TamrixEnv_ptr env, node_ptr region, const std::unordered_map<node_ptr, node_ptr> &map)
{
  NodeMgr_ptr nodes = nodes_of(env);
  // Results by node, so that a subexpression shared by several parents is rewritten once. A node
  // may be on the stack more than once; later entries find it here and are skipped.
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> stack{{region, false}};
  auto leafish = [&](node_ptr n) {
    if (n == nullptr) return true;
    const int t = node_get_type(n);
    // DOT, ARRAY and BIT nodes have children but are names, so they are looked up whole in the map
    // and not taken apart. A leaf that is no parameter, such as a constant, maps to itself.
    return t == DOT || t == ATOM || t == NUMBER || t == TRUE || t == FALSE || t == ARRAY || t == BIT;
  };
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (done.count(n) != 0) continue;
    if (leafish(n)) {
      auto it = map.find(n);
      done[n] = it != map.end() ? it->second : n;
      continue;
    }
    if (!expanded) {
      // The node goes back under its children, flagged as expanded, so both children are in done
      // by the time it is popped again.
      stack.push_back({n, true});
      if (car(n) != nullptr && done.count(car(n)) == 0) stack.push_back({car(n), false});
      if (cdr(n) != nullptr && done.count(cdr(n)) == 0) stack.push_back({cdr(n), false});
      continue;
    }
    // A missing child stays null, which keeps the shape of unary operators such as NOT.
    node_ptr l = car(n) != nullptr ? done[car(n)] : nullptr;
    node_ptr r = cdr(n) != nullptr ? done[cdr(n)] : nullptr;
    done[n] = NodeMgr_find_node(nodes, node_get_type(n), l, r);
  }
  return done[region];
}

// The failure configurations under which the event is possible (a new
// reference); null after a printed error.
// A Boolean combination of leaves as a BDD by the DD operations, each leaf
// by the encoder. Regions are long chains of conjunctions: the encoder's
// own evaluation kept every prefix of the chain in its cache, and filing
// them with their dependencies when the parameter layer went cost time
// quadratic in the regions. A node's BDD is released once its last parent
// has read it.
bdd_ptr boolean_expr_to_bdd(BddEnc_ptr enc, node_ptr expr)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // Only these three operators are evaluated here. Any other node, including further Boolean
  // operators, counts as a leaf and goes to the encoder whole.
  auto is_op = [](node_ptr n) {
    const int t = node_get_type(n);
    return t == AND || t == OR || t == NOT;
  };
  auto kids = [](node_ptr n, node_ptr out[2]) {
    out[0] = car(n);
    out[1] = node_get_type(n) == NOT ? nullptr : cdr(n);
  };
  // Counts the edges into each node, not its distinct parents: in x & x the node x gets 2, and
  // both reads must be counted off before its BDD is freed. The root starts at 0 and is no node's
  // child, so it is never freed by the counting.
  std::unordered_map<node_ptr, int> parents;
  std::vector<node_ptr> todo{expr};
  parents[expr] = 0;
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (!is_op(n)) continue;
    node_ptr k[2];
    kids(n, k);
    for (node_ptr c : k) {
      if (c == nullptr) continue;
      // emplace succeeds only on the first meeting, so each node's children are walked once
      // although every edge is counted.
      if (parents.emplace(c, 0).second) todo.push_back(c);
      ++parents[c];
    }
  }
  std::unordered_map<node_ptr, bdd_ptr> done;
  // The map owns one reference per entry. On leaving, this frees what the counting has not:
  // normally the root, or all partial results if evaluation is cut short.
  struct Release {
    DDMgr_ptr dd;
    std::unordered_map<node_ptr, bdd_ptr> &m;
    ~Release()
    {
      for (auto &kv : m) bdd_free(dd, kv.second);
    }
  } release{dd, done};
  std::vector<std::pair<node_ptr, bool>> stack{{expr, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    // A stale second entry cannot find its BDD already released: whichever parent pushed the entry
    // has not read the node yet, so the count is still above zero.
    if (done.count(n) != 0) continue;
    if (!is_op(n)) {
      done[n] = BddEnc_expr_to_bdd(enc, n, nullptr);
      continue;
    }
    node_ptr k[2];
    kids(n, k);
    if (!expanded) {
      stack.push_back({n, true});
      for (node_ptr c : k)
        if (c != nullptr && done.count(c) == 0) stack.push_back({c, false});
      continue;
    }
    const int t = node_get_type(n);
    bdd_ptr a = done.at(k[0]);
    // The operands stay owned by the map and the result is a new reference, stored in the map
    // below. The second operand is fetched only for AND and OR, since kids gives null there for
    // NOT.
    bdd_ptr r = t == NOT ? bdd_not(dd, a) : t == AND ? bdd_and(dd, a, done.at(k[1])) : bdd_or(dd, a, done.at(k[1]));
    done[n] = r;
    // An operand is released as soon as its count reaches zero. In a long conjunction this keeps a
    // few BDDs alive at once and not one for every prefix.
    for (node_ptr c : k) {
      if (c == nullptr || --parents[c] != 0) continue;
      auto it = done.find(c);
      bdd_free(dd, it->second);
      done.erase(it);
    }
  }
  // The caller gets its own reference, because the map's one is freed by release on return.
  return bdd_dup(done.at(expr));
}

bdd_ptr compute_param_region(TamrixEnv_ptr env, Prop_ptr prop, node_ptr event, const std::vector<node_ptr> &failures,
                             bool with_happened, int limit, bool smt)
{
  StreamMgr_ptr streams = streams_of(env);
  BddEnc_ptr enc = bdd_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  const bool ltl = Prop_get_type(prop) == Prop_Ltl;
  if (ltl && Zolv_get_zolv_encoding(env) == nullptr) {
    // The k-liveness completion runs on the global SMT encoding.
    StreamMgr_print_error(streams, "Error: LTL events need the SMT model: run go_zolv first\n");
    return nullptr;
  }
  // Declared before the property built over its parameters: locals are destroyed in reverse order,
  // so that property goes first and the layer after it.
  ParamLayer pl(env);
  std::vector<std::pair<node_ptr, node_ptr>> per_failure;
  create_param_list(env, failures, with_happened, &pl, &per_failure);
  // The Boolean encoding must know the layer before the BDD encoding, which reads it. The SMT
  // encoding takes it too when the run is SMT or LTL and such an encoding exists.
  pl.commit(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))));
  pl.commit_bdd(enc);
  if ((smt || ltl) && TamrixEnv_has_value(env, ENV_ZOLV_ENCODER))
    pl.commit(BASE_ENC(TamrixEnv_get_value(env, ENV_ZOLV_ENCODER)));

  Prop_ptr param = Prop_create_partial(env, parametric_expr(env, event, failures, per_failure, ltl), Prop_get_type(prop));
  struct PropRelease {
    Prop_ptr p;
    ~PropRelease() { Prop_destroy(p); }
  } release{param};
  // The parametric property runs on the same machines as the original one; only its formula
  // differs. Callers therefore give the original its machines first.
  Prop_set_scalar_sexp_fsm(param, Prop_get_scalar_sexp_fsm(prop));
  Prop_set_bool_sexp_fsm(param, Prop_get_bool_sexp_fsm(prop));

  int32_t bound = 0;
  const ParamMethod m = sa_param_method(ltl, smt, limit, &bound);
  node_ptr region = Param_compute_region(env, param, pl.params, m, bound);
  if (region == nullptr) {
    StreamMgr_print_error(streams, "Error: parameter synthesis gave no region\n");
    return nullptr;
  }
  // After this step the expression speaks of failure variables alone, so nothing the caller
  // receives depends on the parameters that pl is about to remove.
  node_ptr mapped = param_region_to_hvar(env, region, pl.map);
  Bdd r(dd, boolean_expr_to_bdd(enc, mapped));
  // The region holds the configurations where the event is impossible; its negation, a new
  // reference owned by the caller, holds those where it is possible.
  return bdd_not(dd, r.f);
}

// The event as a flattened expression, or null (after a message) when it
// reads inputs or next values: the invariant the parameters are
// synthesised for is over states only.
node_ptr state_event(TamrixEnv_ptr env, Prop_ptr property)
{
  SymbTable_ptr st = st_of(env);
  node_ptr tle = Compile_FlattenSexp(st, Prop_get_expr_core(property), nullptr);
  // The expression is flattened first, so that inputs or next values hidden behind defines are
  // seen by the test.
  if (Wff_Rewrite_is_rewriting_needed(st, tle, nullptr)) {
    StreamMgr_print_error(streams_of(env),
                          "Error: the parametric engines take events over state variables only (no input, no next)\n");
    return nullptr;
  }
  return tle;
}

// The machines of the environment on the property when it has none.
void give_machines(TamrixEnv_ptr env, Prop_ptr property)
{
  // Both machines are needed; if either is missing, the environment's are set.
  if (Prop_get_scalar_sexp_fsm(property) == nullptr || Prop_get_bool_sexp_fsm(property) == nullptr)
    Prop_set_environment_fsms(env, property);
}

// Holds the failure variables with the two BDDs ComputeVariableListBdd returns for them, and frees
// those BDDs on every return path of the commands' work functions.
struct FailureVars {
  DDMgr_ptr dd;
  std::vector<node_ptr> list;
  bdd_ptr cube = nullptr;
  bdd_ptr other = nullptr;
  explicit FailureVars(DDMgr_ptr d) : dd(d) {}
  FailureVars(const FailureVars &) = delete;
  FailureVars &operator=(const FailureVars &) = delete;
  ~FailureVars()
  {
    if (cube != nullptr) bdd_free(dd, cube);
    if (other != nullptr) bdd_free(dd, other);
  }
};

void failure_vars(TamrixEnv_ptr env, FailureVars *fv)
{
  ComputeVariableListBdd(env, bdd_of(env), is_failure_var, &fv->list, &fv->cube, &fv->other);
  // No failures is only a warning: the guard is then plain true and the run still tells whether
  // the event can happen by itself.
  if (fv->list.empty()) StreamMgr_print_error(streams_of(env), "\nWarning: no failure variables in current model\n");
}

}  // namespace

ParamMethod sa_param_method(bool ltl, bool smt, int limit, int32_t *bound)
{
  *bound = limit > 0 ? limit : 0;
  // LTL takes precedence over smt: ltl and smt both true with limit 2 give engine 3 and bound 2. A
  // limit of zero or less gives bound 0.
  return ParamMethod{ltl ? 3 : (smt ? 1 : 0), true, true, true};
}

int ComputeFaultTreeParam(TamrixEnv_ptr env, Prop_ptr property, bool gen_tree, bool ordered, bool print_traces,
                          int max_failures, const std::string &prefix, bool smt, ft_ptr *tree)
{
  BddEnc_ptr enc = bdd_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  give_machines(env, property);
  // An LTL event goes to the LTL engine, which rewrites inputs and next
  // values itself.
  node_ptr tle = Prop_get_type(property) == Prop_Ltl
                     ? Compile_FlattenSexp(st_of(env), Prop_get_expr_core(property), nullptr)
                     : state_event(env, property);
  if (tle == nullptr) return 1;
  FailureVars fv(dd);
  failure_vars(env, &fv);
  // Without h parameters, a failure that is true in the result means "allowed to occur". If f1
  // alone can cause the event, the configuration with f1 and f2 is in the set as well.
  Bdd set(dd, compute_param_region(env, property, tle, fv.list, false, max_failures, smt));
  if (set.f == nullptr) return 1;
  // The engine's limit keeps the small cut sets; the listing drops the
  // larger configurations as the BDD route does.
  if (max_failures > 0) set.reset(sa_bound_failures(enc, set.f, fv.list, max_failures));
  // An LTL event's witness is a lasso of the event, not a state to reach.
  const int kind = !print_traces ? 0 : Prop_get_type(property) == Prop_Ltl ? 7 : (smt ? 3 : 1);
  // The witness kind is 0 without traces. With them an LTL event gives 7 whatever smt says; a
  // state event gives 3 with SMT and 1 without.
  return sa_ft_present_cut_sets(env, enc, tle, set.f, fv.list, fv.cube, kind, prefix,
                                nullptr, gen_tree, ordered, nullptr, tree);
}

node_ptr ComputeFaultsDeps_DPARAM(TamrixEnv_ptr env, node_ptr ltl, int bound, SymbTable_ptr st, bool klive,
                                  SaFailureTest test)
{
  (void)bound;
  (void)st;
  ExprMgr_ptr e = exprs_of(env);
  BddEnc_ptr enc = bdd_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  if (Zolv_get_zolv_encoding(env) == nullptr)
    ErrorMgr_rpterr(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                    "the fault dependencies by parameter synthesis need the SMT model: run go_zolv first");
  sa_deps_check_typed(env, ltl);
  std::vector<node_ptr> all, failures;
  get_failure_variables(env, ltl, &all, test);
  // A failure listed twice would get two unrelated disabling parameters. The first occurrence is
  // kept, so f1, f2, f1 becomes f1, f2.
  for (node_ptr v : all) {
    bool seen = false;
    for (node_ptr w : failures) seen = seen || w == v;
    if (!seen) failures.push_back(v);
  }
  // Kept outside the block below, whose end removes the parameter layer. Only this expression over
  // failures leaves it, and its BDD is built after the parameters are gone.
  node_ptr mapped = nullptr;
  {
    ParamLayer pl(env);
    std::vector<std::pair<node_ptr, node_ptr>> per_failure;
    create_param_list(env, failures, false, &pl, &per_failure);
    pl.commit(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))));
    pl.commit_bdd(enc);
    if (TamrixEnv_has_value(env, ENV_ZOLV_ENCODER)) pl.commit(BASE_ENC(TamrixEnv_get_value(env, ENV_ZOLV_ENCODER)));
    // (G F C) -> !q: a witness must visit infinitely often a state where
    // every disabled fault is off, the state a cut set is read from.
    NodeMgr_ptr nodes = nodes_of(env);
    // The guard is built without G even though the property is LTL, because here it must be a
    // condition on single states for G F to range over.
    node_ptr c = parametric_guard(env, failures, per_failure, false);
    node_ptr gf = NodeMgr_find_node(nodes, G, NodeMgr_find_node(nodes, F, c, nullptr), nullptr);
    Prop_ptr param = Prop_create_partial(env, ExprMgr_implies(e, gf, ExprMgr_not(e, ltl)), Prop_Ltl);
    struct PropRelease {
      Prop_ptr p;
      ~PropRelease() { Prop_destroy(p); }
    } release{param};
    Prop_set_environment_fsms(env, param);
    node_ptr region = Param_compute_region(env, param, pl.params, ParamMethod{klive ? 3 : 2, true, true, true}, 0);
    if (region == nullptr)
      ErrorMgr_rpterr(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), "parameter synthesis gave no region");
    mapped = param_region_to_hvar(env, region, pl.map);
  }
  Bdd r(dd, boolean_expr_to_bdd(enc, mapped));
  // The constant cases are answered directly: an empty region means every configuration allows the
  // behaviour, a full one that none does.
  if (bdd_is_false(dd, r.f)) return ExprMgr_true(e);
  if (bdd_is_true(dd, r.f)) return ExprMgr_false(e);
  Bdd possible(dd, bdd_not(dd, r.f));
  node_ptr result = ExprMgr_false(e);
  // The result is the disjunction of the primes: for f1 | (f2 & f3) the loop joins f1 and f2 & f3
  // onto the initial false. Each fetched cube is freed once converted, and the array on its own
  // afterwards.
  array_t *primes = bdd_compute_primes(dd, possible.f);
  const int n = primes != nullptr ? array_size(primes) : 0;
  for (int i = 0; i < n; ++i) {
    bdd_ptr cube = array_fetch(bdd_ptr, primes, i);
    result = ExprMgr_or(e, result, BddEnc_bdd_to_expr(enc, cube));
    bdd_free(dd, cube);
  }
  if (primes != nullptr) array_free(primes);
  return result;
}

int ComputePrimeImplicantsParam(TamrixEnv_ptr env, Prop_ptr property, bool gen_tree, bool print_traces,
                                const std::string &prefix, bool smt, ft_ptr *tree)
{
  StreamMgr_ptr streams = streams_of(env);
  BddEnc_ptr enc = bdd_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  give_machines(env, property);
  node_ptr tle = state_event(env, property);
  if (tle == nullptr) return 1;
  FailureVars fv(dd);
  failure_vars(env, &fv);
  // The h parameters are requested, so failures may also appear negated in the result. The limit
  // is 0, as this analysis has no bound on the number of failures.
  Bdd set(dd, compute_param_region(env, property, tle, fv.list, true, 0, smt));
  if (set.f == nullptr) return 1;
  StreamMgr_print_output(streams, "\nComputing prime implicants ... ");
  StreamMgr_flush_streams(streams);
  int cubes = 0;
  Set_t primes = build_primes_set(env, enc, set.f, fv.list, &cubes);
  StreamMgr_print_output(streams, "done! [#%d add cubes]\n", cubes);
  StreamMgr_print_output(streams, "\nBuilding primes set ... done! [#%d implicants]\n",
                         static_cast<int>(Set_GiveCardinality(primes)));
  StreamMgr_print_output(streams, "\nCalling simplification procedure ... ");
  Set_t simple = simplify_implicant_set(primes);
  // simplify_implicant_set yields a set of its own, so the unsimplified one can go now; the
  // simplified one lives until return, through printing and tree building.
  Set_ReleaseSet(primes);
  StreamMgr_print_output(streams, "done! [#%d implicants]\n", static_cast<int>(Set_GiveCardinality(simple)));
  struct SetRelease {
    Set_t s;
    ~SetRelease() { Set_ReleaseSet(s); }
  } release{simple};
  std::vector<int> stats(1001, 0);
  // This call has to precede print_pi_order, which takes the same stats vector. A non-zero result
  // ends the run before the statistics and the tree.
  const int r = print_prime_implicants(env, tle, simple, print_traces ? (smt ? 3 : 1) : 0, prefix, stats);
  if (r != 0) return r;
  print_pi_order(env, stats);
  // The tree is written only when requested and after printing succeeded; otherwise the caller's
  // pointer is left as it was.
  if (gen_tree) *tree = PrimesSet2FaultTree(env, simple, tle);
  return 0;
}

namespace {

int usage_param(TamrixEnv_ptr env, bool primes)
{
  std::vector<const char *> lines{
      primes ? "usage: %s [-h] [-m| -o file] [-t [-Q]] [-e] [-p [-S]] [-x \"prefix_string\"] [-i] [-n index | -P name | "
               "\"next-expr\"]\n"
             : "usage: %s [-h] [-m| -o file] [-t [-Q]] [-e] [-p [-S]] [-N NR_FAIL] [-x \"prefix_string\"] [-i] [-n index | "
               "-P name | \"next-expr\"]\n",
      "@h", "@m", "@o", "   -t \t\tGenerates fault tree\n", "@Q", "@e", "@p", "@S"};
  // Listed for cut sets only, in step with the command frame, which accepts -N only when primes is
  // false.
  if (!primes) lines.push_back("   -N NR_FAIL \tlimit number of possible failures to NR_FAIL\n");
  for (const char *l : {"@x", "   -i \t\tForces the use of SMT for finite models\n", "@tle"}) lines.push_back(l);
  return sa_print_help(env, primes ? "compute_prime_implicants_param" : "compute_fault_tree_param", lines);
}

// The polarity differs by source: a property given by -n or -P describes good behaviour and its
// negation is the event, while an expression on the command line is the event itself.
int usage_param_klive(TamrixEnv_ptr env)
{
  return sa_print_help(
      env, "compute_fault_tree_param_klive",
      {"usage: %s [-h] [-m| -o file] [-t [-Q]] [-e] [-p [-S]] [-N NR_FAIL] [-x \"prefix_string\"] [-i] [-n index | -P name "
       "| \"ltl-expr\"]\n",
       "@h", "@m", "@o", "   -t \t\tGenerates fault tree\n", "@Q", "@e", "@p", "@S", "@x",
       "   -i \t\tForces the use of SMT for finite models\n", "   -n index \tUse given ltl property as !TLE\n",
       "   -P name \tUse given ltl property (from name) as !TLE\n", "   ltl-expr \tUse given expression as TLE \n\n",
       "   Options -n, -P and \"ltl-expr\" are mutually exclusive.\n",
       "   Also notice that -n and -P take a property which is supposed to\n",
       "   hold in the nominal model, i.e. that describes a good behaviour\n",
       "   (\"the airplane can always fly\"). Instead the expression in \"ltl-expr\"\n",
       "   represents a bad condition.\n"});
}

// The frame of the three commands; klive keeps LTL events LTL.
int do_compute_fault_tree_param_frame(bool primes, bool klive, TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  SaFrame frame;
  // The -d switch is accepted here so that it can be refused below with a message of its own.
  // klive decides whether the trailing expression is read as LTL or as a next-expression.
  frame.switches = SA_SW_TREE | SA_SW_E | SA_SW_M | SA_SW_P | SA_SW_Q | SA_SW_S | SA_SW_O | SA_SW_X | SA_SW_NPROP |
                   SA_SW_PNAME | SA_SW_I | SA_SW_D | (klive ? SA_LTL_EXPR : SA_NEXT_EXPR);
  if (!primes) frame.switches |= SA_SW_N;
  frame.usage = [&] { return klive ? usage_param_klive(env) : usage_param(env, primes); };
  if (!frame.open(env, argc, argv)) return frame.status;
  SaCmdOptions &o = frame.o;
  if (o.dynamic) {
    StreamMgr_print_error(streams, "Error: the parametric engines build static trees only (no -d)\n");
    return 1;
  }
  // The LTL engine always works on the SMT model.
  if (CheckModelBuilt(env, o.force_smt || klive ? 2 : 1, true, true, false, false) != 0) return 1;
  SaRedirect redirect{env};
  if (!redirect.open(o)) {
    StreamMgr_print_error(streams, "Error while setting output stream\n");
    return 1;
  }
  bool smt = o.force_smt;
  BddEnc_ptr enc = bdd_of(env);
  // A model with infinite-precision variables switches to SMT without being asked, since such
  // variables have no finite BDD encoding.
  if (!smt && SymbTable_contains_infinite_precision_variables(BaseEnc_get_symb_table(BASE_ENC(enc)))) smt = true;
  // The lambda is run per event and captures the options and smt by reference; they are locals of
  // this function and outlive the call. Its last parameter is unnamed because these engines hand
  // back no BDD.
  return sa_cmd_run_events(env, o, frame.given, !klive, SaEventFsms::all,
                           klive ? "ComputeFaultTreeParamKlive" : "ComputeFaultTree",
                           [&](Prop_ptr event, const std::string &prefix, ft_ptr *tree, bdd_ptr *) {
                             return primes ? ComputePrimeImplicantsParam(env, event, o.gen_tree, o.print_traces,
                                                                         prefix, smt, tree)
                                           : ComputeFaultTreeParam(env, event, o.gen_tree, o.ordered, o.print_traces,
                                                                   o.max_failures, prefix, smt, tree);
                           });
}

}  // namespace

int CommandComputeFaultTreeParam(TamrixEnv_ptr env, int argc, char **argv)
{
  return do_compute_fault_tree_param_frame(false, false, env, argc, argv);
}

int CommandComputePrimeImplicantsParam(TamrixEnv_ptr env, int argc, char **argv)
{
  return do_compute_fault_tree_param_frame(true, false, env, argc, argv);
}

// The only entry that sets klive, and so the one that accepts LTL expressions and leaves events in
// LTL.
int CommandComputeFaultTreeParamKlive(TamrixEnv_ptr env, int argc, char **argv)
{
  return do_compute_fault_tree_param_frame(false, true, env, argc, argv);
}
