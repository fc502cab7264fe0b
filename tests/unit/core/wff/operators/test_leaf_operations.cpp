// Leaf operations on constants: 32-bit wrap-around, both division rules,
// failure propagation, the reports of unsuitable operands, and sets.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/wff/operators/operators.h"
#include "operators_env.h"
#include "core/node/node_errors.h"

namespace qorvy_test {
namespace {

// Applies the leaf operations to constant nodes and checks the folded result, the failure node or
// the reported error. Most checks compare node pointers, which works because equal nodes are
// expected to be one shared node. A result comes back along one of three paths: a constant, a
// failure node returned as an ordinary value, or an error that abandons the call and is caught by
// ErrorMgr_protect. Division depends on an option in the environment, so the order in which a test
// switches it matters.
typedef node_ptr (*LeafOp)(node_ptr, node_ptr, TamrixEnv_ptr);

class LeafOps : public OperatorsEnv {
 public:
  node_ptr failure(const char *msg, int line = 3)
  {
    // The kind differs from FAILURE_DIV_BY_ZERO, so a failure passed through cannot be mistaken
    // for one made by a division.
    return ErrorMgr_failure_make(errmgr, msg, FAILURE_CASE_NOT_EXHAUSTIVE, line);
  }
  // No helper switches the option back, so a test that needs both rules has to run its truncating
  // half first.
  void old_division() { ASSERT_TRUE(unset_use_ansi_c_div_op(opts)); }
  node_ptr list(std::vector<node_ptr> elems)
  {
    node_ptr l = nullptr;
    // Building from the back leaves the first element at the head: {1, 2} becomes CONS(1, CONS(2,
    // null)), and an empty vector gives null. The test k-- > 0 compares before it decrements, so
    // the unsigned index does not wrap inside the body.
    for (size_t k = elems.size(); k-- > 0;) l = node(CONS, elems[k], l);
    return l;
  }
  std::vector<node_ptr> elems(node_ptr l)
  {
    std::vector<node_ptr> res;
    for (; l != nullptr; l = cdr(l)) {
      // A bare constant is not a list here, so an operation that returns one instead of a CONS
      // chain fails this check.
      EXPECT_EQ(node_get_type(l), CONS);
      res.push_back(car(l));
    }
    return res;
  }
};

// Unary operations share the two-operand signature; their rows put 0 in b, which has no effect on
// the expected value.
struct NumberCase {
  const char *name;
  LeafOp op;
  int a, b;
  int expected;
};

TEST_F(LeafOps, NumbersFoldExactlyWithin32Bits)
{
  // Several rows land exactly on a limit, for example -65536 * 32768 = -2147483648, to show that
  // the range check does not refuse the last value that fits.
  const NumberCase cases[] = {
      {"plus", node_plus, 2, 3, 5},
      {"plus to the greatest", node_plus, INT_MAX - 1, 1, INT_MAX},
      {"minus to the least", node_minus, INT_MIN + 1, 1, INT_MIN},
      {"minus", node_minus, 3, 10, -7},
      {"times", node_times, -6, 7, -42},
      {"times to the least", node_times, -65536, 32768, INT_MIN},
      {"negation of greatest", node_unary_minus, INT_MAX, 0, -INT_MAX},
      {"negation", node_unary_minus, 5, 0, -5},
  };
  for (const NumberCase &c : cases) {
    node_ptr r = c.op(num(c.a), num(c.b), env);
    EXPECT_EQ(r, num(c.expected)) << c.name;
  }
}

// A result no 32-bit integer holds is refused with the operation, never
// wrapped around (the same arithmetic is exact over unbounded integers).
TEST_F(LeafOps, NumbersOutOfRangeAreRefused)
{
  // The rows leave the range by differing amounts: 65536 * 65536 is 2^32 and would wrap to 0,
  // while the least integer divided by -1 is 2147483648, one above the greatest. The negation row
  // matches just the common prefix of the message.
  const struct {
    LeafOp op;
    int a, b;
    const char *text;
  } cases[] = {
      {node_plus, INT_MAX, 1, "integer constant out of range: 2147483647 + 1"},
      {node_minus, INT_MIN, 1, "integer constant out of range: -2147483648 - 1"},
      {node_times, 65536, 65536, "integer constant out of range: 65536 * 65536"},
      {node_times, INT_MAX, 2, "integer constant out of range: 2147483647 * 2"},
      {node_unary_minus, INT_MIN, 0, "integer constant out of range: "},
      {node_divide, INT_MIN, -1, "integer constant out of range: -2147483648 / -1"},
  };
  // Under the old rule the remainder of -5 by the least integer is
  // -5 + least, below the range.
  const bool ansi = opt_use_ansi_c_div_op(opts);
  for (const auto &c : cases) {
    // The capture file is emptied so that err() shows this row's message alone. Truncating does
    // not move the file position, so without the rewind the next message would be written after a
    // gap of zero bytes.
    std::rewind(errors);
    ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
    // ErrorMgr_protect returns false when the call was abandoned by an error, so false is the
    // expected outcome here.
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { c.op(num(c.a), num(c.b), env); })) << c.text;
    EXPECT_NE(err().find(c.text), std::string::npos) << c.text << ": " << err();
  }
  // The remainder of that quotient is 0 and folds.
  EXPECT_EQ(node_mod(num(INT_MIN), num(-1), env), num(0));
  ASSERT_TRUE(ansi);
  // Truncation gives quotient 0 and leaves the dividend -5 as the remainder, which fits. This must
  // run before old_division() changes the rule.
  EXPECT_EQ(node_mod(num(-5), num(INT_MIN), env), num(-5));
  old_division();
  std::rewind(errors);
  ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
  // The old rule adds the divisor to the negative remainder: -5 + -2147483648 = -2147483653, which
  // no 32-bit integer holds.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { node_mod(num(-5), num(INT_MIN), env); }));
  EXPECT_NE(err().find("integer constant out of range: -5 mod -2147483648"), std::string::npos) << err();
}

// The ansi pair truncates towards zero. The old pair starts from it and, when the remainder is
// negative, lowers the quotient by 1 and adds the divisor to the remainder: -7 by 2 goes from (-3,
// -1) to (-4, 1). This equals flooring for positive divisors only, since 7 by -2 stays at (-3, 1).
struct DivisionCase {
  int a, b;
  int ansi_q, ansi_r;
  int old_q, old_r;
};

// The last row is the extreme case of the adjustment: (-1, -1) becomes (-2, -1 + INT_MAX), and
// both values still fit.
const DivisionCase kDivisions[] = {
    {7, 2, 3, 1, 3, 1},
    {-7, 2, -3, -1, -4, 1},
    {7, -2, -3, 1, -3, 1},
    {-7, -2, 3, -1, 2, -3},
    {6, 3, 2, 0, 2, 0},
    {-6, 3, -2, 0, -2, 0},
    {0, -5, 0, 0, 0, 0},
    {INT_MIN, 1, INT_MIN, 0, INT_MIN, 0},
    {INT_MAX, INT_MIN, 0, INT_MAX, 0, INT_MAX},
    {INT_MIN, INT_MAX, -1, -1, -2, INT_MAX - 1},
};

TEST_F(LeafOps, DivisionTruncatesWithAnsiOption)
{
  ASSERT_TRUE(opt_use_ansi_c_div_op(opts));
  for (const DivisionCase &c : kDivisions) {
    EXPECT_EQ(node_divide(num(c.a), num(c.b), env), num(c.ansi_q)) << c.a << " / " << c.b;
    EXPECT_EQ(node_mod(num(c.a), num(c.b), env), num(c.ansi_r)) << c.a << " mod " << c.b;
  }
}

TEST_F(LeafOps, DivisionFloorsWithOldRule)
{
  old_division();
  for (const DivisionCase &c : kDivisions) {
    EXPECT_EQ(node_divide(num(c.a), num(c.b), env), num(c.old_q)) << c.a << " / " << c.b;
    EXPECT_EQ(node_mod(num(c.a), num(c.b), env), num(c.old_r)) << c.a << " mod " << c.b;
  }
}

// Both rules keep a = b * q + r (modulo 2^32); the truncating remainder
// has the dividend's sign and the old rule's is non-negative for b > 0.
TEST_F(LeafOps, DivisionAgreesWithTheDivisionIdentityOnRandomOperands)
{
  // A fixed seed makes a failing pair reproducible. The small range yields many negative
  // remainders and exact divisions, the full range reaches large magnitudes.
  std::mt19937 gen(20261215);
  std::uniform_int_distribution<int32_t> any(INT_MIN, INT_MAX), small(-50, 50);
  for (bool ansi : {true, false}) {
    if (!ansi) old_division();
    for (int k = 0; k < 400; ++k) {
      // The two moduli pair small and full-range operands in all four combinations within six
      // steps.
      int32_t a = k % 2 ? any(gen) : small(gen);
      int32_t b = k % 3 ? small(gen) : any(gen);
      // A zero divisor yields a failure node, which has no integer to read; it has its own test.
      if (b == 0) continue;
      // Operands whose exact quotient or remainder a 32-bit integer cannot
      // hold are refused (NumbersOutOfRangeAreRefused), not wrapped.
      long long eq = (long long)a / b, er = (long long)a - (long long)b * eq;
      // The reference applies the old rule in 64 bits, where no step can overflow. For -9 by 4,
      // (-2, -1) becomes (-3, 3).
      if (!ansi && er < 0) {
        eq -= 1;
        er += b;
      }
      if (eq < INT_MIN || eq > INT_MAX || er < INT_MIN || er > INT_MAX) continue;
      int32_t q = node_get_int(node_divide(num(a), num(b), env));
      int32_t r = node_get_int(node_mod(num(a), num(b), env));
      // Unsigned arithmetic wraps modulo 2^32 by definition, whereas b * q + r in int could
      // overflow, which is undefined.
      uint32_t back = (uint32_t)b * (uint32_t)q + (uint32_t)r;
      EXPECT_EQ(back, (uint32_t)a) << a << " " << b << " ansi " << ansi;
      if (ansi) {
        EXPECT_TRUE(r == 0 || (r < 0) == (a < 0)) << a << " mod " << b;
        // Widening comes first because the absolute value of the least 32-bit integer does not fit
        // in an int.
        EXPECT_LT(std::llabs((long long)r), std::llabs((long long)b));
      }
      else if (b > 0) {
        // The bounds hold for positive divisors only; with a negative one the old remainder can
        // lie below the divisor, as in -7 mod -2 = -3.
        EXPECT_GE(r, 0) << a << " mod " << b;
        EXPECT_LT(r, b) << a << " mod " << b;
      }
    }
  }
}

TEST_F(LeafOps, DivisionByZeroIsAFailureAtTheScannerLine)
{
  // The failure records the scanner line at the time of the operation, so the line must be set
  // before the loop.
  tamrix_yylineno = 42;
  for (LeafOp op : {node_divide, node_mod}) {
    // The dividend is not inspected: a non-number gives the failure too.
    for (node_ptr dividend : {num(9), atom("x"), T()}) {
      node_ptr r = op(dividend, num(0), env);
      ASSERT_TRUE(node_is_failure(r));
      EXPECT_STREQ(ErrorMgr_failure_get_msg(errmgr, r), "Division by zero");
      EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, r), FAILURE_DIV_BY_ZERO);
      EXPECT_EQ(ErrorMgr_failure_get_lineno(errmgr, r), 42);
    }
    node_ptr first = failure("first");
    // A dividend that is already a failure is returned unchanged, ahead of the check for a zero
    // divisor, so the earliest cause is kept.
    EXPECT_EQ(op(first, num(0), env), first);
  }
  // Failures travel as return values and print nothing; the unsuitable dividends above must not be
  // reported either.
  EXPECT_EQ(err(), "");
}

TEST_F(LeafOps, FailuresPropagateLeftFirst)
{
  // Different messages and lines keep the two failures distinct nodes, so the pointer checks show
  // which operand was returned.
  node_ptr f1 = failure("one", 1), f2 = failure("two", 2);
  const LeafOp ops[] = {node_plus, node_minus, node_times, node_divide, node_mod,
                        node_lt,   node_le,    node_gt,    node_ge,     node_bit_range,
                        node_equal, node_not_equal, node_setin, node_union,
                        node_and,  node_or,    node_xor,   node_iff,    node_implies};
  for (LeafOp op : ops) {
    EXPECT_EQ(op(f1, f2, env), f1);
    // For the connectives 1 is itself an unsuitable operand, yet the failure on the right comes
    // back instead of a report: failures are looked for before operand types.
    EXPECT_EQ(op(num(1), f2, env), f2);
    EXPECT_EQ(op(f1, num(1), env), f1);
  }
  EXPECT_EQ(node_unary_minus(f1, T(), env), f1);
  EXPECT_EQ(node_not(f2, T(), env), f2);
}

struct ReportCase {
  const char *name;
  LeafOp op;
  bool unary;
  const char *text;
};

TEST_F(LeafOps, UnsuitableOperandsAreReportedWithTheOperatorText)
{
  // The message prints both operands in call order, so TRUE stands on the left. The unary message
  // names the first operand alone and uses the singular wording.
  const ReportCase cases[] = {
      {"plus", node_plus, false, "not suitable constants for operator '+' : TRUE and 1"},
      {"minus", node_minus, false, "not suitable constants for operator '-' : TRUE and 1"},
      {"times", node_times, false, "not suitable constants for operator '*' : TRUE and 1"},
      {"divide", node_divide, false, "not suitable constants for operator '/' : TRUE and 1"},
      {"mod", node_mod, false, "not suitable constants for operator 'mod' : TRUE and 1"},
      {"lt", node_lt, false, "not suitable constants for operator '<' : TRUE and 1"},
      {"le", node_le, false, "not suitable constants for operator '<=' : TRUE and 1"},
      {"gt", node_gt, false, "not suitable constants for operator '>' : TRUE and 1"},
      {"ge", node_ge, false, "not suitable constants for operator '>=' : TRUE and 1"},
      {"range", node_bit_range, false,
       "not suitable constants for operator 'bit-selection-range' : TRUE and 1"},
      {"uminus", node_unary_minus, true, "not suitable constant for operator '- (unary)' : TRUE"},
  };
  for (const ReportCase &c : cases) {
    std::rewind(errors);
    ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
    // The protected region catches the abandoned call, so the loop can go on to the next operator.
    bool finished = ErrorMgr_protect(errmgr, [&] { c.op(T(), num(1), env); });
    EXPECT_FALSE(finished) << c.name;
    EXPECT_NE(err().find(c.text), std::string::npos) << c.name << ": " << err();
  }
}

TEST_F(LeafOps, ConnectivesReportNonTruthOperands)
{
  // The operands are swapped against the previous test: here the number 1 is unsuitable and TRUE
  // is the acceptable one.
  const ReportCase cases[] = {
      {"and", node_and, false, "not suitable constants for operator '&' : 1 and TRUE"},
      {"or", node_or, false, "not suitable constants for operator '|' : 1 and TRUE"},
      {"xor", node_xor, false, "not suitable constants for operator 'xor' : 1 and TRUE"},
      {"iff", node_iff, false, "not suitable constants for operator '<->' : 1 and TRUE"},
      {"implies", node_implies, false,
       "not suitable constants for operator 'implies' : 1 and TRUE"},
      {"not", node_not, true, "not suitable constant for operator '!' : 1"},
  };
  for (const ReportCase &c : cases) {
    std::rewind(errors);
    ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { c.op(num(1), T(), env); })) << c.name;
    EXPECT_NE(err().find(c.text), std::string::npos) << c.name << ": " << err();
  }
}

TEST_F(LeafOps, UnsuitableOperandOutsideAnyRegionEndsTheProgram)
{
  // With no protected region to return to, the same report ends the process with status 1.
  // EXPECT_EXIT makes the call in a child process, so the test program survives.
  EXPECT_EXIT(node_plus(T(), num(1), env), ::testing::ExitedWithCode(1),
              "");
}

TEST_F(LeafOps, ComparisonsAreSigned)
{
  // The rows with INT_MAX and INT_MIN detect an unsigned comparison, under which 2147483647 would
  // be below 2147483648.
  struct Case {
    LeafOp op;
    int a, b;
    bool expected;
  } cases[] = {
      {node_lt, -1, 0, true},      {node_lt, 0, 0, false},      {node_le, 0, 0, true},
      {node_le, INT_MAX, INT_MIN, false}, {node_gt, INT_MAX, INT_MIN, true},
      {node_gt, 2, 2, false},      {node_ge, 2, 2, true},       {node_ge, -3, -2, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.op(num(c.a), num(c.b), env), c.expected ? T() : F()) << c.a << " " << c.b;
}

TEST_F(LeafOps, ConnectivesFollowTheExpressionManager)
{
  struct Case {
    LeafOp op;
    bool a, b, expected;
  } cases[] = {
      {node_and, true, false, false}, {node_and, true, true, true},
      {node_or, false, false, false}, {node_or, false, true, true},
      {node_xor, true, true, false},  {node_xor, true, false, true},
      {node_iff, false, false, true}, {node_iff, true, false, false},
      {node_implies, true, false, false}, {node_implies, false, false, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.op(c.a ? T() : F(), c.b ? T() : F(), env), c.expected ? T() : F());
  EXPECT_EQ(node_not(T(), T(), env), F());
  EXPECT_EQ(node_not(F(), T(), env), T());
}

TEST_F(LeafOps, RangeEqualityAndMembership)
{
  // The range keeps its bounds in the given order, high first, and is not rejected because 7
  // exceeds 2.
  EXPECT_EQ(node_bit_range(num(7), num(2), env), node(RANGE, num(7), num(2)));
  EXPECT_EQ(node_equal(atom("a"), atom("a"), env), T());
  // Constants of different kinds compare as unequal; they are not an error as they are for the
  // arithmetic operations.
  EXPECT_EQ(node_equal(atom("a"), num(1), env), F());
  EXPECT_EQ(node_not_equal(atom("a"), atom("a"), env), F());
  EXPECT_EQ(node_not_equal(T(), F(), env), T());

  node_ptr s123 = list({num(1), num(2), num(3)});
  EXPECT_EQ(node_setin(num(2), s123, env), T());
  EXPECT_EQ(node_setin(num(4), s123, env), F());
  // A list on the left asks for inclusion: 4 is missing on the right, so the answer is false
  // although 1 is present. The next check shows that the left list need not be sorted.
  EXPECT_EQ(node_setin(list({num(1), num(4)}), list({num(1), num(2)}), env), F());
  EXPECT_EQ(node_setin(list({num(3), num(1)}), s123, env), T());
  // A bare constant on the right counts as a set of one element.
  EXPECT_EQ(node_setin(num(5), num(5), env), T());
}

TEST_F(LeafOps, UnionOfOneConstantWithItself)
{
  // Equal operands still produce a list of one element, while a null operand is the empty set and
  // hands the other back as it is, without wrapping it.
  EXPECT_EQ(node_union(num(4), num(4), env), list({num(4)}));
  EXPECT_EQ(node_union(nullptr, num(4), env), num(4));
  EXPECT_EQ(node_union(num(4), nullptr, env), num(4));
}

// Sets are ordered by value, not by node address: the union of any two
// sorted sets is sorted, duplicate-free, independent of argument order,
// and the same whichever node was created first.
TEST_F(LeafOps, UnionIsSortedByAStableKey)
{
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> pick(-20, 20);
  for (int round = 0; round < 50; ++round) {
    std::vector<int> xs, ys;
    for (int k = 0; k < 6; ++k) {
      xs.push_back(pick(gen));
      ys.push_back(pick(gen));
    }
    std::sort(xs.begin(), xs.end());
    // Duplicates must go before the reference is computed, because std::set_union keeps repeated
    // elements of its inputs. It also needs both inputs sorted.
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<int> want;
    std::set_union(xs.begin(), xs.end(), ys.begin(), ys.end(), std::back_inserter(want));
    auto as_list = [&](const std::vector<int> &v) {
      std::vector<node_ptr> n;
      for (int i : v) n.push_back(num(i));
      return list(n);
    };
    node_ptr u = node_union(as_list(xs), as_list(ys), env);
    std::vector<int> got;
    for (node_ptr e : elems(u)) got.push_back(node_get_int(e));
    EXPECT_EQ(got, want);
    // Pointer equality with u means that swapping the arguments yields the very same list node,
    // not merely equal elements.
    EXPECT_EQ(node_union(as_list(ys), as_list(xs), env), u);
  }
  // Names by text, whatever the creation order; kinds by node type.
  node_ptr zeta = atom("zeta"), alpha = atom("alpha");
  node_ptr u = node_union(zeta, list({alpha, atom("mid")}), env);
  EXPECT_EQ(u, list({alpha, atom("mid"), zeta}));
  // A name sorts before a number whichever side it comes from.
  EXPECT_EQ(node_union(num(9), alpha, env), list({alpha, num(9)}));
  EXPECT_EQ(node_union(alpha, num(9), env), list({alpha, num(9)}));
  EXPECT_EQ(node_union(F(), T(), env), node_union(T(), F(), env));
  // Both names share the left part m, so the right part decides and m.a precedes m.b.
  node_ptr mb = node(DOT, atom("m"), atom("b")), ma = node(DOT, atom("m"), atom("a"));
  EXPECT_EQ(node_union(mb, ma, env), list({ma, mb}));
  // The digits are the same, so the width decides and the 4-bit word comes first.
  EXPECT_EQ(node_union(word("0ub8_11"), word("0ub4_11"), env), list({word("0ub4_11"), word("0ub8_11")}));
}

}  // namespace
}  // namespace qorvy_test
