// Bounded model checking: the clause recorder, the bound loop on small
// records with known shortest counterexamples, and competition files whose
// traces are replayed on the AIGER record by a simulator of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "aiger/aiger.h"
#include "pelkor/bmc.h"
#include "pelkor/model.h"
#include "pelkor/opts.h"
#include "pelkor/prover.h"
#include "pelkor_test_util.h"
#include "support/aiger_sim.h"
#include "support/hwmcc_files.h"

using namespace pelkor;

namespace {

// Replays a trace on the record: step 0 fixes uninitialised latches, the
// constraints hold at every step and the bad literal (or, for a lasso, the
// loop closes with every justice literal holding inside it).
// A trace step as (AIGER variable, value) pairs, read while the model lives.
typedef std::vector<std::vector<std::pair<unsigned, bool>>> Steps;

bool replays(const aiger *r, const Steps &trace, int32_t loop, std::string *why)
{
  auto value_of = [&](const std::vector<std::pair<unsigned, bool>> &step, unsigned var) {
    for (const auto &l : step)
      if (l.first == var) return l.second;
    return false;
  };
  if (trace.empty()) {
    *why = "empty trace";
    return false;
  }
  qorvy_test::AigerSim sim(r);
  std::vector<bool> uninit(r->num_latches);
  for (unsigned i = 0; i < r->num_latches; i++) uninit[i] = value_of(trace[0], r->latches[i].literal >> 1);
  sim.reset(uninit);
  std::vector<std::vector<bool>> states;
  std::vector<bool> just(r->num_justice ? r->justice[0].num_lits : 0, false);
  for (size_t k = 0; k < trace.size(); k++) {
    std::vector<bool> in(r->num_inputs);
    for (unsigned i = 0; i < r->num_inputs; i++) in[i] = value_of(trace[k], r->inputs[i].literal >> 1);
    std::vector<bool> st(r->num_latches);
    for (unsigned i = 0; i < r->num_latches; i++) st[i] = sim.latch(i);
    states.push_back(st);
    sim.eval(in);
    if (!sim.constraints_hold()) {
      *why = "constraint fails at step " + std::to_string(k);
      return false;
    }
    if (loop >= 0 && static_cast<int32_t>(k) >= loop)
      for (size_t j = 0; j < just.size(); j++)
        if (sim.lit(r->justice[0].lits[j])) just[j] = true;
    if (k + 1 == trace.size() && loop < 0) {
      const unsigned bad = r->num_bad ? r->bad[0].literal : r->outputs[0].literal;
      if (!sim.lit(bad)) {
        *why = "bad literal does not hold at the last step";
        return false;
      }
    }
    sim.advance();
  }
  if (loop >= 0) {
    std::vector<bool> st(r->num_latches);
    for (unsigned i = 0; i < r->num_latches; i++) st[i] = sim.latch(i);
    if (st != states[static_cast<size_t>(loop)]) {
      *why = "the loop does not close";
      return false;
    }
    for (bool j : just)
      if (!j) {
        *why = "a justice literal never holds in the loop";
        return false;
      }
  }
  return true;
}

struct BmcRun {
  int32_t result;
  int32_t loop;
  Steps trace;
  std::vector<std::pair<std::string, std::string>> stats;
};

BmcRun run_bmc(aiger *r, const std::vector<std::pair<std::string, std::string>> &optv)
{
  Model m;
  EXPECT_TRUE(m.init_from_aiger(r));
  Options o;
  for (const auto &p : optv) EXPECT_TRUE(o.set(p.first, p.second)) << p.first;
  std::unique_ptr<Prover> p(Prover::create("bmc", o, &m, 0));
  BmcRun out;
  out.result = p->prove();
  std::vector<AigList> t;
  out.loop = p->get_counterexample_trace(&t);
  for (const AigList &step : t) {
    out.trace.emplace_back();
    for (size_t i = 0; i < step.size(); i++) {
      out.trace.back().emplace_back(static_cast<unsigned>(aig_var_index(step[i])), !aig_sign(step[i]));
      // Steps list their literals by increasing node id.
      if (i > 0) {
        EXPECT_TRUE(aig_lt(step[i - 1], step[i]));
      }
    }
  }
  out.stats = p->get_stats();
  return out;
}

}  // namespace

TEST(BmcCnfSink, RecordsInOrderAndIgnoresFreezing)
{
  BmcCnfSink s;
  EXPECT_EQ(s.new_var(), 0);
  EXPECT_EQ(s.new_var(), 1);
  EXPECT_EQ(s.rename, (std::vector<SatLit>{0, 0}));
  s.set_frozen(1, true);
  s.add_clause(std::vector<SatLit>{1, -1});
  s.add_clause(std::vector<SatLit>{-1});
  ASSERT_EQ(s.clauses.size(), 2u);
  EXPECT_EQ(s.clauses[0], (std::vector<SatLit>{1, -1}));
  EXPECT_EQ(s.clauses[1], (std::vector<SatLit>{-1}));
}

// A shift register of a 1 through three
// latches, bad when the last one holds: first reachable at frame 3.
static const char *kShift = "aag 3 0 3 0 0 1\n2 1\n4 2\n6 4\n6\n";

TEST(Bmc, SafetyDepthsAndBounds)
{
  pelkor_test::Record r = pelkor_test::read_text(kShift);
  ASSERT_TRUE(r);
  for (const char *incr : {"1", "0"}) {
    for (const char *cnf : {"0", "1"}) {
      SCOPED_TRACE(std::string("-U ") + incr + " -c " + cnf);
      BmcRun a = run_bmc(r.get(), {{"-U", incr}, {"-c", cnf}});
      EXPECT_EQ(a.result, 0);
      EXPECT_EQ(a.loop, -1);
      EXPECT_EQ(a.trace.size(), 4u);
      std::string why;
      EXPECT_TRUE(replays(r.get(), a.trace, a.loop, &why)) << why;
      EXPECT_EQ(a.stats[0], (std::pair<std::string, std::string>("reached_depth", "4.000")));
      BmcRun b = run_bmc(r.get(), {{"-U", incr}, {"-c", cnf}, {"-k", "2"}});
      EXPECT_EQ(b.result, 2);
      EXPECT_TRUE(b.trace.empty());
      EXPECT_EQ(b.stats[0].second, "3.000");
      BmcRun c = run_bmc(r.get(), {{"-U", incr}, {"-b", "2"}});
      EXPECT_EQ(c.result, 0);
      EXPECT_EQ(c.trace.size(), 4u);
    }
  }
}

TEST(Bmc, MinimumDepthHidesShallowViolations)
{
  // One latch from 0 that becomes and stays 1; bad while it is 0 (frame 0 only).
  pelkor_test::Record r = pelkor_test::read_text("aag 1 0 1 0 0 1\n2 1\n3\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(run_bmc(r.get(), {}).result, 0);
  BmcRun a = run_bmc(r.get(), {{"-b", "1"}, {"-k", "6"}});
  EXPECT_EQ(a.result, 2);
  EXPECT_EQ(a.stats[0].second, "7.000");
}

TEST(Bmc, ConstraintHoldsAtTheLastFrame)
{
  // Input i; latch l from 0 follows i; bad = l; constraint !i in every
  // frame, so l is never 1. Without the constraint at the checked frame the
  // engine could use i at the last frame; it must not.
  pelkor_test::Record r = pelkor_test::read_text("aag 2 1 1 0 0 1 1\n2\n4 2\n4\n3\n");
  ASSERT_TRUE(r);
  for (const char *incr : {"1", "0"}) {
    BmcRun a = run_bmc(r.get(), {{"-U", incr}, {"-k", "4"}});
    EXPECT_EQ(a.result, 2) << incr;
  }
  // Bad = i itself: only the constraint at the checked frame forbids it.
  pelkor_test::Record r2 = pelkor_test::read_text("aag 2 1 1 0 0 1 1\n2\n4 2\n2\n3\n");
  ASSERT_TRUE(r2);
  for (const char *incr : {"1", "0"}) EXPECT_EQ(run_bmc(r2.get(), {{"-U", incr}, {"-k", "3"}}).result, 2) << incr;
}

TEST(Bmc, ConstraintOverInputsTakesEachStepsOwnInputs)
{
  // Latch l6 follows !i; bad l6 & i; constraint !(l6 & !i). The path i=0,
  // then i=1 meets the constraint at both steps and is bad at the second;
  // the constraint of the second state must not be judged with i=0.
  pelkor_test::Record r = pelkor_test::read_text(
      "aag 11 1 2 0 8 1 1\n2\n4 19 0\n6 3 0\n22\n21\n8 2 2\n10 5 7\n12 6 9\n14 11 8\n16 12 9\n18 9 2\n"
      "20 16 6\n22 6 2\n");
  ASSERT_TRUE(r);
  for (const char *incr : {"1", "0"}) {
    BmcRun a = run_bmc(r.get(), {{"-U", incr}, {"-k", "5"}});
    ASSERT_EQ(a.result, 0) << incr;
    EXPECT_EQ(a.trace.size(), 2u) << incr;
    std::string why;
    EXPECT_TRUE(replays(r.get(), a.trace, a.loop, &why)) << why;
  }
}

TEST(Bmc, LivenessLassoAtBoundTwo)
{
  // A latch from 1 that keeps its value; justice on it: the lasso of two
  // steps looping to 0 is the shortest refutation.
  pelkor_test::Record r = pelkor_test::read_text("aag 1 0 1 0 0 0 0 1 0\n2 2 1\n1\n2\n");
  ASSERT_TRUE(r);
  for (const char *incr : {"1", "0"}) {
    SCOPED_TRACE(incr);
    BmcRun a = run_bmc(r.get(), {{"-U", incr}});
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.trace.size(), 2u);
    EXPECT_EQ(a.loop, 0);
    std::string why;
    EXPECT_TRUE(replays(r.get(), a.trace, a.loop, &why)) << why;
    EXPECT_EQ(a.stats[0].second, "3.000");
  }
  // A latch that is 1 only at frame 0: never infinitely often.
  pelkor_test::Record r2 = pelkor_test::read_text("aag 1 0 1 0 0 0 0 1 0\n2 0 1\n1\n2\n");
  ASSERT_TRUE(r2);
  EXPECT_EQ(run_bmc(r2.get(), {{"-k", "6"}}).result, 2);
}

TEST(Bmc, CallbackAndVerboseBounds)
{
  struct Cb : Prover::SearchBoundCallback {
    mutable std::vector<int32_t> seen;
    void operator()(int32_t b) const override { seen.push_back(b); }
  } cb;
  pelkor_test::Record r = pelkor_test::read_text(kShift);
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  Options o;
  ASSERT_TRUE(o.set("-b", "1"));
  ASSERT_TRUE(o.set("-v", "1"));
  std::unique_ptr<Prover> p(Prover::create("bmc", o, &m, 0));
  p->set_search_bound_callback(&cb);
  testing::internal::CaptureStdout();
  EXPECT_EQ(p->prove(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "checking bound 1\nchecking bound 2\nchecking bound 3\n");
  EXPECT_EQ(cb.seen, (std::vector<int32_t>{1, 2}));
  std::vector<std::string> names;
  for (auto &s : p->get_stats()) names.push_back(s.first);
  EXPECT_EQ(names, (std::vector<std::string>{"reached_depth", "clausify_time", "preprocess_time", "prove_time",
                                             "memory_used_mb"}));
  std::vector<AigList> none;
  EXPECT_FALSE(p->get_final_invariant(&none));
}

TEST(BmcHwmcc, ShallowCounterexamplesReplay)
{
  std::vector<qorvy_test::HwmccFile> files = qorvy_test::hwmcc_files();
  if (files.empty()) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
  int checked = 0;
  for (const qorvy_test::HwmccFile &f : files) {
    int frame = -1;
    if (std::sscanf(f.verdict.c_str(), "unsafe(frame %d)", &frame) != 1) continue;
    // The default run takes the files of at most 5 frames; the sweep all up to 15.
    const int limit = std::getenv("QORVY_SWEEP") != nullptr ? 15 : 5;
    if (!((f.set == "hwmcc08" && frame <= limit && frame >= 0) || f.name == "rast-p06.aig")) continue;
    SCOPED_TRACE(f.name);
    pelkor_test::Record r(aiger_init());
    ASSERT_EQ(aiger_open_and_read_from_file(r.get(), f.path.c_str()), nullptr);
    BmcRun a = run_bmc(r.get(), {});
    ASSERT_EQ(a.result, 0);
    std::string why;
    EXPECT_TRUE(replays(r.get(), a.trace, a.loop, &why)) << why;
    const int depth = static_cast<int>(a.trace.size()) - 1;
    EXPECT_LE(depth, frame);
    // "-k" 0 means no limit, so the limit below the depth needs depth 2.
    if (depth > 1) {
      BmcRun b = run_bmc(r.get(), {{"-k", std::to_string(depth - 1)}});
      EXPECT_EQ(b.result, 2);
      EXPECT_EQ(b.stats[0].second, std::to_string(depth) + ".000");
    }
    checked++;
  }
  EXPECT_GT(checked, 0);
}

// Random small records against a breadth-first search over their explicit
// states: BMC solves bounds in order, so its depth is the shortest one.
TEST(BmcRandom, DepthsMatchExplicitSearch)
{
  std::mt19937 rng(52);
  int deep = 0, unreachable = 0;
  for (int round = 0; round < 24; round++) {
    SCOPED_TRACE(round);
    const unsigned I = 2, L = 3, A = 8;
    const bool with_constraint = round % 3 == 0;
    std::string text = "aag " + std::to_string(I + L + A) + " " + std::to_string(I) + " " + std::to_string(L) +
                       " 0 " + std::to_string(A) + " 1" + (with_constraint ? " 1" : "") + "\n";
    auto any_lit = [&](unsigned below) { return static_cast<unsigned>(rng() % (2 * below)); };
    for (unsigned i = 0; i < I; i++) text += std::to_string(2 * (i + 1)) + "\n";
    for (unsigned l = 0; l < L; l++) {
      const unsigned v = 2 * (I + l + 1);
      const unsigned reset = rng() % 3;
      const unsigned next = 2 + any_lit(I + L + A);
      text += std::to_string(v) + " " + std::to_string(next) + " " +
              (reset == 2 ? std::to_string(v) : std::to_string(reset)) + "\n";
    }
    // Gate literals below their own, so the record is acyclic.
    std::vector<std::string> gates;
    for (unsigned g = 0; g < A; g++) {
      const unsigned v = I + L + g + 1;
      // Draws in sequence: the order of evaluation inside one expression is unspecified.
      const unsigned in0 = 2 + any_lit(v - 1);
      const unsigned in1 = 2 + any_lit(v - 1);
      gates.push_back(std::to_string(2 * v) + " " + std::to_string(in0) + " " + std::to_string(in1) + "\n");
    }
    text += std::to_string(2 * (I + L + A) + (rng() & 1)) + "\n";
    if (with_constraint) text += std::to_string(2 * (I + L + A - 1) + (rng() & 1)) + "\n";
    for (const std::string &g : gates) text += g;
    pelkor_test::Record r = pelkor_test::read_text(text);
    ASSERT_TRUE(r) << text;
    // Explicit search: states of the first frame are every choice of the
    // uninitialised latches.
    qorvy_test::AigerSim sim(r.get());
    std::vector<int> dist(1u << L, -1);
    std::vector<unsigned> frontier;
    for (unsigned u = 0; u < (1u << L); u++) {
      std::vector<bool> uninit(L);
      for (unsigned l = 0; l < L; l++) uninit[l] = (u >> l) & 1;
      sim.reset(uninit);
      unsigned s = 0;
      for (unsigned l = 0; l < L; l++) s |= static_cast<unsigned>(sim.latch(l)) << l;
      if (dist[s] < 0) {
        dist[s] = 0;
        frontier.push_back(s);
      }
    }
    int shortest = -1;
    for (int depth = 0; !frontier.empty() && shortest < 0; depth++) {
      std::vector<unsigned> next;
      for (unsigned s : frontier) {
        for (unsigned in = 0; in < (1u << I); in++) {
          std::vector<bool> st(L), iv(I);
          for (unsigned l = 0; l < L; l++) st[l] = (s >> l) & 1;
          for (unsigned i = 0; i < I; i++) iv[i] = (in >> i) & 1;
          sim.reset(st);  // every latch given: reset values are replaced below
          for (unsigned l = 0; l < L; l++) sim.set_latch(l, st[l]);
          sim.eval(iv);
          if (!sim.constraints_hold()) continue;
          if (sim.lit(r->bad[0].literal)) shortest = depth;
          sim.advance();
          unsigned t = 0;
          for (unsigned l = 0; l < L; l++) t |= static_cast<unsigned>(sim.latch(l)) << l;
          if (dist[t] < 0) {
            dist[t] = depth + 1;
            next.push_back(t);
          }
        }
      }
      frontier = next;
    }
    if (shortest < 0) unreachable++;
    if (shortest > 0) deep++;
    for (const char *incr : {"1", "0"}) {
      BmcRun a = run_bmc(r.get(), {{"-U", incr}, {"-k", "9"}});
      if (shortest < 0) {
        EXPECT_EQ(a.result, 2) << incr << "\n" << text;
      } else {
        ASSERT_EQ(a.result, 0) << incr << "\n" << text;
        EXPECT_EQ(static_cast<int>(a.trace.size()) - 1, shortest) << incr << "\n" << text;
        std::string why;
        EXPECT_TRUE(replays(r.get(), a.trace, a.loop, &why)) << why << "\n" << text;
      }
    }
  }
  // The sample must hold both kinds of answer and counterexamples beyond the first frame.
  EXPECT_GT(deep, 1) << unreachable;
  EXPECT_GT(unreachable, 1) << deep;
}
