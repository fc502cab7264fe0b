// Rewriting circuits: shifting and substitution (checked by evaluation on
// random formulas), inlining of definitions (inlined AND c equivalent to the
// input), and the three writers.
#include "circuit_env.h"

#include <climits>

#include "core/rbc/InlineResult.h"

namespace qorvy_test {
namespace {

// Rebuilds circuits under changed variables, pulls definitions out of conjunctions, and writes
// circuits as text. Results with a known shape are compared as handles, which works because equal
// constructions share a vertex. Random results are compared by meaning, with rbc_eval or
// rbc_equivalent. An inlining result holds the set of definitions next to the remaining formula,
// and the two joined again must be equivalent to the input. The writers are checked by exact text
// on tiny circuits and by counting fragments where operand order may vary.
class Rewrite : public CircuitTest {};

TEST_F(Rewrite, ShiftRenamesVariables)
{
  Rbc a = var(1), b = var(2), x = var(3);
  Rbc ab = conj(a, b);
  EXPECT_EQ(Rbc_Shift(mgr, ab, 0), ab);
  // The complement of the root must survive the rebuild, and the index moves by plain addition, 3
  // + 4 = 7.
  EXPECT_EQ(Rbc_Shift(mgr, neg(x), 4), neg(var(7)));
  EXPECT_EQ(Rbc_Shift(mgr, neg(iff(a, x)), 10), neg(iff(var(11), var(13))));
}

TEST_F(Rewrite, SubstitutionsAgreeWithEvaluation)
{
  std::mt19937 rng(31);
  const int n = 6;
  for (int round = 0; round < 40; ++round) {
    Rbc f = Formula::random(rng, n, 4).build(mgr);
    if (Rbc_IsConstant(mgr, f)) continue;
    // A random map of variables (not necessarily one to one).
    int subst[n];
    for (int &s : subst) s = (int)(rng() % n);
    Rbc g = Rbc_Subst(mgr, f, subst);
    // A logical permutation: position p of variable i, log2phy back.
    int phy2log[n], log2phy[2 * n];
    // With n = 6 this gives 1, 0, 5, 4, 3, 2, a true permutation.
    for (int i = 0; i < n; ++i) phy2log[i] = (i * 5 + 1) % n;
    // Twice as long as the variable range because the shift is added before the lookup: 5 + 5 = 10
    // is the highest position read. The table is not the inverse of phy2log, so using one in place
    // of the other gives different values.
    for (int p = 0; p < 2 * n; ++p) log2phy[p] = (p * 7 + 3) % n;
    int shift = (int)(rng() % n);
    Rbc h = Rbc_LogicalShift(mgr, f, shift, log2phy, phy2log);
    int lsubst[n];
    for (int &s : lsubst) s = (int)(rng() % n);
    Rbc k = Rbc_LogicalSubst(mgr, f, lsubst, log2phy, phy2log);
    Rbc circuits[n];
    for (int i = 0; i < n; ++i) circuits[i] = Formula::random(rng, n, 2).build(mgr);
    Rbc s = Rbc_SubstRbc(mgr, f, circuits);
    Rbc ls = Rbc_LogicalSubstRbc(mgr, f, circuits, phy2log);
    for (uint32_t a = 0; a < (1u << n); ++a) {
      auto val = [a](int i) { return ((a >> i) & 1) != 0; };
      // Evaluates the unchanged f while map supplies the value of each variable. Substituting in
      // the circuit must equal reading the replaced value in the original.
      auto of = [&](auto map) { return rbc_eval(f, [&](int i) { return map(i); }); };
      ASSERT_EQ(rbc_eval(g, val), of([&](int i) { return val(subst[i]); }));
      // Traced for variable 1 and shift 2: phy2log[1] = 0, plus 2 is position 2, and log2phy[2] =
      // (14 + 3) % 6 = 5, so h reads variable 5 there.
      ASSERT_EQ(rbc_eval(h, val), of([&](int i) { return val(log2phy[phy2log[i] + shift]); }));
      ASSERT_EQ(rbc_eval(k, val), of([&](int i) { return val(log2phy[lsubst[phy2log[i]]]); }));
      // The replacement circuits use the same variables that are being replaced. Evaluating them
      // directly under val demands a simultaneous substitution, in which inserted circuits are not
      // substituted again.
      ASSERT_EQ(rbc_eval(s, val), of([&](int i) { return rbc_eval(circuits[i], val); }));
      ASSERT_EQ(rbc_eval(ls, val), of([&](int i) { return rbc_eval(circuits[phy2log[i]], val); }));
    }
  }
}

TEST_F(Rewrite, SubstitutionEdgeCases)
{
  Rbc x = var(0), y = var(1), a = var(2), b = var(3);
  Rbc table[4] = {one(), y, a, b};
  // Simplification also runs during the rebuild: x becomes one, and one AND y is y itself.
  EXPECT_EQ(Rbc_SubstRbc(mgr, conj(x, y), table), y);
  EXPECT_EQ(Rbc_SubstRbc(mgr, conj(x, neg(x)), table), zero());
  int same[4] = {0, 1, 2, 2};
  // Variables 2 and 3 both map to 2, so the IFF gets two equal sides and collapses to a constant.
  EXPECT_EQ(Rbc_Subst(mgr, iff(a, b), same), one());
  int invalid[4] = {0, 1, INT_MAX, 3};
  // INT_MAX marks an index without a replacement. It is an error only when the circuit contains
  // that variable, here a.
  std::string err = error_of([&] { Rbc_Subst(mgr, conj(a, b), invalid); });
  EXPECT_NE(err.find("*** internal error ***"), std::string::npos) << err;
  EXPECT_NE(err.find("SubstLast: Tried to substitute an invalid index"), std::string::npos) << err;
  int identity[4] = {0, 1, 2, 3};
  // The identity tables leave only lsubst to matter, so the invalid entry is reached through y,
  // variable 1.
  int lsubst[4] = {0, INT_MAX, 2, 3};
  err = error_of([&] { Rbc_LogicalSubst(mgr, disj(y, a), lsubst, identity, identity); });
  EXPECT_NE(err.find("LogicalSubstLast: Tried to substitute an invalid index"), std::string::npos)
      << err;
  // A circuit rebuilt after an abandoned rebuild is still right.
  EXPECT_EQ(Rbc_Subst(mgr, conj(a, b), same), a);
}

TEST_F(Rewrite, InliningFindsDefinitionsAmongConjuncts)
{
  Rbc x = var(0), y = var(1), a = var(2), b = var(3), c = var(4);
  Rbc f = conj(x, iff(y, disj(a, b)));
  InlineResult_ptr res = RbcInline_apply_inlining(mgr, f);
  ConjSet_ptr set = InlineResult_get_conj_set(res);
  // A bare variable among the conjuncts counts as the definition x := one.
  EXPECT_EQ(ConjSet_get_definition(set, x, false), one());
  EXPECT_EQ(ConjSet_get_definition(set, y, false), disj(a, b));
  // Both conjuncts became definitions, so nothing but true remains.
  EXPECT_EQ(InlineResult_get_inlined_f(res), one());
  EXPECT_EQ(InlineResult_get_original_f(res), f);
  EXPECT_TRUE(rbc_equivalent(InlineResult_get_inlined_f_and_c(res), f, 5));
  EXPECT_TRUE(rbc_equivalent(conj(InlineResult_get_inlined_f_and_c(res), c), conj(f, c), 5));
  InlineResult_ptr copy = InlineResult_copy(res);
  InlineResult_destroy(res);
  // Read after the source was destroyed, so the copy must own its set and not borrow it.
  EXPECT_EQ(ConjSet_get_size(InlineResult_get_conj_set(copy)), 2);
  InlineResult_destroy(copy);

  // The top is a complemented AND, which is no conjunction, so its sons must not be taken for
  // facts.
  InlineResult_ptr none = RbcInline_apply_inlining(mgr, neg(conj(x, y)));
  EXPECT_EQ(ConjSet_get_size(InlineResult_get_conj_set(none)), 0);
  EXPECT_EQ(InlineResult_get_inlined_f(none), neg(conj(x, y)));
  EXPECT_EQ(InlineResult_get_c(none), one());
  InlineResult_destroy(none);

  Rbc g = conj(a, b);
  InlineResult_ptr negated = RbcInline_apply_inlining(mgr, conj(neg(iff(x, g)), c));
  // NOT (x IFF g) fixes x just as firmly as an IFF does, with the complement moved to the
  // definition.
  EXPECT_EQ(ConjSet_get_definition(InlineResult_get_conj_set(negated), x, false), neg(g));
  InlineResult_destroy(negated);
}

TEST_F(Rewrite, TheDefinitionMentioningFewerVariablesWins)
{
  Rbc x = var(0), a = var(1), b = var(2), c = var(3), d = var(4);
  // x := a AND b AND c, then x := d: d wins; then x := a AND b: kept d.
  ConjSet_ptr set = ConjSet_create(mgr);
  // The number of variables decides: three here against one for d below. The later two-variable
  // candidate then loses to d.
  ConjSet_add_var_assign(set, x, conj(a, conj(b, c)));
  ConjSet_add_var_assign(set, x, d);
  EXPECT_EQ(ConjSet_get_definition(set, x, false), d);
  ConjSet_add_var_assign(set, x, conj(a, b));
  EXPECT_EQ(ConjSet_get_definition(set, x, false), d);
  // A tie: the later one.
  ConjSet_add_var_assign(set, x, neg(a));
  EXPECT_EQ(ConjSet_get_definition(set, x, false), neg(a));
  // Competing definitions replace each other, so x still takes one place.
  EXPECT_EQ(ConjSet_get_size(set), 1);
  ConjSet_destroy(set);
}

TEST_F(Rewrite, InlinedFormulaWithItsDefinitionsIsEquivalentToTheInput)
{
  std::mt19937 rng(8);
  const int n = 7;
  for (int round = 0; round < 60; ++round) {
    // Conjunctions of definitions (some chained or cyclic) and constraints.
    Rbc f = one();
    int parts = 2 + round % 5;
    for (int k = 0; k < parts; ++k) {
      Rbc part;
      switch (rng() % 4) {
        // The random side may mention the variable being defined, or one whose own definition
        // leads back to it. Inlining must then stop somewhere and still lose nothing of the
        // formula.
        case 0: part = iff(var((int)(rng() % n)), Formula::random(rng, n, 2).build(mgr)); break;
        case 1: part = rng() % 2 ? var((int)(rng() % n)) : neg(var((int)(rng() % n))); break;
        case 2: part = neg(iff(var((int)(rng() % n)), Formula::random(rng, n, 2).build(mgr))); break;
        default: part = Formula::random(rng, n, 3).build(mgr); break;
      }
      f = conj(f, part);
    }
    if (Rbc_IsConstant(mgr, f)) continue;
    InlineResult_ptr res = RbcInline_apply_inlining(mgr, f);
    // Checked over all 7 variables, since a definition dropped along the way would show only in
    // the value of a variable that was inlined.
    ASSERT_TRUE(rbc_equivalent(InlineResult_get_inlined_f_and_c(res), f, n)) << round;
    InlineResult_destroy(res);
  }
}

TEST_F(Rewrite, LongDefinitionChainsInlineWithoutDeepRecursion)
{
  // x_k IFF (x_{k-1} AND a_k) for k = 1..n: every definition depends on
  // the previous one.
  const int n = 20000;
  Rbc f = one();
  // Even indices are the x_k and odd ones the a_k, so k = 1 reads 2 IFF (0 AND 3). Variable 0
  // starts the chain and has no definition itself, which leaves exactly n definitions.
  for (int k = 1; k <= n; ++k) f = conj(f, iff(var(2 * k), conj(var(2 * (k - 1)), var(2 * k + 1))));
  InlineResult_ptr res = RbcInline_apply_inlining(mgr, f);
  EXPECT_EQ(InlineResult_get_inlined_f(res), one());
  EXPECT_EQ(ConjSet_get_size(InlineResult_get_conj_set(res)), n);
  InlineResult_destroy(res);
}

TEST_F(Rewrite, SexpressionsSpellEveryOccurrence)
{
  Rbc x1 = var(1), x2 = var(2), x3 = var(3);
  EXPECT_EQ(printed([&](FILE *f) { Rbc_OutputSexpr(mgr, neg(conj(x1, neg(x2))), f); }),
            "(NOT (AND X1 (NOT X2)))");
  EXPECT_EQ(printed([&](FILE *f) { Rbc_OutputSexpr(mgr, ite(x1, x2, x3), f); }), "(ITE X1 X2 X3)");
  EXPECT_EQ(printed([&](FILE *f) { Rbc_OutputSexpr(mgr, conj(x1, iff(x1, x2)), f); }),
            "(AND X1 (IFF X1 X2))");
}

TEST_F(Rewrite, GraphWritersDrawSharedVerticesOnce)
{
  Rbc x4 = var(4);
  EXPECT_EQ(printed([&](FILE *f) { Rbc_OutputDaVinci(mgr, x4, f); }),
            "[ l(\"root\",n(\"\",[a(\"OBJECT\",\"\"),a(\"_GO\",\"box\")],[ "
            "l(\"e_1\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],"
            "l(\"x4\",n(\"\",[a(\"OBJECT\",\"x4\"),a(\"COLOR\",\"#FFDDDD\"),a(\"BORDER\",\"double\"),"
            "a(\"_GO\",\"box\")],[]))))"
            "])) ]");
  EXPECT_EQ(printed([&](FILE *f) { Rbc_OutputGdl(mgr, x4, f); }),
            "graph: {\n    node: { title: \"x4\" }\n}");

  Rbc x1 = var(1), x2 = var(2);
  // x1 is a son of both the AND and the IFF, which gives the writers one shared vertex and one
  // complemented edge.
  Rbc f = conj(x1, neg(iff(x1, x2)));
  std::string dv = printed([&](FILE *out) { Rbc_OutputDaVinci(mgr, f, out); });
  auto count = [](const std::string &s, const std::string &what) {
    int n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(dv, "l(\"x1\""), 1) << dv;
  // The first visit writes x1 in full and the second refers to it by name.
  EXPECT_EQ(count(dv, "r(\"x1\")"), 1) << dv;
  EXPECT_EQ(count(dv, "EDGEPATTERN\",\"dashed\""), 1) << dv;  // the complemented IFF
  EXPECT_EQ(count(dv, "("), count(dv, ")")) << dv << "\n";
  EXPECT_EQ(count(dv, "["), count(dv, "]")) << dv;
  std::string gdl = printed([&](FILE *out) { Rbc_OutputGdl(mgr, f, out); });
  EXPECT_EQ(count(gdl, "node: { title: \"x1\" }"), 1) << gdl;
  EXPECT_EQ(count(gdl, "targetname: \"x1\""), 2) << gdl;
  // Two edges leave the AND and two leave the IFF; two of these four end in x1, while its node
  // appears once.
  EXPECT_EQ(count(gdl, "edge:"), 4) << gdl;
  // The expression form has no way to refer back, so the shared variable is spelled at both
  // places.
  EXPECT_EQ(count(printed([&](FILE *out) { Rbc_OutputSexpr(mgr, f, out); }), "X1"), 2);
}

TEST_F(Rewrite, ConjunctionSetsPrintTheirDefinitions)
{
  Rbc x = var(0), y = var(1), a = var(2);
  InlineResult_ptr res = RbcInline_apply_inlining(mgr, conj(iff(x, neg(a)), iff(y, conj(x, a))));
  std::string text = printed([&](FILE *f) { ConjSet_print(InlineResult_get_conj_set(res), f); });
  EXPECT_EQ(text.rfind("ConjSet:\n", 0), 0u) << text;
  EXPECT_NE(text.find("X0 := (NOT X2)\n"), std::string::npos) << text;
  // Only the start is matched because the AND may store its operands in either order.
  EXPECT_NE(text.find("X1 := (AND "), std::string::npos) << text;
  EXPECT_NE(text.find("(flat) := "), std::string::npos) << text;
  InlineResult_destroy(res);
}

}  // namespace
}  // namespace qorvy_test
