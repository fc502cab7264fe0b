// Options of the contract add-on.
#include "addons/kesto/kestoOpt.h"

#include <cstring>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/opt/opt.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

// Reports a change of the option on the error stream and returns true for each of the three
// actions, so it never refuses one. The environment arrives through arg because Kesto_init_opt
// passes it when it adds the trigger.
bool kesto_opt_make_warnings_errors_trigger(OptsHandler_ptr opts, const char *name,
                                            const char *value, OptionTriggerAction action,
                                            void *arg)
{
  TamrixEnv_ptr env = (TamrixEnv_ptr)arg;
  switch (action) {
    case TRIGGER_SET:
    case TRIGGER_RESET:
      if (opt_verbose_level_gt(opts, 0)) {
        StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
        // A reset hands over the value being replaced: the new one is the default.
        const bool on = action == TRIGGER_RESET
                            ? OptsHandler_get_bool_option_default_value(opts, name)
                            : value != nullptr && std::strcmp(value, "1") == 0;
        // With the registered default of false, resetting from "1" gives on == false and prints
        // the "no more" message, although value still reads "1". On a set, a null value counts as
        // off.
        if (on)
          StreamMgr_print_error(streams, "Info: warnings treated as errors\n");
        else
          StreamMgr_print_error(streams, "Info: warnings no more treated as errors\n");
      }
      return true;
    case TRIGGER_READ:
      return true;
  }
  error_unreachable_code();
}

bool Kesto_init_opt(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  // The registration test comes first, so the value is read only once the option exists. A
  // repeated call stops here and neither registers the options nor adds the trigger a second time.
  if (OptsHandler_is_option_registered(opts, KESTO_INITIALIZED) &&
      OptsHandler_get_bool_option_value(opts, KESTO_INITIALIZED))
    return true;
  // Every registration must succeed, not only the last.
  bool r = OptsHandler_register_bool_option(opts, KESTO_TYPE_CHECKING_KEEP_GOING, true, true);
  // The call stands left of && so that it runs even when r is already false; with r first, one
  // failure would skip the registrations after it.
  r = OptsHandler_register_bool_option(opts, KESTO_MAKE_WARNINGS_ERRORS, false, true) && r;
  OptsHandler_add_option_trigger(opts, KESTO_MAKE_WARNINGS_ERRORS,
                                 kesto_opt_make_warnings_errors_trigger, env);
  r = OptsHandler_register_bool_option(opts, KESTO_IGNORE_WARNINGS, false, false) && r;
  r = OptsHandler_register_bool_option(opts, KESTO_DISCRETE_TIME, false, true) && r;
  r = OptsHandler_register_bool_option(opts, KESTO_OLD_SMV_FORMAT, false, true) && r;
  r = OptsHandler_register_bool_option(opts, KESTO_ASYNC_FAIRNESS, false, true) && r;
  // Its default of true is what the guard at the top reads on the next call.
  r = OptsHandler_register_bool_option(opts, KESTO_INITIALIZED, true, false) && r;
  return r;
}

void Kesto_init_cmd_opt(void)
{
  // The first flag is false here, matching the last argument of this option's registration; the
  // other three switches have true in both places.
  TamrixCore_add_env_command_line_option("-kesto-ignore-warnings", "Warnings are not printed",
                                         nullptr, KESTO_IGNORE_WARNINGS, false, false, nullptr,
                                         nullptr);
  TamrixCore_add_env_command_line_option(
      "-kesto-discrete-time", "Interpret the kesto specification over discrete time", nullptr,
      KESTO_DISCRETE_TIME, true, false, nullptr, nullptr);
  TamrixCore_add_env_command_line_option(
      "-kesto-old-smv-format",
      "Write and read SMV models with the format used before version 1.3.0", nullptr,
      KESTO_OLD_SMV_FORMAT, true, false, nullptr, nullptr);
  TamrixCore_add_env_command_line_option(
      "-kesto-async-fairness",
      "Add to the specification the constraint that each subcomponent will eventually not stutter",
      nullptr, KESTO_ASYNC_FAIRNESS, true, false, nullptr, nullptr);
}
