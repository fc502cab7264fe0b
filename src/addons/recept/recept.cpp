// Entry points of the receptiveness add-on, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/recept/recept.h"

void Recept_init(void) {}
void Recept_quit(void) {}
void Recept_init_cmd(TamrixEnv_ptr env) { (void)env; }
void Recept_quit_cmd(TamrixEnv_ptr env) { (void)env; }
