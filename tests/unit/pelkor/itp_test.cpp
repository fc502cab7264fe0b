// The interpolation manager and the interpolation engines ("itp", "itps",
// "dar", "kivu"). The built-in backend gives no proofs, so the engines are
// run on the proof-logging solver of support/proof_sat.h, installed as the
// proof source for the duration of a test; that solver is itself checked
// against the built-in solver and its proofs replayed. Verdicts are checked
// against explicit-state reachability written here, traces replayed and
// invariants re-checked on the AIGER record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "aiger/aiger.h"
#include "pelkor/itp.h"
#include "pelkor/itpdar.h"
#include "pelkor/itpmc.h"
#include "pelkor/itpseq.h"
#include "pelkor/kivu.h"
#include "pelkor/model.h"
#include "pelkor/opts.h"
#include "pelkor/pelkor.h"
#include "pelkor/prover.h"
#include "pelkor/rimsatsolver.h"
#include "pelkor_test_util.h"
#include "rimsat/rimsat.h"
#include "support/aiger_check.h"
#include "support/aiger_invariant.h"
#include "support/aiger_sim.h"
#include "support/pelkor_driver.h"
#include "support/proof_sat.h"

using namespace pelkor;
using qorvy_test::ProofSat;
using qorvy_test::ProofSatFactory;

namespace {

typedef std::vector<std::pair<std::string, std::string>> OptList;
typedef std::vector<int> Clause;

// The proof source of the engines while in scope.
struct UseProofs {
  explicit UseProofs(SatSolverFactory *f) { set_proof_factory(f); }
  ~UseProofs() { set_proof_factory(nullptr); }
};

// 1 sat, 0 unsat by the built-in solver's flat interface.
int flat_solve(int nvars, const std::vector<Clause> &cs, const std::vector<int> &assume = {})
{
  RimSat_ptr s = RimSat_Create();
  for (int i = 0; i < nvars; i++) RimSat_New_Variable(s);
  for (const Clause &c : cs) RimSat_Add_Clause(s, c.data(), static_cast<int>(c.size()));
  const int r = assume.empty() ? RimSat_Solve(s)
                               : RimSat_Solve_Assume(s, static_cast<int>(assume.size()), assume.data());
  RimSat_Delete(s);
  return r;
}

Clause random_clause(std::mt19937 &rng, int nvars, int len)
{
  Clause c;
  for (int i = 0; i < len; i++) {
    const int v = 1 + static_cast<int>(rng() % static_cast<unsigned>(nvars));
    c.push_back(rng() & 1 ? v : -v);
  }
  return c;
}

bool satisfies(const std::function<SatValue(SatLit)> &val, const Clause &c)
{
  for (int l : c)
    if (val(l) == SatValue_True) return true;
  return false;
}

}  // namespace

// ---- the proof solver of the tests ----

TEST(ItpProofSolver, AnswersAsTheBuiltInSolverWithReplayedProofs)
{
  std::mt19937 rng(55);
  const int rounds = kSanitized ? 40 : 200;
  int sat = 0, unsat = 0;
  for (int round = 0; round < rounds; round++) {
    const int n = 8 + round % 25;
    ProofSat s;
    for (int i = 0; i < n; i++) s.new_var();
    std::vector<Clause> cs;
    // Three incremental steps: clauses added between searches.
    for (int step = 0; step < 3; step++) {
      const int m = static_cast<int>(n * (1.4 + 0.5 * step));
      for (int i = static_cast<int>(cs.size()); i < m; i++) {
        cs.push_back(random_clause(rng, n, 1 + static_cast<int>(rng() % 4)));
        s.add_clause(cs.back());
      }
      std::vector<int> assume;
      for (int i = 0; i < static_cast<int>(rng() % 4); i++) assume.push_back(random_clause(rng, n, 1)[0]);
      const int expect = flat_solve(n, cs, assume);
      ASSERT_NE(expect, -1);
      const bool got = s.solve(assume);
      EXPECT_EQ(got, expect == 1) << "round " << round << " step " << step;
      if (got) {
        sat++;
        auto val = [&](SatLit l) { return s.get_model_value(l); };
        for (const Clause &c : cs) EXPECT_TRUE(satisfies(val, c));
        for (int a : assume) EXPECT_EQ(s.get_model_value(a), SatValue_True);
      } else {
        unsat++;
        const uint64_t root = s.get_unsat_proof();
        ASSERT_NE(root, 0u);
        EXPECT_EQ(qorvy_test::replay_proof(s, root), "") << "round " << round << " step " << step;
        // The core: negations of assumptions, which with the clauses
        // already contradict.
        SatLitSet core;
        s.get_unsat_core(core);
        std::vector<int> sub;
        for (SatLit l : core) {
          EXPECT_NE(std::find(assume.begin(), assume.end(), -l), assume.end());
          sub.push_back(-l);
        }
        EXPECT_EQ(flat_solve(n, cs, sub.empty() ? std::vector<int>{} : sub), 0);
      }
    }
  }
  EXPECT_GT(sat, 10);
  EXPECT_GT(unsat, 10);
}

TEST(ItpProofSolver, WithoutProofsTheRootIsZero)
{
  ProofSat s(false);
  const int v = s.new_var();
  s.add_clause(std::vector<SatLit>{v});
  EXPECT_FALSE(s.solve({-v}));
  EXPECT_EQ(s.get_unsat_proof(), 0u);
  EXPECT_THROW(get_proof(&s, Options()), Prover::error);
}

// ---- the interpolation manager ----

namespace {

// The value of a under an assignment of variable indices.
bool eval_at(AigLit a, const std::map<int, bool> &vals)
{
  return pelkor_test::eval(a, [&](int i) {
    auto it = vals.find(i);
    return it != vals.end() && it->second;
  });
}

// The variable indices in the cone of a.
std::set<int> support(AigLit a)
{
  std::set<int> s;
  for (AigLit n : pelkor_test::cone(a))
    if (!aig_is_and(n) && aig_var_index(n) != 0) s.insert(aig_var_index(n));
  return s;
}

// Tseitin clauses of an AIG over variable indices 1..base, new variables
// above; returns the literal of a.
int encode(AigLit a, int *next_var, std::vector<Clause> *out)
{
  std::map<uint64_t, int> var;
  for (AigLit n : pelkor_test::cone(a)) {
    if (!aig_is_and(n)) {
      const int i = aig_var_index(n);
      if (i == 0) {
        const int t = ++*next_var;
        out->push_back({t});
        var[aig_id(n)] = t;
      } else {
        var[aig_id(n)] = i;
      }
      continue;
    }
    auto lit = [&](AigLit c) { return aig_sign(c) ? -var[aig_id(c)] : var[aig_id(c)]; };
    const int x = ++*next_var, l = lit(aig_left(n)), r = lit(aig_right(n));
    out->push_back({-x, l});
    out->push_back({-x, r});
    out->push_back({x, -l, -r});
    var[aig_id(n)] = x;
  }
  return aig_sign(a) ? -var[aig_id(a)] : var[aig_id(a)];
}

}  // namespace

TEST(ItpManager, GroupsShareLeavesNotGates)
{
  AigManager m;
  ProofSat s;
  ItpManager itp(&m, &s, false);
  const int g0 = itp.new_group(), g1 = itp.new_group();
  EXPECT_EQ(itp.num_groups(), 2);
  const AigLit x = m.aig_var(1), y = m.aig_var(2), a = m.aig_and(x, aig_not(y));
  const SatLit a0 = itp.clausify(a, g0);
  EXPECT_EQ(itp.clausify(a, g0), a0);
  const SatLit a1 = itp.clausify(a, g1);
  EXPECT_NE(std::abs(a1), std::abs(a0));
  for (AigLit leaf : {x, y}) {
    EXPECT_NE(itp.lookup(leaf, g0), 0);
    EXPECT_EQ(itp.lookup(leaf, g0), itp.lookup(leaf, g1));
  }
  EXPECT_EQ(itp.lookup(m.aig_and(x, y), g0), 0);
}

TEST(ItpManager, LeafClausesAndEmptyB)
{
  AigManager m;
  const AigLit x = m.aig_var(1), y = m.aig_var(2), w = m.aig_var(3);
  {
    // Both leaf clauses over B variables only: true.
    ProofSat s;
    ItpManager itp(&m, &s, false);
    itp.new_group();
    const int b = itp.new_group();
    itp.clausify(y, b);
    const SatLit v = itp.lookup(y, b);
    s.add_clause(std::vector<SatLit>{v});
    s.add_clause(std::vector<SatLit>{-v});
    ASSERT_FALSE(s.solve({}));
    const uint64_t p = s.get_unsat_proof();
    EXPECT_EQ(qorvy_test::replay_proof(s, p), "");
    EXPECT_EQ(itp.interpolant(p, {b}), m.aig_true());
    // No B group: every clause is an A clause, every pivot local.
    EXPECT_EQ(itp.interpolant(p, {}), m.aig_false());
  }
  {
    // (a | y | w) and (!a) with a private to A, (!y) and (!w) in B: the A
    // clause gives y | w, the interpolant is y | w.
    ProofSat s;
    ItpManager itp(&m, &s, false);
    const int a_grp = itp.new_group(), b = itp.new_group();
    itp.clausify(m.aig_and(aig_not(y), aig_not(w)), b);
    const SatLit vy = itp.lookup(y, b), vw = itp.lookup(w, b);
    const SatLit a = s.new_var();
    itp.set_group(a, a_grp);
    s.add_clause(std::vector<SatLit>{a, vy, vw});
    s.add_clause(std::vector<SatLit>{-a});
    s.add_clause(std::vector<SatLit>{-vy});
    s.add_clause(std::vector<SatLit>{-vw});
    ASSERT_FALSE(s.solve({}));
    const AigLit i = itp.interpolant(s.get_unsat_proof(), {b});
    for (int mask = 0; mask < 8; mask++) {
      std::map<int, bool> vals{{1, (mask & 1) != 0}, {2, (mask & 2) != 0}, {3, (mask & 4) != 0}};
      EXPECT_EQ(eval_at(i, vals), vals[2] || vals[3]) << mask;
    }
    EXPECT_TRUE(support(i).count(1) == 0);
  }
  {
    // A leaf asserted by the A group alone, its negation by B: the
    // interpolant is the leaf (a clause of the shared variable alone would
    // read as a B clause and give true).
    ProofSat s;
    ItpManager itp(&m, &s, false);
    const int a_grp = itp.new_group(), b = itp.new_group();
    s.add_clause(std::vector<SatLit>{itp.clausify(x, a_grp)});
    s.add_clause(std::vector<SatLit>{itp.clausify(aig_not(x), b)});
    ASSERT_FALSE(s.solve({}));
    const AigLit i = itp.interpolant(s.get_unsat_proof(), {b});
    EXPECT_TRUE(eval_at(i, {{1, true}}));
    EXPECT_FALSE(eval_at(i, {{1, false}}));
  }
}

TEST(ItpManager, RandomGroupsEveryCut)
{
  std::mt19937 rng(5);
  const int rounds = kSanitized ? 12 : 150;
  int checked = 0;
  for (int round = 0; round < rounds; round++) {
    const int n = 4 + round % 6, groups = 2 + round % 3;
    AigManager m;
    ProofSat s;
    ItpManager itp(&m, &s, round % 2 == 1);
    for (int g = 0; g < groups; g++) itp.new_group();
    std::vector<std::vector<Clause>> by_group(static_cast<size_t>(groups));
    std::vector<Clause> all;
    // Clauses until unsatisfiable (by the flat solver on our own copy).
    for (int tries = 0; tries < 200; tries++) {
      const int g = static_cast<int>(rng() % static_cast<unsigned>(groups));
      const Clause c = random_clause(rng, n, 1 + static_cast<int>(rng() % 3));
      AigLit f = m.aig_false();
      for (int l : c) {
        const AigLit v = m.aig_var(std::abs(l));
        f = aig_not(m.aig_and(aig_not(f), l < 0 ? v : aig_not(v)));
      }
      s.add_clause(std::vector<SatLit>{itp.clausify(f, g)});
      by_group[static_cast<size_t>(g)].push_back(c);
      all.push_back(c);
      if (flat_solve(n, all) == 0) break;
    }
    if (flat_solve(n, all) != 0) continue;
    ASSERT_FALSE(s.solve({}));
    const uint64_t p = s.get_unsat_proof();
    ASSERT_EQ(qorvy_test::replay_proof(s, p), "");
    for (int cut = 0; cut <= groups; cut++) {
      std::vector<int> b;
      std::vector<Clause> a_cls, b_cls;
      std::set<int> a_vars, b_vars;
      for (int g = 0; g < groups; g++) {
        const bool in_b = g >= cut;
        if (in_b) b.push_back(g);
        for (const Clause &c : by_group[static_cast<size_t>(g)]) {
          (in_b ? b_cls : a_cls).push_back(c);
          for (int l : c) (in_b ? b_vars : a_vars).insert(std::abs(l));
        }
      }
      const AigLit i = itp.interpolant(p, b);
      for (int v : support(i)) EXPECT_TRUE(a_vars.count(v) && b_vars.count(v)) << "variable " << v;
      // A & !I and I & B are unsatisfiable.
      int next = n;
      std::vector<Clause> enc;
      const int il = encode(i, &next, &enc);
      std::vector<Clause> q1 = a_cls, q2 = b_cls;
      q1.insert(q1.end(), enc.begin(), enc.end());
      q1.push_back({-il});
      q2.insert(q2.end(), enc.begin(), enc.end());
      q2.push_back({il});
      EXPECT_EQ(flat_solve(next, q1), 0) << "A does not imply I, round " << round << " cut " << cut;
      EXPECT_EQ(flat_solve(next, q2), 0) << "I & B satisfiable, round " << round << " cut " << cut;
      checked++;
    }
  }
  EXPECT_GT(checked, rounds);
}

TEST(ItpUnroll, FramesAndBase)
{
  pelkor_test::Record r = pelkor_test::read_text("aag 3 1 1 0 1 1\n2\n4 6\n4\n6 2 4\n");
  ASSERT_TRUE(r);
  Model model;
  ASSERT_TRUE(model.init_from_aiger(r.get()));
  ItpUnroll u(&model);
  const AigLit v = model.statevars()[0], i = model.inputs()[0];
  const AigLit v0 = u.unroll(v, 0), v1 = u.unroll(v, 1);
  EXPECT_EQ(aig_var_index(v0), aig_var_index(v));
  EXPECT_NE(aig_var_index(v1), aig_var_index(v));
  EXPECT_GE(aig_var_index(v1), model.next_var_index);
  EXPECT_EQ(u.base(v0), v);
  EXPECT_EQ(u.base(v1), v);
  EXPECT_EQ(u.base(aig_not(v1)), aig_not(v));
  EXPECT_NE(u.unroll(i, 1), u.unroll(i, 2));
  for (int k = 0; k < 3; k++) EXPECT_EQ(u.unroll(model.next(v), k), u.unroll(v, k + 1)) << k;
  // An AND over a frame's copies maps back to the model's AND.
  const AigLit g = model.aig_manager->aig_and(v, aig_not(i));
  EXPECT_EQ(u.base(u.unroll(g, 2)), g);
}

// ---- engines with the built-in backend ----

namespace {

// A latch from 0 that keeps its value; bad when it is 1 (never).
const char *kStuck = "aag 1 0 1 0 0 1\n2 2\n2\n";
// A latch from 1 that keeps its value; bad at once.
const char *kStuckOne = "aag 1 0 1 0 0 1\n2 2 1\n2\n";
// Three-bit counter from 0; bad at 7 (a counterexample of 8 steps).
const char *kCounter =
    "aag 11 0 3 0 8 1\n2 3\n4 13\n6 21\n22\n"
    "8 4 3\n10 5 2\n12 9 11\n14 2 4\n16 6 15\n18 7 14\n20 17 19\n22 14 6\n";
// A justice property (liveness).
const char *kLive = "aag 1 0 1 0 0 0 0 1 0\n2 3\n1\n2\n";
// A constraint over an input, so the initial states depend on inputs.
const char *kInputInit = "aag 2 1 1 0 0 1 1\n2\n4 4\n4\n2\n";

std::string write_tmp(const std::string &text)
{
  char name[] = "/tmp/itp_test_XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  FILE *f = fdopen(fd, "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return name;
}

qorvy_test::DriverResult drive(const std::string &text, const std::vector<std::string> &opts)
{
  const std::string file = write_tmp(text);
  std::vector<std::string> args = opts;
  args.push_back(file);
  qorvy_test::DriverResult r = qorvy_test::run_pelkor_driver(args, nullptr);
  std::remove(file.c_str());
  return r;
}

std::string ctor_error(const std::string &algo, const std::string &solver)
{
  pelkor_test::Record r = pelkor_test::read_text(kCounter);
  Model model;
  EXPECT_TRUE(model.init_from_aiger(r.get()));
  Options o;
  EXPECT_TRUE(o.set("-s", solver));
  try {
    std::unique_ptr<Prover> p(Prover::create(algo, o, &model, 0));
    if (algo == "itp") p->prove();
  } catch (const Prover::error &e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(ItpBuiltIn, EnginesFailWithTheMissingProofError)
{
  for (const char *a : {"itps", "dar", "kivu", "itp"}) {
    qorvy_test::DriverResult r = drive(kCounter, {"-a", a});
    EXPECT_EQ(r.status, 0) << a;
    EXPECT_EQ(r.result, -1) << a;
    // The constructor failed, so there is no engine; "itp" fails later.
    EXPECT_EQ(r.stats.empty(), std::string(a) != "itp") << a;
  }
  // The liveness-to-safety wrappers build their inner engine only for a
  // liveness property (their failure there is checked with the wrappers);
  // on this safety property they answer undecided.
  for (const char *a : {"l2s-itp", "l2s-itps", "l2s-dar", "l2s-kivu"}) {
    qorvy_test::DriverResult r = drive(kCounter, {"-a", a});
    EXPECT_EQ(r.status, 0) << a;
    EXPECT_EQ(r.result, 2) << a;
    EXPECT_TRUE(r.stats.empty()) << a;
  }
  for (const char *a : {"itp", "itps", "dar", "kivu"})
    for (const char *s : {"rimsat", "rimsat-core"})
      EXPECT_EQ(ctor_error(a, s), std::string("no proof generation available for solver ") + s) << a << " " << s;
  // The solver names stay the backend's.
  EXPECT_EQ(SatSolverFactory::getnames(), (std::vector<std::string>{"rimsat", "rimsat-core"}));
  Options o;
  bool refused = false;
  try {
    refused = !o.set("-s", "proofsat");
  } catch (const std::exception &) {
    refused = true;
  }
  EXPECT_TRUE(refused);
}

TEST(ItpBuiltIn, ItpReportsAnInitialViolationFirst)
{
  qorvy_test::DriverResult r = drive(kStuckOne, {"-a", "itp"});
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(r.replayed) << r.replay_why;
  EXPECT_EQ(std::count(r.witness.begin(), r.witness.end(), 0), 2);  // one step
  // Anything else: the failure is -1, never "holds".
  EXPECT_EQ(drive(kStuck, {"-a", "itp"}).result, -1);
}

TEST(ItpFaults, ConstructorFailureLeavesNothingHalfBuilt)
{
  pelkor_test::Record r = pelkor_test::read_text(kCounter);
  pelkor_handle *h = pelkor_new();
  ASSERT_EQ(pelkor_init(h, r.get()), 0);
  for (const char *a : {"kivu", "dar", "itps"}) {
    ASSERT_EQ(pelkor_setopt(h, "-a", a), 0);
    EXPECT_EQ(pelkor_prove(h, 0), -1);
    EXPECT_EQ(pelkor_stats(h), nullptr) << a;
    EXPECT_EQ(pelkor_witness(h), nullptr) << a;
  }
  ASSERT_EQ(pelkor_setopt(h, "-a", "ic3"), 0);
  EXPECT_EQ(pelkor_prove(h, 0), 1);
  int32_t *w = pelkor_witness(h);
  std::string why;
  EXPECT_TRUE(qorvy_test::replay_witness(r.get(), 0, w, &why)) << why;
  pelkor_free(w);
  pelkor_delete(h);
}

TEST(ItpFaults, ProofRootZeroIsTheMissingProofError)
{
  ProofSatFactory f(false);
  UseProofs use(&f);
  pelkor_test::Record r = pelkor_test::read_text(kCounter);
  for (const char *a : {"itp", "itps", "dar", "kivu"}) {
    Model model;
    ASSERT_TRUE(model.init_from_aiger(r.get()));
    std::unique_ptr<Prover> p(Prover::create(a, Options(), &model, 0));
    try {
      p->prove();
      ADD_FAILURE() << a << " proved without proofs";
    } catch (const Prover::error &e) {
      EXPECT_STREQ(e.what(), "no proof generation available for solver rimsat") << a;
    }
  }
}

// ---- engines with the proof solver ----

namespace {

// A random record: I inputs, L latches, A gates, one bad literal.
pelkor_test::Record random_record(std::mt19937 &rng, unsigned I, unsigned L, unsigned A, bool constraint,
                                  std::string *text)
{
  const unsigned M = I + L + A;
  std::string t = "aag " + std::to_string(M) + " " + std::to_string(I) + " " + std::to_string(L) + " 0 " +
                  std::to_string(A) + " 1 " + std::to_string(constraint ? 1 : 0) + "\n";
  auto any_lit = [&](unsigned below) { return static_cast<unsigned>(rng() % (2 * below)); };
  for (unsigned i = 0; i < I; i++) t += std::to_string(2 * (i + 1)) + "\n";
  for (unsigned l = 0; l < L; l++) {
    const unsigned v = 2 * (I + l + 1), reset = rng() % 4;
    t += std::to_string(v) + " " + std::to_string(2 + any_lit(M)) + " " +
         (reset == 2 ? std::to_string(v) : std::to_string(reset == 3 ? 0 : reset)) + "\n";
  }
  t += std::to_string(2 * M + (rng() & 1)) + "\n";
  if (constraint) t += std::to_string(2 * (I + 1 + rng() % (L + A)) + (rng() % 4 == 0 ? 0 : 1)) + "\n";
  for (unsigned g = 0; g < A; g++) {
    const unsigned v = I + L + g + 1;
    t += std::to_string(2 * v) + " " + std::to_string(2 + any_lit(v - 1)) + " " + std::to_string(2 + any_lit(v - 1)) +
         "\n";
  }
  *text = t;
  return pelkor_test::read_text(t);
}

// Explicit reachability: the shortest number of steps to a bad state (with
// the constraints at every step), or -1 when none is reachable.
int explicit_bad_depth(const aiger *r)
{
  const unsigned L = r->num_latches, I = r->num_inputs;
  qorvy_test::AigerSim sim(r);
  std::vector<unsigned> frontier;
  std::vector<bool> seen(1u << L, false);
  for (unsigned u = 0; u < (1u << L); u++) {
    std::vector<bool> uninit(L);
    for (unsigned l = 0; l < L; l++) uninit[l] = (u >> l) & 1;
    sim.reset(uninit);
    unsigned s = 0;
    for (unsigned l = 0; l < L; l++) s |= static_cast<unsigned>(sim.latch(l)) << l;
    if (!seen[s]) frontier.push_back(s);
    seen[s] = true;
  }
  const unsigned bad = r->num_bad ? r->bad[0].literal : r->outputs[0].literal;
  for (int d = 0; !frontier.empty(); d++) {
    std::vector<unsigned> next;
    for (unsigned s : frontier)
      for (unsigned in = 0; in < (1u << I); in++) {
        std::vector<bool> iv(I);
        for (unsigned i = 0; i < I; i++) iv[i] = (in >> i) & 1;
        sim.reset(std::vector<bool>(L, false));
        for (unsigned l = 0; l < L; l++) sim.set_latch(l, (s >> l) & 1);
        sim.eval(iv);
        if (!sim.constraints_hold()) continue;
        if (sim.lit(bad)) return d;
        sim.advance();
        unsigned t = 0;
        for (unsigned l = 0; l < L; l++) t |= static_cast<unsigned>(sim.latch(l)) << l;
        if (!seen[t]) {
          seen[t] = true;
          next.push_back(t);
        }
      }
    frontier.swap(next);
  }
  return -1;
}

// Whether a constraint's cone holds an input.
bool constraint_reads_inputs(const aiger *r)
{
  std::vector<unsigned> stack;
  std::set<unsigned> seen;
  for (unsigned i = 0; i < r->num_constraints; i++) stack.push_back(r->constraints[i].literal >> 1);
  while (!stack.empty()) {
    const unsigned v = stack.back();
    stack.pop_back();
    if (!seen.insert(v).second) continue;
    if (v >= 1 && v <= r->num_inputs) return true;
    if (const aiger_and *a = aiger_is_and(const_cast<aiger *>(r), 2 * v)) {
      stack.push_back(a->in0 >> 1);
      stack.push_back(a->in1 >> 1);
    }
  }
  return false;
}

struct Answer {
  int result = -1;
  std::string why;
  size_t steps = 0;  // of the trace
  bool has_witness = false;
  std::vector<std::pair<std::string, std::string>> stats;
  std::string out;
};

std::string stat(const Answer &a, const std::string &name)
{
  for (const auto &s : a.stats)
    if (s.first == name) return s.second;
  return "";
}

// A proof through the exported functions; the witness checked on the
// record: a trace replayed, an invariant re-checked.
Answer prove_record(aiger *r, const OptList &optv, bool capture = false)
{
  Answer a;
  pelkor_handle *h = pelkor_new();
  for (const auto &o : optv)
    if (pelkor_setopt(h, o.first.c_str(), o.second.c_str()) != 0) a.why = "option refused: " + o.first;
  EXPECT_EQ(pelkor_init(h, r), 0);
  if (capture) testing::internal::CaptureStdout();
  a.result = pelkor_prove(h, 0);
  if (capture) a.out = testing::internal::GetCapturedStdout();
  int32_t *w = pelkor_witness(h);
  a.has_witness = w != nullptr;
  std::string why;
  if (a.result == 1 && !qorvy_test::replay_witness(r, 0, w, &why)) a.why = "trace: " + why;
  if (a.result == 0 && w != nullptr && !qorvy_test::check_invariant_witness(r, 0, w, &why))
    a.why = "invariant: " + why;
  if (a.result == 1 && w != nullptr)
    for (size_t k = 0; w[k] != 0; k++) {
      a.steps++;
      while (w[k] != 0) k++;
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

// The trace length each engine's algorithm gives, from its depth statistic.
size_t expected_steps(const std::string &algo, const Answer &a)
{
  const int d = std::stoi(stat(a, "reached_depth"));
  if (algo == "itp") return static_cast<size_t>(d) + 1;  // k + 1
  if (algo == "itps") return static_cast<size_t>(d) + 2;  // k + 1, depth k - 1
  if (algo == "dar") return static_cast<size_t>(d) + 2;   // n + 1, n = depth + 1
  return static_cast<size_t>(d) + 1;                      // kivu: N = depth + 1
}

// With a bad window of w > 0 frames "itp" need not converge on a model that
// holds (the states reaching a bad state in exactly k steps may stay in the
// approximation for every k); a depth bound keeps those runs finite, and
// they may then answer undecided, never a wrong verdict.
const std::vector<OptList> kEngineSettings = {
    {{"-a", "itp"}, {"-B", "0"}},
    {{"-a", "itp"}, {"-B", "1"}, {"-maxdepth", "30"}},
    {{"-a", "itp"}, {"-B", "3"}, {"-maxdepth", "30"}},
    {{"-a", "itps"}},
    {{"-a", "dar"}},
    {{"-a", "kivu"}},
    {{"-a", "itps"}, {"-c", "1"}},
    {{"-a", "kivu"}, {"-c", "1"}},
    // On the simplified model (traces lifted back; no invariant from these).
    {{"-a", "itp"}, {"-B", "0"}, {"-p", "1"}},
    {{"-a", "dar"}, {"-p", "1"}},
};

bool bounded(const OptList &o)
{
  for (const auto &p : o)
    if (p.first == "-maxdepth") return true;
  return false;
}

std::string name_of(const OptList &o)
{
  std::string n;
  for (const auto &p : o) n += p.first + " " + p.second + " ";
  return n;
}

}  // namespace

namespace {

// Every proof an engine asks for is replayed first.
class CheckedProofSat : public ProofSat {
 public:
  uint64_t get_unsat_proof() override
  {
    const uint64_t root = ProofSat::get_unsat_proof();
    const std::string why = qorvy_test::replay_proof(*this, root);
    if (!why.empty()) throw std::logic_error("proof does not replay: " + why);
    ++replayed;
    return root;
  }
  static int replayed;
};
int CheckedProofSat::replayed = 0;

class CheckedProofSatFactory : public SatSolverFactory {
 public:
  SatSolver *new_satsolver(bool) override { return new CheckedProofSat(); }
};

}  // namespace

TEST(ItpEngines, RandomRecordsAgainstExplicitReachability)
{
  CheckedProofSatFactory f;
  UseProofs use(&f);
  CheckedProofSat::replayed = 0;
  std::mt19937 rng(55);
  int safe = 0, unsafe = 0;
  const int rounds = kSanitized ? 8 : std::getenv("QORVY_SWEEP") != nullptr ? 400 : 40;
  for (int round = 0; round < rounds; round++) {
    const unsigned L = 2 + static_cast<unsigned>(round % 6);
    std::string text;
    pelkor_test::Record r = random_record(rng, 1 + round % 3, L, 4 + L + round % 4, round % 3 == 0, &text);
    ASSERT_TRUE(r) << text;
    const int d = explicit_bad_depth(r.get());
    (d < 0 ? safe : unsafe)++;
    for (const OptList &o : kEngineSettings) {
      const std::string algo = o[0].second;
      if (std::getenv("ITP_TRACE") != nullptr) std::fprintf(stderr, "round %d %s\n%s", round, name_of(o).c_str(), text.c_str());
      Answer a = prove_record(r.get(), o);
      if (algo == "kivu" && a.result == 2) {
        // Refused only when the initial states may depend on inputs (a
        // constraint over inputs, unless the AIG simplified it away).
        EXPECT_TRUE(constraint_reads_inputs(r.get())) << text;
        continue;
      }
      if (bounded(o) && a.result == 2 && (d < 0 || d > 30)) continue;
      EXPECT_EQ(a.result, d < 0 ? 0 : 1) << name_of(o) << "\n" << text;
      EXPECT_EQ(a.why, "") << name_of(o) << "\n" << text;
      if (a.result == 1 && d == 0) {
        EXPECT_EQ(a.steps, 1u) << name_of(o);
      }
      if (a.result == 1 && d > 0) {
        EXPECT_EQ(a.steps, expected_steps(algo, a)) << name_of(o) << "\n" << text;
        if (algo == "itps" || algo == "kivu") {
          EXPECT_EQ(a.steps, static_cast<size_t>(d) + 1) << name_of(o);
        }
      }
      // Only kivu gives an invariant.
      if (a.result == 0) {
        EXPECT_EQ(a.has_witness, algo == "kivu") << name_of(o);
      }
    }
  }
  EXPECT_GT(safe, 1);
  EXPECT_GT(unsafe, 1);
  EXPECT_GT(CheckedProofSat::replayed, rounds);
}

TEST(ItpEngines, FixturesAndDepthBound)
{
  ProofSatFactory f;
  UseProofs use(&f);
  for (const OptList &o : kEngineSettings) {
    const std::string algo = o[0].second;
    pelkor_test::Record counter = pelkor_test::read_text(kCounter), stuck = pelkor_test::read_text(kStuck),
                        one = pelkor_test::read_text(kStuckOne);
    Answer a = prove_record(counter.get(), o);
    EXPECT_EQ(a.result, 1) << name_of(o);
    EXPECT_EQ(a.why, "") << name_of(o);
    EXPECT_EQ(a.steps, expected_steps(algo, a)) << name_of(o);
    EXPECT_GE(a.steps, 8u) << name_of(o);
    Answer b = prove_record(stuck.get(), o);
    EXPECT_EQ(b.result, 0) << name_of(o);
    EXPECT_EQ(b.why, "") << name_of(o);
    Answer c = prove_record(one.get(), o);
    EXPECT_EQ(c.result, 1) << name_of(o);
    EXPECT_EQ(c.steps, 1u) << name_of(o);
    // A bound of 2 on the depth: undecided for itp and itps only.
    OptList two = o;
    two.push_back({"-maxdepth", "2"});
    Answer k = prove_record(counter.get(), two);
    EXPECT_EQ(k.result, algo == "itp" || algo == "itps" ? 2 : 1) << name_of(two);
  }
}

TEST(ItpEngines, KivuRefusesLivenessAndInputsInInit)
{
  ProofSatFactory f;
  UseProofs use(&f);
  pelkor_test::Record live = pelkor_test::read_text(kLive), in = pelkor_test::read_text(kInputInit);
  ASSERT_TRUE(live);
  ASSERT_TRUE(in);
  Answer a = prove_record(live.get(), {{"-a", "kivu"}, {"-v", "1"}}, true);
  EXPECT_EQ(a.result, 2);
  EXPECT_NE(a.out.find("Kivu does not support liveness properties yet\n"), std::string::npos) << a.out;
  Answer b = prove_record(in.get(), {{"-a", "kivu"}, {"-v", "1"}}, true);
  EXPECT_EQ(b.result, 2);
  EXPECT_NE(b.out.find("Kivu does not support inputs in init\n"), std::string::npos) << b.out;
  // Other engines decide it: the constraint holds when the input is 1.
  EXPECT_EQ(prove_record(in.get(), {{"-a", "itps"}}).result, 0);
}

TEST(ItpEngines, DarProgressMarks)
{
  ProofSatFactory f;
  UseProofs use(&f);
  pelkor_test::Record counter = pelkor_test::read_text(kCounter);
  Answer a = prove_record(counter.get(), {{"-a", "dar"}, {"-v", "1"}}, true);
  EXPECT_EQ(a.result, 1);
  EXPECT_EQ(a.out.compare(0, 3, "0: "), 0) << a.out;
  EXPECT_NE(a.out.find('+'), std::string::npos) << a.out;
  EXPECT_NE(a.out.find('-'), std::string::npos) << a.out;
  const size_t open = a.out.find('[');
  ASSERT_NE(open, std::string::npos) << a.out;
  EXPECT_GT(std::stoi(a.out.substr(open + 1)), 1) << a.out;
  EXPECT_EQ(a.out[a.out.find_first_not_of("0123456789", open + 1)], ']') << a.out;
  EXPECT_NE(a.out.find("\n2: "), std::string::npos) << a.out;
  EXPECT_EQ(a.out.back(), '\n');
}

TEST(ItpEngines, StatisticsInOrder)
{
  ProofSatFactory f;
  UseProofs use(&f);
  const std::map<std::string, std::vector<std::string>> names = {
      {"itp",
       {"reached_depth", "num_interpolants", "num_resets", "clausify_time", "solve_time", "itp_time", "prove_time",
        "memory_used_mb"}},
      {"itps",
       {"reached_depth", "num_sat_checks", "num_fixpoint_checks", "num_interpolants", "clausify_time", "solve_time",
        "itp_time", "fixpoint_time", "prove_time", "memory_used_mb"}},
      {"dar",
       {"reached_depth", "num_sat_checks", "num_fixpoint_checks", "num_loc_strengthen", "num_glb_strengthen",
        "num_interpolants", "clausify_time", "solve_time", "itp_time", "fixpoint_time", "prove_time",
        "memory_used_mb"}},
      {"kivu",
       {"reached_depth", "num_interpolants", "clausify_time", "solve_time", "itp_time", "ic3_time", "prove_time",
        "memory_used_mb"}},
  };
  pelkor_test::Record counter = pelkor_test::read_text(kCounter);
  for (const auto &e : names) {
    Answer a = prove_record(counter.get(), {{"-a", e.first}});
    std::vector<std::string> got;
    for (const auto &s : a.stats) got.push_back(s.first);
    EXPECT_EQ(got, e.second) << e.first;
    EXPECT_NE(stat(a, "num_interpolants"), "0") << e.first;
    EXPECT_EQ(stat(a, "prove_time").find('.'), stat(a, "prove_time").size() - 4) << e.first;
  }
  // After a constructor failure there are none.
  set_proof_factory(nullptr);
  for (const char *algo : {"itps", "dar", "kivu"}) EXPECT_TRUE(prove_record(counter.get(), {{"-a", algo}}).stats.empty());
}

namespace {

void record_bound(int32_t bound, void *user) { static_cast<std::vector<int> *>(user)->push_back(bound); }

// The bounds the search-bound callback sees in one proof.
std::vector<int> bounds_of(aiger *r, const OptList &optv)
{
  std::vector<int> seen;
  pelkor_handle *h = pelkor_new();
  for (const auto &o : optv) EXPECT_EQ(pelkor_setopt(h, o.first.c_str(), o.second.c_str()), 0);
  EXPECT_EQ(pelkor_set_search_bound_callback(h, record_bound, &seen), 0);
  EXPECT_EQ(pelkor_init(h, r), 0);
  EXPECT_EQ(pelkor_prove(h, 0), 1);
  pelkor_delete(h);
  return seen;
}

}  // namespace

TEST(ItpEngines, ProgressResetsAndBounds)
{
  ProofSatFactory f;
  UseProofs use(&f);
  pelkor_test::Record counter = pelkor_test::read_text(kCounter);
  // The counter fails at bound 7: itp and itps report the open bounds 1..6,
  // kivu its iterations from 0, dar its depths from 0.
  EXPECT_EQ(bounds_of(counter.get(), {{"-a", "itp"}, {"-B", "0"}}), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(bounds_of(counter.get(), {{"-a", "itps"}}), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  const std::vector<int> kb = bounds_of(counter.get(), {{"-a", "kivu"}});
  ASSERT_FALSE(kb.empty());
  for (size_t i = 0; i < kb.size(); i++) EXPECT_EQ(kb[i], static_cast<int>(i));
  // itps: two dots before the first bound, one before each later one.
  Answer a = prove_record(counter.get(), {{"-a", "itps"}, {"-v", "1"}}, true);
  ASSERT_EQ(a.result, 1);
  const size_t dots = static_cast<size_t>(std::count(a.out.begin(), a.out.end(), '.'));
  EXPECT_EQ(dots, static_cast<size_t>(std::stoi(stat(a, "reached_depth")) + 2)) << a.out;
  // "-ic3-sat-reset": rebuilt interpolation solvers, same verdict; never by default.
  Answer r = prove_record(counter.get(), {{"-a", "itp"}, {"-r", "2"}});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.why, "");
  EXPECT_GT(std::stoi(stat(r, "num_resets")), 0);
  EXPECT_EQ(stat(prove_record(counter.get(), {{"-a", "itp"}}), "num_resets"), "0");
}

TEST(ItpEngines, KivuEdgeCases)
{
  ProofSatFactory f;
  UseProofs use(&f);
  pelkor_test::Record counter = pelkor_test::read_text(kCounter), stuck = pelkor_test::read_text(kStuck);
  Model m;
  ASSERT_TRUE(m.init_from_aiger(counter.get()));
  {
    // The IC3 part answers nothing of its own.
    KivuIC3 k(Options(), &m, 0);
    EXPECT_EQ(k.prove(), 2);
    std::vector<AigList> out;
    EXPECT_EQ(k.get_counterexample_trace(&out), -2);
    EXPECT_FALSE(k.get_final_invariant(&out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(k.get_stats().empty());
    EXPECT_EQ(k.opts.ic3_unroll, 0);
    EXPECT_EQ(k.opts.ic3_max_solvers, 1);
  }
  {
    // After a counterexample: a trace of N steps, no invariant.
    Kivu k(Options(), &m, 0);
    EXPECT_EQ(k.prove(), 0);
    std::vector<AigList> trace, inv;
    EXPECT_EQ(k.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(trace.size(), k.frames.size());
    EXPECT_FALSE(k.get_final_invariant(&inv));
  }
  {
    Model s;
    ASSERT_TRUE(s.init_from_aiger(stuck.get()));
    Kivu k(Options(), &s, 0);
    EXPECT_EQ(k.prove(), 1);
    std::vector<AigList> trace, inv;
    EXPECT_EQ(k.get_counterexample_trace(&trace), -2);
    EXPECT_TRUE(k.get_final_invariant(&inv));
    // The frames after the first empty one, each cube as a clause.
    size_t e = 1;
    while (e < k.frames.size() && !k.frames[e].empty()) e++;
    size_t cubes = 0;
    for (size_t j = e + 1; j < k.frames.size(); j++) cubes += k.frames[j].size();
    EXPECT_EQ(inv.size(), cubes);
  }
}
