// Complete checks a theory gives up on: the engine never answers from one,
// restarts, decides the theory's phases first, and its search ends once
// the theory stops giving up. Answers are checked against the theory's own
// model and the clauses.
#include <gtest/gtest.h>

#include <vector>

#include "theory_support.h"

namespace {

using zolv::Term;
using zolv::TheoryLit;
using zolv::dpll::Lit;
using zolv_test::SmallIntTerms;
using zolv_test::SmallIntTheory;
using zolv_test::SlotFactory;

// Gives up on the first `give_ups` complete checks of each search that
// find no conflict, offering `phases`.
class GivingUpTheory : public SmallIntTheory {
 public:
  using SmallIntTheory::SmallIntTheory;
  void begin_search() override
  {
    ++searches;
    left = give_ups;
  }
  bool check(bool approx) override
  {
    if (approx) return SmallIntTheory::check(true);
    gave = false;
    if (!SmallIntTheory::check(false)) return false;
    ++complete;
    if (left > 0) {
      --left;
      gave = true;
      ++given_up;
    }
    return true;
  }
  bool gave_up() const override { return gave; }
  void get_give_up_phases(std::vector<TheoryLit>& out) override { out = phases; }

  int give_ups = 0, left = 0, searches = 0, complete = 0, given_up = 0;
  bool gave = false;
  std::vector<TheoryLit> phases;
};

struct Engine {
  zolv::Configuration config;
  zolv::TermManager m;
  SmallIntTerms terms{m, 2, 4};
  GivingUpTheory* theory;
  std::unique_ptr<zolv::DpllSolver> dpll;
  std::unique_ptr<zolv::TheoryManager> tm;

  Engine()
  {
    config.model_generation = true;
    dpll = std::make_unique<zolv::DpllSolver>(&config.dpll, &m);
    SlotFactory f;
    theory = new GivingUpTheory(&m, 4, SmallIntTheory::Options());
    f.slots[1] = theory;
    tm = std::make_unique<zolv::TheoryManager>(&config.theory, &m, dpll.get(), &f);
    dpll->set_theory_manager(tm.get());
  }
  ~Engine()
  {
    tm.reset();
    dpll.reset();
  }
  Lit lit(const Term* atom, bool negated = false)
  {
    int v;
    dpll->make_proxy(atom, &v);
    return zolv::dpll::make_lit(v, negated);
  }
  // x0 and x1 each take one of their four values, and differ at 0.
  void add_formula()
  {
    for (int x = 0; x < 2; ++x) {
      std::vector<Lit> c;
      for (int v = 0; v < 4; ++v) c.push_back(lit(terms.eq(x, v)));
      dpll->add_clause_inplace(c, false, true);
    }
    std::vector<Lit> c{lit(terms.eq(0, 0), true), lit(terms.eq(1, 0), true)};
    dpll->add_clause_inplace(c, false, true);
  }
  bool model_holds()
  {
    int x0 = theory->model_value(0), x1 = theory->model_value(1);
    for (int x = 0; x < 2; ++x)
      for (int v = 0; v < 4; ++v) {
        const zolv::lbool b = dpll->get_model_value(dpll->proxy_for_term(terms.eq(x, v)));
        if (b != ((x ? x1 : x0) == v ? zolv::l_True : zolv::l_False)) return false;
      }
    return !(x0 == 0 && x1 == 0);
  }
};

TEST(UndecidedChecks, AreNeverAnsweredAndTheNextSearchTakesTheTheoryPhases)
{
  Engine e;
  e.add_formula();
  e.theory->give_ups = 1;
  // Values no first assignment takes (the initial phase is false).
  e.theory->phases = {TheoryLit(e.terms.eq(0, 2)), TheoryLit(e.terms.eq(1, 3))};
  ASSERT_TRUE(e.dpll->solve());
  EXPECT_EQ(e.theory->searches, 1);
  EXPECT_EQ(e.theory->given_up, 1);
  // The answer comes from a later check, with the phases' values.
  EXPECT_GT(e.theory->complete, 1);
  EXPECT_TRUE(e.model_holds());
  EXPECT_EQ(e.theory->model_value(0), 2);
  EXPECT_EQ(e.theory->model_value(1), 3);
}

TEST(UndecidedChecks, EachSearchEndsOnceTheTheoryStopsGivingUp)
{
  // Every search of an incremental run starts with a fresh budget.
  Engine e;
  e.add_formula();
  for (int give_ups : {0, 1, 7}) {
    e.theory->give_ups = give_ups;
    e.theory->given_up = e.theory->complete = 0;
    ASSERT_TRUE(e.dpll->solve()) << give_ups;
    EXPECT_EQ(e.theory->given_up, give_ups);
    EXPECT_GT(e.theory->complete, give_ups);
    EXPECT_TRUE(e.model_holds()) << give_ups;
  }
  // Unsatisfiable at the root: a theory that gives up changes nothing.
  std::vector<Lit> c{e.lit(e.terms.eq(0, 0))};
  e.dpll->add_clause_inplace(c, false, true);
  c = {e.lit(e.terms.eq(1, 0))};
  e.dpll->add_clause_inplace(c, false, true);
  e.theory->give_ups = 3;
  EXPECT_FALSE(e.dpll->solve());
}

TEST(UndecidedChecks, ALimitedSearchStopsUndecided)
{
  Engine e;
  e.add_formula();
  e.theory->give_ups = 1000000;
  // Each give-up is a restart; the decision limit ends the search, not
  // the theory.
  EXPECT_EQ(e.dpll->solve_limited({}, 0, 0, 200), zolv::l_Undef);
  EXPECT_GT(e.theory->given_up, 0);
}

}  // namespace
