// Window permutation reordering: windows of 2, 3 or 4 adjacent levels slide
// over a range and each is left in its smallest arrangement, found by
// visiting all arrangements with one adjacent swap per step (a local
// exhaustive search in the manner of Fujita et al. and Ishiura et al.).
#include "kdd/kddInt.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Arrangements by code (index = code); letters name the variables that
// started at the window's levels, top to bottom.
const char* const kArr3[7] = {"", "ABC", "BAC", "BCA", "CBA", "CAB", "ACB"};
const char* const kArr4[25] = {"",     "ABCD", "ACBD", "CABD", "ACDB", "CBAD", "CADB", "BACD", "ABDC",
                               "ADCB", "BCAD", "CBDA", "CDAB", "BADC", "ADBC", "DACB", "BCDA", "CDBA",
                               "DCAB", "BDAC", "DABC", "BDCA", "DCBA", "DBAC", "DBCA"};

int arrangement_code(const char* const* table, int count, const char* cur) {
  for (int c = 1; c <= count; c++)
    if (std::strcmp(table[c], cur) == 0) return c;
  return 0;
}

}  // namespace

static inline int kdd_size(KddManager* m) { return static_cast<int>(m->keys - static_cast<unsigned>(m->isolated)); }

// Brings the window at `base` from arrangement `cur` to `want` by adjacent
// swaps (each letter in turn is bubbled up to its place).
static int dd_window_goto(KddManager* m, int base, char* cur, const char* want) {
  int k = static_cast<int>(std::strlen(cur));
  for (int pos = 0; pos < k; pos++) {
    int at = pos;
    while (cur[at] != want[pos]) at++;
    for (int j = at; j > pos; j--) {
      if (kddSwapInPlace(m, base + j - 1, base + j) == 0) return 0;
      std::swap(cur[j - 1], cur[j]);
    }
  }
  return 1;
}

static int dd_window2(KddManager* m, int low, int high) {
  if (high - low < 1) return 0;
  int size = kdd_size(m);
  for (int x = low; x < high; x++) {
    if (kddRangeHasBound(m, x, x + 1)) continue;
    int res = kddSwapInPlace(m, x, x + 1);
    if (res == 0) return 0;
    if (res >= size) {
      res = kddSwapInPlace(m, x, x + 1);
      if (res == 0) return 0;
    }
    size = res;
  }
  return 1;
}

// One step over a window of k = 3 or 4 levels: the code it leaves, 0 on
// failure. Ties: in 3-windows the earlier visit wins, in 4-windows the
// lower code.
static int dd_permute_window(KddManager* m, int w, int k) {
  // Windows over a bound variable stay as they are.
  if (kddRangeHasBound(m, w, w + k - 1)) return 1;
  static const int seq3[5] = {0, 1, 0, 1, 0};
  static const int seq4[23] = {0, 2, 0, 1, 2, 0, 2, 1, 0, 2, 0, 1, 2, 0, 2, 1, 0, 2, 0, 1, 2, 0, 2};
  const int* seq = k == 3 ? seq3 : seq4;
  int steps = k == 3 ? 5 : 23;
  const char* const* table = k == 3 ? kArr3 : kArr4;
  int count = k == 3 ? 6 : 24;
  char cur[5] = {'A', 'B', 'C', 'D', '\0'};
  cur[k] = '\0';
  int best = 1;
  int bestSize = kdd_size(m);
  for (int s = 0; s < steps; s++) {
    int a = w + seq[s];
    int size = kddSwapInPlace(m, a, a + 1);
    if (size == 0) return 0;
    std::swap(cur[seq[s]], cur[seq[s] + 1]);
    int code = arrangement_code(table, count, cur);
    if (size < bestSize || (k == 4 && size == bestSize && code < best)) {
      best = code;
      bestSize = size;
    }
  }
  if (std::strcmp(cur, table[best]) != 0 && !dd_window_goto(m, w, cur, table[best])) return 0;
  return best;
}

// Windows to revisit after window i left arrangement `code`, as offsets.
static void dd_marks(int k, int code, std::vector<int>& marks) {
  marks.clear();
  if (k == 2) {
    marks = {1, -1};
    return;
  }
  if (k == 3) {
    switch (code) {
      case 2: marks = {1, -2}; break;
      case 3: case 4: case 5: marks = {2, 1, -1, -2}; break;
      case 6: marks = {2, -1}; break;
      default: break;
    }
    return;
  }
  switch (code) {
    case 1: break;
    case 7: marks = {1, -3}; break;
    case 13: marks = {3, 1, -1, -3}; break;
    case 8: marks = {3, -1}; break;
    case 14: case 9: case 4: marks = {3, 2, -1, -2}; break;
    case 10: case 5: case 3: marks = {2, 1, -2, -3}; break;
    case 2: marks = {2, -2}; break;
    default: marks = {3, 2, 1, -1, -2, -3}; break;
  }
}

static int dd_window_conv(KddManager* m, int low, int high, int k) {
  int n = high - low - (k - 2);
  if (n < 1) return 0;
  std::vector<char> event;
  try {
    event.assign(static_cast<size_t>(n), 1);
  } catch (const std::bad_alloc&) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  std::vector<int> marks;
  int res = kdd_size(m);
  for (;;) {
    bool changed = false;
    for (int i = 0; i < n; i++) {
      if (!event[i]) continue;
      int code;
      if (k == 2) {
        int size = res;
        if (kddRangeHasBound(m, low + i, low + i + 1)) {
          event[i] = 0;
          continue;
        }
        res = kddSwapInPlace(m, low + i, low + i + 1);
        if (res == 0) return 0;
        if (res >= size) {
          res = kddSwapInPlace(m, low + i, low + i + 1);
          if (res == 0) return 0;
        }
        code = res < size ? 2 : 1;
      } else {
        code = dd_permute_window(m, low + i, k);
        if (code == 0) return 0;
        res = kdd_size(m);
      }
      if (code != 1) {
        changed = true;
        dd_marks(k, code, marks);
        for (int d : marks) {
          int j = i + d;
          if (j >= 0 && j < n) event[j] = 1;
        }
      }
      event[i] = 0;
    }
    if (!changed) return 1;
  }
}

int kddWindowReorder(KddManager* m, int low, int high, int method) {
  if (method < 8 || method > 13) return 0;
  // A range of one level has no window: nothing to do, which is not a
  // failure of the whole reordering.
  if (high <= low) return 1;
  int d = high - low;
  switch (method) {
    case 8:
      return dd_window2(m, low, high);
    case 9:
      if (d < 2) return dd_window2(m, low, high);
      for (int x = low; x + 1 < high; x++)
        if (dd_permute_window(m, x, 3) == 0) return 0;
      return 1;
    case 10:
      if (d < 2) return dd_window2(m, low, high);
      if (d == 2) return dd_permute_window(m, low, 3) != 0 ? 1 : 0;
      for (int w = low; w + 2 < high; w++)
        if (dd_permute_window(m, w, 4) == 0) return 0;
      return 1;
    case 11:
      return dd_window_conv(m, low, high, 2);
    case 12:
      return dd_window_conv(m, low, high, d < 2 ? 2 : 3);
    default:
      return dd_window_conv(m, low, high, d < 2 ? 2 : (d < 3 ? 3 : 4));
  }
}
