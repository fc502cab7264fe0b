// ADD operators over framework leaves: the Boolean operators with failure
// leaves and type errors, partial if-then/else against if-then-else, apply
// and abstraction through leaf operations, leaf walks, splits by leaf value
// and the BDD bridges.
// Results are checked by evaluating the ADDs path by path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kdd/kddInt.h"
#include "kdd/kddOps.h"
#include "kdd_add_leaves.h"
#include "kdd_test_util.h"

// The package asks the framework whether a leaf is a failure.
bool node_is_failure(node_ptr n) {
  const kddleaf::Val* x = reinterpret_cast<const kddleaf::Val*>(n);
  // A null leaf answers false before anything is read through the pointer, and the kind counts
  // only when the magic number matches.
  return x != nullptr && x->magic == kddleaf::kMagic && x->kind == kddleaf::kFail;
}

namespace {

using namespace kddleaf;

// Carries the offending leaf value out of the package, so a test can check which leaf was reported
// and not merely that something was thrown.
struct TypeError : std::runtime_error {
  node_ptr value;
  explicit TypeError(node_ptr v) : std::runtime_error("type error"), value(v) {}
};

// Like the framework's callback: reports and leaves by an exception.
void throwing_type_error(KddManager*, FILE*, node_ptr value, TamrixEnv_ptr) { throw TypeError(value); }
int returned_type_errors = 0;
// Coming back from the callback leaves it to the operator to end the computation, so tests that
// install this one expect a null result and an error code in place of an exception.
void returning_type_error(KddManager*, FILE*, node_ptr, TamrixEnv_ptr) { returned_type_errors++; }
// TypeError also derives from std::runtime_error, so a test that expects the base class would
// accept either callback's exception.
void throwing_fatal(KddManager*, FILE*, const char* msg, TamrixEnv_ptr) { throw std::runtime_error(msg); }

// Each test gets its own manager. Results that must survive later calls go through keep(), which
// takes a reference and records it in held. TearDown gives these back and then expects no
// referenced node to remain, so each test also checks that the operators leak no reference, even
// when they end by an exception.
class KddAddTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager is given two pairs of constants: the integers 0 and 1 and the truth values FALSE
    // and TRUE. They are different leaves, so m->one is not T(). Both callbacks throw, and a test
    // that wants an error return replaces them in the manager.
    m = Kdd_Init(6, 0, 256, 4096, 0, num(0), num(1), truth(false), truth(true), nullptr, nullptr,
                 throwing_type_error, throwing_fatal, nullptr);
    ASSERT_NE(m, nullptr);
  }
  void TearDown() override {
    // The references held by the test must go first, otherwise the count below would include them
    // and hide or fake a leak.
    for (KddNode* r : held) Kdd_RecursiveDeref(m, r);
    EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
    Kdd_Quit(m);
  }
  KddNode* keep(KddNode* r) {
    EXPECT_NE(r, nullptr);
    // A null result is reported but still returned, so the caller goes on with null.
    if (r != nullptr) {
      // The reference is taken at once, because a later operation may reclaim a node that nobody
      // refers to.
      Kdd_Ref(r);
      held.push_back(r);
    }
    return r;
  }
  // The constants belong to the manager, so they are used without keep().
  KddNode* T() { return m->trueLeaf; }
  KddNode* F() { return m->falseLeaf; }
  KddNode* leaf(node_ptr v) { return keep(Kdd_addConst(m, v)); }
  KddNode* x(int i) { return keep(Kdd_addIthVar(m, i)); }  // Boolean ADD of variable i
  // ADD of an n-bit unsigned counter over variables first..first+n-1, bit 0 first.
  KddNode* counter(int first, int n) {
    // The sum starts at 0 and gains 2^b where bit b is set. For counter(0, 3) with x0 and x2 true
    // this adds 1 + 0 + 4 = 5. It is built with Kdd_addApply, so tests using counter() rely on
    // apply as well.
    KddNode* r = leaf(num(0));
    for (int b = 0; b < n; b++) {
      KddNode* bit = keep(Kdd_addIte(m, x(first + b), leaf(num(1 << b)), leaf(num(0))));
      r = keep(Kdd_addApply(m, plus, r, bit, nullptr));
    }
    return r;
  }
  // Leaf reached on an assignment by variable index.
  node_ptr at(KddNode* f, const std::vector<int>& a) {
    while (!kddIsConstant(f)) f = a[f->index] ? f->thenChild : f->elseChild;
    return f->value;
  }
  std::vector<int> bits(unsigned v) {
    std::vector<int> a(6);
    // Bit i of v becomes the value of variable i, so v = 5 sets x0 and x2. The vector covers
    // variables 0 to 5, and a diagram over higher ones needs its own assignment.
    for (int i = 0; i < 6; i++) a[i] = (v >> i) & 1;
    return a;
  }

  KddManager* m = nullptr;
  std::vector<KddNode*> held;
};

TEST_F(KddAddTest, OrAndSettleAbsorbingLeavesFirst) {
  KddNode* fail = leaf(failure());
  KddNode* c = leaf(num(5));
  struct Case {
    KddNode* (*op)(KddManager*, KddNode*, KddNode*);
    KddNode* a;
    KddNode* b;
    KddNode* want;
  };
  // TRUE in a disjunction and FALSE in a conjunction win over a failure on either side, and
  // otherwise the failure is the result. c & c and c xor FALSE give c, although 5 is no truth
  // value, because these shortcuts need no look at the leaf's type. x0 | failure is the failure as
  // a whole, also where x0 is true: a constant failure settles the result before any branching.
  const Case cases[] = {
      {Kdd_addOr, T(), fail, T()},   {Kdd_addOr, fail, T(), T()},     {Kdd_addOr, F(), fail, fail},
      {Kdd_addOr, fail, F(), fail},  {Kdd_addAnd, F(), fail, F()},    {Kdd_addAnd, T(), fail, fail},
      {Kdd_addAnd, c, c, c},         {Kdd_addXor, c, F(), c},         {Kdd_addXor, c, c, F()},
      {Kdd_addXor, T(), T(), F()},   {Kdd_addXor, T(), F(), T()},     {Kdd_addOr, x(0), fail, fail},
  };
  for (const Case& k : cases) EXPECT_EQ(k.op(m, k.a, k.b), k.want);
  EXPECT_EQ(Kdd_addNot(m, T()), F());
  EXPECT_EQ(Kdd_addNot(m, fail), fail);
}

TEST_F(KddAddTest, FailureLeafPropagatesThroughNodes) {
  // x0 ? fail : x1, OR x2 is fail where x0, else x1 OR x2.
  KddNode* fail = leaf(failure(3));
  KddNode* f = keep(Kdd_addIte(m, x(0), fail, x(1)));
  KddNode* r = keep(Kdd_addOr(m, f, x(2)));
  for (unsigned v = 0; v < 8; v++) {
    auto a = bits(v);
    // Where x0 holds, the operand is the constant failure, which wins even if x2 is true: v = 5
    // gives failure(3) and not TRUE.
    node_ptr want = a[0] ? failure(3) : truth(a[1] || a[2]);
    EXPECT_EQ(at(r, a), want) << v;
  }
}

TEST_F(KddAddTest, NonBooleanLeafGoesToTheTypeErrorCallback) {
  KddNode* c = leaf(num(5));
  KddNode* y = x(0);
  struct Case {
    const char* name;
    std::function<KddNode*()> call;
  };
  // The leaf 5 is tried as left and right operand and as condition. In the ite row both branches
  // are the same, yet the condition is still checked. The xor row uses TRUE, since 5 xor FALSE
  // would be settled without a type check.
  const Case cases[] = {
      {"and", [&] { return Kdd_addAnd(m, c, y); }},
      {"or", [&] { return Kdd_addOr(m, y, c); }},
      {"not", [&] { return Kdd_addNot(m, c); }},
      {"ite", [&] { return Kdd_addIte(m, c, y, y); }},
      {"ifthen", [&] { return Kdd_addIfThen(m, c, y); }},
      {"xor", [&] { return Kdd_addXor(m, T(), c); }},
  };
  for (const Case& k : cases) {
    // The callback throws straight through the operator, so a call that returns at all means the
    // type error was missed.
    try {
      k.call();
      ADD_FAILURE() << k.name << ": no type error";
    } catch (const TypeError& e) {
      EXPECT_EQ(e.value, num(5)) << k.name;
    }
  }
}

TEST_F(KddAddTest, TypeErrorDeepInARecursionLeaksNoReference) {
  // The bad leaf sits in the else-branch, reached after the then-branch
  // result was built and referenced.
  KddNode* bad = keep(Kdd_addIte(m, x(0), x(1), keep(Kdd_addIte(m, x(2), leaf(num(9)), x(3)))));
  // This operand is x1 ? x4 : x5, which is not constant where x0 is false and x2 is true. So no
  // shortcut can settle the result there, and the recursion must reach the leaf 9, after x1 & x4
  // has been built for the branch where x0 is true.
  KddNode* other = keep(Kdd_addIte(m, x(1), x(4), x(5)));
  EXPECT_THROW(Kdd_addAnd(m, bad, other), TypeError);
  EXPECT_THROW(Kdd_addIfThenElse(m, bad, other), TypeError);
  // TearDown checks that every reference left is one of ours.
}

TEST_F(KddAddTest, ReturningTypeErrorCallbackFailsWithInvalidArgument) {
  // The replacement lasts for this test alone, as SetUp makes a new manager for the next one.
  m->typeErrorFn = returning_type_error;
  returned_type_errors = 0;
  EXPECT_EQ(Kdd_addAnd(m, leaf(num(2)), x(0)), nullptr);
  EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
  EXPECT_EQ(returned_type_errors, 1);
  // The second half expects the same error code, so without clearing it here the last check would
  // pass on the old value.
  Kdd_ClearErrorCode(m);
  // The undefined leaf is never handed to the callback.
  KddNode* u = keep(Kdd_addIfThen(m, F(), x(0)));
  EXPECT_EQ(Kdd_addOr(m, u, x(1)), nullptr);
  // The count staying at 1 shows that the second call failed without using the callback.
  EXPECT_EQ(returned_type_errors, 1);
  EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
}

TEST_F(KddAddTest, IteSimplifications) {
  EXPECT_EQ(Kdd_addIte(m, x(0), T(), F()), x(0));
  // In the then-branch x0 is known to be true, so x0 ? x0 : FALSE is the same function as x0 ?
  // TRUE : FALSE, and the same node must come back.
  EXPECT_EQ(Kdd_addIte(m, x(0), x(0), F()), x(0));
  EXPECT_EQ(Kdd_addIte(m, T(), x(1), x(2)), x(1));
  KddNode* fail = leaf(failure());
  // A failure as condition leaves no branch to choose and becomes the result.
  EXPECT_EQ(Kdd_addIte(m, fail, x(1), x(2)), fail);
}

TEST_F(KddAddTest, IfThenThenElseEqualsIte) {
  KddNode* g = counter(1, 2);
  KddNode* h = keep(Kdd_addIte(m, x(3), leaf(num(7)), leaf(num(8))));
  KddNode* cond = keep(Kdd_addXor(m, x(0), x(2)));
  // partial equals g where cond is TRUE and holds the undefined leaf elsewhere. Kdd_addElse then
  // fills exactly those places with h, so both steps together must give the node that a direct
  // if-then-else builds.
  KddNode* partial = keep(Kdd_addIfThen(m, cond, g));
  KddNode* filled = keep(Kdd_addElse(m, partial, h));
  EXPECT_EQ(filled, Kdd_addIte(m, cond, g, h));
  KddNode* u = keep(Kdd_addIfThen(m, F(), g));
  EXPECT_EQ(u->value, KDD_UNDEFINED_VALUE());
  // u is undefined everywhere, so filling it with g gives g itself.
  EXPECT_EQ(Kdd_addElse(m, u, g), g);
  EXPECT_EQ(Kdd_addIfThen(m, T(), g), g);
  // The two-argument form is g except at failure leaves of the condition.
  KddNode* fc = keep(Kdd_addIte(m, x(5), leaf(failure(1)), cond));
  KddNode* r = keep(Kdd_addIfThenElse(m, fc, g));
  for (unsigned v = 0; v < 64; v++) {
    auto a = bits(v);
    // A FALSE leaf of the condition gives g just as a TRUE one does. The condition matters only
    // through its failure leaves, here wherever x5 is true.
    EXPECT_EQ(at(r, a), a[5] ? failure(1) : at(g, a));
  }
}

TEST_F(KddAddTest, ApplyPlusOverTwoCountersGivesTheirSums) {
  KddNode* a = counter(0, 3);
  KddNode* b = counter(3, 3);
  KddNode* sum = keep(Kdd_addApply(m, plus, a, b, nullptr));
  for (unsigned v = 0; v < 64; v++) {
    auto as = bits(v);
    // The low three bits of v are the first counter and the high three the second: v = 53 is
    // 110101 in binary, so the sum is 5 + 6 = 11.
    int want = static_cast<int>((v & 7) + (v >> 3));
    EXPECT_EQ(at(sum, as), num(want)) << v;
  }
  std::set<int> leaves;
  Kdd_addWalkLeaves(m, [](TamrixEnv_ptr d, node_ptr v) { reinterpret_cast<std::set<int>*>(d)->insert(val(v)->v); },
                    sum, reinterpret_cast<TamrixEnv_ptr>(&leaves));
  // Two 3-bit counters reach at most 7 + 7 = 14, and no sum in between is missing.
  EXPECT_EQ(leaves, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST_F(KddAddTest, ApplyResultsFollowTheOperationsData) {
  KddNode* a = counter(0, 2);
  KddNode* b = counter(2, 2);
  int factor = 2;
  KddNode* r2 = keep(Kdd_addApply(m, scaled_plus, a, b, reinterpret_cast<TamrixEnv_ptr>(&factor)));
  factor = 3;  // same operation, same operands, other data: no stale result
  // The address passed as data is the same as before, only the int behind it has changed. A result
  // remembered under operation, operands and data address would therefore wrongly return r2.
  KddNode* r3 = keep(Kdd_addApply(m, scaled_plus, a, b, reinterpret_cast<TamrixEnv_ptr>(&factor)));
  for (unsigned v = 0; v < 16; v++) {
    EXPECT_EQ(at(r2, bits(v)), num(static_cast<int>((v & 3) * 2 + (v >> 2))));
    // For v = 14 the operands are 2 and 3, which gives 2 * 2 + 3 = 7 with factor 2 and 2 * 3 + 3 =
    // 9 with factor 3.
    EXPECT_EQ(at(r3, bits(v)), num(static_cast<int>((v & 3) * 3 + (v >> 2))));
  }
}

TEST_F(KddAddTest, ApplyFailuresAndUndefinedLeaves) {
  KddNode* a = counter(0, 2);
  KddNode* zero_or_neg = keep(Kdd_addIte(m, x(4), leaf(num(0)), leaf(num(-1))));
  // The leaf -1 makes divide return null, which ends the whole apply with null and an error code.
  // A failure value, as from the zero divisor, is an ordinary leaf and does not stop it.
  EXPECT_EQ(Kdd_addApply(m, divide, a, zero_or_neg, nullptr), nullptr);
  EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
  Kdd_ClearErrorCode(m);
  KddNode* d = keep(Kdd_addApply(m, divide, a, leaf(num(0)), nullptr));
  // Dividing by zero gives the same failure(7) for each leaf of a, so the diagram collapses to
  // that single constant.
  EXPECT_EQ(d, Kdd_addConst(m, failure(7)));
  // An undefined operand leaf never reaches the operation (divide would throw).
  KddNode* partial = keep(Kdd_addIfThen(m, x(5), a));
  KddNode* r = keep(Kdd_addApply(m, divide, partial, leaf(num(1)), nullptr));
  for (unsigned v = 0; v < 64; v++) {
    auto as = bits(v);
    if (as[5])
      EXPECT_EQ(at(r, as), num(static_cast<int>(v & 3)));
    else
      EXPECT_EQ(at(r, as), KDD_UNDEFINED_VALUE());
  }
  std::vector<node_ptr> seen;
  Kdd_addWalkLeaves(m, [](TamrixEnv_ptr d2, node_ptr v) { reinterpret_cast<std::vector<node_ptr>*>(d2)->push_back(v); },
                    r, reinterpret_cast<TamrixEnv_ptr>(&seen));
  // r does contain the undefined leaf, wherever x5 is false, so this checks that the walk leaves
  // it out.
  for (node_ptr v : seen) EXPECT_NE(v, KDD_UNDEFINED_VALUE());
}

TEST_F(KddAddTest, SharedLeafIsVisitedOnce) {
  // Many paths to the leaf 1: the parity-free ADD (x0 or x1 or ... x5) ? 1 : 0.
  KddNode* any = F();
  for (int i = 0; i < 6; i++) any = keep(Kdd_addOr(m, any, x(i)));
  KddNode* f = keep(Kdd_addIte(m, any, leaf(num(1)), leaf(num(0))));
  std::vector<node_ptr> seen;
  Kdd_addWalkLeaves(m, [](TamrixEnv_ptr d, node_ptr v) { reinterpret_cast<std::vector<node_ptr>*>(d)->push_back(v); },
                    f, reinterpret_cast<TamrixEnv_ptr>(&seen));
  // A multiset keeps repeated visits, which a set would hide. The leaf 1 is reached by 63 of the
  // 64 assignments but may be reported once.
  std::multiset<node_ptr> ms(seen.begin(), seen.end());
  EXPECT_EQ(ms.count(num(1)), 1u);
  EXPECT_EQ(ms.count(num(0)), 1u);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(KddAddTest, AddValueSkipsUndefinedElseBranches) {
  KddNode* u = keep(Kdd_addIfThen(m, x(0), leaf(num(4))));
  // The else-branch is undefined here, so the value comes from the then-branch. Where both are
  // defined, as in the last check, the else-branch supplies it: 3 and not 2.
  EXPECT_EQ(Kdd_add_value(u), num(4));
  KddNode* uu = keep(Kdd_addIfThen(m, F(), leaf(num(4))));
  EXPECT_EQ(Kdd_add_value(uu), KDD_UNDEFINED_VALUE());
  EXPECT_EQ(Kdd_add_value(keep(Kdd_addIte(m, x(1), leaf(num(2)), leaf(num(3))))), num(3));
}

TEST_F(KddAddTest, AbstractCombinesLeavesOverTheCube) {
  KddNode* cube2 = keep(Kdd_addAnd(m, x(0), x(1)));
  KddNode* c = leaf(num(3));
  // Over a leaf each cube variable doubles it.
  EXPECT_EQ(Kdd_addAbstract(m, plus, c, cube2, nullptr), Kdd_addConst(m, num(12)));
  // FALSE must come back without plus being called, since plus would add the two zeros and return
  // the integer 0, a different leaf.
  EXPECT_EQ(Kdd_addAbstract(m, plus, F(), cube2, nullptr), F());
  // Maximum of a counter over its low bits is reached with both set.
  KddNode* cnt = counter(0, 3);
  KddNode* mx = keep(Kdd_addAbstract(m, maximum, cnt, cube2, nullptr));
  // x0 and x1 have been abstracted, so only x2 counts: the result is 3 where it is false and 7
  // where it is true.
  for (unsigned v = 0; v < 8; v++) EXPECT_EQ(at(mx, bits(v)), num(static_cast<int>((v & 4) + 3)));
  // Sum over one variable not at the top.
  KddNode* s = keep(Kdd_addAbstract(m, plus, cnt, x(1), nullptr));
  for (unsigned v = 0; v < 8; v++) {
    // Clearing bit 1 gives the smaller of the two values that differ in x1, and the other is 2
    // more. For v = 5 the sum is 5 + 7 = 12.
    unsigned lo = v & ~2u;
    EXPECT_EQ(at(s, bits(v)), num(static_cast<int>(lo + lo + 2)));
  }
}

TEST_F(KddAddTest, AbstractRefusesNonCubes) {
  KddNode* notCube = keep(Kdd_addOr(m, x(0), x(1)));
  testing::internal::CaptureStderr();
  FILE* old = Kdd_ReadStderr(m);
  // The manager writes to a stream of its own, so it is pointed at stderr while that is captured
  // and set back before the text is checked.
  Kdd_SetStderr(m, stderr);
  EXPECT_EQ(Kdd_addAbstract(m, plus, leaf(num(1)), notCube, nullptr), nullptr);
  Kdd_SetStderr(m, old);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Can only abstract cubes");
  EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
}

TEST_F(KddAddTest, CubeDiff) {
  KddNode* xy = keep(Kdd_addAnd(m, x(0), x(1)));
  // The result keeps the variables of the first cube that are not in the second. Taking away all
  // of them leaves TRUE, the empty cube.
  EXPECT_EQ(Kdd_addCubeDiff(m, xy, x(1)), x(0));
  EXPECT_EQ(Kdd_addCubeDiff(m, xy, xy), T());
  KddNode* xyz = keep(Kdd_addAnd(m, xy, x(4)));
  KddNode* yw = keep(Kdd_addAnd(m, x(1), x(5)));
  // x5 occurs only in the second cube and has no effect, while x1 is removed, which leaves x0 &
  // x4.
  EXPECT_EQ(keep(Kdd_addCubeDiff(m, xyz, yw)), keep(Kdd_addAnd(m, x(0), x(4))));
  EXPECT_THROW(Kdd_addCubeDiff(m, xy, F()), std::runtime_error);
  // Without a callback the same kind of misuse has to show as a null result with an error code.
  // Here FALSE is the first operand, above it was the second.
  m->fatalErrorFn = nullptr;
  EXPECT_EQ(Kdd_addCubeDiff(m, F(), xy), nullptr);
  EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
}

TEST_F(KddAddTest, BridgesBetweenBddsAndAdds) {
  KddNode* b = keep(Kdd_bddOr(m, Kdd_bddIthVar(m, 0), Kdd_Not(Kdd_bddIthVar(m, 2))));
  // nb is not kept on its own: Kdd_Not works on the pointer without the manager, and the reference
  // held on b covers it.
  KddNode* nb = Kdd_Not(b);
  KddNode* a = keep(Kdd_BddToAdd(m, nb));
  KddNode* a01 = keep(Kdd_BddTo01Add(m, nb));
  for (unsigned v = 0; v < 8; v++) {
    // b is x0 | !x2, so its negation holds where x0 is false and x2 is true, which is v = 4 and v
    // = 6.
    bool want = !(((v & 1) != 0) || ((v & 4) == 0));
    EXPECT_EQ(at(a, bits(v)), truth(want));
    EXPECT_EQ(at(a01, bits(v)), num(want ? 1 : 0));
  }
  // Mapping the ADD back must give the very BDD it came from, including its negation.
  EXPECT_EQ(Kdd_addBddBooleanMap(m, a), nb);
  EXPECT_EQ(Kdd_BddTo01Add(m, Kdd_ReadTrue(m)), m->one);
  KddNode* nx = keep(Kdd_BddToAdd(m, Kdd_Not(Kdd_bddIthVar(m, 3))));
  // The negation of the variable shows in the ADD as swapped leaves, FALSE in the then-branch and
  // TRUE in the else-branch.
  EXPECT_EQ(nx->thenChild, F());
  EXPECT_EQ(nx->elseChild, T());
  EXPECT_EQ(Kdd_addBddBooleanMap(m, nx), Kdd_Not(Kdd_bddIthVar(m, 3)));
}

TEST_F(KddAddTest, AddToBddRefusesOtherLeaves) {
  KddNode* f = keep(Kdd_addIte(m, x(0), leaf(failure()), F()));
  char* buf = nullptr;
  size_t len = 0;
  FILE* err = open_memstream(&buf, &len);
  FILE* old = Kdd_ReadStderr(m);
  Kdd_SetStderr(m, err);
  EXPECT_EQ(Kdd_addBddBooleanMap(m, f), nullptr);
  Kdd_SetStderr(m, old);
  // open_memstream guarantees buf and len only after a flush or close, so the stream is closed
  // before the text is read. The manager has its old stream back by then and never sees the closed
  // one.
  std::fclose(err);
  EXPECT_EQ(std::string(buf, len), "Error: Can only convert Add with FALSE or TRUE leaves to Bdd.");
  // The buffer was allocated by open_memstream and belongs to the caller.
  std::free(buf);
  EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
}

TEST_F(KddAddTest, AccumulateAndKeepsTheOldAddOnFailure) {
  m->typeErrorFn = returning_type_error;
  KddNode* slot = x(0);
  // The slot needs a reference of its own besides the one in held, because a successful accumulate
  // releases the old diagram in the slot and leaves the new one referenced.
  Kdd_Ref(slot);
  EXPECT_EQ(Kdd_addAccumulateAnd(m, &slot, x(1)), 1);
  EXPECT_EQ(slot, Kdd_addAnd(m, x(0), x(1)));
  KddNode* before = slot;
  // Where x0 and x1 are true the conjunction meets the leaf 5, a type error. With the returning
  // callback this shows as 0, and the slot must keep both its diagram and its reference.
  EXPECT_EQ(Kdd_addAccumulateAnd(m, &slot, keep(Kdd_addIte(m, x(0), leaf(num(5)), F()))), 0);
  EXPECT_EQ(slot, before);
  EXPECT_GE(Kdd_NodeReadRef(slot), 1u);
  // The slot's diagram was never put into held, so its reference is released by hand.
  Kdd_RecursiveDeref(m, slot);
}


// Integer addition that counts its calls through the data pointer.
node_ptr counted_plus(node_ptr a, node_ptr b, TamrixEnv_ptr data) {
  ++*reinterpret_cast<long*>(data);
  return num(val(a)->v + val(b)->v);
}

TEST_F(KddAddTest, ApplyOverASharedDiagramVisitsEachPairOnce) {
  // The sum of 24 indicators has 25 leaves and 300 inner nodes; adding
  // each indicator must meet each pair of nodes once. A local cache whose
  // positions barely moved with the second key visited every path (2^k
  // calls).
  const int n = 24;
  long calls = 0;
  KddNode* sum = leaf(num(0));
  for (int i = 0; i < n; i++) {
    // The loop uses variables up to index 23, more than the six the manager was started with, so
    // asking for a higher one has to create it.
    KddNode* ind = keep(Kdd_addIte(m, x(i), leaf(num(1)), leaf(num(0))));
    // The indicator first, as the encoder adds count()'s operands.
    sum = keep(Kdd_addApply(m, counted_plus, ind, sum, reinterpret_cast<TamrixEnv_ptr>(&calls)));
  }
  // The bound is 4 * 24 * 24 = 2304 calls over all 24 additions, far below the millions that a
  // walk over each path would take.
  EXPECT_LT(calls, 4L * n * n);
  std::vector<int> a(n);
  for (unsigned seed = 1; seed < 40; seed++) {
    int ones = 0;
    // Fills the assignment and counts its ones in one step. The unsigned product wraps, and its
    // bit i serves as the value of variable i, which spreads the 39 seeds over varied patterns.
    for (int i = 0; i < n; i++) ones += a[i] = ((seed * 2654435761u) >> i) & 1;
    KddNode* f = sum;
    while (!kddIsConstant(f)) f = a[f->index] ? f->thenChild : f->elseChild;
    EXPECT_EQ(val(f->value)->v, ones) << seed;
  }
}

// Equality of leaves as the framework's: the same value, failures first.
node_ptr same(node_ptr a, node_ptr b, TamrixEnv_ptr) {
  if (val(a)->kind == kFail) return a;
  if (val(b)->kind == kFail) return b;
  // Comparing pointers is enough, because the leaf values are interned: the same kind and number
  // give the same address.
  return truth(a == b);
}

TEST_F(KddAddTest, LeafPartitionGivesEachValuesEqualityAsApplyDoes) {
  KddNode* sum = keep(Kdd_addApply(m, plus, counter(0, 3), counter(3, 3), nullptr));
  std::vector<std::pair<node_ptr, KddNode*>> parts;
  ASSERT_EQ(Kdd_addLeafPartition(m, sum, 1000, &parts), 1);
  // The sums run from 0 to 14, which makes 15 distinct leaf values and one part for each.
  ASSERT_EQ(parts.size(), 15u);
  for (size_t i = 0; i < parts.size(); i++) {
    // The parts arrive already referenced, so they go straight into held. Using keep() would add a
    // second reference that TearDown never gives back.
    held.push_back(parts[i].second);
    if (i > 0) {
      // The parts are strictly ordered by the address of their value, not by the integer in it,
      // which also rules out a value occurring twice. std::less is used because a plain < on
      // unrelated pointers has no guaranteed order.
      EXPECT_TRUE(std::less<node_ptr>()(parts[i - 1].first, parts[i].first));
    }
    // The same node as the leaf operation's result: both are canonical.
    EXPECT_EQ(parts[i].second, Kdd_addApply(m, same, sum, leaf(parts[i].first), nullptr)) << val(parts[i].first)->v;
  }
  // A leaf is its own split.
  ASSERT_EQ(Kdd_addLeafPartition(m, leaf(num(4)), 1, &parts), 1);
  // parts still held the 15 entries of the first call, so a size of 1 shows that the call replaces
  // the contents and does not append.
  ASSERT_EQ(parts.size(), 1u);
  held.push_back(parts[0].second);
  EXPECT_EQ(parts[0].first, num(4));
  EXPECT_EQ(parts[0].second, T());
}

TEST_F(KddAddTest, LeafPartitionRefusesFailuresUndefinedLeavesAndLargeSplits) {
  KddNode* sum = keep(Kdd_addApply(m, plus, counter(0, 3), counter(3, 3), nullptr));
  struct Case {
    const char* what;
    KddNode* f;
    size_t limit;
  };
  // The first two rows are refused for their leaves despite the ample limit. The third has fine
  // leaves, and as it has just 15 distinct values, a refusal at 20 shows that the limit does not
  // count values alone.
  const Case cases[] = {
      {"failure leaf", keep(Kdd_addIte(m, x(0), leaf(failure(2)), counter(1, 2))), 1000},
      {"undefined leaf", keep(Kdd_addIfThen(m, x(5), counter(0, 2))), 1000},
      {"limit", sum, 20},
  };
  for (const Case& c : cases) {
    // The vector starts with an entry, so finding it empty afterwards proves that a refused split
    // clears the output.
    std::vector<std::pair<node_ptr, KddNode*>> parts = {{num(1), T()}};
    EXPECT_EQ(Kdd_addLeafPartition(m, c.f, c.limit, &parts), 0) << c.what;
    EXPECT_TRUE(parts.empty()) << c.what;
  }
}

}  // namespace
