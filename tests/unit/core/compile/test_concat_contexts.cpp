// Joining parsed context paths onto a prefix, and the compile status.
#include <gtest/gtest.h>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/node/node.h"

namespace {

// Every test gets its own environment, and joined paths are checked by pointer against nodes from
// the shared node table. Inputs may be private nodes, as a parser makes them, so a pointer match
// also shows that the result was rebuilt from shared nodes.
class ConcatTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    TamrixCore_init_data();
    env = TamrixEnv_create();
    TamrixCore_init(env, nullptr, 0);
    // The node manager is fetched from the environment only after the core has been initialised on
    // it.
    nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  }

  void TearDown() override
  {
    // The core is shut down first because it still needs the environment that the next call
    // destroys.
    TamrixCore_quit_extended(env, true);
    TamrixEnv_destroy(env);
  }

  node_ptr atom(const char *name) { return sym_intern(env, name); }
  node_ptr number(int n) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(n), nullptr); }
  node_ptr shared(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes, type, l, r); }
  // Parsed paths are made of private nodes.
  node_ptr parsed(int type, node_ptr l, node_ptr r) { return NodeMgr_new_node(nodes, type, l, r); }

  TamrixEnv_ptr env = nullptr;
  NodeMgr_ptr nodes = nullptr;
};

TEST_F(ConcatTest, NilPathGivesThePrefix)
{
  node_ptr prefix = shared(DOT, nullptr, atom("top"));
  EXPECT_EQ(CompileFlatten_concat_contexts(env, prefix, nullptr), prefix);
  EXPECT_EQ(CompileFlatten_concat_contexts(env, nullptr, nullptr), nullptr);
}

TEST_F(ConcatTest, NamesAndNumbersHangBelowThePrefix)
{
  node_ptr prefix = shared(DOT, nullptr, atom("top"));
  EXPECT_EQ(CompileFlatten_concat_contexts(env, prefix, atom("m")), shared(DOT, prefix, atom("m")));
  EXPECT_EQ(CompileFlatten_concat_contexts(env, prefix, number(4)), shared(DOT, prefix, number(4)));
  EXPECT_EQ(CompileFlatten_concat_contexts(env, prefix, parsed(DOT, nullptr, atom("x"))),
            shared(DOT, prefix, atom("x")));
}

// With a null prefix the leftmost name still gets a DOT with a null left side, so m.sub becomes
// two nested contexts.
TEST_F(ConcatTest, DottedPathBecomesANestedContext)
{
  node_ptr path = parsed(DOT, atom("m"), atom("sub"));
  EXPECT_EQ(CompileFlatten_concat_contexts(env, nullptr, path),
            shared(DOT, shared(DOT, nullptr, atom("m")), atom("sub")));
}

// The prefix moves down to the array's name and leaves the index alone: top joined with a[2] is
// top.a[2].
TEST_F(ConcatTest, ArraysAndBitsJoinTheirLeftChild)
{
  node_ptr prefix = shared(DOT, nullptr, atom("top"));
  EXPECT_EQ(CompileFlatten_concat_contexts(env, prefix, parsed(ARRAY, atom("a"), number(2))),
            shared(ARRAY, shared(DOT, prefix, atom("a")), number(2)));
  // The index of a bit selection is kept as it is.
  node_ptr index = NODE_FROM_INT(3);
  // The index is an integer stored in the pointer itself, not a node, so it must be copied over
  // and not followed.
  EXPECT_EQ(CompileFlatten_concat_contexts(env, prefix, parsed(BIT, atom("v"), index)),
            shared(BIT, shared(DOT, prefix, atom("v")), index));
}

TEST_F(ConcatTest, SymbolsAreInternedOnce)
{
  EXPECT_EQ(atom("same"), atom("same"));
  EXPECT_NE(atom("same"), atom("other"));
  EXPECT_EQ(node_get_type(atom("same")), ATOM);
}

TEST_F(ConcatTest, ModelReadFlagLivesUntilTheCompilerQuits)
{
  EXPECT_FALSE(cmp_struct_get_read_model(cmps));
  cmp_struct_set_read_model(cmps);
  EXPECT_TRUE(cmp_struct_get_read_model(cmps));
  // The reset alone clears the flag; the environment stays usable for the query below and for the
  // teardown.
  TamrixCore_reset(env);
  EXPECT_FALSE(cmp_struct_get_read_model(cmps));
}

}  // namespace
