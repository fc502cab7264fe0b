// Output streams: indentation in both printing modes, conversions against
// the C library's own formatting, file ownership.
#include "core/utils/OStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Returns everything in the file from its start, not just what was added since the last call.
// Reading leaves the position at the end, so later prints append. The file must be open for
// reading.
std::string contents(FILE *file)
{
  // C requires a flush or a reposition between writing and reading the same update stream.
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buf[4096];
  // An item size of 1 makes the result a byte count, so a short last block is appended with its
  // exact length and zero bytes survive.
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), file)) > 0) text.append(buf, n);
  return text;
}

// F_GETFD fails on a closed descriptor. Descriptor numbers are reused, so the answer holds only
// while nothing has opened another file since the close.
bool is_open_fd(int fd) { return fcntl(fd, F_GETFD) != -1; }

// A stream over a temporary file, read back with text().
class OStreamTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // From here the stream is responsible for the file, so the fixture has no fclose of its own.
    stream = OStream_create(file);
  }
  void TearDown() override { OStream_destroy(stream); }
  std::string text() { return contents(file); }

  FILE *file = nullptr;
  OStream_ptr stream = nullptr;
};

// One row of the indentation table. One level is two blanks, so level 2 puts four in front of a
// line.
struct IndentCase {
  // Becomes the suffix of the generated test name, so it must be unique and made of letters,
  // digits and underscores.
  const char *name;
  int level;
  // When true, a newline inside a message starts a new indented line; when false, blanks can
  // appear just at the start of a message.
  bool split;
  // Printed in order on the same stream. Each is used as a format, so a literal percent sign has
  // to be doubled.
  std::vector<const char *> messages;
  const char *expected;
};

class OStreamIndent : public OStreamTest,
                      public ::testing::WithParamInterface<IndentCase> {};

TEST_P(OStreamIndent, WritesBlanksAtLineStarts)
{
  const IndentCase &c = GetParam();
  OStream_set_indent_size(stream, c.level);
  OStream_set_split_newline(stream, c.split);
  // The null argument is the node printer, which these messages don't need because none contains
  // "%N".
  for (const char *m : c.messages) OStream_nprintf(stream, nullptr, m);
  EXPECT_EQ(text(), c.expected);
}

// Whether a message gets blanks depends on how the previous one ended: "x" leaves its line open,
// so "y\n" joins it as "  xy\n". In line mode "a\nb\n" is indented once, before a, and "c" is
// indented because b's line was finished. A final newline writes no blanks until more text comes.
INSTANTIATE_TEST_SUITE_P(
    Table, OStreamIndent,
    ::testing::Values(
        IndentCase{"each_line_of_a_message", 2, true, {"a\nb\n"}, "    a\n    b\n"},
        IndentCase{"next_message_indented_again", 2, true, {"a\n", "b\n"},
                   "    a\n    b\n"},
        IndentCase{"continuation_not_indented", 1, true, {"x", "y\n"}, "  xy\n"},
        IndentCase{"empty_line_indented", 1, true, {"a\n\nb"}, "  a\n  \n  b"},
        IndentCase{"negative_level_no_blanks", -1, true, {"a\nb\n"}, "a\nb\n"},
        IndentCase{"zero_level", 0, true, {"a\n"}, "a\n"},
        IndentCase{"percent_escape", 1, true, {"100%%\n"}, "  100%\n"},
        IndentCase{"line_mode_once_per_message", 1, false, {"a\nb\n", "c", "d\n"},
                   "  a\nb\n  cd\n"},
        IndentCase{"line_mode_empty_message_keeps_state", 1, false, {"a", "", "b\n", "c\n"},
                   "  ab\n  c\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// Newlines count when they stand in the format, not when an argument brings them: q lands in
// column 0 although the level is 1.
TEST_F(OStreamTest, ConvertedTextDoesNotMoveIndentation)
{
  OStream_set_indent_size(stream, 1);
  OStream_printf(stream, "%s!\n", "p\nq");
  EXPECT_EQ(text(), "  p\nq!\n");
}

TEST_F(OStreamTest, StreamWithoutFilePrintsNothing)
{
  OStream_ptr empty = OStream_create(nullptr);
  OStream_printf(empty, "lost %d\n", 1);
  OStream_flush(empty);
  OStream_destroy(empty);
  // Checks the fixture's own file, to show that the lost text did not end up in another stream.
  EXPECT_EQ(text(), "");
}

// Each conversion must come out as the C library formats it.
TEST_F(OStreamTest, ConversionsMatchTheCLibrary)
{
  char expected[512];
  int x = 0;
  std::snprintf(expected, sizeof(expected),
                "%ld|%lld|%zd|%hd|%hhd|%5.2f|%Lf|%-10s|%08x|%p|%c|%*d|%-*.*f|%u|%e",
                -1234567890123L, 9876543210123LL, (size_t)77, (short)-5,
                (signed char)12, 3.14159, (long double)2.5L, "left", 0xbeefu,
                (void *)&x, 'Q', 6, 42, 9, 2, 1.005, 4000000000u, 1e-9);
  // The format and arguments must stay identical to the snprintf call above. "%*d" consumes two
  // arguments (6, 42) and "%-*.*f" three (9, 2, 1.005), so one argument read wrongly would shift
  // all that follow. 4000000000u does not fit a signed int, which exposes a sign mix-up.
  OStream_printf(stream,
                 "%ld|%lld|%zd|%hd|%hhd|%5.2f|%Lf|%-10s|%08x|%p|%c|%*d|%-*.*f|%u|%e",
                 -1234567890123L, 9876543210123LL, (size_t)77, (short)-5,
                 (signed char)12, 3.14159, (long double)2.5L, "left", 0xbeefu,
                 (void *)&x, 'Q', 6, 42, 9, 2, 1.005, 4000000000u, 1e-9);
  EXPECT_EQ(text(), expected);
}

// Width 6 and value 42 give four blanks and "42"; taken the other way round, a 6 would be padded
// to 42 columns.
TEST_F(OStreamTest, StarWidthTakesItsArgumentFirst)
{
  OStream_printf(stream, "%*d", 6, 42);
  EXPECT_EQ(text(), "    42");
}

TEST_F(OStreamTest, CopySharesFileAndState)
{
  OStream_set_indent_size(stream, 1);
  OStream_printf(stream, "a");
  OStream_ptr copy = OStream_copy(stream);
  EXPECT_EQ(OStream_get_stream(copy), file);
  EXPECT_EQ(OStream_get_indent_size(copy), 1);
  OStream_printf(copy, "b\nc\n");  // mid-line: no blanks before b
  // Releases the copy but leaves the shared file open, since the original stream and text() still
  // use it.
  OStream_destroy_safe(copy);
  EXPECT_EQ(text(), "  ab\n  c\n");
}

// The level is a signed counter without a floor: 0+1+1-1 is 1, and one step down after the reset
// gives -1.
TEST_F(OStreamTest, IndentOperations)
{
  OStream_inc_indent_size(stream);
  OStream_inc_indent_size(stream);
  OStream_dec_indent_size(stream);
  EXPECT_EQ(OStream_get_indent_size(stream), 1);
  OStream_reset_indent_size(stream);
  OStream_dec_indent_size(stream);
  EXPECT_EQ(OStream_get_indent_size(stream), -1);
}

TEST_F(OStreamTest, ResetDetachesWithoutClosing)
{
  FILE *detached = OStream_reset_stream(stream);
  EXPECT_EQ(detached, file);
  EXPECT_EQ(OStream_get_stream(stream), nullptr);
  OStream_printf(stream, "lost");
  EXPECT_TRUE(is_open_fd(fileno(file)));
  // Gives the file back to the stream, so that TearDown disposes of it. The result "kept" also
  // shows that "lost" was dropped rather than held until a file arrived.
  OStream_set_stream(stream, file);
  OStream_printf(stream, "kept");
  EXPECT_EQ(text(), "kept");
}

TEST(OStreamFiles, SwitchingBackToStdoutLeavesItOpen)
{
  FILE *tmp = std::tmpfile();
  ASSERT_NE(tmp, nullptr);
  // Taken now because fileno must not be called on tmp once the stream has closed it.
  int tmp_fd = fileno(tmp);
  OStream_ptr stream = OStream_create(stdout);
  OStream_set_stream(stream, tmp);     // stdout is not closed
  OStream_set_stream(stream, stdout);  // tmp is closed
  EXPECT_TRUE(is_open_fd(STDOUT_FILENO));
  EXPECT_FALSE(is_open_fd(tmp_fd));
  OStream_destroy(stream);
  EXPECT_TRUE(is_open_fd(STDOUT_FILENO));
}

TEST(OStreamFiles, DestroyingAStreamOverStderrKeepsItOpen)
{
  OStream_ptr stream = OStream_create(stderr);
  OStream_destroy(stream);
  EXPECT_TRUE(is_open_fd(STDERR_FILENO));
  // An open descriptor alone would not show that the FILE object still works, so a write is tried
  // too.
  EXPECT_NE(std::fputs("", stderr), EOF);
}

TEST(OStreamFiles, CreateFileWritesOrAppends)
{
  // A writable array, because mkstemp replaces the X characters in place.
  char path[] = "/tmp/qorvy_ostream_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);

  OStream_ptr w = OStream_create_file(path, false);
  ASSERT_NE(w, nullptr);
  OStream_printf(w, "one\n");
  // Destroying the stream must get "one" to disk before the file is opened again for appending.
  OStream_destroy(w);
  OStream_ptr a = OStream_create_file(path, true);
  ASSERT_NE(a, nullptr);
  OStream_printf(a, "two\n");
  OStream_destroy(a);

  FILE *f = std::fopen(path, "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(contents(f), "one\ntwo\n");
  std::fclose(f);
  unlink(path);
}

TEST(OStreamFiles, UnopenableFileIsReportedAndNull)
{
  testing::internal::CaptureStdout();
  OStream_ptr s = OStream_create_file("/nonexistent-dir/x/out.txt", false);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(out, "Unable to create file /nonexistent-dir/x/out.txt\n");
}

using OStreamDeathTest = OStreamTest;

// EXPECT_EXIT runs its statement in a child process, so the exit leaves this stream usable for the
// next format. The message is matched against the child's standard error.
TEST_F(OStreamDeathTest, UnsupportedConversionsStopWithStatus4)
{
  // In turn: an L modifier on an integer conversion, a wide string, a width on a node conversion,
  // and a format that ends right after the percent sign.
  const char *formats[] = {"%Ld", "%ls", "%5N", "%"};
  for (const char *fmt : formats) {
    EXPECT_EXIT(OStream_nprintf(stream, nullptr, fmt, 1), ::testing::ExitedWithCode(4),
                "reached invalid code")
        << fmt;
  }
}

TEST_F(OStreamDeathTest, NodeConversionWithoutPrinterStops)
{
  EXPECT_EXIT(OStream_nprintf(stream, nullptr, "%N", (node_ptr)nullptr),
              ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
