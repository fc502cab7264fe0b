// st tables and the assoc tables built on them.
#include "core/utils/assoc.h"
#include "core/utils/assoc_short_chains.h"
#include "core/utils/st.h"
#include "core/utils/utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Tests chained hash tables and the assoc wrappers, whose handles are the same st tables. Integers
// cast to pointers serve as keys, and a numeric hash puts each in a predictable bin, so the order
// within chains can be checked directly. Helpers collect keys from one bin or through a generator.
// Other tests cover replacement, deletion through callbacks, growth and copying, and a seeded
// random run compares four table setups with std::map.
const void *num(uintptr_t n) { return (const void *)n; }
void *val(uintptr_t n) { return (void *)n; }

// Keys of a bin, front first.
std::vector<uintptr_t> bin_keys(const st_table *t, int bin)
{
  std::vector<uintptr_t> r;
  for (st_table_entry *e = t->bins[bin]; e != nullptr; e = e->next)
    r.push_back((uintptr_t)e->key);
  return r;
}

// Keys in st_gen order.
std::vector<uintptr_t> gen_keys(st_table *t)
{
  std::vector<uintptr_t> r;
  // The generator is a separate allocation, so it is freed before returning; the table must not be
  // freed before the walk ends.
  st_generator *g = st_init_gen(t);
  void *k;
  while (st_gen(g, &k, nullptr)) r.push_back((uintptr_t)k);
  st_free_gen(g);
  return r;
}

TEST(St, CreationParameters)
{
  st_table *t = st_init_table(st_ptrcmp, st_ptrhash);
  EXPECT_EQ(t->num_bins, 11);
  EXPECT_EQ(t->max_density, 5);
  EXPECT_EQ(t->reorder_flag, 0);
  EXPECT_EQ(t->grow_factor, 2.0);
  st_free_table(t);
  for (int size : {0, -3}) {
    // The last four arguments are bins, density, reorder flag and growth factor. A size of zero or
    // below is raised to one bin.
    t = st_init_table_with_params(st_numcmp, st_numhash, size, 2, 1, 3.0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->num_bins, 1);
    EXPECT_EQ(t->max_density, 2);
    // a single bin grows by the factor to 3 bins once 2 entries are held
    st_insert(t, num(1), nullptr);
    st_insert(t, num(2), nullptr);
    EXPECT_EQ(t->num_bins, 1);
    // This call finds 2 entries in 1 bin, which reaches the density of 2, so the table grows to 1
    // * 3 bins before the key is added.
    st_insert(t, num(3), nullptr);
    EXPECT_EQ(t->num_bins, 3);
    st_free_table(t);
  }
}

TEST(St, InsertReplacesValueAndKeepsStoredKey)
{
  // The comparison function returns 0 for equal keys, like strcmp, which is the sense that st
  // tables expect.
  st_table *t = st_init_table(assoc_string_key_neq_fun, st_strhash);
  char k1[] = "key", k2[] = "key";
  EXPECT_EQ(st_insert(t, k1, val(1)), 0);
  EXPECT_EQ(st_insert(t, k2, val(2)), 1);
  EXPECT_EQ(st_count(t), 1);
  // Used in both directions: it names the key to delete and then receives the pointer the table
  // had stored. An owner of allocated keys needs that pointer to free the right one.
  void *key = k2;
  void *v = nullptr;
  ASSERT_EQ(st_delete(t, &key, &v), 1);
  EXPECT_EQ(key, (void *)k1);  // the stored key is handed back
  EXPECT_EQ(v, val(2));
  EXPECT_EQ(st_count(t), 0);
  EXPECT_EQ(st_delete(t, &key, &v), 0);
  st_free_table(t);
}

TEST(St, AddDirectMakesADuplicateFoundLast)
{
  st_table *t = st_init_table(st_numcmp, st_numhash);
  EXPECT_EQ(st_add_direct(t, num(5), val(1)), 1);
  // No search for an existing key is made. The new entry goes to the front of its bin and hides
  // the older one, so a delete removes only the newer and uncovers value 1.
  EXPECT_EQ(st_add_direct(t, num(5), val(2)), 1);
  EXPECT_EQ(st_count(t), 2);
  void *v = nullptr;
  ASSERT_EQ(st_lookup(t, num(5), &v), 1);
  EXPECT_EQ(v, val(2));
  void *key = (void *)num(5);
  ASSERT_EQ(st_delete(t, &key, &v), 1);
  ASSERT_EQ(st_lookup(t, num(5), &v), 1);
  EXPECT_EQ(v, val(1));
  st_free_table(t);
}

TEST(St, LookupFindAndIntVariants)
{
  st_table *t = st_init_table(st_numcmp, st_numhash);
  EXPECT_EQ(st_lookup(t, num(1), nullptr), 0);
  // Receives the address of the value field inside the entry, so writing through it changes the
  // table without another search.
  void **cell = nullptr;
  EXPECT_EQ(st_find_or_add(t, num(1), &cell), 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(*cell, nullptr);
  *cell = val((uintptr_t)(intptr_t)-42);
  // The key exists by now, so 1 is returned and the value is left alone; the cell argument may be
  // null.
  EXPECT_EQ(st_find_or_add(t, num(1), nullptr), 1);
  int iv = 0;
  EXPECT_EQ(st_lookup_int(t, num(1), &iv), 1);
  // The value was stored as a pointer-sized -42; the int variants cut it back to int, which keeps
  // the sign.
  EXPECT_EQ(iv, -42);
  EXPECT_EQ(st_lookup(t, num(1), nullptr), 1);
  ASSERT_EQ(st_find(t, num(1), &cell), 1);
  *cell = val(9);
  EXPECT_EQ(st_find(t, num(2), &cell), 0);
  st_generator *g = st_init_gen(t);
  void *k;
  ASSERT_EQ(st_gen_int(g, &k, &iv), 1);
  EXPECT_EQ(iv, 9);
  EXPECT_EQ(st_gen_int(g, &k, &iv), 0);
  st_free_gen(g);
  void *key = (void *)num(1);
  EXPECT_EQ(st_delete_int(t, &key, &iv), 1);
  EXPECT_EQ(iv, 9);
  st_free_table(t);
}

// numhash puts key n in bin n mod bins, which makes the order visible.
TEST(St, IterationOrderBinByBinNewestFirst)
{
  st_table *t = st_init_table(st_numcmp, st_numhash);
  for (uintptr_t k : {3, 14, 1, 25, 12}) st_insert(t, num(k), nullptr);
  // With 11 bins, 1 and 12 share bin 1, and 3, 14 and 25 share bin 3. New entries go to the front,
  // so bin 1 reads 12, 1 and bin 3 reads 25, 14, 3.
  const std::vector<uintptr_t> expected = {12, 1, 25, 14, 3};
  EXPECT_EQ(gen_keys(t), expected);
  std::vector<uintptr_t> visited;
  st_foreach(
      t,
      [](void *k, void *, void *arg) {
        ((std::vector<uintptr_t> *)arg)->push_back((uintptr_t)k);
        return ST_CONTINUE;
      },
      &visited);
  EXPECT_EQ(visited, expected);
  st_free_table(t);
}

TEST(St, ReorderMovesFoundEntryToFront)
{
  // One bin with density 100 keeps the table from growing here, so a single chain shows every
  // move.
  st_table *t = st_init_table_with_params(st_numcmp, st_numhash, 1, 100, 1,
                                          2.0);
  for (uintptr_t k : {1, 2, 3}) st_insert(t, num(k), nullptr);
  EXPECT_EQ(bin_keys(t, 0), (std::vector<uintptr_t>{3, 2, 1}));
  st_lookup(t, num(1), nullptr);
  // The found entry is unlinked and put in front while the others keep their relative order. Even
  // a lookup therefore changes the chain when the reorder flag is set.
  EXPECT_EQ(bin_keys(t, 0), (std::vector<uintptr_t>{1, 3, 2}));
  st_insert(t, num(2), val(7));  // a replacing insert finds it too
  EXPECT_EQ(bin_keys(t, 0), (std::vector<uintptr_t>{2, 1, 3}));
  st_free_table(t);

  // The same steps with the reorder flag at 0: the lookup leaves the chain as it was.
  t = st_init_table_with_params(st_numcmp, st_numhash, 1, 100, 0, 2.0);
  for (uintptr_t k : {1, 2, 3}) st_insert(t, num(k), nullptr);
  st_lookup(t, num(1), nullptr);
  EXPECT_EQ(bin_keys(t, 0), (std::vector<uintptr_t>{3, 2, 1}));
  st_free_table(t);
}

TEST(St, RehashPushesEntriesInOldBinOrder)
{
  // one bin, density 1: the second insertion rehashes into 3 bins
  st_table *t = st_init_table_with_params(st_numcmp, st_numhash, 1, 1, 0,
                                          2.0);
  st_insert(t, num(3), nullptr);
  st_insert(t, num(6), nullptr);  // grows first: 3 is alone when rehashed
  EXPECT_EQ(t->num_bins, 3);
  st_insert(t, num(9), nullptr);  // 2 / 3 < 1: no growth
  EXPECT_EQ(bin_keys(t, 0), (std::vector<uintptr_t>{9, 6, 3}));
  // The size goes from 3 to 3 * 2 = 6, made odd as 7, before 12 is added.
  st_insert(t, num(12), nullptr);  // 3 / 3 >= 1: 7 bins, chain 9, 6, 3
  EXPECT_EQ(t->num_bins, 7);
  // each key now has a bin of its own: 9 -> 2, 6 -> 6, 3 -> 3, 12 -> 5
  EXPECT_EQ(bin_keys(t, 2), (std::vector<uintptr_t>{9}));
  EXPECT_EQ(bin_keys(t, 5), (std::vector<uintptr_t>{12}));
  EXPECT_EQ(st_count(t), 4);
  st_free_table(t);

  // keys sharing a bin after the rehash come out reversed
  t = st_init_table_with_params(st_numcmp, st_numhash, 1, 3, 0, 2.0);
  for (uintptr_t k : {2, 5, 8}) st_insert(t, num(k), nullptr);
  EXPECT_EQ(bin_keys(t, 0), (std::vector<uintptr_t>{8, 5, 2}));
  st_insert(t, num(11), nullptr);  // 3 bins: 8, 5, 2 all in bin 2
  // Rehashing walks the old chain 8, 5, 2 and pushes each entry to the front, which gives 2, 5, 8.
  // Key 11, also 2 mod 3, is then added ahead of them.
  EXPECT_EQ(bin_keys(t, 2), (std::vector<uintptr_t>{11, 2, 5, 8}));
  st_free_table(t);
}

TEST(St, ForeachCodes)
{
  st_table *t = st_init_table(st_numcmp, st_numhash);
  for (uintptr_t k = 1; k <= 10; k++) st_insert(t, num(k), val(k));

  int calls = 0;
  EXPECT_EQ(st_foreach(
                t,
                [](void *, void *, void *arg) {
                  // The callback counts its own calls through arg and stops on the third.
                  // st_foreach returns 0 for a stopped walk and 1 for one that reaches the end.
                  return ++*(int *)arg == 3 ? ST_STOP : ST_CONTINUE;
                },
                &calls),
            0);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(st_count(t), 10);

  // delete the even ones, keep walking
  EXPECT_EQ(st_foreach(
                t,
                [](void *k, void *, void *) {
                  // ST_DELETE unlinks the current entry and the walk goes on, so a callback can
                  // remove entries without calling st_delete during the walk.
                  return ((uintptr_t)k % 2 == 0) ? ST_DELETE : ST_CONTINUE;
                },
                nullptr),
            1);
  // Ten keys in 11 bins have a bin each, so generator order is numeric here.
  EXPECT_EQ(gen_keys(t), (std::vector<uintptr_t>{1, 3, 5, 7, 9}));

  EXPECT_EQ(st_foreach(t, [](void *, void *, void *) { return ST_DELETE; },
                       nullptr),
            1);
  EXPECT_EQ(st_count(t), 0);
  EXPECT_TRUE(gen_keys(t).empty());
  st_insert(t, num(4), nullptr);  // still usable
  EXPECT_EQ(st_count(t), 1);
  st_free_table(t);
}

TEST(StDeath, ForeachRefusesUnknownCallbackCode)
{
  st_table *t = st_init_table(st_numcmp, st_numhash);
  st_insert(t, num(1), nullptr);
  // 7 is cast to the enum to produce a code outside the known ones. The walk ends the child
  // process, and the table here stays intact for the free below.
  EXPECT_EXIT(st_foreach(
                  t, [](void *, void *, void *) { return (st_retval)7; },
                  nullptr),
              ::testing::ExitedWithCode(4), "reached invalid code");
  st_free_table(t);
}

TEST(St, CopyReversesEachBin)
{
  st_table *t = st_init_table_with_params(st_numcmp, st_numhash, 1, 100, 0,
                                          2.0);
  st_insert(t, num(1), val(10));
  st_insert(t, num(2), val(20));  // bin: 2, 1
  st_table *c = st_copy(t);
  ASSERT_NE(c, nullptr);
  // Copying walks each source chain from the front and pushes onto the new one, so 2, 1 becomes 1,
  // 2. Iteration over a copy can therefore differ from the original.
  EXPECT_EQ(bin_keys(c, 0), (std::vector<uintptr_t>{1, 2}));
  EXPECT_EQ(c->num_entries, 2);
  EXPECT_EQ(c->max_density, 100);
  void *v = nullptr;
  ASSERT_EQ(st_lookup(c, num(2), &v), 1);
  EXPECT_EQ(v, val(20));
  st_insert(t, num(3), nullptr);  // the tables are independent
  EXPECT_EQ(st_lookup(c, num(3), nullptr), 0);
  st_free_table(c);
  st_free_table(t);
}

// Random operations against a reference map.
TEST(St, AgreesWithAReferenceMap)
{
  std::mt19937 rng(12345);
  for (int variant = 0; variant < 4; variant++) {
    // The variants are a default table, a small one with density 2, factor 1.5 and reordering, a
    // plain assoc table and a short-chain one. All must give the same answers, whatever their bin
    // layout.
    st_table *t = variant == 0 ? st_init_table(st_numcmp, st_numhash)
                  : variant == 1
                      ? st_init_table_with_params(st_numcmp, st_numhash, 3, 2,
                                                  1, 1.5)
                  : variant == 2 ? new_assoc()
                                 : new_assoc_short_chains(7);
    std::map<uintptr_t, uintptr_t> ref;
    for (int step = 0; step < 20000; step++) {
      uintptr_t k = rng() % 3000 + 1;
      switch (rng() % 3) {
      case 0: {
        uintptr_t v = rng();
        // The expected result is read from the reference before the next line adds the key to it.
        EXPECT_EQ(st_insert(t, num(k), val(v)), ref.count(k) ? 1 : 0);
        ref[k] = v;
        break;
      }
      case 1: {
        // A fresh variable for each delete, because st_delete overwrites it with the stored key.
        void *key = (void *)num(k);
        void *v = nullptr;
        int rc = st_delete(t, &key, &v);
        auto it = ref.find(k);
        ASSERT_EQ(rc, it != ref.end() ? 1 : 0);
        if (rc) {
          EXPECT_EQ((uintptr_t)v, it->second);
          ref.erase(it);
        }
        break;
      }
      default: {
        void *v = nullptr;
        int rc = st_lookup(t, num(k), &v);
        auto it = ref.find(k);
        // Stops at the first disagreement, as the code below dereferences the iterator whenever
        // the table reports a hit.
        ASSERT_EQ(rc, it != ref.end() ? 1 : 0);
        if (rc) {
          EXPECT_EQ((uintptr_t)v, it->second);
        }
      }
      }
    }
    ASSERT_EQ(st_count(t), (int)ref.size());
    std::vector<uintptr_t> keys = gen_keys(t);
    // Generator order depends on bins and history, so the keys are sorted to match the map.
    std::sort(keys.begin(), keys.end());
    std::vector<uintptr_t> ref_keys;
    for (auto &kv : ref) ref_keys.push_back(kv.first);
    EXPECT_EQ(keys, ref_keys);
    st_free_table(t);
  }
}

TEST(Assoc, FindRemoveAndNullValues)
{
  hash_ptr h = new_assoc();
  EXPECT_EQ(h->num_bins, 127);
  int a, b;
  insert_assoc(h, &a, nullptr);
  insert_assoc(h, &b, &a);
  // A null result does not tell a stored null from an absent key; st_lookup on the next line does,
  // by returning 1.
  EXPECT_EQ(find_assoc(h, &a), nullptr);  // stored with null
  EXPECT_EQ(st_lookup(h, &a, nullptr), 1);
  EXPECT_EQ(find_assoc(h, &b), &a);
  insert_assoc(h, &b, &b);
  EXPECT_EQ(find_assoc(h, &b), &b);
  // Removal returns the value that was stored. A second removal finds nothing and gives null.
  EXPECT_EQ(remove_assoc(h, &b), &b);
  EXPECT_EQ(remove_assoc(h, &b), nullptr);
  EXPECT_EQ(find_assoc(h, &b), nullptr);
  EXPECT_EQ(st_count(h), 1);
  free_assoc(h);

  h = new_assoc_with_size(7);
  EXPECT_EQ(h->num_bins, 7);
  free_assoc(h);
}

// Keys as the node records of one chunk (a stride of five words): the table
// grows before it holds more entries than bins, every key stays found, and
// a removal keeps the others.
TEST(Assoc, ShortChainTablesHoldAtMostOneEntryPerBin)
{
  struct Record {
    void *words[5];
  };
  // Sized once and never resized, because the addresses of the elements are the keys.
  std::vector<Record> records(5000);
  hash_ptr h = new_assoc_short_chains(7);
  EXPECT_EQ(h->num_bins, 7);
  for (size_t i = 0; i < records.size(); i++) {
    // Values start at 1, so a null from find_assoc below can only mean that the key is absent.
    insert_assoc(h, &records[i], val(i + 1));
    ASSERT_LE(h->num_entries, h->num_bins) << "after " << i + 1 << " keys";
  }
  int longest = 0;
  for (int b = 0; b < h->num_bins; b++) {
    int length = 0;
    for (st_table_entry *e = h->bins[b]; e != nullptr; e = e->next) length++;
    longest = std::max(longest, length);
  }
  // One entry per bin is only an average; this limits how far the hash may pile up keys with a
  // regular stride in a single chain.
  EXPECT_LE(longest, 8);
  // Removes the records with an even index; the next loop expects null for those and the original
  // value for the odd ones.
  for (size_t i = 0; i < records.size(); i += 2)
    EXPECT_EQ(remove_assoc(h, &records[i]), val(i + 1));
  for (size_t i = 0; i < records.size(); i++)
    EXPECT_EQ(find_assoc(h, &records[i]), i % 2 ? val(i + 1) : nullptr);
  free_assoc(h);
}

TEST(Assoc, StringKeysCompareByContents)
{
  hash_ptr h = new_assoc_string_key();
  char k1[] = "name", k2[] = "name";
  insert_assoc(h, k1, val(1));
  EXPECT_EQ(find_assoc(h, k2), val(1));
  EXPECT_EQ(find_assoc(h, "nam"), nullptr);
  insert_assoc(h, k2, val(2));
  EXPECT_EQ(st_count(h), 1);
  // Replacing the value kept the first key pointer, k1. The bin is found with the same hash and
  // the table's 127 bins, and the only entry is at its head.
  EXPECT_EQ((const char *)h->bins[assoc_string_key_hash_fun("name", 127)]->key,
            k1);
  EXPECT_EQ(assoc_string_key_neq_fun(k1, k2), 0);
  EXPECT_NE(assoc_string_key_neq_fun("a", "b"), 0);
  free_assoc(h);
}

TEST(Assoc, ClearKeepsBinsAndTheTableUsable)
{
  hash_ptr h = new_assoc();
  for (uintptr_t k = 1; k <= 700; k++) insert_assoc(h, num(k), val(k));
  // 700 lies between the growth points: the table went to 255 bins at the 636th key and would next
  // grow at the 1276th.
  EXPECT_EQ(h->num_bins, 255);
  clear_assoc(h);
  EXPECT_EQ(st_count(h), 0);
  // Clearing drops the entries but keeps the grown bin array, so refilling does not have to grow
  // through the same sizes again.
  EXPECT_EQ(h->num_bins, 255);
  EXPECT_EQ(find_assoc(h, num(5)), nullptr);
  insert_assoc(h, num(5), val(6));
  EXPECT_EQ(find_assoc(h, num(5)), val(6));
  free_assoc(h);
}

TEST(Assoc, ClearingWalksAndCopies)
{
  hash_ptr h = new_assoc();
  std::vector<std::string *> owned;
  for (int i = 0; i < 5; i++) {
    owned.push_back(new std::string(std::to_string(i)));
    insert_assoc(h, num((uintptr_t)i + 1), owned.back());
  }

  hash_ptr shallow = copy_assoc(h);
  // The callback runs for each entry with the new table as arg and does the insertion itself, so
  // it decides what a copied value is. Here it allocates a new string with a quote added, which
  // the deep table's user must free.
  hash_ptr deep = assoc_deep_copy(h, [](void *k, void *v, void *arg) {
    insert_assoc((hash_ptr)arg, k, new std::string(*(std::string *)v + "'"));
    return ST_CONTINUE;
  });
  EXPECT_EQ(deep->num_bins, h->num_bins);
  EXPECT_EQ(deep->compare, h->compare);
  // Key 3 was inserted at i = 2, so its text is "2" and the copied text is "2'".
  EXPECT_EQ(*(std::string *)find_assoc(deep, num(3)), "2'");
  // The shallow copy holds the same string pointers as h, not new strings.
  EXPECT_EQ(find_assoc(shallow, num(3)), owned[2]);

  int sum = 0;
  assoc_foreach(
      h,
      [](void *k, void *, void *arg) {
        *(int *)arg += (int)(uintptr_t)k;
        return ST_CONTINUE;
      },
      &sum);
  EXPECT_EQ(sum, 15);

  auto release = [](void *, void *v, void *) {
    delete (std::string *)v;
    // Returning ST_DELETE takes the entry out along with its value, so that h keeps no pointer to
    // a freed string.
    return ST_DELETE;
  };
  clear_assoc_and_free_entries(h, release);
  EXPECT_EQ(st_count(h), 0);
  int deleted = 0;
  // Same walk with a caller pointer passed to the callback, used here to count the five strings
  // released. These belong to the deep copy, so freeing those of h did not touch them.
  clear_assoc_and_free_entries_arg(
      deep,
      [](void *, void *v, void *arg) {
        delete (std::string *)v;
        ++*(int *)arg;
        return ST_DELETE;
      },
      &deleted);
  EXPECT_EQ(deleted, 5);
  EXPECT_EQ(st_count(shallow), 5);  // its values were freed with h's
  free_assoc(shallow);
  free_assoc(deep);
  free_assoc(h);
}

}  // namespace
