// Identifier-list files: identifier shapes, duplicates, comments, and the
// errors that fail the parse and its caller.
#include "../../node/node_env.h"

#include <functional>
#include <string>
#include <vector>

#include "core/parser/idlist/ParserIdList.h"

namespace qorvy_test {
namespace {

// Runs the identifier-list reader on short texts and checks the nodes it collects and what it
// writes to the error stream. Each test gets its own reader, created after the base environment is
// up and destroyed before that environment goes down. A failing parse leaves through
// ErrorMgr_protect, which parse() turns into false, and ids() copies the reader's list into a
// vector. Expected trees are compared by pointer, so the checks rely on equal trees being one
// shared node.
class ParserIdListTest : public NodeEnv {
 protected:
  void SetUp() override
  {
    NodeEnv::SetUp();
    reader = ParserIdList_create(env);
  }
  void TearDown() override
  {
    ParserIdList_destroy(reader);
    NodeEnv::TearDown();
  }

  std::vector<node_ptr> ids()
  {
    std::vector<node_ptr> res;
    NodeList_ptr l = ParserIdList_get_id_list(reader);
    for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      res.push_back(NodeList_get_elem_at(l, it));
    }
    return res;
  }

  // Parses inside a region; false when the parse failed the caller.
  bool parse(const char *text)
  {
    return ErrorMgr_protect(errmgr, [&] { ParserIdList_parse_from_string(reader, text); });
  }

  ParserIdList_ptr reader = nullptr;
};

TEST_F(ParserIdListTest, IdentifierShapes)
{
  struct Row {
    const char *text;
    std::function<std::vector<node_ptr>(NodeEnv &)> expected;
  };
  const Row rows[] = {
      {"", [](NodeEnv &) { return std::vector<node_ptr>{}; }},
      {"-- nothing\n/-- at\n all --/\n", [](NodeEnv &) { return std::vector<node_ptr>{}; }},
      {"a.b", [](NodeEnv &e) {
         return std::vector<node_ptr>{e.node(DOT, e.atom("a"), e.atom("b"))};
       }},
      {"a.3", [](NodeEnv &e) {
         return std::vector<node_ptr>{e.node(DOT, e.atom("a"), e.num(3))};
       }},
      {"m.x[2].1 x-1", [](NodeEnv &e) {
         // Suffixes nest to the left, so the first name is DOT(ARRAY(DOT(m, x), 2), 1). The blank
         // ends it, and x-1 is a single atom, not a subtraction.
         node_ptr mx = e.node(DOT, e.atom("m"), e.atom("x"));
         return std::vector<node_ptr>{e.node(DOT, e.node(ARRAY, mx, e.num(2)), e.num(1)),
                                      e.atom("x-1")};
       }},
  };
  for (const Row &r : rows) {
    ParserIdList_reset(reader);
    EXPECT_TRUE(parse(r.text)) << r.text;
    EXPECT_EQ(ids(), r.expected(*this)) << r.text;
  }
  EXPECT_EQ(err(), "");
}

TEST_F(ParserIdListTest, RepeatedIdentifiersWarnAndKeepTheirLastPosition)
{
  EXPECT_TRUE(parse("a b a"));
  // The repeat moves a to the end instead of being dropped: the list goes a, then a b, then b a.
  EXPECT_EQ(ids(), (std::vector<node_ptr>{atom("b"), atom("a")}));
  EXPECT_NE(err().find("\n********   WARNING   ********\nID appears twice in id list file :a"),
            std::string::npos)
      << err();
}

TEST_F(ParserIdListTest, ErrorsFailTheCallerWithALocatedReport)
{
  struct Row {
    const char *text;
    const char *report;
  };
  const Row rows[] = {
      {"a[-1]", "\nIn id list file line 1: at token \"-\": illegal character\n"},
      {"ok\n\"q\"", "\nIn id list file line 2: at token \"\"\": illegal character\n"},
      {"a b.", "\nIn id list file line 1: at token \"\": syntax error\n"},
      {"/--\n\n--/ 7", "\nIn id list file line 3: at token \"7\": syntax error\n"},
      {"a[4294967296]", "\nIn id list file line 1: at token \"4294967296\": number out of range\n"},
  };
  for (const Row &r : rows) {
    ParserIdList_reset(reader);
    const size_t before = err().size();
    EXPECT_FALSE(parse(r.text)) << r.text;
    EXPECT_EQ(err().substr(before), r.report) << r.text;
    // Nothing read before the error survives either, such as the ok on the first line of the
    // second row.
    EXPECT_TRUE(ids().empty()) << r.text;
  }
  // the reader is usable after a failure
  EXPECT_TRUE(parse("z"));
  EXPECT_EQ(ids(), std::vector<node_ptr>{atom("z")});
}

TEST_F(ParserIdListTest, LongFilesAreRead)
{
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "x" + std::to_string(i) + " ";
  EXPECT_TRUE(parse(text.c_str()));
  const std::vector<node_ptr> got = ids();
  // This stops the test on a wrong size, since front() and back() are undefined on an empty
  // vector.
  ASSERT_EQ(got.size(), 20000u);
  EXPECT_EQ(got.front(), atom("x0"));
  EXPECT_EQ(got.back(), atom("x19999"));
}

TEST_F(ParserIdListTest, StreamsAreRead)
{
  FILE *f = std::tmpfile();
  std::fputs("p.q\nr[0]\n", f);
  // Writing leaves the position at the end of the file, where the reader would find no input.
  std::rewind(f);
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { ParserIdList_parse_from_file(reader, f); }));
  std::fclose(f);
  EXPECT_EQ(ids(), (std::vector<node_ptr>{node(DOT, atom("p"), atom("q")),
                                          node(ARRAY, atom("r"), num(0))}));
}

using ParserIdListDeathTest = ParserIdListTest;

TEST_F(ParserIdListDeathTest, ErrorWithoutRegionEndsTheProgram)
{
  // The statement runs in a child process, so redirecting the error stream there does not touch
  // this one. The expected text is a regular expression, hence the escaped bracket.
  EXPECT_EXIT(
      {
        StreamMgr_set_error_stream(streams, stderr);
        ParserIdList_parse_from_string(reader, "a ]");
      },
      ::testing::ExitedWithCode(1), "In id list file line 1: at token \"\\]\": syntax error");
}

}  // namespace
}  // namespace qorvy_test
