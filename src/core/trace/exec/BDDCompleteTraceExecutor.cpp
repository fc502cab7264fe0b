// Complete trace execution on the BDD machine: the first state against the
// initial states, then each state against the image of the previous one
// under the step's inputs and transition values.
#include "core/utils/TamrixEnv.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/trace/exec/BDDTraceExecutor.h"
#include "core/trace/exec/BaseTraceExecutor_private.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"

// Checks that a trace with one value for each variable is a run of the machine. The executor plugs
// into the shared record through its finalize and execute pointers, which create fills in.
// Execution first rejects set values and partial traces, then carries one state BDD from step to
// step, testing each new state against the image of the one before. Loopbacks are looked at only
// once all transitions have passed, and they decide the final verdict.
typedef struct BDDCompleteTraceExecutor_TAG {
  INHERITS_FROM(CompleteTraceExecutor);
  BddFsm_ptr fsm;
  BddEnc_ptr enc;
} BDDCompleteTraceExecutor;

namespace {

// Frees the record alone: fsm and enc are borrowed, so they must outlive the executor and stay
// untouched here.
void bdd_complete_finalize(Object_ptr object, void *)
{
  complete_trace_executor_deinit(COMPLETE_TRACE_EXECUTOR(object));
  FREE(object);
}

// An empty state (values that contradict each other, or a define value its
// body cannot take) is contained in every set: it never passes a check.
bool is_within(DDMgr_ptr dd, bdd_ptr state, bdd_ptr set)
{
  return !bdd_is_false(dd, state) && bdd_entailed(dd, state, set) != 0;
}

// Besides the verdict, n_steps (which may be null) gets 0 when a set value is found, -1 when the
// first state is not initial, and otherwise the number of transitions that passed.
bool bdd_complete_execute(const CompleteTraceExecutor_ptr executor, const Trace_ptr trace, int *n_steps)
{
  BDDCompleteTraceExecutor_ptr self = BDD_COMPLETE_TRACE_EXECUTOR(executor);
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  // This has to come before any state is fetched: a set value would become a BDD of several
  // states, and the containment tests would then ask all of them to be reachable.
  if (!complete_trace_executor_check_single_values(executor, trace)) {
    if (n_steps != nullptr) *n_steps = 0;
    std::fprintf(BaseTraceExecutor_get_output_stream(base), "Trace execution failed!\n");
    return false;
  }
  if (!Trace_is_complete(trace, Trace_get_sf_vars(trace), false) ||
      !Trace_is_complete(trace, Trace_get_i_vars(trace), false)) {
    ErrorMgr_internal_error(static_cast<ErrorMgr_ptr>(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "%s:%d:%s: This executor does not support partial traces.", __FILE__, __LINE__,
                            __func__);
  }
  FILE *out = BaseTraceExecutor_get_output_stream(base);
  FILE *err = BaseTraceExecutor_get_error_stream(base);
  const int verbosity = BaseTraceExecutor_get_verbosity(base);
  DDMgr_ptr dd = BddEnc_get_dd_manager(self->enc);

  int count = 0;
  TraceIter step = Trace_first_iter(trace);
  BddHold state(dd, TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_SF_SYMBOLS, self->enc));
  {
    BddHold init(dd, BddFsm_get_init(self->fsm));
    BddHold invar(dd, BddFsm_get_state_constraints(self->fsm));
    BddHold initial(dd, bdd_and(dd, init.get(), invar.get()));
    // The state constraints are conjoined with init, so a first state that satisfies init but
    // breaks an invariant is refused too.
    if (!is_within(dd, state.get(), initial.get())) {
      std::fprintf(err, "Error: starting state is not initial state.\n");
      count = -1;
    }
  }
  if (count == 0) {
    step = TraceIter_get_next(step);
    if (step == TRACE_END_ITER) std::fprintf(err, "Warning: trace has no transitions.\n");
    for (; step != TRACE_END_ITER; step = TraceIter_get_next(step)) {
      if (verbosity > 0) {
        std::fprintf(out, "-- executing step %d ... ", count + 1);
        std::fflush(out);
      }
      // A step stores the inputs and transition values that lead into its own state, so all three
      // are read from the same step while state still holds the previous one.
      BddHold inputs(dd, TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_I_SYMBOLS, self->enc));
      BddHold moves(dd, TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_TRANSITIONAL, self->enc));
      BddHold constraint(dd, bdd_and(dd, inputs.get(), moves.get()));
      BddHold image(dd, BddFsm_get_sins_constrained_forward_image(self->fsm, state.get(), constraint.get()));
      BddHold next_state(dd, TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_SF_SYMBOLS, self->enc));
      if (!is_within(dd, next_state.get(), image.get())) {
        if (verbosity > 0) std::fprintf(out, "failed!\n");
        break;
      }
      if (verbosity > 0) std::fprintf(out, "done\n");
      ++count;
      // Hands the reference over, so the state just accepted becomes the source of the next image.
      state.reset(next_state.take());
    }
  }

  if (n_steps != nullptr) *n_steps = count;
  // Covers both ways of stopping early: -1 from the initial check, or, with three transitions of
  // which the second fails, a count of 1 against a length of 3.
  if (count != static_cast<int>(Trace_get_length(trace))) {
    std::fprintf(out, "Trace execution failed!\n");
    return false;
  }
  if (!complete_trace_executor_check_loopbacks(executor, trace)) return false;
  std::fprintf(out, "Trace %d execution completed successfully.\n%d steps performed.\n", Trace_get_id(trace), count);
  return true;
}

}  // namespace

BDDCompleteTraceExecutor_ptr BDDCompleteTraceExecutor_create(const BddFsm_ptr fsm, const BddEnc_ptr enc)
{
  BDDCompleteTraceExecutor_ptr self = ALLOC(BDDCompleteTraceExecutor, 1);
  // The base init installs its own finalize and an execute that only raises an error, so the two
  // assignments below must follow it.
  complete_trace_executor_init(COMPLETE_TRACE_EXECUTOR(self), EnvObject_get_environment(ENV_OBJECT(enc)));
  OBJECT(self)->finalize = bdd_complete_finalize;
  COMPLETE_TRACE_EXECUTOR(self)->execute = bdd_complete_execute;
  self->fsm = fsm;
  self->enc = enc;
  return self;
}

void BDDCompleteTraceExecutor_destroy(BDDCompleteTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }
