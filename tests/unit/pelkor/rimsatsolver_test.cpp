// The RimSat backend: levels, cores, freezing, preprocessing, preferences,
// statistics and failures, and random clause sets with push/pop,
// assumptions and preprocessing against exhaustive enumeration.
#include "pelkor/rimsatsolver.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <memory>
#include <random>
#include <set>
#include <stdexcept>

using namespace pelkor;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

std::unique_ptr<RimsatSolver> make(bool elim, int vars)
{
  std::unique_ptr<RimsatSolver> s(new RimsatSolver(elim, false));
  for (int i = 0; i < vars; i++) EXPECT_EQ(s->new_var(), i + 1);
  return s;
}

std::vector<SatLit> buffer_of(const RimsatSolver &s)
{
  std::vector<SatLit> out;
  for (int i = 0; i < s.lit_buf.size(); i++) {
    Rimsat::Lit p = s.lit_buf[i];
    out.push_back(Rimsat::sign(p) ? -(Rimsat::var(p) + 1) : Rimsat::var(p) + 1);
  }
  return out;
}

TEST(RimsatBackend, UnitClauseOfALevel)
{
  for (bool elim : {false, true}) {
    SCOPED_TRACE(elim ? "rimsat" : "rimsat-core");
    auto s = make(elim, 2);
    s->push();
    s->add_clause(std::vector<SatLit>{1});
    EXPECT_TRUE(s->solve({}));
    EXPECT_EQ(s->get_model_value(1), SatValue_True);
    EXPECT_EQ(s->get_model_value(-1), SatValue_False);
    EXPECT_FALSE(s->solve({-1}));
    SatLitSet core{2, -2};
    s->get_unsat_core(core);
    // The core adds the negation of the assumption and keeps what the set
    // held; the selector never appears.
    EXPECT_EQ(core, (SatLitSet{1, 2, -2}));
    s->pop();
    EXPECT_TRUE(s->solve({-1}));
    EXPECT_EQ(s->get_model_value(1), SatValue_False);
    // A pop without an open level is ignored.
    s->pop();
    EXPECT_TRUE(s->solve({}));
  }
}

TEST(RimsatBackend, ClausesOfALevelCarryTheNegatedSelectorLast)
{
  auto s = make(false, 3);
  s->push();
  const Rimsat::Lit sel = s->level_act;
  ASSERT_NE(sel, Rimsat::lit_Undef);
  EXPECT_TRUE(s->level_open);
  s->add_clause(std::vector<SatLit>{2, -1, 3});
  std::vector<SatLit> buf = buffer_of(*s);
  ASSERT_EQ(buf.size(), 4u);
  EXPECT_EQ(buf.back(), -(Rimsat::var(sel) + 1));
  s->pop();
  EXPECT_FALSE(s->level_open);
  EXPECT_EQ(s->level_act, Rimsat::lit_Undef);
  s->add_clause(std::vector<SatLit>{2, 3});
  EXPECT_EQ(buffer_of(*s), (std::vector<SatLit>{2, 3}));
  // The two-literal form adds exactly that clause, whatever the scratch
  // vector held.
  s->scratch.assign(5, 1);
  s->add_clause(-2, -3);
  EXPECT_EQ(s->scratch, (std::vector<SatLit>{-2, -3}));
  EXPECT_FALSE(s->solve({2, 3}));
}

TEST(RimsatBackend, SecondPushReplacesTheSelector)
{
  auto s = make(false, 1);
  s->push();
  s->add_clause(std::vector<SatLit>{1});
  s->push();  // the first level's clauses are never active again
  EXPECT_TRUE(s->solve({-1}));
  s->add_clause(std::vector<SatLit>{-1});
  EXPECT_FALSE(s->solve({1}));
  s->pop();
  EXPECT_TRUE(s->solve({1}));
}

// Two solvers of one factory share nothing: clauses, levels and deletion
// of one leave the other as it was.
TEST(RimsatBackend, SolversOfOneFactoryAreIndependent)
{
  for (const char *name : {"rimsat", "rimsat-core"}) {
    SCOPED_TRACE(name);
    SatSolverFactory *f = SatSolverFactory::get(name);
    ASSERT_NE(f, nullptr);
    SatSolver *a = f->new_satsolver(false);
    SatSolver *b = f->new_satsolver(false);
    ASSERT_NE(a, b);
    for (SatSolver *s : {a, b}) {
      EXPECT_EQ(s->new_var(), 1);
      EXPECT_EQ(s->new_var(), 2);
    }
    a->push();
    a->add_clause(std::vector<SatLit>{1});
    a->add_clause(std::vector<SatLit>{-1});
    b->add_clause(-1, 2);
    EXPECT_FALSE(a->solve({}));
    EXPECT_TRUE(b->solve({1}));
    EXPECT_EQ(b->get_model_value(2), SatValue_True);
    delete a;
    EXPECT_FALSE(b->solve({1, -2}));
    SatLitSet core;
    b->get_unsat_core(core);
    EXPECT_EQ(core, (SatLitSet{-1, 2}));
    b->pop();  // no level of its own: ignored
    EXPECT_TRUE(b->solve({-2}));
    delete b;
  }
}

TEST(RimsatBackend, ApproximateSolveAlwaysAnswers)
{
  // Pigeonhole of 6 pigeons in 5 holes: unsatisfiable, many decisions.
  auto s = make(false, 30);
  auto var = [](int p, int h) { return 1 + p * 5 + h; };
  for (int p = 0; p < 6; p++) {
    std::vector<SatLit> c;
    for (int h = 0; h < 5; h++) c.push_back(var(p, h));
    s->add_clause(c);
  }
  for (int h = 0; h < 5; h++)
    for (int p = 0; p < 6; p++)
      for (int q = p + 1; q < 6; q++) s->add_clause(-var(p, h), -var(q, h));
  SatValue r = s->solve_approx({}, 1);
  EXPECT_EQ(r, SatValue_False);
  EXPECT_GT(s->get_last_decisions(), 1u);
  EXPECT_GT(s->get_last_conflicts(), 0u);
  EXPECT_GT(s->get_last_propagations(), 0u);
  EXPECT_EQ(s->reset_frequency(), 5000);
  // The counters count the last search only.
  auto one = make(false, 1);
  ASSERT_TRUE(one->solve({}));
  const uint64_t first = one->get_last_decisions();
  EXPECT_GT(first, 0u);
  ASSERT_TRUE(one->solve({}));
  EXPECT_EQ(one->get_last_decisions(), first);
  EXPECT_EQ(one->get_last_conflicts(), 0u);
}

// An interrupted search has no answer: solve raises an error rather than
// reading it as unsatisfiable; solve_approx answers undefined.
TEST(RimsatBackend, UndeterminedSearchIsAnError)
{
  auto s = make(false, 3);
  s->add_clause(1, 2);
  s->msolver->interrupt();
  EXPECT_EQ(s->solve_approx({}, 0), SatValue_Undef);
  EXPECT_THROW(s->solve({}), std::runtime_error);
  s->msolver->clearInterrupt();
  EXPECT_TRUE(s->solve({}));
}

// A solver keeping the base solve_approx answers true or false only.
class Fixed : public SatSolver {
 public:
  int32_t new_var() override { return ++vars; }
  void add_clause(const std::vector<SatLit> &) override {}
  void set_frozen(int32_t, bool) override {}
  bool solve(const std::vector<SatLit> &a) override { return a.empty(); }
  SatValue get_model_value(SatLit) override { return SatValue_Undef; }
  void get_unsat_core(SatLitSet &) override {}
  void push() override {}
  void pop() override {}
  void set_all_frozen(bool) override {}
  void preprocess() override {}
  int32_t vars = 0;
};

TEST(RimsatBackend, BaseBehaviours)
{
  Fixed f;
  EXPECT_EQ(f.solve_approx({}, 1), SatValue_True);
  EXPECT_EQ(f.solve_approx({1}, 0), SatValue_False);
  EXPECT_FALSE(f.add_preferred(1, SatValue_True));
  EXPECT_EQ(f.reset_frequency(), 0);
  EXPECT_EQ(f.get_unsat_proof(), 0u);
  SatLit pivot = 7;
  uint64_t ante = 9;
  EXPECT_FALSE(f.proof_res(1, 1, pivot, ante));
  EXPECT_EQ(pivot, 7);
  EXPECT_EQ(ante, 9u);
  EXPECT_EQ(f.proof_lit(1, 0), satLit_Undef);
  auto s = make(true, 1);
  EXPECT_EQ(s->get_unsat_proof(), 0u);
  EXPECT_FALSE(s->proof_is_res(1));
}

TEST(RimsatBackend, FreezingAndPreprocessing)
{
  // x1 -> x2 -> x3 (and x2 in no other clause): x2 is eliminable.
  for (bool elim : {false, true}) {
    SCOPED_TRACE(elim ? "rimsat" : "rimsat-core");
    auto s = make(elim, 4);
    s->add_clause(-1, 2);
    s->add_clause(-2, 3);
    s->add_clause(-3, 4);
    s->set_all_frozen(false);
    s->set_frozen(1, true);
    s->set_frozen(4, true);
    s->set_frozen(99, true);  // no such variable: ignored
    s->preprocess();
    ASSERT_TRUE(s->solve({1}));
    EXPECT_EQ(s->get_model_value(1), SatValue_True);
    EXPECT_EQ(s->get_model_value(4), SatValue_True);
    if (elim) {
      // Eliminated variables have no model value.
      EXPECT_EQ(s->get_model_value(2), SatValue_Undef);
      EXPECT_EQ(s->get_model_value(3), SatValue_Undef);
      auto *simp = static_cast<Rimsat::SimpSolver *>(s->msolver);
      EXPECT_TRUE(simp->isEliminated(1));
      EXPECT_FALSE(simp->isEliminated(0));
      EXPECT_FALSE(simp->isEliminated(3));
      // Using an eliminated variable is refused, never solved wrongly.
      EXPECT_THROW(s->solve({-2}), std::logic_error);
      EXPECT_THROW(s->add_clause(std::vector<SatLit>{2}), std::logic_error);
    } else {
      EXPECT_EQ(s->get_model_value(2), SatValue_True);
      EXPECT_EQ(s->get_model_value(3), SatValue_True);
    }
    EXPECT_FALSE(s->solve({1, -4}));
    // Variables newer than the last satisfiable search, and literals of no
    // variable, have no value.
    s->solve({});
    int32_t v = s->new_var();
    EXPECT_EQ(s->get_model_value(v), SatValue_Undef);
    EXPECT_EQ(s->get_model_value(-1000), SatValue_Undef);
    EXPECT_EQ(s->get_model_value(0), SatValue_Undef);
    EXPECT_THROW(s->add_clause(std::vector<SatLit>{1000}), std::invalid_argument);
  }
}

TEST(RimsatBackend, PreferredVariablesAndTheirPhases)
{
  // Without preferences: decisions in variable order, each false.
  {
    auto s = make(false, 3);
    ASSERT_TRUE(s->solve({}));
    EXPECT_EQ(s->get_model_value(3), SatValue_False);
  }
  // Variable 3 preferred true: decided first, true; with (x1 or not x3),
  // x1 follows.
  {
    auto s = make(false, 3);
    s->add_clause(1, -3);
    EXPECT_TRUE(s->add_preferred(3, SatValue_True));
    ASSERT_TRUE(s->solve({}));
    EXPECT_EQ(s->get_model_value(3), SatValue_True);
    EXPECT_EQ(s->get_model_value(1), SatValue_True);
  }
  // After clearing, x1 is decided first (false) and forces x3 false...
  {
    auto s = make(false, 3);
    s->add_clause(1, -3);
    s->add_preferred(3, SatValue_True);
    s->clear_preferred();
    ASSERT_TRUE(s->solve({}));
    EXPECT_EQ(s->get_model_value(1), SatValue_False);
    EXPECT_EQ(s->get_model_value(3), SatValue_False);
  }
  {
    // ...while a variable decided freely keeps the phase given.
    auto s = make(false, 3);
    s->add_preferred(3, SatValue_True);
    s->add_preferred(2, SatValue_False);
    s->add_preferred(1, SatValue_Undef);
    s->clear_preferred();
    ASSERT_TRUE(s->solve({}));
    EXPECT_EQ(s->get_model_value(3), SatValue_True);
    EXPECT_EQ(s->get_model_value(2), SatValue_False);
    EXPECT_EQ(s->get_model_value(1), SatValue_False);
    EXPECT_FALSE(s->add_preferred(9, SatValue_True));
  }
  {
    // Random phases and a seed are accepted.
    auto s = make(false, 8);
    s->set_random_phase_hint(true);
    s->set_random_seed(7);
    EXPECT_TRUE(s->solve({}));
  }
}

// Out of memory inside the solver propagates as the solver's exception,
// and the solver can still be destroyed. The address space is capped a
// little above what the process holds, so the solver's vectors soon fail.
[[noreturn]] void exhaust_memory()
{
  long pages = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  if (pages <= 0) std::exit(2);
  struct rlimit rl;
  getrlimit(RLIMIT_AS, &rl);
  rl.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (24u << 20);
  setrlimit(RLIMIT_AS, &rl);
  RimsatSolver *s = new RimsatSolver(true, false);
  bool thrown = false;
  std::vector<SatLit> clause(3);
  try {
    for (int i = 0; i < 200000000; i++) {
      int32_t v = s->new_var();
      clause[0] = v;
      clause[1] = v > 1 ? -(v - 1) : 1;
      clause[2] = v > 2 ? v - 2 : 1;
      s->add_clause(clause);
    }
  } catch (const Rimsat::OutOfMemoryException &) {
    thrown = true;
  }
  delete s;
  std::exit(thrown ? 0 : 1);
}

TEST(RimsatBackend, OutOfMemoryPropagates)
{
  if (kAddressSanitizer) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  EXPECT_EXIT(exhaust_memory(), testing::ExitedWithCode(0), "");
}

// --- Random clause sets against enumeration ---

struct Clauses {
  std::vector<std::vector<SatLit>> base, level;
  bool level_open = false;
};

bool holds(const std::vector<SatLit> &c, uint32_t assignment)
{
  for (SatLit l : c) {
    bool v = (assignment >> (std::abs(l) - 1)) & 1;
    if ((l > 0) == v) return true;
  }
  return false;
}

bool satisfies(const Clauses &cs, const std::vector<SatLit> &assumptions, uint32_t a)
{
  for (const auto &c : cs.base)
    if (!holds(c, a)) return false;
  if (cs.level_open)
    for (const auto &c : cs.level)
      if (!holds(c, a)) return false;
  for (SatLit l : assumptions)
    if (!holds({l}, a)) return false;
  return true;
}

bool enumerate_sat(const Clauses &cs, const std::vector<SatLit> &assumptions, int vars)
{
  for (uint32_t a = 0; a < (1u << vars); a++)
    if (satisfies(cs, assumptions, a)) return true;
  return false;
}

// Also with the kept assignment, where a search resumes from the last
// model when the assumptions repeat (they often do here).
TEST(RimsatBackend, RandomClauseSetsAgainstEnumeration)
{
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept assignment" : "fresh searches");
    const int kVars = 9;
    std::mt19937 rng(77);
    int sat = 0, unsat = 0;
    std::vector<SatLit> last_assumptions;
    for (int round = 0; round < 60; round++) {
      const bool elim = round % 2 == 1;
      auto s = make(elim, kVars);
      EXPECT_TRUE(s->set_keep_assignment(keep));
      Clauses cs;
      // With preprocessing, variables 1..6 are frozen and the only ones used
      // after it; 7..9 appear in the first clauses only.
      const int preproc_at = elim ? 2 : -1;
      int used_vars = kVars;
      auto random_clause = [&](int vars) {
        std::vector<SatLit> c;
        int len = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < len; i++) {
          SatLit v = 1 + static_cast<SatLit>(rng() % vars);
          c.push_back(rng() & 1 ? v : -v);
        }
        return c;
      };
      for (int step = 0; step < 12; step++) {
        if (step == preproc_at) {
          for (int v = 1; v <= kVars; v++) s->set_frozen(v, v <= 6);
          s->preprocess();
          used_vars = 6;
        }
        int action = static_cast<int>(rng() % 6);
        if (action == 0 && !cs.level_open) {
          s->push();
          cs.level_open = true;
          cs.level.clear();
        } else if (action == 1 && cs.level_open) {
          s->pop();
          cs.level_open = false;
          // Retracted clauses are satisfied by the released selector.
          cs.level.clear();
        } else {
          int n = 1 + static_cast<int>(rng() % 3);
          for (int i = 0; i < n; i++) {
            auto c = random_clause(used_vars);
            s->add_clause(c);
            (cs.level_open ? cs.level : cs.base).push_back(c);
          }
        }
        std::vector<SatLit> assumptions;
        if (keep && rng() % 3 != 0) {
          assumptions = last_assumptions;
          // Variables 7..9 are gone after preprocessing.
          for (SatLit l : assumptions)
            if (std::abs(l) > used_vars) assumptions.clear();
        } else {
          int na = static_cast<int>(rng() % 4);
          for (int i = 0; i < na; i++) {
            SatLit v = 1 + static_cast<SatLit>(rng() % used_vars);
            assumptions.push_back(rng() & 1 ? v : -v);
          }
        }
        last_assumptions = assumptions;
        const bool expect = enumerate_sat(cs, assumptions, kVars);
        const bool got = s->solve(assumptions);
        ASSERT_EQ(got, expect) << "round " << round << " step " << step;
        if (got) {
          sat++;
          // The model extended over the variables it leaves open satisfies
          // everything in force.
          uint32_t fixed = 0, value = 0;
          for (int v = 1; v <= kVars; v++) {
            SatValue m = s->get_model_value(v);
            if (m == SatValue_Undef) continue;
            fixed |= 1u << (v - 1);
            if (m == SatValue_True) value |= 1u << (v - 1);
            ASSERT_EQ(s->get_model_value(-v), m == SatValue_True ? SatValue_False : SatValue_True);
          }
          bool extends = false;
          for (uint32_t a = 0; a < (1u << kVars) && !extends; a++)
            if ((a & fixed) == value && satisfies(cs, assumptions, a)) extends = true;
          ASSERT_TRUE(extends);
          // Frozen variables always have values.
          for (int v = 1; v <= used_vars; v++) ASSERT_NE(s->get_model_value(v), SatValue_Undef);
        } else {
          unsat++;
          SatLitSet core;
          s->get_unsat_core(core);
          std::vector<SatLit> negated;
          for (SatLit l : core) {
            ASSERT_NE(std::find(assumptions.begin(), assumptions.end(), -l), assumptions.end()) << l;
            negated.push_back(-l);
          }
          ASSERT_FALSE(enumerate_sat(cs, negated, kVars));
        }
      }
    }
    EXPECT_GT(sat, 50);
    EXPECT_GT(unsat, 50);
  }
}

// All valuations of the first variables that extend to a model, one search
// each, blocking each found valuation by a clause over those variables
// (as a parameter enumeration does), with and without the kept
// assignment, against enumeration. Clauses of 2 to 4 literals over 12
// variables: the kept assignment is deep, and the blocking clauses undo
// different depths of it.
TEST(RimsatBackend, ProjectedModelsByBlockingClauses)
{
  const int kVars = 12, kShown = 5;
  std::mt19937 rng(5);
  for (int round = 0; round < 40; round++) {
    Clauses cs;
    const int nclauses = 20 + static_cast<int>(rng() % 25);
    for (int i = 0; i < nclauses; i++) {
      std::vector<SatLit> c;
      const int len = 2 + static_cast<int>(rng() % 3);
      for (int k = 0; k < len; k++) {
        SatLit v = 1 + static_cast<SatLit>(rng() % kVars);
        c.push_back(rng() & 1 ? v : -v);
      }
      cs.base.push_back(c);
    }
    std::vector<SatLit> assumptions;
    if (rng() % 2 == 0) assumptions.push_back((rng() & 1 ? 1 : -1) * (kShown + 1 + static_cast<SatLit>(rng() % 3)));
    std::set<uint32_t> want;
    for (uint32_t a = 0; a < (1u << kVars); a++)
      if (satisfies(cs, assumptions, a)) want.insert(a & ((1u << kShown) - 1));
    for (bool keep : {false, true}) {
      for (bool elim : {false, true}) {
        SCOPED_TRACE(testing::Message() << "round " << round << (keep ? " kept" : " fresh") << (elim ? " rimsat" : " core"));
        auto s = make(elim, kVars);
        EXPECT_TRUE(s->set_keep_assignment(keep));
        for (int v = 1; v <= kShown; v++) EXPECT_TRUE(s->add_preferred(v, v % 2 ? SatValue_True : SatValue_False));
        for (const auto &c : cs.base) s->add_clause(c);
        Clauses blocked = cs;
        std::set<uint32_t> got;
        for (size_t calls = 0; calls <= want.size(); calls++) {
          if (!s->solve(assumptions)) break;
          uint32_t full = 0, shown = 0;
          std::vector<SatLit> block;
          for (int v = 1; v <= kVars; v++) {
            const SatValue m = s->get_model_value(v);
            ASSERT_NE(m, SatValue_Undef);
            if (m == SatValue_True) full |= 1u << (v - 1);
          }
          // The model satisfies every clause, the blocking ones too.
          ASSERT_TRUE(satisfies(blocked, assumptions, full));
          for (int v = 1; v <= kShown; v++) {
            const bool t = (full >> (v - 1)) & 1;
            if (t) shown |= 1u << (v - 1);
            block.push_back(t ? -v : v);
          }
          ASSERT_TRUE(got.insert(shown).second) << "valuation found twice";
          s->add_clause(block);
          blocked.base.push_back(block);
        }
        EXPECT_EQ(got, want);
      }
    }
  }
}

}  // namespace
