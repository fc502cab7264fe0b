// Trace file names of the safety commands and the region engine's options
// of the parametric ones.
#include <gtest/gtest.h>

#include <string>

#include "addons/sa/saInt.h"

namespace {

TEST(SaFrame, TraceFileNames)
{
  struct Row {
    const char *prefix;
    int kind, index;
    const char *name;
  } rows[] = {
      {"out_", 0, 3, "out_fault_cfg_3.trc"},
      {"out_", 0, -1, "out_fault_cfg.trc"},
      {"out_", 1, 3, "out_fmea_trace_3.trc"},
      {"", 0, 0, "fault_cfg_0.trc"},
  };
  for (const Row &r : rows) EXPECT_EQ(generate_file_name(r.prefix, r.kind, r.index), r.name);
  // Names are not cut: a long prefix reaches the file system as given.
  const std::string longp(2000, 'p');
  EXPECT_EQ(generate_file_name(longp, 0, 1).size(), 2000u + 15u);
}

TEST(SaFrame, ParametricRunsPassTheFailureLimitAndPickTheEngine)
{
  struct Row {
    bool ltl, smt;
    int limit;
    int method, bound;
  } rows[] = {
      {false, false, 2, 0, 2},  // -N 2: the limit reaches the engine
      {false, false, 0, 0, 0},  // no -N
      {false, false, -1, 0, 0},
      {false, true, 0, 1, 0},   // -i or infinite-precision variables
      {true, false, 3, 3, 3},   // klive keeps the event LTL
      {true, true, 0, 3, 0},
  };
  for (const Row &r : rows) {
    int32_t bound = -7;
    const ParamMethod m = sa_param_method(r.ltl, r.smt, r.limit, &bound);
    EXPECT_EQ(m.method, r.method) << r.ltl << r.smt << r.limit;
    EXPECT_EQ(bound, r.bound) << r.ltl << r.smt << r.limit;
    EXPECT_TRUE(m.as_given && m.monotonic && m.extra_flag);
  }
}

}  // namespace

#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"

namespace {

class SaImplicants : public ::testing::Test {
 protected:
  void SetUp() override
  {
    env = TamrixEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    node_pkg_init(env);
    nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  }
  void TearDown() override
  {
    node_pkg_quit(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
    TamrixEnv_destroy(env);
  }
  node_ptr var(int k) { return NodeMgr_find_node(nodes, DOT, nullptr, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(k), nullptr)); }
  node_ptr t() { return NodeMgr_find_node(nodes, TRUE, nullptr, nullptr); }
  node_ptr f() { return NodeMgr_find_node(nodes, FALSE, nullptr, nullptr); }
  node_ptr eq(int k, bool v) { return NodeMgr_find_node(nodes, EQUAL, var(k), v ? t() : f()); }
  // AND(eq1, AND(eq2, ... TRUE)) as the implicant builder makes them.
  node_ptr imp(std::initializer_list<std::pair<int, bool>> lits)
  {
    node_ptr r = t();
    std::vector<std::pair<int, bool>> v(lits);
    for (auto it = v.rbegin(); it != v.rend(); ++it) r = NodeMgr_find_node(nodes, AND, eq(it->first, it->second), r);
    return v.empty() ? t() : NodeMgr_find_node(nodes, AND, r, t());
  }
  std::vector<node_ptr> members(Set_t s)
  {
    std::vector<node_ptr> out;
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      out.push_back(static_cast<node_ptr>(Set_GetMember(s, it)));
    return out;
  }
  TamrixEnv_ptr env = nullptr;
  NodeMgr_ptr nodes = nullptr;
};

TEST_F(SaImplicants, Subsumption)
{
  node_ptr a = imp({{1, true}}), ab = imp({{1, true}, {2, true}}), anb = imp({{1, true}, {2, false}});
  EXPECT_TRUE(subsumed_elem(ab, a));
  EXPECT_FALSE(subsumed_elem(a, ab));
  EXPECT_FALSE(subsumed_elem(anb, ab));  // values must be equal
  EXPECT_TRUE(subsumed_elem(ab, t()));
  EXPECT_FALSE(subsumed_elem(t(), a));
  struct Row {
    std::vector<node_ptr> in, out;
  } rows[] = {
      {{a, ab}, {a}},
      {{ab, a}, {a}},
      {{t(), a}, {t()}},
      {{ab, anb, imp({{3, true}})}, {ab, anb, imp({{3, true}})}},
      {{ab, imp({{2, true}, {1, true}})}, {imp({{2, true}, {1, true}})}},  // equal: the later one stays
  };
  for (const Row &r : rows) {
    Set_t s = Set_MakeEmpty();
    for (node_ptr m : r.in) s = Set_AddMember(s, m);
    Set_t res = simplify_implicant_set(s);
    EXPECT_EQ(members(res), r.out);
    Set_ReleaseSet(res);
    Set_ReleaseSet(s);
  }
}

TEST_F(SaImplicants, InsertTree)
{
  node_ptr a = imp({{1, true}}), b = imp({{2, true}});
  Set_t s = Set_MakeEmpty();
  insert_tree_set(NodeMgr_find_node(nodes, OR, a, NodeMgr_find_node(nodes, OR, b, f())), &s);
  EXPECT_EQ(members(s), (std::vector<node_ptr>{a, b}));
  insert_tree_set(t(), &s);
  EXPECT_EQ(members(s), (std::vector<node_ptr>{t()}));
  Set_ReleaseSet(s);
}

}  // namespace
