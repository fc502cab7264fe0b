// Option objects of the SAT solver: registration, parsing of "-name=value"
// words with range checks reported to the caller, and help lines.
#include "rimsat/options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Rimsat {

namespace {

// The value text after "-name=", or null when word is not of that form.
const char* valueAfter(const char* word, const char* name) {
  if (word[0] != '-') return nullptr;
  size_t len = strlen(name);
  // The '=' must follow the name directly. With name "abc", "-abc=5" yields "5", while "-abcd=5"
  // yields null because the character after the three matched ones is 'd'. A word shorter than the
  // name already fails strncmp, so the index stays inside the word.
  if (strncmp(word + 1, name, len) != 0 || word[1 + len] != '=') return nullptr;
  return word + 2 + len;
}

ParseResult refuse(std::string* message, const char* text, const char* name, bool too_large) {
  if (message != nullptr) {
    *message = std::string("ERROR! value <") + text + "> is too " + (too_large ? "large" : "small") +
               " for option \"" + name + "\".";
  }
  return ParseResult::OutOfRange;
}

}  // namespace

vec<Option*>& Option::getOptionList() {
  static vec<Option*> options;
  return options;
}

// Keeps the given pointers without copying the text, so the strings must live as long as the
// option does.
Option::Option(const char* name_, const char* desc_, const char* cate_, const char* type_)
    : name(name_), description(desc_), category(cate_), type_name(type_) {
  getOptionList().push(this);
}

Option::~Option() = default;

// The derived options take category, name, description, while the base class takes name,
// description, category.
DoubleOption::DoubleOption(const char* c, const char* n, const char* d, double def, DoubleRange r)
    : Option(n, d, c, "<double>"), range_(r), value_(def) {}

ParseResult DoubleOption::parse(const char* word, std::string* message) {
  const char* text = valueAfter(word, name);
  if (text == nullptr) return ParseResult::NotThisOption;
  char* end;
  double tmp = strtod(text, &end);
  // An empty value or trailing characters, as in "1.5k", count as a word that is not this
  // option's, so no message is written.
  if (end == text || *end != '\0') return ParseResult::NotThisOption;
  // NaN compares false with every bound and would pass both range tests below, so it is refused
  // first and reported as too large.
  if (std::isnan(tmp)) return refuse(message, text, name, true);
  // A value equal to a bound passes only when that bound is inclusive: for [0, 1) the value 0 is
  // stored and 1 is refused as too large.
  if (tmp >= range_.end && !(range_.end_inclusive && tmp == range_.end)) return refuse(message, text, name, true);
  if (tmp <= range_.begin && !(range_.begin_inclusive && tmp == range_.begin))
    return refuse(message, text, name, false);
  value_ = tmp;
  return ParseResult::Parsed;
}

void DoubleOption::help(bool verbose, FILE* out) const {
  fprintf(out, "  -%-12s = %-8s %c%4.2g .. %4.2g%c (default: %g)\n", name, type_name,
          range_.begin_inclusive ? '[' : '(', range_.begin, range_.end, range_.end_inclusive ? ']' : ')', value_);
  if (verbose) fprintf(out, "\n        %s\n\n", description);
}

IntOption::IntOption(const char* c, const char* n, const char* d, int32_t def, IntRange r)
    : Option(n, d, c, "<int32>"), range_(r), value_(def) {}

ParseResult IntOption::parse(const char* word, std::string* message) {
  const char* text = valueAfter(word, name);
  if (text == nullptr) return ParseResult::NotThisOption;
  char* end;
  long long tmp = strtoll(text, &end, 10);
  if (end == text || *end != '\0') return ParseResult::NotThisOption;
  // Overflowing texts saturate, so they fall outside every 32-bit range.
  if (tmp > range_.end) return refuse(message, text, name, true);
  if (tmp < range_.begin) return refuse(message, text, name, false);
  // The range ends are 32-bit, so a value that passed both checks fits and the cast loses nothing.
  value_ = static_cast<int32_t>(tmp);
  return ParseResult::Parsed;
}

void IntOption::help(bool verbose, FILE* out) const {
  fprintf(out, "  -%-12s = %-8s [", name, type_name);
  if (range_.begin == INT32_MIN)
    fprintf(out, "imin");
  else
    fprintf(out, "%4d", range_.begin);
  fprintf(out, " .. ");
  if (range_.end == INT32_MAX)
    fprintf(out, "imax");
  else
    fprintf(out, "%4d", range_.end);
  fprintf(out, "] (default: %d)\n", value_);
  if (verbose) fprintf(out, "\n        %s\n\n", description);
}

BoolOption::BoolOption(const char* c, const char* n, const char* d, bool def)
    : Option(n, d, c, "<bool>"), value_(def) {}

ParseResult BoolOption::parse(const char* word, std::string*) {
  if (word[0] != '-') return ParseResult::NotThisOption;
  const char* rest = word + 1;
  bool b = true;
  // The prefix comes off before the comparison, so an option's own name must not begin with "no-".
  // For name "abc", "-abc" stores true, "-no-abc" stores false and "-abc=1" is not recognised.
  if (strncmp(rest, "no-", 3) == 0) {
    b = false;
    rest += 3;
  }
  if (strcmp(rest, name) != 0) return ParseResult::NotThisOption;
  value_ = b;
  return ParseResult::Parsed;
}

void BoolOption::help(bool verbose, FILE* out) const {
  fprintf(out, "  -%s, -no-%s", name, name);
  // The name was printed twice, hence twice its length is taken off: five letters leave 22 blanks,
  // 16 or more leave none, and the single space below still separates the columns.
  for (int i = 0; i < 32 - 2 * static_cast<int>(strlen(name)); i++) fprintf(out, " ");
  fprintf(out, " ");
  fprintf(out, "(default: %s)\n", value_ ? "on" : "off");
  if (verbose) fprintf(out, "\n        %s\n\n", description);
}

// Each row of options.def becomes one initialiser ending in a comma, which dummy_ closes off. A
// row gives each bound followed by its inclusive flag, whereas DoubleRange wants both bounds
// first, hence the reordering in the macro.
SolverOptions::SolverOptions()
    :
#define RIMSAT_DOUBLE_OPTION(cat, name, member, desc, def, b, bi, e, ei) \
  member(cat, name, desc, def, DoubleRange{b, e, bi, ei}),
#define RIMSAT_INT_OPTION(cat, name, member, desc, def, b, e) member(cat, name, desc, def, IntRange{b, e}),
#define RIMSAT_BOOL_OPTION(cat, name, member, desc, def) member(cat, name, desc, def),
#include "rimsat/options.def"
#undef RIMSAT_DOUBLE_OPTION
#undef RIMSAT_INT_OPTION
#undef RIMSAT_BOOL_OPTION
      dummy_() {
}

// Solvers copy these values when constructed, so an option parsed later affects only solvers made
// after it.
SolverOptions& solverOptions() {
  static SolverOptions options;
  return options;
}

}  // namespace Rimsat
