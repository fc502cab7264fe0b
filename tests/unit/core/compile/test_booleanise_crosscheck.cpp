// Booleanisation checked against the BDD encoding on random expressions:
// booleanisation computes words with the bit-level word operations and
// scalar atoms through the encoding, the encoding evaluates the original
// expression with its own ADD-array word arithmetic. On every valid
// encoding of the variables the two must agree, for predicates and for
// every bit of word terms, over every word operator and widths 1 to 4.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bool_fixture.h"

namespace qorvy_test {
namespace {

// Random expressions are drawn by two mutually recursive builders, one for word terms and one for
// predicates, over the variables that the setup declares. Each test booleanises what it drew and
// compares the result with the untouched expression through the BDD encoding. The depth falls by
// one at every nested call, which is what ends the recursion. Operands are kept inside the defined
// range of their operators, so a difference points to the two evaluations and not to an undefined
// case.
class BooleaniseCrossCheck : public BoolEnv {
 protected:
  void SetUp() override
  {
    BoolEnv::SetUp();
    x = boolean("x");
    y = boolean("y");
    p = atom("p");
    q = atom("q");
    r = atom("r");
    e = enumeration("e", {p, q, r});
    k = range("k", 0, 5);
    ri = range("ri", 0, 1);
    a1 = wvar("a1", 1);
    a2 = wvar("a2", 2);
    const char *names[] = {"u", "v", "s", "t"};
    for (int n = 1; n <= 4; ++n) {
      for (int j = 0; j < 4; ++j) {
        const std::string name = std::string(names[j]) + std::to_string(n);
        // The row is the width and the column the name: columns 0 and 1 are unsigned, 2 and 3
        // signed, so words[3][2] is s3. Row 0 stays null because no width is 0.
        words[n][j] = wvar(name.c_str(), n, j >= 2);
      }
    }
    commit("m");
  }

  // Both ends are included, so pick(0, 9) < 2 holds for two values out of ten.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // The constant is drawn as a bit pattern even when signed: at width 4 it lies in 0 to 15, and 15
  // then stands for -1.
  node_ptr wconst(int n, bool sg) { return word(static_cast<uint64_t>(pick(0, (1 << n) - 1)), n, sg); }

  // A random word term of width n and the given signedness.
  node_ptr wterm(int n, bool sg, int depth)
  {
    // Depth 0 forces a leaf; above that, one call in five still stops early, which mixes shallow
    // and deep operands.
    if (depth <= 0 || pick(0, 9) < 2) {
      if (pick(0, 4) == 0) return wconst(n, sg);
      return words[n][(sg ? 2 : 0) + pick(0, 1)];
    }
    const int d = depth - 1;
    // The values 15 and 16 reach the default, which spends one level of depth without adding an
    // operator.
    switch (pick(0, 16)) {
      case 0: return node(NOT, wterm(n, sg, d));
      case 1: return node(UMINUS, wterm(n, sg, d));
      case 2: {
        static const int ops[] = {PLUS, MINUS, TIMES, AND, OR, XOR, XNOR};
        return node(ops[pick(0, 6)], wterm(n, sg, d), wterm(n, sg, d));
      }
      case 3: {
        // A divisor that cannot be zero.
        node_ptr divisor = node(OR, wterm(n, sg, d), word(1, n, sg));
        // The OR sets the lowest bit, so a 4-bit 0 becomes 1 and 6 becomes 7.
        return node(pick(0, 1) == 0 ? DIVIDE : MOD, wterm(n, sg, d), divisor);
      }
      case 4:
      case 5: {
        const int op = pick(0, 1) == 0 ? LSHIFT : RSHIFT;
        return node(op, wterm(n, sg, d), amount(n));
      }
      case 6: {
        const int op = pick(0, 1) == 0 ? LROTATE : RROTATE;
        return node(op, wterm(n, sg, d), amount(n));
      }
      case 7:
      // The last operand is the plain else branch, so the conditional has a value whatever the
      // condition gives.
      case 8: return node(pick(0, 1) == 0 ? CASE : IFTHENELSE, node(COLON, pred(d), wterm(n, sg, d)), wterm(n, sg, d));
      case 9: {
        if (n < 2) return wterm(n, sg, d);
        // Both parts need at least one bit: for n = 4 and hi = 3 the lower part is 1 wide. The
        // parts are unsigned, and a cast restores the sign when asked.
        const int hi = pick(1, n - 1);
        node_ptr c = node(CONCATENATION, wterm(hi, false, d), wterm(n - hi, false, d));
        return sg ? node(CAST_SIGNED, c) : c;
      }
      case 10: {
        const int wide = pick(n, 4);
        // The upper bound keeps the selection inside the operand: with wide = 4 and n = 2, lo is
        // at most 2, which selects bits 3 to 2.
        const int lo = pick(0, wide - n);
        node_ptr sel = node(BIT_SELECTION, wterm(wide, false, d), node(COLON, num(lo + n - 1), num(lo)));
        return sg ? node(CAST_SIGNED, sel) : sel;
      }
      case 11: {
        if (n < 2) return wterm(n, sg, d);
        const int by = pick(1, n - 1);
        return node(EXTEND, wterm(n - by, sg, d), num(by));
      }
      // The operand's width is independent of n, so the resize may narrow, widen or keep it.
      case 12: return node(WRESIZE, wterm(pick(1, 4), sg, d), num(n));
      case 13: return node(sg ? CAST_SIGNED : CAST_UNSIGNED, wterm(n, !sg, d));
      case 14:
        if (n == 1) return node(CAST_WORD1, pred(d));
        return wterm(n, sg, d);
      default: return wterm(n, sg, d);
    }
  }

  // Shift and rotation amounts that stay within the width.
  node_ptr amount(int n)
  {
    switch (pick(0, 3)) {
      case 0: return num(pick(0, n));
      case 1: return a1;
      // a2 reaches 3, which would exceed widths 1 and 2, so these use a1 with its maximum of 1.
      case 2: return n >= 3 ? a2 : a1;
      default: return ri;
    }
  }

  node_ptr pred(int depth)
  {
    if (depth <= 0 || pick(0, 9) < 2) {
      switch (pick(0, 6)) {
        case 0: return x;
        case 1: return y;
        case 2: return node(EQUAL, e, pick(0, 1) == 0 ? p : r);
        // k lies in 0 to 5, so the bound 0 makes this false for every value and 6 makes it true
        // for every value.
        case 3: return node(LT, k, num(pick(0, 6)));
        case 4: return node(SETIN, e, node(UNION, p, q));
        // Depth 0 makes the operand a leaf, so this case cannot recurse further.
        case 5: return node(CAST_BOOL, wterm(1, false, 0));
        default: return node(EQUAL, node(PLUS, k, num(1)), num(3));
      }
    }
    const int d = depth - 1;
    switch (pick(0, 11)) {
      case 0: return node(NOT, pred(d));
      case 1: {
        static const int ops[] = {AND, OR, XOR, XNOR, IMPLIES, IFF};
        return node(ops[pick(0, 5)], pred(d), pred(d));
      }
      case 2:
      case 3:
      case 4:
      case 5: {
        static const int ops[] = {EQUAL, NOTEQUAL, LT, GT, LE, GE};
        const int n = pick(1, 4);
        const bool sg = pick(0, 1) == 1;
        return node(ops[pick(0, 5)], wterm(n, sg, d), wterm(n, sg, d));
      }
      case 6: return node(CASE, node(COLON, pred(d), pred(d)), pred(d));
      case 7: return node(EQUAL, node(CASE, node(COLON, pred(d), num(pick(0, 3))), k), k);
      case 8: return node(NOTEQUAL, e, node(IFTHENELSE, node(COLON, pred(d), q), r));
      // The divisor is 1 to 3 and thus not zero, while the product reaches 10, beyond the range of
      // k itself.
      case 9: return node(GE, node(TIMES, k, num(2)), node(MOD, k, num(pick(1, 3))));
      default: return pred(d);
    }
  }

  // GoogleTest builds a new fixture object for each test, so the sequence restarts from this seed
  // and does not depend on which tests ran before.
  std::mt19937 rng{20261215};
  node_ptr x = nullptr, y = nullptr, p = nullptr, q = nullptr, r = nullptr, e = nullptr;
  node_ptr k = nullptr, ri = nullptr, a1 = nullptr, a2 = nullptr;
  node_ptr words[5][4] = {};
};

TEST_F(BooleaniseCrossCheck, PredicatesAgreeWithTheEncoding)
{
  for (int i = 0; i < 150; ++i) {
    node_ptr f = pred(4);
    node_ptr b = bexpr(f);
    ASSERT_NE(b, nullptr) << show(f);
    ASSERT_TRUE(same_under_mask(b, f)) << show(f) << "\nbooleanised: " << show(b);
  }
}

TEST_F(BooleaniseCrossCheck, EveryBitOfWordTermsAgreesWithTheEncoding)
{
  for (int i = 0; i < 120; ++i) {
    // Widths cycle fastest and signedness flips every four rounds, so eight rounds cover each pair
    // once and 120 rounds give 15 terms per pair.
    const int n = 1 + i % 4;
    const bool sg = (i / 4) % 2 == 1;
    node_ptr w = wterm(n, sg, 3);
    node_ptr b = bexpr(w);
    ASSERT_NE(b, nullptr) << show(w);
    // A term that folded to a constant comes back as one word number, which must be spread into
    // bits before it can be compared bit by bit.
    node_ptr bits = node_get_type(b) == NUMBER_UNSIGNED_WORD || node_get_type(b) == NUMBER_SIGNED_WORD
                        ? node_word_create_from_wordnumber(WORD_NUMBER(car(b)), env)
                        : b;
    std::vector<node_ptr> got = bits_of(bits);
    ASSERT_EQ(got.size(), static_cast<size_t>(n)) << show(w);
    for (int j = 0; j < n; ++j) {
      // Bit j of the original is a one-bit word, so comparing it with the word 1 turns it into a
      // predicate that can be set against the Boolean got[j].
      node_ptr original = node(EQUAL, node(BIT_SELECTION, w, node(COLON, num(j), num(j))), word(1, 1));
      ASSERT_TRUE(same_under_mask(got[static_cast<size_t>(j)], original))
          << show(w) << "\nbit " << j << ": " << show(got[static_cast<size_t>(j)]);
    }
  }
}

}  // namespace
}  // namespace qorvy_test
