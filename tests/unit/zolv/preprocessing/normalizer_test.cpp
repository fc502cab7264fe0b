// The preprocessing rules of the normaliser: a table of formulas in and
// out, and random formulas of the shapes the rules match; z3 proves every
// output equivalent to its input (skipped when z3 is absent).
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/terms/peer_run.h"
#include "zolv/preprocessing/normalizer.h"
#include "zolv/preprocessing/rewritestack.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/rewriting/termnormalizer.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"

namespace {

using zolv::Term;
using zolv::TermManager;

// Tests send formulas through run(), which records each input with its result, and finish with
// prove_all(), which checks the recorded pairs in one z3 run; a formula that bypasses run() is not
// proved. simp, stack and norm work on the one manager m, so m is declared first and outlives
// them.
struct NormFixture : ::testing::Test {
  TermManager m;
  zolv::StdTermSimplifier simp{&m};
  zolv::RewriteStack stack;
  zolv::TermNormalizer norm{&m};
  const zolv::DataType* B2 = m.get_bv_type(2);
  const zolv::DataType* B4 = m.get_bv_type(4);
  const zolv::DataType* A = m.get_array_type(B4, B4);
  // Pairs (in, out) for z3.
  std::vector<std::pair<const Term*, const Term*>> proved;

  NormFixture()
  {
    m.set_simplifier(&simp);
    m.enable_simplifications(true);
    // With both groups switched on and the stack passed in, a rewrite done by norm can be
    // inspected as a step on that stack.
    zolv::register_preprocessing_normalizations(&norm, true, true, &stack);
  }
  // simp is declared after m and therefore destroyed before it. Detaching it here, ahead of the
  // member destructors, keeps m from holding a pointer to a dead simplifier.
  ~NormFixture() override { m.set_simplifier(nullptr); }
  const Term* var(const std::string& n, const zolv::DataType* t) { return m.make_constant(m.make_symbol(n, t)); }
  const Term* n4(int v) { return m.make_bv_number(v, 4); }
  // Built as written, without the simplifier.
  template <class F>
  const Term* raw(F make)
  {
    // The switch belongs to the shared manager and is turned back on unconditionally. A raw()
    // called inside make would therefore re-enable simplification for the rest of the outer make;
    // AND and NOT in the table avoid this because their arguments are built before the call.
    m.enable_simplifications(false);
    const Term* t = make();
    m.enable_simplifications(true);
    return t;
  }
  const Term* run(const Term* f)
  {
    const Term* r = norm(f);
    // Unchanged formulas are recorded too, so there is one pair per call.
    proved.emplace_back(f, r);
    return r;
  }
  void prove_all()
  {
    std::string z3 = zolv_test::find_program("z3");
    // The skip returns from this function only. It comes last in the tests that use it, after
    // their own expectations have run.
    if (z3.empty()) GTEST_SKIP() << "z3 not installed";
    std::string script;
    for (auto& [a, b] : proved) {
      // The query asks for an assignment on which the two sides differ, so "unsat" means they are
      // equivalent.
      const Term* differ = a->get_symbol()->get_output_type() == m.get_bool_type() ? m.make_not(m.make_iff(a, b))
                                                                                   : m.make_not(m.make_equal(a, b));
      std::ostringstream out;
      zolv::SmtLib2TermPrinterNoDefines(&m, nullptr, "QF_ABV", "").print_formula(out, differ);
      std::istringstream in(out.str());
      // Each pair gets its own scope and one check-sat, so names can be declared again for the
      // next pair and answer i belongs to pair i. Lines starting with "(set-" are dropped because
      // the pieces are joined into one script, where set-logic may not come again after
      // declarations.
      script += "(push 1)\n";
      for (std::string l; std::getline(in, l);)
        if (l.rfind("(set-", 0) != 0) script += l + "\n";
      script += "(check-sat)\n(pop 1)\n";
    }
    std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
    // A missing or extra line, such as an error message, would shift the answers against their
    // pairs or index past the end, so the count is a hard stop.
    ASSERT_EQ(lines.size(), proved.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i], "unsat") << proved[i].first->to_str() << " ===> " << proved[i].second->to_str();
  }
};

// Results are compared by pointer, which relies on the manager returning the same object when the
// same term is built twice.
TEST_F(NormFixture, TableOfRules)
{
  const Term *a = var("a", A), *b = var("b", A), *x = var("x", B4), *y = var("y", B4), *k = var("k", B4),
             *j = var("j", B4), *v = var("v", B4), *w = var("w", B4);
  const Term *p = var("p", m.get_bool_type()), *q = var("q", m.get_bool_type()), *c = var("c", m.get_bool_type());
  const Term* read = m.make_array_read(m.make_array_write(m.make_array_write(a, n4(1), x), n4(2), y), n4(1));
  std::size_t before = stack.size();
  // Index 1 differs from 2, so the outer write is passed over, and the inner write at 1 supplies
  // x.
  EXPECT_EQ(run(read), x);
  ASSERT_EQ(stack.size(), before + 1);
  // The first element is the new step only because the stack was empty until now, so this has to
  // stay the first run() of the test.
  zolv::RewriteStep* step = *stack.begin();
  EXPECT_EQ(step->src(), read);
  EXPECT_EQ(step->dst(), x);
  EXPECT_FALSE(step->is_adhoc());
  const Term* at_k = m.make_array_read(m.make_array_write(m.make_array_write(a, n4(1), x), n4(2), y), k);
  // A variable index decides neither write, so both become tests, outermost first: y if k is 2,
  // else x if k is 1, else the read of a itself.
  EXPECT_EQ(run(at_k), m.make_term_ite(m.make_equal(k, n4(2)), y,
                                      m.make_term_ite(m.make_equal(k, n4(1)), x, m.make_array_read(a, k))));
  // Here the write index is the variable and the read index the number; this shape is expected to
  // stay as it is.
  const Term* undecided = m.make_array_read(m.make_array_write(a, j, x), n4(1));
  EXPECT_EQ(run(undecided), undecided);
  EXPECT_EQ(run(m.make_equal(m.make_array_write(a, k, v), m.make_array_write(a, k, w))), m.make_equal(v, w));
  const zolv::Symbol* store_sym = m.make_array_write_symbol(B4, B4);
  // Both writes go to index 1, so the outer value y hides x and the inner write has to disappear.
  const Term* hidden = m.do_make_term(
      m.make_equality_symbol(A), {m.do_make_term(store_sym, {m.do_make_term(store_sym, {a, n4(1), x}), n4(1), y}), b});
  EXPECT_EQ(run(hidden), m.make_equal(m.make_array_write(a, n4(1), y), b));
  auto AND = [&](const Term* l, const Term* r) { return raw([&] { return m.make_and(l, r); }); };
  auto NOT = [&](const Term* l) { return raw([&] { return m.make_not(l); }); };
  EXPECT_EQ(run(AND(p, AND(q, NOT(p)))), m.make_false());
  EXPECT_EQ(run(AND(NOT(AND(p, q)), AND(p, q))), m.make_false());
  // These are the same conjuncts as in the previous check, in the other order. The rule is called
  // directly, so its own result is seen, and it reports no match; nor does it for p with its
  // double negation.
  const Term* kept = AND(AND(p, q), NOT(AND(p, q)));
  zolv::GlobalRewriteRule_contradiction_and rule;
  const Term* out = nullptr;
  EXPECT_FALSE(rule(&m, kept, &out));
  EXPECT_FALSE(rule(&m, AND(p, NOT(NOT(p))), &out));
  // The addition moves into both branches and folds: 3+1 is 4 and 3+2 is 5. With x in place of the
  // 3 nothing would fold, and the term below stays unchanged.
  EXPECT_EQ(run(m.make_bv_add(m.make_bv_number(3, 4), m.make_term_ite(c, n4(1), n4(2)))), m.make_term_ite(c, n4(4), n4(5)));
  const Term* lifted = m.make_bv_add(x, m.make_term_ite(c, n4(1), n4(2)));
  EXPECT_EQ(run(lifted), lifted);
  const Term *x2 = var("x2", B2), *y2 = var("y2", B2);
  // 10 is 1010 in binary, so the high half x2 and the low half y2 must each be 10, which is 2.
  EXPECT_EQ(run(m.make_equal(m.make_bv_concat(x2, y2), m.make_bv_number(10, 4))),
            m.make_and(m.make_equal(x2, m.make_bv_number(2, 2)), m.make_equal(y2, m.make_bv_number(2, 2))));
  prove_all();
}

// Bit 2 registers only the bit-vector rules, bit 4 only the array rules;
// the contradiction rule comes with either.
TEST_F(NormFixture, TheBitsRegisterTheirGroups)
{
  const Term *a = var("a", A), *x = var("x", B4), *c = var("c", m.get_bool_type());
  const Term* read = m.make_array_read(m.make_array_write(a, n4(1), x), n4(1));
  const Term* sum = m.make_bv_add(n4(3), m.make_term_ite(c, n4(1), n4(2)));
  // Built raw so that the contradiction is still there for the rule to find.
  const Term* contra = raw([&] { return m.make_and(c, m.make_not(c)); });
  for (int bits : {2, 4}) {
    // A new normaliser per pass keeps the groups apart. Comparing two booleans checks both
    // directions: with bits 2 the sum must fold and the read must not, with bits 4 the reverse.
    zolv::TermNormalizer n(&m);
    zolv::register_preprocessing_normalizations(&n, bits & 2, bits & 4, nullptr);
    EXPECT_EQ(n(read) == x, bits == 4) << bits;
    EXPECT_EQ(n(sum) == m.make_term_ite(c, n4(4), n4(5)), bits == 2) << bits;
    EXPECT_EQ(n(contra), m.make_false()) << bits;
  }
}

// Random terms of the shapes the rules match, every row's operator among
// them; each result is proved equivalent by z3.
TEST_F(NormFixture, RandomShapesAreEquivalent)
{
  // The fixed seed lets a failure be repeated with the same build. Another compiler may evaluate
  // call arguments in a different order and so draw other terms.
  std::mt19937 rng(7);
  auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  std::vector<const Term*> xs{var("r0", B4), var("r1", B4), var("r2", B4)};
  std::vector<const Term*> cs{var("s0", m.get_bool_type()), var("s1", m.get_bool_type())};
  const Term* arr = var("ra", A);
  // All sixteen 4-bit values can be drawn, including zero divisors and shift amounts of 4 or more.
  auto num = [&] { return n4(static_cast<int>(below(16))); };
  auto nite = [&] { return m.do_make_term(m.make_term_ite_symbol(B4), {cs[below(2)], num(), num()}); };
  auto x = [&] { return xs[below(3)]; };
  // left_ops take the number first, right_ops take it second. Division and remainder are not
  // commutative and stand in both lists.
  std::vector<const zolv::Symbol*> left_ops{m.make_bv_add_symbol(4), m.make_bv_mul_symbol(4), m.make_bv_udiv_symbol(4),
                                            m.make_bv_sdiv_symbol(4), m.make_bv_urem_symbol(4), m.make_bv_srem_symbol(4),
                                            m.make_bv_and_symbol(4), m.make_bv_or_symbol(4)};
  std::vector<const zolv::Symbol*> right_ops{m.make_bv_udiv_symbol(4), m.make_bv_sdiv_symbol(4),
                                             m.make_bv_urem_symbol(4), m.make_bv_srem_symbol(4),
                                             m.make_bv_lshl_symbol(4), m.make_bv_lshr_symbol(4),
                                             m.make_bv_ashr_symbol(4)};
  int changed = 0;
  for (int round = 0; round < 120; ++round) {
    const Term* t = nullptr;
    switch (below(9)) {
      case 0: t = m.do_make_term(left_ops[below(left_ops.size())], {num(), nite()}); break;
      case 1: t = m.do_make_term(right_ops[below(right_ops.size())], {nite(), num()}); break;
      case 2: t = m.do_make_term(m.make_bv_mul_symbol(4), {nite(), nite()}); break;
      case 3: t = m.make_bv_neg(m.make_term_ite(cs[below(2)], x(), x())); break;
      case 4: t = m.make_bv_extract(2, 1, m.make_term_ite(cs[below(2)], x(), x())); break;
      case 5: t = m.make_bv_concat(num(), m.make_term_ite(cs[below(2)], x(), x())); break;
      case 6: {
        const Term* inner = below(2) ? m.do_make_term(m.make_term_ite_symbol(B4), {cs[1], num(), x()})
                                     : m.do_make_term(m.make_term_ite_symbol(B4), {cs[1], m.do_make_term(m.make_bv_add_symbol(4), {num(), x()}), x()});
        t = m.do_make_term(m.make_term_ite_symbol(B4), {cs[0], m.do_make_term(m.make_bv_add_symbol(4), {num(), inner}), x()});
        break;
      }
      case 7: {
        const Term* w = arr;
        for (unsigned k = 0, n = 1 + below(3); k < n; ++k) w = m.make_array_write(w, below(2) ? num() : x(), x());
        t = m.make_array_read(w, below(2) ? num() : x());
        break;
      }
      default: {
        // Three extracted bits and four of a variable make 7, hence the constants from 0 to 127.
        const Term* hi = m.make_bv_extract(2, 0, x());
        t = m.do_make_term(m.make_equality_symbol(m.get_bv_type(7)), {m.make_bv_concat(hi, x()), m.make_bv_number(static_cast<int>(below(128)), 7)});
      }
    }
    const zolv::DataType* type = t->get_symbol()->get_output_type();
    unsigned long width = 0;
    m.is_bv_type(type, &width);
    // Non-boolean terms are wrapped in an equality, so the rule has to fire below the root.
    // Extracts are 2 bits wide and concatenations 8, so the other side carries its width in its
    // name and no name is used at two types.
    const Term* f = type == m.get_bool_type() ? t : m.make_equal(t, type == B4 ? x() : var("rw" + std::to_string(width), type));
    changed += run(f) != f;
  }
  // Guards against an empty success: if the rules stopped matching, every pair would be trivially
  // equivalent. More than half of the 120 rounds must change.
  EXPECT_GT(changed, 60);
  prove_all();
}

}  // namespace

namespace {

// Random array DAGs: write chains with repeated numeral and variable
// indices, if-then-else over arrays, shared subterms read at a numeral or
// a variable, and equalities of two chains; z3 proves each result
// equivalent to its input.
TEST_F(NormFixture, RandomArrayDagsAreEquivalent)
{
  std::mt19937 rng(11);
  auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  std::vector<const Term*> xs{var("q0", B4), var("q1", B4)};
  std::vector<const Term*> cs{var("p0", m.get_bool_type()), var("p1", m.get_bool_type())};
  // Two draws in three are numbers from 0 to 3; the narrow range makes writes to the same index
  // frequent.
  auto index = [&] { return below(3) ? n4(static_cast<int>(below(4))) : xs[below(2)]; };
  int changed = 0;
  for (int round = 0; round < 40; ++round) {
    std::vector<const Term*> pool{var("qa", A), var("qb", A)};
    for (unsigned k = 0, n = 3 + below(8); k < n; ++k) {
      // The base can be any earlier entry, not just the latest, which is how subterms come to be
      // shared and chains to branch.
      const Term* base = pool[below(static_cast<unsigned>(pool.size()))];
      if (below(4) == 0)
        pool.push_back(m.make_term_ite(cs[below(2)], base, pool[below(static_cast<unsigned>(pool.size()))]));
      else
        pool.push_back(m.make_array_write(base, index(), below(2) ? n4(static_cast<int>(below(16))) : xs[below(2)]));
    }
    const Term* top = pool.back();
    // One round in four compares two arrays, where the other side may be top itself; the rest read
    // top at one index.
    const Term* f = below(4) == 0 ? m.make_equal(top, pool[below(static_cast<unsigned>(pool.size()))])
                                  : m.make_equal(m.make_array_read(top, index()), xs[below(2)]);
    changed += run(f) != f;
  }
  EXPECT_GT(changed, 10);
  prove_all();
}

}  // namespace
