// Entry points of the parser package: command and expression modes, string
// readers with their contexts, preprocessors run as child processes, and
// very long inputs.
#include "parser_env.h"

#include <dirent.h>

#include <algorithm>
#include <sys/stat.h>

namespace qorvy_test {
namespace {

// Small texts and files are handed to the reader entry points, and the resulting trees are
// compared as s-expressions, or the error text is searched for a message. Most readers give the
// tree through an argument, while model texts and the LTL file reader leave it in parsed_tree. A
// second fixture gives the preprocessors a private directory for temporary files, so that
// leftovers can be seen.
class EntryPointTest : public ParserEnv {};

TEST_F(EntryPointTest, SimpleExpressionWithAContext)
{
  node_ptr tree = nullptr;
  ASSERT_EQ(Parser_ReadSimpExprFromString(env, "x > 0 IN m.sub", &tree), 0);
  EXPECT_EQ(node_get_type(tree), SIMPWFF);
  // The part after IN becomes a chain of DOT nodes starting at nil. Without IN the context itself
  // is nil, as the next reading shows.
  EXPECT_EQ(sexp(car(tree)), "(CONTEXT (DOT (DOT nil m) sub) (GT x 0))");
  ASSERT_EQ(Parser_ReadSimpExprFromString(env, "a & b", &tree), 0);
  EXPECT_EQ(sexp(car(tree)), "(CONTEXT nil (AND a b))");
  // The context node is shared.
  node_ptr again = nullptr;
  ASSERT_EQ(Parser_ReadSimpExprFromString(env, "a & b", &again), 0);
  EXPECT_NE(car(tree), car(again));  // different private expressions
}

// The readers share one signature, so a function pointer in each row lets a single loop run them
// all.
struct WrapperCase {
  int (*reader)(TamrixEnv_ptr, const char *, node_ptr *);
  const char *text;
  const char *tree;
};

TEST_F(EntryPointTest, OneTextReadersBuildTheirWrappers)
{
  // Lists are built last element first, so the type "{a, b}" shows b before a.
  const WrapperCase cases[] = {
      {Parser_ReadNextExprFromString, "next(x) = x", "(NEXTWFF (CONTEXT nil (EQUAL (NEXT x nil) x)) nil)"},
      {Parser_ReadIdentifierExprFromString, "a.b[3]", "(COMPID (ARRAY (DOT a b) 3) nil)"},
      {Parser_ReadTypeFromString, "0..7", "(ITYPE (TWODOTS 0 7) nil)"},
      {Parser_ReadTypeFromString, "{a, b}", "(ITYPE (SCALAR (CONS b (CONS a nil)) nil) nil)"},
  };
  for (const WrapperCase &c : cases) {
    node_ptr tree = nullptr;
    EXPECT_EQ(c.reader(env, c.text, &tree), 0) << c.text << err();
    EXPECT_EQ(sexp(tree), c.tree) << c.text;
  }
}

TEST_F(EntryPointTest, CommandStringsAreJoinedAfterTheCommandName)
{
  // The command name is skipped and the remaining words are put between the given head and tail,
  // so the parser sees "LTLWFF G p IN m;".
  const char *argv[] = {"check_ltlspec", "G", "p", "IN", "m"};
  node_ptr tree = nullptr;
  ASSERT_EQ(Parser_ReadCmdFromString(env, 5, argv, "LTLWFF ", ";\n", &tree), 0);
  EXPECT_EQ(sexp(tree), "(LTLWFF (CONTEXT (DOT nil m) (G p nil)) nil)");
  // The option input_file is put back.
  EXPECT_EQ(get_input_file(opts), nullptr);
}

TEST_F(EntryPointTest, TwoCommandsInOneTextAreASyntaxError)
{
  // Only the words after the first slot are read, so the command name can be null.
  const char *argv[] = {nullptr, "INIT a; INIT b;"};
  node_ptr tree = nullptr;
  EXPECT_EQ(Parser_ReadCmdFromString(env, 2, argv, "", "", &tree), 1);
  EXPECT_NE(err().find("syntax error"), std::string::npos);
}

TEST_F(EntryPointTest, ModeChecksRefuseTheOtherBranches)
{
  std::string module = file("m.smv", "MODULE main\n");
  EXPECT_EQ(Parser_ReadLtlExprFromFile(env, module.c_str()), 1);
  EXPECT_NE(err().find("unexpected MODULE definition encountered during parsing"),
            std::string::npos);
  // The same text "G p" is accepted by the expression reader and refused by the command reader
  // further down, so it is the mode and not the syntax that decides.
  std::string expr = file("e.txt", "G p\n");
  EXPECT_EQ(Parser_ReadLtlExprFromFile(env, expr.c_str()), 0);
  EXPECT_EQ(sexp(parsed_tree), "(G p nil)");
  node_ptr tree = nullptr;
  std::string cmd = file("c.txt", "G p\n");
  EXPECT_EQ(Parser_ReadCmdFromFile(env, cmd.c_str(), &tree), 1);
  EXPECT_NE(err().find("unexpected expression encountered during parsing"), std::string::npos);
  std::string init = file("i.txt", "INIT x;\n");
  // A file holding an INIT command is accepted by this reader as well, and its tree is the INIT
  // node without a NEXTWFF wrapper.
  EXPECT_EQ(Parser_ReadNextExprFromFile(env, init.c_str(), &tree), 0);
  EXPECT_EQ(sexp(tree), "(INIT x nil)");
}

TEST_F(EntryPointTest, PredicateListCommand)
{
  const char *argv[] = {nullptr, "PRED a; MIRROR m;"};
  node_ptr tree = nullptr;
  ASSERT_EQ(Parser_ReadCmdFromString(env, 2, argv, "PREDICATES ", "\n", &tree), 0);
  // The list runs from the last command to the first, so MIRROR comes before PRED.
  EXPECT_EQ(sexp(tree), "(PREDS_LIST (CONS (MIRROR m nil) (CONS (PRED (EQDEF (DOT nil a) a) 0) nil)) nil)");
}

// Names in the directory, to see that no temporary file is left.
std::vector<std::string> entries(const std::string &dir)
{
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  // A directory that cannot be opened gives an empty list, the same as an empty one. The checks
  // for leftovers rely on SetUp having created it.
  if (d == nullptr) return names;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  return names;
}

class PreprocessorTest : public ParserEnv {
 protected:
  void SetUp() override
  {
    // The base fixture is set up first because the new directory lies under its scratch path.
    ParserEnv::SetUp();
    tempdir = scratch + "/tmp";
    ASSERT_EQ(mkdir(tempdir.c_str(), 0700), 0);
    setenv("TEMPDIR", tempdir.c_str(), 1);
  }
  void TearDown() override
  {
    // The variable belongs to the whole process, so it is removed to keep it from reaching later
    // tests.
    unsetenv("TEMPDIR");
    ParserEnv::TearDown();
  }
  std::string tempdir;
};

TEST_F(PreprocessorTest, CppExpandsDefinesAndKeepsLineNumbers)
{
  if (access("/usr/bin/cc", X_OK) != 0) GTEST_SKIP() << "no C compiler for the C preprocessor";
  set_option("pp_list", "cpp");
  // The blank in the file name checks that the path reaches the preprocessor as one argument.
  std::string path = file("with space.smv",
                          "#define WIDTH 4\nMODULE main\nVAR x : 0..WIDTH;\n\nINVAR x = ;\n");
  set_input_file(opts, path.c_str());
  EXPECT_EQ(read_model_text("#define WIDTH 4\nMODULE main\nVAR x : 0..WIDTH;\n\nINVAR x = ;\n",
                            nullptr, "with space.smv"),
            1);
  EXPECT_NE(err().find("line 5: at token \";\": syntax error"), std::string::npos) << err();
  EXPECT_TRUE(entries(tempdir).empty());
  // The blanks around ".." are needed for the macro to expand: to the C preprocessor "0..WIDTH" is
  // a single number token, and WIDTH inside it would stay as it is.
  ASSERT_EQ(read_model_text("#define WIDTH 4\nMODULE main\nVAR x : 0 .. WIDTH;\n", nullptr,
                            "with space.smv"),
            0);
  EXPECT_EQ(sexp(car(car(cdr(car(parsed_tree))))), "(CONS (COLON x (TWODOTS 0 4)) nil)");
}

TEST_F(PreprocessorTest, ChainOfTwoLeavesNoTemporaryFile)
{
  if (access("/usr/bin/cc", X_OK) != 0 || access("/usr/bin/m4", X_OK) != 0)
    GTEST_SKIP() << "needs cc and m4";
  set_option("pp_list", "cpp m4");
  // N is defined for cpp and M for m4, so the range 2..3 can only come out if both ran, one on the
  // output of the other.
  ASSERT_EQ(read_model_text("#define N 2\nMODULE main\ndefine(`M', `3')\nVAR x : N..M;\n"), 0)
      << err();
  EXPECT_EQ(sexp(car(car(cdr(car(parsed_tree))))), "(CONS (COLON x (TWODOTS 2 3)) nil)");
  EXPECT_TRUE(entries(tempdir).empty());
  // The model file itself is kept.
  EXPECT_EQ(access((scratch + "/model.smv").c_str(), F_OK), 0);
}

TEST_F(PreprocessorTest, EarlySyntaxErrorIsNotBlamedOnThePreprocessor)
{
  if (access("/usr/bin/m4", X_OK) != 0) GTEST_SKIP() << "needs m4";
  set_option("pp_list", "m4");
  // Far more output than a pipe holds follows the error.
  std::string model = "MODULE main\nVAR x : ;\n";
  for (int i = 0; i < 20000; ++i) model += "VAR v" + std::to_string(i) + " : boolean;\n";
  bool completed = false;
  EXPECT_EQ(read_model_text(model, &completed), 1);
  EXPECT_TRUE(completed);
  EXPECT_NE(err().find("line 2: at token \";\": syntax error"), std::string::npos);
  EXPECT_EQ(err().find("failed (exit status"), std::string::npos) << err();
}

TEST_F(PreprocessorTest, FailingPreprocessorIsAnError)
{
  if (access("/usr/bin/m4", X_OK) != 0) GTEST_SKIP() << "needs m4";
  set_option("pp_list", "m4");
  // The flag starts true, so finding it false afterwards shows that the reading was really broken
  // off by an error.
  bool completed = true;
  // m4 stops with a non-zero status on m4exit(3) after writing part of it.
  read_model_text("MODULE main\nVAR x : boolean;\nm4exit(3)\nVAR y : boolean;\n", &completed);
  EXPECT_FALSE(completed);
  EXPECT_NE(err().find("preprocessor \"m4\" failed (exit status 3)"), std::string::npos) << err();
  EXPECT_TRUE(entries(tempdir).empty());
}

TEST_F(EntryPointTest, LongListsAndExpressionsParse)
{
  // One size is used for declarations, a sum, a case, an array and a chain of implications, so
  // both long lists and deeply nested expressions are covered.
  const int n = 50000;
  std::string model = "MODULE main\nVAR\n";
  for (int i = 0; i < n; ++i) model += " v" + std::to_string(i) + " : boolean;\n";
  model += "DEFINE s := v0";
  for (int i = 1; i < n; ++i) model += " + v" + std::to_string(i);
  model += ";\n  c := case\n";
  for (int i = 0; i < n; ++i) model += "  v" + std::to_string(i) + " : " + std::to_string(i) + ";\n";
  model += "esac;\n  a := [";
  for (int i = 0; i < n; ++i) model += (i ? ", " : "") + std::to_string(i);
  model += "];\nINVAR v0";
  for (int i = 1; i < n; ++i) model += " -> v" + std::to_string(i);
  model += "\n";
  // Only the start of the error text is shown, since a message could quote much of this very large
  // model.
  ASSERT_EQ(read_model_text(model), 0) << err().substr(0, 200);
  // Sections are stored last first: INVAR, then DEFINE, then VAR, which is the third element.
  node_ptr sections = cdr(car(parsed_tree));
  EXPECT_EQ(llength(car(car(cdr(cdr(sections))))), n);
  EXPECT_EQ(node_get_type(car(sections)), INVAR);
  // The test's own writer walks without recursion; it sees every term.
  node_ptr defines = car(car(cdr(sections)));
  // The defines are also stored last first, as a, c and s, so skipping two reaches s, whose second
  // child is the sum.
  node_ptr sum = cdr(car(cdr(cdr(defines))));
  std::string text = sexp(sum);
  EXPECT_EQ(text.substr(text.size() - 8), " v49999)");
  // Each of the n - 1 additions opens one parenthesis and a variable opens none, so the count
  // shows that no term was lost.
  EXPECT_EQ(std::count(text.begin(), text.end(), '('), n - 1);
}

}  // namespace
}  // namespace qorvy_test
