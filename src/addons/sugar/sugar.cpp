// Entry points of the PSL and SERE automata add-on, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/sugar/sugar.h"

void SugarTamrix_Init(TamrixEnv_ptr env) { (void)env; }
void SugarTamrix_Quit(TamrixEnv_ptr env) { (void)env; }
void SugarTamrix_init_cmd(TamrixEnv_ptr env) { (void)env; }
void SugarTamrix_quit_cmd(void) {}
