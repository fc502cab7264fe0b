// The shell's own commands (alias, unalias, echo, help, history, quit,
// source, time, usage, which, _memory_profile, _show_help) and the help
// registry that help reads.
#ifndef QORVY_SHELL_CMD_CMDCMD_H
#define QORVY_SHELL_CMD_CMDCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Registers the built-in commands (changes 0, reentrant), then the
// framework's help table. The interpreter (Cmd_Init) must be running.
void Cmd_init_cmd(TamrixEnv_ptr env);
// Releases the help registry; the commands go with the command table.
void Cmd_quit_cmd(TamrixEnv_ptr env);

// Help registry under environment key "CMD_HELP": command name -> help
// text, keyed by text contents. Names and texts are constants of the
// program; the registry owns neither.
void cmd_help_init(TamrixEnv_ptr env);
// Inserts or replaces one entry (creating the registry when absent).
void cmd_help_add(TamrixEnv_ptr env, const char *name, const char *text);
// The text, or null when the name has none (or there is no registry).
const char *cmd_help_get(TamrixEnv_ptr env, const char *name);
void cmd_help_remove(TamrixEnv_ptr env, const char *name);
// Removes the registry from the environment and frees it.
void cmd_help_quit(TamrixEnv_ptr env);

// A handler a package registers in place of a disabled command: prints
// "Error: command NAME is currently disabled" and returns 1.
int Cmd_command_not_available(TamrixEnv_ptr env, int argc, char **argv);

#endif
