// The cone-of-influence writers: one file per group of properties with an
// equal cone, cone listings, restricted models and the removal of
// assignments from constraints.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "../../wff/expr_env.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileFlatten.h"
#include "core/prop/compileWriteCoi.h"
#include "core/prop/Prop.h"
#include "core/utils/OStream.h"
#include "core/utils/Set.h"
#include "shell/compile/compileCmd.h"
#include "shell/parser/parserCmd.h"

namespace {

using qorvy_test::ExprEnv;
using qorvy_test::FrameworkEnv;

// A file that cannot be opened reads as an empty string, the same as an empty file. Tests that
// care about absence use exists instead.
std::string slurp(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Fixture with one small flattened model per test. The helpers prop, set_of and cone record what
// they create in props and sets, and TearDown releases it, so tests must not release those objects
// themselves.
class CoiWriterTest : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    Parser_Cmd_init(env);
    Compile_init_cmd(env);
    // Each test gets a new directory, so numbered output files of different tests cannot collide.
    char tmpl[] = "/tmp/qorvy-coi-XXXXXX";
    dir = mkdtemp(tmpl);
    const std::string path = dir + "/model.smv";
    std::FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Here a and b depend on each other, c depends on itself, and d meets c only in the INVAR. The
    // tests state their cones by hand; they do not have them computed.
    std::fputs("MODULE main\n"
               "VAR a : boolean; b : boolean; c : 0..3; d : boolean;\n"
               "ASSIGN\n"
               "  init(a) := FALSE;\n"
               "  next(a) := b;\n"
               "  b := !a;\n"
               "  next(c) := (c + 1) mod 4;\n"
               "INVAR d -> c < 3\n",
               f);
    std::fclose(f);
    ASSERT_EQ(Cmd_CommandExecute(env, ("read_model -i " + path).c_str()), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "flatten_hierarchy"), 0) << err();
    st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    hierarchy = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  }

  void TearDown() override
  {
    for (Prop_ptr p : props) Prop_destroy(p);
    for (Set_t s : sets) Set_ReleaseSet(s);
    std::string cmd_dir = dir;
    // The bound must exceed the largest group count of the tests, now 1001 with files m.0 to
    // m.1000. A file left over would make rmdir fail, since it removes empty directories only.
    // Removing a name that does not exist does no harm.
    for (int k = 0; k < 1100; ++k) std::remove((dir + "/m." + std::to_string(k)).c_str());
    std::remove((dir + "/model.smv").c_str());
    rmdir(cmd_dir.c_str());
    ExprEnv::TearDown();
  }

  Prop_ptr prop(const char *text, Prop_Type type = Prop_Invar)
  {
    node_ptr e = Compile_compile_nextwff_from_string(env, st, text);
    EXPECT_NE(e, nullptr) << text;
    Prop_ptr p = Prop_create_partial(env, Compile_FlattenSexp(st, e, nullptr), type);
    props.push_back(p);
    return p;
  }

  Set_t set_of(std::initializer_list<node_ptr> members)
  {
    // Set_AddMember returns the set to go on with, so its result is stored back, and only the
    // final handle is recorded for release.
    Set_t s = Set_MakeEmpty();
    for (node_ptr m : members) s = Set_AddMember(s, m);
    sets.push_back(s);
    return s;
  }
  // The names are parsed and then flattened, so the members have the form used in the flattened
  // model and not the raw parse.
  Set_t cone(std::initializer_list<const char *> names)
  {
    Set_t s = Set_MakeEmpty();
    for (const char *n : names)
      s = Set_AddMember(s, Compile_FlattenSexp(st, Compile_compile_nextwff_from_string(env, st, n), nullptr));
    sets.push_back(s);
    return s;
  }
  // Set members are typed as nodes, so a property pointer has to be cast to go into a group.
  static node_ptr P(Prop_ptr p) { return reinterpret_cast<node_ptr>(p); }

  // What the writer put on a fresh stream over a temporary file.
  template <class F>
  std::string captured(F &&write)
  {
    // The stream is destroyed before the file is read back, and the file is closed last. This
    // relies on OStream_destroy_safe leaving the FILE open.
    std::FILE *f = std::tmpfile();
    OStream_ptr out = OStream_create(f);
    write(out);
    OStream_destroy_safe(out);
    std::string text = FrameworkEnv::read_file(f);
    std::fclose(f);
    return text;
  }

  std::string dir;
  SymbTable_ptr st = nullptr;
  FlatHierarchy_ptr hierarchy = nullptr;
  std::vector<Prop_ptr> props;
  std::vector<Set_t> sets;
};

TEST_F(CoiWriterTest, GroupsGoToNumberedFilesAndKindsFilterThem)
{
  Prop_ptr p1 = prop("a & b"), p2 = prop("b | a"), p3 = prop("c < 2");
  Prop_ptr ltl = prop("d", Prop_Ltl);
  // The group of the other kind stands in the middle on purpose of the numbering check: with the
  // Prop_Invar filter, the third group must land in m.1.
  CompileCoiGroups groups{{cone({"a", "b"}), set_of({P(p1), P(p2)})},
                          {cone({"d"}), set_of({P(ltl)})},
                          {cone({"c"}), set_of({P(p3)})}};
  const std::string prefix = dir + "/m";
  ASSERT_EQ(Compile_write_coi_groups(env, hierarchy, groups, Prop_Invar, true, prefix.c_str()), 0) << err();
  // The LTL group holds no invariant: it is skipped without using a number.
  EXPECT_EQ(slurp(prefix + ".0"), "Properties\n\t1) (a & b) \n\t2) (b | a) \nshare COI:\n   {\n   a,\n   b\n   }\n");
  // A group of one property gets the "Property ... has COI" wording, while the group of two above
  // is listed with numbers from 1 under "share COI".
  EXPECT_EQ(slurp(prefix + ".1"), "Property c < 2 has COI:\n   {\n   c\n   }\n");
  EXPECT_FALSE(exists(prefix + ".2"));

  // No PSL property: nothing written.
  std::remove((prefix + ".0").c_str());
  // The earlier call left m.0 behind, so it had to be removed for its absence to mean anything.
  // Having nothing to write still returns 0.
  EXPECT_EQ(Compile_write_coi_groups(env, hierarchy, groups, Prop_Psl, false, prefix.c_str()), 0);
  EXPECT_FALSE(exists(prefix + ".0"));
}

TEST_F(CoiWriterTest, AnUnopenablePrefixIsReported)
{
  CompileCoiGroups groups{{cone({"c"}), set_of({P(prop("c < 2"))})}};
  // The directory does not exist, so opening the very first file fails; the result is 1 and the
  // message names the full path with its number.
  EXPECT_EQ(Compile_write_coi_groups(env, hierarchy, groups, Prop_NoType, true, "/nonexistent-dir/m"), 1);
  EXPECT_NE(err().find("Cannot open file '/nonexistent-dir/m.0' for writing\n"), std::string::npos) << err();
}

TEST_F(CoiWriterTest, MoreThanAThousandGroupsGetTheirOwnFiles)
{
  CompileCoiGroups groups;
  Set_t c = cone({"c"});
  // All groups share one cone set, which is recorded once and so released once. Groups with equal
  // cones are not merged by the writer: numbers run from 0, so 1001 groups end at m.1000, the
  // first suffix with four digits.
  for (int k = 0; k < 1001; ++k) groups.push_back({c, set_of({P(prop("c < 2"))})});
  const std::string prefix = dir + "/m";
  ASSERT_EQ(Compile_write_coi_groups(env, hierarchy, groups, Prop_NoType, true, prefix.c_str()), 0) << err();
  EXPECT_TRUE(exists(prefix + ".999"));
  EXPECT_EQ(slurp(prefix + ".1000"), "Property c < 2 has COI:\n   {\n   c\n   }\n");
}

TEST_F(CoiWriterTest, RestrictedModelKeepsTheConesAssignmentsOnly)
{
  Prop_ptr p = prop("a | b");
  const std::string text =
      captured([&](OStream_ptr out) { Compile_write_coi_prop_fsm(env, hierarchy, cone({"a", "b"}), set_of({P(p)}), out); });
  // init and next of a are both kept; b keeps its invariant assignment.
  EXPECT_NE(text.find("ASSIGN\ninit(a) := FALSE;\nnext(a) := b;\n"), std::string::npos) << text;
  // The section header directly before b shows that the invariant assignment opens an ASSIGN
  // section apart from the one with init and next.
  EXPECT_NE(text.find("ASSIGN\nb := !a;\n"), std::string::npos) << text;
  // Both the declaration of c and its next assignment must be gone, as c is outside the given
  // cone.
  EXPECT_EQ(text.find("c : "), std::string::npos) << text;
  EXPECT_EQ(text.find("next(c)"), std::string::npos) << text;
  EXPECT_NE(text.find("INVARSPEC\n (a | b);\n"), std::string::npos) << text;
}

TEST_F(CoiWriterTest, AssignmentsInConstraintsBecomeTrue)
{
  node_ptr a = Compile_FlattenSexp(st, Compile_compile_nextwff_from_string(env, st, "a"), nullptr);
  node_ptr b = Compile_FlattenSexp(st, Compile_compile_nextwff_from_string(env, st, "b"), nullptr);
  node_ptr eq = NodeMgr_find_node(nodes, EQDEF, a, b);
  // The assignment appears at two depths, eq & (b & eq), so the replacement has to descend into
  // nested conjunctions. The expected result is TRUE & (b & TRUE): the conjunctions stay and are
  // not simplified to b.
  node_ptr tree = NodeMgr_find_node(nodes, AND, eq, NodeMgr_find_node(nodes, AND, b, eq));
  node_ptr t = NodeMgr_find_node(nodes, TRUE, nullptr, nullptr);
  // Comparing pointers is enough, because NodeMgr_find_node gives the same node for the same kind
  // and children.
  EXPECT_EQ(Compile_remove_assignments(env, tree),
            NodeMgr_find_node(nodes, AND, t, NodeMgr_find_node(nodes, AND, b, t)));
  // An expression without assignments comes back as the same node, and null gives null.
  EXPECT_EQ(Compile_remove_assignments(env, b), b);
  EXPECT_EQ(Compile_remove_assignments(env, nullptr), nullptr);
}

}  // namespace
