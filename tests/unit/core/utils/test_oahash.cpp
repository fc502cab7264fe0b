// The open-addressing hash table.
#include "core/utils/OAHash.h"
#include "core/utils/OAHash_private.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <unistd.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Exercises an open-addressing table both through its interface and by reading its slots, mask and
// counters. Small integers cast to pointers act as keys and values and are never dereferenced. A
// logging release callback shows which pairs the table gives up, and a constant hash forces
// collisions so that probe order and reuse of deletion marks become visible. A seeded random run
// then compares the table with std::map.
void *ptr(uintptr_t n) { return (void *)n; }

// Pairs handed to the release callback, in call order. The log must outlive its table, since
// destroying the table still reports the entries left in it.
struct FreeLog {
  std::vector<std::pair<void *, void *>> calls;
};

// The table passes back as arg the pointer given to OAHash_create, here the address of a FreeLog.
void log_free(void *key, void *value, void *arg)
{
  ((FreeLog *)arg)->calls.emplace_back(key, value);
}

// Every key hashes to 0: every entry after the first probes.
uint64_t zero_hash(const void *, void *) { return 0; }

// Slots holding an entry, by index.
std::vector<uint64_t> used_slots(OAHash_ptr h)
{
  std::vector<uint64_t> r;
  // The macro declares the iterator itself; its value is the slot index, which is what gets
  // collected.
  OAHASH_FOREACH(h, it) r.push_back(it);
  return r;
}

TEST(OAHash, InsertLookupRemove)
{
  FreeLog log;
  OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun,
                               log_free, &log);
  EXPECT_EQ(OAHash_get_size(h), 0u);
  EXPECT_FALSE(OAHash_insert(h, ptr(8), ptr(80)));
  EXPECT_FALSE(OAHash_insert(h, ptr(16), ptr(160)));
  EXPECT_EQ(OAHash_lookup(h, ptr(8)), ptr(80));
  EXPECT_TRUE(OAHash_has_key(h, ptr(16)));
  EXPECT_FALSE(OAHash_has_key(h, ptr(24)));
  EXPECT_EQ(OAHash_lookup(h, ptr(24)), nullptr);
  EXPECT_EQ(OAHash_get_size(h), 2u);

  EXPECT_TRUE(OAHash_remove(h, ptr(8)));
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0], std::make_pair(ptr(8), ptr(80)));
  EXPECT_FALSE(OAHash_remove(h, ptr(8)));
  EXPECT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(OAHash_get_size(h), 1u);
  // fill counts occupied slots plus deletion marks, while the size counts entries only. After two
  // insertions and one removal they are 2 and 1. The mark has to stay so that probes for keys
  // stored further along do not stop early.
  EXPECT_EQ(h->fill, 2u);  // the mark stays
  EXPECT_FALSE(OAHash_has_key(h, ptr(8)));

  // neither the null key nor the mark are ever found
  EXPECT_FALSE(OAHash_has_key(h, nullptr));
  // The all-ones pointer is the value that marks a deleted slot. One such slot exists at this
  // point, so a plain comparison of keys would report a hit.
  EXPECT_FALSE(OAHash_has_key(h, (void *)~(uintptr_t)0));
  EXPECT_EQ(OAHash_lookup(h, (void *)~(uintptr_t)0), nullptr);
  EXPECT_FALSE(OAHash_remove(h, (void *)~(uintptr_t)0));
  OAHash_destroy(h);
  EXPECT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[1], std::make_pair(ptr(16), ptr(160)));
}

TEST(OAHash, ReplacingCallsFreeOnceWithTheOldPair)
{
  FreeLog log;
  OAHash_ptr h = OAHash_create(OAHash_string_eq_fun, OAHash_string_hash_fun,
                               log_free, &log);
  // Two arrays with equal text but different addresses, so the checks can tell which of the two
  // keys the table holds.
  char k1[] = "abc", k2[] = "abc";
  EXPECT_FALSE(OAHash_insert(h, k1, ptr(1)));
  EXPECT_TRUE(OAHash_insert(h, k2, ptr(2)));
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0], std::make_pair((void *)k1, ptr(1)));
  // the slot now holds the new key
  void *k = nullptr, *v = nullptr;
  OAHash_iter_values(h, OAHash_get_first_iter(h), &k, &v);
  EXPECT_EQ(k, (void *)k2);
  EXPECT_EQ(v, ptr(2));
  EXPECT_EQ(OAHash_get_size(h), 1u);

  // the very key now stored is not handed over to be released
  EXPECT_TRUE(OAHash_insert(h, k2, ptr(3)));
  ASSERT_EQ(log.calls.size(), 2u);
  // The release callback gets null in place of the key because the table goes on using that
  // pointer; the old value is still handed over.
  EXPECT_EQ(log.calls[1], std::make_pair((void *)nullptr, ptr(2)));
  OAHash_destroy(h);
}

TEST(OAHash, OwnedKeysSurviveReinsertingTheSameKey)
{
  // A table that owns its string keys: releasing the stored key on a
  // same-key replacement would leave the table with a freed key.
  OAHash_ptr h = OAHash_create(
      OAHash_string_eq_fun, OAHash_string_hash_fun,
      [](void *key, void *, void *) { delete[] (char *)key; }, nullptr);
  char *key = new char[4];
  std::strcpy(key, "abc");
  OAHash_insert(h, key, ptr(1));
  // The callback receives a null key here, and delete[] on null does nothing, so the string stays
  // alive until the table is destroyed.
  OAHash_insert(h, key, ptr(2));
  EXPECT_EQ(OAHash_lookup(h, "abc"), ptr(2));  // the sanitizer checks reads
  OAHash_destroy(h);
}

TEST(OAHash, RemovedKeyReusesItsMarkedSlot)
{
  // With every hash 0 all keys follow the same probe path, so their slots depend only on insertion
  // order.
  OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, zero_hash, nullptr,
                               nullptr);
  for (uintptr_t k = 1; k <= 4; k++) OAHash_insert(h, ptr(k * 8), nullptr);
  const std::vector<uint64_t> before = used_slots(h);
  void *k2 = nullptr;
  OAHash_iter_values(h, before[0], &k2, nullptr);
  EXPECT_EQ(k2, ptr(8));  // hash 0: the first key sits in slot 0

  OAHash_remove(h, ptr(8));
  // Taken after the removal: still 4, since the mark counts. Reinserting turns the mark back into
  // an entry, so fill must not rise.
  const uint64_t fill = h->fill;
  OAHash_insert(h, ptr(8), nullptr);
  EXPECT_EQ(used_slots(h), before);
  EXPECT_EQ(h->fill, fill);
  EXPECT_EQ(OAHash_get_size(h), 4u);

  // a different key also takes the first mark met
  OAHash_remove(h, ptr(8));
  // Key 800 is not in the table, so the search passes the mark in slot 0 and runs on to an empty
  // slot. The entry is then put in the mark it met first, not at the end of the path.
  OAHash_insert(h, ptr(800), nullptr);
  void *k = nullptr;
  OAHash_iter_values(h, 0, &k, nullptr);
  EXPECT_EQ(k, ptr(800));
  OAHash_destroy(h);
}

TEST(OAHash, ProbeSequence)
{
  // With mask 7 and hash h the slots visited are h&7, then i = 5i+1+perturb
  // with perturb = h shifted right 5 after each step: for h = 0 that is
  // 0, 1, 6, 7, 4, 5, 2, 3 (perturb stays 0).
  OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, zero_hash, nullptr,
                               nullptr);
  // Five keys are the most that 8 slots hold; a sixth would trigger a rebuild with 32 slots and
  // change the sequence.
  for (uintptr_t k = 1; k <= 5; k++) OAHash_insert(h, ptr(k * 8), nullptr);
  const uint64_t expected_slot[] = {0, 1, 6, 7, 4};
  for (uintptr_t k = 1; k <= 5; k++) {
    void *key = nullptr;
    OAHash_iter_values(h, expected_slot[k - 1], &key, nullptr);
    EXPECT_EQ(key, ptr(k * 8)) << "key " << k;
  }
  OAHash_destroy(h);
}

TEST(OAHash, IterationVisitsSlotsInOrder)
{
  OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun,
                               nullptr, nullptr);
  EXPECT_TRUE(OAHash_iter_is_end(h, OAHash_get_first_iter(h)));
  // In an empty table the first iterator equals the end, which is the slot count, 8.
  EXPECT_EQ(OAHash_get_first_iter(h), 8u);
  for (uintptr_t k : {5, 2, 7}) OAHash_insert(h, ptr(k), ptr(k * 10));
  std::vector<uintptr_t> keys;
  OAHASH_FOREACH(h, it)
  {
    void *k, *v;
    OAHash_iter_values(h, it, &k, &v);
    EXPECT_EQ((uintptr_t)v, (uintptr_t)k * 10);
    keys.push_back((uintptr_t)k);
  }
  // Inserted as 5, 2, 7 but returned by rising slot index, so the order does not reflect
  // insertion.
  EXPECT_EQ(keys, (std::vector<uintptr_t>{2, 5, 7}));
  OAHash_destroy(h);
}

TEST(OAHash, ClearAndCopy)
{
  // 3 keys fit the embedded 8 slots. 40 keys pass through 32 slots and end in an allocated array
  // of 128.
  for (int n : {3, 40}) {  // the small table, then an allocated one
    FreeLog log;
    OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun,
                                 OAHash_pointer_hash_fun, log_free, &log);
    for (uintptr_t k = 1; k <= (uintptr_t)n; k++)
      OAHash_insert(h, ptr(k), ptr(k + 100));
    OAHash_ptr c = OAHash_copy(h);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->table == c->small_table, n == 3);
    // This matters for the small case too: the copy must point at its own embedded array, not at
    // the one inside h.
    EXPECT_NE(c->table, h->table);
    EXPECT_EQ(OAHash_get_size(c), (uint64_t)n);
    // Equal indexes mean that the entries keep their positions in the copy.
    EXPECT_EQ(used_slots(c), used_slots(h));

    OAHash_clear(h);
    EXPECT_EQ(log.calls.size(), (size_t)n);
    EXPECT_EQ(OAHash_get_size(h), 0u);
    // Clearing releases each entry through the callback and goes back to the embedded 8 slots,
    // even from the larger array.
    EXPECT_EQ(h->mask, 7u);
    EXPECT_EQ(h->table, h->small_table);
    EXPECT_FALSE(OAHash_has_key(h, ptr(1)));
    // the copy keeps its own slots
    for (uintptr_t k = 1; k <= (uintptr_t)n; k++)
      EXPECT_EQ(OAHash_lookup(c, ptr(k)), ptr(k + 100));
    EXPECT_FALSE(OAHash_insert(h, ptr(1), ptr(2)));
    EXPECT_EQ(OAHash_lookup(h, ptr(1)), ptr(2));
    OAHash_destroy(c);
    OAHash_destroy(h);
  }
}

TEST(OAHash, RebuildDropsDeletionMarks)
{
  OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun,
                               nullptr, nullptr);
  // The sixth insertion moves the table to 32 slots, giving the mask 31 checked next.
  for (uintptr_t k = 1; k <= 6; k++) OAHash_insert(h, ptr(k), nullptr);
  ASSERT_EQ(h->mask, 31u);
  for (uintptr_t k = 1; k <= 5; k++) OAHash_remove(h, ptr(k));
  EXPECT_EQ(h->fill, 6u);
  EXPECT_EQ(h->used, 1u);
  // If no new key lands on a mark, 16 of them raise fill from 6 to 22, and 22 * 3 = 66 passes 64.
  // Only 17 entries are live then, so 4 * 17 = 68 gives 128 slots. The limit of 1100 ends the loop
  // should no rebuild come.
  uintptr_t k = 1000;
  while (h->mask == 31u && k < 1100) OAHash_insert(h, ptr(k++), nullptr);
  ASSERT_NE(h->mask, 31u);
  EXPECT_EQ(h->fill, h->used);
  // the smallest power of two above 4 x used
  uint64_t slots = 8;
  while (slots <= 4 * h->used) slots <<= 1;
  EXPECT_EQ(h->mask + 1, slots);
  EXPECT_TRUE(OAHash_has_key(h, ptr(6)));
  for (uintptr_t j = 1000; j < k; j++) EXPECT_TRUE(OAHash_has_key(h, ptr(j)));
  for (uintptr_t j = 1; j <= 5; j++) EXPECT_FALSE(OAHash_has_key(h, ptr(j)));
  OAHash_destroy(h);
}

TEST(OAHash, SmallTableRebuildWithMarksKeepsEntries)
{
  // five marks and one entry: the rebuild stays in the small table, from a
  // copy of its slots
  OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun,
                               nullptr, nullptr);
  for (uintptr_t k = 1; k <= 5; k++) OAHash_insert(h, ptr(k), ptr(k));
  for (uintptr_t k = 1; k <= 5; k++) OAHash_remove(h, ptr(k));
  // This entry raises fill to 6, which triggers a rebuild. With one live entry, the smallest power
  // of two above 4 is below the minimum, so the size stays at 8 and fill drops to 1.
  OAHash_insert(h, ptr(6), ptr(60));
  EXPECT_EQ(h->mask, 7u);
  EXPECT_EQ(h->table, h->small_table);
  EXPECT_EQ(h->fill, 1u);
  EXPECT_EQ(OAHash_lookup(h, ptr(6)), ptr(60));
  for (uintptr_t k = 1; k <= 5; k++) EXPECT_FALSE(OAHash_has_key(h, ptr(k)));
  OAHash_destroy(h);
}

// Random operations against a reference map, with colliding hashes.
TEST(OAHash, AgreesWithAReferenceMap)
{
  // A fixed seed makes every run perform the same operations.
  std::mt19937 rng(777);
  for (bool colliding : {false, true}) {
    OAHash_ptr h = OAHash_create(
        OAHash_pointer_eq_fun,
        colliding ? [](const void *k, void *) { return (uint64_t)k % 7; }
                  : OAHash_pointer_hash_fun,
        nullptr, nullptr);
    std::map<uintptr_t, uintptr_t> ref;
    for (int step = 0; step < 20000; step++) {
      // Adding 1 keeps the key from being null, which the table refuses.
      uintptr_t k = rng() % (colliding ? 300 : 5000) + 1;
      switch (rng() % 3) {
      case 0: {
        uintptr_t v = rng();
        // The reference is consulted before it is updated on the next line; the other way round,
        // count would be 1 every time.
        EXPECT_EQ(OAHash_insert(h, ptr(k), ptr(v)), ref.count(k) == 1);
        ref[k] = v;
        break;
      }
      case 1:
        EXPECT_EQ(OAHash_remove(h, ptr(k)), ref.erase(k) == 1);
        break;
      default: {
        auto it = ref.find(k);
        ASSERT_EQ(OAHash_has_key(h, ptr(k)), it != ref.end());
        if (it != ref.end()) {
          EXPECT_EQ(OAHash_lookup(h, ptr(k)), ptr(it->second));
        }
      }
      }
      // Entries and marks together never take more than two thirds of the slots. This leaves empty
      // slots, at which the search for an absent key can end.
      ASSERT_LE(h->fill * 3, 2 * (h->mask + 1));
    }
    EXPECT_EQ(OAHash_get_size(h), ref.size());
    std::vector<uintptr_t> keys;
    OAHASH_FOREACH(h, it)
    {
      void *k;
      OAHash_iter_values(h, it, &k, nullptr);
      keys.push_back((uintptr_t)k);
    }
    // The table yields keys by slot and the map yields them in rising order, so they are sorted
    // before comparing.
    std::sort(keys.begin(), keys.end());
    std::vector<uintptr_t> ref_keys;
    for (auto &kv : ref) ref_keys.push_back(kv.first);
    EXPECT_EQ(keys, ref_keys);
    OAHash_destroy(h);
  }
}

TEST(OAHashDeath, ReservedKeysStopTheProgram)
{
  OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun,
                               nullptr, nullptr);
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the message is written on standard output
        OAHash_insert(h, (void *)~(uintptr_t)0, nullptr);
      },
      ::testing::ExitedWithCode(4),
      "^Inserting key that conflicts with dummy value[^\n]*:OAHash_insert: "
      "reached invalid code\n$");
  EXPECT_EXIT(OAHash_insert(h, nullptr, nullptr),
              ::testing::ExitedWithCode(4), "reached invalid code");
  // The fatal insertions ran in child processes; the table in this process is still empty and has
  // to be released.
  OAHash_destroy(h);
}

}  // namespace
