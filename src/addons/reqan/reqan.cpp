// Entry points of the requirements-analysis commands, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/reqan/reqan.h"

void Reqan_init(void) {}
void Reqan_quit(void) {}
void Reqan_init_cmd(TamrixEnv_ptr env) { (void)env; }
void Reqan_quit_cmd(TamrixEnv_ptr env) { (void)env; }
