// Entry points of the hierarchy add-on: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_HRC_HRC_H
#define QORVY_ADDONS_HRC_HRC_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void HrcAddon_Init(void);
void HrcAddon_Quit(void);
void HrcAddon_init_cmd(TamrixEnv_ptr env);
void HrcAddon_quit_cmd(TamrixEnv_ptr env);

#endif
