// The equality interpolator on hand-built E-graph proofs with a test
// classifier (A and B by the constants of a term): graph building,
// colouring with cut congruences, factorisation, premises and
// justifications, interpolants, splits at mixed equalities, the error
// texts, the private solver left clean after an error, the checking files;
// then interpolation by equality substitution, its edge cases and a random
// sweep. Interpolants are checked by z3 where installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <map>
#include <iostream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/itp/eqsubstinterpolator.h"
#include "zolv/itp/eufinterpolator.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/theory/interfaceeq.h"
#include "unit/zolv/theory/table_classifier.h"

namespace {

using zolv::Term;
using zolv::TermManager;
using zolv::TheoryLit;
using namespace zolv::euf;
using Itp = zolv::euf::Interpolator;

// Places a term by the constants under it: a constant listed in both a and b is shared, in one of
// them local to that part. Application symbols are not looked at, so f(a) goes where a goes. Atoms
// entered through add_A_atom and add_B_atom go into the inherited status table instead.
class TestClassifier : public zolv_test::TableClassifier {
 public:
  // forced_common is consulted before the constants and overrides them; a test uses it to pass off
  // as shared a term that holds an A-local constant.
  std::set<const Term*> a, b, forced_common;
  // A plain assignment, so the last call for an atom wins. MiddleBRunBetweenARuns uses this to
  // move a disequality from A to B in a copied classifier.
  void add_A_atom(const Term* t) override { status[t] = A_LOCAL; }
  void add_B_atom(const Term* t) override { status[t] = B_LOCAL; }
  int classify(const Term* t, bool) override
  {
    if (forced_common.count(t)) return AB_COMMON;
    // Both flags start true and each uninterpreted constant can only clear them. With a in A and b
    // in B, f(a, b) clears both and is AB_MIXED; a term with no such constant keeps both and is
    // AB_COMMON. A constant entered in neither set also makes its term mixed.
    bool in_a = true, in_b = true;
    std::vector<const Term*> stack{t};
    while (!stack.empty()) {
      const Term* u = stack.back();
      stack.pop_back();
      if (u->get_arity() == 0 && !mgr->is_interpreted(u->get_symbol())) {
        in_a = in_a && a.count(u);
        in_b = in_b && b.count(u);
      }
      for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
    }
    return in_a && in_b ? AB_COMMON : in_a ? A_LOCAL : in_b ? B_LOCAL : AB_MIXED;
  }
  // Has to be set before the first classify, which asks it whether a leaf is interpreted. Copying
  // a classifier copies this pointer too.
  TermManager* mgr = nullptr;
};

// z3's answer on a formula ("" when z3 is not installed).
std::string z3_answer(TermManager& m, const Term* f)
{
  // Static, so the search for the program runs once per process and not once per query.
  static const std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) return "";
  std::ostringstream s;
  zolv::SmtLibTermPrinter p(false, &m, nullptr, "QF_UFLIA", "");
  p.print_formula(s, f);
  // The printer writes the formula after ":formula", closed at the end:
  // asserted, that is an SMT-LIB 2 script.
  std::string text = s.str();
  std::size_t at = text.find(":formula");
  if (at == std::string::npos) return "unprintable";
  text.replace(at, 8, "(assert ");
  text += "\n(check-sat)\n";
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2", "-T:30"}, text);
  if (std::getenv("QORVY_DEBUG_Z3")) std::cerr << text << " => " << (lines.empty() ? "" : lines.back()) << "\n";
  // The verdict is the last output line. A run that prints nothing yields "no answer", which keeps
  // it apart from the empty string that means z3 is absent.
  return lines.empty() ? "no answer" : lines.back();
}

// Whether z3 finds a and b equivalent (true when z3 is absent).
bool z3_equivalent(TermManager& m, const Term* a, const Term* b)
{
  // a and b are equivalent when their negated equivalence has no model. Any other verdict, a
  // timeout for instance, counts as not equivalent.
  std::string r = z3_answer(m, m.make_not(m.make_iff(a, b)));
  return r.empty() || r == "unsat";
}

// Terms, classifier and proofs of one test. The owned list holds one reference per entry; the
// destructor body gives these back while the term manager, a member, is still alive.
struct Fixture {
  TermManager tm;
  TestClassifier cls;
  const zolv::DataType* u = tm.get_simple_type("U", false);
  std::vector<EqProof*> owned;

  Fixture() { cls.mgr = &tm; }
  ~Fixture()
  {
    for (EqProof* p : owned) release(p);
  }
  // Side 'A' enters the constant in a alone, 'B' in b alone, and any other letter (the tests write
  // 'C') in both, which makes it shared.
  const Term* c(const std::string& n, char side)
  {
    const Term* t = tm.make_constant(tm.make_symbol(n, u));
    if (side != 'B') cls.a.insert(t);
    if (side != 'A') cls.b.insert(t);
    return t;
  }
  // Arguments and result are all of sort U, and the function type is built from the number of
  // arguments. No side is given, because the classifier derives it from the constants inside.
  const Term* app(const std::string& f, std::vector<const Term*> args)
  {
    std::vector<const zolv::DataType*> types(args.size(), u);
    return tm.make_uninterpreted_function(tm.make_symbol(f, tm.get_function_type(types, u)), args);
  }
  // Equality as the interface-equality builder makes it. Expectations that compare by pointer with
  // atoms made during interpolation or splitting use this one; the hypotheses are built with
  // make_equal.
  const Term* eq(const Term* x, const Term* y) { return zolv::make_interface_equality(&tm, x, y); }
  // A hypothesis x = y of the given side ('A', 'B', or 'U' unclassified).
  EqHyp* hyp(const Term* x, const Term* y, char side)
  {
    // The side is stored under the atom and not in the proof node, so two hypotheses over one atom
    // share whichever side was set last. With 'U' nothing is recorded.
    const Term* e = tm.make_equal(x, y);
    if (side == 'A') cls.add_A_atom(e);
    if (side == 'B') cls.add_B_atom(e);
    return new EqHyp(x, y, e);
  }
  // Takes over the caller's reference without adding one. A proof that is both kept here and
  // placed inside another proof has two owners and needs an incr_ref.
  EqProof* keep(EqProof* p)
  {
    owned.push_back(p);
    return p;
  }
  EqTrans* trans(const Term* l, const Term* r, std::vector<EqProof*> steps)
  {
    // Each step's reference passes to the new node. The steps should chain from l to r, but one
    // may be stated backwards, such as z = y for the stretch from y to z.
    auto* t = new EqTrans(l, r);
    for (EqProof* s : steps) t->push_proof_back(s);
    return t;
  }
  // z3: A and not I unsat, I and B unsat; the constants of I are common.
  void check(const std::vector<const Term*>& a, const std::vector<const Term*>& b, const Term* itp,
             const std::string& what)
  {
    // A null interpolant ends this helper only; the calling test carries on after it.
    ASSERT_NE(itp, nullptr) << what;
    const Term* fa = tm.make_true();
    for (const Term* t : a) fa = tm.make_and(fa, t);
    const Term* fb = tm.make_true();
    for (const Term* t : b) fb = tm.make_and(fb, t);
    std::string r1 = z3_answer(tm, tm.make_and(fa, tm.make_not(itp)));
    std::string r2 = z3_answer(tm, tm.make_and(fb, itp));
    if (!r1.empty()) {
      EXPECT_EQ(r1, "unsat") << what << ": A does not imply " << itp->to_shallow_str();
      EXPECT_EQ(r2, "unsat") << what << ": I and B satisfiable, I = " << itp->to_shallow_str();
    }
    std::vector<const Term*> stack{itp};
    while (!stack.empty()) {
      const Term* t = stack.back();
      stack.pop_back();
      // Only uninterpreted constants are held to the shared vocabulary; function symbols pass
      // without a check.
      if (t->get_arity() == 0 && !tm.is_interpreted(t->get_symbol())) {
        EXPECT_TRUE(cls.a.count(t) && cls.b.count(t)) << what << ": " << t->to_shallow_str() << " not common";
      }
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
    }
  }
};

// Passes only if f throws a zolv::Exception whose text equals the expected one exactly. The
// failure after f() is reached only when nothing was thrown.
void expect_error(const std::function<void()>& f, const char* text)
{
  try {
    f();
    ADD_FAILURE() << "no error, expected " << text;
  } catch (const zolv::Exception& e) {
    EXPECT_STREQ(e.what(), text);
  }
}

TEST(EufInterpolator, OneHypothesisConflictGivesFalseOnA)
{
  Fixture f;
  const Term *x = f.c("x", 'A'), *y = f.c("y", 'A');
  EqHyp* h = f.hyp(x, y, 'A');
  f.cls.add_A_atom(f.tm.make_equal(x, y));
  Itp itp(&f.tm, nullptr);
  itp.set_classifier(&f.cls);
  Itp::EufItpGraph g;
  itp.make_graph(f.tm.make_equal(x, y), h, g);
  ASSERT_NE(g.path, nullptr);
  EXPECT_EQ(g.path->size(), 1u);
  EXPECT_EQ(g.parents.size(), 0u);
  // The conflict takes over h, so keeping neq alone releases both. A holds x = y as well as its
  // negation and is contradictory without B, which makes false the right interpolant.
  auto* neq = new EqNeq(f.tm.make_equal(x, y), h, nullptr);
  f.keep(neq);
  EXPECT_TRUE(z3_equivalent(f.tm, itp.get_interpolant(&f.cls, neq), f.tm.make_false()));
}

TEST(EufInterpolator, ReversedTransitivityStepAndSharedSubProof)
{
  Fixture f;
  const Term *x = f.c("x", 'C'), *y = f.c("y", 'C'), *z = f.c("z", 'C');
  Itp itp(&f.tm, nullptr);
  itp.set_classifier(&f.cls);
  // The second step is stated as z = y, while the chain needs y to z. The expected path below
  // shows that edge turned round.
  EqTrans* t = f.trans(x, z, {f.hyp(x, y, 'A'), f.hyp(z, y, 'B')});
  f.keep(t);
  Itp::EufItpGraph g;
  ASSERT_TRUE(itp.do_make_graph(nullptr, t, g, nullptr));
  EXPECT_EQ(itp.path_to_str(g.path), "[ (x -- y) (y -- z) ]");
  // f(x) = f(y) and g(x) = g(y) through one proof of x = y: one path.
  const Term *fx = f.app("f", {x}), *fy = f.app("f", {y}), *gx = f.app("g", {x}), *gy = f.app("g", {y});
  // One proof object serves as the argument of both congruences. Each of them releases it, hence
  // the extra reference before the second push_arg.
  EqHyp* shared = f.hyp(x, y, 'A');
  auto* c1 = new EqCongr(fx, fy);
  c1->push_arg(shared);
  shared->incr_ref();
  auto* c2 = new EqCongr(gx, gy);
  c2->push_arg(shared);
  EqTrans* both = f.trans(fx, gy, {c1, f.hyp(fy, gx, 'A'), c2});
  f.keep(both);
  Itp::EufItpGraph g2;
  // Without the conflict's atom f(x) and g(y) are no allowed terms.
  EXPECT_FALSE(itp.do_make_graph(nullptr, both, g2, nullptr));
  EXPECT_EQ(g2.path, nullptr);
  // The failed attempt left g2 without a path, so the same graph is filled again. With the
  // conflict atom f(x) = g(y) given, its two sides count as allowed terms.
  ASSERT_TRUE(itp.do_make_graph(f.tm.make_equal(fx, gy), both, g2, nullptr));
  auto p1 = g2.parents.find({fx, fy});
  auto p2 = g2.parents.find({gx, gy});
  ASSERT_TRUE(p1 != g2.parents.end() && p2 != g2.parents.end());
  // Pointer comparison: the shared sub-proof must give one path object referred to by both
  // congruence edges, not two equal copies.
  EXPECT_EQ(p1->second[0], p2->second[0]);
  EXPECT_EQ(itp.path_to_str(g2.path), "[ ((f x) -- (f y)) ((f y) -- (g x)) ((g x) -- (g y)) ]");
  // An all-identical congruence has null argument paths only.
  auto* same = new EqCongr(fx, fx);
  // A null argument proof says that the argument is identical on both sides, and the graph records
  // a null path in its place.
  same->push_arg(nullptr);
  f.keep(same);
  Itp::EufItpGraph g3;
  ASSERT_TRUE(itp.do_make_graph(f.tm.make_equal(fx, fy), same, g3, nullptr));
  EXPECT_EQ(g3.parents.begin()->second, Itp::PathList{nullptr});
  Itp::EufItpGraph empty;
  EXPECT_EQ(itp.graph_to_str(empty), "BEGIN GRAPH\n[ ]\nPARENTS\nEDGE COLORS\nEND GRAPH\n");
}

TEST(EufInterpolator, CutCongruenceThroughMiddleTerm)
{
  Fixture f;
  const Term *a = f.c("a", 'A'), *b = f.c("b", 'B'), *c = f.c("c", 'C');
  const Term *fa = f.app("f", {a}), *fb = f.app("f", {b}), *fc = f.app("f", {c});
  auto* cg = new EqCongr(fa, fb);
  // The argument proof runs from a (A only) over the shared c to b (B only). The edge f(a) -- f(b)
  // therefore fits neither part and has to be cut at f(c), with the argument path cut at c.
  cg->push_arg(f.trans(a, b, {f.hyp(a, c, 'A'), f.hyp(c, b, 'B')}));
  f.keep(cg);
  Itp itp(&f.tm, nullptr);
  itp.set_classifier(&f.cls);
  Itp::EufItpGraph g, col;
  itp.make_graph(f.tm.make_equal(fa, fb), cg, g);
  ASSERT_TRUE(itp.make_colored(g, col));
  ASSERT_EQ(col.path->size(), 2u);
  EXPECT_EQ(itp.path_to_str(col.path), "[ ((f a) -- (f c)) ((f c) -- (f b)) ]");
  // A colour of false marks an edge of A, true an edge of B. f(a) -- f(c) rests on a = c from A,
  // and f(c) -- f(b) on c = b from B.
  EXPECT_FALSE(col.colors.find({fa, fc})->second);
  EXPECT_TRUE(col.colors.find({fc, fb})->second);
  EXPECT_EQ(itp.path_to_str(col.parents.find({fa, fc})->second[0]), "[ (a -- c) ]");
  EXPECT_EQ(itp.path_to_str(col.parents.find({fc, fb})->second[0]), "[ (c -- b) ]");
  // A: a = c, f(a) != d; B: c = b, f(b) = d.
  const Term* d = f.c("d", 'C');
  // The chain is f(a) = f(b) = d, refuted by f(a) != d in A. One fitting interpolant is f(c) != d:
  // A has f(a) = f(c) and f(a) != d, while B derives f(c) = f(b) = d.
  auto* conflict = new EqNeq(f.tm.make_equal(fa, d), f.trans(fa, d, {cg, f.hyp(fb, d, 'B')}), nullptr);
  cg->incr_ref();
  f.keep(conflict);
  f.cls.add_A_atom(f.tm.make_equal(fa, d));
  const Term* I = itp.get_interpolant(&f.cls, conflict);
  f.check({f.tm.make_equal(a, c), f.tm.make_not(f.tm.make_equal(fa, d))},
          {f.tm.make_equal(c, b), f.tm.make_equal(fb, d)}, I, "cut congruence");
}

TEST(EufInterpolator, FactorisationPremisesAndJustification)
{
  Fixture f;
  const Term *w = f.c("w", 'C'), *x = f.c("x", 'C'), *y = f.c("y", 'C'), *z = f.c("z", 'C'), *v = f.c("v", 'C');
  Itp itp(&f.tm, nullptr);
  itp.set_classifier(&f.cls);
  Itp::EufItpGraph g;
  // Path and colours are set by hand so that only the grouping is tested. The colours A, A, B, A
  // form three maximal runs of lengths 2, 1 and 1, and the single B run y -- z is the only
  // premise.
  g.path = new Itp::Path{{w, x}, {x, y}, {y, z}, {z, v}};
  g.colors.insert({{w, x}, false});
  g.colors.insert({{x, y}, false});
  g.colors.insert({{y, z}, true});
  g.colors.insert({{z, v}, false});
  Itp::Factorization* fz = itp.get_factorization(g, g.path);
  ASSERT_EQ(fz->size(), 3u);
  EXPECT_EQ((*fz)[0].first->size(), 2u);
  EXPECT_FALSE((*fz)[0].second);
  EXPECT_TRUE((*fz)[1].second);
  EXPECT_EQ((*fz)[2].first->size(), 1u);
  Itp::PremiseSet* ps = itp.get_B_premise_set(g, g.path);
  ASSERT_EQ(ps->size(), 1u);
  EXPECT_EQ(itp.path_to_str(*ps->begin()), "[ (y -- z) ]");
  // One colour: one pair with a null path.
  Itp::Path one{{w, x}, {x, y}};
  Itp::Factorization* f1 = itp.get_factorization(g, &one);
  ASSERT_EQ(f1->size(), 1u);
  EXPECT_EQ(f1->front().first, nullptr);
  itp.clear_factorization_cache();
  itp.clear_premise_cache();

  // An A-coloured congruence f(a) = f(b) over a B run a = b.
  const Term *a = f.c("a", 'C'), *b = f.c("b", 'C');
  const Term *fa = f.app("fA", {a}), *fb = f.app("fA", {b});
  f.cls.a.insert(fa);  // not a constant: the test marks the function A by the term
  TestClassifier& cls = f.cls;
  cls.forced_common.clear();
  auto* cg = new EqCongr(fa, fb);
  // The argument equality comes from B while the congruence edge is to be coloured A. That is the
  // case in which A's conclusion depends on a premise B has to supply.
  cg->push_arg(f.hyp(a, b, 'B'));
  f.keep(cg);
  // f(a) and f(b) A-local: make the classifier say so.
  struct ALocalApps : TestClassifier {
    // Both arguments are shared, so by its constants f(a) would be common. Terms listed here are
    // answered A_LOCAL first, which gives the congruence edge to A.
    std::set<const Term*> a_apps;
    int classify(const Term* t, bool atom) override
    {
      if (a_apps.count(t)) return A_LOCAL;
      return TestClassifier::classify(t, atom);
    }
  } c2;
  // Everything is copied by hand because c2 is a separate classifier. Without the status table the
  // hypothesis a = b would lose its B side.
  c2.mgr = &f.tm;
  c2.a = cls.a;
  c2.b = cls.b;
  c2.status = cls.status;
  c2.a_apps = {fa, fb};
  itp.set_classifier(&c2);
  Itp::EufItpGraph g2, col;
  itp.make_graph(f.tm.make_equal(fa, fb), cg, g2);
  itp.make_colored(g2, col);
  const Term* j = itp.get_A_justification(col, col.path);
  // (not (a = b)) or f(a) = f(b): the premise conjunction starts from true,
  // which a conjunction drops (also with the manager's simplification off).
  EXPECT_EQ(j, f.tm.make_or(f.tm.make_not(f.eq(a, b)), f.eq(fa, fb)));
  itp.clear_factorization_cache();
  itp.clear_premise_cache();
  // The disequality on the A side: A: f(a) != f(b), B: a = b gives not (a = b).
  c2.add_A_atom(f.tm.make_equal(fa, fb));
  auto* neq = new EqNeq(f.tm.make_equal(fa, fb), cg, nullptr);
  cg->incr_ref();
  f.keep(neq);
  const Term* I = itp.get_interpolant(&c2, neq);
  EXPECT_TRUE(z3_equivalent(f.tm, I, f.tm.make_not(f.eq(a, b))));
}

TEST(EufInterpolator, MiddleBRunBetweenARuns)
{
  Fixture f;
  const Term *x = f.c("x", 'A'), *c1 = f.c("c1", 'C'), *c2 = f.c("c2", 'C'), *y = f.c("y", 'A');
  // Path x -- c1 -- c2 -- y coloured A, B, A, with x != y in A. From x = c1, c2 = y and x != y,
  // part A concludes c1 != c2, which the B run contradicts.
  EqTrans* t = f.trans(x, y, {f.hyp(x, c1, 'A'), f.hyp(c1, c2, 'B'), f.hyp(c2, y, 'A')});
  f.cls.add_A_atom(f.tm.make_equal(x, y));
  auto* neq = new EqNeq(f.tm.make_equal(x, y), t, nullptr);
  f.keep(neq);
  Itp itp(&f.tm, nullptr);
  const Term* I = itp.get_interpolant(&f.cls, neq);
  EXPECT_TRUE(z3_equivalent(f.tm, I, f.tm.make_not(f.eq(c1, c2))));
  f.check({f.tm.make_equal(x, c1), f.tm.make_equal(c2, y), f.tm.make_not(f.tm.make_equal(x, y))},
          {f.tm.make_equal(c1, c2)}, I, "x = c1, c2 = y, x != y against c1 = c2");
  // The same conflict with the disequality on B: the A run ends are joined.
  TestClassifier other = f.cls;
  other.add_B_atom(f.tm.make_equal(x, y));
  other.b.insert(x);
  other.b.insert(y);
  const Term* J = itp.get_interpolant(&other, neq);
  // Compared with z3's answer on false instead of the text "unsat": where z3 is missing both sides
  // are empty and the test still passes.
  EXPECT_EQ(z3_answer(f.tm, f.tm.make_and(f.tm.make_and(f.tm.make_equal(x, c1), f.tm.make_equal(c2, y)),
                                          f.tm.make_not(J))),
            z3_answer(f.tm, f.tm.make_false()));
}

TEST(EufInterpolator, NumericConflictOnSharedNumeralsIsOnB)
{
  Fixture f;
  const zolv::DataType* in = f.tm.get_int_type();
  // Built directly because the fixture's c() makes constants of sort U, while numerals need an
  // integer. Entering it in both sets makes it shared.
  const Term* x = f.tm.make_constant(f.tm.make_symbol("xi", in));
  f.cls.a.insert(x);
  f.cls.b.insert(x);
  const Term *one = f.tm.make_number(1), *two = f.tm.make_number(2);
  // Read as 1 = x = 2, the first step backwards, with x = 1 from A and x = 2 from B. The conflict
  // is that 1 and 2 are distinct numerals; x = 1 would be a fitting interpolant.
  EqTrans* t = f.trans(one, two, {f.hyp(x, one, 'A'), f.hyp(x, two, 'B')});
  auto* num = new EqNumericNeq(one, two, t);
  f.keep(num);
  Itp itp(&f.tm, nullptr);
  const Term* I = itp.get_interpolant(&f.cls, num);
  f.check({f.tm.make_equal(x, one)}, {f.tm.make_equal(x, two)}, I, "numerals");
  auto* bare = new EqNumericNeq(one, two, nullptr);
  f.keep(bare);
  expect_error([&] { itp.get_interpolant(&f.cls, bare); }, "Unrecognized proof step");
}

TEST(EufInterpolator, ErrorTables)
{
  Fixture f;
  const Term *a = f.c("a", 'A'), *b = f.c("b", 'B'), *x = f.c("x", 'A');
  Itp itp(&f.tm, nullptr);
  zolv::itp::EqItpMap map(&f.tm);
  const Term* y = f.c("y", 'A');
  // The step a = x has side 'U', so its atom has no status and the edge can get no colour,
  // although both of its constants are in A.
  auto* unknown = new EqNeq(f.tm.make_equal(a, y), f.trans(a, y, {f.hyp(a, x, 'U'), f.hyp(x, y, 'A')}), nullptr);
  f.keep(unknown);
  f.cls.add_A_atom(f.tm.make_equal(a, y));
  expect_error([&] { itp.get_interpolant(&f.cls, unknown); }, "AB-mixed or UNKNOWN basic edge");
  // The conflict atom itself joins an A constant to a B constant. The hypothesis inside carries
  // the different atom a = y; the error expected is about the mixed term, not about an edge.
  auto* mixed = new EqNeq(f.tm.make_equal(a, b), new EqHyp(a, b, f.tm.make_equal(a, y)), nullptr);
  f.keep(mixed);
  expect_error([&] { itp.get_interpolant(&f.cls, mixed); }, "AB-mixed term in get_interpolant");
  auto* rel = new EqNumericRel(f.tm.make_number(1), f.tm.make_number(2), a, nullptr, nullptr);
  f.keep(rel);
  expect_error([&] { itp.get_interpolant(&f.cls, rel); }, "EqNumericRel unsupported");
  expect_error([&] { itp.get_interpolant(&f.cls, nullptr); }, "unrecognized proof");
  expect_error([&] { itp.split_mixed_proof(&f.cls, nullptr, map); }, "unkown proof step");
  const zolv::DataType* pt = f.tm.get_function_type({f.u, f.u}, f.tm.get_bool_type());
  // A predicate over a and b: mixed, yet not an equality, so there is no pair of sides to split at
  // a common term.
  const Term* p = f.tm.make_uninterpreted_function(f.tm.make_symbol("p", pt), {a, b});
  auto* pneq = new EqNeq(p, f.keep(new EqHyp(p, f.tm.make_true(), p)), f.tm.make_true());
  // The hypothesis is held by the owned list and by the conflict, hence the second reference. It
  // must be taken before pneq is kept, since back() would then be pneq.
  f.owned.back()->incr_ref();
  f.keep(pneq);
  expect_error([&] { itp.split_mixed_proof(&f.cls, pneq, map); }, "only equalities can be split");
  TestClassifier blind;
  blind.mgr = &f.tm;
  struct Unknown : TestClassifier {
    int classify(const Term*, bool) override { return UNKNOWN; }
  } none;
  none.mgr = &f.tm;
  expect_error([&] { itp.split_mixed_proof(&none, unknown, map); }, "UNKNOWN status returned by the classifier");
  auto* dyn = new EqNeq(f.tm.make_equal(a, y), new EqDynAck(a, y), nullptr);
  f.keep(dyn);
  expect_error([&] { itp.get_interpolant(&f.cls, dyn); }, "Unrecognized proof step");
  // Level zero after the whole series of failures: no checkpoint opened on the private solver was
  // left behind by a throw.
  EXPECT_EQ(itp.own_checkpoint_level(), 0u);
}

// A request that fails inside the re-derivation leaves the private solver
// clean; the next request's interpolant is right.
TEST(EufInterpolator, ErrorLeavesNoCheckpoint)
{
  Fixture f;
  const Term *x = f.c("x", 'A'), *y = f.c("y", 'C'), *z = f.c("z", 'C');
  const Term *fx = f.app("f", {f.c("q", 'A')}), *fy = f.app("f", {f.c("r", 'A')});
  Itp itp(&f.tm, nullptr);
  // f(q) = f(r) claimed with no argument proof and met nowhere else: the
  // graph is unsuitable and the re-derivation cannot explain it.
  auto* bogus_c = new EqCongr(fx, fy);
  // The null claims that q and r are the same argument, which they are not. The steps x = y and
  // f(q) = f(r) do not meet either, so there is no usable chain from x to z.
  bogus_c->push_arg(nullptr);
  EqTrans* bogus = f.trans(fx, fy, {f.hyp(x, y, 'A'), bogus_c});
  f.keep(bogus);
  f.cls.add_A_atom(f.tm.make_equal(x, z));
  auto* bad = new EqNeq(f.tm.make_equal(x, z), bogus, nullptr);
  bogus->incr_ref();
  f.keep(bad);
  EXPECT_THROW(itp.get_interpolant(&f.cls, bad), zolv::Exception);
  EXPECT_EQ(itp.own_checkpoint_level(), 0u);
  // Same interpolator object as the failed request, so hypotheses left over from it could spoil
  // this answer. Here x = y from A and y = z from B contradict A's x != z.
  EqTrans* good = f.trans(x, z, {f.hyp(x, y, 'A'), f.hyp(y, z, 'B')});
  auto* neq = new EqNeq(f.tm.make_equal(x, z), good, nullptr);
  f.keep(neq);
  const Term* I = itp.get_interpolant(&f.cls, neq);
  f.check({f.tm.make_equal(x, y), f.tm.make_not(f.tm.make_equal(x, z))}, {f.tm.make_equal(y, z)}, I, "after error");
  EXPECT_EQ(itp.own_checkpoint_level(), 0u);
}

TEST(EufInterpolator, SplitMixedEquality)
{
  // The mixed equality is written once as a = b and once as b = a. The expectations are the same
  // for both: the A term, the B term and the common term go by side, not by position in the atom.
  for (bool reversed : {false, true}) {
    Fixture f;
    const Term *a = f.c("a", 'A'), *t1 = f.c("t1", 'A'), *t2 = f.c("t2", 'C'), *b = f.c("b", 'B');
    const Term* e = reversed ? f.tm.make_equal(b, a) : f.tm.make_equal(a, b);
    // Of the terms on the path a, t1, t2, b only t2 is known to both parts, so the split has to
    // happen there, giving a = t2 for A and b = t2 for B.
    EqTrans* t = f.trans(a, b, {f.hyp(a, t1, 'A'), f.hyp(t1, t2, 'A'), f.hyp(t2, b, 'B')});
    auto* neq = new EqNeq(e, t, nullptr);
    f.keep(neq);
    Itp itp(&f.tm, nullptr);
    zolv::itp::EqItpMap map(&f.tm);
    auto [first, second] = itp.split_mixed_proof(&f.cls, neq, map);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The caller owns both returned proofs, so they go to the fixture for release.
    f.keep(static_cast<EqProof*>(first));
    f.keep(static_cast<EqProof*>(second));
    const zolv::itp::EqItpInfo* info = map.find(e);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->a_term, a);
    EXPECT_EQ(info->b_term, b);
    EXPECT_EQ(info->common_term, t2);
    EXPECT_EQ(f.cls.classify(info->common_term, true), TestClassifier::AB_COMMON);
    auto* fa = dynamic_cast<EqNeq*>(first);
    auto* fb = dynamic_cast<EqNeq*>(second);
    ASSERT_TRUE(fa && fb);
    EXPECT_EQ(fa->get_atom(), f.eq(a, t2));
    EXPECT_EQ(fb->get_atom(), f.eq(b, t2));
    EXPECT_EQ(f.cls.classify_atom(fa->get_atom()), TestClassifier::A_LOCAL);
    EXPECT_EQ(f.cls.classify_atom(fb->get_atom()), TestClassifier::B_LOCAL);
    EXPECT_EQ(itp.own_checkpoint_level(), 0u);
    // A later conflict using the split equality as a hypothesis: re-derived
    // over its two parts.
    const Term* d = f.c("d", 'C');
    // Uses the mixed equality e as a plain hypothesis. The map still holds its split at t2 from
    // the call above, so the later proof can be rebuilt over a = t2 and b = t2.
    EqTrans* t3 = f.trans(a, d, {new EqHyp(a, b, e), f.hyp(b, d, 'B')});
    f.cls.add_A_atom(f.tm.make_equal(a, d));
    auto* later = new EqNeq(f.tm.make_equal(a, d), t3, nullptr);
    f.keep(later);
    // The conflict atom a = d is not mixed, so one rebuilt proof comes back and the second is
    // null.
    auto [l1, l2] = itp.split_mixed_proof(&f.cls, later, map);
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l2, nullptr);
    f.keep(static_cast<EqProof*>(l1));
    {
      zolv::hsh::HashSet<const Term*> hyps;
      itp.extract_constraints(static_cast<EqNeq*>(l1)->get_proof(), hyps);
      // The rebuilt proof must no longer rest on e; a = t2 has to stand among its hypotheses
      // instead.
      EXPECT_EQ(hyps.find(e), hyps.end());
      EXPECT_NE(hyps.find(f.eq(a, t2)), hyps.end());
    }
  }
  // Unmixed, nothing split: the same proof back with one more reference.
  Fixture f;
  const Term *x = f.c("x", 'A'), *y = f.c("y", 'A');
  auto* neq = new EqNeq(f.tm.make_equal(x, y), f.hyp(x, y, 'A'), nullptr);
  f.keep(neq);
  Itp itp(&f.tm, nullptr);
  zolv::itp::EqItpMap map(&f.tm);
  auto [p, q] = itp.split_mixed_proof(&f.cls, neq, map);
  EXPECT_EQ(p, neq);
  EXPECT_EQ(q, nullptr);
  // Gives back the extra reference returned by the split; the one held through keep is released by
  // the fixture.
  release(neq);
}

// A numeric conflict over a split equality becomes the private solver's
// numeric conflict over its two parts.
TEST(EufInterpolator, NumericConflictOverSplitEquality)
{
  Fixture f;
  const zolv::DataType* in = f.tm.get_int_type();
  // The integer counterpart of the fixture's c(), with the same meaning of the side letters.
  auto iv = [&](const char* n, char side) {
    const Term* t = f.tm.make_constant(f.tm.make_symbol(n, in));
    if (side != 'B') f.cls.a.insert(t);
    if (side != 'A') f.cls.b.insert(t);
    return t;
  };
  const Term *a = iv("ia", 'A'), *b = iv("ib", 'B'), *c = iv("ic", 'C');
  const Term *one = f.tm.make_number(1), *two = f.tm.make_number(2);
  const Term* e = f.tm.make_equal(a, b);
  zolv::itp::EqItpMap map(&f.tm);
  // The split is entered by hand, as an earlier split would have recorded it: a = b stands for a =
  // c and b = c. The two lines after it classify those parts for A and B.
  map.insert(e, zolv::itp::EqItpInfo{a, b, c});
  f.cls.add_A_atom(f.eq(a, c));
  f.cls.add_B_atom(f.eq(b, c));
  auto* num = new EqNumericNeq(one, two, f.trans(one, two, {f.hyp(a, one, 'A'), new EqHyp(a, b, e), f.hyp(b, two, 'B')}));
  f.keep(num);
  Itp itp(&f.tm, nullptr);
  auto [p, q] = itp.split_mixed_proof(&f.cls, num, map);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(q, nullptr);
  f.keep(static_cast<EqProof*>(p));
  auto* conflict = dynamic_cast<EqNumericNeq*>(p);
  ASSERT_NE(conflict, nullptr);
  zolv::hsh::HashSet<const Term*> hyps;
  itp.extract_constraints(conflict->get_proof(), hyps);
  EXPECT_EQ(hyps.find(e), hyps.end());
  EXPECT_NE(hyps.find(f.eq(a, c)), hyps.end());
  EXPECT_NE(hyps.find(f.eq(b, c)), hyps.end());
  EXPECT_EQ(itp.own_checkpoint_level(), 0u);
  // Its interpolant, checked against the parts.
  const Term* I = itp.get_interpolant(&f.cls, conflict);
  f.check({f.tm.make_equal(a, one), f.eq(a, c)}, {f.tm.make_equal(b, two), f.eq(b, c)}, I, "split numeric");
}

// Cases the construction leaves undefined raise the interpolator's error
// instead of going on with an unset term.
TEST(EufInterpolator, UndefinedSplitCasesRaise)
{
  {
    // The B-side term is mixed and the path holds no B-colourable term.
    Fixture f;
    const Term *a = f.c("a", 'A'), *a2 = f.c("a2", 'A'), *bb = f.c("bb", 'B');
    // h(a2, bb) holds a constant of each part and so belongs to neither. The path is the single
    // edge from a to it and offers no term B could use as its end of the split.
    const Term* mixed = f.app("h", {a2, bb});
    const Term* atom = f.tm.make_equal(a, mixed);
    f.cls.add_A_atom(atom);
    auto* neq = new EqNeq(f.tm.make_equal(a, mixed), new EqHyp(a, mixed, atom), nullptr);
    f.keep(neq);
    Itp itp(&f.tm, nullptr);
    zolv::itp::EqItpMap map(&f.tm);
    expect_error([&] { itp.split_mixed_proof(&f.cls, neq, map); },
                 "no B-colourable term on the path of a mixed equality");
    EXPECT_EQ(itp.own_checkpoint_level(), 0u);
    // The failed split must not have entered anything in the map, or later proofs would pick up a
    // half-made split.
    EXPECT_EQ(map.size(), 0u);
  }
  {
    // A numeric conflict whose constraints, with a split equality in
    // them, are consistent in the private solver.
    Fixture f;
    const zolv::DataType* in = f.tm.get_int_type();
    const Term* x = f.tm.make_constant(f.tm.make_symbol("xn", in));
    f.cls.a.insert(x);
    const Term *a = f.c("a", 'A'), *b = f.c("b", 'B'), *c = f.c("c", 'C');
    const Term* e = f.tm.make_equal(a, b);
    zolv::itp::EqItpMap map(&f.tm);
    map.insert(e, zolv::itp::EqItpInfo{a, b, c});
    const Term *one = f.tm.make_number(1), *two = f.tm.make_number(2);
    // The steps only give x = 1 together with a = b, replaced by a = c and b = c. Nothing equates
    // 1 with 2, so asserting them again raises no conflict to build a proof from.
    auto* num = new EqNumericNeq(one, two, f.trans(one, two, {f.hyp(x, one, 'A'), new EqHyp(a, b, e)}));
    f.keep(num);
    Itp itp(&f.tm, nullptr);
    expect_error([&] { itp.split_mixed_proof(&f.cls, num, map); },
                 "the constraints of a numeric conflict are consistent when split");
    EXPECT_EQ(itp.own_checkpoint_level(), 0u);
  }
  {
    // A disequality conflict whose constraints contradict by themselves.
    Fixture f;
    const zolv::DataType* in = f.tm.get_int_type();
    const Term* x = f.tm.make_constant(f.tm.make_symbol("xm", in));
    f.cls.a.insert(x);
    f.cls.b.insert(x);
    const Term *a = f.c("a", 'A'), *b = f.c("b", 'B'), *c = f.c("c", 'C');
    const Term *one = f.tm.make_number(1), *two = f.tm.make_number(2);
    const Term* e = f.tm.make_equal(a, b);
    // Besides a = c = b the hypotheses include x = 1 and x = 2, which clash without help from a !=
    // b. The private solver thus meets a conflict other than the one being split.
    auto* neq = new EqNeq(e, f.trans(a, b, {f.hyp(a, c, 'A'), f.hyp(c, b, 'B'), f.hyp(x, one, 'A'),
                                             f.hyp(x, two, 'B')}), nullptr);
    f.keep(neq);
    Itp itp(&f.tm, nullptr);
    zolv::itp::EqItpMap map(&f.tm);
    expect_error([&] { itp.split_mixed_proof(&f.cls, neq, map); }, "unexpected conflict in splitting a proof");
    EXPECT_EQ(itp.own_checkpoint_level(), 0u);
  }
}

TEST(EufInterpolator, CheckingFiles)
{
  Fixture f;
  const Term *x = f.c("x", 'A'), *y = f.c("y", 'C'), *z = f.c("z", 'C');
  EqTrans* t = f.trans(x, z, {f.hyp(x, y, 'A'), f.hyp(y, z, 'B')});
  f.cls.add_A_atom(f.tm.make_equal(x, z));
  auto* neq = new EqNeq(f.tm.make_equal(x, z), t, nullptr);
  f.keep(neq);
  Itp itp(&f.tm, nullptr);
  const Term* I = itp.get_interpolant(&f.cls, neq);
  // A writable array, since mkdtemp replaces the trailing X characters in place.
  char dir[] = "/tmp/qorvy_euf_itp_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The checking files are written to the current directory, so the test moves into a fresh one to
  // find them by their plain names and leave nothing elsewhere.
  ASSERT_EQ(chdir(dir), 0);
  itp.debug_dump_interpolation_check(neq, I);
  std::ifstream fa("euf_a_imp_itp.001.smt"), fb("euf_b_and_itp.001.smt");
  std::stringstream sa, sb;
  sa << fa.rdbuf();
  sb << fb.rdbuf();
  EXPECT_NE(sa.str().find("QF_UF"), std::string::npos) << sa.str();
  EXPECT_NE(sb.str().find("QF_UF"), std::string::npos) << sb.str();
  // Removed while still inside the directory, as the names are relative, and before rmdir, which
  // takes only an empty directory.
  std::remove("euf_a_imp_itp.001.smt");
  std::remove("euf_b_and_itp.001.smt");
  ASSERT_EQ(chdir(old), 0);
  rmdir(dir);
}

// ---------------------------------------------------------------------------
// Equality substitution

using zolv::itp::EqSubstInterpolator;

// Turns formulas into literals by moving one outer negation into the flag: not (x = d) becomes the
// atom x = d with true, and an unnegated formula is passed as it is.
std::vector<TheoryLit> lits(TermManager& m, std::vector<const Term*> fs)
{
  std::vector<TheoryLit> out;
  for (const Term* t : fs) {
    if (m.get_tag(t->get_symbol()) == zolv::SymbolTag::NOT)
      out.push_back(TheoryLit(t->get_child(0), true));
    else
      out.push_back(TheoryLit(t));
  }
  return out;
}

TEST(EqSubstInterpolator, EdgeCases)
{
  Fixture f;
  TermManager& m = f.tm;
  const Term *x = f.c("x", 'A'), *y = f.c("y", 'A'), *c = f.c("c", 'C'), *d = f.c("d", 'C'), *z = f.c("z", 'B');
  const zolv::DataType* in = m.get_int_type();
  const Term* xi = m.make_constant(m.make_symbol("xi", in));
  f.cls.a.insert(xi);
  EqSubstInterpolator es(&m, &f.cls);
  const Term* fx = f.app("f", {x});
  const Term* fc = f.app("f", {c});
  // x = c, f(x) = d gives f(c) = d.
  const Term* I = es.inline_equalities(lits(m, {m.make_equal(x, c), m.make_equal(fx, d)}));
  // x is replaced by the shared c in the other literal, so f(x) = d turns into f(c) = d. The
  // conjunction nests to the left, which is why the last literal is child 1 of the result.
  ASSERT_NE(I, nullptr);
  EXPECT_TRUE(z3_equivalent(m, I, m.make_equal(fc, d))) << I->to_str();
  EXPECT_EQ(I->get_child(1), m.make_equal(fc, d));
  // x = 1, x = 2 gives false.
  EXPECT_EQ(es.inline_equalities(lits(m, {m.make_equal(xi, m.make_number(1)), m.make_equal(xi, m.make_number(2))})),
            m.make_false());
  // A disequality over an undefined A-local term fails on A; B is tried.
  std::vector<const Term*> a1{m.make_not(m.make_equal(x, y)), m.make_equal(x, c), m.make_equal(y, c)};
  // No equality ties x to a shared term, so it cannot be eliminated and the answer is null.
  EXPECT_EQ(es.inline_equalities(lits(m, {m.make_not(m.make_equal(x, d))})), nullptr);
  std::vector<const Term*> a2{m.make_not(m.make_equal(x, d))};
  // Replacing z by c turns not (z = c) into not (c = c), so B reduces to false. An interpolant
  // taken from B is the negation of that, here true, which A implies trivially.
  std::vector<const Term*> b2{m.make_equal(z, c), m.make_not(m.make_equal(z, c))};
  const Term* J = es.get_interpolant(lits(m, a2), lits(m, b2));
  f.check(a2, b2, J, "B side");
  // Now z has no defining equality either. Both sides keep a local constant and no interpolant is
  // found.
  EXPECT_EQ(es.get_interpolant(lits(m, a2), lits(m, {m.make_not(m.make_equal(z, c))})), nullptr);
  // A term if-then-else equal to a common term is replaced; an application
  // never is.
  const Term* p = m.make_constant(m.make_symbol("pa", m.get_bool_type()));
  f.cls.a.insert(p);
  // The conditional over pa, x and y is A-local, but as a whole it equals c. Replacing it inside g
  // gives g(c) = d, which the B formula of the check below denies.
  const Term* ite = m.make_term_ite(p, x, y);
  const Term* gi = f.app("g", {ite});
  const Term* K = es.inline_equalities(lits(m, {m.make_equal(ite, c), m.make_equal(gi, d)}));
  ASSERT_NE(K, nullptr);
  f.check({m.make_equal(ite, c), m.make_equal(gi, d)}, {m.make_not(m.make_equal(f.app("g", {c}), d))}, K, "ite");
  EXPECT_EQ(es.inline_equalities(lits(m, {m.make_equal(fx, c), m.make_not(m.make_equal(fx, d))})), nullptr);
  // Common literals stay as they are.
  const Term* common_lit = m.make_not(m.make_equal(c, d));
  const Term* L = es.inline_equalities(lits(m, {m.make_equal(x, c), common_lit}));
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->get_child(1), common_lit);
  // The occurs check: x is not replaced by a common term holding it.
  const Term* fxx = f.app("f", {x});
  // f(x) is declared shared although x occurs in it. Replacing x by f(x) would bring x back at
  // each step, so the equality must not be used and x != d stays unsolved.
  f.cls.forced_common.insert(fxx);
  EXPECT_EQ(es.inline_equalities(lits(m, {m.make_equal(x, fxx), m.make_not(m.make_equal(x, d))})), nullptr);
  // Cleared because the later checks classify terms over the same x.
  f.cls.forced_common.clear();
  // Equalities between common members of one class come first.
  const Term* M = es.inline_equalities(lits(m, {m.make_equal(c, x), m.make_equal(x, d)}));
  ASSERT_NE(M, nullptr);
  ASSERT_EQ(m.get_tag(M->get_symbol()), zolv::SymbolTag::AND);
  const Term* k = M;
  while (k->get_child(0) != m.make_true()) k = k->get_child(0);
  EXPECT_TRUE(k->get_child(1) == m.make_equal(c, d) || k->get_child(1) == m.make_equal(d, c)) << M->to_str();
  f.check({m.make_equal(c, x), m.make_equal(x, d)}, {m.make_not(m.make_equal(c, d))}, M, "common members");
}

// The test's own substitution pass: union-find over the positive
// equalities, every non-common constant replaced by a common member of its
// class, repeated with the substituted equalities until every literal is
// common (true) or nothing new turns up (false).
bool own_pass_reaches_common(TermManager& m, TestClassifier& cls, std::vector<const Term*> lits)
{
  auto common = [&](const Term* t) { return cls.classify(t, false) == TestClassifier::AB_COMMON; };
  std::vector<const Term*> eqs;
  // Only unnegated equalities may merge classes; negated literals are merely rewritten.
  for (const Term* l : lits)
    if (m.is_equality(l->get_symbol(), nullptr)) eqs.push_back(l);
  for (int round = 0; round < 20; ++round) {
    std::map<const Term*, const Term*> parent;
    // A term without an entry is its own root. The assignment in the return shortens the chain for
    // later lookups.
    std::function<const Term*(const Term*)> find = [&](const Term* t) -> const Term* {
      auto it = parent.find(t);
      if (it == parent.end() || it->second == t) return t;
      return it->second = find(it->second);
    };
    for (const Term* e : eqs) {
      const Term *x = find(e->get_child(0)), *y = find(e->get_child(1));
      if (x != y) parent[x] = y;
    }
    std::map<const Term*, const Term*> rep;  // class root -> a common member
    std::set<const Term*> members;
    for (const Term* e : eqs)
      for (int i = 0; i < 2; ++i) members.insert(e->get_child(i));
    for (const Term* t : members)
      if (common(t)) rep.insert({find(t), t});
    std::vector<const Term*> from, to;
    for (const Term* t : members) {
      auto it = rep.find(find(t));
      // Only constants are replaced. An application such as h(xa) stays, even when its class has a
      // shared member, and changes just through its arguments.
      if (!common(t) && t->get_arity() == 0 && it != rep.end()) {
        from.push_back(t);
        to.push_back(it->second);
      }
    }
    bool all = true, grown = false;
    for (const Term* l : lits) {
      const Term* sl = common(l) || from.empty() ? l : m.substitute(l, from, to);
      if (!common(sl)) all = false;
      // A rewritten equality not yet in the list can join further classes, so it is added and
      // another round follows. Repeats are left out, as otherwise grown would stay true and the
      // loop would run to its limit.
      if (sl != l && m.is_equality(sl->get_symbol(), nullptr) &&
          std::find(eqs.begin(), eqs.end(), sl) == eqs.end()) {
        eqs.push_back(sl);
        grown = true;
      }
    }
    // Tested before grown: once all literals are shared, it no longer matters that new equalities
    // turned up in the same round.
    if (all) return true;
    if (!grown) return false;
  }
  return false;
}

TEST(EqSubstInterpolator, RandomLiteralSets)
{
  Fixture f;
  TermManager& m = f.tm;
  std::vector<const Term*> a_terms{f.c("xa", 'A'), f.c("ya", 'A'), f.c("c0", 'C'), f.c("c1", 'C')};
  // The last two entries are the very shared constants of the A pool, so the two random sides have
  // something to disagree about.
  std::vector<const Term*> b_terms{f.c("zb", 'B'), f.c("wb", 'B'), a_terms[2], a_terms[3]};
  std::mt19937 rng(zolv_test::sweep_seed(9103));
  EqSubstInterpolator es(&m, &f.cls);
  int nonnull = 0, nulls = 0;
  // Past the fifty rounds only while an answer is still rare (a fresh seed
  // may draw fewer of one kind).
  for (int round = 0; round < 50 || ((nonnull <= 3 || nulls <= 3) && round < 200); ++round) {
    auto lits_of = [&](std::vector<const Term*>& pool, std::vector<const Term*>& out) {
      int n = std::uniform_int_distribution<int>(1, 4)(rng);
      for (int i = 0; i < n; ++i) {
        auto pick = [&] {
          const Term* t = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
          // About a third of the terms are wrapped in h, which brings in applications over local
          // constants that can be resolved only through their argument.
          return std::bernoulli_distribution(0.3)(rng) ? f.app("h", {t}) : t;
        };
        const Term* e = m.make_equal(pick(), pick());
        // Equalities that simplify to true or false are dropped. A side may end up with fewer
        // literals than drawn, or none, and such a round is skipped below.
        if (e == m.make_true() || e == m.make_false()) continue;
        out.push_back(std::bernoulli_distribution(0.3)(rng) ? m.make_not(e) : e);
      }
    };
    std::vector<const Term*> a, b;
    lits_of(a_terms, a);
    lits_of(b_terms, b);
    if (a.empty() || b.empty()) continue;
    const Term* fa = m.make_true();
    for (const Term* t : a) fa = m.make_and(fa, t);
    const Term* fb = m.make_true();
    for (const Term* t : b) fb = m.make_and(fb, t);
    // Only unsatisfiable pairs have interpolants.
    std::string joint = z3_answer(m, m.make_and(fa, fb));
    if (joint.empty()) GTEST_SKIP() << "z3 not installed";
    // Satisfiable pairs have no interpolant, and a pair z3 leaves undecided proves nothing, so
    // both kinds are passed over without counting.
    if (joint != "unsat") continue;
    const Term* I = es.get_interpolant(lits(m, a), lits(m, b));
    // Null is an allowed answer, but only when neither side can be rewritten to shared terms. The
    // test's own pass is therefore run on A and on B, and success on either is a failure.
    if (!I) {
      ++nulls;
      EXPECT_FALSE(own_pass_reaches_common(m, f.cls, a)) << "round " << round << ": A reaches a common formula";
      EXPECT_FALSE(own_pass_reaches_common(m, f.cls, b)) << "round " << round << ": B reaches a common formula";
      continue;
    }
    ++nonnull;
    f.check(a, b, I, "round " + std::to_string(round));
  }
  // Guards against a sweep that tests nothing: both outcomes, an interpolant and a justified null,
  // must have occurred at least four times.
  EXPECT_GT(nonnull, 3) << nulls << " null";
  EXPECT_GT(nulls, 3) << nonnull << " answered";
}

}  // namespace
