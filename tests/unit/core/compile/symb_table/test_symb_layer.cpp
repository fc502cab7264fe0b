// Symbol layers: insertion order, declarations and their refusals,
// removals, counters, compaction and iteration.
#include <functional>
#include <string>
#include <vector>

#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/OStream.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "symb_fixture.h"

namespace {

using qorvy_test::Journal;

// Checks how layers order themselves in a symbol table, which declarations and removals they
// accept, and what their counters, iterators and triggers then report. Each test starts with an
// empty table that SetUp makes from the environment of SymbEnv, so the base SetUp runs first and
// the base TearDown last. Tests create layers through the table and never destroy them directly;
// layers still present at the end go with the table. Refused calls are run inside fails(), and
// their messages are read back through err().
class SymbLayerTest : public qorvy_test::SymbEnv {
 protected:
  void SetUp() override
  {
    SymbEnv::SetUp();
    st = SymbTable_create(env);
  }
  void TearDown() override
  {
    SymbTable_destroy(st);
    SymbEnv::TearDown();
  }

  // Walks the layer list of the table from its first entry, so the result gives the names from top
  // to bottom.
  std::vector<std::string> layer_names()
  {
    std::vector<std::string> out;
    NodeList_ptr layers = SymbTable_get_layers(st);
    for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it))
      out.push_back(SymbLayer_get_name(SYMB_LAYER(NodeList_get_elem_at(layers, it))));
    return out;
  }

  SymbTable_ptr st = nullptr;
};

TEST_F(SymbLayerTest, InsertionPoliciesOrderTheLayers)
{
  // Each row adds one layer to those of the rows before it, and the third field is the whole order
  // expected afterwards. A forced layer stays at its end: b3 with the bottom policy lands above
  // b4, and t2 with the top policy lands below f1. Among equals the newcomer goes nearer the end
  // it asks for, so t2 is above t1 and f2 above f1.
  struct Step {
    const char *name;
    SymbLayerInsertPolicy policy;
    std::vector<std::string> after;
  } steps[] = {
      {"b4", SYMB_LAYER_POS_FORCE_BOTTOM, {"b4"}},
      {"d1", SYMB_LAYER_POS_DEFAULT, {"d1", "b4"}},
      {"t1", SYMB_LAYER_POS_TOP, {"t1", "d1", "b4"}},
      {"f1", SYMB_LAYER_POS_FORCE_TOP, {"f1", "t1", "d1", "b4"}},
      {"b3", SYMB_LAYER_POS_BOTTOM, {"f1", "t1", "d1", "b3", "b4"}},
      {"t2", SYMB_LAYER_POS_TOP, {"f1", "t2", "t1", "d1", "b3", "b4"}},
      {"f2", SYMB_LAYER_POS_FORCE_TOP, {"f2", "f1", "t2", "t1", "d1", "b3", "b4"}},
  };
  for (const Step &step : steps) {
    // The forced bottom layer has to come first, because that policy is accepted here only while
    // the table is empty.
    SymbTable_create_layer(st, step.name, step.policy);
    EXPECT_EQ(layer_names(), step.after) << step.name;
  }
  // The default policy isn't kept as such: the layer reports the bottom policy it was resolved to.
  EXPECT_EQ(SymbLayer_get_insert_policy(SymbTable_get_layer(st, "d1")), SYMB_LAYER_POS_BOTTOM);
}

TEST_F(SymbLayerTest, ABottomPolicyLayerInANonEmptyTableIsRefused)
{
  SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  // The same policy succeeds for b4 in the test above, where no layer exists yet. Here one
  // ordinary layer is enough to make it fail.
  EXPECT_TRUE(fails([&] { SymbTable_create_layer(st, "late", SYMB_LAYER_POS_FORCE_BOTTOM); }));
  EXPECT_NE(err().find("Unexpected layer insertion policy"), std::string::npos);
  EXPECT_EQ(layer_names(), std::vector<std::string>{"model"});
  EXPECT_FALSE(SymbTable_has_layer(st, "late"));
}

TEST_F(SymbLayerTest, DeclaringANameHeldByAnotherLayerIsRefusedWithNothingChanged)
{
  SymbLayer_ptr a = SymbTable_create_layer(st, "a", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_ptr b = SymbTable_create_layer(st, "b", SYMB_LAYER_POS_DEFAULT);
  node_ptr mx = qualified("m", "x");
  SymbLayer_declare_state_var(a, mx, boolean());
  // Created outside the lambda so that the pointer is still at hand when the declaration fails and
  // the type has to be released.
  SymbType_ptr spare = boolean();
  EXPECT_TRUE(fails([&] { SymbLayer_declare_state_var(b, mx, spare); }));
  SymbType_destroy(spare);  // refused: still ours
  std::string text = err();
  // A result of 0 from find means the text starts with this line, so the message naming the symbol
  // precedes the internal error report.
  EXPECT_EQ(text.find("Error: Cannot declare state variable 'm.x'\n"), 0u) << text;
  EXPECT_NE(text.find("*** internal error ***"), std::string::npos);
  EXPECT_NE(text.find("Symbol already declared"), std::string::npos);
  EXPECT_EQ(SymbLayer_get_symbols_num(b), 0u);
  EXPECT_FALSE(SymbLayer_is_symbol_in_layer(b, mx));
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(a, mx));
  // The table still counts one symbol, the m.x of layer a, so the refused attempt left no trace in
  // the totals either.
  EXPECT_EQ(SymbTable_get_symbols_num(st), 1u);

  struct Row {
    const char *expected;
    std::function<void()> declare;
  } rows[] = {
      {"Error: Cannot declare DEFINE 'm.x'\n", [&] { SymbLayer_declare_define(b, mx, nullptr, num(1)); }},
      {"Error: Cannot declare parameter 'm.x'\n", [&] { SymbLayer_declare_parameter(b, mx, nullptr, num(1)); }},
      {"Error: Cannot declare define array 'm.x'\n",
       [&] { SymbLayer_declare_array_define(b, mx, nullptr, num(1)); }},
  };
  for (const Row &row : rows) {
    // err() keeps growing over the test, so the earlier length is noted and only the text added by
    // this row is examined.
    std::size_t before = err().size();
    EXPECT_TRUE(fails(row.declare));
    EXPECT_EQ(err().substr(before).find(row.expected), 0u) << row.expected;
  }
  EXPECT_EQ(SymbLayer_get_symbols_num(b), 0u);
}

TEST_F(SymbLayerTest, ConstantsMayLiveInSeveralLayers)
{
  SymbLayer_ptr a = SymbTable_create_layer(st, "a", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_ptr b = SymbTable_create_layer(st, "b", SYMB_LAYER_POS_DEFAULT);
  node_ptr k = sym_intern(env, "k");
  SymbLayer_declare_constant(a, k);
  // The answer depends on the layer asked: k can still enter b although a holds it, but can't
  // enter a a second time.
  ASSERT_TRUE(SymbLayer_can_declare_constant(b, k));
  EXPECT_FALSE(SymbLayer_can_declare_constant(a, k));
  SymbLayer_declare_constant(b, k);
  SymbCache_ptr cache = SymbTable_get_symb_cache(st);
  // The cache counts distinct constants, not declarations, so k in two layers counts as 1.
  EXPECT_EQ(SymbCache_get_constants_num(cache), 1u);
  // The first removal takes away one of two holders, so k stays a constant. Only when b goes too
  // does the cache drop to 0 and the name become undeclared.
  SymbTable_remove_layer(st, a);
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, k));
  EXPECT_EQ(SymbCache_get_constants_num(cache), 1u);
  SymbTable_remove_layer(st, b);
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, k));
  EXPECT_EQ(SymbCache_get_constants_num(cache), 0u);
}

TEST_F(SymbLayerTest, RemovalsAndCounters)
{
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  node_ptr s = var("s"), i = var("i"), f = var("f"), n = var("n"), d = var("d"), p = var("p"), k = sym_intern(env, "k");
  SymbLayer_declare_state_var(l, s, boolean());
  SymbLayer_declare_input_var(l, i, boolean());
  SymbLayer_declare_frozen_var(l, f, integer());
  SymbLayer_declare_state_var(l, n, integer());
  SymbLayer_declare_define(l, d, nullptr, num(1));
  SymbLayer_declare_parameter(l, p, nullptr, num(2));
  SymbLayer_declare_constant(l, k);
  // The variables are s, i, f and n. The define, the parameter and the constant bring the symbols
  // to 7, and the integers f and n are left out of the boolean counters.
  EXPECT_EQ(SymbLayer_get_vars_num(l), 4u);
  EXPECT_EQ(SymbLayer_get_bool_state_vars_num(l), 1u);
  EXPECT_EQ(SymbLayer_get_bool_input_vars_num(l), 1u);
  EXPECT_EQ(SymbLayer_get_bool_frozen_vars_num(l), 0u);
  EXPECT_EQ(SymbLayer_get_symbols_num(l), 7u);

  // Moves the boolean s from one kind to the other, so both counters must change together: state
  // goes from 1 to 0 and frozen from 0 to 1.
  SymbLayer_redeclare_state_as_frozen_var(l, s);
  EXPECT_EQ(SymbLayer_get_bool_frozen_vars_num(l), 1u);
  EXPECT_EQ(SymbLayer_get_bool_state_vars_num(l), 0u);
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(st, s));

  // Constants and parameters leave only with their layer.
  SymbLayer_remove_symbol(l, k);
  SymbLayer_remove_symbol(l, p);
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(l, k));
  EXPECT_TRUE(SymbTable_is_symbol_parameter(st, p));

  SymbLayer_remove_symbol(l, s);
  SymbLayer_remove_symbol(l, d);
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, s));
  EXPECT_FALSE(SymbLayer_is_symbol_in_layer(l, d));
  // The frozen variable left is the integer f, which is why the boolean frozen counter falls back
  // to 0 while this one stays at 1.
  EXPECT_EQ(SymbLayer_get_frozen_vars_num(l), 1u);
  EXPECT_EQ(SymbLayer_get_bool_frozen_vars_num(l), 0u);
  EXPECT_EQ(SymbLayer_get_defines_num(l), 0u);
  // Seven symbols less s and d leaves i, f, n, p and k; the two ignored removals above must not
  // have lowered the count.
  EXPECT_EQ(SymbLayer_get_symbols_num(l), 5u);
  EXPECT_TRUE(SymbLayer_is_variable_in_layer(l, i));
  EXPECT_FALSE(SymbLayer_is_variable_in_layer(l, p));
}

TEST_F(SymbLayerTest, LayerArraysCompactByTheThreeQuarterRule)
{
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  for (int i = 0; i < 8; ++i) SymbLayer_declare_state_var(l, named(i), boolean());
  for (int i = 0; i < 7; ++i) SymbLayer_remove_var(l, named(i));
  // Seven holes in eight slots is well past three quarters, yet the capacity stays at 8, so an
  // array this small isn't shrunk.
  EXPECT_EQ(SymbLayer_get_capacity(l), 8u);
  SymbLayer_remove_var(l, named(7));

  SymbLayer_ptr m = SymbTable_create_layer(st, "m", SYMB_LAYER_POS_DEFAULT);
  for (int i = 100; i < 116; ++i) SymbLayer_declare_state_var(m, named(i), boolean());
  ASSERT_EQ(SymbLayer_get_capacity(m), 16u);
  // Twelve holes in 16 slots is exactly three quarters, which isn't enough: compaction needs more
  // than that.
  for (int i = 100; i < 112; ++i) SymbLayer_remove_var(m, named(i));
  EXPECT_EQ(SymbLayer_get_capacity(m), 16u);
  // Taking 113 rather than 112 leaves survivors on both sides of a hole, so compaction has to
  // close a gap and not merely cut off the front.
  SymbLayer_remove_var(m, named(113));  // the 13th hole
  EXPECT_EQ(SymbLayer_get_capacity(m), 8u);
  SymbLayerIterator it;
  SymbLayer_gen_iter(m, &it, STT_ALL);
  NodeList_ptr rest = SymbLayer_iter_to_list(m, it);
  ASSERT_EQ(NodeList_get_length(rest), 3u);
  ListIter_ptr li = NodeList_get_first_iter(rest);
  // The survivors must come out in declaration order, which shows that compaction moves entries
  // without reordering them.
  for (int expected : {112, 114, 115}) {
    EXPECT_EQ(NodeList_get_elem_at(rest, li), named(expected));
    li = ListIter_get_next(li);
  }
  NodeList_destroy(rest);
  // A removal after compaction must find the symbol at its new position; a stale one could hit a
  // neighbour such as 115.
  SymbLayer_remove_var(m, named(114));
  EXPECT_FALSE(SymbLayer_is_symbol_in_layer(m, named(114)));
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(m, named(115)));
}

TEST_F(SymbLayerTest, CountingAnIteratorLeavesItInPlace)
{
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(l, var("a"), boolean());
  SymbLayer_declare_state_var(l, var("b"), integer());
  SymbLayer_declare_input_var(l, var("c"), boolean());
  SymbLayer_declare_define(l, var("d"), nullptr, num(0));
  SymbLayerIterator it;
  SymbLayer_gen_iter(l, &it, STT_VAR);
  // Counting takes the iterator by pointer but must not advance it, so the next line still finds
  // the first variable. The define d isn't counted under STT_VAR.
  EXPECT_EQ(SymbLayer_iter_count(l, &it), 3u);
  EXPECT_EQ(SymbLayer_iter_get_symbol(l, &it), var("a"));
  // The filter drops the integer b, leaving a and c, so boolean variables of different kinds both
  // pass.
  SymbLayer_iter_set_filter(l, &it, SymbLayer_iter_filter_bool_vars, nullptr);
  EXPECT_EQ(SymbLayer_iter_count(l, &it), 2u);
  Set_t bools = SymbLayer_iter_to_set(l, it);
  EXPECT_TRUE(Set_IsMember(bools, var("c")));
  EXPECT_FALSE(Set_IsMember(bools, var("b")));
  Set_ReleaseSet(bools);
}

TEST_F(SymbLayerTest, DestroyingALayerRunsRemoveTriggersPerSymbolInOrder)
{
  Journal journal;
  SymbLayer_ptr keep = SymbTable_create_layer(st, "keep", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_ptr gone = SymbTable_create_layer(st, "gone", SYMB_LAYER_POS_DEFAULT);
  node_ptr k = sym_intern(env, "k"), x = var("x"), y = var("y");
  SymbLayer_declare_constant(keep, k);
  SymbLayer_declare_state_var(gone, x, boolean());
  SymbLayer_declare_constant(gone, k);
  SymbLayer_declare_define(gone, y, nullptr, x);
  SymbTable_add_trigger(st, Journal::record, ST_TRIGGER_SYMBOL_REMOVE, &journal, false);
  SymbTable_remove_layer(st, gone);
  // The order is that of declaration in the layer. The constant k is reported although the layer
  // keep still holds it, so the trigger runs for each symbol of the layer and not only for those
  // that vanish from the table.
  std::vector<std::pair<int, node_ptr>> expected = {{1, x}, {1, k}, {1, y}};
  EXPECT_EQ(journal.calls, expected);
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, k));
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, x));
}

TEST_F(SymbLayerTest, VerboseDeclarationsAreLogged)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  OStream_ptr log = Logger_get_ostream(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)));
  // The logger's own stream is remembered so that it can be put back before the environment is
  // torn down.
  FILE *saved = OStream_get_stream(log);
  FILE *logged = std::tmpfile();
  ASSERT_NE(logged, nullptr);
  OStream_set_stream(log, logged);
  Journal journal;
  SymbTable_add_trigger(st, Journal::record, ST_TRIGGER_SYMBOL_ADD, &journal, false);
  // Raised before the layer is created, since the creation message is among the lines looked for.
  set_verbose_level(opts, 5);
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(l, var("x"), boolean());
  SymbLayer_committed_to_enc(l);
  set_verbose_level(opts, 0);
  // The log was written through this same stream, so it is flushed and rewound before reading
  // starts.
  std::fflush(logged);
  std::rewind(logged);
  std::string text;
  // The variable is an int because fgetc returns EOF as a value distinct from every character.
  for (int c; (c = std::fgetc(logged)) != EOF;) text.push_back(static_cast<char>(c));
  OStream_set_stream(log, saved);  // closes the temporary file
  // Each line is searched for on its own, so other messages may appear between them and their
  // order isn't checked.
  for (const char *line : {"SymbTable: created new layer 'l'\n",
                           "SymbCache: Calling add symbol triggers for symbol 'x'\n",
                           "SymbLayer 'l': declared new state variable 'x'\n",
                           "SymbLayer 'l': committed to 1 encodings\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in:\n" << text;
}

using SymbLayerDeathTest = SymbLayerTest;

// GoogleTest runs suites whose names end in DeathTest before the others. The statement under test
// exits in a child process, so the layer here is untouched and the normal TearDown still applies.
TEST_F(SymbLayerDeathTest, RemovingANonVariableAsAVariableStops)
{
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  // A variable array is a symbol of the layer but not a variable, which makes it a wrong argument
  // for SymbLayer_remove_var.
  SymbLayer_declare_variable_array(l, var("va"), integer());
  EXPECT_EXIT(SymbLayer_remove_var(l, var("va")), ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
