// Text helpers: copies, number conversions, comparisons, XML escaping and
// macro expansion.
#include "core/utils/utils.h"

#include "core/utils/list.h"

#include <gtest/gtest.h>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own count (its runtime has the function; the
// header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Feeds the text helpers tables of inputs and compares texts, return codes and end positions with
// the expected ones. take() copies a returned string and releases it at once with MMfree, so that
// a check fits in one expression; a null result becomes a marker text. Output meant for a FILE is
// caught in a memory stream. The last test leaves texts aside and compares the heap in use before
// and after lists are built and freed.
std::string take(char *s)
{
  std::string r = s != nullptr ? s : "<null>";
  MMfree(s);
  return r;
}

TEST(Texts, CopiesAndJoins)
{
  EXPECT_EQ(util_strsav(nullptr), nullptr);
  EXPECT_EQ(take(util_strsav("")), "");
  EXPECT_EQ(take(util_strsav("abc")), "abc");
  EXPECT_EQ(take(util_strcat3("a", "", "c")), "ac");
  EXPECT_EQ(take(util_strcat4("a", "b", "c", "d")), "abcd");
  EXPECT_TRUE(util_is_string_null(nullptr));
  EXPECT_TRUE(util_is_string_null(""));
  EXPECT_FALSE(util_is_string_null(" "));
}

TEST(Texts, IntToStrExactLength)
{
  struct Row { int v; const char *text; };
  const Row rows[] = {{0, "0"}, {-1, "-1"}, {42, "42"},
                      {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const Row &r : rows) {
    char *s = util_inttostr(r.v);
    EXPECT_STREQ(s, r.text);
    MMfree(s);
  }
}

TEST(Texts, Str2Int)
{
  // rc is 0 on success. written tells whether the variable was assigned at all, which can happen
  // on failure too.
  struct Row {
    const char *text;
    int rc;
    bool written;
    int value;
  };
  // A blank or a tab ends the number and the rest is ignored, so 12, a tab and more give 12, while
  // a letter or a newline right after the digits is an error. The empty text counts as 0.
  // 4294967297 is 2^32 + 1, so its low 32 bits leave 1.
  const Row rows[] = {
      {"42", 0, true, 42},
      {" -7", 0, true, -7},
      {"12 ", 0, true, 12},
      {"12\tmore", 0, true, 12},
      {"", 0, true, 0},
      {"+5", 0, true, 5},
      {"2147483647", 0, true, INT_MAX},
      {"-2147483648", 0, true, INT_MIN},
      {"12x", 1, false, 0},
      {"abc", 1, false, 0},
      {"1.5", 1, false, 0},
      {"12\n", 1, false, 0},
      {"2147483648", 1, true, INT_MIN},  // written, cut to 32 bits
      {"4294967297", 1, true, 1},
  };
  for (const Row &r : rows) {
    // No row expects 777, so finding it afterwards proves that nothing was written.
    int v = 777;
    EXPECT_EQ(util_str2int(r.text, &v), r.rc) << '"' << r.text << '"';
    EXPECT_EQ(v, r.written ? r.value : 777) << '"' << r.text << '"';
  }
  int v = 777;
  EXPECT_EQ(util_str2int(nullptr, &v), 1);
  EXPECT_EQ(v, 777);
}

TEST(Texts, Str2IntIncr)
{
  struct Row {
    const char *text;
    int rc;
    int value;
    size_t end;  // offset of the end position
  };
  // Parsing stops at the first character that cannot belong to the number: in the second row that
  // is the bracket at offset 4, after two blanks, the sign and one digit. A number out of range is
  // still consumed whole, so the end lies behind its last digit although rc is 1.
  const Row rows[] = {
      {"12 34", 0, 12, 2},
      {"  -3)", 0, -3, 4},
      {"abc", 0, 0, 0},  // no digits: success, end at the start
      {"", 0, 0, 0},
      {"2147483648", 1, 0, 10},
      {"-99999999999999999999999", 1, 0, 24},
  };
  for (const Row &r : rows) {
    int v = 0;
    char *end = nullptr;
    EXPECT_EQ(util_str2int_incr(r.text, &end, &v), r.rc) << r.text;
    // On failure the value column is a mere filler and is not compared.
    if (r.rc == 0) {
      EXPECT_EQ(v, r.value) << r.text;
    }
    EXPECT_EQ((size_t)(end - r.text), r.end) << r.text;
  }
}

TEST(Texts, IntSizeAndConversion)
{
  struct Row { int n; int size; };
  // The size counts the terminator and is an upper bound, not the exact need: 9 gives 3 though two
  // bytes would do, 10 gives 3 and fits exactly, and 11 already gives 4.
  const Row rows[] = {{1, 2},    {9, 3},      {10, 3},         {11, 4},
                      {99, 4},   {100, 4},    {101, 5},        {1000000, 8},
                      {INT_MAX, 12}};
  for (const Row &r : rows) {
    EXPECT_EQ(Utils_int_size_as_string(r.n), r.size) << r.n;
    char *s = Utils_int_to_str(r.n);
    EXPECT_EQ(std::string(s), std::to_string(r.n));
    // This is the rule callers depend on: text and terminator fit into the computed size.
    EXPECT_LE((int)std::strlen(s) + 1, r.size);
    MMfree(s);
  }
}

TEST(Texts, Log2Round)
{
  struct Row { uint64_t n; int bits; };
  // The answer is the number of binary digits: 255 takes 8 and 256 takes 9. Zero still counts as
  // one digit, and the greatest 64-bit value gives 64.
  const Row rows[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {255, 8},
                      {256, 9}, {UINT64_MAX, 64}};
  for (const Row &r : rows) EXPECT_EQ(Utils_log2_round(r.n), r.bits) << r.n;
}

// Reduces a comparison result to -1, 0 or 1, so that the tests depend on its sign and not on its
// size.
int sign(int x) { return (x > 0) - (x < 0); }

TEST(Texts, CaseInsensitiveComparison)
{
  struct Row { const char *a, *b; int s; };
  const Row rows[] = {{"abc", "ABC", 0}, {"abc", "abd", -1}, {"B", "a", 1},
                      {"ab", "abc", -1}, {"", "", 0},        {"_x", "_X", 0}};
  for (const Row &r : rows)
    EXPECT_EQ(sign(Utils_strcasecmp(r.a, r.b)), r.s) << r.a << " " << r.b;
}

TEST(Texts, PointerComparisonIsThreeWayOverTheWholeWord)
{
  // These differ only above bit 31 or by more than an int can hold: a
  // difference cut to 32 bits would give 0 or the wrong sign.
  struct Row { uintptr_t a, b; int s; };
  const Row rows[] = {
      {0x100000000ull, 0x0, 1},
      {0x1, 0x100000001ull, -1},
      {0x80000000ull, 0x0, 1},
      {0x0, 0xffffffffull, -1},
      {0x1234, 0x1234, 0},
      {UINTPTR_MAX, 0x0, 1},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(sign(Utils_ptr_compar((void *)r.a, (void *)r.b)), r.s)
        << std::hex << r.a << " " << r.b;
    // Swapping the arguments has to turn the sign round, as a consistent sort order requires.
    EXPECT_EQ(sign(Utils_ptr_compar((void *)r.b, (void *)r.a)), -r.s);
  }
}

// Returns what the escaper writes for one text. The stream is closed before buf is read, since
// closing is what completes buf and len, and the buffer is released with free because
// open_memstream allocates it.
std::string escaped(const char *text)
{
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  Utils_str_escape_xml_file(text, f);
  std::fclose(f);
  std::string r(buf, len);
  std::free(buf);
  return r;
}

TEST(Texts, XmlEscaping)
{
  struct Row { const char *in; const char *out; };
  // Blanks, tabs, newlines and the exclamation mark become three-digit decimal references, and the
  // five XML characters become named ones. The control bytes 1 and 8 and the bytes of a UTF-8
  // letter pass through unchanged.
  const Row rows[] = {
      {"a<b & \"c\"", "a&lt;b&#032;&amp;&#032;&quot;c&quot;"},
      {"\t\n!'>", "&#009;&#010;&#033;&apos;&gt;"},
      {"\x01\x08\"", "\x01\x08&quot;"},
      {"\xc3\xa9x", "\xc3\xa9x"},
      {"", ""},
  };
  for (const Row &r : rows) EXPECT_EQ(escaped(r.in), r.out) << r.in;
  EXPECT_EQ(escaped(nullptr), "");
}

// Builds a string macro. For the other kinds the caller passes a null string and then sets kind
// and the matching value member, which have to agree.
SubstString macro(const char *symbol, const char *format, const char *s)
{
  SubstString m;
  m.symbol = symbol;
  m.kind = sv_string;
  m.value.string = s;
  m.format = format;
  return m;
}

TEST(Texts, MacroExpansion)
{
  struct Row {
    SubstString m;
    const char *text;
    size_t size;
    int rc;
    std::string out;
  };
  SubstString integer = macro("@k", "%03d", nullptr);
  integer.kind = sv_integer;
  integer.value.integer = 7;
  SubstString floating = macro("@f", "%.2f", nullptr);
  floating.kind = sv_floating;
  floating.value.floating = 2.5;
  // A named string keeps the pointer from c_str() valid while the rows are in use.
  const std::string long_value(600, 'v');

  // size counts the terminator: abcd needs 5 bytes and fits in 5, abcde needs 6 and is refused. In
  // the same way 600 characters do not fit in 600 bytes. Every occurrence is replaced, so k@k@k
  // with 7 under %03d becomes k007007. An empty symbol matches nothing.
  const Row rows[] = {
      {macro("@F", "%s", "model"), "out_@F_@F.txt", 64, 0,
       "out_model_model.txt"},
      {integer, "k@k@k", 64, 0, "k007007"},
      {floating, "x@f", 64, 0, "x2.50"},
      // the inserted text is never searched again
      {macro("@", "%s", "@@"), "a@b", 64, 0, "a@@b"},
      {macro("@F", "%s", "m"), "no macro here", 64, 0, "no macro here"},
      {macro("@F", "[%s]", ""), "@F", 64, 0, "[]"},
      // a value of any length, as long as the buffer holds the result
      {macro("@F", "%s", long_value.c_str()), "@F", 1024, 0, long_value},
      // too long for the buffer: refused, the text unchanged
      {macro("@F", "%s", long_value.c_str()), "@F", 600, 1, "@F"},
      {macro("@F", "%s", "abcd"), "@F", 5, 0, "abcd"},
      {macro("@F", "%s", "abcde"), "@F", 5, 1, "@F"},
      {macro("", "%s", "x"), "abc", 64, 0, "abc"},
  };
  for (const Row &r : rows) {
    // The buffer has exactly the size that is passed on, so a write past the limit would leave its
    // bounds.
    std::string buf(r.size, '\0');
    std::strcpy(buf.data(), r.text);
    EXPECT_EQ(apply_string_macro_expansion(&r.m, buf.data(), r.size), r.rc)
        << r.text;
    EXPECT_EQ(std::string(buf.c_str()), r.out) << r.text;
  }
}

TEST(TextsDeath, MacroOfForbiddenKindIsUnreachable)
{
  SubstString m = macro("@F", "%s", "x");
  m.kind = sv_undef;
  char buf[16] = "@F";
  // The call ends the process with status 4, so it runs in a child; the pattern demands that the
  // message closes the error output.
  EXPECT_EXIT(apply_string_macro_expansion(&m, buf, sizeof(buf)),
              ::testing::ExitedWithCode(4), "reached invalid code\n$");
}

}  // namespace

namespace {

// Bytes of the heap in use now, from the allocator the build links.
size_t heap_bytes_in_use()
{
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  // uordblks is glibc's total of allocated bytes.
  return mallinfo2().uordblks;
#endif
}

TEST(Lists, FreeListOfListsReleasesInnerAndOuterLists)
{
  // Taken before the first list exists, so that the outer list is part of the balance too.
  const size_t before = heap_bytes_in_use();
  lsList outer = lsCreate();
  for (int i = 0; i < 3; i++) {
    lsList inner = lsCreate();
    // The inner lists get one, two and three elements. These are small numbers cast to pointers,
    // so releasing the lists must not try to free the elements.
    for (int j = 0; j <= i; j++) lsNewEnd(inner, (lsGeneric)(uintptr_t)(j + 1), LS_NH);
    lsNewEnd(outer, inner, LS_NH);
  }
  lsNewEnd(outer, lsCreate(), LS_NH);  // an empty inner list too
  // Without this check a counter that never moves would let the final comparison pass.
  ASSERT_GT(heap_bytes_in_use(), before);
  Utils_FreeListOfLists(outer);
  // Every inner list, every cell and the outer list went back.
  EXPECT_EQ(heap_bytes_in_use(), before);
}

}  // namespace
