// The base of the text printers: header, declarations, labelled
// definitions, formula and trailer, every distinct subterm printed once.
#pragma once

#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

// Fixes the interface a concrete text format fills in: subclasses must supply the pure virtual
// calls, while the section and start/end hooks write nothing unless overridden. The stream comes
// in with each call, so none is held here. The destructor frees neither the manager nor the
// settings, so both must outlive the printer.
class TermPrinter {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // Symbols by id; simple types by id before compound ones, which go by
  // component count, then component by component.
  struct sym_ty_lt {
    // Comparing ids instead of addresses makes a set iterate in the same order whatever the memory
    // layout, and two symbols with one id take a single place.
    bool operator()(const Symbol* a, const Symbol* b) const { return a->id < b->id; }
    bool operator()(const DataType* a, const DataType* b) const;
  };
  typedef std::set<const Symbol*, sym_ty_lt> SymbolSet;
  typedef std::set<const DataType*, sym_ty_lt> TypeSet;
  typedef hsh::HashMap<const Term*, std::string> TextCache;

  TermPrinter(TermManager* manager, Configuration::Printer* settings) : manager(manager), settings(settings) {}
  virtual ~TermPrinter() = default;
  TermPrinter(const TermPrinter&) = delete;
  TermPrinter& operator=(const TermPrinter&) = delete;

  virtual void print_type_declaration(std::ostream& out, const DataType* type) = 0;
  virtual void print_symbol_declaration(std::ostream& out, const Symbol* symbol) = 0;
  virtual void print_single_term(std::ostream& out, const Term* term, bool newlines) = 0;
  virtual void get_define_label(const Term* term, std::string& label) = 0;
  virtual void print_term_and_children(std::ostream& out, const Term* term, const std::vector<std::string>& args) = 0;
  virtual void print_define_section_start(std::ostream& out) { (void)out; }
  virtual void print_define_section_end(std::ostream& out) { (void)out; }
  virtual void print_define_start(std::ostream& out, const std::string& label, const Term* term) = 0;
  virtual void print_define_end(std::ostream& out, const Term* term) = 0;
  virtual void print_start(std::ostream& out) { (void)out; }
  virtual void print_end(std::ostream& out) { (void)out; }
  virtual void print_formula_term(std::ostream& out, const std::string& text, const Term* term) = 0;

  void print_formula(std::ostream& out, const Term* formula);
  // Forwards to the subclass's print_single_term, which decides the layout and what newlines
  // changes.
  void print_term(std::ostream& out, const Term* term, bool newlines) { print_single_term(out, term, newlines); }
  static void collect_symbols_and_types(const Term* term, SymbolSet& symbols, TypeSet& types);
  // The cache belongs to the caller and is passed by reference, so texts kept in it can outlast
  // one call.
  std::string do_print_term(std::ostream& out, const Term* term, TextCache& cache);

  class VisitorCallback;

 protected:
  TermManager* manager;
  Configuration::Printer* settings;
};

}  // namespace zolv
