// Trace package entry points.
#include "core/trace/trace.h"

#include "core/cinit/TamrixEnv.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/eval/BaseEvaluator.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object.h"

void TracePkg_init(TamrixEnv_ptr env)
{
  if (TamrixEnv_has_value(env, ENV_TRACE_MGR)) {
    TraceMgr_ptr old = TRACE_MGR(TamrixEnv_remove_value(env, ENV_TRACE_MGR));
    if (old != nullptr) TraceMgr_destroy(old);
  }
  TraceMgr_ptr mgr = TraceMgr_create(env);
  TamrixEnv_set_value(env, ENV_TRACE_MGR, mgr);
  TraceMgr_init_plugins(mgr);
  TraceMgr_register_evaluator(mgr, BaseEvaluator_create());
}

void TracePkg_quit(TamrixEnv_ptr env)
{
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
  if (plugin >= TraceMgr_get_plugin_size(mgr)) {
    StreamMgr_print_error(streams, "Error: Plugin %d is not currently available\n", plugin);
    return false;
  }
  TraceMgr_set_default_plugin(mgr, plugin);
  return true;
}

NodeList_ptr TracePkg_get_filtered_symbols(TraceMgr_ptr mgr, NodeList_ptr symbols)
{
  NodeList_ptr out = NodeList_create();
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr s = NodeList_get_elem_at(symbols, it);
    if (TraceMgr_is_visible_symbol(mgr, s)) NodeList_append(out, s);
  }
  return out;
}
