// Semantics of the model, its simulator and its unrolling against the
// simulator written here over the AIGER record: on random input sequences
// over the competition files and our fixtures, latch, bad and constraint
// values agree at every step, and unrolled bad literals evaluated on the
// frame inputs agree in both unrolling modes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "pelkor/model.h"
#include "pelkor/modelsim.h"
#include "pelkor/unroll.h"
#include "pelkor_test_util.h"
#include "support/aiger_sim.h"
#include "support/hwmcc_files.h"

using namespace pelkor;
using pelkor_test::Record;

namespace {

const char *const kFixtures[] = {
    "aag 5 2 1 0 2 1 1\n2\n4\n6 10\n8\n3\n8 6 2\n10 8 5\n",
    "aag 3 1 2 1 0\n2\n4 2 4\n6 5 1\n4\n",
    "aag 10 2 1 1 1\n4\n20\n8 18\n18\n18 4 9\n",
    "aag 4 2 0 1 2\n2\n4\n8\n8 6 2\n6 2 5\n",
    // A counter of three latches with a bad state at 7 and an
    // uninitialised enable latch.
    "aag 12 1 4 0 7 1\n2\n4 13\n6 17\n8 21\n10 10 10\n24\n12 4 10\n14 6 12\n16 7 12\n18 8 14\n20 9 14\n"
    "22 4 6\n24 22 8\n",
};

// Values of every node of a manager under variable values by index, in one
// pass in id order.
std::vector<uint8_t> eval_all(AigManager &m, const std::vector<int8_t> &var)
{
  std::vector<std::pair<uint64_t, uint8_t>> leaves;
  for (size_t i = 0; i < var.size(); i++)
    if (var[i] >= 0) leaves.push_back({aig_id(m.aig_var(static_cast<int>(i))), static_cast<uint8_t>(var[i])});
  std::vector<uint8_t> v(m.get_next_id(), 0);
  AigList ands(m.ands_begin(), m.ands_end());
  std::sort(ands.begin(), ands.end(), aig_lt);
  v[aig_id(m.aig_true())] = 1;
  for (auto [id, x] : leaves) v[id] = x;
  for (AigLit n : ands) {
    AigLit l = aig_left(n), r = aig_right(n);
    v[aig_id(n)] = (v[aig_id(l)] ^ aig_sign(l)) & (v[aig_id(r)] ^ aig_sign(r));
  }
  return v;
}

bool value_of(const std::vector<uint8_t> &v, AigLit a) { return (v[aig_id(a)] ^ aig_sign(a)) != 0; }

// One model against the record: runs random input sequences through the
// reference simulator, ModelSim and the two unrollers.
void cross_check(const aiger *r, int runs, int steps, unsigned seed)
{
  Model model;
  ASSERT_TRUE(model.init_from_aiger(const_cast<aiger *>(r)));
  ASSERT_FALSE(model.properties().empty());
  const Property &prop = model.properties()[0];
  const unsigned bad_lit = r->num_bad > 0 ? r->bad[0].literal : r->outputs[0].literal;
  const AigLit bad = aig_not(prop.lit);
  const AigList &inputs = model.inputs();
  const AigList &latches = model.statevars();
  ModelSim sim(&model);
  qorvy_test::AigerSim ref(r);
  std::mt19937 rng(seed);
  for (int run = 0; run < runs; run++) {
    std::vector<bool> uninit(r->num_latches);
    for (unsigned i = 0; i < uninit.size(); i++) uninit[i] = rng() & 1;
    ref.reset(uninit);
    std::vector<std::vector<bool>> frame_inputs(steps, std::vector<bool>(r->num_inputs));
    for (auto &f : frame_inputs)
      for (unsigned i = 0; i < f.size(); i++) f[i] = rng() & 1;
    std::vector<bool> ref_bad(steps), ref_cons(steps);
    std::vector<std::vector<bool>> ref_latch(steps);
    for (int s = 0; s < steps; s++) {
      ref.eval(frame_inputs[s]);
      ref_bad[s] = ref.lit(bad_lit);
      ref_cons[s] = ref.constraints_hold();
      for (unsigned i = 0; i < r->num_latches; i++) ref_latch[s].push_back(ref.latch(i));
      ref.advance();
    }
    auto xb = [](bool b) { return b ? xbool::T : xbool::F; };
    // ModelSim: the initial state from the uninitialised values, then steps.
    std::vector<xbool::value> state, in0;
    for (bool b : uninit) state.push_back(xb(b));
    for (bool b : frame_inputs[0]) in0.push_back(xb(b));
    sim.init(state, in0);
    for (int s = 0; s < steps; s++) {
      for (unsigned i = 0; i < r->num_latches; i++)
        ASSERT_EQ(sim.cur_state[i], xb(ref_latch[s][i])) << "latch " << i << " step " << s;
      std::vector<xbool::value> in;
      for (bool b : frame_inputs[s]) in.push_back(xb(b));
      // After a step, latch nodes hold the next state while AND nodes and
      // inputs hold the frame just evaluated.
      auto frame_value = [&](AigLit a, xbool::value before) {
        return model.is_statevar(aig_regular(a)) ? before : sim.value(a);
      };
      xbool::value bad_before = sim.value(bad), cons_before = sim.value(model.constraint());
      sim.step(in);
      ASSERT_EQ(frame_value(bad, bad_before), xb(ref_bad[s])) << "bad at step " << s;
      ASSERT_EQ(frame_value(model.constraint(), cons_before), xb(ref_cons[s])) << "constraint at step " << s;
      // The state after the step is the next reference state.
      if (s + 1 < steps) {
        for (unsigned i = 0; i < r->num_latches; i++) ASSERT_EQ(sim.value(latches[i]), xb(ref_latch[s + 1][i]));
      }
    }
    // Unrolling: frame 0 holds the initial state, later frames the input
    // copies the unroller made.
    for (bool own : {true, false}) {
      SCOPED_TRACE(own ? "own manager" : "model's manager");
      int32_t first_copy = model.next_var_index;
      ModelUnroll unr(&model, own);
      std::vector<AigLit> bad_at(steps), cons_at(steps);
      for (int f = 0; f < steps; f++) {
        bad_at[f] = unr.unroll(bad, f);
        cons_at[f] = unr.unroll(model.constraint(), f);
      }
      AigManager &target = *unr.target_aig();
      int32_t end_copy = own ? unr.fresh_var_index : model.next_var_index;
      std::vector<int8_t> var(static_cast<size_t>(end_copy), -1);
      for (unsigned i = 0; i < inputs.size(); i++) var[aig_var_index(inputs[i])] = frame_inputs[0][i];
      for (unsigned i = 0; i < latches.size(); i++) var[aig_var_index(latches[i])] = ref_latch[0][i];
      // Every input copy is a variable of the copy range, used once.
      int copies = 0;
      for (unsigned i = 0; i < inputs.size(); i++)
        for (int f = 1; f < steps; f++) {
          auto it = unr.cache.find(ModelUnroll::Key{inputs[i], f});
          if (it == unr.cache.end()) continue;
          int idx = aig_var_index(it->second);
          ASSERT_GE(idx, first_copy);
          ASSERT_LT(idx, end_copy);
          ASSERT_EQ(var[idx], -1);
          var[idx] = frame_inputs[f][i];
          copies++;
        }
      EXPECT_EQ(copies, end_copy - first_copy);
      std::vector<uint8_t> v = eval_all(target, var);
      for (int f = 0; f < steps; f++) {
        ASSERT_EQ(value_of(v, bad_at[f]), ref_bad[f]) << "bad at frame " << f;
        ASSERT_EQ(value_of(v, cons_at[f]), ref_cons[f]) << "constraint at frame " << f;
      }
    }
  }
}

TEST(Semantics, Fixtures)
{
  for (const char *text : kFixtures) {
    SCOPED_TRACE(text);
    Record r = pelkor_test::read_text(text);
    ASSERT_TRUE(r);
    cross_check(r.get(), 20, 8, 5);
  }
}

TEST(Semantics, CompetitionFiles)
{
  std::vector<qorvy_test::HwmccFile> files = qorvy_test::hwmcc_files();
  if (files.empty()) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
  // The default run takes the files up to this many gates; the sweep all.
  const bool sweep = std::getenv("QORVY_SWEEP") != nullptr;
  const unsigned max_ands = sweep ? ~0u : 1000;
  int done = 0;
  for (const qorvy_test::HwmccFile &f : files) {
    Record r(aiger_init());
    ASSERT_EQ(aiger_open_and_read_from_file(r.get(), f.path.c_str()), nullptr);
    if (r->num_ands > max_ands) continue;
    SCOPED_TRACE(f.path);
    cross_check(r.get(), sweep ? 6 : 2, 6, 9);
    done++;
  }
  EXPECT_GT(done, 0);
}

}  // namespace
