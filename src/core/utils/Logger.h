// The logger: the diagnostic channel on the error file, with its own
// indentation; callers gate messages by option verbose_level.
#ifndef QORVY_CORE_UTILS_LOGGER_H
#define QORVY_CORE_UTILS_LOGGER_H

#include <cstdio>

#include "core/utils/OStream.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct OptsHandler_TAG *OptsHandler_ptr;
typedef struct Logger_TAG *Logger_ptr;

#define LOGGER(x) ((Logger_ptr)(x))

// Environment key of the logger.
#define ENV_LOGGER "+!_logger"

// Stores a new logger over the stream manager's error file (the stream
// manager must be in the environment) / removes and destroys it.
void Logger_init(TamrixEnv_ptr env);
void Logger_quit(TamrixEnv_ptr env);

// A logger writing to the file; destroying it closes the file unless it
// is stdout or stderr.
Logger_ptr Logger_create(FILE *file);
void Logger_destroy(Logger_ptr self);

// Always prints.
void Logger_log(const Logger_ptr self, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void Logger_nlog(const Logger_ptr self, MasterPrinter_ptr printer,
                 const char *format, ...);
// Print only when option verbose_level is at least the level.
void Logger_vlog(const Logger_ptr self, OptsHandler_ptr opts, int level,
                 const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void Logger_vnlog(const Logger_ptr self, MasterPrinter_ptr printer,
                  OptsHandler_ptr opts, int level, const char *format, ...);

FILE *Logger_get_stream(const Logger_ptr self);
OStream_ptr Logger_get_ostream(const Logger_ptr self);

int Logger_get_indent_size(const Logger_ptr self);
void Logger_set_indent_size(Logger_ptr self, int n);
void Logger_inc_indent_size(Logger_ptr self);
void Logger_dec_indent_size(Logger_ptr self);
void Logger_reset_indent_size(Logger_ptr self);

#endif /* QORVY_CORE_UTILS_LOGGER_H */
