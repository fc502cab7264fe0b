// The hierarchy flattener against the direct instantiation: the tree that
// flatten_hierarchy recorded, flattened again into a fresh table, writes
// the same model; trees built in memory get recoverable errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "../../wff/expr_env.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/hrc/HrcFlattener.h"
#include "core/fsm/compileWrite.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/hrc.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Olist.h"
#include "shell/compile/compileCmd.h"
#include "shell/parser/parserCmd.h"

namespace {

using qorvy_test::ExprEnv;
using qorvy_test::FrameworkEnv;

// Fixture that drives the real commands: SetUp registers the parser and compile commands, so a
// test can read and flatten a model by command text. It remembers one temporary file, so a test
// calls load at most once; a second call would overwrite path and leave the first file on disk.
class HrcFlattenerTest : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    Parser_Cmd_init(env);
    Compile_init_cmd(env);
  }
  void TearDown() override
  {
    if (!path.empty()) std::remove(path.c_str());
    ExprEnv::TearDown();
  }

  // A failed ASSERT here returns from load only, and the calling test runs on. That is why the
  // first test still checks the root it fetches from the environment.
  void load(const char *model)
  {
    // mkstemps replaces the X's in place, so the template has to be a writable array. The 4 is the
    // length of ".smv", the suffix it leaves alone.
    char tmpl[] = "/tmp/qorvy-hrcflat-XXXXXX.smv";
    int fd = mkstemps(tmpl, 4);
    ASSERT_GE(fd, 0);
    path = tmpl;
    ASSERT_EQ(write(fd, model, std::string(model).size()), static_cast<ssize_t>(std::string(model).size()));
    close(fd);
    ASSERT_EQ(Cmd_CommandExecute(env, ("read_model -i " + path).c_str()), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "flatten_hierarchy"), 0) << err();
  }

  // The model text after the two header lines.
  std::string written(SymbTable_ptr st, FlatHierarchy_ptr h)
  {
    // The returned text starts at the first blank line, with its two newlines kept, so the header
    // lines before it take no part in a comparison.
    std::FILE *f = std::tmpfile();
    Compile_WriteFlattenModel(env, f, st, SymbTable_get_class_layer_names(st, nullptr), "MODULE main", h, true);
    std::string text = FrameworkEnv::read_file(f);
    std::fclose(f);
    return text.substr(text.find("\n\n"));
  }

  // A multiset keeps duplicates, so a declaration written twice does not equal one written once.
  // Empty lines are dropped: "a\n\nb\na\n" gives a, a, b.
  static std::multiset<std::string> sorted_lines(const std::string &text)
  {
    std::multiset<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      if (end > start) lines.insert(text.substr(start, end - start));
    return lines;
  }

  std::string path;
};

TEST_F(HrcFlattenerTest, TheRecordedTreeWritesTheSameModel)
{
  // The second cell takes c1.out as its actual parameter, so flattening has to resolve a name of
  // one instance inside another.
  load("MODULE cell(inp)\n"
       "VAR v : boolean; k : {lo, hi};\n"
       "DEFINE out := v & inp;\n"
       "ASSIGN init(v) := FALSE; next(v) := !v;\n"
       "MODULE main\n"
       "IVAR i : boolean;\n"
       "VAR c1 : cell(TRUE); c2 : cell(c1.out); n : 0..3;\n"
       "FROZENVAR f : boolean;\n"
       "DEFINE a := [[1, 2], [3, 4]];\n"
       "ASSIGN init(n) := 0; next(n) := case n < 3 : n + 1; TRUE : 0; esac;\n"
       "INVAR n < 3\n"
       "TRANS next(f) = f\n"
       "JUSTICE c1.v\n"
       "COMPASSION (c1.v, c2.v)\n"
       "CTLSPEC AG n < 3\n"
       "LTLSPEC NAME p1 := G F c2.out\n");
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  const std::string direct = written(st, FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY)));

  HrcNode_ptr root = HRC_NODE(TamrixEnv_get_value(env, ENV_HRC_HIERARCHY));
  ASSERT_NE(root, nullptr);
  // A table of its own ensures that every symbol found in it was declared by this walk and not by
  // the flatten_hierarchy command. The test releases both the table and h.
  SymbTable_ptr fresh = SymbTable_create(env);
  FlatHierarchy_ptr h = HrcToFlatHierarchy(env, root, fresh, nullptr);
  ASSERT_NE(h, nullptr);
  // The walk declares a node before its instances, the last instance
  // first: the same lines, declarations in another order.
  const std::string again = written(fresh, h);
  EXPECT_EQ(sorted_lines(again), sorted_lines(direct)) << again;
  EXPECT_LT(again.find("n : {0, 1, 2, 3};"), again.find("c2.v : boolean;\nc2.k : {lo, hi};\nc1.v : boolean;"));
  // Array defines declare their rows as array defines, their cells as defines.
  node_ptr a = NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, "a"));
  // Builds the name of an array element: cell(a, 1) is a[1], a whole row, and cell(cell(a, 1), 0)
  // is a[1][0], a single value. Equal kinds and children give the same node, so these serve as
  // lookup keys.
  auto cell = [&](node_ptr base, int i) { return NodeMgr_find_node(nodes, ARRAY, base, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(i), nullptr)); };
  EXPECT_TRUE(SymbTable_is_symbol_array_define(fresh, cell(a, 1)));
  EXPECT_TRUE(SymbTable_is_symbol_define(fresh, cell(cell(a, 1), 0)));
  FlatHierarchy_destroy(h);
  SymbTable_destroy(fresh);
}

TEST_F(HrcFlattenerTest, ProcessesAndUnequalParameterListsAreRecoverable)
{
  load("MODULE main\nVAR x : boolean;\n");
  HrcNode_ptr root = HRC_NODE(TamrixEnv_get_value(env, ENV_HRC_HIERARCHY));
  ErrorMgr_ptr em = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  struct Case {
    const char *message;
    void (*edit)(TamrixEnv_ptr, NodeMgr_ptr, HrcNode_ptr);
  } cases[] = {
      {"Processes are not yet supported by the HRC hierarchy",
       [](TamrixEnv_ptr e, NodeMgr_ptr n, HrcNode_ptr node) {
         // Declares a variable p whose type is a bare PROCESS node, put straight into the tree.
         HrcNode_add_state_variable(node, NodeMgr_cons(n, sym_intern(e, "p"), NodeMgr_find_node(n, PROCESS, nullptr, nullptr)));
       }},
      {"too few actual parameters",
       [](TamrixEnv_ptr e, NodeMgr_ptr n, HrcNode_ptr node) {
         // The root gains one formal parameter while its actual parameters stay as they were, so
         // the two lists differ in length.
         HrcNode_add_formal_parameter(node, NodeMgr_cons(n, sym_intern(e, "fp"), nullptr));
       }},
  };
  for (const Case &c : cases) {
    // Each case edits its own copy; otherwise the process variable of the first case would still
    // be in the tree of the second.
    HrcNode_ptr copy = HrcNode_recursive_copy(root);
    c.edit(env, nodes, copy);
    SymbTable_ptr fresh = SymbTable_create(env);
    // The error text accumulates over the cases, so the search below starts where this case
    // begins.
    const size_t before = err().size();
    FlatHierarchy_ptr h = nullptr;
    // The protected call yields false when its body raises an error. The assignment to h is then
    // never reached, so h keeps its null.
    EXPECT_FALSE(ErrorMgr_protect(em, [&] { h = HrcToFlatHierarchy(env, copy, fresh, nullptr); })) << c.message;
    EXPECT_EQ(h, nullptr);
    EXPECT_NE(err().find(c.message, before), std::string::npos) << err();
    SymbTable_destroy(fresh);
    HrcNode_destroy_recur(copy);
  }
}

}  // namespace
