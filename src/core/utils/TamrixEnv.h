// The environment of a run: every manager, model object and package table
// lives here under a string key, plus named boolean flags.
//
// A key whose first character is '+' is a fixed-slot key: its slot is chosen
// by its second character alone (constant time, no hashing, no allocation).
// Any other key is a plain key, interned in the environment's own string
// manager and looked up by pointer. The environment never frees the values
// it holds, except the tables made by TamrixEnv_get_handled_hash_ptr.
#ifndef QORVY_CORE_UTILS_TAMRIXENV_H
#define QORVY_CORE_UTILS_TAMRIXENV_H

#include "core/utils/assoc.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

#define TAMRIX_ENV(x) ((TamrixEnv_ptr)(x))

// Keys of the option handler and the model-language printer, which are made
// above this package but read by its error manager.
#define ENV_OPTS_HANDLER "+,_opts_handler"
#define ENV_WFF_PRINTER "+(_wff_printer"

// A new environment: all slots null, no plain values, no flags. Released
// with TamrixEnv_destroy.
TamrixEnv_ptr TamrixEnv_create(void);

// Frees the value table (not the values), the flag table, every handled
// table and the key manager. The managers in the slots must have been
// released by their packages before.
void TamrixEnv_destroy(TamrixEnv_ptr self);

bool TamrixEnv_has_value(TamrixEnv_ptr self, const char *key);

// The value under key, or null when there is none.
void *TamrixEnv_get_value(TamrixEnv_ptr self, const char *key);

// Stores value under key, replacing an earlier one.
void TamrixEnv_set_value(TamrixEnv_ptr self, const char *key, void *value);

// As TamrixEnv_set_value; returns the value replaced (null if none).
void *TamrixEnv_set_or_replace_value(TamrixEnv_ptr self, const char *key,
                                     void *value);

// Removes the value under key and returns it (null if none).
void *TamrixEnv_remove_value(TamrixEnv_ptr self, const char *key);

void TamrixEnv_set_flag(TamrixEnv_ptr self, const char *name, bool value);

// True only when the flag is stored as true.
bool TamrixEnv_get_flag(TamrixEnv_ptr self, const char *name);

// True when the flag is stored, whatever its value.
bool TamrixEnv_has_flag(TamrixEnv_ptr self, const char *name);

// Removes the flag; true only if it was stored as true.
bool TamrixEnv_remove_flag(TamrixEnv_ptr self, const char *name);

// The value under key if there is one; otherwise a new pointer-keyed assoc
// table stored under key and owned by the environment (freed by
// TamrixEnv_destroy).
hash_ptr TamrixEnv_get_handled_hash_ptr(TamrixEnv_ptr self, const char *key);

#endif /* QORVY_CORE_UTILS_TAMRIXENV_H */
