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
#include "core/opt/opt.h"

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

// One environment: the monitors are built once per process.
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

}  // namespace
}  // namespace qorvy_test
