// The reserved words and the identifier test against the scanner itself:
// every reserved word fails to read as a plain identifier, near misses read
// as one, and texts are judged as the model language reads them back.
#include "parser_env.h"

#include "core/parser/keywords.h"

namespace qorvy_test {
namespace {

class KeywordTest : public ParserEnv {
 protected:
  // Whether the scanner and grammar read the text as one plain identifier.
  bool reads_as_atom(const char *text)
  {
    node_ptr tree = nullptr;
    if (Parser_ReadIdentifierExprFromString(env, text, &tree) != 0 || tree == nullptr) return false;
    node_ptr id = car(tree);
    return id != nullptr && node_get_type(id) == ATOM;
  }
};

TEST_F(KeywordTest, ReservedWordsAreTheScannersKeywords)
{
  const char *const words[] = {"next", "TRUE", "FALSE", "init", "case", "esac", "MODULE", "VAR", "IVAR", "X", "G",
                               "U", "AG", "mod", "xor", "word1", "boolean", "self", "in", "union", "DELAY_EVENT"};
  for (const char *w : words) {
    EXPECT_TRUE(Parser_is_keyword(w)) << w;
    EXPECT_FALSE(reads_as_atom(w)) << w;
  }
  const char *const plain[] = {"nextx", "True", "word2", "xnorr", "Gx", "u", "esac_", "MODULE1", "a"};
  for (const char *w : plain) {
    EXPECT_FALSE(Parser_is_keyword(w)) << w;
    EXPECT_TRUE(reads_as_atom(w)) << w;
  }
}

TEST_F(KeywordTest, IdentifierTexts)
{
  const struct {
    const char *text;
    bool ok;
  } rows[] = {
      {"a", true},        {"x_1$#-y", true}, {"rx.r_err", true}, {"a.b[3]", true}, {"a[-2]", true},
      {"c.0", true},      {"m.c.1.x", true}, {"next", false},    {"TRUE", false},  {"a b c", false},
      {"", false},        {"a.", false},     {".a", false},      {"a[3", false},   {"a[x]", false},
      {"3a", false},      {"a.next", false}, {"$x", false},      {"x<3>", false},  {"a..b", false},
  };
  for (const auto &r : rows) EXPECT_EQ(Parser_is_identifier_text(r.text), r.ok) << '"' << r.text << '"';
  EXPECT_FALSE(Parser_is_identifier_text(nullptr));
  // What the test accepts, the reader reads without an error.
  for (const auto &r : rows) {
    if (!r.ok) continue;
    node_ptr tree = nullptr;
    EXPECT_EQ(Parser_ReadIdentifierExprFromString(env, r.text, &tree), 0) << r.text << err();
  }
}

}  // namespace
}  // namespace qorvy_test
