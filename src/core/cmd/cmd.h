// The command interpreter: the command and alias tables of an environment,
// the execution of command lines and the history substitution.
#ifndef QORVY_CORE_CMD_CMD_H
#define QORVY_CORE_CMD_CMD_H

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// A command handler: (environment, word count, words with the command name
// first) -> 0 success, 1 failure, negative codes stop the interactive loop.
typedef int (*PFI)(TamrixEnv_ptr env, int argc, char **argv);

typedef struct CmdCommandEntry CmdCommandEntry;
typedef struct CmdAliasEntry CmdAliasEntry;

void Cmd_Init(TamrixEnv_ptr env);
void Cmd_End(TamrixEnv_ptr env);

// Registers name (copied); a command of the same name is replaced.
void Cmd_CommandAdd(TamrixEnv_ptr env, const char *name, PFI handler,
                    int changes, bool reentrant);
bool Cmd_CommandRemove(TamrixEnv_ptr env, const char *name);
CmdCommandEntry *Cmd_CommandGet(TamrixEnv_ptr env, const char *name);
bool Cmd_CommandDefined(TamrixEnv_ptr env, const char *name);

// Executes a line of ";"-separated commands; returns the last result.
int Cmd_CommandExecute(TamrixEnv_ptr env, const char *line);
// The same inside a fresh recovery frame: an error escaping gives 1.
int Cmd_SecureCommandExecute(TamrixEnv_ptr env, const char *line);
// Runs one command given as words (no splitting, aliases or "$"); so a
// file name or any other text reaches the handler exactly as given.
int Cmd_CommandExecuteArgv(TamrixEnv_ptr env, int argc, const char **argv);

// Frees every non-null word and the vector.
void CmdFreeArgv(int argc, char **argv);

// Returns the line with history references replaced (a shared buffer valid
// until the next call), the line itself when nothing is replaced, or null
// after printing an error. *changed is set to 1 when something was replaced.
const char *CmdHistorySubstitution(TamrixEnv_ptr env, const char *line,
                                   int *changed);

// Reads one line of a script, a pipe or the terminal into buffer (at most
// size - 1 characters). Off the terminal the prompt (when given) is written
// with each history character replaced by the next event number and the
// newline is kept; at the terminal the line editor reads it (with
// completion and its own history) and no newline is added. Returns buffer,
// or null at the end of input.
char *CmdFgetsFilec(TamrixEnv_ptr env, char *buffer, int size, FILE *file,
                    const char *prompt);

// Opens the file a command names: "-" is standard input (standard output
// for mode "w"); for mode "r" the file is searched along option open_path
// and the library directory. *opened_name (when given) receives the name
// actually opened, which the caller frees; a failure returns null and,
// unless silent, prints the system's reason on standard error.
FILE *Cmd_FileOpen(TamrixEnv_ptr env, const char *name, const char *mode,
                   char **opened_name, int silent);

// The file that receives every command typed interactively (set by the
// "history" variable of set); null when none. The interpreter does not own
// it: whoever sets it closes it.
FILE *Cmd_get_history_file(void);
void Cmd_set_history_file(FILE *file);

// Line-editor completion of command names at the start of a line.
char **command_completion(const char *text, int start, int end);
char *command_completion_generator(const char *text, int state);

// Signal state polled by the dispatcher: SIGINT while a handler runs,
// SIGUSR1 (flush the streams) at any time.
bool Cmd_interrupt_pending(void);
void Cmd_poll_signals(TamrixEnv_ptr env);

#endif
