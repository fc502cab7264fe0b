// The base encoding: the order of committed layers by their insertion
// policies, duplicates, the name cache and the layers' encoding counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/enc/BaseEnc.h"
#include "core/enc/BaseEnc_private.h"
#include "core/utils/NodeList.h"
#include "core/utils/array.h"
#include "enc_env.h"

namespace qorvy_test {
namespace {

// Drives a bare BaseEnc over the symbol table st through commits and removals of layers. Tests
// make layers with layer(), commit them by name and read the resulting order back through names().
// The encoding works on st, so it is set up after the environment and destroyed before it.
class BaseEncTest : public EncEnv {
 protected:
  void SetUp() override
  {
    EncEnv::SetUp();
    enc = static_cast<BaseEnc_ptr>(MMalloc(sizeof(BaseEnc)));
    base_enc_init(enc, st);
  }

  void TearDown() override
  {
    // A test that destroys the encoding itself must set enc to null, or it would be destroyed
    // twice here.
    if (enc != nullptr) BaseEnc_destroy(enc);
    EncEnv::TearDown();
  }

  std::vector<std::string> names()
  {
    std::vector<std::string> r;
    // The array is the encoding's own cache, so it is not freed here; the names are copied into
    // strings that outlast later changes.
    array_t *a = BaseEnc_get_committed_layer_names(enc);
    for (int i = 0; i < array_size(a); ++i) r.push_back(array_fetch(const char *, a, i));
    return r;
  }

  array_t *name_array(std::initializer_list<const char *> items)
  {
    array_t *a = array_do_alloc(sizeof(const char *), 0);
    for (const char *s : items) array_insert_last(const char *, a, s);
    return a;
  }

  BaseEnc_ptr enc = nullptr;
};

TEST_F(BaseEncTest, LayersAreKeptInTheOrderOfTheirPolicies)
{
  layer("b1");
  layer("top", SYMB_LAYER_POS_TOP);
  layer("b2");
  layer("first", SYMB_LAYER_POS_FORCE_TOP);
  layer("top2", SYMB_LAYER_POS_TOP);
  // The list grows as b1; top b1; top b1 b2; first top b1 b2. Then top2 goes before top but stays
  // behind first, as a force-top layer keeps the head.
  for (const char *name : {"b1", "top", "b2", "first", "top2"}) BaseEnc_commit_layer(enc, name);
  // A top layer goes before the earlier top layers, a bottom one after the
  // earlier bottom layers.
  EXPECT_EQ(names(), (std::vector<std::string>{"first", "top2", "top", "b1", "b2"}));
}

TEST_F(BaseEncTest, AForceTopLayerHeadsTheListWhateverTheCommitOrder)
{
  layer("a");
  layer("b");
  layer("head", SYMB_LAYER_POS_FORCE_TOP);
  BaseEnc_commit_layer(enc, "a");
  BaseEnc_commit_layer(enc, "head");
  BaseEnc_commit_layer(enc, "b");
  EXPECT_EQ(names().front(), "head");
}

TEST_F(BaseEncTest, CommitsAreCountedOnTheLayerAndNotDeduplicated)
{
  SymbLayer_ptr m = layer("m");
  layer("n");
  BaseEnc_commit_layer(enc, "m");
  BaseEnc_commit_layer(enc, "m");
  EXPECT_EQ(names(), (std::vector<std::string>{"m", "m"}));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(m), 2);
  array_t *both = name_array({"m", "n"});
  // Unlike the single commit above, the list form skips layers already present and returns how
  // many it added, here just n.
  EXPECT_EQ(BaseEnc_commit_layers(enc, both), 1) << "m is already committed";
  EXPECT_EQ(names(), (std::vector<std::string>{"m", "m", "n"}));
  // One occurrence is removed per name, so n and one of the two m go, and one m stays.
  EXPECT_EQ(BaseEnc_remove_layers(enc, both), 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"m"}));
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(m), 1);
  array_free(both);
  // Destroyed early, while the symbol table still holds m, so that the layer's count can be read
  // afterwards.
  BaseEnc_destroy(enc);
  enc = nullptr;
  EXPECT_EQ(SymbLayer_get_committed_encodings_num(m), 0) << "destruction leaves every layer";
}

TEST_F(BaseEncTest, TheNameCacheLastsUntilTheNextChange)
{
  layer("m");
  layer("n");
  BaseEnc_commit_layer(enc, "m");
  array_t *first = BaseEnc_get_committed_layer_names(enc);
  // Comparing pointers shows that the second call returns the same array and does not build a new
  // one.
  EXPECT_EQ(BaseEnc_get_committed_layer_names(enc), first);
  // Removing a layer that is not committed changes only the cache.
  BaseEnc_remove_layer(enc, "n");
  BaseEnc_remove_layer(enc, "nosuch");
  EXPECT_EQ(names(), (std::vector<std::string>{"m"}));
  EXPECT_TRUE(BaseEnc_layer_occurs(enc, "m"));
  EXPECT_FALSE(BaseEnc_layer_occurs(enc, "n"));
  EXPECT_FALSE(BaseEnc_layer_occurs(enc, "nosuch"));
  BaseEnc_commit_layer(enc, "n");
  EXPECT_EQ(names(), (std::vector<std::string>{"m", "n"}));
  EXPECT_EQ(NodeList_get_length(BaseEnc_get_committed_layers(enc)), 2u);
}

TEST_F(BaseEncTest, AnUnknownLayerCannotBeCommitted)
{
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  // ErrorMgr_protect returns false when the call raises an error; the list must then be unchanged.
  EXPECT_FALSE(ErrorMgr_protect(errors, [&] { BaseEnc_commit_layer(enc, "nosuch"); }));
  EXPECT_NE(err().find("no layer named 'nosuch'"), std::string::npos);
  EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace qorvy_test
