// Integer div and mod by numerals read from SMT-LIB 2 scripts: verdicts
// equal z3's on the same script, every model z3 accepts, and the refused
// forms (a non-constant or zero divisor, a Real operand) name their line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_support.h"
#include "unit/zolv/terms/peer_run.h"

using api_test::Env;

namespace {

// Kept apart from the declarations because z3 gets the problem without this line, while the
// environment gets both.
const std::string kLogic = "(set-logic QF_LIA)";
const std::string kDecls = "(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)";

// Gives the model's value of a declared constant as SMT-LIB text. It needs an environment with
// model generation on whose last solve was satisfiable. The printed text belongs to the caller, so
// it is copied and then freed.
std::string value_text(zolv_env env, const char* name)
{
  zolv_term v = zolv_get_model_value(env, zolv_make_constant(env, zolv_find_decl(env, name)));
  char* s = zolv_to_smtlib2_term(env, v);
  std::string r = s ? s : "";
  zolv_free(s);
  return r;
}

// The remainder is never negative, which fixes the quotient: -7 = 2 * (-4) + 1, so div is -4 and
// mod is 1. Several bodies sit at an edge: (div x 3) = 2 holds for x from 6 to 8, so x > 7 still
// has the solution 8 and x > 8 has none.
TEST(IntDivMod, AgreeWithZ3)
{
  // Both signs of dividend and divisor, nesting, constants folded, and the
  // wrapping arithmetic of the competition files (mod 2^32 around a
  // rounded-towards-zero quotient).
  const char* bodies[] = {
      "(assert (= (div x 3) 2))(assert (> x 7))",
      "(assert (= (div x 3) 2))(assert (> x 8))",
      "(assert (= (div x (- 3)) 2))(assert (< x (- 6)))",
      "(assert (= (div x (- 3)) 2))(assert (< x (- 8)))",
      "(assert (= (mod x 4) 3))(assert (< x 0))(assert (> x (- 3)))",
      "(assert (= (mod x (- 4)) 3))(assert (< x 0))(assert (> x (- 4)))",
      "(assert (not (= (mod (* 2 x) 2) 0)))",
      "(assert (not (= x (+ (* 5 (div x 5)) (mod x 5)))))",
      "(assert (not (and (<= 0 (mod x 7)) (< (mod x 7) 7))))",
      "(assert (= (div (div x 2) 3) (div x 6)))(assert (= (mod x 6) 5))(assert (< x 0))",
      "(assert (not (= (div (div x 2) 3) (div x 2 3))))",
      "(assert (= (div 7 (- 2)) (- 3)))(assert (= (mod (- 7) 2) 1))(assert (= (div (- 7) 2) (- 4)))",
      "(assert (= (div 7 2) 4))",
      "(assert (= y (mod x 2)))(assert (= z (mod (+ x 1) 2)))(assert (= y z))",
      "(assert (= y (let ((q (div x 1000))) (ite (and (< x 0) (not (= (mod x 1000) 0))) (+ q 1) q))))"
      "(assert (= z (mod y 4294967296)))(assert (> z 2147483647))(assert (< x 0))(assert (> x (- 5000)))",
      "(assert (= (mod x 256) 255))(assert (= (div x 256) (- 1)))(assert (not (= x (- 1))))",
      "(assert (<= (div x 2) (div y 2)))(assert (> x (+ y 1)))",
  };
  const std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  // One question per body, in the same order, so that an index into the verdicts also names the
  // body.
  std::vector<zolv_test::PeerQuestion> questions;
  for (const char* b : bodies) {
    const std::string problem = kDecls + b;
    SCOPED_TRACE(b);
    Env e(api_test::Options{{"model_generation", "true"}});
    zolv_term f = zolv_from_smtlib2(e.env, (kLogic + problem).c_str());
    ASSERT_TRUE(f.repr) << e.error();
    ASSERT_EQ(zolv_assert_formula(e.env, f), 0) << e.error();
    zolv_result r = zolv_solve(e.env);
    ASSERT_NE(r, ZOLV_UNKNOWN) << e.error();
    // Pushed before the unsatisfiable cases leave the loop, which keeps the indices in step with
    // bodies.
    questions.push_back({problem, r == ZOLV_SAT ? "sat" : "unsat", ""});
    if (r != ZOLV_SAT) continue;
    // The reference points into the vector's last element, so it holds until the next push_back.
    // For the first body the added text includes (assert (= x 8)); z3 must then accept the problem
    // with all three values fixed.
    std::string& fixed = questions.back().with_model = problem;
    for (const char* v : {"x", "y", "z"}) fixed += std::string("(assert (= ") + v + " " + value_text(e.env, v) + "))";
  }
  std::vector<std::string> judged = zolv_test::peer_disagreements(z3, questions, 20);
  // An empty string means that z3 agreed.
  for (std::size_t i = 0; i < questions.size(); ++i) EXPECT_EQ(judged[i], "") << bodies[i];
}

TEST(IntDivMod, RefusedForms)
{
  struct Row {
    const char* body;
    const char* message;
  } rows[] = {
      {"\n(assert (= (div 4 x) 1))", "div by a non-constant divisor unsupported (line: 2)"},
      {"(assert (= (mod x y) 1))", "mod by a non-constant divisor unsupported (line: 1)"},
      {"(assert (= (div x 0) 1))", "div by zero unsupported (line: 1)"},
      {"(assert (= (mod 3 0) 1))", "mod by zero unsupported (line: 1)"},
      {"(assert (= (div x 2.5) 1))", "ERROR: div takes Int arguments (line: 1)"},
      {"(declare-fun r () Real)(assert (= (mod r 2) 1))", "ERROR: mod takes Int arguments (line: 1)"},
      {"(assert (= (mod x 2 3) 1))", "ERROR: mod takes exactly 2 arguments (3 given) (line: 1)"},
      {"(assert (= (div x) 1))", "ERROR: div takes at least 2 arguments (1 given) (line: 1)"},
  };
  // A new environment for each row, so the message can't come from an earlier one.
  for (const Row& row : rows) {
    Env e;
    const std::string script = kLogic + kDecls + row.body;
    zolv_term f = zolv_from_smtlib2(e.env, script.c_str());
    EXPECT_FALSE(f.repr) << row.body;
    // The declarations take line 1; the row's own lines follow.
    EXPECT_EQ(e.error(), row.message) << row.body;
  }
}

}  // namespace
