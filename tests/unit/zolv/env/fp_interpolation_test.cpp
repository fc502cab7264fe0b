// Floating-point interpolants at the environment, in the lazy (0) and the
// interval (2) mode: random unsatisfiable pairs (A, B) over shared and
// local variables of a small format, and fixtures with chains of
// equalities over shared variables, are decided with interpolation groups
// for every "theory.fp.interpolation_mode" and both common-atom labellings
// of the propositional part. Each interpolant I is checked by z3 (one
// process at the end) and by a fresh environment in the eager mode: A and
// not I unsat, I and B unsat, and I mentions only symbols of both sides.
// QORVY_SWEEPS widens the count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "env_support.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/fp/fpacdclsolver.h"
#include "zolv/theory/fp/fpbvlazysolver.h"
#include "zolv/theory/fp/fplazyinterpolator.h"
#include "zolv/theory/fp/fpsolverinterface.h"
#include "zolv/theory/theorymanager.h"

namespace fp_itp_env {

using zolv::Configuration;
using zolv::Environment;
using zolv::Symbol;
using zolv::Term;
using zolv::TermManager;

std::set<const Symbol*> symbols_of(TermManager& m, const Term* f)
{
  std::set<const Symbol*> out;
  std::set<const Term*> seen;
  std::vector<const Term*> stack{f};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (m.is_constant(t->get_symbol()) && !m.is_number(t->get_symbol(), nullptr) && t->get_arity() == 0 &&
        !m.is_interpreted(t->get_symbol()))
      out.insert(t->get_symbol());
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return out;
}

std::set<const Term*> atoms_of(TermManager& m, const std::vector<const Term*>& fs)
{
  std::set<const Term*> out;
  std::set<const Term*> seen;
  std::vector<const Term*> stack(fs);
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    const zolv::SymbolTag::tag g = m.get_tag(t->get_symbol());
    if (g == zolv::SymbolTag::NOT || g == zolv::SymbolTag::AND || g == zolv::SymbolTag::OR) {
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
      continue;
    }
    out.insert(t);
  }
  return out;
}

// Unsatisfiable by a fresh environment in the eager mode (not the code
// under test).
bool eager_unsat(TermManager& m, const std::vector<const Term*>& fs)
{
  Configuration plain;
  plain.theory.fp.mode = 1;
  Environment fresh(&plain, &m);
  for (const Term* f : fs) fresh.assert_formula(f);
  return fresh.check() == 0;
}

// Asked of z3 at the end of the test (PeerAtEnd).
void z3_expects_unsat(TermManager& m, const std::vector<const Term*>& fs, const std::string& what)
{
  Configuration plain;
  Environment fresh(&plain, &m);
  for (const Term* f : fs) fresh.assert_formula(f);
  env_test::peer_batch().add(fresh, "unsat", what);
}

class FpPairGen {
 public:
  FpPairGen(TermManager& m, unsigned seed) : m(m), rng(seed)
  {
    const std::string tag = std::to_string(seed);
    F = m.get_fp_type(3, 4);
    auto var = [&](const std::string& n) { return m.make_constant(m.make_symbol(n + "_" + tag, F)); };
    for (int i = 0; i < 2; ++i) {
      shared.push_back(var("s" + std::to_string(i)));
      local[0].push_back(var("a" + std::to_string(i)));
      local[1].push_back(var("b" + std::to_string(i)));
    }
    rm = m.make_constant(m.make_symbol("r_" + tag, m.get_fprounding_type()));
  }

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  const Term* number()
  {
    // One of a few values of (3, 4): zeros, ones, a half, a large value.
    static const std::uint64_t values[] = {0x00, 0x80, 0x30, 0xb0, 0x28, 0x50, 0x60, 0x18};
    return m.make_fp_bits_number(zolv::QNumber(static_cast<long>(values[below(8)])), 3, 4);
  }

  const Term* mode()
  {
    if (below(6) == 0) return rm;
    switch (below(3)) {
      case 0: return m.make_fprounding_even();
      case 1: return m.make_fprounding_zero();
      default: return m.make_fprounding_plus_inf();
    }
  }

  const Term* leaf(int side)
  {
    const int k = below(6);
    if (k == 0) return number();
    if (k <= 2) return shared[below(2)];
    return local[side][below(2)];
  }

  const Term* term(int side)
  {
    const Term* x = leaf(side);
    switch (below(6)) {
      case 0: return m.make_fp_add(mode(), x, leaf(side));
      case 1: return m.make_fp_sub(mode(), x, leaf(side));
      case 2: return m.make_fp_mul(mode(), x, leaf(side));
      case 3: return m.make_fp_neg(x);
      default: return x;
    }
  }

  const Term* atom(int side)
  {
    const Term* x = term(side);
    switch (below(7)) {
      case 0: return m.make_fp_lt(x, term(side));
      case 1: return m.make_fp_le(x, term(side));
      case 2: return m.make_fp_equal(x, term(side));
      case 3: return m.make_fp_isnan(x);
      case 4: return m.make_fp_iszero(x);
      default: {
        // Equalities of a variable and a term: chains for substitution.
        const Term* v = below(2) ? local[side][below(2)] : shared[below(2)];
        return m.make_equal(v, term(side));
      }
    }
  }

  const Term* formula(int side)
  {
    const Term* a = atom(side);
    if (below(3) == 0) a = m.make_not(a);
    if (below(8) == 0) return m.make_or(a, atom(side));
    return a;
  }

  // Formulas added alternately to A and B until the whole is unsat.
  bool pair(std::vector<const Term*>& a, std::vector<const Term*>& b)
  {
    for (int i = 0; i < 16; ++i) {
      (i % 2 ? b : a).push_back(formula(i % 2));
      std::vector<const Term*> all(a);
      all.insert(all.end(), b.begin(), b.end());
      if (i >= 1 && eager_unsat(m, all)) return true;
    }
    return false;
  }

  TermManager& m;
  std::mt19937 rng;
  const zolv::DataType* F;
  std::vector<const Term*> shared, local[2];
  const Term* rm;
};

Configuration itp_config(int fp_mode, int itp_mode, int labelling)
{
  Configuration c;
  c.interpolation = true;
  c.proof_generation = true;
  c.preprocessor.toplevel_propagation = false;
  c.theory.fp.mode = fp_mode;
  c.theory.fp.interpolation_mode = itp_mode;
  c.dpll.interpolation_mode = labelling;
  return c;
}

struct Outcome {
  const Term* itp = nullptr;
  std::string error;
};

Outcome interpolate(TermManager& m, const Configuration& cfg0, const std::vector<const Term*>& a,
                    const std::vector<const Term*>& b, const std::string& what)
{
  Outcome out;
  Configuration cfg;
  cfg = cfg0;
  Environment env(&cfg, &m);
  EXPECT_EQ(env.new_interpolation_group(), 0);
  EXPECT_EQ(env.new_interpolation_group(), 1);
  try {
    env.set_interpolation_group(0);
    for (const Term* f : a) env.assert_formula(f);
    env.set_interpolation_group(1);
    for (const Term* f : b) env.assert_formula(f);
    EXPECT_EQ(env.check(), 0) << what;
    out.itp = env.get_interpolant({0});
  } catch (const zolv::Exception& e) {
    out.error = e.what();
  }
  return out;
}

// I checked three ways: z3 (batched), the eager mode, and the symbols.
void check_interpolant(TermManager& m, const std::vector<const Term*>& a, const std::vector<const Term*>& b,
                       const Term* itp, const std::string& what)
{
  std::set<const Symbol*> in_a, in_b;
  for (const Term* f : a)
    for (const Symbol* s : symbols_of(m, f)) in_a.insert(s);
  for (const Term* f : b)
    for (const Symbol* s : symbols_of(m, f)) in_b.insert(s);
  std::vector<const Term*> a_not_i(a);
  a_not_i.push_back(m.make_not(itp));
  std::vector<const Term*> i_b(b);
  i_b.push_back(itp);
  EXPECT_TRUE(eager_unsat(m, a_not_i)) << what << ": A does not imply I = " << itp->to_str();
  EXPECT_TRUE(eager_unsat(m, i_b)) << what << ": I = " << itp->to_str() << " is consistent with B";
  z3_expects_unsat(m, a_not_i, what + ": A and not I");
  z3_expects_unsat(m, i_b, what + ": I and B");
  for (const Symbol* s : symbols_of(m, itp))
    EXPECT_TRUE(in_a.count(s) && in_b.count(s)) << what << ": " << s->name << " is not common";
  // The printed interpolant names no symbol of one side only.
  std::ostringstream text;
  zolv::SmtLib2TermPrinterNoDefines(&m, nullptr, "QF_FP", "").print_formula(text, itp);
  for (const auto* side : {&in_a, &in_b})
    for (const Symbol* s : *side) {
      if (in_a.count(s) && in_b.count(s)) continue;
      const std::string name = s->name;
      for (const char* before : {" ", "("})
        for (const char* after : {" ", ")"})
          EXPECT_EQ(text.str().find(before + name + after), std::string::npos) << what << ": " << name << " printed";
    }
}

bool has_common_atom(TermManager& m, const std::vector<const Term*>& a, const std::vector<const Term*>& b)
{
  const std::set<const Term*> x = atoms_of(m, a), y = atoms_of(m, b);
  for (const Term* t : x)
    if (y.count(t)) return true;
  return false;
}

TEST(EnvFpInterpolation, RandomPairsEveryModeAndLabelling)
{
  env_test::PeerAtEnd peers;
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  const int wanted = sweep ? 40 : 3;
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  int pairs = 0, answered = 0;
  for (unsigned seed = 1; pairs < wanted && seed < 40u * static_cast<unsigned>(wanted); ++seed) {
    FpPairGen gen(m, env_test::sweep_seed(9300 + seed));
    std::vector<const Term*> a, b;
    if (!gen.pair(a, b)) continue;
    ++pairs;
    // Atoms of both groups: one in both formulas, or the solver's atoms
    // r = RNE, ... over a rounding variable of both sides.
    bool rm_in_a = false, rm_in_b = false;
    for (const Term* f : a) rm_in_a |= symbols_of(m, f).count(gen.rm->get_symbol()) > 0;
    for (const Term* f : b) rm_in_b |= symbols_of(m, f).count(gen.rm->get_symbol()) > 0;
    const bool common_atom = has_common_atom(m, a, b) || (rm_in_a && rm_in_b);
    for (int fp_mode : {0, 2})
      for (int itp_mode = 0; itp_mode <= 5; ++itp_mode)
        for (int labelling : sweep ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 2}) {
          const std::string what = "seed " + std::to_string(9300 + seed) + " fp.mode " + std::to_string(fp_mode) +
                                   " interpolation_mode " + std::to_string(itp_mode) + " labelling " +
                                   std::to_string(labelling);
          const Outcome o = interpolate(m, itp_config(fp_mode, itp_mode, labelling), a, b, what);
          if (!o.itp) {
            // Equality inlining refuses a hypothesis of both sides; the
            // interval search may give up (in mode 0 when it proves the
            // lazy conflict again).
            const bool inlining = itp_mode % 2 == 0;
            const bool allowed =
                (inlining && common_atom && o.error.find("bad status hyp") != std::string::npos) ||
                o.error.find("gave up") != std::string::npos ||
                (fp_mode == 0 && o.error.find("Impossible to get an unsat proof with ACDCL") != std::string::npos);
            EXPECT_TRUE(allowed) << what << ": no interpolant: " << o.error;
            continue;
          }
          ++answered;
          check_interpolant(m, a, b, o.itp, what);
        }
  }
  EXPECT_GE(pairs, wanted);
  EXPECT_GT(answered, 0);
}

// A cycle of strict orders proved again by the interval search past its
// budget: the request says the search gave up, not that the conflict's
// literals are consistent.
TEST(EnvFpInterpolation, LazyModeSaysTheIntervalSearchGaveUp)
{
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  const zolv::DataType* F = m.get_fp_type(8, 23);
  std::vector<const Term*> x;
  for (int i = 0; i < 6; ++i) x.push_back(m.make_constant(m.make_symbol("c" + std::to_string(i), F)));
  std::vector<const Term*> a, b;
  for (int i = 0; i < 6; ++i) (i < 3 ? a : b).push_back(m.make_fp_lt(x[i], x[(i + 1) % 6]));
  const Outcome o = interpolate(m, itp_config(0, 1, 0), a, b, "6-cycle");
  if (o.itp) {
    check_interpolant(m, a, b, o.itp, "6-cycle");
    return;
  }
  EXPECT_EQ(o.error.find("Impossible to get an unsat proof with ACDCL"), std::string::npos) << o.error;
  EXPECT_NE(o.error.find("gave up"), std::string::npos) << o.error;
}

// Cycles of orders split between A and B (a run each, or alternating
// edges), strict throughout or one strict edge among fp.leq, fp.eq and =:
// every fp mode that interpolates, every interpolation mode and labelling
// gives an interpolant, checked by z3 and the eager mode.
TEST(EnvFpInterpolation, OrderCyclesHaveInterpolants)
{
  env_test::PeerAtEnd peers;
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  const zolv::DataType* F = m.get_fp_type(8, 23);
  std::vector<const Term*> x;
  for (int i = 0; i < 8; ++i) x.push_back(m.make_constant(m.make_symbol("oi" + std::to_string(i), F)));
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  for (int n : sweep ? std::vector<int>{2, 3, 4, 5, 6, 7, 8} : std::vector<int>{2, 6})
    for (int split = 0; split < 2; ++split)
      for (int mixed = 0; mixed < 2; ++mixed) {
        std::vector<const Term*> a, b;
        for (int i = 0; i < n; ++i) {
          const Term* u = x[i];
          const Term* v = x[(i + 1) % n];
          const int kind = !mixed || i == n / 2 ? 0 : i % 3 + 1;
          const Term* l = kind == 0   ? m.make_fp_lt(u, v)
                          : kind == 1 ? m.make_fp_le(u, v)
                          : kind == 2 ? m.make_fp_equal(u, v)
                                      : m.make_equal(u, v);
          const bool in_a = split == 0 ? i < n / 2 : i % 2 == 0;
          (in_a ? a : b).push_back(l);
        }
        for (int fp_mode : {0, 2})
          for (int itp_mode = 0; itp_mode <= 5; ++itp_mode)
            for (int labelling : {0, 2}) {
              // Both labellings under sweeps, else one per mode, in turn.
              if (!sweep && labelling != (itp_mode + n / 2 + split) % 2 * 2) continue;
              const std::string what = "cycle of " + std::to_string(n) + " split " + std::to_string(split) +
                                       " mixed " + std::to_string(mixed) + " fp.mode " + std::to_string(fp_mode) +
                                       " interpolation_mode " + std::to_string(itp_mode) + " labelling " +
                                       std::to_string(labelling);
              const Outcome o = interpolate(m, itp_config(fp_mode, itp_mode, labelling), a, b, what);
              if (!o.itp) {
                ADD_FAILURE() << what << ": no interpolant: " << o.error;
                continue;
              }
              check_interpolant(m, a, b, o.itp, what);
            }
      }
}

// Chains of equalities over shared variables: A fixes s1 to s0 through its
// own variables, B says they differ (or orders them).
TEST(EnvFpInterpolation, ChainsOfEqualitiesOverSharedVariables)
{
  env_test::PeerAtEnd peers;
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  const zolv::DataType* F = m.get_fp_type(3, 4);
  auto v = [&](const char* n) { return m.make_constant(m.make_symbol(std::string("ch_") + n, F)); };
  const Term *s0 = v("s0"), *s1 = v("s1"), *s2 = v("s2"), *a0 = v("a0"), *a1 = v("a1"), *b0 = v("b0");
  const Term* one = m.make_fp_bits_number(zolv::QNumber(0x30), 3, 4);
  const Term* rne = m.make_fprounding_even();
  struct Case {
    const char* what;
    std::vector<const Term*> a, b;
    bool atom_of_both = false;
  };
  const Term* two = m.make_fp_bits_number(zolv::QNumber(0x40), 3, 4);
  const Term* t = m.make_fp_lt(s0, one);
  const Case cases[] = {
      // The atom t is in both groups and A does not imply it: the theory
      // part must count it where the Boolean labelling does.
      {"an atom of both groups", {m.make_or(t, m.make_fp_lt(a0, one))}, {t, m.make_fp_lt(two, s0)}, true},
      {"a chain through A's variables", {m.make_equal(a0, s0), m.make_equal(a1, a0), m.make_equal(s1, a1)},
       {m.make_not(m.make_equal(s0, s1))}},
      {"a chain and two classes", {m.make_equal(a0, s0), m.make_equal(s1, a0)},
       {m.make_equal(s0, one), m.make_fp_iszero(s1)}},
      {"a sum through a chain",
       {m.make_equal(a0, m.make_fp_add(rne, s0, one)), m.make_equal(s1, a0)},
       {m.make_equal(b0, s1), m.make_fp_isnan(s0), m.make_not(m.make_fp_isnan(b0))}},
      {"two chains meet in B",
       {m.make_equal(a0, s0), m.make_equal(s1, a0), m.make_equal(a1, s2), m.make_equal(a1, s1)},
       {m.make_equal(b0, s2), m.make_not(m.make_equal(b0, s0))}},
  };
  for (const Case& k : cases) {
    std::vector<const Term*> all(k.a);
    all.insert(all.end(), k.b.begin(), k.b.end());
    ASSERT_TRUE(eager_unsat(m, all)) << k.what;
    for (int fp_mode : {0, 2})
      for (int itp_mode = 0; itp_mode <= 5; ++itp_mode)
        for (int labelling : {0, 2}) {
          const std::string what = std::string(k.what) + " fp.mode " + std::to_string(fp_mode) +
                                   " interpolation_mode " + std::to_string(itp_mode) + " labelling " +
                                   std::to_string(labelling);
          const Outcome o = interpolate(m, itp_config(fp_mode, itp_mode, labelling), k.a, k.b, what);
          if (!o.itp && k.atom_of_both && fp_mode == 2 && itp_mode % 2 == 0) {
            EXPECT_EQ(o.error, "bad status hyp") << what;
            continue;
          }
          ASSERT_NE(o.itp, nullptr) << what << ": " << o.error;
          check_interpolant(m, k.a, k.b, o.itp, what);
        }
  }
}

// A request that fails ends with its message and leaves the environment
// as it was: asked again it fails alike, and the next problem on it gets
// the verdict and a valid interpolant as on a fresh environment.
TEST(EnvFpInterpolation, FailedRequestLeavesTheEnvironmentUsable)
{
  env_test::PeerAtEnd peers;
  Configuration cfg0;
  Environment owner(&cfg0);
  TermManager& m = *owner.get_term_manager();
  const zolv::DataType* F = m.get_fp_type(3, 4);
  auto v = [&](const char* n) { return m.make_constant(m.make_symbol(std::string("fl_") + n, F)); };
  const Term *s0 = v("s0"), *s1 = v("s1"), *a0 = v("a0"), *a1 = v("a1");
  const Term* one = m.make_fp_bits_number(zolv::QNumber(0x30), 3, 4);
  const Term* two = m.make_fp_bits_number(zolv::QNumber(0x40), 3, 4);
  const Term* t = m.make_fp_lt(s0, one);
  // An atom of both groups: equality inlining refuses it.
  const std::vector<const Term*> fail_a{m.make_or(t, m.make_fp_lt(a0, one))}, fail_b{t, m.make_fp_lt(two, s0)};
  const std::vector<const Term*> next_a{m.make_equal(a0, s0), m.make_equal(a1, a0), m.make_equal(s1, a1)};
  const std::vector<const Term*> next_b{m.make_not(m.make_equal(s0, s1))};
  const std::vector<const Term*> sat_a{m.make_fp_lt(a0, s0)}, sat_b{m.make_fp_lt(s0, two)};
  for (int labelling : {0, 2}) {
    const std::string what = "labelling " + std::to_string(labelling);
    Configuration cfg = itp_config(2, 0, labelling);
    Environment env(&cfg, &m);
    ASSERT_EQ(env.new_interpolation_group(), 0);
    ASSERT_EQ(env.new_interpolation_group(), 1);
    auto assert_pair = [&](const std::vector<const Term*>& a, const std::vector<const Term*>& b) {
      env.set_interpolation_group(0);
      for (const Term* f : a) env.assert_formula(f);
      env.set_interpolation_group(1);
      for (const Term* f : b) env.assert_formula(f);
    };
    auto request = [&]() -> Outcome {
      Outcome o;
      try {
        o.itp = env.get_interpolant({0});
      } catch (const zolv::Exception& e) {
        o.error = e.what();
      }
      return o;
    };
    env.push_backtrack_point();
    assert_pair(fail_a, fail_b);
    ASSERT_EQ(env.check(), 0) << what;
    const Outcome failed = request();
    ASSERT_EQ(failed.itp, nullptr) << what;
    EXPECT_EQ(failed.error, "bad status hyp") << what;
    // As a fresh environment on the same problem.
    EXPECT_EQ(interpolate(m, cfg, fail_a, fail_b, what).error, failed.error) << what;
    EXPECT_EQ(request().error, failed.error) << what << ": asked again";
    EXPECT_EQ(env.check(), 0) << what << ": checked again";
    env.pop_backtrack_point();

    env.push_backtrack_point();
    assert_pair(next_a, next_b);
    EXPECT_EQ(env.check(), 0) << what << ": the next problem";
    const Outcome next = request();
    ASSERT_NE(next.itp, nullptr) << what << ": " << next.error;
    check_interpolant(m, next_a, next_b, next.itp, what + ": after a failed request");
    EXPECT_NE(interpolate(m, cfg, next_a, next_b, what).itp, nullptr) << what << ": fresh";
    env.pop_backtrack_point();

    assert_pair(sat_a, sat_b);
    EXPECT_EQ(env.check(), 1) << what << ": a satisfiable problem after a failed request";
    Configuration plain;
    Environment fresh(&plain, &m);
    for (const auto* side : {&sat_a, &sat_b})
      for (const Term* f : *side) fresh.assert_formula(f);
    env_test::peer_batch().add(fresh, "sat", what + ": the satisfiable problem");
  }
}

}  // namespace fp_itp_env
