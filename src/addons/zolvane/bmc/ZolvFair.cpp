// The fair-path search for infinite-state models: the solver proposes a
// skeleton (one state per justice condition, each in a short window of
// transitions), and reachability queries check that the first state is
// reachable and that the states form a cycle. A refuted query becomes a
// constraint on the next skeleton: a reachability invariant, a wall that
// no cycle crosses, or a pair exclusion (skeleton refinement in the style
// of abstraction-refinement liveness checking).
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/bmc/ZolvBmc_private.h"
#include "addons/zolvane/bmc/ZolvPropRewriter.h"
#include "addons/zolvane/models/ZolvModels.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileLayers.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/wffRewrite.h"
#include "core/dd/dd.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/be/bmcConv.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl.h"
#include "core/ltl/ltl2smv/ltl2smv.h"
#include "core/node/node.h"
#include "core/trans/bdd/BddTrans.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/utils/Logger.h"
#include "core/utils/Pair.h"
#include "core/utils/Set.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr_simplify.h"

using namespace zolvbmc;

namespace {

// Beyond this many skeletons the search stops undecided: on infinite-state
// models the refinement need not terminate.
const int k_max_skeletons = 5000;

const char *k_rule_open = "\n======================================================================\n";
const char *k_rule_close = "\n======================================================================\n\n";

struct EncGuard {
  ZolvEnc_ptr enc;
  ~EncGuard()
  {
    if (enc != nullptr) ZolvEnc_destroy(enc);
  }
};

class Search {
 public:
  Search(TamrixEnv_ptr env, SexpFsm_ptr fsm, ZolvEnc_ptr enc, int K, int k, int alg)
      : d_env(env), d_fsm(fsm), d_enc(enc), d_K(K < 0 ? 0 : K), d_k(k), d_alg(alg), d_e(exprs_of(env)),
        d_st(BaseEnc_get_symb_table(BASE_ENC(enc)))
  {
  }
  ~Search()
  {
    if (d_own_bdd != nullptr) BddFsm_destroy(d_own_bdd);
  }
  Search(const Search &) = delete;
  Search &operator=(const Search &) = delete;
  int run();

 private:
  struct State {
    node_ptr f;
    int t;
  };
  int first(int j) const { return d_K > 0 ? j * (2 * d_K + 1) : j; }
  int fair_time(int j) const { return first(j) + d_K; }
  int last(int j) const { return first(j) + 2 * d_K; }
  node_ptr at(node_ptr x, int t) const { return ZolvBmc_untimed_expr_to_time(d_env, d_st, x, t); }
  node_ptr cmp(node_ptr v, int i, int j, bool equal) const
  {
    node_ptr x = at(v, i), y = at(v, j);
    if (SymbType_is_boolean(SymbTable_get_var_type(d_st, v)))
      return equal ? ExprMgr_iff(d_e, x, y) : ExprMgr_xor(d_e, x, y);
    return equal ? ExprMgr_equal(d_e, x, y, d_st) : ExprMgr_notequal(d_e, x, y, d_st);
  }
  node_ptr no_loop(int start, int end) const;
  node_ptr state_at(int t);
  int reach(node_ptr source, node_ptr target, node_ptr region, node_ptr *invariant, node_ptr *back = nullptr);
  int reach_bdd(node_ptr source, node_ptr target, node_ptr region, node_ptr *invariant, node_ptr *back);
  // The BDD machine of the searched FSM when that is not the model's own
  // (a product with a tableau): reachability in the model alone would find
  // states the product cannot reach.
  BddFsm_ptr d_own_bdd = nullptr;
  bool inductive(node_ptr inv);
  bool over_states(node_ptr f) const
  {
    Set_t deps = Formula_GetDependenciesByType(d_st, f, nullptr, STT_INPUT_VAR, false);
    const bool none = Set_IsEmpty(deps);
    Set_ReleaseSet(deps);
    return none;
  }
  void log_rule(int level, const char *title, node_ptr f)
  {
    if (!opt_verbose_level_gt(opts_of(d_env), level)) return;
    Logger_ptr logger = LOGGER(TamrixEnv_get_value(d_env, ENV_LOGGER));
    Logger_log(logger, "%s%s", k_rule_open, title);
    Logger_nlog(logger, MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER)), "%N", f);
    Logger_log(logger, "%s", k_rule_close);
  }
  void log(int level, const char *text)
  {
    if (opt_verbose_level_gt(opts_of(d_env), level)) Logger_log(LOGGER(TamrixEnv_get_value(d_env, ENV_LOGGER)), "%s", text);
  }

  TamrixEnv_ptr d_env;
  SexpFsm_ptr d_fsm;
  ZolvEnc_ptr d_enc;
  int d_K, d_k, d_alg;
  ExprMgr_ptr d_e;
  SymbTable_ptr d_st;
  std::vector<node_ptr> d_vars;
  node_ptr d_learned = nullptr;  // every reachable state satisfies it
};

node_ptr Search::no_loop(int start, int end) const
{
  node_ptr r = ExprMgr_true(d_e);
  for (int i = start; i <= end; ++i)
    for (int j = i + 1; j <= end; ++j) {
      node_ptr d = ExprMgr_false(d_e);
      for (node_ptr v : d_vars) d = ExprMgr_or(d_e, d, cmp(v, i, j, false));
      r = ExprMgr_and(d_e, r, d);
    }
  return r;
}

// The state of the model at time t as a conjunction of equalities.
node_ptr Search::state_at(int t)
{
  node_ptr r = ExprMgr_true(d_e);
  for (node_ptr v : d_vars) {
    // Scalar variables are read back from their bits, signed words as
    // signed constants.
    node_ptr value = Zolv_get_timed_var_value(d_enc, v, t);
    if (value == nullptr) ErrorMgr_internal_error(errmgr_of(d_env), "FAIR: no model value of a state variable");
    r = ExprMgr_and(d_e, r, ExprMgr_equal(d_e, v, value, d_st));
  }
  return r;
}

// On a refuted query from a state, *back (when given) receives the states of
// the region that reach the target there.
int Search::reach_bdd(node_ptr source, node_ptr target, node_ptr region, node_ptr *invariant, node_ptr *back)
{
  BddFsm_ptr fsm = TamrixEnv_has_value(d_env, ENV_BDD_FSM) ? BDD_FSM(TamrixEnv_get_value(d_env, ENV_BDD_FSM))
                                                           : nullptr;
  if (fsm == nullptr) {
    StreamMgr_print_error(streams_of(d_env), "FAIR: the BDD model is not built (use build_model).\n");
    return -1;
  }
  BddEnc_ptr enc = bdd_enc_of(d_env);
  SexpFsm_ptr model = TamrixEnv_has_value(d_env, ENV_SEXP_FSM) ? SEXP_FSM(TamrixEnv_get_value(d_env, ENV_SEXP_FSM))
                                                               : nullptr;
  if (d_fsm != model) {
    if (d_own_bdd == nullptr) {
      FsmBuilder_ptr builder = FSM_BUILDER(TamrixEnv_get_value(d_env, ENV_FSM_BUILDER));
      d_own_bdd = FsmBuilder_create_bdd_fsm(builder, enc, d_fsm, BddTrans_get_type(BddFsm_get_trans(fsm)));
    }
    fsm = d_own_bdd;
  }
  DDMgr_ptr mgr = BddEnc_get_dd_manager(enc);
  std::vector<bdd_ptr> owned;
  auto keep = [&](bdd_ptr b) {
    owned.push_back(b);
    return b;
  };
  struct Release {
    DDMgr_ptr m;
    std::vector<bdd_ptr> &v;
    ~Release()
    {
      for (bdd_ptr b : v) bdd_free(m, b);
    }
  } release{mgr, owned};
  node_ptr c = region;
  if (d_learned != nullptr) c = c != nullptr ? ExprMgr_and(d_e, c, d_learned) : d_learned;
  bdd_ptr care = keep(c != nullptr ? BddEnc_expr_to_bdd(enc, c, nullptr) : bdd_true(mgr));
  bdd_ptr goal = keep(BddEnc_expr_to_bdd(enc, target, nullptr));
  bdd_ptr from;
  if (source == nullptr) {
    from = keep(bdd_and(mgr, keep(BddFsm_get_init(fsm)), care));
  } else {
    from = keep(bdd_and(mgr, keep(BddEnc_expr_to_bdd(enc, source, nullptr)), keep(BddFsm_get_state_constraints(fsm))));
    from = keep(bdd_and(mgr, from, care));
  }
  if (source != nullptr && source == target) {
    // Only paths of one step or more: start from the successors.
    from = keep(bdd_and(mgr, keep(BddFsm_get_forward_image(fsm, from)), care));
    if (bdd_is_false(mgr, from)) return 0;
  }
  bdd_ptr reached = keep(bdd_dup(from));
  bdd_ptr frontier = from;
  for (;;) {
    if (!bdd_is_false(mgr, keep(bdd_and(mgr, reached, goal)))) return 1;
    bdd_ptr img = keep(bdd_and(mgr, keep(BddFsm_get_forward_image(fsm, frontier)), care));
    bdd_ptr fresh = keep(bdd_and(mgr, img, keep(bdd_not(mgr, reached))));
    if (bdd_is_false(mgr, fresh)) break;
    reached = keep(bdd_or(mgr, reached, fresh));
    frontier = fresh;
  }
  if (invariant != nullptr) *invariant = BddEnc_bdd_to_expr(enc, reached);
  if (back != nullptr && source != nullptr && source != target) {
    bdd_ptr seen = keep(bdd_and(mgr, goal, care));
    bdd_ptr front = seen;
    for (;;) {
      bdd_ptr pre = keep(bdd_and(mgr, keep(BddFsm_get_backward_image(fsm, front)), care));
      bdd_ptr fresh = keep(bdd_and(mgr, pre, keep(bdd_not(mgr, seen))));
      if (bdd_is_false(mgr, fresh)) break;
      seen = keep(bdd_or(mgr, seen, fresh));
      front = fresh;
    }
    *back = BddEnc_bdd_to_expr(enc, seen);
  }
  return 0;
}

int Search::reach(node_ptr source, node_ptr target, node_ptr region, node_ptr *invariant, node_ptr *back)
{
  if (opt_verbose_level_gt(opts_of(d_env), 1)) {
    Logger_ptr logger = LOGGER(TamrixEnv_get_value(d_env, ENV_LOGGER));
    MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER));
    Logger_nlog(logger, wff, "\nFAIR: State 1: %N\n", source);
    Logger_nlog(logger, wff, "\nFAIR: State 2: %N\n", target);
  }
  if (d_alg == 2) return reach_bdd(source, target, region, invariant, back);
  node_ptr extra = region;
  if (d_learned != nullptr) extra = extra != nullptr ? ExprMgr_and(d_e, extra, d_learned) : d_learned;
  const int r = zolv_bmc_itp_reach(d_env, d_fsm, source, extra, target, d_k, source != nullptr && source == target,
                                   invariant);
  if (r == -1) StreamMgr_print_error(streams_of(d_env), "FAIR: BMC reachability query failed.\n");
  else if (r == 1) log(1, "\nFAIR: Reachable.\n");
  else if (r == 0) log(1, "\nFAIR: Not reachable.\n");
  else log(1, "\nFAIR: Reachability UNKNOWN.\n");
  return r;
}

// inv is closed under the transitions of the model (within the learned
// invariants, which hold on every reachable state).
bool Search::inductive(node_ptr inv)
{
  EncGuard g{zolv_bmc_new_encoder(bdd_enc_of(d_env))};
  node_ptr q = ExprMgr_and(d_e, ExprMgr_not(d_e, at(inv, 1)), ZolvBmc_Model_GetPathNoInit(g.enc, d_fsm, 1));
  q = ExprMgr_and(d_e, q, at(inv, 0));
  if (d_learned != nullptr) q = ExprMgr_and(d_e, q, ExprMgr_and(d_e, at(d_learned, 0), at(d_learned, 1)));
  assert_expr(g.enc, q);
  return solve(g.enc) == 0;
}

int Search::run()
{
  log(0, "\nStarting FAIR algorithm\n");
  if (SexpFsm_get_init(d_fsm) != nullptr && ExprMgr_is_false(d_e, SexpFsm_get_init(d_fsm))) return 0;
  node_ptr justice = Bmc_CheckFairnessListForPropositionalFormulae(d_env, SexpFsm_get_justice(d_fsm));
  if (justice == nullptr) {
    std::fprintf(out_of(d_env), "\n-- FAIR: No fairness constraints in a model.\n");
    return 1;
  }
  std::vector<node_ptr> conds;
  for (node_ptr j = justice; j != nullptr; j = cdr(j)) {
    // A skeleton state is a state: a condition that reads inputs would be
    // checked on a step the cycle queries do not ask for.
    Set_t deps = Formula_GetDependenciesByType(d_st, car(j), nullptr, STT_INPUT_VAR, false);
    const bool inputs = !Set_IsEmpty(deps);
    Set_ReleaseSet(deps);
    if (inputs) {
      StreamMgr_print_error(streams_of(d_env),
                            "FAIR: justice constraints over input variables are not supported.\n");
      return -1;
    }
    conds.push_back(car(j));
  }
  NodeList_ptr all = SexpFsm_get_vars_list(d_fsm);
  for (ListIter_ptr it = NodeList_get_first_iter(all); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(all, it);
    if (SymbTable_is_symbol_state_frozen_var(d_st, v)) d_vars.push_back(v);
  }
  const int n = (int)conds.size();
  const int N = last(n - 1) + 1;
  ZolvEnc_reset_assertions(d_enc);
  node_ptr S = ExprMgr_true(d_e);
  for (int j = 0; j < n; ++j) {
    if (opt_verbose_level_gt(opts_of(d_env), 3)) {
      Logger_ptr logger = LOGGER(TamrixEnv_get_value(d_env, ENV_LOGGER));
      Logger_log(logger, "\nFAIR: fairness condition %d:\n", j + 1);
      Logger_nlog(logger, MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER)), "%N", conds[j]);
    }
    const int l = first(j), t = fair_time(j), e = last(j);
    node_ptr w = ExprMgr_and(d_e, at(conds[j], t), ZolvBmc_Model_GetUnrolling(d_enc, d_fsm, l, e));
    // Every time point of the window is a state of the model: its INVAR
    // and validity masks hold there (also for K = 0, with no transition).
    for (int i = l; i <= e; ++i) w = ExprMgr_and(d_e, w, ZolvBmc_Model_GetInvarAtTime(d_enc, d_fsm, i));
    if (d_K > 0) {
      node_ptr just_loop = ExprMgr_false(d_e);
      for (int i = l; i <= e; ++i) {
        if (i == t) continue;
        node_ptr eq = ExprMgr_true(d_e);
        for (node_ptr v : d_vars) eq = ExprMgr_and(d_e, eq, cmp(v, i, t, true));
        just_loop = ExprMgr_or(d_e, just_loop, eq);
      }
      log_rule(3, "FAIR: loop condition - just loop:", just_loop);
      node_ptr cond = ExprMgr_or(d_e, just_loop, ExprMgr_and(d_e, no_loop(l, t - 1), no_loop(t + 1, e)));
      log_rule(3, "FAIR: loop condition - with eq:", cond);
      w = ExprMgr_and(d_e, w, cond);
    }
    S = ExprMgr_and(d_e, S, w);
  }
  log_rule(2, "FAIR: static skeleton query:", S);
  assert_expr(d_enc, S);

  std::vector<node_ptr> walls;
  std::vector<node_ptr> previous;
  FILE *out = out_of(d_env);
  for (int r = 1;; ++r) {
    if (r > k_max_skeletons) {
      std::fprintf(out, "\nFAIR: stopped after %d skeletons.\n", k_max_skeletons);
      std::fprintf(out, "\nFAIR: existence of fair path is undecided.\n");
      return 2;
    }
    if (opt_verbose_level_gt(opts_of(d_env), 0))
      Logger_log(LOGGER(TamrixEnv_get_value(d_env, ENV_LOGGER)), "\nFAIR: looking for skeleton number %d\n", r);
    if (solve(d_enc) == 0) {
      log(0, "\nFAIR: Skeleton query is UNSAT.\n ");
      std::fprintf(out, "\nFAIR: fair path does not exists.\n");
      return 0;
    }
    // The skeleton's states are read back as constants: one that cannot be
    // shown leaves the search without a path to build on.
    int read_to = 0;
    for (int j = 0; j < n; ++j) read_to = std::max(read_to, fair_time(j));
    if (!evidence_shown(d_enc, d_fsm, read_to)) {
      std::fprintf(out, "\nFAIR: existence of fair path is undecided.\n");
      return 2;
    }
    std::vector<State> skel;
    for (int j = 0; j < n; ++j) {
      node_ptr f = state_at(fair_time(j));
      bool seen = false;
      for (const State &s : skel) seen = seen || s.f == f;
      if (!seen) skel.push_back({f, fair_time(j)});
    }
    node_ptr region = nullptr;
    for (node_ptr wall : walls) {
      node_ptr v = Zolv_model_extract_predicate_value(d_enc, wall, d_K);
      node_ptr side = v != nullptr && ExprMgr_is_true(d_e, v) ? wall : ExprMgr_not(d_e, wall);
      region = region != nullptr ? ExprMgr_and(d_e, region, side) : side;
    }
    log(0, " \nFAIR: Query is SAT. We have a skeleton.\n");
    if (opt_verbose_level_gt(opts_of(d_env), 1)) {
      Logger_ptr logger = LOGGER(TamrixEnv_get_value(d_env, ENV_LOGGER));
      MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER));
      Logger_log(logger, "\nFAIR: skeleton states:\n");
      for (const State &s : skel) Logger_nlog(logger, wff, "\nFAIR(node): %N\n", s.f);
      int gone = 0;
      for (node_ptr p : previous) {
        bool here = false;
        for (const State &s : skel) here = here || s.f == p;
        if (!here) ++gone;
      }
      Logger_log(logger, "\nFAIR: size of the skeleton: %d", (int)skel.size());
      Logger_log(logger, "\nFAIR: states not in previous skeleton: %d\n\n", gone);
    }
    previous.clear();
    for (const State &s : skel) previous.push_back(s.f);

    node_ptr inv = nullptr;
    const int stem = reach(nullptr, skel[0].f, nullptr, &inv);
    if (stem == -1) return -1;
    if (stem == 0) {
      log(1, "\nFAIR: First state not reachable! \n");
      // The BDD reachable set holds on every reachable state; an
      // interpolation invariant counts only when inductive.
      node_ptr learned = ExprMgr_not(d_e, skel[0].f);
      if (inv != nullptr && (d_alg == 2 || inductive(inv))) learned = inv;
      node_ptr all_times = ExprMgr_true(d_e);
      for (int t = 0; t < N; ++t) all_times = ExprMgr_and(d_e, all_times, at(learned, t));
      assert_expr(d_enc, all_times);
      d_learned = d_learned != nullptr ? ExprMgr_and(d_e, d_learned, learned) : learned;
      continue;
    }
    bool unknown = stem == 2;
    bool refuted = false;
    const size_t m = skel.size();
    for (size_t i = 0; i < m && !refuted; ++i) {
      const State &a = skel[i];
      const State &b = skel[(i + 1) % m];
      node_ptr w = nullptr, back = nullptr;
      const int c = reach(a.f, b.f, region, &w, &back);
      if (c == -1) return -1;
      if (c == 2) unknown = true;
      if (c != 0) continue;
      refuted = true;
      // A wall must be closed under every transition (not only those
      // within the region) for no cycle to cross it; the pair exclusion
      // always excludes this skeleton.
      if (m > 1 && w != nullptr && inductive(w)) {
        walls.push_back(w);
        node_ptr inside = ExprMgr_true(d_e), outside = ExprMgr_true(d_e);
        for (int j = 0; j < n; ++j) {
          inside = ExprMgr_and(d_e, inside, at(w, d_K > 0 ? first(j) : j));
          outside = ExprMgr_and(d_e, outside, ExprMgr_not(d_e, at(w, d_K > 0 ? last(j) : j)));
        }
        assert_expr(d_enc, ExprMgr_or(d_e, inside, outside));
      }
      // With BDDs w holds a and every state of the region that a reaches
      // there: the exclusion covers every such b, not b alone (a cycle
      // through a stays in the region, the walls being closed), and every
      // first state in w, whose reach lies within a's. The states of a
      // cycle reach one another, so the exclusion holds between any two
      // skeleton positions, not only those of this pair. One pair of
      // states at one pair of positions at a time, the refinement went
      // through thousands of skeletons over many free variables.
      // With interpolation w over-approximates what a reaches there and is
      // closed under the transitions within the region and the learned
      // invariants, which every reachable cycle of the region keeps: the
      // same exclusion holds, beside that of the pair itself (w need not
      // miss b). A w that reads inputs says nothing of a state alone.
      // Excluding one pair at a time, a contradictory specification went
      // through hundreds of skeletons, each query repeated at every bound.
      node_ptr from_set = a.f, to_set = b.f;
      if (w != nullptr && a.f != b.f && (d_alg == 2 || over_states(w))) {
        from_set = w;
        to_set = ExprMgr_not(d_e, w);
        if (region != nullptr) to_set = ExprMgr_and(d_e, region, to_set);
      }
      if (d_alg != 2 && from_set != a.f) {
        for (int j1 = 0; j1 < n; ++j1)
          for (int j2 = 0; j2 < n; ++j2)
            if (j1 != j2)
              assert_expr(d_enc, ExprMgr_not(d_e, ExprMgr_and(d_e, at(a.f, fair_time(j1)), at(b.f, fair_time(j2)))));
      }
      // Dually, no state of the region outside back reaches one in back.
      node_ptr unable = nullptr;
      if (back != nullptr) {
        unable = ExprMgr_not(d_e, back);
        if (region != nullptr) unable = ExprMgr_and(d_e, region, unable);
      }
      for (int j1 = 0; j1 < n; ++j1)
        for (int j2 = 0; j2 < n; ++j2) {
          if (j1 == j2 && a.f != b.f) continue;
          node_ptr pair = ExprMgr_and(d_e, at(from_set, fair_time(j1)), at(to_set, fair_time(j2)));
          assert_expr(d_enc, ExprMgr_not(d_e, pair));
          if (unable != nullptr)
            assert_expr(d_enc, ExprMgr_not(d_e, ExprMgr_and(d_e, at(unable, fair_time(j1)), at(back, fair_time(j2)))));
        }
    }
    if (refuted) continue;
    if (!unknown) {
      std::fprintf(out, "\nFAIR: fair path exists.\n");
      return 1;
    }
    std::fprintf(out, "\nFAIR: existence of fair path is undecided.\n");
    return 2;
  }
}

int usage_fair(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams_of(env), "\nUsage: zolv_check_fair [-h [-K K | -k k | ] [-h \t\tPrints the command "
                                         "usage.\n  -k max_length\tUpper bound for the search.\n  -K K.\n");
  return 1;
}

}  // namespace

int ZolvFair_GenSolve(TamrixEnv_ptr env, SexpFsm_ptr fsm, ZolvEnc_ptr enc, int K, int k, const char *output_file,
                      int dump_format, int algorithm)
{
  (void)output_file;  // the search writes no file
  (void)dump_format;
  Search s(env, fsm, enc, K, k, algorithm);
  return s.run();
}

namespace {

const char *k_ltl_layer = "___LTLSPEC_LAYER___";

// The tableau layer of an earlier call leaves the encodings and the table
// first: a second layer of that name cannot be made.
void drop_ltl_layer(ZolvEnc_ptr enc, SymbTable_ptr st)
{
  BaseEnc_ptr encs[] = {BASE_ENC(enc), BASE_ENC(ZolvEnc_get_bdd_enc(enc)),
                        BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)))};
  for (BaseEnc_ptr e : encs)
    if (BaseEnc_layer_occurs(e, k_ltl_layer)) BaseEnc_remove_layer(e, k_ltl_layer);
  if (SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS) &&
      SymbTable_is_layer_in_class(st, k_ltl_layer, ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_remove_from_class(st, k_ltl_layer, ARTIFACTS_LAYERS_CLASS);
  if (SymbLayer_ptr l = SymbTable_get_layer(st, k_ltl_layer)) SymbTable_remove_layer(st, l);
}

}  // namespace

int ZolvFair_with_ltl_product(TamrixEnv_ptr env, ZolvEnc_ptr enc, Prop_ptr prop,
                              const std::function<int(SexpFsm_ptr product, Prop_ptr rewritten)> &body)
{
  ZolvEnc_reset_assertions(enc);
  (void)Prop_compute_ground_sexp_fsm(env, prop);
  PropRewriterGuard rewriter(ZolvPropRewriter_create(env, prop, WFF_REWRITE_METHOD_NEXT_STEP,
                                                     WFF_REWRITE_KIND_INPUTS_AND_NEXT, enc, nullptr));
  Prop_ptr rp = Prop_Rewriter_rewrite(rewriter.get());
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(rp);
  if (fsm == nullptr) ErrorMgr_internal_error(errmgr_of(env), "the rewritten property has no scalar model");
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  drop_ltl_layer(enc, st);
  SymbLayer_ptr layer = SymbTable_create_layer(st, k_ltl_layer, SYMB_LAYER_POS_BOTTOM);
  if (!SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS)) (void)SymbTable_create_layer_class(st, ARTIFACTS_LAYERS_CLASS);
  SymbTable_layer_add_to_class(st, k_ltl_layer, ARTIFACTS_LAYERS_CLASS);
  // The tableau of the formula itself (its INIT says the formula holds).
  node_ptr phi = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(rp), nullptr);
  FlatHierarchy_ptr h = FlatHierarchy_create(st);
  SexpFsm_ptr tab = nullptr;
  {
    struct HGuard {
      FlatHierarchy_ptr h;
      ~HGuard() { FlatHierarchy_destroy(h); }
    } hguard{h};
    Pair_ptr rw = Wff_Rewrite_rewrite_formula(env, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT,
                                              layer, h, phi, LTLSPEC);
    node_ptr f = static_cast<node_ptr>(Pair_get_first(rw));
    Pair_destroy(rw);
    node_ptr ctx = nullptr;
    if (f != nullptr && node_get_type(f) == CONTEXT) {
      ctx = car(f);
      f = cdr(f);
    }
    Ltl_spec_to_hierarchy(env, f, ctx, ltl2smv, layer, h);
    // Without any justice every infinite path is fair, but the search would
    // answer "fair path" at once: JUSTICE TRUE asks for an infinite path.
    if (FlatHierarchy_get_justice(h) == nullptr && SexpFsm_get_justice(fsm) == nullptr) {
      NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
      FlatHierarchy_set_justice(h, NodeMgr_cons(nodes, ExprMgr_true(exprs_of(env)), nullptr));
    }
    SymbLayerIterator li;
    SymbLayer_gen_iter(layer, &li, STT_VAR);
    Set_t vars = SymbLayer_iter_to_set(layer, li);
    tab = SexpFsm_create(h, vars);
    Set_ReleaseSet(vars);
  }
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), k_ltl_layer);
  BaseEnc_commit_layer(BASE_ENC(ZolvEnc_get_bdd_enc(enc)), k_ltl_layer);
  BaseEnc_commit_layer(BASE_ENC(enc), k_ltl_layer);
  SexpFsm_ptr product = SexpFsm_copy(fsm);
  SexpFsm_apply_synchronous_product(product, tab);
  SexpFsm_destroy(tab);
  SexpFsm_self_check(product);
  struct FsmGuard {
    SexpFsm_ptr m;
    ~FsmGuard() { SexpFsm_destroy(m); }
  } pguard{product};
  return body(product, rp);
}

int ZolvFair_GenSolveLtl(TamrixEnv_ptr env, ZolvEnc_ptr enc, Prop_ptr prop, int algorithm, int K, int k,
                         const char *output_file, int dump_format)
{
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  return ZolvFair_with_ltl_product(env, enc, prop, [&](SexpFsm_ptr product, Prop_ptr rp) {
    const int r = ZolvFair_GenSolve(env, product, enc, K, k, output_file, dump_format, algorithm);
    Prop_set_status(rp, r == 0 ? Prop_False : r == 1 ? Prop_True : Prop_Unchecked);
    return r;
  });
}

namespace {

// 0 error, 4 help, 5 parsed with nothing left.
int fair_options(TamrixEnv_ptr env, int argc, char **argv, int &K, int &k, std::string &alg, bool &have_alg,
                 std::string &fmt, bool &have_fmt, std::string &outfile)
{
  bool have_k = false, have_K = false, have_out = false;
  util_getopt_reset();
  int c;
  auto number = [&](int &slot, bool &have, const char *name) {
    if (have) {
      StreamMgr_print_error(streams_of(env), "Option -%s cannot be specified more than once.\n", name);
      return false;
    }
    int v = 0;
    if (util_str2int(util_optarg, &v) != 0 || v < 0) {
      StreamMgr_print_error(streams_of(env), "Error: string \"%s\" is not valid. An integer was expected.\n",
                            util_optarg);
      return false;
    }
    slot = v;
    have = true;
    return true;
  };
  while ((c = util_getopt(argc, argv, "huk:K:a:f:o:")) != EOF) {
    switch (c) {
      case 'h': return 4;
      case 'u': break;
      case 'k':
        if (!number(k, have_k, "k")) return 0;
        break;
      case 'K':
        if (!number(K, have_K, "K")) return 0;
        break;
      case 'a':
        if (have_alg) {
          StreamMgr_print_error(streams_of(env), "Algorithm can be specified only once.\n\n");
          return 0;
        }
        alg = util_optarg;
        have_alg = true;
        break;
      case 'f':
        if (have_fmt) {
          StreamMgr_print_error(streams_of(env), "Dump format can be specified only once.\n\n");
          return 0;
        }
        fmt = util_optarg;
        have_fmt = true;
        break;
      case 'o':
        if (have_out) {
          StreamMgr_print_error(streams_of(env), "Output file name can be specified only once.\n\n");
          return 0;
        }
        outfile = util_optarg;
        have_out = true;
        break;
      default: return 0;
    }
  }
  if (util_optind < argc) {
    StreamMgr_print_error(streams_of(env), "You specified one or more invalid options.\n\n");
    return 0;
  }
  return 5;
}

int Zolv_CommandFair(TamrixEnv_ptr env, int argc, char **argv)
{
  int K = 1, k = -1;
  std::string alg, fmt, outfile;
  bool have_alg = false, have_fmt = false;
  const int o = fair_options(env, argc, argv, K, k, alg, have_alg, fmt, have_fmt, outfile);
  if (o == 4) return usage_fair(env);
  if (o != 5) return 1;
  if (Zolvane_check_if_model_was_built(env, err_of(env)) != 0) return 1;
  int code = 1;
  if (have_alg) {
    if (strcasecmp(alg.c_str(), "interpolants") == 0) code = 1;
    else if (strcasecmp(alg.c_str(), "forward") == 0) code = 2;
    else {
      StreamMgr_print_error(streams_of(env),
                            "'%s' is an invalid algorithm name.\nValid names are 'interpolants' and 'forward'.\n",
                            alg.c_str());
      return 1;
    }
  }
  if (k < 0) k = 10;
  int result = 0;
  const bool ok = ErrorMgr_protect(errmgr_of(env), [&]() {
    ZolvEnc_ptr enc = Zolv_get_zolv_encoding(env);
    SexpFsm_ptr fsm = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
    if (enc == nullptr || fsm == nullptr) ErrorMgr_internal_error(errmgr_of(env), "the SMT model is not built");
    const int format = have_fmt ? zolv_bmc_string_to_dump_format(env, fmt.c_str())
                                : get_zolv_dump_format(opts_of(env));
    result = ZolvFair_GenSolve(env, fsm, enc, K, k, outfile.empty() ? nullptr : outfile.c_str(), format, code);
  });
  if (!ok) return 1;
  return result == -1 ? 1 : 0;
}

}  // namespace

void zolv_fair_init_cmd(TamrixEnv_ptr env) { Cmd_CommandAdd(env, "zolv_check_fair", Zolv_CommandFair, 0, false); }
