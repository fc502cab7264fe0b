// The option registry on its own: kinds, checks, vetoing triggers, reads of
// missing values, listing, walking and copying.
#include "core/opt/OptsHandler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Each test works on a registry without any environment, so only the registry's own rules count.
// The watchers live in the test bodies and are gone before TearDown runs, so destroying the
// registry must not call a trigger.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { opts = OptsHandler_create(); }
  void TearDown() override { OptsHandler_destroy(opts); }
  OptsHandler_ptr opts = nullptr;
};

std::string listing(OptsHandler_ptr opts, bool print_private)
{
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  OptsHandler_print_all_options(opts, f, print_private);
  // Closing the stream makes the buffer and its length final, so the text is taken after this and
  // the buffer is then freed.
  std::fclose(f);
  std::string res(buf, len);
  std::free(buf);
  return res;
}

// A trigger that records its calls in a shared log and answers as told.
struct Watcher {
  // Starts each log entry and so tells which watcher was called. Several watchers write to one
  // log, which makes the order between them visible.
  std::string tag;
  bool answer;
  std::vector<std::string> *log;
};

bool watcher_trigger(OptsHandler_ptr, const char *name, const char *value,
                     OptionTriggerAction action, void *arg)
{
  auto *w = static_cast<Watcher *>(arg);
  // An entry reads tag:name:value:action, for example "w:n:42:1". The action is logged as a
  // number: 0 for a set, 1 for a reset and 2 for a read. A null value is replaced by "(null)"
  // because a null pointer can't be appended to a string.
  w->log->push_back(w->tag + ":" + name + ":" + (value ? value : "(null)") +
                    ":" + std::to_string(action));
  return w->answer;
}

// A second function beside the watcher, needed where triggers are removed by function pointer.
bool other_trigger(OptsHandler_ptr, const char *, const char *,
                   OptionTriggerAction, void *)
{
  return true;
}

TEST_F(RegistryTest, IntegerTextsAreReadAsTheSystemLibraryReadsThem)
{
  struct Row {
    const char *text;
    bool accepted;
    int read;
  };
  // Leading blanks and a sign are accepted but trailing characters are not. The empty text reads
  // as 0, while a lone blank is refused. The limits are those of 32 bits, so 2147483647 passes and
  // 2147483648 does not.
  const Row rows[] = {
      {"12", true, 12},          {" 12", true, 12},
      {"+3", true, 3},           {"-7", true, -7},
      {"", true, 0},             {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"12abc", false, 0},       {"0x10", false, 0},
      {"12 ", false, 0},         {"abc", false, 0},
      {" ", false, 0},           {"1.5", false, 0},
      // Outside 32 bits it would read back as another number.
      {"2147483648", false, 0},  {"99999999999999999999", false, 0},
  };
  ASSERT_TRUE(OptsHandler_register_int_option(opts, "n", 5, true));
  for (const Row &row : rows) {
    // The value goes back to 5 before each row, so a refused text must still read as 5 and not as
    // the number of an earlier row.
    ASSERT_TRUE(OptsHandler_set_int_option_value(opts, "n", 5));
    EXPECT_EQ(OptsHandler_set_option_value(opts, "n", row.text), row.accepted)
        << '"' << row.text << '"';
    EXPECT_EQ(OptsHandler_get_int_option_value(opts, "n"),
              row.accepted ? row.read : 5)
        << '"' << row.text << '"';
  }
}

TEST_F(RegistryTest, IntegerReaderAnswersInvalidForTrailingCharacters)
{
  // A default is never checked, so such a text can be stored.
  ASSERT_TRUE(OptsHandler_register_option(opts, "raw", "12abc",
                                          opts_check_string, opts_getinteger,
                                          true, KIND_INTEGER, nullptr));
  // The reader stops after 12 and finds "abc" left over. It answers the same value as for an
  // unknown name, so a caller can't tell the two cases apart by this value.
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "raw"),
            OPTION_VALUE_INVALID);
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "absent"),
            OPTION_VALUE_INVALID);
}

TEST_F(RegistryTest, RegisteringTwiceKeepsTheFirstRegistration)
{
  std::vector<std::string> log;
  Watcher w{"w", true, &log};
  ASSERT_TRUE(OptsHandler_register_int_option(opts, "x", 3, false));
  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "x", watcher_trigger, &w));
  // A second registration is refused whatever its kind. The checks below show that kind,
  // visibility and value all stay those of the first.
  EXPECT_FALSE(OptsHandler_register_generic_option(opts, "x", "text", true));
  EXPECT_FALSE(OptsHandler_register_bool_option(opts, "x", true, true));
  EXPECT_FALSE(OptsHandler_register_user_option(opts, "x", "v"));
  EXPECT_TRUE(OptsHandler_is_int_option(opts, "x"));
  EXPECT_FALSE(OptsHandler_is_option_public(opts, "x"));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "x"), 3);
  // "text" would suit a generic option, so this refusal shows that the integer check is still in
  // force.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "x", "text"));
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "x", "4"));
  // The trigger has survived too. Reads are logged as well as writes, so the test asks only for
  // some entry and not for an exact list.
  EXPECT_FALSE(log.empty());
}

TEST_F(RegistryTest, KindQueriesAnswerPerKind)
{
  const Opts_EnumRec pairs[] = {{"a", 0}, {"b", 1}};
  OptsHandler_register_generic_option(opts, "g", "t", true);
  OptsHandler_register_user_option(opts, "u", "t");
  OptsHandler_register_int_option(opts, "i", 0, true);
  OptsHandler_register_enum_option(opts, "e", "a", pairs, 2, true);
  OptsHandler_register_bool_option(opts, "b", false, false);
  struct Row {
    const char *name;
    bool generic, user, integer, enumeration, boolean, pub;
  };
  // Each known option answers true for one kind only, and user options are not generic although
  // both hold texts. A user option takes no visibility argument and counts as public. For an
  // unknown name all the answers are false.
  const Row rows[] = {
      {"g", true, false, false, false, false, true},
      {"u", false, true, false, false, false, true},
      {"i", false, false, true, false, false, true},
      {"e", false, false, false, true, false, true},
      {"b", false, false, false, false, true, false},
      {"unknown", false, false, false, false, false, false},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(OptsHandler_is_generic_option(opts, r.name), r.generic) << r.name;
    EXPECT_EQ(OptsHandler_is_user_option(opts, r.name), r.user) << r.name;
    EXPECT_EQ(OptsHandler_is_int_option(opts, r.name), r.integer) << r.name;
    EXPECT_EQ(OptsHandler_is_enum_option(opts, r.name), r.enumeration) << r.name;
    EXPECT_EQ(OptsHandler_is_bool_option(opts, r.name), r.boolean) << r.name;
    EXPECT_EQ(OptsHandler_is_option_public(opts, r.name), r.pub) << r.name;
  }
  EXPECT_TRUE(OptsHandler_is_option_not_registered(opts, "unknown"));
  EXPECT_FALSE(OptsHandler_is_option_not_registered(opts, "g"));
}

TEST_F(RegistryTest, BooleanOptionsTakeOnlyOneAndZero)
{
  ASSERT_TRUE(OptsHandler_register_bool_option(opts, "b", true, true));
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "b"));
  // The text must be exactly "1" or "0". Even " 1" is refused, although the integer check accepts
  // a leading blank.
  for (const char *bad : {"true", "yes", "2", "", " 1"}) {
    EXPECT_FALSE(OptsHandler_set_option_value(opts, "b", bad)) << bad;
  }
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "b", "0"));
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, "b"));
  // Writing "0" changed the current value only; the default is kept apart from it for a later
  // reset.
  EXPECT_TRUE(OptsHandler_get_bool_option_default_value(opts, "b"));
  EXPECT_TRUE(OptsHandler_set_bool_option_value(opts, "b", true));
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "b"));
  // The typed setter stores the same text as a write by name, so true appears as "1" here.
  char *text = OptsHandler_get_string_representation_option_value(opts, "b");
  EXPECT_STREQ(text, "1");
  std::free(text);
}

TEST_F(RegistryTest, EnumerationsReadCodesAndListInReverse)
{
  const Opts_EnumRec pairs[] = {{"a", 0}, {"b", 1}, {"c", 2}};
  ASSERT_TRUE(OptsHandler_register_enum_option(opts, "e", "b", pairs, 3, true));
  // Options are written by name and read as codes: "b" gives 1 and "c" gives 2. Names are compared
  // with regard to case, so "C" is refused and code 2 stays.
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, "e"), 1);
  EXPECT_TRUE(OptsHandler_set_enum_option_value(opts, "e", "c"));
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, "e"), 2);
  EXPECT_EQ(OptsHandler_get_enum_option_default_value(opts, "e"), 1);
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "e", "C"));
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "e", "d"));
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, "e"), 2);

  char **values = nullptr;
  int count = 0;
  OptsHandler_get_enum_option_values(opts, "e", &values, &count);
  std::vector<std::string> got;
  for (int i = 0; i < count; ++i) {
    got.emplace_back(values[i]);
    // The caller owns both the texts and the array that holds them. Each text is freed after it
    // has been copied, and the array last.
    std::free(values[i]);
  }
  std::free(values);
  EXPECT_EQ(got, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(RegistryTest, LastAttachedTriggerRunsFirstAndAnyRefusalVetoes)
{
  std::vector<std::string> log;
  Watcher first{"first", true, &log};
  Watcher second{"second", false, &log};
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "o", "old", true));
  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "o", watcher_trigger, &first));
  ASSERT_TRUE(OptsHandler_add_option_trigger(opts, "o", watcher_trigger, &second));

  // The second watcher refuses, yet the first is still called. All triggers run and the answers
  // are combined afterwards, so a trigger may see a value that is never stored.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "o", "new"));
  EXPECT_EQ(log, (std::vector<std::string>{"second:o:new:0", "first:o:new:0"}));
  log.clear();
  // Reading runs the triggers as well, with action 2, but a refusal has no effect on a read.
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "o"), "old");
  EXPECT_EQ(log, (std::vector<std::string>{"second:o:old:2", "first:o:old:2"}));

  log.clear();
  EXPECT_FALSE(OptsHandler_set_bool_option_value(opts, "o", true));
  EXPECT_FALSE(OptsHandler_reset_option_value(opts, "o"));
  // Two refused changes with two triggers each make four entries; neither the typed setter nor the
  // reset goes past the triggers.
  EXPECT_EQ(log.size(), 4u);
  // The registry passes on the pointer to the watcher, so the new answer counts from the next call
  // without attaching the trigger again.
  second.answer = true;
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "o", "new"));
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "o"), "new");
}

TEST_F(RegistryTest, ACheckRefusalSkipsTheTriggers)
{
  std::vector<std::string> log;
  Watcher w{"w", true, &log};
  OptsHandler_register_int_option(opts, "n", 1, true);
  OptsHandler_add_option_trigger(opts, "n", watcher_trigger, &w);
  // The integer check comes before the triggers, so they never see a text that it refuses.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "n", "x"));
  EXPECT_TRUE(log.empty());
}

TEST_F(RegistryTest, ResetRestoresTheDefaultAndShowsTriggersTheOldValue)
{
  std::vector<std::string> log;
  Watcher w{"w", true, &log};
  // The default is not an integer, yet a reset restores it unchecked.
  OptsHandler_register_option(opts, "n", "default", opts_isinteger,
                              opts_getinteger, true, KIND_INTEGER, nullptr);
  // This write comes before the trigger is attached, so the log holds the reset alone. The trigger
  // is shown "42", the value being replaced, with action 1.
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "n", "42"));
  OptsHandler_add_option_trigger(opts, "n", watcher_trigger, &w);
  EXPECT_TRUE(OptsHandler_reset_option_value(opts, "n"));
  EXPECT_EQ(log, (std::vector<std::string>{"w:n:42:1"}));
  // The text form is used because the restored default is not a number and can't be read as an
  // integer.
  char *text = OptsHandler_get_string_representation_option_value(opts, "n");
  EXPECT_STREQ(text, "default");
  std::free(text);
}

TEST_F(RegistryTest, NullValuesAndUnknownNames)
{
  OptsHandler_register_generic_option(opts, "unset", nullptr, true);
  // A null value comes back as a null pointer, but as true when read as a boolean. The text form
  // turns it into "NULL", which the caller frees like any other.
  EXPECT_EQ(OptsHandler_get_string_option_value(opts, "unset"), nullptr);
  EXPECT_EQ(OptsHandler_get_string_option_default_value(opts, "unset"), nullptr);
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "unset"));
  char *text = OptsHandler_get_string_representation_option_value(opts, "unset");
  EXPECT_STREQ(text, "NULL");
  std::free(text);

  // The invalid code is widened to pointer size before the cast, so that it compares equal to the
  // untyped answer. Read as a boolean, an unknown name gives true, so existence has to be asked
  // separately.
  EXPECT_EQ(OptsHandler_get_option_value(opts, "nope"),
            reinterpret_cast<void *>(static_cast<intptr_t>(OPTION_VALUE_INVALID)));
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "nope"));
  // Null here means that the option is not registered; a registered one without a value gives the
  // text "NULL".
  EXPECT_EQ(OptsHandler_get_string_representation_option_value(opts, "nope"),
            nullptr);
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "nope", "1"));
  EXPECT_FALSE(OptsHandler_set_bool_option_value(opts, "nope", true));
  EXPECT_FALSE(OptsHandler_reset_option_value(opts, "nope"));
  EXPECT_FALSE(OptsHandler_unregister_option(opts, "nope"));
  EXPECT_FALSE(OptsHandler_add_option_trigger(opts, "nope", other_trigger, nullptr));

  // A value may go back to null and from there to a text.
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "unset", "v"));
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "unset", nullptr));
  EXPECT_EQ(OptsHandler_get_string_option_value(opts, "unset"), nullptr);
}

TEST_F(RegistryTest, SettingTheStoredTextItselfKeepsIt)
{
  OptsHandler_register_generic_option(opts, "g", "v", true);
  // This pointer may lead to the registry's own copy of the text. The setter must take the new
  // value before it gives up the old one, or it would read memory already freed.
  const char *stored = OptsHandler_get_string_option_value(opts, "g");
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "g", stored));
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "g"), "v");
}

TEST_F(RegistryTest, RemovingTriggers)
{
  std::vector<std::string> log;
  Watcher older{"older", true, &log};
  Watcher newer{"newer", true, &log};
  OptsHandler_register_generic_option(opts, "o", "v", true);
  // With no trigger attached, there is nothing to remove and the answer is false.
  EXPECT_FALSE(OptsHandler_remove_option_trigger(opts, "o", watcher_trigger));
  OptsHandler_add_option_trigger(opts, "o", watcher_trigger, &older);
  OptsHandler_add_option_trigger(opts, "o", other_trigger, nullptr);
  OptsHandler_add_option_trigger(opts, "o", watcher_trigger, &newer);
  // The front record goes first, whatever its argument.
  EXPECT_TRUE(OptsHandler_remove_option_trigger(opts, "o", watcher_trigger));
  // The newer watcher is gone and the other trigger logs nothing, so this write leaves a single
  // entry, from the older one.
  OptsHandler_set_option_value(opts, "o", "w");
  EXPECT_EQ(log, (std::vector<std::string>{"older:o:w:0"}));
  // The older watcher now lies behind the other trigger, so the search has to go past a record
  // that does not match.
  EXPECT_TRUE(OptsHandler_remove_option_trigger(opts, "o", watcher_trigger));
  EXPECT_FALSE(OptsHandler_remove_option_trigger(opts, "o", watcher_trigger));
  EXPECT_TRUE(OptsHandler_remove_option_trigger(opts, "o", other_trigger));
}

TEST_F(RegistryTest, ListingAlignsValuesAfterTheLongestName)
{
  OptsHandler_register_generic_option(opts, "abc", "x", true);
  OptsHandler_register_generic_option(opts, "Abcde", "y", true);
  OptsHandler_register_generic_option(opts, "b", nullptr, true);
  // This option is private and left out of the first listing, yet it sets the width: values start
  // three blanks after the longest name, so at column 6 + 3 = 9. A null value is printed without
  // quotes, and the order ignores case.
  OptsHandler_register_generic_option(opts, "hidden", "z", false);
  // "hidden" still counts for the longest name (6).
  EXPECT_EQ(listing(opts, false),
            "abc      \"x\"\n"
            "Abcde    \"y\"\n"
            "b        NULL\n");
  EXPECT_EQ(listing(opts, true),
            "abc      \"x\"\n"
            "Abcde    \"y\"\n"
            "b        NULL\n"
            "hidden   \"z\"\n");
}

// With a longest name of five the values start at column 5 + 3 = 8, so "abc" needs five blanks and
// "abcde" three.
TEST_F(RegistryTest, ListingFormatWithLongestNameOfFive)
{
  OptsHandler_register_generic_option(opts, "abc", "x", true);
  OptsHandler_register_generic_option(opts, "abcde", "y", true);
  EXPECT_EQ(listing(opts, false),
            "abc     \"x\"\n"  // five blanks
            "abcde   \"y\"\n");  // three blanks
}

TEST_F(RegistryTest, LongestNameNeverShrinks)
{
  OptsHandler_register_generic_option(opts, "a_long_name", "1", true);
  OptsHandler_register_generic_option(opts, "ab", "2", true);
  // The name removed here had 11 characters, and that width stays in use. "ab" is therefore padded
  // to 11 + 3 = 14 columns although no longer name is left.
  OptsHandler_unregister_option(opts, "a_long_name");
  EXPECT_EQ(listing(opts, false), "ab            \"2\"\n");
}

TEST_F(RegistryTest, WalkVisitsEveryOptionOnceAndSurvivesRemoval)
{
  for (const char *n : {"a", "b", "c", "d"}) {
    OptsHandler_register_generic_option(opts, n, n, true);
  }
  // A multiset keeps duplicates, so an option visited twice would show up as well as one that is
  // skipped.
  std::multiset<std::string> seen;
  char *name = nullptr;
  char *value = nullptr;
  Opts_Gen_init(opts);
  while (Opts_Gen_next(opts, &name, &value) != 0) {
    seen.insert(std::string(name) + "=" + value);
    if (seen.size() == 1) {
      // Removing an option already visited must not skip another.
      const std::string first(name);
      // Removal takes the text copied above, because the name from the walk may belong to the
      // record that is about to go away.
      OptsHandler_unregister_option(opts, first.c_str());
    }
  }
  Opts_Gen_deinit(opts);
  EXPECT_EQ(seen, (std::multiset<std::string>{"a=a", "b=b", "c=c", "d=d"}));
  // After the walk has been closed, asking for the next option answers 0 and does not start again.
  EXPECT_EQ(Opts_Gen_next(opts, &name, &value), 0);
}

// Refuses sets and resets but lets reads pass, so the option stays readable while its value can't
// be changed.
bool refuse_all(OptsHandler_ptr, const char *, const char *,
                OptionTriggerAction action, void *)
{
  return action == TRIGGER_READ;
}

TEST_F(RegistryTest, CopyRegistersMissingOptionsAndSetsDifferingValues)
{
  const Opts_EnumRec pairs[] = {{"a", 0}, {"b", 1}, {"c", 2}};
  OptsHandler_register_enum_option(opts, "e", "a", pairs, 3, false);
  OptsHandler_register_int_option(opts, "i", 1, true);
  OptsHandler_register_user_option(opts, "u", "uv");
  OptsHandler_register_generic_option(opts, "nul", nullptr, true);
  OptsHandler_register_generic_option(opts, "vetoed", "src-default", true);
  // These values differ from the defaults, so the copy has to transfer both. A copy that only
  // registered the options would leave code 0 and the integer 1.
  OptsHandler_set_option_value(opts, "e", "c");
  OptsHandler_set_option_value(opts, "i", "7");
  OptsHandler_set_option_value(opts, "vetoed", "src");

  OptsHandler_ptr dst = OptsHandler_create();
  // This name exists in both registries, with a trigger in the target that refuses the change. The
  // copy must respect that refusal and still go on with the other options.
  OptsHandler_register_generic_option(dst, "vetoed", "dst", true);
  OptsHandler_add_option_trigger(dst, "vetoed", refuse_all, nullptr);
  OptsHandler_register_generic_option(dst, "nul", "keep", true);
  OptsHandler_copy(opts, dst);

  EXPECT_EQ(OptsHandler_get_enum_option_value(dst, "e"), 2);
  // The missing option is registered with the source's default "a" and only then set to "c". A
  // later reset in the copy therefore gives the same value as in the source.
  EXPECT_EQ(OptsHandler_get_enum_option_default_value(dst, "e"), 0);
  EXPECT_FALSE(OptsHandler_is_option_public(dst, "e"));
  EXPECT_EQ(OptsHandler_get_int_option_value(dst, "i"), 7);
  EXPECT_FALSE(OptsHandler_set_option_value(dst, "i", "x"));  // check copied
  EXPECT_TRUE(OptsHandler_is_user_option(dst, "u"));
  // The source value is null and does not overwrite the text the target already had.
  EXPECT_STREQ(OptsHandler_get_string_option_value(dst, "nul"), "keep");
  EXPECT_STREQ(OptsHandler_get_string_option_value(dst, "vetoed"), "dst");

  char **values = nullptr;
  int count = 0;
  OptsHandler_get_enum_option_values(dst, "e", &values, &count);
  ASSERT_EQ(count, 3);
  // The values come out in reverse here too, so the pairs were registered in the target in their
  // original order.
  EXPECT_STREQ(values[0], "c");
  EXPECT_STREQ(values[2], "a");
  for (int i = 0; i < count; ++i) std::free(values[i]);
  std::free(values);
  OptsHandler_destroy(dst);
}

}  // namespace
