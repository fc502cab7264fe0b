// Named tuning options of the SAT solver. Every option object registers in
// one process-wide list; parse and help serve a command-line front end, and
// the solver constructors copy the default values (see options.def).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "rimsat/containers.h"

namespace Rimsat {

enum class ParseResult {
  NotThisOption,  // the word names another option
  Parsed,         // the value was stored
  OutOfRange,     // the word is this option's but its value is refused; see the message
};

class Option {
 public:
  const char* name;
  const char* description;
  const char* category;
  const char* type_name;

  // The list holds every option constructed so far, in construction order.
  static vec<Option*>& getOptionList();

  Option(const char* name_, const char* desc_, const char* cate_, const char* type_);
  Option(const Option&) = delete;
  Option& operator=(const Option&) = delete;
  virtual ~Option();

  // On OutOfRange, message (when given) receives the complaint; the option
  // keeps its value.
  virtual ParseResult parse(const char* word, std::string* message) = 0;
  virtual void help(bool verbose, FILE* out) const = 0;
};

struct DoubleRange {
  double begin;
  double end;
  bool begin_inclusive;
  bool end_inclusive;
};

struct IntRange {
  int32_t begin;
  int32_t end;
};

class DoubleOption : public Option {
  DoubleRange range_;
  double value_;

 public:
  DoubleOption(const char* c, const char* n, const char* d, double def, DoubleRange r);
  operator double() const { return value_; }
  double value() const { return value_; }
  ParseResult parse(const char* word, std::string* message) override;
  void help(bool verbose, FILE* out) const override;
};

class IntOption : public Option {
  IntRange range_;
  int32_t value_;

 public:
  IntOption(const char* c, const char* n, const char* d, int32_t def, IntRange r);
  operator int32_t() const { return value_; }
  int32_t value() const { return value_; }
  ParseResult parse(const char* word, std::string* message) override;
  void help(bool verbose, FILE* out) const override;
};

class BoolOption : public Option {
  bool value_;

 public:
  BoolOption(const char* c, const char* n, const char* d, bool def);
  operator bool() const { return value_; }
  bool value() const { return value_; }
  ParseResult parse(const char* word, std::string* message) override;
  void help(bool verbose, FILE* out) const override;
};

// One object per row of options.def, made on first use.
struct SolverOptions {
#define RIMSAT_DOUBLE_OPTION(cat, name, member, desc, def, b, bi, e, ei) DoubleOption member;
#define RIMSAT_INT_OPTION(cat, name, member, desc, def, b, e) IntOption member;
#define RIMSAT_BOOL_OPTION(cat, name, member, desc, def) BoolOption member;
#include "rimsat/options.def"
#undef RIMSAT_DOUBLE_OPTION
#undef RIMSAT_INT_OPTION
#undef RIMSAT_BOOL_OPTION
  char dummy_;  // ends the generated initialiser list
  SolverOptions();
};

SolverOptions& solverOptions();

}  // namespace Rimsat
