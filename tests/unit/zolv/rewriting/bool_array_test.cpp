// Boolean connectives, if-then-else, equalities and arrays.
#include <functional>

#include "simpl_fixture.h"
#include "zolv/rewriting/termsimpl.h"

namespace zolv_test {
namespace {

struct BoolArraySimpl : Simplifying {
  const Term* x = var("x", m.get_bool_type());
  const Term* y = var("y", m.get_bool_type());
  const Term* T = m.make_true();
  const Term* F = m.make_false();
  const DataType* I = m.get_int_type();
  const DataType* AII = m.get_array_type(I, I);
  const Term* b = var("b", AII);
  const Term* i = var("i", I);
  const Term* j = var("j", I);
  const Term* c = var("c", I);
};

// One table covers the rules that collapse a term to an argument, a truth value or a simpler term.
// The shared subterms are built before the table, because the lambdas capture them by reference
// and run later, in the loop at the end.
TEST_F(BoolArraySimpl, EdgeCases)
{
  const Term* nx = m.make_not(x);
  const Term* k0 = m.make_array_const(AII, num(0));
  const Term* k1 = m.make_array_const(AII, num(1));
  const Term* k7 = m.make_array_const(AII, num(7));
  // This array holds 1 at index 2 and 0 elsewhere, so it differs from k0 at one known index. The
  // rows below therefore expect the equality with k0 to fold to false, and the equality with
  // itself to fold to true.
  const Term* w12 = m.make_array_write(k0, num(2), num(1));
  struct Row {
    const char* what;
    // Both sides are held as functions, so a row's terms are built when the loop reaches it and
    // not while the table is filled.
    std::function<const Term*()> got;
    std::function<const Term*()> expected;
  };
  const Row rows[] = {
      {"and(x, not x)", [&] { return m.make_and(x, nx); }, [&] { return F; }},
      {"and(not x, x)", [&] { return m.make_and(nx, x); }, [&] { return F; }},
      {"or(x, not x)", [&] { return m.make_or(x, nx); }, [&] { return T; }},
      {"iff(x, not x)", [&] { return m.make_iff(x, nx); }, [&] { return F; }},
      {"and(x, x)", [&] { return m.make_and(x, x); }, [&] { return x; }},
      {"and(true, x)", [&] { return m.make_and(T, x); }, [&] { return x; }},
      {"and(x, false)", [&] { return m.make_and(x, F); }, [&] { return F; }},
      {"or(false, x)", [&] { return m.make_or(F, x); }, [&] { return x; }},
      {"or(x, true)", [&] { return m.make_or(x, T); }, [&] { return T; }},
      {"iff(x, x)", [&] { return m.make_iff(x, x); }, [&] { return T; }},
      {"iff(true, x)", [&] { return m.make_iff(T, x); }, [&] { return x; }},
      {"iff(false, x)", [&] { return m.make_iff(F, x); }, [&] { return nx; }},
      {"iff(false, not x)", [&] { return m.make_iff(F, nx); }, [&] { return x; }},
      {"iff(not x, false)", [&] { return m.make_iff(nx, F); }, [&] { return x; }},
      {"not(not x)", [&] { return m.make_not(nx); }, [&] { return x; }},
      {"not(true)", [&] { return m.make_not(T); }, [&] { return F; }},
      {"ite(c, i, i)", [&] { return m.make_term_ite(x, i, i); }, [&] { return i; }},
      {"ite(true, i, j)", [&] { return m.make_term_ite(T, i, j); }, [&] { return i; }},
      {"ite(false, i, j)", [&] { return m.make_term_ite(F, i, j); }, [&] { return j; }},
      {"bv 3 = bv 4", [&] { return m.make_equal(bv(3, 4), bv(4, 4)); }, [&] { return F; }},
      {"b = b", [&] { return m.make_equal(b, b); }, [&] { return T; }},
      {"const 0 = const 1", [&] { return m.make_equal(k0, k1); }, [&] { return F; }},
      {"write(const 0, 2, 1) = const 0", [&] { return m.make_equal(w12, k0); }, [&] { return F; }},
      {"write(const 0, 2, 1) = itself", [&] { return m.make_equal(w12, w12); }, [&] { return T; }},
      {"write(write(b, i, 1), i, 2)", [&] { return m.make_array_write(m.make_array_write(b, i, num(1)), i, num(2)); },
       [&] { return m.make_array_write(b, i, num(2)); }},
      {"write(write(b, i, 1), i, 1)", [&] { return m.make_array_write(m.make_array_write(b, i, num(1)), i, num(1)); },
       [&] { return m.make_array_write(b, i, num(1)); }},
      {"write(b, i, read(b, i))", [&] { return m.make_array_write(b, i, m.make_array_read(b, i)); },
       [&] { return b; }},
      {"write(const 7, i, 7)", [&] { return m.make_array_write(k7, i, num(7)); }, [&] { return k7; }},
      {"read(const 7, i)", [&] { return m.make_array_read(k7, i); }, [&] { return num(7); }},
  };
  // EXPECT_EQ on Term pointers compares addresses, so a row passes when both sides are one node; a
  // merely equivalent term would fail. The label is streamed because a pointer mismatch alone says
  // little about the row that broke.
  for (const Row& r : rows) EXPECT_EQ(r.got(), r.expected()) << r.what;
}

// Ordering the arguments of a commutative connective lets and(x, y) and and(y, x) share a node,
// which the pointer comparisons here observe.
TEST_F(BoolArraySimpl, CommutativeArgumentsAreOrderedOlderFirst)
{
  // y is younger than x; both orders give the one term with x first.
  for (auto make : {&TermManager::make_and, &TermManager::make_or, &TermManager::make_iff}) {
    // The loop variable is a pointer to a member function, so the call needs the (m.*make) form.
    // Listing the three makers in one braced list works because they have the same signature.
    const Term* a = (m.*make)(y, x);
    EXPECT_EQ(a, (m.*make)(x, y));
    EXPECT_EQ(a->get_child(0), x);
  }
  // Equality follows the same order on integers: j was created after i, so i is expected as child
  // 0 although j is passed first.
  const Term* e = m.make_equal(j, i);
  EXPECT_EQ(e, m.make_equal(i, j));
  EXPECT_EQ(e->get_child(0), i);
}

// The literal is passed first and must still come out as child 1, with the variable as child 0.
// Code that looks for a constant side can then look at one position.
TEST_F(BoolArraySimpl, AConstantGoesSecondInAnEquality)
{
  const DataType* B4 = m.get_bv_type(4);
  const Term* v = var("v", B4);
  const Term* e = m.make_equal(bv(5, 4), v);
  EXPECT_EQ(e->get_child(0), v);
  EXPECT_EQ(e->get_child(1), bv(5, 4));
}

// An array value here is a constant array under writes at literal indices with literal values.
// Equality between two such values can be decided by comparing what they hold at the written
// indices and, where it still shows, the default.
TEST_F(BoolArraySimpl, ArrayValuesCompareByContents)
{
  const Term* k0 = m.make_array_const(AII, num(0));
  auto write = [&](const Term* a, long idx, long v) { return m.make_array_write(a, num(idx), num(v)); };
  const Term* ab = write(write(k0, 1, 5), 2, 6);
  const Term* ba = write(write(k0, 2, 6), 1, 5);
  // The two write chains stay different nodes, as the manager does not sort the writes, so the
  // next line shows that the equality is decided by contents and not by pointer. Both hold 5 at 1,
  // 6 at 2 and 0 elsewhere.
  EXPECT_NE(ab, ba);
  EXPECT_EQ(m.make_equal(ab, ba), m.make_true());
  // Only the outermost write of an index counts.
  const Term* twice = write(write(write(k0, 2, 9), 1, 5), 2, 6);
  EXPECT_EQ(m.make_equal(twice, ab), m.make_true());
  // Writing the default value changes nothing: index 1 holds 0 before and after.
  EXPECT_EQ(m.make_equal(write(k0, 1, 0), k0), m.make_true());
  // Index 2 settles this one: the left side still has the default 0 there, while ab has 6.
  EXPECT_EQ(m.make_equal(write(k0, 1, 5), ab), m.make_false());
  // Over a finite index type the writes may hide the default.
  const DataType* AB1 = m.get_array_type(m.get_bv_type(1), I);
  const Term* z0 = m.make_array_const(AB1, num(0));
  const Term* z1 = m.make_array_const(AB1, num(1));
  // A one-bit index type has just the indices 0 and 1. This array holds 1 at index 0 and still 0
  // at index 1, so it differs from z1. Writing 1 at index 1 too leaves no index where the default
  // 0 shows, which makes it equal to z1; writing 2 there makes it differ again.
  const Term* one_written = m.make_array_write(z0, bv(0, 1), num(1));
  EXPECT_EQ(m.make_equal(one_written, z1), m.make_false());
  EXPECT_EQ(m.make_equal(m.make_array_write(one_written, bv(1, 1), num(1)), z1), m.make_true());
  EXPECT_EQ(m.make_equal(m.make_array_write(one_written, bv(1, 1), num(2)), z1), m.make_false());
  // At-sign model values of an uninterpreted type decide nothing.
  const DataType* U = m.get_simple_type("U", false);
  const DataType* AIU = m.get_array_type(I, U);
  const Term* u1 = var("@u1", U);
  const Term* u2 = var("@u2", U);
  const Term* ku1 = m.make_array_const(AIU, u1);
  // The write puts u2 over the default u1. The equality would be false if the two names were known
  // to stand for different elements, so the test asks that an EQ term remains and not a truth
  // value.
  const Term* wu = m.make_array_write(ku1, num(1), u2);
  const Term* e = m.make_equal(wu, ku1);
  EXPECT_EQ(m.get_tag(e->symbol), SymbolTag::EQ);
}

// Here the arrays rest on a variable or a symbolic write instead of a constant array, so the
// contents below the literal writes are unknown. Two chains can be compared if they reach the same
// base; the verdict then depends on the values at the literal indices.
TEST_F(BoolArraySimpl, WritesAtLiteralIndicesOverOneArrayCompareByContents)
{
  const Term* v = var("v", I);
  const Term* w = var("w", I);
  auto write = [&](const Term* a, const Term* idx, const Term* val) { return m.make_array_write(a, idx, val); };
  const Term* bi = write(b, i, v);  // the walk stops at a symbolic index
  const Term* c2 = var("c2", AII);
  const DataType* R = m.get_real_type();
  const DataType* ARI = m.get_array_type(R, I);
  const Term* br = var("br", ARI);
  // SAME expects the true term, APART the false term, and OPEN an equality that is still there,
  // because some assignment makes it true and another makes it false or because the comparison
  // does not reach that far.
  enum Verdict { SAME, APART, OPEN };
  struct Case {
    const char* what;
    std::function<const Term*()> lhs, rhs;
    Verdict verdict;
  };
  // For APART, index 1 holds 3 on one side and 4 on the other, which is enough whatever v is. For
  // OPEN, index 1 holds v against w, which may be equal, or v against the unknown content of b. A
  // symbolic write at j on top hides the literal writes, so even two chains with equal contents
  // stay undecided.
  const std::vector<Case> cases = {
      {"two orders over b", [&] { return write(write(b, num(1), v), num(2), w); },
       [&] { return write(write(b, num(2), w), num(1), v); }, SAME},
      {"two orders over a symbolic write", [&] { return write(write(write(bi, num(0), v), num(1), w), num(2), v); },
       [&] { return write(write(write(bi, num(2), v), num(0), v), num(1), w); }, SAME},
      {"an overwritten inner write", [&] { return write(write(write(b, num(1), w), num(2), w), num(1), v); },
       [&] { return write(write(b, num(1), v), num(2), w); }, SAME},
      {"literal values apart at one index", [&] { return write(write(b, num(1), num(3)), num(2), v); },
       [&] { return write(write(b, num(2), v), num(1), num(4)); }, APART},
      {"values not known apart", [&] { return write(write(b, num(1), v), num(2), w); },
       [&] { return write(write(b, num(2), w), num(1), w); }, OPEN},
      {"an index written on one side only", [&] { return write(write(b, num(1), v), num(2), w); },
       [&] { return write(b, num(2), w); }, OPEN},
      {"other arrays below", [&] { return write(write(b, num(1), v), num(2), w); },
       [&] { return write(write(c2, num(2), w), num(1), v); }, OPEN},
      {"a symbolic index above the literal ones", [&] { return write(write(write(b, num(1), v), num(2), w), j, v); },
       [&] { return write(write(write(b, num(2), w), num(1), v), j, v); }, OPEN},
      {"real literal indices", [&] { return write(write(br, num(1, 2), v), num(3), w); },
       [&] { return write(write(br, num(3), w), num(1, 2), v); }, SAME},
  };
  for (const Case& k : cases) {
    const Term* e = m.make_equal(k.lhs(), k.rhs());
    if (k.verdict == SAME)
      EXPECT_EQ(e, T) << k.what;
    else if (k.verdict == APART)
      EXPECT_EQ(e, F) << k.what;
    else
      EXPECT_EQ(m.get_tag(e->symbol), SymbolTag::EQ) << k.what;
  }
}

// The two flags are the results expected from is_value with its last argument false and true. They
// differ in one row, the variable of an uninterpreted type whose name starts with an at-sign; w
// has the same type without that mark and is no value either way. An array is a value if its base,
// indices and values are: the write at 1 passes, the write at the variable i does not.
TEST_F(BoolArraySimpl, IsValueByType)
{
  const DataType* U = m.get_simple_type("U", false);
  const Term* k0 = m.make_array_const(AII, num(0));
  struct Row {
    const Term* t;
    bool plain, named;
  };
  const Row rows[] = {
      {T, true, true},
      {x, false, false},
      {num(3, 2), true, true},
      {bv(3, 4), true, true},
      {m.make_fprounding_zero(), true, true},
      {var("rm", m.get_fprounding_type()), false, false},
      {m.make_array_write(k0, num(1), num(2)), true, true},
      {m.make_array_write(k0, i, num(2)), false, false},
      {b, false, false},
      {var("@v", U), false, true},
      {var("w", U), false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(termsimpl::is_value(&m, r.t, false), r.plain) << r.t->to_str();
    EXPECT_EQ(termsimpl::is_value(&m, r.t, true), r.named) << r.t->to_str();
  }
}

}  // namespace
}  // namespace zolv_test
