// Entry points of the receptiveness add-on: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_RECEPT_RECEPT_H
#define QORVY_ADDONS_RECEPT_RECEPT_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void Recept_init(void);
void Recept_quit(void);
void Recept_init_cmd(TamrixEnv_ptr env);
void Recept_quit_cmd(TamrixEnv_ptr env);

#endif
