// Strongly connected components of an automaton's nodes and the SFTS SMV
// encoding of an alternating automaton, with the command abw_print_smv_new.
#ifndef QORVY_ADDONS_SUGAR_SUGARSFTS_H
#define QORVY_ADDONS_SUGAR_SUGARSFTS_H

#include <cstdio>
#include <vector>

#include "addons/sugar/sugarAutomaton.h"

// The three classes; the caller deletes the record.
struct SugarSccClasses {
  std::vector<SugarNode *> weak_nonaccepting;  // alone, not accepting, self-loop
  std::vector<SugarNode *> weak_accepting;     // alone otherwise
  std::vector<SugarNode *> strong;             // in a component of two or more
};

// Uses every node's aux as its mark and leaves it empty.
SugarSccClasses *SugarAutomatonFindSCCs(Sugar_Automaton_ptr a);
// qL_number_id (kind 1) or qR_number_id (kind 2), in next(...) when next is
// 1; released by the caller with free.
char *SugarCreateSTFSStateVariableString(SugarNode *node, int number, int kind, int next);
// Writes the encoding (mode 1 to 5; 1 for another mode, nothing written).
// Sorts, deduplicates and absorbs a's initial terms in place.
int CreateSFTSSMVFile(Sugar_Automaton_ptr a, int number, int mode, int init_mode, int ltl, int unused, FILE *out);

int ABW_CommandPrintSMVNew(TamrixEnv_ptr env, int argc, char **argv);

#endif
