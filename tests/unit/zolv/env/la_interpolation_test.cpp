// Craig interpolants of linear arithmetic through the environment: random
// unsatisfiable conjunctions (and a few disjunctions) of linear constraints
// over A-local, B-local and shared variables, every partition of their
// groups and every labelling; a fresh environment and z3 prove A => I and
// that I and B are unsatisfiable, and a walk over I finds only symbols of
// both A and B.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <set>

#include "env_support.h"
#include "zolv/terms/termmanager.h"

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

bool unsat(TermManager& m, const std::vector<const Term*>& fs, const std::string& what, bool peer)
{
  Configuration plain;
  Environment fresh(&plain, &m);
  for (const Term* f : fs) fresh.assert_formula(f);
  int r = fresh.check();
  std::string z3 = peer ? env_test::z3_on_dump(fresh) : "";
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
  EXPECT_TRUE(unsat(m, a_not_i, what + ": A and not I", true)) << itp->to_str();
  std::vector<const Term*> i_b = b;
  i_b.push_back(itp);
  EXPECT_TRUE(unsat(m, i_b, what + ": I and B", true)) << itp->to_str();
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
  std::uniform_int_distribution<int> coeff(-3, 3), konst(-4, 4), kind(0, 5);
  auto constraint = [&](int s) {
    const Term* sum = nullptr;
    int k = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int j = 0; j < k; ++j) {
      const Term* v = side[s][std::uniform_int_distribution<std::size_t>(0, side[s].size() - 1)(rng)];
      int c = coeff(rng);
      if (c == 0) c = 1;
      const Term* t = m.make_times(m.make_number(c), v);
      sum = sum ? m.make_plus(sum, t) : t;
    }
    const Term* rhs = m.make_number(konst(rng));
    switch (kind(rng)) {
      case 0: return m.make_equal(sum, rhs);
      case 1: return m.make_not(m.make_leq(rhs, sum));
      default: return m.make_leq(sum, rhs);
    }
  };
  // Each side stays satisfiable on its own, so the interpolant is not a
  // constant.
  std::vector<const Term*> alone[2];
  for (int tries = 0; tries < 400; ++tries) {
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

void run(bool integers, unsigned seed, int rounds)
{
  std::mt19937 rng(seed);
  int checked = 0;
  for (int round = 0; round < rounds; ++round) {
    Configuration owner_cfg;
    Environment owner(&owner_cfg);
    TermManager& m = *owner.get_term_manager();
    Problem p = make_problem(m, rng, round, integers);
    ASSERT_TRUE(unsat(m, p.formulas, "problem", false));
    for (int mode : {0, 1, 2}) {
      for (int floor = 0; floor < (integers ? 2 : 1); ++floor) {
        Configuration cfg;
        cfg.interpolation = true;
        cfg.proof_generation = true;
        cfg.preprocessor.toplevel_propagation = false;
        cfg.dpll.interpolation_mode = mode;
        cfg.theory.la.interpolation_laz_use_floor = floor == 1;
        Environment env(&cfg, &m);
        for (int g = 0; g < p.num_groups; ++g) ASSERT_EQ(env.new_interpolation_group(), g);
        for (std::size_t i = 0; i < p.formulas.size(); ++i) {
          env.set_interpolation_group(p.groups[i]);
          env.assert_formula(p.formulas[i]);
        }
        ASSERT_EQ(env.check(), 0);
        for (int mask = 1; mask + 1 < (1 << p.num_groups); ++mask) {
          std::vector<int> a_groups;
          std::vector<const Term*> a, b;
          for (int g = 0; g < p.num_groups; ++g)
            if (mask >> g & 1) a_groups.push_back(g);
          for (std::size_t i = 0; i < p.formulas.size(); ++i) (mask >> p.groups[i] & 1 ? a : b).push_back(p.formulas[i]);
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
          if (getenv("LAITP_SHOW")) std::cerr << what << ": " << itp->to_str() << "\n";
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, rounds);
}

TEST(EnvLaInterpolation, RandomRationalProblems) { run(false, 9001, 8); }

}  // namespace

namespace {

TEST(EnvLaInterpolation, RandomIntegerProblems) { run(true, 9002, 6); }

}  // namespace
