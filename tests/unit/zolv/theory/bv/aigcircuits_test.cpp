// The AIG clausifier's operator circuits against the test's own meaning of
// the operators: at widths 1 to 6 over every pair of operand values (and
// every value of a constant operand, which takes the numeral paths), the
// graph simulated 64 patterns at a time; at widths 8, 32, 64 and 65 on
// random operands against the constants the term manager's simplifier folds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <random>
#include <string>

#include "unit/zolv/sweep_seed.h"
#include "bv_driver.h"
#include "bv_peers.h"
#include "bv_semantics.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/theory/bv/aigwordclausifier.h"

namespace bv_test {
namespace {

using zolv::AigManager;
using zolv::bv::AigWordClausifier;
typedef AigWordClausifier::AigList AigList;

// Simulates the cones of some outputs, 64 input patterns per call, with an
// explicit stack.
class Simulator {
 public:
  // Bit j of the result is the value of h under input pattern j. Bit 0 of a handle marks
  // complement, so nodes are stored with that bit cleared and the mark is applied to the final
  // word as an XOR with all ones. Node words stay in values between calls, so the outputs of one
  // graph share the work, but the calls must all pass the same input function until clear().
  std::uint64_t value(AigManager::Lit h, const std::function<std::uint64_t(int)>& input)
  {
    std::vector<AigManager::Lit> stack{h & ~std::uint64_t(1)};
    while (!stack.empty()) {
      AigManager::Lit n = stack.back();
      if (values.count(n)) {
        stack.pop_back();
        continue;
      }
      const zolv::Aig_* x = AigManager::aig_node(n);
      // A node without a right child is a leaf. Index 0 is the constant true, hence all ones;
      // false is the same node reached through a complemented handle.
      if (!x->right) {
        int v = AigManager::aig_var_index(n);
        values[n] = v == 0 ? ~std::uint64_t(0) : input(v);
        stack.pop_back();
        continue;
      }
      AigManager::Lit l = x->left & ~std::uint64_t(1), r = x->right & ~std::uint64_t(1);
      // The node stays on the stack below its missing children and is looked at again once they
      // have words, so children are computed before parents without recursion, whatever the depth
      // of the graph.
      if (!values.count(l) || !values.count(r)) {
        if (!values.count(l)) stack.push_back(l);
        if (!values.count(r)) stack.push_back(r);
        continue;
      }
      // Complement marks sit on the edges, not on the nodes, so each child's word is flipped here
      // before the AND.
      std::uint64_t a = values[l] ^ ((x->left & 1) ? ~std::uint64_t(0) : 0);
      std::uint64_t b = values[r] ^ ((x->right & 1) ? ~std::uint64_t(0) : 0);
      values[n] = a & b;
      stack.pop_back();
    }
    return values[h & ~std::uint64_t(1)] ^ ((h & 1) ? ~std::uint64_t(0) : 0);
  }
  void clear() { values.clear(); }

 private:
  std::unordered_map<AigManager::Lit, std::uint64_t> values;
};

// The variable index of each bit of a blasted leaf.
std::vector<int> var_indexes(AigWordClausifier& c, const Term* x)
{
  std::vector<int> out;
  // The term must already have been blasted, since the result of lookup is dereferenced at once.
  // out[i] belongs to bit i, the lowest bit first.
  for (AigManager::Lit h : *c.lookup(x)) out.push_back(AigManager::aig_var_index(h));
  return out;
}

// Pattern j of batch k holds the operand pair p = 64k + j, a = p >> w and
// b = p mod 2^w; the result bits of pattern j read back as a number.
struct PairBatch {
  unsigned w;
  std::uint64_t first;
  std::map<int, std::uint64_t> inputs;

  // xs and ys are the variable indexes of the two operands. The loop transposes: a variable's word
  // collects its bit from 64 patterns. At w = 2, pattern 6 of batch 0 is p = 6, so a = 1 and b =
  // 2, which sets bit 6 in the words of xs[0] and ys[1].
  PairBatch(unsigned width, std::uint64_t k, const std::vector<int>& xs, const std::vector<int>& ys)
      : w(width), first(64 * k)
  {
    for (unsigned i = 0; i < xs.size(); ++i)
      for (unsigned j = 0; j < 64; ++j) {
        std::uint64_t p = first + j, a = p >> w, b = p & mask(w);
        if ((a >> i) & 1) inputs[xs[i]] |= std::uint64_t(1) << j;
        if (i < ys.size() && ((b >> i) & 1)) inputs[ys[i]] |= std::uint64_t(1) << j;
      }
  }
  std::uint64_t operator()(int v) const
  {
    // A variable that is 0 in all 64 patterns has no entry, so a missing index reads as 0.
    auto it = inputs.find(v);
    return it == inputs.end() ? 0 : it->second;
  }
};

std::uint64_t word_at(Simulator& sim, const AigList& word, const PairBatch& batch, unsigned j)
{
  // The simulator computes each node once for the batch, so calls with another j only pick a
  // different bit of the stored words. This needs a sim that has seen no other batch. std::cref
  // keeps the map from being copied into the std::function for each bit.
  std::uint64_t r = 0;
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((sim.value(word[i], std::cref(batch)) >> j) & 1) r |= std::uint64_t(1) << i;
  return r;
}

TEST(AigCircuits, BinaryOperatorsOverEveryPairOfValues)
{
  TermManager tm;
  for (unsigned w = 1; w <= 6; ++w) {
    const Term* x = tm.make_constant(tm.make_symbol("x" + std::to_string(w), tm.get_bv_type(w)));
    const Term* y = tm.make_constant(tm.make_symbol("y" + std::to_string(w), tm.get_bv_type(w)));
    for (int op : kBinary) {
      const std::string what = std::string(SymbolTag::to_str(op)) + " width " + std::to_string(w);
      // One clausifier serves the symbolic term and the numeral terms of an operator, so x and y
      // keep their variable indexes and xs and ys stay valid below.
      AigWordClausifier c(&tm, false);
      const Term* t = build(tm, op, x, y);
      c.bit_blast(t);
      const AigList word = *c.lookup(t);
      const std::vector<int> xs = var_indexes(c, x), ys = var_indexes(c, y);
      // At width 6 there are 4096 pairs, which fill 64 batches; at width 1 there are 4, and the
      // bound on j stops after them.
      const std::uint64_t pairs = std::uint64_t(1) << (2 * w);
      for (std::uint64_t k = 0; 64 * k < pairs; ++k) {
        PairBatch batch(w, k, xs, ys);
        Simulator sim;
        for (unsigned j = 0; j < 64 && batch.first + j < pairs; ++j) {
          std::uint64_t p = batch.first + j, a = p >> w, b = p & mask(w);
          ASSERT_EQ(word_at(sim, word, batch, j), meaning(op, w, a, b)) << what << " on " << a << ", " << b;
        }
      }
      // A numeral as either operand: the constant multiplier and the
      // shifts by a numeral, one circuit per value.
      for (std::uint64_t v = 0; v <= mask(w); ++v) {
        const Term* cv = tm.make_bv_number(static_cast<int>(v), w);
        for (int side = 0; side < 2; ++side) {
          const Term* tc = side == 0 ? build(tm, op, cv, y) : build(tm, op, x, cv);
          c.bit_blast(tc);
          const AigList wc = *c.lookup(tc);
          const std::vector<int> free = side == 0 ? ys : xs;
          // Here the pattern number is the value of the free operand: pattern 5 sets bits 0 and 2.
          // At width 6 the values 0 to 63 fit one batch exactly, so the loop runs once at each
          // width tested.
          for (std::uint64_t k = 0; 64 * k <= mask(w); ++k) {
            std::map<int, std::uint64_t> in;
            for (unsigned i = 0; i < w; ++i)
              for (unsigned j = 0; j < 64; ++j)
                if (((64 * k + j) >> i) & 1) in[free[i]] |= std::uint64_t(1) << j;
            Simulator sim;
            auto input = [&in](int var) { return in.count(var) ? in[var] : std::uint64_t(0); };
            for (unsigned j = 0; j < 64 && 64 * k + j <= mask(w); ++j) {
              std::uint64_t u = 64 * k + j, r = 0;
              for (std::size_t i = 0; i < wc.size(); ++i)
                if ((sim.value(wc[i], input) >> j) & 1) r |= std::uint64_t(1) << i;
              // Puts the operands back in their order, which matters for subtraction, division,
              // shifts and the orderings.
              std::uint64_t a = side == 0 ? v : u, b = side == 0 ? u : v;
              ASSERT_EQ(r, meaning(op, w, a, b)) << what << " on " << a << ", " << b << " (numeral side " << side << ")";
            }
          }
        }
      }
    }
  }
}

TEST(AigCircuits, UnaryAndStructuralOperatorsOverEveryValue)
{
  TermManager tm;
  for (unsigned w = 1; w <= 6; ++w) {
    const Term* x = tm.make_constant(tm.make_symbol("u" + std::to_string(w), tm.get_bv_type(w)));
    struct Case {
      std::string what;
      const Term* t;
      std::function<std::uint64_t(std::uint64_t)> f;
    };
    std::vector<Case> cases;
    const std::uint64_t m = mask(w);
    cases.push_back({"not", tm.make_bv_not(x), [m](std::uint64_t v) { return ~v & m; }});
    cases.push_back({"neg", tm.make_bv_neg(x), [m](std::uint64_t v) { return (~v + 1) & m; }});
    // The counts run past two full turns, so that reduction modulo the width is tested too. For w
    // = 3, k = 4 the rotation is by r = 1, and 110 becomes 101. With r = 0 the second shift is by
    // w, at most 6 bits, which leaves 0 and gives v back.
    for (unsigned k = 0; k <= 2 * w + 1; ++k) {
      unsigned r = k % w;
      cases.push_back({"rol " + std::to_string(k), tm.make_bv_rotate_left(k, x),
                       [=](std::uint64_t v) { return ((v << r) | (v >> (w - r))) & m; }});
      cases.push_back({"ror " + std::to_string(k), tm.make_bv_rotate_right(k, x),
                       [=](std::uint64_t v) { return ((v >> r) | (v << (w - r))) & m; }});
    }
    for (unsigned hi = 0; hi < w; ++hi)
      for (unsigned lo = 0; lo <= hi; ++lo)
        cases.push_back({"extract " + std::to_string(hi) + " " + std::to_string(lo), tm.make_bv_extract(hi, lo, x),
                         [=](std::uint64_t v) { return (v >> lo) & mask(hi - lo + 1); }});
    for (unsigned k = 0; k <= 3; ++k) {
      cases.push_back({"zext " + std::to_string(k), tm.make_bv_zero_extend(k, x), [](std::uint64_t v) { return v; }});
      // The value is read as signed in w bits and cut to the new width: for w = 2, k = 3, the
      // pattern 10 is -2 and becomes 11110.
      cases.push_back({"sext " + std::to_string(k), tm.make_bv_sign_extend(k, x),
                       [=](std::uint64_t v) { return static_cast<std::uint64_t>(sval(v, w)) & mask(w + k); }});
    }
    for (const Case& cs : cases) {
      AigWordClausifier c(&tm, false);
      c.bit_blast(cs.t);
      const AigList word = *c.lookup(cs.t);
      unsigned long n = 0;
      tm.is_bv_type(cs.t->get_symbol()->get_output_type(), &n);
      ASSERT_EQ(word.size(), n) << cs.what;
      const std::vector<int> xs = var_indexes(c, x);
      Simulator sim;
      // One batch holds all values of x, since w is at most 6. No indexes are given for a second
      // operand, so no other variable is set.
      PairBatch batch(0, 0, xs, {});
      // With w = 0 the pattern number is the value of x.
      for (std::uint64_t a = 0; a <= m; ++a)
        EXPECT_EQ(word_at(sim, word, batch, static_cast<unsigned>(a)), cs.f(a)) << cs.what << " width " << w << " of " << a;
    }
  }
}

// The numerals and the expected values of wide operands come from the term
// manager's folding of constants.
TEST(AigCircuits, WideOperatorsAgreeWithFoldedConstants)
{
  TermManager tm;
  zolv::StdTermSimplifier simplifier(&tm);
  std::mt19937_64 rng(zolv_test::sweep_seed(65));
  for (unsigned w : {8u, 32u, 64u, 65u}) {
    const Term* x = tm.make_constant(tm.make_symbol("wx" + std::to_string(w), tm.get_bv_type(w)));
    const Term* y = tm.make_constant(tm.make_symbol("wy" + std::to_string(w), tm.get_bv_type(w)));
    // 64 random pairs, edge values among them.
    std::vector<zolv::QNumber> as, bs;
    // j mod 8 chooses the edge cases: 1 makes a all ones, 2 makes b zero (division by zero, shift
    // by nothing), 3 makes b = 7, and 4 replaces b by j mod w, a shift amount below the width. At
    // w = 8, j = 12 gives b = 4. The other bits are random.
    for (unsigned j = 0; j < 64; ++j) {
      zolv::QNumber a, b;
      for (unsigned i = 0; i < w; ++i) {
        zolv::BVNumber::set_bit(a, i, j % 8 == 1 ? true : (rng() & 1));
        zolv::BVNumber::set_bit(b, i, j % 8 == 2 ? false : j % 8 == 3 ? i < 3 : (rng() & 1));
      }
      if (j % 8 == 4) b = zolv::QNumber(static_cast<long>(j % w));
      as.push_back(a);
      bs.push_back(b);
    }
    for (int op : kBinary) {
      const std::string what = std::string(SymbolTag::to_str(op)) + " width " + std::to_string(w);
      AigWordClausifier c(&tm, false);
      const Term* t = build(tm, op, x, y);
      c.bit_blast(t);
      const AigList word = *c.lookup(t);
      const std::vector<int> xs = var_indexes(c, x), ys = var_indexes(c, y);
      std::map<int, std::uint64_t> in;
      for (unsigned j = 0; j < 64; ++j)
        for (unsigned i = 0; i < w; ++i) {
          if (zolv::BVNumber::test_bit(as[j], i)) in[xs[i]] |= std::uint64_t(1) << j;
          if (zolv::BVNumber::test_bit(bs[j], i)) in[ys[i]] |= std::uint64_t(1) << j;
        }
      auto input = [&in](int var) { return in.count(var) ? in[var] : std::uint64_t(0); };
      Simulator sim;
      // The simplifier is switched on only now, after t was built and blasted from the symbolic
      // operands. The same build call on two numerals then folds to the constant that serves as
      // the expected value.
      tm.set_simplifier(&simplifier);
      tm.enable_simplifications(true);
      for (unsigned j = 0; j < 64; ++j) {
        const Term* folded = build(tm, op, tm.make_bv_number(as[j], w), tm.make_bv_number(bs[j], w));
        zolv::QNumber expected;
        // Predicates fold to true or false, not to a numeral, so they take a separate path.
        bool boolean = folded->get_symbol()->get_output_type() == tm.get_bool_type();
        if (!boolean) {
          ASSERT_TRUE(tm.is_number(folded->get_symbol(), &expected)) << what << " not folded";
        }
        for (std::size_t i = 0; i < word.size(); ++i) {
          bool bit = (sim.value(word[i], input) >> j) & 1;
          bool want = boolean ? folded == tm.make_true() : zolv::BVNumber::test_bit(expected, i);
          ASSERT_EQ(bit, want) << what << " bit " << i << " of pattern " << j;
        }
      }
      // Switched off again so that the next operator's term reaches the clausifier as built.
      tm.enable_simplifications(false);
      tm.set_simplifier(nullptr);
    }
  }
}

// The circuit of each operator printed gate by gate as SMT-LIB (bits of the
// operands as extracts, one let per AND node) and proved equal to the
// operator by z3, at width 8.
std::string circuit_text(const AigList& word, const std::map<int, std::string>& bit_of)
{
  // name maps an uncomplemented handle to the text that stands for it: an operand bit, #b1 for the
  // constant, or the name of a let. It is shared by all outputs, so a gate used by several bits is
  // defined once.
  std::map<AigManager::Lit, std::string> name;
  std::string lets;
  int lets_open = 0;
  auto ref = [&](AigManager::Lit h) {
    std::string n = name[h & ~std::uint64_t(1)];
    return (h & 1) ? "(bvnot " + n + ")" : n;
  };
  for (AigManager::Lit out : word) {
    std::vector<AigManager::Lit> stack{out & ~std::uint64_t(1)};
    while (!stack.empty()) {
      AigManager::Lit n = stack.back();
      if (name.count(n)) {
        stack.pop_back();
        continue;
      }
      const zolv::Aig_* x = AigManager::aig_node(n);
      if (!x->right) {
        int v = AigManager::aig_var_index(n);
        // at() throws for a variable that is no bit of x or y, so a circuit with a free variable
        // of its own would fail here.
        name[n] = v == 0 ? "#b1" : bit_of.at(v);
        stack.pop_back();
        continue;
      }
      AigManager::Lit l = x->left & ~std::uint64_t(1), r = x->right & ~std::uint64_t(1);
      if (!name.count(l) || !name.count(r)) {
        if (!name.count(l)) stack.push_back(l);
        if (!name.count(r)) stack.push_back(r);
        continue;
      }
      // The map grows with each node, leaves included, so its size gives a fresh number: with two
      // operand bits named, the first gate is n2. Each let is nested in the ones before it, and as
      // children are named first, a definition refers only to names already in scope.
      std::string id = "n" + std::to_string(name.size());
      lets += "(let ((" + id + " (bvand " + ref(x->left) + " " + ref(x->right) + "))) ";
      ++lets_open;
      name[n] = id;
      stack.pop_back();
    }
  }
  std::string concat;
  // SMT-LIB's concat puts its first argument on top, and word[0] is the lowest bit, so later bits
  // go in front: three bits give (concat b2 (concat b1 b0)).
  for (std::size_t i = 0; i < word.size(); ++i) concat = i == 0 ? ref(word[0]) : "(concat " + ref(word[i]) + " " + concat + ")";
  return lets + concat + std::string(static_cast<std::size_t>(lets_open), ')');
}

TEST(AigCircuits, Z3ProvesEachCircuitEqualToItsOperator)
{
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  TermManager tm;
  const unsigned w = 8;
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(w)));
  const Term* y = tm.make_constant(tm.make_symbol("y", tm.get_bv_type(w)));
  // Taken in step with kBinary through k, so the order of the names must be the order of the
  // operators there.
  const char* smt[] = {"bvand", "bvor", "bvxor", "bvadd", "bvsub", "bvmul", "bvudiv", "bvurem", "bvsdiv", "bvsrem",
                       "bvshl", "bvlshr", "bvashr", "concat", "bvcomp", "=", "bvult", "bvule", "bvslt", "bvsle"};
  std::string script = "(set-option :print-success false)\n(declare-fun x () (_ BitVec 8))\n(declare-fun y () (_ BitVec 8))\n";
  std::size_t k = 0;
  for (int op : kBinary) {
    AigWordClausifier c(&tm, false);
    const Term* t = build(tm, op, x, y);
    c.bit_blast(t);
    std::map<int, std::string> bit_of;
    std::vector<int> xs = var_indexes(c, x), ys = var_indexes(c, y);
    for (unsigned i = 0; i < w; ++i) {
      bit_of[xs[i]] = "((_ extract " + std::to_string(i) + " " + std::to_string(i) + ") x)";
      bit_of[ys[i]] = "((_ extract " + std::to_string(i) + " " + std::to_string(i) + ") y)";
    }
    std::string meaning = std::string("(") + smt[k++] + " x y)";
    bool boolean = t->get_symbol()->get_output_type() == tm.get_bool_type();
    // A predicate is of sort Bool in SMT-LIB while its circuit is one bit, so it is turned into
    // #b1 or #b0 before the comparison.
    if (boolean) meaning = "(ite " + meaning + " #b1 #b0)";
    // The negated equality is asserted, so unsat means that no pair of operands separates circuit
    // and operator. push and pop keep one operator's assertion out of the next check.
    script += "(push 1)\n(assert (not (= " + meaning + " " + circuit_text(*c.lookup(t), bit_of) + ")))\n(check-sat)\n(pop 1)\n";
  }
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  ASSERT_EQ(lines.size(), k) << script;
  for (std::size_t i = 0; i < k; ++i) EXPECT_EQ(lines[i], "unsat") << smt[i];
}

// The structure the circuits promise: no shifter for a numeral amount, no
// adder for a zero factor, the factor one giving the operand itself.
TEST(AigCircuits, NumeralOperandsBuildNoGeneralCircuit)
{
  TermManager tm;
  AigWordClausifier c(&tm, false);
  const Term* y = tm.make_constant(tm.make_symbol("y", tm.get_bv_type(8)));
  // This atom is blasted first so that the bits of y have their nodes before the count is taken;
  // whatever the later terms add would then show in num_nodes.
  c.bit_blast(tm.make_bv_ule(y, y));
  const std::uint64_t before = c.get_aig_manager().num_nodes();
  // A shift by 3 only rewires the bits and fills in constants. The amount 9 is beyond the width 8,
  // so the arithmetic shift gives copies of the sign bit.
  for (const Term* t : {tm.make_bv_lshl(y, tm.make_bv_number(3, 8)), tm.make_bv_ashr(y, tm.make_bv_number(9, 8)),
                        tm.make_bv_mul(tm.make_bv_number(1, 8), y), tm.make_bv_mul(tm.make_bv_number(0, 8), y)})
    c.bit_blast(t);
  EXPECT_EQ(c.get_aig_manager().num_nodes(), before);
  // Building the product again must return the very term blasted above, or the lookup would not
  // find it.
  EXPECT_EQ(*c.lookup(tm.make_bv_mul(tm.make_bv_number(1, 8), y)), *c.lookup(y));
  EXPECT_EQ(*c.lookup(tm.make_bv_mul(tm.make_bv_number(0, 8), y)), AigList(8, c.get_aig_manager().aig_false()));
  const AigList& x = *c.lookup(y);
  AigList sign(8, x[7]);
  EXPECT_EQ(*c.lookup(tm.make_bv_ashr(y, tm.make_bv_number(9, 8))), sign);
}

// The value of a finite binary16 pattern, exactly.
double half_value(unsigned bits)
{
  // Exponent field 0 means zero or a subnormal, frac * 2^-24; otherwise the hidden bit adds 1024.
  // The pattern 0x3e00 has exp = 15 and frac = 512, so 1536 * 2^-10 = 1.5. Exponent 31 is not
  // handled, so the caller has to leave out infinities and NaNs.
  const int sign = (bits >> 15) & 1, exp = (bits >> 10) & 31;
  const unsigned frac = bits & 1023;
  double v = exp == 0 ? std::ldexp(frac, -24) : std::ldexp(1024 + frac, exp - 25);
  return sign ? -v : v;
}

// The low w bits of the two's complement of v rounded by mode (0 nearest
// even, 1 toward zero, 2 toward +inf, 3 toward -inf), by the C library.
std::uint64_t rounded(double v, int mode, unsigned w)
{
  // nearbyint follows the current rounding mode of the C library, which is nearest even unless
  // changed. A mode not listed, here 4, rounds to nearest with ties away from zero: 2.5 gives 2,
  // 2, 3, 2, 3 for modes 0 to 4.
  double r = mode == 0   ? std::nearbyint(v)
             : mode == 1 ? std::trunc(v)
             : mode == 2 ? std::ceil(v)
             : mode == 3 ? std::floor(v)
                         : std::round(v);
  std::int64_t i = static_cast<std::int64_t>(r);
  // At w = 4, -2.5 rounded down is -3, whose low bits are 1101, or 13. A shift by 64 would be
  // undefined, hence the separate case.
  return w >= 64 ? static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i) & ((std::uint64_t(1) << w) - 1);
}

// FP_TO_BV of binary16 inputs simulated against the C library's rounding:
// every finite input for each constant mode at widths 20 (no overflow) and
// 4 (low bits only), and a symbolic mode whose three bits take each of the
// five codes.
TEST(AigCircuits, FloatToIntegerRoundsAsIeee)
{
  TermManager tm;
  AigWordClausifier c(&tm, false);
  c.set_fp_combination(true);
  const Term* x = tm.make_constant(tm.make_symbol("h", tm.get_fp_type(5, 10)));
  const Term* rmv = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
  // The position in this array is the mode number passed to rounded(), and the test expects the
  // symbolic mode's bits to use the same codes.
  const Term* modes[] = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                         tm.make_fprounding_minus_inf(), tm.make_fprounding_away()};
  struct Out {
    const Term* t;
    int mode;  // -1: the symbolic one
    unsigned w;
  };
  std::vector<Out> outs;
  // Twenty bits hold each rounded input as a signed number, since 65504 is below 2^19; four bits
  // keep only the integer modulo 16.
  for (unsigned w : {20u, 4u})
    for (int m = 0; m < 5; ++m) outs.push_back({tm.make_fp_to_bv(w, modes[m], x), m, w});
  outs.push_back({tm.make_fp_to_bv(20, rmv, x), -1, 20});
  for (const Out& o : outs) c.bit_blast(o.t);
  std::vector<const Term*> fresh;
  ASSERT_TRUE(c.get_new_fp_terms(fresh));
  // The variable is reported once, as are rounding-mode variables.
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), x), 1);
  // FP_AS_IEEEBV gives the variable's own handles.
  c.bit_blast(tm.make_fp_as_ieeebv(x));
  EXPECT_EQ(*c.lookup(tm.make_fp_as_ieeebv(x)), *c.lookup(x));
  // Maps a variable index to its bit in the pattern counter: bits 0 to 15 are the float, 16 to 18
  // the rounding-mode code.
  std::unordered_map<int, int> bit_of;
  const AigList& xs = *c.lookup(x);
  ASSERT_EQ(xs.size(), 16u);
  for (int i = 0; i < 16; ++i) bit_of[AigManager::aig_var_index(xs[static_cast<std::size_t>(i)])] = i;
  const AigList& rs = *c.lookup(rmv);
  ASSERT_EQ(rs.size(), 3u);
  for (int i = 0; i < 3; ++i) bit_of[AigManager::aig_var_index(rs[static_cast<std::size_t>(i)])] = 16 + i;
  Simulator sim;
  std::size_t compared = 0;
  const bool sweeps = std::getenv("QORVY_SWEEPS") != nullptr;
  // The counter has the mode code above the 16 input bits, so 5 << 16 stops after code 4. The step
  // of 64 divides 2^16, so the code is the same for a whole batch.
  for (unsigned base = 0; base < (5u << 16); base += 64) {
    // Patterns base .. base + 63: 16 input bits, then 3 mode bits (the
    // codes 0-4 only: the others are no mode).
    auto input = [&](int v) {
      const int bit = bit_of.at(v);
      std::uint64_t word = 0;
      for (unsigned j = 0; j < 64; ++j)
        if (((base + j) >> bit) & 1) word |= std::uint64_t(1) << j;
      return word;
    };
    // input reads base, so words kept from the previous batch would be wrong now.
    sim.clear();
    const unsigned symbolic_mode = base >> 16;
    // Every input for rounding to nearest at width 20; the other outputs on
    // one batch in eight (all of them in sweeps).
    const bool sampled = sweeps || (base / 64) % 8 == 3;
    for (const Out& o : outs) {
      // The constant modes need each input once.
      if (o.mode >= 0 && symbolic_mode != 0) continue;
      if (!(o.mode == 0 && o.w == 20) && !sampled) continue;
      if (o.mode < 0 && !sampled) continue;
      const AigList& bits = *c.lookup(o.t);
      ASSERT_EQ(bits.size(), o.w);
      std::vector<std::uint64_t> got(o.w);
      for (unsigned i = 0; i < o.w; ++i) got[i] = sim.value(bits[i], input);
      for (unsigned j = 0; j < 64; ++j) {
        const unsigned h = (base + j) & 0xffff;
        if (((h >> 10) & 31) == 31) continue;  // NaN and infinities: any value
        const int mode = o.mode >= 0 ? o.mode : static_cast<int>(symbolic_mode);
        std::uint64_t value = 0;
        for (unsigned i = 0; i < o.w; ++i) value |= ((got[i] >> j) & 1) << i;
        ASSERT_EQ(value, rounded(half_value(h), mode, o.w))
            << "input " << std::hex << h << std::dec << " " << half_value(h) << " mode " << mode << " width " << o.w;
        ++compared;
      }
    }
  }
  // Guards against the filters above skipping too much. There are 63488 finite inputs; the full
  // output plus nine constant outputs and five symbolic codes at one eighth make 174592
  // comparisons, and a sweep makes 15 * 63488 = 952320.
  EXPECT_GT(compared, sweeps ? 500000u : 100000u);
}

// The examples of float32: 2.5, 3.5, -2.5, 0.5, 1.5, 0.75, zeros and the
// smallest subnormal, and a value too wide for the word.
TEST(AigCircuits, FloatToIntegerExamples)
{
  TermManager tm;
  AigWordClausifier c(&tm, false);
  c.set_fp_combination(true);
  const Term* x = tm.make_constant(tm.make_symbol("f", tm.get_fp_type(8, 23)));
  const Term* modes[] = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                         tm.make_fprounding_minus_inf(), tm.make_fprounding_away()};
  std::vector<const Term*> ts;
  for (const Term* m : modes) ts.push_back(tm.make_fp_to_bv(8, m, x));
  for (const Term* t : ts) c.bit_blast(t);
  const AigList& xs = *c.lookup(x);
  std::unordered_map<int, int> bit_of;
  for (int i = 0; i < 32; ++i) bit_of[AigManager::aig_var_index(xs[static_cast<std::size_t>(i)])] = i;
  // The one input fills all 64 patterns with the same bits, so bit 0 of each simulated word is the
  // answer. memcpy takes the float's bit pattern without converting the value.
  auto eval = [&](float f, int mode) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Simulator sim;
    auto input = [&](int v) { return ((bits >> bit_of.at(v)) & 1) ? ~std::uint64_t(0) : 0; };
    unsigned value = 0;
    const AigList& out = *c.lookup(ts[static_cast<std::size_t>(mode)]);
    for (unsigned i = 0; i < 8; ++i) value |= static_cast<unsigned>(sim.value(out[i], input) & 1) << i;
    return value;
  };
  struct Row {
    float f;
    unsigned even, zero, up, down, away;
  };
  const float tiny = std::ldexp(1.0f, -149);
  // Expected words are the low 8 bits in two's complement: -2.5 toward zero is -2, or 0xfe, and
  // toward minus infinity -3, or 0xfd. 1000.25 rounds to 1000 = 0x3e8, of which 0xe8 remains;
  // rounding up gives 1001 and 0xe9. The smallest subnormal still rounds up to 1, and its negative
  // down to -1, 0xff.
  const Row rows[] = {
      {2.5f, 2, 2, 3, 2, 3},          {3.5f, 4, 3, 4, 3, 4},         {-2.5f, 0xfe, 0xfe, 0xfe, 0xfd, 0xfd},
      {0.5f, 0, 0, 1, 0, 1},          {1.5f, 2, 1, 2, 1, 2},         {0.75f, 1, 0, 1, 0, 1},
      {0.0f, 0, 0, 0, 0, 0},          {-0.0f, 0, 0, 0, 0, 0},        {tiny, 0, 0, 1, 0, 0},
      {-tiny, 0, 0, 0, 0xff, 0},      {1000.25f, 0xe8, 0xe8, 0xe9, 0xe8, 0xe8},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(eval(r.f, 0), r.even) << r.f;
    EXPECT_EQ(eval(r.f, 1), r.zero) << r.f;
    EXPECT_EQ(eval(r.f, 2), r.up) << r.f;
    EXPECT_EQ(eval(r.f, 3), r.down) << r.f;
    EXPECT_EQ(eval(r.f, 4), r.away) << r.f;
  }
}

}  // namespace
}  // namespace bv_test
