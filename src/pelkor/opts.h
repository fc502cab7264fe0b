// The option table of the AIG library: one typed field per setting (rows
// in opts.def), and a registry to set, read, parse and print them by name
// as text. Engines and stages take copies by value and read the fields.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace pelkor {

class Options {
 public:
  class error : public std::exception {
   public:
    explicit error(std::string msg) : msg_(std::move(msg)) {}
    const char *what() const noexcept override { return msg_.c_str(); }

   private:
    std::string msg_;
  };

  enum Kind : int32_t { INT = 0, BOOL = 1, TEXT = 2 };

  // One registry entry: the field it sets and reads, and its help text.
  struct OptElem {
    Kind kind;
    void *field;
    const char *help;
    // Throws Options::error (missing argument) for a number kind and an
    // empty value.
    void set(const std::string &value, const std::string &name);
    std::string get() const;
  };

  struct OptName_lt {
    bool operator()(const char *a, const char *b) const { return std::strcmp(a, b) < 0; }
  };

  Options();
  Options(const Options &o);
  Options &operator=(const Options &o);

  // Sets one option from text: true, or throws Options::error. A rejected
  // "-a" or "-s" value stays in its field.
  bool set(const std::string &name, const std::string &value);
  // The value as text; "-s" is readable, "-a" is not.
  std::string get(const std::string &name) const;
  // Sets the options of an argument list (name then value); returns the
  // arguments not accepted (always empty: failures throw).
  std::vector<std::string> parse(const std::vector<std::string> &args);
  std::vector<std::string> parse(int argc, const char *const *argv);
  // The help text with the defaults of a fresh table.
  void print_help(std::ostream &out, const std::string &header) const;

#define PELKOR_OPT_FIELD_INT(field) int32_t field;
#define PELKOR_OPT_FIELD_BOOL(field) bool field;
#define PELKOR_OPT_FIELD_TEXT(field) std::string field;
#define PELKOR_OPT(name, alias, kind, field, def, help) PELKOR_OPT_FIELD_##kind(field)
#include "pelkor/opts.def"
#undef PELKOR_OPT
#undef PELKOR_OPT_FIELD_INT
#undef PELKOR_OPT_FIELD_BOOL
#undef PELKOR_OPT_FIELD_TEXT

  std::string algorithm;    // "-a"
  std::string solver;       // "-s"
  int32_t tsim_abstract_start;
  bool td_prefix_bmc;

  std::vector<OptElem> registry;
  std::map<const char *, int32_t, OptName_lt> names;

 private:
  void add_opt(int32_t &field, const char *name, const char *help);
  void add_opt(bool &field, const char *name, const char *help);
  void add_opt(std::string &field, const char *name, const char *help);
  void add_alias(const char *name, const char *alias);
  void register_all();
  void copy_values(const Options &o);
  const OptElem *lookup(const std::string &name) const;
};

}  // namespace pelkor
