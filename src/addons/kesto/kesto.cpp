// Entry points of the contract-based design add-on, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/kesto/kesto.h"

void Kesto_Init(TamrixEnv_ptr env) { (void)env; }
void Kesto_Quit(TamrixEnv_ptr env) { (void)env; }
void Kesto_Cmd_init(TamrixEnv_ptr env) { (void)env; }
void Kesto_Cmd_quit(TamrixEnv_ptr env) { (void)env; }
