// Backtrack points and assumptions: levels of the points, what a pop
// restores and removes, unsat depths, final conflicts re-checked by a new
// solve, random push/add/solve/pop sequences against fresh engines, the
// level-0 rebuild of a pop, and an engine refusing work after a failed push.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "theory_support.h"

namespace {

using zolv::dpll::Lit;
using zolv::dpll::make_lit;
using zolv::dpll::negate;
using zolv_test::OpenSmallIntEngine;
using zolv_test::SmallIntEngine;
using zolv_test::SmallIntTheory;

// Rounds are cheap (a few milliseconds under the sanitizers); pops that
// left the theories' view behind the trail showed from round 19 on.
constexpr int kRounds = 200;

SmallIntTheory::Options plain()
{
  SmallIntTheory::Options o;
  o.eager = false;
  return o;
}

TEST(DpllBtpoints, PushSolvePushLeavesThePointsOnLevelsOneAndTwo)
{
  SmallIntEngine e(2, 4, plain());
  auto& d = *e.dpll;
  int p1 = d.push_backtrack_point();
  std::vector<Lit> c{e.lit(e.terms.le(0, 1)), e.lit(e.terms.le(1, 1))};
  d.add_clause_inplace(c, false, true);
  EXPECT_TRUE(d.solve());
  int p2 = d.push_backtrack_point();
  EXPECT_EQ(d.level_of(p1), 1);
  EXPECT_EQ(d.level_of(p2), 2);
  EXPECT_EQ(d.decision_level(), 2u);
  std::vector<int> points;
  d.get_backtrack_points(points);
  EXPECT_EQ(points, (std::vector<int>{p1, p2}));
  EXPECT_EQ(e.theory->pushes, 2);
}

TEST(DpllBtpoints, PushThenPopRestoresTheEngine)
{
  SmallIntEngine e(2, 4, plain());
  auto& d = *e.dpll;
  int a = e.var_of(e.terms.le(0, 1)), b = e.var_of(e.terms.le(1, 2));
  std::vector<Lit> c{make_lit(a, false), make_lit(b, true)};
  d.add_clause_inplace(c, false, true);
  d.add_preferred_for_branching(b);
  d.set_decision_var_dep(b, a);
  EXPECT_TRUE(d.solve());
  auto clauses = d.problem_clauses();
  auto learnts = d.learnt_clauses();
  int vars = d.num_vars();
  d.push_backtrack_point();
  int fresh = e.var_of(e.terms.eq(0, 3));
  d.add_preferred_for_branching(fresh);
  d.set_decision_var_dep(fresh, b);
  d.pop_backtrack_point();
  EXPECT_EQ(d.num_vars(), vars);
  EXPECT_EQ(d.problem_clauses(), clauses);
  EXPECT_EQ(d.learnt_clauses(), learnts);
  EXPECT_EQ(d.get_preferred(), std::vector<int>{b});
  ASSERT_EQ(d.get_decision_deps().size(), 1u);
  EXPECT_EQ(d.get_decision_deps().begin()->first, a);
  EXPECT_EQ(d.decision_level(), 0u);
  EXPECT_EQ(e.theory->pops, 1);
}

// Random 3-literal clauses over Boolean constants.
std::vector<std::vector<Lit>> random_clauses(std::mt19937& g, const std::vector<int>& vars, int n)
{
  std::vector<std::vector<Lit>> out;
  for (int i = 0; i < n; ++i) {
    std::vector<Lit> c;
    for (int k = 0; k < 3; ++k) c.push_back(make_lit(vars[g() % vars.size()], g() % 2));
    out.push_back(c);
  }
  return out;
}

TEST(DpllBtpoints, ClausesOfAPointGoWithItAndOtherLearntClausesStay)
{
  SmallIntEngine e(1, 4, plain());
  auto& d = *e.dpll;
  std::vector<int> vars;
  for (int i = 0; i < 40; ++i)
    vars.push_back(e.var_of(e.m.make_constant(e.m.make_symbol(zolv_test::numbered("b", i), e.m.get_bool_type()))));
  std::mt19937 g(5);
  for (auto c : random_clauses(g, vars, 150)) d.add_clause_inplace(c, false, true);
  auto base = d.problem_clauses();
  int p = d.push_backtrack_point();
  for (auto c : random_clauses(g, vars, 40)) d.add_clause_inplace(c, false, true);
  d.solve();
  auto mentions = [p](const zolv::dpll::Clause* c) {
    for (std::uint32_t i = 0; i < c->size(); ++i)
      if (zolv::dpll::var((*c)[i]) == p) return true;
    return false;
  };
  std::vector<const zolv::dpll::Clause*> keep, all(d.learnt_clauses().begin(), d.learnt_clauses().end());
  std::size_t with_point = 0;
  for (const auto* c : all) {
    if (mentions(c))
      ++with_point;
    else
      keep.push_back(c);
  }
  // Both kinds exist, so the comparison below means something.
  EXPECT_GT(with_point, 0u);
  EXPECT_GT(keep.size(), 0u);
  d.pop_backtrack_point();
  EXPECT_EQ(d.problem_clauses(), base);
  std::vector<const zolv::dpll::Clause*> after(d.learnt_clauses().begin(), d.learnt_clauses().end());
  EXPECT_EQ(after, keep);
}

TEST(DpllBtpoints, AnUnsatDepthOfTwoSurvivesOnePopNotTwo)
{
  SmallIntEngine e(1, 4, plain());
  auto& d = *e.dpll;
  const zolv::Term* a = e.terms.le(0, 1);
  d.push_backtrack_point();
  d.push_backtrack_point();
  std::vector<Lit> pos{e.lit(a)}, neg{e.lit(a, true)};
  d.add_clause_inplace(pos, false, true);
  d.add_clause_inplace(neg, false, true);
  d.push_backtrack_point();
  EXPECT_FALSE(d.solve());
  EXPECT_EQ(d.unsat_depth(), 2);
  d.pop_backtrack_point();
  EXPECT_EQ(d.unsat_depth(), 2);
  EXPECT_FALSE(d.solve());
  d.pop_backtrack_point();
  EXPECT_EQ(d.unsat_depth(), -1);
  EXPECT_TRUE(d.solve());
  EXPECT_EQ(d.decision_level(), 1u);
}

// The random clause sets of the sequences: literals over atoms of two
// small-domain variables and a few Boolean constants.
struct Pool {
  std::vector<const zolv::Term*> atoms;
  explicit Pool(zolv_test::SmallIntTerms& t)
  {
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < 4; ++c) {
        atoms.push_back(t.le(x, c));
        atoms.push_back(t.eq(x, c));
      }
    for (int i = 0; i < 3; ++i)
      atoms.push_back(t.m.make_constant(t.m.make_symbol(zolv_test::numbered("p", i), t.m.get_bool_type())));
  }
};

struct TLit {
  std::size_t atom;
  bool neg;
};

// At least `least` and fewer than `least + spread` random literals of the pool.
std::vector<TLit> random_tlits(std::mt19937& g, const Pool& pool, int least, int spread)
{
  std::vector<TLit> out;
  for (int k = 0, m = least + static_cast<int>(g() % static_cast<unsigned>(spread)); k < m; ++k)
    out.push_back({g() % pool.atoms.size(), g() % 2 == 0});
  return out;
}

template <class E>
std::vector<Lit> to_lits(E& e, const Pool& pool, const std::vector<TLit>& c)
{
  std::vector<Lit> out;
  for (TLit l : c) out.push_back(e.lit(pool.atoms[l.atom], l.neg));
  return out;
}

// A fresh engine over the given clauses under the assumptions.
bool fresh_answer(const std::vector<std::vector<TLit>>& clauses, const std::vector<TLit>& assumptions)
{
  SmallIntEngine f(2, 4, plain());
  Pool pool(f.terms);
  for (const auto& c : clauses) {
    auto lits = to_lits(f, pool, c);
    f.dpll->add_clause_inplace(lits, false, true);
  }
  return f.dpll->solve(to_lits(f, pool, assumptions));
}

TEST(DpllBtpoints, FinalConflictsAreUnsatisfiableAssumptionsOnTheirOwn)
{
  std::mt19937 g(17);
  int checked = 0;
  for (int round = 0; round < 4 * kRounds; ++round) {
    SmallIntEngine e(2, 4, plain());
    Pool pool(e.terms);
    std::vector<std::vector<TLit>> clauses;
    int n = 2 + static_cast<int>(g() % 6);
    for (int i = 0; i < n; ++i) {
      clauses.push_back(random_tlits(g, pool, 1, 3));
    }
    for (const auto& c : clauses) {
      auto lits = to_lits(e, pool, c);
      e.dpll->add_clause_inplace(lits, false, true);
    }
    std::vector<TLit> assumptions = random_tlits(g, pool, 1, 4);
    std::vector<Lit> as = to_lits(e, pool, assumptions);
    bool sat = e.dpll->solve(as);
    EXPECT_EQ(sat, fresh_answer(clauses, assumptions));
    if (sat || e.dpll->unsat_depth() >= 0) continue;
    // The named assumptions are assumptions, and alone they still fail.
    std::vector<TLit> named;
    for (Lit l : e.dpll->get_final_conflict()) {
      Lit a = negate(l);
      bool found = false;
      for (std::size_t k = 0; k < as.size(); ++k)
        if (as[k] == a) {
          if (!found) named.push_back(assumptions[k]);
          found = true;
        }
      // The first literal may be the negation of the failing assumption.
      if (!found) {
        bool is_negated_assumption = false;
        for (std::size_t k = 0; k < as.size(); ++k) is_negated_assumption |= as[k] == l;
        EXPECT_TRUE(is_negated_assumption) << l;
      }
    }
    EXPECT_FALSE(fresh_answer(clauses, named));
    ++checked;
  }
  EXPECT_GT(checked, kRounds / 4);
}

// QORVY_BTPOINT_ROUNDS=n and QORVY_BTPOINT_SEED=s widen the sweep by hand.
int env_or(const char* name, int fallback)
{
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// Round seeds with the lemma and eager flags they ran with.
struct Replay {
  unsigned seed;
  bool lemmas, eager;
};
const Replay kReplayRounds[] = {{0u, true, true}, {500899u, false, true}};

TEST(DpllBtpoints, RandomPushAddSolvePopSequencesAnswerAsFreshEngines)
{
  const unsigned seed = static_cast<unsigned>(env_or("QORVY_BTPOINT_SEED", 23));
  const int rounds = env_or("QORVY_BTPOINT_ROUNDS", kRounds);
  // Each round has its own generator, so a failing round replays alone;
  // the listed ones once met a pop that rebuilt level 0 above level 0.
  std::vector<unsigned> round_seeds;
  for (int round = 0; round < rounds; ++round) round_seeds.push_back(seed * 100003u + static_cast<unsigned>(round));
  for (const Replay& r : kReplayRounds) round_seeds.push_back(r.seed);
  for (std::size_t round = 0; round < round_seeds.size(); ++round) {
    std::mt19937 g(round_seeds[round]);
    // The options come from a generator of their own, so that the replayed
    // rounds see the clause sequence they failed on.
    SmallIntTheory::Options o = plain();
    void (*setups[])(zolv::Configuration&) = {nullptr, [](zolv::Configuration& c) { c.dpll.store_tlemmas = true; },
                                              [](zolv::Configuration& c) { c.dpll.ghost_filtering = true; }};
    void (*setup)(zolv::Configuration&) = nullptr;
    if (round < static_cast<std::size_t>(rounds)) {
      std::mt19937 h(round_seeds[round] ^ 0x5bd1e995u);
      o.lemmas = h() % 2 == 0;
      o.eager = h() % 3 == 0;
      o.new_atom_lemmas = h() % 2 == 0;
      o.unit_lemmas = h() % 2 == 0;
      o.lemma_flags = h() % 2 ? zolv::TheorySolver::LemmaInfo::PERMANENT : 0;
      setup = setups[h() % 3];
      o.keeps_open_levels = h() % 2 == 0;
    } else {
      o.lemmas = kReplayRounds[round - static_cast<std::size_t>(rounds)].lemmas;
      o.eager = kReplayRounds[round - static_cast<std::size_t>(rounds)].eager;
    }
    SmallIntEngine e(2, 4, o, setup);
    Pool pool(e.terms);
    std::vector<std::vector<std::vector<TLit>>> scopes(1);
    for (int step = 0; step < 14; ++step) {
      // The literal values propagation reads stay those of the assignment
      // through pushes, pops (which unassign and drop variables) and solves.
      for (int v = 0; v < e.dpll->num_vars(); ++v) {
        zolv::lbool a = e.dpll->var_value(v);
        ASSERT_EQ(e.dpll->value(make_lit(v, false)), a) << "round seed " << round_seeds[round] << " step " << step;
        ASSERT_EQ(e.dpll->value(make_lit(v, true)), a ^ 1) << "round seed " << round_seeds[round] << " step " << step;
      }
      unsigned op = g() % 6;
      if (op == 0 && scopes.size() < 4) {
        e.dpll->push_backtrack_point();
        scopes.emplace_back();
      } else if (op == 1 && scopes.size() > 1) {
        e.dpll->pop_backtrack_point();
        scopes.pop_back();
      } else if (op <= 3) {
        std::vector<TLit> c = random_tlits(g, pool, 1, 3);
        auto lits = to_lits(e, pool, c);
        e.dpll->add_clause_inplace(lits, false, true);
        scopes.back().push_back(c);
      } else {
        std::vector<TLit> assumptions = random_tlits(g, pool, 0, 3);
        std::vector<std::vector<TLit>> all;
        for (const auto& s : scopes) all.insert(all.end(), s.begin(), s.end());
        std::vector<Lit> as = to_lits(e, pool, assumptions);
        bool got = e.dpll->solve(as);
        ASSERT_EQ(got, fresh_answer(all, assumptions)) << "round seed " << round_seeds[round] << " step " << step;
        if (got || e.dpll->unsat_depth() >= 0) continue;
        // Under points too, the named assumptions fail on their own; point
        // decisions are never named.
        std::vector<TLit> named;
        for (Lit l : e.dpll->get_final_conflict())
          for (std::size_t k = 0; k < as.size(); ++k)
            if (as[k] == negate(l)) {
              named.push_back(assumptions[k]);
              break;
            }
        for (Lit l : e.dpll->get_final_conflict()) {
          std::vector<int> points;
          e.dpll->get_backtrack_points(points);
          for (int p : points) EXPECT_NE(zolv::dpll::var(l), p);
        }
        EXPECT_FALSE(fresh_answer(all, named)) << "round seed " << round_seeds[round] << " step " << step;
      }
    }
    EXPECT_EQ(e.theory->bad_open_pops, 0) << "round seed " << round_seeds[round];
  }
}

// Deep walks: up to 10 points, each pop followed by new clauses and a solve
// (the pops that leave the lower point levels open, with the theory's view
// of them kept, then build on it), against fresh engines.
TEST(DpllBtpoints, DeepPushPopWalksWithClausesAfterEachPopAnswerAsFreshEngines)
{
  const unsigned seed = static_cast<unsigned>(env_or("QORVY_BTPOINT_SEED", 29));
  const int rounds = env_or("QORVY_BTPOINT_ROUNDS", kRounds) / 2;
  for (int round = 0; round < rounds; ++round) {
    const unsigned round_seed = seed * 100019u + static_cast<unsigned>(round);
    std::mt19937 g(round_seed);
    SmallIntTheory::Options o = plain();
    o.lemmas = g() % 2 == 0;
    o.eager = g() % 3 == 0;
    o.keeps_open_levels = g() % 4 != 0;
    // Unit lemmas over older atoms put literals on level 0 inside a point.
    o.unit_lemmas = g() % 2 == 0;
    o.new_atom_lemmas = g() % 2 == 0;
    SmallIntEngine e(2, 4, o);
    Pool pool(e.terms);
    std::vector<std::vector<std::vector<TLit>>> scopes(1);
    auto add = [&](int n) {
      for (int i = 0; i < n; ++i) {
        // Mostly units and binaries, so that the point levels hold theory
        // literals the theory is given.
        std::vector<TLit> c = random_tlits(g, pool, 1, g() % 3 == 0 ? 3 : 2);
        auto lits = to_lits(e, pool, c);
        e.dpll->add_clause_inplace(lits, false, true);
        scopes.back().push_back(c);
      }
    };
    auto solve = [&](int step) {
      std::vector<TLit> assumptions = random_tlits(g, pool, 0, 2);
      std::vector<std::vector<TLit>> all;
      for (const auto& s : scopes) all.insert(all.end(), s.begin(), s.end());
      bool got = e.dpll->solve(to_lits(e, pool, assumptions));
      ASSERT_EQ(got, fresh_answer(all, assumptions)) << "round seed " << round_seed << " step " << step;
    };
    add(1);
    for (int step = 0; step < 24; ++step) {
      const bool down = scopes.size() > 1 && (scopes.size() >= 10 || g() % 3 == 0);
      if (down) {
        e.dpll->pop_backtrack_point();
        scopes.pop_back();
        if (g() % 2 == 0) add(1 + static_cast<int>(g() % 2));
      } else {
        e.dpll->push_backtrack_point();
        scopes.emplace_back();
        add(1 + static_cast<int>(g() % 2));
      }
      solve(step);
      if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(e.theory->bad_open_pops, 0) << "round seed " << round_seed;
  }
}

// A pop whose point was forced false at level 0 by a learnt clause that
// mentions the point: the rebuild must not read that clause, which the
// same pop frees (the sanitizer run shows it).
TEST(DpllBtpoints, TheLevelZeroRebuildReadsNoFreedReason)
{
  for (bool store : {false, true}) {
    SCOPED_TRACE(store);
    void (*setup)(zolv::Configuration&) = [](zolv::Configuration& c) { c.dpll.store_tlemmas = true; };
    SmallIntEngine e(1, 4, plain(), store ? setup : nullptr);
    auto& d = *e.dpll;
    auto boolean = [&](const char* n) { return e.var_of(e.m.make_constant(e.m.make_symbol(n, e.m.get_bool_type()))); };
    int y = boolean("y"), a = boolean("a"), b = boolean("b"), z = boolean("z");
    std::vector<Lit> unit{make_lit(y, false)};
    d.add_clause_inplace(unit, false, true);
    std::vector<Lit> yz{make_lit(y, true), make_lit(z, false)};
    d.add_clause_inplace(yz, false, true);
    int p = d.push_backtrack_point();
    for (int sa : {0, 1})
      for (int sb : {0, 1}) {
        std::vector<Lit> c{make_lit(y, true), make_lit(a, sa), make_lit(b, sb)};
        d.add_clause_inplace(c, false, true);
      }
    EXPECT_FALSE(d.solve());
    EXPECT_EQ(d.unsat_depth(), 1);
    EXPECT_EQ(d.value(make_lit(p, true)), zolv::l_True);
    EXPECT_EQ(d.level_of(p), 0);
    d.pop_backtrack_point();
    EXPECT_EQ(d.num_vars(), p);
    EXPECT_EQ(d.unsat_depth(), -1);
    // y and z, implied before the point, stay; nothing is assigned twice.
    EXPECT_EQ(d.value(make_lit(y, false)), zolv::l_True);
    EXPECT_EQ(d.value(make_lit(z, false)), zolv::l_True);
    EXPECT_EQ(d.get_trail().size(), 2u);
    EXPECT_TRUE(d.solve());
    d.push_backtrack_point();
    EXPECT_TRUE(d.solve());
  }
}

TEST(DpllBtpoints, AFailedPushLeavesTheEngineRefusingWork)
{
  SmallIntEngine e(1, 4, plain());
  auto& d = *e.dpll;
  std::vector<Lit> c{e.lit(e.terms.le(0, 1))};
  d.add_clause_inplace(c, false, true);
  e.theory->throw_on_push = true;
  EXPECT_THROW(d.push_backtrack_point(), zolv::TheorySolver::error);
  EXPECT_TRUE(d.is_unusable());
  const std::string text = "the DPLL engine is unusable: an error interrupted a push or pop of a backtrack point";
  for (int which = 0; which < 3; ++which) {
    try {
      if (which == 0) d.solve();
      if (which == 1) d.push_backtrack_point();
      if (which == 2) d.pop_backtrack_point();
      ADD_FAILURE() << which << " was not refused";
    } catch (const zolv::Exception& ex) {
      EXPECT_EQ(ex.get_msg(), text) << which;
    }
  }
}

// A theory that wants its atoms but cannot forget them: the pop fails in
// the middle and the engine says so from then on.
TEST(DpllBtpoints, AFailedPopLeavesTheEngineRefusingWork)
{
  struct Forgetless : zolv::TheorySolver {
    using TheorySolver::TheorySolver;
    std::pair<bool, bool> tell_atom(const zolv::Term*) override { return {true, true}; }
    // Holds no terms for theory combination.
    bool is_alien(const zolv::Term*) override { return true; }
  };
  zolv::Configuration config;
  zolv::TermManager m;
  zolv_test::SmallIntTerms t(m, 1, 4);
  zolv::DpllSolver d(&config.dpll, &m);
  zolv_test::SlotFactory f;
  f.slots[1] = new Forgetless(&m);
  zolv::TheoryManager tm(&config.theory, &m, &d, &f);
  d.set_theory_manager(&tm);
  d.push_backtrack_point();
  int v;
  d.make_proxy(t.le(0, 1), &v);
  EXPECT_THROW(d.pop_backtrack_point(), zolv::TheorySolver::error);
  EXPECT_TRUE(d.is_unusable());
  EXPECT_THROW(d.solve(), zolv::Exception);
  EXPECT_THROW(d.pop_backtrack_point(), zolv::Exception);
}

TEST(DpllBtpoints, TheoryLemmasAreTiedToThePointsOfTheirAtoms)
{
  void (*setup)(zolv::Configuration&) = [](zolv::Configuration& c) { c.dpll.store_tlemmas = true; };
  OpenSmallIntEngine e(2, 4, plain(), setup);
  auto& d = *e.dpll;
  const zolv::Term* a = e.terms.le(0, 1);
  const zolv::Term* b = e.terms.le(0, 2);
  e.var_of(a);
  e.var_of(b);
  d.push_backtrack_point();
  d.push_backtrack_point();
  // Below the points' levels a lemma waits.
  d.cancel_until(1);
  e.theory->add_lemma({zolv::TheoryLit(a, true), zolv::TheoryLit(b)});
  EXPECT_EQ(d.add_theory_lemmas(), zolv::l_Undef);
  EXPECT_TRUE(e.theory->has_lemmas());
  d.new_decision_level();
  d.unchecked_enqueue(d.get_backtrack_point_lits()[1], nullptr);
  // Atoms older than every point: no point literal, and the lemma stays.
  EXPECT_EQ(d.add_theory_lemmas(), zolv::l_True);
  ASSERT_EQ(d.get_theory_clauses().size(), 1u);
  const zolv::dpll::Clause* old_lemma = d.get_theory_clauses()[0];
  EXPECT_EQ(old_lemma->size(), 2u);
  // One over an atom made under the second point carries its negation and
  // goes with it.
  const zolv::Term* c = e.terms.eq(1, 2);
  e.var_of(c);
  e.theory->add_lemma({zolv::TheoryLit(c, true), zolv::TheoryLit(a)});
  EXPECT_EQ(d.add_theory_lemmas(), zolv::l_True);
  ASSERT_EQ(d.get_theory_clauses().size(), 2u);
  const zolv::dpll::Clause* new_lemma = d.get_theory_clauses()[1];
  EXPECT_EQ(new_lemma->size(), 3u);
  int p2 = zolv::dpll::var(d.get_backtrack_point_lits()[1]);
  bool tagged = false;
  for (std::uint32_t i = 0; i < new_lemma->size(); ++i) tagged |= (*new_lemma)[i] == make_lit(p2, true);
  EXPECT_TRUE(tagged);
  d.cancel_until(2);
  d.pop_backtrack_point();
  EXPECT_EQ(d.get_theory_clauses(), std::vector<zolv::dpll::Clause*>{const_cast<zolv::dpll::Clause*>(old_lemma)});
  d.pop_backtrack_point();
  EXPECT_EQ(d.get_theory_clauses().size(), 1u);
  bool in_problem_clauses = false;
  for (const auto* k : d.problem_clauses()) in_problem_clauses |= k == old_lemma;
  EXPECT_TRUE(in_problem_clauses);
  EXPECT_EQ(e.theory->retracted_lemmas, 1u);
  EXPECT_TRUE(d.solve());
}

TEST(DpllBtpoints, PoppingWithoutAPointIsRefused)
{
  SmallIntEngine e(1, 4, plain());
  EXPECT_THROW(e.dpll->pop_backtrack_point(), zolv::Exception);
  EXPECT_FALSE(e.dpll->is_unusable());
}

}  // namespace
