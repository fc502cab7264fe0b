// Anonymisers: generated names, repeated passes, mapping back, map files
// written and read back, malformed and conflicting maps.
#include "../node_env.h"

#include <string>
#include <utility>
#include <vector>

#include "core/node/anonymizers/NodeAnonymizerAtom.h"
#include "core/node/anonymizers/NodeAnonymizerBase_private.h"
#include "core/node/anonymizers/NodeAnonymizerDot.h"
#include "core/utils/utils.h"

namespace qorvy_test {
namespace {

// Maps hand-built expressions through two kinds of anonymiser and passes their maps through
// temporary files as text. The dot and atomic helpers create the anonymisers and enter them in
// made, from which TearDown destroys them while the environment is still up. Expressions consist
// of shared nodes, so comparing pointers compares structure. The tests of map files use write_map
// and read_map for the text and pairs for the content.
class AnonymizerTest : public NodeEnv {
 protected:
  void TearDown() override
  {
    for (NodeAnonymizerBase_ptr a : made) NodeAnonymizerBase_destroy(a);
    NodeEnv::TearDown();
  }

  NodeAnonymizerBase_ptr dot(const char *prefix = nullptr, size_t size = 16)
  {
    made.push_back(NODE_ANONYMIZER_BASE(NodeAnonymizerDot_create(env, prefix, size)));
    return made.back();
  }
  NodeAnonymizerBase_ptr atomic(const char *prefix = nullptr, size_t size = 16)
  {
    made.push_back(NODE_ANONYMIZER_BASE(NodeAnonymizerAtom_create(env, prefix, size)));
    return made.back();
  }

  // main-context name a.b written as DOT(DOT(Nil, a), b)
  node_ptr name(const char *a, const char *b)
  {
    return node(DOT, node(DOT, nullptr, atom(a)), atom(b));
  }

  // Goes through the map in its own iteration order, so comparing two results also compares the
  // order of the pairs.
  std::vector<std::pair<node_ptr, node_ptr>> pairs(NodeAnonymizerBase_ptr a)
  {
    std::vector<std::pair<node_ptr, node_ptr>> res;
    BiMapIter it;
    BI_MAP_FOREACH(a->map, it) {
      res.emplace_back(BiMap_iter_get_domain_element(a->map, &it),
                       BiMap_iter_get_codomain_element(a->map, &it));
    }
    return res;
  }

  std::string write_map(NodeAnonymizerBase_ptr a, bool *result)
  {
    FILE *f = std::tmpfile();
    *result = NodeAnonymizerBase_print_map(a, f);
    // Printing leaves the position at the end, and C requires repositioning between writing and
    // reading the same stream.
    std::rewind(f);
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
  }

  // true means failure, as the reader answers
  bool read_map(NodeAnonymizerBase_ptr a, const std::string &text)
  {
    FILE *f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    const bool res = NodeAnonymizerBase_read_map_from_stream(a, f);
    std::fclose(f);
    return res;
  }

  std::vector<NodeAnonymizerBase_ptr> made;
};

TEST_F(AnonymizerTest, DotNamesGetFreshNamesAndASecondPassAddsNone)
{
  NodeAnonymizerBase_ptr a = dot();
  // The whole of m.ack is one identifier here and gets one name. In order, req takes x1, m.ack
  // takes x2 and the second req finds x1 again, which leaves two pairs.
  node_ptr expr = node(AND, atom("req"), node(OR, name("m", "ack"), atom("req")));
  node_ptr once = NodeAnonymizerBase_map_expr(a, expr);
  EXPECT_EQ(once, node(AND, atom("x1"), node(OR, atom("x2"), atom("x1"))))
      << text(once);
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(a), 2u);

  EXPECT_EQ(NodeAnonymizerBase_map_expr(a, expr), once);
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(a), 2u);
  EXPECT_EQ(NodeAnonymizerBase_map_back(a, once), expr);

  EXPECT_TRUE(NodeAnonymizerBase_is_id_original(a, atom("req")));
  EXPECT_TRUE(NodeAnonymizerBase_is_id_anonymous(a, atom("x2")));
  EXPECT_FALSE(NodeAnonymizerBase_is_id_anonymous(a, atom("req")));
  EXPECT_EQ(NodeAnonymizerBase_map_expr(a, nullptr), nullptr);
}

// Unlike the dot variant, this one names each component separately and keeps the DOT node: b
// becomes v1, a becomes v2.
TEST_F(AnonymizerTest, AtomVariantRebuildsDotsAroundAnonymisedComponents)
{
  NodeAnonymizerBase_ptr a = atomic("v");
  node_ptr res = NodeAnonymizerBase_map_expr(a, node(DOT, atom("a"), atom("b")));
  // the right child is anonymised first
  EXPECT_EQ(res, node(DOT, atom("v2"), atom("v1"))) << text(res);
  // leaves stay as they are
  EXPECT_EQ(NodeAnonymizerBase_map_expr(a, num(7)), num(7));
}

TEST_F(AnonymizerTest, TakenNamesAreSkippedAndPrefixesUsed)
{
  NodeAnonymizerBase_ptr a = dot();
  // Occupies x1 before anything is generated, so the first generated name has to move on to x2.
  NodeAnonymizerBase_force_map(a, atom("b"), atom("x1"));
  EXPECT_EQ(NodeAnonymizerBase_map_expr(a, atom("a")), atom("x2"));
  // One counter serves all prefixes: after x2 the name with prefix in is in3. The empty prefix
  // below falls back to the default x and gives x4.
  NodeAnonymizerBase_map(a, atom("c"), "in");
  EXPECT_EQ(NodeAnonymizerBase_map_expr(a, atom("c")), atom("in3"));
  NodeAnonymizerBase_map(a, atom("d"), "");
  EXPECT_EQ(NodeAnonymizerBase_map_expr(a, atom("d")), atom("x4"));
  // an unknown anonymous name maps back to nothing
  EXPECT_EQ(NodeAnonymizerBase_map_back(a, atom("zz")), nullptr);
}

TEST_F(AnonymizerTest, CachesSmallerThanTheExpressionStillGiveTheSameAnswer)
{
  // A size of 1 keeps the caches far smaller than the twenty levels built below, so the repeated
  // pass and the mapping back cannot depend on every subresult still being cached.
  NodeAnonymizerBase_ptr a = dot(nullptr, 1);
  node_ptr e = atom("a");
  // Even steps give OR and odd ones AND; the leaf is c when i is divisible by 3 and b otherwise.
  // The result starts as (a OR c) AND b, and only three distinct names occur.
  for (int i = 0; i < 20; ++i) e = node(i % 2 ? AND : OR, e, atom(i % 3 ? "b" : "c"));
  node_ptr first = NodeAnonymizerBase_map_expr(a, e);
  EXPECT_EQ(NodeAnonymizerBase_map_expr(a, e), first);
  EXPECT_EQ(NodeAnonymizerBase_map_back(a, first), e);
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(a), 3u);
}

TEST_F(AnonymizerTest, MapFileReadsBackToTheSamePairs)
{
  NodeAnonymizerBase_ptr a = dot();
  // quoted identifiers may hold the map file's own delimiters
  const node_ptr ids[] = {
      atom("a"),
      name("m", "x"),
      node(DOT, atom("p"), node(DOT, atom("q"), atom("r"))),
      atom("\"a:b.c,d\\e\""),
      name("\"x.y\"", "z"),
  };
  // Mapping in array order makes m.x the second name, hence the x2 in the line searched for below.
  for (node_ptr id : ids) NodeAnonymizerBase_map_expr(a, id);

  bool written = false;
  const std::string map = write_map(a, &written);
  EXPECT_TRUE(written);
  EXPECT_EQ(map.substr(0, map.find('\n') + 1), "ORIGINAL ID : ANONYMOUS ID\n");
  // Each dot opens a DOT node whose two children are separated by a comma, and a null child is
  // written as nothing. DOT(DOT(Nil, m), x) therefore becomes "..,m,x".
  EXPECT_NE(map.find("\n..,m,x:x2\n"), std::string::npos) << map;

  NodeAnonymizerBase_ptr b = dot();
  EXPECT_FALSE(read_map(b, map)) << map;
  EXPECT_EQ(pairs(b), pairs(a));

  // reading into the writer adds nothing and succeeds
  EXPECT_FALSE(read_map(a, map));
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(a), std::size(ids));
}

TEST_F(AnonymizerTest, EmptyMapWritesOnlyTheHeader)
{
  NodeAnonymizerBase_ptr a = dot();
  // Starts as true so that the false checked below can only come from the call. Printing an empty
  // map answers false although the header is written.
  bool written = true;
  EXPECT_EQ(write_map(a, &written), "ORIGINAL ID : ANONYMOUS ID\n");
  EXPECT_FALSE(written);
  NodeAnonymizerBase_ptr b = dot();
  // A text without even a header line counts as an empty map, not as a failure.
  EXPECT_FALSE(read_map(b, ""));
  EXPECT_TRUE(NodeAnonymizerBase_is_map_empty(b));
}

TEST_F(AnonymizerTest, MalformedAndConflictingMaps)
{
  struct Row {
    const char *what;
    const char *text;
    bool fails;
    size_t size_after;
  };
  // The first line is skipped whatever it says. The rows "empty line" and "one name twice" begin
  // with a good pair and still end with size 0: a text that is malformed or contradicts itself
  // adds nothing to the map.
  const Row rows[] = {
      {"well formed", "h\na:x1\nb:x2\n", false, 2},
      {"doubled colon", "h\na::x1\n", false, 1},
      {"carriage return", "h\na:x1\r\n", false, 1},
      {"no colon", "h\na x1\n", true, 0},
      {"third field", "h\na:x1:x2\n", true, 0},
      {"empty line", "h\na:x1\n\nb:x2\n", true, 0},
      {"dot without name", "h\n.:x1\n", true, 0},
      {"one name twice", "h\na:x1\na:x2\n", true, 0},
      {"header only", "whatever\n", false, 0},
  };
  for (const Row &r : rows) {
    NodeAnonymizerBase_ptr a = dot();
    EXPECT_EQ(read_map(a, r.text), r.fails) << r.what;
    EXPECT_EQ(NodeAnonymizerBase_get_map_size(a), r.size_after) << r.what;
  }
}

TEST_F(AnonymizerTest, MergeStopsAtTheFirstConflictKeepingEarlierPairs)
{
  NodeAnonymizerBase_ptr a = dot();
  NodeAnonymizerBase_force_map(a, atom("a"), atom("x1"));
  // The text is consistent in itself, so its pairs are merged one by one: b goes in, a:x9 clashes
  // with the existing a:x1, and c is not reached.
  EXPECT_TRUE(read_map(a, "h\nb:y\na:x9\nc:z\n"));
  EXPECT_TRUE(NodeAnonymizerBase_is_id_original(a, atom("b")));
  EXPECT_FALSE(NodeAnonymizerBase_is_id_original(a, atom("c")));
  // an anonymous name taken by another original conflicts too
  EXPECT_TRUE(read_map(a, "h\nd:x1\n"));
  EXPECT_FALSE(NodeAnonymizerBase_is_id_original(a, atom("d")));
}

TEST_F(AnonymizerTest, LongMapLinesAreReadWhole)
{
  NodeAnonymizerBase_ptr a = dot();
  // If the line were cut into pieces, the first piece would have no colon and the read would fail.
  const std::string long_name(3000, 'n');
  EXPECT_FALSE(read_map(a, "h\n" + long_name + ":x1\n"));
  EXPECT_TRUE(NodeAnonymizerBase_is_id_original(a, atom(long_name.c_str())));
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(a), 1u);
}

using AnonymizerDeathTest = AnonymizerTest;

TEST_F(AnonymizerDeathTest, UnsupportedNodeInMapIsAnInternalError)
{
  NodeAnonymizerBase_ptr a = dot();
  // force_map takes a COMMA node without complaint; the error comes only when the map is printed.
  NodeAnonymizerBase_force_map(a, node(COMMA, atom("a"), atom("b")), atom("x1"));
  // The statement runs in a child process, and the message is matched against its stderr. The
  // fixture captures the error stream, so the child first has to point it back to stderr.
  EXPECT_EXIT(
      {
        StreamMgr_set_error_stream(streams, stderr);
        FILE *f = std::tmpfile();
        NodeAnonymizerBase_print_map(a, f);
      },
      ::testing::ExitedWithCode(1), "not supported type = ");
}

TEST_F(AnonymizerDeathTest, BaseClassIdentifierTestIsAbstract)
{
  // The object is set up by the base initialiser alone, so mapping a node reaches the abstract
  // is_id. It lives only in the child process and is not entered in made.
  EXPECT_EXIT(
      {
        NodeAnonymizerBase_ptr base = ALLOC(NodeAnonymizerBase, 1);
        node_anonymizer_base_init(base, env, nullptr, 4);
        NodeAnonymizerBase_map_expr(base, atom("a"));
      },
      ::testing::ExitedWithCode(4), "is an abstract class and method is_id");
}

}  // namespace
}  // namespace qorvy_test
