// Key hashes and equalities of the theory components' tables, the traversal
// order that follows from them (checked against a model of the buckets), and
// the table's behaviour when an allocation fails.
#include "zolv/utils/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <list>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "zolv/utils/qnumber.h"

namespace {

using zolv::BoundLit;
using zolv::TheoryLit;
using zolv::UnorderedEdge;
using zolv::hsh::HashMap;
using zolv::hsh::HashSet;

// Terms by their shape only: the id is the first word.
struct FakeTerm {
  std::uint64_t id;
  std::uint64_t pad;
};

const zolv::Term* T(const FakeTerm& f) { return reinterpret_cast<const zolv::Term*>(&f); }

struct Node {
  int id;
};

struct Eq {
  const zolv::Term* left;
  const zolv::Term* right;
};

struct Lemma {
  std::vector<BoundLit> lits;
};

template <class Table>
std::vector<std::pair<int, std::string>> entries(const Table& t)
{
  std::vector<std::pair<int, std::string>> r;
  for (const auto& e : t) r.push_back(e);
  return r;
}

TEST(KeyHashing, ValuesOfTheRules)
{
  FakeTerm a{1, 0}, b{2, 0}, c{7, 0};
  zolv::PairHasher h;
  EXPECT_EQ(h(std::make_pair(1, 2)), (1ull << 32) + 2);
  EXPECT_EQ(h(std::make_pair(1, 2)) % 31, 6u);
  EXPECT_EQ(h(std::make_pair(-1, 0)), ~0ull);
  EXPECT_EQ(h(std::make_pair(T(a), T(c))), (1ull << 32) | 7);
  Node n1{-2}, n2{3};
  EXPECT_EQ(h(std::make_pair(&n1, &n2)), zolv::keys::rot32(std::uint64_t(-2)) | 3);
  EXPECT_EQ(h(T(c)), 7u);
  EXPECT_EQ(zolv::DynAckHashEq()(std::make_pair(T(b), T(c))), (2ull << 32) + 7);

  // The int -1 in a new table and after one growth.
  HashSet<int> s;
  EXPECT_EQ(s.insert(-1).first.bucket_index(), 15u);
  for (int i = 0; i < 21; ++i) s.insert(i);
  EXPECT_EQ(s.size(), 22u);
  EXPECT_EQ(s.bucket_count(), 31u);
  s.insert(100);
  EXPECT_EQ(s.bucket_count(), 73u);
  std::size_t idx;
  HashSet<int>::Bucket* node;
  EXPECT_TRUE(s.do_find(-1, idx, node));
  EXPECT_EQ(idx, 1u);

  // Edges are undirected and keep the first orientation.
  HashMap<UnorderedEdge, int, zolv::Hasher<UnorderedEdge>> edges;
  edges[UnorderedEdge{T(a), T(b)}] = 5;
  auto it = edges.find(UnorderedEdge{T(b), T(a)});
  ASSERT_TRUE(it != edges.end());
  EXPECT_EQ(it->first.first, T(a));
  EXPECT_EQ(it->second, 5);
  EXPECT_FALSE(edges.insert({UnorderedEdge{T(b), T(a)}, 6}).second);
  EXPECT_EQ(edges.size(), 1u);

  // Two equality objects over the same terms in the same order are one key.
  Eq e1{T(a), T(b)}, e2{T(a), T(b)}, e3{T(b), T(a)};
  HashSet<const Eq*, zolv::TheoryEqHash<Eq>, zolv::TheoryEqEq<Eq>> eqs;
  EXPECT_EQ(zolv::TheoryEqHash<Eq>()(&e1), (1ull << 32) + 2);
  EXPECT_TRUE(eqs.insert(&e1).second);
  EXPECT_FALSE(eqs.insert(&e2).second);
  EXPECT_TRUE(eqs.insert(&e3).second);

  // Array lemmas: only the two leading terms count.
  struct ConstLemma : zolv::TwoTermLemma {
    long extra;
  };
  HashSet<zolv::TwoTermLemma, zolv::TwoTermLemmaHasher> lemmas;
  ConstLemma l1{{T(a), T(b)}, 1}, l2{{T(a), T(b)}, 2};
  EXPECT_TRUE(lemmas.insert(l1).second);
  EXPECT_FALSE(lemmas.insert(l2).second);

  // Bound literals and interval lemmas.
  BoundLit plain{nullptr, 40};
  BoundLit bound{T(c), 41};
  EXPECT_EQ(plain.hash(), 40u);
  EXPECT_EQ(bound.hash(), (7ull << 32) + 41);
  Lemma la{{plain, bound}}, lb{{plain, bound}}, lc{{bound, plain}};
  zolv::LemmaHashEq<Lemma> lh;
  EXPECT_TRUE(lh(&la, &lb));
  EXPECT_EQ(lh(&la), lh(&lb));
  EXPECT_FALSE(lh(&la, &lc));
  HashSet<const Lemma*, zolv::LemmaHashEq<Lemma>, zolv::LemmaHashEq<Lemma>> ls;
  EXPECT_TRUE(ls.insert(&la).second);
  EXPECT_FALSE(ls.insert(&lb).second);
  EXPECT_TRUE(ls.insert(&lc).second);

  // Theory literals hash to their word; the undefined literal is 0.
  TheoryLit lit(T(c), true);
  EXPECT_EQ(zolv::hsh::hash<TheoryLit>()(lit), reinterpret_cast<std::uintptr_t>(&c) | 1);
  EXPECT_EQ(lit.atom(), T(c));
  EXPECT_FALSE(lit.negate().is_negated());
  EXPECT_EQ(zolv::tlit_Undef.word(), 0u);
  EXPECT_EQ(zolv::dpll::make_lit(5, true), 11);
  EXPECT_EQ(zolv::dpll::var(11), 5);
  EXPECT_EQ(zolv::dpll::negate(11), 10);

  // Equal rationals share a hash whatever their form, so tables keyed by
  // value find them.
  zolv::QNumber small(3L, 4L), big(3L, 4L);
  big.make_big();
  EXPECT_TRUE(small == big);
  EXPECT_EQ(small.hash(), big.hash());
  EXPECT_EQ(small.hash(), zolv::keys::rot32(3) + 8);
}

// The traversal order of a table, recomputed from the rules: bucket = hash
// mod count, the newest entry first in its chain, growth (at a load above 0.7,
// checked before each insertion) relinking the old chains in index order.
template <class K, class H>
struct OrderModel {
  std::vector<std::list<K>> buckets = std::vector<std::list<K>>(31);
  std::size_t count = 0;
  H h;
  void insert(const K& k)
  {
    if (static_cast<double>(static_cast<float>(count) / static_cast<float>(buckets.size())) > 0.7) grow();
    auto& chain = buckets[h(k) % buckets.size()];
    if (std::find(chain.begin(), chain.end(), k) != chain.end()) return;
    chain.push_front(k);
    ++count;
  }
  void erase(const K& k)
  {
    auto& chain = buckets[h(k) % buckets.size()];
    auto it = std::find(chain.begin(), chain.end(), k);
    if (it == chain.end()) return;
    chain.erase(it);
    --count;
  }
  void grow()
  {
    std::vector<std::list<K>> fresh(zolv::hsh::get_next_prime(buckets.size() + 1));
    for (auto& chain : buckets)
      for (const K& k : chain) fresh[h(k) % fresh.size()].push_front(k);
    buckets.swap(fresh);
  }
  std::vector<K> order() const
  {
    std::vector<K> r;
    for (const auto& chain : buckets) r.insert(r.end(), chain.begin(), chain.end());
    return r;
  }
};

template <class K, class H, class Gen>
void check_order(Gen gen, unsigned seed)
{
  std::mt19937_64 rng(seed);
  HashSet<K, H> table;
  OrderModel<K, H> model;
  for (int step = 0; step < 3000; ++step) {
    K k = gen(rng);
    if (rng() % 4 == 0) {
      table.erase(k);
      model.erase(k);
    } else {
      table.insert(k);
      model.insert(k);
    }
    if (step % 97 == 0 || step == 2999) {
      std::vector<K> got;
      for (const K& x : table) got.push_back(x);
      ASSERT_EQ(table.bucket_count(), model.buckets.size());
      ASSERT_TRUE(got == model.order()) << "step " << step;
    }
  }
  HashSet<K, H> copy(table);
  std::vector<K> a, b;
  for (const K& x : table) a.push_back(x);
  for (const K& x : copy) b.push_back(x);
  EXPECT_TRUE(a == b);
}

TEST(KeyHashing, TraversalOrderFollowsTheRules)
{
  static FakeTerm terms[400];
  for (std::uint64_t i = 0; i < 400; ++i) terms[i].id = i * 3 + 1;
  check_order<int, zolv::hsh::hash<int>>([](std::mt19937_64& r) { return int(r() % 900) - 450; }, 1);
  check_order<std::string, zolv::hsh::hash<std::string>>(
      [](std::mt19937_64& r) { return "v" + std::to_string(r() % 800); }, 2);
  check_order<std::pair<int, int>, zolv::PairHasher>(
      [](std::mt19937_64& r) { return std::make_pair(int(r() % 30) - 10, int(r() % 40)); }, 3);
  check_order<std::pair<const zolv::Term*, const zolv::Term*>, zolv::PairHasher>(
      [](std::mt19937_64& r) { return std::make_pair(T(terms[r() % 40]), T(terms[r() % 40])); }, 4);
  check_order<BoundLit, zolv::Hasher<BoundLit>>(
      [](std::mt19937_64& r) {
        return BoundLit{r() % 3 ? T(terms[r() % 50]) : nullptr, std::uintptr_t(r() % 64) * 16 + (r() & 1)};
      },
      5);
  check_order<zolv::QNumber, zolv::Hasher<zolv::QNumber>>(
      [](std::mt19937_64& r) { return zolv::QNumber(long(r() % 500) - 250, long(r() % 7 + 1)); }, 6);
}

// Fails the allocation whose number (counted from arming) is fail_at.
long alloc_count = 0;
long fail_at = -1;
bool fail_hook() { return ++alloc_count == fail_at; }

struct ArmFailure {
  explicit ArmFailure(long n)
  {
    alloc_count = 0;
    fail_at = n;
    zolv::alloc_failure_hook = fail_hook;
  }
  ~ArmFailure() { zolv::alloc_failure_hook = nullptr; }
};

TEST(KeyHashing, FailedAllocationsLeaveTablesIntact)
{
  // Growth: the new bucket array is the first allocation of the 23rd insertion.
  HashMap<int, std::string> m;
  for (int i = 0; i < 22; ++i) m[i] = "v" + std::to_string(i);
  std::vector<int> before;
  for (auto& e : m) before.push_back(e.first);
  {
    ArmFailure arm(1);
    EXPECT_THROW(m[100] = "x", std::bad_alloc);
  }
  EXPECT_EQ(m.bucket_count(), 31u);
  EXPECT_EQ(m.size(), 22u);
  std::vector<int> after;
  for (auto& e : m) after.push_back(e.first);
  EXPECT_EQ(after, before);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(m.find(i)->second, "v" + std::to_string(i));
  m[100] = "x";
  EXPECT_EQ(m.bucket_count(), 73u);

  // A node chunk that cannot be had: the key is not added.
  HashSet<int> fresh;
  {
    ArmFailure arm(1);
    EXPECT_THROW(fresh.insert(5), std::bad_alloc);
  }
  EXPECT_EQ(fresh.size(), 0u);
  EXPECT_TRUE(fresh.find(5) == fresh.end());
  EXPECT_TRUE(fresh.insert(5).second);

  // Copies failing at every allocation they make: the partial copy is
  // released (the sanitizer build checks for leaks) and the source stays.
  HashMap<int, std::string> src;
  for (int i = 0; i < 200; ++i) src[i * 7] = std::string(40, char('a' + i % 26));
  std::vector<std::pair<int, std::string>> src_order = entries(src);
  int failures = 0;
  for (long k = 1; k < 40; ++k) {
    bool failed = false;
    try {
      ArmFailure arm(k);
      HashMap<int, std::string> copy(src);
      if (k == 39) {
        EXPECT_EQ(copy.size(), src.size());
      }
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    failures += failed;
    std::vector<std::pair<int, std::string>> now = entries(src);
    ASSERT_TRUE(now == src_order);
  }
  EXPECT_GT(failures, 3);
  // Assignment failing part way leaves the target empty and usable.
  HashSet<int> target, source;
  for (int i = 0; i < 100; ++i) source.insert(i);
  target.insert(-5);
  {
    ArmFailure arm(3);
    EXPECT_THROW(target = source, std::bad_alloc);
  }
  EXPECT_EQ(target.size(), 0u);
  EXPECT_TRUE(target.begin() == target.end());
  target = source;
  EXPECT_EQ(target.size(), 100u);
}

}  // namespace
