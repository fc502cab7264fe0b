// The model-language, indenting and s-expression printers and the master
// printer's targets and indentation.
#include "../node_env.h"
#include "core/node/printers/MasterPrinter_private.h"
#include "core/node/printers/PrinterWffCore.h"
#include "core/node/node_errors.h"

#include <functional>

namespace qorvy_test {
namespace {

using PrinterTest = NodeEnv;

// Checks the exact text the printers give for small expressions, then the master printer's own
// handling of targets and indentation. A table row carries a function instead of a node: it
// receives the running fixture and builds its node just before text prints it. The later tests
// drive the master printer directly, choosing a target, printing and reading the result back. That
// printer keeps its target and collected text between calls, so those tests reset or close it
// themselves.
struct PrintRow {
  const char *name;
  std::function<node_ptr(NodeEnv &)> build;
  const char *expected;
};

TEST_F(PrinterTest, ModelSyntax)
{
  // Logical operators enclose themselves even at the top, as in ((a & b) & c). Arithmetic is
  // enclosed only where the surrounding operator asks for it: b - c under a plus is, a * 2 under a
  // plus is not.
  const PrintRow rows[] = {
      {"nested and", [](NodeEnv &e) {
         return e.node(AND, e.node(AND, e.atom("a"), e.atom("b")), e.atom("c"));
       }, "((a & b) & c)"},
      {"minus under plus", [](NodeEnv &e) {
         return e.node(PLUS, e.atom("a"), e.node(MINUS, e.atom("b"), e.atom("c")));
       }, "a + (b - c)"},
      {"plus under equal", [](NodeEnv &e) {
         return e.node(EQUAL, e.node(PLUS, e.atom("a"), e.atom("b")), e.atom("c"));
       }, "a + b = c"},
      {"not of equal", [](NodeEnv &e) {
         return e.node(NOT, e.node(EQUAL, e.atom("a"), e.atom("b")));
       }, "!(a = b)"},
      {"AG under and", [](NodeEnv &e) {
         return e.node(AND, e.node(AG, e.atom("a")), e.atom("b"));
       }, "(AG a & b)"},
      {"AG under not", [](NodeEnv &e) { return e.node(NOT, e.node(AG, e.atom("a"))); },
       "!(AG a)"},
      {"bounded G under not", [](NodeEnv &e) {
         // The bounds come from the right child, a COLON of 0 and 5, but are written before the
         // operand.
         return e.node(NOT, e.node(G, e.atom("p"), e.node(COLON, e.num(0), e.num(5))));
       }, "! G [0,5] p"},
      {"or and implies", [](NodeEnv &e) {
         return e.node(IMPLIES, e.node(OR, e.atom("a"), e.atom("b")), e.atom("c"));
       }, "((a | b) -> c)"},
      {"times under plus", [](NodeEnv &e) {
         return e.node(PLUS, e.node(TIMES, e.atom("a"), e.num(2)), e.num(1));
       }, "a * 2 + 1"},
      {"instance atom", [](NodeEnv &e) { return e.atom("x", 3); }, "x_3"},
      {"plain atom", [](NodeEnv &e) { return e.atom("x"); }, "x"},
      {"null", [](NodeEnv &) { return (node_ptr)nullptr; }, ""},
      {"no value", [](NodeEnv &) { return NODE_NO_VALUE; }, "*no value*"},
      {"case to failure", [](NodeEnv &e) {
         // A failure node as the last alternative marks a case without a default, so nothing is
         // printed for it; in the next row an ordinary last value becomes the TRUE branch.
         node_ptr fail = ErrorMgr_failure_make(e.errmgr_(), "no branch",
                                               FAILURE_CASE_NOT_EXHAUSTIVE, 3);
         return e.node(CASE, e.node(COLON, e.atom("a"), e.num(1)),
                       e.node(CASE, e.node(COLON, e.atom("b"), e.num(2)), fail));
       }, "case\na : 1;\nb : 2;\nesac"},
      {"case with default", [](NodeEnv &e) {
         return e.node(CASE, e.node(COLON, e.atom("a"), e.num(1)), e.num(3));
       }, "case\na : 1;\nTRUE : 3;\nesac"},
      {"if then else", [](NodeEnv &e) {
         return e.node(IFTHENELSE, e.node(COLON, e.atom("c"), e.atom("a")), e.atom("b"));
       }, " (c ? a : b) "},
      {"dot array bit", [](NodeEnv &e) {
         // The right child of BIT is the plain integer, not a NUMBER node, which is why it is
         // built with NODE_FROM_INT.
         return e.node(CONS, e.node(DOT, e.atom("m"), e.atom("v")),
                       e.node(CONS, e.node(ARRAY, e.atom("a"), e.num(3)),
                              e.node(CONS, e.node(BIT, e.atom("w"), NODE_FROM_INT(2)))));
       }, "m.v, a[3], w.2"},
      {"next and init", [](NodeEnv &e) {
         return e.node(EQUAL, e.node(NEXT, e.atom("x")), e.node(SMALLINIT, e.atom("y")));
       }, "next(x) = init(y)"},
      {"until paths", [](NodeEnv &e) { return e.node(EU, e.atom("a"), e.atom("b")); },
       "E [ a U b ] "},
      {"word type", [](NodeEnv &e) { return e.node(UNSIGNED_WORD, e.num(8)); }, "word[8]"},
      {"word constant", [](NodeEnv &e) { return e.word("0ub8_1010"); }, "0ud8_10"},
      {"bit selection", [](NodeEnv &e) {
         // A selection binds tighter than plus, so the sum is enclosed.
         return e.node(BIT_SELECTION, e.node(PLUS, e.atom("a"), e.atom("b")),
                       e.node(COLON, e.num(3), e.num(0)));
       }, "(a + b)[3 : 0]"},
      {"and with one child", [](NodeEnv &e) { return e.node(AND, e.atom("a"), nullptr); }, "a"},
      {"and without children", [](NodeEnv &e) { return e.node(AND, nullptr, nullptr); }, "TRUE"},
      {"context", [](NodeEnv &e) { return e.node(CONTEXT, e.atom("m"), e.atom("x")); }, "x IN m"},
      {"set", [](NodeEnv &e) {
         return e.node(SCALAR, e.node(CONS, e.atom("r"), e.node(CONS, e.atom("g"))));
       }, "{r, g}"},
  };
  for (const PrintRow &row : rows) {
    EXPECT_EQ(text(row.build(*this)), row.expected) << row.name;
  }
}

// A double minus starts a comment in the model language, so a prefix minus
// before a text that begins with one is followed by a blank.
TEST_F(PrinterTest, PrefixMinusNeverWritesTwoMinusSigns)
{
  const PrintRow rows[] = {
      {"negative number", [](NodeEnv &e) { return e.node(UMINUS, e.num(-5)); }, "- -5"},
      {"double negation", [](NodeEnv &e) { return e.node(UMINUS, e.node(UMINUS, e.atom("x"))); },
       "-(-x)"},
      {"unary minus of negative", [](NodeEnv &e) { return e.node(MINUS, e.num(-1), nullptr); },
       "- -1"},
      {"positive number", [](NodeEnv &e) { return e.node(UMINUS, e.num(5)); }, "-5"},
      // A negative signed word under a prefix operator is enclosed: its text
      // reads back as the minus of a positive word, which prints so.
      {"negative signed word", [](NodeEnv &e) {
         // The bits 11111101 are 253, and 253 - 256 = -3, so the word itself prints with a minus
         // and has to be enclosed.
         return e.node(UMINUS, e.word("0sb8_11111101", true));
       }, "-(-0sd8_3)"},
      {"negation of a negative signed word", [](NodeEnv &e) {
         return e.node(NOT, e.word("0sb8_11111101", true));
       }, "!(-0sd8_3)"},
      {"minus of the minus of a positive word", [](NodeEnv &e) {
         // Gives the same text as the negative word -3 under one minus: the inner minus joins the
         // word as -0sd8_3.
         return e.node(UMINUS, e.node(UMINUS, e.word("0sd8_3", true)));
       }, "-(-0sd8_3)"},
      // The least word is its own negation and reads back from its own
      // text: its minus is not printed twice.
      {"least signed word", [](NodeEnv &e) {
         // In eight signed bits 128 is 10000000, which is -128, and negating it gives 10000000
         // again.
         return e.node(UMINUS, e.word("0sd8_128", true));
       }, "-0sd8_128"},
      {"least signed word in an operand", [](NodeEnv &e) {
         // The suppressed minus does not remove the parentheses: as an operand of a selection the
         // text still starts with a minus and is enclosed.
         return e.node(BIT_SELECTION, e.node(UMINUS, e.word("0sd8_128", true)),
                       e.node(COLON, e.num(1), e.num(0)));
       }, "(-0sd8_128)[1 : 0]"},
      {"binary minus of negative", [](NodeEnv &e) {
         // A binary minus is followed by its own blank, so a negative right operand needs no
         // further separation.
         return e.node(MINUS, e.atom("a"), e.num(-2));
       }, "a - -2"},
  };
  for (const PrintRow &row : rows) {
    const std::string got = text(row.build(*this));
    EXPECT_EQ(got, row.expected) << row.name;
    // Checked apart from the exact text, so a new row whose expected text itself holds two
    // adjacent minus signs fails as well.
    EXPECT_EQ(got.find("--"), std::string::npos) << row.name;
  }
}

TEST_F(PrinterTest, IndentingPrinterLaysCasesOut)
{
  node_ptr c = node(CASE, node(COLON, atom("a"), num(1)), num(3));
  EXPECT_EQ(text(c, ENV_IWFF_PRINTER), "case\n    a : 1;\n    TRUE : 3;\nesac");
  // Inside an expression the branches line up after the word case.
  node_ptr e = node(EQDEF, atom("x"), c);
  // The branches start at the column where the word case ends: "x := " takes 5 columns and "case"
  // 4, which gives 9 blanks. At the top level the same rule gives 4.
  EXPECT_EQ(text(e, ENV_IWFF_PRINTER),
            "x := case\n         a : 1;\n         TRUE : 3;\nesac");
  // Everything else prints as the plain printer does.
  node_ptr plain = node(AND, node(AND, atom("a"), atom("b")), atom("c"));
  EXPECT_EQ(text(plain, ENV_IWFF_PRINTER), text(plain));
}

TEST_F(PrinterTest, SexpLayout)
{
  EXPECT_EQ(text(node(AND, atom("a"), atom("b")), ENV_SEXP_PRINTER),
            "\n(AND (ATOM a)\n(ATOM b)\n)\n");
  // A null child is written as Nil instead of being left out, so the number of children stays
  // visible.
  EXPECT_EQ(text(node(CONS, atom("a"), nullptr), ENV_SEXP_PRINTER),
            "\n(CONS (ATOM a)\n Nil )\n");
  EXPECT_EQ(text(num(7), ENV_SEXP_PRINTER), "\n(NUMBER 7)\n");
  EXPECT_EQ(text(node(TRUE, nullptr), ENV_SEXP_PRINTER), "(TRUE)\n");
  EXPECT_EQ(text(nullptr, ENV_SEXP_PRINTER), " Nil ");
  EXPECT_EQ(text(NODE_NO_VALUE, ENV_SEXP_PRINTER), "No value");
  // A type without a layout prints this marker and goes on, whereas the model-language printer
  // raises an internal error for a code it does not support.
  EXPECT_EQ(text(node(TYPEOF, atom("a")), ENV_SEXP_PRINTER),
            "\n\n ********* No Match \n********** Descriptor: 253 \n\n");
  // PSL nodes have no walker in this master.
  EXPECT_EQ(text(node(AND, node(PSL_OP_ALWAYS, atom("p")), nullptr), ENV_SEXP_PRINTER),
            "\n(AND  Nil )\n");
}

TEST_F(PrinterTest, SexpSpecialForms)
{
  node_ptr fail = ErrorMgr_failure_make(errmgr, "oops", FAILURE_DIV_BY_ZERO, 12);
  EXPECT_EQ(text(fail, ENV_SEXP_PRINTER),
            "(FAILURE line = 12, message = \"oops\", kind = 0)\n");
  // The right child is a plain integer and appears as 5, not as (NUMBER 5).
  EXPECT_EQ(text(node(GOTO, atom("l"), NODE_FROM_INT(5)), ENV_SEXP_PRINTER),
            "\n (GOTO (ATOM l)\n 5)\n\n");
  // VAR leaves out a null right child, while a null left child in the next check is still written
  // as Nil.
  EXPECT_EQ(text(node(VAR, atom("d"), nullptr), ENV_SEXP_PRINTER), "\n(VAR (ATOM d)\n)\n\n");
  EXPECT_EQ(text(node(VAR, nullptr, nullptr), ENV_SEXP_PRINTER), "\n(VAR  Nil )\n\n");
  EXPECT_EQ(text(node(BIT, atom("w"), NODE_FROM_INT(3)), ENV_SEXP_PRINTER),
            "\n(BIT (ATOM w)\n 3)\n");
  // The COLON cells hold raw values instead of nodes: an interned string with a line number, and
  // two C strings. They need a layout of their own, since walking them as ordinary children would
  // read text as nodes. The last two are printed without a separator, hence "tokbad".
  node_ptr syntax = node(SYNTAX_ERROR, node(COLON, (node_ptr)str("m.smv"), NODE_FROM_INT(4)),
                         node(COLON, (node_ptr) "tok", (node_ptr) "bad"));
  EXPECT_EQ(text(syntax, ENV_SEXP_PRINTER),
            "\n (SYNTAX_ERROR (COLON m.smv 4) (COLON tokbad))\n\n");
  EXPECT_EQ(text(word("0ub8_1010"), ENV_SEXP_PRINTER), "\n(NUMBER_UNSIGNED_WORD 0ud8_10)\n");
}

TEST_F(PrinterTest, WordConstantsFollowTheOutputFormat)
{
  struct Row {
    int base;
    const char *unsigned_text;
    const char *signed_text;
  };
  // The unsigned word is 10, which is 12 in octal and A in hexadecimal. The signed bits 11111010
  // are 250, or 372 and FA, and stand for -6. Only the decimal form writes a sign; the others show
  // the bit pattern.
  const Row rows[] = {{2, "0ub8_00001010", "0sb8_11111010"},
                      {8, "0uo8_12", "0so8_372"},
                      {10, "0ud8_10", "-0sd8_6"},
                      {16, "0uh8_A", "0sh8_FA"}};
  for (const Row &r : rows) {
    // The format is taken from the options when a word is printed, so it has to be set before text
    // is called.
    ASSERT_TRUE(set_output_word_format(opts, r.base));
    EXPECT_EQ(text(word("0ub8_1010")), r.unsigned_text);
    EXPECT_EQ(text(word("0sb8_11111010", true)), r.signed_text);
  }
  set_output_word_format(opts, 10);
}

TEST_F(PrinterTest, UnsupportedCodeIsAnInternalError)
{
  char *out = reinterpret_cast<char *>(1);
  // The protected call answers false when an error leaves the function, so the test goes on and
  // can read the message from the captured stream.
  const bool finished = ErrorMgr_protect(
      errmgr, [&] { out = sprint_node(printer(), node(SEMI, atom("a"), atom("b"))); });
  EXPECT_FALSE(finished);
  EXPECT_NE(err().find("printer_wff_core_print_node: not supported type = 146"),
            std::string::npos)
      << err();
}

// Master printer targets ----------------------------------------------------

TEST_F(PrinterTest, NewlinesReturnToTheTopIndentation)
{
  struct Row {
    int top;  // 0: empty stack
    bool push;
    const char *expected;
  };
  // The top of the stack is the number of blanks after a newline; with -1 the newline itself is
  // dropped and the two letters join.
  const Row rows[] = {{0, false, "a\nb"}, {4, true, "a\n    b"}, {-1, true, "ab"}};
  MasterPrinter_ptr p = printer();
  for (const Row &r : rows) {
    MasterPrinter_set_stream_type(p, PRINT_TO_STRING, nullptr, nullptr);
    // Text collects across calls, so without the reset a row would still carry the text of the one
    // before.
    MasterPrinter_reset_stream(p, 0);
    if (r.push) Slist_push(p->indent_stack, NODE_FROM_INT(r.top));
    EXPECT_TRUE(MasterPrinter_print_string(p, "a\nb"));
    EXPECT_STREQ(MasterPrinter_get_streamed_string(p), r.expected) << r.top;
  }
  MasterPrinter_reset_stream(p, 0);
}

TEST_F(PrinterTest, StringTargetAccumulatesUntilReset)
{
  MasterPrinter_ptr p = printer();
  MasterPrinter_set_stream_type(p, PRINT_TO_STRING, nullptr, nullptr);
  MasterPrinter_reset_stream(p, 0);
  MasterPrinter_print_string(p, "one ");
  // Selecting the same target again does not clear what has been collected: "one " is still in
  // front afterwards.
  MasterPrinter_set_stream_type(p, PRINT_TO_STRING, nullptr, nullptr);
  // Long enough that the string target has to hold far more than a short expression.
  std::string long_text(5000, 'x');
  MasterPrinter_print_string(p, long_text.c_str());
  EXPECT_EQ(std::string(MasterPrinter_get_streamed_string(p)), "one " + long_text);
  MasterPrinter_reset_stream(p, 0);
  EXPECT_STREQ(MasterPrinter_get_streamed_string(p), "");
  // The reset empties the text but keeps the target, so printing to the string can continue.
  EXPECT_EQ(MasterPrinter_get_stream_type(p), PRINT_TO_STRING);
}

TEST_F(PrinterTest, CallbackSeesEveryPieceAndCanFail)
{
  struct Sink {
    std::string text;
    int calls = 0;
    // Calls are counted from 1, so -1 matches none and the sink accepts everything.
    int fail_at = -1;
  } sink;
  StreamTypeArg target;
  // The lambda captures nothing, so the sink has to come in through the argument given to
  // set_stream_type. Returning 0 reports failure to the printer.
  target.callback = [](const char *piece, void *arg) {
    Sink *s = static_cast<Sink *>(arg);
    s->text += piece;
    return ++s->calls == s->fail_at ? 0 : 1;
  };
  MasterPrinter_ptr p = printer();
  MasterPrinter_set_stream_type(p, PRINT_TO_CALLBACK, &target, &sink);
  EXPECT_TRUE(MasterPrinter_print_node(p, node(AND, atom("a"), atom("b"))));
  EXPECT_EQ(sink.text, "(a & b)");
  // Assigned in place, because the printer still holds the address of this object.
  sink = Sink{};
  sink.fail_at = 2;
  // The expression arrives in more than one piece, so refusing the second one makes the whole
  // print answer false.
  EXPECT_FALSE(MasterPrinter_print_node(p, node(AND, atom("a"), atom("b"))));
  // Ends the use of the local sink before the test returns; the printer falls back to its default
  // target.
  MasterPrinter_close_stream(p);
  EXPECT_EQ(MasterPrinter_get_stream_type(p), PRINT_TO_DEFAULT);
}

TEST_F(PrinterTest, ClosingTheStandardOutputLeavesItOpen)
{
  MasterPrinter_ptr p = printer();
  StreamTypeArg target;
  target.file = stdout;
  MasterPrinter_set_stream_type(p, PRINT_TO_FILE, &target, nullptr);
  MasterPrinter_close_stream(p);
  // Both calls succeed only on a usable stream, and the empty string adds nothing to the test
  // output.
  EXPECT_NE(fflush(stdout), EOF);
  EXPECT_GE(fprintf(stdout, "%s", ""), 0);
}

TEST_F(PrinterTest, FileTargetAndUnhandledNodes)
{
  FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // The file stays open after printing, so the next call writes at the same position and the
  // caller closes it.
  EXPECT_TRUE(print_node(printer(), f, node(OR, atom("a"), atom("b"))));
  // A code no walker handles prints nothing and succeeds.
  EXPECT_TRUE(print_node(printer(), f, node(4000, atom("a"), nullptr)));
  std::rewind(f);
  char buf[64] = {0};
  size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
  // Only the first expression is in the file, which confirms that the second call wrote nothing.
  EXPECT_EQ(std::string(buf, n), "(a | b)");
  std::fclose(f);
}

}  // namespace
}  // namespace qorvy_test
