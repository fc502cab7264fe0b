// Finite automata read from SMV models written in the automaton style, and
// the command read_smv_automaton.
#ifndef QORVY_ADDONS_AUTOMATA_AUTOMATASMVBUILDER_H
#define QORVY_ADDONS_AUTOMATA_AUTOMATASMVBUILDER_H

#include "addons/automata/AutomataTypes.h"

typedef struct FlatHierarchy_TAG *FlatHierarchy_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;

// A new automaton (Automaton_destroy) built under manager's options from the
// flat model; a model that breaks the conventions is an internal error
// through the error manager, with nothing left allocated.
Automaton_ptr automata_builder_build_from_smv(AutomataManager_ptr manager, FlatHierarchy_ptr hierarchy,
                                              SymbTable_ptr st);

int CommandAutomataReadSmvAutomaton(TamrixEnv_ptr env, int argc, char **argv);

#endif
