// Composition, permutation, swapping and the variable map, and the
// generalised cofactors; results are compared with truth tables computed
// by walking the operands on each assignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "kdd/kddOps.h"
#include "kdd_test_util.h"
#include "support/test_seed.h"

namespace {

using kddtest::eval;

// Builds small functions over six variables and checks operations in two ways: by truth table
// against a mapping of assignments, and by comparing node pointers, which works because equal
// functions of one manager share one node. Results pass through keep, so they stay referenced
// while later operations run.
class KddComposeTest : public kddtest::KddTest {
 protected:
  KddNode* x(int i) { return var(i); }
  KddNode* AND(KddNode* a, KddNode* b) { return keep(Kdd_bddAnd(m, a, b)); }
  KddNode* OR(KddNode* a, KddNode* b) { return keep(Kdd_bddOr(m, a, b)); }
  KddNode* XOR(KddNode* a, KddNode* b) { return keep(Kdd_bddXor(m, a, b)); }
  // A function mixing all six variables.
  KddNode* sample() { return OR(AND(x(0), XOR(x(3), x(5))), AND(Kdd_Not(x(1)), OR(x(2), x(4)))); }
  // Truth table of f after mapping each assignment a to sub(a).
  std::vector<bool> table_of(KddNode* f, const std::function<std::vector<int>(std::vector<int>)>& sub) {
    // Bit i of v is the value of variable i, so entry 5 is x0 = 1, x2 = 1 and the rest 0. The
    // tests compare this table directly with that of table(), so both must list assignments in the
    // same order.
    std::vector<bool> t;
    for (unsigned v = 0; v < 64; v++) {
      std::vector<int> a(6);
      for (int i = 0; i < 6; i++) a[i] = (v >> i) & 1;
      t.push_back(eval(m, f, sub(a)));
    }
    return t;
  }
  std::vector<bool> table(KddNode* f) { return kddtest::table(m, f, 6); }
};

TEST_F(KddComposeTest, ComposeSubstitutesOneVariable) {
  KddNode* f = sample();
  KddNode* g = OR(AND(x(1), x(4)), Kdd_Not(x(5)));
  for (int v = 0; v < 6; v++) {
    KddNode* r = keep(Kdd_bddCompose(m, f, g, v));
    // The right side reads the assignment before a[v] is overwritten, so where g depends on x(v)
    // itself it sees the old value. For v = 4 with x1 = 1, x4 = 0, x5 = 1, g is 0 and f is
    // evaluated with x4 = 0.
    auto want = table_of(f, [&](std::vector<int> a) {
      a[v] = eval(m, g, a);
      return a;
    });
    EXPECT_EQ(table(r), want) << v;
  }
  EXPECT_EQ(Kdd_bddCompose(m, Kdd_Not(x(2)), g, 2), Kdd_Not(g));
  EXPECT_EQ(Kdd_bddCompose(m, x(2), g, 2), g);
  KddNode* indep = AND(x(0), x(1));
  // indep does not depend on x3, so substituting there must return the very same node.
  EXPECT_EQ(Kdd_bddCompose(m, indep, g, 3), indep);
}

TEST_F(KddComposeTest, ComposeIndexOutOfRange) {
  // 6 is the first index past the six variables. The code is cleared before each call, so the
  // second check cannot pass on the error left by the first.
  for (int v : {-1, 6, 1000}) {
    Kdd_ClearErrorCode(m);
    EXPECT_EQ(Kdd_bddCompose(m, x(0), x(1), v), nullptr);
    EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
    Kdd_ClearErrorCode(m);
    EXPECT_EQ(Kdd_addCompose(m, Kdd_ReadTrue(m), Kdd_ReadTrue(m), v), nullptr);
    EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
  }
}

TEST_F(KddComposeTest, AddComposeMatchesBddCompose) {
  KddNode* f = sample();
  KddNode* g = XOR(x(1), x(3));
  KddNode* af = keep(Kdd_BddToAdd(m, f));
  KddNode* ag = keep(Kdd_BddToAdd(m, g));
  KddNode* r = keep(Kdd_addCompose(m, af, ag, 0));
  // Both sides are kept inside the comparison: whichever is computed first has to stay referenced
  // while the other is built.
  EXPECT_EQ(keep(Kdd_addBddBooleanMap(m, r)), keep(Kdd_bddCompose(m, f, g, 0)));
}

TEST_F(KddComposeTest, VectorComposeSubstitutesAtOnce) {
  KddNode* f = sample();
  std::vector<KddNode*> vec(6);
  for (int i = 0; i < 6; i++) vec[i] = x(i);
  EXPECT_EQ(Kdd_bddVectorCompose(m, f, vec.data()), f);
  // Simultaneous: x0 := x1, x1 := x0 AND x2, x4 := NOT x5.
  vec[0] = x(1);
  vec[1] = AND(x(0), x(2));
  vec[4] = Kdd_Not(x(5));
  KddNode* r = keep(Kdd_bddVectorCompose(m, f, vec.data()));
  auto want = table_of(f, [](std::vector<int> a) {
    // All reads come from a and all writes go to b, which is what makes the substitution
    // simultaneous. With x0 = 1, x1 = 0, x2 = 1 the new x1 is 1; done one after the other, x1
    // would see the new x0 = 0 and become 0.
    std::vector<int> b = a;
    b[0] = a[1];
    b[1] = a[0] && a[2];
    b[4] = !a[5];
    return b;
  });
  EXPECT_EQ(table(r), want);
}

TEST_F(KddComposeTest, PermuteAndSwap) {
  KddNode* f = sample();
  // Reversal is its own inverse, so this case holds whichever way the array is read; the shuffled
  // permutations of KddPermuteTest pin the direction down.
  std::vector<int> perm = {5, 4, 3, 2, 1, 0};
  KddNode* r = keep(Kdd_bddPermute(m, f, perm.data()));
  auto want = table_of(f, [](std::vector<int> a) { return std::vector<int>(a.rbegin(), a.rend()); });
  EXPECT_EQ(table(r), want);
  KddNode* af = keep(Kdd_BddToAdd(m, f));
  KddNode* ar = keep(Kdd_addPermute(m, af, perm.data()));
  EXPECT_EQ(Kdd_addBddBooleanMap(m, ar), r);
  // x AND NOT y swapped is y AND NOT x; twice restores.
  KddNode* xs[] = {x(0)};
  KddNode* ys[] = {x(1)};
  KddNode* g = AND(x(0), Kdd_Not(x(1)));
  KddNode* s = keep(Kdd_bddSwapVariables(m, g, xs, ys, 1));
  EXPECT_EQ(s, Kdd_bddAnd(m, x(1), Kdd_Not(x(0))));
  KddNode* xs3[] = {x(0), x(1), x(2)};
  KddNode* ys3[] = {x(3), x(4), x(5)};
  KddNode* once = keep(Kdd_bddSwapVariables(m, f, xs3, ys3, 3));
  // Without this check a swap that did nothing would pass the test of swapping twice.
  EXPECT_NE(once, f);
  EXPECT_EQ(Kdd_bddSwapVariables(m, once, xs3, ys3, 3), f);
  KddNode* aonce = keep(Kdd_addSwapVariables(m, af, xs3, ys3, 3));
  EXPECT_EQ(Kdd_addSwapVariables(m, aonce, xs3, ys3, 3), af);
  // Only the last entry, 9, lies outside 0..5; one bad target is enough to refuse the whole
  // permutation.
  std::vector<int> bad = {0, 1, 2, 3, 4, 9};
  EXPECT_EQ(Kdd_bddPermute(m, f, bad.data()), nullptr);
  EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
}

// Random diagrams over 14 variables, renamed in three ways: current and
// next copies exchanged (interleaved, so the order is kept and every node
// is built directly), a random permutation (if-then-else on the way up),
// and the top variables only (the rest is returned as it is). Each round
// releases what it built, so that the small unique table collects garbage
// inside later passes.
class KddPermuteTest : public kddtest::KddTest {
 protected:
  // Must stay even, because the renaming i ^ 1 pairs neighbours and an odd count would send the
  // last index out of range. It also sets the cost of expect_renamed, which walks 2^14 = 16384
  // assignments.
  static constexpr int kVars = 14;
  int nvars() const override { return kVars; }
  // Makes m here without running the base set-up. The small table sizes matter: the renaming test
  // fails unless some permutation runs across a garbage collection.
  void SetUp() override {
    m = kddtest::make_manager(kVars, 0, 16, 2048);
    ASSERT_NE(m, nullptr);
  }
  int collections_inside = 0;  // garbage collections during a permutation
  // Adds to collections_inside only the collections that happen during this call, by the
  // difference of the manager's counter. The result stays referenced until end_round.
  KddNode* permute(KddNode* f, const std::vector<int>& p) {
    int before = Kdd_ReadGarbageCollections(m);
    KddNode* r = keep(Kdd_bddPermute(m, f, const_cast<int*>(p.data())));
    collections_inside += Kdd_ReadGarbageCollections(m) - before;
    return r;
  }
  // Releases what the round kept.
  void end_round() {
    for (KddNode* r : held) Kdd_RecursiveDeref(m, r);
    // Emptying the list keeps the next round from releasing the same references again.
    held.clear();
  }
  // Depth 0, or a one in five chance above it, ends in a literal of random sign; otherwise two
  // subtrees are joined by a random operation. Joined results are kept, so a survives the building
  // of b, and end_round later releases them with the rest.
  KddNode* random_bdd(std::mt19937& gen, int depth) {
    if (depth == 0 || gen() % 5 == 0) {
      KddNode* v = var(static_cast<int>(gen() % kVars));
      return gen() % 2 ? Kdd_Not(v) : v;
    }
    KddNode* a = random_bdd(gen, depth - 1);
    KddNode* b = random_bdd(gen, depth - 1);
    switch (gen() % 3) {
      case 0: return keep(Kdd_bddAnd(m, a, b));
      case 1: return keep(Kdd_bddOr(m, a, b));
      default: return keep(Kdd_bddXor(m, a, b));
    }
  }
  // f renamed by p, on every assignment: g(a) = f(b) with b[i] = a[p[i]].
  void expect_renamed(KddNode* g, KddNode* f, const std::vector<int>& p) {
    std::vector<int> a(kVars), b(kVars);
    for (unsigned bits = 0; bits < (1u << kVars); bits++) {
      for (int i = 0; i < kVars; i++) a[i] = (bits >> i) & 1;
      // For the neighbour swap p[0] = 1, so f's x0 takes the value g is given for x1.
      for (int i = 0; i < kVars; i++) b[i] = a[p[i]];
      if (kddtest::eval(m, g, a) != kddtest::eval(m, f, b)) {
        ADD_FAILURE() << "differs at assignment " << bits;
        // One failing assignment is enough; going on could report thousands.
        return;
      }
    }
  }
};

TEST_F(KddPermuteTest, RenamingsAgreeWithEvaluationOnEveryAssignment) {
  std::mt19937 gen(qorvy_test::test_seed(4242));
  std::vector<int> swap(kVars), top(kVars);
  for (int i = 0; i < kVars; i++) swap[i] = i ^ 1;
  for (int i = 0; i < kVars; i++) top[i] = i;
  // Exchanges 0 with 3 and 1 with 2, leaving 4 to 13 in place, so the parts of f below the top
  // four variables are unchanged.
  std::swap(top[0], top[3]);
  std::swap(top[1], top[2]);
  // Sixteen rounds at least, more while no pass has met a collection (small
  // diagrams of some seeds).
  for (int r = 0; r < 16 || (collections_inside == 0 && r < 64); r++) {
    KddNode* f = random_bdd(gen, 7);
    std::vector<int> shuffled(kVars);
    for (int i = 0; i < kVars; i++) shuffled[i] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), gen);
    std::vector<int> inverse(kVars);
    // If shuffled[0] is 5, inverse[5] is 0, so applying one after the other brings each variable
    // home.
    for (int i = 0; i < kVars; i++) inverse[shuffled[i]] = i;
    for (const std::vector<int>* p : {&swap, &shuffled, &top}) {
      KddNode* g = permute(f, *p);
      // Walking all assignments is costly, so only every fourth round does it; the complement and
      // round-trip checks below run in each round.
      if (r % 4 == 0) expect_renamed(g, f, *p);
      KddNode* ng = permute(Kdd_Not(f), *p);
      EXPECT_EQ(ng, Kdd_Not(g));
    }
    // Renaming back gives the same node, shared parts and all.
    KddNode* there = permute(f, shuffled);
    EXPECT_EQ(permute(there, inverse), f);
    KddNode* swapped = permute(f, swap);
    EXPECT_EQ(permute(swapped, swap), f);
    end_round();
  }
  // The table is small on purpose: passes ran across collections.
  EXPECT_GT(collections_inside, 0);
  std::vector<int> identity(kVars);
  for (int i = 0; i < kVars; i++) identity[i] = i;
  KddNode* f = random_bdd(gen, 5);
  EXPECT_EQ(permute(f, identity), f);
  end_round();
}

TEST_F(KddComposeTest, AdjacentPermutation) {
  KddNode* f = sample();
  KddNode* xs[] = {x(0), x(1), x(2), x(3), x(4), x(5)};
  // Fewer than three entries hold no complete group, so nothing moves.
  for (int n : {0, 1, 2}) EXPECT_EQ(Kdd_bddAdjPermuteX(m, f, xs, n), f) << n;
  KddNode* r = keep(Kdd_bddAdjPermuteX(m, f, xs, 6));
  // In each group of three the first two variables trade places and the third stays: x0 with x1
  // and x3 with x4, while x2 and x5 are untouched.
  auto want = table_of(f, [](std::vector<int> a) {
    std::swap(a[0], a[1]);
    std::swap(a[3], a[4]);
    return a;
  });
  EXPECT_EQ(table(r), want);
}

TEST_F(KddComposeTest, VarMap) {
  KddNode* f = sample();
  // No map has been set yet, which is an error and not an identity mapping.
  EXPECT_EQ(Kdd_bddVarMap(m, f), nullptr);
  EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
  Kdd_ClearErrorCode(m);
  KddNode* xs[] = {x(0), x(2)};
  KddNode* ys[] = {x(1), x(5)};
  ASSERT_EQ(Kdd_SetVarMap(m, xs, ys, 2), 1);
  KddNode* r = keep(Kdd_bddVarMap(m, f));
  EXPECT_EQ(r, keep(Kdd_bddSwapVariables(m, f, xs, ys, 2)));
  // The map exchanges its pairs, x0 with x1 and x2 with x5, so a second application restores f.
  EXPECT_EQ(Kdd_bddVarMap(m, r), f);
  // A new map replaces the old one; cached results of the old one are gone.
  ASSERT_EQ(Kdd_SetVarMap(m, xs, ys, 1), 1);
  // With one pair only x0 and x1 are exchanged; x2 and x5, which f also depends on, must map to
  // themselves again.
  EXPECT_EQ(keep(Kdd_bddVarMap(m, f)), keep(Kdd_bddSwapVariables(m, f, xs, ys, 1)));
}

TEST_F(KddComposeTest, ConstrainIdentities) {
  KddNode* one = Kdd_ReadTrue(m);
  KddNode* zero = Kdd_Not(one);
  KddNode* f = sample();
  struct Case {
    KddNode* f;
    KddNode* c;
    KddNode* want;
  };
  // Where c fixes f's value the result is a constant: x0 x1 forces x1 to 1, so x1 becomes one,
  // while x0 under its own complement becomes zero. An empty care set gives zero, and a care set
  // over other variables leaves x2 as it is.
  const Case cases[] = {
      {f, one, f},
      {f, zero, zero},
      {f, f, one},
      {x(0), Kdd_Not(x(0)), zero},
      {x(1), AND(x(0), x(1)), one},
      {x(0), AND(x(0), x(1)), one},
      {x(2), x(0), x(2)},
      {Kdd_Not(f), f, zero},
  };
  for (const Case& k : cases) EXPECT_EQ(Kdd_bddConstrain(m, k.f, k.c), k.want);
}

TEST_F(KddComposeTest, CofactorsAgreeWithFOnTheCareSet) {
  KddNode* f = sample();
  KddNode* cares[] = {XOR(x(0), x(4)), OR(AND(x(1), x(2)), Kdd_Not(x(5))), AND(x(3), Kdd_Not(x(0))), x(2)};
  for (KddNode* c : cares) {
    KddNode* k = keep(Kdd_bddConstrain(m, f, c));
    KddNode* r = keep(Kdd_bddRestrict(m, f, c));
    auto tf = table(f), tc = table(c), tk = table(k), tr = table(r);
    for (size_t i = 0; i < tf.size(); i++) {
      // Outside the care set the cofactors may take either value, so only assignments where c
      // holds are compared.
      if (!tc[i]) continue;
      EXPECT_EQ(tk[i], tf[i]);
      EXPECT_EQ(tr[i], tf[i]);
    }
    // Restrict must not return a larger diagram than f; constrain is held to no such bound here.
    EXPECT_LE(Kdd_DagSize(r), Kdd_DagSize(f));
    KddNode* af = keep(Kdd_BddToAdd(m, f));
    KddNode* ac = keep(Kdd_BddToAdd(m, c));
    KddNode* ar = keep(Kdd_addRestrict(m, af, ac));
    EXPECT_LE(Kdd_DagSize(ar), Kdd_DagSize(af));
    KddNode* br = keep(Kdd_addBddBooleanMap(m, ar));
    auto tb = table(br);
    for (size_t i = 0; i < tf.size(); i++)
      if (tc[i]) {
        EXPECT_EQ(tb[i], tf[i]);
      }
  }
}

TEST_F(KddComposeTest, RestrictKeepsFWhenNothingIsGained) {
  KddNode* f = AND(x(0), x(1));
  EXPECT_EQ(Kdd_bddRestrict(m, f, OR(x(4), x(5))), f);
  EXPECT_EQ(Kdd_bddRestrict(m, f, Kdd_ReadTrue(m)), f);
  // Care set over f's own variable that does not shrink it.
  KddNode* g = XOR(x(0), x(1));
  // The care set excludes only x0 = x1 = 0. Using that would turn the x0 = 0 branch into constant
  // 1 and still need a node for x0, one for x1 and the leaf, three as in g, so g itself comes
  // back.
  EXPECT_EQ(Kdd_bddRestrict(m, g, OR(x(0), x(1))), g);
  // Despite its name, ag is the arithmetic form of f, whose variables the care set x4 + x5 does
  // not touch.
  KddNode* ag = keep(Kdd_BddToAdd(m, f));
  KddNode* ac = keep(Kdd_BddToAdd(m, OR(x(4), x(5))));
  EXPECT_EQ(Kdd_addRestrict(m, ag, ac), ag);
}

TEST_F(KddComposeTest, ConstrainDecomposition) {
  for (KddNode* f : {Kdd_ReadTrue(m), AND(x(0), x(1)), sample()}) {
    KddNode** parts = Kdd_bddConstrainDecomp(m, f);
    ASSERT_NE(parts, nullptr);
    KddNode* all = keep(Kdd_ReadTrue(m));
    // The array has one part per variable, and their conjunction must be f again, also for the
    // constant true.
    for (int i = 0; i < 6; i++) all = keep(Kdd_bddAnd(m, all, parts[i]));
    EXPECT_EQ(all, f);
    // The caller owns a reference to each part as well as the array, so the parts are released
    // before the array is freed.
    for (int i = 0; i < 6; i++) Kdd_IterDerefBdd(m, parts[i]);
    std::free(parts);
  }
}

TEST_F(KddComposeTest, LiteralSetIntersection) {
  // Only literals present in both cubes with the same sign remain: x0 is shared, x1 appears with
  // opposite signs and drops out. When nothing is shared, the empty cube, true, is the result.
  EXPECT_EQ(Kdd_bddLiteralSetIntersection(m, AND(x(0), Kdd_Not(x(1))), AND(x(0), x(1))), x(0));
  EXPECT_EQ(Kdd_bddLiteralSetIntersection(m, x(2), Kdd_Not(x(2))), Kdd_ReadTrue(m));
  KddNode* a = AND(AND(Kdd_Not(x(0)), x(2)), x(4));
  KddNode* b = AND(AND(Kdd_Not(x(0)), x(3)), x(4));
  EXPECT_EQ(keep(Kdd_bddLiteralSetIntersection(m, a, b)), keep(Kdd_bddAnd(m, Kdd_Not(x(0)), x(4))));
  EXPECT_EQ(Kdd_bddSqueeze(m, a, a), a);
  // The first argument must imply the second. With x0 = 0, x2 = 1, x3 = 0, x4 = 1, a holds and b
  // does not, so no function lies between them and the result is null.
  EXPECT_EQ(Kdd_bddSqueeze(m, a, b), nullptr);
}

}  // namespace
