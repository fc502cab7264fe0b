// Fault trees, fault isolation, FMEA tables and fault detection by SMT
// bounded model checking, for models with integer, real and word variables.
// The cut-set search is the one of the SAT route: bound by bound a path to
// the top-level event gives the failure configuration of its last state,
// whose negation then blocks it (and, in monotonic mode, every superset);
// a bound grows only when it has no further cut set.
#include "addons/sa/saZolv.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "addons/sa/ft/ft.h"
#include "addons/sa/saInt.h"
#include "addons/sa/tridex/tridex.h"
#include "addons/sa/utils/saUtils.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/models/ZolvModels.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/cmd/cmd.h"
#include "core/compile/wffRewrite.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcCtl.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"
#include "core/bmc/bmc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/object.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/w2w.h"
#include "core/wff/wff.h"
#include "zolv/api/zolvane.h"

namespace {

// Replacements for the two solver calls that set and drop branching preferences. While a pointer
// is null, the matching wrapper below falls through to the solver's own function. They are
// process-wide, so a change affects each later search whatever its environment.
SaZolvPreferHook s_add_hook = nullptr;
int (*s_clear_hook)(zolv_env) = nullptr;

// Short accessors for the services registered in the environment. The value is looked up again on
// each call and nothing is cached here, so they follow a service that is replaced between two
// calls.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
SymbTable_ptr st_of(TamrixEnv_ptr env) { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }
BddEnc_ptr bdd_of(TamrixEnv_ptr env) { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }
TraceMgr_ptr traces_of(TamrixEnv_ptr env) { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
FILE *out_of(TamrixEnv_ptr env) { return StreamMgr_get_output_stream(streams_of(env)); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }

using Bdd = SaBdd;

// Destroys an encoder on every way out.
struct EncHold {
  // Null until an encoder is stored, so an early exit before that point destroys nothing. Copying
  // is deleted because two holders would destroy the same encoder twice.
  ZolvEnc_ptr enc = nullptr;
  EncHold() = default;
  EncHold(const EncHold &) = delete;
  EncHold &operator=(const EncHold &) = delete;
  ~EncHold()
  {
    if (enc != nullptr) ZolvEnc_destroy(enc);
  }
};

// A rewriter, released after it updated the property it was made from.
struct RewriterHold {
  // Filled by rewrite_for_smt. The holder must outlive each use of the rewritten property and its
  // machine, and must go before the original property is destroyed, because its destructor still
  // writes to that one.
  Prop_Rewriter_ptr r = nullptr;
  RewriterHold() = default;
  RewriterHold(const RewriterHold &) = delete;
  RewriterHold &operator=(const RewriterHold &) = delete;
  ~RewriterHold()
  {
    if (r != nullptr) {
      // The update has to come first: it needs the rewriter, which the next line destroys.
      Prop_Rewriter_update_original_property(r);
      Prop_Rewriter_destroy(r);
    }
  }
};

// The property rewritten over monitors (inputs or next in it) for the SMT
// machine; the rewriter stays in hold. The monitors' layer exists before
// the encoder is made, so the encoder declares them.
Prop_ptr rewrite_for_smt(TamrixEnv_ptr env, Prop_ptr prop, RewriterHold *hold)
{
  // The machine the caller gave is kept, whatever cone_of_influence says:
  // the searches read the failures' history monitors, which lie outside
  // the event's cone (there they were left out of the unrolling and of
  // the trace the cut set is read from).
  if (Prop_get_scalar_sexp_fsm(prop) == nullptr) (void)Prop_compute_ground_sexp_fsm(env, prop);
  // The method and kind chosen here replace inputs and next() inside the property by monitor
  // variables, so what comes back is a formula over state variables that can be placed at a single
  // time frame.
  hold->r = Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT,
                                 FSM_TYPE_SEXP, bdd_of(env));
  Prop_Rewriter_make_monitor_vars_visible(hold->r);
  // With this initial value a monitored expression counts as false in the first state, before a
  // step has been observed. That is harmless for an event (it has not happened yet) but would
  // violate an invariant at once, which is why callers choose carefully which polarity they pass
  // in.
  Prop_Rewriter_initialize_monitor_vars_to_false(hold->r);
  // Both monitor settings above are made before this call, since it is the one that creates the
  // rewritten property from them.
  Prop_ptr rewritten = Prop_Rewriter_rewrite(hold->r);
  if (Prop_get_scalar_sexp_fsm(rewritten) == nullptr)
    ErrorMgr_internal_error(errors_of(env), "the rewritten property has no scalar model");
  return rewritten;
}

// The negation normal form of !p over normalised predicates.
node_ptr negated_nnf(TamrixEnv_ptr env, node_ptr p)
{
  // The normaliser is needed only for this one call. It turns predicates over terms into a uniform
  // shape before negations are pushed inwards, and the resulting node is used after the normaliser
  // has gone.
  PredicateNormaliser_ptr norm = PredicateNormaliser_create_for_terms(st_of(env));
  // Callers pass the property, not the event. In the LTL fault tree route the property is !event,
  // so the result is the event itself in negation normal form, and a model of it is a
  // counterexample to the property.
  node_ptr f = PredicateNormaliser_normalise_expr(norm, ExprMgr_not(exprs_of(env), p));
  PredicateNormaliser_destroy(norm);
  return Wff2Nnf(env, f);
}

// Asserts in the encoder's current context: after a push the assertion goes away with the matching
// pop, without one it stays for the rest of the search. A non-zero result from the encoder is
// printed with the solver's own message and raised as an internal error.
void assert_at(TamrixEnv_ptr env, ZolvEnc_ptr enc, node_ptr e)
{
  if (ZolvEnc_assert_expr(enc, e) != 0) {
    zolv_print_last_error(StreamMgr_get_error_stream(streams_of(env)), ZolvEnc_get_environment(enc));
    ErrorMgr_internal_error(errors_of(env), "the SMT solver refused an assertion");
  }
}

// Moves an untimed expression to frame t, so that the same blocking constraint or invariant can be
// reused at different bounds.
node_ptr at_time(TamrixEnv_ptr env, node_ptr e, int t) { return ZolvBmc_untimed_expr_to_time(env, st_of(env), e, t); }

// The terms of untimed expressions at a time, for one encoder: each
// blocking constraint is asserted again before every solve of its bound,
// and its translation is the same each time (the encoder's memo would
// give the same term after the walk over the expression).
class TimedTerms {
 public:
  // Both pointers are borrowed. The cached terms belong to this one encoder, so an object must not
  // be used with another encoder or after its encoder is destroyed.
  TimedTerms(TamrixEnv_ptr env, ZolvEnc_ptr enc) : env_(env), enc_(enc) {}
  void assert_at(node_ptr e, int t)
  {
    auto key = std::make_pair(e, t);
    auto it = terms_.find(key);
    // The translation is done on the first use of a pair only. The key compares node addresses, so
    // a hit needs the same node pointer and the same time: a constraint b asserted at 3, 3 and 4
    // is translated twice.
    if (it == terms_.end()) it = terms_.emplace(key, ZolvEnc_expr_to_term(enc_, at_time(env_, e, t))).first;
    // The assertion is repeated even on a cache hit, because the previous one was dropped with its
    // backtrack point. Only the term is remembered, not the fact that it was asserted.
    if (ZolvEnc_assert_term(enc_, it->second) != 0) {
      zolv_print_last_error(StreamMgr_get_error_stream(streams_of(env_)), ZolvEnc_get_environment(enc_));
      ErrorMgr_internal_error(errors_of(env_), "the SMT solver refused an assertion");
    }
  }

 private:
  struct KeyHash {
    size_t operator()(const std::pair<node_ptr, int> &k) const
    {
      // Mixes the time into the address hash, so one expression at neighbouring times gets
      // different hash values.
      return std::hash<const void *>()(k.first) * 31u + static_cast<size_t>(k.second);
    }
  };
  TamrixEnv_ptr env_;
  ZolvEnc_ptr enc_;
  std::unordered_map<std::pair<node_ptr, int>, zolv_term, KeyHash> terms_;
};

// Goes through the test or caller-supplied hook if one is set, with the same convention as the
// solver call: zero means success.
int add_preferred(zolv_env z, zolv_term t)
{
  return s_add_hook != nullptr ? s_add_hook(z, t) : zolv_add_preferred_for_branching(z, t);
}
int clear_preferred(zolv_env z) { return s_clear_hook != nullptr ? s_clear_hook(z) : zolv_clear_preferred_for_branching(z); }

// Solves with the failure variables at time k preferred; a solver error on
// the preferences is reported and the search goes on without them.
int solve_preferring(TamrixEnv_ptr env, ZolvEnc_ptr enc, int k, const char *who)
{
  zolv_env z = ZolvEnc_get_environment(enc);
  bool failed = false;
  // Preferences only steer which branch the solver tries first. They do not change whether the
  // problem has a model, so a failed one is noted and the remaining terms are still added.
  for (zolv_term t : zolv_get_preferred_variables_at_time(bdd_of(env), enc, k))
    if (add_preferred(z, t) != 0) failed = true;
  if (failed) StreamMgr_print_error(streams_of(env), "\nError adding preferred variables in %s function\n", who);
  const int r = ZolvEnc_solve(enc);
  // 1 means a model was found and 0 that there is none. Another value, such as an undecided
  // result, must not be read as "no further cut set", since that would silently end the search at
  // this bound.
  if (r != 0 && r != 1) ErrorMgr_internal_error(errors_of(env), "Unexpected result from Zolvane (%d)", r);
  // Cleared after the solve because the preferred terms belong to time k, and the next solve adds
  // its own. Without this the preferences of earlier bounds would pile up in the same solver
  // environment.
  if (clear_preferred(z) != 0)
    StreamMgr_print_error(streams_of(env), "\nError clearing preferred variables in %s function\n", who);
  return r;
}

// At most n of the failure variables true (n < 0: no bound): the running
// counts "at most j so far", built once per variable, shared as a DAG.
node_ptr at_most(TamrixEnv_ptr env, const std::vector<node_ptr> &failures, int n)
{
  ExprMgr_ptr e = exprs_of(env);
  // No constraint is needed when the limit is negative or not below the number of failures: with 3
  // failures, n = 3 already holds for each assignment. This also covers an empty failure list.
  if (n < 0 || static_cast<size_t>(n) >= failures.size()) return ExprMgr_true(e);
  // Entry j stands for "at most j of the variables seen so far are true". Before the first
  // variable the count is 0, so each entry starts as true.
  std::vector<node_ptr> le(static_cast<size_t>(n) + 1, ExprMgr_true(e));
  for (node_ptr v : failures) {
    // Runs downwards because entry j needs the value of entry j - 1 from before this variable.
    // Going upwards would read the updated one and count the variable twice.
    for (size_t j = le.size(); j-- > 0;) {
      node_ptr off = ExprMgr_and(e, ExprMgr_not(e, v), le[j]);
      // Either v is false and the old limit j still applies, or v is true and the others may use
      // only j - 1. With n = 1 and variables a, b: after a, le[0] is !a and le[1] is a | !a; after
      // b, le[1] is (!b & (a | !a)) | (b & !a), which excludes just a & b.
      le[j] = j == 0 ? off : ExprMgr_or(e, off, ExprMgr_and(e, v, le[j - 1]));
    }
  }
  // The last entry is the one for n itself; the smaller ones were only needed to build it.
  return le.back();
}

// The trace of the current model at bound k, built whatever counter_examples
// says: the cut set is read from it. Its index.
int register_trace(TamrixEnv_ptr env, ZolvEnc_ptr enc, SexpFsm_ptr fsm, int k)
{
  // Reads the values from the solver's current model, so it must run straight after a solve that
  // returned 1 and before the backtrack point is popped.
  Trace_ptr trace = Zolv_create_trace_from_zolv_model(enc, SexpFsm_get_symbols_list(fsm), TRACE_TYPE_CNTEXAMPLE,
                                                      "SA ZOLV BMC Counterexample", k);
  return TraceMgr_register_trace(traces_of(env), trace);
}

// Prints one property but records the result on another when the caller wants that: the invariant
// route shows the rewritten invariant and marks the one in the database. In the LTL route both are
// the same property.
void report_false(TamrixEnv_ptr env, Prop_ptr shown, bool invar, int index, Prop_ptr status_of)
{
  FILE *out = out_of(env);
  std::fprintf(out, "-- ");
  if (invar)
    print_invar(out, shown, get_prop_print_method(opts_of(env)));
  else
    print_spec(out, shown, get_prop_print_method(opts_of(env)));
  std::fprintf(out, "is false\n");
  // The option decides only whether the trace is printed. The trace is registered by then, and
  // status and trace number are set below in both cases.
  if (opt_counter_examples(opts_of(env))) {
    std::fprintf(out, "-- as demonstrated by the following execution sequence\n");
    TraceMgr_execute_plugin(traces_of(env), nullptr, -1, index);
  }
  Prop_set_status(status_of, Prop_False);
  // Property trace numbers start at 1, with 0 used for "no trace" when the status is reset, so the
  // trace at index 4 is recorded as 5.
  Prop_set_trace(status_of, index + 1);
  std::fflush(out);
}

// Writes the registered trace to the file with the default plugin (plugin 1
// when the default is 0); a file that cannot be made is reported and skipped.
void save_trace(TamrixEnv_ptr env, int index, const std::string &file)
{
  // An existing file of that name is overwritten.
  FILE *f = std::fopen(file.c_str(), "w");
  if (f == nullptr) {
    StreamMgr_print_output(streams_of(env), "Unable to open file \"%s\".\n", file.c_str());
    return;
  }
  int plugin = get_default_trace_plugin(opts_of(env));
  if (plugin == 0) plugin = 1;
  TraceOpt_ptr topt = TraceOpt_create_from_env(env);
  // The stream is redirected through options made for this call, so the environment's own trace
  // output stays where it is. The options are released before the file they point to is closed.
  TraceOpt_set_output_stream(topt, f);
  TraceMgr_execute_plugin(traces_of(env), topt, plugin, index);
  TraceOpt_destroy(topt);
  std::fclose(f);
}

// One bounded LTL check with the blocking constraints at time k; the index
// of the registered counterexample or -1.
int find_mcs_zolv_bmc(TamrixEnv_ptr env, const std::vector<node_ptr> &blocking, Prop_ptr prop, node_ptr nnf,
                      ZolvEnc_ptr enc, SexpFsm_ptr fsm, int k, int l)
{
  OptsHandler_ptr opts = opts_of(env);
  int la = 0;
  char loop_text[16];
  // A false result means there is nothing to check for this bound and loopback. It is returned as
  // -1, the same as "no counterexample", without calling the solver.
  if (!sa_bmc_announce_bound(env, k, l, &la, loop_text, sizeof loop_text)) return -1;
  node_ptr problem = Zolv_Bmc_Gen_LtlProblem(fsm, enc, nnf, k, la);
  // The encoder is shared by the successive bounds, but the LTL problem for bound k is not a part
  // of the one for k + 1. Its assertions are therefore kept between push and pop, and each call
  // states its whole problem again.
  ZolvEnc_push_backtrack_point(enc);
  assert_at(env, enc, problem);
  // Blocking constraints apply to the last frame only, because that is the state from which
  // find_bdd_mcs_zolv reads the cut set. A blocked configuration may still occur earlier on the
  // path.
  for (node_ptr b : blocking) assert_at(env, enc, at_time(env, b, k));
  const int r = solve_preferring(env, enc, k, "find_mcs_zolv_bmc");
  if (r == 1) {
    // The trace is built before the pop, which would discard the model. Reporting works on the
    // registered trace and can wait until after it.
    const int index = register_trace(env, enc, fsm, k);
    ZolvEnc_pop_backtrack_point(enc);
    report_false(env, prop, false, index, prop);
    return index;
  }
  // The line is left open here so that the property text can follow it at a high verbosity; the
  // newline comes afterwards in both cases.
  std::fprintf(out_of(env), "-- no counterexample found with bound %d%s", k, sa_bmc_loop_suffix(l, loop_text).c_str());
  if (opt_verbose_level_gt(opts, 2)) {
    Logger_log(logger_of(env), " for ");
    print_spec(Logger_get_stream(logger_of(env)), prop, get_prop_print_method(opts));
  }
  std::fprintf(out_of(env), "\n");
  ZolvEnc_pop_backtrack_point(enc);
  return -1;
}

// One search's inputs.
struct ZolvRequest : SaBoundedRequest {
  // True blocks the supersets of a found cut set too; false blocks only the exact configuration,
  // so larger ones are still reported.
  bool monotonic = true;
  std::string prefix;
};

// What both forms share: the failures, the cut sets found and their traces.
struct ZolvSearch {
  TamrixEnv_ptr env;
  BddEnc_ptr bdd;
  DDMgr_ptr dd;
  std::vector<node_ptr> failures;
  // These three BDDs are owned here: cube and other are filled by compute_failures, and all
  // collects the configurations found by the search loop. The entries of reuse also carry one BDD
  // each that this object must free.
  bdd_ptr cube = nullptr;
  bdd_ptr other = nullptr;
  bdd_ptr all = nullptr;
  std::vector<node_ptr> blocking;
  SaTraceReuse reuse;
  // The union of cut sets starts as false, the empty set. The members are initialised in
  // declaration order, which matters because dd is obtained from bdd.
  explicit ZolvSearch(TamrixEnv_ptr e) : env(e), bdd(bdd_of(e)), dd(BddEnc_get_dd_manager(bdd)) { all = bdd_false(dd); }
  ZolvSearch(const ZolvSearch &) = delete;
  ZolvSearch &operator=(const ZolvSearch &) = delete;
  ~ZolvSearch()
  {
    // Null pointers are skipped because cube and other stay null if the search ends before
    // compute_failures, for instance when the property could not be added.
    for (bdd_ptr b : {cube, other, all})
      if (b != nullptr) bdd_free(dd, b);
    for (auto &e : reuse.entries) bdd_free(dd, e.first);
  }
  void compute_failures()
  {
    std::vector<node_ptr> newest_first;
    // The list arrives with the newest variable first and is reversed below. The search, the
    // cut-set BDDs and the presentation share this one order, so it must not be changed after a
    // run has started.
    ComputeVariableListBdd(env, bdd, is_failure_var, &newest_first, &cube, &other);
    failures.assign(newest_first.rbegin(), newest_first.rend());
    // Only a warning: the search goes on, and a reachable event then gives the cut set "true",
    // meaning that no failure is needed.
    if (failures.empty()) StreamMgr_print_error(streams_of(env), "\nWarning: no failure variables in current model\n");
  }
  // The driver's record of this search; find is the engine's step.
  SaCutSetRun run_of(const ZolvRequest &rq)
  {
    SaCutSetRun run;
    run.env = env;
    run.enc = bdd;
    // The run record points into this object, and its lambda captures this. The object must
    // therefore stay in place and outlive the loop, which the deleted copy operations help to
    // ensure.
    run.failures = &failures;
    run.blocking = &blocking;
    run.all = &all;
    run.reuse = &reuse;
    run.bound = rq.k;
    run.monotonic = rq.monotonic;
    run.max_cut_sets = rq.max_cut_sets;
    // Turns the index returned by find into a configuration over the failure variables, read from
    // the last state of that registered trace.
    run.cut_set = [this](int index) {
      return find_bdd_mcs_zolv(bdd, TraceMgr_get_trace_at_index(traces_of(env), index), failures);
    };
    return run;
  }
  int present(node_ptr tle, const ZolvRequest &rq, ft_ptr *tree)
  {
    // Bound and loopback are stored for the example traces: if no trace of the search fits a cut
    // set, a new bounded check is run with the same limits.
    reuse.bound = rq.k;
    reuse.loopback = rq.loopback;
    // Kind 6 asks for example traces that may be taken from the search itself, see
    // sa_zolv_trace_for_state; 0 asks for none. Without failure variables the monotonic treatment
    // is switched off, since there is nothing to generalise over.
    return sa_ft_present_cut_sets(env, bdd, tle, all, failures, cube, rq.print_traces ? 6 : 0, rq.prefix, &reuse,
                                  rq.gen_tree, rq.ordered, nullptr, tree, rq.monotonic && !failures.empty());
  }
};

// The constraint asserted at step i of incremental falsification: initial
// states at 0, else one more transition and the invariant at i - 1.
node_ptr falsification_step(ZolvEnc_ptr enc, SexpFsm_ptr fsm, TamrixEnv_ptr env, node_ptr p, int i)
{
  // Step by step this builds one growing problem: step 0 gives the initial states, step 1 adds the
  // transition 0-1 and p at 0, step 2 the transition 1-2 and p at 1. The search at bound 2 then
  // adds !p at 2, so the event is first met in the last state.
  if (i == 0) return ZolvBmc_Model_GetInit0(enc, fsm);
  return ExprMgr_and(exprs_of(env), ZolvBmc_Model_GetUnrolling(enc, fsm, i - 1, i), at_time(env, p, i - 1));
}

// Fault tree for a state event. The event is rewritten over monitors, its negation becomes an
// invariant, and each falsification of that invariant at bound i yields one cut set. Returns 0
// when the result was presented and 1 on a refusal that has been reported. Locals are declared so
// that encoder, rewriter and event property are released in this order.
int ComputeFaultTreeZolvBmc(TamrixEnv_ptr env, Prop_ptr property, const ZolvRequest &rq, ft_ptr *tree)
{
  StreamMgr_ptr streams = streams_of(env);
  OptsHandler_ptr opts = opts_of(env);
  ExprMgr_ptr e = exprs_of(env);
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  ZolvSearch s(env);
  node_ptr tle = Compile_FlattenSexp(st_of(env), Prop_get_expr_core(property), nullptr);
  // The negated event stays in the database after the command.
  Prop_ptr check = Prop_create_partial(env, ExprMgr_not(e, tle), Prop_Invar);
  if (PropDb_add(db, check) != 0) {
    StreamMgr_print_error(streams, "\nProperty adding error in function ComputeFaultTreeZolvBmc\n");
    return 1;
  }
  // The event's own machine first: an LTLSPEC in invariant form carries the
  // constraints of its monitors there.
  if (Prop_get_scalar_sexp_fsm(property) != nullptr)
    Prop_set_scalar_sexp_fsm(check, Prop_get_scalar_sexp_fsm(property));
  else
    Prop_set_environment_fsms(env, check);
  // The event itself is put over monitors (inputs or next in it), as the
  // BDD route does: a monitor of the negated event starts false and so
  // failed the invariant in every initial state, with no failure.
  struct EventHold {
    // Owns the two properties that are not put into the database. It is declared before the
    // rewriter's holder, so that the rewriter can still update p before p is destroyed.
    Prop_ptr p, shown = nullptr;
    ~EventHold()
    {
      if (shown != nullptr) Prop_destroy(shown);
      Prop_destroy(p);
    }
  } event{Prop_create_partial(env, tle, Prop_Invar)};
  // Gives the event the machine chosen for check, so that the rewriting extends that model rather
  // than one computed afresh.
  Prop_set_scalar_sexp_fsm(event.p, Prop_get_scalar_sexp_fsm(check));
  RewriterHold rw;
  Prop_ptr rewritten = rewrite_for_smt(env, event.p, &rw);
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(rewritten);
  // Tested before an encoder is made, so a model with unsupported theories is refused without any
  // solver set-up.
  if (zolv_bmc_check_theories(env, fsm) != 0) return 1;
  EncHold h;
  h.enc = zolv_bmc_new_encoder(s.bdd);
  ZolvEnc_ptr enc = h.enc;
  // The rewritten formula is the event, so it is negated to get the invariant to falsify. Negating
  // after the rewriting keeps the monitors' false start on the side of "event not happened".
  node_ptr p = ExprMgr_not(e, Prop_get_flattened_expr(rewritten, st_of(env)));
  // The invariant searched, as the reports show it.
  event.shown = Prop_create_partial(env, p, Prop_Invar);
  Prop_ptr shown = event.shown;
  s.compute_failures();
  // The limit on simultaneous failures is built once and asserted at the last frame of each bound.
  // With a limit of 2, a state with three failures is not accepted as a cut set.
  node_ptr bound = at_most(env, s.failures, rq.max_failures);
  node_ptr negated = ExprMgr_not(e, p);
  TimedTerms timed(env, enc);

  SaCutSetRun run = s.run_of(rq);
  run.enter = [&](int i) {
    // A step past the last bound adds nothing, because there will be no solve that needs its
    // frame.
    if (i > rq.k) return;
    // The status is reset for each new bound, so that the property does not keep the verdict and
    // trace of an earlier one.
    Prop_set_status(check, Prop_Unchecked);
    Prop_set_trace(check, 0);
    if (opt_verbose_level_gt(opts, 0))
      Logger_log(logger_of(env), "\nGenerating BMC invariant problem for falsification incremental algorithm.\n");
    // Asserted outside a backtrack point on purpose: the unrolling must remain for the later
    // bounds. This requires that enter runs once per bound, in rising order from 0, and before
    // find at that bound.
    assert_at(env, enc, falsification_step(enc, fsm, env, p, i));
  };
  run.find = [&](int i, bool *) {
    // Everything that holds for this one query goes above this point: the event at i, the failure
    // limit and the blocking constraints. If the event at i stayed asserted, it would contradict p
    // at i, which the next step adds.
    ZolvEnc_push_backtrack_point(enc);
    timed.assert_at(negated, i);
    timed.assert_at(bound, i);
    // The loop appends to s.blocking after each cut set, so the list is read again on each call
    // and asserted at the current last frame.
    for (node_ptr b : s.blocking) timed.assert_at(b, i);
    const int r = solve_preferring(env, enc, i, "find_mcs_zolv_bmc_invar");
    if (r != 1) {
      if (opt_verbose_level_gt(opts, 0)) {
        Logger_log(logger_of(env), "-- no counterexample found for ");
        print_invar(Logger_get_stream(logger_of(env)), shown, get_prop_print_method(opts));
        Logger_log(logger_of(env), "up to %d\n", i);
      }
      ZolvEnc_pop_backtrack_point(enc);
      // Tells the loop that this bound has no further cut set, so it can move on to the next one.
      return -1;
    }
    // Must precede the pop, as the model is lost with the backtrack point.
    const int index = register_trace(env, enc, fsm, i);
    ZolvEnc_pop_backtrack_point(enc);
    report_false(env, shown, true, index, check);
    return index;
  };
  // A non-zero result skips the presentation, so that an incomplete search is not shown as a
  // finished fault tree.
  if (sa_cut_set_loop(run) != 0) return 1;
  return s.present(tle, rq, tree);
}

// Fault tree for an LTL event, given as the event itself. Its negation is the property checked,
// and each counterexample is a path or lasso on which the event holds. Unlike the invariant route,
// nothing is kept between solves: there is no enter step, and find states the whole problem anew.
int ComputeFaultTreeZolvBmcLTL(TamrixEnv_ptr env, node_ptr tle_text_expr, const ZolvRequest &rq, ft_ptr *tree)
{
  StreamMgr_ptr streams = streams_of(env);
  ExprMgr_ptr e = exprs_of(env);
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  ZolvSearch s(env);
  node_ptr f = ExprMgr_not(e, tle_text_expr);
  Prop_ptr check = Prop_create_partial(env, f, Prop_Ltl);
  if (PropDb_add(db, check) != 0) {
    StreamMgr_print_error(streams, "\nProperty adding error in function ComputeFaultTreeBmc\n");
    return 1;
  }
  // Refused before the model is rewritten or an encoder made. The property has been added by then
  // and stays in the database.
  if (!Zolv_Bmc_Utils_is_pure_future(f)) {
    StreamMgr_print_error(streams, "Error: past operators are not supported by SMT bounded model checking\n");
    return 1;
  }
  Prop_set_environment_fsms(env, check);
  RewriterHold rw;
  Prop_ptr rewritten = rewrite_for_smt(env, check, &rw);
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(rewritten);
  if (zolv_bmc_check_theories(env, fsm) != 0) return 1;
  EncHold h;
  h.enc = zolv_bmc_new_encoder(s.bdd);
  s.compute_failures();
  // The rewritten property is !event, so this negation brings back the event in the form the LTL
  // encoding takes.
  node_ptr nnf = negated_nnf(env, Prop_get_flattened_expr(rewritten, st_of(env)));
  // -N as a blocking constraint at the last frame, with the cut sets'.
  std::vector<node_ptr> blocking;
  SaCutSetRun run = s.run_of(rq);
  run.find = [&](int i, bool *) {
    // The failure limit is placed first and the constraints of the cut sets found so far follow.
    // The vector lives outside the lambda but is refilled on each call, so no stale entry remains.
    blocking.assign(1, at_most(env, s.failures, rq.max_failures));
    blocking.insert(blocking.end(), s.blocking.begin(), s.blocking.end());
    return find_mcs_zolv_bmc(env, blocking, check, nnf, h.enc, fsm, i, rq.loopback);
  };
  if (sa_cut_set_loop(run) != 0) return 1;
  return s.present(f, rq, tree);
}

// Bound 0 is allowed and examines the initial state alone. Negative bounds are reported here,
// before the model is checked or a search started.
bool bound_refused(TamrixEnv_ptr env, int k)
{
  if (k >= 0) return false;
  StreamMgr_print_error(streams_of(env), "Error: the bound must be at least 0\n");
  return true;
}

// ---- compute_fault_tree_zolv_bmc -------------------------------------------------

int usage_fault_tree(TamrixEnv_ptr env)
{
  return sa_print_help(env, "compute_fault_tree_zolv_bmc",
                       {"usage: %s [-h] [-m| -o file] [-k length] [-l loopback] [-T mcs] [-N NR_FAIL] [-t [-Q]] [-e] [-p [-S]] "
                        "[-M] [-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n",
                        "@h", "@m", "@o", "@k", "@l", "@T", "   -N NR_FAIL \tlimit number of possible failures to NR_FAIL\n",
                        "   -t \t\tGenerates fault tree\n", "@Q", "   -M \t\tSet the generation of monotonic cutsets to FALSE\n",
                        "@e", "@p", "@S", "@x", "@tle"});
}

ZolvRequest request_of(const SaCmdOptions &o)
{
  ZolvRequest rq;
  // Assigns only the base part, leaving the two fields added by ZolvRequest to be filled below.
  static_cast<SaBoundedRequest &>(rq) = sa_bounded_request(o);
  rq.monotonic = o.monotonic;
  rq.prefix = o.prefix;
  return rq;
}

int usage_isolation(TamrixEnv_ptr env)
{
  return sa_print_help(env, "compute_fault_isolation_zolv_bmc",
                       {"usage: %s [-h] [-m| -o file] [-k length] [-l loopback] [-T mcs] [-t [-Q]] [-e] [-p [-S]] [-x "
                        "\"prefix_string\"]\n",
                        "@h", "@m", "@o", "@k", "@l", "@T", "   -t \t\tGenerates fault trees\n", "@Q", "@e", "@p", "@S", "@x"});
}

int usage_fmea(TamrixEnv_ptr env)
{
  return sa_print_help(
      env, "compute_fmea_table_zolv_bmc",
      {"usage: %s [-h] [-m| -o file] [-k length] [-l loopback] [-N NR_FAIL] [-t] [-e] [-x \"prefix_string\"] [-n <props> | "
       "\"next-expr\" ... \"next-expr\"]\n",
       "@h", "@m", "@k", "@l", "@c", "   -N NR_FAIL \tset number of failures to NR_FAIL (default: 1)\n", "@o",
       "   -t \t\tGenerates fmea table\n", "@e", "@x",
       "   -n \"props\"\tA subset of INVAR properties whose indices are given as argument.\n\t\t  Indices are separated by "
       "comma ',' or colon ':'.\n\t\t  Ranges are allowed where lower and upper bounds are separated\n\t\t  by dash "
       "'-'. For example \"1:3-6:8\" for indices 1,3,4,5,6,8\n",
       "@props"});
}

int usage_detection(TamrixEnv_ptr env)
{
  return sa_print_help(env, "compute_fault_detection_zolv_bmc",
                       {"usage: %s [-h] [-d float | -c string] [-m| -o file] [-k length] [-l loopback] [-t] [-x "
                        "\"prefix_string\"]]\"next-expr\"\n",
                        "@h", "   -d \t\tUpper bound for detection delay\n",
                        "   -c \t\tDelay counter name (to be used instead of \"next-expr\"; requires -d)\n", "@m", "@o", "@k",
                        "@l", "   -t \t\tGenerates fault detection means\n", "@Q", "@x"});
}

// Parses one word or text under a grammar prefix; the parsed node's
// operand, or none when it is no node of the wanted kind.
node_ptr parse_as(TamrixEnv_ptr env, const char *command, const std::string &text, const char *grammar, int kind)
{
  // The parser is handed a command line of two words, as if the text had been typed after the
  // command. The grammar prefix selects which kind of formula it accepts.
  const char *words[] = {command, text.c_str()};
  node_ptr parsed = nullptr;
  int failed = 1;
  // A syntax error may leave the parser through the error manager. The guard turns that into ran
  // == false, and the caller gets a null result to report in its own words.
  const bool ran = ErrorMgr_protect(errors_of(env), [&] {
    failed = Parser_ReadCmdFromString(env, 2, words, grammar, ";\n", &parsed);
  });
  if (!ran || failed != 0 || parsed == nullptr || node_get_type(parsed) != kind) return nullptr;
  // The parser wraps the formula in a node of the requested kind, and callers want the formula
  // below it.
  return car(parsed);
}

// ---- Bounded LTL checks of FMEA and detection --------------------------------------

// Adds the LTL text as a property and checks it for bounds 0..k; 1 when a
// counterexample was found, 0 when none, -1 when the property could not be
// added. expr_rewritten / fsm: a rewritten effect and its machine, if any.
int check_ltl_text(TamrixEnv_ptr env, const std::string &text, int k, int l, SexpFsm_ptr fsm, int *trace_index,
                   const char *add_error)
{
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  // The text becomes a database property, so it stays listed with its result after the command. In
  // a table this happens once per checked formula.
  const int index = PropDb_prop_parse_and_add(db, st_of(env), text.c_str(), Prop_Ltl, nullptr);
  if (index == -1) {
    StreamMgr_print_error(streams_of(env), "%s", add_error);
    return -1;
  }
  Prop_ptr prop = PropDb_get_prop_at_index(db, index);
  Prop_set_environment_fsms(env, prop);
  // Order of preference for the machine: the caller's, which may contain the monitors of a
  // rewritten effect, then the property's own, then the environment's.
  if (fsm == nullptr) fsm = Prop_get_scalar_sexp_fsm(prop);
  if (fsm == nullptr) fsm = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
  // An unsupported theory is also returned as -1, so callers cannot mistake it for "no
  // counterexample up to k".
  if (zolv_bmc_check_theories(env, fsm) != 0) return -1;
  EncHold h;
  h.enc = zolv_bmc_new_encoder(bdd_of(env));
  node_ptr nnf = negated_nnf(env, Prop_get_flattened_expr(prop, st_of(env)));
  const std::vector<node_ptr> none;
  // Shorter bounds come first and the loop stops at the first counterexample, so the trace
  // returned has the smallest bound that works. Each bound shares the encoder, but its assertions
  // are withdrawn by find_mcs_zolv_bmc.
  for (int i = 0; i <= k; ++i) {
    const int t = find_mcs_zolv_bmc(env, none, prop, nnf, h.enc, fsm, i, l);
    if (t >= 0) {
      if (trace_index != nullptr) *trace_index = t;
      return 1;
    }
    // An interrupted check has not covered the bounds up to k, so it is reported as a failure and
    // not as 0.
    if (Cmd_interrupt_pending()) return -1;
  }
  return 0;
}

int ComputeFaultDetectionZolvBmc(TamrixEnv_ptr env, node_ptr tle, int k, int l, bool write_file, double delay,
                                 const std::string &prefix, const std::string &counter)
{
  // The observables come from the task description of the current model. Without one the table is
  // still produced, but has no rows.
  const TridexTaskInfo *task = SA_task_info(env);
  // An observable gets a row when no counterexample to its formula is found up to bound k. The
  // result is thus relative to k: a longer counterexample would not be seen.
  auto rows = [&](const SaDetectionRow &row) {
    const std::string event = tle != nullptr ? sa_print_node(env, tle) : std::string();
    if (task == nullptr) return 0;
    const std::vector<TridexObservable> observables = task->observables;
    for (const TridexObservable &obs : observables) {
      std::string formula;
      if (!counter.empty()) {
        // %f of any bound: the text grows with it.
        char bound[64];
        std::string b;
        // snprintf returns the length it would need, without the terminator. A delay of 1e70 needs
        // 78 characters, does not fit the 64-byte buffer and is printed again into a vector of 79.
        const int n = std::snprintf(bound, sizeof bound, "%f", delay);
        if (n >= 0 && static_cast<size_t>(n) < sizeof bound)
          b = bound;
        else {
          std::vector<char> big(static_cast<size_t>(n) + 1);
          std::snprintf(big.data(), big.size(), "%f", delay);
          b = big.data();
        }
        // With counter c, observable o and delay 5 the text is G (c = 0 -> F ((o) & c <=
        // 5.000000)): whenever the counter is at 0, the observable must follow while the counter
        // is still within the delay.
        formula = "G (" + counter + " = 0 -> F ((" + obs.name + ") & " + counter + " <= " + b + "))";
      }
      else
        formula = "G ((" + event + ") -> (F (" + obs.name + ")))";
      if (opt_verbose_level_gt(opts_of(env), 0))
        Logger_log(logger_of(env), "\nFormula for fault-detection analysis: '%s'\n", formula.c_str());
      const int r = check_ltl_text(env, formula, k, l, nullptr, nullptr,
                                   "\nProperty adding error in compute_fault_detection_means_zolv_bmc_aux function \n");
      // One failed check ends the table with an error, because a missing row would otherwise read
      // as "does not detect the event".
      if (r < 0) return 1;
      if (r == 0) row(obs.name);
    }
    return 0;
  };
  return sa_detection_table(env, write_file, prefix, "compute_fault_detection_means_zolv_bmc", rows);
}

// The SMT engine's step of an FMEA table: one bounded search per effect of
// a configuration, its counterexample the row's trace.
struct FmeaZolv {
  // The table shared with the other engines: environment, effects, failures and compactness. The
  // remaining fields are what only the bounded search and its trace files need.
  SaFmeaTable t;
  int k = 10, l = 0;
  bool traces = false;
  std::string prefix;
};

// Handles one failure configuration. The three callbacks communicate through whole and index: the
// first stores the configuration's text, effect checks one effect under it and leaves the trace
// index, and trace saves that trace. They therefore have to be called in this order for each
// effect.
void fmea_zolv_config(FmeaZolv &r, const std::vector<bool> &on, int d)
{
  TamrixEnv_ptr env = r.t.env;
  std::string whole;
  int index = -1;
  auto effect = [&](size_t j) {
    node_ptr expr = r.t.effects[j];
    SexpFsm_ptr fsm = nullptr;
    RewriterHold rw;
    struct PartialRelease {
      Prop_ptr p = nullptr;
      RewriterHold &rw;
      ~PartialRelease()
      {
        // A null property means that the effect needed no rewriting, so there is nothing to
        // release.
        if (p == nullptr) return;
        if (rw.r != nullptr) {
          // The rewriter has to be released before the property it updates. Clearing the pointer
          // afterwards stops the outer holder, which is destroyed later, from releasing it a
          // second time.
          Prop_Rewriter_update_original_property(rw.r);
          Prop_Rewriter_destroy(rw.r);
          rw.r = nullptr;
        }
        Prop_destroy(p);
      }
    } partial{nullptr, rw};
    // Only effects with inputs or next in them go through monitors. For the others fsm stays null
    // and check_ltl_text picks the machine itself.
    if (Wff_Rewrite_is_rewriting_needed(st_of(env), expr, nullptr)) {
      partial.p = Prop_create_partial(env, ExprMgr_not(exprs_of(env), expr), Prop_Invar);
      Prop_set_environment_fsms(env, partial.p);
      Prop_ptr rewritten = rewrite_for_smt(env, partial.p, &rw);
      // The rewriting was applied to the negated effect, so one more negation restores the effect,
      // now over the monitors.
      expr = ExprMgr_not(exprs_of(env), Prop_get_flattened_expr(rewritten, st_of(env)));
      fsm = Prop_get_scalar_sexp_fsm(rewritten);
    }
    // For effect e and configuration c the property is !F(e & c). A counterexample is a path
    // reaching a state where both hold, so a return of 1 means that the row belongs in the table.
    const std::string text = "!F(" + sa_print_node(env, expr) + " & " + whole + ")";
    index = -1;
    return r.k >= 0 ? check_ltl_text(env, text, r.k, r.l, fsm, &index,
                                     "\nProperty adding error in function generate_fmea_table_zolv_bmc_recur\n")
                    : 0;
  };
  auto trace = [&](size_t, int row) {
    // Relies on index from the effect check just made; the row number goes into the file name, so
    // each row has its own trace file.
    save_trace(env, index, generate_file_name(r.prefix, 1, row));
    return true;
  };
  sa_fmea_static_rows(
      r.t, on, d,
      [&](const std::string &w) {
        whole = w;
        return true;
      },
      effect, r.traces ? std::function<bool(size_t, int)>(trace) : nullptr);
}

int ComputeFmeaTableZolvBmc(TamrixEnv_ptr env, const std::vector<node_ptr> &tles, int k, int l, int N,
                            bool write_file, bool compact, bool traces, const std::string &prefix)
{
  FmeaZolv r;
  r.t.env = env;
  r.k = k;
  r.l = l;
  r.traces = traces;
  r.prefix = prefix;
  // Effects are flattened once here, so that the text later printed for each configuration uses
  // full names.
  for (node_ptr e : tles) r.t.effects.push_back(Compile_FlattenSexp(st_of(env), e, nullptr));
  {
    // Used only to get the failure variables. The inner block frees its BDDs before the table is
    // run, and the vector of variables is copied out.
    ZolvSearch s(env);
    s.compute_failures();
    r.t.failures = s.failures;
  }
  // Compact output needs two things: the first option must be on, and either the second option or
  // the command's own switch must ask for it.
  r.t.compact = opt_sa_tridex_or_default(opts_of(env)) && (opt_sa_fmea_compact(opts_of(env)) || compact);
  return sa_fmea_run_table(r.t, N, write_file, prefix, "FMEA TABLE",
                           [&](SaFmeaTable &, const std::vector<bool> &on, int d) { fmea_zolv_config(r, on, d); });
}

}  // namespace

// ---- Services -----------------------------------------------------------------------

void sa_zolv_set_prefer_hooks(SaZolvPreferHook add, int (*clear)(zolv_env env))
{
  // Passing null for both restores the solver's own calls. They should be set as a pair, since
  // preferences added through one must be cleared through its counterpart.
  s_add_hook = add;
  s_clear_hook = clear;
}

// The terms of the failure variables at time k, in the same order as the search's failure list.
// Empty when there is nothing to prefer, which callers treat as an ordinary solve.
std::vector<zolv_term> zolv_get_preferred_variables_at_time(BddEnc_ptr bdd_enc, ZolvEnc_ptr enc, int k)
{
  std::vector<zolv_term> out;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(bdd_enc));
  // Before the encoder has a first time frame there are no timed variables to look up, so the
  // search simply runs without preferences.
  if (SA_ocas_mode(env) || ZolvEnc_get_max_time(enc) < 0) return out;
  std::vector<node_ptr> failures;
  bdd_ptr cube = nullptr, other = nullptr;
  ComputeVariableListBdd(env, bdd_enc, is_failure_var, &failures, &cube, &other);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  // Both BDDs come with the variable list but are not needed here, so they are freed at once.
  if (cube != nullptr) bdd_free(dd, cube);
  if (other != nullptr) bdd_free(dd, other);
  const bool verbose = opt_verbose_level_gt(opts_of(env), 1);
  for (auto it = failures.rbegin(); it != failures.rend(); ++it) {
    if (verbose) Logger_nlog(logger_of(env), printer_of(env), "Adding preferred variable %N at k=%d\n", *it, k);
    zolv_term t = ZolvEnc_term_from_timed_var(enc, *it, k);
    // A variable for which the encoder gives no term at this time is left out; being only a hint,
    // it does not stop the others.
    if (!ZOLV_ERROR_TERM(t)) out.push_back(t);
  }
  return out;
}

// The full assignment of the failure variables in the trace's last state. With failures f1, f2, f3
// and only f2 true the result is !f1 & f2 & !f3; with no failures it is true. The caller owns the
// returned BDD.
bdd_ptr find_bdd_mcs_zolv(BddEnc_ptr bdd_enc, Trace_ptr trace, const std::vector<node_ptr> &failures)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(bdd_enc));
  ExprMgr_ptr e = exprs_of(env);
  bdd_ptr r = bdd_true(dd);
  // Only the last step is read. A failure that was true earlier and has vanished by then does not
  // enter the cut set.
  TraceIter last = Trace_last_iter(trace);
  for (node_ptr v : failures) {
    node_ptr value = Trace_step_get_value(trace, last, v);
    // A value the model left open is FALSE: the trace shows no failure there.
    const bool on = value != nullptr && ExprMgr_is_true(e, value);
    // The wrapper frees the variable's BDD at the end of each round; the product keeps its own
    // reference through the accumulating call.
    Bdd x(dd, BddEnc_expr_to_bdd(bdd_enc, v, nullptr));
    if (on)
      bdd_and_accumulate(dd, &r, x.f);
    else {
      Bdd nx(dd, bdd_not(dd, x.f));
      bdd_and_accumulate(dd, &r, nx.f);
    }
  }
  return r;
}

// Shows an example trace for cut set number i and saves it. A trace from the search is used if one
// fits, otherwise the state is turned into conditions and checked anew. Returns 0 on success.
int sa_zolv_trace_for_state(TamrixEnv_ptr env, node_ptr tle, bdd_ptr state, const std::vector<node_ptr> &failures,
                            int i, const std::string &prefix, int kind, const SaTraceReuse *reuse)
{
  StreamMgr_ptr streams = streams_of(env);
  BddEnc_ptr bdd = bdd_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd);
  StreamMgr_print_output(streams, "\nPrinting example trace for minimal cut set %d:\n\n", i);
  if (kind == 6 && reuse != nullptr) {
    // The search's own trace: its last state has exactly this assignment.
    for (const auto &entry : reuse->entries) {
      // An entry fits if its configuration implies the wanted state. The first such entry is
      // taken, without another solver call.
      if (bdd_leq(dd, entry.first, state) == 0) continue;
      // The environment slot holds a plain number, not a pointer. It counts plugins from 1: a
      // stored 3 selects plugin 2, and an unset slot gives -1, the same value report_false passes.
      const intptr_t explainer = reinterpret_cast<intptr_t>(TamrixEnv_get_value(env, "env_trace_explainer"));
      TraceMgr_execute_plugin(traces_of(env), nullptr, static_cast<int>(explainer) - 1, entry.second);
      save_trace(env, entry.second, generate_file_name(prefix, 0, i));
      return 0;
    }
    StreamMgr_print_error(streams, "\nWarning: property not in DB\n");
  }
  std::vector<std::pair<node_ptr, bool>> conds;
  for (node_ptr v : failures) {
    Bdd x(dd, BddEnc_expr_to_bdd(bdd, v, nullptr));
    // A failure is required to be TRUE if the state allows it to be, and FALSE otherwise. For f1 &
    // !f2 this gives f1 = TRUE and f2 = FALSE.
    conds.emplace_back(v, bdd_intersected(dd, state, x.f) != 0);
  }
  // Uses the limits of the search, so the path that led to the cut set is within reach. Without a
  // search record the bound is 10 with all loopbacks.
  return sa_zolv_trace_for_condition(env, tle, conds, nullptr, i, prefix, reuse != nullptr ? reuse->bound : 10,
                                     reuse != nullptr ? reuse->loopback : Bmc_Utils_GetAllLoopbacks());
}

int sa_zolv_trace_for_condition(TamrixEnv_ptr env, node_ptr tle, const std::vector<std::pair<node_ptr, bool>> &conds,
                                const char *what, int i, const std::string &prefix, int bound, int loopback)
{
  StreamMgr_ptr streams = streams_of(env);
  // The heading is left out when what is null, because sa_zolv_trace_for_state has printed one by
  // then.
  if (what != nullptr) StreamMgr_print_output(streams, "\nPrinting example trace for %s %d:\n\n", what, i);
  // G !((TLE) & f1 = v1 & ...): a counterexample ends in an event state
  // with exactly these values.
  std::string text = "G !((" + sa_print_node(env, tle) + ")";
  for (const auto &c : conds) text += " & " + sa_print_node(env, c.first) + (c.second ? " = TRUE" : " = FALSE");
  text += ")";
  TraceMgr_ptr traces = traces_of(env);
  // The number of traces before the check is the test for success: a counterexample registers a
  // new trace, so an unchanged count means that none was found.
  const int before = TraceMgr_get_size(traces);
  int found = 0;
  if (!ErrorMgr_protect(errors_of(env), [&] {
        found = check_ltl_text(env, text, bound, loopback, nullptr, nullptr,
                               "\nProperty adding error in function show_failure_states\n");
      })) {
    StreamMgr_print_error(streams, "\nZOLV property verification failure!\n");
    return 1;
  }
  if (found < 0) return 1;
  if (TraceMgr_get_size(traces) == before) {
    StreamMgr_print_error(streams, "\nError: counterexample trace not found!\n");
    return 1;
  }
  // The newest trace is the one just registered, as the check stops at its first counterexample.
  save_trace(env, TraceMgr_get_size(traces) - 1, generate_file_name(prefix, 0, i));
  return 0;
}

// The counterpart for LTL events, where the failures are constrained along the whole path and not
// just in one state. It does not reuse traces of the search. Returns 0 when a trace was saved, 1
// otherwise.
int sa_zolv_trace_for_ltl_event(TamrixEnv_ptr env, node_ptr tle, bdd_ptr state, const std::vector<node_ptr> &failures,
                                int i, const std::string &prefix)
{
  StreamMgr_ptr streams = streams_of(env);
  BddEnc_ptr bdd = bdd_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd);
  StreamMgr_print_output(streams, "\nPrinting example trace for minimal cut set %d:\n\n", i);
  // A lasso of the event on which the failures outside the cut set never
  // happen and each of its failures does: the negation of
  // (tle) & G (off...) & F (on1) & ...
  std::string off, on;
  for (node_ptr v : failures) {
    Bdd x(dd, BddEnc_expr_to_bdd(bdd, v, nullptr));
    const std::string name = sa_print_node(env, v);
    if (bdd_intersected(dd, state, x.f) != 0)
      on += " & F (" + name + " = TRUE)";
    else
      off += std::string(off.empty() ? "" : " & ") + name + " = FALSE";
  }
  // For event t with f1 in the cut set and f2, f3 outside the text is !((t) & G (f2 = FALSE & f3 =
  // FALSE) & F (f1 = TRUE)). When each failure belongs to the cut set the G part is dropped, as
  // its brackets would be empty.
  std::string text = "!((" + sa_print_node(env, tle) + ")" + (off.empty() ? "" : " & G (" + off + ")") + on + ")";
  TraceMgr_ptr traces = traces_of(env);
  const int before = TraceMgr_get_size(traces);
  // The bound is taken from the bmc_length option, since no search record is passed in. If the
  // search ran with a larger bound, the event may not be reachable within this one.
  const int bound = get_bmc_pb_length(opts_of(env));
  int found = 0;
  if (!ErrorMgr_protect(errors_of(env), [&] {
        found = check_ltl_text(env, text, bound, Bmc_Utils_GetAllLoopbacks(), nullptr, nullptr,
                               "\nProperty adding error in function show_failure_states\n");
      })) {
    StreamMgr_print_error(streams, "\nZOLV property verification failure!\n");
    return 1;
  }
  if (found < 0) return 1;
  if (found == 0 || TraceMgr_get_size(traces) == before) {
    StreamMgr_print_error(streams, "\nError: no trace of the event with minimal cut set %d up to bound %d "
                                   "(bmc_length)\n", i, bound);
    return 1;
  }
  save_trace(env, TraceMgr_get_size(traces) - 1, generate_file_name(prefix, 0, i));
  return 0;
}

// ---- Commands -----------------------------------------------------------------------

int CommandComputeFaultTreeZolvBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  SaFrame frame;
  frame.ocas_name = "compute_fault_tree_zolv_bmc";
  // Before the switches (unless the usage is asked for): reading the event
  // before the hierarchy is flattened would replace the model's parse tree.
  frame.before_switches = [&] {
    bool help = false;
    // Looks for -h by hand because the switches have not been read yet. Asking for the usage must
    // work without a model.
    for (int i = 1; i < argc; ++i) help = help || std::strcmp(argv[i], "-h") == 0;
    return help || Zolvane_check_if_model_was_built(env, StreamMgr_get_error_stream(streams)) == 0;
  };
  frame.switches = SA_SW_K | SA_SW_L | SA_SW_T | SA_SW_N | SA_SW_TREE | SA_SW_E | SA_SW_M | SA_SW_P | SA_SW_Q |
                   SA_SW_S | SA_SW_O | SA_SW_X | SA_SW_NPROP | SA_SW_PNAME | SA_SW_MONO | SA_NEXT_EXPR;
  frame.usage = [env] { return usage_fault_tree(env); };
  if (!frame.open(env, argc, argv)) return frame.status;
  SaCmdOptions &o = frame.o;
  // Forces the SMT route in the shared option handling, whatever the other options say.
  o.force_smt = true;
  if (bound_refused(env, o.bmc_length)) return 1;
  if (CheckModelBuilt(env, 2, true, true, false, false) != 0) return 1;
  // The redirection lasts as long as this object, so it has to stay in scope until the results are
  // presented.
  SaRedirect redirect{env};
  if (!redirect.open(o)) return 1;  // reported there
  const char *const what = "CommandComputeFaultTreeZolvBmc";
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  // The index is tested against the database size first, so an index that is out of range falls
  // through to the common event handling below.
  if (o.prop_index >= 0 && o.prop_index < PropDb_get_size(db) &&
      Prop_get_type(PropDb_get_prop_at_index(db, o.prop_index)) == Prop_Ltl) {
    // An LTL property named by -n or -P: its negation is searched as an LTL
    // event over the SMT unrolling, with no invariant form needed.
    Prop_ptr prop = PropDb_get_prop_at_index(db, o.prop_index);
    ZolvRequest rq = request_of(o);
    ft_ptr tree = nullptr;
    // Starts as failure, so an error that leaves the protected block early cannot be taken for
    // success.
    int r = 1;
    const bool ran = sa_run_protected(env, what, [&] {
      node_ptr flat = Compile_FlattenSexp(st_of(env), Prop_get_expr_core(prop), nullptr);
      // The property is what should hold; its negation is the undesired event. The function
      // negates it once more to get back the property to check.
      r = ComputeFaultTreeZolvBmcLTL(env, ExprMgr_not(exprs_of(env), flat), rq, &tree);
      if (r == 0 && o.gen_tree && tree != nullptr)
        r = sa_cmd_present_ft(env, tree, rq.prefix, o.probability, o.quick_probability, o.symbolic_probability);
    });
    return ran && r == 0 ? 0 : 1;
  }
  return sa_cmd_run_events(env, o, frame.given, true, SaEventFsms::all, what,
                           [&](Prop_ptr event, const std::string &prefix, ft_ptr *tree, bdd_ptr *) {
                             ZolvRequest rq = request_of(o);
                             // Each event gets its own prefix, so the output files of several
                             // events do not overwrite each other.
                             rq.prefix = prefix;
                             return ComputeFaultTreeZolvBmc(env, event, rq, tree);
                           });
}

// Builds one fault tree per observable of the task, treating the observable as the event: its cut
// sets are the failures that can explain an alarm. The first observable that fails ends the
// command with 1.
int CommandComputeFaultIsolationZolvBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  SaFrame frame;
  frame.ocas_name = "compute_fault_isolation_zolv_bmc";
  frame.switches = SA_SW_BOUND_K | SA_SW_LOOP_K | SA_SW_BOUND_T | SA_SW_TREE | SA_SW_Q | SA_SW_LTL_OBS | SA_SW_MONO |
                   SA_SW_E | SA_SW_PAGER | SA_SW_P | SA_SW_S | SA_SW_OUT | SA_SW_X | SA_UNKNOWN_USAGE;
  frame.usage = [env] { return usage_isolation(env); };
  frame.words = SA_WORDS_NONE;
  if (!frame.open(env, argc, argv)) return frame.status;
  SaCmdOptions &o = frame.o;
  if (bound_refused(env, o.bmc_length)) return 1;
  if (CheckModelBuilt(env, 2, true, true, false, false) != 0) return 1;
  SaRedirect redirect{env};
  if (!redirect.open(o)) return 1;
  const TridexTaskInfo *task = SA_task_info(env);
  // No task description means no observables to isolate, which counts as success.
  if (task == nullptr) return 0;
  const std::vector<TridexObservable> observables = task->observables;
  for (size_t n = 0; n < observables.size(); ++n) {
    ZolvRequest rq = request_of(o);
    // Numbers the observables from 1: prefix "out" gives "out_1_" for the first and "out_2_" for
    // the second.
    rq.prefix = o.prefix + "_" + std::to_string(n + 1) + "_";
    ft_ptr tree = nullptr;
    int r = 1;
    const bool ran = sa_run_protected(env, "ComputeFaultIsolationZolvBmc", [&] {
      const bool ltl = o.ltl_observables;
      // The observable is held as text, so it is parsed here under the grammar chosen by the
      // options: LTL formula or state expression.
      node_ptr expr = parse_as(env, "compute_fault_isolation_zolv_bmc", observables[n].name,
                               ltl ? "LTLWFF " : "SIMPWFF ", ltl ? LTLWFF : SIMPWFF);
      if (expr == nullptr) {
        StreamMgr_print_error(streams, "\nInternal Parsing Error in ComputeFaultTreeZolvBmc function\n");
        r = 1;
        return;
      }
      if (ltl) {
        // An LTL observable goes straight to the LTL route, while a state expression is first
        // wrapped in a temporary property that carries the machine.
        r = ComputeFaultTreeZolvBmcLTL(env, expr, rq, &tree);
      }
      else {
        Prop_ptr prop = Prop_create_partial(env, expr, Prop_Invar);
        Prop_set_environment_fsms(env, prop);
        r = ComputeFaultTreeZolvBmc(env, prop, rq, &tree);
        // This property was never put into the database, so it is released here; the function
        // above added its own for the record.
        Prop_destroy(prop);
      }
      if (r == 0 && o.gen_tree && tree != nullptr)
        r = sa_cmd_present_ft(env, tree, rq.prefix, o.probability, false, o.symbolic_probability);
    });
    if (!ran || r != 0) return 1;
  }
  return 0;
}

int CommandComputeFmeaTableZolvBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  SaFrame frame;
  frame.ocas_name = "compute_fmea_table_zolv_bmc";
  frame.switches = SA_SW_BOUND_K | SA_SW_LOOP_K | SA_SW_TREE | SA_SW_PAGER | SA_SW_COMPACT | SA_SW_E | SA_SW_ORDER |
                   SA_SW_OUT | SA_SW_X | SA_SW_PROPS | SA_UNKNOWN_USAGE;
  frame.usage = [env] { return usage_fmea(env); };
  frame.words = SA_WORDS_EFFECTS;
  if (!frame.open(env, argc, argv)) return frame.status;
  SaCmdOptions &o = frame.o;
  if (bound_refused(env, o.bmc_length)) return 1;
  if (CheckModelBuilt(env, 2, true, true, false, false) != 0) return 1;
  std::vector<node_ptr> tles;
  // The effects come from the words after the switches or from the selected properties. They are
  // parsed before the protected run, so a bad one is reported before a table is begun.
  if (!sa_frame_effects(env, argc, argv, frame.first, o,
                        "Parsing error: expected \"compute_fmea_table_zolv_bmc next-expr-list\"\n", &tles))
    return 1;
  return sa_frame_run(env, o, "ComputeFmeaTableZolvBmc", [&] {
    return ComputeFmeaTableZolvBmc(env, tles, o.bmc_length, o.loopback, o.fmea_order, o.gen_tree, o.compact,
                                   o.print_traces, o.prefix);
  });
}

// Two ways to name what must be detected: an event given as words, or a delay counter together
// with its upper bound. The checks below let through exactly one of them, and only then is the
// model examined.
int CommandComputeFaultDetectionZolvBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  SaFrame frame;
  frame.ocas_name = "compute_fault_detection_zolv_bmc";
  frame.switches = SA_SW_DELAY | SA_SW_COUNTER | SA_SW_BOUND_K | SA_SW_LOOP_K | SA_SW_TREE | SA_SW_PAGER | SA_SW_OUT |
                   SA_SW_X | SA_UNKNOWN_USAGE;
  frame.usage = [env] { return usage_detection(env); };
  if (!frame.open(env, argc, argv)) return frame.status;
  SaCmdOptions &o = frame.o;
  // Words left after the switches form the event expression.
  const bool words = frame.first < argc;
  if (o.has_delay && !o.has_counter) {
    StreamMgr_print_error(streams, "Error: A detection delay was specified but no delay counter variable.\n");
    return 1;
  }
  if (o.has_counter && !o.has_delay) {
    StreamMgr_print_error(streams,
                          "Error: A delay counter variable was specified but no bound for the detection delay.\n");
    return 1;
  }
  if (o.has_counter && words) {
    StreamMgr_print_error(streams,
                          "Error: Either a delay counter or a \"next-expr\" have to be specified, but not both.\n");
    return 1;
  }
  // With neither a counter nor an expression there is nothing to detect, so the usage is shown.
  if (!o.has_counter && !words) return usage_detection(env);
  if (bound_refused(env, o.bmc_length)) return 1;
  if (CheckModelBuilt(env, 2, true, true, false, false) != 0) return 1;
  node_ptr tle = nullptr;
  if (words) {
    std::string text;
    for (int i = frame.first; i < argc; ++i) {
      // The shell has split the expression into words. They are joined with single spaces, so x,
      // =, 1 becomes "x = 1" and is parsed as one expression.
      if (!text.empty()) text += " ";
      text += argv[i];
    }
    tle = parse_as(env, "compute_fault_detection_zolv_bmc", text, "SIMPWFF ", SIMPWFF);
    if (tle == nullptr) {
      StreamMgr_print_error(streams, "Parsing error: expected \"compute_fault_detection_zolv_bmc next-expr\"\n");
      return 1;
    }
    // Flattened once here, so the text put into each observable's formula uses full names.
    tle = Compile_FlattenSexp(st_of(env), tle, nullptr);
  }
  return sa_frame_run(env, o, "ComputeFaultDetectionZolvBmc", [&] {
    // The -1.0 is only a filler: the delay is read only in counter mode, and the checks above
    // ensure that a counter comes with a delay.
    return ComputeFaultDetectionZolvBmc(env, tle, o.bmc_length, o.loopback, o.gen_tree, o.has_delay ? o.delay : -1.0,
                                        o.prefix, o.has_counter ? o.counter : std::string());
  });
}
