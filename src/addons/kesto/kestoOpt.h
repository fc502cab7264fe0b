// Options of the contract add-on in the framework's registry, and their
// command-line switches.
#ifndef QORVY_ADDONS_KESTO_KESTO_OPT_H
#define QORVY_ADDONS_KESTO_KESTO_OPT_H

#include "core/opt/OptsHandler.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

#define KESTO_TYPE_CHECKING_KEEP_GOING "kesto_type_checking_keep_going"
#define KESTO_MAKE_WARNINGS_ERRORS "kesto_make_warnings_errors"
#define KESTO_IGNORE_WARNINGS "kesto_ignore_warnings"
#define KESTO_DISCRETE_TIME "kesto_discrete_time"
#define KESTO_OLD_SMV_FORMAT "kesto_old_smv_format"
#define KESTO_ASYNC_FAIRNESS "kesto_async_fairness"
#define KESTO_INITIALIZED "kesto_initialized"

// Registers the options once per registry; the result of the last registration.
bool Kesto_init_opt(TamrixEnv_ptr env);
void Kesto_init_cmd_opt(void);
bool kesto_opt_make_warnings_errors_trigger(OptsHandler_ptr opts, const char *name,
                                            const char *value, OptionTriggerAction action,
                                            void *arg);

#endif
