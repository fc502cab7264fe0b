// The logger: an output stream of its own over the error file, so that its
// indentation is independent of the error stream's.
#include "core/utils/Logger.h"

#include <cstdarg>

#include "core/utils/TamrixEnv.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/upward_hooks.h"
#include "core/utils/utils.h"

// Formats diagnostic messages onto a private stream object laid over a file. Logger_init builds
// one on the stream manager's error file and stores it in the environment, where Logger_quit takes
// it out again; Logger_create serves any other file. The printing and indentation calls all go
// through the same stream, so an indentation change affects every later message of that logger.
// Ownership of the file matters only at destruction.
struct Logger_TAG {
  OStream_ptr stream;
  bool owns_file;  // false for the environment's logger, which shares the
                   // stream manager's error file
};

void Logger_init(TamrixEnv_ptr env)
{
  StreamMgr_ptr streams =
      STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  Logger_ptr self = Logger_create(StreamMgr_get_error_stream(streams));
  // Logger_create assumes ownership; this must be undone, or Logger_quit would dispose of a file
  // that the stream manager still uses.
  self->owns_file = false;
  TamrixEnv_set_value(env, ENV_LOGGER, self);
}

void Logger_quit(TamrixEnv_ptr env)
{
  Logger_ptr self = LOGGER(TamrixEnv_remove_value(env, ENV_LOGGER));
  // Nothing is stored if Logger_init never ran or Logger_quit already has.
  if (self != NULL) Logger_destroy(self);
}

Logger_ptr Logger_create(FILE *file)
{
  Logger_ptr self = ALLOC(struct Logger_TAG, 1);
  self->stream = OStream_create(file);
  self->owns_file = true;
  return self;
}

void Logger_destroy(Logger_ptr self)
{
  if (self->owns_file) OStream_destroy(self->stream);
  else OStream_destroy_safe(self->stream);
  MMfree(self);
}

void Logger_log(const Logger_ptr self, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  OStream_vprintf(self->stream, format, args);
  va_end(args);
}

void Logger_nlog(const Logger_ptr self, MasterPrinter_ptr printer,
                 const char *format, ...)
{
  va_list args;
  va_start(args, format);
  OStream_nvprintf(self->stream, printer, format, args);
  va_end(args);
}

void Logger_vlog(const Logger_ptr self, OptsHandler_ptr opts, int level,
                 const char *format, ...)
{
  // An equal level prints: at verbosity 2, messages of level 2 appear and those of level 3 return
  // before the arguments are touched.
  if (Utils_opt_verbose_level(opts) < level) return;
  va_list args;
  va_start(args, format);
  OStream_vprintf(self->stream, format, args);
  va_end(args);
}

void Logger_vnlog(const Logger_ptr self, MasterPrinter_ptr printer,
                  OptsHandler_ptr opts, int level, const char *format, ...)
{
  if (Utils_opt_verbose_level(opts) < level) return;
  va_list args;
  va_start(args, format);
  OStream_nvprintf(self->stream, printer, format, args);
  va_end(args);
}

FILE *Logger_get_stream(const Logger_ptr self)
{
  // Text written straight to this file bypasses the logger's stream and so its indentation.
  return OStream_get_stream(self->stream);
}

OStream_ptr Logger_get_ostream(const Logger_ptr self) { return self->stream; }

int Logger_get_indent_size(const Logger_ptr self)
{
  return OStream_get_indent_size(self->stream);
}

void Logger_set_indent_size(Logger_ptr self, int n)
{
  OStream_set_indent_size(self->stream, n);
}

void Logger_inc_indent_size(Logger_ptr self)
{
  OStream_inc_indent_size(self->stream);
}

void Logger_dec_indent_size(Logger_ptr self)
{
  OStream_dec_indent_size(self->stream);
}

void Logger_reset_indent_size(Logger_ptr self)
{
  OStream_reset_indent_size(self->stream);
}
