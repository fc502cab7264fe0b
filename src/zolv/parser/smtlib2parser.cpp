// The SMT-LIB 2 reader's actions: a formula collector on top of the term
// builder, with sort templates instantiated by an explicit-stack walk.
#include "zolv/parser/smtlib2parser.h"

#include <algorithm>
#include <cstring>

#include "zolv/parser/smtlib2_state.h"

// Reads a script by running the scanner and the grammar's parser over a stream, which call back
// into the actions below. Sort actions turn names into types, term actions pass on to
// term_parser_, and assert_formula gathers formulas in parsed_terms_. An action refuses its input
// by throwing; parse_list catches that and lets raise add the line, which needs scanner_ to be
// alive still. parse and parse_named are built on parse_list. Sorts with parameters are kept as
// types over shared placeholders, and instantiate puts the actual arguments in their place at each
// use.
long zolv_smtlib2_scanner_line(void* scanner);

namespace zolv {

namespace smtlib2 {

// Drops what one parser call has parked here. The entries of stacks are raw blocks released with
// std::free, so they must come from malloc; the list is emptied afterwards, so a second clear does
// not free them again.
void Pool::clear()
{
  strings.clear();
  terms.clear();
  sorts.clear();
  nums.clear();
  ints.clear();
  texts.clear();
  attrs.clear();
  lets.clear();
  ids.clear();
  for (void* p : stacks) std::free(p);
  stacks.clear();
}

}  // namespace smtlib2

// ---------------------------------------------------------------------------
// Sort templates

const DataType* SmtLib2AbstractParser::ParametricDataType::instantiate(const TypeMap& map) const
{
  // The map seeds the cache, so a mapped type is replaced before its structure is looked at, even
  // when it is compound. Replacements are not walked in turn: with placeholder 1 mapped to T,
  // whatever T contains stays as it is.
  TypeMap cache(map);
  std::vector<const DataType*> stack{type};
  std::vector<const DataType*> images;
  while (!stack.empty()) {
    const DataType* t = stack.back();
    // A component that occurs twice, as in Array T T, is pushed twice before either copy is
    // handled; the later copy finds its image here and is dropped.
    if (cache.find(t) != cache.end()) {
      stack.pop_back();
      continue;
    }
    if (t->is_simple()) {
      cache.insert({t, t});
      stack.pop_back();
      continue;
    }
    // In a function type component 0 is passed over and the last component is the result, so the
    // walk starts at 1 and the rebuild splits the result off again.
    bool fun = mgr->is_function_type(t);
    const auto& comps = t->get_components();
    bool pushed = false;
    for (std::size_t i = fun ? 1 : 0; i < comps.size(); ++i)
      if (cache.find(comps[i]) == cache.end()) {
        stack.push_back(comps[i]);
        pushed = true;
      }
    // The type stays on the stack beneath its components and is met again once they have images.
    // On that second visit nothing is pushed, so the lookups that follow cannot miss.
    if (pushed) continue;
    stack.pop_back();
    images.clear();
    for (std::size_t i = fun ? 1 : 0; i < comps.size(); ++i) images.push_back(cache.find(comps[i])->second);
    const DataType* image;
    if (fun) {
      const DataType* result = images.back();
      images.pop_back();
      image = mgr->get_function_type(images, result);
    } else {
      image = mgr->get_compound_type(images);
    }
    cache.insert({t, image});
  }
  return cache.find(type)->second;
}

// ---------------------------------------------------------------------------
// Reader

SmtLib2Parser::SmtLib2Parser(TermManager* mgr, bool keep_named)
    : mgr_(mgr), term_parser_(new SmtLibTermParser(mgr, false)), keep_named_(keep_named)
{
  // make_sort consults these names before any other table, so a sort that a script defines under
  // one of them does not replace the built-in type.
  sorts_.insert({"Bool", mgr->get_bool_type()});
  sorts_.insert({"Int", mgr->get_int_type()});
  sorts_.insert({"Real", mgr->get_real_type()});
  sorts_.insert({"RoundingMode", mgr->get_fprounding_type()});
}

// The term builder is owned here, which is also why the class cannot be copied; the term manager
// belongs to the caller.
SmtLib2Parser::~SmtLib2Parser() { delete term_parser_; }

void SmtLib2Parser::raise(const std::exception& e) const
{
  if (!scanner_) throw std::exception();
  const Exception* z = dynamic_cast<const Exception*>(&e);
  std::string msg = z ? z->get_msg() : std::string(e.what());
  throw Exception(msg + " (line: " + std::to_string(zolv_smtlib2_scanner_line(scanner_)) + ")");
}

void SmtLib2Parser::unsupported(const char* name) const
{
  throw ParserInterface::error(std::string("unsupported command: ") + name);
}

// The result refers to parsed_terms_, which the next call clears, so a caller who needs the list
// longer must copy it. Sorts, bindings, annotations and named terms are not reset here: a second
// script read by the same object still sees those of the first.
const std::vector<const Term*>& SmtLib2Parser::parse_list(std::istream& in)
{
  parsed_terms_.clear();
  // The pool and the input are declared before the guard below, so they are destroyed after the
  // scanner that points to them.
  smtlib2::Pool pool;
  smtlib2::ScanInput input;
  input.in = &in;
  input.pool = &pool;
  void* scanner = nullptr;
  // This failure is thrown before scanner_ is set and outside the try block, so it carries no
  // line.
  if (zolv_smtlib2_parser_lex_init_extra(&input, &scanner) != 0) throw Exception("out of memory creating the scanner");
  scanner_ = scanner;
  // Cleared on entry, so that an exit command in one script does not keep the next one from being
  // read.
  exit_requested_ = false;
  // Releases the scanner on the normal way out and on a throw alike, and resets scanner_ so that
  // no stale pointer outlives the call.
  struct Done {
    SmtLib2Parser* self;
    void* scanner;
    ~Done()
    {
      zolv_smtlib2_parser_lex_destroy(scanner);
      self->scanner_ = nullptr;
    }
  } done{this, scanner};
  smtlib2::ParseState st;
  st.actions = this;
  st.scanner = scanner;
  st.pool = &pool;
  // Every error of the parse, the builder's and the term manager's included,
  // names the line where the scanner stands.
  try {
    // Each round is one call of the parser, started afresh with at_start. The pool is emptied
    // between rounds, so nothing an action keeps for later may point into it.
    while (!st.eof && !exit_requested_) {
      st.at_start = true;
      zolv_smtlib2_parser_parse(scanner, &st);
      pool.clear();
    }
  } catch (const std::exception& e) {
    // Called inside the handler, before the guard unwinds, so the scanner is still there to tell
    // its line.
    raise(e);
  }
  return parsed_terms_;
}

// Returns a copy of the names gathered so far by annotate_term, which is empty unless the reader
// was made with keep_named. The assertions of the script remain in parsed_terms_.
std::vector<SmtLib2Parser::NamedTerm> SmtLib2Parser::parse_named(std::istream& in)
{
  parse_list(in);
  return named_terms_;
}

const Term* SmtLib2Parser::parse(std::istream& in)
{
  const std::vector<const Term*>& f = parse_list(in);
  if (f.size() == 1) return f[0];
  const Term* r = mgr_->make_true();
  for (const Term* t : f) r = mgr_->make_and(r, t);
  return r;
}

// Gives null for a term without annotations. The result points into annotations_, so a later
// annotate_term on the same term changes what the caller sees.
const SmtLib2Parser::Attributes* SmtLib2Parser::get_annotations(const Term* t) const
{
  auto it = annotations_.find(t);
  return it == annotations_.end() ? nullptr : &it->second;
}

void SmtLib2Parser::get_annotated_terms(std::vector<const Term*>& out) const
{
  out.clear();
  for (const auto& e : annotations_) out.push_back(e.first);
  // The hash map has no useful order of its own; sorting by id makes the list independent of
  // hashing.
  std::sort(out.begin(), out.end(), [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
}

// ---------------------------------------------------------------------------
// Commands

void SmtLib2Parser::set_logic(const char* name)
{
  // The flag is cleared by the first set-logic and not raised again here, so a second one is
  // refused even if it names the same logic.
  if (!logic_settable_) throw ParserInterface::error("set-logic is invalid at this point");
  logic_settable_ = false;
  logic_ = name;
}

const DataType* SmtLib2Parser::placeholder(std::uint64_t i)
{
  while (placeholders_.size() < i) placeholders_.push_back(mgr_->get_type_universe()->make_type(std::string()));
  return placeholders_[i - 1];
}

void SmtLib2Parser::declare_sort(const char* name, std::uint64_t arity)
{
  // Must be asked before the next line, which makes the type if the name is new; afterwards the
  // answer would always be yes.
  const bool known = mgr_->get_simple_type(name, true) != nullptr;
  const DataType* base = mgr_->get_simple_type(name, false);
  if (arity == 0) {
    // The grammar declares a define-sort's parameters so; only the types
    // they made are released with the definition.
    recent_sorts_.push_back({base, !known});
    return;
  }
  if (arity > 1000000) throw ParserInterface::error(std::string("too many parameters for sort ") + name);
  // The template holds the sort itself followed by its placeholders. Pair with arity 2 becomes
  // (Pair, p1, p2), and a use with Int and Bool is instantiated to (Pair, Int, Bool).
  std::vector<const DataType*> comps{base};
  for (std::uint64_t i = 1; i <= arity; ++i) comps.push_back(placeholder(i));
  ParametricDataType p;
  p.mgr = mgr_;
  p.type = mgr_->get_compound_type(comps);
  p.arity = arity;
  // insert leaves an existing entry alone, so the old one has to go first for a new declaration to
  // take effect.
  parametric_sorts_.erase(name);
  parametric_sorts_.insert({name, p});
}

// The body arrives built over the parameters' own temporary types, and the template is that body
// with placeholders in their stead. For T with body Array Int T, T maps to p1, the stored type is
// Array Int p1 with arity 1, and T is freed if its declaration made it. Without parameters the
// body is stored as it is.
void SmtLib2Parser::define_sort(const char* name, const std::vector<const DataType*>& params, const DataType* body)
{
  mgr_->get_simple_type(name, false);
  ParametricDataType p;
  p.mgr = mgr_;
  p.type = body;
  p.arity = 0;
  if (!params.empty()) {
    // The parameters' declarations are the last ones made; a parameter
    // spelled like a declared sort hides it in the body and leaves it be.
    std::vector<const DataType*> made;
    const std::size_t n = std::min(params.size(), recent_sorts_.size());
    for (std::size_t i = recent_sorts_.size() - n; i < recent_sorts_.size(); ++i)
      if (recent_sorts_[i].second) made.push_back(recent_sorts_[i].first);
    recent_sorts_.clear();
    TypeMap map;
    for (std::size_t i = 0; i < params.size(); ++i) {
      // A failed insert means the same parameter type has come twice. The temporary types are
      // freed before the throw, since nobody else would release them.
      if (!map.insert({params[i], placeholder(i + 1)}).second) {
        for (const DataType* t : made) mgr_->free_type(t);
        throw ParserInterface::error(std::string("sort parameter ") + params[i]->get_name() + " given twice");
      }
    }
    // Has to come before the types are freed, because both the map's keys and the body refer to
    // them.
    p.type = p.instantiate(map);
    p.arity = params.size();
    for (const DataType* t : made) mgr_->free_type(t);
  }
  parametric_sorts_.erase(name);
  parametric_sorts_.insert({name, p});
}

void SmtLib2Parser::declare_function(const char* name, const DataType* type)
{
  // Checked first, so that a name the check refuses leaves no symbol behind in the term manager.
  term_parser_->check_declarable(name);
  mgr_->make_symbol(name, type);
}

void SmtLib2Parser::define_function(const char* name, const DataType* type, const Term* body)
{
  (void)type;
  term_parser_->define_binding(name, body);
}

void SmtLib2Parser::define_function(const char* name, const std::vector<const Term*>& params, const DataType* type,
                                    const Term* body)
{
  if (params.empty()) {
    define_function(name, type, body);
    return;
  }
  term_parser_->define_binding(name, params, body);
}

void SmtLib2Parser::push(int) { unsupported("push"); }
void SmtLib2Parser::pop(int) { unsupported("pop"); }
void SmtLib2Parser::assert_formula(const Term* t)
{
  // The assertions are conjoined after the script, where no line is known:
  // a term of another sort is refused here, on its own line.
  if (t->symbol->get_output_type() != mgr_->get_bool_type())
    throw ParserInterface::error("can't assert a term that is not a Boolean formula: " + t->to_shallow_str());
  parsed_terms_.push_back(t);
}
void SmtLib2Parser::generic_command(const char* name) { unsupported(name); }
void SmtLib2Parser::generic_command(const char* name, const std::vector<std::string>&) { unsupported(name); }
// Throwing leaves the parser at once; parse_list catches the error and adds the line.
void SmtLib2Parser::handle_error(const char* message) { throw ParserInterface::error(message); }
void SmtLib2Parser::internal_set_parsed_terms(const std::vector<const Term*>& terms) { parsed_terms_ = terms; }

// ---------------------------------------------------------------------------
// Terms

void SmtLib2Parser::push_let_namespace() { term_parser_->push_let_namespace(); }
void SmtLib2Parser::pop_let_namespace() { term_parser_->pop_let_namespace(); }

// Shared empty lists for the shorter make_term overloads, which all end in the one that takes both
// indices and arguments.
static const std::vector<QNumber> no_indices;
static const std::vector<const Term*> no_args;

const Term* SmtLib2Parser::make_term(const char* name, const DataType* type)
{
  return make_term(name, type, no_indices, no_args);
}
const Term* SmtLib2Parser::make_term(const char* name, const DataType* type, const std::vector<QNumber>& indices)
{
  return make_term(name, type, indices, no_args);
}
const Term* SmtLib2Parser::make_term(const char* name, const DataType* type, const std::vector<const Term*>& args)
{
  return make_term(name, type, no_indices, args);
}
const Term* SmtLib2Parser::make_term(const char* name, const DataType* type, const std::vector<QNumber>& indices,
                                     const std::vector<const Term*>& args)
{
  return term_parser_->make_term(name, type, indices, args);
}

const Term* SmtLib2Parser::make_number_term(const char* text) { return term_parser_->make_number_term(text, 10); }
const Term* SmtLib2Parser::make_number_term(const char* digits, std::uint64_t width, unsigned base)
{
  return term_parser_->make_number_term(digits, width, static_cast<int>(base));
}

const Term* SmtLib2Parser::make_fresh_variable(const DataType* type) { return term_parser_->make_fresh_variable(type); }
const Term* SmtLib2Parser::make_forall_term(const std::vector<const Term*>&, const Term*) { unsupported("forall"); }
const Term* SmtLib2Parser::make_exists_term(const std::vector<const Term*>&, const Term*) { unsupported("exists"); }

// Binds the names first and stores the attributes last, so a refused name leaves the term's stored
// annotations unchanged. Repeated annotations of one term add up in order of arrival.
void SmtLib2Parser::annotate_term(const Term* term, const Attributes& attrs)
{
  for (const auto& a : attrs) {
    if (a.first != ":named") continue;
    const char* name = a.second.c_str();
    // Naming the same term again with the same name is accepted and not recorded twice. Terms are
    // compared by pointer, and a name bound to another term is an error.
    const Term* bound = term_parser_->get_binding(name);
    if (!bound) {
      define_function(name, term->symbol->get_output_type(), term);
      if (keep_named_) named_terms_.push_back({a.second, term});
    } else if (bound != term) {
      throw ParserInterface::error(std::string("name `") + name + "' already used");
    }
  }
  auto it = annotations_.find(term);
  if (it == annotations_.end()) it = annotations_.insert({term, Attributes()}).first;
  it->second.insert(it->second.end(), attrs.begin(), attrs.end());
}

void SmtLib2Parser::define_let_binding(const char* name, const Term* term, bool is_binder)
{
  term_parser_->define_let_binding(name, term, is_binder);
}

// ---------------------------------------------------------------------------
// Sorts

const DataType* SmtLib2Parser::make_sort(const char* name)
{
  auto s = sorts_.find(name);
  if (s != sorts_.end()) return s->second;
  // Must precede the lookup of simple types: define_sort registers the defined name as a simple
  // type too, and that type would otherwise be returned instead of the definition's body.
  auto p = parametric_sorts_.find(name);
  if (p != parametric_sorts_.end()) {
    if (p->second.arity != 0) throw ParserInterface::error(std::string("wrong number of parameters for sort ") + name);
    return p->second.type;
  }
  if (const DataType* t = mgr_->get_simple_type(name, true)) return t;
  // The floating-point theory's short names of the standard formats.
  static const struct {
    const char* name;
    unsigned long e, s;
  } fp_names[] = {{"Float16", 5, 11}, {"Float32", 8, 24}, {"Float64", 11, 53}, {"Float128", 15, 113}};
  // The table counts the hidden bit in the significand, the manager does not: Float32 is listed as
  // 8 and 24 and asked for as 8 and 23. Because these names are tried last, a script's own sort
  // named Float32 wins.
  for (const auto& f : fp_names)
    if (std::strcmp(name, f.name) == 0) return mgr_->get_fp_type(f.e, f.s - 1);
  // No sort: a symbol or variable without one must not come into being.
  throw ParserInterface::error(std::string("unknown sort: ") + name);
}

const DataType* SmtLib2Parser::make_sort(const char* name, const std::vector<std::uint64_t>& indices)
{
  // The term manager refuses the widths and formats no term can have.
  if (std::strcmp(name, "BitVec") == 0 && indices.size() == 1) return mgr_->get_bv_type(indices[0]);
  if (std::strcmp(name, "FloatingPoint") == 0 && indices.size() == 2) {
    // Checked on the indices as written, before 1 is taken off, since a significand of 0 would
    // wrap round to a huge unsigned width.
    TermManager::check_fp_format(indices[0], indices[1]);
    return mgr_->get_fp_type(indices[0], indices[1] - 1);
  }
  std::string msg = std::string("Unknown indexed sort ") + name;
  for (std::uint64_t i : indices) {
    msg += ' ';
    msg += std::to_string(i);
  }
  throw ParserInterface::error(msg);
}

const DataType* SmtLib2Parser::make_parametric_sort(const char* name, const std::vector<const DataType*>& args)
{
  if (args.empty()) throw ParserInterface::error("parse error");
  if (std::strcmp(name, "Array") == 0) {
    if (args.size() != 2) throw ParserInterface::error("wrong number of parameters for sort Array");
    return mgr_->get_array_type(args[0], args[1]);
  }
  auto p = parametric_sorts_.find(name);
  if (p == parametric_sorts_.end()) throw ParserInterface::error(std::string("sort ") + name + " is not parametric");
  // A sort defined without parameters has arity 0 and so fails here when it is given arguments.
  if (p->second.arity != args.size())
    throw ParserInterface::error(std::string("wrong number of parameters for sort ") + name);
  TypeMap map;
  for (std::size_t i = 0; i < args.size(); ++i) map.insert({placeholder(i + 1), args[i]});
  return p->second.instantiate(map);
}

// The last type is the result: Int Int Bool is a function of two Ints to Bool. A lone type stands
// for a constant and is returned unchanged, not wrapped in a function type.
const DataType* SmtLib2Parser::make_function_sort(const std::vector<const DataType*>& types)
{
  if (types.empty()) throw ParserInterface::error("parse error");
  if (types.size() == 1) return types[0];
  std::vector<const DataType*> args(types.begin(), types.end() - 1);
  return mgr_->get_function_type(args, types.back());
}

}  // namespace zolv
