// The destination of a command's output, driven through a probe command the
// way the shell commands use it: the file of -o, the output stream, the
// pager, the redirection of the output stream, and closing when the command
// ends through an error.
#include <dirent.h>
#include <fcntl.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../cmd/shell_fixture.h"
#include "core/utils/OStream.h"
#include "shell/utils/utilsCmdOutput.h"

namespace {

// w [-o file] [-a] [-m] [-r] [-s] [-M] [-x] [-q] words: writes the words and
// a newline. -a appends, -m pipes to the pager, -r redirects the output
// stream and prints there, -s writes through the stream object, -M reports
// a failure to open in another wording, -x ends in an error after writing,
// -q returns before opening.
int probe_write(TamrixEnv_ptr env, int argc, char **argv)
{
  std::string file;
  bool have_file = false, append = false, pager = false, redirect = false, ostream = false, custom = false,
       fail = false, quit_early = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "o:amrsMxq")) != EOF) {
    switch (c) {
      case 'o':
        file = util_optarg;
        have_file = true;
        break;
      case 'a': append = true; break;
      case 'm': pager = true; break;
      case 'r': redirect = true; break;
      case 's': ostream = true; break;
      case 'M': custom = true; break;
      case 'x': fail = true; break;
      case 'q': quit_early = true; break;
      default: return 2;
    }
  }
  std::string text;
  for (int i = util_optind; i < argc; ++i) text += std::string(i > util_optind ? " " : "") + argv[i];
  text += "\n";

  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  UtilsCmdOutput out(env, have_file ? file.c_str() : nullptr, pager);
  if (quit_early) return 3;
  if (redirect) {
    if (out.redirect() != 0) return 1;
    StreamMgr_print_output(streams, "%s", text.c_str());
  }
  else {
    if (out.open(custom ? "Problems opening output file '%s'.\n" : UTILS_CMD_OUTPUT_CANNOT_OPEN, append ? "a" : "w") !=
        0)
      return 1;
    if (ostream) OStream_printf(out.ostream(), "%s", text.c_str());
    else std::fprintf(out.stream(), "%s", text.c_str());
  }
  if (fail) ErrorMgr_rpterr(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), "probe failed");
  return 0;
}

int open_descriptors()
{
  int count = 0;
  DIR *d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (readdir(d) != nullptr) ++count;
  closedir(d);
  return count;
}

class UtilsCmdOutputTest : public ShellTest {
 protected:
  void SetUp() override
  {
    ShellTest::SetUp();
    Cmd_CommandAdd(env, "w", probe_write, 0, true);
  }

  void TearDown() override
  {
    unsetenv("PAGER");
    ShellTest::TearDown();
  }

  static bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

  static std::string contents(const std::string &path)
  {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(UtilsCmdOutputTest, WritesToTheFileOrToTheOutputStream)
{
  const std::string file = temp_path("out.txt");
  const std::string missing = dir + "/no/such/dir/x";
  struct Case {
    std::string line;
    std::string before;  // the file's text before, "" for no file
    int result;
    std::string file_after;  // "" for no file
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"w hello there", "", 0, "", "hello there\n", ""},
      {"w -s through the object", "", 0, "", "through the object\n", ""},
      {"w -o " + file + " one", "", 0, "one\n", "", ""},
      {"w -s -o " + file + " two", "", 0, "two\n", "", ""},
      // "w" truncates, "a" appends.
      {"w -o " + file + " new", "old\n", 0, "new\n", "", ""},
      {"w -a -o " + file + " more", "old\n", 0, "old\nmore\n", "", ""},
      {"w -a -o " + file + " first", "", 0, "first\n", "", ""},
      {"w -o " + missing + " lost", "", 1, "", "", "Unable to open file \"" + missing + "\".\n"},
      {"w -M -o " + missing + " lost", "", 1, "", "", "Problems opening output file '" + missing + "'.\n"},
      // Nothing is opened before open: a command that stops earlier leaves
      // the file as it was, or absent.
      {"w -q -o " + file + " x", "kept\n", 3, "kept\n", "", ""},
      {"w -q -o " + file + " x", "", 3, "", "", ""},
  };
  for (const Case &c : cases) {
    std::remove(file.c_str());
    if (!c.before.empty()) std::ofstream(file) << c.before;
    const int fds = open_descriptors();
    EXPECT_EQ(run(c.line), c.result) << c.line;
    EXPECT_EQ(open_descriptors(), fds) << c.line << ": a descriptor was left open";
    EXPECT_EQ(out(), c.out) << c.line;
    EXPECT_EQ(err(), c.err) << c.line;
    if (c.file_after.empty()) {
      EXPECT_FALSE(exists(file)) << c.line;
    }
    else {
      EXPECT_EQ(contents(file), c.file_after) << c.line;
    }
    EXPECT_FALSE(exists(missing)) << c.line;
  }
}

TEST_F(UtilsCmdOutputTest, AnErrorThroughTheCommandStillClosesTheFile)
{
  const std::string file = temp_path("partial.txt");
  const int fds = open_descriptors();
  EXPECT_EQ(run("w -x -o " + file + " written before the error"), 1);
  EXPECT_EQ(open_descriptors(), fds);
  // Flushed on the way out: what was written is in the file.
  EXPECT_EQ(contents(file), "written before the error\n");
  EXPECT_NE(err().find("probe failed"), std::string::npos);
  EXPECT_EQ(out(), "");
}

TEST_F(UtilsCmdOutputTest, RedirectionGivesTheOutputStreamBackOnEveryPath)
{
  const std::string file = temp_path("redirected.txt");
  FILE *before = StreamMgr_get_output_stream(streams);
  EXPECT_EQ(run("w -r -o " + file + " into the file"), 0);
  EXPECT_EQ(contents(file), "into the file\n");
  EXPECT_EQ(StreamMgr_get_output_stream(streams), before);

  EXPECT_EQ(run("w -r -x -o " + file + " then an error"), 1);
  EXPECT_EQ(contents(file), "then an error\n");
  EXPECT_EQ(StreamMgr_get_output_stream(streams), before);
  err();

  // Without -o or -m nothing is redirected.
  EXPECT_EQ(run("w -r plain"), 0);
  EXPECT_EQ(out(), "plain\n");

  const std::string missing = dir + "/no/such/dir/x";
  EXPECT_EQ(run("w -r -o " + missing + " lost"), 1);
  EXPECT_EQ(err(), "Unable to open file \"" + missing + "\".\n");
  EXPECT_EQ(StreamMgr_get_output_stream(streams), before);
  StreamMgr_print_output(streams, "still here\n");
  EXPECT_EQ(out(), "still here\n");
}

TEST_F(UtilsCmdOutputTest, ThePagerGetsTheTextAndIsWaitedFor)
{
  const std::string paged = temp_path("paged.txt");
  // The pager's words are split at blanks and run without a shell.
  setenv("PAGER", ("dd status=none of=" + paged).c_str(), 1);
  for (const char *mode : {"", "-r ", "-s "}) {
    std::remove(paged.c_str());
    EXPECT_EQ(run(std::string("w -m ") + mode + "through the pager"), 0) << mode;
    // The pager has ended when the command returns: its file is complete.
    EXPECT_EQ(contents(paged), "through the pager\n") << mode;
    EXPECT_EQ(out(), "") << mode;
  }
  EXPECT_EQ(StreamMgr_redirection_mark(streams), 0);

  setenv("PAGER", "/nonexistent/pager", 1);
  EXPECT_EQ(run("w -m lost"), 1);
  EXPECT_EQ(err(), "Unable to open pipe with \"/nonexistent/pager\".\n");
}

TEST_F(UtilsCmdOutputTest, ReleaseHandsTheFileOver)
{
  const std::string file = temp_path("released.txt");
  UtilsCmdOutput output(env, file.c_str());
  EXPECT_EQ(output.stream(), nullptr);
  ASSERT_EQ(output.open(), 0);
  FILE *f = output.release();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(output.stream(), nullptr);
  output.close();
  // Still open: the taker writes and closes it.
  EXPECT_NE(fcntl(fileno(f), F_GETFD), -1);
  std::fputs("taken\n", f);
  std::fclose(f);
  EXPECT_EQ(contents(file), "taken\n");

  // The output stream is handed as it is, and stays open.
  UtilsCmdOutput standard(env, nullptr);
  ASSERT_EQ(standard.open(), 0);
  EXPECT_FALSE(standard.redirected());
  EXPECT_EQ(standard.ostream(), StreamMgr_get_output_ostream(streams));
  EXPECT_EQ(standard.release(), StreamMgr_get_output_stream(streams));
  standard.close();
  StreamMgr_print_output(streams, "open\n");
  EXPECT_EQ(out(), "open\n");
}

}  // namespace
