// Committing layers and the variable order: order lists by order type and
// bit interleaving, placement by ordering groups with a reshuffle, the skip
// after a dynamic reordering, forced orders, and listing and writing the
// order as an ordering file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bdd_env.h"
#include "core/enc/enc.h"
#include "core/enc/encUtils.h"

#include <unistd.h>

namespace qorvy_test {
namespace {

// Checks where variables land when layers are committed, by reading the order back as names. Some
// tests commit to the Boolean encoder alone and ask order_list for the list a commit would work
// from; others commit to the BDD encoder and compare order(). Groups reach the encoder through
// make_enc, which has to run before the commits whose placement they steer, or through a forced
// order afterwards. Whether a reshuffle took place is told from the captured log as well as from
// the final order.
class BddEncOrder : public BddEncEnv {
 protected:
  void TearDown() override
  {
    // Runs ahead of the base teardown, so that one works at level 0 even when a test ended early
    // with the level raised.
    set_verbose_level(opts(), 0);
    BddEncEnv::TearDown();
  }

  // Computes the order list of the named layers without committing them to enc; callers commit
  // them to bool_enc first. The layers are handed over in the sequence of the names, and
  // interleaved is written by the call.
  std::vector<std::string> order_list(std::initializer_list<const char *> layer_names, bool *interleaved)
  {
    NodeList_ptr layers = NodeList_create();
    // The list holds node_ptr, hence the cast. Destroying the list leaves the layers alone: tests
    // pass the same names again in later calls.
    for (const char *n : layer_names) NodeList_append(layers, reinterpret_cast<node_ptr>(SymbTable_get_layer(st, n)));
    NodeList_ptr l = bdd_enc_append_bool_vars_from_layers(enc, layers, interleaved);
    NodeList_destroy(layers);
    return names(l);
  }

  // A one-name-per-group set of groups.
  OrdGroups_ptr groups_of(std::initializer_list<node_ptr> vars)
  {
    // Each variable gets a fresh group, so the argument order becomes the group order. Tests that
    // hand the result to make_enc do not destroy it, while the one that calls BddEnc_force_order
    // does.
    OrdGroups_ptr g = OrdGroups_create();
    for (node_ptr v : vars) OrdGroups_add_variable(g, v, OrdGroups_create_group(g));
    return g;
  }

  std::string read(const std::string &path)
  {
    FILE *f = std::fopen(path.c_str(), "r");
    // A text that no expected order equals, so a missing file shows up as a readable mismatch.
    if (f == nullptr) return "<missing>";
    std::string text = FrameworkEnv::read_file(f);
    std::fclose(f);
    return text;
  }
};

TEST_F(BddEncOrder, TheFirstLayerIsPlacedInDeclarationOrderWithoutReshuffle)
{
  SymbLayer_ptr m = layer("m");
  node_ptr a = var("a"), b = var("b");
  SymbLayer_declare_state_var(m, a, bool_type());
  SymbLayer_declare_state_var(m, b, bool_type());
  capture_log();
  // A reshuffle is recognised by its message, so the check below depends on messages being let
  // through during the commit.
  set_verbose_level(opts(), 5);
  commit("m");
  set_verbose_level(opts(), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"a", "next(a)", "b", "next(b)"}));
  EXPECT_EQ(log().find("Reshuffling"), std::string::npos) << log();
}

TEST_F(BddEncOrder, OrderTypesChooseThePasses)
{
  SymbLayer_ptr m = layer("m");
  node_ptr s = var("s"), i = var("i"), f = var("f");
  SymbLayer_declare_state_var(m, s, bool_type());
  SymbLayer_declare_input_var(m, i, bool_type());
  SymbLayer_declare_frozen_var(m, f, bool_type());
  // Only the Boolean encoder gets the layer. With nothing committed to enc, the calls below all
  // start from the same empty order.
  BaseEnc_commit_layer(BASE_ENC(bool_enc), "m");
  struct Row {
    int type;
    std::vector<std::string> list;
  } rows[] = {
      {VARS_ORD_INPUTS_BEFORE, {"i", "s", "f"}},    {VARS_ORD_INPUTS_AFTER, {"s", "f", "i"}},
      {VARS_ORD_TOPOLOGICAL, {"s", "i", "f"}},      {VARS_ORD_INPUTS_BEFORE_BI, {"i", "s", "f"}},
      {VARS_ORD_INPUTS_AFTER_BI, {"s", "f", "i"}}, {VARS_ORD_TOPOLOGICAL_BI, {"s", "i", "f"}},
  };
  // The _BI types give the same lists as their plain partners here, because three Booleans have no
  // bits to interleave.
  for (const Row &r : rows) {
    set_vars_order_type(opts(), r.type);
    // Preset to the opposite of the expected answer, so a call that left it unwritten would fail.
    bool interleaved = true;
    EXPECT_EQ(order_list({"m"}, &interleaved), r.list) << Enc_vars_ord_to_string(r.type);
    EXPECT_FALSE(interleaved) << "one layer";
  }
}

TEST_F(BddEncOrder, BitInterleavingSortsBitsAcrossLayers)
{
  SymbLayer_ptr m = layer("m"), n = layer("n");
  node_ptr b = var("b"), w = var("w"), v = var("v");
  SymbLayer_declare_state_var(m, b, bool_type());
  SymbLayer_declare_state_var(m, w, word_type(2));
  SymbLayer_declare_state_var(n, v, word_type(2));
  BaseEnc_commit_layer(BASE_ENC(bool_enc), "m");
  BaseEnc_commit_layer(BASE_ENC(bool_enc), "n");
  set_vars_order_type(opts(), VARS_ORD_TOPOLOGICAL_BI);
  bool interleaved = true;
  // A word enters as its bits, highest first. A single layer reports no interleaving even under a
  // _BI type.
  EXPECT_EQ(order_list({"m"}, &interleaved), (std::vector<std::string>{"b", "w.1", "w.0"}));
  EXPECT_FALSE(interleaved);
  // Bits of equal index meet, in layer order: w.1 with v.1, then w.0 with v.0. The Boolean b has
  // no index and stays in front.
  EXPECT_EQ(order_list({"m", "n"}, &interleaved), (std::vector<std::string>{"b", "w.1", "v.1", "w.0", "v.0"}));
  EXPECT_TRUE(interleaved);
  // Without interleaving the bits stay with their words.
  set_vars_order_type(opts(), VARS_ORD_TOPOLOGICAL);
  // interleaved is still true from the call before, so the check after this one shows that it is
  // written back to false.
  EXPECT_EQ(order_list({"m", "n"}, &interleaved), (std::vector<std::string>{"b", "w.1", "w.0", "v.1", "v.0"}));
  EXPECT_FALSE(interleaved);
  // Words left out when their bits are not to be encoded.
  OptsHandler_set_bool_option_value(opts(), "bdd_encode_word_bits", false);
  EXPECT_EQ(order_list({"m", "n"}, &interleaved), (std::vector<std::string>{"b"}));
  OptsHandler_set_bool_option_value(opts(), "bdd_encode_word_bits", true);
}

TEST_F(BddEncOrder, SortedInsertionInterleavesBitsHighestFirst)
{
  node_ptr a = var("a"), b = var("b"), c = var("c");
  NodeList_ptr l = NodeList_create();
  // The marks carry over from one insertion to the next, so one set serves the whole list and is
  // destroyed only after the last bit.
  EncSortMarks_ptr marks = EncSortMarks_create();
  // Traced: a.1 a.0, then b.1 goes behind a.1 and b.0 behind a.0, giving a.1 b.1 a.0 b.0. The
  // plain variable c goes ahead of the bits, and b.2, higher than the others, slips in between c
  // and a.1.
  for (node_ptr n : {bit(a, 1), bit(a, 0), bit(b, 1), bit(b, 0), c, bit(b, 2)}) {
    Enc_append_bit_to_sorted_list(st, l, n, marks);
  }
  EncSortMarks_destroy(marks);
  EXPECT_EQ(names(l), (std::vector<std::string>{"c", "b.2", "a.1", "b.1", "a.0", "b.0"}));
}

TEST_F(BddEncOrder, AVariableGroupedBeforeOldOnesIsPlacedByAReshuffle)
{
  node_ptr x = var("x"), z = var("z");
  SymbLayer_declare_state_var(layer("lx"), x, bool_type());
  SymbLayer_declare_state_var(layer("lz"), z, bool_type());
  // The groups are in the reverse of the commit order, so z has to end up above levels that x
  // already holds.
  make_enc(groups_of({z, x}));
  commit("lx");
  EXPECT_EQ(order(), (std::vector<std::string>{"x", "next(x)"}));
  commit("lz");
  EXPECT_EQ(order(), (std::vector<std::string>{"z", "next(z)", "x", "next(x)"}));
  // The pairs stay together under reordering.
  dd_reorder(dd, REORDER_SIFT, 0);
  // Sifting may put x and z either way round, so only the distance inside a pair is checked.
  for (node_ptr v : {x, z}) EXPECT_EQ(level_of(next(v)), level_of(v) + 1);
}

TEST_F(BddEncOrder, ALayerPlacedAfterTheOldVariablesNeedsNoReshuffle)
{
  node_ptr x = var("x"), z = var("z");
  SymbLayer_declare_state_var(layer("lx"), x, bool_type());
  SymbLayer_declare_state_var(layer("lz"), z, bool_type());
  // Here the groups follow the commit order: z belongs below x, where it lands without moving
  // anything.
  make_enc(groups_of({x, z}));
  commit("lx");
  capture_log();
  set_verbose_level(opts(), 5);
  commit("lz");
  set_verbose_level(opts(), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"x", "next(x)", "z", "next(z)"}));
  EXPECT_EQ(log().find("Reshuffling"), std::string::npos) << log();
}

TEST_F(BddEncOrder, AfterADynamicReorderingTheReshuffleIsSkipped)
{
  node_ptr x = var("x"), z = var("z");
  SymbLayer_declare_state_var(layer("lx"), x, bool_type());
  SymbLayer_declare_state_var(layer("lz"), z, bool_type());
  make_enc(groups_of({z, x}));
  commit("lx");
  dd_reorder(dd, REORDER_SIFT, 0);
  // The skip hinges on this count. At 0, the commit of lz would bring z to the top, as these same
  // groups do without a reordering.
  ASSERT_GT(BddEnc_get_reordering_count(enc), 0);
  capture_log();
  set_verbose_level(opts(), 1);
  commit("lz");
  set_verbose_level(opts(), 0);
  EXPECT_NE(log().find("BddEnc: Warning:\nSkipping reshuffle as dynamic reordering occurred.\n"), std::string::npos)
      << log();
  // The groups ask for z first, but it stays below x.
  EXPECT_EQ(order(), (std::vector<std::string>{"x", "next(x)", "z", "next(z)"}));
  BddEnc_reset_reordering_count(enc);
  EXPECT_EQ(BddEnc_get_reordering_count(enc), 0);
}

TEST_F(BddEncOrder, GroupsOfAnOrderingFilePlaceBitsAndVariables)
{
  SymbLayer_ptr m = layer("m");
  node_ptr a = var("a"), x = var("x"), i = var("i");
  // Three values take two bits, x.1 and x.0.
  SymbLayer_declare_state_var(m, x, enum_type(list({atom("p"), atom("q"), atom("r")})));
  SymbLayer_declare_state_var(m, a, bool_type());
  SymbLayer_declare_input_var(m, i, bool_type());
  BaseEnc_commit_layer(BASE_ENC(bool_enc), "m");
  NodeList_ptr file = NodeList_create();
  for (node_ptr n : {a, bit(x, 0), x}) NodeList_append(file, n);
  // The groups are built through bool_enc, so the layer has to be committed there beforehand for
  // the bits of x to be known.
  OrdGroups_ptr groups = enc_utils_create_vars_ord_groups(bool_enc, file);
  NodeList_destroy(file);
  make_enc(groups);
  // Commits to enc alone, since bool_enc already has the layer.
  BaseEnc_commit_layer(BASE_ENC(enc), "m");
  // i comes first in the order list and is in no group; then the groups
  // in their order: a, x.0 where it is written, x.1 where x is.
  EXPECT_EQ(order(), (std::vector<std::string>{"i", "a", "next(a)", "x.0", "next(x.0)", "x.1", "next(x.1)"}));
}

TEST_F(BddEncOrder, ForcingAnOrderMovesEveryCommittedVariable)
{
  SymbLayer_ptr m = layer("m");
  node_ptr a = var("a"), b = var("b"), c = var("c");
  for (node_ptr v : {a, b, c}) SymbLayer_declare_state_var(m, v, bool_type());
  commit("m");
  ASSERT_EQ(order(), (std::vector<std::string>{"a", "next(a)", "b", "next(b)", "c", "next(c)"}));
  OrdGroups_ptr g = groups_of({c, a});
  BddEnc_force_order(enc, g);
  // Destroyed before the order is read, so the forced order cannot lean on the groups living on.
  OrdGroups_destroy(g);
  // b is in no group: it keeps its place in the order list after a.
  EXPECT_EQ(order(), (std::vector<std::string>{"c", "next(c)", "a", "next(a)", "b", "next(b)"}));

  FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("b\na\nc\n", f);
  // Writing left the position at the end of the file; without the rewind the reader would find no
  // names.
  std::rewind(f);
  BddEnc_force_order_from_file(enc, f);
  std::fclose(f);
  EXPECT_EQ(order(), (std::vector<std::string>{"b", "next(b)", "a", "next(a)", "c", "next(c)"}));
}

TEST_F(BddEncOrder, TheOrderIsListedAndWrittenAsAnOrderingFile)
{
  NodeList_ptr empty = BddEnc_get_var_ordering(enc, true);
  EXPECT_TRUE(names(empty).empty()) << "no variable but index 0";

  SymbLayer_ptr m = layer("m");
  node_ptr a = var("a"), x = var("x");
  SymbLayer_declare_state_var(m, a, bool_type());
  SymbLayer_declare_state_var(m, x, enum_type(list({atom("p"), atom("q"), atom("r")})));
  commit("m");
  // With true each bit is listed, with false the bits of x fold into one entry. The next variables
  // appear in neither list.
  EXPECT_EQ(names(BddEnc_get_var_ordering(enc, true)), (std::vector<std::string>{"a", "x.1", "x.0"}));
  EXPECT_EQ(names(BddEnc_get_var_ordering(enc, false)), (std::vector<std::string>{"a", "x"}));

  FILE *out = fw.capture_output();
  ASSERT_NE(out, nullptr);
  const std::string before = get_output_order_file(opts());
  EXPECT_EQ(BddEnc_write_var_ordering(enc, nullptr, true), 0);
  EXPECT_EQ(FrameworkEnv::read_file(out), "a\nx.1\nx.0\n");
  EXPECT_EQ(get_output_order_file(opts()), before) << "a null name leaves the option";

  // mkstemp overwrites the X's, so the name must be a writable array. It also opens the file; the
  // descriptor is closed because the writer opens the path by name.
  char path[] = "/tmp/qorvy_order_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(BddEnc_write_var_ordering(enc, path, false), 0);
  EXPECT_EQ(read(path), "a\nx\n");
  // Unlike the null name above, a real one is stored in the option.
  EXPECT_EQ(std::string(get_output_order_file(opts())), path);
  std::remove(path);

  EXPECT_TRUE(fails([&] { BddEnc_write_var_ordering(enc, "/nonexistent-dir/o.ord", true); }));
  EXPECT_NE(err().find("output_order: unable to open file /nonexistent-dir/o.ord"), std::string::npos) << err();
}

}  // namespace
}  // namespace qorvy_test
