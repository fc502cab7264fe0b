// The SAT solvers the tool can be told to use; only the built-in one is
// linked.
#include "core/sat/sat.h"

#include "core/utils/utils.h"

#include <cstring>

namespace {
// Both the printed lists and the name check read this table, while the factory compares names on
// its own; a new solver needs an entry in both places.
const char *const kSolvers[] = {"RimSat"};
}

char *Sat_GetAvailableSolversString(void)
{
  // Starts at 1 for the terminator; each name adds its length and a space. "RimSat" gives 1 + 6 +
  // 1 = 8. The caller owns the text.
  size_t len = 1;
  for (const char *s : kSolvers) len += std::strlen(s) + 1;
  char *text = ALLOC(char, len);
  char *p = text;
  for (const char *s : kSolvers) {
    for (const char *c = s; *c != '\0'; ++c) *p++ = *c;
    *p++ = ' ';
  }
  *p = '\0';
  return text;
}

const char *Sat_NormalizeSatSolverName(const char *name)
{
  if (name == nullptr) return nullptr;
  for (const char *s : kSolvers) {
    // Returns the table's own spelling, so "rimsat" yields "RimSat". The string is static and must
    // not be freed.
    if (Utils_strcasecmp(name, s) == 0) return s;
  }
  return nullptr;
}

void Sat_PrintAvailableSolvers(FILE *file)
{
  std::fprintf(file, "The available SAT solvers are: ");
  for (const char *s : kSolvers) std::fprintf(file, "%s ", s);
  std::fprintf(file, "\n");
}
