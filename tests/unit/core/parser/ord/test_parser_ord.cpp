// Variable-ordering files: name shapes, duplicates, comments, syntax errors
// with their located reports, batch-mode exits and large files.
#include "../../node/node_env.h"

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/parser/ord/ParserOrd.h"

namespace qorvy_test {
namespace {

// Checks the variable-ordering reader: the nodes it builds for names, how it merges repeated
// names, and what it reports and keeps when a text fails. The fixture turns batch mode off, so a
// failed parse reports and returns; the batch tests turn it on to see the error unwind to
// ErrorMgr_protect or end the process. Names pile up over successive parses until ParserOrd_reset,
// which is why the table tests reset before each row. Results are compared by node pointer, as
// copied out by names().
class ParserOrdTest : public NodeEnv {
 protected:
  void SetUp() override
  {
    NodeEnv::SetUp();
    unset_batch(opts);  // interactive: errors are reported and the parse returns
    reader = ParserOrd_create(env);
  }
  void TearDown() override
  {
    ParserOrd_destroy(reader);
    NodeEnv::TearDown();
  }

  std::vector<node_ptr> names()
  {
    std::vector<node_ptr> res;
    NodeList_ptr l = ParserOrd_get_vars_list(reader);
    for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      res.push_back(NodeList_get_elem_at(l, it));
    }
    return res;
  }

public:
  // a name in the main context
  node_ptr var(const char *name) { return node(DOT, nullptr, atom(name)); }

  // The search resumes one character after each hit, so overlapping matches count: "aa" is found
  // twice in "aaa".
  static size_t count(const std::string &text, const std::string &what)
  {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

protected:
  ParserOrd_ptr reader = nullptr;
};

TEST_F(ParserOrdTest, NameShapes)
{
  struct Row {
    const char *text;
    // The rows reach the fixture through a ParserOrdTest reference from inside a class derived
    // from it. C++ does not allow protected members to be used that way, so the helpers called
    // here have to be public.
    std::function<std::vector<node_ptr>(ParserOrdTest &)> expected;
  };
  const Row rows[] = {
      {"", [](ParserOrdTest &) { return std::vector<node_ptr>{}; }},
      {"  -- only a comment\n /-- a block\n b c --/ \n\t",
       [](ParserOrdTest &) { return std::vector<node_ptr>{}; }},
      {"a b", [](ParserOrdTest &t) { return std::vector<node_ptr>{t.var("a"), t.var("b")}; }},
      {"a.b.c", [](ParserOrdTest &t) {
         // Every name starts in the main context, whose node is null, and nests to the left:
         // DOT(DOT(DOT(nil, a), b), c).
         return std::vector<node_ptr>{
             t.node(DOT, t.node(DOT, t.var("a"), t.atom("b")), t.atom("c"))};
       }},
      {"a.b[3].2", [](ParserOrdTest &t) {
         // A number after a dot selects a bit, giving BIT(ARRAY(a.b, 3), 2). The array index is a
         // number node, but the bit is an integer stored in the child pointer itself, so that
         // child must not be followed as a node.
         node_ptr ab = t.node(DOT, t.var("a"), t.atom("b"));
         return std::vector<node_ptr>{
             t.node(BIT, t.node(ARRAY, ab, t.num(3)), NODE_FROM_INT(2))};
       }},
      {"a.3", [](ParserOrdTest &t) {
         return std::vector<node_ptr>{t.node(BIT, t.var("a"), NODE_FROM_INT(3))};
       }},
      // the negative index is the model parser's node for the same text
      {"v[-2] w[- 2]", [](ParserOrdTest &t) {
         // A blank after the sign makes no difference: both indices become one number node holding
         // -2.
         return std::vector<node_ptr>{t.node(ARRAY, t.var("v"), t.num(-2)),
                                      t.node(ARRAY, t.var("w"), t.num(-2))};
       }},
      {"\"x y\" x-1 a$#_", [](ParserOrdTest &t) {
         return std::vector<node_ptr>{t.var("\"x y\""), t.var("x-1"), t.var("a$#_")};
       }},
      {"a--comment\nb", [](ParserOrdTest &t) {
         // Dashes are name characters, so "--" inside a name does not open a comment, and only the
         // newline ends this name.
         return std::vector<node_ptr>{t.var("a--comment"), t.var("b")};
       }},
      {"a -- comment\nb/--x--/c", [](ParserOrdTest &t) {
         // Here the blank has already ended a, so "--" opens a comment. A block comment needs no
         // blanks around it and separates b from c.
         return std::vector<node_ptr>{t.var("a"), t.var("b"), t.var("c")};
       }},
  };
  for (const Row &r : rows) {
    ParserOrd_reset(reader);
    ParserOrd_parse_from_string(reader, r.text);
    EXPECT_EQ(names(), r.expected(*this)) << r.text;
  }
  EXPECT_EQ(err(), "");
}

TEST_F(ParserOrdTest, RepeatedNamesWarnAndKeepTheirLastPosition)
{
  ParserOrd_parse_from_string(reader, "a b a c b");
  // Step by step the list is a, a b, b a, b a c, a c b. Two names are repeated, so two warnings
  // are expected.
  EXPECT_EQ(names(), (std::vector<node_ptr>{var("a"), var("c"), var("b")}));
  EXPECT_EQ(count(err(), "variable appears twice in order file:"), 2u) << err();
  EXPECT_NE(err().find("variable appears twice in order file:a"), std::string::npos);
  EXPECT_NE(err().find("\n********   WARNING   ********\n"), std::string::npos);
}

TEST_F(ParserOrdTest, SecondParseGoesInFrontAndKeepsFirstPositionsOfRepeats)
{
  ParserOrd_parse_from_string(reader, "a b");
  ParserOrd_parse_from_string(reader, "c b d");
  // The new names c and d go in front of a b, while b keeps the place it had from the first parse.
  // Within a single text it is the last position that counts.
  EXPECT_EQ(names(), (std::vector<node_ptr>{var("c"), var("d"), var("a"), var("b")}));
  EXPECT_EQ(count(err(), "variable appears twice in order file:b"), 1u) << err();
}

TEST_F(ParserOrdTest, SyntaxErrorsReportTheLineAndTokenAndLeaveTheList)
{
  struct Row {
    const char *text;
    const char *report;
  };
  const Row rows[] = {
      {"p q\nv[-x]", "\nfile stdin: line 2: at token \"x\": syntax error\n"},
      {"p 3", "\nfile stdin: line 1: at token \"3\": syntax error\n"},
      {"p x -1", "\nfile stdin: line 1: at token \"-\": syntax error\n"},
      {"p\n/-- one\ntwo --/ a.\n", "\nfile stdin: line 4: at token \"\": syntax error\n"},
      {"p x[--1]\n", "\nfile stdin: line 2: at token \"\": syntax error\n"},
      {"p a[99999999999]", "\nfile stdin: line 1: at token \"99999999999\": number out of range\n"},
  };
  for (const Row &r : rows) {
    ParserOrd_reset(reader);
    // Each row names p before its error, so a partly stored result would show up next to keep.
    ParserOrd_parse_from_string(reader, "keep");
    const size_t before = err().size();
    ParserOrd_parse_from_string(reader, r.text);
    EXPECT_EQ(err().substr(before), r.report) << r.text;
    EXPECT_EQ(names(), std::vector<node_ptr>{var("keep")}) << r.text;
  }
}

TEST_F(ParserOrdTest, IllegalCharacterIsReportedOnBothStreams)
{
  // Capturing has to start before the parse: a fixed message goes to standard output, while the
  // located report goes to the error stream.
  testing::internal::CaptureStdout();
  ParserOrd_parse_from_string(reader, "a\n b @ c");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "While parsing variable ordering: illegal character\n");
  EXPECT_EQ(err(), "\nfile stdin: line 2: at token \"@\": illegal character\n");
  EXPECT_TRUE(names().empty());
  // the next parse starts afresh
  ParserOrd_parse_from_string(reader, "z");
  EXPECT_EQ(names(), std::vector<node_ptr>{var("z")});
}

TEST_F(ParserOrdTest, FilesAreReadAndNamedInReports)
{
  // mkstemp replaces the X characters in place, so this must be a writable array. Afterwards it
  // holds the real path that the report is compared with.
  char path[] = "/tmp/qorvy_ord_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE *f = fdopen(fd, "w+");
  std::fputs("x.1\ny\n", f);
  std::rewind(f);
  ParserOrd_parse_from_file(reader, f);
  EXPECT_EQ(names(), (std::vector<node_ptr>{node(BIT, var("x"), NODE_FROM_INT(1)), var("y")}));

  std::rewind(f);
  // The file is not truncated: these five bytes overwrite the first five of six, and the old last
  // newline stays. The error is at the first token, so the remainder has no effect.
  std::fputs("]   \n", f);
  // A stream open for both reading and writing must be repositioned when switching between the
  // two.
  std::rewind(f);
  ParserOrd_parse_from_file(reader, f);
  EXPECT_EQ(err(), std::string("\nfile ") + path + ": line 1: at token \"]\": syntax error\n");
  std::fclose(f);
  unlink(path);
}

TEST_F(ParserOrdTest, FilesLargerThanTheParserStackAreRead)
{
  // what the order writer produces for a model of many variables
  std::string text;
  const int n = 25000;
  for (int i = 0; i < n; ++i) text += "m.v" + std::to_string(i) + "[" + std::to_string(i % 7) + "]\n";
  ParserOrd_parse_from_string(reader, text.c_str());
  const std::vector<node_ptr> got = names();
  ASSERT_EQ(got.size(), (size_t)n);
  EXPECT_EQ(got.front(), node(ARRAY, node(DOT, var("m"), atom("v0")), num(0)));
  // The indices cycle from 0 to 6, and the last name is m.v24999[2], as 24999 is 7 * 3571 + 2.
  EXPECT_EQ(got.back(), node(ARRAY, node(DOT, var("m"), atom("v24999")), num(24999 % 7)));
  EXPECT_EQ(err(), "");
}

TEST_F(ParserOrdTest, BatchModeErrorUnwindsToTheOpenRegion)
{
  set_batch(opts);
  const bool finished =
      ErrorMgr_protect(errmgr, [&] { ParserOrd_parse_from_string(reader, "a ["); });
  EXPECT_FALSE(finished);
  EXPECT_NE(err().find("at token \"\": syntax error\n"), std::string::npos) << err();
  EXPECT_TRUE(names().empty());
  // The failed parse was abandoned midway, so parsing again with the same reader shows that its a
  // does not leak into the next list.
  unset_batch(opts);
  ParserOrd_parse_from_string(reader, "b");
  EXPECT_EQ(names(), std::vector<node_ptr>{var("b")});
}

using ParserOrdDeathTest = ParserOrdTest;

TEST_F(ParserOrdDeathTest, BatchModeErrorWithoutRegionEndsTheProgram)
{
  // With batch mode off the parse would return after the report, and the child process would not
  // exit as expected.
  set_batch(opts);
  EXPECT_EXIT(
      {
        StreamMgr_set_error_stream(streams, stderr);
        ParserOrd_parse_from_string(reader, "a [");
      },
      ::testing::ExitedWithCode(1), "line 1: at token \"\": syntax error");
}

}  // namespace
}  // namespace qorvy_test
