// Entry points of the SMT add-on: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_ZOLVANE_ZOLVANE_H
#define QORVY_ADDONS_ZOLVANE_ZOLVANE_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void Zolvane_init(TamrixEnv_ptr env);
void Zolvane_quit(TamrixEnv_ptr env);
void Zolvane_init_cmd(TamrixEnv_ptr env);
void Zolvane_quit_cmd(void);

#endif
