/*
 * Checks the manager that builds types, symbols and terms: its fixed starting signature, the typed
 * builders, the recognisers and the simplifier hook. The cases create symbols from the manager's
 * types, pass terms through the builders, and then compare pointers, printed names or exact error
 * messages. Many expectations depend on the calls before them, because names stay registered, the
 * fresh-variable counter moves on and the switches for type checking and simplification hold until
 * changed. Each case therefore starts with a manager of its own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zolv/terms/termmanager.h"

namespace zolv {
namespace {

// The default class covers errors raised by the manager itself; a case that expects one from the
// signature names that class.
template <class E = TermManager::error, class F>
std::string message_of(F f)
{
  try {
    f();
  } catch (const E& e) {
    return e.get_msg();
  }
  return "<no error>";
}

TEST(TermManagerTest, StandardSignature)
{
  TermManager m;
  std::vector<std::string> types;
  // Walking the ids upwards collects the names in id order, so the list below also fixes Real at
  // id 3. Ids that belong to none of the four types are skipped.
  for (std::uint64_t id = 2; id <= 8; ++id) {
    const DataType* t = nullptr;
    for (const DataType* c : {m.get_bool_type(), m.get_real_type(), m.get_int_type(), m.get_fprounding_type()})
      if (c->get_id() == id) t = c;
    if (t) types.push_back(t->to_str());
  }
  EXPECT_EQ(types, (std::vector<std::string>{"Bool", "Real", "Int", "FPRounding"}));
  EXPECT_EQ(m.get_bool_type()->get_id(), 2u);
  EXPECT_EQ(m.get_int_type()->get_id(), 4u);
  EXPECT_EQ(m.get_fprounding_type()->get_id(), 7u);
  // Ids 1 to 8 are taken at the start, which is more than the four types looked up above.
  EXPECT_EQ(m.get_type_universe()->get_next_id(), 9u);
  EXPECT_TRUE(m.is_subtype(m.get_int_type(), m.get_real_type()));

  const char* names[] = {"`true`", "`false`", "`not`", "`and`", "`or`", "`iff`", "`+_rat`", "`*_rat`", "`<=_rat`",
                         "`=_rat`", "`+_int`", "`*_int`", "`<=_int`", "`=_int`", "`floor`", "`fprounding_even`",
                         "`fprounding_zero`", "`fprounding_plus_inf`", "`fprounding_minus_inf`",
                         "`fprounding_away`"};
  EXPECT_EQ(m.get_signature()->size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) {
    const Symbol* s = m.get_signature()->get_symbol(names[i]);
    ASSERT_NE(s, nullptr) << names[i];
    // The position in the array fixes the id: the first name has id 1 and the last has 20.
    EXPECT_EQ(s->id, i + 1) << names[i];
  }
  // Both terms are there before the test has asked for one.
  EXPECT_EQ(m.get_term_bank()->size(), 2u);
  EXPECT_EQ(m.make_true()->to_str(), "`true`");
  EXPECT_EQ(m.get_tag(m.make_false()->symbol), SymbolTag::FALSE);
  // The last five names are the rounding constants. They are interpreted symbols but carry no
  // operator tag.
  for (int i = 15; i < 20; ++i) EXPECT_EQ(m.get_tag(m.get_signature()->get_symbol(names[i])), SymbolTag::UNKNOWN);
  const Symbol* pr = m.get_signature()->get_symbol("`+_rat`");
  const Symbol* pi = m.get_signature()->get_symbol("`+_int`");
  EXPECT_NE(pr, pi);
  EXPECT_EQ(m.get_tag(pr), SymbolTag::PLUS);
  EXPECT_EQ(m.get_tag(pi), SymbolTag::PLUS);
  // Registering again with the same type gives the same symbol and the latest tag.
  EXPECT_EQ(m.add_interpreted_symbol("+_int", pi->type, SymbolTag::TIMES), pi);
  // The name was passed without backquotes and still led to the symbol stored with them, whose tag
  // the call replaced.
  EXPECT_EQ(m.get_tag(pi), SymbolTag::TIMES);
}

// The manager comes first because the type fields below call it while they are initialised.
struct M {
  TermManager m;
  const DataType* I = m.get_int_type();
  const DataType* R = m.get_real_type();
  const DataType* B = m.get_bool_type();
  // Asking again for a name with the same type gives the same symbol; another type for that name
  // throws.
  const Term* c(const char* n, const DataType* t) { return m.make_constant(m.make_symbol(n, t)); }
};

TEST(TermManagerTest, BuildersAndChecks)
{
  M f;
  const Term* i = f.c("i", f.I);
  const Term* j = f.c("j", f.I);
  const Term* r = f.c("r", f.R);
  const Term* b = f.c("b", f.B);
  // One Real argument is enough to select the rational operator, in either position, as the
  // product below shows. The integer operator needs two Int arguments.
  EXPECT_EQ(std::string(f.m.make_plus(i, r)->symbol->name), "`+_rat`");
  EXPECT_EQ(std::string(f.m.make_plus(i, j)->symbol->name), "`+_int`");
  EXPECT_EQ(std::string(f.m.make_times(r, i)->symbol->name), "`*_rat`");
  EXPECT_EQ(std::string(f.m.make_leq(i, j)->symbol->name), "`<=_int`");
  EXPECT_EQ(std::string(f.m.make_equal(i, j)->symbol->name), "`=_int`");
  EXPECT_EQ(message_of([&] { f.m.make_equal(i, b); }),
            "type error. term b has type Bool, but Real was expected. (make_equal)");
  // The first argument decides which error is seen: Bool first is refused as such, while Bool
  // second, as above, is reported as a mismatch with Real.
  EXPECT_EQ(message_of([&] { f.m.make_equal(b, i); }), "Equality arguments can't be Boolean");
  EXPECT_EQ(message_of([&] { f.m.make_term_ite(b, b, b); }), "Term-ITE arguments can't be Boolean");
  // The branches are Int and Real, so the result takes the wider type and the rational form of the
  // operator.
  const Term* ite = f.m.make_term_ite(b, i, r);
  EXPECT_EQ(std::string(ite->symbol->name), "`ite_rat`");
  EXPECT_EQ(f.m.make_term_ite(b, i, r), ite);
  // An if-then-else is printed with its term id, which tells apart two of them that would
  // otherwise both read as placeholders.
  EXPECT_EQ(f.m.to_shallow_str_literal(ite), "(`ite_rat`<" + std::to_string(ite->id) + "> _ _ _)");
  // The comparison under the negation is written out in full, whereas the conjunction below shows
  // only placeholders for its arguments.
  EXPECT_EQ(f.m.to_shallow_str_literal(f.m.make_not(f.m.make_leq(i, f.m.make_plus(i, j)))),
            "(`not` (`<=_int` i (`+_int` i j)))");
  EXPECT_EQ(f.m.to_shallow_str_literal(f.m.make_and(b, b)), "(`and` _ _)");

  const DataType* bin = f.m.get_function_type({f.I, f.I}, f.I);
  const Symbol* fs = f.m.make_symbol("f", bin);
  // A constant is a term without arguments, so a symbol of arity 2 fails on the count.
  EXPECT_EQ(message_of([&] { f.m.make_constant(fs); }), "wrong arity for symbol f. expected 2, got 0");
  // A failed argument check leaves no builder name behind for a later failure.
  EXPECT_EQ(message_of([&] { f.m.make_uninterpreted_function(fs, {i, b}); }),
            "type error. term b has type Bool, but Int was expected. (make_uninterpreted_function)");
  // A direct make_term call reports the symbol's name in parentheses, where the builder above
  // reported its own.
  EXPECT_EQ(message_of([&] { f.m.make_term(fs, {b, i}); }),
            "type error. term b has type Bool, but Int was expected. (f)");
  // With checks off the types pass, but never a wrong count.
  f.m.enable_typechecking(false);
  EXPECT_EQ(message_of([&] { f.m.make_term(fs, {i}); }), "wrong arity for symbol f. expected 2, got 1");
  // This passes an Int to a negation, which works only while checks are off. It also runs a
  // builder just before the next failure, whose message must still end in the symbol's name.
  f.m.make_not(i);
  f.m.enable_typechecking(true);
  EXPECT_EQ(message_of([&] { f.m.make_term(fs, {b, i}); }),
            "type error. term b has type Bool, but Int was expected. (f)");

  EXPECT_EQ(message_of([&] { f.m.make_symbol("", f.I); }), "Empty name for symbol");
  // Built-in names begin with a backquote, so refusing it here keeps declared symbols from
  // clashing with them.
  EXPECT_EQ(message_of([&] { f.m.make_symbol("`x", f.I); }), "Symbols can't start with the \"`\" character");
  // The name i was declared as Int at the top of this test, and the refusal comes from the
  // signature, hence the other error class.
  EXPECT_EQ(message_of<Signature::error>([&] { f.m.make_symbol("i", f.R); }),
            "A symbol with name `i' already exists, with type: Int");
}

TEST(TermManagerTest, SymbolsNumbersAndTypes)
{
  M f;
  EXPECT_EQ(std::string(f.m.make_fresh_variable(f.I)->symbol->name), "'1");
  // This takes the name that the counter would produce next.
  f.m.make_symbol("'2", f.I);
  EXPECT_EQ(message_of([&] { f.m.make_fresh_variable(f.I); }),
            "impossible to create variable '2, because there's already a symbol with the same name");
  EXPECT_EQ(message_of([&] { f.m.make_fresh_variable(f.m.get_function_type({f.I}, f.I)); }),
            "Higher-order variables are not supported");
  // The counter moved on in both failed calls: 2 was lost to the name clash and 3 to the function
  // type, so the next name is '4.
  EXPECT_EQ(std::string(f.m.make_fresh_variable(f.I)->symbol->name), "'4");

  f.m.make_symbol("x", f.I);
  f.m.make_symbol("x_0", f.I);
  // Both x and x_0 are taken, so the first free suffix is 1. The name y is free and is used as it
  // stands.
  EXPECT_EQ(std::string(f.m.make_unique_symbol("x", f.I)->name), "x_1");
  EXPECT_EQ(std::string(f.m.make_unique_symbol("y", f.I)->name), "y");

  const Term* three = f.m.make_number(3);
  EXPECT_EQ(three->to_str(), "3");
  EXPECT_EQ(three->symbol->type, f.I);
  // A whole number gets type Int and a fraction gets type Real.
  const Term* half = f.m.make_number(QNumber(-1L, 2L));
  EXPECT_EQ(half->to_str(), "-1/2");
  EXPECT_EQ(half->symbol->type, f.R);
  EXPECT_EQ(f.m.make_number(3), three);
  // The fraction -2/4 is equal to -1/2, so no second term is made.
  EXPECT_EQ(f.m.make_number(QNumber(-2L, 4L)), half);
  QNumber v;
  EXPECT_TRUE(f.m.is_number(half->symbol, &v));
  EXPECT_TRUE(v == QNumber(-1L, 2L));
  // A user constant named like a numeral is never taken for the number.
  f.m.make_symbol("7", f.I);
  EXPECT_EQ(message_of([&] { f.m.make_number(7); }), "a symbol for 7 already exists, but it is not a number");
  // Here the type is wrong as well, and the message names the type instead of saying that the
  // symbol is not a number.
  f.m.make_symbol("8", f.B);
  EXPECT_EQ(message_of([&] { f.m.make_number(8); }), "a symbol for 8 already exists, but it has the wrong type: Bool");
  EXPECT_FALSE(f.m.is_number(f.m.get_signature()->get_symbol("7"), &v));

  const DataType* fi = f.m.get_function_type({f.I}, f.I);
  EXPECT_EQ(message_of([&] { f.m.get_function_type({fi}, f.I); }), "Higher-order functions not supported");
  EXPECT_EQ(message_of([&] { f.m.get_function_type({f.I}, fi); }), "Higher-order functions not supported");
  EXPECT_EQ(message_of([&] { f.m.get_function_type({f.B}, f.I); }), "Functions with Bool arguments not supported");
  // The rule is looked up on each call, so the request refused just above now succeeds.
  f.m.forbid_bool_function_args = false;
  EXPECT_NO_THROW(f.m.get_function_type({f.B}, f.I));
  // With no arguments the result does not count as a function type.
  EXPECT_FALSE(f.m.is_function_type(f.m.get_function_type({}, f.I)));
  EXPECT_EQ(f.m.get_supertype(f.I, f.R), f.R);
  EXPECT_EQ(f.m.get_supertype(f.R, f.I), f.R);
  EXPECT_EQ(message_of([&] { f.m.get_supertype(f.B, f.I); }), "unrelated types: Bool and Int");
  EXPECT_EQ(message_of([&] { f.m.get_array_type(f.B, f.I); }), "Arrays with Bool as argument are not supported");
  EXPECT_EQ(message_of([&] { f.m.get_array_type(f.I, fi); }), "Arrays with functions as arguments are not supported");
  EXPECT_EQ(message_of([&] { f.m.get_compound_type({f.I, f.B}); }), "Higher-order compound types not supported");
  const DataType *ix = nullptr, *el = nullptr;
  EXPECT_TRUE(f.m.is_array_type(f.m.get_array_type(f.I, f.R), &ix, &el));
  EXPECT_EQ(ix, f.I);
  EXPECT_EQ(el, f.R);
  const DataType* s1 = f.m.get_simple_type("S", false);
  // With true the call only looks a name up: S was created by the call with false, while the
  // unknown U gives null.
  EXPECT_EQ(f.m.get_simple_type("S", true), s1);
  EXPECT_EQ(f.m.get_simple_type("U", true), nullptr);
  // A user type may be called Bool and is still distinct from the built-in one.
  EXPECT_NE(f.m.get_simple_type("Bool", false), f.B);
  QNumber size;
  EXPECT_TRUE(f.m.is_finite_domain_type(f.B, &size));
  // Bool has two values. The size is optional, as the null passed below shows.
  EXPECT_TRUE(size == QNumber(2L));
  EXPECT_TRUE(f.m.is_finite_domain_type(f.m.get_fprounding_type(), nullptr));
  EXPECT_FALSE(f.m.is_finite_domain_type(f.I, &size));
}

// Every kind of symbol against every classifier; null out-parameters give the
// same answers.
TEST(TermManagerTest, RecognisersTable)
{
  M f;
  const Term* x = f.c("x", f.B);
  const Term* i = f.c("i", f.I);
  const Symbol* g = f.m.make_symbol("g", f.m.get_function_type({f.I}, f.B));
  const Term* gi = f.m.make_uninterpreted_function(g, {i});
  const Term* var = f.m.make_fresh_variable(f.I);
  const Term* num = f.m.make_number(5);
  // The rounding constant has no builder call here, so its symbol is fetched by its stored name.
  const Symbol* even = f.m.get_signature()->get_symbol("`fprounding_even`");
  const Term* eq = f.m.make_equal(i, num);
  const Term* ite = f.m.make_term_ite(x, i, num);
  // The flags in each row are positional and must stay in the order of this declaration.
  struct Row {
    const char* what;
    const Symbol* s;
    bool interp, variable, constant, uf, number, equality, term_ite, even;
  } rows[] = {
      {"declared constant", x->symbol, false, false, true, false, false, false, false, false},
      {"fresh variable", var->symbol, false, true, false, false, false, false, false, false},
      {"numeral", num->symbol, true, false, false, false, true, false, false, false},
      {"rounding constant", even, true, false, false, false, false, false, false, true},
      {"equality", eq->symbol, true, false, false, false, false, true, false, false},
      {"if-then-else", ite->symbol, true, false, false, false, false, false, true, false},
      {"uninterpreted function", g, false, false, false, true, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(f.m.is_interpreted(r.s), r.interp);
    EXPECT_EQ(f.m.is_variable(r.s), r.variable);
    EXPECT_EQ(f.m.is_constant(r.s), r.constant);
    EXPECT_EQ(f.m.is_uninterpreted_function(r.s), r.uf);
    // No row holds the numeral -99, so a query that fails but still writes its result would be
    // noticed.
    QNumber v(-99L);
    EXPECT_EQ(f.m.is_number(r.s, nullptr), r.number);
    EXPECT_EQ(f.m.is_number(r.s, &v), r.number);
    EXPECT_TRUE(r.number ? v == QNumber(5L) : v == QNumber(-99L));
    const DataType* t = nullptr;
    EXPECT_EQ(f.m.is_equality(r.s, nullptr), r.equality);
    EXPECT_EQ(f.m.is_equality(r.s, &t), r.equality);
    // For an equality the out-parameter receives the type of the compared terms, here Int and not
    // Bool. In other rows it stays null.
    EXPECT_EQ(t, r.equality ? f.I : nullptr);
    // Without this reset the Int left by the equality row would make the if-then-else check below
    // fail.
    t = nullptr;
    EXPECT_EQ(f.m.is_term_ite(r.s, nullptr), r.term_ite);
    EXPECT_EQ(f.m.is_term_ite(r.s, &t), r.term_ite);
    EXPECT_EQ(t, r.term_ite ? f.I : nullptr);
    EXPECT_EQ(f.m.is_fprounding_even(r.s), r.even);
    EXPECT_FALSE(f.m.is_fprounding_zero(r.s));
    // The numeral and the rounding constant are interpreted and still have no tag.
    EXPECT_EQ(f.m.get_tag(r.s), r.equality ? SymbolTag::EQ : r.term_ite ? SymbolTag::ITE : SymbolTag::UNKNOWN);
  }
  // A symbol answers its tag in the manager that made it only.
  TermManager other;
  EXPECT_EQ(other.get_tag(eq->symbol), SymbolTag::UNKNOWN);
  // Both managers number their standard symbols alike, so the foreign conjunction has the same id
  // as the local one. Recognising it by id alone would wrongly give AND.
  EXPECT_EQ(f.m.get_tag(other.make_and(other.make_true(), other.make_constant(other.make_symbol("z", other.get_bool_type())))->symbol),
            SymbolTag::UNKNOWN);
  EXPECT_EQ(other.get_tag(other.get_signature()->get_symbol("`and`")), SymbolTag::AND);
  EXPECT_TRUE(f.m.is_atom(x));
  EXPECT_TRUE(f.m.is_atom(gi));
  EXPECT_TRUE(f.m.is_atom(eq));
  // Atoms are Boolean terms without a logical connective on top: a negation is not one, nor is the
  // constant true, nor a term of type Int.
  EXPECT_FALSE(f.m.is_atom(f.m.make_not(x)));
  EXPECT_FALSE(f.m.is_atom(f.m.make_true()));
  EXPECT_FALSE(f.m.is_atom(i));
  std::vector<const DataType*> args;
  const DataType* res = nullptr;
  // The argument list leaves out the result, so a binary connective gives two entries.
  EXPECT_TRUE(f.m.is_function_type(f.m.get_signature()->get_symbol("`and`")->type, &args, &res));
  EXPECT_EQ(args, (std::vector<const DataType*>{f.B, f.B}));
  EXPECT_EQ(res, f.B);
  EXPECT_FALSE(f.m.is_function_type(f.I, &args, &res));
}

// The pointer m has no initial value and the operator follows it on each call, so it must be set
// before simplification is switched on.
struct Simplifier : TermSimplifier {
  TermManager* m;
  int calls = 0;
  const Term* operator()(const Symbol* s, const std::vector<const Term*>& args) override
  {
    ++calls;
    // (not (not a)) becomes a
    if (s == m->get_signature()->get_symbol("`not`") && args[0]->symbol == s) return args[0]->get_child(0);
    // Null means that there is nothing to simplify, and the manager builds the requested term
    // itself.
    return nullptr;
  }
};

TEST(TermManagerTest, SimplifierHook)
{
  M f;
  Simplifier s;
  s.m = &f.m;
  f.m.set_simplifier(&s);
  const Term* x = f.c("x", f.B);
  const Term* nx = f.m.make_not(x);
  // Installing the hook does not activate it: the double negation is really built, and the call
  // count stays at zero.
  EXPECT_EQ(f.m.make_not(nx)->symbol, nx->symbol);
  EXPECT_EQ(s.calls, 0);
  f.m.enable_simplifications(true);
  // The double negation already exists from the earlier call, yet x comes back, so the hook takes
  // precedence over a stored term.
  EXPECT_EQ(f.m.make_not(nx), x);
  // Only a lower bound is checked, so the test does not fix how often the hook is consulted.
  EXPECT_GT(s.calls, 0);
}

}  // namespace
}  // namespace zolv
