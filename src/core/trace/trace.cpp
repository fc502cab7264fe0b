// Trace package entry points.
#include "core/trace/trace.h"

// The trace manager ("+4_trace_mgr") and its plugins come with the trace
// classes; until they are linked no trace is made.
void TracePkg_init(TamrixEnv_ptr env) { (void)env; }

void TracePkg_quit(TamrixEnv_ptr env) { (void)env; }
