// The stream manager of an environment and the pager/file redirection of
// command output. Pagers run through fork/exec with an argument vector;
// every pipe and file opened for a command is registered so that the
// interpreter can close what a failed command left open.
#include "core/utils/StreamMgr.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

// Holds the output, error and input streams of an environment and can send command output to a
// pager or file instead. CmdOpenPipe and CmdOpenFile enter what they open in one process-wide
// table; the Cmd_Misc functions then put it in the output stream and note the file it displaced.
// Closing goes through close_redirection, which drops the entry, puts the displaced file back if
// needed and waits for a pager. A mark taken with StreamMgr_redirection_mark before a command lets
// StreamMgr_restore_redirections close whatever was opened since.
struct StreamMgr_TAG {
  OStream_ptr err_stream;
  OStream_ptr out_stream;
  FILE *in_stream;
};

namespace {

// A pipe or file opened for command output and not closed yet.
struct Redirection {
  FILE *file;
  pid_t pid;            // the pager, or -1 for a plain file
  StreamMgr_ptr owner;  // the manager whose error stream reports for it
  bool redirected;      // made the output stream's file by Cmd_Misc_*
  FILE *previous;       // the output stream's file before that
};

std::vector<Redirection> &redirections()
{
  static std::vector<Redirection> table;
  return table;
}

// SIGPIPE is ignored while at least one pager pipe is open: a pager the
// user quits early must not kill the program on the next write.
int open_pipes = 0;
// Holds a meaningful value only while open_pipes is above zero; pipes_closed puts it back when the
// last pager is gone.
struct sigaction saved_sigpipe;

void pipes_opened()
{
  if (open_pipes++ == 0) {
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof(ignore));
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved_sigpipe);
  }
}

void pipes_closed()
{
  if (--open_pipes == 0) sigaction(SIGPIPE, &saved_sigpipe, NULL);
}

Redirection *find_redirection(FILE *file)
{
  for (Redirection &r : redirections()) {
    if (r.file == file) return &r;
  }
  return NULL;
}

void wait_for(pid_t pid)
{
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Closes a registered pipe or file. While it is still the output stream's
// file, the output stream gets back the file it had before.
void close_redirection(FILE *file)
{
  std::vector<Redirection> &table = redirections();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].file != file) continue;
    Redirection r = table[i];
    table.erase(table.begin() + (std::ptrdiff_t)i);

    // Another file may have been put in the stream since; it is then left alone.
    if (r.redirected && OStream_get_stream(r.owner->out_stream) == file) {
      OStream_reset_stream(r.owner->out_stream);
      OStream_set_stream(r.owner->out_stream, r.previous);
    }
    // fclose has to precede the wait: it flushes the rest and closes the write end, and a pager
    // reading its input to the end would not finish before that. SIGPIPE must still be ignored
    // here, since the flush may hit a pager that has quit.
    std::fclose(file);
    if (r.pid >= 0) {
      wait_for(r.pid);
      pipes_closed();
    }
    return;
  }
  std::fclose(file);
}

// Splits at blanks, tabs and newlines only, without quoting or expansion: "less -R  -X" gives
// less, -R and -X, the doubled blank adding no empty word.
std::vector<std::string> split_words(const char *text)
{
  std::vector<std::string> words;
  std::string word;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    }
    else {
      word += *p;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Starts the command with a pipe to its standard input; null on failure
// (also when the program cannot be executed).
FILE *start_pager(const char *command, pid_t *pid_out)
{
  std::vector<std::string> words = split_words(command);
  if (words.empty()) return NULL;
  std::vector<char *> argv;
  // argv points into the strings of words, so words must not change or go away before execvp; the
  // null added last ends the vector.
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(NULL);

  int data[2];
  int status_pipe[2];
  // Close-on-exec keeps the write end out of this pager and later ones; a pager holding it would
  // never see the end of its input.
  if (pipe2(data, O_CLOEXEC) < 0) return NULL;
  if (pipe2(status_pipe, O_CLOEXEC) < 0) {
    close(data[0]);
    close(data[1]);
    return NULL;
  }

  pid_t pid = fork();
  if (pid < 0) {
    close(data[0]);
    close(data[1]);
    close(status_pipe[0]);
    close(status_pipe[1]);
    return NULL;
  }
  // An ignored signal stays ignored across exec, and the parent may be ignoring SIGPIPE for an
  // earlier pager, so the child sets it back to the default.
  if (pid == 0) {
    // Child: only async-signal-safe calls until exec.
    signal(SIGPIPE, SIG_DFL);
    if (dup2(data[0], STDIN_FILENO) >= 0) execvp(argv[0], argv.data());
    int err = errno;
    ssize_t ignored = write(status_pipe[1], &err, sizeof(err));
    (void)ignored;
    // _exit leaves the stdio buffers copied from the parent alone; exit could write their text a
    // second time.
    _exit(127);
  }

  // With the read end gone from the parent, writing fails once the pager quits instead of blocking
  // on a full pipe.
  close(data[0]);
  // The parent's copy of this write end must be closed too, or the read below would never see end
  // of file after a successful exec.
  close(status_pipe[1]);
  // The status pipe closes on a successful exec (close-on-exec); an errno
  // arriving on it means the pager could not be started.
  int err = 0;
  ssize_t got;
  do {
    got = read(status_pipe[0], &err, sizeof(err));
  } while (got < 0 && errno == EINTR);
  close(status_pipe[0]);
  // A pager name that does not exist makes execvp fail, its errno arrives and got is sizeof(int);
  // after a successful exec got is 0.
  if (got > 0) {
    close(data[1]);
    wait_for(pid);
    return NULL;
  }

  FILE *file = fdopen(data[1], "w");
  if (file == NULL) {
    close(data[1]);
    wait_for(pid);
    return NULL;
  }
  *pid_out = pid;
  return file;
}

StreamMgr_ptr env_stream_mgr(TamrixEnv_ptr env)
{
  return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
}

void mark_redirected(FILE *file, FILE *previous)
{
  Redirection *r = find_redirection(file);
  if (r != NULL) {
    r->redirected = true;
    r->previous = previous;
  }
}

}  // namespace

// ---- Manager ----------------------------------------------------------------

void Stream_init(TamrixEnv_ptr env)
{
  TamrixEnv_set_value(env, ENV_STREAM_MANAGER, StreamMgr_create());
}

void Stream_quit(TamrixEnv_ptr env)
{
  StreamMgr_ptr self =
      STREAM_MGR(TamrixEnv_remove_value(env, ENV_STREAM_MANAGER));
  if (self != NULL) StreamMgr_destroy(self);
}

StreamMgr_ptr StreamMgr_create(void)
{
  StreamMgr_ptr self = ALLOC(struct StreamMgr_TAG, 1);
  self->err_stream = OStream_create(stderr);
  self->out_stream = OStream_create(stdout);
  self->in_stream = stdin;
  return self;
}

void StreamMgr_destroy(StreamMgr_ptr self)
{
  // This has to come first: closing a redirection uses out_stream, destroyed just below, and no
  // table entry may keep a pointer to a freed manager.
  StreamMgr_restore_redirections(self, 0);
  OStream_destroy(self->err_stream);
  OStream_destroy(self->out_stream);
  if (self->in_stream != NULL && self->in_stream != stdin) {
    std::fclose(self->in_stream);
  }
  MMfree(self);
}

void StreamMgr_print_output(StreamMgr_ptr self, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  OStream_vprintf(self->out_stream, format, args);
  va_end(args);
}

void StreamMgr_print_error(StreamMgr_ptr self, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  OStream_vprintf(self->err_stream, format, args);
  va_end(args);
}

void StreamMgr_nprint_output(StreamMgr_ptr self, MasterPrinter_ptr printer,
                             const char *format, ...)
{
  va_list args;
  va_start(args, format);
  OStream_nvprintf(self->out_stream, printer, format, args);
  va_end(args);
}

void StreamMgr_nprint_error(StreamMgr_ptr self, MasterPrinter_ptr printer,
                            const char *format, ...)
{
  va_list args;
  va_start(args, format);
  OStream_nvprintf(self->err_stream, printer, format, args);
  va_end(args);
}

FILE *StreamMgr_get_output_stream(const StreamMgr_ptr self)
{
  return OStream_get_stream(self->out_stream);
}

FILE *StreamMgr_get_error_stream(const StreamMgr_ptr self)
{
  return OStream_get_stream(self->err_stream);
}

OStream_ptr StreamMgr_get_output_ostream(const StreamMgr_ptr self)
{
  return self->out_stream;
}

OStream_ptr StreamMgr_get_error_ostream(const StreamMgr_ptr self)
{
  return self->err_stream;
}

// A registered pipe or file being replaced is closed through the registry
// (which waits for a pager), never by the stream behind its back.
static void stream_mgr_replace(OStream_ptr stream, FILE *file)
{
  FILE *current = OStream_get_stream(stream);
  if (current != file && current != NULL && find_redirection(current) != NULL) {
    // Detaching first keeps close_redirection from putting the displaced file back into a stream
    // about to receive another.
    OStream_reset_stream(stream);
    close_redirection(current);
  }
  OStream_set_stream(stream, file);
}

void StreamMgr_set_output_stream(StreamMgr_ptr self, FILE *file)
{
  stream_mgr_replace(self->out_stream, file);
}

void StreamMgr_set_error_stream(StreamMgr_ptr self, FILE *file)
{
  stream_mgr_replace(self->err_stream, file);
}

FILE *StreamMgr_reset_output_stream(StreamMgr_ptr self)
{
  return OStream_reset_stream(self->out_stream);
}

FILE *StreamMgr_reset_error_stream(StreamMgr_ptr self)
{
  return OStream_reset_stream(self->err_stream);
}

FILE *StreamMgr_get_input_stream(const StreamMgr_ptr self)
{
  return self->in_stream;
}

// The replaced file is not closed here, but the one in place at StreamMgr_destroy is, unless it is
// stdin.
void StreamMgr_set_input_stream(StreamMgr_ptr self, FILE *file)
{
  self->in_stream = file;
}

void StreamMgr_set_indent_size(StreamMgr_ptr self, int n)
{
  OStream_set_indent_size(self->out_stream, n);
  OStream_set_indent_size(self->err_stream, n);
}

void StreamMgr_inc_indent_size(StreamMgr_ptr self)
{
  OStream_inc_indent_size(self->out_stream);
  OStream_inc_indent_size(self->err_stream);
}

void StreamMgr_dec_indent_size(StreamMgr_ptr self)
{
  OStream_dec_indent_size(self->out_stream);
  OStream_dec_indent_size(self->err_stream);
}

void StreamMgr_reset_indent_size(StreamMgr_ptr self)
{
  OStream_reset_indent_size(self->out_stream);
  OStream_reset_indent_size(self->err_stream);
}

int StreamMgr_get_indent_size(const StreamMgr_ptr self)
{
  return OStream_get_indent_size(self->out_stream);
}

void StreamMgr_flush_streams(StreamMgr_ptr self)
{
  OStream_flush(self->err_stream);
  OStream_flush(self->out_stream);
}

// ---- Redirection --------------------------------------------------------------

FILE *CmdOpenPipe(TamrixEnv_ptr env, int useMore)
{
  (void)useMore;
  StreamMgr_ptr streams = env_stream_mgr(env);
  const char *pager = std::getenv("PAGER");
  // An unset PAGER means more; an empty or blank one gives no words, so start_pager fails and the
  // error is reported.
  const char *command = (pager != NULL) ? pager : "more";

  pid_t pid = -1;
  // Pending text goes out before the pager starts, so that earlier output comes ahead of what the
  // pager shows.
  StreamMgr_flush_streams(streams);
  FILE *file = start_pager(command, &pid);
  if (file == NULL) {
    StreamMgr_print_error(streams, "Unable to open pipe with \"%s\".\n", command);
    return NULL;
  }
  pipes_opened();
  redirections().push_back(Redirection{file, pid, streams, false, NULL});
  return file;
}

FILE *CmdOpenFile(TamrixEnv_ptr env, const char *fileName)
{
  StreamMgr_ptr streams = env_stream_mgr(env);
  if (fileName == NULL) {
    StreamMgr_print_error(streams, "CmdOpenFile: file name is NULL\n");
    return NULL;
  }
  FILE *file = std::fopen(fileName, "w");
  if (file == NULL) {
    StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", fileName);
    return NULL;
  }
  redirections().push_back(Redirection{file, -1, streams, false, NULL});
  return file;
}

void CmdClosePipe(FILE *file)
{
  if (file != NULL) close_redirection(file);
}

void CmdCloseFile(FILE *file)
{
  if (file == NULL) return;
  std::fflush(file);
  close_redirection(file);
}

static FILE *cmd_misc_open(TamrixEnv_ptr env, const char *fileName)
{
  return (fileName != NULL) ? CmdOpenFile(env, fileName) : CmdOpenPipe(env, 0);
}

// Returns 0 on failure and 5 on success, unlike Cmd_Misc_set_global_out_stream, where 0 means
// success. On failure the output stream is untouched and *outFile is null.
int Cmd_Misc_open_pipe_or_file(TamrixEnv_ptr env, const char *dbgFileName,
                               FILE **outFile)
{
  FILE *file = cmd_misc_open(env, dbgFileName);
  *outFile = file;
  if (file == NULL) return 0;

  StreamMgr_ptr streams = env_stream_mgr(env);
  // The old file is taken out of the stream, not closed, and remembered in the table entry so that
  // close_redirection can put it back.
  FILE *previous = StreamMgr_reset_output_stream(streams);
  mark_redirected(file, previous);
  OStream_set_stream(streams->out_stream, file);
  return 5;
}

int Cmd_Misc_set_global_out_stream(TamrixEnv_ptr env, const char *fileName,
                                   bool useMore, FILE **prev)
{
  (void)useMore;
  FILE *file = cmd_misc_open(env, fileName);
  if (file == NULL) {
    *prev = NULL;
    return 1;
  }
  StreamMgr_ptr streams = env_stream_mgr(env);
  *prev = StreamMgr_reset_output_stream(streams);
  mark_redirected(file, *prev);
  OStream_set_stream(streams->out_stream, file);
  return 0;
}

void Cmd_Misc_restore_global_out_stream(TamrixEnv_ptr env,
                                        const char *fileName, bool useMore,
                                        FILE *prev)
{
  (void)useMore;
  StreamMgr_ptr streams = env_stream_mgr(env);
  // With the file taken out of the stream first, close_redirection does not restore anything
  // itself; prev goes in at the end. When the current file already is prev, there is nothing to
  // close.
  FILE *file = StreamMgr_reset_output_stream(streams);
  if (file != NULL && file != prev) {
    if (fileName != NULL) CmdCloseFile(file);
    else CmdClosePipe(file);
  }
  OStream_set_stream(streams->out_stream, prev);
}

int StreamMgr_redirection_mark(const StreamMgr_ptr self)
{
  int count = 0;
  for (const Redirection &r : redirections()) {
    if (r.owner == self) ++count;
  }
  return count;
}

void StreamMgr_restore_redirections(StreamMgr_ptr self, int mark)
{
  if (mark < 0) mark = 0;
  StreamMgr_flush_streams(self);
  // The table is scanned afresh after each close, because the erase shifts its entries. Closing
  // the newest first undoes nesting: if A displaced stdout and B displaced A, closing B brings A
  // back and closing A brings stdout back. With mark 1 and three open entries, two are closed.
  for (;;) {
    std::vector<Redirection> &table = redirections();
    int count = 0;
    FILE *newest = NULL;
    for (const Redirection &r : table) {
      if (r.owner != self) continue;
      ++count;
      newest = r.file;
    }
    if (count <= mark || newest == NULL) return;
    close_redirection(newest);
  }
}
