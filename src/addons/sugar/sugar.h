// Entry points of the PSL and SERE automata add-on: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_SUGAR_SUGAR_H
#define QORVY_ADDONS_SUGAR_SUGAR_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void SugarTamrix_Init(TamrixEnv_ptr env);
void SugarTamrix_Quit(TamrixEnv_ptr env);
void SugarTamrix_init_cmd(TamrixEnv_ptr env);
void SugarTamrix_quit_cmd(void);

#endif
