// COMPUTE: MIN and MAX distances between two sets of states.
#include <cstdio>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/mc/mcEntry.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"

#include "core/mc/mcCtl.h"

namespace {

// Goes through the encoding and its symbol table to find the environment, so the functions here
// need only the machine.
TamrixEnv_ptr env_of(BddFsm_ptr fsm)
{
  return SymbTable_get_environment(BaseEnc_get_symb_table(BASE_ENC(BddFsm_get_bdd_encoding(fsm))));
}
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

// Prints the node last stored in the error manager, so the caller must have set the formula before
// the fixpoint starts.
void log_fixpoint_start(TamrixEnv_ptr env, const char *which)
{
  Logger_nlog(logger_of(env), MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
              "%s: computing fixed point approximations for %N ...\n", which, ErrorMgr_get_the_node(errors_of(env)));
}

void log_size(TamrixEnv_ptr env, BddFsm_ptr fsm, int iteration, bdd_ptr r)
{
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  Logger_log(logger_of(env), "size of Rp%d = %g states, %d BDD nodes\n", iteration,
             BddEnc_count_states_of_bdd(enc, r), bdd_size(BddEnc_get_dd_manager(enc), r));
}

// The shape shared by minu and maxu: machine, start set, final set, with both sets borrowed.
typedef int (*ComputeOp)(BddFsm_ptr, bdd_ptr, bdd_ptr);

// Both children evaluated as sets of states, then the operation.
int binary_mod_bdd_op_ns(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, ComputeOp op, node_ptr context)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold start(dd, eval_ctl_spec(fsm, enc, car(n), context));
  BddHold final(dd, eval_ctl_spec(fsm, enc, cdr(n), context));
  // Set only after both children are evaluated, because their evaluation stores their own
  // subformulas there and the log line of minu or maxu would name the wrong one.
  ErrorMgr_set_the_node(errors_of(env_of(fsm)), n);
  return op(fsm, start.get(), final.get());
}

}  // namespace

// Breadth-first search forward from the start set. After k rounds r holds the states reached in at
// most k steps, so the first k at which r meets the final set is the shortest distance. On a chain
// s0, s1, s2 with start s0 and final s2, r grows from {s0} to {s0, s1} to {s0, s1, s2} and the
// result is 2. An empty start or final set gives -1, not -2.
int minu(BddFsm_ptr fsm, bdd_ptr start, bdd_ptr final)
{
  TamrixEnv_ptr env = env_of(fsm);
  DDMgr_ptr dd = BddFsm_get_dd_manager(fsm);
  const bool verbose = opt_verbose_level_gt(opts_of(env), 1);
  BddHold reach(dd, BddFsm_get_reachable_states(fsm));
  BddHold fair(dd, BddFsm_get_fair_states(fsm));
  BddHold invar(dd, BddFsm_get_state_constraints(fsm));
  BddHold a(dd, bdd_and(dd, start, fair.get()));
  a.reset(bdd_and(dd, a.get(), reach.get()));
  BddHold b(dd, bdd_and(dd, final, fair.get()));
  b.reset(bdd_and(dd, b.get(), reach.get()));
  if (verbose) log_fixpoint_start(env, "minu");
  BddHold r(dd, bdd_and(dd, a.get(), invar.get()));
  for (int k = 0;; ++k) {
    if (verbose) log_size(env, fsm, k + 1, r.get());
    // Tested before the first image, so sets that already overlap give 0.
    if (bdd_intersected(dd, r.get(), b.get())) return k;
    BddHold img(dd, BddFsm_get_forward_image(fsm, r.get()));
    BddHold fair_img(dd, bdd_and(dd, img.get(), fair.get()));
    BddHold next(dd, bdd_or(dd, r.get(), fair_img.get()));
    // Nothing new was reached and the final set was not met, so no later round can meet it.
    // Comparing the references is enough, since equal sets share one diagram.
    if (next.get() == r.get()) return -1;
    r.reset(next.take());
  }
}

// Searches backward for the longest time a path from the start set can stay out of the final set.
// On a chain s0, s1, s2 with start s0 and final s2, r is {s0, s1}, then {s0}, then empty, and the
// result is 2. If start states remain at the fixpoint, some path avoids the final set forever and
// the result is -1. Unlike minu, an empty start or final set gives -2.
int maxu(BddFsm_ptr fsm, bdd_ptr start, bdd_ptr final)
{
  TamrixEnv_ptr env = env_of(fsm);
  DDMgr_ptr dd = BddFsm_get_dd_manager(fsm);
  StreamMgr_ptr streams = streams_of(env);
  const bool verbose = opt_verbose_level_gt(opts_of(env), 1);
  BddHold reach(dd, BddFsm_get_reachable_states(fsm));
  BddHold fair(dd, BddFsm_get_fair_states(fsm));
  BddHold invar(dd, BddFsm_get_state_constraints(fsm));
  // When no state is fair, the fair set is left out of a and b, so the two emptiness tests below
  // still judge the given sets and not the lack of fairness.
  const bool no_fair = bdd_is_false(dd, fair.get());
  BddHold a(dd, bdd_and(dd, start, invar.get()));
  a.reset(bdd_and(dd, a.get(), reach.get()));
  if (no_fair)
    StreamMgr_print_error(streams, "Warning: fair states are empty. Check FSM totality with check_fsm.\n");
  else
    a.reset(bdd_and(dd, a.get(), fair.get()));
  if (bdd_is_false(dd, a.get())) {
    StreamMgr_print_error(streams, "Warning: in COMPUTE initial state is empty\n");
    return -2;
  }
  BddHold b(dd, bdd_and(dd, final, invar.get()));
  b.reset(bdd_and(dd, b.get(), reach.get()));
  if (!no_fair) b.reset(bdd_and(dd, b.get(), fair.get()));
  if (bdd_is_false(dd, b.get())) {
    StreamMgr_print_error(streams, "Warning: in COMPUTE final state is empty\n");
    return -2;
  }
  if (verbose) log_fixpoint_start(env, "maxu");
  // N: the states outside the final set; R after k rounds: the states from
  // which some path of k steps stays in N.
  BddHold not_final(dd, bdd_not(dd, final));
  BddHold n(dd, bdd_and(dd, not_final.get(), invar.get()));
  n.reset(bdd_and(dd, n.get(), fair.get()));
  BddHold r(dd, bdd_and(dd, n.get(), reach.get()));
  r.reset(bdd_and(dd, r.get(), fair.get()));
  for (int k = 0;; ++k) {
    if (verbose) log_size(env, fsm, k + 1, r.get());
    // The unrestricted start set can be used here because r already keeps to the reachable, fair
    // states that meet the constraints. A start inside the final set gives 0 at once.
    if (!bdd_intersected(dd, r.get(), start)) return k;
    BddHold pre(dd, BddFsm_get_backward_image(fsm, r.get()));
    pre.reset(bdd_and(dd, pre.get(), reach.get()));
    pre.reset(bdd_and(dd, pre.get(), fair.get()));
    // Without this cut a state of the final set could enter r through a successor outside it.
    pre.reset(bdd_and(dd, pre.get(), n.get()));
    // Checked after the meeting test, so reaching this point with an unchanged r means that start
    // states are still in it.
    if (pre.get() == r.get()) return -1;
    r.reset(pre.take());
  }
}

// Strips CONTEXT nodes in a loop, with the innermost one deciding how names are read, and then
// runs minu or maxu on the two operands.
int eval_compute(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr formula, node_ptr context)
{
  TamrixEnv_ptr env = env_of(fsm);
  ErrorMgr_ptr errors = errors_of(env);
  if (formula == nullptr) ErrorMgr_internal_error(errors, "eval_compute: n = NIL\n");
  const int saved_line = tamrix_yylineno;
  // A local destructor puts the global line number back on each return out of the switch, so
  // errors reported later do not point into this formula.
  struct RestoreLine {
    int line;
    ~RestoreLine() { tamrix_yylineno = line; }
  } restore{saved_line};
  tamrix_yylineno = node_get_lineno(formula);
  for (;;) {
    switch (node_get_type(formula)) {
      case CONTEXT:
        context = car(formula);
        formula = cdr(formula);
        if (formula == nullptr) ErrorMgr_internal_error(errors, "eval_compute_recur: n = NIL\n");
        // Continues the outer loop, not the switch, to look at the formula inside the context.
        continue;
      case MINU: return binary_mod_bdd_op_ns(fsm, enc, formula, minu, context);
      case MAXU: return binary_mod_bdd_op_ns(fsm, enc, formula, maxu, context);
      default: ErrorMgr_internal_error(errors, "eval_compute: type = %d\n", node_get_type(formula));
    }
  }
}

void Mc_CheckCompute(TamrixEnv_ptr env, Prop_ptr prop)
{
  OptsHandler_ptr opts = opts_of(env);
  StreamMgr_ptr streams = streams_of(env);
  const int method = get_prop_print_method(opts);
  if (opt_verbose_level_gt(opts, 0)) {
    FILE *log = Logger_get_stream(logger_of(env));
    std::fputs("evaluating ", log);
    print_spec(log, prop, method);
    std::fputs("\n", log);
  }
  BddFsm_ptr fsm = Prop_compute_ground_bdd_fsm(env, prop);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // Asks for the reachable states before the evaluation and gives the reference straight back;
  // minu and maxu fetch the set again themselves.
  bdd_free(dd, BddFsm_get_reachable_states(fsm));
  const int n = eval_compute(fsm, enc, Prop_get_expr_core(prop), nullptr);
  FILE *out = StreamMgr_get_output_stream(streams);
  std::fputs("-- ", out);
  print_compute(out, prop, method);
  // The negative codes of minu and maxu are turned into words here and must not reach
  // Prop_set_number as distances.
  if (n == -1) {
    std::fputs("is infinity\n", out);
    Prop_set_number_infinite(prop);
  }
  else if (n == -2) {
    std::fputs("is undefined\n", out);
    Prop_set_number_undefined(prop);
  }
  else {
    std::fprintf(out, "is %d\n", n);
    Prop_set_number(prop, n);
  }
  // The status is Prop_Number in all three cases, also for an infinite or undefined result.
  Prop_set_status(prop, Prop_Number);
  StreamMgr_flush_streams(streams);
}
