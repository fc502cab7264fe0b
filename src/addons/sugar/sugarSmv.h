// Automata of the PSL automata library as SMV: the symbolic breakpoint
// (Miyano-Hayashi) encoding of an alternating automaton into Boolean state
// variables and shared expressions, and the two SMV module writers.
#ifndef QORVY_ADDONS_SUGAR_SUGARSMV_H
#define QORVY_ADDONS_SUGAR_SUGARSMV_H

#include <cstdio>

#include "addons/sugar/sugarAutomaton.h"

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct NodeList_TAG *NodeList_ptr;
typedef struct MasterPrinter_TAG *MasterPrinter_ptr;

// Fields as their names say; expressions are shared nodes never released by
// the record, lists are cons lists built by prepending.
struct Sugar_Automaton_SMV {
  TamrixEnv_ptr env;
  NodeList_ptr symbols;   // the symbols the labels depend on
  node_ptr L;             // L variable of every node
  node_ptr R;             // R variable of every non-accepting node
  node_ptr LR;            // every L and R variable, as declared
  node_ptr I;             // initial condition (none when no term has nodes)
  node_ptr F;             // L variables of the accepting nodes
  node_ptr Rempty;        // R is empty
  node_ptr Rempty_symbol; // the name Rempty is defined under
  node_ptr T;             // transition relation of L
  node_ptr TLR;           // transition relation of L and R
  // The choice-variable form keeps F as one conjunction, not a list, R as
  // (choice atom : number of values) pairs and LR as the L variables and
  // those pairs, each node's choice beside its L variable.
  bool choice_form = false;
};
typedef Sugar_Automaton_SMV *Sugar_Automaton_SMV_ptr;

Sugar_Automaton_SMV_ptr Sugar_Automaton_SMVCreate(TamrixEnv_ptr env);
// Releases the symbols list, the cons cells and the record; none is ignored.
void Sugar_Automaton_SMVFree(TamrixEnv_ptr env, Sugar_Automaton_SMV_ptr smv);
// Frees the encoding it holds however the scope ends.
struct SugarSmvHold {
  TamrixEnv_ptr env;
  Sugar_Automaton_SMV_ptr s = nullptr;
  ~SugarSmvHold() { Sugar_Automaton_SMVFree(env, s); }
};

// The breakpoint encoding of a (only read), or none for none. Mode 1 guards
// each R transition term by !Rempty; any other mode guards the R relation as
// a whole. Every call takes a fresh number N for the names qL_N_i, qR_N_i and
// __Rempty__N.
Sugar_Automaton_SMV_ptr Sugar_AutomatonGetSMV(SymbTable_ptr symb_table, Sugar_Automaton_ptr a, int mode);

// The same with the label symbols resolved in context (a property of a
// module instance).
Sugar_Automaton_SMV_ptr Sugar_AutomatonGetSMVInContext(SymbTable_ptr symb_table, Sugar_Automaton_ptr a, int mode,
                                                       node_ptr context);

// The choice-variable encoding: node i is the Boolean qLi, a node with two
// or more outgoing edges gets an enumerated variable _psldet_psl_k that picks
// one; I, TLR (every node), T (accepting nodes), F and Rempty as expressions.
// None for none.
Sugar_Automaton_SMV_ptr Sugar_AutomatonGetSMVD(TamrixEnv_ptr env, Sugar_Automaton_ptr a);

node_ptr build_statevariable(TamrixEnv_ptr env, int id, const char *prefix);

// "MODULE main" and a Boolean variable for each symbol of the automaton.
void Sugar_Automaton_SMVPrintMainHeader(FILE *file, MasterPrinter_ptr printer, Sugar_Automaton_SMV_ptr smv);

// The module text of the breakpoint encoding: header 1 writes "MODULE main"
// and the symbol variables; ltl 1 ends with an LTLSPEC, else with FAIRNESS.
void Sugar_Automaton_SMVPrintModule(FILE *file, MasterPrinter_ptr printer, Sugar_Automaton_SMV_ptr smv, int ltl,
                                    int header);

// The module text of a nondeterministic automaton's encoding (after
// expansion): an enumerated q over the L names, each L name a define, Buchi
// acceptance on F; ltl 1 writes it as LTLSPEC ! G F, else as FAIRNESS.
void Sugar_Automaton_SMVPrintModuleBuchi(FILE *file, MasterPrinter_ptr printer, Sugar_Automaton_SMV_ptr smv, int ltl);

// The shell command abw_psl_to_smv.
int ABW_CommandPSLToSMV(TamrixEnv_ptr env, int argc, char **argv);

#endif
