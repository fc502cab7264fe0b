// The enumeration that decides what a peer leaves undecided, against
// answers known by construction: equations with 40-digit coefficients over
// bounded variables and one they fix (a planted solution refutes a wrong
// "unsat"), the printer's let chains, bounds from negated and strict
// literals, reals fixed by an equation, an equation's variables decided
// apart from the rest, and texts it must leave alone.
// Then the judge with a peer that decides nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "unit/zolv/terms/peer_run.h"

namespace {

const std::string wide_a = "16613357298981201179733349063260259856636";
const std::string wide_b = "11683582608466814350791035909652207480394";

// -a i0 - 6 i1 + b i3 = c over -1000 <= i0 <= 1000, -8 <= i1 <= 8.
std::string wide_equation(const std::string& c)
{
  return "(declare-fun i0 () Int)\n(declare-fun i1 () Int)\n(declare-fun i3 () Int)\n"
         "(assert (and (<= (- 1000) i0 1000) (<= (- 8) i1 8)\n"
         "  (= (+ (* (- " + wide_a + ") i0) (* (- 6) i1) (* " + wide_b + " i3)) " + c + ")))\n";
}

// The same question as the printer writes a lemma's negation.
std::string wide_lemma(const std::string& c)
{
  return "(declare-fun i0 () Int)\n(declare-fun i1 () Int)\n(declare-fun i3 () Int)\n"
         "(assert (let ((.def_81 (<= i1 8)))\n(let ((.def_5926 (not .def_81)))\n"
         "(let ((.def_83 (<= (- 8) i1)))\n(let ((.def_99 (not .def_83)))\n"
         "(let ((.def_76 (<= i0 1000)))\n(let ((.def_5923 (not .def_76)))\n"
         "(let ((.def_78 (<= (- 1000) i0)))\n(let ((.def_465 (not .def_78)))\n"
         "(let ((.def_5849 (* " + wide_b + " i3)))\n(let ((.def_20 (* (- 6) i1)))\n"
         "(let ((.def_5846 (* (- " + wide_a + ") i0)))\n(let ((.def_5847 (+ .def_5846 .def_20)))\n"
         "(let ((.def_5850 (+ .def_5847 .def_5849)))\n(let ((.def_5851 (= .def_5850 " + c + ")))\n"
         "(let ((.def_5911 (not .def_5851)))\n(let ((.def_5921 (or false .def_5911)))\n"
         "(let ((.def_5922 (or .def_5921 .def_465)))\n(let ((.def_5924 (or .def_5922 .def_5923)))\n"
         "(let ((.def_5925 (or .def_5924 .def_99)))\n(let ((.def_5927 (or .def_5925 .def_5926)))\n"
         "(let ((.def_5930 (not .def_5927)))\n.def_5930))))))))))))))))))))))\n";
}

// The same beside variables too many to enumerate and one left open.
std::string wide_among_many(const std::string& c)
{
  std::string t = wide_equation(c);
  return t.substr(0, t.find("(assert")) +
         "(declare-fun i4 () Int)\n(declare-fun i5 () Int)\n(declare-fun i7 () Int)\n"
         "(assert (and (<= (- 1000) i4 1000) (<= (- 1000) i5 1000) (or (<= (+ i4 i5) 3) (= i7 (* 2 i4)))))\n" +
         t.substr(t.find("(assert"));
}

// -3 a + 12 + 5 b: the point i0 = 3, i1 = -2, i3 = 5.
const std::string planted = "8577841145390468214755132358480257832074";
// Shifted by one: no point, as b is even and every other term is too.
const std::string shifted = "8577841145390468214755132358480257832075";

TEST(PeerEnumeration, DecidesWhatTheTextBoundsAndLeavesTheRest)
{
  struct Case {
    const char* what;
    std::string text;
    std::string answer;
  };
  const std::string ints = "(declare-fun x () Int)\n(declare-fun y () Int)\n";
  const std::vector<Case> cases = {
      {"wide equation, none of the bounded points fits", wide_equation("(- 20)"), "unsat"},
      {"wide equation, a planted point", wide_equation(planted), "sat"},
      {"wide equation, odd constant", wide_equation(shifted), "unsat"},
      {"lemma as printed, valid", wide_lemma("(- 20)"), "unsat"},
      {"lemma as printed, a planted counterexample", wide_lemma(planted), "sat"},
      // Unsat over the equation's variables alone is unsat; sat there
      // says nothing of the rest.
      {"wide equation among many, no point", wide_among_many("(- 20)"), "unsat"},
      {"wide equation among many, a planted point", wide_among_many(planted), ""},
      // 2 < x <= 5 from negated and strict literals; y = 3 x - 7 fixed;
      // x + y = 9 only at x = 4.
      {"bounds from negations",
       ints + "(assert (and (not (<= x 2)) (not (< 5 x)) (= (- (* 3 x) y) 7) (or (= (+ x y) 9) (> y 100))))\n",
       "sat"},
      {"bounds from negations, no point",
       ints + "(assert (and (not (<= x 2)) (not (< 5 x)) (= (- (* 3 x) y) 7) (distinct x 4) (= (+ x y) 9)))\n",
       "unsat"},
      // The only point on an edge of a range, so a range cut short loses it.
      {"lower edge of a negated bound", ints + "(assert (and (not (<= x 2)) (< x 6) (= y (* 2 x)) (= y 6)))\n", "sat"},
      {"upper edge of a strict bound", ints + "(assert (and (not (<= x 2)) (< x 6) (= y (* 2 x)) (= y 10)))\n", "sat"},
      {"past the upper edge", ints + "(assert (and (not (<= x 2)) (< x 6) (= y (* 2 x)) (= y 12)))\n", "unsat"},
      // -2 x > -5: x <= 2.
      {"edge through a negative coefficient",
       ints + "(assert (and (not (<= (* (- 2) x) (- 5))) (>= x (- 1)) (= y x) (= y 2)))\n", "sat"},
      {"past it", ints + "(assert (and (not (<= (* (- 2) x) (- 5))) (>= x (- 1)) (= y x) (= y 3)))\n", "unsat"},
      {"lower edge through a negative coefficient",
       ints + "(assert (and (> (* (- 3) x) (- 10)) (not (> (* (- 3) x) 3)) (= (+ y x) 0) (= y 1)))\n", "sat"},
      // 2 r = x + 1 with 0 <= x <= 2: r is 1/2, 1, 3/2.
      {"real fixed by an equation",
       "(declare-fun x () Int)\n(declare-fun r () Real)\n"
       "(assert (and (<= 0 x) (<= x 2) (= (* 2.0 r) (+ (to_real x) 1.0)) (<= r 1.0) (> r (/ 3 4))))\n",
       "sat"},
      {"real fixed by an equation, no point",
       "(declare-fun x () Int)\n(declare-fun r () Real)\n"
       "(assert (and (<= 0 x) (<= x 2) (= (* 2 r) (+ x 1)) (< r 1) (> r (/ 3 4))))\n",
       "unsat"},
      {"empty range", ints + "(assert (and (<= 3 x) (<= x 2) (= x y)))\n", "unsat"},
      // An equation under a disjunction fixes nothing.
      {"unbounded and not fixed", ints + "(assert (and (<= 0 x) (<= x 3) (or (= (+ x y) 2) (< y 0))))\n", ""},
      {"bounded only on one side", ints + "(assert (and (<= 0 x) (= (* 2 x) y)))\n", ""},
      {"too many points", ints + "(assert (and (<= 0 x 2000) (<= 0 y 2000) (= (+ x y) 4001)))\n", ""},
      {"nonlinear", ints + "(assert (and (<= 0 x 3) (<= 0 y 3) (= (* x y) 5)))\n", ""},
      {"unknown operator", ints + "(assert (and (<= 0 x 3) (<= 0 y 3) (= (mod x 2) y)))\n", ""},
      {"cut-off text", ints + "(assert (and (<= 0 x 3) (<= 0 y 3)\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(zolv_test::enumeration_answer(c.text), c.answer) << c.what << "\n" << c.text;
}

// A peer that answers timeout to every check: the verdicts stand or fall
// by the enumeration alone, and one it cannot decide still has no witness.
TEST(PeerEnumeration, JudgeFallsBackOnItWhenThePeerTimesOut)
{
  char name[] = "/tmp/qorvy_timeout_peer_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream peer(name);
    peer << "#!/bin/sh\nfor f; do :; done\ngrep -o check-sat \"$f\" | sed s/.*/timeout/\n";
  }
  ASSERT_EQ(chmod(name, 0700), 0);
  const std::string undecided = "(declare-fun x () Int)\n(assert (<= 0 x))\n";
  const std::vector<zolv_test::PeerQuestion> questions = {
      {wide_equation("(- 20)"), "unsat", ""},
      {wide_lemma("(- 20)"), "unsat", ""},
      {wide_equation(planted), "unsat", ""},
      {wide_lemma(planted), "unsat", ""},
      {wide_equation(planted), "sat", ""},
      {undecided, "unsat", ""},
      {undecided, "sat", ""},
      {wide_among_many("(- 20)"), "unsat", ""},
      {wide_among_many(planted), "unsat", ""},
  };
  const std::vector<std::string> judged = zolv_test::peer_disagreements(name, questions, 5);
  unlink(name);
  ASSERT_EQ(judged.size(), questions.size());
  EXPECT_EQ(judged[0], "");
  EXPECT_EQ(judged[1], "");
  EXPECT_EQ(judged[2], "the peer answers timeout, enumeration sat, we answer unsat");
  EXPECT_EQ(judged[3], "the peer answers timeout, enumeration sat, we answer unsat");
  EXPECT_EQ(judged[4], "");
  EXPECT_EQ(judged[5], "the peer answers timeout and our unsat has no witness it confirms");
  EXPECT_EQ(judged[6], "the peer answers timeout and our sat has no witness it confirms");
  EXPECT_EQ(judged[7], "");
  EXPECT_EQ(judged[8], "the peer answers timeout and our unsat has no witness it confirms");
}

}  // namespace
