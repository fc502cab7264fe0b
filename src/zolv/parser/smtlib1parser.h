// The SMT-LIB 1.2 reader: one benchmark into its formula conjoined with its
// assumptions, over the SMT-LIB 1.2 grammar and the shared term builder in
// its SMT-LIB 1 mode.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "zolv/parser/parserinterface.h"
#include "zolv/parser/smtlibtermparser.h"

namespace zolv {

// One reader can parse several benchmarks in turn, because parse starts with a reset; the logic
// and status then describe the latest one. The term manager is borrowed and must outlive the
// reader.
class SmtLib1Parser : public ParserInterface {
 public:
  explicit SmtLib1Parser(TermManager* mgr);
  ~SmtLib1Parser() override;
  // The destructor deletes term_parser, so a copy would delete the same builder twice.
  SmtLib1Parser(const SmtLib1Parser&) = delete;
  SmtLib1Parser& operator=(const SmtLib1Parser&) = delete;

  // Errors are zolv::Exception ending in " (line: N)".
  const Term* parse(std::istream& in) override;
  // Empty until a logic section has been read, and emptied again when the next parse starts.
  std::string get_logic() const override { return logic; }
  // 0 unknown, 1 unsat, 2 sat.
  int get_status() const override { return status; }

  // The grammar's operations.
  void handle_logic(const char* name);
  void handle_status(const char* word);
  void handle_attribute(const char* name, const char* value);
  void handle_extrasort(const char* name);
  void handle_declaration(const char* name, const DataType* sort);
  void handle_assumption(const Term* t);
  void handle_formula(const Term* t);
  const DataType* make_sort(const char* name);
  const DataType* make_sort(const char* name, const char* width);
  const DataType* make_sort(const char* name, const char* w1, const char* w2);
  const DataType* make_sort(const std::vector<const DataType*>& sorts);
  const DataType* make_bool_sort();
  const Term* make_term(const char* name);
  const Term* make_term(const char* name, const std::vector<const Term*>& args);
  const Term* make_term(const char* name, const char* index, const std::vector<const Term*>& args);
  const Term* make_term(const char* name, const char* i1, const char* i2, const std::vector<const Term*>& args);
  const Term* make_number_term(const char* digits);
  const Term* make_number_term(const char* digits, unsigned long width, int base);
  void push_define_namespace();
  void define_symbol(const char* name, const Term* t);
  void pop_define_namespace();
  // Throws without a line number; the handler in parse adds it.
  [[noreturn]] void handle_error(const char* message);

 private:
  void reset();
  const Term* build(const char* name, const std::vector<const Term*>& args);

  TermManager* mgr;
  hsh::HashMap<std::string, const DataType*> sorts;
  // Owned, and kept across parses, as reset does not replace it.
  SmtLibTermParser* term_parser;
  std::vector<const Term*> assumptions;
  // Null until the formula section is read, which is also how a second one is detected.
  const Term* formula = nullptr;
  std::string logic;
  int status = 0;
  // Scratch for the make_term overloads, reused to avoid a new vector per term.
  std::vector<QNumber> indices;
  // Stays empty, so that a term without arguments can pass a reference to it.
  const std::vector<const Term*> no_args;
};

}  // namespace zolv
