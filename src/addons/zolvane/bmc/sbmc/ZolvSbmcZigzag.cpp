// The zig-zag check of SMT SBMC: one encoder for the whole run, the
// constraints valid at every larger bound asserted once, those of the
// current bound under one backtrack point; the completeness check proves a
// property once no simple path of the current length is left. Also the
// lasso counterexample and the shell commands.
#include <strings.h>

#include <algorithm>
#include <string>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/bmc/sbmc/ZolvSbmc.h"
#include "addons/zolvane/models/ZolvModels.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileLayers.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcCtl.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/prop/PropDb.h"
#include "addons/zolvane/bmc/ZolvPropRewriter.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "zolv/api/zolvane.h"

namespace {

// Carries a shell command through to a verdict. The command handler picks one property or all LTL
// properties, a wrapper gives each its own encoder and error protection, and Zolv_Sbmc_zigzag_incr
// rewrites the property, declares and commits its variables, then asserts and solves bound after
// bound. A model found on the way is read back into a trace while the solver still holds it. The
// verdict is stored in the property's status; the return value only says whether the check ran, so
// a false property also returns 0. The solve hook is one pointer shared by all checks.
ZolvSbmcSolveHook s_solve_hook = nullptr;

ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
FILE *out_of(TamrixEnv_ptr env) { return StreamMgr_get_output_stream(streams_of(env)); }
FILE *err_of(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams_of(env)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
PropDb_ptr db_of(TamrixEnv_ptr env) { return PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)); }
TamrixEnv_ptr env_of(ZolvEnc_ptr enc) { return EnvObject_get_environment(ENV_OBJECT(enc)); }
bool verbose(TamrixEnv_ptr env, int level) { return opt_verbose_level_ge(opts_of(env), level); }

// The head becomes part of the format string, so it must not contain a percent sign.
void log_expr(TamrixEnv_ptr env, int level, const std::string &head, node_ptr e)
{
  if (verbose(env, level)) Logger_nlog(logger_of(env), printer_of(env), (head + ": %N\n").c_str(), e);
}

void assert_expr(ZolvEnc_ptr enc, node_ptr e)
{
  // A refused assertion has to end the check: solving without it would allow models that the
  // encoding excludes, and so a wrong "is false". The solver's own message is printed first,
  // before the error leaves the function.
  if (ZolvEnc_assert_expr(enc, e) != 0) {
    zolv_print_last_error(err_of(env_of(enc)), ZolvEnc_get_environment(enc));
    ErrorMgr_internal_error(errmgr_of(env_of(enc)), "the SMT solver refused an assertion");
  }
}

void assert_list(ZolvEnc_ptr enc, const zolv_sbmc_list &list)
{
  for (node_ptr c : list) assert_expr(enc, c);
}

// 1 satisfiable, 0 unsatisfiable; any other answer stops the check.
int solve(ZolvEnc_ptr enc)
{
  // A hook, when set, takes the place of the solver call and must answer with the same ZOLV_SAT
  // and ZOLV_UNSAT codes.
  const int r = s_solve_hook != nullptr ? s_solve_hook(ZolvEnc_get_environment(enc))
                                        : zolv_solve(ZolvEnc_get_environment(enc));
  if (r == ZOLV_SAT) return 1;
  if (r == ZOLV_UNSAT) return 0;
  ErrorMgr_internal_error(errmgr_of(env_of(enc)), "Zolv_Sbmc_zigzag_incr: Unexpected value in smtResult");
}

bool has_infinite_precision_var(SymbTable_ptr st)
{
  SymbTableIterator iter;
  bool found = false;
  // Looks at every variable in the symbol table, not just those the property depends on. The
  // result only decides whether a warning is printed.
  for (SymbTable_gen_iter(st, &iter, STT_VAR); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter))
    if (!found && SymbType_is_infinite_precision(SymbTable_get_var_type(st, SymbTable_iter_get_symbol(st, &iter))))
      found = true;
  return found;
}

// Everything a check makes, released on every way out, errors included:
// the layer and the LTL information, the variable record, the rewriter
// (after the verdict is copied back).
struct Check {
  TamrixEnv_ptr env;
  ZolvEnc_ptr enc;
  // Belongs to the rewritten property. It is null until the rewriter has run, and the destructor
  // reads it only when layer is set.
  SexpFsm_ptr fsm = nullptr;
  PropRewriterGuard *rewriter = nullptr;
  zolv_sbmc_state_vars_ptr svs = nullptr;
  // Set just before the layer is created, so a failure halfway through the set-up is cleaned up as
  // well.
  bool layer = false;
  ~Check()
  {
    // The order matters: removing the layer uses the symbol table of fsm, so it comes before the
    // rewriter that produced fsm is deleted. The encoder must outlive this record, because both
    // steps take layers out of it.
    if (layer) zolv_sbmc_bmc_inc_shutdown_layer(fsm, enc);
    zolv_sbmc_state_vars_destroy(svs);
    // The rewriter takes its monitor layer out of our encoder.
    delete rewriter;
  }
};

}  // namespace

void zolv_sbmc_set_solve_hook(ZolvSbmcSolveHook hook) { s_solve_hook = hook; }

void zolv_sbmc_bmc_inc_shutdown_layer(SexpFsm_ptr fsm, ZolvEnc_ptr enc)
{
  TamrixEnv_ptr env = env_of(enc);
  // The map is reached through the environment, not through a parameter, so this also cleans up
  // after a check that was interrupted. The entry is cleared right after the map is freed.
  zolv_sbmc_info_map *map = zolv_sbmc_get_LTL_info(env);
  if (map != nullptr) {
    zolv_sbmc_info_map_free(map);
    zolv_sbmc_set_LTL_info(env, nullptr);
  }
  // A caller without a model may pass null; the encoder's own symbol table is used then.
  SymbTable_ptr st = fsm != nullptr ? SexpFsm_get_symb_table(fsm) : BaseEnc_get_symb_table(BASE_ENC(enc));
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)));
  // Undoes the commits in reverse: the SMT encoder first, then the Boolean encoder below it, and
  // the symbol table last, once neither holds the layer. The tests are needed because a check can
  // stop before one or both commits.
  if (BaseEnc_layer_occurs(BASE_ENC(enc), ZOLV_SBMC_LTL_LAYER_NAME))
    BaseEnc_remove_layer(BASE_ENC(enc), ZOLV_SBMC_LTL_LAYER_NAME);
  if (BaseEnc_layer_occurs(bool_enc, ZOLV_SBMC_LTL_LAYER_NAME)) BaseEnc_remove_layer(bool_enc, ZOLV_SBMC_LTL_LAYER_NAME);
  sbmc_drop_layer(st, ZOLV_SBMC_LTL_LAYER_NAME);
}

// Reads values from the solver's current model, so it must run right after a satisfiable answer
// and before the backtrack point is popped.
Trace_ptr Zolv_Sbmc_Utils_fill_cntexample(ZolvEnc_ptr enc, node_ptr l_var, int k, Trace_ptr trace)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  zolv_env solver = ZolvEnc_get_environment(enc);
  // The last step that has both a place in the path and variables in the encoder. With k = 3 and
  // variables up to time 6 this is min(3, 4) = 3.
  const int n = std::min(k, ZolvEnc_get_max_time(enc) - 2);
  // Indexed by step number: the trace starts with one step, and n more are appended to give steps
  // 0 to n.
  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  for (int t = 1; t <= n; ++t) steps.push_back(Trace_append_step(trace));
  std::vector<node_ptr> vars;
  NodeList_ptr symbols = Trace_get_symbols(trace);
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr s = NodeList_get_elem_at(symbols, it);
    // Keeps declared variables only. Symbols that are not variables and the bits of the Boolean
    // encoding are left out.
    if (SymbTable_is_symbol_var(st, s) && !BoolEnc_is_var_bit(bool_enc, s)) vars.push_back(s);
  }
  // A missing term or a missing value counts as false, so a loop variable unknown to the solver
  // simply means no loop at that step.
  auto is_true = [&](node_ptr var, int t) {
    zolv_term term = ZolvEnc_term_from_timed_var(enc, var, t);
    if (ZOLV_ERROR_TERM(term)) return false;
    zolv_term value = zolv_get_model_value(solver, term);
    return !ZOLV_ERROR_TERM(value) && zolv_term_is_true(solver, value) != 0;
  };
  int loop = -1;
  // Internal time 2 is step 0 of the path: with n = 2 the times 2, 3 and 4 give the states of
  // steps 0, 1 and 2.
  for (int i = 2; i <= n + 2; ++i) {
    // If several loop variables are true, the one with the highest index wins.
    if (l_var != nullptr && is_true(l_var, i)) loop = i - 2;
    for (node_ptr v : vars) {
      // An input read at model time m belongs to step m + 1.
      const bool input = SymbTable_is_symbol_input_var(st, v);
      const int step = input ? i - 1 : i - 2;
      // Drops the inputs of the last time: with n = 2 and i = 4 a state variable goes to step 2,
      // while an input would go to step 3, which does not exist. Inputs therefore fill steps 1 to
      // n.
      if (step > n) continue;
      node_ptr value = Zolv_get_timed_var_value(enc, v, i);
      if (value == nullptr) value = ExprMgr_false(exprs_of(env_of(enc)));
      Trace_step_put_value(trace, steps[static_cast<size_t>(step)], v, value);
    }
  }
  Trace_freeze(trace);
  // l_m: the last state equals the state of model time m - 1, the m-th step.
  if (loop >= 1) Trace_step_force_loopback(trace, Trace_ith_iter(trace, static_cast<unsigned>(loop)));
  return trace;
}

Trace_ptr Zolv_Sbmc_Utils_generate_and_print_cntexample(ZolvEnc_ptr enc, NodeList_ptr symbols, node_ptr l_var, int k)
{
  TamrixEnv_ptr env = env_of(enc);
  Trace_ptr trace =
      Trace_create(BaseEnc_get_symb_table(BASE_ENC(enc)), "ZOLV SBMC Counterexample", TRACE_TYPE_CNTEXAMPLE, symbols,
                   false);
  // Until it is registered the trace belongs to this function, so an error while it is filled has
  // to destroy it before passing on.
  try {
    Zolv_Sbmc_Utils_fill_cntexample(enc, l_var, k, trace);
  } catch (...) {
    Trace_destroy(trace);
    throw;
  }
  std::fprintf(out_of(env), "-- as demonstrated by the following execution sequence\n");
  TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  // From here on the trace manager holds the trace, so a caller must not destroy the returned
  // pointer.
  TraceMgr_register_trace(tm, trace);
  TraceMgr_execute_plugin(tm, nullptr, -1, -1);
  return trace;
}

int Zolv_Sbmc_zigzag_incr(TamrixEnv_ptr env, ZolvEnc_ptr enc, Prop_ptr prop, int max_k, int virtual_unrolling,
                          int completeness)
{
  // A property that already has a verdict is left alone, and that counts as success.
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  // Made before anything else, so that each later return or error runs its destructor.
  Check c{env, enc};
  (void)Prop_compute_ground_sexp_fsm(env, prop);
  c.rewriter = new PropRewriterGuard(ZolvPropRewriter_create(env, prop, WFF_REWRITE_METHOD_NEXT_STEP,
                                                             WFF_REWRITE_KIND_INPUTS_AND_NEXT, enc, nullptr));
  // From here the rewritten property supplies the model and formula and receives the verdict,
  // while the original prop is used for the lines printed to the user.
  Prop_ptr rprop = Prop_Rewriter_rewrite(c.rewriter->get());
  c.fsm = Prop_get_scalar_sexp_fsm(rprop);
  if (c.fsm == nullptr) ErrorMgr_internal_error(errmgr_of(env), "the rewritten property has no scalar model");
  if (zolv_bmc_check_theories(env, c.fsm) != 0) return 1;
  SymbTable_ptr st = SexpFsm_get_symb_table(c.fsm);
  ExprMgr_ptr e = exprs_of(env);
  FILE *log = Logger_get_stream(logger_of(env));

  if (completeness != 0 && has_infinite_precision_var(st))
    StreamMgr_print_error(streams_of(env), "%s",
                          "*** Warning: Performing completeness check with models that contain ***\n"
                          "*** Warning: infinite precision variables is still experimental and ***\n"
                          "*** Warning: may result in errors or strange behaviors              ***\n");
  // Keep this very node: f0 is also the key of its own entry in the LTL information, looked up
  // below by map->at(f0).
  node_ptr f0 = zolv_sbmc_make_boolean_formula(env, rprop);
  // Assertions left from earlier use would stay in force at every bound and could turn a
  // satisfiable problem into an unsatisfiable one.
  ZolvEnc_reset_assertions(enc);

  c.svs = zolv_sbmc_state_vars_create(env);
  if (verbose(env, 5)) zolv_sbmc_state_vars_print(c.svs, log);
  {
    // The list belongs to the variable record and is extended in place. Inputs are left out, and
    // the membership test avoids duplicates.
    NodeList_ptr trans = zolv_sbmc_state_vars_get_trans_state_vars(c.svs);
    NodeList_ptr vars = SexpFsm_get_vars_list(c.fsm);
    for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      node_ptr v = NodeList_get_elem_at(vars, it);
      if (SymbTable_is_symbol_state_var(st, v) && !NodeList_belongs_to(trans, v)) NodeList_append(trans, v);
    }
  }
  // A layer left by an interrupted check goes first.
  if (zolv_sbmc_get_LTL_info(env) != nullptr || SymbTable_get_layer(st, ZOLV_SBMC_LTL_LAYER_NAME) != nullptr)
    zolv_sbmc_bmc_inc_shutdown_layer(c.fsm, enc);
  c.layer = true;
  SymbLayer_ptr layer = SymbTable_create_layer(st, ZOLV_SBMC_LTL_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  zolv_sbmc_state_vars_set_l_var(c.svs, zolv_sbmc_add_new_state_variable(env, layer, "#LTL_l"));
  zolv_sbmc_state_vars_set_LoopExists_var(c.svs, zolv_sbmc_add_new_state_variable(env, layer, "#LTL_LoopExists"));
  (void)zolv_sbmc_add_new_state_variable(env, layer, "#LTL_ass_SimplePath");
  zolv_sbmc_state_vars_set_LastState_var(c.svs, zolv_sbmc_add_new_state_variable(env, layer, "#LTL_LastState"));
  zolv_sbmc_info_map *map = zolv_sbmc_init_LTL_info(
      env, layer, f0, zolv_sbmc_state_vars_get_translation_vars_pd0(c.svs),
      zolv_sbmc_state_vars_get_translation_vars_pdx(c.svs), zolv_sbmc_state_vars_get_translation_vars_aux(c.svs), 0,
      virtual_unrolling);
  // Stored as soon as it exists, since the clean-up finds and frees the map through the
  // environment.
  zolv_sbmc_set_LTL_info(env, map);
  SymbTable_layer_add_to_class(st, ZOLV_SBMC_LTL_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);
  // Both commits wait until zolv_sbmc_init_LTL_info has added its variables, so that the layer is
  // complete when the encoders take it in.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), ZOLV_SBMC_LTL_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(enc), ZOLV_SBMC_LTL_LAYER_NAME);
  zolv_sbmc_find_relevant_vars(env, c.svs, c.fsm, f0);
  if (verbose(env, 5)) zolv_sbmc_state_vars_print(c.svs, log);

  node_ptr l_var = zolv_sbmc_state_vars_get_l_var(c.svs);
  node_ptr last_var = zolv_sbmc_state_vars_get_LastState_var(c.svs);
  auto at = [&](node_ptr v, int t) { return ExprMgr_attime(e, v, t, st); };
  // Whether a loop exists is one fact about the whole path, so its variable is read at one fixed
  // time instead of at each step.
  node_ptr loop_exists = at(zolv_sbmc_state_vars_get_LoopExists_var(c.svs), zolv_sbmc_L_state());
  auto el = [&](int i) { return at(l_var, zolv_sbmc_real_k(i)); };
  auto last_state = [&](int i) { return at(last_var, zolv_sbmc_real_k(i)); };
  NodeList_ptr system = zolv_sbmc_state_vars_get_simple_path_system_vars(c.svs);
  std::vector<node_ptr> in_loop;
  // The two special states get their vectors before any step does. They have internal times of
  // their own, and the vectors are indexed by internal time, as the lookup of the root below
  // shows.
  zolv_sbmc_init_state_vector(enc, f0, map, zolv_sbmc_L_state(), last_var, loop_exists);
  zolv_sbmc_init_state_vector(enc, f0, map, zolv_sbmc_E_state(), last_var, loop_exists);
  // Holds at step 0 for every bound, so it is asserted once and never taken back, like the base
  // constraints that follow.
  node_ptr init = ZolvBmc_Model_GetInitI(enc, c.fsm, zolv_sbmc_real_k(0));
  log_expr(env, 6, "Forced initial condition", init);
  assert_expr(enc, init);
  assert_list(enc, zolv_sbmc_unroll_base(enc, f0, map, loop_exists, 1));

  // Has to be handled here: the loop tests its limit at the end of a round, so without this return
  // bound 0 would be examined even for a negative limit.
  if (max_k < 0) {
    // Nothing is examined: the bound is shown as given.
    std::fprintf(out_of(env), "-- terminating with bound %d.\n", max_k);
    std::fflush(out_of(env));
    return 0;
  }
  bool found = false;
  // The previous bound, with -1000 standing for none. It is negative so that max(p, 0) below
  // starts at 0 in the first round.
  int p = -1000;
  for (int k = 0;; ++k) {
    const bool first = p == -1000;
    if (verbose(env, 1))
      Logger_log(logger_of(env), "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    // Goes one step past the bound because the state vectors made next reach k + 1; their
    // variables must exist by then.
    ZolvEnc_allocates_vars_upto_time(enc, zolv_sbmc_real_k(k + 1));
    // Each step is prepared exactly once: the first round does 0 and 1, and the round for k = 3
    // with p = 2 does step 4 only.
    for (int t = first ? 0 : p + 2; t <= k + 1; ++t)
      zolv_sbmc_init_state_vector(enc, f0, map, zolv_sbmc_real_k(t), last_var, loop_exists);
    // Adds just the missing transitions: none for k = 0, T(0,1) for k = 1, and T(2,3) for k = 3
    // with p = 2. They stay asserted for all later bounds.
    for (int j = std::max(p, 0); j <= k - 1; ++j) {
      node_ptr tr = ZolvBmc_Model_GetUnrolling(enc, c.fsm, zolv_sbmc_real_k(j), zolv_sbmc_real_k(j + 1));
      if (verbose(env, 2)) {
        std::fprintf(err_of(env), "Forced T(%d,%d)", j, j + 1);
        if (verbose(env, 7)) Logger_nlog(logger_of(env), printer_of(env), ": %N", tr);
        std::fprintf(err_of(env), "\n");
      }
      assert_expr(enc, tr);
    }
    const int from = first ? 0 : p + 1;
    for (int m = from; m <= k; ++m) {
      // l_m selects a loop back to step m, so the state before it must equal the end state: l_3
      // requires s_2 = s_E. Step 0 has no state before it, which is why l_0 is fixed to false.
      node_ptr cl = m == 0 ? ExprMgr_iff(e, el(0), ExprMgr_false(e))
                           : ExprMgr_implies(e, el(m), zolv_sbmc_equal_vectors_formula(enc, system, zolv_sbmc_real_k(m - 1),
                                                                                       zolv_sbmc_E_state()));
      log_expr(env, 6, m == 0 ? "Created (l_0 <=> false)" : "Created (l_" + std::to_string(m) + " => (s_" +
                                                                  std::to_string(m - 1) + " = s_E))",
               cl);
      assert_expr(enc, cl);
    }
    // Steps before the bound can never be last again, so this is permanent. LastState_k itself is
    // left open here: at k = 3 only LastState_2 is fixed to false, and LastState_3 is set to true
    // further down, under the backtrack point.
    for (int m = std::max(p, 0); m <= k - 1; ++m) {
      node_ptr cl = ExprMgr_iff(e, last_state(m), ExprMgr_false(e));
      log_expr(env, 6, "Created (LastState_" + std::to_string(m) + " <=> false)", cl);
      assert_expr(enc, cl);
    }
    // Must follow the order of m, since in_loop is handed from call to call; a null result means
    // there is nothing to assert.
    for (int m = from; m <= k; ++m) {
      node_ptr cl = zolv_sbmc_build_InLoop_i(enc, c.svs, in_loop, m);
      if (cl != nullptr) assert_expr(enc, cl);
    }
    // Only this direction is valid for all bounds. That an existing loop has some l_m set cannot
    // be asserted for good, because a later bound may supply that l_m.
    for (int m = from; m <= k; ++m) assert_expr(enc, ExprMgr_implies(e, el(m), loop_exists));
    assert_list(enc, zolv_sbmc_unroll_invariant(enc, f0, p, k, c.svs, in_loop, map, loop_exists, 1));
    if (first) {
      // The translation of the whole formula at step 0 and depth 0. Forcing it true demands a path
      // on which the negated property holds. The expression does not depend on the bound, so the
      // first round is enough.
      node_ptr root = (*map->at(f0)->trans_bes).at(static_cast<size_t>(zolv_sbmc_real_k(0))).at(0);
      log_expr(env, 6, "Forced [[f]]_0^0 to true", root);
      assert_expr(enc, root);
    }
    // Solved before anything specific to bound k is added. All that is asserted so far also holds
    // in every later round, so if it is unsatisfiable already, no larger bound can give a
    // counterexample and the property is true. Without this option the loop never reports "is
    // true".
    if (completeness != 0) {
      for (int m = from; m <= k; ++m) assert_list(enc, zolv_sbmc_SimplePaths(enc, c.svs, in_loop, m));
      if (solve(enc) == 0) {
        sbmc_print_verdict(env, prop, k, "is true");
        Prop_set_status(rprop, Prop_True);
        break;
      }
      sbmc_print_bound_line(env, prop, "-- could not terminate yet with bound %d", k);
    }
    if (verbose(env, 2)) Logger_log(logger_of(env), "Adding k-dependent stuff\n");
    // Everything asserted up to the matching pop fits bound k only; what came before stays for the
    // next rounds.
    ZolvEnc_push_backtrack_point(enc);
    {
      // The bound-dependent part goes with the backtrack point on every way out.
      struct Pop {
        // The pop happens at the end of the enclosing block, after the trace has been read from
        // the model, and also when an error leaves the block.
        ZolvEnc_ptr enc;
        ~Pop() { ZolvEnc_pop_backtrack_point(enc); }
      } pop{enc};
      // The opposite of what the next round asserts for the same step: at k = 3 LastState_3 is
      // true here, and at k = 4 it becomes permanently false. Both can hold in turn only because
      // this one is popped.
      node_ptr ls = ExprMgr_iff(e, last_state(k), ExprMgr_true(e));
      log_expr(env, 6, "Created (LastState_" + std::to_string(k) + " <=> true)", ls);
      assert_expr(enc, ls);
      assert_list(enc, zolv_sbmc_dependent(enc, f0, k, c.svs, in_loop, loop_exists, map));
      const bool sat = solve(enc) == 1;
      // The model's frames 2 .. n + 2 are the steps of the trace.
      const int steps = std::min(k, ZolvEnc_get_max_time(enc) - 2);
      // Asked only for a satisfiable answer. A non-empty text gives the reason why the model
      // cannot be shown as a trace; the status is then left unset and the search ends.
      const std::string why = sat ? Zolv_model_unshowable(enc, SexpFsm_get_symbols_list(c.fsm), steps, 2) : "";
      if (!why.empty()) {
        std::fprintf(err_of(env), "%s\n", why.c_str());
        sbmc_print_bound_line(env, prop, "-- no counterexample found with bound %d", k);
        found = true;  // no verdict, and no deeper bound
      } else if (sat) {
        sbmc_print_verdict(env, prop, k, "is false");
        Prop_set_status(rprop, Prop_False);
        // The verdict stands even when traces are switched off; only the trace and its number are
        // skipped.
        if (opt_counter_examples(opts_of(env))) {
          Zolv_Sbmc_Utils_generate_and_print_cntexample(enc, SexpFsm_get_symbols_list(c.fsm), l_var, k);
          // The number of the trace is the size of the manager's list, so this must come after the
          // trace has been registered.
          Prop_set_trace(rprop, TraceMgr_get_size(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR))));
        }
        found = true;
      } else {
        sbmc_print_bound_line(env, prop, "-- no counterexample found with bound %d", k);
      }
      if (verbose(env, 2)) std::fprintf(err_of(env), "Deleting k-dependent stuff\n");
    }
    // Tested after solving, so the limit itself is examined: max_k = 2 tries the bounds 0, 1 and 2
    // and stops at k = 2. The closing line is printed only if the search ended without a
    // counterexample.
    if (k + 1 > max_k) {
      if (!found) {
        std::fprintf(out_of(env), "-- terminating with bound %d.\n", k);
        std::fflush(out_of(env));
      }
      break;
    }
    // The next round extends from here; all the lower limits above are computed from p.
    p = k;
    if (found) break;
  }
  return 0;
}

int Zolvane_sbmc_check_zigzag_inc(TamrixEnv_ptr env, Prop_ptr prop, int max_k, int virtual_unrolling,
                                  int completeness)
{
  // Starts as failure, so an error before the check returns is not taken for success.
  int result = 1;
  ZolvEnc_ptr enc = nullptr;
  struct Destroy {
    // A reference, because the encoder is created only later, inside the protected call; the
    // destructor must see the final pointer.
    ZolvEnc_ptr &enc;
    ~Destroy()
    {
      if (enc != nullptr) ZolvEnc_destroy(enc);
    }
  } destroy{enc};
  // Turns an error raised in the check into a false result. The encoder is declared outside the
  // call, so it is destroyed after the check has released its layers, in the error case too.
  const bool ran = ErrorMgr_protect(errmgr_of(env), [&]() {
    // Each property is checked in an encoder of its own, made after the
    // rewriter has added its monitors (committed to it by the check).
    enc = zolv_bmc_new_encoder(BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)));
    result = Zolv_Sbmc_zigzag_incr(env, enc, prop, max_k, virtual_unrolling, completeness);
  });
  return ran ? result : 1;
}

int Zolvane_sbmc_check_props_zigzag_inc(TamrixEnv_ptr env, NodeList_ptr props, int max_k, int virtual_unrolling,
                                        int completeness)
{
  for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    // The list stores properties as plain nodes, hence the cast. The first check that fails to run
    // ends the loop, and the remaining properties are not examined; a false property returns 0 and
    // does not stop it.
    const int r = Zolvane_sbmc_check_zigzag_inc(env, reinterpret_cast<Prop_ptr>(NodeList_get_elem_at(props, it)),
                                                max_k, virtual_unrolling, completeness);
    if (r != 0) return r;
  }
  return 0;
}

int Zolv_Sbmc_zigzag_incr_assume(TamrixEnv_ptr env, ZolvEnc_ptr, Prop_ptr, int, int, int)
{
  ErrorMgr_internal_error(errmgr_of(env), "currently not implemented");
}

int ZolvSbmc_check_psl_property(TamrixEnv_ptr env, Prop_ptr)
{
  ErrorMgr_internal_error(errmgr_of(env), "not yet implemented");
}

// ---- Commands ----------------------------------------------------------------------

namespace {

int usage(TamrixEnv_ptr env)
{
  // Each text is passed as an argument of "%s", so it is never read as a format string itself.
  static const char *const lines[] = {
      "usage: zolv_check_ltlspec_sbmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"]\n"
      "                                   [-k max_length] [-N] [-c]\n",
      "  -h \t\tPrints the command usage.\n",
      "  -n idx\tChecks the LTL property specified with <idx>\n        \t(using incremental algorithms).\n",
      "  -p \"formula\"\tChecks the specified LTL property\n",
      "  -P \"name\"\tChecks the LTL property with name <name>.\n",
      "\t\tIf no property is specified, checks all LTL properties (using \n\t\tincremental algorithms).\n",
      "  -k max_length\tChecks the property using <max_length> value instead of using \n\t\tthe variable <bmc_length> "
      "value.\n",
      "  -N \t\tDoes not perform virtual unrolling.\n",
      "  -c \t\tPerforms completeness check.\n"};
  for (const char *l : lines) StreamMgr_print_error(streams_of(env), "%s", l);
  return 1;
}

}  // namespace

int Zolv_CommandCheckLtlSpecSbmcInc(TamrixEnv_ptr env, int argc, char **argv)
{
  Prop_ptr prop = nullptr;
  bool have_formula = false, have_k = false;
  std::string formula;
  // The default bound comes from the options; -k replaces it for this call only.
  int k = get_bmc_pb_length(opts_of(env));
  int virtual_unrolling = 1, completeness = 0;
  // Accepts an index only if it exists and belongs to an LTL property. prop stays unchanged on
  // failure, and the caller returns 1.
  auto select = [&](int index) {
    if (index == -1) return false;
    Prop_ptr p = PropDb_get_prop_at_index(db_of(env), index);
    if (Prop_check_type(p, Prop_Ltl) != 0) return false;
    prop = p;
    return true;
  };
  // Makes -n, -p and -P exclude each other and themselves: a second one is reported here, and the
  // caller only has to return.
  auto already = [&]() {
    if (prop == nullptr && !have_formula) return false;
    ErrorMgr_error_property_already_specified(errmgr_of(env));
    return true;
  };
  // The option scanner keeps its position in global state, so it must be reset before each
  // command.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hn:p:P:k:Nc")) != EOF) {
    switch (c) {
      case 'h': return usage(env);
      case 'n':
        // The duplicate test comes first, so a second selection is refused without looking up its
        // index.
        if (already() || !select(PropDb_get_prop_index_from_string(db_of(env), util_optarg))) return 1;
        break;
      case 'P': {
        if (already()) return 1;
        const int index = PropDb_prop_parse_name(db_of(env), util_optarg);
        if (index == -1) {
          StreamMgr_print_error(streams_of(env), "No property named \"%s\" in the property database \n", util_optarg);
          return 1;
        }
        if (!select(index)) return 1;
        break;
      }
      case 'p':
        if (already()) return 1;
        formula = util_optarg;
        // Only remembered for now: parsing waits until all options are read and the model is known
        // to be built.
        have_formula = true;
        break;
      case 'k': {
        if (have_k) {
          StreamMgr_print_error(streams_of(env), "Option -k cannot be specified more than once.\n");
          return 1;
        }
        int v = 0;
        // Refuses text that is not an integer as well as negative numbers. A value of 0 is
        // accepted and examines bound 0 only.
        if (util_str2int(util_optarg, &v) != 0 || v < 0) {
          StreamMgr_print_error(streams_of(env), "Error: string \"%s\" is not valid. An integer was expected.\n",
                                util_optarg);
          return 1;
        }
        k = v;
        have_k = true;
        break;
      }
      case 'N': virtual_unrolling = 0; break;
      case 'c': completeness = 1; break;
      default: return 1;
    }
  }
  if (util_optind < argc) {
    StreamMgr_print_error(streams_of(env), "You specified one or more invalid options.\n\n");
    return 1;
  }
  if (have_formula) {
    // Tested before parsing, because the formula is parsed and added against the symbol table of
    // the model.
    if (Zolvane_check_if_model_was_built(env, err_of(env)) != 0) return 1;
    const int index = PropDb_prop_parse_and_add(db_of(env), SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)),
                                                formula.c_str(), Prop_Ltl, nullptr);
    if (index == -1) return 1;
    prop = PropDb_get_prop_at_index(db_of(env), index);
  }
  // Covers the ways that skip the block above: a property picked by index or name, and no
  // selection at all.
  if (Zolvane_check_if_model_was_built(env, err_of(env)) != 0) return 1;
  if (prop != nullptr) return Zolvane_sbmc_check_zigzag_inc(env, prop, k, virtual_unrolling, completeness);
  // With no property selected all LTL properties are checked, in the order of the size-sorted list
  // if that option is on. The list is owned here in both cases.
  NodeList_ptr props =
      opt_use_coi_size_sorting(opts_of(env))
          ? PropDb_get_ordered_props_of_type(db_of(env), FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY)),
                                             Prop_Ltl)
          : PropDb_get_props_of_type(db_of(env), Prop_Ltl);
  // The result is kept so that the list can be destroyed before returning, whether or not every
  // check ran.
  const int r = Zolvane_sbmc_check_props_zigzag_inc(env, props, k, virtual_unrolling, completeness);
  NodeList_destroy(props);
  return r;
}

int ZolvSbmc_CommandCheckLtlSpecSBmc(TamrixEnv_ptr env, int, char **)
{
  ErrorMgr_internal_error(errmgr_of(env), "not yet implemented.");
}

int ZolvSbmc_CommandGenLtlSpecSBmc(TamrixEnv_ptr env, int, char **)
{
  ErrorMgr_internal_error(errmgr_of(env), "not yet implemented");
}

void zolv_sbmc_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "_zolv_check_ltlspec_sbmc", ZolvSbmc_CommandCheckLtlSpecSBmc, 0, true);
  Cmd_CommandAdd(env, "_zolv_gen_ltlspec_sbmc", ZolvSbmc_CommandGenLtlSpecSBmc, 0, true);
  Cmd_CommandAdd(env, "zolv_check_ltlspec_sbmc_inc", Zolv_CommandCheckLtlSpecSbmcInc, 0, true);
}
