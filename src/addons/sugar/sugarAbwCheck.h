// Checks of the model against an automaton read from an ABW file, by
// bounded model checking over its breakpoint encoding, and its SMV text.
#ifndef QORVY_ADDONS_SUGAR_SUGARABWCHECK_H
#define QORVY_ADDONS_SUGAR_SUGARABWCHECK_H

#include <cstdio>

#include "addons/sugar/sugarSmv.h"

// The layer "ABW translation vars" of the automaton's variables in the
// symbol table of the model's Boolean-expression machine, committed to the
// Boolean, BE and BDD encodings; the purge removes it wherever it occurs.
void ABWBmcDeclareABWVariables(TamrixEnv_ptr env, Sugar_Automaton_SMV_ptr smv);
void ABWBmcPurgeABWVariables(TamrixEnv_ptr env);

// 0 when the search ran, 1 when the file does not parse or no SAT solver is
// available. A satisfiable bound registers its trace when counter_examples
// is set.
int ABW_BmcGenSolvePsl(TamrixEnv_ptr env, FILE *file, int k, int l, int must_inc_length, int must_solve,
                       int dump_type, int negate, const char *dump_name, const char *file_name = nullptr);
// The framework's incremental checker on !G F Rempty over the product.
// file_name, when given, is named in the reader's messages.
int ABW_BmcGenSolveSBMC(TamrixEnv_ptr env, FILE *file, int k, int virtual_unrolling, int completeness_check,
                        int standard_interface, const char *file_name = nullptr);

int ABW_CommandCheckPSLSpecBmc(TamrixEnv_ptr env, int argc, char **argv);
int ABWBmc_CommandHJLZigzagInc(TamrixEnv_ptr env, int argc, char **argv);
int ABW_CommandPrintSMV(TamrixEnv_ptr env, int argc, char **argv);
int ABW_CommandGetVISNBW(TamrixEnv_ptr env, int argc, char **argv);

#endif
