// Assoc tables: st tables with fixed parameters keyed by pointer identity
// (or by string contents), the most used map of the system.
#ifndef QORVY_CORE_UTILS_ASSOC_H
#define QORVY_CORE_UTILS_ASSOC_H

#include "core/utils/st.h"

typedef struct node_TAG *node_ptr;
typedef struct NodeMgr_TAG *NodeMgr_ptr;

typedef st_table *hash_ptr;

/* Callback codes of assoc_foreach and the clearing walks. */
typedef enum st_retval assoc_retval;
#define ASSOC_CONTINUE ST_CONTINUE
#define ASSOC_STOP ST_STOP
#define ASSOC_DELETE ST_DELETE

#define ASSOC_HASH_SIZE 127

/* New tables (released with free_assoc). A table that cannot be created
   stops the program with status 4. */
hash_ptr new_assoc(void);
hash_ptr new_assoc_with_size(int initial_size);
hash_ptr new_assoc_with_params(ST_PFICPCP compare, ST_PFICPI hash);
hash_ptr new_assoc_string_key(void);
void free_assoc(hash_ptr hash);

/* NULL both for an absent key and for a key stored with NULL. */
void *find_assoc(hash_ptr hash, const void *key);
/* Adds or replaces (a present key keeps its stored key). */
void insert_assoc(hash_ptr hash, const void *key, void *value);
/* The former value, or NULL. */
void *remove_assoc(hash_ptr hash, const void *key);
/* Deletes every entry; the table keeps its bins. */
void clear_assoc(hash_ptr hash);
/* st_foreach with the callback (NULL argument, or arg); the callback
   returns ASSOC_DELETE for the entries to remove. */
void clear_assoc_and_free_entries(hash_ptr hash, ST_PFSR fn);
void clear_assoc_and_free_entries_arg(hash_ptr hash, ST_PFSR fn, void *arg);
void assoc_foreach(hash_ptr hash, ST_PFSR fn, void *arg);
/* Keys and values shared. */
hash_ptr copy_assoc(hash_ptr hash);
/* An empty table with the source's functions and parameters, handed to fn
   as the argument of a walk over the source; fn inserts what it wants. */
hash_ptr assoc_deep_copy(hash_ptr hash, ST_PFSR fn);

/* The functions of the pointer-keyed and string-keyed tables. */
int assoc_neq_fun(const void *a, const void *b);
int assoc_hash_fun(const void *key, int size);
int assoc_string_key_neq_fun(const void *a, const void *b);
int assoc_string_key_hash_fun(const void *key, int size);

#endif /* QORVY_CORE_UTILS_ASSOC_H */
