// The SMT-LIB printers: exact texts of both versions, names, literals,
// refusals, and the flags restored when an error passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "zolv/terms/smtlibprinter.h"

namespace zolv {
namespace {

// Labels in the printed text are built from a term's id, so expected strings are assembled from
// the live terms instead of fixed numbers.
std::string id(const Term* t) { return std::to_string(t->id); }

// gtest builds a new fixture object for each test, so symbols and ids start afresh every time. The
// members are initialized in declaration order and each one uses m, directly or through an earlier
// member, so m must stay first and f must follow leq and p.
struct Printers : ::testing::Test {
  TermManager m;
  const Term* x = m.make_constant(m.make_symbol("x", m.get_int_type()));
  const Term* p = m.make_constant(m.make_symbol("p", m.get_bool_type()));
  const Term* leq = m.make_leq(x, m.make_number(3));
  const Term* f = m.make_and(leq, p);
  // The lambdas in these tests often name their printer parameter p, which hides the member p.
  // This accessor still reaches the constant from inside them.
  const Term* p_term() const { return p; }

  // The printer comes in by reference and outlives the call, so its flags, chosen names and
  // definitions carry over to the next call on it. Tests of leftover state rely on that. The
  // stream is new each time, so the result holds the text of one call alone.
  template <class P, class Fn>
  std::string text(P& printer, Fn fn)
  {
    std::ostringstream out;
    fn(printer, out);
    return out.str();
  }
  // Builds a new printer on every call, so no definition or spelling from an earlier call can
  // affect the text. The manager is shared, so every symbol the test has made so far still counts
  // when names are chosen.
  std::string v2(const Term* t, bool defines = true, Configuration::Printer* s = nullptr)
  {
    SmtLib2TermPrinter pr(&m, s, "", "", defines, nullptr);
    std::ostringstream out;
    pr.print_formula(out, t);
    return out.str();
  }
  std::string v1(const Term* t, Configuration::Printer* s = nullptr)
  {
    SmtLib1TermPrinter pr(&m, s, "", "");
    std::ostringstream out;
    pr.print_formula(out, t);
    return out.str();
  }
  // Gives the text of the refusal, or "no error" when printing succeeds, so a missing refusal
  // shows up as a plain string mismatch. An exception of another type is not caught and fails the
  // test.
  std::string v1_error(const Term* t)
  {
    try {
      v1(t);
    } catch (const TermPrinter::error& e) {
      return e.what();
    }
    return "no error";
  }
};

TEST_F(Printers, WholeProblemsInBothVersions)
{
  // A whole problem labels every compound node, even one used once such as leq, and a child's
  // label is bound before its parent uses it. The constants x and p are written bare.
  std::string L = id(leq), A = id(f);
  SmtLib1TermPrinter p1(&m, nullptr, "QF_LIA", "unknown");
  // Version 1 nests one flet per labelled formula. The "))" before the last line closes the two of
  // them, and the final ")" closes the benchmark.
  EXPECT_EQ(text(p1, [&](auto& pr, auto& o) { pr.print_formula(o, f); }),
            "(benchmark unnamed\n:status unknown\n:logic QF_LIA\n:source { printed by Zolvane }\n"
            ":extrafuns ((x Int))\n:extrapreds ((p))\n\n:formula\n(flet ($def_" + L + " (<= x 3))\n(flet ($def_" + A +
                " (and $def_" + L + " p))\n\n$def_" + A + "\n))\n)\n");
  SmtLib2TermPrinter p2(&m, nullptr, "QF_LIA", "unknown", true, nullptr);
  EXPECT_EQ(text(p2, [&](auto& pr, auto& o) { pr.print_formula(o, f); }),
            "(set-logic QF_LIA)\n(set-info :status unknown)\n(set-info :source |printed by Zolvane|)\n"
            "(declare-fun x () Int)\n(declare-fun p () Bool)\n(define-fun .def_" + L + " () Bool (<= x 3))\n"
            "(define-fun .def_" + A + " () Bool (and .def_" + L + " p))\n(assert .def_" + A + ")\n");
  SmtLib2TermPrinter p3(&m, nullptr, "QF_LIA", "unknown", false, nullptr);
  std::string let = text(p3, [&](auto& pr, auto& o) { pr.print_formula(o, f); });
  // The comparison starts at the assertion because the header and declarations were already
  // covered by the define-fun case. The last three parentheses close the inner let, the outer let
  // and the assert.
  EXPECT_EQ(let.substr(let.find("(assert")), "(assert (let ((.def_" + L + " (<= x 3)))\n(let ((.def_" + A +
                                                 " (and .def_" + L + " p)))\n.def_" + A + ")))\n");
  // A constant alone: no definitions, no let.
  EXPECT_EQ(v2(p, false), "(set-info :source |printed by Zolvane|)\n(declare-fun p () Bool)\n(assert p)\n");
  EXPECT_EQ(v2(p, true), "(set-info :source |printed by Zolvane|)\n(declare-fun p () Bool)\n(assert p)\n");
}

// One printer serves all the version 2 calls here, although it was given a logic: single terms and
// atoms come out without a header, and a later whole problem has it again.
TEST_F(Printers, TermsAloneAndAtoms)
{
  std::string L = id(leq);
  SmtLib2TermPrinter pr(&m, nullptr, "QF_LIA", "", true, nullptr);
  // The last argument chooses the layout: false puts the binding and the body on one line with a
  // space between them, true breaks the line there. The root gets a label in both cases.
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_term(o, leq, false); }), "(let ((.def_" + L + " (<= x 3))) .def_" + L + ")\n");
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_term(o, leq, true); }), "(let ((.def_" + L + " (<= x 3)))\n.def_" + L + ")\n");
  // The flags are back: a whole problem again.
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_formula(o, p_term()); }).substr(0, 11), "(set-logic ");

  const Symbol* g = m.make_symbol("g", m.get_function_type({m.get_int_type()}, m.get_int_type()));
  const Symbol* h = m.make_symbol("h", m.get_function_type({m.get_int_type(), m.get_int_type()}, m.get_int_type()));
  // gx is used twice under hgg and therefore gets a let binding, while the root is written out in
  // place. Printed by itself, gx is the root and needs no binding.
  const Term* gx = m.make_uninterpreted_function(g, {x});
  const Term* hgg = m.make_uninterpreted_function(h, {gx, gx});
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, hgg); }),
            "(let ((.def_" + id(gx) + " (g x)))\n(h .def_" + id(gx) + " .def_" + id(gx) + "))");
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, gx); }), "(g x)");
  SmtLib1TermPrinter p1(&m, nullptr, "", "");
  // A term label starts with "?" in version 1, where a formula label starts with "$", and the let
  // binding has a single pair of parentheses.
  EXPECT_EQ(text(p1, [&](auto& p, auto& o) { p.print_atom(o, hgg); }),
            "(let (?def_" + id(gx) + " (g x))\n(h ?def_" + id(gx) + " ?def_" + id(gx) + "))");
}

TEST_F(Printers, AnnotatedScriptsAndTracer)
{
  const Term* y = m.make_constant(m.make_symbol("y", m.get_int_type()));
  const Term* init = m.make_leq(x, y);
  const Term* trans = m.make_and(init, m.make_leq(y, x));
  // Maps a term to its list of key and value pairs, which are printed in the order given. The
  // printer receives the map's address, so the map has to stay alive while it prints.
  SmtLib2TermPrinter::TermAnnotations ann;
  ann[init] = {{"init", "true"}};
  ann[trans] = {{"trans", "true"}, {"b", "2"}};
  // An unannotated constant is printed bare, but an annotated one needs a definition of its own to
  // carry the "!" wrapper, as the check on p below shows.
  ann[p] = {{"named", "q"}};
  SmtLib2TermPrinter pr(&m, nullptr, "", "", true, &ann);
  // Inside the lambda p is the printer, so the fixture's constant is reached through this.
  std::string s = text(pr, [&](auto& p, auto& o) { p.print_terms(o, {init, trans, this->p}); });
  EXPECT_NE(s.find("(define-fun .def_" + id(init) + " () Bool (! (<= x y) :init true))\n"), std::string::npos) << s;
  EXPECT_NE(s.find("(define-fun .def_" + id(trans) + " () Bool (! (and .def_" + id(init) + " .def_" +
                   id(m.make_leq(y, x)) + ") :trans true :b 2))\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("(define-fun .def_" + id(p) + " () Bool (! p :named q))\n"), std::string::npos) << s;
  // The last 14 characters are exactly "(assert true)" and the newline: print_terms defines the
  // terms but asserts none of them.
  EXPECT_EQ(s.substr(s.size() - 14), "(assert true)\n");

  // Two assertions sharing (<= x y): defined once with define-fun, in each
  // assertion with let.
  const Term* a1 = m.make_and(init, p);
  const Term* a2 = m.make_or(init, p);
  // The printer remembers across calls what it has defined, so the second assertion refers to the
  // label of (<= x y) without repeating the definition. With a new printer for each call it would
  // be printed twice.
  SmtLib2TermPrinter defs(&m, nullptr, "", "", true, nullptr);
  std::string d = text(defs, [&](auto& pr, auto& o) {
    pr.apitracer_print_term(o, a1, "");
    pr.apitracer_print_term(o, a2, "");
  });
  std::string I = id(init);
  EXPECT_EQ(d, "(define-fun .def_" + I + " () Bool (<= x y))\n(define-fun .def_" + id(a1) + " () Bool (and .def_" + I +
                   " p))\n(assert .def_" + id(a1) + ")\n(define-fun .def_" + id(a2) + " () Bool (or .def_" + I +
                   " p))\n(assert .def_" + id(a2) + ")\n");
  // A let binding ends with its assertion, so nothing may be remembered between calls here, and
  // the second text binds the same label again. The annotation goes around the whole let, not
  // around the term inside it.
  SmtLib2TermPrinter lets(&m, nullptr, "", "", false, nullptr);
  std::string l = text(lets, [&](auto& pr, auto& o) {
    pr.apitracer_print_term(o, init, ":interpolation-group .g1");
    pr.apitracer_print_term(o, init, "");
  });
  EXPECT_EQ(l, "(assert (! (let ((.def_" + I + " (<= x y)))\n.def_" + I + ") :interpolation-group .g1))\n"
               "(assert (let ((.def_" + I + " (<= x y)))\n.def_" + I + "))\n");
}

TEST_F(Printers, ArithmeticIndexedOperatorsAndLabels)
{
  const Term* r = m.make_constant(m.make_symbol("r", m.get_real_type()));
  const Term* i = m.make_constant(m.make_symbol("i", m.get_int_type()));
  SmtLib2TermPrinter pr(&m, nullptr, "", "", true, nullptr);
  // SMT-LIB addition takes operands of one sort, so the integer operand of a real sum is wrapped
  // in to_real. With two integers no conversion appears.
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_plus(r, i)); }), "(+ r (to_real i))");
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_plus(x, i)); }), "(+ x i)");
  // Constants at real positions are real literals, which a reader of a
  // real-only logic takes (it refuses to_real).
  for (auto [n, lit] : {std::pair<long, const char*>{2, "(+ r 2.0)"}, {-4, "(+ r (- 4.0))"}, {0, "(+ r 0.0)"}})
    EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_plus(r, m.make_number(QNumber(n)))); }), lit);
  // In a fraction at a real position both parts are written as decimals, and the minus goes
  // outside the division.
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_leq(r, m.make_number(QNumber(-7L, 2L)))); }),
            "(<= r (- (/ 7.0 2.0)))");
  const Term* ri = m.make_plus(r, i);
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_term(o, ri, false); }),
            "(let ((.def_" + id(ri) + " (+ r (to_real i)))) .def_" + id(ri) + ")\n");
  // The floor has an integer result, so the sum stays an integer sum. The conversion is placed
  // once, around the whole sum, where it meets the real r. Nodes used once are nested directly,
  // without labels.
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_leq(m.make_plus(m.make_floor(r), i), r)); }),
            "(<= (to_real (+ (to_int r) i)) r)");
  const Term* a = m.make_constant(m.make_symbol("a", m.get_int_type()));
  const Term* b = m.make_constant(m.make_symbol("b", m.get_int_type()));
  // Two integers are congruent modulo 3 exactly when 3 divides their difference: for 7 and 1 the
  // difference is 6, so the atom holds.
  const Term* c = m.make_int_modular_congruence(QNumber(3L), a, b);
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, c); }), "((_ divisible 3) (- a b))");
  SmtLib1TermPrinter p1(&m, nullptr, "", "");
  EXPECT_EQ(text(p1, [&](auto& p, auto& o) { p.print_atom(o, c); }), "(divisible[3] (- a b))");
  // The congruence in a whole problem passes its arguments as a difference too.
  EXPECT_NE(v2(c).find("((_ divisible 3) (- a b))"), std::string::npos);

  const Term* bv = m.make_constant(m.make_symbol("v", m.get_bv_type(8)));
  // The bounds are the high bit and then the low bit, both included, so 7 and 4 select the upper
  // four bits of v.
  const Term* ex = m.make_bv_extract(7, 4, bv);
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, ex); }), "((_ extract 7 4) v)");
  EXPECT_EQ(text(p1, [&](auto& p, auto& o) { p.print_atom(o, ex); }), "(extract[7:4] v)");
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_bv_zero_extend(3, bv)); }), "((_ zero_extend 3) v)");
  EXPECT_EQ(text(p1, [&](auto& p, auto& o) { p.print_atom(o, m.make_bv_rotate_left(2, bv)); }), "(rotate_left[2] v)");
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_int_to_bv(8, x)); }), "((_ to_bv 8) x)");
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_int_from_ubv(bv)); }), "(ubv_to_int v)");
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_bv_lshl(bv, bv)); }), "(bvshl v v)");
  // The manager's significand width leaves out the hidden bit, while SMT-LIB counts it. Widths of
  // 8 and 23 are therefore printed as 8 and 24 in the conversions below.
  const Term* fp = m.make_constant(m.make_symbol("d", m.get_fp_type(11, 52)));
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_fp_cast(8, 23, m.make_fprounding_zero(), fp)); }),
            "((_ to_fp 8 24) RTZ d)");
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_fp_to_bv(16, m.make_fprounding_even(), fp)); }),
            "((_ fp.to_sbv 16) RNE d)");
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_fp_from_ubv(8, 23, m.make_fprounding_even(), bv)); }),
            "((_ to_fp_unsigned 8 24) RNE v)");
  const DataType* arr = m.get_array_type(m.get_int_type(), m.get_int_type());
  EXPECT_EQ(text(pr, [&](auto& p, auto& o) { p.print_atom(o, m.make_array_const(arr, x)); }),
            "((as const (Array Int Int)) x)");
  // Version 1 prints the constant array without its sort, whereas version 2 has to name the sort
  // in the "as" form.
  EXPECT_EQ(text(p1, [&](auto& p, auto& o) { p.print_atom(o, m.make_array_const(arr, x)); }), "(const x)");

  // A label that is a symbol's name gets "_" until it is free.
  const Term* next = m.make_plus(a, b);
  // The clashing symbols must exist before the term is made and printed, so its id is predicted as
  // one past the newest. The ASSERT_EQ below stops the test if that guess is wrong. With both
  // ".def_n" and ".def_n_" taken, the label ends in two underscores.
  std::uint64_t n = next->id + 1;
  m.make_symbol(".def_" + std::to_string(n), m.get_int_type());
  m.make_symbol(".def_" + std::to_string(n) + "_", m.get_int_type());
  const Term* t = m.make_plus(next, a);
  ASSERT_EQ(t->id, n);
  EXPECT_NE(v2(m.make_leq(t, a)).find("(define-fun .def_" + std::to_string(n) + "__ () Int"), std::string::npos);
}

TEST_F(Printers, UserNamesInBothVersions)
{
  struct Case {
    const char* name;
    const char* v2;
    const char* v1;
  };
  // Version 2 puts bars around a name that cannot stand bare, but gives a theory symbol a trailing
  // "_", since |and| and and are the same symbol there. Version 1 has no bars: a refused character
  // becomes _h, its code and _, so a space (32) turns "a b" into a_h32_b. A name starting with a
  // digit or a replaced character first gets a "_", as in _1x. The -23 is byte 0xE9 as a signed
  // char, 233 - 256.
  const Case cases[] = {{"x", "x", "x"},           {"1x", "|1x|", "_1x"},       {"a b", "|a b|", "a_h32_b"},
                        {"x!1", "x!1", "x_h33_1"}, {"a|b", "|a\\|b|", "a_h124_b"}, {"|x", "|\\|x|", "__h124_x"},
                        {"let", "|let|", "let_"},  {"_", "|_|", "_"},           {"!", "|!|", "__h33_"},
                        {"NUMERAL", "|NUMERAL|", "NUMERAL"}, {"assert", "|assert|", "assert"},
                        {"x\xe9", "|x\xe9|", "x_h-23_"},
                        // Read as a numeral, or as a theory symbol, when bare.
                        {"-1", "|-1|", "__h45_1"},  {"+2", "|+2|", "__h43_2"},  {"-.5", "|-.5|", "__h45_.5"},
                        {"-x", "-x", "__h45_x"},    {"and", "and_", "and_"},    {"true", "true_", "true_"},
                        {"+", "+_", "__h43_"},      {"<=", "<=_", "__h60__h61_"}, {"select", "select_", "select_"},
                        {"bvadd", "bvadd_", "bvadd_"}, {"fp.add", "fp.add_", "fp.add"}, {"=>", "=>_", "__h61__h62_"},
                        // Operators and constants one reader knows, and the
                        // literals the 1.2 scanner takes before names.
                        {"nand", "nand_", "nand_"}, {"bvredor", "bvredor_", "bvredor_"},
                        {"fp.isSignMinus", "fp.isSignMinus_", "fp.isSignMinus"}, {"~", "~_", "__h126_"},
                        {"if_then_else", "if_then_else", "if_then_else_"}, {"iff", "iff_", "iff_"},
                        {"IsInt", "IsInt", "IsInt_"}, {"bit0", "bit0", "bit0_"}, {"flet", "flet", "flet_"},
                        {"bv5", "bv5", "bv5_"}, {"bvbin01", "bvbin01", "bvbin01_"}, {"bvhex1f", "bvhex1f", "bvhex1f_"},
                        {"bv", "bv", "bv"}, {"bvbin", "bvbin", "bvbin"}, {"bv5x", "bv5x", "bv5x"},
                        {"bvhex1g", "bvhex1g", "bvhex1g"}, {"RNE", "RNE_", "RNE"}, {"const", "const_", "const"}};
  for (const Case& c : cases) {
    // Each case has its own manager. In a shared one, a symbol from another row could already hold
    // the expected spelling and push this one on by another underscore.
    TermManager mm;
    const Symbol* s = mm.make_symbol(c.name, mm.get_int_type());
    SmtLib2TermPrinter p2(&mm, nullptr, "", "", true, nullptr);
    SmtLib1TermPrinter p1(&mm, nullptr, "", "");
    EXPECT_EQ(p2.to_smtlib(s), c.v2) << c.name;
    EXPECT_EQ(p1.to_smtlib(s), c.v1) << c.name;
  }
  // Version 1 mangling merges names: the later one moves on.
  const Term* ab = m.make_constant(m.make_symbol("a b", m.get_int_type()));
  const Term* ah = m.make_constant(m.make_symbol("a_h32_b", m.get_int_type()));
  std::string s = v1(m.make_leq(ab, ah));
  // "a b" would become a_h32_b, but a declared symbol has that very name and keeps it. The mangled
  // one gives way even though it was made and printed first.
  EXPECT_NE(s.find(":extrafuns ((a_h32_b_ Int))\n:extrafuns ((a_h32_b Int))\n"), std::string::npos) << s;
  EXPECT_NE(s.find("(<= a_h32_b_ a_h32_b)"), std::string::npos) << s;
  // A theory name moves on past the user names it would meet.
  {
    TermManager mm;
    const Symbol* a = mm.make_symbol("and", mm.get_bool_type());
    const Symbol* a1 = mm.make_symbol("and_", mm.get_bool_type());
    const Symbol* a2 = mm.make_symbol("and__", mm.get_bool_type());
    SmtLib2TermPrinter p2(&mm, nullptr, "", "", true, nullptr);
    // Both and_ and and__ are skipped although this printer has not spelled them yet, so the
    // search covers the manager's symbols and not just the names already handed out. Asking again
    // afterwards must give the same answer, or a declaration and its uses would differ.
    EXPECT_EQ(p2.to_smtlib(a), "and___");
    EXPECT_EQ(p2.to_smtlib(a1), "and_");
    EXPECT_EQ(p2.to_smtlib(a2), "and__");
    EXPECT_EQ(p2.to_smtlib(a), "and___") << "kept";
  }
  // Two manglings that meet, neither a declared name.
  const Term* u1 = m.make_constant(m.make_symbol("u v_h32_w", m.get_int_type()));
  const Term* u2 = m.make_constant(m.make_symbol("u_h32_v w", m.get_int_type()));
  s = v1(m.make_leq(u1, u2));
  // Both names mangle to u_h32_v_h32_w. No declared symbol owns that spelling, so the first one
  // printed takes it and the second gets the underscore.
  EXPECT_NE(s.find("(<= u_h32_v_h32_w u_h32_v_h32_w_)"), std::string::npos) << s;
}

TEST_F(Printers, SortsAndDeclarations)
{
  // Uninterpreted sorts are printed under numbered names, not their own: S appears as U0 and T as
  // U1, so g from T and Real to S reads (U1 Real) U0.
  const DataType* S = m.get_simple_type("S", false);
  const DataType* T = m.get_simple_type("T", false);
  const Symbol* g = m.make_symbol("g", m.get_function_type({T, m.get_real_type()}, S));
  const Symbol* q = m.make_symbol("q", m.get_function_type({m.get_int_type(), m.get_int_type()}, m.get_bool_type()));
  const Term* t = m.make_constant(m.make_symbol("t", T));
  const Term* s = m.make_constant(m.make_symbol("s", S));
  const Term* f2 = m.make_and(m.make_equal(m.make_uninterpreted_function(g, {t, m.make_number(QNumber(1L, 2L))}), s),
                              m.make_uninterpreted_function(q, {x, x}));
  std::string a = v2(f2);
  EXPECT_NE(a.find("(declare-sort U0 0)\n(declare-sort U1 0)\n"), std::string::npos);
  EXPECT_NE(a.find("(declare-fun g (U1 Real) U0)\n"), std::string::npos) << a;
  EXPECT_NE(a.find("(declare-fun q (Int Int) Bool)\n"), std::string::npos) << a;
  EXPECT_NE(a.find("(g t (/ 1.0 2.0))"), std::string::npos) << a;
  std::string b = v1(f2);
  EXPECT_NE(b.find(":extrasorts (U0)\n:extrasorts (U1)\n"), std::string::npos) << b;
  // Version 1 lists the result sort last, after the arguments. A predicate goes under :extrapreds
  // with its argument sorts alone.
  EXPECT_NE(b.find(":extrafuns ((g U1 Real U0))\n"), std::string::npos) << b;
  EXPECT_NE(b.find(":extrapreds ((q Int Int ))\n"), std::string::npos) << b;
  const Symbol* h = m.make_symbol("h", m.get_function_type({m.get_int_type()}, m.get_real_type()));
  EXPECT_NE(v1(m.make_leq(m.make_uninterpreted_function(h, {x}), m.make_number(QNumber(-3L, 4L)))).find(":extrafuns ((h Int Real))\n"),
            std::string::npos);
  // Negative rationals.
  SmtLib2TermPrinter p2(&m, nullptr, "", "", true, nullptr);
  SmtLib1TermPrinter p1(&m, nullptr, "", "");
  // to_smtlib changes its argument to the absolute value, so each call gets a variable of its own.
  // Reusing q1 for the second printer would print 3/4 without the sign.
  QNumber q1(-3L, 4L), q2(-3L, 4L), q3(7L), q4(-7L);
  EXPECT_EQ(p2.to_smtlib(q1), "(- (/ 3 4))");
  EXPECT_EQ(p1.to_smtlib(q2), "(~ (/ 3 4))");
  EXPECT_EQ(p2.to_smtlib(q3), "7");
  EXPECT_EQ(p2.to_smtlib(q4), "(- 7)");
  EXPECT_EQ(q4, QNumber(7L)) << "the argument is made non-negative";
  const DataType* bvarr = m.get_array_type(m.get_bv_type(32), m.get_bv_type(8));
  EXPECT_EQ(p2.to_smtlib(bvarr), "(Array (_ BitVec 32) (_ BitVec 8))");
  // For bit-vector arrays version 1 gives the index width and then the element width. An array
  // from Int to Int is plain "Array".
  EXPECT_EQ(p1.to_smtlib(bvarr), "Array[32:8]");
  EXPECT_EQ(p1.to_smtlib(m.get_array_type(m.get_int_type(), m.get_int_type())), "Array");
  EXPECT_EQ(p2.to_smtlib(m.get_fp_type(11, 52)), "(_ FloatingPoint 11 53)");
}

TEST_F(Printers, Literals)
{
  Configuration::Printer dec, bin, hex, fp0, fp2;
  bin.bv_number_format = 1;
  hex.bv_number_format = 2;
  fp0.fp_number_format = 0;
  fp2.fp_number_format = 2;
  const Symbol* five = m.make_bv_number(5, 8)->symbol;
  const Symbol* ten6 = m.make_bv_number(10, 6)->symbol;
  struct Bv {
    Configuration::Printer* s;
    const char* five;
    const char* ten6;
  };
  // A hexadecimal digit stands for four bits, so hex output needs a width divisible by four. The
  // 8-bit five becomes #x05, but the 6-bit ten falls back to binary, #b001010.
  for (const Bv& c : {Bv{nullptr, "(_ bv5 8)", "(_ bv10 6)"}, Bv{&dec, "(_ bv5 8)", "(_ bv10 6)"},
                      Bv{&bin, "#b00000101", "#b001010"}, Bv{&hex, "#x05", "#b001010"}}) {
    SmtLib2TermPrinter pr(&m, c.s, "", "", true, nullptr);
    EXPECT_EQ(pr.to_smtlib(five), c.five);
    EXPECT_EQ(pr.to_smtlib(ten6), c.ten6);
  }
  SmtLib1TermPrinter p1(&m, nullptr, "", "");
  EXPECT_EQ(p1.to_smtlib(five), "bv5[8]");
  // Builds 2^64 + 3, which does not fit in a 64-bit word. At width 65 the digits are a one, 62
  // zeros and "11".
  QNumber big = QNumber(1L);
  for (int i = 0; i < 64; ++i) big *= 2L;
  big += 3L;
  SmtLib2TermPrinter pb(&m, &bin, "", "", true, nullptr);
  EXPECT_EQ(pb.to_smtlib(m.make_bv_number(big, 65)->symbol), "#b1" + std::string(62, '0') + "11");
  SmtLib2TermPrinter ph(&m, &hex, "", "", true, nullptr);
  // The value needs three hex digits and the width asks for four, so a leading zero is added.
  EXPECT_EQ(ph.to_smtlib(m.make_bv_number(QNumber(0xABCL), 16)->symbol), "#x0abc");

  // binary32 -1.5 = 0xBFC00000, +oo = 0x7F800000, 2.0 = 0x40000000.
  const Symbol* m15 = m.make_fp_bits_number(QNumber(3217031168L), 8, 23)->symbol;
  const Symbol* inf = m.make_fp_plus_inf(8, 23)->symbol;
  const Symbol* two = m.make_fp_bits_number(QNumber(0x40000000L), 8, 23)->symbol;
  const Symbol* negzero = m.make_fp_bits_number(QNumber(0x80000000L), 8, 23)->symbol;
  const Symbol* tiny = m.make_fp_bits_number(QNumber(1L), 11, 52)->symbol;
  struct Fp {
    Configuration::Printer* s;
    const char* m15;
    const char* two;
  };
  // No settings and default settings differ for floats: a null pointer gives the bit-pattern form,
  // like format 0, while an untouched Printer gives the fp triple. For -1.5 the triple is sign 1,
  // biased exponent 127 and a fraction whose top bit is one half. Infinity keeps its own name
  // under every setting.
  for (const Fp& c : {Fp{nullptr, "((_ to_fp 8 24) (_ bv3217031168 32))", "((_ to_fp 8 24) (_ bv1073741824 32))"},
                      Fp{&fp0, "((_ to_fp 8 24) (_ bv3217031168 32))", "((_ to_fp 8 24) (_ bv1073741824 32))"},
                      Fp{&dec, "(fp #b1 #b01111111 #b10000000000000000000000)",
                         "(fp #b0 #b10000000 #b00000000000000000000000)"},
                      Fp{&fp2, "((_ to_fp 8 24) RTZ (- 1.5))", "((_ to_fp 8 24) RTZ 2.0)"}}) {
    SmtLib2TermPrinter pr(&m, c.s, "", "", true, nullptr);
    EXPECT_EQ(pr.to_smtlib(m15), c.m15);
    EXPECT_EQ(pr.to_smtlib(two), c.two);
    EXPECT_EQ(pr.to_smtlib(inf), "(_ +oo 8 24)");
  }
  SmtLib2TermPrinter pd(&m, &fp2, "", "", true, nullptr);
  EXPECT_EQ(pd.to_smtlib(negzero), "(_ -zero 8 24)");
  // The smallest binary64 subnormal, exactly: 2^-1074 has 751 significant digits.
  std::string t = pd.to_smtlib(tiny);
  EXPECT_EQ(t.substr(0, 35), "((_ to_fp 11 53) RTZ 0.000000000000");
  // 2^-1074 equals 5^1074 / 10^1074, so the exact decimal has 1074 places after the point. An even
  // power of five from 5^4 on ends in 625, which the next check looks for.
  EXPECT_EQ(t.size(), std::string("((_ to_fp 11 53) RTZ 0.)").size() + 1074);
  EXPECT_EQ(t.substr(t.size() - 4), "625)");
}

TEST_F(Printers, VersionOneRefusals)
{
  const Term* d = m.make_constant(m.make_symbol("d", m.get_fp_type(8, 23)));
  EXPECT_EQ(v1_error(m.make_fp_isnan(m.make_fp_add(m.make_fprounding_even(), d, d))),
            "type <FP, 8:23, > unsupported in SMT-LIB v1");
  SmtLib1TermPrinter p1(&m, nullptr, "", "");
  // This checks that the call throws at all. The try block below compares the message and would
  // pass silently if nothing were thrown.
  EXPECT_THROW(p1.to_smtlib(m.make_fp_add_symbol(8, 23)), TermPrinter::error);
  try {
    p1.to_smtlib(m.make_fp_add_symbol(8, 23));
  } catch (const TermPrinter::error& e) {
    EXPECT_STREQ(e.what(), "can't print interpreted symbol `fpadd_8_23` in SMT-LIB format");
  }
  // No floating-point constant is involved here, so the refusal names the literal itself instead
  // of the type, as the first case does.
  EXPECT_EQ(v1_error(m.make_fp_isnan(m.make_fp_nan(8, 23))),
            "can't print interpreted symbol 4286578689_8_23 in SMT-LIB format");
  // Cleared before the function type with a Bool argument is made, as the refusal under test is
  // the printer's.
  m.forbid_bool_function_args = false;
  const Symbol* g = m.make_symbol("g", m.get_function_type({m.get_bool_type()}, m.get_int_type()));
  EXPECT_EQ(v1_error(m.make_leq(m.make_uninterpreted_function(g, {p}), x)),
            "SMT-LIB v1 format doesn't have an explicit Bool type");
  const Term* ar = m.make_constant(m.make_symbol("ar", m.get_array_type(m.get_real_type(), m.get_int_type())));
  EXPECT_EQ(v1_error(m.make_leq(m.make_array_read(ar, m.make_number(QNumber(1L, 2L))), x)),
            "unsupported index type for Array: Real");
  // Int elements are accepted with an Int index but not with a bit-vector index, so the element
  // check depends on the index sort.
  const Term* ae = m.make_constant(m.make_symbol("ae", m.get_array_type(m.get_bv_type(4), m.get_int_type())));
  EXPECT_EQ(v1_error(m.make_leq(m.make_array_read(ae, m.make_bv_number(1, 4)), x)),
            "unsupported element type for Array: Int");
  const Term* rm = m.make_constant(m.make_symbol("rm", m.get_fprounding_type()));
  EXPECT_EQ(v1_error(m.make_equal(rm, rm)), "type FPRounding unsupported in SMT-LIB v1");
}

TEST_F(Printers, FlagsRestoredWhenAnErrorPasses)
{
  // An interpreted symbol no version can name.
  const Symbol* odd = m.add_interpreted_symbol("odd", m.get_function_type({m.get_int_type()}, m.get_bool_type()),
                                               SymbolTag::UNKNOWN);
  const Term* bad = m.make_and(leq, m.make_uninterpreted_function(odd, {x}));
  SmtLib2TermPrinter pr(&m, nullptr, "L", "", true, nullptr);
  // Receives whatever was written before each throw; its contents are not compared.
  std::ostringstream o;
  // Three entry points fail in turn on the same printer, with no reset in between. Each sets up
  // its own state, such as single-term output, no line breaks or a pending annotation, and the
  // whole problem printed next shows whether any of it stayed behind.
  EXPECT_THROW(pr.print_term(o, bad, false), TermPrinter::error);
  EXPECT_THROW(pr.print_atom(o, bad), TermPrinter::error);
  EXPECT_THROW(pr.apitracer_print_term(o, bad, ":interpolation-group .g2"), TermPrinter::error);
  std::string s = text(pr, [&](auto& p, auto& out) { p.print_formula(out, f); });
  EXPECT_EQ(s.substr(0, 12), "(set-logic L") << "single-term flag back";
  EXPECT_NE(s.find("(assert .def_" + id(f) + ")\n"), std::string::npos) << "no annotation left: " << s;
  EXPECT_NE(s.find("(<= x 3))\n(define-fun"), std::string::npos) << "line breaks back";
  // The let form after a failure with newlines off breaks lines again.
  EXPECT_THROW(pr.print_term(o, bad, false), TermPrinter::error);
  EXPECT_NE(text(pr, [&](auto& p, auto& out) { p.print_term(out, leq, true); }).find(")))\n.def_"), std::string::npos);
  SmtLib1TermPrinter p1(&m, nullptr, "", "");
  const Term* d = m.make_constant(m.make_symbol("d", m.get_fp_type(8, 23)));
  EXPECT_THROW(p1.print_term(o, m.make_fp_isnan(d), false), TermPrinter::error);
  EXPECT_EQ(text(p1, [&](auto& p, auto& out) { p.print_formula(out, p_term()); }).substr(0, 18), "(benchmark unnamed");
}

// t_{k+1} = t_k + t_k: 2^40 paths through 41 nodes, each printed once.
TEST_F(Printers, SharedDagPrintsEachNodeOnce)
{
  // Each round uses the previous sum for both operands, so written out as a tree the last one
  // would have 2^40 leaves.
  const Term* t = x;
  for (int k = 0; k < 40; ++k) t = m.make_plus(t, t);
  const Term* g = m.make_leq(t, x);
  for (bool defines : {true, false}) {
    std::string s = v2(g, defines);
    // Allows 64 characters per node. Text that grows with the number of paths instead of nodes
    // would go far beyond this.
    EXPECT_LT(s.size(), 41u * 64) << s;
    EXPECT_NE(s.find("(+ .def_" + id(t->get_child(0)) + " .def_" + id(t->get_child(0)) + ")"), std::string::npos);
  }
  EXPECT_LT(v1(g).size(), 41u * 64);
  SmtLib2TermPrinter pr(&m, nullptr, "", "", true, nullptr);
  std::string a = text(pr, [&](auto& p, auto& o) { p.print_atom(o, g); });
  EXPECT_LT(a.size(), 41u * 64);
  // The first 39 sums are each used twice and get a binding and a line break. The fortieth is used
  // once, by the comparison, and is written in place, as are x and the root.
  EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 39) << "one definition per shared node";
}

}  // namespace
}  // namespace zolv
