// Deep inputs: applications nested 100000 deep are made into nodes, merged
// by a congruence cascade, explained (with proofs) and undone without
// recursion, in the E-graph and through the solver environment.
#include <gtest/gtest.h>

#include "zolv/env/environment.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eufsolver.h"

namespace {

using zolv::Term;
namespace euf = zolv::euf;

// With 100000 nested applications, a walk that takes one stack frame per level can exhaust the
// stack, so recursion tends to show as a crash and not as a failed expectation.
constexpr int kDepth = 100000;

struct Deep : ::testing::Test {
  zolv::TermManager m;
  const zolv::DataType* U = m.get_simple_type("U", false);
  const Term* a = m.make_constant(m.make_symbol("a", U));
  const Term* b = m.make_constant(m.make_symbol("b", U));
  const zolv::Symbol* f = m.make_symbol("f", m.get_function_type({U}, U));
  // Wraps t from the inside out in a loop, so n = 2 gives f(f(t)) and n = 0 gives t itself.
  const Term* nest(const Term* t, int n)
  {
    for (int i = 0; i < n; ++i) t = m.make_term(f, {t});
    return t;
  }
};

TEST_F(Deep, ACongruenceChainIsMergedExplainedAndUndone)
{
  for (bool proofs : {false, true}) {
    euf::Solver g(&m);
    g.set_proofs_enabled(proofs);
    const Term* fa = nest(a, kDepth);
    const Term* fb = nest(b, kDepth);
    const Term* top = m.make_equal(fa, fb);
    const Term* base = m.make_equal(a, b);
    // Both atoms are told outside the checkpoint, so what backtrack(1) has to take back is the two
    // constraints and the merges they caused.
    g.tell_atom(top);
    g.tell_atom(base);
    g.push_checkpoint();
    ASSERT_TRUE(g.push_constraint(base, true));
    // The single constraint a = b has to climb all 100000 levels: f(a) = f(b), then f(f(a)) =
    // f(f(b)), up to fa and fb.
    EXPECT_EQ(g.get_representative(fa), g.get_representative(fb));
    ASSERT_FALSE(g.push_constraint(top, false));
    std::vector<const Term*> out;
    bool negate_first = false;
    euf::EqProof* p = g.get_conflict(out, negate_first);
    // The 100000 congruence steps rest on one hypothesis, so the conflict shrinks to two atoms.
    // top comes first because it was asserted false, which negate_first reports.
    EXPECT_EQ(out, (std::vector<const Term*>{top, base}));
    EXPECT_TRUE(negate_first);
    EXPECT_EQ(p != nullptr, proofs);
    // p is null in the round without proofs, so release has to accept null.
    euf::release(p);
    g.backtrack(1);
    EXPECT_NE(g.get_representative(fa), g.get_representative(fb));
    EXPECT_EQ(g.get_stats().merges_undone, g.get_stats().merges);
  }
}

TEST_F(Deep, ADeepEqualityIsDecidedThroughTheEnvironment)
{
  for (bool equal_base : {true, false}) {
    zolv::Configuration cfg;
    zolv::Environment env(&cfg);
    zolv::TermManager& em = *env.get_term_manager();
    const zolv::DataType* V = em.get_simple_type("V", false);
    const Term* x = em.make_constant(em.make_symbol("x", V));
    const Term* y = em.make_constant(em.make_symbol("y", V));
    const zolv::Symbol* g = em.make_symbol("g", em.get_function_type({V}, V));
    const Term* gx = x;
    const Term* gy = y;
    for (int i = 0; i < kDepth; ++i) {
      gx = em.make_term(g, {gx});
      gy = em.make_term(g, {gy});
    }
    if (equal_base) env.assert_formula(em.make_equal(x, y));
    env.assert_formula(em.make_not(em.make_equal(gx, gy)));
    // Without x = y nothing forces the two towers together and the disequality alone is
    // satisfiable (1). With it the cascade contradicts the disequality (0).
    EXPECT_EQ(env.check(), equal_base ? 0 : 1);
  }
}

}  // namespace
