// The options every construction of the automata add-on receives, the rule
// choosing between enumerating letters and enumerating transitions, the label
// factories and the library's error reports.
#ifndef QORVY_ADDONS_AUTOMATA_AUTOMATAMANAGER_H
#define QORVY_ADDONS_AUTOMATA_AUTOMATAMANAGER_H

#include "addons/automata/AutomataTypes.h"

// A manager with the defaults; the encodings are those the environment has
// now (none when the model is not encoded yet). Released with _destroy.
AutomataManager_ptr AutomataManager_create(TamrixEnv_ptr env);
void AutomataManager_destroy(AutomataManager_ptr self);
TamrixEnv_ptr AutomataManager_get_environment(AutomataManager_ptr self);
BoolEnc_ptr AutomataManager_get_bool_enc(AutomataManager_ptr self);
BddEnc_ptr AutomataManager_get_bdd_enc(AutomataManager_ptr self);

AutomataAlgoType AutomataManager_get_algorithm_type(AutomataManager_ptr self);
void AutomataManager_set_algorithm_type(AutomataManager_ptr self, AutomataAlgoType type);
AutomataLabelType AutomataManager_get_label_type(AutomataManager_ptr self);
void AutomataManager_set_label_type(AutomataManager_ptr self, AutomataLabelType type);
AutomataReductionAlgoType AutomataManager_get_reduction_algo_type(AutomataManager_ptr self);
void AutomataManager_set_reduction_algo_type(AutomataManager_ptr self, AutomataReductionAlgoType type);
bool AutomataManager_is_keep_automaton_type(AutomataManager_ptr self);
void AutomataManager_set_keep_automaton_type(AutomataManager_ptr self, int value);
bool AutomataManager_is_keep_complete(AutomataManager_ptr self);
void AutomataManager_set_keep_complete(AutomataManager_ptr self, int value);
bool AutomataManager_is_keep_support_set_in_location(AutomataManager_ptr self);
void AutomataManager_set_keep_support_set_in_location(AutomataManager_ptr self, int value);
bool AutomataManager_is_use_length_abstraction(AutomataManager_ptr self);
void AutomataManager_set_use_length_abstraction(AutomataManager_ptr self, int value);
bool AutomataManager_is_minimize_automaton(AutomataManager_ptr self);
void AutomataManager_set_minimize_automaton(AutomataManager_ptr self, int value);
bool AutomataManager_is_use_sim_reduction(AutomataManager_ptr self);
void AutomataManager_set_use_sim_reduction(AutomataManager_ptr self, int value);
// The 2^k letters over the k variables of support, the first variable
// varying fastest; a new set of expressions (release with Set_ReleaseSet).
Set_t AutomataManager_get_alphabet(AutomataManager_ptr self, Set_t support);

// ---- Choice between the alphabet (0) and the transitions (1) ---------------
AutomataAlgoChooser_ptr AutomataAlgoChooser_create(void);
void AutomataAlgoChooser_destroy(AutomataAlgoChooser_ptr self);
void AutomataAlgoChooser_set_permanent_location(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                                AutomataLoc_ptr location);
int AutomataAlgoChooser_choose_from_trans(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                          AutomataTransition_ptr transition);
int AutomataAlgoChooser_choose_from_location_set(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                                 AutomataLocSet_ptr set);
int AutomataAlgoChooser_choose_from_location_couple(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                                    AutomataLoc_ptr first, AutomataLoc_ptr second);
// The support of the last choice (borrowed), or null when none was computed.
Set_t AutomataAlgoChooser_get_last_support(AutomataAlgoChooser_ptr self);
bool AutomataAlgoChooser_has_last_support(AutomataAlgoChooser_ptr self);

// ---- Factories -------------------------------------------------------------
// New labels and combinators of the given type (owned by the caller); an
// unknown type is reported through the encoding's error manager.
AutomataLabel_ptr automata_create_label(AutomataLabelType type, BddEnc_ptr bdd_enc);
AutomataLabel_ptr automata_create_label_from_expr(AutomataLabelType type, BddEnc_ptr bdd_enc, node_ptr expr);
AutomataLabelCombinator_ptr automata_create_combinator(AutomataLabelType type, BddEnc_ptr bdd_enc);

// ---- Error reports: internal errors that leave through the error manager ----
[[noreturn]] void automata_error_unknown_sere_operator(ErrorMgr_ptr errmgr, int op);
[[noreturn]] void automata_error_unknown_reduction_algo_type(ErrorMgr_ptr errmgr, int value);
[[noreturn]] void automata_error_unknown_algorithm_type(ErrorMgr_ptr errmgr, int value);
[[noreturn]] void automata_error_wrong_label_type(ErrorMgr_ptr errmgr, int old_type, int new_type);
[[noreturn]] void automata_error_unknown_label_type(ErrorMgr_ptr errmgr, int value);
// The operation is not provided: an ordinary error naming it.
[[noreturn]] void automata_error_not_supported(ErrorMgr_ptr errmgr, const char *operation);

#endif
