// The prove pipeline: ternary simulation, sequential simplification,
// temporal decomposition, trace lifting and live-constraint extraction, on
// fixtures with known outcomes and on random records whose verdicts are
// compared with an explicit search and across the preprocessing options,
// every counterexample replayed on the AIGER record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pelkor/bmc.h"
#include "pelkor/liveextract.h"
#include "pelkor/pelkor.h"
#include "pelkor/proverstate.h"
#include "pelkor/seqsimpl.h"
#include "pelkor_test_util.h"
#include "support/aiger_check.h"
#include "support/hwmcc_files.h"
#include "support/pelkor_driver.h"

using namespace pelkor;

namespace {

typedef std::vector<std::pair<std::string, std::string>> OptList;

struct Proof {
  int result = -1;
  bool replays = false;
  std::string why;
  std::string out;  // standard output of the proof and the witness
  std::vector<int32_t> witness;
};

Proof prove(aiger *r, uint32_t prop, const OptList &opts, bool capture = false)
{
  Proof p;
  pelkor_handle *h = pelkor_new();
  pelkor_setopt(h, "-a", "bmc");
  for (const auto &o : opts) EXPECT_EQ(pelkor_setopt(h, o.first.c_str(), o.second.c_str()), 0) << o.first;
  EXPECT_EQ(pelkor_init(h, r), 0);
  if (capture) testing::internal::CaptureStdout();
  p.result = pelkor_prove(h, prop);
  int32_t *w = pelkor_witness(h);
  if (capture) p.out = testing::internal::GetCapturedStdout();
  if (p.result == 1) p.replays = qorvy_test::replay_witness(r, prop, w, &p.why);
  if (w != nullptr) {
    qorvy_test::AigerTrace t;
    std::string why;
    if (qorvy_test::parse_witness(w, qorvy_test::aiger_prop_is_justice(r, prop), &t, &why)) {
      if (t.loop >= 0) p.witness.push_back(t.loop);
      for (auto &s : t.steps) {
        for (unsigned l : s) p.witness.push_back(static_cast<int32_t>(l));
        p.witness.push_back(0);
      }
    }
  }
  pelkor_free(w);
  pelkor_delete(h);
  return p;
}

bool has_line(const std::string &out, const std::string &line)
{
  std::istringstream in(out);
  std::string l;
  while (std::getline(in, l))
    if (l == line) return true;
  return false;
}

std::unique_ptr<Model> load(const char *text)
{
  pelkor_test::Record r = pelkor_test::read_text(text);
  EXPECT_TRUE(r) << text;
  std::unique_ptr<Model> m(new Model());
  if (r) {
    EXPECT_TRUE(m->init_from_aiger(r.get()));
  }
  return m;
}

// An 8-bit counter from 0 (period 256); bad never.
std::string counter8()
{
  // Latches 1..8 (lits 2..16), carry chain gates from 18 on.
  std::string latches, gates;
  unsigned next_gate = 9;
  unsigned carry = 1;  // true
  for (unsigned b = 0; b < 8; b++) {
    const unsigned x = 2 * (b + 1);
    // sum = x xor carry; new carry = x and carry
    const unsigned a1 = 2 * next_gate++, a2 = 2 * next_gate++, sum = 2 * next_gate++;
    gates += std::to_string(a1) + " " + std::to_string(x) + " " + std::to_string(carry ^ 1) + "\n";
    gates += std::to_string(a2) + " " + std::to_string(x ^ 1) + " " + std::to_string(carry) + "\n";
    gates += std::to_string(sum) + " " + std::to_string(a1 ^ 1) + " " + std::to_string(a2 ^ 1) + "\n";
    latches += std::to_string(x) + " " + std::to_string(sum ^ 1) + "\n";
    const unsigned c = 2 * next_gate++;
    gates += std::to_string(c) + " " + std::to_string(x) + " " + std::to_string(carry) + "\n";
    carry = c;
  }
  const unsigned M = next_gate - 1;
  return "aag " + std::to_string(M) + " 0 8 0 " + std::to_string(M - 8) + " 1\n" + latches + "0\n" + gates;
}

}  // namespace

TEST(TSim, EndsAndFindings)
{
  {
    // Constant initial values and constant nexts: 1 from 0, 0 from 0.
    auto m = load("aag 2 0 2 0 0 1\n2 1\n4 0\n2\n");
    TSim t(m.get(), 1);
    testing::internal::CaptureStdout();
    t.simulate(200);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "tsim: performed 3 steps\ntsim: found cycle from 1\n");
    EXPECT_EQ(t.is_const(m->statevars()[0]), 0u);  // 0 then 1
    EXPECT_EQ(t.is_const(m->statevars()[1]), m->aig_manager->aig_false());
    EXPECT_TRUE(t.is_concrete(m->statevars()[0]));
    EXPECT_EQ(t.is_const(m->inputs().empty() ? m->aig_manager->aig_var(7) : m->inputs()[0]), 0u);
  }
  {
    // Uninitialised latches fed by an input: all unknown after one step.
    auto m = load("aag 3 1 2 0 0 1\n2\n4 2 4\n6 4 6\n6\n");
    TSim t(m.get(), 1);
    testing::internal::CaptureStdout();
    t.simulate(200);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tsim: reached all X state\ntsim: performed 2 steps\n");
    for (AigLit x : m->statevars()) EXPECT_FALSE(t.is_concrete(x));
  }
  {
    auto m = load("aag 1 1 0 0 0 1\n2\n2\n");
    TSim t(m.get(), 1);
    testing::internal::CaptureStdout();
    t.simulate(200);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tsim: reached all X state\ntsim: performed 2 steps\n");
    EXPECT_EQ(t.states.size(), 2u);
  }
  {
    // A toggle of period 2 and its copy one step behind: concrete, not
    // constant, cycle from 0; equal bit vectors for the toggle and its twin.
    auto m = load("aag 2 0 2 0 0 1\n2 3\n4 5\n2\n");
    TSim t(m.get(), 0);
    t.simulate(200);
    EXPECT_EQ(t.get_cycle_start(), 0);
    EXPECT_EQ(t.is_const(m->statevars()[0]), 0u);
    EXPECT_TRUE(t.is_concrete(m->statevars()[0]));
    std::vector<std::vector<bool>> bits;
    t.extract_concrete_states(&bits);
    ASSERT_EQ(bits.size(), 2u);
    EXPECT_EQ(bits[0], (std::vector<bool>{false, true, false}));
    EXPECT_EQ(bits[0], bits[1]);
  }
}

TEST(TSim, WideningOfLongPeriods)
{
  pelkor_test::Record r = pelkor_test::read_text(counter8());
  ASSERT_TRUE(r);
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  TSim plain(&m, 0);
  plain.simulate(0);
  EXPECT_EQ(plain.get_cycle_start(), 0);
  EXPECT_EQ(plain.states.size(), 257u);
  TSim widened(&m, 0);
  widened.simulate(200);
  EXPECT_EQ(widened.get_cycle_start(), -1);
  EXPECT_LT(widened.states.size(), 257u);
  EXPECT_GE(widened.states.size(), 211u);
  // The top bit never changes before the widening; it is not constant.
  for (AigLit x : m.statevars()) EXPECT_EQ(widened.is_const(x), 0u);
  // A run stopped by its size bound claims nothing: the top bit, 0 in
  // every state seen so far, is not reported constant.
  TSim bounded(&m, 0);
  bounded.max_entries = 8 * 100;
  bounded.simulate(0);
  EXPECT_EQ(bounded.get_cycle_start(), -1);
  for (AigLit x : m.statevars()) {
    EXPECT_EQ(bounded.is_const(x), 0u);
    EXPECT_FALSE(bounded.is_concrete(x));
  }
}

TEST(SeqSimpl, DecompositionDepths)
{
  struct Case {
    int td, td_min, cycle, depth;
  } cases[] = {{5, 0, 3, 3}, {5, 0, 9, 5}, {5, 7, 3, 7}, {0, 0, 3, -1}, {0, 4, -1, 4}, {5, 0, -1, -1}, {0, 0, -1, -1}};
  for (const Case &c : cases) {
    Options o;
    o.simpl_td = c.td;
    o.simpl_td_min = c.td_min;
    Model m;
    SeqSimpl s(o, &m);
    EXPECT_EQ(s.compute_td_depth(c.cycle), c.depth) << c.td << " " << c.td_min << " " << c.cycle;
  }
}

TEST(SeqSimpl, StructuralMerging)
{
  struct Case {
    const char *text;
    int merged;          // latch count in the printed line, 0 for none
    size_t latches_after;  // after the next cone pass
  } cases[] = {
      // Two latches from 0 with the same next-state literal (an input).
      {"aag 3 1 2 0 0 1\n2\n4 2\n6 2\n7\n", 1, 1},
      // From 0 and 1 with complemented nexts: the second is the first's complement.
      {"aag 3 1 2 0 0 1\n2\n4 2 0\n6 3 1\n6\n", 1, 1},
      // Uninitialised latches are never merged.
      {"aag 3 1 2 0 0 1\n2\n4 2 4\n6 2 6\n7\n", 0, 2},
      // A latch that is 0 from 0 forever.
      {"aag 3 1 1 0 1 1\n2\n4 0\n6\n6 2 5\n", 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    auto m = load(c.text);
    Options o;
    o.verb = 1;
    SeqSimpl s(o, m.get());
    Model out;
    testing::internal::CaptureStdout();
    bool merged = s.merge_equivalent_latches(m.get(), &out);
    std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(merged, c.merged > 0);
    if (c.merged > 0) {
      EXPECT_EQ(text, "seqsimpl: found " + std::to_string(c.merged) + " latch equivalences\n");
      Coi coi(&out);
      EXPECT_EQ(coi.simplify({})->statevars().size(), c.latches_after);
    }
  }
}

TEST(SeqSimpl, SimplifyMessagesAndPlainCopy)
{
  // Latch 4 is constant 0 (from 0, next = itself and the input); latches
  // 6 and 8 are equal toggles; latch 10 follows the input and lies outside
  // the cone; bad = (6 and not 8) or 4, never.
  const char *fixture = "aag 9 1 4 0 3 1\n2\n4 14\n6 7\n8 9\n10 2\n19\n14 4 2\n16 6 9\n18 17 5\n";
  pelkor_test::Record r = pelkor_test::read_text(fixture);
  ASSERT_TRUE(r);
  Proof p = prove(r.get(), 0, {{"-p", "1"}, {"-v", "1"}, {"-k", "6"}}, true);
  EXPECT_EQ(p.result, 2);
  EXPECT_TRUE(has_line(p.out, "tsim: found 1 constants and 1 latch equivalences")) << p.out;
  // The toggles merge, so the property folds to a constant: nothing is left.
  EXPECT_TRUE(has_line(p.out, "seqsimpl: (4, 1) -> (0, 0)")) << p.out;
  EXPECT_TRUE(has_line(p.out, "tsim: performed 4 steps")) << p.out;
  EXPECT_TRUE(has_line(p.out, "tsim: found cycle from 1")) << p.out;

  // Nothing found: a plain copy, nothing printed by simplification, even
  // for a latch outside every cone.
  auto m = load("aag 3 1 2 0 0 1\n2\n4 2 4\n6 2 6\n4\n");
  Options o;
  o.verb = 1;
  SeqSimpl s(o, m.get());
  testing::internal::CaptureStdout();
  Model *out = s.simplify();
  std::string txt = testing::internal::GetCapturedStdout();
  EXPECT_EQ(txt, "tsim: reached all X state\ntsim: performed 2 steps\n");
  EXPECT_FALSE(s.simplified);
  EXPECT_EQ(out->statevars().size(), 2u);
  EXPECT_EQ(out->inputs().size(), 1u);
  EXPECT_EQ(s.get_td_depth(), -1);
}

TEST(SeqSimpl, TemporalDecomposition)
{
  // Two inputs and one uninitialised latch: depth 1 adds the latch's
  // initial value and the inputs of frames 0 and 1.
  auto m = load("aag 4 2 1 0 1 1\n2\n4\n6 8 6\n9\n8 2 4\n");
  Options o;
  o.simpl_td_min = 1;
  SeqSimpl s(o, m.get());
  Model work;
  AigSubst none;
  copy_with_subst(m.get(), &work, none, nullptr, nullptr, nullptr);
  const int32_t base = work.next_var_index;
  ASSERT_TRUE(s.do_temporal_decomposition(work, 1));
  EXPECT_EQ(work.inputs().size(), 7u);
  EXPECT_EQ(s.td_vars.size(), 5u);
  EXPECT_EQ(s.td_vars.at(base), (std::pair<int32_t, int32_t>{3, 0}));
  EXPECT_EQ(s.td_vars.at(base + 1), (std::pair<int32_t, int32_t>{1, 0}));
  EXPECT_EQ(s.td_vars.at(base + 2), (std::pair<int32_t, int32_t>{2, 0}));
  EXPECT_EQ(s.td_vars.at(base + 3), (std::pair<int32_t, int32_t>{1, 1}));
  EXPECT_EQ(s.td_vars.at(base + 4), (std::pair<int32_t, int32_t>{2, 1}));
  // The factor check: strictly fewer latches at 100, equal ones too at 101.
  Model one, none_m;
  one.add_aiger_latch(one.aig_manager->aig_var(1), one.aig_manager->aig_false(), one.aig_manager->aig_true());
  EXPECT_FALSE(s.check_td_factor(one, one));
  EXPECT_TRUE(s.check_td_factor(one, none_m));
  EXPECT_FALSE(s.check_td_factor(none_m, none_m));
  s.opts.simpl_td_factor = 101;
  EXPECT_TRUE(s.check_td_factor(one, one));
}

TEST(SeqSimpl, PrefixCheckAndLifting)
{
  // Latch a = 1, 0, 0, ...; b = a one step late; c1..cn shift the input.
  // bad = cn or (a and b). After 2 steps a and b are 0 for ever.
  auto fixture = [](int n) {
    std::string t = "aag " + std::to_string(5 + n) + " 1 " + std::to_string(2 + n) + " 0 2 1\n2\n4 0 1\n6 4\n";
    for (int i = 0; i < n; i++) t += std::to_string(8 + 2 * i) + " " + std::to_string(i == 0 ? 2 : 6 + 2 * i) + "\n";
    const int g = 8 + 2 * n;  // gates g = a and b, g + 2 = not cn and not g
    t += std::to_string(g + 3) + "\n";
    t += std::to_string(g) + " 4 6\n";
    t += std::to_string(g + 2) + " " + std::to_string(6 + 2 * n + 1) + " " + std::to_string(g + 1) + "\n";
    return t;
  };
  // Depth 2: inside the prefix, so the early bmc of depth 2 answers.
  {
    pelkor_test::Record r = pelkor_test::read_text(fixture(2));
    ASSERT_TRUE(r);
    pelkor_handle *h = pelkor_new();
    pelkor_setopt(h, "-a", "bmc");
    pelkor_setopt(h, "-d", "2");
    pelkor_setopt(h, "-v", "1");
    ASSERT_EQ(pelkor_init(h, r.get()), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(pelkor_prove(h, 0), 1);
    int32_t *w = pelkor_witness(h);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(has_line(out, "tdecomp: unrolling 2 cycles")) << out;
    std::string why;
    EXPECT_TRUE(qorvy_test::replay_witness(r.get(), 0, w, &why)) << why;
    pelkor_free(w);
    const BMC *early = dynamic_cast<const BMC *>(h->state.prover.get());
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->max_depth, 2);
    char **st = pelkor_stats(h);
    ASSERT_NE(st, nullptr);
    EXPECT_STREQ(st[0], "reached_depth");
    EXPECT_STREQ(st[1], "3.000");
    for (size_t i = 0; st[i] != nullptr; i++) pelkor_free(st[i]);
    pelkor_free(st);
    pelkor_delete(h);
  }
  // Depth 4: past the prefix; the decomposition is kept and the lifted
  // trace gets the 2 skipped steps back in front.
  {
    pelkor_test::Record r = pelkor_test::read_text(fixture(4));
    ASSERT_TRUE(r);
    Proof p = prove(r.get(), 0, {{"-d", "2"}, {"-v", "1"}}, true);
    ASSERT_EQ(p.result, 1) << p.out;
    EXPECT_TRUE(p.replays) << p.why << "\n" << p.out;
    EXPECT_TRUE(has_line(p.out, "tdecomp: unrolling 2 cycles")) << p.out;
    EXPECT_TRUE(has_line(p.out, "tdecomp: (6, 4) -> (4, 3)")) << p.out;
    EXPECT_TRUE(has_line(p.out, "tdecomp: completing cex trace with 2 initial steps")) << p.out;
    EXPECT_TRUE(has_line(p.out, "seqsimpl: completing cex trace with simulation")) << p.out;
    EXPECT_EQ(std::count(p.witness.begin(), p.witness.end(), 0), 5);
  }
  // Bad needs 6 steps and nothing changes after the prefix: the
  // decomposition of 3 is reverted.
  {
    const char *deep = "aag 7 1 6 0 0 1\n2\n4 2\n6 4\n8 6\n10 8\n12 10\n14 12\n14\n";
    pelkor_test::Record r = pelkor_test::read_text(deep);
    Proof q = prove(r.get(), 0, {{"-d", "3"}, {"-v", "1"}}, true);
    EXPECT_EQ(q.result, 1);
    EXPECT_TRUE(q.replays) << q.why;
    EXPECT_TRUE(has_line(q.out, "tdecomp: unrolling 3 cycles")) << q.out;
    EXPECT_TRUE(has_line(q.out, "tdecomp: no improvement found, reverting original model")) << q.out;
    EXPECT_FALSE(has_line(q.out, "tdecomp: completing cex trace with 3 initial steps")) << q.out;
  }
}

TEST(Lifting, DefaultAndPlainTraces)
{
  // Two inputs, one latch (from 0) set by input 2; bad = latch and input 4.
  const char *text = "aag 4 2 1 0 1 1\n2\n4\n6 2\n8\n8 6 4\n";
  pelkor_test::Record r = pelkor_test::read_text(text);
  Proof full = prove(r.get(), 0, {});
  ASSERT_EQ(full.result, 1);
  EXPECT_TRUE(full.replays) << full.why;
  // Every step lists every input, then every latch.
  ASSERT_FALSE(full.witness.empty());
  size_t k = 0;
  int steps = 0;
  while (k < full.witness.size()) {
    std::vector<int32_t> step;
    while (full.witness[k] != 0) step.push_back(full.witness[k++]);
    k++;
    ASSERT_EQ(step.size(), 3u);
    EXPECT_EQ(step[0] >> 1, 1);
    EXPECT_EQ(step[1] >> 1, 2);
    EXPECT_EQ(step[2] >> 1, 3);
    steps++;
  }
  EXPECT_EQ(steps, 2);
  // With "-f" 0 and no simplification the engine's trace passes unchanged.
  Proof plain = prove(r.get(), 0, {{"-f", "0"}});
  ASSERT_EQ(plain.result, 1);
  EXPECT_TRUE(plain.replays) << plain.why;
  pelkor_handle *h = pelkor_new();
  pelkor_setopt(h, "-a", "bmc");
  pelkor_setopt(h, "-f", "0");
  ASSERT_EQ(pelkor_init(h, r.get()), 0);
  ASSERT_EQ(pelkor_prove(h, 0), 1);
  EXPECT_EQ(h->state.simplifier, nullptr);
  std::vector<AigList> engine;
  ASSERT_EQ(h->state.prover->get_counterexample_trace(&engine), -1);
  int32_t *w = pelkor_witness(h);
  std::vector<int32_t> direct;
  for (const AigList &s : engine) {
    for (AigLit l : s) direct.push_back(2 * aig_var_index(l) + (aig_sign(l) ? 1 : 0));
    if (s.empty()) direct.push_back(1);
    direct.push_back(0);
  }
  direct.push_back(0);
  for (size_t i = 0; i < direct.size(); i++) EXPECT_EQ(w[i], direct[i]) << i;
  pelkor_free(w);
  pelkor_delete(h);
}

TEST(LiveExtract, MonotonicSignalsAndTheExtendedModel)
{
  // Latch 4 is sticky (next = 4 or input 2), latch 6 toggles; justice on 6:
  // 4 is monotonic and free whenever the event occurs.
  pelkor_test::Record r = pelkor_test::read_text("aag 4 1 2 0 1 0 0 1 0\n2\n4 9\n6 7\n1\n6\n8 5 3\n");
  ASSERT_TRUE(r);
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  const size_t inputs = m.inputs().size(), latches = m.statevars().size();
  const AigLit before = m.properties()[0].lit;
  Options o;
  o.verb = 1;
  o.simpl_live_extract = 1;
  LiveConstraintExtractor ex(o, &m);
  testing::internal::CaptureStdout();
  AigLit c = ex.extract_stabilizing_constraint(0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(has_line(out, "liveextract: searching for stabilizing constraints for property 0")) << out;
  EXPECT_TRUE(has_line(out, "liveextract: found 1 monotonic and 0 constant signals")) << out;
  EXPECT_TRUE(has_line(out, "liveextract: added 1 stabilizing constraints (1 monotonic, 0 constant)")) << out;
  EXPECT_NE(c, m.aig_manager->aig_true());
  ex.add_stabilizing_constraint(0, c);
  EXPECT_EQ(m.inputs().size(), inputs + 1);
  EXPECT_EQ(m.statevars().size(), latches + 2);
  EXPECT_NE(m.properties()[0].lit, before);

  // A latch whose next state is true cannot fall: monotonic in the first
  // pass, then stuck at 1 in the stable region; the conjunct is the latch.
  pelkor_test::Record r1 = pelkor_test::read_text("aag 2 0 2 0 0 0 0 1 0\n2 1\n4 5\n1\n4\n");
  Model m1;
  ASSERT_TRUE(m1.init_from_aiger(r1.get()));
  LiveConstraintExtractor ex1(o, &m1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ex1.extract_stabilizing_constraint(0), m1.statevars()[0]);
  out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(has_line(out, "liveextract: iter 1, candidates: 1, monotonic: 0, constant: 1")) << out;

  // Justice on "2 and 4": latch 2 is 1 whenever the event occurs, so it
  // is a constant signal of the stable region rather than a monotonic one.
  pelkor_test::Record r3 = pelkor_test::read_text("aag 3 0 2 0 1 0 0 1 0\n2 1\n4 5\n1\n6\n6 2 4\n");
  Model m3;
  ASSERT_TRUE(m3.init_from_aiger(r3.get()));
  LiveConstraintExtractor ex3(o, &m3);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ex3.extract_stabilizing_constraint(0), m3.statevars()[0]);
  out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(has_line(out, "liveextract: found 0 monotonic and 1 constant signals")) << out;

  // Without monotonic signals nothing changes.
  const char *toggles = "aag 2 0 2 0 0 0 0 1 0\n2 3\n4 5\n1\n2\n";
  pelkor_test::Record r2 = pelkor_test::read_text(toggles);
  Model m2;
  ASSERT_TRUE(m2.init_from_aiger(r2.get()));
  const AigLit p2 = m2.properties()[0].lit;
  LiveConstraintExtractor ex2(o, &m2);
  testing::internal::CaptureStdout();
  ex2(0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(has_line(out, "liveextract: found 0 monotonic and 0 constant signals")) << out;
  EXPECT_TRUE(has_line(out, "liveextract: added 0 stabilizing constraints (0 monotonic, 0 constant)")) << out;
  EXPECT_EQ(m2.statevars().size(), 2u);
  EXPECT_EQ(m2.properties()[0].lit, p2);
}

TEST(LiveExtract, ThroughThePipeline)
{
  const char *text = "aag 3 0 2 0 1 0 0 1 0\n2 1\n4 5\n1\n6\n6 2 4\n";
  pelkor_test::Record r = pelkor_test::read_text(text);
  // Never for safety properties.
  pelkor_test::Record safe = pelkor_test::read_text("aag 1 0 1 0 0 1\n2 1\n2\n");
  Proof s = prove(safe.get(), 0, {{"-e", "1"}, {"-v", "1"}}, true);
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.out.find("liveextract:"), std::string::npos);
  // The handle's own model is extended when nothing simplified; a second
  // proof on the same handle gives the same verdict.
  pelkor_handle *h = pelkor_new();
  pelkor_setopt(h, "-a", "bmc");
  pelkor_setopt(h, "-e", "1");
  ASSERT_EQ(pelkor_init(h, r.get()), 0);
  const size_t latches = h->state.model->statevars().size();
  for (int round = 0; round < 2; round++) {
    EXPECT_EQ(pelkor_prove(h, 0), 1);
    int32_t *w = pelkor_witness(h);
    std::string why;
    EXPECT_TRUE(qorvy_test::replay_witness(r.get(), 0, w, &why)) << why;
    pelkor_free(w);
  }
  EXPECT_EQ(h->state.model->statevars().size(), latches + 4);
  pelkor_delete(h);
}

// Random records against an explicit search, and across the options of
// the pipeline: the same verdict everywhere, every trace replayed.
TEST(PipelineRandom, VerdictsAgreeAndTracesReplay)
{
  std::mt19937 rng(1552);
  const unsigned I = 2, L = 3, A = 10;
  int violated = 0, holds = 0;
  for (int round = 0; round < 24; round++) {
    SCOPED_TRACE(round);
    const bool live = round % 2 == 1;
    const bool with_constraint = round % 3 == 0;
    auto draw = [&](unsigned below) { return static_cast<unsigned>(rng() % below); };
    std::vector<std::string> latch_lines;
    std::vector<std::string> gates;
    for (unsigned g = 0; g < A; g++) {
      const unsigned v = I + L + g + 1;
      const unsigned in0 = 2 + draw(2 * (v - 1));
      const unsigned in1 = 2 + draw(2 * (v - 1));
      gates.push_back(std::to_string(2 * v) + " " + std::to_string(in0) + " " + std::to_string(in1) + "\n");
    }
    std::vector<unsigned> nexts;
    for (unsigned l = 0; l < L; l++) {
      const unsigned v = 2 * (I + l + 1);
      const unsigned kind = draw(6);
      unsigned next;
      if (kind == 0)
        next = draw(2);  // a constant
      else if (kind == 1 && l > 0)
        next = nexts[draw(l)];  // the same function as an earlier latch
      else if (kind == 2)
        next = v;  // keeps its value
      else
        next = 2 + draw(2 * (I + L + A));
      nexts.push_back(next);
      const unsigned reset = draw(3);
      latch_lines.push_back(std::to_string(v) + " " + std::to_string(next) + " " +
                            (reset == 2 ? std::to_string(v) : std::to_string(reset)) + "\n");
    }
    const unsigned target = 2 * (I + L + A - draw(3)) + draw(2);
    std::string text = "aag " + std::to_string(I + L + A) + " " + std::to_string(I) + " " + std::to_string(L) +
                       " 0 " + std::to_string(A) + (live ? " 0" : " 1") + (with_constraint ? " 1" : " 0") +
                       (live ? " 1 0" : "") + "\n";
    for (unsigned i = 0; i < I; i++) text += std::to_string(2 * (i + 1)) + "\n";
    for (const std::string &s : latch_lines) text += s;
    if (!live) text += std::to_string(target) + "\n";
    if (with_constraint) text += std::to_string(2 * (I + L + A - 3) + draw(2)) + "\n";
    if (live) text += "1\n" + std::to_string(target) + "\n";
    for (const std::string &g : gates) text += g;
    pelkor_test::Record r = pelkor_test::read_text(text);
    ASSERT_TRUE(r) << text;

    // Explicit search over the 8 states: transitions (s, input) that
    // satisfy the constraint, reachable states, and a violation.
    qorvy_test::AigerSim sim(r.get());
    const unsigned S = 1u << L;
    std::vector<std::vector<std::pair<unsigned, bool>>> succ(S);  // (next, target holds)
    for (unsigned s = 0; s < S; s++)
      for (unsigned in = 0; in < (1u << I); in++) {
        sim.reset({});
        for (unsigned l = 0; l < L; l++) sim.set_latch(l, (s >> l) & 1);
        std::vector<bool> iv(I);
        for (unsigned i = 0; i < I; i++) iv[i] = (in >> i) & 1;
        sim.eval(iv);
        if (!sim.constraints_hold()) continue;
        bool t = sim.lit(target);
        sim.advance();
        unsigned n = 0;
        for (unsigned l = 0; l < L; l++) n |= static_cast<unsigned>(sim.latch(l)) << l;
        succ[s].push_back({n, t});
      }
    auto reach_from = [&](const std::vector<unsigned> &start) {
      std::vector<bool> seen(S, false);
      std::vector<unsigned> stack = start;
      for (unsigned s : start) seen[s] = true;
      while (!stack.empty()) {
        unsigned s = stack.back();
        stack.pop_back();
        for (auto &e : succ[s])
          if (!seen[e.first]) {
            seen[e.first] = true;
            stack.push_back(e.first);
          }
      }
      return seen;
    };
    std::vector<unsigned> init;
    for (unsigned u = 0; u < S; u++) {
      std::vector<bool> un(L);
      for (unsigned l = 0; l < L; l++) un[l] = (u >> l) & 1;
      sim.reset(un);
      unsigned s = 0;
      for (unsigned l = 0; l < L; l++) s |= static_cast<unsigned>(sim.latch(l)) << l;
      init.push_back(s);
    }
    std::vector<bool> reach = reach_from(init);
    bool expect_violated = false;
    for (unsigned s = 0; s < S && !expect_violated; s++) {
      if (!reach[s]) continue;
      for (auto &e : succ[s]) {
        if (!e.second) continue;
        // Safety: the target is the bad literal. Liveness: a target edge on a cycle.
        if (!live || reach_from({e.first})[s]) expect_violated = true;
      }
    }
    expect_violated ? violated++ : holds++;
    // At most 8 states (32 with the extraction latches): every lasso fits.
    const std::string k = "20";
    std::vector<OptList> variants = {{{"-f", "0"}},
                                     {},
                                     {{"-p", "1"}},
                                     {{"-p", "1"}, {"-f", "0"}},
                                     {{"-t", "10"}},
                                     {{"-t", "10"}, {"-d", "2"}, {"-F", "101"}},
                                     {{"-p", "1"}, {"-t", "10"}, {"-f", "0"}}};
    if (live) {
      variants.push_back({{"-e", "1"}});
      variants.push_back({{"-e", "2"}, {"-p", "1"}});
      variants.push_back({{"-e", "3"}, {"-f", "0"}});
    }
    for (const OptList &v : variants) {
      OptList opts = v;
      opts.push_back({"-k", k});
      std::string name;
      for (auto &o : v) name += o.first + " " + o.second + " ";
      Proof p = prove(r.get(), 0, opts);
      EXPECT_EQ(p.result, expect_violated ? 1 : 2) << name << "\n" << text;
      if (p.result == 1) {
        EXPECT_TRUE(p.replays) << name << ": " << p.why << "\n" << text;
      }
    }
  }
  EXPECT_GT(violated, 4);
  EXPECT_GT(holds, 4);
}

// Competition files with shallow counterexamples, through the driver: the
// verdict, the replay on the AIGER record, the bound below the depth, and
// the same verdict with simplification and decomposition.
TEST(PipelineHwmcc, DriverVerdictsAndReplays)
{
  std::vector<qorvy_test::HwmccFile> files = qorvy_test::hwmcc_files();
  if (files.empty()) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
  const int limit = std::getenv("QORVY_SWEEP") != nullptr ? 15 : 5;
  int checked = 0;
  for (const qorvy_test::HwmccFile &f : files) {
    int frame = -1;
    if (std::sscanf(f.verdict.c_str(), "unsafe(frame %d)", &frame) != 1) continue;
    if (!((f.set == "hwmcc08" && frame <= limit && frame >= 0) || f.name == "rast-p06.aig")) continue;
    SCOPED_TRACE(f.name);
    pelkor_test::Record r(aiger_init());
    ASSERT_EQ(aiger_open_and_read_from_file(r.get(), f.path.c_str()), nullptr);
    std::vector<std::vector<std::string>> variants = {{}, {"-p", "1", "-t", "10"}};
    if (std::getenv("QORVY_SWEEP") != nullptr) {
      variants.push_back({"-p", "1"});
      variants.push_back({"-t", "10"});
    }
    int depth = -1;
    for (const auto &v : variants) {
      std::vector<std::string> args = {"-a", "bmc"};
      args.insert(args.end(), v.begin(), v.end());
      args.push_back(f.path);
      qorvy_test::DriverResult d = qorvy_test::run_pelkor_driver(args, nullptr);
      ASSERT_EQ(d.status, 0) << d.error;
      ASSERT_EQ(d.result, 1) << v.size();
      std::string why;
      EXPECT_TRUE(qorvy_test::replay_witness(r.get(), 0, d.witness.data(), &why)) << why;
      EXPECT_TRUE(d.replayed) << d.replay_why;
      qorvy_test::AigerTrace t;
      ASSERT_TRUE(qorvy_test::parse_witness(d.witness.data(), false, &t, &why));
      const int n = static_cast<int>(t.steps.size()) - 1;
      EXPECT_LE(n, frame);
      if (v.empty()) depth = n;
    }
    // "-k" 0 means no limit, so the bound below the depth needs depth 2.
    if (depth > 1) {
      qorvy_test::DriverResult d =
          qorvy_test::run_pelkor_driver({"-a", "bmc", "-k", std::to_string(depth - 1), f.path}, nullptr);
      EXPECT_EQ(d.result, 2);
      ASSERT_FALSE(d.stats.empty());
      EXPECT_EQ(d.stats[0].first, "reached_depth");
      EXPECT_EQ(d.stats[0].second, std::to_string(depth) + ".000");
      EXPECT_TRUE(d.witness.empty());
    }
    checked++;
  }
  EXPECT_GT(checked, 0);
}
