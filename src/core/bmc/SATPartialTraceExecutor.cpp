// Partial trace execution on the Boolean-expression machine: the steps of
// the trace are unrolled as constraints on a path from an initial state and
// the solver's model completes them. With restart, each complete state of
// the trace closes a piece of the path and starts the unrolling again.
#include <cstdint>

#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcUtils.h"
#include "core/utils/TamrixEnv.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/sat/SatIncSolver.h"
#include "core/sat/SatSolver.h"
#include "core/trace/exec/BaseTraceExecutor_private.h"
#include "core/bmc/SATTraceExecutor.h"
#include "core/bmc/SATTraceExecutor_private.h"
#include "core/utils/Olist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"

// As in the complete executor, the machine and encodings are borrowed. use_restart is fixed at
// creation and decides whether the path is solved as one piece or cut at complete states.
typedef struct SATPartialTraceExecutor_TAG {
  INHERITS_FROM(PartialTraceExecutor);
  BeFsm_ptr fsm;
  BeEnc_ptr enc;
  BddEnc_ptr bdd_enc;
  bool use_restart;
} SATPartialTraceExecutor;

namespace {

void sat_partial_finalize(Object_ptr object, void *)
{
  partial_trace_executor_deinit(PARTIAL_TRACE_EXECUTOR(object));
  FREE(object);
}

// Unlike sat_trace_executor_check_in_group, this leaves the group in the solver, so that further
// steps can be added to it and the model can be read after a satisfiable answer.
SatSolverResult solve_group(SatIncSolver_ptr solver, SatSolverGroup group)
{
  Olist_ptr groups = Olist_create();
  Olist_append(groups, reinterpret_cast<void *>(static_cast<intptr_t>(group)));
  const SatSolverResult result = SatIncSolver_solve_groups(solver, groups);
  Olist_destroy(groups);
  return result;
}

// One transition of the partial trace at time t: the machine's step, the
// inputs and transition values of the step, its state values at t + 1.
be_ptr step_at(SATPartialTraceExecutor_ptr self, const Trace_ptr trace, TraceIter step, int t)
{
  Be_Manager_ptr be = BeEnc_get_be_manager(self->enc);
  be_ptr move = Be_And(be, TraceUtils_fetch_as_be(trace, step, TRACE_ITER_I_SYMBOLS, self->enc, self->bdd_enc),
                       TraceUtils_fetch_as_be(trace, step, TRACE_ITER_TRANSITIONAL, self->enc, self->bdd_enc));
  // The state belongs to the end of the step. Shifting it to next variables first means that
  // timing the whole formula at t puts it at t + 1.
  be_ptr next_state = BeEnc_shift_curr_to_next(
      self->enc, TraceUtils_fetch_as_be(trace, step, TRACE_ITER_SF_SYMBOLS, self->enc, self->bdd_enc));
  // Covers a single step. With t = 2 it adds the machine's move from 2 to 3, the inputs at 2 and
  // the state at 3; the earlier steps are already in the solver group.
  return Be_And(be, Bmc_Model_GetUnrolling(self->fsm, t, t + 1),
                BeEnc_untimed_expr_to_timed(self->enc, Be_And(be, move, next_state), t));
}

// The final length and loopback checks; the trace is returned or
// destroyed.
Trace_ptr finish(SATPartialTraceExecutor_ptr self, const Trace_ptr partial, Trace_ptr result, int count)
{
  FILE *out = BaseTraceExecutor_get_output_stream(BASE_TRACE_EXECUTOR(self));
  // The null test must come first, because the loopback check compares the partial trace with the
  // completed one. The count must also match, so a result that covers fewer steps is refused.
  if (result != nullptr && count == static_cast<int>(Trace_get_length(partial)) &&
      partial_trace_executor_check_loopbacks(PARTIAL_TRACE_EXECUTOR(self), partial, result)) {
    std::fprintf(out, "-- Trace was successfully completed.\n");
    return result;
  }
  // The result was handed over to this function, so a rejected one is destroyed here. The partial
  // trace stays with the caller.
  if (result != nullptr) Trace_destroy(result);
  std::fprintf(out, "-- Trace could not be completed.\n");
  return nullptr;
}

// Returns a new completed trace or null. When n_steps is given, it receives -1 if the start is not
// initial, else the number of steps that were satisfiable, even if the final checks then reject
// the trace.
Trace_ptr sat_partial_execute(const PartialTraceExecutor_ptr executor, const Trace_ptr trace,
                              const NodeList_ptr language, int *n_steps)
{
  SATPartialTraceExecutor_ptr self = SAT_PARTIAL_TRACE_EXECUTOR(executor);
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  StreamMgr_ptr streams = static_cast<StreamMgr_ptr>(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE *out = BaseTraceExecutor_get_output_stream(base);
  FILE *err = BaseTraceExecutor_get_error_stream(base);
  const int verbosity = BaseTraceExecutor_get_verbosity(base);
  Be_Manager_ptr be = BeEnc_get_be_manager(self->enc);

  SatIncSolver_ptr solver = sat_trace_executor_create_solver(env);
  SatSolver_ptr sat = SAT_SOLVER(solver);
  // Without restart the constraints only ever accumulate, so the permanent group will do. With
  // restart they must be thrown away at each cut, which needs a group that can be destroyed.
  SatSolverGroup group = self->use_restart ? SatIncSolver_create_group(solver) : SatSolver_get_permanent_group(sat);

  TraceIter step = Trace_first_iter(trace);
  // The known values of the first state and the initial condition are both placed at time 0.
  // Values missing from the trace stay open for the solver to choose.
  be_ptr first = Be_And(be, BeEnc_untimed_expr_to_timed(self->enc, TraceUtils_fetch_as_be(trace, step, TRACE_ITER_SF_SYMBOLS, self->enc, self->bdd_enc), 0),
                        Bmc_Model_GetInit0(self->fsm));
  Bmc_Utils_add_be_into_inc_solver_positively(solver, group, first, self->enc);
  if (solve_group(solver, group) != SAT_SOLVER_SATISFIABLE_PROBLEM) {
    StreamMgr_print_error(streams, "Error: starting state is not initial state\n");
    SatIncSolver_destroy(solver);
    std::fprintf(out, "-- Trace could not be completed.\n");
    if (n_steps != nullptr) *n_steps = -1;
    return nullptr;
  }

  // Counts steps over the whole trace and is never reset, unlike t, which gives the position
  // within the current piece.
  int count = 0;
  int t = 0;  // time since the last restart
  Trace_ptr result = nullptr;
  bool failed = false;
  step = TraceIter_get_next(step);
  if (step == TRACE_END_ITER) std::fprintf(err, "Warning: trace has no transitions.\n");
  for (; step != TRACE_END_ITER; step = TraceIter_get_next(step)) {
    if (verbosity > 0) {
      std::fprintf(out, "-- executing step %d ... ", count + 1);
      std::fflush(out);
    }
    // The new step joins those already in the group, and the whole path is solved again. The
    // solver may therefore revise values it chose for earlier steps if the new one requires it.
    Bmc_Utils_add_be_into_inc_solver_positively(solver, group, step_at(self, trace, step, t), self->enc);
    if (solve_group(solver, group) != SAT_SOLVER_SATISFIABLE_PROBLEM) {
      if (verbosity > 0) std::fprintf(out, "failed!\n");
      failed = true;
      break;
    }
    if (verbosity > 0) std::fprintf(out, "ok\n");
    ++count;
    ++t;
    // Cutting is sound only at a complete state: with all its values fixed by the trace, what
    // follows cannot depend on how the solver filled the earlier gaps.
    if (self->use_restart && partial_trace_executor_is_complete_state(executor, trace, step)) {
      if (verbosity > 0) std::fprintf(out, "-- complete state found, performing restart.\n");
      // The model has to be turned into a trace before the group is replaced, and t must still
      // hold the length of the piece. Only the first piece gets a description; later ones are
      // appended to it.
      Trace_ptr piece = Bmc_create_trace_from_cnf_model(self->enc, language, result == nullptr ? "BMC Execution" : nullptr,
                                                        TRACE_TYPE_EXECUTION, SatSolver_get_model(sat), t);
      result = result == nullptr ? piece : Trace_concat(result, &piece);
      // Dropping the group removes all constraints on times 0 to t, which lets the next piece use
      // the same times again.
      SatIncSolver_destroy_group(solver, group);
      group = SatIncSolver_create_group(solver);
      // The new piece starts from the state just reached, without the initial condition, as this
      // state lies in the middle of the path. If step 2 of 5 is complete and no later state is,
      // the first piece has 2 steps and the second runs from time 0 to 3.
      be_ptr restart = BeEnc_untimed_expr_to_timed(
          self->enc, TraceUtils_fetch_as_be(trace, step, TRACE_ITER_SF_SYMBOLS, self->enc, self->bdd_enc), 0);
      Bmc_Utils_add_be_into_inc_solver_positively(solver, group, restart, self->enc);
      t = 0;
    }
  }
  if (failed) {
    // Pieces finished before the failing step are discarded, so a failure never yields a shortened
    // trace.
    if (result != nullptr) Trace_destroy(result);
    SatIncSolver_destroy(solver);
    std::fprintf(out, "-- Trace could not be completed.\n");
    if (n_steps != nullptr) *n_steps = count;
    return nullptr;
  }
  // With no restarts t and count agree, and the last model covers the whole path. For a trace
  // without transitions it is the model from the check of the first state.
  if (!self->use_restart) {
    result = Bmc_create_trace_from_cnf_model(self->enc, language, "BMC Execution", TRACE_TYPE_EXECUTION,
                                             SatSolver_get_model(sat), count);
  }
  else if (t > 0) {
    // Steps taken since the last restart are still only in the solver's model. If the final step
    // itself caused a restart, t is 0 and its piece is already part of the result.
    Trace_ptr piece = Bmc_create_trace_from_cnf_model(self->enc, language, result == nullptr ? "BMC Execution" : nullptr,
                                                      TRACE_TYPE_EXECUTION, SatSolver_get_model(sat), t);
    result = result == nullptr ? piece : Trace_concat(result, &piece);
  }
  // Must come after the last model has been read, since the model is fetched from this solver.
  SatIncSolver_destroy(solver);
  if (n_steps != nullptr) *n_steps = count;
  return finish(self, trace, result, count);
}

}  // namespace

SATPartialTraceExecutor_ptr SATPartialTraceExecutor_create(const BeFsm_ptr fsm, const BeEnc_ptr enc,
                                                           const BddEnc_ptr bdd_enc, bool use_restart)
{
  SATPartialTraceExecutor_ptr self = ALLOC(SATPartialTraceExecutor, 1);
  // The environment is taken from the encoding, so enc must be valid when the executor is created.
  partial_trace_executor_init(PARTIAL_TRACE_EXECUTOR(self), EnvObject_get_environment(ENV_OBJECT(enc)));
  OBJECT(self)->finalize = sat_partial_finalize;
  PARTIAL_TRACE_EXECUTOR(self)->execute = sat_partial_execute;
  self->fsm = fsm;
  self->enc = enc;
  self->bdd_enc = bdd_enc;
  self->use_restart = use_restart;
  return self;
}

void SATPartialTraceExecutor_destroy(SATPartialTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }
