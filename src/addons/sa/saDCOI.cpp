// The dynamic cone of influence: the failure configurations of a top-level
// event by a backward search from the event that takes in the model's
// variables only as the search reaches them. The future monitors carry
// the failures met on the way back to the initial states, where they are
// read off and renamed to the history monitors the rest of the package
// works with, so that the result is the configuration set of the forward
// evaluation.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "addons/sa/saInt.h"
#include "addons/sa/tridex/tridex.h"
#include "addons/sa/utils/saUtils.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileCone.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

namespace {

using Bdd = SaBdd;

struct SetHolder {
  Set_t s;
  explicit SetHolder(Set_t x) : s(x) {}
  SetHolder(const SetHolder &) = delete;
  SetHolder &operator=(const SetHolder &) = delete;
  ~SetHolder() { Set_ReleaseSet(s); }
};

// The model variables of the flat hierarchy and what each one reads in one
// step, computed once per evaluation.
class ConeSteps {
 public:
  ConeSteps(TamrixEnv_ptr env, SymbTable_ptr st, FlatHierarchy_ptr fh) : d_st(st), d_fh(fh)
  {
    d_nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    Set_t vars = FlatHierarchy_get_vars(fh);
    SET_FOREACH(vars, it)
    {
      node_ptr v = Set_GetMember(vars, it);
      d_model.insert(v);
    }
    // Constraints restrict what they read: a variable with constraints of
    // its own joins the cone as soon as what it reads is in it.
    for (node_ptr v : d_model) {
      bool constrained = false;
      const std::vector<node_ptr> &deps = step(v, &constrained);
      if (constrained) d_constrained.emplace_back(v, &deps);
    }
  }

  bool is_model_var(node_ptr v) const { return d_model.count(v) != 0; }

  // The model variables an expression reads (current, next, input, frozen).
  void add_expr(node_ptr e, std::unordered_set<node_ptr> *out) const
  {
    if (e == nullptr) return;
    SetHolder d(Formula_GetDependenciesByType(d_st, e, nullptr, DEPENDENCY_ALL_VARS, false));
    SET_FOREACH(d.s, it)
    {
      node_ptr v = Set_GetMember(d.s, it);
      if (is_model_var(v)) out->insert(v);
    }
  }

  // The variables the assignments and constraints of v read.
  const std::vector<node_ptr> &step(node_ptr v, bool *constrained = nullptr)
  {
    compute(v, constrained);
    return d_steps[v];
  }

  // The variables whose next values the transitions of v read: a machine
  // holding v needs their transitions too, or its backward image would
  // take their next values as free.
  const std::vector<node_ptr> &next_step(node_ptr v)
  {
    compute(v, nullptr);
    return d_nexts[v];
  }

  // set closed under next_step, the members not in cone.
  void close_next(std::vector<node_ptr> *set, const std::unordered_set<node_ptr> &cone)
  {
    std::unordered_set<node_ptr> in(set->begin(), set->end());
    for (size_t i = 0; i < set->size(); ++i)
      for (node_ptr w : next_step((*set)[i]))
        if (cone.count(w) == 0 && in.insert(w).second) set->push_back(w);
  }

  // The variables to add to the cone so that the transitions of the newest
  // members are complete: what they read, and the constrained variables
  // that read the cone.
  std::vector<node_ptr> widen(const std::vector<node_ptr> &newest, const std::unordered_set<node_ptr> &cone)
  {
    std::unordered_set<node_ptr> out;
    for (node_ptr v : newest)
      for (node_ptr w : step(v))
        if (cone.count(w) == 0) out.insert(w);
    for (const auto &c : d_constrained) {
      if (cone.count(c.first) != 0 || out.count(c.first) != 0) continue;
      for (node_ptr w : *c.second)
        if (cone.count(w) != 0) {
          out.insert(c.first);
          break;
        }
    }
    std::vector<node_ptr> r(out.begin(), out.end());
    close_next(&r, cone);
    return r;
  }

 private:
  SymbTable_ptr d_st;
  FlatHierarchy_ptr d_fh;
  NodeMgr_ptr d_nodes;
  std::unordered_set<node_ptr> d_model;
  std::unordered_map<node_ptr, std::vector<node_ptr>> d_steps, d_nexts;

  void compute(node_ptr v, bool *constrained)
  {
    if (d_steps.count(v) != 0 && constrained == nullptr) return;
    std::unordered_set<node_ptr> out, nexts;
    node_ptr keys[] = {v, NodeMgr_find_node(d_nodes, SMALLINIT, v, nullptr), NodeMgr_find_node(d_nodes, NEXT, v, nullptr)};
    for (node_ptr key : keys) {
      node_ptr cons = FlatHierarchy_lookup_constrains(d_fh, key);
      if (cons != nullptr && constrained != nullptr) *constrained = true;
      for (node_ptr e : {FlatHierarchy_lookup_assign(d_fh, key), cons}) {
        add_expr(e, &out);
        if (e == nullptr) continue;
        SetHolder n(Formula_GetDependenciesByType(d_st, e, nullptr, DEPENDENCY_STATE_NEXT, false));
        SET_FOREACH(n.s, it)
        {
          node_ptr w = Set_GetMember(n.s, it);
          if (is_model_var(w)) nexts.insert(w);
        }
      }
    }
    // next(v) := e reads next of nothing by itself.
    out.erase(v);
    nexts.erase(v);
    d_steps[v].assign(out.begin(), out.end());
    d_nexts[v].assign(nexts.begin(), nexts.end());
  }
  std::vector<std::pair<node_ptr, const std::vector<node_ptr> *>> d_constrained;
};

// The BDD machine of the model restricted to vars (the caller destroys it).
BddFsm_ptr restricted_fsm(TamrixEnv_ptr env, FlatHierarchy_ptr fh, BddEnc_ptr enc, const std::vector<node_ptr> &vars)
{
  FsmBuilder_ptr builder = FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Set_t set = Set_MakeEmpty();
  for (node_ptr v : vars) set = Set_AddMember(set, v);
  SetHolder hold(set);
  SexpFsm_ptr sexp = FsmBuilder_create_scalar_sexp_fsm(builder, fh, set);
  BddFsm_ptr r = FsmBuilder_create_bdd_fsm(builder, enc, sexp, static_cast<TransType>(get_partition_method(opts)));
  SexpFsm_destroy(sexp);
  return r;
}

void log_set(TamrixEnv_ptr env, const char *title, const std::vector<node_ptr> &vars)
{
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  Logger_log(logger, title, static_cast<int>(vars.size()));
  for (size_t i = 0; i < vars.size(); ++i) Logger_nlog(logger, printer, i == 0 ? "%N" : ", %N", vars[i]);
  Logger_log(logger, "\n");
}

}  // namespace

bdd_ptr EvaluateSpecDCOI(TamrixEnv_ptr env, node_ptr tle, const std::vector<node_ptr> &failures, bool layered,
                         bdd_ptr start, bool prune, FlatHierarchy_ptr hierarchy)
{
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  if (hierarchy == nullptr && !TamrixEnv_has_value(env, ENV_FLAT_HIERARCHY)) {
    StreamMgr_print_error(streams, "\nError: the flat model is not built\n");
    return nullptr;
  }
  FlatHierarchy_ptr fh = hierarchy != nullptr ? hierarchy : FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  const TridexTaskInfo *task = SA_task_info(env);
  const std::vector<TridexFutureMonitor> &future = TRIDEX_future_monitors();

  // Each history failure variable with the future monitor of its failure mode.
  std::vector<const TridexFutureMonitor *> pair;
  for (node_ptr h : failures) {
    const std::string name = sa_print_node(env, h);
    const char *fm = TRIDEX_get_name_from_history(task, name);
    const TridexFutureMonitor *m = nullptr;
    for (const auto &f : future)
      if (fm != nullptr && f.fm == fm) m = &f;
    if (m == nullptr) {
      StreamMgr_print_error(streams, "\nError: no future monitor for the failure variable %s\n", name.c_str());
      return nullptr;
    }
    pair.push_back(m);
  }

  // The event with the monitors' values at its state: the failure now (none
  // for a failure over inputs, whose input leads nowhere).
  node_ptr target = tle;
  for (const TridexFutureMonitor *m : pair)
    target = ExprMgr_and(exprs, target, m->input_dep ? ExprMgr_not(exprs, m->var) : ExprMgr_iff(exprs, m->var, m->failure));

  ConeSteps steps(env, st, fh);
  {
    // Variables of other machines (a property rewriter's monitors, the
    // failure monitors) have no transitions the search could take in.
    SetHolder d(Formula_GetDependenciesByType(st, tle, nullptr, DEPENDENCY_ALL_VARS, false));
    SET_FOREACH(d.s, it)
    {
      node_ptr v = Set_GetMember(d.s, it);
      if (steps.is_model_var(v)) continue;
      std::string name;
      my_sprint_node(env, name, 1024, v);
      StreamMgr_print_error(streams, "\nError: with sa_ft_dcoi the top-level event reads only model variables, not %s\n",
                            name.c_str());
      return nullptr;
    }
  }
  std::unordered_set<node_ptr> cone;
  steps.add_expr(target, &cone);
  steps.add_expr(FlatHierarchy_get_invar(fh), &cone);
  {
    // Fairness constraints with their whole cones.
    std::unordered_set<node_ptr> fair;
    for (node_ptr l : {FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh)})
      for (node_ptr it = l; it != nullptr; it = cdr(it)) steps.add_expr(car(it), &fair);
    if (!fair.empty()) {
      Set_t seed = Set_MakeEmpty();
      for (node_ptr v : fair) seed = Set_AddMember(seed, v);
      SetHolder hs(seed);
      SetHolder closed(ComputeCOI(st, fh, seed));
      SET_FOREACH(closed.s, it)
      {
        node_ptr v = Set_GetMember(closed.s, it);
        if (steps.is_model_var(v)) cone.insert(v);
      }
    }
  }
  std::vector<node_ptr> newest(cone.begin(), cone.end());
  {
    std::vector<node_ptr> more;
    for (node_ptr v : newest)
      for (node_ptr w : steps.next_step(v))
        if (cone.count(w) == 0) more.push_back(w);
    steps.close_next(&more, cone);
    for (node_ptr w : more)
      if (cone.insert(w).second) newest.push_back(w);
  }
  if (opt_verbose_level_gt(opts, 3)) log_set(env, "initial dependencies for dcoi (%d elements): ", newest);

  // The monitors' transitions: (next(v) -> v) & (!next(v) -> v = f).
  node_ptr trans = ExprMgr_true(exprs);
  std::vector<node_ptr> mvars;
  for (const TridexFutureMonitor *m : pair) {
    node_ptr nv = ExprMgr_next(exprs, m->var, st);
    node_ptr t = ExprMgr_and(exprs, ExprMgr_implies(exprs, nv, m->var),
                             ExprMgr_implies(exprs, ExprMgr_not(exprs, nv), ExprMgr_iff(exprs, m->var, m->failure)));
    trans = ExprMgr_and(exprs, trans, t);
    mvars.push_back(m->var);
  }
  BddFsm_ptr fsm = nullptr;
  {
    FlatHierarchy_ptr mh = FlatHierarchy_create_from_members(st, ExprMgr_true(exprs), ExprMgr_true(exprs), trans,
                                                             nullptr, nullptr, nullptr);
    for (node_ptr v : mvars) FlatHierarchy_add_var(mh, v);
    FsmBuilder_ptr builder = FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER));
    SexpFsm_ptr ms = FsmBuilder_create_scalar_sexp_fsm(builder, mh, FlatHierarchy_get_vars(mh));
    fsm = FsmBuilder_create_bdd_fsm(builder, enc, ms, static_cast<TransType>(get_partition_method(opts)));
    SexpFsm_destroy(ms);
    FlatHierarchy_destroy(mh);
  }
  struct FsmRelease {
    BddFsm_ptr &f;
    ~FsmRelease() { BddFsm_destroy(f); }
  } fsm_release{fsm};
  {
    BddFsm_ptr first = restricted_fsm(env, fh, enc, newest);
    BddFsm_apply_synchronous_product(fsm, first);
    BddFsm_destroy(first);
  }

  // The monitors' cube, the cube of everything else, the renaming relation.
  Bdd mcube(dd, bdd_true(dd));
  Bdd rename(dd, bdd_true(dd));
  for (size_t i = 0; i < pair.size(); ++i) {
    Bdd v(dd, BddEnc_expr_to_bdd(enc, pair[i]->var, nullptr));
    Bdd sup(dd, bdd_support(dd, v.f));
    bdd_and_accumulate(dd, &mcube.f, sup.f);
    Bdd h(dd, BddEnc_expr_to_bdd(enc, failures[i], nullptr));
    Bdd eq(dd, bdd_iff(dd, v.f, h.f));
    bdd_and_accumulate(dd, &rename.f, eq.f);
  }
  Bdd sf(dd, BddEnc_get_state_frozen_vars_cube(enc));
  Bdd in(dd, BddEnc_get_input_vars_cube(enc));
  Bdd all(dd, bdd_and(dd, sf.f, in.f));
  Bdd others(dd, bdd_cube_diff(dd, all.f, mcube.f));
  Bdd hcube(dd, bdd_true(dd));
  for (node_ptr h : failures) {
    Bdd x(dd, BddEnc_expr_to_bdd(enc, h, nullptr));
    Bdd sup(dd, bdd_support(dd, x.f));
    bdd_and_accumulate(dd, &hcube.f, sup.f);
  }
  // Configurations over the monitors; a start set comes over the history variables.
  Bdd set(dd, bdd_false(dd));
  if (start != nullptr) {
    Bdd s(dd, bdd_and(dd, start, rename.f));
    set.reset(bdd_forsome(dd, s.f, hcube.f));
  }
  // Initial states outside the cone still count: a model without any has none.
  Bdd model_init(dd, bdd_true(dd));
  if (TamrixEnv_has_value(env, ENV_BDD_FSM)) {
    BddFsm_ptr model = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
    Bdd i0(dd, BddFsm_get_init(model));
    Bdd c0(dd, BddFsm_get_state_constraints(model));
    model_init.reset(bdd_and(dd, i0.f, c0.f));
  }

  if (layered && opt_verbose_level_gt(opts, 1)) Logger_log(logger, "evaluating specification by layered dcoi...\n");
  Bdd e(dd, BddEnc_expr_to_bdd(enc, target, nullptr));
  Bdd sc(dd, BddFsm_get_state_constraints(fsm));
  Bdd reach(dd, bdd_and(dd, e.f, sc.f));
  Bdd frontier(dd, bdd_dup(reach.f));
  auto read_configurations = [&](bdd_ptr states) {
    Bdd i0(dd, BddFsm_get_init(fsm));
    Bdd c0(dd, BddFsm_get_state_constraints(fsm));
    Bdd i1(dd, bdd_and(dd, i0.f, c0.f));
    Bdd i2(dd, bdd_and(dd, i1.f, model_init.f));
    Bdd c(dd, bdd_and(dd, i2.f, states));
    Bdd q(dd, bdd_forsome(dd, c.f, others.f));
    bdd_or_accumulate(dd, &set.f, q.f);
  };
  for (int iter = 1; !bdd_is_false(dd, frontier.f); ++iter) {
    if (iter > 1) {
      const std::vector<node_ptr> added = steps.widen(newest, cone);
      if (!added.empty()) {
        if (opt_verbose_level_gt(opts, 2)) log_set(env, "set of new dependencies for dcoi (%d elements): ", added);
        BddFsm_ptr more = restricted_fsm(env, fh, enc, added);
        BddFsm_apply_synchronous_product(fsm, more);
        BddFsm_destroy(more);
        for (node_ptr v : added) cone.insert(v);
        // States of the search that break the constraints just taken in are none of the model's.
        Bdd sc2(dd, BddFsm_get_state_constraints(fsm));
        reach.reset(bdd_and(dd, reach.f, sc2.f));
        frontier.reset(bdd_and(dd, frontier.f, sc2.f));
      }
      newest = added;
    }
    if (layered) {
      StreamMgr_print_output(streams, "\nAbstracting non-failure variables ... ");
      StreamMgr_flush_streams(streams);
      read_configurations(reach.f);
      StreamMgr_print_output(streams, "done!\n");
    }
    if (opt_verbose_level_gt(opts, 1))
      Logger_log(logger, "  iteration %d: BDD size = %d, frontier size = %d, states = %g\n", iter,
                 bdd_size(dd, reach.f), bdd_size(dd, frontier.f), BddEnc_count_states_of_bdd(enc, reach.f));
    Bdd old(dd, bdd_dup(reach.f));
    Bdd pre(dd, BddFsm_get_backward_image(fsm, frontier.f));
    bdd_or_accumulate(dd, &reach.f, pre.f);
    Bdd nold(dd, bdd_not(dd, old.f));
    frontier.reset(bdd_and(dd, reach.f, nold.f));
    if (layered && prune) {
      // States whose configuration holds a known cut set give no new minimal one.
      Bdd w(dd, WidenedCutSets(enc, mvars, set.f));
      Bdd nw(dd, bdd_not(dd, w.f));
      frontier.reset(bdd_and(dd, frontier.f, nw.f));
    }
  }
  if (!layered) read_configurations(reach.f);
  if (opt_verbose_level_gt(opts, 2))
    Logger_log(logger, "dcoi: %d of %d model variables in the cone\n", static_cast<int>(cone.size()),
               static_cast<int>(Set_GiveCardinality(FlatHierarchy_get_vars(fh))));
  if (layered && opt_verbose_level_gt(opts, 1)) Logger_log(logger, "done\n");
  Bdd r(dd, bdd_and(dd, set.f, rename.f));
  return bdd_forsome(dd, r.f, mcube.f);
}

void SaForwardSearchGuard::off()
{
  saved = opt_forward_search(opts);
  active = true;
  OptsHandler_set_bool_option_value(opts, "forward_search", false);
}

SaForwardSearchGuard::~SaForwardSearchGuard()
{
  if (active) OptsHandler_set_bool_option_value(opts, "forward_search", saved);
}
