// The IC3 engine: its helper classes, generalisation and the frame-solver
// layout through a probe that opens the protected operations, engine
// behaviours on small records of our own, k-liveness, random records
// against explicit-state reachability and fair-cycle search, and the
// competition files. Every proof is re-checked by support/aiger_invariant.h
// and every counterexample replayed by support/aiger_check.h, both on the
// AIGER record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "aiger/aiger.h"
#include "pelkor/ic3.h"
#include "pelkor/ic3helpers.h"
#include "pelkor/model.h"
#include "pelkor/opts.h"
#include "pelkor/pelkor.h"
#include "pelkor/prover.h"
#include "engine_test_util.h"
#include "pelkor_test_util.h"
#include "support/aiger_check.h"
#include "support/aiger_invariant.h"
#include "support/aiger_sim.h"
#include "support/hwmcc_files.h"

using namespace pelkor;

namespace {

typedef std::vector<std::pair<std::string, std::string>> OptList;

// Opens the protected operations and counts the blocking iterations.
class Probe : public IC3 {
 public:
  using IC3::IC3;
  using IC3::frame_solver_index;
  using IC3::generalize_iter;
  using IC3::generalize_mic;
  using IC3::generalize_model;
  using IC3::initialize;
  using IC3::try_blocking;

  void new_frame() override
  {
    if (throw_at_frame >= 0 && static_cast<int>(frames.size()) == throw_at_frame) throw std::bad_alloc();
    iterations_per_frame.push_back(0);
    IC3::new_frame();
  }
  bool is_cex(ProofObligationQueue &q) override
  {
    ++iterations_per_frame.back();
    return IC3::is_cex(q);
  }

  int throw_at_frame = -1;
  std::vector<uint64_t> iterations_per_frame;
};

Options options(const OptList &optv)
{
  Options o;
  for (const auto &p : optv) EXPECT_TRUE(o.set(p.first, p.second)) << p.first << " " << p.second;
  return o;
}

// Proof through the exported functions, with the answer checked on the
// record: result, "why" empty when the witness checks.
struct Answer {
  int result = -1;
  std::string why;
  std::vector<std::pair<std::string, std::string>> stats;
  std::vector<int32_t> witness;
};

Answer prove_record(aiger *r, const OptList &optv, size_t prop = 0, const int32_t *initial = nullptr)
{
  Answer a;
  pelkor_handle *h = pelkor_new();
  for (const auto &o : optv)
    if (pelkor_setopt(h, o.first.c_str(), o.second.c_str()) != 0) a.why = "option refused: " + o.first;
  if (initial != nullptr) {
    EXPECT_EQ(pelkor_set_initial_clauses(h, initial), 0);
  }
  EXPECT_EQ(pelkor_init(h, r), 0);
  a.result = pelkor_prove(h, static_cast<uint32_t>(prop));
  int32_t *w = pelkor_witness(h);
  if (a.result == 0 || a.result == 1) {
    std::string why;
    const bool ok = a.result == 0 ? qorvy_test::check_invariant_witness(r, prop, w, &why)
                                  : qorvy_test::replay_witness(r, prop, w, &why);
    if (!ok) a.why = (a.result == 0 ? "invariant: " : "trace: ") + why;
  }
  if (w != nullptr) {
    const bool lasso = a.result == 1 && qorvy_test::aiger_prop_is_justice(r, prop);
    size_t k = 0;
    if (lasso) a.witness.push_back(w[k++]);
    for (;;) {
      a.witness.push_back(w[k]);
      if (w[k] == 0) break;
      while (w[k] != 0) a.witness.push_back(w[++k]);
      k++;
    }
  }
  pelkor_free(w);
  if (char **s = pelkor_stats(h)) {
    for (size_t i = 0; s[i] != nullptr; i += 2) {
      a.stats.emplace_back(s[i], s[i + 1]);
      pelkor_free(s[i]);
      pelkor_free(s[i + 1]);
    }
    pelkor_free(s);
  }
  pelkor_delete(h);
  return a;
}

std::string run_captured(const std::function<void()> &f)
{
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

size_t count_lines(const std::string &out, const std::string &prefix)
{
  size_t n = 0, pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    if (out.compare(pos, prefix.size(), prefix) == 0) n++;
    pos = end + 1;
  }
  return n;
}

// A latch from 0 that keeps its value; bad when it is 1 (never).
const char *kStuck = "aag 1 0 1 0 0 1\n2 2\n2\n";
// A latch from 1 that keeps its value; bad when it is 1 (at once).
const char *kStuckOne = "aag 1 0 1 0 0 1\n2 2 1\n2\n";
// Three-bit counter from 0 (latches 2, 4, 6 = bits 0..2); bad at 7, so
// the shortest counterexample has 7 steps.
const char *kCounter =
    "aag 11 0 3 0 8 1\n2 3\n4 13\n6 21\n22\n"
    "8 4 3\n10 5 2\n12 9 11\n14 2 4\n16 6 15\n18 7 14\n20 17 19\n22 14 6\n";

}  // namespace

// ---- helpers ----

TEST(Ic3Helpers, ObligationQueueOrderAndLength)
{
  AigList c;
  ProofObligation a(&c, 2, 5), b(&c, 2, 7), d(&c, 3, 9);
  ProofObligationQueue q;
  q.push(&a);
  q.push(&d);
  q.push(&b);
  EXPECT_EQ(q.size(), 3u);
  std::vector<int> stamps;
  while (!q.empty()) {
    stamps.push_back(q.top()->stamp);
    q.pop();
  }
  EXPECT_EQ(stamps, (std::vector<int>{7, 5, 9}));
  EXPECT_EQ(a.length(), 1u);
  b.parent = &a;
  EXPECT_EQ(b.length(), 2u);
  d.parent = &b;
  EXPECT_EQ(d.length(), 3u);
  q.push(&a);
  q.clear();
  EXPECT_TRUE(q.empty());
}

TEST(Ic3Helpers, FrameCubeSubsumption)
{
  AigManager m;
  AigList v;
  for (int i = 1; i <= 40; i++) v.push_back(m.aig_var(i));
  const FrameCube empty;
  const FrameCube ab(AigList{v[0], aig_not(v[1])}), abc(AigList{v[0], aig_not(v[1]), v[2]});
  const FrameCube other_sign(AigList{v[0], v[1], v[2]});
  struct Row {
    const FrameCube *a, *b;
    bool subsumes;
  } rows[] = {{&empty, &empty, true}, {&empty, &abc, true}, {&ab, &empty, false}, {&ab, &abc, true},
              {&abc, &ab, false},     {&abc, &abc, true},   {&ab, &other_sign, false}};
  for (const Row &r : rows) EXPECT_EQ(r.a->subsumes(*r.b), r.subsumes);
  EXPECT_EQ(empty.signature, 0u);
  // Node ids 32 apart set the same bit.
  AigLit x = 0, y = 0;
  for (AigLit a : v)
    for (AigLit b : v)
      if (aig_id(b) == aig_id(a) + 32) x = a, y = b;
  ASSERT_NE(x, 0u);
  EXPECT_EQ(FrameCube(AigList{x}).signature, FrameCube(AigList{aig_not(y)}).signature);
  EXPECT_NE(FrameCube(AigList{v[0]}).signature, FrameCube(AigList{v[1]}).signature);
}

TEST(Ic3Helpers, TransCoiIsCached)
{
  Model model;
  AigManager &m = *model.aig_manager;
  const AigLit in = m.aig_var(1), l = m.aig_var(2), free_var = m.aig_var(3);
  model.next_var_index = 4;
  model.add_aiger_input(in);
  model.add_aiger_latch(l, m.aig_false(), in);
  COIManager coi(&model);
  EXPECT_EQ(coi.get_trans_coi(l), (AigList{l}));
  const AigLit g = m.aig_and(aig_not(in), m.aig_and(l, free_var));
  const AigList &first = coi.get_trans_coi(g);
  AigList both{in, l};
  std::sort(both.begin(), both.end(), aig_lt);
  EXPECT_EQ(first, both);
  // A later latch in the cone does not change the cached answer.
  model.add_aiger_latch(free_var, m.aig_false(), free_var);
  const AigList &again = coi.get_trans_coi(g);
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(again, both);
  COIManager fresh(&model);
  EXPECT_EQ(fresh.get_trans_coi(g).size(), 3u);
}

TEST(Ic3Helpers, KLivenessCounterStage)
{
  Model model;
  AigManager &m = *model.aig_manager;
  const AigLit p = m.aig_var(1);
  model.next_var_index = 2;
  model.add_aiger_input(p);
  KLivenessCounter c;
  c.init(&model, p);
  EXPECT_EQ(c.k, 0);
  EXPECT_EQ(c.signal, p);
  const size_t latches = model.statevars().size();
  const AigLit v = c.increment(&model);
  EXPECT_EQ(c.k, 1);
  ASSERT_EQ(model.statevars().size(), latches + 1);
  EXPECT_EQ(model.statevars().back(), v);
  EXPECT_EQ(model.init_value(v), m.aig_true());
  EXPECT_EQ(model.next_value(v), m.aig_and(p, v));
  EXPECT_EQ(c.signal, aig_not(m.aig_and(aig_not(p), aig_not(v))));
  // The signal is p OR v on every assignment.
  for (int a = 0; a < 4; a++) {
    auto val = [&](int idx) { return idx == 1 ? (a & 1) != 0 : (a & 2) != 0; };
    EXPECT_EQ(pelkor_test::eval(c.signal, [&](int idx) { return idx == aig_var_index(v) ? val(2) : val(1); }),
              val(1) || val(2));
  }
}

// ---- generalisation and the frame-solver layout ----

namespace {

// Latches x, y, z from 0, w uninitialised (AIGER 2, 4, 6, 8); x takes w,
// the others keep their values. Bad: x.
const char *kGen = "aag 4 0 4 0 0 1\n2 8\n4 4\n6 6\n8 8 8\n2\n";

struct ProbeRun {
  Model model;
  std::unique_ptr<Probe> e;
  pelkor_test::Record rec;
  ProbeRun(const char *text, const OptList &o, int frames)
  {
    rec = pelkor_test::read_text(text);
    EXPECT_TRUE(model.init_from_aiger(rec.get()));
    e = std::make_unique<Probe>(options(o), &model, 0);
    e->initialize();
    for (int i = 0; i < frames; i++) e->new_frame();
  }
  AigLit var(int index) { return model.aig_manager->aig_var(index); }
};

}  // namespace

TEST(Ic3Generalize, IterKeepsTheInitialLiteralAndSkipsItAfterwards)
{
  ProbeRun run(kGen, {{"-O", "0"}, {"-C", "0"}}, 2);
  const AigLit x = run.var(1), y = run.var(2), z = run.var(3), w = run.var(4);
  AigList cube{x, aig_not(y), aig_not(z), aig_not(w)};
  int level = 1;
  const uint32_t before = run.e->num_solve_calls;
  run.e->generalize_iter(cube, level);
  EXPECT_EQ(cube, (AigList{x, aig_not(w)}));
  EXPECT_EQ(level, 1);
  // x: initiation only; y and z: initiation, consecution, initiation of
  // the result; w: initiation, failed consecution. A second try of x
  // would have cost one more call.
  EXPECT_EQ(run.e->num_solve_calls - before, 9u);
  for (uint8_t mk : run.e->lit_marks) EXPECT_EQ(mk, 0);
}

TEST(Ic3Generalize, OneLiteralCubeIsNeverShrunk)
{
  for (const char *mic : {"0", "1"}) {
    ProbeRun run(kGen, {{"-I", mic}}, 2);
    AigList cube{run.var(1)};
    int level = 1;
    const uint32_t before = run.e->num_solve_calls;
    if (std::string(mic) == "0")
      run.e->generalize_iter(cube, level);
    else
      run.e->generalize_mic(cube, level, 0);
    EXPECT_EQ(cube, (AigList{run.var(1)}));
    EXPECT_EQ(run.e->num_solve_calls, before) << mic;
  }
}

TEST(Ic3Generalize, MicShrinksToTheNeededLiterals)
{
  for (const char *ctg : {"0", "1"}) {
    ProbeRun run(kGen, {{"-I", "1"}, {"-g", ctg}, {"-O", "0"}}, 2);
    const AigLit x = run.var(1), y = run.var(2), z = run.var(3), w = run.var(4);
    AigList cube{x, aig_not(y), aig_not(z), aig_not(w)};
    int level = 1;
    run.e->generalize_mic(cube, level, 0);
    EXPECT_EQ(cube, (AigList{x, aig_not(w)})) << ctg;
  }
}

TEST(Ic3Generalize, StructuralLiftingKeepsTheLatches)
{
  ProbeRun run(kGen, {{"-G", "0"}}, 2);
  EXPECT_FALSE(run.e->cube_gen);
  const AigLit x = run.var(1), y = run.var(2), z = run.var(3), w = run.var(4);
  const AigList latches{x, aig_not(y), z, aig_not(w)};
  AigList out;
  run.e->generalize_model(1, latches, {}, nullptr, &out);
  EXPECT_EQ(out, latches);
  // With a successor only the latches in its cone stay: x' = w.
  AigList succ{run.model.next_value(x)};
  run.e->generalize_model(0, latches, {}, &succ, &out);
  EXPECT_EQ(out, (AigList{aig_not(w)}));
}

TEST(Ic3Layout, FrameSolversOfMaxSolvers)
{
  struct Row {
    const char *m;
    std::vector<size_t> solver_of_frame;  // frames 0..4 at depth 5
    size_t num_solvers;
  } rows[] = {{"0", {1, 2, 3, 4, 5}, 8}, {"1", {1, 1, 1, 1, 1}, 3}, {"3", {1, 1, 1, 2, 3}, 5}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.m);
    ProbeRun run(kGen, {{"-m", r.m}}, 6);
    ASSERT_EQ(run.e->depth, 5u);
    EXPECT_EQ(run.e->solvers.size(), r.num_solvers);
    for (unsigned long e = 0; e < 5; e++) {
      const size_t i = run.e->frame_solver_index(e);
      EXPECT_EQ(i, r.solver_of_frame[e]) << e;
      EXPECT_LE(run.e->solvers[i].first_frame, e);
      EXPECT_EQ(run.e->solvers[i].act_lits.size(), 6u);
    }
    // The property solver has one activation literal.
    EXPECT_EQ(run.e->solvers.back().act_lits.size(), 1u);
  }
}

// ---- engine behaviours ----

TEST(Ic3Engine, InitialViolationBeforeFrameOne)
{
  pelkor_test::Record r = pelkor_test::read_text(kStuckOne);
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  Probe e(options({{"-u", "0"}, {"-v", "2"}}), &m, 0);
  int32_t res = -1;
  const std::string out = run_captured([&] { res = e.prove(); });
  EXPECT_EQ(res, 0);
  EXPECT_EQ(e.frames.size(), 1u);
  EXPECT_EQ(count_lines(out, "property violated by initial states"), 1u) << out;
  std::vector<AigList> t;
  EXPECT_EQ(e.get_counterexample_trace(&t), -1);
  EXPECT_EQ(t.size(), 1u);
  std::vector<AigList> inv;
  EXPECT_FALSE(e.get_final_invariant(&inv));
  Answer a = prove_record(r.get(), {{"-u", "0"}});
  EXPECT_EQ(a.result, 1);
  EXPECT_EQ(a.why, "");
}

TEST(Ic3Engine, ConvergesAtDepthTwo)
{
  pelkor_test::Record r = pelkor_test::read_text(kStuck);
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  Probe e(options({{"-u", "0"}}), &m, 0);
  EXPECT_EQ(e.prove(), 1);
  EXPECT_EQ(e.depth, 2u);
  std::vector<AigList> inv;
  ASSERT_TRUE(e.get_final_invariant(&inv));
  EXPECT_EQ(inv, (std::vector<AigList>{{aig_not(m.aig_manager->aig_var(1))}}));
  Answer a = prove_record(r.get(), {{"-u", "0"}});
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.why, "");
}

TEST(Ic3Engine, DepthBoundAndVerboseBlocking)
{
  pelkor_test::Record r = pelkor_test::read_text(kCounter);
  {
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    Probe e(options({{"-u", "0"}, {"-k", "3"}}), &m, 0);
    EXPECT_EQ(e.prove(), 2);
    EXPECT_EQ(e.depth, 4u);
  }
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  Probe e(options({{"-u", "0"}, {"-v", "2"}}), &m, 0);
  int32_t res = -1;
  const std::string out = run_captured([&] { res = e.prove(); });
  EXPECT_EQ(res, 0);
  EXPECT_GE(e.depth, 7u);
  EXPECT_GT(count_lines(out, "got bad cube of size "), 0u) << out;
  EXPECT_NE(out.find("got bad cube of size 3 at depth 1\n"), std::string::npos) << out;
  EXPECT_EQ(count_lines(out, "found counterexample"), 1u);
  std::vector<AigList> t;
  EXPECT_EQ(e.get_counterexample_trace(&t), -1);
  EXPECT_EQ(t.size(), 8u);
  for (const char *u : {"0", "1", "4"}) {
    Answer a = prove_record(r.get(), {{"-u", u}});
    EXPECT_EQ(a.result, 1) << u;
    EXPECT_EQ(a.why, "") << u;
  }
}

namespace {

// An n-bit register that loads its inputs when they have even parity; bad
// when it holds odd parity (never). Every blocked cube is a full minterm,
// so the first frame needs 2^(n-1) bad cubes.
std::string parity_register(unsigned n)
{
  unsigned next_var = 2 * n + 1;
  std::vector<std::string> gates;
  auto gate = [&](unsigned a, unsigned b) {
    const unsigned g = 2 * next_var++;
    gates.push_back(std::to_string(g) + " " + std::to_string(a) + " " + std::to_string(b) + "\n");
    return g;
  };
  auto lxor = [&](unsigned a, unsigned b) { return gate(gate(a, b ^ 1) ^ 1, gate(a ^ 1, b) ^ 1) ^ 1; };
  auto parity = [&](unsigned first) {
    unsigned acc = first;
    for (unsigned k = 1; k < n; k++) acc = lxor(acc, first + 2 * k);
    return acc;
  };
  const unsigned load = parity(2) ^ 1;
  std::vector<unsigned> next;
  for (unsigned k = 0; k < n; k++) next.push_back(gate(gate(load, 2 + 2 * k) ^ 1, gate(load ^ 1, 2 * (n + 1 + k)) ^ 1) ^ 1);
  const unsigned bad = parity(2 * (n + 1));
  std::string text = "aag " + std::to_string(next_var - 1) + " " + std::to_string(n) + " " + std::to_string(n) +
                     " 0 " + std::to_string(gates.size()) + " 1\n";
  for (unsigned k = 0; k < n; k++) text += std::to_string(2 + 2 * k) + "\n";
  for (unsigned k = 0; k < n; k++) text += std::to_string(2 * (n + 1 + k)) + " " + std::to_string(next[k]) + "\n";
  text += std::to_string(bad) + "\n";
  for (const std::string &g : gates) text += g;
  return text;
}

}  // namespace

TEST(Ic3Engine, FramePrintoutEvery201Iterations)
{
  const std::string text = parity_register(9);
  pelkor_test::Record r = pelkor_test::read_text(text);
  ASSERT_TRUE(r) << text;
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  Probe e(options({{"-u", "0"}, {"-v", "1"}}), &m, 0);
  int32_t res = -1;
  const std::string out = run_captured([&] { res = e.prove(); });
  EXPECT_EQ(res, 1);
  uint64_t expected = 0, most = 0;
  for (uint64_t n : e.iterations_per_frame) {
    expected += n / 201;
    most = std::max(most, n);
  }
  EXPECT_GE(most, 201u) << "the fixture no longer needs many iterations";
  EXPECT_EQ(count_lines(out, " ... :"), expected) << out;
  // The proof itself, checked by its invariant through the handle.
  Answer a = prove_record(r.get(), {{"-u", "0"}});
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.why, "");
}

TEST(Ic3Engine, SubIc3CompletesTheInvariant)
{
  pelkor_test::Record r = pelkor_test::read_text(kStuck);
  struct Row {
    const char *u;
    size_t messages;
  } rows[] = {{"4", 1}, {"1", 1}, {"0", 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.u);
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    Probe e(options({{"-u", row.u}, {"-v", "1"}}), &m, 0);
    std::vector<AigList> inv;
    const std::string out = run_captured([&] {
      EXPECT_EQ(e.prove(), 1);
      EXPECT_TRUE(e.get_final_invariant(&inv));
    });
    EXPECT_EQ(count_lines(out, "completing final invariant with sub-IC3 call..."), row.messages) << out;
    EXPECT_EQ(inv, (std::vector<AigList>{{aig_not(m.aig_manager->aig_var(1))}}));
    Answer a = prove_record(r.get(), {{"-u", row.u}});
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.why, "");
  }
}

// A random record (8 latches) that holds and that the unrolled search
// proves at depth 1 with frames too weak for the property itself: the
// nested run that completes the invariant must not stop at -maxdepth 1,
// or its frames are handed out as an invariant that admits a bad state.
const char *kCompletedPastTheBound =
    "aag 44 6 8 1 30\n2\n4\n6\n8\n10\n12\n14 8\n16 56\n18 28\n20 32\n22 68\n24 24\n26 59\n"
    "28 74\n88\n30 9 14\n32 31 15\n34 9 19\n36 35 12\n38 8 29\n40 10 27\n42 12 31\n44 26 22\n"
    "46 35 44\n48 8 35\n50 37 30\n52 25 36\n54 29 46\n56 31 41\n58 9 50\n60 17 38\n62 38 59\n"
    "64 34 61\n66 48 46\n68 4 63\n70 54 67\n72 44 59\n74 34 57\n76 63 55\n78 13 77\n80 7 56\n"
    "82 18 27\n84 82 28\n86 84 21\n88 86 15\n";

TEST(Ic3Engine, CompletionIgnoresTheDepthBound)
{
  pelkor_test::Record r = pelkor_test::read_text(kCompletedPastTheBound);
  for (const char *k : {"1", "2", "0"}) {
    SCOPED_TRACE(k);
    Answer a = prove_record(r.get(), {{"-maxdepth", k}});
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.why, "");
  }
}

TEST(Ic3Engine, InitialClausesThatAreInductive)
{
  pelkor_test::Record r = pelkor_test::read_text(kCounter);
  // bit2 -> !(bit0 & bit1) is not inductive alone; "counter != 7" needs
  // the full set; the clause "not all three" with the rest of the states
  // reachable is itself inductive only together with these.
  // Here: the stuck latch, whose single clause !x is inductive.
  pelkor_test::Record s = pelkor_test::read_text(kStuck);
  const int32_t clauses[] = {3, 0, 0};
  for (const char *u : {"0", "2"}) {
    pelkor_handle *h = pelkor_new();
    ASSERT_EQ(pelkor_setopt(h, "-u", u), 0);
    ASSERT_EQ(pelkor_setopt(h, "-v", "2"), 0);
    ASSERT_EQ(pelkor_set_initial_clauses(h, clauses), 0);
    ASSERT_EQ(pelkor_init(h, s.get()), 0);
    int res = -1;
    const std::string out = run_captured([&] { res = pelkor_prove(h, 0); });
    EXPECT_EQ(res, 0);
    EXPECT_EQ(count_lines(out, "got bad cube"), 0u) << out;
    int32_t *w = pelkor_witness(h);
    std::string why;
    EXPECT_TRUE(qorvy_test::check_invariant_witness(s.get(), 0, w, &why)) << why;
    pelkor_free(w);
    pelkor_delete(h);
  }
  (void)r;
}

TEST(Ic3Engine, StatisticsInOrder)
{
  pelkor_test::Record r = pelkor_test::read_text(kCounter);
  auto names = [](const std::vector<std::pair<std::string, std::string>> &s) {
    std::vector<std::string> n;
    for (const auto &p : s) n.push_back(p.first);
    return n;
  };
  const std::vector<std::string> head = {"num_solve_calls", "num_solve_sat_calls", "num_solve_unsat_calls"};
  const std::vector<std::string> solver = {"num_solve_conflicts",    "num_solve_decisions", "num_solve_propagations",
                                           "avg_solve_conflicts",    "avg_solve_decisions", "avg_solve_propagations"};
  const std::vector<std::string> cubes = {"num_added_cubes", "num_subsumed_cubes"};
  const std::vector<std::string> tail = {"num_gc_frame", "num_reset", "num_try_blocking", "get_bad_cube_time",
                                         "rec_block_cube_time", "propagate_forward_time", "generalize_model_time",
                                         "generalize_and_push_time"};
  const std::vector<std::string> times = {"try_blocking_time", "reset_time", "clausify_time"};
  const std::vector<std::string> end = {"solve_time", "solve_sat_time", "solve_unsat_time", "prove_time",
                                        "memory_used_mb"};
  auto cat = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> v;
    for (const auto &p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  // No SAT call yet: no solver entries.
  {
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    IC3 e(options({}), &m, 0);
    EXPECT_EQ(names(e.get_stats()), cat({head, cubes, tail, times, {"preprocess_time"}, end}));
    for (const auto &p : e.get_stats())
      if (p.first.size() > 5 && p.first.compare(p.first.size() - 5, 5, "_time") == 0) {
        EXPECT_EQ(p.second, "0.000");
      }
  }
  Answer a = prove_record(r.get(), {});
  EXPECT_EQ(names(a.stats), cat({head, solver, cubes, tail, times, {"preprocess_time"}, end}));
  Answer b = prove_record(r.get(), {{"-I", "1"}, {"-X", "2"}, {"-A", "-5"}, {"-P", "0"}});
  EXPECT_EQ(names(b.stats),
            cat({head, {"num_solve_approx_calls", "num_solve_approx_unsat_calls"}, solver,
                 {"avg_solve_unsat_decisions", "stddev_solve_unsat_decisions"}, cubes,
                 {"num_mic_down_calls", "num_mic_down_good", "num_mic_up_calls", "num_mic_up_good", "num_mic_abort",
                  "num_added_ctgs"},
                 tail, {"mic_up_time", "ctg_time"}, times, end}));
}

// ---- faults ----

TEST(Ic3Faults, NegativeUnrollIsRefused)
{
  pelkor_test::Record r = pelkor_test::read_text(kCounter);
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  EXPECT_THROW(IC3(options({{"-u", "-1"}}), &m, 0), Prover::error);
  Answer a = prove_record(r.get(), {{"-u", "-1"}});
  EXPECT_EQ(a.result, -1);
}

TEST(Ic3Faults, CompletionWithoutViolationGivesNoTrace)
{
  // An uninitialised latch that keeps its value; bad when it is 1.
  pelkor_test::Record r = pelkor_test::read_text("aag 1 0 1 0 0 1\n2 2 2\n2\n");
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  Probe e(options({{"-i", "0"}}), &m, 0);
  EXPECT_EQ(e.prove(), 0);
  const AigLit x = m.aig_manager->aig_var(1);
  // A chain from a state whose tail reaches no violation.
  e.cex_trace = {{aig_not(x)}, {}};
  e.cex_complete = false;
  std::vector<AigList> t{{m.aig_manager->aig_true()}};
  EXPECT_EQ(e.get_counterexample_trace(&t), -2);
  EXPECT_EQ(t, (std::vector<AigList>{{m.aig_manager->aig_true()}}));
  // A chain from the violating state: its step, then the tail.
  e.cex_trace = {{x}, {}};
  t.clear();
  EXPECT_EQ(e.get_counterexample_trace(&t), -1);
  EXPECT_EQ(t, (std::vector<AigList>{{x}, {x}}));
}

TEST(Ic3Faults, RelativeInductionTailFindsAnEarlierViolation)
{
  // With relative induction the tail looks for the violation at u first;
  // a chain ending in a state that violates at once has none there.
  pelkor_test::Record r = pelkor_test::read_text("aag 1 0 1 0 0 1\n2 2 2\n2\n");
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  Probe e(options({}), &m, 0);
  EXPECT_EQ(e.prove(), 0);
  const AigLit x = m.aig_manager->aig_var(1);
  e.cex_trace = {{x}, {}};
  e.cex_complete = false;
  std::vector<AigList> t;
  EXPECT_EQ(e.get_counterexample_trace(&t), -1);
  EXPECT_EQ(t, (std::vector<AigList>{{x}, {x}}));
  // A record where a proof with "-u" 1 ends in such a chain (found by a
  // random search): the verdict came without a trace.
  pelkor_test::Record q = pelkor_test::read_text(
      "aag 27 1 8 0 18 1 0 0 0\n2\n4 46 0\n6 49 0\n8 28 0\n10 4 1\n12 10 0\n14 28 1\n16 4 0\n18 30 18\n54\n"
      "20 3 15\n22 4 5\n24 14 19\n26 5 12\n28 9 23\n30 4 16\n32 25 7\n34 33 3\n36 15 12\n38 2 6\n40 26 28\n"
      "42 9 25\n44 13 34\n46 44 3\n48 12 29\n50 41 27\n52 51 51\n54 16 4\n");
  ASSERT_TRUE(engine_test::Explicit(q.get()).bad_reachable());
  Answer a = prove_record(q.get(), {{"-u", "1"}});
  EXPECT_EQ(a.result, 1);
  EXPECT_EQ(a.why, "");
}

TEST(Ic3Faults, FailureInsideProveLeavesTheEngineDestructible)
{
  pelkor_test::Record r = pelkor_test::read_text(kCounter);
  for (int at : {0, 1, 3}) {
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    auto e = std::make_unique<Probe>(options({{"-u", "0"}}), &m, 0);
    e->throw_at_frame = at;
    EXPECT_THROW(e->prove(), std::bad_alloc) << at;
    EXPECT_FALSE(e->get_stats().empty());
    e.reset();
  }
}

namespace {

// Exits 0 when the handle answered -1 and could be deleted.
[[noreturn]] void prove_out_of_memory(aiger *r)
{
  pelkor_handle *h = pelkor_new();
  if (pelkor_init(h, r) != 0) std::exit(3);
  long pages = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  if (pages <= 0) std::exit(2);
  struct rlimit rl;
  getrlimit(RLIMIT_AS, &rl);
  rl.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (4u << 20);
  setrlimit(RLIMIT_AS, &rl);
  const int res = pelkor_prove(h, 0);
  pelkor_delete(h);
  std::exit(res == -1 ? 0 : 1);
}

}  // namespace

TEST(Ic3Faults, OutOfMemoryAnswersMinusOne)
{
  if (kSanitized) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  std::vector<qorvy_test::HwmccFile> files = qorvy_test::hwmcc_files();
  const qorvy_test::HwmccFile *big = nullptr;
  for (const auto &f : files)
    if (f.name == "neclaftp3002.aig") big = &f;
  if (big == nullptr) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
  pelkor_test::Record r(aiger_init());
  ASSERT_EQ(aiger_open_and_read_from_file(r.get(), big->path.c_str()), nullptr);
  EXPECT_EXIT(prove_out_of_memory(r.get()), testing::ExitedWithCode(0), "");
}

// ---- k-liveness ----

namespace {

// Justice on a latch that stays 0: the justice literal never holds.
const char *kLiveNever = "aag 1 0 1 0 0 0 0 1 0\n2 2\n1\n2\n";
// Justice on a latch that toggles: holds every other step (lasso of 2).
const char *kLiveToggle = "aag 1 0 1 0 0 0 0 1 0\n2 3\n1\n2\n";
// Justice on an input: a free input makes a lasso at once; the latch
// records that the input was ever 1 and the justice is its value, which
// stays 1 once it got there.
const char *kLiveInput = "aag 3 1 1 0 1 0 0 1 0\n2\n4 6\n1\n4\n6 5 3\n";

}  // namespace

namespace {

// A liveness proof's invariant, read from the engine's frames the way the
// final invariant collects them (the engine hands out none once k was
// raised), and the extension's variables as the model names them: the
// monitor's latches and input above the record's variables, then the
// counter latches in the order of the stages. Clauses in AIGER literals.
void live_witness(const IC3 &e, const Model &m, const aiger *r, qorvy_test::LiveExtension *ext,
                  std::vector<std::vector<unsigned>> *inv)
{
  auto aiger_lit = [](AigLit l) { return 2u * static_cast<unsigned>(aig_var_index(l)) + (aig_sign(l) ? 1u : 0u); };
  inv->clear();
  if (e.frames.size() >= 2) {
    size_t i = 1;
    while (i < e.frames.size() && e.frames[i].size() > e.inactive_counts[i]) ++i;
    for (size_t j = i + 1; j < e.frames.size(); ++j)
      for (const FrameCube &c : e.frames[j]) {
        if (!c.active) continue;
        inv->emplace_back();
        for (AigLit l : c.lits) inv->back().push_back(aiger_lit(aig_not(l)));
      }
  }
  std::vector<unsigned> extra;
  for (AigLit v : m.statevars())
    if (static_cast<unsigned>(aig_var_index(v)) > r->max_var) extra.push_back(static_cast<unsigned>(aig_var_index(v)));
  const size_t k = static_cast<size_t>(e.klive.k);
  ext->counters.assign(extra.end() - static_cast<long>(std::min(k, extra.size())), extra.end());
  ext->flags.assign(extra.begin(), extra.end() - static_cast<long>(ext->counters.size()));
  for (AigLit v : m.inputs())
    if (static_cast<unsigned>(aig_var_index(v)) > r->max_var) ext->reset_input = static_cast<unsigned>(aig_var_index(v));
  ext->unroll = e.opts.ic3_unroll;
}

// Proves justice property prop with the engine itself; "" when it holds and
// its witness checks on the record.
std::string prove_live_checked(const aiger *r, const OptList &optv, size_t prop = 0)
{
  Model m;
  if (!m.init_from_aiger(const_cast<aiger *>(r))) return "record refused";
  IC3 e(options(optv), &m, prop);
  const int32_t res = e.prove();
  if (res != 1) return "result " + std::to_string(res);
  qorvy_test::LiveExtension ext;
  std::vector<std::vector<unsigned>> inv;
  live_witness(e, m, r, &ext, &inv);
  std::string why;
  if (!qorvy_test::check_live_invariant(r, prop, ext, inv, &why)) return "k " + std::to_string(e.klive.k) + ": " + why;
  return "";
}

}  // namespace

TEST(Ic3Liveness, AlwaysHoldingLiteralWithKZero)
{
  pelkor_test::Record r = pelkor_test::read_text(kLiveNever);
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  const size_t latches = m.statevars().size();
  IC3 e(options({}), &m, 0);
  EXPECT_EQ(e.prove(), 1);
  EXPECT_EQ(e.klive.k, 0);
  EXPECT_EQ(m.statevars().size(), latches);
  std::vector<AigList> inv;
  EXPECT_TRUE(e.get_final_invariant(&inv));
  ASSERT_FALSE(e.get_stats().empty());
  EXPECT_EQ(e.get_stats()[0], (std::pair<std::string, std::string>("live_reached_k", "0")));
  Answer a = prove_record(r.get(), {});
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.why, "");
  EXPECT_EQ(prove_live_checked(r.get(), {}), "");
}

TEST(Ic3Liveness, LiveCheckerRejectsWrongWitnesses)
{
  // Toggling justice with a fairness on the latch and an input: a monitor
  // of two flags; acc recurs, so no k bounds it.
  pelkor_test::Record t = pelkor_test::read_text("aag 2 1 1 0 0 0 0 1 1\n2\n4 5\n1\n4\n2\n");
  ASSERT_TRUE(t);
  std::string why;
  qorvy_test::LiveExtension ext;
  ext.flags = {3, 4};
  ext.reset_input = 5;
  EXPECT_FALSE(qorvy_test::check_live_invariant(t.get(), 0, ext, {}, &why));
  EXPECT_NE(why.find("!s_k"), std::string::npos) << why;
  ext.counters = {6, 7, 8};
  EXPECT_FALSE(qorvy_test::check_live_invariant(t.get(), 0, ext, {}, &why));
  // Naming a record variable, or one twice, is refused.
  ext.counters = {2};
  EXPECT_FALSE(qorvy_test::check_live_invariant(t.get(), 0, ext, {}, &why));
  EXPECT_NE(why.find("inside the record"), std::string::npos) << why;
  ext.counters = {3};
  EXPECT_FALSE(qorvy_test::check_live_invariant(t.get(), 0, ext, {}, &why));
  // A justice that never holds: k = 0 and "latch is 0" prove it; the
  // same clause fails once the flag it needs is named wrongly.
  pelkor_test::Record n = pelkor_test::read_text(kLiveNever);
  qorvy_test::LiveExtension none;
  EXPECT_TRUE(qorvy_test::check_live_invariant(n.get(), 0, none, {{3}}, &why)) << why;
  EXPECT_FALSE(qorvy_test::check_live_invariant(n.get(), 0, none, {}, &why));
  none.unroll = 2;
  EXPECT_TRUE(qorvy_test::check_live_invariant(n.get(), 0, none, {{3}}, &why)) << why;
}

TEST(Ic3Liveness, LassoFromTheComplement)
{
  for (const char *text : {kLiveToggle, kLiveInput}) {
    pelkor_test::Record r = pelkor_test::read_text(text);
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    IC3 e(options({{"-v", "2"}}), &m, 0);
    int32_t res = -1;
    const std::string out = run_captured([&] { res = e.prove(); });
    EXPECT_EQ(res, 0) << text;
    EXPECT_EQ(count_lines(out, "found lasso-shape cex for liveness property 0"), 1u) << out;
    std::vector<AigList> t;
    EXPECT_GE(e.get_counterexample_trace(&t), 0);
    Answer a = prove_record(r.get(), {});
    EXPECT_EQ(a.result, 1) << text;
    EXPECT_EQ(a.why, "") << text;
    ASSERT_FALSE(a.witness.empty());
    EXPECT_GE(a.witness[0], 0);  // the loop index comes first
  }
}

TEST(Ic3Liveness, BoundOnKAndNoComplement)
{
  pelkor_test::Record r = pelkor_test::read_text(kLiveToggle);
  {
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    IC3 e(options({{"-ic3-klive-max", "2"}, {"-L", "0"}, {"-v", "2"}}), &m, 0);
    int32_t res = -1;
    const std::string out = run_captured([&] { res = e.prove(); });
    EXPECT_EQ(res, 2);
    EXPECT_EQ(e.klive.k, 2);
    EXPECT_EQ(count_lines(out, "reached bound on k counter for liveness property 0: 2"), 1u) << out;
    EXPECT_EQ(count_lines(out, "extending k counter for liveness property 0 to "), 2u) << out;
    EXPECT_EQ(count_lines(out, "found lasso"), 0u);
    EXPECT_EQ(e.get_stats()[0], (std::pair<std::string, std::string>("live_reached_k", "2")));
  }
  // Without the complement a violated property is only ever undecided.
  for (const char *k : {"3", "6"}) {
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    IC3 e(options({{"-L", "0"}, {"-k", k}}), &m, 0);
    EXPECT_EQ(e.prove(), 2) << k;
  }
}

// ---- random records ----

namespace {

// Random records and the explicit-state reference are shared with the other engines' tests.
using engine_test::Explicit;
using engine_test::RandomRecord;
using engine_test::random_record;

// Random records against explicit-state search under each setting; with
// `live_too`, every fourth record has a justice property instead (its proofs
// re-checked on the checker's own extension).
void check_random_records(unsigned seed, int rounds, const std::vector<OptList> &settings, bool live_too)
{
  std::mt19937 rng(seed);
  int safe = 0, unsafe = 0;
  for (int round = 0; round < rounds; round++) {
    const unsigned L = 3 + static_cast<unsigned>(round % 8);
    const bool live = live_too && round % 4 == 3;
    RandomRecord rr = random_record(rng, live ? 1 : 2, L, 6 + L, round % 3 == 0, live ? 1 : 0, 0);
    ASSERT_TRUE(rr.rec) << rr.text;
    const bool violated = live ? Explicit(rr.rec.get()).fair_cycle() : Explicit(rr.rec.get()).bad_reachable();
    (violated ? unsafe : safe)++;
    for (const OptList &o : settings) {
      std::string name;
      for (const auto &p : o) name += p.first + " " + p.second + " ";
      Answer a = prove_record(rr.rec.get(), o);
      EXPECT_EQ(a.result, violated ? 1 : 0) << name << "\n" << rr.text;
      if (!live || a.result == 1) {
        EXPECT_EQ(a.why, "") << name << "\n" << rr.text;
      }
    }
    if (live && !violated) {
      EXPECT_EQ(prove_live_checked(rr.rec.get(), {}), "") << rr.text;
    }
  }
  EXPECT_GT(safe, 1);
  EXPECT_GT(unsafe, 1);
}

}  // namespace

TEST(Ic3Random, SafetyAgainstExplicitReachability)
{
  const std::vector<OptList> settings = {
      {},
      {{"-I", "1"}, {"-g", "0"}},
      {{"-I", "1"}, {"-g", "1"}},
      {{"-I", "1"}, {"-X", "0"}},
      {{"-I", "1"}, {"-X", "3"}},
      {{"-I", "1"}, {"-D", "0"}},
      {{"-G", "0"}},
      {{"-C", "0"}},
      {{"-i", "0"}},
      {{"-x", "1"}},
      {{"-u", "0"}},
      {{"-m", "0"}},
      {{"-m", "3"}},
      {{"-r", "0"}},
      {{"-P", "0"}},
      {{"-c", "1"}},
      {{"-A", "-5"}},
      {{"-r", "3"}, {"-O", "2"}},
  };
  check_random_records(53, kSanitized ? 6 : 16, settings, false);
}

// With the threshold at 0 every frame keeps the property solver of the one
// before (on the competition files only hard frames do).
TEST(Ic3Random, KeptPropertySolverAgainstExplicitReachability)
{
  struct Restore {
    uint64_t before = pelkor::set_ic3_keep_prop_conflicts(0);
    ~Restore() { pelkor::set_ic3_keep_prop_conflicts(before); }
  } restore;
  const std::vector<OptList> settings = {{}, {{"-u", "0"}}, {{"-m", "0"}}, {{"-P", "0"}}, {{"-r", "3"}, {"-O", "2"}}};
  check_random_records(5301, kSanitized ? 8 : 40, settings, true);
}

TEST(Ic3Random, LivenessAgainstFairCycles)
{
  std::mt19937 rng(54);
  int live = 0, lasso = 0;
  const int rounds = kSanitized ? 10 : 24;
  for (int round = 0; round < rounds; round++) {
    const unsigned L = 2 + static_cast<unsigned>(round % 4);
    RandomRecord rr = random_record(rng, 1, L, 5 + L, round % 4 == 0, 1 + round % 2, round % 3 == 0 ? 1 : 0);
    ASSERT_TRUE(rr.rec) << rr.text;
    const bool cycle = Explicit(rr.rec.get()).fair_cycle();
    (cycle ? lasso : live)++;
    Answer a = prove_record(rr.rec.get(), {});
    EXPECT_EQ(a.result, cycle ? 1 : 0) << rr.text;
    if (a.result == 1) {
      EXPECT_EQ(a.why, "") << rr.text;
    } else if (a.result == 0) {
      // The proof's invariant over the record and the monitor and counter
      // latches, re-checked on the checker's own extension.
      EXPECT_EQ(prove_live_checked(rr.rec.get(), {}), "") << rr.text;
      if (!kSanitized) {
        EXPECT_EQ(prove_live_checked(rr.rec.get(), {{"-u", "0"}}), "") << rr.text;
      }
    }
    Answer b = prove_record(rr.rec.get(), {{"-a", "bmc"}, {"-k", "12"}});
    if (b.result == 1) {
      EXPECT_EQ(a.result, 1) << rr.text;
    }
  }
  EXPECT_GT(live, 1);
  EXPECT_GT(lasso, 1);
}

// ---- competition files ----

TEST(Ic3Hwmcc, VerdictsWithWitnesses)
{
  std::vector<qorvy_test::HwmccFile> files = qorvy_test::hwmcc_files();
  if (files.empty()) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
  // ABC's pdr decides within this many seconds; the sanitized run takes
  // only the fastest.
  const bool sweep = std::getenv("QORVY_SWEEP") != nullptr;
  const double limit = sweep ? 3.0 : kSanitized ? 0.1 : 0.5;
  // A budget of CPU seconds, so that a loaded machine does not cut a proof
  // short. The slowest of them take ours 12 to 26 s (cal81,
  // picorv32-check-p05); the normal build waits for them, the sanitized
  // one has only the fastest.
  const int budget_s = sweep ? 60 : kSanitized ? 6 : 40;
  int checked = 0;
  std::vector<std::string> undecided;
  for (const qorvy_test::HwmccFile &f : files) {
    std::string expected = f.verdict;
    if (f.set == "hwmcc20") {
      std::ifstream csv(qorvy_test::shared_data_dir() + "/hwmcc-aiger/hwmcc20/expected.csv");
      std::string line;
      while (std::getline(csv, line))
        if (line.compare(0, f.name.size() + 1, f.name + ",") == 0) {
          std::vector<std::string> cols;
          std::stringstream ss(line);
          std::string c;
          while (std::getline(ss, c, ',')) cols.push_back(c);
          if (cols.size() > 5) expected = cols[5];
        }
    }
    const bool safe = expected == "safe", unsafe = expected.compare(0, 6, "unsafe") == 0;
    if (!(safe || unsafe) || f.abc_seconds < 0 || f.abc_seconds > limit || f.verdict == "undecided") continue;
    SCOPED_TRACE(f.name);
    pelkor_test::Record r(aiger_init());
    ASSERT_EQ(aiger_open_and_read_from_file(r.get(), f.path.c_str()), nullptr);
    // The proof runs in a child with a time budget: a file the engine does
    // not decide in time is reported, a wrong or unchecked answer fails.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const struct rlimit cpu = {static_cast<rlim_t>(budget_s), static_cast<rlim_t>(budget_s) + 1};
      setrlimit(RLIMIT_CPU, &cpu);
      Answer a = prove_record(r.get(), {});
      if (!a.why.empty()) std::fprintf(stderr, "%s: %s\n", f.name.c_str(), a.why.c_str());
      std::_Exit(!a.why.empty() ? 20 : a.result == 0 ? 10 : a.result == 1 ? 11 : a.result == 2 ? 12 : 3);
    }
    int status = 0;
    bool done = false;
    // The wall-clock cap only guards against a child that stops using CPU.
    for (int waited = 0; waited < 10000 * budget_s; waited += 20) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        done = true;
        break;
      }
      usleep(20000);
    }
    if (!done) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    if (!done || (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))) {
      undecided.push_back(f.name);
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    EXPECT_NE(code, 20) << "witness check failed";
    EXPECT_EQ(code, safe ? 10 : 11);
    checked++;
  }
  for (const std::string &n : undecided) std::printf("not decided within %d s of CPU: %s\n", budget_s, n.c_str());
  EXPECT_GT(checked, 0);
  // Decided within the budget, with the witness checked (its invariant of
  // about 2700 clauses once took the checker 95 s); ours takes about 20 s
  // of CPU in an optimised build.
#ifdef NDEBUG
  const bool optimised = !kSanitized;
#else
  const bool optimised = false;
#endif
  if (optimised) {
    for (const char *n : {"pdtvistwoall1.aig"}) {
      EXPECT_EQ(std::count(undecided.begin(), undecided.end(), n), 0) << n;
    }
  }
}

TEST(Ic3Check, CheckerRejectsWrongInvariants)
{
  // The checker itself must fail on invariants that are not ones.
  pelkor_test::Record r = pelkor_test::read_text(kCounter);
  std::string why;
  // "bit2 is 0" holds initially and excludes 7, but is not inductive.
  EXPECT_FALSE(qorvy_test::check_invariant(r.get(), 0, {{7}}, &why));
  EXPECT_NE(why.find("Inv & C & T"), std::string::npos) << why;
  // "bit0 is 1" fails initially.
  EXPECT_FALSE(qorvy_test::check_invariant(r.get(), 0, {{2}}, &why));
  EXPECT_NE(why.find("Init"), std::string::npos) << why;
  // "true" does not exclude the bad state.
  EXPECT_FALSE(qorvy_test::check_invariant(r.get(), 0, {}, &why));
  EXPECT_NE(why.find("Bad"), std::string::npos) << why;
  pelkor_test::Record s = pelkor_test::read_text(kStuck);
  EXPECT_TRUE(qorvy_test::check_invariant(s.get(), 0, {{3}}, &why)) << why;
}

