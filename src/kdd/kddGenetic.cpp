// Genetic reordering (after Drechsler, Becker and Göckel): a population of
// sifted orders of a range, partially matched crossover of parents chosen by
// roulette wheel, children replacing the largest individual; orders already
// built are looked up instead of built again.
#include "kdd/kddInt.h"

#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// Searches for a small variable order of a range by breeding. kddGa sifts the range, seeds the
// rows of GaRun with that order, its reverse and random permutations, and has build turn rows into
// sifted orders with their sizes. Each round then crosses two parent rows into the two spare rows,
// and a child smaller than the row picked by largest replaces it. The manager holds one order at a
// time and the rows only describe orders, so the winner is built again at the end.
constexpr double kCoinDivisor = 2147483561.0;

// The hash depends on position: {1, 2} gives 1 * 997 + 2 = 999, {2, 1} gives 1995. The negation is
// done in 64 bits because the least 32-bit value has no positive counterpart.
struct OrderHash {
  size_t operator()(const std::vector<int>& key) const {
    uint32_t h = 0;
    for (int v : key) h = h * 997u + static_cast<uint32_t>(v);
    int32_t s = static_cast<int32_t>(h);
    return s < 0 ? static_cast<size_t>(-static_cast<int64_t>(s)) : static_cast<size_t>(s);
  }
};

// One run: rows of the population and the two children.
struct GaRun {
  KddManager* m;
  int lower, upper, numvars, popsize;
  std::vector<std::vector<int>> order;  // popsize + 2 rows
  std::vector<int> size;
  // Number of rows holding an order, kept at the row that computed names for it; a duplicate row's
  // own count stays 0.
  std::vector<int> repeat;
  std::unordered_map<std::vector<int>, int, OrderHash> computed;
  bool useTable = true;

  int current_size() { return static_cast<int>(m->keys - static_cast<unsigned>(m->isolated)); }

  int build(int num) {
    if (useTable) {
      auto it = computed.find(order[num]);
      if (it != computed.end()) {
        size[num] = size[it->second];
        return 1;
      }
    }
    // Past twenty times the size of row 0 the remaining moves are dropped, and sifting goes on
    // from the order reached.
    long limit = 20L * size[0];
    for (int j = 0; j < numvars; j++) {
      for (int x = m->perm[order[num][j]]; x - 1 >= lower + j; x--)
        if (kddSwapInPlace(m, x - 1, x) == 0) return 0;
      if (current_size() > limit) break;
    }
    if (!kddSifting(m, lower, upper)) return 0;
    // Sifting changed the order, so the row is rewritten to agree with its size and to be the key
    // that record files.
    for (int i = 0; i < numvars; i++) order[num][i] = m->invperm[lower + i];
    size[num] = current_size();
    return 1;
  }

  void record(int row) {
    auto it = computed.find(order[row]);
    if (it != computed.end()) {
      repeat[it->second]++;
    } else {
      computed.emplace(order[row], row);
      repeat[row] = 1;
    }
  }

  // Rows with a count above 1 are passed over, since the table refers their duplicates to them.
  // Among the rest the largest wins, the later row on a tie.
  int largest() {
    int big = 0;
    while (big < popsize && repeat[big] > 1) big++;
    if (big == popsize) big = 0;
    for (int i = big + 1; i < popsize; i++)
      if (size[i] >= size[big] && repeat[i] <= 1) big = i;
    return big;
  }

  // Row picked by the roulette wheel; a spin past the last slot (rounding)
  // takes the last row, never a child's row.
  int spin(const std::vector<double>& wheel) {
    double s = wheel[popsize - 1] * static_cast<double>(Kdd_Random()) / kCoinDivisor;
    for (int i = 0; i < popsize; i++)
      if (s <= wheel[i]) return i;
    return popsize - 1;
  }
};

}  // namespace

int kddGa(KddManager* m, int lower, int upper) {
  if (!kddSifting(m, lower, upper)) return 0;
  int numvars = upper - lower + 1;
  // Crossover needs two distinct cut positions.
  if (numvars < 2) return 1;
  GaRun run;
  run.m = m;
  run.lower = lower;
  run.upper = upper;
  run.numvars = numvars;
  int popsize = m->populationSize;
  if (popsize == 0) popsize = std::min(3 * numvars, 120);
  // Two different parents must exist, or the loop that draws dad would not end.
  if (popsize < 4) popsize = 4;
  run.popsize = popsize;
  try {
    run.order.assign(static_cast<size_t>(popsize + 2), std::vector<int>(static_cast<size_t>(numvars), 0));
    run.size.assign(static_cast<size_t>(popsize + 2), 0);
    run.repeat.assign(static_cast<size_t>(popsize), 0);
    for (int i = 0; i < numvars; i++) {
      run.order[0][i] = m->invperm[lower + i];
      run.order[1][numvars - 1 - i] = m->invperm[lower + i];
    }
    run.size[0] = run.current_size();
    run.computed.emplace(run.order[0], 0);
    run.repeat[0] = 1;
    std::vector<char> used(static_cast<size_t>(numvars));
    for (int r = 2; r < popsize; r++) {
      std::fill(used.begin(), used.end(), 0);
      for (int j = 0; j < numvars; j++) {
        int next;
        do {
          next = static_cast<int>(Kdd_Random() % numvars);
        } while (used[next]);
        used[next] = 1;
        run.order[r][j] = m->invperm[lower + next];
      }
    }
    for (int i = 1; i < popsize; i++) {
      if (!run.build(i)) return 0;
      run.record(i);
    }
    int cross = m->numberXovers;
    if (cross == 0) cross = std::min(3 * numvars, 60);
    std::vector<int> invA(static_cast<size_t>(m->size)), invB(static_cast<size_t>(m->size));
    std::vector<double> wheel(static_cast<size_t>(popsize));
    for (int c = 0; c < cross; c++) {
      // Slots are 1 / size wide, so a row of 50 nodes is twice as likely to be drawn as one of
      // 100.
      wheel[0] = 1.0 / run.size[0];
      for (int i = 1; i < popsize; i++) wheel[i] = wheel[i - 1] + 1.0 / run.size[i];
      int mom = run.spin(wheel), dad;
      do {
        dad = run.spin(wheel);
      } while (dad == mom);
      int cut1 = static_cast<int>(Kdd_Random() % numvars), cut2;
      do {
        cut2 = static_cast<int>(Kdd_Random() % numvars);
      } while (cut2 == cut1);
      std::fill(invA.begin(), invA.end(), -1);
      std::fill(invB.begin(), invB.end(), -1);
      std::vector<int>& A = run.order[popsize];
      std::vector<int>& B = run.order[popsize + 1];
      const std::vector<int>& M = run.order[mom];
      const std::vector<int>& D = run.order[dad];
      for (int i = cut1; i != cut2; i = (i + 1) % numvars) {
        A[i] = D[i];
        invA[A[i]] = i;
        B[i] = M[i];
        invB[B[i]] = i;
      }
      // Positions outside the cut section take the other parent's variable, following the
      // section's exchanges while it is already placed. With M = {0, 1, 2, 3}, D = {2, 3, 0, 1}
      // and cuts 1 and 2, A[1] = 3; at i = 3, M[3] = 3 is taken at position 1, so A[3] = M[1] = 1
      // and A = {0, 3, 2, 1}.
      for (int i = cut2; i != cut1; i = (i + 1) % numvars) {
        int v = i, u;
        do {
          u = M[v];
          v = invA[u];
        } while (v != -1);
        A[i] = u;
        invA[u] = i;
        v = i;
        do {
          u = D[v];
          v = invB[u];
        } while (v != -1);
        B[i] = u;
        invB[u] = i;
      }
      for (int child = popsize; child <= popsize + 1; child++) {
        if (!run.build(child)) return 0;
        int large = run.largest();
        if (run.size[child] < run.size[large]) {
          auto it = run.computed.find(run.order[large]);
          if (it == run.computed.end()) return 0;
          // The count is dropped while order[large] still holds the old key.
          if (--run.repeat[it->second] == 0) run.computed.erase(it);
          run.order[large] = run.order[child];
          run.size[large] = run.size[child];
          run.record(large);
        }
      }
    }
    int best = 0;
    for (int i = 1; i < popsize; i++)
      if (run.size[i] < run.size[best]) best = i;
    run.computed.clear();
    // A table hit would return without moving any level, so the look-up is turned off to make
    // build reorder the manager.
    run.useTable = false;
    return run.build(best);
  } catch (const std::bad_alloc&) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
}
