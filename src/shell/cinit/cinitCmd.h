// Registration of the framework's shell commands, and the commands of the
// start-up package.
#ifndef QORVY_SHELL_CINIT_CINITCMD_H
#define QORVY_SHELL_CINIT_CINITCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void CInit_init_cmd(TamrixEnv_ptr env);
void CInit_quit_cmd(TamrixEnv_ptr env);

// Registers reset and print_usage.
void cinit_AddCmd(TamrixEnv_ptr env);

int CommandCmdReset(TamrixEnv_ptr env, int argc, char **argv);
int CommandPrintUsage(TamrixEnv_ptr env, int argc, char **argv);

#endif
