// The shell commands set and unset: listing, creating, changing and
// resetting options of the registry, and the stream and history
// redirections of set.
#ifndef QORVY_SHELL_CMD_OPTCMD_H
#define QORVY_SHELL_CMD_OPTCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct OptsHandler_TAG *OptsHandler_ptr;

#include "core/opt/OptsHandler.h"

// Registers "set" and "unset" with the interpreter.
void Opt_Cmd_init(TamrixEnv_ptr env);

// Handlers: 0 on success, 1 on failure (see the messages in optCmd.cpp).
int CommandSetVariable(TamrixEnv_ptr env, int argc, char **argv);
int CommandUnsetVariable(TamrixEnv_ptr env, int argc, char **argv);

// Attached to input_file only while set runs: refuses a new input file
// once a model has been read. arg is the environment.
bool opt_input_file_trigger(OptsHandler_ptr opts, const char *name,
                            const char *value, OptionTriggerAction action,
                            void *arg);

#endif
