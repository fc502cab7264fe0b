// Entry points of the PSL-to-Buchi add-on: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_BAPSL_BAPSL_H
#define QORVY_ADDONS_BAPSL_BAPSL_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void BaPsl_Init(TamrixEnv_ptr env);
void BaPsl_Quit(TamrixEnv_ptr env);
void BaPsl_Cmd_init(TamrixEnv_ptr env);
void BaPsl_Cmd_quit(TamrixEnv_ptr env);

#endif
