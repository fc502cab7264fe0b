// Entry points of the PSL-to-Buchi add-on, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/bapsl/bapsl.h"

void BaPsl_Init(TamrixEnv_ptr env) { (void)env; }
void BaPsl_Quit(TamrixEnv_ptr env) { (void)env; }
void BaPsl_Cmd_init(TamrixEnv_ptr env) { (void)env; }
void BaPsl_Cmd_quit(TamrixEnv_ptr env) { (void)env; }
