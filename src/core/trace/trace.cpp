// Trace package entry points.
#include "core/trace/trace.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/eval/BaseEvaluator.h"
#include "core/trace/exec/BDDTraceExecutor.h"
#include "core/trace/exec/BaseTraceExecutor_private.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object.h"

namespace {

// The model layer's variables are the ones traces record.
void register_model_layer(TamrixEnv_ptr env, const char *layer_name)
{
  // The manager is looked up at each call and not kept, so the hook follows a manager that
  // TracePkg_init has replaced. Without a manager the layer is ignored.
  TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  if (traces != nullptr) TraceMgr_register_layer(traces, layer_name);
}

// A BDD model can check and complete traces.
void register_bdd_executors(TamrixEnv_ptr env, BddFsm_ptr fsm, BddEnc_ptr enc)
{
  // A BDD model may be built when no trace manager exists; then there is nothing to register with.
  if (TamrixEnv_has_value(env, ENV_TRACE_MGR))
    TraceExec_register_bdd_executors(static_cast<TraceMgr_ptr>(TamrixEnv_get_value(env, ENV_TRACE_MGR)), fsm, enc);
}

}  // namespace

void TracePkg_init(TamrixEnv_ptr env)
{
  // Only stores the functions: the order of start-up is unchanged.
  Compile_set_model_layer_hook(register_model_layer);
  // Both hooks can be set before the manager exists because they look it up in the environment
  // only when called.
  Compile_set_bdd_model_hook(register_bdd_executors);
  if (TamrixEnv_has_value(env, ENV_TRACE_MGR)) {
    // Taken out of the environment before it is destroyed, so that the environment does not keep a
    // pointer to a dead manager.
    TraceMgr_ptr old = TRACE_MGR(TamrixEnv_remove_value(env, ENV_TRACE_MGR));
    if (old != nullptr) TraceMgr_destroy(old);
  }
  TraceMgr_ptr mgr = TraceMgr_create(env);
  // The manager is stored before its plugins and evaluator are set up, so it can already be found
  // through the environment during those calls.
  TamrixEnv_set_value(env, ENV_TRACE_MGR, mgr);
  TraceMgr_init_plugins(mgr);
  TraceMgr_register_evaluator(mgr, BaseEvaluator_create());
}

void TracePkg_quit(TamrixEnv_ptr env)
{
  // A second call, or one without an earlier TracePkg_init, ends here.
  if (!TamrixEnv_has_value(env, ENV_TRACE_MGR)) return;
  TraceMgr_ptr mgr = TRACE_MGR(TamrixEnv_remove_value(env, ENV_TRACE_MGR));
  if (mgr != nullptr) TraceMgr_destroy(mgr);
}

int TracePkg_get_default_trace_plugin(TraceMgr_ptr mgr) { return TraceMgr_get_default_plugin(mgr); }

bool TracePkg_set_default_trace_plugin(TraceMgr_ptr mgr, int plugin)
{
  StreamMgr_ptr streams =
      STREAM_MGR(TamrixEnv_get_value(EnvObject_get_environment(ENV_OBJECT(mgr)), ENV_STREAM_MANAGER));
  if (plugin < 0) {
    StreamMgr_print_error(streams, "Error: Not a proper plugin to show a trace \n");
    return false;
  }
  // Valid indices run from 0 to the size less one: with 7 plugins, 6 is accepted and 7 refused. A
  // refused index leaves the current default as it was.
  if (plugin >= TraceMgr_get_plugin_size(mgr)) {
    StreamMgr_print_error(streams, "Error: Plugin %d is not currently available\n", plugin);
    return false;
  }
  TraceMgr_set_default_plugin(mgr, plugin);
  return true;
}

NodeList_ptr TracePkg_get_filtered_symbols(TraceMgr_ptr mgr, NodeList_ptr symbols)
{
  // The list passed in is only read. The result belongs to the caller and keeps duplicates, since
  // each element is tested on its own.
  NodeList_ptr out = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr s = NodeList_get_elem_at(symbols, it);
    if (TraceMgr_is_visible_symbol(mgr, s)) NodeList_append(out, s);
  }
  return out;
}

namespace {

// Shared by complete and partial execution, whose executor types and manager functions differ. The
// settings are handled through the common base, and run receives the executor with its own type.
template <class Executor, class Run>
int run_executor(TraceMgr_ptr mgr, Executor executor, FILE *output, int verbosity, int trace_number, Run run)
{
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(executor);
  // The executor belongs to the manager and is used again later, so its settings are saved here
  // and put back after the run.
  const int old_verbosity = BaseTraceExecutor_get_verbosity(base);
  FILE *old_output = base->output_stream;
  BaseTraceExecutor_set_verbosity(base, verbosity);
  BaseTraceExecutor_set_output_stream(base, output);
  // Turns the trace number into an inclusive range. With 4 traces, 0 gives 1 to 4 and 3 gives 3 to
  // 3; with no traces, 0 gives 1 to 0, which is empty.
  const int first = trace_number == 0 ? 1 : trace_number;
  const int last = trace_number == 0 ? TraceMgr_get_size(mgr) : trace_number;
  const int result = run(mgr, executor, first, last);
  BaseTraceExecutor_set_verbosity(base, old_verbosity);
  BaseTraceExecutor_set_output_stream(base, old_output);
  return result;
}

}  // namespace

int TracePkg_execute_traces(TamrixEnv_ptr, TraceMgr_ptr mgr, FILE *output, const char *engine, int verbosity,
                            int trace_number)
{
  // The executor found here is used at once by run_executor, without a test for null, so a named
  // engine must be registered.
  CompleteTraceExecutor_ptr executor = engine == nullptr ? TraceMgr_get_default_complete_trace_executor(mgr)
                                                         : TraceMgr_get_complete_trace_executor(mgr, engine);
  return run_executor(mgr, executor, output, verbosity, trace_number, TraceMgr_execute_traces);
}

int TracePkg_execute_partial_traces(TamrixEnv_ptr, TraceMgr_ptr mgr, FILE *output, const char *engine,
                                    int verbosity, int trace_number)
{
  // Partial executors are looked up separately from complete ones, so an engine name must be
  // registered as a partial executor to be found here.
  PartialTraceExecutor_ptr executor = engine == nullptr ? TraceMgr_get_default_partial_trace_executor(mgr)
                                                        : TraceMgr_get_partial_trace_executor(mgr, engine);
  return run_executor(mgr, executor, output, verbosity, trace_number, TraceMgr_execute_partial_traces);
}
