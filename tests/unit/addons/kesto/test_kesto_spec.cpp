// Compiling kzs specifications into KestoSpec objects: the objects, the
// compile errors, the utilities, the summary and the printed round trip.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "addons/kesto/KestoSpec.h"
#include "addons/kesto/kesto.h"
#include "addons/kesto/kestoCmd.h"
#include "addons/kesto/kestoCompile.h"
#include "addons/kesto/kestoInt.h"
#include "addons/kesto/kestoOpt.h"
#include "addons/kesto/kestoRefinement.h"
#include "addons/kesto/parser/kestoParser.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/plugins/TracePlugin.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/wff/ExprMgr.h"
#include "support/framework_env.h"

namespace {

using qorvy_test::FrameworkEnv;

// The system of the summary example: ports i and o, a SUB s of a leaf with
// ports x and y, both connected, and c refined by s.d.
const char *const kSys = R"(COMPONENT sys system
INTERFACE
  INPUT PORT i: boolean;
  OUTPUT PORT o: boolean;
  CONTRACT c
    assume: TRUE;
    guarantee: always (o = i);
REFINEMENT
  SUB s: Leaf;
  DEFINE s.x := i;
  DEFINE o := s.y;
  CONTRACT c REFINEDBY s.d;

COMPONENT Leaf
INTERFACE
  INPUT PORT x: boolean;
  OUTPUT PORT y: boolean;
  CONTRACT d
    assume: TRUE;
    guarantee: always (y = x);
)";

// A leaf system with the given interface lines.
std::string leaf(const std::string &interface, const std::string &head = "")
{
  return head + "COMPONENT sys system\nINTERFACE\n" + interface + "\n";
}

// Starts the full framework with both add-ons and owns one specification at a time. compile()
// replaces it, the node helpers build and print expressions in the same environment, and err() and
// out() return what each stream received since the last call. TearDown frees the specification
// first and then stops the add-ons in the reverse order of their start.
class KestoSpecTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fw.up_started();
    env = fw.env();
    errors = fw.capture_errors();
    output = fw.capture_output();
    unset_batch(fw.opts());
    Hreltl_Init(env);
    Kesto_Init(env);
    // Each case sets the options it is about.
    OptsHandler_ptr o = fw.opts();
    // Kesto_Init leaves this option on. With it off, the first type error ends the compilation, so
    // the error rows deal with one message at a time; KeepGoingReportsEveryBadConnection compares
    // the two settings.
    OptsHandler_set_bool_option_value(o, KESTO_TYPE_CHECKING_KEEP_GOING, false);
  }
  void TearDown() override
  {
    // The specification goes before the packages and the environment, since it was created in that
    // environment and its nodes and tables depend on it.
    KestoSpec_destroy(spec);
    spec = nullptr;
    Kesto_Quit(env);
    Hreltl_Quit(env);
    fw.down();
  }
  void set(const char *name, bool value) { OptsHandler_set_bool_option_value(fw.opts(), name, value); }
  std::string err() { return fresh(errors, seen_err); }
  std::string out() { return fresh(output, seen_out); }
  static std::string fresh(FILE *f, size_t &seen)
  {
    // Buffered text has to reach the file before it is read back. The offset belongs to the
    // caller, one for each stream, so draining the error text does not consume the output.
    std::fflush(f);
    const std::string all = FrameworkEnv::read_file(f);
    const std::string r = all.substr(seen);
    seen = all.size();
    return r;
  }

  // Reads and compiles text into spec (replacing the previous one); false
  // when an error ended it. The specification stays for inspection.
  bool compile(const std::string &text)
  {
    // The old specification is freed and the pointer cleared before the protected part. If reading
    // fails before a new one is created, the pointer is null and TearDown does not free the old
    // one again.
    KestoSpec_destroy(spec);
    spec = nullptr;
    return ErrorMgr_protect(fw.errmgr(), [&] {
      // The reader reports a syntax error by its result and not by leaving, so a nonzero result is
      // turned into an exit here. compile() is then false for reading and compiling errors alike.
      if (KestoParser_ReadKZSFromString(env, text.c_str(), false) != 0) ErrorMgr_tamrix_exit(fw.errmgr(), 1);
      // Stored in the fixture before Kesto_compile runs, so that a specification whose compilation
      // is cut short is still owned and gets freed by the next compile() or by TearDown.
      spec = KestoSpec_create(env);
      Kesto_compile(spec, kesto_parsed);
    });
  }
  node_ptr atom(const char *s) { return sym_intern(env, s); }
  // Returns the node manager's shared node for this type and these children. Equal expressions
  // built this way are the same pointer, and many tests rely on that when they compare nodes with
  // EXPECT_EQ.
  node_ptr find(int t, node_ptr l, node_ptr r = nullptr)
  {
    return NodeMgr_find_node((NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR), t, l, r);
  }
  std::string str(node_ptr n)
  {
    // The printer hands out an allocated C string, so it is copied and then freed.
    char *s = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string r = s;
    std::free(s);
    return r;
  }
  std::string printed(KestoSpec_ptr s)
  {
    // Goes through a temporary file because KestoSpec_print writes to a stream; the text starts at
    // the beginning on each call, unlike out().
    FILE *f = std::tmpfile();
    KestoSpec_print(s, f);
    const std::string r = FrameworkEnv::read_file(f);
    std::fclose(f);
    return r;
  }
  KestoComponent_ptr comp(const char *name) { return KestoSpec_get_component(spec, atom(name)); }

  FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  FILE *errors = nullptr;
  FILE *output = nullptr;
  size_t seen_err = 0, seen_out = 0;
  KestoSpec_ptr spec = nullptr;
};

// Expected text of the summary. Nine kinds of variable are listed in a fixed order, with 0 for a
// kind that counts lacks, so a test names just the kinds it uses. A key outside those nine would
// not show up in the text.
std::string summary(int components, int checks, const std::map<std::string, int> &counts,
                    const std::string &kind = "The model is propositional\n")
{
  std::string r = "\nKZS information:\n" + kind + "Number of components: " + std::to_string(components) +
                  "\nNumber of checks: " + std::to_string(checks) + "\nNumber of variables:\n";
  for (const char *k : {"continuous", "real", "integer", "array", "twodots", "enumerative", "event", "boolean",
                        "not handled"}) {
    auto it = counts.find(k);
    r += std::string(k) + ": " + std::to_string(it == counts.end() ? 0 : it->second) + "\n";
  }
  return r + "\n";
}

TEST_F(KestoSpecTest, SummaryOfTheExampleSystem)
{
  ASSERT_TRUE(compile(kSys)) << err();
  KestoSpec_normalize(spec);
  Kesto_print_info(spec);
  // Two components with two boolean ports each give 4. The 2 checks come from the single line
  // "CONTRACT c REFINEDBY s.d": one for the refiner and one for the refinement itself, as
  // count_tree further down also reckons.
  EXPECT_EQ(out(), summary(2, 2, {{"boolean", 4}}));
  EXPECT_EQ(err(), "");
}

TEST_F(KestoSpecTest, SummaryCommandSwitchesAndSelfTest)
{
  // Commands are not part of Kesto_Init; without this call the names below would be unknown to the
  // command interpreter.
  Kesto_Cmd_init(env);
  char path[] = "/tmp/kesto_sysXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, kSys, std::strlen(kSys)), (ssize_t)std::strlen(kSys));
  close(fd);
  EXPECT_EQ(Cmd_CommandExecute(env, (std::string("_kesto_print_info -i ") + path).c_str()), 0) << err();
  EXPECT_EQ(out(), summary(2, 2, {{"boolean", 4}}));
  EXPECT_EQ(Cmd_CommandExecute(env, "_kesto_print_info"), 1);
  EXPECT_EQ(err(), "Error: it is mandatory to have option -i\n");
  EXPECT_EQ(Cmd_CommandExecute(env, "_kesto_print_info -h"), 1);
  EXPECT_EQ(err(), "usage: kesto_print_info\n   -h Print the command usage\n");
  // The self-test succeeds in spite of the two extra words, so its arguments are not examined.
  EXPECT_EQ(Cmd_CommandExecute(env, "_kesto_test x y"), 0);
  unlink(path);
  // A compile error fails the command.
  char bad[] = "/tmp/kesto_badXXXXXX";
  const int fd2 = mkstemp(bad);
  // z is not declared anywhere, so the text passes the reader and fails in compiling. The command
  // has to turn that into the result 1 and not let the error escape.
  const std::string text = leaf("  INPUT PORT x: boolean;\n  CONTRACT c assume: TRUE; guarantee: z;");
  ASSERT_EQ(write(fd2, text.data(), text.size()), (ssize_t)text.size());
  close(fd2);
  EXPECT_EQ(Cmd_CommandExecute(env, (std::string("_kesto_print_info -i ") + bad).c_str()), 1);
  EXPECT_NE(err().find("undefined symbol \"z\""), std::string::npos);
  unlink(bad);
  Kesto_Cmd_quit(env);
  EXPECT_FALSE(Cmd_CommandDefined(env, "_kesto_print_info"));
}

// The command table: seventeen commands in the registration order, each
// answering -h with its usage (the self-test takes no switches); removal
// takes them all away and reports a command already gone; a repeated
// registration leaves each once.
TEST_F(KestoSpecTest, CommandTableRegistrationHelpAndRemoval)
{
  const std::vector<std::string> order = {
      "kesto_check_refinement", "kesto_print_proof_obligations", "kesto_check_implementation",
      "kesto_check_syntax", "kesto_print_system_implementation", "_kesto_print_info",
      "kesto_check_receptiveness", "_kesto_print_component_implementations", "kesto_check_consistency",
      "_kesto_validate_xml", "kesto_check_composite_impl", "go_kesto", "kesto_write_anonymized_models",
      "kesto_print_implementation_template", "_kesto_test", "_kesto_split_contracts", "kesto_compute_fault_tree"};
  // An ASSERT, since the loop below walks the table by the size of order and is of little use if
  // the two differ.
  ASSERT_EQ(Kesto_command_count(), order.size());
  for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(Kesto_command_name(k), order[k]) << k;
  // One past the end gives null, which lets a caller walk the table without asking for the count.
  EXPECT_EQ(Kesto_command_name(order.size()), nullptr);
  for (const std::string &name : order) EXPECT_FALSE(Cmd_CommandDefined(env, name.c_str())) << name;
  Kesto_Cmd_init(env);
  // The second call must not leave a duplicate: after a single Kesto_Cmd_quit further down, none
  // of the names may still be defined.
  Kesto_Cmd_init(env);
  for (const std::string &name : order) {
    ASSERT_TRUE(Cmd_CommandDefined(env, name.c_str())) << name;
    if (name == "_kesto_test") continue;
    EXPECT_NE(Cmd_CommandExecute(env, (name + " -h").c_str()), 0) << name;
    // Two commands print their usage under the name without the mark.
    const std::string shown = name.rfind("_kesto_print_", 0) == 0 ? name.substr(1) : name;
    const std::string text = err();
    EXPECT_EQ(text.rfind("usage: " + shown, 0), 0u) << name << ": " << text;
    EXPECT_EQ(text.find("not available yet"), std::string::npos) << name;
  }
  EXPECT_EQ(Kesto_Cmd_quit(env), 0);
  for (const std::string &name : order) EXPECT_FALSE(Cmd_CommandDefined(env, name.c_str())) << name;
  // With the commands already gone the first removal fails, which gives 1. It is a result and not
  // an error exit, so quitting twice is allowed.
  EXPECT_EQ(Kesto_Cmd_quit(env), 1);
  // Started again, it works as before.
  Kesto_Cmd_init(env);
  EXPECT_EQ(Cmd_CommandExecute(env, "_kesto_test"), 0);
  for (const std::string &name : order) EXPECT_TRUE(Cmd_CommandDefined(env, name.c_str())) << name;
  EXPECT_EQ(Kesto_Cmd_quit(env), 0);
  // One gone before quitting: the removal stops there.
  Kesto_Cmd_init(env);
  ASSERT_TRUE(Cmd_CommandRemove(env, "kesto_check_syntax"));
  EXPECT_EQ(Kesto_Cmd_quit(env), 1);
  // Removal goes in table order. The missing kesto_check_syntax is fourth, so the second entry is
  // already gone and the fifth is still there when it stops.
  EXPECT_FALSE(Cmd_CommandDefined(env, "kesto_print_proof_obligations"));
  EXPECT_TRUE(Cmd_CommandDefined(env, "kesto_print_system_implementation"));
  // Registering again fills the gaps left by the interrupted removal, and the table can then be
  // taken down completely.
  Kesto_Cmd_init(env);
  EXPECT_EQ(Kesto_Cmd_quit(env), 0);
}

// A text to compile, a label for the failure output, and a part that the error text must contain.
struct ErrorRow {
  const char *what;
  std::string text;
  std::string message;
};

TEST_F(KestoSpecTest, CompileErrorsFailWithTheirMessage)
{
  const std::string sub_leaf = "COMPONENT Leaf\nINTERFACE\n  INPUT PORT x: boolean;\n  OUTPUT PORT y: boolean;\n";
  const std::vector<ErrorRow> rows = {
      {"second system", leaf("  INPUT PORT a: boolean;") + "COMPONENT other system\nINTERFACE\n",
       "Error at line 4: duplicated system component\n"},
      {"duplicated port", leaf("  INPUT PORT a: boolean;\n  OUTPUT PORT a: boolean;"),
       "Error at line 4: duplicated declaration of a\n"},
      {"duplicated component", leaf("") + "COMPONENT B\nINTERFACE\nCOMPONENT B\nINTERFACE\n",
       "duplicated declaration of B\n"},
      {"no system", "COMPONENT A\nINTERFACE\n  INPUT PORT a: boolean;\n", "Error: missing system component\n"},
      {"circular", "COMPONENT sys system\nINTERFACE\nREFINEMENT\n SUB a: A;\nCOMPONENT A\nINTERFACE\nREFINEMENT\n SUB b1: B;\n SUB b2: B;\n"
                   "COMPONENT B\nINTERFACE\nREFINEMENT\n SUB a: A;\n",
       "Error: circular definition of component A.\n"},
      {"missing sub type", "COMPONENT sys system\nINTERFACE\nREFINEMENT\n SUB s: B;\n",
       "Error: SUB definition of s over non existing component B\n"},
      {"unreached", leaf("") + "COMPONENT Lost\nINTERFACE\n",
       "Error: the following component(s) do(es) not belong to the tree rooted in system:\nLost\n"},
      {"missing local contract", "COMPONENT sys system\nINTERFACE\n CONTRACT c assume: TRUE; guarantee: TRUE;\nREFINEMENT\n SUB s: Leaf;\n CONTRACT c REFINEDBY e;\n" + sub_leaf,
       "Error: reference to non existing contract \"e\" in component sys.\n"},
      {"missing sub contract", "COMPONENT sys system\nINTERFACE\n CONTRACT c assume: TRUE; guarantee: TRUE;\nREFINEMENT\n SUB s: Leaf;\n CONTRACT c REFINEDBY s.e;\n" + sub_leaf,
       "Error: at line 6: reference to non existing contract \"s.e\" in component sys.\n"},
      {"missing instance", "COMPONENT sys system\nINTERFACE\n CONTRACT c assume: TRUE; guarantee: TRUE;\nREFINEMENT\n SUB s: Leaf;\n CONTRACT c REFINEDBY t.e;\n" + sub_leaf,
       "Error: at line 6: subcomponent \"t\" has not been defined in component sys.\n"},
      {"missing refined contract", "COMPONENT sys system\nINTERFACE\nREFINEMENT\n SUB s: Leaf;\n CONTRACT c REFINEDBY s.d;\n" + sub_leaf,
       "Error: refined contract c has not been defined in component sys\n"},
      {"indexed refiner", "COMPONENT sys system\nINTERFACE\n CONTRACT c assume: TRUE; guarantee: TRUE;\nREFINEMENT\n SUB s: Leaf;\n CONTRACT c REFINEDBY s[1];\n" + sub_leaf,
       "Error at line 6: contract \"s[1]\" cannot be an indexed or bit-selected name\n"},
      {"undefined", "COMPONENT sys system\nINTERFACE\nREFINEMENT\n SUB s: Leaf;\n" + sub_leaf + "  CONTRACT c assume: TRUE; guarantee: z;\n",
       "undefined symbol \"z\" in component Leaf.\n"},
      {"circular connection", "COMPONENT sys system\nINTERFACE\n OUTPUT PORT x: integer;\nREFINEMENT\n SUB s: Leaf;\n DEFINE x := x + 1;\n" + sub_leaf,
       "Error: Circular definition of x\n"},
      {"event parameter", leaf("  PARAMETER p: event;"), "Error: parameter p declared of type event\n"},
      {"continuous parameter", leaf("  PARAMETER p: continuous;"), "Error: parameter p declared of type continuous\n"},
      {"word port, hybrid", leaf("  INPUT PORT w: word[4];"),
       "Error: word and array data types are not supported yet with hybrid time interpretation\n"},
      {"discrete required", leaf("  INPUT PORT a: boolean;", "@requires discrete-time\n"),
       "Error: the model requires discrete time interpretation, but -kesto-discrete-time has not been set\n"},
      {"time_until over data", leaf("  INPUT PORT x: integer;\n  CONTRACT c assume: TRUE; guarantee: time_until(x = 1) > 2;"),
       "Error at line 4: time_until over a non next boolean expression\n"},
      {"event under next", leaf("  INPUT PORT e: event;\n  INPUT PORT b: boolean;\n  CONTRACT c assume: TRUE;\n  guarantee: b & next(e);"),
       "Error at line 6: event port inside a next operator\ne\n"},
      {"bad connection type", "COMPONENT sys system\nINTERFACE\n INPUT PORT i: integer;\nREFINEMENT\n SUB s: Leaf;\n DEFINE s.x := i;\n" + sub_leaf,
       "Type Checking Error at line 6.\nCONNECTIONs must be between expressions with the same type, but\n"
       "the left expression has type boolean\nand the right expression has type integer\n"},
      {"ill-typed contract", leaf("  INPUT PORT n: integer;\n  CONTRACT c assume: TRUE; guarantee: G (n & TRUE);"),
       "Type Checking Error at line 4."},
      {"duplicated operation", leaf("  PROVIDED OPERATION o(): boolean;\n  PROVIDED OPERATION o(): integer;"),
       "duplicated declaration of o\n"},
  };
  for (const ErrorRow &r : rows) {
    // Uses EXPECT, so one row that compiles by mistake does not hide the others. err() is drained
    // for each row, which keeps a message from satisfying the next one.
    EXPECT_FALSE(compile(r.text)) << r.what;
    const std::string e = err();
    EXPECT_NE(e.find(r.message), std::string::npos) << r.what << "\n--- got:\n" << e;
  }
}

TEST_F(KestoSpecTest, TimeInterpretationUnderDiscreteTime)
{
  set(KESTO_DISCRETE_TIME, true);
  // These are the reverse of the hybrid rows above: a model that needs dense time, by its own
  // @requires line or by using time_until or continuous, has to be refused when discrete time is
  // set.
  const std::vector<ErrorRow> rows = {
      {"hybrid required", leaf("  INPUT PORT a: boolean;", "@requires hybrid-time\n"),
       "Error: the model requires hybrid time interpretation, but -kesto-discrete-time has been set\n"},
      {"time_until", leaf("  INPUT PORT b: boolean;\n  CONTRACT c assume: TRUE; guarantee: time_until(next(b)) > 2;"),
       "Error: -kesto-discrete-time has been set, but the model cannot be interpreted over discrete time"},
      {"continuous", leaf("  INPUT PORT q: continuous;"),
       "Error: -kesto-discrete-time has been set, but the model cannot be interpreted over discrete time"},
  };
  for (const ErrorRow &r : rows) {
    EXPECT_FALSE(compile(r.text)) << r.what;
    const std::string e = err();
    EXPECT_NE(e.find(r.message), std::string::npos) << r.what << "\n--- got:\n" << e;
  }
  // The same word port is refused under hybrid time in CompileErrorsFailWithTheirMessage, so the
  // option and not the port type decides.
  EXPECT_TRUE(compile(leaf("  INPUT PORT w: word[4];", "@requires discrete-time\n"))) << err();
  EXPECT_FALSE(compile(leaf("  INPUT PORT n: integer;\n  CONTRACT c assume: TRUE; guarantee: G (n & TRUE);")));
  EXPECT_NE(err().find("line 4"), std::string::npos);
}

TEST_F(KestoSpecTest, KeepGoingReportsEveryBadConnection)
{
  const std::string text =
      "COMPONENT sys system\nINTERFACE\n INPUT PORT i: integer;\n OUTPUT PORT o: boolean;\nREFINEMENT\n"
      " SUB s: Mid;\n DEFINE s.a := i;\n DEFINE o := s.b;\n"
      "COMPONENT Mid\nINTERFACE\n INPUT PORT a: boolean;\n OUTPUT PORT b: boolean;\nREFINEMENT\n"
      " SUB t: Leaf;\n DEFINE t.x := a;\n DEFINE b := t.y;\n"
      "COMPONENT Leaf\nINTERFACE\n INPUT PORT x: integer;\n OUTPUT PORT y: boolean;\n";
  set(KESTO_TYPE_CHECKING_KEEP_GOING, true);
  // Going on after an error changes how much is reported and not the verdict; the compilation
  // still fails at the end.
  EXPECT_FALSE(compile(text));
  const std::string e = err();
  EXPECT_NE(e.find("Type Checking Error at line 7."), std::string::npos) << e;
  EXPECT_NE(e.find("Type Checking Error at line 15."), std::string::npos) << e;
  set(KESTO_TYPE_CHECKING_KEEP_GOING, false);
  EXPECT_FALSE(compile(text));
  // Without the option the check stops at the first bad connection, so the one inside Mid is not
  // reached.
  EXPECT_EQ(err().find("Type Checking Error at line 15."), std::string::npos);
}

TEST_F(KestoSpecTest, WarningsFailOnlyWhenMadeErrors)
{
  // y of the sub-component is never connected, and i is an input of the
  // refined component on the left of a connection.
  const std::string text =
      "COMPONENT sys system\nINTERFACE\n INPUT PORT i: boolean;\nREFINEMENT\n SUB s: Leaf;\n DEFINE i := s.y;\n DEFINE s.x := TRUE;\n"
      "COMPONENT Leaf\nINTERFACE\n INPUT PORT x: boolean;\n OUTPUT PORT y: boolean;\n OUTPUT PORT z: boolean;\n";
  EXPECT_TRUE(compile(text));
  std::string e = err();
  EXPECT_NE(e.find("Warning at line 6:\nINPUT port i belonging to the refined component should not be the left side of a CONNECTION\n"),
            std::string::npos) << e;
  EXPECT_NE(e.find("Warning: in the refinement of component sys the following ports are not connected:\noutput port s.z\n"),
            std::string::npos) << e;
  set(KESTO_IGNORE_WARNINGS, true);
  EXPECT_TRUE(compile(text));
  e = err();
  EXPECT_EQ(e.find("Warning at line"), std::string::npos) << e;
  // The header of the unconnected ports is printed whatever the options.
  EXPECT_NE(e.find("following ports are not connected"), std::string::npos);
  set(KESTO_MAKE_WARNINGS_ERRORS, true);
  // Ignoring is still switched on from the step above, but making warnings errors outranks it: the
  // message is printed again and the compilation fails.
  EXPECT_FALSE(compile(text));
  EXPECT_NE(err().find("Warning at line 6:"), std::string::npos);
}

TEST_F(KestoSpecTest, OperationsBecomePortsWithDirections)
{
  // Two operations with the same signature, one provided and one required, allow their ports to be
  // compared pairwise. The void operation without parameters shows which ports are left when there
  // is nothing to pass or return.
  ASSERT_TRUE(compile(leaf("  PROVIDED OPERATION o(x: boolean, y: integer): boolean;\n"
                           "  REQUIRED OPERATION r(x: boolean, y: integer): boolean;\n"
                           "  PROVIDED OPERATION v(): void;")))
      << err();
  KestoComponent_ptr c = KestoSpec_get_system(spec);
  // A suffix added to the operation's name, with the direction expected for the provided and for
  // the required form. The two are mirror images: the caller drives the call and the parameters,
  // the callee drives the return and its value.
  struct Row {
    const char *port;
    int provided, required;
  };
  const Row rows[] = {{"_call", KESTO_PORT_INPUT, KESTO_PORT_OUTPUT},
                      {"_ret", KESTO_PORT_OUTPUT, KESTO_PORT_INPUT},
                      {"_x_param", KESTO_PORT_INPUT, KESTO_PORT_OUTPUT},
                      {"_y_param", KESTO_PORT_INPUT, KESTO_PORT_OUTPUT},
                      {"_ret_value", KESTO_PORT_OUTPUT, KESTO_PORT_INPUT}};
  KestoOperation_ptr o = KestoComponent_get_operation(c, atom("o"));
  KestoOperation_ptr r = KestoComponent_get_operation(c, atom("r"));
  ASSERT_NE(o, nullptr);
  // An ASSERT because the loop indexes the vector up to 4. The rows are in the order of
  // generation, so position matters as well as content.
  ASSERT_EQ(KestoOperation_get_generated_symbols(o).size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    const std::string on = std::string("o") + rows[k].port, rn = std::string("r") + rows[k].port;
    EXPECT_EQ(str(KestoOperation_get_generated_symbols(o)[k]), on);
    EXPECT_EQ(KestoComponent_get_var_direction(c, atom(on.c_str())), rows[k].provided) << on;
    EXPECT_EQ(KestoComponent_get_var_direction(c, atom(rn.c_str())), rows[k].required) << rn;
    // Rows 1 and 4, _ret and _ret_value, are the two ports the callee drives. They are the ones
    // that are outputs of a provided operation.
    const bool callee = k == 1 || k == 4;
    EXPECT_EQ(KestoOperation_is_callee_controlled(o, atom(on.c_str())), callee) << on;
  }
  EXPECT_TRUE(KestoComponent_is_port_event(c, atom("o_call")));
  EXPECT_FALSE(KestoComponent_is_port_event(c, atom("o_x_param")));
  // Equality looks at the signature: o and r differ in name and in being provided or required, and
  // are still equal, while v differs from o in parameters and return type.
  EXPECT_TRUE(KestoOperation_is_equal_to(o, r));
  KestoOperation_ptr v = KestoComponent_get_operation(c, atom("v"));
  EXPECT_TRUE(KestoOperation_ret_type_is(v, KESTO_VOID));
  // Just two ports remain for v, as there is no parameter and no value to return.
  EXPECT_EQ(KestoOperation_get_generated_symbols(v).size(), 2u);
  EXPECT_FALSE(KestoOperation_is_equal_to(o, v));
  // The generated ports print as ports; no operation line.
  const std::string p = printed(spec);
  EXPECT_NE(p.find("IN PORT o_call: event;\n"), std::string::npos) << p;
  EXPECT_NE(p.find("OUT PORT r_call: event;\n"), std::string::npos) << p;
  EXPECT_EQ(p.find("OPERATION"), std::string::npos);
}

TEST_F(KestoSpecTest, ConnectedOperationsBecomePairedConnections)
{
  const std::string text =
      "COMPONENT sys system\nINTERFACE\n PROVIDED OPERATION o(x: boolean): boolean;\nREFINEMENT\n SUB s: Leaf;\n"
      " DEFINE o := s.p;\n"
      "COMPONENT Leaf\nINTERFACE\n PROVIDED OPERATION p(y: boolean): boolean;\n";
  ASSERT_TRUE(compile(text)) << err();
  KestoComponent_ptr c = KestoSpec_get_system(spec);
  std::vector<std::string> got;
  // A connection is a pair with the target on the left and the source on the right, printed here
  // in list order.
  for (node_ptr d : KestoComponent_get_define_list(c)) got.push_back(str(car(d)) + " := " + str(cdr(d)));
  // The callee's outputs are driven by the sub-component.
  const std::vector<std::string> want = {"s.p_call := o_call", "o_ret := s.p_ret", "s.p_y_param := o_x_param",
                                         "o_ret_value := s.p_ret_value"};
  EXPECT_EQ(got, want);
  // An operation connected to a port is refused.
  EXPECT_FALSE(compile("COMPONENT sys system\nINTERFACE\n INPUT PORT b: boolean;\nREFINEMENT\n SUB s: Leaf;\n"
                       " DEFINE s.p := b;\n"
                       "COMPONENT Leaf\nINTERFACE\n PROVIDED OPERATION p(y: boolean): boolean;\n"));
  EXPECT_NE(err().find("Error: definition over an operation and another symbol at line 6:"), std::string::npos);
}

TEST_F(KestoSpecTest, ContractsNamesArraysCopiesAndPrecision)
{
  set(KESTO_DISCRETE_TIME, true);
  ASSERT_TRUE(compile(leaf("  INPUT PORT p: array 0..2 of boolean;\n  PARAMETER k: boolean;\n"
                           "  CONTRACT c assume: TRUE; guarantee: p[0];")))
      << err();
  KestoComponent_ptr c = KestoSpec_get_system(spec);
  KestoContract_ptr k = KestoComponent_get_contract(c, atom("c"));
  ASSERT_NE(k, nullptr);
  // The normalised guarantee is given a name made of the contract's name and a suffix, held on the
  // right side of a pair.
  EXPECT_EQ(str(cdr(KestoContract_get_named_norm_guarantee(k))), "c_norm_guarantee");
  // p[0] has no operator to push a negation through, so its negation normal form is the very same
  // shared node.
  EXPECT_EQ(KestoContract_nnf_guarantee(k), KestoContract_get_guarantee(k));
  // p and its three elements, and the parameter.
  EXPECT_EQ(KestoComponent_get_direction_entries_num(c), 5u);
  EXPECT_EQ(KestoComponent_get_input_symbols_num(c), 5);
  EXPECT_FALSE(KestoSpec_is_refined(spec));
  // Array ports compile under discrete time only, so the specification cannot be read over hybrid
  // time even though nothing in it says @requires.
  EXPECT_FALSE(KestoSpec_is_interpretable_over_hybrid_time(spec)) << "an array port";

  struct Row {
    const char *type;
    int algorithm;
  };
  // The default depends on the types of the ports: 0 as soon as an integer makes the model
  // infinite, and 3 for boolean, enumerated and word ports, which are finite.
  for (const Row &r : {Row{"integer", 0}, Row{"boolean", 3}, Row{"{a, b}", 3}, Row{"word[4]", 3}}) {
    ASSERT_TRUE(compile(leaf(std::string("  INPUT PORT x: ") + r.type + ";"))) << r.type << err();
    EXPECT_EQ(KestoSpec_get_default_algorithm(spec), r.algorithm) << r.type;
  }
  set(KESTO_DISCRETE_TIME, false);
  ASSERT_TRUE(compile(leaf("  INPUT PORT b: boolean;\n  CONTRACT c assume: TRUE; guarantee: time_until(next(b)) > 2;")))
      << err();
  // The two questions differ. The single port is boolean, so the declared language is finite, yet
  // time_until compares elapsed time and makes the specification need infinite precision.
  EXPECT_TRUE(KestoSpec_is_infinite_precision(spec));
  EXPECT_FALSE(KestoSpec_is_language_infinite_precision(spec));

  // A copy of an asynchronous component outlives its source.
  ASSERT_TRUE(compile("COMPONENT sys system\nINTERFACE\nASYNC REFINEMENT\n SUB s: Leaf;\n"
                      "COMPONENT Leaf\nINTERFACE\n INPUT PORT x: boolean;\n"))
      << err();
  // Copied first and compared after the source is destroyed, so a table or node list shared with
  // the source would show as a use of freed memory.
  KestoComponent_ptr copy = KestoComponent_copy(KestoSpec_get_system(spec));
  KestoSpec_destroy(spec);
  // Cleared by hand because the specification was destroyed outside compile(); TearDown would
  // otherwise free it a second time.
  spec = nullptr;
  EXPECT_TRUE(KestoComponent_is_async(copy));
  EXPECT_EQ(KestoComponent_get_sub_list(copy).size(), 1u);
  // s.stutter is not in the text. It resolves through the copy, so the copy has symbol information
  // of its own, including the stutter input of the sub-component.
  EXPECT_NE(KestoComponent_resolve(copy, find(DOT, atom("s"), atom("stutter"))), nullptr);
  KestoComponent_destroy(copy);
}

TEST_F(KestoSpecTest, StutteringFrameConditionAndFairness)
{
  set(KESTO_DISCRETE_TIME, true);
  ASSERT_TRUE(compile("COMPONENT sys system\nINTERFACE\nASYNC REFINEMENT\n SUB s1: Leaf;\n SUB s2: Leaf;\n"
                      "COMPONENT Leaf\nINTERFACE\n INPUT PORT e: event;\n OUTPUT PORT y: boolean;\n INPUT PORT x: boolean;\n"))
      << err();
  KestoComponent_ptr l = comp("Leaf");
  // The implication comes from the simplifying constructor.
  ExprMgr_ptr em = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  node_ptr y = atom("y");
  // While a component stutters its events do not occur and its outputs keep their value. Leaf
  // therefore gives !e and y = next(y); x is an input that its environment drives, so it stays out
  // of the condition.
  node_ptr body = ExprMgr_and(em, ExprMgr_not(em, atom("e")), find(EQUAL, y, find(NEXT, y)));
  // Compared by pointer with a formula from the same constructors; writing the implication with
  // find() could give a different node for the same meaning.
  EXPECT_EQ(Kesto_compute_frame_condition(l), find(G, ExprMgr_implies(em, atom("stutter"), body)))
      << str(Kesto_compute_frame_condition(l));
  node_ptr e = atom("e"), x = atom("x");
  // The event is judged at the first step at which the component does not stutter: the formula
  // says that such a step without e is not reached. If the component stutters for ever, it
  // therefore holds.
  EXPECT_EQ(str(kesto_rewrite_with_stuttering(l, e)), "!(stutter U (!stutter & !e))");
  node_ptr nx = find(NEXT, x);
  // An expression with next is treated as a whole in the same way, since its next value is that
  // after the component's own step and not after the next global one.
  EXPECT_EQ(str(kesto_rewrite_with_stuttering(l, find(EQUAL, nx, x))),
            "!(stutter U (!stutter & !(next(x) = x)))");
  // Data ports without next are unchanged.
  node_ptr data = find(AND, x, find(G, x));
  // Outputs and inputs are stable or unconstrained during stuttering only as plain data, and here
  // the very same node comes back, so an unchanged formula costs no new nodes.
  EXPECT_EQ(kesto_rewrite_with_stuttering(l, data), data);

  KestoComponent_ptr sys = KestoSpec_get_system(spec);
  node_ptr f = atom("x");
  // The result depends on three things, checked one by one: the option has to be on, the component
  // asynchronous, and then its instances decide what is added.
  EXPECT_EQ(kesto_async_add_gf_not_stutter(sys, f), f) << "off without kesto_async_fairness";
  set(KESTO_ASYNC_FAIRNESS, true);
  // Built in table order: each later instance goes in front.
  std::vector<node_ptr> instances;
  for (node_ptr s : KestoComponent_get_sub_list(sys)) instances.push_back(car(s));
  auto gf = [&](node_ptr i) { return find(G, find(F, find(NOT, find(DOT, i, atom("stutter"))))); };
  // Expected form for s1 and s2 in table order: gf(s1) is the seed, and the loop puts gf(s2) in
  // front, giving gf(s2) & gf(s1). The nesting matters because the comparison is by pointer.
  node_ptr want = gf(instances[0]);
  for (size_t k = 1; k < instances.size(); ++k) want = find(AND, gf(instances[k]), want);
  node_ptr got = kesto_async_add_gf_not_stutter(sys, f);
  EXPECT_EQ(got, find(AND, f, want)) << str(got);
  // Leaf has no asynchronous refinement, so the formula comes back as it was although the option
  // is on.
  EXPECT_EQ(kesto_async_add_gf_not_stutter(l, f), f) << "not asynchronous";
}

TEST_F(KestoSpecTest, FormulaWalks)
{
  ASSERT_TRUE(compile(kSys)) << err();
  KestoComponent_ptr sys = KestoSpec_get_system(spec);
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), d = atom("d");
  std::vector<std::string> parts;
  // Nested conjunctions on both sides are flattened from left to right. A disjunction at the top
  // is not taken apart and counts as one conjunct.
  for (node_ptr n : kesto_split_formula_conjucts(env, find(AND, find(AND, a, b), find(AND, c, d))))
    parts.push_back(str(n));
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(kesto_split_formula_conjucts(env, find(OR, a, b)).size(), 1u);
  // A DOT with a nil left side stands for a name without context. It is removed at the bottom of a
  // longer name too, so nil.s.a becomes s.a.
  EXPECT_EQ(Kesto_remove_nil_context_from_symbol(env, find(DOT, nullptr, a)), a);
  EXPECT_EQ(Kesto_remove_nil_context_from_symbol(env, find(DOT, find(DOT, nullptr, atom("s")), a)),
            find(DOT, atom("s"), a));
  node_ptr sx = find(DOT, atom("s"), atom("x"));
  // Takes off both the context and the index: s.x becomes x and b[1] becomes b. The result names
  // variables of the component itself and no longer tells array elements apart.
  EXPECT_EQ(Kesto_uncontextualize_expr(env, find(AND, sx, find(ARRAY, b, find(NUMBER, NODE_FROM_INT(1))))),
            find(AND, atom("x"), b));
  EXPECT_TRUE(Kesto_is_var_in_formula(find(G, find(AND, a, b)), b));
  EXPECT_FALSE(Kesto_is_var_in_formula(find(G, find(AND, a, b)), c));
  // Release is written through its dual: "a releases b" is that !b does not hold at some point
  // before which a has stayed false.
  EXPECT_EQ(str(Kesto_expr_releases(env, a, b)), "!(!a U !b)");
  // X counts as a temporal operator and next does not, since next belongs to expressions over a
  // pair of states.
  EXPECT_TRUE(kesto_expr_contains_temporal_op(find(AND, a, find(X, b))));
  EXPECT_FALSE(kesto_expr_contains_temporal_op(find(AND, a, find(NEXT, b))));
  // Names of Leaf get the instance in front and the constant TRUE stays as it is, so the prefix is
  // applied to symbols and not blindly to each leaf node.
  EXPECT_EQ(KestoSpec_prefix_comp_vars(spec, comp("Leaf"), atom("s"), find(AND, atom("x"), find(TRUE, nullptr))),
            find(AND, sx, find(TRUE, nullptr)));
  // Connections apply in list order: s.x becomes i.
  EXPECT_EQ(KestoComponent_apply_define(sys, find(AND, sx, a)), find(AND, atom("i"), a));
  std::vector<std::string> vars;
  for (node_ptr v : Kesto_get_vars_in_formula(env, sys, find(AND, sx, find(OR, atom("i"), find(TRUE, nullptr)))))
    vars.push_back(str(v));
  // The order is that of the formula from left to right, and the constant is not listed as a
  // variable.
  EXPECT_EQ(vars, (std::vector<std::string>{"s.x", "i"}));
}

TEST_F(KestoSpecTest, ProofObligationFilesAreNeverOverwritten)
{
  ASSERT_TRUE(compile(kSys)) << err();
  // The files are made in a fresh directory, so the refusal further down can come only from a file
  // this test created.
  char dir[] = "/tmp/kesto_poXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string prefix = std::string(dir) + "/P";
  KestoComponent_ptr sys = KestoSpec_get_system(spec);
  KestoContract_ptr c = KestoComponent_get_contract(sys, atom("c"));
  KestoContract_ptr d = KestoComponent_get_contract(comp("Leaf"), atom("d"));
  std::string path;
  FILE *f = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] {
    f = Kesto_open_file_for_proof_obligation(spec, sys, c, nullptr, "i", prefix.c_str(), ".smv", &path);
  }));
  std::fclose(f);
  // The name is the prefix, the component, the contract and the kind, joined by underscores. When
  // a refining contract is given, as in the next call, its name is added at the end.
  EXPECT_EQ(path, prefix + "_sys_c_i.smv");
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] {
    f = Kesto_open_file_for_proof_obligation(spec, sys, c, d, "e", prefix.c_str(), ".smv", &path);
  }));
  std::fclose(f);
  EXPECT_EQ(path, prefix + "_sys_c_e_d.smv");
  // Repeats the first request while its file is still there. The call must fail and not truncate
  // the obligation, and it must empty path so that the caller is not left with the name of a file
  // it did not open.
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] {
    Kesto_open_file_for_proof_obligation(spec, sys, c, nullptr, "i", prefix.c_str(), ".smv", &path);
  }));
  EXPECT_NE(err().find("Error: will not overwrite file '" + prefix + "_sys_c_i.smv'."), std::string::npos);
  EXPECT_EQ(path, "");
  int counter = 7;
  const std::string base = std::string(dir) + "/B";
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] {
    f = Kesto_open_file_with_counter(env, base.c_str(), &counter, ".hreltl", &path);
  }));
  std::fclose(f);
  EXPECT_EQ(path, base + "_7.hreltl");
  // The counter is used first and advanced afterwards: 7 goes into the name and the next file
  // would get 8.
  EXPECT_EQ(counter, 8);
  for (const char *n : {"_sys_c_i.smv", "_sys_c_e_d.smv"}) unlink((prefix + n).c_str());
  unlink((base + "_7.hreltl").c_str());
  rmdir(dir);
}

TEST_F(KestoSpecTest, WarningChannelUnderBothOptions)
{
  // Three inputs and two outcomes; the last input says whether the message is a warning or an
  // error.
  struct Row {
    bool ignore, make_errors, warning;
    bool printed, fails;
  };
  // A message fails the command if it is an error or if warnings are made errors. It is kept
  // silent in one case alone, an ignored warning that is not made an error. So with both options
  // on, a warning is printed and fails.
  const Row rows[] = {{false, false, true, true, false}, {true, false, true, false, false},
                      {true, true, true, true, true},    {false, true, true, true, true},
                      {true, false, false, true, true},  {false, false, false, true, true}};
  for (const Row &r : rows) {
    set(KESTO_IGNORE_WARNINGS, r.ignore);
    set(KESTO_MAKE_WARNINGS_ERRORS, r.make_errors);
    // The %N in the format stands for a node, here the atom q, so a printed message reads "m q".
    const bool ok = ErrorMgr_protect(fw.errmgr(), [&] { Kesto_warning_or_error_message(env, r.warning, "m %N\n", atom("q")); });
    EXPECT_EQ(ok, !r.fails) << r.ignore << r.make_errors << r.warning;
    EXPECT_EQ(err(), r.printed ? "m q\n" : "") << r.ignore << r.make_errors << r.warning;
  }
}

TEST_F(KestoSpecTest, MappingFiles)
{
  ASSERT_TRUE(compile(kSys)) << err();
  // A mapping file, whether missing components are tolerated, whether the read should succeed, and
  // a part of the message expected.
  struct Row {
    std::string text;
    bool accept_missing;
    bool ok;
    const char *message;
  };
  // Long enough to show that a line is not cut at some fixed buffer length; the end of the test
  // compares the whole name.
  const std::string longname(5000, 'f');
  // In kSys, Leaf is the single component without a refinement, so it is the one that must be
  // mapped. Naming it twice is an error only if the files differ, blank lines and a carriage
  // return at the line end are tolerated, and a third word is refused. A missing component is an
  // error or a warning depending on accept_missing.
  const std::vector<Row> rows = {
      {"Leaf leaf.smv\n", false, true, ""},
      {"\nLeaf  leaf.smv\r\n\n", false, true, ""},
      {"Leaf " + longname + ".smv\n", false, true, ""},
      {"Leaf leaf.smv extra\n", false, false, "Error: the format of the mapping file is wrong.\n"},
      {"Leaf\n", false, false, "Error: the format of the mapping file is wrong.\n"},
      {"Nope x.smv\n", false, false, "Error: component Nope does not belong to the kzs model\n"},
      {"Leaf a.smv\nLeaf b.smv\n", false, false, "Error: component Leaf mapped twice\n"},
      {"Leaf a.smv\nLeaf a.smv\n", false, true, ""},
      {"sys a.smv\n", false, false, "Error: component sys is not a leaf as it should be\n"},
      {"", false, false, "Error: the mapping file misses component Leaf\n"},
      {"", true, true, "Warning: the mapping file misses component Leaf\n"},
  };
  for (const Row &r : rows) {
    FILE *f = std::tmpfile();
    std::fputs(r.text.c_str(), f);
    // The text was just written to this stream, so it has to be rewound before it can be read.
    std::rewind(f);
    std::vector<std::pair<node_ptr, std::string>> map;
    const bool ok = ErrorMgr_protect(fw.errmgr(), [&] { map = Kesto_read_component_smv_file(spec, f, r.accept_missing); });
    std::fclose(f);
    EXPECT_EQ(ok, r.ok) << r.text;
    const std::string e = err();
    EXPECT_NE(e.find(r.message), std::string::npos) << r.text << e;
    // The empty file is accepted when missing components are allowed, but it yields no entry, so
    // the size is checked for files with text.
    if (ok && !r.text.empty()) {
      ASSERT_EQ(map.size(), 1u) << r.text;
      EXPECT_EQ(str(map[0].first), "Leaf");
    }
  }
  // Two leaves: a blank line between their lines; one file for both is
  // a warning, not a refusal.
  ASSERT_TRUE(compile("COMPONENT sys system\nINTERFACE\nREFINEMENT\n SUB s: A;\n SUB t: B;\n"
                      "COMPONENT A\nINTERFACE\n INPUT PORT x: boolean;\nCOMPONENT B\nINTERFACE\n INPUT PORT y: boolean;\n"))
      << err();
  struct Two {
    std::string text;
    bool ok;
    const char *message;
  };
  // With two leaves the separators between lines matter: one or more blank lines are skipped, and
  // the last line may lack its newline. An error on the second line refuses the file although the
  // first was fine.
  const std::vector<Two> two = {
      {"A a.smv\n\nB b.smv\n", true, ""},
      {"A a.smv\n\n\nB b.smv", true, ""},
      {"A one.smv\nB one.smv\n", true, "Warning: multiple components are mapped to the same file one.smv"},
      {"A a.smv\nB b.smv c\n", false,
       "Error: the format of the mapping file is wrong.\nThe correct format is:\n(<KZS component name> +<SMV filename>\\n)+\n"},
      {"A a.smv\n", false, "Error: the mapping file misses component B\n"},
  };
  for (const Two &r : two) {
    FILE *f = std::tmpfile();
    std::fputs(r.text.c_str(), f);
    std::rewind(f);
    std::vector<std::pair<node_ptr, std::string>> map;
    const bool ok = ErrorMgr_protect(fw.errmgr(), [&] { map = Kesto_read_component_smv_file(spec, f, false); });
    std::fclose(f);
    EXPECT_EQ(ok, r.ok) << r.text;
    const std::string e = err();
    EXPECT_NE(e.find(r.message), std::string::npos) << r.text << e;
    if (r.ok) {
      ASSERT_EQ(map.size(), 2u) << r.text;
      // Entries come in the order of the file, which is also the order of the components here.
      EXPECT_EQ(str(map[0].first) + " " + str(map[1].first), "A B") << r.text;
    }
  }
  ASSERT_TRUE(compile(kSys)) << err();
  // The whole long name is kept.
  FILE *f = std::tmpfile();
  std::fputs(("Leaf " + longname + "\n").c_str(), f);
  std::rewind(f);
  auto map = Kesto_read_component_smv_file(spec, f, false);
  std::fclose(f);
  ASSERT_EQ(map.size(), 1u);
  // Compared whole, since the row with the long name above checks only the number of entries and
  // the component.
  EXPECT_EQ(map[0].second, longname);
}

// Component texts of a print, keyed by the COMPONENT line.
std::map<std::string, std::string> by_component(const std::string &text)
{
  // Makes two prints comparable whatever the order of their components. Text before the first
  // COMPONENT line, such as a @requires header, is left out and has to be checked separately.
  std::map<std::string, std::string> r;
  size_t pos = text.find("COMPONENT ");
  while (pos != std::string::npos) {
    // The search begins past the current header and asks for a preceding newline, so the word
    // inside a line does not start a block. The newline stays with the earlier block; the last
    // block runs to the end of the text.
    size_t next = text.find("\nCOMPONENT ", pos + 1);
    const std::string block = text.substr(pos, next == std::string::npos ? std::string::npos : next + 1 - pos);
    r[block.substr(0, block.find('\n'))] = block;
    pos = next == std::string::npos ? next : next + 1;
  }
  return r;
}

TEST_F(KestoSpecTest, PrintedSpecificationReadsBackTheSame)
{
  // Puts one of nearly each construct into a single model: scalar, range, real, event and
  // continuous ports, a parameter and a function parameter, several refiners, a contract refined
  // by one of its own component, and a constraint.
  const std::string text =
      "@requires hybrid-time\n"
      "COMPONENT top system\nINTERFACE\n INPUT PORT i: boolean;\n OUTPUT PORT o: {a, b, c};\n"
      " INPUT PORT n: integer;\n INPUT PORT r: real;\n INPUT PORT t: 0..5;\n OUTPUT PORT e: event;\n"
      " PARAMETER k: integer;\n INPUT PORT q: continuous;\n PARAMETER f: integer * boolean -> integer;\n"
      " CONTRACT c assume: always (i -> n > k); guarantee: F (o = a) & always (t < 3 | r > 1.5);\n"
      " CONTRACT c2 assume: TRUE; guarantee: i U e;\n"
      "REFINEMENT\n SUB s: Leaf;\n SUB u: Leaf;\n CONTRACT c REFINEDBY s.d, u.d;\n CONTRACT c2 REFINEDBY c;\n"
      " CONSTRAINT always (i);\n"
      "COMPONENT Leaf\nINTERFACE\n INPUT PORT x: boolean;\n OUTPUT PORT y: boolean;\n PORT z: boolean;\n"
      " CONTRACT d assume: TRUE; guarantee: always (y = x);\n";
  ASSERT_TRUE(compile(text)) << err();
  // Normalised before both prints, so that the texts are compared in the same form; the first
  // print is already normalised when it is read back.
  KestoSpec_normalize(spec);
  const std::string first = printed(spec);
  EXPECT_EQ(first.rfind("@requires hybrid-time\n\nCOMPONENT top system\n", 0), 0u) << first;
  // The streamed first print shows, on failure, the text the reader refused.
  ASSERT_TRUE(compile(first)) << err() << first;
  KestoSpec_normalize(spec);
  const std::string second = printed(spec);
  EXPECT_EQ(by_component(first), by_component(second));
  EXPECT_TRUE(KestoSpec_requires_hybrid_time(spec));
  KestoComponent_ptr top = KestoSpec_get_system(spec);
  EXPECT_EQ(KestoComponent_get_var_direction(top, atom("o")), KESTO_PORT_OUTPUT);
  // Parameters have no direction keyword in the text and are reported as inputs. A bare PORT, like
  // z in Leaf, has none.
  EXPECT_EQ(KestoComponent_get_var_direction(top, atom("k")), KESTO_PORT_INPUT);
  EXPECT_EQ(KestoComponent_get_var_direction(comp("Leaf"), atom("z")), KESTO_PORT_NONE);
  EXPECT_TRUE(KestoComponent_is_port_event(top, atom("e")));
  EXPECT_EQ(KestoComponent_get_sub_list(top).size(), 2u);
  EXPECT_EQ(KestoComponent_get_refined_contracts(top).size(), 2u);
  EXPECT_EQ(KestoComponent_get_contract_list(top).size(), 2u);
  // Without a CONSTRAINT line the value would be TRUE, so a different node proves that the
  // constraint survived the second reading.
  EXPECT_NE(KestoComponent_get_constraint(top), ExprMgr_true(EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER))));
  EXPECT_TRUE(KestoSpec_is_language_infinite_precision(spec));
}

TEST_F(KestoSpecTest, DiscreteRoundTripKeepsWordAndArrayPorts)
{
  set(KESTO_DISCRETE_TIME, true);
  const std::string text =
      "@requires discrete-time\n"
      "COMPONENT sys system\nINTERFACE\n INPUT PORT w: word[4];\n OUTPUT PORT v: signed word[3];\n"
      " INPUT PORT a: array 0..2 of boolean;\n INPUT PORT e: array 1..2 of event;\n PARAMETER p: {x, y};\n"
      " CONTRACT c assume: TRUE; guarantee: G (a[0] -> w = 0ud4_1);\n";
  ASSERT_TRUE(compile(text)) << err();
  KestoSpec_normalize(spec);
  const std::string first = printed(spec);
  EXPECT_EQ(first.rfind("@requires discrete-time\n\n", 0), 0u) << first;
  ASSERT_TRUE(compile(first)) << err() << first;
  KestoSpec_normalize(spec);
  // One component means there is no order to allow for, so the whole text is compared and not
  // blocks of it. Declaration order is thereby fixed too.
  EXPECT_EQ(printed(spec), first);
  KestoComponent_ptr sys = KestoSpec_get_system(spec);
  // The direction and the event property are asked of single elements, so they must have been
  // passed on from the array declared in the text to its parts.
  EXPECT_TRUE(KestoComponent_is_port_event(sys, find(ARRAY, atom("e"), find(NUMBER, NODE_FROM_INT(1)))));
  EXPECT_EQ(KestoComponent_get_var_direction(sys, find(ARRAY, atom("a"), find(NUMBER, NODE_FROM_INT(2)))),
            KESTO_PORT_INPUT);
  EXPECT_TRUE(KestoSpec_requires_discrete_time(spec));
}

TEST_F(KestoSpecTest, OutsideTheRoundTripConnectionsAndSplitContracts)
{
  ASSERT_TRUE(compile(kSys)) << err();
  const std::string p = printed(spec);
  // Connections are written as the reader takes them, so the file reads back.
  EXPECT_NE(p.find("DEFINE s.x := i;\n"), std::string::npos) << p;
  ASSERT_TRUE(compile(p)) << err() << p;
  ASSERT_TRUE(compile("COMPONENT sys system\nINTERFACE\nASYNC REFINEMENT\n SUB s: Leaf;\n"
                      "COMPONENT Leaf\nINTERFACE\n INPUT PORT x: boolean;\n"))
      << err();
  const std::string q = printed(spec);
  // The print has no mark for an asynchronous refinement. What it shows is the stutter port that
  // the compilation added, so reading this print back does not give the same specification.
  EXPECT_EQ(q.find("ASYNC"), std::string::npos);
  EXPECT_NE(q.find("IN PORT stutter: event;\n"), std::string::npos) << q;

  char dir[] = "/tmp/kesto_splitXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The function under test writes "tmp.kzs" to the current directory. The test therefore moves
  // into an empty directory of its own and returns to the old one at the end.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  ASSERT_TRUE(compile("COMPONENT sys system\nINTERFACE\n INPUT PORT a: boolean;\n INPUT PORT b: boolean;\n"
                      " INPUT PORT c: boolean;\n CONTRACT c0 assume: a; guarantee: a & b & c;\n"
                      "REFINEMENT\n SUB s: Leaf;\n DEFINE s.x := a;\n CONSTRAINT G (a | b);\n"
                      "COMPONENT Leaf\nINTERFACE\n INPUT PORT x: boolean;\n"))
      << err();
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { kesto_print_model_tl_contracts_guarantee_conjucts_splitted(spec); }))
      << err();
  FILE *f = std::fopen("tmp.kzs", "r");
  ASSERT_NE(f, nullptr);
  const std::string split = FrameworkEnv::read_file(f);
  std::fclose(f);
  ASSERT_TRUE(compile(split)) << err() << split;
  KestoComponent_ptr sys = KestoSpec_get_system(spec);
  // The guarantee a & b & c becomes three contracts numbered from 1, c0_1 to c0_3. Each keeps the
  // full assumption a, so together they say what c0 said.
  ASSERT_EQ(KestoComponent_get_contract_list(sys).size(), 3u);
  const char *want[] = {"a", "b", "c"};
  for (int k = 0; k < 3; ++k) {
    KestoContract_ptr c = KestoComponent_get_contract_list(sys)[k];
    EXPECT_EQ(str(KestoContract_get_id(c)), "c0_" + std::to_string(k + 1));
    EXPECT_EQ(str(KestoContract_get_assumption(c)), "a");
    EXPECT_EQ(str(KestoContract_get_guarantee(c)), want[k]);
  }
  unlink("tmp.kzs");
  // A refined contract: each part keeps the refinement, the whole goes.
  ASSERT_TRUE(compile("COMPONENT sys system\nINTERFACE\n INPUT PORT a: boolean;\n INPUT PORT b: boolean;\n"
                      " CONTRACT c0 assume: TRUE; guarantee: a & b;\n CONTRACT k assume: TRUE; guarantee: b;\n"
                      "REFINEMENT\n SUB s: Leaf;\n DEFINE s.x := a;\n CONTRACT c0 REFINEDBY s.d;\n"
                      "COMPONENT Leaf\nINTERFACE\n INPUT PORT x: boolean;\n CONTRACT d assume: TRUE; guarantee: x;\n"))
      << err();
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { kesto_print_model_tl_contracts_guarantee_conjucts_splitted(spec); }))
      << err();
  f = std::fopen("tmp.kzs", "r");
  ASSERT_NE(f, nullptr);
  const std::string refined = FrameworkEnv::read_file(f);
  std::fclose(f);
  // The source specification is left as it was.
  EXPECT_EQ(KestoComponent_get_contract_list(KestoSpec_get_system(spec)).size(), 2u);
  ASSERT_TRUE(compile(refined)) << err() << refined;
  sys = KestoSpec_get_system(spec);
  std::vector<std::string> ids, refinements;
  // Collects, contract by contract, the name and the refiners. A contract without a refinement
  // gives null and not an empty list, hence the test before the loop.
  for (KestoContract_ptr c : KestoComponent_get_contract_list(sys)) {
    ids.push_back(str(KestoContract_get_id(c)));
    const std::vector<node_ptr> *r = KestoComponent_get_contract_refinement(sys, c);
    std::string text;
    if (r != nullptr)
      for (node_ptr n : *r) text += str(n) + ";";
    refinements.push_back(text);
  }
  // k has a guarantee with a single part, and it is still renamed to k_1; the numbering does not
  // depend on there being something to split.
  EXPECT_EQ(ids, (std::vector<std::string>{"c0_1", "c0_2", "k_1"})) << refined;
  // Both parts of c0 have inherited s.d, which makes two refined contracts out of one.
  EXPECT_EQ(refinements, (std::vector<std::string>{"s.d;", "s.d;", ""})) << refined;
  EXPECT_EQ(KestoComponent_get_refined_contracts(sys).size(), 2u);
  unlink("tmp.kzs");
  // A directory in the place of the file: the error names it.
  ASSERT_EQ(mkdir("tmp.kzs", 0700), 0);
  // Opening a directory for writing fails whatever the rights of the user, so this reaches the
  // error path even when the tests run with full privileges.
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { kesto_print_model_tl_contracts_guarantee_conjucts_splitted(spec); }));
  EXPECT_NE(err().find("'tmp.kzs'"), std::string::npos);
  rmdir("tmp.kzs");
  ASSERT_EQ(chdir(old), 0);
  rmdir(dir);
}

TEST_F(KestoSpecTest, HybridAndDiscreteConnectionChecksAgree)
{
  struct Row {
    const char *left_type, *right_type, *right;
  };
  // Left and right types with an expression over the right port. They cover equal types, clashes
  // such as a boolean fed by an integer, a comparison that turns an integer into a boolean,
  // enumerations with the same values in another order or with different ones, and an integer fed
  // by a real.
  const Row rows[] = {
      {"boolean", "boolean", "i"},        {"boolean", "integer", "i"},       {"integer", "integer", "i + 1"},
      {"boolean", "integer", "i > 2"},    {"integer", "boolean", "i & TRUE"}, {"{a, b}", "{b, a}", "i"},
      {"{a, b}", "{a, c}", "i"},          {"integer", "real", "i"},          {"boolean", "boolean", "!i"},
  };
  for (const Row &r : rows) {
    const std::string text = std::string("COMPONENT sys system\nINTERFACE\n INPUT PORT i: ") + r.right_type +
                             ";\nREFINEMENT\n SUB s: Leaf;\n DEFINE s.x := " + r.right +
                             ";\nCOMPONENT Leaf\nINTERFACE\n INPUT PORT x: " + r.left_type + ";\n";
    set(KESTO_DISCRETE_TIME, false);
    const bool hybrid = compile(text);
    const std::string he = err();
    set(KESTO_DISCRETE_TIME, true);
    const bool discrete = compile(text);
    const std::string de = err();
    // Compares the verdicts with each other and not with a fixed answer. The two modes check types
    // in different ways, and the point is that switching the mode must not change which
    // connections are accepted.
    EXPECT_EQ(hybrid, discrete) << text << "\nhybrid:\n" << he << "\ndiscrete:\n" << de;
  }
}

// Counts of the summary, taken from the parse tree by a walk of its own.
std::map<std::string, int> count_tree(node_ptr tree, int *components, int *checks)
{
  // Gives an independent count to hold against Kesto_print_info: it looks at the raw parse tree
  // and uses none of the compiled objects.
  std::map<std::string, int> r;
  *components = 0;
  *checks = 0;
  // Maps the node type of a declared type to its line in the summary. Whatever has no line of its
  // own, a function type for instance, lands in "not handled".
  auto count_type = [&](node_ptr t) {
    switch (node_get_type(t)) {
      case BOOLEAN: ++r["boolean"]; break;
      case INTEGER: ++r["integer"]; break;
      case REAL: ++r["real"]; break;
      case SCALAR: ++r["enumerative"]; break;
      case TWODOTS: ++r["twodots"]; break;
      case HRELTL_EVENT: ++r["event"]; break;
      case ARRAY_TYPE: ++r["array"]; break;
      case CONTINUOUS: ++r["continuous"]; break;
      default: ++r["not handled"]; break;
    }
  };
  // The list starts at cdr because the root's own head is empty. Each cell then holds one
  // component node.
  for (node_ptr l = cdr(tree); l != nullptr; l = cdr(l)) {
    node_ptr c = car(l);
    ++*components;
    for (node_ptr d = car(cdr(c)); d != nullptr; d = cdr(d)) {
      node_ptr x = car(d);
      // The type sits at different depths: a port node has a direction and then a pair of name and
      // type, hence two cdr steps, while a parameter node is itself the pair of name and type.
      if (node_get_type(x) == 7565) count_type(cdr(cdr(x)));
      if (node_get_type(x) == 7553) count_type(cdr(x));
    }
    // A component without a refinement has nil here. Otherwise each REFINEDBY line counts its
    // refiners plus one, so "c REFINEDBY s.d, u.d" adds 3.
    if (cdr(cdr(c)) != nullptr)
      for (node_ptr d = car(cdr(cdr(c))); d != nullptr; d = cdr(d))
        if (node_get_type(car(d)) == 7559) *checks += llength(cdr(car(d))) + 1;
  }
  return r;
}

TEST_F(KestoSpecTest, SummaryCountsEqualAWalkOfTheTree)
{
  // The second text adds the kinds missing from kSys. Its refinements give 3 checks for c with two
  // refiners and 2 for c2 with one, 5 in all, and its two enumerations are in different
  // components.
  const std::vector<std::string> texts = {
      kSys,
      "COMPONENT sys system\nINTERFACE\n INPUT PORT i: integer;\n OUTPUT PORT o: {a, b};\n PARAMETER p: real;\n"
      " INPUT PORT e: event;\n INPUT PORT t: 1..3;\n INPUT PORT q: continuous;\n"
      " CONTRACT c assume: TRUE; guarantee: o = a;\n CONTRACT c2 assume: TRUE; guarantee: e;\n"
      "REFINEMENT\n SUB s: Leaf;\n SUB u: Leaf;\n CONTRACT c REFINEDBY s.d, u.d;\n CONTRACT c2 REFINEDBY u.d;\n"
      "COMPONENT Leaf\nINTERFACE\n OUTPUT PORT x: {a, b};\n CONTRACT d assume: TRUE; guarantee: x = a;\n",
  };
  for (const std::string &t : texts) {
    ASSERT_TRUE(compile(t)) << err();
    // Read again so that kesto_parsed holds a fresh tree for the walk, and not the one that
    // compile() has already worked on.
    ASSERT_EQ(KestoParser_ReadKZSFromString(env, t.c_str(), false), 0);
    int components = 0, checks = 0;
    const std::map<std::string, int> counts = count_tree(kesto_parsed, &components, &checks);
    KestoSpec_normalize(spec);
    Kesto_print_info(spec);
    const std::string got = out();
    std::string kind;
    // The first two lines are not exclusive: a continuous port together with an integer or a real
    // gives both. The model is called propositional when neither applies.
    if (counts.count("continuous")) kind += "The model is hybrid\n";
    if (counts.count("integer") || counts.count("real")) kind += "The model is infinite state\n";
    if (kind.empty()) kind = "The model is propositional\n";
    EXPECT_EQ(got, summary(components, checks, counts, kind));
  }
}

TEST_F(KestoSpecTest, HreltlProblemOfAComponent)
{
  ASSERT_TRUE(compile(kSys)) << err();
  KestoSpec_normalize(spec);
  KestoComponent_ptr sys = KestoSpec_get_system(spec);
  // Sorted, since these checks are about which variables are present and not about their order in
  // the list.
  auto names = [&](node_ptr list) {
    std::vector<std::string> r;
    for (node_ptr l = list; l != nullptr; l = cdr(l)) r.push_back(str(car(l)));
    std::sort(r.begin(), r.end());
    return r;
  };
  node_ptr formula = atom("i");
  Hreltl_ptr alone = KestoSpec_build_hybrid_reltl(spec, sys, formula, false);
  // Without sub-components the connections play no part, so both ports of sys stay, including o,
  // which is the target of one of them.
  EXPECT_EQ(names(Hreltl_get_state_vars(alone)), (std::vector<std::string>{"i", "o"}));
  EXPECT_EQ(names(Hreltl_get_constraints(alone)), (std::vector<std::string>{"i"}));
  Hreltl_destroy(alone);
  // With the sub-component: its ports come prefixed, the connected ones go.
  Hreltl_ptr whole = KestoSpec_build_hybrid_reltl(spec, sys, formula, true);
  // With them, four ports would be declared: i, o, s.x and s.y. The connections s.x := i and o :=
  // s.y determine two of these, so the targets s.x and o are taken out and the sources remain.
  EXPECT_EQ(names(Hreltl_get_state_vars(whole)), (std::vector<std::string>{"i", "s.y"}));
  EXPECT_EQ(Hreltl_get_type(whole, find(DOT, atom("s"), atom("y"))) != nullptr, true);
  Hreltl_destroy(whole);

  // A timer of the sub-component: its clock and its timing formula, over
  // the parent's port through the connection.
  std::string text = kSys;
  // The search text includes the start of the following line, but only the length of the first one
  // is replaced, so the OUTPUT line stays. The effect is to add a TIMER line after the input of
  // Leaf.
  text.replace(text.find("  INPUT PORT x: boolean;\n  OUTPUT"), std::string("  INPUT PORT x: boolean;\n").size(),
               "  INPUT PORT x: boolean;\n  TIMER t: time elapsed since x;\n");
  ASSERT_TRUE(compile(text)) << err() << text;
  sys = KestoSpec_get_system(spec);
  Hreltl_ptr timed = KestoSpec_build_hybrid_reltl(spec, sys, formula, true);
  // The timer needs a clock, which becomes a state variable with the instance's prefix.
  EXPECT_EQ(names(Hreltl_get_state_vars(timed)), (std::vector<std::string>{"i", "s.t", "s.y"}));
  node_ptr constraints = Hreltl_get_constraints(timed);
  // One constraint is the formula passed in and the other is the timing of the clock.
  ASSERT_EQ(llength(constraints), 2);
  // Front insertion: the formula, added last, comes first.
  EXPECT_EQ(car(constraints), formula);
  const std::string timing = str(car(cdr(constraints)));
  EXPECT_NE(timing.find("s.t = 0"), std::string::npos) << timing;
  // The timer counts from x, which in the instance is s.x and by its connection i. So the reset
  // must be written with i; a remaining s.x would refer to a variable that has been removed.
  EXPECT_NE(timing.find("(i -> next(s.t) = 0)"), std::string::npos) << timing;
  EXPECT_EQ(timing.find("s.x"), std::string::npos) << timing;
  Hreltl_destroy(timed);
}

TEST_F(KestoSpecTest, FlatHierarchyOfAComponent)
{
  ASSERT_TRUE(compile(kSys)) << err();
  KestoSpec_normalize(spec);
  KestoComponent_ptr sys = KestoSpec_get_system(spec);
  // Over ports that stay when the connected ones go.
  node_ptr formula = find(G, find(EQUAL, find(DOT, atom("s"), atom("y")), atom("i")));
  auto vars = [&](FlatHierarchy_ptr h) {
    std::vector<std::string> r;
    Set_t set = FlatHierarchy_get_vars(h);
    SET_FOREACH(set, it) r.push_back(str((node_ptr)Set_GetMember(set, it)));
    std::sort(r.begin(), r.end());
    return r;
  };
  // Both variants are built from the same specification one after the other, so the first build
  // must not have changed it in a way that disturbs the second.
  for (bool remove : {false, true}) {
    SymbTable_ptr st = nullptr;
    FlatHierarchy_ptr h = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { h = KestoSpec_build_flat_hierarchy(spec, sys, formula, remove, &st); }))
        << err();
    ASSERT_NE(h, nullptr);
    const std::vector<std::string> want =
        remove ? std::vector<std::string>{"i", "s.y"} : std::vector<std::string>{"i", "o", "s.x", "s.y"};
    // Keeping the connected ports leaves all four; removing them leaves the two sources, as in the
    // problem of HreltlProblemOfAComponent.
    EXPECT_EQ(vars(h), want) << remove;
    // The symbol table must agree with the hierarchy: a removed port may not stay declared. The
    // nil context is the form in which the table stores a name at the top level.
    EXPECT_EQ(SymbTable_is_symbol_declared(st, find(DOT, nullptr, atom("o"))), !remove);
    node_ptr ltl = FlatHierarchy_get_ltlspec(h);
    ASSERT_EQ(llength(ltl), 1);
    EXPECT_EQ(node_get_type(car(ltl)), LTLSPEC);
    // Compared as text and not by pointer, so the specification may hold the formula in another
    // node form.
    EXPECT_EQ(str(car(car(ltl))), str(formula));
    // The caller owns both results, and the hierarchy is released before the table it was built
    // on.
    FlatHierarchy_destroy(h);
    SymbTable_destroy(st);
  }
  // The component's own table is left as it was.
  EXPECT_TRUE(SymbTable_is_symbol_declared(KestoComponent_get_symb_table(sys), find(DOT, nullptr, atom("o"))));
}

TEST_F(KestoSpecTest, DeclaringSymbolsAndMalformedNames)
{
  ASSERT_TRUE(compile(kSys)) << err();
  SymbTable_ptr st = SymbTable_create(env);
  SymbLayer_ptr layer = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_DEFAULT);
  node_ptr boolean = find(BOOLEAN, nullptr);
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] {
    kesto_declare_symbol(env, st, layer, atom("b"), boolean, nullptr, SymbLayer_declare_state_var);
    // The declaring function passed in is a wish that the type can overrule: e is an event and
    // becomes an input variable although the frozen one was given, while b gets the state variable
    // it asked for.
    kesto_declare_symbol(env, st, layer, atom("e"), find(HRELTL_EVENT, nullptr), nullptr, SymbLayer_declare_frozen_var);
  })) << err();
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, find(DOT, nullptr, atom("b"))));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, find(DOT, nullptr, atom("e"))));
  // The continuous type has no framework declaration: the command fails.
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] {
    kesto_declare_symbol(env, st, layer, atom("t"), find(CONTINUOUS, nullptr), nullptr, SymbLayer_declare_state_var);
  }));
  EXPECT_NE(err().find("Error: symbol t of type continuous cannot be declared"), std::string::npos);
  // The refusal comes before anything is entered, so the table has no trace of t and stays usable.
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, find(DOT, nullptr, atom("t"))));
  SymbTable_destroy(st);

  // Indexed and bit-selected names are refused with their line, not a stop.
  KestoComponent_ptr sys = KestoSpec_get_system(spec);
  // Built with a line number of 12, so that the message can be seen to take its line from the name
  // node and not from the specification's text.
  node_ptr indexed = NodeMgr_new_lined_node((NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR), ARRAY, atom("i"),
                                            find(NUMBER, NODE_FROM_INT(1)), 12);
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { KestoSpec_get_var_type(spec, sys, indexed); }));
  EXPECT_EQ(err(), "Error at line 12: variable \"i[1]\" cannot be an indexed or bit-selected name\n");
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { KestoSpec_get_operation(spec, sys, indexed); }));
  EXPECT_EQ(err(), "Error at line 12: operation \"i[1]\" cannot be an indexed or bit-selected name\n");
  // A name with an instance in front is followed into the type of that instance: s.x gives the
  // type that Leaf declares for x.
  node_ptr sub_type = KestoSpec_get_var_type(spec, sys, find(DOT, atom("s"), atom("x")));
  ASSERT_NE(sub_type, nullptr) << "the type of a sub-component's port";
  EXPECT_EQ(node_get_type(sub_type), BOOLEAN);
  EXPECT_EQ(KestoSpec_get_var_direction(spec, sys, find(DOT, atom("s"), atom("y"))), KESTO_PORT_OUTPUT);
  EXPECT_EQ(KestoSpec_get_var_direction(spec, sys, atom("i")), KESTO_PORT_INPUT);
  // Besides its own name, sys, the system component answers to the fixed name system.
  EXPECT_EQ(KestoSpec_get_component(spec, atom("system")), sys);
}

// The problem's lists walked cell by cell, in their order.
std::vector<std::string> listed(const std::function<std::string(node_ptr)> &str, node_ptr list)
{
  // Keeps the order and any repetition of the list, unlike the sorted helpers of the other tests,
  // so that front insertion and removal can be seen.
  std::vector<std::string> r;
  for (node_ptr l = list; l != nullptr; l = cdr(l)) r.push_back(str(car(l)));
  return r;
}

TEST_F(KestoSpecTest, HreltlRemovesStateAndFrozenVariables)
{
  Hreltl_ptr h = Hreltl_create(env);
  node_ptr boolean = find(BOOLEAN, nullptr), integer = find(INTEGER, nullptr);
  for (const char *n : {"a", "b", "c"}) Hreltl_add_state_var(h, atom(n), boolean);
  Hreltl_add_frozen_var(h, atom("p"), integer);
  Hreltl_add_frozen_var(h, atom("q"), integer);
  auto s = [&](node_ptr n) { return str(n); };
  // Removing from the other list, or an unknown name, changes nothing.
  Hreltl_remove_var(h, atom("p"));
  Hreltl_remove_frozenvar(h, atom("a"));
  Hreltl_remove_var(h, atom("zz"));
  // New variables go to the front, so the list reads c, b, a after adding a, b, c.
  EXPECT_EQ(listed(s, Hreltl_get_state_vars(h)), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(listed(s, Hreltl_get_frozen_vars(h)), (std::vector<std::string>{"q", "p"}));
  EXPECT_NE(Hreltl_get_type(h, atom("p")), nullptr);
  EXPECT_NE(Hreltl_get_type(h, atom("a")), nullptr);
  Hreltl_remove_var(h, atom("b"));
  Hreltl_remove_frozenvar(h, atom("q"));
  EXPECT_EQ(listed(s, Hreltl_get_state_vars(h)), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(listed(s, Hreltl_get_frozen_vars(h)), (std::vector<std::string>{"p"}));
  // Removal has to clear the type as well as the list entry; otherwise the name would still pass
  // for a declared variable.
  EXPECT_EQ(Hreltl_get_type(h, atom("b")), nullptr);
  EXPECT_EQ(Hreltl_get_type(h, atom("q")), nullptr);
  EXPECT_FALSE(Hreltl_is_variable(h, atom("b")));
  EXPECT_TRUE(Hreltl_is_variable(h, atom("c")));
  // A name given in another (unnormalised) form is the same name.
  Hreltl_add_state_var(h, find(DOT, atom("s"), atom("x")), boolean);
  // NodeMgr_new_node makes a node of its own, which differs in address from the shared one used
  // for adding. A removal that compared pointers without normalising first would miss it.
  Hreltl_remove_var(h, NodeMgr_new_node((NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR), DOT, atom("s"), atom("x")));
  EXPECT_EQ(listed(s, Hreltl_get_state_vars(h)), (std::vector<std::string>{"c", "a"}));
  Hreltl_destroy(h);
}

TEST_F(KestoSpecTest, ConnectedVariablesLeaveTheHreltlProblem)
{
  // A connected parameter of the sub-component goes from the frozen
  // variables, a connected port from the state variables.
  std::string text = kSys;
  // Replacing zero characters inserts the line in front of the existing DEFINE, so the refinement
  // then has three connections.
  text.replace(text.find("  DEFINE o := s.y;"), 0, "  DEFINE s.p := 2;\n");
  // The search text runs on to "CONTRACT d", which ties it to the output of Leaf. Two parameters
  // are added: p, which is connected, and k, which is not and has to survive.
  text.replace(text.find("  OUTPUT PORT y: boolean;\n  CONTRACT d"), std::string("  OUTPUT PORT y: boolean;\n").size(),
               "  OUTPUT PORT y: boolean;\n  PARAMETER p: integer;\n  PARAMETER k: integer;\n");
  ASSERT_TRUE(compile(text)) << err() << text;
  KestoSpec_normalize(spec);
  KestoComponent_ptr sys = KestoSpec_get_system(spec);
  auto s = [&](node_ptr n) { return str(n); };
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  // Everything declared, then the targets of the three connections out.
  Hreltl_ptr all = Hreltl_create(env);
  // Declares the component together with its sub-components and without looking at connections, so
  // the targets are still present. Ports become state variables and parameters frozen ones.
  KestoSpec_add_symbols_to_hreltl_rec(spec, sys, all);
  EXPECT_EQ(sorted(listed(s, Hreltl_get_state_vars(all))), (std::vector<std::string>{"i", "o", "s.x", "s.y"}));
  EXPECT_EQ(sorted(listed(s, Hreltl_get_frozen_vars(all))), (std::vector<std::string>{"s.k", "s.p"}));
  KestoComponent_remove_defined_vars_from_hreltl(sys, all);
  // The targets are o, s.x and s.p. The first two leave the state variables and the last the
  // frozen ones, so the removal has to try both lists.
  EXPECT_EQ(sorted(listed(s, Hreltl_get_state_vars(all))), (std::vector<std::string>{"i", "s.y"}));
  EXPECT_EQ(listed(s, Hreltl_get_frozen_vars(all)), (std::vector<std::string>{"s.k"}));
  for (node_ptr gone : {atom("o"), find(DOT, atom("s"), atom("x")), find(DOT, atom("s"), atom("p"))})
    EXPECT_EQ(Hreltl_get_type(all, gone), nullptr) << str(gone);
  EXPECT_NE(Hreltl_get_type(all, find(DOT, atom("s"), atom("k"))), nullptr);
  // The problem the checks build holds the same variables in the same order.
  Hreltl_ptr built = KestoSpec_build_hybrid_reltl(spec, sys, atom("i"), true);
  // Unsorted on purpose: declaring and removing step by step has to give the same order as the
  // function used by the checks, not just the same set.
  EXPECT_EQ(listed(s, Hreltl_get_state_vars(built)), listed(s, Hreltl_get_state_vars(all)));
  EXPECT_EQ(listed(s, Hreltl_get_frozen_vars(built)), listed(s, Hreltl_get_frozen_vars(all)));
  Hreltl_destroy(built);
  Hreltl_destroy(all);
  // The leaf has no connections: nothing goes.
  Hreltl_ptr leaf_only = Hreltl_create(env);
  (void)KestoComponent_add_symbols_to_hreltl(comp("Leaf"), leaf_only, nullptr);
  // Leaf has no refinement of its own, so the removal runs over an empty set of connections and
  // must leave the list as it was.
  const std::vector<std::string> before = listed(s, Hreltl_get_state_vars(leaf_only));
  KestoComponent_remove_defined_vars_from_hreltl(comp("Leaf"), leaf_only);
  EXPECT_EQ(listed(s, Hreltl_get_state_vars(leaf_only)), before);
  Hreltl_destroy(leaf_only);
}

TEST_F(KestoSpecTest, ObligationSymbolTableOfAComponent)
{
  set(KESTO_DISCRETE_TIME, true);
  const std::string text =
      "COMPONENT sys system\nINTERFACE\n INPUT PORT i: boolean;\n OUTPUT PORT o: 0..3;\n INPUT PORT e: event;\n"
      " PARAMETER p: {u, v};\n INPUT PORT a: array 0..2 of boolean;\n PARAMETER f: integer * boolean -> integer;\n"
      "REFINEMENT\n SUB s: Leaf;\n SUB t: Leaf;\n DEFINE s.x := i;\n DEFINE t.x := i;\n"
      "COMPONENT Leaf\nINTERFACE\n INPUT PORT x: boolean;\n OUTPUT PORT y: 1..2;\n INPUT PORT ev: event;\n";
  ASSERT_TRUE(compile(text)) << err();
  KestoSpec_normalize(spec);
  KestoComponent_ptr sys = KestoSpec_get_system(spec);
  // The ways in which a symbol can be declared in the table. Ports become state variables, events
  // input variables and parameters frozen variables, except that a parameter with arguments is a
  // function.
  enum Kind { STATE, INPUT, FROZEN, FUNCTION };
  // One expected symbol: the instance it belongs to, or null for the component itself, its name
  // without that instance, and its kind.
  struct Want {
    const char *ctx;
    node_ptr name;
    Kind kind;
  };
  auto el = [&](int k) { return find(ARRAY, atom("a"), find(NUMBER, NODE_FROM_INT(k))); };
  // Read off the text above.
  const std::vector<Want> own = {{nullptr, atom("i"), STATE},  {nullptr, atom("o"), STATE}, {nullptr, atom("e"), INPUT},
                                 {nullptr, atom("p"), FROZEN}, {nullptr, el(0), STATE},     {nullptr, el(1), STATE},
                                 {nullptr, el(2), STATE},      {nullptr, atom("f"), FUNCTION}};
  std::vector<Want> subs;
  // Leaf has three ports and there are two instances, so 6 more symbols are expected when the
  // sub-components are included.
  for (const char *inst : {"s", "t"})
    for (Want w : std::vector<Want>{{inst, atom("x"), STATE}, {inst, atom("y"), STATE}, {inst, atom("ev"), INPUT}})
      subs.push_back(w);
  auto resolve = [&](SymbTable_ptr st, const Want &w) {
    // Resolved through the table, so the names take the form in which the table stores them, with
    // or without an instance in front.
    node_ptr n = w.ctx == nullptr ? w.name : find(DOT, atom(w.ctx), w.name);
    return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, n, nullptr));
  };
  auto kind_of = [](SymbTable_ptr st, node_ptr r) {
    // The kinds are asked one after the other, and what is none of the variables has to be a
    // function; the EXPECT catches a symbol of some further kind.
    if (SymbTable_is_symbol_state_var(st, r)) return STATE;
    if (SymbTable_is_symbol_input_var(st, r)) return INPUT;
    if (SymbTable_is_symbol_frozen_var(st, r)) return FROZEN;
    EXPECT_TRUE(SymbTable_is_symbol_function(st, r));
    return FUNCTION;
  };
  MasterPrinter_ptr pr = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  auto type_text = [&](SymbTable_ptr st, node_ptr r) {
    // Functions and variables keep their types in separate places of the table, so the right one
    // has to be asked.
    SymbType_ptr t = SymbTable_is_symbol_function(st, r) ? SymbTable_get_function_type(st, r) : SymbTable_get_var_type(st, r);
    char *c = SymbType_sprint(t, pr);
    std::string out = c;
    std::free(c);
    return out;
  };
  for (bool with_subs : {false, true}) {
    SymbTable_ptr st = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { st = Kesto_Refinement_compute_symb_table(spec, sys, with_subs); }))
        << err();
    SymbLayer_ptr model = SymbTable_get_layer(st, "model");
    ASSERT_NE(model, nullptr);
    size_t declared = 0;
    SymbLayerIterator it;
    // Counts what the layer holds, which catches surplus symbols that the loop over the wanted
    // ones could not notice: 8 without the sub-components and 14 with them.
    for (SymbLayer_gen_iter(model, &it, STT_VAR | STT_FUNCTION); !SymbLayer_iter_is_end(model, &it); SymbLayer_iter_next(model, &it))
      ++declared;
    EXPECT_EQ(declared, own.size() + (with_subs ? subs.size() : 0)) << with_subs;
    // Kinds from the text, types equal to the component tables' own.
    for (const std::vector<Want> *group : {&own, (const std::vector<Want> *)&subs}) {
      for (const Want &w : *group) {
        node_ptr r = resolve(st, w);
        // Symbols of the sub-components are looked up in both rounds: in the first they must be
        // absent, which shows that with_subs is respected.
        const bool expected = group == &own || with_subs;
        ASSERT_EQ(SymbTable_is_symbol_declared(st, r), expected) << str(r);
        if (!expected) continue;
        EXPECT_EQ(SymbTable_symbol_get_layer(st, r), model) << str(r);
        EXPECT_EQ(kind_of(st, r), w.kind) << str(r);
        KestoComponent_ptr from = group == &own ? sys : comp("Leaf");
        SymbTable_ptr ft = KestoComponent_get_symb_table(from);
        node_ptr fr = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(ft, w.name, nullptr));
        // Two distinct tables are involved, so the types are compared by their printed form and
        // not by address.
        EXPECT_EQ(type_text(st, r), type_text(ft, fr)) << str(r);
      }
    }
    SymbTable_destroy(st);
  }
  // A continuous port has no framework declaration: the command fails and
  // the half-filled table is freed.
  set(KESTO_DISCRETE_TIME, false);
  ASSERT_TRUE(compile(leaf(" INPUT PORT b: boolean;\n INPUT PORT q: continuous;"))) << err();
  SymbTable_ptr st = nullptr;
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { st = Kesto_Refinement_compute_symb_table(spec, KestoSpec_get_system(spec), false); }));
  // The assignment to st was not reached, so the caller has no table to free.
  EXPECT_EQ(st, nullptr);
  EXPECT_NE(err().find("Error: symbol q of type continuous cannot be declared in layer model"), std::string::npos);
}

TEST_F(KestoSpecTest, CheckedComponentsAreResetAroundATraversal)
{
  set(KESTO_DISCRETE_TIME, true);
  ASSERT_TRUE(compile(kSys)) << err();
  KestoSpec_normalize(spec);
  EXPECT_TRUE(KestoSpec_get_checked_components(spec).empty());
  // The set records the components a traversal has already dealt with, so one that is in it may be
  // passed over.
  KestoSpec_set_checked_components(spec, {atom("sys"), atom("Leaf")});
  EXPECT_EQ(KestoSpec_get_checked_components(spec).size(), 2u);
  KestoSpec_ptr copy = KestoSpec_copy(spec);
  // A copy takes the contents of the set along, and it can then be destroyed without harm to the
  // original's set.
  EXPECT_EQ(KestoSpec_get_checked_components(copy), KestoSpec_get_checked_components(spec));
  KestoSpec_destroy(copy);
  std::unordered_set<node_ptr> &fresh_set = KestoSpec_reset_checked_components(spec);
  EXPECT_TRUE(fresh_set.empty());
  // The reset hands out the specification's own set by reference, so what a traversal adds to it
  // is seen by the getter.
  EXPECT_EQ(&fresh_set, &KestoSpec_get_checked_components(spec));

  // A set left over from an earlier traversal does not hide the system:
  // its obligations are written, and the set is empty afterwards.
  KestoSpec_set_checked_components(spec, {KestoComponent_get_name(KestoSpec_get_system(spec))});
  char dir[] = "/tmp/kesto_ckXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string base = std::string(dir) + "/B";
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { KestoSpec_dump_proof_obligations(spec, base.c_str(), "sys.kzs"); }))
      << err();
  EXPECT_TRUE(KestoSpec_get_checked_components(spec).empty());
  // Numbering starts at 1, so this file exists as soon as a single obligation has been written.
  const std::string first = base + "_1.smv";
  EXPECT_EQ(access(first.c_str(), F_OK), 0) << err();
  // The number of obligations is not fixed by the test, so a range of names is removed; names that
  // do not exist do no harm.
  for (int k = 1; k < 10; ++k) unlink((base + "_" + std::to_string(k) + ".smv").c_str());
  rmdir(dir);
}

// The component table re-keyed under new names (as an anonymised copy is):
// the same components answer to the new names; a table that leaves a
// component out destroys it (the sanitizers see a leak or a double free
// otherwise); the symbol table is replaced whole.
TEST_F(KestoSpecTest, ComponentAndSymbolTablesAreReplaced)
{
  set(KESTO_DISCRETE_TIME, true);
  ASSERT_TRUE(compile(kSys)) << err();
  KestoSpec_normalize(spec);
  KestoComponent_ptr system = KestoSpec_get_system(spec);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(KestoSpec_get_system_component(spec), system);
  const std::vector<KestoComponent_ptr> before = KestoSpec_get_components(spec);
  ASSERT_GE(before.size(), 2u);
  KestoTable<KestoComponent_ptr> renamed;
  // Puts the same component pointers under the new names c0, c1 and so on, without copying a
  // component.
  for (size_t i = 0; i < before.size(); ++i) renamed.put(atom(("c" + std::to_string(i)).c_str()), before[i]);
  KestoSpec_set_component_assoc(spec, renamed);
  // The components in the old table are also in the new one, so replacing it must not destroy
  // them; the order is kept too.
  EXPECT_EQ(KestoSpec_get_components(spec), before);
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(KestoSpec_get_component(spec, atom(("c" + std::to_string(i)).c_str())), before[i]);
  EXPECT_EQ(KestoSpec_get_component_assoc(spec).keys.front(), atom("c0"));
  // The system is remembered as a component and not by name, so it is found although its key has
  // changed.
  EXPECT_EQ(KestoSpec_get_system(spec), system);

  KestoTable<KestoComponent_ptr> only_system;
  only_system.put(atom("top"), system);
  // Leaf is missing from this table and is destroyed with the change. The pointers in before are
  // therefore no longer all valid and must not be used after this line.
  KestoSpec_set_component_assoc(spec, only_system);
  EXPECT_EQ(KestoSpec_get_components(spec), std::vector<KestoComponent_ptr>{system});
  EXPECT_EQ(KestoSpec_get_system(spec), system);
  EXPECT_FALSE(KestoSpec_is_refined(spec));

  KestoTable<node_ptr> symbols;
  // The value is an arbitrary node, since the test asks just for the key and the number of
  // entries.
  symbols.put(atom("v"), atom("boolean"));
  KestoSpec_set_simple_symb_table(spec, symbols);
  EXPECT_TRUE(KestoSpec_get_simple_symb_table(spec).has(atom("v")));
  EXPECT_EQ(KestoSpec_get_simple_symb_table(spec).keys.size(), 1u);
}

TEST_F(KestoSpecTest, ConsListsBecomeOrderedLists)
{
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  EXPECT_TRUE(Kesto_nodelist_to_olist(env, nullptr).empty());
  // Long enough that a recursive walk would show.
  std::vector<node_ptr> items;
  // The values repeat after 97 numbers, so shared nodes occur many times; a conversion that
  // dropped duplicates would give a shorter result.
  for (int k = 0; k < 200000; ++k) items.push_back(find(NUMBER, NODE_FROM_INT(k % 97)));
  node_ptr list = nullptr;
  // Consing puts an item in front, so walking backwards gives a list in the order of items.
  for (auto it = items.rbegin(); it != items.rend(); ++it) list = NodeMgr_cons(nm, *it, list);
  EXPECT_EQ(Kesto_nodelist_to_olist(env, list), items);
  // Back to a list: the same cells in the same order.
  node_ptr again = nullptr;
  std::vector<node_ptr> got = Kesto_nodelist_to_olist(env, list);
  for (auto it = got.rbegin(); it != got.rend(); ++it) again = NodeMgr_cons(nm, *it, again);
  // Runs until both lists have ended. With && in place of || a list that is too short would go
  // unnoticed; the ASSERT inside reports the difference in length.
  for (node_ptr a = again, b = list; a != nullptr || b != nullptr; a = cdr(a), b = cdr(b)) {
    ASSERT_TRUE(a != nullptr && b != nullptr);
    ASSERT_EQ(car(a), car(b));
  }
}

TEST_F(KestoSpecTest, HreltlTypeCheckerRefusesMissingOperands)
{
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  Hreltl_ptr h = Hreltl_create(env);
  Hreltl_add_state_var(h, atom("b"), find(BOOLEAN, nullptr));
  // The checker works on h itself, so the constraint added to h near the end is seen by it, and it
  // is destroyed before h.
  TypeCheckerHreltl_ptr tc = TypeCheckerHreltl_create(h);
  auto lined = [&](int t, node_ptr l, node_ptr r) { return NodeMgr_new_lined_node(nm, t, l, r, 9); };
  struct Row {
    const char *what;
    node_ptr expr;
  };
  // Each operator lacks an operand that it needs. In "nested" the hole is three levels down, which
  // shows that the check goes into the operands and does not stop at the outermost operator.
  const std::vector<Row> rows = {
      {"not", lined(NOT, nullptr, nullptr)},
      {"and", lined(AND, atom("b"), nullptr)},
      {"equal", lined(EQUAL, nullptr, atom("b"))},
      {"next", lined(NEXT, nullptr, nullptr)},
      {"der", lined(HRELTL_DER, nullptr, nullptr)},
      {"time_until", lined(HRELTL_TIME_UNTIL, nullptr, nullptr)},
      {"case without arm", lined(CASE, nullptr, nullptr)},
      {"case without rest", lined(CASE, lined(COLON, atom("b"), atom("b")), nullptr)},
      {"nested", lined(OR, atom("b"), lined(NOT, lined(AND, atom("b"), nullptr), nullptr))},
  };
  for (const Row &r : rows) {
    EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { (void)TypeCheckerHreltl_check_expr(tc, r.expr); })) << r.what;
    // Compared whole, so the hole is reported once, even in the nested row where it passes through
    // several levels on the way out.
    EXPECT_EQ(err(), "Type Checking Error at line 9.\nAn expression has a missing operand.\n") << r.what;
  }
  // A null expression has no node to take a line from, so it has a message without one.
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { (void)TypeCheckerHreltl_check_expr(tc, nullptr); }));
  EXPECT_EQ(err(), "Type Checking Error: missing expression.\n");
  // A well-formed expression is still typed, and a constraint with a hole
  // is a reported type error of the whole check.
  node_ptr ok = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { ok = TypeCheckerHreltl_check_expr(tc, find(AND, atom("b"), atom("b"))); }));
  EXPECT_EQ(node_get_type(ok), BOOLEAN);
  EXPECT_TRUE(TypeCheckerHreltl_check_hreltl(tc));
  Hreltl_add_constraint(h, lined(AND, atom("b"), nullptr));
  // Checking the whole problem returns false and does not leave through the error manager, unlike
  // checking a single expression above.
  EXPECT_FALSE(TypeCheckerHreltl_check_hreltl(tc));
  EXPECT_NE(err().find("missing operand"), std::string::npos);
  TypeCheckerHreltl_destroy(tc);
  Hreltl_destroy(h);
}

// next of a Boolean expression over the interface becomes X, an equality
// with a next operand becomes <->, and a next of an integer leaves the
// whole formula unchanged with the flag cleared. Each row is a contract
// guarantee; the expected form is written out by hand.
TEST_F(KestoSpecTest, BooleanNextRewrittenIntoX)
{
  struct Row {
    const char *guarantee;
    const char *rewritten;  // null: not rewritable, the flag is cleared
  };
  // An equality is turned into <-> only when one side has a next; "!=" becomes <-> with the right
  // side negated. In "next(b) & next(n) = 1" the first part alone could be rewritten, but the
  // integer next spoils the whole, so nothing is changed.
  const std::vector<Row> rows = {
      {"always next(b)", "always X b"},
      {"always (next(b) = c)", "always (X b <-> c)"},
      {"always (next(b) != c)", "always (X b <-> !c)"},
      {"always (c = next(b))", "always (c <-> X b)"},
      {"always (next(b) -> c)", "always (X b -> c)"},
      {"always (b & c)", "always (b & c)"},
      {"always ((next(b) = c) & X next(c))", "always ((X b <-> c) & X X c)"},
      {"always (next(n) = 2)", nullptr},
      {"always (next(b) & next(n) = 1)", nullptr},
  };
  std::string text = "COMPONENT sys system\nINTERFACE\n  INPUT PORT b: boolean;\n  INPUT PORT c: boolean;\n"
                     "  OUTPUT PORT n: 0..3;\n";
  // The expected forms are contracts e<i>: read by the parser, compared as
  // shared nodes, not as printed text.
  for (size_t i = 0; i < rows.size(); ++i) {
    // For row i this adds the contract k<i> and, where a rewriting exists, e<i> with the expected
    // form. Both pass through the same parser and normalisation, so their nodes can be compared by
    // address.
    text += "  CONTRACT k" + std::to_string(i) + "\n    assume: TRUE;\n    guarantee: " + rows[i].guarantee + ";\n";
    if (rows[i].rewritten != nullptr)
      text += "  CONTRACT e" + std::to_string(i) + "\n    assume: TRUE;\n    guarantee: " + rows[i].rewritten + ";\n";
  }
  ASSERT_TRUE(compile(text)) << err() << text;
  KestoSpec_normalize(spec);
  KestoComponent_ptr sys = KestoSpec_get_system(spec);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string id = "k" + std::to_string(i);
    KestoContract_ptr k = KestoComponent_get_contract(sys, atom(id.c_str()));
    ASSERT_NE(k, nullptr) << id;
    node_ptr g = KestoContract_get_guarantee(k);
    bool ok = true;
    // The flag is both input and output: it goes in true and is cleared when some next cannot be
    // rewritten. In that case the original node is returned, so a caller that ignored the flag
    // would still hold a formula with the same meaning.
    node_ptr r = KestoComponent_rewrite_next_to_X_in_expr(sys, g, &ok);
    if (rows[i].rewritten == nullptr) {
      EXPECT_FALSE(ok) << rows[i].guarantee;
      EXPECT_EQ(r, g) << rows[i].guarantee;
    } else {
      EXPECT_TRUE(ok) << rows[i].guarantee;
      const std::string eid = "e" + std::to_string(i);
      KestoContract_ptr e = KestoComponent_get_contract(sys, atom(eid.c_str()));
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(r, KestoContract_get_guarantee(e)) << rows[i].guarantee << " gave " << str(r);
    }
    // A cleared flag on entry: nothing is rewritten.
    bool cleared = false;
    // Lets a caller pass the same flag through several calls: once it has been cleared, later
    // formulas are returned untouched and it stays cleared.
    EXPECT_EQ(KestoComponent_rewrite_next_to_X_in_expr(sys, g, &cleared), g);
    EXPECT_FALSE(cleared);
  }
  // next over compound operands, which the language does not write.
  struct Built {
    node_ptr expr;
    node_ptr rewritten;  // null: not rewritable
  };
  // What counts is the type of the operand under next. n > 1 is boolean although n is an integer,
  // so X can take it; n + 1 is an integer and cannot stand under X.
  const std::vector<Built> built = {
      {find(NEXT, find(AND, atom("b"), atom("c"))), find(X, find(AND, atom("b"), atom("c")))},
      {find(NEXT, find(GT, atom("n"), find(NUMBER, NODE_FROM_INT(1)))),
       find(X, find(GT, atom("n"), find(NUMBER, NODE_FROM_INT(1))))},
      {find(NEXT, find(PLUS, atom("n"), find(NUMBER, NODE_FROM_INT(1)))), nullptr},
  };
  for (const Built &b : built) {
    bool ok = true;
    node_ptr r = KestoComponent_rewrite_next_to_X_in_expr(sys, b.expr, &ok);
    EXPECT_EQ(ok, b.rewritten != nullptr) << str(b.expr);
    EXPECT_EQ(r, b.rewritten != nullptr ? b.rewritten : b.expr) << str(b.expr) << " gave " << str(r);
  }
  // Nothing of the refused types was printed.
  EXPECT_EQ(err(), "");
}

// The contract explainers are registered once per trace manager, also in
// the manager a check builds anew, and their keys go with the package.
TEST_F(KestoSpecTest, TracePluginsRegisteredOncePerManagerAndKeysGoAtQuit)
{
  // Gives the description of the plugin whose index is stored in the environment under key, and an
  // empty string if the key is absent.
  auto plugin_of = [&](const char *key) -> std::string {
    if (!TamrixEnv_has_value(env, key)) return "";
    TraceMgr_ptr mgr = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
    // The environment holds the index plus one, cast to a pointer, so that index 0 does not become
    // a null value. One is taken off again before use.
    const int i = (int)(intptr_t)TamrixEnv_get_value(env, key) - 1;
    // An index kept from an earlier trace manager might lie outside the present one, so the range
    // is checked before the plugin is fetched.
    if (i < 0 || i >= TraceMgr_get_plugin_size(mgr)) return "bad index";
    return TracePlugin_get_desc(TraceMgr_get_plugin_at_index(mgr, i));
  };
  const char *changes = "etracekestochangesonlypluginindex", *all = "etracekestoallvarspluginindex";
  EXPECT_EQ(plugin_of(changes), "KESTO TRACE EXPLAINER - shows changes only");
  EXPECT_EQ(plugin_of(all), "KESTO TRACE EXPLAINER - shows all variables");
  auto others = [&] {
    EXPECT_EQ(plugin_of("etracekestosmvpluginindex"), "Prints a smv file on which the trace is executable");
    EXPECT_EQ(plugin_of("etraceemptyindex"), "Empty Trace Plugin");
    EXPECT_EQ(plugin_of("etracekestoxmlpluginindex"), "KESTO TRACE XML DUMP PLUGIN");
  };
  others();
  TraceMgr_ptr mgr = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  const int size = TraceMgr_get_plugin_size(mgr);
  Kesto_Init(env);
  // Starting the package again must not add the plugins a second time to the same manager.
  EXPECT_EQ(TraceMgr_get_plugin_size(mgr), size);
  EXPECT_EQ(plugin_of(changes), "KESTO TRACE EXPLAINER - shows changes only");
  // A check empties the model state, trace manager included: the new one
  // has them too, and during a refinement check the changes-only one is
  // its default.
  TamrixEnv_set_value(env, KESTO_WITNESS_EXPLAINER, env);
  // Replaces the trace manager, so the pointer in mgr must not be used from here on. The indexes
  // in the environment have to be those of the new manager.
  Hreltl_reset_model_state(env);
  TamrixEnv_remove_value(env, KESTO_WITNESS_EXPLAINER);
  TraceMgr_ptr fresh = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  EXPECT_EQ(plugin_of(changes), "KESTO TRACE EXPLAINER - shows changes only");
  EXPECT_EQ(plugin_of(all), "KESTO TRACE EXPLAINER - shows all variables");
  // The marker set before the reset makes the changes-only explainer the default of the new
  // manager. The stored value is index plus one, hence the subtraction.
  EXPECT_EQ(TraceMgr_get_default_plugin(fresh), (int)(intptr_t)TamrixEnv_get_value(env, changes) - 1);
  others();
  Hreltl_reset_model_state(env);
  // With the marker removed, a further new manager keeps another default, so the choice does not
  // outlast the refinement check.
  EXPECT_NE(TraceMgr_get_default_plugin(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR))),
            (int)(intptr_t)TamrixEnv_get_value(env, changes) - 1);
  Kesto_Quit(env);
  for (const char *key : {changes, all, "etracekestosmvpluginindex", "etraceemptyindex", "etracekestoxmlpluginindex"})
    EXPECT_FALSE(TamrixEnv_has_value(env, key)) << key;
  // Without the package nothing is registered in a new manager.
  const int before = TraceMgr_get_plugin_size(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)));
  Hreltl_reset_model_state(env);
  // Fewer plugins than before shows that the registration for new managers ended with the package
  // and not just the keys.
  EXPECT_LT(TraceMgr_get_plugin_size(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR))), before);
  // Started again because TearDown stops the package once more.
  Kesto_Init(env);
}

// The child process of the checks: its value, output and error text come
// back; what it changes stays in it; an error or a death in it fails the
// command here with its message.
TEST_F(KestoSpecTest, ChecksInAChildProcess)
{
  // Changed to 2 in the child. The parent's copy has to remain 1, which shows that the function
  // ran in a process of its own.
  int here = 1;
  std::string text;
  int v = 0;
  // The child empties its model state first; the parent's stays.
  void *traces = TamrixEnv_get_value(env, ENV_TRACE_MGR);
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] {
    // The function's result, its output and its error text take separate ways back: the value is
    // returned, the output goes to text, and the error text is written to the error stream here.
    v = kesto_run_in_child(
        env,
        [&] {
          here = 2;
          StreamMgr_print_output(kesto_streams(env), "out %d\n", 7);
          StreamMgr_print_error(kesto_streams(env), "err %d\n", 8);
          return 42;
        },
        &text);
  }));
  EXPECT_EQ(v, 42);
  EXPECT_EQ(here, 1);
  EXPECT_EQ(text, "out 7\n");
  EXPECT_EQ(err(), "err 8\n");
  // Without a place for the output it is printed here.
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] {
    v = kesto_run_in_child(env, [&] {
      StreamMgr_print_output(kesto_streams(env), "shown\n");
      // With a null place for the output, the text is passed on to the output stream of this
      // process.
      return 3;
    }, nullptr);
  }));
  EXPECT_EQ(v, 3);
  EXPECT_EQ(out(), "shown\n");
  // An error in the child: its message, then the failure here.
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] {
    (void)kesto_run_in_child(
        env,
        [&]() -> int {
          StreamMgr_print_error(kesto_streams(env), "bad input\n");
          // The exit happens in the child. The parent has to notice it and leave through its own
          // error manager, which makes the surrounding call false; the message is passed on once
          // and nothing is added to it.
          ErrorMgr_tamrix_exit(fw.errmgr(), 1);
        },
        &text);
  }));
  EXPECT_EQ(err(), "bad input\n");
  // A child that dies.
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] {
    (void)kesto_run_in_child(env, [&]() -> int { ::raise(SIGKILL); return 0; }, &text);
  }));
  // A child killed by a signal cannot explain itself, so the parent writes the message, with the
  // number of the signal; SIGKILL is 9.
  EXPECT_EQ(err(), "Error: the satisfiability check ended by signal 9\n");
  // The child empties its model state, trace manager included, at its start. The parent's manager
  // is still the same object after four children, so that was done on the child's copy.
  EXPECT_EQ(TamrixEnv_get_value(env, ENV_TRACE_MGR), traces);
}

}  // namespace
