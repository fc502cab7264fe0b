// Sifting (Rudell 1993): each variable in turn walks the levels of its range
// by adjacent swaps and stays where the diagram was smallest; and random
// swapping, which exchanges random pairs of levels and keeps what helps.
#include "kdd/kddInt.h"

#include <algorithm>
#include <vector>

static inline int kdd_size(KddManager* m) { return static_cast<int>(m->keys - static_cast<unsigned>(m->isolated)); }
static inline int kdd_iso(KddManager* m, int index) { return m->vars[index]->ref == 1 ? 1 : 0; }

// Marker for a search that ran out of memory (the swaps made stay).
static KddMove kddOutOfMemMove;
KddMove* const KDD_MOVE_OUT_OF_MEM = &kddOutOfMemMove;

static KddMove* dd_sifting_up(KddManager* m, int y, int xLow) {
  KddMove* moves = nullptr;
  int yindex = m->invperm[y];
  int limit = kdd_size(m);
  int L = limit;
  for (int z = xLow + 1; z < y; z++) {
    int zindex = m->invperm[z];
    if (kddTestInteract(m, zindex, yindex)) L -= static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zindex);
  }
  L -= static_cast<int>(m->subtables[y].keys) - kdd_iso(m, yindex);
  int x = y - 1;
  while (x >= xLow && L <= limit) {
    int xindex = m->invperm[x];
    int size = kddSwapInPlace(m, x, y);
    if (size == 0) {
      kddFreeMoves(m, moves);
      return KDD_MOVE_OUT_OF_MEM;
    }
    if (kddTestInteract(m, xindex, yindex)) L += static_cast<int>(m->subtables[y].keys) - kdd_iso(m, xindex);
    KddMove* mv = kddNewMove(m, static_cast<unsigned>(x), static_cast<unsigned>(y), 0, size, moves);
    if (mv == nullptr) {
      kddFreeMoves(m, moves);
      return KDD_MOVE_OUT_OF_MEM;
    }
    moves = mv;
    if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) break;
    if (size < limit) limit = size;
    y = x;
    x = y - 1;
  }
  return moves;
}

static KddMove* dd_sifting_down(KddManager* m, int x, int xHigh) {
  KddMove* moves = nullptr;
  int xindex = m->invperm[x];
  int size = kdd_size(m), limit = size;
  int R = 0;
  for (int z = xHigh; z > x; z--) {
    int zindex = m->invperm[z];
    if (kddTestInteract(m, zindex, xindex)) R += static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zindex);
  }
  int y = x + 1;
  while (y <= xHigh && size - R < limit) {
    int yindex = m->invperm[y];
    if (kddTestInteract(m, xindex, yindex)) R -= static_cast<int>(m->subtables[y].keys) - kdd_iso(m, yindex);
    size = kddSwapInPlace(m, x, y);
    if (size == 0) {
      kddFreeMoves(m, moves);
      return KDD_MOVE_OUT_OF_MEM;
    }
    KddMove* mv = kddNewMove(m, static_cast<unsigned>(x), static_cast<unsigned>(y), 0, size, moves);
    if (mv == nullptr) {
      kddFreeMoves(m, moves);
      return KDD_MOVE_OUT_OF_MEM;
    }
    moves = mv;
    if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) break;
    if (size < limit) limit = size;
    x = y;
    y = x + 1;
  }
  return moves;
}

// Both searches go onto one list in order, so that going back can return
// to the best position of either walk: a second search that stops early
// (bound or growth) must not leave the variable above its start size.
void kddNarrowToBound(KddManager* m, int top, int bottom, int* lower, int* upper) {
  for (int z = top - 1; z >= *lower; z--)
    if (m->subtables[z].bindVar == 1) {
      *lower = z + 1;
      break;
    }
  for (int z = bottom + 1; z <= *upper; z++)
    if (m->subtables[z].bindVar == 1) {
      *upper = z - 1;
      break;
    }
}

bool kddRangeHasBound(KddManager* m, int top, int bottom) {
  for (int z = top; z <= bottom; z++)
    if (m->subtables[z].bindVar == 1) return true;
  return false;
}

static int dd_sifting_aux(KddManager* m, int x, int lower, int upper) {
  // A bound variable keeps its level: nothing moves across it.
  kddNarrowToBound(m, x, x, &lower, &upper);
  if (lower == upper) return 1;
  int initial = kdd_size(m);
  KddMove* moves = nullptr;
  auto append = [&](KddMove* more) -> bool {
    if (more == KDD_MOVE_OUT_OF_MEM) return false;
    // `more` is newest first; put it in front of the older moves.
    if (more == nullptr) return true;
    KddMove* tail = more;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = moves;
    moves = more;
    return true;
  };
  bool ok = true;
  if (x == lower) {
    ok = append(dd_sifting_down(m, x, upper));
  } else if (x == upper) {
    ok = append(dd_sifting_up(m, x, lower));
  } else if (x - lower > upper - x) {
    ok = append(dd_sifting_down(m, x, upper));
    if (ok && moves != nullptr) x = static_cast<int>(moves->y);
    ok = ok && append(dd_sifting_up(m, x, lower));
  } else {
    ok = append(dd_sifting_up(m, x, lower));
    if (ok && moves != nullptr) x = static_cast<int>(moves->x);
    ok = ok && append(dd_sifting_down(m, x, upper));
  }
  if (ok) ok = kddSiftingBackward(m, initial, moves) != 0;
  kddFreeMoves(m, moves);
  return ok ? 1 : 0;
}

int kddSiftingVariable(KddManager* m, int x, int lower, int upper) { return dd_sifting_aux(m, x, lower, upper); }

int kddSifting(KddManager* m, int lower, int upper) {
  int n = m->size;
  std::vector<int> order;
  if (!kddSiftingOrder(m, m->subtables, m->perm, n, &order)) return 0;
  int limit = std::min(m->siftMaxVar, n);
  for (int i = 0; i < limit; i++) {
    if (ddTotalNumberSwapping >= m->siftMaxSwap) break;
    int x = m->perm[order[i]];
    if (x < lower || x > upper || m->subtables[x].bindVar == 1) continue;
    if (!dd_sifting_aux(m, x, lower, upper)) return 0;
  }
  return 1;
}

// Exchanges the variables at levels x < y by adjacent swaps, keeping those
// in between in their order; every swap is recorded.
static KddMove* dd_swap_any(KddManager* m, int x, int y) {
  KddMove* moves = nullptr;
  int xRef = x, yRef = y;
  int xNext = x + 1, yNext = y - 1;
  int limit = kdd_size(m);
  int size = limit;
  auto swap = [&](int a, int b) -> bool {
    size = kddSwapInPlace(m, a, b);
    if (size == 0) return false;
    KddMove* mv = kddNewMove(m, static_cast<unsigned>(a), static_cast<unsigned>(b), 0, size, moves);
    if (mv == nullptr) return false;
    moves = mv;
    return true;
  };
  for (;;) {
    if (xNext == yNext) {
      if (!swap(x, xNext) || !swap(yNext, y) || !swap(x, xNext)) goto fail;
      std::swap(x, y);
    } else if (x == yNext) {
      if (!swap(x, xNext)) goto fail;
      std::swap(x, y);
    } else {
      if (!swap(x, xNext) || !swap(yNext, y)) goto fail;
      x = xNext;
      y = yNext;
    }
    xNext = x + 1;
    yNext = y - 1;
    if (xNext > yRef) break;
    if (static_cast<double>(size) > m->maxGrowth * static_cast<double>(limit)) break;
    if (size < limit) limit = size;
  }
  if (yNext >= xRef) {
    if (!swap(yNext, y)) goto fail;
  }
  return moves;
fail:
  kddFreeMoves(m, moves);
  return KDD_MOVE_OUT_OF_MEM;
}

int kddSwapping(KddManager* m, int lower, int upper, int method) {
  int nvars = upper - lower + 1;
  if (nvars < 2) return 1;
  for (int i = 0; i < nvars; i++) {
    if (ddTotalNumberSwapping >= m->siftMaxSwap) break;
    int x, y;
    if (method == 3) {
      int pivot = lower;
      unsigned most = m->subtables[lower].keys;
      for (int z = lower + 1; z <= upper; z++) {
        if (m->subtables[z].keys > most) {
          most = m->subtables[z].keys;
          pivot = z;
        }
      }
      int modulo = upper - pivot;
      y = modulo == 0 ? pivot : pivot + 1 + static_cast<int>(static_cast<int32_t>(Kdd_Random()) % modulo);
      modulo = pivot - lower - 1;
      x = modulo < 1 ? lower : lower + static_cast<int>(static_cast<int32_t>(Kdd_Random()) % modulo);
    } else {
      x = lower + static_cast<int>(static_cast<int32_t>(Kdd_Random()) % nvars);
      do {
        y = lower + static_cast<int>(static_cast<int32_t>(Kdd_Random()) % nvars);
      } while (y == x);
    }
    if (x > y) std::swap(x, y);
    // Pivot draws can give the same level twice (pivot at the top with a
    // one-level range below): nothing to exchange then.
    if (x == y) continue;
    // Bound variables stay put under every method.
    if (kddRangeHasBound(m, x, y)) continue;
    int previous = kdd_size(m);
    KddMove* moves = dd_swap_any(m, x, y);
    if (moves == KDD_MOVE_OUT_OF_MEM) return 0;
    int ok = kddSiftingBackward(m, previous, moves);
    kddFreeMoves(m, moves);
    if (!ok) return 0;
  }
  return 1;
}
