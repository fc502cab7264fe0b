// The interpolation driver of the lazy bit-vector solver and its bit-level
// engine, on conflicts given directly with a table classifier. Interpolants
// are checked by exhaustive evaluation over 3-bit words (A implies I, I and
// B inconsistent, I over the shared word only); errors, the split of
// AB-mixed equalities, the engine order and the debugging dumps (read back
// and, where installed, decided by z3).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "unit/zolv/theory/bv/bv_peers.h"
#include "zolv/dpll/dpllproof.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/bvinterpolator.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/utils/configuration.h"
#include "unit/zolv/theory/table_classifier.h"
#include "zolv/theory/eqitpmap.h"

namespace {

using zolv::Term;
using zolv::TheoryLit;
using zolv::bv::lazy::BitInterpolator;
using zolv::bv::lazy::BvProof;
using zolv::bv::lazy::Interpolator;
using Cls = zolv::itp::TheoryClassifier;

// Three-bit words keep the brute-force check small: x, s and y take 8 values each, 512 assignments
// in total. The member order matters, since simp takes the address of tm and the initializers of
// x, s and y call var, which uses tm.
struct ItpFixture : ::testing::Test {
  zolv::TermManager tm;
  zolv::StdTermSimplifier simp{&tm};
  zolv_test::TableClassifier cls;
  const Term* x = var("x");  // A-local
  const Term* s = var("s");  // shared
  const Term* y = var("y");  // B-local

  // Simplification stays off so that terms keep the shape a test writes. Only holds and one dump
  // test switch it on for a moment, and both switch it off again.
  void SetUp() override
  {
    tm.set_simplifier(&simp);
    tm.enable_simplifications(false);
  }
  const Term* var(const std::string& n) { return tm.make_constant(tm.make_symbol(n, tm.get_bv_type(3))); }
  const Term* num(int v) { return tm.make_bv_number(v, 3); }
  // The status is stored per atom, not per literal, so a literal and its negation share one entry
  // and the last call for an atom decides it. An atom that never passes through here has no entry
  // in the table, which the partition test relies on.
  TheoryLit lit(const Term* atom, int status, bool neg = false)
  {
    cls.status[atom] = status;
    return TheoryLit(atom, neg);
  }
  // The truth of f under x, s, y, by constant folding.
  bool holds(const Term* f, int xv, int sv, int yv)
  {
    // Folding is needed here because the substituted formula must collapse to true or false; with
    // simplification off it would stay a term over numbers. The switch goes back off at once, not
    // to its previous state, so a caller that needs it on must set it again.
    tm.enable_simplifications(true);
    const Term* r = tm.substitute(f, {x, s, y}, {num(xv), num(sv), num(yv)});
    tm.enable_simplifications(false);
    // A formula that does not fold is recorded as a failure and then counts as false. EXPECT is
    // used because gtest's ASSERT macros cannot return from a function with a result.
    EXPECT_TRUE(r == tm.make_true() || r == tm.make_false()) << "no constant: " << r->to_shallow_str();
    return r == tm.make_true();
  }
  // Each literal lands on exactly one side: B-colorable ones belong to the B conjunction, all
  // others to the A conjunction. The status argument only selects which of the two is built, so it
  // should be A_LOCAL or B_LOCAL.
  const Term* conj(const std::vector<TheoryLit>& ls, int status)
  {
    // A side without literals stays true. An empty A then demands an interpolant that holds
    // everywhere, an empty B one that holds nowhere.
    const Term* f = tm.make_true();
    for (TheoryLit l : ls)
      if (zolv::itp::TheoryClassifier::is_B_colorable(cls.status[l.atom()]) == (status == Cls::B_LOCAL))
        f = tm.make_and(f, l.is_negated() ? tm.make_not(l.atom()) : l.atom());
    return f;
  }
  // Example with A: x = s + 1, x = 3 and B: s = 5. A holds only at x = 3, s = 2, for all 8 values
  // of y, and the interpolant must be true there; B holds at s = 5 for all 64 pairs of x and y,
  // and it must be false there. The formula s = 2 passes both. The ASSERT on null leaves this
  // helper only, so the calling test goes on.
  void expect_interpolant(const std::vector<TheoryLit>& lits, const Term* itp, const std::string& what)
  {
    ASSERT_NE(itp, nullptr) << what;
    const Term* a = conj(lits, Cls::A_LOCAL);
    const Term* b = conj(lits, Cls::B_LOCAL);
    for (int xv = 0; xv < 8; ++xv)
      for (int sv = 0; sv < 8; ++sv)
        for (int yv = 0; yv < 8; ++yv) {
          // x and y are substituted too, although an interpolant should not contain them. One that
          // does still folds to a constant here, and the walk below reports the local word.
          const bool i = holds(itp, xv, sv, yv);
          if (holds(a, xv, sv, yv)) {
            EXPECT_TRUE(i) << what << ": A does not imply " << itp->to_shallow_str();
          }
          if (holds(b, xv, sv, yv)) {
            EXPECT_FALSE(i) << what << ": B meets " << itp->to_shallow_str();
          }
        }
    // Walks the interpolant with an explicit stack and compares term pointers. The seen set visits
    // a shared subterm once, which keeps the walk linear in the number of distinct terms.
    std::vector<const Term*> stack{itp};
    std::set<const Term*> seen;
    while (!stack.empty()) {
      const Term* t = stack.back();
      stack.pop_back();
      if (!seen.insert(t).second) continue;
      EXPECT_TRUE(t != x && t != y) << what << ": local word in " << itp->to_shallow_str();
      for (std::size_t k = 0; k < t->get_arity(); ++k) stack.push_back(t->get_child(k));
    }
  }
};

TEST_F(ItpFixture, BitLevelInterpolantsOfConflictsHoldEverywhere)
{
  struct Case {
    const char* name;
    std::vector<TheoryLit> lits;
  };
  // Why each pair conflicts: in successor A forces s = 2 against 5; in order 6 < s forces s = 7,
  // and nothing is above 7; in masks x & 3 clears the bit that 4 tests; in negated and shift A
  // makes s even while B makes it odd; in signed x = 0 turns s < x into s < 0, which B denies.
  const std::vector<Case> cases = {
      {"successor", {lit(tm.make_equal(x, tm.make_bv_add(s, num(1))), Cls::A_LOCAL),
                     lit(tm.make_equal(x, num(3)), Cls::A_LOCAL), lit(tm.make_equal(s, num(5)), Cls::B_LOCAL)}},
      {"order", {lit(tm.make_bv_ult(x, s), Cls::A_LOCAL), lit(tm.make_equal(x, num(6)), Cls::A_LOCAL),
                 lit(tm.make_bv_ult(s, y), Cls::B_LOCAL), lit(tm.make_bv_ule(y, num(7)), Cls::B_LOCAL)}},
      {"masks", {lit(tm.make_equal(s, tm.make_bv_and(x, num(3))), Cls::A_LOCAL),
                 lit(tm.make_equal(tm.make_bv_and(s, num(4)), num(4)), Cls::B_LOCAL)}},
      {"negated", {lit(tm.make_equal(s, tm.make_bv_mul(x, num(2))), Cls::A_LOCAL),
                   lit(tm.make_equal(tm.make_bv_and(s, num(1)), num(0)), Cls::B_LOCAL, true)}},
      {"shift", {lit(tm.make_equal(s, tm.make_bv_lshl(x, num(1))), Cls::A_LOCAL),
                 lit(tm.make_equal(s, tm.make_bv_or(y, num(1))), Cls::B_LOCAL)}},
      {"signed", {lit(tm.make_bv_slt(s, x), Cls::A_LOCAL), lit(tm.make_equal(x, num(0)), Cls::A_LOCAL),
                  lit(tm.make_bv_slt(s, num(0)), Cls::B_LOCAL, true)}},
  };
  // Five options, two simplification settings and six conflicts give 60 runs. No backend is
  // passed, so whatever order an option asks for, the bit-level engine has to be the one that
  // answers.
  for (int option = 0; option <= 4; ++option)
    for (bool simpl : {false, true})
      for (const Case& c : cases) {
        Interpolator itp(&tm, nullptr, Interpolator::mode_from_option(option), simpl);
        BvProof p(c.lits);
        const std::string what = std::string(c.name) + " option " + std::to_string(option);
        expect_interpolant(c.lits, itp.get_interpolant(&cls, &p), what);
        EXPECT_STREQ(itp.last_engine(), "bit") << what;
      }
}

TEST_F(ItpFixture, BitLevelConstantAnswers)
{
  BitInterpolator bit(&tm, nullptr, false);
  // x < 0 folds to false while bit-blasting: no search is needed.
  const TheoryLit a_false = lit(tm.make_bv_ult(x, num(0)), Cls::A_LOCAL);
  const TheoryLit b_false = lit(tm.make_bv_ult(y, num(0)), Cls::B_LOCAL);
  const TheoryLit a_any = lit(tm.make_equal(x, s), Cls::A_LOCAL);
  const TheoryLit b_any = lit(tm.make_equal(y, s), Cls::B_LOCAL);
  const TheoryLit common = lit(tm.make_equal(s, num(2)), Cls::AB_COMMON);
  const TheoryLit common_neg = lit(tm.make_equal(s, num(2)), Cls::AB_COMMON, true);
  // The answers are compared by pointer, so the constant itself is required, not an equivalent
  // formula. A false A implies false; in the next case B is false, so true already contradicts it
  // and follows from any A.
  BvProof p1({a_false, b_any});
  EXPECT_EQ(bit.get_interpolant(&cls, &p1), tm.make_false());
  BvProof p2({a_any, b_false});
  EXPECT_EQ(bit.get_interpolant(&cls, &p2), tm.make_true());
  // All common: everything goes to B, and the interpolant is true.
  BvProof p3({common, common_neg});
  EXPECT_EQ(bit.get_interpolant(&cls, &p3), tm.make_true());
  // A satisfiable "conflict" is refused, not answered.
  BvProof p4({a_any, b_any});
  // x = s and y = s hold together whenever all three words are equal, for instance all 0, so no
  // interpolant exists. Only the interpolator's own error type is caught; another exception would
  // escape and fail the test.
  try {
    bit.get_interpolant(&cls, &p4);
    ADD_FAILURE() << "no error for a satisfiable conflict";
  } catch (const Interpolator::error& e) {
    EXPECT_STREQ(e.what(), "bit-level interpolation: the conflict is satisfiable");
  }
}

TEST_F(ItpFixture, ConjunctsAreSplitOnceAndFolded)
{
  BitInterpolator bit(&tm, nullptr, false);
  const Term* p = tm.make_constant(tm.make_symbol("p", tm.get_bv_type(1)));
  const Term* q = tm.make_constant(tm.make_symbol("q", tm.get_bv_type(1)));
  std::vector<const Term*> out;
  // The nested conjunction lists p, q, p; the repeated p is dropped and the order of first
  // occurrence is kept. The later calls reuse out without clearing it, so the expected lists also
  // check that each call replaces the old contents.
  bit.extract_toplevel_conjuncts(tm.make_bv_and(p, tm.make_bv_and(q, p)), out);
  EXPECT_EQ(out, (std::vector<const Term*>{p, q}));
  bit.extract_toplevel_conjuncts(tm.make_bv_or(p, tm.make_bv_not(p)), out);
  EXPECT_EQ(out, (std::vector<const Term*>{tm.make_bv_number(1, 1)}));
  // Conjuncts are tidied one by one, never against each other.
  bit.extract_toplevel_conjuncts(tm.make_bv_and(tm.make_bv_not(q), tm.make_bv_and(q, p)), out);
  // q and !q both stay, although together they make the conjunction 0. The two disjunctions in
  // this test fold because the contradiction or tautology lies inside a single conjunct: q | !q is
  // 1, and its negation 0.
  EXPECT_EQ(out, (std::vector<const Term*>{tm.make_bv_not(q), q, p}));
  bit.extract_toplevel_conjuncts(tm.make_bv_not(tm.make_bv_or(q, tm.make_bv_not(q))), out);
  EXPECT_EQ(out, (std::vector<const Term*>{tm.make_bv_number(0, 1)}));
}

TEST_F(ItpFixture, ProofErrorsAreReported)
{
  BitInterpolator bit(&tm, nullptr, false);
  BitInterpolator::Sides sides;
  // The engine is handed a pointer to sides. Since sides is declared after bit and so destroyed
  // before it, the request is taken back at the end of the test.
  bit.set_request(&sides);
  // Turns any standard exception into its text. A call that does not throw gives "(none)", so a
  // missing error shows up as a plain mismatch.
  auto message = [&](zolv::proof::Proof* p) -> std::string {
    try {
      bit.get_bit_interpolant(p);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(none)";
  };
  EXPECT_EQ(message(nullptr), "Unknown proof step in resolution");
  BvProof other({});
  EXPECT_EQ(message(&other), "Unknown proof step in resolution");

  zolv::Configuration cfg;
  cfg.proof_generation = true;
  zolv::DpllSolver solver(&cfg.dpll, &tm);
  const int v = solver.new_var();
  const int w = solver.new_var();
  // The clause is v | !w. The checks below lead it through its states: on no side, on a side with
  // w not yet mapped to a word's bit, and finally complete.
  std::vector<zolv::dpll::Lit> lits{zolv::dpll::make_lit(v, false), zolv::dpll::make_lit(w, true)};
  zolv::dpll::Clause* c = solver.add_clause_inplace(lits, false, true);
  ASSERT_NE(c, nullptr);
  c->retain();
  auto* hyp = new zolv::dpll::proof::ClauseHyp(c);
  EXPECT_EQ(message(hyp), "Hypothesis belongs neither to A nor to B");
  // current selects the side that the following add calls fill, so it has to be set before them.
  // The clause and v go to side 0, w to side 1.
  sides.current = 0;
  sides.add_clause(c);
  sides.add_var(v);
  sides.current = 1;
  sides.add_var(w);
  // Only w is complained about, although v has no word bit either: v occurs just on the clause's
  // own side, so its literal is left out of the result.
  EXPECT_EQ(message(hyp), "Unknown bit variable in hypothesis: " + std::to_string(w));
  bit.map_bit(w, s, 2);
  // With w mapped to bit 2 of s, the literal !w becomes the negated one-bit extract of s, and v
  // does not appear. The same hyp serves all three calls and is given up with release only
  // afterwards.
  EXPECT_EQ(bit.make_global(hyp), tm.make_bv_not(tm.make_bv_extract(2, 2, s)));
  zolv::dpll::proof::release(hyp);
  bit.set_request(nullptr);
}

TEST_F(ItpFixture, PartitionErrorsAndMixedSplits)
{
  Interpolator itp(&tm, nullptr, Interpolator::BIT_ONLY, false);
  // The atom is built without lit, so the table has no status for it and the classifier answers
  // UNKNOWN. The literal is negated to check that the message prints the sign as well.
  const Term* unknown = tm.make_equal(x, y);
  BvProof bad({TheoryLit(unknown, true)});
  try {
    itp.get_interpolant(&cls, &bad);
    ADD_FAILURE() << "no error";
  } catch (const zolv::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Bad classification for lit !" + tm.to_shallow_str_literal(unknown) + ": UNKNOWN");
  }

  zolv::itp::EqItpMap map(&tm);
  const Term* mixed = tm.make_equal(x, y);
  // s is the shared term between x and y. The mixed equality x = y can therefore be replaced by x
  // = s and y = s, each of which belongs to one side.
  map.insert(mixed, {x, y, s});
  const Term* keep = tm.make_bv_ult(x, s);
  // The split reads the classifier's term_status table, so this entry is made directly and not
  // through lit, which fills status.
  cls.term_status[keep] = Cls::A_LOCAL;
  BvProof p({TheoryLit(keep), TheoryLit(mixed), TheoryLit(keep, true)});
  BvProof* split = itp.split_mixed_proof(&cls, &p, map);
  // The two halves take the place of the mixed literal, the x half first, and the neighbours keep
  // their order: three literals become four.
  const std::vector<TheoryLit> want{TheoryLit(keep), TheoryLit(zolv::make_interface_equality(&tm, x, s)),
                                    TheoryLit(zolv::make_interface_equality(&tm, y, s)), TheoryLit(keep, true)};
  EXPECT_EQ(split->get_lits(), want);
  // The caller receives one reference to the new proof and must drop it with decr_ref. The same
  // holds below, where an empty map leaves the literals unchanged.
  EXPECT_EQ(split->get_refcount(), 1);
  split->decr_ref();

  zolv::itp::EqItpMap empty(&tm);
  BvProof plain({TheoryLit(keep, true), TheoryLit(keep)});
  split = itp.split_mixed_proof(&cls, &plain, empty);
  EXPECT_EQ(split->get_lits(), plain.get_lits());
  split->decr_ref();

  // A disequality cannot be split the same way: with x = 1, y = 2, s = 1 the literal x != y holds,
  // yet x != s does not.
  BvProof neg({TheoryLit(mixed, true)});
  try {
    itp.split_mixed_proof(&cls, &neg, map);
    ADD_FAILURE() << "no error";
  } catch (const Interpolator::error& e) {
    EXPECT_STREQ(e.what(), "can't handle negated AB-mixed equality");
  }
  // This equality has neither an entry in the map nor a term status, so it can be neither split
  // nor assigned to a side, and the split refuses it.
  BvProof unsplit({TheoryLit(tm.make_equal(x, s))});
  try {
    itp.split_mixed_proof(&cls, &unsplit, map);
    ADD_FAILURE() << "no error";
  } catch (const Interpolator::error& e) {
    EXPECT_STREQ(e.what(), "splitting of AB-mixed terms not supported");
  }
}

// The engines asked, in order; both fake backends decline.
std::string engines_asked;
const Term* null_backend(zolv::TermManager*, Cls*, const std::vector<TheoryLit>&, const std::vector<TheoryLit>&)
{
  // The trailing blank separates the names, so the collected text can be compared directly with
  // the order column of the table below, such as "eqsubst lia ".
  engines_asked += "eqsubst ";
  return nullptr;
}
const Term* null_lia_backend(zolv::TermManager*, const Term*, const Term*)
{
  engines_asked += "lia ";
  return nullptr;
}

TEST_F(ItpFixture, ModesChooseTheEngines)
{
  // order names only the engines asked before the bit level, which is why it is empty for
  // BIT_ONLY.
  struct Row {
    int option;
    Interpolator::Mode mode;
    const char* order;
  };
  // An option outside 0 to 4, here -3, selects the same mode as option 0.
  const Row rows[] = {{0, Interpolator::EQSUBST_LIA_BIT, "eqsubst lia "}, {1, Interpolator::LIA_BIT, "lia "},
                      {2, Interpolator::BIT_ONLY, ""},       {3, Interpolator::LIA_EQSUBST_BIT, "lia eqsubst "},
                      {4, Interpolator::EQSUBST_BIT, "eqsubst "},     {-3, Interpolator::EQSUBST_LIA_BIT, "eqsubst lia "}};
  const std::vector<TheoryLit> lits{lit(tm.make_equal(x, s), Cls::A_LOCAL), lit(tm.make_equal(x, num(1)), Cls::A_LOCAL),
                                    lit(tm.make_equal(s, num(2)), Cls::B_LOCAL)};
  for (const Row& r : rows) {
    EXPECT_EQ(Interpolator::mode_from_option(r.option), r.mode) << r.option;
    Interpolator itp(&tm, nullptr, r.mode, false, &null_backend, &null_lia_backend);
    const std::string order = r.order;
    // Both backends are passed for every row, so these checks show that the mode alone decides
    // which of them is in use.
    EXPECT_EQ(itp.has_eqsubst(), order.find("eqsubst") != std::string::npos) << r.option;
    EXPECT_EQ(itp.has_lia(), order.find("lia") != std::string::npos) << r.option;
    // The text is a global that outlives a row; without the reset each row would also see the
    // engines of the rows before it.
    engines_asked.clear();
    BvProof p(lits);
    expect_interpolant(lits, itp.get_interpolant(&cls, &p), "option " + std::to_string(r.option));
    // Every declining engine hands over to the next, the bit level last.
    EXPECT_EQ(engines_asked, order) << r.option;
    EXPECT_STREQ(itp.last_engine(), "bit");
  }
}

TEST_F(ItpFixture, DumpsWriteTheProblemAndTheCheck)
{
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char dir[] = "/tmp/qorvy_bvitp_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The dumps use relative file names, so the test moves into a fresh directory, where numbering
  // starts at 1. The working directory belongs to the whole process and is restored at the end.
  ASSERT_EQ(chdir(dir), 0);
  const std::vector<TheoryLit> lits{lit(tm.make_equal(x, tm.make_bv_add(s, num(1))), Cls::A_LOCAL),
                                    lit(tm.make_equal(x, num(3)), Cls::A_LOCAL),
                                    lit(tm.make_equal(s, num(5)), Cls::B_LOCAL)};
  Interpolator itp(&tm, nullptr, Interpolator::BIT_ONLY, false);
  BvProof p(lits);
  const Term* i = itp.get_interpolant(&cls, &p);
  itp.dump_interpolation_problem(&cls, &p);
  itp.dump_interpolation_check(&cls, &p, i);
  // A file that cannot be opened reads as an empty string, which then fails the searches below.
  auto read = [](const char* name) {
    std::ifstream in(name);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  };
  const std::string q = read("itp_query.1.smt");
  EXPECT_NE(q.find("(declare-fun"), std::string::npos) << q;
  EXPECT_NE(q.find("; A\n(assert (! "), std::string::npos) << q;
  EXPECT_NE(q.find(" :interpolation-group .gA))\n"), std::string::npos) << q;
  EXPECT_NE(q.find("; B\n(assert (! "), std::string::npos) << q;
  EXPECT_NE(q.find(" :interpolation-group .gB))\n"), std::string::npos) << q;
  const std::string tail = "))\n\n(check-sat)\n(get-interpolant (gA))\n";
  // This has to stop the test before the subtraction below, which is unsigned and would wrap for a
  // shorter text.
  ASSERT_GT(q.size(), tail.size());
  EXPECT_EQ(q.substr(q.size() - tail.size()), tail) << q;
  const std::string a = read("a_implies_itp.1.smt"), b = read("b_and_itp.1.smt");
  EXPECT_NE(a.find("; negated interpolant\n(assert\n"), std::string::npos) << a;
  EXPECT_NE(b.find("; interpolant\n(assert\n"), std::string::npos) << b;
  const std::string z3 = zolv_test::find_program("z3");
  if (!z3.empty()) {
    // Each file poses one half of the definition as a refutation: A with the negated interpolant,
    // and B with the interpolant. Two unsat answers together confirm it.
    auto answers = bv_test::first_lines(z3, {"-smt2", "-T:60"}, {a, b});
    EXPECT_EQ(answers, (std::vector<std::string>{"unsat", "unsat"})) << a << b;
  }
  // An interpolant naming a word of the other side only (as the negated B
  // part of a ready answer does) still gives files z3 reads: a conflict
  // of A: x = s + 1, s + 1 = 4 (a shared subterm, printed as a
  // definition) and B: s = y, y = 2, the interpolant !(s = y & y = 2).
  const std::vector<TheoryLit> other{lit(tm.make_equal(x, tm.make_bv_add(s, num(1))), Cls::A_LOCAL),
                                     lit(tm.make_equal(tm.make_bv_add(s, num(1)), num(4)), Cls::A_LOCAL),
                                     lit(tm.make_equal(s, y), Cls::B_LOCAL),
                                     lit(tm.make_equal(y, num(2)), Cls::B_LOCAL)};
  BvProof p2(other);
  // The interpolant is valid although it names y: A gives s + 1 = 4, so s = 3, while s = y and y =
  // 2 would need s = 2. B contradicts it directly, being the formula it negates.
  itp.dump_interpolation_check(&cls, &p2,
                               tm.make_not(tm.make_and(tm.make_equal(s, y), tm.make_equal(y, num(2)))));
  const std::string a2 = read("a_implies_itp.2.smt"), b2 = read("b_and_itp.2.smt");
  EXPECT_NE(a2.find("(define-fun "), std::string::npos) << a2;
  if (!z3.empty()) {
    auto answers = bv_test::first_lines(z3, {"-smt2", "-T:60"}, {a2, b2});
    EXPECT_EQ(answers, (std::vector<std::string>{"unsat", "unsat"})) << a2 << b2;
  }
  // The interpolant the A part itself (a ready answer): A & !I folds to
  // false, yet every symbol is declared.
  tm.enable_simplifications(true);
  // A as its own interpolant is trivially implied, and it still refutes B, since x = s + 1 and x =
  // 3 give s = 2 against s = 5.
  const Term* a_part = tm.make_and(lits[0].atom(), lits[1].atom());
  itp.dump_interpolation_check(&cls, &p, a_part);
  tm.enable_simplifications(false);
  const std::string a3 = read("a_implies_itp.3.smt"), b3 = read("b_and_itp.3.smt");
  if (!z3.empty()) {
    auto answers = bv_test::first_lines(z3, {"-smt2", "-T:60"}, {a3, b3});
    EXPECT_EQ(answers, (std::vector<std::string>{"unsat", "unsat"})) << a3 << b3;
  }
  // rmdir removes only an empty directory, so every dumped file goes first, while the relative
  // names still resolve.
  for (const char* f : {"itp_query.1.smt", "a_implies_itp.1.smt", "b_and_itp.1.smt", "a_implies_itp.2.smt",
                        "b_and_itp.2.smt", "a_implies_itp.3.smt", "b_and_itp.3.smt"})
    unlink(f);
  ASSERT_EQ(chdir(old), 0);
  rmdir(dir);
}

}  // namespace

namespace {

TEST_F(ItpFixture, DumpsThatCannotBeWrittenAreReportedAndSkipped)
{
  char dir[] = "/tmp/qorvy_bvitp_ro_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  // Directories in the way of every file name the dumps may choose.
  std::vector<std::string> blocked;
  // A directory cannot be opened for writing even by a privileged user, whom a read-only parent
  // directory might not stop. The loops make 300 of them, three stems for each of 100 numbers.
  for (int k = 1; k <= 100; ++k)
    for (const char* stem : {"itp_query.", "a_implies_itp.", "b_and_itp."}) {
      blocked.push_back(std::string(stem) + std::to_string(k) + ".smt");
      ASSERT_EQ(mkdir(blocked.back().c_str(), 0700), 0);
    }
  const std::vector<TheoryLit> lits{lit(tm.make_equal(x, tm.make_bv_add(s, num(1))), Cls::A_LOCAL),
                                    lit(tm.make_equal(x, num(3)), Cls::A_LOCAL),
                                    lit(tm.make_equal(s, num(5)), Cls::B_LOCAL)};
  Interpolator itp(&tm, nullptr, Interpolator::BIT_ONLY, false);
  // The reports go to the logger's BV section, so that section is enabled and its output captured;
  // the failed dumps themselves throw nothing into the test.
  std::ostringstream text;
  zolv::Logger log;
  log.set_out(&text);
  log.enable_section("BV");
  itp.set_logger(&log);
  BvProof p(lits);
  itp.dump_interpolation_problem(&cls, &p);
  // Any term would serve as the interpolant here, because neither check file can be opened.
  itp.dump_interpolation_check(&cls, &p, tm.make_true());
  // The request itself goes on.
  expect_interpolant(lits, itp.get_interpolant(&cls, &p), "after failed dumps");
  // The blocked names are relative, so they are removed before the test leaves the directory.
  for (const std::string& b : blocked) rmdir(b.c_str());
  ASSERT_EQ(chdir(old), 0);
  rmdir(dir);
  // The searches stop after the stem's dot, so they do not depend on which number the dump tried.
  EXPECT_NE(text.str().find("cannot open itp_query."), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("cannot open a_implies_itp."), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("cannot open b_and_itp."), std::string::npos) << text.str();
}

}  // namespace
