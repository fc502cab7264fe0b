// Partial trace execution on the BDD machine: the sets of states that agree
// with the trace are computed forwards, one frontier per step; a complete
// run is then picked backwards from the last frontier.
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/trace/mcTrace.h"
#include "core/node/node.h"
#include "core/trace/exec/BDDTraceExecutor.h"
#include "core/trace/exec/BaseTraceExecutor_private.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"

// Completes a trace whose steps may leave values open or give sets of them. A forward pass keeps
// the set of states reachable in agreement with the trace, one frontier per state, together with
// the constraint of each transition. A backward pass then picks one concrete state and input per
// step and builds a new trace from them. The forward pass must finish first, because its frontiers
// are what guarantees that the backward choice finds a predecessor. The result is returned only if
// it also honours the loopbacks of the given trace.
typedef struct BDDPartialTraceExecutor_TAG {
  INHERITS_FROM(PartialTraceExecutor);
  BddFsm_ptr fsm;
  BddEnc_ptr enc;
} BDDPartialTraceExecutor;

namespace {

// Releases the base part and the record; the machine and the encoding belong to the caller.
void bdd_partial_finalize(Object_ptr object, void *)
{
  partial_trace_executor_deinit(PARTIAL_TRACE_EXECUTOR(object));
  FREE(object);
}

// BDD references released together (also when an error leaves).
class BddVector {
 public:
  explicit BddVector(DDMgr_ptr dd) : d_dd(dd) {}
  ~BddVector()
  {
    for (bdd_ptr f : d_items) bdd_free(d_dd, f);
  }
  // Copying is disabled because two vectors holding the same references would each free them.
  BddVector(const BddVector &) = delete;
  BddVector &operator=(const BddVector &) = delete;
  // Takes over the caller's reference, which is why callers pass the result of take().
  void push(bdd_ptr f) { d_items.push_back(f); }
  // Lends the element: the caller must not free it, and it stays valid as long as the vector does.
  bdd_ptr operator[](size_t i) const { return d_items[i]; }
  size_t size() const { return d_items.size(); }

 private:
  DDMgr_ptr d_dd;
  std::vector<bdd_ptr> d_items;
};

// The cons list of a path, with one reference per element, released with
// its cells.
class PathList {
 public:
  PathList(DDMgr_ptr dd, NodeMgr_ptr nodes) : d_dd(dd), d_nodes(nodes) {}
  ~PathList()
  {
    // The cells carry BDD pointers cast to node_ptr. They are freed before free_list, since the
    // list is the only way to reach them.
    for (node_ptr l = d_list; l != nullptr; l = cdr(l)) bdd_free(d_dd, reinterpret_cast<bdd_ptr>(car(l)));
    free_list(d_nodes, d_list);
  }
  PathList(const PathList &) = delete;
  PathList &operator=(const PathList &) = delete;
  // Takes the reference.
  void prepend(bdd_ptr f) { d_list = NodeMgr_cons(d_nodes, reinterpret_cast<node_ptr>(f), d_list); }
  node_ptr get() const { return d_list; }

 private:
  DDMgr_ptr d_dd;
  NodeMgr_ptr d_nodes;
  node_ptr d_list = nullptr;
};

// The constraint of step k's transition: its inputs, its transition values
// and its state over next-state variables.
bdd_ptr step_constraint(BDDPartialTraceExecutor_ptr self, const Trace_ptr trace, TraceIter step)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(self->enc);
  BddHold inputs(dd, TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_I_SYMBOLS, self->enc));
  BddHold moves(dd, TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_TRANSITIONAL, self->enc));
  BddHold state(dd, TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_SF_SYMBOLS, self->enc));
  // The step's state is where the transition arrives, so it is moved to next-state variables; left
  // over current ones it would restrict the source state instead.
  BddHold next_state(dd, BddEnc_state_var_to_next_state_var(self->enc, state.get()));
  BddHold c(dd, bdd_and(dd, inputs.get(), moves.get()));
  // The holds release the intermediate BDDs on return; the product is a new reference that the
  // caller owns.
  return bdd_and(dd, c.get(), next_state.get());
}

// One complete run through the frontiers: a random state of the last, then
// backwards a predecessor within each earlier frontier reached under the
// step's constraint and an input between the two states under it.
Trace_ptr build_run(BDDPartialTraceExecutor_ptr self, const BddVector &frontiers, const BddVector &constraints,
                    const NodeList_ptr language)
{
  BddEnc_ptr enc = self->enc;
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  PathList path(dd, static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)));
  // The cube of the variables to quantify away below, so that a relation between two states turns
  // into a condition on the inputs.
  BddHold cur_next(dd, BddEnc_get_state_next_state_frozen_vars_cube(enc));
  // Any state of the last frontier will do: each frontier is the image of the one before, so every
  // state in it can be traced back to the first.
  bdd_ptr chosen = BddEnc_pick_one_state_rand(enc, frontiers[frontiers.size() - 1]);
  // From here the path owns the reference, and chosen is only a borrowed pointer that stays valid
  // while the path lives.
  path.prepend(chosen);
  // Frontier k leads to frontier k + 1 under constraint k. With three frontiers k takes 1, then 0,
  // and the list grows from s2 to s1, i2, s2 and then s0, i1, s1, i2, s2. With a single frontier
  // the body is not entered.
  for (size_t k = frontiers.size() - 1; k-- > 0;) {
    bdd_ptr c = constraints[k];
    BddHold preds(dd, BddFsm_get_constrained_backward_image(self->fsm, chosen, c));
    // A predecessor under the constraint alone might not be reachable from the initial states
    // along the earlier steps; the frontier keeps only those that are.
    preds.reset(bdd_and(dd, preds.get(), frontiers[k]));
    BddHold state(dd, BddEnc_pick_one_state(enc, preds.get()));
    // These inputs join the two states in the machine but ignore what the trace says about the
    // step, so they are narrowed below.
    BddHold moves(dd, BddFsm_states_to_states_get_inputs(self->fsm, state.get(), chosen));
    // The step's own inputs and transition values, between these two states.
    BddHold next(dd, BddEnc_state_var_to_next_state_var(enc, chosen));
    BddHold between(dd, bdd_and(dd, state.get(), next.get()));
    between.reset(bdd_and(dd, between.get(), c));
    // Leaves the inputs that the step's constraint permits for exactly this pair of states.
    BddHold allowed(dd, bdd_forsome(dd, between.get(), cur_next.get()));
    moves.reset(bdd_and(dd, moves.get(), allowed.get()));
    bdd_ptr input = BddEnc_pick_one_input(enc, moves.get());
    path.prepend(input);
    chosen = state.take();
    path.prepend(chosen);
  }
  // The path still holds its references during this call and releases them when the function
  // returns.
  return Mc_create_trace_from_bdd_state_input_list(enc, language, "BDD Execution", TRACE_TYPE_EXECUTION, path.get());
}

// Returns a new trace that the caller owns, or null. n_steps gets -1 if no initial state agrees
// with the first step, the number of transitions passed if a later image is empty, and the full
// count otherwise, even when the loopback check then rejects the run.
Trace_ptr bdd_partial_execute(const PartialTraceExecutor_ptr executor, const Trace_ptr trace,
                              const NodeList_ptr language, int *n_steps)
{
  BDDPartialTraceExecutor_ptr self = BDD_PARTIAL_TRACE_EXECUTOR(executor);
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  FILE *out = BaseTraceExecutor_get_output_stream(base);
  FILE *err = BaseTraceExecutor_get_error_stream(base);
  const int verbosity = BaseTraceExecutor_get_verbosity(base);
  DDMgr_ptr dd = BddEnc_get_dd_manager(self->enc);

  TraceIter step = Trace_first_iter(trace);
  BddHold first(dd, TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_SF_SYMBOLS, self->enc));
  {
    BddHold init(dd, BddFsm_get_init(self->fsm));
    BddHold invar(dd, BddFsm_get_state_constraints(self->fsm));
    // The first step may describe many states; intersecting keeps the initial ones among them,
    // where the complete executor demands containment.
    first.reset(bdd_and(dd, first.get(), init.get()));
    first.reset(bdd_and(dd, first.get(), invar.get()));
  }
  if (bdd_is_false(dd, first.get())) {
    std::fprintf(err, "Error: starting state is not initial state.\n");
    std::fprintf(out, "-- Trace could not be completed.\n");
    if (n_steps != nullptr) *n_steps = -1;
    return nullptr;
  }

  BddVector frontiers(dd);
  BddVector constraints(dd);
  frontiers.push(first.take());
  int count = 0;
  step = TraceIter_get_next(step);
  if (step == TRACE_END_ITER) std::fprintf(err, "Warning: trace has no transitions.\n");
  for (; step != TRACE_END_ITER; step = TraceIter_get_next(step)) {
    if (verbosity > 0) {
      std::fprintf(out, "-- executing step %d ... ", count + 1);
      std::fflush(out);
    }
    BddHold c(dd, step_constraint(self, trace, step));
    // The constraint already includes the step's state over next-state variables, so the image is
    // not intersected with the trace again.
    BddHold image(dd, BddFsm_get_sins_constrained_forward_image(self->fsm, frontiers[frontiers.size() - 1], c.get()));
    if (bdd_is_false(dd, image.get())) {
      if (verbosity > 0) std::fprintf(out, "failed!\n");
      std::fprintf(out, "-- Trace could not be completed.\n");
      if (n_steps != nullptr) *n_steps = count;
      return nullptr;
    }
    if (verbosity > 0) std::fprintf(out, "done\n");
    ++count;
    // Both are pushed only after the image proved non-empty, which keeps one more frontier than
    // constraints, as build_run expects.
    constraints.push(c.take());
    frontiers.push(image.take());
  }
  if (n_steps != nullptr) *n_steps = count;

  Trace_ptr result = build_run(self, frontiers, constraints, language);
  if (result != nullptr && count == static_cast<int>(Trace_get_length(trace)) &&
      partial_trace_executor_check_loopbacks(executor, trace, result)) {
    std::fprintf(out, "-- Trace was successfully completed.\n");
    return result;
  }
  // A run that was built but fails the length or loopback check is not handed out, so it is
  // destroyed here.
  if (result != nullptr) Trace_destroy(result);
  std::fprintf(out, "-- Trace could not be completed.\n");
  return nullptr;
}

}  // namespace

BDDPartialTraceExecutor_ptr BDDPartialTraceExecutor_create(const BddFsm_ptr fsm, const BddEnc_ptr enc)
{
  BDDPartialTraceExecutor_ptr self = ALLOC(BDDPartialTraceExecutor, 1);
  // Must precede the assignments below, since it sets execute to a function that only raises an
  // error.
  partial_trace_executor_init(PARTIAL_TRACE_EXECUTOR(self), EnvObject_get_environment(ENV_OBJECT(enc)));
  OBJECT(self)->finalize = bdd_partial_finalize;
  PARTIAL_TRACE_EXECUTOR(self)->execute = bdd_partial_execute;
  self->fsm = fsm;
  self->enc = enc;
  return self;
}

void BDDPartialTraceExecutor_destroy(BDDPartialTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }
