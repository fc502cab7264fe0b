// Integer conflict proofs of the environment, replayed by the checker of
// la_proof_replay.h over the exported arithmetic trees (rounded bounds,
// Diophantine combinations, branches and disequality splits included),
// under the integer options: the defaults, internal branch and bound off,
// limit 0 (no search inside), limit 5, and each cuts mode. Verdicts agree with z3 on
// random integer problems with equalities of non-unit gcds, and every model
// is integral and holds in z3.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/env/la_proof_replay.h"
#include "unit/zolv/env/model_check.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/env/environment.h"
#include "zolv/parser/smtlib2parser.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/proof/externalproof.h"

namespace lia_proof_replay {

using la_replay::replay;
using la_replay::tree_text;
using zolv::ExternalProof;
using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;

// Random conjunctions and disjunctions of integer atoms with equalities whose
// coefficients share factors, in boxes, so that equalities eliminate
// variables and the tightened bounds decide.
struct ReplayGen {
  ReplayGen(TermManager& tm, unsigned seed) : tm(tm), rng(seed) {}
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  const Term* num(long v) { return tm.make_number(QNumber(v)); }
  const Term* sum(int n, long factor)
  {
    const Term* s = nullptr;
    for (int i = 0; i < n; ++i) {
      long c = pick(-5, 5);
      if (c == 0) c = 1;
      const Term* t = tm.make_times(num(c * factor), vars[static_cast<std::size_t>(pick(0, static_cast<int>(vars.size()) - 1))]);
      s = s ? tm.make_plus(s, t) : t;
    }
    return s;
  }
  const Term* atom()
  {
    switch (pick(0, 5)) {
      case 0: {
        // x = g*y + c: substituting x leaves bounds on g*y to round.
        const Term* x = vars[static_cast<std::size_t>(pick(0, static_cast<int>(vars.size()) - 1))];
        const Term* y = vars[static_cast<std::size_t>(pick(0, static_cast<int>(vars.size()) - 1))];
        return tm.make_equal(tm.make_plus(x, tm.make_times(num(-pick(2, 5)), y)), num(pick(-6, 6)));
      }
      case 1: return tm.make_equal(sum(pick(2, 3), pick(1, 4)), num(pick(-12, 12)));
      case 2: return tm.make_not(tm.make_leq(num(pick(-15, 15)), sum(pick(1, 3), 1)));
      case 3: return tm.make_not(tm.make_equal(sum(pick(1, 2), 1), num(pick(-4, 4))));

      default: return tm.make_leq(sum(pick(1, 3), pick(1, 3)), num(pick(-15, 15)));
    }
  }
  // x_i = g*(y + z) + c for the first variables, and narrow two-sided
  // bounds on sums of them: rationally feasible, often not over integers.
  const Term* gcd_problem()
  {
    vars.clear();
    int n = pick(4, 7), e = n / 2;
    for (int i = 0; i < n; ++i)
      vars.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), tm.get_int_type())));
    long g = pick(2, 3);
    auto free_var = [&]() { return vars[static_cast<std::size_t>(pick(e, n - 1))]; };
    const Term* f = nullptr;
    for (int i = 0; i < e; ++i) {
      const Term* rhs = tm.make_plus(tm.make_times(num(-g), free_var()), tm.make_times(num(-g), free_var()));
      const Term* q = tm.make_equal(tm.make_plus(vars[static_cast<std::size_t>(i)], rhs), num(pick(-4, 4)));
      f = f ? tm.make_and(f, q) : q;
    }
    for (int i = 0, c = pick(1, 3); i < c; ++i) {
      const Term* s = vars[static_cast<std::size_t>(pick(0, e - 1))];
      if (pick(0, 1)) s = tm.make_plus(s, vars[static_cast<std::size_t>(pick(0, e - 1))]);
      long lo = pick(-6, 6);
      const Term* b = tm.make_and(tm.make_leq(num(lo), s), tm.make_leq(s, num(lo + pick(0, 1))));
      // A disequality at the low end: the split's halves decide.
      if (pick(0, 2) == 0) b = tm.make_and(b, tm.make_not(tm.make_equal(s, num(lo))));
      f = tm.make_and(f, pick(0, 3) ? b : tm.make_or(b, atom()));
    }
    return f;
  }
  // Rational sums in narrow boxes with disequalities kept whole, so that
  // the simplex splits them into their strict halves.
  const Term* neq_problem()
  {
    vars.clear();
    int n = pick(2, 4);
    for (int i = 0; i < n; ++i)
      vars.push_back(tm.make_constant(tm.make_symbol("r" + std::to_string(i), tm.get_real_type())));
    const Term* f = nullptr;
    for (int i = 0, c = pick(1, 3); i < c; ++i) {
      const Term* s = sum(pick(1, 2), 1);
      long lo = pick(-4, 4);
      const Term* q = tm.make_and(tm.make_leq(num(lo), s), tm.make_leq(s, num(lo + pick(0, 1) * pick(0, 1))));
      const Term* d = pick(0, 1) ? s : sum(pick(1, 2), 1);
      q = tm.make_and(q, tm.make_not(tm.make_equal(d, num(d == s ? lo : pick(-3, 3)))));
      if (pick(0, 2) == 0) q = tm.make_or(q, tm.make_leq(sum(pick(1, 3), 1), num(pick(-6, 6))));
      f = f ? tm.make_and(f, q) : q;
    }
    return f;
  }
  // With a slab every variable is boxed, so that branching ends.
  const Term* problem(bool slab)
  {
    vars.clear();
    int n = pick(2, 6);
    for (int i = 0; i < n; ++i)
      vars.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), tm.get_int_type())));
    const Term* f = atom();
    if (slab) {
      // g*m < S < g*(m+1) for S a sum of multiples of g: rationally
      // feasible, integrally not, left to branching.
      long g = pick(2, 4), lo = g * pick(-3, 3) + 1;
      const Term* s = sum(2, g);
      f = tm.make_and(f, tm.make_and(tm.make_leq(num(lo), s), tm.make_leq(s, num(lo + g - 2))));
    }
    for (int i = 0, c = pick(1, 4); i < c; ++i) f = tm.make_and(f, atom());
    for (int i = 0, c = pick(0, 2); i < c; ++i) f = tm.make_and(f, tm.make_or(atom(), atom()));
    for (const Term* v : vars)
      if (slab || pick(0, 2) != 0) {
        long b = pick(3, 40);
        f = tm.make_and(f, tm.make_and(tm.make_leq(num(-b), v), tm.make_leq(v, num(b))));
      }
    return f;
  }
  TermManager& tm;
  std::mt19937 rng;
  std::vector<const Term*> vars;
};

std::string smt2_of(TermManager& tm, const Term* f)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, "QF_LIA", "").print_formula(out, f);
  std::istringstream in(out.str());
  std::string body;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("(set-", 0) != 0) body += l + "\n";
  return body;
}

TEST(LiaProofReplay, IntegerConflictsReplayUnderEachOptionAndAgreeWithZ3)
{
  std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  ReplayGen gen(tm, zolv_test::sweep_seed(8011));
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  const int problems = sweep ? 2250 : 240;
  const std::vector<la_replay::Variant>& variants = la_replay::integer_variants();
  const int nv = static_cast<int>(variants.size());
  std::vector<zolv_test::PeerQuestion> questions;
  std::vector<std::string> texts;
  std::vector<la_replay::ProofReport> counts(variants.size());
  // A run stopped by the poll limit fails unless z3 cannot decide the
  // problem either.
  std::vector<std::string> stopped_texts, stopped_bodies;
  int models = 0;
  for (int k = 0; k < problems; ++k) {
    const Term* f = k % 3 == 2 ? gen.neq_problem() : k % 3 ? gen.gcd_problem() : gen.problem(k / 3 % 2);
    std::set<const Term*> ints;
    if (k % 3 != 2) ints.insert(gen.vars.begin(), gen.vars.end());
    const std::string text = smt2_of(tm, f);
    // One variant per problem by default, every one in the sweeps; the
    // variants go round over the problem kinds and both shapes of the first.
    for (int v = 0; v < nv; ++v) {
      if (!sweep && v != (k / 3 + k / (3 * nv)) % nv) continue;
      const la_replay::Variant& var = variants[static_cast<std::size_t>(v)];
      zolv::Configuration cfg;
      cfg.theory.la.split_rat_eq = false;
      var.apply(cfg);
      cfg.proof_generation = true;
      cfg.model_generation = true;
      cfg.random_seed = 17 + k;
      // Left to the arithmetic: the top level would solve the equalities.
      cfg.preprocessor.simplification = 0;
      cfg.preprocessor.toplevel_propagation = false;
      zolv::Environment env(&cfg, &tm);
      la_replay::PollLimit limit(20000);
      env.set_termination_test(&limit);
      env.assert_formula(f);
      int r;
      try {
        r = env.check();
      } catch (const zolv::TerminationTest::terminated&) {
        stopped_texts.push_back(std::string("problem ") + std::to_string(k) + " [" + var.name +
                                "] stopped by the poll limit\n" + text);
        stopped_bodies.push_back(text);
        continue;
      }
      ASSERT_GE(r, 0);
      const std::string where = std::string("problem ") + std::to_string(k) + " [" + var.name + "]";
      texts.push_back(where + "\n" + text);
      questions.push_back({text, r == 1 ? "sat" : "unsat", ""});
      if (r == 1) {
        std::map<const Term*, const Term*> model;
        for (const Term* x : gen.vars) {
          const Term* val = env.get_model_value(x);
          model[x] = val ? val : tm.make_number(0);
          QNumber q;
          if (ints.count(x)) {
            EXPECT_TRUE(tm.is_number(model[x]->get_symbol(), &q) && q.is_integer()) << where;
          }
        }
        EXPECT_EQ(model_check::folded(tm, f, model), tm.make_true()) << where << ": model refuted\n" << text;
        questions.back().with_model = smt2_of(tm, model_check::with_model(tm, f, model));
        ++models;
        continue;
      }
      zolv::proof::Proof* p = env.get_dpll_solver()->get_unsat_proof();
      if (!p) continue;  // decided without a search
      zolv::ProofManager pm(env.get_theory_manager(), env.get_dpll_solver(), p);
      ExternalProof* root = pm.get();
      ASSERT_NE(root, nullptr) << where << "\n" << text;
      la_replay::ProofReport& report = counts[static_cast<std::size_t>(v)];
      std::size_t failed = report.failures.size();
      la_replay::replay_proof(tm, root, report);
      for (std::size_t i = failed; i < report.failures.size(); ++i) ADD_FAILURE() << where << ": " << report.failures[i] << text;
    }
  }
  // Tightening, Diophantine conflicts, disequality splits and branches took
  // part in real conflicts; branches also under the variants that branch
  // inside the arithmetic.
  la_replay::ProofReport all;
  for (std::size_t v = 0; v < counts.size(); ++v) {
    const la_replay::ProofReport& c = counts[v];
    std::printf("%-20s trees %4d: tightening %3d, Diophantine %3d, branches %3d, disequality splits %3d\n",
                variants[v].name, c.trees, c.tight, c.dioph, c.branch, c.neq);
    EXPECT_GT(c.tight, 0) << variants[v].name;
    all.tight += c.tight;
    all.dioph += c.dioph;
    all.branch += c.branch;
    all.neq += c.neq;
    all.lemmas += c.lemmas;
  }
  EXPECT_GT(all.dioph, 0);
  EXPECT_GT(all.branch, 0);
  EXPECT_GT(all.lemmas, 0);
  EXPECT_GT(all.neq, 0);
  EXPECT_GT(models, problems / 10);
  std::printf("stopped by the poll limit: %zu\n", stopped_texts.size());
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> peer = zolv_test::peer_answers(z3, stopped_bodies, 20);
  for (std::size_t k = 0; k < peer.size(); ++k)
    EXPECT_TRUE(peer[k] != "sat" && peer[k] != "unsat") << stopped_texts[k] << "z3 answers " << peer[k];
  std::vector<std::string> judged = zolv_test::peer_disagreements(z3, questions, 20);
  for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(judged[k], "") << texts[k];
}

// Lattices far apart: chains 1 < i0 < i1 mod N < i1 mod 5 (N = 2^64 + 1)
// with i1 mod 2^16 fixed leave the solutions 5 N 2^16 apart along i1, and
// bounds short of the nearest one, a parity or a congruence that none meets
// leave no integer point. The searches end by the splits at the bounds
// the rationals hold tight; each proof replays under every integer variant
// that branches inside the arithmetic and under a branch limit of 0 (the
// main search's splits alone: a private search without a limit walked the
// lattice for good), and z3 agrees that none has a model. Without proofs
// each ends under the same variants, a limit of 0 among them.
TEST(LiaProofReplay, FarLatticeConflictsReplay)
{
  const std::string decls =
      "(declare-fun r0 () Real)(declare-fun i0 () Int)(declare-fun i1 () Int)(declare-fun i2 () Int)\n";
  const std::string chain =
      "(assert (< 1 i0 (mod i1 18446744073709551617) (mod i1 5)))\n";
  const std::vector<std::string> bodies = {
      chain + "(assert (= (mod i1 65536) 7))(assert (<= 0 i1))(assert (< i1 4835703278458516698824704))\n",
      chain + "(assert (= (mod i1 65536) 7))(assert (= i1 (* 2 i2)))\n",
      "(assert (or (distinct (mod i1 65536) i0 i2) (distinct 1 (mod i1 18446744073709551617) (mod i1 5) i0)))\n" +
          chain + "(assert (= (mod i1 65536) (+ i0 5)))(assert (<= 0 i1 4835703278458516698824704))\n",
      chain + "(assert (= (mod i1 65536) 7))(assert (<= 0 r0))(assert (< r0 i1 4835777065434811537293319))"
              "(assert (= (mod i2 3) 0))(assert (= i1 (+ (* 3 i2) 1)))\n",
  };
  std::vector<zolv_test::PeerQuestion> questions;
  std::vector<std::string> where;
  std::vector<int> problem_splits(bodies.size());
  for (std::size_t k = 0; k < bodies.size(); ++k) {
    for (const la_replay::Variant& var : la_replay::integer_variants()) {
      if (!var.internal_bb) continue;
      // Without proofs the private search runs under a limit of 0 too.
      for (int mode : {0, 1, 2}) {
        const bool cores = mode == 1, proofs = mode < 2;
        const std::string name = "problem " + std::to_string(k) + " [" + var.name +
                                 (cores ? ", cores]" : proofs ? "]" : ", no proofs]");
        zolv::Configuration cfg;
        var.apply(cfg);
        cfg.proof_generation = proofs;
        if (cores) cfg.unsat_core_generation = 1;
        // Read into the environment's own term manager, as the interface has it.
        zolv::Environment env(&cfg);
        TermManager& tm = *env.get_term_manager();
        zolv::SmtLib2Parser parser(&tm, false);
        std::istringstream in(decls + bodies[k]);
        const Term* f = parser.parse(in);
        ASSERT_NE(f, nullptr) << name;
        // Walking the lattice one point a split would not end (each
        // variant ends within 3500 polls).
        la_replay::PollLimit limit(10000);
        env.set_termination_test(&limit);
        env.assert_formula(f);
        int r = -1;
        try {
          r = env.check();
        } catch (const zolv::TerminationTest::terminated&) {
          ADD_FAILURE() << name << ": stopped by the poll limit";
          continue;
        }
        ASSERT_EQ(r, 0) << name;
        where.push_back(name);
        questions.push_back({decls + bodies[k], "unsat", ""});
        if (!proofs) continue;
        zolv::proof::Proof* p = env.get_dpll_solver()->get_unsat_proof();
        if (!p) continue;  // decided without a search
        zolv::ProofManager pm(env.get_theory_manager(), env.get_dpll_solver(), p);
        ExternalProof* root = pm.get();
        ASSERT_NE(root, nullptr) << name;
        la_replay::ProofReport report;
        la_replay::replay_proof(tm, root, report);
        for (const std::string& why : report.failures) ADD_FAILURE() << name << ": " << why;
        EXPECT_GT(report.trees, 0) << name;
        // The splits come as lemmas whose clause the replay checks.
        std::vector<const ExternalProof*> walk{root};
        std::set<const ExternalProof*> seen;
        int splits = 0;
        while (!walk.empty()) {
          const ExternalProof* n = walk.back();
          walk.pop_back();
          if (!n || !seen.insert(n).second || n->is_term()) continue;
          splits += n->get_name() == "la-branch-and-bound-lemma";
          for (const ExternalProof* c : n->get_children()) walk.push_back(c);
        }
        problem_splits[k] += splits;
      }
    }
  }
  // The bounded chains' proofs need the splits; the parity and the
  // disjunctive one may end by Diophantine conflicts and cuts.
  for (std::size_t k = 0; k < bodies.size(); ++k) {
    std::printf("problem %zu: %d split lemmas in its proofs\n", k, problem_splits[k]);
    if (k == 0 || k == 3) {
      EXPECT_GT(problem_splits[k], 0) << "problem " << k;
    }
  }
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> judged = zolv_test::peer_disagreements(z3, questions, 20);
  for (std::size_t k = 0; k < where.size(); ++k) EXPECT_EQ(judged[k], "") << where[k];
}

}  // namespace lia_proof_replay

namespace lia_proof_replay {

// Hand-built trees over 1 <= 2x <= 1 (branch on x), 0 <= x <= 0 with
// x != 0 (split the disequality), x = 2y with x <= 3 and 2 <= y (round
// y <= 3/2) and x + y = 2 with x - y = 1 (2x = 3): the sound ones replay,
// each alteration is refused.
struct HandTrees {
  explicit HandTrees(bool reals) : reals(reals) {}
  bool reals;
  TermManager tm;
  std::vector<std::unique_ptr<ExternalProof>> store;
  const zolv::DataType* type = reals ? tm.get_real_type() : tm.get_int_type();
  const Term* x = tm.make_constant(tm.make_symbol("x", type));
  const Term* num(long v) { return tm.make_number(QNumber(v)); }
  ExternalProof* leaf(const Term* t) { return keep("", {}, t); }
  ExternalProof* keep(const std::string& n, std::vector<ExternalProof*> c, const Term* t = nullptr)
  {
    store.push_back(std::make_unique<ExternalProof>(store.size(), n, std::move(c), t));
    return store.back().get();
  }
  ExternalProof* hyp(const Term* l) { return keep("la-hyp", {leaf(l)}); }
  ExternalProof* half(long sign, const Term* l) { return keep("la-hyp-eq", {leaf(num(sign)), leaf(l)}); }
  ExternalProof* comb(long c1, ExternalProof* a, long c2, ExternalProof* b)
  {
    return keep("la-comb", {leaf(num(c1)), a, leaf(num(c2)), b});
  }
  const Term* two_x() { return tm.make_times(num(2), x); }
  // right_bound is k in k <= x for the right branch; 1 is sound.
  ExternalProof* branch(long right_bound, bool right_uses_left, const std::string& name = "la-branch-and-bound")
  {
    const Term* le = tm.make_leq(x, num(0));
    const Term* ge = tm.make_leq(num(right_bound), x);
    ExternalProof* left = comb(1, hyp(tm.make_leq(num(1), two_x())), 2, hyp(le));
    ExternalProof* right = right_uses_left ? left : comb(1, hyp(tm.make_leq(two_x(), num(1))), 2, hyp(ge));
    return keep(name, {leaf(le), left, leaf(ge), right});
  }
  // second_sign is the sign of the second child's half; -1 is sound.
  ExternalProof* neq(long second_sign, bool same_child)
  {
    const Term* d = tm.make_not(tm.make_equal(x, num(0)));
    ExternalProof* a = comb(1, half(1, d), 1, hyp(tm.make_leq(x, num(0))));
    ExternalProof* b = comb(1, half(second_sign, d), 1, hyp(tm.make_leq(num(0), x)));
    return keep("la-neq", {leaf(d), a, same_child ? a : b});
  }
  const Term* y = tm.make_constant(tm.make_symbol("y", type));
  // (x <= 3 + m (x - 2y)) / d, rounded, against lo <= y; m 1, d 2 and lo 2
  // are sound.
  ExternalProof* tight(long m, long d, long lo)
  {
    const Term* eq = tm.make_equal(x, tm.make_times(num(2), y));
    ExternalProof* t = keep("la-tight", {leaf(num(d)), leaf(num(m)), leaf(eq), leaf(num(1)), leaf(tm.make_leq(x, num(3)))});
    return comb(1, t, 1, hyp(tm.make_leq(num(lo), y)));
  }
  // m1 (x + y - 2) + m2 (x - y - k): 1, 1 and k = 1 are sound.
  ExternalProof* dioph(long m1, long m2, long k)
  {
    const Term* e1 = tm.make_equal(tm.make_plus(x, y), num(2));
    const Term* e2 = tm.make_equal(tm.make_plus(x, tm.make_times(num(-1), y)), num(k));
    return keep("la-dioph", {leaf(num(m1)), leaf(e1), leaf(num(m2)), leaf(e2)});
  }
};

TEST(LiaProofReplay, HandAlteredTreesAreRefused)
{
  struct Case {
    const char* what;
    bool sound;
    // Over real variables x and y.
    bool reals;
    std::function<ExternalProof*(HandTrees&)> tree;
  };
  const std::vector<Case> cases = {
      {"sound branch", true, false, [](HandTrees& h) { return h.branch(1, false); }},
      {"branch leaving x = 1 uncovered", false, false, [](HandTrees& h) { return h.branch(2, false); }},
      {"left bound used in the right branch", false, false, [](HandTrees& h) { return h.branch(1, true); }},
      {"branch over a rational", false, true, [](HandTrees& h) { return h.branch(1, false); }},
      {"unknown rule", false, false, [](HandTrees& h) { return h.branch(1, false, "la-branch"); }},
      {"sound disequality split", true, false, [](HandTrees& h) { return h.neq(-1, false); }},
      {"both children on one half", false, false, [](HandTrees& h) { return h.neq(1, false); }},
      {"one child for both halves", false, false, [](HandTrees& h) { return h.neq(-1, true); }},
      {"half outside its split", false, false,
       [](HandTrees& h) {
         const Term* d = h.tm.make_not(h.tm.make_equal(h.x, h.num(0)));
         return h.comb(1, h.half(1, d), 1, h.hyp(h.tm.make_leq(h.x, h.num(0))));
       }},
      {"sound tightening", true, false, [](HandTrees& h) { return h.tight(1, 2, 2); }},
      {"tightening against a bound it meets", false, false, [](HandTrees& h) { return h.tight(1, 2, 1); }},
      {"tightening to a fractional quotient", false, false, [](HandTrees& h) { return h.tight(1, 3, 2); }},
      {"tightening over a rational", false, true, [](HandTrees& h) { return h.tight(1, 2, 2); }},
      {"tightening keeping x", false, false, [](HandTrees& h) { return h.tight(2, 2, 2); }},
      {"sound Diophantine conflict", true, false, [](HandTrees& h) { return h.dioph(1, 1, 1); }},
      {"Diophantine sum with a solution", false, false, [](HandTrees& h) { return h.dioph(1, 1, 0); }},
      {"Diophantine sum keeping y", false, false, [](HandTrees& h) { return h.dioph(1, 2, 1); }},
  };
  for (const Case& c : cases) {
    HandTrees h(c.reals);
    ExternalProof* t = c.tree(h);
    std::string why = replay(h.tm, t);
    if (c.sound)
      EXPECT_EQ(why, "") << c.what << "\n" << tree_text(t);
    else
      EXPECT_NE(why, "") << c.what << "\n" << tree_text(t);
  }
}

// Hand-built lemmas, each with the clause its theory lemma gives: branch
// splits, equations where two bounds meet (rounded over the integers),
// equations that a combination of equations implies, and the split of an
// equality, each inside a proof. The sound ones replay, each alteration
// (a forged lemma) is refused, and so is a conflict whose clause lacks the
// negation of a hypothesis.
TEST(LiaProofReplay, HandAlteredLemmasAreRefused)
{
  struct Case {
    const char* what;
    bool sound;
    bool reals;
    // The lemma's rule and literals; the clause is the literals unless given.
    std::function<std::pair<std::string, std::vector<const Term*>>(HandTrees&)> lemma;
    std::function<std::vector<const Term*>(HandTrees&)> clause;
  };
  auto leq = [](HandTrees& h, const Term* a, const Term* b) { return h.tm.make_leq(a, b); };
  auto sum = [](HandTrees& h, long a, long b) {
    return h.tm.make_plus(h.tm.make_times(h.num(a), h.x), h.tm.make_times(h.num(b), h.y));
  };
  auto bb = [=](long lo, long hi, long scale) {
    return [=](HandTrees& h) -> std::pair<std::string, std::vector<const Term*>> {
      const Term* s = scale == 1 ? h.x : h.tm.make_times(h.num(scale), h.x);
      return {"la-branch-and-bound-lemma", {leq(h, s, h.num(lo)), leq(h, h.num(hi), s)}};
    };
  };
  // (x + y = k) or not (a x + a y <= u) or not (l <= x + y).
  auto meet = [=](long k, long a, long u, long l) {
    return [=](HandTrees& h) -> std::pair<std::string, std::vector<const Term*>> {
      return {"la-branch-and-bound-lemma",
              {h.tm.make_equal(sum(h, 1, 1), h.num(k)), h.tm.make_not(leq(h, sum(h, a, a), h.num(u))),
               h.tm.make_not(leq(h, h.num(l), sum(h, 1, 1)))}};
    };
  };
  // (x - y = k) or not (x + r = 2) or not (y + r = 1), r a real.
  auto mixed = [=](long k) {
    return [=](HandTrees& h) -> std::pair<std::string, std::vector<const Term*>> {
      const Term* r = h.tm.make_constant(h.tm.make_symbol("r", h.tm.get_real_type()));
      return {"la-branch-and-bound-lemma",
              {h.tm.make_equal(sum(h, 1, -1), h.num(k)), h.tm.make_not(h.tm.make_equal(h.tm.make_plus(h.x, r), h.num(2))),
               h.tm.make_not(h.tm.make_equal(h.tm.make_plus(h.y, r), h.num(1)))}};
    };
  };
  // x = y split into x <= y and y <= x + d.
  auto spliteq = [=](long d) {
    return [=](HandTrees& h) -> std::pair<std::string, std::vector<const Term*>> {
      const Term* b = d == 0 ? h.y : h.tm.make_plus(h.y, h.num(d));
      return {"la-spliteq", {h.tm.make_equal(h.x, h.y), leq(h, h.x, h.y), leq(h, b, h.x)}};
    };
  };
  auto same = std::function<std::vector<const Term*>(HandTrees&)>();
  const std::vector<Case> cases = {
      {"sound branch", true, false, bb(0, 1, 1), same},
      {"branch on 2x", true, false, bb(0, 1, 2), same},
      {"branch leaving x = 1 uncovered", false, false, bb(0, 2, 1), same},
      {"branch over a rational", false, true, bb(0, 1, 1), same},
      {"branch clause with one side", false, false, bb(0, 1, 1),
       [](HandTrees& h) { return std::vector<const Term*>{h.tm.make_leq(h.x, h.num(0))}; }},
      {"sound meeting bounds", true, false, meet(3, 1, 3, 3), same},
      {"meeting bounds after rounding 2x + 2y <= 7", true, false, meet(3, 2, 7, 3), same},
      {"2x + 2y <= 7 over rationals", false, true, meet(3, 2, 7, 3), same},
      {"bounds that exclude each other after rounding", true, false, meet(3, 2, 5, 3), same},
      {"equation beside where the bounds meet", false, false, meet(4, 1, 3, 3), same},
      {"bounds that leave a gap", false, false, meet(3, 1, 4, 3), same},
      {"sound equation from equations", true, false, mixed(1), same},
      {"equation the equations do not imply", false, false, mixed(2), same},
      {"sound split of an equality", true, false, spliteq(0), same},
      {"split whose sides leave x = y - 1", false, false, spliteq(-1), same},
      {"split whose sides exclude each other", true, false, spliteq(1), same},
  };
  for (const Case& c : cases) {
    HandTrees h(c.reals);
    auto [rule, lits] = c.lemma(h);
    std::vector<ExternalProof*> kids;
    for (const Term* l : lits) kids.push_back(h.leaf(l));
    ExternalProof* node = h.keep(rule, kids);
    std::vector<const Term*> clause = c.clause ? c.clause(h) : lits;
    if (rule == "la-spliteq" && !c.clause) clause = {lits[0], h.tm.make_not(lits[1]), h.tm.make_not(lits[2])};
    // The lemma inside a proof, as the export gives it.
    std::vector<ExternalProof*> tl;
    for (const Term* l : clause) tl.push_back(h.leaf(l));
    tl.push_back(node);
    ExternalProof* proof = h.keep("theory-lemma", tl);
    la_replay::ProofReport report;
    la_replay::replay_proof(h.tm, proof, report);
    EXPECT_EQ(report.lemmas, 1) << c.what;
    if (c.sound)
      EXPECT_TRUE(report.failures.empty()) << c.what << "\n" << report.failures.front();
    else
      EXPECT_FALSE(report.failures.empty()) << c.what << "\n" << tree_text(proof);
  }
  // A conflict tree's theory lemma must be the negation of what the tree
  // assumes: the branch over 1 <= 2x <= 1 with its clause whole, then
  // without one literal.
  for (bool whole : {true, false}) {
    HandTrees h(false);
    ExternalProof* tree = h.branch(1, false);
    std::vector<ExternalProof*> tl;
    if (whole) tl.push_back(h.leaf(h.tm.make_not(h.tm.make_leq(h.num(1), h.two_x()))));
    tl.push_back(h.leaf(h.tm.make_not(h.tm.make_leq(h.two_x(), h.num(1)))));
    tl.push_back(tree);
    la_replay::ProofReport report;
    la_replay::replay_proof(h.tm, h.keep("theory-lemma", tl), report);
    EXPECT_EQ(report.trees, 1);
    EXPECT_EQ(report.failures.empty(), whole) << (whole ? report.failures.front() : "a clause without 1 <= 2x");
  }
}

}  // namespace lia_proof_replay
