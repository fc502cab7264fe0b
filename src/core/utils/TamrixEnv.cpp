// The environment: fixed slots for the managers every operation needs, an
// open-addressing table of interned plain keys for everything else, a flag
// table and the tables it was asked to own.
#include "core/utils/TamrixEnv.h"

#include "core/utils/NodeList.h"
#include "core/utils/OAHash.h"
#include "core/utils/assoc.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Second characters from '!' (33) to 255.
constexpr int ENV_FIRST_SLOT_CHAR = 33;
constexpr int ENV_FIXED_SLOTS = 256 - ENV_FIRST_SLOT_CHAR;

// Flags are stored as small integers so that a false flag is still a
// non-null value of the assoc table.
constexpr intptr_t ENV_FLAG_TRUE = 2;
constexpr intptr_t ENV_FLAG_FALSE = 1;

enum HandledKind { HANDLED_ASSOC_HASH = 0 };

struct HandledRecord {
  HandledKind kind;
  void *structure;
};

}  // namespace

struct TamrixEnv_TAG {
  OAHash_ptr values;
  hash_ptr flags;
  UStringMgr_ptr keys;
  void *slots[ENV_FIXED_SLOTS];
  NodeList_ptr handled;
};

static bool env_is_fixed_key(const char *key) { return key[0] == '+'; }

static int env_slot_of(const char *key)
{
  const int c = static_cast<unsigned char>(key[1]);
  // No key of the system has such a second character: a caller error.
  if (c < ENV_FIRST_SLOT_CHAR) {
    error_unreachable_code_msg("TamrixEnv: invalid fixed-slot key \"%s\"\n",
                               key);
  }
  return c - ENV_FIRST_SLOT_CHAR;
}

static void *env_intern(TamrixEnv_ptr self, const char *key)
{
  return UStringMgr_find_string(self->keys, key);
}

TamrixEnv_ptr TamrixEnv_create(void)
{
  TamrixEnv_ptr self =
      static_cast<TamrixEnv_ptr>(MMalloc(sizeof(struct TamrixEnv_TAG)));
  if (self == nullptr) error_unreachable_code_msg("TamrixEnv: out of memory\n");
  self->values = nullptr;
  self->flags = nullptr;
  self->keys = UStringMgr_create();
  for (void *&slot : self->slots) slot = nullptr;
  self->handled = nullptr;
  return self;
}

void TamrixEnv_destroy(TamrixEnv_ptr self)
{
  if (self->values != nullptr) OAHash_destroy(self->values);
  if (self->flags != nullptr) free_assoc(self->flags);
  if (self->handled != nullptr) {
    for (ListIter_ptr it = NodeList_get_first_iter(self->handled);
         !ListIter_is_end(it); it = ListIter_get_next(it)) {
      auto *rec = reinterpret_cast<HandledRecord *>(
          NodeList_get_elem_at(self->handled, it));
      switch (rec->kind) {
        case HANDLED_ASSOC_HASH:
          free_assoc(static_cast<hash_ptr>(rec->structure));
          break;
      }
      MMfree(rec);
    }
    NodeList_destroy(self->handled);
  }
  UStringMgr_destroy(self->keys);
  MMfree(self);
}

bool TamrixEnv_has_value(TamrixEnv_ptr self, const char *key)
{
  if (env_is_fixed_key(key)) return self->slots[env_slot_of(key)] != nullptr;
  if (self->values == nullptr) return false;
  return OAHash_has_key(self->values, env_intern(self, key));
}

void *TamrixEnv_get_value(TamrixEnv_ptr self, const char *key)
{
  if (env_is_fixed_key(key)) return self->slots[env_slot_of(key)];
  if (self->values == nullptr) return nullptr;
  return OAHash_lookup(self->values, env_intern(self, key));
}

void TamrixEnv_set_value(TamrixEnv_ptr self, const char *key, void *value)
{
  (void)TamrixEnv_set_or_replace_value(self, key, value);
}

void *TamrixEnv_set_or_replace_value(TamrixEnv_ptr self, const char *key,
                                     void *value)
{
  if (env_is_fixed_key(key)) {
    void **slot = &self->slots[env_slot_of(key)];
    void *old = *slot;
    *slot = value;
    return old;
  }
  if (self->values == nullptr) {
    // Interned keys are unique per text, so identity is equality.
    self->values = OAHash_create(OAHash_pointer_eq_fun,
                                 OAHash_pointer_hash_fun, nullptr, nullptr);
  }
  void *ikey = env_intern(self, key);
  void *old = OAHash_lookup(self->values, ikey);
  OAHash_insert(self->values, ikey, value);
  return old;
}

void *TamrixEnv_remove_value(TamrixEnv_ptr self, const char *key)
{
  if (env_is_fixed_key(key)) {
    void **slot = &self->slots[env_slot_of(key)];
    void *old = *slot;
    *slot = nullptr;
    return old;
  }
  if (self->values == nullptr) return nullptr;
  void *ikey = env_intern(self, key);
  void *old = OAHash_lookup(self->values, ikey);
  OAHash_remove(self->values, ikey);
  return old;
}

void TamrixEnv_set_flag(TamrixEnv_ptr self, const char *name, bool value)
{
  if (self->flags == nullptr) self->flags = new_assoc();
  insert_assoc(self->flags, env_intern(self, name),
               reinterpret_cast<void *>(value ? ENV_FLAG_TRUE
                                              : ENV_FLAG_FALSE));
}

bool TamrixEnv_get_flag(TamrixEnv_ptr self, const char *name)
{
  if (self->flags == nullptr) return false;
  return reinterpret_cast<intptr_t>(find_assoc(
             self->flags, env_intern(self, name))) == ENV_FLAG_TRUE;
}

bool TamrixEnv_has_flag(TamrixEnv_ptr self, const char *name)
{
  if (self->flags == nullptr) return false;
  return find_assoc(self->flags, env_intern(self, name)) != nullptr;
}

bool TamrixEnv_remove_flag(TamrixEnv_ptr self, const char *name)
{
  if (self->flags == nullptr) return false;
  return reinterpret_cast<intptr_t>(remove_assoc(
             self->flags, env_intern(self, name))) == ENV_FLAG_TRUE;
}

hash_ptr TamrixEnv_get_handled_hash_ptr(TamrixEnv_ptr self, const char *key)
{
  if (TamrixEnv_has_value(self, key)) {
    return static_cast<hash_ptr>(TamrixEnv_get_value(self, key));
  }
  hash_ptr hash = new_assoc();
  TamrixEnv_set_value(self, key, hash);
  auto *rec = static_cast<HandledRecord *>(MMalloc(sizeof(HandledRecord)));
  if (rec == nullptr) error_unreachable_code_msg("TamrixEnv: out of memory\n");
  rec->kind = HANDLED_ASSOC_HASH;
  rec->structure = hash;
  if (self->handled == nullptr) self->handled = NodeList_create();
  NodeList_append(self->handled, reinterpret_cast<node_ptr>(rec));
  return hash;
}
