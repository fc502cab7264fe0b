// Dynamic variable reordering: the driver around every reordering, the
// imposed order of Kdd_ShuffleHeap, the variable-interaction matrix, the
// in-place swap of two adjacent levels on which every method is built (the
// classic in-place exchange of Rudell's sifting) and the move-list and group
// pieces the methods share.
#include "kdd/kddInt.h"

#include "mtr/mtr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

int ddTotalNumberSwapping = 0;

static inline unsigned kdd_hash(const void* f, const void* g, int shift) { return kddUniqueHash(f, g, shift); }

// The link to the first node of the chain not above (T, E): chains are kept
// in decreasing then child, then decreasing else edge.
static inline KddNode** kdd_find_place(KddNode** previousP, KddNode* T, KddNode* E) {
  return kddUniqueFindPlace(previousP, T, E);
}

// ---------------------------------------------------------------------------
// Node records for reordering.

// Records on the free list while a reordering runs (-1: not counted yet).
// Only the reordering code touches the free list then, so the count stays
// exact between a recount and the end of the reordering.
static long freeRecords = -1;
static const KddManager* freeRecordsOf = nullptr;

void kddForgetFreeCount() { freeRecords = -1; }

KddNode* kddDynamicAllocNode(KddManager* m) {
  // The table is collected and holds no dead node, so the general allocator
  // only adds a block here (it never frees a node a swap still uses).
  if (m->nextFree == nullptr) {
    freeRecords = -1;
    KddNode* n = kddAllocNode(m);
    if (n == nullptr) {
      if (m->errorCode == KDD_NO_ERROR) m->errorCode = KDD_MEMORY_OUT;
      return nullptr;
    }
    return n;
  }
  KddNode* n = m->nextFree;
  m->nextFree = n->next;
  if (m == freeRecordsOf && freeRecords > 0) freeRecords--;
  return n;
}

void kddFreeNodeRecord(KddManager* m, KddNode* n) {
  n->ref = 0;
  n->index = KDD_FREE_INDEX;
  n->next = m->nextFree;
  m->nextFree = n;
  if (m == freeRecordsOf && freeRecords >= 0) freeRecords++;
}

int kddReserveRecords(KddManager* m, unsigned count) {
  if (freeRecordsOf != m) {
    freeRecordsOf = m;
    freeRecords = -1;
  }
  if (freeRecords < 0) {
    freeRecords = 0;
    for (KddNode* p = m->nextFree; p != nullptr; p = p->next) freeRecords++;
  }
  if (freeRecords >= static_cast<long>(count)) return 1;
  KddNode* taken = nullptr;
  int ok = 1;
  for (unsigned i = 0; i < count; i++) {
    KddNode* n = kddDynamicAllocNode(m);
    if (n == nullptr) {
      ok = 0;
      break;
    }
    n->next = taken;
    taken = n;
  }
  while (taken != nullptr) {
    KddNode* next = taken->next;
    kddFreeNodeRecord(m, taken);
    taken = next;
  }
  return ok;
}

KddMove* kddNewMove(KddManager* m, unsigned x, unsigned y, unsigned flags, int size, KddMove* next) {
  KddNode* rec = kddDynamicAllocNode(m);
  if (rec == nullptr) return nullptr;
  KddMove* mv = reinterpret_cast<KddMove*>(rec);
  mv->x = x;
  mv->y = y;
  mv->flags = flags;
  mv->size = size;
  mv->next = next;
  return mv;
}

void kddFreeMoves(KddManager* m, KddMove* moves) {
  while (moves != nullptr) {
    KddMove* next = moves->next;
    kddFreeNodeRecord(m, reinterpret_cast<KddNode*>(moves));
    moves = next;
  }
}

// ---------------------------------------------------------------------------
// Move lists shared by the methods.

KddMove* kddBestMove(int size, KddMove* moves) {
  int best = size;
  for (KddMove* mv = moves; mv != nullptr; mv = mv->next)
    if (mv->size < best) best = mv->size;
  for (KddMove* mv = moves; mv != nullptr; mv = mv->next)
    if (mv->size == best) return mv;
  return nullptr;
}

int kddUndoMoves(KddManager* m, KddMove* moves, const KddMove* stop, KddUndoMove undo) {
  for (KddMove* mv = moves; mv != stop; mv = mv->next)
    if (undo(m, mv) == 0) return 0;
  return 1;
}

int kddMovesBackward(KddManager* m, int size, KddMove* moves, KddUndoMove undo) {
  return kddUndoMoves(m, moves, kddBestMove(size, moves), undo);
}

static int kdd_undo_swap(KddManager* m, const KddMove* mv) {
  return kddSwapInPlace(m, static_cast<int>(mv->x), static_cast<int>(mv->y));
}

int kddSiftingBackward(KddManager* m, int size, KddMove* moves) {
  return kddMovesBackward(m, size, moves, kdd_undo_swap);
}

static inline int kdd_group_next(KddManager* m, int x) { return static_cast<int>(m->subtables[x].next); }
static inline void kdd_group_set_next(KddManager* m, int x, int y) { m->subtables[x].next = static_cast<unsigned>(y); }

int kddGroupMove(KddManager* m, int x, int y, KddMove** moves) {
  int xtop = kdd_group_next(m, x);
  int xsize = x - xtop + 1;
  int ybot = y;
  while (kdd_group_next(m, ybot) > ybot) ybot = kdd_group_next(m, ybot);
  int ysize = ybot - y + 1;
  int swapx = x, swapy = y;
  int size = static_cast<int>(m->keys - static_cast<unsigned>(m->isolated));
  int ystart = y;
  // Each variable of the lower group climbs over the whole upper group.
  for (int i = 1; i <= ysize; i++) {
    for (int j = 1; j <= xsize; j++) {
      size = kddSwapInPlace(m, x, y);
      if (size == 0) return 0;
      swapx = x;
      swapy = y;
      y = x;
      x = y - 1;
    }
    y = ystart + i;
    x = y - 1;
  }
  // Re-link: the lower group now sits on top.
  for (int z = xtop; z < xtop + ysize - 1; z++) kdd_group_set_next(m, z, z + 1);
  kdd_group_set_next(m, xtop + ysize - 1, xtop);
  for (int z = xtop + ysize; z < ybot; z++) kdd_group_set_next(m, z, z + 1);
  kdd_group_set_next(m, ybot, xtop + ysize);
  if (moves != nullptr) {
    KddMove* mv = kddNewMove(m, static_cast<unsigned>(swapx), static_cast<unsigned>(swapy), 0, size, *moves);
    if (mv == nullptr) return 0;
    *moves = mv;
  }
  return size;
}

bool kddSiftingOrder(KddManager* m, const KddSubtable* tables, const int* perm, int n, std::vector<int>* order) {
  std::vector<unsigned> key;
  try {
    key.resize(static_cast<size_t>(n));
    order->resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    m->errorCode = KDD_MEMORY_OUT;
    return false;
  }
  for (int i = 0; i < n; i++) {
    key[i] = tables[perm[i]].keys;
    (*order)[i] = i;
  }
  // Ties keep index order, so the same table gives the same result.
  std::stable_sort(order->begin(), order->end(), [&](int a, int b) { return key[a] > key[b]; });
  return true;
}

int kddNextHigh(KddManager*, int x) { return x + 1; }
int kddNextLow(KddManager*, int x) { return x - 1; }

// ---------------------------------------------------------------------------
// Interaction matrix.

static inline uint64_t kdd_pair_bit(int n, int x, int y) {
  if (x > y) std::swap(x, y);
  uint64_t ux = static_cast<uint64_t>(x), un = static_cast<uint64_t>(n);
  return ux * (2 * un - ux - 3) / 2 + static_cast<uint64_t>(y) - 1;
}

size_t kddInteractWords(int n) {
  uint64_t un = static_cast<uint64_t>(n < 0 ? 0 : n);
  return static_cast<size_t>(un * (un > 0 ? un - 1 : 0) / 128 + 1);
}

// The matrix has a row only for the indices that interact at all: one per
// pair of all indices would be quadratic in the variables, gigabytes for the
// many variables of an encoding that few diagrams use together. An index
// gains no interaction without having one already (a linear transform
// copies the interactions of a variable onto one it interacts with), so
// the rows stay enough until the matrix is built again.
void kddSetInteract(KddManager* m, int x, int y) {
  int rx = m->interactRow[x], ry = m->interactRow[y];
  if (rx < 0 || ry < 0 || rx == ry) return;
  uint64_t b = kdd_pair_bit(m->interactRows, rx, ry);
  m->interact[b >> 6] |= uint64_t(1) << (b & 63);
}

int kddTestInteract(KddManager* m, int x, int y) {
  if (x == y) return 0;
  int rx = m->interactRow[x], ry = m->interactRow[y];
  if (rx < 0 || ry < 0) return 0;
  uint64_t b = kdd_pair_bit(m->interactRows, rx, ry);
  return static_cast<int>((m->interact[b >> 6] >> (b & 63)) & 1);
}

static inline bool kdd_marked(KddNode* p) { return (reinterpret_cast<uintptr_t>(p) & 1) != 0; }
static inline KddNode* kdd_mark(KddNode* p) { return reinterpret_cast<KddNode*>(reinterpret_cast<uintptr_t>(p) | 1); }
static inline KddNode* kdd_unmark(KddNode* p) { return reinterpret_cast<KddNode*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(1)); }

// Calls visit(support) for the support of every root (a node no other node
// of the tables points to), as a list of distinct indices.
template <class Visit>
static void kdd_root_supports(KddManager* m, std::vector<char>& support, Visit visit) {
  int n = m->size;
  KddNode* sentinel = &m->sentinel;
  std::vector<KddNode*> stack;
  std::vector<int> flagged;
  for (int level = 0; level < n; level++) {
    KddSubtable* sub = &m->subtables[level];
    for (unsigned j = 0; j < sub->slots; j++) {
      for (KddNode* f = sub->buckets[j]; f != sentinel; f = kdd_unmark(f->next)) {
        if (kdd_marked(f->next)) continue;
        // A root: collect its support, marking then links as visited in
        // this walk and chain links as reached from above.
        flagged.clear();
        stack.assign(1, f);
        while (!stack.empty()) {
          KddNode* g = stack.back();
          stack.pop_back();
          if (kddIsConstant(g) || kdd_marked(g->thenChild)) continue;
          int idx = static_cast<int>(kddIndex(g));
          if (!support[idx]) {
            support[idx] = 1;
            flagged.push_back(idx);
          }
          KddNode* t = g->thenChild;
          KddNode* e = Kdd_Regular(g->elseChild);
          g->thenChild = kdd_mark(t);
          g->next = kdd_mark(g->next);
          stack.push_back(e);
          stack.push_back(t);
        }
        stack.assign(1, f);
        while (!stack.empty()) {
          KddNode* g = stack.back();
          stack.pop_back();
          if (kddIsConstant(g) || !kdd_marked(g->thenChild)) continue;
          g->thenChild = kdd_unmark(g->thenChild);
          stack.push_back(Kdd_Regular(g->elseChild));
          stack.push_back(g->thenChild);
        }
        visit(flagged);
        for (int idx : flagged) support[idx] = 0;
      }
    }
  }
  for (int level = 0; level < n; level++) {
    KddSubtable* sub = &m->subtables[level];
    for (unsigned j = 0; j < sub->slots; j++) {
      for (KddNode* f = sub->buckets[j]; f != sentinel; f = f->next) f->next = kdd_unmark(f->next);
    }
  }
}

int kddInitInteract(KddManager* m) {
  // A reordering starts here: count the free records afresh.
  kddForgetFreeCount();
  int n = m->size;
  std::vector<char> support;
  int* rows = static_cast<int*>(kddMMalloc(sizeof(int) * static_cast<size_t>(n > 0 ? n : 1)));
  if (rows == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  try {
    support.assign(static_cast<size_t>(n), 0);
  } catch (const std::bad_alloc&) {
    kddMMfree(rows);
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  // First the indices that share a support, then the matrix over them.
  for (int i = 0; i < n; i++) rows[i] = -1;
  int count = 0;
  kdd_root_supports(m, support, [&](const std::vector<int>& s) {
    if (s.size() < 2) return;
    for (int idx : s)
      if (rows[idx] < 0) rows[idx] = count++;
  });
  size_t words = kddInteractWords(count);
  uint64_t* matrix = static_cast<uint64_t*>(kddMMalloc(words * sizeof(uint64_t)));
  if (matrix == nullptr) {
    kddMMfree(rows);
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  std::memset(matrix, 0, words * sizeof(uint64_t));
  kddMMfree(m->interact);
  kddMMfree(m->interactRow);
  m->interact = matrix;
  m->interactRow = rows;
  m->interactRows = count;
  kdd_root_supports(m, support, [&](const std::vector<int>& s) {
    for (size_t a = 0; a < s.size(); a++) {
      for (size_t b = a + 1; b < s.size(); b++) kddSetInteract(m, s[a], s[b]);
    }
  });
  return 1;
}

void kddFreeInteract(KddManager* m) {
  // Every reordering ends here; other code changes the free list uncounted.
  kddForgetFreeCount();
  kddMMfree(m->interact);
  m->interact = nullptr;
  kddMMfree(m->interactRow);
  m->interactRow = nullptr;
  m->interactRows = 0;
}

// ---------------------------------------------------------------------------
// The adjacent-level swap.

static inline int kdd_isolated_flag(KddManager* m, int index) { return m->vars[index]->ref == 1 ? 1 : 0; }

KddNode* kddLevelFindOrMake(KddManager* m, KddSubtable* sub, int index, KddNode* T, KddNode* E, unsigned* newKeys) {
  unsigned pos = kdd_hash(T, E, sub->shift);
  KddNode** previousP = kdd_find_place(&sub->buckets[pos], T, E);
  KddNode* looking = *previousP;
  if (looking->thenChild == T && looking->elseChild == E) {
    kddSatInc(looking);
    return looking;
  }
  KddNode* n = kddDynamicAllocNode(m);
  kddNodeLink(n, index, 1, T, E, previousP);
  (*newKeys)++;
  return n;
}

void kddLevelInsert(KddSubtable* sub, KddNode* f) {
  unsigned pos = kdd_hash(f->thenChild, f->elseChild, sub->shift);
  KddNode** previousP = kdd_find_place(&sub->buckets[pos], f->thenChild, f->elseChild);
  f->next = *previousP;
  *previousP = f;
}

unsigned kddLevelFreeDead(KddManager* m, KddSubtable* sub) {
  KddNode* sentinel = &m->sentinel;
  unsigned freed = 0;
  for (unsigned j = 0; j < sub->slots; j++) {
    KddNode** previousP = &sub->buckets[j];
    KddNode* f = *previousP;
    while (f != sentinel) {
      KddNode* next = f->next;
      if (f->ref == 0) {
        kddSatDec(f->thenChild);
        kddSatDec(Kdd_Regular(f->elseChild));
        *previousP = next;
        kddFreeNodeRecord(m, f);
        freed++;
      } else {
        previousP = &f->next;
      }
      f = next;
    }
  }
  return freed;
}

// Unlinks a dead node from its level and gives its record back (1).
static unsigned kdd_level_free(KddManager* m, KddSubtable* sub, KddNode* d) {
  KddNode** previousP = &sub->buckets[kdd_hash(d->thenChild, d->elseChild, sub->shift)];
  while (*previousP != d) previousP = &(*previousP)->next;
  *previousP = d->next;
  kddSatDec(d->thenChild);
  kddSatDec(Kdd_Regular(d->elseChild));
  kddFreeNodeRecord(m, d);
  return 1;
}

KddCofactors kddCofactorsWith(KddNode* f, int yindex) {
  KddCofactors c;
  KddNode* f1 = f->thenChild;
  KddNode* f0 = f->elseChild;
  if (static_cast<int>(kddIndex(f1)) == yindex) {
    c.f11 = f1->thenChild;
    c.f10 = f1->elseChild;
  } else {
    c.f11 = c.f10 = f1;
  }
  KddNode* g0 = Kdd_Regular(f0);
  if (static_cast<int>(kddIndex(g0)) == yindex) {
    c.f01 = g0->thenChild;
    c.f00 = g0->elseChild;
  } else {
    c.f01 = c.f00 = g0;
  }
  if (Kdd_IsComplement(f0)) {
    c.f01 = Kdd_Not(c.f01);
    c.f00 = Kdd_Not(c.f00);
  }
  return c;
}

// Rehashes a subtable into enough buckets for `keys` nodes at a density of
// at most 4; on allocation failure the old buckets stay (only slower).
static void kdd_grow_subtable(KddManager* m, KddSubtable* sub, int level, unsigned keys) {
  unsigned slots = sub->slots;
  int shift = sub->shift;
  while (keys > 4 * slots && shift > 1) {
    slots <<= 1;
    shift--;
  }
  if (slots == sub->slots) return;
  KddOutOfMemFn saved = kddMMoutOfMemory;
  kddMMoutOfMemory = Kdd_OutOfMem;
  KddNode** nb = static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * slots));
  kddMMoutOfMemory = saved;
  if (nb == nullptr) {
    std::fprintf(m->err, "Unable to resize subtable %d for lack of memory\n", level);
    return;
  }
  KddNode* sentinel = &m->sentinel;
  for (unsigned j = 0; j < slots; j++) nb[j] = sentinel;
  for (unsigned j = 0; j < sub->slots; j++) {
    for (KddNode* f = sub->buckets[j]; f != sentinel;) {
      KddNode* next = f->next;
      unsigned pos = kdd_hash(f->thenChild, f->elseChild, shift);
      KddNode** previousP = kdd_find_place(&nb[pos], f->thenChild, f->elseChild);
      f->next = *previousP;
      *previousP = f;
      f = next;
    }
  }
  m->slots += kddCountedSlots(m, slots) - kddCountedSlots(m, sub->slots);
  m->minDead = static_cast<unsigned>(m->gcFrac * static_cast<double>(m->slots));
  uint64_t four = 4ull * m->slots;
  uint64_t lim = m->maxCacheHard < four ? m->maxCacheHard : four;
  m->cacheSlack = static_cast<int>(static_cast<unsigned>(lim)) - static_cast<int>(2 * m->cacheSlots);
  m->memoryInUse += sizeof(KddNode*) * (static_cast<int64_t>(slots) - static_cast<int64_t>(sub->slots));
  kddMMfree(sub->buckets);
  sub->buckets = nb;
  sub->slots = slots;
  sub->shift = shift;
  sub->maxKeys = KDD_MAX_CHAIN * slots;
}

int kddSwapInPlace(KddManager* m, int x, int y) {
  int xindex = m->invperm[x];
  int yindex = m->invperm[y];
  KddSubtable* xs = &m->subtables[x];
  KddSubtable* ys = &m->subtables[y];
  unsigned oldxkeys = xs->keys, oldykeys = ys->keys;
  unsigned newxkeys = oldxkeys, newykeys = oldykeys;
  KddNode* sentinel = &m->sentinel;
  ddTotalNumberSwapping++;

  if (kddTestInteract(m, xindex, yindex)) {
    // Split level x into the nodes that stay and those that move down.
    KddNode* work = nullptr;
    KddNode* keep = nullptr;
    unsigned dependents = 0;
    newxkeys = 0;
    KddNode** xbuckets = xs->buckets;
    unsigned xslots = xs->slots;
    int xshift = xs->shift;
    // A sparse table shrinks down to a fresh variable's size: every later
    // swap of the level walks all its buckets.
    const unsigned fewest = kddFreshSlots(m);
    bool inPlace = (oldxkeys >= xslots || xslots <= fewest) && oldxkeys <= 4 * xslots;
    for (unsigned j = 0; j < xslots; j++) {
      KddNode** previousP = &xbuckets[j];
      KddNode* f = *previousP;
      while (f != sentinel) {
        KddNode* next = f->next;
        if (static_cast<int>(kddIndex(f->thenChild)) == yindex ||
            static_cast<int>(kddIndex(Kdd_Regular(f->elseChild))) == yindex) {
          dependents++;
          f->next = work;
          work = f;
          *previousP = next;
        } else {
          newxkeys++;
          if (inPlace) {
            previousP = &f->next;
          } else {
            f->next = keep;
            keep = f;
            *previousP = next;
          }
        }
        f = next;
      }
    }
    // Every moved node makes at most two new nodes: the records are taken
    // before any node changes, and when they run out the split nodes go
    // back, so that both levels stay whole.
    if (!kddReserveRecords(m, 2 * dependents)) {
      for (KddNode* list : {work, keep}) {
        while (list != nullptr) {
          KddNode* next = list->next;
          kddLevelInsert(xs, list);
          list = next;
        }
      }
      std::fprintf(m->err, "Error: kddSwapInPlace out of memory\n");
      return 0;
    }
    int isoX = kdd_isolated_flag(m, xindex), isoY = kdd_isolated_flag(m, yindex);
    // The moved nodes join the lower variable's table, which travels up
    // with it: grow it first so that its chains stay short.
    if (oldykeys + dependents > 4 * ys->slots) kdd_grow_subtable(m, ys, y, oldykeys + dependents);
    if (!inPlace) {
      unsigned slots = xslots;
      int shift = xshift;
      while (oldxkeys > 4 * slots) {
        slots <<= 1;
        shift--;
      }
      while (oldxkeys < slots && slots > fewest) {
        slots >>= 1;
        shift++;
      }
      KddOutOfMemFn saved = kddMMoutOfMemory;
      kddMMoutOfMemory = Kdd_OutOfMem;
      KddNode** nb = static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * slots));
      kddMMoutOfMemory = saved;
      if (nb == nullptr) {
        std::fprintf(m->err, "Unable to resize subtable %d for lack of memory\n", x);
      } else {
        m->slots += kddCountedSlots(m, slots) - kddCountedSlots(m, xslots);
        m->minDead = static_cast<unsigned>(m->gcFrac * static_cast<double>(m->slots));
        uint64_t four = 4ull * m->slots;
        uint64_t lim = m->maxCacheHard < four ? m->maxCacheHard : four;
        m->cacheSlack = static_cast<int>(static_cast<unsigned>(lim)) - static_cast<int>(2 * m->cacheSlots);
        m->memoryInUse += sizeof(KddNode*) * (static_cast<int64_t>(slots) - static_cast<int64_t>(xslots));
        kddMMfree(xbuckets);
        xbuckets = nb;
        xslots = slots;
        xshift = shift;
      }
      for (unsigned j = 0; j < xslots; j++) xbuckets[j] = sentinel;
      while (keep != nullptr) {
        KddNode* next = keep->next;
        unsigned pos = kdd_hash(keep->thenChild, keep->elseChild, xshift);
        KddNode** previousP = kdd_find_place(&xbuckets[pos], keep->thenChild, keep->elseChild);
        keep->next = *previousP;
        *previousP = keep;
        keep = next;
      }
      xs->buckets = xbuckets;
      xs->slots = xslots;
      xs->shift = xshift;
    }

    // Rebuild every moved node over two new (or shared) x nodes.
    while (work != nullptr) {
      KddNode* f = work;
      work = f->next;
      f->index = static_cast<uint32_t>(yindex);
      KddCofactors c = kddCofactorsWith(f, yindex);
      KddNode* oldT = f->thenChild;
      KddNode* oldE = Kdd_Regular(f->elseChild);
      kddSatDec(f->thenChild);
      KddNode* newf1;
      if (c.f11 == c.f01) {
        newf1 = c.f11;
        kddSatInc(newf1);
      } else {
        newf1 = kddLevelFindOrMake(m, xs, xindex, c.f11, c.f01, &newxkeys);
      }
      kddSatDec(Kdd_Regular(f->elseChild));
      KddNode* newf0;
      if (c.f10 == c.f00) {
        newf0 = c.f00;
        kddSatInc(Kdd_Regular(newf0));
      } else {
        // Canonical form: the then edge of a stored node is regular.
        bool neg = Kdd_IsComplement(c.f10);
        if (neg) {
          c.f10 = Kdd_Not(c.f10);
          c.f00 = Kdd_Not(c.f00);
        }
        newf0 = kddLevelFindOrMake(m, xs, xindex, c.f10, c.f00, &newxkeys);
        if (neg) newf0 = Kdd_Not(newf0);
      }
      f->thenChild = newf1;
      f->elseChild = newf0;
      kddLevelInsert(ys, f);
      newykeys++;
      // Only the old y children of moved nodes lose references, and their
      // own children are kept by the rebuilt nodes: the level holds no other
      // dead node, so none but these is looked for.
      if (oldT->ref == 0 && static_cast<int>(kddIndex(oldT)) == yindex) newykeys -= kdd_level_free(m, ys, oldT);
      if (oldE != oldT && oldE->ref == 0 && static_cast<int>(kddIndex(oldE)) == yindex)
        newykeys -= kdd_level_free(m, ys, oldE);
    }
    m->isolated += kdd_isolated_flag(m, xindex) + kdd_isolated_flag(m, yindex) - isoX - isoY;
  }

  // Exchange the levels: the tables move with their variables.
  KddSubtable xcopy = *xs;
  xs->buckets = ys->buckets;
  xs->slots = ys->slots;
  xs->shift = ys->shift;
  xs->keys = newykeys;
  xs->maxKeys = KDD_MAX_CHAIN * ys->slots;
  ys->buckets = xcopy.buckets;
  ys->slots = xcopy.slots;
  ys->shift = xcopy.shift;
  ys->keys = newxkeys;
  ys->maxKeys = KDD_MAX_CHAIN * xcopy.slots;
  std::swap(xs->bindVar, ys->bindVar);
  std::swap(xs->varType, ys->varType);
  std::swap(xs->pairIndex, ys->pairIndex);
  std::swap(xs->varHandled, ys->varHandled);
  std::swap(xs->varToBeGrouped, ys->varToBeGrouped);
  m->perm[xindex] = y;
  m->perm[yindex] = x;
  m->invperm[x] = yindex;
  m->invperm[y] = xindex;
  m->keys += newxkeys + newykeys - oldxkeys - oldykeys;
  return static_cast<int>(m->keys - static_cast<unsigned>(m->isolated));
}

// ---------------------------------------------------------------------------
// Preprocessing shared by the driver and the shuffle.

static int kdd_reorder_preprocess(KddManager* m) {
  kddForgetFreeCount();
  kddCacheFlush(m);
  kddLocalCacheClearAll(m);
  kddGarbageCollect(m, 0);
  m->isolated = 0;
  for (int i = 0; i < m->size; i++)
    if (m->vars[i]->ref == 1) m->isolated++;
  return kddInitInteract(m);
}

void bddFixTree(KddManager* m, MtrGroupNode* node) {
  for (; node != nullptr; node = node->younger) {
    node->low = node->index < static_cast<unsigned>(m->size) ? static_cast<unsigned>(m->perm[node->index])
                                                              : node->index;
    if (node->child != nullptr) bddFixTree(m, node->child);
    MtrGroupNode* parent = node->parent;
    if (parent != nullptr && parent->low > node->low) {
      parent->low = node->low;
      parent->index = node->index;
    }
  }
}

int Kdd_ReduceHeap(KddManager* m, int method, int minsize) {
  if (m->keys - m->dead < static_cast<unsigned>(minsize)) return 1;
  if (method == 0) method = m->autoMethod;
  if (method == 1) return 1;
  m->reorderings++;
  int64_t start = kddCpuTime();
  if (!kddRunHooks(m, m->preReorderingHook, "BDD", reinterpret_cast<void*>(static_cast<intptr_t>(method))))
    return 0;
  if (!kdd_reorder_preprocess(m)) return 0;
  ddTotalNumberSwapping = 0;
  if (m->keys > m->peakLiveNodes) m->peakLiveNodes = m->keys;

  double savedGrowth = m->maxGrowth;
  bool alternate = m->reorderingCycle != 0 && m->reorderings % m->reorderingCycle == 0;
  if (alternate) m->maxGrowth = m->maxGrowthAlternate;
  int result = kddTreeSifting(m, method);
  if (alternate) m->maxGrowth = savedGrowth;
  if (result == 0) {
    // The order reached stands (every swap left a valid table); the matrix
    // goes so that a later reordering builds a fresh one.
    kddFreeInteract(m);
    return 0;
  }
  bddFixTree(m, m->tree);
  kddFreeInteract(m);

  if (m->realign) {
    if (!kddZddAlignToBdd(m)) return 0;
  }
  unsigned ck = m->constants.keys;
  unsigned next = 2 * (m->keys - ck + 1) + ck;
  if (m->reorderings < 20 || next > m->nextReordering)
    m->nextReordering = next;
  else
    m->nextReordering += 20;
  m->reordered = 1;
  // A post hook that fails (a report that cannot be written) does not undo
  // the reordering: its result stands.
  kddRunHooks(m, m->postReorderingHook, "BDD", reinterpret_cast<void*>(static_cast<intptr_t>(start)));
  m->reorderingTime += kddCpuTime() - start;
  return 1;
}

// Moves the variables to the wanted levels from the top, each by swaps
// upwards from where it is.
static int dd_shuffle(KddManager* m, const int* permutation) {
  ddTotalNumberSwapping = 0;
  int n = m->size;
  for (int level = 0; level < n; level++) {
    int p = m->perm[permutation[level]];
    for (int x = p - 1; x >= level; x--) {
      if (kddSwapInPlace(m, x, x + 1) == 0) return 0;
    }
  }
  return 1;
}

int ddShuffle(KddManager* m, int* permutation) { return dd_shuffle(m, permutation); }

int ddCheckPermuation(KddManager* m, MtrGroupNode* node, int* newLevel) {
  for (; node != nullptr; node = node->younger) {
    if (node->size > 0 && node->low < static_cast<unsigned>(m->size)) {
      unsigned end = node->low + node->size;
      if (end > static_cast<unsigned>(m->size)) end = static_cast<unsigned>(m->size);
      int lo = 0x7fffffff, hi = -1;
      for (unsigned level = node->low; level < end; level++) {
        int nl = newLevel[m->invperm[level]];
        if (nl < lo) lo = nl;
        if (nl > hi) hi = nl;
      }
      if (static_cast<unsigned>(hi - lo + 1) != end - node->low) return 0;
    }
    if (node->child != nullptr && !ddCheckPermuation(m, node->child, newLevel)) return 0;
  }
  return 1;
}

int ddUpdateMtrTree(KddManager* m, MtrGroupNode* node, int* newLevel) {
  for (; node != nullptr; node = node->younger) {
    if (node->low < static_cast<unsigned>(m->size)) {
      unsigned end = node->low + node->size;
      if (end > static_cast<unsigned>(m->size)) end = static_cast<unsigned>(m->size);
      int lo = 0x7fffffff, hi = -1, loIndex = -1;
      for (unsigned level = node->low; level < end; level++) {
        int idx = m->invperm[level];
        int nl = newLevel[idx];
        if (nl < lo) {
          lo = nl;
          loIndex = idx;
        }
        if (nl > hi) hi = nl;
      }
      if (hi < 0 || static_cast<unsigned>(hi - lo + 1) != end - node->low) return 0;
      node->low = static_cast<unsigned>(lo);
      node->index = static_cast<unsigned>(loIndex);
    }
    if (node->child != nullptr && !ddUpdateMtrTree(m, node->child, newLevel)) return 0;
  }
  return 1;
}

// Whether every adjacent swap of the shuffle to the permutation exchanges
// two variables no node links (no node of the upper one has a child
// labelled by the lower one), as when new variables are moved to their
// places. Such a swap only exchanges the two levels' tables, so the shuffle
// needs neither a collection nor the interaction matrix.
static bool kdd_shuffle_swaps_only_tables(KddManager* m, const int* permutation) {
  int n = m->size;
  std::vector<int> perm(m->perm, m->perm + n), invperm(m->invperm, m->invperm + n);
  // The indices labelling the children of each variable's nodes, gathered
  // when first asked (dead nodes too: they may come back).
  std::vector<std::vector<int>> children(static_cast<size_t>(n));
  std::vector<char> gathered(static_cast<size_t>(n), 0);
  KddNode* sentinel = &m->sentinel;
  auto links = [&](int a, int b) {
    std::vector<int>& c = children[static_cast<size_t>(a)];
    if (!gathered[static_cast<size_t>(a)]) {
      gathered[static_cast<size_t>(a)] = 1;
      const KddSubtable* sub = &m->subtables[m->perm[a]];
      for (unsigned j = 0; j < sub->slots; j++)
        for (KddNode* f = sub->buckets[j]; f != sentinel; f = f->next)
          for (KddNode* child : {f->thenChild, Kdd_Regular(f->elseChild)})
            if (!kddIsConstant(child)) c.push_back(static_cast<int>(kddIndex(child)));
      std::sort(c.begin(), c.end());
      c.erase(std::unique(c.begin(), c.end()), c.end());
    }
    return std::binary_search(c.begin(), c.end(), b);
  };
  for (int level = 0; level < n; level++) {
    for (int x = perm[permutation[level]] - 1; x >= level; x--) {
      int upper = invperm[x], lower = invperm[x + 1];
      if (links(upper, lower)) return false;
      invperm[x] = lower;
      invperm[x + 1] = upper;
      perm[lower] = x;
      perm[upper] = x + 1;
    }
  }
  return true;
}

// The result of those swaps: every table goes with its variable, the group
// links stay with the levels.
static void kdd_shuffle_tables(KddManager* m, const int* permutation, const std::vector<KddSubtable>& old) {
  int n = m->size;
  for (int level = 0; level < n; level++) {
    KddSubtable& to = m->subtables[level];
    const unsigned next = to.next;
    to = old[static_cast<size_t>(m->perm[permutation[level]])];
    to.next = next;
  }
  for (int level = 0; level < n; level++) {
    m->perm[permutation[level]] = level;
    m->invperm[level] = permutation[level];
  }
}

int Kdd_ShuffleHeap(KddManager* m, int* permutation) {
  int n = m->size;
  if (n == 0) return 1;
  if (permutation == nullptr) {
    m->errorCode = KDD_INVALID_ARG;
    return 0;
  }
  // Only a permutation of the existing indices is an order.
  std::vector<int> newLevel;
  try {
    newLevel.assign(static_cast<size_t>(n), -1);
  } catch (const std::bad_alloc&) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  bool same = true;
  for (int level = 0; level < n; level++) {
    int idx = permutation[level];
    if (idx < 0 || idx >= n || newLevel[idx] != -1) {
      m->errorCode = KDD_INVALID_ARG;
      return 0;
    }
    newLevel[idx] = level;
    if (idx != m->invperm[level]) same = false;
  }
  if (same) return 1;
  // The tree is checked whole before anything changes.
  if (m->tree != nullptr && !ddCheckPermuation(m, m->tree, newLevel.data())) return 0;
  bool only_tables = false;
  std::vector<KddSubtable> tables;
  try {
    only_tables = kdd_shuffle_swaps_only_tables(m, permutation);
    if (only_tables) tables.assign(m->subtables, m->subtables + n);
  } catch (const std::bad_alloc&) {
    only_tables = false;
  }
  if (only_tables) {
    // The nodes keep their functions, so cached results stay right, save
    // those of operations whose result depends on the order.
    if (m->cacheHoldsOrderDependent) kddCacheFlush(m);
    kddLocalCacheClearAll(m);
    if (m->keys > m->peakLiveNodes) m->peakLiveNodes = m->keys;
    if (m->tree != nullptr && !ddUpdateMtrTree(m, m->tree, newLevel.data())) return 0;
    kdd_shuffle_tables(m, permutation, tables);
    bddFixTree(m, m->tree);
    return 1;
  }
  if (!kdd_reorder_preprocess(m)) return 0;
  if (m->keys > m->peakLiveNodes) m->peakLiveNodes = m->keys;
  if (m->tree != nullptr && !ddUpdateMtrTree(m, m->tree, newLevel.data())) {
    kddFreeInteract(m);
    return 0;
  }
  int ok = dd_shuffle(m, permutation);
  kddFreeInteract(m);
  if (!ok) return 0;
  bddFixTree(m, m->tree);
  return 1;
}

int kddBddAlignToZdd(KddManager* m) {
  if (m->size == 0 || m->sizeZ == 0) return 1;
  if (m->sizeZ % m->size != 0) return 0;
  int M = m->sizeZ / m->size;
  std::vector<int> order;
  try {
    order.assign(static_cast<size_t>(m->size), 0);
  } catch (const std::bad_alloc&) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  for (int i = 0; i < m->sizeZ; i += M) order[i / M] = m->invpermZ[i] / M;
  kddGarbageCollect(m, 0);
  m->isolated = 0;
  for (int i = 0; i < m->size; i++)
    if (m->vars[i]->ref == 1) m->isolated++;
  if (!kddInitInteract(m)) return 0;
  int ok = dd_shuffle(m, order.data());
  kddFreeInteract(m);
  bddFixTree(m, m->tree);
  return ok;
}
