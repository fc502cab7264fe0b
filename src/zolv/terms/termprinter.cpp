/*
 * Prints a formula as text in two walks over its shared term graph. The first collects the symbols
 * and output types to declare; the second builds the text of each distinct term bottom-up in a
 * cache. Subclass-style hooks such as get_define_label and print_term_and_children supply the
 * concrete syntax, and a term given a label is written out as a definition and referred to by that
 * label from then on.
 */
#include "zolv/terms/termprinter.h"

#include "zolv/terms/termvisitor.h"

namespace zolv {

// Types nest no deeper than the user wrote them, like expressions.
bool TermPrinter::sym_ty_lt::operator()(const DataType* a, const DataType* b) const
{
  if (a == b) return false;
  // Simple types come before compound ones and are ordered by id; compound types go by number of
  // components, then by the first component that differs. Addresses play no part in the order.
  if (a->is_simple() != b->is_simple()) return a->is_simple();
  if (a->is_simple()) return a->get_id() < b->get_id();
  const auto& ca = a->get_components();
  const auto& cb = b->get_components();
  if (ca.size() != cb.size()) return ca.size() < cb.size();
  for (std::size_t i = 0; i < ca.size(); ++i) {
    if ((*this)(ca[i], cb[i])) return true;
    if ((*this)(cb[i], ca[i])) return false;
  }
  return false;
}

namespace {

struct CollectCallback {
  TermPrinter::SymbolSet* symbols;
  TermPrinter::TypeSet* types;
  int visit(const Term* t, bool preorder)
  {
    if (preorder) {
      symbols->insert(t->symbol);
      types->insert(t->symbol->get_output_type());
    }
    return TV_PROCESS;
  }
};

}  // namespace

void TermPrinter::collect_symbols_and_types(const Term* term, SymbolSet& symbols, TypeSet& types)
{
  CollectCallback cb{&symbols, &types};
  TermVisitor<CollectCallback> v(&cb);
  v.once = true;
  v.visit(term, false);
}

class TermPrinter::VisitorCallback {
 public:
  VisitorCallback(TermPrinter* p, std::ostream& o, TextCache& c) : printer(p), out(o), cache(c) {}

  int visit(const Term* t, bool preorder)
  {
    if (preorder) return cache.find(t) != cache.end() ? TV_SKIP : TV_PROCESS;
    // Text already in the cache, possibly from an earlier call with the same cache, is kept, so no
    // definition is written twice.
    if (cache.find(t) != cache.end()) return TV_PROCESS;
    args.clear();
    const Term* const* c = t->get_children();
    for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) args.push_back(cache.find(c[i])->second);
    printer->get_define_label(t, label);
    if (!label.empty()) {
      // Parents will see just the label. The children's definitions are already in the output,
      // because the walk finishes them first.
      cache[t] = label;
      printer->print_define_start(out, label, t);
      printer->print_term_and_children(out, t, args);
      printer->print_define_end(out, t);
    } else {
      scratch.str("");
      printer->print_term_and_children(scratch, t, args);
      // Without a label the full text is stored and copied into every parent, so heavily shared
      // terms can make the output grow fast.
      cache[t] = scratch.str();
    }
    return TV_PROCESS;
  }

 private:
  TermPrinter* printer;
  std::ostream& out;
  TextCache& cache;
  std::vector<std::string> args;
  std::string label;
  std::ostringstream scratch;
};

std::string TermPrinter::do_print_term(std::ostream& out, const Term* term, TextCache& cache)
{
  TermManager::WalkScope walk(*manager);
  VisitorCallback cb(this, out, cache);
  TermVisitor<VisitorCallback> v(&cb);
  v.once = true;
  v.visit(term, false);
  return cache.find(term)->second;
}

void TermPrinter::print_formula(std::ostream& out, const Term* f)
{
  SymbolSet symbols;
  TypeSet types;
  {
    TermManager::WalkScope walk(*manager);
    collect_symbols_and_types(f, symbols, types);
  }
  print_start(out);
  for (const DataType* t : types) print_type_declaration(out, t);
  for (const Symbol* s : symbols) print_symbol_declaration(out, s);
  print_define_section_start(out);
  TextCache cache;
  // This must run between the section start and end, since it writes definitions to out while it
  // builds the text of the formula.
  std::string text = do_print_term(out, f, cache);
  print_define_section_end(out);
  print_formula_term(out, text, f);
  print_end(out);
}

}  // namespace zolv
