// The two API call tracers: an SMT-LIB 2 script (global or scoped
// declarations) and a C program that replays the calls through the
// exported interface. Both name terms by their ids and flush after each
// traced operation.
#pragma once

#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "zolv/env/apitracer.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class TermManager;

namespace apitrace {

struct TermIdHash {
  std::uint64_t operator()(const Term* t) const;
};
struct SymbolIdLess {
  bool operator()(const Symbol* a, const Symbol* b) const;
};

}  // namespace apitrace

class SmtLib2ApiTracer : public ApiTracer {
 public:
  // Writes the header at once.
  SmtLib2ApiTracer(const Configuration* config, TermManager* manager, std::ostream& out, bool global_decls,
                   bool dump_config);
  ~SmtLib2ApiTracer() override = default;

  void trace_type_declaration(const DataType* type) override;
  void trace_symbol_declaration(const Symbol* symbol) override;
  void trace_push_backtrack_point() override;
  void trace_pop_backtrack_point() override;
  void trace_assert_formula(const Term* formula) override;
  void trace_check() override;
  void trace_check_allsat(const std::vector<const Term*>& important) override;
  void trace_check_with_assumptions(const std::vector<TheoryLit>& assumptions) override;
  void trace_reset_assertions() override;
  void trace_new_interpolation_group() override;
  void trace_set_interpolation_group(int group) override;
  void trace_get_interpolant(const std::vector<int>& a_groups) override;
  void trace_get_unsat_core() override;
  void trace_get_unsat_assumptions() override;
  void trace_get_model() override;
  void trace_get_model_value(const Term* term) override;

 private:
  void find_symbols_and_types_to_declare(const Term* formula);
  void declare_types_of(const Symbol* symbol);
  void do_print_formula(const Term* term);
  // ".id" in global mode (after its definitions), the term's text else.
  std::string term_ref(const Term* term);
  bool is_number(const Term* t) const;
  // A defined term's name, or a number's literal (written where it is used).
  std::string ref_of(const Term* t);
  void forget_scope(bool to_first_mark);

  TermManager* d_mgr;
  std::ostream& d_out;
  Configuration::Printer d_settings;
  SmtLib2TermPrinter d_printer;
  std::set<const Symbol*, apitrace::SymbolIdLess> d_symbols;
  std::vector<const Symbol*> d_symbol_scopes;
  hsh::HashSet<const DataType*> d_types;
  std::vector<const DataType*> d_type_scopes;
  std::set<const Symbol*, apitrace::SymbolIdLess> d_new_symbols;
  std::vector<const DataType*> d_new_types;
  int d_group = -1;
  bool d_global;
  hsh::HashSet<const Term*, apitrace::TermIdHash> d_defined;
  std::vector<const Term*> d_stack;
  std::ostringstream d_buf;
  std::vector<std::pair<const Term*, std::string>> d_pending;
};

class CApiTracer : public ApiTracer {
 public:
  // Writes the program's head at once; the destructor closes main.
  CApiTracer(const Configuration* config, TermManager* manager, std::ostream& out, bool dump_config);
  ~CApiTracer() override;

  void trace_type_declaration(const DataType* type) override;
  void trace_symbol_declaration(const Symbol* symbol) override;
  void trace_push_backtrack_point() override;
  void trace_pop_backtrack_point() override;
  void trace_assert_formula(const Term* formula) override;
  void trace_check() override;
  void trace_check_allsat(const std::vector<const Term*>& important) override;
  void trace_check_with_assumptions(const std::vector<TheoryLit>& assumptions) override;
  void trace_reset_assertions() override;
  void trace_new_interpolation_group() override;
  void trace_set_interpolation_group(int group) override;
  void trace_get_interpolant(const std::vector<int>& a_groups) override;
  void trace_get_unsat_core() override;
  void trace_get_unsat_assumptions() override;
  void trace_get_model() override;
  void trace_get_model_value(const Term* term) override;

 private:
  void print_header(const Configuration* config, bool dump_config);
  void print_footer();
  std::string do_get_type(const DataType* type);
  std::string do_get_str(const Symbol* symbol);
  void do_print_formula(const Term* term);
  void write_pending_types();
  std::string declaration_line(const Symbol* symbol, const std::string& type_name);

  TermManager* d_mgr;
  std::ostream& d_out;
  std::vector<const Term*> d_stack;
  std::vector<std::pair<const Term*, std::string>> d_pending_terms;
  std::vector<std::string> d_pending_decls;
  hsh::HashSet<const Symbol*> d_symbols;
  hsh::HashMap<const DataType*, std::string> d_type_names;
  std::uint64_t d_type_counter = 1;
  std::vector<std::string> d_pending_types;
  hsh::HashSet<const Term*, apitrace::TermIdHash> d_defined;
  std::ostringstream d_buf;
};

// The factory the exported interface registers with the environment.
ApiTracer* make_api_tracer(int mode, const Configuration* config, TermManager* manager, std::ostream& out,
                           bool dump_config);

// An interpolation query as a global-declaration SMT-LIB 2 trace without a
// configuration: group 1 asserts a, group 2 b, then a check and the request
// for the interpolant of group 1.
void write_interpolation_query(TermManager* manager, const std::vector<const Term*>& a,
                               const std::vector<const Term*>& b, const std::string& file);

}  // namespace zolv
