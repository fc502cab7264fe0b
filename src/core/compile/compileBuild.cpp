// Encoding of the variables and the stage checks of the model build.
#include "core/compile/compileBuild.h"

#include "core/cinit/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/enc.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"

namespace {

// Encodes the model layer's variables and answers whether a build stage has been reached. The
// checks read the flags of the shared record cmps, which Compile_encode_variables raises for its
// own stage. They build on one another: a check that finds its stage missing asks about the
// encoding, and that one about the flattening, so the user is told of the earliest missing step. A
// check returns 0 to go on and 1 to stop.
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

// Returns 1 so that a check can print its hint and fail in one statement. A null file makes the
// check silent without changing its answer.
int fail_with(FILE *file, const char *message)
{
  if (file != nullptr) std::fputs(message, file);
  return 1;
}

// A machine whose package is not part of this build yet: the command
// fails with a clear error instead of pretending it was built.
[[noreturn]] void unavailable(TamrixEnv_ptr env, const char *what)
{
  StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                        "Error: %s is not available in this version\n", what);
  ErrorMgr_tamrix_exit(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), 1);
}

}  // namespace

int Compile_create_flat_model(TamrixEnv_ptr env) { unavailable(env, "the scalar machine"); }

int Compile_create_boolean_model(TamrixEnv_ptr env) { unavailable(env, "the Boolean machine"); }

int Compile_build_model(TamrixEnv_ptr env, int partition_method)
{
  // A method of -1 keeps the partition method already set in the options.
  if (partition_method != -1) set_partition_method(opts_of(env), partition_method);
  unavailable(env, "the BDD machine");
}

int Compile_encode_variables(TamrixEnv_ptr env, const char *order_file, bool bdd_model_optional)
{
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  Enc_init_bool_encoding(env);
  // The Boolean encoder receives the model layer before the BDD encoding is set up.
  BaseEnc_commit_layer(BASE_ENC(TamrixEnv_get_value(env, ENV_BOOL_ENCODER)), MODEL_LAYER_NAME);
  Enc_init_bdd_encoding(env, order_file);
  SymbLayer_ptr model = SymbTable_get_layer(st, MODEL_LAYER_NAME);
  // Even when the caller can do without BDD variables, the layer is committed if the table has
  // enumerative variables or the layer has constants. With bdd_model_optional set, a model of
  // plain Booleans without constants skips the commit, and
  // Compile_check_if_model_layer_is_in_bddenc then answers 1.
  const bool needed = SymbTable_contains_enum_variables(st) ||
                      (model != nullptr && SymbLayer_get_constants_num(model) > 0);
  if (!bdd_model_optional || needed)
    BaseEnc_commit_layer(BASE_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)), MODEL_LAYER_NAME);
  // Raised last, so the stage does not count as done while the encoders are still being set up. It
  // is raised even when the BDD commit was skipped.
  cmp_struct_set_encode_variables(cmps);
  return 0;
}

int Compile_check_if_flattening_was_built(TamrixEnv_ptr, FILE *file)
{
  // Two hints are possible: with a model read, the missing step is flattening; without one, it is
  // reading the model.
  if (cmp_struct_get_flatten_hrc(cmps)) return 0;
  if (cmp_struct_get_read_model(cmps))
    return fail_with(file, "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
  return fail_with(file, "A model must be read before. Use the \"read_model\" command.\n");
}

int Compile_check_if_encoding_was_built(TamrixEnv_ptr env, FILE *file)
{
  if (cmp_struct_get_encode_variables(cmps)) return 0;
  if (Compile_check_if_flattening_was_built(env, file) != 0) return 1;
  return fail_with(file, "The variables must be built before. Use the \"encode_variables\" command.\n");
}

int Compile_check_if_model_layer_is_in_bddenc(TamrixEnv_ptr env, FILE *file)
{
  if (Compile_check_if_encoding_was_built(env, file) != 0) return 1;
  BaseEnc_ptr bdd_enc = BASE_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  // The encoding flag alone does not tell whether BDD variables exist, so the encoder itself is
  // asked for the layer.
  if (bdd_enc != nullptr && BaseEnc_layer_occurs(bdd_enc, MODEL_LAYER_NAME)) return 0;
  return fail_with(file, "The \"encode_variable\" must be called without the \"-n\" option to construct the BDD "
                         "variables.\n");
}

int Compile_check_if_flat_model_was_built(TamrixEnv_ptr env, FILE *file, bool forced)
{
  if (cmp_struct_get_build_flat_model(cmps)) return 0;
  // With cone of influence on, a missing machine is no failure unless the caller forces the
  // question.
  if (opt_cone_of_influence(opts_of(env)) && !forced) return 0;
  if (Compile_check_if_flattening_was_built(env, file) != 0) return 1;
  return fail_with(file, "The flat model must be built before (Use the command \"build_flat_model\")\n");
}

int Compile_check_if_bool_model_was_built(TamrixEnv_ptr env, FILE *file, bool forced)
{
  if (cmp_struct_get_build_bool_model(cmps)) return 0;
  const bool coi = opt_cone_of_influence(opts_of(env));
  // Cone of influence excuses the missing Boolean machine only once the variables are encoded;
  // before that the encoding check below supplies the hint.
  if (cmp_struct_get_encode_variables(cmps) && coi && !forced) return 0;
  if (Compile_check_if_encoding_was_built(env, file) != 0) return 1;
  if (file != nullptr) {
    std::fputs("The boolean model must be built before.\n", file);
    std::fputs(coi && forced ? "(Use the command \"build_boolean_model -f\" as Cone Of Influence is enabled.)\n"
                             : "(Use the command \"build_boolean_model\")\n",
               file);
  }
  return 1;
}

int Compile_check_if_model_was_built(TamrixEnv_ptr env, FILE *file, bool forced)
{
  if (cmp_struct_get_build_model(cmps)) return 0;
  // Asked ahead of the cone of influence exemption, so a caller that gets 0 here has encoded
  // variables even if the machine itself was not built.
  if (Compile_check_if_encoding_was_built(env, file) != 0) return 1;
  const bool coi = opt_cone_of_influence(opts_of(env));
  if (coi && !forced) return 0;
  if (coi)
    return fail_with(file, "Model construction was delayed due to the use of Cone Of Influence.\n"
                           "Use the command \"build_model -f\" to force the model construction.\n");
  return fail_with(file, "A model must be built before. Use the \"build_model\" command.\n");
}
