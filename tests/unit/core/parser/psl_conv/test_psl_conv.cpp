// PSL conversion to the core logics and SERE rewriting: properties read by
// the PSL reader, converted, and compared as trees; the refusals and the
// size bounds; PSL printed back and read again.
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/parser/psl/pslSere.h"
#include "../parser_env.h"

#include <string>

#include "core/utils/big_stack.h"

namespace qorvy_test {
namespace {

// Texts go through the PSL reader, then through the conversion or SERE rewriting under
// ErrorMgr_protect, and the result is compared as an s-expression or as a node pointer. Pointer
// comparison relies on equal nodes and strings being found again in the managers of the same
// environment. Error text piles up in err() during a test, so tests that expect a message note its
// size first and search from there. The last tests cover printing back and a very long sequence.
class PslConvTest : public ParserEnv {
 public:
  node_ptr psl(const std::string &text)
  {
    const char *argv[1] = {text.c_str()};
    node_ptr tree = nullptr;
    // Starting from -1 keeps a read that was cut short by an error from looking like a success,
    // which is 0.
    int rc = -1;
    const bool done = ErrorMgr_protect(
        errmgr, [&] { rc = Parser_read_psl_from_string(env, 1, argv, &tree); });
    // The ASSERT macros return without a value and cannot be used here, so a failed read is
    // recorded and null is returned. Callers that go on to use the tree have to check it.
    EXPECT_TRUE(done && rc == 0) << text << "\n" << err();
    return done && rc == 0 ? tree : nullptr;
  }

  // The core form as an s-expression, or "<error>" when refused.
  std::string core(const std::string &text)
  {
    // A text that does not parse gives a different marker from one that parses and is then
    // refused, so rows expecting "<error>" cannot pass because of a spelling mistake in the
    // property.
    node_ptr t = psl(text);
    if (t == nullptr) return "<unparsed>";
    node_ptr res = nullptr;
    if (!ErrorMgr_protect(errmgr, [&] { res = PslNode_convert_psl_to_core(env, t); })) {
      return "<error>";
    }
    return sexp(res);
  }

  string_ptr text_of(const char *text)
  {
    // The string is looked up in the environment's own string manager, so that an ATOM node built
    // on it can be the very node the reader made.
    return UStringMgr_find_string(USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR)), text);
  }

  std::string printed(node_ptr n)
  {
    // sprint_node hands over a C string that has to be released with free. It is copied first, and
    // a null result becomes an empty string.
    char *s = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string res = s != nullptr ? s : "";
    std::free(s);
    return res;
  }
};

struct Row {
  const char *psl;
  const char *core;
};

TEST_F(PslConvTest, TemporalOperatorsAndNextForms)
{
  // Unary operators show nil as their second child. A weak form is the strong one, or its left
  // side holding forever: "a until b" is U(a, b) or G a. Ranges are nested instead of listing each
  // step from the start: next_a[1:3](a) puts a at steps 1, 2 and 3 with three X, where separate
  // terms would need 1 + 2 + 3. A count on next_event! looks for the following b only from the
  // step after the previous one, hence the X inside the [2] row.
  const Row rows[] = {
      {"never a", "(G (NOT a nil) nil)"},
      {"always a", "(G a nil)"},
      {"eventually! a", "(F a nil)"},
      {"a before b", "(OR (U (NOT b nil) (AND a (NOT b nil))) (G (NOT b nil) nil))"},
      {"a before! b", "(U (NOT b nil) (AND a (NOT b nil)))"},
      {"a before!_ b", "(U (NOT b nil) a)"},
      {"a before_ b", "(OR (U (NOT b nil) a) (G (NOT b nil) nil))"},
      {"a until! b", "(U a b)"},
      {"a until b", "(OR (U a b) (G a nil))"},
      {"a until!_ b", "(U a (AND a b))"},
      {"a until_ b", "(OR (U a (AND a b)) (G a nil))"},
      {"[a W b]", "(OR (U a b) (G a nil))"},
      {"next a", "(X a nil)"},
      {"next![3](a)", "(X (X (X a nil) nil) nil)"},
      {"next[0](a)", "a"},
      {"next_a[1:3](a)", "(X (AND a (X (AND a (X a nil)) nil)) nil)"},
      {"next_e[0:2](a)", "(OR a (X (OR a (X a nil)) nil))"},
      {"next_event!(b)(a)", "(U (NOT b nil) (AND b a))"},
      {"next_event(b)(a)", "(OR (U (NOT b nil) (AND b a)) (G (NOT b nil) nil))"},
      {"next_event!(b)[2](a)", "(U (NOT b nil) (AND b (X (U (NOT b nil) (AND b a)) nil)))"},
      {"next_event_a!(b)[1:2](a)",
       "(AND (U (NOT b nil) (AND b a)) (U (NOT b nil) (AND b (X (U (NOT b nil) (AND b a)) nil))))"},
      {"next_event_e!(b)[2:3](a)",
       "(OR (U (NOT b nil) (AND b (X (U (NOT b nil) (AND b a)) nil))) "
       "(U (NOT b nil) (AND b (X (U (NOT b nil) (AND b (X (U (NOT b nil) (AND b a)) nil))) nil))))"},
      // value lists are read last value first
      {"forall i in {1, 2, 3} : x = i", "(AND (AND (EQUAL x 3) (EQUAL x 2)) (EQUAL x 1))"},
      {"forany i in {1, 2} : always (x = i)", "(OR (G (EQUAL x 2) nil) (G (EQUAL x 1) nil))"},
      {"forall i in boolean : always i", "(AND (G FALSE nil) (G TRUE nil))"},
      {"forall i in {0:2} : v[i]", "(AND (AND (ARRAY v 0) (ARRAY v 1)) (ARRAY v 2))"},
      {"forall i in {1} : (i.x & x.i)", "(AND (DOT i x) (DOT x i))"},
      {"AG (a ^ b)", "(AG (XOR a b) nil)"},
  };
  for (const Row &r : rows) EXPECT_EQ(core(r.psl), r.core) << r.psl << "\n" << err();
}

TEST_F(PslConvTest, ConditionalBecomesACaseWithAnImpossibleDefault)
{
  node_ptr t = psl("(c ? t : e)");
  ASSERT_NE(t, nullptr);
  node_ptr res = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { res = PslNode_convert_psl_to_core(env, t); }));
  // The expected tree is built in the same node manager as the result, because the final check
  // compares node pointers.
  NodeMgr_ptr m = nodes();
  auto id = [&](const char *n) {
    return NodeMgr_find_node(m, ATOM, (node_ptr)text_of(n), nullptr);
  };
  // The failure node must come out identical to the one made by the conversion, so its text and
  // number are part of what is checked.
  node_ptr failure = psl_node_make_failure(env, "Impossible failure", 3);
  // The else branch is a second CASE guarded by TRUE, so the failure node after it can never be
  // selected.
  node_ptr expected = NodeMgr_find_node(
      m, CASE, NodeMgr_find_node(m, COLON, id("c"), id("t")),
      NodeMgr_find_node(m, CASE,
                        NodeMgr_find_node(m, COLON, psl_node_make_true(m), id("e")), failure));
  // This compares pointers, not text; the s-expression only serves the failure message.
  EXPECT_EQ(res, expected) << sexp(res);
}

TEST_F(PslConvTest, SeresBecomeNextTimeFormulas)
{
  // In "{a ; b} |-> {c}!" the right side starts on the last letter of the left, so c is joined
  // with b; with |=> it moves one step further, under its own X. A trailing star may match
  // nothing, so "{a ; b[*]}" is just a. The && operator needs equal lengths, so two letters
  // against one give FALSE, while & lets the shorter side end early.
  const Row rows[] = {
      {"always {a ; b}", "(G (AND a (X b nil)) nil)"},
      {"always {a ; b ; c}", "(G (AND a (X (AND b (X c nil)) nil)) nil)"},
      {"always {{a} : {b}}", "(G (AND a b) nil)"},
      {"{a ; b} |-> {c}!", "(OR (NOT (AND a (X b nil)) nil) (AND a (X (AND b c) nil)))"},
      {"{a ; b} |=> {c}!",
       "(OR (NOT (AND a (X b nil)) nil) (AND a (X (AND b (X c nil)) nil)))"},
      {"{a} |-> {b ; c}!", "(OR (NOT a nil) (AND (AND a b) (X c nil)))"},
      {"{a ; b}(always c)", "(OR (NOT (AND a (X b nil)) nil) (AND a (X (AND b (G c nil)) nil)))"},
      {"always {a[*3]}", "(G (AND a (X (AND a (X a nil)) nil)) nil)"},
      {"always {a ; b[*]}", "(G a nil)"},
      {"always {a[*] ; b}", "(G (OR b (U a (AND a (X b nil)))) nil)"},
      {"always {a ; b[*] ; c}",
       "(G (OR (AND a (X c nil)) (AND a (X (U b (AND b (X c nil))) nil))) nil)"},
      {"always {a ; [*] ; c}",
       "(G (OR (AND a (X c nil)) (AND a (X (F (X c nil) nil) nil))) nil)"},
      {"always {a ; b[+]}", "(G (AND a (X (U b b) nil)) nil)"},
      {"always {a ; [+]}", "(G (AND a (X TRUE nil)) nil)"},
      {"always {a ; [+] ; c}", "(G (AND a (X (F (X c nil) nil) nil)) nil)"},
      {"always {{a ; b} & {c}}", "(G (AND (AND a c) (X b nil)) nil)"},
      {"always {{a ; b} && {c}}", "(G FALSE nil)"},
      {"always {{a ; b} && {c ; d}}", "(G (AND (AND a c) (X (AND b d) nil)) nil)"},
      {"always {{{a} | {b}} ; c}", "(G (OR (AND a (X c nil)) (AND b (X c nil))) nil)"},
      {"always {{a ; b} : {c ; d}}", "(G (AND a (X (AND (AND b c) (X d nil)) nil)) nil)"},
      {"always {{{a ; b} : {c ; d}} & {e}}",
       "(G (AND (AND a e) (X (AND (AND b c) (X d nil)) nil)) nil)"},
  };
  for (const Row &r : rows) EXPECT_EQ(core(r.psl), r.core) << r.psl << "\n" << err();
}

TEST_F(PslConvTest, LoneHolesStayUnfilled)
{
  // These rows look at the tree straight after SERE removal, before the change to core codes, so
  // the operators still carry their PSL_OP names.
  struct HoleRow {
    const char *psl;
    const char *rewritten;
  };
  const HoleRow rows[] = {
      {"always {[+] ; b}", "(PSL_OP_ALWAYS (PSL_OP_EVENTUALLY_S (PSL_OP_X_S b nil) nil) nil)"},
      {"always {a[+]}", "(PSL_OP_ALWAYS (PSL_OP_UNTIL_S a a) nil)"},
  };
  for (const HoleRow &r : rows) {
    node_ptr t = psl(r.psl);
    ASSERT_NE(t, nullptr);
    node_ptr res = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { res = PslNode_remove_sere(env, t); })) << err();
    EXPECT_EQ(sexp(res), r.rewritten) << r.psl;
  }
  // a plus that ends nothing: b until! b
  NodeMgr_ptr m = nodes();
  node_ptr b = NodeMgr_find_node(m, ATOM, (node_ptr)text_of("b"), nullptr);
  // The block is built by hand around an until formula instead of a proposition. Removing
  // disjunctions has to give back the formula without the block around it.
  node_ptr hole = NodeMgr_find_node(m, PSL_SERE_BLOCK, NodeMgr_find_node(m, PSL_OP_UNTIL_S, b, b),
                                    nullptr);
  EXPECT_EQ(sexp(psl_node_sere_remove_disj(env, hole)), "(PSL_OP_UNTIL_S b b)");
}

TEST_F(PslConvTest, RefusalsReportTheirReasons)
{
  struct Refusal {
    const char *psl;
    const char *message;
  };
  // One refusal can write two messages. Such a text is listed twice, each row looking for one of
  // them.
  const Refusal rows[] = {
      {"next_a[2:1](a)", "Next operators expect ranges with high bound greater than low bound."},
      {"next_a[2:1](a)", "invalid numeric value: 1"},
      {"next_event!(b)[0](a)", "Next event operators expect a positive integer."},
      {"next_event_a!(b)[0:2](a)", "Next event operators expect a positive range."},
      {"next_event_a!(b)[0:2](a)", "invalid numeric value: 0"},
      {"next_event_e!(b)[2:1](a)",
       "Next event operators expect ranges with high bound greater than low bound."},
      {"forall i in {1, 2} : forall i in {3} : x = i",
       "Nested forall contains an ID that is already used by an outer forall."},
      {"always {a[=2]}", "PSL SERE expression contains an unsupported feature."},
      {"{a} |-> {b}", "Weak suffix implications are not currently supported."},
      {"always {a[*k]}", "A number was expected but not found."},
  };
  for (const Refusal &r : rows) {
    // Messages of earlier rows are still in err(). Without this offset a row could be satisfied by
    // text that a previous row wrote.
    const size_t before = err().size();
    EXPECT_EQ(core(r.psl), "<error>") << r.psl;
    EXPECT_NE(err().find(r.message, before), std::string::npos) << r.psl << "\n" << err();
  }
}

TEST_F(PslConvTest, HugeUnrollingsAreRefusedInsteadOfExhaustingMemory)
{
  struct Bound {
    std::string psl;
    const char *message;
  };
  // The sequence has 31 items with two alternatives each. Spreading the choices over the sequence
  // would give 2^31, about two billion, separate sequences, although the text itself is short.
  std::string many_disjunctions = "always {{{a} | {b}}";
  for (int i = 0; i < 30; ++i) many_disjunctions += " ; {{a} | {b}}";
  many_disjunctions += "}";
  const Bound rows[] = {
      {"next![2000000000](a)", "are not supported."},
      {"next_e[0:2000000000](a)", "are not supported."},
      {"next_event!(b)[2000000000](a)", "are not supported."},
      {"always {a[*2000000000]}", "are not supported."},
      {"forall i in {0:2000000000} : x = i", "are not supported."},
      {many_disjunctions, "PSL property too large"},
  };
  for (const Bound &r : rows) {
    const size_t before = err().size();
    EXPECT_EQ(core(r.psl), "<error>") << r.psl;
    EXPECT_NE(err().find(r.message, before), std::string::npos) << r.psl << "\n" << err();
  }
  // within the bound the unrolling is done
  EXPECT_NE(core("next![4096](a)"), "<error>");
}

TEST_F(PslConvTest, UnrolledSizeMultipliesNestedCountsAndAddsTheRest)
{
  struct Size {
    const char *psl;
    double states;  // counted by hand: a count n makes n copies and a start
  };
  // A count n over a body of s states gives n * s + 1, and the parts of a sequence are added. For
  // "{{a[*1000]}[*1000]}" the inner count gives 1001 and the outer 1000 * 1001 + 1 = 1001001. For
  // the implication the parts are 1 + 100001 + 1 = 100003.
  const Size rows[] = {
      {"never {a ; b}", 2},
      {"always (b -> next a)", 2},
      {"never {a[*]}", 2},
      {"never {a[*1000]}", 1001},
      {"never {a[*0]}", 1},
      {"never {a[*2:5]}", 6},
      {"never {a[*3:inf]}", 5},
      {"never {{a ; b}[*10]}", 21},
      {"never {{a[*1000]}[*1000]}", 1001001},
      {"never {{a[*10]} ; {b[*10]}}", 22},
      {"never {a[=3]}", 5},
      {"never {a[->2:4]}", 13},  // chains of 2, 3 and 4 gotos
      {"always ({b ; a[*100000]} |-> {b}!)", 100003},
  };
  for (const Size &r : rows) {
    node_ptr t = psl(r.psl);
    ASSERT_NE(t, nullptr) << r.psl;
    // Exact comparison of doubles is sound here, since the expected counts are whole numbers far
    // below 2^53.
    EXPECT_EQ(psl_node_expansion_estimate(t), r.states) << r.psl;
  }
  // The estimate is 1000 * 999 + 1 = 999001, just under the limit of 1000000. The same shape with
  // 1000 inside, as in the table above, would already exceed it.
  EXPECT_TRUE(psl_node_check_expansion(env, psl("never {{a[*998]}[*1000]}"), "here"));
  const size_t before = err().size();
  // Three nested counts of 100000 come to about 10^15 states, beyond 32-bit integers. The estimate
  // therefore has to be carried in a type that does not wrap round to a small number.
  EXPECT_FALSE(psl_node_check_expansion(env, psl("never {{{a[*100000]}[*100000]}[*100000]}"), "here"));
  EXPECT_NE(err().find("here: the automaton of this property would have more than 1000000 states", before),
            std::string::npos)
      << err();
  // The message also quotes the offending SERE, so the user can find it in the property.
  EXPECT_NE(err().find("{{{a[*100000]}[*100000]}[*100000]}", before), std::string::npos) << err();
}

TEST_F(PslConvTest, IdentifiersAreRebuiltWithConvertedCodes)
{
  node_ptr t = psl("m.v[2]");
  ASSERT_NE(t, nullptr);
  // No part of this identifier needs another code, so the rebuilt tree must be the very same node.
  // A null identifier stays null.
  EXPECT_EQ(PslNode_convert_id(env, t, PSL_CONV_PSL_TO_CORE), t);
  EXPECT_EQ(PslNode_convert_id(env, nullptr, PSL_CONV_PSL_TO_CORE), nullptr);
}

TEST_F(PslConvTest, PslToPslKeepsPslCodes)
{
  node_ptr t = psl("always a");
  ASSERT_NE(t, nullptr);
  // With PSL as the target the operator keeps its PSL_OP code; the conversion to the core would
  // give G.
  EXPECT_EQ(sexp(PslNode_pslltl2ltl(env, t, PSL_CONV_PSL_TO_PSL)), "(PSL_OP_ALWAYS a nil)");
}

TEST_F(PslConvTest, PrintedPropertiesReadBackToTheSameTree)
{
  // The printer adds parentheses of its own, so the printed text differs from the input. The round
  // trip below therefore compares trees and not strings.
  EXPECT_EQ(printed(psl("always a")), "always (a)");
  const char *texts[] = {
      "next_event_a!(b)[1:2](a)",
      "forall i in boolean : always i",
      "a until!_ b",
      "never (a -> next! b)",
      "next_a[1:3](a) -> (c ? t : e)",
      "AG (a ^ b)",
  };
  for (const char *text : texts) {
    node_ptr t = psl(text);
    ASSERT_NE(t, nullptr) << text;
    const std::string back = printed(t);
    EXPECT_EQ(psl(back), t) << text << " printed as " << back;
  }
}

}  // namespace
}  // namespace qorvy_test

namespace qorvy_test {
namespace {

// The trailing stars and pluses of a sequence are removed once, not again
// at each of its items (which was quadratic in its length): a sequence of
// 20,000 items becomes a chain of as many conjunctions and next operators.
TEST_F(PslConvTest, LongSequencesConvertInLinearTime)
{
  std::string text = "always {x";
  for (int i = 1; i < 20000; ++i) text += "; x";
  text += "}";
  node_ptr t = psl(text);
  ASSERT_NE(t, nullptr);
  node_ptr res = nullptr;
  // The converted formula is nested about 20,000 levels deep, so the conversion is run on a larger
  // stack. An ASSERT inside the lambda would leave only the lambda, which is why the result is
  // checked again after it.
  Utils_run_on_big_stack([&] {
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { res = PslNode_convert_psl_to_core(env, t); })) << err();
  });
  // G(x & X(x & X(... x))).
  ASSERT_NE(res, nullptr);
  ASSERT_EQ(node_get_type(res), G);
  int items = 0;
  node_ptr n = car(res);
  // Each AND holds one x and an X leading to the rest. The cap ends the walk if the chain is
  // longer than it should be.
  while (n != nullptr && node_get_type(n) == AND && items < 30000) {
    ++items;
    ASSERT_EQ(node_get_type(cdr(n)), X);
    n = car(cdr(n));
  }
  // The last x stands alone without an AND, so 20,000 items leave 19,999 conjunctions to count.
  EXPECT_EQ(items + 1, 20000);
}

}  // namespace
}  // namespace qorvy_test
