// The SMT-LIB term builder driven the way the readers drive it: identifier
// lookup order, bindings and namespaces, definitions, numerals, and the
// fresh-variable pool.
#include "zolv/parser/smtlibtermparser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>


using namespace zolv;

namespace {

// A bare term manager: no construction-time simplification, so expanded
// definitions are the bodies with the arguments substituted, as built.
struct Fixture {
  // Tests compare terms by pointer, so they rely on the manager handing back the same pointer when
  // the same symbol and term are built twice.
  const Term* c(const char* name, const DataType* t) { return m.make_constant(m.make_symbol(name, t)); }
  TermManager m;
};

// Turns the outcome of a call into text. A call that fails to throw yields "<no error>" and shows
// up as a plain mismatch, while an exception not derived from Exception escapes and fails the
// whole test.
std::string error_of(const std::function<void()>& f)
{
  try {
    f();
  } catch (const Exception& e) {
    return e.get_msg();
  }
  return "<no error>";
}

// The two empty lists fill different parameters of make_term: first the indices, as the 3 in (_
// bv5 3), then the argument terms.
const std::vector<QNumber> no_indices;
const std::vector<const Term*> no_args;

TEST(SmtLibTermParser, LookupOrderAndErrors)
{
  Fixture f;
  SmtLibTermParser p(&f.m, false);
  const Term* c = f.c("c", f.m.get_int_type());
  const Term* r = f.c("r", f.m.get_real_type());
  // The function g is declared in the manager alone, with no call to define_binding, so finding it
  // below shows that lookup falls back to the manager's symbols.
  const Symbol* g = f.m.make_symbol("g", f.m.get_function_type({f.m.get_int_type(), f.m.get_int_type()}, f.m.get_int_type()));

  EXPECT_EQ(p.make_term("c", nullptr, no_indices, no_args), c);
  EXPECT_EQ(p.make_term("true", nullptr, no_indices, no_args), f.m.make_true());
  EXPECT_EQ(p.make_term("false", nullptr, no_indices, no_args), f.m.make_false());
  // A null type means that no type was requested. A given type is checked against the term found,
  // so Bool passes here while Int is refused for the same name in the table below.
  EXPECT_EQ(p.make_term("true", f.m.get_bool_type(), no_indices, no_args), f.m.make_true());
  EXPECT_EQ(p.make_term("g", nullptr, no_indices, {c, c}), f.m.make_uninterpreted_function(g, {c, c}));
  EXPECT_EQ(p.make_term("r", f.m.get_real_type(), no_indices, no_args), r);

  // The bv5 rows try a zero width, a fractional width and two indices, which are all refused as an
  // unknown indexed symbol. The bvx row has a valid width and gets as far as reading the digits,
  // hence its different message.
  struct Row {
    // Each call is wrapped so that it runs inside error_of in the loop and its exception is caught
    // separately. All rows share one builder, so a refused call must leave it usable for the rows
    // that follow.
    std::function<void()> call;
    std::string message;
  } rows[] = {
      {[&] { p.make_term("g", nullptr, no_indices, no_args); }, "symbol `g' has non-zero arity"},
      {[&] { p.make_term("and", nullptr, no_indices, no_args); }, "unknown symbol: and"},
      {[&] { p.make_term("distinct", nullptr, no_indices, {f.m.make_true()}); }, "unknown symbol: distinct"},
      {[&] { p.make_term("nothing", nullptr, no_indices, no_args); }, "unknown symbol: nothing"},
      {[&] { p.make_term("r", f.m.get_int_type(), no_indices, no_args); }, "bad type requested for symbol `r'"},
      {[&] { p.make_term("true", f.m.get_int_type(), no_indices, no_args); }, "bad type requested for symbol `true'"},
      {[&] { p.make_term("false", f.m.get_real_type(), no_indices, no_args); }, "bad type requested for symbol `false'"},
      {[&] { p.make_term("bv5", nullptr, {QNumber(0)}, no_args); }, "unknown indexed symbol: bv5"},
      {[&] { p.make_term("bv5", nullptr, {QNumber(3, 2)}, no_args); }, "unknown indexed symbol: bv5"},
      {[&] { p.make_term("bv5", nullptr, {QNumber(3), QNumber(3)}, no_args); }, "unknown indexed symbol: bv5"},
      {[&] { p.make_term("not", nullptr, {QNumber(3)}, {c}); }, "unknown indexed symbol: not"},
      {[&] { p.make_term("bvx", nullptr, {QNumber(3)}, no_args); }, "invalid argument to Number::from_str: x"},
      {[&] { p.make_number_term("ff", 16); }, "only base-10 numbers implemented"},
      {[&] { p.make_number_term("012", 8, 2); }, "bad value for number in base 2: 012"},
      {[&] { p.make_number_term("fg", 8, 16); }, "bad value for number in base 16: fg"},
      {[&] { p.make_number_term("17", 8, 8); }, "unsupported base for number: 8"},
      {[&] { p.define_let_binding("z", c, false); }, "parse error"},
      {[&] { p.undefine_binding("q"); }, "symbol `q' is not defined"},
      {[&] { p.define_binding("c", f.m.make_true()); }, "symbol `c' already defined"},
      {[&] { p.define_binding("RNE", f.m.make_true()); }, "symbol `RNE' already defined"},
  };
  for (const Row& row : rows) EXPECT_EQ(error_of(row.call), row.message);
  // Errors of the builder itself are the readers' class.
  EXPECT_THROW(p.make_term("nothing", nullptr, no_indices, no_args), ParserInterface::error);
}

TEST(SmtLibTermParser, Numerals)
{
  Fixture f;
  SmtLibTermParser p(&f.m, false);
  // 255 is the largest value 8 bits can hold, so every spelling below is at the edge of the range:
  // ff in base 16 is 15 * 16 + 15.
  const Term* n255 = f.m.make_bv_number(255, 8);
  EXPECT_EQ(p.make_number_term("ff", 8, 16), n255);
  EXPECT_EQ(p.make_number_term("Ff", 8, 16), n255);
  EXPECT_EQ(p.make_number_term("11111111", 8, 2), n255);
  EXPECT_EQ(p.make_number_term("255", 8, 10), n255);
  // An empty digit string is accepted and counts as zero; it is not an error.
  EXPECT_EQ(p.make_number_term("", 4, 2), f.m.make_bv_number(0, 4));
  // The value comes from the digits after "bv" and the width from the index: 5 is 101 in binary
  // and just fits 3 bits.
  EXPECT_EQ(p.make_term("bv5", nullptr, {QNumber(3)}, no_args), f.m.make_bv_number(5, 3));
  // Without a width the text becomes an arithmetic numeral. The decimal spelling 1.0 gives the
  // same term as the integer 1, and the next check pins its type to Int, not Real.
  EXPECT_EQ(p.make_number_term("1.0", 10), f.m.make_number(1));
  EXPECT_EQ(f.m.make_number(1)->symbol->get_output_type(), f.m.get_int_type());
  EXPECT_EQ(p.make_number_term("3/2", 10), f.m.make_number(QNumber(3, 2)));
  // The width is the caller's: digits too wide are the term manager's refusal.
  EXPECT_NE(error_of([&] { p.make_number_term("1ff", 8, 16); }).find("doesn't fit in 8 bits"), std::string::npos);
}

TEST(SmtLibTermParser, PredefinedNamesByMode)
{
  Fixture f;
  SmtLibTermParser two(&f.m, false);
  const Term* rne = two.make_term("RNE", nullptr, no_indices, no_args);
  EXPECT_EQ(rne, f.m.make_fprounding_even());
  EXPECT_EQ(two.make_term("roundNearestTiesToEven", nullptr, no_indices, no_args), rne);
  EXPECT_EQ(two.make_term("RTZ", nullptr, no_indices, no_args), f.m.make_fprounding_zero());
  EXPECT_EQ(two.make_term("roundTowardPositive", nullptr, no_indices, no_args), f.m.make_fprounding_plus_inf());
  EXPECT_EQ(two.make_term("RTN", nullptr, no_indices, no_args), f.m.make_fprounding_minus_inf());
  EXPECT_EQ(two.make_term("RNA", nullptr, no_indices, no_args), f.m.make_fprounding_away());
  EXPECT_EQ(two.make_term("roundNearestTiesToAway", nullptr, no_indices, no_args), f.m.make_fprounding_away());
  EXPECT_NE(f.m.make_fprounding_away(), f.m.make_fprounding_even());
  // The surplus argument is reported by the substitution step, with the text that f gives for two
  // arguments further down. A definition made without a parameter list, such as k, answers with a
  // different message.
  EXPECT_EQ(error_of([&] { two.make_term("RNE", nullptr, no_indices, {f.m.make_true()}); }),
            "Incompatible arguments to substitute");
  // The mode belongs to the builder, not the manager: both builders share one manager, yet this
  // one does not see the other's rounding names.
  SmtLibTermParser one(&f.m, true);
  EXPECT_EQ(error_of([&] { one.make_term("RNE", nullptr, no_indices, no_args); }), "unknown symbol: RNE");
  EXPECT_EQ(one.make_term("bit1", nullptr, no_indices, no_args), f.m.make_bv_number(1, 1));
  EXPECT_EQ(one.make_term("bit0", nullptr, no_indices, no_args), f.m.make_bv_number(0, 1));
}

// A symbol the manager already has under a predefined name (declared by an
// earlier script or through the interface) does not refuse the builder: the
// predefined term hides it, as definitions hide declared symbols, and a
// builder of the other mode reaches the symbol.
TEST(SmtLibTermParser, APredefinedNameTakenByADeclarationIsHidden)
{
  Fixture f;
  const struct {
    const char* name;
    // The mode in which the name is predefined; a builder of the opposite mode must fall through
    // to the declared symbol.
    bool smtlib1;
    const Term* predefined;
  } rows[] = {{"roundNearestTiesToEven", false, f.m.make_fprounding_even()},
              {"RNE", false, f.m.make_fprounding_even()},
              {"RTP", false, f.m.make_fprounding_plus_inf()},
              {"RNA", false, f.m.make_fprounding_away()},
              {"bit0", true, f.m.make_bv_number(0, 1)},
              {"bit1", true, f.m.make_bv_number(1, 1)}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The declaration has to come before the builder is constructed, since construction with the
    // name already taken is what is tested. Its Bool type keeps it distinct from the predefined
    // term.
    const Term* declared = f.c(r.name, f.m.get_bool_type());
    SmtLibTermParser p(&f.m, r.smtlib1);
    EXPECT_EQ(p.make_term(r.name, nullptr, no_indices, no_args), r.predefined);
    SmtLibTermParser other(&f.m, !r.smtlib1);
    EXPECT_EQ(other.make_term(r.name, nullptr, no_indices, no_args), declared);
  }
}

TEST(SmtLibTermParser, DefinitionsAndLets)
{
  Fixture f;
  SmtLibTermParser p(&f.m, false);
  const DataType* I = f.m.get_int_type();
  const Term* c = f.c("c", I);
  p.define_binding("k", f.m.make_number(4));
  EXPECT_EQ(p.make_term("k", nullptr, no_indices, no_args), f.m.make_number(4));
  EXPECT_EQ(error_of([&] { p.make_term("k", nullptr, no_indices, {c}); }), "wrong number of arguments for symbol `k'");
  EXPECT_EQ(error_of([&] { p.make_term("k", f.m.get_real_type(), no_indices, no_args); }),
            "bad type requested for symbol `k'");

  // define-fun f ((x Int)) Int (+ x 1)
  p.push_let_namespace();
  // The fresh variable stands for the parameter. It is requested inside the open namespace and
  // then bound with the flag true, which marks it as a binder's variable to be given back when the
  // namespace closes.
  const Term* x = p.make_fresh_variable(I);
  p.define_let_binding("x", x, true);
  // The body must be built while the namespace is open, because the name x stops resolving after
  // the pop. The finished term keeps the variable itself and no longer needs the name.
  const Term* body = f.m.make_plus(p.make_term("x", nullptr, no_indices, no_args), f.m.make_number(1));
  p.pop_let_namespace();
  p.define_binding("f", {x}, body);
  // Putting 2 for x in (+ x 1) gives (+ 2 1), which stays a sum and is not folded to 3.
  EXPECT_EQ(p.make_term("f", nullptr, no_indices, {f.m.make_number(2)}),
            f.m.make_plus(f.m.make_number(2), f.m.make_number(1)));
  EXPECT_EQ(p.make_term("f", nullptr, no_indices, {c}), f.m.make_plus(c, f.m.make_number(1)));
  EXPECT_EQ(error_of([&] { p.make_term("f", nullptr, no_indices, {c, c}); }), "Incompatible arguments to substitute");
  // The name alone decides: f is refused even though the new definition has no parameters and
  // another type.
  EXPECT_EQ(error_of([&] { p.define_binding("f", f.m.make_true()); }), "symbol `f' already defined");

  // A second definition with one Int parameter reuses the variable.
  p.push_let_namespace();
  // The pop above returned the variable to the pool although the body of f still contains it.
  // Sharing works because each use of f replaces the variable with the argument.
  const Term* x2 = p.make_fresh_variable(I);
  EXPECT_EQ(x2, x);
  p.define_let_binding("y", x2, true);
  p.pop_let_namespace();

  // (let ((x 1)) (let ((x 2)) x) x), and two x in one let.
  p.push_let_namespace();
  p.define_let_binding("x", f.m.make_number(1), false);
  // Duplicates are refused within one namespace; the nested one opened next may bind x again and
  // hides the outer value until it is popped.
  EXPECT_EQ(error_of([&] { p.define_let_binding("x", f.m.make_number(5), false); }), "symbol `x' already defined");
  p.push_let_namespace();
  p.define_let_binding("x", f.m.make_number(2), false);
  EXPECT_EQ(p.make_term("x", nullptr, no_indices, no_args), f.m.make_number(2));
  p.pop_let_namespace();
  EXPECT_EQ(p.make_term("x", nullptr, no_indices, no_args), f.m.make_number(1));
  // Let names may not hide declared symbols or definitions; binder names may.
  EXPECT_EQ(error_of([&] { p.define_let_binding("c", f.m.make_number(1), false); }), "symbol `c' already defined");
  EXPECT_EQ(error_of([&] { p.define_let_binding("k", f.m.make_number(1), false); }), "symbol `k' already defined");
  p.pop_let_namespace();
  EXPECT_EQ(error_of([&] { p.make_term("x", nullptr, no_indices, no_args); }), "unknown symbol: x");

  p.push_let_namespace();
  const Term* pc = p.make_fresh_variable(I);
  // With the flag true the declared constant c may be hidden, and lookup finds the binding before
  // the manager's symbol. The same name with the flag false was refused above.
  p.define_let_binding("c", pc, true);
  EXPECT_EQ(p.make_term("c", nullptr, no_indices, no_args), pc);
  p.pop_let_namespace();
  EXPECT_EQ(p.make_term("c", nullptr, no_indices, no_args), c);

  p.undefine_binding("k");
  // Asking for a missing binding returns null, whereas undefining a missing name throws, as the q
  // row of the first test shows.
  EXPECT_EQ(p.get_binding("k"), nullptr);
  // Starts as null so that the assertion below catches a call that leaves it unset, before it is
  // dereferenced.
  const std::vector<const Term*>* params = nullptr;
  EXPECT_EQ(p.do_get_binding("f", &params), body);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(*params, std::vector<const Term*>{x});

  std::vector<const Term*> keep;
  p.collect_terms_to_keep(keep);
  // Both the parameter and the body of the live definition f must be reported. The search leaves
  // the order free and allows other terms in the list.
  for (const Term* t : {x, body}) EXPECT_NE(std::find(keep.begin(), keep.end(), t), keep.end());
}

// (define-fun f ((x Int)) Int (let ((z x)) (... (define-fun-like binder of y) ...)))
// The let names the binder's variable: closing the let must not hand that
// variable to the nested binder while x's binder is still open.
TEST(SmtLibTermParser, LetOfABoundVariableDoesNotFreeIt)
{
  Fixture f;
  SmtLibTermParser p(&f.m, false);
  const DataType* I = f.m.get_int_type();
  p.push_let_namespace();
  const Term* x = p.make_fresh_variable(I);
  p.define_let_binding("x", x, true);
  p.push_let_namespace();
  // Here z is bound to the variable itself, but with the flag false. Releasing by looking at the
  // bound term instead of the flag would put x back in the pool at the next pop.
  p.define_let_binding("z", p.make_term("x", nullptr, no_indices, no_args), false);
  p.pop_let_namespace();
  p.push_let_namespace();
  // If x had been released too early, this request would return it, and the inner parameter would
  // be confused with the outer one.
  const Term* y = p.make_fresh_variable(I);
  EXPECT_NE(y, x);
  p.define_let_binding("y", y, true);
  EXPECT_EQ(p.make_term("x", nullptr, no_indices, no_args), x);
  p.pop_let_namespace();
  p.pop_let_namespace();
  // Both are back, each once: two binders open together get two variables.
  p.push_let_namespace();
  // The pool should now hold x and y, in an order the test leaves open. A variable returned twice
  // would make a and b equal, and the third request has to create a new one.
  const Term* a = p.make_fresh_variable(I);
  const Term* b = p.make_fresh_variable(I);
  const Term* c = p.make_fresh_variable(I);
  EXPECT_NE(a, b);
  EXPECT_TRUE((a == x || a == y) && (b == x || b == y));
  EXPECT_NE(c, x);
  EXPECT_NE(c, y);
  // Binding all three as binder variables makes the pop return them, so the pool holds Int
  // variables when a Real one is requested next.
  p.define_let_binding("a", a, true);
  p.define_let_binding("b", b, true);
  p.define_let_binding("c", c, true);
  p.pop_let_namespace();
  // Variables of another sort are not taken for these.
  p.push_let_namespace();
  const Term* r = p.make_fresh_variable(f.m.get_real_type());
  EXPECT_TRUE(r != a && r != b && r != c);
  p.pop_let_namespace();
}

}  // namespace
