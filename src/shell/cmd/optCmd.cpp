// The set and unset commands over the option registry, with the output,
// error and history redirections of set and the guard that keeps the
// input file of a loaded model.
#include "shell/cmd/optCmd.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// Turns the operands of two shell commands into calls on the option registry stored in the
// environment. Setting follows a fixed order: operands are counted, a name that stands for a
// stream or the history is redirected, a guard is attached to input_file, and then the registry is
// consulted. An unknown name becomes a user option, while a known one must be public and must
// accept the value. Unsetting walks its operands and chooses the reset by the kind of option.
StreamMgr_ptr env_streams(TamrixEnv_ptr env)
{
  return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
}

OptsHandler_ptr env_opts(TamrixEnv_ptr env)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
}

// The guard on input_file stays attached exactly while set runs, whichever
// way the command ends.
class InputFileGuard {
 public:
  // The environment is passed as the trigger's argument, because the trigger prints its warning
  // through the environment's streams. It must therefore outlive the guard.
  InputFileGuard(OptsHandler_ptr opts, TamrixEnv_ptr env) : d_opts(opts)
  {
    OptsHandler_add_option_trigger(d_opts, "input_file", opt_input_file_trigger, env);
  }
  // Removal names the same option and function that the constructor added; change the two
  // together.
  ~InputFileGuard()
  {
    OptsHandler_remove_option_trigger(d_opts, "input_file", opt_input_file_trigger);
  }
  // A copy would detach the trigger a second time when destroyed, so copying is ruled out.
  InputFileGuard(const InputFileGuard &) = delete;
  InputFileGuard &operator=(const InputFileGuard &) = delete;

 private:
  OptsHandler_ptr d_opts;
};

// Opens the file named by value for writing ("-" or empty: standard output
// of the kind given), falling back on that standard file.
FILE *open_redirection(TamrixEnv_ptr env, const std::string &value, FILE *standard)
{
  const std::string name = value.empty() ? "-" : value;
  FILE *file = Cmd_FileOpen(env, name.c_str(), "w", nullptr, 0);
  // A name that opens as standard output, asked for on behalf of the error stream, has to end up
  // on standard error instead.
  if (file == stdout && standard == stderr) file = stderr;
  // A failed open is not reported to the caller: the stream goes back to its standard file.
  if (file == nullptr) return standard;
  // The standard files keep their buffering: changing it after they have
  // been written to is not allowed.
  if (file != stdout && file != stderr) std::setvbuf(file, nullptr, _IOLBF, 0);
  return file;
}

// Acts on three names and leaves any other untouched. The new file is opened before the stream is
// switched, and a stream already on that file is not set again.
void redirect(TamrixEnv_ptr env, const std::string &name, const std::string &value)
{
  StreamMgr_ptr streams = env_streams(env);
  if (name == "tamrix_stdout") {
    FILE *current = StreamMgr_get_output_stream(streams);
    FILE *file = open_redirection(env, value, stdout);
    // The stream closes the file it replaces unless it is a standard one.
    if (current != file) StreamMgr_set_output_stream(streams, file);
  }
  else if (name == "tamrix_stderr") {
    FILE *current = StreamMgr_get_error_stream(streams);
    FILE *file = open_redirection(env, value, stderr);
    if (current != file) StreamMgr_set_error_stream(streams, file);
  }
  else if (name == "history") {
    FILE *current = Cmd_get_history_file();
    if (current != nullptr) {
      if (current != stdout && current != stderr) std::fclose(current);
      // Cleared before the new file is opened, so that a failed open leaves no history file rather
      // than a pointer to a closed one.
      Cmd_set_history_file(nullptr);
    }
    // An empty value, which is also what set passes when no value was typed, just stops the
    // history.
    if (!value.empty()) {
      FILE *file = Cmd_FileOpen(env, value.c_str(), "w", nullptr, 0);
      if (file != nullptr) Cmd_set_history_file(file);
    }
  }
}

int set_usage(TamrixEnv_ptr env)
{
  StreamMgr_ptr streams = env_streams(env);
  StreamMgr_print_output(streams, "usage: set [-h] [name [value]]\n");
  StreamMgr_print_error(streams, "   -h \t\tPrints the command usage.\n");
  return 1;
}

int unset_usage(TamrixEnv_ptr env)
{
  StreamMgr_ptr streams = env_streams(env);
  StreamMgr_print_error(streams, "usage: unset [-h] variables \n");
  StreamMgr_print_error(streams, "   -h \t\tPrints the command usage.\n");
  return 1;
}

// The handler's list is owned here: each string is freed once printed, then the array. Blanks go
// between values and not after the last, so a, b and c print as "a b c".
void print_possible_values(StreamMgr_ptr streams, OptsHandler_ptr opts, const char *name)
{
  char **values = nullptr;
  int count = 0;
  OptsHandler_get_enum_option_values(opts, name, &values, &count);
  StreamMgr_print_error(streams, "Possible values are: \"");
  for (int i = 0; i < count; ++i) {
    StreamMgr_print_error(streams, "%s%s", values[i], i + 1 < count ? " " : "");
    MMfree(values[i]);
  }
  MMfree(values);
  StreamMgr_print_error(streams, "\"\n");
}

// Whether the text reads whole as an int.
bool is_integer_text(const std::string &text)
{
  if (text.empty()) return false;
  char *end = nullptr;
  errno = 0;
  // strtol reports overflow through errno, hence the reset above. The int bounds matter where long
  // is wider: 3000000000 parses there but exceeds INT_MAX. "12x" fails because parsing stops at
  // the x.
  const long v = std::strtol(text.c_str(), &end, 10);
  return *end == '\0' && errno != ERANGE && v >= INT_MIN && v <= INT_MAX;
}

}  // namespace

void Opt_Cmd_init(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "set", CommandSetVariable, 0, true);
  Cmd_CommandAdd(env, "unset", CommandUnsetVariable, 0, true);
}

// Takes zero, one or two operands: none lists the options, a name alone creates an option or
// switches a boolean on, and a name with a value assigns it.
int CommandSetVariable(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = env_streams(env);
  OptsHandler_ptr opts = env_opts(env);

  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != -1 || argc - util_optind > 2) return set_usage(env);

  if (argc == util_optind) {
    OptsHandler_print_all_options(opts, StreamMgr_get_output_stream(streams), false);
    return 0;
  }

  const std::string name = argv[util_optind];
  const bool has_value = argc - util_optind == 2;
  std::string value = has_value ? argv[util_optind + 1] : "";

  redirect(env, name, value);

  // Must be in scope before the registry is touched below; its destructor then covers every return
  // that follows.
  InputFileGuard guard(opts, env);

  if (!OptsHandler_is_option_registered(opts, name.c_str())) {
    StreamMgr_print_output(streams, "Defining new environment variable \"%s\"\n", name.c_str());
    // A new option typed without a value starts as "1".
    if (!has_value) value.assign(1, '1');
    if (!OptsHandler_register_user_option(opts, name.c_str(), value.c_str())) {
      StreamMgr_print_error(streams, "Some error occurred while registering option \"%s\"\n",
                            name.c_str());
      return 1;
    }
    return 0;
  }

  if (!OptsHandler_is_option_public(opts, name.c_str())) {
    StreamMgr_print_error(streams, "Option \"%s\" is private. Cannot set value for \"%s\"\n",
                          name.c_str(), name.c_str());
    return 1;
  }

  if (!has_value) {
    if (OptsHandler_is_bool_option(opts, name.c_str())) {
      (void)OptsHandler_set_bool_option_value(opts, name.c_str(), true);
      return 0;
    }
    // Nothing was set: that is a failure, not a success.
    StreamMgr_print_error(streams, "Please provide a value for option \"%s\"\n", name.c_str());
    return 1;
  }

  // The kind of option decides which hint comes first: the value list for enumerations and
  // booleans, the integer message for text that is no int. The general message follows in every
  // case.
  if (!OptsHandler_set_option_value(opts, name.c_str(), value.c_str())) {
    if (OptsHandler_is_enum_option(opts, name.c_str()) ||
        OptsHandler_is_bool_option(opts, name.c_str())) {
      print_possible_values(streams, opts, name.c_str());
    }
    else if (OptsHandler_is_int_option(opts, name.c_str()) && !is_integer_text(value)) {
      // An integer the option's check refused has had its own message.
      StreamMgr_print_error(streams, "The option requires an integer argument\n");
    }
    StreamMgr_print_error(streams, "Cannot assign value \"%s\" to option \"%s\"\n",
                          value.c_str(), name.c_str());
    return 1;
  }
  return 0;
}

// An unregistered name gives a warning and the loop goes on, so the command still returns 0. User
// options disappear from the registry, booleans become false whatever their default was, and the
// others are reset; the boolean test therefore has to come before the general reset.
int CommandUnsetVariable(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = env_streams(env);
  OptsHandler_ptr opts = env_opts(env);

  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != -1 || argc == util_optind) return unset_usage(env);

  for (int i = util_optind; i < argc; ++i) {
    const char *name = argv[i];
    if (!OptsHandler_is_option_registered(opts, name)) {
      StreamMgr_print_error(streams, "Warning: Option \"%s\" is not registered\n", name);
      continue;
    }
    if (OptsHandler_is_user_option(opts, name)) {
      (void)OptsHandler_unregister_option(opts, name);
    }
    else if (OptsHandler_is_bool_option(opts, name)) {
      (void)OptsHandler_set_bool_option_value(opts, name, false);
    }
    else {
      (void)OptsHandler_reset_option_value(opts, name);
    }
  }
  return 0;
}

bool opt_input_file_trigger(OptsHandler_ptr opts, const char *name, const char *value,
                            OptionTriggerAction action, void *arg)
{
  (void)opts;
  (void)name;
  (void)value;
  // Returning true lets the change through. That covers actions other than setting, a compile
  // state that does not exist yet, and a state in which no model has been read.
  if (action != TRIGGER_SET || cmps == nullptr || !cmp_struct_get_read_model(cmps)) return true;
  StreamMgr_ptr streams = env_streams(TAMRIX_ENV(arg));
  StreamMgr_print_output(streams,
                         "***** Warning: a model is already loaded -- input_file not changed.\n");
  StreamMgr_print_output(streams,
                         "***** The model should be reset (e.g., using command \"reset\")\n");
  StreamMgr_print_output(streams, "***** before the input_file can be changed.\n");
  return false;
}
