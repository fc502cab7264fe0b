// The SMT cut-set search's preferred branching variables: one solver term
// per failure monitor and frame, and a solver that refuses them is reported
// while the search goes on to the same cut sets.
#include <cstring>
#include <string>
#include <vector>

#include "../zolvane/enc/zolv_enc_env.h"
#include "addons/sa/sa.h"
#include "addons/sa/saZolv.h"
#include "core/cmd/cmd.h"
#include "core/bmc/bmcUtils.h"
#include "core/opt/opt.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/ExprMgr.h"

namespace qorvy_test {
namespace {

// Failure p drains the counter by one per step, q alone does nothing.
constexpr const char *kModel =
    "MODULE main\nVAR p : boolean; q : boolean; level : integer;\n"
    "ASSIGN init(p) := FALSE; next(p) := p ? TRUE : {FALSE, TRUE};\n"
    "  init(q) := FALSE; next(q) := q ? TRUE : {FALSE, TRUE};\n"
    "  init(level) := 1; next(level) := level - (p ? 1 : 0);\n";

constexpr const char *kTask =
    "<?xml version=\"1.0\"?>\n<tridex><fmlist>\n<fm name=\"p\" nominal_value=\"FALSE\" probability=\"0.1\"/>\n"
    "<fm name=\"q\" nominal_value=\"FALSE\" probability=\"0.2\"/>\n</fmlist></tridex>\n";

int s_adds = 0;
int s_clears = 0;
int refuse_add(zolv_env, zolv_term)
{
  ++s_adds;
  return -1;
}
int refuse_clear(zolv_env)
{
  ++s_clears;
  return -1;
}
int count_add(zolv_env, zolv_term)
{
  ++s_adds;
  return 0;
}
int count_clear(zolv_env)
{
  ++s_clears;
  return 0;
}

class SaZolvTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    Zolvane_init_cmd(env);
    Sa_Init(env);
    // The command alone: the help pages belong to the shell's set-up.
    Cmd_CommandAdd(env, "compute_fault_tree_zolv_bmc", CommandComputeFaultTreeZolvBmc, 0, true);
    char tmpl[] = "/tmp/qorvy-sa-zolv-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, kTask, std::strlen(kTask)), static_cast<ssize_t>(std::strlen(kTask)));
    close(fd);
    task = tmpl;
    OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
    ASSERT_TRUE(OptsHandler_set_option_value(opts, "sa_tridex_task_file", task.c_str()));
    build(kModel);
    ASSERT_EQ(Cmd_CommandExecute(env, "build_flat_model"), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "zolv_encode_variables"), 0) << err();
  }
  void TearDown() override
  {
    sa_zolv_set_prefer_hooks(nullptr, nullptr);
    Sa_End(env);
    Zolvane_quit(env);
    std::remove(task.c_str());
    ZolvEncEnv::TearDown();
  }
  std::string out() { return FrameworkEnv::read_file(output); }
  std::string task;
};

// The monitors are built once per process: each test reads them, and the
// one before builds them in the same way.
TEST_F(SaZolvTest, PreferredVariablesAndRefusingSolver)
{
  // A fresh encoder has no frame: nothing to prefer.
  EXPECT_TRUE(zolv_get_preferred_variables_at_time(bdd(), encoder(), 0).empty());

  const char *const cmd = "compute_fault_tree_zolv_bmc -k 3 \"level < 0\"";
  sa_zolv_set_prefer_hooks(count_add, count_clear);
  s_adds = s_clears = 0;
  ASSERT_EQ(Cmd_CommandExecute(env, cmd), 0) << err();
  const std::string first = out();
  // p must fail at step 1 at the latest for level < 0 at 3: one cut set {p}.
  EXPECT_NE(first.find("_hist_var_1_p_TRUE = TRUE"), std::string::npos) << first;
  EXPECT_EQ(first.find("_hist_var_2_q_TRUE = TRUE"), std::string::npos) << first;
  // Two monitors per solve, each solve's preferences cleared after it.
  EXPECT_GT(s_clears, 0);
  EXPECT_EQ(s_adds, 2 * s_clears);

  sa_zolv_set_prefer_hooks(refuse_add, refuse_clear);
  s_adds = s_clears = 0;
  ASSERT_EQ(Cmd_CommandExecute(env, cmd), 0) << err();
  const std::string e = err();
  EXPECT_NE(e.find("\nError adding preferred variables in find_mcs_zolv_bmc_invar function\n"), std::string::npos) << e;
  EXPECT_NE(e.find("\nError clearing preferred variables in find_mcs_zolv_bmc_invar function\n"), std::string::npos)
      << e;
  EXPECT_GT(s_clears, 0);
  // The same cut sets as with a willing solver.
  const std::string second = out().substr(first.size());
  const auto block = [](const std::string &s) {
    const size_t a = s.find("MINIMAL CUT SETS");
    const size_t b = s.find("STATISTICS", a);
    return a == std::string::npos || b == std::string::npos ? std::string() : s.substr(a, b - a);
  };
  EXPECT_FALSE(block(first).empty()) << first;
  EXPECT_EQ(block(second), block(first)) << second;
}

// Trace kind 3: a fresh SMT check of G !(event & configuration) gives a
// trace through an event state with exactly that configuration; an
// impossible configuration gives none and the result 1.
TEST_F(SaZolvTest, TraceOfAConfigurationBySmt)
{
  ASSERT_EQ(Cmd_CommandExecute(env, "compute_fault_tree_zolv_bmc -k 0 \"FALSE\""), 0) << err();
  node_ptr hp = parse("_hist_var_1_p_TRUE");
  node_ptr hq = parse("_hist_var_2_q_TRUE");
  node_ptr level = parse("level");
  node_ptr tle = parse("level < 0");
  ASSERT_NE(hp, nullptr);
  ASSERT_NE(hq, nullptr);
  TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  const std::string prefix = task + "_";
  const int before = TraceMgr_get_size(tm);
  ASSERT_EQ(sa_zolv_trace_for_condition(env, tle, {{hp, true}, {hq, false}}, "prime implicant", 1, prefix, 5,
                                        Bmc_Utils_GetAllLoopbacks()),
            0)
      << err();
  ASSERT_EQ(TraceMgr_get_size(tm), before + 1);
  Trace_ptr t = TraceMgr_get_trace_at_index(tm, before);
  ExprMgr_ptr e = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  bool hit = false;
  for (TraceIter s = Trace_first_iter(t); s != TRACE_END_ITER; s = TraceIter_get_next(s)) {
    node_ptr lv = Trace_step_get_value(t, s, level);
    node_ptr vp = Trace_step_get_value(t, s, hp);
    node_ptr vq = Trace_step_get_value(t, s, hq);
    if (lv != nullptr && node_get_type(lv) == NUMBER && node_get_int(lv) < 0 && vp != nullptr &&
        ExprMgr_is_true(e, vp) && vq != nullptr && ExprMgr_is_false(e, vq))
      hit = true;
  }
  EXPECT_TRUE(hit);
  const std::string file = generate_file_name(prefix, 0, 1);
  EXPECT_EQ(access(file.c_str(), F_OK), 0) << file;
  std::remove(file.c_str());
  // q alone never drains the level.
  EXPECT_EQ(sa_zolv_trace_for_condition(env, tle, {{hp, false}, {hq, true}}, "prime implicant", 2, prefix, 5,
                                        Bmc_Utils_GetAllLoopbacks()),
            1);
  EXPECT_NE(err().find("\nError: counterexample trace not found!\n"), std::string::npos);
  EXPECT_NE(access(generate_file_name(prefix, 0, 2).c_str(), F_OK), 0);
}

}  // namespace
}  // namespace qorvy_test
