// The fault tree walk over tables of ports and formulas: ports that depend
// on each other in a cycle end in a finite tree, each gate written once,
// every gate and event number used once and every reference resolved; a
// top port without an entry writes nothing and says so.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../../core/compile/compile_fixture.h"
#include "addons/kesto/kestoFaultTree.h"

namespace qorvy_test {
namespace {

// Gives each test captured output and a private directory for the two tables, with helpers to
// split a table into cells and to build formulas.
class KestoFaultTreeWalk : public CompileEnv {
 protected:
  void SetUp() override
  {
    CompileEnv::SetUp();
    output = fw.capture_output();
    char templ[] = "/tmp/kestoftunitXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
  }
  void TearDown() override
  {
    // The files go first because rmdir removes only an empty directory. A test that wrote none is
    // fine: the result of remove is ignored.
    for (const char *f : {"t-gates.txt", "t-events.txt"}) std::remove((dir + "/" + f).c_str());
    rmdir(dir.c_str());
    CompileEnv::TearDown();
  }
  std::string out()
  {
    // Text still in the stdio buffer would be missing from the file read next.
    std::fflush(output);
    return FrameworkEnv::read_file(output);
  }
  static std::string slurp(const std::string &f)
  {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::vector<std::string>> rows(const std::string &text)
  {
    std::vector<std::vector<std::string>> r;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find("\r\n", pos);
      EXPECT_NE(end, std::string::npos) << "a line without CRLF";
      // Leaving here is needed besides the failed expectation: npos + 2 wraps round to 1, and the
      // loop would scan the same text again without end.
      if (end == std::string::npos) break;
      std::vector<std::string> cells;
      std::string line = text.substr(pos, end - pos), cell;
      std::stringstream ls(line);
      while (std::getline(ls, cell, '\t')) cells.push_back(cell);
      // getline yields no cell after a final tab, so "a\tb\t" would give two cells instead of
      // three and the row would look narrower than the header.
      if (!line.empty() && line.back() == '\t') cells.push_back("");
      r.push_back(cells);
      pos = end + 2;
    }
    return r;
  }
  node_ptr port(const char *name) { return var(name); }
  node_ptr Or(node_ptr a, node_ptr b) { return node(OR, a, b); }
  node_ptr And(node_ptr a, node_ptr b) { return node(AND, a, b); }
  FILE *output = nullptr;
  std::string dir;
};

TEST_F(KestoFaultTreeWalk, MutuallyDependentPortsGiveAFiniteTree)
{
  node_ptr a = port("a-FAILURE_O"), b = port("b-FAILURE_I"), c = port("c-FAILURE_O");
  node_ptr x = port("x-FAILURE_O"), y = port("y-FAILURE_O");
  // a needs b or x; b needs a and y, or c; c needs b (a cycle through b).
  const std::vector<std::pair<node_ptr, node_ptr>> table = {
      {a, Or(b, x)}, {b, Or(And(a, y), c)}, {c, And(b, y)}};
  // The printer appends gates.txt and events.txt to this prefix, giving the names TearDown
  // removes. x and y have no entry in the table, which makes them the basic faults expected below.
  const std::string prefix = dir + "/t-";
  KestoFaultTree_print(env, table, a, prefix.c_str());
  const std::string text = out();
  std::smatch m;
  std::vector<std::string> gates, basics;
  std::regex gate_re("Intermediate Event: (\\S+) := ");
  std::regex basic_re("Basic Fault:        (\\S+);");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), gate_re); it != std::sregex_iterator(); ++it)
    gates.push_back((*it)[1]);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), basic_re); it != std::sregex_iterator(); ++it)
    basics.push_back((*it)[1]);
  // Comparing vectors checks the order of the gates too, and that the way back to a or b prints no
  // second gate.
  EXPECT_EQ(gates, (std::vector<std::string>{"a-FAILURE_O", "b-FAILURE_I", "c-FAILURE_O"})) << text;
  EXPECT_EQ(std::set<std::string>(basics.begin(), basics.end()),
            (std::set<std::string>{"x-FAILURE_O", "y-FAILURE_O"}))
      << text;
  // y occurs in the formulas of both b and c; the set above would hide a repeat, while the count
  // of 2 shows it is reported once.
  EXPECT_EQ(basics.size(), 2u) << text;
  EXPECT_NE(text.find("FT+ generated: a-FAILURE_O\n"), std::string::npos) << text;

  const auto g = rows(slurp(prefix + "gates.txt"));
  const auto e = rows(slurp(prefix + "events.txt"));
  // At least a header and one row each, so that the indexing of row 0 below stays in range.
  ASSERT_GE(g.size(), 2u);
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[0], (std::vector<std::string>{"Name", "Symbol Type", "Description", "Failure Model Type",
                                            "Failure Model Parameter 0"}));
  std::set<std::string> gnames, enames;
  std::map<std::string, int> or_rows;  // described port -> OR rows
  for (size_t i = 1; i < g.size(); ++i) {
    EXPECT_TRUE(gnames.insert(g[i][0]).second) << "gate number repeated: " << g[i][0];
    EXPECT_EQ(g[i].size(), g[0].size()) << g[i][0];
    // Column 1 holds the gate type and column 2 the described port. Even c, whose formula is a
    // plain AND, is expected to have an OR row.
    if (g[i][1] == "OR") ++or_rows[g[i][2]];
  }
  for (size_t i = 1; i < e.size(); ++i) {
    EXPECT_TRUE(enames.insert(e[i][0]).second) << "event number repeated: " << e[i][0];
    EXPECT_EQ(e[i][1], "Basic");
  }
  // Each gate written once, however often it is referred to.
  EXPECT_EQ(or_rows, (std::map<std::string, int>{{"a-FAILURE_O", 1}, {"b-FAILURE_I", 1}, {"c-FAILURE_O", 1}}));
  // References are resolved only now that both name sets are complete, since a gate may refer to a
  // row further down. Cells from column 3 on count if they start with G: or E:, and the rest of
  // the cell is the number looked up.
  int refs = 0;
  for (size_t i = 1; i < g.size(); ++i)
    for (size_t k = 3; k < g[i].size(); ++k) {
      const std::string &cell = g[i][k];
      if (cell.rfind("G:", 0) == 0) {
        ++refs;
        EXPECT_EQ(gnames.count(cell.substr(2)), 1u) << cell;
      } else if (cell.rfind("E:", 0) == 0) {
        ++refs;
        EXPECT_EQ(enames.count(cell.substr(2)), 1u) << cell;
      }
    }
  // Without this the loop would also pass on tables that hold no reference at all.
  EXPECT_GT(refs, 0);
}

TEST_F(KestoFaultTreeWalk, ATopWithoutEntryWritesNothingAndSaysSo)
{
  node_ptr a = port("a-FAILURE_O"), x = port("x-FAILURE_O");
  const std::string prefix = dir + "/t-";
  // The table has an entry for x only, so the walk starting at a finds no formula. It reports a as
  // a basic fault, adds the warning, and must create neither file.
  KestoFaultTree_print(env, {{x, port("y-FAILURE_O")}}, a, prefix.c_str());
  const std::string text = out();
  EXPECT_NE(text.find("Basic Fault:        a-FAILURE_O;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("WARNING: a-FAILURE_O not found\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("FT+ generated"), std::string::npos) << text;
  EXPECT_NE(access((prefix + "gates.txt").c_str(), F_OK), 0);
  EXPECT_NE(access((prefix + "events.txt").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace qorvy_test
