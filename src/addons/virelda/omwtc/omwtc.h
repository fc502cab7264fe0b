// Object-model specifications (OMWTC): classes with changeable and frozen
// attributes, declared objects and temporal constraints; their reader, the
// translation into a flat model for a bound on objects per class, the
// printers of that model and the satisfiability check by fair-path search.
#ifndef QORVY_ADDONS_VIRELDA_OMWTC_OMWTC_H
#define QORVY_ADDONS_VIRELDA_OMWTC_OMWTC_H

#include <cstdio>

#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Omwtc_TAG *Omwtc_ptr;

// ---- Reader -------------------------------------------------------------------

// The reader's globals: the caller sets omwtc_yyin and __omwtc_parser_env__
// and calls omwtc_yyparse (0 success with the tree in omwtc_parsed, 1 after
// an error, 2 when the parse stack is exhausted). Scanning errors leave
// through the error manager.
extern TamrixEnv_ptr __omwtc_parser_env__;
extern node_ptr omwtc_parsed;
extern FILE *omwtc_yyin;
int omwtc_yyparse(void);
int omwtc_yyerror(const char *msg);
int omwtc_yyerror_lined(const char *msg, int line);
typedef struct yy_buffer_state *YY_BUFFER_STATE;
YY_BUFFER_STATE omwtc_yy_scan_string(const char *text);

// Parses the stream with the scanner restarted and the line counter at 1;
// a scanning error is caught and reported as 1. *tree gets the tree (null
// on failure).
int Omwtc_parse(TamrixEnv_ptr env, FILE *stream, node_ptr *tree);

// ---- Specification ------------------------------------------------------------

// A new record over tree (not owned); release with omwtc_destroy.
Omwtc_ptr omwtc_create(TamrixEnv_ptr env, node_ptr tree);
void omwtc_destroy(Omwtc_ptr self);

// Fill the model members for a bound on objects per class (0 or less: no
// bound); 0 on success, 1 after an error message on the error stream. May
// be called again with another bound.
int omwtc_translate_with_bound(Omwtc_ptr self, int bound);
int omwtc_translate(Omwtc_ptr self);

// True when the last translation's bound cut no class.
bool omwtc_is_complete(const Omwtc_ptr self);
// The model members: CONS lists in printing order.
node_ptr omwtc_get_vars(const Omwtc_ptr self);
node_ptr omwtc_get_frozen_vars(const Omwtc_ptr self);
node_ptr omwtc_get_ivars(const Omwtc_ptr self);
node_ptr omwtc_get_var_type(const Omwtc_ptr self, node_ptr var);
node_ptr omwtc_get_defines(const Omwtc_ptr self);
node_ptr omwtc_get_trans(const Omwtc_ptr self);
node_ptr omwtc_get_ltl_specs(const Omwtc_ptr self);

// Writes the translated model in the SMV language; 0.
int omwtc_print(FILE *file, Omwtc_ptr self);
// Like omwtc_print without the LTLSPEC sections.
int omwtc_print_fsm(FILE *file, Omwtc_ptr self);
// 0 for the kinds of their tables, 1 when the core printer was used.
int omwtc_print_node(Omwtc_ptr self, FILE *file, node_ptr n);
int omwtc_print_type_node(Omwtc_ptr self, FILE *file, node_ptr type);

// ---- Check and command --------------------------------------------------------

// The fair-path search with growing bounds on objects per class; 0 when it
// ran to its end (witness or not), 1 when a translation or the search failed.
int omwtc_check_satisfiability_incr(TamrixEnv_ptr env, node_ptr tree, int k, bool exact);

// One search without bound on objects and without the model file; 0, or 1
// when the translation or the search failed.
int omwtc_check_satisfiability(TamrixEnv_ptr env, node_ptr tree, int k, bool exact);

// Test seam: replaces the solver call of the search by the hook's answer
// (1 sat, 0 unsat, anything else unknown); null restores the solver.
typedef int (*OmwtcSolveHook)(void);
void omwtc_set_solve_hook(OmwtcSolveHook hook);

// Registers the walkers of the OMWTC kinds (the normaliser) and removes them.
void Omwtc_Init(TamrixEnv_ptr env);
void Omwtc_Quit(TamrixEnv_ptr env);

// The handler of check_omwtcspec.
int Virelda_Cmd_check_omwtcspec(TamrixEnv_ptr env, int argc, char **argv);

#endif
