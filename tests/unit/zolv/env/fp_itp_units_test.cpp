// The floating-point interpolators on hand-built proofs and conflicts,
// with a classifier that rates terms by the symbols of A and B: each
// answer is compared with the expected formula by a fresh environment in
// the eager mode (equivalence), interpolants with A and B by the same
// means, each such question also by z3 at the end of its test; malformed
// proofs raise the interpolator's error texts, and a resolution chain of
// 100,000 steps is coloured and evaluated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "env_support.h"
#include "zolv/env/environment.h"
#include "zolv/itp/eqsubstinterpolator.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/fp/fpintervalinterpolator.h"
#include "zolv/theory/fp/fpintervalproof.h"
#include "zolv/theory/fp/fplazyinterpolator.h"
#include "unit/zolv/theory/table_classifier.h"

namespace fp_itp_units {

using zolv::Configuration;
using zolv::Environment;
using zolv::Symbol;
using zolv::Term;
using zolv::TermManager;
using zolv::TheoryLit;
using zolv::fp::FpBoundLit;
using zolv::fp::FpIntervalHyp;
using zolv::fp::FpIntervalInterpolator;
using zolv::fp::FpIntervalLemma;
using zolv::fp::FpIntervalProof;
using zolv::fp::FpIntervalRes;
using Status = zolv::itp::TheoryClassifier::Status;

// Terms by their symbols: only shared ones AB_COMMON, only A's (B's) ones
// A_LOCAL (B_LOCAL), anything else AB_MIXED; atoms by the table.
class SymbolClassifier : public zolv_test::TableClassifier {
 public:
  SymbolClassifier(TermManager& m) : m(m) {}
  int classify(const Term* t, bool) override
  {
    bool in_a = true, in_b = true;
    std::vector<const Term*> stack{t};
    while (!stack.empty()) {
      const Term* u = stack.back();
      stack.pop_back();
      const Symbol* s = u->get_symbol();
      if (u->get_arity() == 0 && m.is_constant(s) && !m.is_number(s, nullptr) && !m.is_interpreted(s)) {
        in_a &= a_syms.count(s) > 0;
        in_b &= b_syms.count(s) > 0;
      }
      for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
    }
    return in_a && in_b ? AB_COMMON : in_a ? A_LOCAL : in_b ? B_LOCAL : AB_MIXED;
  }
  TermManager& m;
  std::set<const Symbol*> a_syms, b_syms;
};

// Unsatisfiable by a fresh environment in the eager mode (not the code
// under test), and asked of z3 at the end of the test (PeerAtEnd).
bool eager_unsat(TermManager& m, const std::vector<const Term*>& fs)
{
  Configuration plain;
  plain.theory.fp.mode = 1;
  Environment fresh(&plain, &m);
  for (const Term* f : fs) fresh.assert_formula(f);
  std::string what;
  for (const Term* f : fs) what += (what.empty() ? "" : " and ") + f->to_str();
  env_test::peer_batch().add(fresh, "unsat", what);
  return fresh.check() == 0;
}

bool equivalent(TermManager& m, const Term* x, const Term* y)
{
  return eager_unsat(m, {m.make_not(m.make_iff(x, y))});
}

struct Fixture {
  Configuration cfg;
  Environment owner{&cfg};
  TermManager& m = *owner.get_term_manager();
  SymbolClassifier cls{m};
  const zolv::DataType* F = m.get_fp_type(3, 4);
  const Term* a = var("ua", 0);
  const Term* b = var("ub", 1);
  const Term* s = var("us", 2);
  const Term* s2 = var("us2", 2);
  const Term* one = m.make_fp_bits_number(zolv::QNumber(0x30), 3, 4);
  const Term* two = m.make_fp_bits_number(zolv::QNumber(0x40), 3, 4);

  // side 0 A, 1 B, 2 both.
  const Term* var(const std::string& n, int side, const zolv::DataType* type = nullptr)
  {
    const Symbol* sym = m.make_symbol(n, type ? type : m.get_fp_type(3, 4));
    if (side != 1) cls.a_syms.insert(sym);
    if (side != 0) cls.b_syms.insert(sym);
    return m.make_constant(sym);
  }
  // An atom with its group status.
  const Term* atom(const Term* t, int status)
  {
    cls.status[t] = status;
    return t;
  }
  const Term* lit_term(TheoryLit l) { return l.is_negated() ? m.make_not(l.atom()) : l.atom(); }
  // i is an interpolant of a against b: implied by a, inconsistent with b
  // (both by the eager solver), over shared symbols only.
  void expect_interpolant(const std::vector<TheoryLit>& a, const std::vector<TheoryLit>& b, const Term* i,
                          const std::string& what)
  {
    std::vector<const Term*> a_not_i{m.make_not(i)}, i_b{i};
    for (TheoryLit l : a) a_not_i.push_back(lit_term(l));
    for (TheoryLit l : b) i_b.push_back(lit_term(l));
    EXPECT_TRUE(eager_unsat(m, a_not_i)) << what << ": " << i->to_str();
    EXPECT_TRUE(eager_unsat(m, i_b)) << what << ": " << i->to_str();
    EXPECT_EQ(cls.classify(i, false), Status::AB_COMMON) << what << ": " << i->to_str();
  }
  // x >= c as a bound literal (negated: x < c).
  FpBoundLit bound(const Term* x, const Term* c, bool negated = false)
  {
    return {x, reinterpret_cast<std::uintptr_t>(c) | (negated ? 1 : 0)};
  }
  const Term* itp(int mode, FpIntervalProof* p)
  {
    bool eq;
    int alg;
    FpIntervalInterpolator::settings_of_mode(mode, eq, alg);
    FpIntervalInterpolator ip(&m, eq, alg, &zolv::itp::eqsubst_interpolant);
    return ip.get_interpolant(&cls, p);
  }
  std::string error_of(int mode, FpIntervalProof* p)
  {
    try {
      itp(mode, p);
    } catch (const FpIntervalInterpolator::error& e) {
      return e.what();
    }
    return "";
  }
};

TEST(FpIntervalItp, HypothesesUnderEachSystem)
{
  env_test::PeerAtEnd peers;
  Fixture f;
  zolv::TermManager& m = f.m;
  const Term* shared_atom = m.make_fp_lt(f.s, f.one);
  const Term* a_atom = m.make_fp_lt(f.a, f.one);
  const Term* b_atom = m.make_fp_lt(f.b, f.one);
  struct Case {
    const char* what;
    int mode;
    const Term* atom;
    int status;
    bool negated;
    const Term* want;
  };
  const Case cases[] = {
      {"McMillan, an A hypothesis over a shared atom", 1, shared_atom, Status::A_LOCAL, false, shared_atom},
      {"McMillan, a negative one", 1, shared_atom, Status::A_LOCAL, true, m.make_not(shared_atom)},
      {"McMillan, an A hypothesis over an A-local atom", 1, a_atom, Status::A_LOCAL, false, m.make_false()},
      {"McMillan, a B hypothesis over a B-local atom", 1, b_atom, Status::B_LOCAL, false, m.make_true()},
      {"McMillan, a hypothesis of both sides counts as B", 1, shared_atom, Status::AB_COMMON, false, m.make_true()},
      {"inverse, a hypothesis of both sides counts as A", 5, shared_atom, Status::AB_COMMON, false, m.make_false()},
      {"inverse, a B hypothesis over a shared atom", 5, shared_atom, Status::B_LOCAL, false, m.make_not(shared_atom)},
      {"symmetric, a B hypothesis over a shared atom", 3, shared_atom, Status::B_LOCAL, false,
       m.make_not(shared_atom)},
      {"symmetric, an A hypothesis over a shared atom", 3, shared_atom, Status::A_LOCAL, false, shared_atom},
  };
  for (const Case& c : cases) {
    f.cls.status.clear();
    f.atom(c.atom, c.status);
    auto* h = new FpIntervalHyp(TheoryLit(c.atom, c.negated));
    const Term* got = f.itp(c.mode, h);
    h->decr_ref();
    EXPECT_TRUE(equivalent(m, got, c.want)) << c.what << ": " << got->to_str();
  }
}

TEST(FpIntervalItp, LemmasAndResolutions)
{
  env_test::PeerAtEnd peers;
  Fixture f;
  TermManager& m = f.m;
  const Term* pa = m.make_fp_lt(f.a, f.one);
  const Term* pb = m.make_fp_lt(f.b, f.one);
  f.atom(pa, Status::A_LOCAL);
  f.atom(pb, Status::B_LOCAL);
  const FpBoundLit x = f.bound(f.s, f.one);  // us >= 1, shared
  const Term* xt = m.make_fp_le(f.one, f.s);

  // An A lemma of A-local literals only, a B lemma of B-local ones.
  {
    auto* l = new FpIntervalLemma({FpBoundLit::of(TheoryLit(pa, true)), f.bound(f.a, f.two)});
    EXPECT_TRUE(equivalent(m, f.itp(1, l), m.make_false()));
    l->decr_ref();
    auto* k = new FpIntervalLemma({FpBoundLit::of(TheoryLit(pb, true)), f.bound(f.b, f.two)});
    EXPECT_TRUE(equivalent(m, f.itp(1, k), m.make_true()));
    k->decr_ref();
  }
  // A shared literal in an A lemma enters its partial interpolant
  // (McMillan); in a B lemma it stays out, except in the symmetric system.
  {
    auto* l = new FpIntervalLemma({FpBoundLit::of(TheoryLit(pa, true)), x});
    EXPECT_TRUE(equivalent(m, f.itp(1, l), xt));
    EXPECT_TRUE(equivalent(m, f.itp(5, l), m.make_false()));
    l->decr_ref();
    auto* k = new FpIntervalLemma({FpBoundLit::of(TheoryLit(pb, true)), x});
    EXPECT_TRUE(equivalent(m, f.itp(1, k), m.make_true()));
    EXPECT_TRUE(equivalent(m, f.itp(3, k), m.make_not(xt)));
    EXPECT_TRUE(equivalent(m, f.itp(5, k), m.make_not(xt)));
    k->decr_ref();
  }
  // The symmetric rule on a shared pivot x: (A lemma {!pa, !x, y})
  // resolved on x with (B lemma {!pb, x}) gives and(or(!x, I1), or(x, I2))
  // with I1 = or(!x, y) and I2 = not(x): !x or y (the other orientation
  // would give !x).
  {
    const FpBoundLit y = f.bound(f.s2, f.one);
    const Term* yt = m.make_fp_le(f.one, f.s2);
    auto* l1 = new FpIntervalLemma({FpBoundLit::of(TheoryLit(pa, true)), x.negate(), y});
    auto* l2 = new FpIntervalLemma({FpBoundLit::of(TheoryLit(pb, true)), x});
    auto* r = new FpIntervalRes(l1);
    r->steps.push_back({x, l2});
    const Term* want = m.make_or(m.make_not(xt), yt);
    EXPECT_TRUE(equivalent(m, f.itp(3, r), want)) << f.itp(3, r)->to_str();
    // McMillan: the pivot counts as B: and(I1, true).
    EXPECT_TRUE(equivalent(m, f.itp(1, r), want)) << f.itp(1, r)->to_str();
    // Inverse: x and y count as A, I1 = false, I2 = not(x): the pivot
    // joins them by or.
    EXPECT_TRUE(equivalent(m, f.itp(5, r), m.make_not(xt))) << f.itp(5, r)->to_str();
    r->decr_ref();
  }
}

TEST(FpIntervalItp, MalformedProofsRaiseTheirTexts)
{
  env_test::PeerAtEnd peers;
  Fixture f;
  TermManager& m = f.m;
  const Term* pa = m.make_fp_lt(f.a, f.one);
  const Term* pb = m.make_fp_lt(f.b, f.one);
  const Term* ps = m.make_fp_lt(f.s, f.one);
  const Term* mixed = m.make_fp_lt(f.a, f.b);
  const Term* unknown = m.make_fp_lt(m.make_constant(m.make_symbol("unk", f.F)), f.one);
  f.atom(pa, Status::A_LOCAL);
  f.atom(pb, Status::B_LOCAL);
  f.atom(ps, Status::AB_COMMON);
  f.atom(mixed, Status::A_LOCAL);
  struct Case {
    const char* what;
    int mode;
    FpIntervalProof* proof;
    const char* text;
  };
  auto hyp = [](const Term* t) { return new FpIntervalHyp(TheoryLit(t, false)); };
  auto res = [](FpIntervalProof* first, FpBoundLit pivot, FpIntervalProof* second) {
    auto* r = new FpIntervalRes(first);
    r->steps.push_back({pivot, second});
    return r;
  };
  const Case cases[] = {
      {"a lemma of A-local and B-local literals", 1,
       new FpIntervalLemma({FpBoundLit::of(TheoryLit(pa, true)), FpBoundLit::of(TheoryLit(pb, true))}),
       "mixed lemma"},
      {"a hypothesis the groups do not know", 1, hyp(m.make_fp_lt(f.s, f.two)), "unclassifiable hyp"},
      {"a B hypothesis over an A-local atom", 1, hyp(m.make_fp_isnan(f.a)), "mismatch between hyp and lit color"},
      {"a hypothesis over symbols of both sides", 1, hyp(mixed), "uncolorable atom in hyp"},
      {"a lemma over a variable of no side", 1, new FpIntervalLemma({FpBoundLit::of(TheoryLit(unknown, true))}),
       "uncolorable atom in lemma"},
      {"a resolution with a missing premise", 1, res(hyp(pa), FpBoundLit::of(TheoryLit(pa, false)), nullptr),
       "unknown proof step"},
      {"a node of no known kind", 1, new zolv::fp::FpIntervalProof(), "unknown proof step"},
      {"inlining meets a hypothesis of both sides", 0, hyp(ps), "bad status hyp"},
      {"a rounding lemma of no side", 1,
       new zolv::fp::FpRoundingLemma(m.make_constant(m.make_symbol("unk_r", m.get_fprounding_type())), {}),
       "uncolorable rounding variable"},
  };
  f.cls.status[m.make_fp_isnan(f.a)] = Status::B_LOCAL;
  for (const Case& c : cases) {
    EXPECT_EQ(f.error_of(c.mode, c.proof), c.text) << c.what;
    c.proof->decr_ref();
  }
  // Without inlining the hypothesis of both sides is attributed.
  auto* h = hyp(ps);
  EXPECT_EQ(f.itp(1, h), m.make_true());
  h->decr_ref();
  // One interpolator through every failure answers the next request as a
  // fresh one does.
  for (int mode : {0, 1, 4, 5}) {
    bool eq;
    int alg;
    FpIntervalInterpolator::settings_of_mode(mode, eq, alg);
    FpIntervalInterpolator reused(&m, eq, alg, &zolv::itp::eqsubst_interpolant);
    std::vector<Case> again;
    if (eq) {
      again.push_back({"hypothesis of both sides", mode, hyp(ps), "bad status hyp"});
    } else {
      again.push_back({"mixed lemma", mode,
                       new FpIntervalLemma({FpBoundLit::of(TheoryLit(pa, true)), FpBoundLit::of(TheoryLit(pb, true))}),
                       "mixed lemma"});
      again.push_back({"missing premise", mode, res(hyp(pa), FpBoundLit::of(TheoryLit(pa, false)), nullptr),
                       "unknown proof step"});
      again.push_back({"uncolorable", mode, hyp(mixed), "uncolorable atom in hyp"});
    }
    for (const Case& c : again) {
      std::string got;
      try {
        reused.get_interpolant(&f.cls, c.proof);
      } catch (const FpIntervalInterpolator::error& e) {
        got = e.what();
      }
      c.proof->decr_ref();
      EXPECT_EQ(got, c.text) << c.what << " mode " << mode;
    }
    // The symmetric-rule proof: A lemma {!pa, !x, y} resolved on x with
    // B lemma {!pb, x}.
    const FpBoundLit x = f.bound(f.s, f.one), y = f.bound(f.s2, f.one);
    auto make = [&]() {
      auto* r = new FpIntervalRes(new FpIntervalLemma({FpBoundLit::of(TheoryLit(pa, true)), x.negate(), y}));
      r->steps.push_back({x, new FpIntervalLemma({FpBoundLit::of(TheoryLit(pb, true)), x})});
      return r;
    };
    auto* p1 = make();
    auto* p2 = make();
    const Term* after = reused.get_interpolant(&f.cls, p1);
    FpIntervalInterpolator fresh(&m, eq, alg, &zolv::itp::eqsubst_interpolant);
    const Term* first = fresh.get_interpolant(&f.cls, p2);
    EXPECT_EQ(after, first) << "mode " << mode << ": " << after->to_str() << " vs " << first->to_str();
    p1->decr_ref();
    p2->decr_ref();
  }
}

TEST(FpIntervalItp, RoundingLemmasAndConflicts)
{
  env_test::PeerAtEnd peers;
  Fixture f;
  TermManager& m = f.m;
  const zolv::DataType* R = m.get_fprounding_type();
  const Term* ra = f.var("ura", 0, R);
  const Term* rb = f.var("urb", 1, R);
  const Term* rs = f.var("urs", 2, R);
  auto lemma = [&](const Term* t) { return new zolv::fp::FpRoundingLemma(t, {}); };
  struct Case {
    const Term* t;
    int mode;
    int labelling;
    const Term* want;
  };
  const Case cases[] = {{ra, 1, -1, m.make_false()}, {rb, 1, -1, m.make_true()}, {rs, 1, -1, m.make_true()},
                        {rs, 5, -1, m.make_false()}, {rs, 5, 0, m.make_true()},  {rs, 1, 2, m.make_false()}};
  for (const Case& c : cases) {
    f.cls.labelling = c.labelling;
    auto* l = lemma(c.t);
    EXPECT_EQ(f.itp(c.mode, l), c.want) << c.t->to_str() << " mode " << c.mode << " labelling " << c.labelling;
    l->decr_ref();
  }
  f.cls.labelling = -1;
  // A conflict of rounding equalities through both sides, resolved with
  // its hypotheses: the interpolant follows from A's and refutes B's.
  const Term* rne = m.make_fprounding_even();
  const Term* rtz = m.make_fprounding_zero();
  struct Conflict {
    std::vector<TheoryLit> a, b;
  };
  const Conflict conflicts[] = {
      {{TheoryLit(m.make_equal(ra, rne)), TheoryLit(m.make_equal(ra, rs))}, {TheoryLit(m.make_equal(rs, rtz))}},
      {{TheoryLit(m.make_equal(ra, rs)), TheoryLit(m.make_equal(ra, rne))}, {TheoryLit(m.make_equal(rs, rb)),
                                                                            TheoryLit(m.make_equal(rb, rtz))}},
      {{TheoryLit(m.make_equal(ra, rs)), TheoryLit(m.make_equal(ra, rne), false)},
       {TheoryLit(m.make_equal(rs, rne), true)}},
      {{TheoryLit(m.make_equal(rs, ra), true), TheoryLit(m.make_equal(ra, rne))},
       {TheoryLit(m.make_equal(rs, rne))}},
  };
  for (const Conflict& c : conflicts)
    for (int mode : {1, 3, 5}) {
      std::vector<TheoryLit> all(c.a);
      all.insert(all.end(), c.b.begin(), c.b.end());
      f.cls.status.clear();
      for (TheoryLit l : c.a) f.atom(l.atom(), Status::A_LOCAL);
      for (TheoryLit l : c.b) f.atom(l.atom(), Status::B_LOCAL);
      FpIntervalProof* p = new zolv::fp::FpRoundingEqProof(all);
      for (TheoryLit l : all) {
        auto* r = new FpIntervalRes(p);
        r->steps.push_back({FpBoundLit::of(l), new FpIntervalHyp(l)});
        p = r;
      }
      const Term* i = f.itp(mode, p);
      p->decr_ref();
      std::vector<const Term*> a_not_i{m.make_not(i)}, i_b{i};
      for (TheoryLit l : c.a) a_not_i.push_back(f.lit_term(l));
      for (TheoryLit l : c.b) i_b.push_back(f.lit_term(l));
      EXPECT_TRUE(eager_unsat(m, a_not_i)) << "mode " << mode << ": " << i->to_str();
      EXPECT_TRUE(eager_unsat(m, i_b)) << "mode " << mode << ": " << i->to_str();
      EXPECT_EQ(f.cls.classify(i, false) == Status::AB_COMMON || i == m.make_true() || i == m.make_false(), true)
          << i->to_str();
    }
}

TEST(FpIntervalItp, DeepResolutionChain)
{
  env_test::PeerAtEnd peers;
  Fixture f;
  TermManager& m = f.m;
  const Term* pa = m.make_fp_lt(f.a, f.one);
  const Term* pb = m.make_fp_lt(f.b, f.one);
  f.atom(pa, Status::A_LOCAL);
  f.atom(pb, Status::B_LOCAL);
  // Each step resolves an A-local pivot against an A lemma: the partial
  // interpolant stays the first one's, x.
  const Term* xt = m.make_fp_le(f.one, f.s);
  const FpBoundLit x = f.bound(f.s, f.one);
  FpIntervalProof* p = new FpIntervalLemma({FpBoundLit::of(TheoryLit(pa, true)), x});
  const int n = 100000;
  for (int k = 0; k < n; ++k) {
    auto* r = new FpIntervalRes(p);
    r->steps.push_back({f.bound(f.a, f.one), new FpIntervalLemma({FpBoundLit::of(TheoryLit(pa, true))})});
    p = r;
  }
  const Term* i = f.itp(1, p);
  p->decr_ref();
  ASSERT_NE(i, nullptr);
  // or(... or(or(x, false), false) ...), built step by step here.
  const Term* want = m.make_or(m.make_false(), xt);
  for (int k = 0; k < n; ++k) want = m.make_or(want, m.make_false());
  EXPECT_EQ(i, want);
}

// The lazy solver's interpolator on literal sets.
TEST(FpLazyItp, EqualitySubstitutionAndTheIntervalFallback)
{
  env_test::PeerAtEnd peers;
  Fixture f;
  TermManager& m = f.m;
  const Term* a2 = f.var("ua2", 0);
  // A: ua = us, ua2 = ua, us2 = ua2 (a chain over shared ends); B: us
  // NaN and us2 not (impossible when they are equal).
  std::vector<TheoryLit> a{TheoryLit(m.make_equal(f.a, f.s)), TheoryLit(m.make_equal(a2, f.a)),
                           TheoryLit(m.make_equal(f.s2, a2))};
  std::vector<TheoryLit> b{TheoryLit(m.make_fp_isnan(f.s)), TheoryLit(m.make_fp_isnan(f.s2), true)};
  for (TheoryLit l : a) f.atom(l.atom(), Status::A_LOCAL);
  for (TheoryLit l : b) f.atom(l.atom(), Status::B_LOCAL);
  zolv::fp::FpBvProof proof;
  proof.lits = a;
  proof.lits.insert(proof.lits.end(), b.begin(), b.end());
  auto check = [&](const Term* i, const std::string& what) { f.expect_interpolant(a, b, i, what); };
  for (int mode = 0; mode <= 5; ++mode) {
    bool eq;
    int alg;
    FpIntervalInterpolator::settings_of_mode(mode, eq, alg);
    zolv::fp::FpLazyBvInterpolator ip(&m, eq, alg, &zolv::itp::eqsubst_interpolant);
    const std::string what = "mode " + std::to_string(mode);
    check(ip.get_interpolant(&f.cls, &proof), what);
    EXPECT_EQ(ip.interval_solvers(), eq ? 0u : 1u) << what;
  }
  // A status outside A and B.
  {
    zolv::fp::FpLazyBvInterpolator ip(&m, true, 0, &zolv::itp::eqsubst_interpolant);
    zolv::fp::FpBvProof bad;
    bad.lits = proof.lits;
    const Term* stranger = m.make_fp_iszero(f.s2);
    bad.lits.push_back(TheoryLit(stranger));
    std::string got;
    try {
      ip.get_interpolant(&f.cls, &bad);
    } catch (const zolv::fp::FpLazyBvInterpolator::error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, "bad status hyp");
  }
  // Literals the interval solver finds consistent.
  {
    zolv::fp::FpLazyBvInterpolator ip(&m, false, 0, &zolv::itp::eqsubst_interpolant);
    zolv::fp::FpBvProof sat;
    sat.lits = {TheoryLit(m.make_fp_lt(f.s, f.s2))};
    std::string got;
    try {
      ip.get_interpolant(&f.cls, &sat);
    } catch (const zolv::fp::FpLazyBvInterpolator::error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, "Impossible to get an unsat proof with ACDCL");
  }
  // Failed requests leave an interpolator as a fresh one: the next request
  // answers alike.
  for (int mode = 0; mode <= 5; ++mode) {
    bool eq;
    int alg;
    FpIntervalInterpolator::settings_of_mode(mode, eq, alg);
    zolv::fp::FpLazyBvInterpolator reused(&m, eq, alg, &zolv::itp::eqsubst_interpolant);
    zolv::fp::FpLazyBvInterpolator fresh(&m, eq, alg, &zolv::itp::eqsubst_interpolant);
    const std::string what = "mode " + std::to_string(mode) + " after failures";
    zolv::fp::FpBvProof bad, sat;
    bad.lits = proof.lits;
    bad.lits.push_back(TheoryLit(m.make_fp_iszero(f.s2)));
    sat.lits = {TheoryLit(m.make_fp_lt(f.s, f.s2))};
    for (zolv::fp::FpBvProof* p : {&bad, &sat, &bad}) {
      std::string got;
      try {
        reused.get_interpolant(&f.cls, p);
      } catch (const zolv::fp::FpLazyBvInterpolator::error& e) {
        got = e.what();
      }
      EXPECT_NE(got, "") << what;
    }
    const Term* after = reused.get_interpolant(&f.cls, &proof);
    check(after, what);
    EXPECT_TRUE(equivalent(m, after, fresh.get_interpolant(&f.cls, &proof))) << what << ": " << after->to_str();
  }
}

// An if-then-else term, a function application or an array read in the
// lazy solver's conflict is a word of its own there, and a variable of the
// interval search that interpolates it: here one of A, with a condition,
// argument or array A's alone.
TEST(FpLazyItp, OpaqueTermsAreVariables)
{
  env_test::PeerAtEnd peers;
  Fixture f;
  TermManager& m = f.m;
  const Term* pa = f.var("upa", 0, m.get_bool_type());
  const Symbol* g = m.make_symbol("ug", m.get_function_type({f.F}, f.F));
  const zolv::DataType* bv2 = m.get_bv_type(2);
  const Term* ar = f.var("uar", 0, m.get_array_type(bv2, f.F));
  const Term* idx = f.var("uidx", 2, bv2);
  const std::pair<const char*, const Term*> terms[] = {
      {"ite", m.make_term_ite(pa, f.a, f.s)},
      {"application", m.make_term(g, {f.a})},
      {"read", m.make_array_read(ar, idx)},
  };
  ASSERT_TRUE(m.is_term_ite(terms[0].second->get_symbol(), nullptr));
  for (const auto& [name, t] : terms) {
    // A: t < us2 and t = us; B: us2 <= us.
    std::vector<TheoryLit> a{TheoryLit(m.make_fp_lt(t, f.s2)), TheoryLit(m.make_equal(t, f.s))};
    std::vector<TheoryLit> b{TheoryLit(m.make_fp_le(f.s2, f.s))};
    for (TheoryLit l : a) f.atom(l.atom(), Status::A_LOCAL);
    for (TheoryLit l : b) f.atom(l.atom(), Status::B_LOCAL);
    zolv::fp::FpBvProof proof;
    proof.lits = a;
    proof.lits.insert(proof.lits.end(), b.begin(), b.end());
    for (int mode = 0; mode <= 5; ++mode) {
      bool eq;
      int alg;
      FpIntervalInterpolator::settings_of_mode(mode, eq, alg);
      zolv::fp::FpLazyBvInterpolator ip(&m, eq, alg, &zolv::itp::eqsubst_interpolant);
      const std::string what = std::string(name) + ", mode " + std::to_string(mode);
      const Term* i = nullptr;
      try {
        i = ip.get_interpolant(&f.cls, &proof);
      } catch (const zolv::fp::FpLazyBvInterpolator::error& e) {
        ADD_FAILURE() << what << ": " << e.what();
        continue;
      }
      f.expect_interpolant(a, b, i, what);
      if (!eq) {
        EXPECT_EQ(ip.interval_solvers(), 1u) << what;
      }
    }
  }
}

}  // namespace fp_itp_units
