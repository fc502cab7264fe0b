// Trace-printing options and their refresh from the option registry.
#include "core/trace/TraceOpt.h"

#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

// Holds one mutable record of printing options and copies registry values into it on request.
// Creation sets fixed defaults; the full refresh re-points the stream, reads the defines flags and
// ends with the visibility refresh, which can also run alone. The record owns the stream wrapper,
// the prefix copy and the compiled expression, while the file under the wrapper belongs to others
// and is detached before a change or destruction.
struct TraceOpt_TAG {
  StreamMgr_ptr streams;
  bool obfuscate;
  bool show_defines;
  bool show_defines_with_next;
  int from_here;
  int to_here;
  OStream_ptr output_stream;
  std::string *hiding_prefix;  // null when none
  regex_t *regexp;             // null when none
  // Meaningful only while regexp is non-null: releasing the expression leaves the old text here,
  // so readers must test both.
  std::string regexp_text;     // the pattern regexp was compiled from
};

TraceOpt_ptr TraceOpt_create(StreamMgr_ptr streams)
{
  TraceOpt_ptr self = new TraceOpt_TAG();
  self->streams = streams;
  self->obfuscate = false;
  self->show_defines = true;
  self->show_defines_with_next = true;
  self->from_here = 0;
  self->to_here = 0;
  self->output_stream = OStream_create(StreamMgr_get_output_stream(streams));
  self->hiding_prefix = nullptr;
  self->regexp = nullptr;
  return self;
}

TraceOpt_ptr TraceOpt_create_from_env(TamrixEnv_ptr env)
{
  TraceOpt_ptr self = TraceOpt_create(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)));
  TraceOpt_update_from_env(self, env);
  return self;
}

namespace {
// The options never own the file they print to, and the file may be gone
// by now (a capture its owner closed once the stream manager moved on): it
// is let go of untouched, its owner flushes it.
void repoint(OStream_ptr stream, FILE *file)
{
  (void)OStream_reset_stream(stream);
  OStream_set_stream(stream, file);
}

void release_regexp(TraceOpt_ptr self)
{
  // regfree releases what regcomp allocated inside the structure and delete releases the structure
  // itself. Nulling the pointer afterwards makes a second call do nothing.
  if (self->regexp == nullptr) return;
  regfree(self->regexp);
  delete self->regexp;
  self->regexp = nullptr;
}
}  // namespace

void TraceOpt_update_from_env(TraceOpt_ptr self, TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  repoint(self->output_stream, StreamMgr_get_output_stream(self->streams));
  self->show_defines = opt_show_defines_in_traces(opts);
  // Backward compatibility wins: with both options on, the result is false.
  self->show_defines_with_next = !opt_backward_comp(opts) && opt_show_defines_with_next(opts);
  TraceOpt_update_visibility_from_env(self, env);
}

void TraceOpt_update_visibility_from_env(TraceOpt_ptr self, TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  const char *prefix = opt_traces_hiding_prefix(opts);
  // Compares texts, not pointers, so an unchanged prefix is not reallocated and pointers handed
  // out by TraceOpt_hiding_prefix stay valid. A stored "a" meeting a null option is cleared;
  // meeting "a" again it is kept.
  if (prefix == nullptr ? self->hiding_prefix != nullptr
                        : self->hiding_prefix == nullptr || *self->hiding_prefix != prefix)
    TraceOpt_set_hiding_prefix(self, prefix);
  const char *pattern = opt_traces_regexp(opts);
  // Compiling is skipped only when an expression exists and its text matches. A null pattern falls
  // through, so the old expression is released and none replaces it.
  if (pattern != nullptr && self->regexp != nullptr && self->regexp_text == pattern) return;
  release_regexp(self);
  if (pattern != nullptr) {
    self->regexp = new regex_t;
    if (regcomp(self->regexp, pattern, TRACE_OPT_REGEXP_FLAGS) != 0) {
      // A failed regcomp leaves nothing for regfree, so only the structure is deleted. The pointer
      // is nulled before the error is reported, so the record never exposes an uncompiled
      // expression.
      delete self->regexp;
      self->regexp = nullptr;
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                              "%s:%d:%s: processing regular expression: %s", __FILE__, __LINE__, __func__,
                              pattern);
    }
    self->regexp_text = pattern;
  }
}

void TraceOpt_destroy(TraceOpt_ptr self)
{
  (void)OStream_reset_stream(self->output_stream);
  OStream_destroy_safe(self->output_stream);
  release_regexp(self);
  delete self->hiding_prefix;
  delete self;
}

bool TraceOpt_obfuscate(TraceOpt_ptr self) { return self->obfuscate; }
void TraceOpt_set_obfuscate(TraceOpt_ptr self, bool obfuscate) { self->obfuscate = obfuscate; }
bool TraceOpt_show_defines(TraceOpt_ptr self) { return self->show_defines; }
void TraceOpt_set_show_defines(TraceOpt_ptr self, bool show) { self->show_defines = show; }
bool TraceOpt_show_defines_with_next(TraceOpt_ptr self) { return self->show_defines_with_next; }
void TraceOpt_set_show_defines_with_next(TraceOpt_ptr self, bool show) { self->show_defines_with_next = show; }
int TraceOpt_from_here(TraceOpt_ptr self) { return self->from_here; }
void TraceOpt_set_from_here(TraceOpt_ptr self, int step) { self->from_here = step; }
int TraceOpt_to_here(TraceOpt_ptr self) { return self->to_here; }
void TraceOpt_set_to_here(TraceOpt_ptr self, int step) { self->to_here = step; }
OStream_ptr TraceOpt_output_stream(TraceOpt_ptr self) { return self->output_stream; }
// Lasts until the next TraceOpt_update_from_env, which points the stream back at the stream
// manager's file.
void TraceOpt_set_output_stream(TraceOpt_ptr self, FILE *out) { repoint(self->output_stream, out); }
const char *TraceOpt_hiding_prefix(TraceOpt_ptr self)
{
  // The text belongs to the record: the pointer is good until the prefix is set again or the
  // record is destroyed.
  return self->hiding_prefix != nullptr ? self->hiding_prefix->c_str() : nullptr;
}

void TraceOpt_set_hiding_prefix(TraceOpt_ptr self, const char *prefix)
{
  delete self->hiding_prefix;
  self->hiding_prefix = prefix != nullptr ? new std::string(prefix) : nullptr;
}

// Still owned by the record and replaced when the pattern changes. Compiled with REG_NOSUB, it
// tells whether a name matches, not where.
regex_t *TraceOpt_regexp(TraceOpt_ptr self) { return self->regexp; }
