// "%N" formatting: ordinary conversions as the C library formats them, nodes
// through a printer, buffer truncation, and the unsupported-conversion stop.
#include "../../node/node_env.h"
#include "core/utils/utils_io.h"

#include <cstdarg>

namespace qorvy_test {
namespace {

using NodePrintfTest = NodeEnv;

// Runs the stream form of the formatter and reads the result back, checking on the way that the
// returned count equals the characters written. At most 4096 characters are read, so formats used
// here must stay shorter than that.
std::string to_file(MasterPrinter_ptr p, const char *fmt, ...)
{
  FILE *f = std::tmpfile();
  va_list args;
  va_start(args, fmt);
  const int n = UtilsIO_node_vfprintf(p, f, fmt, args);
  va_end(args);
  // Going back to the start is also what C requires between writing to a stream and reading from
  // it.
  std::rewind(f);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  EXPECT_EQ(n, (int)text.size());
  return text;
}

// Reference result from vsnprintf for the same format and arguments, so platform-dependent output
// such as pointers need not be spelled out in the tests.
std::string c_library(const char *fmt, ...)
{
  char buf[256];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof(buf), fmt, args);
  va_end(args);
  return buf;
}

TEST_F(NodePrintfTest, NodesAndPercentSigns)
{
  node_ptr e = node(AND, atom("a"), atom("b"));
  EXPECT_EQ(to_file(printer(), "%d items in %N\n", 3, e), "3 items in (a & b)\n");
  EXPECT_EQ(to_file(printer(), "100%%"), "100%");
  char buf[64];
  EXPECT_EQ(UtilsIO_node_snprintf(printer(), buf, sizeof(buf), "100%%"), 4);
  EXPECT_STREQ(buf, "100%");
  // A null node prints as nothing but still uses up its argument. The count is 1 for "[", 7 for
  // "(a & b)", then "|" and "]", which makes 10 without the terminator.
  EXPECT_EQ(UtilsIO_node_snprintf(printer(), buf, sizeof(buf), "[%N|%N]", e, nullptr), 10);
  EXPECT_STREQ(buf, "[(a & b)|]");
}

TEST_F(NodePrintfTest, OrdinaryConversionsMatchTheCLibrary)
{
  MasterPrinter_ptr p = printer();
  int probe = 0;
  EXPECT_EQ(to_file(p, "%ld", -5L), c_library("%ld", -5L));
  EXPECT_EQ(to_file(p, "%lld", 1LL << 40), c_library("%lld", 1LL << 40));
  EXPECT_EQ(to_file(p, "%zd", (size_t)77), c_library("%zd", (size_t)77));
  // The argument travels as an int and the modifier narrows it when printed: with a 16-bit short,
  // 70000 becomes 4464. The next line does the same for a char.
  EXPECT_EQ(to_file(p, "%hd", 70000), c_library("%hd", 70000));
  EXPECT_EQ(to_file(p, "%hhd", 300), c_library("%hhd", 300));
  EXPECT_EQ(to_file(p, "%5.2f", 3.14159), c_library("%5.2f", 3.14159));
  EXPECT_EQ(to_file(p, "%Lf", (long double)2.5), c_library("%Lf", (long double)2.5));
  EXPECT_EQ(to_file(p, "%-10s|", "left"), c_library("%-10s|", "left"));
  EXPECT_EQ(to_file(p, "%08x", 0xbeef), c_library("%08x", 0xbeef));
  EXPECT_EQ(to_file(p, "%p", (void *)&probe), c_library("%p", (void *)&probe));
  EXPECT_EQ(to_file(p, "%c", 'z'), c_library("%c", 'z'));
  // Each star takes an int from the argument list ahead of the value. Here 6 is the width and 42
  // the number, giving four spaces and two digits.
  EXPECT_EQ(to_file(p, "%*d", 6, 42), "    42");
  EXPECT_EQ(to_file(p, "%-*.*f|", 8, 1, 2.25), c_library("%-*.*f|", 8, 1, 2.25));
}

TEST_F(NodePrintfTest, BufferKeepsWhatFitsAndCountsEverything)
{
  char buf[8];
  // Seven characters and the terminator fill the buffer, while the result is the full length of
  // 10, so a caller can detect truncation.
  EXPECT_EQ(UtilsIO_node_snprintf(printer(), buf, sizeof(buf), "abcdefghij"), 10);
  EXPECT_STREQ(buf, "abcdefg");
  // The cut can fall inside a node's text: "abcde" leaves room for two characters of "(x | y)",
  // and the count is 5 + 7 = 12.
  EXPECT_EQ(UtilsIO_node_snprintf(printer(), buf, sizeof(buf), "%s%N", "abcde",
                                  node(OR, atom("x"), atom("y"))),
            12);
  EXPECT_STREQ(buf, "abcde(x");
  char one[1];
  // With room for the terminator alone the buffer holds an empty string, yet all five digits are
  // counted.
  EXPECT_EQ(UtilsIO_node_snprintf(printer(), one, 1, "%d", 12345), 5);
  EXPECT_STREQ(one, "");
}

TEST_F(NodePrintfTest, SpecificationLength)
{
  struct Row {
    const char *fmt;
    // Length from the percent sign through the conversion letter. "%-08.3lld rest" gives 9, as the
    // text after the letter does not belong to it.
    size_t len;
    UtilsIOConvClass cls;
    UtilsIOLengthModifier mod;
  };
  const Row rows[] = {
      {"%d", 2, UTILS_IO_CLASS_INT, UTILS_IO_MOD_NONE},
      {"%-08.3lld rest", 9, UTILS_IO_CLASS_INT, UTILS_IO_MOD_LL},
      {"%hhx", 4, UTILS_IO_CLASS_INT, UTILS_IO_MOD_HH},
      {"%lhd", 4, UTILS_IO_CLASS_INT, UTILS_IO_MOD_H},
      {"%zu", 3, UTILS_IO_CLASS_INT, UTILS_IO_MOD_Z},
      {"%10s", 4, UTILS_IO_CLASS_STRING, UTILS_IO_MOD_NONE},
      {"%Lg", 3, UTILS_IO_CLASS_FLOAT, UTILS_IO_MOD_BIG_L},
      {"%p", 2, UTILS_IO_CLASS_POINTER, UTILS_IO_MOD_NONE},
      {"%c", 2, UTILS_IO_CLASS_CHAR, UTILS_IO_MOD_NONE},
  };
  for (const Row &r : rows) {
    UtilsIOConvClass cls;
    UtilsIOLengthModifier mod;
    EXPECT_EQ(UtilsIO_get_param_len(r.fmt, &cls, &mod), r.len) << r.fmt;
    EXPECT_EQ(cls, r.cls) << r.fmt;
    EXPECT_EQ(mod, r.mod) << r.fmt;
  }
}

TEST(NodePrintfDeathTest, UnsupportedSpecificationsStopWithStatusFour)
{
  const char *formats[] = {"%Ld", "%ls", "%5N", "%ln", "%jd", "%hf", "end %"};
  for (const char *fmt : formats) {
    // The statement runs in a child process, so its exit does not end the test run. No printer is
    // needed because each of these formats stops before a node is printed.
    EXPECT_EXIT(
        {
          char buf[32];
          UtilsIO_node_snprintf(nullptr, buf, sizeof(buf), fmt, 1, 2);
        },
        ::testing::ExitedWithCode(4), "reached invalid code")
        << fmt;
  }
}

}  // namespace
}  // namespace qorvy_test
