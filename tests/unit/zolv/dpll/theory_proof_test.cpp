// Proofs of unsatisfiable answers over a test theory: every resolution
// chain is replayed from the input clauses and the theory lemmas, each
// lemma confirmed by enumerating the theory's domain.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "dpll_support.h"
#include "proof_check.h"
#include "proof_theory.h"
#include "zolv/proof/proofsimplifier.h"
#include "unit/zolv/terms/peer_run.h"

namespace zolv {
namespace {

using dpll::Lit;
using dpll_test::kDomain;
using dpll_test::ProofCheck;
using dpll_test::ProofIntFactory;

struct Problem {
  int vars;
  std::vector<std::vector<std::pair<int, bool>>> clauses;  // (atom index, negated)
};

TEST(DpllTheoryProofs, EveryUnsatisfiableAnswerReplaysThroughValidLemmas)
{
  int unsat = 0, sat = 0, lemmas_checked = 0;
  // Every lemma used, as an SMT-LIB check of its negation within the domain.
  std::string lemma_checks;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(std::string("seed ").append(std::to_string(seed)));
    std::mt19937 rng(seed);
    Configuration cfg;
    cfg.proof_generation = true;
    cfg.theory.euf.enabled = false;
    cfg.theory.bv.enabled = false;
    cfg.theory.fp.enabled = false;
    cfg.theory.arr.enabled = false;
    TermManager tm;
    DpllSolver e(&cfg.dpll, &tm);
    ProofIntFactory factory;
    TheoryManager mgr(&cfg.theory, &tm, &e, &factory);
    e.set_theory_manager(&mgr);
    dpll_test::ProofIntTheory& th = *factory.made;
    th.lazy = seed % 2 == 0;
    th.with_lemmas = seed % 3 == 0;
    const int nv = 3;
    for (int v = 0; v < nv; ++v)
      th.vars.push_back(
          tm.make_constant(tm.make_symbol(std::string("x").append(std::to_string(v)), tm.get_int_type())));
    std::vector<const Term*> atoms;
    for (int v = 0; v < nv; ++v)
      for (int c = 0; c < kDomain; ++c) {
        if (c + 1 < kDomain) atoms.push_back(th.leq_atom(v, c));
        atoms.push_back(th.eq_atom(v, c));
      }
    std::vector<int> var_of(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) ASSERT_TRUE(e.make_proxy(atoms[i], &var_of[i]));

    int nclauses = 8 + static_cast<int>(rng() % 14);
    std::vector<std::vector<std::pair<int, bool>>> clauses;
    ProofCheck pc;
    for (int k = 0; k < nclauses; ++k) {
      std::vector<std::pair<int, bool>> cl;
      std::vector<Lit> lits;
      int width = 1 + static_cast<int>(rng() % 3);
      for (int j = 0; j < width; ++j) {
        int a = static_cast<int>(rng() % atoms.size());
        bool neg = rng() % 2;
        cl.push_back({a, neg});
        lits.push_back(dpll::make_lit(var_of[static_cast<std::size_t>(a)], neg));
      }
      clauses.push_back(cl);
      pc.add_input(lits);
      e.add_clause_inplace(lits, false, true);
    }
    // The truth by enumeration of the integer values.
    auto holds = [&](const std::vector<int>& x) {
      for (const auto& cl : clauses) {
        bool s = false;
        for (auto [a, neg] : cl) {
          const dpll_test::AtomInfo& info = th.atoms.at(atoms[static_cast<std::size_t>(a)]);
          s |= info.holds(x[static_cast<std::size_t>(info.var)]) != neg;
        }
        if (!s) return false;
      }
      return true;
    };
    bool expect = false;
    std::vector<int> x(nv, 0);
    for (int m = 0; m < kDomain * kDomain * kDomain && !expect; ++m) {
      x = {m % kDomain, (m / kDomain) % kDomain, m / (kDomain * kDomain)};
      expect = holds(x);
    }
    bool got = e.solve();
    ASSERT_EQ(got, expect);
    if (got) {
      ++sat;
      // Some integer values agree with every atom of the Boolean model.
      bool agrees = false;
      for (int m = 0; m < kDomain * kDomain * kDomain && !agrees; ++m) {
        x = {m % kDomain, (m / kDomain) % kDomain, m / (kDomain * kDomain)};
        agrees = true;
        for (std::size_t i = 0; i < atoms.size() && agrees; ++i) {
          lbool mv = e.get_model_value(var_of[i]);
          if (mv & 2) continue;
          const dpll_test::AtomInfo& a = th.atoms.at(atoms[i]);
          agrees = a.holds(x[static_cast<std::size_t>(a.var)]) == (mv == l_True);
        }
      }
      EXPECT_TRUE(agrees);
      continue;
    }
    ++unsat;
    pc.lemma_ok = [&](const std::vector<Lit>& c) {
      std::vector<TheoryLit> tl;
      for (Lit l : c) tl.push_back(TheoryLit(e.get_proxy_term(dpll::var(l)), dpll::sign(l)));
      bool ok = th.valid(tl);
      std::string neg = "(assert (not (or";
      for (TheoryLit t : tl) {
        const dpll_test::AtomInfo& a = th.atoms.at(t.atom());
        std::string atom = std::string(a.leq ? "(<= x" : "(= x") + std::to_string(a.var) + " ";
        atom += std::to_string(a.c) + ")";
        neg += t.is_negated() ? " (not " + atom + ")" : " " + atom;
      }
      lemma_checks += "(push)\n" + neg + ")))\n(check-sat)\n(pop)\n";
      if (!ok) {
        std::string text;
        for (TheoryLit t : tl) text += (t.is_negated() ? "~" : "") + t.atom()->to_str() + " ";
        ADD_FAILURE() << "invalid lemma: " << text;
      }
      return ok;
    };
    std::vector<Lit> derived;
    ASSERT_TRUE(pc.derive(e.get_unsat_proof(), derived)) << pc.error;
    EXPECT_TRUE(derived.empty());
    EXPECT_TRUE(e.check_unsat_proof(e.get_unsat_proof(), nullptr));
    // The compressed proof replays over the same leaves, lemmas included.
    {
      proof::ProofSimplifier simplifier;
      proof::Proof* q = simplifier.simplify(e.get_unsat_proof());
      ASSERT_TRUE(pc.derive(q, derived)) << pc.error;
      EXPECT_TRUE(derived.empty());
      dpll::proof::release(q);
    }
    lemmas_checked += pc.lemmas;
  }
  EXPECT_GT(unsat, 5);
  EXPECT_GT(sat, 5);
  EXPECT_GT(lemmas_checked, 5);

  // z3 confirms every lemma on its own.
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::string script = "(set-logic QF_LIA)\n";
  for (int v = 0; v < 3; ++v) {
    std::string x = std::string("x").append(std::to_string(v));
    script += "(declare-fun " + x + " () Int)\n(assert (and (<= 0 " + x + ") (< " + x + " " +
              std::to_string(kDomain) + ")))\n";
  }
  script += lemma_checks;
  auto lines = zolv_test::run_script(z3, {"-smt2"}, script);
  ASSERT_EQ(static_cast<int>(lines.size()), lemmas_checked);
  for (const std::string& l : lines) EXPECT_EQ(l, "unsat");
}

// A lemma false on a backtrack point's level, before any decision: the
// answer is unsatisfiable under the points, and its proof derives at most
// the negated point literals from the input clauses, the points as
// hypotheses and valid lemmas (interpolation reads that proof).
TEST(DpllTheoryProofs, LemmaFalseUnderThePointsLeavesItsRefutation)
{
  struct Row {
    int value;   // x0 = value and not x0 <= value, both under the points
    int points;  // backtrack points pushed before the clauses
  };
  const Row rows[] = {{0, 1}, {1, 1}, {2, 2}, {0, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE("x0 = " + std::to_string(row.value) + " under " + std::to_string(row.points) + " point(s)");
    Configuration cfg;
    cfg.proof_generation = true;
    cfg.theory.euf.enabled = false;
    cfg.theory.bv.enabled = false;
    cfg.theory.fp.enabled = false;
    cfg.theory.arr.enabled = false;
    TermManager tm;
    DpllSolver e(&cfg.dpll, &tm);
    ProofIntFactory factory;
    TheoryManager mgr(&cfg.theory, &tm, &e, &factory);
    e.set_theory_manager(&mgr);
    dpll_test::ProofIntTheory& th = *factory.made;
    th.with_lemmas = true;
    th.blind = true;
    th.vars.push_back(tm.make_constant(tm.make_symbol("x0", tm.get_int_type())));
    int eq = -1, le = -1;
    ASSERT_TRUE(e.make_proxy(th.eq_atom(0, row.value), &eq));
    ASSERT_TRUE(e.make_proxy(th.leq_atom(0, row.value), &le));
    ProofCheck pc;
    std::set<int> point_vars;
    int newest = -1;
    for (int k = 0; k < row.points; ++k) {
      newest = e.push_backtrack_point();
      point_vars.insert(newest);
      pc.allow_unit(dpll::make_lit(newest, false));
    }
    for (Lit l : {dpll::make_lit(eq, false), dpll::make_lit(le, true)}) {
      std::vector<Lit> c{l};
      e.add_clause_inplace(c, false, true);
      // The engine keeps a clause made under points guarded by the newest.
      pc.add_input({l, dpll::make_lit(newest, true)});
    }
    ASSERT_FALSE(e.solve());
    int lemmas = 0;
    pc.lemma_ok = [&](const std::vector<Lit>& c) {
      // A lemma made under the points carries a point literal as its tag.
      std::vector<TheoryLit> tl;
      for (Lit l : c)
        if (!point_vars.count(dpll::var(l))) tl.push_back(TheoryLit(e.get_proxy_term(dpll::var(l)), dpll::sign(l)));
      ++lemmas;
      return th.valid(tl);
    };
    ASSERT_NE(e.get_unsat_proof(), nullptr);
    std::vector<Lit> derived;
    ASSERT_TRUE(pc.derive(e.get_unsat_proof(), derived)) << pc.error;
    EXPECT_GT(lemmas, 0);
    for (Lit l : derived) EXPECT_TRUE(point_vars.count(dpll::var(l)) && dpll::sign(l)) << "literal " << l;
  }
}

}  // namespace
}  // namespace zolv
