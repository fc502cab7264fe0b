// Trace package entry points.
#include "core/trace/trace.h"

#include <cstdio>

// The trace manager ("+4_trace_mgr") and its plugins come with the trace
// classes; until they are linked no trace is made.
void TracePkg_init(TamrixEnv_ptr env) { (void)env; }

void TracePkg_quit(TamrixEnv_ptr env) { (void)env; }

bool TracePkg_set_default_trace_plugin(TraceMgr_ptr mgr, int plugin)
{
  if (plugin < 0) {
    std::fprintf(stderr, "Error: Not a proper plugin to show a trace \n");
    return false;
  }
  // No trace manager exists before the trace classes are linked, so none
  // has any plugin.
  (void)mgr;
  std::fprintf(stderr, "Error: Plugin %d is not currently available\n", plugin);
  return false;
}
