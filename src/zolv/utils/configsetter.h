// Turns option settings into a solver configuration: single options set by
// name, configuration texts of named sections, and the built-in default
// text; applies the unnamed and the active section by priority, fills a
// Configuration with value checks, and writes one back out through a
// printer. Also the solver's name and version texts.
//
// Priorities (smaller is stronger): 0 for an option set through the
// exported interface, 2 for configuration texts, 3 for the default text.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/optparser.h"

namespace zolv {

class ConfigurationSetter {
 public:
  struct OptEntry {
    std::string name;
    std::string value;
    int priority;
  };

  // Writes one option of a record. Note that a string literal passed as the
  // value selects the bool overload: pass a std::string.
  class ConfigEntryPrinter {
   public:
    virtual ~ConfigEntryPrinter() = default;
    virtual void operator()(std::ostream& out, const std::string& name, bool value) const = 0;
    virtual void operator()(std::ostream& out, const std::string& name, int value) const = 0;
    virtual void operator()(std::ostream& out, const std::string& name, unsigned int value) const = 0;
    virtual void operator()(std::ostream& out, const std::string& name, double value) const = 0;
    virtual void operator()(std::ostream& out, const std::string& name, const std::string& value) const = 0;
  };

  // An empty parser (Boolean style 2); registers nothing.
  ConfigurationSetter();
  virtual ~ConfigurationSetter();

  // Registers the 126 solver options; every creator calls it once, right
  // after construction.
  void initialize_options();

  // The parser's parse_option; its errors (OptionParser::error) propagate.
  bool set_option(const std::string& name, const std::string& value, int priority);

  // Reads a configuration text into the sections. A bad section header
  // throws OptionParser::error "bad format of configuration file"; the
  // lines before it keep their entries.
  void load(std::istream& in, int priority);
  void load_default();
  void set_active_config(const std::string& name) { d_active = name; }
  const std::string& active_config() const { return d_active; }

  // Applies the unnamed section, then the active one, to the parser.
  void parse_active_config();
  // parse_active_config, then every option that has a value is checked and
  // stored in config. The first rejected value throws OptionParser::error
  // ("invalid value for option NAME"), leaving the options before it
  // applied.
  void update_config(Configuration* config);

  // One printer call per option, 126 in all.
  void dump(Configuration* config, std::ostream& out, const ConfigEntryPrinter& printer);
  // The record as a configuration text, under a "[section]" header when the
  // name is not empty. The text reads back to the same record.
  void dump(Configuration* config, std::ostream& out, const std::string& section);

  OptionParser& parser() { return d_parser; }
  const OptionParser& parser() const { return d_parser; }
  // The entries of a section, or null when there is none of that name.
  const std::vector<OptEntry>* section(const std::string& name) const;

 protected:
  OptionParser d_parser;
  hsh::HashMap<std::string, std::vector<OptEntry>> d_sections;
  std::string d_active;
};

// The built-in default text, as pieces ending with a null.
extern const char* const zolv_default_config[];

std::string program_name();
// "Zolvane5 version REV (Mon d yyyy hh:mm:ss, gmp X, gcc X.Y.Z, 64-bit)".
std::string program_version();
std::string program_license();
std::string program_authors();

}  // namespace zolv
