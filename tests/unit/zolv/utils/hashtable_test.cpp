// The solver's hash table and its map and set front ends: growth points and
// bucket counts, iteration order, node reuse, copies, the default hashes, and
// a differential run against the standard unordered map.
#include "zolv/utils/hashmap.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace zolv {
// A stand-in of the term's shape: the id is the first member.
class Term {
 public:
  std::uint64_t id;
  int payload;
};
}  // namespace zolv

namespace {

using zolv::hsh::HashMap;
using zolv::hsh::HashSet;

// The walk goes bucket by bucket and along each chain, so the result shows the order inside the
// chains as well as the contents.
template <class Table>
std::vector<int> keys_in_order(const Table& t)
{
  std::vector<int> r;
  for (auto it = t.begin(); it != t.end(); ++it) r.push_back(*it);
  return r;
}

template <class Pool>
int chunk_count(const Pool& p)
{
  int n = 0;
  for (auto* c = p.d_chunks; c; c = c->next) ++n;
  return n;
}

TEST(ZolvHashtable, GrowsAtTheListedLoads)
{
  HashSet<int> s;
  EXPECT_EQ(s.bucket_count(), 31u);
  EXPECT_TRUE(s.find(3) == s.end());
  EXPECT_TRUE(s.begin() == s.end());
  EXPECT_EQ(s.erase(3), 0u);
  // The counts are totals, as next carries over between steps. The points fit growth before an
  // insertion once the size exceeds 0.7 of the buckets: 22 > 21.7, 52 > 51.1 and 106 > 105.7.
  struct Step {
    int inserts;
    std::size_t buckets;
  } steps[] = {{22, 31}, {23, 73}, {52, 73}, {53, 151}, {106, 151}, {107, 313}};
  int next = 0;
  for (const Step& st : steps) {
    while (next < st.inserts) EXPECT_TRUE(s.insert(next++).second);
    EXPECT_EQ(s.bucket_count(), st.buckets) << st.inserts << " keys";
    EXPECT_EQ(s.size(), std::uint64_t(st.inserts));
  }
}

TEST(ZolvHashtable, PresentKeyStillGrows)
{
  HashMap<int, int> m;
  for (int i = 0; i < 22; ++i) m[i] = i;
  ASSERT_EQ(m.bucket_count(), 31u);
  // The load is checked before the key is looked up. With 22 keys in 31 buckets even this refused
  // insertion grows the table to 73, while the size and the stored 5 stay the same.
  auto r = m.insert({5, 99});
  EXPECT_FALSE(r.second);
  EXPECT_EQ(r.first->second, 5);
  EXPECT_EQ(m.size(), 22u);
  EXPECT_EQ(m.bucket_count(), 73u);

  HashMap<int, int> m2;
  for (int i = 0; i < 22; ++i) m2[i] = i;
  EXPECT_EQ(m2[3], 3);  // operator[] on a present key grows too
  EXPECT_EQ(m2.bucket_count(), 73u);
}

TEST(ZolvHashtable, NextPrime)
{
  using zolv::hsh::get_next_prime;
  // The result is the smallest listed prime that is not below the argument. Beyond the last one
  // the function returns that last prime, which is then smaller than the argument.
  EXPECT_EQ(get_next_prime(0), 31u);
  EXPECT_EQ(get_next_prime(32), 73u);
  EXPECT_EQ(get_next_prime(73), 73u);
  EXPECT_EQ(get_next_prime(2764405230ul), 4294867387ul);
  EXPECT_EQ(get_next_prime(4294867387ul), 4294867387ul);
  EXPECT_EQ(get_next_prime(4294867388ul), 4294867387ul);
  EXPECT_EQ(get_next_prime(~0ul), 4294867387ul);
}

TEST(ZolvHashtable, ChainOrderAndGrowthReversal)
{
  // Integers hash to themselves: 5 and 5 + 31 * 73 share a bucket at 31 and
  // at 73 buckets.
  const int a = 5, b = 5 + 31 * 73;
  HashSet<int> s;
  s.insert(a);
  s.insert(b);
  // A new node goes to the head of its chain, so the later key comes first.
  EXPECT_EQ(keys_in_order(s), (std::vector<int>{b, a}));
  // The fillers run from 100 to 120 and none of them leaves 5 with 31 or 73, so a and b remain
  // alone in their chain. Growing takes nodes from the old head and puts each at the new head,
  // which reverses the pair.
  for (int i = 100; s.bucket_count() == 31; ++i) s.insert(i);
  ASSERT_EQ(s.bucket_count(), 73u);
  std::vector<int> order = keys_in_order(s);
  auto pa = std::find(order.begin(), order.end(), a);
  auto pb = std::find(order.begin(), order.end(), b);
  ASSERT_TRUE(pa != order.end() && pb != order.end());
  EXPECT_EQ(pb - pa, 1);  // a now before b, next to each other
}

TEST(ZolvHashtable, EraseInsideAndAtTheHeadOfAChain)
{
  HashSet<int> s;
  for (int k : {1, 32, 63, 94}) s.insert(k);  // one chain: 94 63 32 1
  EXPECT_EQ(s.erase(63), 1u);                 // middle
  EXPECT_EQ(keys_in_order(s), (std::vector<int>{94, 32, 1}));
  s.erase(s.find(94));  // head
  EXPECT_EQ(keys_in_order(s), (std::vector<int>{32, 1}));
  EXPECT_EQ(s.erase(63), 0u);
  EXPECT_EQ(s.size(), 2u);
}

TEST(ZolvHashtable, ClearKeepsBucketsAndReusesNodes)
{
  for (bool renew : {false, true}) {
    HashSet<int> s;
    // Sixty nodes take three chunks of 16, 32 and 64 cells. If clear() did not give nodes back,
    // the next sixty keys would need 120 cells, more than these 112, and a fourth chunk would
    // appear.
    for (int i = 0; i < 60; ++i) s.insert(i);
    ASSERT_EQ(s.bucket_count(), 151u);
    int chunks = chunk_count(s.pool());
    auto next_size = s.pool().d_next_chunk_size;
    s.clear(renew);
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.bucket_count(), 151u);
    EXPECT_TRUE(s.begin() == s.end());
    for (int i = 1000; i < 1060; ++i) s.insert(i);
    EXPECT_EQ(chunk_count(s.pool()), chunks);
    EXPECT_EQ(s.pool().d_next_chunk_size, next_size);
    EXPECT_EQ(s.bucket_count(), 151u);
  }
}

TEST(ZolvHashtable, CopiesAndAssignment)
{
  HashSet<int> big;
  for (int i = 0; i < 60; i += 1) big.insert(i * 7919);
  ASSERT_EQ(big.bucket_count(), 151u);
  HashSet<int> copy(big);
  EXPECT_EQ(copy.bucket_count(), 151u);
  // Equal order means the chains are copied as they stand. Inserting the keys one by one in
  // walking order would reverse them.
  EXPECT_EQ(keys_in_order(copy), keys_in_order(big));
  copy.insert(-1);
  EXPECT_TRUE(big.find(-1) == big.end());

  HashSet<int> small;
  small.insert(1);
  small.insert(2);
  HashSet<int> target(big);
  int chunks = chunk_count(target.pool());
  target = small;
  // Assignment takes over the bucket count of the source too, so a table can shrink from 151 to 31
  // buckets.
  EXPECT_EQ(target.bucket_count(), 31u);
  EXPECT_EQ(keys_in_order(target), keys_in_order(small));
  // The target's released nodes serve its later insertions.
  for (int i = 0; i < 20; ++i) target.insert(100 + i);
  EXPECT_EQ(chunk_count(target.pool()), chunks);

  std::vector<int> before = keys_in_order(big);
  HashSet<int>& alias = big;
  // Assigning a table to itself must neither empty it nor change its order.
  big = alias;
  EXPECT_EQ(keys_in_order(big), before);
  EXPECT_EQ(big.bucket_count(), 151u);
}

TEST(ZolvHashtable, DefaultHashes)
{
  zolv::hsh::hash<int> hi;
  // A negative int is sign-extended to 64 bits. Since 2^64 leaves 16 when divided by 31, -1 leaves
  // 15 and shares a bucket with the key 15.
  EXPECT_EQ(hi(-1), ~0ull);
  EXPECT_EQ(hi(-1) % 31, 15u);
  HashSet<int> s;
  auto r1 = s.insert(-1);
  auto r2 = s.insert(15);
  EXPECT_EQ(r1.first.bucket_index(), 15u);
  EXPECT_EQ(r2.first.bucket_index(), 15u);

  zolv::hsh::hash<std::string> hs;
  // Each character is added to five times the hash so far: "ab" gives 97 * 5 + 98 = 583, and "abc"
  // gives 583 * 5 + 99 = 3014. Characters count as signed, so \xE9 adds -23 and \xFF adds -1.
  struct {
    std::string s;
    std::uint64_t h;
    std::size_t bucket;
  } rows[] = {
      {"", 0, 0}, {"a", 97, 4}, {"ab", 583, 25}, {"abc", 3014, 7}, {"\xE9", ~0ull - 22, (~0ull - 22) % 31},
      {"a\xFF", 97 * 5 - 1, (97 * 5 - 1) % 31},
  };
  HashMap<std::string, int> m;
  for (const auto& row : rows) {
    EXPECT_EQ(hs(row.s), row.h) << row.s;
    std::size_t idx;
    HashMap<std::string, int>::Bucket* node;
    // do_insert reports the bucket index and the node through its last two arguments. Six keys
    // keep the table at 31 buckets, so the index is the hash modulo 31.
    m.do_insert({row.s, 1}, idx, node);
    EXPECT_EQ(idx, row.bucket) << row.s;
  }
  EXPECT_EQ(zolv::hsh::hash<const char*>()("ab"), 583u);

  // Hashed up to the inner NUL, compared whole.
  std::string inner("a\0b", 3);
  EXPECT_EQ(hs(inner), 97u);
  HashSet<std::string> ss;
  ss.insert("a");
  EXPECT_TRUE(ss.find(inner) == ss.end());
  EXPECT_TRUE(ss.insert(inner).second);
  EXPECT_EQ(ss.size(), 2u);

  // A term hashes to its id, other pointers to their address.
  zolv::Term t{12345, 7};
  EXPECT_EQ(zolv::hsh::hash<const zolv::Term*>()(&t), 12345u);
  int x;
  EXPECT_EQ(zolv::hsh::hash<int*>()(&x), reinterpret_cast<std::uintptr_t>(&x));
}

// Declared but not defined, so the tables below must work with pointers to an incomplete type.
struct Symbol;

TEST(ZolvHashtable, MapIndexingAndNestedValues)
{
  HashMap<int, int> m;
  // A missing key gets a zero value. Growth relinks the nodes without moving them, so this
  // reference is still good after the table reaches 151 buckets.
  int& r = m[7];
  EXPECT_EQ(r, 0);
  EXPECT_EQ(m.size(), 1u);
  r = 3;
  for (int i = 100; m.bucket_count() < 151; ++i) m[i] = i;
  EXPECT_EQ(&m[7], &r);
  EXPECT_EQ(r, 3);

  HashMap<const zolv::Term*, HashSet<const zolv::Term*>> ms;
  zolv::Term t1{1, 0}, t2{2, 0};
  ms[&t1].insert(&t2);
  // Copying the outer map must copy each inner set as well; otherwise the insertion below would
  // show up in ms.
  HashMap<const zolv::Term*, HashSet<const zolv::Term*>> copy(ms);
  copy[&t1].insert(&t1);
  EXPECT_EQ(ms[&t1].size(), 1u);
  EXPECT_EQ(copy[&t1].size(), 2u);

  // The purity test's two instances.
  HashMap<const Symbol*, unsigned> sm;
  HashSet<const Symbol*> sset;
  const Symbol* sym = reinterpret_cast<const Symbol*>(&t1);
  sm[sym] = 4u;
  sset.insert(sym);
  EXPECT_EQ(sm.find(sym)->second, 4u);
  EXPECT_FALSE(sset.find(sym) == sset.end());
}

// Values that count their live copies, so a leak or a double destruction
// shows as a count that differs from the table's size.
struct Counted {
  static long live;
  long v;
  Counted(long x = 0) : v(x) { ++live; }
  Counted(const Counted& o) : v(o.v) { ++live; }
  // Assignment neither creates nor ends an object, so the count stays as it is.
  Counted& operator=(const Counted& o) = default;
  ~Counted() { --live; }
};
long Counted::live = 0;

// Applies the same random operations to the table and to the standard map, comparing results and
// sizes after each step. The inner block ends the table's life before the final check that no
// value is left.
template <class K, class Gen>
void differential(Gen gen, unsigned seed)
{
  std::mt19937_64 rng(seed);
  {
    HashMap<K, Counted> m;
    std::unordered_map<K, long> ref;
    std::size_t peak = 0;
    for (int step = 0; step < 6000; ++step) {
      K k = gen(rng);
      switch (rng() % 5) {
        case 0: {
          long v = long(rng() % 1000);
          // On a present key both containers refuse and keep the old value. The indexing case
          // below overwrites it instead.
          bool ins = m.insert({k, Counted(v)}).second;
          EXPECT_EQ(ins, ref.emplace(k, v).second);
          break;
        }
        case 1: {
          long v = long(rng() % 1000);
          m[k].v = v;
          ref[k] = v;
          break;
        }
        case 2:
          EXPECT_EQ(m.erase(k), ref.erase(k));
          break;
        case 3: {
          auto it = m.find(k);
          auto rit = ref.find(k);
          ASSERT_EQ(it == m.end(), rit == ref.end());
          if (rit != ref.end()) {
            EXPECT_EQ(it->second.v, rit->second);
          }
          break;
        }
        default: {
          // Erase about a third while walking, going on from the iterator
          // the erase leaves; everything left is still visited.
          if (rng() % 8 != 0) break;
          // Runs in about one step of forty. Visits are counted, but a surviving key needs only at
          // least one.
          std::map<K, int> seen;
          for (auto it = m.begin(); it != m.end();) {
            seen[it->first]++;
            if (rng() % 3 == 0) {
              // The reference map goes first because the key is read through the iterator, whose
              // node is gone after the erase.
              ref.erase(it->first);
              it = m.erase(it);
            } else {
              ++it;
            }
          }
          for (const auto& kv : ref) EXPECT_GE(seen[kv.first], 1);
          break;
        }
      }
      ASSERT_EQ(m.size(), ref.size());
      // Temporaries have ended by now, so there must be exactly one live value for each stored
      // key.
      ASSERT_EQ(Counted::live, long(m.size()));
      peak = std::max<std::size_t>(peak, m.size());
      if (step % 500 == 0) {
        std::size_t visited = 0;
        for (auto it = m.begin(); it != m.end(); ++it) {
          ++visited;
          auto rit = ref.find(it->first);
          ASSERT_TRUE(rit != ref.end());
          EXPECT_EQ(rit->second, it->second.v);
        }
        EXPECT_EQ(visited, ref.size());
      }
    }
    // Released nodes were reused: the pool holds no more cells than the
    // chunks needed to reach the peak.
    std::uint64_t cells = 0, chunk = 16;
    for (auto* c = m.pool().d_chunks; c; c = c->next) {
      // Sizes are rebuilt from the number of chunks alone, doubling from 16 up to the cap. A chunk
      // is added only when the earlier ones are full, so the sum stays below twice the peak plus a
      // small margin: a peak of 60 needs 112 cells, and the limit is 152.
      cells += chunk;
      chunk = std::min<std::uint64_t>(chunk * 2, 8192);
    }
    EXPECT_LT(cells, 2 * peak + 32);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(ZolvHashtable, AgreesWithUnorderedMap)
{
  // Only 700 different keys, from -350 to 349, so that 6000 steps often meet keys already present
  // and also cover negative ones.
  differential<int>([](std::mt19937_64& r) { return int(r() % 700) - 350; }, 1);
  // Static, so the lambda can use the array without capturing it.
  static char arena[512];
  differential<char*>([](std::mt19937_64& r) { return arena + r() % 512; }, 2);
  differential<std::string>([](std::mt19937_64& r) { return "k" + std::to_string(r() % 600); }, 3);
}

}  // namespace
