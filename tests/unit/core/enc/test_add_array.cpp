// Word arithmetic on arrays of ADDs, checked against two's-complement
// integer arithmetic written here: every operator on widths 1 to 4, over
// all constant operands and over variable operands read at every
// assignment, then the edge cases of failure leaves and amount kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../wff/expr_env.h"
#include "core/dd/dd.h"
#include "core/enc/AddArray.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "kdd/kdd.h"
#include "core/node/node_errors.h"

namespace qorvy_test {
namespace {

// What one result is expected to be: a value of its width, or every bit
// the failure leaf of the message.
struct Expect {
  // Exactly one of the two fields is set, as of() and fails() ensure: check() looks at failure
  // first and otherwise dereferences value without a test.
  std::optional<uint64_t> value;
  const char *failure = nullptr;
  static Expect of(uint64_t v) { return Expect{v, nullptr}; }
  static Expect fails(const char *m) { return Expect{std::nullopt, m}; }
};

// These texts are compared in full with the message in the failure leaf, so a change of wording in
// the operators has to be repeated here. The address of kRotate also serves to recognise the
// rotations in the test of amounts.
const char kDivZero[] = "Division by zero";
const char kLeftShift[] = "Right operand of left-shift is out of range";
const char kRightShift[] = "Right operand of right-shift is out of range";
const char kRotate[] = "Right operand of rotate operation is out of range";

// The n lowest bits set, for example mask(3) = 7. Width 64 is handled apart because shifting a
// 64-bit value by 64 is undefined.
uint64_t mask(int n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }
// Reads the low n bits as two's complement: if the top bit is set, 2^n is subtracted, so
// to_signed(0xa, 4) = 10 - 16 = -6. n must lie between 1 and 63 to keep both shifts defined.
int64_t to_signed(uint64_t v, int n)
{
  v &= mask(n);
  return (v >> (n - 1)) & 1u ? static_cast<int64_t>(v) - static_cast<int64_t>(uint64_t{1} << n)
                             : static_cast<int64_t>(v);
}
// The way back from to_signed: the conversion to unsigned works modulo 2^64, so the low n bits are
// the two's-complement pattern, and wrap(-6, 4) = 0xa.
uint64_t wrap(int64_t v, int n) { return static_cast<uint64_t>(v) & mask(n); }

// Shifts and rotations by k (k > n handled by the callers).
uint64_t shl(uint64_t a, int64_t k, int n) { return k >= n ? 0 : (a << k) & mask(n); }
uint64_t lshr(uint64_t a, int64_t k, int n) { return k >= n ? 0 : (a & mask(n)) >> k; }
// The sign fills the vacated positions. ashr(0x8, 1, 4) goes from -8 to -4, which is 0xc; from k =
// n on only the sign is left, so ashr(0x8, 4, 4) is 0xf.
uint64_t ashr(uint64_t a, int64_t k, int n)
{
  const int64_t s = to_signed(a, n);
  return wrap(k >= n ? (s < 0 ? -1 : 0) : s >> k, n);
}
// Bits that leave at the top come back at the bottom: rotl(0x9, 1, 4) is (0x12 | 0x1) cut to four
// bits, 0x3. a must already fit in n bits, since the right shift does not mask it. A full turn
// reduces to k = 0 and returns a.
uint64_t rotl(uint64_t a, int64_t k, int n)
{
  k %= n;
  return k == 0 ? a : ((a << k) | (a >> (n - k))) & mask(n);
}
// Turning right by k is turning left by n - k: rotr(0x1, 1, 4) = rotl(0x1, 3, 4) = 0x8. The outer
// remainder brings n - 0 back to 0.
uint64_t rotr(uint64_t a, int64_t k, int n) { return rotl(a, (n - k % n) % n, n); }

// Builds operand words from constants or diagram variables and reads results leaf by leaf. Arrays
// returned by the helpers and by the operators belong to the test, which destroys them before it
// asks the manager for leftover references.
class AddArrayTest : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    dd = DD_MGR(TamrixEnv_get_value(env, ENV_DD_MGR));
    // A fatal failure in set-up keeps the test body from running with a null manager.
    ASSERT_NE(dd, nullptr);
    words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  }

  ErrorMgr_ptr errmgr() { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }

  AddArray_ptr constant(uint64_t v, int n)
  {
    // v is cut to n bits first, so a caller may pass a wider value.
    return AddArray_from_word_number(dd, WordNumberMgr_integer_to_word_number(words, v & mask(n), n));
  }

  // The word of the variables first .. first+n-1 (first the least
  // significant).
  AddArray_ptr variables(int first, int n)
  {
    AddArray_ptr a = AddArray_create(n);
    for (int i = 0; i < n; ++i) {
      bdd_ptr v = bdd_new_var_with_index(dd, first + i);
      // The ADD is handed to the array and released with it, so only the intermediate BDD is freed
      // here. Position i holds variable first + i, which ties bits of the word to bits of an
      // assignment.
      AddArray_set_n(a, i, bdd_to_add(dd, v));
      bdd_free(dd, v);
    }
    return a;
  }

  // The leaf is not freed here: the array takes it over.
  AddArray_ptr leaf_array(node_ptr leaf) { return AddArray_from_add(add_leaf(dd, leaf)); }

  // The leaf of f under the assignment (bit i: variable i).
  node_ptr leaf_at(add_ptr f, uint64_t assignment)
  {
    // Follows one path from the root: at a node of variable j, bit j of the assignment selects the
    // then or the else child. Variables that the diagram does not test are skipped, so bits of the
    // assignment without a node do no harm.
    while (!add_isleaf(f)) {
      f = (assignment >> add_index(dd, f)) & 1u ? add_then(dd, f) : add_else(dd, f);
    }
    return add_get_leaf(dd, f);
  }

  // Compares every bit of r at the assignment with the expectation; the
  // text of the first difference, empty when they agree.
  std::string check(AddArray_ptr r, uint64_t assignment, int width, const Expect &e)
  {
    // The width is compared first because the loop below reads every position up to the expected
    // one.
    if (AddArray_get_size(r) != width) {
      return "width " + std::to_string(AddArray_get_size(r)) + " instead of " + std::to_string(width);
    }
    for (int i = 0; i < width; ++i) {
      node_ptr leaf = leaf_at(AddArray_get_n(r, i), assignment);
      // A failure has to reach every bit of the result; a single ordinary bit counts as a
      // difference.
      if (e.failure != nullptr) {
        if (node_get_type(leaf) != FAILURE) return "bit " + std::to_string(i) + " is no failure";
        if (std::string(ErrorMgr_failure_get_msg(errmgr(), leaf)) != e.failure) {
          return std::string("failure '") + ErrorMgr_failure_get_msg(errmgr(), leaf) + "'";
        }
      } else {
        const bool want = (*e.value >> i) & 1u;
        // Truth values are compared by pointer with the shared nodes, so a leaf that holds, say,
        // the number 1 does not pass for true.
        if (leaf != (want ? T() : F())) return "bit " + std::to_string(i) + " wrong";
      }
    }
    // Callers compare the returned text with "", so that a mismatch prints its own description.
    return "";
  }

  DDMgr_ptr dd = nullptr;
  WordNumberMgr_ptr words = nullptr;
};

// Unary operators fit this shape too: their entries ignore the second operand.
typedef std::function<AddArray_ptr(DDMgr_ptr, AddArray_ptr, AddArray_ptr)> BinaryOp;
typedef std::function<Expect(uint64_t, uint64_t, int)> BinaryRef;

struct BinaryCase {
  const char *name;
  BinaryOp op;
  BinaryRef ref;
  int result_width;  // 0: the operand width; 1: a one-bit result
};

// Pairs each operator with a reference in plain integer arithmetic. Both operands have width n,
// and the references cut their result back to n bits where it could grow beyond them or turn
// negative.
std::vector<BinaryCase> binary_cases()
{
  // Turns a predicate into a reference whose value is 1 or 0, matching the one-bit result of the
  // comparisons.
  auto cmp = [](auto f) {
    return [f](uint64_t a, uint64_t b, int n) { return Expect::of(f(a, b, n) ? 1 : 0); };
  };
  // The references capture this by value, because they live on in the returned table after the
  // function has ended.
  auto sgn = [](uint64_t v, int n) { return to_signed(v, n); };
  return {
      {"plus", AddArray_word_plus, [](uint64_t a, uint64_t b, int n) { return Expect::of((a + b) & mask(n)); }, 0},
      {"minus", AddArray_word_minus, [](uint64_t a, uint64_t b, int n) { return Expect::of((a - b) & mask(n)); }, 0},
      {"times", AddArray_word_times, [](uint64_t a, uint64_t b, int n) { return Expect::of((a * b) & mask(n)); }, 0},
      {"unsigned_divide", AddArray_word_unsigned_divide,
       [](uint64_t a, uint64_t b, int) { return b == 0 ? Expect::fails(kDivZero) : Expect::of(a / b); }, 0},
      {"unsigned_mod", AddArray_word_unsigned_mod,
       [](uint64_t a, uint64_t b, int) { return b == 0 ? Expect::fails(kDivZero) : Expect::of(a % b); }, 0},
      {"signed_divide", AddArray_word_signed_divide,
       [sgn](uint64_t a, uint64_t b, int n) {
         // Zero is tested first because integer division by zero is undefined in C++; the operator
         // itself must answer with a failure leaf.
         if (b == 0) return Expect::fails(kDivZero);
         // The quotient is truncated toward zero: -7 / 2 is -3. At width 4, -8 / -1 is 8, which
         // does not fit and wraps to the pattern of -8.
         return Expect::of(wrap(sgn(a, n) / sgn(b, n), n));
       },
       0},
      {"signed_mod", AddArray_word_signed_mod,
       [sgn](uint64_t a, uint64_t b, int n) {
         if (b == 0) return Expect::fails(kDivZero);
         // The remainder takes the sign of the dividend: -7 % 2 is -1, stored at width 4 as 0xf.
         return Expect::of(wrap(sgn(a, n) % sgn(b, n), n));
       },
       0},
      {"equal", AddArray_word_equal, cmp([](uint64_t a, uint64_t b, int) { return a == b; }), 1},
      {"not_equal", AddArray_word_not_equal, cmp([](uint64_t a, uint64_t b, int) { return a != b; }), 1},
      {"unsigned_less", AddArray_word_unsigned_less, cmp([](uint64_t a, uint64_t b, int) { return a < b; }), 1},
      {"unsigned_less_equal", AddArray_word_unsigned_less_equal,
       cmp([](uint64_t a, uint64_t b, int) { return a <= b; }), 1},
      {"unsigned_greater", AddArray_word_unsigned_greater, cmp([](uint64_t a, uint64_t b, int) { return a > b; }),
       1},
      {"unsigned_greater_equal", AddArray_word_unsigned_greater_equal,
       cmp([](uint64_t a, uint64_t b, int) { return a >= b; }), 1},
      {"signed_less", AddArray_word_signed_less,
       cmp([sgn](uint64_t a, uint64_t b, int n) { return sgn(a, n) < sgn(b, n); }), 1},
      {"signed_less_equal", AddArray_word_signed_less_equal,
       cmp([sgn](uint64_t a, uint64_t b, int n) { return sgn(a, n) <= sgn(b, n); }), 1},
      {"signed_greater", AddArray_word_signed_greater,
       cmp([sgn](uint64_t a, uint64_t b, int n) { return sgn(a, n) > sgn(b, n); }), 1},
      {"signed_greater_equal", AddArray_word_signed_greater_equal,
       cmp([sgn](uint64_t a, uint64_t b, int n) { return sgn(a, n) >= sgn(b, n); }), 1},
      {"and", [](DDMgr_ptr d, AddArray_ptr a, AddArray_ptr b) { return AddArray_word_apply_binary(d, a, b, add_and); },
       [](uint64_t a, uint64_t b, int) { return Expect::of(a & b); }, 0},
      {"xnor", [](DDMgr_ptr d, AddArray_ptr a, AddArray_ptr b) { return AddArray_word_apply_binary(d, a, b, add_xnor); },
       [](uint64_t a, uint64_t b, int n) { return Expect::of(~(a ^ b) & mask(n)); }, 0},
      {"not_left", [](DDMgr_ptr d, AddArray_ptr a, AddArray_ptr) { return AddArray_word_apply_unary(d, a, add_not); },
       [](uint64_t a, uint64_t, int n) { return Expect::of(~a & mask(n)); }, 0},
      {"unary_minus", [](DDMgr_ptr d, AddArray_ptr a, AddArray_ptr) { return AddArray_word_unary_minus(d, a); },
       [](uint64_t a, uint64_t, int n) { return Expect::of((0 - a) & mask(n)); }, 0},
      // Word amounts of the operand's own width.
      {"left_shift", [](DDMgr_ptr d, AddArray_ptr a, AddArray_ptr b) { return AddArray_word_left_shift(d, a, b, true); },
       [](uint64_t a, uint64_t b, int n) {
         // An amount equal to the width is still in range and shifts everything out; only larger
         // ones fail. At width 2, amount 2 gives 0 and amount 3 fails, while at width 1 no amount
         // can be too large.
         return b > static_cast<uint64_t>(n) ? Expect::fails(kLeftShift) : Expect::of(shl(a, b, n));
       },
       0},
      {"unsigned_right_shift",
       [](DDMgr_ptr d, AddArray_ptr a, AddArray_ptr b) { return AddArray_word_unsigned_right_shift(d, a, b, true); },
       [](uint64_t a, uint64_t b, int n) {
         return b > static_cast<uint64_t>(n) ? Expect::fails(kRightShift) : Expect::of(lshr(a, b, n));
       },
       0},
      {"signed_right_shift",
       [](DDMgr_ptr d, AddArray_ptr a, AddArray_ptr b) { return AddArray_word_signed_right_shift(d, a, b, true); },
       [](uint64_t a, uint64_t b, int n) {
         // The limit is the same, but a shift by the full width leaves copies of the sign bit
         // instead of zeros.
         return b > static_cast<uint64_t>(n) ? Expect::fails(kRightShift) : Expect::of(ashr(a, b, n));
       },
       0},
      {"left_rotate", [](DDMgr_ptr d, AddArray_ptr a, AddArray_ptr b) { return AddArray_word_left_rotate(d, a, b, true); },
       [](uint64_t a, uint64_t b, int n) {
         // Rotation by the full width is accepted and gives the operand back; larger amounts fail
         // rather than being reduced.
         return b > static_cast<uint64_t>(n) ? Expect::fails(kRotate) : Expect::of(rotl(a, b, n));
       },
       0},
      {"right_rotate",
       [](DDMgr_ptr d, AddArray_ptr a, AddArray_ptr b) { return AddArray_word_right_rotate(d, a, b, true); },
       [](uint64_t a, uint64_t b, int n) {
         return b > static_cast<uint64_t>(n) ? Expect::fails(kRotate) : Expect::of(rotr(a, b, n));
       },
       0},
  };
}

// Goes through every pair of operands, 256 of them at width 4. With constant operands the result
// depends on no variable, so reading it at assignment 0 is enough.
TEST_F(AddArrayTest, EveryOperatorOnConstantOperandsMatchesIntegerArithmetic)
{
  for (const BinaryCase &c : binary_cases()) {
    for (int n = 1; n <= 4; ++n) {
      const int width = c.result_width == 1 ? 1 : n;
      for (uint64_t a = 0; a <= mask(n); ++a) {
        for (uint64_t b = 0; b <= mask(n); ++b) {
          AddArray_ptr x = constant(a, n), y = constant(b, n);
          AddArray_ptr r = c.op(dd, x, y);
          EXPECT_EQ(check(r, 0, width, c.ref(a, b, n)), "") << c.name << " " << a << ", " << b << " width " << n;
          // The operator does not consume its operands, so all three arrays are released here. A
          // forgotten one would show in the reference check after the loops.
          AddArray_destroy(dd, r);
          AddArray_destroy(dd, y);
          AddArray_destroy(dd, x);
        }
      }
    }
  }
  // Zero means that no diagram is still referenced beyond what the manager itself holds.
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

TEST_F(AddArrayTest, EveryOperatorOnVariableOperandsAtEveryAssignment)
{
  for (int n = 1; n <= 4; ++n) {
    // x lies on variables 0 to n-1 and y on n to 2n-1, so the operands are independent; width 4
    // uses eight variables.
    AddArray_ptr x = variables(0, n), y = variables(n, n);
    for (const BinaryCase &c : binary_cases()) {
      const int width = c.result_width == 1 ? 1 : n;
      // Applied once per operator and width: the result holds the outcome for all pairs at once,
      // and the loops only read it.
      AddArray_ptr r = c.op(dd, x, y);
      for (uint64_t a = 0; a <= mask(n); ++a) {
        for (uint64_t b = 0; b <= mask(n); ++b) {
          // The low n bits of the assignment carry a and the next n carry b: for n = 3, a = 5 and
          // b = 2 it is 5 | 16 = 21.
          const std::string diff = check(r, a | (b << n), width, c.ref(a, b, n));
          EXPECT_EQ(diff, "") << c.name << " " << a << ", " << b << " width " << n;
          // Leaves only the inner loop, so at most one difference is reported for each a.
          if (!diff.empty()) break;
        }
      }
      AddArray_destroy(dd, r);
    }
    // The operands were not changed (the signed comparisons exchange sign
    // bits only in their own copies).
    for (int i = 0; i < n; ++i) {
      // Each element is a single variable, so the index at its root shows whether the operand is
      // still the one that was built.
      EXPECT_EQ(add_index(dd, AddArray_get_n(x, i)), i);
      EXPECT_EQ(add_index(dd, AddArray_get_n(y, i)), n + i);
    }
    AddArray_destroy(dd, y);
    AddArray_destroy(dd, x);
  }
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

TEST_F(AddArrayTest, IntegerAndNarrowWordAmounts)
{
  // Integer amounts: the selector of variables 4..6 reads s, the amount is
  // s - 2 (so -2 .. 5: negative, in range and too large for every width).
  for (int n = 1; n <= 4; ++n) {
    AddArray_ptr x = variables(0, n);
    // The starting leaf is the amount for selector 0; the loop then lays the other seven over it.
    // The selector variables begin at 4 because x uses up to variables 0 to 3.
    add_ptr amount = add_leaf(dd, num(-2));
    for (int sel = 1; sel < 8; ++sel) {
      // Becomes the conjunction that holds for exactly one selector value: for sel = 5, variable 4
      // and not variable 5 and variable 6.
      add_ptr is_sel = add_true(dd);
      for (int j = 0; j < 3; ++j) {
        bdd_ptr v = bdd_new_var_with_index(dd, 4 + j);
        add_ptr lit = bdd_to_add(dd, v);
        // add_dup gives the positive case a reference of its own, so l can be freed in the same
        // way in both cases.
        add_ptr l = (sel >> j) & 1 ? add_dup(lit) : add_not(dd, lit);
        add_and_accumulate(dd, &is_sel, l);
        add_free(dd, l);
        add_free(dd, lit);
        bdd_free(dd, v);
      }
      add_ptr value = add_leaf(dd, num(sel - 2));
      // The previous diagram becomes the else branch: selectors not handled yet keep what they
      // had. It is freed only after the new one has been built from it.
      add_ptr next = add_ifthenelse(dd, is_sel, value, amount);
      add_free(dd, value);
      add_free(dd, is_sel);
      add_free(dd, amount);
      amount = next;
    }
    // The array takes over the last diagram, so amount is not freed separately; destroying amt
    // releases it.
    AddArray_ptr amt = AddArray_from_add(amount);
    // Unlike the table above, this one keeps the operators' last argument open: the loops pass
    // false for integer amounts and true for words.
    struct Op {
      const char *name;
      AddArray_ptr (*op)(DDMgr_ptr, AddArray_ptr, AddArray_ptr, bool);
      const char *failure;
      int64_t limit;  // largest amount in range
      uint64_t (*ref)(uint64_t, int64_t, int);
    } ops[] = {
        {"left_shift", AddArray_word_left_shift, kLeftShift, n, shl},
        {"unsigned_right_shift", AddArray_word_unsigned_right_shift, kRightShift, n, lshr},
        {"signed_right_shift", AddArray_word_signed_right_shift, kRightShift, n, ashr},
        {"left_rotate", AddArray_word_left_rotate, kRotate, n, rotl},
        {"right_rotate", AddArray_word_right_rotate, kRotate, n, rotr},
    };
    for (const Op &op : ops) {
      AddArray_ptr r = op.op(dd, x, amt, false);
      for (uint64_t a = 0; a <= mask(n); ++a) {
        for (int sel = 0; sel < 8; ++sel) {
          const int64_t k = sel - 2;
          // The range is checked before the reference is called, since a negative shift is
          // undefined in C++. At width 2 the amounts 0 to 2 are computed, while -2, -1 and 3 to 5
          // must fail.
          const Expect e = k < 0 || k > op.limit ? Expect::fails(op.failure) : Expect::of(op.ref(a, k, n));
          // a occupies bits 0 to 3 of the assignment and the selector bits 4 to 6, whatever the
          // width: a = 5 with sel = 3 is 53 and stands for an amount of 1.
          EXPECT_EQ(check(r, a | (static_cast<uint64_t>(sel) << 4), n, e), "")
              << op.name << " " << a << " by " << k << " width " << n;
        }
      }
      AddArray_destroy(dd, r);
    }
    AddArray_destroy(dd, amt);

    // Word amounts narrower and wider than the operand.
    for (int m = 1; m <= 3; ++m) {
      AddArray_ptr w = variables(4, m);
      // The largest amount that m bits can hold: 1, 3 or 7.
      const uint64_t range = mask(m);
      for (const Op &op : ops) {
        AddArray_ptr r = op.op(dd, x, w, true);
        for (uint64_t a = 0; a <= mask(n); ++a) {
          for (uint64_t k = 0; k <= range; ++k) {
            const bool rotation = op.failure == kRotate;
            const uint64_t last = rotation ? std::min<uint64_t>(static_cast<uint64_t>(n), range) : n;
            // k never exceeds range, so for shifts and rotations alike this comes down to k > n.
            // For n = 2 and m = 2 only amount 3 fails; for m = 1 nothing can fail.
            const Expect e = k > last && (rotation || static_cast<uint64_t>(n) < range)
                                 ? Expect::fails(op.failure)
                                 : Expect::of(op.ref(a, static_cast<int64_t>(k), n));
            EXPECT_EQ(check(r, a | (k << 4), n, e), "")
                << op.name << " " << a << " by word " << k << " of " << m << " width " << n;
          }
        }
        AddArray_destroy(dd, r);
      }
      AddArray_destroy(dd, w);
    }
    AddArray_destroy(dd, x);
  }
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

TEST_F(AddArrayTest, DivisionEdgeCases)
{
  // In each row a equals q * b + r at width 4. For -7 and 2 that is -3 * 2 - 1; for -8 and -1 the
  // product 8 wraps to -8.
  struct Row {
    bool is_signed;
    int64_t a, b;
    int64_t q, r;  // expected quotient and remainder
  } rows[] = {{false, 7, 2, 3, 1}, {true, -7, 2, -3, -1}, {true, 7, -2, -3, 1}, {true, -8, -1, -8, 0}};
  for (const Row &row : rows) {
    // Negative operands enter as bit patterns: -7 becomes 9.
    AddArray_ptr x = constant(wrap(row.a, 4), 4), y = constant(wrap(row.b, 4), 4);
    AddArray_ptr q = row.is_signed ? AddArray_word_signed_divide(dd, x, y) : AddArray_word_unsigned_divide(dd, x, y);
    AddArray_ptr r = row.is_signed ? AddArray_word_signed_mod(dd, x, y) : AddArray_word_unsigned_mod(dd, x, y);
    EXPECT_EQ(check(q, 0, 4, Expect::of(wrap(row.q, 4))), "") << row.a << " / " << row.b;
    EXPECT_EQ(check(r, 0, 4, Expect::of(wrap(row.r, 4))), "") << row.a << " % " << row.b;
    for (AddArray_ptr p : {q, r, y, x}) AddArray_destroy(dd, p);
  }
  // 8 / 0: the failure leaf of kind 0 at the current node's line in all
  // bits of both results.
  node_ptr at = NodeMgr_new_lined_node(nodes, DIVIDE, nullptr, nullptr, 42);
  // Set before the divisions, because the failure takes its line from the current node at the time
  // it is made; this is how 42 gets into the leaves.
  ErrorMgr_set_the_node(errmgr(), at);
  AddArray_ptr x = constant(8, 4), zero = constant(0, 4);
  AddArray_ptr q = AddArray_word_unsigned_divide(dd, x, zero);
  AddArray_ptr r = AddArray_word_signed_mod(dd, x, zero);
  for (AddArray_ptr res : {q, r}) {
    for (int i = 0; i < 4; ++i) {
      // Both operands are constant, so each result bit is itself a leaf and needs no walk through
      // a diagram.
      node_ptr leaf = add_get_leaf(dd, AddArray_get_n(res, i));
      ASSERT_EQ(node_get_type(leaf), FAILURE);
      EXPECT_STREQ(ErrorMgr_failure_get_msg(errmgr(), leaf), kDivZero);
      EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr(), leaf), FAILURE_DIV_BY_ZERO);
      EXPECT_EQ(ErrorMgr_failure_get_lineno(errmgr(), leaf), 42);
    }
  }
  // Cleared before the node is freed, so that the error manager does not keep a pointer to freed
  // memory.
  ErrorMgr_set_the_node(errmgr(), nullptr);
  NodeMgr_free_node(nodes, at);
  for (AddArray_ptr p : {q, r, zero, x}) AddArray_destroy(dd, p);
}

TEST_F(AddArrayTest, ShiftEdgeCases)
{
  AddArray_ptr x = constant(0x3, 4);
  // Makes the amount an integer leaf; such amounts go with false as the operators' last argument.
  auto by = [&](int k) { return leaf_array(num(k)); };
  // All rows use width 4 and test around that limit. Amount 4 is accepted: it empties the left
  // shift, fills the right shift of 1000 with the sign to 1111 and turns 0110 once around. Amounts
  // 5 and -1 fail.
  struct Row {
    const char *name;
    AddArray_ptr (*op)(DDMgr_ptr, AddArray_ptr, AddArray_ptr, bool);
    uint64_t word;
    int amount;
    Expect e;
  } rows[] = {
      {"left 4", AddArray_word_left_shift, 0x3, 4, Expect::of(0)},
      {"left 5", AddArray_word_left_shift, 0x3, 5, Expect::fails(kLeftShift)},
      {"left -1", AddArray_word_left_shift, 0x3, -1, Expect::fails(kLeftShift)},
      {"signed right 1000 by 4", AddArray_word_signed_right_shift, 0x8, 4, Expect::of(0xf)},
      {"rotate 4", AddArray_word_left_rotate, 0x6, 4, Expect::of(0x6)},
      {"rotate 5", AddArray_word_right_rotate, 0x6, 5, Expect::fails(kRotate)},
  };
  for (const Row &row : rows) {
    AddArray_ptr w = constant(row.word, 4), a = by(row.amount);
    AddArray_ptr r = row.op(dd, w, a, false);
    EXPECT_EQ(check(r, 0, 4, row.e), "") << row.name;
    for (AddArray_ptr p : {r, a, w}) AddArray_destroy(dd, p);
  }
  // A non-constant one-bit word amount is a word, not an integer: shifted
  // by 0 or 1.
  AddArray_ptr one_bit = variables(0, 1);
  // The flag true marks the amount as a word. Variable 0 is its only bit, so assignment 0 keeps
  // 0x3 and assignment 1 doubles it to 0x6.
  AddArray_ptr r = AddArray_word_left_shift(dd, x, one_bit, true);
  EXPECT_EQ(check(r, 0, 4, Expect::of(0x3)), "");
  EXPECT_EQ(check(r, 1, 4, Expect::of(0x6)), "");
  for (AddArray_ptr p : {r, one_bit, x}) AddArray_destroy(dd, p);
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

TEST_F(AddArrayTest, StructuralOperators)
{
  AddArray_ptr w = constant(0xa, 4);  // 1010, -6 signed
  // Each make() builds its own size, range or second operand, applies the operator and releases it
  // again. The lambdas refer to w, so they must run before w is destroyed. Signed resizing to 3 is
  // no plain cut: it keeps the sign bit and the two lowest bits, 1010 to 110, while the unsigned
  // one keeps the three lowest, 010. Growing to 6 repeats the sign, 111010, or adds zeros, 001010.
  struct Row {
    const char *name;
    std::function<AddArray_ptr()> make;
    int width;
    uint64_t value;
  } rows[] = {
      {"signed resize to 3", [&] { AddArray_ptr k = leaf_array(num(3)); AddArray_ptr r = AddArray_word_signed_resize(dd, w, k); AddArray_destroy(dd, k); return r; }, 3, 0x6},
      {"unsigned resize to 3", [&] { AddArray_ptr k = leaf_array(num(3)); AddArray_ptr r = AddArray_word_unsigned_resize(dd, w, k); AddArray_destroy(dd, k); return r; }, 3, 0x2},
      {"signed resize to 6", [&] { AddArray_ptr k = leaf_array(num(6)); AddArray_ptr r = AddArray_word_signed_resize(dd, w, k); AddArray_destroy(dd, k); return r; }, 6, 0x3a},
      {"unsigned resize to 6", [&] { AddArray_ptr k = leaf_array(num(6)); AddArray_ptr r = AddArray_word_unsigned_resize(dd, w, k); AddArray_destroy(dd, k); return r; }, 6, 0x0a},
      {"resize to 4", [&] { AddArray_ptr k = leaf_array(num(4)); AddArray_ptr r = AddArray_word_signed_resize(dd, w, k); AddArray_destroy(dd, k); return r; }, 4, 0xa},
      {"signed extend by 2", [&] { AddArray_ptr k = leaf_array(num(2)); AddArray_ptr r = AddArray_word_signed_extend(dd, w, k); AddArray_destroy(dd, k); return r; }, 6, 0x3a},
      {"unsigned extend by 2", [&] { AddArray_ptr k = leaf_array(num(2)); AddArray_ptr r = AddArray_word_unsigned_extend(dd, w, k); AddArray_destroy(dd, k); return r; }, 6, 0x0a},
      {"bits 2:1", [&] { AddArray_ptr k = leaf_array(node(COLON, num(2), num(1))); AddArray_ptr r = AddArray_word_bit_selection(dd, w, k); AddArray_destroy(dd, k); return r; }, 2, 0x1},
      {"10 :: 011", [&] { AddArray_ptr h = constant(0x2, 2), l = constant(0x3, 3); AddArray_ptr r = AddArray_word_concatenation(dd, h, l); AddArray_destroy(dd, h); AddArray_destroy(dd, l); return r; }, 5, 0x13},
  };
  for (const Row &row : rows) {
    AddArray_ptr r = row.make();
    EXPECT_EQ(check(r, 0, row.width, Expect::of(row.value)), "") << row.name;
    AddArray_destroy(dd, r);
  }
  AddArray_destroy(dd, w);
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

// The else operand is made from one failure leaf while the then operand has three bits; the result
// must still be three bits wide, with the failure in each of them when the condition is false.
TEST_F(AddArrayTest, IfThenElseWithAFailureElse)
{
  AddArray_ptr c = variables(0, 1), t = constant(0x5, 3);
  node_ptr f = ErrorMgr_failure_make(errmgr(), "case", FAILURE_CASE_NOT_EXHAUSTIVE, 3);
  AddArray_ptr e = leaf_array(f);
  AddArray_ptr r = AddArray_word_ite(dd, c, t, e);
  EXPECT_EQ(check(r, 1, 3, Expect::of(0x5)), "");
  // Compares the node itself, so the original failure must be passed on rather than a new one with
  // the same message.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(leaf_at(AddArray_get_n(r, i), 0), f);
  for (AddArray_ptr p : {r, e, t, c}) AddArray_destroy(dd, p);
}

TEST_F(AddArrayTest, ArraysOwnTheirElements)
{
  AddArray_ptr x = variables(0, 3);
  EXPECT_EQ(AddArray_get_add(x), AddArray_get_n(x, 0));
  // Each element is one variable node with two leaves. Leaves shared between elements are counted
  // again for each element, which gives 3 * 3 = 9.
  EXPECT_EQ(AddArray_get_add_size(x, dd), 9);
  AddArray_ptr copy = AddArray_duplicate(x);
  // The copy holds the same diagrams, not new ones, yet with references of its own: both arrays
  // are destroyed below and the final check must still find nothing left.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AddArray_get_n(copy, i), AddArray_get_n(x, i));
  // x0 and x1 and x2 / or: leaves TRUE at the all-ones / all-zero points.
  add_ptr all = AddArray_make_conjunction(dd, x);
  add_ptr any = AddArray_make_disjunction(dd, x);
  for (uint64_t a = 0; a < 8; ++a) {
    // Assignment 7 sets all three variables and is the only point where the conjunction holds; the
    // disjunction fails only at 0.
    EXPECT_EQ(leaf_at(all, a), a == 7 ? T() : F());
    EXPECT_EQ(leaf_at(any, a), a != 0 ? T() : F());
  }
  add_free(dd, all);
  add_free(dd, any);
  AddArray_ptr empty = AddArray_create(4);
  // The size stays 0 until elements are set, whatever number was passed on creation.
  EXPECT_EQ(AddArray_get_size(empty), 0);
  AddArray_destroy(dd, empty);
  AddArray_destroy(dd, copy);
  AddArray_destroy(dd, x);
  EXPECT_EQ(dd_checkzeroref(dd), 0);
}

}  // namespace
}  // namespace qorvy_test
