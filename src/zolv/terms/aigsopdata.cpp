// Sum-of-products covers of every 4-input function, computed instead of
// read from stored text: the prime implicants of the function, the
// essential ones first, then greedily the prime covering the most
// uncovered minterms, and finally a pass that drops cubes the others cover.
#include <bit>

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

}  // namespace

void AigManager::cnf_init_sop_data(SopTable& table)
{
  static const CubeMasks cubes;
  table.clear();
  table.resize(65536);
  unsigned char primes[81];
  unsigned char chosen[16];
  for (unsigned t = 1; t < 65536; ++t) {
    int np = 0;
    for (int code = 0; code < 81; ++code) {
      unsigned m = cubes.mask[code];
      if ((m & ~t) != 0) continue;
      // Prime: no cube with one literal fewer is an implicant.
      bool prime = true;
      for (int i = 0; i < 4 && prime; ++i) {
        int d = code / digit_weight[i] % 3;
        if (d == 2) continue;
        int wider = code + (2 - d) * digit_weight[i];
        prime = (cubes.mask[wider] & ~t) != 0;
      }
      if (prime) primes[np++] = static_cast<unsigned char>(code);
    }
    int nc = 0;
    unsigned covered = 0;
    for (unsigned k = 0; k < 16; ++k) {
      if (!((t >> k) & 1) || ((covered >> k) & 1)) continue;
      int only = -1, count = 0;
      for (int p = 0; p < np && count < 2; ++p)
        if ((cubes.mask[primes[p]] >> k) & 1) only = p, ++count;
      if (count == 1) {
        chosen[nc++] = primes[only];
        covered |= cubes.mask[primes[only]];
      }
    }
    while ((covered & t) != t) {
      int best = -1, best_gain = 0;
      for (int p = 0; p < np; ++p) {
        int gain = std::popcount(cubes.mask[primes[p]] & ~covered & t);
        if (gain > best_gain) best = p, best_gain = gain;
      }
      chosen[nc++] = primes[best];
      covered |= cubes.mask[primes[best]];
    }
    std::vector<unsigned char>& entry = table[t];
    for (int i = 0; i < nc; ++i) {
      unsigned others = 0;
      for (int j = 0; j < nc; ++j)
        if (j != i && chosen[j] != 0xFF) others |= cubes.mask[chosen[j]];
      if ((cubes.mask[chosen[i]] & ~others) == 0) chosen[i] = 0xFF;
    }
    for (int i = 0; i < nc; ++i)
      if (chosen[i] != 0xFF) entry.push_back(chosen[i]);
  }
}

}  // namespace zolv
