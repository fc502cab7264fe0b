/*
 * Writes declarations, lets and applications in SMT-LIB 1.2 or 2, as smtlib1 selects, and serves
 * as the base that other printers adjust by overriding. The constructor fills the name tables that
 * to_smtlib consults first. A full script runs from print_start through sorts, symbols,
 * definitions and formula to print_end, which closes the lets that open_defs has counted.
 * print_atom takes a separate path: it counts shared subterms, binds each to a label in a let, and
 * expands the rest with plain_text.
 */
#include "zolv/terms/smtlibprinter.h"

#include <algorithm>

#include "zolv/terms/termvisitor.h"

namespace zolv {

SmtLibTermPrinter::SmtLibTermPrinter(bool v1, TermManager* m, Configuration::Printer* s, const std::string& l,
                                     const std::string& st)
    : TermPrinter(m, s), smtlib1(v1), logic(l), status(st)
{
  const Signature* sig = manager->get_signature();
  auto standard = [&](const char* name, const char* text) {
    // A symbol missing from the signature is skipped. Entries made here win over every later rule
    // in to_smtlib, which is how +_int and +_rat can both be written as +.
    if (const Symbol* sym = sig->get_symbol(std::string("`") + name + "`")) symbol_names[sym] = text;
  };
  for (const char* n : {"true", "false", "and", "or", "not"}) standard(n, n);
  // Version 2 has no iff; equality on Bool has the same meaning.
  standard("iff", smtlib1 ? "iff" : "=");
  standard("+_rat", "+");
  standard("+_int", "+");
  standard("*_rat", "*");
  standard("*_int", "*");
  standard("<=_rat", "<=");
  standard("<=_int", "<=");
  standard("floor", "to_int");
  if (!smtlib1) {
    standard("fprounding_even", "RNE");
    standard("fprounding_zero", "RTZ");
    standard("fprounding_plus_inf", "RTP");
    standard("fprounding_minus_inf", "RTN");
    standard("fprounding_away", "RNA");
  }
  static const std::pair<SymbolTag::tag, const char*> common[] = {
      {SymbolTag::EQ, "="},          {SymbolTag::ITE, "ite"},         {SymbolTag::BV_CONCAT, "concat"},
      {SymbolTag::BV_NOT, "bvnot"},  {SymbolTag::BV_AND, "bvand"},    {SymbolTag::BV_OR, "bvor"},
      {SymbolTag::BV_XOR, "bvxor"},  {SymbolTag::BV_ULT, "bvult"},    {SymbolTag::BV_SLT, "bvslt"},
      {SymbolTag::BV_ULE, "bvule"},  {SymbolTag::BV_SLE, "bvsle"},    {SymbolTag::BV_COMP, "bvcomp"},
      {SymbolTag::BV_NEG, "bvneg"},  {SymbolTag::BV_ADD, "bvadd"},    {SymbolTag::BV_SUB, "bvsub"},
      {SymbolTag::BV_MUL, "bvmul"},  {SymbolTag::BV_UDIV, "bvudiv"},  {SymbolTag::BV_SDIV, "bvsdiv"},
      {SymbolTag::BV_UREM, "bvurem"}, {SymbolTag::BV_SREM, "bvsrem"}, {SymbolTag::BV_LSHL, "bvshl"},
      {SymbolTag::BV_LSHR, "bvlshr"}, {SymbolTag::BV_ASHR, "bvashr"}, {SymbolTag::ARRAY_READ, "select"},
      {SymbolTag::ARRAY_WRITE, "store"}};
  static const std::pair<SymbolTag::tag, const char*> v2only[] = {
      {SymbolTag::FP_EQ, "fp.eq"},
      {SymbolTag::FP_LT, "fp.lt"},
      {SymbolTag::FP_LE, "fp.leq"},
      {SymbolTag::FP_NEG, "fp.neg"},
      {SymbolTag::FP_ADD, "fp.add"},
      {SymbolTag::FP_SUB, "fp.sub"},
      {SymbolTag::FP_MUL, "fp.mul"},
      {SymbolTag::FP_DIV, "fp.div"},
      {SymbolTag::FP_AS_IEEEBV, "FP_AS_IEEEBV"},
      {SymbolTag::FP_ISNAN, "fp.isNaN"},
      {SymbolTag::FP_ISINF, "fp.isInfinite"},
      {SymbolTag::FP_ISZERO, "fp.isZero"},
      {SymbolTag::FP_ISSUBNORMAL, "fp.isSubnormal"},
      {SymbolTag::INT_FROM_UBV, "ubv_to_int"},
      {SymbolTag::INT_FROM_SBV, "sbv_to_int"}};
  for (auto& e : common) tag_names[e.first] = e.second;
  // In version 1 these tags get no name, so to_smtlib reports an error for them instead of writing
  // an operator the format lacks.
  if (!smtlib1)
    for (auto& e : v2only) tag_names[e.first] = e.second;
  sort_names[manager->get_real_type()] = "Real";
  sort_names[manager->get_int_type()] = "Int";
  if (!smtlib1) {
    sort_names[manager->get_bool_type()] = "Bool";
    sort_names[manager->get_fprounding_type()] = "RoundingMode";
  }
}

void SmtLibTermPrinter::print_start(std::ostream& out)
{
  // Reset before the early return, so a single term also starts with no lets to close.
  open_defs = 0;
  if (single_term) return;
  if (smtlib1) {
    // This bracket stays open over the whole script and is closed by print_end.
    out << "(benchmark unnamed\n";
    if (!status.empty()) out << ":status " << status << "\n";
    if (!logic.empty()) out << ":logic " << logic << "\n";
    out << ":source { printed by Zolvane }\n";
  } else {
    if (!logic.empty()) out << "(set-logic " << logic << ")\n";
    if (!status.empty()) out << "(set-info :status " << status << ")\n";
    out << "(set-info :source |printed by Zolvane|)\n";
  }
}

// Declares an uninterpreted sort under a fresh name, U0, U1 and so on, and records it for
// to_smtlib. It must run before the symbols that use the sort are declared, or those would be
// written with another name.
void SmtLibTermPrinter::print_type_declaration(std::ostream& out, const DataType* type)
{
  if (single_term) return;
  TermManager& m = *manager;
  if (type == m.get_bool_type() || type == m.get_real_type() || type == m.get_int_type() ||
      m.is_array_type(type, nullptr, nullptr) || m.is_bv_type(type, nullptr) || m.is_fprounding_type(type) ||
      m.is_fp_type(type, nullptr, nullptr))
    return;
  std::string name(1, 'U');
  name += std::to_string(sort_count++);
  sort_names[type] = name;
  if (smtlib1)
    out << ":extrasorts (" << name << ")\n";
  else
    out << "(declare-sort " << name << " 0)\n";
}

void SmtLibTermPrinter::print_symbol_declaration(std::ostream& out, const Symbol* s)
{
  if (single_term || is_interpreted(s)) return;
  std::string name = to_smtlib(s);
  const DataType* B = manager->get_bool_type();
  if (smtlib1) {
    // The keyword depends on the result type, but the sort list is left out only when the symbol
    // itself is Bool. A function from Int to Int gives :extrafuns ((f Int Int)).
    out << (s->get_output_type() == B ? ":extrapreds ((" : ":extrafuns ((") << name;
    if (s->type != B) out << ' ' << to_smtlib(s->type);
    out << "))\n";
    return;
  }
  std::vector<const DataType*> args;
  const DataType* result;
  out << "(declare-fun " << name;
  if (manager->is_function_type(s->type, &args, &result)) {
    out << " (";
    for (std::size_t i = 0; i < args.size(); ++i) out << (i ? " " : "") << to_smtlib(args[i]);
    out << ") " << to_smtlib(result) << ")\n";
  } else {
    // A constant is declared as a function without arguments: (declare-fun x () Int).
    out << " () " << to_smtlib(s->type) << ")\n";
  }
}

void SmtLibTermPrinter::print_single_term(std::ostream& out, const Term* term, bool nl)
{
  FlagRestore single(single_term, true);
  FlagRestore lines(newlines, nl);
  print_formula(out, term);
}

// Builds a label from the term id, so the same term gets the same label each time. Version 1 marks
// formulas with $ and other terms with ?, giving $def_12 or ?def_12; version 2 uses .def_12. An
// underscore is added while the signature has a symbol of that name.
std::string SmtLibTermPrinter::make_label(const Term* t) const
{
  char prefix = '.';
  if (smtlib1) prefix = t->symbol->get_output_type() == manager->get_bool_type() ? '$' : '?';
  std::string label = prefix + std::string("def_") + std::to_string(t->id);
  while (manager->get_signature()->get_symbol(label)) label += '_';
  return label;
}

void SmtLibTermPrinter::get_define_label(const Term* term, std::string& label)
{
  // An empty label means that the term is not worth a definition, as a constant is already a
  // single name.
  if (term->get_arity() == 0)
    label.clear();
  else
    label = make_label(term);
}

void SmtLibTermPrinter::print_term_and_children(std::ostream& out, const Term* t,
                                                const std::vector<std::string>& args)
{
  const Symbol* s = t->symbol;
  if (s->arity) out << '(';
  out << to_smtlib(s);
  bool congruence = manager->get_tag(s) == SymbolTag::INT_MOD_CONGR;
  // Opens the difference that turns the two arguments of a congruence into the one that divisible
  // takes.
  if (congruence) out << " (-";
  for (std::size_t i = 0; i < args.size(); ++i) out << ' ' << argument_text(t, i, args[i]);
  if (congruence) out << ')';
  if (s->arity) out << ')';
}

std::string SmtLibTermPrinter::argument_text(const Term* t, std::size_t i, const std::string& text)
{
  const Term* c = t->get_child(i);
  // Component i + 1 of the type is the sort of argument i. Version 2 needs a conversion where an
  // Int stands in a Real position: the constant 3 becomes 3.0 and a variable x becomes (to_real
  // x).
  if (smtlib1 || t->symbol->type->get_component(i + 1) != manager->get_real_type() ||
      c->symbol->get_output_type() != manager->get_int_type())
    return text;
  std::string lit = real_argument(c);
  return lit.empty() ? "(to_real " + text + ")" : lit;
}

void SmtLibTermPrinter::print_define_section_start(std::ostream& out)
{
  if (!single_term) out << "\n:formula\n";
}

void SmtLibTermPrinter::print_define_start(std::ostream& out, const std::string& label, const Term* term)
{
  bool flet = smtlib1 && term->symbol->get_output_type() == manager->get_bool_type();
  out << '(' << (flet ? "flet" : "let") << ' ';
  if (!smtlib1) out << '(';
  out << '(' << label << ' ';
  // The let stays open because its body follows; print_end writes one bracket for each count.
  ++open_defs;
}

void SmtLibTermPrinter::print_define_end(std::ostream& out, const Term* term)
{
  (void)term;
  out << ')';
  // Version 2 has a list around the bindings, as in (let ((.def_3 ...)) body), so there is one
  // more bracket to close than in version 1.
  if (!smtlib1) out << ')';
  out << (newlines ? '\n' : ' ');
}

void SmtLibTermPrinter::print_formula_term(std::ostream& out, const std::string& text, const Term* term)
{
  (void)term;
  if (newlines)
    out << '\n' << text << '\n';
  else
    out << text;
}

void SmtLibTermPrinter::print_end(std::ostream& out)
{
  for (int i = 0; i < open_defs; ++i) out << ')';
  if (!single_term) out << "\n)\n";
  open_defs = 0;
}

namespace {

struct CountCallback {
  hsh::HashMap<const Term*, std::uint64_t>* counts;
  // Counts how often each term occurs as a direct child. A term used twice by one parent counts
  // twice. Only the preorder call counts, since counting in postorder as well would make every
  // child look shared.
  int visit(const Term* t, bool preorder)
  {
    if (preorder) {
      const Term* const* c = t->get_children();
      for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) ++(*counts)[c[i]];
    }
    return TV_PROCESS;
  }
};

}  // namespace

// Shared subterms are labelled, so the expansion below each label is a
// tree whose size is linear in the graph. Arguments are written as in
// print_term_and_children (to_real, the difference of a congruence), so
// that the text means what the term means.
void SmtLibTermPrinter::plain_text(std::ostream& out, const Term* root,
                                   const hsh::HashMap<const Term*, std::string>& labels)
{
  struct Frame {
    const Term* t;
    std::uint64_t next;
    // Set when "(to_real " was written before this term, so one more bracket is due when the frame
    // is popped.
    bool to_real;
  };
  // An explicit stack replaces recursion, so a very deep term cannot exhaust the call stack.
  std::vector<Frame> stack;
  stack.push_back({root, 0, false});
  while (!stack.empty()) {
    Frame& top = stack.back();
    const Term* t = top.t;
    std::uint64_t n = t->get_arity();
    bool congruence = n && manager->get_tag(t->symbol) == SymbolTag::INT_MOD_CONGR;
    // True only on the first look at a frame, because next is raised before any child is handled.
    // A constant has n = 0 and therefore passes through this block and the closing one in the same
    // round.
    if (top.next == 0) {
      if (n) out << '(';
      out << to_smtlib(t->symbol);
      if (congruence) out << " (-";
    }
    if (top.next == n) {
      if (congruence) out << ')';
      if (n) out << ')';
      if (top.to_real) out << ')';
      stack.pop_back();
      continue;
    }
    // next moves on before the push below, which may reallocate the stack and leave top dangling.
    // top must not be used after that push.
    std::uint64_t i = top.next++;
    const Term* c = t->get_child(i);
    bool real = !smtlib1 && t->symbol->type->get_component(i + 1) == manager->get_real_type() &&
                c->symbol->get_output_type() == manager->get_int_type();
    if (real && c->get_arity() == 0) {
      std::string lit = real_argument(c);
      if (!lit.empty()) {
        out << ' ' << lit;
        continue;
      }
    }
    out << (real ? " (to_real " : " ");
    // Only children are looked up, never the root. This lets print_atom enter a label first and
    // still get the full body of its own definition.
    auto it = labels.empty() ? labels.end() : labels.find(c);
    if (it != labels.end()) {
      out << it->second;
      if (real) out << ')';
    } else {
      stack.push_back({c, 0, real});
    }
  }
}

void SmtLibTermPrinter::print_atom(std::ostream& out, const Term* term)
{
  hsh::HashMap<const Term*, std::uint64_t> counts;
  {
    TermManager::WalkScope walk(*manager);
    CountCallback cb{&counts};
    TermVisitor<CountCallback> v(&cb);
    // Each term is visited once however many parents it has, so the counts are those of edges in
    // the graph and the work does not grow with the expanded tree.
    v.once = true;
    v.visit(term, false);
  }
  std::vector<const Term*> shared;
  for (auto& e : counts)
    if (e.second > 1 && e.first->get_arity() > 0) shared.push_back(e.first);
  // Order by id makes the output independent of the hash table's order. A label can only be used
  // by definitions written after it, because labels is filled as the loop runs.
  std::sort(shared.begin(), shared.end(), [](const Term* a, const Term* b) { return a->id < b->id; });
  hsh::HashMap<const Term*, std::string> labels;
  int opened = 0;
  for (const Term* s : shared) {
    std::string label;
    get_define_label(s, label);
    labels[s] = label;
    print_define_start(out, label, s);
    ++opened;
    plain_text(out, s, labels);
    print_define_end(out, s);
  }
  plain_text(out, term, labels);
  // Closes the lets opened here, and open_defs is then cleared because print_define_start counted
  // the same lets; a later print_end would otherwise close them again.
  for (int i = 0; i < opened; ++i) out << ')';
  open_defs = 0;
}

}  // namespace zolv
