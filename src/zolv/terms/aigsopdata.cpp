// Sum-of-products covers of every 4-input function, computed instead of
// read from stored text: a minimum cover by prime implicants, found by
// branch and bound on the uncovered minterm with the fewest primes covering
// it (at most 8 cubes, so the search stays small; all 65,536 covers take a
// few tens of milliseconds, so each is found when first read).
#include "zolv/terms/aigmanager.h"

namespace zolv {

namespace {

const int digit_weight[4] = {27, 9, 3, 1};

// The minterms (bit k for the assignment where variable i is bit i of k)
// covered by each of the 81 cube codes.
struct CubeMasks {
  std::uint16_t mask[81];
  CubeMasks()
  {
    for (int code = 0; code < 81; ++code) {
      unsigned m = 0;
      for (unsigned k = 0; k < 16; ++k) {
        bool in = true;
        for (int i = 0; i < 4 && in; ++i) {
          int d = code / digit_weight[i] % 3;
          in = d == 2 || static_cast<int>((k >> i) & 1) == d;
        }
        if (in) m |= 1u << k;
      }
      mask[code] = static_cast<std::uint16_t>(m);
    }
  }
};

struct CoverSearch {
  int nprimes = 0;
  unsigned char prime[81];
  unsigned prime_mask[81];
  int best = 0;
  unsigned char best_cubes[16];
  unsigned char current[16];

  // The recursion is at most 16 deep: each level covers a new minterm.
  void search(unsigned uncovered, int depth)
  {
    if (!uncovered) {
      if (depth < best) {
        best = depth;
        for (int i = 0; i < depth; ++i) best_cubes[i] = current[i];
      }
      return;
    }
    if (depth + 1 >= best) return;
    int pick = -1, fewest = 82;
    for (unsigned k = 0; k < 16; ++k) {
      if (!((uncovered >> k) & 1)) continue;
      int n = 0;
      for (int p = 0; p < nprimes; ++p) n += (prime_mask[p] >> k) & 1;
      if (n < fewest) fewest = n, pick = static_cast<int>(k);
    }
    for (int p = 0; p < nprimes; ++p)
      if ((prime_mask[p] >> pick) & 1) {
        current[depth] = prime[p];
        search(uncovered & ~prime_mask[p], depth + 1);
      }
  }
};

}  // namespace

void AigManager::SopTable::fill(std::size_t t) const
{
  static const CubeMasks cubes;
  CoverSearch s;
  d_done[t] = 1;
  if (t == 0) return;
  for (int code = 0; code < 81; ++code) {
    if ((cubes.mask[code] & ~t) != 0) continue;
    // Prime: no cube with one literal fewer is an implicant.
    bool prime = true;
    for (int i = 0; i < 4 && prime; ++i) {
      int d = code / digit_weight[i] % 3;
      if (d != 2) prime = (cubes.mask[code + (2 - d) * digit_weight[i]] & ~t) != 0;
    }
    if (prime) {
      s.prime[s.nprimes] = static_cast<unsigned char>(code);
      s.prime_mask[s.nprimes++] = cubes.mask[code];
    }
  }
  s.best = 17;
  s.search(static_cast<unsigned>(t), 0);
  d_covers[t].assign(s.best_cubes, s.best_cubes + s.best);
}

void AigManager::cnf_init_sop_data(SopTable& table)
{
  for (std::size_t t = 0; t < table.size(); ++t) (void)table[t];
}

}  // namespace zolv
