// PSL readers: grammar shapes and precedence, the class checks of the
// expression constructors, the operator correspondence, value sets and the
// fragment classification.
#include "core/parser/psl/pslExpr.h"
#include "core/parser/psl/pslNode.h"
#include "core/parser/psl/pslTokens.h"
#include "parser_env.h"

namespace qorvy_test {
namespace {

// Both helpers survive a reader that does not return: the call runs under ErrorMgr_protect, so an
// error that leaves the parse early becomes a status here and the test goes on.
class PslTest : public ParserEnv {
 public:
  // Parses a property from a string; null on failure.
  node_ptr psl(const char *text, int *rc_out = nullptr)
  {
    const char *argv[1] = {text};
    node_ptr tree = nullptr;
    int rc = -1;
    bool done = ErrorMgr_protect(errmgr, [&] { rc = Parser_read_psl_from_string(env, 1, argv, &tree); });
    // A parse that was cut short gives -1, which keeps it apart from the status 1 that the reader
    // itself returns for syntax and type errors.
    if (!done) rc = -1;
    if (rc_out != nullptr) *rc_out = rc;
    // The tree is handed on only with status 0, so whatever a failed parse stored in it never
    // reaches a test.
    return rc == 0 ? tree : nullptr;
  }
  // Folds the status into the text, so a failure shows in a comparison as "<error 1>" (the reader
  // returned) or "<error -1>" (it was left early) and no null tree is printed.
  std::string tree(const char *text)
  {
    int rc = 0;
    node_ptr t = psl(text, &rc);
    if (rc != 0) return "<error " + std::to_string(rc) + ">";
    return sexp(t);
  }
};

struct PslCase {
  const char *text;
  const char *tree;
};

TEST_F(PslTest, GrammarGroupsAsSpecified)
{
  // The rows pin precedence by their grouping. "next a until b" puts until below next, while "next
  // a -> b" puts next below the arrow, so until binds tightest and the arrow loosest. The arrow
  // groups to the left here, unlike in the model grammar, where a -> b -> c groups to the right.
  // Lists are stored last element first, so {a, b} holds b before a. A strong suffix implication
  // is marked by an empty NOT as its second child; "{a}(G b)" gets that mark without a "!".
  const PslCase cases[] = {
      {"G a -> b", "(G (IMPLIES a b) nil)"},
      {"next a -> b", "(IMPLIES (PSL_OP_NEXT a nil) b)"},
      {"next a until b", "(PSL_OP_NEXT (PSL_OP_UNTIL a b) nil)"},
      {"X a abort b", "(PSL_OP_ABORT (PSL_OP_X a nil) b)"},
      {"X a in b", "(PSL_OP_X (SETIN a b) nil)"},
      {"a -> b -> c", "(IMPLIES (IMPLIES a b) c)"},
      {"a ? b : c ? d : e", "(PSL_COND (COLON a b) (PSL_COND (COLON c d) e))"},
      {"a ? b : c -> d", "(IMPLIES (PSL_COND (COLON a b) c) d)"},
      {"a && b", "(AND a b)"},
      {"a || b", "(OR a b)"},
      {"+a", "a"},
      {"-a", "(UMINUS a nil)"},
      {"a == b", "(EQUAL a b)"},
      {"always {a ; b ; c}",
       "(PSL_OP_ALWAYS (PSL_SERE_SEQUENCE (PSL_SERE_BLOCK a nil) "
       "(PSL_SERE_SEQUENCE (PSL_SERE_BLOCK b nil) (PSL_SERE_BLOCK c nil))) nil)"},
      {"always {a | b [*2]}",
       "(PSL_OP_ALWAYS (PSL_SERE_REPEAT (PSL_REP_STAR (PSL_SERE_BLOCK (OR a b) nil) nil) 2) nil)"},
      {"always {a ; b [=2]}",
       "(PSL_OP_ALWAYS (PSL_SERE_SEQUENCE (PSL_SERE_BLOCK a nil) "
       "(PSL_SERE_REPEAT (PSL_REP_EQUAL b nil) 2)) nil)"},
      {"{a} |-> {b}",
       "(PSL_IMPL_OVERLAP (COLON (PSL_SERE_BLOCK a nil) (PSL_SERE_BLOCK b nil)) nil)"},
      {"{a} |=> {b}!",
       "(PSL_IMPL_NEXT (COLON (PSL_SERE_BLOCK a nil) (PSL_SERE_BLOCK b nil)) (NOT nil nil))"},
      {"{a}(G b)", "(PSL_IMPL_OVERLAP (COLON (PSL_SERE_BLOCK a nil) (G b nil)) (NOT nil nil))"},
      {"{a, b}", "(CONCATENATION (CONS b (CONS a nil)) nil)"},
      {"{2{a, b}}", "(CONCATENATION (CONS b (CONS a nil)) 2)"},
      {"case esac", "FAILURE"},
      {"forall i in {1, 2, 3} : p",
       "(PSL_REPLICATED (PSL_REPL_ALL i (SETIN nil (CONS 3 (CONS 2 (CONS 1 nil))))) p)"},
      {"forall i in boolean : a -> b",
       "(IMPLIES (PSL_REPLICATED (PSL_REPL_ALL i (SETIN nil BOOLEAN)) a) b)"},
      {"forall i in boolean : a & b",
       "(PSL_REPLICATED (PSL_REPL_ALL i (SETIN nil BOOLEAN)) (AND a b))"},
      {"forall i [0:3] in boolean : p",
       "(PSL_REPLICATED (PSL_REPL_ALL i (SETIN (PSL_BOUNDS 0 3) BOOLEAN)) p)"},
      {"next_event(b)[2](a)", "(PSL_OP_NEXT_EVENT a (COLON 2 b))"},
      {"X[3](a)", "(PSL_OP_X a (COLON 3 nil))"},
      {"a IN m.s", "(CONTEXT (DOT (DOT nil m) s) a)"},
      {"sequence {a}", "(PSL_SERE_BLOCK a nil)"},
      {"resize(a, (b))", "(WRESIZE a b)"},
      {"!(G a)", "(NOT (G a nil) nil)"},
      {"inf", "inf"},
      {"0.5", "0.5"},
      {"a--x", "a--x"},
  };
  for (const PslCase &c : cases) EXPECT_EQ(tree(c.text), c.tree) << c.text;
}

TEST_F(PslTest, SyntaxErrorsFailTheParse)
{
  // Several texts are near misses of accepted ones: "{a}" needs the word sequence before it, "! G
  // a" needs parentheses around G a, "{a} |-> G b" is written "{a}(G b)", and the second argument
  // of resize may be (b) but not b + 1.
  const char *bad[] = {"a b",          "{a}",     "{a} |-> G b",  "! G a",
                       "resize(a, b + 1)", "a IN m IN n", "always {a [= 1:2:3]}",
                       "{a}&&{b}&&{c}", "a[*2][=2]", "property"};
  for (const char *text : bad) {
    int rc = 0;
    EXPECT_EQ(psl(text, &rc), nullptr) << text;
    // Status 1, not -1, shows that the reader came back by itself after the error.
    EXPECT_EQ(rc, 1) << text;
  }
  // The stream is not cleared inside the loop, so these searches look at the reports of the whole
  // table together.
  EXPECT_NE(err().find("PSL parse error line "), std::string::npos);
  EXPECT_NE(err().find(": syntax error\n"), std::string::npos);
}

TEST_F(PslTest, NameAndContextOfAProperty)
{
  node_ptr t = psl("NAME p.q := a IN m.n[2]");
  ASSERT_NE(t, nullptr);
  // The name is no part of the returned tree. The reader leaves it in the global
  // psl_property_name, which has to be read before another property is parsed.
  EXPECT_EQ(sexp(psl_property_name), "(DOT p q)");
  // The context is rooted at nil, and the index wraps the whole path m.n; the name p.q above gets
  // no such root.
  EXPECT_EQ(sexp(t), "(CONTEXT (ARRAY (DOT (DOT nil m) n) 2) a)");
}

TEST_F(PslTest, TypeErrorsEndTheParseWithTheClassNames)
{
  int rc = 0;
  // The operand is 2 because the number 1 passes the Boolean test of the class checks, as
  // ClassChecks shows.
  EXPECT_EQ(psl("always 2", &rc), nullptr);
  EXPECT_EQ(rc, 1);
  // Both messages stand in one search string, which also fixes their order: the class names come
  // first and the located report follows directly.
  EXPECT_NE(err().find("\nType error: expected 'FL Property', got 'Numeric' instead.\n"
                       "PSL parse error line "),
            std::string::npos)
      << err();
  EXPECT_NE(err().find(": wrong type.\n"), std::string::npos);
}

TEST_F(PslTest, EqualityOfFlPropertiesIsRefused)
{
  int rc = 0;
  EXPECT_EQ(psl("(always a) = (always b)", &rc), nullptr);
  // One message covers the spellings of equality: "=" and "==" build the same EQUAL node, so the
  // operator that was typed is not named alone.
  EXPECT_NE(err().find("\nType error: unexpected expression type 'FL Property', used with "
                       "operator '=' or '!=' or '=='."),
            std::string::npos);
}

TEST_F(PslTest, PropertyFileNeedsItsSemicolon)
{
  // A property read from a string needs no semicolon, as the other tests show; in a file its
  // absence is an error. It is reported through status 1, so the protected call still completes.
  std::string path = file("p.psl", "always a\n");
  node_ptr out = nullptr;
  int rc = -1;
  bool done = ErrorMgr_protect(errmgr, [&] { rc = Parser_read_psl_from_file(env, path.c_str(), &out); });
  EXPECT_TRUE(done);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err().find("Unexpected end of file (did you forget a semicolon ';' ?)\n\n"),
            std::string::npos);
}

TEST_F(PslTest, PropertyFileIsReadWhole)
{
  node_ptr out = nullptr;
  std::string good = file("good.psl", "-- comment\nalways\n a;\n");
  EXPECT_EQ(Parser_read_psl_from_file(env, good.c_str(), &out), 0);
  EXPECT_EQ(sexp(out), "(PSL_OP_ALWAYS a nil)");
  // Text behind the semicolon does not give a status but leaves the call, hence the false result
  // of ErrorMgr_protect. The report quotes the rest from the first word on, "b c" with its
  // newline; the blank after the semicolon is gone.
  std::string extra = file("extra.psl", "always a; b c\n");
  bool done = ErrorMgr_protect(errmgr, [&] { Parser_read_psl_from_file(env, extra.c_str(), &out); });
  EXPECT_FALSE(done);
  EXPECT_NE(err().find("unexpected text left after parsing done : \"b c\n\"."), std::string::npos);
}

TEST_F(PslTest, ErrorLinesAddTheModelLine)
{
  // The model scanner is at line 3 when it hands over; the PSL scanner
  // reads two more lines before the error.
  read_model_text("MODULE main\nVAR x : boolean;\nPSLSPEC always\n\n x y;\n");
  EXPECT_NE(err().find("PSL parse error line 5: syntax error\n"), std::string::npos) << err();
}

// Errors of a second property count the lines of the first one, and an
// error on the line after PSLSPEC is reported at that line.
TEST_F(PslTest, ErrorLinesAfterAnEarlierProperty)
{
  read_model_text("MODULE main\nVAR x : boolean;\nPSLSPEC always\n\n x;\nPSLSPEC\n never ) x;\n");
  EXPECT_NE(err().find("PSL parse error line 7: syntax error\n"), std::string::npos) << err();
}

TEST_F(PslTest, ScannerDropsInvalidCharacters)
{
  // Dropping "%" leaves "a b", which fails for want of an operator.
  EXPECT_EQ(tree("a % b"), "<error 1>");
  EXPECT_NE(err().find("PSL parse error line "), std::string::npos);
  EXPECT_NE(err().find("Invalid character: %"), std::string::npos);
  // Here the rest is "a & b", so the parse succeeds although the character was reported: a bad
  // character alone does not fail a property.
  EXPECT_EQ(tree("a % & b"), "(AND a b)");
}

TEST_F(PslTest, IntegerLimitAndWordConstants)
{
  // 2147483647 is the largest value of a 32-bit signed int; one more is refused further down.
  EXPECT_EQ(tree("a = 2147483647"), "(EQUAL a 2147483647)");
  // The underscore between digits is skipped, so hexadecimal 1f gives 31. The printed form shows
  // the sign kind and the value but not the width 8.
  EXPECT_EQ(tree("a = 0uh8_1f"), "(EQUAL a uword:31)");
  // Lexically a word constant, but its digits are not binary.
  EXPECT_EQ(tree("a = 0ub8_1f"), "<error 1>");
  EXPECT_EQ(tree("a = 0sd16_12"), "(EQUAL a sword:12)");
  int rc = 0;
  EXPECT_EQ(psl("a = 2147483648", &rc), nullptr);
  EXPECT_NE(err().find("illegal integer: \"2147483648\""), std::string::npos);
}

// The operators are plain ints because source and result come from different enumerations, chosen
// by the kind. An expected -1 means that the operator is known but has no counterpart in the
// target.
struct ConvCase {
  PslConvKind kind;
  int op;
  int expected;
};

TEST_F(PslTest, OperatorCorrespondence)
{
  // The mapping is not one to one. Both "=" and "==" become EQUAL, yet EQUAL goes back to
  // PSL_TOK_EQ only; PSL_OP_X and PSL_OP_NEXT both become X. A round trip can therefore change the
  // operator.
  const ConvCase cases[] = {
      {PSL_CONV_TOKEN_TO_PSL, PSL_TOK_EQEQ, EQUAL},
      {PSL_CONV_TOKEN_TO_PSL, PSL_TOK_EQ, EQUAL},
      {PSL_CONV_PSL_TO_TOKEN, EQUAL, PSL_TOK_EQ},
      {PSL_CONV_PSL_TO_CORE, PSL_OP_NEVER, -1},
      {PSL_CONV_PSL_TO_CORE, PSL_BIT_SELECT, PSL_BIT_SELECT},
      {PSL_CONV_PSL_TO_CORE, PSL_BOUNDS, TWODOTS},
      {PSL_CONV_PSL_TO_CORE, PSL_OP_X, X},
      {PSL_CONV_PSL_TO_CORE, PSL_OP_NEXT, X},
      {PSL_CONV_PSL_TO_CORE, PSL_OP_ALWAYS, G},
      {PSL_CONV_TOKEN_TO_CORE, PSL_TOK_A, AU},
      {PSL_CONV_PSL_TO_PSL, PSL_GROUP, PSL_GROUP},
      {PSL_CONV_PSL_TO_CORE, PSL_GROUP, -1},
      {PSL_CONV_PSL_TO_TOKEN, PSL_GROUP, PSL_TOK_CONCATENATION},
      {PSL_CONV_TOKEN_TO_PSL, PSL_TOK_TILDE, PSL_OP_BITWISE_NOT},
  };
  for (const ConvCase &c : cases)
    EXPECT_EQ(psl_conv_op(env, c.kind, (PslOp)c.op), c.expected) << c.kind << " " << c.op;
}

TEST_F(PslTest, UnknownOperatorIsAnInternalError)
{
  // An operator the conversion does not take ends the command, unlike PSL_OP_NEVER in the table
  // above, which is known and answers -1. Callers have to expect both outcomes.
  bool done = ErrorMgr_protect(errmgr, [&] { psl_conv_op(env, PSL_CONV_TOKEN_TO_CORE, PSL_TOK_NEVER); });
  EXPECT_FALSE(done);
  EXPECT_NE(err().find("psl_conv_op: operator type not supported \"386\"\n"), std::string::npos);
  // X is a valid result of this conversion but not a valid source, so converting an operator twice
  // fails.
  done = ErrorMgr_protect(errmgr, [&] { psl_conv_op(env, PSL_CONV_PSL_TO_CORE, X); });
  EXPECT_FALSE(done);
}

TEST_F(PslTest, ValueSetsExpandInOrder)
{
  // The value set {a, 1:3, boolean, 7}, in text order.
  NodeMgr_ptr m = nodes();
  node_ptr a = NodeMgr_find_node(m, ATOM, (node_ptr)str("a"), nullptr);
  node_ptr range = NodeMgr_find_node(m, PSL_BOUNDS, psl_node_make_number(m, 1),
                                     psl_node_make_number(m, 3));
  // The list is built from its tail, so it stands in text order. A set that comes from the parser
  // stands the other way round.
  node_ptr set = psl_node_make_cons(
      m, a, psl_node_make_cons(m, range, psl_node_make_cons(m, NodeMgr_find_node(m, BOOLEAN, nullptr, nullptr),
                                                           psl_node_make_cons(m, psl_node_make_number(m, 7), nullptr))));
  node_ptr rep = NodeMgr_find_node(m, PSL_REPL_ALL, a, NodeMgr_find_node(m, SETIN, nullptr, set));
  // Expansion replaces each element in its place: 1:3 becomes 1, 2, 3 and boolean becomes TRUE,
  // FALSE, so four elements give seven values.
  node_ptr values = psl_node_get_replicator_normalized_value_set(env, rep);
  EXPECT_EQ(sexp(values),
            "(CONS a (CONS 1 (CONS 2 (CONS 3 (CONS TRUE (CONS FALSE (CONS 7 nil)))))))");
  // The caller owns the cells of the returned list. The loop frees the cells but not their
  // elements, and fetches the successor first because a freed cell must not be read.
  while (values != nullptr) {
    node_ptr next = cdr(values);
    NodeMgr_free_node(nodes(), values);
    values = next;
  }
  // A bare boolean is no list but the BOOLEAN node itself. It expands to FALSE before TRUE, the
  // reverse of the order inside a braced set.
  node_ptr t = psl("forall i in boolean : p");
  values = psl_node_get_replicator_normalized_value_set(env, psl_node_repl_prop_get_replicator(t));
  EXPECT_EQ(sexp(values), "(CONS FALSE (CONS TRUE nil))");
}

TEST_F(PslTest, DescendingRangeInAValueSetIsRefused)
{
  // The reader accepts {3:1}; the refusal comes only when the set is expanded. The bounds of a
  // repetition such as [*3:2] are already compared while reading.
  node_ptr t = psl("forall i in {3:1} : p");
  ASSERT_NE(t, nullptr);
  bool done = ErrorMgr_protect(errmgr, [&] {
    psl_node_get_replicator_normalized_value_set(env, psl_node_repl_prop_get_replicator(t));
  });
  EXPECT_FALSE(done);
  EXPECT_NE(err().find("Error in: "), std::string::npos);
}

TEST_F(PslTest, ContextsAreRootedAtTheMainModule)
{
  node_ptr a = NodeMgr_find_node(nodes(), ATOM, (node_ptr)str("a"), nullptr);
  node_ptr b = NodeMgr_find_node(nodes(), ATOM, (node_ptr)str("b"), nullptr);
  node_ptr ab = NodeMgr_find_node(nodes(), DOT, a, b);
  // The root goes under the leftmost name, so a.b becomes nil.a.b and the nesting of the other
  // parts stays as it was.
  EXPECT_EQ(sexp(psl_node_context_to_main_context(nodes(), ab)), "(DOT (DOT nil a) b)");
  EXPECT_EQ(psl_node_context_to_main_context(nodes(), nullptr), nullptr);
  EXPECT_TRUE(psl_node_is_id_equal(ab, NodeMgr_find_node(nodes(), DOT, a, b)));
  // The order of the parts counts: a.b and b.a hold the same names but are different identifiers.
  EXPECT_FALSE(psl_node_is_id_equal(ab, NodeMgr_find_node(nodes(), DOT, b, a)));
}

TEST_F(PslTest, ShapeTestsOnNullAndDiamond)
{
  EXPECT_TRUE(psl_node_is_leaf(nullptr));
  EXPECT_FALSE(psl_node_is_sere(nullptr));
  node_ptr diamond = NodeMgr_find_node(nodes(), PSL_IMPL_DIAMOND, nullptr, nullptr);
  // Despite its prefix, the diamond operator is not in the family of suffix implications, which
  // the other tests show in the overlapping and the next form.
  EXPECT_FALSE(psl_node_is_suffix_implication(diamond));
}

// Each next operator was checked twice (once as a next, once as any
// operator): 60 of them in a row took 2^60 steps.
TEST_F(PslTest, ChainsOfNextAreClassifiedInLinearTime)
{
  std::string text = "a";
  // Wraps the text from the inside out, changing between the two forms: "next (a)", then
  // "next_event! (b) (next (a))", up to thirty of each. No time is measured; a return to doubled
  // checks would show as a test that does not finish.
  for (int i = 0; i < 60; ++i) text = (i % 2 == 0 ? "next (" : "next_event! (b) (") + text + ")";
  node_ptr t = psl(text.c_str());
  ASSERT_NE(t, nullptr) << err();
  EXPECT_TRUE(PslNode_is_handled_psl(env, t));
}

struct HandledCase {
  const char *text;
  bool handled;
  const char *message;  // printed when refused ("" for silent)
};

TEST_F(PslTest, HandledFragment)
{
  // Small changes to a sequence decide the answer. a[*] alone can match nothing and is refused,
  // but followed by b it is accepted. As a premise, a[*] and a[+] have no upper bound and are
  // refused, while a[*3] is accepted. "EX a" is the row that is refused without a message.
  const HandledCase cases[] = {
      {"always {a ; b}", true, ""},
      {"always {a[*]}", false, "PSL SERE expression contains an unsupported feature."},
      {"always {a[*] ; b}", true, ""},
      {"{a} |-> {b}", false, "Weak suffix implications are not currently supported."},
      {"{a} |-> {b}!", true, ""},
      {"{a[*]} |-> {b}!", false, "Premise in suffix implication contains an unsupported feature."},
      {"{a[+]} |-> {b}!", false, "Premise in suffix implication contains an unsupported feature."},
      {"{a[*3]} |-> {b}!", true, ""},
      {"next_event(always b)(a)", false, "PSL next expression contains an unsupported feature."},
      {"EX a", false, ""},
      {"a until b", true, ""},
      {"a || b", true, ""},
      {"a xnor b", true, ""},
      {"within(a, b) {c}", false, "PSL operator not currently supported."},
  };
  for (const HandledCase &c : cases) {
    node_ptr t = psl(c.text);
    ASSERT_NE(t, nullptr) << c.text;
    // Clears the stream after parsing, so that only messages of the classification are searched.
    // Both calls are needed: ftruncate does not move the file position, and without the rewind the
    // next report would be written beyond the new end.
    std::rewind(errors);
    ASSERT_EQ(ftruncate(fileno(errors), 0), 0);
    EXPECT_EQ(PslNode_is_handled_psl(env, t), c.handled) << c.text;
    if (c.message[0] != '\0') {
      EXPECT_NE(err().find(c.message), std::string::npos) << c.text << ": " << err();
      EXPECT_NE(err().find("In PSL expression '"), std::string::npos);
    } else if (!c.handled) {
      // A silent refusal must leave the stream entirely empty, not just free of one message.
      EXPECT_EQ(err(), "") << c.text;
    }
  }
}

TEST_F(PslTest, NextOfABranchingOperandIsRefused)
{
  node_ptr a = NodeMgr_find_node(nodes(), ATOM, (node_ptr)str("a"), nullptr);
  // The same EX that is refused silently at the top of a property is reported when it is the
  // operand of a next, because the message then comes from the check of the next expression.
  node_ptr t = NodeMgr_find_node(nodes(), PSL_OP_NEXT, NodeMgr_find_node(nodes(), EX, a, nullptr), nullptr);
  EXPECT_FALSE(PslNode_is_handled_psl(env, t));
  EXPECT_NE(err().find("PSL next expression contains an unsupported feature."), std::string::npos);
}

TEST_F(PslTest, HandledSeresAndRepetitions)
{
  // no_empty asks for a sequence that cannot match nothing. That is why {a[*]} | {b} passes
  // without the flag and fails with it. A count of 1:3 is read as a, or a twice, or a three times;
  // 0:2 is refused, as is the plain count 0.
  struct SereCase {
    const char *text;
    bool no_empty;
    bool handled;
  } cases[] = {
      {"sequence {{a[*]} | {b}}", false, true},
      {"sequence {{a[*]} | {b}}", true, false},
      {"sequence {{a[*]} & {b}}", false, false},
      {"sequence {{a[*3]} & {b}}", false, false},
      {"sequence {{a ; b}[*2]}", false, true},
      {"sequence {{a ; b}[*]}", false, false},
      {"sequence {{a ; b}[+]}", false, false},
      {"sequence {a[*0]}", false, false},
      {"sequence {a[=2]}", false, false},
      {"sequence {a[->2]}", false, false},
      // Ranges of numbers are unrolled into unions of counts.
      {"sequence {a[*1:3]}", true, true},
      {"sequence {{a ; b}[*2:3]}", false, true},
      {"sequence {{a ; b[*]}[*1:2]}", false, true},
      {"sequence {a[*0:2]}", false, false},
  };
  for (const SereCase &c : cases) {
    node_ptr t = psl(c.text);
    ASSERT_NE(t, nullptr) << c.text;
    EXPECT_EQ(psl_node_is_handled_sere(env, t, c.no_empty), c.handled) << c.text;
  }
  // Premises: a range of numbers is as bounded as a count; a bound that is
  // no number still ends the command.
  struct StarCase {
    const char *text;
    bool free;
  } stars[] = {{"sequence {a[*1:3]}", true}, {"sequence {a[*2] ; b[*1:2]}", true}, {"sequence {a[*]}", false}};
  for (const StarCase &c : stars) {
    node_ptr t = psl(c.text);
    ASSERT_NE(t, nullptr) << c.text;
    // Preset to the opposite of what is expected, so a call that ends early cannot pass the
    // comparison below by chance.
    bool got = !c.free;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { got = psl_node_is_unbound_star_free(env, t); })) << c.text;
    EXPECT_EQ(got, c.free) << c.text;
  }
  // A range that counts nothing is refused by the reader.
  EXPECT_EQ(psl("sequence {a[*3:2]}"), nullptr);
  EXPECT_NE(err().find("the low bound is above the high one"), std::string::npos);
  // A bound that is not a number still ends the command.
  node_ptr range = psl("sequence {a[*1:n]}");
  bool done = ErrorMgr_protect(errmgr, [&] { psl_node_is_handled_sere(env, range, false); });
  EXPECT_FALSE(done);
  EXPECT_NE(err().find("A number was expected but not found."), std::string::npos);
}

TEST_F(PslTest, PropositionalAndTemporalFragments)
{
  // A propositional tree belongs to both temporal fragments, so "a & b" is true in all three
  // columns. "G a" is linear only and "AG a" branching only. Unary minus and a braced sequence
  // fall outside all three.
  struct FragCase {
    const char *text;
    bool propositional, ltl, obe;
  } cases[] = {
      {"a & b", true, true, true},
      // xnor is a Boolean connective like xor: the automaton route checks it.
      {"a xnor b", true, true, true},
      {"-a", false, false, false},
      {"G a", false, true, false},
      {"AG a", false, false, true},
      {"a until b", false, true, false},
      {"always {a}", false, false, false},
  };
  for (const FragCase &c : cases) {
    node_ptr t = psl(c.text);
    ASSERT_NE(t, nullptr) << c.text;
    EXPECT_EQ(PslNode_is_propositional(t), c.propositional) << c.text;
    EXPECT_EQ(PslNode_is_ltl(t), c.ltl) << c.text;
    EXPECT_EQ(PslNode_is_obe(t), c.obe) << c.text;
  }
  // Null counts as a member of these fragments. Unary nodes such as (G a nil) have a null second
  // child.
  EXPECT_TRUE(PslNode_is_propositional(nullptr));
  EXPECT_TRUE(PslNode_is_ltl(nullptr));
}

TEST_F(PslTest, NextInsidePropositionalTrees)
{
  node_ptr x = NodeMgr_find_node(nodes(), ATOM, (node_ptr)str("x"), nullptr);
  node_ptr y = NodeMgr_find_node(nodes(), ATOM, (node_ptr)str("y"), nullptr);
  node_ptr next_x = NodeMgr_find_node(nodes(), NEXT, x, nullptr);
  EXPECT_TRUE(PslNode_propositional_contains_next(NodeMgr_find_node(nodes(), PLUS, next_x, y)));
  EXPECT_FALSE(PslNode_propositional_contains_next(NodeMgr_find_node(nodes(), PLUS, y, next_x)));
  EXPECT_TRUE(PslNode_is_trans_propositional(next_x));
  EXPECT_FALSE(PslNode_is_trans_propositional(NodeMgr_find_node(nodes(), AND, next_x, y)));
  // A next is accepted by the transition test above but not by the plain propositional one, so the
  // two cannot stand in for each other.
  EXPECT_FALSE(PslNode_is_propositional(next_x));
}

TEST_F(PslTest, ClassChecks)
{
  node_ptr two = psl_node_make_number(nodes(), 2);
  node_ptr one = psl_node_make_number(nodes(), 1);
  // The class alone does not decide: of two numeric nodes the number 1 passes as a Boolean and 2
  // does not, so the node has to be passed along with its class.
  EXPECT_TRUE(psl_expr_is_boolean(KLASS_NUMERIC, one));
  EXPECT_FALSE(psl_expr_is_boolean(KLASS_NUMERIC, two));
  // KLASS_NONE never satisfies a requirement, not even one for KLASS_NONE, which is why the
  // message names the same class twice.
  bool done = ErrorMgr_protect(errmgr, [&] { psl_expr_require_klass(env, KLASS_NONE, nullptr, KLASS_NONE); });
  EXPECT_FALSE(done);
  EXPECT_NE(err().find("expected 'None', got 'None' instead."), std::string::npos);
  // A class number outside the known ones still gives a printable name, so messages can use the
  // result directly.
  EXPECT_STREQ(psl_expr_klass_name(99), "Unknown");
}

}  // namespace
}  // namespace qorvy_test
