// The wrapping printer of the usage listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/cinit/TamrixCore.h"

namespace {

std::string printed(const std::string &text, int indent)
{
  FILE *f = std::tmpfile();
  tamrix_core_print_string(f, text.c_str(), indent);
  std::fflush(f);
  std::rewind(f);
  std::string out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
  std::fclose(f);
  return out;
}

struct WrapCase {
  std::string text;
  int indent;
  std::string expected;
};

class PrintStringTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(PrintStringTest, Wraps)
{
  EXPECT_EQ(printed(GetParam().text, GetParam().indent), GetParam().expected);
}

// 35 letters: two of them fill a line to column 70 (blanks are not counted).
const std::string w35(35, 'a');
const std::string w40(40, 'b');

INSTANTIATE_TEST_SUITE_P(
    Texts, PrintStringTest,
    ::testing::Values(
        WrapCase{"short text", 0, "short text\n"},
        WrapCase{"short text", 3, "   short text\n"},
        WrapCase{"runs   of    blanks", 0, "runs of blanks\n"},
        WrapCase{"   leading and trailing   ", 2, "  leading and trailing\n"},
        WrapCase{"", 4, "    \n"},
        WrapCase{"a\nb", 2, "  a\n  b\n"},
        WrapCase{"a\n\n\nb", 0, "a\nb\n"},
        // The blank after column 70 is printed, then the line breaks.
        WrapCase{w35 + " " + w35 + " next", 0, w35 + " " + w35 + " \nnext\n"},
        WrapCase{w35 + " " + w35 + " next", 6,
                 "      " + w35 + " " + w35 + " \n      next\n"},
        // A long word is never split.
        WrapCase{w40 + w40 + " x", 0, w40 + w40 + " \nx\n"},
        WrapCase{w40 + " " + w40, 0, w40 + " " + w40 + "\n"}));

}  // namespace
