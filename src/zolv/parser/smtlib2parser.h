// The SMT-LIB 2 reader: a formula collector over the SMT-LIB 2 grammar.
// Declarations and definitions take effect on the term manager and the term
// builder; assertions are collected in order; `:named` names and every
// annotation are kept; query and solver-control commands are accepted and
// do nothing; push, pop, quantifiers and unknown commands are refused.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "zolv/parser/parserinterface.h"
#include "zolv/parser/smtlib2abstractparser.h"
#include "zolv/parser/smtlibtermparser.h"

namespace zolv {

class SmtLib2Parser : public SmtLib2AbstractParser, public ParserInterface {
 public:
  struct NamedTerm {
    std::string name;
    const Term* term;
  };

  // keep_named: also record (name, term) of every `:named` annotation.
  SmtLib2Parser(TermManager* mgr, bool keep_named);
  ~SmtLib2Parser() override;
  SmtLib2Parser(const SmtLib2Parser&) = delete;
  SmtLib2Parser& operator=(const SmtLib2Parser&) = delete;

  void set_logic(const char* name) override;
  void declare_sort(const char* name, std::uint64_t arity) override;
  void define_sort(const char* name, const std::vector<const DataType*>& params, const DataType* body) override;
  void declare_function(const char* name, const DataType* type) override;
  void define_function(const char* name, const DataType* type, const Term* body) override;
  void define_function(const char* name, const std::vector<const Term*>& params, const DataType* type,
                       const Term* body) override;
  void push(int n) override;
  void pop(int n) override;
  void assert_formula(const Term* t) override;
  void check_sat() override {}
  void get_assertions() override {}
  void get_unsat_core() override {}
  void get_proof() override {}
  void set_option(const char*, const char*) override {}
  void set_option(const char*, int) override {}
  void set_option(const char*, double) override {}
  void get_info(const char*) override {}
  void set_info(const char*, const char*) override {}
  void get_assignment() override {}
  void get_model() override {}
  void get_value(const std::vector<std::string>&) override {}
  void exit() override { exit_requested_ = true; }
  void get_interpolant(const std::vector<std::string>&) override {}
  void check_allsat(const std::vector<const Term*>&) override {}
  void check_sat_assumptions(const std::vector<const Term*>&) override {}
  void get_unsat_assumptions() override {}
  void reset_assertions() override {}
  void generic_command(const char* name) override;
  void generic_command(const char* name, const std::vector<std::string>& args) override;
  void handle_error(const char* message) override;
  void push_let_namespace() override;
  void pop_let_namespace() override;
  const Term* make_term(const char* name, const DataType* type) override;
  const Term* make_term(const char* name, const DataType* type, const std::vector<QNumber>& indices) override;
  const Term* make_term(const char* name, const DataType* type, const std::vector<const Term*>& args) override;
  const Term* make_term(const char* name, const DataType* type, const std::vector<QNumber>& indices,
                        const std::vector<const Term*>& args) override;
  const Term* make_number_term(const char* text) override;
  const Term* make_number_term(const char* digits, std::uint64_t width, unsigned base) override;
  const Term* make_fresh_variable(const DataType* type) override;
  const Term* make_forall_term(const std::vector<const Term*>& vars, const Term* body) override;
  const Term* make_exists_term(const std::vector<const Term*>& vars, const Term* body) override;
  void annotate_term(const Term* term, const Attributes& attrs) override;
  void define_let_binding(const char* name, const Term* term, bool is_binder) override;
  const DataType* make_sort(const char* name) override;
  const DataType* make_sort(const char* name, const std::vector<std::uint64_t>& indices) override;
  const DataType* make_parametric_sort(const char* name, const std::vector<const DataType*>& args) override;
  const DataType* make_function_sort(const std::vector<const DataType*>& types) override;
  void internal_set_parsed_terms(const std::vector<const Term*>& terms) override;

  // The conjunction of the asserted formulas: one is returned unchanged,
  // none gives true. Errors are zolv::Exception ending in " (line: N)".
  const Term* parse(std::istream& in) override;
  std::string get_logic() const override { return logic_; }
  int get_status() const override { return 0; }

  const std::vector<const Term*>& parse_list(std::istream& in);
  std::vector<NamedTerm> parse_named(std::istream& in);
  const Attributes* get_annotations(const Term* t) const;
  // Every annotated term, by ascending term id.
  void get_annotated_terms(std::vector<const Term*>& out) const;

 protected:
  [[noreturn]] void raise(const std::exception& e) const;
  [[noreturn]] void unsupported(const char* name) const;
  const DataType* placeholder(std::uint64_t i);

  TermManager* mgr_;
  SmtLibTermParser* term_parser_;
  hsh::HashMap<std::string, const DataType*> sorts_;
  hsh::HashMap<std::string, ParametricDataType> parametric_sorts_;
  // The sorts of arity 0 declared since the last definition of a sort,
  // each with whether its declaration made the type.
  std::vector<std::pair<const DataType*, bool>> recent_sorts_;
  // The sort parameters of definitions and parametric declarations, by
  // place: simple types no name reaches, so that no declared sort (|1| is a
  // sort name too) is taken for a parameter and replaced on instantiation.
  std::vector<const DataType*> placeholders_;
  bool keep_named_;
  bool exit_requested_ = false;
  bool logic_settable_ = true;
  std::string logic_;
  std::vector<const Term*> parsed_terms_;
  std::vector<NamedTerm> named_terms_;
  hsh::HashMap<const Term*, Attributes> annotations_;
  void* scanner_ = nullptr;
};

}  // namespace zolv
