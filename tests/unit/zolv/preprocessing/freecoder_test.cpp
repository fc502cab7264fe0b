// The free coder: its edge cases over sessions and backtrack points, and the
// freeness table, each row a term over inputs that occur only there (x, z,
// a, v, c) or also elsewhere (y, i, u, d), asserted in a session of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zolv/preprocessing/freecoder.h"
#include "zolv/preprocessing/rewritestack.h"
#include "zolv/terms/termmanager.h"

namespace {

using zolv::FreeCoder;
using zolv::Term;
using zolv::TermManager;

struct FreeFixture : ::testing::Test {
  TermManager m;
  zolv::RewriteStack stack;
  FreeCoder coder{&m, &stack};
  const zolv::DataType* B8 = m.get_bv_type(8);

  const Term* var(const std::string& name, const zolv::DataType* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term* n8(int v) { return m.make_bv_number(v, 8); }
  // One assertion: the rewritten formula and the restored constraints.
  std::pair<const Term*, const Term*> session(const Term* f)
  {
    coder.open_session();
    const Term* r = coder(f);
    const Term* c = nullptr;
    coder.close_session(c);
    return {r, c};
  }
  bool is_proxy_name(const Term* t, const Term* of)
  {
    return t->get_arity() == 0 && std::string(t->get_symbol()->name) == ".free_" + std::to_string(of->get_id()) + "_";
  }
  std::vector<zolv::RewriteStep*> steps()
  {
    std::vector<zolv::RewriteStep*> out;
    for (zolv::RewriteStep* s : stack) out.push_back(s);
    return out;
  }
};

TEST_F(FreeFixture, AComparisonOverAFreshInputBecomesItsProxy)
{
  const Term* x = var("x", B8);
  const Term* lt = m.make_bv_ult(x, n8(5));
  auto [r, c] = session(lt);
  EXPECT_TRUE(is_proxy_name(r, lt)) << r->to_str();
  EXPECT_EQ(r->get_symbol()->get_output_type(), m.get_bool_type());
  EXPECT_EQ(c, m.make_true());
  ASSERT_EQ(steps().size(), 1u);
  EXPECT_TRUE(steps()[0]->is_adhoc());
  EXPECT_EQ(steps()[0]->dst(), lt);
}

TEST_F(FreeFixture, NestedSumsAreDeclaredInnerFirst)
{
  const Term *x = var("x", B8), *y = var("y", B8), *z = var("z", B8);
  const Term* inner = m.make_bv_add(x, y);
  const Term* outer = m.make_bv_add(inner, z);
  const Term* eq = m.make_equal(outer, n8(7));
  // y and z occur twice, x once.
  const Term* f = m.make_and(eq, m.make_and(m.make_bv_ult(y, z), m.make_bv_ult(z, y)));
  auto [r, c] = session(f);
  std::vector<zolv::RewriteStep*> s = steps();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_TRUE(is_proxy_name(s[0]->src(), inner));
  EXPECT_TRUE(is_proxy_name(s[1]->src(), outer));
  EXPECT_TRUE(is_proxy_name(s[2]->src(), eq));
  EXPECT_EQ(s[1]->dst()->get_child(0), s[0]->src());
  EXPECT_EQ(r->get_child(0), s[2]->src());
  EXPECT_EQ(c, m.make_true());
}

TEST_F(FreeFixture, SessionsRememberInputsProxiesAndRestoreDefinitions)
{
  const Term *x = var("x", B8), *y = var("y", B8), *q = var("q", m.get_bool_type());
  const Term* lt = m.make_bv_ult(x, n8(5));
  const Term* p = session(lt).first;
  // Seen again, the term is its proxy and nothing is restored.
  auto [r2, c2] = session(m.make_or(lt, q));
  EXPECT_EQ(r2, m.make_or(p, q));
  EXPECT_EQ(c2, m.make_true());
  // An input seen in an earlier assertion is never free again.
  const Term* ylt = m.make_bv_ult(y, n8(3));
  const Term* w = var("w", B8);
  session(m.make_and(m.make_bv_ult(y, w), m.make_bv_ult(w, y)));
  EXPECT_EQ(session(ylt).first, ylt);
  // x comes back: its term's definition is restored and the step is off.
  zolv::RewriteStep* step = steps()[0];
  EXPECT_TRUE(step->is_active());
  auto [r4, c4] = session(m.make_equal(x, n8(9)));
  (void)r4;
  EXPECT_EQ(c4, m.make_iff(lt, p));
  EXPECT_FALSE(step->is_active());
}

TEST_F(FreeFixture, APopForgetsWhatWasReplacedAfterItsPush)
{
  const Term* x = var("x", B8);
  const Term* lt = m.make_bv_ult(x, n8(5));
  coder.push_backtrack_point();
  stack.push_backtrack_point();
  EXPECT_NE(session(lt).first, lt);
  EXPECT_TRUE(coder.is_replaceable(lt));
  coder.pop_backtrack_point();
  stack.pop_backtrack_point();
  EXPECT_FALSE(coder.is_replaceable(lt));
  EXPECT_TRUE(coder.is_replaceable(x));
  // x twice: nothing is free, and nothing is restored either.
  const Term* f = m.make_and(lt, m.make_bv_ult(n8(1), x));
  auto [r, c] = session(f);
  EXPECT_EQ(r, f);
  EXPECT_EQ(c, m.make_true());
}

// A constant asserted alone occurs, though it has no parent: asserting its
// negation later must not free it.
TEST_F(FreeFixture, AConstantAssertedAloneIsSeen)
{
  const Term* b = var("b", m.get_bool_type());
  session(b);
  const Term* nb = m.make_not(b);
  EXPECT_EQ(session(nb).first, nb);
}

TEST_F(FreeFixture, FreenessTable)
{
  const zolv::DataType* B1 = m.get_bv_type(1);
  const zolv::DataType* A = m.get_array_type(B1, B8);
  struct Row {
    const char* name;
    bool free;
  };
  int k = 0;
  // Fresh names per row: an input is free only in its first session.
  auto in = [&](const char* n, const zolv::DataType* t) { return var(std::string(n) + std::to_string(k), t); };
  auto check = [&](const char* name, bool want, auto make) {
    ++k;
    const Term *x = in("x", B8), *z = in("z", B8), *y = in("y", B8), *w = in("w", B8);
    const Term *c = in("c", m.get_bool_type()), *d = in("d", m.get_bool_type());
    const Term *a = in("a", A), *i = in("i", B1), *v = in("v", B8), *u = in("u", B8);
    const Term* t = make(x, y, z, c, d, a, i, v, u);
    // y, d, i and u occur once more, each under two parents.
    const Term* ctx = m.make_and(m.make_and(m.make_bv_ult(y, w), m.make_bv_ult(w, y)),
                                 m.make_and(m.make_iff(d, m.make_bv_ult(u, w)), m.make_equal(i, m.make_bv_number(0, 1))));
    ctx = m.make_and(ctx, m.make_and(m.make_bv_ult(u, w), m.make_or(d, m.make_equal(i, m.make_bv_number(1, 1)))));
    const zolv::DataType* type = t->get_symbol()->get_output_type();
    const Term* root = type == m.get_bool_type() ? t : m.make_equal(t, in("r", type));
    session(m.make_and(root, ctx));
    EXPECT_EQ(coder.is_replaceable(t), want) << name;
  };
  using T = const Term*;
  check("(bvadd x x)", false, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_add(x, x); });
  check("(bvadd x y)", true, [&](T x, T y, T, T, T, T, T, T, T) { return m.make_bv_add(x, y); });
  check("(bvmul x 3)", true, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_mul(x, n8(3)); });
  check("(bvmul x 2)", false, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_mul(x, n8(2)); });
  check("(bvmul x z)", true, [&](T x, T, T z, T, T, T, T, T, T) { return m.make_bv_mul(x, z); });
  check("(bvurem x z)", false, [&](T x, T, T z, T, T, T, T, T, T) { return m.make_bv_urem(x, z); });
  check("(bvult x y)", false, [&](T x, T y, T, T, T, T, T, T, T) { return m.make_bv_ult(x, y); });
  check("(bvult x 5)", true, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_ult(x, n8(5)); });
  check("(bvult 5 x)", true, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_ult(n8(5), x); });
  check("(bvult x z)", true, [&](T x, T, T z, T, T, T, T, T, T) { return m.make_bv_ult(x, z); });
  check("(= x y)", true, [&](T x, T y, T, T, T, T, T, T, T) { return m.make_equal(x, y); });
  check("(= x x)", false, [&](T x, T, T, T, T, T, T, T, T) { return m.make_equal(x, x); });
  check("(bvult x x)", false, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_ult(x, x); });
  check("(ite c x y)", true, [&](T x, T y, T, T c, T, T, T, T, T) { return m.make_term_ite(c, x, y); });
  check("(ite d x y)", false, [&](T x, T y, T, T, T d, T, T, T, T) { return m.make_term_ite(d, x, y); });
  check("(select a i)", true, [&](T, T, T, T, T, T a, T i, T, T) { return m.make_array_read(a, i); });
  check("(store a i v)", true, [&](T, T, T, T, T, T a, T i, T v, T) { return m.make_array_write(a, i, v); });
  // Over a 1-bit index a write to a free array at a free index cannot be
  // every array: the stored value must be free.
  check("(store a z1 u)", false, [&](T, T, T, T, T, T a, T, T, T u) {
    return m.make_array_write(a, var("j" + std::to_string(k), m.get_bv_type(1)), u);
  });
  // Comparisons with one value only, and their neighbours.
  check("(bvult x 0)", false, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_ult(x, n8(0)); });
  check("(bvult x 1)", true, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_ult(x, n8(1)); });
  check("(bvult 255 x)", false, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_ult(n8(255), x); });
  check("(bvult 254 x)", true, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_ult(n8(254), x); });
  check("(bvslt x 128)", false, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_slt(x, n8(128)); });
  check("(bvslt x 129)", true, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_slt(x, n8(129)); });
  check("(bvslt 127 x)", false, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_slt(n8(127), x); });
  check("(bvslt 126 x)", true, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_slt(n8(126), x); });
  check("(bvule 0 x)", false, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_ule(n8(0), x); });
  check("(bvule 1 x)", true, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_ule(n8(1), x); });
  check("(bvule x 255)", false, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_ule(x, n8(255)); });
  check("(bvule x 254)", true, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_ule(x, n8(254)); });
  check("(bvsle 128 x)", false, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_sle(n8(128), x); });
  check("(bvsle 129 x)", true, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_sle(n8(129), x); });
  check("(bvsle x 127)", false, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_sle(x, n8(127)); });
  check("(bvsle x 126)", true, [&](T x, T, T, T, T, T, T, T, T) { return m.make_bv_sle(x, n8(126)); });
  // Equalities that are not over bit-vectors are never free.
  check("(= i0 i1) over integers", false, [&](T, T, T, T, T, T, T, T, T) {
    return m.make_equal(var("n" + std::to_string(k), m.get_int_type()), var("o" + std::to_string(k), m.get_int_type()));
  });
}

}  // namespace
