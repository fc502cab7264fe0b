// All-SAT enumeration: projected model counts against exhaustive search,
// minimised cubes expanded back to models, the hook's refusal and the
// engine's state afterwards.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "dpll_support.h"
#include "zolv/terms/termmanager.h"

namespace zolv {
namespace {

using dpll::Lit;
using dpll::make_lit;
using dpll_test::Cnf;

// Records every model it is given, as (term, value) pairs.
struct Recorder : AllSatModelFoundHook {
  // The hook's call operator is const, so what it records has to be mutable.
  mutable std::vector<std::map<const Term*, bool>> models;
  mutable int calls = 0;
  // A negative value means the hook does not refuse. With 2, the first call answers 1 < 2, which
  // is true, and the second answers 2 < 2, which is false.
  int stop_after = -1;
  bool operator()(const std::vector<TheoryLit>& m) const override
  {
    ++calls;
    std::map<const Term*, bool> r;
    for (TheoryLit l : m) r[l.atom()] = !l.is_negated();
    models.push_back(r);
    return stop_after < 0 || calls < stop_after;
  }
};

// One Boolean constant per variable, proxied in order, so variable i is
// the term terms[i].
struct Engine {
  // The solver is given pointers into cfg and tm, so both are declared before e: members are
  // destroyed in reverse order, and the solver goes first.
  Configuration cfg;
  TermManager tm;
  std::vector<const Term*> terms;
  std::unique_ptr<DpllSolver> e;

  void make(const Cnf& cnf, bool minimize = false)
  {
    cfg.dpll.allsat_minimize_model = minimize;
    e = std::make_unique<DpllSolver>(&cfg.dpll, &tm);
    for (int v = 0; v < cnf.vars; ++v) {
      if (static_cast<int>(terms.size()) <= v)
        terms.push_back(
            tm.make_constant(tm.make_symbol(std::string("p").append(std::to_string(v)), tm.get_bool_type())));
      int var = -1;
      EXPECT_TRUE(e->make_proxy(terms[static_cast<std::size_t>(v)], &var));
      // A clause number x stands for variable |x| - 1, so the proxies must be numbered 0, 1, 2 and
      // so on, or the clauses loaded below would speak of other terms.
      EXPECT_EQ(var, v);
    }
    dpll_test::load(*e, cnf);
  }
};

using dpll_test::projections;

TEST(DpllAllSat, EdgeAnswers)
{
  Configuration cfg;
  DpllSolver empty(&cfg.dpll, nullptr);
  Recorder r;
  // An engine with no variables and no clauses answers -2, not a count, and does not call the
  // hook.
  EXPECT_EQ(empty.allsat(&r, {}), -2);
  EXPECT_EQ(r.calls, 0);

  // p0 & ~p1 & (p2 | ~p0): exactly one model.
  Engine one;
  Cnf c;
  c.vars = 3;
  c.clauses = {{1}, {-2}, {3, -1}};
  one.make(c);
  Recorder r1;
  EXPECT_EQ(one.e->allsat(&r1, {}), 1);
  ASSERT_EQ(r1.calls, 1);
  // An empty list of chosen terms selects the proxied variables, so the model has an entry for all
  // three.
  EXPECT_EQ(r1.models[0].size(), 3u);
  EXPECT_TRUE(r1.models[0][one.terms[0]]);
  EXPECT_FALSE(r1.models[0][one.terms[1]]);
  EXPECT_TRUE(r1.models[0][one.terms[2]]);

  // Variables without proxies: nothing to block, one empty projection,
  // and the engine stays usable.
  Configuration cfg2;
  DpllSolver plain(&cfg2.dpll, nullptr);
  dpll_test::load(plain, c);
  Recorder r2;
  EXPECT_EQ(plain.allsat(&r2, {}), 1);
  EXPECT_EQ(r2.calls, 1);
  EXPECT_TRUE(r2.models[0].empty());
  EXPECT_TRUE(plain.solve());
}

TEST(DpllAllSat, ProjectedCountsMatchEnumeration)
{
  // y -> x and y -> z leave four projections on x, z; deciding y first
  // and learning from the blocked model must not lose or repeat any.
  Cnf tricky;
  // Variable 0 is y. With y false, x and z are free (4 models), and with y true both are forced (1
  // model). So the projection on {1, 2} has 4 members, while the empty list, meaning all
  // variables, gives 5.
  tricky.vars = 3;
  tricky.clauses = {{-1, 2}, {-1, 3}};
  std::vector<std::pair<Cnf, std::vector<int>>> cases = {{tricky, {1, 2}}, {tricky, {}}};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Cnf c = rimsat_test::randomKSat(10, 20 + static_cast<int>(seed), 3, seed);
    std::vector<int> chosen;
    // 7v leaves the same remainder by 3 as v. Seed 1 thus drops 2, 5 and 8 and keeps seven
    // variables. The list does not become empty here, which would turn the case into an
    // unprojected one.
    for (int v = 0; v < 10; ++v)
      if ((v * 7 + static_cast<int>(seed)) % 3 != 0) chosen.push_back(v);
    cases.push_back({c, chosen});
  }
  for (const auto& [cnf, chosen] : cases) {
    for (int strategy : {0, 3}) {
      Engine en;
      // Decide true first, so that y comes before the projected variables.
      en.cfg.dpll.branching_initial_phase = strategy == 0 ? 1 : 0;
      en.cfg.dpll.restart_strategy = strategy;
      en.cfg.dpll.restart_initial = 2;
      en.make(cnf);
      std::vector<int> all;
      for (int v = 0; v < cnf.vars; ++v) all.push_back(v);
      // Follows allsat's reading of an empty list, so that the exhaustive search projects on the
      // same variables.
      const std::vector<int>& proj = chosen.empty() ? all : chosen;
      std::set<std::vector<int>> expect = projections(cnf, proj);
      Recorder r;
      int n = en.e->allsat(&r, chosen);
      ASSERT_EQ(n, static_cast<int>(expect.size()));
      std::set<std::vector<int>> got;
      for (const auto& m : r.models) {
        std::vector<int> p;
        for (int v : proj) {
          auto it = m.find(en.terms[static_cast<std::size_t>(v)]);
          // Without minimisation a model must give a value to each projected variable. The
          // assertion also keeps the line below from dereferencing end().
          ASSERT_NE(it, m.end());
          p.push_back(it->second);
        }
        got.insert(p);
      }
      // The hook was called n times and n is the size of expect, so equal sets also prove that no
      // projection was reported twice.
      EXPECT_EQ(got, expect);
      EXPECT_EQ(r.calls, n);
    }
  }
}

TEST(DpllAllSat, MinimisedCubesCoverTheProjectedModels)
{
  bool some_cube_shorter = false;
  for (unsigned seed = 1; seed <= 10; ++seed) {
    Cnf cnf = rimsat_test::randomKSat(10, 18 + static_cast<int>(seed), 3, seed + 100);
    std::vector<int> chosen = {0, 1, 2, 3, 5, 6, 8};
    Engine en;
    en.make(cnf, true);
    Recorder r;
    int n = en.e->allsat(&r, chosen);
    std::set<std::vector<int>> expect = projections(cnf, chosen);
    // With minimisation the answer counts cubes, not projections, so it is compared with the
    // hook's calls and not with expect.size().
    EXPECT_EQ(n, r.calls);
    // Expand every cube over the chosen variables.
    std::set<std::vector<int>> covered;
    for (const auto& m : r.models) {
      // Collected over all seeds and checked at the end: if no cube ever dropped a variable, the
      // expansion below would have tested nothing.
      some_cube_shorter |= m.size() < chosen.size();
      // Holds positions within chosen, not variable numbers, because base and the projections are
      // indexed that way.
      std::vector<int> free;
      std::vector<int> base(chosen.size(), 0);
      for (std::size_t i = 0; i < chosen.size(); ++i) {
        auto it = m.find(en.terms[static_cast<std::size_t>(chosen[i])]);
        if (it == m.end())
          free.push_back(static_cast<int>(i));
        else
          base[i] = it->second;
      }
      // Each bit of k sets one free position. With free = {1, 4}, k = 2 puts 0 at position 1 and 1
      // at position 4. With nothing free the loop runs once and checks base itself.
      for (std::uint64_t k = 0; k < (std::uint64_t(1) << free.size()); ++k) {
        std::vector<int> p = base;
        for (std::size_t j = 0; j < free.size(); ++j) p[static_cast<std::size_t>(free[j])] = (k >> j) & 1;
        EXPECT_TRUE(expect.count(p)) << "cube covers a non-model";
        covered.insert(p);
      }
    }
    // The check inside the loop shows that cubes cover nothing extra; this one shows that nothing
    // is missed. Overlapping cubes are accepted, since covered is a set.
    EXPECT_EQ(covered, expect);
  }
  EXPECT_TRUE(some_cube_shorter);
}

TEST(DpllAllSat, AHookAnsweringFalseStopsAndResets)
{
  Cnf cnf;
  cnf.vars = 4;
  cnf.clauses = {{1, 2}, {3, 4}};
  Engine en;
  en.make(cnf);
  Recorder r;
  // The formula has 3 * 3 = 9 models, so a refusal at the second one cuts the enumeration short.
  r.stop_after = 2;
  try {
    en.e->allsat(&r, {});
    FAIL() << "no error";
  } catch (const DpllSolver::interrupted& err) {
    EXPECT_STREQ(err.what(), "AllSat hook returned false, aborting");
  }
  EXPECT_EQ(r.calls, 2);
  // Out of all-SAT mode: a plain solve answers with a model again.
  EXPECT_TRUE(en.e->solve());
  EXPECT_TRUE(dpll_test::model_satisfies(*en.e, cnf));
}

}  // namespace
}  // namespace zolv

namespace zolv {
namespace {

TEST(DpllAllSat, BlockingClausesGoWithTheNewestPoint)
{
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Cnf cnf = rimsat_test::randomKSat(8, 14, 3, seed + 40);
    std::vector<int> chosen = {0, 2, 3, 5, 7};
    int expect = static_cast<int>(projections(cnf, chosen).size());
    Engine en;
    // The variables are made before the point and the clauses added after it, so the pop takes
    // away the clauses and keeps the proxies for the second run.
    en.make(Cnf{cnf.vars, {}});
    en.e->push_backtrack_point();
    std::vector<Lit> lits;
    for (const auto& clause : cnf.clauses) {
      lits.clear();
      for (int x : clause) lits.push_back(dpll_test::lit_of(x));
      en.e->add_clause_inplace(lits, false, true);
    }
    Recorder r1;
    EXPECT_EQ(en.e->allsat(&r1, chosen), expect);
    std::size_t learnt_before_pop = en.e->learnt_clauses().size();
    en.e->pop_backtrack_point();
    EXPECT_TRUE(en.e->learnt_clauses().size() <= learnt_before_pop);
    // The point has a variable of its own, which the pop removes. A learnt clause still naming it
    // would hold an index of num_vars() or more.
    for (const dpll::Clause* c : en.e->learnt_clauses())
      for (std::uint32_t k = 0; k < c->size(); ++k) EXPECT_LT(dpll::var((*c)[k]), en.e->num_vars());
    // Again under a new point: the same models.
    en.e->push_backtrack_point();
    for (const auto& clause : cnf.clauses) {
      lits.clear();
      for (int x : clause) lits.push_back(dpll_test::lit_of(x));
      en.e->add_clause_inplace(lits, false, true);
    }
    Recorder r2;
    // A blocking clause left over from the first run would exclude its projection here and make
    // the count smaller.
    EXPECT_EQ(en.e->allsat(&r2, chosen), expect);
    EXPECT_EQ(r1.calls, r2.calls);
  }
}

}  // namespace
}  // namespace zolv

namespace zolv {
namespace {

// Adds ~p0 | ~p1 the first time it is asked.
struct Adder : Recorder {
  mutable bool given = false;
  // Both terms must be set before allsat runs, as the clause is built from them.
  const Term* p0 = nullptr;
  const Term* p1 = nullptr;
  // Turns false once the clause has been handed over, so it is offered a single time.
  bool has_new_clauses() const override { return !given; }
  void get_new_clause(std::vector<TheoryLit>& clause) const override
  {
    given = true;
    clause = {TheoryLit(p0, true), TheoryLit(p1, true)};
  }
};

TEST(DpllAllSat, ClausesOfTheHookJoinTheSearch)
{
  for (bool proofs : {false, true}) {
    Cnf cnf = rimsat_test::randomKSat(8, 10, 3, 77);
    Engine en;
    en.cfg.proof_generation = proofs;
    en.make(cnf);
    Adder h;
    h.p0 = en.terms[0];
    h.p1 = en.terms[1];
    Cnf with = cnf;
    with.clauses.push_back({-1, -2});
    std::vector<int> all;
    for (int v = 0; v < cnf.vars; ++v) all.push_back(v);
    int n = en.e->allsat(&h, {});
    EXPECT_TRUE(h.given);
    // This holds only if the clause takes effect before a model with both p0 and p1 true is
    // reported; such a model would also fail the check below.
    EXPECT_EQ(n, static_cast<int>(projections(with, all).size()));
    for (const auto& m : h.models) EXPECT_FALSE(m.at(en.terms[0]) && m.at(en.terms[1]));
  }
}

}  // namespace
}  // namespace zolv
