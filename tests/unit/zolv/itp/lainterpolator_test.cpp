// The arithmetic interpolator on hand-built proofs with a test classifier
// (A and B by the constants of a term): the rational rules, the mapper's
// fake ids, the error texts, the integer rules, splits, the text of
// coefficient lists, the self-check files and exported proof trees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <tuple>

#include "zolv/itp/lainterpolator.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/theory/la/lasolverinterface.h"
#include "zolv/theory/la/lazproof.h"
#include "zolv/proof/externalproof.h"
#include "unit/zolv/theory/table_classifier.h"

namespace {

using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;
using zolv::TheoryLit;
using zolv::la::Equation;
using zolv::la::Interpolator;
using zolv::la::LaComb;
using zolv::la::LaCombImp;
using zolv::la::LaHyp;
using zolv::la::LaNeq;
using Status = zolv::itp::TheoryClassifier;

// A term is A when all its constants are A symbols, B when all are B
// symbols (both: common), mixed otherwise.
class TestClassifier : public zolv_test::TableClassifier {
 public:
  std::set<const Term*> a, b;
  void add_A_atom(const Term* t) override { status.insert({t, A_LOCAL}); }
  void add_B_atom(const Term* t) override { status.insert({t, B_LOCAL}); }
  int classify(const Term* t, bool) override
  {
    bool in_a = true, in_b = true;
    std::vector<const Term*> stack{t};
    while (!stack.empty()) {
      const Term* u = stack.back();
      stack.pop_back();
      if (u->get_arity() == 0 && !mgr->is_interpreted(u->get_symbol())) {
        in_a = in_a && a.count(u);
        in_b = in_b && b.count(u);
      }
      for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
    }
    return in_a && in_b ? AB_COMMON : in_a ? A_LOCAL : in_b ? B_LOCAL : AB_MIXED;
  }
  TermManager* mgr = nullptr;
};

struct Fixture {
  TermManager tm;
  zolv::la::LinearTermMapper base{&tm};
  zolv::hsh::HashMap<int, zolv::TheoryEq*> teqs;
  zolv::la::LaItpMapper mapper{&tm, &base, teqs};
  TestClassifier cls;
  std::vector<zolv::proof::Proof*> hyps;
  const Term* x = var("x");
  const Term* y = var("y");
  const Term* z = var("z");

  Fixture() { cls.mgr = &tm; }
  ~Fixture()
  {
    for (auto it = hyps.rbegin(); it != hyps.rend(); ++it) zolv::la::release_proof(*it);
  }
  const Term* var(const char* n, bool integer = false)
  {
    return tm.make_constant(tm.make_symbol(n, integer ? tm.get_int_type() : tm.get_real_type()));
  }
  const Term* num(int n) { return tm.make_number(n); }
  const Term* times(int c, const Term* t) { return tm.make_times(num(c), t); }
  // The constraint id of a literal.
  int constraint(const Term* atom, bool negated = false)
  {
    zolv::la::LinearTerm lt;
    return base.map_term(atom, negated, &lt, true);
  }
  // Atoms recorded in A or B (an atom of common symbols counts as B
  // unless recorded).
  int a_atom(const Term* atom, bool negated = false)
  {
    cls.status[atom] = Status::A_LOCAL;
    return constraint(atom, negated);
  }
  int b_atom(const Term* atom, bool negated = false)
  {
    cls.status[atom] = Status::B_LOCAL;
    return constraint(atom, negated);
  }
  // Hypotheses and combinations are released with the fixture (take a
  // reference to link one).
  LaHyp* hyp(int c, int sign = 0)
  {
    auto* h = new LaHyp();
    h->constraint_ = c;
    h->sign_ = sign;
    hyps.push_back(h);
    return h;
  }
  static zolv::proof::Proof* ref(zolv::proof::Proof* p)
  {
    p->incr_ref();
    return p;
  }
  LaComb* comb(zolv::proof::Proof* p1, zolv::proof::Proof* p2, long c1 = 0, long c2 = 0)
  {
    auto* c = new LaComb(c1 ? new QNumber(c1) : nullptr, ref(p1), c2 ? new QNumber(c2) : nullptr, ref(p2), 0, 0, 0);
    hyps.push_back(c);
    return c;
  }
  std::string itp(zolv::proof::Proof* p, Interpolator::Mode mode = Interpolator::MODE_SUM, bool floor = true)
  {
    Interpolator i(&tm, nullptr, &mapper, mode, floor);
    const Term* t = i.get_interpolant(&cls, p);
    return t->to_str();
  }
};

template <class F>
std::string error_of(F&& f)
{
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(LaInterpolator, RationalRules)
{
  Fixture f;
  f.cls.a = {f.x, f.z};
  f.cls.b = {f.x, f.y};
  // A: x <= 0, B: 1 <= x.
  int ca = f.a_atom(f.tm.make_leq(f.x, f.num(0)));
  int cb = f.b_atom(f.tm.make_leq(f.num(1), f.x));
  LaComb* p = f.comb(f.hyp(ca), f.hyp(cb));
  EXPECT_EQ(f.itp(p), "(`<=_rat` 0 (`*_rat` -1 x))");
  // Two calls on one proof give the same term.
  EXPECT_EQ(f.itp(p), "(`<=_rat` 0 (`*_rat` -1 x))");
  // Mode 2: the negation of the interpolant with A and B exchanged.
  EXPECT_EQ(f.itp(p, Interpolator::MODE_INVERSE), "(`not` (`<=_rat` 0 (`+_rat` (`*_rat` 1 x) -1)))");

  // All hypotheses B: true.
  int cb2 = f.constraint(f.tm.make_leq(f.y, f.num(0)));
  int cb3 = f.constraint(f.tm.make_leq(f.num(1), f.y));
  p = f.comb(f.hyp(cb2), f.hyp(cb3));
  EXPECT_EQ(f.itp(p), "`true`");

  // A strict A hypothesis gives a strict interpolant: A x < 0, B 0 <= x.
  int cs = f.a_atom(f.tm.make_leq(f.num(0), f.x), true);
  int cb4 = f.b_atom(f.tm.make_leq(f.num(0), f.times(2, f.x)));
  p = f.comb(f.hyp(cs), f.hyp(cb4));
  EXPECT_EQ(f.itp(p, Interpolator::MODE_SUM), "(`not` (`<=_rat` (`*_rat` -1 x) 0))");

  // The zero constraint adds nothing whatever the classifier says.
  p = f.comb(f.hyp(-1), f.hyp(ca));
  EXPECT_EQ(f.itp(p), "(`<=_rat` 0 (`*_rat` -1 x))");

  // A: x <= z, z <= 0 (z A-local), B: 1 <= x: z cancels in both modes.
  int cxz = f.a_atom(f.tm.make_leq(f.x, f.z));
  int cz = f.a_atom(f.tm.make_leq(f.z, f.num(0)));
  p = f.comb(f.comb(f.hyp(cxz), f.hyp(cz)), f.hyp(cb));
  EXPECT_EQ(f.itp(p), "(`<=_rat` 0 (`*_rat` -1 x))");
  EXPECT_EQ(f.itp(p, Interpolator::MODE_PARTIAL_SUMS), "(`and` `true` (`<=_rat` 0 (`*_rat` -1 x)))");
}

TEST(LaInterpolator, PartialSumsAndScaledLists)
{
  Fixture f;
  f.cls.a = {f.x, f.y};
  f.cls.b = {f.x, f.y};
  // x and y common; A: x <= 0, y <= 0 as A atoms by record, B: 1 <= x + y.
  const Term* ax = f.tm.make_leq(f.x, f.num(0));
  const Term* ay = f.tm.make_leq(f.y, f.num(0));
  f.cls.status[ax] = Status::A_LOCAL;
  f.cls.status[ay] = Status::A_LOCAL;
  int ca = f.constraint(ax), cb = f.constraint(ay);
  int cc = f.constraint(f.tm.make_leq(f.num(1), f.tm.make_plus(f.x, f.y)));
  LaComb* p = f.comb(f.comb(f.hyp(ca), f.hyp(cb)), f.hyp(cc));
  EXPECT_EQ(f.itp(p), "(`<=_rat` 0 (`+_rat` (`*_rat` -1 x) (`*_rat` -1 y)))");
  EXPECT_EQ(f.itp(p, Interpolator::MODE_PARTIAL_SUMS),
            "(`and` (`and` `true` (`<=_rat` 0 (`*_rat` -1 x))) (`<=_rat` 0 (`*_rat` -1 y)))");
  // A multiplier over a child list of two pairs scales both: B is
  // 1 <= 2x + 2y, the proof 2*(x-part + y-part) + B; scaling only the
  // first pair would give -2x - y.
  int cc2 = f.constraint(f.tm.make_leq(f.num(1), f.tm.make_plus(f.times(2, f.x), f.times(2, f.y))));
  p = f.comb(f.comb(f.hyp(ca), f.hyp(cb)), f.hyp(cc2), 2, 0);
  EXPECT_EQ(f.itp(p), "(`<=_rat` 0 (`+_rat` (`*_rat` -2 x) (`*_rat` -2 y)))");
}

TEST(LaInterpolator, EqualityHalvesAndRightHandSides)
{
  Fixture f;
  f.cls.a = {f.x};
  f.cls.b = {f.x};
  Interpolator i(&f.tm, nullptr, &f.mapper, Interpolator::MODE_SUM, true);
  i.get_interpolant(&f.cls, f.hyp(-1));  // sets the classifier
  int ce = f.constraint(f.tm.make_equal(f.x, f.num(2)));
  EXPECT_EQ(i.eq_to_str(*i.get_as_rhs(ce, -1)), "-1*x + 2");
  EXPECT_EQ(i.eq_to_str(*i.get_as_rhs(ce, 1)), "1*x + -2");
  EXPECT_EQ(i.get_as_rhs(-1, 0), i.get_zero());
  // Only the epsilon entry: -1 gives false, +1 true.
  Equation e;
  e.add_var(QNumber(-1l), -1);
  EXPECT_EQ(i.build_leq_term(e, true), f.tm.make_false());
  Equation e2;
  e2.add_var(QNumber(1l), -1);
  EXPECT_EQ(i.build_leq_term(e2, true), f.tm.make_true());
  Interpolator::CoeffList l{{nullptr, i.get_as_rhs(ce, 1)}};
  EXPECT_EQ(i.coefflist_to_str(l), "{ <NULL>, 1*x + -2 }");
  QNumber half(1l, 2l);
  l.emplace_back(&half, i.get_as_rhs(ce, -1));
  EXPECT_EQ(i.coefflist_to_str(l), "{ <NULL>, 1*x + -2 }{ 1/2, -1*x + 2 }");
}

TEST(LaInterpolator, LinearExpressions)
{
  Fixture f;
  Interpolator i(&f.tm, nullptr, &f.mapper, Interpolator::MODE_SUM, true);
  int vx = f.base.variable(f.x, false), vy = f.base.variable(f.y, false);
  // lt: 3 = x + 2y.
  zolv::la::LinearTerm lt;
  lt.op_ = zolv::la::LinearTerm::EQ;
  lt.add_variable(vx, QNumber(1l));
  lt.add_variable(vy, QNumber(2l));
  lt.constant_ = QNumber(3l);
  const Term* sum = f.tm.make_plus(f.x, f.times(2, f.y));
  Equation l1, r1, l2, r2;
  EXPECT_TRUE(i.make_linear_exprs(f.num(3), sum, lt, l1, r1));
  EXPECT_FALSE(i.make_linear_exprs(sum, f.num(3), lt, l2, r2));
  // 2*(x + 1): the entry (x, 2) and the constant 2.
  Equation e;
  i.do_make_linear_expr(f.times(2, f.tm.make_plus(f.x, f.num(1))), e);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e.get_coeff(vx), QNumber(2l));
  ASSERT_NE(e.get_constant(), nullptr);
  EXPECT_EQ(*e.get_constant(), QNumber(2l));
  // A product of two unknowns gives nothing; a leaf the solver does not
  // know is an error naming it, never an entry under "no variable".
  Equation p;
  i.do_make_linear_expr(f.tm.make_times(f.z, f.var("w")), p);
  EXPECT_TRUE(p.empty());
  Equation q;
  EXPECT_EQ(error_of([&] { i.do_make_linear_expr(f.tm.make_plus(f.x, f.z), q); }),
            "unknown variable in a linear expression: z");
  // A fake variable is known.
  f.mapper.get_fake_variable(f.z);
  Equation r;
  i.do_make_linear_expr(f.tm.make_plus(f.x, f.z), r);
  EXPECT_EQ(r.get_coeff(-2), QNumber(1l));
}

TEST(LaInterpolator, MapperIds)
{
  Fixture f;
  TheoryLit l(f.tm.make_leq(f.x, f.y), false);
  EXPECT_EQ(f.mapper.new_fake_constraint(l), -2);
  EXPECT_EQ(f.mapper.new_fake_constraint(l), -3);
  EXPECT_EQ(f.mapper.to_lit(-2), l);
  EXPECT_EQ(f.mapper.to_lit(-3), l);
  EXPECT_EQ(f.mapper.to_constraint(l), -2);
  EXPECT_EQ(f.mapper.get_fake_variable(f.z), -2);
  EXPECT_EQ(f.mapper.get_fake_variable(f.z), -2);
  EXPECT_EQ(f.mapper.get_fake_variable(f.y), -3);
  EXPECT_EQ(f.mapper.to_variable(f.z, false), 0);
  EXPECT_EQ(f.mapper.to_variable(f.z, true), -2);
  EXPECT_EQ(f.mapper.to_lit(-1), zolv::tlit_Undef);
  EXPECT_EQ(f.mapper.to_term(-1), nullptr);
  EXPECT_EQ(f.mapper.get_epsilon_var(), -1);
  EXPECT_EQ(f.mapper.get_zero_constraint(), -1);
  EXPECT_EQ(error_of([&] { f.mapper.linear_term(-2); }), "unknown constraint in the ItpMapper");
  EXPECT_EQ(error_of([&] { f.mapper.linear_term(4242); }), "unknown constraint in the ItpMapper");
  // An interface equality known only by its id.
  auto* q = new zolv::TheoryEq(f.x, f.y);
  f.teqs[77] = q;
  TheoryLit eq = f.mapper.to_lit(77);
  EXPECT_EQ(eq.atom(), zolv::make_interface_equality(&f.tm, f.x, f.y));
  EXPECT_FALSE(eq.is_negated());
  EXPECT_EQ(f.mapper.linear_term(77).op_, zolv::la::LinearTerm::EQ);
  q->destroy();
}

// A node kind no rule handles.
class Alien : public zolv::la::LaProof {};

TEST(LaInterpolator, Errors)
{
  Fixture f;
  f.cls.a = {f.x};
  f.cls.b = {f.y};
  int mixed = f.constraint(f.tm.make_leq(f.x, f.y));
  int cb = f.constraint(f.tm.make_leq(f.num(1), f.y));
  LaComb* p = f.comb(f.hyp(mixed), f.hyp(cb));
  EXPECT_EQ(error_of([&] { f.itp(p); }), "AB-mixed term in LaHyp");
  p = f.comb(f.hyp(999), f.hyp(cb));
  EXPECT_EQ(error_of([&] { f.itp(p); }), "unknown constraint in LaHyp");
  auto* alien = new Alien();
  p = f.comb(alien, f.hyp(cb));
  EXPECT_EQ(error_of([&] { f.itp(p); }).rfind("Unrecognized proof rule: ", 0), 0u);
  zolv::la::release_proof(alien);
  auto* imp = new LaCombImp(mixed, 0, f.ref(f.hyp(cb)));
  EXPECT_EQ(error_of([&] { f.itp(imp); }), "AB-mixed term in LaCombImp");
  zolv::la::release_proof(imp);
  imp = new LaCombImp(4000, 0, f.ref(f.hyp(cb)));
  EXPECT_EQ(error_of([&] { f.itp(imp); }), "unkonwn constraint in LaCombImp");
  zolv::la::release_proof(imp);
  // A disequality below the root is refused rather than walked forever.
  auto* neq = new LaNeq();
  neq->constraint_ = cb;
  neq->proof1_ = f.ref(f.hyp(cb));
  neq->proof2_ = f.ref(f.hyp(cb));
  p = f.comb(neq, f.hyp(cb));
  EXPECT_EQ(error_of([&] { f.itp(p); }), "LaNeq below the root of a proof");
  zolv::la::release_proof(neq);
  // The interpolator stays usable after an error.
  f.cls.b.insert(f.x);
  int ca = f.a_atom(f.tm.make_leq(f.x, f.num(0)));
  p = f.comb(f.hyp(ca), f.hyp(f.b_atom(f.tm.make_leq(f.num(1), f.x))));
  EXPECT_EQ(f.itp(p), "(`<=_rat` 0 (`*_rat` -1 x))");
}

TEST(LaInterpolator, DisequalityRoot)
{
  Fixture f;
  f.cls.a = {f.x};
  f.cls.b = {f.x};
  // x != 0 split into x < 0 and x > 0, each refuted with x = 0.
  const Term* e = f.tm.make_equal(f.x, f.num(0));
  int cne = f.constraint(e, true);
  int ceq = f.constraint(e);
  auto build = [&] {
    auto* n = new LaNeq();
    n->constraint_ = cne;
    n->proof1_ = f.ref(f.comb(f.hyp(cne, -1), f.hyp(ceq, 1)));
    n->proof2_ = f.ref(f.comb(f.hyp(cne, 1), f.hyp(ceq, -1)));
    return n;
  };
  f.cls.status[e] = Status::B_LOCAL;
  LaNeq* n = build();
  EXPECT_EQ(f.itp(n), "(`and` `true` `true`)");
  zolv::la::release_proof(n);
  f.cls.status[e] = Status::A_LOCAL;
  n = build();
  EXPECT_EQ(f.itp(n), "(`or` `false` `false`)");
  zolv::la::release_proof(n);
}

TEST(LaInterpolator, IntegerRules)
{
  Fixture f;
  const Term* i = f.var("i", true);
  const Term* j = f.var("j", true);
  f.cls.a = {i, j};
  f.cls.b = {j};
  auto tight = [&](std::vector<int> src, std::vector<long> mult, long d) {
    auto* t = new zolv::laz::LaZTighteningProof();
    t->sources = std::move(src);
    for (long m : mult) t->multipliers.emplace_back(m);
    t->divisor = QNumber(d);
    t->fresh_var = 0;
    return t;
  };
  // All A: 2i <= 1 tightened by 2 gives i <= 0 (0 <= -i + floor(1/2)).
  int c2i = f.constraint(f.tm.make_leq(f.times(2, i), f.num(1)));
  auto* t = tight({c2i}, {}, 2);
  EXPECT_EQ(f.itp(t, Interpolator::MODE_SUM, false), "(`<=_int` 0 (`*_int` -1 i))");
  zolv::la::release_proof(t);
  // All B: true.
  int c2j = f.constraint(f.tm.make_leq(f.times(2, j), f.num(1)));
  t = tight({c2j}, {}, 2);
  EXPECT_EQ(f.itp(t, Interpolator::MODE_SUM, false), "`true`");
  zolv::la::release_proof(t);
  // Floor: the A part 2i + 2j <= 1 over g = 2 has integral coefficients:
  // no floor term, the constant floor(1/2) = 0.
  int cij = f.constraint(f.tm.make_leq(f.tm.make_plus(f.times(2, i), f.times(2, j)), f.num(1)));
  t = tight({cij}, {}, 2);
  EXPECT_EQ(f.itp(t), "(`<=_int` 0 (`+_int` (`*_int` -1 i) (`*_int` -1 j)))");
  zolv::la::release_proof(t);
  // A floor term only for a non-integral coefficient of a common
  // variable: A 2i + j <= 1 (i A-local, j common), B j + 2k <= 0 (k
  // B-local): the total 1 - 2i - 2j - 2k has g = 2, and j's A part -1/2
  // goes into the floor.
  const Term* k = f.var("k", true);
  f.cls.b = {j, k};
  int caj = f.a_atom(f.tm.make_leq(f.tm.make_plus(f.times(2, i), j), f.num(1)));
  int cbj = f.b_atom(f.tm.make_leq(f.tm.make_plus(j, f.times(2, k)), f.num(0)));
  t = tight({cbj, caj}, {1}, 0);
  std::string s = f.itp(t);
  EXPECT_NE(s.find("floor"), std::string::npos) << s;
  EXPECT_EQ(s.find(" k"), std::string::npos) << s;
  zolv::la::release_proof(t);
  // Without floor the same mixed sources get a tightening variable x for
  // the A part, bounded by r = |d floor(k / d) - k| for the total's
  // constant k: with 2i + j <= 2 (r = 0) x takes the one value 0 and no
  // congruence is emitted; with 2i + j <= 1 (r = 1) the value 0 brings a
  // congruence and 1 a disjunct without one; with divisor 0 no variable is
  // recorded and the A part is the bound; an A part without common variable
  // (2i <= 1) relates no term.
  auto no_floor = [&](const Term* a_atom, long d) {
    int ca = f.a_atom(a_atom);
    auto* tp = tight({cbj, ca}, {1}, d);
    tp->fresh_var = 900;
    std::string r = f.itp(tp, Interpolator::MODE_SUM, false);
    zolv::la::release_proof(tp);
    return r;
  };
  std::string bound0 = no_floor(f.tm.make_leq(f.tm.make_plus(f.times(2, i), j), f.num(2)), 2);
  std::string bound1 = no_floor(f.tm.make_leq(f.tm.make_plus(f.times(2, i), j), f.num(1)), 2);
  std::string undivided = no_floor(f.tm.make_leq(f.tm.make_plus(f.times(2, i), j), f.num(1)), 0);
  std::string no_common = no_floor(f.tm.make_leq(f.times(2, i), f.num(1)), 2);
  for (const std::string* r : {&bound0, &undivided, &no_common}) {
    EXPECT_EQ(r->find("mod"), std::string::npos) << *r;
    EXPECT_EQ(r->find("`or`"), std::string::npos) << *r;
  }
  EXPECT_NE(bound1.find("mod"), std::string::npos) << bound1;
  EXPECT_NE(bound1.find("`or`"), std::string::npos) << bound1;
  EXPECT_EQ(no_common.find("`=_int`"), std::string::npos) << no_common;
  EXPECT_EQ(bound0, "(`<=_int` 0 (`+_int` (`+_int` (`*_int` -2 i) (`*_int` -1 j)) 2))");
  f.cls.b = {j};
  // With floor on, a total without variables: no division by g = 0, the
  // constant bound decides (0 <= -1 is false).
  int cconst = f.constraint(f.tm.make_leq(f.tm.make_plus(i, f.times(-1, i)), f.num(-1)));
  t = tight({cconst}, {}, 0);
  EXPECT_EQ(f.itp(t), "(`<=_int` 0 -1)");
  zolv::la::release_proof(t);

  // Equality substitution: no constraint, no A constraint, only A.
  auto eqsub = [&](std::vector<int> c, std::vector<long> m) {
    std::vector<QNumber> q;
    for (long v : m) q.emplace_back(v);
    return new zolv::laz::LaZEqSubProof(c, q);
  };
  int eb = f.b_atom(f.tm.make_equal(f.times(2, j), f.num(1)));
  int ea = f.a_atom(f.tm.make_equal(f.times(2, i), f.num(1)));
  auto* es = eqsub({}, {});
  EXPECT_EQ(f.itp(es), "`true`");
  zolv::la::release_proof(es);
  es = eqsub({eb}, {1});
  EXPECT_EQ(f.itp(es), "`true`");
  zolv::la::release_proof(es);
  es = eqsub({ea}, {1});
  EXPECT_EQ(f.itp(es), "`false`");
  zolv::la::release_proof(es);

  // Two-literal branch-and-bound lemmas.
  TheoryLit la(f.tm.make_leq(i, f.num(0)), false), la2(f.tm.make_leq(f.num(1), i), false);
  TheoryLit lb(f.tm.make_leq(j, f.num(0)), false), lb2(f.tm.make_leq(f.num(1), j), false);
  // j common: its atoms count as B (as everywhere else; A first would
  // put a common literal on the side McMillan's labelling does not).
  auto* bb = new zolv::laz::LaZBBLemma(la, lb, zolv::tlit_Undef);
  EXPECT_EQ(f.itp(bb), f.tm.make_not(la.atom())->to_str());
  zolv::la::release_proof(bb);
  bb = new zolv::laz::LaZBBLemma(lb, lb2, zolv::tlit_Undef);
  EXPECT_EQ(f.itp(bb), "`true`");
  zolv::la::release_proof(bb);
  bb = new zolv::laz::LaZBBLemma(la, la2, zolv::tlit_Undef);
  EXPECT_EQ(f.itp(bb), "`false`");
  zolv::la::release_proof(bb);
}

TEST(LaInterpolator, Splits)
{
  Fixture f;
  f.cls.a = {f.x, f.z};
  f.cls.b = {f.y, f.z};
  zolv::itp::EqItpMap map(&f.tm);
  Interpolator i(&f.tm, nullptr, &f.mapper, Interpolator::MODE_SUM, true);
  f.cls.b.insert(f.x);
  int ca = f.a_atom(f.tm.make_leq(f.x, f.num(0)));
  int cb = f.b_atom(f.tm.make_leq(f.num(1), f.x));
  // A root that is no disequality yields its A part alone.
  LaComb* p = f.comb(f.hyp(ca), f.hyp(cb));
  auto [a, b] = i.split_mixed_proof(&f.cls, p, &map);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(i.get_interpolant(&f.cls, a)->to_str(), "(`<=_rat` 0 (`*_rat` -1 x))");
  zolv::la::release_proof(a);
  f.cls.b.erase(f.x);
  // An AB-mixed atom that is not an equality cannot be split.
  int mixed = f.constraint(f.tm.make_leq(f.x, f.y));
  auto* n = new LaNeq();
  n->constraint_ = mixed;
  n->proof1_ = f.ref(f.hyp(mixed));
  n->proof2_ = f.ref(f.hyp(mixed));
  EXPECT_EQ(error_of([&] { i.split_mixed_proof(&f.cls, n, &map); }), "Only AB-mixed equalities can be split");
  zolv::la::release_proof(n);
  // With both parts, an implied-bound node is refused.
  const Term* e = f.tm.make_equal(f.x, f.y);
  int ce = f.constraint(e, true);
  n = new LaNeq();
  n->constraint_ = ce;
  n->proof1_ = new LaCombImp(ca, 0, f.ref(f.hyp(ce, -1)));
  n->proof2_ = f.ref(f.hyp(ce, 1));
  EXPECT_EQ(error_of([&] { i.split_mixed_proof(&f.cls, n, &map); }), "can't split a LaCombImp");
  zolv::la::release_proof(n);
  // With both parts, the interpolator's own zero proof is refused rather
  // than split unchecked.
  n = new LaNeq();
  n->constraint_ = ce;
  n->proof1_ = f.ref(f.comb(f.hyp(ce, -1), i.get_zero_proof()));
  n->proof2_ = f.ref(f.hyp(ce, 1));
  EXPECT_EQ(error_of([&] { i.split_mixed_proof(&f.cls, n, &map); }).rfind("Unexpected proof rule to split: ", 0), 0u);
  zolv::la::release_proof(n);
  EXPECT_EQ(map.size(), 0u);
}

// The solver's own lemmas (an equality's split, a unit) met where proofs
// are split at mixed equalities: with no mixed atom each stands as it is
// and gets its usual interpolant (false when all of it is A's, true when
// B's); the split of a mixed equality has mixed inequalities, refused.
TEST(LaInterpolator, SplitLemmasInSplitProofs)
{
  Fixture f;
  const Term* xa = f.var("ixa", true);
  const Term* ya = f.var("iya", true);
  const Term* yb = f.var("iyb", true);
  const Term* s = f.var("is", true);
  f.cls.a = {xa, ya, s};
  f.cls.b = {yb, s};
  struct Row {
    const Term *u, *v;
    int expected;  // the interpolant true (1) or false (0), or refused (-1)
  };
  const Row rows[] = {
      {xa, ya, 0},
      {yb, s, 1},
      {s, f.tm.make_plus(s, f.num(1)), 1},
      {xa, yb, -1},
  };
  for (const Row& r : rows) {
    zolv::itp::EqItpMap map(&f.tm);
    Interpolator i(&f.tm, nullptr, &f.mapper, Interpolator::MODE_SUM, true);
    const Term* e = f.tm.make_equal(r.u, r.v);
    const Term* le1 = f.tm.make_leq(r.u, r.v);
    const Term* le2 = f.tm.make_leq(r.v, r.u);
    auto* lemma = new zolv::la::LaEqSplitLemma(e, le1, le2);
    const std::string what = e->to_str();
    zolv::proof::Proof* a = nullptr;
    zolv::proof::Proof* b = nullptr;
    const std::string err = error_of([&] { std::tie(a, b) = i.split_mixed_proof(&f.cls, lemma, &map); });
    if (r.expected < 0) {
      EXPECT_EQ(err.rfind("AB-mixed atom in a lemma of the arithmetic", 0), 0u) << what << ": " << err;
    } else {
      ASSERT_EQ(err, "no error") << what;
      EXPECT_EQ(a, lemma) << what;
      EXPECT_EQ(b, nullptr) << what;
      EXPECT_EQ(i.get_interpolant(&f.cls, a), r.expected ? f.tm.make_true() : f.tm.make_false()) << what;
      zolv::la::release_proof(a);
    }
    EXPECT_EQ(map.size(), 0u) << what;
    zolv::la::release_proof(lemma);
  }
  // A unit lemma likewise.
  zolv::itp::EqItpMap map(&f.tm);
  Interpolator i(&f.tm, nullptr, &f.mapper, Interpolator::MODE_SUM, true);
  auto* unit = new zolv::la::LaUnitLemma(TheoryLit(f.tm.make_leq(xa, xa), false));
  auto [a, b] = i.split_mixed_proof(&f.cls, unit, &map);
  EXPECT_EQ(a, unit);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(i.get_interpolant(&f.cls, a), f.tm.make_false());
  zolv::la::release_proof(a);
  zolv::la::release_proof(unit);
}

// A case split of the integer layer's own search, as deep as the search
// went, split for an ie-local part: the split tree has the same cases over
// the same constraints, its leaves the cases' A parts, and the same
// interpolant; a tree of 30000 levels is split in constant C stack. A
// mixed atom in the innermost case refuses the split, and the cases split
// before it are released.
TEST(LaInterpolator, CaseSplitTrees)
{
  struct Row {
    int depth;
    bool mixed;
  };
  for (Row row : {Row{1, false}, Row{2, false}, Row{5, false}, Row{30000, false}, Row{1, true}, Row{6, true}}) {
    const int depth = row.depth;
    Fixture f;
    const Term* i = f.var("i", true);
    f.cls.a = {i};
    f.cls.b = {i};
    int ca = f.a_atom(f.tm.make_leq(f.num(1), i));
    int cb = f.b_atom(f.tm.make_leq(i, f.num(0)));
    // The search's own ids, known to the tree alone: i <= 0 | i >= 1.
    const int bl = 1 << 20, br = bl + 1;
    zolv::la::LinearTerm le, ge;
    le.op_ = zolv::la::LinearTerm::LE;
    le.eq_.add_var(QNumber(1l), f.mapper.to_variable(i, false));
    le.constant_ = QNumber(0l);
    ge = le;
    ge.op_ = zolv::la::LinearTerm::GE;
    ge.constant_ = QNumber(1l);
    LaComb* left = f.comb(f.hyp(bl), f.hyp(ca));
    LaComb* right = f.comb(f.hyp(br), f.hyp(cb));
    LaComb* innermost = right;
    if (row.mixed) {
      f.cls.a.insert(f.x);
      f.cls.b.insert(f.y);
      innermost = f.comb(f.hyp(br), f.hyp(f.constraint(f.tm.make_leq(f.x, f.y))));
    }
    // The deeper case alternates between the sides.
    zolv::proof::Proof* root = nullptr;
    for (int k = 0; k < depth; ++k) {
      zolv::proof::Proof* l = root && k % 2 ? root : f.ref(left);
      zolv::proof::Proof* r = root && !(k % 2) ? root : f.ref(root ? right : innermost);
      root = new zolv::laz::LaZInternalBBProof(bl, le, l, br, ge, r);
    }
    f.hyps.push_back(root);
    zolv::itp::EqItpMap map(&f.tm);
    Interpolator itp(&f.tm, nullptr, &f.mapper, Interpolator::MODE_SUM, true);
    if (row.mixed) {
      EXPECT_EQ(error_of([&] { itp.split_mixed_proof(&f.cls, root, &map); }), "AB-mixed term not found in eq_itp map")
          << depth;
      continue;
    }
    auto [a, b] = itp.split_mixed_proof(&f.cls, root, &map);
    ASSERT_NE(a, nullptr) << depth;
    EXPECT_EQ(b, nullptr) << depth;
    int nodes = 0;
    bool same = true;
    std::vector<std::pair<zolv::proof::Proof*, zolv::proof::Proof*>> todo{{root, a}};
    while (!todo.empty() && same) {
      auto [o, s] = todo.back();
      todo.pop_back();
      auto* ob = dynamic_cast<zolv::laz::LaZInternalBBProof*>(o);
      auto* sb = dynamic_cast<zolv::laz::LaZInternalBBProof*>(s);
      if (!ob) {
        auto* sc = dynamic_cast<LaComb*>(s);
        same = !sb && sc && sc->proof1_ == static_cast<LaComb*>(o)->proof1_ &&
               sc->proof2_ == static_cast<LaComb*>(o)->proof2_;
        continue;
      }
      ++nodes;
      same = sb && sb != ob && sb->left_constraint == bl && sb->right_constraint == br;
      if (same) todo.push_back({ob->left_proof, sb->left_proof}), todo.push_back({ob->right_proof, sb->right_proof});
    }
    EXPECT_TRUE(same) << depth;
    EXPECT_EQ(nodes, depth);
    EXPECT_EQ(map.size(), 0u);
    Interpolator again(&f.tm, nullptr, &f.mapper, Interpolator::MODE_SUM, true);
    EXPECT_EQ(again.get_interpolant(&f.cls, a), again.get_interpolant(&f.cls, root)) << depth;
    zolv::la::release_proof(a);
  }
}

TEST(LaInterpolator, SelfCheckFiles)
{
  Fixture f;
  f.cls.a = {f.x};
  f.cls.b = {f.x};
  char dir[] = "/tmp/qorvy_laitp_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  int ca = f.constraint(f.tm.make_leq(f.x, f.num(0)));
  int cb = f.constraint(f.tm.make_leq(f.num(1), f.x));
  f.cls.status[f.tm.make_leq(f.x, f.num(0))] = Status::A_LOCAL;
  LaComb* p = f.comb(f.hyp(ca), f.hyp(cb));
  Interpolator i(&f.tm, nullptr, &f.mapper, Interpolator::MODE_SUM, true);
  const Term* t = i.get_interpolant(&f.cls, p);
  for (int k = 0; k < 3; ++k) i.debug_dump_interpolation_check(p, t);
  for (const char* name : {"la_a_imp_itp.003.smt", "la_b_and_itp.003.smt", "la_a.003.smt", "la_b.003.smt",
                           "la_itp.003.smt", "la_a.001.smt"}) {
    std::ifstream in(name);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(":formula"), std::string::npos) << name << ": " << text;
    std::remove(name);
  }
  for (int k = 1; k <= 3; ++k)
    for (const char* pat : {"la_a_imp_itp.%03d.smt", "la_b_and_itp.%03d.smt", "la_a.%03d.smt", "la_b.%03d.smt",
                            "la_itp.%03d.smt"}) {
      char name[64];
      std::snprintf(name, sizeof name, pat, k);
      std::remove(name);
    }
  ASSERT_EQ(chdir(cwd), 0);
  rmdir(dir);
}

TEST(LaInterpolator, ExportedTrees)
{
  Fixture f;
  f.cls.a = {f.x};
  f.cls.b = {f.x};
  int ce = f.constraint(f.tm.make_equal(f.x, f.num(0)));
  int cb = f.constraint(f.tm.make_leq(f.num(1), f.x));
  LaHyp* shared = f.hyp(ce, -1);
  LaComb* left = f.comb(shared, f.hyp(cb));
  LaComb* right = f.comb(shared, f.hyp(cb), 2, 3);
  LaComb* top = f.comb(left, right);
  auto* imp = new LaCombImp(cb, 1, f.ref(top));
  zolv::ProofManager pm;
  Interpolator i(&f.tm, nullptr, &f.mapper, Interpolator::MODE_SUM, true);
  zolv::ExternalProof* e = i.get_external_proof(&pm, imp);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->get_name(), "la-comb");
  ASSERT_EQ(e->get_arity(), 4u);
  // The implied constraint's negation with the negated direction first.
  zolv::ExternalProof* h = e->get_child(1);
  EXPECT_EQ(h->get_name(), "la-hyp-eq");
  EXPECT_EQ(h->get_child(0)->get_term(), f.tm.make_number(-1));
  zolv::ExternalProof* t = e->get_child(3);
  EXPECT_EQ(t->get_name(), "la-comb");
  zolv::ExternalProof* l = t->get_child(1);
  zolv::ExternalProof* r = t->get_child(3);
  // No coefficients: the numeral 1 twice.
  EXPECT_EQ(l->get_child(0)->get_term(), f.tm.make_number(1));
  EXPECT_EQ(l->get_child(2)->get_term(), f.tm.make_number(1));
  EXPECT_EQ(r->get_child(0)->get_term(), f.tm.make_number(2));
  // The shared hypothesis is one node under both.
  EXPECT_EQ(l->get_child(1), r->get_child(1));
  EXPECT_EQ(l->get_child(1)->get_name(), "la-hyp-eq");
  EXPECT_EQ(l->get_child(1)->get_child(0)->get_term(), f.tm.make_number(-1));
  EXPECT_EQ(l->get_child(3)->get_name(), "la-hyp");
  // A constraint without a literal exports nothing.
  LaComb* bad = f.comb(f.hyp(5555), f.hyp(cb));
  EXPECT_EQ(i.get_external_proof(&pm, bad), nullptr);
  zolv::la::release_proof(imp);
}

}  // namespace

namespace {

// The uninterpreted constants of a term.
std::set<const Term*> constants_of(TermManager& tm, const Term* t)
{
  std::set<const Term*> out;
  std::vector<const Term*> stack{t};
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    if (u->get_arity() == 0 && !tm.is_interpreted(u->get_symbol())) out.insert(u);
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
  }
  return out;
}

// x (A) = y (B) refuted by cases with the shared z: A fixes x = z, B fixes
// y = z. The case hypotheses sit below a weighted combination, so their
// weight is not the one their parent gives them. The middle term must be
// over z alone; when A bounds x by different shared terms in the two cases
// no middle term exists and the split is refused.
TEST(LaInterpolator, SplitMiddleTermOverCommonSymbols)
{
  for (bool fixed : {true, false}) {
    Fixture f;
    const Term* w = f.var("w");
    f.cls.a = {f.x, f.z, w};
    f.cls.b = {f.y, f.z, w};
    zolv::itp::EqItpMap map(&f.tm);
    Interpolator i(&f.tm, nullptr, &f.mapper, Interpolator::MODE_SUM, true);
    const Term* e = f.tm.make_equal(f.x, f.y);
    int ce = f.constraint(e, true);
    // Which side of x the first case's hypothesis bounds.
    bool x_down = i.eq_to_str(*i.get_as_rhs(ce, -1)).find("-1*x") != std::string::npos;
    const Term* hi = fixed ? f.z : w;  // the second case's shared bound
    auto le = [&](const Term* p, const Term* q) { return f.tm.make_leq(p, q); };
    // Case 1 needs x >= z, z >= y when its hypothesis reads y - x > 0.
    int a1 = f.a_atom(x_down ? le(f.z, f.x) : le(f.x, f.z));
    int b1 = f.b_atom(x_down ? le(f.y, f.z) : le(f.z, f.y));
    int a2 = f.a_atom(x_down ? le(f.x, hi) : le(hi, f.x));
    int b2 = f.b_atom(x_down ? le(hi, f.y) : le(f.y, hi));
    auto* n = new LaNeq();
    n->constraint_ = ce;
    n->proof1_ = f.ref(f.comb(f.comb(f.hyp(ce, -1), f.hyp(a1), 3, 3), f.hyp(b1), 2, 6));
    n->proof2_ = f.ref(f.comb(f.hyp(b2), f.comb(f.hyp(a2), f.hyp(ce, 1)), 1, 1));
    f.hyps.push_back(n);
    if (!fixed) {
      EXPECT_EQ(error_of([&] { i.split_mixed_proof(&f.cls, n, &map); }),
                "A does not fix the AB-mixed equality's A-side term");
      EXPECT_EQ(map.size(), 0u);
      continue;
    }
    auto [pa, pb] = i.split_mixed_proof(&f.cls, n, &map);
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    const zolv::itp::EqItpInfo* info = map.find(e);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->a_term, f.x);
    EXPECT_EQ(info->b_term, f.y);
    EXPECT_EQ(constants_of(f.tm, info->common_term), std::set<const Term*>{f.z}) << info->common_term->to_str();
    // Each part speaks of its side only: all-A gives false, all-B true.
    EXPECT_EQ(f.cls.classify_atom(f.tm.make_equal(f.x, info->common_term)), Status::A_LOCAL);
    EXPECT_EQ(f.cls.classify_atom(f.tm.make_equal(f.y, info->common_term)), Status::B_LOCAL);
    zolv::la::release_proof(pa);
    zolv::la::release_proof(pb);
  }
}

}  // namespace
