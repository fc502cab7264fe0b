// Interpolation-based proofs of invariants: McMillan's interpolation over a
// bounded unrolling (the reachable states over-approximated by interpolants
// until they close) and interpolation sequences over one incrementally
// unrolled path (Vizel and Grumberg), on Craig interpolants of the solver.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/bmc/ZolvBmc_private.h"
#include "addons/zolvane/enc/zolv_compat.h"
#include "addons/zolvane/models/ZolvModels.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node.h"
#include "core/utils/Set.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/fsm/sexp/BelvaneTheory.h"
#include "core/mc/mcCtl.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/Logger.h"
#include "zolv/api/zolvane.h"

using namespace zolvbmc;

namespace {


bool has_unbounded(SymbTable_ptr st)
{
  Set_t tags = SymbTable_get_type_tags(st);
  bool unbounded = false;
  for (int tag : {SYMB_TYPE_INTEGER, SYMB_TYPE_REAL, SYMB_TYPE_CONTINUOUS})
    unbounded = unbounded || Set_IsMember(tags, (Set_Element_t)NODE_FROM_INT(tag));
  Set_ReleaseSet(tags);
  return unbounded;
}

bool has_words(SymbTable_ptr st)
{
  Set_t tags = SymbTable_get_type_tags(st);
  const bool words = Set_IsMember(tags, (Set_Element_t)NODE_FROM_INT(SYMB_TYPE_SIGNED_WORD)) ||
                     Set_IsMember(tags, (Set_Element_t)NODE_FROM_INT(SYMB_TYPE_UNSIGNED_WORD));
  Set_ReleaseSet(tags);
  return words;
}

// The interpolation options: fixed ones, then those of word models; a null
// name ends the array. The bit-vector solver stays eager: the solver has no
// lazy one, and an environment asked for it could not be created.
std::vector<ZolvEncOption> itp_options(SymbTable_ptr st)
{
  std::vector<ZolvEncOption> o = {{"interpolation", "true"}};
  if (SymbTable_get_functions_num(st) == 0) {
    o.push_back({"theory.eq_propagation", "false"});
    // Without functions the equality solver has nothing of its own to
    // decide, and it gives no interpolants: arithmetic equalities then go
    // to the arithmetic solver, which does.
    o.push_back({"theory.euf.enabled", "false"});
    o.push_back({"theory.la.detect_euf_fragment", "false"});
  }
  if (has_words(st)) {
    static const ZolvEncOption words[] = {{"preprocessor.free_input_propagation", "false"},
                                          {"theory.eq_propagation", "false"},
                                          {"theory.euf.dyn_ack", "0"},
                                          {"preprocessor.simplification", "3"},
                                          {"theory.bv.bit_blast_mode", "0"},
                                          {"theory.bv.interpolation_mode", "0"},
                                          {"theory.euf.enabled", "true"}};
    for (const ZolvEncOption &w : words) o.push_back(w);
  }
  o.push_back({nullptr, nullptr});
  return o;
}

void logn(TamrixEnv_ptr env, int level, const char *fmt, node_ptr n)
{
  if (!opt_verbose_level_ge(opts_of(env), level)) return;
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  Logger_nlog(logger, MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), fmt, n);
}

void logt(TamrixEnv_ptr env, int level, const char *fmt, int i, zolv_term t)
{
  if (!opt_verbose_level_ge(opts_of(env), level)) return;
  char *text = zolv_term_repr(t);
  Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), fmt, i, text != nullptr ? text : "(null)");
  zolv_free(text);
}

int new_group(ZolvEnc_ptr enc, zolv_env s, bool print, const char *func)
{
  const int g = zolv_create_itp_group(s);
  if (g < 0) {
    if (print) zolv_print_last_error(err_of(env_of(enc)), s);
    ErrorMgr_internal_error(errmgr_of(env_of(enc)), "%s:%d:%s: Could not create itp group.", __FILE__, __LINE__,
                            func);
  }
  if (zolv_set_itp_group(s, g) != 0) {
    zolv_print_last_error(err_of(env_of(enc)), s);
    ErrorMgr_internal_error(errmgr_of(env_of(enc)), "%s:%d:%s: Could not create itp group.", __FILE__, __LINE__,
                            func);
  }
  return g;
}

int solve_env(TamrixEnv_ptr env, zolv_env s)
{
  const int r = zolv_solve(s);
  if (r == ZOLV_SAT || r == ZOLV_UNSAT) return r == ZOLV_SAT ? 1 : 0;
  zolv_print_last_error(err_of(env), s);
  ErrorMgr_internal_error(errmgr_of(env), "Solver replied UNKNOWN");
}

void assert_term(TamrixEnv_ptr env, zolv_env s, zolv_term t)
{
  if (t.repr == nullptr || zolv_assert_formula(s, t) != 0) {
    zolv_print_last_error(err_of(env), s);
    ErrorMgr_internal_error(errmgr_of(env), "the SMT solver refused an assertion");
  }
}

bool is_leaf(int type)
{
  switch (type) {
    case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP: case ATOM: case DOT: case BIT: case ARRAY: case TRUE: case FALSE: case FAILURE:
      return true;
    default: return false;
  }
}

// Frozen variables are encoded once, at frame 0, whatever the frame: an
// interpolant over frame t may name them at 0. They are moved to frame t
// so that the formula is over one frame (iterative, shared subterms once).
node_ptr retime_frozen(ZolvEnc_ptr enc, node_ptr expr, int frame)
{
  if (frame == 0 || expr == nullptr) return expr;
  TamrixEnv_ptr env = env_of(enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  NodeMgr_ptr nm = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  ExprMgr_ptr e = exprs_of(env);
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> stack{{expr, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (n == nullptr || done.count(n) != 0) continue;
    const int type = node_get_type(n);
    if (is_leaf(type)) {
      done[n] = n;
      continue;
    }
    if (type == ATTIME) {
      node_ptr v = car(n);
      done[n] = node_get_int(cdr(n)) == 0 && SymbTable_is_symbol_frozen_var(st, v) ? ExprMgr_attime(e, v, frame, st)
                                                                                     : n;
      continue;
    }
    if (!expanded) {
      stack.push_back({n, true});
      stack.push_back({car(n), false});
      stack.push_back({cdr(n), false});
      continue;
    }
    node_ptr l = car(n) != nullptr ? done[car(n)] : nullptr;
    node_ptr r = cdr(n) != nullptr ? done[cdr(n)] : nullptr;
    done[n] = l == car(n) && r == cdr(n) ? n : NodeMgr_find_node(nm, type, l, r);
  }
  return done[expr];
}

// A term over frame t as the same formula over the current state.
node_ptr untimed_from(ZolvEnc_ptr enc, zolv_term t, int frame)
{
  return ZolvEnc_expr_to_untimed_expr_explicit_time(enc, retime_frozen(enc, ZolvEnc_term_to_timed_expr(enc, t), frame),
                                                    frame);
}

node_ptr not_at(ZolvEnc_ptr enc, node_ptr p, int t)
{
  TamrixEnv_ptr env = env_of(enc);
  return ZolvBmc_untimed_expr_to_time(env, BaseEnc_get_symb_table(BASE_ENC(enc)), ExprMgr_not(exprs_of(env), p), t);
}

// Boolean and one of integer or real arithmetic. Bit-vectors only when
// words are bit-blasted: the solver's bit-vector theory gives no proofs,
// so native word atoms could not be interpolated (it would answer UNKNOWN
// in the middle of a run).
int refuse_theories(TamrixEnv_ptr env, SexpFsm_ptr fsm)
{
  const bool native = opt_zolv_native_word_support(opts_of(env));
  int allowed = BELVANE_THEORY_BOOLEAN | BELVANE_THEORY_LIA_OR_LRA;
  if (!native) allowed |= BELVANE_THEORY_BV;
  if (Belvane_compile_check_theory_fsm_constraints_report(env, fsm, allowed) == 0) return 0;
  if (native && Belvane_compile_check_theory_fsm_constraints(env, fsm, allowed | BELVANE_THEORY_BV) == 0)
    StreamMgr_print_error(streams_of(env),
                          "Interpolation over native words is not available: set zolv_native_word_support to 0.\n");
  return 1;
}

struct EncGuard {
  ZolvEnc_ptr enc = nullptr;
  ~EncGuard()
  {
    if (enc != nullptr) ZolvEnc_destroy(enc);
  }
};

struct EnvGuard {
  zolv_env env{nullptr};
  ~EnvGuard()
  {
    if (env.repr != nullptr) zolv_destroy_env(env);
  }
};

}  // namespace

namespace {

// McMillan's loop at bound k from the initial formula i0 (timed, frame 0):
// bad_at(t) is the bad formula at frame t, extra (untimed, or null) a
// state constraint conjoined at every frame. 0 no conclusion, 1 a path
// from i0 to bad (its trace of frames 0 .. k + 1 in *trace when given), 2
// proved (the invariant R, untimed, in *invariant when given). With
// evidence a path whose values cannot be shown gives 3.
template <class Bad>
int itp_loop(TamrixEnv_ptr env, SexpFsm_ptr fsm, node_ptr i0, node_ptr extra, Bad &&bad_at, int k, Trace_ptr *trace,
             node_ptr *invariant, bool evidence = false)
{
  ExprMgr_ptr e = exprs_of(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  // The run's own encoder; a guard destroys it on every way out, errors
  // included, before they reach the caller's frame.
  const std::vector<ZolvEncOption> options = itp_options(st);
  EncGuard e2{zolv_bmc_new_encoder_ext(bdd_enc_of(env), true, options.data())};
  zolv_env s2 = ZolvEnc_get_environment(e2.enc);
  auto ex = [&](int t) {
    return extra == nullptr ? ExprMgr_true(e) : ZolvBmc_untimed_expr_to_time(env, st, extra, t);
  };
  node_ptr bad = ExprMgr_false(e);
  node_ptr tail = ZolvBmc_Model_GetUnrolling(e2.enc, fsm, 1, k + 1);
  for (int t = 1; t <= k + 1; ++t) {
    bad = ExprMgr_or(e, bad, bad_at(e2.enc, t));
    if (t >= 2) tail = ExprMgr_and(e, tail, ex(t));
  }
  node_ptr step = ExprMgr_and(e, ZolvBmc_Model_GetPathNoInit(e2.enc, fsm, 1), ExprMgr_and(e, ex(0), ex(1)));
  node_ptr r = i0;
  bool widened = false;
  // Over unbounded integers and reals the interpolants may form an ascending
  // chain that never closes (each widening adds states, the formula grows
  // and each solve takes longer): after this many widenings the bound gives
  // no conclusion and the next bound, whose interpolants are stronger, is
  // tried. Such models of the tests close within five. A finite model's
  // chain ends, so it keeps no limit.
  const int max_widenings = has_unbounded(st) ? 8 : -1;
  int widenings = 0;
  for (;;) {
    ZolvEnc_reset_assertions(e2.enc);
    const int ga = new_group(e2.enc, s2, true, __func__);
    node_ptr a = ExprMgr_and(e, step, r);
    logn(env, 4, "A = %N\n", a);
    assert_expr(e2.enc, a);
    new_group(e2.enc, s2, false, __func__);
    node_ptr b = ExprMgr_and(e, tail, bad);
    logn(env, 4, "B = %N\n", b);
    assert_expr(e2.enc, b);
    if (solve(e2.enc) == 1) {
      if (widened) return 0;
      // Frames 0 .. k + 1: the violation may lie in the last one.
      if (evidence && !evidence_shown(e2.enc, fsm, k + 1)) return 3;
      if (trace != nullptr)
        *trace = Zolv_create_trace_from_zolv_model(e2.enc, SexpFsm_get_symbols_list(fsm), TRACE_TYPE_CNTEXAMPLE,
                                                   "ZOLV BMC Counterexample", k + 1);
      return 1;
    }
    zolv_term itp = zolv_get_interpolant(s2, &ga, 1);
    if (itp.repr == nullptr) {
      zolv_print_last_error(err_of(env), s2);
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: Could not compute interpolant.", __FILE__, __LINE__,
                              __func__);
    }
    // An interpolant the model's expressions cannot say gives this bound
    // no conclusion; a weaker rewriting would not be a sound fixpoint test.
    const std::string why = ZolvEnc_term_not_writable(e2.enc, itp);
    if (!why.empty()) {
      StreamMgr_print_error(streams_of(env), "No conclusion at bound %d: %s.\n", k, why.c_str());
      return 0;
    }
    node_ptr j = untimed_from(e2.enc, itp, 1);
    zolv_term jt = ZolvEnc_expr_to_term(e2.enc, j);
    logt(env, 4, "ITP = %.0d%s\n", 0, jt);
    ZolvEnc_reset_assertions(e2.enc);
    new_group(e2.enc, s2, true, __func__);
    assert_term(env, s2, jt);
    assert_expr(e2.enc, ExprMgr_not(e, r));
    if (solve(e2.enc) == 1) {
      if (max_widenings >= 0 && ++widenings > max_widenings) return 0;
      r = ExprMgr_or(e, r, j);
      widened = true;
      logn(env, 4, "R = %N\n", r);
      continue;
    }
    // J within R: R holds initially, is closed under the transitions (the
    // image of R lies in J) and has no bad state, so it is the inductive
    // invariant. J alone is closed too but need not hold initially.
    if (invariant != nullptr) *invariant = ZolvEnc_expr_to_untimed_expr(e2.enc, r);
    return 2;
  }
}

}  // namespace

int zolv_bmc_solve_interpolants_finite_run(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k, Trace_ptr *trace,
                                           node_ptr *invariant, bool initial_check)
{
  TamrixEnv_ptr env = env_of(enc);
  ExprMgr_ptr e = exprs_of(env);
  zolv_env s0 = ZolvEnc_get_environment(enc);
  const node_ptr i0 = ZolvBmc_Model_GetInit0(enc, fsm);
  ZolvEnc_reset_assertions(enc);
  new_group(enc, s0, true, __func__);
  if (initial_check) {
    assert_expr(enc, ExprMgr_and(e, i0, ExprMgr_not(e, p)));
    if (solve(enc) == 1) {
      // Only frame 0 is constrained: the trace is that one state.
      if (!evidence_shown(enc, fsm, 0)) return 3;
      if (trace != nullptr)
        *trace = Zolv_create_trace_from_zolv_model(enc, SexpFsm_get_symbols_list(fsm), TRACE_TYPE_CNTEXAMPLE,
                                                   "ZOLV BMC Counterexample", 0);
      return 1;
    }
  }
  return itp_loop(env, fsm, i0, nullptr, [&](ZolvEnc_ptr e2, int t) { return not_at(e2, p, t); }, k, trace,
                  invariant, true);
}

int zolv_bmc_itp_reach(TamrixEnv_ptr env, SexpFsm_ptr fsm, node_ptr source, node_ptr extra, node_ptr target, int k,
                       bool at_least_one_step, node_ptr *invariant)
{
  if (refuse_theories(env, fsm) != 0) return -1;
  ExprMgr_ptr e = exprs_of(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  ZolvEnc_ptr enc = Zolv_get_zolv_encoding(env);
  if (enc == nullptr) ErrorMgr_internal_error(errmgr_of(env), "the SMT model is not built");
  node_ptr from = source != nullptr ? source : (SexpFsm_get_init(fsm) != nullptr ? SexpFsm_get_init(fsm) : ExprMgr_true(e));
  node_ptr i0 = ExprMgr_and(e, ZolvBmc_untimed_expr_to_time(env, st, from, 0), ZolvBmc_Model_GetInvarAtTime(enc, fsm, 0));
  if (extra != nullptr) i0 = ExprMgr_and(e, i0, ZolvBmc_untimed_expr_to_time(env, st, extra, 0));
  if (!at_least_one_step) {
    ZolvEnc_ptr check = zolv_bmc_new_encoder(bdd_enc_of(env));
    EncGuard guard{check};
    assert_expr(check, ExprMgr_and(e, i0, ZolvBmc_untimed_expr_to_time(env, st, target, 0)));
    if (solve(check) == 1) return 1;
  }
  for (int n = 0; n == 0 || n < k; ++n) {
    const int r = itp_loop(env, fsm, i0, extra,
                           [&](ZolvEnc_ptr, int t) { return ZolvBmc_untimed_expr_to_time(env, st, target, t); }, n,
                           nullptr, invariant);
    if (r == 1) return 1;
    if (r == 2) return 0;
  }
  return 2;
}

int ZolvBmc_SolveInvar_interpolants_proof(TamrixEnv_ptr env, Prop_ptr prop, int k, node_ptr *invariant,
                                          bool initial_check)
{
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Check c(env, prop, nullptr, true);
  if (refuse_theories(env, c.fsm()) != 0) return 1;
  vlog(env, 0, "\nGenerating BMC invariant problem for McMillan's interpolants-based algorithm.\n");
  const bool cex = opt_counter_examples(opts_of(env));
  for (int n = 0; n == 0 || n < k; ++n) {
    if (opt_verbose_level_ge(opts_of(env), 2))
      Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "Generating problem with bound k = %d\n", n);
    Trace_ptr trace = nullptr;
    const int r = zolv_bmc_solve_interpolants_finite_run(c.enc(), c.fsm(), c.p(), n, cex ? &trace : nullptr,
                                                         invariant, initial_check);
    if (r == 2) {
      print_prop_line(env, "-- ", prop, true, "is true.\n");
      Prop_set_status(c.prop(), Prop_True);
      return 0;
    }
    if (r == 1) {
      char tail[96];
      std::snprintf(tail, sizeof tail, "is false, a counter-example of size %d exists\n", n + 1);
      print_prop_line(env, "-- ", prop, true, tail);
      if (trace != nullptr) {
        const int index = TraceMgr_register_trace(traces_of(env), trace);
        print_trace(env, c.prop(), index);
      }
      Prop_set_status(c.prop(), Prop_False);
      return 0;
    }
    print_prop_line(env, "-- no counterexample or proof found for ", prop, true, nullptr);
    std::fprintf(out_of(env), "up to %d\n", n);
    if (r == 3) return 0;
  }
  return 0;
}

int ZolvBmc_SolveInvar_interpolants(TamrixEnv_ptr env, Prop_ptr prop, int k)
{
  node_ptr invariant = nullptr;
  return ZolvBmc_SolveInvar_interpolants_proof(env, prop, k, &invariant, true);
}

int ZolvBmc_SolveInvar_interpolation_sequence(TamrixEnv_ptr env, Prop_ptr prop, int k)
{
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Check c(env, prop);
  if (refuse_theories(env, c.fsm()) != 0) return 1;
  vlog(env, 0, "\nGenerating BMC invariant problem for interpolation sequence incremental algorithm.\n");
  ZolvEnc_ptr enc = c.enc();
  ExprMgr_ptr e = exprs_of(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  zolv_env s = ZolvEnc_get_environment(enc);
  ZolvEnc_reset_assertions(enc);
  std::vector<node_ptr> T;
  std::vector<zolv_term> I;
  const std::vector<ZolvEncOption> options = itp_options(st);

  auto counterexample = [&](int j) {
    if (!evidence_shown(enc, c.fsm(), j)) {
      ZolvEnc_pop_backtrack_point(enc);
      print_prop_line(env, "-- no counterexample or proof found for ", prop, true, nullptr);
      std::fprintf(out_of(env), "up to %d\n", j);
      return 0;
    }
    int index = -1;
    if (opt_counter_examples(opts_of(env))) index = extract_register_trace(enc, c.fsm(), "ZOLV BMC Counterexample", j);
    ZolvEnc_pop_backtrack_point(enc);
    Prop_set_status(c.prop(), Prop_False);
    if (index < 0) {
      print_prop_line(env, "-- ", prop, true, "is false.\n");
      return 0;
    }
    char tail[96];
    std::snprintf(tail, sizeof tail, "is false, a counter-example of size %d exists\n", j);
    print_prop_line(env, "-- ", prop, true, tail);
    print_trace(env, c.prop(), index);
    return 0;
  };

  node_ptr f0 = Zolv_Bmc_Gen_unrolling_fragment(enc, c.fsm(), 0);
  assert_expr(enc, f0);
  ZolvEnc_push_backtrack_point(enc);
  assert_expr(enc, not_at(enc, c.p(), 0));
  if (solve(enc) == 1) return counterexample(0);
  ZolvEnc_pop_backtrack_point(enc);
  for (int j = 1; j <= k; ++j) {
    node_ptr fj = Zolv_Bmc_Gen_unrolling_fragment(enc, c.fsm(), j);
    T.resize(j + 1);
    if (j == 1) T[0] = ExprMgr_and(e, f0, fj);
    else T[j - 1] = fj;
    assert_expr(enc, fj);
    ZolvEnc_push_backtrack_point(enc);
    T[j] = not_at(enc, c.p(), j);
    assert_expr(enc, T[j]);
    if (solve(enc) == 1) return counterexample(j);

    // The sequence of T[0 .. j] in an interpolating sibling environment.
    std::vector<zolv_term> ik;
    {
      zolv_config cfg = zolv_create_config();
      bool ok = true;
      for (const ZolvEncOption *o = options.data(); o->name != nullptr; ++o)
        if (zolv_set_option(cfg, o->name, o->value) != 0) ok = false;
      EnvGuard s2;
      if (ok) s2.env = zolv_create_shared_env(cfg, s);
      zolv_destroy_config(cfg);
      if (!ok || s2.env.repr == nullptr)
        ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s Failed to initialize interpolation support.", __FILE__,
                                __LINE__, __func__);
      if (opt_verbose_level_ge(opts_of(env), 3))
        Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "Intepolation groups:\n");
      std::vector<int> groups(j + 1);
      for (int m = 0; m <= j; ++m) {
        groups[m] = zolv_create_itp_group(s2.env);
        if (groups[m] < 0) {
          zolv_print_last_error(err_of(env), s2.env);
          ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: Could not create itp group.", __FILE__, __LINE__,
                                  __func__);
        }
      }
      for (int m = 0; m <= j; ++m) {
        if (zolv_set_itp_group(s2.env, groups[m]) != 0) {
          zolv_print_last_error(err_of(env), s2.env);
          ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: Could not create itp group.", __FILE__, __LINE__,
                                  __func__);
        }
        assert_term(env, s2.env, ZolvEnc_expr_to_term(enc, T[m]));
        if (opt_verbose_level_ge(opts_of(env), 3)) {
          char head[32];
          std::snprintf(head, sizeof head, "\n%d -> ", groups[m]);
          logn(env, 3, (std::string(head) + "%N\n").c_str(), T[m]);
        }
      }
      if (solve_env(env, s2.env) != 0) {
        StreamMgr_print_error(streams_of(env), "%s:%d:%s: Can not extract interpolant from a non UNSAT formula.\n",
                              __FILE__, __LINE__, __func__);
        ErrorMgr_internal_error(errmgr_of(env), "Aborting.");
      }
      for (int m = 0; m < j; ++m) {
        zolv_term t = zolv_get_interpolant(s2.env, groups.data(), (size_t)m + 1);
        if (t.repr == nullptr) {
          zolv_print_last_error(err_of(env), s2.env);
          ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: Could not compute interpolant (I(%d))", __FILE__,
                                  __LINE__, __func__, m);
        }
        logt(env, 3, "Ik(%d) = %s\n", m + 1, t);
        ik.push_back(t);
      }
    }
    if (opt_verbose_level_ge(opts_of(env), 3))
      Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "updating interpolants:\n");
    I.resize(j, zolv_term{nullptr});
    for (int m = 0; m < j; ++m) {
      zolv_term prev = I[m].repr != nullptr ? I[m] : zolv_make_true(s);
      I[m] = zolv_make_and(s, prev, ik[m]);
      if (I[m].repr == nullptr) {
        zolv_print_last_error(err_of(env), s);
        ErrorMgr_internal_error(errmgr_of(env), "the SMT solver refused an interpolant");
      }
      logt(env, 3, "I(%d) = %s\n", m + 1, I[m]);
    }
    // A fixpoint when some I[m + 1] lies in the union of I[0 .. m], all
    // moved to the current state.
    std::string why;
    for (size_t m = 0; m < I.size() && why.empty(); ++m) why = ZolvEnc_term_not_writable(enc, I[m]);
    if (!why.empty()) StreamMgr_print_error(streams_of(env), "No fixpoint test at bound %d: %s.\n", j, why.c_str());
    if (I.size() >= 2 && why.empty()) {
      zolv_config cfg = zolv_create_config();
      EnvGuard s3;
      s3.env = zolv_create_shared_env(cfg, s);
      zolv_destroy_config(cfg);
      if (s3.env.repr == nullptr)
        ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s Failed to initialize interpolation support.", __FILE__,
                                __LINE__, __func__);
      // Only states within the model's INVAR: every step of the path ends in
      // one, so the union is closed under the transitions all the same. Left
      // out, the queries range over unbounded integers and the arithmetic's
      // search grows with each bound.
      assert_term(env, s3.env,
                  ZolvEnc_expr_to_term(enc, ZolvEnc_expr_to_untimed_expr_explicit_time(
                                                enc, ZolvBmc_Model_GetInvarAtTime(enc, c.fsm(), 0), 0)));
      for (size_t m = 0; m + 1 < I.size(); ++m) {
        zolv_term rm = ZolvEnc_expr_to_term(enc, untimed_from(enc, I[m], (int)m + 1));
        logt(env, 3, "R(%d) = %s\n", (int)m, rm);
        assert_term(env, s3.env, zolv_make_not(s3.env, rm));
        zolv_push_backtrack_point(s3.env);
        assert_term(env, s3.env, ZolvEnc_expr_to_term(enc, untimed_from(enc, I[m + 1], (int)m + 2)));
        if (solve_env(env, s3.env) == 0) {
          Prop_set_status(c.prop(), Prop_True);
          print_prop_line(env, "-- ", prop, true, "is true.\n");
          return 0;
        }
        zolv_pop_backtrack_point(s3.env);
      }
    }
    print_prop_line(env, "-- no counterexample or proof found for ", prop, true, nullptr);
    std::fprintf(out_of(env), "up to %d\n", j);
    ZolvEnc_pop_backtrack_point(enc);
  }
  return 0;
}
