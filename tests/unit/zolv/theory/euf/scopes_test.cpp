// Backtrack points through the environment: after push, assert, check and
// pop, every check answers as a fresh environment holding only what is
// still asserted, under each dynamic Ackermann mode.
#include <gtest/gtest.h>

#include "unit/zolv/theory/euf/uf_support.h"

namespace {

using zolv::Term;

int fresh_verdict(const std::vector<int>& kept, unsigned seed)
{
  zolv::Configuration cfg;
  zolv::Environment env(&cfg);
  uf_test::Generator g(env.get_term_manager(), seed);
  std::vector<const Term*> parts;
  for (int i = 0; i < 4; ++i) parts.push_back(g.formula(3));
  for (int k : kept) env.assert_formula(parts[static_cast<std::size_t>(k)]);
  return env.check();
}

TEST(EufScopes, PopsAnswerLikeAFreshEnvironment)
{
  const int n = std::getenv("QORVY_SWEEP") ? 300 : 40;
  for (int i = 0; i < n; ++i) {
    unsigned seed = 9000u + static_cast<unsigned>(i);
    zolv::Configuration cfg;
    cfg.theory.euf.dyn_ack = i % 3;
    zolv::Environment env(&cfg);
    uf_test::Generator g(env.get_term_manager(), seed);
    std::vector<const Term*> parts;
    for (int k = 0; k < 4; ++k) parts.push_back(g.formula(3));
    std::vector<int> kept;
    // Assert 0; push, assert 1, check; push, assert 2 and 3, check; pop;
    // check; pop; check.
    env.assert_formula(parts[0]);
    kept.push_back(0);
    EXPECT_EQ(env.check(), fresh_verdict(kept, seed)) << "seed " << seed;
    env.push_backtrack_point();
    env.assert_formula(parts[1]);
    kept.push_back(1);
    EXPECT_EQ(env.check(), fresh_verdict(kept, seed)) << "seed " << seed;
    env.push_backtrack_point();
    env.assert_formula(parts[2]);
    env.assert_formula(parts[3]);
    kept.push_back(2);
    kept.push_back(3);
    EXPECT_EQ(env.check(), fresh_verdict(kept, seed)) << "seed " << seed;
    env.pop_backtrack_point();
    kept.resize(2);
    EXPECT_EQ(env.check(), fresh_verdict(kept, seed)) << "seed " << seed << " after the first pop";
    env.pop_backtrack_point();
    kept.resize(1);
    EXPECT_EQ(env.check(), fresh_verdict(kept, seed)) << "seed " << seed << " after the second pop";
  }
}

}  // namespace
