// The option registry: named settings kept as text, typed on read, with
// check functions deciding admissible values and triggers that are told of
// every set, reset and read and may veto a set or a reset.
#ifndef QORVY_CORE_OPT_OPTSHANDLER_H
#define QORVY_CORE_OPT_OPTSHANDLER_H

#include <cstdio>

#include "core/utils/TamrixEnv.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

typedef struct OptsHandler_TAG *OptsHandler_ptr;

#define OPTS_HANDLER(x) ((OptsHandler_ptr)(x))

// Environment key of the registry of an environment.

// What readers get for an unknown option, an integer text with trailing
// characters and an enumeration name that is not admissible.
#define OPTION_VALUE_INVALID (-9999)

// Boolean options hold one of these texts.
#define OPTS_TRUE_VALUE "1"
#define OPTS_FALSE_VALUE "0"

typedef enum OptionKind {
  KIND_GENERIC = 0,
  KIND_USER = 1,
  KIND_INTEGER = 2,
  KIND_ENUM = 3,
  KIND_BOOL = 4
} OptionKind;

typedef enum OptionTriggerAction {
  TRIGGER_SET = 0,
  TRIGGER_RESET = 1,
  TRIGGER_READ = 2
} OptionTriggerAction;

// extra is the option's value list when it has one, else its argument.
typedef bool (*Opts_CheckFnType)(OptsHandler_ptr opts, const char *value,
                                 void *extra);
// Converts the stored text into the pointer-sized value handed to readers.
typedef void *(*Opts_ReturnFnType)(OptsHandler_ptr opts, const char *value,
                                   void *extra);
// Called before a set or reset (false vetoes it) and on every read (the
// answer is ignored).
typedef bool (*Opts_TriggerFnType)(OptsHandler_ptr opts, const char *name,
                                   const char *value,
                                   OptionTriggerAction action, void *arg);

// One admissible value of an enumerated option, for registration.
typedef struct Opts_EnumRec {
  const char *v;
  int e;
} Opts_EnumRec;

// Life cycle.
OptsHandler_ptr OptsHandler_create(void);
void OptsHandler_destroy(OptsHandler_ptr self);

// Registration: true when added; false, changing nothing, when the name is
// already registered. Name and default are copied; no check is applied to
// the default.
bool OptsHandler_register_generic_option(OptsHandler_ptr self,
                                         const char *name, const char *def,
                                         bool is_public);
bool OptsHandler_register_user_option(OptsHandler_ptr self, const char *name,
                                      const char *value);
bool OptsHandler_register_int_option(OptsHandler_ptr self, const char *name,
                                     int value, bool is_public);
bool OptsHandler_register_bool_option(OptsHandler_ptr self, const char *name,
                                      bool value, bool is_public);
bool OptsHandler_register_enum_option(OptsHandler_ptr self, const char *name,
                                      const char *def,
                                      const Opts_EnumRec pairs[], int count,
                                      bool is_public);
bool OptsHandler_register_option(OptsHandler_ptr self, const char *name,
                                 const char *def, Opts_CheckFnType check,
                                 Opts_ReturnFnType get, bool is_public,
                                 OptionKind kind, void *arg);

// Removes the option with its value list and triggers; false if unknown.
bool OptsHandler_unregister_option(OptsHandler_ptr self, const char *name);

// Queries; the kind and public queries answer false for an unknown name.
bool OptsHandler_is_option_registered(OptsHandler_ptr self, const char *name);
bool OptsHandler_is_option_not_registered(OptsHandler_ptr self,
                                          const char *name);
bool OptsHandler_is_option_public(OptsHandler_ptr self, const char *name);
bool OptsHandler_is_user_option(OptsHandler_ptr self, const char *name);
bool OptsHandler_is_generic_option(OptsHandler_ptr self, const char *name);
bool OptsHandler_is_int_option(OptsHandler_ptr self, const char *name);
bool OptsHandler_is_enum_option(OptsHandler_ptr self, const char *name);
bool OptsHandler_is_bool_option(OptsHandler_ptr self, const char *name);

// Writing. A set runs the check, then every trigger (all of them, even
// after a refusal); false leaves the value unchanged. value may be null.
bool OptsHandler_set_option_value(OptsHandler_ptr self, const char *name,
                                  const char *value);
bool OptsHandler_set_enum_option_value(OptsHandler_ptr self, const char *name,
                                       const char *value);
bool OptsHandler_set_int_option_value(OptsHandler_ptr self, const char *name,
                                      int value);
// Stores "1" or "0" without calling the check; triggers still run.
bool OptsHandler_set_bool_option_value(OptsHandler_ptr self, const char *name,
                                       bool value);
// Restores the default (no check); triggers see the value being replaced.
bool OptsHandler_reset_option_value(OptsHandler_ptr self, const char *name);

// Reading; every read first tells the triggers (TRIGGER_READ).
// OPTION_VALUE_INVALID (as a pointer) for an unknown name, null for a null
// text, else the get function's value. Texts are the stored ones, valid
// until the option next changes.
void *OptsHandler_get_option_value(OptsHandler_ptr self, const char *name);
void *OptsHandler_get_option_default_value(OptsHandler_ptr self,
                                           const char *name);
const char *OptsHandler_get_string_option_value(OptsHandler_ptr self,
                                                const char *name);
const char *OptsHandler_get_string_option_default_value(OptsHandler_ptr self,
                                                        const char *name);
int OptsHandler_get_int_option_value(OptsHandler_ptr self, const char *name);
int OptsHandler_get_int_option_default_value(OptsHandler_ptr self,
                                             const char *name);
int OptsHandler_get_enum_option_value(OptsHandler_ptr self, const char *name);
int OptsHandler_get_enum_option_default_value(OptsHandler_ptr self,
                                              const char *name);
// An unknown name or a null text reads as true.
bool OptsHandler_get_bool_option_value(OptsHandler_ptr self, const char *name);
bool OptsHandler_get_bool_option_default_value(OptsHandler_ptr self,
                                               const char *name);
// A new copy of the text (the caller frees it with free), "NULL" for a null
// text, null for an unknown name.
char *OptsHandler_get_string_representation_option_value(OptsHandler_ptr self,
                                                         const char *name);
char *OptsHandler_get_string_representation_option_default_value(
    OptsHandler_ptr self, const char *name);

// A new array of new copies of the admissible names, in value-list order
// (the reverse of registration); the caller frees each name and the array
// with free. An option without value list gives null and 0.
void OptsHandler_get_enum_option_values(OptsHandler_ptr self, const char *name,
                                        char ***values, int *count);

// Triggers: the one added last runs first. False for an unknown name (and,
// for removal, when no trigger has that function).
bool OptsHandler_add_option_trigger(OptsHandler_ptr self, const char *name,
                                    Opts_TriggerFnType trigger, void *arg);
bool OptsHandler_remove_option_trigger(OptsHandler_ptr self, const char *name,
                                       Opts_TriggerFnType trigger);

// The one walk of a registry over all options in table order. Listing and
// copying use it too, so they must not run inside another walk.
void Opts_Gen_init(OptsHandler_ptr self);
// Non-zero with the next name and value text (null when unset); zero at
// the end.
int Opts_Gen_next(OptsHandler_ptr self, char **name, char **value);
void Opts_Gen_deinit(OptsHandler_ptr self);

// One line per option sorted by name ignoring case, public ones only unless
// print_private.
void OptsHandler_print_all_options(OptsHandler_ptr self, FILE *fd,
                                   bool print_private);

// Registers in dst the options of src it lacks (no argument, no
// triggers), then sets in dst every value that differs from src.
void OptsHandler_copy(OptsHandler_ptr src, OptsHandler_ptr dst);

// Built-in check and get functions.
bool opts_check_string(OptsHandler_ptr opts, const char *value, void *extra);
void *opts_get_string(OptsHandler_ptr opts, const char *value, void *extra);
bool opts_isinteger(OptsHandler_ptr opts, const char *value, void *extra);
void *opts_getinteger(OptsHandler_ptr opts, const char *value, void *extra);
bool opt_enum_check(OptsHandler_ptr opts, const char *value, void *extra);
void *opt_enum_get(OptsHandler_ptr opts, const char *value, void *extra);
// Like opts_getinteger but keeps all 64 bits.
void *opt_get_integer(OptsHandler_ptr opts, const char *value, void *extra);

#endif /* QORVY_CORE_OPT_OPTSHANDLER_H */
