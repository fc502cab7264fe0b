// The simplifying constructors of the expression manager, case by case.
#include <functional>
#include <string>
#include <vector>

#include "core/utils/ErrorMgr.h"
#include "expr_env.h"
#include "core/node/node_errors.h"
#include "core/wff/ExprMgr_simplify.h"

namespace {

using qorvy_test::ExprEnv;

// Rows compare nodes by pointer, so an expectation holds just when the constructor returns the
// very node that node(), word() or neg() gives for the same parts. That makes the exact shape of a
// result part of the test: operand order and nesting count, and a logically equal but differently
// built node fails.
class ExprMgrTest : public ExprEnv {
 protected:
  struct Case {
    std::string name;
    // Both sides are callables, so nothing is built until check() reaches the row. The lambdas
    // capture by reference, which means the locals they use must stay alive and unfreed until
    // check() has returned.
    std::function<node_ptr()> got;
    std::function<node_ptr()> expected;
  };

  void check(const std::vector<Case> &cases)
  {
    // EXPECT_EQ does not stop the loop, so one failing row still lets the later ones run, and the
    // name tells which row failed. The order in which the two sides are built is not fixed, so a
    // row must not depend on it.
    for (const Case &c : cases) EXPECT_EQ(c.got(), c.expected()) << c.name;
  }

  // These variables have no declared type until a test declares them in a layer of the symbol
  // table. Several expectations below rest on that: without a type, a constructor cannot tell a
  // Boolean from a word.
  node_ptr p = nullptr, q = nullptr, r = nullptr, x = nullptr, y = nullptr;

  void SetUp() override
  {
    // This override hides the base SetUp, so it has to be called by hand, ahead of the var()
    // calls.
    ExprEnv::SetUp();
    p = var("p");
    q = var("q");
    r = var("r");
    x = var("x");
    y = var("y");
  }
};

// A null operand stands for a missing conjunct: x with null gives x, and two nulls give TRUE. TRUE
// with null gives null and not TRUE, since the neutral TRUE is dropped and the other operand comes
// back as it is, so callers can receive null. ExprMgr_and_nil is held to the same answers for its
// two rows. Words fold bit by bit: 1100 & 1010 = 1000.
TEST_F(ExprMgrTest, ConjunctionAbsorbsConstantsAndNulls)
{
  check({
      {"null & null", [&] { return ExprMgr_and(exprs, nullptr, nullptr); }, [&] { return T(); }},
      {"TRUE & null", [&] { return ExprMgr_and(exprs, T(), nullptr); }, [&] { return nullptr; }},
      {"x & null", [&] { return ExprMgr_and(exprs, x, nullptr); }, [&] { return x; }},
      {"null & x", [&] { return ExprMgr_and(exprs, nullptr, x); }, [&] { return x; }},
      {"and_nil null null", [&] { return ExprMgr_and_nil(exprs, nullptr, nullptr); }, [&] { return T(); }},
      {"and_nil x null", [&] { return ExprMgr_and_nil(exprs, x, nullptr); }, [&] { return x; }},
      {"FALSE & x", [&] { return ExprMgr_and(exprs, F(), x); }, [&] { return F(); }},
      {"x & FALSE", [&] { return ExprMgr_and(exprs, x, F()); }, [&] { return F(); }},
      {"x & x", [&] { return ExprMgr_and(exprs, x, x); }, [&] { return x; }},
      {"x & !x", [&] { return ExprMgr_and(exprs, x, neg(x)); }, [&] { return F(); }},
      {"!x & x", [&] { return ExprMgr_and(exprs, neg(x), x); }, [&] { return F(); }},
      {"x & y", [&] { return ExprMgr_and(exprs, x, y); }, [&] { return node(AND, x, y); }},
      {"word & word", [&] { return ExprMgr_and(exprs, word(0b1100, 4), word(0b1010, 4)); },
       [&] { return word(0b1000, 4); }},
      // Words of different kinds are not folded.
      {"unsigned & signed", [&] { return ExprMgr_and(exprs, word(3, 4), word(3, 4, true)); },
       [&] { return node(AND, word(3, 4), word(3, 4, true)); }},
  });
}

TEST_F(ExprMgrTest, ConjunctionFromListNestsToTheRight)
{
  // The list holds x, y and TRUE and ends with null. Folding from its end gives y & TRUE = y and
  // then x & y, so the TRUE leaves no trace in the result.
  node_ptr list = NodeMgr_cons(nodes, x, NodeMgr_cons(nodes, y, NodeMgr_cons(nodes, T(), nullptr)));
  EXPECT_EQ(ExprMgr_and_from_list(exprs, list, nullptr), node(AND, x, y));
  // The empty list gives TRUE, the neutral element of conjunction.
  EXPECT_EQ(ExprMgr_and_from_list(exprs, nullptr, nullptr), T());
  // Any other node is rebuilt through its own constructor.
  node_ptr disjunction = NodeMgr_new_node(nodes, OR, x, F());
  // The OR node was made directly by the node manager, so it still holds the FALSE operand.
  // Passing it through the disjunction constructor turns x | FALSE into x.
  EXPECT_EQ(ExprMgr_and_from_list(exprs, disjunction, nullptr), x);
  // NodeMgr_new_node hands out a private node, which the test frees itself once the last
  // expectation has used it.
  NodeMgr_free_node(nodes, disjunction);
  free_list(nodes, list);
}

// The rule is (p & q) | (p & !q) = p & (q | !q) = p. The first four rows move the shared operand
// and the complementary pair through different positions, because the match must not depend on
// operand order. In the fifth row q and !q are there but p and r differ, so nothing is shared and
// the disjunction has to stay whole.
TEST_F(ExprMgrTest, DisjunctionRecognisesSplitConjunctions)
{
  check({
      {"(p&q)|(p&!q)", [&] { return ExprMgr_or(exprs, node(AND, p, q), node(AND, p, neg(q))); },
       [&] { return p; }},
      {"(q&p)|(!q&p)", [&] { return ExprMgr_or(exprs, node(AND, q, p), node(AND, neg(q), p)); },
       [&] { return p; }},
      {"(p&q)|(q&!p)", [&] { return ExprMgr_or(exprs, node(AND, p, q), node(AND, q, neg(p))); },
       [&] { return q; }},
      {"(p&!q)|(q&p)... a1=b2", [&] { return ExprMgr_or(exprs, node(AND, p, neg(q)), node(AND, q, p)); },
       [&] { return p; }},
      {"(p&q)|(r&!q)", [&] { return ExprMgr_or(exprs, node(AND, p, q), node(AND, r, neg(q))); },
       [&] { return node(OR, node(AND, p, q), node(AND, r, neg(q))); }},
      {"TRUE | x", [&] { return ExprMgr_or(exprs, T(), x); }, [&] { return T(); }},
      {"FALSE | x", [&] { return ExprMgr_or(exprs, F(), x); }, [&] { return x; }},
      {"x | !x", [&] { return ExprMgr_or(exprs, x, neg(x)); }, [&] { return T(); }},
      {"word | word", [&] { return ExprMgr_or(exprs, word(0b1100, 4), word(0b1010, 4)); },
       [&] { return word(0b1110, 4); }},
  });
}

// Implication is expressed as !x | y, so its rows expect OR nodes or what these fold to: !x -> x
// becomes x | x, that is x. On words, 1100 -> 1010 is 0011 | 1010 = 1011, and xnor complements
// 1100 ^ 1010 = 0110 to 1001. The pairs x <-> x and x xor x stay as nodes, because no table is
// passed that could show x to be Boolean, while x with !x does fold here.
TEST_F(ExprMgrTest, NegationImplicationAndEquivalence)
{
  check({
      {"!0ub4_0101", [&] { return ExprMgr_not(exprs, word(0b0101, 4)); }, [&] { return word(0b1010, 4); }},
      {"!!x", [&] { return ExprMgr_not(exprs, neg(x)); }, [&] { return x; }},
      {"!TRUE", [&] { return ExprMgr_not(exprs, T()); }, [&] { return F(); }},
      {"x -> y", [&] { return ExprMgr_implies(exprs, x, y); }, [&] { return node(OR, neg(x), y); }},
      {"x -> FALSE", [&] { return ExprMgr_implies(exprs, x, F()); }, [&] { return neg(x); }},
      {"!x -> x", [&] { return ExprMgr_implies(exprs, neg(x), x); }, [&] { return x; }},
      {"x -> !x", [&] { return ExprMgr_implies(exprs, x, neg(x)); }, [&] { return neg(x); }},
      {"word -> word", [&] { return ExprMgr_implies(exprs, word(0b1100, 4), word(0b1010, 4)); },
       [&] { return word(0b1011, 4); }},
      {"x <-> x", [&] { return ExprMgr_iff(exprs, x, x); }, [&] { return node(IFF, x, x); }},
      {"x <-> FALSE", [&] { return ExprMgr_iff(exprs, x, F()); }, [&] { return neg(x); }},
      {"x <-> !x", [&] { return ExprMgr_iff(exprs, x, neg(x)); }, [&] { return F(); }},
      {"xor TRUE", [&] { return ExprMgr_xor(exprs, T(), x); }, [&] { return neg(x); }},
      {"xor complements", [&] { return ExprMgr_xor(exprs, x, neg(x)); }, [&] { return T(); }},
      {"xor x x", [&] { return ExprMgr_xor(exprs, x, x); }, [&] { return node(XOR, x, x); }},
      {"xnor FALSE", [&] { return ExprMgr_xnor(exprs, x, F()); }, [&] { return neg(x); }},
      {"xnor words", [&] { return ExprMgr_xnor(exprs, word(0b1100, 4), word(0b1010, 4)); },
       [&] { return word(0b1001, 4); }},
  });
}

// For a Boolean, x <-> x is TRUE. For a word the operator works bit by bit and yields a word of
// ones, which is not the truth value TRUE, so folding is right just when the type is known and is
// not a word.
TEST_F(ExprMgrTest, EquivalenceOfEqualOperandsNeedsATableAndANonWordType)
{
  SymbLayer_ptr layer = SymbTable_create_layer(table(), "model", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(layer, x, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  node_ptr w = var("w");
  // The second argument of the word type is its width, here 4 bits.
  SymbLayer_declare_state_var(layer, w, SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(4)));
  EXPECT_EQ(ExprMgr_simplify_iff(exprs, table(), x, x), T());
  // Same operands as above, but with no table the type of x cannot be looked up, so the node is
  // kept.
  EXPECT_EQ(ExprMgr_simplify_iff(exprs, nullptr, x, x), node(IFF, x, x));
  // With w a 4-bit word the value would be 1111, a word, so TRUE would have the wrong type.
  EXPECT_EQ(ExprMgr_simplify_iff(exprs, table(), w, w), node(IFF, w, w));
}

// ExprMgr_resolve takes the operator as a number and rebuilds the node through that operator's
// constructor. Unlike the calls of ExprMgr_and and its like above, it is given the table, so it
// can tell that the operands are words and leave a complementary pair alone.
TEST_F(ExprMgrTest, RebuildingKeepsBitwisePairsOfAWord)
{
  SymbLayer_ptr layer = SymbTable_create_layer(table(), "model", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(layer, x, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  node_ptr w = var("w");
  SymbLayer_declare_state_var(layer, w, SymbType_create(env, SYMB_TYPE_SIGNED_WORD, num(3)));
  // On a word, !w xor w is the all-ones word and !w & w the zero word: no
  // truth value. On a Boolean the pairs still fold.
  for (int type : {AND, OR, XOR, XNOR, IFF}) {
    // Both operand orders are tried, since the negation may stand on either side and the kept node
    // must preserve the order it was given.
    EXPECT_EQ(ExprMgr_resolve(exprs, table(), type, neg(w), w), node(type, neg(w), w)) << type;
    EXPECT_EQ(ExprMgr_resolve(exprs, table(), type, w, neg(w)), node(type, w, neg(w))) << type;
    // Which truth value comes out depends on the operator: AND, XNOR and IFF of !x and x give
    // FALSE, OR and XOR give TRUE. The loop therefore accepts either, as long as the pair has
    // folded.
    EXPECT_TRUE(ExprMgr_is_true(exprs, ExprMgr_resolve(exprs, table(), type, neg(x), x)) ||
                ExprMgr_is_false(exprs, ExprMgr_resolve(exprs, table(), type, neg(x), x)))
        << type;
  }
  // w -> w is !w | w, for 3 bits the word 111 and not TRUE, so it is kept, while the same formula
  // on the Boolean x folds.
  EXPECT_EQ(ExprMgr_resolve(exprs, table(), IMPLIES, w, w), node(IMPLIES, w, w));
  EXPECT_EQ(ExprMgr_resolve(exprs, table(), IMPLIES, x, x), T());
  // This one folds on a word as well: !w -> w is w | w, which equals w in each bit, so no truth
  // value is involved.
  EXPECT_EQ(ExprMgr_resolve(exprs, table(), IMPLIES, neg(w), w), w);
}

// A conditional is stored as CASE(COLON(condition, then), else). When the else-part starts with
// the same then-value, the two conditions join: c ? t : (d ? t : e) becomes (c | d) ? t : e. A
// then-part that tests c again is cut to its own then-value, as c already holds there. With no
// table, c ? FALSE : e stays a case, since !c & e would need e to be Boolean.
TEST_F(ExprMgrTest, ConditionalMergesCases)
{
  node_ptr c = var("c"), d = var("d"), t = var("t"), e = var("e"), f = var("f");
  check({
      {"TRUE ? t : e", [&] { return ExprMgr_ite(exprs, T(), t, e, nullptr); }, [&] { return t; }},
      {"c ? t : t", [&] { return ExprMgr_ite(exprs, c, t, t, nullptr); }, [&] { return t; }},
      {"c ? TRUE : FALSE", [&] { return ExprMgr_ite(exprs, c, T(), F(), nullptr); }, [&] { return c; }},
      {"c ? FALSE : TRUE", [&] { return ExprMgr_ite(exprs, c, F(), T(), nullptr); }, [&] { return neg(c); }},
      {"else-part starting with t",
       [&] { return ExprMgr_ite(exprs, c, t, node(CASE, node(COLON, d, t), e), nullptr); },
       [&] { return node(CASE, node(COLON, node(OR, c, d), t), e); }},
      {"chained else-parts",
       [&] {
         // The inner case sits under an IFTHENELSE node, so the merge has to read both node kinds
         // and to go on past the first match. The conditions gather from the left: c, then c | d,
         // then (c | d) | f.
         node_ptr inner = node(CASE, node(COLON, f, t), e);
         return ExprMgr_ite(exprs, c, t, node(IFTHENELSE, node(COLON, d, t), inner), nullptr);
       },
       [&] { return node(CASE, node(COLON, node(OR, node(OR, c, d), f), t), e); }},
      {"then-part on the same condition",
       [&] { return ExprMgr_ite(exprs, c, node(CASE, node(COLON, c, t), f), e, nullptr); },
       [&] { return node(CASE, node(COLON, c, t), e); }},
      {"no table: FALSE branch stays a case", [&] { return ExprMgr_ite(exprs, c, F(), e, nullptr); },
       [&] { return node(CASE, node(COLON, c, F()), e); }},
  });
}

TEST_F(ExprMgrTest, ConditionalWithATableFoldsNonSetBranches)
{
  node_ptr c = var("c"), e = var("e");
  SymbLayer_ptr layer = SymbTable_create_layer(table(), "model", SYMB_LAYER_POS_DEFAULT);
  // Declaring e as Boolean is what permits the AND and OR forms below. c stays undeclared, as the
  // condition's type is not what decides here.
  SymbLayer_declare_state_var(layer, e, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  EXPECT_EQ(ExprMgr_ite(exprs, c, T(), e, table()), node(OR, c, e));
  // c ? FALSE : e is true exactly where c is false and e is true. The next two calls put the
  // constant in the else-part, which gives c & e for FALSE and !c | e for TRUE.
  EXPECT_EQ(ExprMgr_ite(exprs, c, F(), e, table()), node(AND, neg(c), e));
  EXPECT_EQ(ExprMgr_ite(exprs, c, e, F(), table()), node(AND, c, e));
  EXPECT_EQ(ExprMgr_ite(exprs, c, e, T(), table()), node(OR, neg(c), e));
  // The range 1..3 denotes a set of values and not a truth value, so c | 1..3 would make no sense,
  // and the case is kept although a table is given.
  EXPECT_EQ(ExprMgr_ite(exprs, c, T(), node(TWODOTS, num(1), num(3)), table()),
            node(CASE, node(COLON, c, T()), node(TWODOTS, num(1), num(3))));
}

TEST_F(ExprMgrTest, ConditionalDropsAFailureBranchWithOneWarning)
{
  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  node_ptr c = var("c");
  // The failure node carries its own message, kind and line number. The 7 given here is the line
  // that the expected warning shows.
  node_ptr failure = ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive",
                                           FAILURE_CASE_NOT_EXHAUSTIVE, 7);
  // With the failure branch gone there is no else-value left, and the result is what c ? FALSE :
  // TRUE would give.
  EXPECT_EQ(ExprMgr_ite(exprs, c, F(), failure, nullptr), neg(c));
  // The whole captured text is compared, so a second warning from the call above would fail here.
  EXPECT_EQ(err(), "WARNING: line: 7: case conditions are not exhaustive\n");
  // With TRUE in the then-part the result is c itself, as for c ? TRUE : FALSE.
  EXPECT_EQ(ExprMgr_ite(exprs, c, T(), failure, nullptr), c);
}

TEST_F(ExprMgrTest, EqualityOfConstants)
{
  // Distinct private NUMBER nodes with the same integer still compare equal.
  node_ptr three_a = NodeMgr_new_node(nodes, NUMBER, NODE_FROM_INT(3), nullptr);
  // NodeMgr_new_node makes a separate node per call, so three_a and three_b have different
  // addresses. A comparison of pointers alone would miss that both are 3.
  node_ptr three_b = NodeMgr_new_node(nodes, NUMBER, NODE_FROM_INT(3), nullptr);
  // All rows pass no table, so they show what folds from the operands alone. The words of value 5
  // compare equal though one is signed and the other is not, in contrast to conjunction, which
  // keeps such a pair. TRUE = x stays, because x could be something other than a Boolean.
  check({
      {"3 = 3 (private)", [&] { return ExprMgr_equal(exprs, three_a, three_b, nullptr); }, [&] { return T(); }},
      {"3 = 4", [&] { return ExprMgr_equal(exprs, num(3), num(4), nullptr); }, [&] { return F(); }},
      {"3 != 4", [&] { return ExprMgr_notequal(exprs, num(3), num(4), nullptr); }, [&] { return T(); }},
      {"TRUE = FALSE", [&] { return ExprMgr_equal(exprs, T(), F(), nullptr); }, [&] { return F(); }},
      {"FALSE = FALSE", [&] { return ExprMgr_equal(exprs, F(), F(), nullptr); }, [&] { return T(); }},
      {"x = !x", [&] { return ExprMgr_equal(exprs, x, neg(x), nullptr); }, [&] { return F(); }},
      {"x != x", [&] { return ExprMgr_notequal(exprs, x, x, nullptr); }, [&] { return F(); }},
      {"words of two kinds", [&] { return ExprMgr_equal(exprs, word(5, 4), word(5, 4, true), nullptr); },
       [&] { return T(); }},
      {"TRUE = x without table", [&] { return ExprMgr_equal(exprs, T(), x, nullptr); },
       [&] { return node(EQUAL, T(), x); }},
  });
  // The rows read these pointers while check() runs, so the nodes may be freed only after it.
  NodeMgr_free_node(nodes, three_a);
  NodeMgr_free_node(nodes, three_b);
}

TEST_F(ExprMgrTest, EqualityWithATableUsesTypesAndConstants)
{
  SymbLayer_ptr layer = SymbTable_create_layer(table(), "model", SYMB_LAYER_POS_DEFAULT);
  node_ptr a = sym_intern(env, "a"), d = sym_intern(env, "d"), n = var("n");
  // Once declared as constants, a and d are known to be two different values, which lets a = d
  // fold to FALSE. The last row passes no table, and there the same two symbols stay in an
  // unfolded SETIN.
  SymbLayer_declare_constant(layer, a);
  SymbLayer_declare_constant(layer, d);
  SymbLayer_declare_state_var(layer, x, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  // n is the counterpart to x: TRUE = x may shrink to x because x is Boolean, but TRUE = n has to
  // stay an equality.
  SymbLayer_declare_state_var(layer, n, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
  SymbTable_ptr st = table();
  check({
      {"TRUE = x", [&] { return ExprMgr_equal(exprs, T(), x, st); }, [&] { return x; }},
      {"x = FALSE", [&] { return ExprMgr_equal(exprs, x, F(), st); }, [&] { return neg(x); }},
      {"x != TRUE", [&] { return ExprMgr_notequal(exprs, x, T(), st); }, [&] { return neg(x); }},
      {"FALSE != x", [&] { return ExprMgr_notequal(exprs, F(), x, st); }, [&] { return x; }},
      {"TRUE = n (integer)", [&] { return ExprMgr_equal(exprs, T(), n, st); }, [&] { return node(EQUAL, T(), n); }},
      {"a = d", [&] { return ExprMgr_equal(exprs, a, d, st); }, [&] { return F(); }},
      {"a != d", [&] { return ExprMgr_notequal(exprs, a, d, st); }, [&] { return T(); }},
      {"setin a d", [&] { return ExprMgr_setin(exprs, a, d, st); }, [&] { return F(); }},
      {"setin a d no table", [&] { return ExprMgr_setin(exprs, a, d, nullptr); }, [&] { return node(SETIN, a, d); }},
  });
}

TEST_F(ExprMgrTest, OrderingsOfNumbersAndWords)
{
  // Both words have all bits zero, but just the unsigned one is the least value of its kind. So x
  // <= 0 shrinks to x = 0 for the unsigned zero and stays a comparison for the signed one.
  node_ptr uzero8 = word(0, 8), szero8 = word(0, 8, true);
  // Word rows give raw bits, and the signed flag decides their value: in width 4, 15 is -1 and 8
  // is -8 when signed. Comparisons with a bound of the range fold without knowing x: 255 is the
  // unsigned and 127 the signed maximum for width 8, and 7 the signed maximum for width 4. Number
  // rows fold only between two numbers, so x > 3 stays.
  check({
      {"2 < 3", [&] { return ExprMgr_lt(exprs, num(2), num(3)); }, [&] { return T(); }},
      {"-1 >= 0", [&] { return ExprMgr_ge(exprs, num(-1), num(0), nullptr); }, [&] { return F(); }},
      {"x < x", [&] { return ExprMgr_lt(exprs, x, x); }, [&] { return F(); }},
      {"x <= x", [&] { return ExprMgr_le(exprs, x, x, nullptr); }, [&] { return T(); }},
      {"signed -1 < 0 (width 4)", [&] { return ExprMgr_lt(exprs, word(15, 4, true), word(0, 4, true)); },
       [&] { return T(); }},
      {"unsigned 15 < 0", [&] { return ExprMgr_lt(exprs, word(15, 4), word(0, 4)); }, [&] { return F(); }},
      {"signed -8 > 7", [&] { return ExprMgr_gt(exprs, word(8, 4, true), word(7, 4, true)); }, [&] { return F(); }},
      {"unsigned 8 > 7", [&] { return ExprMgr_gt(exprs, word(8, 4), word(7, 4)); }, [&] { return T(); }},
      {"x <= unsigned zero", [&] { return ExprMgr_le(exprs, x, uzero8, nullptr); },
       [&] { return ExprMgr_equal(exprs, x, uzero8, nullptr); }},
      {"x <= signed zero", [&] { return ExprMgr_le(exprs, x, szero8, nullptr); }, [&] { return node(LE, x, szero8); }},
      {"unsigned zero <= x", [&] { return ExprMgr_le(exprs, uzero8, x, nullptr); }, [&] { return T(); }},
      {"x <= unsigned max", [&] { return ExprMgr_le(exprs, x, word(255, 8), nullptr); }, [&] { return T(); }},
      {"signed max(4) < x", [&] { return ExprMgr_lt(exprs, word(7, 4, true), x); }, [&] { return F(); }},
      {"x < unsigned zero", [&] { return ExprMgr_lt(exprs, x, uzero8); }, [&] { return F(); }},
      {"unsigned zero > x", [&] { return ExprMgr_gt(exprs, uzero8, x); }, [&] { return F(); }},
      {"x > signed max", [&] { return ExprMgr_gt(exprs, x, word(127, 8, true)); }, [&] { return F(); }},
      {"unsigned zero >= x", [&] { return ExprMgr_ge(exprs, uzero8, x, nullptr); },
       [&] { return ExprMgr_equal(exprs, uzero8, x, nullptr); }},
      {"x >= unsigned zero", [&] { return ExprMgr_ge(exprs, x, uzero8, nullptr); }, [&] { return T(); }},
      {"x < y", [&] { return ExprMgr_lt(exprs, x, y); }, [&] { return node(LT, x, y); }},
      {"x > 3", [&] { return ExprMgr_gt(exprs, x, num(3)); }, [&] { return node(GT, x, num(3)); }},
  });
}

TEST_F(ExprMgrTest, SetsUnionsAndRanges)
{
  node_ptr a = sym_intern(env, "a"), b = sym_intern(env, "b"), c = sym_intern(env, "c");
  // A long chain of a ending with the given member, deepest on the right.
  auto chain = [&](node_ptr last) {
    node_ptr u = last;
    // Each step puts an a on the left and the chain so far on the right, so the one differing
    // member ends up under 5000 levels. Finding it takes a walk down the entire right side.
    for (int i = 0; i < 5000; ++i) u = node(UNION, a, u);
    return u;
  };
  // A union shrinks to one member just when everything in it is that member, so (a union b) union
  // a stays although a is repeated. A range counts by its content: 2..2 is the number 2, and 3..1
  // is empty and vanishes. {a,c} in {a,b} is not folded to FALSE, because no table says that c
  // differs from a and b.
  check({
      {"{a,b} in {a,b,c}",
       [&] { return ExprMgr_setin(exprs, node(UNION, a, b), node(UNION, node(UNION, a, b), c), nullptr); },
       [&] { return T(); }},
      {"{a,c} in {a,b}",
       [&] { return ExprMgr_setin(exprs, node(UNION, a, c), node(UNION, a, b), nullptr); },
       [&] { return node(SETIN, node(UNION, a, c), node(UNION, a, b)); }},
      {"a union a", [&] { return ExprMgr_union(exprs, a, a); }, [&] { return a; }},
      {"a union null", [&] { return ExprMgr_union(exprs, a, nullptr); }, [&] { return a; }},
      {"(a union a) union a", [&] { return ExprMgr_union(exprs, node(UNION, a, a), a); }, [&] { return a; }},
      {"a union b", [&] { return ExprMgr_union(exprs, a, b); }, [&] { return node(UNION, a, b); }},
      {"(a union b) union a", [&] { return ExprMgr_union(exprs, node(UNION, a, b), a); },
       [&] { return node(UNION, node(UNION, a, b), a); }},
      {"2..2 union 2", [&] { return ExprMgr_union(exprs, node(TWODOTS, num(2), num(2)), num(2)); },
       [&] { return num(2); }},
      {"3..1 union a", [&] { return ExprMgr_union(exprs, node(TWODOTS, num(3), num(1)), a); }, [&] { return a; }},
      {"2..3 union 2", [&] { return ExprMgr_union(exprs, node(TWODOTS, num(2), num(3)), num(2)); },
       [&] { return node(UNION, node(TWODOTS, num(2), num(3)), num(2)); }},
      {"a union (a, ..., a, b)", [&] { return ExprMgr_union(exprs, a, chain(b)); },
       [&] { return node(UNION, a, chain(b)); }},
      {"a union (a, ..., a)", [&] { return ExprMgr_union(exprs, a, chain(a)); }, [&] { return a; }},
      {"2..2", [&] { return ExprMgr_range(exprs, num(2), num(2)); }, [&] { return num(2); }},
      {"2..3", [&] { return ExprMgr_range(exprs, num(2), num(3)); }, [&] { return node(TWODOTS, num(2), num(3)); }},
      {"null..3", [&] { return ExprMgr_range(exprs, nullptr, num(3)); }, [&] { return num(3); }},
  });
}

TEST_F(ExprMgrTest, TheManagerIsMadeAtStartUpAndAnswersItsConstants)
{
  // The TRUE node looked up in the node manager must be recognised as the expression manager's own
  // constant.
  EXPECT_TRUE(ExprMgr_is_true(exprs, NodeMgr_find_node(nodes, TRUE, nullptr, nullptr)));
  // The Boolean range is a null-ended list of FALSE and then TRUE.
  EXPECT_TRUE(ExprMgr_is_boolean_range(exprs, node(CONS, F(), node(CONS, T(), nullptr))));
  EXPECT_TRUE(ExprMgr_is_number(exprs, num(5), 5));
  EXPECT_FALSE(ExprMgr_is_number(exprs, num(5), 6));
  EXPECT_EQ(ExprMgr_get_node_manager(exprs), nodes);
}

}  // namespace
