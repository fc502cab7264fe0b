// ZDD variable order: the ZDD reordering entry with random swapping and
// sifting over the in-place ZDD level swap, the ZDD group tree helpers and
// the alignment of the ZDD order to the BDD order. This system creates no
// ZDD variables, so most of this runs only when a caller makes some.
#include "kdd/kddInt.h"

#include "mtr/mtr.h"

#include <algorithm>
#include <new>
#include <vector>

static int zddTotalNumberSwapping = 0;

static inline unsigned kdd_hash(const void* f, const void* g, int shift) {
  return ((kddLo(f) * KDD_P1 + kddLo(g)) * KDD_P2) >> shift;
}
static inline int zdd_size(KddManager* m) { return static_cast<int>(m->keysZ); }

// (index, T, E) in the subtable's unsorted chains, made when absent (count
// 1); a found node gets one more reference. Records are reserved.
static KddNode* zdd_find_or_make(KddManager* m, KddSubtable* sub, int index, KddNode* T, KddNode* E, unsigned* keys) {
  unsigned pos = kdd_hash(T, E, sub->shift);
  for (KddNode* n = sub->buckets[pos]; n != nullptr; n = n->next) {
    if (n->thenChild == T && n->elseChild == E) {
      kddSatInc(n);
      return n;
    }
  }
  KddNode* n = kddDynamicAllocNode(m);
  n->index = static_cast<uint32_t>(index);
  n->ref = 1;
  n->thenChild = T;
  n->elseChild = E;
  n->next = sub->buckets[pos];
  sub->buckets[pos] = n;
  kddSatInc(T);
  kddSatInc(E);
  (*keys)++;
  return n;
}

int kddZddSwapInPlace(KddManager* m, int x, int y) {
  int xv = m->invpermZ[x], yv = m->invpermZ[y];
  KddSubtable* xs = &m->subtablesZ[x];
  KddSubtable* ys = &m->subtablesZ[y];
  KddNode* empty = m->falseLeaf;
  zddTotalNumberSwapping++;
  unsigned oldx = xs->keys, oldy = ys->keys, newx = 0, newy = oldy;
  auto labelled = [&](KddNode* n) { return !kddIsConstant(n) && static_cast<int>(kddIndex(n)) == yv; };
  // Reserve the records first: a shortage leaves both levels whole.
  unsigned dependents = 0;
  for (unsigned j = 0; j < xs->slots; j++)
    for (KddNode* f = xs->buckets[j]; f != nullptr; f = f->next)
      if (labelled(f->thenChild) || labelled(f->elseChild)) dependents++;
  if (!kddReserveRecords(m, 2 * dependents)) {
    std::fprintf(m->err, "Error: kddZddSwapInPlace out of memory\n");
    return 0;
  }
  KddNode* work = nullptr;
  for (unsigned j = 0; j < xs->slots; j++) {
    KddNode** previousP = &xs->buckets[j];
    for (KddNode* f = *previousP; f != nullptr;) {
      KddNode* next = f->next;
      if (labelled(f->thenChild) || labelled(f->elseChild)) {
        f->index = static_cast<uint32_t>(yv);
        f->next = work;
        work = f;
        *previousP = next;
      } else {
        newx++;
        previousP = &f->next;
      }
      f = next;
    }
  }
  while (work != nullptr) {
    KddNode* f = work;
    work = f->next;
    KddNode* f1 = f->thenChild;
    KddNode* f0 = f->elseChild;
    KddNode *f11, *f10, *f01, *f00;
    if (labelled(f1)) {
      f11 = f1->thenChild;
      f10 = f1->elseChild;
    } else {
      f11 = empty;
      f10 = f1;
    }
    if (labelled(f0)) {
      f01 = f0->thenChild;
      f00 = f0->elseChild;
    } else {
      f01 = empty;
      f00 = f0;
    }
    kddSatDec(f1);
    KddNode* t;
    if (f11 == empty) {
      t = f01;
      kddSatInc(t);
    } else {
      t = zdd_find_or_make(m, xs, xv, f11, f01, &newx);
    }
    kddSatDec(f0);
    KddNode* e;
    if (f10 == empty) {
      e = f00;
      kddSatInc(e);
    } else {
      e = zdd_find_or_make(m, xs, xv, f10, f00, &newx);
    }
    f->thenChild = t;
    f->elseChild = e;
    unsigned pos = kdd_hash(t, e, ys->shift);
    f->next = ys->buckets[pos];
    ys->buckets[pos] = f;
    newy++;
  }
  for (unsigned j = 0; j < ys->slots; j++) {
    KddNode** previousP = &ys->buckets[j];
    for (KddNode* f = *previousP; f != nullptr;) {
      KddNode* next = f->next;
      if (f->ref == 0) {
        kddSatDec(f->thenChild);
        kddSatDec(f->elseChild);
        *previousP = next;
        kddFreeNodeRecord(m, f);
        newy--;
      } else {
        previousP = &f->next;
      }
      f = next;
    }
  }
  KddSubtable xcopy = *xs;
  xs->buckets = ys->buckets;
  xs->slots = ys->slots;
  xs->shift = ys->shift;
  xs->keys = newy;
  xs->maxKeys = 4 * ys->slots;
  ys->buckets = xcopy.buckets;
  ys->slots = xcopy.slots;
  ys->shift = xcopy.shift;
  ys->keys = newx;
  ys->maxKeys = 4 * xcopy.slots;
  m->permZ[xv] = y;
  m->permZ[yv] = x;
  m->invpermZ[x] = yv;
  m->invpermZ[y] = xv;
  m->keysZ += newx + newy - oldx - oldy;
  if (m->univ != nullptr) m->univ[y] = m->univ[x]->thenChild;
  return zdd_size(m);
}

static int zdd_undo_swap(KddManager* m, const KddMove* mv) {
  return kddZddSwapInPlace(m, static_cast<int>(mv->x), static_cast<int>(mv->y));
}

static int zdd_backward(KddManager* m, int size, KddMove* moves) {
  return kddMovesBackward(m, size, moves, zdd_undo_swap);
}

// Moves the variable at x step by step towards `to`, recording each swap.
static bool zdd_walk(KddManager* m, int x, int to, KddMove** moves) {
  int limit = zdd_size(m);
  int step = to > x ? 1 : -1;
  while (x != to) {
    int a = step > 0 ? x : x - 1;
    int size = kddZddSwapInPlace(m, a, a + 1);
    if (size == 0) return false;
    KddMove* mv = kddNewMove(m, static_cast<unsigned>(a), static_cast<unsigned>(a + 1), 0, size, *moves);
    if (mv == nullptr) return false;
    *moves = mv;
    x += step;
    if (static_cast<double>(size) > m->maxGrowth * limit) break;
    if (size < limit) limit = size;
  }
  return true;
}

int kddZddSifting(KddManager* m, int lower, int upper) {
  int n = m->sizeZ;
  std::vector<int> order;
  if (!kddSiftingOrder(m, m->subtablesZ, m->permZ, n, &order)) return 0;
  int limit = std::min(m->siftMaxVar, n);
  for (int i = 0; i < limit; i++) {
    if (zddTotalNumberSwapping >= m->siftMaxSwap) break;
    int x = m->permZ[order[i]];
    // A one-level range has nothing to move, which is no failure.
    if (x < lower || x > upper || lower == upper) continue;
    int initial = zdd_size(m);
    KddMove* moves = nullptr;
    bool ok;
    if (x == lower) {
      ok = zdd_walk(m, x, upper, &moves);
    } else if (x == upper) {
      ok = zdd_walk(m, x, lower, &moves);
    } else {
      int first = upper - x < x - lower ? upper : lower, second = first == upper ? lower : upper;
      ok = zdd_walk(m, x, first, &moves);
      // Both walks stay on one list, so the way back reaches the best
      // position of either.
      if (ok) ok = zdd_walk(m, m->permZ[order[i]], second, &moves);
    }
    if (ok) ok = zdd_backward(m, initial, moves) != 0;
    kddFreeMoves(m, moves);
    if (!ok) return 0;
  }
  return 1;
}

int kddZddSwapping(KddManager* m, int lower, int upper, int method) {
  int n = upper - lower + 1;
  if (n < 2) return 1;
  for (int i = 0; i < n; i++) {
    int x, y;
    if (method == 3) {
      int pivot = lower;
      for (int z = lower + 1; z <= upper; z++)
        if (m->subtablesZ[z].keys > m->subtablesZ[pivot].keys) pivot = z;
      y = pivot == upper ? pivot : pivot + 1 + static_cast<int>(Kdd_Random() % (upper - pivot));
      if (pivot - lower - 1 < 1) {
        x = lower;
      } else {
        do {
          x = lower + static_cast<int>(Kdd_Random() % (pivot - lower - 1));
        } while (x == y);
      }
      if (x == y) continue;
    } else {
      x = lower + static_cast<int>(Kdd_Random() % n);
      do {
        y = lower + static_cast<int>(Kdd_Random() % n);
      } while (y == x);
    }
    if (x > y) std::swap(x, y);
    int previous = zdd_size(m);
    KddMove* moves = nullptr;
    // Variable at x walks down to y, then the one from y (now at y-1) up.
    int xv = m->invpermZ[x], yv = m->invpermZ[y];
    bool ok = zdd_walk(m, x, y, &moves);
    if (ok && m->permZ[xv] == y) ok = zdd_walk(m, m->permZ[yv], x, &moves);
    if (ok) ok = zdd_backward(m, previous, moves) != 0;
    kddFreeMoves(m, moves);
    if (!ok) return 0;
  }
  return 1;
}

void zddFixTree(KddManager* m, MtrGroupNode* node) {
  for (; node != nullptr; node = node->younger) {
    node->low = node->index < static_cast<unsigned>(m->sizeZ) ? static_cast<unsigned>(m->permZ[node->index])
                                                               : node->index;
    if (node->child != nullptr) zddFixTree(m, node->child);
    if (node->parent != nullptr && node->parent->low > node->low) {
      node->parent->low = node->low;
      node->parent->index = node->index;
    }
  }
}

MtrGroupNode* Kdd_MakeZddTreeNode(KddManager* m, unsigned low, unsigned size, unsigned type) {
  if (m == nullptr || size == 0) return nullptr;
  unsigned level = low < static_cast<unsigned>(m->sizeZ) ? static_cast<unsigned>(m->permZ[low]) : low;
  if (static_cast<int32_t>(level + size - 1) < 0) return nullptr;
  if (m->zddTree == nullptr) {
    m->zddTree = Mtr_InitGroupTree(0, m->sizeZ);
    if (m->zddTree == nullptr) return nullptr;
    m->zddTree->index = m->sizeZ > 0 ? static_cast<unsigned>(m->invpermZ[0]) : 0;
  }
  if (m->zddTree->size < level + size) m->zddTree->size = level + size;
  MtrGroupNode* group = Mtr_MakeGroup(m->zddTree, level, size, type);
  if (group != nullptr) group->index = low;
  return group;
}

static int zdd_reorder_range(KddManager* m, int lower, int upper, int method) {
  switch (method) {
    case 2:
    case 3:
      return kddZddSwapping(m, lower, upper, method);
    case 4:
      return kddZddSifting(m, lower, upper);
    case 5:
      for (;;) {
        unsigned start = m->keysZ;
        int r = kddZddSifting(m, lower, upper);
        if (r == 0 || m->keysZ >= start) return r;
      }
    default:
      // Group, symmetric and linear sifting of ZDDs are not provided.
      return 0;
  }
}

static int zdd_tree_aux(KddManager* m, MtrGroupNode* node, int method) {
  for (; node != nullptr; node = node->younger) {
    int use = method;
    if (node->child != nullptr) {
      if (!zdd_tree_aux(m, node->child, method)) return 0;
      // Blocks of an inner group move by sifting their members; without
      // group sifting for ZDDs an inner node is left in its order.
      continue;
    }
    if (node->size <= 1 || node->low >= static_cast<unsigned>(m->sizeZ)) continue;
    if (node->flags == MTR_FIXED) continue;
    int lower = m->permZ[node->index];
    int upper = std::min(lower + static_cast<int>(node->size) - 1, m->sizeZ - 1);
    if (!zdd_reorder_range(m, lower, upper, use)) return 0;
    unsigned old = node->index;
    node->index = static_cast<unsigned>(m->invpermZ[lower]);
    for (MtrGroupNode* a = node->parent; a != nullptr && a->index == old; a = a->parent) a->index = node->index;
  }
  return 1;
}

int kddZddTreeSifting(KddManager* m, int method) {
  for (int i = 0; i < m->sizeZ; i++) m->subtablesZ[i].next = static_cast<unsigned>(i);
  if (m->zddTree == nullptr) return m->sizeZ < 2 ? 1 : zdd_reorder_range(m, 0, m->sizeZ - 1, method);
  return zdd_tree_aux(m, m->zddTree, method);
}

int Kdd_zddReduceHeap(KddManager* m, int method, int minsize) {
  if (m->keysZ - m->deadZ < static_cast<unsigned>(minsize)) return 1;
  if (method == 0) method = m->autoMethodZ;
  if (method == 1) return 1;
  m->reorderings++;
  int64_t start = kddCpuTime();
  if (!kddRunHooks(m, m->preReorderingHook, "ZDD", reinterpret_cast<void*>(static_cast<intptr_t>(method))))
    return 0;
  kddCacheFlush(m);
  kddLocalCacheClearAll(m);
  kddGarbageCollect(m, 0);
  zddTotalNumberSwapping = 0;
  kddForgetFreeCount();
  int sifted = kddZddTreeSifting(m, method);
  kddForgetFreeCount();
  if (!sifted) return 0;
  if (m->realignZ && !kddBddAlignToZdd(m)) return 0;
  unsigned next = 2 * m->keysZ;
  if (m->reorderings < 20 || next > m->nextReordering)
    m->nextReordering = next;
  else
    m->nextReordering += 20;
  m->reordered = 1;
  // As for BDDs, a failing report does not undo a finished reordering.
  kddRunHooks(m, m->postReorderingHook, "ZDD", reinterpret_cast<void*>(static_cast<intptr_t>(start)));
  m->reorderingTime += kddCpuTime() - start;
  return 1;
}

int kddZddAlignToBdd(KddManager* m) {
  if (m->sizeZ == 0 || m->size == 0) return 1;
  if (m->sizeZ % m->size != 0) return 0;
  int M = m->sizeZ / m->size;
  std::vector<int> want;
  try {
    want.resize(static_cast<size_t>(m->sizeZ));
  } catch (const std::bad_alloc&) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  for (int i = 0; i < m->size; i++) {
    int v = m->invperm[i];
    int first = m->permZ[M * v] / M * M;
    for (int k = 0; k < M; k++) want[M * i + k] = m->invpermZ[first + k];
  }
  kddGarbageCollect(m, 0);
  zddTotalNumberSwapping = 0;
  kddForgetFreeCount();
  int ok = 1;
  for (int l = 0; l < m->sizeZ && ok; l++) {
    for (int x = m->permZ[want[l]]; x > l; x--) {
      if (kddZddSwapInPlace(m, x - 1, x) == 0) {
        ok = 0;
        break;
      }
    }
  }
  kddForgetFreeCount();
  zddFixTree(m, m->zddTree);
  return ok;
}

void Kdd_zddSymmProfile(KddManager* m, int lower, int upper) {
  int total = 0, groups = 0;
  for (int i = lower; i < upper; i++) {
    if (m->subtablesZ[i].next == static_cast<unsigned>(i)) continue;
    std::fprintf(m->out, "Group:");
    int last = i, z = i;
    do {
      std::fprintf(m->out, "  %d", m->invpermZ[z]);
      total++;
      if (z > last) last = z;
      z = static_cast<int>(m->subtablesZ[z].next);
    } while (z != i);
    std::fprintf(m->out, "\n");
    groups++;
    i = last;
  }
  std::fprintf(m->out, "Total Symmetric = %d\n", total);
  std::fprintf(m->out, "Total Groups = %d\n", groups);
}
