// Records of the option registry, shared by the registry and the framework
// accessors, which keep each option's record instead of looking its name up
// on every read.
#ifndef QORVY_CORE_OPT_OPTSHANDLER_PRIVATE_H
#define QORVY_CORE_OPT_OPTSHANDLER_PRIVATE_H

#include "core/opt/OptsHandler.h"
#include "core/utils/assoc.h"
#include "core/utils/ustring.h"

#include <cstddef>
#include <vector>

typedef struct OptionValue_TAG {
  struct OptionValue_TAG *next;
  char *name;
  int code;
} OptionValue;

typedef struct OptionTrigger_TAG {
  Opts_TriggerFnType trigger;
  void *arg;
} OptionTrigger;

typedef struct OptionRecord_TAG {
  char *name;
  char *default_value;
  char *value;
  OptionValue *values;
  bool is_public;
  Opts_CheckFnType check;
  Opts_ReturnFnType get;
  OptionKind kind;
  bool user_defined;
  // Most recently attached last; they run from the back.
  std::vector<OptionTrigger> triggers;
  void *arg;

  // Accessor cache slot holding this record, or -1.
  int cache_slot;
  // The get function's result for the current value, kept only for the
  // built-in getters, which depend on nothing but the text.
  bool converted_valid;
  void *converted;
} *OptionRecord_ptr;

struct OptsHandler_TAG {
  UStringMgr_ptr names;
  // interned name -> OptionRecord_ptr
  hash_ptr table;
  // Registration order: the order of walks.
  std::vector<OptionRecord_ptr> order;
  // The walk in progress: index of the next option in order, or -1.
  std::ptrdiff_t cursor;
  int max_name_len;
  // Records fetched through OptsHandler_get_cached_record.
  std::vector<OptionRecord_ptr> cache;
};

// The record of name, remembered in cache slot `slot` (a small index owned
// by the caller) so that later calls cost one load; null when the option is
// not registered. Unregistering an option clears its slot.
OptionRecord_ptr OptsHandler_get_cached_record(OptsHandler_ptr self,
                                               int slot, const char *name);

// The reads of OptsHandler.h on a record (read triggers included).
void *opts_record_get_value(OptsHandler_ptr self, OptionRecord_ptr rec);
bool opts_record_get_bool(OptsHandler_ptr self, OptionRecord_ptr rec);

#endif /* QORVY_CORE_OPT_OPTSHANDLER_PRIVATE_H */
