// The add-on's registry options and the build state of the SMT model.
#ifndef QORVY_ADDONS_ZOLVANE_ZOLVANEOPTS_H
#define QORVY_ADDONS_ZOLVANE_ZOLVANEOPTS_H

#include <stdio.h>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct OptsHandler_TAG *OptsHandler_ptr;

// Registers "zolv_native_word_support", "zolv_dump_format",
// "__zolv_options_initialized__" and "zolv_dump_frac_as_float" once, then
// the bounded model checking options.
void Zolvane_init_opt(TamrixEnv_ptr env);

bool opt_zolv_native_word_support(OptsHandler_ptr opts);
void set_zolv_native_word_support(OptsHandler_ptr opts);
void unset_zolv_native_word_support(OptsHandler_ptr opts);
bool opt_zolv_dump_frac_as_float(OptsHandler_ptr opts);
void set_zolv_dump_frac_as_float(OptsHandler_ptr opts);
void unset_zolv_dump_frac_as_float(OptsHandler_ptr opts);
// 1 "zolvane", 2 "smtlib".
int get_zolv_dump_format(OptsHandler_ptr opts);
// Any other code is an internal error of the error manager.
void set_zolv_dump_format(TamrixEnv_ptr env, int format);
void reset_zolv_dump_format(OptsHandler_ptr opts);

// 0 when the SMT model is built; otherwise 1, after the hint on file when
// one is given.
int Zolvane_check_if_model_was_built(TamrixEnv_ptr env, FILE *file);
void zolvane_reset_model_built(TamrixEnv_ptr env);
// Builds the global encoder and marks the model built; 0.
int Zolvane_compile_encode_variables(TamrixEnv_ptr env);

#endif
