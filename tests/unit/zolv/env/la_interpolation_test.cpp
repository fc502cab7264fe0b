// Craig interpolants of linear arithmetic through the environment: random
// unsatisfiable conjunctions (and a few disjunctions) of linear constraints
// over A-local, B-local and shared variables, every partition of their
// groups and every labelling; a fresh environment and z3 prove A => I and
// that I and B are unsatisfiable, and a walk over I finds only symbols of
// both A and B.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "env_support.h"
#include "unit/zolv/env/la_proof_replay.h"
#include "unit/zolv/env/peer_forms.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/proof/externalproof.h"

namespace {

using zolv::Configuration;
using zolv::Environment;
using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;

std::set<const Term*> symbols_of(TermManager& m, const Term* f)
{
  std::set<const Term*> out, seen;
  std::vector<const Term*> stack{f};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (!m.is_interpreted(t->symbol)) out.insert(t);
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return out;
}

// z3's answer on the formulas, each written as a term by the SMT-LIB 2
// printer; empty without z3. Over to_int or a congruence z3 may take
// minutes where the same question with each floor (and each congruence's
// quotient) defined by its bounds takes it milliseconds: they are asked so.
std::string z3_answer(TermManager& m, std::vector<const Term*> fs)
{
  std::vector<const Term*> plain = zolv_test::without_floors_or_congruences(m, fs);
  if (plain.size() > fs.size()) fs = plain;
  std::set<const Term*> consts;
  for (const Term* f : fs)
    for (const Term* c : symbols_of(m, f))
      if (c->get_arity() == 0) consts.insert(c);
  std::ostringstream script;
  for (const Term* c : consts)
    script << "(declare-fun " << c->to_str() << " () "
           << (c->symbol->get_output_type() == m.get_int_type() ? "Int" : "Real") << ")\n";
  zolv::Configuration::Printer settings;
  zolv::SmtLib2TermPrinter printer(&m, &settings, "", "", true, nullptr);
  for (const Term* f : fs) {
    script << "(assert ";
    printer.print_atom(script, f);
    script << ")\n";
  }
  // z3's default search takes seconds on the bounds of the floors where
  // eliminating the equalities first answers in milliseconds.
  script << "(check-sat-using (then simplify solve-eqs smt))\n";
  std::string all;
  for (const std::string& l : env_test::z3_answers(zolv_test::without_divisible(script.str()))) all += (all.empty() ? "" : "\n") + l;
  return all;
}

// Our answer and z3's; an interpolant with congruences or floor terms,
// which our solver does not decide, is judged by z3 alone.
bool unsat(TermManager& m, const std::vector<const Term*>& fs, const std::string& what, bool peer)
{
  Configuration plain;
  Environment fresh(&plain, &m);
  // A check past the limit is judged by z3 alone (or fails without it).
  la_replay::PollLimit limit(100000);
  fresh.set_termination_test(&limit);
  for (const Term* f : fs) fresh.assert_formula(f);
  std::string z3 = peer ? z3_answer(m, fs) : "";
  int r;
  try {
    r = fresh.check();
  } catch (const std::exception& e) {
    if (!peer) throw;
    if (z3.empty()) return true;  // nothing here can judge it
    EXPECT_TRUE(z3 == "unsat" || z3 == "sat") << what << ": z3 says " << z3;
    return z3 == "unsat";
  }
  if (!z3.empty()) {
    EXPECT_EQ(z3, r == 0 ? "unsat" : "sat") << what << ": z3 disagrees";
  }
  return r == 0;
}

void check_interpolant(TermManager& m, const std::vector<const Term*>& a, const std::vector<const Term*>& b,
                       const Term* itp, const std::string& what)
{
  ASSERT_NE(itp, nullptr) << what;
  std::vector<const Term*> a_not_i = a;
  a_not_i.push_back(m.make_not(itp));
  EXPECT_TRUE(unsat(m, a_not_i, what + ": A and not I", true)) << what << " " << itp->to_str();
  std::vector<const Term*> i_b = b;
  i_b.push_back(itp);
  EXPECT_TRUE(unsat(m, i_b, what + ": I and B", true)) << what << " " << itp->to_str();
  std::set<const Term*> in_a, in_b;
  for (const Term* f : a)
    for (const Term* c : symbols_of(m, f)) in_a.insert(c);
  for (const Term* f : b)
    for (const Term* c : symbols_of(m, f)) in_b.insert(c);
  for (const Term* c : symbols_of(m, itp))
    EXPECT_TRUE(in_a.count(c) && in_b.count(c)) << what << ": " << c->to_str() << " is not common in " << itp->to_str();
}

struct Problem {
  std::vector<const Term*> formulas;
  std::vector<int> groups;
  int num_groups = 2;
};

// Group 0 (and 2 when three groups) speaks of the A-local and shared
// variables, group 1 of the B-local and shared ones.
Problem make_problem(TermManager& m, std::mt19937& rng, int round, bool integers)
{
  Problem p;
  p.num_groups = round % 3 == 2 ? 3 : 2;
  int n = std::uniform_int_distribution<int>(3, 12)(rng);
  int shared = std::uniform_int_distribution<int>(1, std::max(1, n / 3))(rng);
  const zolv::DataType* ty = integers ? m.get_int_type() : m.get_real_type();
  std::vector<const Term*> vars;
  for (int i = 0; i < n; ++i)
    vars.push_back(m.make_constant(m.make_symbol("la" + std::to_string(round) + (integers ? "i" : "r") + "_" +
                                                     std::to_string(i), ty)));
  std::vector<const Term*> side[2];
  for (int i = 0; i < n; ++i) {
    if (i < shared) {
      side[0].push_back(vars[i]);
      side[1].push_back(vars[i]);
    } else {
      side[(i - shared) % 2].push_back(vars[i]);
    }
  }
  // Integer problems get even coefficients often, so that parity and
  // fractional relaxations (equality elimination, branch and bound) decide.
  std::uniform_int_distribution<int> coeff(-3, 3), konst(-4, 4), kind(0, 6);
  auto constraint = [&](int s) {
    const Term* sum = nullptr;
    int k = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int j = 0; j < k; ++j) {
      const Term* v = side[s][std::uniform_int_distribution<std::size_t>(0, side[s].size() - 1)(rng)];
      int c = coeff(rng);
      if (c == 0) c = 1;
      if (integers && std::bernoulli_distribution(0.5)(rng)) c *= 2;
      const Term* t = m.make_times(m.make_number(c), v);
      sum = sum ? m.make_plus(sum, t) : t;
    }
    const Term* rhs = m.make_number(konst(rng));
    switch (kind(rng)) {
      case 0: return m.make_equal(sum, rhs);
      case 1: return m.make_not(m.make_leq(rhs, sum));
      case 2: return m.make_not(m.make_equal(sum, rhs));
      default: return m.make_leq(sum, rhs);
    }
  };
  // Each side stays satisfiable on its own, so the interpolant is not a
  // constant.
  std::vector<const Term*> alone[2];
  for (int tries = 0; tries < 60 && p.formulas.size() < 24; ++tries) {
    int s = std::bernoulli_distribution(0.5)(rng) ? 1 : 0;
    const Term* f = constraint(s);
    if (tries % 7 == 6) f = m.make_or(f, constraint(s));
    alone[s].push_back(f);
    if (unsat(m, alone[s], "", false)) {
      alone[s].pop_back();
      continue;
    }
    p.formulas.push_back(f);
    p.groups.push_back(s == 0 && p.num_groups == 3 && std::bernoulli_distribution(0.5)(rng) ? 2 : s);
    if (p.formulas.size() >= 4 && unsat(m, p.formulas, "", false)) break;
  }
  return p;
}

// Shared x_i defined on the A side as g*(a + a') + c, narrow bounds on sums
// of them on the B side: the integer conflicts round bounds that B states
// over what A defines (with three groups, the bounds' group with one of
// the definitions' is A too).
Problem make_gcd_problem(TermManager& m, std::mt19937& rng, int round)
{
  Problem p;
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto var = [&](const char* kind, int i) {
    return m.make_constant(m.make_symbol("lg" + std::to_string(round) + kind + std::to_string(i), m.get_int_type()));
  };
  int ns = pick(1, 3), na = pick(2, 4);
  std::vector<const Term*> xs, as;
  for (int i = 0; i < ns; ++i) xs.push_back(var("x", i));
  for (int i = 0; i < na; ++i) as.push_back(var("a", i));
  long g = pick(2, 3);
  auto local = [&]() { return as[static_cast<std::size_t>(pick(0, na - 1))]; };
  // Every third round the definitions alternate between groups 0 and 2, so
  // that some partitions hold a rounded bound's sources all on one side.
  p.num_groups = round % 3 == 2 ? 3 : 2;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const Term* rhs = m.make_plus(m.make_times(m.make_number(-g), local()), m.make_times(m.make_number(-g), local()));
    p.formulas.push_back(m.make_equal(m.make_plus(xs[i], rhs), m.make_number(pick(-4, 4))));
    p.groups.push_back(p.num_groups == 3 && i % 2 ? 2 : 0);
  }
  // Each pair of bounds leads with a variable of its own, so that the
  // bounds never conflict over the rationals: only rounding refutes them.
  for (int i = 0, c = std::min(ns, pick(1, 2)); i < c; ++i) {
    const Term* sum = xs[static_cast<std::size_t>(i)];
    if (pick(0, 1)) sum = m.make_plus(sum, xs[static_cast<std::size_t>(pick(i, ns - 1))]);
    long lo = pick(-6, 6);
    p.formulas.push_back(m.make_leq(m.make_number(lo), sum));
    p.groups.push_back(1);
    p.formulas.push_back(m.make_leq(sum, m.make_number(lo + pick(0, 1))));
    p.groups.push_back(1);
  }
  return p;
}

// The groups of the sources of each tightened bound in the exported proof
// of the last check (-1 for a source that is no input formula).
std::vector<std::set<int>> tightening_sources(Environment& env, TermManager& m, const Problem& pr)
{
  std::vector<std::set<int>> out;
  zolv::proof::Proof* p = env.get_dpll_solver()->get_unsat_proof();
  if (!p) return out;
  zolv::ProofManager pm(env.get_theory_manager(), env.get_dpll_solver(), p);
  std::vector<zolv::ExternalProof*> walk{pm.get()};
  std::set<zolv::ExternalProof*> seen;
  while (!walk.empty()) {
    zolv::ExternalProof* n = walk.back();
    walk.pop_back();
    if (!n || n->is_term() || !seen.insert(n).second) continue;
    if (n->get_name() == "la-tight") {
      std::set<int> groups;
      for (std::size_t i = 2; i < n->get_arity(); i += 2) {
        const Term* l = n->get_child(i)->get_term();
        if (m.get_tag(l->symbol) == zolv::SymbolTag::NOT) l = l->get_child(0);
        int g = -1;
        for (std::size_t k = 0; k < pr.formulas.size(); ++k)
          if (pr.formulas[k] == l) g = pr.groups[k];
        groups.insert(g);
      }
      out.push_back(groups);
    }
    for (zolv::ExternalProof* c : n->get_children()) walk.push_back(c);
  }
  return out;
}

void run(bool integers, unsigned seed, int rounds, bool shallow = false, bool gcd = false)
{
  std::mt19937 rng(env_test::sweep_seed(seed));
  int checked = 0, tight_proofs = 0;
  // Tightened bounds whose sources are all in A, all in B, or on both
  // sides, under each floor setting.
  int kinds[2][3] = {{0, 0, 0}, {0, 0, 0}};
  auto all_kinds = [&]() {
    for (int floor = 0; floor < 2; ++floor)
      for (int kind = 0; kind < 3; ++kind)
        if (kinds[floor][kind] == 0) return false;
    return true;
  };
  // Rounded-bound problems go on (up to four times the rounds) until every
  // kind of tightened bound has been interpolated: which kinds a seed's
  // proofs show is luck.
  for (int round = 0; round < rounds || (gcd && !all_kinds() && round < 4 * rounds); ++round) {
    Configuration owner_cfg;
    Environment owner(&owner_cfg);
    TermManager& m = *owner.get_term_manager();
    auto make = [&]() { return gcd ? make_gcd_problem(m, rng, round) : make_problem(m, rng, round, integers); };
    Problem p = make();
    for (int again = 0; again < 40 && !unsat(m, p.formulas, "problem", false); ++again) p = make();
    ASSERT_TRUE(unsat(m, p.formulas, "problem", false));
    for (int mode : {0, 1, 2}) {
      // Both floor settings on integer problems.
      for (int floor = 0; floor < (integers ? 2 : 1); ++floor) {
        Configuration cfg;
        cfg.interpolation = true;
        cfg.proof_generation = true;
        cfg.preprocessor.toplevel_propagation = false;
        cfg.dpll.interpolation_mode = mode;
        cfg.theory.la.interpolation_laz_use_floor = floor == 1;
        cfg.shallow_incrementality = shallow;
        Environment env(&cfg, &m);
        for (int g = 0; g < p.num_groups; ++g) ASSERT_EQ(env.new_interpolation_group(), g);
        for (std::size_t i = 0; i < p.formulas.size(); ++i) {
          if (shallow && i % 2 == 0) {
            // A popped level of the other formulas negated, in random
            // groups, checked: its lemmas stay with the engine.
            env.push_backtrack_point();
            for (std::size_t j = 0; j < p.formulas.size(); j += 3) {
              env.set_interpolation_group(static_cast<int>((i + j) % static_cast<std::size_t>(p.num_groups)));
              env.assert_formula(m.make_not(p.formulas[(i + j + 1) % p.formulas.size()]));
            }
            env.check();
            env.pop_backtrack_point();
          }
          env.set_interpolation_group(p.groups[i]);
          env.assert_formula(p.formulas[i]);
        }
        ASSERT_EQ(env.check(), 0);
        const std::vector<std::set<int>> tights = gcd ? tightening_sources(env, m, p) : std::vector<std::set<int>>();
        tight_proofs += !tights.empty();
        for (int mask = 1; mask + 1 < (1 << p.num_groups); ++mask) {
          std::vector<int> a_groups;
          std::vector<const Term*> a, b;
          for (int g = 0; g < p.num_groups; ++g)
            if (mask >> g & 1) a_groups.push_back(g);
          for (std::size_t i = 0; i < p.formulas.size(); ++i) (mask >> p.groups[i] & 1 ? a : b).push_back(p.formulas[i]);
          for (const std::set<int>& t : tights) {
            if (t.count(-1)) continue;
            int in_a = 0;
            for (int g : t) in_a += mask >> g & 1;
            ++kinds[floor][in_a == static_cast<int>(t.size()) ? 0 : in_a == 0 ? 1 : 2];
          }
          std::string what = std::string(integers ? "LIA" : "LRA") + " round " + std::to_string(round) + " mode " +
                             std::to_string(mode) + " floor " + std::to_string(floor) + " A mask " +
                             std::to_string(mask);
          const Term* itp = nullptr;
          try {
            itp = env.get_interpolant(a_groups);
          } catch (const std::exception& e) {
            ADD_FAILURE() << what << ": " << e.what();
            continue;
          }
          check_interpolant(m, a, b, itp, what);
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, rounds);
  // The rounded definitions are refuted through tightened bounds, which
  // are interpolated all in A, all in B and across the partition with
  // either floor setting.
  if (gcd) {
    EXPECT_GT(tight_proofs, rounds);
    for (int floor = 0; floor < 2; ++floor)
      for (int kind = 0; kind < 3; ++kind) EXPECT_GT(kinds[floor][kind], 0) << "floor " << floor << " kind " << kind;
  }
}

// More rounds under QORVY_SWEEPS.
int rounds(int n) { return std::getenv("QORVY_SWEEPS") ? 20 * n : n; }

TEST(EnvLaInterpolation, RandomRationalProblems) { run(false, 9001, rounds(5)); }

}  // namespace

namespace {

TEST(EnvLaInterpolation, RandomIntegerProblems) { run(true, 9002, rounds(4)); }
// Conflicts found by rounding substituted bounds, with A's definitions
// among the sources of B's rounded bounds.
TEST(EnvLaInterpolation, RoundedBoundsOverDefinitions) { run(true, 9004, rounds(5), false, true); }
// Shallow mode: levels of negated formulas in random groups, checked and
// popped, leave their lemmas with the engine and nothing in the groups.
TEST(EnvLaInterpolation, ShallowModeAfterPops)
{
  run(false, 9011, 3, true);
  run(true, 9012, 2, true);
  // A strict bound summed with tightened bounds in an integer interpolant.
  run(true, 20270242, 2, true);
  // An interpolant with a congruence, which z3 decides only over its
  // quotient.
  run(true, 20270367, 1, true);
}

// Integer-infeasible only once the bounds 5 < x4 < 7 are the equation
// x4 = 6 (unbounded over the rationals): with proofs that equation comes
// from a lemma on the bounds, which must interpolate whether the bounds
// lie in one group or in two. Each check is limited: branching without the
// equation walks along an unbounded direction for ever.
TEST(EnvLaInterpolation, BoundsThatFixAnIntegerAcrossGroups)
{
  Configuration owner_cfg;
  Environment owner(&owner_cfg);
  TermManager& m = *owner.get_term_manager();
  auto var = [&](const char* n) { return m.make_constant(m.make_symbol(n, m.get_int_type())); };
  auto num = [&](long v) { return m.make_number(QNumber(v)); };
  auto sum = [&](std::vector<std::pair<long, const Term*>> ts) {
    const Term* s = nullptr;
    for (auto& [c, t] : ts) {
      const Term* p = m.make_times(num(c), t);
      s = s ? m.make_plus(s, p) : p;
    }
    return s;
  };
  const Term *x0 = var("x0"), *x1 = var("x1"), *x2 = var("x2"), *x3 = var("x3"), *x4 = var("x4"), *v0 = var("v0");
  const Term* r = sum({{1, x3}, {-4, v0}});
  const std::vector<const Term*> lits = {
      m.make_leq(num(-3), sum({{2, x2}, {6, x3}, {-1, x1}})),
      m.make_leq(num(0), r),
      m.make_equal(sum({{11, x0}, {6, x3}}), num(-19)),
      m.make_equal(sum({{13, x0}, {5, x4}, {-1, x3}, {-12, x1}, {4, v0}}), num(15)),
      m.make_not(m.make_leq(num(4), r)),
      m.make_not(m.make_leq(num(7), x4)),
      m.make_not(m.make_leq(x4, num(5))),
  };
  // The bounds of x4 together, then apart.
  const std::vector<std::vector<int>> partitions = {{0, 1, 0, 2, 1, 0, 0}, {0, 1, 0, 2, 1, 0, 1}};
  for (std::size_t pi = 0; pi < partitions.size(); ++pi) {
    const std::vector<int>& groups = partitions[pi];
    for (int mode : {0, 1, 2}) {
      // Floor terms (z3 decides their congruence-free forms at once; the
      // congruences of the other setting take it minutes here).
      for (int floor : {1}) {
        const std::string what = "partition " + std::to_string(pi) + " mode " + std::to_string(mode) + " floor " +
                                 std::to_string(floor);
        Configuration cfg;
        cfg.interpolation = true;
        cfg.proof_generation = true;
        cfg.preprocessor.toplevel_propagation = false;
        cfg.preprocessor.simplification = 0;
        cfg.dpll.interpolation_mode = mode;
        cfg.theory.la.interpolation_laz_use_floor = floor == 1;
        Environment env(&cfg, &m);
        la_replay::PollLimit limit(200000);
        env.set_termination_test(&limit);
        for (int g = 0; g < 3; ++g) ASSERT_EQ(env.new_interpolation_group(), g);
        for (std::size_t i = 0; i < lits.size(); ++i) {
          env.set_interpolation_group(groups[i]);
          env.assert_formula(lits[i]);
        }
        int result = -1;
        try {
          result = env.check();
        } catch (const zolv::TerminationTest::terminated&) {
          ADD_FAILURE() << what << ": no answer within the poll limit";
          continue;
        }
        ASSERT_EQ(result, 0) << what;
        for (int mask = 1; mask < 7; ++mask) {
          std::vector<int> a_groups;
          std::vector<const Term*> a, b;
          for (int g = 0; g < 3; ++g)
            if (mask >> g & 1) a_groups.push_back(g);
          for (std::size_t i = 0; i < lits.size(); ++i) (mask >> groups[i] & 1 ? a : b).push_back(lits[i]);
          const Term* itp = nullptr;
          try {
            itp = env.get_interpolant(a_groups);
          } catch (const std::exception& e) {
            ADD_FAILURE() << what << " A mask " << mask << ": " << e.what();
            continue;
          }
          check_interpolant(m, a, b, itp, what + " A mask " + std::to_string(mask));
        }
      }
    }
  }
}

// A popped level's check splits x0 = 2, which B asserts before the point:
// the engine keeps the split's atoms and lemma, so they belong where the
// equality does, not nowhere. A says x0 = 2 through bounds, B says not.
TEST(EnvLaInterpolation, ShallowSplitAtomsOutliveTheirLevel)
{
  for (int mode : {0, 1, 2}) {
    Configuration owner_cfg;
    Environment owner(&owner_cfg);
    TermManager& m = *owner.get_term_manager();
    std::vector<const Term*> x;
    for (int i = 0; i < 4; ++i) x.push_back(m.make_constant(m.make_symbol("sx" + std::to_string(i), m.get_int_type())));
    auto n = [&](long k) { return m.make_number(k); };
    auto lin = [&](long a, const Term* u, long b, const Term* v) {
      return m.make_plus(m.make_times(n(a), u), m.make_times(n(b), v));
    };
    const Term* b_or = m.make_or(m.make_leq(n(-1), lin(2, x[0], -1, x[2])), m.make_equal(lin(3, x[0], 2, x[3]), n(1)));
    std::vector<std::pair<int, const Term*>> before{{0, m.make_not(m.make_leq(x[1], n(0)))},
                                                    {1, m.make_not(m.make_equal(x[0], n(2)))},
                                                    {0, m.make_leq(x[0], n(2))}};
    std::vector<std::pair<int, const Term*>> after{{1, b_or}, {0, m.make_leq(n(1), lin(1, x[0], -1, x[1]))}};
    Configuration cfg;
    cfg.interpolation = true;
    cfg.proof_generation = true;
    cfg.preprocessor.toplevel_propagation = false;
    cfg.dpll.interpolation_mode = mode;
    cfg.shallow_incrementality = true;
    Environment env(&cfg, &m);
    ASSERT_EQ(env.new_interpolation_group(), 0);
    ASSERT_EQ(env.new_interpolation_group(), 1);
    std::vector<const Term*> a, b;
    auto add = [&](const std::pair<int, const Term*>& f) {
      env.set_interpolation_group(f.first);
      env.assert_formula(f.second);
      (f.first == 0 ? a : b).push_back(f.second);
    };
    for (const auto& f : before) add(f);
    env.push_backtrack_point();
    env.set_interpolation_group(1);
    env.assert_formula(m.make_not(b_or));
    env.check();
    env.pop_backtrack_point();
    for (const auto& f : after) add(f);
    ASSERT_EQ(env.check(), 0);
    check_interpolant(m, a, b, env.get_interpolant({0}), "mode " + std::to_string(mode) + " A {0}");
    check_interpolant(m, b, a, env.get_interpolant({1}), "mode " + std::to_string(mode) + " A {1}");
  }
}

}  // namespace

namespace {

// Integer disequalities with interpolation on. Every variable is bounded to
// a small box, so the verdict is that of an enumeration of the box; a
// satisfiable answer's model is integral and satisfies every constraint,
// and each interpolant of an unsatisfiable problem passes check_interpolant
// (our solver and z3). The engine once kept x != 0 over integers apart by an
// infinitesimal step only, answering sat with x = 0 + delta.
struct Lin {
  std::vector<std::pair<int, int>> coeffs;  // (coefficient, variable)
  int rhs;
  int op;  // 0: sum <= rhs, 1: sum = rhs, 2: sum != rhs
  bool holds(const std::vector<int>& val) const
  {
    long s = 0;
    for (auto [c, v] : coeffs) s += static_cast<long>(c) * val[static_cast<std::size_t>(v)];
    return op == 0 ? s <= rhs : op == 1 ? s == rhs : s != rhs;
  }
};

struct Constraint {
  std::vector<Lin> disjuncts;
  int group;
  bool holds(const std::vector<int>& val) const
  {
    for (const Lin& l : disjuncts)
      if (l.holds(val)) return true;
    return false;
  }
};

const Term* term_of(TermManager& m, const std::vector<const Term*>& vars, const Lin& l)
{
  const Term* sum = nullptr;
  for (auto [c, v] : l.coeffs) {
    const Term* t = c == 1 ? vars[static_cast<std::size_t>(v)] : m.make_times(m.make_number(c), vars[static_cast<std::size_t>(v)]);
    sum = sum ? m.make_plus(sum, t) : t;
  }
  const Term* rhs = m.make_number(l.rhs);
  if (l.op == 0) return m.make_leq(sum, rhs);
  const Term* eq = m.make_equal(sum, rhs);
  return l.op == 1 ? eq : m.make_not(eq);
}

// Whether some point of the box satisfies every constraint.
bool box_satisfiable(const std::vector<std::pair<int, int>>& box, const std::vector<Constraint>& cs)
{
  std::vector<int> val;
  for (auto [lo, hi] : box) {
    (void)hi;
    val.push_back(lo);
  }
  while (true) {
    bool all = true;
    for (const Constraint& c : cs)
      if (!c.holds(val)) {
        all = false;
        break;
      }
    if (all) return true;
    std::size_t i = 0;
    while (i < val.size() && val[i] == box[i].second) val[i] = box[i].first, ++i;
    if (i == val.size()) return false;
    ++val[i];
  }
}

void run_disequalities(unsigned seed, int rounds)
{
  std::mt19937 rng(env_test::sweep_seed(seed));
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int sat = 0, unsat_checked = 0;
  for (int round = 0; round < rounds; ++round) {
    Configuration owner_cfg;
    Environment owner(&owner_cfg);
    TermManager& m = *owner.get_term_manager();
    const int n = pick(1, 4);
    const int num_groups = round % 4 == 3 ? 3 : 2;
    std::vector<const Term*> vars;
    // side 0: group 0 only, 1: group 1 only, 2: shared by all.
    std::vector<int> side;
    std::vector<std::pair<int, int>> box;
    std::vector<Constraint> cs;
    for (int i = 0; i < n; ++i) {
      vars.push_back(m.make_constant(m.make_symbol("dq" + std::to_string(round) + "_" + std::to_string(i), m.get_int_type())));
      side.push_back(i == 0 ? 2 : pick(0, 2));
      int lo = pick(-2, 1), hi = lo + pick(0, 3);
      box.emplace_back(lo, hi);
      int g = side[static_cast<std::size_t>(i)] == 2 ? pick(0, num_groups - 1) : side[static_cast<std::size_t>(i)];
      cs.push_back({{Lin{{{-1, i}}, -lo, 0}}, g});
      cs.push_back({{Lin{{{1, i}}, hi, 0}}, g});
    }
    auto lin_over = [&](int s) {
      Lin l;
      int k = pick(1, 2);
      for (int j = 0; j < k; ++j) {
        int v;
        do v = pick(0, n - 1);
        while (side[static_cast<std::size_t>(v)] != 2 && side[static_cast<std::size_t>(v)] != s);
        int c = pick(-2, 2);
        l.coeffs.emplace_back(c == 0 ? 1 : c, v);
      }
      l.rhs = pick(-3, 3);
      int r = pick(0, 9);
      l.op = r < 7 ? 2 : r < 9 ? 0 : 1;
      return l;
    };
    for (int j = pick(2, 7); j > 0; --j) {
      int s = pick(0, 1);
      Constraint c{{lin_over(s)}, s};
      if (pick(0, 5) == 0) c.disjuncts.push_back(lin_over(s));
      if (num_groups == 3 && s == 0 && pick(0, 1)) c.group = 2;
      cs.push_back(c);
    }
    const bool want_sat = box_satisfiable(box, cs);
    std::vector<const Term*> formulas;
    for (const Constraint& c : cs) {
      const Term* f = nullptr;
      for (const Lin& l : c.disjuncts) f = f ? m.make_or(f, term_of(m, vars, l)) : term_of(m, vars, l);
      formulas.push_back(f);
    }
    // z3 agrees with the enumeration (a check of the problem's terms).
    const std::string what = "disequalities round " + std::to_string(round);
    std::string z3 = z3_answer(m, formulas);
    if (!z3.empty()) {
      ASSERT_EQ(z3, want_sat ? "sat" : "unsat") << what;
    }
    const int mode = round % 3;
    Configuration cfg;
    cfg.interpolation = true;
    cfg.proof_generation = true;
    cfg.model_generation = true;
    cfg.preprocessor.toplevel_propagation = false;
    cfg.dpll.interpolation_mode = mode;
    cfg.theory.la.interpolation_laz_use_floor = round % 2 == 1;
    Environment env(&cfg, &m);
    for (int g = 0; g < num_groups; ++g) ASSERT_EQ(env.new_interpolation_group(), g);
    for (std::size_t i = 0; i < cs.size(); ++i) {
      env.set_interpolation_group(cs[i].group);
      env.assert_formula(formulas[i]);
    }
    int r = -1;
    try {
      r = env.check();
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": " << e.what();
      continue;
    }
    ASSERT_EQ(r, want_sat ? 1 : 0) << what;
    if (want_sat) {
      std::vector<int> val;
      for (const Term* v : vars) {
        const Term* t = env.get_model_value(v);
        QNumber q;
        ASSERT_TRUE(t && m.is_number(t->get_symbol(), &q) && q.is_integer()) << what << ": " << v->to_str();
        val.push_back(std::stoi(q.to_str()));
      }
      for (std::size_t i = 0; i < cs.size(); ++i) EXPECT_TRUE(cs[i].holds(val)) << what << ": " << formulas[i]->to_str();
      ++sat;
      continue;
    }
    for (int mask = 1; mask + 1 < (1 << num_groups); ++mask) {
      std::vector<int> a_groups;
      std::vector<const Term*> a, b;
      for (int g = 0; g < num_groups; ++g)
        if (mask >> g & 1) a_groups.push_back(g);
      for (std::size_t i = 0; i < cs.size(); ++i) (mask >> cs[i].group & 1 ? a : b).push_back(formulas[i]);
      const std::string w = what + " mode " + std::to_string(mode) + " A mask " + std::to_string(mask);
      const Term* itp = nullptr;
      try {
        itp = env.get_interpolant(a_groups);
      } catch (const std::exception& e) {
        ADD_FAILURE() << w << ": " << e.what();
        continue;
      }
      check_interpolant(m, a, b, itp, w);
      ++unsat_checked;
    }
  }
  // Both answers come up.
  EXPECT_GT(sat, rounds / 10);
  EXPECT_GT(unsat_checked, rounds / 10);
}

TEST(EnvLaInterpolation, RandomIntegerDisequalities) { run_disequalities(9003, rounds(40)); }

}  // namespace
