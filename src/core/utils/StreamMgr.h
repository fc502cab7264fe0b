// The stream manager: the error, output and input streams of an
// environment, and the redirection of command output to a pager or a file.
#ifndef QORVY_CORE_UTILS_STREAMMGR_H
#define QORVY_CORE_UTILS_STREAMMGR_H

#include <cstdio>

#include "core/utils/OStream.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct StreamMgr_TAG *StreamMgr_ptr;

#define STREAM_MGR(x) ((StreamMgr_ptr)(x))

// Environment key of the stream manager.
#define ENV_STREAM_MANAGER "+\"_stream_mgr"

// Stores a new manager (stderr, stdout, stdin) in the environment / removes
// and destroys it.
void Stream_init(TamrixEnv_ptr env);
void Stream_quit(TamrixEnv_ptr env);

StreamMgr_ptr StreamMgr_create(void);
// Destroys both streams (closing their files unless stdout or stderr) and
// closes the input file unless it is stdin.
void StreamMgr_destroy(StreamMgr_ptr self);

void StreamMgr_print_output(StreamMgr_ptr self, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void StreamMgr_print_error(StreamMgr_ptr self, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// With "%N" conversions printed through the printer.
void StreamMgr_nprint_output(StreamMgr_ptr self, MasterPrinter_ptr printer,
                             const char *format, ...);
void StreamMgr_nprint_error(StreamMgr_ptr self, MasterPrinter_ptr printer,
                            const char *format, ...);

FILE *StreamMgr_get_output_stream(const StreamMgr_ptr self);
FILE *StreamMgr_get_error_stream(const StreamMgr_ptr self);
OStream_ptr StreamMgr_get_output_ostream(const StreamMgr_ptr self);
OStream_ptr StreamMgr_get_error_ostream(const StreamMgr_ptr self);
// OStream_set_stream / OStream_reset_stream on that stream.
void StreamMgr_set_output_stream(StreamMgr_ptr self, FILE *file);
void StreamMgr_set_error_stream(StreamMgr_ptr self, FILE *file);
FILE *StreamMgr_reset_output_stream(StreamMgr_ptr self);
FILE *StreamMgr_reset_error_stream(StreamMgr_ptr self);
FILE *StreamMgr_get_input_stream(const StreamMgr_ptr self);
// Replaces the input file (the previous one is not closed).
void StreamMgr_set_input_stream(StreamMgr_ptr self, FILE *file);

// Indentation: applied to the output stream, then to the error stream.
void StreamMgr_set_indent_size(StreamMgr_ptr self, int n);
void StreamMgr_inc_indent_size(StreamMgr_ptr self);
void StreamMgr_dec_indent_size(StreamMgr_ptr self);
void StreamMgr_reset_indent_size(StreamMgr_ptr self);
// The output stream's level.
int StreamMgr_get_indent_size(const StreamMgr_ptr self);

// Flushes the error stream, then the output stream.
void StreamMgr_flush_streams(StreamMgr_ptr self);

// ---- Command output redirection ("-m" pager, "-o file") ------------------
//
// Every pager pipe and file opened below is registered with the stream
// manager of the environment until it is closed. A command that fails
// through the error manager skips its own restore code; the interpreter
// takes StreamMgr_redirection_mark before dispatching a command and calls
// StreamMgr_restore_redirections with it afterwards, which closes what the
// command left open and gives the output stream its earlier file back.

// Starts the pager of environment variable PAGER ("more" when unset; the
// text is split into words at blanks, no shell is involved) with a pipe to
// its standard input. SIGPIPE is ignored while a pager pipe is open, so a
// pager that quits early only makes later writes fail. On failure prints
// "Unable to open pipe with \"%s\".\n" on the error stream and returns null.
FILE *CmdOpenPipe(TamrixEnv_ptr env, int useMore);
// Opens the file for writing; a null name prints "CmdOpenFile: file name
// is NULL\n", a failure "Unable to open file \"%s\".\n"; both return null.
FILE *CmdOpenFile(TamrixEnv_ptr env, const char *fileName);
// Closes a pipe of CmdOpenPipe and waits for the pager to end.
void CmdClosePipe(FILE *file);
// Flushes and closes a file (of CmdOpenFile or any other).
void CmdCloseFile(FILE *file);

// Opens the named file, or the pager when the name is null, makes it the
// output stream's file and returns 5; on failure 0 with *outfile null. The
// earlier output file is detached, not closed, so the caller can set it back.
int Cmd_Misc_open_pipe_or_file(TamrixEnv_ptr env, const char *dbgFileName,
                               FILE **outFile);
// Opens as above; on success moves the output stream's current file into
// *prev, makes the new file the output stream's and returns 0; on failure
// *prev is null and the result is 1.
int Cmd_Misc_set_global_out_stream(TamrixEnv_ptr env, const char *fileName,
                                   bool useMore, FILE **prev);
// Detaches and closes the output stream's file (as a file when a name is
// given, as a pipe otherwise) and gives the output stream prev back.
void Cmd_Misc_restore_global_out_stream(TamrixEnv_ptr env,
                                        const char *fileName, bool useMore,
                                        FILE *prev);

// Number of pipes and files of this manager still open (see above).
int StreamMgr_redirection_mark(const StreamMgr_ptr self);
// Closes, newest first, every pipe and file opened after the mark; each one
// still serving as the output stream's file is replaced by the file that
// was the output before it.
void StreamMgr_restore_redirections(StreamMgr_ptr self, int mark);

#endif /* QORVY_CORE_UTILS_STREAMMGR_H */
