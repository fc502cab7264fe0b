/*
 * Builds types, symbols and terms, and answers questions about their kind. A builder picks a
 * symbol, often by argument type, and calls build, which leads through make_term to typecheck, the
 * optional simplifier and the term bank; numbers, fresh variables and the two truth constants go
 * to the bank directly. Interpreted symbols carry a backquoted name that make_symbol refuses,
 * numbers are known by a table, and types are compared by pointer. The scratch buffers and
 * current_builder are shared between methods, so calls on one manager must not run concurrently.
 */
#include "zolv/terms/termmanager.h"

#include "zolv/utils/bvnumber.h"

namespace zolv {

namespace {
// Clears the current builder name on every way out of an argument check, so
// that a later failure never cites a builder that is no longer running.
struct BuilderNameReset {
  const char*& name;
  ~BuilderNameReset() { name = ""; }
};
}  // namespace

TermManager::TermManager()
    : universe(new TypeUniverse()), signature(new Signature(universe)), bank(new TermBank()), current_builder("")
{
  initialize_standard_signature();
}

TermManager::~TermManager()
{
  // Users go before what they use: the bank reads the arity of symbols while freeing terms, so the
  // signature must still exist.
  delete bank;
  delete signature;
  delete universe;
}

// Lays a type out as marker, arguments, result, the form compute_arity counts on. Unlike
// get_function_type it checks nothing, which lets the connectives take Bool arguments whatever
// forbid_bool_function_args says.
const DataType* TermManager::function_type(std::initializer_list<const DataType*> args, const DataType* result)
{
  scratch_types.clear();
  scratch_types.push_back(universe->get_application_type());
  for (const DataType* a : args) scratch_types.push_back(a);
  scratch_types.push_back(result);
  return universe->make_type(scratch_types);
}

void TermManager::initialize_standard_signature()
{
  bool_type = universe->make_type("Bool");
  real_type = universe->make_type("Real");
  int_type = universe->make_type("Int");
  array_type = universe->make_type("Array");
  bitvec_type = universe->make_type("BitVec");
  fprounding_type = universe->make_type("FPRounding");
  fp_type = universe->make_type("FP");
  // Lets an Int stand where a Real is expected, so 1 + x with a Real x passes the check against
  // the +_rat symbol.
  universe->set_subtype(real_type, int_type);

  const DataType* B = bool_type;
  const DataType* R = real_type;
  const DataType* I = int_type;
  s_true = add_interpreted_symbol("true", B, SymbolTag::TRUE);
  s_false = add_interpreted_symbol("false", B, SymbolTag::FALSE);
  true_term = bank->make_term(s_true, nullptr);
  false_term = bank->make_term(s_false, nullptr);
  s_not = add_interpreted_symbol("not", function_type({B}, B), SymbolTag::NOT);
  s_and = add_interpreted_symbol("and", function_type({B, B}, B), SymbolTag::AND);
  s_or = add_interpreted_symbol("or", function_type({B, B}, B), SymbolTag::OR);
  s_iff = add_interpreted_symbol("iff", function_type({B, B}, B), SymbolTag::IFF);
  s_plus_rat = add_interpreted_symbol("+_rat", function_type({R, R}, R), SymbolTag::PLUS);
  s_times_rat = add_interpreted_symbol("*_rat", function_type({R, R}, R), SymbolTag::TIMES);
  s_leq_rat = add_interpreted_symbol("<=_rat", function_type({R, R}, B), SymbolTag::LEQ);
  // Goes through make_equality_symbol to be entered in equality_by_type and equality_symbols; that
  // needs bool_type, real_type and int_type set already.
  s_eq_rat = make_equality_symbol(R);
  s_plus_int = add_interpreted_symbol("+_int", function_type({I, I}, I), SymbolTag::PLUS);
  s_times_int = add_interpreted_symbol("*_int", function_type({I, I}, I), SymbolTag::TIMES);
  s_leq_int = add_interpreted_symbol("<=_int", function_type({I, I}, B), SymbolTag::LEQ);
  s_eq_int = make_equality_symbol(I);
  s_floor = add_interpreted_symbol("floor", function_type({R}, I), SymbolTag::FLOOR);
  const char* const rnames[5] = {"fprounding_even", "fprounding_zero", "fprounding_plus_inf", "fprounding_minus_inf",
                                 "fprounding_away"};
  for (int i = 0; i < 5; ++i) rounding[i] = add_interpreted_symbol(rnames[i], fprounding_type, SymbolTag::UNKNOWN);
}

const Symbol* TermManager::add_interpreted_symbol(const char* name, const DataType* type, SymbolTag::tag tag)
{
  scratch_name.str("");
  scratch_name << '`' << name << '`';
  const Symbol* s = signature->add_symbol(scratch_name.str(), type);
  tags[s] = tag;
  // The tag is kept twice, in the table and on the symbol; tag_owner tells which manager the copy
  // on the symbol belongs to.
  s->tag_owner = this;
  s->tag = tag;
  return s;
}


const Term* TermManager::make_term(const Symbol* symbol, const std::vector<const Term*>& args)
{
  typecheck(symbol, args);
  // Runs after the check, so the simplifier sees the right number of arguments. Null from it means
  // no simplification, and the term is built as given.
  if (simplifications && simplifier) {
    if (const Term* t = (*simplifier)(symbol, args)) return t;
  }
  return do_make_term(symbol, args);
}

// Skips check and simplifier, so args must already hold exactly as many terms as the arity of the
// symbol.
const Term* TermManager::do_make_term(const Symbol* symbol, const std::vector<const Term*>& args)
{
  return bank->make_term(symbol, args.empty() ? nullptr : args.data());
}

void TermManager::typecheck(const Symbol* symbol, const std::vector<const Term*>& args)
{
  BuilderNameReset reset{current_builder};
  // The count is compared even with type checking off: the bank reads exactly
  // arity arguments.
  if (args.size() != symbol->arity) {
    std::ostringstream m;
    m << "wrong arity for symbol " << symbol->name << ". expected " << symbol->arity << ", got " << args.size();
    throw error(m.str());
  }
  if (!typechecking) return;
  // With no builder running, a type error cites the symbol instead.
  if (!*current_builder) current_builder = symbol->name;
  const std::vector<const DataType*>& parts = symbol->type->get_components();
  // Argument i has its type at i + 1, behind the marker; the size test keeps that index in range
  // for the direct read below. Other types go through get_component.
  const bool compound = !symbol->type->is_simple() && parts.size() > args.size();
  for (std::size_t i = 0; i < args.size(); ++i) {
    // An argument of exactly the expected type needs no subtype search.
    if (compound && args[i]->symbol->get_output_type() == parts[i + 1]) continue;
    typecheck(args[i], symbol->type->get_component(i + 1), current_builder);
  }
}

void TermManager::typecheck(const Term* t, const DataType* expected, const char* context)
{
  const DataType* found = t->symbol->get_output_type();
  if (universe->is_subtype(found, expected)) return;
  throw error("type error. term " + t->to_shallow_str() + " has type " + found->to_str() + ", but " +
              expected->to_str() + " was expected. (" + context + ")");
}

const Symbol* TermManager::make_symbol(const std::string& name, const DataType* type)
{
  if (name.empty()) throw error("Empty name for symbol");
  if (name[0] == '`') throw error("Symbols can't start with the \"`\" character");
  return signature->add_symbol(name, type);
}

const Symbol* TermManager::make_unique_symbol(const std::string& name, const DataType* type)
{
  // If x and x_0 exist, the result is x_1; each call counts from 0 again.
  std::string candidate = name;
  for (std::uint64_t i = 0; signature->get_symbol(candidate); ++i) candidate = name + "_" + std::to_string(i);
  return make_symbol(candidate, type);
}

const Term* TermManager::make_fresh_variable(const DataType* type)
{
  // The counter moves on even if the call fails, so the next call tries another name.
  std::uint32_t v = fresh_counter++;
  std::string name(1, '\'');
  name += std::to_string(v);
  // User symbols may start with a quote too, and add_symbol would return an existing one of the
  // same type, which would not be fresh.
  if (signature->get_symbol(name))
    throw error("impossible to create variable " + name + ", because there's already a symbol with the same name");
  if (is_function_type(type)) throw error("Higher-order variables are not supported");
  return bank->make_term(signature->add_symbol(name, type), nullptr);
}

// Copies the arguments to the shared scratch_args, so the list holds only until the next build.
// The builder name is kept as a pointer for the message of a failed check; typecheck clears it on
// the way out.
const Term* TermManager::build(const Symbol* s, const char* builder, std::initializer_list<const Term*> args)
{
  scratch_args.clear();
  scratch_args.insert(scratch_args.end(), args);
  current_builder = builder;
  return make_term(s, scratch_args);
}

// Both must be exactly Int: 2 and 3 lead to the _int symbols, 2 and 1/2 to the _rat ones.
bool TermManager::both_int(const Term* a, const Term* b) const
{
  return a->symbol->get_output_type() == int_type && b->symbol->get_output_type() == int_type;
}

const Term* TermManager::make_constant(const Symbol* s)
{
  return build(s, "make_constant", {});
}

const Term* TermManager::make_uninterpreted_function(const Symbol* s, const std::vector<const Term*>& args)
{
  current_builder = "make_uninterpreted_function";
  return make_term(s, args);
}

// The connectives do not look at their arguments: typecheck rejects a non-Bool one, unless type
// checking is off.
const Term* TermManager::make_not(const Term* t) { return build(s_not, "make_not", {t}); }
const Term* TermManager::make_and(const Term* a, const Term* b) { return build(s_and, "make_and", {a, b}); }
const Term* TermManager::make_or(const Term* a, const Term* b) { return build(s_or, "make_or", {a, b}); }
const Term* TermManager::make_iff(const Term* a, const Term* b) { return build(s_iff, "make_iff", {a, b}); }
const Term* TermManager::make_floor(const Term* t) { return build(s_floor, "make_floor", {t}); }

const Term* TermManager::make_plus(const Term* a, const Term* b)
{
  return build(both_int(a, b) ? s_plus_int : s_plus_rat, "make_plus", {a, b});
}

const Term* TermManager::make_times(const Term* a, const Term* b)
{
  return build(both_int(a, b) ? s_times_int : s_times_rat, "make_times", {a, b});
}

const Term* TermManager::make_leq(const Term* a, const Term* b)
{
  return build(both_int(a, b) ? s_leq_int : s_leq_rat, "make_leq", {a, b});
}

const Term* TermManager::make_bin(const Symbol* s, const Term* a, const Term* b, const char* builder)
{
  return build(s, builder, {a, b});
}

const Term* TermManager::make_equal(const Term* a, const Term* b)
{
  const DataType* A = a->symbol->get_output_type();
  const Symbol* s;
  // The first argument decides: a numeric one leads to the Int or Real symbol, another type to its
  // own symbol, and typecheck then holds the second argument to it. Bool throws; make_iff serves
  // there.
  if (universe->is_subtype(A, real_type))
    s = both_int(a, b) ? s_eq_int : s_eq_rat;
  else
    s = make_equality_symbol(A);
  return build(s, "make_equal", {a, b});
}

const Term* TermManager::make_term_ite(const Term* c, const Term* a, const Term* b)
{
  const DataType* A = a->symbol->get_output_type();
  const DataType* T = A;
  // An Int and a Real branch give T = Real, so the result has a type that covers both.
  if (universe->is_subtype(A, real_type)) T = both_int(a, b) ? int_type : real_type;
  return build(make_term_ite_symbol(T), "make_term_ite", {c, a, b});
}

// Spells the arithmetic types as the fixed symbol names do, giving =_rat and =_int. Two types with
// one word would make add_symbol throw, since the name would exist with another type.
std::string TermManager::type_word(const DataType* t) const
{
  if (t == real_type) return "rat";
  if (t == int_type) return "int";
  return t->to_str();
}

const Symbol* TermManager::make_equality_symbol(const DataType* T)
{
  if (T == bool_type) throw error("Equality arguments can't be Boolean");
  auto it = equality_by_type.find(T);
  if (it != equality_by_type.end()) return it->second;
  std::string name = "=_" + type_word(T);
  const Symbol* s = add_interpreted_symbol(name.c_str(), function_type({T, T}, bool_type), SymbolTag::EQ);
  // is_equality looks in this set, not at the name or the tag.
  equality_symbols.insert(s);
  equality_by_type[T] = s;
  return s;
}

const Symbol* TermManager::make_term_ite_symbol(const DataType* T)
{
  if (T == bool_type) throw error("Term-ITE arguments can't be Boolean");
  auto it = ite_by_type.find(T);
  if (it != ite_by_type.end()) return it->second;
  std::string name = "ite_" + type_word(T);
  const Symbol* s = add_interpreted_symbol(name.c_str(), function_type({bool_type, T, T}, T), SymbolTag::ITE);
  ite_symbols.insert(s);
  ite_by_type[T] = s;
  return s;
}

// The numeral is the name of the symbol: 2 becomes an Int and 7/2 a Real. A whole number is thus
// Int even where a Real is meant, and the subtype relation admits it there.
const Term* TermManager::make_number(const QNumber& q)
{
  auto c = number_cache.find(q);
  if (c != number_cache.end()) return c->second;
  std::string name = q.to_str();
  const Symbol* s = signature->get_symbol(name);
  if (!s) {
    s = signature->add_symbol(name, name.find('/') == std::string::npos ? int_type : real_type);
    numbers[s] = q;
  } else {
    // A user constant named like the numeral is never taken for the number.
    auto n = numbers.find(s);
    // Passes when the symbol is this very number and just the cache lacks it.
    if (n == numbers.end() || !(n->second == q)) {
      if (!universe->is_subtype(s->type, real_type))
        throw error("a symbol for " + name + " already exists, but it has the wrong type: " + s->type->to_str());
      throw error("a symbol for " + name + " already exists, but it is not a number");
    }
  }
  const Term* t = bank->make_term(s, nullptr);
  number_cache[q] = t;
  return t;
}

const Term* TermManager::make_number(int n)
{
  return make_number(QNumber(static_cast<long>(n)));
}

std::string TermManager::to_shallow_str_literal(const Term* t) const
{
  // Bounded by the depth limit of 10, so recursion stays shallow.
  struct Rec {
    const TermManager* m;
    void go(std::string& out, const Term* t, int depth) const
    {
      const Symbol* s = t->symbol;
      // Binary connectives end the descent: a negated conjunction shows the negation, then the
      // conjunction with two blanks for its arguments.
      if (s == m->s_and || s == m->s_or || s == m->s_iff) {
        out += t->to_shallow_str();
        return;
      }
      if (s->arity == 0) {
        out += t->to_str();
        return;
      }
      if (depth == 10) {
        out += t->to_shallow_str();
        return;
      }
      out += '(';
      out += s->name;
      // An ite shows its term id in place of its arguments, which tells two of them apart without
      // printing them.
      if (m->is_term_ite(s, nullptr)) {
        out += '<' + std::to_string(t->id) + "> _ _ _";
      } else {
        for (std::uint64_t i = 0; i < s->arity; ++i) {
          out += ' ';
          go(out, t->get_child(i), depth + 1);
        }
      }
      out += ')';
    }
  };
  std::string out;
  Rec{this}.go(out, t, 0);
  return out;
}

std::ostream& operator<<(std::ostream& out, const outshallowterm& o)
{
  return out << o.mgr->to_shallow_str_literal(o.term);
}

const DataType* TermManager::get_simple_type(const std::string& name, bool lookup_only)
{
  auto it = simple_types.find(name);
  if (it != simple_types.end()) return it->second;
  if (lookup_only) return nullptr;
  const DataType* t = universe->make_type(name);
  simple_types[name] = t;
  return t;
}

const DataType* TermManager::get_compound_type(const std::vector<const DataType*>& components)
{
  for (const DataType* c : components)
    if (c == bool_type || is_function_type(c)) throw error("Higher-order compound types not supported");
  return universe->make_type(components);
}

// A Bool result is allowed, which is how predicates are typed; Bool arguments depend on the flag.
// Two Int arguments with a Bool result are stored as marker, Int, Int, Bool.
const DataType* TermManager::get_function_type(const std::vector<const DataType*>& args, const DataType* result)
{
  for (const DataType* a : args) {
    if (is_function_type(a)) throw error("Higher-order functions not supported");
    if (a == bool_type && forbid_bool_function_args) throw error("Functions with Bool arguments not supported");
  }
  if (is_function_type(result)) throw error("Higher-order functions not supported");
  scratch_types.clear();
  scratch_types.push_back(universe->get_application_type());
  scratch_types.insert(scratch_types.end(), args.begin(), args.end());
  scratch_types.push_back(result);
  return universe->make_type(scratch_types);
}

const DataType* TermManager::get_array_type(const DataType* index, const DataType* element)
{
  if (index == bool_type || element == bool_type) throw error("Arrays with Bool as argument are not supported");
  if (is_function_type(index) || is_function_type(element))
    throw error("Arrays with functions as arguments are not supported");
  scratch_types.clear();
  scratch_types.push_back(array_type);
  scratch_types.push_back(index);
  scratch_types.push_back(element);
  return universe->make_type(scratch_types);
}

// Int and Real give Real in either order; types with no subtype relation throw.
const DataType* TermManager::get_supertype(const DataType* a, const DataType* b) const
{
  if (universe->is_subtype(a, b)) return b;
  if (universe->is_subtype(b, a)) return a;
  throw error("unrelated types: " + a->to_str() + " and " + b->to_str());
}

// size may be null, and is left alone when the answer is false. Bool has 2 values, the rounding
// type 5, as many as the constants made at the start, and a bit-vector type of width 8 has 256.
bool TermManager::is_finite_domain_type(const DataType* type, QNumber* size) const
{
  if (type == bool_type || type == fprounding_type) {
    if (size) *size = QNumber(type == bool_type ? 2L : 5L);
    return true;
  }
  unsigned long w;
  if (!is_bv_type(type, &w)) return false;
  if (size) *size = BVNumber::pow2(w);
  return true;
}

bool TermManager::is_function_type(const DataType* t, std::vector<const DataType*>* args,
                                   const DataType** result) const
{
  const auto& c = t->get_components();
  // Marker, one argument and a result are the least; the outputs are optional and written only on
  // success.
  if (c.size() < 3 || c[0] != universe->get_application_type()) return false;
  if (args) args->assign(c.begin() + 1, c.end() - 1);
  if (result) *result = c.back();
  return true;
}

bool TermManager::is_array_type(const DataType* t, const DataType** index, const DataType** element) const
{
  const auto& c = t->get_components();
  if (c.size() != 3 || c[0] != array_type) return false;
  if (index) *index = c[1];
  if (element) *element = c[2];
  return true;
}

bool TermManager::is_interpreted(const Symbol* s) const
{
  // Numbers have plain names such as 7/2, so the first character does not show them and the table
  // has to.
  return s->name[0] == '`' || (s->arity == 0 && numbers.find(s) != numbers.end());
}

// Together with is_interpreted, these tests put each symbol in exactly one class. The leading
// quote marks a variable only at arity 0; with arguments, the symbol counts as an uninterpreted
// function.
bool TermManager::is_variable(const Symbol* s) const { return s->arity == 0 && s->name[0] == '\''; }
bool TermManager::is_constant(const Symbol* s) const { return s->arity == 0 && !is_interpreted(s) && !is_variable(s); }
bool TermManager::is_uninterpreted_function(const Symbol* s) const { return s->arity >= 1 && !is_interpreted(s); }

// Decided by the table: a user constant that is merely named 5 is not a number.
bool TermManager::is_number(const Symbol* s, QNumber* value) const
{
  auto it = numbers.find(s);
  if (it == numbers.end()) return false;
  if (value) *value = it->second;
  return true;
}

bool TermManager::is_equality(const Symbol* s, const DataType** type) const
{
  if (equality_symbols.find(s) == equality_symbols.end()) return false;
  // Component 0 is the marker, so 1 is the type of the left side.
  if (type) *type = s->type->get_component(1);
  return true;
}

bool TermManager::is_term_ite(const Symbol* s, const DataType** type) const
{
  if (ite_symbols.find(s) == ite_symbols.end()) return false;
  // Component 1 is the Bool condition, so the type of the branches is read from 2.
  if (type) *type = s->type->get_component(2);
  return true;
}

bool TermManager::is_atom(const Term* t) const
{
  const Symbol* s = t->symbol;
  if (s->get_output_type() != bool_type) return false;
  // Equalities, comparisons, predicates and Bool constants remain as atoms; true and false do not
  // count.
  return s != s_and && s != s_or && s != s_not && s != s_iff && s != s_true && s != s_false;
}

}  // namespace zolv
