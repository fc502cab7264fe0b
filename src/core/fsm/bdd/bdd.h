// The names of the BDD algorithms of fair-path emptiness (option
// oreg_justice_emptiness_bdd_algorithm) and the options forward
// Emerson-Lei needs, checked, saved, set and restored.
#ifndef QORVY_CORE_FSM_BDD_BDD_H
#define QORVY_CORE_FSM_BDD_BDD_H

#include <cstdio>

#include "core/fsm/fsm.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// 0 or 1 for an exact match of "EL_bwd" or "EL_fwd", -1 otherwise.
int Bdd_BddOregJusticeEmptinessBddAlgorithmType_from_string(const char *name);
// "The available algorithms are: " and each name followed by a blank.
void Bdd_print_available_BddOregJusticeEmptinessBddAlgorithms(FILE *file);

// Bits of the options forward Emerson-Lei needs.
#define BDD_ELFWD_OPT_FORWARD_SEARCH 1
#define BDD_ELFWD_OPT_LTL_TABLEAU_FORWARD_SEARCH 2
#define BDD_ELFWD_OPT_USE_REACHABLE_STATES 4
#define BDD_ELFWD_OPT_COUNTER_EXAMPLES 8
#define BDD_ELFWD_OPT_ALL 15

// The saved values of the four options, in the order of the bits.
typedef struct Bdd_elfwd_SavedOptions_TAG {
  bool forward_search;
  bool ltl_tableau_forward_search;
  bool use_reachable_states;
  bool counter_examples;
} Bdd_elfwd_SavedOptions;
typedef Bdd_elfwd_SavedOptions *Bdd_elfwd_SavedOptions_ptr;

// Whether the selected options have the values forward Emerson-Lei needs
// (the first three on, counter_examples off); each one that has not is
// named on the error stream when print is set.
bool Bdd_elfwd_check_options(TamrixEnv_ptr env, int which_options, bool print);
// Checks (printing only above verbose level 0), saves and sets the
// selected options; the saved values go to Bdd_elfwd_restore_options.
Bdd_elfwd_SavedOptions_ptr Bdd_elfwd_check_set_and_save_options(TamrixEnv_ptr env, int which_options);
// The selected options get their saved values back; frees the record.
void Bdd_elfwd_restore_options(TamrixEnv_ptr env, int which_options, Bdd_elfwd_SavedOptions_ptr saved);

#endif /* QORVY_CORE_FSM_BDD_BDD_H */
