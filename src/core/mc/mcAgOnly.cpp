// AG-only checking: AG p decided by one intersection of the reachable
// states with !p, with a shortest counterexample from the reachability
// layers.
#include <cstdio>

#include "core/utils/TamrixEnv.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mc.h"
#include "core/mc/mcEntry.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"

#include "core/mc/mcCtl.h"

namespace {

// Checks CTL properties of the form AG p without a fixpoint for the AG: the reachable states are
// intersected with the violations of p, and an empty result means true. A syntactic walk first
// sorts the formulas. Those with another temporal operator or more than one AG are skipped with a
// warning, and accepted ones whose top is not an AG go to the general CTL checker. For the rest, a
// failing AG yields a path to a bad state, which becomes the property's registered trace.
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }

// "specification <prop> " (the verdict-line form).
void spec_text(FILE *file, Prop_ptr prop, int method)
{
  std::fputs("specification ", file);
  Prop_print(prop, file, method);
  std::fputs(" ", file);
}

// Whether check_AG_only decides the formula by itself: AG f under CONTEXT
// nodes. Anything else accepted by the AG-only walk (a bare proposition, a
// connective above the AG) goes to the CTL checker.
bool ag_only_decides(node_ptr f)
{
  while (f != nullptr && node_get_type(f) == CONTEXT) f = cdr(f);
  return f != nullptr && node_get_type(f) == AG;
}

}  // namespace

// The environment comes from the property, not from the error manager passed in.
void ErrorMgr_warning_non_ag_only_spec(ErrorMgr_ptr self, Prop_ptr prop)
{
  (void)self;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(prop));
  StreamMgr_ptr streams = streams_of(env);
  // Pending output is flushed first, so that the warning appears after the text already printed.
  StreamMgr_flush_streams(streams);
  FILE *err = StreamMgr_get_error_stream(streams);
  std::fputs("\n********   WARNING   ********\nThe ", err);
  spec_text(err, prop, get_prop_print_method(opts_of(env)));
  std::fputs("\nis not an AG-only formula: Skipped\n", err);
  std::fputs("******** END WARNING ********\n", err);
}

// True if the formula has at most one AG and none of the other temporal operators listed. The
// count is shared by the whole walk, so the caller must start it at 0: AG (AG p) and AG a & AG b
// both reach 2 and are refused, while p -> AG q passes with 1.
bool is_AG_only_formula_recur(node_ptr formula, int *counter)
{
  // Binary connectives walk their left child by recursion and continue
  // with the right one.
  for (;;) {
    if (formula == nullptr) return true;
    switch (node_get_type(formula)) {
      case EU: case AU: case EBU: case ABU: case EX: case AX: case EF: case AF: case EG:
      case EBF: case EBG: case ABF: case ABG: return false;
      case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
        if (!is_AG_only_formula_recur(car(formula), counter)) return false;
        formula = cdr(formula);
        continue;
      case CONTEXT: formula = cdr(formula); continue;
      case NOT: formula = car(formula); continue;
      case AG:
        if (++*counter > 1) return false;
        formula = car(formula);
        continue;
      // Other node kinds count as propositional, and the walk does not look below them.
      default: return true;
    }
  }
}

// True when the AG formula holds. False means a violation, a null formula or a form not handled
// here. trace_out is written only for a violation with counterexamples enabled, so the caller must
// set it to null beforehand.
bool check_AG_only(BddFsm_ptr fsm, BddEnc_ptr enc, Prop_ptr prop, node_ptr formula, node_ptr context,
                   NodeList_ptr symbols, Trace_ptr *trace_out)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(prop));
  OptsHandler_ptr opts = opts_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  for (;;) {
    if (formula == nullptr) return false;
    switch (node_get_type(formula)) {
      case AND:
        // The left side is decided first, and a failure there ends the walk, so the trace belongs
        // to the first failing conjunct.
        if (!check_AG_only(fsm, enc, prop, car(formula), context, symbols, trace_out)) return false;
        formula = cdr(formula);
        continue;
      case CONTEXT:
        // The innermost context replaces the outer one and is the one in which the body of the AG
        // is evaluated.
        context = car(formula);
        formula = cdr(formula);
        continue;
      case AG: {
        // The holders release their sets on each return. With reachable states {a, b, c}, all
        // meeting the invariants, and p false only in c, bad ends up as {c} and the answer is
        // false.
        BddHold reach(dd, BddFsm_get_reachable_states(fsm));
        BddHold invar(dd, BddFsm_get_state_constraints(fsm));
        BddHold p(dd, eval_ctl_spec(fsm, enc, car(formula), context));
        BddHold not_p(dd, bdd_not(dd, p.get()));
        BddHold bad(dd, bdd_and(dd, reach.get(), invar.get()));
        bad.reset(bdd_and(dd, bad.get(), not_p.get()));
        if (bdd_is_false(dd, bad.get())) return true;
        if (opt_counter_examples(opts)) {
          node_ptr path = make_AG_counterexample(fsm, bad.get());
          *trace_out = Mc_create_trace_from_bdd_state_input_list(enc, symbols, "AG Only counterexample",
                                                                 TRACE_TYPE_CNTEXAMPLE, path);
          // The path still holds its BDD references after the trace is made, and they are given
          // back here.
          Mc_free_bdd_path(dd, path);
        }
        return false;
      }
      default:
        if (opt_verbose_level_gt(opts, 0)) {
          FILE *log = Logger_get_stream(logger_of(env));
          std::fputs("*** WARNING - ", log);
          spec_text(log, prop, get_prop_print_method(opts));
          std::fputs("skipped: it is not an AG-only formula\n", log);
        }
        return false;
    }
  }
}

// Sorts the formula, then prints the verdict line and sets the status for those decided here. A
// formula refused by the walk returns with its status untouched.
void Mc_CheckAGOnlySpec(TamrixEnv_ptr env, Prop_ptr prop)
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
  // The machine is requested before the scalar one is read from the property further down; if the
  // property has none, the environment's machine supplies the trace symbols.
  BddFsm_ptr fsm = Prop_compute_ground_bdd_fsm(env, prop);
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  // The formula as written: the core form joins AG a & AG b into one AG.
  node_ptr formula = Prop_get_expr(prop);
  int counter = 0;
  if (!is_AG_only_formula_recur(formula, &counter)) {
    ErrorMgr_warning_non_ag_only_spec(errors_of(env), prop);
    return;
  }
  // Reached by formulas such as p -> AG q, which pass the walk but have no AG at the top.
  if (!ag_only_decides(formula)) {
    Mc_CheckCTLSpec(env, prop);
    return;
  }
  SexpFsm_ptr sexp = Prop_get_scalar_sexp_fsm(prop);
  if (sexp == nullptr) sexp = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
  NodeList_ptr symbols = SexpFsm_get_symbols_list(sexp);
  FILE *out = StreamMgr_get_output_stream(streams);
  std::fputs("-- ", out);
  print_spec(out, prop, method);
  Trace_ptr trace = nullptr;
  if (check_AG_only(fsm, enc, prop, formula, nullptr, symbols, &trace)) {
    std::fputs("is true\n", out);
    Prop_set_status(prop, Prop_True);
    return;
  }
  std::fputs("is false\n", out);
  Prop_set_status(prop, Prop_False);
  // No trace exists when counterexamples are switched off; the verdict then stands alone.
  if (trace != nullptr) {
    std::fputs("-- as demonstrated by the following execution sequence\n", out);
    TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
    // Registration comes before the trace's number is read and stored in the property.
    TraceMgr_register_trace(traces, trace);
    TraceMgr_execute_plugin(traces, nullptr, -1, -1);
    Prop_set_trace(prop, Trace_get_id(trace));
  }
}
