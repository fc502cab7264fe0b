// Linear sifting (Meinel, Somenzi and Theobald 2000): sifting that after
// every swap also tries replacing the upper variable by its equivalence with
// the lower one, and keeps that transformation when the diagram shrinks.
// Kept transformations change what the variables stand for; the manager
// records them in a bit matrix over the variables.
#include "kdd/kddInt.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Moves variables through the levels one at a time, looking for positions and transformations that
// shrink the diagram. kddLinearAndSifting prepares the matrix and hands variables to
// dd_linear_aux, which walks towards one end of the range, undoes that walk, then walks towards
// the other end. Both walks repeat one step that pushes its move onto a list, newest first, so the
// list can drive the undoing. A size of 0 or KDD_MOVE_OUT_OF_MEM signals failure.
static inline int kdd_size(KddManager* m) { return static_cast<int>(m->keys - static_cast<unsigned>(m->isolated)); }
static inline int kdd_iso(KddManager* m, int index) { return m->vars[index]->ref == 1 ? 1 : 0; }
// Rounds up to whole 64-bit words: 64 variables need 1 word, 65 need 2.
static inline int kdd_row_words(int n) { return (n - 1) / 64 + 1; }

int kddInitLinear(KddManager* m) {
  int n = m->size;
  int w = kdd_row_words(n);
  size_t words = static_cast<size_t>(n) * static_cast<size_t>(w);
  // The extra byte keeps the request non-zero when there are no variables.
  uint64_t* lin = static_cast<uint64_t*>(kddMMalloc(words * sizeof(uint64_t) + 1));
  if (lin == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  std::memset(lin, 0, words * sizeof(uint64_t));
  // Identity matrix: each variable starts as itself. With 100 variables a row has 2 words, so row
  // 70 sets bit 6 of word 141.
  for (int r = 0; r < n; r++) lin[static_cast<size_t>(r) * w + r / 64] = uint64_t(1) << (r % 64);
  m->linear = lin;
  m->linearSize = n;
  m->memoryInUse += words * sizeof(uint64_t);
  return 1;
}

int kddResizeLinear(KddManager* m) {
  int n = m->size, old = m->linearSize;
  int w = kdd_row_words(n), ow = kdd_row_words(old);
  size_t words = static_cast<size_t>(n) * static_cast<size_t>(w);
  uint64_t* lin = static_cast<uint64_t*>(kddMMalloc(words * sizeof(uint64_t) + 1));
  if (lin == nullptr) {
    kddMMfree(m->linear);
    m->linear = nullptr;
    m->memoryInUse -= static_cast<size_t>(old) * ow * sizeof(uint64_t);
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  std::memset(lin, 0, words * sizeof(uint64_t));
  // The row stride may change, hence the copy word by word: growing from 64 to 65 variables moves
  // row 1 from word 1 to word 2.
  for (int r = 0; r < old && r < n; r++)
    for (int k = 0; k < ow && k < w; k++) lin[static_cast<size_t>(r) * w + k] = m->linear[static_cast<size_t>(r) * ow + k];
  for (int r = old; r < n; r++) lin[static_cast<size_t>(r) * w + r / 64] = uint64_t(1) << (r % 64);
  kddMMfree(m->linear);
  m->memoryInUse += words * sizeof(uint64_t);
  m->memoryInUse -= static_cast<size_t>(old) * ow * sizeof(uint64_t);
  m->linear = lin;
  m->linearSize = n;
  return 1;
}

// A missing matrix or an index out of range also reads as 0.
int Kdd_ReadLinear(KddManager* m, int x, int y) {
  if (m->linear == nullptr || x < 0 || y < 0 || x >= m->linearSize || y >= m->linearSize) return 0;
  int w = kdd_row_words(m->linearSize);
  return static_cast<int>((m->linear[static_cast<size_t>(x) * w + y / 64] >> (y % 64)) & 1);
}

int Kdd_PrintLinear(KddManager* m) {
  if (m->linear == nullptr) return 1;
  int n = m->linearSize, w = kdd_row_words(n);
  for (int r = 0; r < n; r++) {
    for (int k = 0; k < w; k++) {
      uint64_t word = m->linear[static_cast<size_t>(r) * w + k];
      for (int b = 0; b < 64; b++)
        if (std::fprintf(m->out, "%ld", static_cast<long>((word >> b) & 1)) == EOF) return 0;
    }
    if (std::fprintf(m->out, "\n") == EOF) return 0;
  }
  return 1;
}

void kddUpdateInteractionMatrix(KddManager* m, int xindex, int yindex) {
  for (int i = 0; i < m->size; i++)
    if (i != xindex && i != yindex && kddTestInteract(m, i, yindex)) kddSetInteract(m, i, xindex);
}

// Transforms the variable at level x in place. The change is its own inverse, since (x == y) == y
// is x, so a second call cancels it. Returns the resulting size; variables that do not interact
// are left alone.
int kddLinearInPlace(KddManager* m, int x, int y) {
  int xindex = m->invperm[x], yindex = m->invperm[y];
  if (!kddTestInteract(m, xindex, yindex)) return kdd_size(m);
  KddSubtable* xs = &m->subtables[x];
  KddSubtable* ys = &m->subtables[y];
  KddNode* sentinel = &m->sentinel;
  // Take every record up front so that level x is never left half rebuilt.
  if (!kddReserveRecords(m, 2 * xs->keys)) {
    std::fprintf(m->err, "Error: kddLinearInPlace out of memory\n");
    return 0;
  }
  int isoX = kdd_iso(m, xindex), isoY = kdd_iso(m, yindex);
  unsigned oldykeys = ys->keys, newykeys = oldykeys;
  KddNode* list = nullptr;
  KddNode** tail = &list;
  // New children mean new hash positions, so level x is emptied before any node is reinserted.
  for (unsigned j = 0; j < xs->slots; j++) {
    for (KddNode* f = xs->buckets[j]; f != sentinel;) {
      KddNode* next = f->next;
      *tail = f;
      tail = &f->next;
      f = next;
    }
    xs->buckets[j] = sentinel;
  }
  *tail = nullptr;
  // The upper variable becomes x == y: its then side takes (f11, f00), its
  // else side (f01, f10), both over y.
  while (list != nullptr) {
    KddNode* f = list;
    list = f->next;
    KddCofactors c = kddCofactorsWith(f, yindex);
    kddSatDec(f->thenChild);
    KddNode* newf1;
    // A y node with equal children would be redundant. f11 is reached through regular then edges,
    // so this side needs no complement handling.
    if (c.f11 == c.f00) {
      newf1 = c.f11;
      kddSatInc(newf1);
    } else {
      newf1 = kddLevelFindOrMake(m, ys, yindex, c.f11, c.f00, &newykeys);
    }
    kddSatDec(Kdd_Regular(f->elseChild));
    KddNode* newf0;
    if (c.f01 == c.f10) {
      newf0 = c.f01;
      kddSatInc(Kdd_Regular(newf0));
    } else {
      bool neg = Kdd_IsComplement(c.f01);
      // Then edges must stay regular, so the complement moves to the edge above. For f = x, (f01,
      // f10) is (0, 1); it is looked up as (1, 0), the node newf1 already uses, and complemented.
      if (neg) {
        c.f01 = Kdd_Not(c.f01);
        c.f10 = Kdd_Not(c.f10);
      }
      newf0 = kddLevelFindOrMake(m, ys, yindex, c.f01, c.f10, &newykeys);
      if (neg) newf0 = Kdd_Not(newf0);
    }
    // Reusing the record keeps pointers to f valid. Its children cannot become equal: that needs
    // f11 == f01 and f00 == f10, which would have made f redundant before. Hence xs->keys stays
    // unchanged.
    f->thenChild = newf1;
    f->elseChild = newf0;
    kddLevelInsert(xs, f);
  }
  newykeys -= kddLevelFreeDead(m, ys);
  m->isolated += kdd_iso(m, xindex) + kdd_iso(m, yindex) - isoX - isoY;
  ys->keys = newykeys;
  m->keys += newykeys - oldykeys;
  // Rows add modulo 2: 01 and 10 give 11, and a repeated call restores 01.
  int w = kdd_row_words(m->linearSize);
  if (m->linear != nullptr && xindex < m->linearSize && yindex < m->linearSize)
    for (int k = 0; k < w; k++)
      m->linear[static_cast<size_t>(xindex) * w + k] ^= m->linear[static_cast<size_t>(yindex) * w + k];
  return kdd_size(m);
}

// One step of a walk: swap, then try the transformation. `flags` says
// whether it was kept.
static bool dd_linear_step(KddManager* m, int x, int y, KddMove** moves, int* size) {
  int xindex = m->invperm[x], yindex = m->invperm[y];
  *size = kddSwapInPlace(m, x, y);
  if (*size == 0) return false;
  int newsize = kddLinearInPlace(m, x, y);
  if (newsize == 0) return false;
  KddMove* mv = kddNewMove(m, static_cast<unsigned>(x), static_cast<unsigned>(y), 0, 0, *moves);
  if (mv == nullptr) return false;
  *moves = mv;
  // After the swap level x holds yindex, level y xindex.
  if (newsize >= *size) {
    // No gain, so a second application cancels the first and leaves just the swap.
    int back = kddLinearInPlace(m, x, y);
    if (back == 0) return false;
    if (back != *size) std::fprintf(m->out, "Change in size after identity transformation! From %d to %d\n", *size, back);
  } else if (kddTestInteract(m, xindex, yindex)) {
    mv->flags = 1;
    *size = newsize;
    // yindex is now the transformed variable, and functions that used it depend on xindex too, so
    // xindex inherits its partners.
    kddUpdateInteractionMatrix(m, xindex, yindex);
  }
  mv->size = *size;
  return true;
}

// On failure this frees the whole list, including moves passed in, so the caller must not free
// them again.
static KddMove* dd_linear_up(KddManager* m, int y, int xLow, KddMove* moves) {
  int yindex = m->invperm[y];
  int limit = kdd_size(m), L = limit;
  // L estimates the smallest size reachable further up, assuming interacting levels and the
  // variable's own lose their nodes. With size 20, own level 4 and one interacting level of 3, L
  // is 13.
  for (int z = xLow + 1; z < y; z++) {
    int zi = m->invperm[z];
    if (kddTestInteract(m, zi, yindex)) L -= static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zi);
  }
  L -= static_cast<int>(m->subtables[y].keys) - kdd_iso(m, yindex);
  int x = y - 1;
  while (x >= xLow && L <= limit) {
    if (ddTotalNumberSwapping >= m->siftMaxSwap) break;
    int xindex = m->invperm[x];
    int size;
    if (!dd_linear_step(m, x, y, &moves, &size)) {
      kddFreeMoves(m, moves);
      return KDD_MOVE_OUT_OF_MEM;
    }
    if (kddTestInteract(m, xindex, yindex)) L += static_cast<int>(m->subtables[y].keys) - kdd_iso(m, xindex);
    // With a best size of 100 and maxGrowth 1.2, the walk stops above 120. The overshooting move
    // is already listed and can be undone.
    if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) break;
    if (size < limit) limit = size;
    y = x;
    x = y - 1;
  }
  return moves;
}

static KddMove* dd_linear_down(KddManager* m, int x, int xHigh, KddMove* moves) {
  int xindex = m->invperm[x];
  int size = kdd_size(m), limit = size, R = 0;
  // R bounds the nodes that interacting levels below could lose. With size 30 and limit 25, the
  // walk continues while R exceeds 5.
  for (int z = xHigh; z > x; z--) {
    int zi = m->invperm[z];
    if (kddTestInteract(m, zi, xindex)) R += static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zi);
  }
  int y = x + 1;
  while (y <= xHigh && size - R < limit) {
    if (ddTotalNumberSwapping >= m->siftMaxSwap) break;
    int yindex = m->invperm[y];
    // Must precede the step, while level y still holds yindex.
    if (kddTestInteract(m, xindex, yindex)) R -= static_cast<int>(m->subtables[y].keys) - kdd_iso(m, yindex);
    if (!dd_linear_step(m, x, y, &moves, &size)) {
      kddFreeMoves(m, moves);
      return KDD_MOVE_OUT_OF_MEM;
    }
    if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) break;
    if (size < limit) limit = size;
    x = y;
    y = x + 1;
  }
  return moves;
}

// Reverses a move, last action first: flag 1 means swap then transformation, flag 2 transformation
// then swap.
static int dd_undo_one(KddManager* m, const KddMove* mv) {
  int x = static_cast<int>(mv->x), y = static_cast<int>(mv->y);
  int r = 1;
  if (mv->flags == 1) r = kddLinearInPlace(m, x, y);
  if (r != 0) r = kddSwapInPlace(m, x, y);
  if (r != 0 && mv->flags == 2) r = kddLinearInPlace(m, x, y);
  return r;
}

// Undoes a walk and records the undoing as a list that can itself be undone. The input list stays
// with the caller.
static KddMove* dd_undo_moves(KddManager* m, KddMove* moves) {
  KddMove* inverse = nullptr;
  for (KddMove* mv = moves; mv != nullptr; mv = mv->next) {
    int r = dd_undo_one(m, mv);
    unsigned kind = mv->flags == 1 ? 2u : mv->flags == 2 ? 1u : 0u;
    KddMove* inv = r == 0 ? nullptr : kddNewMove(m, mv->x, mv->y, kind, r, inverse);
    if (inv == nullptr) {
      kddFreeMoves(m, inverse);
      return KDD_MOVE_OUT_OF_MEM;
    }
    inverse = inv;
  }
  return inverse;
}

static int dd_linear_aux(KddManager* m, int x, int lower, int upper) {
  kddNarrowToBound(m, x, x, &lower, &upper);
  if (lower == upper) return 1;
  int initial = kdd_size(m);
  KddMove* moves = nullptr;
  auto fail = [&] {
    if (moves != KDD_MOVE_OUT_OF_MEM) kddFreeMoves(m, moves);
    return 0;
  };
  if (x == lower) {
    moves = dd_linear_down(m, x, upper, nullptr);
  } else if (x == upper) {
    moves = dd_linear_up(m, x, lower, nullptr);
  } else {
    // The first side is walked and then undone, so the shorter one goes first: in levels 0 to 10,
    // x = 7 goes down because 7 > 3.
    bool downFirst = x - lower > upper - x;
    KddMove* first = downFirst ? dd_linear_down(m, x, upper, nullptr) : dd_linear_up(m, x, lower, nullptr);
    if (first == KDD_MOVE_OUT_OF_MEM) return 0;
    KddMove* inverse = dd_undo_moves(m, first);
    kddFreeMoves(m, first);
    if (inverse == KDD_MOVE_OUT_OF_MEM) return 0;
    // The variable is back at level x; chaining onto inverse joins both sides into one path.
    moves = downFirst ? dd_linear_up(m, x, lower, inverse) : dd_linear_down(m, x, upper, inverse);
  }
  if (moves == KDD_MOVE_OUT_OF_MEM) return 0;
  if (!kddMovesBackward(m, initial, moves, dd_undo_one)) return fail();
  kddFreeMoves(m, moves);
  return 1;
}

// The matrix persists between calls, so transformations accumulate. Exhausting the swap budget
// still returns 1.
int kddLinearAndSifting(KddManager* m, int lower, int upper) {
  if (m->linear == nullptr) {
    if (!kddInitLinear(m)) return 0;
  } else if (m->linearSize != m->size) {
    if (!kddResizeLinear(m)) return 0;
  }
  int n = m->size;
  std::vector<int> order;
  if (!kddSiftingOrder(m, m->subtables, m->perm, n, &order)) return 0;
  int limit = std::min(m->siftMaxVar, n);
  for (int i = 0; i < limit; i++) {
    // Linear sifting honours the swap budget and bound variables like
    // every other sifting method.
    if (ddTotalNumberSwapping >= m->siftMaxSwap) break;
    // Earlier rounds may have moved this variable, so its level is looked up afresh.
    int x = m->perm[order[i]];
    if (x < lower || x > upper || m->subtables[x].bindVar == 1) continue;
    if (!dd_linear_aux(m, x, lower, upper)) return 0;
  }
  return 1;
}
