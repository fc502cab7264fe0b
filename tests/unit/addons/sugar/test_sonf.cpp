// PSL normalisation and the SONF compilers through their C interface: the
// normal form's variables and side constraints, memo reuse, the negation
// normal form of SEREs and suffix implications, the old mode of the first
// scheme (not reachable from its command) and the requirements add-on's
// call with all switches 0. The texts are checked semantically by
// tests/regress/psl_sonf_random.py and psl_sonf_texts.py.
#include "sugar_support.h"

#include "addons/sugar/sugarSonf.h"
#include "core/compile/symb_table/symb_table.h"

namespace sugar_test {
namespace {

// Drives PSL normalisation and the SONF printers through their C interface. Formulas are built by
// the helpers or parsed from text; the normaliser's record is compared node by node, while the
// printers write to a captured stream that printed() reads back for text searches. The memo tables
// set up in SetUp() are what let a repeated formula get the same variable names.
class Sonf : public SugarEnv {
 protected:
  // Does not call the base version, so env, nm and strings must be set here. The output is
  // captured before any test prints, and the quit function is handed over only once Init has run.
  void SetUp() override
  {
    fw.up_started();
    env = fw.env();
    nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
    strings = (UStringMgr_ptr)TamrixEnv_get_value(env, ENV_STRING_MGR);
    fw.capture_errors();
    out = fw.capture_output();
    SugarTamrix_Init(env);
    fw.push_quit(SugarTamrix_Quit);
  }
  std::string printed()
  {
    // Flushed and rewound before reading, so the result is everything written since SetUp(), not
    // only the latest call's output.
    std::fflush(out);
    std::rewind(out);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) s.append(buf, n);
    return s;
  }
  // A NOT without operands is no formula but the mark for a strong suffix implication, kept as its
  // right child.
  node_ptr strong() { return mk(NOT, nullptr, nullptr); }
  node_ptr suffix(int op, node_ptr r, node_ptr c) { return mk(op, mk(COLON, r, c), strong()); }
  node_ptr always(node_ptr x) { return mk(PSL_OP_ALWAYS, x); }
  std::vector<node_ptr> items(node_ptr l)
  {
    std::vector<node_ptr> v;
    for (; l != nullptr; l = cdr(l)) v.push_back(car(l));
    return v;
  }
  std::string name(node_ptr atom_node)
  {
    return UStringMgr_get_string_text((string_ptr)car(atom_node));
  }
  FILE *out = nullptr;
};

TEST_F(Sonf, NormalisationNamesTheSuffixImplicationAndItsConsequence)
{
  node_ptr a = atom("a"), b = atom("b");
  node_ptr f = always(mk(PSL_IMPL_OVERLAP, mk(COLON, braces(a), b), nullptr));
  normalized_psl n = PslNormalize_fmcad(env, PslNNF(env, f));
  ASSERT_NE(n, nullptr);
  std::vector<node_ptr> syms = items(n->new_symbols);
  ASSERT_EQ(syms.size(), 2u);
  // The order matters: first the variable that replaces the consequence, then the one that
  // replaces the whole implication.
  node_ptr e = syms[0], v = syms[1];
  // rfind with start 0 can match only at the beginning, so this tests the prefix.
  EXPECT_EQ(name(e).rfind("_PN_", 0), 0u);
  EXPECT_EQ(name(v).rfind("_PN_", 0), 0u);
  EXPECT_NE(e, v);
  // skeleton G v; G (e -> b); always (v -> ({a} |-> e)) with the strength mark
  EXPECT_EQ(n->ltl, NodeMgr_find_node(nm, G, v, nullptr));
  ASSERT_EQ(items(n->ltls).size(), 1u);
  EXPECT_EQ(items(n->ltls)[0], NodeMgr_find_node(nm, G, NodeMgr_find_node(nm, IMPLIES, e, b), nullptr));
  ASSERT_EQ(items(n->psl).size(), 1u);
  // The input had no strength mark, yet the normal form carries one.
  EXPECT_EQ(items(n->psl)[0], always(mk(IMPLIES, v, suffix(PSL_IMPL_OVERLAP, braces(a), e))));
  EXPECT_TRUE(psl_node_is_sonf(items(n->psl)[0]));
  // Again: the same names (memo), listed again in the new record.
  normalized_psl again = PslNormalize_fmcad(env, PslNNF(env, f));
  EXPECT_EQ(items(again->new_symbols), syms);
  normalized_psl_destroy(nm, n);
  normalized_psl_destroy(nm, again);
}

TEST_F(Sonf, EqualSuffixImplicationsShareOneVariableAndTrueNeedsNone)
{
  node_ptr a = atom("a"), b = atom("b");
  node_ptr s = suffix(PSL_IMPL_OVERLAP, braces(a), b);
  // The same implication occurs twice under different operators but yields one constraint and one
  // pair of variables.
  normalized_psl n = PslNormalize_fmcad(env, mk(AND, always(s), mk(PSL_OP_EVENTUALLY_S, s)));
  EXPECT_EQ(items(n->psl).size(), 1u);
  EXPECT_EQ(items(n->new_symbols).size(), 2u);
  normalized_psl_destroy(nm, n);

  node_ptr t = always(suffix(PSL_IMPL_OVERLAP, braces(b), mk(TRUE, nullptr)));
  normalized_psl m = PslNormalize_fmcad(env, t);
  // A consequence of TRUE needs no variable of its own, so there is no side formula and only one
  // new symbol.
  EXPECT_EQ(m->ltls, nullptr);
  ASSERT_EQ(items(m->new_symbols).size(), 1u);
  node_ptr v = items(m->new_symbols)[0];
  EXPECT_EQ(items(m->psl)[0], always(mk(IMPLIES, v, suffix(PSL_IMPL_OVERLAP, braces(b), mk(TRUE, nullptr)))));
  normalized_psl_destroy(nm, m);
}

TEST_F(Sonf, NegationNormalFormOfSeres)
{
  node_ptr s = seq(braces(atom("a")), braces(atom("b")));
  node_ptr T = mk(TRUE, nullptr), F = mk(FALSE, nullptr);
  node_ptr star = rep(PSL_REP_STAR, braces(atom("a")), nullptr);
  // The negated TRUE in one result stays as it is and is not folded to FALSE. For |=> the premise
  // gets one more letter: {a ; b} |=> {c} becomes {{a ; b} ; {TRUE}} |-> with the same
  // consequence.
  struct Row {
    node_ptr in, out;
  } rows[] = {
      {mk(NOT, s), suffix(PSL_IMPL_OVERLAP, s, F)},
      {always(s), always(suffix(PSL_IMPL_DIAMOND, s, T))},
      {mk(NOT, mk(NOT, always(s))), always(suffix(PSL_IMPL_DIAMOND, s, T))},
      {mk(NOT, always(s)), mk(PSL_OP_EVENTUALLY_S, suffix(PSL_IMPL_OVERLAP, s, F))},
      {mk(PSL_OP_NEVER, s), always(suffix(PSL_IMPL_OVERLAP, s, F))},
      // A SERE that matches the empty word holds at once.
      {mk(PSL_OP_NEVER, star), always(F)},
      {mk(PSL_OP_EVENTUALLY_S, star), mk(PSL_OP_EVENTUALLY_S, T)},
      {suffix(PSL_IMPL_OVERLAP, s, star), suffix(PSL_IMPL_OVERLAP, s, T)},
      {mk(NOT, suffix(PSL_IMPL_OVERLAP, s, star)), suffix(PSL_IMPL_DIAMOND, s, mk(NOT, T))},
      // |=> is |-> one cycle later
      {suffix(PSL_IMPL_NEXT, s, braces(atom("c"))),
       suffix(PSL_IMPL_OVERLAP, seq(s, braces(T)), suffix(PSL_IMPL_DIAMOND, braces(atom("c")), T))},
  };
  for (const Row &r : rows) EXPECT_EQ(PslNNF(env, r.in), r.out) << text(r.in) << " gave " << text(PslNNF(env, r.in));
}

TEST_F(Sonf, OldModePrintsTableauModulesAndAnUnsatisfiabilitySpec)
{
  node_ptr f = psl_get_formula_from_string(env, "always ({a ; b} |-> {c}) & eventually! d");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(psl_print_SONF(env, f, 0, 0, 0, 0, 1, 1), 0);
  const std::string t = printed();
  // F FALSE fails on every infinite path, so the specification can hold only when the model has
  // none, which is when the formula is unsatisfiable.
  EXPECT_NE(t.find("\nLTLSPEC F FALSE\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("LTLSPEC \n\t!("), std::string::npos) << t;
  EXPECT_NE(t.find("\n-- MODULE for LTL structure\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\n-- MODULE for LTL property\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\n-- MODULE for PSL property\n"), std::string::npos) << t;
  EXPECT_NE(t.find("JUSTICE\n"), std::string::npos) << t;
}

TEST_F(Sonf, RequirementsCallPrintsNoMainModule)
{
  node_ptr f = psl_get_formula_from_string(env, "always ({a ; b[*] ; c} |-> {d})");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(psl_print_SONF_DATE(env, f, 0, 0, 0, 0), 0);
  const std::string t = printed();
  // Position 0 is required: nothing may be printed before this heading.
  EXPECT_EQ(t.rfind("--variables for normalization symbols: \n", 0), 0u) << t;
  EXPECT_EQ(t.find("MODULE main"), std::string::npos) << t;
  EXPECT_NE(t.find("LTLSPEC \n\t"), std::string::npos) << t;
}

TEST_F(Sonf, BranchingFormulaIsRefusedWithNothingPrinted)
{
  // AG is a branching-time operator, which both printers must refuse with 1.
  node_ptr f = psl_get_formula_from_string(env, "AG a");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(psl_print_SONF_DATE(env, f, 0, 0, 0, 0), 1);
  EXPECT_EQ(psl_print_SONF(env, f, 0, 0, 0, 0, 1, 0), 1);
  // Read once after both calls, so neither may have left partial output.
  EXPECT_EQ(printed(), "");
}

}  // namespace
}  // namespace sugar_test
