// The arithmetic theory solver driven directly, as the theory manager does:
// which atoms it takes and how, split and unit lemmas, lazy explanations,
// the conflict log, lemma proofs, statistics, bound deduction through rows,
// disequalities, models and the non-linear check.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/la/lasolverinterface.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/logger.h"

namespace {

using zolv::LaSolverInterface;
using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;
using zolv::TheoryLit;

struct Fixture {
  explicit Fixture(bool proofs = false, bool split = true)
  {
    cfg.proof_generation = proofs;
    cfg.theory.la.split_rat_eq = split;
    logger.set_out(&log);
    logger.set_verbosity(4);
    logger.enable_section("LA");
    la = new LaSolverInterface(&cfg.theory.la, &tm);
    la->set_logger(&logger);
    for (const char* n : {"x", "y", "z"}) vars.push_back(tm.make_constant(tm.make_symbol(n, tm.get_real_type())));
  }
  ~Fixture() { delete la; }
  const Term* num(long n, long d = 1) { return tm.make_number(QNumber(n, d)); }
  const Term* var(const std::string& n) { return tm.make_constant(tm.make_symbol(n, tm.get_real_type())); }
  const Term* tell(const Term* a)
  {
    EXPECT_TRUE(la->tell_atom(a).first) << a->to_str();
    return a;
  }
  std::vector<TheoryLit> conflict()
  {
    std::vector<TheoryLit> out;
    la->get_conflict(out);
    return out;
  }

  zolv::Configuration cfg;
  TermManager tm;
  std::ostringstream log;
  zolv::Logger logger;
  LaSolverInterface* la;
  std::vector<const Term*> vars;
};

TEST(LaInterface, AtomsLemmasAndLogs)
{
  // A Boolean atom is not arithmetic.
  {
    Fixture f;
    const Term* p = f.tm.make_constant(f.tm.make_symbol("p", f.tm.get_bool_type()));
    EXPECT_EQ(f.la->tell_atom(p), std::make_pair(false, false));
    EXPECT_EQ(f.la->get_stats().front().first, "num equalities split");
    EXPECT_EQ(f.la->get_stats().front().second, "0");
  }
  // x = y: two constraints (a split one's negation only for deduction)
  // with a split lemma, or without.
  for (bool split : {true, false}) {
    Fixture f(false, split);
    const Term* e = f.tell(f.tm.make_equal(f.vars[0], f.vars[1]));
    EXPECT_EQ(f.la->mapper_.next_constraint_id_, 3);
    ASSERT_EQ(f.la->has_lemmas(), split);
    if (split) {
      std::vector<TheoryLit> lemma;
      auto info = f.la->get_lemma(lemma);
      EXPECT_EQ(info.flags, 15);
      ASSERT_EQ(lemma.size(), 3u);
      EXPECT_EQ(lemma[0], TheoryLit(e, false));
      EXPECT_TRUE(lemma[1].is_negated() && lemma[2].is_negated());
      EXPECT_EQ(f.la->get_stats().front().second, "1");
      // The negated split equality is left to the lemma.
      EXPECT_TRUE(f.la->assume(TheoryLit(e, true)));
      EXPECT_TRUE(f.la->pending_.empty());
      EXPECT_NE(f.log.str().find("LA - ignoring: "), std::string::npos) << f.log.str();
      EXPECT_TRUE(f.la->assume(TheoryLit(e, false)));
      EXPECT_EQ(f.la->pending_.size(), 1u);
    }
  }
  // 0 <= 1 is trivially true: a unit lemma of its positive literal.
  {
    Fixture f(true);
    const Term* a = f.tell(f.tm.make_leq(f.num(0), f.num(1)));
    ASSERT_TRUE(f.la->has_lemmas());
    std::vector<TheoryLit> lemma;
    EXPECT_EQ(f.la->get_lemma(lemma).flags, 0);
    EXPECT_EQ(lemma, std::vector<TheoryLit>{TheoryLit(a, false)});
    zolv::proof::Proof* p = f.la->get_lemma_proof(nullptr);
    EXPECT_NE(dynamic_cast<zolv::la::LaUnitLemma*>(p), nullptr);
    EXPECT_EQ(f.la->get_lemma_proof(nullptr), nullptr);
    zolv::la::release_proof(p);
  }
  // A rational conflict is logged with "Q" and holds both bounds.
  {
    Fixture f(true);
    const Term* a = f.tell(f.tm.make_leq(f.vars[0], f.num(1)));
    const Term* b = f.tell(f.tm.make_leq(f.num(2), f.vars[0]));
    f.la->assume(TheoryLit(a, false));
    f.la->assume(TheoryLit(b, false));
    EXPECT_FALSE(f.la->check(true));
    std::vector<TheoryLit> c = f.conflict();
    std::sort(c.begin(), c.end(), [](TheoryLit p, TheoryLit q) { return p.word() < q.word(); });
    std::vector<TheoryLit> want{TheoryLit(a, false), TheoryLit(b, false)};
    std::sort(want.begin(), want.end(), [](TheoryLit p, TheoryLit q) { return p.word() < q.word(); });
    EXPECT_EQ(c, want);
    EXPECT_NE(f.log.str().find("LA - get_conflict(Q): "), std::string::npos);
    zolv::proof::Proof* p = f.la->get_conflict_proof();
    EXPECT_NE(p, nullptr);
    zolv::la::release_proof(p);
  }
}

// y1 + ... + y11 >= 5 follows from y_i >= 1: a reason of 11 literals is
// given lazily only when forced (threshold 10).
TEST(LaInterface, LongExplanationsAreForced)
{
  Fixture f;
  std::vector<const Term*> bounds;
  const Term* sum = nullptr;
  for (int i = 0; i < 11; ++i) {
    const Term* y = f.var("y" + std::to_string(i));
    bounds.push_back(f.tell(f.tm.make_leq(f.num(1), y)));
    sum = sum ? f.tm.make_plus(sum, y) : y;
  }
  const Term* goal = f.tell(f.tm.make_leq(f.num(5), sum));
  f.la->push_backtrack_point();
  for (const Term* b : bounds) f.la->assume(TheoryLit(b, false));
  ASSERT_TRUE(f.la->check(true));
  TheoryLit l = f.la->get_next_implied();
  ASSERT_EQ(l, TheoryLit(goal, false));
  std::vector<TheoryLit> out{TheoryLit(goal, true)};
  EXPECT_FALSE(f.la->get_explanation(l, false, out));
  EXPECT_EQ(out.size(), 1u) << "left as it was";
  ASSERT_TRUE(f.la->get_explanation(l, true, out));
  EXPECT_EQ(f.la->get_next_implied(), zolv::tlit_Undef);
  std::vector<TheoryLit> want;
  for (const Term* b : bounds) want.push_back(TheoryLit(b, false));
  auto by_word = [](TheoryLit p, TheoryLit q) { return p.word() < q.word(); };
  std::sort(out.begin(), out.end(), by_word);
  std::sort(want.begin(), want.end(), by_word);
  EXPECT_EQ(out, want);
}

// Row x = y + z, y in [1, 2], z in [3, 4]: x >= 4 by [y >= 1, z >= 3] and
// x <= 6 by [y <= 2, z <= 4]; x >= 5 does not follow. With proofs no
// equality is deduced.
TEST(LaInterface, RangeDeduction)
{
  for (bool proofs : {false, true}) {
    Fixture f(proofs);
    const Term *x = f.vars[0], *y = f.vars[1], *z = f.vars[2];
    const Term* c1 = f.tell(f.tm.make_leq(f.num(1), y));
    const Term* c2 = f.tell(f.tm.make_leq(y, f.num(2)));
    const Term* c3 = f.tell(f.tm.make_leq(f.num(3), z));
    const Term* c4 = f.tell(f.tm.make_leq(z, f.num(4)));
    const Term* yz = f.tm.make_plus(y, z);
    const Term* ge4 = f.tell(f.tm.make_leq(f.num(4), yz));
    const Term* le6 = f.tell(f.tm.make_leq(yz, f.num(6)));
    const Term* ge5 = f.tell(f.tm.make_leq(f.num(5), yz));
    const Term* eq = f.tell(f.tm.make_equal(f.tm.make_plus(z, y), f.tm.make_plus(x, f.num(0))));
    (void)eq;
    f.la->push_backtrack_point();
    for (const Term* b : {c1, c2, c3, c4}) f.la->assume(TheoryLit(b, false));
    ASSERT_TRUE(f.la->check(true));
    std::map<const Term*, std::vector<TheoryLit>> got;
    for (TheoryLit l = f.la->get_next_implied(); l != zolv::tlit_Undef; l = f.la->get_next_implied()) {
      // Asked at once, as the manager does.
      std::vector<TheoryLit> why;
      ASSERT_TRUE(f.la->get_explanation(l, true, why));
      std::sort(why.begin(), why.end(), [](TheoryLit p, TheoryLit q) { return p.word() < q.word(); });
      EXPECT_FALSE(l.is_negated());
      got[l.atom()] = why;
      if (proofs) {
        EXPECT_FALSE(f.tm.is_equality(l.atom()->get_symbol(), nullptr));
      }
    }
    auto sorted = [](std::vector<TheoryLit> v) {
      std::sort(v.begin(), v.end(), [](TheoryLit p, TheoryLit q) { return p.word() < q.word(); });
      return v;
    };
    ASSERT_EQ(got.count(ge4), 1u) << "proofs " << proofs;
    EXPECT_EQ(got[ge4], sorted({TheoryLit(c1, false), TheoryLit(c3, false)}));
    ASSERT_EQ(got.count(le6), 1u);
    EXPECT_EQ(got[le6], sorted({TheoryLit(c2, false), TheoryLit(c4, false)}));
    EXPECT_EQ(got.count(ge5), 0u);
  }
}

// A bound rules out the split equalities on a value it excludes, one
// asserted equality every other value: the search must not decide them
// later and meet the conflict. Rows: sort, the assumed literal (an atom
// of `atoms`, negated or not), the equalities whose negations follow.
TEST(LaInterface, BoundsRuleOutSplitEqualities)
{
  struct Row {
    bool integer;
    int assumed;  // index into the atoms: 0 x <= -1, 1 x <= 2, 2.. x = v
    bool negated;
    std::vector<long> excluded;  // values v with x = v ruled out
  };
  const std::vector<long> values{-1, 0, 1, 2, 3};
  const std::vector<Row> rows{
      {true, 0, true, {-1}},           // x >= 0
      {false, 0, true, {-1}},          // x > -1
      {true, 1, false, {3}},           // x <= 2
      {false, 1, false, {3}},
      {true, 4, false, {-1, 0, 2, 3}}, // x = 1
      {false, 2, false, {0, 1, 2, 3}}, // x = -1
      {true, 0, false, {0, 1, 2, 3}},  // x <= -1
  };
  for (bool proofs : {false, true})
    for (const Row& r : rows) {
      Fixture f(proofs);
      const Term* x = f.tm.make_constant(f.tm.make_symbol("n", r.integer ? f.tm.get_int_type() : f.tm.get_real_type()));
      std::vector<const Term*> atoms{f.tell(f.tm.make_leq(x, f.num(-1))), f.tell(f.tm.make_leq(x, f.num(2)))};
      for (long v : values) atoms.push_back(f.tell(f.tm.make_equal(x, f.num(v))));
      f.la->push_backtrack_point();
      f.la->assume(TheoryLit(atoms[static_cast<std::size_t>(r.assumed)], r.negated));
      ASSERT_TRUE(f.la->check(true));
      std::vector<long> got;
      for (TheoryLit l = f.la->get_next_implied(); l != zolv::tlit_Undef; l = f.la->get_next_implied()) {
        std::vector<TheoryLit> why;
        ASSERT_TRUE(f.la->get_explanation(l, true, why));
        EXPECT_EQ(why, std::vector<TheoryLit>{TheoryLit(atoms[static_cast<std::size_t>(r.assumed)], r.negated)});
        for (std::size_t i = 2; i < atoms.size(); ++i)
          if (l.atom() == atoms[i]) {
            EXPECT_TRUE(l.is_negated()) << "x = " << values[i - 2] << " does not follow";
            got.push_back(values[i - 2]);
          }
      }
      std::sort(got.begin(), got.end());
      // With proofs no disequality is deduced.
      EXPECT_EQ(got, proofs ? std::vector<long>{} : r.excluded)
          << "integer " << r.integer << " assumed " << r.assumed << " negated " << r.negated << " proofs " << proofs;
    }
}

// Without split equalities a disequality is a constraint of its own: x != 5
// on [5, 5] conflicts with both bounds; x in (0, 1) takes the value 1/2.
TEST(LaInterface, DisequalitiesAndModels)
{
  {
    Fixture f(false, false);
    const Term* x = f.vars[0];
    const Term* lo = f.tell(f.tm.make_leq(f.num(5), x));
    const Term* hi = f.tell(f.tm.make_leq(x, f.num(5)));
    const Term* e = f.tell(f.tm.make_equal(x, f.num(5)));
    f.la->push_backtrack_point();
    f.la->assume(TheoryLit(lo, false));
    f.la->assume(TheoryLit(hi, false));
    f.la->assume(TheoryLit(e, true));
    EXPECT_TRUE(f.la->check(true)) << "an approximate check leaves disequalities alone";
    EXPECT_FALSE(f.la->check(false));
    std::vector<TheoryLit> c = f.conflict();
    EXPECT_EQ(c, (std::vector<TheoryLit>{TheoryLit(lo, false), TheoryLit(hi, false), TheoryLit(e, true)}));
  }
  {
    Fixture f;
    const Term* x = f.vars[0];
    const Term* a = f.tell(f.tm.make_leq(x, f.num(0)));
    const Term* b = f.tell(f.tm.make_leq(f.num(1), x));
    f.la->push_backtrack_point();
    f.la->assume(TheoryLit(a, true));
    f.la->assume(TheoryLit(b, true));
    ASSERT_TRUE(f.la->check(false));
    f.la->build_model();
    EXPECT_EQ(f.la->get_model_value(x), f.num(1, 2));
    EXPECT_EQ(f.la->get_model_value(f.var("never")), nullptr);
  }
}

// x*y = z with a model in which the product's variable disagrees with x*y:
// the complete check raises, and no constraint stays pushed for the search.
TEST(LaInterface, NonLinearModelCheck)
{
  Fixture f;
  const Term *x = f.vars[0], *y = f.vars[1], *z = f.vars[2];
  const Term* a = f.tell(f.tm.make_equal(f.tm.make_times(x, y), z));
  const Term* b = f.tell(f.tm.make_leq(f.num(2), x));
  const Term* c = f.tell(f.tm.make_leq(f.num(3), y));
  const Term* d = f.tell(f.tm.make_leq(z, f.num(1)));
  f.la->push_backtrack_point();
  for (const Term* t : {a, b, c, d}) f.la->assume(TheoryLit(t, false));
  EXPECT_TRUE(f.la->check(true));
  try {
    f.la->check(false);
    ADD_FAILURE() << "sat answered with a wrong product";
  } catch (const zolv::TheorySolver::error& e) {
    EXPECT_EQ(std::string(e.what()), "sat, but with non-linear terms");
  }
  EXPECT_NE(f.log.str().find("eval_nonlinear: evaluation of "), std::string::npos) << f.log.str();
}

// An atom the mapper refuses leaves nothing behind: the error comes out of
// tell_atom and the next atom gets the same ids.
TEST(LaInterface, RefusedAtomLeavesNoTrace)
{
  Fixture f;
  const zolv::DataType* R = f.tm.get_real_type();
  const zolv::Symbol* odd =
      f.tm.add_interpreted_symbol("`odd_plus`", f.tm.get_function_type({R, R}, R), zolv::SymbolTag::PLUS);
  const Term* t = f.tm.make_term(odd, {f.vars[0], f.vars[1]});
  int ids = f.la->mapper_.next_constraint_id_, vars = f.la->mapper_.next_var_id_;
  try {
    f.la->tell_atom(f.tm.make_leq(f.tm.make_plus(f.vars[2], t), f.num(1)));
    ADD_FAILURE() << "an unsupported term was mapped";
  } catch (const zolv::Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("unsupported term: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(f.la->mapper_.next_constraint_id_, ids);
  EXPECT_EQ(f.la->mapper_.next_var_id_, vars);
  EXPECT_TRUE(f.la->told_atoms_.empty());
  const Term* a = f.tell(f.tm.make_leq(f.vars[1], f.num(1)));
  EXPECT_EQ(f.la->mapper_.lit_to_constraint(TheoryLit(a, false)), ids);
  f.la->retract_atom(a);
  EXPECT_EQ(f.la->mapper_.next_constraint_id_, ids);
}

}  // namespace

namespace {

// The EUF-fragment mode: equalities over plain variables and numerals keep
// arithmetic passive; an inequality ends it and pushes what was queued.
TEST(LaInterface, EufFragmentMode)
{
  Fixture f;
  f.cfg.theory.la.detect_euf_fragment = true;
  delete f.la;
  f.la = new LaSolverInterface(&f.cfg.theory.la, &f.tm);
  const Term *x = f.vars[0], *y = f.vars[1];
  f.la->mapper_.variable(x, false);
  f.la->mapper_.variable(y, false);
  const Term* e1 = f.tell(f.tm.make_equal(x, y));
  const Term* e2 = f.tell(f.tm.make_equal(x, f.num(3)));
  EXPECT_TRUE(f.la->euf_fragment_);
  f.la->push_backtrack_point();
  f.la->new_decision_level();
  f.la->assume(TheoryLit(e1, false));
  f.la->assume(TheoryLit(e2, false));
  EXPECT_TRUE(f.la->check(false));
  EXPECT_TRUE(f.la->simplex_->constraint_stack_.empty()) << "nothing pushed in the mode";
  EXPECT_EQ(f.la->get_model_value(x), nullptr);
  const Term* le = f.tell(f.tm.make_leq(x, f.num(2)));
  EXPECT_FALSE(f.la->euf_fragment_);
  EXPECT_EQ(f.la->level_sizes_.size(), 1u) << "the queued level is kept";
  f.la->assume(TheoryLit(le, false));
  EXPECT_FALSE(f.la->check(true));
  f.la->cancel_until(0);
  EXPECT_TRUE(f.la->simplex_->constraint_stack_.empty());
  f.la->retract_atom(le);
  EXPECT_TRUE(f.la->euf_fragment_) << "retracting the atom that ended the mode turns it on again";
}

// equal_in_model of x and y + 1 with different values records a model
// equation, which the next model keeps apart.
TEST(LaInterface, EqualInModelRecordsModelEquations)
{
  Fixture f;
  const Term *x = f.vars[0], *y = f.vars[1];
  const Term* a = f.tell(f.tm.make_leq(f.num(0), x));
  const Term* b = f.tell(f.tm.make_leq(x, f.num(10)));
  const Term* c = f.tell(f.tm.make_leq(f.num(0), y));
  const Term* d = f.tell(f.tm.make_leq(y, f.num(10)));
  f.la->push_backtrack_point();
  for (const Term* t : {a, b, c, d}) f.la->assume(TheoryLit(t, false));
  ASSERT_TRUE(f.la->check(false));
  f.la->build_abstract_model();
  EXPECT_TRUE(f.la->equal_in_model(x, y)) << "both at 0";
  EXPECT_FALSE(f.la->equal_in_model(x, f.tm.make_plus(y, f.num(1))));
  EXPECT_EQ(f.la->model_diseqs_.size(), 1u);
  // Every model built before the search moves on keeps the recorded pair
  // apart (the array solver's model computer builds one before the final
  // model); backtracking forgets the record.
  for (int build = 0; build < 2; ++build) {
    f.la->build_model();
    EXPECT_EQ(f.la->model_diseqs_.size(), 1u) << "build " << build;
    QNumber vx, vy;
    ASSERT_TRUE(f.la->simplex_->get_value(f.la->mapper_.variable(x, true), &vx));
    ASSERT_TRUE(f.la->simplex_->get_value(f.la->mapper_.variable(y, true), &vy));
    EXPECT_FALSE(vx == vy + QNumber(1l)) << "build " << build;
  }
  f.la->cancel_until(0);
  EXPECT_TRUE(f.la->model_diseqs_.empty());
  EXPECT_FALSE(f.la->equal_in_model(f.tm.make_leq(x, y), f.tm.make_leq(y, x))) << "Boolean terms";
  EXPECT_TRUE(f.la->equal_in_model(f.var("u"), f.var("v"))) << "terms the mapper never saw";
}

}  // namespace
