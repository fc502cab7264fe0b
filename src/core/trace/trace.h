// Trace package entry points.
#ifndef QORVY_CORE_TRACE_TRACE_H
#define QORVY_CORE_TRACE_TRACE_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void TracePkg_init(TamrixEnv_ptr env);
void TracePkg_quit(TamrixEnv_ptr env);

#endif
