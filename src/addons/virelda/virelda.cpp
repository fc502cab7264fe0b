// Entry points of the requirements add-on, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/virelda/virelda.h"

void Virelda_Init(TamrixEnv_ptr env) { (void)env; }
void Virelda_Quit(TamrixEnv_ptr env) { (void)env; }
void Virelda_Cmd_init(TamrixEnv_ptr env) { (void)env; }
void Virelda_Cmd_quit(TamrixEnv_ptr env) { (void)env; }
