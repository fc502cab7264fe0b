// PSL text of the automata add-on: golden texts of the printer, parse-back of
// printed properties, label formulas and list membership.
#include "sugar_support.h"

#include "core/parser/parser.h"
#include "core/utils/list.h"

namespace sugar_test {
namespace {

// Runs the PSL printer against fixed texts and against the parser. Random properties are printed,
// read back through parse() and compared as nodes, by pointer, since equal nodes are shared;
// random SEREs are compared by the words they match instead. The remaining tests cover the
// operator tables, the exit on an operator the printer does not list, formulas made from automaton
// labels, and list membership.
class PslText : public SugarEnv {
 protected:
  node_ptr parse(const std::string &t)
  {
    // Stays null until the parser fills it in; if the error manager catches a failure, parse()
    // returns null whatever f holds.
    node_ptr f = nullptr;
    const bool done = ErrorMgr_protect(fw.errmgr(), [&] { f = psl_get_formula_from_string(env, t.c_str()); });
    return done ? f : nullptr;
  }
};

TEST_F(PslText, GoldenTexts)
{
  node_ptr p = atom("p"), q = atom("q"), x = atom("x"), a = atom("a"), b = atom("b");
  node_ptr bin = mk(PSL_SERE_BLOCK, b);
  // Texts must match to the character, blanks included: next_a! is followed by two spaces. An
  // upper bound of -1 prints as inf, and a bare NOT as the right child of a suffix implication
  // prints as the closing !.
  const std::vector<std::pair<node_ptr, std::string>> rows = {
      {p, "p"},
      {mk(AND, p, q), "(p & q)"},
      {mk(NOT, p), "!(p)"},
      {mk(EQUAL, x, num(3)), "((x = 3))"},
      {mk(MINUS, x), "(-x)"},
      {mk(ARRAY, a, num(2)), "a[2]"},
      {mk(DOT, atom("m"), x), "m.x"},
      {mk(DOT, nullptr, x), "x"},
      {mk(CONTEXT, nullptr, p), "p"},
      {mk(CONTEXT, atom("m"), p), "p IN m"},
      {mk(PSL_SERE_SEQUENCE, a, b), "{a ; b}"},
      {mk(PSL_SERE_FUSE, a, b), "{a : b}"},
      {rep(PSL_REP_STAR, mk(PSL_SERE_BLOCK, a), num(3)), "{{a}[*3]}"},
      {rep(PSL_REP_STAR, nullptr, nullptr), "{[*]}"},
      {rep(PSL_REP_GOTO, b, range(1, 2)), "{b[->1:2]}"},
      {rep(PSL_REP_STAR, mk(PSL_SERE_BLOCK, a), range(1, -1)), "{{a}[*1:inf]}"},
      {mk(PSL_IMPL_OVERLAP, mk(COLON, mk(PSL_SERE_BLOCK, a), bin), mk(NOT, nullptr)), "({a}|->{b}!)"},
      {mk(PSL_IMPL_OVERLAP, mk(COLON, mk(PSL_SERE_BLOCK, a), bin)), "({a}|->{b})"},
      {mk(PSL_IMPL_NEXT, mk(COLON, mk(PSL_SERE_BLOCK, a), bin)), "({a}|=>{b})"},
      {psl_node_make_case(nm, atom("c"), atom("v"), psl_node_make_case(nm, mk(TRUE, nullptr), atom("w"), nullptr)),
       "(case c:v:TRUE:w: endcase)"},
      {psl_node_make_extended_next(nm, PSL_OP_NEXT_ALL_S, p, range(2, 4), nullptr), "next_a!  [2:4] (p)"},
      {mk(PSL_OP_NEXT_S, p), "next! (p)"},
      {psl_node_make_extended_next(nm, PSL_OP_NEXT_EVENT_S, p, num(3), b), "next_event! (b) [3] (p)"},
      {mk(PSL_OP_ALWAYS, p), "always (p)"},
      {mk(PSL_OP_UNTIL_S, p, q), "(p until! q)"},
      {mk(U, p, q), "[p U q]"},
      {mk(PSL_OP_MATCH_AND, a, b), "(a && b)"},
      {num(-2147483647 - 1), "-2147483648"},
  };
  for (const auto &row : rows) EXPECT_EQ(text(row.first), row.second);
  // No node gives a null text, not an empty string.
  EXPECT_EQ(psl_node_sprint_expr(env, nullptr), nullptr);
}

TEST_F(PslText, OperatorAndKeywordTables)
{
  StreamMgr_ptr streams = fw.streams();
  char *spaced = psl_sprint_op(streams, EQUAL, true);
  char *bare = psl_sprint_op(streams, PSL_OP_EQUALS, false);
  EXPECT_STREQ(spaced, " = ");
  EXPECT_STREQ(bare, "==");
  free(spaced);
  free(bare);
  EXPECT_STREQ(psl_sprint_next_op(streams, PSL_OP_X), "X ");
  // One zero byte is an empty string on the heap. The address of t is passed so that a longer
  // buffer can replace it, and the test frees whatever t points to afterwards.
  char *t = (char *)calloc(1, 1);
  psl_node_sprint_id_recur(&t, mk(DOT, mk(ARRAY, atom("m"), num(1)), atom("x")));
  EXPECT_STREQ(t, "m[1].x");
  free(t);
}

TEST_F(PslText, UnlistedOperatorStops)
{
  // The statement runs in a child process, so the exit with code 4 ends only the child; the
  // message is looked for in its stderr.
  EXPECT_EXIT(
      {
        char *t = psl_node_sprint_expr(env, mk(PSL_GROUP, atom("p")));
        free(t);
      },
      ::testing::ExitedWithCode(4), "operator type not supported \"1006\"");
}

TEST_F(PslText, PrintedPropertiesParseBack)
{
  // Booleans (the texts of automaton atoms) and temporal properties come back
  // as the same shared node. A prefix operator is kept off the left of a
  // binary operator: its printed form "always (p) & q" reads as always ((p) & q).
  // The case form "(case c:v: endcase)" is a display form and is left out.
  const char *atoms[] = {"p", "q", "r", "x = 3", "y < 2", "m.z", "v[1]", "TRUE", "-x > 1", "w + 2 = 3"};
  std::mt19937 rng(115);
  std::function<std::string(int)> boolean_text = [&](int d) -> std::string {
    // The modulus must equal the number of atoms, ten. Each recursive call lowers d by one, so the
    // nesting ends here.
    if (d == 0) return atoms[rng() % 10];
    switch (rng() % 5) {
      case 0: return "(" + boolean_text(d - 1) + " & " + boolean_text(d - 1) + ")";
      case 1: return "(" + boolean_text(d - 1) + " | " + boolean_text(d - 1) + ")";
      case 2: return "!(" + boolean_text(d - 1) + ")";
      case 3: return "(" + boolean_text(d - 1) + " -> " + boolean_text(d - 1) + ")";
      default: return "(" + boolean_text(d - 1) + " <-> " + boolean_text(d - 1) + ")";
    }
  };
  std::function<std::string(int)> gen = [&](int d) -> std::string {
    if (d == 0) return boolean_text(rng() % 3);
    switch (rng() % 9) {
      case 0: return "always (" + gen(d - 1) + ")";
      case 1: return "eventually! (" + gen(d - 1) + ")";
      case 2: return "(" + boolean_text(1) + " until " + gen(d - 1) + ")";
      case 3: return "(" + boolean_text(1) + " before! " + gen(d - 1) + ")";
      case 4: return "next! (" + gen(d - 1) + ")";
      case 5: return "X (" + gen(d - 1) + ")";
      case 6: return "G (" + gen(d - 1) + ")";
      case 7: return "{" + boolean_text(1) + "} |-> {" + boolean_text(1) + "}!";
      default: return "[" + gen(d - 1) + " U " + gen(d - 1) + "]";
    }
  };
  for (int i = 0; i < 200; ++i) {
    // Odd i gives Booleans of depth 2 or 4, even i temporal formulas of depth 1 or 3: for i = 7, 7
    // % 4 = 3 and the depth is 4.
    const std::string src = i % 2 ? boolean_text(1 + i % 4) : gen(1 + i % 4);
    node_ptr f = parse(src);
    ASSERT_NE(f, nullptr) << src;
    const std::string printed = text(f);
    EXPECT_EQ(parse(printed), f) << src << " printed " << printed;
  }
}

TEST_F(PslText, PrintedSeresParseBackToTheSameWords)
{
  // The parser braces every SERE operand it reads, so a printed SERE comes
  // back with more braces; it matches the same words. Compound SEREs print
  // as "{(l && r)}", a display form the grammar does not read.
  gen_compound = false;
  std::mt19937 rng(1150);
  for (int i = 0; i < 60; ++i) {
    node_ptr r = sere(rng, 1 + i % 3, 2);
    // The implication with TRUE only makes a whole property around the SERE; the premise is taken
    // out again below.
    const std::string src = text(braces(r)) + " |-> {TRUE}";
    node_ptr f = parse(src);
    ASSERT_NE(f, nullptr) << src;
    node_ptr back = psl_node_suffix_implication_get_premise(f);
    Sugar_Automaton_ptr a = build(back);
    // The matcher reads the original r, the automaton comes from the parsed copy. Two atoms make 4
    // letters, so words up to length 5 number 1 + 4 + 16 + 64 + 256 + 1024 = 1365.
    sweep(matcher(r), a, 4, 5, [&](const std::vector<unsigned> &, bool want, bool got) { EXPECT_EQ(want, got) << src; });
    Sugar_AutomatonFree(a);
  }
}

TEST_F(PslText, FormulaOfALabel)
{
  SugarLabel l{{"p", 1}, {nullptr, 0}};
  node_ptr f = get_formula_from_label(env, l);
  node_ptr p = NodeMgr_find_node(nm, ATOM, (node_ptr)UStringMgr_find_string(strings, "p"), nullptr);
  // The literal without an atom stands for TRUE and stays in the conjunction: !p & TRUE is not
  // shortened to !p.
  node_ptr want = NodeMgr_find_node(nm, AND, NodeMgr_find_node(nm, NOT, p, nullptr),
                                    NodeMgr_find_node(nm, TRUE, nullptr, nullptr));
  EXPECT_EQ(f, want);
  EXPECT_EQ(get_formula_from_label(env, SugarLabel{{nullptr, 1}}), NodeMgr_find_node(nm, FALSE, nullptr, nullptr));
  // A label without literals gives null, not TRUE.
  EXPECT_EQ(get_formula_from_label(env, SugarLabel{}), nullptr);
  EXPECT_NE(parse("always p"), nullptr);
  EXPECT_EQ(parse("always ("), nullptr);
}

TEST_F(PslText, ListMembership)
{
  lsList l = lsCreate();
  // Both hold 0, so finding &x but not &y shows that membership goes by pointer, not by value.
  int x = 0, y = 0;
  EXPECT_EQ(lsElementOf(l, &x), 0);
  lsNewEnd(l, &x, LS_NH);
  EXPECT_EQ(lsElementOf(l, &x), 1);
  EXPECT_EQ(lsElementOf(l, &y), 0);
  // No free function is passed, because the elements are locals of this test.
  lsDestroy(l, nullptr);
}

}  // namespace
}  // namespace sugar_test
