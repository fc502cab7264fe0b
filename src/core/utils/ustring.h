// Interned strings: every distinct text exists once per manager, so texts
// are compared, hashed and stored in expression nodes by pointer.
#ifndef QORVY_CORE_UTILS_USTRING_H
#define QORVY_CORE_UTILS_USTRING_H

#include <cstdint>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

/* One interned text; valid as long as its manager. */
typedef struct string_TAG *string_ptr;
typedef struct UStringMgr_TAG *UStringMgr_ptr;

#define USTRING_MGR(x) ((UStringMgr_ptr)(x))

/* Environment key of the shared manager. */
#define ENV_STRING_MGR "+#_ustring_manager"

/* A new manager with 511 empty buckets; released by UStringMgr_destroy. */
UStringMgr_ptr UStringMgr_create(void);
/* Frees every text and record; all its string_ptr values become invalid. */
void UStringMgr_destroy(UStringMgr_ptr self);
/* The one string_ptr for text, interning a copy when it is new. */
string_ptr UStringMgr_find_string(UStringMgr_ptr self, const char *text);
/* The text of an interned string (owned by its manager). */
const char *UStringMgr_get_string_text(string_ptr str);

/* Number of interned texts and bytes held in record blocks. */
int64_t UStringMgr_get_count(UStringMgr_ptr self);
int64_t UStringMgr_get_memory_in_use(UStringMgr_ptr self);

/* Creates the environment's shared manager under ENV_STRING_MGR. */
void init_string(TamrixEnv_ptr env);
/* Removes that manager from the environment and destroys it. */
void quit_string(TamrixEnv_ptr env);

#endif /* QORVY_CORE_UTILS_USTRING_H */
