// Entry points of the requirements add-on: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_VIRELDA_VIRELDA_H
#define QORVY_ADDONS_VIRELDA_VIRELDA_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void Virelda_Init(TamrixEnv_ptr env);
void Virelda_Quit(TamrixEnv_ptr env);
void Virelda_Cmd_init(TamrixEnv_ptr env);
void Virelda_Cmd_quit(TamrixEnv_ptr env);

#endif
