// The SMT-LIB 1.2 reader on small benchmarks: sections, sorts, constants,
// let and flet, and the exact message and line of malformed input.
#include "zolv/parser/smtlib1parser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace zolv;

namespace {

// Runs short benchmark texts through the parser and checks either the term that comes back or the
// text of the exception. Each Reader owns one term manager and a parser bound to it, so the
// symbols a read declares can afterwards be looked up with var. Expected terms are built through
// that same manager and compared by pointer, which works because equal terms are shared there. A
// term from one Reader must not be compared with a term from another.
struct Reader {
  TermManager m;
  SmtLib1Parser p{&m};
  const Term* read(const std::string& text)
  {
    std::istringstream in(text);
    return p.parse(in);
  }
  const Term* var(const char* name) { return m.make_constant(m.get_signature()->get_symbol(name)); }
};

// Every text gets its own Reader, so a declaration in one row cannot change the outcome of the
// next. Input that parses returns a marker string, which then shows up as a mismatch against the
// expected message.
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

TEST(SmtLib1Parser, MalformedInputNamesItsLine)
{
  struct Row {
    const char* text;
    const char* message;
  } rows[] = {
      {"(benchmark b :formula true\n:formula false)", "only one :formula section can be present (line: 2)"},
      {"(benchmark b :status maybe)", "unrecognized status: maybe (line: 1)"},
      {"(benchmark b\n:extrasorts (Int))", "a sort with name `Int' is already present (line: 2)"},
      {"(benchmark b :extrasorts (U))", "a sort with name `U' is already present (line: 1)"},
      {"(benchmark b :formula 1)", "formula must be a predicate (term: 1) (line: 1)"},
      {"(benchmark b :extrafuns ((x Int)) :assumption x)", "assumptions must be predicates (term: x) (line: 1)"},
      {"(benchmark b\n:formula (= x 1)\n:extrafuns ((x Int)))", "unknown symbol: x (line: 2)"},
      {"(bench b :formula true)", "syntax error (line: 1)"},
      {"(benchmark b :formula (= bv5 bv5))", "syntax error (line: 1)"},
      {"(benchmark b :extrafuns ((x Foo)))", "unknown sort: Foo (line: 1)"},
      {"(benchmark b :extrafuns ((x Int[3])))", "only BitVec sort can have a width (line: 1)"},
      {"(benchmark b :extrafuns ((x BitVec[3:4])))", "only Array sort can have [w1:w2] widths (line: 1)"},
      {"(benchmark b :source 12)", "syntax error (line: 1)"},
      {"(benchmark b :formula (and true", "syntax error (line: 1)"},
      {"(benchmark b :formula (- 1))", "ERROR: - takes at least 2 arguments (1 given) (line: 1)"},
      {"(benchmark b :formula (implies true))", "ERROR: => takes at least 2 arguments (1 given) (line: 1)"},
      {"(benchmark b :formula (let (?x 1) (= ?y 1)))", "unknown symbol: ?y (line: 1)"},
  };
  for (const Row& r : rows) EXPECT_EQ(error_of(r.text), r.message) << r.text;
}

TEST(SmtLib1Parser, SectionsSortsAndTerms)
{
  Reader r;
  // A benchmark without a :formula or :assumption gives true. The status is read as a number: 2
  // after sat here, 1 after unsat below.
  EXPECT_EQ(r.read("(benchmark b :logic QF_UF :status sat)"), r.m.make_true());
  EXPECT_EQ(r.p.get_status(), 2);
  EXPECT_EQ(r.p.get_logic(), "QF_UF");
  const Term* t = r.read(
      "(benchmark b :logic QF_BV[32] :status unsat :source { any \\} text }\n"
      ":extrapreds ((p) (q)) :extrafuns ((v BitVec[8]) (f BitVec[8] BitVec[8]))\n"
      ":formula (and p (= v bv5[8]))\n:assumption q\n:assumption (= (f v) bvhexFF)\n"
      ":notes \"a \\\" b\")\n; trailing comment");
  EXPECT_EQ(r.p.get_logic(), "QF_BV[32]");
  EXPECT_EQ(r.p.get_status(), 1);
  TermManager& m = r.m;
  const Term* v = r.var("v");
  const Symbol* f = m.get_signature()->get_symbol("f");
  // The formula comes first and each assumption is joined on the right, in the order written. The
  // hexadecimal constant takes its width from its digits: FF is two digits of four bits, so 255
  // with width 8.
  const Term* expected =
      m.make_and(m.make_and(m.make_and(r.var("p"), m.make_equal(v, m.make_bv_number(5, 8))), r.var("q")),
                 m.make_equal(m.make_uninterpreted_function(f, {v}), m.make_bv_number(255, 8)));
  EXPECT_EQ(t, expected);

  Reader a;
  // A bare Array depends on the logic: under QF_AX it maps Index to Element, while the benchmark
  // below, which names no logic, gets Int to Int. Explicit widths win over both, so Array[32:8]
  // has 32-bit indices and 8-bit elements.
  a.read("(benchmark b :logic QF_AX :extrafuns ((x Array) (i Index) (y Array[32:8]) (z Array)))");
  const Signature* s = a.m.get_signature();
  EXPECT_EQ(s->get_symbol("x")->get_output_type(),
            a.m.get_array_type(a.m.get_simple_type("Index", true), a.m.get_simple_type("Element", true)));
  EXPECT_EQ(s->get_symbol("y")->get_output_type(), a.m.get_array_type(a.m.get_bv_type(32), a.m.get_bv_type(8)));
  Reader i;
  i.read("(benchmark b :extrafuns ((x Array)))");
  EXPECT_EQ(i.m.get_signature()->get_symbol("x")->get_output_type(),
            i.m.get_array_type(i.m.get_int_type(), i.m.get_int_type()));

  Reader c;
  const Term* bits = c.read(
      "(benchmark b :extrafuns ((w BitVec[4]) (x Int)) :formula (and (= w bvbin0101) (= (extract[3:0] w) w)"
      " (= x (~ 5)) (if_then_else (= x 1) true (= x 2)) (let (?y x) (= ?y 3)) (flet ($f (= x 4)) $f)"
      " (= (bvadd bit1 bit0) bit1) # ))");
  TermManager& n = c.m;
  const Term *w = c.var("w"), *x = c.var("x");
  // The operands of the long and are folded to the left, two at a time, so e1 to e3 must grow in
  // the order of the text. The lone # before the last parentheses adds no conjunct.
  const Term* e1 = n.make_and(n.make_equal(w, n.make_bv_number(5, 4)), n.make_equal(n.make_bv_extract(3, 0, w), w));
  const Term* e2 = n.make_and(e1, n.make_equal(x, n.make_number(-5)));
  // A Boolean if_then_else becomes two clauses, (not c or then) and (c or else), with c being x =
  // 1 here.
  const Term* ite = n.make_and(n.make_or(n.make_not(n.make_equal(x, n.make_number(1))), n.make_true()),
                               n.make_or(n.make_equal(x, n.make_number(1)), n.make_equal(x, n.make_number(2))));
  const Term* e3 = n.make_and(n.make_and(n.make_and(e2, ite), n.make_equal(x, n.make_number(3))),
                              n.make_equal(x, n.make_number(4)));
  const Term* one = n.make_bv_number(1, 1);
  EXPECT_EQ(bits, n.make_and(e3, n.make_equal(n.make_bv_add(one, n.make_bv_number(0, 1)), one)));
}

}  // namespace
