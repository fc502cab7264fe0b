// The external-engine hook, driven by a small outside engine written here
// (a chronological DPLL that speaks the callback protocol), and the adapter
// over callback functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "dpll_support.h"
#include "theory_support.h"
#include "unit/zolv/theory/combination_support.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/polaritychecker.h"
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
  // Call log in the order of arrival. Tests look at its last one or two entries, so the order in
  // which the hook calls the engine is checked as well as the fact that it does.
  std::vector<std::string> calls;
  // Kept without the terminating 0. A clause that is empty here makes propagate() fail on every
  // branch.
  std::vector<std::vector<int>> clauses;
  std::vector<int> last_assumptions;
  // Implied literals the hook has passed down but that are not assigned yet. propagate() drains
  // them, and the hook counts them as assigned only once assign() reports them back.
  std::vector<int> enqueued;
  std::vector<int> model_answers;  // of every model_found call
  // External variables count from 1 so that a sign can carry the polarity: the hook's variable v
  // is v + 1 here, and its negation is -(v + 1).
  int vars = 0;
  // Not owned. solve() and assign() call through it unchecked, so it must be set before a search
  // starts.
  dpll::DpllCallbackEvents* sink = nullptr;
  // Index 0 is unused, so the size is vars + 1.
  std::vector<int> value;  // per external variable: 1, -1, 0

  // The last element is dropped as the terminator, so the vector must not be empty: {1, -2, 0} is
  // stored as {1, -2}, and {0} as the empty clause.
  void add_clause(std::vector<int>& lits, bool, bool in_callback) override
  {
    calls.push_back(in_callback ? "add_clause(cb)" : "add_clause");
    clauses.emplace_back(lits.begin(), lits.end() - 1);
  }
  // An accepted search leaves its assignment in place, so the model can be read until the next
  // solve(). A variable beyond the table answers 0, unassigned.
  int model_value(int v) override { return static_cast<std::size_t>(v) < value.size() ? value[v] : 0; }
  void set_decision_var(int, bool) override { calls.push_back("set_decision_var"); }
  void set_frozen(int, bool) override {}
  // May be called in the middle of a search: resizing keeps the present values, and the new
  // variable starts at 0, so the decision loop in solve() will find it.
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
  // Compacts in place: j trails the reading position, so a kept clause moves down only over one
  // already visited. Either sign counts: for v = 4, {1, 4} and {-4, 2} go and {3} stays.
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
  // The two resets are only logged; levels and trail stay as they are until a backtrack or the
  // next solve().
  void reset_interface() override { calls.push_back("reset"); }
  void fiver_reset() override { calls.push_back("fiver_reset"); }
  void set_callback_sink(dpll::DpllCallbackEvents* s) override { sink = s; }

  // Returns 1 when the hook accepts a model and 0 when no branch is left. The conflict vector is
  // only cleared, not filled, so a caller gets no core of failed assumptions from this engine.
  int solve(std::vector<int>& assumptions, std::vector<int>& conflict) override
  {
    calls.push_back("solve");
    last_assumptions = assumptions;
    conflict.clear();
    // A new search starts from the root, as the hook is told.
    if (!levels.empty()) undo_to(0);
    // undo_to(0) keeps the root literals, so they are wiped here. The unit clauses then give them
    // again in propagate(), and the hook hears them anew.
    value.assign(static_cast<std::size_t>(vars) + 1, 0);
    levels.clear();
    trail.clear();
    // Anything still queued was implied under the previous search's assignment and need not hold
    // in this one.
    enqueued.clear();
    // It is not moved back on a backtrack, and need not be: decisions start only after the last
    // assumption, so a successful backtrack() stops above all assumption levels, and one that
    // reaches them ends the search.
    std::size_t next_assumption = 0;
    for (;;) {
      bool conflicting = !propagate();
      if (!conflicting) {
        std::vector<int> extra;
        // The hook is asked only once the clauses are at a fixpoint. Answer 0 brings a clause to
        // treat as a conflict, 1 means there may be more to propagate, so the loop starts over
        // before any decision, and otherwise the search goes on.
        int a = sink->no_conflict_ater_bcp(extra);
        if (a == 0) {
          // The clause is stored and not just used for this conflict, so it also prunes later
          // branches.
          clauses.emplace_back(extra.begin(), extra.end() - 1);
          conflicting = true;
        } else if (a == 1) {
          continue;
        }
      }
      if (conflicting) {
        // On failure backtrack() has already undone every level, so only root literals are left.
        if (!backtrack()) return 0;
        continue;
      }
      // Assumptions first, each on a level of its own.
      if (next_assumption < assumptions.size() && assumptions[next_assumption] != 0) {
        int l = assumptions[next_assumption];
        // The assumption is already refuted by the clauses and the earlier assumptions, with no
        // decision made yet, so there is nothing to flip. The levels stay open until the next
        // solve() undoes them.
        if (val(l) == -1) return 0;
        ++next_assumption;
        open_level(l, true);
        continue;
      }
      int pick = 0;
      // Takes the lowest unassigned variable and tries false first. The bound is read afresh each
      // time round, so an atom the hook created during model_found() is decided before another
      // model is offered.
      for (int v = 1; v <= vars && !pick; ++v)
        if (value[static_cast<std::size_t>(v)] == 0) pick = -v;
      if (pick) {
        open_level(pick, false);
        continue;
      }
      std::vector<int> extra;
      // Answer 2 accepts the assignment. Answer 1 keeps the levels and goes back to propagation,
      // where new clauses or variables take effect. Answer 0 rejects it with a clause, stored
      // before the search backtracks.
      int a = sink->model_found(extra);
      model_answers.push_back(a);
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
    // Trail size before the decision was pushed, hence the index of the decision itself; cutting
    // the trail here removes the decision too.
    std::size_t trail_start;
  };
  // levels[i] describes decision level i + 1, so the size is the current level.
  std::vector<Level> levels;
  std::vector<int> trail;

  // Value of a literal rather than of its variable: with value[3] == -1, val(3) is -1 and val(-3)
  // is 1.
  int val(int l) const { return l > 0 ? value[static_cast<std::size_t>(l)] : -value[static_cast<std::size_t>(-l)]; }
  // The one place that gives a variable a nonzero value, so the hook hears of each assignment in
  // trail order.
  void assign(int l)
  {
    value[static_cast<std::size_t>(l > 0 ? l : -l)] = l > 0 ? 1 : -1;
    trail.push_back(l);
    sink->inform_hook_of_assignment(l);
  }
  void open_level(int l, bool fixed)
  {
    // The start is taken before assign() pushes the literal, and the hook hears of the level
    // before the assignment. In another order the decision would belong to the level below.
    levels.push_back({l, fixed, trail.size()});
    sink->inform_hook_of_new_level();
    assign(l);
  }
  // Keeps the first `level` levels and needs level < levels.size(), since it reads the start of
  // the first one to go. With starts 0, 2 and 5, undo_to(1) cuts the trail to two literals and
  // keeps one level. The hook gets a single call however many levels go.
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
    // Read before undo_to(), which removes the entry.
    int d = levels.back().decision;
    undo_to(levels.size() - 1);
    // The other branch opens at the same depth but marked as flipped, so a later conflict passes
    // over it. Each decision is thus tried at most both ways under the same prefix.
    open_level(-d, true);
    return true;
  }
  // Units of the clauses and the hook's implications; false on a conflict.
  bool propagate()
  {
    // Repeats until a whole pass over queue and clauses assigns nothing.
    for (bool changed = true; changed;) {
      changed = false;
      std::vector<int> pending;
      // The queue is swapped out before it is walked, because assign() calls into the hook, which
      // may enqueue more. Those literals wait for the next pass, which the assignment itself makes
      // sure of.
      pending.swap(enqueued);
      for (int l : pending) {
        if (val(l) == 1) continue;
        // The reason is asked for only when an implied literal is already false. It is then kept
        // as a clause and serves as the conflict; the rest of the pending literals are dropped, as
        // they rest on an assignment about to be undone.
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
        // No true literal and none open: every literal is false. The empty clause ends up here
        // too, whatever the assignment.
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

// The members are declared so that whatever is pointed to comes before what points to it: config,
// terms and the outside engine outlive the hook, and the hook outlives the manager.
struct Hooked {
  Configuration config;
  TermManager m;
  zolv_test::SmallIntTerms terms;
  // Null without a theory. It is handed over through the factory slot and not deleted here; tests
  // use it to look at what the theory was told.
  zolv_test::SmallIntTheory* theory = nullptr;
  TestEngine outside;
  std::unique_ptr<ExternalDpllEngineHook> hook;
  std::unique_ptr<TheoryManager> tm;

  explicit Hooked(bool with_theory, zolv_test::SmallIntTheory::Options o = {}) : terms(m, 3, 4)
  {
    hook = std::make_unique<ExternalDpllEngineHook>(&config.dpll, &m);
    // Set before any variable is made, since variables and clauses are passed on to the outside
    // engine.
    hook->set_dpll_engine_interface(&outside);
    if (with_theory) {
      zolv_test::SlotFactory f;
      theory = new zolv_test::SmallIntTheory(&m, 4, o);
      f.slots[1] = theory;
      tm = std::make_unique<TheoryManager>(&config.theory, &m, hook.get(), &f);
      hook->set_theory_manager(tm.get());
    }
  }
  // The manager was given a pointer to the hook, so it must go first.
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
  // The point takes the hook's variable 1, after the variable 0 made above, so it is 2 outside.
  EXPECT_EQ(h.outside.last_assumptions, (std::vector<int>{2, 0})) << "the point literal, then 0";
}

// Notes each real backtrack and then performs it, which lets a test tell a deferred request from
// one carried out.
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
  // Variable i becomes true on level i + 1: seven levels with one assignment each. Variables 7 to
  // 9 stay free for the assignments made inside the callback.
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
  // Leaving the callback does the work in one step: cancel to 3, the lowest level asked for, then
  // replay what came after that request. So -10 makes variable 9 false, while -9, reported before
  // it, leaves variable 8 unassigned.
  hook.unset_incallback();
  EXPECT_EQ(hook.cancels, std::vector<unsigned>{3});
  EXPECT_EQ(hook.decision_level(), 3u);
  EXPECT_EQ(hook.var_value(9), l_False);
  EXPECT_EQ(hook.var_value(8), l_Undef);
  // Variable 2 sits on level 3 and survives; variable 3 sits on level 4 and is undone.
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
  // The proxy's own variable number replaces the placeholder above.
  le0 = make_lit(v0, false);
  dpll::DpllCallbackEvents* sink = h.hook->callback_sink();
  sink->inform_hook_of_new_level();
  sink->inform_hook_of_assignment(dpll::to_external(le0));
  std::vector<int> conflict;
  // x0 <= 0 implies x0 <= 1: passed down, not on the trail yet.
  EXPECT_EQ(sink->no_conflict_ater_bcp(conflict), 1);
  ASSERT_EQ(h.outside.enqueued, std::vector<int>{v1 + 1});
  EXPECT_EQ(h.hook->var_value(v1), l_Undef);
  // Only the reported x0 <= 0 is there. An implication passed down is not an assignment until the
  // outside engine says so, which keeps both trails in the same order.
  EXPECT_EQ(h.hook->get_trail().size(), 1u);
  sink->inform_hook_of_assignment(v1 + 1);
  EXPECT_EQ(h.hook->var_value(v1), l_True);
  EXPECT_EQ(h.hook->get_trail().size(), 2u);
  std::vector<int> reason;
  EXPECT_EQ(sink->ask_hook_for_theory_reason(v1 + 1, reason), 1);
  // The clause reads x0 <= 1 or not x0 <= 0. If v0 were 0 and v1 were 1, it would be {2, -1, 0}.
  EXPECT_EQ(reason, (std::vector<int>{v1 + 1, -(v0 + 1), 0})) << "the implied literal first";
}

TEST(DpllExternalHook, PopKeepsTheVariablesAndRetractsTheAtoms)
{
  Hooked h(true);
  int a;
  // Made before the point, so this atom must survive the pop, unlike b, which is made under it.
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
  // The reset has to come before the removal, so both positions in the log are checked.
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
  // Stands in for being called from the outside search, which is what decides how the hook passes
  // a clause on.
  h.hook->set_incallback();
  h.hook->add_clause_inplace(two, false, true);
  EXPECT_EQ(h.outside.calls.back(), "add_clause(cb)");
  EXPECT_EQ(std::count(h.outside.calls.begin(), h.outside.calls.end(), "fiver_reset"), 0) << "two unassigned literals";
  std::vector<Lit> unit = {make_lit(1, true)};
  h.hook->add_clause_inplace(unit, false, true);
  // With a single literal the clause would assign at once, so the reset must be the call right
  // before it.
  EXPECT_EQ(h.outside.calls[h.outside.calls.size() - 2], "fiver_reset");
  EXPECT_EQ(h.outside.calls.back(), "add_clause(cb)");
  h.hook->unset_incallback();
  h.hook->add_clause_inplace(unit, false, true);
  EXPECT_EQ(h.outside.calls.back(), "add_clause") << "outside a callback no reset";
}

TEST(DpllExternalHook, ProofGenerationIsRefused)
{
  Configuration cfg;
  // Set before the hook is built: the refusal comes from the constructor, so no hook exists
  // afterwards.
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
  // Fewer rounds under AddressSanitizer, which slows the run. There must still be enough for both
  // answers to occur, as checked at the end.
  const int problems = 25;
#else
  const int problems = 120;
#endif
  int sat = 0;
  for (int k = 0; k < problems; ++k) {
    zolv_test::SmallIntTheory::Options o;
    // The two options run through all four combinations in any six problems in a row.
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
        // Each engine has its own term manager and variable numbers, so the same random atom and
        // sign are translated separately into a and b.
        h.hook->make_proxy(eq ? h.terms.eq(x, c) : h.terms.le(x, c), &v);
        a.push_back(make_lit(v, neg));
        b.push_back(ref.lit(eq ? ref.terms.eq(x, c) : ref.terms.le(x, c), neg));
      }
      h.hook->add_clause_inplace(a, false, true);
      ref.dpll->add_clause_inplace(b, false, true);
    }
    bool want = ref.dpll->solve();
    bool got = h.hook->solve();
    // Only the answers are compared: on a satisfiable problem the two searches may stop at
    // different models.
    EXPECT_EQ(got, want) << "problem " << k;
    sat += got;
  }
  // Guards the test itself: if all problems had the same answer, agreement would show little.
  EXPECT_GT(sat, 0);
  EXPECT_LT(sat, problems);
}

// ---------------------------------------------------------------------------
// Theory combination behind the hook: table-driven solvers in which LA finds
// x = y and EUF does not, so every accepted model asks for the interface
// equality x = y.

struct Combined : comb_test::IntTerms {
  const Term* fx = tm.make_term(tm.make_symbol("f", tm.get_function_type({I}, I)), {x});
  const Term* three = tm.make_number(3);
  std::vector<const Term*> atoms;
  const Term* exy = nullptr;

  Combined()
  {
    cfg.theory.bv.enabled = false;
    cfg.theory.fp.enabled = false;
    cfg.theory.interface_eq_policy = 0;
    cfg.theory.eq_propagation = false;
    // The order matters: indices 0 to 2 are theory atoms and 3 and 4 plain Booleans, and the test
    // draws from the first three when it wants a theory literal.
    atoms = {tm.make_equal(fx, y), tm.make_equal(fx, z), tm.make_leq(x, three),
             tm.make_constant(tm.make_symbol("p", tm.get_bool_type())),
             tm.make_constant(tm.make_symbol("q", tm.get_bool_type()))};
    // Only the term is built. It is not yet an atom of any engine, so a proxy found for it later
    // was made during the search.
    exy = make_interface_equality(&tm, x, y);
  }
  // Call it after the manager is built, because the factory's slots are read here and are filled
  // when the solvers are made.
  void own(comb_test::TableFactory& f)
  {
    f.slots[0]->own = {fx, atoms[0], atoms[1]};
    f.slots[1]->own = {atoms[2]};
    f.slots[1]->equal = {{x, y}};
  }
};

TEST(DpllExternalHook, InterfaceEqualitiesOfTheCombinationKeepTheSearchGoing)
{
  std::mt19937 g(11);
  int sat = 0, unsat = 0;
  for (int k = 0; k < 40; ++k) {
    // Random clauses over the five atoms; one of them mentions the theories.
    std::vector<std::vector<std::pair<int, bool>>> problem;
    int clauses = 2 + static_cast<int>(g() % 7);
    for (int i = 0; i < clauses; ++i) {
      std::vector<std::pair<int, bool>> c;
      int n = 1 + static_cast<int>(g() % 3);
      for (int j = 0; j < n; ++j) c.emplace_back(static_cast<int>(g() % 5), g() % 2 == 0);
      problem.push_back(c);
    }
    // One positive and one negative theory literal. If both draws hit the same atom the clause is
    // a tautology, yet it still mentions a theory.
    problem.push_back({{static_cast<int>(g() % 3), false}, {static_cast<int>(g() % 3), true}});

    Combined c;
    TestEngine outside;
    comb_test::TableFactory hf;
    auto hook = std::make_unique<ExternalDpllEngineHook>(&c.cfg.dpll, &c.tm);
    hook->set_dpll_engine_interface(&outside);
    auto hm = std::make_unique<TheoryManager>(&c.cfg.theory, &c.tm, hook.get(), &hf);
    hook->set_theory_manager(hm.get());
    c.own(hf);
    comb_test::TableFactory rf;
    auto ref = std::make_unique<DpllSolver>(&c.cfg.dpll, &c.tm);
    auto rm = std::make_unique<TheoryManager>(&c.cfg.theory, &c.tm, ref.get(), &rf);
    ref->set_theory_manager(rm.get());
    c.own(rf);

    std::vector<int> hv, rv;
    // All five atoms get proxies in both engines, including those no clause uses.
    for (const Term* a : c.atoms) {
      int v = -1;
      hook->make_proxy(a, &v);
      hv.push_back(v);
      ref->make_proxy(a, &v);
      rv.push_back(v);
    }
    for (const auto& clause : problem) {
      std::vector<Lit> a, b;
      for (auto [atom, neg] : clause) {
        a.push_back(make_lit(hv[static_cast<std::size_t>(atom)], neg));
        b.push_back(make_lit(rv[static_cast<std::size_t>(atom)], neg));
      }
      hook->add_clause_inplace(a, false, true);
      ref->add_clause_inplace(b, false, true);
    }
    ASSERT_EQ(hook->proxy_for_term(c.exy), -1);
    bool want = ref->solve();
    bool got = hook->solve();
    ASSERT_EQ(got, want) << "problem " << k;
    if (!got) {
      ++unsat;
      // No full assignment ever reached the hook, so the clauses alone refuted the problem and no
      // interface equality was needed.
      EXPECT_TRUE(outside.model_answers.empty()) << "problem " << k;
    } else {
      ++sat;
      SCOPED_TRACE("problem " + std::to_string(k));
      // The first model asks for x = y: answer 1 and a new atom, which
      // the outside engine has as a variable and then decides; the next
      // model is accepted.
      ASSERT_GE(outside.model_answers.size(), 2u);
      EXPECT_EQ(outside.model_answers.front(), 1);
      EXPECT_EQ(outside.model_answers.back(), 2);
      int e = hook->proxy_for_term(c.exy);
      ASSERT_NE(e, -1);
      EXPECT_NE(ref->proxy_for_term(c.exy), -1) << "the built-in engine made it too";
      // A variable made by the hook during the search must exist outside as well, or the numbering
      // of the two sides would drift apart.
      EXPECT_EQ(outside.vars, hook->num_vars());
      EXPECT_NE(outside.model_value(e + 1), 0) << "the new atom was decided outside";
      EXPECT_TRUE(hm->is_manager_made(e));
      // The model the outside engine found satisfies the problem.
      hook->build_model();
      for (const auto& clause : problem) {
        bool ok = false;
        for (auto [atom, neg] : clause)
          ok = ok || hook->get_model_value(hv[static_cast<std::size_t>(atom)]) == (neg ? l_False : l_True);
        EXPECT_TRUE(ok);
      }
    }
    // Each manager goes before the engine it was given a pointer to.
    rm.reset();
    ref.reset();
    hm.reset();
    hook.reset();
  }
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
}

// LA wants the value of one atom and records what it hears.
struct Listening : comb_test::TableSolver {
  using TableSolver::TableSolver;
  const Term* wanted = nullptr;
  // Atom and value of each literal heard, true meaning not negated. heard_at holds the level of
  // the entry at the same index, so both are pushed and popped together.
  std::vector<std::pair<const Term*, bool>> heard;
  int level = 0;
  std::vector<int> heard_at;
  // Asks for the wanted atom even though the table does not list it; other atoms go by the table.
  std::pair<bool, bool> tell_atom(const Term* atom) override
  {
    if (atom == wanted) return {true, true};
    return TableSolver::tell_atom(atom);
  }
  // Accepts everything, so this solver raises no conflict of its own.
  bool assume(TheoryLit l) override
  {
    heard.emplace_back(l.atom(), !l.is_negated());
    heard_at.push_back(level);
    return true;
  }
  void new_decision_level() override { ++level; }
  void cancel_until(int l) override
  {
    // The minimum keeps a cancel to a level above the current one from raising it. Levels in
    // heard_at do not decrease, so popping from the back is enough: {1, 2, 2} cancelled to 1
    // leaves {1}.
    level = std::min(level, l);
    while (!heard_at.empty() && heard_at.back() > l) {
      heard.pop_back();
      heard_at.pop_back();
    }
  }
};

struct ListeningFactory : comb_test::TableFactory {
  const Term* wanted = nullptr;
  zolv::TheorySolver* make(int slot, Configuration::Theory* c, TermManager* m, DpllSolver* d,
                           zolv::TheorySolver* p) const override
  {
    if (slot != 1) return TableFactory::make(slot, c, m, d, p);
    auto* s = new Listening(m, "LA", false);
    // Copied when the solver is made, so the factory's field must be set before the manager is
    // constructed.
    s->wanted = wanted;
    slots[1] = s;
    return s;
  }
};

// A necessary equality that is already an atom, assigned against its only
// polarity, is withheld from the theories and makes the manager answer a
// backtrack level. The hook answers 1 at once, without lemmas and without a
// new variable, and the theories hear the equality, at its own level, as
// they would after the built-in engine's backtrack.
TEST(DpllExternalHook, AWithheldEqualityAnswersOneAndReachesTheTheories)
{
  Combined c;
  c.cfg.theory.pure_literal_filtering = true;
  TestEngine outside;
  ListeningFactory f;
  f.wanted = c.exy;
  ExternalDpllEngineHook hook(&c.cfg.dpll, &c.tm);
  hook.set_dpll_engine_interface(&outside);
  auto m = std::make_unique<TheoryManager>(&c.cfg.theory, &c.tm, &hook, &f);
  hook.set_theory_manager(m.get());
  c.own(f);
  auto& la = static_cast<Listening&>(*f.slots[1]);
  PolarityChecker pc(&c.tm);
  pc.add_literal(c.exy, true);  // only negated occurrences
  m->set_polarity_checker(&pc);
  std::vector<int> vs;
  for (const Term* a : c.atoms) {
    int v = -1;
    hook.make_proxy(a, &v);
    vs.push_back(v);
  }
  int e = -1;
  // The equality is already an atom here, so the manager has no reason to make one, and the
  // variable count taken next must not change.
  hook.make_proxy(c.exy, &e);
  const int vars = outside.vars;
  dpll::DpllCallbackEvents* sink = hook.callback_sink();
  std::vector<int> conflict;
  sink->inform_hook_of_new_level();
  sink->inform_hook_of_assignment(-(vs[0] + 1));
  sink->inform_hook_of_new_level();
  sink->inform_hook_of_assignment(e + 1);  // true, against its polarity
  sink->inform_hook_of_assignment(-(vs[1] + 1));
  EXPECT_EQ(sink->no_conflict_ater_bcp(conflict), 2);
  // The last three atoms each get a level of their own, 3 to 5, so the equality on level 2 lies
  // well below the top when the full assignment is offered.
  for (std::size_t i = 2; i < vs.size(); ++i) {
    sink->inform_hook_of_new_level();
    sink->inform_hook_of_assignment(-(vs[i] + 1));
  }
  auto heard_true = [&] {
    int n = 0;
    for (auto [t, val] : la.heard) n += t == c.exy && val;
    return n;
  };
  EXPECT_EQ(heard_true(), 0) << "filtered";
  const std::size_t calls = outside.calls.size();
  EXPECT_EQ(sink->model_found(conflict), 1);
  EXPECT_TRUE(conflict.empty());
  EXPECT_EQ(outside.vars, vars) << "no new atom";
  EXPECT_EQ(outside.calls.size(), calls) << "nothing added nor passed down";
  // The manager's backtrack level stays inside the hook: no request is left pending and the
  // outside trail is untouched.
  EXPECT_EQ(hook.deferred_level(), -1);
  EXPECT_EQ(pc(c.exy), POL_BOTH) << "the manager looked at the equality";
  EXPECT_EQ(heard_true(), 1) << "told once the filter lets it through";
  ASSERT_FALSE(la.heard_at.empty());
  EXPECT_EQ(la.heard_at.back(), 2) << "at the level of its assignment";
  // To hear the equality at level 2 the theories had to go back and climb up again, so their level
  // must match the hook's once more.
  EXPECT_EQ(la.level, static_cast<int>(hook.decision_level()));
  // The next model is accepted, and a later backtrack below the equality
  // takes it from the theories as usual.
  EXPECT_EQ(sink->model_found(conflict), 2);
  sink->inform_hook_of_backtrack(1);
  EXPECT_EQ(heard_true(), 0);
  EXPECT_EQ(la.level, 1);
  // The polarity checker was declared after the manager and would be destroyed before it, so the
  // manager is dropped while the checker still exists.
  m.reset();
}

// ---------------------------------------------------------------------------
// All-SAT through the hook: the enumeration blocks each model outside and
// counts the projections the built-in engine and enumeration count.

struct Counted : AllSatModelFoundHook {
  // The fields are mutable because the enumeration calls the hook through const methods.
  mutable std::set<std::vector<int>> seen;
  // Counts repeats too, so comparing it with the size of the result shows whether a model was
  // reported twice.
  mutable int calls = 0;
  mutable bool given = false;
  const std::vector<const Term*>* terms = nullptr;
  std::vector<int> proj;
  bool add_clause = false;  // ~p0 | ~p1 once, through the lemma path
  // Reduces a model to the chosen variables: 1 for true, 0 for false and -1 for an atom the model
  // does not mention. Returning true asks for the next model.
  bool operator()(const std::vector<TheoryLit>& m) const override
  {
    ++calls;
    std::vector<int> p;
    for (int v : proj) {
      int val = -1;
      for (TheoryLit l : m)
        if (l.atom() == (*terms)[static_cast<std::size_t>(v)]) val = !l.is_negated();
      p.push_back(val);
    }
    seen.insert(p);
    return true;
  }
  // Turns false as soon as the clause has been fetched, so it is offered only once.
  bool has_new_clauses() const override { return add_clause && !given; }
  void get_new_clause(std::vector<TheoryLit>& clause) const override
  {
    given = true;
    clause = {TheoryLit((*terms)[0], true), TheoryLit((*terms)[1], true)};
  }
};

TEST(DpllExternalHook, AllSatCountsAsTheBuiltInEngineAndEnumeration)
{
  TermManager tm;
  std::vector<const Term*> terms;
  for (int v = 0; v < 9; ++v)
    terms.push_back(tm.make_constant(tm.make_symbol("b" + std::to_string(v), tm.get_bool_type())));
  int nonzero = 0;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    const int n = 6 + static_cast<int>(seed % 4);
    dpll_test::Cnf cnf = rimsat_test::randomKSat(n, n + static_cast<int>(seed % 9), 3, seed + 500);
    std::vector<int> chosen;  // empty: every proxied variable
    if (seed % 3)
      for (int v = 0; v < n; ++v)
        if ((v + static_cast<int>(seed)) % 3) chosen.push_back(v);
    const bool point = seed % 4 == 0;  // the clauses under a backtrack point
    const bool adds = seed % 5 == 0;   // the hook adds ~b0 | ~b1
    const bool minimize = seed % 2 == 0;
    std::vector<int> proj = chosen;
    if (proj.empty())
      for (int v = 0; v < n; ++v) proj.push_back(v);
    // The expected set is taken over the formula with the hook's extra clause, since the
    // enumeration has to respect it as well.
    dpll_test::Cnf effective = cnf;
    if (adds) effective.clauses.push_back({-1, -2});
    const std::set<std::vector<int>> expect = dpll_test::projections(effective, proj);
    SCOPED_TRACE("seed " + std::to_string(seed));

    // Both engines go through the same steps, so a difference in the results comes from the
    // engines and not the setup.
    auto run = [&](DpllSolver& s, Counted& h) {
      for (int v = 0; v < n; ++v) {
        int var = -1;
        s.make_proxy(terms[static_cast<std::size_t>(v)], &var);
        // chosen and proj use v as a variable number, so proxies must be numbered from 0 in the
        // order they are made.
        EXPECT_EQ(var, v);
      }
      // Opened after the n proxies and before the clauses: the point is variable n, n + 1 outside,
      // and the clauses depend on it.
      if (point) s.push_backtrack_point();
      std::vector<Lit> lits;
      for (const auto& clause : cnf.clauses) {
        lits.clear();
        for (int x : clause) lits.push_back(dpll_test::lit_of(x));
        s.add_clause_inplace(lits, false, true);
      }
      h.terms = &terms;
      h.proj = proj;
      h.add_clause = adds;
      return s.allsat(&h, chosen);
    };

    Configuration cfg;
    // Minimisation would read the ghost filter, which holds no clauses
    // behind the hook: it must not shorten the blocking clauses there.
    cfg.dpll.allsat_minimize_model = minimize;
    TestEngine outside;
    ExternalDpllEngineHook hook(&cfg.dpll, &tm);
    hook.set_dpll_engine_interface(&outside);
    Counted hc;
    const int got = run(hook, hc);
    // The reference keeps the default configuration; the minimisation flag is set for the hook
    // only.
    Configuration rcfg;
    DpllSolver ref(&rcfg.dpll, &tm);
    Counted rc;
    const int want = run(ref, rc);

    EXPECT_EQ(want, static_cast<int>(expect.size()));
    EXPECT_EQ(got, want);
    EXPECT_EQ(hc.calls, got) << "every model reported once";
    EXPECT_EQ(hc.seen, expect);
    EXPECT_EQ(rc.seen, expect);
    EXPECT_EQ(hc.given, adds);
    // Every model went out as a blocking clause added inside a callback,
    // with the point literal when a point is open; the hook's own clause
    // went the same way.
    long inside = std::count(outside.calls.begin(), outside.calls.end(), "add_clause(cb)");
    // Counted before the second enumeration below, which adds to the same log.
    EXPECT_EQ(inside, got + (adds ? 1 : 0));
    if (point && got > 0) {
      // No seed here both opens a point and adds the hook's clause, so the last clause is the
      // blocking clause of the last model.
      const std::vector<int>& last = outside.clauses.back();
      EXPECT_NE(std::find(last.begin(), last.end(), -(n + 1)), last.end()) << "tied to the point";
    }
    nonzero += got > 1;
    if (point) {
      // Popping takes the blocking clauses away outside too: under a new
      // point the same models come again.
      hook.pop_backtrack_point();
      hook.push_backtrack_point();
      std::vector<Lit> lits;
      for (const auto& clause : cnf.clauses) {
        lits.clear();
        for (int x : clause) lits.push_back(dpll_test::lit_of(x));
        hook.add_clause_inplace(lits, false, true);
      }
      // A fresh collector, as the old one still holds the models of the first round.
      Counted again;
      again.terms = &terms;
      again.proj = proj;
      again.add_clause = adds;
      EXPECT_EQ(hook.allsat(&again, chosen), got);
      EXPECT_EQ(again.seen, expect);
    }
  }
  EXPECT_GT(nonzero, 0);
}

// A hook that stops the enumeration: the error leaves the outside search and
// the hook is out of the callback state, ready for a plain solve.
TEST(DpllExternalHook, AllSatStoppedByItsHookLeavesTheHookUsable)
{
  struct Stopper : AllSatModelFoundHook {
    mutable int calls = 0;
    // True for the first model, false for the second, so the enumeration stops with one model
    // already blocked.
    bool operator()(const std::vector<TheoryLit>&) const override { return ++calls < 2; }
  };
  TermManager tm;
  Configuration cfg;
  TestEngine outside;
  ExternalDpllEngineHook hook(&cfg.dpll, &tm);
  hook.set_dpll_engine_interface(&outside);
  for (int v = 0; v < 3; ++v) {
    int var = -1;
    hook.make_proxy(tm.make_constant(tm.make_symbol("s" + std::to_string(v), tm.get_bool_type())), &var);
  }
  std::vector<Lit> c = {make_lit(0, false), make_lit(1, false)};
  hook.add_clause_inplace(c, false, true);
  Stopper st;
  try {
    hook.allsat(&st, {});
    ADD_FAILURE() << "no error";
  } catch (const DpllSolver::interrupted& e) {
    EXPECT_STREQ(e.what(), "AllSat hook returned false, aborting");
  }
  EXPECT_EQ(st.calls, 2);
  std::vector<Lit> d = {make_lit(2, false)};
  hook.add_clause_inplace(d, false, true);
  EXPECT_EQ(outside.calls.back(), "add_clause") << "not inside a callback any more";
  // Blocking clauses may remain outside, but with variable 2 set the clause over 0 and 1 has three
  // models, and two reports can block at most two of them.
  EXPECT_TRUE(hook.solve());
  hook.build_model();
  EXPECT_EQ(hook.get_model_value(2), l_True);

  // Variables without proxies: one empty projection, blocked by the empty
  // clause outside.
  Configuration cfg2;
  TestEngine outside2;
  ExternalDpllEngineHook plain(&cfg2.dpll, nullptr);
  plain.set_dpll_engine_interface(&outside2);
  plain.new_var();
  plain.new_var();
  std::vector<Lit> e = {make_lit(0, false), make_lit(1, true)};
  plain.add_clause_inplace(e, false, true);
  Stopper once;
  // The empty projection is the same for all models, so the first report covers them all. The
  // empty clause then fails every propagation, the outside engine runs out of decisions, and the
  // count stays at 1.
  EXPECT_EQ(plain.allsat(&once, {}), 1);
  EXPECT_EQ(once.calls, 1);
  EXPECT_TRUE(outside2.clauses.back().empty());
}

// ---------------------------------------------------------------------------
// The adapter

struct Fake {
  // Result of the callbacks that only report success: 0 is success, and the test uses a nonzero
  // value to provoke the error.
  int answer = 0;
  int solve_answer = 1;
  int model = 0;
  // Ends with 0, since the adapter gets only a pointer and no length.
  std::vector<int> conflict = {3, -4, 0};
};

ExternalSatCallbacks fake_callbacks(Fake* f)
{
  ExternalSatCallbacks cb;
  // The callbacks are lambdas without captures, as plain function pointers require, so their state
  // travels through this pointer. The Fake must outlive the adapter.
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
  // The 9 is stale content that a solve must replace rather than extend.
  std::vector<int> assume = {2}, conflict = {9};
  f.solve_answer = 0;
  EXPECT_EQ(a.solve(assume, conflict), 0);
  // The adapter terminates the caller's vector in place, while the conflict comes back without its
  // 0.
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
  // What the callback gives and what the adapter makes of it: 0 is false (-1), 1 is true, and the
  // other two values tried count as unassigned (0).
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
  // The lambdas refer to the adapter, so the same table serves twice, first with a failing answer
  // and then with 0. Each name must match the one the adapter puts in its message.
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
