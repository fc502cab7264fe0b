// SMT-LIB version 1 benchmarks and version 2 scripts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zolv/terms/termprinter.h"

namespace zolv {

class SmtLibTermPrinter : public TermPrinter {
 public:
  SmtLibTermPrinter(bool smtlib1, TermManager* manager, Configuration::Printer* settings, const std::string& logic,
                    const std::string& status);

  bool is_interpreted(const Symbol* s) const { return manager->is_interpreted(s); }

  void print_type_declaration(std::ostream& out, const DataType* type) override;
  void print_symbol_declaration(std::ostream& out, const Symbol* symbol) override;
  void print_single_term(std::ostream& out, const Term* term, bool newlines) override;
  void get_define_label(const Term* term, std::string& label) override;
  void print_term_and_children(std::ostream& out, const Term* term, const std::vector<std::string>& args) override;
  void print_define_section_start(std::ostream& out) override;
  void print_define_start(std::ostream& out, const std::string& label, const Term* term) override;
  void print_define_end(std::ostream& out, const Term* term) override;
  void print_start(std::ostream& out) override;
  void print_end(std::ostream& out) override;
  void print_formula_term(std::ostream& out, const std::string& text, const Term* term) override;
  virtual void print_atom(std::ostream& out, const Term* term);

  std::string to_smtlib(const Symbol* symbol);
  std::string to_smtlib(const DataType* type);
  std::string to_smtlib(const std::string& name);
  // Makes value non-negative: callers pass a copy.
  std::string to_smtlib(QNumber& value);
  std::string to_smtlib_bin(const QNumber& value, std::size_t width);
  std::string to_smtlib_hex(const QNumber& value, std::size_t width);
  // Argument i of t, printed as text, at the sort of its position: a real
  // literal for an integer constant at a real position, to_real of another
  // integer term there, the text itself elsewhere. A reader of a logic with
  // both sorts then takes it as the term means it.
  std::string argument_text(const Term* t, std::size_t i, const std::string& text);

 protected:
  // ".def_17" (or "$def_17", "?def_17" in version 1), "_" appended while
  // a symbol of that name exists.
  std::string make_label(const Term* term) const;
  std::string number_text(const Symbol* s, const QNumber& value);
  // A real constant as a real literal ("2.0", "(- 4.0)", "(/ 7.0 2.0)"),
  // which a reader of a real-only logic takes where it refuses to_real.
  std::string real_text(const QNumber& value);
  // The text of argument c at a real position as a real literal when c is
  // an integer constant; empty otherwise.
  std::string real_argument(const Term* c);
  std::string fp_text(const QNumber& bits, unsigned long e, unsigned long m);
  void plain_text(std::ostream& out, const Term* term, const hsh::HashMap<const Term*, std::string>& labels);

  // Restores a flag of the printer on every way out of a call.
  struct FlagRestore {
    bool& flag;
    bool saved;
    FlagRestore(bool& f, bool v) : flag(f), saved(f) { flag = v; }
    ~FlagRestore() { flag = saved; }
  };

  bool smtlib1;
  std::string logic, status;
  int open_defs = 0;
  hsh::HashMap<const Symbol*, std::string> symbol_names;
  hsh::HashMap<SymbolTag::tag, std::string> tag_names;
  hsh::HashMap<const DataType*, std::string> sort_names;
  // Written names of user symbols (before quoting), to keep them one-to-one.
  hsh::HashMap<std::string, const Symbol*> user_names;
  int sort_count = 0;
  bool single_term = false;
  bool newlines = true;
};

class SmtLib1TermPrinter : public SmtLibTermPrinter {
 public:
  SmtLib1TermPrinter(TermManager* manager, Configuration::Printer* settings, const std::string& logic,
                     const std::string& status)
      : SmtLibTermPrinter(true, manager, settings, logic, status)
  {
  }
};

class SmtLib2TermPrinter : public SmtLibTermPrinter {
 public:
  typedef std::vector<std::pair<std::string, std::string>> Annotations;
  typedef hsh::HashMap<const Term*, Annotations> TermAnnotations;

  SmtLib2TermPrinter(TermManager* manager, Configuration::Printer* settings, const std::string& logic,
                     const std::string& status, bool use_defines, const TermAnnotations* annotations);

  void get_define_label(const Term* term, std::string& label) override;
  void print_term_and_children(std::ostream& out, const Term* term, const std::vector<std::string>& args) override;
  void print_define_section_start(std::ostream& out) override;
  void print_define_start(std::ostream& out, const std::string& label, const Term* term) override;
  void print_define_end(std::ostream& out, const Term* term) override;
  void print_end(std::ostream& out) override;
  void print_formula_term(std::ostream& out, const std::string& text, const Term* term) override;
  void print_atom(std::ostream& out, const Term* term) override;

  void print_terms(std::ostream& out, const std::vector<const Term*>& terms);
  void apitracer_print_term(std::ostream& out, const Term* term, const std::string& annotation);

 private:
  bool top_level() const { return !single_term || tracer; }
  const Annotations* annotations_of(const Term* t) const;

  bool use_defines;
  bool tracer = false;
  std::string annotation;
  TextCache own_cache;
  const TermAnnotations* annotations;
};

class SmtLib2TermPrinterNoDefines : public SmtLib2TermPrinter {
 public:
  SmtLib2TermPrinterNoDefines(TermManager* manager, Configuration::Printer* settings, const std::string& logic,
                              const std::string& status)
      : SmtLib2TermPrinter(manager, settings, logic, status, false, nullptr)
  {
  }
};

}  // namespace zolv
