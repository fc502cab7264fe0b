// Entry points of the safety-assessment add-on: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_SA_SA_H
#define QORVY_ADDONS_SA_SA_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void Sa_Init(TamrixEnv_ptr env);
void Sa_End(TamrixEnv_ptr env);
void Sa_Cmd_init(TamrixEnv_ptr env);
void Sa_Cmd_quit(void);

#endif
