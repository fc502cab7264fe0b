// A command's destination for its output: the -o file, the -m pager or the
// output stream, closed by the destructor on every path out of the command.
#include "shell/utils/utilsCmdOutput.h"

#include "core/utils/TamrixEnv.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

}  // namespace

UtilsCmdOutput::UtilsCmdOutput(TamrixEnv_ptr env, const char *file, bool pager)
    : d_env(env), d_file(file != nullptr ? file : ""), d_has_file(file != nullptr), d_pager(pager && file == nullptr)
{
}

int UtilsCmdOutput::open(const char *failure, const char *mode)
{
  close();
  StreamMgr_ptr streams = streams_of(d_env);
  if (d_has_file) {
    FILE *file = std::fopen(d_file.c_str(), mode);
    if (file == nullptr) {
      StreamMgr_print_error(streams, failure, d_file.c_str());
      return 1;
    }
    d_stream = file;
    d_kind = FILE_OPENED;
  }
  else if (d_pager) {
    // The pager is registered with the stream manager: a pipe is closed
    // through it, which also waits for the pager.
    FILE *pipe = CmdOpenPipe(d_env, 1);
    if (pipe == nullptr) return 1;
    d_stream = pipe;
    d_kind = PIPE_OPENED;
  }
  else {
    d_stream = StreamMgr_get_output_stream(streams);
    d_kind = STANDARD;
  }
  return 0;
}

int UtilsCmdOutput::redirect()
{
  close();
  if (!redirected()) return 0;
  FILE *previous = nullptr;
  if (Cmd_Misc_set_global_out_stream(d_env, d_has_file ? d_file.c_str() : nullptr, d_pager, &previous) != 0) return 1;
  d_previous = previous;
  d_stream = StreamMgr_get_output_stream(streams_of(d_env));
  d_kind = REDIRECTED;
  return 0;
}

OStream_ptr UtilsCmdOutput::ostream()
{
  if (d_kind == NONE) return nullptr;
  if (d_kind == STANDARD || d_kind == REDIRECTED) return StreamMgr_get_output_ostream(streams_of(d_env));
  if (d_ostream == nullptr) d_ostream = OStream_create(d_stream);
  return d_ostream;
}

FILE *UtilsCmdOutput::release()
{
  FILE *stream = d_stream;
  if (d_kind == FILE_OPENED || d_kind == STANDARD) {
    if (d_ostream != nullptr) OStream_destroy_safe(d_ostream);
    d_ostream = nullptr;
    d_stream = nullptr;
    d_kind = NONE;
  }
  return stream;
}

void UtilsCmdOutput::close()
{
  const Kind kind = d_kind;
  FILE *stream = d_stream;
  d_kind = NONE;
  d_stream = nullptr;
  // Flushes the file, frees the object and leaves the file open.
  if (d_ostream != nullptr) OStream_destroy_safe(d_ostream);
  d_ostream = nullptr;
  switch (kind) {
    case NONE: break;
    case STANDARD: std::fflush(stream); break;
    case FILE_OPENED:
      std::fflush(stream);
      std::fclose(stream);
      break;
    case PIPE_OPENED: CmdClosePipe(stream); break;
    case REDIRECTED:
      Cmd_Misc_restore_global_out_stream(d_env, d_has_file ? d_file.c_str() : nullptr, d_pager, d_previous);
      d_previous = nullptr;
      break;
  }
}
