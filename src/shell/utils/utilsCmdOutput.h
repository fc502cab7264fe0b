// Where a shell command writes: the file of its -o switch, the pager of -m,
// or the environment's output stream, closed on every path out of the
// command (an error thrown through it included).
#ifndef QORVY_SHELL_UTILS_UTILSCMDOUTPUT_H
#define QORVY_SHELL_UTILS_UTILSCMDOUTPUT_H

#include <cstdio>
#include <string>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct OStream_TAG *OStream_ptr;

// The message of a file that cannot be opened, most commands' wording: a
// printf format of the file name.
#define UTILS_CMD_OUTPUT_CANNOT_OPEN "Unable to open file \"%s\".\n"

// One command's destination. Nothing is opened before open or redirect, so
// a command that refuses its arguments first leaves an existing file as it
// was. A file takes precedence over the pager. Not copyable.
class UtilsCmdOutput {
 public:
  // file: the name given to -o (copied), or null; pager: -m.
  UtilsCmdOutput(TamrixEnv_ptr env, const char *file, bool pager = false);
  ~UtilsCmdOutput() { close(); }
  UtilsCmdOutput(const UtilsCmdOutput &) = delete;
  UtilsCmdOutput &operator=(const UtilsCmdOutput &) = delete;

  // Opens the destination for stream: the file in mode ("w" truncates, "a"
  // appends), the pager, or else the output stream as it is now. 0, or 1
  // after the message on the error stream: failure (a printf format taking
  // the file name) for the file, CmdOpenPipe's for the pager.
  int open(const char *failure = UTILS_CMD_OUTPUT_CANNOT_OPEN, const char *mode = "w");
  // Makes the file or the pager the environment's output stream until
  // close, so that what prints on the output stream lands there (nothing to
  // do without either). 0, or 1 after the opener's message
  // (UTILS_CMD_OUTPUT_CANNOT_OPEN, or the pager's).
  int redirect();

  // After open: where to write. Null before.
  FILE *stream() const { return d_stream; }
  // The same as an output stream object: the environment's own for the
  // output stream, otherwise one over the file or pipe that close releases.
  OStream_ptr ostream();
  // Whether the destination is a file or the pager.
  bool redirected() const { return d_has_file || d_pager; }
  // After open without a pager: hands the file over to a callee that
  // closes it itself (close then forgets it); the output stream is returned
  // as it is, for the callee to flush.
  FILE *release();

  // Flushes what was written and closes the file or the pager, or gives the
  // output stream its earlier file back; a second call does nothing.
  void close();

 private:
  enum Kind { NONE, STANDARD, FILE_OPENED, PIPE_OPENED, REDIRECTED };

  TamrixEnv_ptr d_env;
  std::string d_file;
  bool d_has_file;
  bool d_pager;
  Kind d_kind = NONE;
  FILE *d_stream = nullptr;
  OStream_ptr d_ostream = nullptr;  // ours, over d_stream
  FILE *d_previous = nullptr;       // REDIRECTED: the output stream's file before
};

#endif /* QORVY_SHELL_UTILS_UTILSCMDOUTPUT_H */
