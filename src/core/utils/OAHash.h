// Open-addressing hash table with an 8-slot table inside its record and a
// perturbed probe sequence, after the dictionaries of scripting runtimes.
#ifndef QORVY_CORE_UTILS_OAHASH_H
#define QORVY_CORE_UTILS_OAHASH_H

#include <cstdint>

typedef struct OAHash_TAG *OAHash_ptr;

#define OA_HASH(x) ((OAHash_ptr)(x))

/* True when the stored key equals key. */
typedef bool (*OAHashEqFun)(const void *stored_key, const void *key,
                            void *arg);
typedef uint64_t (*OAHashHashFun)(const void *key, void *arg);
/* Called for every entry that leaves the table (removed, replaced,
   cleared or destroyed). */
typedef void (*OAHashFreeFun)(void *key, void *value, void *arg);

typedef uint64_t OAHashIter;

/* Keys are neither NULL nor the all-ones value (the deletion mark);
   inserting the latter stops the program with status 4. The table owns
   neither keys nor values beyond what free_fun does. */
OAHash_ptr OAHash_create(OAHashEqFun eq_fun, OAHashHashFun hash_fun,
                         OAHashFreeFun free_fun, void *custom_arg);
void OAHash_destroy(OAHash_ptr self);
/* True when the key was present: the slot takes the new key and value and
   free_fun gets the old key (NULL when it is the very pointer now stored,
   which must stay alive) and the old value. False when added. */
bool OAHash_insert(OAHash_ptr self, const void *key, void *value);
void *OAHash_lookup(OAHash_ptr self, const void *key);
bool OAHash_has_key(OAHash_ptr self, const void *key);
/* True when found and removed (free_fun called on the stored entry). */
bool OAHash_remove(OAHash_ptr self, const void *key);
void OAHash_clear(OAHash_ptr self);
/* Keys and values shared. */
OAHash_ptr OAHash_copy(const OAHash_ptr self);
uint64_t OAHash_get_size(const OAHash_ptr self);

/* Slot-order iteration. */
OAHashIter OAHash_get_first_iter(const OAHash_ptr self);
OAHashIter OAHash_iter_next(const OAHash_ptr self, OAHashIter iter);
bool OAHash_iter_is_end(const OAHash_ptr self, OAHashIter iter);
void OAHash_iter_values(const OAHash_ptr self, OAHashIter iter, void **key,
                        void **value);

#define OAHASH_FOREACH(self, iter)                                    \
  for (OAHashIter iter = OAHash_get_first_iter(self);                 \
       !OAHash_iter_is_end(self, iter); iter = OAHash_iter_next(self, iter))

/* Built-in functions: pointer identity, and strings by contents. */
uint64_t OAHash_pointer_hash_fun(const void *key, void *arg);
bool OAHash_pointer_eq_fun(const void *stored_key, const void *key,
                           void *arg);
uint64_t OAHash_string_hash_fun(const void *key, void *arg);
bool OAHash_string_eq_fun(const void *stored_key, const void *key,
                          void *arg);

#endif /* QORVY_CORE_UTILS_OAHASH_H */
