// Registration of the framework's shell commands.
#ifndef QORVY_SHELL_CINIT_CINITCMD_H
#define QORVY_SHELL_CINIT_CINITCMD_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void CInit_init_cmd(TamrixEnv_ptr env);
void CInit_quit_cmd(TamrixEnv_ptr env);

#endif
