// Prefixes and contexts of dotted instance names, module names of instance
// copies and the dependency sets.
#include "core/hrc/HrcVarDependencies.h"
#include "core/hrc/hrcPrefixUtils.h"
#include "hrc_fixture.h"

namespace qorvy_test {
namespace {

// Exercises the helpers that take dotted instance names apart and build them up, and the
// dependency sets, on small hand-made names. Names are left-deep DOT chains whose innermost left
// side is null, and a, ab and abc each build on the one before. The checks compare node pointers
// and not text, so they hold only while the same structure gives the same shared node, both from
// the fixture's builders and from the helpers. Sets returned by the symbol queries are released by
// the test that asked for them.
class PrefixUtilsTest : public HrcEnv {
 protected:
  node_ptr a() { return dot(nullptr, "a"); }
  node_ptr ab() { return dot(a(), "b"); }
  node_ptr abc() { return dot(ab(), "c"); }
};

TEST_F(PrefixUtilsTest, SubcontextsAndSubprefixes)
{
  EXPECT_EQ(hrc_prefix_utils_get_first_subcontext(nullptr), nullptr);
  EXPECT_EQ(hrc_prefix_utils_get_first_subcontext(abc()), ab());
  // A one-part name has null on its left, so nothing is left once its last part is dropped; a bare
  // atom has no context either.
  EXPECT_EQ(hrc_prefix_utils_get_first_subcontext(a()), nullptr);
  EXPECT_EQ(hrc_prefix_utils_get_first_subcontext(atom("x")), nullptr);
  EXPECT_EQ(hrc_prefix_utils_get_first_subcontext(node(CONTEXT, ab(), atom("x"))), ab());
  // Through an array level to the DOT below it.
  EXPECT_EQ(hrc_prefix_utils_get_first_subcontext(node(ARRAY, ab(), num(1))), a());

  // Null is the empty prefix: it starts every name, itself included.
  EXPECT_TRUE(hrc_prefix_utils_is_subprefix(nullptr, abc()));
  EXPECT_TRUE(hrc_prefix_utils_is_subprefix(nullptr, nullptr));
  EXPECT_TRUE(hrc_prefix_utils_is_subprefix(abc(), abc()));
  EXPECT_TRUE(hrc_prefix_utils_is_subprefix(a(), abc()));
  EXPECT_FALSE(hrc_prefix_utils_is_subprefix(abc(), ab()));
  EXPECT_FALSE(hrc_prefix_utils_is_subprefix(dot(nullptr, "b"), abc()));
  // The atom a and DOT(null, a) are different nodes, so a name is not a prefix of the atom with
  // the same text.
  EXPECT_FALSE(hrc_prefix_utils_is_subprefix(a(), atom("a")));
}

TEST_F(PrefixUtilsTest, RemovingAndAddingContexts)
{
  // a.b.c without a: DOT(b, c), b the bare atom.
  EXPECT_EQ(hrc_prefix_utils_remove_context(nodes, abc(), a()), node(DOT, atom("b"), atom("c")));
  // Taking off all of a.b leaves no DOT at all, just the last atom.
  EXPECT_EQ(hrc_prefix_utils_remove_context(nodes, abc(), ab()), atom("c"));
  EXPECT_EQ(hrc_prefix_utils_remove_context(nodes, nullptr, a()), nullptr);
  // A context the name does not hold: the name, rebuilt shared.
  node_ptr private_name = NodeMgr_new_node(nodes, DOT, ab(), atom("c"));
  EXPECT_EQ(hrc_prefix_utils_remove_context(nodes, private_name, dot(nullptr, "z")), abc());
  // This node was made outside the shared table, so the test has to free it; the result checked
  // above is another node.
  NodeMgr_free_node(nodes, private_name);

  // Re-rooting a.b under the context c.d gives c.d.a.b.
  node_ptr cd = dot(dot(nullptr, "c"), "d");
  EXPECT_EQ(hrc_prefix_utils_add_context(nodes, cd, ab()), dot(dot(cd, "a"), "b"));
  EXPECT_EQ(hrc_prefix_utils_add_context(nodes, cd, atom("x")), dot(cd, "x"));
  // Null is neutral on either side: no context leaves the name as it is, and no name gives the
  // context alone.
  EXPECT_EQ(hrc_prefix_utils_add_context(nodes, nullptr, ab()), ab());
  EXPECT_EQ(hrc_prefix_utils_add_context(nodes, cd, nullptr), cd);
  // Adding then removing a context gives the name back as a relative path.
  EXPECT_EQ(hrc_prefix_utils_remove_context(nodes, hrc_prefix_utils_add_context(nodes, cd, ab()), cd),
            node(DOT, atom("a"), atom("b")));
}

TEST_F(PrefixUtilsTest, DeepNamesAreWalkedWithoutRecursion)
{
  node_ptr name = nullptr;
  // Each turn puts the old name on the left, so the first component lies 20000 levels down and a
  // recursive walk would need that many frames.
  for (int i = 0; i < 20000; ++i) name = dot(name, "n");
  node_ptr first = dot(nullptr, "n");
  run_on_small_stack([&] {
    EXPECT_TRUE(hrc_prefix_utils_is_subprefix(first, name));
    // Removing the first component leaves 19999 of them, starting with a bare atom. Adding it
    // again must end at the very node of the full name, which the pointer comparison checks
    // without a walk of its own.
    node_ptr shorter = hrc_prefix_utils_remove_context(nodes, name, first);
    node_ptr back = hrc_prefix_utils_add_context(nodes, first, shorter);
    EXPECT_EQ(back, name);
  });
}

TEST_F(PrefixUtilsTest, ModuleNamesOfInstanceCopies)
{
  HrcNode_ptr m = HrcNode_create(env);
  HrcNode_set_name(m, atom("M"));
  // The parts of the instance name follow the module name, each after an underscore: M, a and b
  // give M_a_b. The root has no instance name and keeps its module name.
  EXPECT_EQ(hrc_prefix_utils_assign_module_name(m, ab()), atom("M_a_b"));
  EXPECT_EQ(hrc_prefix_utils_assign_module_name(m, nullptr), atom("M"));
  HrcNode_set_name(m, atom("\"M.x\""));
  // A quoted module name must give a quoted result with no inner quotes. The old quotes and the
  // dot each show up as an underscore, so M.x in quotes reads _M_x_, then _a follows and new
  // quotes go round the whole.
  EXPECT_EQ(hrc_prefix_utils_assign_module_name(m, a()), atom("\"_M_x__a\""));
  HrcNode_destroy(m);

  HrcNode_ptr r = root();
  HrcNode_ptr k = instance(instance(r, "M", "a"), "N", "b");
  // The name is gathered from the instance names on the way up the tree, b below a; the root adds
  // nothing, so its own name is null.
  EXPECT_EQ(hrc_prefix_utils_flatten_instance_name(k), ab());
  EXPECT_EQ(hrc_prefix_utils_flatten_instance_name(r), nullptr);
}

TEST_F(PrefixUtilsTest, PrefixSymbols)
{
  Set_t all = Set_MakeEmpty();
  node_ptr ax = dot(a(), "x"), abx = dot(ab(), "x"), top = dot(nullptr, "y");
  for (node_ptr n : {ax, abx, top}) all = Set_AddMember(all, n);
  // Of a.x, a.b.x and y, the first two lie under a, at whatever depth; only a.b.x lies under a.b,
  // and the null prefix takes all three.
  Set_t under_a = hrc_prefix_utils_get_prefix_symbols(all, a());
  EXPECT_EQ(Set_GiveCardinality(under_a), 2u);
  EXPECT_TRUE(Set_IsMember(under_a, ax));
  EXPECT_TRUE(Set_IsMember(under_a, abx));
  Set_t under_ab = hrc_prefix_utils_get_prefix_symbols(all, ab());
  EXPECT_EQ(Set_GiveCardinality(under_ab), 1u);
  Set_t everything = hrc_prefix_utils_get_prefix_symbols(all, nullptr);
  EXPECT_EQ(Set_GiveCardinality(everything), 3u);
  // The results are sets of their own, even the one equal to the input, so each needs its own
  // release.
  for (Set_t s : {all, under_a, under_ab, everything}) Set_ReleaseSet(s);
}

TEST_F(PrefixUtilsTest, DependencySets)
{
  HrcVarDependencies_ptr deps = HrcVarDependencies_create(nodes);
  EXPECT_EQ(HrcVarDependencies_get_node_manager(deps), nodes);
  EXPECT_TRUE(Set_IsEmpty(HrcVarDependencies_get_variables_set(deps)));
  // The formal goes in through fresh and is then asked for both as the plain atom and through
  // another fresh call, so the lookup has to go by the name and not by the node that was added.
  node_ptr formal = fresh(atom("p"));
  node_ptr actual = fresh(num(4));
  HrcVarDependencies_add_parameter(deps, formal, actual);
  HrcVarDependencies_add_variable(deps, atom("v"));
  HrcVarDependencies_add_define(deps, atom("d"));
  HrcVarDependencies_add_define(deps, atom("d"));
  EXPECT_TRUE(HrcVarDependencies_has_formal_parameter(deps, atom("p")));
  EXPECT_TRUE(HrcVarDependencies_has_formal_parameter(deps, fresh(atom("p"))));
  EXPECT_FALSE(HrcVarDependencies_has_formal_parameter(deps, atom("q")));
  EXPECT_TRUE(Set_IsMember(HrcVarDependencies_get_formal_par_set(deps), atom("p")));
  // The actual is looked up with the same pointer that was added, unlike the formal above.
  EXPECT_TRUE(Set_IsMember(HrcVarDependencies_get_actual_par_set(deps), actual));
  // The define d went in twice and counts once, since these are sets.
  EXPECT_EQ(Set_GiveCardinality(HrcVarDependencies_get_defines_set(deps)), 1u);
  EXPECT_EQ(Set_GiveCardinality(HrcVarDependencies_get_variables_set(deps)), 1u);
  HrcVarDependencies_destroy(deps);
}

}  // namespace
}  // namespace qorvy_test
