// The SERE test harness: the pattern language (SERE shapes whose leaves are
// ~placeholders~), generation of test cases from patterns and a file of PSL
// SEREs, and test runs that build each SERE's automaton with the BDD-labelled
// automata library and with the PSL automata library and compare them. It
// sits above both libraries, so it is its own package; its three commands
// are registered by SereTest_init_cmd.
#ifndef QORVY_ADDONS_SERETEST_SERETEST_H
#define QORVY_ADDONS_SERETEST_SERETEST_H

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "addons/automata/AutomataTypes.h"
#include "addons/sugar/sugarAutomaton.h"
#include "core/node/node.h"

// ---- Pattern language --------------------------------------------------------
// The tree of the pattern list in file (a list node of code COMMA for more
// than one pattern), or none after a syntax error (reported on the error
// stream). The scanner's state is reset for every file.
node_ptr automata_sere_test_util_parse_test_sere_file(TamrixEnv_ptr env, FILE *file);
// The same on a text (used by the file reader and by the tests).
node_ptr automata_sere_test_util_parse_test_sere_text(TamrixEnv_ptr env, const char *text);
// The SERE of one line of PSL text, outer braces included; a text that is
// not a PSL sequence ends the command through the error manager.
node_ptr automata_sere_test_util_parse_sere(TamrixEnv_ptr env, const char *text);
// The next non-empty line of file without its newline (released with free),
// or none at the end of the file.
char *automata_sere_test_util_read_line(FILE *file);
// The PSL node code of a pattern-language operator token.
int automata_sere_test_convert_token(TamrixEnv_ptr env, int token);

// Operator tokens of the pattern language (the scanner's token numbers).
enum SereTestToken {
  SERE_TEST_TOK_END = 0,
  SERE_TEST_TOK_SEMI = 258,
  SERE_TEST_TOK_COLON,
  SERE_TEST_TOK_COMMA,
  SERE_TEST_TOK_AMPAMP,
  SERE_TEST_TOK_AMP,
  SERE_TEST_TOK_PIPE,
  SERE_TEST_TOK_LC,
  SERE_TEST_TOK_RC,
  SERE_TEST_TOK_LB,
  SERE_TEST_TOK_RB,
  SERE_TEST_TOK_PLUS,
  SERE_TEST_TOK_STAR,
  SERE_TEST_TOK_NOT,
  SERE_TEST_TOK_NUMBER,
  SERE_TEST_TOK_PLACEHOLDER,
  SERE_TEST_TOK_REPEATED
};

// ---- Generation ------------------------------------------------------------
// Writes the tests of the patterns in pattern_file combined with the SEREs of
// sere_file: with split each test into its own pair of files in out_dir,
// otherwise into out_file (patterns) and bindings_file (binding lines).
// Returns 1 when the SERE file holds no SERE, else 0.
int AutomataTestGenerator_generate(TamrixEnv_ptr env, FILE *pattern_file, FILE *sere_file, FILE *out_file,
                                   FILE *bindings_file, const char *out_dir, int split);
// "dir/prefix" then the number padded with zeros to four digits (released
// with free).
char *build_out_file_name(int number, const char *directory, const char *prefix);

// The items of a comma list, left child before right child (iterative).
std::vector<node_ptr> sere_test_list_items(node_ptr list);

// ---- Runs ------------------------------------------------------------------
enum AutomataTestType { AUT_EMPTY = 0, SUGAR_EMPTY = 1, CROSS_EMPTY = 2, CROSS_TEST = 3 };

int AutomataTestRun_check_correctness(FILE *pattern_file, FILE *binding_file, FILE *out, int rewrite,
                                      AutomataManager_ptr manager, int test_type);
node_ptr AutomataTestRun_read_test_sere(TamrixEnv_ptr env, FILE *pattern_file, FILE *binding_file, int rewrite);
// The add-on's automaton of a SERE built operator by operator.
Automaton_ptr automata_test_run_create_aut_from_sere(AutomataManager_ptr manager, node_ptr sere);
// The PSL library's automaton of a SERE built operator by operator.
Sugar_Automaton_ptr automata_sere_test_sugar_tarn_from_sere(TamrixEnv_ptr env, node_ptr sere, int flush);
int automata_sere_test_is_tarn_automaton_empty(Sugar_Automaton_ptr automaton);
// A new Automaton accepting the words of the library automaton (each initial
// term a single node); the library automaton is not changed.
Automaton_ptr automata_sere_test_convert_tarn_automaton(AutomataManager_ptr manager, Sugar_Automaton_ptr automaton);
void AutomataTestRun_print_automaton(TamrixEnv_ptr env, const char *sere_text, int minimize, FILE *file);

// ---- Commands --------------------------------------------------------------
int CommandAutomataPrintAutomaton(TamrixEnv_ptr env, int argc, char **argv);
int CommandAutomataPerformsTest(TamrixEnv_ptr env, int argc, char **argv);
int CommandAutomataGenerateTest(TamrixEnv_ptr env, int argc, char **argv);
// Registers automata_print_automaton, automata_performs_test and
// automata_generate_test; the quit removes them in that order, stopping at
// the first that fails, and returns the result of the last removal tried.
void SereTest_init_cmd(TamrixEnv_ptr env);
bool SereTest_quit_cmd(TamrixEnv_ptr env);

#endif
