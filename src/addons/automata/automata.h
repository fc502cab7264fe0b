// Entry points of the automata add-on: init and quit of the package and of its
// commands, called by the add-on hubs.
#ifndef QORVY_ADDONS_AUTOMATA_AUTOMATA_H
#define QORVY_ADDONS_AUTOMATA_AUTOMATA_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

void Automata_init(TamrixEnv_ptr env);
void Automata_quit(TamrixEnv_ptr env);
// Registers the add-on's two commands, read_smv_automaton and
// _automata_test_hybrid.
void Automata_init_cmd(TamrixEnv_ptr env);
// Removes them in registration order, stopping at the first that fails;
// returns the result of the last removal tried.
bool Automata_quit_cmd(TamrixEnv_ptr env);

#endif
