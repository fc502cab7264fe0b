// Interned strings and the object model.
#include "core/utils/object.h"
#include "core/utils/object_private.h"
#include "core/utils/ustring.h"
#include "core/utils/ustring_private.h"
#include "core/utils/utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>

namespace {

// Exercises two separate things: a string manager that hands out one pointer per distinct text,
// and an object model in plain structs with function slots. The string tests compare pointers,
// counts and block memory, and end with a random run against a std::map. The object tests build a
// small class chain in which each init calls its parent's first and each deinit its parent's last,
// then copy and destroy objects through base pointers and read a log to see which functions ran.
TEST(UString, SameTextSamePointer)
{
  UStringMgr_ptr m = UStringMgr_create();
  // Two arrays give equal texts at different addresses, so equal results cannot come from
  // comparing the argument pointers.
  char a[] = "alpha", b[] = "alpha";
  string_ptr s1 = UStringMgr_find_string(m, a);
  string_ptr s2 = UStringMgr_find_string(m, b);
  EXPECT_EQ(s1, s2);
  EXPECT_STREQ(UStringMgr_get_string_text(s1), "alpha");
  EXPECT_NE(UStringMgr_get_string_text(s1), a);  // a copy is kept
  a[0] = 'X';
  EXPECT_STREQ(UStringMgr_get_string_text(s1), "alpha");
  // Close neighbours must stay apart: one differs in the last character, the other is a prefix.
  EXPECT_NE(UStringMgr_find_string(m, "alphb"), s1);
  EXPECT_NE(UStringMgr_find_string(m, "alph"), s1);
  string_ptr empty = UStringMgr_find_string(m, "");
  EXPECT_EQ(UStringMgr_find_string(m, ""), empty);
  EXPECT_STREQ(UStringMgr_get_string_text(empty), "");
  // The four are alpha, alphb, alph and the empty text; asking again for a known text adds
  // nothing.
  EXPECT_EQ(UStringMgr_get_count(m), 4);
  EXPECT_EQ(UStringMgr_find_string(m, nullptr), nullptr);
  UStringMgr_destroy(m);
}

TEST(UString, ManagersAreIndependent)
{
  UStringMgr_ptr m1 = UStringMgr_create();
  UStringMgr_ptr m2 = UStringMgr_create();
  // Both managers must still be alive here: after a destroy, the allocator could hand the same
  // address out again.
  EXPECT_NE(UStringMgr_find_string(m1, "x"), UStringMgr_find_string(m2, "x"));
  UStringMgr_destroy(m1);
  UStringMgr_destroy(m2);
}

TEST(UString, BlocksOfRecords)
{
  UStringMgr_ptr m = UStringMgr_create();
  EXPECT_EQ(UStringMgr_get_memory_in_use(m), 0);
  // One record takes the room of two pointers, and memory grows by whole blocks.
  const int64_t block = USTRING_BLOCK_RECORDS * 2 * (int64_t)sizeof(void *);
  // The first block serves one text fewer than USTRING_BLOCK_RECORDS; the next new text below
  // makes the second block necessary.
  for (int i = 0; i < USTRING_BLOCK_RECORDS - 1; i++)
    UStringMgr_find_string(m, std::to_string(i).c_str());
  EXPECT_EQ(UStringMgr_get_memory_in_use(m), block);
  UStringMgr_find_string(m, "0");  // not new: no record taken
  EXPECT_EQ(UStringMgr_get_memory_in_use(m), block);
  UStringMgr_find_string(m, "the 1023rd");
  EXPECT_EQ(UStringMgr_get_memory_in_use(m), 2 * block);
  EXPECT_EQ(UStringMgr_get_count(m), USTRING_BLOCK_RECORDS);
  UStringMgr_destroy(m);
}

// Many texts, hashing alike under the first bucket rule, through several
// growths of the table, against a reference map of texts to their first
// answer; every text is asked for again at the end.
TEST(UString, AgreesWithAReferenceMap)
{
  UStringMgr_ptr m = UStringMgr_create();
  std::map<std::string, string_ptr> ref;
  // The fixed seed repeats the same sequence on every run.
  std::mt19937 rng(4242);
  for (int i = 0; i < 60000; i++) {
    // 60000 draws from 30000 numbers make many repeats, so both the finding and the adding of
    // texts are exercised.
    std::string t = "v" + std::to_string(rng() % 30000);
    // A byte above 127 is negative where char is signed, which hashing and comparison have to cope
    // with.
    if (rng() % 4 == 0) t += "\xe9";
    string_ptr s = UStringMgr_find_string(m, t.c_str());
    // emplace leaves an existing entry alone, so it->second is the first pointer ever returned for
    // this text.
    auto [it, fresh] = ref.emplace(t, s);
    ASSERT_EQ(it->second, s) << t;
    ASSERT_EQ(UStringMgr_get_string_text(s), std::string(t));
    (void)fresh;
  }
  EXPECT_EQ(UStringMgr_get_count(m), (int64_t)ref.size());
  for (const auto &[text, s] : ref) ASSERT_EQ(UStringMgr_find_string(m, text.c_str()), s) << text;
  EXPECT_EQ(UStringMgr_get_count(m), (int64_t)ref.size());
  UStringMgr_destroy(m);
}

// A class three levels below EnvObject, built by the class protocol.
struct Base {
  // The parent has to be the first member at each level: the casts between the levels rely on both
  // starting at the same address.
  EnvObject parent;
  int base_member;
  // A slot like a virtual method: a derived init replaces it, and callers go through the pointer.
  int (*describe)(Base *self);
};
struct Middle {
  Base parent;
  int middle_member;
};
struct Leaf {
  Middle parent;
  std::string *log;  // shared with the test
};

// The different results show which of the two functions the slot holds.
int base_describe(Base *) { return 1; }
int leaf_describe(Base *) { return 3; }

// The parent is set up first; only then are the members of this level filled in.
void base_init(Base *self, TamrixEnv_ptr env)
{
  env_object_init(ENV_OBJECT(self), env);
  self->base_member = 10;
  self->describe = base_describe;
}
void base_deinit(Base *self) { env_object_deinit(ENV_OBJECT(self)); }

void middle_init(Middle *self, TamrixEnv_ptr env)
{
  base_init((Base *)self, env);
  self->middle_member = 20;
}
void middle_deinit(Middle *self) { base_deinit((Base *)self); }

// Declared ahead because leaf_init stores both addresses in the object's slots.
void leaf_finalize(Object_ptr object, void *arg);
Object_ptr leaf_copy(const Object_ptr object);

// The overrides come after middle_init, since base_init sets describe itself and would otherwise
// put base_describe back.
void leaf_init(Leaf *self, TamrixEnv_ptr env, std::string *log)
{
  middle_init((Middle *)self, env);
  self->log = log;
  OBJECT(self)->finalize = leaf_finalize;
  OBJECT(self)->copy = leaf_copy;
  ((Base *)self)->describe = leaf_describe;
}

// Undoes leaf_init in reverse: this level first, while the parts below are still intact, then the
// parents.
void leaf_deinit(Leaf *self)
{
  *self->log += "leaf;";
  middle_deinit((Middle *)self);
}

// The complete end of an object: the optional argument is logged, then the levels are taken down,
// then the memory is released. So destroying with arg adds arg;leaf; and destroying without one
// adds leaf; alone.
void leaf_finalize(Object_ptr object, void *arg)
{
  Leaf *self = (Leaf *)object;
  if (arg != nullptr) *self->log += std::string((const char *)arg) + ";";
  leaf_deinit(self);
  std::free(self);
}

// Fills a raw copy level by level without any init, so a member added to one of the structs has to
// be copied here as well. The log pointer is shared, not duplicated.
void leaf_copy_aux(const Leaf *self, Leaf *copy)
{
  env_object_copy_aux(ENV_OBJECT(self), ENV_OBJECT(copy));
  ((Base *)copy)->base_member = ((Base *)self)->base_member;
  ((Base *)copy)->describe = ((Base *)self)->describe;
  ((Middle *)copy)->middle_member = ((Middle *)self)->middle_member;
  copy->log = self->log;
}

Object_ptr leaf_copy(const Object_ptr object)
{
  // The memory is uninitialised; leaf_copy_aux has to supply every member, the finalize and copy
  // slots included.
  Leaf *copy = (Leaf *)MMalloc(sizeof(Leaf));
  leaf_copy_aux((const Leaf *)object, copy);
  return OBJECT(copy);
}

Leaf *Leaf_create(TamrixEnv_ptr env, std::string *log)
{
  Leaf *self = (Leaf *)MMalloc(sizeof(Leaf));
  leaf_init(self, env, log);
  return self;
}

// Serves as a recognisable address only. The static variable makes each call return the same
// pointer, and it must not be used as a real environment.
TamrixEnv_ptr fake_env() { static int dummy; return (TamrixEnv_ptr)&dummy; }

TEST(Object, BareEnvObject)
{
  EnvObject_ptr o = EnvObject_create(fake_env());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(EnvObject_get_environment(o), fake_env());
  EnvObject_destroy(o);  // the sanitizer reports a leak or a bad free
}

TEST(Object, DerivedClassThroughBasePointers)
{
  std::string log;
  Leaf *leaf = Leaf_create(fake_env(), &log);
  EXPECT_EQ(EnvObject_get_environment(ENV_OBJECT(leaf)), fake_env());
  EXPECT_EQ(((Base *)leaf)->describe((Base *)leaf), 3);
  EXPECT_EQ(((Base *)leaf)->base_member, 10);

  Leaf *copy = (Leaf *)Object_copy(OBJECT(leaf));
  EXPECT_EQ(OBJECT(copy)->finalize, OBJECT(leaf)->finalize);
  EXPECT_EQ(OBJECT(copy)->copy, OBJECT(leaf)->copy);
  EXPECT_EQ(((Base *)copy)->describe, leaf_describe);
  EXPECT_EQ(((Middle *)copy)->middle_member, 20);
  EXPECT_EQ(EnvObject_get_environment(ENV_OBJECT(copy)), fake_env());

  // the argument reaches the most derived finalize through a base pointer
  char tag[] = "arg";
  Object_destroy(OBJECT(ENV_OBJECT(leaf)), tag);
  EXPECT_EQ(log, "arg;leaf;");
  // The copy outlives its original and still finds its own finalize and the shared log.
  EnvObject_destroy(ENV_OBJECT(copy));
  EXPECT_EQ(log, "arg;leaf;leaf;");
}

TEST(ObjectDeath, MissingOperationsAreUnreachable)
{
  EnvObject_ptr o = EnvObject_create(fake_env());
  // The slot of a bare EnvObject still leads to the default copy, which ends the process with
  // status 4. That happens in a child, so the object here stays alive and is destroyed below.
  EXPECT_EXIT(Object_copy(OBJECT(o)), ::testing::ExitedWithCode(4),
              ":object_copy: reached invalid code\n$");
  EnvObject_destroy(o);

  EXPECT_EXIT(
      {
        Object plain;
        object_init(&plain);
        Object_destroy(&plain, nullptr);
      },
      ::testing::ExitedWithCode(4), ":object_finalize: reached invalid code\n$");
}

TEST(Object, DeinitClearsSlotsAndCopyAuxCopiesThem)
{
  // b is deliberately left without object_init, so its slots can come only from object_copy_aux.
  Object a, b;
  object_init(&a);
  EXPECT_EQ(a.finalize, object_finalize);
  EXPECT_EQ(a.copy, object_copy);
  object_copy_aux(&a, &b);
  EXPECT_EQ(b.finalize, object_finalize);
  object_deinit(&a);
  EXPECT_EQ(a.finalize, nullptr);
  EXPECT_EQ(a.copy, nullptr);
}

}  // namespace
