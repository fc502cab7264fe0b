// The configuration setter. Registration, update_config and dump are loops
// over the rows of config_options.def; update_config and dump visit the rows
// in the orders the rows name.
#include "zolv/utils/configsetter.h"

#include <gmp.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "zolv/utils/strutils.h"

#ifndef ZOLV_SOURCE_REVISION
// Used when the build defines no revision; program_version prints it.
#define ZOLV_SOURCE_REVISION "000000000000"
#endif

namespace zolv {

namespace {

// The kind of a row is pasted into the names ZOLV_APPLY_ and ZOLV_DUMP_, so a new kind needs both
// macros and a case in option_type.
enum class Kind { BOOL, INT, UNSIGNED, FLOAT, STRING, LIST };

typedef void (*ApplyFn)(const OptionParser&, Configuration*);
typedef void (*DumpFn)(const Configuration*, std::ostream&,
                       const ConfigurationSetter::ConfigEntryPrinter&);

// One option as plain data. apply and dump are positions counted from 1, independent of each other
// and of the place of the row in the table.
struct OptionRow {
  const char* name;
  Kind kind;
  int apply;
  int dump;
  ApplyFn apply_fn;
  DumpFn dump_fn;
};

// Both integer kinds share one parser type, and a list is plain text to the parser until
// split_sections cuts it up.
constexpr OptionType option_type(Kind k)
{
  switch (k) {
    case Kind::BOOL: return OPT_BOOL;
    case Kind::INT:
    case Kind::UNSIGNED: return OPT_UINT;
    case Kind::FLOAT: return OPT_FLOAT;
    case Kind::STRING:
    case Kind::LIST: return OPT_STR;
  }
  return OPT_STR;
}

// Called before the field is written, so a refused value leaves that field as it was; options
// applied earlier in the same pass stay applied.
template <class T>
[[noreturn]] void raise_invalid_value(const char* name, const T& value)
{
  std::ostringstream v;
  v << value;
  throw OptionParser::error(std::string("invalid value for option ") + name, name, v.str(), "");
}

// For rows that touch no other field. It is a template so that the macros can call it with a value
// of any kind.
template <class T>
void effect_none(Configuration*, const T&)
{
}

// Interpolation needs proofs, and top-level propagation would lose them.
void effect_interpolation(Configuration* c, bool v)
{
  if (v) {
    c->proof_generation = true;
    c->preprocessor.toplevel_propagation = false;
  }
}

// Any nonzero v switches propagation off; 1 also turns on proofs and 2 the storing of lemmas. Like
// the other effects it works in one direction only: 0 does not restore the fields.
void effect_unsat_core(Configuration* c, int v)
{
  if (v != 0) c->preprocessor.toplevel_propagation = false;
  if (v == 1) c->proof_generation = true;
  if (v == 2) c->dpll.store_tlemmas = true;
}

void effect_nonlinear_strat(Configuration* c, bool v)
{
  if (v) c->theory.arr.enable_nonlinear = true;
}

// Split at every "," with no trimming; "ALL" alone means every section,
// which the record holds as the empty list.
std::vector<std::string> split_sections(const std::string& text)
{
  std::vector<std::string> names;
  str::Tokenizer tok(text, str::Tokenizer::IsDelim(","));
  for (auto it = tok.begin(); it != tok.end(); ++it) names.push_back(*it);
  // The word is special only when it stands alone: "ALL,x" stays a list of two names.
  if (names.size() == 1 && names[0] == "ALL") names.clear();
  return names;
}

// The reverse of split_sections: an empty list is written as "ALL", which reads back as the empty
// list.
std::string join_sections(const std::vector<std::string>& names)
{
  if (names.empty()) return "ALL";
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) s += ',';
    s += names[i];
  }
  return s;
}

// Each apply macro expands to a lambda without captures, which converts to ApplyFn. When the
// parser has no value for the option, it returns before touching the field or running the effect,
// so the setting already in the record survives. CHECK is not used for this kind.
#define ZOLV_APPLY_BOOL(NAME, FIELD, CHECK, EFFECT)          \
  [](const OptionParser& p, Configuration* c) {              \
    bool v;                                                  \
    if (!p.get_bool_option(NAME, &v)) return;                \
    c->FIELD = v;                                            \
    effect_##EFFECT(c, v);                                   \
  }
// CHECK is an expression from the row that refers to the local variable v, so v must keep its
// name. It runs before the assignment.
#define ZOLV_APPLY_INT(NAME, FIELD, CHECK, EFFECT)           \
  [](const OptionParser& p, Configuration* c) {              \
    int v;                                                   \
    if (!p.get_int_option(NAME, &v)) return;                 \
    if (!(CHECK)) raise_invalid_value(NAME, v);              \
    c->FIELD = v;                                            \
    effect_##EFFECT(c, v);                                   \
  }
// The parser holds only non-negative values for these (digits only).
#define ZOLV_APPLY_UNSIGNED(NAME, FIELD, CHECK, EFFECT)      \
  [](const OptionParser& p, Configuration* c) {              \
    int v;                                                   \
    if (!p.get_int_option(NAME, &v)) return;                 \
    if (!(CHECK)) raise_invalid_value(NAME, v);              \
    c->FIELD = static_cast<unsigned int>(v);                 \
    effect_##EFFECT(c, v);                                   \
  }
// The value is read in single precision and only then widened for the record, which is why
// format_float prints by way of float.
#define ZOLV_APPLY_FLOAT(NAME, FIELD, CHECK, EFFECT)         \
  [](const OptionParser& p, Configuration* c) {              \
    float v;                                                 \
    if (!p.get_float_option(NAME, &v)) return;               \
    if (!(CHECK)) raise_invalid_value(NAME, static_cast<double>(v)); \
    c->FIELD = static_cast<double>(v);                       \
    effect_##EFFECT(c, v);                                   \
  }
#define ZOLV_APPLY_STRING(NAME, FIELD, CHECK, EFFECT)        \
  [](const OptionParser& p, Configuration* c) {              \
    std::string v;                                           \
    if (!p.get_str_option(NAME, &v)) return;                 \
    c->FIELD = v;                                            \
    effect_##EFFECT(c, v);                                   \
  }
// The effect gets the text as given, not the split list.
#define ZOLV_APPLY_LIST(NAME, FIELD, CHECK, EFFECT)          \
  [](const OptionParser& p, Configuration* c) {              \
    std::string v;                                           \
    if (!p.get_str_option(NAME, &v)) return;                 \
    c->FIELD = split_sections(v);                            \
    effect_##EFFECT(c, v);                                   \
  }

// The overload of the printer follows from the type of the field, so one macro serves every kind
// but lists.
#define ZOLV_DUMP_FIELD(NAME, FIELD)                                                            \
  [](const Configuration* c, std::ostream& o, const ConfigurationSetter::ConfigEntryPrinter& pr) { \
    pr(o, std::string(NAME), c->FIELD);                                                          \
  }
// These aliases exist because the kind is pasted into the macro name in k_rows.
#define ZOLV_DUMP_BOOL ZOLV_DUMP_FIELD
#define ZOLV_DUMP_INT ZOLV_DUMP_FIELD
#define ZOLV_DUMP_UNSIGNED ZOLV_DUMP_FIELD
#define ZOLV_DUMP_FLOAT ZOLV_DUMP_FIELD
#define ZOLV_DUMP_STRING ZOLV_DUMP_FIELD
#define ZOLV_DUMP_LIST(NAME, FIELD)                                                             \
  [](const Configuration* c, std::ostream& o, const ConfigurationSetter::ConfigEntryPrinter& pr) { \
    pr(o, std::string(NAME), join_sections(c->FIELD));                                           \
  }

// The first of two passes over the rows: it keeps names, positions and functions, and drops group
// titles and help texts, which initialize_options takes from the same rows.
constexpr OptionRow k_rows[] = {
#define ZOLV_OPTION_GROUP(TITLE)
#define ZOLV_OPTION(KIND, NAME, FIELD, CHECK, EFFECT, APPLY, DUMP, HELP) \
  {NAME, Kind::KIND, APPLY, DUMP, ZOLV_APPLY_##KIND(NAME, FIELD, CHECK, EFFECT), ZOLV_DUMP_##KIND(NAME, FIELD)},
#include "zolv/utils/config_options.def"
#undef ZOLV_OPTION
#undef ZOLV_OPTION_GROUP
};

constexpr std::size_t k_num_rows = sizeof(k_rows) / sizeof(k_rows[0]);
// Adding or removing an option means changing this number and renumbering both positions, so that
// they again run from 1 to the count without gaps.
static_assert(k_num_rows == 126, "the solver has 126 options");

// Row indices by position; a position missing or used twice stops the
// compilation.
constexpr std::array<std::size_t, k_num_rows> make_order(int OptionRow::*pos)
{
  // Inverts the numbering: if row 4 has position 1, idx[0] becomes 4. The member pointer lets one
  // function serve both orders. As many distinct positions in range as there are rows leave none
  // missing.
  std::array<std::size_t, k_num_rows> idx{};
  std::array<bool, k_num_rows> seen{};
  for (std::size_t i = 0; i < k_num_rows; ++i) {
    int p = k_rows[i].*pos;
    // Reaching a throw during constant evaluation is a compile error, which is how a bad position
    // stops the build.
    if (p < 1 || p > static_cast<int>(k_num_rows) || seen[p - 1]) throw "bad option position";
    seen[p - 1] = true;
    idx[p - 1] = i;
  }
  return idx;
}

// The order matters because an effect writes fields besides its own: if another row sets the same
// field, the one applied later wins.
constexpr auto k_apply_order = make_order(&OptionRow::apply);
constexpr auto k_dump_order = make_order(&OptionRow::dump);

// Fixed notation with the fewest digits that read back, through the
// parser's double-then-single conversion, to the same single-precision
// value; the exact expansion of that value when the short form does not.
std::string format_float(double d)
{
  // The fixed form of the largest double has 309 digits, so it fits.
  char buf[512];
  // The bound is the largest finite float; beyond it the conversion to float would not give a
  // usable value.
  if (std::isfinite(d) && std::fabs(d) <= 3.4028234663852886e38) {
    float f = static_cast<float>(d);
    // Formatting as float gives the short form: an option set to 0.1 is held as about
    // 0.10000000149 and still prints as 0.1.
    auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    if (static_cast<float>(std::strtod(s.c_str(), nullptr)) == f) return s;
    // Widening a float to double is exact, so these digits lead back to f.
    r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f), std::chars_format::fixed);
    return std::string(buf, r.ptr);
  }
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::to_string(d);
}

// Writes entries in the form that load reads: the name, an equals sign and the value on one line.
class ConfigFileEntryPrinter : public ConfigurationSetter::ConfigEntryPrinter {
 public:
  void operator()(std::ostream& out, const std::string& name, bool value) const override
  {
    out << name << " = " << (value ? "true" : "false") << "\n";
  }
  void operator()(std::ostream& out, const std::string& name, int value) const override
  {
    // std::to_string keeps the number free of the stream's base and digit grouping.
    out << name << " = " << std::to_string(value) << "\n";
  }
  void operator()(std::ostream& out, const std::string& name, unsigned int value) const override
  {
    out << name << " = " << std::to_string(value) << "\n";
  }
  void operator()(std::ostream& out, const std::string& name, double value) const override
  {
    out << name << " = " << format_float(value) << "\n";
  }
  void operator()(std::ostream& out, const std::string& name, const std::string& value) const override
  {
    out << name << " = " << value << "\n";
  }
};

// std::isspace is undefined for negative values other than EOF, which a plain char can have, hence
// the cast.
bool is_space(char c)
{
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The end is cut first, so for a string of blanks both positions are 0 and the result is empty.
std::string trim(const std::string& s)
{
  std::size_t e = s.size();
  while (e > 0 && is_space(s[e - 1])) --e;
  std::size_t b = 0;
  while (b < e && is_space(s[b])) ++b;
  return s.substr(b, e - b);
}

[[noreturn]] void bad_format(const std::string& line)
{
  throw OptionParser::error("bad format of configuration file", line, "", "");
}

}  // namespace

// Pieces of text ended by a null pointer; load_default joins them up to that pointer, so it must
// stay last.
const char* const zolv_default_config[] = {"# default configuration settings (empty)\n", nullptr};

ConfigurationSetter::ConfigurationSetter() : d_parser(BOOL_VALUE) {}

ConfigurationSetter::~ConfigurationSetter() = default;

// The second pass over the rows, which registers them with the parser. It has to run before
// options are set or applied. A title counts for the options after it, so the order of the rows
// shapes the help.
void ConfigurationSetter::initialize_options()
{
#define ZOLV_OPTION_GROUP(TITLE) d_parser.set_cur_help_group(TITLE);
#define ZOLV_OPTION(KIND, NAME, FIELD, CHECK, EFFECT, APPLY, DUMP, HELP) \
  d_parser.add_option(NAME, option_type(Kind::KIND), HELP);
#include "zolv/utils/config_options.def"
#undef ZOLV_OPTION
#undef ZOLV_OPTION_GROUP
}

bool ConfigurationSetter::set_option(const std::string& name, const std::string& value, int priority)
{
  return d_parser.parse_option(name, value, priority);
}

// Only collects entries by section; the parser sees them in parse_active_config. Lines before any
// header go to the section with the empty name. A header that occurs again adds to its section.
// After "[a, b]" current is b and further holds a, so each entry is stored in both.
void ConfigurationSetter::load(std::istream& in, int priority)
{
  std::vector<OptEntry>* current = &d_sections[std::string()];
  std::vector<std::vector<OptEntry>*> further;
  std::string raw;
  while (std::getline(in, raw)) {
    std::string line = trim(raw);
    // A "#" starts a comment only at the beginning of a line; later in a line it belongs to the
    // entry.
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Without this, entries of the new section would still be copied into the sections of the
      // previous header.
      further.clear();
      if (line.size() == 1 || line.back() != ']') bad_format(line);
      std::string name = trim(line.substr(1, line.size() - 2));
      if (name.empty()) bad_format(line);
      // "[default]" leads back to the unnamed section, whose entries apply whatever section is
      // active.
      if (name == "default") name.clear();
      if (name.find(',') == std::string::npos) {
        current = &d_sections[name];
        continue;
      }
      std::vector<std::string> pieces;
      str::Tokenizer tok(name, str::Tokenizer::IsDelim(","));
      for (auto it = tok.begin(); it != tok.end(); ++it) {
        std::string piece = trim(*it);
        if (piece.empty()) bad_format(line);
        pieces.push_back(piece);
      }
      // Map values stay in place as the map grows, so the pointers hold.
      for (std::size_t i = 0; i + 1 < pieces.size(); ++i) further.push_back(&d_sections[pieces[i]]);
      current = &d_sections[pieces.back()];
      continue;
    }
    OptEntry e;
    // Only the first "=" separates, so "x = a=b" gives the name x and the value "a=b". A line
    // without one becomes a name with an empty value.
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      e.name = line;
    } else {
      e.name = trim(line.substr(0, eq));
      e.value = trim(line.substr(eq + 1));
    }
    e.priority = priority;
    current->push_back(e);
    for (std::vector<OptEntry>* s : further) s->push_back(e);
  }
}

// The built-in text takes the same path as a file, with priority 3 on its entries.
void ConfigurationSetter::load_default()
{
  std::string text;
  for (const char* const* p = zolv_default_config; *p; ++p) text += *p;
  std::istringstream in(text);
  load(in, 3);
}

// Passes the unnamed section to the parser first and the active one after it, each in the order
// loaded. The priority goes along with every entry, for the parser to weigh.
void ConfigurationSetter::parse_active_config()
{
  const std::vector<OptEntry>& unnamed = d_sections[std::string()];
  for (std::size_t i = 0; i < unnamed.size(); ++i)
    set_option(unnamed[i].name, unnamed[i].value, unnamed[i].priority);
  // With no active section, or one that was never loaded, the unnamed entries alone count.
  if (d_active.empty()) return;
  auto it = d_sections.find(d_active);
  if (it == d_sections.end()) return;
  const std::vector<OptEntry>& active = it->second;
  for (std::size_t i = 0; i < active.size(); ++i)
    set_option(active[i].name, active[i].value, active[i].priority);
}

// The sections must reach the parser before the rows read it. An invalid value throws midway, with
// the earlier rows already written to config.
void ConfigurationSetter::update_config(Configuration* config)
{
  parse_active_config();
  for (std::size_t i : k_apply_order) k_rows[i].apply_fn(d_parser, config);
}

void ConfigurationSetter::dump(Configuration* config, std::ostream& out,
                               const ConfigEntryPrinter& printer)
{
  for (std::size_t i : k_dump_order) k_rows[i].dump_fn(config, out, printer);
}

// The header line lets the output be loaded again as that section; without a name the entries load
// into the unnamed one.
void ConfigurationSetter::dump(Configuration* config, std::ostream& out, const std::string& section)
{
  if (!section.empty()) out << "[" << section << "]\n";
  out << std::boolalpha;
  dump(config, out, ConfigFileEntryPrinter());
}

const std::vector<ConfigurationSetter::OptEntry>* ConfigurationSetter::section(
    const std::string& name) const
{
  // A lookup with find adds no section, unlike the brackets used in load, so an unknown name gives
  // null. The result points into the setter and shows entries loaded later.
  auto it = d_sections.find(name);
  return it == d_sections.end() ? nullptr : &it->second;
}

std::string program_name()
{
  return "Zolvane5";
}

std::string program_version()
{
  // __DATE__ pads a one-digit day with a blank: "Mmm dd yyyy".
  std::string date;
  // Drops a blank that follows a blank, so "Mmm  5" becomes "Mmm 5".
  for (const char* p = __DATE__; *p; ++p)
    if (!(*p == ' ' && !date.empty() && date.back() == ' ')) date += *p;
  std::ostringstream s;
  // gmp_version comes from the GMP library in use, while the compiler numbers and the pointer size
  // are fixed when this is compiled. Pointers of 8 bytes print as 64-bit.
  s << program_name() << " version " << ZOLV_SOURCE_REVISION << " (" << date << " " << __TIME__
    << ", gmp " << gmp_version << ", gcc " << __GNUC__ << "." << __GNUC_MINOR__ << "."
    << __GNUC_PATCHLEVEL__ << ", " << sizeof(void*) * 8 << "-bit)";
  return s.str();
}

std::string program_license()
{
  return "Zolvane5 is part of qorvy and is distributed under the same terms.";
}

std::string program_authors()
{
  return "The qorvy developers.";
}

}  // namespace zolv
