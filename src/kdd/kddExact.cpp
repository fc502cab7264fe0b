// Exact reordering by dynamic programming over the sets of variables placed
// at the bottom of a range (Friedman and Supowit; the bounded variant of
// Drechsler, Drechsler and Günther): the best arrangement of every bottom
// set of k variables is built from those of k - 1 variables.
#include "kdd/kddInt.h"

#include <new>
#include <string>
#include <unordered_map>
#include <vector>

static inline int kdd_size(KddManager* m) { return static_cast<int>(m->keys - static_cast<unsigned>(m->isolated)); }
static inline bool kdd_idle(KddManager* m, int level) {
  return m->subtables[level].keys == 1 && m->vars[m->invperm[level]]->ref == 1;
}
static inline int kdd_level_count(KddManager* m, int level) {
  return static_cast<int>(m->subtables[level].keys) - (m->vars[m->invperm[level]]->ref == 1 ? 1 : 0);
}

// Moves order[p] up to level lower + p for every p; variables not placed
// yet keep their relative order below.
static int dd_exact_shuffle(KddManager* m, const std::vector<int>& order, int lower) {
  for (size_t p = 0; p < order.size(); p++) {
    for (int x = m->perm[order[p]]; x - 1 >= lower + static_cast<int>(p); x--)
      if (kddSwapInPlace(m, x - 1, x) == 0) return 0;
  }
  return 1;
}

// Rows of the largest layer of subsets, C(n, n/2), in doubles.
static double dd_exact_rows(int n) {
  if (n < 2) return 1.0;
  double r = (n + 3) / 2;
  for (int i = r + 1, j = 2; i <= n; i++, j++) r = r * i / j;
  return r;
}

int kddExact(KddManager* m, int lower, int upper) {
  while (lower < upper && kdd_idle(m, lower)) lower++;
  while (lower < upper && kdd_idle(m, upper)) upper--;
  if (lower >= upper) return 1;
  if (!kddSymmSiftingConv(m, lower, upper)) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  int size = upper - lower + 1;
  int idle = 0;
  for (int l = lower + 1; l < upper; l++)
    if (kdd_idle(m, l)) idle++;
  int n = size - idle;
  // A range this wide is not a memory shortage but beyond the method.
  if (n > 33) {
    m->errorCode = KDD_INVALID_ARG;
    return 0;
  }
  // Two layers of rows of `size` entries: refuse up front what the memory
  // limit cannot hold instead of asking the allocator for it.
  double bytes = 2.0 * dd_exact_rows(n) * (size * sizeof(int) + sizeof(int) + 64.0);
  if (m->memoryInUse + bytes > static_cast<double>(m->maxMemory)) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  try {
    std::vector<int> symm(static_cast<size_t>(m->size));
    for (int l = lower; l <= upper; l++) symm[m->invperm[l]] = m->invperm[m->subtables[l].next];
    struct Subset {
      std::vector<int> order;
      int cost;
    };
    std::vector<Subset> oldSets(1), newSets;
    std::unordered_map<std::string, size_t> index;
    for (int l = lower; l <= upper; l++) oldSets[0].order.push_back(m->invperm[l]);
    std::vector<int> best = oldSets[0].order;
    int cost0 = static_cast<int>(m->constants.keys);
    for (int l = upper + 1; l < m->size; l++) cost0 += kdd_level_count(m, l);
    oldSets[0].cost = cost0;
    int upperBound = kdd_size(m);
    auto note_best = [&] {
      if (kdd_size(m) < upperBound) {
        upperBound = kdd_size(m);
        for (int p = 0; p < size; p++) best[p] = m->invperm[lower + p];
      }
    };
    std::string key(static_cast<size_t>(m->size), '0');
    for (int k = 1; k <= size; k++) {
      int level = size - k;
      newSets.clear();
      index.clear();
      for (Subset& s : oldSets) {
        // Lower bound: what lies below is fixed, every level above lower
        // keeps its nodes, and each non-idle position of the rest needs one.
        int bound = s.cost;
        for (int l = 0; l < lower; l++) bound += kdd_level_count(m, l);
        for (int p = 0; p <= level; p++)
          if (!kdd_idle(m, m->perm[s.order[p]])) bound++;
        if (bound >= upperBound) continue;
        std::vector<int> order = s.order;
        if (!dd_exact_shuffle(m, order, lower)) {
          m->errorCode = KDD_MEMORY_OUT;
          return 0;
        }
        note_best();
        for (int j = level;; j--) {
          if (j >= 1 && kdd_idle(m, lower + j - 1)) {
            if (j == 0) break;
            continue;
          }
          int c = s.cost + kdd_level_count(m, lower + level);
          std::fill(key.begin(), key.end(), '0');
          for (int p = level; p < size; p++) key[order[p]] = '1';
          auto it = index.find(key);
          if (it == index.end()) {
            index.emplace(key, newSets.size());
            newSets.push_back({order, c});
          } else if (c < newSets[it->second].cost) {
            newSets[it->second] = {order, c};
          }
          if (j == 0) break;
          // Symmetric partners are interchangeable: try a group only
          // through its member of smallest index among those not placed.
          int v = order[j - 1];
          bool skip = false;
          for (int i = symm[v]; i != v; i = symm[i])
            if (i > v && m->perm[i] <= lower + level) skip = true;
          if (skip) continue;
          for (int p = j - 1; p < level; p++) order[p] = order[p + 1];
          order[level] = v;
          if (!dd_exact_shuffle(m, order, lower)) {
            m->errorCode = KDD_MEMORY_OUT;
            return 0;
          }
          note_best();
        }
      }
      std::swap(oldSets, newSets);
    }
    if (!dd_exact_shuffle(m, best, lower)) {
      m->errorCode = KDD_MEMORY_OUT;
      return 0;
    }
    return 1;
  } catch (const std::bad_alloc&) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
}
