// The command line of the program: the registered options (the framework's
// rows come from cmdLineOptions.def), their parsing with dependency and
// conflict checks, the usage listing, and the choice of the run mode.
#include "core/cinit/TamrixCore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinit.h"
#include "core/cinit/cinitInt.h"
#include "core/cmd/cmd.h"
#include "core/fsm/fsm.h"
#include "core/opt/opt.h"
#include "core/sat/sat.h"
#include "core/utils/Logger.h"
#include "core/utils/big_stack.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// Lines of the usage listing wrap once they reach this column.
const int kWrapColumn = 70;

// The handler is looked up at each call, so the environment must already have its options when the
// functions below run.
OptsHandler_ptr env_opts(TamrixEnv_ptr env)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
}

StreamMgr_ptr env_streams(TamrixEnv_ptr env)
{
  return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
}

// Option names are compared by pointer throughout, in the table, the conflict lists and the list
// of given options. This relies on equal texts giving the same string_ptr, so each name has to
// come through here.
string_ptr intern(const char *name)
{
  return UStringMgr_find_string(cinit_core_data()->string_mgr, name);
}

const char *text_of(string_ptr s) { return UStringMgr_get_string_text(s); }

// Common end of both registration calls. Exactly one of fun and env_option is set by those
// callers, and TamrixCore_main uses env_option to decide how the option is applied. The texts are
// copied, so the arguments may be temporaries.
void add_option(const char *name, const char *usage, const char *parameter,
                FP_B_OCE fun, const char *env_option, bool is_public,
                bool deprecated, const char *dependency, const char *conflicts)
{
  TamrixCore *core = cinit_core_data();
  CommandLineOption *opt = new CommandLineOption{};
  opt->name = util_strsav(name);
  opt->usage = util_strsav(usage);
  opt->parameter = util_strsav(parameter);
  opt->check_and_apply = fun;
  opt->env_option = util_strsav(env_option);
  opt->deprecated = deprecated;
  opt->is_public = is_public;
  opt->dependency = dependency != nullptr ? intern(dependency) : nullptr;
  if (conflicts != nullptr) {
    const char *p = conflicts;
    // Splits the list at blanks, dropping empty words and repeats while keeping the order: "-a  -b
    // -a" yields -a and -b.
    while (*p != '\0') {
      while (*p == ' ') ++p;
      const char *start = p;
      while (*p != '\0' && *p != ' ') ++p;
      // The word is empty when the list ends in blanks, and nothing is stored then.
      if (p > start) {
        string_ptr c = intern(std::string(start, p).c_str());
        if (std::find(opt->conflicts.begin(), opt->conflicts.end(), c) == opt->conflicts.end())
          opt->conflicts.push_back(c);
      }
    }
  }

  string_ptr key = intern(name);
  auto it = core->line_options->find(key);
  // Registering a name again replaces the earlier option. Its copied texts are freed here because
  // the entry was their owner; the dependency and conflict names belong to the string manager and
  // are left alone.
  if (it != core->line_options->end()) {
    CommandLineOption *old = it->second;
    MMfree(old->name);
    MMfree(old->usage);
    MMfree(old->parameter);
    MMfree(old->env_option);
    delete old;
    it->second = opt;
  }
  else {
    (*core->line_options)[key] = opt;
  }
}

/* Usage texts built at registration --------------------------------------- */

std::string usage_ignore_init_file()
{
  // The library path is a new text owned by this function; it is copied into the string before
  // being freed.
  char *lib = CInit_TamrixObtainLibrary();
  // The file name is appended directly to "/master" and to "~/". A library of /opt/lib and a file
  // name of .toolrc give "/opt/lib/master.toolrc, ~/.toolrc".
  const char *rc = TamrixCore_get_tool_rc_file_name();
  std::string text = std::string("does not read any initialization file (") + lib +
                     "/master" + rc + ", ~/" + rc + ") (default in batch mode)";
  MMfree(lib);
  return text;
}

std::string usage_ojeba()
{
  // Type 0 is the one named as the default and type 1 is its alternative, so this text has to
  // follow any change to the default.
  const char *bwd = Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(0);
  const char *fwd = Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(1);
  return std::string(
             "sets the algorthim used for BDD-based language emptiness of "
             "Buchi fair transition systems (default is ") +
         bwd + "). The available algorthims are: " + fwd + ", " + bwd;
}

std::string usage_pre(TamrixEnv_ptr env)
{
  std::string text =
      "defines a space-separated list of pre-processors to run (in the order "
      "given) on the input file. The list must be in double quotes if there "
      "is more than one pre-processor named.\n";
  // The text is fixed at registration, so a preprocessor added to the registry afterwards does not
  // appear in the usage listing.
  if (get_preprocessors_num(env) > 0) {
    char *names = get_preprocessor_names(env);
    text += std::string("The available preprocessors are: ") + names;
    MMfree(names);
  }
  else {
    text += "Warning: there are no available preprocessors";
  }
  return text;
}

std::string usage_sat_solver()
{
  // The solver list is a new text, released once it has been copied into the usage string.
  char *solvers = Sat_GetAvailableSolversString();
  std::string text =
      std::string("sets the sat_solver variable, used by BMC. The available SAT solvers are: ") +
      solvers;
  MMfree(solvers);
  return text;
}

/* Option functions -------------------------------------------------------- */

bool tamrix_core_set_pre(OptsHandler_ptr opts, const char *value, TamrixEnv_ptr env)
{
  (void)env;
  // The new names go in front of those already set: with "a" in the list, a value of "b c" gives
  // "b c a". The handler's answer is passed on, so a refused list stops the parsing.
  const char *current = get_pp_list(opts);
  std::string list = value != nullptr ? value : "";
  if (current != nullptr && current[0] != '\0') list += std::string(" ") + current;
  return OptsHandler_set_option_value(opts, "pp_list", list.c_str());
}

bool tamrix_core_set_cpp(OptsHandler_ptr opts, const char *value, TamrixEnv_ptr env)
{
  (void)value;
  // Puts cpp ahead of the preprocessors already listed, so "a" becomes "cpp a". Success is
  // reported in every case.
  const char *current = get_pp_list(opts);
  std::string list = "cpp";
  if (current != nullptr && current[0] != '\0') list += std::string(" ") + current;
  set_pp_list(opts, list.c_str(), env);
  return true;
}

// Accepts exactly "on" and "off", in lower case. Anything else, null included, returns false,
// which TamrixCore_main turns into an error message and a failed run.
bool set_on_off(OptsHandler_ptr opts, const char *option, const char *value)
{
  if (value == nullptr) return false;
  if (std::strcmp(value, "on") == 0) return OptsHandler_set_bool_option_value(opts, option, true);
  if (std::strcmp(value, "off") == 0) return OptsHandler_set_bool_option_value(opts, option, false);
  return false;
}

bool tamrix_core_check_sin_fun(OptsHandler_ptr opts, const char *value, TamrixEnv_ptr env)
{
  (void)env;
  return set_on_off(opts, "sexp_inlining", value);
}

bool tamrix_core_check_rbc_fun(OptsHandler_ptr opts, const char *value, TamrixEnv_ptr env)
{
  (void)env;
  return set_on_off(opts, "rbc_inlining", value);
}

bool tamrix_core_set_mono_partition(OptsHandler_ptr opts, const char *value, TamrixEnv_ptr env)
{
  (void)value;
  (void)env;
  // The option takes its meaning from its name alone, so the value is ignored and a fixed
  // partition method is set.
  return OptsHandler_set_option_value(opts, "partition_method", "Monolithic");
}

bool tamrix_core_set_iwls95_partition(OptsHandler_ptr opts, const char *value, TamrixEnv_ptr env)
{
  (void)env;
  // Both settings are tried even when the first one fails.
  const bool method = OptsHandler_set_option_value(opts, "partition_method", "Iwls95CP");
  const bool size = OptsHandler_set_option_value(opts, "image_cluster_size", value);
  return method && size;
}

bool tamrix_core_set_thresh_partition(OptsHandler_ptr opts, const char *value, TamrixEnv_ptr env)
{
  (void)env;
  // Two separate statements, so that a refused method does not keep the threshold from being
  // tried; the result is true only if both were accepted.
  const bool method = OptsHandler_set_option_value(opts, "partition_method", "Threshold");
  const bool threshold = OptsHandler_set_option_value(opts, "conj_part_threshold", value);
  return method && threshold;
}

bool tamrix_core_set_dp(OptsHandler_ptr opts, const char *value, TamrixEnv_ptr env)
{
  (void)opts;
  (void)value;
  // Returning false makes TamrixCore_main report the option as unusable and end the run, so this
  // warning is followed by an error.
  StreamMgr_print_error(env_streams(env), "WARNING: Disjunctive partitioning is no longer supported.\n");
  return false;
}

bool core_data_set_fs(OptsHandler_ptr opts, const char *value, TamrixEnv_ptr env)
{
  (void)opts;
  (void)value;
  (void)env;
  // The option is accepted without any effect; true lets the parsing go on.
  return true;
}

/* Usage listing ----------------------------------------------------------- */

std::string names_followed_by_blank(const std::vector<string_ptr> &names)
{
  std::string text;
  // Leaves a blank after the last name as well; tamrix_core_print_string drops a blank at the end
  // of its text, so it does not show.
  for (string_ptr n : names) text += std::string(text_of(n)) + " ";
  return text;
}

void print_usage(TamrixEnv_ptr env)
{
  TamrixCore *core = cinit_core_data();
  StreamMgr_ptr streams = env_streams(env);
  FILE *err = StreamMgr_get_error_stream(streams);

  std::vector<CommandLineOption *> listed;
  // Options that are not public stay usable on the command line and are merely left out of the
  // listing.
  for (auto &entry : *core->line_options) {
    if (entry.second->is_public) listed.push_back(entry.second);
  }
  std::sort(listed.begin(), listed.end(), [](CommandLineOption *a, CommandLineOption *b) {
    const int c = Utils_strcasecmp(a->name, b->name);
    // Names equal but for letter case keep a fixed order.
    return c != 0 ? c < 0 : std::strcmp(a->name, b->name) < 0;
  });

  // Options standing before -help have already been applied, so quiet mode set earlier on the line
  // suppresses the banner, while the same option after -help is not reached.
  if (!opt_get_quiet_mode(env_opts(env)) && core->print_banner != nullptr)
    core->print_banner(err);

  std::fprintf(err, "Usage:  %s [-h | -help] [options]* [input_file]\n",
               core->tool_name != nullptr ? core->tool_name : "");
  std::fprintf(err, "   -h | -help\n");
  tamrix_core_print_string(err, "prints out current message", 6);

  for (CommandLineOption *opt : listed) {
    // The option and its parameter are printed at column 3, and the usage and notes at column 6
    // beneath them.
    std::string head = opt->name;
    if (opt->parameter != nullptr) head += std::string(" ") + opt->parameter;
    tamrix_core_print_string(err, head.c_str(), 3);
    tamrix_core_print_string(err, opt->usage, 6);
    if (opt->dependency != nullptr) {
      std::string note = std::string("NOTE: Requires option \"") + text_of(opt->dependency) + "\"";
      tamrix_core_print_string(err, note.c_str(), 6);
    }
    if (!opt->conflicts.empty()) {
      std::string note = std::string("NOTE: Incompatible with option") +
                         (opt->conflicts.size() > 1 ? "s" : "") + " " +
                         names_followed_by_blank(opt->conflicts);
      tamrix_core_print_string(err, note.c_str(), 6);
    }
    if (opt->deprecated) {
      std::string note = std::string("WARNING: option \"") + opt->name + "\" is deprecated";
      tamrix_core_print_string(err, note.c_str(), 6);
    }
  }
  std::fprintf(err, "   input-file\n");
  tamrix_core_print_string(err, "the file both the model and the spec were read from", 6);
}

/* Run modes --------------------------------------------------------------- */

bool file_exists_for_source(const char *name)
{
  // Expands "~" because stat does not; the expanded path is a new text that has to be freed here.
  char *path = util_tilde_expand(name);
  struct stat st{};
  const bool ok = ::stat(path, &st) == 0;
  MMfree(path);
  return ok;
}

// Maps the negative result that ended an interactive run to the exit
// status; returns whether the caller shuts the environment down.
bool end_interactive(int result, int *status)
{
  *status = (result == -3 || result == -5) ? -1 : 0;
  // Only -4 leaves the environment to the caller as it is, with status 0. For example, -3 gives
  // status -1 and a shutdown, while -1 gives status 0 and a shutdown.
  return result != -4;
}

// Runs the banner, the start-up files, the script and then the command loop, in that order, so
// that the script can rely on what the start-up files set. Returns whether the caller shuts the
// environment down, and sets the exit status.
bool run_interactive(TamrixEnv_ptr env, int *status)
{
  OptsHandler_ptr opts = env_opts(env);
  StreamMgr_ptr streams = env_streams(env);

  if (!opt_get_quiet_mode(opts) && cinit_core_data()->print_banner != nullptr)
    cinit_core_data()->print_banner(StreamMgr_get_output_stream(streams));
  if (!opt_ignore_init_file(opts)) (void)CInit_TamrixrcSource(env);

  const char *script = get_script_file(opts);
  if (script != nullptr && script[0] != '\0') {
    // Tested before source is called, so that a missing script ends the run with status -1 instead
    // of dropping into the command loop.
    if (!file_exists_for_source(script)) {
      StreamMgr_print_error(streams, "No such file or directory. Exiting...\n");
      *status = -1;
      return true;
    }
    // The script name reaches source as one word, whatever it contains.
    const std::string name = script;
    const char *argv[] = {"source", name.c_str()};
    const int r = Cmd_CommandExecuteArgv(env, 2, argv);
    // Only a negative result ends the session. After a script that does not quit, control passes
    // to the interactive loop.
    if (r < 0) return end_interactive(r, status);
  }

  const char *loop_argv[] = {"source", "-ip", "-"};
  for (;;) {
    // The shell reads its lines with source; without it there is no
    // interactive loop, and repeating the failing call would never end.
    if (!Cmd_CommandDefined(env, "source")) {
      StreamMgr_print_error(streams, "unknown command 'source'\n");
      *status = -1;
      return true;
    }
    const int r = Cmd_CommandExecuteArgv(env, 3, loop_argv);
    // Zero or a positive result means that source returned without a request to quit, so reading
    // starts again.
    if (r < 0) return end_interactive(r, status);
  }
}

}  // namespace

/* Public interface -------------------------------------------------------- */

void tamrix_core_print_string(FILE *file, const char *text, int indent)
{
  // col counts the indent and the characters other than blanks, and chars only the latter on the
  // current line. Since blanks are not counted, a line may grow somewhat wider than kWrapColumn.
  int col = indent;
  int chars = 0;
  for (int i = 0; i < indent; ++i) std::fputc(' ', file);
  size_t len = std::strlen(text);
  for (size_t i = 0; i < len; ++i) {
    // The indent of a new line is written when its first character is handled, not at the line
    // break. With an indent of 0, col may be 0 on any line start and nothing is added.
    if (col == 0 && indent > 0) {
      for (int k = 0; k < indent; ++k) std::fputc(' ', file);
      col = indent;
    }
    const char c = text[i];
    // At the last character this reads the terminator, which the branches below use to recognise
    // the end of the text.
    const char next = text[i + 1];
    if (c == '\n') {
      // A run of line breaks between words shrinks to one: "a\n\nb" prints a and b on adjacent
      // lines.
      if (next != '\n' && next != '\0') {
        std::fputc('\n', file);
        col = 0;
        chars = 0;
      }
    }
    else if (c == ' ') {
      // Only the last blank of a run is printed, and none at the start of a line, where chars is
      // still 0. Lines break only here, so words are never split. With an indent of 6, the break
      // comes at the first blank after 64 other characters.
      if (next != ' ' && next != '\0' && chars > 0) {
        std::fputc(' ', file);
        if (col >= kWrapColumn) {
          std::fputc('\n', file);
          col = 0;
          chars = 0;
        }
      }
    }
    else {
      std::fputc(c, file);
      ++col;
      ++chars;
    }
  }
  // The length is tested first, because an empty text has no last character to look at.
  if (len == 0 || text[len - 1] != '\n') std::fputc('\n', file);
}

// check_and_apply must not be null: TamrixCore_main calls it without a test for every option
// registered this way.
void TamrixCore_add_command_line_option(const char *name, const char *usage,
                                        const char *parameter,
                                        FP_B_OCE check_and_apply,
                                        bool is_public, bool deprecated,
                                        const char *dependency,
                                        const char *conflicts)
{
  add_option(name, usage, parameter, check_and_apply, nullptr, is_public,
             deprecated, dependency, conflicts);
}

// option_name is the entry in the options handler. If it is Boolean the switch inverts its
// default; otherwise the argument after the option becomes its value.
void TamrixCore_add_env_command_line_option(const char *name,
                                            const char *usage,
                                            const char *parameter,
                                            const char *option_name,
                                            bool is_public, bool deprecated,
                                            const char *dependency,
                                            const char *conflicts)
{
  add_option(name, usage, parameter, nullptr, option_name, is_public,
             deprecated, dependency, conflicts);
}

void TamrixCore_init_cmd_options(TamrixEnv_ptr env)
{
// The usage expression may be a temporary std::string: it lives until the call ends, and
// add_option has copied the text by then.
#define CMDLINE_ENV(name, param, option, usage, pub, depr, dep, confl) \
  TamrixCore_add_env_command_line_option(name, (usage).c_str(), param, option, pub, depr, dep, confl);
#define CMDLINE_FUN(name, param, fun, usage, pub, depr, dep, confl) \
  TamrixCore_add_command_line_option(name, (usage).c_str(), param, fun, pub, depr, dep, confl);
#include "core/cinit/cmdLineOptions.def"
#undef CMDLINE_ENV
#undef CMDLINE_FUN
  (void)env;
}

// Applies the options from left to right, then checks conflicts and dependencies over the whole
// line, and only then starts a run. The result tells the caller whether to shut the environment
// down; the exit status goes to *status.
bool TamrixCore_main(TamrixEnv_ptr env, int argc, const char **argv, int *status)
{
  TamrixCore *core = cinit_core_data();
  OptsHandler_ptr opts = env_opts(env);
  StreamMgr_ptr streams = env_streams(env);

  *status = 0;
  set_pgm_path(opts, argc > 0 ? argv[0] : "");

  std::vector<string_ptr> given;
  int error = 0;

  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    // Help wins over whatever follows it, and neither conflicts nor dependencies are checked.
    if (std::strcmp(arg, "-help") == 0 || std::strcmp(arg, "-h") == 0) {
      print_usage(env);
      *status = 2;
      return true;
    }
    // Only the last argument can be the input file. In "prog model -x" the word model is looked up
    // as an option and reported as unknown. The value of a final option does not get here, since
    // it is consumed together with its option.
    if (i == argc - 1 && arg[0] != '-') {
      set_input_file(opts, arg);
      break;
    }

    string_ptr name = intern(arg);
    auto found = core->line_options->find(name);
    CommandLineOption *opt = found != core->line_options->end() ? found->second : nullptr;

    if (std::find(given.begin(), given.end(), name) != given.end()) {
      StreamMgr_print_error(streams,
                            "Warning: Option \"%s\" given more than once.\n"
                            "Warning: Only the first occurrence will be taken into account\n",
                            arg);
      // The value of the repeated option is skipped too; otherwise it would be read as an option
      // or as the input file.
      if (opt != nullptr && opt->parameter != nullptr) ++i;
      continue;
    }
    // Recorded before it is known to exist, which does no harm: an unknown name ends the parsing
    // with an error, and the checks that use this list are not reached.
    given.push_back(name);
    if (opt == nullptr) {
      StreamMgr_print_error(streams, "The command line option \"%s\" is unknown\n", arg);
      error = -1;
      break;
    }

    const char *value = nullptr;
    if (opt->parameter != nullptr) {
      if (i + 1 >= argc) {
        StreamMgr_print_error(streams, "The \"%s\" command line option requires an argument.\n", arg);
        error = -1;
        break;
      }
      // The next argument is taken as it stands, even if it begins with a dash, so "-help" in this
      // place is a value and not a request for help.
      value = argv[++i];
    }

    if (opt->env_option != nullptr) {
      if (OptsHandler_is_bool_option(opts, opt->env_option)) {
        // A switch turns the registered default around, whatever the
        // current value is.
        const bool def = OptsHandler_get_bool_option_default_value(opts, opt->env_option);
        if (!OptsHandler_set_bool_option_value(opts, opt->env_option, !def)) {
          StreamMgr_print_error(streams, "An error occurred with option \"%s\"\n", arg);
          error = -1;
          // Parsing goes on after this failure, so later mistakes are reported as well; error
          // stays set and the run does not start.
          continue;
        }
      }
      else if (!OptsHandler_set_option_value(opts, opt->env_option, value)) {
        StreamMgr_print_error(streams, "Cannot set value \"%s\" to option \"%s\"\n",
                              value != nullptr ? value : "", arg);
        error = -1;
        break;
      }
    }
    else if (!opt->check_and_apply(opts, value, env)) {
      if (value != nullptr)
        StreamMgr_print_error(streams, "Cannot set value \"%s\" to option \"%s\"\n", value, arg);
      else
        StreamMgr_print_error(streams, "Cannot use option \"%s\"\n", arg);
      error = -1;
      break;
    }

    if (opt->deprecated) StreamMgr_print_error(streams, "Warning: %s is deprecated\n", arg);
  }

  // Mistakes found while parsing end the run here, before the conflict and dependency checks,
  // which need a complete list of known options.
  if (error != 0) {
    *status = error;
    return true;
  }

  // Dependencies and conflicts, in the order the options were given; a
  // conflicting pair is reported once, by the option given first.
  FILE *err = StreamMgr_get_error_stream(streams);
  // Holds the options already named in a partner's message. If -a and -b exclude each other and
  // both are given, -a reports -b, and -b is then skipped. The error is set by that time, so
  // skipping saves a message and does not change the outcome.
  std::set<string_ptr> reported;
  for (string_ptr name : given) {
    // The lookup cannot fail, because an unknown name has already ended the function above.
    CommandLineOption *opt = core->line_options->at(name);
    if (!opt->conflicts.empty() && reported.count(name) == 0) {
      std::vector<string_ptr> clashes;
      for (string_ptr c : opt->conflicts) {
        if (std::find(given.begin(), given.end(), c) != given.end()) clashes.push_back(c);
      }
      reported.insert(clashes.begin(), clashes.end());
      if (!clashes.empty()) {
        std::string msg = std::string("Option ") + text_of(name) +
                          " cannot be used with option" + (clashes.size() > 1 ? "s" : "") +
                          " " + names_followed_by_blank(clashes);
        std::fflush(err);
        tamrix_core_print_string(err, msg.c_str(), 0);
        error = -1;
      }
    }
    // The whole list is searched, so the required option may stand before or after this one. Each
    // given option is tested in turn, which also covers chains of requirements.
    if (opt->dependency != nullptr &&
        std::find(given.begin(), given.end(), opt->dependency) == given.end()) {
      StreamMgr_print_error(streams, "Option \"%s\" requires option \"%s\"\n", text_of(name),
                            text_of(opt->dependency));
      error = -1;
    }
  }
  if (error != 0) {
    *status = -1;
    return true;
  }

  // Commands run on a thread with a big stack: walks over expressions
  // recurse as deep as the readers let expressions nest.
  bool result = true;
  // The function object writes result and *status through references, and both are used after the
  // call, so the call must not return before the work on the other thread is done.
  Utils_run_on_big_stack([&] {
    if (opt_batch(opts)) {
      if (!opt_get_quiet_mode(opts) && core->print_banner != nullptr)
        core->print_banner(StreamMgr_get_output_stream(streams));
      if (opt_verbose_level_gt(opts, 0))
        Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "Starting the batch interaction.\n");
      // The drivers in cinitBatch.h return only on success and end the process on failure, which
      // is why status 0 can be set without asking for a result.
      if (core->batch != nullptr) core->batch(env);
      *status = 0;
      result = true;
      return;
    }
    result = run_interactive(env, status);
  });
  return result;
}
