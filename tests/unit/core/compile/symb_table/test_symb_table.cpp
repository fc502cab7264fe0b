// The symbol table: generated layer names, removal and renaming, layer
// classes, handled hashes, copies and the definitions it asks for.
#include <string>
#include <vector>

#include "core/compile/compileFlatten.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/compile/symb_table/NFunction.h"
#include "core/node/anonymizers/NodeAnonymizerDot.h"
#include "core/utils/NodeList.h"
#include "core/utils/ustring.h"
#include "core/utils/Set.h"
#include "symb_fixture.h"

namespace {

using qorvy_test::Journal;

// Checks the table as the owner of layers: how it names, renames, classifies, removes and copies
// them, and how its caches follow such changes. Each test gets a fresh table in st, built on the
// environment of the base fixture and destroyed before it. Several tests make a second table on
// the same environment to tell state kept per table from state shared by all, and destroy that one
// themselves. The last test works on the table returned by table() instead of st.
class SymbTableTest : public qorvy_test::SymbEnv {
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

  // Copies the layer names of a class into strings. A null array gives an empty vector, just like
  // a class without layers, so tests that care about the difference also ask
  // SymbTable_layer_class_exists.
  std::vector<std::string> class_names(SymbTable_ptr t, const char *cls)
  {
    std::vector<std::string> out;
    array_t *names = SymbTable_get_class_layer_names(t, cls);
    for (int i = 0; names != nullptr && i < array_size(names); ++i) out.push_back(array_fetch(char *, names, i));
    return out;
  }

  SymbTable_ptr st = nullptr;
};

TEST_F(SymbTableTest, UnnamedLayersAreNumberedPerTable)
{
  EXPECT_STREQ(SymbLayer_get_name(SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT)), "__TempLayer_0");
  EXPECT_STREQ(SymbLayer_get_name(SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT)), "__TempLayer_1");
  SymbTable_ptr other = SymbTable_create(env);
  // A second table starts again at 0 although st has already reached 1, so the counter belongs to
  // the table.
  EXPECT_STREQ(SymbLayer_get_name(SymbTable_create_layer(other, nullptr, SYMB_LAYER_POS_TOP)), "__TempLayer_0");
  SymbTable_destroy(other);
  EXPECT_TRUE(SymbTable_has_layer(st, "__TempLayer_1"));
}

TEST_F(SymbTableTest, ADuplicateLayerNameIsRefused)
{
  SymbLayer_ptr model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(model, var("x"), boolean());
  // The refusal must come before the existing layer is touched: the same object is still found
  // under the name afterwards, and the list still has one entry.
  EXPECT_TRUE(fails([&] { SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT); }));
  EXPECT_NE(err().find("a layer named 'model' already exists"), std::string::npos);
  EXPECT_EQ(SymbTable_get_layer(st, "model"), model);
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st)), 1u);
  SymbTable_create_layer(st, "other", SYMB_LAYER_POS_DEFAULT);
  // Renaming obeys the same rule as creation. After the refusal both layers keep the names they
  // had.
  EXPECT_TRUE(fails([&] { SymbTable_rename_layer(st, "other", "model"); }));
  EXPECT_EQ(SymbTable_get_layer(st, "model"), model);
  EXPECT_TRUE(SymbTable_has_layer(st, "other"));
}

TEST_F(SymbTableTest, RemovedLayersLeaveEveryClass)
{
  SymbLayer_ptr a = SymbTable_create_layer(st, "a", SYMB_LAYER_POS_DEFAULT);
  SymbTable_create_layer(st, "b", SYMB_LAYER_POS_DEFAULT);
  // Has to precede the calls below, where a null class name stands for this default class.
  SymbTable_set_default_layers_class_name(st, "Model Class");
  SymbTable_layer_add_to_class(st, "a", nullptr);
  SymbTable_layer_add_to_class(st, "b", nullptr);
  SymbTable_layer_add_to_class(st, "a", nullptr);  // kept once
  SymbTable_layer_add_to_class(st, "a", "Artifacts Class");
  EXPECT_EQ(class_names(st, "Model Class"), (std::vector<std::string>{"a", "b"}));
  // The layer is now in two classes, and the single answer is Model Class, which is both the
  // default class and the first one it joined.
  EXPECT_STREQ(SymbTable_get_class_of_layer(st, "a"), "Model Class");
  EXPECT_TRUE(SymbTable_is_layer_in_class(st, "a", "Artifacts Class"));

  // The pointer a is dead after this call, so everything that follows asks by name.
  SymbTable_remove_layer(st, a);
  EXPECT_EQ(SymbTable_get_layer(st, "a"), nullptr);
  EXPECT_FALSE(SymbTable_has_layer(st, "a"));
  EXPECT_EQ(class_names(st, "Model Class"), (std::vector<std::string>{"b"}));
  EXPECT_EQ(class_names(st, "Artifacts Class"), std::vector<std::string>{});
  EXPECT_EQ(SymbTable_get_class_of_layer(st, "a"), nullptr);
  // A class outlives its last layer: it is empty now but still exists, unlike a name that was
  // never used.
  EXPECT_TRUE(SymbTable_layer_class_exists(st, "Artifacts Class"));
  EXPECT_FALSE(SymbTable_layer_class_exists(st, "Nowhere"));
}

TEST_F(SymbTableTest, RemovingAForeignLayerOnlyCleansTheClasses)
{
  SymbTable_create_layer(st, "shared", SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(st, "shared", "C");
  SymbTable_ptr other = SymbTable_create(env);
  SymbLayer_ptr foreign = SymbTable_create_layer(other, "shared", SYMB_LAYER_POS_DEFAULT);
  // The two tables hold different layers with one name. Classes store names, so C loses its entry,
  // while the list of layers goes by object, so the layer of st stays. The foreign layer isn't
  // destroyed either and still belongs to the other table.
  SymbTable_remove_layer(st, foreign);
  EXPECT_EQ(class_names(st, "C"), std::vector<std::string>{});
  EXPECT_TRUE(SymbTable_has_layer(st, "shared"));
  EXPECT_EQ(SymbTable_get_layer(other, "shared"), foreign);
  SymbTable_destroy(other);
}

TEST_F(SymbTableTest, RenamingMovesTheNameEverywhere)
{
  SymbLayer_ptr l = SymbTable_create_layer(st, "old", SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(st, "old", "C");
  // The old name is passed as the layer's own string, which this very call replaces. The table
  // must therefore finish with that pointer, or work from a copy, before the string is released.
  SymbTable_rename_layer(st, SymbLayer_get_name(l), "new");
  // The layer object stays the same; the lookup, the class list and the layer itself must all
  // agree on the new name.
  EXPECT_EQ(SymbTable_get_layer(st, "new"), l);
  EXPECT_EQ(SymbTable_get_layer(st, "old"), nullptr);
  EXPECT_EQ(class_names(st, "C"), std::vector<std::string>{"new"});
  EXPECT_STREQ(SymbLayer_get_name(l), "new");
}

TEST_F(SymbTableTest, HandledHashesAreRegisteredOnceAndEmptiedOnRemovalOnly)
{
  Journal journal;
  hash_ptr h = SymbTable_get_handled_hash_ptr(st, "memo", nullptr, nullptr, nullptr, nullptr,
                                              SymbTable_clear_handled_remove_action_hash, nullptr);
  // The name memo identifies the hash, so this request returns the existing one and its differing
  // add action has no effect.
  hash_ptr again = SymbTable_get_handled_hash_ptr(st, "memo", nullptr, nullptr, nullptr, Journal::record,
                                                  SymbTable_clear_handled_remove_action_hash, nullptr);
  EXPECT_EQ(h, again);
  // The add action of the second request was ignored.
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  insert_assoc(h, var("key"), var("value"));
  // Declarations must leave the memo alone: had the journal been installed it would have calls by
  // now, and had the hash been cleared the key would be gone.
  SymbLayer_declare_state_var(l, var("x"), boolean());
  SymbLayer_declare_state_var(l, var("y"), boolean());
  EXPECT_TRUE(journal.calls.empty());
  EXPECT_EQ(find_assoc(h, var("key")), var("value"));
  // Removing one variable empties the whole memo, even though the stored key has nothing to do
  // with x.
  SymbLayer_remove_var(l, var("x"));
  EXPECT_EQ(find_assoc(h, var("key")), nullptr);

  // Without a remove action the memo keeps its entries.
  hash_ptr keep = SymbTable_get_handled_hash_ptr(st, "coi", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  insert_assoc(keep, var("key"), var("value"));
  // This removal would clear the first hash again, but the one named coi was registered without
  // any action and so isn't affected.
  SymbLayer_remove_var(l, var("y"));
  EXPECT_EQ(find_assoc(keep, var("key")), var("value"));
}

TEST_F(SymbTableTest, TheSimplificationMemoIsEmptiedWhenALayerGoes)
{
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  insert_assoc(SymbTable_get_simplification_hash(st), var("a"), var("b"));
  // The layer holds no symbols, so the memo must be emptied by the removal of the layer itself and
  // not just by the removal of a symbol.
  SymbTable_remove_layer(st, l);
  EXPECT_EQ(find_assoc(SymbTable_get_simplification_hash(st), var("a")), nullptr);
}

TEST_F(SymbTableTest, ACopyIsSelfContainedAndSkipsTheBlacklist)
{
  node_ptr a = sym_intern(env, "a"), b = sym_intern(env, "b");
  node_ptr values = node(CONS, a, node(CONS, b, nullptr));
  // The enumeration values are declared in a layer of their own, apart from the variable that uses
  // them, to see where the copy puts them.
  SymbLayer_ptr consts = SymbTable_create_layer(st, "consts", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_ptr model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(st, "model", "Model Class");
  SymbLayer_declare_constant(consts, a);
  SymbLayer_declare_constant(consts, b);
  node_ptr e = var("e"), n = var("n"), d = var("d"), skipped = var("skipped");
  SymbLayer_declare_state_var(model, e, SymbType_create(env, SYMB_TYPE_ENUM, values));
  SymbLayer_declare_input_var(model, n, integer());
  SymbLayer_declare_frozen_var(model, skipped, boolean());
  SymbLayer_declare_define(model, d, nullptr, node(AND, e, n));
  SymbType_ptr args[] = {SymbTablePkg_integer_type(env)};
  SymbLayer_declare_function(model, var("fun"), nullptr,
                             SymbType_create_nfunction(env, NFunction_create_uninterpreted(1, args, SymbTablePkg_boolean_type(env))));

  Set_t blacklist = Set_AddMember(Set_MakeEmpty(), skipped);
  SymbTable_ptr copy = SymbTable_copy(st, blacklist);
  Set_ReleaseSet(blacklist);
  // The original goes before any check is made, so a type or layer the copy merely borrowed would
  // be dangling in the lines below.
  SymbTable_destroy(st);  // the copy owns what it holds
  // TearDown destroys st, so it needs a live table again.
  st = SymbTable_create(env);

  SymbLayer_ptr cmodel = SymbTable_get_layer(copy, "model");
  ASSERT_NE(cmodel, nullptr);
  // In the original a and b were declared only in consts. The copied model layer also holds the
  // values its enumeration needs, so it doesn't depend on another layer for them.
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(cmodel, a));
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(cmodel, b));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(copy, e));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(copy, n));
  EXPECT_FALSE(SymbTable_is_symbol_declared(copy, skipped));
  // Equal expressions built with node() are the same object, so comparing pointers compares the
  // whole body.
  EXPECT_EQ(SymbTable_get_define_body(copy, d), node(AND, e, n));
  EXPECT_TRUE(SymbType_is_function(SymbTable_get_function_type(copy, var("fun"))));
  EXPECT_EQ(SymbType_get_enum_type_values(SymbTable_get_var_type(copy, e)), values);
  EXPECT_STREQ(SymbTable_get_class_of_layer(copy, "model"), "Model Class");
  // The layer was created with the default policy; the copy carries over the resolved one.
  EXPECT_EQ(SymbLayer_get_insert_policy(cmodel), SYMB_LAYER_POS_BOTTOM);
  SymbTable_destroy(copy);
}

TEST_F(SymbTableTest, AnAnonymisedCopyRenamesNamesAndEnumerationValues)
{
  node_ptr a = sym_intern(env, "a"), b = sym_intern(env, "b");
  node_ptr values = node(CONS, a, node(CONS, b, nullptr));
  SymbLayer_ptr model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_constant(model, a);
  SymbLayer_declare_constant(model, b);
  node_ptr e = var("e"), d = var("d");
  SymbLayer_declare_state_var(model, e, SymbType_create(env, SYMB_TYPE_ENUM, values));
  SymbLayer_declare_define(model, d, nullptr, e);

  NodeAnonymizerDot_ptr anon = NodeAnonymizerDot_create(env, "x", 64);
  NodeAnonymizerBase_ptr base = NODE_ANONYMIZER_BASE(anon);
  SymbTable_ptr copy = SymbTable_anonymize(st, nullptr, base);
  // Asking the same anonymizer again returns the name it gave while copying, which is how the test
  // finds the renamed symbols.
  node_ptr ae = NodeAnonymizerBase_map_expr(base, e);
  node_ptr avalues = NodeAnonymizerBase_map_expr(base, values);
  // Stops here if the name didn't change, because the next two checks would then contradict each
  // other.
  ASSERT_NE(ae, e);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(copy, ae));
  EXPECT_FALSE(SymbTable_is_symbol_declared(copy, e));
  EXPECT_EQ(SymbType_get_enum_type_values(SymbTable_get_var_type(copy, ae)), avalues);
  // The renamed values must be declared too, not just appear in the type. The list is a chain of
  // CONS cells ending in null.
  for (node_ptr v = avalues; v != nullptr; v = cdr(v)) EXPECT_TRUE(SymbTable_is_symbol_constant(copy, car(v)));
  node_ptr ad = NodeAnonymizerBase_map_expr(base, d);
  EXPECT_EQ(SymbTable_get_define_body(copy, ad), e);  // bodies stay as they are
  SymbTable_destroy(copy);
  NodeAnonymizerDot_destroy(anon);
}

TEST_F(SymbTableTest, GeneratedNamesAvoidDeclaredOnes)
{
  SymbLayer_ptr l = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(l, var("__det_0"), boolean());
  // The generator skips 0 because that name is declared. It doesn't declare what it returns, and
  // the next call still moves on to 2, so an unused name isn't handed out twice.
  node_ptr det = SymbTable_get_determinization_var_name(st);
  EXPECT_EQ(det, var("__det_1"));
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, det));
  EXPECT_EQ(SymbTable_get_determinization_var_name(st), var("__det_2"));

  node_ptr first = SymbTable_get_fresh_symbol_name(st, "tmp_");
  SymbTable_ptr other = SymbTable_create(env);
  node_ptr second = SymbTable_get_fresh_symbol_name(other, "tmp_");
  EXPECT_NE(first, second);  // one counter for all tables
  SymbTable_destroy(other);
  // A prefix much longer than any fixed buffer.
  std::string prefix(200, 'p');
  node_ptr longer = SymbTable_get_fresh_symbol_name(st, prefix.c_str());
  // The name is a qualified node: its cdr is the atom, and the car of the atom holds the interned
  // string.
  const char *text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(cdr(longer))));
  // With a start position of 0, rfind only tests whether the text begins with the prefix. The size
  // check then shows that something was added after it.
  EXPECT_EQ(std::string(text).rfind(prefix, 0), 0u);
  EXPECT_GT(std::string(text).size(), prefix.size());
  // Without a prefix the generator falls back to its own.
  node_ptr def = SymbTable_get_fresh_symbol_name(st, nullptr);
  text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(cdr(def))));
  EXPECT_EQ(std::string(text).rfind("__fresh_var_", 0), 0u);
}

TEST_F(SymbTableTest, DefinitionsExpandDefinesAndReportCycles)
{
  SymbTable_ptr main_table = table();
  SymbLayer_ptr l = SymbTable_create_layer(main_table, "defs", SYMB_LAYER_POS_DEFAULT);
  node_ptr x = var("x"), d1 = var("d1"), d2 = var("d2"), c1 = var("c1"), c2 = var("c2");
  SymbLayer_declare_state_var(l, x, boolean());
  // Bodies are written in the define's context: names are atoms.
  SymbLayer_declare_define(l, d1, nullptr, node(NOT, sym_intern(env, "x")));
  // The expansion goes through two levels: d2 is d1 & x, d1 is !x, and the atoms resolve to the
  // declared variable, giving !x & x.
  SymbLayer_declare_define(l, d2, nullptr, node(AND, sym_intern(env, "d1"), sym_intern(env, "x")));
  // Flattened bodies are private nodes: compare their shared forms.
  MasterNormalizer_ptr normalizer = MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
  node_ptr body = Flatten_GetDefinition(main_table, d2, true);
  EXPECT_EQ(MasterNormalizer_normalize_node(normalizer, body), node(AND, node(NOT, x), x));
  // Computed once, then served from the cache.
  EXPECT_EQ(SymbCache_get_define_flatten_body(SymbTable_get_symb_cache(main_table), d2), body);
  // The same pointer must come back, not merely an equal expression.
  EXPECT_EQ(Flatten_GetDefinition(main_table, d2, true), body);
  // A variable has no body to expand and is its own definition.
  EXPECT_EQ(Flatten_GetDefinition(main_table, x, true), x);

  // The define c2 doesn't exist yet at this point, so a body isn't resolved when it is declared.
  // The cycle shows up only when c1 is expanded: c1 leads to c2 and c2 back to c1.
  SymbLayer_declare_define(l, c1, nullptr, sym_intern(env, "c2"));
  SymbLayer_declare_define(l, c2, nullptr, sym_intern(env, "c1"));
  EXPECT_TRUE(fails([&] { Flatten_GetDefinition(main_table, c1, true); }));
  EXPECT_NE(err().find("recursively defined: "), std::string::npos);
  EXPECT_TRUE(fails([&] { Flatten_GetDefinition(main_table, var("nowhere"), true); }));

  // A define whose body names an undefined symbol fails the same way on
  // every request (it is not left marked as being expanded).
  node_ptr bad = var("bad");
  SymbLayer_declare_define(l, bad, nullptr, sym_intern(env, "missing"));
  // The second attempt is the one that matters. If the first failure left bad marked as in
  // progress, the second would be reported as a recursion instead of a missing symbol.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Marks where the output of this attempt begins, so the text of the earlier cycle error can't
    // satisfy or spoil the checks.
    std::size_t before = err().size();
    EXPECT_TRUE(fails([&] { Flatten_GetDefinition(main_table, bad, true); }));
    std::string text = err().substr(before);
    EXPECT_NE(text.find("missing"), std::string::npos) << text;
    EXPECT_EQ(text.find("recursively"), std::string::npos) << text;
  }
}

}  // namespace
