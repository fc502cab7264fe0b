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

int kddZddNextHigh(KddManager*, int x) { return x + 1; }
int kddZddNextLow(KddManager*, int x) { return x - 1; }

// Groups of ZDD levels: each level names the next level of its group in
// `next`, the bottom level names the top one, a level alone names itself.
static inline int zdd_next(KddManager* m, int x) { return static_cast<int>(m->subtablesZ[x].next); }
static inline void zdd_set_next(KddManager* m, int x, int y) { m->subtablesZ[x].next = static_cast<unsigned>(y); }
static inline bool zdd_alone(KddManager* m, int x) { return zdd_next(m, x) == x; }
static int zdd_bottom(KddManager* m, int x) {
  while (zdd_next(m, x) > x) x = zdd_next(m, x);
  return x;
}
static int zdd_top(KddManager* m, int x) { return zdd_next(m, zdd_bottom(m, x)); }

static int zdd_undo_swap(KddManager* m, const KddMove* mv) {
  return kddZddSwapInPlace(m, static_cast<int>(mv->x), static_cast<int>(mv->y));
}

// The return rule of the ZDD sifting methods: back to the newest move with
// the least size below `size`; when none is below, back until an undo
// gives `size` again.
static int zdd_sifting_backward(KddManager* m, int size, KddMove* moves, KddUndoMove undo) {
  const KddMove* best = nullptr;
  for (KddMove* mv = moves; mv != nullptr; mv = mv->next)
    if (mv->size < size) {
      best = mv;
      size = mv->size;
    }
  for (KddMove* mv = moves; mv != best; mv = mv->next) {
    int res = undo(m, mv);
    if (res == 0) return 0;
    if (best == nullptr && res == size) break;
  }
  return 1;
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

// Variable indices by decreasing key count of their levels, at most
// min(siftMaxVar, sizeZ) of them; false (memory out) when no array.
static bool zdd_order(KddManager* m, std::vector<int>* order) {
  if (!kddSiftingOrder(m, m->subtablesZ, m->permZ, m->sizeZ, order)) return false;
  order->resize(static_cast<size_t>(std::min(m->siftMaxVar, m->sizeZ)));
  return true;
}

int kddZddSifting(KddManager* m, int lower, int upper) {
  std::vector<int> order;
  if (!zdd_order(m, &order)) return 0;
  for (int xindex : order) {
    if (zddTotalNumberSwapping >= m->siftMaxSwap) break;
    int x = m->permZ[xindex];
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
      if (ok) ok = zdd_walk(m, m->permZ[xindex], second, &moves);
    }
    if (ok) ok = zdd_sifting_backward(m, initial, moves, zdd_undo_swap) != 0;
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
    if (ok) ok = zdd_sifting_backward(m, previous, moves, zdd_undo_swap) != 0;
    kddFreeMoves(m, moves);
    if (!ok) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Group moves and group sifting.

// Moves the group ending at level x below the group starting at y = x + 1:
// every member of the lower group climbs through the whole upper group,
// then both are relinked. One record (the last pair swapped, the size
// after) goes on *moves unless moves is null. The size, 0 on failure.
static int zdd_group_move(KddManager* m, int x, int y, KddMove** moves) {
  int xtop = zdd_next(m, x);
  int xsize = x - xtop + 1;
  int ybot = zdd_bottom(m, y);
  int ysize = ybot - y + 1;
  int ytop = y;
  int swapx = x, swapy = y, size = zdd_size(m);
  for (int i = 1; i <= ysize; i++) {
    for (int j = 1; j <= xsize; j++) {
      size = kddZddSwapInPlace(m, x, y);
      if (size == 0) return 0;
      swapx = x;
      swapy = y;
      y = x;
      x = y - 1;
    }
    y = ytop + i;
    x = y - 1;
  }
  for (int z = xtop; z < xtop + ysize - 1; z++) zdd_set_next(m, z, z + 1);
  zdd_set_next(m, xtop + ysize - 1, xtop);
  for (int z = xtop + ysize; z < ybot; z++) zdd_set_next(m, z, z + 1);
  zdd_set_next(m, ybot, xtop + ysize);
  if (moves != nullptr) {
    KddMove* mv = kddNewMove(m, static_cast<unsigned>(swapx), static_cast<unsigned>(swapy), 0, size, *moves);
    if (mv == nullptr) return 0;
    *moves = mv;
  }
  return size;
}

// Undoes a swap of two lone levels or a group move (whose record names
// the bottom of the upper group and the top of the lower one).
static int zdd_group_undo(KddManager* m, const KddMove* mv) {
  int x = static_cast<int>(mv->x), y = static_cast<int>(mv->y);
  if (zdd_alone(m, x) && zdd_alone(m, y)) return kddZddSwapInPlace(m, x, y);
  return zdd_group_move(m, x, y, nullptr);
}

// One step past the neighbour above (lower group ending at x, moving group
// starting at y = x + 1) or below; the size after it, 0 on failure.
static int zdd_pass(KddManager* m, int x, int y, KddMove** moves) {
  if (zdd_alone(m, x) && zdd_alone(m, y)) {
    int size = kddZddSwapInPlace(m, x, y);
    if (size == 0) return 0;
    KddMove* mv = kddNewMove(m, static_cast<unsigned>(x), static_cast<unsigned>(y), 0, size, *moves);
    if (mv == nullptr) return 0;
    *moves = mv;
    return size;
  }
  return zdd_group_move(m, x, y, moves);
}

// Moves the group whose top is y up to xLow; 1, or 0 on failure.
static int zdd_group_sifting_up(KddManager* m, int y, int xLow, KddMove** moves) {
  int limit = zdd_size(m);
  int x = y - 1;
  while (x >= xLow) {
    int gxtop = zdd_next(m, x);
    int size = zdd_pass(m, x, y, moves);
    if (size == 0) return 0;
    if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) return 1;
    if (size < limit) limit = size;
    y = gxtop;
    x = y - 1;
  }
  return 1;
}

// Moves the group whose bottom is x down to xHigh.
static int zdd_group_sifting_down(KddManager* m, int x, int xHigh, KddMove** moves) {
  int limit = zdd_size(m);
  int y = x + 1;
  while (y <= xHigh) {
    int gybot = zdd_bottom(m, y);
    int size = zdd_pass(m, x, y, moves);
    if (size == 0) return 0;
    if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) return 1;
    if (size < limit) limit = size;
    x = gybot;
    y = x + 1;
  }
  return 1;
}

// Sifts the group whose bottom level holds the variable xindex.
static int zdd_group_sifting_aux(KddManager* m, int xindex, int lower, int upper) {
  int initial = zdd_size(m);
  KddMove* moves = nullptr;
  int x = m->permZ[xindex];
  int top = zdd_next(m, x);
  int ok = 1;
  if (top == lower) {
    if (x == upper) return 1;
    ok = zdd_group_sifting_down(m, x, upper, &moves);
  } else if (x == upper) {
    ok = zdd_group_sifting_up(m, top, lower, &moves);
  } else if (x - lower > upper - x) {
    ok = zdd_group_sifting_down(m, x, upper, &moves);
    if (ok) ok = zdd_group_sifting_up(m, zdd_next(m, m->permZ[xindex]), lower, &moves);
  } else {
    ok = zdd_group_sifting_up(m, top, lower, &moves);
    if (ok) ok = zdd_group_sifting_down(m, m->permZ[xindex], upper, &moves);
  }
  if (ok) ok = kddMovesBackward(m, initial, moves, zdd_group_undo);
  kddFreeMoves(m, moves);
  return ok;
}

// Group sifting: groups move as blocks; none is formed or dissolved.
static int zdd_group_sifting(KddManager* m, int lower, int upper) {
  int n = m->sizeZ;
  std::vector<int> order;
  std::vector<unsigned> key;
  std::vector<char> sifted;
  try {
    key.assign(static_cast<size_t>(n), 0);
    sifted.assign(static_cast<size_t>(n), 0);
    order.reserve(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  // One representative per group: the variable at its bottom level.
  for (int i = 0; i < n; i++) {
    int x = m->permZ[i];
    if (x >= zdd_next(m, x)) {
      key[i] = m->subtablesZ[x].keys;
      order.push_back(i);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key[a] > key[b]; });
  int limit = std::min(m->siftMaxVar, static_cast<int>(order.size()));
  for (int k = 0; k < limit; k++) {
    if (zddTotalNumberSwapping >= m->siftMaxSwap) break;
    int xindex = order[k];
    if (sifted[xindex]) continue;
    int x = m->permZ[xindex];
    if (x < lower || x > upper || zdd_next(m, x) < lower) continue;
    if (!zdd_group_sifting_aux(m, xindex, lower, upper)) return 0;
    x = m->permZ[xindex];
    for (int z = zdd_next(m, x); z <= x; z++) sifted[m->invpermZ[z]] = 1;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Symmetric sifting.

int kddZddSymmCheck(KddManager* m, int x, int y) {
  int yindex = m->invpermZ[y];
  KddNode* empty = m->falseLeaf;
  auto labelled = [&](KddNode* n) { return !kddIsConstant(n) && static_cast<int>(kddIndex(n)) == yindex; };
  bool xsymmy = true, xsymmyp = true;
  long arcs = 0;
  KddSubtable* xs = &m->subtablesZ[x];
  for (unsigned j = 0; j < xs->slots; j++) {
    for (KddNode* f = xs->buckets[j]; f != nullptr; f = f->next) {
      KddNode* f1 = f->thenChild;
      KddNode* f0 = f->elseChild;
      KddNode *f11, *f10, *f01, *f00;
      if (labelled(f1)) {
        f11 = f1->thenChild;
        f10 = f1->elseChild;
        if (f10 != empty) arcs++;
      } else {
        if (!labelled(f0)) return 0;  // f skips level y
        f11 = empty;
        f10 = f1;
      }
      if (labelled(f0)) {
        f01 = f0->thenChild;
        f00 = f0->elseChild;
        if (f00 != empty) arcs++;
      } else {
        f01 = empty;
        f00 = f0;
      }
      if (f01 != f10) xsymmy = false;
      if (f11 != f00) xsymmyp = false;
      if (!xsymmy && !xsymmyp) return 0;
    }
  }
  long total = 0;
  KddSubtable* ys = &m->subtablesZ[y];
  for (unsigned j = 0; j < ys->slots; j++)
    for (KddNode* f = ys->buckets[j]; f != nullptr; f = f->next)
      if (f->elseChild != empty) total += f->ref;
  return arcs == total ? 1 : 0;
}

// Moves the group whose top is x up to xLow; a symmetric neighbour joins
// the group instead of being passed. False on failure.
static bool zdd_symm_up(KddManager* m, int x, int xLow, KddMove** moves) {
  int limit = zdd_size(m);
  int y = x - 1;
  while (y >= xLow) {
    int gytop = zdd_next(m, y);
    if (kddZddSymmCheck(m, y, x)) {
      zdd_set_next(m, y, x);
      zdd_set_next(m, zdd_bottom(m, x), gytop);
    } else {
      int size = zdd_pass(m, y, x, moves);
      if (size == 0) return false;
      if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) return true;
      if (size < limit) limit = size;
    }
    x = gytop;
    y = x - 1;
  }
  return true;
}

// Moves the group whose bottom is x down to xHigh.
static bool zdd_symm_down(KddManager* m, int x, int xHigh, KddMove** moves) {
  int limit = zdd_size(m);
  int y = x + 1;
  while (y <= xHigh) {
    int gybot = zdd_bottom(m, y);
    if (kddZddSymmCheck(m, x, y)) {
      int gxtop = zdd_next(m, x);
      zdd_set_next(m, x, y);
      zdd_set_next(m, gybot, gxtop);
    } else {
      int size = zdd_pass(m, x, y, moves);
      if (size == 0) return false;
      if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) return true;
      if (size < limit) limit = size;
    }
    x = gybot;
    y = x + 1;
  }
  return true;
}

static int zdd_group_size(KddManager* m, int x) { return zdd_bottom(m, x) - zdd_top(m, x) + 1; }

// Sifts the group of the variable xindex; with `absorb`, first joins the
// consecutive symmetric neighbours above and below it. The group goes
// towards the nearer end and then the other (only one way from an end).
// Moves are undone over the list of the last pass only: a neighbour that
// joined the group changes what the earlier records would undo. When the
// group grew during a pass that would end the search, one more pass towards
// the other end runs from where it stands, with the size there as
// reference.
static int zdd_symm_sifting_aux(KddManager* m, int xindex, int lower, int upper, bool absorb) {
  int x = m->permZ[xindex];
  if (absorb) {
    for (int i = x; i > lower; i--) {
      if (!kddZddSymmCheck(m, i - 1, i)) break;
      int topbot = zdd_next(m, i - 1);
      zdd_set_next(m, i - 1, i);
      zdd_set_next(m, x, topbot);
      i = topbot + 1;
    }
    for (int i = x; i < upper; i++) {
      if (!kddZddSymmCheck(m, i, i + 1)) break;
      int topbot = zdd_bottom(m, i + 1);
      zdd_set_next(m, topbot, zdd_next(m, i));
      zdd_set_next(m, i, i + 1);
      i = topbot - 1;
    }
  }
  auto size = [&] { return zdd_group_size(m, m->permZ[xindex]); };
  auto pass = [&](bool down, KddMove** moves) {
    return down ? zdd_symm_down(m, zdd_bottom(m, m->permZ[xindex]), upper, moves)
                : zdd_symm_up(m, zdd_top(m, m->permZ[xindex]), lower, moves);
  };
  int initial = zdd_size(m);
  KddMove* lists[3] = {nullptr, nullptr, nullptr};
  int last = 0;
  bool ok;
  bool down = x == lower || (x != upper && x - lower > upper - x);
  if (x == lower || x == upper) {
    int before = size();
    ok = pass(down, &lists[0]);
    if (ok && size() != before) {
      initial = zdd_size(m);
      ok = pass(!down, &lists[1]);
      last = 1;
    }
  } else {
    ok = pass(down, &lists[0]);
    int before = size();
    if (ok) ok = pass(!down, &lists[1]);
    last = 1;
    if (ok && size() != before) {
      initial = zdd_size(m);
      ok = pass(down, &lists[2]);
      last = 2;
    }
  }
  if (ok) ok = zdd_sifting_backward(m, initial, lists[last], zdd_group_undo) != 0;
  for (KddMove* l : lists) kddFreeMoves(m, l);
  return ok ? 1 : 0;
}

// Levels of [lower, upper] in groups of more than one level.
static int zdd_symm_summary(KddManager* m, int lower, int upper) {
  int total = 0;
  for (int i = lower; i <= upper; i++) {
    if (zdd_alone(m, i)) continue;
    int x = i, gbot = i;
    do {
      total++;
      gbot = x;
      x = zdd_next(m, x);
    } while (x != i);
    i = gbot;
  }
  return total;
}

int kddZddSymmSifting(KddManager* m, int lower, int upper) {
  std::vector<int> order;
  if (!zdd_order(m, &order)) return 0;
  for (int i = lower; i <= upper; i++) zdd_set_next(m, i, i);
  for (int xindex : order) {
    if (zddTotalNumberSwapping >= m->siftMaxSwap) break;
    int x = m->permZ[xindex];
    if (x < lower || x > upper || !zdd_alone(m, x)) continue;
    if (!zdd_symm_sifting_aux(m, xindex, lower, upper, true)) return 0;
  }
  return 1 + zdd_symm_summary(m, lower, upper);
}

int kddZddSymmSiftingConv(KddManager* m, int lower, int upper) {
  unsigned start = m->keysZ;
  int r = kddZddSymmSifting(m, lower, upper);
  if (r == 0) return 0;
  std::vector<int> order;
  if (!zdd_order(m, &order)) return 0;
  std::vector<unsigned> key(static_cast<size_t>(m->sizeZ), 0);
  while (m->keysZ < start) {
    start = m->keysZ;
    // One representative per group: the variable at its bottom level.
    std::vector<int> reps;
    for (int x = lower; x <= upper; x++) {
      x = zdd_bottom(m, x);
      int i = m->invpermZ[x];
      key[i] = m->subtablesZ[x].keys;
      reps.push_back(i);
    }
    std::stable_sort(reps.begin(), reps.end(), [&](int a, int b) { return key[a] > key[b]; });
    if (reps.size() > order.size()) reps.resize(order.size());
    for (int xindex : reps) {
      if (zddTotalNumberSwapping >= m->siftMaxSwap) break;
      int x = m->permZ[xindex];
      if (x < lower || x > upper || x < zdd_next(m, x)) continue;
      if (!zdd_symm_sifting_aux(m, xindex, lower, upper, false)) return 0;
    }
  }
  return 1 + zdd_symm_summary(m, lower, upper);
}

// ---------------------------------------------------------------------------
// Linear sifting. The transformation of levels x and y = x + 1 replaces
// the variable at x by its exclusive or with the one at y (a set holding
// the variable at y changes its membership of the variable at x); applied
// twice it is the identity. Like the BDD form, it changes what variables
// mean.

static int zddTotalNumberLinearTr = 0;

constexpr unsigned kZddSwapMove = 0;
constexpr unsigned kZddLinearMove = 1;
constexpr unsigned kZddInverseMove = 2;

// (index, T, E) in a level's unsorted chains, skipping nodes labelled
// otherwise (the marked ones); made with count 1 when absent.
static KddNode* zdd_find_or_make_exact(KddManager* m, KddSubtable* sub, int index, KddNode* T, KddNode* E,
                                       unsigned* keys) {
  unsigned pos = kdd_hash(T, E, sub->shift);
  for (KddNode* n = sub->buckets[pos]; n != nullptr; n = n->next) {
    if (n->thenChild == T && n->elseChild == E && static_cast<int>(kddIndex(n)) == index) {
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

int kddZddLinearInPlace(KddManager* m, int x, int y) {
  int xindex = m->invpermZ[x], yindex = m->invpermZ[y];
  KddSubtable* xs = &m->subtablesZ[x];
  KddSubtable* ys = &m->subtablesZ[y];
  KddNode* empty = m->falseLeaf;
  // Two new nodes per node of x and one per node of y at most: reserved
  // first, so that a shortage leaves both levels whole.
  if (!kddReserveRecords(m, 2 * xs->keys + ys->keys)) {
    std::fprintf(m->err, "Error: kddZddSwapInPlace out of memory\n");
    return 0;
  }
  zddTotalNumberLinearTr++;
  auto idx = [](KddNode* n) { return kddIsConstant(n) ? -1 : static_cast<int>(kddIndex(n)); };
  unsigned oldx = xs->keys, oldy = ys->keys, newx = 0, newy = oldy;
  // The nodes of x in two chains: the special ones move to y.
  KddNode* normal = nullptr;
  KddNode* special = nullptr;
  for (unsigned j = 0; j < xs->slots; j++) {
    KddNode* f = xs->buckets[j];
    xs->buckets[j] = nullptr;
    while (f != nullptr) {
      KddNode* next = f->next;
      KddNode* f1 = f->thenChild;
      KddNode* f0 = f->elseChild;
      kddSatDec(f1);
      kddSatDec(f0);
      if (idx(f1) == yindex && f1->elseChild == empty && idx(f0) != yindex) {
        f->next = special;
        special = f;
      } else {
        f->next = normal;
        normal = f;
      }
      f = next;
    }
  }
  // Nodes of y still referenced from above x (or from outside) are marked
  // by the label of x; they move to x at the end.
  for (unsigned j = 0; j < ys->slots; j++)
    for (KddNode* f = ys->buckets[j]; f != nullptr; f = f->next)
      if (f->ref != 0) f->index = static_cast<uint32_t>(xindex);
  for (KddNode* f = special; f != nullptr;) {
    KddNode* next = f->next;
    KddNode* f11 = f->thenChild->thenChild;
    f->thenChild = f11;
    kddSatInc(f11);
    kddSatInc(f->elseChild);
    f->index = static_cast<uint32_t>(yindex);
    unsigned pos = kdd_hash(f11, f->elseChild, ys->shift);
    f->next = ys->buckets[pos];
    ys->buckets[pos] = f;
    newy++;
    f = next;
  }
  for (KddNode* f = normal; f != nullptr;) {
    KddNode* next = f->next;
    KddNode* f1 = f->thenChild;
    KddNode* f0 = f->elseChild;
    KddNode *f11, *f10, *f01, *f00;
    if (idx(f1) == yindex || idx(f1) == xindex) {
      f11 = f1->thenChild;
      f10 = f1->elseChild;
    } else {
      f11 = empty;
      f10 = f1;
    }
    if (idx(f0) == yindex || idx(f0) == xindex) {
      f01 = f0->thenChild;
      f00 = f0->elseChild;
    } else {
      f01 = empty;
      f00 = f0;
    }
    KddNode* t;
    if (f01 == empty) {
      t = f10;
      kddSatInc(t);
    } else {
      t = zdd_find_or_make_exact(m, ys, yindex, f01, f10, &newy);
    }
    KddNode* e;
    if (f11 == empty) {
      e = f00;
      kddSatInc(e);
    } else {
      e = zdd_find_or_make_exact(m, ys, yindex, f11, f00, &newy);
    }
    f->thenChild = t;
    f->elseChild = e;
    unsigned pos = kdd_hash(t, e, xs->shift);
    f->next = xs->buckets[pos];
    xs->buckets[pos] = f;
    newx++;
    f = next;
  }
  // Free what level y no longer needs and move the marked nodes up.
  KddNode* marked = nullptr;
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
      } else if (idx(f) == xindex) {
        *previousP = next;
        f->next = marked;
        marked = f;
        newy--;
      } else {
        previousP = &f->next;
      }
      f = next;
    }
  }
  for (KddNode* f = marked; f != nullptr;) {
    KddNode* next = f->next;
    KddNode* f1 = f->thenChild;
    kddSatDec(f1);
    KddNode* t = zdd_find_or_make_exact(m, ys, yindex, f1, empty, &newy);
    f->thenChild = t;
    unsigned pos = kdd_hash(t, f->elseChild, xs->shift);
    f->next = xs->buckets[pos];
    xs->buckets[pos] = f;
    newx++;
    f = next;
  }
  xs->keys = newx;
  ys->keys = newy;
  m->keysZ += newx + newy - oldx - oldy;
  if (m->univ != nullptr) m->univ[y] = m->univ[x]->thenChild;
  return zdd_size(m);
}

static int zdd_linear_undo(KddManager* m, const KddMove* mv) {
  int x = static_cast<int>(mv->x), y = static_cast<int>(mv->y);
  if (mv->flags == kZddLinearMove && kddZddLinearInPlace(m, x, y) == 0) return 0;
  int size = kddZddSwapInPlace(m, x, y);
  if (size == 0) return 0;
  if (mv->flags == kZddInverseMove) size = kddZddLinearInPlace(m, x, y);
  return size;
}

// One step of linear sifting between levels x and y = x + 1: the swap, then
// the transformation, kept when the size does not grow.
static bool zdd_linear_step(KddManager* m, int x, int y, bool down, int* size, KddMove** moves) {
  int swapped = kddZddSwapInPlace(m, x, y);
  if (swapped == 0) return false;
  int newsize = kddZddLinearInPlace(m, x, y);
  if (newsize == 0) return false;
  unsigned kind = kZddSwapMove;
  if (newsize > swapped) {
    newsize = kddZddLinearInPlace(m, x, y);
    if (newsize == 0) return false;
    if (down && newsize != swapped)
      std::fprintf(m->err, "Change in size after identity transformation! From %d to %d\n", swapped, newsize);
    newsize = swapped;
  } else {
    kind = kZddLinearMove;
  }
  KddMove* mv = kddNewMove(m, static_cast<unsigned>(x), static_cast<unsigned>(y), kind, newsize, *moves);
  if (mv == nullptr) return false;
  *moves = mv;
  *size = newsize;
  return true;
}

static bool zdd_linear_up(KddManager* m, int y, int xLow, KddMove** moves) {
  int limit = zdd_size(m);
  for (int x = y - 1; x >= xLow; y = x, x = y - 1) {
    int size;
    if (!zdd_linear_step(m, x, y, false, &size, moves)) return false;
    if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) break;
    if (size < limit) limit = size;
  }
  return true;
}

static bool zdd_linear_down(KddManager* m, int x, int xHigh, KddMove** moves) {
  int limit = zdd_size(m);
  for (int y = x + 1; y <= xHigh; x = y, y = x + 1) {
    int size;
    if (!zdd_linear_step(m, x, y, true, &size, moves)) return false;
    if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) break;
    if (size < limit) limit = size;
  }
  return true;
}

// Undoes every move of the list, newest first, recording each undo with
// the inverse kind (a swap stays a swap) on *inverse.
static bool zdd_linear_undo_all(KddManager* m, KddMove* moves, KddMove** inverse) {
  for (KddMove* mv = moves; mv != nullptr; mv = mv->next) {
    unsigned kind = mv->flags == kZddLinearMove    ? kZddInverseMove
                    : mv->flags == kZddInverseMove ? kZddLinearMove
                                                   : kZddSwapMove;
    int size = zdd_linear_undo(m, mv);
    if (size == 0) return false;
    KddMove* inv = kddNewMove(m, mv->x, mv->y, kind, size, *inverse);
    if (inv == nullptr) return false;
    *inverse = inv;
  }
  return true;
}

static int zdd_linear_aux(KddManager* m, int x, int lower, int upper) {
  int initial = zdd_size(m);
  KddMove* first = nullptr;
  KddMove* second = nullptr;
  bool ok;
  if (x == lower) {
    ok = zdd_linear_down(m, x, upper, &second);
  } else if (x == upper) {
    ok = zdd_linear_up(m, x, lower, &second);
  } else if (x - lower > upper - x) {
    ok = zdd_linear_down(m, x, upper, &first) && zdd_linear_undo_all(m, first, &second) &&
         zdd_linear_up(m, x, lower, &second);
  } else {
    ok = zdd_linear_up(m, x, lower, &first) && zdd_linear_undo_all(m, first, &second) &&
         zdd_linear_down(m, x, upper, &second);
  }
  if (ok) ok = kddMovesBackward(m, initial, second, zdd_linear_undo) != 0;
  kddFreeMoves(m, first);
  kddFreeMoves(m, second);
  return ok ? 1 : 0;
}

int kddZddLinearSifting(KddManager* m, int lower, int upper) {
  std::vector<int> order;
  if (!zdd_order(m, &order)) return 0;
  for (int xindex : order) {
    if (zddTotalNumberSwapping >= m->siftMaxSwap) break;
    int x = m->permZ[xindex];
    if (x < lower || x > upper || lower == upper) continue;
    if (!zdd_linear_aux(m, x, lower, upper)) return 0;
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

// ---------------------------------------------------------------------------
// The tree walk.

static int zdd_reorder_range(KddManager* m, int lower, int upper, int method) {
  switch (method) {
    case 2:
    case 3:
      return kddZddSwapping(m, lower, upper, method);
    case 4:
      return kddZddSifting(m, lower, upper);
    case 5:
    case 19:
      for (;;) {
        unsigned start = m->keysZ;
        int r = method == 5 ? kddZddSifting(m, lower, upper) : kddZddLinearSifting(m, lower, upper);
        if (r == 0 || m->keysZ >= start) return r;
      }
    case 6:
      return kddZddSymmSifting(m, lower, upper);
    case 7:
      return kddZddSymmSiftingConv(m, lower, upper);
    case 14:
      return zdd_group_sifting(m, lower, upper);
    case 18:
      return kddZddLinearSifting(m, lower, upper);
    default:
      // Window, annealing, genetic, exact and lazy methods have no ZDD form.
      return 0;
  }
}

// Reorders the levels of one group with the method (a fixed group stays as
// it is); then, unless it is the root, its levels become one block for the
// group sifting of its parent.
static int zddReorderChildren(KddManager* m, MtrGroupNode* node, int method) {
  int n = m->sizeZ;
  if (node->low >= static_cast<unsigned>(n)) return 1;
  int lower = m->permZ[node->index];
  int upper = lower + static_cast<int>(node->size) - 1;
  if (upper >= n) {
    upper = n - 1;
    // Stop before the first child that reaches past the last level, so
    // that no child group is split.
    for (MtrGroupNode* c = node->child; c != nullptr; c = c->younger)
      if (c->low + c->size > static_cast<unsigned>(n)) {
        upper = static_cast<int>(c->low) - 1;
        break;
      }
  }
  if (upper < lower) return 1;
  int result = 1;
  if (node->flags != MTR_FIXED) result = zdd_reorder_range(m, lower, upper, method);
  if (result == 0) return 0;
  if (node != m->zddTree) {
    for (int i = lower; i < upper; i++) zdd_set_next(m, i, i + 1);
    zdd_set_next(m, upper, lower);
  }
  unsigned oldIndex = node->index;
  unsigned newIndex = static_cast<unsigned>(m->invpermZ[lower]);
  node->index = newIndex;
  for (MtrGroupNode* a = node->parent; a != nullptr && a->index == oldIndex; a = a->parent) a->index = newIndex;
  return 1;
}

// Children first; an inner group then moves its children's blocks by group
// sifting, a leaf group of more than one level is reordered by the method.
static int zddTreeSiftingAux(KddManager* m, MtrGroupNode* node, int method) {
  for (; node != nullptr; node = node->younger) {
    if (node->child != nullptr) {
      if (!zddTreeSiftingAux(m, node->child, method)) return 0;
      if (!zddReorderChildren(m, node, 14)) return 0;
    } else if (node->size > 1) {
      if (!zddReorderChildren(m, node, method)) return 0;
    }
  }
  return 1;
}

int kddZddTreeSifting(KddManager* m, int method) {
  for (int i = 0; i < m->sizeZ; i++) zdd_set_next(m, i, i);
  if (m->zddTree != nullptr) return zddTreeSiftingAux(m, m->zddTree, method);
  // No tree: the whole order is one group (no temporary tree needed).
  if (m->sizeZ < 2) return 1;
  return zdd_reorder_range(m, 0, m->sizeZ - 1, method);
}

// Halves the bucket arrays of ZDD levels that hold few nodes for their size.
static void zdd_shrink_subtables(KddManager* m) {
  for (int i = 0; i < m->sizeZ; i++) {
    KddSubtable* sub = &m->subtablesZ[i];
    if (sub->slots < 8 * sub->keys || sub->slots <= m->initSlots) continue;
    unsigned slots = sub->slots >> 1;
    auto buckets = static_cast<KddNode**>(kddMMallocRecoverable(sizeof(KddNode*) * slots));
    if (buckets == nullptr) return;
    for (unsigned j = 0; j < slots; j++) buckets[j] = nullptr;
    int shift = sub->shift + 1;
    for (unsigned j = 0; j < sub->slots; j++) {
      for (KddNode* f = sub->buckets[j]; f != nullptr;) {
        KddNode* next = f->next;
        unsigned pos = kdd_hash(f->thenChild, f->elseChild, shift);
        f->next = buckets[pos];
        buckets[pos] = f;
        f = next;
      }
    }
    kddMMfree(sub->buckets);
    sub->buckets = buckets;
    sub->shift = shift;
    m->memoryInUse -= sizeof(KddNode*) * slots;
    m->slots -= slots;
    sub->slots = slots;
    sub->maxKeys = 4 * slots;
    m->minDead = static_cast<unsigned>(m->gcFrac * m->slots);
    unsigned hard = m->maxCacheHard < 4 * m->slots ? m->maxCacheHard : 4 * m->slots;
    m->cacheSlack = static_cast<int>(hard) - 2 * static_cast<int>(m->cacheSlots);
  }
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
  if (m->reclaimed <= 0.5 * m->allocated) zdd_shrink_subtables(m);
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
