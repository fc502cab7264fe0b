// Assoc tables: st tables of 127 initial bins keyed by pointer identity or
// by string contents (one-at-a-time hash).
#include "core/utils/assoc.h"
#include "core/utils/assoc_short_chains.h"

#include "core/utils/utils.h"

#include <cstdint>
#include <cstring>

// Wraps st tables behind a small map interface whose constructors differ only in compare function,
// hash function, initial bins and density. They all go through one helper that stops the program
// on failure, so callers need not test for null. Lookups and changes pass straight to st, and the
// clearing and visiting functions are one st_foreach walk in which the callback's return code
// decides each entry's fate.
static hash_ptr assoc_create(ST_PFICPCP compare, ST_PFICPI hash, int size,
                             const char *who,
                             int density = ST_DEFAULT_MAX_DENSITY)
{
  hash_ptr h = st_init_table_with_params(compare, hash, size, density,
                                         ST_DEFAULT_REORDER_FLAG,
                                         ST_DEFAULT_GROW_FACTOR);
  if (h == nullptr) error_unreachable_code_msg("%s: Out of Memory", who);
  return h;
}

hash_ptr new_assoc(void)
{
  return assoc_create(assoc_neq_fun, assoc_hash_fun, ASSOC_HASH_SIZE,
                      "new_assoc");
}

// Density 1 trades more bins for shorter chains; the functions are those of new_assoc, so both
// kinds of table agree on which keys are equal.
hash_ptr new_assoc_short_chains(int initial_size)
{
  return assoc_create(assoc_neq_fun, assoc_hash_fun, initial_size,
                      "new_assoc_short_chains", 1);
}

hash_ptr new_assoc_with_size(int initial_size)
{
  return assoc_create(assoc_neq_fun, assoc_hash_fun, initial_size,
                      "new_assoc");
}

// The two functions must agree: keys that compare as equal (result 0) must hash to the same bin,
// or lookups miss them.
hash_ptr new_assoc_with_params(ST_PFICPCP compare, ST_PFICPI hash)
{
  return assoc_create(compare, hash, ASSOC_HASH_SIZE, "new_assoc");
}

// Hashing reads the characters, so a key string must stay alive and unchanged while its entry is
// in the table.
hash_ptr new_assoc_string_key(void)
{
  return assoc_create(assoc_string_key_neq_fun, assoc_string_key_hash_fun,
                      ASSOC_HASH_SIZE, "new_assoc_string_key");
}

void free_assoc(hash_ptr hash)
{
  st_free_table(hash);
}

void *find_assoc(hash_ptr hash, const void *key)
{
  void *value = nullptr;
  if (st_lookup(hash, key, &value)) return value;
  return nullptr;
}

void insert_assoc(hash_ptr hash, const void *key, void *value)
{
  (void)st_insert(hash, key, value);
}

void *remove_assoc(hash_ptr hash, const void *key)
{
  // st_delete takes the key by address and through a non-const pointer, hence the local copy.
  void *k = const_cast<void *>(key);
  void *value = nullptr;
  if (st_delete(hash, &k, &value)) return value;
  return nullptr;
}

static enum st_retval delete_entry(void *, void *, void *)
{
  return ST_DELETE;
}

void clear_assoc(hash_ptr hash)
{
  (void)st_foreach(hash, delete_entry, nullptr);
}

void clear_assoc_and_free_entries(hash_ptr hash, ST_PFSR fn)
{
  (void)st_foreach(hash, fn, nullptr);
}

void clear_assoc_and_free_entries_arg(hash_ptr hash, ST_PFSR fn, void *arg)
{
  (void)st_foreach(hash, fn, arg);
}

void assoc_foreach(hash_ptr hash, ST_PFSR fn, void *arg)
{
  (void)st_foreach(hash, fn, arg);
}

hash_ptr copy_assoc(hash_ptr hash)
{
  return st_copy(hash);
}

// fn receives each key and value with the new table as its third argument. Its return code acts on
// the source, so ASSOC_DELETE would remove the entry there.
hash_ptr assoc_deep_copy(hash_ptr hash, ST_PFSR fn)
{
  // The source's current bin count is used, so a source that has grown does not make the copy
  // repeat that growth.
  hash_ptr copy = st_init_table_with_params(hash->compare, hash->hash,
                                            hash->num_bins, hash->max_density,
                                            hash->reorder_flag,
                                            hash->grow_factor);
  if (copy == nullptr) error_unreachable_code_msg("new_assoc: Out of Memory");
  (void)st_foreach(hash, fn, copy);
  return copy;
}

int assoc_neq_fun(const void *a, const void *b)
{
  // Equal contents at two addresses are two different keys.
  return a != b;
}

int assoc_hash_fun(const void *key, int size)
{
  // The unsigned remainder keeps the bin in 0..size-1 even for high addresses; key 256 with 127
  // bins gives 2.
  return (int)((uint64_t)(uintptr_t)key % (uint64_t)(unsigned)size);
}

int assoc_string_key_neq_fun(const void *a, const void *b)
{
  if (a == b) return 0;
  return std::strcmp((const char *)a, (const char *)b) != 0;
}

int assoc_string_key_hash_fun(const void *key, int size)
{
  /* one-at-a-time, in wrapping signed 32-bit arithmetic with arithmetic
     right shifts */
  int32_t h = 0;
  // Bytes are read as signed whatever the platform's plain char is: 0xE9 adds -23.
  for (const signed char *p = (const signed char *)key; *p != '\0'; ++p) {
    h = (int32_t)((uint32_t)h + (uint32_t)(int32_t)*p);
    // Adding and shifting left as unsigned gives defined wrap-around; the cast back makes the next
    // right shift copy the sign bit. For "a", 97 becomes 99425 here and 98928 after the xor.
    h = (int32_t)((uint32_t)h + ((uint32_t)h << 10));
    h ^= h >> 6;
  }
  h = (int32_t)((uint32_t)h + ((uint32_t)h << 3));
  h ^= h >> 11;
  h = (int32_t)((uint32_t)h + ((uint32_t)h << 15));
  // The magnitude is taken in unsigned arithmetic because the lowest 32-bit value has no positive
  // signed counterpart; it yields 2147483648.
  const uint32_t mag = h < 0 ? 0u - (uint32_t)h : (uint32_t)h;
  return (int)(mag % (uint32_t)size);
}
