// The environment: fixed slots chosen by a key's second character, plain
// keys interned by text, flags and the tables it owns.
#include "core/utils/TamrixEnv.h"

#include "core/utils/assoc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exercises the environment as a store of untyped pointers and flags, using the addresses of two
// ints as values. A key that starts with + selects a fixed slot by its second character, other
// keys are compared by their full text, and flags are held apart from values. The environment does
// not own the pointers given to it, but it does own the tables it creates itself. Each test gets a
// fresh environment.
class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override { env = TamrixEnv_create(); }
  void TearDown() override { TamrixEnv_destroy(env); }
  TamrixEnv_ptr env = nullptr;
  int a = 1, b = 2;
};

TEST_F(EnvTest, FreshEnvironmentHoldsNothing)
{
  // Fixed-slot and plain keys act alike while nothing is stored: has is false, and get and remove
  // return null without failing.
  for (const char *key : {"+!_logger", "+?_master_logic_recognizer",
                          "preprocessors_list", ""}) {
    EXPECT_FALSE(TamrixEnv_has_value(env, key)) << key;
    EXPECT_EQ(TamrixEnv_get_value(env, key), nullptr) << key;
    EXPECT_EQ(TamrixEnv_remove_value(env, key), nullptr) << key;
  }
  // A flag that was never set reads as false, and removing it also returns false.
  EXPECT_FALSE(TamrixEnv_get_flag(env, "f"));
  EXPECT_FALSE(TamrixEnv_has_flag(env, "f"));
  EXPECT_FALSE(TamrixEnv_remove_flag(env, "f"));
}

// Only the first two characters of a fixed-slot key count.
TEST_F(EnvTest, FixedSlotKeysShareTheSlotOfTheirSecondCharacter)
{
  struct Row {
    const char *stored;
    const char *read;
  };
  // The last row has a second byte of 0xff, which is negative where char is signed, so the slot
  // must be chosen from its unsigned value. The underscore after it also ends the hex escape.
  const Row rows[] = {
      {"+!_logger", "+!"},
      {"+!", "+!_anything_else"},
      {"+,_opts_handler", "+,"},
      {"+\"_stream_mgr", "+\"x"},
      {"+\xff", "+\xff_high_byte"},
  };
  for (const Row &row : rows) {
    TamrixEnv_set_value(env, row.stored, &a);
    EXPECT_TRUE(TamrixEnv_has_value(env, row.read)) << row.read;
    EXPECT_EQ(TamrixEnv_get_value(env, row.read), &a) << row.read;
    // Removing through one spelling empties the slot for the other as well.
    EXPECT_EQ(TamrixEnv_remove_value(env, row.read), &a) << row.read;
    EXPECT_FALSE(TamrixEnv_has_value(env, row.stored)) << row.stored;
  }
}

TEST_F(EnvTest, DistinctFixedSlotsAndPlainKeysDoNotInterfere)
{
  TamrixEnv_set_value(env, "+!_logger", &a);
  TamrixEnv_set_value(env, "+\"_stream_mgr", &b);
  TamrixEnv_set_value(env, "!_logger", &b);  // a plain key
  EXPECT_EQ(TamrixEnv_get_value(env, "+!_logger"), &a);
  EXPECT_EQ(TamrixEnv_get_value(env, "+\"_stream_mgr"), &b);
  EXPECT_EQ(TamrixEnv_get_value(env, "!_logger"), &b);
  // The slot next to the one for the double quote stays empty, as # directly follows it in ASCII.
  EXPECT_FALSE(TamrixEnv_has_value(env, "+#_ustring_manager"));
}

TEST_F(EnvTest, PlainKeysAreComparedByText)
{
  std::string key = "preprocessors_list";
  TamrixEnv_set_value(env, key.c_str(), &a);
  const std::string same_text(key);  // another buffer, same text
  EXPECT_EQ(TamrixEnv_get_value(env, same_text.c_str()), &a);
  // A prefix of a stored key, or the key with one more character, is a different key.
  EXPECT_FALSE(TamrixEnv_has_value(env, "preprocessors_lis"));
  EXPECT_EQ(TamrixEnv_get_value(env, "preprocessors_list_"), nullptr);
}

TEST_F(EnvTest, SetOrReplaceReturnsTheReplacedValue)
{
  for (const char *key : {"+%_node_manager", "plain"}) {
    // Null tells the caller that nothing was stored before.
    EXPECT_EQ(TamrixEnv_set_or_replace_value(env, key, &a), nullptr) << key;
    EXPECT_EQ(TamrixEnv_set_or_replace_value(env, key, &b), &a) << key;
    EXPECT_EQ(TamrixEnv_get_value(env, key), &b) << key;
    // Storing over an existing value replaces it, so a single remove clears the key and the next
    // one finds nothing.
    TamrixEnv_set_value(env, key, &a);
    EXPECT_EQ(TamrixEnv_remove_value(env, key), &a) << key;
    EXPECT_EQ(TamrixEnv_remove_value(env, key), nullptr) << key;
    EXPECT_FALSE(TamrixEnv_has_value(env, key)) << key;
  }
}

// Enough plain keys to make the value table grow and to leave deletion
// marks behind; every survivor must still be found.
TEST_F(EnvTest, ManyPlainKeysSurviveGrowthAndRemoval)
{
  static int values[200];
  for (int i = 0; i < 200; ++i) {
    // The key is a temporary string that dies at the end of this statement, so the later lookups
    // work only if the environment keeps its own copy of the text.
    TamrixEnv_set_value(env, ("key" + std::to_string(i)).c_str(), &values[i]);
  }
  for (int i = 0; i < 200; i += 2) {
    EXPECT_EQ(TamrixEnv_remove_value(env, ("key" + std::to_string(i)).c_str()),
              &values[i]);
  }
  for (int i = 0; i < 200; ++i) {
    const std::string key = "key" + std::to_string(i);
    // Keys with even numbers were removed and must read as null, while those with odd numbers must
    // still give their own address.
    EXPECT_EQ(TamrixEnv_get_value(env, key.c_str()),
              i % 2 ? &values[i] : nullptr)
        << key;
  }
}

TEST_F(EnvTest, FlagsDistinguishFalseFromAbsent)
{
  struct Row {
    bool value;
    bool get;
    bool removed;
  };
  for (const Row row : {Row{true, true, true}, Row{false, false, false}}) {
    TamrixEnv_set_flag(env, "flag", row.value);
    EXPECT_TRUE(TamrixEnv_has_flag(env, "flag"));
    EXPECT_EQ(TamrixEnv_get_flag(env, "flag"), row.get);
    // Remove returns the value the flag had, not whether it existed, so a flag stored as false
    // returns false although it was present.
    EXPECT_EQ(TamrixEnv_remove_flag(env, "flag"), row.removed);
    EXPECT_FALSE(TamrixEnv_has_flag(env, "flag"));
    EXPECT_FALSE(TamrixEnv_get_flag(env, "flag"));
  }
}

TEST_F(EnvTest, FlagsAndValuesAreSeparateNamespaces)
{
  TamrixEnv_set_flag(env, "shared", true);
  EXPECT_FALSE(TamrixEnv_has_value(env, "shared"));
  TamrixEnv_set_value(env, "other", &a);
  EXPECT_FALSE(TamrixEnv_has_flag(env, "other"));
  TamrixEnv_set_flag(env, "shared", false);
  EXPECT_FALSE(TamrixEnv_get_flag(env, "shared"));
}

TEST_F(EnvTest, HandledHashIsCreatedOnceAndOwned)
{
  // The first call creates the table and stores it under the key, which is why a plain get finds
  // it too.
  hash_ptr h = TamrixEnv_get_handled_hash_ptr(env, "my_table");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TamrixEnv_get_value(env, "my_table"), h);
  EXPECT_EQ(TamrixEnv_get_handled_hash_ptr(env, "my_table"), h);
  insert_assoc(h, &a, &b);
  EXPECT_EQ(find_assoc(h, &a), &b);
  // The function serves fixed slots as well, and another key gives another table.
  hash_ptr g = TamrixEnv_get_handled_hash_ptr(env, "+@_fixed_table");
  EXPECT_NE(g, h);
  // Both are released by TamrixEnv_destroy (checked by the leak sanitizer).
}

TEST_F(EnvTest, HandledHashReturnsAnExistingValue)
{
  hash_ptr mine = new_assoc();
  TamrixEnv_set_value(env, "mine", mine);
  EXPECT_EQ(TamrixEnv_get_handled_hash_ptr(env, "mine"), mine);
  // Taken out before the table is freed, so that the environment is not left with a dangling
  // pointer.
  TamrixEnv_remove_value(env, "mine");
  free_assoc(mine);  // not owned by the environment
}

using EnvDeathTest = EnvTest;

TEST_F(EnvDeathTest, FixedSlotKeyWithoutSecondCharacterIsRejected)
{
  // The second character here is the terminating zero. In the second key it is a space, code 32,
  // one below the ! used by the logger's slot. Both end the process with code 4.
  EXPECT_EXIT(TamrixEnv_get_value(env, "+"), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_EXIT(TamrixEnv_set_value(env, "+ x", &a),
              ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
