// The SAT-level preprocessor in modes 1 and 2 against exhaustive search:
// root clauses across backtrack points, solving under assumptions and
// all-SAT over important atoms. Every answer is compared with brute force
// over all assignments (at most 14 variables) and every model is checked
// on the clauses in force. A few seeds run here; QORVY_SWEEP=1 runs a
// thousand, QORVY_PP_SEEDS=N the first N (QORVY_PP_FIRST=K starts the
// push/pop workload at seed K, to replay one).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "dpll_support.h"
#include "zolv/dpll/preprocessor.h"
#include "zolv/terms/termmanager.h"

namespace zolv {
namespace {

using dpll::Lit;
using dpll_test::Cnf;
using dpll_test::lit_of;

std::vector<Lit> lits_of(const std::vector<int>& c)
{
  std::vector<Lit> out;
  for (int x : c) out.push_back(lit_of(x));
  return out;
}

// Every assignment of the first n variables that satisfies the clauses and
// the assumed literals (DIMACS numbering).
std::vector<std::uint32_t> brute_models(int n, const std::vector<std::vector<int>>& clauses,
                                        const std::vector<int>& assumed = {})
{
  // Each clause as the masks of its positive and negative variables: it
  // holds in m when m meets the first or misses part of the second.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> masks;
  for (const auto& c : clauses) {
    std::uint32_t pos = 0, neg = 0;
    for (int x : c) (x > 0 ? pos : neg) |= 1u << (std::abs(x) - 1);
    masks.emplace_back(pos, neg);
  }
  std::uint32_t must1 = 0, must0 = 0;
  for (int a : assumed) (a > 0 ? must1 : must0) |= 1u << (std::abs(a) - 1);
  std::vector<std::uint32_t> out;
  for (std::uint32_t m = 0; m < (std::uint32_t(1) << n); ++m) {
    if ((m & must1) != must1 || (m & must0) != 0) continue;
    bool ok = true;
    for (std::size_t i = 0; i < masks.size() && ok; ++i) ok = (m & masks[i].first) || (~m & masks[i].second);
    if (ok) out.push_back(m);
  }
  return out;
}

// The engine's model satisfies every clause and assumption.
::testing::AssertionResult model_ok(const DpllSolver& s, const std::vector<std::vector<int>>& clauses,
                                    const std::vector<int>& assumed = {})
{
  auto holds = [&s](int x) { return s.get_model_value(std::abs(x) - 1) == (x > 0 ? l_True : l_False); };
  for (int a : assumed)
    if (!holds(a)) return ::testing::AssertionFailure() << "assumption " << a << " false in the model";
  for (const auto& c : clauses) {
    bool sat = false;
    for (int x : c) sat = sat || holds(x);
    if (!sat) {
      std::string t;
      for (int x : c) t += std::to_string(x) + " ";
      return ::testing::AssertionFailure() << "clause ( " << t << ") false in the model";
    }
  }
  return ::testing::AssertionSuccess();
}

unsigned seeds_for(unsigned ci)
{
  if (const char* n = std::getenv("QORVY_PP_SEEDS")) return static_cast<unsigned>(std::atoi(n));
  if (std::getenv("QORVY_SWEEP")) return 1000;
  return ci;
}

struct Engine {
  Configuration cfg;
  std::unique_ptr<DpllSolver> e;
  Engine(int mode, int vars, TermManager* tm = nullptr)
  {
    cfg.dpll.preprocessor.mode = mode;
    e = std::make_unique<DpllSolver>(&cfg.dpll, tm);
    for (int i = 0; i < vars; ++i) e->new_var();
  }
  void add(const std::vector<int>& c)
  {
    std::vector<Lit> l = lits_of(c);
    e->add_clause_inplace(l, false, true);
  }
};

// ---------------------------------------------------------------------------
// Root clauses across a pop

TEST(DpllPreprocessorRootClauses, UnsatInsideAPointStaysUnsatAfterThePop)
{
  for (int mode : {0, 1, 2}) {
    for (bool frozen : {false, true}) {
      Engine t(mode, 3);
      if (frozen)
        for (int v = 0; v < 3; ++v) t.e->set_frozen(v, true);
      for (const auto& c : std::vector<std::vector<int>>{{1, -2}, {1, 2}, {-1, -3}, {3, -1}}) t.add(c);
      t.e->push_backtrack_point();
      EXPECT_FALSE(t.e->solve()) << "mode " << mode;
      t.e->pop_backtrack_point();
      EXPECT_FALSE(t.e->solve()) << "after the pop, mode " << mode << " frozen " << frozen;
    }
  }
}

TEST(DpllPreprocessorRootClauses, UnsatAfterAPopFollowingRootSolves)
{
  for (int mode : {0, 1, 2}) {
    Engine t(mode, 3);
    std::vector<std::vector<int>> in_force;
    EXPECT_TRUE(t.e->solve());
    for (const auto& c : std::vector<std::vector<int>>{{-2, -1}, {1, 3}}) {
      t.add(c);
      in_force.push_back(c);
    }
    ASSERT_TRUE(t.e->solve());
    EXPECT_TRUE(model_ok(*t.e, in_force));
    for (const auto& c : std::vector<std::vector<int>>{{-3}, {2}}) t.add(c);
    t.e->push_backtrack_point();
    EXPECT_FALSE(t.e->solve()) << "mode " << mode;
    t.e->pop_backtrack_point();
    EXPECT_FALSE(t.e->solve()) << "after the pop, mode " << mode;
  }
}

// ---------------------------------------------------------------------------
// Assumptions

TEST(DpllPreprocessorAssumptions, AssumedVariablesAreNeverEliminatedAway)
{
  for (int mode : {0, 1, 2}) {
    {
      Engine t(mode, 3);
      for (const auto& c : std::vector<std::vector<int>>{{-1, 2}, {-1, 3}, {-2, -3}}) t.add(c);
      EXPECT_FALSE(t.e->solve(lits_of({1}))) << "mode " << mode;
      const auto& fc = t.e->get_final_conflict();
      EXPECT_NE(std::find(fc.begin(), fc.end(), lit_of(-1)), fc.end()) << "mode " << mode;
      // Solving again without the assumption: satisfiable, the variable is
      // usable again.
      ASSERT_TRUE(t.e->solve()) << "mode " << mode;
      EXPECT_TRUE(model_ok(*t.e, {{-1, 2}, {-1, 3}, {-2, -3}}));
      EXPECT_FALSE(t.e->solve(lits_of({1}))) << "again, mode " << mode;
    }
    {
      // No clauses at all.
      Engine t(mode, 2);
      ASSERT_TRUE(t.e->solve(lits_of({1}))) << "mode " << mode;
      EXPECT_TRUE(model_ok(*t.e, {}, {1})) << "mode " << mode;
      ASSERT_TRUE(t.e->solve(lits_of({-1, 2}))) << "mode " << mode;
      EXPECT_TRUE(model_ok(*t.e, {}, {-1, 2})) << "mode " << mode;
    }
    {
      // Eliminated by an earlier solve, then assumed.
      Engine t(mode, 4);
      for (const auto& c : std::vector<std::vector<int>>{{-1, 2}, {-1, 3}, {-2, -3}, {4, 1}}) t.add(c);
      ASSERT_TRUE(t.e->solve());
      EXPECT_FALSE(t.e->solve(lits_of({-4}))) << "mode " << mode;
      ASSERT_TRUE(t.e->solve(lits_of({4, -1}))) << "mode " << mode;
      EXPECT_TRUE(model_ok(*t.e, {{-1, 2}, {-1, 3}, {-2, -3}, {4, 1}}, {4, -1}));
    }
  }
}

TEST(DpllPreprocessorAssumptions, FrozenFlagsComeBackAfterTheCall)
{
  for (int mode : {1, 2}) {
    Engine t(mode, 3);
    t.add({1, 2});
    t.add({-1, 3});
    t.e->set_frozen(1, true);
    ASSERT_TRUE(t.e->solve(lits_of({1, 2})));
    const DpllPreprocessor& pp = *t.e->get_preprocessor();
    EXPECT_FALSE(pp.is_frozen(0)) << "mode " << mode;
    EXPECT_TRUE(pp.is_frozen(1)) << "mode " << mode;
  }
}

// ---------------------------------------------------------------------------
// All-SAT

struct Recorder : AllSatModelFoundHook {
  mutable std::vector<std::map<const Term*, bool>> models;
  bool operator()(const std::vector<TheoryLit>& m) const override
  {
    std::map<const Term*, bool> r;
    for (TheoryLit l : m) r[l.atom()] = !l.is_negated();
    models.push_back(r);
    return true;
  }
};

// Boolean constants proxied in order: variable i is terms[i].
struct AllSatEngine {
  TermManager tm;
  Configuration cfg;
  std::vector<const Term*> terms;
  std::unique_ptr<DpllSolver> e;
  AllSatEngine(int mode, bool minimize, int vars)
  {
    cfg.dpll.preprocessor.mode = mode;
    cfg.dpll.allsat_minimize_model = minimize;
    e = std::make_unique<DpllSolver>(&cfg.dpll, &tm);
    for (int v = 0; v < vars; ++v) {
      terms.push_back(tm.make_constant(tm.make_symbol("p" + std::to_string(v), tm.get_bool_type())));
      int var = -1;
      EXPECT_TRUE(e->make_proxy(terms.back(), &var));
      EXPECT_EQ(var, v);
    }
  }
};

// Every reported cube, expanded over the important atoms, covers only
// projections of models; together they cover all of them, and (without
// minimisation) each is reported once.
void check_allsat(int mode, bool minimize, int vars, const std::vector<std::vector<int>>& clauses,
                  const std::vector<int>& important, const std::string& where)
{
  AllSatEngine a(mode, minimize, vars);
  for (const auto& c : clauses) {
    std::vector<Lit> l = lits_of(c);
    a.e->add_clause_inplace(l, false, true);
  }
  std::set<std::uint32_t> want;
  for (std::uint32_t m : brute_models(vars, clauses)) {
    std::uint32_t p = 0;
    for (std::size_t i = 0; i < important.size(); ++i) p |= ((m >> important[i]) & 1u) << i;
    want.insert(p);
  }
  Recorder r;
  int n = a.e->allsat(&r, important);
  ASSERT_EQ(n, static_cast<int>(r.models.size())) << where;
  if (!minimize) {
    ASSERT_EQ(n, static_cast<int>(want.size())) << where;
  }
  std::set<std::uint32_t> covered;
  for (const auto& m : r.models) {
    std::uint32_t base = 0;
    std::vector<std::size_t> free;
    for (std::size_t i = 0; i < important.size(); ++i) {
      auto it = m.find(a.terms[static_cast<std::size_t>(important[i])]);
      if (it == m.end())
        free.push_back(i);
      else if (it->second)
        base |= 1u << i;
    }
    ASSERT_TRUE(minimize || free.empty()) << where << ": a cube misses an important atom";
    for (std::uint32_t k = 0; k < (1u << free.size()); ++k) {
      std::uint32_t p = base;
      for (std::size_t j = 0; j < free.size(); ++j)
        if ((k >> j) & 1) p |= 1u << free[j];
      ASSERT_TRUE(want.count(p)) << where << ": a cube covers a non-model";
      covered.insert(p);
    }
  }
  ASSERT_EQ(covered, want) << where;
}

TEST(DpllPreprocessorAllSat, ImportantAtomsAreNotEliminatedBeforeTheEnumeration)
{
  for (int mode : {0, 1, 2})
    for (bool minimize : {false, true})
      check_allsat(mode, minimize, 2, {{1, 2}}, {0, 1},
                   "mode " + std::to_string(mode) + " minimize " + std::to_string(minimize));
  // Important atoms eliminated by an earlier solve.
  for (int mode : {1, 2}) {
    AllSatEngine a(mode, false, 3);
    for (const auto& c : std::vector<std::vector<int>>{{1, 2}, {-2, 3}}) {
      std::vector<Lit> l = lits_of(c);
      a.e->add_clause_inplace(l, false, true);
    }
    ASSERT_TRUE(a.e->solve());
    Recorder r;
    EXPECT_EQ(a.e->allsat(&r, {0, 1}), 3) << "mode " << mode;
    EXPECT_FALSE(a.e->get_preprocessor()->is_frozen(0)) << "mode " << mode;
  }
}

// ---------------------------------------------------------------------------
// Random workloads

// A random clause of 1 to 3 literals over the given variables (DIMACS
// numbering), short enough that a handful of them reach the threshold.
std::vector<int> random_clause(std::mt19937& rng, const std::vector<int>& pool)
{
  std::size_t len = 1 + rng() % 6 / 2;  // 1: 1/3, 2: 1/3, 3: 1/3
  if (len == 1 && rng() % 2) len = 2;
  std::vector<int> c;
  while (c.size() < len) {
    int v = pool[rng() % pool.size()];
    c.push_back(rng() % 2 ? v : -v);
  }
  return c;
}

// Push, add, solve and pop at random, solving at every level, starting
// from a root set near the satisfiability threshold so that points often
// become unsatisfiable and are then popped. Clauses added at the root are
// often solved first under a point: the root set may be unsatisfiable
// already when a point is pushed. Answers how often a point was popped
// right after an unsatisfiable solve inside it.
int point_workload(unsigned seed, int mode)
{
  std::mt19937 rng(seed);
  const int vars = 12;
  Engine t(mode, vars);
  std::vector<std::vector<std::vector<int>>> groups(1);
  std::vector<int> pool;
  for (int v = 1; v <= vars; ++v) pool.push_back(v);
  // Around 3 clauses of three literals per variable: most seeds start
  // satisfiable, and a few short clauses later tip them over.
  int root = 28 + static_cast<int>(rng() % 14);
  for (int k = 0; k < root; ++k) {
    std::vector<int> c;
    while (c.size() < 3) {
      int v = pool[rng() % pool.size()];
      c.push_back(rng() % 2 ? v : -v);
    }
    groups[0].push_back(c);
    t.add(c);
  }
  // The steps so far, shown with a wrong answer to reproduce it.
  std::string log = "root:";
  auto log_clause = [&log](const std::vector<int>& c) {
    log += " (";
    for (int x : c) log += " " + std::to_string(x);
    log += " )";
  };
  for (const auto& c : groups[0]) log_clause(c);
  int unsat_then_pop = 0, root_unsat = 0;
  bool last_unsat_inside = false;
  for (int step = 0; step < 200 && root_unsat < 3; ++step) {
    int op = static_cast<int>(rng() % 8);
    if (op <= 1 && groups.size() < 5) {
      t.e->push_backtrack_point();
      groups.emplace_back();
      log += "\npush";
    } else if (op <= 3 && groups.size() > 1) {
      t.e->pop_backtrack_point();
      groups.pop_back();
      log += "\npop";
      if (last_unsat_inside) ++unsat_then_pop;
    } else if (op <= 6) {
      int n = 1 + static_cast<int>(rng() % 2);
      for (int k = 0; k < n; ++k) {
        std::vector<int> c = random_clause(rng, pool);
        groups.back().push_back(c);
        t.add(c);
        log += "\nadd";
        log_clause(c);
      }
    }
    // Not every change is solved at once.
    if (rng() % 3 == 0) continue;
    std::vector<std::vector<int>> in_force;
    for (const auto& g : groups) in_force.insert(in_force.end(), g.begin(), g.end());
    bool want = !brute_models(vars, in_force).empty();
    bool got = t.e->solve();
    log += got ? "\nsolve: sat" : "\nsolve: unsat";
    const std::string where = "seed " + std::to_string(seed) + " mode " + std::to_string(mode) + " step " +
                              std::to_string(step) + " depth " + std::to_string(groups.size() - 1);
    EXPECT_EQ(got, want) << where << "\n" << log;
    if (got != want) return unsat_then_pop;
    if (got) {
      EXPECT_TRUE(model_ok(*t.e, in_force)) << where << "\n" << log;
      if (::testing::Test::HasFailure()) return unsat_then_pop;
    }
    last_unsat_inside = !got && groups.size() > 1;
    if (!got && groups.size() == 1) ++root_unsat;
  }
  return unsat_then_pop;
}

TEST(DpllPreprocessorRandom, PushAddSolvePopAgainstBruteForce)
{
  unsigned n = seeds_for(40);
  int reached = 0;
  unsigned first = std::getenv("QORVY_PP_FIRST") ? static_cast<unsigned>(std::atoi(std::getenv("QORVY_PP_FIRST"))) : 1;
  for (unsigned seed = first; seed <= n; ++seed)
    for (int mode : {1, 2}) {
      reached += point_workload(seed, mode);
      if (HasFailure()) return;
    }
  // The workload is meant to get there often.
  EXPECT_GE(reached, static_cast<int>(n)) << "pops after an unsatisfiable point";
}

// Replays the steps a failing workload prints ("root:" and "add" lines of
// clauses, "push", "pop", "solve"), checking each solve against brute force
// and each model on the clauses in force; the answers recorded in the
// script are not trusted.
void replay(int mode, const std::string& script, const std::string& name)
{
  const int vars = 12;
  Engine t(mode, vars);
  std::vector<std::vector<std::vector<int>>> groups(1);
  std::istringstream in(script);
  std::string line;
  int step = 0;
  while (std::getline(in, line)) {
    ++step;
    const std::string where = name + " mode " + std::to_string(mode) + " line " + std::to_string(step);
    if (line == "push") {
      t.e->push_backtrack_point();
      groups.emplace_back();
    } else if (line == "pop") {
      ASSERT_GT(groups.size(), 1u) << where;
      t.e->pop_backtrack_point();
      groups.pop_back();
    } else if (line.rfind("solve", 0) == 0) {
      std::vector<std::vector<int>> in_force;
      for (const auto& g : groups) in_force.insert(in_force.end(), g.begin(), g.end());
      bool want = !brute_models(vars, in_force).empty();
      bool got = t.e->solve();
      ASSERT_EQ(got, want) << where << " depth " << groups.size() - 1;
      if (got) {
        ASSERT_TRUE(model_ok(*t.e, in_force)) << where << " depth " << groups.size() - 1;
      }
    } else {
      // "root:" or "add", then clauses, each in parentheses.
      std::istringstream words(line);
      std::string w;
      words >> w;
      ASSERT_TRUE(w == "root:" || w == "add") << where << ": " << line;
      std::vector<int> c;
      while (words >> w) {
        if (w == "(") {
          c.clear();
        } else if (w == ")") {
          groups.back().push_back(c);
          t.add(c);
        } else {
          c.push_back(std::stoi(w));
        }
      }
    }
  }
}

// Workloads that once went wrong in mode 1.
TEST(DpllPreprocessorRandom, ReplaysOfFormerFailures)
{
  struct Case {
    const char* name;
    const char* script;
  };
  const Case cases[] = {
      // A resolvent strengthened after its step was made, dropped when the
      // step was undone: a clause it had subsumed was lost, and the model
      // rebuilt for an eliminated variable broke a root clause.
      {"re-elimination order", R"(root: ( -11 6 -7 ) ( -6 -8 5 ) ( 7 -7 -9 ) ( -11 -1 12 ) ( 1 12 9 ) ( -4 -11 8 ) ( -12 2 8 ) ( -3 -3 9 ) ( -1 -5 -3 ) ( 7 2 11 ) ( 11 -6 2 ) ( -5 -3 9 ) ( -11 -9 -2 ) ( 6 -12 1 ) ( 12 7 -6 ) ( 10 12 9 ) ( 8 7 7 ) ( -10 12 9 ) ( 6 -11 -9 ) ( -8 -9 6 ) ( -11 5 -4 ) ( 7 -5 -9 ) ( 6 3 -9 ) ( -7 -7 -4 ) ( -5 -2 11 ) ( -8 -11 -1 ) ( 5 -11 7 ) ( -12 12 -3 ) ( 4 -12 2 )
add ( -3 -6 10 )
solve: sat
add ( -10 5 11 )
solve: sat
solve: sat
push
push
solve: sat
add ( 5 )
add ( 9 -10 )
push
add ( 5 11 )
add ( -11 -10 )
solve: sat
add ( -2 10 -1 )
solve: sat
pop
solve: sat
solve: sat
pop
add ( 3 1 )
add ( 3 4 1 )
push
solve: sat
push
solve: sat
solve: sat
pop
solve: sat
add ( 3 -3 )
solve: sat
push
solve: sat
add ( -4 -8 )
pop
add ( 10 8 5 )
solve: sat
push
solve: sat
add ( 6 3 2 )
add ( 11 -9 1 )
add ( -10 )
add ( -3 -12 )
push
solve: sat)"},
      // A pass asserted its units at level 0 and the search went on below
      // the point levels, the innermost point never decided: "sat" for an
      // unsatisfiable set.
      {"false point literal", R"(root: ( -4 -11 -4 ) ( 9 -8 -10 ) ( -11 5 6 ) ( -9 12 9 ) ( 2 -2 9 ) ( 8 -1 10 ) ( -11 9 5 ) ( -7 5 -4 ) ( 9 -4 11 ) ( 2 -2 3 ) ( -6 -1 1 ) ( -1 10 10 ) ( 2 -7 -6 ) ( 4 12 7 ) ( -9 1 -12 ) ( 10 -12 7 ) ( 9 -3 -8 ) ( 12 -11 -9 ) ( 1 7 7 ) ( -1 -2 -2 ) ( 5 11 7 ) ( -7 -3 9 ) ( 3 11 2 ) ( 11 -5 1 ) ( -4 3 8 ) ( -9 5 -4 ) ( -6 9 -9 ) ( -2 10 8 ) ( -3 9 -3 ) ( 8 -6 -9 ) ( -7 -8 -3 ) ( -12 10 -7 )
solve: sat
add ( -9 -4 )
add ( -11 12 )
add ( 11 -5 -4 )
solve: sat
add ( -2 -4 5 )
add ( -12 9 )
solve: sat
add ( 5 -8 2 )
push
solve: sat
add ( -12 -5 -3 )
add ( -10 8 )
solve: sat
pop
push
pop
solve: sat
add ( -10 -12 -4 )
add ( 1 7 -3 )
add ( -8 -11 )
solve: sat
push
solve: sat
pop
push
solve: sat
push
solve: sat
add ( 6 -7 )
solve: sat
add ( -7 -5 )
solve: sat
add ( 12 )
add ( -5 2 )
push
solve: unsat
push
solve: unsat
pop
solve: unsat
add ( 12 4 )
add ( -12 -3 )
push
add ( 7 )
add ( -7 -9 )
add ( 10 -3 )
solve: unsat
pop
solve: unsat
pop
pop
solve: sat
add ( 2 1 -5 )
add ( 4 )
push
pop
add ( 4 7 -5 )
solve: sat)"},
  };
  for (const Case& c : cases)
    for (int mode : {0, 1, 2}) replay(mode, c.script, c.name);
}

// Clauses added over rounds, each round solved under random assumptions
// (some on variables the preprocessor has eliminated) and without.
void assumption_workload(unsigned seed, int mode)
{
  std::mt19937 rng(seed);
  const int vars = 8 + static_cast<int>(seed % 7);
  Engine t(mode, vars);
  std::vector<std::vector<int>> clauses;
  std::vector<int> pool;
  for (int v = 1; v <= vars; ++v) pool.push_back(v);
  for (int round = 0; round < 20; ++round) {
    int n = round == 0 ? vars * 2 : static_cast<int>(rng() % 3);
    for (int k = 0; k < n; ++k) {
      std::vector<int> c = random_clause(rng, pool);
      if (c.size() == 1) c.push_back(pool[rng() % pool.size()]);
      clauses.push_back(c);
      t.add(c);
    }
    std::vector<int> assumed;
    std::size_t na = rng() % 4;
    const DpllPreprocessor* pp = t.e->get_preprocessor();
    while (assumed.size() < na) {
      int v = pool[rng() % pool.size()];
      for (int w : pool)
        if (pp && pp->has_been_eliminated(w - 1) && rng() % 2) v = w;
      assumed.push_back(rng() % 2 ? v : -v);
    }
    std::vector<Lit> a = lits_of(assumed);
    bool want = !brute_models(vars, clauses, assumed).empty();
    bool got = t.e->solve(a);
    const std::string where = "seed " + std::to_string(seed) + " mode " + std::to_string(mode) + " round " +
                              std::to_string(round);
    ASSERT_EQ(got, want) << where;
    if (got) {
      ASSERT_TRUE(model_ok(*t.e, clauses, assumed)) << where;
    } else if (!brute_models(vars, clauses).empty()) {
      // The final conflict names only assumptions, and they suffice.
      std::vector<int> named;
      for (Lit l : t.e->get_final_conflict()) {
        int x = (dpll::var(l) + 1) * (dpll::sign(l) ? -1 : 1);
        ASSERT_NE(std::find(assumed.begin(), assumed.end(), -x), assumed.end()) << where << " names " << x;
        named.push_back(-x);
      }
      ASSERT_TRUE(brute_models(vars, clauses, named).empty()) << where;
    }
    for (int v = 0; pp && v < vars; ++v) ASSERT_FALSE(pp->is_frozen(v)) << where;
    if (brute_models(vars, clauses).empty()) return;
  }
}

TEST(DpllPreprocessorRandom, SolvesUnderAssumptionsAgainstBruteForce)
{
  unsigned n = seeds_for(10);
  for (unsigned seed = 1; seed <= n; ++seed)
    for (int mode : {1, 2}) assumption_workload(seed, mode);
}

// All-SAT over a random subset of the variables of a random CNF of 8 to 14
// variables, with and without minimisation.
TEST(DpllPreprocessorRandom, AllSatAgainstBruteForce)
{
  unsigned n = seeds_for(8);
  for (unsigned seed = 1; seed <= n; ++seed) {
    std::mt19937 rng(seed);
    const int vars = 8 + static_cast<int>(rng() % 7);
    std::vector<int> pool;
    for (int v = 1; v <= vars; ++v) pool.push_back(v);
    std::vector<std::vector<int>> clauses;
    int m = vars + static_cast<int>(rng() % static_cast<unsigned>(2 * vars));
    for (int k = 0; k < m; ++k) {
      std::vector<int> c = random_clause(rng, pool);
      if (c.size() == 1) c.push_back(pool[rng() % pool.size()]);
      clauses.push_back(c);
    }
    std::vector<int> important;
    for (int v = 0; v < vars; ++v)
      if (rng() % 2) important.push_back(v);
    if (important.empty()) important.push_back(0);
    for (int mode : {1, 2})
      for (bool minimize : {false, true})
        check_allsat(mode, minimize, vars, clauses, important,
                     "seed " + std::to_string(seed) + " mode " + std::to_string(mode) + " minimize " +
                         std::to_string(minimize));
  }
}

}  // namespace
}  // namespace zolv
