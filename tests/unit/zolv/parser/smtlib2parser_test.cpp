// The SMT-LIB 2 reader on small scripts: what each command does, the terms
// the handlers build (compared with terms made directly through the term
// manager), and the exact message and line of every malformed input.
#include "zolv/parser/smtlib2parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

using namespace zolv;

namespace {

// Drives the parser with whole scripts and compares the returned term, the declared sorts or the
// exception text with values built directly through the term manager. A Reader keeps one manager
// and one parser for its lifetime: declarations and names survive from one read to the next, while
// the returned formula covers only the assertions of that read. Tests that need isolation
// therefore create a new Reader for each script, and tests that share one rely on earlier
// declarations. Terms and types are compared by pointer, so both sides must come from the same
// manager.
struct Reader {
  TermManager m;
  SmtLib2Parser p{&m, true};
  const Term* read(const std::string& text)
  {
    std::istringstream in(text);
    return p.parse(in);
  }
  const Term* var(const char* name) { return m.make_constant(m.get_signature()->get_symbol(name)); }
};

// The rows reuse names such as x, f and a with different sorts, so each text needs a Reader with
// no earlier declarations.
std::string error_of(const std::string& text)
{
  Reader r;
  try {
    r.read(text);
  } catch (const Exception& e) {
    return e.get_msg();
  }
  return "<no error>";
}

TEST(SmtLib2Parser, MalformedInputNamesItsLine)
{
  struct Row {
    const char* text;
    const char* message;
  } rows[] = {
      {"(push 1)", "unsupported command: push (line: 1)"},
      {"(declare-fun v () Int)\n(assert v)", "can't assert a term that is not a Boolean formula: v (line: 2)"},
      {"(declare-fun p () Bool)(assert p)\n(define-fun f () Bool 5)\n(assert f)",
       "can't assert a term that is not a Boolean formula: 5 (line: 3)"},
      {"(pop 1)", "unsupported command: pop (line: 1)"},
      {"\n(declare-datatype D ((c)))", "unsupported command: declare-datatype (line: 2)"},
      {"(declare-const x Foo)", "unknown sort: Foo (line: 1)"},
      {"(declare-const x)", "syntax error, unexpected ')', expecting SYMBOL or '(' (line: 1)"},
      {"(get-foo :x 1 (a b))", "unsupported command: get-foo (line: 1)"},
      {"(set-logic QF_UF)\n(set-logic QF_UF)", "set-logic is invalid at this point (line: 2)"},
      {"(set-logic)", "syntax error, unexpected ')', expecting SYMBOL (line: 1)"},
      {"(assert)", "syntax error, unexpected ')' (line: 1)"},
      {"(set-option :x)", "syntax error, unexpected ')', expecting RATCONSTANT or NUMERAL or STRING or SYMBOL (line: 1)"},
      {"(check-sat-assumptions ())", "syntax error, unexpected ')' (line: 1)"},
      {"(declare-fun x () Foo)", "unknown sort: Foo (line: 1)"},
      {"(declare-fun f (Int Foo) Int)", "unknown sort: Foo (line: 1)"},
      {"(define-fun f ((a Foo)) Bool true)", "unknown sort: Foo (line: 1)"},
      {"(declare-fun x () (_ BitVec 8 9))", "Unknown indexed sort BitVec 8 9 (line: 1)"},
      {"(declare-fun x () (_ Foo 1))", "Unknown indexed sort Foo 1 (line: 1)"},
      {"(declare-sort L 1)\n(declare-fun x () L)", "wrong number of parameters for sort L (line: 2)"},
      {"(define-sort P (X Y) (Array X Y))\n(declare-fun x () (P Int))", "wrong number of parameters for sort P (line: 2)"},
      {"(declare-fun x () (Array Int))", "wrong number of parameters for sort Array (line: 1)"},
      {"(declare-fun x () (Int Int))", "sort Int is not parametric (line: 1)"},
      {"(declare-fun a () Bool)(declare-fun b () Bool)(assert (! a :named n))\n(assert (! b :named n))",
       "name `n' already used (line: 2)"},
      {"(assert y)", "unknown symbol: y (line: 1)"},
      {"(declare-fun f (Int) Int)\n(assert (= f 1))", "symbol `f' has non-zero arity (line: 2)"},
      {"(assert (+ 1))", "ERROR: + takes at least 2 arguments (1 given) (line: 1)"},
      {"(assert (not true false))", "ERROR: not takes exactly 1 arguments (2 given) (line: 1)"},
      {"(declare-fun x () Int)\n(assert (= (/ 2 x) 1))", "division between two non-constant arguments unsupported (line: 2)"},
      {"(declare-fun x () Real)\n\n(assert (= (/ x 0) 1.0))", "division by zero (line: 3)"},
      {"(assert (= (/ 1 0) 1))", "division by zero (line: 1)"},
      {"(declare-fun a () (Array Int Int))(assert (= a ((as const (Array Int Int)) 0)))", "<no error>"},
      {"(assert ((as const (Array Int Int)) 0))",
       "can't assert a term that is not a Boolean formula: (`const_int_int` _) (line: 1)"},
      {"(declare-fun a () (Array Int Int))\n(assert (= a (const 0)))",
       "unqualified const identifier, please use (as const sort) (line: 2)"},
      {"(assert (distinct 1))", "unknown symbol: distinct (line: 1)"},
      {"(assert (forall ((x Int)) (= x x)))", "unsupported command: forall (line: 1)"},
      {"(assert (exists ((x Int)) (= x x)))", "unsupported command: exists (line: 1)"},
      {"(declare-fun x () (_ BitVec 4))\n(assert (= ((_ repeat -1) x) x))",
       "syntax error, unexpected SYMBOL, expecting NUMERAL (line: 2)"},
      {"(declare-fun x () (_ BitVec 4))\n(assert (= (bvredor 1) x))",
       "type error. term 1 is not a bit-vector (line: 2)"},
      {"(declare-fun x () (_ BitVec 4))\n(assert (= ((_ extract 3) x) x))",
       "ERROR: extract takes exactly 2 index arguments (1 given) (line: 2)"},
      {"(assert (let ((x 1) (x 2)) (= x 1)))", "symbol `x' already defined (line: 1)"},
      {"(declare-fun c () Int)(assert (let ((c 1)) (= c 1)))", "symbol `c' already defined (line: 1)"},
      {"(assert (! true", "syntax error, unexpected $end, expecting KEYWORD (line: 1)"},
      {"(assert (and true\n\n", "syntax error, unexpected $end (line: 3)"},
      {"(assert \"abc", "syntax error, unexpected $end (line: 1)"},
  };
  for (const Row& r : rows) EXPECT_EQ(error_of(r.text), r.message) << r.text;
}

TEST(SmtLib2Parser, CollectsFormulas)
{
  Reader r;
  // With nothing asserted, the result is true rather than null, also when the input holds only
  // comments.
  EXPECT_EQ(r.read(""), r.m.make_true());
  EXPECT_EQ(r.read("; only a comment\n; and another"), r.m.make_true());
  const Term* p = r.read("(set-logic QF_UF)(declare-fun p () Bool)(assert p)");
  EXPECT_EQ(p, r.var("p"));
  EXPECT_EQ(r.p.get_logic(), "QF_UF");
  // Ignored commands leave the formulas as they are.
  const Term* q = r.read(
      "(declare-fun q () Bool)(check-sat)(get-model)(set-option :produce-models true)(set-info :status sat)"
      "(assert q)(reset-assertions)(get-value (q p))(get-info :name)(set-option :seed 3)(set-option :x 1.5)"
      "(set-option :y \"s\")(get-assertions)(get-unsat-core)(get-proof)(get-assignment)(get-interpolant ())"
      "(check-allsat ())(get-unsat-assumptions)(check-allsat (q))");
  EXPECT_EQ(q, r.var("q"));
  // Stray tokens between commands are skipped; declarations persist.
  const Term* both = r.read("foo ) (assert p) 12 (assert q)");
  // A single assertion is returned as it is, as the reads above show. With two, the conjunction
  // starts from true and adds each assertion on the right, so the expected term has to be built in
  // that shape.
  EXPECT_EQ(both, r.m.make_and(r.m.make_and(r.m.make_true(), r.var("p")), r.var("q")));
  // A comment on the last line without a newline is a comment.
  EXPECT_EQ(r.read("(assert p)\n; (assert false)"), r.var("p"));
}

TEST(SmtLib2Parser, ExitLeavesTheStreamBehindIt)
{
  TermManager m;
  SmtLib2Parser p(&m, false);
  std::FILE* tmp = std::tmpfile();
  ASSERT_NE(tmp, nullptr);
  const char* text = "(declare-fun p () Bool)(assert p)(exit) (assert false)";
  std::fputs(text, tmp);
  std::rewind(tmp);
  std::string all;
  // The character is held in an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(tmp)) != EOF;) all.push_back(static_cast<char>(c));
  std::fclose(tmp);
  std::istringstream in(all);
  const Term* t = p.parse(in);
  EXPECT_EQ(t, m.make_constant(m.get_signature()->get_symbol("p")));
  // The parser has to stop right after the closing parenthesis of (exit): the blank that follows
  // must still be in the stream. Stream-buffer iterators keep whitespace, which formatted reading
  // would skip. The extra parentheses around the first argument stop the line from being parsed as
  // a function declaration.
  std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(rest, " (assert false)");
}

TEST(SmtLib2Parser, SortsAndTemplates)
{
  Reader r;
  r.read("(declare-sort L 1)(declare-fun x () (L Int))(define-sort P (X Y) (Array X Y))(declare-fun a () (P Int Real))"
         "(declare-fun f () (_ FloatingPoint 8 24))(declare-fun g () Float32)(declare-fun h () Float64)"
         "(declare-sort U 0)(declare-fun u () U)(define-sort B () (_ BitVec 3))(declare-fun b () B)"
         "(declare-const c (Array B U))(declare-const k Real)");
  const Signature* s = r.m.get_signature();
  EXPECT_EQ(s->get_symbol("a")->get_output_type(), r.m.get_array_type(r.m.get_int_type(), r.m.get_real_type()));
  // SMT-LIB counts the hidden bit in the significand width, while get_fp_type takes the width
  // without it. So (_ FloatingPoint 8 24) is compared with 8 and 23, the same type as Float32, and
  // Float64 with 11 and 52.
  EXPECT_EQ(s->get_symbol("f")->get_output_type(), r.m.get_fp_type(8, 23));
  EXPECT_EQ(s->get_symbol("g")->get_output_type(), r.m.get_fp_type(8, 23));
  EXPECT_EQ(s->get_symbol("h")->get_output_type(), r.m.get_fp_type(11, 52));
  EXPECT_EQ(s->get_symbol("u")->get_output_type(), r.m.get_simple_type("U", true));
  EXPECT_EQ(s->get_symbol("b")->get_output_type(), r.m.get_bv_type(3));
  EXPECT_EQ(s->get_symbol("c")->get_output_type(),
            r.m.get_array_type(r.m.get_bv_type(3), r.m.get_simple_type("U", true)));
  EXPECT_EQ(s->get_symbol("k")->get_output_type(), r.m.get_real_type());
  // A declared sort with parameters has no built-in type to map to. (L Int) becomes a compound
  // type whose component 0 is the sort L itself, with the arguments from component 1 onwards.
  const DataType* lt = s->get_symbol("x")->get_output_type();
  EXPECT_FALSE(lt->is_simple());
  EXPECT_EQ(lt->get_component(0), r.m.get_simple_type("L", true));
  EXPECT_EQ(lt->get_component(1), r.m.get_int_type());
}

// A sort parameter is local to its definition: one spelled like a declared
// sort hides that sort in the body and leaves it declared after; a
// parameter new to the script is gone after; one given twice is refused.
TEST(SmtLib2Parser, SortParametersAreLocal)
{
  Reader r;
  // In the body of A, X is the parameter, so (A Real) gives an array from Real to Int. The later
  // declaration of v shows that X means the declared sort again, and (B X) passes that sort as an
  // argument.
  r.read("(declare-sort X 0)(declare-fun u () X)(define-sort A (X) (Array X Int))(declare-fun v () X)"
         "(declare-fun m () (A Real))(define-sort B (Y) (Array Int Y))(declare-fun n () (B X))");
  const Signature* s = r.m.get_signature();
  const DataType* x = r.m.get_simple_type("X", true);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(s->get_symbol("u")->get_output_type(), x);
  EXPECT_EQ(s->get_symbol("v")->get_output_type(), x);
  EXPECT_EQ(s->get_symbol("m")->get_output_type(), r.m.get_array_type(r.m.get_real_type(), r.m.get_int_type()));
  EXPECT_EQ(s->get_symbol("n")->get_output_type(), r.m.get_array_type(r.m.get_int_type(), x));
  // The lookup gives null for a sort that is not there, so this shows that the parameter Y left no
  // type behind in the manager.
  EXPECT_EQ(r.m.get_simple_type("Y", true), nullptr);
  EXPECT_EQ(error_of("(declare-fun w () Y)"), "unknown sort: Y (line: 1)");
  const struct {
    const char* text;
    const char* error;
  } rows[] = {
      {"(define-sort P (X X) (Array X X))", "sort parameter X given twice (line: 1)"},
      {"(declare-sort X 0)\n(define-sort P (Z X Z) (Array X Z))", "sort parameter Z given twice (line: 2)"},
  };
  for (const auto& row : rows) EXPECT_EQ(error_of(row.text), row.error) << row.text;
  Reader t;
  // A refused definition must clean up as well: after the exception, the manager holds no sort X.
  EXPECT_THROW(t.read("(define-sort P (X X) (Array X X))"), Exception);
  EXPECT_EQ(t.m.get_simple_type("X", true), nullptr);
}

// A declared sort spelled like a parameter's place (|1|, |2|) is a sort
// like any other: instantiating a definition or a parametric declaration
// leaves it in place.
TEST(SmtLib2Parser, SortsNamedLikeParameterPlacesStay)
{
  Reader r;
  // Only the formal parameters may be replaced. (P Int) turns X into Int and keeps the declared
  // |1| as element sort. Q does not use its X, and its body names |2| although it also has a
  // second parameter, so a mix-up of places would give Real as the index sort. R ignores its
  // parameter and yields |1| itself.
  r.read("(declare-sort |1| 0)(declare-sort |2| 0)(define-sort P (X) (Array X |1|))(declare-fun a () (P Int))"
         "(define-sort Q (X Y) (Array |2| Y))(declare-fun b () (Q Int Real))(declare-sort L 2)"
         "(declare-fun c () (L |2| Int))(define-sort R (X) |1|)(declare-fun d () (R Bool))");
  const Signature* s = r.m.get_signature();
  // The bars only quote the name, so the sort |1| is looked up as 1.
  const DataType* one = r.m.get_simple_type("1", true);
  const DataType* two = r.m.get_simple_type("2", true);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(s->get_symbol("a")->get_output_type(), r.m.get_array_type(r.m.get_int_type(), one));
  EXPECT_EQ(s->get_symbol("b")->get_output_type(), r.m.get_array_type(two, r.m.get_real_type()));
  const DataType* lt = s->get_symbol("c")->get_output_type();
  ASSERT_FALSE(lt->is_simple());
  // L was declared with two parameters, so its arguments sit in components 1 and 2.
  EXPECT_EQ(lt->get_component(1), two);
  EXPECT_EQ(lt->get_component(2), r.m.get_int_type());
  EXPECT_EQ(s->get_symbol("d")->get_output_type(), one);
}

TEST(SmtLib2Parser, TermsThroughTheHandlers)
{
  Reader r;
  TermManager& m = r.m;
  // All rows below run on this one Reader and use these declarations. Names that rows add, such as
  // inc, k and ps, also stay, so a new row must not define one of them again.
  r.read("(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun s () Bool)(declare-fun a () Int)"
         "(declare-fun b () Int)(declare-fun c () Int)(declare-fun |x y| () Bool)(declare-fun |x\\|y| () Bool)"
         "(declare-fun v () (_ BitVec 8))");
  const Term *p = r.var("p"), *q = r.var("q"), *s = r.var("s"), *a = r.var("a"), *b = r.var("b"), *c = r.var("c");
  const Term* v = r.var("v");
  auto ne = [&](const Term* x, const Term* y) { return m.make_not(m.make_equal(x, y)); };
  // Several operators are rewritten when they are read. A strict a < b becomes not (b <= a), and
  // chains of < and = join neighbouring pairs, while distinct compares every pair: ab, ac, bc. The
  // bindings of one let take effect together: with x = a and y = b outside, the inner let swaps
  // them, so (<= x y) means b <= a. The row with :named has two assertions, hence the leading
  // true.
  struct Row {
    const char* text;
    const Term* expected;
  } rows[] = {
      {"(assert (distinct a b c))", m.make_and(m.make_and(ne(a, b), ne(a, c)), ne(b, c))},
      {"(assert (= p q s))", m.make_and(m.make_iff(p, q), m.make_iff(q, s))},
      {"(assert (ite p q s))", m.make_and(m.make_or(m.make_not(p), q), m.make_or(p, s))},
      {"(assert (= a (ite p b c)))", m.make_equal(a, m.make_term_ite(p, b, c))},
      {"(assert (=> p q s))", m.make_or(m.make_not(p), m.make_or(m.make_not(q), s))},
      {"(assert (xor p q s))", m.make_not(m.make_iff(m.make_not(m.make_iff(p, q)), s))},
      {"(assert (< a b c))", m.make_and(m.make_not(m.make_leq(b, a)), m.make_not(m.make_leq(c, b)))},
      {"(assert (and p))", p},
      {"(assert (= (- 5) a))", m.make_equal(m.make_number(-5), a)},
      {"(assert (= (- a) b))", m.make_equal(m.make_times(m.make_number(-1), a), b)},
      {"(assert (= (/ 1 3) a))", m.make_equal(m.make_number(QNumber(1, 3)), a)},
      {"(assert |x y|)", r.var("x y")},
      {"(assert |x\\|y|)", r.var("x|y")},
      {"(assert (= v #b00000101))", m.make_equal(v, m.make_bv_number(5, 8))},
      {"(assert (= v #xFF))", m.make_equal(v, m.make_bv_number(255, 8))},
      {"(assert (= v (_ bv7 8)))", m.make_equal(v, m.make_bv_number(7, 8))},
      {"(assert (bvugt v #x01))", m.make_bv_ult(m.make_bv_number(1, 8), v)},
      {"(assert (= ((_ extract 7 0) v) v))", m.make_equal(m.make_bv_extract(7, 0, v), v)},
      {"(assert (= ((_ repeat 1) v) v))", m.make_equal(v, v)},
      {"(assert (let ((x a) (y b)) (let ((x y) (y x)) (<= x y))))", m.make_leq(b, a)},
      {"(define-fun inc ((x Int)) Int (+ x 1))(assert (= (inc a) b))",
       m.make_equal(m.make_plus(a, m.make_number(1)), b)},
      {"(define-fun k () Bool (and p q))(assert k)", m.make_and(p, q)},
      {"(assert (! (and p s) :named ps))(assert ps)", m.make_and(m.make_and(m.make_true(), m.make_and(p, s)),
                                                                m.make_and(p, s))},
  };
  for (const Row& row : rows) EXPECT_EQ(r.read(row.text), row.expected) << row.text;
}

// Which binding a name means, and when a binding is refused: shadowing by
// an inner let, sibling lets, a let closed inside a right side, duplicate
// names in one let or one parameter list, and `:named` names against let
// names. Each script asserts one formula over Int constants a and b; the
// answer is (<= a b), (<= b a) or an error.
TEST(SmtLib2Parser, ScopesOfNames)
{
  enum Answer { AB, BA, ERROR };
  struct Row {
    const char* text;
    Answer answer;
    const char* error;
  };
  // A right side is read in the scope outside its own let: with x = a outside, (let ((y x) (x b))
  // ...) binds y to a and x to b, so (<= y x) is a <= b. An inner let ends at its parenthesis,
  // which is why the first row compares b with the outer a. A let may hide another let or a
  // parameter, but not a :named name or a defined function.
  const Row rows[] = {
      {"(assert (let ((x a)) (<= (let ((x b)) x) x)))", BA, ""},
      {"(assert (<= (let ((x a)) x) (let ((x b)) x)))", AB, ""},
      {"(assert (let ((x (let ((x a)) x)) (y b)) (<= x y)))", AB, ""},
      {"(assert (let ((y a) (x (let ((x b)) x)) (x a)) (<= x y)))", ERROR, "symbol `x' already defined (line: 1)"},
      {"(assert (let ((x a)) (let ((y x) (x b)) (<= y x))))", AB, ""},
      {"(assert (let ((x a)) (let ((y b)) (let ((x y) (y x)) (<= x y)))))", BA, ""},
      {"(define-fun f ((x Int)) Int x)(assert (let ((x a)) (<= x (f b))))", AB, ""},
      {"(define-fun f ((x Int) (x Int)) Int x)", ERROR, "symbol `x' already defined (line: 1)"},
      {"(define-fun f ((x Int)) Int (let ((x b)) x))(assert (<= (f a) a))", BA, ""},
      {"(assert (<= (let ((n b)) n) a))(assert (! (<= a b) :named n))(assert n)", AB, ""},
      {"(assert (! (<= a b) :named n))(assert (let ((n a)) n))", ERROR, "symbol `n' already defined (line: 1)"},
      {"(define-fun x () Int a)(assert (let ((x b)) (<= x a)))", ERROR, "symbol `x' already defined (line: 1)"},
  };
  for (const Row& row : rows) {
    // The rows define f and name n in different ways, and those names outlive a read, so each row
    // gets a new parser.
    Reader r;
    std::string text = std::string("(declare-fun a () Int)(declare-fun b () Int)") + row.text;
    std::istringstream in(text);
    std::string error = "<no error>";
    const Term* last = nullptr;
    try {
      const std::vector<const Term*>& f = r.p.parse_list(in);
      // Some scripts assert more than once, and the last assertion is the one that shows what the
      // name means. In the row that first binds n in a let, the first assertion is b <= a, but the
      // final (assert n) gives a <= b. If nothing is asserted, last stays null and the comparison
      // below fails.
      if (!f.empty()) last = f.back();
    } catch (const Exception& e) {
      error = e.get_msg();
    }
    if (row.answer == ERROR) {
      // Rows that expect an error are decided by the message alone and skip the comparison of
      // formulas.
      EXPECT_EQ(error, row.error) << row.text;
      continue;
    }
    const Term* a = r.var("a");
    const Term* b = r.var("b");
    EXPECT_EQ(error, "<no error>") << row.text;
    EXPECT_EQ(last, row.answer == AB ? r.m.make_leq(a, b) : r.m.make_leq(b, a)) << row.text;
  }
}

TEST(SmtLib2Parser, AnnotationsAndNames)
{
  TermManager m;
  SmtLib2Parser p(&m, true);
  std::istringstream in(
      "(declare-fun x () Bool)(declare-fun f (Int) Bool)(assert (! x :pattern ((f 1)) :named n :weight 3))"
      "(assert (! x :named n))(assert (! (f 1) :x (_ bv 1 2) :y () :z let))");
  p.parse(in);
  const Term* x = m.make_constant(m.get_signature()->get_symbol("x"));
  const auto* a = p.get_annotations(x);
  ASSERT_NE(a, nullptr);
  // Attributes collect on the term over all its annotations, in the order read, with their values
  // kept as text. So x carries :named n twice. Naming the same term n again is accepted, whereas
  // giving n to a different term is refused, as the malformed input rows show.
  SmtLib2Parser::Attributes expected = {{":pattern", "((f 1))"}, {":named", "n"}, {":weight", "3"}, {":named", "n"}};
  EXPECT_EQ(*a, expected);
  std::vector<const Term*> terms;
  p.get_annotated_terms(terms);
  // Each annotated term is listed once, in the order of its first annotation, so x comes before (f
  // 1) although it was annotated twice.
  ASSERT_EQ(terms.size(), 2u);
  EXPECT_EQ(terms[0], x);
  SmtLib2Parser::Attributes fx = {{":x", "(_ bv 1 2)"}, {":y", "()"}, {":z", "let"}};
  EXPECT_EQ(*p.get_annotations(terms[1]), fx);

  std::istringstream in2("(declare-fun y () Bool)(assert (! y :named m))");
  // The list of names carries over from the earlier read, so n is still first and m follows. The
  // double use of n gives only one entry.
  auto named = p.parse_named(in2);
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0].name, "n");
  EXPECT_EQ(named[0].term, x);
  EXPECT_EQ(named[1].name, "m");

  // Without keep_named the names are still usable, but not listed.
  SmtLib2Parser q(&m, false);
  std::istringstream in3("(assert (! x :named k))(assert k)");
  EXPECT_TRUE(q.parse_named(in3).empty());
}

TEST(SmtLib2Parser, StringsKeepEscapedQuotes)
{
  // Overriding the handler is how the test sees the value, since set-info adds nothing to the
  // formula. The text is copied into a string during the call, so the check does not rely on the
  // pointer staying valid after parse returns.
  struct Info : SmtLib2Parser {
    using SmtLib2Parser::SmtLib2Parser;
    std::string last;
    void set_info(const char*, const char* v) override { last = v; }
  };
  TermManager m;
  Info p(&m, false);
  std::istringstream in("(set-info :source \"a \\\" b\")");
  p.parse(in);
  // The enclosing quotes and the backslash are gone, and the escaped quote stays as a plain
  // character.
  EXPECT_EQ(p.last, "a \" b");
}

// Deep and long inputs: the parser's stack grows on the heap, nothing recurses.
TEST(SmtLib2Parser, DeepAndLongInputs)
{
  const int n = 100000;
  std::string deep = "(declare-fun v () (_ BitVec 8))(assert (= v ";
  // The nesting is in the right operand, so the parser holds all 100000 open applications before
  // the first closing parenthesis arrives.
  for (int i = 0; i < n; ++i) deep += "(bvadd v ";
  deep += "v";
  deep += std::string(n, ')');
  deep += "))";
  Reader r;
  const Term* t = r.read(deep);
  EXPECT_NE(t, nullptr);

  std::string lets = "(declare-fun a () Int)(assert (= a ";
  // x0 is bound to a, x1 to x0, and so on up to x99999. Every name therefore stands for a, and the
  // whole script reduces to a = a however long the chain is.
  for (int i = 0; i < n; ++i) lets += "(let ((x" + std::to_string(i) + " " + (i ? "x" + std::to_string(i - 1) : "a") + ")) ";
  lets += "x" + std::to_string(n - 1) + std::string(n, ')') + "))";
  Reader r2;
  const Term* l = r2.read(lets);
  EXPECT_EQ(l, r2.m.make_equal(r2.var("a"), r2.var("a")));

  // Sorts nested as deep: built, shared, and written out in full in a
  // type error.
  std::string nest;
  for (int i = 0; i < n; ++i) nest += "(Array Int ";
  nest += "Int" + std::string(n, ')');
  Reader r3;
  // The nested sort is written out twice on purpose: a and b can only be equated if both texts
  // lead to the same type.
  std::string decls = "(declare-fun a () " + nest + ")(declare-fun b () " + nest + ")";
  const Term* e = r3.read(decls + "(assert (= a b))");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e, r3.m.make_equal(r3.var("a"), r3.var("b")));
  std::string msg = error_of(decls + "(assert (= a 1))");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. On
  // failure, only the first 100 characters of the very long message are printed.
  EXPECT_EQ(msg.rfind("type error. term 1 has type Int, but <Array, Int, <Array, Int, ", 0), 0u) << msg.substr(0, 100);
  // Each level adds the 13 characters of "<Array, Int, " and a closing bracket, so the full text
  // is well over 1200000 characters. A shortened type would fall below this bound.
  EXPECT_GT(msg.size(), std::size_t(n) * 12);
}

}  // namespace
