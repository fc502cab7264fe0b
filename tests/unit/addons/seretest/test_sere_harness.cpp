// The SERE test harness in process: the trees of the pattern language (its
// groupings, lists in reverse, refusals), the line reader, the test file
// names, and the cross-run of negated SEREs, whose flags are checked against
// enumeration of the two automata the run builds.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../automata/automata_env.h"
#include "addons/automata/automata.h"
#include "addons/seretest/SereTest.h"
#include "core/node/printers/MasterPrinter.h"

namespace sere_harness_test {
namespace {

class SereHarness : public automata_test::AutomataEnv {
 protected:
  node_ptr ph(const char *name) { return mk(PSL_SERE_BLOCK, atom(name)); }
  node_ptr block(node_ptr x) { return mk(PSL_SERE_BLOCK, x); }
  node_ptr parse(const char *text)
  {
    node_ptr r = nullptr;
    EXPECT_TRUE(ok([&] { r = automata_sere_test_util_parse_test_sere_text(env, text); })) << text;
    return r;
  }
  static FILE *file_of(const std::string &text)
  {
    FILE *f = tmpfile();
    fputs(text.c_str(), f);
    rewind(f);
    return f;
  }
};

TEST_F(SereHarness, PatternTrees)
{
  node_ptr a = ph("~a~"), b = ph("~b~"), c = ph("~c~");
  const struct {
    const char *text;
    node_ptr tree;
  } rows[] = {
      {"{~a~} ; ~b~[*]", seq(block(a), rep(PSL_REP_STAR, b, nullptr))},
      {"~a~ ; ~b~ ; ~c~", seq(a, seq(b, c))},
      {"{~a~} : {~b~}", mk(PSL_SERE_FUSE, a, b)},
      {"[*]", rep(PSL_REP_STAR, nullptr, nullptr)},
      {"[+]", rep(PSL_REP_PLUS, nullptr, nullptr)},
      {"!~a~ ; ~b~", block(mk(NOT, seq(a, b)))},
      {"!~a~[*]", block(mk(NOT, rep(PSL_REP_STAR, a, nullptr)))},
      {"~a~ ; !~b~ ; ~c~", seq(a, block(mk(NOT, seq(b, c))))},
      {"{~a~} ; {~b~} & {~c~}", seq(block(a), mk(PSL_SERE_COMBINE, mk(AND, b, c)))},
      {"{~a~} && {~b~}[+]", rep(PSL_REP_PLUS, mk(PSL_SERE_COMBINE, mk(PSL_OP_MATCH_AND, a, b)), nullptr)},
      {"{{~a~} | {~b~}} & {~c~}", mk(PSL_SERE_COMBINE, mk(AND, mk(PSL_SERE_COMBINE, mk(OR, a, b)), c))},
      {"~a~[+][*]", rep(PSL_REP_STAR, rep(PSL_REP_PLUS, a, nullptr), nullptr)},
      {"~a~, ~b~, ~c~", mk(COMMA, mk(COMMA, c, b), a)},
      {"-- comment\n~ a ~\n", ph("~ a ~")},
      {"~a\nb~", ph("~a\nb~")},
  };
  for (const auto &row : rows) EXPECT_EQ(parse(row.text), row.tree) << row.text << " gave " << text(parse(row.text));
  EXPECT_NE(parse("~ a ~"), parse("~a~"));
}

TEST_F(SereHarness, PatternRefusals)
{
  for (const char *t : {"~a~ & ~b~", "{~a~} & {~b~} & {~c~}", "~a~[\"3\"]", "", "a b", "~~", "{~a~", "~a~ ;",
                        "[*", "~a~ --x"}) {
    const std::string text = t;
    node_ptr r = parse(t);
    // "~a~ --x" has no comment without its newline: three illegal
    // characters, the placeholder is left.
    if (text == "~a~ --x") EXPECT_EQ(r, ph("~a~"));
    else EXPECT_EQ(r, nullptr) << t;
  }
  // Nesting beyond the parser's stack is refused, not followed.
  const std::string deep(6000, '!');
  EXPECT_EQ(parse((deep + "~a~").c_str()), nullptr);
  EXPECT_EQ(parse((std::string(1500, '{') + "~a~" + std::string(1500, '}')).c_str()), nullptr);
  EXPECT_NE(err().find("automata sere test: memory exhausted"), std::string::npos);
  // Within it, long chains are fine.
  std::string chain = "~a~";
  for (int i = 0; i < 2000; ++i) chain += " ; ~a~";
  node_ptr t = parse(chain.c_str());
  int length = 0;
  for (; t != nullptr && node_get_type(t) == PSL_SERE_SEQUENCE; t = cdr(t)) ++length;
  EXPECT_EQ(length, 2000);
  EXPECT_EQ(t, ph("~a~"));
  EXPECT_NE(err().find("automata sere test: syntax error: \"3\"\n"), std::string::npos);
}

TEST_F(SereHarness, TokensConvert)
{
  const struct {
    int token, code;
  } rows[] = {{SERE_TEST_TOK_NOT, NOT},         {SERE_TEST_TOK_COMMA, COMMA},          {SERE_TEST_TOK_AMP, AND},
              {SERE_TEST_TOK_AMPAMP, PSL_OP_MATCH_AND}, {SERE_TEST_TOK_PIPE, OR}, {SERE_TEST_TOK_STAR, PSL_REP_STAR},
              {SERE_TEST_TOK_PLUS, PSL_REP_PLUS}, {SERE_TEST_TOK_REPEATED, PSL_SERE_REPEAT}};
  for (const auto &row : rows) EXPECT_EQ(automata_sere_test_convert_token(env, row.token), row.code);
  EXPECT_FALSE(ok([&] { automata_sere_test_convert_token(env, SERE_TEST_TOK_SEMI); }));
  EXPECT_NE(err().find("cannot be converted in an existing psl token"), std::string::npos);
}

TEST_F(SereHarness, LinesAndNames)
{
  const std::string long_line(2500, 'x');
  FILE *f = file_of("one\n\n\n  \n" + long_line + "\nlast\n\n");
  std::vector<std::string> got;
  for (char *l; (l = automata_sere_test_util_read_line(f)) != nullptr; free(l)) got.push_back(l);
  fclose(f);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "  ", long_line, "last"}));
  const struct {
    int number;
    const char *prefix, *name;
  } rows[] = {{0, "", "d/0000"},       {42, "formula_", "d/formula_0042"}, {9999, "", "d/9999"},
              {10000, "", "d/10000"},  {12345, "formula_", "d/formula_12345"}};
  for (const auto &row : rows) {
    char *n = build_out_file_name(row.number, "d", row.prefix);
    EXPECT_STREQ(n, row.name);
    free(n);
  }
}

// Negated SEREs: the add-on's automaton is the complement of the SERE's
// meaning; the PSL library's complement is read off its converted
// automaton; the flags of CROSS_EMPTY and CROSS_TEST equal what
// enumeration of those automata says.
TEST_F(SereHarness, NegationFlagsMatchEnumeration)
{
  std::mt19937 rng(1147);
  const size_t max_len = 5;
  const int rounds = std::getenv("QORVY_SWEEPS") != nullptr ? 200 : 24;
  for (int i = 0; i < rounds; ++i) {
    node_ptr r = supported_sere(rng, 1 + i % 3, 2);
    node_ptr s = block(mk(NOT, block(r)));
    const std::vector<bool> meant = meaning(r, 4, max_len);
    Automaton_ptr o = nullptr, c = nullptr;
    ASSERT_TRUE(ok([&] {
      o = automata_test_run_create_aut_from_sere(m, s);
      Sugar_Automaton_ptr g = automata_sere_test_sugar_tarn_from_sere(env, s, 0);
      c = automata_sere_test_convert_tarn_automaton(m, g);
      Sugar_AutomatonFree(g);
    })) << err();
    const std::vector<bool> lo = language(o, 4, max_len), lc = language(c, 4, max_len);
    bool o_in_c = true, c_in_o = true, o_empty = true, c_empty = true;
    for (size_t k = 0; k < lo.size(); ++k) {
      EXPECT_EQ(lo[k], !meant[k]) << text(r) << " word " << word_text(4, max_len, k);
      if (lo[k] && !lc[k]) o_in_c = false;
      if (lc[k] && !lo[k]) c_in_o = false;
      if (lo[k]) o_empty = false;
      if (lc[k]) c_empty = false;
    }
    Automaton_destroy(o);
    Automaton_destroy(c);
    // The command's own lines for the same test.
    FILE *pf = file_of("!~x~");
    // The binding line as the generator writes it.
    char *printed = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), r);
    FILE *bf = file_of(std::string("~x~;") + printed + "\n");
    free(printed);
    FILE *out = tmpfile();
    for (int type : {CROSS_EMPTY, CROSS_TEST}) {
      rewind(pf);
      rewind(bf);
      ASSERT_TRUE(ok([&] { AutomataTestRun_check_correctness(pf, bf, out, 0, m, type); })) << err();
    }
    rewind(out);
    int e1, e2, same, f1, f2, fsame;
    double t;
    ASSERT_EQ(fscanf(out, "%lf %lf %d %lf %lf %d %d", &t, &t, &e1, &t, &t, &e2, &same), 7);
    ASSERT_EQ(fscanf(out, "%lf %lf %d %lf %lf %d %d", &t, &t, &f1, &t, &t, &f2, &fsame), 7);
    EXPECT_EQ(e1, o_empty ? 1 : 0) << text(r);
    EXPECT_EQ(e2, c_empty ? 1 : 0) << text(r);
    EXPECT_EQ(same, e1 == e2 ? 1 : 0);
    EXPECT_EQ(f1, o_in_c ? 1 : 0) << text(r);
    EXPECT_EQ(f2, c_in_o ? 1 : 0) << text(r);
    EXPECT_EQ(fsame, f1 == f2 ? 1 : 0);
    fclose(pf);
    fclose(bf);
    fclose(out);
  }
}

// The conversion refuses what is no NFA and labels that are no simple
// expressions, through the error manager.
TEST_F(SereHarness, ConversionRefusals)
{
  Sugar_Automaton_ptr g = Sugar_AutomatonCreate();
  SugarNode *n0 = SugarAutomatonNewNode(g);
  SugarNode *n1 = SugarAutomatonNewNode(g);
  g->initial.push_back({n0, n1});
  g->accepting.push_back(n1);
  EXPECT_FALSE(ok([&] { Automaton_destroy(automata_sere_test_convert_tarn_automaton(m, g)); }));
  EXPECT_NE(err().find("Found two initial location in AND. The automaton is not an NFA, so it cannot be converted!\n"),
            std::string::npos);
  g->initial.clear();
  g->initial.push_back({n0});
  SugarLabel label{{SugarAutomatonInternSymbol(g, "a ;"), 0}};
  SugarAutomatonNewEdge(g, n0, {n1}, label, 0);
  EXPECT_FALSE(ok([&] { Automaton_destroy(automata_sere_test_convert_tarn_automaton(m, g)); }));
  EXPECT_NE(err().find("Parsing error: label a ; must be \"simple expressions\".\n"), std::string::npos) << err();
  // A good label converts: the initial node's copy accepts "a" and nothing else.
  Sugar_AutomatonFree(g);
  g = Sugar_AutomatonCreate();
  n0 = SugarAutomatonNewNode(g);
  n1 = SugarAutomatonNewNode(g);
  g->initial.push_back({n0});
  g->accepting.push_back(n1);
  SugarAutomatonNewEdge(g, n0, {n1}, SugarLabel{{SugarAutomatonInternSymbol(g, "a"), 0}}, 0);
  Automaton_ptr c = nullptr;
  ASSERT_TRUE(ok([&] { c = automata_sere_test_convert_tarn_automaton(m, g); })) << err();
  const std::vector<bool> lc = language(c, 8, 2), want = meaning(mk(PSL_SERE_BLOCK, atom("a")), 8, 2);
  EXPECT_EQ(lc, want);
  Automaton_destroy(c);
  Sugar_AutomatonFree(g);
}

// The label factory makes hybrid labels for label type 1; they carry no
// expression and release their lists.
TEST_F(SereHarness, HybridLabelsFromTheFactory)
{
  AutomataLabel_ptr l = automata_create_label(AUTOMATA_LABEL_HYBRID, bdd_enc);
  EXPECT_EQ(AutomataLabel_get_label_type(l), AUTOMATA_LABEL_HYBRID);
  EXPECT_EQ(AutomataLabel_get_expr(l), nullptr);
  AutomataLabel_destroy(l);
}

// The self-test leaves a model-free symbol table as it found it.
TEST_F(SereHarness, HybridSelfTestLeavesTheTable)
{
  Automata_init_cmd(env);
  EXPECT_EQ(Cmd_CommandExecute(env, "_automata_test_hybrid"), 0);
  EXPECT_EQ(Cmd_CommandExecute(env, "_automata_test_hybrid"), 0);
  node_ptr p1 = NodeMgr_find_node(nm, DOT, nullptr, atom("p1"));
  for (const char *n : {"var", "ivar", "frozenvar", "d"})
    EXPECT_FALSE(SymbTable_is_symbol_declared(st, NodeMgr_find_node(nm, DOT, p1, atom(n)))) << n;
  EXPECT_TRUE(SymbTable_is_symbol_declared(st, NodeMgr_find_node(nm, DOT, nullptr, atom("a"))));
  Automata_quit_cmd(env);
}

}  // namespace
}  // namespace sere_harness_test

namespace sere_harness_test {
namespace {

// Complements under every keep-type and keep-complete setting (the cross-run's
// -k and -c) accept exactly the words the SERE does not match.
TEST_F(SereHarness, ComplementsUnderKeepFlags)
{
  std::mt19937 rng(1142);
  std::vector<node_ptr> rows = {rep(PSL_REP_STAR, mk(PSL_SERE_BLOCK, atom("b")), nullptr),
                                rep(PSL_REP_STAR, nullptr, nullptr),
                                // An empty fusion and its star.
                                block(fuse(mk(AND, mk(TRUE, nullptr), atom("a")), mk(FALSE, nullptr))),
                                rep(PSL_REP_STAR, block(fuse(mk(AND, mk(TRUE, nullptr), atom("a")), mk(FALSE, nullptr))),
                                    nullptr)};
  for (int i = 0; i < 10; ++i) rows.push_back(supported_sere(rng, 1 + i % 3, 2));
  for (int kt = 0; kt < 2; ++kt)
    for (int kc = 0; kc < 2; ++kc) {
      AutomataManager_set_keep_automaton_type(m, kt);
      AutomataManager_set_keep_complete(m, kc);
      for (node_ptr r : rows) {
        Automaton_ptr a = from_sere(r);
        ASSERT_NE(a, nullptr);
        Automaton_ptr c = Automaton_complement(m, a);
        const std::vector<bool> lc = language(c, 4, 4), mean = meaning(r, 4, 4);
        for (size_t k = 0; k < lc.size(); ++k)
          if (lc[k] == mean[k]) {
            ADD_FAILURE() << text(r) << " keep-type " << kt << " keep-complete " << kc << ": complement on "
                          << word_text(4, 4, k);
            break;
          }
        Automaton_destroy(a);
        Automaton_destroy(c);
      }
    }
}

}  // namespace
}  // namespace sere_harness_test
