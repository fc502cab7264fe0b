// The SMT-LIB term builder: identifier lookup, namespaces of let and binder
// names, global definitions expanded by substitution, the fresh-variable
// pool and numerals in bases 2, 10 and 16.
#include "zolv/parser/smtlibtermparser.h"

#include <gmpxx.h>

#include <cctype>

#include "zolv/utils/strutils.h"

namespace zolv {

namespace {

// Zero, fractions and anything above 2147483647 are refused, so an accepted value survives the
// later cast to unsigned long intact.
bool fits_positive_int32(const QNumber& q)
{
  return q.is_integer() && q > QNumber(0) && q <= QNumber(2147483647L);
}

std::string quoted(const char* what, const char* name, const char* tail)
{
  return std::string(what) + name + tail;
}

}  // namespace

// Control never comes back from here, so callers go on without a return after it and may rely on
// the condition they tested.
void SmtLibTermParser::raise_error(const std::string& text) { throw ParserInterface::error(text); }

SmtLibTermParser::SmtLibTermParser(TermManager* mgr, bool smtlib1) : manager(mgr)
{
  // The destructor does not run when the constructor fails (out of
  // memory), so what was made goes here.
  try {
    predefine(smtlib1);
  } catch (...) {
    release();
    throw;
  }
}

void SmtLibTermParser::predefine(bool smtlib1)
{
  init_symbol_handlers(smtlib1);
  // A symbol the term manager already has under a predefined name (made by
  // an earlier script or through the interface) is hidden by the
  // definition, as definitions hide declared symbols; refusing it would
  // refuse every later reader over this manager.
  std::vector<const Term*> none;
  if (smtlib1) {
    // The arguments are value first, then width, so bit0 is the value 0 in one bit.
    enter_binding("bit0", none, manager->make_bv_number(0, 1));
    enter_binding("bit1", none, manager->make_bv_number(1, 1));
  } else {
    const Term* rne = manager->make_fprounding_even();
    const Term* rtz = manager->make_fprounding_zero();
    const Term* rtp = manager->make_fprounding_plus_inf();
    const Term* rtn = manager->make_fprounding_minus_inf();
    const Term* rna = manager->make_fprounding_away();
    // The long and the short spelling share one term, so it makes no difference to the resulting
    // term which one a script uses.
    enter_binding("roundNearestTiesToEven", none, rne);
    enter_binding("RNE", none, rne);
    enter_binding("roundTowardZero", none, rtz);
    enter_binding("RTZ", none, rtz);
    enter_binding("roundTowardPositive", none, rtp);
    enter_binding("RTP", none, rtp);
    enter_binding("roundTowardNegative", none, rtn);
    enter_binding("RTN", none, rtn);
    enter_binding("roundNearestTiesToAway", none, rna);
    enter_binding("RNA", none, rna);
  }
}

SmtLibTermParser::~SmtLibTermParser() { release(); }

void SmtLibTermParser::release()
{
  // The handler objects are held by raw pointer in this table, so emptying it alone would leak
  // them.
  for (auto& e : handlers) delete e.second;
  handlers.clear();
  for (char* s : let_scopes) std::free(s);
  let_scopes.clear();
  std::vector<char*> keys;
  // The keys are C strings owned by this parser, and both definition tables point to the same
  // copy. They are gathered once from definitions, the tables are emptied, and the strings are
  // freed last, so no table ever holds a freed key and no key is freed twice.
  for (auto& e : definitions) keys.push_back(const_cast<char*>(e.first));
  definitions.clear();
  definition_params.clear();
  for (char* k : keys) std::free(k);
}

bool SmtLibTermParser::is_declared(const char* name) const
{
  return manager->get_signature()->get_symbol(name) != nullptr;
}

bool SmtLibTermParser::is_builtin(const char* name) const
{
  return std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0 || handlers.find(name) != handlers.end();
}

// Does not look at declared symbols; the define_binding methods test is_declared themselves before
// they call this.
void SmtLibTermParser::check_declarable(const char* name)
{
  if (is_builtin(name) || get_binding(name)) raise_error(quoted("symbol `", name, "' already defined"));
}

// ---------------------------------------------------------------------------
// Lookup

const Term* SmtLibTermParser::make_term(const char* name, const DataType* type, const std::vector<QNumber>& indices,
                                        const std::vector<const Term*>& args)
{
  // Indexed names are settled entirely in this block: it returns a term or raises an error, and
  // let names and definitions are not consulted.
  if (!indices.empty()) {
    auto h = handlers.find(name);
    if (h != handlers.end()) {
      const Term* t = (*h->second)(manager, name, type, indices, args);
      if (!t) raise_error(std::string("unknown indexed symbol: ") + name);
      return t;
    }
    // "bv" alone has no digits: no literal, not zero.
    if (args.empty() && indices.size() == 1 && std::strncmp(name, "bv", 2) == 0 && name[2] != '\0') {
      bv_digits = name + 2;
      if (fits_positive_int32(indices[0])) {
        QNumber w = indices[0];
        return make_number_term(bv_digits.c_str(), static_cast<unsigned long>(w.num), 10);
      }
    }
    raise_error(std::string("unknown indexed symbol: ") + name);
  }

  const std::vector<const Term*>* params = nullptr;
  // Bindings come first, so a let name, binder name or definition hides an operator or declared
  // symbol of the same name. params stays null for let and binder names and for definitions
  // entered without a parameter list.
  if (const Term* bound = do_get_binding(name, &params)) {
    if (type && bound->symbol->get_output_type() != type)
      raise_error(quoted("bad type requested for symbol `", name, "'"));
    // A definition with parameters is expanded here: with f(x) defined as x + 1, the call f(3)
    // replaces x by 3 in the stored body. The cache maps terms for one set of arguments, so the
    // guard empties it on return and on exceptions alike; leftovers would carry one call's
    // arguments into the next.
    if (params) {
      subst_cache.clear();
      struct Clear {
        TermManager::TermMap& m;
        ~Clear() { m.clear(); }
      } clear{subst_cache};
      return manager->substitute(bound, *params, args, subst_cache, true);
    }
    if (!args.empty()) raise_error(quoted("wrong number of arguments for symbol `", name, "'"));
    return bound;
  }

  // The operators come before the declared symbols: a symbol spelled like
  // one is not the reader's to name (see the head of the header).
  if (args.empty()) {
    // true and false are not in the handler table, which is why is_builtin names them separately
    // as well.
    const bool t = std::strcmp(name, "true") == 0;
    if (t || std::strcmp(name, "false") == 0) {
      if (type && type != manager->get_bool_type()) raise_error(quoted("bad type requested for symbol `", name, "'"));
      return t ? manager->make_true() : manager->make_false();
    }
  } else {
    auto h = handlers.find(name);
    if (h != handlers.end()) {
      const Term* t = (*h->second)(manager, name, type, args);
      if (!t) raise_error(std::string("unknown symbol: ") + name);
      return t;
    }
  }
  const Symbol* s = manager->get_signature()->get_symbol(name);
  if (!s) raise_error(std::string("unknown symbol: ") + name);
  if (type && s->get_output_type() != type) raise_error(quoted("bad type requested for symbol `", name, "'"));
  if (args.empty()) {
    if (s->arity != 0) raise_error(quoted("symbol `", name, "' has non-zero arity"));
    return manager->make_constant(s);
  }
  return manager->make_uninterpreted_function(s, args);
}

const Term* SmtLibTermParser::do_get_binding(const char* name, const std::vector<const Term*>** params)
{
  // Cleared first so that the early returns below leave null rather than a stale pointer.
  if (params) *params = nullptr;
  if (!let_bindings.empty()) {
    auto it = let_bindings.find(name);
    // The last entry belongs to the innermost open namespace, which gives shadowing: with x bound
    // outside and again inside, the inner term is found until its namespace is popped.
    if (it != let_bindings.end()) return it->second.back().term;
  }
  auto d = definitions.find(name);
  if (d == definitions.end()) return nullptr;
  if (params) {
    auto p = definition_params.find(d->first);
    if (p != definition_params.end()) *params = &p->second;
  }
  return d->second;
}

// ---------------------------------------------------------------------------
// Numerals

const Term* SmtLibTermParser::make_number_term(const char* text, int base)
{
  if (base != 10) raise_error("only base-10 numbers implemented");
  return manager->make_number(QNumber::from_str(text));
}

const Term* SmtLibTermParser::make_number_term(const char* text, unsigned long width, int base)
{
  QNumber value;
  if (base == 10) {
    value = QNumber::from_str(text);
  } else if (base == 16 || base == 2) {
    // Each digit is checked before GMP sees the text, since its string reader would also accept a
    // minus sign and white space. "ff" in base 16 gives 255 and "101" in base 2 gives 5. The cast
    // to unsigned char matters because isxdigit is undefined for negative char values.
    for (const char* p = text; *p; ++p) {
      bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(*p)) != 0 : (*p == '0' || *p == '1');
      if (!ok) raise_error(std::string("bad value for number in base ") + std::to_string(base) + ": " + text);
    }
    // GMP's constructor throws on an empty string, so empty text keeps the default value instead.
    if (*text) value = QNumber(mpq_class(mpz_class(text, base)));
  } else {
    raise_error("unsupported base for number: " + std::to_string(base));
  }
  return manager->make_bv_number(value, width);
}

// ---------------------------------------------------------------------------
// Namespaces and bindings

void SmtLibTermParser::push_let_namespace()
{
  // A null name marks where the namespace begins. let_scopes and let_scope_binder grow in step,
  // one entry per name plus this marker, while let_scope_serials has one entry per open namespace.
  let_scopes.push_back(nullptr);
  let_scope_binder.push_back(false);
  let_scope_serials.push_back(next_let_serial++);
}

void SmtLibTermParser::pop_let_namespace()
{
  // Names are undone in reverse order of definition until the marker is reached, so the last entry
  // in each name's list is the one to remove.
  while (!let_scopes.empty()) {
    char* name = let_scopes.back();
    bool binder = let_scope_binder.back();
    let_scopes.pop_back();
    let_scope_binder.pop_back();
    if (!name) {
      let_scope_serials.pop_back();
      return;
    }
    auto it = let_bindings.find(name);
    const Term* t = it->second.back().term;
    it->second.pop_back();
    // The table's key is the copy made by the outermost binding of the name. Inner bindings go
    // first and free their own copies; the key is freed once its list is empty and the entry
    // erased.
    if (it->second.empty()) let_bindings.erase(it);
    std::free(name);
    // A binder's fresh variable can be reused once its namespace closes. The binder flag is
    // essential: in a let that binds y to a variable x of an enclosing quantifier, closing the let
    // must not release x, which is still in use.
    if (binder && t->symbol->name[0] == '\'' && fresh_vars.find(t) != fresh_vars.end()) free_fresh_vars.push_back(t);
  }
}

void SmtLibTermParser::define_let_binding(const char* name, const Term* term, bool is_binder)
{
  if (let_scopes.empty()) raise_error("parse error");
  // Binder names skip this test and may hide a declared symbol or a definition.
  if (!is_binder && (is_declared(name) || definitions.find(name) != definitions.end()))
    raise_error(quoted("symbol `", name, "' already defined"));
  std::uint64_t scope = let_scope_serials.back();
  auto it = let_bindings.find(name);
  // Equal serials mean the same namespace, hence a duplicate. The same name in an enclosing
  // namespace has another serial and is merely shadowed.
  if (it != let_bindings.end() && it->second.back().scope == scope)
    raise_error(quoted("symbol `", name, "' already defined"));
  char* copy = str::cstrdup(name);
  if (it == let_bindings.end()) {
    try {
      it = let_bindings.insert({copy, {}}).first;
    } catch (...) {
      std::free(copy);
      throw;
    }
  }
  try {
    it->second.push_back({term, scope});
  } catch (...) {
    // An empty list means the entry was inserted just above with copy as its key, so it has to go
    // before copy is freed.
    if (it->second.empty()) let_bindings.erase(it);
    std::free(copy);
    throw;
  }
  let_scopes.push_back(copy);
  let_scope_binder.push_back(is_binder);
}

const Term* SmtLibTermParser::make_fresh_variable(const DataType* type)
{
  // Reuses a released variable of exactly this type, compared by address. The last element fills
  // the gap, so the order of the pool is not kept.
  for (std::size_t i = 0; i < free_fresh_vars.size(); ++i) {
    const Term* v = free_fresh_vars[i];
    if (v->symbol->get_output_type() != type) continue;
    free_fresh_vars[i] = free_fresh_vars.back();
    free_fresh_vars.pop_back();
    return v;
  }
  const Term* v = manager->make_fresh_variable(type);
  // Variables stay in this set when they are released, which lets pop_let_namespace recognise them
  // on every later reuse.
  fresh_vars.insert(v);
  return v;
}

void SmtLibTermParser::define_binding(const char* name, const std::vector<const Term*>& params, const Term* body)
{
  if (is_declared(name)) raise_error(quoted("symbol `", name, "' already defined"));
  check_declarable(name);
  enter_binding(name, params, body);
}

void SmtLibTermParser::enter_binding(const char* name, const std::vector<const Term*>& params, const Term* body)
{
  char* copy = str::cstrdup(name);
  try {
    // Both tables take the same pointer as key; definitions counts as the owner. Even an empty
    // parameter list gets an entry, so such a name goes through substitution in make_term.
    definitions.insert({copy, body});
    definition_params.insert({copy, params});
  } catch (...) {
    definitions.erase(copy);
    std::free(copy);
    throw;
  }
}

void SmtLibTermParser::define_binding(const char* name, const Term* term)
{
  if (is_declared(name)) raise_error(quoted("symbol `", name, "' already defined"));
  check_declarable(name);
  char* copy = str::cstrdup(name);
  try {
    // No entry is made in definition_params, so make_term returns the term itself and rejects
    // arguments.
    definitions.insert({copy, term});
  } catch (...) {
    std::free(copy);
    throw;
  }
}

void SmtLibTermParser::undefine_binding(const char* name)
{
  auto d = definitions.find(name);
  if (d == definitions.end()) raise_error(quoted("symbol `", name, "' is not defined"));
  char* key = const_cast<char*>(d->first);
  // Both erasures come before the free, because looking up or removing an entry may still read the
  // key's characters.
  definition_params.erase(key);
  definitions.erase(d);
  std::free(key);
}

void SmtLibTermParser::collect_terms_to_keep(std::vector<const Term*>& out) const
{
  // These terms are held by raw pointer here. A released variable is reported twice, being in both
  // fresh_vars and the pool, so the receiver must tolerate duplicates.
  for (const Term* t : fresh_vars) out.push_back(t);
  out.insert(out.end(), free_fresh_vars.begin(), free_fresh_vars.end());
  for (const auto& e : let_bindings)
    for (const LetBinding& b : e.second) out.push_back(b.term);
  for (const auto& e : definitions) out.push_back(e.second);
  // Parameters are listed separately because one that does not occur in its body would not be
  // reached through the body.
  for (const auto& e : definition_params) out.insert(out.end(), e.second.begin(), e.second.end());
}

}  // namespace zolv
