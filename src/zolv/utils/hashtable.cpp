// Bucket counts of the solver's hash tables.
#include "zolv/utils/hashtable.h"

#include <algorithm>

namespace zolv::hsh {

// Picks bucket counts from an ascending list by binary search, which needs the list to stay
// sorted.
const std::uint64_t primes[28] = {
    31ul,        73ul,        151ul,       313ul,        643ul,        1291ul,       2593ul,
    5233ul,      10501ul,     21013ul,     42073ul,      84181ul,      168451ul,     337219ul,
    674701ul,    1349473ul,   2699299ul,   5398891ul,    10798093ul,   21596719ul,   43193641ul,
    86387383ul,  172775299ul, 345550609ul, 691101253ul,  1382202559ul, 2764405229ul, 4294867387ul,
};

std::uint64_t get_next_prime(std::uint64_t n)
{
  const std::uint64_t* p = std::lower_bound(primes, primes + 28, n);
  // 73 gives 73 and 74 gives 151; past the end the last prime repeats, so growth stops there.
  return p == primes + 28 ? primes[27] : *p;
}

}  // namespace zolv::hsh
