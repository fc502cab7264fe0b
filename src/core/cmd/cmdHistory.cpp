// History substitution: references to earlier command lines ("%%", "%$",
// "%:2", "%-1", "%re", "^old^new") are replaced before a line runs.
#include "core/cmd/cmd.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmdInt.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// Results are handed back in one shared buffer, valid until the next call;
// it grows with the result, so a line of any length can be substituted.
std::string result_buffer;
// A word selected by number is cut to this many characters.
const size_t kMaxWordLength = 127;

// A semicolon separates words too, so no word of an event spans two commands: "read a;go" has the
// words "read", "a" and "go".
bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ';'; }

StreamMgr_ptr env_streams(TamrixEnv_ptr env)
{
  return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
}

// Start offsets of the words of an event.
std::vector<size_t> word_starts(const std::string &event)
{
  std::vector<size_t> starts;
  size_t i = 0;
  while (i < event.size()) {
    while (i < event.size() && is_separator(event[i])) ++i;
    // The event ended in separators: there is no further word to record.
    if (i >= event.size()) break;
    // For "a  b;c", with two blanks after the a, the offsets recorded are 0, 3 and 5.
    starts.push_back(i);
    while (i < event.size() && !is_separator(event[i])) ++i;
  }
  return starts;
}

std::string word_at(const std::string &event, size_t start)
{
  size_t end = start;
  while (end < event.size() && !is_separator(event[end])) ++end;
  return event.substr(start, end - start);
}

// A missing history counts as an empty one, which keeps the callers from fetching an event out of
// it.
int history_size(TamrixEnv_ptr env)
{
  array_t *h = cmd_history(env);
  return h != nullptr ? array_size(h) : 0;
}

// The caller must have checked that number lies between 1 and history_size; neither the range nor
// a missing history is tested here.
std::string history_event(TamrixEnv_ptr env, int number)  // 1-based
{
  return array_fetch(char *, cmd_history(env), number - 1);
}

// Moves p past the digits it reads. Without a digit at p it returns false and leaves both p and
// *value as they were.
bool read_number(const char *&p, long *value)
{
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long n = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    // Saturate: any number this large names no event.
    if (n < 100000000) n = n * 10 + (*p - '0');
    // Digits past the limit are still consumed, so none of them ends up in the substituted line:
    // 99999999 followed by a 9 gives 999999999, and from there n stays.
    ++p;
  }
  *value = n;
  return true;
}

}  // namespace

char cmd_history_char(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opts != nullptr && OptsHandler_is_option_registered(opts, "history_char")) {
    const char *value = OptsHandler_get_string_option_value(opts, "history_char");
    // Null, the invalid marker and an empty text all count as no option value, and the stored
    // character is tried instead.
    if (value != nullptr && value != reinterpret_cast<const char *>(static_cast<intptr_t>(OPTION_VALUE_INVALID)) &&
        value[0] != '\0') {
      // Stored because the prompt looks at this key and not at the option. Going through unsigned
      // char keeps the stored number from being negative.
      TamrixEnv_set_value(env, CMD_HISTORY_CHAR_KEY,
                          reinterpret_cast<void *>(
                              static_cast<intptr_t>(static_cast<unsigned char>(value[0]))));
      return value[0];
    }
  }
  if (TamrixEnv_has_value(env, CMD_HISTORY_CHAR_KEY)) {
    return static_cast<char>(reinterpret_cast<intptr_t>(
        TamrixEnv_get_value(env, CMD_HISTORY_CHAR_KEY)));
  }
  return '%';
}

// Returns null after an error message, the line itself (past its leading blanks) when nothing was
// replaced, or else the shared buffer. *changed tells of substitutions; dropping the backslash of
// an escaped character leaves it 0 although the text differs.
const char *CmdHistorySubstitution(TamrixEnv_ptr env, const char *line,
                                   int *changed)
{
  StreamMgr_ptr streams = env_streams(env);
  *changed = 0;
  while (*line != '\0' && std::isspace(static_cast<unsigned char>(*line))) ++line;
  if (*line == '\0') return line;

  const int count = history_size(env);
  const std::string last = count > 0 ? history_event(env, count) : std::string();

  std::string result;
  // With the last event "read foo", "^foo^bar" gives "read bar". The first match alone is
  // replaced, and the new text runs to the end of the line, further carets included.
  if (line[0] == '^') {
    const char *second = std::strchr(line + 1, '^');
    std::string old_text, new_text;
    size_t at = std::string::npos;
    if (second != nullptr) {
      old_text.assign(line + 1, second);
      new_text = second + 1;
      at = last.find(old_text);
    }
    if (at == std::string::npos) {
      StreamMgr_print_error(streams, "Modifier failed\n");
      return nullptr;
    }
    result = last;
    result.replace(at, old_text.size(), new_text);
    *changed = 1;
  }
  else {
    const char hist = cmd_history_char(env);
    bool rewritten = false;
    const char *p = line;
    while (*p != '\0') {
      if (*p != hist) {
        result += *p++;
        continue;
      }
      // A backslash before the character makes it literal: "\%" becomes "%". The test of p[-1]
      // makes sure the backslash was typed and is not the end of an event just inserted.
      if (!result.empty() && result.back() == '\\' && p > line && p[-1] == '\\') {
        result.back() = hist;
        rewritten = true;
        ++p;
        continue;
      }
      // From here on last is a real event; without a history every reference fails.
      if (count == 0) {
        StreamMgr_print_error(streams, "Event %d not found\n", 0);
        return nullptr;
      }
      ++p;  // the history character
      const std::vector<size_t> starts = word_starts(last);
      long n = 0;
      if (*p == hist) {
        result += last;
        ++p;
      }
      else if (*p == '$') {
        if (!starts.empty()) result += last.substr(starts.back());
        ++p;
      }
      else if (*p == '*') {
        // An event of one word has no arguments: nothing is inserted.
        if (starts.size() > 1) result += last.substr(starts[1]);
        ++p;
      }
      else if (*p == ':') {
        ++p;
        if (!read_number(p, &n)) n = 0;
        // Words count from 0: in "read -i m" the selector ":2" gives "m". A missing number means
        // word 0, and an event without words fails here as well.
        if (static_cast<size_t>(n) >= starts.size()) {
          StreamMgr_print_error(streams, "Bad %c arg selector\n", hist);
          return nullptr;
        }
        result += word_at(last, starts[n]).substr(0, kMaxWordLength);
      }
      else if (*p == '-') {
        ++p;
        if (!read_number(p, &n) || n == 0 || n > count) {
          StreamMgr_print_error(streams, "Event %ld not found\n",
                                static_cast<long>(count) + 1 - n);
          return nullptr;
        }
        // Counts back from the newest: with 5 events, "%-1" is event 5 and "%-5" is event 1.
        result += history_event(env, count + 1 - static_cast<int>(n));
      }
      else if (read_number(p, &n)) {
        if (n == 0 || n > count) {
          StreamMgr_print_error(streams, "Event %ld not found\n", n);
          return nullptr;
        }
        result += history_event(env, static_cast<int>(n));
      }
      else {
        const char *end = p;
        while (*end != '\0' && !is_separator(*end)) ++end;
        const std::string prefix(p, end);
        int found = 0;
        // Newest first, so the latest event with this prefix wins. An empty prefix matches the
        // newest event.
        for (int e = count; e >= 1 && found == 0; --e) {
          if (history_event(env, e).compare(0, prefix.size(), prefix) == 0) found = e;
        }
        if (found == 0) {
          StreamMgr_print_error(streams, "Event not found: %s\n", prefix.c_str());
          return nullptr;
        }
        result += history_event(env, found);
        p = end;
      }
      *changed = 1;
    }
    if (!*changed && !rewritten) return line;
  }

  // Replaced after the whole line has been read, so a line that lies in this buffer from an
  // earlier call can be passed in.
  result_buffer = std::move(result);
  return result_buffer.c_str();
}
