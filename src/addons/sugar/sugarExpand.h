// Alternating automata to nondeterministic Buchi automata by the breakpoint
// construction, determinisation by subset construction over the expansion,
// completion with an accepting sink and the finite-word complement.
#ifndef QORVY_ADDONS_SUGAR_SUGAREXPAND_H
#define QORVY_ADDONS_SUGAR_SUGAREXPAND_H

#include <string>
#include <vector>

#include "addons/sugar/sugarAutomaton.h"

// A new automaton whose every edge has one target and whose initial terms
// have one node each; a run accepts when its obligation set empties
// infinitely often. The input keeps its graph (aux of its nodes left none).
// When names is given it receives each state's name by id (NODE_3_|_1_5:
// obligations, then the others).
Sugar_Automaton_ptr Sugar_AutomatonExpand(Sugar_Automaton_ptr a,
                                          std::vector<std::string> *names = nullptr);
// The reachable sets of a's expansion states, edges leaving one set under
// disjoint labels; a set accepts when a member does. names as above
// (NODE_0_4: the expansion states of the set).
Sugar_Automaton_ptr Sugar_AutomatonDeterministic(Sugar_Automaton_ptr a,
                                                 std::vector<std::string> *names = nullptr);
// Completes a in place with an accepting sink; returns a.
Sugar_Automaton_ptr SugarAutomatonImply(Sugar_Automaton_ptr a);
// Complement over finite words of a's determinisation; a new automaton.
Sugar_Automaton_ptr SugarAutomatonNegate(Sugar_Automaton_ptr a);

// 1 when node is listed in a's accepting array.
int SugarAutomatonLocIsAccepting(Sugar_Automaton_ptr a, const SugarNode *node);
// Mixed-radix increment, digit 0 first; 1 when it wrapped (or has no digits).
int counter_array_incr(int *counters, const int *bounds, int digits);

#endif
