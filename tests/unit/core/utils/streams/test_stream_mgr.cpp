// The stream manager, the logger, "%N" printing and the redirection of
// command output to files and pagers, in an environment with the core
// packages up.
#include "core/utils/StreamMgr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/ustring.h"

namespace {

// Gives the whole text so far, so tests that check a file after several prints compare the total.
// The flush and rewind must come before the first read.
std::string contents(FILE *file)
{
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), file)) > 0) text.append(buf, n);
  return text;
}

// Reads through a FILE of its own, so it sees just what the writer has flushed or closed.
// "<missing>" keeps an absent file apart from an empty one, a difference that the redirection
// tests rely on.
std::string file_text(const std::string &path)
{
  FILE *f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return "<missing>";
  std::string text = contents(f);
  std::fclose(f);
  return text;
}

bool is_open_fd(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Brings up the core packages and points the manager's output and error at temporary files. Tests
// read these back with out() and err(), while files and pager results go into a private directory
// under /tmp.
class StreamEnv : public ::testing::Test {
 protected:
  void SetUp() override
  {
    env = TamrixEnv_create();
    // The stream manager comes before the logger, because the logger takes its file from the
    // manager's current error stream at initialisation.
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    node_pkg_init(env);
    streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
    errors = std::tmpfile();
    outputs = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    ASSERT_NE(outputs, nullptr);
    // Swapped in after Logger_init, so the environment's logger stays on stderr and its messages
    // do not appear in err().
    StreamMgr_set_error_stream(streams, errors);
    StreamMgr_set_output_stream(streams, outputs);
    char dir[] = "/tmp/qorvy_streams_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    tmpdir = dir;
  }

  void TearDown() override
  {
    // The standard files go back in first, so the packages shut down with stderr and stdout in
    // place. The packages then quit in the reverse order of SetUp.
    StreamMgr_set_error_stream(streams, stderr);
    StreamMgr_set_output_stream(streams, stdout);
    node_pkg_quit(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
    TamrixEnv_destroy(env);
    // rmdir removes empty directories only, so a test that writes a new file name into the
    // directory has to add it here. Unlinking a name that was not created just fails and is
    // ignored.
    std::string cmd_files[] = {"out.txt", "inner.txt", "paged.txt"};
    for (const std::string &f : cmd_files) unlink((tmpdir + "/" + f).c_str());
    rmdir(tmpdir.c_str());
    // Several tests set PAGER; clearing it keeps their value from reaching the next test.
    unsetenv("PAGER");
  }

  // Both readers leave the position at the end of the file, so a test may go on printing after a
  // check.
  std::string err() { return contents(errors); }
  std::string out() { return contents(outputs); }
  std::string path(const char *name) { return tmpdir + "/" + name; }

  // Builds an ATOM node whose left part is the string itself, cast to a node pointer, and whose
  // right part is null.
  node_ptr atom(const char *name)
  {
    // The string must come from the environment's shared manager, where equal text yields the same
    // pointer.
    UStringMgr_ptr strings =
        USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
    NodeMgr_ptr nodes = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
    return NodeMgr_find_node(nodes, ATOM,
                             (node_ptr)UStringMgr_find_string(strings, name),
                             nullptr);
  }

  TamrixEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  FILE *errors = nullptr;
  FILE *outputs = nullptr;
  std::string tmpdir;
};

TEST_F(StreamEnv, PrintsGoToTheirStreams)
{
  StreamMgr_print_output(streams, "out %d\n", 1);
  StreamMgr_print_error(streams, "err %s\n", "two");
  EXPECT_EQ(out(), "out 1\n");
  EXPECT_EQ(err(), "err two\n");
}

// Level 1 raised by one gives 2, so "o" and "e" get four blanks. Lowered to 1, "p" gets two, and
// after the reset "f" gets none. Output and error alternate to show that one level governs both.
TEST_F(StreamEnv, IndentationAppliesToBothStreams)
{
  StreamMgr_set_indent_size(streams, 1);
  StreamMgr_inc_indent_size(streams);
  EXPECT_EQ(StreamMgr_get_indent_size(streams), 2);
  EXPECT_EQ(OStream_get_indent_size(StreamMgr_get_error_ostream(streams)), 2);
  StreamMgr_print_output(streams, "o\n");
  StreamMgr_print_error(streams, "e\n");
  StreamMgr_dec_indent_size(streams);
  StreamMgr_print_output(streams, "p\n");
  StreamMgr_reset_indent_size(streams);
  StreamMgr_print_error(streams, "f\n");
  EXPECT_EQ(out(), "    o\n  p\n");
  EXPECT_EQ(err(), "    e\nf\n");
}

// Arguments are consumed in format order: 3 for "%d", then one node for each "%N". The newline in
// the middle of the format starts a new line, so y is indented as well, and "%%" leaves one
// percent sign.
TEST_F(StreamEnv, NodeConversionPrintsThroughThePrinter)
{
  MasterPrinter_ptr wff = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
  StreamMgr_set_indent_size(streams, 1);
  StreamMgr_nprint_output(streams, wff, "%d items in %N\n%N%%\n", 3, atom("box"),
                          atom("y"));
  EXPECT_EQ(out(), "  3 items in box\n  y%\n");
}

TEST_F(StreamEnv, LoggerHasItsOwnIndentationAndKeepsItsFile)
{
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  // Made at start-up over the process's standard error.
  EXPECT_EQ(Logger_get_stream(logger), stderr);

  // A separate logger over its own file. The manager's level 3 would give six blanks, but this
  // logger's level 1 gives two.
  Logger_ptr mine = Logger_create(std::tmpfile());
  Logger_inc_indent_size(mine);
  StreamMgr_set_indent_size(streams, 3);
  Logger_log(mine, "a\n");
  EXPECT_EQ(Logger_get_indent_size(mine), 1);
  EXPECT_EQ(contents(Logger_get_stream(mine)), "  a\n");
  Logger_destroy(mine);
}

// A message of the given level is expected when level <= verbose.
struct VerbosityCase {
  int verbose;
  int level;
  bool printed;
};

class LoggerVerbosity : public StreamEnv,
                        public ::testing::WithParamInterface<VerbosityCase> {};

// Sends one plain and one node message through the same gate. The file must hold both or be empty,
// so a gate missing from either call shows up.
TEST_P(LoggerVerbosity, GatesByVerboseLevel)
{
  OptsHandler_ptr opts = (OptsHandler_ptr)TamrixEnv_get_value(env, ENV_OPTS_HANDLER);
  ASSERT_TRUE(set_verbose_level(opts, GetParam().verbose));
  FILE *file = std::tmpfile();
  Logger_ptr logger = Logger_create(file);
  Logger_vlog(logger, opts, GetParam().level, "msg %d\n", 7);
  MasterPrinter_ptr wff = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
  Logger_vnlog(logger, wff, opts, GetParam().level, "%N\n", atom("n"));
  EXPECT_EQ(contents(file), GetParam().printed ? "msg 7\nn\n" : "");
  Logger_destroy(logger);
}

// The rows sit around the boundary: equal levels print (2, 2), one below does not (1, 2), and
// level 0 prints even at verbosity 0.
INSTANTIATE_TEST_SUITE_P(Table, LoggerVerbosity,
                         ::testing::Values(VerbosityCase{2, 2, true},
                                           VerbosityCase{1, 2, false},
                                           VerbosityCase{3, 2, true},
                                           VerbosityCase{0, 0, true},
                                           VerbosityCase{0, 1, false}));

// ---- Redirection ----------------------------------------------------------------

TEST_F(StreamEnv, GlobalOutStreamToFileAndBack)
{
  FILE *prev = nullptr;
  // Returns 0 on success and 1 on failure, whereas Cmd_Misc_open_pipe_or_file gives 5 on success
  // and 0 on failure. The two results must not be tested the same way.
  ASSERT_EQ(Cmd_Misc_set_global_out_stream(env, path("out.txt").c_str(), false, &prev), 0);
  // The earlier output file is handed back through prev; the caller needs it for the restore call.
  EXPECT_EQ(prev, outputs);
  StreamMgr_print_output(streams, "to file\n");
  // Takes the same name and pager flag as the opening call, plus the saved file. It must finish
  // out.txt, since the text is then read through another FILE.
  Cmd_Misc_restore_global_out_stream(env, path("out.txt").c_str(), false, prev);
  StreamMgr_print_output(streams, "back\n");
  EXPECT_EQ(StreamMgr_get_output_stream(streams), outputs);
  EXPECT_EQ(file_text(path("out.txt")), "to file\n");
  EXPECT_EQ(out(), "back\n");
}

TEST_F(StreamEnv, OpenPipeOrFileKeepsThePreviousFileOpen)
{
  // Has to be fetched before the open call, which makes target the manager's output and does not
  // hand back the old file.
  FILE *kept = StreamMgr_get_output_stream(streams);
  FILE *target = nullptr;
  ASSERT_EQ(Cmd_Misc_open_pipe_or_file(env, path("out.txt").c_str(), &target), 5);
  EXPECT_EQ(StreamMgr_get_output_stream(streams), target);
  StreamMgr_print_output(streams, "inside\n");
  // The usual command epilogue.
  CmdCloseFile(target);
  // Detaches target, which is already closed, before the old file goes in. Setting an output
  // stream closes the redirected file it replaces, so without this step target could be closed a
  // second time.
  StreamMgr_reset_output_stream(streams);
  StreamMgr_set_output_stream(streams, kept);
  StreamMgr_print_output(streams, "after\n");
  EXPECT_EQ(file_text(path("out.txt")), "inside\n");
  EXPECT_EQ(out(), "after\n");
}

TEST_F(StreamEnv, OpenFailuresLeaveTheOutputAlone)
{
  // A dummy non-null value, never dereferenced. It makes the later null check prove that the
  // failing call writes to target.
  FILE *target = reinterpret_cast<FILE *>(1);
  EXPECT_EQ(Cmd_Misc_open_pipe_or_file(env, "/nonexistent-dir/x", &target), 0);
  EXPECT_EQ(target, nullptr);
  FILE *prev = reinterpret_cast<FILE *>(1);
  EXPECT_EQ(Cmd_Misc_set_global_out_stream(env, "/nonexistent-dir/y", false, &prev), 1);
  EXPECT_EQ(prev, nullptr);
  EXPECT_EQ(CmdOpenFile(env, nullptr), nullptr);
  EXPECT_EQ(StreamMgr_get_output_stream(streams), outputs);
  // Each of the three failures leaves one line, in call order, and goes to the error stream while
  // the output stays untouched.
  EXPECT_EQ(err(),
            "Unable to open file \"/nonexistent-dir/x\".\n"
            "Unable to open file \"/nonexistent-dir/y\".\n"
            "CmdOpenFile: file name is NULL\n");
  // A failed open must not leave an entry behind, or a later restore would try to undo a
  // redirection that never took place.
  EXPECT_EQ(StreamMgr_redirection_mark(streams), 0);
}

// A command that fails through the error manager never reaches its own
// restore code; the interpreter's restore to the mark must put things back.
TEST_F(StreamEnv, FailedCommandsRedirectionIsUndone)
{
  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  // The mark is the number of redirections open now; restoring to it undoes just those opened
  // later.
  int mark = StreamMgr_redirection_mark(streams);
  // The result is false when the body is cut short by an error. An ASSERT that fails inside the
  // lambda leaves the lambda alone, not the test.
  bool completed = ErrorMgr_protect(errmgr, [&] {
    FILE *prev = nullptr;
    ASSERT_EQ(Cmd_Misc_set_global_out_stream(env, path("out.txt").c_str(), false, &prev), 0);
    FILE *inner = nullptr;
    ASSERT_EQ(Cmd_Misc_open_pipe_or_file(env, path("inner.txt").c_str(), &inner), 5);
    StreamMgr_print_output(streams, "partial\n");
    // Control does not come back from here, so both redirections are still open when protect
    // returns.
    ErrorMgr_rpterr(errmgr, "boom");
  });
  EXPECT_FALSE(completed);
  // One entry for out.txt and one for inner.txt, which was opened on top of it.
  EXPECT_EQ(StreamMgr_redirection_mark(streams), mark + 2);
  StreamMgr_restore_redirections(streams, mark);
  EXPECT_EQ(StreamMgr_redirection_mark(streams), mark);
  EXPECT_EQ(StreamMgr_get_output_stream(streams), outputs);
  StreamMgr_print_output(streams, "next command\n");
  EXPECT_EQ(out(), "next command\n");
  // The text went to the innermost target. out.txt was created but got nothing, hence "" and not
  // "<missing>".
  EXPECT_EQ(file_text(path("inner.txt")), "partial\n");
  EXPECT_EQ(file_text(path("out.txt")), "");
}

TEST_F(StreamEnv, ReplacingARedirectedOutputClosesItOnce)
{
  FILE *prev = nullptr;
  ASSERT_EQ(Cmd_Misc_set_global_out_stream(env, path("out.txt").c_str(), false, &prev), 0);
  StreamMgr_print_output(streams, "x\n");
  // Setting the output directly, without the restore function, closes out.txt and also drops its
  // entry, which brings the mark back to 0.
  StreamMgr_set_output_stream(streams, prev);
  EXPECT_EQ(StreamMgr_redirection_mark(streams), 0);
  StreamMgr_restore_redirections(streams, 0);  // nothing left to close
  EXPECT_EQ(file_text(path("out.txt")), "x\n");
  EXPECT_EQ(StreamMgr_get_output_stream(streams), outputs);
}

TEST_F(StreamEnv, PagerGetsTheOutputThroughAnArgumentVector)
{
  // A pager command with arguments and no shell: dd writes what it reads.
  std::string pager = "dd status=none of=" + path("paged.txt");
  setenv("PAGER", pager.c_str(), 1);
  FILE *prev = nullptr;
  // A null file name together with true selects the pager named by PAGER, so the variable must be
  // set before this call.
  ASSERT_EQ(Cmd_Misc_set_global_out_stream(env, nullptr, true, &prev), 0);
  StreamMgr_print_output(streams, "paged %d\n", 1);
  Cmd_Misc_restore_global_out_stream(env, nullptr, true, prev);
  // Closing waited for the pager, so its file is complete.
  EXPECT_EQ(file_text(path("paged.txt")), "paged 1\n");
  EXPECT_EQ(StreamMgr_get_output_stream(streams), outputs);
}

TEST_F(StreamEnv, PagerTextIsNotInterpretedByAShell)
{
  // Through a shell this would create inner.txt; as an argument vector dd
  // only gets the stray operands ";", "touch" and the path, and refuses.
  std::string pager =
      "dd status=none of=" + path("paged.txt") + " ; touch " + path("inner.txt");
  setenv("PAGER", pager.c_str(), 1);
  // The open succeeds because dd itself can be started; it rejects its operands afterwards. This
  // call returns the pipe without making it the manager's output, so the test writes to it
  // directly.
  FILE *pipe = CmdOpenPipe(env, 1);
  ASSERT_NE(pipe, nullptr);
  std::fputs("z", pipe);
  CmdClosePipe(pipe);
  EXPECT_EQ(access(path("inner.txt").c_str(), F_OK), -1);
}

// The failure to start the program is known at opening time, as a null result, and the message
// quotes the whole PAGER text with its arguments.
TEST_F(StreamEnv, MissingPagerIsReported)
{
  setenv("PAGER", "/nonexistent/pager -x", 1);
  EXPECT_EQ(CmdOpenPipe(env, 1), nullptr);
  EXPECT_EQ(err(), "Unable to open pipe with \"/nonexistent/pager -x\".\n");
  EXPECT_EQ(StreamMgr_redirection_mark(streams), 0);
}

TEST_F(StreamEnv, PagerThatQuitsEarlyDoesNotKillTheProgram)
{
  // This program exits at once without reading its input.
  setenv("PAGER", "true", 1);
  FILE *prev = nullptr;
  ASSERT_EQ(Cmd_Misc_set_global_out_stream(env, nullptr, true, &prev), 0);
  std::string line(1024, 'x');
  // 512 lines of 1025 bytes are 524800 bytes, more than a pipe holds by default, so the writes are
  // bound to meet a pipe with no reader. The default action of SIGPIPE would end the process
  // there.
  for (int i = 0; i < 512; ++i) StreamMgr_print_output(streams, "%s\n", line.c_str());
  Cmd_Misc_restore_global_out_stream(env, nullptr, true, prev);
  StreamMgr_print_output(streams, "alive\n");
  EXPECT_EQ(out(), "alive\n");
}

TEST_F(StreamEnv, QuittingTheManagerClosesWhatIsStillOpen)
{
  setenv("PAGER", ("dd status=none of=" + path("paged.txt")).c_str(), 1);
  FILE *pipe = nullptr;
  ASSERT_EQ(Cmd_Misc_open_pipe_or_file(env, nullptr, &pipe), 5);
  StreamMgr_print_output(streams, "last words\n");
  // The test never closes the pipe itself. Restoring to 0 closes every redirection still open and
  // waits for the pager, so the file can be read straight away.
  StreamMgr_restore_redirections(streams, 0);
  EXPECT_EQ(file_text(path("paged.txt")), "last words\n");
}

// A manager made without an environment starts on the three standard files, and destroying it must
// not close their descriptors.
TEST(StreamMgrAlone, StandardFilesSurviveDestruction)
{
  StreamMgr_ptr streams = StreamMgr_create();
  EXPECT_EQ(StreamMgr_get_output_stream(streams), stdout);
  EXPECT_EQ(StreamMgr_get_error_stream(streams), stderr);
  EXPECT_EQ(StreamMgr_get_input_stream(streams), stdin);
  StreamMgr_destroy(streams);
  EXPECT_TRUE(is_open_fd(STDIN_FILENO));
  EXPECT_TRUE(is_open_fd(STDOUT_FILENO));
  EXPECT_TRUE(is_open_fd(STDERR_FILENO));
}

}  // namespace

namespace {

// The environment's logger shares the error file; shutting both down must
// close it once, whichever file it is.
TEST(LoggerShutdown, SharedErrorFileIsClosedOnce)
{
  TamrixEnv_ptr env = TamrixEnv_create();
  Stream_init(env);
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE *file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // Kept as a number because file must not be used once it is closed.
  int fd = fileno(file);
  // Must come before Logger_init, since the logger picks up the error stream that is set at that
  // moment.
  StreamMgr_set_error_stream(streams, file);
  Logger_init(env);
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  EXPECT_EQ(Logger_get_stream(logger), file);
  Logger_log(logger, "bye\n");
  // The logger goes first and leaves the file open, as the manager still holds it; Stream_quit
  // then does the closing.
  Logger_quit(env);
  EXPECT_TRUE(is_open_fd(fd));
  Stream_quit(env);
  EXPECT_FALSE(is_open_fd(fd));
  TamrixEnv_destroy(env);
}

}  // namespace
