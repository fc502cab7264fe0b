// Automata of the add-on: AbstractAutomaton (locations numbered from 1, one
// initial location, an optional sink) and Automaton, the finite-word
// automaton with its regular operations, transformations, decision procedures
// and printers. Every operation returns a new automaton (released with
// Automaton_destroy) and leaves its operands unchanged; errors leave through
// the error manager of the manager's environment.
#ifndef QORVY_ADDONS_AUTOMATA_AUTOMATON_H
#define QORVY_ADDONS_AUTOMATA_AUTOMATON_H

#include <deque>

#include "addons/automata/AutomataTypes.h"

std::deque<AutomataLoc_ptr> *AbstractAutomaton_get_location_list(AbstractAutomaton_ptr self);
Set_t AbstractAutomaton_get_initial_locations(AbstractAutomaton_ptr self);
void AbstractAutomaton_add_initial_location(AbstractAutomaton_ptr self, AutomataLoc_ptr location);
int AbstractAutomaton_get_location_count(AbstractAutomaton_ptr self);
int64_t AbstractAutomaton_get_transitions_count(AbstractAutomaton_ptr self);
int AbstractAutomaton_new_location(AutomataManager_ptr manager, AbstractAutomaton_ptr self, bool accepting);
void AbstractAutomaton_print(AbstractAutomaton_ptr self, TamrixEnv_ptr env, FILE *file);
void AbstractAutomaton_print_dot(AbstractAutomaton_ptr self, TamrixEnv_ptr env, FILE *file);
void AbstractAutomaton_add_location(AbstractAutomaton_ptr self, AutomataLoc_ptr location);
uint32_t AbstractAutomaton_get_transitions_duplicate_count(AbstractAutomaton_ptr self);
AutomataLoc_ptr AbstractAutomaton_get_sink_location(AbstractAutomaton_ptr self);
// The location with that id (1..count), null when there is none.
AutomataLoc_ptr AbstractAutomaton_get_location(AbstractAutomaton_ptr self, int id);
AutomataType AbstractAutomaton_get_type(AbstractAutomaton_ptr self);

Automaton_ptr Automaton_create(void);
void Automaton_destroy(Automaton_ptr self);
AutomataLoc_ptr Automaton_get_unique_init_loc(Automaton_ptr self);
bool Automaton_is_complete(Automaton_ptr self);
// The accepting locations, a location possibly more than once (borrowed).
std::deque<AutomataLoc_ptr> *Automaton_get_accepting_list(Automaton_ptr self);
void Automaton_set_location_final(Automaton_ptr self, AutomataLoc_ptr location, bool flag);

AutomataTransition_ptr Automaton_new_transition(AutomataManager_ptr manager, Automaton_ptr self, int source_id,
                                                int target_id, node_ptr expr);

// ---- Constructions ---------------------------------------------------------
Automaton_ptr Automaton_create_empty(AutomataManager_ptr manager);
Automaton_ptr Automaton_create_empty_word(AutomataManager_ptr manager);
Automaton_ptr Automaton_create_from_expr(AutomataManager_ptr manager, node_ptr expr);
// The automaton of a SERE given as a PSL tree; unsupported operators are
// internal errors ("Unknown operator in sere").
Automaton_ptr Automaton_create_from_sere(AutomataManager_ptr manager, node_ptr sere);
Automaton_ptr Automaton_union(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr Automaton_intersection(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr Automaton_and(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr Automaton_concatenation(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr Automaton_concatenation_n_times(AutomataManager_ptr manager, Automaton_ptr a, int n);
Automaton_ptr Automaton_kleene_star(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_kleene_plus(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_fusion(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);

// ---- Transformations and decisions -----------------------------------------
Automaton_ptr Automaton_determinize(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_complement(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_reverse(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_minimize(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_nfa_reduction(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_prune(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_prune_non_accepting_paths(AutomataManager_ptr manager, Automaton_ptr a);
bool Automaton_emptyness_check(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr Automaton_difference(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
bool Automaton_containment(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
bool Automaton_equals(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
// Not provided: both report "<name> is not supported" through the error
// manager.
void Automaton_automa2sere(AutomataManager_ptr manager, Automaton_ptr a);
void Automaton_automaton2smv(AutomataManager_ptr manager, Automaton_ptr a);

// ---- Printers --------------------------------------------------------------
void Automaton_print(Automaton_ptr self, TamrixEnv_ptr env, FILE *file);
void Automaton_print_dot(Automaton_ptr self, TamrixEnv_ptr env, FILE *file);

#endif
