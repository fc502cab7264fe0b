// The solver's option parser: typed values with priorities, three Boolean
// command-line styles, and a help listing with word wrapping.
#include "zolv/utils/optparser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "zolv/utils/sort.h"
#include "zolv/utils/strutils.h"

namespace zolv {

// Keeps a table of typed options under string keys and fills it from text. parse_option finds an
// entry by key, parse_args by name once split_option has cut the argument apart; both pass the
// text to handle_option, which checks, converts and stores it, so both sources obey the same
// format and priority rules. The typed getters read the result back and return false until a value
// has been stored. print_help sorts pointers to the entries and lays them out to suit the Boolean
// style chosen at construction. Options must be registered before they are parsed, since an
// unknown one throws.
Option::Option(const std::string& n, OptionType t, const std::string& h, int g, int o)
    : name(n), type(t), help(h), group(g), order(o)
{
}

Option::Option(const Option& o)
    : name(o.name), type(o.type), help(o.help), group(o.group), is_set(o.is_set), order(o.order),
      priority(o.priority), value(o.value)
{
  // The member-wise copy above leaves value.s pointing at the other option's string. Without a
  // copy of its own, both destructors would free the same block.
  if (type == OPT_STR && is_set && o.value.s) value.s = str::cstrdup(o.value.s);
}

Option& Option::operator=(const Option& o)
{
  if (this == &o) return *this;
  char* copy = nullptr;
  // Duplicated before anything here changes. release_value must in turn run before type and is_set
  // are overwritten, because it reads them to decide whether value.s is a string to free.
  if (o.type == OPT_STR && o.is_set && o.value.s) copy = str::cstrdup(o.value.s);
  release_value();
  name = o.name;
  type = o.type;
  help = o.help;
  group = o.group;
  is_set = o.is_set;
  order = o.order;
  priority = o.priority;
  value = o.value;
  if (type == OPT_STR && is_set) value.s = copy;
  return *this;
}

Option::~Option()
{
  release_value();
}

void Option::release_value()
{
  // The union does not record which member is live, so type and is_set decide. Without them the
  // bits of an int or float could be freed as a pointer.
  if (type == OPT_STR && is_set && value.s) {
    std::free(value.s);
    value.s = nullptr;
  }
}

namespace {

std::string error_message(const std::string& reason, const std::string& option,
                          const std::string& value, const std::string& cmdline)
{
  std::string m = reason + ": " + option + ", value: " + value;
  if (!cmdline.empty()) m += ", command-line: " + cmdline;
  return m;
}

bool all_digits(const std::string& s, std::size_t from)
{
  // An empty range passes, which is why "-" with from = 1 is accepted; handle_option turns away
  // empty text before it calls this.
  for (std::size_t i = from; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Checks and converts the text by the option's type, then stores it when the
// priority allows. False when the text is rejected (whether or not it would
// have been stored).
bool handle_option(Option& opt, const std::string& text, int priority)
{
  // Equal priorities replace: a value held at 2 gives way to a new one at 2 or 1, but not at 3.
  // This is a flag and not an early return because the text must be checked in either case.
  bool may_store = !opt.is_set || opt.priority >= priority;
  switch (opt.type) {
    case OPT_BOOL: {
      // The match is exact. parse_args lowers the case first, parse_option does not, so "TRUE"
      // passes on a command line of the BOOL_VALUE style and is refused from parse_option.
      if (text != "true" && text != "false") return false;
      if (may_store) opt.value.b = text == "true";
      break;
    }
    case OPT_UINT:
    case OPT_INT: {
      if (text.empty()) return false;
      // Only OPT_INT skips a sign; for OPT_UINT the "-" of "-5" fails the digit test. A leading
      // "+" is refused for both.
      std::size_t from = opt.type == OPT_INT && text[0] == '-' ? 1 : 0;
      if (!all_digits(text, from)) return false;
      // The value must fit the 32-bit field; a lone "-" reads as 0.
      errno = 0;
      long long v = std::strtoll(text.c_str(), nullptr, 10);
      // Text beyond 64 bits is caught through errno, which strtoll sets but does not clear, and
      // the range test catches the rest. 2147483648 fits a long long yet is refused, for OPT_UINT
      // too, as both types share the int field.
      if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
      if (may_store) opt.value.i = static_cast<int>(v);
      break;
    }
    case OPT_FLOAT: {
      if (text.empty()) return false;
      int points = 0;
      // No sign or exponent gets through: "-1.5" and "1e3" are refused, ".5" and "2." are
      // accepted.
      for (char c : text) {
        if (c == '.')
          ++points;
        else if (c < '0' || c > '9')
          return false;
      }
      if (points > 1) return false;
      double d = std::strtod(text.c_str(), nullptr);
      // Digits only, so d is finite or +inf; refuse what single precision
      // cannot hold instead of storing infinity.
      if (!(d <= static_cast<double>(FLT_MAX))) return false;
      // Likewise a value too small for it (in either precision): it is
      // not stored as 0 when the text has a non-zero digit.
      float f = static_cast<float>(d);
      if (f == 0.0f && text.find_first_of("123456789") != std::string::npos) return false;
      if (may_store) opt.value.f = f;
      break;
    }
    case OPT_STR: {
      if (may_store) {
        char* copy = str::cstrdup(text.c_str());
        if (opt.is_set && opt.value.s) std::free(opt.value.s);
        opt.value.s = copy;
      }
      break;
    }
    case OPT_FLAG: {
      // Nothing to convert: that the flag was given is recorded by the is_set assignment after the
      // switch.
      if (!text.empty()) return false;
      break;
    }
  }
  // Reached only by accepted text, so a rejected one leaves value, is_set and priority as they
  // were.
  if (may_store) {
    opt.is_set = true;
    opt.priority = priority;
  }
  return true;
}

// Help text as lines of at most w characters where the words allow it;
// wrapped lines end with a blank.
std::vector<std::string> break_into_lines(const std::string& text, std::size_t w)
{
  std::vector<std::string> lines;
  // Also the path of an empty help text, which gives one empty line and not an empty list.
  if (text.size() <= w && text.find('\n') == std::string::npos) {
    lines.push_back(text);
    return lines;
  }
  str::Tokenizer paragraphs(text, str::Tokenizer::IsDelim("\n"));
  for (auto p = paragraphs.begin(); p != paragraphs.end(); ++p) {
    const std::string& par = *p;
    if (par.size() <= w) {
      lines.push_back(par);
      continue;
    }
    std::string line;
    str::Tokenizer words(par, str::Tokenizer::IsSpace());
    for (auto wd = words.begin(); wd != words.end(); ++wd) {
      // The 1 is the blank that follows each word. With w = 10, "solve " (6) and "fast" (4) make
      // 11, so "fast" opens a new line. Words are not split, so one longer than w gives an
      // overlong line.
      if (line.size() + (*wd).size() + 1 > w) {
        lines.push_back(line);
        line.clear();
      }
      line += *wd;
      line += ' ';
    }
    lines.push_back(line);
  }
  return lines;
}

const char* type_suffix(OptionType t, OptionBoolStyle style)
{
  switch (t) {
    case OPT_BOOL: return style == BOOL_VALUE ? "=BOOL" : "";
    case OPT_UINT:
    case OPT_INT: return "=INT";
    case OPT_FLOAT: return "=FLOAT";
    case OPT_STR: return "=STR";
    case OPT_FLAG: return "";
  }
  return "";
}

// Width an entry adds to its name beyond the shared " -" and the blank.
std::size_t extra_width(OptionType t, OptionBoolStyle style)
{
  // These figures must match what print_help writes, where " -" and the final blank make 3 more
  // characters. " -[no_]b " is 9 long, 1 + 5 + 3, and " (+|-)b " is 8, 1 + 4 + 3. Changing a
  // prefix there or a suffix in type_suffix without changing this shifts the aligned column.
  switch (t) {
    case OPT_BOOL: return style == BOOL_PLUS_MINUS ? 4 : 5;
    case OPT_UINT:
    case OPT_INT: return 4;
    case OPT_FLOAT: return 6;
    case OPT_STR: return 4;
    case OPT_FLAG: return 0;
  }
  return 0;
}

struct OptionComparator {
  OptionPrintOrder order;
  bool operator()(const Option* a, const Option* b) const
  {
    switch (order) {
      case ORDER_ADDED: return a->order < b->order;
      case ORDER_NAME: return a->name < b->name;
      case ORDER_TYPE: return a->type != b->type ? a->type < b->type : a->order < b->order;
      case ORDER_TYPE_NAME: return a->type != b->type ? a->type < b->type : a->name < b->name;
      // Groups compare by index, that is by order of creation, so options added before any group
      // was set (index 0) come first and headings are not alphabetical.
      case ORDER_GROUP: return a->group != b->group ? a->group < b->group : a->name < b->name;
    }
    return false;
  }
};

// Has static lifetime because get_option_help returns a reference to it for an unknown key.
const std::string empty_string;

}  // namespace

OptionParser::error::error(const std::string& reason, const std::string& option,
                           const std::string& value, const std::string& cmdline)
    : Exception(error_message(reason, option, value, cmdline)), d_option(option), d_value(value),
      d_cmdline(cmdline)
{
}

OptionParser::OptionParser(OptionBoolStyle style) : d_bool_style(style) {}

bool OptionParser::add_option(const std::string& name, OptionType type, const std::string& help)
{
  return add_option(name, name, type, help);
}

bool OptionParser::add_option(const std::string& key, const std::string& name, OptionType type,
                              const std::string& help)
{
  if (d_options.find(key) != d_options.end()) return false;
  // The counter is not lowered by del_option, so order numbers stay unique: after adding a, b, c
  // and deleting b, the next option gets 4. find_by_name and ORDER_ADDED rely on this.
  d_options.insert({key, Option(name, type, help, d_cur_group, d_num_options + 1)});
  ++d_num_options;
  return true;
}

void OptionParser::set_cur_help_group(const std::string& name)
{
  auto it = d_group_index.find(name);
  if (it != d_group_index.end()) {
    d_cur_group = it->second;
    return;
  }
  // Indices start at 1, which leaves 0 for options without a group. The two maps must be extended
  // together: one finds the index by name here, the other gives print_help its headings.
  int idx = d_num_groups + 1;
  d_group_index.insert({name, idx});
  d_group_name.insert({idx, name});
  d_num_groups = idx;
  d_cur_group = idx;
}

const Option* OptionParser::find(const std::string& key) const
{
  auto it = d_options.find(key);
  return it == d_options.end() ? nullptr : &it->second;
}

Option* OptionParser::find(const std::string& key)
{
  auto it = d_options.find(key);
  return it == d_options.end() ? nullptr : &it->second;
}

Option* OptionParser::find_by_name(const std::string& name)
{
  // Keys and names differ only for options added with an explicit key; of
  // several options sharing a name the first registered wins.
  Option* best = nullptr;
  // The table is hashed by key, so a name needs a scan, and the scan cannot stop at the first
  // match because the table's order is not the order of registration.
  for (auto& kv : d_options)
    if (kv.second.name == name && (!best || kv.second.order < best->order)) best = &kv.second;
  return best;
}

bool OptionParser::get_bool_option(const std::string& key, bool* out) const
{
  const Option* o = find(key);
  // The type test guards the union against being read through the wrong member. On false, *out is
  // untouched, so a caller can preset a default.
  if (!o || o->type != OPT_BOOL || !o->is_set) return false;
  *out = o->value.b;
  return true;
}

bool OptionParser::get_int_option(const std::string& key, int* out) const
{
  const Option* o = find(key);
  if (!o || (o->type != OPT_INT && o->type != OPT_UINT) || !o->is_set) return false;
  *out = o->value.i;
  return true;
}

bool OptionParser::get_float_option(const std::string& key, float* out) const
{
  const Option* o = find(key);
  if (!o || o->type != OPT_FLOAT || !o->is_set) return false;
  *out = o->value.f;
  return true;
}

bool OptionParser::get_str_option(const std::string& key, std::string* out) const
{
  const Option* o = find(key);
  if (!o || o->type != OPT_STR || !o->is_set) return false;
  *out = o->value.s ? o->value.s : "";
  return true;
}

bool OptionParser::get_flag_option(const std::string& key) const
{
  const Option* o = find(key);
  // The type is not looked at: for an option of another type this tells whether a value has been
  // stored.
  return o && o->is_set;
}

bool OptionParser::has_option(const std::string& key, OptionType* type) const
{
  const Option* o = find(key);
  if (!o) return false;
  if (type) *type = o->type;
  return true;
}

Option* OptionParser::get_option(const std::string& key)
{
  return find(key);
}

const std::string& OptionParser::get_option_help(const std::string& key) const
{
  const Option* o = find(key);
  return o ? o->help : empty_string;
}

bool OptionParser::set_option_help(const std::string& key, const std::string& help)
{
  Option* o = find(key);
  if (!o) return false;
  o->help = help;
  return true;
}

bool OptionParser::del_option(const std::string& key)
{
  return d_options.erase(key) != 0;
}

void OptionParser::get_options_set(hsh::HashSet<std::string>& out) const
{
  // Collects keys, not names, and adds to what out already holds.
  for (auto& kv : d_options)
    if (kv.second.is_set) out.insert(kv.first);
}

bool OptionParser::parse_option(const std::string& key, const std::string& value, int priority)
{
  Option* o = find(key);
  if (!o) throw error("unknown option", key, value, "");
  if (!handle_option(*o, value, priority)) throw error("bad value for option", key, value, "");
  // Also reached when a stronger value was kept; failures are thrown and not returned.
  return true;
}

void OptionParser::split_option(const std::string& arg, std::string* name, std::string* value,
                                std::string* negation) const
{
  // "no_" is cut without asking whether such an option exists: "-no_b" gives negation "no_" and
  // name "b", while the other two styles give the name "no_b". The size test keeps substr(4) in
  // range.
  if (d_bool_style == BOOL_NO_PREFIX && arg.size() >= 4 && arg.compare(1, 3, "no_") == 0) {
    *negation = "no_";
    *name = arg.substr(4);
  } else {
    negation->clear();
    *name = arg.empty() ? std::string() : arg.substr(1);
  }
  // The first "=" divides, so "-out=a=b" gives "out" and "a=b". "-x" and "-x=" both give an empty
  // value and cannot be told apart afterwards.
  std::size_t eq = name->find('=');
  if (eq != std::string::npos) {
    *value = name->substr(eq + 1);
    name->erase(eq);
  } else {
    value->clear();
  }
}

void OptionParser::parse_args(int argc, const char** argv, std::vector<std::string>& rest,
                              int priority)
{
  // Arguments apply from left to right, so of two with the same priority the later wins, and
  // values stored before a throw remain.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    // A lone "-" counts as an option with an empty name, and "-5" as one named "5"; neither goes
    // to rest.
    bool is_opt = !arg.empty() && (arg[0] == '-' || (d_bool_style == BOOL_PLUS_MINUS && arg[0] == '+'));
    if (!is_opt) {
      rest.push_back(arg);
      continue;
    }
    std::string name, value, negation;
    split_option(arg, &name, &value, &negation);
    bool negated = d_bool_style == BOOL_NO_PREFIX    ? negation == "no_"
                   : d_bool_style == BOOL_PLUS_MINUS ? arg[0] == '-'
                                                     : false;
    Option* o = find_by_name(name);
    if (!o) throw error("unknown option", name, value, arg);
    if (o->type == OPT_BOOL) {
      if (d_bool_style == BOOL_VALUE) {
        if (value.empty()) throw error("bad option format", name, value, arg);
        // Lets "-b=True" pass the exact comparison in handle_option. tolower is undefined for
        // negative char values, hence the cast.
        for (char& c : value)
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      } else {
        if (!value.empty()) throw error("bad option format", name, value, arg);
        value = negated ? "false" : "true";
      }
    } else if (negated) {
      throw error("bad option format", name, value, arg);
    }
    if (!handle_option(*o, value, priority)) throw error("bad option format", name, value, arg);
  }
}

void OptionParser::print_help(std::ostream& out, const std::string& header, OptionPrintOrder order,
                              OptionPrintStyle style) const
{
  if (!header.empty()) out << header << "\n";

  std::vector<const Option*> opts;
  opts.reserve(d_options.size());
  for (auto& kv : d_options) opts.push_back(&kv.second);
  // Registration order first, so that an order value outside the five
  // leaves the listing in a fixed order rather than the table's.
  zolv::sort(opts, OptionComparator{ORDER_ADDED});
  if (order != ORDER_ADDED && order >= ORDER_ADDED && order <= ORDER_GROUP)
    zolv::sort(opts, OptionComparator{order});

  std::size_t d = 3, w = 77;
  if (style == STYLE_BELOW) {
    d = 10;
    w = 70;
  } else if (style == STYLE_ALIGNED && !opts.empty()) {
    std::size_t m = 0;
    for (const Option* o : opts) m = std::max(m, o->name.size() + extra_width(o->type, d_bool_style));
    // The 3 is the part extra_width leaves out. If the widest option is a Boolean "verbose" in the
    // BOOL_NO_PREFIX style, m = 7 + 5 = 12, the help starts after 15 characters and gets 65, which
    // fills 80.
    d = m + 3;
    // A name wider than the screen leaves one column for the help.
    w = m < 76 ? 77 - m : 1;
  }

  bool first = true;
  int prev_group = 0;
  for (const Option* o : opts) {
    // first is needed because 0, the initial prev_group, is also the real index of ungrouped
    // options. They have no entry in d_group_name, so their heading is an empty line.
    if (order == ORDER_GROUP && (first || o->group != prev_group)) {
      if (!first) out << "\n";
      auto g = d_group_name.find(o->group);
      if (g != d_group_name.end()) out << g->second;
      out << "\n";
    }
    first = false;
    prev_group = o->group;

    std::string entry;
    if (o->type != OPT_BOOL || d_bool_style == BOOL_VALUE)
      entry = " -";
    else if (d_bool_style == BOOL_NO_PREFIX)
      entry = " -[no_]";
    else
      entry = " (+|-)";
    entry += o->name;
    entry += type_suffix(o->type, d_bool_style);
    entry += ' ';
    out << entry;

    if (style == STYLE_PLAIN) {
      out << "\t" << o->help << "\n";
      continue;
    }
    std::vector<std::string> lines = break_into_lines(o->help, w);
    if (style == STYLE_BELOW)
      out << "\n" << std::string(d, ' ');
    else if (entry.size() < d)
      out << std::string(d - entry.size(), ' ');
    out << lines[0] << "\n";
    for (std::size_t i = 1; i < lines.size(); ++i) out << std::string(d, ' ') << lines[i] << "\n";
  }
  out.flush();
}

}  // namespace zolv
