// Entry points of the automata add-on, called by the add-on hubs. Its
// commands and data are added here as the add-on is built.
#include "addons/automata/automata.h"

void Automata_init(TamrixEnv_ptr env) { (void)env; }
void Automata_quit(TamrixEnv_ptr env) { (void)env; }
void Automata_init_cmd(TamrixEnv_ptr env) { (void)env; }
void Automata_quit_cmd(TamrixEnv_ptr env) { (void)env; }
