// Ordering groups and the groups of ordering files: Boolean variables and
// bits, scalar variables whose bits are written apart, repeated and
// undeclared names, and reading files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/enc/OrdGroups.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/encUtils.h"
#include "core/utils/NodeList.h"
#include "enc_env.h"

namespace qorvy_test {
namespace {

// Builds ordering groups from name lists and from files, and compares them group by group. SetUp
// declares Booleans a and b and scalar x in layer m, then commits m to a Boolean encoding, which
// gives x its bits. Tests fill groups through build() or the file parser and read it with
// contents(); TearDown destroys the groups, then the encoding, then the environment.
class OrdGroupsTest : public EncEnv {
 protected:
  void SetUp() override
  {
    EncEnv::SetUp();
    a = var("a");
    x = var("x");
    b = var("b");
    bool_enc = BoolEnc_create(st);
    SymbLayer_ptr m = layer("m");
    SymbLayer_declare_state_var(m, a, bool_type());
    // Three values need two bits, which the tests see as x.1 and x.0. The variables are declared
    // before the commit below, so the encoding finds them in the layer.
    SymbLayer_declare_state_var(m, x, enum_type(list({atom("p"), atom("q"), atom("r")})));
    SymbLayer_declare_input_var(m, b, bool_type());
    BaseEnc_commit_layer(BASE_ENC(bool_enc), "m");
  }

  void TearDown() override
  {
    if (groups != nullptr) OrdGroups_destroy(groups);
    BoolEnc_destroy(bool_enc);
    EncEnv::TearDown();
  }

  void build(std::initializer_list<node_ptr> names)
  {
    NodeList_ptr l = NodeList_create();
    for (node_ptr n : names) NodeList_append(l, n);
    // Lets a test call build() more than once; the groups of the earlier call are released first.
    if (groups != nullptr) OrdGroups_destroy(groups);
    groups = enc_utils_create_vars_ord_groups(bool_enc, l);
    NodeList_destroy(l);
  }

  std::vector<std::vector<std::string>> contents()
  {
    std::vector<std::vector<std::string>> r;
    // Empty groups are kept as empty vectors, so the expected values must list them too.
    for (int g = 0; g < OrdGroups_get_size(groups); ++g) {
      std::vector<std::string> names;
      NodeList_ptr l = OrdGroups_get_vars_in_group(groups, g);
      for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it); it = ListIter_get_next(it))
        names.push_back(show(NodeList_get_elem_at(l, it)));
      r.push_back(names);
    }
    return r;
  }

  size_t count(const std::string &text, const std::string &what)
  {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  node_ptr bit(node_ptr v, int i) { return BoolEnc_make_var_bit(bool_enc, v, i); }

  node_ptr a = nullptr, x = nullptr, b = nullptr;
  BoolEnc_ptr bool_enc = nullptr;
  OrdGroups_ptr groups = nullptr;
};

using Groups = std::vector<std::vector<std::string>>;

TEST_F(OrdGroupsTest, GroupsRecordNamesOnceAndGrowByDoubling)
{
  OrdGroups_ptr g = OrdGroups_create();
  EXPECT_EQ(OrdGroups_get_size(g), 0);
  EXPECT_EQ(OrdGroups_get_var_group(g, a), -1);
  EXPECT_EQ(OrdGroups_create_group(g), 0);
  EXPECT_EQ(OrdGroups_create_group(g), 1);
  // Two groups fit in a capacity of 2; creating the third doubles it to 4.
  EXPECT_EQ(OrdGroups_get_capacity(g), 2);
  EXPECT_EQ(OrdGroups_create_group(g), 2);
  EXPECT_EQ(OrdGroups_get_capacity(g), 4);
  OrdGroups_add_variable(g, a, 0);
  OrdGroups_add_variable(g, a, 0);
  // A name is recorded once within a group, but it may be in several: a is now in groups 0 and 2,
  // and the lookup gives 2.
  OrdGroups_add_variable(g, a, 2);
  EXPECT_EQ(OrdGroups_get_var_group(g, a), 2) << "the group added to last";
  EXPECT_EQ(NodeList_get_length(OrdGroups_get_vars_in_group(g, 0)), 1u);
  EXPECT_EQ(NodeList_get_length(OrdGroups_get_vars_in_group(g, 2)), 1u);

  OrdGroups_ptr copy = OrdGroups_copy(g);
  OrdGroups_add_variable(copy, b, 1);
  EXPECT_EQ(OrdGroups_get_var_group(g, b), -1) << "the copy is independent";
  EXPECT_EQ(OrdGroups_get_var_group(copy, b), 1);
  EXPECT_EQ(OrdGroups_get_size(copy), 3);
  EXPECT_TRUE(NodeList_is_empty(OrdGroups_get_vars_in_group(g, 1)));
  OrdGroups_destroy(copy);
  OrdGroups_destroy(g);
}

TEST_F(OrdGroupsTest, AScalarVariableKeepsItsBitsTogetherWhereItIsWritten)
{
  build({a, x, b});
  EXPECT_EQ(contents(), (Groups{{"a"}, {"x.1", "x.0"}, {"b"}}));
  // Only x was written, yet its bits can be looked up and lie in the group of x.
  EXPECT_EQ(OrdGroups_get_var_group(groups, bit(x, 0)), 1);
}

TEST_F(OrdGroupsTest, ABitWrittenFirstSplitsItsVariableIntoAGroupPerBit)
{
  build({bit(x, 0), x});
  EXPECT_EQ(contents(), (Groups{{"x.0"}, {"x.1"}, {}}));
  // Here the bit comes after x and x is still split, so the names before a variable do not alone
  // decide it. The bit already has its group by then and adds no other.
  build({x, bit(x, 0)});
  EXPECT_EQ(contents(), (Groups{{"x.1"}, {"x.0"}}));
}

TEST_F(OrdGroupsTest, RepeatedAndUndeclaredNamesAreWarnedAboutAndSkipped)
{
  build({a, x, a});
  EXPECT_EQ(contents(), (Groups{{"a"}, {"x.1", "x.0"}}));
  EXPECT_EQ(count(err(), "variable appears twice in order file:a"), 1u) << err();

  // An undeclared name takes no group, so b lands in group 0.
  build({var("nosuch"), b});
  EXPECT_EQ(contents(), (Groups{{"b"}}));
  EXPECT_NE(err().find("\n********   WARNING   ********\nThe variable: nosuch\n"), std::string::npos) << err();
}

TEST_F(OrdGroupsTest, OrderingFilesAreReadInFileOrder)
{
  groups = enc_utils_parse_ordering_file(env, "", bool_enc);
  EXPECT_EQ(OrdGroups_get_size(groups), 0);
  OrdGroups_destroy(groups);
  // A null file name gives an object without groups, not a null result, and the caller still has
  // to destroy it.
  groups = enc_utils_parse_ordering_file(env, nullptr, bool_enc);
  EXPECT_EQ(OrdGroups_get_size(groups), 0);
  OrdGroups_destroy(groups);
  // Keeps TearDown from destroying the groups again if an assertion below ends the test early.
  groups = nullptr;

  // mkstemp writes the chosen name into this array, so it cannot be a string literal.
  char path[] = "/tmp/qorvy_ord_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "b\nx.0\n-- a comment\na x\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  groups = enc_utils_parse_ordering_file(env, path, bool_enc);
  std::remove(path);
  // Names sharing a line still get separate groups: b is 0, x.0 is 1, a is 2. The whole x then
  // adds only its remaining bit x.1 as group 3, and an empty group ends the list.
  EXPECT_EQ(contents(), (Groups{{"b"}, {"x.0"}, {"a"}, {"x.1"}, {}}));

  // The error leaves the parser before it returns, so groups still holds the earlier result for
  // TearDown to destroy.
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { (void)enc_utils_parse_ordering_file(env, "nosuch.ord", bool_enc); }));
  EXPECT_NE(err().find("Error: file 'nosuch.ord' not found.\n"), std::string::npos) << err();
}

}  // namespace
}  // namespace qorvy_test
