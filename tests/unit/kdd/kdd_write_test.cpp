// Graph writers and consistency checks: exact texts where the format fixes
// them, structure (edges, sharing, escaping) where identifiers depend on
// addresses, and the checks on sound and hand-broken managers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
// GCC 12 reports a false maybe-uninitialized inside std::regex's automaton.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#include <string>

#include "kdd/kddOps.h"
#include "kdd_test_util.h"
#include "mtr/mtr.h"

namespace {

// Returns fprintf's own result, so a failed write reaches the calling writer as a negative number.
// Leaves are told apart by comparing value pointers with the manager's two constants, and a value
// that is neither prints as LEAF.
int print_leaf(KddManager* m, FILE* fp, node_ptr v, TamrixEnv_ptr) {
  if (v == m->trueLeaf->value) return std::fprintf(fp, "TRUE");
  if (v == m->falseLeaf->value) return std::fprintf(fp, "FALSE");
  return std::fprintf(fp, "LEAF");
}

std::string capture(const std::function<void(FILE*)>& body) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  body(f);
  // The memory stream settles buf and len only when it is flushed or closed, so the string is
  // built after fclose. The buffer comes from malloc and belongs to the caller, hence the free
  // below.
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

size_t count(const std::string& s, const std::string& sub) {
  size_t n = 0;
  // The search resumes one character after the last hit, so overlapping hits count too: "aa" is
  // found twice in "aaa".
  for (size_t p = s.find(sub); p != std::string::npos; p = s.find(sub, p + 1)) n++;
  return n;
}

class KddWriteTest : public kddtest::KddTest {
 protected:
  void SetUp() override {
    KddTest::SetUp();
    // The base set-up runs first because this line needs its manager. The TRUE labels expected in
    // the tests below are the text this function prints.
    m->printNodeFn = print_leaf;
  }
  int nvars() const override { return 3; }
  KddNode* x(int i) { return var(i); }
  KddNode* AND(KddNode* a, KddNode* b) { return keep(Kdd_bddAnd(m, a, b)); }
  KddNode* OR(KddNode* a, KddNode* b) { return keep(Kdd_bddOr(m, a, b)); }
};

TEST_F(KddWriteTest, DotOfOneAndOfANegatedVariable) {
  KddNode* f[] = {one()};
  std::string s = capture([&](FILE* fp) { EXPECT_EQ(Kdd_DumpDot(m, 1, f, nullptr, nullptr, fp), 1); });
  // rfind with position 0 can only match at the very start, so a result of 0 means "starts with"
  // and anything else is npos.
  EXPECT_EQ(s.rfind("digraph \"DD\" {\nsize = \"7.5,10\"\ncenter = true;\nedge [dir = none];\n", 0), 0u);
  EXPECT_NE(s.find("\"CONST NODES\"; \n}\n"), std::string::npos);
  EXPECT_NE(s.find("\"F0\"; }\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(s, std::regex("\"F0\" -> \"[0-9a-f]+\" \\[style = solid\\];\n")));
  EXPECT_EQ(count(s, "[label = \"TRUE\"];\n"), 2u);
  KddNode* g[] = {Kdd_Not(x(1))};
  const char* in[] = {"a", "b", "c"};
  const char* on[] = {"out"};
  s = capture([&](FILE* fp) { EXPECT_EQ(Kdd_DumpDot(m, 1, g, in, on, fp), 1); });
  // A complement mark on the root shows in the style of the edge from the output name: dotted
  // here, solid for the plain root above.
  EXPECT_TRUE(std::regex_search(s, std::regex("\"  out  \" -> \"[0-9a-f]+\" \\[style = dotted\\];\n")));
  EXPECT_NE(s.find("\" b \" -> \"CONST NODES\"; \n}\n"), std::string::npos);
  // The back reference ties both edge lines to the same source node. The plain line is the
  // then-edge to the constant, the dotted one the complemented else-edge to it.
  EXPECT_TRUE(std::regex_search(s, std::regex("\"([0-9a-f]+)\" -> \"[0-9a-f]+\";\n\"\\1\" -> \"[0-9a-f]+\" \\[style = dotted\\];\n")));
}

TEST_F(KddWriteTest, DotWritesSharedNodesOnceAndEscapesNames) {
  KddNode* shared = AND(x(1), x(2));
  // The second root is also the x0 = 0 branch of the first, so both roots together have three
  // decision nodes: one each for x0, x1 and x2. Neither root is complemented, so dashed and dotted
  // lines come from else-edges alone.
  KddNode* f[] = {OR(x(0), shared), shared};
  const char* in[] = {"x\"0", "back\\slash", "plain"};
  const char* on[] = {"f \"a\"", "g"};
  std::string s = capture([&](FILE* fp) { EXPECT_EQ(Kdd_DumpDot(m, 2, f, in, on, fp), 1); });
  EXPECT_NE(s.find("\" x\\\"0 \""), std::string::npos);
  EXPECT_NE(s.find("\" back\\\\slash \""), std::string::npos);
  EXPECT_NE(s.find("\"  f \\\"a\\\"  \""), std::string::npos);
  // An escaped name has a backslash between the x and the quote, so this raw text would turn up
  // only if some place wrote the name unescaped.
  EXPECT_EQ(s.find("x\"0"), std::string::npos);
  // One then-edge line per node: three nodes.
  EXPECT_EQ(count(s, "[style = dashed];\n") + count(s, "[style = dotted];\n"), 3u);
}

TEST_F(KddWriteTest, DaVinciReferencesSharedNodes) {
  KddNode* shared = AND(x(1), x(2));
  KddNode* f[] = {OR(x(0), shared), Kdd_Not(shared)};
  // A null entry in the name array falls back to the default name for that position, here f1.
  const char* on[] = {"o\"1", nullptr};
  std::string s = capture([&](FILE* fp) { EXPECT_EQ(Kdd_DumpDaVinci(m, 2, f, nullptr, on, fp), 1); });
  EXPECT_EQ(s.rfind("[l(\"o\\\"1\",n(\"root\",[a(\"OBJECT\",\"o\\\"1\")],", 0), 0u);
  // The second root's node was already written inside the first, so it appears as a reference, r(,
  // and not as a second definition. The red edge colour stands for the complement.
  EXPECT_NE(s.find("l(\"f1\",n(\"root\",[a(\"OBJECT\",\"f1\")],[e(\"edge\",[a(\"EDGECOLOR\",\"red\"),a(\"_DIR\",\"none\")],r(\""),
            std::string::npos);
  EXPECT_EQ(count(s, "n(\"internal\""), 3u);
  EXPECT_EQ(count(s, "n(\"constant\",[a(\"OBJECT\",\"TRUE\")],[])"), 1u);
  EXPECT_EQ(s.substr(s.size() - 2), "]\n");
}

TEST_F(KddWriteTest, BlifOfAComplementedRoot) {
  KddNode* f[] = {Kdd_Not(AND(x(0), x(2)))};
  std::string s = capture([&](FILE* fp) { EXPECT_EQ(Kdd_DumpBlif(m, 1, f, nullptr, nullptr, nullptr, fp), 1); });
  // Variable 1 is not in the support and is left out of the inputs; without a name array the
  // indices serve as names.
  EXPECT_EQ(s.rfind(".model DD\n.inputs 0 2\n.outputs f0\n", 0), 0u);
  // The complement on the root becomes a final one-input table that inverts: output 1 when the
  // input is 0.
  EXPECT_TRUE(std::regex_search(s, std::regex("\\.names [0-9a-f]+ f0\n0 1\n\\.end\n$")));
  EXPECT_TRUE(std::regex_search(s, std::regex("\\.names [0-9a-f]+\n1\n")));
  // The columns are variable, then-child and else-child. Both nodes, x0 and x2, have a
  // complemented else-edge, so their second row asks for a 0 in the last column: "0-0 1".
  EXPECT_EQ(count(s, "\n11- 1\n0-0 1\n"), 2u);
  // Names with separators, comments and continuations become single tokens.
  const char* in[] = {"a b", "unused", "c#d\\"};
  std::string t =
      capture([&](FILE* fp) { EXPECT_EQ(Kdd_DumpBlif(m, 1, f, in, nullptr, "my model", fp), 1); });
  // Each offending character is replaced by its hexadecimal code between underscores: a space
  // gives _20_, # gives _23_ and a backslash gives _5C_.
  EXPECT_EQ(t.rfind(".model my_20_model\n.inputs a_20_b c_23_d_5C_\n", 0), 0u);
  // Body only: no model lines.
  std::string b = capture([&](FILE* fp) { EXPECT_EQ(Kdd_DumpBlifBody(m, 1, f, nullptr, nullptr, fp), 1); });
  EXPECT_EQ(b.find(".model"), std::string::npos);
  // The body can be found word for word in the full text because both calls name the same live
  // nodes, whose addresses have not changed in between.
  EXPECT_NE(s.find(b), std::string::npos);
}

TEST_F(KddWriteTest, BlifAndDDcalRefuseOtherLeaves) {
  // This leaf differs from the true and false constants, so the two formats that know only Boolean
  // values return 0, while the dot writer can still label it through the print function.
  KddNode* leaf = keep(Kdd_addConst(m, kddtest::oneValue()));
  KddNode* f[] = {leaf};
  capture([&](FILE* fp) {
    EXPECT_EQ(Kdd_DumpBlifBody(m, 1, f, nullptr, nullptr, fp), 0);
    EXPECT_EQ(Kdd_DumpDDcal(m, 1, f, nullptr, nullptr, fp), 0);
    EXPECT_EQ(Kdd_DumpDot(m, 1, f, nullptr, nullptr, fp), 1);
  });
}

TEST_F(KddWriteTest, DDcal) {
  KddNode* f[] = {AND(x(0), x(2))};
  std::string s = capture([&](FILE* fp) { EXPECT_EQ(Kdd_DumpDDcal(m, 1, f, nullptr, nullptr, fp), 1); });
  // The first line lists the variables by index and leaves an empty place for variable 1, which
  // the function does not use.
  EXPECT_EQ(s.rfind("v0 *  * v2\n", 0), 0u);
  EXPECT_TRUE(std::regex_search(s, std::regex("n([0-9a-f]+) = v2 \\* n[0-9a-f]+ \\+ v2' \\* n[0-9a-f]+'\n")));
  EXPECT_TRUE(std::regex_search(s, std::regex("\nf0 = n[0-9a-f]+\n\\[f0\\]\n$")));
}

TEST_F(KddWriteTest, FactoredForms) {
  struct Case {
    KddNode* f;
    const char* want;
  };
  // Expected texts follow the stored graph, not the formula as entered. Xor is 0 when all inputs
  // are 1, so it is stored as the complement of its opposite and printed as !(x0 * (x1) + !x0 *
  // !(x1)).
  const Case cases[] = {
      {AND(x(0), x(1)), "f0 = x0 * (x1)"},
      {OR(x(0), x(1)), "f0 = x0 + (x1)"},
      {Kdd_Not(AND(x(0), x(1))), "f0 = !(x0 * (x1))"},
      {one(), "f0 = CONST1"},
      {zero(), "f0 = CONST0"},
      {keep(Kdd_bddXor(m, x(0), x(1))), "f0 = !(x0 * (x1) + !x0 * !(x1))"},
  };
  for (const Case& c : cases) {
    KddNode* f[] = {c.f};
    EXPECT_EQ(capture([&](FILE* fp) { EXPECT_EQ(Kdd_DumpFactoredForm(m, 1, f, nullptr, nullptr, fp), 1); }), c.want);
  }
  KddNode* two[] = {x(0), Kdd_Not(x(2))};
  const char* in[] = {"a", "b", "c"};
  const char* on[] = {"p", "q"};
  // The newline separates the functions and does not follow the last one, which is why the
  // expected texts in this test end without it.
  EXPECT_EQ(capture([&](FILE* fp) { EXPECT_EQ(Kdd_DumpFactoredForm(m, 2, two, in, on, fp), 1); }),
            "p = a\nq = !(c)");
}

TEST_F(KddWriteTest, FailedWriteFails) {
  KddNode* f[] = {AND(x(0), x(1))};
  // Writing to a stream opened for reading fails at once, so the writers meet an error on their
  // first print and must return 0.
  FILE* ro = std::fopen("/dev/null", "r");
  ASSERT_NE(ro, nullptr);
  EXPECT_EQ(Kdd_DumpDot(m, 1, f, nullptr, nullptr, ro), 0);
  EXPECT_EQ(Kdd_DumpBlif(m, 1, f, nullptr, nullptr, nullptr, ro), 0);
  std::fclose(ro);
  // With zero roots the writer returns 0 as well, although stdout can be written.
  EXPECT_EQ(Kdd_DumpDot(m, 0, f, nullptr, nullptr, stdout), 0);
}

TEST(KddCheck, FreshManagerIsConsistent) {
  KddManager* m = kddtest::make_manager(4);
  std::string err = capture([&](FILE* fp) {
    Kdd_SetStderr(m, fp);
    EXPECT_EQ(Kdd_DebugCheck(m), 0);
    // The key check prints its averages to the process's stdout and not to fp, so they need a
    // capture of their own.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Kdd_CheckKeys(m), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Average length of non-empty lists = "),
              std::string::npos);
  });
  EXPECT_EQ(err, "");
  // The memory stream is already closed here, so the manager must be pointed back at stderr before
  // it is used again.
  Kdd_SetStderr(m, stderr);
  Kdd_Quit(m);
}

TEST(KddCheck, ConsistentAfterWorkAndCollection) {
  KddManager* m = kddtest::make_manager(5);
  // f stays referenced through the checks while g is released, so the tables hold live and dead
  // nodes side by side, and the checks must accept both.
  KddNode* f = Kdd_bddAnd(m, Kdd_bddIthVar(m, 0), Kdd_bddOr(m, Kdd_bddIthVar(m, 1), Kdd_bddIthVar(m, 3)));
  Kdd_Ref(f);
  KddNode* g = Kdd_bddXor(m, f, Kdd_bddIthVar(m, 4));
  Kdd_Ref(g);
  Kdd_IterDerefBdd(m, g);  // dead nodes now
  std::string err = capture([&](FILE* fp) {
    Kdd_SetStderr(m, fp);
    EXPECT_EQ(Kdd_DebugCheck(m), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Kdd_CheckKeys(m), 0);
    testing::internal::GetCapturedStdout();
  });
  EXPECT_EQ(err, "");
  Kdd_SetStderr(m, stderr);
  Kdd_IterDerefBdd(m, f);
  Kdd_Quit(m);
}

TEST(KddCheck, HandBrokenCountIsReportedWithItsParents) {
  KddManager* m = kddtest::make_manager(4);
  KddNode* sub = Kdd_bddAnd(m, Kdd_bddIthVar(m, 2), Kdd_bddIthVar(m, 3));
  Kdd_Ref(sub);
  KddNode* a = Kdd_bddAnd(m, Kdd_bddIthVar(m, 0), sub);
  Kdd_Ref(a);
  KddNode* b = Kdd_bddAnd(m, Kdd_bddIthVar(m, 1), sub);
  Kdd_Ref(b);
  KddNode* s = Kdd_Regular(sub);
  uint32_t saved = s->ref;
  // The node holds three references: the test's own and one each from a and b. A count of 1 is
  // below the two that the parents alone account for, which the check can prove wrong.
  s->ref = 1;  // two live parents point to it
  std::string out, err;
  // The captures are nested so that both streams are open during the check. The error stream gets
  // the count message and the output stream the list of parents.
  err = capture([&](FILE* e) {
    out = capture([&](FILE* o) {
      Kdd_SetStderr(m, e);
      Kdd_SetStdout(m, o);
      EXPECT_EQ(Kdd_DebugCheck(m), 1);
    });
  });
  Kdd_SetStderr(m, stderr);
  Kdd_SetStdout(m, stdout);
  // The true count must be back before the releases below, which take away three references from
  // this node.
  s->ref = saved;
  char head[128];
  std::snprintf(head, sizeof head, "ref count error at node 0x%lx, count = 2, id = 2, ref = 1",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(s)));
  EXPECT_NE(err.find(head), std::string::npos) << err;
  EXPECT_EQ(count(out, "parent is at 0x"), 2u);
  Kdd_IterDerefBdd(m, a);
  Kdd_IterDerefBdd(m, b);
  Kdd_IterDerefBdd(m, sub);
  Kdd_Quit(m);
}

TEST(KddCheck, BrokenKeyCounter) {
  KddManager* m = kddtest::make_manager(3);
  // Only the counter changes and no node is added, so the table's chains hold two nodes fewer than
  // it claims. The counter is put back before the manager is closed.
  m->subtables[1].keys += 2;
  std::string err = capture([&](FILE* fp) {
    Kdd_SetStderr(m, fp);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Kdd_CheckKeys(m), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Kdd_DebugCheck(m), 1);
  });
  m->subtables[1].keys -= 2;
  Kdd_SetStderr(m, stderr);
  EXPECT_NE(err.find("Wrong number of keys found in unique table 1 (difference=2)\n"), std::string::npos);
  EXPECT_NE(err.find("Error: wrong number of total nodes\n"), std::string::npos);
  Kdd_Quit(m);
}

TEST(KddCheck, HeapProfileAndGroups) {
  KddManager* m = kddtest::make_manager(0);
  std::string s = capture([&](FILE* fp) {
    Kdd_SetStdout(m, fp);
    EXPECT_EQ(kddHeapProfile(m), 1);
  });
  Kdd_SetStdout(m, stdout);
  EXPECT_NE(s.find("Summary: 1 tables, 1 non-empty, largest: 2147483647 "), std::string::npos) << s;
  Kdd_Quit(m);
  m = kddtest::make_manager(6);
  // The group starts at 2 and spans two variables, hence "2,3" with F for fixed, inside the outer
  // group 0 to 5 of all six variables.
  ASSERT_NE(Kdd_MakeTreeNode(m, 2, 2, MTR_FIXED), nullptr);
  testing::internal::CaptureStdout();
  kddPrintVarGroups(m, Kdd_ReadTree(m), 0, 0);
  kddPrintVarGroups(m, Kdd_ReadTree(m), 0, 1);
  // The two calls differ in their last argument alone, and together they may print just one line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "(0(2,3|F)5)\n");
  Kdd_FreeTree(m);
  Kdd_Quit(m);
}

}  // namespace
