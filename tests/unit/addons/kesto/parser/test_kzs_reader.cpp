// The kzs scanner, grammar, kind check and readers, through the readers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "addons/kesto/parser/kestoParser.h"
#include "addons/kesto/parser/kestoParserInt.h"
#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/ustring.h"
#include "support/framework_env.h"

namespace {

using qorvy_test::FrameworkEnv;

// Works on strings through one started framework per test. read() gives the result code, formula()
// turns a successful parse into text by way of sexp(), and err() hands over the messages written
// since its last call, so exact comparisons stay possible within one test.
class KzsReader : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fw.up<qorvy_test::kReaderLayer>();
    env = fw.env();
    opts = fw.opts();
    errmgr = fw.errmgr();
    errors = fw.capture_errors();
    unset_batch(opts);
  }
  void TearDown() override { fw.down(); }

  // What the error stream received since the last call.
  std::string err()
  {
    const std::string all = FrameworkEnv::read_file(errors);
    const std::string fresh = all.substr(seen);
    seen = all.size();
    return fresh;
  }
  // Length of the captured error text already handed out by err(). A test that wants an exact
  // message must first drain what earlier reads left behind.
  size_t seen = 0;

  // -1 when an error left the reader.
  int read(const std::string &text, bool expr)
  {
    // Three outcomes are told apart: 0 for a good read, 1 for an error the parser or kind check
    // returned, and -1 when control left through the error manager before rc was set.
    int rc = -1;
    if (!ErrorMgr_protect(errmgr, [&] { rc = KestoParser_ReadKZSFromString(env, text.c_str(), expr); }))
      return -1;
    return rc;
  }

  // Leaves as their text, other nodes as (type left right).
  static std::string sexp(node_ptr n)
  {
    // Recurses on both sides, so it is meant for small trees; DeepInputs applies it to single
    // names and numbers and not to its long chains.
    if (n == nullptr) return "nil";
    const int t = node_get_type(n);
    if (t == ATOM || t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP)
      return UStringMgr_get_string_text((string_ptr)car(n));
    if (t == NUMBER) return std::to_string(node_get_int(n));
    if (t == TRUE) return "TRUE";
    if (t == FALSE) return "FALSE";
    // The left side of a port node is a plain integer, its direction, and not a node. Following it
    // with car as in the general case would treat a small number as a pointer.
    if (t == 7565) return "(7565 " + std::to_string(node_get_int(n)) + " " + sexp(cdr(n)) + ")";
    // Word constants are shown by node type alone, which is why the table expects just 215 for
    // 0ub8_101 and 216 for 0sd16_12.
    if (t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD) return std::to_string(t);
    return "(" + std::to_string(t) + " " + sexp(car(n)) + " " + sexp(cdr(n)) + ")";
  }

  // Reads text as a lone expression. Both kinds of failure, 1 and -1, collapse into "ERROR", so a
  // row expecting that does not say which stage refused the text.
  std::string formula(const std::string &text)
  {
    if (read(text, true) != 0) return "ERROR";
    return sexp(kesto_parsed);
  }

  FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  OptsHandler_ptr opts = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  FILE *errors = nullptr;
};

struct Case {
  const char *text;
  const char *tree;
};

TEST_F(KzsReader, FormulaTrees)
{
  // The rows fix precedence and the shape of lists. In "a -> b ? c : d" the implication is the
  // condition, while in "a ? b : c -> d" the whole conditional is the left side of the
  // implication. Arguments come out reversed: f(a, b, c) holds c, b, a. After a range, "0..n (p)"
  // takes p as the body, but "0..n (p) (q)" reads n(p) as a call and q as the body.
  const Case cases[] = {
      {"a -> b ? c : d", "(154 (153 (163 a b) c) d)"},
      {"a ? b : c -> d", "(163 (154 (153 a b) c) d)"},
      {"a ? b : c | d", "(154 (153 a b) (165 c d))"},
      {"X a U b", "(177 (184 a nil) b)"},
      {"G a = b", "(185 (191 a b) nil)"},
      {"X a & b", "(168 (184 a nil) b)"},
      {"!a & b", "(168 (169 a nil) b)"},
      {"a -> b -> c", "(163 a (163 b c))"},
      {"exists i in s such that a -> b", "(7509 (7510 i s) (163 a b))"},
      {"exists i in s such that a ? b : c", "(154 (153 (7509 (7510 i s) a) b) c)"},
      {"forall i in s (p)", "(7508 (7510 i s) p)"},
      {"exists i in 0..3 (p(i))", "(7509 (7510 i (148 0 3)) (242 p (144 i nil)))"},
      // A range ending in a name or starting with a call, before the body.
      {"forall i in 0..n (p)", "(7508 (7510 i (148 0 n)) p)"},
      {"exists i in 0..n (p & q)", "(7509 (7510 i (148 0 n)) (168 p q))"},
      {"forall i in 0..f(x) (p)", "(7508 (7510 i (148 0 (242 f (144 x nil)))) p)"},
      {"forall i in f(x)..n (p)", "(7508 (7510 i (148 (242 f (144 x nil)) n)) p)"},
      {"forall i in 0..n (p) (q)", "(7508 (7510 i (148 0 (242 n (144 p nil)))) q)"},
      {"forall i in 1..* (p)", "(7508 (7510 i (148 1 (7514 nil nil))) p)"},
      {"exists i in s such that p(i)", "(7509 (7510 i s) (242 p (144 i nil)))"},
      {"exists i in 0..n such that q", "(7509 (7510 i (148 0 n)) q)"},
      {"a V b", "(169 (177 (169 a nil) (169 b nil)) nil)"},
      {"a T b", "(169 (176 (169 a nil) (169 b nil)) nil)"},
      {"f(a, b, c)", "(242 f (144 c (144 b (144 a nil))))"},
      {"next((a & b))", "(205 (168 a b) nil)"},
      {"time_until(p) = 3", "(191 (7012 p nil) 3)"},
      {"STEP", "(184 TRUE nil)"},
      {"INTEGER", "INTEGER"},
      {"Fx & F1", "(168 Fx F1)"},
      {"F x", "(186 x nil)"},
      {"1.e5", "(207 1 e5)"},
      {"a->b", "(194 a- b)"},
      {"0b_G", "ERROR"},
      {"f'1/2", "f'1/2"},
      {"0ub8_101", "215"},
      {"0sd16_12", "216"},
      {"a + b * c", "(200 a (202 b c))"},
      {"in the futurex", "(186 x nil)"},
      {"\"q\nr\"", "\"q\nr\""},
  };
  // EXPECT lets the remaining rows run after a mismatch. The streamed err() is evaluated on
  // failure alone, so passing rows do not move its position.
  for (const Case &c : cases) EXPECT_EQ(formula(c.text), c.tree) << c.text << "\n" << err();
}

TEST_F(KzsReader, SyntaxErrorsAndKindChecks)
{
  // These are near misses of accepted forms: next(a & b) is refused while next((a & b)) appears in
  // FormulaTrees, and time_until(p) needs a comparison around it. Either failure code will do
  // here; ExactMessages tells them apart.
  const char *rejected[] = {
      "next(a & b)", "f(G x)", "time_until(p)", "there exists i of type integer such that p",
      "a union b", "REFINE", "for  all i in s (p)", "f((G x))", "count(next(x))",
      "next(next(x))", "!a = b", "change(x) = y", "(a + b).c", "12345678901234567890",
      "forall i in 0..n", "forall i in 0..n (p", "forall i in 0..n (p))",
  };
  for (const char *t : rejected) EXPECT_NE(read(t, true), 0) << t;
}

TEST_F(KzsReader, ExactMessages)
{
  // The first message can be compared whole because nothing was written before it.
  EXPECT_EQ(read("COMPONENT A INTERFACE x boolean;", false), 1);
  EXPECT_EQ(err(), "\nline 1: at token \"boolean\": syntax error\n");
  EXPECT_EQ(read("f((G x))", true), 1);
  EXPECT_NE(err().find("syntax error: unexpected temporal operator in expr:\n"), std::string::npos);
  EXPECT_EQ(read("count(next(x))", true), 1);
  EXPECT_NE(err().find("unexpected 'next' operator"), std::string::npos);
  EXPECT_EQ(read("(a + b).c", true), 1);
  EXPECT_NE(err().find("incorrect DOT expression"), std::string::npos);
  // From here on the text fails in the scanner, which leaves through the error manager, hence -1
  // where the grammar and kind errors above gave 1.
  EXPECT_EQ(read("a @ b", true), -1);
  EXPECT_NE(err().find("illegal character : \"@\""), std::string::npos);
  EXPECT_EQ(read("#pragma once\nx", true), -1);
  EXPECT_NE(err().find("Unexpected preprocessor directive:\n #pragma once\n"), std::string::npos);
  EXPECT_EQ(read("99999999999", true), -1);
  EXPECT_NE(err().find("number out of range"), std::string::npos);
}

TEST_F(KzsReader, StringReadRestoresInputFileOnErrors)
{
  // Reading from a string must not disturb the input file option, whether the read is cut short by
  // a scanner error or ends normally; the two reads cover both ways out.
  set_input_file(opts, "mine.kzs");
  EXPECT_EQ(read("a @ b", true), -1);
  EXPECT_STREQ(get_input_file(opts), "mine.kzs");
  EXPECT_EQ(read("a & b", true), 0);
  EXPECT_STREQ(get_input_file(opts), "mine.kzs");
}

TEST_F(KzsReader, Specifications)
{
  ASSERT_EQ(read("COMPONENT A INTERFACE x : boolean; COMPONENT B system INTERFACE "
                 "INPUT PORT y : boolean; PARAMETER f : integer * boolean -> real;",
                 false), 0) << err();
  // A component node 7551 holds its name and then a pair of interface and refinement lists, the
  // latter nil here. In a port node 7565 the number is the direction: 4 for x, declared without a
  // port keyword, and 2 for INPUT PORT y. The type "integer * boolean -> real" keeps its parameter
  // types in reverse, boolean (141) before integer (212).
  EXPECT_EQ(sexp(kesto_parsed),
            "(144 nil (144 (7551 A (144 (144 (7565 4 (7552 x (141 nil nil))) nil) nil)) "
            "(144 (7551 (7567 B nil) (144 (144 (7565 2 (7552 y (141 nil nil))) "
            "(144 (7553 f (243 (144 (141 nil nil) (144 (212 nil nil) nil)) (213 nil nil))) nil)) nil)) nil)))");
  ASSERT_EQ(read("COMPONENT A INTERFACE REFINEMENT CONSTRAINT a -> b", false), 0) << err();
  // A lone formula is no specification.
  EXPECT_EQ(read("a & b", false), 1);
  err();
  // # N makes the next line N.
  err();
  EXPECT_EQ(read("# 7 \"f.kzs\"\nCOMPONENT A INTERFACE x boolean;", false), 1);
  EXPECT_EQ(err(), "\nline 7: at token \"boolean\": syntax error\n");
}

TEST_F(KzsReader, CommentsRunningToTheEndOfAString)
{
  // An unclosed "/--" simply runs to the end of the text. The last read shows that "--/" without
  // an opening is an ordinary line comment, so b does not become a stray second operand.
  EXPECT_EQ(read("a /-- never closed", true), 0);
  EXPECT_EQ(sexp(kesto_parsed), "a");
  EXPECT_EQ(read("a -- no newline", true), 0);
  EXPECT_EQ(read("a --/ b", true), 0);
}

TEST_F(KzsReader, DeepInputs)
{
  std::string chain = "a0";
  // One operator chain of 100000 operands; the parse has to cope with its length without the stack
  // growing with each operand.
  for (int i = 1; i < 100000; ++i) chain += " & a" + std::to_string(i);
  EXPECT_EQ(read(chain, true), 0) << err();
  // Lists of any length keep the parser's stack flat, in source order.
  std::string ports = "COMPONENT A INTERFACE\n";
  for (int i = 0; i < 20000; ++i) ports += "p" + std::to_string(i) + " : boolean;\n";
  ASSERT_EQ(read(ports + "PROVIDED OPERATION PORT op(IN a : integer, OUT b : boolean, c : real) : void;",
                 false), 0) << err();
  // Goes from the root to the first component's interface list. Its first entry must be p0, which
  // proves that a list of 20001 declarations is not handed over reversed.
  node_ptr decls = car(cdr(car(cdr(kesto_parsed))));
  EXPECT_EQ(sexp(car(cdr(car(decls)))), "p0");
  std::string cases = "case ";
  for (int i = 0; i < 20000; ++i) cases += "x = " + std::to_string(i) + " : " + std::to_string(i) + "; ";
  ASSERT_EQ(read(cases + "esac", true), 0) << err();
  node_ptr first = kesto_parsed;
  EXPECT_EQ(node_get_type(first), CASE);
  // A case node holds its first arm on the left and the rest on the right; cdr of the arm is its
  // value, here the 0 of "x = 0 : 0".
  EXPECT_EQ(sexp(cdr(car(first))), "0");
  // Nested parentheses, unlike the lists above, need parser stack for each level, so 10001 of them
  // exceed its limit.
  std::string deep(10001, '(');
  deep += "a";
  deep += std::string(10001, ')');
  err();
  // The parser's exhausted-stack result 2 reaches the caller as a failed read.
  EXPECT_EQ(read(deep, true), 1);
  EXPECT_NE(err().find("memory exhausted"), std::string::npos);
  // The parser itself tells exhaustion (2) from a syntax error (1).
  for (const auto &[text, want] : {std::pair<std::string, int>{"COMPONENT A INTERFACE CONTRACT c assume : " + deep +
                                                                   "; guarantee : b;", 2},
                                   {"COMPONENT A INTERFACE x boolean;", 1},
                                   {"COMPONENT A INTERFACE x : boolean;", 0}}) {
    // The loop calls the parser directly and not through a reader, so the globals it works on have
    // to be set by hand before each text, including the line number, which would otherwise carry
    // on from the previous one.
    __kesto_parser_env__ = env;
    kesto_parsed = nullptr;
    kesto_yylineno = 1;
    kesto_start_token = 0;
    YY_BUFFER_STATE buffer = kesto_yy_scan_string(text.c_str());
    EXPECT_EQ(kesto_yyparse(), want) << text.substr(0, 40);
    kesto_yy_delete_buffer(buffer);
  }
  err();
}

TEST_F(KzsReader, Files)
{
  // Opening a missing file leaves the reader through the error manager, so the outer lambda
  // reports -1 as read() does for strings.
  EXPECT_EQ([&] {
    int rc = -1;
    if (!ErrorMgr_protect(errmgr, [&] { rc = KestoParser_ReadKZSFromFile(env, "/nonexistent/x.kzs", false); }))
      return -1;
    return rc;
  }(), -1);
  EXPECT_NE(err().find("cannot open input file /nonexistent/x.kzs"), std::string::npos);
}

}  // namespace
