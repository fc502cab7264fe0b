// The hash functions and growth points of the st, assoc and open-addressing
// tables and of the interned-string buckets. Expected values were computed
// independently of this code (by hand and with a separate script).
#include "core/utils/OAHash.h"
#include "core/utils/OAHash_private.h"
#include "core/utils/assoc.h"
#include "core/utils/st.h"
#include "core/utils/ustring_private.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Pins hash values and resize points of several tables to fixed numbers, so a change in bin
// choice, and with it iteration order, shows up as a failure. String cases go through one
// dispatcher that selects the function by enum value; pointer keys are compared column by column.
// The growth tests add distinct keys to a live table and read its internal size at chosen counts.
enum class HashFn { st_str, assoc_str, oahash_str, ustring_bucket };

struct HashCase {
  HashFn fn;
  std::string text;
  uint64_t modulus;  // unused for the open-addressing hash
  uint64_t expected;
};

// Widens the differing return types to uint64_t so that one table can hold all expectations. The
// modulus is passed on for the st and assoc hashes only; the bucket function takes just the text.
uint64_t apply(const HashCase &c)
{
  switch (c.fn) {
  case HashFn::st_str: return (uint64_t)st_strhash(c.text.c_str(), (int)c.modulus);
  case HashFn::assoc_str:
    return (uint64_t)assoc_string_key_hash_fun(c.text.c_str(), (int)c.modulus);
  case HashFn::oahash_str: return OAHash_string_hash_fun(c.text.c_str(), nullptr);
  case HashFn::ustring_bucket: return ustring_bucket_of(c.text.c_str());
  }
  // Reached only if fn holds none of the enumerators.
  return ~0ull;
}

TEST(HashRules, StringHashesAndBuckets)
{
  // The st rows fit value * 997 + byte: "ab" is 97 * 997 + 98 = 96807, which is 7 mod 11. The
  // bucket rows fit value * 2 + byte, mod 511: "ab" gives 292, and "abc" gives 292 * 2 + 99 = 683,
  // so 172. Bytes above 0x7f pin the reading of char as signed.
  const HashCase cases[] = {
      {HashFn::st_str, "abc", 11, 5},
      {HashFn::st_str, "ab", 11, 7},
      {HashFn::st_str, "abc", 127, 107},
      {HashFn::st_str, "", 11, 0},
      {HashFn::st_str, "\xff", 11, 1},
      {HashFn::st_str, "hello world", 11, 1},
      {HashFn::st_str, std::string(40, 'x'), 11, 10},  // wraps around
      {HashFn::assoc_str, "abc", 127, 50},
      {HashFn::assoc_str, "ab", 127, 96},
      {HashFn::assoc_str, "", 127, 0},
      {HashFn::assoc_str, "\xff", 127, 25},  // negative byte
      {HashFn::assoc_str, "\xe9t\xe9", 127, 75},
      {HashFn::assoc_str, std::string(40, 'x'), 127, 79},
      {HashFn::oahash_str, "abc", 0, 30667607145652059ull},
      {HashFn::oahash_str, "ab", 0, 30087418617432ull},
      {HashFn::oahash_str, "", 0, 0},
      {HashFn::oahash_str, "\xff", 0, 11248725232083149972ull},
      {HashFn::oahash_str, "hello world", 0, 15228037579247712625ull},
      {HashFn::ustring_bucket, "", 0, 0},
      {HashFn::ustring_bucket, "\xff", 0, 31},  // (2^32 - 1) mod 511
      {HashFn::ustring_bucket, "abc", 0, 172},
      {HashFn::ustring_bucket, "ab", 0, 292},
      {HashFn::ustring_bucket, "\xe9t\xe9", 0, 117},
      {HashFn::ustring_bucket, std::string(40, 'x'), 0, 423},
  };
  for (const HashCase &c : cases) {
    EXPECT_EQ(apply(c), c.expected)
        << "function " << (int)c.fn << " text \"" << c.text << "\"";
  }
}

TEST(HashRules, PointerAndNumberHashes)
{
  struct Row {
    uintptr_t key;
    int modulus;
    int ptrhash, numhash, assochash;
  };
  // The ptrhash column is the key shifted right by 3 and cut to 32 bits: 88 becomes 11, bin 0, and
  // 0x800000008 becomes 0x100000001, so 1. The numhash column uses the absolute value, so -5 lands
  // in bin 5.
  const Row rows[] = {
      {0, 11, 0, 0, 0},
      {8, 11, 1, 8, 8},
      {88, 11, 0, 0, 0},
      {(uintptr_t)-5, 11, 3, 5, 5},  // ptr: low 32 bits all ones, mod 11
      {0x800000008ull, 127, 1, 0x800000008ull % 127, 0x800000008ull % 127},
  };
  for (const Row &r : rows) {
    const void *k = (const void *)r.key;
    EXPECT_EQ(st_ptrhash(k, r.modulus), r.ptrhash) << r.key;
    EXPECT_EQ(st_numhash(k, r.modulus), r.numhash) << r.key;
    if (r.key != (uintptr_t)-5) {  // the assoc hash reads it unsigned
      EXPECT_EQ(assoc_hash_fun(k, r.modulus), r.assochash) << r.key;
    }
  }
  // Read as unsigned, -5 is 2^64 - 5. As 2^7 is 1 mod 127, 2^64 is 2, and the result is 2 - 5 +
  // 127 = 124.
  EXPECT_EQ(assoc_hash_fun((const void *)(uintptr_t)-5, 127),
            (int)(UINT64_C(0xfffffffffffffffb) % 127));
}

// Bin counts an st table passes through as distinct keys are added.
TEST(HashRules, StGrowthPoints)
{
  struct Row {
    bool assoc;
    int entries;  // after this many insertions
    int bins;
  };
  // Growth is decided before an entry is added, once entries / bins reaches 5. With 11 bins the
  // 56th insertion finds 55 / 11 = 5 and grows to 11 * 2 = 22, made odd as 23. Counts must rise
  // within each kind of table, since entries are only ever added.
  const Row rows[] = {
      {false, 0, 11},    {false, 55, 11},   {false, 56, 23},
      {false, 115, 23},  {false, 116, 47},  {false, 236, 95},
      {true, 0, 127},    {true, 635, 127},  {true, 636, 255},
      {true, 1275, 255}, {true, 1276, 511},
  };
  for (bool assoc : {false, true}) {
    st_table *t = assoc ? new_assoc() : st_init_table(st_numcmp, st_numhash);
    int added = 0;
    for (const Row &r : rows) {
      if (r.assoc != assoc) continue;
      while (added < r.entries) {
        ++added;
        ASSERT_EQ(st_insert(t, (const void *)(uintptr_t)added, nullptr), 0);
      }
      EXPECT_EQ(t->num_bins, r.bins) << "assoc " << assoc << " after "
                                     << r.entries;
      EXPECT_EQ(t->num_entries, r.entries);
    }
    st_free_table(t);
  }
}

TEST(HashRules, OAHashGrowthPoints)
{
  struct Row {
    int keys;
    uint64_t slots;
  };
  // A rebuild follows an insertion that fills two thirds of the slots, and picks the smallest
  // power of two above 4 times the keys. With 8 slots, 5 keys give 15 < 16; 6 give 18, and 4 * 6 =
  // 24 leads to 32.
  const Row rows[] = {{0, 8}, {5, 8}, {6, 32}, {21, 32}, {22, 128}, {85, 128},
                      {86, 512}};
  OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun,
                               nullptr, nullptr);
  int added = 0;
  for (const Row &r : rows) {
    while (added < r.keys) {
      ++added;
      ASSERT_FALSE(OAHash_insert(h, (const void *)(uintptr_t)(added * 16),
                                 nullptr));
    }
    EXPECT_EQ(h->mask + 1, r.slots) << "after " << r.keys << " keys";
    // The array embedded in the table object serves exactly while there are 8 slots.
    EXPECT_EQ(h->table == h->small_table, r.slots == 8);
  }
  OAHash_destroy(h);
}

}  // namespace
