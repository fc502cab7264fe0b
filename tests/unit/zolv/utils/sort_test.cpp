// The solver's sort against std::sort on the input shapes that reach each of
// its paths: selection sort, the kernel with the final insertion pass, and
// the heap sort at the depth limit.
#include "zolv/utils/sort.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// The classic median-of-3 killer (Musser): for each pair of positions the
// median-of-three pivot is the second smallest value, so every partition
// splits off two elements.
std::vector<int> median_killer(std::size_t n)
{
  std::vector<int> v(n);
  std::size_t k = n / 2;
  for (std::size_t i = 1; i <= k; ++i) {
    if (i % 2 == 1) {
      v[i - 1] = int(i);
      v[i] = int(k + i);
    }
    v[k + i - 1] = int(2 * i);
  }
  if (n % 2) v[n - 1] = int(n);
  return v;
}

std::vector<int> make_input(const std::string& shape, std::size_t n, std::mt19937& rng)
{
  std::vector<int> v(n);
  if (shape == "random")
    for (auto& x : v) x = int(rng() % (n + 1));
  else if (shape == "sorted")
    for (std::size_t i = 0; i < n; ++i) v[i] = int(i);
  else if (shape == "reversed")
    for (std::size_t i = 0; i < n; ++i) v[i] = int(n - i);
  else if (shape == "equal")
    std::fill(v.begin(), v.end(), 4);
  else
    v = median_killer(n);
  return v;
}

// Counts comparisons in a shared counter and in its own copy.
struct CountingLess {
  long* shared;
  long own = 0;
  bool operator()(int a, int b)
  {
    ++own;
    if (shared) ++*shared;
    return a < b;
  }
};

TEST(ZolvSort, AgreesWithStdSort)
{
  std::mt19937 rng(7);
  for (std::size_t n : {0ul, 1ul, 2ul, 15ul, 16ul, 17ul, 1000ul, 100000ul})
    for (const char* shape : {"random", "sorted", "reversed", "equal", "killer"}) {
      std::vector<int> v = make_input(shape, n, rng);
      std::vector<int> expect = v;
      std::sort(expect.begin(), expect.end());
      std::vector<int> a = v;
      zolv::sort(a, std::less<int>());
      EXPECT_EQ(a, expect) << shape << " " << n;
      std::vector<int> b = v;
      zolv::sortimpl::sort(b.data(), b.size(), [](int x, int y) { return x < y; });
      EXPECT_EQ(b, expect) << shape << " " << n;
    }
}

// Pairs sorted by key only: an unstable sort still orders the keys and keeps
// every element.
TEST(ZolvSort, EqualKeysStayOrderedPermutation)
{
  std::mt19937 rng(3);
  std::vector<std::pair<int, int>> v(3000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = {int(rng() % 10), int(i)};
  auto w = v;
  zolv::sort(w, [](const auto& a, const auto& b) { return a.first < b.first; });
  EXPECT_TRUE(std::is_sorted(w.begin(), w.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
  std::sort(v.begin(), v.end());
  std::sort(w.begin(), w.end());
  EXPECT_EQ(v, w);
}

TEST(ZolvSort, FifteenElementsUseSelectionSortAlone)
{
  // Selection sort makes exactly n(n-1)/2 comparisons.
  std::vector<int> v = {9, 3, 14, 1, 0, 7, 2, 11, 5, 13, 8, 6, 4, 12, 10};
  long calls = 0;
  zolv::sort(v, CountingLess{&calls});
  EXPECT_EQ(calls, 15 * 14 / 2);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
}

TEST(ZolvSort, ComparatorStateStaysInCopies)
{
  std::mt19937 rng(5);
  std::vector<int> v = make_input("random", 500, rng);
  long calls = 0;
  CountingLess less{&calls};
  zolv::sort(v, less);
  EXPECT_GT(calls, 0);
  EXPECT_EQ(less.own, 0);
}

// Heap sort ends the quicksort after 32 levels: on the killer input the
// quicksort alone would need about n/2 levels and n^2/4 comparisons.
TEST(ZolvSort, KillerInputReachesTheHeapSort)
{
  const std::size_t n = 100000;
  std::vector<int> v = median_killer(n);
  long calls = 0;
  zolv::sort(v, CountingLess{&calls});
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  EXPECT_LT(calls, 100L * long(n));

  // The kernel alone with depth 32 on the killer leaves runs ordered: after
  // it, the array is sorted except inside runs of at most 15.
  std::vector<int> w = median_killer(n);
  zolv::sortimpl::do_sort(w.data(), w.size(), std::less<int>(), 32);
  std::vector<int> sorted = w;
  std::sort(sorted.begin(), sorted.end());
  std::size_t misplaced_far = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto lo = std::lower_bound(sorted.begin(), sorted.end(), w[i]) - sorted.begin();
    auto hi = std::upper_bound(sorted.begin(), sorted.end(), w[i]) - sorted.begin();
    if (long(i) + 15 < lo || long(i) > hi + 15) ++misplaced_far;
  }
  EXPECT_EQ(misplaced_far, 0u);
}

}  // namespace
