// Shell commands of the trace package: show_traces and show_plugins.
#ifndef QORVY_SHELL_TRACE_TRACECMD_H
#define QORVY_SHELL_TRACE_TRACECMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers the trace commands (all reentrant).
void traceCmd_init(TamrixEnv_ptr env);

// show_traces [-h] [-v] [-t] [-A] [-m | -o file] [-a | trace_number
// [.from_state[:[to_state]]]] [-p plugin] [-d]
int CommandShowTraces(TamrixEnv_ptr env, int argc, char **argv);
// show_plugins [-h] [-n plugin_index | -a]
int CommandShowPlugins(TamrixEnv_ptr env, int argc, char **argv);
// Loads an XML trace over the flattened model's symbols and registers it.
int CommandReadTrace(TamrixEnv_ptr env, int argc, char **argv);
// Re-execute registered traces with a complete or a partial executor.
int CommandExecuteTraces(TamrixEnv_ptr env, int argc, char **argv);
int CommandExecutePartialTraces(TamrixEnv_ptr env, int argc, char **argv);

#endif
