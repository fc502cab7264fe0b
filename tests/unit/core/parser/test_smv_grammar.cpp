// Parse-tree shapes of the model grammar: list orders, operator grouping,
// the nodes each construct builds, and the hand-over to the PSL reader.
#include "parser_env.h"

namespace qorvy_test {
namespace {

class SmvGrammarTest : public ParserEnv {
 public:
  // The expression of a command read with the given prefix, unwrapped from
  // its wrapper and context nodes.
  std::string expr(const char *prefix, const char *text)
  {
    // The text stands where a command has its first argument; slot 0, the place of the command
    // name, stays null. The PSL reader, in contrast, is given its text at index 0.
    const char *argv[2] = {nullptr, text};
    node_ptr tree = nullptr;
    // The prefix selects which kind of expression is read, and the tail closes the command, which
    // is why the texts in the tables carry no semicolon.
    int rc = Parser_ReadCmdFromString(env, 2, argv, prefix, ";\n", &tree);
    if (rc != 0 || tree == nullptr) return "<error: " + err() + ">";
    // The car steps into the wrapper and the cdr passes over the context to the expression.
    return sexp(cdr(car(tree)));
  }

  // Reads into the shared parsed_tree, so the text returned covers the whole list of modules and
  // each call replaces the result of the one before.
  std::string model(const std::string &text)
  {
    int rc = read_model_text(text);
    if (rc != 0) return "<error: " + err() + ">";
    return sexp(parsed_tree);
  }
};

struct ExprCase {
  const char *prefix;
  const char *text;
  const char *tree;
};

// The scanner decides some of these rows. "a-b" without blanks is one identifier, since names may
// contain a minus, while "a - b - c" is two subtractions grouped to the left. "0123" is decimal
// 123, not octal, and the prefix of F'1/2 is stored in lower case. A minus before a number is an
// operator in "-5" but is folded into the constant as a bound in "-5..3".
TEST_F(SmvGrammarTest, ExpressionsGroupAndBuildTheirNodes)
{
  // V and T have no nodes of their own here: "a V b" is built as not (not a U not b), and T
  // likewise from S, so later code meets only U and S. Arguments of a function are stored last
  // first, those of count in text order. The implication groups to the right and the equivalence
  // to the left.
  const ExprCase cases[] = {
      {"SIMPWFF ", "a -> b -> c", "(IMPLIES a (IMPLIES b c))"},
      {"SIMPWFF ", "a <-> b <-> c", "(IFF (IFF a b) c)"},
      {"SIMPWFF ", "c ? x : d ? y : z", "(IFTHENELSE (COLON c x) (IFTHENELSE (COLON d y) z))"},
      {"SIMPWFF ", "a - b - c", "(MINUS (MINUS a b) c)"},
      {"SIMPWFF ", "a-b", "a-b"},
      {"SIMPWFF ", "-5", "(UMINUS 5 nil)"},
      {"SIMPWFF ", "x in -5..3", "(SETIN x (TWODOTS -5 3))"},
      {"SIMPWFF ", "a + b * c", "(PLUS a (TIMES b c))"},
      {"SIMPWFF ", "a | b & c", "(OR a (AND b c))"},
      {"SIMPWFF ", "x.y[2].z", "(DOT (ARRAY (DOT x y) 2) z)"},
      {"SIMPWFF ", "w[3:0]", "(BIT_SELECTION w (COLON 3 0))"},
      {"SIMPWFF ", "f(a, b, c)", "(NFUNCTION f (CONS c (CONS b (CONS a nil))))"},
      {"SIMPWFF ", "{a, b, c}", "(UNION (UNION a b) c)"},
      {"SIMPWFF ", "case x : 1; esac", "(CASE (COLON x 1) FAILURE)"},
      {"SIMPWFF ", "0ub4_1010 = 0sd8_3", "(EQUAL uword:10 sword:3)"},
      {"SIMPWFF ", "1.5 + 2e3 + F'1/2", "(PLUS (PLUS 1.5 2e3) f'1/2)"},
      {"SIMPWFF ", "0123", "123"},
      {"SIMPWFF ", "count(a, b)", "(COUNT (CONS a (CONS b nil)) nil)"},
      {"SIMPWFF ", "signed word[8](x)", "(CAST_SIGNED (CAST_TO_UNSIGNED_WORD x 8) nil)"},
      {"NEXTWFF ", "next(x) = y", "(EQUAL (NEXT x nil) y)"},
      {"CTLWFF ", "A [ a U b ]", "(AU a b)"},
      {"CTLWFF ", "E [ a BU 1..2 b ]", "(EBU (EU a b) (TWODOTS 1 2))"},
      {"CTLWFF ", "EBF 0..3 p", "(EBF p (TWODOTS 0 3))"},
      {"LTLWFF ", "a V b", "(NOT (U (NOT a nil) (NOT b nil)) nil)"},
      {"LTLWFF ", "a T b", "(NOT (S (NOT a nil) (NOT b nil)) nil)"},
      {"LTLWFF ", "G [1, 3] p", "(G p (TWODOTS 1 3))"},
      {"LTLWFF ", "G next(x) = y", "(G (EQUAL (NEXT x nil) y) nil)"},
      {"COMPWFF ", "MIN [a, b]", "(MINU a b)"},
  };
  for (const ExprCase &c : cases) EXPECT_EQ(expr(c.prefix, c.text), c.tree) << c.text;
}

// "!" before a prefix formula of CTL or LTL negates the formula.
TEST_F(SmvGrammarTest, NegatedPrefixFormulas)
{
  // How far the negation reaches depends on what follows. In "!EX p = q" the operand of EX is the
  // whole equality, so NOT covers all of it; in "!p = q" it covers p alone. "!G [1, 2] p & q" ends
  // the negated formula before the "&". The last row shows that a CTL operator stays forbidden in
  // LTL after a negation too.
  const ExprCase cases[] = {
      {"CTLWFF ", "!EF x", "(NOT (EF x nil) nil)"},
      {"CTLWFF ", "x & !AX x", "(AND x (NOT (AX x nil) nil))"},
      {"CTLWFF ", "!A [p U q]", "(NOT (AU p q) nil)"},
      {"CTLWFF ", "!E [p U q]", "(NOT (EU p q) nil)"},
      {"CTLWFF ", "!!EBF 1..2 p", "(NOT (NOT (EBF p (TWODOTS 1 2)) nil) nil)"},
      {"CTLWFF ", "!EX p = q", "(NOT (EX (EQUAL p q) nil) nil)"},
      {"CTLWFF ", "!p = q", "(EQUAL (NOT p nil) q)"},
      {"LTLWFF ", "!G x", "(NOT (G x nil) nil)"},
      {"LTLWFF ", "!(F x)", "(NOT (F x nil) nil)"},
      {"LTLWFF ", "!X !G x", "(NOT (X (NOT (G x nil) nil) nil) nil)"},
      {"LTLWFF ", "!G [1, 2] p & q", "(AND (NOT (G p (TWODOTS 1 2)) nil) q)"},
      {"LTLWFF ", "!EF x", "<error>"},
  };
  for (const ExprCase &c : cases) {
    std::string got = expr(c.prefix, c.text);
    // "<error>" in the table is only a marker. expr() returns the report behind "<error: ", so the
    // start of the text is compared (rfind from position 0 finds a prefix only) and the message is
    // searched for separately.
    if (std::string(c.tree) == "<error>") {
      EXPECT_EQ(got.rfind("<error", 0), 0u) << c.text << ": " << got;
      EXPECT_NE(got.find("unexpected CTL operator"), std::string::npos) << got;
    }
    else {
      EXPECT_EQ(got, c.tree) << c.text;
    }
  }
}

TEST_F(SmvGrammarTest, ModelListsHoldTheirElementsLastFirst)
{
  // Modules, parameters, sections, declarations and scalar values are all put at the front of
  // their lists, so Bm comes before Am and y before x. The ASSIGN body is the exception: it is a
  // chain of AND nodes growing to the left from nil, which keeps init before next.
  std::string tree = model(
      "MODULE Am\nMODULE Bm(p, q)\n"
      "VAR x : boolean; y : {a, b, 3};\n"
      "ASSIGN init(x) := FALSE; next(x) := !x;\n"
      "DEFINE d := x; e := y;\n");
  EXPECT_EQ(tree,
            "(CONS (MODULE (MODTYPE Bm (CONS q (CONS p nil))) "
            "(CONS (DEFINE (CONS (EQDEF e y) (CONS (EQDEF d x) nil)) nil) "
            "(CONS (ASSIGN (AND (AND nil (EQDEF (SMALLINIT x nil) FALSE)) "
            "(EQDEF (NEXT x nil) (NOT x nil))) nil) "
            "(CONS (VAR (CONS (COLON y (SCALAR (CONS 3 (CONS b (CONS a nil))) nil)) "
            "(CONS (COLON x BOOLEAN) nil)) nil) nil)))) "
            "(CONS (MODULE (MODTYPE Am nil) nil) nil))");
}

struct SectionCase {
  const char *text;
  const char *section;
};

TEST_F(SmvGrammarTest, EverySectionBuildsItsNode)
{
  // Different keywords can share a node: FAIRNESS and JUSTICE both give JUSTICE, and MDEFINE gives
  // a DEFINE whose array elements keep their text order. The second child of a specification holds
  // its NAME or nil. A context after IN wraps the formula and has no nil root here, unlike that of
  // a PSL property. A bare VAR or ASSIGN is legal and gives an empty section.
  const SectionCase cases[] = {
      {"VAR", "(VAR nil nil)"},
      {"ASSIGN", "(ASSIGN nil nil)"},
      {"IVAR i : boolean;", "(IVAR (CONS (COLON i BOOLEAN) nil) nil)"},
      {"FROZENVAR f : 0..3;", "(FROZENVAR (CONS (COLON f (TWODOTS 0 3)) nil) nil)"},
      {"VAR m : sub(a, b);", "(VAR (CONS (COLON m (MODTYPE sub (CONS b (CONS a nil)))) nil) nil)"},
      {"VAR p : process sub;", "(VAR (CONS (COLON p (PROCESS (MODTYPE sub nil) nil)) nil) nil)"},
      {"VAR x[-1] : boolean;", "(VAR (CONS (COLON (ARRAY x -1) BOOLEAN) nil) nil)"},
      {"VAR w : unsigned word[4];", "(VAR (CONS (COLON w (UNSIGNED_WORD 4 nil)) nil) nil)"},
      {"VAR a : array 0..2 of boolean;",
       "(VAR (CONS (COLON a (ARRAY_TYPE (TWODOTS 0 2) BOOLEAN)) nil) nil)"},
      {"FUN f : integer * boolean -> real;",
       "(FUN (CONS (COLON f (NFUNCTION_TYPE (CONS BOOLEAN (CONS INTEGER nil)) REAL)) nil) nil)"},
      {"INIT x", "(INIT x nil)"},
      {"INVAR x;", "(INVAR x nil)"},
      {"TRANS next(x) = x", "(TRANS (EQUAL (NEXT x nil) x) nil)"},
      {"FAIRNESS p", "(JUSTICE p nil)"},
      {"JUSTICE p", "(JUSTICE p nil)"},
      {"COMPASSION (p, q)", "(COMPASSION (CONS p q) nil)"},
      {"SPEC AG p", "(SPEC (AG p nil) nil)"},
      {"CTLSPEC NAME n := EF p", "(SPEC (EF p nil) n)"},
      {"LTLSPEC G p IN m.s", "(LTLSPEC (CONTEXT (DOT m s) (G p nil)) nil)"},
      {"INVARSPEC x < 3", "(INVARSPEC (LT x 3) nil)"},
      {"COMPUTE MAX [a, b]", "(COMPUTE (MAXU a b) nil)"},
      {"CONSTANTS a, b.c;", "(CONSTANTS (CONS (DOT b c) (CONS a nil)) nil)"},
      {"MDEFINE m := [[1, 2], [3]];",
       "(DEFINE (CONS (EQDEF m (ARRAY_DEF (CONS (ARRAY_DEF (CONS 1 (CONS 2 nil)) nil) "
       "(CONS (ARRAY_DEF (CONS 3 nil) nil) nil)) nil)) nil) nil)"},
      {"ISA other", "(ISA other nil)"},
      {"PRED [2] <n> := x > 3;", "(PRED (EQDEF n (GT x 3)) 2)"},
      {"PSLSPEC always p;", "(PSLSPEC (PSL_OP_ALWAYS p nil) nil)"},
      {"PSLSPEC NAME q := never p;", "(PSLSPEC (PSL_OP_NEVER p nil) q)"},
  };
  for (const SectionCase &c : cases) {
    // The newline ends the section even where a row has no semicolon, and the frame around the
    // expected section is that of one module with one declaration.
    std::string tree = model(std::string("MODULE main\n") + c.text + "\n");
    EXPECT_EQ(tree, std::string("(CONS (MODULE (MODTYPE main nil) (CONS ") + c.section +
                        " nil)) nil)")
        << c.text;
  }
}

TEST_F(SmvGrammarTest, PredicateWithoutNameIsNamedByItsText)
{
  std::string tree = model("MODULE main\nPRED x > 3;\n");
  // The missing name is replaced by the printed expression, "x > 3", under a DOT with a nil left
  // side. The last child is 0 where no number in brackets was given; "PRED [2]" in the table above
  // stores 2 there.
  EXPECT_EQ(tree, "(CONS (MODULE (MODTYPE main nil) (CONS (PRED (EQDEF (DOT nil x > 3) (GT x 3)) 0) nil)) nil)");
}

TEST_F(SmvGrammarTest, ModelTextAfterAPslPropertyIsReadByTheModelScanner)
{
  // The PSL reader must stop right after ";" so that the VAR that follows on
  // the same line and the rest of the file reach the model grammar.
  std::string tree = model(
      "MODULE main\nPSLSPEC always (a -> next b); VAR x : boolean;\n"
      "PSLSPEC never a;\nINVAR x\n");
  // Sections are listed last first, so the tree reads from INVAR back to the first PSLSPEC. All
  // four being present shows that the scanner changed over and back twice, once in the middle of a
  // line.
  EXPECT_EQ(tree,
            "(CONS (MODULE (MODTYPE main nil) "
            "(CONS (INVAR x nil) (CONS (PSLSPEC (PSL_OP_NEVER a nil) nil) "
            "(CONS (VAR (CONS (COLON x BOOLEAN) nil) nil) "
            "(CONS (PSLSPEC (PSL_OP_ALWAYS (IMPLIES a (PSL_OP_NEXT b nil)) nil) nil) nil))))) nil)");
}

TEST_F(SmvGrammarTest, NodesCarryTheLinesOfTheirTokens)
{
  ASSERT_EQ(read_model_text("MODULE main\nVAR\n  x :\n boolean;\nSPEC\n\n AG x\n"), 0);
  node_ptr module = car(parsed_tree);
  EXPECT_EQ(node_get_lineno(module), 1);
  // SPEC was read last and so stands first in the list; VAR is the next one.
  node_ptr spec = car(cdr(module));
  EXPECT_EQ(node_get_lineno(spec), 5);
  EXPECT_EQ(node_get_lineno(car(spec)), 7);
  node_ptr decl = car(car(car(cdr(cdr(module)))));
  EXPECT_EQ(node_get_lineno(decl), 3);
}

// The lines a PSL property spans, and the newline right after PSLSPEC,
// count for the nodes read after it.
TEST_F(SmvGrammarTest, NodesAfterAPslPropertyCarryTheirOwnLines)
{
  ASSERT_EQ(read_model_text("MODULE main\nVAR x : boolean;\nPSLSPEC\n  always\n\n  x;\n"
                            "INVAR x\nPSLSPEC never x;\nDEFINE d :=\n x;\n"),
            0)
      << err();
  // The declarations are walked from the last one back: DEFINE, the second property, INVAR, the
  // first property. The type of each is asserted first, so a change of order stops the test before
  // lines of the wrong nodes are compared.
  node_ptr decls = cdr(car(parsed_tree));
  node_ptr define = car(decls);
  ASSERT_EQ(node_get_type(define), DEFINE);
  EXPECT_EQ(node_get_lineno(define), 9);
  EXPECT_EQ(node_get_lineno(car(car(define))), 9);  // the ":=" of d
  node_ptr never = car(cdr(decls));
  ASSERT_EQ(node_get_type(never), PSLSPEC);
  EXPECT_EQ(node_get_lineno(never), 8);
  node_ptr invar = car(cdr(cdr(decls)));
  ASSERT_EQ(node_get_type(invar), INVAR);
  EXPECT_EQ(node_get_lineno(invar), 7);
  node_ptr always = car(cdr(cdr(cdr(decls))));
  ASSERT_EQ(node_get_type(always), PSLSPEC);
  EXPECT_EQ(node_get_lineno(always), 3);
}

TEST_F(SmvGrammarTest, LineDirectivesRenumberTheFollowingLine)
{
  ASSERT_EQ(read_model_text("MODULE main\n# 12 \"orig.smv\"\nVAR x : boolean;\n"), 0);
  node_ptr var = car(cdr(car(parsed_tree)));
  EXPECT_EQ(node_get_lineno(var), 12);
}

TEST_F(SmvGrammarTest, CommentsAreSkippedAndCountLines)
{
  ASSERT_EQ(read_model_text("MODULE main -- a comment\n/-- two\nlines --/ VAR x : boolean;\n"
                            "INVAR x -- at the end"),
            0);
  node_ptr sections = cdr(car(parsed_tree));
  // INVAR, read last, is first in the list, so VAR is taken from the second cell.
  EXPECT_EQ(node_get_lineno(car(cdr(sections))), 3);
}

TEST_F(SmvGrammarTest, UnterminatedMultilineCommentWarnsAndEndsAtEndOfInput)
{
  // The warning goes to standard output and not to the error stream of the fixture, so it has to
  // be captured around the parse.
  testing::internal::CaptureStdout();
  int rc = read_model_text("MODULE main\nVAR x : boolean;\n/-- no end");
  std::string out = testing::internal::GetCapturedStdout();
  // An open comment swallows the rest of the input but is no error: what was read before it is
  // still a complete model.
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("\n Warning: There is no terminator for multiline comment!\n"),
            std::string::npos);
}

TEST_F(SmvGrammarTest, BackwardCompatibleCaseConditionOneBecomesTrue)
{
  // With the option set, a condition written as 1 is replaced by TRUE while the tree is built. In
  // the table of expressions above, a 1 that is the value of a case arm stays a number.
  set_option("backward_compatibility", "1");
  EXPECT_EQ(expr("SIMPWFF ", "case 1 : a; esac"), "(CASE (COLON TRUE a) FAILURE)");
  const std::string text = err();
  // Text given on a command has no file, so the warning names <command-line>. The search stops
  // before the line number and goes on behind it in the next check, which leaves the number itself
  // open.
  EXPECT_NE(text.find("WARNING (file <command-line>, line "), std::string::npos) << text;
  EXPECT_NE(text.find(") : Deprecated use of \"1\" for case condition\n"), std::string::npos);
}

}  // namespace
}  // namespace qorvy_test
