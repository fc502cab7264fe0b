// Entry points of the safety-assessment add-on, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/sa/sa.h"

void Sa_Init(TamrixEnv_ptr env) { (void)env; }
void Sa_End(TamrixEnv_ptr env) { (void)env; }
void Sa_Cmd_init(TamrixEnv_ptr env) { (void)env; }
void Sa_Cmd_quit(void) {}
