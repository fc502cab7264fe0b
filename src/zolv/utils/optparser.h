// A table of named, typed options with help texts. Values arrive as text,
// from (name, value) pairs or from a command line in one of three Boolean
// styles; each stored value carries a priority so that a weaker source never
// replaces a stronger one. Help is printed in several orders and layouts
// with word-wrapped texts.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

enum OptionType : std::int32_t {
  OPT_BOOL = 0,
  OPT_UINT = 1,   // digits only, held in a 32-bit int
  OPT_INT = 2,    // digits with an optional leading "-"
  OPT_FLOAT = 3,  // digits with at most one ".", held in single precision
  OPT_STR = 4,
  OPT_FLAG = 5    // no value, only whether it was given
};

// How a Boolean option b is written on a command line.
enum OptionBoolStyle : std::int32_t {
  BOOL_NO_PREFIX = 0,   // -b / -no_b
  BOOL_PLUS_MINUS = 1,  // +b / -b
  BOOL_VALUE = 2        // -b=true / -b=false
};

enum OptionPrintOrder : std::int32_t {
  ORDER_ADDED = 0,
  ORDER_NAME = 1,
  ORDER_TYPE = 2,
  ORDER_TYPE_NAME = 3,
  ORDER_GROUP = 4
};

enum OptionPrintStyle : std::int32_t {
  STYLE_PLAIN = 0,    // help after a tab on the option's line
  STYLE_ALIGNED = 1,  // wrapped help in a column after the widest option
  STYLE_BELOW = 2     // wrapped help on the next lines, indented by 10
};

// One option of a parser. A string value is a malloc'ed copy owned by the
// option; a flag keeps its value in is_set alone.
class Option {
 public:
  Option() = default;
  Option(const std::string& name, OptionType type, const std::string& help, int group, int order);
  Option(const Option& o);
  Option& operator=(const Option& o);
  ~Option();

  std::string name;
  OptionType type = OPT_FLAG;
  std::string help;
  int group = 0;
  bool is_set = false;
  int order = 0;
  int priority = 0;
  union {
    bool b;
    int i;
    float f;
    char* s;
  } value{};

 private:
  void release_value();
};

class OptionParser {
 public:
  // The message is the reason, ": ", the option, ", value: ", the value and,
  // when the command-line argument is not empty, ", command-line: " and it.
  class error : public Exception {
   public:
    error(const std::string& reason, const std::string& option, const std::string& value,
          const std::string& cmdline);
    const std::string& get_option() const { return d_option; }
    const std::string& get_value() const { return d_value; }
    const std::string& get_cmdline() const { return d_cmdline; }

   private:
    std::string d_option;
    std::string d_value;
    std::string d_cmdline;
  };

  explicit OptionParser(OptionBoolStyle style);

  // False, with no change, when the key is taken.
  bool add_option(const std::string& name, OptionType type, const std::string& help);
  bool add_option(const std::string& key, const std::string& name, OptionType type,
                  const std::string& help);
  // Options added from now on belong to this group (created on first use).
  void set_cur_help_group(const std::string& name);

  // False when the option is absent, of another type, or holds no value.
  bool get_bool_option(const std::string& key, bool* out) const;
  bool get_int_option(const std::string& key, int* out) const;  // both integer types
  bool get_float_option(const std::string& key, float* out) const;
  bool get_str_option(const std::string& key, std::string* out) const;
  bool get_flag_option(const std::string& key) const;

  bool has_option(const std::string& key, OptionType* type) const;
  Option* get_option(const std::string& key);
  const std::string& get_option_help(const std::string& key) const;
  bool set_option_help(const std::string& key, const std::string& help);
  bool del_option(const std::string& key);
  void get_options_set(hsh::HashSet<std::string>& out) const;

  // Stores the value given as text, unless a value of a stronger priority
  // (a smaller number) is held; the text is checked either way. Throws
  // error ("unknown option", "bad value for option").
  bool parse_option(const std::string& key, const std::string& value, int priority);
  // Parses argv[1..argc-1]; arguments that are not options go to rest.
  // Throws error ("unknown option", "bad option format").
  void parse_args(int argc, const char** argv, std::vector<std::string>& rest, int priority);
  void split_option(const std::string& arg, std::string* name, std::string* value,
                    std::string* negation) const;

  void print_help(std::ostream& out, const std::string& header, OptionPrintOrder order,
                  OptionPrintStyle style) const;

  OptionBoolStyle bool_style() const { return d_bool_style; }

 private:
  const Option* find(const std::string& key) const;
  Option* find(const std::string& key);
  Option* find_by_name(const std::string& name);

  hsh::HashMap<std::string, Option> d_options;
  OptionBoolStyle d_bool_style;
  int d_num_options = 0;
  hsh::HashMap<std::string, int> d_group_index;
  hsh::HashMap<int, std::string> d_group_name;
  int d_num_groups = 0;
  int d_cur_group = 0;
};

}  // namespace zolv
