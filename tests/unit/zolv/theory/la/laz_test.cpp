// The integer layer: integer equations, the Diophantine system (its table
// of cases, and random systems whose integer solvability is decided again
// by a Hermite reduction written here, whose substitutions must turn every
// input equation into an identity and whose unsat proofs are replayed),
// equality elimination, branch-and-bound lemmas, integer models and the
// statistics, driven through the arithmetic theory solver or directly.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/sweep_seed.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/la/diophantine.h"
#include "zolv/theory/la/lasolverinterface.h"
#include "zolv/theory/la/lazsolver.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/logger.h"
#include "zolv/terms/smtlibprinter.h"
#include "unit/zolv/terms/peer_run.h"
#include "zolv/theory/la/laproof.h"
#include "zolv/theory/la/lazproof.h"

namespace {

using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;
using zolv::TheoryLit;
using zolv::laz::DiophantineSystem;
using zolv::laz::Equation;

const zolv::hsh::HashSet<TheoryLit> kNoSplits;
const zolv::hsh::HashSet<const Term*> kNoTerms;

Equation eq(std::initializer_list<std::pair<int, long>> entries, const QNumber* k = nullptr)
{
  Equation e;
  for (auto [v, c] : entries) e.add_var(QNumber(c), v);
  if (k) e.add_const(*k);
  return e;
}

Equation eqk(std::initializer_list<std::pair<int, long>> entries, long k)
{
  QNumber q(k);
  return eq(entries, &q);
}

// Ids counted upwards; given-back ids recorded.
struct Provider : zolv::laz::FreshVarProvider {
  int next = 100;
  std::vector<int> freed;
  int new_var() override { return next++; }
  void free_var(int v) override { freed.push_back(v); }
};

TEST(LazEquation, TextCombinationAndSubstitution)
{
  QNumber half(1, 2);
  Equation frac;
  frac.add_var(half, 5);
  struct Row {
    Equation e;
    const char* text;
  } rows[] = {
      {Equation(), "EMPTY"},
      {eq({{-2, 1}}), "1*x-2 = 0"},
      {eqk({{-4, 1}, {3, 2}, {7, -1}}, 3), "1*x-4 + 2*x3 + -1*x7 + 3 = 0"},
      {eqk({}, 5), "5 = 0"},
      {frac, "1/2*x5 = 0"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.e.to_str(), r.text);

  Equation e = eqk({{1, 2}, {2, -3}}, 4);
  Equation empty;
  empty.comb_with(e, QNumber(3l));
  EXPECT_EQ(empty.to_str(), eqk({{1, 6}, {2, -9}}, 12).to_str());
  Equation neg = e;
  neg.mult(QNumber(-3l));
  neg.comb_with(e, QNumber(3l));
  EXPECT_TRUE(neg.empty());
  EXPECT_EQ(neg.get_constant(), nullptr);
  Equation copy = e;
  copy.comb_with(QNumber(2l), e, QNumber(3l));
  EXPECT_EQ(copy.to_str(), eqk({{1, 10}, {2, -15}}, 20).to_str());

  // 3x + y with x = 2y + 4 gives 7y + 12.
  Equation t = eq({{1, 3}, {2, 1}});
  t.substitute_var(1, eqk({{1, -1}, {2, 2}}, 4));
  EXPECT_EQ(t.to_str(), "7*x2 + 12 = 0");
  // A constant cancelled by the substitution stays stored.
  Equation u = eqk({{1, 1}}, -4);
  u.substitute_var(1, eqk({{1, -1}, {2, 1}}, 4));
  EXPECT_EQ(u.to_str(), "1*x2 + 0 = 0");
}

// The right-hand side of var in the system's model, as a map.
std::map<int, QNumber> value_of(const DiophantineSystem& d, int var)
{
  Equation e;
  std::map<int, QNumber> out;
  if (!d.get_model_value(var, &e)) return out;
  for (const auto& c : e.coeffs()) out[c.var] = c.coeff;
  if (e.get_constant()) out[0] = *e.get_constant();
  return out;
}

TEST(LazDiophantine, TableOfCases)
{
  {
    Provider p;
    DiophantineSystem d(&p, true);
    ASSERT_TRUE(d.add_equation(1, eqk({{1, -3}, {2, 4}}, 1)));
    EXPECT_EQ(d.artificial_var_set.size(), 1u);
    int z = p.next - 1;
    EXPECT_TRUE(d.is_artificial_var(z));
    ASSERT_TRUE(d.has_equation(-z));
    EXPECT_TRUE(d.has_substitution(1));
    EXPECT_TRUE(d.has_substitution(2));
    d.build_model();
    // x = 4z - 1, y = 3z - 1: -3x + 4y + 1 = 0 for every z.
    EXPECT_EQ(value_of(d, 1), (std::map<int, QNumber>{{0, QNumber(-1l)}, {z, QNumber(4l)}}));
    EXPECT_EQ(value_of(d, 2), (std::map<int, QNumber>{{0, QNumber(-1l)}, {z, QNumber(3l)}}));
    // Popping gives the artificial variable back.
    EXPECT_EQ(d.get_last_added_equation(), 1);
    EXPECT_EQ(d.pop_equation(), 1);
    EXPECT_EQ(p.freed, (std::vector<int>{z}));
    EXPECT_EQ(d.size(), 0u);
    EXPECT_EQ(d.get_last_added_equation(), 0);
  }
  {
    Provider p;
    DiophantineSystem d(&p, true);
    EXPECT_FALSE(d.add_equation(7, eqk({{1, 2}, {2, 4}}, -3)));
    std::vector<int> ids;
    std::vector<QNumber> coeffs;
    d.get_unsat_proof(&ids, &coeffs);
    EXPECT_EQ(ids, (std::vector<int>{7}));
    EXPECT_EQ(coeffs, (std::vector<QNumber>{QNumber(1l)}));
  }
  {
    Provider p;
    DiophantineSystem d(&p, true);
    ASSERT_TRUE(d.add_equation(1, eq({{1, 1}, {2, -1}})));
    EXPECT_FALSE(d.add_equation(2, eqk({{1, 1}, {2, 1}}, -1)));
    std::vector<int> ids;
    std::vector<QNumber> coeffs;
    d.get_unsat_proof(&ids, &coeffs);
    EXPECT_EQ(ids, (std::vector<int>{2, 1}));
    EXPECT_EQ(coeffs, (std::vector<QNumber>{QNumber(1l), QNumber(-1l)}));
    EXPECT_EQ(d.pop_equation(), 2);
    EXPECT_EQ(d.get_last_added_equation(), 1);
    EXPECT_TRUE(d.check()) << "nothing pending after the backtrack";
  }
  // Unit coefficients: -1 is used as it stands, +1 negates; no artificial
  // variable either way.
  for (long c : {-1l, 1l}) {
    Provider p;
    DiophantineSystem d(&p, true);
    ASSERT_TRUE(d.add_equation(3, eqk({{1, c}, {2, 5}}, 2)));
    EXPECT_TRUE(d.artificial_var_set.empty());
    EXPECT_EQ(d.equations.find(3)->second.get_coeff(1), QNumber(-1l));
    EXPECT_EQ(d.equations.find(3)->second.get_coeff(2), QNumber(5 * -c));
  }
  {
    Provider p;
    DiophantineSystem d(&p, true);
    EXPECT_FALSE(d.add_equation(4, eqk({}, 3))) << "0 = 3";
    DiophantineSystem d2(&p, true);
    EXPECT_TRUE(d2.add_equation(4, eqk({}, 0)));
    EXPECT_TRUE(d2.var_queue.empty());
  }
  {
    Provider p;
    DiophantineSystem d(&p, true);
    Equation dst;
    std::vector<int> ids;
    QNumber g;
    EXPECT_FALSE(d.apply_substitution(eqk({{1, 2}, {2, 4}}, 3), &dst, &ids, &g, nullptr));
    EXPECT_EQ(g, QNumber(2l));
    QNumber k(3, 2);
    EXPECT_EQ(dst.to_str(), eq({{1, 1}, {2, 2}}, &k).to_str());
  }
}

// Integer solvability of A x = b by column Hermite reduction: unimodular
// column operations make A lower triangular, then forward substitution
// needs each pivot to divide what is left.
bool hermite_solvable(std::vector<std::vector<mpz_class>> a, std::vector<mpz_class> b)
{
  std::size_t m = a.size(), n = a.empty() ? 0 : a[0].size();
  std::size_t col = 0;
  std::vector<std::pair<std::size_t, std::size_t>> pivots;  // (row, col)
  for (std::size_t i = 0; i < m && col < n; ++i) {
    for (;;) {
      std::size_t best = n;
      for (std::size_t j = col; j < n; ++j)
        if (a[i][j] != 0 && (best == n || abs(a[i][j]) < abs(a[i][best]))) best = j;
      if (best == n) break;
      for (auto& row : a) std::swap(row[col], row[best]);
      bool done = true;
      for (std::size_t j = col + 1; j < n; ++j) {
        if (a[i][j] == 0) continue;
        mpz_class q;
        mpz_fdiv_q(q.get_mpz_t(), a[i][j].get_mpz_t(), a[i][col].get_mpz_t());
        for (auto& row : a) row[j] -= q * row[col];
        if (a[i][j] != 0) done = false;
      }
      if (done) {
        pivots.emplace_back(i, col);
        ++col;
        break;
      }
    }
  }
  // a is now lower triangular in the pivot columns; y over them.
  std::vector<mpz_class> y(n, 0);
  for (std::size_t i = 0; i < m; ++i) {
    mpz_class rest = b[i];
    for (std::size_t j = 0; j < n; ++j) rest -= a[i][j] * y[j];
    auto p = std::find_if(pivots.begin(), pivots.end(), [&](auto& pc) { return pc.first == i; });
    if (p == pivots.end()) {
      if (rest != 0) return false;
      continue;
    }
    mpz_class d = a[i][p->second];
    if (rest % d != 0) return false;
    y[p->second] = rest / d;
  }
  return true;
}

TEST(LazDiophantine, RandomSystemsAgreeWithHermiteReduction)
{
  std::mt19937 rng(zolv_test::sweep_seed(171));
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int solvable = 0, unsolvable = 0;
  for (int round = 0; round < 400; ++round) {
    int n = pick(2, 8), m = pick(1, 6);
    int bound = round % 2 ? 50 : 6;
    std::vector<std::vector<mpz_class>> a(m, std::vector<mpz_class>(n));
    std::vector<mpz_class> b(m);
    std::vector<Equation> eqs;
    for (int i = 0; i < m; ++i) {
      Equation e;
      for (int j = 0; j < n; ++j) {
        int c = pick(0, 2) ? pick(-bound, bound) : 0;
        a[i][j] = c;
        if (c) e.add_var(QNumber(static_cast<long>(c)), j + 1);
      }
      int k = pick(-bound, bound);
      b[i] = -k;  // sum + k = 0
      if (k) e.add_const(QNumber(static_cast<long>(k)));
      eqs.push_back(e);
    }
    bool expected = hermite_solvable(a, b);
    for (bool incremental : {true, false}) {
      Provider p;
      DiophantineSystem d(&p, incremental);
      bool ok = true;
      for (int i = 0; i < m && ok; ++i) ok = d.add_equation(i + 1, eqs[i]);
      if (ok) ok = d.check();
      ASSERT_EQ(ok, expected) << "round " << round << " incremental " << incremental;
      if (!ok) {
        // Replay the proof: the combination's gcd does not divide its constant.
        std::vector<int> ids;
        std::vector<QNumber> coeffs;
        d.get_unsat_proof(&ids, &coeffs);
        ASSERT_EQ(ids.size(), coeffs.size());
        ASSERT_FALSE(ids.empty());
        Equation sum;
        for (std::size_t i = 0; i < ids.size(); ++i) sum.comb_with(eqs[static_cast<std::size_t>(ids[i] - 1)], coeffs[i]);
        EXPECT_TRUE(DiophantineSystem::infeasible(sum)) << "round " << round << ": " << sum.to_str();
        continue;
      }
      // Every input equation becomes an identity under the substitutions.
      d.build_model();
      for (const Equation& e : eqs) {
        std::map<int, QNumber> total;
        if (e.get_constant()) total[0] += *e.get_constant();
        for (const auto& c : e.coeffs()) {
          std::map<int, QNumber> v = value_of(d, c.var);
          if (!d.has_substitution(c.var)) v[c.var] = QNumber(1l);
          for (auto& [w, k] : v) total[w] += c.coeff * k;
        }
        for (auto& [w, k] : total) EXPECT_EQ(k, QNumber(0l)) << "round " << round << " var " << w;
      }
    }
    (expected ? solvable : unsolvable)++;
    // Incremental backtracking: popping everything leaves nothing behind.
    Provider p;
    DiophantineSystem d(&p, true);
    int added = 0;
    for (int i = 0; i < m; ++i) {
      ++added;
      if (!d.add_equation(i + 1, eqs[i])) break;
    }
    for (int i = added; i > 0; --i) EXPECT_EQ(d.pop_equation(), i);
    EXPECT_EQ(d.size(), 0u);
    EXPECT_TRUE(d.substituted_vars.empty());
    EXPECT_TRUE(d.artificial_var_set.empty());
    EXPECT_EQ(p.freed.size(), static_cast<std::size_t>(p.next - 100));
  }
  EXPECT_GT(solvable, 40);
  EXPECT_GT(unsolvable, 40);
}

// ---------------------------------------------------------------------------
// Through the theory solver

struct Fixture {
  explicit Fixture(bool proofs = false, bool elimination = true)
  {
    cfg.proof_generation = proofs;
    cfg.random_seed = 7;
    cfg.theory.la.laz_equality_elimination = elimination;
    cfg.theory.la.laz_internal_branch_and_bound = false;
    cfg.theory.la.laz_cuts_from_proofs_mode = 0;
    logger.set_out(&log);
    logger.set_verbosity(4);
    logger.enable_section("LAZ");
    la = new zolv::LaSolverInterface(&cfg.theory.la, &tm);
    la->set_logger(&logger);
  }
  ~Fixture() { delete la; }
  const Term* num(long n, long d = 1) { return tm.make_number(QNumber(n, d)); }
  const Term* ivar(const std::string& n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); }
  const Term* rvar(const std::string& n) { return tm.make_constant(tm.make_symbol(n, tm.get_real_type())); }
  const Term* times(long c, const Term* t) { return tm.make_times(num(c), t); }
  TheoryLit assume(const Term* a, bool neg = false)
  {
    EXPECT_TRUE(la->tell_atom(a).first) << a->to_str();
    TheoryLit l(a, neg);
    la->assume(l);
    return l;
  }
  std::vector<TheoryLit> conflict()
  {
    std::vector<TheoryLit> out;
    la->get_conflict(out);
    return out;
  }
  // A complete check with the equality splits left out: the asserted
  // equalities are all positive here.
  bool check()
  {
    la->eqs_to_split_ = zolv::LaSolverInterface::EqToSplitList();
    return la->check(false);
  }
  std::string stat(const std::string& name)
  {
    for (auto& [n, v] : la->get_stats())
      if (n == name) return v;
    return "absent";
  }

  zolv::Configuration cfg;
  TermManager tm;
  std::ostringstream log;
  zolv::Logger logger;
  zolv::LaSolverInterface* la;
};

std::set<const Term*> atoms_of(const std::vector<TheoryLit>& c)
{
  std::set<const Term*> s;
  for (TheoryLit l : c) s.insert(l.atom());
  return s;
}

TEST(LazSolver, EqualityConflictsAndTightening)
{
  {
    // x + y = 2, x - y = 1 (2x = 3).
    Fixture f;
    const Term *x = f.ivar("x"), *y = f.ivar("y");
    f.la->push_backtrack_point();
    TheoryLit a = f.assume(f.tm.make_equal(f.tm.make_plus(x, y), f.num(2)));
    TheoryLit b = f.assume(f.tm.make_equal(f.tm.make_plus(x, f.times(-1, y)), f.num(1)));
    EXPECT_FALSE(f.check());
    EXPECT_EQ(atoms_of(f.conflict()), (std::set<const Term*>{a.atom(), b.atom()}));
    EXPECT_EQ(f.stat("num equational conflicts"), "1");
  }
  {
    // x = 2y and x <= 3 tell y <= 1 with both as reasons.
    Fixture f;
    const Term *x = f.ivar("x"), *y = f.ivar("y");
    f.la->push_backtrack_point();
    f.assume(f.tm.make_equal(x, f.times(2, y)));
    f.assume(f.tm.make_leq(x, f.num(3)));
    f.check();
    zolv::laz::Solver* z = f.la->laz_;
    ASSERT_NE(z, nullptr);
    z->model_state_ = 0;
    ASSERT_TRUE(z->check_equalities());
    int before = f.la->mapper_.next_constraint_id_;
    EXPECT_EQ(z->check_substitute_equalities(kNoSplits, false), zolv::l_Undef);
    ASSERT_EQ(f.la->mapper_.next_constraint_id_, before + 1);
    int n = before;
    const zolv::la::LinearTerm& t = z->get_linear_term(n);
    int yv = f.la->mapper_.variable(y, true);
    EXPECT_EQ(t.op_, zolv::la::LinearTerm::LE);
    EXPECT_EQ(t.eq_.size(), 1u);
    EXPECT_EQ(t.eq_.get_coeff(yv), QNumber(1l));
    EXPECT_EQ(t.constant_, QNumber(1l));
    std::vector<int> reasons = z->derived_sources_[n];
    std::sort(reasons.begin(), reasons.end());
    std::vector<int> told;
    for (auto it = f.la->simplex_->constraint_stack_begin(); it != f.la->simplex_->constraint_stack_end(); ++it)
      if (told.empty() || told.back() != (*it).first) told.push_back((*it).first);
    std::sort(told.begin(), told.end());
    EXPECT_EQ(reasons, told);
    EXPECT_EQ(z->check_substitute_equalities(kNoSplits, false), zolv::l_Undef);
    EXPECT_NE(f.log.str().find("LAZ - substitution found in cache: "), std::string::npos);
  }
  {
    // x = 2y with x in [1, 1].
    Fixture f;
    const Term *x = f.ivar("x"), *y = f.ivar("y");
    f.la->push_backtrack_point();
    TheoryLit e = f.assume(f.tm.make_equal(x, f.times(2, y)));
    TheoryLit lo = f.assume(f.tm.make_leq(f.num(1), x));
    TheoryLit hi = f.assume(f.tm.make_leq(x, f.num(1)));
    EXPECT_FALSE(f.check());
    EXPECT_EQ(atoms_of(f.conflict()), (std::set<const Term*>{e.atom(), lo.atom(), hi.atom()}));
    EXPECT_EQ(f.stat("num equality elimination + tightening conflicts"), "1");
  }
  {
    Fixture f(false, false);
    const Term *x = f.ivar("x"), *y = f.ivar("y");
    f.la->push_backtrack_point();
    f.assume(f.tm.make_equal(f.tm.make_plus(x, y), f.num(2)));
    f.assume(f.tm.make_equal(f.tm.make_plus(x, f.times(-1, y)), f.num(1)));
    f.check();
    zolv::laz::Solver* z = f.la->laz_;
    z->model_state_ = 0;
    EXPECT_TRUE(z->check_equalities());
    EXPECT_EQ(z->dioph_.size(), 0u);
    EXPECT_EQ(z->check_substitute_equalities(kNoSplits, false), zolv::l_Undef);
    EXPECT_EQ(f.stat("num equational conflicts"), "0");
  }
}

// Every change of the equations clears the tightening cache. The rounds
// after that take the ids they told before for the same bounds: new ids
// pile up on the slack's constraint list, which every bound pushed on it
// walks, and a search of many rounds slowed down with each. The tightened
// bound still refutes what it should after the rounds.
TEST(LazSolver, TighteningsKeepTheirIdsOverRounds)
{
  Fixture f;
  const Term *x = f.ivar("x"), *y = f.ivar("y"), *u = f.ivar("u"), *v = f.ivar("v");
  f.la->push_backtrack_point();
  f.assume(f.tm.make_equal(x, f.times(2, y)));
  f.assume(f.tm.make_leq(x, f.num(3)));
  const Term* uv = f.tm.make_equal(u, f.tm.make_plus(v, f.num(1)));
  const Term* x3 = f.tm.make_leq(f.num(3), x);
  ASSERT_TRUE(f.la->tell_atom(uv).first);
  ASSERT_TRUE(f.la->tell_atom(x3).first);
  f.check();
  zolv::laz::Solver* z = f.la->laz_;
  ASSERT_NE(z, nullptr);
  auto substitute = [&]() {
    f.check();
    z->model_state_ = 0;
    ASSERT_TRUE(z->check_equalities());
    EXPECT_EQ(z->check_substitute_equalities(kNoSplits, false), zolv::l_Undef);
  };
  int ids = -1;
  for (int round = 0; round < 6; ++round) {
    f.la->new_decision_level();
    f.la->assume(TheoryLit(uv, false));
    substitute();
    f.la->cancel_until(0);
    substitute();
    if (round == 0) ids = f.la->mapper_.next_constraint_id_;
    EXPECT_EQ(f.la->mapper_.next_constraint_id_, ids) << "round " << round;
  }
  // x = 3 makes y = 3/2: the tightened y <= 1 refutes it.
  f.la->new_decision_level();
  f.la->assume(TheoryLit(uv, false));
  f.la->assume(TheoryLit(x3, false));
  EXPECT_FALSE(f.check());
  EXPECT_EQ(f.stat("num equality elimination + tightening conflicts"), "1");
}

// With proofs the substitution step still runs: x = 2y with x in [1, 1]
// (and x/2 = y + 1/2 with x in [2, 2], whose equation get_equation scales
// by 2) ends in a conflict through a tightened bound, and each tightening
// node's sources, multipliers and divisor give back that bound: the
// inequality plus the multiples of the equalities' linear terms, divided,
// leaves integral coefficients over y alone and a fractional bound.
TEST(LazSolver, TighteningProofsOfTheSubstitutionStep)
{
  for (int shape = 0; shape < 2; ++shape) {
    Fixture f(true);
    const Term *x = f.ivar("x"), *y = f.ivar("y");
    f.la->push_backtrack_point();
    TheoryLit e = f.assume(shape == 0 ? f.tm.make_equal(x, f.times(2, y))
                                      : f.tm.make_equal(f.tm.make_times(f.num(1, 2), x), f.tm.make_plus(y, f.num(1, 2))));
    TheoryLit lo = f.assume(f.tm.make_leq(f.num(shape + 1), x));
    TheoryLit hi = f.assume(f.tm.make_leq(x, f.num(shape + 1)));
    ASSERT_FALSE(f.check());
    EXPECT_EQ(atoms_of(f.conflict()), (std::set<const Term*>{e.atom(), lo.atom(), hi.atom()}));
    EXPECT_EQ(f.stat("num equality elimination + tightening conflicts"), "1");
    zolv::laz::Solver* zs = f.la->laz_;
    zolv::proof::Proof* p = f.la->get_conflict_proof();
    ASSERT_NE(p, nullptr);
    struct Release {
      zolv::proof::Proof* p;
      ~Release() { zolv::la::release_proof(p); }
    } release{p};
    std::vector<zolv::proof::Proof*> stack{p};
    int tightenings = 0;
    const int xv = f.la->mapper_.variable(x, true);
    while (!stack.empty()) {
      zolv::proof::Proof* n = stack.back();
      stack.pop_back();
      if (auto* c = dynamic_cast<zolv::la::LaComb*>(n)) {
        stack.push_back(c->proof1_);
        stack.push_back(c->proof2_);
      }
      auto* t = dynamic_cast<zolv::laz::LaZTighteningProof*>(n);
      if (!t) continue;
      ++tightenings;
      // One multiplier per source; the inequality's is 1.
      ASSERT_EQ(t->multipliers.size(), t->sources.size());
      EXPECT_EQ(t->multipliers.back(), QNumber(1l));
      EXPECT_TRUE(QNumber(0l) < t->divisor);
      // The inequality last, the equalities before it.
      zolv::la::Equation sum;
      QNumber k;
      for (std::size_t i = 0; i < t->sources.size(); ++i) {
        const zolv::la::LinearTerm& lt = zs->get_linear_term(t->sources[i]);
        const bool last = i + 1 == t->sources.size();
        EXPECT_EQ(lt.op_ == zolv::la::LinearTerm::EQ, !last);
        const QNumber& m = t->multipliers[i];
        for (const auto& vc : lt.eq_.coeffs()) sum.add_var(m * vc.coeff, vc.var);
        k += m * lt.constant_;
      }
      int left = 0;
      for (const auto& vc : sum.coeffs()) {
        if (zolv::la::sgn(vc.coeff) == 0) continue;
        EXPECT_NE(vc.var, xv) << "x is not eliminated";
        EXPECT_TRUE((vc.coeff / t->divisor).is_integer()) << vc.coeff.to_str() << " / " << t->divisor.to_str();
        ++left;
      }
      EXPECT_GT(left, 0);
      // The bound itself is rounded: the divided constant is fractional.
      EXPECT_FALSE((k / t->divisor).is_integer());
      // The index the rewriting took for the node is given back.
      EXPECT_GE(t->fresh_var, f.la->mapper_.next_var_id_);
    }
    EXPECT_GT(tightenings, 0);
  }
}

// With proofs, random equality systems over the integers: each integer
// conflict's proof names equalities whose combination has a gcd that does
// not divide its constant.
TEST(LazSolver, DiophantineConflictProofsReplay)
{
  std::mt19937 rng(zolv_test::sweep_seed(163));
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int replayed = 0;
  for (int round = 0; round < 60; ++round) {
    Fixture f(true);
    std::vector<const Term*> xs;
    int n = pick(2, 4);
    for (int i = 0; i < n; ++i) xs.push_back(f.ivar("x" + std::to_string(i)));
    f.la->push_backtrack_point();
    for (int k = 0, m = pick(1, 3); k < m; ++k) {
      const Term* lhs = nullptr;
      for (int i = 0; i < n; ++i) {
        int c = pick(-6, 6);
        if (!c) continue;
        const Term* t = f.times(c, xs[static_cast<std::size_t>(i)]);
        lhs = lhs ? f.tm.make_plus(lhs, t) : t;
      }
      if (!lhs) continue;
      const Term* atom = f.tm.make_equal(lhs, f.num(pick(-9, 9)));
      if (!f.la->should_handle(atom) || atom == f.tm.make_true() || atom == f.tm.make_false()) continue;
      f.assume(atom);
    }
    if (f.check()) continue;
    std::vector<TheoryLit> c = f.conflict();
    zolv::proof::Proof* p = f.la->get_conflict_proof();
    auto* sub = dynamic_cast<zolv::laz::LaZEqSubProof*>(p);
    if (sub) {
      ASSERT_EQ(sub->constraints.size(), sub->multipliers.size());
      Equation sum;
      for (std::size_t i = 0; i < sub->constraints.size(); ++i) {
        int id = sub->constraints[i];
        // The test's own equation of the constraint, from its linear term.
        const zolv::la::LinearTerm lt = f.la->mapper_.linear_term(id);
        Equation e;
        for (const auto& vc : lt.eq_.coeffs()) e.add_var(vc.coeff, vc.var);
        e.add_const(-lt.constant_);
        sum.comb_with(e, sub->multipliers[i]);
      }
      EXPECT_TRUE(DiophantineSystem::infeasible(sum)) << sum.to_str();
      ++replayed;
    }
    zolv::la::release_proof(p);
  }
  EXPECT_GT(replayed, 3);
}

// A simplex with hand-told bounds over mapped integer and real variables.
struct Direct {
  Direct() : mapper(&tm), cmapper(&mapper), simplex(false, 0)
  {
    cfg.random_seed = 5;
    cfg.theory.la.laz_cuts_from_proofs_mode = 2;
    logger.set_out(&log);
    logger.set_verbosity(4);
    logger.enable_section("LAZ");
    simplex.initialize();
  }
  int var(const std::string& n, bool integer)
  {
    const Term* t = tm.make_constant(tm.make_symbol(n, integer ? tm.get_int_type() : tm.get_real_type()));
    int v = mapper.variable(t, false);
    cmapper.insert_var(v);
    return v;
  }
  zolv::laz::Solver& laz()
  {
    if (!z) z.reset(new zolv::laz::Solver(&cfg.theory.la, &tm, &logger, &simplex, &mapper, &cmapper));
    return *z;
  }
  void fix(int v, const zolv::la::DNumber& d)
  {
    int id = next_id++;
    simplex.tell_equal_bound(id, v, d);
    ASSERT_TRUE(simplex.push_constraint(id));
    ASSERT_TRUE(simplex.check(false));
  }
  std::vector<std::string> lemma()
  {
    std::vector<const Term*> c;
    bool ext = true;
    std::vector<std::string> out;
    if (!laz().get_branch_and_bound_clause(&c, &ext)) return out;
    EXPECT_FALSE(ext);
    for (const Term* t : c) out.push_back(t->to_shallow_str());
    std::sort(out.begin(), out.end());
    return out;
  }

  zolv::Configuration cfg;
  TermManager tm;
  zolv::la::LinearTermMapper mapper;
  zolv::la::ConstraintMapper cmapper;
  zolv::la::Solver simplex;
  std::ostringstream log;
  zolv::Logger logger;
  std::unique_ptr<zolv::laz::Solver> z;
  int next_id = 1;
};

std::vector<std::string> sorted(std::vector<std::string> v)
{
  std::sort(v.begin(), v.end());
  return v;
}

TEST(LazSolver, BranchAndBoundLemmas)
{
  struct Row {
    long n, d;
  } rows[] = {{7, 2}, {-7, 2}};
  for (const Row& r : rows) {
    Direct f;
    int x = f.var("x", true);
    f.fix(x, zolv::la::DNumber(QNumber(r.n, r.d), QNumber()));
    EXPECT_TRUE(f.laz().branch_and_bound(kNoSplits, nullptr));
    std::vector<std::string> expected =
        r.n > 0 ? sorted({f.tm.make_leq(f.mapper.term(x), f.tm.make_number(3))->to_shallow_str(),
                          f.tm.make_leq(f.tm.make_number(4), f.mapper.term(x))->to_shallow_str()})
                : sorted({f.tm.make_leq(f.mapper.term(x), f.tm.make_number(-4))->to_shallow_str(),
                          f.tm.make_leq(f.tm.make_number(-3), f.mapper.term(x))->to_shallow_str()});
    std::vector<const Term*> atoms = f.laz().bb_clause_;
    EXPECT_EQ(f.lemma(), expected);
    EXPECT_TRUE(f.lemma().empty()) << "a fetched lemma is gone";
    EXPECT_EQ(f.z->num_bb_lemmas_, 1u);
    // Both polarities of both atoms are lemma constraints, which the cuts
    // never take as defining: asserted and tight, they count for nothing.
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_EQ(f.z->bb_constraints_.size(), 4u);
    for (const Term* a : atoms)
      for (bool neg : {false, true}) {
        int id = f.mapper.map_term(a, neg, nullptr, false);
        EXPECT_TRUE(f.z->bb_constraints_.find(id) != f.z->bb_constraints_.end()) << a->to_str();
      }
  }
  {
    // Integral model: no lemma.
    Direct f;
    int x = f.var("x", true);
    f.fix(x, zolv::la::DNumber(QNumber(3l), QNumber()));
    EXPECT_TRUE(f.laz().branch_and_bound(kNoSplits, nullptr));
    EXPECT_NE(f.log.str().find("LAZ - found integral model"), std::string::npos);
    EXPECT_TRUE(f.lemma().empty());
  }
  {
    // Real variables never enter the violated set; x + delta is not
    // integral either.
    Direct f;
    int r = f.var("r", false);
    f.fix(r, zolv::la::DNumber(QNumber(1, 3), QNumber()));
    EXPECT_TRUE(f.laz().model_is_integral(true));
    EXPECT_TRUE(f.laz().violated_vars_.empty());
    Direct g;
    int r2 = g.var("r", false);
    int x = g.var("x", true);
    g.fix(r2, zolv::la::DNumber(QNumber(1, 3), QNumber()));
    g.fix(x, zolv::la::DNumber(QNumber(2l), QNumber(1l)));
    EXPECT_FALSE(g.laz().model_is_integral(true));
    EXPECT_EQ(g.laz().violated_vars_, (std::vector<int>{x}));
  }
  // The same seed makes the same choices of variable and order.
  std::vector<std::vector<std::string>> runs[2];
  for (auto& run : runs) {
    Direct f;
    std::vector<int> xs;
    for (int i = 0; i < 4; ++i) xs.push_back(f.var("x" + std::to_string(i), true));
    for (int i = 0; i < 4; ++i) f.fix(xs[static_cast<std::size_t>(i)], zolv::la::DNumber(QNumber(2 * i + 1, 2), QNumber()));
    for (int k = 0; k < 6; ++k) {
      f.laz().model_state_ = 0;
      f.laz().branch_and_bound(kNoSplits, nullptr);
      std::vector<const Term*> c;
      bool ext;
      ASSERT_TRUE(f.laz().get_branch_and_bound_clause(&c, &ext));
      std::vector<std::string> texts;
      for (const Term* t : c) texts.push_back(t->to_shallow_str());
      run.push_back(texts);
    }
  }
  EXPECT_EQ(runs[0], runs[1]);
}

// Every tight constraint an equality, cuts from proofs asked for: the lemma
// is the normal split of a non-integral variable, two literals. The
// equation step is off; r eliminated leaves x + y = 1, which passes the gcd
// test, and x = y = 1/2 is the vertex.
TEST(LazSolver, AllDefiningConstraintsEqualitiesGiveANormalLemma)
{
  Fixture f(false, false);
  f.cfg.theory.la.laz_cuts_from_proofs_mode = 2;
  const Term *x = f.ivar("x"), *y = f.ivar("y"), *r = f.rvar("r");
  f.la->push_backtrack_point();
  // x + y = r and r = 1 hold at one vertex with no inequality tight.
  f.assume(f.tm.make_equal(f.tm.make_plus(x, y), r));
  f.assume(f.tm.make_equal(r, f.num(1, 1)));
  f.assume(f.tm.make_equal(f.tm.make_plus(x, f.times(-1, y)), f.num(0)));
  ASSERT_TRUE(f.check());
  ASSERT_TRUE(f.la->has_lemmas());
  std::vector<TheoryLit> out;
  zolv::TheorySolver::LemmaInfo info = f.la->get_lemma(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(info.flags, 11);
  for (TheoryLit l : out) EXPECT_TRUE(f.la->should_handle(l.atom())) << l.atom()->to_str();
}

TEST(LazSolver, ModelStates)
{
  {
    Direct f;
    f.var("x", true);
    struct {
      std::function<void()> call;
      const char* msg;
    } rows[] = {
        {[&] { f.laz().build_model({}); }, "unexpected call to laz::Solver::build_model()"},
        {[&] {
           QNumber q;
           f.laz().get_model_value(1, &q);
         },
         "unexpected call to laz::Solver::get_model_value()"},
        {[&] { f.laz().build_abstract_model(kNoTerms); }, "unexpected call to laz::Solver::build_abstract_model()"},
    };
    for (auto& r : rows) {
      try {
        r.call();
        ADD_FAILURE() << "no error: " << r.msg;
      } catch (const zolv::Exception& e) {
        EXPECT_EQ(std::string(e.what()), r.msg);
      }
    }
  }
  for (int y_value : {4, -1, 99}) {
    // x eliminated as x = 2y + 3.
    Direct f;
    int x = f.var("x", true);
    int y = f.var("y", true);
    if (y_value != 99) f.fix(y, zolv::la::DNumber(QNumber(static_cast<long>(y_value)), QNumber()));
    zolv::laz::Solver& z = f.laz();
    ASSERT_TRUE(z.dioph_.add_equation(1, eqk({{x, 1}, {y, -2}}, -3)));
    z.dioph_.build_model();
    z.model_state_ = 1;
    z.build_model({});
    QNumber q;
    ASSERT_TRUE(z.get_model_value(x, &q));
    EXPECT_EQ(q, QNumber(y_value == 99 ? 3l : 2l * y_value + 3)) << "y = " << y_value;
  }
  {
    // A fractional value of an integer variable through a substitution is
    // an error, and the caller's number stays as it was.
    Direct f;
    int x = f.var("x", true);
    int r = f.var("r", false);
    f.fix(r, zolv::la::DNumber(QNumber(1, 4), QNumber()));
    zolv::laz::Solver& z = f.laz();
    ASSERT_TRUE(z.dioph_.add_equation(1, eqk({{x, 1}, {r, -2}}, -3)));
    z.dioph_.build_model();
    z.model_state_ = 1;
    z.build_model({});
    QNumber q(42l);
    try {
      z.get_model_value(x, &q);
      ADD_FAILURE() << "no error";
    } catch (const zolv::Exception& e) {
      EXPECT_EQ(std::string(e.what()), "non-integer model value");
    }
    EXPECT_EQ(q, QNumber(42l));
  }
  {
    // Values that differ only in delta are not equal.
    Direct f;
    int a = f.var("a", false), b = f.var("b", false), c = f.var("c", false);
    f.fix(a, zolv::la::DNumber(QNumber(1l), QNumber()));
    f.fix(b, zolv::la::DNumber(QNumber(1l), QNumber(1l)));
    f.fix(c, zolv::la::DNumber(QNumber(1l), QNumber()));
    f.laz().model_state_ = 2;
    EXPECT_FALSE(f.laz().equal_in_model(a, b));
    EXPECT_TRUE(f.laz().equal_in_model(a, c));
  }
}

TEST(LazSolver, StatisticsAfterTheSimplexPairs)
{
  Fixture f;
  const Term* x = f.ivar("x");
  f.la->push_backtrack_point();
  f.assume(f.tm.make_leq(x, f.num(3)));
  ASSERT_TRUE(f.check());
  ASSERT_NE(f.la->laz_, nullptr);
  zolv::TheorySolver::Stats s = f.la->get_stats();
  const char* names[] = {"num equational conflicts",
                         "num equality elimination + tightening conflicts",
                         "num internal branch and bound calls",
                         "num internal branch and bound timeouts",
                         "num internal branch and bound conflicts",
                         "num internal branch and bound branches",
                         "num normal branch and bound lemmas",
                         "num extended branch and bound lemmas"};
  ASSERT_GT(s.size(), 9u);
  EXPECT_EQ(s[0].first, "num equalities split");
  std::size_t base = s.size() - 8;
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(s[base + i].first, names[i]);
    EXPECT_EQ(s[base + i].second, "0");
  }
  zolv::TheorySolver::Stats simplex_only;
  f.la->simplex_->get_stats(simplex_only);
  EXPECT_EQ(base, 1 + simplex_only.size());
}


// ---------------------------------------------------------------------------
// Cuts from proofs, tightening proofs, the internal search, model mutation

namespace cuts {

// Sets the values of x and y in the main simplex (a vertex by hand).
void place(Fixture& f, const Term* x, const Term* y, const QNumber& vx, const QNumber& vy)
{
  zolv::la::Solver* s = f.la->simplex_;
  s->cur_beta_[f.la->mapper_.variable(x, true)] = zolv::la::DNumber(vx, QNumber());
  s->cur_beta_[f.la->mapper_.variable(y, true)] = zolv::la::DNumber(vy, QNumber());
  s->clear_abstract_value_cache();
}

}  // namespace cuts

TEST(LazCuts, DefiningConstraintsAndTheCut)
{
  std::string z3 = zolv_test::find_program("z3");
  {
    // No integer constraint at all: alpha 0, nothing defining.
    Fixture f;
    const Term* r = f.rvar("r");
    f.la->push_backtrack_point();
    f.assume(f.tm.make_leq(r, f.num(1, 2)));
    f.check();
    f.la->create_laz_solver_if_needed();
    zolv::laz::Solver* z = f.la->laz_;
    if (!z) {
      // Reals only: the layer is never made, nothing to cut.
      SUCCEED();
    } else {
      z->identify_defining_constraints(f.la->simplex_);
      EXPECT_EQ(z->cut_alpha_, QNumber(0l));
      EXPECT_EQ(z->defining_constraints_.size(), 0u);
      EXPECT_FALSE(z->defining_constraints_infeasible());
    }
  }
  {
    // 2x + 2y <= 1, x - y >= 0 at x = y = 1/4: the first equation fails
    // the gcd test alone, so no cut.
    Fixture f;
    const Term *x = f.ivar("x"), *y = f.ivar("y");
    f.la->push_backtrack_point();
    f.assume(f.tm.make_leq(f.tm.make_plus(f.times(2, x), f.times(2, y)), f.num(1)));
    f.assume(f.tm.make_leq(f.num(0), f.tm.make_plus(x, f.times(-1, y))));
    f.check();
    zolv::laz::Solver* z = f.la->laz_;
    ASSERT_NE(z, nullptr);
    cuts::place(f, x, y, QNumber(1, 4), QNumber(1, 4));
    z->identify_defining_constraints(f.la->simplex_);
    // The mapper already divides 2x + 2y <= 1 by its gcd into x + y <= 0;
    // then the vertex 1/4 is not tight on it and only x - y >= 0 defines.
    EXPECT_FALSE(z->defining_constraints_infeasible());
  }
  {
    // x + y <= 1, x - y >= 0 at x = y = 1/2: no integer solution of the
    // defining system, gcd 2, alpha 200, threshold 400.
    Fixture f;
    const Term *x = f.ivar("x"), *y = f.ivar("y");
    f.la->push_backtrack_point();
    f.assume(f.tm.make_leq(f.tm.make_plus(x, y), f.num(1)));
    TheoryLit d2 = f.assume(f.tm.make_leq(f.num(0), f.tm.make_plus(x, f.times(-1, y))));
    f.check();
    zolv::laz::Solver* z = f.la->laz_;
    ASSERT_NE(z, nullptr);
    cuts::place(f, x, y, QNumber(1, 2), QNumber(1, 2));
    z->identify_defining_constraints(f.la->simplex_);
    EXPECT_EQ(z->defining_constraints_.size(), 2u);
    EXPECT_EQ(z->cut_alpha_, QNumber(200l));
    ASSERT_TRUE(z->defining_constraints_infeasible());
    ASSERT_TRUE(z->good_unsat_proof());
    EXPECT_EQ(z->cut_gcd_, QNumber(2l));
    EXPECT_NE(f.log.str().find("LAZ - threshold: 400"), std::string::npos);
    EXPECT_EQ(z->cut_eq_.size(), 1u) << z->cut_eq_.to_str();
    z->build_branch_and_bound_clause_from_unsat_proof();
    std::vector<const Term*> c1, c2;
    bool ext = false;
    ASSERT_TRUE(z->get_branch_and_bound_clause(&c1, &ext));
    EXPECT_TRUE(ext);
    EXPECT_EQ(c1.size(), 2u);
    z->build_branch_and_bound_clause_from_defining_constraint();
    ASSERT_TRUE(z->get_branch_and_bound_clause(&c2, &ext));
    EXPECT_TRUE(ext);
    ASSERT_EQ(c2.size(), 3u);
    (void)d2;
    // Both clauses are valid over the integers.
    if (!z3.empty()) {
      std::string script = "(set-option :print-success false)\n";
      for (const auto* clause : {&c1, &c2}) {
        const Term* d = f.tm.make_false();
        for (const Term* t : *clause) d = f.tm.make_or(d, t);
        std::ostringstream out;
        zolv::SmtLib2TermPrinterNoDefines(&f.tm, nullptr, "QF_LIA", "").print_formula(out, f.tm.make_not(d));
        std::string body;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);)
          if (l.rfind("(set-", 0) != 0) body += l + "\n";
        script += "(push 1)\n" + body + "(check-sat)\n(pop 1)\n";
      }
      EXPECT_EQ(zolv_test::run_script(z3, {"-smt2", "-T:20"}, script), (std::vector<std::string>{"unsat", "unsat"}));
    }
  }
}

// The lemma path splits on a cut only when each of its variables is
// bounded on both sides: along an unbounded direction the split moves the
// vertex outward and branch and bound follows it without end. The same
// vertex x = y = 1/2 of x + y <= 1, x - y >= 0, with and without a box;
// each lemma is valid over the integers (z3).
TEST(LazCuts, LemmasCutOnlyInsideABox)
{
  std::string z3 = zolv_test::find_program("z3");
  std::string script = "(set-option :print-success false)\n";
  int clauses = 0;
  for (bool box : {true, false}) {
    Fixture f;
    f.cfg.theory.la.laz_cuts_from_proofs_mode = 2;
    const Term *x = f.ivar("x"), *y = f.ivar("y");
    f.la->push_backtrack_point();
    f.assume(f.tm.make_leq(f.tm.make_plus(x, y), f.num(1)));
    f.assume(f.tm.make_leq(f.num(0), f.tm.make_plus(x, f.times(-1, y))));
    if (box)
      for (const Term* v : {x, y}) {
        f.assume(f.tm.make_leq(f.num(-5), v));
        f.assume(f.tm.make_leq(v, f.num(5)));
      }
    f.check();
    zolv::laz::Solver* z = f.la->laz_;
    ASSERT_NE(z, nullptr);
    cuts::place(f, x, y, QNumber(1, 2), QNumber(1, 2));
    z->model_state_ = 0;
    z->cuts_countdown_ = 1;
    EXPECT_TRUE(z->branch_and_bound(kNoSplits, nullptr));
    std::vector<const Term*> c;
    bool ext = false;
    ASSERT_TRUE(z->get_branch_and_bound_clause(&c, &ext)) << (box ? "box" : "no box");
    EXPECT_EQ(ext, box) << f.log.str();
    EXPECT_EQ(z->num_extended_bb_lemmas_, box ? 1u : 0u);
    const Term* d = f.tm.make_false();
    for (const Term* t : c) d = f.tm.make_or(d, t);
    std::ostringstream out;
    zolv::SmtLib2TermPrinterNoDefines(&f.tm, nullptr, "QF_LIA", "").print_formula(out, f.tm.make_not(d));
    std::istringstream in(out.str());
    std::string body;
    for (std::string l; std::getline(in, l);)
      if (l.rfind("(set-", 0) != 0) body += l + "\n";
    script += "(push 1)\n" + body + "(check-sat)\n(pop 1)\n";
    ++clauses;
  }
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  EXPECT_EQ(zolv_test::run_script(z3, {"-smt2", "-T:20"}, script), std::vector<std::string>(clauses, "unsat"));
}

TEST(LazCuts, TighteningProofs)
{
  Fixture f(true);
  const Term *x = f.ivar("x"), *y = f.ivar("y");
  f.la->push_backtrack_point();
  f.assume(f.tm.make_leq(x, f.num(3)));
  f.check();
  zolv::laz::Solver* z = f.la->laz_;
  ASSERT_NE(z, nullptr);
  (void)y;
  auto hyp = [](int c) {
    auto* h = new zolv::la::LaHyp();
    h->constraint_ = c;
    return h;
  };
  const int before = f.la->mapper_.next_var_id_;
  {
    // No tightened hypothesis: an equal tree over the same hypotheses.
    zolv::la::LaHyp* h1 = hyp(1);
    zolv::la::LaHyp* h2 = hyp(2);
    auto* p = new zolv::la::LaComb(new QNumber(3l), h1, nullptr, h2, 1, 2, 3);
    p->incr_ref();  // ours, to look at it afterwards
    zolv::proof::Proof* q = z->get_tightening_proof(p);
    auto* c = dynamic_cast<zolv::la::LaComb*>(q);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, p);
    EXPECT_EQ(c->proof1_, h1);
    EXPECT_EQ(c->proof2_, h2);
    EXPECT_EQ(c->get_coeff1(), QNumber(3l));
    EXPECT_EQ(c->coeff2_, nullptr);
    EXPECT_EQ(c->tag1_, 0);
    EXPECT_EQ(f.la->mapper_.next_var_id_, before);
    zolv::la::release_proof(q);
    zolv::la::release_proof(p);
  }
  {
    // A single untightened hypothesis comes back as itself.
    zolv::la::LaHyp* h = hyp(1);
    h->incr_ref();
    EXPECT_EQ(z->get_tightening_proof(h), h);
    zolv::la::release_proof(h);
    zolv::la::release_proof(h);
  }
  {
    // A tightened hypothesis names its sources; shared nodes stay shared.
    z->derived_sources_[77] = {1, 2};
    z->tightening_data_[77] = {QNumber(2l), {QNumber(1l), QNumber(-1l)}};
    zolv::la::LaHyp* h = hyp(77);
    h->incr_ref();
    auto* p = new zolv::la::LaComb(nullptr, h, nullptr, h, 0, 0, 0);
    zolv::proof::Proof* q = z->get_tightening_proof(p);
    auto* c = dynamic_cast<zolv::la::LaComb*>(q);
    ASSERT_NE(c, nullptr);
    auto* t = dynamic_cast<zolv::laz::LaZTighteningProof*>(c->proof1_);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(c->proof1_, c->proof2_);
    EXPECT_EQ(t->sources, (std::vector<int>{1, 2}));
    EXPECT_EQ(t->divisor, QNumber(2l));
    EXPECT_EQ(f.la->mapper_.next_var_id_, before);
    zolv::la::release_proof(q);
    z->derived_sources_.erase(77);
    z->tightening_data_.erase(77);
  }
  {
    auto* bad = new zolv::la::LaFakeHyp();
    try {
      z->get_tightening_proof(bad);
      ADD_FAILURE() << "no error";
    } catch (const zolv::Exception& e) {
      std::string m = e.what();
      EXPECT_EQ(m.rfind("Unrecognized proof rule: ", 0), 0u) << m;
      EXPECT_NE(m.find("LaFakeHyp"), std::string::npos) << m;
    }
    EXPECT_EQ(f.la->mapper_.next_var_id_, before);
  }
}

namespace ibb {

// A fixture whose own checks leave the internal search to the test.
struct Search : Fixture {
  Search() : Fixture(false) { cfg.theory.la.laz_internal_branch_and_bound = false; }
  // Runs the rational check and the equality steps, then the search.
  int run(unsigned limit)
  {
    if (!check()) return -2;
    zolv::laz::Solver* z = la->laz_;
    if (!z) return -3;
    z->model_state_ = 0;
    if (!z->check_equalities()) return -4;
    if (z->check_substitute_equalities(kNoSplits, true) == zolv::l_False) return -4;
    z->model_state_ = 0;
    return z->internal_bb(kNoSplits, limit);
  }
};

}  // namespace ibb

TEST(LazInternalBB, CasesAndLog)
{
  {
    // Integral at once: 1, no frame, no branch counted.
    ibb::Search f;
    const Term* x = f.ivar("x");
    f.la->push_backtrack_point();
    f.assume(f.tm.make_leq(f.num(1), x));
    f.assume(f.tm.make_leq(x, f.num(3)));
    EXPECT_EQ(f.run(1), 1);
    EXPECT_EQ(f.stat("num internal branch and bound branches"), "0");
    EXPECT_EQ(f.log.str().find("building BBFrame"), std::string::npos);
    EXPECT_NE(f.log.str().find("LAZ - internal BB: found integral model"), std::string::npos);
  }
  auto two_halves = [](ibb::Search& f) {
    const Term *x = f.ivar("x"), *y = f.ivar("y");
    f.la->push_backtrack_point();
    for (const Term* v : {x, y}) {
      f.assume(f.tm.make_leq(f.num(1), f.times(2, v)));
      f.assume(f.tm.make_leq(f.times(2, v), f.num(9)));
    }
  };
  for (unsigned limit : {1u, 0u}) {
    // 1/2 <= x, y <= 9/2 over the rationals: x splits, then y is still
    // fractional. The mapper rounds bounds over integers, so the
    // fractional vertex is forced through the simplex directly.
    ibb::Search f;
    two_halves(f);
    ASSERT_TRUE(f.check());
    zolv::laz::Solver* z = f.la->laz_;
    ASSERT_NE(z, nullptr);
    int before_id = f.la->mapper_.next_constraint_id_;
    int before_var = f.la->mapper_.next_var_id_;
    int r = z->internal_bb(kNoSplits, limit);
    EXPECT_EQ(f.la->mapper_.next_constraint_id_, before_id);
    EXPECT_EQ(f.la->mapper_.next_var_id_, before_var);
    if (limit == 1) {
      EXPECT_EQ(r, 0) << f.log.str();
      EXPECT_NE(f.log.str().find("LAZ - internal BB: reached limit on branches"), std::string::npos);
      EXPECT_EQ(f.stat("num internal branch and bound timeouts"), "1");
      EXPECT_EQ(f.stat("num internal branch and bound branches"), "1");
      std::vector<int> c;
      EXPECT_FALSE(z->get_conflict(&c));
    } else {
      EXPECT_EQ(r, 1) << f.log.str();
      EXPECT_EQ(f.stat("num internal branch and bound timeouts"), "0");
    }
  }
  {
    // 1 <= 3x - 3y <= 2 in a box: no integer solution; limit 1 gives up
    // (the first branch is not integral), limit 0 proves it.
    for (unsigned limit : {1u, 0u}) {
      ibb::Search f;
      const Term *x = f.ivar("x"), *y = f.ivar("y"), *w = f.ivar("w");
      f.la->push_backtrack_point();
      const Term* d = f.tm.make_plus(f.times(3, x), f.times(-3, y));
      // w in [0, 1] with 2w = x + y + 1/2 keeps a rational vertex around.
      f.assume(f.tm.make_leq(f.num(1), f.tm.make_plus(d, w)));
      f.assume(f.tm.make_leq(f.tm.make_plus(d, w), f.num(2)));
      f.assume(f.tm.make_leq(f.num(0), w));
      f.assume(f.tm.make_leq(w, f.num(0)));
      for (const Term* v : {x, y}) {
        f.assume(f.tm.make_leq(f.num(0), v));
        f.assume(f.tm.make_leq(v, f.num(10)));
      }
      int before_id = 0;
      ASSERT_TRUE(f.check());
      zolv::laz::Solver* z = f.la->laz_;
      ASSERT_NE(z, nullptr);
      before_id = f.la->mapper_.next_constraint_id_;
      std::string timeouts = f.stat("num internal branch and bound timeouts");
      int r = z->internal_bb(kNoSplits, limit);
      EXPECT_EQ(f.la->mapper_.next_constraint_id_, before_id);
      if (limit == 1) {
        // The simplex may land on an integral vertex first; when it does
        // not, the limit ends the search with nothing to hand out.
        if (r == 0) {
          EXPECT_NE(f.log.str().find("LAZ - internal BB: reached limit on branches"), std::string::npos);
          EXPECT_EQ(f.stat("num internal branch and bound timeouts"), std::to_string(std::stoi(timeouts) + 1));
          std::vector<int> c;
          EXPECT_FALSE(z->get_conflict(&c));
        } else {
          EXPECT_EQ(r, -1);
        }
      } else {
        EXPECT_EQ(r, -1);
        std::vector<int> c;
        ASSERT_TRUE(z->get_conflict(&c));
        for (int id : c) EXPECT_LT(id, before_id) << "a branch constraint in the final conflict";
      }
    }
  }
}

// Random bounded integer systems of 2-6 variables against enumeration of
// the box; conflicts asserted alone are refuted by z3.
TEST(LazInternalBB, RandomBoxesAgreeWithEnumeration)
{
  std::string z3 = zolv_test::find_program("z3");
  std::mt19937 rng(zolv_test::sweep_seed(1862));
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int sat = 0, unsat = 0, backjumps = 0;
  std::string script = "(set-option :print-success false)\n";
  int expected_unsat_cores = 0;
  int cut_branches = 0;
  // 150 rounds, and more (up to 600) while either answer has been met too
  // seldom: some seeds draw mostly unsatisfiable boxes.
  for (int round = 0; round < 150 || ((sat <= 10 || unsat <= 10) && round < 600); ++round) {
    ibb::Search f;
    // Every other round with cuts inside the search as well.
    f.cfg.theory.la.laz_cuts_from_proofs_mode = round % 2 ? 1 : 2;
    int n = pick(2, 6);
    std::vector<const Term*> xs;
    std::vector<long> lo, hi;
    long box = 1;
    for (int i = 0; i < n; ++i) {
      xs.push_back(f.ivar("x" + std::to_string(i)));
      long w = pick(1, 20);
      while (box * (w + 1) > 40000 && w > 1) w /= 2;
      box *= w + 1;
      long l = pick(-10, 10);
      lo.push_back(l);
      hi.push_back(l + w);
    }
    struct Row {
      std::vector<long> a;
      int op;  // 0 <=, 1 >=, 2 =
      long k;
    };
    std::vector<Row> rows;
    f.la->push_backtrack_point();
    std::map<const Term*, std::size_t> atom_row;
    for (int i = 0; i < n; ++i) {
      f.assume(f.tm.make_leq(f.num(lo[static_cast<std::size_t>(i)]), xs[static_cast<std::size_t>(i)]));
      f.assume(f.tm.make_leq(xs[static_cast<std::size_t>(i)], f.num(hi[static_cast<std::size_t>(i)])));
    }
    for (int k = 0, m = pick(2, 4); k < m; ++k) {
      Row r;
      const Term* lhs = nullptr;
      for (int i = 0; i < n; ++i) {
        long c = pick(0, 2) ? pick(-7, 7) : 0;
        r.a.push_back(c);
        if (!c) continue;
        const Term* t = f.times(c, xs[static_cast<std::size_t>(i)]);
        lhs = lhs ? f.tm.make_plus(lhs, t) : t;
      }
      if (!lhs) continue;
      r.op = pick(0, 5) == 0 ? 2 : (pick(0, 2) ? 1 : 0);
      r.k = pick(-15, 15);
      const Term* atom = r.op == 2 ? f.tm.make_equal(lhs, f.num(r.k))
                                   : (r.op == 0 ? f.tm.make_leq(lhs, f.num(r.k)) : f.tm.make_leq(f.num(r.k), lhs));
      if (atom == f.tm.make_true() || atom == f.tm.make_false() || !f.la->should_handle(atom)) continue;
      f.assume(atom);
      rows.push_back(r);
      if (r.op == 1) {
        // A thin slab: the lattice points are few, the rational ones many.
        Row u = r;
        u.op = 0;
        u.k = r.k + pick(0, 1);
        const Term* upper = f.tm.make_leq(lhs, f.num(u.k));
        if (upper == f.tm.make_true() || upper == f.tm.make_false() || !f.la->should_handle(upper)) continue;
        f.assume(upper);
        rows.push_back(u);
      }
    }
    // Enumeration of the box.
    bool has_solution = false;
    std::vector<long> v(lo);
    for (;;) {
      bool ok = true;
      for (const Row& r : rows) {
        long s = 0;
        for (int i = 0; i < n; ++i) s += r.a[static_cast<std::size_t>(i)] * v[static_cast<std::size_t>(i)];
        ok = ok && (r.op == 0 ? s <= r.k : r.op == 1 ? s >= r.k : s == r.k);
      }
      if (ok) {
        has_solution = true;
        break;
      }
      int i = 0;
      while (i < n && v[static_cast<std::size_t>(i)] == hi[static_cast<std::size_t>(i)]) {
        v[static_cast<std::size_t>(i)] = lo[static_cast<std::size_t>(i)];
        ++i;
      }
      if (i == n) break;
      ++v[static_cast<std::size_t>(i)];
    }
    int before_id = f.la->mapper_.next_constraint_id_;
    unsigned limit = round % 3 == 0 ? 5u : 0u;
    int r = f.run(limit);
    if (f.log.str().find("internal BB: branching on unsat proof") != std::string::npos) ++cut_branches;
    if (r <= -2) {
      // Refuted before the search (rationally or by the equalities).
      EXPECT_FALSE(has_solution) << "round " << round << " step " << r;
      ++unsat;
      continue;
    }
    zolv::laz::Solver* z = f.la->laz_;
    EXPECT_GE(f.la->mapper_.next_constraint_id_, before_id);
    if (r == 0) {
      EXPECT_EQ(limit, 5u) << "round " << round;
      std::vector<int> c;
      EXPECT_FALSE(z->get_conflict(&c)) << "a stopped search hands out no conflict";
      continue;
    }
    if (r == 1) {
      EXPECT_TRUE(has_solution) << "round " << round;
      ++sat;
      z->model_state_ = 3;
      z->build_model({});
      std::vector<long> m;
      for (const Term* x : xs) {
        QNumber q;
        int id = f.la->mapper_.variable(x, true);
        ASSERT_TRUE(z->get_model_value(id, &q)) << "round " << round;
        ASSERT_TRUE(q.is_integer());
        m.push_back(std::stol(q.to_str()));
      }
      for (int i = 0; i < n; ++i) {
        EXPECT_LE(lo[static_cast<std::size_t>(i)], m[static_cast<std::size_t>(i)]) << "round " << round;
        EXPECT_LE(m[static_cast<std::size_t>(i)], hi[static_cast<std::size_t>(i)]) << "round " << round;
      }
      for (const Row& row : rows) {
        long s = 0;
        for (int i = 0; i < n; ++i) s += row.a[static_cast<std::size_t>(i)] * m[static_cast<std::size_t>(i)];
        EXPECT_TRUE(row.op == 0 ? s <= row.k : row.op == 1 ? s >= row.k : s == row.k) << "round " << round;
      }
      continue;
    }
    EXPECT_FALSE(has_solution) << "round " << round;
    ++unsat;
    std::vector<int> c;
    ASSERT_TRUE(z->get_conflict(&c));
    const Term* all = f.tm.make_true();
    for (int id : c) {
      EXPECT_LT(id, before_id) << "round " << round;
      TheoryLit l = f.la->mapper_.constraint_to_lit(id);
      ASSERT_NE(l, zolv::tlit_Undef) << "round " << round << " id " << id;
      all = f.tm.make_and(all, l.is_negated() ? f.tm.make_not(l.atom()) : l.atom());
    }
    std::ostringstream out;
    zolv::SmtLib2TermPrinterNoDefines(&f.tm, nullptr, "QF_LIA", "").print_formula(out, all);
    std::istringstream in(out.str());
    std::string body;
    for (std::string l; std::getline(in, l);)
      if (l.rfind("(set-", 0) != 0) body += l + "\n";
    script += "(push 1)\n" + body + "(check-sat)\n(pop 1)\n";
    ++expected_unsat_cores;
    if (f.log.str().find("internal BB: backjumping over") != std::string::npos) ++backjumps;
  }
  EXPECT_GT(sat, 10);
  EXPECT_GT(unsat, 10);
  std::cout << "sat " << sat << ", unsat " << unsat << ", refuted by the search " << expected_unsat_cores
            << ", with backjumps " << backjumps << ", with cuts " << cut_branches << "\n";
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2", "-T:20"}, script);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(expected_unsat_cores));
  for (const std::string& l : lines) EXPECT_EQ(l, "unsat");
  (void)backjumps;
}

// The same seed makes the same search (log, statistics); another seed may
// search differently but answers the same. With proofs, a refuted search
// ends in a case split over complementary integer bounds.
TEST(LazInternalBB, SeedsAndProofs)
{
  auto problem = [](ibb::Search& f, int which) {
    const Term *x = f.ivar("x"), *y = f.ivar("y"), *w = f.ivar("w");
    f.la->push_backtrack_point();
    if (which == 0) {
      const Term* d = f.tm.make_plus(f.times(3, x), f.times(-3, y));
      f.assume(f.tm.make_leq(f.num(1), f.tm.make_plus(d, f.times(2, w))));
      f.assume(f.tm.make_leq(f.tm.make_plus(d, f.times(2, w)), f.num(2)));
      f.assume(f.tm.make_leq(f.num(0), w));
      f.assume(f.tm.make_leq(w, f.num(0)));
    } else {
      f.assume(f.tm.make_leq(f.num(7), f.tm.make_plus(f.times(2, x), f.times(5, y))));
      f.assume(f.tm.make_leq(f.tm.make_plus(f.times(4, x), f.times(-3, w)), f.num(2)));
      f.assume(f.tm.make_leq(f.num(1), f.tm.make_plus(f.times(3, w), f.times(-2, y))));
    }
    for (const Term* v : {x, y, w}) {
      f.assume(f.tm.make_leq(f.num(-9), v));
      f.assume(f.tm.make_leq(v, f.num(9)));
    }
  };
  for (int which = 0; which < 2; ++which) {
    std::string logs[2];
    zolv::TheorySolver::Stats stats[2];
    int results[3];
    for (int run = 0; run < 3; ++run) {
      ibb::Search f;
      f.cfg.random_seed = run == 2 ? 12345 : 777;
      problem(f, which);
      results[run] = f.run(0);
      if (run < 2) {
        logs[run] = f.log.str();
        stats[run] = f.la->get_stats();
      }
    }
    EXPECT_EQ(logs[0], logs[1]) << "problem " << which;
    EXPECT_EQ(stats[0], stats[1]) << "problem " << which;
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]) << "problem " << which;
    EXPECT_EQ(results[0], which == 0 ? -1 : 1) << logs[0];
  }
  {
    ibb::Search f;
    f.cfg.proof_generation = true;
    delete f.la;
    f.la = new zolv::LaSolverInterface(&f.cfg.theory.la, &f.tm);
    f.la->set_logger(&f.logger);
    problem(f, 0);
    ASSERT_EQ(f.run(0), -1) << f.log.str();
    std::vector<int> c;
    zolv::laz::Solver* z = f.la->laz_;
    ASSERT_TRUE(z->get_conflict(&c));
    zolv::proof::Proof* p = z->get_conflict_proof();
    ASSERT_NE(p, nullptr);
    // Every case split in the tree is x <= k against x >= k + 1 over the
    // same sum with integer coefficients.
    std::vector<zolv::proof::Proof*> todo{p};
    int splits = 0;
    while (!todo.empty()) {
      auto* n = dynamic_cast<zolv::laz::LaZInternalBBProof*>(todo.back());
      todo.pop_back();
      if (!n) continue;
      ++splits;
      const zolv::la::LinearTerm &a = n->left_term, &b = n->right_term;
      const zolv::la::LinearTerm& le = a.op_ == zolv::la::LinearTerm::LE ? a : b;
      const zolv::la::LinearTerm& ge = a.op_ == zolv::la::LinearTerm::LE ? b : a;
      EXPECT_EQ(le.op_, zolv::la::LinearTerm::LE);
      EXPECT_EQ(ge.op_, zolv::la::LinearTerm::GE);
      EXPECT_EQ(le.eq_.to_str(false), ge.eq_.to_str(false));
      EXPECT_EQ(le.constant_ + 1l, ge.constant_);
      for (const auto& vc : le.eq_.coeffs()) EXPECT_TRUE(vc.coeff.is_integer());
      EXPECT_NE(n->left_proof, nullptr);
      todo.push_back(n->left_proof);
      todo.push_back(n->right_proof);
    }
    EXPECT_GT(splits, 0);
    zolv::la::release_proof(p);
  }
}

// The only rational point x = y = 1/2 of x + y = 1, x - y = 0 (as four
// inequalities, which stay in the private simplex): the first meeting of
// the cut splits a variable, the second splits on the cut itself.
TEST(LazInternalBB, CutMetTwiceGivesACutBranch)
{
  ibb::Search f;
  f.cfg.theory.la.laz_cuts_from_proofs_mode = 1;
  const Term *x = f.ivar("x"), *y = f.ivar("y");
  f.la->push_backtrack_point();
  const Term* s = f.tm.make_plus(x, y);
  const Term* d = f.tm.make_plus(x, f.times(-1, y));
  f.assume(f.tm.make_leq(s, f.num(1)));
  f.assume(f.tm.make_leq(f.num(1), s));
  f.assume(f.tm.make_leq(d, f.num(0)));
  f.assume(f.tm.make_leq(f.num(0), d));
  ASSERT_TRUE(f.check());
  zolv::laz::Solver* z = f.la->laz_;
  ASSERT_NE(z, nullptr);
  int before_id = f.la->mapper_.next_constraint_id_;
  z->bb_var_limit_ = f.la->mapper_.next_var_id_;
  ASSERT_TRUE(z->internal_bb_init(kNoSplits));
  ASSERT_FALSE(z->internal_bb_model_is_integral());
  ASSERT_TRUE(z->internal_bb_branch(true));
  ASSERT_EQ(z->bb_frames_.size(), 1u);
  EXPECT_NE(z->bb_frames_[0].var, 0) << "a cut met once must not be split on";
  ASSERT_FALSE(z->internal_bb_model_is_integral());
  ASSERT_TRUE(z->internal_bb_branch(true));
  ASSERT_EQ(z->bb_frames_.size(), 2u);
  const zolv::laz::Solver::BBFrame& cut = z->bb_frames_[1];
  EXPECT_EQ(cut.var, 0) << f.log.str();
  const zolv::la::LinearTerm &a = z->get_linear_term(cut.left), &b = z->get_linear_term(cut.right);
  const zolv::la::LinearTerm& le = a.op_ == zolv::la::LinearTerm::LE ? a : b;
  const zolv::la::LinearTerm& ge = a.op_ == zolv::la::LinearTerm::LE ? b : a;
  EXPECT_EQ(le.op_, zolv::la::LinearTerm::LE);
  EXPECT_EQ(ge.op_, zolv::la::LinearTerm::GE);
  EXPECT_EQ(le.eq_.to_str(false), ge.eq_.to_str(false));
  EXPECT_EQ(le.constant_ + 1l, ge.constant_);
  // Both sides cut the vertex off: the sum lies strictly between k and k+1.
  QNumber at;
  for (const auto& vc : le.eq_.coeffs()) {
    zolv::la::DNumber v;
    ASSERT_TRUE(z->bb_simplex_->get_abstract_value(vc.var, &v));
    at += vc.coeff * v.q();
  }
  EXPECT_TRUE(le.constant_ < at && at < ge.constant_) << at;
  std::size_t seen = 0;
  for (std::size_t p = 0; (p = f.log.str().find("internal BB: branching on unsat proof: ", p)) != std::string::npos; ++p)
    ++seen;
  EXPECT_EQ(seen, 2u);
  z->internal_bb_deinit();
  EXPECT_EQ(f.la->mapper_.next_constraint_id_, before_id);
}

// A frame both of whose branches fail for reasons that do not involve the
// parent's first branch skips the parent's second branch: that constraint
// is never tried, and the answer and conflict stay those of the full
// search.
TEST(LazInternalBB, SkippedParentBackjump)
{
  std::string z3 = zolv_test::find_program("z3");
  int jumps = 0;
  // Pinned: the generator is fixed, so which seeds jump (and how often)
  // is too; a change here is a change of the search.
  const std::map<int, int> expected_jumps = {{1, 1}, {2, 1}, {7, 1}, {12, 1}};
  for (int seed = 1; seed <= 12; ++seed) {
    const int jumps_before = jumps;
    ibb::Search f;
    f.cfg.random_seed = static_cast<std::uint32_t>(seed);
    const Term *x = f.ivar("x"), *y = f.ivar("y"), *a = f.ivar("a"), *b = f.ivar("b");
    f.la->push_backtrack_point();
    // 1 <= 3x - 3y + w <= 2 with w = 0 has no integer solution (w keeps
    // the mapper from dividing by 3); a and b sit at a fractional vertex
    // of their own and play no part in it.
    const Term* w = f.ivar("w");
    const Term* d = f.tm.make_plus(f.tm.make_plus(f.times(3, x), f.times(-3, y)), w);
    std::vector<const Term*> atoms = {
        f.tm.make_leq(f.num(1), d), f.tm.make_leq(d, f.num(2)), f.tm.make_leq(f.num(0), w), f.tm.make_leq(w, f.num(0)),
        f.tm.make_leq(f.num(1), f.tm.make_plus(f.times(2, a), f.times(3, b))),
        f.tm.make_leq(f.tm.make_plus(f.times(2, a), f.times(-3, b)), f.num(0))};
    for (const Term* v : {x, y, a, b}) {
      atoms.push_back(f.tm.make_leq(f.num(0), v));
      atoms.push_back(f.tm.make_leq(v, f.num(6)));
    }
    for (const Term* t : atoms) f.assume(t);
    ASSERT_TRUE(f.check());
    zolv::laz::Solver* z = f.la->laz_;
    ASSERT_NE(z, nullptr);
    int before_id = f.la->mapper_.next_constraint_id_;
    ASSERT_EQ(z->internal_bb(kNoSplits, 0), -1) << f.log.str();
    EXPECT_EQ(f.la->mapper_.next_constraint_id_, before_id);
    const std::string log = f.log.str();
    for (std::size_t p = 0; (p = log.find("internal BB: backjumping over ", p)) != std::string::npos; ++p) {
      ++jumps;
      std::size_t e = log.find('\n', p);
      std::string id = log.substr(p + 30, e - p - 30);
      EXPECT_EQ(log.find("going right, constraint: " + id + ",", e), std::string::npos)
          << "skipped branch " << id << " tried\n" << log;
    }
    auto ej = expected_jumps.find(seed);
    EXPECT_EQ(jumps - jumps_before, ej == expected_jumps.end() ? 0 : ej->second) << "seed " << seed << "\n" << log;
    std::vector<int> c;
    ASSERT_TRUE(z->get_conflict(&c));
    std::vector<TheoryLit> lits;
    for (int id : c) {
      EXPECT_LT(id, before_id) << "a branch constraint in the final conflict";
      lits.push_back(f.la->mapper_.constraint_to_lit(id));
    }
    if (z3.empty() || seed > 3) continue;
    // The conflict's literals alone have no integer solution.
    const Term* g = f.tm.make_true();
    for (TheoryLit l : lits) g = f.tm.make_and(g, l.is_negated() ? f.tm.make_not(l.atom()) : l.atom());
    std::ostringstream out;
    zolv::SmtLib2TermPrinterNoDefines(&f.tm, nullptr, "QF_LIA", "").print_formula(out, g);
    EXPECT_EQ(zolv_test::run_script(z3, {"-smt2", "-T:20"}, out.str() + "(check-sat)\n"),
              (std::vector<std::string>{"unsat"}));
  }
  EXPECT_GT(jumps, 0);
}

// A second complete check over the same constraints keeps the private
// model (theory combination compared its values; a new search could pick
// another); a new constraint runs the search again.
TEST(LazInternalBB, RepeatedCheckKeepsThePrivateModel)
{
  Fixture f;
  f.cfg.theory.la.laz_internal_branch_and_bound = true;
  f.cfg.theory.la.laz_internal_branch_and_bound_limit = 0;
  const Term *x = f.ivar("x"), *y = f.ivar("y"), *w = f.ivar("w");
  f.la->push_backtrack_point();
  f.assume(f.tm.make_leq(f.num(7), f.tm.make_plus(f.times(2, x), f.times(5, y))));
  f.assume(f.tm.make_leq(f.tm.make_plus(f.times(4, x), f.times(-3, w)), f.num(2)));
  f.assume(f.tm.make_leq(f.num(1), f.tm.make_plus(f.times(3, w), f.times(-2, y))));
  for (const Term* v : {x, y, w}) {
    f.assume(f.tm.make_leq(f.num(-9), v));
    f.assume(f.tm.make_leq(v, f.num(9)));
  }
  ASSERT_TRUE(f.check());
  zolv::laz::Solver* z = f.la->laz_;
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(z->model_state_, 3) << f.log.str();
  const std::string calls = f.stat("num internal branch and bound calls");
  auto values = [&]() {
    z->build_model({});
    std::vector<QNumber> out;
    for (const Term* v : {x, y, w}) {
      QNumber q;
      EXPECT_TRUE(z->get_model_value(f.la->mapper_.variable(v, true), &q));
      out.push_back(q);
    }
    return out;
  };
  const std::vector<QNumber> first = values();
  for (int again = 0; again < 3; ++again) {
    ASSERT_TRUE(f.check());
    EXPECT_EQ(z->model_state_, 3);
    EXPECT_EQ(f.stat("num internal branch and bound calls"), calls);
    EXPECT_EQ(values(), first);
  }
  f.la->push_backtrack_point();
  f.assume(f.tm.make_leq(x, f.num(8)));
  ASSERT_TRUE(f.check());
  EXPECT_NE(f.stat("num internal branch and bound calls"), calls);
}

// A termination test that throws inside the search gives every private id
// back: the next run and the main mapper see no leftover.
TEST(LazInternalBB, StoppedSearchGivesIdsBack)
{
  struct StopAfter : zolv::TerminationTest {
    explicit StopAfter(long n) : left(n) {}
    void operator()() const override
    {
      if (--left < 0) throw terminated("stop");
    }
    mutable long left;
  };
  int stopped = 0;
  for (long k : {0l, 1l, 2l, 4l, 8l, 16l}) {
    ibb::Search f;
    const Term *x = f.ivar("x"), *y = f.ivar("y");
    f.la->push_backtrack_point();
    const Term* d = f.tm.make_plus(f.times(3, x), f.times(-3, y));
    const Term* s = f.tm.make_plus(f.times(2, x), f.times(2, y));
    f.assume(f.tm.make_leq(f.num(1), f.tm.make_plus(d, s)));
    f.assume(f.tm.make_leq(f.tm.make_plus(d, s), f.num(3)));
    f.assume(f.tm.make_leq(f.num(0), x));
    f.assume(f.tm.make_leq(x, f.num(30)));
    f.assume(f.tm.make_leq(f.num(0), y));
    f.assume(f.tm.make_leq(y, f.num(30)));
    ASSERT_TRUE(f.check());
    zolv::laz::Solver* z = f.la->laz_;
    ASSERT_NE(z, nullptr);
    int before_id = f.la->mapper_.next_constraint_id_;
    int before_var = f.la->mapper_.next_var_id_;
    StopAfter stop(k);
    z->set_termination_test(&stop);
    int r = 2;
    try {
      r = z->internal_bb(kNoSplits, 0);
    } catch (const zolv::TerminationTest::terminated&) {
      ++stopped;
    }
    EXPECT_EQ(f.la->mapper_.next_constraint_id_, before_id) << "k " << k;
    EXPECT_EQ(f.la->mapper_.next_var_id_, before_var) << "k " << k;
    EXPECT_TRUE(z->bb_fresh_constraints_.empty());
    z->set_termination_test(nullptr);
    int again = z->internal_bb(kNoSplits, 0);
    if (r != 2) {
      EXPECT_EQ(again, r);
    }
    EXPECT_EQ(f.la->mapper_.next_constraint_id_, before_id);
  }
  EXPECT_GT(stopped, 0);
}

TEST(LazInternalBB, ScoresWithoutSamplesAreNoScore)
{
  zolv::laz::Solver::BBVarScore empty, some;
  some.samples1 = 2;
  some.violated_sum1 = 6;
  EXPECT_FALSE(empty.has_samples());
  EXPECT_DOUBLE_EQ(some(), -3.0);
  some.samples2 = 1;
  some.violated_sum2 = 1;
  EXPECT_DOUBLE_EQ(some(), -1.0);
}

namespace mutation {

struct Simplex {
  Simplex() : s(false, 0) { s.initialize(); }
  void set(int v, long n, long d = 1)
  {
    s.cur_beta_[v] = zolv::la::DNumber(QNumber(n, d), QNumber());
    s.saved_beta_[v] = s.cur_beta_[v];
  }
  void bound(int v, bool lower, long n, long d = 1)
  {
    int id = next++;
    if (lower)
      s.tell_lower_bound(id, v, zolv::la::DNumber(QNumber(n, d), QNumber()));
    else
      s.tell_upper_bound(id, v, zolv::la::DNumber(QNumber(n, d), QNumber()));
    ASSERT_TRUE(s.push_constraint(id));
  }
  QNumber value(int v) { return s.cur_beta_[v].q(); }
  zolv::la::Solver s;
  int next = 1;
};

struct AllInt {
  bool operator()(int) const { return true; }
};
struct NoneInt {
  bool operator()(int) const { return false; }
};

}  // namespace mutation

TEST(LaModelMutation, ExamplesOfMoves)
{
  {
    // Two unbounded at 5: the first goes to floor(5) - 1.
    mutation::Simplex m;
    m.set(1, 5);
    m.set(2, 5);
    m.s.interface_vars_.insert(1);
    m.s.interface_vars_.insert(2);
    m.s.do_model_mutation(mutation::AllInt{});
    EXPECT_EQ(m.value(1), QNumber(4l));
    EXPECT_EQ(m.value(2), QNumber(5l));
    EXPECT_EQ(m.s.saved_value(1).q(), QNumber(4l));
    EXPECT_TRUE(m.s.touched_vars_.empty());
  }
  {
    // Bounded below only: floor(5) + 1 + 1.
    mutation::Simplex m;
    m.bound(1, true, 0);
    m.set(1, 5);
    m.set(2, 5);
    m.s.interface_vars_.insert(1);
    m.s.interface_vars_.insert(2);
    m.s.do_model_mutation(mutation::AllInt{});
    EXPECT_EQ(m.value(1), QNumber(7l));
    EXPECT_EQ(m.value(2), QNumber(5l));
  }
  {
    // An integer range [2.5, 4] becomes [3, 4]: 3 is taken, 4 is tried.
    mutation::Simplex m;
    m.bound(1, true, 5, 2);
    m.bound(1, false, 4);
    m.set(1, 3);
    m.set(2, 3);
    m.s.interface_vars_.insert(1);
    m.s.interface_vars_.insert(2);
    m.s.do_model_mutation(mutation::AllInt{});
    EXPECT_EQ(m.value(1), QNumber(4l));
  }
  {
    // [3, 3.5] leaves only 3, which is taken: no move.
    mutation::Simplex m;
    m.bound(1, true, 3);
    m.bound(1, false, 7, 2);
    m.set(1, 3);
    m.set(2, 3);
    m.s.interface_vars_.insert(1);
    m.s.interface_vars_.insert(2);
    m.s.do_model_mutation(mutation::AllInt{});
    EXPECT_EQ(m.value(1), QNumber(3l));
  }
  {
    // A rational range [5, 5 + 2 delta]: 5 + delta.
    mutation::Simplex m;
    m.bound(1, true, 5);
    m.s.tell_upper_bound(99, 1, zolv::la::DNumber(QNumber(5l), QNumber(2l)));
    ASSERT_TRUE(m.s.push_constraint(99));
    m.set(1, 5);
    m.set(2, 5);
    m.s.interface_vars_.insert(1);
    m.s.interface_vars_.insert(2);
    m.s.do_model_mutation(mutation::NoneInt{});
    EXPECT_EQ(m.s.cur_beta_[1], zolv::la::DNumber(QNumber(5l), QNumber(1l)));
  }
  {
    // y = x/2 basic and integer: moving x from 2 to 1 would make y 1/2.
    mutation::Simplex m;
    zolv::la::Equation row;
    row.add_var(QNumber(1, 2), 1);
    row.add_var(QNumber(-1l), 3);
    row.change_basic_var(3);
    m.s.tell_equation(-1, row);
    m.set(1, 2);
    m.set(3, 1);
    m.set(2, 2);
    m.s.interface_vars_.insert(1);
    m.s.interface_vars_.insert(2);
    ASSERT_TRUE(m.s.is_basic(3));
    m.s.do_model_mutation(mutation::AllInt{});
    EXPECT_EQ(m.value(1), QNumber(2l));
    EXPECT_EQ(m.value(3), QNumber(1l));
  }
  {
    // Pairwise different: nothing moves, touched values still committed.
    mutation::Simplex m;
    m.set(1, 1);
    m.set(2, 2);
    m.s.cur_beta_[5] = zolv::la::DNumber(QNumber(9l), QNumber());
    m.s.touched_vars_.push_back(5);
    m.s.interface_vars_.insert(1);
    m.s.interface_vars_.insert(2);
    m.s.do_model_mutation(mutation::AllInt{});
    EXPECT_EQ(m.value(1), QNumber(1l));
    EXPECT_EQ(m.value(2), QNumber(2l));
    EXPECT_EQ(m.s.saved_value(5).q(), QNumber(9l));
    EXPECT_TRUE(m.s.touched_vars_.empty());
  }
}

}  // namespace
