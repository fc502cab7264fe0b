// The automaton of a PSL property printed as text: abw_psl_to_aut (the
// compact form) and abw_psl_to_waba (the aba form).
#ifndef QORVY_ADDONS_SUGAR_SUGARAUTPRINT_H
#define QORVY_ADDONS_SUGAR_SUGARAUTPRINT_H

#include <cstdio>

#include "addons/sugar/sugarAutomaton.h"

// Writes the aba form of a (only read) to file; nothing for none.
void Sugar_AutomatonTamrixPrintWABA(TamrixEnv_ptr env, FILE *file, Sugar_Automaton_ptr a);

int ABW_CommandPSLToAut(TamrixEnv_ptr env, int argc, char **argv);
int ABW_CommandPSLToWABA(TamrixEnv_ptr env, int argc, char **argv);

#endif
