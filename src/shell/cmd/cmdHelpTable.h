// The framework's help table: the manual page of every framework command,
// loaded into the help registry at start-up.
#ifndef QORVY_SHELL_CMD_CMDHELPTABLE_H
#define QORVY_SHELL_CMD_CMDHELPTABLE_H

typedef struct CmdHelpEntry {
  const char *name;
  const char *text;
} CmdHelpEntry;

// Rows in table order; a later row of the same name replaces an earlier
// one when loaded.
extern const CmdHelpEntry cmd_framework_help_table[];
extern const int cmd_framework_help_table_size;

#endif
