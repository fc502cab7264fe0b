// Proxies, decision dependencies and the edge cases of the theory
// interplay: backtrack-point tags, ghost lemmas, several conflicting lemmas.
#include <gtest/gtest.h>

#include <algorithm>

#include "theory_support.h"

namespace {

using zolv::dpll::Lit;
using zolv::dpll::make_lit;
using zolv_test::OpenSmallIntEngine;
using zolv_test::SmallIntEngine;
using zolv_test::SmallIntTheory;

// Turns the theory's own implications off, so that tests which enqueue literals by hand keep
// exactly the assignment they build. With implications on, (<= x0 0) would also bring in (<= x0
// 1).
SmallIntTheory::Options quiet()
{
  SmallIntTheory::Options o;
  o.implications = false;
  return o;
}

// Compares whole literals, sign included: a clause holding ~a does not contain a. An empty clause
// answers false.
bool contains(const zolv::dpll::Clause& c, Lit l)
{
  for (std::uint32_t i = 0; i < c.size(); ++i)
    if (c[i] == l) return true;
  return false;
}

TEST(DpllProxies, OneVariablePerTermToldOnce)
{
  SmallIntEngine e(2, 4, quiet());
  const zolv::Term* a = e.terms.le(0, 1);
  int v1, v2;
  EXPECT_TRUE(e.dpll->make_proxy(a, &v1));
  // A second request answers false but still fills in the variable, and the theory is not told
  // again: told_count stays at 1.
  EXPECT_FALSE(e.dpll->make_proxy(a, &v2));
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(e.theory->told_count, 1u);
  EXPECT_EQ(e.dpll->proxy_for_term(a), v1);
  EXPECT_EQ(e.dpll->get_proxy_term(v1), a);
  // Unproxying outside the table or a variable without a term does nothing.
  e.dpll->unproxy(1000);
  // A backtrack point occupies a variable of its own, whose number is returned here. That gives
  // unproxy a variable that exists but has no term.
  int bp = e.dpll->push_backtrack_point();
  e.dpll->unproxy(bp);
  EXPECT_EQ(e.dpll->proxy_for_term(a), v1);
}

TEST(DpllProxies, APoppedTermGetsANewVariableAndIsToldAgain)
{
  SmallIntEngine e(2, 4, quiet());
  const zolv::Term* a = e.terms.le(0, 1);
  const zolv::Term* b = e.terms.eq(1, 2);
  // Proxied before the point is pushed, so b must keep its variable through the pop, unlike a.
  int vb = e.var_of(b);
  e.dpll->push_backtrack_point();
  int va;
  EXPECT_TRUE(e.dpll->make_proxy(a, &va));
  EXPECT_FALSE(e.tm->is_non_theory_var(va));
  e.dpll->pop_backtrack_point();
  EXPECT_EQ(e.dpll->proxy_for_term(a), -1);
  // The point's variable and a's variable, both made after vb, are gone, so vb is the highest
  // number left.
  EXPECT_EQ(e.dpll->num_vars(), vb + 1);
  EXPECT_EQ(e.theory->retracted, std::vector<const zolv::Term*>{a});
  int again;
  EXPECT_TRUE(e.dpll->make_proxy(a, &again));
  // Three announcements: b once, and a twice because the pop withdrew it in between.
  EXPECT_EQ(e.theory->told_count, 3u);
  EXPECT_EQ(e.dpll->get_proxy_term(again), a);
  EXPECT_EQ(e.dpll->proxy_for_term(b), vb);
}

TEST(DpllProxies, DecisionDependenciesFollowTheParentAndGoWithTheirPoint)
{
  SmallIntEngine e(2, 4, quiet());
  int parent = e.var_of(e.terms.le(0, 0));
  int dep = e.var_of(e.terms.le(0, 1));
  int other = e.var_of(e.terms.le(0, 2));
  // Switched off first, so that the dependants have a state to take over that differs from being a
  // decision variable.
  e.dpll->set_decision_var(parent, false);
  e.dpll->push_backtrack_point();
  e.dpll->set_decision_var_dep(dep, parent);
  // The same pair a second time must not add a record: these three calls leave two, as the count
  // below checks.
  e.dpll->set_decision_var_dep(dep, parent);
  // Makes a chain, other on dep on parent, so a change of the parent has to travel two steps.
  e.dpll->set_decision_var_dep(other, dep);
  EXPECT_FALSE(e.dpll->is_decision_var(dep));
  EXPECT_FALSE(e.dpll->is_decision_var(other));
  e.dpll->set_decision_var(parent, true);
  EXPECT_TRUE(e.dpll->is_decision_var(dep));
  EXPECT_TRUE(e.dpll->is_decision_var(other));
  EXPECT_EQ(e.dpll->get_decision_deps().size(), 2u);
  e.dpll->pop_backtrack_point();
  EXPECT_TRUE(e.dpll->get_decision_deps().empty());
  // With the records popped, switching the parent off no longer reaches dep, which keeps the state
  // it had.
  e.dpll->set_decision_var(parent, false);
  EXPECT_TRUE(e.dpll->is_decision_var(dep));
  // Outside a point the record stays.
  e.dpll->set_decision_var_dep(dep, parent);
  // The record was made before this point, so popping the point must leave it alone.
  e.dpll->push_backtrack_point();
  e.dpll->pop_backtrack_point();
  EXPECT_EQ(e.dpll->get_decision_deps().size(), 1u);
}

// Points on variables 5 and 9; the conflict is (<= x0 0) true with
// (<= x0 1) false, whose variables are 3 and `second`.
void conflict_tag(int second, bool tagged)
{
  OpenSmallIntEngine e(2, 4, quiet());
  auto& d = *e.dpll;
  // Ten variables less two points and the two conflict atoms leave six to fill. All six speak of
  // x1, so they play no part in a conflict over x0.
  const zolv::Term* filler[] = {e.terms.eq(1, 0), e.terms.eq(1, 1), e.terms.eq(1, 2), e.terms.eq(1, 3),
                                e.terms.le(1, 0), e.terms.le(1, 1)};
  int next_filler = 0;
  int a = -1, b = -1;
  // Variables are numbered in order of creation, so each pass must create exactly one for v to
  // match its number.
  for (int v = 0; v < 10; ++v) {
    if (v == 5 || v == 9) {
      EXPECT_EQ(d.push_backtrack_point(), v);
    } else if (v == 3) {
      a = e.var_of(e.terms.le(0, 0));
    } else if (v == second) {
      b = e.var_of(e.terms.le(0, 1));
    } else {
      e.var_of(filler[next_filler++]);
    }
  }
  ASSERT_EQ(a, 3);
  ASSERT_EQ(b, second);
  // Each literal gets its own level, a at 1 and b at 2, which gives the conflict clause a definite
  // latest assignment.
  d.new_decision_level();
  d.unchecked_enqueue(make_lit(a, false), nullptr);
  d.new_decision_level();
  d.unchecked_enqueue(make_lit(b, true), nullptr);
  d.check_theory(true);
  ASSERT_TRUE(e.tm->conflict());
  zolv::dpll::Clause* c = d.get_theory_conflict();
  EXPECT_TRUE(contains(*c, make_lit(a, true)));
  EXPECT_TRUE(contains(*c, make_lit(b, false)));
  // The tag is the negated literal of the newest point older than the clause's newest variable.
  // With second = 7 that is point 5; with second = 4 no point is older. Point 9 comes after both
  // variables and must not appear in either case.
  EXPECT_EQ(contains(*c, make_lit(5, true)), tagged);
  EXPECT_FALSE(contains(*c, make_lit(9, true)));
  EXPECT_EQ(c->size(), tagged ? 3u : 2u);
  // Latest assignment first.
  EXPECT_EQ((*c)[0], make_lit(b, false));
  // The conflict clause is handed over to the caller, who has to release it.
  zolv::dpll::Clause::release(c);
}

TEST(DpllInterplay, ConflictsAreTaggedWithThePointOfTheirNewestVariable)
{
  conflict_tag(7, true);
  conflict_tag(4, false);
}

void ghosts(zolv::Configuration& c) { c.dpll.ghost_filtering = true; }

// A lemma (C or A) whose only true literal A is a ghost: A's one clause
// (A or B) is satisfied by B, assigned before A.
TEST(DpllInterplay, GhostLemmasBackjumpBelowTheirLastTrueLiteral)
{
  struct Case {
    int level_of_a;
    unsigned expected_level;
  };
  // The jump goes to one level below A: from 2 to 1, or from 1 to 0. With A at level 0 there is
  // nothing lower, so the result is 0.
  for (Case k : {Case{2, 1}, Case{1, 0}, Case{0, 0}}) {
    SCOPED_TRACE(k.level_of_a);
    OpenSmallIntEngine e(3, 4, quiet(), ghosts);
    auto& d = *e.dpll;
    const zolv::Term* A = e.terms.le(0, 1);
    const zolv::Term* B = e.terms.le(1, 1);
    const zolv::Term* C = e.terms.le(2, 1);
    const zolv::Term* D = e.terms.le(2, 2);
    std::vector<Lit> ab{e.lit(A), e.lit(B)};
    ASSERT_TRUE(d.add_clause_inplace(ab, false, true));
    e.var_of(C);
    int dv = e.var_of(D);
    // B goes in at level 0 ahead of A in every case, which is what makes (A or B) satisfied
    // without A.
    d.unchecked_enqueue(e.lit(B), nullptr);
    if (k.level_of_a == 0) d.unchecked_enqueue(e.lit(A), nullptr);
    // Both levels are opened in every case, so the engine stands at level 2 before the lemma
    // whichever level A is on.
    for (int l = 1; l <= 2; ++l) {
      d.new_decision_level();
      if (l == k.level_of_a) d.unchecked_enqueue(e.lit(A), nullptr);
    }
    // D true means x2 <= 2, which does not settle C, x2 <= 1. C stays unassigned and A is the
    // lemma's one true literal.
    d.unchecked_enqueue(make_lit(dv, false), nullptr);
    e.theory->opt.lemma_flags = 0;
    e.theory->add_lemma({zolv::TheoryLit(C), zolv::TheoryLit(A)});
    EXPECT_EQ(d.add_theory_lemmas(), zolv::l_True);
    EXPECT_EQ(d.decision_level(), k.expected_level);
  }
}

TEST(DpllInterplay, TwoConflictingLemmasBacktrackOnce)
{
  OpenSmallIntEngine e(3, 4, quiet());
  auto& d = *e.dpll;
  const zolv::Term* a = e.terms.le(0, 1);
  const zolv::Term* b = e.terms.le(1, 1);
  const zolv::Term* c = e.terms.le(2, 1);
  // Puts a, b and c on levels 1, 2 and 3, all true, so both lemmas below are false when added.
  for (const zolv::Term* t : {a, b, c}) {
    d.new_decision_level();
    d.unchecked_enqueue(e.lit(t), nullptr);
  }
  e.theory->add_lemma({zolv::TheoryLit(c, true), zolv::TheoryLit(b, true)});
  e.theory->add_lemma({zolv::TheoryLit(c, true), zolv::TheoryLit(a, true)});
  int before = e.theory->cancels;
  EXPECT_EQ(d.add_theory_lemmas(), zolv::l_True);
  // Alone, (~c or ~b) would jump to level 2 and (~c or ~a) to level 1. The engine must go straight
  // to the lower one, so the theory sees one cancel and not two.
  EXPECT_EQ(e.theory->cancels, before + 1);
  EXPECT_EQ(d.decision_level(), 1u);
  EXPECT_EQ(d.value(e.lit(c, true)), zolv::l_True);
  EXPECT_EQ(d.level_of(e.var_of(c)), 1);
  // At level 1 b is unassigned again, so the lemma that forces ~c is the one with ~a. The reason
  // must be that lemma.
  const zolv::dpll::Clause* r = d.reason_of(e.var_of(c));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(contains(*r, e.lit(a, true)));
}

// a and b at level 1, c at level 2. (~c or ~a) alone would backjump to
// level 1 and assert ~c; (~a or ~b) is false at level 1 with both of its
// watches, so the backjump must go below level 1 whatever the order of the
// two lemmas, else the search goes on with a false clause that no
// propagation looks at again.
TEST(DpllInterplay, NoConflictingLemmaIsLeftFalseByTheBackjump)
{
  for (bool asserting_first : {true, false}) {
    SCOPED_TRACE(asserting_first);
    OpenSmallIntEngine e(3, 4, quiet());
    auto& d = *e.dpll;
    const zolv::Term* a = e.terms.le(0, 1);
    const zolv::Term* b = e.terms.le(1, 1);
    const zolv::Term* c = e.terms.le(2, 1);
    d.new_decision_level();
    d.unchecked_enqueue(e.lit(a), nullptr);
    d.unchecked_enqueue(e.lit(b), nullptr);
    d.new_decision_level();
    d.unchecked_enqueue(e.lit(c), nullptr);
    std::vector<zolv::TheoryLit> asserting{zolv::TheoryLit(c, true), zolv::TheoryLit(a, true)};
    std::vector<zolv::TheoryLit> low{zolv::TheoryLit(a, true), zolv::TheoryLit(b, true)};
    e.theory->add_lemma(asserting_first ? asserting : low);
    e.theory->add_lemma(asserting_first ? low : asserting);
    EXPECT_EQ(d.add_theory_lemmas(), zolv::l_True);
    EXPECT_EQ(d.decision_level(), 0u);
    // Without this count the loops over the lemmas could pass by having nothing to check.
    ASSERT_EQ(e.theory->given_lemmas.size(), 2u);
    for (const auto& l : e.theory->given_lemmas) {
      bool open = false;
      // An unassigned literal counts as open too; a lemma fails here when all its literals are
      // false.
      for (zolv::TheoryLit t : l) open |= d.value(e.lit(t.atom(), t.is_negated())) != zolv::l_False;
      EXPECT_TRUE(open);
    }
    // The search from here finds a model of both lemmas.
    EXPECT_EQ(d.propagate(), nullptr);
    EXPECT_TRUE(d.solve());
    for (const auto& l : e.theory->given_lemmas) {
      bool sat = false;
      for (zolv::TheoryLit t : l) {
        zolv::lbool v = d.get_model_value(e.var_of(t.atom()));
        // A negated literal holds when its atom is false in the model. An undefined value matches
        // neither side, so it does not satisfy the lemma.
        sat |= v == (t.is_negated() ? zolv::l_False : zolv::l_True);
      }
      EXPECT_TRUE(sat);
    }
  }
}

TEST(DpllInterplay, UnitAndAssertingLemmas)
{
  OpenSmallIntEngine e(2, 4, quiet());
  auto& d = *e.dpll;
  const zolv::Term* a = e.terms.le(0, 1);
  const zolv::Term* b = e.terms.le(1, 1);
  d.new_decision_level();
  d.unchecked_enqueue(e.lit(a), nullptr);
  // Unit under the assignment: asserted at the current level with the lemma
  // as reason; a one-literal lemma waits for level 0.
  e.theory->add_lemma({zolv::TheoryLit(a, true), zolv::TheoryLit(b)});
  e.theory->add_lemma({zolv::TheoryLit(b)});
  EXPECT_EQ(d.add_theory_lemmas(), zolv::l_True);
  EXPECT_EQ(d.value(e.lit(b)), zolv::l_True);
  // Level 1 shows that b came from the two-literal lemma, with a as its cause, and that the
  // one-literal lemma has not yet moved it to level 0.
  EXPECT_EQ(d.level_of(e.var_of(b)), 1);
  EXPECT_NE(d.reason_of(e.var_of(b)), nullptr);
  EXPECT_TRUE(d.solve());
  EXPECT_EQ(d.get_model_value(e.var_of(b)), zolv::l_True);
}

TEST(DpllInterplay, LazyExplanationsAreAskedAgainWhenNeeded)
{
  SmallIntTheory::Options o;
  // The theory may now imply a literal without giving its explanation at once. Implications keep
  // their default here, since the test depends on them.
  o.eager = false;
  OpenSmallIntEngine e(1, 4, o);
  auto& d = *e.dpll;
  const zolv::Term* le0 = e.terms.le(0, 0);
  const zolv::Term* le1 = e.terms.le(0, 1);
  int v0 = e.var_of(le0), v1 = e.var_of(le1);
  d.new_decision_level();
  d.unchecked_enqueue(make_lit(v0, false), nullptr);
  d.check_theory(true);
  EXPECT_EQ(d.propagate(), nullptr);
  ASSERT_EQ(d.value(make_lit(v1, false)), zolv::l_True);
  // x0 <= 0 implies x0 <= 1, but so far the engine holds a marker in place of a real reason
  // clause.
  EXPECT_EQ(d.reason_of(v1), d.get_theory_reason_placeholder());
  EXPECT_GE(e.theory->declined, 1u);
  std::vector<Lit> out;
  // Tracing v1 back to its decision needs the actual clause, so this call makes the engine fetch
  // it and replace the marker.
  d.analyze_final(make_lit(v1, false), out);
  // Read after the analysis, because a pointer taken earlier would still be the marker.
  const zolv::dpll::Clause* r = d.reason_of(v1);
  ASSERT_NE(r, d.get_theory_reason_placeholder());
  ASSERT_EQ(r->size(), 2u);
  // The implied literal stands first, followed by the negated cause: (v1 or ~v0).
  EXPECT_EQ((*r)[0], make_lit(v1, false));
  EXPECT_EQ((*r)[1], make_lit(v0, true));
  // The decision behind it is named.
  EXPECT_EQ(out, (std::vector<Lit>{make_lit(v1, false), make_lit(v0, true)}));
}

TEST(DpllInterplay, WithoutATheoryManagerNothingHappens)
{
  zolv::Configuration config;
  zolv::TermManager m;
  // Takes pointers to config and m, which are declared before it and so outlive it.
  zolv_test::OpenDpll d(&config.dpll, &m);
  d.new_var();
  EXPECT_FALSE(d.check_theory(true));
  EXPECT_EQ(d.add_theory_lemmas(), zolv::l_Undef);
  EXPECT_FALSE(d.enqueue_theory_implications());
  // Starts with an entry so that the empty result proves the call clears the vector, not just that
  // it adds nothing.
  std::vector<int> points{7};
  d.get_backtrack_points(points);
  EXPECT_TRUE(points.empty());
  std::vector<Lit> out;
  // Variable 0 was never assigned, so there is nothing to trace and the answer is the literal
  // itself.
  d.analyze_final(make_lit(0, false), out);
  EXPECT_EQ(out, std::vector<Lit>{make_lit(0, false)});
}

}  // namespace
