// Entry points of the SMT add-on, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/zolvane/zolvane.h"

void Zolvane_init(TamrixEnv_ptr env) { (void)env; }
void Zolvane_quit(TamrixEnv_ptr env) { (void)env; }
void Zolvane_init_cmd(TamrixEnv_ptr env) { (void)env; }
void Zolvane_quit_cmd(void) {}
