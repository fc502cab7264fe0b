// Fixture of the reordering tests: a manager, held functions given by
// their truth tables, and a structural check of the unique table written
// independently of the reordering code.
#ifndef QORVY_TESTS_KDD_REORDER_UTIL_H
#define QORVY_TESTS_KDD_REORDER_UTIL_H

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kdd/kdd.h"
#include "kdd/kddInt.h"
#include "kdd/kddOps.h"

namespace reordtest {

inline node_ptr leaf_value(int i) {
  static char storage[4][16];
  return reinterpret_cast<node_ptr>(&storage[i][0]);
}

inline KddManager* make_manager(int vars) {
  return Kdd_Init(vars, 0, 256, 262144, 0, leaf_value(0), leaf_value(1), leaf_value(2), leaf_value(3), nullptr,
                  nullptr, nullptr, nullptr, nullptr);
}

// Value of a BDD on an assignment by index, read by walking the graph.
inline bool eval(KddManager* m, KddNode* f, const std::vector<int>& a) {
  bool c = false;
  for (;;) {
    c ^= Kdd_IsComplement(f);
    KddNode* n = Kdd_Regular(f);
    if (n->index == KDD_CONST_INDEX) return n == m->trueLeaf ? !c : c;
    f = a[n->index] ? n->thenChild : n->elseChild;
  }
}

inline std::vector<bool> truth(KddManager* m, KddNode* f, int n) {
  std::vector<bool> t;
  std::vector<int> a(static_cast<size_t>(m->size), 0);
  for (unsigned bits = 0; bits < (1u << n); bits++) {
    for (int i = 0; i < n; i++) a[i] = (bits >> i) & 1;
    t.push_back(eval(m, f, a));
  }
  return t;
}

// Problems of the unique table as text (empty when sound): every node sits
// at its variable's level, children lie strictly below, then edges are
// regular, no two nodes of a level have the same children, chains are
// sorted, the key counts add up and no node has fewer references than the
// live nodes pointing at it.
inline std::string table_problems(KddManager* m) {
  std::string out;
  std::map<KddNode*, unsigned> parents;
  unsigned total = 0;
  for (int level = 0; level < m->size; level++) {
    KddSubtable* sub = &m->subtables[level];
    std::set<std::pair<KddNode*, KddNode*>> seen;
    unsigned count = 0;
    for (unsigned j = 0; j < sub->slots; j++) {
      KddNode* prev = nullptr;
      for (KddNode* f = sub->buckets[j]; f != &m->sentinel; f = f->next) {
        count++;
        if (static_cast<int>(kddIndex(f)) != m->invperm[level]) out += "wrong index at level " + std::to_string(level) + "\n";
        if (Kdd_IsComplement(f->thenChild)) out += "complemented then edge\n";
        if (f->thenChild == f->elseChild) out += "redundant node\n";
        for (KddNode* c : {Kdd_Regular(f->thenChild), Kdd_Regular(f->elseChild)}) {
          if (c->index != KDD_CONST_INDEX && m->perm[kddIndex(c)] <= level) out += "child not below\n";
          if (f->ref != 0) parents[c]++;
        }
        if (!seen.insert({f->thenChild, f->elseChild}).second) out += "duplicate node\n";
        if (prev != nullptr) {
          auto pt = reinterpret_cast<uintptr_t>(prev->thenChild), ft = reinterpret_cast<uintptr_t>(f->thenChild);
          auto pe = reinterpret_cast<uintptr_t>(prev->elseChild), fe = reinterpret_cast<uintptr_t>(f->elseChild);
          if (pt < ft || (pt == ft && pe < fe)) out += "unsorted chain\n";
        }
        prev = f;
      }
    }
    if (count != sub->keys) out += "key count of level " + std::to_string(level) + "\n";
    total += count;
  }
  if (total + m->constants.keys != m->keys) out += "total key count\n";
  for (auto& [n, k] : parents)
    if (n->ref != KDD_MAXREF && n->ref < k) out += "reference count below parents\n";
  return out;
}

class ReorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m = make_manager(nvars());
    ASSERT_NE(m, nullptr);
  }
  void TearDown() override {
    for (KddNode* r : held) Kdd_RecursiveDeref(m, r);
    held.clear();
    EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
    Kdd_FreeTree(m);
    Kdd_Quit(m);
  }
  virtual int nvars() const { return 8; }
  KddNode* keep(KddNode* r) {
    EXPECT_NE(r, nullptr);
    if (r != nullptr) {
      Kdd_Ref(r);
      held.push_back(r);
    }
    return r;
  }
  KddNode* var(int i) { return Kdd_bddIthVar(m, i); }
  // x_i y_i summed over the pairs (index pairs[k].first, pairs[k].second).
  KddNode* sum_of_pairs(const std::vector<std::pair<int, int>>& pairs) {
    KddNode* f = Kdd_ReadLogicFalse(m);
    Kdd_Ref(f);
    for (auto [a, b] : pairs) {
      KddNode* t = Kdd_bddAnd(m, var(a), var(b));
      Kdd_Ref(t);
      KddNode* g = Kdd_bddOr(m, f, t);
      Kdd_Ref(g);
      Kdd_IterDerefBdd(m, t);
      Kdd_IterDerefBdd(m, f);
      f = g;
    }
    held.push_back(f);
    return f;
  }
  // Collected table with the interaction matrix built, as a method sees it.
  void prepare() {
    kddCacheFlush(m);
    kddLocalCacheClearAll(m);
    kddGarbageCollect(m, 0);
    m->isolated = 0;
    for (int i = 0; i < m->size; i++)
      if (m->vars[i]->ref == 1) m->isolated++;
    ASSERT_EQ(kddInitInteract(m), 1);
  }
  void finish() { kddFreeInteract(m); }
  std::vector<int> order() {
    std::vector<int> o;
    for (int l = 0; l < m->size; l++) o.push_back(m->invperm[l]);
    return o;
  }
  int live() { return static_cast<int>(m->keys - m->dead); }

  KddManager* m = nullptr;
  std::vector<KddNode*> held;
};

}  // namespace reordtest

#endif
