// The symbol cache: declarations, counters, triggers, iteration and the
// compaction of the declaration-order array.
#include <vector>

#include "core/utils/NodeList.h"
#include "symb_fixture.h"

namespace {

using qorvy_test::Journal;

class SymbCacheTest : public qorvy_test::SymbEnv {
 protected:
  void SetUp() override
  {
    SymbEnv::SetUp();
    cache = SymbCache_create(table(), env);
  }
  void TearDown() override
  {
    SymbCache_destroy(cache);
    SymbEnv::TearDown();
  }

  std::vector<node_ptr> all(unsigned mask = STT_ALL)
  {
    std::vector<node_ptr> out;
    SymbTableIterator it;
    for (SymbCache_gen_iter(cache, &it, mask); !SymbCache_is_iter_end(cache, &it); SymbCache_next_iter(cache, &it))
      out.push_back(SymbCache_iter_get_symbol(cache, &it));
    return out;
  }

  void declare_many(int n)
  {
    for (int i = 0; i < n; ++i) SymbCache_new_state_var(cache, named(i), boolean());
  }

  SymbCache_ptr cache = nullptr;
};

TEST_F(SymbCacheTest, KindsCountersAndAttributes)
{
  node_ptr s = var("s"), i = var("i"), f = var("f"), d = var("d"), p = var("p"), k = sym_intern(env, "k");
  node_ptr ctx = var("ctx"), body = num(3);
  SymbCache_new_state_var(cache, s, boolean());
  SymbCache_new_input_var(cache, i, integer());
  SymbCache_new_frozen_var(cache, f, boolean());
  SymbCache_new_define(cache, d, ctx, body);
  SymbCache_new_parameter(cache, p, ctx, body);
  SymbCache_new_constant(cache, k);
  SymbCache_new_constant(cache, k);

  struct Row {
    node_ptr sym;
    SymbKind kind;
  } rows[] = {{s, STT_STATE_VAR}, {i, STT_INPUT_VAR}, {f, STT_FROZEN_VAR},
              {d, STT_DEFINE},    {p, STT_PARAMETER}, {k, STT_CONSTANT}};
  for (const Row &row : rows) EXPECT_EQ(SymbCache_get_symbol_type(cache, row.sym), row.kind);
  EXPECT_TRUE(SymbCache_is_symbol_state_frozen_var(cache, f));
  EXPECT_FALSE(SymbCache_is_symbol_state_frozen_var(cache, i));
  EXPECT_EQ(SymbCache_get_define_body(cache, d), body);
  EXPECT_EQ(SymbCache_get_define_context(cache, d), ctx);
  EXPECT_EQ(SymbCache_get_flatten_actual_parameter(cache, p), node(CONTEXT, ctx, body));
  EXPECT_EQ(SymbCache_get_constants_num(cache), 1u);  // declared twice, counted once
  EXPECT_EQ(SymbCache_get_symbols_num(cache), 6u);
  EXPECT_EQ(all(STT_VAR), (std::vector<node_ptr>{s, i, f}));
  EXPECT_EQ(all(STT_INPUT_VAR), (std::vector<node_ptr>{i}));

  SymbCache_redeclare_state_as_frozen_var(cache, s);
  EXPECT_TRUE(SymbCache_is_symbol_frozen_var(cache, s));
  EXPECT_EQ(SymbCache_get_state_vars_num(cache), 0u);
  EXPECT_EQ(SymbCache_get_frozen_vars_num(cache), 2u);

  // A constant declared twice needs two removals.
  SymbCache_remove_constant(cache, k);
  EXPECT_TRUE(SymbCache_is_symbol_constant(cache, k));
  SymbCache_remove_constant(cache, k);
  EXPECT_FALSE(SymbCache_is_symbol_declared(cache, k));
  EXPECT_EQ(SymbCache_get_constants_num(cache), 0u);

  NodeList_ptr names = NodeList_create();
  NodeList_append(names, d);
  NodeList_append(names, var("undeclared"));
  EXPECT_TRUE(SymbCache_list_contains_undef_var(cache, names));
  EXPECT_FALSE(SymbCache_list_contains_input_var(cache, names));
  NodeList_append(names, i);
  EXPECT_TRUE(SymbCache_list_contains_input_var(cache, names));
  NodeList_destroy(names);
}

TEST_F(SymbCacheTest, TriggersRunInTheSpecifiedOrder)
{
  Journal journal;
  node_ptr x = var("x"), k = sym_intern(env, "k");
  for (int action = 0; action < 3; ++action)
    SymbCache_add_trigger(cache, Journal::record, static_cast<SymbTriggerKind>(action), &journal, false);

  SymbCache_new_state_var(cache, x, boolean());  // first declaration: add only
  SymbCache_remove_var(cache, x);
  SymbCache_new_input_var(cache, x, integer());  // again: add, then redeclare
  SymbCache_new_constant(cache, k);
  SymbCache_new_constant(cache, k);  // a second declaration runs nothing
  SymbCache_remove_constant(cache, k);  // every removal runs the remove triggers
  SymbCache_remove_constant(cache, k);

  std::vector<std::pair<int, node_ptr>> expected = {{0, x}, {1, x}, {0, x}, {2, x}, {0, k}, {1, k}, {1, k}};
  EXPECT_EQ(journal.calls, expected);

  // Removing a callback that is not registered for the action changes nothing.
  journal.calls.clear();
  SymbCache_remove_trigger(cache, Journal::record_again, ST_TRIGGER_SYMBOL_ADD);
  SymbCache_remove_trigger(cache, Journal::record, ST_TRIGGER_SYMBOL_REDECLARE);
  SymbCache_new_state_var(cache, var("y"), boolean());
  EXPECT_EQ(journal.calls.size(), 1u);
  SymbCache_remove_trigger(cache, Journal::record, ST_TRIGGER_SYMBOL_ADD);
  SymbCache_new_state_var(cache, var("z"), boolean());
  EXPECT_EQ(journal.calls.size(), 1u);
}

TEST_F(SymbCacheTest, IteratorsOnEmptyOrUnmatchedCachesEndAtOnce)
{
  SymbTableIterator it;
  SymbCache_gen_iter(cache, &it, STT_ALL);
  EXPECT_TRUE(SymbCache_is_iter_end(cache, &it));
  SymbCache_new_define(cache, var("d"), nullptr, num(1));
  SymbCache_gen_iter(cache, &it, STT_VAR);
  EXPECT_TRUE(SymbCache_is_iter_end(cache, &it));
}

TEST_F(SymbCacheTest, FiltersAreAskedBeforeTheMask)
{
  declare_many(6);
  auto even = [](void *, node_ptr sym, void *arg) {
    auto *names = static_cast<std::vector<node_ptr> *>(arg);
    for (size_t i = 0; i < names->size(); i += 2)
      if ((*names)[i] == sym) return true;
    return false;
  };
  std::vector<node_ptr> names;
  for (int i = 0; i < 6; ++i) names.push_back(named(i));
  SymbTableIterator it;
  SymbCache_gen_iter(cache, &it, STT_STATE_VAR);
  SymbCache_iter_set_filter(cache, &it, even, &names);
  std::vector<node_ptr> got;
  for (; !SymbCache_is_iter_end(cache, &it); SymbCache_next_iter(cache, &it))
    got.push_back(SymbCache_iter_get_symbol(cache, &it));
  EXPECT_EQ(got, (std::vector<node_ptr>{named(0), named(2), named(4)}));
}

TEST_F(SymbCacheTest, CompactionAtTheThreeQuarterHoleMark)
{
  // At the initial capacity nothing is compacted however many holes.
  declare_many(128);
  for (int i = 0; i < 97; ++i) SymbCache_remove_var(cache, named(i));
  EXPECT_EQ(SymbCache_get_capacity(cache), 128u);
  SymbCache_destroy(cache);

  cache = SymbCache_create(table(), env);
  declare_many(256);
  ASSERT_EQ(SymbCache_get_capacity(cache), 256u);
  for (int i = 0; i < 192; ++i) SymbCache_remove_var(cache, named(2 * (i % 128) + i / 128));
  EXPECT_EQ(SymbCache_get_capacity(cache), 256u);  // 192 holes: exactly three quarters
  // Survivors: odd names 129..255 not yet removed, i.e. named(2*k+1) for k >= 64.
  node_ptr next_victim = named(129);
  SymbCache_remove_var(cache, next_victim);
  EXPECT_EQ(SymbCache_get_capacity(cache), 128u);

  std::vector<node_ptr> expected;
  for (int k = 65; k < 128; ++k) expected.push_back(named(2 * k + 1));
  EXPECT_EQ(all(), expected);
  for (node_ptr sym : expected) EXPECT_TRUE(SymbType_is_boolean(SymbCache_get_var_type(cache, sym)));
  SymbCache_new_state_var(cache, var("late"), boolean());
  expected.push_back(var("late"));
  EXPECT_EQ(all(), expected);
}

TEST_F(SymbCacheTest, ALiveIteratorDefersCompaction)
{
  declare_many(256);
  SymbTableIterator it;
  SymbCache_gen_iter(cache, &it, STT_ALL);
  for (int i = 0; i < 200; ++i) SymbCache_next_iter(cache, &it);
  ASSERT_EQ(SymbCache_iter_get_symbol(cache, &it), named(200));
  for (int i = 0; i < 200; ++i) SymbCache_remove_var(cache, named(i));
  EXPECT_EQ(SymbCache_get_capacity(cache), 256u);
  EXPECT_EQ(SymbCache_iter_get_symbol(cache, &it), named(200));
  std::vector<node_ptr> rest;
  for (; !SymbCache_is_iter_end(cache, &it); SymbCache_next_iter(cache, &it))
    rest.push_back(SymbCache_iter_get_symbol(cache, &it));
  EXPECT_EQ(rest.size(), 56u);
  EXPECT_EQ(rest.front(), named(200));
  // Once the iterator has ended the deferred compaction has run.
  EXPECT_EQ(SymbCache_get_capacity(cache), 128u);
  EXPECT_EQ(all().size(), 56u);

  // An iterator given up early is released explicitly.
  SymbCache_gen_iter(cache, &it, STT_ALL);
  SymbCache_iter_release(cache, &it);
}

TEST_F(SymbCacheTest, ACopyRunToItsEndEndsTheOriginal)
{
  declare_many(256);
  SymbTableIterator it;
  SymbCache_gen_iter(cache, &it, STT_ALL);
  SymbTableIterator copy = it;
  int seen = 0;
  for (; !SymbCache_is_iter_end(cache, &copy); SymbCache_next_iter(cache, &copy)) ++seen;
  EXPECT_EQ(seen, 256);
  for (int i = 0; i < 200; ++i) SymbCache_remove_var(cache, named(i));
  EXPECT_EQ(SymbCache_get_capacity(cache), 128u);  // nothing live: compacted at once
  EXPECT_TRUE(SymbCache_is_iter_end(cache, &copy));
}

using SymbCacheStaleDeathTest = SymbCacheTest;

TEST_F(SymbCacheStaleDeathTest, AnIteratorUsedAfterCompactionStops)
{
  declare_many(256);
  SymbTableIterator it;
  SymbCache_gen_iter(cache, &it, STT_ALL);
  SymbTableIterator copy = it;
  for (; !SymbCache_is_iter_end(cache, &copy); SymbCache_next_iter(cache, &copy)) {
  }
  for (int i = 0; i < 200; ++i) SymbCache_remove_var(cache, named(i));
  EXPECT_EXIT(SymbCache_iter_get_symbol(cache, &it), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

using SymbCacheDeathTest = SymbCacheTest;

TEST_F(SymbCacheDeathTest, AnInvalidTriggerActionStops)
{
  EXPECT_EXIT(SymbCache_add_trigger(cache, Journal::record, static_cast<SymbTriggerKind>(3), nullptr, false),
              ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
