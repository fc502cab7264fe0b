// Open-addressing hash table: power-of-two slot counts, a perturbed probe
// sequence (i = 5i + 1 + perturb), deletion marks, and an 8-slot table
// inside the record so that small tables never allocate.
#include "core/utils/OAHash.h"

#include "core/utils/OAHash_private.h"
#include "core/utils/utils.h"

#include <cstring>

/* The mark of a deleted slot; a never-used slot has a null key. */
static void *const OAHASH_DUMMY = (void *)~(uintptr_t)0;

// A slot is never used (null key), deleted (the mark) or holds an entry. The mark is not null but
// points to nothing, so code that compares, releases or iterates over keys has to go through this
// test first.
static inline bool slot_has_entry(const OAHashEntry *e)
{
  return e->key != nullptr && e->key != OAHASH_DUMMY;
}

/* The slot of key when present, otherwise the slot an insertion takes:
   the first deletion mark met, or the never-used slot ending the probe. */
static OAHashEntry *oa_hash_find_slot(const OAHash *self, const void *key,
                                      uint64_t hash)
{
  const uint64_t mask = self->mask;
  OAHashEntry *table = self->table;
  uint64_t i = hash & mask;
  uint64_t perturb = hash;
  OAHashEntry *freeslot = nullptr;

  // The search ends only at a match or at a never-used slot, so the table must keep at least one
  // null key.
  for (;;) {
    OAHashEntry *e = &table[i & mask];
    if (e->key == nullptr) return freeslot != nullptr ? freeslot : e;
    // The same pointer counts as a match without calling eq_fun. Callers turn away null and the
    // mark beforehand, because the mark would match a deleted slot here.
    if (e->key == key) return e;
    if (e->key == OAHASH_DUMMY) {
      // The probe goes on past the mark, since the key may sit further along; stopping here would
      // let an insertion store it twice.
      if (freeslot == nullptr) freeslot = e;
    }
    else if (e->hash == hash &&
             self->eq_fun(e->key, key, self->custom_arg)) {
      return e;
    }
    // The index grows unmasked and is masked at each access, while perturb feeds in the higher
    // hash bits. With 8 slots and hash 8, i runs 0, 9, 46, 231, which are slots 0, 1, 6 and 7.
    // Once perturb is 0, the recurrence visits every slot of a power-of-two table.
    i = 5 * i + 1 + perturb;
    perturb >>= 5;
  }
}

/* Places an entry known to be absent in a table without deletion marks:
   the probe stops at the first free slot. */
static void oa_hash_place(OAHashEntry *table, uint64_t mask,
                          const OAHashEntry *entry)
{
  uint64_t i = entry->hash & mask;
  uint64_t perturb = entry->hash;
  while (table[i & mask].key != nullptr) {
    // The steps must match those of oa_hash_find_slot exactly, or later lookups would miss the
    // entries placed here.
    i = 5 * i + 1 + perturb;
    perturb >>= 5;
  }
  table[i & mask] = *entry;
}

// Rebuilds the table in the smallest power of two, at least 8, that is greater than minused: 24
// gives 32 slots, 4 gives 8. The result may be larger, smaller or the same size as before, and
// deletion marks are dropped on the way.
static void oa_hash_resize(OAHash *self, uint64_t minused)
{
  uint64_t newsize = OAHASH_MINSIZE;
  while (newsize <= minused) newsize <<= 1;

  OAHashEntry *oldtable = self->table;
  const bool old_is_small = (oldtable == self->small_table);
  const uint64_t oldsize = self->mask + 1;
  OAHashEntry small_copy[OAHASH_MINSIZE];
  OAHashEntry *newtable;

  if (newsize == OAHASH_MINSIZE) {
    newtable = self->small_table;
    if (old_is_small) {
      /* nothing to drop: the small table stays as it is */
      if (self->fill == self->used) return;
      // Source and target are the same array here, so the entries are moved aside before the
      // memset below wipes them.
      std::memcpy(small_copy, oldtable, sizeof(small_copy));
      oldtable = small_copy;
    }
  }
  else {
    newtable = (OAHashEntry *)MMalloc(sizeof(OAHashEntry) * newsize);
    if (newtable == nullptr) {
      /* the table keeps working at its present size */
      return;
    }
  }

  // Zeroed slots have null keys, which is what ends a probe.
  std::memset(newtable, 0, sizeof(OAHashEntry) * newsize);
  self->table = newtable;
  self->mask = newsize - 1;
  for (uint64_t i = 0; i < oldsize; i++) {
    if (slot_has_entry(&oldtable[i]))
      oa_hash_place(newtable, self->mask, &oldtable[i]);
  }
  // No marks were carried over, so only entries count towards fill.
  self->fill = self->used;
  // oldtable may point to the local copy by now, so the flag taken at the start decides whether
  // there is an allocation to free.
  if (!old_is_small) MMfree(oldtable);
}

void oa_hash_init(OAHash_ptr self, OAHashEqFun eq_fun, OAHashHashFun hash_fun,
                  OAHashFreeFun free_fun, void *custom_arg, void *free_arg)
{
  self->fill = 0;
  self->used = 0;
  self->mask = OAHASH_MINSIZE - 1;
  std::memset(self->small_table, 0, sizeof(self->small_table));
  // The record points into itself, so a plain byte copy of it still refers to the source's slots;
  // OAHash_copy corrects that.
  self->table = self->small_table;
  self->custom_arg = custom_arg;
  self->free_arg = free_arg;
  self->eq_fun = eq_fun;
  self->hash_fun = hash_fun;
  self->free_fun = free_fun;
}

/* Hands every entry to the free function and frees an allocated array. */
static void oa_hash_release_entries(OAHash_ptr self)
{
  if (self->free_fun != nullptr) {
    for (uint64_t i = 0; i <= self->mask; i++) {
      OAHashEntry *e = &self->table[i];
      if (slot_has_entry(e)) self->free_fun(e->key, e->value, self->free_arg);
    }
  }
  if (self->table != self->small_table) MMfree(self->table);
  // The counts, mask and small slots keep their old values. OAHash_clear resets them; after
  // oa_hash_deinit the record needs a new initialisation before use.
  self->table = self->small_table;
}

void oa_hash_deinit(OAHash_ptr self)
{
  oa_hash_release_entries(self);
}

OAHash_ptr OAHash_create(OAHashEqFun eq_fun, OAHashHashFun hash_fun,
                         OAHashFreeFun free_fun, void *custom_arg)
{
  OAHash_ptr self = (OAHash_ptr)MMalloc(sizeof(OAHash));
  if (self == nullptr) return nullptr;
  // One argument serves the comparison, the hash and the free function alike.
  oa_hash_init(self, eq_fun, hash_fun, free_fun, custom_arg, custom_arg);
  return self;
}

void OAHash_destroy(OAHash_ptr self)
{
  oa_hash_deinit(self);
  MMfree(self);
}

bool OAHash_insert(OAHash_ptr self, const void *key, void *value)
{
  if (key == OAHASH_DUMMY)
    error_unreachable_code_msg("Inserting key that conflicts with dummy value");
  if (key == nullptr)
    error_unreachable_code_msg("Inserting a null key");

  const uint64_t hash = self->hash_fun(key, self->custom_arg);
  OAHashEntry *e = oa_hash_find_slot(self, key, hash);

  if (slot_has_entry(e)) {
    // A replacement leaves fill and used alone. The old pair is saved because the slot is
    // overwritten before free_fun runs.
    void *old_key = e->key;
    void *old_value = e->value;
    e->hash = hash;
    e->key = const_cast<void *>(key);
    e->value = value;
    /* the very key now stored must not be released with the old entry */
    if (self->free_fun != nullptr)
      self->free_fun(old_key == key ? nullptr : old_key, old_value,
                     self->free_arg);
    return true;
  }

  // A reused deletion mark is already counted in fill.
  if (e->key == nullptr) self->fill++;
  e->hash = hash;
  e->key = const_cast<void *>(key);
  e->value = value;
  self->used++;

  // The table is rebuilt once two thirds of the slots are taken, marks included. With 8 slots, a
  // fill of 5 gives 15 < 16 and stays; 6 gives 18 >= 16, and with 6 entries the request for 24
  // leads to 32 slots. Iterators are slot numbers, so a rebuild invalidates them.
  if (self->fill * 3 >= 2 * (self->mask + 1)) {
    // The new size follows the entries, not fill, so a table full of marks can be cleaned without
    // growing.
    oa_hash_resize(self,
                   self->used <= 50000 ? 4 * self->used : 2 * self->used);
  }
  return false;
}

void *OAHash_lookup(OAHash_ptr self, const void *key)
{
  if (key == nullptr || key == OAHASH_DUMMY) return nullptr;
  OAHashEntry *e =
      oa_hash_find_slot(self, key, self->hash_fun(key, self->custom_arg));
  // Null also comes back for a key stored with a null value; OAHash_has_key tells the two apart.
  return slot_has_entry(e) ? e->value : nullptr;
}

bool OAHash_has_key(OAHash_ptr self, const void *key)
{
  if (key == nullptr || key == OAHASH_DUMMY) return false;
  OAHashEntry *e =
      oa_hash_find_slot(self, key, self->hash_fun(key, self->custom_arg));
  return slot_has_entry(e);
}

bool OAHash_remove(OAHash_ptr self, const void *key)
{
  if (key == nullptr || key == OAHASH_DUMMY) return false;
  OAHashEntry *e =
      oa_hash_find_slot(self, key, self->hash_fun(key, self->custom_arg));
  if (!slot_has_entry(e)) return false;

  void *old_key = e->key;
  void *old_value = e->value;
  e->hash = 0;
  e->value = nullptr;
  // A null key here would cut the probe path of entries placed beyond this slot. The mark keeps it
  // open, which is why fill is not lowered.
  e->key = OAHASH_DUMMY;
  self->used--;
  if (self->free_fun != nullptr)
    self->free_fun(old_key, old_value, self->free_arg);
  return true;
}

void OAHash_clear(OAHash_ptr self)
{
  oa_hash_release_entries(self);
  self->fill = 0;
  self->used = 0;
  self->mask = OAHASH_MINSIZE - 1;
  std::memset(self->small_table, 0, sizeof(self->small_table));
}

OAHash_ptr OAHash_copy(const OAHash_ptr self)
{
  OAHash_ptr copy = (OAHash_ptr)MMalloc(sizeof(OAHash));
  if (copy == nullptr) return nullptr;
  std::memcpy((void *)copy, (const void *)self, sizeof(OAHash));
  // After the byte copy the table pointer still leads to the source: it is redirected to the
  // copy's own small slots, or to a new array of the same size. Entries keep their slots, so
  // nothing is rehashed.
  if (self->table == self->small_table) {
    copy->table = copy->small_table;
  }
  else {
    const size_t bytes = sizeof(OAHashEntry) * (self->mask + 1);
    copy->table = (OAHashEntry *)MMalloc(bytes);
    if (copy->table == nullptr) {
      MMfree(copy);
      return nullptr;
    }
    std::memcpy(copy->table, self->table, bytes);
  }
  return copy;
}

uint64_t OAHash_get_size(const OAHash_ptr self)
{
  return self->used;
}

// Returns the first occupied slot at or after i, or a number above mask when there is none, which
// is what OAHash_iter_is_end tests.
static OAHashIter oa_hash_next_from(const OAHash *self, OAHashIter i)
{
  while (i <= self->mask && !slot_has_entry(&self->table[i])) i++;
  return i;
}

OAHashIter OAHash_get_first_iter(const OAHash_ptr self)
{
  return oa_hash_next_from(self, 0);
}

OAHashIter OAHash_iter_next(const OAHash_ptr self, OAHashIter iter)
{
  return oa_hash_next_from(self, iter + 1);
}

bool OAHash_iter_is_end(const OAHash_ptr self, OAHashIter iter)
{
  return iter > self->mask;
}

void OAHash_iter_values(const OAHash_ptr self, OAHashIter iter, void **key,
                        void **value)
{
  // The iterator is used directly as an index, so it must not be at the end.
  const OAHashEntry *e = &self->table[iter];
  if (key != nullptr) *key = e->key;
  if (value != nullptr) *value = e->value;
}

uint64_t OAHash_pointer_hash_fun(const void *key, void *)
{
  // Addresses that are multiples of 8 all start at slot 0 of an 8-slot table; the perturbed steps
  // then separate them by their higher bits.
  return (uint64_t)(uintptr_t)key;
}

bool OAHash_pointer_eq_fun(const void *stored_key, const void *key, void *)
{
  return stored_key == key;
}

uint64_t OAHash_string_hash_fun(const void *key, void *)
{
  uint64_t h = 0;
  // Reading through signed char makes bytes above 127 count as negative whatever the signedness of
  // plain char, so the hash does not depend on it.
  for (const signed char *p = (const signed char *)key; *p != '\0'; ++p) {
    h += (uint64_t)(int64_t)*p;
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

bool OAHash_string_eq_fun(const void *stored_key, const void *key, void *)
{
  return stored_key == key ||
         std::strcmp((const char *)stored_key, (const char *)key) == 0;
}
