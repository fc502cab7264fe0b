// The SMT-LIB 1.2 reader's operations: sections checked and collected,
// sorts from the sort table, terms through the term builder.
#include "zolv/parser/smtlib1parser.h"

#include <cstdlib>
#include <cstring>

#include "zolv/parser/smtlib1_state.h"

// Declared by hand at global scope, so both signatures must be kept in step with their
// definitions.
long zolv_smtlib1_scanner_line(void* scanner);
void zolv_smtlib1_set_pool(zolv::smtlib1::Pool* pool);

namespace zolv {

namespace smtlib1 {

// The stacks are released with free, so each pointer put there must come from malloc or realloc;
// the deques release the other values themselves.
Pool::~Pool()
{
  for (void* p : stacks) std::free(p);
}

}  // namespace smtlib1

SmtLib1Parser::SmtLib1Parser(TermManager* m) : mgr(m), term_parser(new SmtLibTermParser(m, true)) { reset(); }

SmtLib1Parser::~SmtLib1Parser() { delete term_parser; }

// Rebuilding the sort table keeps the sorts of one benchmark out of the next. Array means Int to
// Int here until handle_logic says otherwise. Symbols already made in the term manager are not
// touched.
void SmtLib1Parser::reset()
{
  assumptions.clear();
  formula = nullptr;
  logic.clear();
  status = 0;
  sorts.clear();
  sorts.insert({"Int", mgr->get_int_type()});
  sorts.insert({"Real", mgr->get_real_type()});
  sorts.insert({"Array", mgr->get_array_type(mgr->get_int_type(), mgr->get_int_type())});
  sorts.insert({"U", mgr->get_simple_type("U", false)});
}

const Term* SmtLib1Parser::parse(std::istream& in)
{
  reset();
  smtlib1::Pool pool;
  smtlib1::ScanInput input;
  input.in = &in;
  input.pool = &pool;
  void* scanner = nullptr;
  if (zolv_smtlib1_parser_lex_init_extra(&input, &scanner) != 0) throw Exception("out of memory creating the scanner");
  // Declared after pool and input, so it is destroyed before them: the pool is detached and the
  // scanner destroyed while both still exist, also when the parse throws.
  struct Done {
    void* scanner;
    ~Done()
    {
      zolv_smtlib1_set_pool(nullptr);
      zolv_smtlib1_parser_lex_destroy(scanner);
    }
  } done{scanner};
  smtlib1::ParseState st;
  st.reader = this;
  st.pool = &pool;
  zolv_smtlib1_set_pool(&pool);
  // Every error of the parse names the line where the scanner stands, the
  // builder's and the term manager's included.
  try {
    zolv_smtlib1_parser_parse(scanner, &st);
  } catch (const Exception& e) {
    throw Exception(e.get_msg() + " (line: " + std::to_string(zolv_smtlib1_scanner_line(scanner)) + ")");
  } catch (const std::exception& e) {
    throw Exception(std::string(e.what()) + " (line: " + std::to_string(zolv_smtlib1_scanner_line(scanner)) + ")");
  }
  // Without a formula section the conjunction starts from true, so an input with neither formula
  // nor assumptions yields true.
  const Term* r = formula ? formula : mgr->make_true();
  for (const Term* a : assumptions) r = mgr->make_and(r, a);
  return r;
}

void SmtLib1Parser::handle_error(const char* message) { throw ParserInterface::error(message); }

void SmtLib1Parser::handle_logic(const char* name)
{
  logic = name;
  // Sorts are resolved when they are looked up, so this affects only the declarations that follow;
  // one that named Array earlier keeps the Int to Int type. Afterwards Index and Element count as
  // taken, and handle_extrasort refuses them.
  if (logic == "QF_AX") {
    const DataType* index = mgr->get_simple_type("Index", false);
    const DataType* element = mgr->get_simple_type("Element", false);
    sorts.erase("Index");
    sorts.erase("Element");
    sorts.erase("Array");
    sorts.insert({"Index", index});
    sorts.insert({"Element", element});
    sorts.insert({"Array", mgr->get_array_type(index, element)});
  }
}

void SmtLib1Parser::handle_status(const char* word)
{
  if (std::strcmp(word, "unsat") == 0)
    status = 1;
  else if (std::strcmp(word, "sat") == 0)
    status = 2;
  else if (std::strcmp(word, "unknown") == 0)
    status = 0;
  else
    throw ParserInterface::error(std::string("unrecognized status: ") + word);
}

// Attributes are accepted and dropped.
void SmtLib1Parser::handle_attribute(const char*, const char*) {}

void SmtLib1Parser::handle_extrasort(const char* name)
{
  // The built-in names count as present too, so declaring Int, Real, Array or U again is an error.
  if (sorts.find(name) != sorts.end())
    throw ParserInterface::error(std::string("a sort with name `") + name + "' is already present");
  sorts.insert({name, mgr->get_simple_type(name, false)});
}

void SmtLib1Parser::handle_declaration(const char* name, const DataType* sort)
{
  // The check comes before make_symbol, so a name it refuses with an exception leaves no new
  // symbol behind.
  term_parser->check_declarable(name);
  mgr->make_symbol(name, sort);
}

void SmtLib1Parser::handle_assumption(const Term* t)
{
  if (t->symbol->get_output_type() != mgr->get_bool_type())
    throw ParserInterface::error("assumptions must be predicates (term: " + t->to_shallow_str() + ")");
  assumptions.push_back(t);
}

void SmtLib1Parser::handle_formula(const Term* t)
{
  // The pointer itself marks the section as seen, so a second formula is refused even if it is the
  // same term.
  if (formula) throw ParserInterface::error("only one :formula section can be present");
  if (t->symbol->get_output_type() != mgr->get_bool_type())
    throw ParserInterface::error("formula must be a predicate (term: " + t->to_shallow_str() + ")");
  formula = t;
}

const DataType* SmtLib1Parser::make_sort(const char* name)
{
  auto it = sorts.find(name);
  if (it == sorts.end()) throw ParserInterface::error(std::string("unknown sort: ") + name);
  return it->second;
}

static unsigned long width_of(const char* text)
{
  // Too many digits saturate, and the term manager refuses the width.
  return static_cast<unsigned long>(std::strtoull(text, nullptr, 10));
}

const DataType* SmtLib1Parser::make_sort(const char* name, const char* width)
{
  if (std::strcmp(name, "BitVec") != 0) throw ParserInterface::error("only BitVec sort can have a width");
  return mgr->get_bv_type(width_of(width));
}

const DataType* SmtLib1Parser::make_sort(const char* name, const char* w1, const char* w2)
{
  if (std::strcmp(name, "Array") != 0) throw ParserInterface::error("only Array sort can have [w1:w2] widths");
  // The first width is that of the index and the second that of the element: Array[32:8] maps
  // 32-bit indices to 8-bit values.
  return mgr->get_array_type(mgr->get_bv_type(width_of(w1)), mgr->get_bv_type(width_of(w2)));
}

// The last sort is the result and those before it are the arguments: {Int, Int, Bool} becomes a
// function from two Ints to Bool. A single sort is returned as it is, which is the case of a
// constant.
const DataType* SmtLib1Parser::make_sort(const std::vector<const DataType*>& s)
{
  if (s.empty()) throw ParserInterface::error("parse error");
  if (s.size() == 1) return s[0];
  return mgr->get_function_type(std::vector<const DataType*>(s.begin(), s.end() - 1), s.back());
}

const DataType* SmtLib1Parser::make_bool_sort() { return mgr->get_bool_type(); }

// Reads the indices member, so each make_term overload clears it first; otherwise the indices of
// the previous term would be passed along with this one.
const Term* SmtLib1Parser::build(const char* name, const std::vector<const Term*>& args)
{
  return term_parser->make_term(name, nullptr, indices, args);
}

const Term* SmtLib1Parser::make_term(const char* name)
{
  indices.clear();
  return build(name, no_args);
}

const Term* SmtLib1Parser::make_term(const char* name, const std::vector<const Term*>& args)
{
  indices.clear();
  return build(name, args);
}

const Term* SmtLib1Parser::make_term(const char* name, const char* index, const std::vector<const Term*>& args)
{
  indices.clear();
  indices.push_back(QNumber::from_str(index));
  return build(name, args);
}

const Term* SmtLib1Parser::make_term(const char* name, const char* i1, const char* i2,
                                     const std::vector<const Term*>& args)
{
  indices.clear();
  // The indices keep their written order, so extract[7:0] passes 7 and then 0.
  indices.push_back(QNumber::from_str(i1));
  indices.push_back(QNumber::from_str(i2));
  return build(name, args);
}

const Term* SmtLib1Parser::make_number_term(const char* digits) { return term_parser->make_number_term(digits, 10); }

const Term* SmtLib1Parser::make_number_term(const char* digits, unsigned long width, int base)
{
  return term_parser->make_number_term(digits, width, base);
}

void SmtLib1Parser::push_define_namespace() { term_parser->push_let_namespace(); }
// Binds the name in the term builder rather than making a symbol in the term manager, as
// handle_declaration does. The binding belongs between push_define_namespace and
// pop_define_namespace, which have to balance.
void SmtLib1Parser::define_symbol(const char* name, const Term* t) { term_parser->define_let_binding(name, t, false); }
void SmtLib1Parser::pop_define_namespace() { term_parser->pop_let_namespace(); }

}  // namespace zolv
