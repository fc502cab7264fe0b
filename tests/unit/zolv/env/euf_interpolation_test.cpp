// Equality interpolants at the environment: random unsatisfiable QF_UF
// problems (3-8 constants of one sort, unary and binary functions and a
// predicate nested to depth 4, equalities, disequalities, Boolean
// structure) whose formulas use the local symbols of their group and the
// chosen shared ones, split into two or three groups; for every partition
// and every "dpll.interpolation_mode" a fresh environment (and z3 where
// installed) proves A => I and I and B unsatisfiable, and a walk over I
// finds only symbols of both A and B.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "env_support.h"
#include "zolv/terms/termmanager.h"

namespace {

using zolv::Configuration;
using zolv::Environment;
using zolv::Symbol;
using zolv::Term;
using zolv::TermManager;

// The uninterpreted symbols (constants and functions) of a formula.
std::set<const Symbol*> symbols_of(TermManager& m, const Term* f)
{
  std::set<const Symbol*> out;
  std::set<const Term*> seen;
  std::vector<const Term*> stack{f};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (!m.is_interpreted(t->get_symbol())) out.insert(t->get_symbol());
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return out;
}

// Our answer on a fresh environment, z3's on every third question (asked
// together at the end of the test); with
// z3_only, z3's answer alone (for formulas our solver's theory combination
// cannot decide).
bool unsat(TermManager& m, const std::vector<const Term*>& fs, const std::string& what, bool peer = true,
           bool z3_only = false)
{
  static unsigned questions = 0;
  Configuration plain;
  Environment fresh(&plain, &m);
  for (const Term* f : fs) fresh.assert_formula(f);
  if (z3_only) {
    std::string z3 = env_test::z3_on_dump(fresh);
    EXPECT_TRUE(z3 == "sat" || z3 == "unsat") << what << ": z3 gave " << z3;
    return z3 == "unsat";
  }
  int r = fresh.check();
  if (peer && questions++ % 3 == 0) env_test::peer_batch().add(fresh, r == 0 ? "unsat" : "sat", what);
  return r == 0;
}

void check_interpolant(TermManager& m, const std::vector<const Term*>& a, const std::vector<const Term*>& b,
                       const Term* itp, const std::string& what, bool z3_only = false)
{
  ASSERT_NE(itp, nullptr) << what;
  std::vector<const Term*> a_not_i = a;
  a_not_i.push_back(m.make_not(itp));
  EXPECT_TRUE(unsat(m, a_not_i, what + ": A and not I", true, z3_only)) << what << " I = " << itp->to_shallow_str();
  std::vector<const Term*> i_b = b;
  i_b.push_back(itp);
  EXPECT_TRUE(unsat(m, i_b, what + ": I and B", true, z3_only)) << what << " I = " << itp->to_shallow_str();
  std::set<const Symbol*> in_a, in_b;
  for (const Term* f : a)
    for (const Symbol* s : symbols_of(m, f)) in_a.insert(s);
  for (const Term* f : b)
    for (const Symbol* s : symbols_of(m, f)) in_b.insert(s);
  for (const Symbol* s : symbols_of(m, itp))
    EXPECT_TRUE(in_a.count(s) && in_b.count(s)) << what << ": " << s->name << " is not common in "
                                                << itp->to_shallow_str();
}

struct UfProblem {
  std::vector<const Term*> formulas;
  std::vector<int> groups;
  int num_groups;
};

// Per group its local constants and one local function; the shared
// constants and functions everywhere. Formulas are added to random groups
// until the whole is unsatisfiable.
class UfGen {
 public:
  UfGen(TermManager& m, unsigned seed, int groups) : m(m), rng(seed), num_groups(groups)
  {
    const zolv::DataType* u = m.get_simple_type("U", false);
    const zolv::DataType* f1 = m.get_function_type({u}, u);
    const zolv::DataType* f2 = m.get_function_type({u, u}, u);
    const zolv::DataType* p1 = m.get_function_type({u}, m.get_bool_type());
    int n = std::uniform_int_distribution<int>(3, 8)(rng);
    int shared = std::uniform_int_distribution<int>(1, std::max(1, n - groups))(rng);
    std::string tag = std::to_string(seed);
    for (int i = 0; i < n; ++i) {
      const Term* c = m.make_constant(m.make_symbol("k" + tag + "_" + std::to_string(i), u));
      if (i < shared)
        common.push_back(c);
      else
        local[(i - shared) % groups].push_back(c);
    }
    shared_f = m.make_symbol("f" + tag, f1);
    shared_h = m.make_symbol("h" + tag, f2);
    shared_p = m.make_symbol("p" + tag, p1);
    for (int g = 0; g < groups; ++g) local_f.push_back(m.make_symbol("g" + tag + "_" + std::to_string(g), f1));
  }

  const Term* term(int group, int depth)
  {
    int k = std::uniform_int_distribution<int>(0, 5)(rng);
    if (depth <= 0 || k <= 1) {
      std::vector<const Term*> pool = common;
      pool.insert(pool.end(), local[group].begin(), local[group].end());
      return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
    }
    if (k == 2) return m.make_uninterpreted_function(shared_f, {term(group, depth - 1)});
    if (k == 3) return m.make_uninterpreted_function(local_f[group], {term(group, depth - 1)});
    return m.make_uninterpreted_function(shared_h, {term(group, depth - 1), term(group, depth - 1)});
  }

  const Term* literal(int group)
  {
    int depth = std::uniform_int_distribution<int>(0, 4)(rng);
    const Term* a = std::uniform_int_distribution<int>(0, 5)(rng) == 0
                        ? m.make_uninterpreted_function(shared_p, {term(group, depth)})
                        : m.make_equal(term(group, depth), term(group, std::max(0, depth - 1)));
    return std::bernoulli_distribution(0.3)(rng) ? m.make_not(a) : a;
  }

  const Term* formula(int group)
  {
    int k = std::uniform_int_distribution<int>(0, 9)(rng);
    if (k < 5) return literal(group);
    if (k < 8) return m.make_or(literal(group), literal(group));
    if (k < 9) return m.make_and(literal(group), m.make_or(literal(group), m.make_not(literal(group))));
    return m.make_iff(literal(group), literal(group));
  }

  UfProblem problem()
  {
    UfProblem p;
    p.num_groups = num_groups;
    for (int tries = 0; tries < 60; ++tries) {
      int g = std::uniform_int_distribution<int>(0, num_groups - 1)(rng);
      p.formulas.push_back(formula(g));
      p.groups.push_back(g);
      if (p.formulas.size() >= 4 && unsat(m, p.formulas, "", false)) return p;
    }
    p.formulas.clear();
    return p;
  }

  TermManager& m;
  std::mt19937 rng;
  int num_groups;
  std::vector<const Term*> common;
  std::vector<const Term*> local[3];
  const Symbol *shared_f, *shared_h, *shared_p;
  std::vector<const Symbol*> local_f;
};

Configuration itp_config(int mode)
{
  Configuration c;
  c.interpolation = true;
  c.proof_generation = true;
  c.preprocessor.toplevel_propagation = false;
  c.dpll.interpolation_mode = mode;
  return c;
}

TEST(EnvEufInterpolation, RandomUfProblemsEveryPartitionEveryMode)
{
  env_test::PeerAtEnd peer;
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  int checked = 0, problems = 0;
  for (unsigned seed = 1; problems < 10 && seed < 200; ++seed) {
    UfGen gen(m, env_test::sweep_seed(9100 + seed), 2 + static_cast<int>(seed % 2));
    UfProblem p = gen.problem();
    if (p.formulas.empty()) continue;
    ++problems;
    for (int mode : {0, 1, 2}) {
      Configuration cfg = itp_config(mode);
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
        std::string what = "seed " + std::to_string(seed) + " mode " + std::to_string(mode) + " mask " +
                           std::to_string(mask);
        check_interpolant(m, a, b, env.get_interpolant(a_groups), what);
        ++checked;
      }
    }
  }
  EXPECT_GE(problems, 10);
  EXPECT_GT(checked, 40);
}

// Shallow mode: popped levels of distracting formulas (in random groups,
// over any group's symbols, checked, their theory lemmas kept by the
// engine) leave interpolants of the formulas that stay right. The problems
// come from the seeds after base.
void shallow_push_pop_sequences(unsigned base)
{
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  int checked = 0, problems = 0;
  std::mt19937 rng(env_test::sweep_seed(9188));
  for (unsigned seed = 1; problems < 6 && seed < 200; ++seed) {
    UfGen gen(m, env_test::sweep_seed(base + seed), 2 + static_cast<int>(seed % 2));
    UfProblem p = gen.problem();
    if (p.formulas.empty()) continue;
    ++problems;
    const int mode = static_cast<int>(seed % 3);
    Configuration cfg = itp_config(mode);
    cfg.shallow_incrementality = true;
    Environment env(&cfg, &m);
    for (int g = 0; g < p.num_groups; ++g) env.new_interpolation_group();
    for (std::size_t i = 0; i < p.formulas.size(); ++i) {
      if (rng() % 2) {
        env.push_backtrack_point();
        for (int j = 0; j < 3; ++j) {
          // A group's popped formula may hold another group's symbols.
          const unsigned n = static_cast<unsigned>(p.num_groups);
          env.set_interpolation_group(static_cast<int>(rng() % n));
          env.assert_formula(gen.formula(static_cast<int>(rng() % n)));
        }
        env.check();
        env.pop_backtrack_point();
      }
      if (rng() % 4 == 0) env.push_backtrack_point();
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
      std::string what = "seed " + std::to_string(seed) + " mode " + std::to_string(mode) + " mask " +
                         std::to_string(mask);
      check_interpolant(m, a, b, env.get_interpolant(a_groups), what);
      ++checked;
    }
  }
  EXPECT_GE(problems, 6);
  EXPECT_GT(checked, 10);
}

TEST(EnvEufInterpolation, ShallowPushPopSequences)
{
  env_test::PeerAtEnd peer;
  shallow_push_pop_sequences(9300);
}

// Sequences whose final proof resolves on an equality only a popped level
// asserted: the engine keeps it and the lemmas over it, and by the end the
// groups' symbols cover it (it once was taken for an ie-local pivot, and
// the proof below it held the input clauses).
TEST(EnvEufInterpolation, ShallowPopKeepsAtomsOfLaterProofs)
{
  env_test::PeerAtEnd peer;
  for (unsigned base : {9300u + 100401u, 9300u + 100403u, 9300u + 108002u}) shallow_push_pop_sequences(base);
}

}  // namespace

namespace {

// Theory combination equates an A-local and a B-local term: the equality
// solver makes g(ua) = g(ub) by congruence through the shared us and hands
// that mixed equality to the arithmetic, which needs it.
TEST(EnvEufInterpolation, MixedInterfaceEqualities)
{
  env_test::PeerAtEnd peer;
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  const zolv::DataType* r = m.get_real_type();
  const zolv::DataType* u = m.get_simple_type("MU", false);
  auto c = [&](const char* n) { return m.make_constant(m.make_symbol(n, u)); };
  const Term *ua = c("mua"), *ub = c("mub"), *us = c("mus");
  const Symbol* g = m.make_symbol("mg", m.get_function_type({u}, r));
  const Term* ga = m.make_uninterpreted_function(g, {ua});
  const Term* gb = m.make_uninterpreted_function(g, {ub});
  std::vector<const Term*> A{m.make_equal(ua, us), m.make_leq(ga, m.make_number(0))};
  std::vector<const Term*> B{m.make_equal(ub, us), m.make_leq(m.make_number(1), gb)};
  for (int mode : {0, 1, 2}) {
    Configuration cfg = itp_config(mode);
    Environment env(&cfg, &m);
    int ga = env.new_interpolation_group();
    int gb = env.new_interpolation_group();
    env.set_interpolation_group(ga);
    for (const Term* t : A) env.assert_formula(t);
    env.set_interpolation_group(gb);
    for (const Term* t : B) env.assert_formula(t);
    ASSERT_EQ(env.check(), 0);
    check_interpolant(m, A, B, env.get_interpolant({ga}), "mixed mode " + std::to_string(mode));
    check_interpolant(m, B, A, env.get_interpolant({gb}), "mixed B/A mode " + std::to_string(mode));
  }
}

}  // namespace

namespace {

// Random problems of that shape: equalities over A-local, B-local and
// shared constants of an uninterpreted sort, arithmetic bounds on a shared
// function into the reals applied to them; only the unsatisfiable ones.
TEST(EnvEufInterpolation, RandomMixedInterfaceEqualities)
{
  env_test::PeerAtEnd peer;
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  const zolv::DataType* r = m.get_real_type();
  const zolv::DataType* u = m.get_simple_type("RU", false);
  std::mt19937 rng(env_test::sweep_seed(9104));
  int problems = 0;
  for (int round = 0; round < 60 && problems < 8; ++round) {
    std::string tag = std::to_string(round);
    auto c = [&](const std::string& n) { return m.make_constant(m.make_symbol(n + tag, u)); };
    std::vector<const Term*> pa{c("ra0_"), c("ra1_"), c("rs0_"), c("rs1_")};
    std::vector<const Term*> pb{c("rb0_"), c("rb1_"), pa[2], pa[3]};
    const Symbol* g = m.make_symbol("rg" + tag, m.get_function_type({u}, r));
    auto side = [&](std::vector<const Term*>& pool, std::vector<const Term*>& out, bool upper) {
      auto pick = [&] { return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)]; };
      for (int i = std::uniform_int_distribution<int>(1, 3)(rng); i > 0; --i) {
        const Term* e = m.make_equal(pick(), pick());
        if (e != m.make_true()) out.push_back(e);
      }
      for (int i = std::uniform_int_distribution<int>(1, 2)(rng); i > 0; --i) {
        const Term* gt = m.make_uninterpreted_function(g, {pick()});
        out.push_back(upper ? m.make_leq(gt, m.make_number(0)) : m.make_leq(m.make_number(1), gt));
      }
    };
    std::vector<const Term*> A, B;
    side(pa, A, true);
    side(pb, B, false);
    std::vector<const Term*> all = A;
    all.insert(all.end(), B.begin(), B.end());
    if (!unsat(m, all, "", false)) continue;
    ++problems;
    for (int mode : {0, 1, 2}) {
      Configuration cfg = itp_config(mode);
      Environment env(&cfg, &m);
      int ga = env.new_interpolation_group();
      int gb = env.new_interpolation_group();
      env.set_interpolation_group(ga);
      for (const Term* t : A) env.assert_formula(t);
      env.set_interpolation_group(gb);
      for (const Term* t : B) env.assert_formula(t);
      ASSERT_EQ(env.check(), 0);
      std::string what = "round " + tag + " mode " + std::to_string(mode);
      check_interpolant(m, A, B, env.get_interpolant({ga}), what);
      check_interpolant(m, B, A, env.get_interpolant({gb}), what + " (B, A)");
    }
  }
  EXPECT_GE(problems, 5);
}

}  // namespace

namespace {

// The arithmetic proves the mixed equality a = b (a, b local, both equal
// to the shared s) that the equality solver needs: the split must find a
// middle term over s alone.
TEST(EnvEufInterpolation, ArithmeticSplitOfMixedEquality)
{
  env_test::PeerAtEnd peer;
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  const zolv::DataType* r = m.get_real_type();
  auto c = [&](const char* n) { return m.make_constant(m.make_symbol(n, r)); };
  const Term *a = c("sqa"), *b = c("sqb"), *s = c("sqs");
  const Symbol* f = m.make_symbol("sqf", m.get_function_type({r}, r));
  const Term* fa = m.make_uninterpreted_function(f, {a});
  const Term* fb = m.make_uninterpreted_function(f, {b});
  std::vector<const Term*> A{m.make_leq(a, s), m.make_leq(s, a), m.make_equal(fa, m.make_number(0))};
  std::vector<const Term*> B{m.make_leq(b, s), m.make_leq(s, b), m.make_equal(fb, m.make_number(1))};
  for (int mode : {0, 1, 2}) {
    Configuration cfg = itp_config(mode);
    Environment env(&cfg, &m);
    int ga = env.new_interpolation_group();
    int gb = env.new_interpolation_group();
    env.set_interpolation_group(ga);
    for (const Term* t : A) env.assert_formula(t);
    env.set_interpolation_group(gb);
    for (const Term* t : B) env.assert_formula(t);
    ASSERT_EQ(env.check(), 0);
    check_interpolant(m, A, B, env.get_interpolant({ga}), "split mode " + std::to_string(mode));
    check_interpolant(m, B, A, env.get_interpolant({gb}), "split B/A mode " + std::to_string(mode));
  }
}

}  // namespace

namespace {

// Integer equalities the equality solver needs from the arithmetic: of
// A's terms, of B's, of shared ones and of an A-local and a B-local term.
// The arithmetic splits an integer equality by a lemma (a = b or not
// a <= b or not b <= a) whose atoms would be mixed for the last one, so
// that one stays whole there, proved by cases as a rational one is.
TEST(EnvEufInterpolation, IntegerSplitLemmas)
{
  env_test::PeerAtEnd peer;
  if (env_test::z3_answers("(check-sat)\n").empty()) GTEST_SKIP() << "z3 not installed";
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  const zolv::DataType* z = m.get_int_type();
  auto c = [&](const char* n) { return m.make_constant(m.make_symbol(n, z)); };
  const Term *xa = c("zxa"), *ya = c("zya"), *xb = c("zxb"), *yb = c("zyb"), *s = c("zs"), *t = c("zt");
  const Symbol* f = m.make_symbol("zf", m.get_function_type({z}, z));
  auto fz = [&](const Term* x) { return m.make_uninterpreted_function(f, {x}); };
  auto n = [&](long k) { return m.make_number(k); };
  auto le = [&](const Term* x, const Term* y) { return m.make_leq(x, y); };
  auto plus = [&](const Term* x, long k) { return m.make_plus(x, n(k)); };
  struct Case {
    const char* name;
    std::vector<const Term*> a, b;
  };
  const Case cases[] = {
      // A's own equality xa = ya, proved by bounds through the shared s.
      {"A-local split", {le(xa, s), le(s, ya), le(ya, xa), m.make_equal(fz(xa), n(0))},
       {le(n(1), fz(ya)), m.make_equal(fz(s), fz(ya))}},
      // B's own equality, and bounds through two shared terms.
      {"B-local split", {le(s, t), le(t, s)},
       {le(xb, s), le(t, yb), le(yb, xb), m.make_not(m.make_equal(fz(xb), fz(yb)))}},
      // The mixed xa = xb, each pinned to s by bounds on its own side.
      {"mixed split", {le(xa, s), le(s, xa), m.make_equal(fz(xa), n(0))},
       {le(xb, s), le(s, xb), m.make_equal(fz(xb), n(1))}},
      // Shared terms split: s = t + 1 from bounds on each side.
      {"shared split", {le(s, plus(t, 1)), m.make_equal(fz(s), n(3))},
       {le(plus(t, 1), s), m.make_equal(fz(plus(t, 1)), n(4))}},
  };
  for (const Case& k : cases)
    for (int mode : {0, 1, 2}) {
      std::vector<const Term*> all = k.a;
      all.insert(all.end(), k.b.begin(), k.b.end());
      ASSERT_TRUE(unsat(m, all, k.name, true, true)) << k.name << ": the problem is satisfiable";
      Configuration cfg = itp_config(mode);
      Environment env(&cfg, &m);
      int ga = env.new_interpolation_group();
      int gb = env.new_interpolation_group();
      env.set_interpolation_group(ga);
      for (const Term* x : k.a) env.assert_formula(x);
      env.set_interpolation_group(gb);
      for (const Term* x : k.b) env.assert_formula(x);
      ASSERT_EQ(env.check(), 0) << k.name;
      const std::string what = std::string(k.name) + " mode " + std::to_string(mode);
      check_interpolant(m, k.a, k.b, env.get_interpolant({ga}), what, true);
      check_interpolant(m, k.b, k.a, env.get_interpolant({gb}), what + " (B, A)", true);
    }
}

}  // namespace

namespace {

// Random problems of that kind: each side pins its local real to a linear
// form over the shared reals (an equality or two bounds), puts a bound on
// the shared function at it, and adds bounds on the shared reals; the
// arithmetic then has to prove the mixed equality of the two locals.
// The interpolants apply the function to linear forms, which our own
// solver's theory combination does not relate to the pinned locals, so z3
// alone judges them.
TEST(EnvEufInterpolation, RandomArithmeticSplitsOfMixedEqualities)
{
  env_test::PeerAtEnd peer;
  if (env_test::z3_answers("(check-sat)\n").empty()) GTEST_SKIP() << "z3 not installed";
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  const zolv::DataType* r = m.get_real_type();
  std::mt19937 rng(env_test::sweep_seed(9105));
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int problems = 0;
  for (int round = 0; round < 40 && problems < 6; ++round) {
    std::string tag = std::to_string(round);
    auto c = [&](const std::string& n) { return m.make_constant(m.make_symbol(n + tag, r)); };
    const Term *a = c("xa_"), *b = c("xb_");
    std::vector<const Term*> shared{c("xs0_"), c("xs1_")};
    const Symbol* f = m.make_symbol("xf" + tag, m.get_function_type({r}, r));
    const Term* form = m.make_number(pick(-2, 2));
    for (const Term* s : shared) form = m.make_plus(form, m.make_times(m.make_number(pick(-2, 2)), s));
    auto pin = [&](const Term* local, std::vector<const Term*>& out) {
      if (pick(0, 1))
        out.push_back(m.make_equal(local, form));
      else {
        out.push_back(m.make_leq(local, form));
        out.push_back(m.make_leq(form, local));
      }
      if (pick(0, 2) == 0)
        out.push_back(m.make_leq(shared[pick(0, 1)], m.make_number(pick(-3, 3))));
    };
    std::vector<const Term*> A, B;
    pin(a, A);
    pin(b, B);
    const Term* fa = m.make_uninterpreted_function(f, {a});
    const Term* fb = m.make_uninterpreted_function(f, {b});
    int k = pick(-2, 2);
    A.push_back(pick(0, 1) ? m.make_equal(fa, m.make_number(k)) : m.make_leq(fa, m.make_number(k)));
    B.push_back(m.make_leq(m.make_number(k + pick(1, 2)), fb));
    std::vector<const Term*> all = A;
    all.insert(all.end(), B.begin(), B.end());
    if (!unsat(m, all, "", false)) continue;
    ++problems;
    for (int mode : {0, 1, 2}) {
      Configuration cfg = itp_config(mode);
      Environment env(&cfg, &m);
      int ga = env.new_interpolation_group();
      int gb = env.new_interpolation_group();
      env.set_interpolation_group(ga);
      for (const Term* t : A) env.assert_formula(t);
      env.set_interpolation_group(gb);
      for (const Term* t : B) env.assert_formula(t);
      ASSERT_EQ(env.check(), 0);
      std::string what = "round " + tag + " mode " + std::to_string(mode);
      check_interpolant(m, A, B, env.get_interpolant({ga}), what, true);
      check_interpolant(m, B, A, env.get_interpolant({gb}), what + " (B, A)", true);
    }
  }
  EXPECT_GE(problems, 5);
}

}  // namespace
