// The reserved words are those of the scanner's keyword rules (input.l);
// a word added there belongs here too.
#include "core/parser/keywords.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Sorted by strcmp for the binary search.
const char *const kKeywords[] = {
    "A", "ABF", "ABG", "AF", "AG", "ALWAYS_HOLDS_AFTER", "ALWAYS_OCCURS_AFTER", "ASSIGN", "AX", "BU",
    "COMPASSION", "COMPID", "COMPUTE", "COMPWFF", "CONSTANTS", "CONSTARRAY", "CONSTRAINT", "CTLSPEC", "CTLWFF",
    "DEFINE", "DEFINE_PROPERTY", "DELAY_EVENT", "E", "EBF", "EBG", "EF", "EG", "EX", "F", "FAIRNESS", "FALSE",
    "FROZENVAR", "FUN", "G", "H", "IN", "INIT", "INITIALLY_HOLDS", "INITIALLY_HOLDS_AFTER", "INITIALLY_OCCURS",
    "INITIALLY_OCCURS_AFTER", "INVAR", "INVARSPEC", "ISA", "ITYPE", "IVAR", "JUSTICE", "LTLSPEC", "LTLWFF", "MAX",
    "MDEFINE", "MIN", "MIRROR", "MODULE", "NAME", "NEXTWFF", "O", "PRED", "PREDICATES", "PSLSPEC", "READ", "S",
    "SIMPWFF", "SPEC", "T", "TRANS", "TRUE", "U", "V", "VAR", "WRITE", "X", "Y", "Z", "array", "bool", "boolean",
    "case", "count", "esac", "extend", "floor", "in", "init", "integer", "mod", "next", "of", "process", "real",
    "resize", "self", "signed", "sizeof", "swconst", "toint", "typeof", "union", "unsigned", "uwconst", "word",
    "word1", "xnor", "xor"};

bool is_first(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_rest(char c) { return is_first(c) || is_digit(c) || c == '$' || c == '#' || c == '-'; }

}  // namespace

bool Parser_is_keyword(const char *word)
{
  auto less = [](const char *a, const char *b) { return std::strcmp(a, b) < 0; };
  return std::binary_search(std::begin(kKeywords), std::end(kKeywords), word, less);
}

bool Parser_is_identifier_text(const char *text)
{
  if (text == nullptr) return false;
  const char *p = text;
  for (bool first = true;; first = false) {
    // After a dot a part may be a number: the bits of a word are a.0, a.1.
    if (!first && is_digit(*p)) {
      while (is_digit(*p)) ++p;
      if (*p == '\0') return true;
      if (*p != '.') return false;
      ++p;
      continue;
    }
    if (!is_first(*p)) return false;
    const char *start = p;
    while (is_rest(*p)) ++p;
    // No keyword is as long as the buffer.
    const size_t n = static_cast<size_t>(p - start);
    char word[32];
    if (n < sizeof word) {
      std::memcpy(word, start, n);
      word[n] = '\0';
      if (Parser_is_keyword(word)) return false;
    }
    while (*p == '[') {
      ++p;
      if (*p == '-') ++p;
      if (!is_digit(*p)) return false;
      while (is_digit(*p)) ++p;
      if (*p != ']') return false;
      ++p;
    }
    if (*p == '\0') return true;
    if (*p != '.') return false;
    ++p;
  }
}
