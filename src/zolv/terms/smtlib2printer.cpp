/*
 * Writes terms as SMT-LIB 2 text by overriding hooks of the shared SMT-LIB printer. At top level a
 * labelled subterm becomes either a let nested inside one assert or, with use_defines, a
 * define-fun command ahead of it. That choice decides which hook opens the assert, and print_end
 * closes what is open, going by open_defs and annotation. The hooks therefore run in a fixed
 * order: section start, definitions, formula, end.
 */
#include "zolv/terms/smtlibprinter.h"

namespace zolv {

namespace {

// Restores the annotation text on every way out.
struct TextRestore {
  std::string& text;
  std::string saved;
  // The old text is copied into saved before text is overwritten. The string is held by reference,
  // so it must outlive this object.
  TextRestore(std::string& t, const std::string& v) : text(t), saved(t) { text = v; }
  ~TextRestore() { text.swap(saved); }
};

}  // namespace

SmtLib2TermPrinter::SmtLib2TermPrinter(TermManager* m, Configuration::Printer* s, const std::string& logic,
                                       const std::string& status, bool defines, const TermAnnotations* ann)
    : SmtLibTermPrinter(false, m, s, logic, status), use_defines(defines), annotations(ann)
{
}

const SmtLib2TermPrinter::Annotations* SmtLib2TermPrinter::annotations_of(const Term* t) const
{
  if (!annotations || annotations->empty()) return nullptr;
  auto it = annotations->find(t);
  return it == annotations->end() ? nullptr : &it->second;
}

void SmtLib2TermPrinter::get_define_label(const Term* term, std::string& label)
{
  // An annotated constant gets a label too, since its text is (! p ...) and no longer a bare name.
  if (term->get_arity() > 0 || annotations_of(term))
    label = make_label(term);
  else
    label.clear();
}

void SmtLib2TermPrinter::print_term_and_children(std::ostream& out, const Term* term,
                                                 const std::vector<std::string>& args)
{
  const Annotations* a = annotations_of(term);
  if (!a) {
    SmtLibTermPrinter::print_term_and_children(out, term, args);
    return;
  }
  out << "(! ";
  SmtLibTermPrinter::print_term_and_children(out, term, args);
  for (auto& kv : *a) out << " :" << kv.first << ' ' << kv.second;
  out << ')';
}

void SmtLib2TermPrinter::print_define_section_start(std::ostream& out)
{
  // Lets nest inside the assert, so it has to open before the first of them. With define-fun it
  // opens in print_formula_term, after the definitions.
  if (top_level() && !use_defines) out << (annotation.empty() ? "(assert " : "(assert (! ");
}

void SmtLib2TermPrinter::print_define_start(std::ostream& out, const std::string& label, const Term* term)
{
  // A define-fun is a complete command, so open_defs is not raised and print_define_end closes it.
  if (top_level() && use_defines)
    out << "(define-fun " << label << " () " << to_smtlib(term->symbol->get_output_type()) << ' ';
  else
    SmtLibTermPrinter::print_define_start(out, label, term);
}

void SmtLib2TermPrinter::print_define_end(std::ostream& out, const Term* term)
{
  if (top_level() && use_defines)
    out << ")\n";
  else
    SmtLibTermPrinter::print_define_end(out, term);
}

void SmtLib2TermPrinter::print_formula_term(std::ostream& out, const std::string& text, const Term* term)
{
  (void)term;
  if (top_level() && use_defines) out << (annotation.empty() ? "(assert " : "(assert (! ");
  out << text;
}

void SmtLib2TermPrinter::print_end(std::ostream& out)
{
  for (int i = 0; i < open_defs; ++i) out << ')';
  if (top_level()) {
    // This is the same test that decided whether "(! " was written, so annotation must not change
    // between the two.
    if (!annotation.empty()) out << ' ' << annotation << ')';
    out << ')';
  }
  out << '\n';
  open_defs = 0;
}

void SmtLib2TermPrinter::print_atom(std::ostream& out, const Term* term)
{
  // The base version closes one bracket for each definition it opened, which fits lets but not
  // define-fun commands.
  FlagRestore single(single_term, true);
  SmtLibTermPrinter::print_atom(out, term);
}

void SmtLib2TermPrinter::print_terms(std::ostream& out, const std::vector<const Term*>& terms)
{
  SymbolSet symbols;
  TypeSet types;
  {
    TermManager::WalkScope walk(*manager);
    for (const Term* t : terms) collect_symbols_and_types(t, symbols, types);
  }
  print_start(out);
  for (const DataType* t : types) print_type_declaration(out, t);
  for (const Symbol* s : symbols) print_symbol_declaration(out, s);
  print_define_section_start(out);
  TextCache cache;
  std::string label;
  for (const Term* t : terms) {
    std::string text = do_print_term(out, t, cache);
    get_define_label(t, label);
    // Callers list compound or annotated terms only; a bare constant still
    // gets a definition under the usual label rather than an empty one.
    if (label.empty()) label = make_label(t);
    if (text != label) {
      print_define_start(out, label, t);
      out << text;
      print_define_end(out, t);
      cache[t] = label;
    }
  }
  print_formula_term(out, "true", manager->make_true());
  print_define_section_end(out);
  print_end(out);
}

void SmtLib2TermPrinter::apitracer_print_term(std::ostream& out, const Term* term, const std::string& ann)
{
  FlagRestore single(single_term, true);
  FlagRestore trace(tracer, true);
  TextRestore text(annotation, ann);
  // Labels bound by let end with their assert, so a cached one would be undefined in the next
  // call. Labels from define-fun stay visible, and the cache is kept.
  if (!use_defines) own_cache.clear();
  print_define_section_start(out);
  std::string t = do_print_term(out, term, own_cache);
  print_formula_term(out, t, term);
  print_end(out);
}

}  // namespace zolv
