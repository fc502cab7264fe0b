// Incremental SMT BMC of invariants: dual and zigzag k-induction over
// loop-free paths (Een and Sorensson's temporal induction, one growing
// solver context per path) and incremental falsification by windows. Kept
// constraints are asserted once; each bound's query lives in a backtrack
// point that is removed afterwards.
#include <algorithm>
#include <cstdio>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/bmc/ZolvBmc_private.h"
#include "addons/zolvane/bmc/ZolvPropRewriter.h"
#include "addons/zolvane/models/ZolvModels.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/plugins/TracePlugin.h"
#include "core/mc/mcCtl.h"
#include "core/utils/Logger.h"
#include "zolv/api/zolvane.h"

using namespace zolvbmc;

namespace {

// Above verbose level 2 the bound line names the property on the logger.
void log_for(TamrixEnv_ptr env, Prop_ptr prop)
{
  if (!opt_verbose_level_gt(opts_of(env), 2)) return;
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  Logger_log(logger, " for ");
  print_invar(Logger_get_stream(logger), prop, get_prop_print_method(opts_of(env)));
  Logger_log(logger, "\n");
}

void no_proof_line(TamrixEnv_ptr env, Prop_ptr prop, int i)
{
  std::fprintf(out_of(env), "-- no proof or counter-example found with bound %d\n", i);
  log_for(env, prop);
}

// The counterexample lines of a size, the trace, status False.
void report_false(TamrixEnv_ptr env, Prop_ptr shown, Prop_ptr checked, int size, int index)
{
  char tail[96];
  std::snprintf(tail, sizeof tail, "is false, a counter-example of size %d exists\n", size);
  print_prop_line(env, "-- ", shown, true, tail);
  print_trace(env, checked, index);
  Prop_set_status(checked, Prop_False);
}

node_ptr not_at(ZolvEnc_ptr enc, node_ptr p, int t)
{
  TamrixEnv_ptr env = env_of(enc);
  return ZolvBmc_untimed_expr_to_time(env, BaseEnc_get_symb_table(BASE_ENC(enc)), ExprMgr_not(exprs_of(env), p), t);
}

// Frame i differs from frames 0 .. i-1: the constraint's term when it can
// be built directly, else its expression.
void assert_uniqueness(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i)
{
  const zolv_term u = Zolv_Bmc_Gen_InvarProblem_Zigzag_uniqueness_term(enc, fsm, i);
  if (ZOLV_ERROR_TERM(u))
    assert_expr(enc, Zolv_Bmc_Gen_InvarProblem_Zigzag_uniqueness(enc, fsm, p, i));
  else
    assert_term(enc, u);
}

// The dual step's piece of frame i: its path piece and uniqueness in one
// formula, as Zolv_Bmc_Gen_InvarProblem_Dual_step gives them.
void assert_dual_step(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i)
{
  const zolv_term u = Zolv_Bmc_Gen_InvarProblem_Zigzag_uniqueness_term(enc, fsm, i);
  if (!ZOLV_ERROR_TERM(u)) {
    const zolv_term path = ZolvEnc_expr_to_term(enc, Zolv_Bmc_Gen_InvarProblem_Falsification_incremental(enc, fsm, p, i));
    zolv_env z = ZolvEnc_get_environment(enc);
    // A constant path is folded into the conjunction by the expression
    // layer: left to the expression.
    if (!zolv_term_is_true(z, path) && !zolv_term_is_false(z, path)) {
      const zolv_term both = zolv_make_and(z, path, u);
      if (!ZOLV_ERROR_TERM(both)) {
        assert_term(enc, both);
        return;
      }
    }
  }
  assert_expr(enc, Zolv_Bmc_Gen_InvarProblem_Dual_step(enc, fsm, p, i));
}

struct EncGuard {
  ZolvEnc_ptr enc;
  ~EncGuard()
  {
    if (enc != nullptr) ZolvEnc_destroy(enc);
  }
};

}  // namespace

int ZolvBmc_SolveInvar_Dual(TamrixEnv_ptr env, Prop_ptr prop, int k)
{
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Check c(env, prop, base_search_options(env));
  if (zolv_bmc_check_theories(env, c.fsm()) != 0) return 1;
  // Declared after the check: the step encoder goes first.
  EncGuard step{zolv_bmc_new_encoder_ext(bdd_enc_of(env), false, step_search_options(env))};
  vlog(env, 0, "\nGenerating BMC invariant problem for dual algorithm.\n");
  ZolvEnc_ptr base = c.enc();
  for (int i = 0; i <= k; ++i) {
    assert_expr(base, Zolv_Bmc_Gen_InvarProblem_Dual_base(base, c.fsm(), c.p(), i));
    ZolvEnc_push_backtrack_point(base);
    assert_expr(base, not_at(base, c.p(), i));
    if (solve(base) == 1) {
      if (!evidence_shown(base, c.fsm(), i)) {
        ZolvEnc_pop_backtrack_point(base);
        no_proof_line(env, prop, i);
        return 0;
      }
      int index = -1;
      if (opt_counter_examples(opts_of(env)))
        index = extract_register_trace(base, c.fsm(), "ZOLV BMC counterxample", i);
      ZolvEnc_pop_backtrack_point(base);
      report_false(env, prop, c.prop(), i, index);
      return 0;
    }
    ZolvEnc_pop_backtrack_point(base);
    assert_dual_step(step.enc, c.fsm(), c.p(), i);
    ZolvEnc_push_backtrack_point(step.enc);
    assert_expr(step.enc, not_at(step.enc, c.p(), i));
    const int sat = solve(step.enc);
    ZolvEnc_pop_backtrack_point(step.enc);
    if (sat == 0) {
      print_prop_line(env, "-- ", prop, true, "is true\n");
      Prop_set_status(c.prop(), Prop_True);
      return 0;
    }
    no_proof_line(env, prop, i);
  }
  return 0;
}

int ZolvBmc_SolveInvar_ZigZag(TamrixEnv_ptr env, Prop_ptr prop, int k)
{
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Check c(env, prop, search_options(env));
  if (zolv_bmc_check_theories(env, c.fsm()) != 0) return 1;
  vlog(env, 0, "\nGenerating BMC invariant problem for zigzag algorithm.\n");
  ZolvEnc_ptr enc = c.enc();
  for (int i = 0; i <= k; ++i) {
    assert_expr(enc, Zolv_Bmc_Gen_InvarProblem_Zigzag_common(enc, c.fsm(), c.p(), i));
    ZolvEnc_push_backtrack_point(enc);  // A: the bad frame
    assert_expr(enc, not_at(enc, c.p(), i));
    // The step before the base, as incremental SAT engines run zigzag: a
    // model of the base query is one of the step query (P holds at the
    // earlier frames and not at frame i, so frame i differs from them), so
    // the verdicts and their bounds are those of the base first; and what
    // the step learns from the bad frame alone stays in point A for the
    // base, where most of the time goes.
    ZolvEnc_push_backtrack_point(enc);  // B: the step's uniqueness
    // Only frame i has to differ from the earlier ones: the earlier frames'
    // uniqueness was asserted at their own bounds and removed again, so the
    // step query is loop-free only through the new frame's constraint, as
    // the zigzag scheme allows.
    assert_uniqueness(enc, c.fsm(), c.p(), i);
    const int step = solve(enc);
    ZolvEnc_pop_backtrack_point(enc);
    if (step == 0) {
      ZolvEnc_pop_backtrack_point(enc);
      print_prop_line(env, "-- ", prop, true, "is true\n");
      Prop_set_status(c.prop(), Prop_True);
      return 0;
    }
    ZolvEnc_push_backtrack_point(enc);  // B: the initial condition
    assert_expr(enc, Zolv_Bmc_Gen_InvarProblem_Zigzag_base_init(enc, c.fsm()));
    if (solve(enc) == 1) {
      if (!evidence_shown(enc, c.fsm(), i)) {
        ZolvEnc_pop_backtrack_point(enc);
        ZolvEnc_pop_backtrack_point(enc);
        no_proof_line(env, prop, i);
        return 0;
      }
      int index = -1;
      if (opt_counter_examples(opts_of(env)))
        index = extract_register_trace(enc, c.fsm(), "ZOLV BMC Counterexample", i);
      ZolvEnc_pop_backtrack_point(enc);
      report_false(env, prop, c.prop(), i, index);
      return 0;
    }
    ZolvEnc_pop_backtrack_point(enc);
    ZolvEnc_pop_backtrack_point(enc);
    no_proof_line(env, prop, i);
  }
  return 0;
}

int ZolvBmc_SolveInvar_falsification_incremental(TamrixEnv_ptr env, Prop_ptr prop, int k, int K)
{
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  static const ZolvEncOption options[] = {{"model_generation", "true"}, {nullptr, nullptr}};
  Check c(env, prop, options);
  if (zolv_bmc_check_theories(env, c.fsm()) != 0) return 1;
  vlog(env, 0, "\nGenerating BMC invariant problem for falsification incremental algorithm.\n");
  ZolvEnc_ptr enc = c.enc();
  ZolvEnc_reset_assertions(enc);
  if (K < 1) K = 1;
  for (long long cur = 0; cur <= k; cur += K) {
    const int c0 = (int)cur;
    const int end = (int)std::min<long long>(cur + K, (long long)k + 1);
    assert_expr(enc, Zolv_Bmc_Gen_InvarProblem_Falsification_incremental(enc, c.fsm(), c.p(), c0));
    for (int i = c0 + 1; i < end; ++i) assert_expr(enc, Zolv_Bmc_Gen_unrolling_fragment(enc, c.fsm(), i));
    ZolvEnc_push_backtrack_point(enc);
    node_ptr bad = not_at(enc, c.p(), c0);
    for (int i = c0 + 1; i < end; ++i) bad = ExprMgr_or(exprs_of(env), bad, not_at(enc, c.p(), i));
    assert_expr(enc, bad);
    if (solve(enc) == 1) {
      if (!evidence_shown(enc, c.fsm(), end - 1)) {
        ZolvEnc_pop_backtrack_point(enc);
        print_prop_line(env, "-- no counterexample found for ", prop, true, nullptr);
        std::fprintf(out_of(env), "up to %d\n", c0);
        return 0;
      }
      int index = -1;
      if (opt_counter_examples(opts_of(env)))
        index = extract_register_trace(enc, c.fsm(), "ZOLV BMC counterexample", end - 1);
      ZolvEnc_pop_backtrack_point(enc);
      report_false(env, prop, c.prop(), end - 1, index);
      return 0;
    }
    print_prop_line(env, "-- no counterexample found for ", prop, true, nullptr);
    std::fprintf(out_of(env), "up to %d\n", c0);
    ZolvEnc_pop_backtrack_point(enc);
    // P at c .. end-2; P at end-1 comes with the next window's first piece.
    for (int i = c0 + 1; i < end; ++i)
      assert_expr(enc, Zolv_Bmc_Gen_InvarProblem_Falsification_incremental(enc, c.fsm(), c.p(), i));
  }
  return 0;
}

Trace_ptr ZolvBmc_SolveInvar_falsification_incremental_step(TamrixEnv_ptr env, ZolvEnc_ptr enc, Prop_ptr prop,
                                                             int i)
{
  PropRewriterGuard rewriter(ZolvPropRewriter_create(env, prop, WFF_REWRITE_METHOD_NEXT_STEP,
                                                     WFF_REWRITE_KIND_INPUTS_AND_NEXT, enc, nullptr));
  Prop_ptr rp = Prop_Rewriter_rewrite(rewriter.get());
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(rp);
  if (fsm == nullptr) ErrorMgr_internal_error(errmgr_of(env), "the rewritten property has no scalar model");
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  node_ptr p = Prop_get_flattened_expr(rp, st);
  assert_expr(enc, Zolv_Bmc_Gen_InvarProblem_Falsification_incremental(enc, fsm, p, i));
  ZolvEnc_push_backtrack_point(enc);
  assert_expr(enc, not_at(enc, p, i));
  Trace_ptr trace = nullptr;
  if (solve(enc) == 1) {
    NodeList_ptr symbols = SymbTable_get_layers_sf_i_vars(st, BaseEnc_get_committed_layer_names(BASE_ENC(enc)));
    trace = Zolv_create_trace_from_zolv_model(enc, symbols, TRACE_TYPE_CNTEXAMPLE, "ZOLV BMC Counterexample", i);
    NodeList_destroy(symbols);
    if (opt_verbose_level_gt(opts_of(env), 0)) {
      Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)),
                 "-- a trace is available as demonstrated by the following execution sequence\n");
      TraceOpt_ptr topt = TraceOpt_create_from_env(env);
      TracePlugin_action(TraceMgr_get_plugin_at_index(traces_of(env), TraceMgr_get_default_plugin(traces_of(env))),
                         trace, topt);
      TraceOpt_destroy(topt);
    }
  }
  ZolvEnc_pop_backtrack_point(enc);
  return trace;
}
