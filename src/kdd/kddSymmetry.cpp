// Symmetric sifting (Panda, Somenzi and Plessier 1994): sifting that joins a
// variable with a neighbour symmetric to it in every stored function, after
// which the pair moves as one block.
#include "kdd/kddInt.h"

#include <algorithm>
#include <vector>

// Moves variables, and blocks of joined variables, through a range of levels, linking or passing
// each neighbour met, then goes back along the recorded moves. A block is a circular list over
// adjacent levels, kept in the subtables' next fields: each member points to the level below it
// and the bottom points back to the top. Both sifting entry points first make every level a block
// of its own, and the profile printer relies on the links they leave. The upward and downward
// searches extend one move list, which their caller frees, and return 0 on failure.
static inline int kdd_size(KddManager* m) { return static_cast<int>(m->keys - static_cast<unsigned>(m->isolated)); }
static inline int kdd_iso(KddManager* m, int index) { return m->vars[index]->ref == 1 ? 1 : 0; }
static inline int kdd_next(KddManager* m, int x) { return static_cast<int>(m->subtables[x].next); }
static inline void kdd_set_next(KddManager* m, int x, int y) { m->subtables[x].next = static_cast<unsigned>(y); }
static inline bool kdd_singleton(KddManager* m, int x) { return kdd_next(m, x) == x; }
// Links rise until the bottom, whose link drops back to the top. With levels 3 to 5 joined (3 to
// 4, 4 to 5, 5 to 3), a start at 4 stops at 5, because 3 is not greater than 5.
static int kdd_bottom(KddManager* m, int x) {
  while (kdd_next(m, x) > x) x = kdd_next(m, x);
  return x;
}
static int kdd_top(KddManager* m, int x) { return kdd_next(m, kdd_bottom(m, x)); }

// Expects x directly above y. The pair passes if the cofactors agree in every node at x and if y's
// nodes are referenced only from level x, apart from y's own projection function.
int kddSymmCheck(KddManager* m, int x, int y) {
  int yindex = m->invperm[y];
  if (m->subtables[x].keys == 1) return 0;
  if (m->subtables[y].keys == 1 && m->vars[yindex]->ref == 1) return 0;
  KddNode* one = m->trueLeaf;
  KddNode* sentinel = &m->sentinel;
  bool pos = true, neg = true;
  unsigned arcs = 0;
  KddSubtable* xs = &m->subtables[x];
  for (unsigned j = 0; j < xs->slots; j++) {
    for (KddNode* f = xs->buckets[j]; f != sentinel; f = f->next) {
      KddNode* f1 = f->thenChild;
      KddNode* f0 = Kdd_Regular(f->elseChild);
      bool isolatedProjection = false;
      KddNode *f11, *f10, *f01, *f00;
      if (static_cast<int>(kddIndex(f1)) == yindex) {
        arcs++;
        f11 = f1->thenChild;
        f10 = f1->elseChild;
      } else {
        if (static_cast<int>(kddIndex(f0)) != yindex) {
          // A node that does not reach y depends on x without y, which rules out symmetry. The one
          // exception is x's own projection node when nothing else refers to it.
          if (f1 != one || f0 != one || f->ref != 1) return 0;
          isolatedProjection = true;
        }
        f11 = f10 = f1;
      }
      if (static_cast<int>(kddIndex(f0)) == yindex) {
        arcs++;
        f01 = f0->thenChild;
        f00 = f0->elseChild;
      } else {
        f01 = f00 = f0;
      }
      // The complement bit on the else arc was stripped to read the index, so it has to be put
      // back on both cofactors before they are compared.
      if (Kdd_IsComplement(f->elseChild)) {
        f01 = Kdd_Not(f01);
        f00 = Kdd_Not(f00);
      }
      if (!isolatedProjection) {
        // Positive symmetry needs f01 == f10, negative needs f11 == f00, and one of them must hold
        // across all nodes. For x AND y, f10 and f01 are both 0, so pos stays true, while f11 = 1
        // and f00 = 0 clear neg.
        pos = pos && f01 == f10;
        neg = neg && f11 == f00;
        if (!pos && !neg) return 0;
      }
    }
  }
  KddSubtable* ys = &m->subtables[y];
  // Starting at -1 discounts the reference held by y's projection function. Any surplus over arcs
  // means y is reached from outside level x, by a function that may not treat the two alike.
  long total = -1;
  for (unsigned j = 0; j < ys->slots; j++)
    for (KddNode* f = ys->buckets[j]; f != sentinel; f = f->next) total += f->ref;
  return static_cast<long>(arcs) == total ? 1 : 0;
}

// y must be the top level of its block.
static int dd_symm_up(KddManager* m, int y, int xLow, KddMove** moves) {
  int yindex = m->invperm[y];
  int limit = kdd_size(m), L = limit;
  int gybot = kdd_bottom(m, y);
  // L estimates the smallest size still reachable, by assuming that the interacting levels vanish.
  // Each block passed adds back its real size: from 100 with 30 taken off, L is 70, and passing a
  // level of 12 makes it 82. The walk ends once L exceeds the best size. Isolated projection nodes
  // are left out because kdd_size does not count them either.
  for (int z = xLow + 1; z <= gybot; z++) {
    int zi = m->invperm[z];
    if (zi == yindex || kddTestInteract(m, zi, yindex)) L -= static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zi);
  }
  int x = y - 1;
  while (x >= xLow && L <= limit) {
    int gxtop = kdd_next(m, x);
    if (kddSymmCheck(m, x, y)) {
      // Joining needs no swap: x links down to y, and the bottom of y's block links back to the
      // top of x's.
      kdd_set_next(m, x, y);
      int z = y;
      while (kdd_next(m, z) != y) z = kdd_next(m, z);
      kdd_set_next(m, z, gxtop);
    } else if (kdd_singleton(m, x) && kdd_singleton(m, y)) {
      int xindex = m->invperm[x];
      int size = kddSwapInPlace(m, x, y);
      if (size == 0) return 0;
      if (kddTestInteract(m, xindex, yindex)) L += static_cast<int>(m->subtables[y].keys) - kdd_iso(m, xindex);
      KddMove* mv = kddNewMove(m, static_cast<unsigned>(x), static_cast<unsigned>(y), 0, size, *moves);
      if (mv == nullptr) return 0;
      *moves = mv;
      // Growth ends the walk but is no failure, so it returns 1 and leaves the moves for the
      // caller to go back over.
      if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) return 1;
      if (size < limit) limit = size;
    } else {
      int size = kddGroupMove(m, x, y, moves);
      if (size == 0) return 0;
      int start = static_cast<int>((*moves)->y), z = start;
      do {
        int zi = m->invperm[z];
        if (kddTestInteract(m, zi, yindex)) L += static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zi);
        z = kdd_next(m, z);
      } while (z != start);
      if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) return 1;
      if (size < limit) limit = size;
    }
    // Holds for both outcomes. With the block at 5-6 and a neighbour at 3-4, a join gives 3-6 and
    // a move gives 3-4, so the top is 3 either way.
    y = gxtop;
    x = y - 1;
  }
  return 1;
}

// x must be the bottom level of its block.
static int dd_symm_down(KddManager* m, int x, int xHigh, KddMove** moves) {
  int xindex = m->invperm[x];
  int gxtop = kdd_next(m, x);
  int limit = kdd_size(m), size = limit, R = 0;
  // R is the most that could still be saved: the interacting nodes below the block's top. The walk
  // goes on only while size - R beats the best size.
  for (int z = xHigh; z > gxtop; z--) {
    int zi = m->invperm[z];
    if (zi == xindex || kddTestInteract(m, zi, xindex)) R += static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zi);
  }
  int y = x + 1;
  while (y <= xHigh && size - R < limit) {
    int gybot = kdd_bottom(m, y);
    if (kddSymmCheck(m, x, y)) {
      int old = kdd_next(m, x);
      kdd_set_next(m, x, y);
      kdd_set_next(m, gybot, old);
    } else if (kdd_singleton(m, x) && kdd_singleton(m, y)) {
      int yindex = m->invperm[y];
      if (kddTestInteract(m, xindex, yindex)) R -= static_cast<int>(m->subtables[y].keys) - kdd_iso(m, yindex);
      size = kddSwapInPlace(m, x, y);
      if (size == 0) return 0;
      KddMove* mv = kddNewMove(m, static_cast<unsigned>(x), static_cast<unsigned>(y), 0, size, *moves);
      if (mv == nullptr) return 0;
      *moves = mv;
      if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) return 1;
      if (size < limit) limit = size;
    } else {
      // Takes out the levels of both blocks before the move changes their sizes; the block's own
      // levels are added back at their new place afterwards.
      for (int z = kdd_next(m, x) + 1; z <= gybot; z++) {
        int zi = m->invperm[z];
        if (zi == xindex || kddTestInteract(m, zi, xindex))
          R -= static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zi);
      }
      size = kddGroupMove(m, x, y, moves);
      if (size == 0) return 0;
      if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) return 1;
      if (size < limit) limit = size;
      for (int z = kdd_next(m, gybot) + 1; z <= gybot; z++) {
        int zi = m->invperm[z];
        if (zi == xindex || kddTestInteract(m, zi, xindex))
          R += static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zi);
      }
    }
    // Joined or moved, the block now ends at gybot.
    x = gybot;
    y = x + 1;
  }
  return 1;
}

// A move between two single variables was a swap, any other a group move.
static int dd_symm_undo(KddManager* m, const KddMove* mv) {
  int x = static_cast<int>(mv->x), y = static_cast<int>(mv->y);
  // This test reads the current links, so they must be the same as when the move was recorded.
  if (kdd_singleton(m, x) && kdd_singleton(m, y)) return kddSwapInPlace(m, x, y);
  return kddGroupMove(m, x, y, nullptr);
}

// Sifts the group of the variable at level x. A search that joins a
// neighbour changes the group, so the moves recorded before no longer
// describe it: they are dropped and the current position becomes the start.
static int dd_symm_aux(KddManager* m, int x, int lower, int upper, bool lookFirst) {
  // The index is kept because the level changes with every move.
  int xindex = m->invperm[x];
  kddNarrowToBound(m, kdd_top(m, x), kdd_bottom(m, x), &lower, &upper);
  // Neighbours on the side searched second are joined first, since the first walk would otherwise
  // leave them behind. The linking below relies on x being single at the start.
  if (lookFirst) {
    if (x - lower > upper - x) {
      int i = x;
      while (i > lower && kddSymmCheck(m, i - 1, i)) {
        int t = kdd_next(m, i - 1);
        kdd_set_next(m, i - 1, i);
        // x stays the bottom, so its link goes to the new top. With x = 5 and a block at 3-4, 4
        // links to 5 and 5 to 3.
        kdd_set_next(m, x, t);
        i = t;
      }
    } else {
      int i = x;
      while (i < upper && kddSymmCheck(m, i, i + 1)) {
        int b = kdd_bottom(m, i + 1);
        // Must come before the link of i is overwritten, as that still holds the block's top.
        kdd_set_next(m, b, kdd_next(m, i));
        kdd_set_next(m, i, i + 1);
        i = b;
      }
    }
  }
  auto group_size = [&] {
    int l = m->perm[xindex];
    return kdd_bottom(m, l) - kdd_top(m, l) + 1;
  };
  int initial = kdd_size(m);
  KddMove* moves = nullptr;
  bool downFirst = x - lower > upper - x;
  for (int pass = 0; pass < 2; pass++) {
    int before = group_size();
    int l = m->perm[xindex];
    int top = kdd_top(m, l), bot = kdd_bottom(m, l);
    bool down = (pass == 0) == downFirst;
    int ok;
    if (down)
      ok = bot < upper ? dd_symm_down(m, bot, upper, &moves) : 1;
    else
      ok = top > lower ? dd_symm_up(m, top, lower, &moves) : 1;
    if (!ok) {
      kddFreeMoves(m, moves);
      return 0;
    }
    if (group_size() != before) {
      kddFreeMoves(m, moves);
      moves = nullptr;
      initial = kdd_size(m);
    }
  }
  int ok = kddMovesBackward(m, initial, moves, dd_symm_undo);
  kddFreeMoves(m, moves);
  return ok;
}

// Counts variables in blocks of two or more: blocks 0-2, 3 and 4-5 give 5.
static int dd_symm_count(KddManager* m, int lower, int upper) {
  int count = 0;
  for (int i = lower; i <= upper;) {
    int b = kdd_bottom(m, i);
    if (b > i) count += b - i + 1;
    i = b + 1;
  }
  return count;
}

static int dd_symm_pass(KddManager* m, int lower, int upper) {
  int n = m->size;
  std::vector<int> order;
  if (!kddSiftingOrder(m, m->subtables, m->perm, n, &order)) return 0;
  int limit = std::min(m->siftMaxVar, n);
  for (int i = 0; i < limit; i++) {
    if (ddTotalNumberSwapping >= m->siftMaxSwap) break;
    int x = m->perm[order[i]];
    // A variable that an earlier step joined to a block has already moved with it.
    if (x < lower || x > upper || !kdd_singleton(m, x)) continue;
    if (m->subtables[x].bindVar == 1) continue;
    if (!dd_symm_aux(m, x, lower, upper, true)) return 0;
  }
  return 1;
}

int kddSymmSifting(KddManager* m, int lower, int upper) {
  for (int i = lower; i <= upper; i++) kdd_set_next(m, i, i);
  if (!dd_symm_pass(m, lower, upper)) return 0;
  // The added 1 keeps a run that found no symmetry apart from the failure value 0.
  return 1 + dd_symm_count(m, lower, upper);
}

int kddSymmSiftingConv(KddManager* m, int lower, int upper) {
  unsigned start = m->keys - static_cast<unsigned>(m->isolated);
  for (int i = lower; i <= upper; i++) kdd_set_next(m, i, i);
  if (!dd_symm_pass(m, lower, upper)) return 0;
  // start drops strictly with each round, so the loop ends at the first round that does not shrink
  // the diagram.
  while (m->keys - static_cast<unsigned>(m->isolated) < start) {
    start = m->keys - static_cast<unsigned>(m->isolated);
    std::vector<int> reps;
    std::vector<unsigned> key;
    for (int i = lower; i <= upper;) {
      int b = kdd_bottom(m, i);
      // The bottom variable stands for its block, by index, since levels shift during the round.
      reps.push_back(m->invperm[b]);
      key.push_back(m->subtables[b].keys);
      i = b + 1;
    }
    std::vector<int> idx(reps.size());
    for (size_t k = 0; k < idx.size(); k++) idx[k] = static_cast<int>(k);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return key[a] > key[b]; });
    int limit = std::min(m->siftMaxVar, static_cast<int>(reps.size()));
    for (int k = 0; k < limit; k++) {
      if (ddTotalNumberSwapping >= m->siftMaxSwap) break;
      int x = m->perm[reps[idx[k]]];
      // A representative that is no longer a bottom was joined to a block below it, which has its
      // own representative.
      if (x < lower || x > upper || x != kdd_bottom(m, x)) continue;
      if (kddRangeHasBound(m, kdd_top(m, x), x)) continue;
      if (!dd_symm_aux(m, x, lower, upper, false)) return 0;
    }
  }
  return 1 + dd_symm_count(m, lower, upper);
}

void Kdd_SymmProfile(KddManager* m, int lower, int upper) {
  int total = 0, groups = 0;
  for (int i = lower; i <= upper; i++) {
    if (kdd_singleton(m, i)) continue;
    std::fprintf(m->out, "Group:");
    int gbot = i;
    int z = i;
    do {
      std::fprintf(m->out, "  %d", m->invperm[z]);
      total++;
      if (z > gbot) gbot = z;
      z = kdd_next(m, z);
    } while (z != i);
    std::fprintf(m->out, "\n");
    groups++;
    // Skips the rest of the printed block, so that it is listed once.
    i = gbot;
  }
  std::fprintf(m->out, "Total Symmetric = %d\n", total);
  std::fprintf(m->out, "Total Groups = %d\n", groups);
}
