// The SMT-LIB 2 API call tracer: each traced environment operation becomes
// script commands. In global mode every distinct subterm is defined once
// for the whole trace as ".id"; in scoped mode declarations follow push and
// pop and terms are written out.
#include "zolv/api/apitracers.h"

#include <algorithm>
#include <ctime>
#include <fstream>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/configsetter.h"
#include "zolv/utils/os.h"
#include "zolv/utils/strutils.h"

namespace zolv {

namespace apitrace {

std::uint64_t TermIdHash::operator()(const Term* t) const { return t->get_id(); }
// Ordering by id instead of by address makes the sequence of new declarations in a trace
// independent of where the symbols were allocated.
bool SymbolIdLess::operator()(const Symbol* a, const Symbol* b) const { return a->id < b->id; }

}  // namespace apitrace

namespace {

// One comment line "; config NAME=VALUE" per option, the tracing options
// left out: a replayed trace must not trace again. Comments, since other
// SMT-LIB 2 readers refuse an option they do not know.
class TraceConfigPrinter : public ConfigurationSetter::ConfigEntryPrinter {
 public:
  void operator()(std::ostream& out, const std::string& name, bool value) const override
  {
    line(out, name, value ? "true" : "false");
  }
  void operator()(std::ostream& out, const std::string& name, int value) const override
  {
    line(out, name, std::to_string(value));
  }
  void operator()(std::ostream& out, const std::string& name, unsigned int value) const override
  {
    line(out, name, std::to_string(value));
  }
  void operator()(std::ostream& out, const std::string& name, double value) const override
  {
    std::ostringstream s;
    s << value;
    line(out, name, s.str());
  }
  void operator()(std::ostream& out, const std::string& name, const std::string& value) const override
  {
    line(out, name, str::replace('"', "\\\"", value));
  }

 private:
  static void line(std::ostream& out, const std::string& name, const std::string& value)
  {
    // A search from the back that may start only at position 0 is a prefix test, so an option goes
    // unwritten as soon as its name begins with this text.
    if (name.rfind("debug.api_call_trace", 0) == 0) return;
    out << "; config " << name << "=" << value << "\n";
  }
};

std::string local_time_text()
{
  std::time_t now = std::time(nullptr);
  std::tm tm = get_local_time(&now);
  char buf[255];
  // strftime returns 0 when the text does not fit, and the buffer's content is then unspecified;
  // taking exactly n characters gives an empty string, for which the constructor leaves the date
  // line out.
  std::size_t n = std::strftime(buf, sizeof buf, "%c", &tm);
  return std::string(buf, n);
}

bool by_term_id(const std::pair<const Term*, std::string>& a, const std::pair<const Term*, std::string>& b)
{
  return a.first->get_id() < b.first->get_id();
}

}  // namespace

// The printer receives the address of d_settings, which is filled inside that same initializer.
// This relies on d_settings being declared before d_printer, and it means later changes to the
// caller's printer options do not reach this trace.
SmtLib2ApiTracer::SmtLib2ApiTracer(const Configuration* config, TermManager* manager, std::ostream& out,
                                   bool global_decls, bool dump_config)
    : d_mgr(manager),
      d_out(out),
      d_settings(),
      d_printer(manager, &(d_settings = config->printer), "", "", global_decls, nullptr),
      d_global(global_decls)
{
  d_out << ";; Zolvane API call trace\n";
  std::string when = local_time_text();
  if (!when.empty()) d_out << ";; generated on " << when << "\n";
  // With global declarations a pop removes no declaration or definition, which is why the global
  // branches below keep no scope stacks and never erase from d_symbols, d_types or d_defined.
  if (d_global) d_out << "(set-option :global-decls true)\n";
  if (dump_config) {
    Configuration copy = *config;
    ConfigurationSetter setter;
    setter.dump(&copy, d_out, TraceConfigPrinter());
    d_out << "\n";
  }
  d_out.flush();
}

// Safe to repeat: a type already in d_types is not written again. In scoped mode the type also
// goes on the scope stack, so that the matching pop can make it undeclared again.
void SmtLib2ApiTracer::trace_type_declaration(const DataType* type)
{
  if (d_types.find(type) == d_types.end()) {
    d_types.insert(type);
    d_printer.print_type_declaration(d_out, type);
    if (!d_global) d_type_scopes.push_back(type);
  }
  d_out.flush();
}

// A declared function over a named type needs that type declared first.
void SmtLib2ApiTracer::declare_types_of(const Symbol* symbol)
{
  std::vector<const DataType*> parts;
  // A constant's type is its sort itself, while a function's type has to be split into its
  // component types, each of which may need a declaration.
  if (symbol->arity == 0)
    parts.push_back(symbol->type);
  else
    parts = symbol->type->get_components();
  for (const DataType* t : parts)
    if (t->is_simple() && d_mgr->get_simple_type(t->get_name(), true) == t && d_types.find(t) == d_types.end())
      trace_type_declaration(t);
}

void SmtLib2ApiTracer::trace_symbol_declaration(const Symbol* symbol)
{
  if (d_symbols.find(symbol) == d_symbols.end()) {
    // The types must go first, since the declaration written below names them; in scoped mode they
    // also land in the same scope as the symbol and are forgotten together with it.
    declare_types_of(symbol);
    d_symbols.insert(symbol);
    d_printer.print_symbol_declaration(d_out, symbol);
    if (!d_global) d_symbol_scopes.push_back(symbol);
  }
  d_out.flush();
}

void SmtLib2ApiTracer::trace_push_backtrack_point()
{
  d_out << "(push 1)\n";
  if (!d_global) {
    // A null entry marks where a scope begins. Push, declare x, push, declare y leaves null, x,
    // null, y; one pop cuts this back to null, x.
    d_symbol_scopes.push_back(nullptr);
    d_type_scopes.push_back(nullptr);
  }
  d_out.flush();
}

// Erases the declarations above the latest mark (or above the first one)
// and the mark itself. A stack without a mark is left alone: the pop it
// answers has no push, and the environment refuses it.
void SmtLib2ApiTracer::forget_scope(bool to_first_mark)
{
  auto cut = [&](auto& stack, auto& declared) {
    using T = typename std::decay_t<decltype(stack)>::value_type;
    // The base of a reverse iterator points one past the element found. For null, x, null, y it is
    // index 3, hence the step back to 2 below. Without a mark the base is the beginning, which a
    // mark at index 0 cannot produce, as its base is 1.
    auto mark = to_first_mark ? std::find(stack.begin(), stack.end(), T(nullptr))
                              : std::find(stack.rbegin(), stack.rend(), T(nullptr)).base();
    if (!to_first_mark) {
      if (mark == stack.begin()) return;
      --mark;
    }
    if (mark == stack.end()) return;
    for (auto it = mark; it != stack.end(); ++it)
      if (*it) declared.erase(*it);
    stack.erase(mark, stack.end());
  };
  cut(d_symbol_scopes, d_symbols);
  cut(d_type_scopes, d_types);
}

void SmtLib2ApiTracer::trace_pop_backtrack_point()
{
  d_out << "(pop 1)\n";
  // A symbol or type declared inside the popped scope is unknown to the script's reader from here
  // on; erasing it makes the next formula that uses it declare it again.
  if (!d_global) forget_scope(false);
  d_out.flush();
}

// Walks the formula with an explicit stack, so deep terms do not use up the call stack, and
// collects what is undeclared before writing anything. It writes straight to d_out, so it has to
// run before the caller starts its own command.
void SmtLib2ApiTracer::find_symbols_and_types_to_declare(const Term* formula)
{
  d_new_symbols.clear();
  d_new_types.clear();
  // Terms share subterms; without this set a shared one would be walked again for every path
  // leading to it, which can grow exponentially with depth.
  hsh::HashSet<std::uint64_t> seen;
  std::vector<const Term*> stack{formula};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (seen.find(t->get_id()) != seen.end()) continue;
    seen.insert(t->get_id());
    const Symbol* s = t->get_symbol();
    if (!d_mgr->is_interpreted(s) && d_symbols.find(s) == d_symbols.end()) d_new_symbols.insert(s);
    const DataType* out = s->get_output_type();
    if (out->is_simple() && d_mgr->get_simple_type(out->get_name(), true) == out &&
        d_types.find(out) == d_types.end() &&
        std::find(d_new_types.begin(), d_new_types.end(), out) == d_new_types.end())
      d_new_types.push_back(out);
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  // Types come before symbols because a symbol's declaration refers to them.
  for (const DataType* t : d_new_types) trace_type_declaration(t);
  for (const Symbol* s : d_new_symbols) trace_symbol_declaration(s);
}

// Defines every subterm not yet defined, children before parents: a term stays on the stack until
// a visit finds nothing left to push for it. The texts are gathered in d_pending and written
// together at the end in id order.
void SmtLib2ApiTracer::do_print_formula(const Term* term)
{
  d_pending.clear();
  d_stack.push_back(term);
  while (!d_stack.empty()) {
    const Term* t = d_stack.back();
    // A term can be on the stack twice, as when both arguments of a parent are the same term. The
    // first copy gets the definition and the second is dropped here.
    if (d_defined.find(t) != d_defined.end()) {
      d_stack.pop_back();
      continue;
    }
    bool pushed = false;
    // Numbers are written where they are used, at the sort of the place.
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      if (!is_number(t->get_child(i)) && d_defined.find(t->get_child(i)) == d_defined.end()) {
        d_stack.push_back(t->get_child(i));
        pushed = true;
      }
    if (pushed) continue;
    d_stack.pop_back();
    // The mark lasts for the whole trace, so a later formula containing this term only refers to
    // its name.
    d_defined.insert(t);
    d_buf.str("");
    const Symbol* s = t->get_symbol();
    d_buf << "(define-fun ." << t->get_id() << " () " << d_printer.to_smtlib(s->get_output_type()) << ' ';
    if (s->arity == 0) {
      d_buf << d_printer.to_smtlib(s);
    } else {
      d_buf << '(' << d_printer.to_smtlib(s);
      // A child with id 3 is passed on as .3, but a number as its literal, since no definition was
      // made for it above.
      for (std::uint64_t i = 0; i < t->get_arity(); ++i)
        d_buf << ' ' << d_printer.argument_text(t, i, ref_of(t->get_child(i)));
      d_buf << ')';
    }
    d_buf << ")\n";
    d_pending.emplace_back(t, d_buf.str());
  }
  // Arguments have smaller ids than the terms built on them.
  std::sort(d_pending.begin(), d_pending.end(), by_term_id);
  for (auto& p : d_pending) d_out << p.second;
  d_pending.clear();
}

bool SmtLib2ApiTracer::is_number(const Term* t) const
{
  return t->get_arity() == 0 && d_mgr->is_number(t->get_symbol(), nullptr);
}

std::string SmtLib2ApiTracer::ref_of(const Term* t)
{
  return is_number(t) ? d_printer.to_smtlib(t->get_symbol()) : "." + std::to_string(t->get_id());
}

std::string SmtLib2ApiTracer::term_ref(const Term* term)
{
  if (d_global && is_number(term)) return ref_of(term);
  // Definitions go to d_out during this call, so callers must fetch the reference before they open
  // the command that uses it.
  if (d_global) {
    do_print_formula(term);
    std::string ref = ".";
    ref += std::to_string(term->get_id());
    return ref;
  }
  // Scoped mode makes no definitions; the term is printed to a string and its trailing blanks and
  // newlines are cut, so that it can stand inside a command's list.
  std::ostringstream s;
  d_printer.print_term(s, term, false);
  std::string text = s.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

void SmtLib2ApiTracer::trace_assert_formula(const Term* formula)
{
  find_symbols_and_types_to_declare(formula);
  if (d_global) {
    do_print_formula(formula);
    // A negative group means none was set. With group 2, formula 9 becomes (assert (! .9
    // :interpolation-group .g2)).
    if (d_group < 0)
      d_out << "(assert ." << formula->get_id() << ")\n";
    else
      d_out << "(assert (! ." << formula->get_id() << " :interpolation-group .g" << d_group << "))\n";
  } else {
    d_printer.apitracer_print_term(d_out, formula,
                                   d_group < 0 ? std::string() : ":interpolation-group .g" + std::to_string(d_group));
  }
  d_out.flush();
}

void SmtLib2ApiTracer::trace_check()
{
  d_out << "(check-sat)\n";
  d_out.flush();
}

void SmtLib2ApiTracer::trace_check_allsat(const std::vector<const Term*>& important)
{
  for (const Term* t : important) find_symbols_and_types_to_declare(t);
  // All references are collected before the command is opened; otherwise the definitions written
  // by term_ref would end up inside its parentheses.
  std::vector<std::string> refs;
  for (const Term* t : important) refs.push_back(term_ref(t));
  d_out << "(check-allsat (";
  for (const std::string& r : refs) d_out << r << ' ';
  d_out << "))\n";
  d_out.flush();
}

void SmtLib2ApiTracer::trace_check_with_assumptions(const std::vector<TheoryLit>& assumptions)
{
  for (const TheoryLit& a : assumptions) find_symbols_and_types_to_declare(a.atom());
  std::vector<std::string> refs;
  for (const TheoryLit& a : assumptions) refs.push_back(term_ref(a.atom()));
  d_out << "(check-sat-assumptions (";
  for (std::size_t i = 0; i < assumptions.size(); ++i) {
    // The negation is written around the atom's reference, so a negated atom 4 appears as (not .4)
    // and only the atom itself is defined.
    if (assumptions[i].is_negated()) d_out << "(not ";
    d_out << refs[i];
    if (assumptions[i].is_negated()) d_out << ')';
    d_out << ' ';
  }
  d_out << "))\n";
  d_out.flush();
}

void SmtLib2ApiTracer::trace_reset_assertions()
{
  if (!d_global) forget_scope(true);
  // Assertions after a reset are written without a group until trace_set_interpolation_group is
  // called again.
  d_group = -1;
  d_out << "(reset-assertions)\n";
  d_out.flush();
}

// Nothing is written for a new group: the script first sees it when an assertion carries its
// number.
void SmtLib2ApiTracer::trace_new_interpolation_group() {}

void SmtLib2ApiTracer::trace_set_interpolation_group(int group) { d_group = group; }

void SmtLib2ApiTracer::trace_get_interpolant(const std::vector<int>& a_groups)
{
  d_out << "(get-interpolant (";
  // Groups 1 and 3 give (get-interpolant (.g1 .g3)), the same names that the assertions were
  // annotated with.
  for (std::size_t i = 0; i < a_groups.size(); ++i) d_out << (i ? " " : "") << ".g" << a_groups[i];
  d_out << "))\n";
  d_out.flush();
}

void SmtLib2ApiTracer::trace_get_unsat_core()
{
  d_out << "(get-unsat-core)\n";
  d_out.flush();
}

void SmtLib2ApiTracer::trace_get_unsat_assumptions()
{
  d_out << "(get-unsat-assumptions)\n";
  d_out.flush();
}

void SmtLib2ApiTracer::trace_get_model()
{
  d_out << "(get-model)\n";
  d_out.flush();
}

void SmtLib2ApiTracer::trace_get_model_value(const Term* term)
{
  find_symbols_and_types_to_declare(term);
  // Fetched before the command is opened, because in global mode this may write definitions first.
  std::string r = term_ref(term);
  d_out << "(get-value (" << r << "))\n";
  d_out.flush();
}

// Returns a new object that is not kept here, so ownership passes to the caller, or null for a
// mode other than 1 to 3. The SMT-LIB tracer holds out by reference, so the stream must outlive
// it.
ApiTracer* make_api_tracer(int mode, const Configuration* config, TermManager* manager, std::ostream& out,
                           bool dump_config)
{
  switch (mode) {
    case 1: return new SmtLib2ApiTracer(config, manager, out, true, dump_config);
    case 3: return new SmtLib2ApiTracer(config, manager, out, false, dump_config);
    case 2: return new CApiTracer(config, manager, out, dump_config);
    default: return nullptr;
  }
}

void write_interpolation_query(TermManager* manager, const std::vector<const Term*>& a,
                               const std::vector<const Term*>& b, const std::string& file)
{
  std::ofstream out(file);
  if (!out) throw Exception("cannot write the interpolation query to " + file);
  const Configuration plain;
  // One tracer serves both groups, so a subterm shared by a and b is defined once, ahead of the
  // first assertion that needs it, and b refers to the same name.
  SmtLib2ApiTracer tracer(&plain, manager, out, true, false);
  tracer.trace_new_interpolation_group();
  tracer.trace_new_interpolation_group();
  tracer.trace_set_interpolation_group(1);
  for (const Term* t : a) tracer.trace_assert_formula(t);
  tracer.trace_set_interpolation_group(2);
  for (const Term* t : b) tracer.trace_assert_formula(t);
  tracer.trace_check();
  tracer.trace_get_interpolant({1});
  // Each traced step has flushed by now, so a write that failed along the way shows in the
  // stream's state; the file may then hold only part of the query.
  if (!out) throw Exception("cannot write the interpolation query to " + file);
}

}  // namespace zolv
