// The fifth rounding mode (to nearest, ties away from zero) through the
// exported interface: SMT-LIB fixtures read, decided under each
// floating-point mode and judged by z3 (verdict, model, and the model's
// uniqueness where the fixture pins it down), and RNA read and written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_support.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/api/zolvane.h"

using api_test::Env;
using api_test::same;
using api_test::take;

namespace {

// Constants of the formats (3,5) and (5,11).
const std::string kOne = "(fp #b0 #b011 #b0000)";      // 1
const std::string kTie = "(fp #b0 #b000 #b0010)";      // 2^-5: 1 + 2^-5 lies halfway
const std::string kUp = "(fp #b0 #b011 #b0001)";       // 1 + 2^-4
const std::string kNegOne = "(fp #b1 #b011 #b0000)";   // -1
const std::string kNegUp = "(fp #b1 #b011 #b0001)";    // -(1 + 2^-4)
// The least subnormal of (5,11): 2^-14 * 2^-10 = 2^-24. Halved, it lies midway between zero and
// itself.
const std::string kMinSub = "(fp #b0 #b00000 #b0000000001)";
const std::string kTwo = "(fp #b0 #b10000 #b0000000000)";
const std::string kHalfway16 = "(fp #b0 #b01111 #b0000100000)";  // 1 + 2^-5 in (5,11)
const std::string kTwoAndHalf = "(fp #b0 #b10000 #b0100000000)";  // 2.5
// 2^11 * (1 + 2^-10) = 2050. Neighbours are 2 apart here, so 2049 is a tie between 2048 and 2050.
const std::string k2050 = "(fp #b0 #b11010 #b0000000001)";

// One problem, kept as text so that the solver under test and z3 read the same formula.
struct Fixture {
  const char* name;
  std::string decls, body;
  // Constants whose model values are pinned for z3; each must be declared in decls. Fixtures
  // expected to be unsat leave it empty, since they have no model to check.
  std::vector<std::string> vars;
  // The model is the only one: z3 must refute every other.
  bool unique;
  // The interval mode decides it; otherwise it must refuse with an error.
  bool interval;
};

const std::string F35 = "(_ FloatingPoint 3 5)", F511 = "(_ FloatingPoint 5 11)";

// Most ties with a symbolic mode are built alike: the result is fixed to the neighbour away from
// zero, and the one directed mode that also reaches it is excluded, which leaves RNA alone. For 1
// + 2^-5 in (3,5), RNE, RTZ and RTN give 1, while RTP and RNA give 1 + 2^-4; with RTP ruled out
// the model is unique. For the negative difference the excluded mode is RTN instead.
std::vector<Fixture> fixtures()
{
  return {
      {"five distinct modes",
       "(declare-fun r1 () RoundingMode)(declare-fun r2 () RoundingMode)(declare-fun r3 () RoundingMode)"
       "(declare-fun r4 () RoundingMode)(declare-fun r5 () RoundingMode)",
       "(distinct r1 r2 r3 r4 r5)", {"r1", "r2", "r3", "r4", "r5"}, false, true},
      {"six distinct modes", "(declare-fun r1 () RoundingMode)(declare-fun r2 () RoundingMode)"
       "(declare-fun r3 () RoundingMode)(declare-fun r4 () RoundingMode)(declare-fun r5 () RoundingMode)"
       "(declare-fun r6 () RoundingMode)",
       "(distinct r1 r2 r3 r4 r5 r6)", {}, false, true},
      {"the mode besides the four", "(declare-fun r () RoundingMode)", "(distinct r RNE RTZ RTP RTN)", {"r"}, true,
       true},
      {"a sum's tie under a symbolic mode", "(declare-fun r () RoundingMode)(declare-fun x () " + F35 + ")",
       "(and (= x (fp.add r " + kOne + " " + kTie + ")) (= x " + kUp + ") (not (= r RTP)))", {"r", "x"}, true, true},
      {"a difference's tie away from zero", "(declare-fun r () RoundingMode)(declare-fun x () " + F35 + ")",
       "(and (= x (fp.sub r " + kNegOne + " " + kTie + ")) (= x " + kNegUp + ") (not (= r RTN)))", {"r", "x"}, true,
       true},
      {"the operand of a tie", "(declare-fun x () " + F35 + ")",
       "(and (= (fp.add roundNearestTiesToAway x " + kTie + ") " + kUp + ") (fp.leq " + kOne + " x) (fp.lt x " + kUp +
           "))",
       {"x"}, true, true},
      {"no tie rounds down", "(declare-fun x () " + F35 + ")",
       "(and (= x " + kOne + ") (= (fp.add RNA x " + kTie + ") x))", {}, false, true},
      {"half the least subnormal", "(declare-fun r () RoundingMode)(declare-fun y () " + F511 + ")",
       "(and (= y (fp.div r " + kMinSub + " " + kTwo + ")) (not (fp.isZero y)) (not (= r RTP)))", {"r", "y"}, true,
       true},
      {"a conversion's tie", "(declare-fun r () RoundingMode)(declare-fun x () " + F511 + ")(declare-fun y () " + F35 + ")",
       "(and (= x " + kHalfway16 + ") (= y ((_ to_fp 3 5) r x)) (= y " + kUp + ") (not (= r RTP)))",
       {"r", "x", "y"}, true, true},
      {"an integer's tie", "(declare-fun r () RoundingMode)(declare-fun b () (_ BitVec 13))(declare-fun y () " + F511 + ")",
       "(and (= b #b0100000000001) (= y ((_ to_fp 5 11) r b)) (= y " + k2050 + ") (not (= r RTP)))",
       {"r", "b", "y"}, true, false},
      {"a tie to an integer", "(declare-fun r () RoundingMode)(declare-fun x () " + F511 + ")(declare-fun b () (_ BitVec 4))",
       "(and (= x " + kTwoAndHalf + ") (= b ((_ fp.to_sbv 4) r x)) (= b #x3) (not (= r RTP)))", {"r", "x", "b"}, true,
       false},
  };
}

// Runs in two phases: each fixture is solved here under modes 0 to 2 while one z3 script grows
// alongside, then z3 runs once and its output is matched against the recorded expectations.
TEST(ApiTiesAway, FixturesAgreeWithZ3InEveryMode)
{
  const std::string z3 = zolv_test::find_program("z3");
  // Without z3 the whole test is skipped, including the comparison of the modes with each other.
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  std::string script = "(set-option :print-success false)\n";
  // The answer z3 owes to one model query; fixture is the index that ties it to its verdict when
  // the output is read.
  struct Expect {
    std::size_t fixture;
    std::string what, answer;
  };
  std::vector<Expect> expect;
  std::vector<std::string> verdicts;
  const std::vector<Fixture> all_fixtures = fixtures();
  for (std::size_t k = 0; k < all_fixtures.size(); ++k) {
    const Fixture& f = all_fixtures[k];
    const std::string text = f.decls + "(assert " + f.body + ")\n";
    // The push and pop scope the declarations as well, so fixtures can reuse names such as r and x
    // with other sorts.
    script += "(push 1)\n" + text + "(check-sat)\n(pop 1)\n";
    std::string ours;
    for (int mode = 0; mode <= 2; ++mode) {
      const std::string what = std::string(f.name) + ", floating-point mode " + std::to_string(mode);
      Env e({{"model_generation", "true"}, {"theory.fp.mode", std::to_string(mode).c_str()}});
      zolv_term t = zolv_from_smtlib2(e.env, text.c_str());
      ASSERT_FALSE(ZOLV_ERROR_TERM(t)) << what << ": " << e.error();
      ASSERT_EQ(zolv_assert_formula(e.env, t), 0) << what << ": " << e.error();
      const zolv_result r = zolv_solve(e.env);
      // Mode 2 has to give up with an error on these fixtures. The continue leaves the verdict of
      // modes 0 and 1 in place and adds no query to the script.
      if (mode == 2 && !f.interval) {
        EXPECT_EQ(r, ZOLV_UNKNOWN) << what << ": refused, not decided";
        EXPECT_FALSE(e.error().empty()) << what;
        continue;
      }
      ASSERT_NE(r, ZOLV_UNKNOWN) << what << ": " << e.error();
      const std::string v = r == ZOLV_SAT ? "sat" : "unsat";
      // The first mode that decides sets the verdict; later ones are held to it.
      if (ours.empty()) ours = v;
      EXPECT_EQ(v, ours) << what << ": the modes disagree";
      if (r != ZOLV_SAT) continue;
      // Two forms of the same model: pins asserts each equation separately, all nests them in one
      // conjunction that can be negated. Starting from "true" keeps it well formed at every step:
      // for r and x it becomes (and (and true (= r ...)) (= x ...)).
      std::string pins, all = "true";
      for (const std::string& name : f.vars) {
        zolv_term c = zolv_make_constant(e.env, zolv_find_decl(e.env, name.c_str()));
        zolv_term val = zolv_get_model_value(e.env, c);
        ASSERT_FALSE(ZOLV_ERROR_TERM(val)) << what << ": " << e.error();
        const std::string eq = "(= " + name + " " + take(zolv_to_smtlib2_term(e.env, val)) + ")";
        pins += "(assert " + eq + ")";
        all = "(and " + all + " " + eq + ")";
      }
      script += "(push 1)\n" + text + pins + "\n(check-sat)\n(pop 1)\n";
      expect.push_back({k, what + ": z3 checks the model " + pins, "sat"});
      if (f.unique) {
        // The formula with the model's conjunction negated is satisfiable exactly when a model
        // differs in at least one listed constant, so unsat proves uniqueness.
        script += "(push 1)\n" + text + "(assert (not " + all + "))\n(check-sat)\n(pop 1)\n";
        expect.push_back({k, what + ": z3 finds another model than " + pins, "unsat"});
      }
    }
    // Pushed once per fixture, so the index in verdicts equals the index in all_fixtures.
    verdicts.push_back(ours);
  }
  const std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  // z3's answers come in the script's order: per fixture its verdict, then
  // the model checks of that fixture.
  std::size_t at = 0, e = 0;
  for (std::size_t k = 0; k < all_fixtures.size(); ++k) {
    ASSERT_LT(at, lines.size()) << "z3 answered too little";
    EXPECT_EQ(verdicts[k], lines[at++]) << all_fixtures[k].name << ": our verdict against z3's";
    // Entries were appended in fixture order, so a single cursor suffices. A unique sat fixture
    // decided in all three modes takes 1 + 3 * 2 = 7 lines of output; one that mode 2 refuses
    // takes 1 + 2 * 2 = 5.
    for (; e < expect.size() && expect[e].fixture == k; ++e) {
      ASSERT_LT(at, lines.size()) << "z3 answered too little";
      EXPECT_EQ(lines[at++], expect[e].answer) << expect[e].what;
    }
  }
  // Leftover lines, such as an error message among the answers, would mean that the pairing above
  // had slipped.
  EXPECT_EQ(at, lines.size()) << "z3 answered too much";
}

TEST(ApiTiesAway, ReadAndWrittenBack)
{
  Env e;
  zolv_term rna = zolv_make_fp_roundingmode_nearest_away(e.env);
  ASSERT_FALSE(ZOLV_ERROR_TERM(rna)) << e.error();
  EXPECT_TRUE(zolv_term_is_fp_roundingmode_nearest_away(e.env, rna));
  EXPECT_FALSE(zolv_term_is_fp_roundingmode_nearest_even(e.env, rna));
  EXPECT_FALSE(zolv_term_is_fp_roundingmode_nearest_away(e.env, zolv_make_fp_roundingmode_nearest_even(e.env)));
  EXPECT_EQ(take(zolv_to_smtlib2_term(e.env, rna)), "RNA");
  // Declared up front because the texts parsed below use r without declaring it.
  zolv_term r = zolv_make_constant(e.env, zolv_declare_function(e.env, "r", zolv_get_fp_roundingmode_type(e.env)));
  zolv_term f = zolv_from_smtlib2(e.env, "(assert (= r RNA))");
  ASSERT_FALSE(ZOLV_ERROR_TERM(f)) << e.error();
  // The short and the long SMT-LIB name must yield the same term, and so must the bare formula
  // read without an assert.
  EXPECT_TRUE(same(f, zolv_from_smtlib2(e.env, "(assert (= r roundNearestTiesToAway))")));
  EXPECT_TRUE(same(f, zolv_from_string(e.env, "(= r RNA)")));
  const std::string written = take(zolv_to_smtlib2(e.env, f));
  EXPECT_NE(written.find("RNA"), std::string::npos) << written;
  // A second environment knows nothing of r, so the lookup below succeeds only if the written text
  // carries its declaration.
  Env back;
  zolv_term g = zolv_from_smtlib2(back.env, written.c_str());
  ASSERT_FALSE(ZOLV_ERROR_TERM(g)) << back.error() << "\n" << written;
  zolv_term r2 = zolv_make_constant(back.env, zolv_find_decl(back.env, "r"));
  // The expected equation is rebuilt inside the second environment, so both sides of the
  // comparison belong to it.
  EXPECT_TRUE(same(g, zolv_make_equal(back.env, r2, zolv_make_fp_roundingmode_nearest_away(back.env)))) << written;
  (void)r;
}

}  // namespace
