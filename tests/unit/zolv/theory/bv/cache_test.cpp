// The clausifier's cache, trail and backtracking; opaque leaves; the
// floating-point switch; a stop in the middle of a bit-blast; unsupported
// terms; deep and shared terms.
#include <gtest/gtest.h>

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
  // The sums, x and the equality; the conjunctions, their atoms and true.
  EXPECT_EQ(wc.cache_size(), static_cast<std::size_t>(2 * n + 2 + 64 + 1));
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
