// Encoding of the variables and the stage checks of the model build.
#include "core/fsm/compileBuild.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/enc.h"
#include "core/dd/dd.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"

namespace {

// Runs the steps of the model build and answers whether a step has been done. Each build function
// fetches its inputs from the environment, stores its result there and sets its flag in cmps near
// the end, so a step that throws earlier is not marked as done. The Boolean and BDD machines need
// the scalar machine and the BDD encoding; the BDD build creates the scalar machine itself when it
// is absent. The check functions return 0 when a command may go on and 1 after a message naming
// the command to give; under cone of influence, 0 can also mean that the model is not built yet.
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

// A null file makes a check silent. The fixed result 1 lets the callers report and fail in one
// statement.
int fail_with(FILE *file, const char *message)
{
  if (file != nullptr) std::fputs(message, file);
  return 1;
}

Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }

bool verbose(TamrixEnv_ptr env) { return opt_verbose_level_gt(opts_of(env), 1); }

}  // namespace

int Compile_create_flat_model(TamrixEnv_ptr env)
{
  if (verbose(env)) Logger_log(logger_of(env), "\nCreating the scalar FSM...\n");
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  SymbLayer_ptr model = SymbTable_get_layer(st, MODEL_LAYER_NAME);
  SymbLayerIterator iter;
  SymbLayer_gen_iter(model, &iter, STT_VAR);
  Set_t vars = SymbLayer_iter_to_set(model, iter);
  FsmBuilder_ptr builder = FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER));
  FlatHierarchy_ptr hierarchy = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  SexpFsm_ptr fsm = nullptr;
  // The set belongs to this function and is released on both paths. The exception is passed on
  // before the environment entry and the stage flag are touched.
  try {
    fsm = FsmBuilder_create_scalar_sexp_fsm(builder, hierarchy, vars);
  } catch (...) {
    Set_ReleaseSet(vars);
    throw;
  }
  Set_ReleaseSet(vars);
  TamrixEnv_set_value(env, ENV_SEXP_FSM, fsm);
  if (verbose(env)) Logger_log(logger_of(env), "Successfully created the scalar FSM\n");
  cmp_struct_set_build_flat_model(cmps);
  return 0;
}

int Compile_create_boolean_model(TamrixEnv_ptr env)
{
  if (verbose(env)) Logger_log(logger_of(env), "\nCreating the boolean FSM...\n");
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  BddEnc_ptr bdd_enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  int method = 0;
  const bool reordering = dd_reordering_status(dd, &method) != 0;
  // Automatic reordering is paused until the machine is built and its layer committed. The method
  // is kept so that both the normal and the failing path can resume it, and only if it was on
  // before.
  if (reordering) dd_autodyn_disable(dd);

  // The layer has to exist before the machine, whose creation receives it. The handler below
  // undoes the creation and the two class entries in reverse order.
  SymbLayer_ptr determ = SymbTable_create_layer(st, DETERM_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, DETERM_LAYER_NAME, nullptr);
  SymbTable_layer_add_to_class(st, DETERM_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);
  BoolSexpFsm_ptr fsm = nullptr;
  try {
    fsm = BoolSexpFsm_create_from_scalar_fsm(SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)), bdd_enc, determ);
  } catch (...) {
    // A retry must find the table as it was before this step.
    SymbTable_layer_remove_from_class(st, DETERM_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);
    SymbTable_layer_remove_from_class(st, DETERM_LAYER_NAME, nullptr);
    SymbTable_remove_layer(st, determ);
    if (reordering) dd_autodyn_enable(dd, method);
    throw;
  }
  TamrixEnv_set_value(env, ENV_BOOL_FSM, fsm);
  // Both encodings take the layer only after the machine has been created, so the handler above
  // has no commit to undo.
  BaseEnc_commit_layer(BASE_ENC(TamrixEnv_get_value(env, ENV_BOOL_ENCODER)), DETERM_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(bdd_enc), DETERM_LAYER_NAME);
  if (reordering) dd_autodyn_enable(dd, method);
  cmp_struct_set_build_bool_model(cmps);
  if (verbose(env)) Logger_log(logger_of(env), "Successfully created the boolean FSM\n");
  return 0;
}

// At most one hook is kept; while it is null, nothing is called after a build.
static void (*bdd_model_hook)(TamrixEnv_ptr env, BddFsm_ptr fsm, BddEnc_ptr enc) = nullptr;

void Compile_set_bdd_model_hook(void (*hook)(TamrixEnv_ptr env, BddFsm_ptr fsm, BddEnc_ptr enc))
{
  bdd_model_hook = hook;
}

int Compile_build_model(TamrixEnv_ptr env, int partition_method)
{
  OptsHandler_ptr opts = opts_of(env);
  // A value of -1 keeps the current method. Any other value is written to the options and so stays
  // in force for later builds as well.
  if (partition_method != -1) set_partition_method(opts, partition_method);
  if (!TamrixEnv_has_value(env, ENV_SEXP_FSM)) Compile_create_flat_model(env);
  if (verbose(env)) Logger_log(logger_of(env), "\nCreating the BDD FSM...\n");
  BddEnc_ptr bdd_enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  FsmBuilder_ptr builder = FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER));
  // The method is read back from the options, which covers both cases above. If construction
  // throws, the environment still holds the earlier machine, because the replacement comes
  // afterwards.
  BddFsm_ptr fsm = FsmBuilder_create_bdd_fsm(builder, bdd_enc, SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)),
                                             static_cast<TransType>(get_partition_method(opts)));
  // A forced rebuild (build_model -f) replaces the machine; properties keep
  // copies of their own, and the hook replaces the executors over the old one
  // before it goes.
  BddFsm_ptr old = BDD_FSM(TamrixEnv_set_or_replace_value(env, ENV_BDD_FSM, fsm));
  if (verbose(env)) Logger_log(logger_of(env), "Successfully created the BDD FSM\n");
  if (bdd_model_hook != nullptr) bdd_model_hook(env, fsm, bdd_enc);
  if (old != nullptr) BddFsm_destroy(old);
  cmp_struct_set_build_model(cmps);
  return 0;
}

int Compile_encode_variables(TamrixEnv_ptr env, const char *order_file, bool bdd_model_optional)
{
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  // A failure (an order file missing or wrong) leaves no encoding behind:
  // the stage stays as it was and the command can be given again.
  const bool had_bool = TamrixEnv_has_value(env, ENV_BOOL_ENCODER);
  const bool had_bdd = TamrixEnv_has_value(env, ENV_BDD_ENCODER);
  try {
    Enc_init_bool_encoding(env);
    BaseEnc_ptr bool_enc = BASE_ENC(TamrixEnv_get_value(env, ENV_BOOL_ENCODER));
    // The test lets the function run again when the Boolean encoding already holds the model layer
    // from before.
    if (!BaseEnc_layer_occurs(bool_enc, MODEL_LAYER_NAME)) BaseEnc_commit_layer(bool_enc, MODEL_LAYER_NAME);
    Enc_init_bdd_encoding(env, order_file);
  }
  catch (...) {
    // Only an encoding that this call added is destroyed; one that was there before stays. The BDD
    // encoding goes first, the reverse of the order of creation, and taking each out of the
    // environment leaves no entry for a destroyed object.
    if (!had_bdd && TamrixEnv_has_value(env, ENV_BDD_ENCODER))
      BddEnc_destroy(BDD_ENC(TamrixEnv_remove_value(env, ENV_BDD_ENCODER)));
    if (!had_bool && TamrixEnv_has_value(env, ENV_BOOL_ENCODER))
      BoolEnc_destroy(BOOL_ENC(TamrixEnv_remove_value(env, ENV_BOOL_ENCODER)));
    throw;
  }
  SymbLayer_ptr model = SymbTable_get_layer(st, MODEL_LAYER_NAME);
  // Matters only when bdd_model_optional is set: a table without enumerative variables and a model
  // layer without constants then get no commit, while a single one of either is enough to commit
  // the layer.
  const bool needed = SymbTable_contains_enum_variables(st) ||
                      (model != nullptr && SymbLayer_get_constants_num(model) > 0);
  if (!bdd_model_optional || needed)
    BaseEnc_commit_layer(BASE_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)), MODEL_LAYER_NAME);
  cmp_struct_set_encode_variables(cmps);
  return 0;
}

int Compile_check_if_flattening_was_built(TamrixEnv_ptr, FILE *file)
{
  if (cmp_struct_get_flatten_hrc(cmps)) return 0;
  // The read_model flag only selects the message, so that the user is told the earliest missing
  // step.
  if (cmp_struct_get_read_model(cmps))
    return fail_with(file, "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
  return fail_with(file, "A model must be read before. Use the \"read_model\" command.\n");
}

int Compile_check_if_encoding_was_built(TamrixEnv_ptr env, FILE *file)
{
  if (cmp_struct_get_encode_variables(cmps)) return 0;
  // When flattening is missing as well, the nested check has already reported it, and no second
  // message is added.
  if (Compile_check_if_flattening_was_built(env, file) != 0) return 1;
  return fail_with(file, "The variables must be built before. Use the \"encode_variables\" command.\n");
}

// The encoding flag alone is not enough: Compile_encode_variables sets it even when it left the
// model layer out of the BDD encoding, so the layer itself is looked up.
int Compile_check_if_model_layer_is_in_bddenc(TamrixEnv_ptr env, FILE *file)
{
  if (Compile_check_if_encoding_was_built(env, file) != 0) return 1;
  BaseEnc_ptr bdd_enc = BASE_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  if (bdd_enc != nullptr && BaseEnc_layer_occurs(bdd_enc, MODEL_LAYER_NAME)) return 0;
  return fail_with(file, "The \"encode_variable\" must be called without the \"-n\" option to construct the BDD "
                         "variables.\n");
}

int Compile_check_if_flat_model_was_built(TamrixEnv_ptr env, FILE *file, bool forced)
{
  if (cmp_struct_get_build_flat_model(cmps)) return 0;
  // Under cone of influence an unforced caller passes before flattening is tested, unlike in the
  // Boolean and BDD checks below, which still insist on encoded variables.
  if (opt_cone_of_influence(opts_of(env)) && !forced) return 0;
  if (Compile_check_if_flattening_was_built(env, file) != 0) return 1;
  return fail_with(file, "The flat model must be built before (Use the command \"build_flat_model\")\n");
}

int Compile_check_if_bool_model_was_built(TamrixEnv_ptr env, FILE *file, bool forced)
{
  if (cmp_struct_get_build_bool_model(cmps)) return 0;
  const bool coi = opt_cone_of_influence(opts_of(env));
  // Cone of influence excuses a missing Boolean model only once the variables are encoded;
  // otherwise the next check reports the step that is missing.
  if (cmp_struct_get_encode_variables(cmps) && coi && !forced) return 0;
  if (Compile_check_if_encoding_was_built(env, file) != 0) return 1;
  if (file != nullptr) {
    std::fputs("The boolean model must be built before.\n", file);
    // At this point cone of influence implies a forced check, since the unforced case has already
    // returned.
    std::fputs(coi && forced ? "(Use the command \"build_boolean_model -f\" as Cone Of Influence is enabled.)\n"
                             : "(Use the command \"build_boolean_model\")\n",
               file);
  }
  return 1;
}

int Compile_check_if_model_was_built(TamrixEnv_ptr env, FILE *file, bool forced)
{
  if (cmp_struct_get_build_model(cmps)) return 0;
  if (Compile_check_if_encoding_was_built(env, file) != 0) return 1;
  const bool coi = opt_cone_of_influence(opts_of(env));
  // The encoding was required above even for this exemption. Past this line coi means that the
  // caller forced the check, which is why the next message names the -f option.
  if (coi && !forced) return 0;
  if (coi)
    return fail_with(file, "Model construction was delayed due to the use of Cone Of Influence.\n"
                           "Use the command \"build_model -f\" to force the model construction.\n");
  return fail_with(file, "A model must be built before. Use the \"build_model\" command.\n");
}
