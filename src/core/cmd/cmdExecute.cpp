// Execution of command lines: segments split at ";" with quotes and "#"
// comments, the shell escape, alias expansion, "$" option variables, and
// the dispatch of each command inside a recovery region.
#include "core/cmd/cmd.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmdInt.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// At most this many alias expansions succeed for one command segment.
const int kMaxAliasExpansions = 19;
// Option variables whose values name further variables are expanded at
// most this deep; a cycle is caught before by the list of open names.
const int kMaxInterpolationDepth = 64;

char shell_char = '!';

volatile sig_atomic_t sigint_pending = 0;

extern "C" void sigterm_handler(int)
{
  // Only a flag: printing or jumping from here is not async-signal-safe.
  // The dispatcher turns it into "Interrupt" at its next poll.
  sigint_pending = 1;
}

bool is_white(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

OptsHandler_ptr env_opts(TamrixEnv_ptr env)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
}

StreamMgr_ptr env_streams(TamrixEnv_ptr env)
{
  return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
}

ErrorMgr_ptr env_errmgr(TamrixEnv_ptr env)
{
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

bool interactive(TamrixEnv_ptr env) { return !opt_batch(env_opts(env)); }

void update_shell_char(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = env_opts(env);
  if (!OptsHandler_is_option_registered(opts, "shell_char")) return;
  const char *value = OptsHandler_get_string_option_value(opts, "shell_char");
  // An empty value would make the end of every line a shell escape; the
  // character in force stays instead.
  if (value != nullptr && value != reinterpret_cast<const char *>(static_cast<intptr_t>(OPTION_VALUE_INVALID)) &&
      value[0] != '\0')
    shell_char = value[0];
}

/* Interpolation of "$" variables ----------------------------------------- */

std::string interpolate(TamrixEnv_ptr env, const std::string &word,
                        std::vector<std::string> &open_names);

// The value of a registered option as text, its own variables expanded.
bool variable_value(TamrixEnv_ptr env, const std::string &name,
                    std::vector<std::string> &open_names, std::string *out)
{
  OptsHandler_ptr opts = env_opts(env);
  if (!OptsHandler_is_option_registered(opts, name.c_str())) return false;
  if (std::find(open_names.begin(), open_names.end(), name) != open_names.end() ||
      static_cast<int>(open_names.size()) >= kMaxInterpolationDepth) {
    StreamMgr_print_error(env_streams(env),
                          "Variable \"%s\" refers back to itself: "
                          "not expanded\n", name.c_str());
    return false;
  }
  char *text = OptsHandler_get_string_representation_option_value(opts, name.c_str());
  std::string value = text != nullptr ? text : "";
  MMfree(text);
  if (value.find('$') != std::string::npos) {
    open_names.push_back(name);
    value = interpolate(env, value, open_names);
    open_names.pop_back();
  }
  *out = value;
  return true;
}

std::string interpolate(TamrixEnv_ptr env, const std::string &word,
                        std::vector<std::string> &open_names)
{
  std::string result;
  size_t i = 0;
  while (i < word.size()) {
    if (word[i] != '$') {
      result += word[i++];
      continue;
    }
    size_t end = i + 1;
    while (end < word.size() && word[end] != ':' && word[end] != '/') {
      if (word[end] == '$') {
        StreamMgr_print_error(env_streams(env),
                              "Cannot have nested $ signs, not found termination\n");
        // The rest of the word stays as written.
        return result + word.substr(i);
      }
      ++end;
    }
    std::string name = word.substr(i + 1, end - i - 1);
    std::string value;
    if (name.empty()) {
      // A lone "$" is dropped.
    }
    else if (variable_value(env, name, open_names, &value)) {
      result += value;
    }
    else {
      result += '$';
      result += name;
    }
    i = end;
  }
  return result;
}

/* Aliases ----------------------------------------------------------------- */

CmdAliasEntry *alias_get(TamrixEnv_ptr env, const std::string &name)
{
  avl_table *table = cmd_alias_table(env);
  void *value = nullptr;
  if (table == nullptr || !avl_lookup(table, const_cast<char *>(name.c_str()), &value))
    return nullptr;
  return static_cast<CmdAliasEntry *>(value);
}

int com_dispatch(TamrixEnv_ptr env, const std::vector<std::string> &words);

int alias_loop_error(TamrixEnv_ptr env)
{
  StreamMgr_print_error(env_streams(env), "error -- alias loop\n");
  return 1;
}

int apply_alias(TamrixEnv_ptr env, std::vector<std::string> &words, int &counter)
{
  if (counter > kMaxAliasExpansions) return alias_loop_error(env);
  for (;;) {
    if (words.empty()) return 0;
    CmdAliasEntry *alias = alias_get(env, words[0]);
    if (alias == nullptr) return 0;

    const bool self_reference = alias->argc > 0 && words[0] == alias->argv[0];
    words.erase(words.begin());
    size_t pos = 0;
    bool substituted = false;

    for (int d = 0; d < alias->argc; ++d) {
      int changed = 0;
      const char *sub = CmdHistorySubstitution(env, alias->argv[d], &changed);
      if (sub == nullptr) return 1;
      if (changed) substituted = true;
      std::string text = sub;
      std::string rest;
      std::vector<std::string> piece = cmd_split_line(env, text.c_str(), &rest);
      // A piece followed by more text was a complete command: it runs now.
      while (!rest.empty()) {
        if (apply_alias(env, piece, counter) != 0) return 1;
        if (com_dispatch(env, piece) != 0) return 1;
        text = rest;
        piece = cmd_split_line(env, text.c_str(), &rest);
      }
      words.insert(words.begin() + static_cast<long>(pos), piece.begin(), piece.end());
      pos += piece.size();
    }
    // History references in the definition consumed the arguments.
    if (substituted) words.resize(pos);

    ++counter;
    if (counter > kMaxAliasExpansions) return alias_loop_error(env);
    if (words.empty() || self_reference) return 0;
  }
}

/* Dispatch ---------------------------------------------------------------- */

char **make_argv(const std::vector<std::string> &words)
{
  char **argv = ALLOC(char *, words.size() + 1);
  for (size_t i = 0; i < words.size(); ++i) argv[i] = util_strsav(words[i].c_str());
  argv[words.size()] = nullptr;
  return argv;
}

// Called by the dispatcher after the handler and by Cmd_poll_signals from
// long-running code: an interrupt abandons the running command.
void take_interrupt(TamrixEnv_ptr env)
{
  if (sigint_pending == 0) return;
  sigint_pending = 0;
  StreamMgr_ptr streams = env_streams(env);
  StreamMgr_print_output(streams, "Interrupt\n");
  if (interactive(env) && !TamrixEnv_get_flag(env, CMD_REENTRANT_FLAG)) {
    const char *pgm = get_pgm_name(env_opts(env));
    StreamMgr_print_error(streams,
                          "Warning: %s status may be not consistent. "
                          "Use 'reset' command if needed.\n",
                          pgm != nullptr ? pgm : "");
  }
  ErrorMgr_long_jmp(env_errmgr(env));
}

int com_dispatch(TamrixEnv_ptr env, const std::vector<std::string> &words)
{
  if (words.empty()) return 0;

  CmdCommandEntry *entry = Cmd_CommandGet(env, words[0].c_str());
  if (entry == nullptr) {
    StreamMgr_print_error(env_streams(env), "unknown command '%s'\n", words[0].c_str());
    return 1;
  }

  const bool is_interactive = interactive(env);
  if (is_interactive) {
    sigint_pending = 0;
    std::signal(SIGINT, sigterm_handler);
  }

  // The handler may change the table (remove itself): call through a copy.
  PFI handler = entry->command_fp;
  const bool reentrant = entry->reentrant;
  StreamMgr_ptr streams = env_streams(env);
  const int mark = StreamMgr_redirection_mark(streams);
  int result = 1;
  int argc = static_cast<int>(words.size());
  char **argv = make_argv(words);

  ERRMGR_TRY(env_errmgr(env)) {
    TamrixEnv_set_flag(env, CMD_REENTRANT_FLAG, reentrant);
    result = handler(env, argc, argv);
    // An interrupt during the handler abandons the command; the warning
    // depends on whether the command was reentrant.
    take_interrupt(env);
    TamrixEnv_set_flag(env, CMD_REENTRANT_FLAG, true);
    cmd_flush_if_asked(env);

    OptsHandler_ptr opts = env_opts(env);
    if (result == 0 && !TamrixEnv_get_flag(env, CMD_AUTOEXEC_FLAG) &&
        OptsHandler_is_option_registered(opts, "autoexec")) {
      const char *line = OptsHandler_get_string_option_value(opts, "autoexec");
      std::string copy = (line != nullptr && line != reinterpret_cast<const char *>(static_cast<intptr_t>(OPTION_VALUE_INVALID))) ? line : "";
      TamrixEnv_set_flag(env, CMD_AUTOEXEC_FLAG, true);
      result = Cmd_CommandExecute(env, copy.c_str());
      TamrixEnv_set_flag(env, CMD_AUTOEXEC_FLAG, false);
    }
  }
  ERRMGR_FAIL {
    TamrixEnv_set_flag(env, CMD_REENTRANT_FLAG, true);
    TamrixEnv_set_flag(env, CMD_AUTOEXEC_FLAG, false);
    result = 1;
  }
  CmdFreeArgv(argc, argv);
  // Output redirections the command left open (an error skipped its own
  // restore) are closed here.
  StreamMgr_restore_redirections(streams, mark);

  if (is_interactive) std::signal(SIGINT, SIG_IGN);
  return result;
}

int run_shell(TamrixEnv_ptr env, const char *text)
{
  StreamMgr_flush_streams(env_streams(env));
  int status = std::system(text);
  if (status == -1) {
    // No shell could be started; -1 must not read as a "quit" result.
    StreamMgr_print_error(env_streams(env), "Unable to run the shell command \"%s\"\n", text);
    return 1;
  }
  return status;
}

}  // namespace

/* Splitting --------------------------------------------------------------- */

std::vector<std::string> cmd_split_line(TamrixEnv_ptr env, const char *text,
                                        std::string *rest)
{
  std::vector<std::string> words;
  const char *p = text;
  for (;;) {
    while (*p != '\0' && is_white(*p)) ++p;
    if (*p == '\0' || *p == ';' || *p == '#') break;

    // Extent of the word.
    const char *start = p;
    bool in_single = false;
    bool in_double = false;
    for (; *p != '\0'; ++p) {
      const char c = *p;
      if (!in_single && !in_double && (c == ';' || c == '#' || is_white(c))) break;
      if (c == '"') {
        if (!in_single) in_double = !in_double;
      }
      else if (c == '\'') {
        // f'3/4 is a fraction constant of the model language: its quote
        // opens nothing.
        const bool fraction = !in_single && p != start && p[-1] == 'f';
        if (!in_double && !fraction) in_single = !in_single;
      }
    }
    if (in_single || in_double) {
      StreamMgr_print_error(env_streams(env), "ignoring unbalanced quote ...\n");
    }

    // The word itself, quotes dropped, white space folded to one blank.
    std::string word;
    in_single = false;
    in_double = false;
    for (const char *q = start; q < p; ++q) {
      const char c = *q;
      if (c == '\'' && !in_double) {
        in_single = !in_single;
      }
      else if (c == '"' && !in_single) {
        in_double = !in_double;
      }
      else if (is_white(c)) {
        if (!word.empty() && word.back() != ' ') word += ' ';
      }
      else {
        word += c;
      }
    }
    words.push_back(word);
  }

  if (*p == ';') *rest = p + 1;
  else if (*p == '#') rest->clear();
  else *rest = p;
  return words;
}

/* Public entry points ----------------------------------------------------- */

int Cmd_CommandExecute(TamrixEnv_ptr env, const char *line)
{
  if (interactive(env)) std::signal(SIGINT, SIG_IGN);

  std::string remaining = line != nullptr ? line : "";
  int status = 0;
  for (;;) {
    size_t i = 0;
    while (i < remaining.size() && is_white(remaining[i])) ++i;
    update_shell_char(env);
    if (i < remaining.size() && remaining[i] == shell_char) {
      return run_shell(env, remaining.c_str() + i + 1);
    }

    std::string rest;
    std::vector<std::string> words = cmd_split_line(env, remaining.c_str() + i, &rest);

    int counter = 0;
    status = apply_alias(env, words, counter);
    if (status != 0) return status;

    for (std::string &w : words) {
      if (w.find('$') != std::string::npos) {
        std::vector<std::string> open_names;
        w = interpolate(env, w, open_names);
      }
    }
    status = com_dispatch(env, words);
    if (status != 0 || rest.empty()) break;
    remaining = rest;
  }
  return status;
}

int Cmd_CommandExecuteArgv(TamrixEnv_ptr env, int argc, const char **argv)
{
  if (interactive(env)) std::signal(SIGINT, SIG_IGN);
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
  return com_dispatch(env, words);
}

int Cmd_SecureCommandExecute(TamrixEnv_ptr env, const char *line)
{
  int result = 1;
  if (!ErrorMgr_protect(env_errmgr(env), [&] { result = Cmd_CommandExecute(env, line); }))
    result = 1;
  return result;
}

bool Cmd_interrupt_pending(void) { return sigint_pending != 0; }

void Cmd_poll_signals(TamrixEnv_ptr env)
{
  cmd_flush_if_asked(env);
  take_interrupt(env);
}
