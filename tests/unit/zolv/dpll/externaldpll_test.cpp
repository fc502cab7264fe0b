// The external-engine hook, driven by a small outside engine written here
// (a chronological DPLL that speaks the callback protocol), and the adapter
// over callback functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "theory_support.h"
#include "zolv/dpll/externaldpll.h"
#include "zolv/dpll/externaldpll_c.h"

namespace zolv {
namespace {

using dpll::Lit;
using dpll::make_lit;

// Records every call; solves by chronological backtracking over its
// clauses, reporting assignments, levels and backtracks to the hook and
// asking it after propagation and at full assignments.
class TestEngine : public dpll::ExternalDpllInterface {
 public:
  std::vector<std::string> calls;
  std::vector<std::vector<int>> clauses;
  std::vector<int> last_assumptions;
  std::vector<int> enqueued;
  int vars = 0;
  dpll::DpllCallbackEvents* sink = nullptr;
  std::vector<int> value;  // per external variable: 1, -1, 0

  void add_clause(std::vector<int>& lits, bool, bool in_callback) override
  {
    calls.push_back(in_callback ? "add_clause(cb)" : "add_clause");
    clauses.emplace_back(lits.begin(), lits.end() - 1);
  }
  int model_value(int v) override { return static_cast<std::size_t>(v) < value.size() ? value[v] : 0; }
  void set_decision_var(int, bool) override { calls.push_back("set_decision_var"); }
  void set_frozen(int, bool) override {}
  int new_var(bool, bool) override
  {
    ++vars;
    value.resize(static_cast<std::size_t>(vars) + 1, 0);
    return vars;
  }
  void enqueue_assignment(int l) override
  {
    calls.push_back("enqueue " + std::to_string(l));
    enqueued.push_back(l);
  }
  void remove_clauses_containing(int v) override
  {
    calls.push_back("remove " + std::to_string(v));
    std::size_t j = 0;
    for (auto& c : clauses) {
      bool has = false;
      for (int x : c) has = has || x == v || x == -v;
      if (!has) clauses[j++] = c;
    }
    clauses.resize(j);
  }
  void reset_interface() override { calls.push_back("reset"); }
  void fiver_reset() override { calls.push_back("fiver_reset"); }
  void set_callback_sink(dpll::DpllCallbackEvents* s) override { sink = s; }

  int solve(std::vector<int>& assumptions, std::vector<int>& conflict) override
  {
    calls.push_back("solve");
    last_assumptions = assumptions;
    conflict.clear();
    value.assign(static_cast<std::size_t>(vars) + 1, 0);
    levels.clear();
    trail.clear();
    enqueued.clear();
    std::size_t next_assumption = 0;
    for (;;) {
      bool conflicting = !propagate();
      if (!conflicting) {
        std::vector<int> extra;
        int a = sink->no_conflict_ater_bcp(extra);
        if (a == 0) {
          clauses.emplace_back(extra.begin(), extra.end() - 1);
          conflicting = true;
        } else if (a == 1) {
          continue;
        }
      }
      if (conflicting) {
        if (!backtrack()) return 0;
        continue;
      }
      // Assumptions first, each on a level of its own.
      if (next_assumption < assumptions.size() && assumptions[next_assumption] != 0) {
        int l = assumptions[next_assumption];
        if (val(l) == -1) return 0;
        ++next_assumption;
        open_level(l, true);
        continue;
      }
      int pick = 0;
      for (int v = 1; v <= vars && !pick; ++v)
        if (value[static_cast<std::size_t>(v)] == 0) pick = -v;
      if (pick) {
        open_level(pick, false);
        continue;
      }
      std::vector<int> extra;
      int a = sink->model_found(extra);
      if (a == 2) return 1;
      if (a == 0) {
        clauses.emplace_back(extra.begin(), extra.end() - 1);
        if (!backtrack()) return 0;
      }
    }
  }

 private:
  struct Level {
    int decision;
    bool flipped;  // or an assumption: never flipped
    std::size_t trail_start;
  };
  std::vector<Level> levels;
  std::vector<int> trail;

  int val(int l) const { return l > 0 ? value[static_cast<std::size_t>(l)] : -value[static_cast<std::size_t>(-l)]; }
  void assign(int l)
  {
    value[static_cast<std::size_t>(l > 0 ? l : -l)] = l > 0 ? 1 : -1;
    trail.push_back(l);
    sink->inform_hook_of_assignment(l);
  }
  void open_level(int l, bool fixed)
  {
    levels.push_back({l, fixed, trail.size()});
    sink->inform_hook_of_new_level();
    assign(l);
  }
  void undo_to(std::size_t level)
  {
    std::size_t start = levels[level].trail_start;
    while (trail.size() > start) {
      int l = trail.back();
      trail.pop_back();
      value[static_cast<std::size_t>(l > 0 ? l : -l)] = 0;
    }
    levels.resize(level);
    sink->inform_hook_of_backtrack(static_cast<int>(level));
  }
  // Flips the deepest decision not yet flipped; false when none is left.
  bool backtrack()
  {
    while (!levels.empty() && levels.back().flipped) undo_to(levels.size() - 1);
    if (levels.empty()) return false;
    int d = levels.back().decision;
    undo_to(levels.size() - 1);
    open_level(-d, true);
    return true;
  }
  // Units of the clauses and the hook's implications; false on a conflict.
  bool propagate()
  {
    for (bool changed = true; changed;) {
      changed = false;
      std::vector<int> pending;
      pending.swap(enqueued);
      for (int l : pending) {
        if (val(l) == 1) continue;
        if (val(l) == -1) {
          std::vector<int> reason;
          sink->ask_hook_for_theory_reason(l, reason);
          clauses.emplace_back(reason.begin(), reason.end() - 1);
          return false;
        }
        assign(l);
        changed = true;
      }
      for (const auto& c : clauses) {
        int unassigned = 0, last = 0;
        bool sat = false;
        for (int x : c) {
          if (val(x) == 1) sat = true;
          if (val(x) == 0) {
            ++unassigned;
            last = x;
          }
        }
        if (sat) continue;
        if (unassigned == 0) return false;
        if (unassigned == 1) {
          assign(last);
          changed = true;
        }
      }
    }
    return true;
  }
};

struct Hooked {
  Configuration config;
  TermManager m;
  zolv_test::SmallIntTerms terms;
  zolv_test::SmallIntTheory* theory = nullptr;
  TestEngine outside;
  std::unique_ptr<ExternalDpllEngineHook> hook;
  std::unique_ptr<TheoryManager> tm;

  explicit Hooked(bool with_theory, zolv_test::SmallIntTheory::Options o = {}) : terms(m, 3, 4)
  {
    hook = std::make_unique<ExternalDpllEngineHook>(&config.dpll, &m);
    hook->set_dpll_engine_interface(&outside);
    if (with_theory) {
      zolv_test::SlotFactory f;
      theory = new zolv_test::SmallIntTheory(&m, 4, o);
      f.slots[1] = theory;
      tm = std::make_unique<TheoryManager>(&config.theory, &m, hook.get(), &f);
      hook->set_theory_manager(tm.get());
    }
  }
  ~Hooked()
  {
    tm.reset();
    hook.reset();
  }
};

TEST(DpllExternalHook, SolveWithoutPointsPassesOnlyTheTerminatingZero)
{
  Hooked h(false);
  h.hook->new_var();
  std::vector<Lit> c = {make_lit(0, false)};
  h.hook->add_clause_inplace(c, false, true);
  EXPECT_TRUE(h.hook->solve());
  EXPECT_EQ(h.outside.last_assumptions, std::vector<int>{0});
  h.hook->build_model();
  EXPECT_EQ(h.hook->get_model_value(0), l_True);
  h.hook->push_backtrack_point();
  EXPECT_TRUE(h.hook->solve());
  EXPECT_EQ(h.outside.last_assumptions, (std::vector<int>{2, 0})) << "the point literal, then 0";
}

struct CountingHook : ExternalDpllEngineHook {
  using ExternalDpllEngineHook::ExternalDpllEngineHook;
  std::vector<unsigned> cancels;
  void cancel_until(unsigned level) override
  {
    cancels.push_back(level);
    ExternalDpllEngineHook::cancel_until(level);
  }
};

TEST(DpllExternalHook, DeferredBacktracksAreDoneOnceToTheLowestLevel)
{
  Configuration cfg;
  TestEngine outside;
  CountingHook hook(&cfg.dpll, nullptr);
  hook.set_dpll_engine_interface(&outside);
  for (int i = 0; i < 10; ++i) hook.new_var();
  dpll::DpllCallbackEvents* sink = hook.callback_sink();
  for (int i = 0; i < 7; ++i) {
    sink->inform_hook_of_new_level();
    sink->inform_hook_of_assignment(i + 1);
  }
  ASSERT_EQ(hook.decision_level(), 7u);
  hook.set_incallback();
  sink->inform_hook_of_backtrack(5);
  sink->inform_hook_of_assignment(-9);  // after the request to 5: dropped
  sink->inform_hook_of_backtrack(3);
  sink->inform_hook_of_assignment(-10);  // after the request to 3: replayed
  sink->inform_hook_of_backtrack(4);     // above the deferred level: nothing
  EXPECT_TRUE(hook.cancels.empty()) << "nothing is done inside the callback";
  EXPECT_EQ(hook.deferred_level(), 3);
  hook.unset_incallback();
  EXPECT_EQ(hook.cancels, std::vector<unsigned>{3});
  EXPECT_EQ(hook.decision_level(), 3u);
  EXPECT_EQ(hook.var_value(9), l_False);
  EXPECT_EQ(hook.var_value(8), l_Undef);
  EXPECT_EQ(hook.var_value(2), l_True);
  EXPECT_EQ(hook.var_value(3), l_Undef);
  // Outside a callback a backtrack is made at once.
  sink->inform_hook_of_backtrack(1);
  EXPECT_EQ(hook.cancels.back(), 1u);
  EXPECT_EQ(hook.decision_level(), 1u);
}

TEST(DpllExternalHook, TheoryImplicationsEnterTheTrailWhenReportedBack)
{
  Hooked h(true);
  Lit le0 = make_lit(0, false);
  int v0, v1;
  h.hook->make_proxy(h.terms.le(0, 0), &v0);
  h.hook->make_proxy(h.terms.le(0, 1), &v1);
  le0 = make_lit(v0, false);
  dpll::DpllCallbackEvents* sink = h.hook->callback_sink();
  sink->inform_hook_of_new_level();
  sink->inform_hook_of_assignment(dpll::to_external(le0));
  std::vector<int> conflict;
  // x0 <= 0 implies x0 <= 1: passed down, not on the trail yet.
  EXPECT_EQ(sink->no_conflict_ater_bcp(conflict), 1);
  ASSERT_EQ(h.outside.enqueued, std::vector<int>{v1 + 1});
  EXPECT_EQ(h.hook->var_value(v1), l_Undef);
  EXPECT_EQ(h.hook->get_trail().size(), 1u);
  sink->inform_hook_of_assignment(v1 + 1);
  EXPECT_EQ(h.hook->var_value(v1), l_True);
  EXPECT_EQ(h.hook->get_trail().size(), 2u);
  std::vector<int> reason;
  EXPECT_EQ(sink->ask_hook_for_theory_reason(v1 + 1, reason), 1);
  EXPECT_EQ(reason, (std::vector<int>{v1 + 1, -(v0 + 1), 0})) << "the implied literal first";
}

TEST(DpllExternalHook, PopKeepsTheVariablesAndRetractsTheAtoms)
{
  Hooked h(true);
  int a;
  h.hook->make_proxy(h.terms.le(0, 2), &a);
  int p = h.hook->push_backtrack_point();
  int b;
  const Term* inner = h.terms.eq(1, 1);
  h.hook->make_proxy(inner, &b);
  std::vector<Lit> c = {make_lit(b, false)};
  h.hook->add_clause_inplace(c, false, true);
  // Both unassigned: the smaller literal first.
  ASSERT_EQ(h.outside.clauses.back(), (std::vector<int>{-(p + 1), b + 1}));
  int before = h.hook->num_vars();
  EXPECT_EQ(h.hook->pop_backtrack_point(), p);
  EXPECT_EQ(h.hook->num_vars(), before) << "outside variables cannot go";
  EXPECT_EQ(h.hook->get_proxy_term(b), nullptr);
  EXPECT_NE(h.hook->get_proxy_term(a), nullptr);
  EXPECT_NE(std::find(h.theory->retracted.begin(), h.theory->retracted.end(), inner), h.theory->retracted.end());
  EXPECT_EQ(h.outside.calls[h.outside.calls.size() - 2], "fiver_reset");
  EXPECT_EQ(h.outside.calls.back(), "remove " + std::to_string(p + 1));
  EXPECT_TRUE(h.outside.clauses.empty()) << "the point's clause went outside too";
}

TEST(DpllExternalHook, UnitClauseInsideACallbackIsPrecededByFiverReset)
{
  Hooked h(false);
  h.hook->new_var();
  h.hook->new_var();
  std::vector<Lit> two = {make_lit(0, false), make_lit(1, false)};
  h.hook->set_incallback();
  h.hook->add_clause_inplace(two, false, true);
  EXPECT_EQ(h.outside.calls.back(), "add_clause(cb)");
  EXPECT_EQ(std::count(h.outside.calls.begin(), h.outside.calls.end(), "fiver_reset"), 0) << "two unassigned literals";
  std::vector<Lit> unit = {make_lit(1, true)};
  h.hook->add_clause_inplace(unit, false, true);
  EXPECT_EQ(h.outside.calls[h.outside.calls.size() - 2], "fiver_reset");
  EXPECT_EQ(h.outside.calls.back(), "add_clause(cb)");
  h.hook->unset_incallback();
  h.hook->add_clause_inplace(unit, false, true);
  EXPECT_EQ(h.outside.calls.back(), "add_clause") << "outside a callback no reset";
}

TEST(DpllExternalHook, ProofGenerationIsRefused)
{
  Configuration cfg;
  cfg.proof_generation = true;
  try {
    ExternalDpllEngineHook hook(&cfg.dpll, nullptr);
    ADD_FAILURE() << "constructed";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "proof generation is not compatible with external SAT solvers");
  }
}

// The random problems of the test theory: the hook with the outside engine
// answers as the built-in engine.
TEST(DpllExternalHook, TestTheoryProblemsAnswerAsTheBuiltInEngine)
{
  std::mt19937 g(7);
#if defined(__SANITIZE_ADDRESS__)
  const int problems = 25;
#else
  const int problems = 120;
#endif
  int sat = 0;
  for (int k = 0; k < problems; ++k) {
    zolv_test::SmallIntTheory::Options o;
    o.eager = k % 2 == 0;
    o.lemmas = k % 3 == 0;
    Hooked h(true, o);
    zolv_test::SmallIntEngine ref(3, 4, o);
    int clauses = 3 + static_cast<int>(g() % 10);
    for (int i = 0; i < clauses; ++i) {
      std::vector<Lit> a, b;
      int n = 1 + static_cast<int>(g() % 3);
      for (int j = 0; j < n; ++j) {
        int x = static_cast<int>(g() % 3), c = static_cast<int>(g() % 4);
        bool eq = g() % 2 == 0, neg = g() % 2 == 0;
        int v;
        h.hook->make_proxy(eq ? h.terms.eq(x, c) : h.terms.le(x, c), &v);
        a.push_back(make_lit(v, neg));
        b.push_back(ref.lit(eq ? ref.terms.eq(x, c) : ref.terms.le(x, c), neg));
      }
      h.hook->add_clause_inplace(a, false, true);
      ref.dpll->add_clause_inplace(b, false, true);
    }
    bool want = ref.dpll->solve();
    bool got = h.hook->solve();
    EXPECT_EQ(got, want) << "problem " << k;
    sat += got;
  }
  EXPECT_GT(sat, 0);
  EXPECT_LT(sat, problems);
}

// ---------------------------------------------------------------------------
// The adapter

struct Fake {
  int answer = 0;
  int solve_answer = 1;
  int model = 0;
  std::vector<int> conflict = {3, -4, 0};
};

ExternalSatCallbacks fake_callbacks(Fake* f)
{
  ExternalSatCallbacks cb;
  cb.user = f;
  auto answer = [](void* u) { return static_cast<Fake*>(u)->answer; };
  (void)answer;
  cb.add_clause = [](void* u, const int*, int, int) { return static_cast<Fake*>(u)->answer; };
  cb.solve = [](void* u, const int*, const int** c) {
    Fake* f = static_cast<Fake*>(u);
    *c = f->conflict.data();
    return f->solve_answer;
  };
  cb.model_value = [](void* u, int) { return static_cast<Fake*>(u)->model; };
  cb.set_decision_var = [](void* u, int, int) { return static_cast<Fake*>(u)->answer; };
  cb.set_frozen = [](void* u, int, int) { return static_cast<Fake*>(u)->answer; };
  cb.new_var = [](void*, int, int) { return 42; };
  cb.enqueue_assignment = [](void* u, int) { return static_cast<Fake*>(u)->answer; };
  cb.remove_clauses_containing = [](void* u, int) { return static_cast<Fake*>(u)->answer; };
  cb.reset = [](void* u) { return static_cast<Fake*>(u)->answer; };
  cb.set_callback = [](void* u, dpll::DpllCallbackEvents*) { return static_cast<Fake*>(u)->answer; };
  return cb;
}

TEST(DpllExternalAdapter, AnswersAndErrors)
{
  Fake f;
  CExternalDpllInterface a(fake_callbacks(&f));
  std::vector<int> assume = {2}, conflict = {9};
  f.solve_answer = 0;
  EXPECT_EQ(a.solve(assume, conflict), 0);
  EXPECT_EQ(assume, (std::vector<int>{2, 0}));
  EXPECT_EQ(conflict, (std::vector<int>{3, -4}));
  f.solve_answer = 1;
  EXPECT_EQ(a.solve(assume, conflict), 1);
  EXPECT_TRUE(conflict.empty());
  f.solve_answer = -1;
  try {
    a.solve(assume, conflict);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "external SAT solver returned unknown");
  }
  const std::pair<int, int> models[] = {{0, -1}, {1, 1}, {2, 0}, {-1, 0}};
  for (auto [in, out] : models) {
    f.model = in;
    EXPECT_EQ(a.model_value(1), out) << in;
  }
  EXPECT_EQ(a.new_var(true, true), 42);
  f.answer = 3;
  struct Op {
    const char* name;
    std::function<void()> call;
  };
  const Op ops[] = {
      {"set_frozen", [&] { a.set_frozen(1, true); }},
      {"set_decision_var", [&] { a.set_decision_var(1, true); }},
      {"enqueue_assignment", [&] { a.enqueue_assignment(1); }},
      {"remove_clauses_containing", [&] { a.remove_clauses_containing(1); }},
      {"reset", [&] { a.reset_interface(); }},
      {"set_callback", [&] { a.set_callback_sink(nullptr); }},
  };
  for (const Op& op : ops) {
    try {
      op.call();
      ADD_FAILURE() << op.name;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string("error reported by the external SAT solver on ") + op.name);
    }
  }
  f.answer = 0;
  for (const Op& op : ops) EXPECT_NO_THROW(op.call()) << op.name;
  std::vector<int> lits = {1, -2};
  a.add_clause(lits, true, false);
  EXPECT_EQ(lits, (std::vector<int>{1, -2, 0}));
}

}  // namespace
}  // namespace zolv
