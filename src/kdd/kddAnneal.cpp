// Simulated-annealing reordering (after Bollig, Löbbing and Wegener): random
// exchanges and jumps of variables at a falling temperature, accepting a
// worse order with a probability that shrinks with the temperature; the
// best order seen is restored at the end.
#include "kdd/kddInt.h"

#include <cmath>
#include <new>
#include <vector>

namespace {
constexpr double kInitTemp = 0.6;
constexpr double kGenPerVar = 15.0;
constexpr double kCooling = 0.9;
constexpr double kStopTemp = 1.0;
// Cumulative bounds for one coin: below 0.4 an exchange, below 0.76 a jump from y to x (36%),
// otherwise a jump from x to y (24%).
constexpr double kExchangeProb = 0.4;
constexpr double kJumpUpProb = 0.76;
constexpr double kExchangeGrowth = 1.2;
constexpr double kCoinDivisor = 2147483561.0;
}  // namespace

static inline int kdd_size(KddManager* m) { return static_cast<int>(m->keys - static_cast<unsigned>(m->isolated)); }

// Keeps the position reached when it improved on `initial` or the coin
// accepts it at this temperature, otherwise walks back to the best size.
static int dd_accept(KddManager* m, KddMove* moves, int initial, double temp) {
  int best = initial;
  for (KddMove* mv = moves; mv != nullptr; mv = mv->next)
    if (mv->size < best) best = mv->size;
  // No size below the start was seen, so the final size is at least `initial` and diff cannot
  // wrap. Growth by 10 at temperature 20 is accepted when the coin is below exp(-0.5), about 0.61.
  if (best == initial) {
    double coin = static_cast<double>(Kdd_Random()) / kCoinDivisor;
    unsigned diff = static_cast<unsigned>(kdd_size(m) - initial);
    if (coin < std::exp(-static_cast<double>(diff) / temp)) return 1;
  }
  // The newest swap comes first in the list, and swapping the same pair again undoes it. The walk
  // stops at the first position whose size equals best, which need not be the starting order.
  for (KddMove* mv = moves; mv != nullptr; mv = mv->next) {
    if (kdd_size(m) == best) return 1;
    if (kddSwapInPlace(m, static_cast<int>(mv->x), static_cast<int>(mv->y)) == 0) return 0;
  }
  return 1;
}

static bool dd_record(KddManager* m, KddMove** moves, int x, int y, int* size) {
  *size = kddSwapInPlace(m, x, y);
  // A size of 0 from the swap means that it failed.
  if (*size == 0) return false;
  KddMove* mv = kddNewMove(m, static_cast<unsigned>(x), static_cast<unsigned>(y), 0, *size, *moves);
  if (mv == nullptr) return false;
  *moves = mv;
  return true;
}

// Trades the variables at levels x < y by moving them towards and past each other. For levels 2
// and 5 the swaps are 2-3, 4-5, 3-4, 4-5, 2-3, and the variables between them end up where they
// were.
static int dd_exchange(KddManager* m, int x, int y, double temp) {
  KddMove* moves = nullptr;
  int xRef = x, yRef = y, xNext = x + 1, yNext = y - 1;
  int initial = kdd_size(m), limit = initial, size = initial;
  bool ok = true;
  for (;;) {
    if (xNext == yNext) {
      ok = dd_record(m, &moves, x, xNext, &size) && dd_record(m, &moves, yNext, y, &size) &&
           dd_record(m, &moves, x, xNext, &size);
      std::swap(x, y);
    } else if (x == yNext) {
      ok = dd_record(m, &moves, x, xNext, &size);
      std::swap(x, y);
    } else {
      ok = dd_record(m, &moves, x, xNext, &size) && dd_record(m, &moves, yNext, y, &size);
      x = xNext;
      y = yNext;
    }
    if (!ok) break;
    xNext = x + 1;
    yNext = y - 1;
    if (xNext > yRef) break;
    if (static_cast<double>(size) > kExchangeGrowth * limit) break;
    if (size < limit) limit = size;
  }
  // After a full exchange y has reached xRef and the test is false. The extra step is taken only
  // when the growth limit ended the loop early.
  if (ok && yNext >= xRef) ok = dd_record(m, &moves, yNext, y, &size);
  if (ok) ok = dd_accept(m, moves, initial, temp) != 0;
  kddFreeMoves(m, moves);
  return ok ? 1 : 0;
}

// x must be at one end of the range and travels towards the other, until the size exceeds
// maxGrowth times the smallest seen. A one-level range succeeds without a move; a start inside the
// range returns 0.
int ddJumpingAux(KddManager* m, int x, int xLow, int xHigh, double temp) {
  int initial = kdd_size(m), limit = initial, size = initial;
  KddMove* moves = nullptr;
  bool ok = true;
  if (x - 1 < xLow) {
    if (x + 1 > xHigh) return 1;
    for (int y = x + 1; y <= xHigh; x = y, y = x + 1) {
      if (!(ok = dd_record(m, &moves, x, y, &size))) break;
      if (static_cast<double>(size) > m->maxGrowth * limit) break;
      if (size < limit) limit = size;
    }
  } else if (x + 1 > xHigh) {
    for (int y = x - 1; y >= xLow; x = y, y = x - 1) {
      if (!(ok = dd_record(m, &moves, y, x, &size))) break;
      if (static_cast<double>(size) > m->maxGrowth * limit) break;
      if (size < limit) limit = size;
    }
  } else {
    std::fprintf(m->err, "Unexpected condition in ddJumping\n");
    return 0;
  }
  if (ok) ok = dd_accept(m, moves, initial, temp) != 0;
  kddFreeMoves(m, moves);
  return ok ? 1 : 0;
}

// Moves the variables of `order` to levels lower, lower+1, ... in turn.
int kddRestoreOrder(KddManager* m, const int* order, int n, int lower) {
  // Variables already placed stay put, because the next one starts at level lower + i or deeper
  // and rises no higher than that. To get A B C from B C A, A rises two levels and the rest is in
  // place.
  for (int i = 0; i < n; i++) {
    for (int x = m->perm[order[i]]; x - 1 >= lower + i; x--)
      if (kddSwapInPlace(m, x - 1, x) == 0) return 0;
  }
  return 1;
}

int kddAnnealing(KddManager* m, int lower, int upper) {
  if (!kddSifting(m, lower, upper)) return 0;
  int n = upper - lower + 1;
  // Moves need two distinct levels: a one-level range is done.
  if (n < 2) return 1;
  int size = kdd_size(m), bestSize = size;
  std::vector<int> best;
  try {
    best.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  for (int i = 0; i < n; i++) best[i] = m->invperm[lower + i];
  double temp = kInitTemp * size;
  int generations = static_cast<int>(kGenPerVar * n);
  // Four different start values keep the loop from ending before real sizes fill them. It ends
  // once the temperature is at most kStopTemp and the last four sizes are equal.
  int c1 = size + 10, c2 = size + 20, c3 = size, c4 = size + 30;
  while (temp > kStopTemp || c1 != c2 || c2 != c3 || c3 != c4) {
    for (int g = 0; g < generations; g++) {
      int x = static_cast<int>(Kdd_Random() % n);
      int y;
      // Ends only because n is at least 2 here.
      do {
        y = static_cast<int>(Kdd_Random() % n);
      } while (y == x);
      x += lower;
      y += lower;
      if (x > y) std::swap(x, y);
      double coin = static_cast<double>(Kdd_Random()) / kCoinDivisor;
      int ok;
      if (coin < kExchangeProb)
        ok = dd_exchange(m, x, y, temp);
      else if (coin < kJumpUpProb)
        ok = ddJumpingAux(m, y, x, y, temp);
      else
        ok = ddJumpingAux(m, x, x, y, temp);
      if (!ok) return 0;
      size = kdd_size(m);
      if (size < bestSize) {
        bestSize = size;
        for (int i = 0; i < n; i++) best[i] = m->invperm[lower + i];
      }
    }
    c1 = c2;
    c2 = c3;
    c3 = c4;
    c4 = size;
    double newTemp = kCooling * temp;
    // Fewer moves are tried as it cools: from 100 to 90 the factor is about 0.977, so 150 moves
    // become 146. The guard also keeps log(temp) above zero, as temp is larger than newTemp.
    if (newTemp >= 1.0) generations = static_cast<int>(std::log(newTemp) / std::log(temp) * generations);
    temp = newTemp;
  }
  return kddRestoreOrder(m, best.data(), n, lower);
}
