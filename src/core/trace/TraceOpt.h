// The printing options handed to trace plugins: what to show, the step
// range, the output stream and the symbol filters, refreshed from the
// option registry.
#ifndef QORVY_CORE_TRACE_TRACEOPT_H
#define QORVY_CORE_TRACE_TRACEOPT_H

#include <cstdio>
#include <regex.h>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct StreamMgr_TAG *StreamMgr_ptr;
typedef struct OStream_TAG *OStream_ptr;
typedef struct TraceOpt_TAG *TraceOpt_ptr;

#define TRACE_OPT(x) ((TraceOpt_ptr)(x))

// Options over the stream manager's output stream, defines shown, no
// range, no filters; released with TraceOpt_destroy.
TraceOpt_ptr TraceOpt_create(StreamMgr_ptr streams);
// Created over the environment's stream manager, then refreshed.
TraceOpt_ptr TraceOpt_create_from_env(TamrixEnv_ptr env);
// Copies the show-defines flags, the hiding prefix and traces_regexp (an
// expression the registry let through but that does not compile is an
// internal error), and re-points the output stream at the stream manager's
// current one. Obfuscation and the step range stay.
void TraceOpt_update_from_env(TraceOpt_ptr self, TamrixEnv_ptr env);
// Only what decides which symbols are shown (the hiding prefix and
// traces_regexp, compiled again only when its text changed): the stream is
// left alone, so nothing is flushed.
void TraceOpt_update_visibility_from_env(TraceOpt_ptr self, TamrixEnv_ptr env);
// Releases the output stream wrapper (not its file) and the record.
void TraceOpt_destroy(TraceOpt_ptr self);

bool TraceOpt_obfuscate(TraceOpt_ptr self);
void TraceOpt_set_obfuscate(TraceOpt_ptr self, bool obfuscate);
bool TraceOpt_show_defines(TraceOpt_ptr self);
void TraceOpt_set_show_defines(TraceOpt_ptr self, bool show);
bool TraceOpt_show_defines_with_next(TraceOpt_ptr self);
void TraceOpt_set_show_defines_with_next(TraceOpt_ptr self, bool show);
// Step numbers from 1; 0 means "not given".
int TraceOpt_from_here(TraceOpt_ptr self);
void TraceOpt_set_from_here(TraceOpt_ptr self, int step);
int TraceOpt_to_here(TraceOpt_ptr self);
void TraceOpt_set_to_here(TraceOpt_ptr self, int step);
OStream_ptr TraceOpt_output_stream(TraceOpt_ptr self);
// Re-points the owned stream at the file.
void TraceOpt_set_output_stream(TraceOpt_ptr self, FILE *out);
// Null when none.
const char *TraceOpt_hiding_prefix(TraceOpt_ptr self);
// Stores a copy (null clears).
void TraceOpt_set_hiding_prefix(TraceOpt_ptr self, const char *prefix);
// The compiled traces_regexp, null when unset.
regex_t *TraceOpt_regexp(TraceOpt_ptr self);

// The flags the trace manager compiles traces_regexp with (the option's
// check uses the same, so an accepted pattern always compiles here).
#define TRACE_OPT_REGEXP_FLAGS (REG_EXTENDED | REG_NOSUB)

#endif /* QORVY_CORE_TRACE_TRACEOPT_H */
