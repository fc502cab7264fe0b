// Liveness-to-safety: the three encodings with the inner engines "ic3",
// "ind" and "aic3" on justice records of our own and random ones, against
// IC3's k-liveness and an explicit fair-cycle search; lassos replayed on
// the record; refused kinds and properties; errors of the inner engine.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "pelkor/l2s.h"
#include "pelkor/model.h"

using namespace engine_test;

namespace {

// A latch that toggles, justice on it: a fair lasso (violated).
const char *kToggle = "aag 1 0 1 0 0 0 0 1 0\n2 3\n1\n2\n";
// A latch stuck at 0, justice on it: no fair lasso (holds).
const char *kStuckJ = "aag 1 0 1 0 0 0 0 1 0\n2 2\n1\n2\n";
// A latch that copies an input, justice on the latch.
const char *kCopy = "aag 2 1 1 0 0 0 0 1 0\n2\n4 2\n1\n4\n";
// A two-bit counter 0..3 from 0, justice on bit 1 and on bit 0: the loop
// returns to the initial state after four steps.
const char *kCounter2 = "aag 5 0 2 0 3 0 0 1 0\n2 3\n4 11\n2\n2\n4\n6 2 5\n8 3 4\n10 7 9\n";

struct Loaded {
  pelkor_test::Record rec;
  std::unique_ptr<Model> model = std::make_unique<Model>();
};

Loaded load(const std::string &text)
{
  Loaded l;
  l.rec = pelkor_test::read_text(text);
  EXPECT_TRUE(l.rec);
  if (l.rec) {
    EXPECT_TRUE(l.model->init_from_aiger(l.rec.get()));
  }
  return l;
}

}  // namespace

TEST(L2s, FixturesWithEveryEncodingAndInnerEngine)
{
  const std::vector<std::pair<const char *, bool>> fixtures = {
      {kToggle, true}, {kStuckJ, false}, {kCopy, true}, {kCounter2, true}};
  for (const auto &[text, lasso] : fixtures)
    for (const char *inner : {"ic3", "ind", "aic3"})
      for (const char *kind : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string(inner) + " kind " + kind + "\n" + text);
        Loaded l = load(text);
        L2S e(inner, options({{"-l2s-kind", kind}}), l.model.get(), 0);
        const int32_t r = e.prove();
        EXPECT_EQ(r, lasso ? 0 : 1);
        EXPECT_FALSE(e.get_stats().empty());
        std::vector<AigList> inner_trace, out;
        const int32_t loop = e.get_counterexample_trace(&out);
        if (!lasso) {
          EXPECT_EQ(loop, -2);
          EXPECT_TRUE(out.empty());
          continue;
        }
        ASSERT_EQ(e.inner->get_counterexample_trace(&inner_trace), -1);
        EXPECT_EQ(out.size() + (std::string(kind) == "2" ? 1 : 0), inner_trace.size());
        EXPECT_GE(loop, 0);
        for (const AigList &step : out)
          for (AigLit lit : step) EXPECT_LT(aig_var_index(lit), l.model->next_var_index);
        // Through the exported functions the lasso replays on the record
        // (every kind unsanitized; the sanitized run takes kind 0).
        if (kSanitized && std::string(kind) != "0") continue;
        Answer a = prove_record(l.rec.get(), {{"-a", std::string("l2s-") + inner}, {"-l2s-kind", kind}});
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.why, "");
      }
}

TEST(L2s, RefusedKindsAndSafetyProperties)
{
  for (const char *kind : {"3", "-1", "7"}) {
    Loaded l = load(kToggle);
    L2S e("ic3", options({{"-l2s-kind", kind}}), l.model.get(), 0);
    EXPECT_EQ(e.prove(), 2) << kind;
    EXPECT_TRUE(e.get_stats().empty());
    std::vector<AigList> t;
    EXPECT_EQ(e.get_counterexample_trace(&t), -2);
    EXPECT_FALSE(e.inner);
  }
  Loaded l = load(kStuckOne);
  L2S e("ic3", options({}), l.model.get(), 0);
  EXPECT_EQ(e.prove(), 2);
  EXPECT_TRUE(e.get_stats().empty());
  std::vector<AigList> t;
  EXPECT_EQ(e.get_counterexample_trace(&t), -2);
  EXPECT_EQ(prove_record(l.rec.get(), {{"-a", "l2s-ind"}}).result, 2);
}

TEST(L2sFaults, InnerEngineErrorsPassOut)
{
  // The inner IC3 refuses a negative unrolling; the interpolation engines
  // fail as they do on their own. The wrapper and its model copy stay
  // destructible (checked by the sanitizer), the handle answers -1.
  Loaded l = load(kToggle);
  {
    L2S e("ic3", options({{"-u", "-1"}}), l.model.get(), 0);
    EXPECT_THROW(e.prove(), Prover::error);
  }
  EXPECT_EQ(prove_record(l.rec.get(), {{"-a", "l2s-ic3"}, {"-u", "-1"}}).result, -1);
  for (const char *a : {"l2s-itp", "l2s-itps", "l2s-dar", "l2s-kivu"})
    EXPECT_EQ(prove_record(l.rec.get(), {{"-a", a}}).result, -1) << a;
}

TEST(L2sRandom, JusticeAgainstFairCyclesAndKLiveness)
{
  std::mt19937 rng(113);
  int live = 0, lasso = 0;
  const int rounds = kSanitized ? 4 : 14;
  // At least rounds records, more until both answers occurred.
  for (int round = 0; round < 4 * rounds && (round < rounds || live == 0 || lasso == 0); round++) {
    const unsigned L = 2 + static_cast<unsigned>(round % 3);
    RandomRecord rr = random_record(rng, 1, L, 4 + L, round % 4 == 0, 1 + round % 2, round % 3 == 0 ? 1 : 0);
    ASSERT_TRUE(rr.rec) << rr.text;
    const bool cycle = Explicit(rr.rec.get()).fair_cycle();
    (cycle ? lasso : live)++;
    const int want = cycle ? 1 : 0;
    EXPECT_EQ(prove_record(rr.rec.get(), {}).result, want) << rr.text;
    for (const char *inner : {"l2s-ic3", "l2s-ind", "l2s-aic3"})
      for (const char *kind : {"0", "1", "2"}) {
        // k-induction needs simple paths as long as the extended model's
        // state space to prove a property that holds: bounded, it may stay
        // undecided then, and only then.
        const bool ind = std::string(inner) == "l2s-ind";
        OptList o = {{"-a", inner}, {"-l2s-kind", kind}};
        if (ind) o.push_back({"-k", "20"});
        Answer a = prove_record(rr.rec.get(), o);
        if (ind && a.result == 2 && !cycle) continue;
        EXPECT_EQ(a.result, want) << inner << " " << kind << "\n" << rr.text;
        if (a.result == 1) {
          EXPECT_EQ(a.why, "") << inner << " " << kind << "\n" << rr.text;
        }
      }
  }
  EXPECT_GT(live, 0);
  EXPECT_GT(lasso, 0);
}
