// Private records of the command interpreter: the command and alias
// entries, the environment keys of its tables and the helpers its files
// share.
#ifndef QORVY_CORE_CMD_CMDINT_H
#define QORVY_CORE_CMD_CMDINT_H

#include <string>
#include <vector>

#include "core/cmd/cmd.h"
#include "core/utils/array.h"
#include "core/utils/avl.h"

#define CMD_COMMAND_TABLE_KEY "__cmd_cmd_table__"
#define CMD_ALIAS_TABLE_KEY "__cmd_alias_table__"
#define CMD_HISTORY_KEY "__cmd_cmd_history__"
#define CMD_START_TIME_KEY "cmdStartTime"
#define CMD_HISTORY_CHAR_KEY "cmdhistchr"
#define CMD_REENTRANT_FLAG "cmdreentrant"
#define CMD_AUTOEXEC_FLAG "cmdautoexec"

struct CmdCommandEntry {
  char *name;
  PFI command_fp;
  int changes;
  bool reentrant;
};

struct CmdAliasEntry {
  char *name;
  int argc;
  char **argv;
};

CmdCommandEntry *CmdCommandCopy(CmdCommandEntry *entry);
void CmdCommandFree(void *entry);
void CmdAliasFree(void *entry);

// The tables of an environment (null before Cmd_Init).
avl_table *cmd_command_table(TamrixEnv_ptr env);
avl_table *cmd_alias_table(TamrixEnv_ptr env);
// The history: an array of owned texts.
array_t *cmd_history(TamrixEnv_ptr env);

// Words of the first segment of text; *rest receives where the next
// segment begins (empty when none).
std::vector<std::string> cmd_split_line(TamrixEnv_ptr env, const char *text,
                                        std::string *rest);

// The history character now in force (option history_char, else the
// stored one, else '%').
char cmd_history_char(TamrixEnv_ptr env);

// The environment whose commands the line editor completes.
void cmd_set_completion_env(TamrixEnv_ptr env);
void cmd_clear_completion_env(TamrixEnv_ptr env);

// Flushes the two streams when SIGUSR1 asked for it since the last call.
void cmd_flush_if_asked(TamrixEnv_ptr env);

#endif
