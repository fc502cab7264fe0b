// Entry points of the hierarchy add-on, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/hrc/hrc.h"

void HrcAddon_Init(void) {}
void HrcAddon_Quit(void) {}
void HrcAddon_init_cmd(TamrixEnv_ptr env) { (void)env; }
void HrcAddon_quit_cmd(TamrixEnv_ptr env) { (void)env; }
