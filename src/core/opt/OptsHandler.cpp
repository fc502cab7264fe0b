// The option registry: records keyed by interned name, values kept as text
// and converted by each option's get function on read, with checks and
// vetoing triggers around every change.
#include "core/opt/OptsHandler.h"

#include "core/utils/TamrixEnv.h"
#include "core/opt/OptsHandler_private.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void *as_value(intptr_t v) { return reinterpret_cast<void *>(v); }

char *copy_text(const char *text)
{
  if (text == nullptr) return nullptr;
  char *res = util_strsav(text);
  if (res == nullptr) {
    error_unreachable_code_msg("option_alloc: unable to allocate option entry.");
  }
  return res;
}

OptionRecord_ptr find_record(OptsHandler_ptr self, const char *name)
{
  if (name == nullptr) return nullptr;
  return static_cast<OptionRecord_ptr>(
      find_assoc(self->table, UStringMgr_find_string(self->names, name)));
}

// The getters whose result depends on the text alone may be cached.
bool is_pure_getter(Opts_ReturnFnType get)
{
  return get == opts_getinteger || get == opt_enum_get ||
         get == opt_get_integer || get == opts_get_string;
}

void *extra_of(OptionRecord_ptr rec)
{
  return rec->values != nullptr ? static_cast<void *>(rec->values) : rec->arg;
}

void free_values(OptionValue *v)
{
  while (v != nullptr) {
    OptionValue *next = v->next;
    MMfree(v->name);
    MMfree(v);
    v = next;
  }
}

OptionValue *push_value(OptionValue *list, const char *name, int code)
{
  auto *v = static_cast<OptionValue *>(MMalloc(sizeof(OptionValue)));
  if (v == nullptr) {
    error_unreachable_code_msg("ovl_rec_alloc: unable to allocate a value record.");
  }
  v->next = list;
  v->name = copy_text(name);
  v->code = code;
  return v;
}

void free_record(OptionRecord_ptr rec)
{
  MMfree(rec->name);
  MMfree(rec->default_value);
  MMfree(rec->value);
  free_values(rec->values);
  delete rec;
}

bool add_record(OptsHandler_ptr self, const char *name, const char *def,
                OptionValue *values, bool is_public, Opts_CheckFnType check,
                Opts_ReturnFnType get, OptionKind kind, bool user, void *arg)
{
  if (name == nullptr || find_record(self, name) != nullptr) {
    free_values(values);
    return false;
  }
  auto *rec = new OptionRecord_TAG();
  rec->name = copy_text(name);
  rec->default_value = copy_text(def);
  rec->value = copy_text(def);
  rec->values = values;
  rec->is_public = is_public;
  rec->check = check;
  rec->get = get;
  rec->kind = kind;
  rec->user_defined = user;
  rec->arg = arg;
  rec->cache_slot = -1;
  rec->converted_valid = false;
  rec->converted = nullptr;
  insert_assoc(self->table, UStringMgr_find_string(self->names, name), rec);
  self->order.push_back(rec);
  const int len = static_cast<int>(std::strlen(name));
  if (len > self->max_name_len) self->max_name_len = len;
  return true;
}

// Every trigger, most recently attached first, even after a refusal. A
// copy is walked so that triggers may attach or remove triggers.
bool run_triggers(OptsHandler_ptr self, OptionRecord_ptr rec,
                  const char *value, OptionTriggerAction action)
{
  if (rec->triggers.empty()) return true;
  const std::vector<OptionTrigger> triggers(rec->triggers);
  const std::string name(rec->name);
  bool ok = true;
  for (auto it = triggers.rbegin(); it != triggers.rend(); ++it) {
    if (!it->trigger(self, name.c_str(), value, action, it->arg)) ok = false;
  }
  return ok;
}

void store_value(OptionRecord_ptr rec, const char *value)
{
  if (value == rec->value) return;
  char *copy = copy_text(value);
  MMfree(rec->value);
  rec->value = copy;
  rec->converted_valid = false;
}

void *convert(OptsHandler_ptr self, OptionRecord_ptr rec, const char *text)
{
  if (text == nullptr) return nullptr;
  return rec->get(self, text, extra_of(rec));
}

// Reads a decimal integer as the system library does (leading blanks and a
// sign accepted); false when characters are left or the text is not a
// number at all.
bool parse_long(const char *text, long *out)
{
  if (text == nullptr) return false;
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0') return false;
  *out = v;
  return errno != ERANGE;
}

}  // namespace

// ---- Life cycle -------------------------------------------------------------

OptsHandler_ptr OptsHandler_create(void)
{
  auto *self = new OptsHandler_TAG();
  self->names = UStringMgr_create();
  self->table = new_assoc();
  self->cursor = -1;
  self->max_name_len = 0;
  return self;
}

void OptsHandler_destroy(OptsHandler_ptr self)
{
  for (OptionRecord_ptr rec : self->order) free_record(rec);
  free_assoc(self->table);
  UStringMgr_destroy(self->names);
  delete self;
}

// ---- Registration ---------------------------------------------------------

bool OptsHandler_register_generic_option(OptsHandler_ptr self,
                                         const char *name, const char *def,
                                         bool is_public)
{
  return add_record(self, name, def, nullptr, is_public, opts_check_string,
                    opts_get_string, KIND_GENERIC, false, nullptr);
}

bool OptsHandler_register_user_option(OptsHandler_ptr self, const char *name,
                                      const char *value)
{
  return add_record(self, name, value, nullptr, true, opts_check_string,
                    opts_get_string, KIND_USER, true, nullptr);
}

bool OptsHandler_register_int_option(OptsHandler_ptr self, const char *name,
                                     int value, bool is_public)
{
  char buf[100];
  const int n = std::snprintf(buf, sizeof(buf), "%d", value);
  SNPRINTF_CHECK(n, sizeof(buf));
  return add_record(self, name, buf, nullptr, is_public, opts_isinteger,
                    opts_getinteger, KIND_INTEGER, false, nullptr);
}

bool OptsHandler_register_bool_option(OptsHandler_ptr self, const char *name,
                                      bool value, bool is_public)
{
  if (find_record(self, name) != nullptr) return false;
  // Built front first: the list reads "1", "0".
  OptionValue *values = push_value(nullptr, OPTS_FALSE_VALUE, 0);
  values = push_value(values, OPTS_TRUE_VALUE, 1);
  return add_record(self, name, value ? OPTS_TRUE_VALUE : OPTS_FALSE_VALUE,
                    values, is_public, opt_enum_check, opt_enum_get, KIND_BOOL,
                    false, nullptr);
}

bool OptsHandler_register_enum_option(OptsHandler_ptr self, const char *name,
                                      const char *def,
                                      const Opts_EnumRec pairs[], int count,
                                      bool is_public)
{
  if (find_record(self, name) != nullptr) return false;
  OptionValue *values = nullptr;
  for (int i = 0; i < count; ++i) {
    values = push_value(values, pairs[i].v, pairs[i].e);
  }
  return add_record(self, name, def, values, is_public, opt_enum_check,
                    opt_enum_get, KIND_ENUM, false, nullptr);
}

bool OptsHandler_register_option(OptsHandler_ptr self, const char *name,
                                 const char *def, Opts_CheckFnType check,
                                 Opts_ReturnFnType get, bool is_public,
                                 OptionKind kind, void *arg)
{
  return add_record(self, name, def, nullptr, is_public, check, get, kind,
                    false, arg);
}

bool OptsHandler_unregister_option(OptsHandler_ptr self, const char *name)
{
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr) return false;
  remove_assoc(self->table, UStringMgr_find_string(self->names, name));
  auto pos = std::find(self->order.begin(), self->order.end(), rec);
  const std::ptrdiff_t index = pos - self->order.begin();
  self->order.erase(pos);
  // Keep a walk in progress on the option that followed the removed one.
  if (self->cursor > index) --self->cursor;
  if (rec->cache_slot >= 0) self->cache[rec->cache_slot] = nullptr;
  free_record(rec);
  return true;
}

// ---- Queries --------------------------------------------------------------

bool OptsHandler_is_option_registered(OptsHandler_ptr self, const char *name)
{
  return find_record(self, name) != nullptr;
}

bool OptsHandler_is_option_not_registered(OptsHandler_ptr self,
                                          const char *name)
{
  return find_record(self, name) == nullptr;
}

bool OptsHandler_is_option_public(OptsHandler_ptr self, const char *name)
{
  OptionRecord_ptr rec = find_record(self, name);
  return rec != nullptr && rec->is_public;
}

bool OptsHandler_is_user_option(OptsHandler_ptr self, const char *name)
{
  OptionRecord_ptr rec = find_record(self, name);
  return rec != nullptr && rec->user_defined;
}

static bool opts_is_kind(OptsHandler_ptr self, const char *name,
                         OptionKind kind)
{
  OptionRecord_ptr rec = find_record(self, name);
  return rec != nullptr && rec->kind == kind;
}

bool OptsHandler_is_generic_option(OptsHandler_ptr self, const char *name)
{
  return opts_is_kind(self, name, KIND_GENERIC);
}

bool OptsHandler_is_int_option(OptsHandler_ptr self, const char *name)
{
  return opts_is_kind(self, name, KIND_INTEGER);
}

bool OptsHandler_is_enum_option(OptsHandler_ptr self, const char *name)
{
  return opts_is_kind(self, name, KIND_ENUM);
}

bool OptsHandler_is_bool_option(OptsHandler_ptr self, const char *name)
{
  return opts_is_kind(self, name, KIND_BOOL);
}

// ---- Writing --------------------------------------------------------------

bool OptsHandler_set_option_value(OptsHandler_ptr self, const char *name,
                                  const char *value)
{
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr) return false;
  if (!rec->check(self, value, extra_of(rec))) return false;
  if (!run_triggers(self, rec, value, TRIGGER_SET)) return false;
  // A trigger may have unregistered the option meanwhile.
  rec = find_record(self, name);
  if (rec == nullptr) return false;
  store_value(rec, value);
  return true;
}

bool OptsHandler_set_enum_option_value(OptsHandler_ptr self, const char *name,
                                       const char *value)
{
  return OptsHandler_set_option_value(self, name, value);
}

bool OptsHandler_set_int_option_value(OptsHandler_ptr self, const char *name,
                                      int value)
{
  char buf[100];
  const int n = std::snprintf(buf, sizeof(buf), "%d", value);
  SNPRINTF_CHECK(n, sizeof(buf));
  return OptsHandler_set_option_value(self, name, buf);
}

bool OptsHandler_set_bool_option_value(OptsHandler_ptr self, const char *name,
                                       bool value)
{
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr) return false;
  const char *text = value ? OPTS_TRUE_VALUE : OPTS_FALSE_VALUE;
  if (!run_triggers(self, rec, text, TRIGGER_SET)) return false;
  rec = find_record(self, name);
  if (rec == nullptr) return false;
  store_value(rec, text);
  return true;
}

bool OptsHandler_reset_option_value(OptsHandler_ptr self, const char *name)
{
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr) return false;
  if (!run_triggers(self, rec, rec->value, TRIGGER_RESET)) return false;
  rec = find_record(self, name);
  if (rec == nullptr) return false;
  store_value(rec, rec->default_value);
  return true;
}

// ---- Reading --------------------------------------------------------------

void *opts_record_get_value(OptsHandler_ptr self, OptionRecord_ptr rec)
{
  run_triggers(self, rec, rec->value, TRIGGER_READ);
  if (rec->value == nullptr) return nullptr;
  if (rec->converted_valid) return rec->converted;
  void *res = convert(self, rec, rec->value);
  if (is_pure_getter(rec->get)) {
    rec->converted = res;
    rec->converted_valid = true;
  }
  return res;
}

bool opts_record_get_bool(OptsHandler_ptr self, OptionRecord_ptr rec)
{
  if (rec == nullptr) return true;
  if (rec->value == nullptr) {
    run_triggers(self, rec, rec->value, TRIGGER_READ);
    return true;
  }
  return opts_record_get_value(self, rec) != nullptr;
}

OptionRecord_ptr OptsHandler_get_cached_record(OptsHandler_ptr self,
                                               int slot, const char *name)
{
  if (static_cast<size_t>(slot) < self->cache.size() &&
      self->cache[slot] != nullptr) {
    return self->cache[slot];
  }
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr) return nullptr;
  if (static_cast<size_t>(slot) >= self->cache.size()) {
    self->cache.resize(slot + 1, nullptr);
  }
  if (rec->cache_slot >= 0) self->cache[rec->cache_slot] = nullptr;
  self->cache[slot] = rec;
  rec->cache_slot = slot;
  return rec;
}

void *OptsHandler_get_option_value(OptsHandler_ptr self, const char *name)
{
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr) return as_value(OPTION_VALUE_INVALID);
  return opts_record_get_value(self, rec);
}

void *OptsHandler_get_option_default_value(OptsHandler_ptr self,
                                           const char *name)
{
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr) return as_value(OPTION_VALUE_INVALID);
  run_triggers(self, rec, rec->value, TRIGGER_READ);
  return convert(self, rec, rec->default_value);
}

const char *OptsHandler_get_string_option_value(OptsHandler_ptr self,
                                                const char *name)
{
  return static_cast<const char *>(OptsHandler_get_option_value(self, name));
}

const char *OptsHandler_get_string_option_default_value(OptsHandler_ptr self,
                                                        const char *name)
{
  return static_cast<const char *>(
      OptsHandler_get_option_default_value(self, name));
}

int OptsHandler_get_int_option_value(OptsHandler_ptr self, const char *name)
{
  return static_cast<int>(
      reinterpret_cast<intptr_t>(OptsHandler_get_option_value(self, name)));
}

int OptsHandler_get_int_option_default_value(OptsHandler_ptr self,
                                             const char *name)
{
  return static_cast<int>(reinterpret_cast<intptr_t>(
      OptsHandler_get_option_default_value(self, name)));
}

int OptsHandler_get_enum_option_value(OptsHandler_ptr self, const char *name)
{
  return OptsHandler_get_int_option_value(self, name);
}

int OptsHandler_get_enum_option_default_value(OptsHandler_ptr self,
                                              const char *name)
{
  return OptsHandler_get_int_option_default_value(self, name);
}

bool OptsHandler_get_bool_option_value(OptsHandler_ptr self, const char *name)
{
  return opts_record_get_bool(self, find_record(self, name));
}

bool OptsHandler_get_bool_option_default_value(OptsHandler_ptr self,
                                               const char *name)
{
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr) return true;
  run_triggers(self, rec, rec->value, TRIGGER_READ);
  if (rec->default_value == nullptr) return true;
  return convert(self, rec, rec->default_value) != nullptr;
}

static char *opts_representation(OptsHandler_ptr self, OptionRecord_ptr rec,
                                 const char *text)
{
  run_triggers(self, rec, rec->value, TRIGGER_READ);
  return copy_text(text != nullptr ? text : "NULL");
}

char *OptsHandler_get_string_representation_option_value(OptsHandler_ptr self,
                                                         const char *name)
{
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr) return nullptr;
  return opts_representation(self, rec, rec->value);
}

char *OptsHandler_get_string_representation_option_default_value(
    OptsHandler_ptr self, const char *name)
{
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr) return nullptr;
  return opts_representation(self, rec, rec->default_value);
}

void OptsHandler_get_enum_option_values(OptsHandler_ptr self, const char *name,
                                        char ***values, int *count)
{
  *values = nullptr;
  *count = 0;
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr || rec->values == nullptr) return;
  int n = 0;
  for (OptionValue *v = rec->values; v != nullptr; v = v->next) ++n;
  auto **res = static_cast<char **>(MMalloc(sizeof(char *) * n));
  if (res == nullptr) error_unreachable_code_msg("OptsHandler: out of memory\n");
  int i = 0;
  for (OptionValue *v = rec->values; v != nullptr; v = v->next) {
    res[i++] = copy_text(v->name);
  }
  *values = res;
  *count = n;
}

// ---- Triggers -------------------------------------------------------------

bool OptsHandler_add_option_trigger(OptsHandler_ptr self, const char *name,
                                    Opts_TriggerFnType trigger, void *arg)
{
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr) return false;
  rec->triggers.push_back(OptionTrigger{trigger, arg});
  return true;
}

bool OptsHandler_remove_option_trigger(OptsHandler_ptr self, const char *name,
                                       Opts_TriggerFnType trigger)
{
  OptionRecord_ptr rec = find_record(self, name);
  if (rec == nullptr) return false;
  // The front of the list is the back of the vector.
  for (auto it = rec->triggers.rbegin(); it != rec->triggers.rend(); ++it) {
    if (it->trigger == trigger) {
      rec->triggers.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

// ---- Walking --------------------------------------------------------------

void Opts_Gen_init(OptsHandler_ptr self) { self->cursor = 0; }

int Opts_Gen_next(OptsHandler_ptr self, char **name, char **value)
{
  if (self->cursor < 0 ||
      self->cursor >= static_cast<std::ptrdiff_t>(self->order.size())) {
    return 0;
  }
  OptionRecord_ptr rec = self->order[self->cursor++];
  *name = rec->name;
  *value = rec->value;
  return 1;
}

void Opts_Gen_deinit(OptsHandler_ptr self) { self->cursor = -1; }

// ---- Listing and copying --------------------------------------------------

void OptsHandler_print_all_options(OptsHandler_ptr self, FILE *fd,
                                   bool print_private)
{
  std::vector<OptionRecord_ptr> shown;
  for (OptionRecord_ptr rec : self->order) {
    if (print_private || rec->is_public) shown.push_back(rec);
  }
  // Equal names (ignoring case) keep their walk order.
  std::stable_sort(shown.begin(), shown.end(),
                   [](OptionRecord_ptr a, OptionRecord_ptr b) {
                     return Utils_strcasecmp(a->name, b->name) < 0;
                   });
  for (OptionRecord_ptr rec : shown) {
    std::fprintf(fd, "%s ", rec->name);
    const int pad =
        self->max_name_len - static_cast<int>(std::strlen(rec->name)) + 1;
    for (int i = 0; i < pad; ++i) std::fputc(' ', fd);
    if (rec->value != nullptr) {
      std::fprintf(fd, " \"%s\"\n", rec->value);
    }
    else {
      std::fprintf(fd, " NULL\n");
    }
  }
}

void OptsHandler_copy(OptsHandler_ptr src, OptsHandler_ptr dst)
{
  // A snapshot, so that triggers of dst running below cannot disturb it.
  const std::vector<OptionRecord_ptr> records(src->order);
  for (OptionRecord_ptr rec : records) {
    if (find_record(dst, rec->name) != nullptr) continue;
    OptionValue *values = nullptr;
    OptionValue **tail = &values;
    for (OptionValue *v = rec->values; v != nullptr; v = v->next) {
      *tail = push_value(nullptr, v->name, v->code);
      tail = &(*tail)->next;
    }
    add_record(dst, rec->name, rec->default_value, values, rec->is_public,
               rec->check, rec->get, rec->kind, rec->user_defined, nullptr);
  }
  for (OptionRecord_ptr rec : records) {
    OptionRecord_ptr other = find_record(dst, rec->name);
    if (other == nullptr || rec->value == nullptr || other->value == nullptr) {
      continue;
    }
    if (std::strcmp(rec->value, other->value) != 0) {
      OptsHandler_set_option_value(dst, rec->name, rec->value);
    }
  }
}

// ---- Built-in check and get functions -------------------------------------

bool opts_check_string(OptsHandler_ptr, const char *, void *) { return true; }

void *opts_get_string(OptsHandler_ptr, const char *value, void *)
{
  return const_cast<char *>(value);
}

bool opts_isinteger(OptsHandler_ptr, const char *value, void *)
{
  long v = 0;
  // A number outside the 32 bits the readers return would be read back
  // as a different number, so it is refused with the malformed ones.
  return parse_long(value, &v) && v >= INT_MIN && v <= INT_MAX;
}

void *opts_getinteger(OptsHandler_ptr, const char *value, void *)
{
  char *end = nullptr;
  const long v = std::strtol(value, &end, 10);
  if (*end != '\0') return as_value(OPTION_VALUE_INVALID);
  return as_value(static_cast<intptr_t>(static_cast<int32_t>(v)));
}

void *opt_get_integer(OptsHandler_ptr, const char *value, void *)
{
  char *end = nullptr;
  const long v = std::strtol(value, &end, 10);
  if (*end != '\0') return as_value(OPTION_VALUE_INVALID);
  return as_value(static_cast<intptr_t>(v));
}

bool opt_enum_check(OptsHandler_ptr, const char *value, void *extra)
{
  if (value == nullptr) return false;
  for (auto *v = static_cast<OptionValue *>(extra); v != nullptr; v = v->next) {
    if (std::strcmp(v->name, value) == 0) return true;
  }
  return false;
}

void *opt_enum_get(OptsHandler_ptr, const char *value, void *extra)
{
  for (auto *v = static_cast<OptionValue *>(extra); v != nullptr; v = v->next) {
    if (std::strcmp(v->name, value) == 0) return as_value(v->code);
  }
  return as_value(OPTION_VALUE_INVALID);
}
