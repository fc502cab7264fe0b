// ERC and URLO string formulas: their reader, fragment checks, the encoding of
// ERC formulas as an SMV model with a PSL property, and the commands
// check_ercspec and check_urlospec.
#ifndef QORVY_ADDONS_VIRELDA_ERC_H
#define QORVY_ADDONS_VIRELDA_ERC_H

#include <cstdio>

#include "core/node/node.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

/* Reads one formula from a file or a string. 0 and the formula in *result on
   success; non-zero after the syntax error was reported (*result NULL). */
int Erc_parse_file(TamrixEnv_ptr env, FILE *stream, node_ptr *result);
int Erc_parse_string(TamrixEnv_ptr env, const char *text, node_ptr *result);

typedef struct Erc_TAG *Erc_ptr;
Erc_ptr Erc_create(void);
void Erc_destroy(Erc_ptr self);
void Erc_set_formula(Erc_ptr self, node_ptr formula);
node_ptr Erc_get_erc_formula(Erc_ptr self);
void Erc_set_preprocess(Erc_ptr self, int flag);
int Erc_get_preprocess(Erc_ptr self);

/* 1 when the formula lies in the ERC fragment, 0 when not. */
int Erc_check_syntax(TamrixEnv_ptr env, Erc_ptr self);
/* Writes the SMV module of the formula (the variables' characters and end
   markers, and the PSL property false exactly when the formula is
   satisfiable). 0 on success; 1 after an error was printed. */
int Erc_print_smv(TamrixEnv_ptr env, Erc_ptr self, FILE *file);
/* Writes the module into a temporary file and checks it in this
   environment (which must hold no model yet). 0 when the script ran; 1 after
   a failure was reported. *satisfiable (may be NULL) is set to 1 when a
   witness was found within the bound of the option bmc_length. */
int Erc_check_satisfiability(TamrixEnv_ptr env, Erc_ptr self, int *satisfiable);

typedef struct Urlo_TAG *Urlo_ptr;
Urlo_ptr Urlo_create(void);
void Urlo_destroy(Urlo_ptr self);
void Urlo_set_formula(Urlo_ptr self, node_ptr formula);
node_ptr Urlo_get_urlo_formula(Urlo_ptr self);
node_ptr Urlo_get_cl_formula(Urlo_ptr self);
node_ptr Urlo_get_erc_formula(Urlo_ptr self);
int Urlo_check_syntax(Urlo_ptr self);
/* -1 when the formula has no ERC translation; else as
   Erc_check_satisfiability (1 failure, 0 the check ran). */
int Urlo_check_satisfiability(TamrixEnv_ptr env, Urlo_ptr self, int *satisfiable);

/* A new name "__virelda_var_N" from a process-wide counter; the caller frees it. */
char *Virelda_Utils_new_var_name(void);

void Erc_Cmd_init(TamrixEnv_ptr env);
void Erc_Cmd_quit(TamrixEnv_ptr env);

#endif
