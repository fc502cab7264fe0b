// The shell's own commands: aliases, echo, help, history, quit, source (the
// engine of scripts, start-up files and the interactive loop), time, usage,
// which and the two hidden ones, with the help registry.
#include "shell/cmd/cmdCmd.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/cmd/cmdInt.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"
#include "shell/cmd/cmdHelpTable.h"
#include "shell/utils/utilsCmdOutput.h"

// Implements the shell's built-in commands and the loop that feeds every script and interactive
// line to the command interpreter. CommandSource reads a line, applies history substitution,
// records it when interactive and executes it, stopping at the first nonzero status. Zero means
// success, positive values mean failure, and negative values ask the callers to leave, so they
// pass through nested source calls without an error message. Aliases, history and the command
// table are reached through the environment, as is the help registry, which is created on the
// first cmd_help_add and freed by cmd_help_quit.
#define CMD_HELP_KEY "CMD_HELP"

namespace {

// Lines of scripts are read in pieces of this size; a longer line is put
// together from several pieces, never split into two commands.
const int kLineBufferSize = 65536;
// End-of-input reminders at an interactive input before the shell ends.
const int kMaxEofReminders = 5;
// Command lines and file names built by _show_help must fit this buffer.
const int kShowHelpBufferSize = 1024;
// help: names are printed in fields of this width, two per line.
const int kHelpColumnWidth = 35;

// CPU time (ms) of the previous run of time; 0 before the first.
long time_last_run = 0;

StreamMgr_ptr env_streams(TamrixEnv_ptr env)
{
  return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
}

OptsHandler_ptr env_opts(TamrixEnv_ptr env)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
}

ErrorMgr_ptr env_errmgr(TamrixEnv_ptr env)
{
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

hash_ptr help_registry(TamrixEnv_ptr env)
{
  return static_cast<hash_ptr>(TamrixEnv_get_value(env, CMD_HELP_KEY));
}

// Prints the given usage lines on the error stream; result 1.
int print_usage(TamrixEnv_ptr env, std::initializer_list<const char *> lines)
{
  StreamMgr_ptr streams = env_streams(env);
  for (const char *line : lines) StreamMgr_print_error(streams, "%s", line);
  return 1;
}

// Gives null both for an unknown name and when there is no alias table, so callers need only one
// test.
CmdAliasEntry *alias_lookup(TamrixEnv_ptr env, const char *name)
{
  avl_table *table = cmd_alias_table(env);
  void *value = nullptr;
  if (table == nullptr || !avl_lookup(table, const_cast<char *>(name), &value))
    return nullptr;
  return static_cast<CmdAliasEntry *>(value);
}

void alias_remove(TamrixEnv_ptr env, const char *name)
{
  avl_table *table = cmd_alias_table(env);
  void *key = const_cast<char *>(name);
  void *value = nullptr;
  // The key in the table is the name inside the entry itself, so the entry must leave the table
  // before it is freed.
  if (table != nullptr && avl_delete(table, &key, &value)) CmdAliasFree(value);
}

void alias_print(TamrixEnv_ptr env, const CmdAliasEntry *alias)
{
  StreamMgr_ptr streams = env_streams(env);
  StreamMgr_print_output(streams, "%s\t", alias->name);
  for (int i = 0; i < alias->argc; ++i) StreamMgr_print_output(streams, " %s", alias->argv[i]);
  StreamMgr_print_output(streams, "\n");
}

// Registered command names in ascending order, copied so that commands run
// while walking them may change the table.
std::vector<std::string> command_names(TamrixEnv_ptr env)
{
  // A copy is needed because _show_help executes commands while it walks the names, and a live
  // generator would depend on the table staying unchanged.
  std::vector<std::string> names;
  avl_table *table = cmd_command_table(env);
  if (table == nullptr) return names;
  avl_generator *gen = avl_init_gen(table, AVL_FORWARD);
  void *key = nullptr;
  void *value = nullptr;
  while (avl_gen(gen, &key, &value)) names.emplace_back(static_cast<const char *>(key));
  avl_free_gen(gen);
  return names;
}

/* alias, unalias ---------------------------------------------------------- */

int CommandAlias(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "h")) != -1) {
    (void)c;
    return print_usage(env, {"usage: alias [-h] [command [string]]\n",
                             "   -h \t\tPrints the command usage.\n"});
  }

  if (argc == 1) {
    avl_table *table = cmd_alias_table(env);
    if (table == nullptr) return 0;
    avl_generator *gen = avl_init_gen(table, AVL_FORWARD);
    void *key = nullptr;
    void *value = nullptr;
    while (avl_gen(gen, &key, &value)) alias_print(env, static_cast<CmdAliasEntry *>(value));
    avl_free_gen(gen);
    return 0;
  }
  // One word only queries: an unknown alias prints nothing and still counts as success.
  if (argc == 2) {
    CmdAliasEntry *alias = alias_lookup(env, argv[1]);
    if (alias != nullptr) alias_print(env, alias);
    return 0;
  }

  // An old definition is removed first, so redefining a name neither meets a duplicate key nor
  // leaks the former entry.
  alias_remove(env, argv[1]);
  CmdAliasEntry *alias = ALLOC(CmdAliasEntry, 1);
  alias->name = util_strsav(argv[1]);
  // At least three words are present here, so the expansion has at least one. "alias ll ls -x"
  // stores the name "ll" and the two words "ls" and "-x".
  alias->argc = argc - 2;
  alias->argv = ALLOC(char *, alias->argc);
  for (int i = 2; i < argc; ++i) alias->argv[i - 2] = util_strsav(argv[i]);
  // The key is the entry's own copy of the name.
  avl_insert(cmd_alias_table(env), alias->name, alias);
  return 0;
}

int CommandUnalias(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "h")) != -1) {
    (void)c;
    return print_usage(env, {"usage: unalias [-h] alias_names\n",
                             "   -h \t\tPrints the command usage.\n"});
  }
  if (argc < 2) {
    return print_usage(env, {"usage: unalias [-h] alias_names\n",
                             "   -h \t\tPrints the command usage.\n"});
  }
  // Names without an alias are passed over silently, and the result is still 0.
  for (int i = 1; i < argc; ++i) alias_remove(env, argv[i]);
  return 0;
}

/* echo -------------------------------------------------------------------- */

int echo_usage(TamrixEnv_ptr env)
{
  return print_usage(env, {"usage: echo [-h] [-2] [-n] [[-o filename] [-a]] string \n",
                           "   -h \t\tPrints the command usage.\n",
                           "   -2 \t\tRedirects to the standard error.\n",
                           "   -n \t\tDoes not output the trailing newline.\n",
                           "   -o filename \tRedirects the output to the specified file.\n",
                           "   -a \t\tAppends the output to the end of the file specified \n"
                           "      \t\tby the option -o\n"});
}

int CommandEcho(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = env_streams(env);
  bool to_error = false;
  bool newline = true;
  bool append = false;
  std::string file_name;
  bool to_file = false;

  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "h2ano:")) != -1) {
    switch (c) {
      case '2': to_error = true; break;
      case 'n': newline = false; break;
      case 'a': append = true; break;
      case 'o':
        file_name = util_optarg;
        to_file = true;
        break;
      default: return echo_usage(env);
    }
  }

  // This choice holds only without -o, since an opened file replaces the stream below and so takes
  // precedence over -2.
  FILE *out = to_error ? StreamMgr_get_error_stream(streams)
                       : StreamMgr_get_output_stream(streams);
  // The object is declared at function level so that its stream is still usable in the printing
  // loop. Without -o it is never opened.
  UtilsCmdOutput file(env, to_file ? file_name.c_str() : nullptr);
  if (to_file) {
    // The -a switch matters only here, where it selects appending instead of truncating.
    if (file.open("echo: unable to open file %s for writing.\n", append ? "a" : "w") != 0)
      ErrorMgr_rpterr(env_errmgr(env), "echo: an error occured");
    out = file.stream();
  }
  // Each word is followed by a space, the last one too, so "echo a b" prints "a b " before the
  // newline.
  for (int i = util_optind; i < argc; ++i) std::fprintf(out, "%s ", argv[i]);
  if (newline) std::fprintf(out, "\n");
  return 0;
}

/* help -------------------------------------------------------------------- */

int help_usage(TamrixEnv_ptr env)
{
  return print_usage(env, {"usage: help [-a] [-h] [command]\n",
                           "   -h \t\tPrints the command usage.\n",
                           "   -a \t\tPrints help for all internal (hidden) commands.\n"});
}

int CommandHelp(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = env_streams(env);
  bool hidden = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ah")) != -1) {
    if (c == 'a') hidden = true;
    else return help_usage(env);
  }

  if (argc - util_optind == 0) {
    int column = 0;
    for (const std::string &name : command_names(env)) {
      // The two groups are never mixed: plain help lists names without a leading underscore, and
      // -a lists only those with one.
      if ((name[0] == '_') != hidden) continue;
      // A name of 35 characters or more would fill its field and touch the next name, so it gets a
      // line of its own, after closing a half-filled one. A name of 34 characters still leaves one
      // space.
      if (name.size() >= static_cast<size_t>(kHelpColumnWidth)) {
        if (column == 1) StreamMgr_print_output(streams, "\n");
        StreamMgr_print_output(streams, "%s\n", name.c_str());
        column = 0;
        continue;
      }
      StreamMgr_print_output(streams, "%-*s", kHelpColumnWidth, name.c_str());
      if (++column == 2) {
        StreamMgr_print_output(streams, "\n");
        column = 0;
      }
    }
    // An odd number of names leaves the last line open, so it is ended here.
    if (column == 1) StreamMgr_print_output(streams, "\n");
    return 0;
  }
  if (argc - util_optind > 1) return help_usage(env);

  std::string name = argv[util_optind];
  CmdAliasEntry *alias = alias_lookup(env, name.c_str());
  // Help for an alias is help for the first word of its expansion. Only one level is resolved: if
  // that word is itself an alias, it is looked up as it stands.
  if (alias != nullptr && alias->argc > 0) name = alias->argv[0];
  const char *text = cmd_help_get(env, name.c_str());
  if (text == nullptr) {
    StreamMgr_print_error(streams, "Unfound help for command: %s.\n", name.c_str());
    return 1;
  }
  UtilsCmdOutput pager(env, nullptr, true);
  if (pager.open() != 0) return 1;  // a pager that cannot start is reported
  OStream_printf(pager.ostream(), "%s\n", text);
  return 0;
}

/* history ----------------------------------------------------------------- */

int history_usage(TamrixEnv_ptr env)
{
  return print_usage(env, {"usage: history [-h] [num]\n",
                           "   -h \t\tPrints the command usage.\n",
                           "   num \t\tPrints the last num commands.\n"});
}

int CommandHistory(TamrixEnv_ptr env, int argc, char **argv)
{
  // At most two words may follow the command name, enough for a count and -h.
  if (argc > 3) return history_usage(env);
  int count = 30;
  bool numbers = true;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') {
      // As the first word, -h asks for the usage. After a count it hides the event numbers
      // instead, so "history 5 -h" prints five bare lines.
      if (i == 1 && std::strcmp(argv[i], "-h") == 0) return history_usage(env);
      if (argv[i][1] != 'h') return history_usage(env);
      numbers = false;
    }
    else {
      count = std::atoi(argv[i]);
      // This also refuses words that are not numbers, because atoi gives 0 for them.
      if (count < 1) return history_usage(env);
    }
  }

  array_t *history = cmd_history(env);
  const int events = history != nullptr ? array_size(history) : 0;
  StreamMgr_ptr streams = env_streams(env);
  // Events are numbered from 1 while the array starts at 0, hence the n - 1 in the fetch. With 100
  // events and a count of 30 the loop runs from 71 to 100; with 12 events the lower limit is
  // raised from -17 to 1.
  for (int n = std::max(1, events - count + 1); n <= events; ++n) {
    if (numbers) StreamMgr_print_output(streams, "%d\t", n);
    StreamMgr_print_output(streams, "%s\n", array_fetch(char *, history, n - 1));
  }
  return 0;
}

/* quit -------------------------------------------------------------------- */

int CommandQuit(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  // The three ways to quit differ only in their negative status: -1 plain, -2 for -s and -4 for
  // -x. Nothing is freed or ended here; the status stops the source loops on its way out.
  const int c = util_getopt(argc, argv, "hsx");
  if (c == 's') return -2;
  if (c == 'x') return -4;
  if (c == -1 && argc == util_optind) return -1;
  return print_usage(env, {"usage: quit [-h] [-s] | [-x] \n",
                           "   -h  Prints the command usage.\n",
                           "   -s  Frees all the used memory before quitting.\n",
                           "   -x  Exits abruptly and silently.\n"});
}

/* source ------------------------------------------------------------------ */

int source_usage(TamrixEnv_ptr env)
{
  return print_usage(env, {"source [-h] [-p] [-s] [-x] file_name [args]\n",
                           "\t-h Prints the command usage.\n",
                           "\t-p Supplies prompt before reading each line.\n",
                           "\t-s Silently ignores nonexistent file.\n",
                           "\t-x Echoes each line as it is executed.\n"});
}

// Reads one whole line: a line longer than the buffer is read in pieces
// and joined. False at the end of input (nothing read).
bool read_line(TamrixEnv_ptr env, FILE *file, const char *prompt, std::string *line,
               bool *too_long)
{
  // The buffer lives on the heap, which keeps nested source calls from each adding 64 KB to the
  // stack.
  std::vector<char> buffer(kLineBufferSize);
  *too_long = false;
  line->clear();
  if (CmdFgetsFilec(env, buffer.data(), kLineBufferSize, file, prompt) == nullptr)
    return false;
  line->assign(buffer.data());
  if (file == stdin && ::isatty(0)) {
    // The line editor hands the line over whole; one that did not fit
    // lost its end, so it must not run.
    *too_long = line->size() >= static_cast<size_t>(kLineBufferSize - 1);
    return true;
  }
  // A piece that filled the buffer without its newline has more to come.
  size_t piece = line->size();
  // The test uses the length of the latest piece, not of the joined line. A line of 100000
  // characters arrives as 65535 and then 34465, and the short second piece ends the loop. A first
  // piece that is full but ends in a newline is already complete. Later pieces are read with a
  // null prompt so that the prompt is not repeated within a line. If the input ends in the middle,
  // what was read so far is returned as a line.
  while (piece == static_cast<size_t>(kLineBufferSize - 1) && line->back() != '\n' &&
         CmdFgetsFilec(env, buffer.data(), kLineBufferSize, file, nullptr) != nullptr) {
    piece = std::strlen(buffer.data());
    line->append(buffer.data(), piece);
  }
  return true;
}

int CommandSource(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = env_streams(env);
  bool interactive = false;
  bool prompt = false;
  bool silent = false;
  bool echo = false;

  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hipsx")) != -1) {
    switch (c) {
      // The -i switch is accepted but not listed in the usage. It turns on the history, the
      // reminders at end of input and the display of substituted lines.
      case 'i': interactive = true; break;
      case 'p': prompt = true; break;
      case 's': silent = true; break;
      case 'x': echo = true; break;
      default: return source_usage(env);
    }
  }
  if (argc - util_optind < 1) return source_usage(env);

  char *real_name = nullptr;
  FILE *file = Cmd_FileOpen(env, argv[util_optind], "r", &real_name, silent ? 1 : 0);
  if (file == nullptr) {
    MMfree(real_name);
    // With -s a file that cannot be opened counts as success, so a calling script continues.
    return silent ? 0 : 1;
  }

  array_t *history = cmd_history(env);
  int status = 0;
  int reminders = 0;
  std::string line;
  for (;;) {
    // End of file is sticky on a stream. Without clearing it, one end-of-input key at a terminal
    // would make every later read fail at once.
    std::clearerr(file);
    bool too_long = false;
    // The prompt is fetched again for each line, so a command that changes it takes effect on the
    // next one.
    const char *prompt_text = prompt ? TamrixCore_get_prompt_string() : nullptr;
    if (!read_line(env, file, prompt_text, &line, &too_long)) {
      // Five ends of input in a row each print a reminder, and the sixth leaves with -1, the
      // status of a plain quit. The limit also ends the loop when the input is closed for good and
      // each further read fails immediately.
      if (interactive && reminders < kMaxEofReminders) {
        const char *pgm = get_pgm_name(env_opts(env));
        StreamMgr_print_error(streams, "\nUse \"quit\" to leave %s.\n", pgm != nullptr ? pgm : "");
        ++reminders;
        continue;
      }
      // For a script the end of the file is the normal end, with status 0.
      status = interactive ? -1 : 0;
      break;
    }
    // The line is echoed as read, before history substitution and with its own newline.
    if (echo) StreamMgr_print_output(streams, "%s", line.c_str());
    if (too_long) {
      StreamMgr_print_error(streams, "line too long\n");
      status = 1;
      break;
    }
    // The newline ends the line; it is no part of the command or its
    // history event.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();

    int changed = 0;
    // Substitution is applied to script lines as well as typed ones. A null result means it
    // failed, and the line must not run.
    const char *substituted = CmdHistorySubstitution(env, line.c_str(), &changed);
    if (substituted == nullptr) {
      status = 1;
      break;
    }
    std::string command = substituted;  // the shared buffer is reused
    if (interactive && changed) StreamMgr_print_output(streams, "%s\n", command.c_str());

    // The line is recorded before it runs, so the history command sees itself as the latest event
    // and a quit line is also kept. Lines of plain scripts never enter the history, and neither do
    // empty lines.
    if (interactive && !command.empty()) {
      // The array receives its own copy, since command is destroyed at the end of this pass.
      array_insert_last(char *, history, util_strsav(command.c_str()));
      FILE *history_file = Cmd_get_history_file();
      if (history_file != nullptr) {
        std::fprintf(history_file, "%s\n", command.c_str());
        // Flushing after each line keeps the file complete even if the next command ends the
        // process abruptly.
        std::fflush(history_file);
      }
    }

    status = Cmd_CommandExecute(env, command.c_str());
    // Failures and quit requests both end the loop, in interactive mode too, where the caller gets
    // the status.
    if (status != 0) break;
    // Only a command that succeeded resets the count, so the limit applies to consecutive ends of
    // input.
    reminders = 0;
  }

  if (file != stdin) {
    // Only a positive status is a failure worth a message. A quit inside the script gives a
    // negative one and passes silently.
    if (status > 0) StreamMgr_print_error(streams, "aborting 'source %s'\n", real_name);
    // This runs only for real files: stdin belongs to the process and may still be read by an
    // outer loop.
    std::fclose(file);
  }
  MMfree(real_name);

  // A failure becomes -3 when the option asks for it. Being negative, it also stops each enclosing
  // source without being converted again or printing another message.
  if (status > 0 && opt_on_failure_script_quits(env_opts(env))) return -3;
  return status;
}

/* time, usage, which ------------------------------------------------------ */

int CommandTime(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "h")) != -1) {
    (void)c;
    return print_usage(env, {"usage: time [-h]\n", "   -h \t\tPrints the command usage.\n"});
  }
  if (argc != util_optind) {
    return print_usage(env, {"usage: time [-h]\n", "   -h \t\tPrints the command usage.\n"});
  }
  // The start time is kept in the environment as an integer in a pointer, one higher than its
  // value, so a stored 1 stands for 0 ms.
  const long start = static_cast<long>(reinterpret_cast<intptr_t>(
                         TamrixEnv_get_value(env, CMD_START_TIME_KEY))) - 1;
  const long now = util_cpu_time();
  const long total = now - start;
  // Elapsed time counts from the previous run, or from the start if that is later, as on the first
  // run. With a start of 200 ms, a run at 1700 prints 1.50 for both figures, and a run at 2000
  // prints 0.30 elapsed and 1.80 total.
  const long elapse = now - std::max(time_last_run, start);
  StreamMgr_print_output(env_streams(env), "elapse: %2.2f seconds, total: %2.2f seconds\n",
                         static_cast<double>(elapse) / 1000.0,
                         static_cast<double>(total) / 1000.0);
  // The mark is kept for the whole process, not per environment, and moves only after a successful
  // report; a usage error leaves it alone.
  time_last_run = now;
  return 0;
}

int CommandUsage(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "h")) != -1) {
    (void)c;
    return print_usage(env, {"usage: usage [-h]\n", "   -h \t\tPrints the command usage.\n"});
  }
  if (argc != util_optind) {
    return print_usage(env, {"usage: usage [-h]\n", "   -h \t\tPrints the command usage.\n"});
  }
  // The statistics are written straight to the raw output stream, not through the print functions.
  util_print_cpu_stats(StreamMgr_get_output_stream(env_streams(env)));
  return 0;
}

int CommandWhich(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "h")) != -1) {
    (void)c;
    return print_usage(env, {"usage: which [-h] file_name\n",
                             "   -h \t\tPrints the command usage.\n"});
  }
  if (argc - util_optind != 1) {
    return print_usage(env, {"usage: which [-h] file_name\n",
                             "   -h \t\tPrints the command usage.\n"});
  }
  char *real_name = nullptr;
  // The file is opened only to learn the name under which it was found, using the same lookup as
  // source, so the answer matches what source would read.
  FILE *file = Cmd_FileOpen(env, argv[util_optind], "r", &real_name, 0);
  if (file == nullptr) {
    // The system's reason has been printed; a file that cannot be opened
    // is a failure of the command.
    MMfree(real_name);
    return 1;
  }
  StreamMgr_print_output(env_streams(env), "%s\n", real_name);
  // The lookup may yield stdin, which must stay open because the shell can be reading its commands
  // from it.
  if (file != stdin) std::fclose(file);
  MMfree(real_name);
  return 0;
}

/* hidden commands --------------------------------------------------------- */

int CommandMemoryProfile(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "f:hpu:")) != -1) {
    // The switches are accepted so that a correct call reaches the message below, but their values
    // are not used. Other switches print the usage.
    if (c == 'f' || c == 'p' || c == 'u') continue;
    return print_usage(env, {"usage: _memory_profile [-h] [-f <filename>]",
                             "[-p] [-u <units>] <filenames>\n",
                             "   -h\t\tPrints the command usage.\n",
                             "   -f <file>\tFile to read the purify dump",
                             " from. The default is \"purify.log\".\n",
                             "   -p\t\tPrints also the packages that do not ",
                             "allocate any memory.\n",
                             "   -u <units>\tUnits to print the memory usage",
                             " in. It may be b for bytes\n",
                             "     \t\tk for kilobytes, m for megabytes and ",
                             "g for gigabytes.\n"});
  }
  StreamMgr_print_error(env_streams(env), "Command not available: Tamrix has not been ");
  StreamMgr_print_error(env_streams(env), "compiled with purify.\n");
  return 0;
}

int CommandShowHelp(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = env_streams(env);
  bool long_help = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "fh")) != -1) {
    if (c == 'f') long_help = true;
    else {
      return print_usage(env, {"usage: _show_help [-f] [-h]\n",
                               "   -f \t\tPrints the long help for all commands.\n",
                               "      \t\tBy default the short help is printed.\n"});
    }
  }

  const std::string rule = std::string(78, '=') + "\n";
  char *lib = CInit_TamrixObtainLibrary();
  // The library path is copied into a string so that the allocated one can be freed before the
  // loop, and a null path becomes an empty prefix.
  const std::string library = lib != nullptr ? lib : "";
  MMfree(lib);
  // Both hidden and visible commands are covered, this one too. Running "_show_help -h" from here
  // only prints its usage, so it does not recurse.
  for (const std::string &name : command_names(env)) {
    // Headings and rules go to the error stream because print_usage writes there, which keeps each
    // heading next to its text.
    StreamMgr_print_error(streams, "%s", rule.c_str());
    char buffer[kShowHelpBufferSize];
    if (!long_help) {
      StreamMgr_print_error(streams, "COMMAND = %s\n", name.c_str());
      const int chars = std::snprintf(buffer, sizeof(buffer), "%s -h", name.c_str());
      // The macro receives the length snprintf wanted, which exceeds the buffer size when the text
      // was cut. The same check guards the page path below.
      SNPRINTF_CHECK(chars, sizeof(buffer));
      (void)Cmd_CommandExecute(env, buffer);
    }
    else {
      const int chars = std::snprintf(buffer, sizeof(buffer), "%s/help/%sCmd.txt",
                                      library.c_str(), name.c_str());
      SNPRINTF_CHECK(chars, sizeof(buffer));
      FILE *page = std::fopen(buffer, "r");
      // A missing page is reported and the loop goes on, so one command without a manual does not
      // stop the listing.
      if (page == nullptr) {
        StreamMgr_print_error(streams, "The manual for the command '%s'is not available.\n",
                              name.c_str());
      }
      else {
        FILE *err = StreamMgr_get_error_stream(streams);
        // The variable is an int because fgetc returns EOF outside the range of a byte; a char
        // could confuse it with a real byte.
        int ch;
        while ((ch = std::fgetc(page)) != EOF) std::fputc(ch, err);
        std::fclose(page);
      }
    }
    StreamMgr_print_error(streams, "%s", rule.c_str());
  }
  return 0;
}

}  // namespace

// Serves as a handler for a command that is turned off: it names the command from argv[0] and
// fails, so a script that calls it stops there.
int Cmd_command_not_available(TamrixEnv_ptr env, int argc, char **argv)
{
  (void)argc;
  StreamMgr_print_error(env_streams(env), "Error: command %s is currently disabled\n", argv[0]);
  return 1;
}

/* Registration and help registry ------------------------------------------ */

void Cmd_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, "alias", CommandAlias, 0, true);
  Cmd_CommandAdd(env, "echo", CommandEcho, 0, true);
  Cmd_CommandAdd(env, "help", CommandHelp, 0, true);
  Cmd_CommandAdd(env, "quit", CommandQuit, 0, true);
  Cmd_CommandAdd(env, "source", CommandSource, 0, true);
  Cmd_CommandAdd(env, "unalias", CommandUnalias, 0, true);
  Cmd_CommandAdd(env, "time", CommandTime, 0, true);
  Cmd_CommandAdd(env, "usage", CommandUsage, 0, true);
  Cmd_CommandAdd(env, "history", CommandHistory, 0, true);
  Cmd_CommandAdd(env, "which", CommandWhich, 0, true);
  Cmd_CommandAdd(env, "_memory_profile", CommandMemoryProfile, 0, true);
  Cmd_CommandAdd(env, "_show_help", CommandShowHelp, 0, true);
  // The texts are loaded with the commands, so help can answer as soon as this returns.
  cmd_help_init(env);
}

void Cmd_quit_cmd(TamrixEnv_ptr env) { cmd_help_quit(env); }

void cmd_help_init(TamrixEnv_ptr env)
{
  for (int i = 0; i < cmd_framework_help_table_size; ++i) {
    cmd_help_add(env, cmd_framework_help_table[i].name, cmd_framework_help_table[i].text);
  }
}

// The registry is created by whoever adds first, so packages need no set-up call before adding
// their texts. The text is handed over without a copy being made here.
void cmd_help_add(TamrixEnv_ptr env, const char *name, const char *text)
{
  hash_ptr registry = help_registry(env);
  if (registry == nullptr) {
    registry = new_assoc_string_key();
    TamrixEnv_set_value(env, CMD_HELP_KEY, registry);
  }
  insert_assoc(registry, name, const_cast<char *>(text));
}

// Null means that there is no text or no registry, and the help command reports both as unfound
// help.
const char *cmd_help_get(TamrixEnv_ptr env, const char *name)
{
  hash_ptr registry = help_registry(env);
  if (registry == nullptr) return nullptr;
  return static_cast<const char *>(find_assoc(registry, name));
}

void cmd_help_remove(TamrixEnv_ptr env, const char *name)
{
  hash_ptr registry = help_registry(env);
  // A missing registry is accepted, so a package may remove its texts even after cmd_help_quit has
  // run.
  if (registry != nullptr) (void)remove_assoc(registry, name);
}

void cmd_help_quit(TamrixEnv_ptr env)
{
  // The registry is taken out of the environment before it is freed, so later lookups cannot reach
  // freed memory.
  hash_ptr registry = static_cast<hash_ptr>(TamrixEnv_remove_value(env, CMD_HELP_KEY));
  if (registry != nullptr) free_assoc(registry);
}
