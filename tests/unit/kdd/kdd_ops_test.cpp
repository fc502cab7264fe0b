// BDD operators checked against truth tables computed by walking the
// diagrams, plus algebraic identities over random functions.
#include <functional>
#include <random>
#include <string>

#include "kdd_test_util.h"
#include "support/test_seed.h"

using namespace kddtest;

namespace {

// Six variables keep the truth tables at 64 entries, small enough to check every assignment.
constexpr int kVars = 6;

class KddOps : public KddTest {
 protected:
  int nvars() const override { return kVars; }

  // A random function over the variables, built by if-then-else of
  // literals, referenced for the test.
  KddNode* random_function(std::mt19937& rng, int depth) {
    // Literals go back without an extra reference, since the manager already holds one on each
    // projection function.
    if (depth == 0) {
      KddNode* v = var(static_cast<int>(rng() % kVars));
      return rng() % 2 ? v : Kdd_Not(v);
    }
    // The three calls are separate statements to fix the order in which they draw from rng; as
    // arguments of one call their order would be unspecified and a seed would not reproduce the
    // same function. Depth 3 combines 27 literals.
    KddNode* a = random_function(rng, depth - 1);
    KddNode* b = random_function(rng, depth - 1);
    KddNode* c = random_function(rng, depth - 1);
    return keep(Kdd_bddIte(m, a, b, c));
  }

  // Bit v of a table index is the value of variable v, which the quantification masks further down
  // rely on.
  std::vector<bool> tt(KddNode* f) { return table(m, f, kVars); }
};

// Each row computes two functions from f, g, h that must be equal.
// Results a row keeps referenced, released by the test.
std::vector<KddNode*> pending;

// The two sides come back as nodes, not tables: diagrams are canonical, so equal functions are the
// same pointer and a plain comparison decides the identity.
struct Identity {
  const char* name;
  std::function<std::pair<KddNode*, KddNode*>(KddManager*, KddNode*, KddNode*, KddNode*)> sides;
};

TEST_F(KddOps, IdentitiesOverRandomFunctions) {
  KddNode* x = var(0);
  // This cube holds variables 0 and 2, so quantifying over it skips the level between them.
  KddNode* cubeXY = cube({0, 2});
  std::vector<Identity> rows = {
      {"ite(f,1,0) = f", [](KddManager* m, KddNode* f, KddNode*, KddNode*) {
         return std::make_pair(Kdd_bddIte(m, f, Kdd_ReadTrue(m), Kdd_ReadLogicFalse(m)), f);
       }},
      {"ite(f,0,1) = !f", [](KddManager* m, KddNode* f, KddNode*, KddNode*) {
         return std::make_pair(Kdd_bddIte(m, f, Kdd_ReadLogicFalse(m), Kdd_ReadTrue(m)), Kdd_Not(f));
       }},
      {"ite(f,g,g) = g", [](KddManager* m, KddNode* f, KddNode* g, KddNode*) {
         return std::make_pair(Kdd_bddIte(m, f, g, g), g);
       }},
      {"ite(f,g,!g) = xnor(f,g)", [](KddManager* m, KddNode* f, KddNode* g, KddNode*) {
         return std::make_pair(Kdd_bddIte(m, f, g, Kdd_Not(g)), Kdd_bddXnor(m, f, g));
       }},
      {"and(f,!f) = 0", [](KddManager* m, KddNode* f, KddNode*, KddNode*) {
         return std::make_pair(Kdd_bddAnd(m, f, Kdd_Not(f)), Kdd_ReadLogicFalse(m));
       }},
      {"or(f,!f) = 1", [](KddManager* m, KddNode* f, KddNode*, KddNode*) {
         return std::make_pair(Kdd_bddOr(m, f, Kdd_Not(f)), Kdd_ReadTrue(m));
       }},
      {"xor(f,f) = 0", [](KddManager* m, KddNode* f, KddNode*, KddNode*) {
         return std::make_pair(Kdd_bddXor(m, f, f), Kdd_ReadLogicFalse(m));
       }},
      {"nand = !and", [](KddManager* m, KddNode* f, KddNode* g, KddNode*) {
         return std::make_pair(Kdd_bddNand(m, f, g), Kdd_Not(Kdd_bddAnd(m, f, g)));
       }},
      {"nor = and of complements", [](KddManager* m, KddNode* f, KddNode* g, KddNode*) {
         return std::make_pair(Kdd_bddNor(m, f, g), Kdd_bddAnd(m, Kdd_Not(f), Kdd_Not(g)));
       }},
      {"andAbstract(f,g,1) = and(f,g)", [](KddManager* m, KddNode* f, KddNode* g, KddNode*) {
         return std::make_pair(Kdd_bddAndAbstract(m, f, g, Kdd_ReadTrue(m)), Kdd_bddAnd(m, f, g));
       }},
      {"andAbstract(1,g,c) = exist(g,c)", [cubeXY](KddManager* m, KddNode*, KddNode* g, KddNode*) {
         return std::make_pair(Kdd_bddAndAbstract(m, Kdd_ReadTrue(m), g, cubeXY), Kdd_bddExistAbstract(m, g, cubeXY));
       }},
      {"univ(f,c) = !exist(!f,c)", [cubeXY](KddManager* m, KddNode* f, KddNode*, KddNode*) {
         return std::make_pair(Kdd_bddUnivAbstract(m, f, cubeXY), Kdd_Not(Kdd_bddExistAbstract(m, Kdd_Not(f), cubeXY)));
       }},
      {"exist(f,1) = f", [](KddManager* m, KddNode* f, KddNode*, KddNode*) {
         return std::make_pair(Kdd_bddExistAbstract(m, f, Kdd_ReadTrue(m)), f);
       }},
      {"booleanDiff(f,x) = xor of cofactors", [x](KddManager* m, KddNode* f, KddNode*, KddNode*) {
         // Intermediates stay referenced until the end of the test (see below).
         KddNode* f1 = Kdd_bddAndAbstract(m, f, x, x);
         // Conjoining with x and then quantifying x away gives the cofactor for x = 1. For f = x &
         // y that is y, the cofactor for x = 0 is zero, and their exclusive or is y. The reference
         // protects f1 while the next operators run, as they may collect unreferenced nodes.
         Kdd_Ref(f1);
         KddNode* f0 = Kdd_bddAndAbstract(m, f, Kdd_Not(x), x);
         Kdd_Ref(f0);
         KddNode* r = Kdd_bddXor(m, f1, f0);
         Kdd_Ref(r);
         // This operator takes the variable's index, not its node; index 0 is the variable
         // captured as x.
         KddNode* l = Kdd_bddBooleanDiff(m, f, 0);
         Kdd_Ref(l);
         pending.push_back(f1);
         pending.push_back(f0);
         pending.push_back(r);
         pending.push_back(l);
         return std::make_pair(l, r);
       }},
  };
  std::mt19937 rng(qorvy_test::test_seed(12345));
  for (int round = 0; round < 40; round++) {
    KddNode* f = random_function(rng, 3);
    KddNode* g = random_function(rng, 3);
    KddNode* h = random_function(rng, 2);
    for (const Identity& row : rows) {
      SCOPED_TRACE(row.name);
      auto [l, r] = row.sides(m, f, g, h);
      ASSERT_NE(l, nullptr);
      ASSERT_NE(r, nullptr);
      // Comparing pointers also checks the complement bit, so a result with the wrong polarity
      // fails even when it shares the same node.
      EXPECT_EQ(l, r);
      // Reference both so the next round's collections see them live.
      keep(l);
      keep(r);
    }
  }
  // Every entry was pushed with exactly one reference, so one dereference each balances them. This
  // has to happen while the manager still exists.
  for (KddNode* p : pending) Kdd_RecursiveDeref(m, p);
  // The vector is global and outlives this manager; entries left in it would dangle in a later run
  // of the test.
  pending.clear();
}

// Operator results against truth tables of the operands.
TEST_F(KddOps, TruthTablesOfOperators) {
  // Pairs an operator on diagrams with its meaning on single bits. Both take three operands so
  // that all rows fit one loop; the binary ones ignore the third.
  struct Row {
    const char* name;
    std::function<KddNode*(KddManager*, KddNode*, KddNode*, KddNode*)> op;
    std::function<bool(bool, bool, bool)> expect;
  };
  const std::vector<Row> rows = {
      {"ite", Kdd_bddIte, [](bool f, bool g, bool h) { return f ? g : h; }},
      {"and", [](KddManager* m, KddNode* f, KddNode* g, KddNode*) { return Kdd_bddAnd(m, f, g); },
       [](bool f, bool g, bool) { return f && g; }},
      {"or", [](KddManager* m, KddNode* f, KddNode* g, KddNode*) { return Kdd_bddOr(m, f, g); },
       [](bool f, bool g, bool) { return f || g; }},
      {"xor", [](KddManager* m, KddNode* f, KddNode* g, KddNode*) { return Kdd_bddXor(m, f, g); },
       [](bool f, bool g, bool) { return f != g; }},
      {"xnor", [](KddManager* m, KddNode* f, KddNode* g, KddNode*) { return Kdd_bddXnor(m, f, g); },
       [](bool f, bool g, bool) { return f == g; }},
  };
  std::mt19937 rng(qorvy_test::test_seed(777));
  for (int round = 0; round < 30; round++) {
    // A braced list evaluates its elements from left to right, so the three functions draw from
    // rng in a fixed order.
    KddNode* fs[3] = {random_function(rng, 3), random_function(rng, 3), random_function(rng, 3)};
    auto tf = tt(fs[0]), tg = tt(fs[1]), th = tt(fs[2]);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      KddNode* r = keep(row.op(m, fs[0], fs[1], fs[2]));
      auto tr = tt(r);
      // Each entry covers one assignment, and i in a failure message spells out the variables'
      // values: 5 means variables 0 and 2 are true and the rest false.
      for (size_t i = 0; i < tr.size(); i++) ASSERT_EQ(tr[i], row.expect(tf[i], tg[i], th[i])) << i;
    }
    // Implication test against the tables.
    bool leq = true;
    // f implies g unless some assignment makes f true and g false; a single such entry turns leq
    // false for good.
    for (size_t i = 0; i < tf.size(); i++) leq = leq && (!tf[i] || tg[i]);
    EXPECT_EQ(Kdd_bddLeq(m, fs[0], fs[1]), leq ? 1 : 0);
    // Quantification over x1, x3 against the tables.
    KddNode* c = cube({1, 3});
    KddNode* ex = keep(Kdd_bddExistAbstract(m, fs[0], c));
    KddNode* un = keep(Kdd_bddUnivAbstract(m, fs[0], c));
    KddNode* rp = keep(Kdd_bddAndAbstract(m, fs[0], fs[1], c));
    auto te = tt(ex), tu = tt(un), trp = tt(rp);
    for (unsigned i = 0; i < tf.size(); i++) {
      // The start values are the neutral elements: false for the two disjunctions, true for the
      // conjunction.
      bool e = false, u = true, p = false;
      // Variables 1 and 3 are bits 2 and 8 of the index, so these four values are all their
      // settings. Clearing both bits first (~10) makes the result independent of their values in
      // i: for i = 13 the base is 5 and j takes 5, 7, 13 and 15.
      for (unsigned b : {0u, 2u, 8u, 10u}) {
        unsigned j = (i & ~10u) | b;
        e = e || tf[j];
        u = u && tf[j];
        // Both operands are tested at the same j before the disjunction. Quantifying each one
        // separately would accept cases where f and g hold under different settings of the cube.
        p = p || (tf[j] && tg[j]);
      }
      ASSERT_EQ(te[i], e) << i;
      ASSERT_EQ(tu[i], u) << i;
      ASSERT_EQ(trp[i], p) << i;
    }
  }
}

TEST_F(KddOps, SmallCases) {
  KddNode* x = var(0);
  KddNode* y = var(1);
  KddNode* xy = keep(Kdd_bddAnd(m, x, y));
  // With x and y both true the left side holds and the right side does not, so there is no
  // implication.
  EXPECT_EQ(Kdd_bddLeq(m, x, Kdd_Not(y)), 0);
  EXPECT_EQ(Kdd_bddLeq(m, zero(), y), 1);
  EXPECT_EQ(Kdd_bddLeq(m, xy, x), 1);
  EXPECT_EQ(Kdd_bddLeq(m, x, xy), 0);
  // For x = 0 the conjunction is false, so it cannot hold for all x; for x = 1 it equals y, which
  // is why the existential form gives y.
  EXPECT_EQ(keep(Kdd_bddUnivAbstract(m, xy, x)), zero());
  EXPECT_EQ(keep(Kdd_bddExistAbstract(m, xy, x)), y);
  EXPECT_EQ(keep(Kdd_bddBooleanDiff(m, x, 0)), one());
  // Index 40 has no variable here. A function cannot depend on it, so the difference is zero and
  // not an error, just as for y and index 0.
  EXPECT_EQ(keep(Kdd_bddBooleanDiff(m, x, 40)), zero());
  EXPECT_EQ(keep(Kdd_bddBooleanDiff(m, y, 0)), zero());
}

// Each bad cube: the message once, error code 4, NULL.
TEST_F(KddOps, AbstractionRefusesNonPositiveCubes) {
  KddNode* x = var(0);
  KddNode* y = var(1);
  // The top literal of this cube is positive and the negative one sits below it, so looking at the
  // root alone would not reveal the problem.
  KddNode* mixed = keep(Kdd_bddAnd(m, x, Kdd_Not(y)));
  KddNode* disj = keep(Kdd_bddOr(m, x, y));
  KddNode* f = keep(Kdd_bddXor(m, x, y));
  const std::pair<const char*, KddNode*> bad[] = {
      {"complemented literal", Kdd_Not(x)}, {"negative literal inside", mixed}, {"not a cube", disj},
      {"zero", zero()}, {"ADD leaf", Kdd_ReadOne(m)}};
  using Op = std::function<KddNode*(KddNode*)>;
  const std::pair<const char*, Op> ops[] = {
      {"exist", [&](KddNode* c) { return Kdd_bddExistAbstract(m, f, c); }},
      {"univ", [&](KddNode* c) { return Kdd_bddUnivAbstract(m, f, c); }},
      {"andAbstract", [&](KddNode* c) { return Kdd_bddAndAbstract(m, f, x, c); }},
  };
  char* buf = nullptr;
  size_t len = 0;
  for (auto& [opName, op] : ops) {
    for (auto& [cubeName, c] : bad) {
      SCOPED_TRACE(std::string(opName) + " / " + cubeName);
      // A fresh memory stream for each call makes the text compared below the output of that call
      // alone.
      FILE* err = open_memstream(&buf, &len);
      Kdd_SetStderr(m, err);
      // The code is cleared so that the value read afterwards cannot be left over from the
      // previous combination.
      Kdd_ClearErrorCode(m);
      EXPECT_EQ(op(c), nullptr);
      // Closing flushes the stream and makes buf and len final, so it must come before the
      // comparison.
      std::fclose(err);
      // The manager still points to the closed stream here; the standard one goes back before
      // anything else can be reported.
      Kdd_SetStderr(m, stderr);
      EXPECT_EQ(std::string(buf, len), "Error: Can only abstract positive cubes\n");
      EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_INVALID_ARG);
      // open_memstream allocates the buffer and leaves it to the caller, so it is freed once per
      // round.
      std::free(buf);
      buf = nullptr;
    }
  }
}

TEST_F(KddOps, LimitedFormsFailWithTooManyNodesAndRestoreTheLimit) {
  // Starting from true and adding each variable by exclusive or gives the complement of the
  // parity. The operands are all kept, because the collection forced below reclaims unreferenced
  // nodes.
  KddNode* parity = keep(Kdd_ReadTrue(m));
  for (int i = 0; i < kVars; i++) parity = keep(Kdd_bddXor(m, parity, var(i)));
  KddNode* q1 = keep(Kdd_bddOr(m, var(0), var(5)));
  KddNode* q2 = keep(Kdd_bddOr(m, var(2), var(4)));
  KddNode* c = cube({1});
  unsigned before = Kdd_ReadMaxLive(m);
  // Leave one free node: the second new node then finds no free node and
  // the live count above the limit.
  auto leave_one_free_node = [&] {
    kddGarbageCollect(m, 1);
    ASSERT_NE(m->nextFree, nullptr);
    // Cutting the free list after its first node makes the next allocation succeed and the one
    // after it find the list empty, which is the point where the limit matters.
    m->nextFree->next = nullptr;
  };
  leave_one_free_node();
  Kdd_ClearErrorCode(m);
  EXPECT_EQ(Kdd_bddAndLimit(m, parity, q1, 0), nullptr);
  EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_TOO_MANY_NODES);
  // The limited form lowers the manager's own limit while it runs, so it has to put the old value
  // back on the failing path as well.
  EXPECT_EQ(Kdd_ReadMaxLive(m), before);
  // The failed call may have used up the single free node, so the same starting point is set up
  // again for the second operator.
  leave_one_free_node();
  Kdd_ClearErrorCode(m);
  EXPECT_EQ(Kdd_bddAndAbstractLimit(m, parity, q2, c, 0), nullptr);
  EXPECT_EQ(Kdd_ReadErrorCode(m), KDD_TOO_MANY_NODES);
  EXPECT_EQ(Kdd_ReadMaxLive(m), before);
  // With room enough both succeed and agree with the unlimited forms.
  KddNode* a = keep(Kdd_bddAndLimit(m, parity, q1, 100000));
  // The result has to be the same node, not merely an equivalent one: a limit that is not reached
  // must leave no trace in the outcome.
  EXPECT_EQ(a, keep(Kdd_bddAnd(m, parity, q1)));
  KddNode* b = keep(Kdd_bddAndAbstractLimit(m, parity, q2, c, 100000));
  EXPECT_EQ(b, keep(Kdd_bddAndAbstract(m, parity, q2, c)));
  EXPECT_EQ(Kdd_ReadMaxLive(m), before);
}

// ADD leaves are no BDD constants: a debug build stops the BDD operator
// with a report naming the leaf (a release build does not check).
TEST(KddOpsDeathTest, AddLeafGivenToABddOperator) {
#ifdef NDEBUG
  GTEST_SKIP() << "checked in debug builds only";
#else
  // The operators are plain function pointers, which lambdas without captures convert to. The
  // report is a regular expression, hence the escaped parentheses in the first row, and it needs
  // to match only part of the message.
  struct Row {
    const char* what;
    KddNode* (*op)(KddManager*);
    const char* report;
  } rows[] = {
      {"and with FALSE", [](KddManager* m) { return Kdd_bddAnd(m, Kdd_bddIthVar(m, 0), Kdd_ReadFalse(m)); },
       "given the FALSE leaf \\(Kdd_ReadFalse\\)"},
      {"or with the number 0",
       [](KddManager* m) { return Kdd_bddOr(m, Kdd_ReadZero(m), Kdd_bddIthVar(m, 1)); },
       "given the number-0 leaf"},
      {"if-then-else on the number 1",
       [](KddManager* m) { return Kdd_bddIte(m, Kdd_bddIthVar(m, 0), Kdd_ReadOne(m), Kdd_bddIthVar(m, 1)); },
       "given the number-1 leaf"},
      {"exclusive or with FALSE", [](KddManager* m) { return Kdd_bddXor(m, Kdd_bddIthVar(m, 2), Kdd_ReadFalse(m)); },
       "given the FALSE leaf"},
  };
  for (const Row& row : rows) {
    // The death test runs this in a child process, so the manager is created inside it and
    // vanishes with it; the parent has nothing to quit.
    auto run = [&] {
      KddManager* m = make_manager(4);
      row.op(m);
    };
    EXPECT_DEATH(run(), row.report) << row.what;
  }
#endif
}

}  // namespace
