// Craig interpolants of the environment: for random unsatisfiable problems
// split into interpolation groups, every partition of the groups into A and
// B and every labelling algorithm, a fresh environment (and z3 where
// installed) proves that A implies I and that I and B are unsatisfiable,
// and a walk over I finds only constants that occur in both A and B.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <random>
#include <set>

#include "env_support.h"
#include "unit/zolv/dpll/proof_check.h"
#include "unit/zolv/theory/order_support.h"
#include "zolv/dpll/dpllproof.h"
#include "zolv/itp/classifier.h"
#include "zolv/itp/ielocalproofbuilder.h"
#include "zolv/terms/termmanager.h"

namespace {

using zolv::Configuration;
using zolv::Environment;
using zolv::Term;
using zolv::TermManager;

struct Terms {
  Configuration cfg;
  Environment owner{&cfg};
  TermManager& m = *owner.get_term_manager();
};

Configuration itp_config(int mode, bool shallow = false)
{
  Configuration c;
  c.interpolation = true;
  c.proof_generation = true;
  c.preprocessor.toplevel_propagation = false;
  c.dpll.interpolation_mode = mode;
  c.shallow_incrementality = shallow;
  return c;
}

// The uninterpreted constants of a formula.
std::set<const Term*> constants_of(TermManager& m, const Term* f)
{
  std::set<const Term*> out, seen;
  std::vector<const Term*> stack{f};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (t->get_arity() == 0 && !m.is_interpreted(t->symbol)) out.insert(t);
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return out;
}

// z3 takes every fifth question (asked together at the end of the test).
bool unsat(TermManager& m, const std::vector<const Term*>& fs, const std::string& what, bool peer = true)
{
  static unsigned questions = 0;
  Configuration plain;
  Environment fresh(&plain, &m);
  for (const Term* f : fs) fresh.assert_formula(f);
  int r = fresh.check();
  if (peer && questions++ % 5 == 0) {
    env_test::peer_batch().add(fresh, r == 0 ? "unsat" : "sat", what);
  }
  return r == 0;
}

// A implies I, I and B unsatisfiable, I over the common constants.
void check_interpolant(TermManager& m, const std::vector<const Term*>& a, const std::vector<const Term*>& b,
                       const Term* itp, const std::string& what)
{
  ASSERT_NE(itp, nullptr) << what;
  std::vector<const Term*> a_not_i = a;
  a_not_i.push_back(m.make_not(itp));
  EXPECT_TRUE(unsat(m, a_not_i, what + ": A and not I")) << itp->to_shallow_str();
  std::vector<const Term*> i_b = b;
  i_b.push_back(itp);
  EXPECT_TRUE(unsat(m, i_b, what + ": I and B")) << itp->to_shallow_str();
  std::set<const Term*> in_a, in_b;
  for (const Term* f : a)
    for (const Term* c : constants_of(m, f)) in_a.insert(c);
  for (const Term* f : b)
    for (const Term* c : constants_of(m, f)) in_b.insert(c);
  for (const Term* c : constants_of(m, itp))
    EXPECT_TRUE(in_a.count(c) && in_b.count(c)) << what << ": " << c->to_shallow_str() << " is not common";
}

struct Problem {
  std::vector<const Term*> formulas;
  std::vector<int> groups;
  int num_groups;
};

// Random 3-SAT clauses above the threshold, or random formulas, until the
// conjunction is unsatisfiable; each formula in a random group.
Problem make_problem(TermManager& m, std::mt19937& rng, bool clauses)
{
  Problem p;
  p.num_groups = std::uniform_int_distribution<int>(2, 5)(rng);
  std::vector<const Term*> atoms = env_test::bool_constants(&m, 8, "y");
  env_test::FormulaGen gen(&m, atoms, static_cast<unsigned>(rng()));
  std::uniform_int_distribution<std::size_t> pick(0, atoms.size() - 1);
  for (int tries = 0; tries < 200; ++tries) {
    const Term* f;
    if (clauses) {
      f = nullptr;
      for (int k = 0; k < 3; ++k) {
        const Term* l = atoms[pick(rng)];
        if (std::bernoulli_distribution(0.5)(rng)) l = m.make_not(l);
        f = f ? m.make_or(f, l) : l;
      }
    } else {
      f = gen.formula(3);
    }
    p.formulas.push_back(f);
    p.groups.push_back(std::uniform_int_distribution<int>(0, p.num_groups - 1)(rng));
    if (p.formulas.size() >= 8 && !unsat(m, p.formulas, "", false)) continue;
    if (p.formulas.size() >= 8) break;
  }
  return p;
}

TEST(EnvInterpolation, RandomProblemsEveryPartitionEveryAlgorithm)
{
  env_test::PeerAtEnd peer;
  std::mt19937 rng(env_test::sweep_seed(8801));
  int checked = 0;
  for (int round = 0; round < 8; ++round) {
    Terms terms;
    TermManager& m = terms.m;
    Problem p = make_problem(m, rng, round % 2 == 0);
    for (int mode : {0, 1, 2, 7}) {
      for (int layout = 0; layout < 3; ++layout) {
        // Layout 2: shallow mode, a point pushed between groups and kept
        // open (pops in shallow mode: PushPopSequences).
        Configuration cfg = itp_config(mode, layout == 2);
        // Interpolants from the simplified proof as well.
        cfg.dpll.proof_simplification = round % 3 == 1;
        Environment env(&cfg, &m);
        for (int g = 0; g < p.num_groups; ++g) ASSERT_EQ(env.new_interpolation_group(), g);
        // Layout 1 puts a push between groups and a popped distraction.
        for (std::size_t i = 0; i < p.formulas.size(); ++i) {
          env.set_interpolation_group(p.groups[i]);
          if (layout == 2 && i % 3 == 2) env.push_backtrack_point();
          if (layout == 1 && i % 3 == 2) {
            env.push_backtrack_point();
            env.assert_formula(m.make_not(p.formulas[i - 1]));
            env.check();
            env.pop_backtrack_point();
            env.push_backtrack_point();
          }
          env.assert_formula(p.formulas[i]);
        }
        ASSERT_EQ(env.check(), 0);
        for (int mask = 0; mask < (1 << p.num_groups); ++mask) {
          std::vector<int> a_groups;
          std::vector<const Term*> a, b;
          for (int g = 0; g < p.num_groups; ++g)
            if (mask >> g & 1) a_groups.push_back(g);
          for (std::size_t i = 0; i < p.formulas.size(); ++i) (mask >> p.groups[i] & 1 ? a : b).push_back(p.formulas[i]);
          std::string what = "round " + std::to_string(round) + " mode " + std::to_string(mode) + " layout " +
                             std::to_string(layout) + " A mask " + std::to_string(mask);
          check_interpolant(m, a, b, env.get_interpolant(a_groups), what);
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 250);
}

// Random push/pop sequences around the groups' formulas, in shallow mode
// and with engine points: popped distractions (over constants of their own,
// sharing subformulas with the formulas, in random groups, some checked)
// must leave no trace, so every interpolant of the formulas that stay is
// checked against those alone.
TEST(EnvInterpolation, PushPopSequences)
{
  env_test::PeerAtEnd peer;
  std::mt19937 rng(env_test::sweep_seed(8802));
  int checked = 0, popped = 0;
  for (int round = 0; round < 8; ++round) {
    Terms terms;
    TermManager& m = terms.m;
    Problem p = make_problem(m, rng, round % 2 == 0);
    std::vector<const Term*> extra = env_test::bool_constants(&m, 3, "w");
    std::vector<const Term*> pool = extra;
    for (const Term* f : p.formulas) pool.push_back(f);
    env_test::FormulaGen gen(&m, pool, static_cast<unsigned>(rng()));
    for (bool shallow : {true, false}) {
      const int mode = (round + shallow) % 3;
      Configuration cfg = itp_config(mode, shallow);
      cfg.dpll.proof_simplification = round % 4 == 3;
      Environment env(&cfg, &m);
      for (int g = 0; g < p.num_groups; ++g) env.new_interpolation_group();
      auto distraction = [&](int depth) {
        for (int k = 0; k < depth; ++k) {
          env.push_backtrack_point();
          int n = std::uniform_int_distribution<int>(1, 3)(rng);
          for (int j = 0; j < n; ++j) {
            env.set_interpolation_group(std::uniform_int_distribution<int>(0, p.num_groups - 1)(rng));
            const Term* f = gen.formula(2);
            // Now and then the negation of a formula, so the check is unsat
            // through popped clauses only.
            if (rng() % 4 == 0) f = m.make_not(p.formulas[rng() % p.formulas.size()]);
            env.assert_formula(f);
          }
          if (rng() % 2) env.check();
        }
        for (int k = 0; k < depth; ++k) env.pop_backtrack_point();
        popped += depth;
      };
      for (std::size_t i = 0; i < p.formulas.size(); ++i) {
        if (rng() % 2) distraction(1 + static_cast<int>(rng() % 2));
        // Points kept open between the formulas.
        if (rng() % 4 == 0) env.push_backtrack_point();
        env.set_interpolation_group(p.groups[i]);
        env.assert_formula(p.formulas[i]);
        if (rng() % 3 == 0) {
          env.check();
          distraction(1);
        }
      }
      ASSERT_EQ(env.check(), 0);
      for (int mask = 0; mask < (1 << p.num_groups); ++mask) {
        std::vector<int> a_groups;
        std::vector<const Term*> a, b;
        for (int g = 0; g < p.num_groups; ++g)
          if (mask >> g & 1) a_groups.push_back(g);
        for (std::size_t i = 0; i < p.formulas.size(); ++i) (mask >> p.groups[i] & 1 ? a : b).push_back(p.formulas[i]);
        std::string what = "round " + std::to_string(round) + (shallow ? " shallow" : " engine points") + " mode " +
                           std::to_string(mode) + " A mask " + std::to_string(mask);
        check_interpolant(m, a, b, env.get_interpolant(a_groups), what);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 100);
  EXPECT_GT(popped, 30);
}

TEST(EnvInterpolation, EdgeCases)
{
  env_test::PeerAtEnd peer;
  Terms terms;
  TermManager& m = terms.m;
  std::vector<const Term*> x = env_test::bool_constants(&m, 3, "z");
  auto expect_error = [](const std::function<void()>& call, const char* message) {
    try {
      call();
      ADD_FAILURE() << message;
    } catch (const Environment::error& e) {
      EXPECT_STREQ(e.what(), message);
    }
  };
  {
    Configuration plain;
    Environment env(&plain, &m);
    expect_error([&] { env.new_interpolation_group(); }, "Interpolation not enabled in this environment");
    expect_error([&] { env.set_interpolation_group(0); }, "Interpolation not enabled in this environment");
    expect_error([&] { env.get_interpolant({}); }, "Interpolation not enabled in this environment");
  }
  Configuration cfg = itp_config(0);
  Environment env(&cfg, &m);
  expect_error([&] { env.assert_formula(x[0]); }, "Interpolation enabled, but no interpolation group set");
  std::vector<const Term*> none;
  env.get_asserted_formulas(none);
  EXPECT_TRUE(none.empty());
  int g0 = env.new_interpolation_group();
  int g1 = env.new_interpolation_group();
  env.set_interpolation_group(g1);
  expect_error([&] { env.set_interpolation_group(g1 + 1); }, "Invalid interpolation group");
  expect_error([&] { env.set_interpolation_group(-1); }, "Invalid interpolation group");
  env.set_interpolation_group(g0);
  env.assert_formula(m.make_or(x[0], x[1]));
  ASSERT_EQ(env.check(), 1);
  expect_error([&] { env.get_interpolant({g0}); }, "the environment status is not UNSAT");
  // A group that simplifies to false: false for an A holding it, true
  // otherwise, without a proof.
  env.set_interpolation_group(g1);
  env.push_backtrack_point();
  env.assert_formula(m.make_and(x[2], m.make_not(x[2])));
  ASSERT_EQ(env.check(), 0);
  EXPECT_EQ(env.get_interpolant({g1}), m.make_false());
  EXPECT_EQ(env.get_interpolant({g0}), m.make_true());
  env.pop_backtrack_point();
  // Two interpolants after one check.
  env.assert_formula(m.make_not(x[0]));
  env.assert_formula(m.make_not(x[1]));
  ASSERT_EQ(env.check(), 0);
  const Term* i0 = env.get_interpolant({g0});
  const Term* i1 = env.get_interpolant({g1});
  check_interpolant(m, {m.make_or(x[0], x[1])}, {m.make_not(x[0]), m.make_not(x[1])}, i0, "A = g0");
  check_interpolant(m, {m.make_not(x[0]), m.make_not(x[1])}, {m.make_or(x[0], x[1])}, i1, "A = g1");
}

// An equality conflict across the groups: the theory lemma goes to the
// equality interpolator.
TEST(EnvInterpolation, EqualityLemmasGetInterpolants)
{
  env_test::PeerAtEnd peer;
  Terms terms;
  TermManager& m = terms.m;
  const zolv::DataType* u = m.get_simple_type("U", false);
  std::vector<const Term*> c;
  for (int i = 0; i < 3; ++i) c.push_back(m.make_constant(m.make_symbol("w" + std::to_string(i), u)));
  Configuration cfg = itp_config(0);
  Environment env(&cfg, &m);
  int a = env.new_interpolation_group();
  int b = env.new_interpolation_group();
  env.set_interpolation_group(a);
  env.assert_formula(m.make_equal(c[0], c[1]));
  env.set_interpolation_group(b);
  env.assert_formula(m.make_equal(c[1], c[2]));
  env.assert_formula(m.make_not(m.make_equal(c[0], c[2])));
  ASSERT_EQ(env.check(), 0);
  check_interpolant(m, {m.make_equal(c[0], c[1])}, {m.make_equal(c[1], c[2]), m.make_not(m.make_equal(c[0], c[2]))},
                    env.get_interpolant({a}), "w0 = w1 against w1 = w2, w0 != w2");
}

}  // namespace

// Interface equalities across the groups: an order solver and a solver of
// a predicate P share the constants, so the manager equates interface
// constants of different groups and the engine resolves on those mixed
// equalities. The
// proof rewritten into ie-local form replays in the independent checker to
// the empty clause from the engine's leaves; a resolution on a mixed atom
// is a one-step chain on the positive literal whose premises are leaves or
// resolutions on mixed atoms (that the positive premise is always a leaf
// cannot be asked: with
// leaves {~d}, {~m}, {d, m} on mixed d and m one of the two resolutions has
// {d} or {m} derived as its positive premise); and every partition's
// interpolant, built with the solvers' own interpolants, passes z3.
namespace {

using Proof = zolv::proof::Proof;
using Chain = zolv::dpll::proof::BooleanResolutionChain;

class OrderEnv : public Environment {
 public:
  OrderEnv(const Configuration* c, TermManager* m) : Environment(c, m)
  {
    theory_factory = &factory;
    reset_assertions();
  }
  comb_test::OrderFactory factory;
};

bool uses_symbol(const Term* f, const zolv::Symbol* s)
{
  std::set<const Term*> seen;
  std::vector<const Term*> stack{f};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (t->get_symbol() == s) return true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return false;
}

Configuration order_config(int mode)
{
  Configuration c = itp_config(mode);
  c.theory.bv.enabled = false;
  c.theory.fp.enabled = false;
  c.theory.arr.enabled = false;
  c.theory.eq_propagation = false;
  return c;
}

// The engine's leaves as the checker's inputs and lemmas.
void replay_from_leaves(const Proof* root, const Proof* rewritten)
{
  dpll_test::ProofCheck check;
  std::set<std::vector<zolv::dpll::Lit>> lemmas;
  std::set<const Proof*> seen;
  std::vector<const Proof*> stack{root};
  while (!stack.empty()) {
    const Proof* p = stack.back();
    stack.pop_back();
    if (!seen.insert(p).second) continue;
    const zolv::dpll::Clause* c = nullptr;
    auto* lemma = dynamic_cast<const zolv::dpll::proof::TheoryLemma*>(p);
    if (auto* ch = dynamic_cast<const Chain*>(p)) {
      stack.push_back(ch->get_first());
      for (const auto& st : ch->get_steps()) stack.push_back(st.second);
    } else if (auto* h = dynamic_cast<const zolv::dpll::proof::ClauseHyp*>(p)) {
      c = h->get_clause();
    } else if (lemma) {
      c = lemma->get_clause();
    }
    if (!c) continue;
    std::vector<zolv::dpll::Lit> lits;
    for (std::uint32_t i = 0; i < c->size(); ++i) lits.push_back((*c)[i]);
    std::sort(lits.begin(), lits.end());
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    if (lemma)
      lemmas.insert(lits);
    else
      check.add_input(lits);
  }
  check.lemma_ok = [&](const std::vector<zolv::dpll::Lit>& c) { return lemmas.count(c) > 0; };
  std::vector<zolv::dpll::Lit> out;
  EXPECT_TRUE(check.derive(rewritten, out)) << check.error;
  EXPECT_TRUE(out.empty());
}

// Mixed resolutions in the rewritten proof, and of those the ones whose
// positive premise is derived; a fault when the shape is broken.
struct Shape {
  int mixed = 0, derived_positive = 0;
  std::string fault;
};

Shape ie_local_shape(zolv::itp::IeLocalProofBuilder& b, const Proof* r)
{
  Shape out;
  auto mixed_res = [&b](const Proof* p) {
    auto* c = dynamic_cast<const Chain*>(p);
    return c && c->get_steps().size() == 1 && b.must_raise(c->get_steps()[0].first);
  };
  std::set<const Proof*> seen;
  std::vector<const Proof*> stack{r};
  while (!stack.empty()) {
    const Proof* p = stack.back();
    stack.pop_back();
    auto* ch = dynamic_cast<const Chain*>(p);
    if (!ch || !seen.insert(p).second) continue;
    stack.push_back(ch->get_first());
    for (const auto& st : ch->get_steps()) {
      stack.push_back(st.second);
      if (!b.must_raise(st.first)) continue;
      ++out.mixed;
      if (ch->get_steps().size() != 1) out.fault = "a mixed pivot in a longer chain";
      // The step premise holds the positive literal: the interpolator
      // meets it first and splits the equality there.
      if (zolv::dpll::sign(st.first)) out.fault = "a mixed step on a negative literal";
      const Proof* pos = zolv::dpll::sign(st.first) ? ch->get_first() : st.second;
      out.derived_positive += dynamic_cast<const Chain*>(pos) != nullptr;
      for (const Proof* q : {ch->get_first(), st.second})
        if (dynamic_cast<const Chain*>(q) && !mixed_res(q)) out.fault = "a plain resolution above a mixed one";
    }
  }
  return out;
}

TEST(EnvInterpolation, MixedInterfaceEqualitiesIeLocal)
{
  env_test::PeerAtEnd peer;
  std::mt19937 rng(env_test::sweep_seed(8805));
  int mixed = 0, derived_positive = 0, checked = 0, rounds = 0, interpolants = 0, with_mixed = 0;
  for (int round = 0; round < 40 && rounds < 16; ++round) {
    SCOPED_TRACE(round);
    Terms terms;
    TermManager& m = terms.m;
    const int num_groups = 2 + round % 2;
    // Two constants of each group's own and one in every group.
    std::vector<std::vector<const Term*>> own(static_cast<std::size_t>(num_groups));
    const Term* shared = m.make_constant(m.make_symbol("s", m.get_int_type()));
    for (int g = 0; g < num_groups; ++g)
      for (int k = 0; k < 2; ++k)
        own[static_cast<std::size_t>(g)].push_back(
            m.make_constant(m.make_symbol(std::string(1, static_cast<char>('a' + g)) + std::to_string(k), m.get_int_type())));
    const zolv::Symbol* pred = m.make_symbol("P", m.get_function_type({m.get_int_type()}, m.get_bool_type()));
    auto literal = [&](int g) {
      std::vector<const Term*> cs = own[static_cast<std::size_t>(g)];
      cs.push_back(shared);
      const Term* u = cs[rng() % cs.size()];
      const Term* v = cs[rng() % cs.size()];
      while (v == u) v = cs[rng() % cs.size()];
      // P of own constants only: then s is no interface term and the
      // constants of two groups can only be equated directly.
      const unsigned kind = rng() % 8;
      const Term* a = kind < 3 ? m.make_term(pred, {u == shared ? v : u})
                      : kind == 3 ? m.make_equal(u, v)
                                  : m.make_leq(u, v);
      return rng() % 3 == 0 ? m.make_not(a) : a;
    };
    Problem p;
    p.num_groups = num_groups;
    bool unsat_found = false;
    if (round < 2) {
      // a0 = s = b0 by order only, P(a0) and not P(b0): the predicate
      // solver needs the mixed a0 = b0.
      const Term* a0 = own[0][0];
      const Term* b0 = own[1][0];
      p.formulas = {m.make_leq(a0, shared), m.make_leq(shared, a0), m.make_term(pred, {a0}),
                    m.make_leq(b0, shared), m.make_leq(shared, b0), m.make_not(m.make_term(pred, {b0}))};
      p.groups = {0, 0, 0, 1, 1, 1};
      unsat_found = true;
    }
    // Otherwise each group ties one of its constants to s by order, some
    // ties weakened by a random literal, with P or not P of it, and random
    // clauses besides; kept when unsatisfiable.
    for (int tries = 0; tries < 20 && !unsat_found; ++tries) {
      p.formulas.clear();
      p.groups.clear();
      auto add = [&](const Term* f, int g) {
        p.formulas.push_back(f);
        p.groups.push_back(g);
      };
      for (int g = 0; g < num_groups; ++g) {
        const Term* c = own[static_cast<std::size_t>(g)][rng() % 2];
        for (const Term* f : {m.make_leq(c, shared), m.make_leq(shared, c)})
          add(rng() % 3 == 0 ? m.make_or(f, literal(g)) : f, g);
        const Term* pc = m.make_term(pred, {c});
        add(rng() % 2 ? pc : m.make_not(pc), g);
        for (unsigned k = rng() % 3; k > 0; --k) add(m.make_or(literal(g), literal(g)), g);
      }
      unsat_found = unsat(m, p.formulas, "", false);
    }
    if (!unsat_found) continue;
    for (int mode : {0, 1, 2}) {
      Configuration cfg = order_config(mode);
      OrderEnv env(&cfg, &m);
      for (int g = 0; g < num_groups; ++g) env.new_interpolation_group();
      for (std::size_t i = 0; i < p.formulas.size(); ++i) {
        env.set_interpolation_group(p.groups[i]);
        env.assert_formula(p.formulas[i]);
      }
      ASSERT_EQ(env.check(), 0) << "the order solvers miss an unsatisfiable problem";
      auto* root = dynamic_cast<Chain*>(env.get_dpll_solver()->get_unsat_proof());
      ASSERT_TRUE(root);
      zolv::itp::IeLocalProofBuilder builder(env.get_classifier());
      Proof* r = builder.make_ie_local(root);
      replay_from_leaves(root, r);
      Shape s = ie_local_shape(builder, r);
      EXPECT_EQ(s.fault, "");
      zolv::dpll::proof::release(r);
      mixed += s.mixed;
      derived_positive += s.derived_positive;
      with_mixed += s.mixed > 0;
      for (int mask = 0; mask < (1 << num_groups); ++mask) {
        std::vector<int> a_groups;
        std::vector<const Term*> a, b;
        for (int g = 0; g < num_groups; ++g)
          if (mask >> g & 1) a_groups.push_back(g);
        for (std::size_t i = 0; i < p.formulas.size(); ++i) (mask >> p.groups[i] & 1 ? a : b).push_back(p.formulas[i]);
        std::string what = "round " + std::to_string(round) + " mode " + std::to_string(mode) + " A mask " +
                           std::to_string(mask);
        const Term* itp = nullptr;
        try {
          itp = env.get_interpolant(a_groups);
        } catch (const zolv::Exception& e) {
          ADD_FAILURE() << what << ": " << e.what();
          continue;
        }
        check_interpolant(m, a, b, itp, what);
        // P too must occur on both sides when I has it.
        auto has_pred = [&](const std::vector<const Term*>& fs) {
          for (const Term* f : fs)
            if (uses_symbol(f, pred)) return true;
          return false;
        };
        if (uses_symbol(itp, pred)) {
          EXPECT_TRUE(has_pred(a) && has_pred(b)) << what << ": P is not common";
        }
        ++checked;
      }
      for (comb_test::OrderSolver* o : env.factory.slots) interpolants += o ? o->interpolants : 0;
    }
    ++rounds;
  }
  std::cout << rounds << " problems, " << with_mixed << " proofs with mixed resolutions, " << mixed
            << " mixed resolutions (" << derived_positive
            << " with a derived positive premise), " << checked << " interpolants, " << interpolants
            << " theory interpolants of the test solvers\n";
  EXPECT_GE(rounds, 12);
  EXPECT_GE(with_mixed, 12);
  EXPECT_GT(interpolants, 0);
}

}  // namespace
