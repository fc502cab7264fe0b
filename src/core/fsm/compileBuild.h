// The model build steps that follow flattening (encoding of the variables,
// the scalar, Boolean and BDD machines) and the stage checks every command
// makes before it runs.
#ifndef QORVY_CORE_FSM_COMPILEBUILD_H
#define QORVY_CORE_FSM_COMPILEBUILD_H

#include <cstdio>

#include "core/compile/compileLayers.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;


// The Boolean and BDD encodings; "model" is committed to both, to the BDD
// encoding only when needed if bdd_model_optional is set (enumerations or
// constants). order_file may be null. Returns 0; errors are raised.
int Compile_encode_variables(TamrixEnv_ptr env, const char *order_file, bool bdd_model_optional);

// The scalar machine of the model layer's variables ("+5_sexp_fsm"), the
// Boolean machine ("+6_bool_fsm", over the layer "determ") and the BDD
// machine ("+7_bdd_fsm", partition_method -1 keeps the option). Each
// returns 0 and sets its flag; errors are raised.
int Compile_create_flat_model(TamrixEnv_ptr env);
int Compile_create_boolean_model(TamrixEnv_ptr env);
int Compile_build_model(TamrixEnv_ptr env, int partition_method);
// Called with each BDD machine Compile_build_model makes (the trace package
// registers its BDD executors there, at its init); null unregisters.
typedef struct BddFsm_TAG *BddFsm_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
void Compile_set_bdd_model_hook(void (*hook)(TamrixEnv_ptr env, BddFsm_ptr fsm, BddEnc_ptr enc));

// The stage checks: 0 when the stage was reached, else 1 with the hint
// naming the earliest missing command written to file (none when null).
int Compile_check_if_flattening_was_built(TamrixEnv_ptr env, FILE *file);
int Compile_check_if_encoding_was_built(TamrixEnv_ptr env, FILE *file);
int Compile_check_if_model_layer_is_in_bddenc(TamrixEnv_ptr env, FILE *file);
int Compile_check_if_flat_model_was_built(TamrixEnv_ptr env, FILE *file, bool forced);
int Compile_check_if_bool_model_was_built(TamrixEnv_ptr env, FILE *file, bool forced);
int Compile_check_if_model_was_built(TamrixEnv_ptr env, FILE *file, bool forced);

#endif
