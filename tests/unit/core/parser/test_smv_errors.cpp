// Errors of the model readers: syntax errors, the checks of the grammar,
// located errors of the scanner, lax recovery and the mode checks.
#include "parser_env.h"

namespace qorvy_test {
namespace {

class SmvErrorTest : public ParserEnv {};

struct ErrorCase {
  const char *model;
  const char *message;  // expected on the error stream
  bool located;         // a located error leaves the parse through recovery
};

TEST_F(SmvErrorTest, ReportsTheSpecifiedMessages)
{
  // Errors come out in two ways. Syntax errors and the checks of the grammar print their report
  // and return status 1. Errors in a literal, a directive or an illegal character leave the parse,
  // so no status comes back. Empty input and a section before any MODULE are errors of the first
  // kind.
  const ErrorCase cases[] = {
      {"MODULE main\nVAR\n x : boolean ;;\n",
       "\nfile stdin: line 3: at token \";\": syntax error\n", false},
      {"MODULE main\nINVAR x = 2147483648\n", "illegal integer: \"2147483648\"", true},
      {"MODULE main\n#define N 3\n", "Unexpected preprocessor directive:\n #define N 3\n", true},
      {"MODULE main\nINVAR x = 3 # 4\n", "illegal character : \"#\"", true},
      {"MODULE main\nSPEC EX next(x) = y\n", "line 2: : unexpected 'next' operator\n", false},
      {"MODULE main\nSPEC G x\n", ": unexpected LTL operator\n", false},
      {"MODULE main\nINVAR AG x\n", ": unexpected CTL operator\n", false},
      {"MODULE main\nVAR m : array 0..3 of Mod;\n",
       "line 2: : array of modules is no supported\n", false},
      {"MODULE main\nINVAR f(a)(b)\n", ": incorrect DOT expression\n", false},
      {"MODULE main\nINVAR (a + b).c\n", ": incorrect DOT expression\n", false},
      {"", ": unexpected expression encountered during parsing\n", false},
      {"INIT x;\n", ": unexpected command encountered during parsing\n", false},
      {"MODULE main\nINVAR x = 0b3_7\n", "file stdin: line 2: ", true},
  };
  for (const ErrorCase &c : cases) {
    // Each row must see its own report only. The rewind goes with the truncation, since the next
    // write would otherwise start at the old offset.
    std::rewind(errors);
    ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
    bool completed = false;
    int rc = read_model_text(c.model, &completed);
    EXPECT_EQ(completed, !c.located) << c.model;
    // The status means something only if the parse returned.
    if (completed) {
      EXPECT_EQ(rc, 1) << c.model;
    }
    EXPECT_NE(err().find(c.message), std::string::npos) << c.model << "\ngot: " << err();
  }
}

TEST_F(SmvErrorTest, LocatedErrorsEndWithTheParserErrorReport)
{
  // Starts as true, so that the false below can only come from the reader having been left early.
  bool completed = true;
  read_model_text("MODULE main\nINVAR x = 99999999999\n", &completed);
  EXPECT_FALSE(completed);
  EXPECT_NE(err().find("Parser error"), std::string::npos);
}

TEST_F(SmvErrorTest, IntegersUpToTheLimitAreNumbers)
{
  ASSERT_EQ(read_model_text("MODULE main\nINVAR x = 2147483647\n"), 0);
  // Walks from the module list to the first module, past its header to its declarations, and takes
  // the INVAR. The number is the right child of the equality below it.
  node_ptr invar = car(cdr(car(parsed_tree)));
  EXPECT_EQ(node_get_int(cdr(car(invar))), 2147483647);
}

TEST_F(SmvErrorTest, LaxModeDropsTheBrokenDeclarationAndListsIt)
{
  set_option("parser_is_lax", "1");
  ASSERT_EQ(read_model_text("MODULE main\nVAR\n a : boolean;\n b : ;\n c : boolean;\n"), 0);
  EXPECT_EQ(sexp(car(car(cdr(car(parsed_tree))))),
            "(CONS (COLON c BOOLEAN) (CONS (COLON a BOOLEAN) nil))");
  node_ptr list = Parser_get_syntax_errors_list(env);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(cdr(list), nullptr);
  // The printer writes to a FILE, so a temporary one is filled, rewound and read back. The line
  // has no leading newline, unlike the report of a strict parse.
  FILE *out = std::tmpfile();
  Parser_print_syntax_error(car(list), out);
  std::rewind(out);
  char line[256] = {0};
  ASSERT_NE(std::fgets(line, sizeof(line), out), nullptr);
  std::fclose(out);
  EXPECT_STREQ(line, "file stdin: line 4: at token \";\": syntax error\n");
  // Nothing was printed while parsing.
  EXPECT_EQ(err(), "");
}

TEST_F(SmvErrorTest, LaxErrorsComeInInputOrderOnEveryCall)
{
  set_option("parser_is_lax", "1");
  ASSERT_EQ(read_model_text("MODULE main\nVAR\n a : boolean;\n b : ;\n c : boolean;\n d : ;\n e : boolean;\n"), 0);
  // The second round shows that asking for the list does not change it; a getter that reversed the
  // stored list in place would give 6 before 4 here.
  for (int call = 0; call < 2; ++call) {
    node_ptr list = Parser_get_syntax_errors_list(env);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(cdr(list), nullptr);
    int first = 0, second = 0;
    // Outputs that are not wanted may be passed as null; only the line is fetched.
    Parser_get_syntax_error(car(list), nullptr, &first, nullptr, nullptr);
    Parser_get_syntax_error(car(cdr(list)), nullptr, &second, nullptr, nullptr);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 6);
  }
}

TEST_F(SmvErrorTest, ANewParseForgetsTheOldErrors)
{
  set_option("parser_is_lax", "1");
  ASSERT_EQ(read_model_text("MODULE main\nVAR\n a : ;\n"), 0);
  ASSERT_NE(Parser_get_syntax_errors_list(env), nullptr);
  // The second model is correct, so an entry left in the list could only come from the first one.
  ASSERT_EQ(read_model_text("MODULE main\nVAR\n a : boolean;\n"), 0);
  EXPECT_EQ(Parser_get_syntax_errors_list(env), nullptr);
}

TEST_F(SmvErrorTest, BatchSyntaxErrorEndsTheProcessWithStatusOne)
{
  std::string path = file("bad.smv", "MODULE main\nVAR\n x : boolean ;;\n");
  set_option("batch", "1");
  set_input_file(opts, path.c_str());
  // The statement runs in a child process, so the exit does not end the test program. The error
  // stream is moved to stderr inside it because the pattern is matched against what the child
  // writes there.
  EXPECT_EXIT(
      {
        StreamMgr_set_error_stream(streams, stderr);
        Parser_ReadSMVFromFile(env, path.c_str());
      },
      testing::ExitedWithCode(1), "line 3: at token \";\": syntax error\n");
}

TEST_F(SmvErrorTest, ReadModelEndsTheCommandOnAFailedParse)
{
  std::string path = file("bad.smv", "MODULE main\nVAR\n x : boolean ;;\n");
  // The same model makes the plain readers return status 1. Parser_read_model turns that status
  // into leaving the command, so its callers need no check of a result but must be protected.
  bool completed = ErrorMgr_protect(errmgr, [&] { Parser_read_model(env, path.c_str()); });
  EXPECT_FALSE(completed);
  EXPECT_NE(err().find("file " + path + ": line 3: at token \";\": syntax error\n"),
            std::string::npos);
}

TEST_F(SmvErrorTest, MissingFileIsALocatedError)
{
  bool completed = ErrorMgr_protect(errmgr, [&] {
    // The temporary path string lives until the end of the full expression, so its pointer stays
    // valid throughout the call.
    Parser_ReadSMVFromFile(env, (scratch + "/absent.smv").c_str());
  });
  EXPECT_FALSE(completed);
  EXPECT_NE(err().find("cannot open input file " + scratch + "/absent.smv"), std::string::npos);
}

}  // namespace
}  // namespace qorvy_test
