// Minterm counts (including supports too wide for plain doubles), node
// counts, supports, generators, minterm printing and the random generator.
#include <cmath>
#include <cstdlib>
#include <string>

#include "kdd_test_util.h"

using namespace kddtest;

namespace {

// Fixture for the tests that need only a few variables: with three, a function has 2^3 = 8
// assignments, so the expected counts and cubes can be checked by hand. Results passed to keep
// stay referenced until TearDown, which releases them and then expects that no reference is left.
class KddUtil : public KddTest {
 protected:
  int nvars() const override { return 3; }
};

TEST_F(KddUtil, MintermCounts) {
  KddNode* x = var(0);
  // f is x0 OR x1 x2: four assignments have x0 = 1 and one more has x0 = 0 with x1 = x2 = 1,
  // giving 5, and 8 - 5 = 3 for its complement. The inner AND is kept first so that it is
  // referenced while the OR runs.
  KddNode* f = keep(Kdd_bddOr(m, x, keep(Kdd_bddAnd(m, var(1), var(2)))));
  const std::pair<KddNode*, double> cases[] = {
      {one(), 8.0}, {zero(), 0.0}, {x, 4.0}, {Kdd_Not(x), 4.0}, {f, 5.0}, {Kdd_Not(f), 3.0}};
  for (auto [g, count] : cases) EXPECT_EQ(Kdd_CountMinterm(m, g, 3), count);
  EXPECT_EQ(Kdd_CountMinterm(m, x, 10), 512.0) << "variables beyond the support double the count";
  // With 0 passed as the number of variables, the expected density still rests on 5 minterms, the
  // count over the manager's three variables.
  EXPECT_EQ(Kdd_Density(m, f, 0), 5.0 / Kdd_DagSize(f));
}

TEST(KddCount, WideSupportsStillCount) {
  // A double overflows at 2^1024, so 1100 variables push the total number of assignments past its
  // range even where the final count is small.
  const int n = 1100;
  KddManager* m = make_manager(n);
  ASSERT_NE(m, nullptr);
  KddNode* all = Kdd_ReadTrue(m);
  Kdd_Ref(all);
  // Going from the last variable up puts each new node on top of the finished chain. The new
  // result is referenced before the old one is released, because it still uses the old one's
  // nodes.
  for (int i = n - 1; i >= 0; i--) {
    KddNode* t = Kdd_bddAnd(m, all, Kdd_bddIthVar(m, i));
    Kdd_Ref(t);
    Kdd_RecursiveDeref(m, all);
    all = t;
  }
  EXPECT_EQ(Kdd_CountMinterm(m, all, n), 1.0);
  EXPECT_EQ(Kdd_CountMinterm(m, Kdd_T(all), n), 2.0) << "the cube without x0";
  // Three variables outside the support multiply the single minterm by 2^3 = 8.
  EXPECT_EQ(Kdd_CountMinterm(m, all, n + 3), 8.0);
  // 2^1100 - 1 is beyond any double.
  EXPECT_TRUE(std::isinf(Kdd_CountMinterm(m, Kdd_Not(all), n)));
  Kdd_RecursiveDeref(m, all);
  EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
  Kdd_Quit(m);
}

TEST_F(KddUtil, DagSizes) {
  KddNode* x = var(0);
  EXPECT_EQ(Kdd_DagSize(one()), 1);
  // A BDD has one leaf, false being its complemented edge, so a projection function is one node
  // plus that leaf.
  EXPECT_EQ(Kdd_DagSize(x), 2);
  KddNode* f = keep(Kdd_bddXor(m, x, var(1)));
  EXPECT_EQ(Kdd_DagSize(f), Kdd_DagSize(Kdd_Not(f)));
  // Both children of the x0 node are the same x1 node, one of them through a complemented edge:
  // two nodes and the leaf.
  EXPECT_EQ(Kdd_DagSize(f), 3);
  KddNode* a = keep(Kdd_addIthVar(m, 2));
  // An ADD has no complemented edges, so 1 and 0 are separate leaves and the same variable takes
  // three nodes.
  EXPECT_EQ(Kdd_DagSize(a), 3);
}

TEST_F(KddUtil, Supports) {
  // A constant depends on no variable, and the empty cube is the constant one.
  EXPECT_EQ(keep(Kdd_Support(m, one())), one());
  KddNode* f = keep(Kdd_bddAnd(m, var(0), var(2)));
  KddNode* s = keep(Kdd_Support(m, f));
  // x0 x2 is already the positive cube of its own support, so the canonical form gives the very
  // same pointer.
  EXPECT_EQ(s, f);
  KddNode* g = keep(Kdd_bddAnd(m, var(1), var(2)));
  KddNode* vec[2] = {f, g};
  EXPECT_EQ(keep(Kdd_VectorSupport(m, vec, 2)), keep(Kdd_bddAnd(m, f, var(1))));
  KddNode *common, *onlyF, *onlyG;
  KddNode* f2 = keep(Kdd_bddAnd(m, var(0), var(1)));
  ASSERT_EQ(Kdd_ClassifySupport(m, f2, g, &common, &onlyF, &onlyG), 1);
  EXPECT_EQ(keep(common), var(1));
  EXPECT_EQ(keep(onlyF), var(0));
  EXPECT_EQ(keep(onlyG), var(2));
}

// The highest variable outside a set, against the support cube (built top
// first in the current order) on random functions, complemented ones
// included, under a shuffled order; the marks it sets must all be cleared,
// which the support computed after it checks.
TEST(KddSupport, TopVariableOutsideASet) {
  const int n = 7;
  KddManager* m = make_manager(n);
  ASSERT_NE(m, nullptr);
  // Levels no longer follow indices, so choosing by smallest index instead of by level would give
  // wrong answers below.
  int order[n] = {3, 6, 0, 5, 1, 4, 2};
  ASSERT_EQ(Kdd_ShuffleHeap(m, order), 1);
  Kdd_Srandom(7);
  // Applies one to six random literals by AND or XOR, starting from true. The result can be
  // constant, and the caller owns one reference to it.
  auto random_function = [&]() {
    KddNode* f = Kdd_ReadTrue(m);
    Kdd_Ref(f);
    for (int i = 0, steps = 1 + (int)(Kdd_Random() % 6); i < steps; i++) {
      KddNode* v = Kdd_bddIthVar(m, (int)(Kdd_Random() % n));
      if (Kdd_Random() % 2) v = Kdd_Not(v);
      KddNode* g = Kdd_Random() % 2 ? Kdd_bddAnd(m, f, v) : Kdd_bddXor(m, f, v);
      Kdd_Ref(g);
      Kdd_RecursiveDeref(m, f);
      f = g;
    }
    return f;
  };
  int checked = 0;
  for (int round = 0; round < 300; round++) {
    KddNode* a = random_function();
    KddNode* b = random_function();
    // Complementing changes only the edge, not the node, so the single release of b below also
    // covers this entry.
    KddNode* fs[2] = {a, Kdd_Random() % 2 ? Kdd_Not(b) : b};
    char inside[n];
    for (int i = 0; i < n; i++) inside[i] = Kdd_Random() % 3 == 0;
    const int count = 1 + round % 2;
    const int got = Kdd_VectorTopSupportOutside(m, fs, count, inside);
    KddNode* s = Kdd_VectorSupport(m, fs, count);
    ASSERT_NE(s, nullptr);
    Kdd_Ref(s);
    int want = -1;
    // The support is a cube of positive literals, so following then edges visits its variables
    // from the top. The first one not inside is the answer; -1 remains if there is none.
    for (KddNode* c = s; !Kdd_IsConstant(c); c = Kdd_T(c))
      if (!inside[Kdd_NodeReadIndex(c)]) {
        want = (int)Kdd_NodeReadIndex(c);
        break;
      }
    EXPECT_EQ(got, want) << "round " << round;
    // Counts the rounds that have an answer, so that the test cannot pass on -1 results alone.
    checked += want >= 0;
    Kdd_RecursiveDeref(m, s);
    Kdd_RecursiveDeref(m, a);
    Kdd_RecursiveDeref(m, b);
  }
  EXPECT_GT(checked, 100);
  EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
  Kdd_Quit(m);
}

TEST(KddSupport, BuiltBottomUpInTheCurrentOrder) {
  KddManager* m = make_manager(1);
  // x1 inserted above x0: order x1 < x0.
  ASSERT_NE(Kdd_bddNewVarAtLevel(m, 0), nullptr);
  KddNode* f = Kdd_bddXor(m, Kdd_bddIthVar(m, 0), Kdd_bddIthVar(m, 1));
  Kdd_Ref(f);
  KddNode* s = Kdd_Support(m, f);
  Kdd_Ref(s);
  EXPECT_EQ(Kdd_NodeReadIndex(s), 1u);
  // Below the root x1 the cube is x0 alone, which is the projection function itself.
  EXPECT_EQ(Kdd_T(s), Kdd_bddIthVar(m, 0));
  Kdd_RecursiveDeref(m, s);
  Kdd_RecursiveDeref(m, f);
  EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
  Kdd_Quit(m);
}

TEST_F(KddUtil, CubeGenerator) {
  KddNode* f = keep(Kdd_bddOr(m, var(0), var(1)));
  std::vector<std::vector<int>> cubes;
  int* cube;
  node_ptr value;
  KddGen* gen = Kdd_FirstCube(m, f, &cube, &value);
  ASSERT_NE(gen, nullptr);
  while (!Kdd_IsGenEmpty(gen)) {
    cubes.emplace_back(cube, cube + 3);
    EXPECT_EQ(value, trueValue());
    Kdd_NextCube(gen, &cube, &value);
  }
  EXPECT_EQ(Kdd_NextCube(gen, &cube, &value), 0);
  Kdd_GenFree(gen);
  // An entry is 0 or 1 for a fixed variable and 2 for a free one. The cubes are disjoint, covering
  // 2 + 4 = 6 assignments, which is the whole OR over three variables.
  const std::vector<std::vector<int>> expected = {{0, 1, 2}, {1, 2, 2}};
  EXPECT_EQ(cubes, expected);

  // Constant false has no cubes, yet this yields a real generator that is empty from the start and
  // still has to be freed.
  gen = Kdd_FirstCube(m, zero(), &cube, &value);
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(Kdd_IsGenEmpty(gen), 1);
  Kdd_GenFree(gen);
  EXPECT_EQ(Kdd_IsGenEmpty(nullptr), 1);
  EXPECT_EQ(Kdd_GenFree(nullptr), 0);
}

TEST_F(KddUtil, GeneratorsHoldWhatTheyWalk) {
  // The generator is the only holder of f: collections between steps must
  // not free what it still has to visit.
  KddNode* g = Kdd_bddAnd(m, var(1), var(2));
  Kdd_Ref(g);
  KddNode* f = Kdd_bddXor(m, var(0), g);
  Kdd_Ref(f);
  Kdd_RecursiveDeref(m, g);
  int* cube;
  node_ptr value;
  KddGen* gen = Kdd_FirstCube(m, f, &cube, &value);
  // Released only once the generator exists; done earlier, the first collection could free f.
  Kdd_RecursiveDeref(m, f);
  int cubes = 0;
  double minterms = 0;
  while (!Kdd_IsGenEmpty(gen)) {
    cubes++;
    int free = 0;
    for (int i = 0; i < 3; i++) free += cube[i] == 2;
    // A cube with k free variables stands for 2^k minterms. The sum must be 4, as XOR with x0 is
    // true on half of the 8 assignments, however the cubes are split.
    minterms += std::ldexp(1.0, free);
    kddGarbageCollect(m, 1);
    Kdd_NextCube(gen, &cube, &value);
  }
  Kdd_GenFree(gen);
  EXPECT_EQ(kddGarbageCollect(m, 1), 2) << "f and x1 x2 died with the generator";
  EXPECT_EQ(minterms, 4.0);
  EXPECT_GT(cubes, 0);

  KddNode* a = Kdd_addIthVar(m, 1);
  Kdd_Ref(a);
  KddNode* node;
  gen = Kdd_FirstNode(m, a, &node);
  Kdd_RecursiveDeref(m, a);
  std::vector<KddNode*> nodes;
  while (!Kdd_IsGenEmpty(gen)) {
    nodes.push_back(node);
    kddGarbageCollect(m, 1);
    Kdd_NextNode(gen, &node);
  }
  Kdd_GenFree(gen);
  // Children come before their parent, the then leaf first.
  const std::vector<KddNode*> expected = {Kdd_ReadTrue(m), Kdd_ReadFalse(m), a};
  EXPECT_EQ(nodes, expected);
  EXPECT_EQ(kddGarbageCollect(m, 1), 1) << "the ADD node died with its generator";
}

// Leaf printer handed to the manager below; any leaf other than true would show up as "?" in the
// compared text.
int print_leaf(KddManager*, FILE* out, node_ptr value, TamrixEnv_ptr) {
  return std::fprintf(out, "%s", value == trueValue() ? "TRUE" : "?");
}

TEST(KddPrint, MintermLines) {
  KddManager* m = Kdd_Init(3, 0, 8, 1024, 1 << 22, zeroValue(), oneValue(), falseValue(), trueValue(), print_leaf,
                           nullptr, nullptr, nullptr, nullptr);
  char* buf = nullptr;
  size_t len = 0;
  FILE* fp = open_memstream(&buf, &len);
  Kdd_SetStdout(m, fp);
  // False prints no line but still reports success, so the expected text starts with the line for
  // x1.
  EXPECT_EQ(Kdd_PrintMinterm(m, Kdd_ReadLogicFalse(m)), 1);
  EXPECT_EQ(Kdd_PrintMinterm(m, Kdd_bddIthVar(m, 1)), 1);
  KddNode* f = Kdd_bddOr(m, Kdd_bddIthVar(m, 0), Kdd_bddIthVar(m, 2));
  Kdd_Ref(f);
  EXPECT_EQ(Kdd_PrintMinterm(m, f), 1);
  // Closing the stream brings buf and len up to date, so it must come before they are read; the
  // buffer is then the caller's to free.
  std::fclose(fp);
  EXPECT_EQ(std::string(buf, len), "-1- TRUE\n0-1 TRUE\n1-- TRUE\n");
  std::free(buf);
  Kdd_RecursiveDeref(m, f);
  Kdd_Quit(m);
}

TEST(KddRandom, SeedsAndDeterminism) {
  auto sequence = [](long seed) {
    Kdd_Srandom(seed);
    std::vector<long> v;
    for (int i = 0; i < 20; i++) v.push_back(Kdd_Random());
    return v;
  };
  // The combined generator with its shuffle, seeded with 1.
  std::vector<long> first = sequence(1);
  EXPECT_EQ(std::vector<long>(first.begin(), first.begin() + 3),
            (std::vector<long>{1902191391, 688417274, 489581952}));
  // The sign of a seed is ignored, and 0 acts as 1.
  EXPECT_EQ(sequence(5), sequence(-5));
  EXPECT_EQ(sequence(0), sequence(1));
  EXPECT_NE(sequence(1), sequence(2));
  for (long r : sequence(12345)) {
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 2147483561);
  }
}

TEST(KddMisc, VersionAndOutOfMemoryMessage) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* fp = open_memstream(&buf, &len);
  Kdd_PrintVersion(fp);
  std::fclose(fp);
  EXPECT_EQ(std::string(buf, len), "2.4.1\n");
  std::free(buf);
  testing::internal::CaptureStderr();
  // The call has to return after printing, since the captured text is read afterwards.
  Kdd_OutOfMem(1234);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nunable to allocate 1234 bytes\n");
}

}  // namespace
