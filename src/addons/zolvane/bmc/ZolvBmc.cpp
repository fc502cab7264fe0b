// The checks of SMT bounded model checking: invariants by classic
// induction, een-sorensson k-induction over loop-free paths and
// falsification windows; LTL refutation over lassos; fair paths. Each check
// makes its own encoder over the rewritten property, solves one problem per
// bound inside a backtrack point, and turns a model into a registered trace.
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/bmc/ZolvBmc_private.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "addons/zolvane/models/ZolvModels.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcDump.h"
#include "core/bmc/bmcUtils.h"
#include "core/utils/AtomicFile.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BelvaneTheory.h"
#include "core/mc/mcCtl.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/w2w.h"
#include "core/node/node.h"
#include "zolv/api/zolvane.h"

namespace {
ZolvBmcSolveHook s_solve_hook = nullptr;
}  // namespace

namespace zolvbmc {

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
FILE *out_of(TamrixEnv_ptr env) { return StreamMgr_get_output_stream(streams_of(env)); }
FILE *err_of(TamrixEnv_ptr env) { return StreamMgr_get_error_stream(streams_of(env)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
TraceMgr_ptr traces_of(TamrixEnv_ptr env) { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }
BddEnc_ptr bdd_enc_of(TamrixEnv_ptr env) { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }
TamrixEnv_ptr env_of(ZolvEnc_ptr enc) { return EnvObject_get_environment(ENV_OBJECT(enc)); }

void vlog(TamrixEnv_ptr env, int level, const char *text)
{
  if (opt_verbose_level_gt(opts_of(env), level))
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "%s", text);
}

// The verdict lines put the property between a prefix and a suffix (the
// framework's property printer ends in a blank).
void print_prop_line(TamrixEnv_ptr env, const char *prefix, Prop_ptr prop, bool invar, const char *suffix)
{
  FILE *out = out_of(env);
  if (prefix != nullptr) std::fprintf(out, "%s", prefix);
  // The property ends in a blank only when printed whole outside any
  // module ("p IN m", a name or a truncated text do not): the verdict
  // after it must not run into it.
  bool blank = true;
  if (prop != nullptr) {
    char *text = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&text, &size);
    if (mem == nullptr) {
      if (invar) print_invar(out, prop, get_prop_print_method(opts_of(env)));
      else print_spec(out, prop, get_prop_print_method(opts_of(env)));
    }
    else {
      if (invar) print_invar(mem, prop, get_prop_print_method(opts_of(env)));
      else print_spec(mem, prop, get_prop_print_method(opts_of(env)));
      std::fclose(mem);
      std::fputs(text, out);
      blank = size > 0 && text[size - 1] == ' ';
      std::free(text);
    }
  }
  if (suffix != nullptr) {
    if (!blank && suffix[0] != '\0' && suffix[0] != ' ' && suffix[0] != '\n') std::fputc(' ', out);
    std::fprintf(out, "%s", suffix);
  }
}

// Asserts, stopping the check on a solver error rather than solving a
// problem that misses a conjunct.
void assert_term(ZolvEnc_ptr enc, zolv_term t)
{
  if (ZolvEnc_assert_term(enc, t) != 0) {
    zolv_print_last_error(err_of(env_of(enc)), ZolvEnc_get_environment(enc));
    ErrorMgr_internal_error(errmgr_of(env_of(enc)), "the SMT solver refused an assertion");
  }
}

void assert_expr(ZolvEnc_ptr enc, node_ptr e) { assert_term(enc, ZolvEnc_expr_to_term(enc, e)); }

// 1 satisfiable, 0 unsatisfiable. Anything else (unknown, error) stops the
// check: a verdict is never built on no model.
int solve(ZolvEnc_ptr enc)
{
  const int r = s_solve_hook != nullptr ? s_solve_hook(ZolvEnc_get_environment(enc))
                                        : zolv_solve(ZolvEnc_get_environment(enc));
  if (r == ZOLV_SAT || r == ZOLV_UNSAT) return r == ZOLV_SAT ? 1 : 0;
  const char *why = zolv_last_error_message(ZolvEnc_get_environment(enc));
  if (why != nullptr && why[0] != '\0') StreamMgr_print_error(streams_of(env_of(enc)), "%s\n", why);
  ErrorMgr_internal_error(errmgr_of(env_of(enc)), "Solver replied UNKNOWN");
}

bool invoke(ZolvEnc_ptr enc, node_ptr problem, const char *sp, Prop_ptr sprop, const char *ss, const char *up,
            Prop_ptr uprop, const char *us, bool invar)
{
  assert_expr(enc, problem);
  const bool sat = solve(enc) == 1;
  TamrixEnv_ptr env = env_of(enc);
  const char *p = sat ? sp : up;
  Prop_ptr q = sat ? sprop : uprop;
  const char *s = sat ? ss : us;
  print_prop_line(env, p, q, invar, s);
  if (p != nullptr || q != nullptr || s != nullptr) std::fprintf(out_of(env), "\n");
  return sat;
}

// Registers the trace of frames 0 .. k of the current model; its index.
int extract_register_trace(ZolvEnc_ptr enc, SexpFsm_ptr fsm, const char *desc, int k, int loop)
{
  TamrixEnv_ptr env = env_of(enc);
  Trace_ptr trace = Zolv_create_trace_from_zolv_model(enc, SexpFsm_get_symbols_list(fsm), TRACE_TYPE_CNTEXAMPLE,
                                                      desc, k);
  if (loop >= 0) {
    Trace_freeze(trace);
    Trace_step_force_loopback(trace, Trace_ith_iter(trace, (unsigned)loop + 1));
  } else if (loop == -2) {
    Trace_freeze(trace);  // a path without a loop
  }
  return TraceMgr_register_trace(traces_of(env), trace);
}

bool evidence_shown(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int k, NodeList_ptr symbols, int time0)
{
  return Zolv_model_shown(enc, symbols != nullptr ? symbols : SexpFsm_get_symbols_list(fsm), k, time0);
}

void print_trace(TamrixEnv_ptr env, Prop_ptr prop, int index)
{
  if (index < 0) return;
  std::fprintf(out_of(env), "-- as demonstrated by the following execution sequence\n");
  TraceMgr_execute_plugin(traces_of(env), nullptr, -1, index);
  if (prop != nullptr) Prop_set_trace(prop, index + 1);
}

}  // namespace zolvbmc

using namespace zolvbmc;

namespace {

struct Dumper {
  TamrixEnv_ptr env;
  const char *templ;
  int format;
  int prop_index;
  bool warned = false;
  void dump(ZolvEnc_ptr enc, node_ptr e, int k, int loop, const char *suffix, bool extension = true)
  {
    if (templ == nullptr) return;
    const std::string name =
        zolv_bmc_dump_expand_filename(env, k, loop, prop_index, templ, suffix,
                                      extension ? zolv_bmc_dump_format_to_string(env, format) : nullptr);
    if (name.empty()) return;
    if (format == 1) {
      if (!warned) {
        StreamMgr_print_error(streams_of(env),
                              "Warning: the \"zolvane\" dump format writes no file; \"%s\" was not written (use -f "
                              "smtlib).\n",
                              name.c_str());
        warned = true;
      }
      return;
    }
    (void)zolv_bmc_dump_to_file(enc, e, name.c_str(), format);
  }
};

int ZolvBmc_GenSolveInvar(TamrixEnv_ptr env, Prop_ptr prop, bool solve_flag, Dumper &dumper)
{
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Check c(env, prop);
  if (zolv_bmc_check_theories(env, c.fsm()) != 0) return 1;
  vlog(env, 0, "\nGenerating BMC invariant problem for classic algorithm\n");
  ZolvEnc_ptr enc = c.enc();
  node_ptr problem = ZolvBmc_Gen_InvarProblem(enc, c.fsm(), c.p());
  dumper.dump(enc, problem, 1, 0, "_bmc_classic");
  if (!solve_flag) return 0;
  ZolvEnc_push_backtrack_point(enc);
  if (invoke(enc, problem, "-- cannot prove the ", prop, " is true or false : the induction failed", "-- ", prop,
             " is true\n")) {
    if (opt_counter_examples(opts_of(env)) && evidence_shown(enc, c.fsm(), 1)) {
      const int index = extract_register_trace(enc, c.fsm(), "Failed induction", 1);
      print_trace(env, nullptr, index);
    }
  } else {
    Prop_set_status(c.prop(), Prop_True);
  }
  ZolvEnc_pop_backtrack_point(enc);
  return 0;
}

}  // namespace

namespace zolvbmc {

namespace {

bool has_numbers(TamrixEnv_ptr env)
{
  Set_t tags = SymbTable_get_type_tags(BaseEnc_get_symb_table(BASE_ENC(bdd_enc_of(env))));
  bool numbers = false;
  SET_FOREACH(tags, it)
  {
    const int tag = NODE_TO_INT(Set_GetMember(tags, it));
    numbers = numbers || tag == SYMB_TYPE_INTEGER || tag == SYMB_TYPE_REAL || tag == SYMB_TYPE_CONTINUOUS;
  }
  Set_ReleaseSet(tags);
  return numbers;
}

// Every variable of the model is Boolean: no term-level if-then-else
// reaches the solver.
bool only_booleans(TamrixEnv_ptr env)
{
  Set_t tags = SymbTable_get_type_tags(BaseEnc_get_symb_table(BASE_ENC(bdd_enc_of(env))));
  bool booleans = true;
  SET_FOREACH(tags, it) booleans = booleans && NODE_TO_INT(Set_GetMember(tags, it)) == SYMB_TYPE_BOOLEAN;
  Set_ReleaseSet(tags);
  return booleans;
}

const ZolvEncOption kArithmetic[] = {{"dpll.branching_initial_phase", "2"},
                                     {"theory.la.pure_equality_filtering", "false"},
                                     {"dpll.restart_strategy", "1"},
                                     {nullptr, nullptr}};
// The Boolean sets open with the setting that only models of Boolean
// variables take (boolean_options skips it for the others): no term-ite
// simplification pass. On the translated hardware models the pass changed
// nothing the searches of een-sorensson, dual and zigzag saw (the same
// conflicts on each of the seven models that search, k 20 and 30) and cost
// 0.1-6 % of their instructions: een-sorensson, one fresh problem per
// bound, walks every frame again at each. Falsification keeps the pass:
// without it its search took another course on one model (409,093 ->
// 520,220 conflicts at k 40, past the bench's limit both ways).
const ZolvEncOption kBoolean[] = {{"preprocessor.simplification", "0"},
                                  {"dpll.restart_strategy", "1"},
                                  {"dpll.restart_initial", "100"},
                                  {"dpll.branching_random_frequency", "0"},
                                  {nullptr, nullptr}};
const ZolvEncOption kBooleanBase[] = {{"preprocessor.simplification", "0"},
                                      {"dpll.restart_strategy", "1"},
                                      {"dpll.restart_initial", "100"},
                                      {"dpll.branching_random_frequency", "0"},
                                      {"dpll.branching_initial_phase", "2"},
                                      {nullptr, nullptr}};
const ZolvEncOption kBooleanStep[] = {{"preprocessor.simplification", "0"},
                                      {"dpll.restart_strategy", "1"},
                                      {"dpll.restart_initial", "100"},
                                      {"dpll.branching_random_frequency", "0"},
                                      {"preprocessor.toplevel_propagation", "false"},
                                      {nullptr, nullptr}};

const ZolvEncOption *boolean_options(TamrixEnv_ptr env, const ZolvEncOption *set)
{
  return only_booleans(env) ? set : set + 1;
}

const ZolvEncOption *falsification_search_options(TamrixEnv_ptr env)
{
  return has_numbers(env) ? kArithmetic : kBoolean + 1;
}

}  // namespace

// The solver's options for the problems of a model. With integers or
// reals the default search decides the atoms of an unrolled sum false
// first (an input counted when in range, a counter's case), and a
// counterexample that needs many of them true becomes a long hunt through
// theory conflicts; deciding by each atom's polarity in the problem finds
// it at once. That phase decides the equalities of the unrolled cases false
// first, and a false equality left out of the arithmetic (it occurs only
// positively) gives it nothing to propagate from, so every equality is
// split. A counterexample that needs few inputs counted still fights that
// phase through long runs of theory conflicts, which the short, frequent
// Luby restarts leave sooner than the default geometric ones (random
// decisions did too, but lost other models to long searches).
// Boolean and word models (measured on Boolean ones) take the short Luby
// restarts too. On the translated hardware models een-sorensson then stays
// within 3x of the SAT engine on each, where the default took more than 6x
// on the hardest; the SAT-level preprocessor helps that one more but
// doubles the time of every other. The variable order is reset at each pop,
// as by default: een-sorensson and falsification pop to the bottom point,
// which rebuilds the engine, so the setting leaves their search as it is;
// dual and zigzag pop the query of every bound, and on the translated
// models keeping the order cost dual a quarter more in total and zigzag
// twice the time on the deepest counterexample (past a 20 s limit), against
// a fifth less for zigzag's bounds on one model without a verdict.
// Boolean and word models make no random decisions, as the SAT engine
// does not: a random decision every fiftieth sends the search of each
// bound on another course, and dual and zigzag repeat that over thirty
// bounds. On the translated models (k 30, three rounds) dual took 0.40 s
// instead of 0.63 s on the model with the deepest counterexample and
// 4.8 s instead of 7.1 s on the hardest without a verdict, zigzag 3.7 s
// instead of 5.4 s there; zigzag lost 0.06-0.16 s on one other.
const ZolvEncOption *search_options(TamrixEnv_ptr env)
{
  return has_numbers(env) ? kArithmetic : boolean_options(env, kBoolean);
}

// The step path of dual has no initial condition: top-level propagation
// there mostly replaces each frame's next-state variables by their
// definitions over the frame before, rebuilding every new frame and
// uniqueness constraint over the earlier ones. On the translated Boolean
// models (dual, k 30, five rounds alternating) it took the model with the
// longest step path from 0.33-0.35 s to 0.55-0.81 s, and helped no other
// beyond noise; the base keeps it, where the initial constants fold whole
// frames. Word models go without it too (measured on Boolean ones);
// integer/real models keep it (not measured without it).
const ZolvEncOption *step_search_options(TamrixEnv_ptr env)
{
  return has_numbers(env) ? kArithmetic : boolean_options(env, kBooleanStep);
}

// The base path of dual, one solver context that grows by a frame per
// bound: each new variable first takes the phase of its polarity in the
// problem (as the integer/real models do). On the translated models (dual,
// k 30, three rounds alternating, word support off and on) the model with
// the deepest counterexample went from 1.8-2.5x the SAT engine's time to
// 1.5-1.6x (base conflicts 6870 -> 4962), the hardest without a verdict
// from 4.2-6.9 s to 3.6-4.6 s, no other beyond noise. Zigzag, whose one
// context holds the step queries as well, lost with it on three models
// (the first above 0.47 -> 0.54 s), and een-sorensson, one fresh context
// per bound, up to 1.7x.
const ZolvEncOption *base_search_options(TamrixEnv_ptr env)
{
  return has_numbers(env) ? kArithmetic : boolean_options(env, kBooleanBase);
}

}  // namespace zolvbmc

namespace {

int ZolvBmc_GenSolveInvar_EenSorensson(TamrixEnv_ptr env, Prop_ptr prop, int k, bool solve_flag, bool extra_flag,
                                       Dumper &dumper)
{
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Check c(env, prop, search_options(env));
  if (zolv_bmc_check_theories(env, c.fsm()) != 0) return 1;
  vlog(env, 0, "\nGenerating BMC invariant problems for een-sorensson algorithm\n");
  ZolvEnc_ptr enc = c.enc();
  for (int n = 0; n <= k; ++n) {
    node_ptr base = nullptr, step = nullptr, extra = nullptr;
    ZolvBmc_Gen_InvarProblem_EenSorensson(c.fsm(), enc, c.p(), n, &base, &step, extra_flag ? &extra : nullptr);
    const std::string bound = std::to_string(n);
    dumper.dump(enc, base, n, 0, ("_bmc_base_" + bound).c_str());
    dumper.dump(enc, step, n, 0, ("_bmc_step_" + bound).c_str());
    if (extra_flag) dumper.dump(enc, extra, n, 0, ("_bmc_extra_step_" + bound).c_str());
    if (!solve_flag) continue;
    ZolvEnc_push_backtrack_point(enc);
    assert_expr(enc, base);
    if (solve(enc) == 1) {
      if (!evidence_shown(enc, c.fsm(), n)) {
        ZolvEnc_pop_backtrack_point(enc);
        std::fprintf(out_of(env), "-- no proof or counterexample found with bound %d\n", n);
        return 0;
      }
      print_prop_line(env, "-- ", prop, true, "is false");
      std::fprintf(out_of(env), "\n");
      int index = -1;
      if (opt_counter_examples(opts_of(env))) index = extract_register_trace(enc, c.fsm(), "ZOLV BMC counterexample", n);
      ZolvEnc_pop_backtrack_point(enc);
      print_trace(env, c.prop(), index);
      Prop_set_status(c.prop(), Prop_False);
      return 0;
    }
    ZolvEnc_pop_backtrack_point(enc);
    ZolvEnc_push_backtrack_point(enc);
    if (!invoke(enc, step, "-- no proof or counterexample found with bound ", nullptr, bound.c_str(), "-- ", prop,
                "  is true\n")) {
      ZolvEnc_pop_backtrack_point(enc);
      Prop_set_status(c.prop(), Prop_True);
      return 0;
    }
    if (extra_flag) {
      ZolvEnc_pop_backtrack_point(enc);
      ZolvEnc_push_backtrack_point(enc);
      if (!invoke(enc, extra, "-- no proof or counterexample found with bound ", nullptr, bound.c_str(), "-- ", prop,
                  "  is true\n")) {
        ZolvEnc_pop_backtrack_point(enc);
        Prop_set_status(c.prop(), Prop_True);
        return 0;
      }
    }
    ZolvEnc_pop_backtrack_point(enc);
  }
  return 0;
}

int ZolvBmc_GenSolveInvar_falsification(TamrixEnv_ptr env, Prop_ptr prop, int k, int K, bool solve_flag,
                                        Dumper &dumper)
{
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Check c(env, prop, falsification_search_options(env));
  if (zolv_bmc_check_theories(env, c.fsm()) != 0) return 1;
  vlog(env, 0, "\nGenerating BMC invariant problem for falsification algorithm.\n");
  ZolvEnc_ptr enc = c.enc();
  FILE *out = out_of(env);
  if (k < 0) return 0;
  for (long long d = 0;;) {
    const long long e = d + K;
    const int last = (int)std::min<long long>(k, e - 1);
    node_ptr problem = Zolv_Bmc_Gen_InvarProblem_Falsification(enc, c.fsm(), c.p(), (int)d, last);
    dumper.dump(enc, problem, (int)d, 0, "_bmc_falsification");
    if (solve_flag) {
      ZolvEnc_push_backtrack_point(enc);
      assert_expr(enc, problem);
      const bool sat = solve(enc) == 1;
      if (sat && !evidence_shown(enc, c.fsm(), last)) {
        ZolvEnc_pop_backtrack_point(enc);
        if (K == 1) std::fprintf(out, "-- no counterexample found with bound %d\n", (int)d);
        else std::fprintf(out, "-- no counterexample found with bound between %d and %d\n", (int)d, last);
        return 0;
      }
      if (sat) {
        int index = -1;
        if (opt_counter_examples(opts_of(env)))
          index = extract_register_trace(enc, c.fsm(), "ZOLV BMC counterexample", last);
        ZolvEnc_pop_backtrack_point(enc);
        char tail[96];
        std::snprintf(tail, sizeof tail, "is false, a counter-example of size %d exists\n", last);
        print_prop_line(env, "-- ", prop, true, tail);
        print_trace(env, c.prop(), index);
        Prop_set_status(c.prop(), Prop_False);
        return 0;
      }
      if (K == 1) std::fprintf(out, "-- no counterexample found with bound %d", (int)d);
      else std::fprintf(out, "-- no counterexample found with bound between %d and %d", (int)d, last);
      if (opt_verbose_level_gt(opts_of(env), 2)) {
        Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), " for ");
        print_invar(Logger_get_stream(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER))), prop,
                    get_prop_print_method(opts_of(env)));
      }
      std::fprintf(out, "\n");
      ZolvEnc_pop_backtrack_point(enc);
    }
    d = e;
    if (e > k) break;
  }
  return 0;
}

// The loopback of the lasso the model follows: the single one given, or
// the first disjunct of the all-loops tableau that is true in the model
// (the no-loop part first: then the path is finite, -2).
int lasso_loop(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int n, int a)
{
  if (Bmc_Utils_IsNoLoopback(a)) return -2;
  if (!Bmc_Utils_IsAllLoopbacks(a)) return a;
  ExprMgr_ptr e = exprs_of(env_of(enc));
  auto holds = [&](node_ptr x) {
    if (ExprMgr_is_true(e, x)) return true;
    if (ExprMgr_is_false(e, x)) return false;
    node_ptr v = Zolv_model_extract_predicate_value(enc, x, 0);
    return v != nullptr && ExprMgr_is_true(e, v);
  };
  if (holds(ZolvBmc_Tableau_GetLtlTableau(fsm, enc, f, n, Bmc_Utils_GetNoLoopback()))) return -2;
  for (int l = 0; l < n; ++l)
    if (holds(ZolvBmc_Tableau_GetLtlTableau(fsm, enc, f, n, l))) return l;
  ErrorMgr_internal_error(errmgr_of(env_of(enc)), "no loop of the LTL counterexample holds in the model");
}

int ZolvBmc_GenSolveLtl(TamrixEnv_ptr env, Prop_ptr prop, int k, int l, bool solve_flag, int t, Dumper &dumper)
{
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Check c(env, prop);
  if (zolv_bmc_check_theories(env, c.fsm()) != 0) return 1;
  ZolvEnc_ptr enc = c.enc();
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  ExprMgr_ptr e = exprs_of(env);
  PredicateNormaliser_ptr norm = PredicateNormaliser_create_for_terms(st);
  node_ptr f = PredicateNormaliser_normalise_expr(norm, ExprMgr_not(e, c.p()));
  PredicateNormaliser_destroy(norm);
  f = Wff2Nnf(env, f);
  FILE *out = out_of(env);
  char loop_text[32];
  Bmc_Utils_ConvertLoopFromInteger(l, loop_text, sizeof loop_text);
  for (int n = 0; n <= k; ++n) {
    const int a = Bmc_Utils_RelLoop2AbsLoop(l, n);
    if (Bmc_Utils_IsSingleLoopback(l) && (a < 0 || a >= n)) {
      StreamMgr_print_error(streams_of(env), "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n",
                            n, loop_text);
      continue;
    }
    node_ptr problem = Zolv_Bmc_Gen_LtlProblem(c.fsm(), enc, f, n, a);
    dumper.dump(enc, problem, n, a, loop_text);
    if (!solve_flag) continue;
    ZolvEnc_push_backtrack_point(enc);
    assert_expr(enc, problem);
    const int sat = solve(enc);
    if (t > 0) zolv_bmc_print_theory_lemmas(env, st, ZolvEnc_get_theory_lemmas(enc), t);
    if (sat == 0) {
      std::fprintf(out, "-- no counterexample found with bound %d", n);
      if (Bmc_Utils_IsNoLoopback(l)) std::fprintf(out, " and no loop");
      else if (!Bmc_Utils_IsAllLoopbacks(l)) std::fprintf(out, " and loop at %s", loop_text);
      std::fprintf(out, "\n");
      ZolvEnc_pop_backtrack_point(enc);
      continue;
    }
    if (!evidence_shown(enc, c.fsm(), n)) {
      ZolvEnc_pop_backtrack_point(enc);
      std::fprintf(out, "-- no counterexample found with bound %d", n);
      if (Bmc_Utils_IsNoLoopback(l)) std::fprintf(out, " and no loop");
      else if (!Bmc_Utils_IsAllLoopbacks(l)) std::fprintf(out, " and loop at %s", loop_text);
      std::fprintf(out, "\n");
      return 0;
    }
    int index = -1;
    if (opt_counter_examples(opts_of(env))) {
      const int loop = lasso_loop(enc, c.fsm(), f, n, a);
      index = extract_register_trace(enc, c.fsm(), "ZOLV BMC counterexample", n, loop);
    }
    ZolvEnc_pop_backtrack_point(enc);
    print_prop_line(env, "-- ", prop, false, "is false\n");
    print_trace(env, c.prop(), index);
    Prop_set_status(c.prop(), Prop_False);
    return 0;
  }
  return 0;
}

}  // namespace

// ---- Theories ----------------------------------------------------------------

int zolv_bmc_decided_theories(TamrixEnv_ptr env)
{
  (void)env;
  // What the linked solver decides: every theory the encoder translates.
  return BELVANE_THEORY_BOOLEAN | BELVANE_THEORY_BV | BELVANE_THEORY_LRA | BELVANE_THEORY_LIA | BELVANE_THEORY_UF |
         BELVANE_THEORY_ARRAYS;
}

int zolv_bmc_check_theories(TamrixEnv_ptr env, SexpFsm_ptr fsm)
{
  if (Belvane_compile_check_theory_fsm_language_report(env, fsm, zolv_bmc_decided_theories(env)) == 0) return 0;
  StreamMgr_print_error(streams_of(env), "The SMT solver of this version does not decide this theory yet.\n");
  return 1;
}

void zolv_bmc_set_solve_hook(ZolvBmcSolveHook hook) { s_solve_hook = hook; }

// ---- Dumps -------------------------------------------------------------------

int zolv_bmc_string_to_dump_format(TamrixEnv_ptr env, const char *name)
{
  if (name == nullptr) return 0;
  if (strcasecmp(name, "zolvane") == 0) return 1;
  if (strcasecmp(name, "smtlib") == 0) return 2;
  ErrorMgr_internal_error(errmgr_of(env), "Wrong dump format specified.");
}

const char *zolv_bmc_dump_format_to_string(TamrixEnv_ptr env, int format)
{
  switch (format) {
    case 0: return "(no format)";
    case 1: return "zolvane";
    case 2: return "smtlib";
    default: ErrorMgr_internal_error(errmgr_of(env), "Wrong dump format specified.");
  }
}

std::string zolv_bmc_dump_expand_filename(TamrixEnv_ptr env, int k, int loop, int prop_index, const char *templ,
                                          const char *suffix, const char *extension)
{
  std::string name = Bmc_Dump_ExpandFilename(env, templ, k, loop, prop_index);
  if (suffix != nullptr) name += suffix;
  if (extension != nullptr) name += std::string(".") + extension;
  if (name.size() >= 4096) {
    StreamMgr_print_error(streams_of(env), "Error: the dump file name made from \"%s\" is too long: not written.\n",
                          templ != nullptr ? templ : "");
    return std::string();
  }
  return name;
}

int zolv_bmc_dump_to_file(ZolvEnc_ptr enc, node_ptr expr, const char *file, int format)
{
  TamrixEnv_ptr env = env_of(enc);
  if (format == 0) ErrorMgr_internal_error(errmgr_of(env), "No dump format specified");
  if (format != 1 && format != 2) ErrorMgr_internal_error(errmgr_of(env), "Wrong dump format specified");
  if (format == 1) return 0;
  zolv_term t = ZolvEnc_expr_to_term(enc, expr);
  char *text = zolv_to_smtlib1(ZolvEnc_get_environment(enc), t);
  if (text == nullptr) return 0;
  int err = 0;
  {
    // Whole or not at all: a failed write leaves no truncated problem.
    AtomicFile f(file);
    if (f.stream() == nullptr) err = errno != 0 ? errno : EIO;
    else {
      const size_t len = std::strlen(text);
      if (std::fwrite(text, 1, len, f.stream()) != len) err = errno != 0 ? errno : EIO;
      else err = f.commit();
    }
  }
  zolv_free(text);
  if (err != 0) {
    std::fprintf(out_of(env),
                 "\n*************    WARNING    *************\nAn error has occurred when writing the file \"%s\".\n"
                 "(error was '%s')\n%s dumping aborted.\n*************  END WARNING  *************\n\n",
                 file, std::strerror(err), zolv_bmc_dump_format_to_string(env, format));
  }
  return err;
}

void zolv_bmc_print_theory_lemmas(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr lemmas, int max_timespan)
{
  FILE *out = out_of(env);
  if (lemmas == nullptr) {
    std::fprintf(out, "(no theory lemma available)\n");
    return;
  }
  struct Rec {
    int j, span, lo;
    node_ptr lemma;
  };
  std::vector<Rec> recs;
  int j = 0;
  for (node_ptr l = lemmas; l != nullptr; l = cdr(l), ++j) {
    Set_t deps = Formula_GetDependenciesByType(st, car(l), nullptr, STT_VAR | STT_CONSTANT, true);
    int lo = INT_MAX, hi = INT_MIN;
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr d = (node_ptr)Set_GetMember(deps, it);
      if (node_get_type(d) != ATTIME) continue;
      const int t = node_get_int(cdr(d));
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
    Set_ReleaseSet(deps);
    // A lemma without timed variables spans nothing: grouped with span 0.
    if (lo == INT_MAX) lo = hi = 0;
    recs.push_back({j, hi - lo, lo, car(l)});
  }
  std::stable_sort(recs.begin(), recs.end(), [](const Rec &a, const Rec &b) {
    if (a.span != b.span) return a.span < b.span;
    if (a.lo != b.lo) return a.lo < b.lo;
    return a.j < b.j;
  });
  MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  for (size_t i = 0; i < recs.size();) {
    size_t e = i;
    while (e < recs.size() && recs[e].span == recs[i].span) ++e;
    const int count = (int)(e - i);
    if (recs[i].span > max_timespan) {
      std::fprintf(out, "-- skipping %d lemmas with timespan = %d\n", count, recs[i].span);
    } else {
      std::fprintf(out, "-- dumping %d lemmas with timespan = %d\n", count, recs[i].span);
      for (size_t m = i; m < e; ++m) StreamMgr_nprint_output(streams_of(env), wff, "%d: %N\n", (int)(m - i + 1), recs[m].lemma);
    }
    i = e;
  }
}

// ---- Entry points ----------------------------------------------------------------

namespace {

// Runs a check under a recovery frame: an error gives 1, the property
// keeping its status (the check's guards release everything).
template <class F>
int guarded(TamrixEnv_ptr env, F &&f)
{
  int result = 1;
  if (!ErrorMgr_protect(errmgr_of(env), [&]() { result = f(); })) return 1;
  return result;
}

}  // namespace

int Zolvane_bmc_check_invar(TamrixEnv_ptr env, Prop_ptr prop, int k, int K, int alg, bool incremental,
                            bool no_solve, bool extra_step, int dump_format, const char *dump_file)
{
  Dumper dumper{env, dump_file, dump_format, Prop_get_index(prop)};
  return guarded(env, [&]() {
    switch (alg) {
      case ZOLV_BMC_INVAR_CLASSIC: return ZolvBmc_GenSolveInvar(env, prop, !no_solve, dumper);
      case ZOLV_BMC_INVAR_EEN_SORENSSON:
        return ZolvBmc_GenSolveInvar_EenSorensson(env, prop, k, !no_solve, extra_step, dumper);
      case ZOLV_BMC_INVAR_FALSIFICATION:
        if (incremental) return ZolvBmc_SolveInvar_falsification_incremental(env, prop, k, K);
        return ZolvBmc_GenSolveInvar_falsification(env, prop, k, K, !no_solve, dumper);
      case ZOLV_BMC_INVAR_DUAL: return ZolvBmc_SolveInvar_Dual(env, prop, k);
      case ZOLV_BMC_INVAR_ZIGZAG: return ZolvBmc_SolveInvar_ZigZag(env, prop, k);
      case ZOLV_BMC_INVAR_INTERP_SEQ: return ZolvBmc_SolveInvar_interpolation_sequence(env, prop, k);
      case ZOLV_BMC_INVAR_INTERPOLANTS: return ZolvBmc_SolveInvar_interpolants(env, prop, k);
      default: ErrorMgr_internal_error(errmgr_of(env), "invariant algorithm %d is not available", alg);
    }
  });
}

int Zolvane_bmc_check_ltl(TamrixEnv_ptr env, Prop_ptr prop, int k, int l, int t, bool no_solve, int dump_format,
                          const char *dump_file)
{
  if (!Zolv_Bmc_Utils_is_pure_future(Prop_get_expr_core(prop)) || opt_bmc_force_pltl_tableau(opts_of(env))) {
    MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
    StreamMgr_nprint_error(streams_of(env), wff,
                           "Error: past operators are currently unsupported by zolvane LTL BMC.\nSkipping property "
                           "%N.\n",
                           Prop_get_expr(prop));
    return 1;
  }
  Dumper dumper{env, dump_file, dump_format, Prop_get_index(prop)};
  return guarded(env, [&]() { return ZolvBmc_GenSolveLtl(env, prop, k, l, !no_solve, t, dumper); });
}

int Zolvane_bmc_check_fp(TamrixEnv_ptr env, int k, bool one_problem, bool no_solve, int dump_format,
                         const char *dump_prefix)
{
  return guarded(env, [&]() {
    ZolvEnc_ptr enc = Zolv_get_zolv_encoding(env);
    SexpFsm_ptr fsm = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
    if (enc == nullptr || fsm == nullptr) ErrorMgr_internal_error(errmgr_of(env), "the SMT model is not built");
    if (zolv_bmc_check_theories(env, fsm) != 0) return 1;
    ZolvEnc_reset_assertions(enc);
    struct Clear {
      ZolvEnc_ptr e;
      ~Clear() { ZolvEnc_reset_assertions(e); }
    } clear{enc};
    vlog(env, 0, "\nGenerating BMC invariant problems for fair path detection\n");
    FILE *out = out_of(env);
    Dumper dumper{env, dump_prefix, dump_format, -1};
    const int first = one_problem ? k : 0;
    for (int n = first; n <= k; ++n) {
      node_ptr problem = ZolvBmc_Gen_FP(fsm, enc, n, nullptr);
      if (dump_prefix != nullptr && dump_format == 2) {
        const std::string name = std::string(dump_prefix) + "_bmc_" + std::to_string(n);
        if (name.size() < 4096) (void)zolv_bmc_dump_to_file(enc, problem, name.c_str(), dump_format);
      } else if (dump_prefix != nullptr) {
        dumper.dump(enc, problem, n, 0, nullptr, false);
      }
      if (no_solve) continue;
      std::fprintf(out, "Considering path of length = %d\n", n);
      if (!one_problem && ExprMgr_is_true(exprs_of(env), problem)) {
        std::fprintf(out, "-- the model has a trivial fair path\n");
        return 0;
      }
      assert_expr(enc, problem);
      const bool sat = solve(enc) == 1;
      // The path is the verdict's evidence: asked before the verdict.
      if (sat && !evidence_shown(enc, fsm, n)) {
        std::fprintf(out, "-- the existence of a fair path of length %d is undecided\n\n", n);
        return 0;
      }
      if (sat) {
        std::fprintf(out, "-- the model has a fair path\n\n");
        if (opt_counter_examples(opts_of(env))) {
          extract_register_trace(enc, fsm, "ZOLV BMC counterexample", n);
          TraceMgr_execute_plugin(traces_of(env), nullptr, -1, -1);
        }
        return 0;
      }
      std::fprintf(out, "-- the model has no fair path\n\n");
      ZolvEnc_reset_assertions(enc);
    }
    return 0;
  });
}

void zolv_bmc_init(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_flag(env, "env_zolv_bmc_init") || !TamrixEnv_get_flag(env, "env_zolv_bmc_init"))
    TamrixEnv_set_flag(env, "env_zolv_bmc_init", true);
}

void zolv_bmc_quit(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_flag(env, "env_zolv_bmc_init")) return;
  zolv_bmc_gen_seresat_range_memoization_quit();
  TamrixEnv_remove_flag(env, "env_zolv_bmc_init");
}
