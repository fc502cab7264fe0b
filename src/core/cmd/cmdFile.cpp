// Getting command lines in: one line from a script, a pipe or the terminal
// (with the prompt and the line editor), and the opening of the files that
// commands name, along the search path.
#include "core/cmd/cmd.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <readline/history.h>
#include <readline/readline.h>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmdInt.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// At the terminal an end of input is ignored and the prompt comes back; a
// terminal that keeps answering end of input (it was hung up) would make
// that a busy loop, so after this many in a row the end is reported.
const int kMaxTerminalEofs = 5;

char prompt_history_char(TamrixEnv_ptr env)
{
  if (TamrixEnv_has_value(env, CMD_HISTORY_CHAR_KEY)) {
    return static_cast<char>(reinterpret_cast<intptr_t>(
        TamrixEnv_get_value(env, CMD_HISTORY_CHAR_KEY)));
  }
  return '%';
}

void write_prompt(TamrixEnv_ptr env, const char *prompt)
{
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  StreamMgr_flush_streams(streams);
  const char hist = prompt_history_char(env);
  array_t *history = cmd_history(env);
  char number[256];
  const int chars = std::snprintf(number, sizeof(number), "%d",
                                  (history != nullptr ? array_size(history) : 0) + 1);
  SNPRINTF_CHECK(chars, sizeof(number));
  for (const char *p = prompt; *p != '\0'; ++p) {
    if (*p == hist) {
      (void)!::write(1, number, std::strlen(number));
    }
    else {
      (void)!::write(1, p, 1);
    }
  }
  std::fflush(StreamMgr_get_output_stream(streams));
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

char *CmdFgetsFilec(TamrixEnv_ptr env, char *buffer, int size, FILE *file,
                    const char *prompt)
{
  if (size <= 0) return nullptr;
  if (file != stdin || !::isatty(0)) {
    if (prompt != nullptr) write_prompt(env, prompt);
    return std::fgets(buffer, size, file);
  }

  cmd_set_completion_env(env);
  char *line = nullptr;
  for (int eofs = 0; line == nullptr; ++eofs) {
    if (eofs == kMaxTerminalEofs) return nullptr;
    line = readline(prompt != nullptr ? prompt : "");
  }
  const char *start = line;
  while (is_blank(*start)) ++start;
  size_t len = std::strlen(start);
  while (len > 0 && is_blank(start[len - 1])) --len;
  std::string text(start, len);
  std::free(line);  // the line editor allocates with malloc
  if (!text.empty()) add_history(text.c_str());
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}

FILE *Cmd_FileOpen(TamrixEnv_ptr env, const char *name, const char *mode,
                   char **opened_name, int silent)
{
  char *real = nullptr;
  FILE *file = nullptr;
  if (std::strcmp(name, "-") == 0) {
    if (std::strcmp(mode, "w") == 0) {
      real = util_strsav("stdout");
      file = stdout;
    }
    else {
      real = util_strsav("stdin");
      file = stdin;
    }
  }
  else {
    OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
    if (std::strcmp(mode, "r") == 0 && opts != nullptr &&
        OptsHandler_is_option_registered(opts, "open_path")) {
      const char *open_path = OptsHandler_get_string_option_value(opts, "open_path");
      if (open_path != nullptr &&
          open_path != reinterpret_cast<const char *>(static_cast<intptr_t>(OPTION_VALUE_INVALID))) {
        char *lib = Opt_library_dir();
        const std::string path = std::string(open_path) + ":" + (lib != nullptr ? lib : "");
        MMfree(lib);
        real = util_file_search(name, path.c_str(), "r");
      }
    }
    if (real == nullptr) real = util_tilde_expand(name);
    file = std::fopen(real, mode);
    if (file == nullptr && silent == 0) std::perror(real);
  }

  if (opened_name != nullptr) *opened_name = real;
  else MMfree(real);
  return file;
}
