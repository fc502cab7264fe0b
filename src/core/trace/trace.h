// Trace package entry points.
#ifndef QORVY_CORE_TRACE_TRACE_H
#define QORVY_CORE_TRACE_TRACE_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct TraceMgr_TAG *TraceMgr_ptr;

void TracePkg_init(TamrixEnv_ptr env);
void TracePkg_quit(TamrixEnv_ptr env);

// Makes plugin the manager's default trace plugin; a negative index or a
// plugin the manager does not have is reported on stderr and refused.
bool TracePkg_set_default_trace_plugin(TraceMgr_ptr mgr, int plugin);

#endif
