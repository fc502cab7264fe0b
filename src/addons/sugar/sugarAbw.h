// ABW files: alternating automata over infinite words as text (initial
// lines, transitions with quoted labels, accepting states), their reader and
// the command read_abw.
#ifndef QORVY_ADDONS_SUGAR_SUGARABW_H
#define QORVY_ADDONS_SUGAR_SUGARABW_H

#include <cstdio>

#include "addons/sugar/sugarAutomaton.h"

// A new automaton (the caller releases it) from the rest of the open file,
// which stays the caller's. A character no token starts with leaves through
// the error manager with "Illegal character in parsing abw"; a grammar
// violation prints "abw parser: error syntax error" and leaves the same way;
// so does a label that is not a PSL expression, after a message naming the
// file (name, when given) and the label's line.
Sugar_Automaton_ptr ABW_ReadFromFile(TamrixEnv_ptr env, FILE *file, const char *name = nullptr);

int CommandReadABW(TamrixEnv_ptr env, int argc, char **argv);

#endif
