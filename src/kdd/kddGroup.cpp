// The manager's variable group trees: groups made over variable indices
// (placed at their current levels) and release of the trees.
#include "kdd/kddOps.h"

#include "kdd/kddInt.h"
#include "mtr/mtr.h"

// Keeps the manager's group trees, which the manager owns and frees. A new group is given by
// variable index, turned into a level when the variable exists, and hung under a root made on
// first use.
MtrGroupNode* Kdd_MakeTreeNode(KddManager* m, unsigned low, unsigned size, unsigned type) {
  if (m == nullptr || size == 0) return nullptr;
  unsigned level = low < static_cast<unsigned>(m->size) ? static_cast<unsigned>(m->perm[low]) : low;
  if (static_cast<uint32_t>(level + size - 1) > 0x7fffffffu) return nullptr;
  if (m->tree == nullptr) {
    m->tree = Mtr_InitGroupTree(0, m->size);
    if (m->tree == nullptr) return nullptr;
    m->tree->index = m->size > 0 ? static_cast<unsigned>(m->invperm[0]) : 0;
  }
  // The root is widened before the group is made, and the sum is taken as unsigned long. With 4
  // variables, low 6 and size 2, the root grows to 8.
  unsigned long want = static_cast<unsigned long>(level) + size;
  unsigned long rs = m->tree->size;
  if (want > rs) rs = want;
  if (static_cast<unsigned long>(m->size) > rs) rs = static_cast<unsigned long>(m->size);
  m->tree->size = static_cast<unsigned>(rs);
  MtrGroupNode* group = Mtr_MakeGroup(m->tree, level, size, type);
  if (group == nullptr) return nullptr;
  // The group remembers the variable, not the level, which reordering may change.
  group->index = low;
  return group;
}

void Kdd_SetTree(KddManager* m, MtrGroupNode* tree) {
  if (m->tree != nullptr) Mtr_FreeTree(m->tree);
  m->tree = tree;
  if (tree == nullptr) return;
  // Keep the root's index the variable at its first level.
  if (tree->low < static_cast<unsigned>(m->size)) tree->index = static_cast<unsigned>(m->invperm[tree->low]);
}

MtrGroupNode* Kdd_ReadTree(KddManager* m) { return m->tree; }

void Kdd_FreeTree(KddManager* m) {
  if (m->tree != nullptr) {
    Mtr_FreeTree(m->tree);
    // Cleared so that kdd_free_manager does not free the tree again.
    m->tree = nullptr;
  }
}

MtrGroupNode* Kdd_ReadZddTree(KddManager* m) { return m->zddTree; }

void Kdd_FreeZddTree(KddManager* m) {
  if (m->zddTree != nullptr) {
    Mtr_FreeTree(m->zddTree);
    m->zddTree = nullptr;
  }
}
