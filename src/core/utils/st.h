// Chained hash table with caller-given hash and comparison functions,
// growth by average chain length, optional move-to-front and generators.
#ifndef QORVY_CORE_UTILS_ST_H
#define QORVY_CORE_UTILS_ST_H

/* Returned by operations that add entries when memory runs out. */
#define ST_OUT_OF_MEM -10000

#define ST_DEFAULT_MAX_DENSITY 5
#define ST_DEFAULT_INIT_TABLE_SIZE 11
#define ST_DEFAULT_GROW_FACTOR 2.0
#define ST_DEFAULT_REORDER_FLAG 0

/* 0 when the keys are equal. */
typedef int (*ST_PFICPCP)(const void *a, const void *b);
/* A bin index in [0, modulus). */
typedef int (*ST_PFICPI)(const void *key, int modulus);

/* Codes a foreach callback returns. */
enum st_retval { ST_CONTINUE = 0, ST_STOP = 1, ST_DELETE = 2 };
typedef enum st_retval (*ST_PFSR)(void *key, void *value, void *arg);

typedef struct st_table_entry st_table_entry;
struct st_table_entry {
  void *key;
  void *record;
  st_table_entry *next;
};

typedef struct st_table st_table;
struct st_table {
  ST_PFICPCP compare;
  ST_PFICPI hash;
  int num_bins;
  int num_entries;
  int max_density;
  int reorder_flag;
  double grow_factor;
  st_table_entry **bins;
};

typedef struct st_generator st_generator;
struct st_generator {
  st_table *table;
  st_table_entry *entry;
  int index;
};

/* Tables own neither keys nor values. */
st_table *st_init_table(ST_PFICPCP compare, ST_PFICPI hash);
/* NULL when memory runs out; a size of 0 or less gives one bin. */
st_table *st_init_table_with_params(ST_PFICPCP compare, ST_PFICPI hash,
                                    int size, int density, int reorder_flag,
                                    double grow_factor);
void st_free_table(st_table *table);

int st_lookup(st_table *table, const void *key, void **value);
int st_lookup_int(st_table *table, const void *key, int *value);
/* On 1, *slot is the address of the value cell. */
int st_find(st_table *table, const void *key, void ***slot);
/* 1 present, 0 added with a NULL value, or ST_OUT_OF_MEM; *slot (when
   slot is not NULL) is the address of the value cell. */
int st_find_or_add(st_table *table, const void *key, void ***slot);
/* 1 replaced (the stored key stays), 0 added, or ST_OUT_OF_MEM. */
int st_insert(st_table *table, const void *key, void *value);
/* Adds without looking for the key: 1, or ST_OUT_OF_MEM. */
int st_add_direct(st_table *table, const void *key, void *value);
/* *keyp receives the stored key, *value (when not NULL) the value. */
int st_delete(st_table *table, void **keyp, void **value);
int st_delete_int(st_table *table, void **keyp, int *value);
/* Visits every entry in bin order; 1 when all were visited, 0 when the
   callback stopped the walk. */
int st_foreach(st_table *table, ST_PFSR func, void *arg);
/* Keys and values are shared; NULL when memory runs out. */
st_table *st_copy(const st_table *old_table);

/* Number of entries. */
#define st_count(table) ((table)->num_entries)

st_generator *st_init_gen(st_table *table);
int st_gen(st_generator *gen, void **key_p, void **value_p);
int st_gen_int(st_generator *gen, void **key_p, int *value_p);
void st_free_gen(st_generator *gen);

/* Built-in functions; the table operations compute the pointer and number
   ones in place. */
int st_ptrhash(const void *key, int modulus);
int st_numhash(const void *key, int modulus);
int st_strhash(const void *key, int modulus);
int st_ptrcmp(const void *a, const void *b);
int st_numcmp(const void *a, const void *b);

#endif /* QORVY_CORE_UTILS_ST_H */
