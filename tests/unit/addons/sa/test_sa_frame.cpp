// Trace file names of the safety commands and the region engine's options
// of the parametric ones.
#include <gtest/gtest.h>

#include <string>

#include "addons/sa/saInt.h"

namespace {

// Checks how prefix, kind and index make a name: kind 0 gives fault_cfg and kind 1 fmea_trace. An
// index of -1 drops the number with its underscore, while 0 is kept as _0.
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
  // The 15 is the length of "fault_cfg_1.trc": 9 for the stem, 2 for _1 and 4 for the extension.
  EXPECT_EQ(generate_file_name(longp, 0, 1).size(), 2000u + 15u);
}

// Checks which engine is picked and which bound it gets. LTL decides first and gives method 3 with
// or without smt; otherwise smt gives 1, and neither gives 0.
TEST(SaFrame, ParametricRunsPassTheFailureLimitAndPickTheEngine)
{
  struct Row {
    bool ltl, smt;
    // Positive limits are passed on as the bound; 0 and -1 both come out as bound 0.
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
    // Starts from a value that no row expects, so a call that left the bound unwritten would fail.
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

// Fixture for the implicant sets. It brings up just the packages needed to build nodes, and tests
// compare node pointers, since NodeMgr_find_node gives back the same node for the same kind and
// children.
class SaImplicants : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The packages are started one by one on this environment, and TearDown stops them in exactly
    // the reverse order before the environment itself is destroyed.
    env = TamrixEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    node_pkg_init(env);
    // Can be fetched only after node_pkg_init, which puts the node manager into the environment.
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
  // Makes a variable without needing a symbol: a DOT node over the number k. Different k give
  // different nodes.
  node_ptr var(int k) { return NodeMgr_find_node(nodes, DOT, nullptr, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(k), nullptr)); }
  node_ptr t() { return NodeMgr_find_node(nodes, TRUE, nullptr, nullptr); }
  node_ptr f() { return NodeMgr_find_node(nodes, FALSE, nullptr, nullptr); }
  node_ptr eq(int k, bool v) { return NodeMgr_find_node(nodes, EQUAL, var(k), v ? t() : f()); }
  // AND(eq1, AND(eq2, ... TRUE)) as the implicant builder makes them.
  node_ptr imp(std::initializer_list<std::pair<int, bool>> lits)
  {
    node_ptr r = t();
    std::vector<std::pair<int, bool>> v(lits);
    // Walks the list backwards so that the first literal given ends up outermost, which keeps the
    // order of the list. Two lists with the same literals in another order are therefore different
    // nodes.
    for (auto it = v.rbegin(); it != v.rend(); ++it) r = NodeMgr_find_node(nodes, AND, eq(it->first, it->second), r);
    return v.empty() ? t() : NodeMgr_find_node(nodes, AND, r, t());
  }
  // Returns the members in iteration order, so the comparisons below check the order too.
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

// The first argument is subsumed when it contains each literal of the second with the same value.
// Thus x1 & x2 is subsumed by x1, and anything by TRUE, which has no literals.
TEST_F(SaImplicants, Subsumption)
{
  node_ptr a = imp({{1, true}}), ab = imp({{1, true}, {2, true}}), anb = imp({{1, true}, {2, false}});
  EXPECT_TRUE(subsumed_elem(ab, a));
  EXPECT_FALSE(subsumed_elem(a, ab));
  EXPECT_FALSE(subsumed_elem(anb, ab));  // values must be equal
  EXPECT_TRUE(subsumed_elem(ab, t()));
  EXPECT_FALSE(subsumed_elem(t(), a));
  struct Row {
    // Simplifying keeps the weakest implicants: {x1 & x2, x1} becomes {x1}, in either order. In
    // the fourth row the first two differ in the value of variable 2, so neither covers the other
    // and all three stay.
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
    // Adding a member hands back the set to go on with, so the result has to be assigned again.
    for (node_ptr m : r.in) s = Set_AddMember(s, m);
    Set_t res = simplify_implicant_set(s);
    EXPECT_EQ(members(res), r.out);
    // The result and the input are released separately, since the simplified set is handed back as
    // a set of its own.
    Set_ReleaseSet(res);
    Set_ReleaseSet(s);
  }
}

// The nested OR is flattened into its branches and the closing FALSE adds no member. Inserting
// TRUE afterwards replaces a and b, because TRUE subsumes both.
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

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "addons/sa/tridex/tridex.h"
#include "support/framework_env.h"

namespace {

// The switch reader and the front end every safety command uses: each
// row's refusal and outcome, the forms of one letter, the quiet reading,
// the -l check after every switch, the words' rules and the protected run.
class SaSwitchReader : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fw.up<qorvy_test::kCoreLayer>();
    env = fw.env();
    // Needs the environment of the layer brought up just above.
    Sa_init_opt(env);
    // Output and errors go to captured files, so a test can read what a command wrote. The release
    // mode has them detached and closed when the framework goes down.
    out = fw.capture_output(qorvy_test::FrameworkEnv::Release::detach_and_close);
    err = fw.capture_errors(qorvy_test::FrameworkEnv::Release::detach_and_close);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
  }
  void TearDown() override { fw.down(); }
  // Returns what was written since the last call and empties the file, so each check sees just the
  // text of its own step.
  static std::string drain(FILE *f)
  {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    // The position must go back to the start before the cut. Otherwise the next write would land
    // at the old offset and leave a gap of zero bytes in front of it.
    std::rewind(f);
    if (ftruncate(fileno(f), 0) != 0) ADD_FAILURE() << "truncate";
    return s;
  }
  // The words after the command name; what the scanner itself writes on
  // the process's error stream goes to *raw.
  template <typename F>
  int call(const std::vector<std::string> &words, std::string *raw, F &&f)
  {
    // The first word stands for the command name, so the switches start at index 1, as in a real
    // argv.
    std::vector<std::string> held{"cmd"};
    held.insert(held.end(), words.begin(), words.end());
    std::vector<char *> argv;
    // These pointers lead into the strings of held, so held must be complete by now: a later
    // insertion could move the strings.
    for (std::string &w : held) argv.push_back(w.data());
    // Text still buffered from before belongs to the real error stream and must leave before
    // descriptor 2 is redirected.
    std::fflush(stderr);
    FILE *cap = std::tmpfile();
    const int saved = dup(2);
    // The redirection is done on the descriptor, so it also catches text that the scanner writes
    // without going through the command's error stream.
    dup2(fileno(cap), 2);
    const int r = f(static_cast<int>(argv.size()), argv.data());
    // Flushed while descriptor 2 still leads to the temporary file; after the restore the
    // scanner's text would go to the real stream and be lost to raw.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    *raw = drain(cap);
    std::fclose(cap);
    return r;
  }
  // One reading of the switches, with all it hands back.
  struct Read {
    int outcome = 0;
    SaCmdOptions o;
    SaSwitchSet given = 0;
    // Index in argv of the first word after the switches. With "cmd" at 0, the words "--", "x"
    // give 2.
    int first = 0;
    std::string raw;
  };
  Read read(SaSwitchSet accepted, const std::vector<std::string> &words)
  {
    Read r;
    r.outcome = call(words, &r.raw, [&](int argc, char **argv) {
      return sa_cmd_read_switches(env, argc, argv, accepted, &r.o, &r.given, &r.first);
    });
    return r;
  }
  qorvy_test::FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  FILE *out = nullptr, *err = nullptr;
};

// The sets decide what a letter means. In this one -c asks for the completeness check and -k must
// be positive.
const SaSwitchSet kFt = SA_SW_K | SA_SW_T | SA_SW_N | SA_SW_TREE | SA_SW_Q | SA_SW_M | SA_SW_O | SA_SW_X | SA_SW_C |
                        SA_SW_MONO | SA_SW_VIRT;
// Here -c means compact and -k may be negative. SA_UNKNOWN_USAGE makes an unknown letter end in
// the usage, where the set above reports an error.
const SaSwitchSet kTables = SA_SW_BOUND_K | SA_SW_BOUND_T | SA_SW_ORDER | SA_SW_LOOP_K | SA_SW_PAGER | SA_SW_OUT |
                            SA_SW_PROPS | SA_SW_COMPACT | SA_SW_X | SA_SW_TREE | SA_UNKNOWN_USAGE;
// In this set -c takes an argument, the name of the delay counter.
const SaSwitchSet kDetection = SA_SW_DELAY | SA_SW_COUNTER | SA_UNKNOWN_USAGE;

// Each row reads one command line and checks the outcome, the exact text on the command's error
// stream and what the scanner wrote itself.
TEST_F(SaSwitchReader, RefusalsAndForms)
{
  // One character too many: a counter name of 1024 is refused, while the last row takes one of
  // 1023.
  const std::string long_name(1024, 'c');
  struct Row {
    SaSwitchSet accepted;
    // The pair -l 5 -k 2 is refused although -k comes second, because 5 lies beyond the bound of
    // 2; -l 1 -k 3 passes. In "-tx--" the dashes are the argument of -x, so they do not end the
    // switches.
    std::vector<std::string> words;
    int outcome;
    const char *err;  // the command's error stream
    const char *raw;  // a part of the scanner's own report ("" none)
    int first;        // the first word after the switches, when read
  } rows[] = {
      {kFt, {"-z"}, SA_OPT_ERROR, "Option -?: not handled\n", "unknown option z", 0},
      {kFt, {"-k"}, SA_OPT_ERROR, "Option -?: not handled\n", "k requires an argument", 0},
      // A letter another command takes is unknown here.
      {kFt & ~SA_SW_C, {"-c"}, SA_OPT_ERROR, "Option -?: not handled\n", "unknown option c", 0},
      {kTables, {"-z"}, SA_OPT_USAGE, "", "unknown option z", 0},
      {kTables | SA_QUIET, {"-z"}, SA_OPT_USAGE, "", "", 0},
      {kTables | SA_QUIET, {"-N"}, SA_OPT_USAGE, "", "", 0},
      {kTables, {"-h", "-z"}, SA_OPT_USAGE, "", "", 0},
      {kFt, {"-h"}, SA_OPT_USAGE, "", "", 0},
      // "--" ends the switches, except in the quiet reading; as an
      // argument it is no end.
      {kTables, {"--", "x"}, SA_OPT_SUCCESS, "", "", 2},
      {kTables | SA_QUIET, {"--", "x"}, SA_OPT_USAGE, "", "", 0},
      {kTables | SA_QUIET, {"-x", "--", "e"}, SA_OPT_SUCCESS, "", "", 3},
      {kTables | SA_QUIET, {"-tx--", "e"}, SA_OPT_SUCCESS, "", "", 2},
      {kFt, {"-k", "-1"}, SA_OPT_ERROR, "Option -k expects a positive value\nInvalid value \"-1\" for option -k\n", "", 0},
      {kFt, {"-T", "x"}, SA_OPT_ERROR, "Invalid value \"x\" for option -T\n", "", 0},
      {kFt, {"-N", "0", "w"}, SA_OPT_SUCCESS, "", "", 3},
      {kTables, {"-k", "-1"}, SA_OPT_SUCCESS, "", "", 3},
      {kTables, {"-k", "x"}, SA_OPT_USAGE, "Option -k: invalid number error\n", "", 0},
      {kTables, {"-T", "-1"}, SA_OPT_USAGE, "Option -T: number must be positive\n", "", 0},
      {kTables, {"-N0"}, SA_OPT_USAGE, "Option -N: number must be positive\n", "", 0},
      {kTables, {"-Nx"}, SA_OPT_USAGE, "Option -N: invalid number error\n", "", 0},
      {kTables, {"-m", "-o", "f"}, SA_OPT_USAGE, "", "", 0},
      {kTables, {"-n", "1", "-n", "2"}, SA_OPT_USAGE, "", "", 0},
      {kFt, {"-m", "-o", "f"}, SA_OPT_SUCCESS, "", "", 4},
      {kTables, {"-l", "5", "-k", "2"}, SA_OPT_ERROR, "Options -k -l: invalid numbers error\n", "", 0},
      {kTables, {"-k", "2", "-l", "x"}, SA_OPT_ERROR, "Option -l: invalid number error\n", "", 0},
      {kTables, {"-l", "1", "-k", "3", "w"}, SA_OPT_SUCCESS, "", "", 5},
      {kDetection, {"-d", "x"}, SA_OPT_ERROR, "Error: \"x\" is not a valid value (must be a number).\n", "", 0},
      {kDetection, {"-d", "-1"}, SA_OPT_ERROR, "Error: detection delay bound must be non-negative.\n", "", 0},
      {kDetection, {"-d", "1", "-d", "2"}, SA_OPT_ERROR, "Error: parameter '-d' defined more than once.\n", "", 0},
      {kDetection, {"-c", ""}, SA_OPT_ERROR, "Error: empty delay counter name.\n", "", 0},
      {kDetection, {"-c", "a", "-c", "b"}, SA_OPT_ERROR, "Error: parameter '-c' defined more than once.\n", "", 0},
      {kDetection, {"-c", long_name}, SA_OPT_ERROR, "Error: delay counter name too long.\n", "", 0},
      {kDetection, {"-d", "2.5", "-c", std::string(1023, 'c')}, SA_OPT_SUCCESS, "", "", 5},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.words));
    const Read got = read(r.accepted, r.words);
    EXPECT_EQ(got.outcome, r.outcome);
    EXPECT_EQ(drain(err), r.err);
    // An empty expectation means the scanner must have stayed silent; otherwise a matching part is
    // enough.
    if (r.raw[0] == '\0') {
      EXPECT_EQ(got.raw, "");
    }
    else {
      EXPECT_NE(got.raw.find(r.raw), std::string::npos) << got.raw;
    }
    // After a refusal the position has no meaning here, and those rows just carry 0.
    if (r.outcome == SA_OPT_SUCCESS) {
      EXPECT_EQ(got.first, r.first);
    }
  }
}

// Checks where each value lands. The same letter fills different fields by set: -N 3 sets
// fmea_order in the tables' form and leaves max_failures at -1, while -N2 in the other form sets
// max_failures.
TEST_F(SaSwitchReader, ValuesOfEachForm)
{
  struct Row {
    SaSwitchSet accepted;
    std::vector<std::string> words;
    std::function<bool(const SaCmdOptions &)> holds;
    // The exact set of switches that were seen, so a switch marked without being given fails as
    // well.
    SaSwitchSet given;
  } rows[] = {
      {kFt, {"-tQ", "-N2"}, [](const SaCmdOptions &o) { return o.gen_tree && o.quick_probability && o.max_failures == 2; },
       SA_SW_TREE | SA_SW_Q | SA_SW_N},
      {kFt, {"-c", "-M", "-V"},
       [](const SaCmdOptions &o) { return o.completeness_check && !o.compact && !o.monotonic && !o.virtual_unrolling; },
       SA_SW_C | SA_SW_MONO | SA_SW_VIRT},
      {kTables, {"-c", "-N", "3", "-k", "-4"},
       [](const SaCmdOptions &o) {
         return o.compact && !o.completeness_check && o.fmea_order == 3 && o.max_failures == -1 && o.bmc_length == -4;
       },
       SA_SW_COMPACT | SA_SW_ORDER | SA_SW_BOUND_K},
      {kTables, {"-n", "1:3", "-xp_", "-o", "f"},
       [](const SaCmdOptions &o) {
         return o.has_prop_list && o.prop_list == "1:3" && o.prefix == "p_" && o.has_output_file && o.output_file == "f" &&
                !o.use_pager;
       },
       SA_SW_PROPS | SA_SW_X | SA_SW_OUT},
      {kTables, {"-k", "6", "-l", "-2"}, [](const SaCmdOptions &o) { return o.bmc_length == 6 && o.loopback == -2; },
       SA_SW_BOUND_K | SA_SW_LOOP_K},
      {kDetection, {"-d", "2.5", "-c", "cnt"},
       [](const SaCmdOptions &o) { return o.has_delay && o.delay == 2.5 && o.has_counter && o.counter == "cnt"; },
       SA_SW_DELAY | SA_SW_COUNTER},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.words));
    const Read got = read(r.accepted, r.words);
    EXPECT_EQ(got.outcome, SA_OPT_SUCCESS);
    EXPECT_TRUE(r.holds(got.o));
    EXPECT_EQ(got.given, r.given);
  }
  // -o of the tables' form says where the output goes, and then refuses -m.
  drain(out);
  // The note about the file is written as soon as -o is read, so it appears even though the -m
  // that follows turns the outcome into the usage.
  EXPECT_EQ(read(kTables, {"-o", "f", "-m"}).outcome, SA_OPT_USAGE);
  EXPECT_EQ(drain(out), "Output to file: f\n");
}

// Runs the front end up to the point where the command itself would start, and checks whether it
// goes on, its status, its error text and how often the usage was shown.
TEST_F(SaSwitchReader, FrontEndRules)
{
  int usages = 0;
  struct Row {
    SaSwitchSet switches;
    // With SA_WORDS_EFFECTS the properties come either from -n or from the words: both together
    // are an error and neither shows the usage. NONE refuses a word, and REQUIRED refuses having
    // none.
    SaWords words;
    std::vector<std::string> args;
    bool goes_on;
    // 7 is what the usage callback returns, 1 is an error without usage, and 0 goes with a command
    // that continues.
    int status;
    const char *err;
    int usages;
  } rows[] = {
      {kTables, SA_WORDS_EFFECTS, {"-n", "0", "e"}, false, 1, "Option -n cannot be used with properties list\n", 0},
      {kTables, SA_WORDS_EFFECTS, {"-t"}, false, 7, "List of properties is missing\n", 1},
      {kTables, SA_WORDS_EFFECTS, {"-n", "0"}, true, 0, "", 0},
      {kTables, SA_WORDS_EFFECTS, {"e1", "e2"}, true, 0, "", 0},
      {kTables, SA_WORDS_NONE, {"w"}, false, 7, "", 1},
      {kTables, SA_WORDS_REQUIRED, {"-t"}, false, 7, "", 1},
      {kTables, SA_WORDS_REQUIRED, {"-z", "w"}, false, 7, "", 1},
      {kTables | SA_SW_S, SA_WORDS_NONE, {"-S"}, false, 1, "Option -S requires -p\n", 0},
      // The words' rule first: a word shows the usage before -S is checked.
      {kTables | SA_SW_S, SA_WORDS_NONE, {"-S", "w"}, false, 7, "", 1},
      {kTables | SA_SW_S | SA_SW_P, SA_WORDS_NONE, {"-S", "-p"}, true, 0, "", 0},
      // The fault-tree form: its own checks, its own texts.
      {kFt | SA_SW_S | SA_SW_P, SA_WORDS_ANY, {"-S"}, false, 1, "Option -S requires option -p\n", 0},
      {kFt, SA_WORDS_ANY, {"-Q"}, false, 1, "Option -Q requires option -t\n", 0},
      {kFt, SA_WORDS_NONE, {"-z", "w"}, false, 1, "Option -?: not handled\n", 0},
      {kFt, SA_WORDS_NONE, {"-t", "w"}, false, 7, "", 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.args));
    usages = 0;
    SaFrame frame;
    frame.switches = r.switches;
    frame.words = r.words;
    frame.usage = [&] {
      ++usages;
      return 7;
    };
    // Set to a value no row expects, so open must write the status even when it lets the command
    // go on.
    frame.status = -1;
    std::string raw;
    const bool goes_on = call(r.args, &raw, [&](int argc, char **argv) { return frame.open(env, argc, argv) ? 1 : 0; });
    EXPECT_EQ(goes_on, r.goes_on);
    EXPECT_EQ(frame.status, r.status);
    EXPECT_EQ(drain(err), r.err);
    EXPECT_EQ(usages, r.usages);
  }
  // OCAS mode refuses a command that names itself, before its switches;
  // a failing step before the switches ends the command there too.
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  for (int step = 0; step < 2; ++step) {
    SaFrame frame;
    frame.switches = kTables;
    // Should the usage be shown by mistake, the status would be 7 and not the expected 1.
    frame.usage = [&] { return 7; };
    if (step == 0) {
      frame.ocas_name = "compute_it";
      ASSERT_TRUE(OptsHandler_set_option_value(opts, "sa_ocas", "1"));
    }
    else
      frame.before_switches = [] { return false; };
    frame.status = -1;
    std::string raw;
    // The bad switch is a probe. If the switches were read at all, the scanner would complain
    // about z, so the empty raw text below shows that the command ended before that.
    EXPECT_EQ(call({"-z"}, &raw, [&](int argc, char **argv) { return frame.open(env, argc, argv) ? 1 : 0; }), 0);
    EXPECT_EQ(frame.status, 1);
    EXPECT_EQ(drain(err), step == 0 ? "Command compute_it not enabled in OCAS mode\n" : "");
    EXPECT_EQ(raw, "");
    // Puts the mode back, so the second round is stopped by before_switches alone.
    ASSERT_TRUE(OptsHandler_set_option_value(opts, "sa_ocas", "0"));
  }
}

// A step that succeeds returns true and writes nothing. One that raises an error returns false,
// and the engine's name follows the error's own message.
TEST_F(SaSwitchReader, ProtectedRunNamesWhatFailed)
{
  int steps = 0;
  EXPECT_TRUE(sa_run_protected(env, "Engine", [&] { ++steps; }));
  EXPECT_EQ(drain(err), "");
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  EXPECT_FALSE(sa_run_protected(env, "Engine", [&] {
    ++steps;
    // The error leaves the step here and has to be stopped inside sa_run_protected, which returns
    // false to the test.
    ErrorMgr_rpterr(errors, "bad step");
  }));
  // Both steps must have run, so the false result comes from inside the second one and not from
  // skipping it.
  EXPECT_EQ(steps, 2);
  const std::string text = drain(err);
  EXPECT_NE(text.find("bad step"), std::string::npos) << text;
  const std::string tail = "Internal error in Engine\n";
  // The closing line must be the very last text. The size is compared first because the
  // subtraction would wrap around on a shorter text.
  EXPECT_TRUE(text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0) << text;
}

}  // namespace
