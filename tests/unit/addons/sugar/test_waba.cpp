// The aba text of weak alternating automata: golden texts of hand-built
// automata for the separators, TRUE and FALSE labels, accepting nodes without
// edges and missing initial terms.
#include "sugar_support.h"

#include <cstdio>

#include "addons/sugar/sugarAutPrint.h"

namespace sugar_test {
namespace {

class Waba : public SugarEnv {
 protected:
  std::string print(Sugar_Automaton_ptr a)
  {
    FILE *f = tmpfile();
    Sugar_AutomatonTamrixPrintWABA(env, f, a);
    fflush(f);
    const std::string text = qorvy_test::FrameworkEnv::read_file(f);
    fclose(f);
    return text;
  }
  SugarLiteral lit(Sugar_Automaton_ptr a, const char *atom, int negated)
  {
    return SugarLiteral{atom != nullptr ? SugarAutomatonInternSymbol(a, atom) : nullptr, negated};
  }
};

struct AutFree {
  Sugar_Automaton_ptr a;
  ~AutFree() { Sugar_AutomatonFree(a); }
};

TEST_F(Waba, MissingAutomatonWritesNothing) { EXPECT_EQ(print(nullptr), ""); }

TEST_F(Waba, TheWorkedExample)
{
  AutFree h{Sugar_AutomatonCreate()};
  Sugar_Automaton_ptr a = h.a;
  SugarNode *n0 = SugarAutomatonNewNode(a);
  SugarNode *n1 = SugarAutomatonNewNode(a);
  SugarAutomatonNewEdge(a, n0, {n1}, {lit(a, "p", 0)}, 0);
  SugarAutomatonNewEdge(a, n0, {n0}, {lit(a, "q", 1)}, 0);
  SugarAutomatonNewEdge(a, n1, {n1}, {}, 0);
  a->initial.push_back({n0});
  a->accepting.push_back(n1);
  EXPECT_EQ(print(a),
            "\naba {\n  state $s0 {\n   $s1 & p,\n   $s0 & ~q\n  };\n  state $s1 accepting {\n   $s1\n  };\n"
            "  initial {\n     $s0\n  };\n}\n");
}

TEST_F(Waba, EdgeCases)
{
  // Node 0: a FALSE edge first (left out, the next one still opens the
  // list), two targets with a negated atom, a TRUE edge without targets
  // next to a constant, a label with no target. Node 1: accepting without
  // edges. No initial term.
  AutFree h{Sugar_AutomatonCreate()};
  Sugar_Automaton_ptr a = h.a;
  SugarNode *n0 = SugarAutomatonNewNode(a);
  SugarNode *n1 = SugarAutomatonNewNode(a);
  SugarNode *n2 = SugarAutomatonNewNode(a);
  SugarAutomatonNewEdge(a, n0, {n2}, {lit(a, nullptr, 1)}, 0);
  SugarAutomatonNewEdge(a, n0, {n1, n2}, {lit(a, "a", 1)}, 0);
  SugarAutomatonNewEdge(a, n0, {}, {lit(a, nullptr, 0), lit(a, "b", 0)}, 0);
  SugarAutomatonNewEdge(a, n0, {}, {lit(a, "c", 0), lit(a, "d", 1)}, 0);
  SugarAutomatonNewEdge(a, n0, {n2}, {lit(a, "x", 0), lit(a, nullptr, 1)}, 0);
  SugarAutomatonNewEdge(a, n2, {n2}, {}, 0);
  a->accepting.push_back(n1);
  EXPECT_EQ(print(a),
            "\naba {\n  state $s0 {\n   $s1 & $s2 & ~a,\n    & b,\n   c & ~d\n  };\n"
            "  state $s1 {\n   $s1\n  };\n  state $s2 {\n   $s2\n  };\n  initial {\n  };\n}\n");
}

TEST_F(Waba, InitialTermsAreAlternativesOfConjunctions)
{
  AutFree h{Sugar_AutomatonCreate()};
  Sugar_Automaton_ptr a = h.a;
  SugarNode *n0 = SugarAutomatonNewNode(a);
  SugarNode *n1 = SugarAutomatonNewNode(a);
  a->initial.push_back({n0, n1});
  a->initial.push_back({n1});
  a->accepting.push_back(n0);
  EXPECT_EQ(print(a), "\naba {\n  state $s0 {\n   $s0\n  };\n  state $s1 {\n   $s1\n  };\n"
                      "  initial {\n     $s0 & $s1,\n     $s1\n  };\n}\n");
}

}  // namespace
}  // namespace sugar_test
