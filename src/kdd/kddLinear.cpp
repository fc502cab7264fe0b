// Linear sifting (Meinel, Somenzi and Theobald 2000): sifting that after
// every swap also tries replacing the upper variable by its equivalence with
// the lower one, and keeps that transformation when the diagram shrinks.
// Kept transformations change what the variables stand for; the manager
// records them in a bit matrix over the variables.
#include "kdd/kddInt.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

static inline int kdd_size(KddManager* m) { return static_cast<int>(m->keys - static_cast<unsigned>(m->isolated)); }
static inline int kdd_iso(KddManager* m, int index) { return m->vars[index]->ref == 1 ? 1 : 0; }
static inline int kdd_row_words(int n) { return (n - 1) / 64 + 1; }

static inline unsigned kdd_hash(const void* f, const void* g, int shift) {
  return ((kddLo(f) * KDD_P1 + kddLo(g)) * KDD_P2) >> shift;
}

static inline KddNode** kdd_find_place(KddNode** previousP, KddNode* T, KddNode* E) {
  KddNode* looking = *previousP;
  uintptr_t t = reinterpret_cast<uintptr_t>(T), e = reinterpret_cast<uintptr_t>(E);
  while (t < reinterpret_cast<uintptr_t>(looking->thenChild)) {
    previousP = &looking->next;
    looking = *previousP;
  }
  while (t == reinterpret_cast<uintptr_t>(looking->thenChild) && e < reinterpret_cast<uintptr_t>(looking->elseChild)) {
    previousP = &looking->next;
    looking = *previousP;
  }
  return previousP;
}

static KddNode* kdd_find_or_make(KddManager* m, KddSubtable* sub, int index, KddNode* T, KddNode* E, unsigned* keys) {
  unsigned pos = kdd_hash(T, E, sub->shift);
  KddNode** previousP = kdd_find_place(&sub->buckets[pos], T, E);
  KddNode* looking = *previousP;
  if (looking->thenChild == T && looking->elseChild == E) {
    kddSatInc(looking);
    return looking;
  }
  KddNode* n = kddDynamicAllocNode(m);
  n->index = static_cast<uint32_t>(index);
  n->ref = 1;
  n->thenChild = T;
  n->elseChild = E;
  n->next = *previousP;
  *previousP = n;
  kddSatInc(T);
  kddSatInc(Kdd_Regular(E));
  (*keys)++;
  return n;
}

int kddInitLinear(KddManager* m) {
  int n = m->size;
  int w = kdd_row_words(n);
  size_t words = static_cast<size_t>(n) * static_cast<size_t>(w);
  uint64_t* lin = static_cast<uint64_t*>(kddMMalloc(words * sizeof(uint64_t) + 1));
  if (lin == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  std::memset(lin, 0, words * sizeof(uint64_t));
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
  while (list != nullptr) {
    KddNode* f = list;
    list = f->next;
    KddNode* f1 = f->thenChild;
    KddNode* f0 = f->elseChild;
    KddNode* g0 = Kdd_Regular(f0);
    KddNode *f11, *f10, *f01, *f00;
    if (static_cast<int>(kddIndex(f1)) == yindex) {
      f11 = f1->thenChild;
      f10 = f1->elseChild;
    } else {
      f11 = f10 = f1;
    }
    if (static_cast<int>(kddIndex(g0)) == yindex) {
      f01 = g0->thenChild;
      f00 = g0->elseChild;
    } else {
      f01 = f00 = g0;
    }
    if (Kdd_IsComplement(f0)) {
      f01 = Kdd_Not(f01);
      f00 = Kdd_Not(f00);
    }
    kddSatDec(f1);
    KddNode* newf1;
    if (f11 == f00) {
      newf1 = f11;
      kddSatInc(newf1);
    } else {
      newf1 = kdd_find_or_make(m, ys, yindex, f11, f00, &newykeys);
    }
    kddSatDec(g0);
    KddNode* newf0;
    if (f01 == f10) {
      newf0 = f01;
      kddSatInc(Kdd_Regular(newf0));
    } else {
      bool neg = Kdd_IsComplement(f01);
      if (neg) {
        f01 = Kdd_Not(f01);
        f10 = Kdd_Not(f10);
      }
      newf0 = kdd_find_or_make(m, ys, yindex, f01, f10, &newykeys);
      if (neg) newf0 = Kdd_Not(newf0);
    }
    f->thenChild = newf1;
    f->elseChild = newf0;
    unsigned pos = kdd_hash(newf1, newf0, xs->shift);
    KddNode** previousP = kdd_find_place(&xs->buckets[pos], newf1, newf0);
    f->next = *previousP;
    *previousP = f;
  }
  for (unsigned j = 0; j < ys->slots; j++) {
    KddNode** previousP = &ys->buckets[j];
    KddNode* f = *previousP;
    while (f != sentinel) {
      KddNode* next = f->next;
      if (f->ref == 0) {
        kddSatDec(f->thenChild);
        kddSatDec(Kdd_Regular(f->elseChild));
        *previousP = next;
        kddFreeNodeRecord(m, f);
        newykeys--;
      } else {
        previousP = &f->next;
      }
      f = next;
    }
  }
  m->isolated += kdd_iso(m, xindex) + kdd_iso(m, yindex) - isoX - isoY;
  ys->keys = newykeys;
  m->keys += newykeys - oldykeys;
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
    int back = kddLinearInPlace(m, x, y);
    if (back == 0) return false;
    if (back != *size) std::fprintf(m->out, "Change in size after identity transformation! From %d to %d\n", *size, back);
  } else if (kddTestInteract(m, xindex, yindex)) {
    mv->flags = 1;
    *size = newsize;
    kddUpdateInteractionMatrix(m, xindex, yindex);
  }
  mv->size = *size;
  return true;
}

static KddMove* dd_linear_up(KddManager* m, int y, int xLow, KddMove* moves) {
  int yindex = m->invperm[y];
  int limit = kdd_size(m), L = limit;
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
  for (int z = xHigh; z > x; z--) {
    int zi = m->invperm[z];
    if (kddTestInteract(m, zi, xindex)) R += static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zi);
  }
  int y = x + 1;
  while (y <= xHigh && size - R < limit) {
    if (ddTotalNumberSwapping >= m->siftMaxSwap) break;
    int yindex = m->invperm[y];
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

static int dd_undo_one(KddManager* m, KddMove* mv) {
  int x = static_cast<int>(mv->x), y = static_cast<int>(mv->y);
  int r = 1;
  if (mv->flags == 1) r = kddLinearInPlace(m, x, y);
  if (r != 0) r = kddSwapInPlace(m, x, y);
  if (r != 0 && mv->flags == 2) r = kddLinearInPlace(m, x, y);
  return r;
}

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

static int dd_linear_backward(KddManager* m, int size, KddMove* moves) {
  int best = size;
  for (KddMove* mv = moves; mv != nullptr; mv = mv->next)
    if (mv->size < best) best = mv->size;
  for (KddMove* mv = moves; mv != nullptr; mv = mv->next) {
    if (mv->size == best) return 1;
    if (dd_undo_one(m, mv) == 0) return 0;
  }
  return 1;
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
    bool downFirst = x - lower > upper - x;
    KddMove* first = downFirst ? dd_linear_down(m, x, upper, nullptr) : dd_linear_up(m, x, lower, nullptr);
    if (first == KDD_MOVE_OUT_OF_MEM) return 0;
    KddMove* inverse = dd_undo_moves(m, first);
    kddFreeMoves(m, first);
    if (inverse == KDD_MOVE_OUT_OF_MEM) return 0;
    moves = downFirst ? dd_linear_up(m, x, lower, inverse) : dd_linear_down(m, x, upper, inverse);
  }
  if (moves == KDD_MOVE_OUT_OF_MEM) return 0;
  if (!dd_linear_backward(m, initial, moves)) return fail();
  kddFreeMoves(m, moves);
  return 1;
}

int kddLinearAndSifting(KddManager* m, int lower, int upper) {
  if (m->linear == nullptr) {
    if (!kddInitLinear(m)) return 0;
  } else if (m->linearSize != m->size) {
    if (!kddResizeLinear(m)) return 0;
  }
  int n = m->size;
  std::vector<unsigned> key;
  std::vector<int> order;
  try {
    key.resize(static_cast<size_t>(n));
    order.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  for (int i = 0; i < n; i++) {
    key[i] = m->subtables[m->perm[i]].keys;
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key[a] > key[b]; });
  int limit = std::min(m->siftMaxVar, n);
  for (int i = 0; i < limit; i++) {
    // Linear sifting honours the swap budget and bound variables like
    // every other sifting method.
    if (ddTotalNumberSwapping >= m->siftMaxSwap) break;
    int x = m->perm[order[i]];
    if (x < lower || x > upper || m->subtables[x].bindVar == 1) continue;
    if (!dd_linear_aux(m, x, lower, upper)) return 0;
  }
  return 1;
}
