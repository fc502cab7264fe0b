// The base classes of trace executors: verbosity and streams, the abstract
// execute operations and the checks the concrete executors share.
#include "core/trace/exec/BaseTraceExecutor.h"

#include "core/utils/TamrixEnv.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/trace/TraceEval.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceUtils.h"
#include "core/trace/exec/BaseTraceExecutor_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/node/node_errors.h"

namespace {

// Gives the executors their common ground: a record with verbosity and streams, execute operations
// reached through function pointers, and checks on loopbacks, set values and defines. Concrete
// executors call the init functions and then replace the pointers, so the public execute calls
// land in their code. The two Trace_execute functions at the end are the entry points that take an
// executor, run it on a trace and turn the outcome into 0 for success or 1 for failure.
TamrixEnv_ptr env_of(const void *self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// Logs at verbosity level 4; self may be either kind of executor, as only its environment is used.
void log4(const void *self, const char *text)
{
  TamrixEnv_ptr env = env_of(self);
  Logger_vlog(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)),
              4, "%s", text);
}

// Stands in for the abstract operation: an executor whose execute was not replaced ends here with
// an internal error.
bool complete_unset_execute(const CompleteTraceExecutor_ptr, const Trace_ptr, int *) { error_unreachable_code(); }
Trace_ptr partial_unset_execute(const PartialTraceExecutor_ptr, const Trace_ptr, const NodeList_ptr, int *)
{
  error_unreachable_code();
}

// The default finalize of complete executors; a subclass that installs its own must call the same
// deinit before freeing.
void complete_finalize(Object_ptr object, void *)
{
  complete_trace_executor_deinit(COMPLETE_TRACE_EXECUTOR(object));
  FREE(object);
}

// Takes an untyped pointer so that complete and partial executors can share it; the cast drops
// const because the stream getter wants a mutable record.
void report_loopback(const void *self, int step)
{
  std::fprintf(BaseTraceExecutor_get_error_stream(BASE_TRACE_EXECUTOR(const_cast<void *>(self))),
               "*** Error ***\nInconsistent loopback information found at step %d.\n", step);
}

}  // namespace

void base_trace_executor_init(BaseTraceExecutor_ptr self, TamrixEnv_ptr env)
{
  env_object_init(ENV_OBJECT(self), env);
  self->verbosity = 0;
  // Null means that no stream was set, and the getters then fall back to the environment's stream
  // manager.
  self->output_stream = nullptr;
  self->error_stream = nullptr;
}

void base_trace_executor_deinit(BaseTraceExecutor_ptr self) { env_object_deinit(ENV_OBJECT(self)); }

// Sets finalize and execute to the base versions, so a subclass has to assign its own after this
// call, not before.
void complete_trace_executor_init(CompleteTraceExecutor_ptr self, TamrixEnv_ptr env)
{
  base_trace_executor_init(BASE_TRACE_EXECUTOR(self), env);
  OBJECT(self)->finalize = complete_finalize;
  self->execute = complete_unset_execute;
}

void complete_trace_executor_deinit(CompleteTraceExecutor_ptr self) { base_trace_executor_deinit(BASE_TRACE_EXECUTOR(self)); }

// Installs only the execute placeholder; unlike the complete counterpart it sets no finalize, so a
// subclass provides one.
void partial_trace_executor_init(PartialTraceExecutor_ptr self, TamrixEnv_ptr env)
{
  base_trace_executor_init(BASE_TRACE_EXECUTOR(self), env);
  self->execute = partial_unset_execute;
}

void partial_trace_executor_deinit(PartialTraceExecutor_ptr self) { base_trace_executor_deinit(BASE_TRACE_EXECUTOR(self)); }

// Goes through the finalize pointer, so a caller holding only the base type still runs the
// subclass's release code.
void BaseTraceExecutor_destroy(BaseTraceExecutor_ptr self) { OBJECT(self)->finalize(OBJECT(self), nullptr); }
int BaseTraceExecutor_get_verbosity(BaseTraceExecutor_ptr self) { return self->verbosity; }
void BaseTraceExecutor_set_verbosity(BaseTraceExecutor_ptr self, int verbosity) { self->verbosity = verbosity; }

// The manager is asked on each call while no stream is set, so a later change of its output stream
// is followed.
FILE *BaseTraceExecutor_get_output_stream(BaseTraceExecutor_ptr self)
{
  if (self->output_stream != nullptr) return self->output_stream;
  return StreamMgr_get_output_stream(STREAM_MGR(TamrixEnv_get_value(env_of(self), ENV_STREAM_MANAGER)));
}

// The stream is borrowed: deinit does not close it. Setting null brings back the manager's stream.
void BaseTraceExecutor_set_output_stream(BaseTraceExecutor_ptr self, FILE *out) { self->output_stream = out; }

FILE *BaseTraceExecutor_get_error_stream(BaseTraceExecutor_ptr self)
{
  if (self->error_stream != nullptr) return self->error_stream;
  return StreamMgr_get_error_stream(STREAM_MGR(TamrixEnv_get_value(env_of(self), ENV_STREAM_MANAGER)));
}

void BaseTraceExecutor_set_error_stream(BaseTraceExecutor_ptr self, FILE *err) { self->error_stream = err; }

// The object has the placeholder execute, so it can be configured and destroyed, but executing it
// raises the error.
CompleteTraceExecutor_ptr CompleteTraceExecutor_create(TamrixEnv_ptr env)
{
  CompleteTraceExecutor_ptr self = ALLOC(CompleteTraceExecutor, 1);
  complete_trace_executor_init(self, env);
  return self;
}

void CompleteTraceExecutor_destroy(CompleteTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

bool CompleteTraceExecutor_execute(const CompleteTraceExecutor_ptr self, const Trace_ptr trace, int *n_steps)
{
  return self->execute(self, trace, n_steps);
}

void PartialTraceExecutor_destroy(PartialTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

Trace_ptr PartialTraceExecutor_execute(const PartialTraceExecutor_ptr self, const Trace_ptr trace,
                                       const NodeList_ptr language, int *n_steps)
{
  return self->execute(self, trace, language, n_steps);
}

// Tests only the steps marked as loopbacks and stops at the first that fails. Steps are numbered
// from 1 with the initial state as step 1, so the number reported is one higher than that of the
// transition leading there.
bool complete_trace_executor_check_loopbacks(const CompleteTraceExecutor_ptr self, const Trace_ptr trace)
{
  log4(self, "now checking loopbacks...\n");
  int number = 1;
  for (TraceIter step = Trace_first_iter(trace); step != nullptr; step = TraceIter_get_next(step), ++number) {
    if (Trace_step_is_loopback(trace, step) && !trace_step_test_loopback(trace, step)) {
      report_loopback(self, number);
      return false;
    }
  }
  return true;
}

// Returns true when no symbol holds a set. Otherwise it names the first one found and its step on
// the error stream, and the caller must not go on with the execution.
bool complete_trace_executor_check_single_values(const CompleteTraceExecutor_ptr self, const Trace_ptr trace)
{
  int number = 0;
  node_ptr symbol = TraceUtils_find_set_value(trace, &number);
  if (symbol == nullptr) return true;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  // The printed name is allocated for this message and freed right after it; a null result is
  // shown as an empty name.
  char *name = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), symbol);
  std::fprintf(BaseTraceExecutor_get_error_stream(BASE_TRACE_EXECUTOR(self)),
               "Error: variable '%s' holds a set of values in step %d: a complete execution needs one value "
               "(a partial execution takes the set).\n",
               name != nullptr ? name : "", number);
  FREE(name);
  return false;
}

// The loopback marks come from the partial trace, but the values tested are those of the completed
// one, because only there is each step filled in.
bool partial_trace_executor_check_loopbacks(const PartialTraceExecutor_ptr self, const Trace_ptr partial,
                                            const Trace_ptr complete)
{
  log4(self, "now checking loopbacks...\n");
  int number = 1;
  TraceIter p = Trace_first_iter(partial);
  TraceIter c = Trace_first_iter(complete);
  // Both traces advance together, so step n of one is compared with step n of the other, and the
  // walk ends with the shorter.
  for (; p != nullptr && c != nullptr; p = TraceIter_get_next(p), c = TraceIter_get_next(c), ++number) {
    if (Trace_step_is_loopback(partial, p) &&
        (c == Trace_last_iter(complete) || !trace_step_test_loopback(complete, c))) {
      report_loopback(self, number);
      return false;
    }
  }
  return true;
}

// Stops at the first variable without a value. Inputs are not looked at, and an empty variable
// list counts as complete.
bool partial_trace_executor_is_complete_state(const PartialTraceExecutor_ptr, const Trace_ptr trace,
                                              const TraceIter step)
{
  NodeList_ptr vars = Trace_get_sf_vars(trace);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    if (!Trace_symbol_is_assigned(trace, step, NodeList_get_elem_at(vars, it))) return false;
  }
  return true;
}

// Goes on after a failing step, so one call reports the inconsistencies of the whole trace; the
// result is false if any step had one.
bool trace_executor_check_defines(const BaseTraceExecutor_ptr self, Trace_ptr trace)
{
  log4(self, "checking defines...\n");
  TamrixEnv_ptr env = env_of(self);
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  FILE *err = BaseTraceExecutor_get_error_stream(self);
  bool ok = true;
  int number = 1;
  for (TraceIter step = Trace_first_iter(trace); step != nullptr; step = TraceIter_get_next(step), ++number) {
    // A fresh list per step keeps the messages of an earlier step from being printed again under a
    // later number.
    NodeList_ptr failures = NodeList_create();
    if (!trace_step_check_defines(trace, step, failures)) {
      std::fprintf(err, "*** Warning ***\nInconsistencies detected while analyzing the trace (step %d)\n\n", number);
      for (ListIter_ptr it = NodeList_get_first_iter(failures); !ListIter_is_end(it); it = ListIter_get_next(it))
        std::fprintf(err, "%s\n", ErrorMgr_failure_get_msg(errors, NodeList_get_elem_at(failures, it)));
      ok = false;
    }
    NodeList_destroy(failures);
  }
  return ok;
}

namespace {

// Writes nothing unless the verbose level is above 0.
void log_length(TamrixEnv_ptr env, const Trace_ptr trace)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opt_verbose_level_gt(opts, 0)) {
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "Executing trace of length %d\n",
               static_cast<int>(Trace_get_length(trace)));
  }
}

}  // namespace

int Trace_execute_trace(TamrixEnv_ptr env, const Trace_ptr trace, const CompleteTraceExecutor_ptr executor)
{
  StreamMgr_ptr streams = static_cast<StreamMgr_ptr>(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  // Every variable of the model must have its values (without a scalar
  // machine, every variable of the trace); both lists of the trace are
  // checked (and reported) even when the first fails.
  bool complete;
  if (TamrixEnv_has_value(env, ENV_SEXP_FSM)) {
    complete = Trace_is_complete(trace, SexpFsm_get_vars_list(SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM))), true);
  }
  else {
    const bool states = Trace_is_complete(trace, Trace_get_sf_vars(trace), true);
    const bool inputs = Trace_is_complete(trace, Trace_get_i_vars(trace), true);
    complete = states && inputs;
  }
  // Stopping here gives the user a plain error; the complete BDD executor treats a partial trace
  // as an internal error.
  if (!complete) {
    StreamMgr_print_error(streams, "Error: cannot execute incomplete trace.\n");
    return 1;
  }
  log_length(env, trace);
  // Passing null for the step count is allowed: the BDD executors test the pointer before writing
  // to it.
  return CompleteTraceExecutor_execute(executor, trace, nullptr) ? 0 : 1;
}

// Does no completeness check, since filling the gaps is the executor's task. The completed trace
// is registered with the trace manager, and the given one is left as it is.
int Trace_execute_partial_trace(TamrixEnv_ptr env, const Trace_ptr trace, const PartialTraceExecutor_ptr executor,
                                const NodeList_ptr language)
{
  log_length(env, trace);
  Trace_ptr complete = PartialTraceExecutor_execute(executor, trace, language, nullptr);
  if (complete == nullptr) return 1;
  TraceMgr_ptr mgr = static_cast<TraceMgr_ptr>(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  const int index = TraceMgr_register_trace(mgr, complete);
  // The manager's index starts at 0 while users count from 1, so index 0 is announced as 1.
  StreamMgr_print_output(static_cast<StreamMgr_ptr>(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                         "-- New complete trace is stored at %d index.\n", index + 1);
  return 0;
}
