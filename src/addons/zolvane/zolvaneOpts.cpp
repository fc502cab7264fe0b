// Registry options of the SMT add-on and the flag telling that the global
// encoder (the SMT model) is built.
#include "addons/zolvane/zolvaneOpts.h"

#include "addons/zolvane/enc/ZolvEnc.h"
#include <cstdio>

#include "core/bmc/bmc.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

const char *const kNative = "zolv_native_word_support";
const char *const kDumpFormat = "zolv_dump_format";
// Guards Zolvane_init_opt against a second registration. It lives in the options handler, so the
// guard belongs to that handler and not to the process.
const char *const kInitialized = "__zolv_options_initialized__";
const char *const kFracAsFloat = "zolv_dump_frac_as_float";
// A flag of the environment, not an option like the names above.
const char *const kBuilt = "env_zolv_is_built";

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

}  // namespace

void Zolvane_init_opt(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = opts_of(env);
  // Registration is tested first, because on the first call the option does not exist yet and has
  // no value to read. The early return also skips Bmc_init_opt.
  if (OptsHandler_is_option_registered(opts, kInitialized) && OptsHandler_get_bool_option_value(opts, kInitialized))
    return;
  // Static, so the table outlives this call. The numbers are the codes that get_zolv_dump_format
  // returns and set_zolv_dump_format accepts.
  static const Opts_EnumRec formats[] = {{"zolvane", 1}, {"smtlib", 2}};
  OptsHandler_register_bool_option(opts, kNative, true, true);
  OptsHandler_register_enum_option(opts, kDumpFormat, "zolvane", formats, 2, true);
  OptsHandler_register_bool_option(opts, kInitialized, true, false);
  OptsHandler_register_bool_option(opts, kFracAsFloat, false, true);
  Bmc_init_opt(env);
}

bool opt_zolv_native_word_support(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, kNative); }
void set_zolv_native_word_support(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, kNative, true); }
void unset_zolv_native_word_support(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, kNative, false); }
bool opt_zolv_dump_frac_as_float(OptsHandler_ptr opts) { return OptsHandler_get_bool_option_value(opts, kFracAsFloat); }
void set_zolv_dump_frac_as_float(OptsHandler_ptr opts) { OptsHandler_set_bool_option_value(opts, kFracAsFloat, true); }
void unset_zolv_dump_frac_as_float(OptsHandler_ptr opts)
{
  OptsHandler_set_bool_option_value(opts, kFracAsFloat, false);
}
int get_zolv_dump_format(OptsHandler_ptr opts) { return OptsHandler_get_enum_option_value(opts, kDumpFormat); }

// Takes the environment and not the handler, because a wrong code needs the error manager.
void set_zolv_dump_format(TamrixEnv_ptr env, int format)
{
  if (format != 1 && format != 2) {
    // Reached only from code: a wrong code abandons the operation.
    ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "%s:%d:%s: reached invalid code", "addons/zolvane/zolvaneOpts", __LINE__,
                            "set_zolv_dump_format");
  }
  // Only 1 and 2 get this far, so anything but 1 means "smtlib". The names must match the table in
  // Zolvane_init_opt.
  OptsHandler_set_option_value(opts_of(env), kDumpFormat, format == 1 ? "zolvane" : "smtlib");
}

void reset_zolv_dump_format(OptsHandler_ptr opts) { OptsHandler_reset_option_value(opts, kDumpFormat); }

// A flag that was never set counts as not built, the same as one set to false. Callers that go on
// to build the model themselves pass a null file to suppress the hint.
int Zolvane_check_if_model_was_built(TamrixEnv_ptr env, FILE *file)
{
  if (TamrixEnv_has_flag(env, kBuilt) && TamrixEnv_get_flag(env, kBuilt)) return 0;
  if (file != nullptr) std::fprintf(file, "SMT model not built. Use the 'go_zolv' command.\n");
  return 1;
}

// Called on quit right after the encodings are released, so that the flag does not outlive the
// encoder it stands for.
void zolvane_reset_model_built(TamrixEnv_ptr env) { TamrixEnv_set_flag(env, kBuilt, false); }

int Zolvane_compile_encode_variables(TamrixEnv_ptr env)
{
  // The flag is set only after the encoder exists; if an error abandons the construction, the
  // model still counts as not built.
  Zolv_init_zolv_encoding(env);
  TamrixEnv_set_flag(env, kBuilt, true);
  return 0;
}
