// Shared fixture of the decision-diagram tests: a manager over four opaque
// leaves, and an evaluator that reads a BDD on an assignment by walking it,
// independently of the operators under test.
#ifndef QORVY_TESTS_KDD_TEST_UTIL_H
#define QORVY_TESTS_KDD_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kdd/kdd.h"
#include "kdd/kddInt.h"

namespace kddtest {

// Four distinct expression-node handles; the package never looks inside.
inline node_ptr leaf_value(int i) {
  static char storage[4][16];
  return reinterpret_cast<node_ptr>(&storage[i][0]);
}
inline node_ptr zeroValue() { return leaf_value(0); }
inline node_ptr oneValue() { return leaf_value(1); }
inline node_ptr falseValue() { return leaf_value(2); }
inline node_ptr trueValue() { return leaf_value(3); }

inline KddManager* make_manager(int vars, uint64_t budget = 0, unsigned slots = 256, unsigned cache = 262144) {
  return Kdd_Init(vars, 0, slots, cache, budget, zeroValue(), oneValue(), falseValue(), trueValue(), nullptr,
                  nullptr, nullptr, nullptr, nullptr);
}

// Value of a BDD on an assignment indexed by variable index.
inline bool eval(KddManager* m, KddNode* f, const std::vector<int>& a) {
  bool c = false;
  for (;;) {
    c ^= Kdd_IsComplement(f);
    KddNode* n = Kdd_Regular(f);
    if (n->index == KDD_CONST_INDEX) return n == m->trueLeaf ? !c : c;
    f = a[n->index] ? n->thenChild : n->elseChild;
  }
}

// Truth table over the first n variables (n small).
inline std::vector<bool> table(KddManager* m, KddNode* f, int n) {
  std::vector<bool> t;
  std::vector<int> a(static_cast<size_t>(m->size), 0);
  for (unsigned bits = 0; bits < (1u << n); bits++) {
    for (int i = 0; i < n; i++) a[i] = (bits >> i) & 1;
    t.push_back(eval(m, f, a));
  }
  return t;
}

class KddTest : public ::testing::Test {
 protected:
  void SetUp() override { m = make_manager(nvars()); ASSERT_NE(m, nullptr); }
  void TearDown() override {
    for (KddNode* r : held) Kdd_RecursiveDeref(m, r);
    held.clear();
    EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
    Kdd_Quit(m);
  }
  virtual int nvars() const { return 6; }
  // References a result for the rest of the test.
  KddNode* keep(KddNode* r) {
    EXPECT_NE(r, nullptr);
    if (r != nullptr) {
      Kdd_Ref(r);
      held.push_back(r);
    }
    return r;
  }
  KddNode* var(int i) { return Kdd_bddIthVar(m, i); }
  KddNode* one() { return Kdd_ReadTrue(m); }
  KddNode* zero() { return Kdd_ReadLogicFalse(m); }
  KddNode* cube(std::initializer_list<int> vs) {
    KddNode* c = keep(one());
    for (int v : vs) c = keep(Kdd_bddAnd(m, c, var(v)));
    return c;
  }

  KddManager* m = nullptr;
  std::vector<KddNode*> held;
};

}  // namespace kddtest

#endif
