// Transition labels: a Boolean expression over the model's variables held with
// its BDD, so every test is a BDD test and the expression stays printable;
// and the combinator splitting labelled targets into disjoint regions.
#ifndef QORVY_ADDONS_AUTOMATA_AUTOMATALABEL_H
#define QORVY_ADDONS_AUTOMATA_AUTOMATALABEL_H

#include "addons/automata/AutomataTypes.h"
#include "core/dd/dd.h"

// Every operation returning a label or a set returns a new one the caller
// owns; operands are never changed.
void AutomataLabel_destroy(AutomataLabel_ptr self);
void AutomataLabel_set_expr(AutomataLabel_ptr self, node_ptr expr);
node_ptr AutomataLabel_get_expr(AutomataLabel_ptr self);
AutomataLabelType AutomataLabel_get_label_type(AutomataLabel_ptr self);
bool AutomataLabel_is_sat(AutomataLabel_ptr self);
bool AutomataLabel_is_model(AutomataLabel_ptr self, node_ptr letter);
bool AutomataLabel_is_true(AutomataLabel_ptr self);
bool AutomataLabel_is_equivalent(AutomataLabel_ptr self, AutomataLabel_ptr other);
bool AutomataLabel_is_contained(AutomataLabel_ptr self, AutomataLabel_ptr other);
AutomataLabel_ptr AutomataLabel_intersection(AutomataLabel_ptr self, AutomataLabel_ptr other);
AutomataLabel_ptr AutomataLabel_union(AutomataLabel_ptr self, AutomataLabel_ptr other);
AutomataLabel_ptr AutomataLabel_complement(AutomataLabel_ptr self);
Set_t AutomataLabel_get_support(AutomataLabel_ptr self);
AutomataLabel_ptr AutomataLabel_copy(AutomataLabel_ptr self);
void AutomataLabel_print_label(AutomataLabel_ptr self, TamrixEnv_ptr env, FILE *file);

// A BDD label on the encoding, without expression yet.
AutomataBddLabel_ptr AutomataBddLabel_create(BddEnc_ptr bdd_enc);
// The label's BDD (borrowed), null before an expression is set.
bdd_ptr AutomataBddLabel_get_bdd(AutomataBddLabel_ptr self);

// Pairs (label, location) in, pairs (label, AutomataLocSet) out, as CONS
// nodes made with NodeMgr_new_node: the regions of the letter space where a
// fixed subset of the input labels holds, with those labels' targets.
AutomataLabelCombinator_ptr AutomataBddLabelCombinator_create(TamrixEnv_ptr env);
void AutomataLabelCombinator_destroy(AutomataLabelCombinator_ptr self);
Set_t AutomataLabelCombinator_combine(AutomataLabelCombinator_ptr self, Set_t labelled_targets);

#endif
