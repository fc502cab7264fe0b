// The check of one CTL property: evaluation on the property's machine,
// the verdict on the fair initial states, and for a false property the
// explained counterexample, registered and printed. Also the verdict-line
// printers and the shortest path to a set of bad states.
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mc.h"
#include "core/mc/mcCtl.h"
#include "core/mc/mcEntry.h"
#include "core/mc/mcInt.h"
#include "core/mc/mcInvar.h"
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

using mc_internal::McCtx;

// The text ends with a space, so the callers can write "is true", "is false" or a line end
// straight after it.
void print_spec(FILE *file, Prop_ptr prop, int method)
{
  std::fprintf(file, "specification ");
  Prop_print(prop, file, method);
  std::fprintf(file, " ");
}

void print_invar(FILE *file, Prop_ptr prop, int method)
{
  std::fprintf(file, "invariant ");
  Prop_print(prop, file, method);
}

void print_compute(FILE *file, Prop_ptr prop, int method)
{
  std::fprintf(file, "the result of ");
  Prop_print(prop, file, method);
}

namespace {

// A path freed on every way out unless taken.
class PathHold {
 public:
  PathHold(DDMgr_ptr dd, node_ptr path) : d_dd(dd), d_path(path) {}
  // Runs on early returns too, and after take() it hands over a null path.
  ~PathHold() { Mc_free_bdd_path(d_dd, d_path); }
  PathHold(const PathHold &) = delete;
  PathHold &operator=(const PathHold &) = delete;
  node_ptr get() const { return d_path; }
  // Drops the old pointer without freeing it. That is right only when the new path is built from
  // the old one, as when cells are put in front of it or it is reversed. Resetting to an unrelated
  // path would leak the old states and inputs.
  void reset(node_ptr path) { d_path = path; }
  node_ptr take()
  {
    node_ptr p = d_path;
    d_path = nullptr;
    return p;
  }

 private:
  DDMgr_ptr d_dd;
  node_ptr d_path;
};

}  // namespace

// A property is false when some initial state that meets the state constraints and is fair lies
// outside the set of its formula. The status is set before any counterexample work, so a false
// property keeps its verdict even if no trace is made.
void Mc_CheckCTLSpec(TamrixEnv_ptr env, Prop_ptr prop)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  const int method = get_prop_print_method(opts);

  if (opt_verbose_level_gt(opts, 0)) {
    Logger_log(logger, "evaluating ");
    print_spec(Logger_get_stream(logger), prop, method);
    Logger_log(logger, "\n");
  }

  BddFsm_ptr fsm = Prop_compute_ground_bdd_fsm(env, prop);
  // The next line already uses the machine, so this error must not return.
  if (fsm == nullptr) ErrorMgr_rpterr(errmgr, "the BDD model is not available: build it first");
  McCtx c(fsm);
  BddEnc_ptr enc = c.enc;
  node_ptr formula = Prop_get_expr_core(prop);

  BddHold s(c.dd, eval_ctl_spec(fsm, enc, formula, nullptr));
  BddHold bad(c.dd, BddFsm_get_state_constraints(fsm));
  BddHold not_s(c.dd, bdd_not(c.dd, s.get()));
  bad.reset(bdd_and(c.dd, bad.get(), not_s.get()));
  BddHold fair(c.dd, BddFsm_get_fair_states(fsm));
  // Only a warning: with no fair states the set of bad states becomes empty below, and the
  // property is reported true whatever its formula says.
  if (bdd_is_false(c.dd, fair.get())) ErrorMgr_warning_fsm_fairness_empty(errmgr);
  bad.reset(bdd_and(c.dd, bad.get(), fair.get()));
  BddHold init(c.dd, BddFsm_get_init(fsm));
  bad.reset(bdd_and(c.dd, init.get(), bad.get()));

  FILE *out = StreamMgr_get_output_stream(streams);
  std::fprintf(out, "-- ");
  print_spec(out, prop, method);

  if (bdd_is_false(c.dd, bad.get())) {
    std::fprintf(out, "is true\n");
    Prop_set_status(prop, Prop_True);
    return;
  }
  std::fprintf(out, "is false\n");
  Prop_set_status(prop, Prop_False);
  // With counterexamples off the property stays False but gets no trace id.
  if (!opt_counter_examples(opts)) return;

  NodeMgr_ptr nm = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  // The reference to the chosen state passes into the path, so it gets no BddHold of its own.
  bdd_ptr first = BddEnc_pick_one_state(enc, bad.get());
  PathHold path(c.dd, NodeMgr_cons(nm, reinterpret_cast<node_ptr>(first), nullptr));
  node_ptr witness = explain(fsm, enc, path.get(), formula, nullptr);
  // Null means that explain added nothing to show; the path with the single bad initial state is
  // then the whole counterexample. Otherwise the witness contains the old path, which is why it
  // replaces it without a free.
  if (witness != nullptr) path.reset(witness);
  // explain puts the newest state in front, while the trace is built in time order: s2, i2, s1,
  // i1, s0 becomes s0, i1, s1, i2, s2.
  path.reset(reverse(path.get()));

  const std::string desc = std::string(Prop_get_type_as_string(prop)) + " Counterexample";
  SexpFsm_ptr scalar = Prop_get_scalar_sexp_fsm(prop);
  // A property without a scalar machine of its own uses the one of the environment, whose symbols
  // then decide what the trace shows.
  if (scalar == nullptr) scalar = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
  if (scalar == nullptr) ErrorMgr_rpterr(errmgr, "the scalar model is not available: build it first");
  Trace_ptr trace = Mc_create_trace_from_bdd_state_input_list(enc, SexpFsm_get_symbols_list(scalar), desc.c_str(),
                                                              TRACE_TYPE_CNTEXAMPLE, path.get());
  std::fprintf(out, "-- as demonstrated by the following execution sequence\n");
  TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  TraceMgr_register_trace(traces, trace);
  TraceMgr_execute_plugin(traces, nullptr, -1, -1);
  Prop_set_trace(prop, Trace_get_id(trace));
}

// Walks back from a bad state through the rings of states at distance d, d - 1, down to 0. With a
// distance of 2 it picks s2 in ring 2, s1 in ring 1 and s0 in ring 0. Cells are added in front
// while going back in time, so the list ends up in time order and needs no reversal.
node_ptr make_AG_counterexample(BddFsm_ptr fsm, bdd_ptr bad_states)
{
  McCtx c(fsm);
  const int distance = BddFsm_get_minimum_distance_of_states(fsm, bad_states);
  if (distance == -1) return nullptr;
  NodeMgr_ptr nm = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(c.env, ENV_NODE_MGR));
  BddHold ring(c.dd, BddFsm_get_reachable_states_at_distance(fsm, distance));
  BddHold b(c.dd, bdd_and(c.dd, bad_states, ring.get()));
  // A plain pointer is enough for the target, because the path holds its reference for the rest of
  // the loop.
  bdd_ptr target = BddEnc_pick_one_state(c.enc, b.get());
  PathHold path(c.dd, NodeMgr_cons(nm, reinterpret_cast<node_ptr>(target), nullptr));
  for (int k = distance - 1; k >= 0; --k) {
    BddHold pre(c.dd, BddFsm_get_backward_image(fsm, target));
    ring.reset(BddFsm_get_reachable_states_at_distance(fsm, k));
    // Cannot be empty: a state at distance k + 1 has at least one predecessor at distance k.
    // Keeping to that ring makes the path a shortest one.
    pre.reset(bdd_and(c.dd, pre.get(), ring.get()));
    bdd_ptr p = BddEnc_pick_one_state(c.enc, pre.get());
    BddHold inputs(c.dd, BddFsm_states_to_states_get_inputs(fsm, p, target));
    bdd_ptr i = BddEnc_pick_one_input(c.enc, inputs.get());
    // The input goes in before its source state, so that each state is followed by the input that
    // leads to the next one.
    path.reset(NodeMgr_cons(nm, reinterpret_cast<node_ptr>(i), path.get()));
    path.reset(NodeMgr_cons(nm, reinterpret_cast<node_ptr>(p), path.get()));
    target = p;
  }
  return path.take();
}

void Mc_register_checkers(void)
{
  // Static, so the pointer handed to the property code stays valid after this function returns.
  // The entries are positional and must follow the field order of PropCheckers.
  static const PropCheckers checkers = {Mc_CheckCTLSpec, Mc_CheckAGOnlySpec, Mc_CheckInvar,
                                        Mc_CheckCompute};
  Prop_set_mc_checkers(&checkers);
}
