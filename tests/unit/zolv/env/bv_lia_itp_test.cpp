// Bit-vectors through linear integer arithmetic: the encoder's shapes on
// a table of terms; its integer image against the words themselves (for
// every assignment of small random formulas, the formula folds to true
// exactly when z3 finds the image with those values satisfiable); and the
// integer route of the interpolation driver on conflicts it must answer,
// those it must hand over, its ready answers, all checked by exhaustive
// evaluation over 3-bit words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "env_support.h"
#include "zolv/env/environment.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/bvinterpolator.h"
#include "zolv/theory/bv/bvliaencoder.h"
#include "unit/zolv/theory/table_classifier.h"

namespace {

using zolv::Term;
using zolv::TermManager;
using zolv::TheoryLit;
using zolv::bv::lazy::BvLiaEncoder;
using zolv::bv::lazy::BvProof;
using zolv::bv::lazy::Interpolator;
using Cls = zolv::itp::TheoryClassifier;

// Flattens nested conjunctions into their parts and drops the constant true, so true itself gives
// an empty list. Parts come in stack order, and one that occurs twice is listed twice.
std::vector<const Term*> conjuncts(TermManager& m, const Term* f)
{
  std::vector<const Term*> out, stack{f};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (m.get_tag(t->get_symbol()) == zolv::SymbolTag::AND) {
      for (std::size_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
    } else if (t != m.make_true()) {
      out.push_back(t);
    }
  }
  return out;
}

// Compares pointers, which works because the manager hands out one object for equal terms. The
// match is therefore on exact shape: an equivalent conjunct written differently is not found.
bool has_conjunct(TermManager& m, const Term* f, const Term* c)
{
  for (const Term* k : conjuncts(m, f))
    if (k == c) return true;
  return false;
}

// Collects the names of leaves only, numerals included, and never the head of an application. It
// suits questions about whether a given constant occurs.
std::set<std::string> symbol_names(const Term* f)
{
  std::set<std::string> out;
  std::vector<const Term*> stack{f};
  std::set<const Term*> seen;
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (t->get_arity() == 0) out.insert(t->get_symbol()->name);
    for (std::size_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return out;
}

// The text is placed in the z3 script as it stands, right after the logic is set. It uses the same
// printer settings as smt_term, so that a constant is spelled alike in the formula and in the
// assertions about its value.
std::string smt_formula(TermManager* m, const Term* f)
{
  std::ostringstream s;
  zolv::SmtLib2TermPrinter p(m, nullptr, "", "", true, nullptr);
  p.print_formula(s, f);
  return s.str();
}

// Trailing newlines are cut because the result is set inside an assertion on one line.
std::string smt_term(TermManager* m, const Term* t)
{
  std::ostringstream s;
  zolv::SmtLib2TermPrinter p(m, nullptr, "", "", true, nullptr);
  p.print_term(s, t, false);
  std::string out = s.str();
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Two managers: src holds the bit-vector formulas, dst their integer images, and a term of one
// must not be mixed into the other. src is declared before simp because simp is built from its
// address. Simplification in src is off so that the encoder meets the shapes just as a test builds
// them.
struct Words {
  TermManager src;
  TermManager dst;
  zolv::StdTermSimplifier simp{&src};
  Words()
  {
    src.set_simplifier(&simp);
    src.enable_simplifications(false);
  }
  const Term* var(const std::string& n, unsigned w) { return src.make_constant(src.make_symbol(n, src.get_bv_type(w))); }
  const Term* num(long v, unsigned w) { return src.make_bv_number(zolv::QNumber(v), w); }
  const Term* inum(long v) { return dst.make_number(zolv::QNumber(v)); }
  // The one fresh variable of a name (as the encoder made it).
  const Term* named(const Term* in, const std::string& name)
  {
    // Returns the first leaf met with that name, or null if there is none. Tests use the null
    // result too, to show that a variable was not made.
    std::vector<const Term*> stack{in};
    while (!stack.empty()) {
      const Term* t = stack.back();
      stack.pop_back();
      if (t->get_arity() == 0 && t->get_symbol()->name == name) return t;
      for (std::size_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
    }
    return nullptr;
  }
  // lo <= v and v <= hi, among the conjuncts of f.
  bool in_range(const Term* f, const Term* v, long lo, long hi)
  {
    // Both bounds must be separate conjuncts in just this form, since has_conjunct compares whole
    // terms.
    return has_conjunct(dst, f, dst.make_leq(inum(lo), v)) && has_conjunct(dst, f, dst.make_leq(v, inum(hi)));
  }
};

TEST(BvLiaEncoding, TableOfShapes)
{
  Words w;
  TermManager& d = w.dst;
  const Term* x = w.var("x", 8);
  const Term* y = w.var("y", 8);
  const Term* z = w.var("z", 8);
  const Term* a4 = w.var("a", 4);
  // One encoder serves most of the cases and remembers what it has encoded, so X and Y below stay
  // the images of x and y throughout. The order of the cases matters for the variable names and
  // for fresh_count.
  BvLiaEncoder enc(&w.src, &d);
  // Each case encodes (t = x) so that t is reached through a formula.
  auto encode = [&](const Term* t) { return enc(w.src.make_equal(t, x)); };

  // The result has two parts: word-level integer constraints, and constraints at the bit level. A
  // sum needs only the first, so its second part is true.
  auto [sum_w, sum_b] = encode(w.src.make_bv_add(x, y));
  const Term* X = enc.get(x);
  const Term* Y = enc.get(y);
  ASSERT_NE(X, nullptr);
  ASSERT_NE(Y, nullptr);
  // The wrap count makes modular addition linear: x + y becomes X + Y - 256 * sigma. For 200 + 100
  // the integer sum is 300, sigma is 1 and the image 44. Two bytes add up to at most 510, so sigma
  // needs no value above 1.
  const Term* s = w.named(sum_w, ".sigma");
  ASSERT_NE(s, nullptr) << sum_w->to_str();
  EXPECT_EQ(enc.get(w.src.make_bv_add(x, y)),
            d.make_plus(d.make_plus(X, Y), d.make_times(w.inum(-256), s)));
  EXPECT_TRUE(w.in_range(sum_w, s, 0, 1)) << sum_w->to_str();
  EXPECT_EQ(sum_b, d.make_true());

  {
    // A sum of three, its inner sum not met before, has one wrap count.
    BvLiaEncoder fresh(&w.src, &d);
    auto [three_w, three_b] = fresh(w.src.make_equal(w.src.make_bv_add(w.src.make_bv_add(x, y), z), x));
    // The manager d already has ".sigma" from the first case, so this encoder's variable is named
    // ".sigma_0". Three bytes reach at most 765 = 2 * 256 + 253, hence the range 0 to 2. The
    // missing ".sigma_1" and the null image of x + y show that the inner sum was folded into the
    // outer one.
    const Term* s3 = w.named(three_w, ".sigma_0");
    ASSERT_NE(s3, nullptr) << three_w->to_str();
    EXPECT_TRUE(w.in_range(three_w, s3, 0, 2)) << three_w->to_str();
    EXPECT_EQ(w.named(three_w, ".sigma_1"), nullptr) << three_w->to_str();
    EXPECT_EQ(fresh.get(w.src.make_bv_add(x, y)), nullptr);
    (void)three_b;
  }

  // x & 240: the high nibble's slice; x is tied to its two slices.
  auto [and_w, and_b] = encode(w.src.make_bv_and(x, w.num(240, 8)));
  // With x = 183 the high slice is 11 and the low one 7. Then x & 240 is 16 * 11 = 176, and the
  // tie between x and its slices reads 183 = 7 + 16 * 11.
  const Term* hi = enc.get(w.src.make_bv_extract(7, 4, x));
  const Term* lo = enc.get(w.src.make_bv_extract(3, 0, x));
  ASSERT_NE(hi, nullptr);
  ASSERT_NE(lo, nullptr);
  EXPECT_EQ(enc.get(w.src.make_bv_and(x, w.num(240, 8))), d.make_times(w.inum(16), hi));
  EXPECT_TRUE(has_conjunct(d, and_w, d.make_equal(X, d.make_plus(lo, d.make_times(w.inum(16), hi)))))
      << and_w->to_str();
  EXPECT_EQ(and_b, d.make_true());

  // The full extract is x itself and costs nothing.
  const std::size_t before = enc.fresh_count();
  auto [ext_w, ext_b] = encode(w.src.make_bv_extract(7, 0, x));
  EXPECT_EQ(enc.get(w.src.make_bv_extract(7, 0, x)), X);
  EXPECT_EQ(ext_w, d.make_equal(X, X) == d.make_true() ? d.make_true() : d.make_equal(X, X));
  EXPECT_EQ(enc.fresh_count(), before);
  (void)ext_b;

  // The concatenation is 12 bits wide and cannot be compared with the 8-bit x, so it is equated
  // with itself instead of going through encode. Its first operand is the high part: a = 3 and b =
  // 5 give 3 * 256 + 5 = 773.
  const Term* b8 = w.var("b", 8);
  enc(w.src.make_equal(w.src.make_bv_concat(a4, b8), w.src.make_bv_concat(a4, b8)));
  EXPECT_EQ(enc.get(w.src.make_bv_concat(a4, b8)), d.make_plus(d.make_times(w.inum(256), enc.get(a4)), enc.get(b8)));

  // Shifts by the width or more: 0, and for the arithmetic one all ones
  // or 0 by the sign (seen by the exhaustive check below).
  for (long k : {8L, 9L, 200L}) {
    encode(w.src.make_bv_lshl(x, w.num(k, 8)));
    encode(w.src.make_bv_lshr(x, w.num(k, 8)));
    EXPECT_EQ(enc.get(w.src.make_bv_lshl(x, w.num(k, 8))), w.inum(0)) << k;
    EXPECT_EQ(enc.get(w.src.make_bv_lshr(x, w.num(k, 8))), w.inum(0)) << k;
  }

  // Division by the numeral 0 as SMT-LIB reads it, with no reciprocal.
  encode(w.src.make_bv_udiv(y, w.num(0, 8)));
  encode(w.src.make_bv_urem(y, w.num(0, 8)));
  EXPECT_EQ(enc.get(w.src.make_bv_udiv(y, w.num(0, 8))), w.inum(255));
  EXPECT_EQ(enc.get(w.src.make_bv_urem(y, w.num(0, 8))), Y);

  // A formula met again makes no new variables.
  const Term* f = w.src.make_bv_ult(w.src.make_bv_mul(x, y), w.src.make_bv_xor(z, x));
  enc(f);
  const std::size_t once = enc.fresh_count();
  auto [again_w, again_b] = enc(f);
  EXPECT_EQ(enc.fresh_count(), once);
  // Side constraints are handed out once, with the first encoding of a term. A caller that drops
  // the first result cannot get them back by encoding the formula again.
  EXPECT_EQ(again_b, d.make_true()) << "side constraints of terms seen before came back";
  EXPECT_EQ(again_w, enc.get(f));
}

// Random formulas of the encoder's operators over two words and numerals.
class FormulaGen {
 public:
  // The seed goes into the names because the formulas of a run share one Words, and the width
  // changes from one to the next.
  FormulaGen(Words& w, unsigned seed, unsigned width) : w(w), rng(seed), width(width)
  {
    x = w.var("x" + std::to_string(seed), width);
    y = w.var("y" + std::to_string(seed), width);
  }
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  const Term* leaf()
  {
    // Two of the four outcomes give x, so x tends to occur more than once in a formula and its
    // occurrences interact.
    switch (below(4)) {
      case 0: return w.num(below(1 << width), width);
      case 1: return y;
      default: return x;
    }
  }
  const Term* term(int depth)
  {
    TermManager& m = w.src;
    if (depth <= 0 || below(5) == 0) return leaf();
    const Term* a = term(depth - 1);
    // The numeral and the shift amount are drawn even when the chosen operator uses neither.
    // Moving these draws into the cases would change which formula a seed stands for.
    const Term* num = w.num(below(1 << width), width);
    // Shift amounts up to the width and beyond where the width allows.
    const Term* amount = w.num(below(std::min<int>(static_cast<int>(width) + 2, 1 << width)), width);
    // Of the 22 outcomes 19 have a case of their own. The remaining three fall to the default, the
    // sum with a numeral.
    switch (below(22)) {
      case 0: return m.make_bv_add(a, term(depth - 1));
      case 1: return m.make_bv_sub(a, term(depth - 1));
      case 2: return m.make_bv_neg(a);
      case 3: return m.make_bv_mul(a, num);
      case 4: return m.make_bv_mul(a, term(depth - 1));
      case 5: return m.make_bv_and(a, below(2) ? num : term(depth - 1));
      case 6: return m.make_bv_or(a, below(2) ? num : term(depth - 1));
      case 7: return m.make_bv_xor(a, below(2) ? num : term(depth - 1));
      case 8: return m.make_bv_not(a);
      case 9: return m.make_bv_udiv(a, below(2) ? num : term(depth - 1));
      case 10: return m.make_bv_urem(a, below(2) ? num : term(depth - 1));
      case 11: return m.make_bv_sdiv(a, below(2) ? num : term(depth - 1));
      case 12: return m.make_bv_srem(a, below(2) ? num : term(depth - 1));
      case 13: return m.make_bv_lshl(a, below(2) ? amount : term(depth - 1));
      case 14: return m.make_bv_lshr(a, below(2) ? amount : term(depth - 1));
      case 15: return m.make_bv_ashr(a, below(2) ? amount : term(depth - 1));
      case 16: {
        // hi is below the width and lo is at most hi, so the slice is valid and has at least one
        // bit.
        const unsigned hi = static_cast<unsigned>(below(static_cast<int>(width)));
        const unsigned lo = static_cast<unsigned>(below(static_cast<int>(hi) + 1));
        const Term* e = m.make_bv_extract(hi, lo, a);
        // Back to the width: zero or sign extension, or a concat.
        const unsigned n = width - (hi - lo + 1);
        // A full slice already has the right width. It must leave here, since n - 1 in the concat
        // case is unsigned and would wrap around for n = 0. Otherwise n is the number of missing
        // bits: width 6 with hi 4 and lo 2 leaves n = 3.
        if (n == 0) return e;
        switch (below(3)) {
          case 0: return m.make_bv_zero_extend(n, e);
          case 1: return m.make_bv_sign_extend(n, e);
          default: return m.make_bv_concat(m.make_bv_extract(n - 1, 0, term(depth - 1)), e);
        }
      }
      // Division by zero has cases of its own, so that it is met regularly and not only when a
      // random divisor happens to be 0.
      case 17: return below(2) ? m.make_bv_udiv(a, w.num(0, width)) : m.make_bv_sdiv(a, w.num(0, width));
      case 18: return below(2) ? m.make_bv_urem(a, w.num(0, width)) : m.make_bv_srem(a, w.num(0, width));
      default: return m.make_bv_add(a, num);
    }
  }
  const Term* atom()
  {
    TermManager& m = w.src;
    // Drawn in two statements so that the order of the random draws is fixed. Unequal depths keep
    // the formula small.
    const Term* a = term(2);
    const Term* b = term(1);
    switch (below(5)) {
      case 0: return m.make_bv_ult(a, b);
      case 1: return m.make_bv_ule(a, b);
      case 2: return m.make_bv_slt(a, b);
      case 3: return m.make_bv_sle(a, b);
      default: return m.make_equal(a, b);
    }
  }
  const Term* formula()
  {
    TermManager& m = w.src;
    const Term* f = atom();
    if (below(3) == 0) f = m.make_not(f);
    switch (below(3)) {
      case 0: return m.make_and(f, atom());
      case 1: return m.make_or(f, m.make_not(atom()));
      default: return f;
    }
  }
  Words& w;
  std::mt19937 rng;
  unsigned width;
  const Term* x;
  const Term* y;
};

TEST(BvLiaEncoding, ImageAgreesWithTheWordsUnderEveryAssignment)
{
  if (zolv_test::find_program("z3").empty()) GTEST_SKIP() << "z3 is not installed";
  const bool sweep = std::getenv("QORVY_SWEEPS") != nullptr;
  const int count = sweep ? 400 : 60;
  // The managers are shared by the whole run, while each formula gets a new encoder, so no image
  // or side constraint carries over from the formula before.
  Words w;
  for (int k = 0; k < count; ++k) {
    // Widths run through 1 to 6 in turn, so each is used equally often whenever the count is a
    // multiple of 6.
    const unsigned width = 1 + static_cast<unsigned>(k % 6);
    FormulaGen gen(w, env_test::sweep_seed(7100 + static_cast<unsigned>(k)), width);
    const Term* f = gen.formula();
    BvLiaEncoder enc(&w.src, &w.dst);
    auto [word, bits] = enc(f);
    // The two parts must be taken together: the word-level part alone leaves operations such as
    // the product of two words too loose, and z3 would find values the bit-vectors rule out.
    const Term* image = w.dst.make_and(word, bits);
    // A word that does not occur in the formula has no image, and get returns null. No value is
    // then asserted for it, which is harmless as the formula does not depend on it.
    const Term* X = enc.get(gen.x);
    const Term* Y = enc.get(gen.y);
    // Every assignment up to 256 of them, else a sample with the extremes.
    const long n = 1L << width;
    std::vector<std::pair<long, long>> values;
    // Widths up to 4 are covered in full, since 16 * 16 = 256. Widths 5 and 6 take 20 pairs of
    // extremes and 40 random ones. For width 5 the extremes of x are 0, 1, 15, 16 and 31, where 15
    // and 16 are the largest and smallest signed values.
    if (n * n <= 256 || sweep) {
      for (long a = 0; a < n; ++a)
        for (long b = 0; b < n; ++b) values.push_back({a, b});
    } else {
      for (long a : {0L, 1L, n / 2 - 1, n / 2, n - 1})
        for (long b : {0L, 1L, n / 2, n - 1}) values.push_back({a, b});
      for (int i = 0; i < 40; ++i) values.push_back({gen.below(static_cast<int>(n)), gen.below(static_cast<int>(n))});
    }
    // The image stands outside the push and pop pairs, so it holds for each query, while the
    // values of x and y are withdrawn after theirs.
    std::string script = "(set-logic ALL)\n" + smt_formula(&w.dst, image);
    std::vector<bool> want;
    for (auto [a, b] : values) {
      // Simplification is on just for this substitution, so that the formula with numerals folds
      // to true or false. It goes off again before anything can return, or the next formulas would
      // be simplified before the encoder sees them.
      w.src.enable_simplifications(true);
      const Term* r = w.src.substitute(f, {gen.x, gen.y}, {w.num(a, width), w.num(b, width)});
      w.src.enable_simplifications(false);
      ASSERT_TRUE(r == w.src.make_true() || r == w.src.make_false()) << r->to_str();
      want.push_back(r == w.src.make_true());
      script += "(push 1)\n";
      if (X) script += "(assert (= " + smt_term(&w.dst, X) + " " + std::to_string(a) + "))\n";
      if (Y) script += "(assert (= " + smt_term(&w.dst, Y) + " " + std::to_string(b) + "))\n";
      script += "(check-sat)\n(pop 1)\n";
    }
    const std::vector<std::string> got = env_test::z3_answers(script);
    // One answer per assignment is expected. An error line or a missing verdict shifts the count
    // and stops here, before answers are matched to the wrong values.
    ASSERT_EQ(got.size(), values.size()) << script;
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(got[i], want[i] ? "sat" : "unsat")
          << "width " << width << " x=" << values[i].first << " y=" << values[i].second << " in "
          << f->to_str();
  }
}

// ------------------------------------------------------ the integer route

struct LiaRoute : ::testing::Test {
  // tm comes first because simp and the four words below are initialised from it. Words have 3
  // bits, so the four of them have only 4096 joint values, few enough to try them all.
  TermManager tm;
  zolv::StdTermSimplifier simp{&tm};
  zolv_test::TableClassifier cls;
  const Term* x = var("x");  // A-local
  const Term* s = var("s");  // shared
  const Term* t = var("t");  // shared
  const Term* y = var("y");  // B-local

  void SetUp() override
  {
    tm.set_simplifier(&simp);
    tm.enable_simplifications(false);
  }
  const Term* var(const std::string& n) { return tm.make_constant(tm.make_symbol(n, tm.get_bv_type(3))); }
  const Term* num(int v) { return tm.make_bv_number(v, 3); }
  // Besides building the literal this records the side of its atom in the classifier. The table is
  // keyed by the atom, so within a test an atom has to stay on one side: the case lists are built
  // in full before the first case runs.
  TheoryLit lit(const Term* atom, int status, bool neg = false)
  {
    cls.status[atom] = status;
    return TheoryLit(atom, neg);
  }
  // Colours of terms by their symbols, as the environment's classifier
  // gives them, for every subterm of the conflict and of the side
  // conjunctions the engine builds.
  int colour(const Term* f)
  {
    // Only x and y decide the colour: x makes a term A-local, y makes it B-local, both together
    // make it mixed, and a term over s, t and numerals is common.
    bool a = false, b = false;
    std::vector<const Term*> stack{f};
    while (!stack.empty()) {
      const Term* u = stack.back();
      stack.pop_back();
      a = a || u == x;
      b = b || u == y;
      for (std::size_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
    }
    return a && b ? Cls::AB_MIXED : a ? Cls::A_LOCAL : b ? Cls::B_LOCAL : Cls::AB_COMMON;
  }
  // Must run after the literals are made and before the interpolator starts, because it reads
  // their sides and fills the colours the engine will ask for.
  void colour_all(const std::vector<TheoryLit>& lits)
  {
    std::vector<const Term*> stack;
    // The conjunctions start from true and grow literal by literal in the order given. With
    // simplification off this yields terms such as "true and f", and since lookups go by pointer,
    // the shape has to match the one the engine builds.
    const Term* a = tm.make_true();
    const Term* b = tm.make_true();
    for (TheoryLit l : lits) {
      stack.push_back(l.atom());
      const Term* f = l.is_negated() ? tm.make_not(l.atom()) : l.atom();
      if (Cls::is_B_colorable(cls.status[l.atom()]))
        b = tm.make_and(b, f);
      else
        a = tm.make_and(a, f);
    }
    stack.push_back(a);
    stack.push_back(b);
    std::set<const Term*> seen;
    while (!stack.empty()) {
      const Term* u = stack.back();
      stack.pop_back();
      // Subterms shared between literals and the two conjunctions are coloured once.
      if (!seen.insert(u).second) continue;
      cls.term_status[u] = colour(u);
      for (std::size_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
    }
  }
  // The values in v stand for x, s, t and y in this order. A leftover symbol, such as a helper
  // variable of the encoder, keeps the formula from folding to a constant and is reported here.
  bool holds(const Term* f, const std::vector<int>& v)
  {
    tm.enable_simplifications(true);
    const Term* r = tm.substitute(f, {x, s, t, y}, {num(v[0]), num(v[1]), num(v[2]), num(v[3])});
    tm.enable_simplifications(false);
    EXPECT_TRUE(r == tm.make_true() || r == tm.make_false()) << "no constant: " << r->to_str();
    return r == tm.make_true();
  }
  // Takes the conjunction of one side's literals. An empty side gives true, which holds under each
  // assignment.
  const Term* side(const std::vector<TheoryLit>& ls, bool b_side)
  {
    const Term* f = tm.make_true();
    for (TheoryLit l : ls)
      if (Cls::is_B_colorable(cls.status[l.atom()]) == b_side)
        f = tm.make_and(f, l.is_negated() ? tm.make_not(l.atom()) : l.atom());
    return f;
  }
  void expect_interpolant(const std::vector<TheoryLit>& lits, const Term* itp, const std::string& what)
  {
    ASSERT_NE(itp, nullptr) << what;
    const Term* a = side(lits, false);
    const Term* b = side(lits, true);
    // The twelve bits of k are cut into four words, lowest first: k = 100 gives x = 4, s = 4, t =
    // 1, y = 0. Where A holds the interpolant must be true, and where B holds it must be false.
    for (int k = 0; k < 8 * 8 * 8 * 8; ++k) {
      const std::vector<int> v{k & 7, (k >> 3) & 7, (k >> 6) & 7, (k >> 9) & 7};
      const bool i = holds(itp, v);
      if (holds(a, v)) {
        EXPECT_TRUE(i) << what << ": A does not imply " << itp->to_str();
      }
      if (holds(b, v)) {
        EXPECT_FALSE(i) << what << ": B meets " << itp->to_str();
      }
    }
    std::set<std::string> names = symbol_names(itp);
    EXPECT_FALSE(names.count("x") || names.count("y")) << what << ": a local word in " << itp->to_str();
  }
};

TEST_F(LiaRoute, ConflictsTheIntegersAnswer)
{
  struct Case {
    const char* name;
    std::vector<TheoryLit> lits;
  };
  // Why each is a conflict: "successor" has s = 2 against s = 5. "order" has s > 6 against s < y
  // <= 7. "masks" has s at most 3 against bit 2 of s being set. "sum" has s + t = 7 against s + t
  // < 4. "quotient" has s / 2 >= 3, so s >= 6, against s < 6.
  const std::vector<Case> cases = {
      {"successor", {lit(tm.make_equal(x, tm.make_bv_add(s, num(1))), Cls::A_LOCAL),
                     lit(tm.make_equal(x, num(3)), Cls::A_LOCAL), lit(tm.make_equal(s, num(5)), Cls::B_LOCAL)}},
      {"order", {lit(tm.make_bv_ult(x, s), Cls::A_LOCAL), lit(tm.make_equal(x, num(6)), Cls::A_LOCAL),
                 lit(tm.make_bv_ult(s, y), Cls::B_LOCAL), lit(tm.make_bv_ule(y, num(7)), Cls::B_LOCAL)}},
      {"masks", {lit(tm.make_equal(s, tm.make_bv_and(x, num(3))), Cls::A_LOCAL),
                 lit(tm.make_equal(tm.make_bv_and(s, num(4)), num(4)), Cls::B_LOCAL)}},
      {"sum", {lit(tm.make_equal(x, tm.make_bv_add(s, t)), Cls::A_LOCAL), lit(tm.make_equal(x, num(7)), Cls::A_LOCAL),
               lit(tm.make_equal(tm.make_bv_add(s, t), y), Cls::B_LOCAL), lit(tm.make_bv_ult(y, num(4)), Cls::B_LOCAL)}},
      {"quotient", {lit(tm.make_equal(x, tm.make_bv_udiv(s, num(2))), Cls::A_LOCAL),
                    lit(tm.make_bv_ule(num(3), x), Cls::A_LOCAL), lit(tm.make_bv_ult(s, num(6)), Cls::B_LOCAL)}},
  };
  for (const Case& c : cases) {
    colour_all(c.lits);
    Interpolator itp(&tm, nullptr, Interpolator::LIA_BIT, false, nullptr, &zolv::bv_lia_interpolant);
    BvProof p(c.lits);
    expect_interpolant(c.lits, itp.get_interpolant(&cls, &p), c.name);
    // In this mode the bit level may answer as well, and its interpolant would pass the
    // evaluation. The engine's name shows that the integers really found it.
    EXPECT_STREQ(itp.last_engine(), "lia") << c.name;
  }
}

TEST_F(LiaRoute, ConflictsHandedToTheBitLevel)
{
  struct Case {
    const char* name;
    std::vector<TheoryLit> lits;
  };
  // Refuted only by the bit-level side constraints the integer search never
  // sees (bitwise operations of two words, a product of two words).
  const std::vector<Case> cases = {
      {"and", {lit(tm.make_equal(tm.make_bv_and(x, s), num(1)), Cls::A_LOCAL),
               lit(tm.make_equal(s, y), Cls::B_LOCAL), lit(tm.make_equal(y, num(2)), Cls::B_LOCAL)}},
      {"xor", {lit(tm.make_equal(tm.make_bv_xor(x, s), num(7)), Cls::A_LOCAL), lit(tm.make_equal(x, num(7)), Cls::A_LOCAL),
               lit(tm.make_equal(s, y), Cls::B_LOCAL), lit(tm.make_bv_ult(num(0), y), Cls::B_LOCAL)}},
      {"product", {lit(tm.make_equal(tm.make_bv_mul(x, s), num(3)), Cls::A_LOCAL),
                   lit(tm.make_equal(s, tm.make_bv_mul(y, num(2))), Cls::B_LOCAL)}},
      {"variable shift", {lit(tm.make_equal(tm.make_bv_lshl(x, s), num(1)), Cls::A_LOCAL),
                          lit(tm.make_equal(s, y), Cls::B_LOCAL), lit(tm.make_bv_ult(num(0), y), Cls::B_LOCAL)}},
  };
  for (int option : {0, 1, 3}) {
    for (const Case& c : cases) {
      colour_all(c.lits);
      Interpolator itp(&tm, nullptr, Interpolator::mode_from_option(option), false, nullptr,
                       &zolv::bv_lia_interpolant);
      ASSERT_TRUE(itp.has_lia());
      BvProof p(c.lits);
      // The integer engine is asked on its own first and has to decline with null. The driver then
      // gets the same proof and must reach a valid interpolant through the bit level.
      itp.get_lia_interpolator()->init(&cls, &p);
      EXPECT_EQ(itp.get_lia_interpolator()->get_interpolant(false), nullptr) << c.name;
      const std::string what = std::string(c.name) + " option " + std::to_string(option);
      expect_interpolant(c.lits, itp.get_interpolant(&cls, &p), what);
      EXPECT_STREQ(itp.last_engine(), "bit") << what;
    }
  }
}

TEST_F(LiaRoute, ReadyAnswersAndSharedNames)
{
  zolv::bv::lazy::LiaInterpolator lia(&tm, &zolv::bv_lia_interpolant);
  const TheoryLit a1 = lit(tm.make_equal(x, s), Cls::A_LOCAL);
  const TheoryLit a_common = lit(tm.make_bv_ult(s, num(2)), Cls::A_LOCAL);
  const TheoryLit b1 = lit(tm.make_equal(y, s), Cls::B_LOCAL);
  const TheoryLit b2 = lit(tm.make_equal(y, num(5)), Cls::B_LOCAL);
  struct Row {
    const char* name;
    std::vector<TheoryLit> lits;
    const Term* want;
  };
  // With no A literal true is the answer, with no B literal false, and an A side over common
  // symbols is its own interpolant. The first two rows are satisfiable as they stand, for instance
  // by y = s = 5, so only the returned term is compared. The third expects "true and f",
  // unsimplified.
  const Row rows[] = {
      {"no A literal", {b1, b2}, tm.make_true()},
      {"no B literal", {a1, a_common}, tm.make_false()},
      {"A over common symbols", {a_common, b1, b2}, tm.make_and(tm.make_true(), a_common.atom())},
  };
  for (const Row& r : rows) {
    colour_all(r.lits);
    BvProof p(r.lits);
    // The engine is reused, so init has to replace all that the previous row left behind.
    lia.init(&cls, &p);
    EXPECT_EQ(lia.get_interpolant(false), r.want) << r.name;
    // Nothing was encoded for a ready answer.
    EXPECT_EQ(lia.encoder(), nullptr) << r.name;
  }

  // Two compound words over shared symbols: ".shared" and ".shared_0".
  const std::vector<TheoryLit> lits{lit(tm.make_equal(x, tm.make_bv_add(s, t)), Cls::A_LOCAL),
                                    lit(tm.make_equal(x, tm.make_bv_mul(s, num(3))), Cls::A_LOCAL),
                                    lit(tm.make_equal(tm.make_bv_add(s, t), y), Cls::B_LOCAL),
                                    lit(tm.make_equal(y, num(1)), Cls::B_LOCAL),
                                    lit(tm.make_equal(tm.make_bv_mul(s, num(3)), num(2)), Cls::B_LOCAL)};
  // A says that s + t equals s * 3, through x. B says that the first is 1 and the second 2. The
  // refutation therefore needs both compound words and can treat each as an opaque shared value.
  colour_all(lits);
  BvProof p(lits);
  lia.init(&cls, &p);
  // Encoding happens in init, so both sides can be inspected before an interpolant is asked for.
  ASSERT_NE(lia.encoder(), nullptr);
  const std::set<std::string> names = symbol_names(lia.encoded_a());
  EXPECT_TRUE(names.count(".shared") && names.count(".shared_0")) << lia.encoded_a()->to_str();
  const std::set<std::string> b_names = symbol_names(lia.encoded_b());
  // Both sides must use the same two names, or the integer solver would see no link between A and
  // B.
  EXPECT_TRUE(b_names.count(".shared") && b_names.count(".shared_0")) << lia.encoded_b()->to_str();
  // The evaluation also shows that the names ".shared" and ".shared_0" were turned back into words
  // over s and t, since otherwise the result would not fold to a constant.
  expect_interpolant(lits, lia.get_interpolant(false), "shared words");
}

}  // namespace
