// The PSL printer inside the expression printer: PSL forms, and core and PSL
// nodes nested in each other.
#include "../node_env.h"

#include <functional>

namespace qorvy_test {
namespace {

using PslPrinterTest = NodeEnv;

// Builds small node trees by hand, prints them, and compares the text, or the error, with a fixed
// expectation. The forms test keeps a builder per row and runs it once for the default printer and
// once for the indenting one, so both must agree on PSL text. The second test hands the printer
// trees whose operators stand in the wrong place and checks the message each one raises.
TEST_F(PslPrinterTest, Forms)
{
  struct Row {
    const char *name;
    std::function<node_ptr(NodeEnv &)> build;
    const char *expected;
  };
  const Row rows[] = {
      {"always over a SERE", [](NodeEnv &e) {
         return e.node(PSL_OP_ALWAYS, e.node(PSL_SERE_BLOCK, e.atom("p")));
       }, "always {p}"},
      {"always over a formula", [](NodeEnv &e) { return e.node(PSL_OP_ALWAYS, e.atom("p")); },
       "always (p)"},
      {"weak suffix implication", [](NodeEnv &e) {
         return e.node(PSL_IMPL_OVERLAP,
                       e.node(COLON, e.node(PSL_SERE_BLOCK, e.atom("a")), e.atom("b")));
       }, "({a} |-> b)"},
      {"strong suffix implication", [](NodeEnv &e) {
         // The right child tells strong from weak: a NOT node there puts "!" after the consequent,
         // while the weak form above leaves it null.
         return e.node(PSL_IMPL_NEXT,
                       e.node(COLON, e.node(PSL_SERE_BLOCK, e.atom("a")), e.atom("b")),
                       e.node(NOT, nullptr));
       }, "({a} |=> b!)"},
      {"replicator over boolean", [](NodeEnv &e) {
         // SETIN has a null left child here, and nothing is printed between the variable and "in".
         node_ptr repl = e.node(PSL_REPL_ALL, e.atom("i"),
                                e.node(SETIN, nullptr, e.node(BOOLEAN, nullptr)));
         return e.node(PSL_REPLICATED, repl, e.atom("p"));
       }, "( forall i in boolean : p )"},
      {"replicator over values", [](NodeEnv &e) {
         // Value lists are stored last value first, as the reader builds them.
         node_ptr values = e.node(CONS, e.num(1), e.node(CONS, e.num(2)));
         return e.node(PSL_REPL_ANY, e.atom("i"), e.node(SETIN, nullptr, values));
       }, "forany i in {2, 1}"},
      {"conditional and bounds", [](NodeEnv &e) {
         return e.node(PSL_COND, e.node(COLON, e.atom("c"), e.node(PSL_BOUNDS, e.num(1), e.num(3))),
                       e.atom("b"));
       }, "(c ? 1:3 : b)"},
      {"until", [](NodeEnv &e) { return e.node(PSL_OP_UNTIL, e.atom("a"), e.atom("b")); },
       "(a until b)"},
      {"repetition", [](NodeEnv &e) {
         // Operator and operand sit in the left child, the count in the right; the outer braces
         // come from the printer, as no block node is in the tree.
         return e.node(PSL_SERE_REPEAT, e.node(PSL_REP_STAR, e.atom("a")), e.num(2));
       }, "{a[*2]}"},
      {"sequence", [](NodeEnv &e) {
         return e.node(PSL_SERE_SEQUENCE, e.atom("a"), e.atom("b"));
       }, "{a; b}"},
      {"compound", [](NodeEnv &e) {
         return e.node(PSL_SERE_COMBINE, e.node(PSL_OP_MATCH_AND, e.atom("a"), e.atom("b")));
       }, "{a && b}"},
      {"next with count", [](NodeEnv &e) {
         // A single count is a COLON with a null right child, printed as [3] and not as a range.
         return e.node(PSL_OP_X_S, e.atom("a"), e.node(COLON, e.num(3), nullptr));
       }, "X! [3] (a)"},
      {"core around PSL", [](NodeEnv &e) {
         return e.node(AND, e.node(PSL_OP_ALWAYS, e.atom("p")), e.atom("q"));
       }, "((always (p)) & q)"},
      {"bitwise not", [](NodeEnv &e) { return e.node(PSL_OP_BITWISE_NOT, e.atom("w")); },
       "(~ w)"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(text(row.build(*this)), row.expected) << row.name;
    EXPECT_EQ(text(row.build(*this), ENV_IWFF_PRINTER), row.expected) << row.name;
  }
}

TEST_F(PslPrinterTest, MalformedNodesAreInternalErrors)
{
  struct Row {
    node_ptr n;
    const char *message;
  };
  const Row rows[] = {
      {node(PSL_SERE_COMBINE, node(XOR, atom("a"), atom("b"))),
       "printer_psl_print_node: Unsupported sere compound operator"},
      {node(PSL_SERE_REPEAT, node(AND, atom("a"), nullptr)),
       "printer_psl_print_node: Unsupported sere repeated operator"},
      {node(PSL_REP_STAR, atom("a")), "printer_psl_print_node: not supported type"},
  };
  for (const Row &r : rows) {
    // Errors pile up in one text, so its length is noted first and the search covers just what
    // this row wrote.
    const std::string before = err();
    // Protect returns false when the call inside raised an error; free is then not reached.
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { free(sprint_node(printer(), r.n)); }));
    EXPECT_NE(err().substr(before.size()).find(r.message), std::string::npos) << err();
  }
}

}  // namespace
}  // namespace qorvy_test
