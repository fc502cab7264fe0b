// The building blocks shared by the constructions and transformations of
// the automata add-on (creation flags, images of locations, copies of
// transitions and reachable parts, sinks, completion, type bookkeeping).
#ifndef QORVY_ADDONS_AUTOMATA_AUTOMATON_BLOCKS_H
#define QORVY_ADDONS_AUTOMATA_AUTOMATON_BLOCKS_H

#include <vector>

#include "addons/automata/AutomataTypes.h"

// Declares the shared steps with which the automaton operations build a result automaton a out of
// a source automaton s. The location hash h is passed from call to call and ties locations of s to
// their images in a, so one hash has to serve a whole copy and must not be reused for another
// result.
void automaton_install_operations(Automaton_ptr a);
void automaton_init_type_complete(AutomataManager_ptr manager, Automaton_ptr a);
AutomataLoc_ptr automaton_new_loc_like(Automaton_ptr a, AutomataLoc_ptr model, bool copy_final);
AutomataLoc_ptr automaton_hash_find_or_create_loc(Automaton_ptr a, AutomataLocHash_ptr h, Automaton_ptr s,
                                                  AutomataLoc_ptr loc);
// The work vector is the caller's own and is taken by reference, so the call can leave locations
// in it that the caller still has to process.
AutomataTransition_ptr automaton_copy_transition_to_loc(Automaton_ptr a, AutomataLoc_ptr from, Automaton_ptr s,
                                                        AutomataTransition_ptr t, AutomataLocHash_ptr h,
                                                        std::vector<AutomataLoc_ptr> &work, ErrorMgr_ptr errmgr);
void automaton_copy_reachable_from_loc(Automaton_ptr a, AutomataLocHash_ptr h, Automaton_ptr s, AutomataLoc_ptr loc,
                                       ErrorMgr_ptr errmgr);
void automaton_copy_from_initial_loc(Automaton_ptr a, Automaton_ptr s, AutomataLocHash_ptr h,
                                     bool skip_initial_transitions, ErrorMgr_ptr errmgr);
AutomataLoc_ptr automaton_create_sink_loc(Automaton_ptr a, AutomataManager_ptr manager);
void automaton_update_complete(Automaton_ptr a, AutomataManager_ptr manager, AutomataLoc_ptr loc);
void automaton_update_type(Automaton_ptr a, AutomataManager_ptr manager, AutomataLoc_ptr loc);
void automaton_set_binary_flags(AutomataManager_ptr manager, Automaton_ptr r, Automaton_ptr a, Automaton_ptr b);

#endif
