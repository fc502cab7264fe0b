// Chained hash tables: bins of singly linked entries, new entries at the
// front, rehashing by a growth factor once the average chain length reaches
// the maximum density.
#include "core/utils/st.h"

#include "core/utils/assoc.h"
#include "core/utils/utils.h"

#include <cstdint>
#include <cstring>

/* The built-in functions are recognised and computed in place: they are
   those of the most used tables. */
static inline int st_do_hash(const st_table *t, const void *key)
{
  // The key is reduced as an unsigned number, so the bin is not negative even for an address with
  // its top bit set.
  if (t->hash == assoc_hash_fun)
    return (int)((uint64_t)(uintptr_t)key % (uint64_t)(unsigned)t->num_bins);
  if (t->hash == st_ptrhash)
    return (int)((uint32_t)((uintptr_t)key >> 3) % (unsigned)t->num_bins);
  if (t->hash == st_numhash) return st_numhash(key, t->num_bins);
  // The result indexes bins directly, so a caller's hash must answer from 0 to num_bins - 1.
  return t->hash(key, t->num_bins);
}

static inline bool st_equal(const st_table *t, const void *a, const void *b)
{
  if (t->compare == assoc_neq_fun || t->compare == st_ptrcmp ||
      t->compare == st_numcmp)
    return a == b;
  return t->compare(a, b) == 0;
}

/* The address of the link that points at the entry of key in its bin
   (so that the entry can be unlinked), or NULL. */
static inline st_table_entry **st_find_link(st_table *t, const void *key,
                                            int bin)
{
  // link trails e by one step, so it is either the bin itself or the next field of the entry
  // before; writing through it unlinks e in both cases.
  st_table_entry **link = &t->bins[bin];
  for (st_table_entry *e = *link; e != nullptr; link = &e->next, e = *link) {
    if (st_equal(t, key, e->key)) return link;
  }
  return nullptr;
}

/* Searches key; with the reorder flag a found entry moves to the front. */
static inline st_table_entry *st_search(st_table *t, const void *key)
{
  const int bin = st_do_hash(t, key);
  st_table_entry **link = st_find_link(t, key, bin);
  if (link == nullptr) return nullptr;
  st_table_entry *e = *link;
  // With this flag even a lookup relinks the chain, so lookups made during a walk of the same
  // table can make the walk skip or repeat entries.
  if (t->reorder_flag && link != &t->bins[bin]) {
    *link = e->next;
    e->next = t->bins[bin];
    t->bins[bin] = e;
  }
  return e;
}

st_table *st_init_table_with_params(ST_PFICPCP compare, ST_PFICPI hash,
                                    int size, int density, int reorder_flag,
                                    double grow_factor)
{
  st_table *t = (st_table *)MMalloc(sizeof(st_table));
  if (t == nullptr) return nullptr;
  // At least one bin is needed, because the hashes divide by the bin count.
  if (size <= 0) size = 1;
  t->compare = compare;
  t->hash = hash;
  t->num_bins = size;
  t->num_entries = 0;
  t->max_density = density;
  t->reorder_flag = reorder_flag;
  t->grow_factor = grow_factor;
  t->bins = (st_table_entry **)MMalloc(sizeof(st_table_entry *) * (size_t)size);
  if (t->bins == nullptr) {
    MMfree(t);
    return nullptr;
  }
  // A null bin is an empty chain; searches and walks rely on it.
  std::memset(t->bins, 0, sizeof(st_table_entry *) * (size_t)size);
  return t;
}

st_table *st_init_table(ST_PFICPCP compare, ST_PFICPI hash)
{
  return st_init_table_with_params(compare, hash, ST_DEFAULT_INIT_TABLE_SIZE,
                                   ST_DEFAULT_MAX_DENSITY,
                                   ST_DEFAULT_REORDER_FLAG,
                                   ST_DEFAULT_GROW_FACTOR);
}

// Frees the entries and the bins; keys and records stay with the caller.
void st_free_table(st_table *table)
{
  for (int i = 0; i < table->num_bins; i++) {
    st_table_entry *e = table->bins[i];
    while (e != nullptr) {
      st_table_entry *next = e->next;
      MMfree(e);
      e = next;
    }
  }
  MMfree(table->bins);
  MMfree(table);
}

/* 0, or ST_OUT_OF_MEM with the table unchanged. */
static int st_rehash(st_table *t)
{
  double grown = (double)t->num_bins * t->grow_factor;
  /* a bin count beyond int, or a factor that does not grow, keeps the
     table as it is: chains lengthen but stay correct */
  if (!(grown < (double)INT32_MAX)) return 0;
  int new_bins = (int)grown;
  // Bin counts are made odd after growth: 11 bins at factor 2.0 give 22, which becomes 23.
  if (new_bins % 2 == 0) new_bins += 1;
  if (new_bins <= t->num_bins) return 0;

  // Allocated before anything in the table changes, so a failure leaves it intact.
  st_table_entry **bins =
      (st_table_entry **)MMalloc(sizeof(st_table_entry *) * (size_t)new_bins);
  if (bins == nullptr) return ST_OUT_OF_MEM;
  std::memset(bins, 0, sizeof(st_table_entry *) * (size_t)new_bins);

  st_table_entry **old_bins = t->bins;
  const int old_num = t->num_bins;
  t->bins = bins;
  // The new count must be in place before the loop, since st_do_hash takes the bin from num_bins.
  t->num_bins = new_bins;
  t->num_entries = 0;
  for (int i = 0; i < old_num; i++) {
    st_table_entry *e = old_bins[i];
    while (e != nullptr) {
      st_table_entry *next = e->next;
      const int b = st_do_hash(t, e->key);
      // Entries are relinked, not copied, so slots handed out by st_find stay valid when the table
      // grows.
      e->next = bins[b];
      bins[b] = e;
      t->num_entries++;
      e = next;
    }
  }
  MMfree(old_bins);
  return 0;
}

/* Adds an entry for key at the front of its bin, growing first when the
   density is reached; NULL when memory runs out. */
static st_table_entry *st_add_entry(st_table *t, const void *key,
                                    void *value)
{
  // Integer division: with 11 bins and a density of 5, 54 entries give 4 and 55 give 5, so the
  // 56th entry triggers growth.
  if (t->num_entries / t->num_bins >= t->max_density) {
    if (st_rehash(t) != 0) return nullptr;
  }
  st_table_entry *e = (st_table_entry *)MMalloc(sizeof(st_table_entry));
  if (e == nullptr) return nullptr;
  // Computed after the growth, which may have changed the bin count.
  const int bin = st_do_hash(t, key);
  e->key = const_cast<void *>(key);
  e->record = value;
  e->next = t->bins[bin];
  t->bins[bin] = e;
  t->num_entries++;
  return e;
}

int st_lookup(st_table *table, const void *key, void **value)
{
  st_table_entry *e = st_search(table, key);
  if (e == nullptr) return 0;
  if (value != nullptr) *value = e->record;
  return 1;
}

int st_lookup_int(st_table *table, const void *key, int *value)
{
  st_table_entry *e = st_search(table, key);
  if (e == nullptr) return 0;
  // The integer is held in the pointer value itself, not in memory it points to.
  if (value != nullptr) *value = (int)(intptr_t)e->record;
  return 1;
}

int st_find(st_table *table, const void *key, void ***slot)
{
  st_table_entry *e = st_search(table, key);
  if (e == nullptr) return 0;
  // The slot lies inside the entry, so it is valid until that entry is deleted or the table is
  // freed.
  if (slot != nullptr) *slot = &e->record;
  return 1;
}

int st_find_or_add(st_table *table, const void *key, void ***slot)
{
  st_table_entry *e = st_search(table, key);
  if (e != nullptr) {
    if (slot != nullptr) *slot = &e->record;
    return 1;
  }
  // A new entry starts with a null record; the answer 0 tells the caller to fill the slot, while 1
  // means it already held a value.
  e = st_add_entry(table, key, nullptr);
  if (e == nullptr) return ST_OUT_OF_MEM;
  if (slot != nullptr) *slot = &e->record;
  return 0;
}

int st_insert(st_table *table, const void *key, void *value)
{
  st_table_entry *e = st_search(table, key);
  if (e != nullptr) {
    // The stored key stays and the given one is not kept, which matters when equal keys are
    // different pointers.
    e->record = value;
    return 1;
  }
  return st_add_entry(table, key, value) != nullptr ? 0 : ST_OUT_OF_MEM;
}

// Skips the search, so the caller must know that the key is absent. A duplicate would go to the
// front of the bin and hide the older entry until it is deleted.
int st_add_direct(st_table *table, const void *key, void *value)
{
  return st_add_entry(table, key, value) != nullptr ? 1 : ST_OUT_OF_MEM;
}

int st_delete(st_table *table, void **keyp, void **value)
{
  const int bin = st_do_hash(table, *keyp);
  st_table_entry **link = st_find_link(table, *keyp, bin);
  if (link == nullptr) return 0;
  // Taken out before unlinking because the stored key and record are handed back first and the
  // entry freed last. The key given back may be another pointer than the one passed in, so the
  // caller can release the stored one.
  st_table_entry *e = *link;
  *link = e->next;
  *keyp = e->key;
  if (value != nullptr) *value = e->record;
  MMfree(e);
  table->num_entries--;
  return 1;
}

int st_delete_int(st_table *table, void **keyp, int *value)
{
  void *v = nullptr;
  if (!st_delete(table, keyp, &v)) return 0;
  if (value != nullptr) *value = (int)(intptr_t)v;
  return 1;
}

int st_foreach(st_table *table, ST_PFSR func, void *arg)
{
  for (int i = 0; i < table->num_bins; i++) {
    st_table_entry **link = &table->bins[i];
    st_table_entry *e = *link;
    while (e != nullptr) {
      // The callback must not add entries: growth frees the bin array that link may point into.
      const int code = (int)func(e->key, e->record, arg);
      switch (code) {
      case ST_CONTINUE:
        link = &e->next;
        e = *link;
        break;
      case ST_STOP:
        return 0;
      case ST_DELETE:
        *link = e->next;
        MMfree(e);
        table->num_entries--;
        // link stays put, as it already leads to the successor of the deleted entry.
        e = *link;
        break;
      default:
        error_unreachable_code_msg(
            "st_foreach: the callback returned the unknown code %d\n", code);
      }
    }
  }
  // A full walk answers 1; one ended by ST_STOP answers 0.
  return 1;
}

st_table *st_copy(const st_table *old)
{
  st_table *t = (st_table *)MMalloc(sizeof(st_table));
  if (t == nullptr) return nullptr;
  *t = *old;
  t->bins =
      (st_table_entry **)MMalloc(sizeof(st_table_entry *) * (size_t)old->num_bins);
  if (t->bins == nullptr) {
    MMfree(t);
    return nullptr;
  }
  std::memset(t->bins, 0, sizeof(st_table_entry *) * (size_t)old->num_bins);
  // The copy has the same bin count, so each chain goes to the same index without hashing. Keys
  // and records are shared with the old table.
  for (int i = 0; i < old->num_bins; i++) {
    for (st_table_entry *e = old->bins[i]; e != nullptr; e = e->next) {
      st_table_entry *c = (st_table_entry *)MMalloc(sizeof(st_table_entry));
      if (c == nullptr) {
        // Works on a half-filled copy because its bins were zeroed beforehand.
        st_free_table(t);
        return nullptr;
      }
      /* pushing on the front reverses each chain */
      c->key = e->key;
      c->record = e->record;
      c->next = t->bins[i];
      t->bins[i] = c;
    }
  }
  return t;
}

// entry is the next entry to hand out, null when a new bin must be found; index is the bin where
// that search starts.
st_generator *st_init_gen(st_table *table)
{
  st_generator *gen = (st_generator *)MMalloc(sizeof(st_generator));
  if (gen == nullptr) return nullptr;
  gen->table = table;
  gen->entry = nullptr;
  gen->index = 0;
  return gen;
}

int st_gen(st_generator *gen, void **key_p, void **value_p)
{
  if (gen->entry == nullptr) {
    const st_table *t = gen->table;
    int i = gen->index;
    while (i < t->num_bins && t->bins[i] == nullptr) i++;
    if (i >= t->num_bins) {
      gen->index = i;
      return 0;
    }
    gen->entry = t->bins[i];
    gen->index = i + 1;
  }
  if (key_p != nullptr) *key_p = gen->entry->key;
  if (value_p != nullptr) *value_p = gen->entry->record;
  // Advanced before returning, so the caller may delete the entry just received, but not the one
  // after it.
  gen->entry = gen->entry->next;
  return 1;
}

int st_gen_int(st_generator *gen, void **key_p, int *value_p)
{
  // A full pointer is received first, since writing a record straight into an int would overrun
  // it.
  void *v = nullptr;
  if (!st_gen(gen, key_p, &v)) return 0;
  if (value_p != nullptr) *value_p = (int)(intptr_t)v;
  return 1;
}

void st_free_gen(st_generator *gen)
{
  MMfree(gen);
}

int st_ptrhash(const void *key, int modulus)
{
  // The shift drops the low three bits, which are zero in addresses aligned to 8: 0x1000 and
  // 0x1008 become 512 and 513, and fall in bins 6 and 7 of 11.
  return (int)((uint32_t)((uintptr_t)key >> 3) % (unsigned)modulus);
}

int st_numhash(const void *key, int modulus)
{
  const int64_t v = (int64_t)(intptr_t)key;
  // Negating as unsigned also covers the smallest 64-bit value, whose signed negation would
  // overflow. Keys -7 and 7 share a bin.
  const uint64_t mag = v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
  return (int)(mag % (uint64_t)modulus);
}

int st_strhash(const void *key, int modulus)
{
  uint32_t h = 0; /* signed 32-bit arithmetic, wrapping */
  // Bytes are read as signed whatever plain char is, so those above 127 count as negative. For
  // "ab", 97 * 997 + 98 = 96807, which is bin 7 of 11.
  for (const signed char *p = (const signed char *)key; *p != '\0'; ++p)
    h = h * 997u + (uint32_t)(int32_t)*p;
  const int32_t sh = (int32_t)h;
  const uint32_t mag = sh < 0 ? 0u - (uint32_t)sh : (uint32_t)sh;
  return (int)(mag % (uint32_t)modulus);
}

// Zero means equal, as the table expects; the result gives no order and cannot serve for sorting.
int st_ptrcmp(const void *a, const void *b)
{
  return a != b;
}

int st_numcmp(const void *a, const void *b)
{
  return a != b;
}
