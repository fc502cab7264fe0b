// Booleanisation of scalar, Boolean and word expressions: Boolean order
// comparisons, scalar atoms over their bits, conditionals pushed under
// comparisons, non-deterministic assignments with and without a
// determinisation layer, constant folding of words, shifts with constant
// and variable amounts, word conditionals without a possible value, lists
// of conjuncts, and the errors of numbers and reals.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <set>
#include <string>

#include "bool_fixture.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/utils/ErrorMgr.h"
#include "core/node/node_errors.h"
#include "core/enc/compileBEval.h"

namespace qorvy_test {
namespace {

// Runs fn on a thread with a small stack, so that a walk nesting one call
// per element of a long list would overflow it.
void run_on_small_stack(const std::function<void()> &fn, size_t bytes = 256 * 1024)
{
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto body = [](void *arg) -> void * {
    (*static_cast<const std::function<void()> *>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()> *>(&fn)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

class Booleanise : public BoolEnv {
 protected:
  // The leaves (names and their NEXT) of a booleanised expression.
  void leaves(node_ptr e, std::set<node_ptr> &out)
  {
    if (e == nullptr) return;
    switch (node_get_type(e)) {
      case TRUE:
      case FALSE:
      case NUMBER: return;
      case DOT:
      case BIT:
      case NEXT: out.insert(e); return;
      default:
        leaves(car(e), out);
        leaves(cdr(e), out);
    }
  }
};

TEST_F(Booleanise, BooleanOrderComparisons)
{
  node_ptr x = boolean("x"), y = boolean("y");
  commit("m");
  EXPECT_EQ(bexpr(node(LT, x, y)), ExprMgr_and(exprs, neg(x), y));
  EXPECT_EQ(bexpr(node(GE, x, y)), ExprMgr_or(exprs, x, neg(y)));
  EXPECT_EQ(bexpr(node(GT, x, y)), ExprMgr_and(exprs, x, neg(y)));
  EXPECT_EQ(bexpr(node(LE, x, y)), ExprMgr_or(exprs, neg(x), y));
  EXPECT_EQ(bexpr(node(NOTEQUAL, x, y)), neg(ExprMgr_iff(exprs, x, y)));
  EXPECT_EQ(bexpr(node(AND, F(), x)), F());
  EXPECT_EQ(bexpr(node(OR, T(), x)), T());
  EXPECT_EQ(bexpr(node(IMPLIES, F(), x)), T());
}

TEST_F(Booleanise, EnumerationAtomsAreOverTheBitsAndNextOverTheirNext)
{
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  node_ptr x = enumeration("x", {a, b, c});
  commit("m");
  node_ptr now = bexpr(node(EQUAL, x, b));
  // Over the bits only, and all values together need both.
  std::set<node_ptr> names, next_names;
  for (node_ptr value : {a, b, c}) {
    node_ptr r = bexpr(node(EQUAL, x, value));
    EXPECT_TRUE(same_under_mask(r, node(EQUAL, x, value))) << show(r);
    leaves(r, names);
    leaves(bexpr(node(EQUAL, next(x), value)), next_names);
  }
  EXPECT_EQ(names, (std::set<node_ptr>{bit(x, 0), bit(x, 1)}));
  EXPECT_EQ(next_names, (std::set<node_ptr>{next(bit(x, 0)), next(bit(x, 1))}));

  node_ptr later = bexpr(node(EQUAL, next(x), b));
  // The same shape: each bit replaced by its next.
  std::string text = show(now);
  for (int i = 0; i < 2; ++i) {
    const std::string name = show(bit(x, i));
    for (size_t p = text.find(name); p != std::string::npos; p = text.find(name, p + name.size() + 6)) {
      text.replace(p, name.size(), "next(" + name + ")");
    }
  }
  EXPECT_EQ(show(later), text);
}

TEST_F(Booleanise, ComparisonsArePushedIntoConditionals)
{
  node_ptr c = boolean("c");
  node_ptr x = range("x", 0, 3);
  commit("m");
  node_ptr chain_end = node(CASE, node(COLON, c, num(1)), num(2));
  node_ptr pushed = node(CASE, node(COLON, c, node(EQUAL, num(1), x)), node(EQUAL, num(2), x));
  node_ptr r = bexpr(node(EQUAL, chain_end, x));
  EXPECT_EQ(r, bexpr(pushed));
  EXPECT_TRUE(same_under_mask(r, node(EQUAL, chain_end, x)));
  // With the chain on the right the comparison keeps its left operand.
  node_ptr r2 = bexpr(node(EQUAL, x, chain_end));
  EXPECT_EQ(r2, bexpr(node(CASE, node(COLON, c, node(EQUAL, x, num(1))), node(EQUAL, x, num(2)))));
}

TEST_F(Booleanise, NonDeterministicAssignmentsNeedALayer)
{
  node_ptr x = boolean("x");
  commit("m");
  node_ptr choice = node(EQDEF, node(NEXT, x), node(UNION, num(0), num(1)));
  SymbLayer_ptr det = layer("determ");
  node_ptr r = Compile_expr2bexpr(enc, det, choice);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(node_get_type(r), IFF) << show(r);
  EXPECT_EQ(car(r), next(x));
  EXPECT_EQ(SymbLayer_get_vars_num(det), 1) << "one fresh determinisation variable";
  std::set<node_ptr> names;
  leaves(cdr(r), names);
  ASSERT_EQ(names.size(), 1u) << show(r);
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(det, *names.begin())) << show(r);

  // Without a layer: the formula is shown and the error is internal.
  EXPECT_TRUE(fails([&] { (void)Compile_expr2bexpr(enc, nullptr, choice); }));
  const std::string e = err();
  EXPECT_NE(e.find("Attempting to booleanize the formula: 'next(x) := 0 union 1'"), std::string::npos) << e;
  EXPECT_NE(e.find("Unexpected non-deterministic formula: determinization layer not specified"), std::string::npos)
      << e;
  // A Boolean right-hand side needs no layer.
  EXPECT_EQ(Compile_expr2bexpr(enc, nullptr, node(EQDEF, node(SMALLINIT, x), T())), x);
}

TEST_F(Booleanise, NumbersAndRealsAreNoBooleans)
{
  commit("m");
  EXPECT_TRUE(fails([&] { (void)Compile_detexpr2bexpr(enc, num(3)); }));
  EXPECT_NE(err().find("Number can not be casted to boolean"), std::string::npos) << err();
  EXPECT_TRUE(fails([&] { (void)Compile_detexpr2bexpr(enc, node(TWODOTS, num(1), num(2))); }));
  EXPECT_NE(err().find("Unexpected TWODOTS node"), std::string::npos) << err();
  EXPECT_EQ(bexpr(nullptr), nullptr);
}

TEST_F(Booleanise, WordConstantsFold)
{
  commit("m");
  EXPECT_EQ(bexpr(node(PLUS, word(3, 4), word(1, 4))), word(4, 4));
  EXPECT_EQ(bexpr(node(LT, word(3, 4), word(1, 4))), F());
  EXPECT_EQ(bexpr(node(LT, word(15, 4, true), word(1, 4, true))), T()) << "-1 < 1 signed";
  EXPECT_EQ(bexpr(node(CONCATENATION, word(1, 1), word(2, 2))), word(6, 3));
  EXPECT_EQ(bexpr(node(UMINUS, word(1, 4))), word(15, 4));
  EXPECT_EQ(bexpr(node(LSHIFT, word(3, 4), num(2))), word(12, 4));
  EXPECT_EQ(bexpr(node(RSHIFT, word(8, 4, true), num(2))), word(14, 4, true)) << "arithmetic";
  EXPECT_TRUE(fails([&] { (void)Compile_detexpr2bexpr(enc, node(LSHIFT, word(3, 4), num(5))); }));
  EXPECT_NE(err().find("Right operand of shift is out of range"), std::string::npos) << err();
}

TEST_F(Booleanise, ShiftsByConstantAndVariableAmounts)
{
  node_ptr w = wvar("w", 4);
  node_ptr s = wvar("s", 4, true);
  node_ptr a = wvar("a", 2);
  commit("m");
  std::vector<node_ptr> left = bits_of(bexpr(node(LSHIFT, w, num(2))));
  EXPECT_EQ(left, (std::vector<node_ptr>{F(), F(), bit(w, 0), bit(w, 1)}));

  std::vector<node_ptr> out = bits_of(bexpr(node(LSHIFT, w, num(5))));
  ASSERT_EQ(out.size(), 4u);
  for (node_ptr b : out) {
    ASSERT_TRUE(node_is_failure(b)) << show(b);
    EXPECT_STREQ(ErrorMgr_failure_get_msg(errmgr(), b), "Right operand of shift operator is out of range");
    EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr(), b), FAILURE_UNSPECIFIED);
  }

  // A signed right shift by a variable fills with the sign bit: with the
  // amount 3 every bit is the sign, and bit 3 always is.
  std::vector<node_ptr> right = bits_of(bexpr(node(RSHIFT, s, a)));
  ASSERT_EQ(right.size(), 4u);
  EXPECT_TRUE(same_under_mask(right[3], bit(s, 3)));
  node_ptr at3 = node(EQUAL, a, word(3, 2));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(same_under_mask(node(AND, at3, right[i]), node(AND, at3, bit(s, 3)))) << i;
  }
  // An unsigned one fills with FALSE.
  std::vector<node_ptr> plain = bits_of(bexpr(node(RSHIFT, w, a)));
  EXPECT_TRUE(same_under_mask(node(AND, at3, plain[3]), F()));
  EXPECT_TRUE(same_under_mask(node(AND, at3, plain[0]), node(AND, at3, bit(w, 3))));
}

TEST_F(Booleanise, WordConditionalWithoutPossibleValue)
{
  node_ptr w = wvar("w", 2);
  commit("m");
  node_ptr none = ErrorMgr_failure_make(errmgr(), "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 0);
  node_ptr chain = node(CASE, node(COLON, F(), w), node(CASE, node(COLON, F(), word(1, 2)), none));
  EXPECT_TRUE(fails([&] { (void)Compile_detexpr2bexpr(enc, node(EQUAL, chain, w)); }));
  EXPECT_NE(err().find("Error: in conditional expression all conditions are false and there is no default case :  "),
            std::string::npos)
      << err();
  // One possible branch is enough; the missing default stays a failure.
  node_ptr one = node(CASE, node(COLON, F(), w), node(CASE, node(COLON, T(), word(1, 2)), none));
  EXPECT_EQ(bexpr(node(EQUAL, one, word(1, 2))), T());
}

TEST_F(Booleanise, ListsAreConjoinedFromTheLast)
{
  node_ptr x = boolean("x"), y = boolean("y");
  commit("m");
  node_ptr undefined = var("nosuch");
  // The last element FALSE stops the walk before the undefined first one.
  EXPECT_EQ(Compile_detexpr2bexpr_list(enc, list({undefined, F()})), F());
  EXPECT_EQ(Compile_detexpr2bexpr_list(enc, list({x, nullptr, y})), ExprMgr_and(exprs, x, y));
  EXPECT_EQ(Compile_detexpr2bexpr_list(enc, node(NEXT, node(AND, x, y))), ExprMgr_and(exprs, next(x), next(y)));
  EXPECT_EQ(Compile_detexpr2bexpr_list(enc, nullptr), T());
}

}  // namespace
}  // namespace qorvy_test

namespace qorvy_test {
namespace {

TEST_F(Booleanise, LongListsAndChainsDoNotNest)
{
  node_ptr x = boolean("x"), y = boolean("y");
  node_ptr c = range("c", 0, 3);
  commit("m");
  const int n = 30000;
  node_ptr cons = nullptr;
  node_ptr conj = T();
  node_ptr last = nullptr;
  for (int k = 0; k < n; ++k) {
    node_ptr atom_k = (k % 3 == 0) ? node(EQUAL, c, num(k % 4)) : (k % 3 == 1 ? x : y);
    cons = node(CONS, atom_k, cons);
    last = atom_k;
    conj = node(AND, atom_k, conj);
  }
  node_ptr bcons = nullptr, bconj = nullptr;
  run_on_small_stack([&] { bcons = bexpr(cons); });
  // The type checker nests along AND chains: a command-sized stack.
  run_on_small_stack([&] { bconj = bexpr(conj); }, 512u * 1024 * 1024);
  int length = 0;
  for (node_ptr l = bcons; l != nullptr; l = cdr(l)) ++length;
  EXPECT_EQ(length, n);
  EXPECT_EQ(car(bcons), bexpr(last));
  EXPECT_EQ(car(cdr(bcons)), x);
  // x & y & c = 0 & c = 1 & ... is false.
  ASSERT_NE(bconj, nullptr);
  run_on_small_stack([&] { EXPECT_TRUE(same_under_mask(bconj, F())); }, 512u * 1024 * 1024);
}

}  // namespace
}  // namespace qorvy_test
