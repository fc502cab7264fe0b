// Complete trace execution on the Boolean-expression machine: the first
// state against the initial states, then each step against one
// transition, each check in a solver group of its own.
#include <cstdint>

#include "core/bmc/bmcUtils.h"
#include "core/utils/TamrixEnv.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/opt/opt.h"
#include "core/sat/SatIncSolver.h"
#include "core/sat/SatSolver.h"
#include "core/sat/sat.h"
#include "core/trace/exec/BaseTraceExecutor_private.h"
#include "core/bmc/SATTraceExecutor.h"
#include "core/bmc/SATTraceExecutor_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Olist.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"

// The machine and both encodings are borrowed: they must outlive the executor, whose finalizer
// frees only the base part and this record.
typedef struct SATCompleteTraceExecutor_TAG {
  INHERITS_FROM(CompleteTraceExecutor);
  BeFsm_ptr fsm;
  BeEnc_ptr enc;
  BddEnc_ptr bdd_enc;
} SATCompleteTraceExecutor;

namespace {

void sat_complete_finalize(Object_ptr object, void *)
{
  complete_trace_executor_deinit(COMPLETE_TRACE_EXECUTOR(object));
  FREE(object);
}

// Returns true only when every step and the loopbacks hold. When n_steps is given, it receives 0
// if the check of single values fails, -1 if the first state is not initial, and otherwise the
// number of steps that succeeded.
bool sat_complete_execute(const CompleteTraceExecutor_ptr executor, const Trace_ptr trace, int *n_steps)
{
  SATCompleteTraceExecutor_ptr self = SAT_COMPLETE_TRACE_EXECUTOR(executor);
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  if (!complete_trace_executor_check_single_values(executor, trace)) {
    if (n_steps != nullptr) *n_steps = 0;
    std::fprintf(BaseTraceExecutor_get_output_stream(base), "Trace execution failed!\n");
    return false;
  }
  // A gap in the trace would let the solver choose the missing values, and since each step is
  // checked on its own, the choices of neighbouring steps need not agree.
  if (!sat_trace_executor_trace_is_complete(trace)) {
    ErrorMgr_internal_error(static_cast<ErrorMgr_ptr>(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "%s:%d:%s: This executor does not support partial traces.", __FILE__, __LINE__,
                            __func__);
  }
  FILE *out = BaseTraceExecutor_get_output_stream(base);
  FILE *err = BaseTraceExecutor_get_error_stream(base);
  const int verbosity = BaseTraceExecutor_get_verbosity(base);
  Be_Manager_ptr be = BeEnc_get_be_manager(self->enc);

  SatIncSolver_ptr solver = sat_trace_executor_create_solver(env);
  SatSolver_ptr sat = SAT_SOLVER(solver);
  int count = 0;
  bool failed = false;

  TraceIter step = Trace_first_iter(trace);
  be_ptr state = TraceUtils_fetch_as_be(trace, step, TRACE_ITER_SF_SYMBOLS, self->enc, self->bdd_enc);
  be_ptr invar = BeFsm_get_invar(self->fsm);
  {
    // The first state must satisfy the initial condition and the invariant together. All three
    // parts speak about current variables, so no shift is needed.
    be_ptr first = Be_And(be, state, Be_And(be, BeFsm_get_init(self->fsm), invar));
    if (!sat_trace_executor_check_in_group(solver, first, self->enc)) {
      std::fprintf(err, "Error: starting state is not initial state\n");
      // Marks the bad start for the caller; as it cannot equal a trace length, it also leads to
      // the failure report below.
      count = -1;
      failed = true;
    }
  }
  if (!failed) {
    // One transition with the invariant on both sides. It goes into the permanent group once and
    // serves every step, as only the trace values differ. It is added after the first check on
    // purpose: earlier, an initial state without a successor would be refused even in a trace that
    // has no transitions.
    be_ptr path = Be_And(be, Be_And(be, invar, BeFsm_get_trans(self->fsm)), BeEnc_shift_curr_to_next(self->enc, invar));
    Bmc_Utils_add_be_into_inc_solver_positively(solver, SatSolver_get_permanent_group(sat), path, self->enc);
    step = TraceIter_get_next(step);
    if (step == TRACE_END_ITER) std::fprintf(err, "Warning: trace has no transitions.\n");
    for (; step != TRACE_END_ITER; step = TraceIter_get_next(step)) {
      if (verbosity != 0) {
        std::fprintf(out, "-- executing step %d ... ", count + 1);
        std::fflush(out);
      }
      be_ptr next_state = TraceUtils_fetch_as_be(trace, step, TRACE_ITER_SF_SYMBOLS, self->enc, self->bdd_enc);
      be_ptr move = Be_And(be, TraceUtils_fetch_as_be(trace, step, TRACE_ITER_TRANSITIONAL, self->enc, self->bdd_enc),
                           TraceUtils_fetch_as_be(trace, step, TRACE_ITER_I_SYMBOLS, self->enc, self->bdd_enc));
      // Pins both ends of the step and the values on it: the old state on current variables, the
      // new one shifted to next variables. The solver then only has to say whether the machine
      // allows exactly this move.
      be_ptr check = Be_And(be, Be_And(be, state, move), BeEnc_shift_curr_to_next(self->enc, next_state));
      if (!sat_trace_executor_check_in_group(solver, check, self->enc)) {
        if (verbosity != 0) std::fprintf(out, "failed!\n");
        // The failed step is not counted. If the third of five steps fails, count stays 2, differs
        // from the length 5, and the trace is rejected below.
        break;
      }
      if (verbosity != 0) std::fprintf(out, "ok\n");
      ++count;
      // The unshifted formula is kept, so the state just reached can serve as the current state of
      // the following step.
      state = next_state;
    }
  }
  // Both a bad start and a failed step fall through to here, so the solver is released once for
  // all outcomes.
  SatIncSolver_destroy(solver);

  if (n_steps != nullptr) *n_steps = count;
  if (count != static_cast<int>(Trace_get_length(trace))) {
    std::fprintf(out, "Trace execution failed!\n");
    return false;
  }
  // n_steps has already been set by now, so a loopback failure still reports the full number of
  // steps.
  if (!complete_trace_executor_check_loopbacks(executor, trace)) return false;
  std::fprintf(out, "Trace %d execution completed successfully.\n%d steps performed.\n", Trace_get_id(trace), count);
  return true;
}

}  // namespace

// Both variable sets have to be complete, the inputs as well as the state symbols.
bool sat_trace_executor_trace_is_complete(const Trace_ptr trace)
{
  return Trace_is_complete(trace, Trace_get_sf_vars(trace), false) &&
         Trace_is_complete(trace, Trace_get_i_vars(trace), false);
}

// The solver is picked by the name in the options, and the caller has to destroy it. A name for
// which no incremental solver can be made is reported as an error.
SatIncSolver_ptr sat_trace_executor_create_solver(TamrixEnv_ptr env)
{
  const char *name = get_sat_solver(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)));
  SatIncSolver_ptr solver = Sat_CreateIncSolver(env, name);
  if (solver == nullptr) {
    ErrorMgr_rpterr(static_cast<ErrorMgr_ptr>(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                    "Incremental sat solver '%s' is not available.", name);
  }
  return solver;
}

// Tests f together with what the solver holds permanently and leaves no trace of f behind: its
// clauses live in a new group that is removed after solving. The caller gets only the answer,
// because the group is gone by the time a model could be read.
bool sat_trace_executor_check_in_group(SatIncSolver_ptr solver, be_ptr f, BeEnc_ptr enc)
{
  SatSolverGroup group = SatIncSolver_create_group(solver);
  Bmc_Utils_add_be_into_inc_solver_positively(solver, group, f, enc);
  Olist_ptr groups = Olist_create();
  // The group identifier is a number, so it travels through the pointer list as an integer of
  // pointer size and needs no freeing.
  Olist_append(groups, reinterpret_cast<void *>(static_cast<intptr_t>(group)));
  const SatSolverResult result = SatIncSolver_solve_groups(solver, groups);
  Olist_destroy(groups);
  SatIncSolver_destroy_group(solver, group);
  // Any result other than satisfiable counts as a failed check, not just a proof of
  // unsatisfiability.
  return result == SAT_SOLVER_SATISFIABLE_PROBLEM;
}

SATCompleteTraceExecutor_ptr SATCompleteTraceExecutor_create(const BeFsm_ptr fsm, const BeEnc_ptr enc,
                                                             const BddEnc_ptr bdd_enc)
{
  SATCompleteTraceExecutor_ptr self = ALLOC(SATCompleteTraceExecutor, 1);
  complete_trace_executor_init(COMPLETE_TRACE_EXECUTOR(self), EnvObject_get_environment(ENV_OBJECT(enc)));
  // The function pointers are set after the base initialisation, so nothing it stores there can
  // replace them.
  OBJECT(self)->finalize = sat_complete_finalize;
  COMPLETE_TRACE_EXECUTOR(self)->execute = sat_complete_execute;
  self->fsm = fsm;
  self->enc = enc;
  self->bdd_enc = bdd_enc;
  return self;
}

void SATCompleteTraceExecutor_destroy(SATCompleteTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }
