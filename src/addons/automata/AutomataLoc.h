// Locations (owning their outgoing transitions), transitions (owning their
// labels) and the small containers the constructions work with: maps from
// locations, pairs and sets of locations, product triples, location sets,
// predecessor lists and the simulation relation of the NFA reduction.
#ifndef QORVY_ADDONS_AUTOMATA_AUTOMATALOC_H
#define QORVY_ADDONS_AUTOMATA_AUTOMATALOC_H

#include <deque>
#include <vector>

#include "addons/automata/AutomataTypes.h"

AutomataLoc_ptr AutomataLoc_create(AutomataLabelType label_type, bool keep_support);
AutomataLoc_ptr AutomataLoc_create_from_manager(AutomataManager_ptr manager);
// A new location without transitions (id -1), accepting when copy_final is set
// and the location is accepting.
AutomataLoc_ptr AutomataLoc_copy(AutomataLoc_ptr self, bool copy_final, AutomataLabelType label_type,
                                 bool keep_support);
void AutomataLoc_destroy(AutomataLoc_ptr self);
int AutomataLoc_get_id(AutomataLoc_ptr self);
void AutomataLoc_set_id(AutomataLoc_ptr self, int id);
bool AutomataLoc_is_final(AutomataLoc_ptr self);
void AutomataLoc_set_final(AutomataLoc_ptr self, bool flag);
AutomataType AutomataLoc_get_type(AutomataLoc_ptr self);
void AutomataLoc_set_type(AutomataLoc_ptr self, AutomataType type);
bool AutomataLoc_is_complete(AutomataLoc_ptr self);
void AutomataLoc_set_is_complete(AutomataLoc_ptr self, bool flag);
AutomataLabelType AutomataLoc_get_label_type(AutomataLoc_ptr self);
int AutomataLoc_get_transitions_count(AutomataLoc_ptr self);
// The outgoing transitions, the most recently added first (borrowed).
std::deque<AutomataTransition_ptr> *AutomataLoc_get_transitions(AutomataLoc_ptr self);
// Takes the label; a label of another type than the location's is refused
// through the error manager (nothing added).
AutomataTransition_ptr AutomataLoc_create_transition(AutomataLoc_ptr self, AutomataLoc_ptr end,
                                                     AutomataLabel_ptr label, ErrorMgr_ptr errmgr);
// The union of the supports of the outgoing labels, owned by the location.
Set_t AutomataLoc_get_support_set(AutomataLoc_ptr self);
int AutomataLoc_update_type(AutomataLoc_ptr self);
void AutomataLoc_merge_duplicates(AutomataLoc_ptr self);
bool AutomataLoc_update_is_complete(AutomataLoc_ptr self, AutomataLoc_ptr sink, BddEnc_ptr bdd_enc);
void AutomataLoc_print(AutomataLoc_ptr self, TamrixEnv_ptr env, FILE *file);
void AutomataLoc_print_dot(AutomataLoc_ptr self, TamrixEnv_ptr env, FILE *file);

AutomataNamedLoc_ptr AutomataNamedLoc_create(AutomataLabelType label_type, bool keep_support);
const char *AutomataNamedLoc_get_name(AutomataNamedLoc_ptr self);
void AutomataNamedLoc_set_name(AutomataNamedLoc_ptr self, const char *name);

AutomataTransition_ptr AutomataTransition_create(void);
AutomataTransition_ptr AutomataTransition_create_from_location_label(AutomataLoc_ptr end, AutomataLabel_ptr label);
void AutomataTransition_destroy(AutomataTransition_ptr self);
AutomataLoc_ptr AutomataTransition_get_end_location(AutomataTransition_ptr self);
void AutomataTransition_set_end_location(AutomataTransition_ptr self, AutomataLoc_ptr end);
AutomataLabel_ptr AutomataTransition_get_label(AutomataTransition_ptr self);
void AutomataTransition_set_label(AutomataTransition_ptr self, AutomataLabel_ptr label);

AutomataLocHash_ptr AutomataLocHash_create(void);
void AutomataLocHash_destroy(AutomataLocHash_ptr self);
AutomataLoc_ptr AutomataLocHash_find(AutomataLocHash_ptr self, AutomataLoc_ptr key);
bool AutomataLocHash_has_key(AutomataLocHash_ptr self, AutomataLoc_ptr key);
void AutomataLocHash_insert(AutomataLocHash_ptr self, AutomataLoc_ptr key, AutomataLoc_ptr value);

// Keyed by the ids of the two locations.
AutomataLocCoupleHash_ptr AutomataLocCoupleHash_create(TamrixEnv_ptr env);
void AutomataLocCoupleHash_destroy(AutomataLocCoupleHash_ptr self);
void *AutomataLocCoupleHash_find(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr a, AutomataLoc_ptr b);
void AutomataLocCoupleHash_insert(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr a, AutomataLoc_ptr b, void *value);

AutomataLocTriple_ptr AutomataLocTriple_create_from_locations(AutomataLoc_ptr first, AutomataLoc_ptr second,
                                                              AutomataLoc_ptr third);
void AutomataLocTriple_destroy(AutomataLocTriple_ptr self);
AutomataLoc_ptr AutomataLocTriple_get_first(AutomataLocTriple_ptr self);
AutomataLoc_ptr AutomataLocTriple_get_second(AutomataLocTriple_ptr self);
AutomataLoc_ptr AutomataLocTriple_get_third(AutomataLocTriple_ptr self);

AutomataLocSet_ptr AutomataLocSet_create(TamrixEnv_ptr env);
AutomataLocSet_ptr AutomataLocSet_copy(AutomataLocSet_ptr self);
void AutomataLocSet_destroy(AutomataLocSet_ptr self);
void AutomataLocSet_add_element(AutomataLocSet_ptr self, AutomataLoc_ptr location);
bool AutomataLocSet_is_member_from_id(AutomataLocSet_ptr self, int id);
bool AutomataLocSet_is_member_from_id_node(AutomataLocSet_ptr self, node_ptr number);
bool AutomataLocSet_is_empty(AutomataLocSet_ptr self);
int AutomataLocSet_get_size(AutomataLocSet_ptr self);
// Members in order of addition: index 0 .. size - 1.
AutomataLoc_ptr AutomataLocSet_get_member(AutomataLocSet_ptr self, int index);
int AutomataLocSet_get_max_id(AutomataLocSet_ptr self);

// Declares a key variable of range 0..n in the layer
// "__AUTOMATA_LOC_HASH_LAYER__" of the encoding's symbol table; destroy
// removes the variable again, and the layer with its last variable, so the
// symbol table does not grow with the number of hashes made.
AutomataLocSetHash_ptr AutomataLocSetHash_create(BoolEnc_ptr bool_enc, int n);
void AutomataLocSetHash_destroy(AutomataLocSetHash_ptr self);
AutomataLoc_ptr AutomataLocSetHash_find(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set);
void AutomataLocSetHash_insert(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set, AutomataLoc_ptr location);
// The shared key node of the set (NUMBER 0 for the empty set).
node_ptr AutomataLocSetHash_get_key(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set);

AutomataPredecessorsList_ptr AutomataPredecessorsList_create(int count);
void AutomataPredecessorsList_destroy(AutomataPredecessorsList_ptr self);
std::vector<AutomataLoc_ptr> *AutomataPredecessorsList_get_predecessor(AutomataPredecessorsList_ptr self,
                                                                       AutomataLoc_ptr location);
void AutomataPredecessorsList_insert(AutomataPredecessorsList_ptr self, AutomataLoc_ptr location,
                                     AutomataLoc_ptr predecessor);

AutomataSimRel_ptr AutomataSimRel_create(int count);
void AutomataSimRel_destroy(AutomataSimRel_ptr self);
void AutomataSimRel_insert(AutomataSimRel_ptr self, AutomataLoc_ptr x, AutomataLoc_ptr y);
bool AutomataSimRel_has_key(AutomataSimRel_ptr self, AutomataLoc_ptr x, AutomataLoc_ptr y);
void AutomataSimRel_insert_bisimilar_list(AutomataSimRel_ptr self, const std::vector<AutomataLoc_ptr> &list,
                                          AutomataLoc_ptr rep);
AutomataLoc_ptr AutomataSimRel_get_representative(AutomataSimRel_ptr self, AutomataLoc_ptr location);
// The representatives by id, each once (a new vector).
std::vector<AutomataLoc_ptr> AutomataSimRel_get_all_rep(AutomataSimRel_ptr self);

#endif
