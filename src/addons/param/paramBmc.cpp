// Bounded enumeration of bad parameter valuations for LTL properties. The
// parameters' values are read from the solver's model of each
// counterexample (also when no trace is built), so that every violating
// valuation found is excluded from the region. With the monotonicity
// assumption (setting a parameter true never breaks the property) a
// counterexample condemns every valuation whose true parameters are among
// its own: the cube of the parameters it sets false.
#include "addons/param/paramBmc.h"

#include <cstdio>
#include <memory>

#include "addons/ic3/ic3Smt.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "core/compile/FlatHierarchy.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/utils/Set.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/models/ZolvModels.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/mc/mcCtl.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/w2w.h"

namespace {

// Builds the region of good parameter values by elimination. The main routine encodes the negated
// property bound by bound, asks the SMT solver for a counterexample, turns its parameter values
// into a cube, and repeats the same bound with that cube blocked until the solver finds nothing
// more. When completion is asked for, IC3 then looks for a counterexample outside the cubes found
// so far; a new one adds its cube and raises the bound, and a proof ends the search. The answer is
// the negation of the union of the cubes. The encoder, the rewriter and the monitor layer are held
// in one object, so that early returns release them too.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }

// Owns what one computation sets up. The fields are filled in the order encoder, rewriter,
// monitor, and the destructor undoes them in reverse, which also covers a return halfway, when the
// later fields are still null.
struct Run {
  ZolvEnc_ptr enc = nullptr;
  std::unique_ptr<PropRewriterGuard> rewriter;
  const char *monitor = nullptr;
  ~Run()
  {
    // The monitor layer leaves the encoder while both the rewriter that supplied it and the
    // encoder still exist; the name is borrowed from the layer, so it must be used before the
    // rewriter goes.
    if (monitor != nullptr && BaseEnc_layer_occurs(BASE_ENC(enc), monitor)) BaseEnc_remove_layer(BASE_ENC(enc), monitor);
    rewriter.reset();
    if (enc != nullptr) ZolvEnc_destroy(enc);
  }
};

// The cube of the parameters a trace sets false (its frozen values).
node_ptr false_params_of(ExprMgr_ptr e, Trace_ptr trace, NodeList_ptr params)
{
  // True is the neutral start of the conjunction. It is also the result when the trace sets every
  // parameter true, and such a cube covers all valuations.
  node_ptr cube = ExprMgr_true(e);
  for (ListIter_ptr it = NodeList_get_first_iter(params); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr p = NodeList_get_elem_at(params, it);
    node_ptr v = Trace_step_get_value(trace, Trace_first_iter(trace), p);
    // A parameter without a value in the trace counts as false. That adds a literal and so makes
    // the cube narrower: fewer valuations are condemned, not more.
    if (v == nullptr || !ExprMgr_is_true(e, v)) cube = ExprMgr_and(e, cube, ExprMgr_not(e, p));
  }
  return cube;
}

// Whether the property has a counterexample with the parameters outside
// the bad cubes, by IC3 k-liveness on the property's machine restricted to
// the other valuations. False when the engine decided nothing; else
// *found, and for a counterexample the cube of its parameters set false.
bool check_completeness_with_ic3(TamrixEnv_ptr env, Prop_ptr prop, NodeList_ptr params, node_ptr bad, bool *found,
                                 node_ptr *cube)
{
  ExprMgr_ptr e = exprs_of(env);
  SexpFsm_ptr base = Prop_compute_ground_sexp_fsm(env, prop);
  // False here means undecided, so the caller keeps the region it has and prints a message.
  if (base == nullptr) return false;
  SymbTable_ptr st = SexpFsm_get_symb_table(base);
  FlatHierarchy_ptr h = FlatHierarchy_create(st);
  // The restriction is a small machine over the parameters alone, whose initial states and
  // invariant both exclude the bad cubes.
  FlatHierarchy_set_init(h, ExprMgr_not(e, bad));
  FlatHierarchy_set_invar(h, ExprMgr_not(e, bad));
  FlatHierarchy_calculate_vars_constrains(h);
  Set_t vars = Set_AddMembersFromList(Set_MakeEmpty(), params);
  SexpFsm_ptr restriction = SexpFsm_create(h, vars);
  Set_ReleaseSet(vars);
  FlatHierarchy_destroy(h);
  // The product is formed on a copy, because the property's own machine must stay unrestricted for
  // the rounds that follow.
  SexpFsm_ptr product = SexpFsm_copy(base);
  SexpFsm_apply_synchronous_product(product, restriction);
  SexpFsm_destroy(restriction);
  // A temporary property with the same formula carries the restricted machine, so the verdict and
  // trace of this check land on it and not on the caller's property. The product is handed over
  // and is not destroyed here.
  Prop_ptr q = Prop_create_partial(env, Prop_get_expr(prop), Prop_Ltl);
  Prop_take_scalar_sexp_fsm(q, product);
  Ic3_zolvic3_opts o;
  Ic3_zolvic3_opts_init_ltl(&o, env);
  // Without a trace a false verdict would be useless, since the new cube is read from the trace's
  // first step.
  o.gen_trace = true;
  if (opt_verbose_level_gt(opts_of(env), 0)) o.verbosity = 1;
  const int r = Ic3_smt_check_ltl_property(env, q, &o, nullptr, nullptr);
  bool decided = false;
  // Both answers need a zero return code and a settled status. A false verdict also needs a trace;
  // otherwise the check stays undecided.
  if (r == 0 && Prop_get_status(q) == Prop_True) {
    decided = true;
    *found = false;
  }
  else if (r == 0 && Prop_get_status(q) == Prop_False && Prop_get_trace(q) > 0) {
    TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
    // Trace numbers on a property start at 1 and positions in the manager at 0, so trace 4 is
    // found at position 3.
    Trace_ptr t = TraceMgr_get_trace_at_index(traces, Prop_get_trace(q) - 1);
    *cube = false_params_of(e, t, params);
    *found = true;
    decided = true;
  }
  // The temporary property is released only after its status and trace number have been read.
  Prop_destroy(q);
  return decided;
}

}  // namespace

node_ptr param_compute_region_bmc_ltl(TamrixEnv_ptr env, Prop_ptr prop, NodeList_ptr params, ParamMethod method,
                                      int32_t bound, int k, bool completion)
{
  (void)bound;
  StreamMgr_ptr s = streams_of(env);
  // Cubes of false parameters are sound only under monotonicity, and the region is built for the
  // property itself, not for its negation, so the method is refused unless all three flags are
  // set.
  if (!method.as_given || !method.monotonic || !method.extra_flag) {
    StreamMgr_print_error(s, "Parameter synthesis: the bounded method needs the property as given and monotonic "
                             "parameters\n");
    return nullptr;
  }
  OptsHandler_ptr opts = opts_of(env);
  ExprMgr_ptr e = exprs_of(env);
  int outcome = 0;
  const int loop = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), &outcome);
  if (outcome != 5) {
    StreamMgr_print_error(s, "Parameter synthesis: bad bmc_loopback \"%s\"\n", get_bmc_pb_loop(opts));
    return nullptr;
  }
  char loop_text[16];
  Bmc_Utils_ConvertLoopFromInteger(loop, loop_text, sizeof loop_text);
  BddEnc_ptr bdd = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  (void)Prop_compute_ground_sexp_fsm(env, prop);
  Run r;
  r.enc = zolv_bmc_new_encoder(bdd);
  ZolvEnc_reset_assertions(r.enc);
  r.rewriter = std::make_unique<PropRewriterGuard>(Prop_Rewriter_create(
      env, prop, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT, FSM_TYPE_SEXP, bdd));
  Prop_ptr rp = Prop_Rewriter_rewrite(r.rewriter->get());
  // The rewriter may add monitor variables to the machine. Their layer has to be committed to the
  // encoder before the problem is generated, or those variables would have no encoding.
  if (SymbLayer_ptr m = Prop_Rewriter_get_monitor_layer(r.rewriter->get())) {
    r.monitor = SymbLayer_get_name(m);
    if (!BaseEnc_layer_occurs(BASE_ENC(r.enc), r.monitor)) BaseEnc_commit_layer(BASE_ENC(r.enc), r.monitor);
  }
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(rp);
  if (fsm == nullptr || zolv_bmc_check_theories(env, fsm) != 0) return nullptr;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(r.enc));
  PredicateNormaliser_ptr norm = PredicateNormaliser_create_for_terms(st);
  // The solver searches for a path that satisfies the negated property, so a satisfying model is a
  // counterexample. The formula comes from the rewritten property, to match the machine taken from
  // it.
  node_ptr f = PredicateNormaliser_normalise_expr(norm, ExprMgr_not(e, Prop_get_flattened_expr(rp, st)));
  PredicateNormaliser_destroy(norm);
  f = Wff2Nnf(env, f);

  const bool verbose = opt_verbose_level_gt(opts, 0);
  FILE *out = StreamMgr_get_output_stream(s);
  zolv_env solver = ZolvEnc_get_environment(r.enc);
  // These two formulas are kept as complements: blocked goes to the solver and bad becomes the
  // result. Wherever a cube is added, both must be updated.
  node_ptr blocked = ExprMgr_true(e);  // the conjunction of the blocking formulas
  node_ptr bad = ExprMgr_false(e);     // the union of the bad cubes
  int count = 0;
  if (!verbose) {
    std::fprintf(out, "[");
    std::fflush(out);
  }
  // K is the current limit and i the next bound to try. Since i is not reset between completion
  // rounds, finished bounds are not repeated: with k = 10 the first pass covers 1 to 10 and the
  // next one 11 to 13.
  int K = k;
  int i = 1;
  // Each completion round condemns a valuation not yet condemned, so there
  // are at most as many rounds as valuations.
  const int n_params = static_cast<int>(NodeList_get_length(params));
  // With 3 parameters the limit is 9 rounds, one more than the 8 valuations. From 20 parameters on
  // it is fixed at 1048576, which also keeps the shift within the width of long.
  const long max_rounds = n_params < 20 ? (1L << n_params) + 1 : (1L << 20);
  long rounds = 0;
  for (;;) {
    for (; i <= K; ++i) {
      const int l = Bmc_Utils_RelLoop2AbsLoop(loop, i);
      // A single loopback must go back to a step from 0 to i - 1. With l = 5, for instance, bound
      // 5 is skipped with a warning and the search moves on to the next bound.
      if (Bmc_Utils_IsSingleLoopback(loop) && (l < 0 || l >= i)) {
        StreamMgr_print_error(s, "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", i,
                              loop_text);
      }
      else {
        if (verbose) {
          if (Bmc_Utils_IsNoLoopback(l))
            Logger_log(logger_of(env), "\nGenerating problem with bound %d, no loopback...\n", i);
          else if (Bmc_Utils_IsAllLoopbacks(l))
            Logger_log(logger_of(env), "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
          else Logger_log(logger_of(env), "\nGenerating problem with bound %d, loopback %s...\n", i, loop_text);
        }
        // The problem depends only on the bound and the loop, so it is built once and asserted
        // again for each counterexample of this bound.
        node_ptr problem = Zolv_Bmc_Gen_LtlProblem(fsm, r.enc, f, i, l);
        for (;;) {
          // Each query lives inside its own backtrack point. After the pop both the problem and
          // the blocking formula are gone, so the next query asserts the whole, by then longer,
          // blocking formula again.
          ZolvEnc_push_backtrack_point(r.enc);
          (void)ZolvEnc_assert_expr(r.enc, problem);
          (void)ZolvEnc_assert_expr(r.enc, ZolvEnc_expr_to_timed_expr(r.enc, blocked, 0));
          // The solver's 0 means no model is left for this bound and 1 means a counterexample;
          // another value is reported as an internal error.
          const int sat = zolv_solve(solver);
          if (sat == 0) {
            if (verbose) {
              std::fprintf(out, "-- no counterexample found with bound %d", i);
              if (Bmc_Utils_IsNoLoopback(loop)) std::fprintf(out, " and no loop");
              else if (!Bmc_Utils_IsAllLoopbacks(loop)) std::fprintf(out, " and loop at %s", loop_text);
              std::fprintf(out, "\n");
            }
            ZolvEnc_pop_backtrack_point(r.enc);
            break;
          }
          if (sat != 1) {
            ZolvEnc_pop_backtrack_point(r.enc);
            ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                                    "Unexpected result from Zolvane (%d)", sat);
          }
          // The region rests on its counterexamples: one no trace can show
          // gives no region.
          NodeList_ptr shown = SymbTable_get_layers_sf_i_vars(st, BaseEnc_get_committed_layer_names(BASE_ENC(r.enc)));
          const bool evidence = Zolv_model_shown(r.enc, shown, i);
          NodeList_destroy(shown);
          if (!evidence) {
            ZolvEnc_pop_backtrack_point(r.enc);
            if (!verbose) std::fprintf(out, "]\n");
            StreamMgr_print_error(s, "Parameter synthesis: the counterexample of bound %d cannot be shown\n", i);
            return nullptr;
          }
          // The cube of the parameters this counterexample sets false, read
          // from the model whether or not a trace is wanted.
          node_ptr cube = ExprMgr_true(e);
          // The values must be read before the backtrack point is popped, while the model exists.
          // Parameters are frozen, so step 0 speaks for the whole path. If a is true and b and c
          // are false, the cube is !b & !c, which removes two of the eight valuations: the one
          // found and the one with a false as well.
          for (ListIter_ptr it = NodeList_get_first_iter(params); !ListIter_is_end(it); it = ListIter_get_next(it)) {
            node_ptr p = NodeList_get_elem_at(params, it);
            zolv_term t = ZolvEnc_term_from_timed_var(r.enc, p, 0);
            zolv_term v = ZOLV_ERROR_TERM(t) ? t : zolv_get_model_value(solver, t);
            // A parameter with no term or no model value is taken as false, the same choice as in
            // false_params_of.
            if (ZOLV_ERROR_TERM(v) || zolv_term_is_true(solver, v) == 0) cube = ExprMgr_and(e, cube, ExprMgr_not(e, p));
          }
          // Stays at -1 when no trace is built, and the verbose output then leaves out the
          // execution sequence.
          int index = -1;
          if (opt_counter_examples(opts)) {
            NodeList_ptr symbols =
                SymbTable_get_layers_sf_i_vars(st, BaseEnc_get_committed_layer_names(BASE_ENC(r.enc)));
            // The trace is also built from the live model, so this too has to come before the pop.
            Trace_ptr trace =
                Zolv_create_trace_from_zolv_model(r.enc, symbols, TRACE_TYPE_CNTEXAMPLE, "PARAM BMC Counterexample", i);
            NodeList_destroy(symbols);
            TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
            index = TraceMgr_register_trace(traces, trace);
            Prop_set_trace(rp, Trace_get_id(trace));
          }
          ZolvEnc_pop_backtrack_point(r.enc);
          Prop_set_status(rp, Prop_False);
          if (verbose) {
            std::fprintf(out, "-- ");
            // The original property is printed, not the rewritten one, so the user sees the
            // specification as written.
            print_spec(out, prop, get_prop_print_method(opts));
            std::fprintf(out, "is false\n");
            if (index >= 0) {
              std::fprintf(out, "-- as demonstrated by the following execution sequence\n");
              TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
              TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), index);
            }
          }
          else {
            std::fprintf(out, "+");
            std::fflush(out);
          }
          ++count;
          bad = ExprMgr_or(e, bad, cube);
          blocked = ExprMgr_and(e, blocked, ExprMgr_not(e, cube));
          // A cube of no literal condemns every valuation: nothing is left.
          if (ExprMgr_is_true(e, cube)) break;
        }
      }
      // The short output has a plus for each counterexample and a dot for each bound. Three bounds
      // with two counterexamples at bound 2 print as [.++..].
      if (!verbose) {
        std::fprintf(out, ".");
        std::fflush(out);
      }
      else if (i == K) {
        std::fprintf(out, count > 0 ? "-- no further solutions found\n" : "-- no solutions found\n");
      }
    }
    // Without completion one pass over the bounds is the whole search. If nothing is left outside
    // the bad cubes, IC3 has nothing to check.
    if (!completion || ExprMgr_is_true(e, bad)) break;
    if (++rounds > max_rounds) {
      StreamMgr_print_error(s, "Parameter synthesis: the k-liveness completion makes no progress; the region is "
                               "only known to exclude the valuations with a counterexample up to bound %d\n", K);
      break;
    }
    if (verbose) std::fprintf(out, "\nPARAM-LTL: IC3 check started.\n");
    bool found = false;
    node_ptr cube = nullptr;
    // An undecided check does not discard the work done: the loop ends and the region found so far
    // is still returned, with a message saying how far it can be relied on.
    if (!check_completeness_with_ic3(env, prop, params, bad, &found, &cube)) {
      StreamMgr_print_error(s, "Parameter synthesis: the k-liveness completion gave no answer; the region is "
                               "only known to exclude the valuations with a counterexample up to bound %d\n", K);
      break;
    }
    // IC3 proved the property for all valuations outside the bad cubes, so the region is now exact
    // and not merely valid up to K.
    if (!found) {
      if (verbose) std::fprintf(out, "\nPARAM-LTL: No more solutions.\n");
      break;
    }
    if (verbose) std::fprintf(out, "\nPARAM-LTL: Uncomplete results, increasing K to %d.\n", K + 3);
    else {
      std::fprintf(out, " >> ");
      std::fflush(out);
    }
    // The cube from IC3 is excluded at once, before the longer bounds are tried. Each round
    // therefore shrinks the set still in question even if the three new bounds find nothing.
    bad = ExprMgr_or(e, bad, cube);
    blocked = ExprMgr_and(e, blocked, ExprMgr_not(e, cube));
    K += 3;
  }
  if (!verbose) {
    std::fprintf(out, "]\n");
    std::fflush(out);
  }
  // With no counterexample bad is still false and the region is true. With the cubes !a and !b the
  // region is equivalent to a & b.
  return ExprMgr_not(e, bad);
}
