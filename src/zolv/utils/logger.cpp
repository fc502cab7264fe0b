// The solver logger: section set, levels and the terminal spinner.
#include "zolv/utils/logger.h"

#include <cstdlib>

#include "zolv/utils/os.h"
#include "zolv/utils/strutils.h"

namespace zolv {

Logger::Logger() = default;

Logger::~Logger()
{
  // The set holds heap copies made by enable_section, so each is released here.
  for (char* name : d_sections) std::free(name);
}

void Logger::enable_section(const char* name)
{
  if (!name) name = "";
  char* key = const_cast<char*>(name);
  // A name already present returns before the copy is made, as a second copy would have no owner.
  if (d_sections.find(key) != d_sections.end()) return;
  char* copy = str::cstrdup(name);
  try {
    d_sections.insert(copy);
  } catch (...) {
    std::free(copy);
    throw;
  }
}

void Logger::disable_section(const char* name)
{
  if (!name) return;
  auto it = d_sections.find(const_cast<char*>(name));
  if (it == d_sections.end()) return;
  // The stored pointer, not the caller's, is the one to free, and only after erase, so the set
  // never holds a dangling key.
  char* stored = *it;
  d_sections.erase(it);
  std::free(stored);
}

bool Logger::section_enabled(const char* name) const
{
  if (d_all_sections || !name || name[0] == '\0') return true;
  // Asked before every message of a hot loop, mostly with none enabled.
  if (d_sections.empty()) return false;
  return d_sections.find(const_cast<char*>(name)) != d_sections.end();
}

Logger& Logger::operator<<(const TTYLog&)
{
  // Level -1 sticks: a later loglevel is ignored while d_level is negative, until endlog or
  // flushlog resets it to 0.
  if (!is_terminal(*d_out)) d_level = -1;
  return *this;
}

Logger& Logger::operator<<(const EndLog&)
{
  if (printing()) {
    *d_out << '\n';
    d_out->flush();
    // Lets the next printed value return the cursor over a spinner drawn in between.
    if (d_progress_enabled) d_progress_pending = true;
  }
  d_level = 0;
  d_mute = false;
  return *this;
}

Logger& Logger::operator<<(const FlushLog&)
{
  if (printing()) d_out->flush();
  d_level = 0;
  d_mute = false;
  return *this;
}

void Logger::show_interactive_progress()
{
  if (!d_progress_enabled || !is_terminal(*d_out)) return;
  *d_out << '\r' << d_spinner[d_spinner_idx];
  // The mask wraps the four frames: index 3 gives 4 & 3 = 0.
  d_spinner_idx = (d_spinner_idx + 1) & 3;
  d_out->flush();
}

void Logger::clear_interactive_progress()
{
  if (!d_progress_pending) return;
  if (is_terminal(*d_out)) *d_out << '\r';
  d_progress_pending = false;
}

}  // namespace zolv
