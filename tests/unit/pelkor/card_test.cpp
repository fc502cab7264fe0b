// Cardinality encodings, checked on every assignment of up to 10 inputs
// against a population count: the count form for every k, the binary form
// with every bound fixed and with a symbolic bound.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/card.h"
#include "pelkor/model.h"
#include "pelkor_test_util.h"

using namespace pelkor;

namespace {

// Truth table of a over variables 1..n, bit m of the table for the
// assignment m (variable i is bit i-1), by word-parallel simulation.
std::vector<uint64_t> table(AigLit a, unsigned n)
{
  const size_t words = n <= 6 ? 1 : (size_t{1} << (n - 6));
  std::unordered_map<uint64_t, std::vector<uint64_t>> v;
  for (AigLit node : pelkor_test::cone(a)) {
    std::vector<uint64_t> x(words);
    if (aig_is_and(node)) {
      const AigLit l = aig_left(node), r = aig_right(node);
      const std::vector<uint64_t> &tl = v[aig_id(l)], &tr = v[aig_id(r)];
      for (size_t w = 0; w < words; ++w)
        x[w] = (aig_sign(l) ? ~tl[w] : tl[w]) & (aig_sign(r) ? ~tr[w] : tr[w]);
    } else {
      const int idx = aig_var_index(node);
      for (size_t w = 0; w < words; ++w)
        for (unsigned b = 0; b < 64; ++b) {
          const uint64_t m = w * 64 + b;
          const bool bit = idx == 0 || ((m >> (idx - 1)) & 1) != 0;
          if (bit) x[w] |= uint64_t{1} << b;
        }
    }
    v[aig_id(node)] = std::move(x);
  }
  std::vector<uint64_t> t = v[aig_id(a)];
  if (aig_sign(a))
    for (uint64_t &w : t) w = ~w;
  return t;
}

bool bit(const std::vector<uint64_t> &t, uint64_t m) { return ((t[m / 64] >> (m % 64)) & 1) != 0; }

AigList vars(Model &m, unsigned from, unsigned n)
{
  AigList out;
  for (unsigned i = 0; i < n; ++i) out.push_back(m.aig_manager->aig_var(static_cast<int>(from + i)));
  return out;
}

}  // namespace

TEST(Card, CountFormAgainstPopulationCount)
{
  for (unsigned n = 1; n <= 10; ++n) {
    Model m;
    const AigList in = vars(m, 1, n);
    for (unsigned k = 0; k <= n + 1; ++k) {
      const AigLit a = make_atmost(m, in, k);
      if (k >= n) {
        EXPECT_EQ(a, m.aig_manager->aig_true()) << n << " " << k;
        continue;
      }
      const std::vector<uint64_t> t = table(a, n);
      for (uint64_t x = 0; x < (uint64_t{1} << n); ++x)
        ASSERT_EQ(bit(t, x), static_cast<unsigned>(std::popcount(x)) <= k) << n << " " << k << " " << x;
    }
  }
}

TEST(Card, CountFormSmallCases)
{
  Model m;
  AigManager &g = *m.aig_manager;
  const AigList abc = vars(m, 1, 3);
  // k = 0: the conjunction of the negations, folded from true.
  EXPECT_EQ(make_atmost(m, AigList{abc[0], abc[1]}, 0), g.aig_and(aig_not(abc[0]), aig_not(abc[1])));
  // k = 1 over (a, b, c): not OR(a AND OR(b, c), b AND c).
  auto OR = [&](AigLit p, AigLit q) { return aig_not(g.aig_and(aig_not(p), aig_not(q))); };
  const AigLit bc_or = OR(abc[1], abc[2]), bc_and = g.aig_and(abc[1], abc[2]);
  EXPECT_EQ(make_atmost(m, abc, 1), aig_not(OR(g.aig_and(abc[0], bc_or), bc_and)));
}

TEST(Card, BinaryFormWithEveryFixedBound)
{
  for (unsigned n = 0; n <= 10; ++n) {
    Model m;
    const AigList in = vars(m, 1, n);
    AigList bound(get_atmost_num_bits(in));
    for (uint64_t b = 0; b < (uint64_t{1} << bound.size()); ++b) {
      make_number(*m.aig_manager, b, bound);
      const AigLit a = make_atmost(m, in, bound);
      if (n == 0) {
        EXPECT_EQ(a, m.aig_manager->aig_true());
        continue;
      }
      const std::vector<uint64_t> t = table(a, n);
      for (uint64_t x = 0; x < (uint64_t{1} << n); ++x)
        ASSERT_EQ(bit(t, x), static_cast<uint64_t>(std::popcount(x)) <= b) << n << " " << b << " " << x;
    }
  }
}

TEST(Card, BinaryFormWithSymbolicBound)
{
  // Inputs 1..n, bound bits after them; a narrower bound wraps the count.
  for (unsigned n = 1; n <= 6; ++n)
    for (unsigned w = 1; w <= 3; ++w) {
      Model m;
      const AigList in = vars(m, 1, n), bound = vars(m, n + 1, w);
      const std::vector<uint64_t> t = table(make_atmost(m, in, bound), n + w);
      for (uint64_t x = 0; x < (uint64_t{1} << (n + w)); ++x) {
        const uint64_t count = static_cast<uint64_t>(std::popcount(x & ((uint64_t{1} << n) - 1))) % (1u << w);
        ASSERT_EQ(bit(t, x), count <= (x >> n)) << n << " " << w << " " << x;
      }
    }
  // No bound bits: the count modulo 1 is 0, at most 0 (and nothing is
  // written past the empty counter).
  Model m;
  EXPECT_EQ(make_atmost(m, vars(m, 1, 3), AigList{}), m.aig_manager->aig_true());
}

TEST(Card, WidthsAndNumbers)
{
  Model m;
  const std::vector<unsigned> want = {1, 1, 2, 2, 3, 3, 3, 3, 4};
  for (unsigned n = 0; n < want.size(); ++n) EXPECT_EQ(get_atmost_num_bits(vars(m, 1, n)), want[n]) << n;
  AigList bits(3);
  make_number(*m.aig_manager, 5, bits);
  const AigLit T = m.aig_manager->aig_true(), F = m.aig_manager->aig_false();
  EXPECT_EQ(bits, (AigList{T, F, T}));
  AigList two(2);
  make_number(*m.aig_manager, 5, two);
  EXPECT_EQ(two, (AigList{T, F}));
}
