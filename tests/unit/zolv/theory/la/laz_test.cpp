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
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/la/diophantine.h"
#include "zolv/theory/la/lasolverinterface.h"
#include "zolv/theory/la/lazsolver.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/logger.h"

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
  std::mt19937 rng(171);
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

// With proofs, random equality systems over the integers: each integer
// conflict's proof names equalities whose combination has a gcd that does
// not divide its constant.
TEST(LazSolver, DiophantineConflictProofsReplay)
{
  std::mt19937 rng(163);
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
    EXPECT_EQ(f.lemma(), expected);
    EXPECT_TRUE(f.lemma().empty()) << "a fetched lemma is gone";
    EXPECT_EQ(f.z->num_bb_lemmas_, 1u);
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
// is the normal split of a non-integral variable, two literals.
TEST(LazSolver, AllDefiningConstraintsEqualitiesGiveANormalLemma)
{
  Fixture f;
  f.cfg.theory.la.laz_cuts_from_proofs_mode = 2;
  const Term *x = f.ivar("x"), *y = f.ivar("y"), *r = f.rvar("r");
  f.la->push_backtrack_point();
  // x + y = r and r = 1/2 hold at one vertex with no inequality tight.
  f.assume(f.tm.make_equal(f.tm.make_plus(x, y), r));
  f.assume(f.tm.make_equal(r, f.num(1, 2)));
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

}  // namespace
