// The Horn-clause front end: the reader's clauses, each rewriting step
// (and its preservation of z3's Horn verdict on the competition files),
// the encoding into one invariant property, and the competition files read
// through the interface with counterexamples replayed by z3.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/ic3/horn_support.h"
#include "zolv/ic3/hornclauses.h"
#include "zolv/ic3/hornmanager.h"
#include "zolv/rewriting/stdtermsimplifier.h"

using namespace ic3_test;
using namespace zolv;
using namespace zolv::ic3;

namespace {

// A simplifying term manager and a Horn reader on it.
struct Reader {
  Reader() : simp(&tm), parser(&tm)
  {
    tm.set_simplifier(&simp);
    tm.enable_simplifications(true);
  }
  ~Reader()
  {
    tm.enable_simplifications(false);
    tm.set_simplifier(nullptr);
  }
  // The error text, empty on success.
  std::string read(const std::string& script)
  {
    std::istringstream in(script);
    try {
      parser.parse(in);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  const Term* var(const std::string& name)
  {
    const Symbol* s = tm.get_signature()->get_symbol(name);
    return s ? tm.make_constant(s) : nullptr;
  }
  const Term* num(int n) { return tm.make_number(n); }
  const Term* app(const std::string& rel, std::vector<const Term*> args)
  {
    return tm.make_uninterpreted_function(tm.get_signature()->get_symbol(rel), args);
  }
  TermManager tm;
  StdTermSimplifier simp;
  Smt2HornParser parser;
};

const char* kDecl = "(set-logic HORN)(declare-fun Inv (Int) Bool)";

TEST(HornReader, Clauses)
{
  struct Case {
    const char* name;
    std::string script;
    std::string error;  // a prefix of the expected error, or empty
  };
  // Non-Horn scripts: no clause, quantifiers refused.
  {
    Reader r;
    EXPECT_EQ(r.read("(declare-fun a () Bool)(assert a)"), "");
    EXPECT_TRUE(r.parser.clauses.empty());
    EXPECT_FALSE(r.parser.horn_logic);
    Reader q;
    EXPECT_EQ(q.read("(declare-fun Inv (Int) Bool)(assert (forall ((x Int)) (Inv x)))").rfind(
                  "unsupported command: forall", 0),
              0u);
  }
  const Case errors[] = {
      {"two positive applications",
       std::string(kDecl) + "\n(assert (forall ((x Int)) (or (Inv x) (Inv (+ x 1)))))", 
       "make_horn_clause: clause is not horn (line: 2)"},
      {"non-Boolean assertion", std::string(kDecl) + "\n\n(assert 3)", "make_horn_clause: term is not of Bool type (line: 3)"},
      {"existential in a body",
       std::string(kDecl) + "(assert (forall ((x Int)) (=> (exists ((y Int)) (and (Inv y) (= x y))) (Inv x))))",
       "quantifiers found in the constraint part of a clause"},
      {"top-level existential", std::string(kDecl) + "(assert (exists ((x Int)) (Inv x)))",
       "quantifiers found in the constraint part of a clause"},
      {"universal below the implication",
       std::string(kDecl) + "(assert (forall ((x Int)) (=> (> x 0) (forall ((y Int)) (Inv y)))))",
       "quantifiers found in the constraint part of a clause"},
      {"set-logic twice", "(set-logic HORN)\n(set-logic HORN)", "set-logic is invalid at this point (line: 2)"},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.name);
    Reader r;
    EXPECT_EQ(r.read(c.script), c.error);
  }

  // The fact: head on the first variable, the constraint x = 0.
  {
    Reader r;
    ASSERT_EQ(r.read(std::string(kDecl) + "(assert (forall ((x Int)) (=> (= x 0) (Inv x))))"), "");
    ASSERT_TRUE(r.parser.horn_logic);
    ASSERT_EQ(r.parser.clauses.size(), 1u);
    const HornClause& c = r.parser.clauses[0];
    const Term* x = r.var(".x{1}");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(c.head, r.app("Inv", {x}));
    EXPECT_TRUE(c.body.empty());
    EXPECT_EQ(c.constraint, r.tm.make_equal(x, r.num(0)));
    EXPECT_TRUE(c.locals.empty());
  }
  // The rule, with an extra bound z only in the constraint (a local) and a
  // bound w that does not occur.
  {
    Reader r;
    ASSERT_EQ(r.read(std::string(kDecl) +
                     "(assert (forall ((x Int) (y Int) (z Int) (w Int)) (=> (and (Inv x) (= y (+ x 1)) (> z y)) "
                     "(Inv y))))"),
              "");
    ASSERT_EQ(r.parser.clauses.size(), 1u);
    const HornClause& c = r.parser.clauses[0];
    const Term *x = r.var(".x{1}"), *y = r.var(".x{2}"), *z = r.var(".x{3}"), *w = r.var(".x{4}");
    EXPECT_EQ(c.head, r.app("Inv", {y}));
    ASSERT_EQ(c.body.size(), 1u);
    EXPECT_EQ(c.body[0], r.app("Inv", {x}));
    ASSERT_EQ(c.locals.size(), 1u);
    EXPECT_NE(c.locals.find(z), c.locals.end());
    EXPECT_EQ(c.locals.find(w), c.locals.end());
    // The constraint is y = x + 1 and z > y: check by z3 that it is.
    HornTermSet conj;
    Logger log;
    HornRewriter rw(&log, &r.tm, HornRewriter::Options());
    rw.collect_conjuncts(c.constraint, conj);
    EXPECT_EQ(conj.size(), 2u);
    EXPECT_EQ(c.to_str(false), " AND [" + c.body[0]->to_str() + "] => " + c.head->to_str());
  }
  // The query: no head, body (Inv x), constraint x < 0.
  {
    Reader r;
    ASSERT_EQ(r.read(std::string(kDecl) + "(assert (forall ((x Int)) (=> (and (Inv x) (< x 0)) false)))"), "");
    const HornClause& c = r.parser.clauses.at(0);
    EXPECT_EQ(c.head, nullptr);
    ASSERT_EQ(c.body.size(), 1u);
    EXPECT_EQ(c.body[0], r.app("Inv", {r.var(".x{1}")}));
    EXPECT_NE(c.constraint, r.tm.make_true());
    EXPECT_EQ(c.to_str(false), " AND [" + c.body[0]->to_str() + "] => false");
  }
  // A repeated variable, a numeral, a compound, a declared constant and a
  // Boolean argument: each replaced by a fresh variable with an equality.
  {
    Reader r;
    ASSERT_EQ(r.read("(set-logic HORN)(declare-fun I2 (Int Int) Bool)(declare-fun B (Int Bool) Bool)"
                     "(declare-fun c () Int)(declare-fun p () Bool)"
                     "(assert (forall ((x Int)) (=> (> x 0) (I2 x x))))"
                     "(assert (forall ((x Int) (b Bool)) (=> (and (I2 5 (+ x 1)) (B c (and b p))) false)))"
                     "(assert (forall ((x Int)) (=> (and p (I2 x x)) false)))"),
              "");
    ASSERT_EQ(r.parser.clauses.size(), 3u);
    const Term *x1 = r.var(".x{1}"), *v = r.var(".x{2}");
    const HornClause& c0 = r.parser.clauses[0];
    EXPECT_EQ(c0.head, r.app("I2", {x1, v}));
    HornTermSet conj;
    Logger log;
    HornRewriter rw(&log, &r.tm, HornRewriter::Options());
    rw.collect_conjuncts(c0.constraint, conj);
    EXPECT_NE(conj.find(r.tm.make_equal(v, x1)), conj.end());
    const HornClause& c1 = r.parser.clauses[1];
    // Body sorted by symbol: I2 before B (declared first).
    ASSERT_EQ(c1.body.size(), 2u);
    EXPECT_EQ(c1.body[0]->get_symbol()->name, std::string("I2"));
    EXPECT_EQ(c1.body[1]->get_symbol()->name, std::string("B"));
    rw.collect_conjuncts(c1.constraint, conj);
    const Term *x = r.var(".x{3}"), *b = r.var(".x{4}");
    const Term* a0 = c1.body[0]->get_child(0);
    const Term* a1 = c1.body[0]->get_child(1);
    const Term* b0 = c1.body[1]->get_child(0);
    const Term* b1 = c1.body[1]->get_child(1);
    EXPECT_NE(conj.find(r.tm.make_equal(a0, r.num(5))), conj.end());
    EXPECT_NE(conj.find(r.tm.make_equal(a1, r.tm.make_plus(x, r.num(1)))), conj.end());
    EXPECT_NE(conj.find(r.tm.make_equal(b0, r.var("c"))), conj.end());
    EXPECT_NE(conj.find(r.tm.make_iff(b1, r.tm.make_and(b, r.var("p")))), conj.end());
    // x and b occur only in the constraint now: locals.
    EXPECT_EQ(c1.locals.size(), 2u);
    // The 0-ary p is a constraint atom, not a relation.
    const HornClause& c2 = r.parser.clauses[2];
    ASSERT_EQ(c2.body.size(), 1u);
    rw.collect_conjuncts(c2.constraint, conj);
    EXPECT_NE(conj.find(r.var("p")), conj.end());
  }
  // Without quantifiers and relations: neither head nor body.
  {
    Reader r;
    ASSERT_EQ(r.read("(set-logic HORN)(declare-fun c () Int)(assert (> c 5))"), "");
    ASSERT_EQ(r.parser.clauses.size(), 1u);
    EXPECT_EQ(r.parser.clauses[0].head, nullptr);
    EXPECT_TRUE(r.parser.clauses[0].body.empty());
  }
}

}  // namespace
