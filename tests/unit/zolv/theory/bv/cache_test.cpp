// The clausifier's cache, trail and backtracking; opaque leaves; the
// floating-point switch; a stop in the middle of a bit-blast; unsupported
// terms; deep and shared terms; sums in different shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "bv_driver.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/utils/termination.h"

namespace bv_test {
namespace {

using zolv::bv::WordClausifier;

struct Cache : ::testing::Test {
  TermManager tm;
  WordClausifier wc{&tm};
  RecordingSink sink;
  const Term* var(const char* name, unsigned long w) { return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))); }
  const Term* x = var("x", 4);
  const Term* y = var("y", 4);
  const Term* z = var("z", 4);
};

TEST_F(Cache, CachedTermsKeepTheirBitsAndTheTrail)
{
  const Term* a = tm.make_bv_ult(tm.make_bv_add(x, y), z);
  BvLit first = wc.bit_blast(a, &sink);
  std::vector<const Term*> trail = wc.get_trail();
  int vars = sink.vars;
  EXPECT_EQ(wc.bit_blast(a, &sink), first);
  EXPECT_EQ(wc.get_trail(), trail);
  EXPECT_EQ(sink.vars, vars);
  // Every cached term is on the trail once, the root first.
  EXPECT_EQ(trail.front(), a);
  EXPECT_EQ(trail.size(), wc.cache_size());
}

TEST_F(Cache, RetractUptoForgetsATermAndWhatItBroughtKeepingTheRest)
{
  const Term* s = tm.make_bv_add(x, y);
  const Term* a = tm.make_bv_ult(s, z);
  const Term* w = var("w", 4);
  const Term* prod = tm.make_bv_mul(s, w);
  const Term* b = tm.make_equal(prod, x);
  wc.bit_blast(a, &sink);
  std::size_t after_a = wc.cache_size();
  wc.bit_blast(b, &sink);
  wc.retract_upto(b);
  EXPECT_EQ(wc.cache_size(), after_a);
  for (const Term* kept : {a, s, x, y, z}) EXPECT_TRUE(wc.is_cached(kept)) << kept->to_str();
  for (const Term* gone : {b, prod, w}) EXPECT_FALSE(wc.is_cached(gone)) << gone->to_str();
  wc.retract_upto(nullptr);
  EXPECT_EQ(wc.cache_size(), 0u);
  EXPECT_TRUE(wc.get_trail().empty());
  // Bits come back after a retraction.
  wc.bit_blast(b, &sink);
  EXPECT_TRUE(wc.is_cached(w));
}

TEST_F(Cache, OpaqueLeavesGetFreshBitsAndTheirArgumentsNone)
{
  const Term* c = tm.make_constant(tm.make_symbol("c", tm.get_bool_type()));
  const Term* ite = tm.make_term_ite(c, x, y);
  const Term* arr = tm.make_constant(tm.make_symbol("arr", tm.get_array_type(tm.get_bv_type(4), tm.get_bv_type(4))));
  const Term* sel = tm.make_array_read(arr, z);
  const zolv::Symbol* f = tm.make_symbol("f", tm.get_function_type({tm.get_bv_type(4)}, tm.get_bv_type(4)));
  const Term* app = tm.make_uninterpreted_function(f, {x});
  for (const Term* t : {ite, sel, app}) {
    WordClausifier fresh(&tm);
    RecordingSink s;
    fresh.bit_blast(t, &s);
    BvLits bits;
    ASSERT_TRUE(fresh.get_bits(t, bits)) << t->to_str();
    EXPECT_EQ(s.vars, 4) << t->to_str();
    EXPECT_TRUE(s.clauses.empty()) << t->to_str();
    EXPECT_EQ(fresh.cache_size(), 1u) << t->to_str();
    EXPECT_TRUE(fresh.is_terminal(t)) << t->to_str();
  }
  EXPECT_TRUE(wc.is_terminal(x));
  EXPECT_FALSE(wc.is_terminal(tm.make_bv_add(x, y)));
  // A Boolean variable inside a connective gets one fresh bit.
  wc.bit_blast(tm.make_and(c, tm.make_not(c)), &sink);
  BvLits cb;
  ASSERT_TRUE(wc.get_bits(c, cb));
  EXPECT_EQ(cb.size(), 1u);
}

TEST_F(Cache, FloatingPointSwitch)
{
  const Term* rm = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
  const Term* f = tm.make_constant(tm.make_symbol("f", tm.get_fp_type(8, 23)));
  const Term* conv = tm.make_fp_to_bv(8, rm, f);
  EXPECT_FALSE(wc.has_hook(zolv::SymbolTag::FP_TO_BV));
  wc.set_fp_combination(true);
  wc.set_fp_combination(true);
  EXPECT_TRUE(wc.has_hook(zolv::SymbolTag::FP_TO_BV));
  EXPECT_TRUE(wc.has_hook(zolv::SymbolTag::FP_AS_IEEEBV));
  wc.set_fp_combination(false);
  EXPECT_FALSE(wc.has_hook(zolv::SymbolTag::FP_TO_BV));
  EXPECT_FALSE(wc.has_hook(zolv::SymbolTag::FP_AS_IEEEBV));
  // Off: the conversion is refused, never an unconstrained leaf (the
  // floating-point side could not tie its bits to its argument).
  EXPECT_THROW(wc.bit_blast(conv, &sink), zolv::bv::WordClausifier::error);
  EXPECT_FALSE(wc.is_cached(conv));
  EXPECT_FALSE(wc.is_cached(f));
}

// A term no handler and no leaf rule knows is refused with an error naming
// it, after the level-1 line, by both bit-blasters; the direct one's
// partial walk is undone from the root's mark.
TEST_F(Cache, UnsupportedTermsFailWithTheirName)
{
  const zolv::DataType* I = tm.get_int_type();
  const zolv::DataType* F = tm.get_fp_type(5, 10);
  const Term* i = tm.make_constant(tm.make_symbol("i", I));
  const Term* j = tm.make_constant(tm.make_symbol("j", I));
  const Term* k = tm.make_constant(tm.make_symbol("k", I));
  const Term* f = tm.make_constant(tm.make_symbol("f", F));
  const Term* g = tm.make_constant(tm.make_symbol("g", F));
  const Term* rm = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
  const zolv::DataType* A = tm.get_array_type(tm.get_bv_type(4), tm.get_bv_type(4));
  const Term* arr = tm.make_constant(tm.make_symbol("arr", A));
  const Term* brr = tm.make_constant(tm.make_symbol("brr", A));
  const Term* plus = tm.make_plus(i, j);
  const Term* fsum = tm.make_fp_add(rm, f, g);
  struct Row {
    const char* what;
    const Term* root;
    const Term* refused;  // the term the error names
  } rows[] = {
      {"an integer constant", tm.make_equal(i, j), j},
      {"an integer sum", tm.make_equal(k, plus), plus},
      {"a floating-point sum without the combination", tm.make_equal(f, fsum), fsum},
      {"an array constant", tm.make_equal(arr, brr), brr},
  };
  for (const Row& r : rows) {
    zolv::Logger log;
    std::ostringstream out;
    log.set_out(&out);
    log.set_verbosity(1);
    log.enable_section("BV");
    WordClausifier fresh(&tm);
    fresh.set_logger(&log);
    RecordingSink s;
    try {
      fresh.bit_blast(r.root, &s);
      ADD_FAILURE() << r.what << ": no error";
    } catch (const WordClausifier::error& e) {
      EXPECT_EQ(std::string(e.what()), "not supported! " + r.refused->to_shallow_str()) << r.what;
    }
    EXPECT_NE(out.str().find("BV:Word clausifier - Trying to bitblast the unsuported term "), std::string::npos)
        << r.what << ": " << out.str();
    EXPECT_FALSE(fresh.is_cached(r.refused));
    fresh.retract_upto(r.root);
    EXPECT_EQ(fresh.cache_size(), 0u) << r.what;
    EXPECT_TRUE(fresh.get_trail().empty()) << r.what;
  }
  // With the combination on, the floating-point sum is a leaf with bits.
  wc.set_fp_combination(true);
  EXPECT_NO_THROW(wc.bit_blast(tm.make_equal(f, fsum), &sink));
  EXPECT_TRUE(wc.is_cached(fsum));
}

// Stops after a number of hooks.
struct StopAfter : zolv::TerminationTest {
  mutable int left;
  explicit StopAfter(int n) : left(n) {}
  void operator()() const override
  {
    if (--left < 0) throw terminated("stop");
  }
};

// The values of a model, substituted into f and folded by the standard
// simplifier, make f true.
bool model_satisfies(TermManager& tm, Driver& d, const Term* f, const std::vector<const Term*>& vars)
{
  zolv::StdTermSimplifier simp(&tm);
  std::vector<const Term*> values;
  for (const Term* v : vars) values.push_back(d.eval(v, false, true));
  tm.set_simplifier(&simp);
  tm.enable_simplifications(true);
  const Term* g = tm.substitute(f, vars, values);
  tm.enable_simplifications(false);
  tm.set_simplifier(nullptr);
  return g == tm.make_true();
}

TEST_F(Cache, AStopInTheMiddleIsUndoneByRetraction)
{
  // x * y = 143 with x, y > 1 over 8 bits (11 * 13): satisfiable; and the
  // same with x + 1 = x: unsatisfiable.
  const Term* x8 = var("x8", 8);
  const Term* y8 = var("y8", 8);
  const Term* one = tm.make_bv_number(1, 8);
  const Term* sat = tm.make_and(tm.make_equal(tm.make_bv_mul(x8, y8), tm.make_bv_number(143, 8)),
                                tm.make_and(tm.make_bv_ult(one, x8), tm.make_bv_ult(one, y8)));
  const Term* unsat = tm.make_and(sat, tm.make_equal(tm.make_bv_add(x8, one), x8));
  for (const Term* f : {sat, unsat}) {
    for (int stop_at : {0, 1, 3, 6}) {
      Driver d(tm);
      const Term* earlier = tm.make_bv_ule(x8, tm.make_bv_number(200, 8));
      d.assert_formula(earlier);
      std::size_t cache = d.wc.cache_size(), trail = d.wc.get_trail().size();
      StopAfter stop(stop_at);
      d.wc.set_termination_test(&stop);
      EXPECT_THROW(d.assert_formula(f), zolv::TerminationTest::terminated);
      d.wc.retract_upto(f);
      EXPECT_EQ(d.wc.cache_size(), cache);
      EXPECT_EQ(d.wc.get_trail().size(), trail);
      d.wc.set_termination_test(nullptr);
      d.assert_formula(f);
      zolv::lbool a = d.solve();
      EXPECT_EQ(a, f == sat ? zolv::l_True : zolv::l_False) << stop_at;
      if (a == zolv::l_True) {
        EXPECT_TRUE(model_satisfies(tm, d, tm.make_and(earlier, f), {x8, y8}));
      }
    }
  }
}

TEST(BitBlastDeep, LongChainsDoNotExhaustTheStack)
{
  TermManager tm;
  const int n = 200000;
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(2)));
  const Term* sum = x;
  for (int i = 0; i < n; ++i) sum = tm.make_bv_add(sum, x);
  std::vector<const Term*> atoms;
  for (int i = 0; i < 64; ++i) atoms.push_back(tm.make_constant(tm.make_symbol("b" + std::to_string(i), tm.get_bool_type())));
  const Term* conj = tm.make_true();
  for (int i = 0; i < n; ++i) conj = tm.make_and(atoms[static_cast<std::size_t>(i % 64)], conj);
  zolv::bv::WordClausifier wc(&tm);
  RecordingSink sink;
  sink.keep = false;
  wc.bit_blast(tm.make_equal(sum, x), &sink);
  wc.bit_blast(conj, &sink);
  // The sum (its inner additions are addends, not words), x and the
  // equality; the conjunctions, their atoms and true.
  EXPECT_EQ(wc.cache_size(), static_cast<std::size_t>(3 + n + 64 + 1));
  EXPECT_GT(sink.count, static_cast<std::size_t>(n));
}

// A shared sub-term is blasted once: using it twice costs what using it
// once does.
TEST(BitBlastDeep, SharedSubTermsAreBlastedOnce)
{
  TermManager tm;
  auto var = [&](const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(8))); };
  const Term *x = var("x"), *y = var("y"), *z = var("z");
  const Term* t = tm.make_bv_mul(tm.make_bv_add(x, y), tm.make_bv_udiv(y, z));
  std::size_t once, twice;
  {
    zolv::bv::WordClausifier wc(&tm);
    RecordingSink sink;
    wc.bit_blast(tm.make_bv_ult(t, z), &sink);
    once = sink.clauses.size();
  }
  {
    zolv::bv::WordClausifier wc(&tm);
    RecordingSink sink;
    wc.bit_blast(tm.make_bv_ult(tm.make_bv_or(t, t), z), &sink);
    twice = sink.clauses.size();
  }
  EXPECT_EQ(once, twice);
}

}  // namespace
}  // namespace bv_test

namespace bv_test {
namespace {

// One sum in different shapes (left and right chains, a balanced tree,
// another order of the addends) is one word: their equality folds to T
// without a clause. An addition inside one sum and shared by a second one
// is an addend of the second, blasted once more on its own, so a shared
// part costs at most twice; a sum doubling itself 40 times is as wide as
// its terms, not 2^40 addends. Values are checked by solving against the
// integer sum.
TEST(BitBlastSums, OneSumInTwoShapesIsOneWord)
{
  TermManager tm;
  std::vector<const Term*> v;
  for (int i = 0; i < 24; ++i) v.push_back(tm.make_constant(tm.make_symbol("s" + std::to_string(i), tm.get_bv_type(8))));
  auto left = [&](std::vector<const Term*> a) {
    const Term* s = a[0];
    for (std::size_t i = 1; i < a.size(); ++i) s = tm.make_bv_add(s, a[i]);
    return s;
  };
  auto right = [&](std::vector<const Term*> a) {
    const Term* s = a.back();
    for (std::size_t i = a.size() - 1; i-- > 0;) s = tm.make_bv_add(a[i], s);
    return s;
  };
  // Pairs of the tree from the top, none of them inside the chains.
  std::vector<const Term*> level(v.rbegin(), v.rend());
  while (level.size() > 1) {
    std::vector<const Term*> up;
    for (std::size_t i = 0; i + 1 < level.size(); i += 2) up.push_back(tm.make_bv_add(level[i], level[i + 1]));
    if (level.size() % 2) up.push_back(level.back());
    level = up;
  }
  std::vector<const Term*> shuffled = v;
  std::reverse(shuffled.begin(), shuffled.begin() + 12);
  const Term* shapes[] = {right(v), level[0], left(shuffled)};
  {
    zolv::bv::WordClausifier wc(&tm);
    RecordingSink sink;
    wc.bit_blast(tm.make_bv_ult(v[22], v[23]), &sink);
    const Term* first = left(v);
    wc.bit_blast(first, &sink);
    for (const Term* s : shapes) {
      std::size_t before = sink.clauses.size();
      EXPECT_EQ(wc.bit_blast(tm.make_equal(first, s), &sink), zolv::bv::l_true) << s->to_str();
      EXPECT_EQ(sink.clauses.size(), before) << s->to_str();
    }
    // A different sum is another word.
    std::vector<const Term*> fewer(v.begin(), v.end() - 1);
    EXPECT_NE(wc.bit_blast(tm.make_equal(first, left(fewer)), &sink), zolv::bv::l_true);
    // Retracted, the first sum is no longer a word to share: the next shape
    // gets clauses of its own.
    wc.retract_upto(first);
    BvLits bits;
    EXPECT_FALSE(wc.get_bits(first, bits));
    std::size_t before = sink.clauses.size();
    wc.bit_blast(right(v), &sink);
    EXPECT_TRUE(wc.get_bits(right(v), bits));
    EXPECT_GT(sink.clauses.size(), before + 100);
  }
  // Shared inner additions: the second root costs at most the first and
  // one more 8-bit adder (14 clauses per full adder).
  {
    const Term* inner = left(v);
    const Term *a = tm.make_bv_add(inner, v[0]), *b = tm.make_bv_add(inner, v[1]);
    std::size_t one;
    {
      zolv::bv::WordClausifier wc(&tm);
      RecordingSink sink;
      wc.bit_blast(tm.make_bv_ult(a, v[2]), &sink);
      one = sink.clauses.size();
    }
    {
      zolv::bv::WordClausifier wc(&tm);
      RecordingSink sink;
      wc.bit_blast(tm.make_bv_ult(a, v[2]), &sink);
      std::size_t mid = sink.clauses.size();
      wc.bit_blast(tm.make_bv_ult(b, v[2]), &sink);
      std::size_t both = sink.clauses.size();
      EXPECT_GT(both, mid);
      EXPECT_LE(both - mid, one + 8 * 14);
    }
  }
  // Values: each shape, the doubling tower and a sum with a repeated
  // addition, fixed against the integer sum of fixed addends.
  {
    const Term* tower = v[0];
    for (int i = 0; i < 40; ++i) tower = tm.make_bv_add(tower, tower);
    const Term* pair = tm.make_bv_add(v[1], v[2]);
    const Term* repeated = tm.make_bv_add(tm.make_bv_add(pair, v[3]), tm.make_bv_add(pair, pair));
    struct Row {
      const Term* t;
      std::uint64_t value;  // with s_i = 3i + 1
    } rows[] = {{shapes[0], 0}, {shapes[1], 0}, {shapes[2], 0}, {tower, 0}, {repeated, (3 * (4 + 7) + 10) % 256}};
    std::uint64_t total = 0;
    for (int i = 0; i < 24; ++i) total += 3 * i + 1;
    rows[0].value = rows[1].value = rows[2].value = total % 256;
    rows[3].value = 0;  // 2^40 * 1 modulo 2^8
    for (const Row& r : rows) {
      for (bool want : {true, false}) {
        Driver d(tm);
        for (int i = 0; i < 24; ++i) d.assert_formula(tm.make_equal(v[i], tm.make_bv_number(qnum(3 * i + 1), 8)));
        const Term* eq = tm.make_equal(r.t, tm.make_bv_number(qnum(r.value), 8));
        d.assert_formula(want ? eq : tm.make_not(eq));
        EXPECT_EQ(d.solve(), want ? zolv::l_True : zolv::l_False) << r.t->to_str() << " " << want;
      }
    }
  }
}

}  // namespace
}  // namespace bv_test
