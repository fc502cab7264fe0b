// The OMWTC record, reader and search in a started framework: the search
// under a solver that answers unknown, unsat or sat, the translation kept
// over bounds, and the reader restarted between parses.
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>
#include <string>

#include "../../zolvane/enc/zolv_enc_env.h"
#include "addons/virelda/omwtc/omwtc.h"
#include "addons/zolvane/zolvane.h"
#include "core/trace/TraceMgr.h"

namespace qorvy_test {
namespace {

constexpr const char *kSpec =
    "CLASS C\nATTRIBUTE\n  v : 0..3;\nOBJECT\n  a : C;\n  b : C;\nCONSTRAINT G (a.v < b.v)\n";

int s_answer = 0;
int s_calls = 0;
int fixed_answer(void)
{
  ++s_calls;
  return s_answer;
}

class OmwtcTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    Zolvane_init_cmd(env);
    Omwtc_Init(env);
    s_calls = 0;
    // The check writes its model file into the working directory: each
    // test has its own.
    char dir[] = "/tmp/qorvy-omwtc-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    workdir = dir;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    home = here;
    ASSERT_EQ(chdir(workdir.c_str()), 0);
  }
  void TearDown() override
  {
    omwtc_set_solve_hook(nullptr);
    Omwtc_Quit(env);
    // The check leaves its model's SMT encoding in the environment.
    Zolvane_quit(env);
    ZolvEncEnv::TearDown();
    if (!home.empty() && chdir(home.c_str()) == 0) {
      std::remove((workdir + "/___omwtc__test___.smv").c_str());
      rmdir(workdir.c_str());
    }
  }
  std::string workdir, home;
  node_ptr parse_text(const char *text, int *rc = nullptr)
  {
    FILE *f = std::tmpfile();
    std::fputs(text, f);
    std::rewind(f);
    node_ptr tree = nullptr;
    const int r = Omwtc_parse(env, f, &tree);
    std::fclose(f);
    if (rc != nullptr) *rc = r;
    return tree;
  }
  std::string out() { return FrameworkEnv::read_file(output); }
  int traces()
  {
    return TraceMgr_get_size(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)));
  }
};

// An unknown answer is no witness: no trace is read from a model the solver
// does not have, and the check reports a failure.
TEST_F(OmwtcTest, UnknownAnswerIsNeitherAWitnessNorAnEmptyBound)
{
  node_ptr tree = parse_text(kSpec);
  ASSERT_NE(tree, nullptr) << err();
  struct Row {
    int answer;
    int result;
    const char *line;
    int calls;
  } rows[] = {
      {-1, 1, "-- the solver could not decide paths of length 1 (over 3)", 1},
      {0, 0, "-- the model has no fair path up to 3 (over 3)", 6},
      {1, 0, "-- the model has a fair path of length 1 (over 3)", 1},
  };
  for (const Row &row : rows) {
    s_answer = row.answer;
    s_calls = 0;
    omwtc_set_solve_hook(fixed_answer);
    const long before = std::ftell(output);
    const int result = omwtc_check_satisfiability_incr(env, tree, 3, false);
    std::fflush(output);
    const std::string all = out();
    const std::string text = all.substr(before > 0 ? (size_t)before : 0);
    EXPECT_EQ(result, row.result) << row.answer << "\n" << text << err();
    EXPECT_NE(text.find(row.line), std::string::npos) << row.answer << "\n" << text;
    EXPECT_EQ(s_calls, row.calls) << row.answer << "\n" << text;
    if (row.answer != 1) {
      EXPECT_EQ(text.find("fair path of length"), std::string::npos) << text;
      EXPECT_EQ(text.find("Trace Type"), std::string::npos) << text;
    }
  }
}

// With the real solver: the witness stays registered; the second bound is
// tried only while a bound cuts a class.
TEST_F(OmwtcTest, WitnessStaysRegistered)
{
  node_ptr tree = parse_text(kSpec);
  ASSERT_NE(tree, nullptr) << err();
  EXPECT_EQ(omwtc_check_satisfiability_incr(env, tree, 2, true), 0) << err();
  EXPECT_EQ(traces(), 1);
  const std::string text = out();
  EXPECT_NE(text.find("-- Considering path of length = 2 (over 2)"), std::string::npos) << text;
  EXPECT_EQ(text.find("-- Considering path of length = 1"), std::string::npos) << text;
  EXPECT_EQ(text.find("bound for objects per class = 2"), std::string::npos) << text;
  // The composed model: the translated variables and the tableau's.
  FILE *f = std::fopen("___omwtc__test___.smv", "r");
  ASSERT_NE(f, nullptr);
  const std::string model = FrameworkEnv::read_file(f);
  std::fclose(f);
  EXPECT_EQ(model.find("MODULE main"), model.find("MODULE"));
  EXPECT_NE(model.find("fun_C.v : array 1..2 of"), std::string::npos) << model;
  EXPECT_NE(model.find("___HE_RELTL_LAYER_PROBLEM__"), std::string::npos) << model;
}

// One search over the whole population, no model file written.
TEST_F(OmwtcTest, SingleSearchWithoutBound)
{
  node_ptr tree = parse_text(kSpec);
  ASSERT_NE(tree, nullptr) << err();
  std::remove("___omwtc__test___.smv");
  EXPECT_EQ(omwtc_check_satisfiability(env, tree, 2, false), 0) << err();
  const std::string text = out();
  EXPECT_EQ(text.find("Considering bound"), std::string::npos) << text;
  EXPECT_NE(text.find("-- the model has a fair path of length 1 (over 2)"), std::string::npos) << text;
  FILE *f = std::fopen("___omwtc__test___.smv", "r");
  EXPECT_EQ(f, nullptr);
  if (f != nullptr) std::fclose(f);
  node_ptr bad = parse_text("CLASS C OBJECT o : array 0..2 of C; CONSTRAINT TRUE");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(omwtc_check_satisfiability(env, bad, 2, false), 1);
  EXPECT_NE(err().find("Translation failed"), std::string::npos) << err();
}

// The bound-independent work is done once; each call hands out its own
// model, and a cut bound is reported as incomplete.
TEST_F(OmwtcTest, TranslationOverBounds)
{
  node_ptr tree = parse_text("CLASS C ATTRIBUTE v : 0..3; r : C;\nOBJECT x : C;\nCONSTRAINT G (x.r.v = 1)\n");
  ASSERT_NE(tree, nullptr) << err();
  Omwtc_ptr spec = omwtc_create(env, tree);
  struct Row {
    int bound;
    bool complete;
    int slots;
  } rows[] = {{1, false, 1}, {0, true, 2}, {2, true, 2}, {1, false, 1}};
  for (const Row &row : rows) {
    ASSERT_EQ(omwtc_translate_with_bound(spec, row.bound), 0) << err();
    EXPECT_EQ(omwtc_is_complete(spec), row.complete) << row.bound;
    node_ptr vars = omwtc_get_vars(spec);
    ASSERT_NE(vars, nullptr);
    node_ptr type = omwtc_get_var_type(spec, car(vars));
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(node_get_type(type), ARRAY);
    EXPECT_EQ(node_get_int(cdr(car(type))), row.slots) << row.bound;
    // One predicate whatever the bound.
    node_ptr defs = omwtc_get_defines(spec);
    ASSERT_NE(defs, nullptr);
    EXPECT_EQ(cdr(defs), nullptr);
  }
  omwtc_destroy(spec);
}

std::string printed(const std::function<int(FILE *)> &print, int *rc)
{
  FILE *f = std::tmpfile();
  *rc = print(f);
  std::string r = FrameworkEnv::read_file(f);
  std::fclose(f);
  return r;
}

// The printers' tables: their own kinds give 0, the core printer's 1.
TEST_F(OmwtcTest, PrintersWriteTheirTables)
{
  Omwtc_ptr spec = omwtc_create(env, nullptr);
  node_ptr x = sym_intern(env, "x"), y = sym_intern(env, "y");
  node_ptr range = node(TWODOTS, num(1), num(3));
  node_ptr boolean = node(BOOLEAN, nullptr);
  struct Row {
    node_ptr n;
    bool type;
    const char *text;
    int rc;
  } rows[] = {
      {node(COLON, x, node(ARRAY, range, boolean)), false, "x : array 1 .. 3 of boolean;\n", 0},
      {node(AND, x, y), false, "( x ) & ( y)\n", 0},
      {node(OR, x, y), false, "( x ) | ( y)\n", 0},
      {node(IMPLIES, x, y), false, "( x ) -> ( y)\n", 0},
      {node(DOT, x, y), false, "x.y", 0},
      {node(ARRAY, x, num(2)), false, "x[2]", 0},
      {node(EQDEF, x, y), false, "x := y;\n", 0},
      {node(LTLSPEC, x), false, "LTLSPEC\nx\n", 0},
      {num(-7), false, "-7", 0},
      {node(EQUAL, x, y), false, "x = y", 1},
      {boolean, true, "boolean", 0},
      {node(INTEGER, nullptr), true, "integer", 0},
      {node(REAL, nullptr), true, "real", 0},
      {node(ARRAY, range, node(ARRAY, range, boolean)), true, "array 1 .. 3 of array 1 .. 3 of boolean", 0},
      {range, true, "1 .. 3", 1},
  };
  for (const Row &row : rows) {
    int rc = -1;
    const std::string text = printed(
        [&](FILE *f) { return row.type ? omwtc_print_type_node(spec, f, row.n) : omwtc_print_node(spec, f, row.n); },
        &rc);
    EXPECT_EQ(text, row.text);
    EXPECT_EQ(rc, row.rc) << row.text;
  }
  int rc = -1;
  const std::string scalar =
      printed([&](FILE *f) { return omwtc_print_type_node(spec, f, node(SCALAR, NodeMgr_cons(nodes, num(1), nullptr))); },
              &rc);
  EXPECT_EQ(scalar.rfind(" { ", 0), 0u) << scalar;
  EXPECT_EQ(scalar.substr(scalar.size() - 2), " }") << scalar;
  // Nothing translated: the module line alone.
  ASSERT_EQ(omwtc_translate(spec), 0);
  EXPECT_TRUE(omwtc_is_complete(spec));
  EXPECT_EQ(printed([&](FILE *f) { return omwtc_print(f, spec); }, &rc), "MODULE main\n");
  omwtc_destroy(spec);
}

// A failed parse leaves nothing behind: the next one counts from line 1.
TEST_F(OmwtcTest, ParsesStartAfresh)
{
  int rc = 0;
  EXPECT_EQ(parse_text("CLASS C\nOBJECT\n", &rc), nullptr);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err().find("line 3: at token \"\": syntax error"), std::string::npos) << err();
  EXPECT_EQ(parse_text("CLASS C\nOBJECT o : C;\n@", &rc), nullptr);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err().find("illegal character : \"@\""), std::string::npos) << err();
  EXPECT_NE(parse_text("CLASS C OBJECT o : C; CONSTRAINT TRUE"), nullptr) << err();
  EXPECT_EQ(parse_text("CLASS C\n\nOBJECT ; ", &rc), nullptr);
  EXPECT_NE(err().find("line 3: at token \";\": syntax error"), std::string::npos) << err();
}

}  // namespace
}  // namespace qorvy_test
