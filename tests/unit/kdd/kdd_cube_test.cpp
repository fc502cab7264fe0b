// Cube, prime and minterm operations and cube/minterm picking, checked
// against truth tables of the operands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kdd/kddOps.h"
#include "kdd_test_util.h"

namespace {

using kddtest::eval;

// Builds small functions from variables and their complements, runs operations on them and mostly
// compares node pointers, which is enough because a reduced ordered diagram gives equal functions
// the same pointer. AND and OR pass their results to keep, so nested operands can be written
// inline. expect_all_minterms holds both forms of the all-minterms call against a rebuild from the
// cube generator, and capture_err lets the error tests read the text the manager prints.
class KddCubeTest : public kddtest::KddTest {
 protected:
  KddNode* x(int i) { return var(i); }
  KddNode* nx(int i) { return Kdd_Not(var(i)); }
  KddNode* AND(KddNode* a, KddNode* b) { return keep(Kdd_bddAnd(m, a, b)); }
  // Kdd_PickAllTerms of f over vars (its support among them) lists each
  // minterm of f over vars once: distinct, single minterms in f, all of them.
  void expect_all_minterms(KddNode* f, std::vector<KddNode*> vars) {
    const int n = static_cast<int>(vars.size());
    const double want = Kdd_CountMinterm(m, f, n);
    // One slot more than the capacity passed below, so a null entry ends the reading loop even
    // when all the minterms are there. For x0 x2 + !x1 over three variables want is 5 and out has
    // 6 slots.
    std::vector<KddNode*> out(static_cast<size_t>(want) + 1, nullptr);
    ASSERT_EQ(Kdd_PickAllTerms(m, f, vars.data(), n, out.data(), static_cast<int>(want)), 0);
    std::vector<KddNode*> seen;
    for (KddNode* r : out) {
      if (r == nullptr) break;
      held.push_back(r);
      EXPECT_TRUE(Kdd_bddLeq(m, r, f));
      EXPECT_EQ(Kdd_CountMinterm(m, r, n), 1.0);
      // Distinct pointers mean distinct functions, so once the count below equals want, no minterm
      // of f can be missing.
      EXPECT_EQ(std::find(seen.begin(), seen.end(), r), seen.end());
      seen.push_back(r);
    }
    EXPECT_EQ(static_cast<double>(seen.size()), want);
    // In the generator's order: its cubes one after the other, each one's
    // absent variables counted out with the first absent one fastest and
    // positive first.
    std::vector<KddNode*> expected;
    int* cube = nullptr;
    node_ptr value = nullptr;
    KddGen* gen = Kdd_FirstCube(m, f, &cube, &value);
    ASSERT_NE(gen, nullptr);
    for (; !Kdd_IsGenEmpty(gen); Kdd_NextCube(gen, &cube, &value)) {
      std::vector<int> absent;
      // absent holds positions in vars, not variable indices; the caller's order of vars therefore
      // decides which absent variable changes fastest.
      for (int j = 0; j < n; j++)
        if (cube[Kdd_NodeReadIndex(vars[j])] == 2) absent.push_back(j);
      // Bit k of r belongs to absent[k], and a 0 bit means positive. With absent {1, 2}, r = 0
      // makes both positive, r = 1 negates vars[1], r = 2 negates vars[2] and r = 3 negates both.
      // With nothing absent the body runs once.
      for (long r = 0; r < (1L << absent.size()); r++) {
        KddNode* acc = Kdd_ReadTrue(m);
        for (int j = 0; j < n; j++) {
          int bit = cube[Kdd_NodeReadIndex(vars[j])];
          const auto at = std::find(absent.begin(), absent.end(), j);
          if (at != absent.end()) bit = ((r >> (at - absent.begin())) & 1) == 0 ? 1 : 0;
          acc = AND(acc, bit == 1 ? vars[j] : Kdd_Not(vars[j]));
        }
        expected.push_back(acc);
      }
    }
    Kdd_GenFree(gen);
    EXPECT_EQ(expected, seen);
    // The index form lists the same minterms in the same order: the indices
    // of each one's positive literals, top level first.
    std::vector<std::vector<int>> positive;
    ASSERT_EQ(Kdd_PickAllTermsIndices(m, f, vars.data(), n, static_cast<int>(want), &positive), 0);
    ASSERT_EQ(positive.size(), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      std::vector<int> on;
      // seen[i] fixes all the variables, so lying below v means it has v as a positive literal.
      for (KddNode* v : vars)
        if (Kdd_bddLeq(m, seen[i], v)) on.push_back(static_cast<int>(Kdd_NodeReadIndex(v)));
      // Index order and level order differ once the heap is shuffled, so the sort goes by
      // Kdd_ReadPerm.
      std::sort(on.begin(), on.end(), [&](int a, int b) { return Kdd_ReadPerm(m, a) < Kdd_ReadPerm(m, b); });
      EXPECT_EQ(positive[i], on) << "minterm " << i;
    }
  }
  KddNode* OR(KddNode* a, KddNode* b) { return keep(Kdd_bddOr(m, a, b)); }
  std::string capture_err(const std::function<void()>& body) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    FILE* old = Kdd_ReadStderr(m);
    Kdd_SetStderr(m, f);
    body();
    Kdd_SetStderr(m, old);
    // buf and len are only sure to be up to date after a flush or close, so the string is made
    // after this; by then the manager has its old stream back.
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
  }
};

TEST_F(KddCubeTest, EssentialLiterals) {
  KddNode* one = Kdd_ReadTrue(m);
  struct Case {
    KddNode* f;
    KddNode* want;
  };
  // The last row factors to x2 (x0 + x1): x2 holds wherever the function does, x0 and x1 do not. A
  // function that implies no literal yields the constant one.
  const Case cases[] = {
      {AND(x(0), x(1)), AND(x(0), x(1))},
      {OR(x(0), x(1)), one},
      {AND(nx(0), OR(x(1), x(2))), nx(0)},
      {one, one},
      {AND(AND(x(1), nx(3)), OR(x(4), nx(5))), AND(x(1), nx(3))},
      {OR(AND(x(0), x(2)), AND(x(1), x(2))), x(2)},
  };
  for (const Case& c : cases) EXPECT_EQ(keep(Kdd_FindEssential(m, c.f)), c.want);
  KddNode* xy = AND(x(0), x(1));
  EXPECT_EQ(Kdd_bddIsVarEssential(m, xy, 0, 1), 1);
  EXPECT_EQ(Kdd_bddIsVarEssential(m, xy, 0, 0), 0);
  EXPECT_EQ(Kdd_bddIsVarEssential(m, xy, 2, 1), 0);
}

TEST_F(KddCubeTest, MakePrime) {
  KddNode* f = AND(x(0), x(1));
  KddNode* xyz = AND(f, x(2));
  EXPECT_EQ(Kdd_bddMakePrime(m, xyz, f), f);
  EXPECT_EQ(Kdd_bddMakePrime(m, x(2), f), nullptr);
  // A prime of x0 x1 + x2 x3 containing x0 x1 nx2 x3.
  KddNode* g = OR(f, AND(x(2), x(3)));
  KddNode* c = AND(AND(f, nx(2)), x(3));
  KddNode* p = keep(Kdd_bddMakePrime(m, c, g));
  EXPECT_TRUE(Kdd_bddLeq(m, c, p));
  EXPECT_TRUE(Kdd_bddLeq(m, p, g));
  // Prime: no literal can be dropped.
  KddNode* sup = keep(Kdd_Support(m, p));
  for (int i = 0; i < 6; i++) {
    // sup is a positive cube, so it lies below x(i) exactly when i is in the support of p.
    if (!Kdd_bddLeq(m, sup, x(i))) continue;
    // Quantifying a variable of a cube removes its literal; if the larger cube still fitted in g,
    // p would not be prime.
    KddNode* e = keep(Kdd_bddExistAbstract(m, p, x(i)));
    EXPECT_FALSE(Kdd_bddLeq(m, e, g)) << i;
  }
}

TEST_F(KddCubeTest, LargestCube) {
  int len = -1;
  EXPECT_EQ(Kdd_LargestCube(m, zero(), &len), zero());
  EXPECT_EQ(len, KDD_LARGEST_CUBE_NONE);
  EXPECT_EQ(Kdd_LargestCube(m, one(), &len), one());
  EXPECT_EQ(len, 0);
  KddNode* f = OR(x(0), AND(x(1), x(2)));
  EXPECT_EQ(keep(Kdd_LargestCube(m, f, &len)), x(0));
  EXPECT_EQ(len, 1);
  // Both products must fail, so two literals are the least, as in !x0 !x1. The test checks length
  // and containment, not one fixed cube.
  KddNode* g = Kdd_Not(OR(AND(x(0), x(3)), AND(x(1), x(4))));  // complemented root
  KddNode* c = keep(Kdd_LargestCube(m, g, &len));
  EXPECT_EQ(len, 2);
  EXPECT_TRUE(Kdd_bddLeq(m, c, g));
}

TEST_F(KddCubeTest, Decreasing) {
  EXPECT_EQ(Kdd_Decreasing(m, nx(0), 0), one());
  EXPECT_EQ(Kdd_Decreasing(m, x(0), 0), zero());
  // Independence of the variable counts as decreasing. In the exclusive or below, the function
  // rises with x4 for one value of x2 and falls for the other, so the answer is zero.
  EXPECT_EQ(Kdd_Decreasing(m, x(1), 0), one());
  EXPECT_EQ(Kdd_Decreasing(m, AND(nx(2), x(4)), 2), one());
  EXPECT_EQ(Kdd_Decreasing(m, keep(Kdd_bddXor(m, x(2), x(4))), 4), zero());
}

TEST_F(KddCubeTest, PickAllTerms) {
  KddNode* vars[] = {x(0), x(1)};
  KddNode* result[4] = {};
  ASSERT_EQ(Kdd_PickAllTerms(m, x(0), vars, 2, result, 4), 0);
  // x1 is absent from the cube x0 and is counted out positive first. The two minterms leave
  // result[2] and result[3] unused, hence the loop bound of 2.
  EXPECT_EQ(result[0], Kdd_bddAnd(m, x(0), x(1)));
  EXPECT_EQ(result[1], Kdd_bddAnd(m, x(0), nx(1)));
  for (int i = 0; i < 2; i++) held.push_back(result[i]);
  // All minterms of f over three variables, each exactly once, all in f.
  expect_all_minterms(OR(AND(x(0), x(2)), nx(1)), {x(0), x(1), x(2)});
}

// Variables given out of level order (levels shuffled too): the same
// minterms, each exactly once, each a full minterm of f.
TEST_F(KddCubeTest, PickAllTermsInAnyVariableOrder) {
  int perm[] = {3, 0, 5, 1, 4, 2};
  ASSERT_EQ(Kdd_ShuffleHeap(m, perm), 1);
  KddNode* f = OR(AND(x(0), nx(3)), AND(x(5), OR(x(1), nx(4))));
  expect_all_minterms(f, {x(4), x(0), x(5), x(1), x(3)});
  expect_all_minterms(f, {x(5), x(4), x(3), x(1), x(0)});
  expect_all_minterms(f, {x(1), x(0), x(3), x(5), x(4)});
}

TEST_F(KddCubeTest, PickAllTermsErrors) {
  KddNode* vars[] = {x(0), x(1), x(2)};
  EXPECT_EQ(capture_err([&] { EXPECT_EQ(Kdd_PickAllTerms(m, x(0), vars, 2, nullptr, 4), 1); }),
            "Kdd_PickAllTerms: result == NULL\n");
  // Four minterms do not fit in three slots: refused, nothing written or held.
  KddNode* out[3] = {};
  std::string err = capture_err([&] { EXPECT_EQ(Kdd_PickAllTerms(m, x(0), vars, 3, out, 3), 1); });
  EXPECT_EQ(err, "Kdd_PickAllTerms: more than 3 minterms\n");
  for (KddNode* r : out) EXPECT_EQ(r, nullptr);
  // Starts with a stale entry so that the empty check shows the refused call cleared the vector.
  std::vector<std::vector<int>> positive{{7}};
  err = capture_err([&] { EXPECT_EQ(Kdd_PickAllTermsIndices(m, x(0), vars, 3, 3, &positive), 1); });
  EXPECT_EQ(err, "Kdd_PickAllTerms: more than 3 minterms\n");
  EXPECT_TRUE(positive.empty());
  // Variables that are no projections have no index form.
  KddNode* mixed[] = {x(0), AND(x(1), x(2))};
  err = capture_err([&] { EXPECT_EQ(Kdd_PickAllTermsIndices(m, x(0), mixed, 2, 4, &positive), 1); });
  EXPECT_NE(err, "");
  // Reordering, suspended while it runs, is on again afterwards.
  ASSERT_EQ(Kdd_AutodynEnable(m, 4), 1);
  // x0 over three variables has 2 * 2 = 4 minterms, which exactly fill the four slots.
  KddNode* ok[4] = {};
  EXPECT_EQ(Kdd_PickAllTerms(m, x(0), vars, 3, ok, 4), 0);
  for (KddNode* r : ok) held.push_back(r);
  int method = 0;
  EXPECT_EQ(Kdd_ReorderingStatus(m, &method), 1);
  EXPECT_EQ(method, 4);
  Kdd_AutodynDisable(m);
}

TEST_F(KddCubeTest, CubeDiff) {
  KddNode* xyz = AND(AND(x(0), x(1)), x(2));
  EXPECT_EQ(keep(Kdd_bddCubeDiff(m, xyz, x(1))), AND(x(0), x(2)));
  EXPECT_EQ(Kdd_bddCubeDiff(m, xyz, xyz), one());
  EXPECT_EQ(capture_err([&] { EXPECT_EQ(Kdd_bddCubeDiff(m, xyz, AND(x(0), nx(1))), nullptr); }),
            "Error: (arg_2) Can only abstract positive cubes\n");
  EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
  EXPECT_EQ(capture_err([&] { EXPECT_EQ(Kdd_bddCubeDiff(m, OR(x(0), x(1)), x(1)), nullptr); }),
            "Error: (arg_1) Can only abstract positive cubes\n");
}

TEST_F(KddCubeTest, LowestVariableLeavesNoMarks) {
  KddNode* f = OR(AND(x(1), x(4)), x(2));
  EXPECT_EQ(Kdd_BddGetLowestVar(m, f), 4);
  EXPECT_EQ(Kdd_BddGetLowestVar(m, Kdd_Not(f)), 4);
  int n = 0;
  KddNode** nodes = kddNodeArray(Kdd_Regular(f), &n);
  ASSERT_NE(nodes, nullptr);
  // The low bit of next serves as a traversal mark; a bit left set would corrupt the pointer for
  // later users of the chain.
  for (int i = 0; i < n; i++) EXPECT_EQ(reinterpret_cast<uintptr_t>(Kdd_Regular(nodes[i])->next) & 1, 0u);
  std::free(nodes);
}

TEST_F(KddCubeTest, DeterministicPicks) {
  // The filler 9 is none of the values 0, 1 and 2 found after a pick, so an untouched array can be
  // told from a written one.
  std::vector<char> s(6, 9);
  EXPECT_EQ(Kdd_bddPickOneCubeNR(m, zero(), s.data()), 0);
  EXPECT_EQ(s, std::vector<char>(6, 9));
  EXPECT_EQ(Kdd_bddPickOneCubeNR(m, one(), s.data()), 1);
  EXPECT_EQ(s, std::vector<char>(6, 2));
  EXPECT_EQ(Kdd_bddPickOneCubeNR(m, OR(x(0), x(1)), s.data()), 1);
  EXPECT_EQ(s, (std::vector<char>{1, 2, 2, 2, 2, 2}));
  EXPECT_EQ(Kdd_bddPickOneCubeNR(m, AND(nx(0), x(1)), s.data()), 1);
  EXPECT_EQ(s, (std::vector<char>{0, 1, 2, 2, 2, 2}));
  KddNode* vars[] = {x(0), x(1), x(2), x(3)};
  KddNode* f = AND(x(1), OR(x(0), nx(3)));
  KddNode* mt = keep(Kdd_bddPickOneMintermNR(m, f, vars, 4));
  // The path x0 x1 reaches one without testing x2 or x3; this pick makes such variables negative.
  EXPECT_EQ(mt, keep(Kdd_bddAnd(m, AND(x(0), x(1)), AND(nx(2), nx(3)))));
  EXPECT_EQ(Kdd_bddPickOneMintermNR(m, zero(), vars, 4), nullptr);
}

TEST_F(KddCubeTest, RandomPicksLieInF) {
  KddNode* f = OR(AND(x(0), keep(Kdd_bddXor(m, x(2), x(5)))), AND(nx(1), x(3)));
  KddNode* vars[] = {x(0), x(1), x(2), x(3), x(4), x(5)};
  Kdd_Srandom(1);
  std::vector<char> s(6);
  for (int k = 0; k < 20; k++) {
    ASSERT_EQ(Kdd_bddPickOneCube(m, f, s.data()), 1);
    std::vector<int> a(6);
    // 2 marks a variable the cube does not fix; either value keeps the assignment in f, so 0 will
    // do.
    for (int i = 0; i < 6; i++) a[i] = s[i] == 2 ? 0 : s[i];
    EXPECT_TRUE(eval(m, f, a));
    KddNode* mt = keep(Kdd_bddPickOneMinterm(m, f, vars, 6));
    EXPECT_TRUE(Kdd_bddLeq(m, mt, f));
    EXPECT_EQ(Kdd_CountMinterm(m, mt, 6), 1.0);
  }
  EXPECT_EQ(Kdd_bddPickOneCube(m, zero(), s.data()), 0);
}

TEST_F(KddCubeTest, IndicesToCube) {
  EXPECT_EQ(Kdd_IndicesToCube(m, nullptr, 0), one());
  int idx[] = {4, 1, 2};
  EXPECT_EQ(keep(Kdd_IndicesToCube(m, idx, 3)), AND(AND(x(1), x(2)), x(4)));
}

}  // namespace
