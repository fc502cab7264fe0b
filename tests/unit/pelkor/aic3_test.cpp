// Abstraction-refinement IC3: the abstraction per frame and the handling
// of obligation chains through a probe, real counterexamples of the
// bounded refinement, statistics, random records against explicit-state
// reachability (invariants checked by support/aiger_invariant.h, traces
// replayed), and the competition files for "aic3" and "ind".
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "pelkor/aic3.h"
#include "pelkor/model.h"

using namespace engine_test;

namespace {

class AbsProbe : public AbsIC3 {
 public:
  using AbsIC3::AbsIC3;
  using IC3::initialize;

  bool is_cex(ProofObligationQueue &q) override
  {
    const uint64_t len = q.top()->length();
    const bool level0 = q.top()->level == 0;
    const bool r = AbsIC3::is_cex(q);
    if (level0 && len <= depth + 1) lengths.push_back(len);
    if (r) real_length = len;
    return r;
  }

  std::vector<uint64_t> lengths;
  uint64_t real_length = 0;
};

struct Loaded {
  pelkor_test::Record rec;
  std::unique_ptr<Model> model = std::make_unique<Model>();
};

Loaded load(const std::string &text)
{
  Loaded l;
  l.rec = pelkor_test::read_text(text);
  EXPECT_TRUE(l.rec);
  EXPECT_TRUE(l.model->init_from_aiger(l.rec.get()));
  return l;
}

// The counter of kCounter beside a latch (26) that copies a free input
// and that no property reads.
const char *kCounterAndNoise =
    "aag 13 1 4 0 8 1\n24\n2 3\n4 13\n6 21\n26 24\n22\n"
    "8 4 3\n10 5 2\n12 9 11\n14 2 4\n16 6 15\n18 7 14\n20 17 19\n22 14 6\n";

}  // namespace

TEST(Aic3Engine, NothingVisibleAtTheStart)
{
  Loaded l = load(kCounter);
  AbsProbe e(options({}), l.model.get(), 0);
  e.initialize();
  e.new_frame();
  ASSERT_EQ(e.refinement_vars.size(), 1u);
  EXPECT_TRUE(e.refinement_vars[0].empty());
  IC3::Cube cube = l.model->statevars(), next;
  cube[1] = aig_not(cube[1]);
  e.get_next(cube, &next, 0);
  EXPECT_EQ(next, AigList(3, l.model->aig_manager->aig_true()));
  e.new_frame();
  EXPECT_EQ(e.refinement_vars.size(), 2u);
  // A visible latch gives its next-state function, complemented with the
  // cube literal.
  e.refinement_vars[1].insert(cube[0]);
  next.clear();
  e.get_next(cube, &next, 1);
  EXPECT_EQ(next[0], l.model->next_value(cube[0]));
  EXPECT_EQ(next[1], l.model->aig_manager->aig_true());
  next.clear();
  e.get_next(IC3::Cube{aig_not(cube[0])}, &next, 1);
  EXPECT_EQ(next[0], aig_not(l.model->next_value(cube[0])));
}

TEST(Aic3Engine, LongChainIsDroppedWithoutRefinement)
{
  Loaded l = load(kCounter);
  AbsProbe e(options({}), l.model.get(), 0);
  e.initialize();
  e.new_frame();
  e.new_frame();
  ASSERT_EQ(e.depth, 1u);
  // Three obligations down to frame 0 at depth 1: longer than depth + 1.
  AigList c0{l.model->statevars()[0]};  // not initial
  ProofObligation a(&c0, 1, 1), b(&c0, 1, 2), c(&c0, 0, 3);
  b.parent = &a;
  c.parent = &b;
  ProofObligationQueue q;
  q.push(&c);
  EXPECT_FALSE(e.AbsIC3::is_cex(q));
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(e.num_refinements, 0u);
  // An obligation above frame 0 is no counterexample, and stays queued.
  q.push(&a);
  EXPECT_FALSE(e.AbsIC3::is_cex(q));
  EXPECT_FALSE(q.empty());
  EXPECT_EQ(e.num_refinements, 0u);
  // Unless its cube meets the initial states (here the empty cube): then
  // it is checked, and the counter is not at 7 within two steps.
  AigList all;
  ProofObligation d(&all, 1, 4);
  d.parent = &a;
  ProofObligationQueue q2;
  q2.push(&d);
  EXPECT_FALSE(e.AbsIC3::is_cex(q2));
  EXPECT_TRUE(q2.empty());
  EXPECT_EQ(e.num_refinements, 1u);
}

TEST(Aic3Engine, RealCounterexampleHasLenPlusUSteps)
{
  for (const char *u : {"0", "1", "2", "4"}) {
    Loaded l = load(kCounterAndNoise);
    AbsProbe e(options({{"-u", u}}), l.model.get(), 0);
    ASSERT_EQ(e.prove(), 0) << u;
    std::vector<AigList> t;
    EXPECT_EQ(e.get_counterexample_trace(&t), -1);
    EXPECT_EQ(t.size(), e.real_length + static_cast<uint64_t>(std::stoi(u))) << u;
    EXPECT_EQ(e.num_refinements, e.lengths.size());
    // The free latch is never needed; outside the property's cone it has
    // no transition in the refinement, and no value after the first step.
    const AigLit free_latch = l.model->statevars()[3];
    EXPECT_EQ(e.refinement_vars.back().count(free_latch), 0u) << u;
    ASSERT_EQ(e.bmc_trans_lits.size(), 4u) << u;
    EXPECT_EQ(e.bmc_trans_lits[3], satLit_Undef) << u;
    EXPECT_NE(e.bmc_trans_lits[0], satLit_Undef) << u;
    for (size_t i = 1; i < t.size(); ++i)
      for (AigLit x : t[i]) EXPECT_NE(aig_regular(x), free_latch) << u << " step " << i;
  }
  for (const OptList &o : std::vector<OptList>{{}, {{"-u", "0"}}, {{"-z", "0"}}, {{"-aic3-ref-bmc-maxiter", "0"}}}) {
    Loaded l = load(kCounterAndNoise);
    Answer a = prove_record(l.rec.get(), [&] {
      OptList x = o;
      x.push_back({"-a", "aic3"});
      return x;
    }());
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.why, "");
  }
}

TEST(Aic3Engine, StatisticsInOrder)
{
  Loaded l = load(kCounterAndNoise);
  AbsIC3 e(options({}), l.model.get(), 0);
  std::vector<std::pair<std::string, std::string>> before = e.get_stats();
  ASSERT_GE(before.size(), 7u);
  EXPECT_EQ(before[before.size() - 4].second, "0");
  ASSERT_EQ(e.prove(), 0);
  std::vector<std::pair<std::string, std::string>> s = e.get_stats();
  ASSERT_GE(s.size(), 7u);
  std::vector<std::string> tail;
  for (size_t i = s.size() - 7; i < s.size(); ++i) tail.push_back(s[i].first);
  EXPECT_EQ(tail, (std::vector<std::string>{"num_refinements", "refinement_time", "min_refinement_vars",
                                            "max_refinement_vars", "avg_refinement_vars", "prove_time",
                                            "memory_used_mb"}));
  EXPECT_EQ(s[s.size() - 7].second, std::to_string(e.num_refinements));
  EXPECT_EQ(s[s.size() - 5].second, std::to_string(e.refinement_vars.front().size()));
  EXPECT_EQ(s[s.size() - 4].second, std::to_string(e.refinement_vars.back().size()));
}

namespace {

void check_safety_records(unsigned seed, int rounds, const std::vector<OptList> &settings)
{
  std::mt19937 rng(seed);
  int safe = 0, unsafe = 0;
  // At least rounds records, more until both answers occurred.
  for (int round = 0; round < 4 * rounds && (round < rounds || safe < 2 || unsafe < 2); round++) {
    const unsigned L = 3 + static_cast<unsigned>(round % 7);
    RandomRecord rr = random_record(rng, 2, L, 6 + L, round % 3 == 0, 0, 0);
    ASSERT_TRUE(rr.rec) << rr.text;
    const bool violated = Explicit(rr.rec.get()).bad_reachable();
    (violated ? unsafe : safe)++;
    for (const OptList &o : settings) {
      OptList oo = o;
      oo.push_back({"-a", "aic3"});
      std::string name;
      for (const auto &p : oo) name += p.first + " " + p.second + " ";
      Answer a = prove_record(rr.rec.get(), oo);
      EXPECT_EQ(a.result, violated ? 1 : 0) << name << "\n" << rr.text;
      EXPECT_EQ(a.why, "") << name << "\n" << rr.text;
    }
  }
  EXPECT_GT(safe, 1);
  EXPECT_GT(unsafe, 1);
}

}  // namespace

TEST(Aic3Random, SafetyAgainstExplicitReachability)
{
  check_safety_records(106, kSanitized ? 6 : 20,
                       {{}, {{"-z", "0"}}, {{"-aic3-ref-bmc-maxiter", "0"}}, {{"-z", "0"}, {"-u", "0"}}, {{"-u", "1"}}});
}

// With the threshold at 0 every frame keeps the property solver of the one
// before, across the refinements of the abstraction.
TEST(Aic3Random, KeptPropertySolverAgainstExplicitReachability)
{
  struct Restore {
    uint64_t before = pelkor::set_ic3_keep_prop_conflicts(0);
    ~Restore() { pelkor::set_ic3_keep_prop_conflicts(before); }
  } restore;
  check_safety_records(1061, kSanitized ? 4 : 14, {{}, {{"-z", "0"}}, {{"-u", "1"}}});
}

TEST(Aic3Hwmcc, VerdictsWithWitnesses)
{
  std::vector<OptList> settings = {{{"-a", "aic3"}}};
  if (std::getenv("QORVY_SWEEP") != nullptr) settings.push_back({{"-a", "aic3"}, {"-z", "0"}});
  for (const OptList &o : settings) {
    const int n = hwmcc_verdicts(o);
    if (n < 0) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
    if (!kSanitized) {
      EXPECT_GT(n, 0);
    }
  }
}

TEST(KInductionHwmcc, VerdictsWithTraces)
{
  const int n = hwmcc_verdicts({{"-a", "ind"}}, true);
  if (n < 0) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
  if (!kSanitized) {
    EXPECT_GT(n, 0);
  }
}

TEST(Aic3Random, LivenessAgainstFairCycles)
{
  std::mt19937 rng(1106);
  int live = 0, lasso = 0;
  const int rounds = kSanitized ? 4 : 14;
  for (int round = 0; round < 4 * rounds && (round < rounds || live == 0 || lasso == 0); round++) {
    const unsigned L = 2 + static_cast<unsigned>(round % 3);
    RandomRecord rr = random_record(rng, 1, L, 4 + L, round % 4 == 0, 1 + round % 2, round % 3 == 0 ? 1 : 0);
    ASSERT_TRUE(rr.rec) << rr.text;
    const bool cycle = Explicit(rr.rec.get()).fair_cycle();
    (cycle ? lasso : live)++;
    for (const OptList &o : std::vector<OptList>{{{"-a", "aic3"}}, {{"-a", "aic3"}, {"-z", "0"}}}) {
      Answer a = prove_record(rr.rec.get(), o);
      EXPECT_EQ(a.result, cycle ? 1 : 0) << o.size() << "\n" << rr.text;
      if (a.result == 1) {
        EXPECT_EQ(a.why, "") << rr.text;
      }
    }
  }
  EXPECT_GT(live, 0);
  EXPECT_GT(lasso, 0);
}
