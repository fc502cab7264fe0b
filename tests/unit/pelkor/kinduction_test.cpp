// k-induction: the behaviours of the engine on small records of our own,
// and random records against explicit-state reachability, with every
// trace replayed on the record.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "engine_test_util.h"
#include "pelkor/kinduction.h"
#include "pelkor/model.h"
#include "pelkor/prover.h"

using namespace engine_test;

namespace {

// bad is the constant false: the property holds in every state.
const char *kNeverBad = "aag 1 0 1 0 0 1\n2 2\n0\n";
// A latch that toggles; justice on it (holds: it is true infinitely often).
const char *kToggleJustice = "aag 1 0 1 0 0 0 0 1 0\n2 3\n1\n2\n";

struct IndRun {
  std::unique_ptr<Model> model = std::make_unique<Model>();
  std::unique_ptr<KInduction> engine;
  int32_t result = -1;
  std::string out;
};

IndRun run(const char *text, const OptList &o, size_t prop = 0)
{
  IndRun r;
  pelkor_test::Record rec = pelkor_test::read_text(text);
  EXPECT_TRUE(rec);
  EXPECT_TRUE(r.model->init_from_aiger(rec.get()));
  r.engine = std::make_unique<KInduction>(options(o), r.model.get(), prop);
  r.out = run_captured([&] { r.result = r.engine->prove(); });
  return r;
}

std::string stat(KInduction &e, const std::string &name)
{
  for (const auto &p : e.get_stats())
    if (p.first == name) return p.second;
  return "(none)";
}

}  // namespace

TEST(KInduction, TableOfCases)
{
  {
    IndRun r = run(kNeverBad, {});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.engine->depth, 0);
    std::vector<AigList> t;
    EXPECT_EQ(r.engine->get_counterexample_trace(&t), -2);
    std::vector<AigList> inv{{1}};
    EXPECT_FALSE(r.engine->get_final_invariant(&inv));
    EXPECT_EQ(inv.size(), 1u);
  }
  {
    IndRun r = run(kStuckOne, {});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.engine->depth, 0);
    std::vector<AigList> t;
    EXPECT_EQ(r.engine->get_counterexample_trace(&t), -1);
    EXPECT_EQ(t.size(), 1u);
  }
  for (const char *unroll : {"0", "1"}) {
    IndRun r = run(kCounter, {{"-U", unroll}});
    EXPECT_EQ(r.result, 0) << unroll;
    EXPECT_EQ(r.engine->depth, 7);
    std::vector<AigList> t;
    EXPECT_EQ(r.engine->get_counterexample_trace(&t), -1);
    EXPECT_EQ(t.size(), 8u);
  }
  {
    // The stuck latch needs one step: 1 -> 1 is excluded by P in frame 0.
    IndRun r = run(kStuck, {});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.engine->depth, 1);
  }
  {
    IndRun r = run(kCounter, {{"-k", "3"}, {"-v", "1"}});
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.engine->depth, 3);
    EXPECT_EQ(r.out, "checking bound 0\nchecking bound 1\nchecking bound 2\nchecking bound 3\n");
    EXPECT_EQ(stat(*r.engine, "reached_depth"), "3.000");
    // Through the handle: no witness after an undecided answer either.
    pelkor_test::Record rec = pelkor_test::read_text(kCounter);
    Answer a = prove_record(rec.get(), {{"-a", "ind"}, {"-k", "3"}});
    EXPECT_EQ(a.result, 2);
    EXPECT_TRUE(a.witness.empty());
  }
  {
    IndRun r = run(kToggleJustice, {{"-v", "1"}});
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(stat(*r.engine, "num_simple_path_constraints"), "0.000");
    EXPECT_EQ(stat(*r.engine, "prove_time"), "0.000");
    std::vector<AigList> t;
    EXPECT_EQ(r.engine->get_counterexample_trace(&t), -2);
  }
}

TEST(KInduction, SimplePathConstraintsAndStatistics)
{
  // Latch a keeps its value, c' = a & i, bad = a & c, both from 0: only 00
  // is reachable, but the unreachable 10 loops on itself before stepping
  // into the bad 11, so the step holds only on simple paths (depth 2).
  const char *loop = "aag 5 1 2 0 2 1\n2\n4 4\n6 8\n10\n8 4 2\n10 4 6\n";
  IndRun r = run(loop, {});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.engine->depth, 2);
  EXPECT_NE(stat(*r.engine, "num_simple_path_constraints"), "0.000");
  std::vector<std::string> names;
  for (const auto &p : r.engine->get_stats()) names.push_back(p.first);
  EXPECT_EQ(names, (std::vector<std::string>{"reached_depth", "num_simple_path_constraints", "clausify_time",
                                             "base_time", "step_time", "preprocess_time", "prove_time",
                                             "memory_used_mb"}));
  IndRun q = run(loop, {{"-P", "0"}});
  EXPECT_EQ(q.result, 1);
  names.clear();
  for (const auto &p : q.engine->get_stats()) names.push_back(p.first);
  EXPECT_EQ(std::count(names.begin(), names.end(), "preprocess_time"), 0);
}

TEST(KInduction, RandomRecordsAgainstExplicitReachability)
{
  const std::vector<OptList> settings = {{}, {{"-U", "0"}}, {{"-P", "0"}}, {{"-c", "1"}}};
  std::mt19937 rng(112);
  int safe = 0, unsafe = 0, proved = 0;
  const int rounds = kSanitized ? 8 : 30;
  // At least rounds records, more until both answers occurred.
  for (int round = 0; round < 4 * rounds && (round < rounds || safe < 2 || unsafe < 2 || proved == 0); round++) {
    const unsigned L = 2 + static_cast<unsigned>(round % 6);
    RandomRecord rr = random_record(rng, 2, L, 5 + L, round % 3 == 0, 0, 0);
    ASSERT_TRUE(rr.rec) << rr.text;
    const bool violated = Explicit(rr.rec.get()).bad_reachable();
    (violated ? unsafe : safe)++;
    for (const OptList &o : settings) {
      OptList oo = o;
      oo.push_back({"-a", "ind"});
      // Simple paths bound the depth by the number of states.
      Answer a = prove_record(rr.rec.get(), oo);
      EXPECT_EQ(a.result, violated ? 1 : 0) << rr.text;
      EXPECT_EQ(a.why, violated ? "" : "no invariant") << (o.empty() ? "" : o[0].first) << "\n" << rr.text;
      if (!violated && a.result == 0) proved++;
    }
  }
  EXPECT_GT(safe, 1);
  EXPECT_GT(unsafe, 1);
  EXPECT_GT(proved, 0);
}
TEST(KInduction, ConstraintOverInputsIsNotJudgedWithThePreviousInputs)
{
  // Latch l6 follows !i; bad l6 & i; constraint !(l6 & !i): violated at the
  // second step (i=0, then i=1). With the next state's constraint read under
  // the current input the base case missed it and the step case "proved" it.
  pelkor_test::Record r = pelkor_test::read_text(
      "aag 11 1 2 0 8 1 1\n2\n4 19 0\n6 3 0\n22\n21\n8 2 2\n10 5 7\n12 6 9\n14 11 8\n16 12 9\n18 9 2\n"
      "20 16 6\n22 6 2\n");
  ASSERT_TRUE(r);
  ASSERT_TRUE(Explicit(r.get()).bad_reachable());
  for (const char *alg : {"ind", "bmc", "ic3", "aic3"}) {
    Answer a = prove_record(r.get(), {{"-a", alg}});
    EXPECT_EQ(a.result, 1) << alg;
  }
}
