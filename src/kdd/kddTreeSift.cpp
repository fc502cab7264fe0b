// Tree sifting and group sifting: the walk that applies a reordering method
// inside each leaf group of the variable-group tree and moves the groups of
// every inner node as blocks (group sifting after Panda and Somenzi), with
// optional aggregation of neighbouring variables into groups.
#include "kdd/kddInt.h"

#include "mtr/mtr.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

// Tells whether two neighbouring groups should be joined; nonzero means yes. Callers pass y = x +
// 1, with x the bottom level of the upper group and y the top level of the lower one.
typedef int (*KddGroupCheck)(KddManager* m, int x, int y);

// Node count at the start of the current group's sifting: dd_group_sifting_aux sets it before its
// first check, and ddVarGroupCheck refuses to join while the diagram is larger.
static unsigned originalSize = 0;

// Projection functions counted as isolated are left out, so the size reflects nodes that a
// reordering can change.
static inline int kdd_size(KddManager* m) { return static_cast<int>(m->keys - static_cast<unsigned>(m->isolated)); }
// A count of 1 means the variable's projection function has a single reference; it is then
// deducted from its level's keys in the bounds below.
static inline int kdd_iso(KddManager* m, int index) { return m->vars[index]->ref == 1 ? 1 : 0; }
// The next fields form a ring per group: each level points to the one below and the bottom points
// back to the top. A group on levels 3 to 5 has 3->4, 4->5, 5->3, and a single level points to
// itself.
static inline int kdd_next(KddManager* m, int x) { return static_cast<int>(m->subtables[x].next); }
static inline void kdd_set_next(KddManager* m, int x, int y) { m->subtables[x].next = static_cast<unsigned>(y); }
static inline bool kdd_singleton(KddManager* m, int x) { return kdd_next(m, x) == x; }
// Follows the ring until a link stops going down. That link leads to the top, which is how
// kdd_group_top finds it.
static int kdd_group_bottom(KddManager* m, int x) {
  while (kdd_next(m, x) > x) x = kdd_next(m, x);
  return x;
}
static int kdd_group_top(KddManager* m, int x) { return kdd_next(m, kdd_group_bottom(m, x)); }

// ---------------------------------------------------------------------------
// Aggregation checks.

static int ddNoCheck(KddManager*, int, int) { return 0; }

// Compares the growth of level sizes across three neighbouring levels. Sizes 100, 200, 300 give
// 300/200 - 200/100 = -0.5, which is below a recomb of 0, so interacting variables join. Level 0
// has no upper neighbour and empty levels would divide by zero, so both answer 0.
static int ddSecDiffCheck(KddManager* m, int x, int y) {
  if (x == 0) return 0;
  double Nx = m->subtables[x].keys;
  double Nx1 = m->subtables[x - 1].keys;
  if (Nx == 0 || Nx1 == 0) return 0;
  double S = m->subtables[y].keys / Nx - Nx / Nx1;
  if (S < m->recomb / 100.0 && kddTestInteract(m, m->invperm[x], m->invperm[y])) return 1;
  return 0;
}

static int ddVarGroupCheck(KddManager* m, int x, int y) {
  int xindex = m->invperm[x], yindex = m->invperm[y];
  if (Kdd_bddIsVarToBeUngrouped(m, xindex)) return 0;
  if (Kdd_bddReadPairIndex(m, xindex) != yindex) return 0;
  // An index outside the variable range counts as handled, which also keeps it from being used to
  // read perm.
  auto handled = [&](int idx) { return idx < 0 || idx >= m->size || m->subtables[m->perm[idx]].varHandled != 0; };
  if (!handled(xindex) && !handled(yindex)) return 0;
  // At least one of the pair must be marked for grouping, and the diagram may not have grown since
  // this sifting began.
  if ((Kdd_bddIsVarToBeGrouped(m, xindex) || Kdd_bddIsVarToBeGrouped(m, yindex)) &&
      m->keys - static_cast<unsigned>(m->isolated) <= originalSize)
    return 1;
  return 0;
}

// Extended aggregation: the symmetry test of symmetric sifting with
// tolerances. The variables at x and y join when, for one kind of symmetry
// (x <-> y or x <-> !y), at most symmviolation percent of the nodes of level
// x break it, and at most arcviolation percent of the references into level
// y come from elsewhere than level x. With both percentages 0 (the default)
// this is exact symmetry; symmetric neighbours are adjacent in some optimal
// order, so sifting them as one block loses nothing and saves swaps.
static int ddExtSymmCheck(KddManager* m, int x, int y) {
  int xindex = m->invperm[x], yindex = m->invperm[y];
  // Variables that do not interact share no function, so there is nothing to compare.
  if (!kddTestInteract(m, xindex, yindex)) return 0;
  KddSubtable* xs = &m->subtables[x];
  KddSubtable* ys = &m->subtables[y];
  KddNode* sentinel = &m->sentinel;
  KddNode* projection = m->vars[xindex];
  unsigned nodes = 0, posBad = 0, negBad = 0, arcs = 0;
  for (unsigned j = 0; j < xs->slots; j++) {
    for (KddNode* f = xs->buckets[j]; f != sentinel; f = f->next) {
      // The projection function referenced only by the manager says nothing.
      if (f == projection && f->ref == 1) continue;
      nodes++;
      KddNode* f1 = f->thenChild;
      KddNode* g0 = Kdd_Regular(f->elseChild);
      // When a child does not test y, both of its cofactors are the child itself. The then child
      // is used without stripping a complement mark, while the else child needs it.
      bool t = static_cast<int>(kddIndex(f1)) == yindex;
      bool e = static_cast<int>(kddIndex(g0)) == yindex;
      arcs += (t ? 1 : 0) + (e ? 1 : 0);
      KddNode* f11 = t ? f1->thenChild : f1;
      KddNode* f10 = t ? f1->elseChild : f1;
      KddNode* f01 = e ? g0->thenChild : g0;
      KddNode* f00 = e ? g0->elseChild : g0;
      // A complement on the else edge applies to everything below it, so it is carried to both
      // cofactors before they are compared by address.
      if (Kdd_IsComplement(f->elseChild)) {
        f01 = Kdd_Not(f01);
        f00 = Kdd_Not(f00);
      }
      // A node that skips level y on both sides breaks both kinds of symmetry.
      if (!t && !e) {
        posBad++;
        negBad++;
        continue;
      }
      // For f = x AND y the cofactors are f11 = 1 and f10 = f01 = f00 = 0: exchanging x and y
      // changes nothing, so posBad stays, while f11 != f00 adds to negBad.
      if (f01 != f10) posBad++;
      if (f11 != f00) negBad++;
    }
  }
  if (nodes == 0) return 0;
  // Starting at -1 leaves out one reference, the one that the manager holds on y's projection
  // function.
  long total = -1;
  for (unsigned j = 0; j < ys->slots; j++)
    for (KddNode* f = ys->buckets[j]; f != sentinel; f = f->next) total += f->ref;
  if (total <= 0) return 0;
  long outside = total - static_cast<long>(arcs);
  if (outside < 0) outside = 0;
  // One kind of symmetry must hold across the level, so the counts are kept apart and the smaller
  // is used; nodes that satisfy different kinds do not help each other.
  unsigned bad = posBad < negBad ? posBad : negBad;
  // With 200 nodes and a symmviolation of 5, up to 10 nodes may break the symmetry. Multiplying in
  // floating point avoids both overflow and integer rounding.
  return bad * 100.0 <= nodes * static_cast<double>(m->symmviolation) &&
                 outside * 100.0 <= total * static_cast<double>(m->arcviolation)
             ? 1
             : 0;
}

// ---------------------------------------------------------------------------
// Group moves.

static int dd_group_sifting_up(KddManager* m, int y, int xLow, KddGroupCheck check, KddMove** moves) {
  // Moves the group with top level y upward to xLow, joining groups where the check says so.
  // Returns 0 on failure; stopping because of growth still returns 1, since the caller then goes
  // back to the best position.
  int yindex = m->invperm[y];
  // L estimates the smallest size still reachable, by assuming that the interacting levels on the
  // way could vanish. At size 1000 with 300 such nodes it is 700. Once L exceeds the best size
  // seen, moving on cannot pay and the loop ends.
  int limit = kdd_size(m), L = limit;
  int gybot = kdd_group_bottom(m, y);
  for (int z = xLow + 1; z <= gybot; z++) {
    int zindex = m->invperm[z];
    if (zindex == yindex || kddTestInteract(m, zindex, yindex))
      L -= static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zindex);
  }
  int x = y - 1;
  while (x >= xLow && L <= limit) {
    int gxtop = kdd_next(m, x);
    if (check(m, x, y)) {
      // Joins the rings without moving nodes: for groups 2-3 and 4-5, level 3 now points to 4 and
      // level 5 to 2. The record carries flags 8 so that dd_group_undo can tell a join from a
      // move.
      kdd_set_next(m, x, y);
      int z = y;
      while (kdd_next(m, z) != y) z = kdd_next(m, z);
      kdd_set_next(m, z, gxtop);
      KddMove* mv = kddNewMove(m, static_cast<unsigned>(x), static_cast<unsigned>(y), 8, kdd_size(m), *moves);
      if (mv == nullptr) return 0;
      *moves = mv;
    } else if (kdd_singleton(m, x) && kdd_singleton(m, y)) {
      // Read before the swap, which changes invperm.
      int xindex = m->invperm[x];
      int size = kddSwapInPlace(m, x, y);
      if (size == 0) return 0;
      // The passed variable now sits at level y with its final size, so that size returns to the
      // bound.
      if (kddTestInteract(m, xindex, yindex)) L += static_cast<int>(m->subtables[y].keys) - kdd_iso(m, xindex);
      KddMove* mv = kddNewMove(m, static_cast<unsigned>(x), static_cast<unsigned>(y), 0, size, *moves);
      if (mv == nullptr) return 0;
      *moves = mv;
      if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) return 1;
      if (size < limit) limit = size;
    } else {
      int size = kddGroupMove(m, x, y, moves);
      if (size == 0) return 0;
      // The group that was passed lies below now. The loop goes once around its ring, starting at
      // the level in the newest record, and adds its sizes back to L.
      int z = static_cast<int>((*moves)->y);
      do {
        int zindex = m->invperm[z];
        if (kddTestInteract(m, zindex, yindex)) L += static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zindex);
        z = kdd_next(m, z);
      } while (z != static_cast<int>((*moves)->y));
      if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) return 1;
      if (size < limit) limit = size;
    }
    // In all three cases the moving group's top is now where the upper group's top was.
    y = gxtop;
    x = y - 1;
  }
  return 1;
}

// Moves the group whose bottom level is x down to xHigh. It mirrors the upward walk, but the
// possible saving is kept in R and compared with the current size.
static int dd_group_sifting_down(KddManager* m, int x, int xHigh, KddGroupCheck check, KddMove** moves) {
  int xindex = m->invperm[x];
  int gxtop = kdd_next(m, x);
  // A group with exactly one node on each of its levels is left where it is, and the caller sees
  // success.
  bool bare = true;
  for (int z = gxtop; z <= x; z++)
    if (m->subtables[z].keys != 1) bare = false;
  if (bare) return 1;
  int limit = kdd_size(m), size = limit, R = 0;
  for (int z = xHigh; z > gxtop; z--) {
    int zindex = m->invperm[z];
    if (zindex == xindex || kddTestInteract(m, zindex, xindex))
      R += static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zindex);
  }
  int y = x + 1;
  // At size 1000 with R = 400, sizes down to 600 are still conceivable, so the walk goes on while
  // the best size is above that.
  while (y <= xHigh && size - R < limit) {
    int gybot = kdd_group_bottom(m, y);
    if (check(m, x, y)) {
      int oldNext = kdd_next(m, x);
      kdd_set_next(m, x, y);
      // oldNext is the top of x's group; it was saved because the line before replaces the link
      // that led to it.
      kdd_set_next(m, gybot, oldNext);
      KddMove* mv = kddNewMove(m, static_cast<unsigned>(x), static_cast<unsigned>(y), 8, kdd_size(m), *moves);
      if (mv == nullptr) return 0;
      *moves = mv;
    } else if (kdd_singleton(m, x) && kdd_singleton(m, y)) {
      int yindex = m->invperm[y];
      // Deducted before the swap, while subtables[y] still holds the variable about to be passed.
      if (kddTestInteract(m, xindex, yindex)) R -= static_cast<int>(m->subtables[y].keys) - kdd_iso(m, yindex);
      size = kddSwapInPlace(m, x, y);
      if (size == 0) return 0;
      KddMove* mv = kddNewMove(m, static_cast<unsigned>(x), static_cast<unsigned>(y), 0, size, *moves);
      if (mv == nullptr) return 0;
      *moves = mv;
      if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) return 1;
      if (size < limit) limit = size;
    } else {
      gxtop = kdd_next(m, x);
      // The levels spanned by both groups leave R before the move; those below the moved group's
      // new top are added back afterwards with their new sizes.
      for (int z = gxtop + 1; z <= gybot; z++) {
        int zindex = m->invperm[z];
        if (zindex == xindex || kddTestInteract(m, zindex, xindex))
          R -= static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zindex);
      }
      size = kddGroupMove(m, x, y, moves);
      if (size == 0) return 0;
      if (static_cast<double>(size) > static_cast<double>(limit) * m->maxGrowth) return 1;
      if (size < limit) limit = size;
      // After the move, gybot is the bottom of the moving group, so its next link gives that
      // group's new top.
      for (int z = kdd_next(m, gybot) + 1; z <= gybot; z++) {
        int zindex = m->invperm[z];
        if (zindex == xindex || kddTestInteract(m, zindex, xindex))
          R += static_cast<int>(m->subtables[z].keys) - kdd_iso(m, zindex);
      }
    }
    x = gybot;
    y = x + 1;
  }
  return 1;
}

// Undoes a swap, a group move or (flags 8) the joining of two groups.
static int dd_group_undo(KddManager* m, const KddMove* mv) {
  int x = static_cast<int>(mv->x), y = static_cast<int>(mv->y);
  // Two single levels can only stem from a swap, since a join would have linked them. Swapping
  // again restores the order.
  if (kdd_singleton(m, x) && kdd_singleton(m, y)) return kddSwapInPlace(m, x, y);
  if (mv->flags == 8) {
    // The top must be read before the links change. Splitting 2-5 at x = 3, y = 4 reads top = 2
    // from level 5, then closes 4-5 and 2-3 as separate rings.
    int top = kdd_next(m, kdd_group_bottom(m, y));
    kdd_set_next(m, kdd_group_bottom(m, y), y);
    kdd_set_next(m, x, top);
    return 1;
  }
  return kddGroupMove(m, x, y, nullptr);
}

// Returns to the best arrangement by undoing the moves made after it. Without a best move, the
// starting size is taken as the best.
static int dd_group_sifting_backward(KddManager* m, KddMove* moves, int size, int upFlag, int lazy) {
  KddMove* stop = kddBestMove(size, moves);
  if (lazy && moves != nullptr) {
    int best = stop != nullptr ? stop->size : size;
    int level = upFlag ? static_cast<int>(moves->x) : static_cast<int>(moves->y);
    int pair = Kdd_bddReadPairIndex(m, m->invperm[level]);
    // Without a valid partner, all candidates are given the distance m->size, so the first one in
    // the list wins.
    int pairLevel = pair >= 0 && pair < m->size ? m->perm[pair] : -1;
    int beat = m->size + 1;
    for (KddMove* mv = moves; mv != nullptr; mv = mv->next) {
      if (mv->size != best) continue;
      int l = upFlag ? static_cast<int>(mv->x) : static_cast<int>(mv->y);
      int d = pairLevel < 0 ? m->size : std::abs(l - pairLevel);
      // Among moves of equal best size, the one nearest to the partner's level is chosen: with the
      // partner at level 6, a stop at 5 beats one at 3. The strict comparison keeps the earlier
      // candidate on a tie.
      if (d < beat) {
        beat = d;
        stop = mv;
      }
    }
  }
  return kddUndoMoves(m, moves, stop, dd_group_undo);
}

// Sifts the group holding x within lower..upper and leaves it at the best position found. A lone
// variable first gathers neighbours that pass the check.
static int dd_group_sifting_aux(KddManager* m, int x, int lower, int upper, KddGroupCheck check, int lazy) {
  int initial = kdd_size(m);
  originalSize = static_cast<unsigned>(initial);
  KddMove* moves = nullptr;
  if (kdd_singleton(m, x)) {
    int y = x;
    // Each pass takes in the whole group above. x is still the bottom, so it gets the link back to
    // the new top. These joins leave no move record and are therefore kept when the moves are
    // undone.
    while (y > lower && check(m, y - 1, y)) {
      int t = kdd_next(m, y - 1);
      kdd_set_next(m, y - 1, y);
      kdd_set_next(m, x, t);
      y = t;
    }
    y = x;
    while (y < upper && check(m, y, y + 1)) {
      // The downward pass gives the link to the group's top to the new bottom b before level y is
      // pointed at its neighbour.
      int b = kdd_group_bottom(m, y + 1);
      kdd_set_next(m, b, kdd_next(m, y));
      kdd_set_next(m, y, y + 1);
      y = b;
    }
  }
  x = kdd_group_bottom(m, x);
  int ok = 1, upFlag = 0;
  // A group that already touches one end has one direction to go; if it fills the range, there is
  // nothing to move.
  if (x == lower || kdd_next(m, x) == lower) {
    x = kdd_group_bottom(m, x);
    if (x == upper) return 1;
    ok = dd_group_sifting_down(m, x, upper, check, &moves);
    upFlag = 0;
  } else if (x + 1 > upper) {
    x = kdd_next(m, x);
    ok = dd_group_sifting_up(m, x, lower, check, &moves);
    upFlag = 1;
  } else if (x - lower > upper - x) {
    ok = dd_group_sifting_down(m, x, upper, check, &moves);
    // The newest record shows where the group ended. The upward walk has to start from its top
    // level, the downward one from its bottom.
    if (ok && moves != nullptr) x = static_cast<int>(moves->y);
    x = kdd_group_top(m, x);
    if (ok) ok = dd_group_sifting_up(m, x, lower, check, &moves);
    upFlag = 1;
  } else {
    x = kdd_next(m, x);
    ok = dd_group_sifting_up(m, x, lower, check, &moves);
    if (ok && moves != nullptr) x = static_cast<int>(moves->x);
    x = kdd_group_bottom(m, x);
    if (ok) ok = dd_group_sifting_down(m, x, upper, check, &moves);
    upFlag = 0;
  }
  if (ok) ok = dd_group_sifting_backward(m, moves, initial, upFlag, lazy);
  // The records are freed on failure as well.
  kddFreeMoves(m, moves);
  return ok;
}

static int ddGroupSifting(KddManager* m, int lower, int upper, KddGroupCheck check, int lazy) {
  int n = m->size;
  std::vector<int> order;
  std::vector<unsigned> key;
  std::vector<char> sifted;
  // Working arrays are allocated before the order is touched, so running out of memory here leaves
  // the diagram as it was.
  try {
    key.assign(static_cast<size_t>(n), 0);
    sifted.assign(static_cast<size_t>(n), 0);
    order.reserve(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  for (int i = 0; i < n; i++) {
    int x = m->perm[i];
    // True only at a group's bottom level, so a group enters the list once, through its bottom
    // variable and with that level's key count.
    if (x >= kdd_next(m, x)) {
      key[i] = m->subtables[x].keys;
      order.push_back(i);
    }
  }
  // Largest levels go first; the stable sort keeps equal ones in index order, so results are
  // repeatable.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key[a] > key[b]; });
  if (lazy)
    for (int i = 0; i < n; i++) m->subtables[m->perm[i]].varHandled = 0;
  int classes = static_cast<int>(order.size());
  int limit = std::min(m->siftMaxVar, classes);
  for (int i = 0; i < limit; i++) {
    if (ddTotalNumberSwapping >= m->siftMaxSwap) break;
    int xindex = order[i];
    // A variable that took part in an aggregated group has been sifted with it and is skipped.
    if (sifted[xindex]) continue;
    int x = m->perm[xindex];
    if (x < lower || x > upper || m->subtables[x].bindVar == 1) continue;
    // A group holding a bound variable stays where it is too.
    if (kddRangeHasBound(m, kdd_group_top(m, x), kdd_group_bottom(m, x))) continue;
    // Remembered before sifting: groups that form here are taken apart again, while those that
    // came from the tree must survive. The latter are also sifted with ddNoCheck, so that they do
    // not absorb neighbours.
    int dissolve = kdd_singleton(m, x) ? 1 : 0;
    int lo = lower, up = upper;
    kddNarrowToBound(m, kdd_group_top(m, x), kdd_group_bottom(m, x), &lo, &up);
    // Groups must not straddle the narrowed range.
    while (lo <= up && kdd_group_top(m, lo) < lo) lo = kdd_group_bottom(m, lo) + 1;
    while (up >= lo && kdd_group_bottom(m, up) > up) up = kdd_group_top(m, up) - 1;
    if (!dd_group_sifting_aux(m, x, lo, up, dissolve ? check : ddNoCheck, lazy)) return 0;
    if (!lazy && m->groupcheck == 7) {
      // Sifting has moved the variable, so its level is looked up anew.
      x = m->perm[xindex];
      if (kdd_singleton(m, x)) {
        bool joined = false;
        if (x != upper && !sifted[m->invperm[x + 1]] && kdd_singleton(m, x + 1) && ddSecDiffCheck(m, x, x + 1)) {
          kdd_set_next(m, x, x + 1);
          kdd_set_next(m, x + 1, x);
          joined = true;
        }
        if (x != lower && !sifted[m->invperm[x - 1]] && kdd_singleton(m, x - 1) && ddSecDiffCheck(m, x - 1, x)) {
          // If x was just joined to x + 1, the bottom is x + 1, and it must point back to the new
          // top x - 1.
          int b = kdd_group_bottom(m, x);
          kdd_set_next(m, x - 1, x);
          kdd_set_next(m, b, x - 1);
          joined = true;
        }
        // The new group is sifted again as a block, without further joining.
        if (joined && !dd_group_sifting_aux(m, kdd_group_bottom(m, x), lower, upper, ddNoCheck, 0)) return 0;
      }
    }
    x = m->perm[xindex];
    if (!kdd_singleton(m, x)) {
      int top = kdd_group_top(m, x), bot = kdd_group_bottom(m, x);
      // The members are marked before the rings are reset, as the group's extent is known only
      // through its links. Lazy sifting keeps its groups linked.
      for (int z = top; z <= bot; z++) sifted[m->invperm[z]] = 1;
      if (!lazy && dissolve)
        for (int z = top; z <= bot; z++) kdd_set_next(m, z, z);
    }
    if (lazy) m->subtables[m->perm[xindex]].varHandled = 1;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The walk over the tree.

static int dd_reorder_range(KddManager* m, int lower, int upper, int method) {
  int result = 0;
  switch (method) {
    case 2:
    case 3:
      return kddSwapping(m, lower, upper, method);
    case 4:
      return kddSifting(m, lower, upper);
    case 5:
      // Repeats until a pass no longer makes the diagram smaller, so the loop ends when the size
      // settles.
      for (;;) {
        unsigned start = m->keys - static_cast<unsigned>(m->isolated);
        result = kddSifting(m, lower, upper);
        if (result == 0 || m->keys - static_cast<unsigned>(m->isolated) >= start) return result;
      }
    case 14:
    case 15:
      for (;;) {
        unsigned start = m->keys - static_cast<unsigned>(m->isolated);
        // The choice of check depends on m->groupcheck, which ddTreeSiftingAux sets to 0 for inner
        // nodes so that their blocks are not merged.
        if (m->groupcheck == 0)
          result = ddGroupSifting(m, lower, upper, ddNoCheck, 0);
        else if (m->groupcheck == 5 || m->groupcheck == 7)
          result = ddGroupSifting(m, lower, upper, ddExtSymmCheck, 0);
        else {
          std::fprintf(m->err, "Unknown group ckecking method\n");
          return 0;
        }
        // Method 14 makes a single pass; 15 follows it with a window pass and repeats while the
        // pair of them saves nodes.
        if (method == 14 || result == 0) return result;
        result = kddWindowReorder(m, lower, upper, 10);
        if (result == 0 || m->keys - static_cast<unsigned>(m->isolated) >= start) return result;
      }
    case 20:
      return ddGroupSifting(m, lower, upper, ddVarGroupCheck, 1);
    case 6:
      return kddSymmSifting(m, lower, upper);
    case 7:
      return kddSymmSiftingConv(m, lower, upper);
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
      return kddWindowReorder(m, lower, upper, method);
    case 16:
      return kddAnnealing(m, lower, upper);
    case 17:
      return kddGa(m, lower, upper);
    case 18:
      return kddLinearAndSifting(m, lower, upper);
    case 19:
      for (;;) {
        unsigned start = m->keys - static_cast<unsigned>(m->isolated);
        result = kddLinearAndSifting(m, lower, upper);
        if (result == 0 || m->keys - static_cast<unsigned>(m->isolated) >= start) return result;
      }
    case 21:
      return kddExact(m, lower, upper);
    default:
      return -1;
  }
}

static bool kdd_valid_method(int method) { return method >= 2 && method <= 21; }

static int ddReorderChildren(KddManager* m, MtrGroupNode* node, int method) {
  int n = m->size;
  // A group that starts beyond the existing variables has nothing to reorder, which counts as
  // success.
  if (node->low >= static_cast<unsigned>(n)) return 1;
  int lower = m->perm[node->index];
  int upper = lower + static_cast<int>(node->size) - 1;
  // A group may reach past the last level. With 10 variables, a leaf on levels 6 to 13 is cut to
  // 6..9; if a child covers 8 to 11, the range ends at 7 instead.
  if (upper >= n) {
    if (node->child == nullptr) {
      upper = n - 1;
    } else {
      // Stop before the first child that reaches past the last level, so
      // that no child group is split.
      upper = n - 1;
      for (MtrGroupNode* c = node->child; c != nullptr; c = c->younger) {
        if (c->low + c->size > static_cast<unsigned>(n)) {
          upper = static_cast<int>(c->low) - 1;
          break;
        }
      }
    }
  }
  if (upper < lower) return 1;
  int result = 1;
  // A fixed group is not reordered inside, but it is still linked below so that it can move as a
  // block.
  if (node->flags != MTR_FIXED) {
    if (!kdd_valid_method(method)) return 0;
    result = dd_reorder_range(m, lower, upper, method);
  }
  // Closes the levels into one ring for the parent's pass. The root has no parent and stays
  // unlinked.
  if (node->parent != nullptr) {
    for (int i = lower; i < upper; i++) kdd_set_next(m, i, i + 1);
    kdd_set_next(m, upper, lower);
  }
  // Reordering may have put another variable on top. Ancestors that began with the same variable
  // are updated too, because they find their level through this index.
  unsigned oldIndex = node->index;
  unsigned newIndex = static_cast<unsigned>(m->invperm[lower]);
  node->index = newIndex;
  for (MtrGroupNode* a = node->parent; a != nullptr && a->index == oldIndex; a = a->parent) a->index = newIndex;
  return result;
}

// Children are handled before their parent, because the parent's pass moves the blocks that their
// rings define. Inner nodes use group sifting whatever the method, or lazy sifting for method 20.
static int ddTreeSiftingAux(KddManager* m, MtrGroupNode* node, int method) {
  for (; node != nullptr; node = node->younger) {
    if (node->child != nullptr) {
      if (!ddTreeSiftingAux(m, node->child, method)) return 0;
      int saved = m->groupcheck;
      m->groupcheck = 0;
      int r = ddReorderChildren(m, node, method == 20 ? 20 : 14);
      // Restored before the result is tested, so a failure does not leave the setting at 0.
      m->groupcheck = saved;
      if (!r) return 0;
    } else if (node->size > 1) {
      if (!ddReorderChildren(m, node, method)) return 0;
    }
  }
  return 1;
}

int kddTreeSifting(KddManager* m, int method) {
  // Old links are dropped first, so leaves of size 1, which are skipped later, count as single
  // levels.
  for (int i = 0; i < m->size; i++) kdd_set_next(m, i, i);
  if (m->tree != nullptr) return ddTreeSiftingAux(m, m->tree, method);
  // No tree: the whole order is one leaf group (no temporary tree needed).
  if (!kdd_valid_method(method)) return 0;
  // The method was tested before this, so an unknown one fails even when there is nothing to
  // reorder.
  if (m->size < 2) return 1;
  return dd_reorder_range(m, 0, m->size - 1, method);
}
