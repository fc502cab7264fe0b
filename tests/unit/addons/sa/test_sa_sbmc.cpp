// The SBMC cut-set search's clause groups, read through the search's solver
// seam: one volatile group per bound, dropped when the bound grows; blocking
// expressions of a bound in its volatile group, or with -B in the permanent
// group, at every internal time when the same bound is searched again.
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../zolvane/enc/zolv_enc_env.h"
#include "addons/sa/sa.h"
#include "addons/sa/saInt.h"
#include "addons/sa/tridex/tridex.h"
#include "addons/sa/utils/saUtils.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/cmd/cmd.h"
#include "core/opt/opt.h"
#include "shell/bmc/bmcCmd.h"

namespace qorvy_test {
namespace {

// Each failure latches and moves the counter up; two steps of a failed
// channel reach the event c >= 2, so the cut sets appear at bound 3.
constexpr const char *kSbmcModel =
    "MODULE main\nVAR p : boolean; q : boolean; c : 0..3;\n"
    "ASSIGN init(p) := FALSE; next(p) := p ? TRUE : {FALSE, TRUE};\n"
    "  init(q) := FALSE; next(q) := q ? TRUE : {FALSE, TRUE};\n"
    "  init(c) := 0; next(c) := (p | q) & c < 3 ? c + 1 : c;\n";

constexpr const char *kSbmcTask =
    "<?xml version=\"1.0\"?>\n<tridex><fmlist>\n<fm name=\"p\" nominal_value=\"FALSE\" probability=\"0.1\"/>\n"
    "<fm name=\"q\" nominal_value=\"FALSE\" probability=\"0.2\"/>\n</fmlist></tridex>\n";

std::vector<SaSbmcEvent> s_events;
void record(const SaSbmcEvent &e) { s_events.push_back(e); }

class SaSbmcTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    Sa_Init(env);
    Cmd_CommandAdd(env, "bmc_setup", Bmc_CommandBmcSetup, 0, false);
    Cmd_CommandAdd(env, "compute_fault_tree_sbmc_inc", CommandComputeFaultTreeSbmcInc, 0, true);
    char tmpl[] = "/tmp/qorvy-sa-sbmc-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, kSbmcTask, std::strlen(kSbmcTask)), static_cast<ssize_t>(std::strlen(kSbmcTask)));
    close(fd);
    task = tmpl;
    OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
    ASSERT_TRUE(OptsHandler_set_option_value(opts, "sa_tridex_task_file", task.c_str()));
    build(kSbmcModel);
    ASSERT_EQ(Cmd_CommandExecute(env, "build_boolean_model"), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "bmc_setup"), 0) << err();
  }
  void TearDown() override
  {
    sa_sbmc_set_solver_hook(nullptr);
    Sa_End(env);
    std::remove(task.c_str());
    ZolvEncEnv::TearDown();
  }
  std::string out() { return FrameworkEnv::read_file(output); }
  std::string task;
};

// The expected events, derived from the rule and the outcome of each step
// the output reports (a cut set or none at bound k).
struct Expected {
  bool created;  // a volatile-group event (else blocking)
  bool destroyed;
  int bound, time, cut;  // blocking: internal time and cut-set number
  bool permanent;
};

std::vector<Expected> expected_events(const std::vector<std::pair<int, bool>> &steps, bool all_steps)
{
  std::vector<Expected> want{{true, false, 0, -1, -1, false}};
  std::vector<int> pending;
  int cuts = 0, previous = -1000;
  for (const auto &step : steps) {
    const int k = step.first;
    for (int b : pending)
      for (int t = all_steps && previous == k ? 0 : k; t <= k; ++t) want.push_back({false, false, k, t + 2, b, all_steps});
    previous = k;
    if (step.second) {
      pending.assign(1, cuts++);
      continue;
    }
    want.push_back({false, true, k, -1, -1, false});
    want.push_back({true, false, k + 1, -1, -1, false});
    pending.clear();
    for (int b = 0; b < cuts; ++b) pending.push_back(b);
  }
  return want;
}

TEST_F(SaSbmcTest, BlockingGoesToTheGroupsAndTimesOfTheRule)
{
  for (const bool all_steps : {false, true}) {
    s_events.clear();
    sa_sbmc_set_solver_hook(record);
    const size_t before = out().size();
    const std::string cmd = std::string("compute_fault_tree_sbmc_inc -k 5 ") + (all_steps ? "-B " : "") + "\"c >= 2\"";
    ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << err();
    sa_sbmc_set_solver_hook(nullptr);
    const std::string text = out().substr(before);
    // The outcome of each step, in order, from the search's own report.
    std::vector<std::pair<int, bool>> steps;
    const std::regex line(R"(-- terminating with bound (\d+)\.\n-- .*  is false\n|-- no mcs found with bound (\d+)\n)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
      const bool found = (*it)[1].matched;
      steps.emplace_back(std::stoi(found ? (*it)[1].str() : (*it)[2].str()), found);
    }
    ASSERT_FALSE(steps.empty()) << text;
    EXPECT_EQ(steps.back(), std::make_pair(5, false)) << text;
    int cut_sets = 0;
    for (const auto &s : steps) cut_sets += s.second ? 1 : 0;
    // {p} and {q}, perhaps after {p, q}; nothing before bound 3.
    EXPECT_GE(cut_sets, 2) << text;
    for (const auto &s : steps) EXPECT_TRUE(!s.second || s.first == 3) << text;
    EXPECT_NE(text.find("-- no further mcs found\n"), std::string::npos) << text;

    const std::vector<Expected> want = expected_events(steps, all_steps);
    ASSERT_EQ(s_events.size(), want.size()) << text;
    std::map<node_ptr, int> cut_of;  // blocking expression -> cut-set number, by first use
    int live = -1;                   // the volatile group alive
    std::vector<int> dropped;
    for (size_t i = 0; i < want.size(); ++i) {
      const SaSbmcEvent &e = s_events[i];
      const Expected &w = want[i];
      SCOPED_TRACE("event " + std::to_string(i) + (all_steps ? " with -B" : ""));
      EXPECT_EQ(e.bound, w.bound);
      if (w.created) {
        ASSERT_EQ(e.kind, SA_SBMC_VOLATILE_CREATED);
        EXPECT_NE(e.group, e.permanent_group);
        EXPECT_EQ(live, -1);
        for (int d : dropped) EXPECT_NE(e.group, d);
        live = e.group;
      }
      else if (w.destroyed) {
        ASSERT_EQ(e.kind, SA_SBMC_VOLATILE_DESTROYED);
        EXPECT_EQ(e.group, live);
        dropped.push_back(live);
        live = -1;
      }
      else {
        ASSERT_EQ(e.kind, SA_SBMC_BLOCKING);
        EXPECT_EQ(e.time, w.time);
        EXPECT_EQ(e.group, w.permanent ? e.permanent_group : live);
        EXPECT_NE(live, -1);
        const int next = static_cast<int>(cut_of.size());
        const int cut = cut_of.emplace(e.expr, next).first->second;
        EXPECT_EQ(cut, w.cut);
      }
    }
    EXPECT_EQ(static_cast<int>(cut_of.size()), cut_sets);
  }
}

// The guess variables of the observables for the SAT engine: in its
// encoding after the model check that asks for them (it was refused).
TEST_F(SaSbmcTest, GuessVariablesReachTheSatEncoding)
{
  // The observables of the task file, written before its first read.
  const std::string text = std::string(kSbmcTask).replace(std::string(kSbmcTask).find("</tridex>"), 9,
                                                          "<obslist><obs name=\"p | q\"/></obslist></tridex>");
  FILE *f = std::fopen(task.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  ASSERT_EQ(CheckModelBuilt(env, 1, true, true, false, true), 0) << err();
  EXPECT_TRUE(TRIDEX_guess_vars_added(1));
  BeEnc_ptr be = BE_ENC(TamrixEnv_get_value(env, ENV_BE_ENCODER));
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(be), "_GUESS_LAYER_"));
  const TridexTaskInfo *t = SA_task_info(env);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->observables.size(), 1u);
  EXPECT_NE(BeEnc_name_to_timed(be, get_var_from_string(env, t->observables[0].guess_var.c_str()), 0), nullptr);
  // The SMT kind, and a kind that does not exist.
  EXPECT_EQ(TRIDEX_add_guess_vars(env, 2), 0);
  EXPECT_TRUE(TRIDEX_guess_vars_added(2));
  EXPECT_NE(TRIDEX_add_guess_vars(env, 3), 0);
}

}  // namespace
}  // namespace qorvy_test
