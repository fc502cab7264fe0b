// PSL formulas and SEREs to automata of the PSL automata library, and the
// subset construction the SERE conjunctions need.
#ifndef QORVY_ADDONS_SUGAR_SUGARTRANSLATE_H
#define QORVY_ADDONS_SUGAR_SUGARTRANSLATE_H

#include "addons/sugar/sugarAutomaton.h"

typedef struct node_TAG *node_ptr;

// A new automaton (released by the caller with Sugar_AutomatonFree) for the
// PSL formula, for its negation, or the finite-word automaton of a SERE; none
// for none. An operator the translators refuse prints its message on the
// error stream and leaves through the error manager (status 1).
Sugar_Automaton_ptr Sugar_TamrixAutomatonGenerate(TamrixEnv_ptr env, node_ptr psl);
Sugar_Automaton_ptr SugarTamrixAutomatonNot(TamrixEnv_ptr env, node_ptr psl);
Sugar_Automaton_ptr SugarTamrixAutomatonSere(TamrixEnv_ptr env, node_ptr sere);
// A SERE whose words with a matched prefix are those of sere (for the
// properties that read a SERE so); sere itself when nothing is shorter.
node_ptr Sugar_SereForPrefixes(TamrixEnv_ptr env, node_ptr sere);
// A SERE whose words with a part that matches are those of sere (what never
// reads); sere itself when nothing is shorter.
node_ptr Sugar_SereForNever(TamrixEnv_ptr env, node_ptr sere);
// The automaton of a SERE of runs of one Boolean or of counts of its
// occurrences, built from its lengths or counts without unrolling (what the
// translator uses for long ones); NULL for any other SERE. The caller frees it.
Sugar_Automaton_ptr Sugar_SereCountedAutomaton(TamrixEnv_ptr env, node_ptr sere);

// A nondeterministic finite-word automaton whose nodes are sets of a's nodes
// (a set accepts when all its members do). Sorts a's initial terms by id and
// changes nothing else in a; the caller owns the result. NULL when it would
// need more than max_nodes nodes.
Sugar_Automaton_ptr Sugar_AutomatonSubsetConstruction(Sugar_Automaton_ptr a, size_t max_nodes = SIZE_MAX);

#endif
