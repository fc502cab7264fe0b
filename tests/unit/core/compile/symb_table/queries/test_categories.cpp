// Symbol categories and their texts, the category filters and the lists
// of symbols restricted to named layers.
#include <string>
#include <vector>

#include "core/utils/NodeList.h"
#include "core/utils/array.h"
#include "model_fixture.h"

namespace {

// Checks how symbols are classified by what they depend on, and how filters and per-layer lists
// select from that classification. The first fixture uses the shared model and turns table rows
// into nodes, so expectations can be written as plain text. The second fixture starts from an
// empty table, where each test sets up its own layers and a list of layer names. Circular
// definitions are tried in both, to check that the error surfaces and that an interrupted walk
// leaves the table usable.
class CategoryTest : public qorvy_test::ModelTable {
 protected:
  node_ptr sym(const std::string &name)
  {
    if (name == "c") return c;
    if (name == "a[0]") return node(ARRAY, var("a"), num(0));
    if (name == "ad[0]") return node(ARRAY, var("ad"), num(0));
    return var(name.c_str());
  }
};

struct CategoryRow {
  const char *symbol;
  SymbolCategory category;
  const char *text;
};

TEST_F(CategoryTest, EachSymbolGetsTheCategoryOfWhatItDependsOn)
{
  // The rows cover the combinations of state, input and next among the defines, then arrays and
  // their elements, and end with a name that was not declared.
  const CategoryRow rows[] = {
      {"c", SYMBOL_CONSTANT, "constant"},
      {"f", SYMBOL_FROZEN_VAR, "frozen variable"},
      {"s", SYMBOL_STATE_VAR, "state variable"},
      {"i", SYMBOL_INPUT_VAR, "input variable"},
      {"d_s", SYMBOL_STATE_DEFINE, "state define"},
      {"d_f", SYMBOL_STATE_DEFINE, "state define"},  // frozen counts as state
      {"d_i", SYMBOL_INPUT_DEFINE, "input define"},
      {"d_si", SYMBOL_STATE_INPUT_DEFINE, "state input define"},
      {"d_n", SYMBOL_NEXT_DEFINE, "next define"},  // next only, whatever it applies to
      {"d_sn", SYMBOL_STATE_NEXT_DEFINE, "state next define"},
      {"d_in", SYMBOL_INPUT_NEXT_DEFINE, "input next define"},
      {"d_sin", SYMBOL_STATE_INPUT_NEXT_DEFINE, "state input next define"},
      {"d_c", SYMBOL_CONSTANT, "constant"},
      {"d_cat", SYMBOL_CONSTANT, "constant"},
      {"d_ref", SYMBOL_INPUT_NEXT_DEFINE, "input next define"},  // through the define it names
      {"d_elem", SYMBOL_STATE_DEFINE, "state define"},
      {"d_arr", SYMBOL_INPUT_DEFINE, "input define"},
      {"d_idx", SYMBOL_STATE_INPUT_DEFINE, "state input define"},  // array and computed index
      {"g", SYMBOL_FUNCTION, "function"},
      {"p", SYMBOL_PARAMETER, "parameter"},
      {"a", SYMBOL_VARIABLE_ARRAY, "variable array"},
      {"a[0]", SYMBOL_STATE_VAR, "state variable"},
      {"ad", SYMBOL_STATE_INPUT_DEFINE, "state input define"},
      {"ad_d", SYMBOL_INPUT_NEXT_DEFINE, "input next define"},  // a define kept in the body
      {"ad[0]", SYMBOL_STATE_INPUT_DEFINE, "state input define"},  // the category of its array
      {"undeclared", SYMBOL_INVALID, "invalid"},
  };
  // Category and text are checked in one pass, and SCOPED_TRACE names the row on a failure.
  for (const CategoryRow &row : rows) {
    SCOPED_TRACE(row.symbol);
    EXPECT_EQ(SymbTable_get_symbol_category(st, sym(row.symbol)), row.category);
    EXPECT_STREQ(SymbTable_sprint_category(st, sym(row.symbol)), row.text);
  }
  // Asked again, the memo gives the same answers.
  for (const CategoryRow &row : rows) EXPECT_EQ(SymbTable_get_symbol_category(st, sym(row.symbol)), row.category);
}

TEST_F(CategoryTest, AnArrayDefineNamingItselfEndsWithoutLooping)
{
  // The body lists s and the array itself. The inner mention adds no dependency, so s alone
  // decides and the result is a state define, not an error.
  SymbLayer_declare_array_define(model, var("self_ad"), nullptr, array_body({var("s"), var("self_ad")}));
  EXPECT_EQ(SymbTable_get_symbol_category(st, var("self_ad")), SYMBOL_STATE_DEFINE);
}

TEST_F(CategoryTest, ACircularDefineIsReportedWhenCategorised)
{
  // Both declarations succeed although loop2 does not exist yet at the first one. The cycle is
  // found when the category is asked for and the bodies are followed.
  define("loop1", node(AND, var("s"), var("loop2")));
  define("loop2", node(NOT, var("loop1")));
  EXPECT_TRUE(fails([&] { SymbTable_get_symbol_category(st, var("loop1")); }));
  EXPECT_NE(err().find("recursively defined"), std::string::npos);
}

// One expected answer for each of the three filters: state and frozen symbols, input symbols, and
// the two together.
struct FilterRow {
  const char *symbol;
  bool sf, i, sf_i;
};

TEST_F(CategoryTest, ReadyFiltersSelectBySectionOfATrace)
{
  // Variables pass the combined filter as well as their own, but among defines it takes just those
  // that mix state and input, such as d_si. A next is ignored beside another dependency, so d_sn
  // counts as state and d_in as input, while d_n alone passes none. The constant define d_c goes
  // with the state symbols, although the constant c passes no filter.
  const FilterRow rows[] = {
      {"s", true, false, true},       {"f", true, false, true},      {"i", false, true, true},
      {"c", false, false, false},     {"d_s", true, false, false},   {"d_i", false, true, false},
      {"d_si", false, false, true},   {"d_n", false, false, false},  {"d_sn", true, false, false},
      {"d_in", false, true, false},   {"d_sin", false, false, true}, {"d_c", true, false, false},
      {"g", false, false, false},     {"p", false, false, false},    {"a", false, false, false},
      {"ad", false, false, false},    {"a[0]", true, false, true},
  };
  for (const FilterRow &row : rows) {
    SCOPED_TRACE(row.symbol);
    EXPECT_EQ(SymbTable_iter_filter_sf_symbols(st, sym(row.symbol), nullptr), row.sf);
    EXPECT_EQ(SymbTable_iter_filter_i_symbols(st, sym(row.symbol), nullptr), row.i);
    EXPECT_EQ(SymbTable_iter_filter_sf_i_symbols(st, sym(row.symbol), nullptr), row.sf_i);
  }
  // This filter rejects elements of declared variable arrays; the array name and an ordinary
  // variable pass.
  EXPECT_FALSE(SymbTable_iter_filter_out_var_array_elems(st, sym("a[0]"), nullptr));
  EXPECT_TRUE(SymbTable_iter_filter_out_var_array_elems(st, sym("a"), nullptr));
  EXPECT_TRUE(SymbTable_iter_filter_out_var_array_elems(st, sym("s"), nullptr));
}

// Offers an empty table and an array of layer names to the list functions. Tests create the layers
// themselves, because which layers exist and in what order symbols were declared is what they
// check.
class LayerListTest : public qorvy_test::SymbEnv {
 protected:
  void SetUp() override
  {
    SymbEnv::SetUp();
    st = SymbTable_create(env);
    // Room for three names to start with. The entries are pointers to string literals, so the
    // strings themselves need no release.
    names = array_do_alloc(sizeof(char *), 3);
  }
  void TearDown() override
  {
    array_free(names);
    SymbTable_destroy(st);
    SymbEnv::TearDown();
  }

  // Copies the nodes into a vector that can be compared, and destroys the list. The caller hands
  // the list over and must not use it afterwards.
  std::vector<node_ptr> to_vector(NodeList_ptr list)
  {
    std::vector<node_ptr> out;
    for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it))
      out.push_back(NodeList_get_elem_at(list, it));
    NodeList_destroy(list);
    return out;
  }

  SymbTable_ptr st = nullptr;
  array_t *names = nullptr;
};

TEST_F(LayerListTest, ListsFollowTableOrderAndSkipUnknownLayerNames)
{
  SymbLayer_ptr a = SymbTable_create_layer(st, "a", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_ptr b = SymbTable_create_layer(st, "b", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_ptr other = SymbTable_create_layer(st, "other", SYMB_LAYER_POS_DEFAULT);
  // Declarations alternate between the layers.
  node_ptr s1 = var("s1"), s2 = var("s2"), f1 = var("f1"), i1 = var("i1"), i2 = var("i2"), so = var("so");
  // Layers a, b and other take turns, so an implementation that lists one layer after another
  // would give a different order from the table's.
  SymbLayer_declare_state_var(a, s1, boolean());
  SymbLayer_declare_input_var(b, i1, boolean());
  SymbLayer_declare_state_var(other, so, boolean());
  SymbLayer_declare_frozen_var(b, f1, boolean());
  SymbLayer_declare_state_var(a, s2, boolean());
  SymbLayer_declare_input_var(a, i2, boolean());
  node_ptr dsi = var("dsi"), ds = var("ds"), di = var("di");
  SymbLayer_declare_define(b, dsi, nullptr, node(AND, s1, i1));
  SymbLayer_declare_define(a, ds, nullptr, node(NOT, s2));
  SymbLayer_declare_define(other, var("dother"), nullptr, node(NOT, s2));
  SymbLayer_declare_define(b, di, nullptr, i2);

  // Names out of table order, one of them without a layer.
  array_insert_last(char *, names, const_cast<char *>("b"));
  array_insert_last(char *, names, const_cast<char *>("missing"));
  array_insert_last(char *, names, const_cast<char *>("a"));

  // The names put b before a, yet the result follows declaration: s1 from a, f1 from b, s2 from a.
  // The variable so is left out because its layer was not named.
  EXPECT_EQ(to_vector(SymbTable_get_layers_sf_vars(st, names)), (std::vector<node_ptr>{s1, f1, s2}));
  EXPECT_EQ(to_vector(SymbTable_get_layers_i_vars(st, names)), (std::vector<node_ptr>{i1, i2}));
  EXPECT_EQ(to_vector(SymbTable_get_layers_sf_i_vars(st, names)), (std::vector<node_ptr>{s1, i1, f1, s2, i2}));
  // The state define ds joins the variables. The mixed define dsi does not belong here, and dother
  // is dropped for its layer.
  EXPECT_EQ(to_vector(SymbTable_get_layers_sf_symbols(st, names)), (std::vector<node_ptr>{s1, f1, s2, ds}));
  EXPECT_EQ(to_vector(SymbTable_get_layers_i_symbols(st, names)), (std::vector<node_ptr>{i1, i2, di}));
  // The combined symbol list adds dsi but neither ds nor di, so it is not the union of the two
  // lists above.
  EXPECT_EQ(to_vector(SymbTable_get_layers_sf_i_symbols(st, names)), (std::vector<node_ptr>{s1, i1, f1, s2, i2, dsi}));
}

TEST_F(LayerListTest, AnErrorInsideAListLeavesNoLiveIterator)
{
  SymbLayer_ptr a = SymbTable_create_layer(st, "a", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_ptr bulk = SymbTable_create_layer(st, "bulk", SYMB_LAYER_POS_DEFAULT);
  // A pair of defines that refer to each other, in the layer to be listed, makes the filter raise
  // an error in the middle of the walk.
  SymbLayer_declare_define(a, var("loop1"), nullptr, node(NOT, var("loop2")));
  SymbLayer_declare_define(a, var("loop2"), nullptr, node(NOT, var("loop1")));
  // Fills a layer that is not named in the list. Removing these symbols later is what makes a
  // compaction due.
  for (int k = 0; k < 4000; ++k) SymbLayer_declare_state_var(bulk, named(k), boolean());
  array_insert_last(char *, names, const_cast<char *>("a"));
  // Taken while the bulk symbols are present, as the mark the capacity must fall below at the end.
  const uint32_t before = SymbCache_get_capacity(SymbTable_get_symb_cache(st));

  // The list is not returned when the error is raised, so the destroy call matters just for the
  // case where no error comes.
  EXPECT_TRUE(fails([&] { NodeList_destroy(SymbTable_get_layers_sf_symbols(st, names)); }));
  EXPECT_NE(err().find("recursively defined"), std::string::npos);
  // A callback that raises an error when called, which leaves the walk of SymbTable_foreach before
  // its normal end. The error manager travels in the argument, since a static function has no
  // access to the fixture.
  struct Stop {
    static void on(const SymbTable_ptr, node_ptr, void *arg)
    {
      ErrorMgr_rpterr(static_cast<ErrorMgr_ptr>(arg), "stop");
    }
  };
  EXPECT_TRUE(fails([&] { SymbTable_foreach(st, STT_ALL, Stop::on, errmgr()); }));

  // Neither walk holds the table back from compacting.
  for (int k = 0; k < 4000; ++k) SymbLayer_remove_var(bulk, named(k));
  // A live iterator would keep the table from compacting, so a smaller capacity shows that both
  // interrupted walks gave theirs up.
  EXPECT_LT(SymbCache_get_capacity(SymbTable_get_symb_cache(st)), before);
}

TEST_F(LayerListTest, NoKnownLayerGivesAnEmptyList)
{
  // The table holds a variable, so the empty lists come from the unknown layer name and not from
  // an empty table.
  SymbLayer_declare_state_var(SymbTable_create_layer(st, "a", SYMB_LAYER_POS_DEFAULT), var("x"), boolean());
  array_insert_last(char *, names, const_cast<char *>("nowhere"));
  EXPECT_TRUE(to_vector(SymbTable_get_layers_sf_i_symbols(st, names)).empty());
  EXPECT_TRUE(to_vector(SymbTable_get_layers_sf_vars(st, names)).empty());
}

}  // namespace
