// The flattener: constant evaluation and define chains, the rules of the
// core walker (defines, casts, word constants, count), and arrays and the
// word-to-integer rewrite checked by evaluating the flat expressions.
#include <map>
#include <string>
#include <vector>

#include "../compile_fixture.h"
#include "core/compile/flattening/MasterCompileFlattener.h"
#include "core/utils/WordNumberMgr.h"
#include "core/node/node_errors.h"

namespace qorvy_test {
namespace {

// Runs the flattener on small hand-built expressions and checks the result by shared node, by
// error text or by evaluation. The first tests cover constant and define resolution, the next ones
// the core rules for defines, casts, word constants, count and contexts. The array tests inspect
// the unrolled test chains, then evaluate them with FlatEvaluator for each index or word value and
// compare with a result computed directly in C++. Names must be declared first, and expected nodes
// use the resolved names that the declarations return.
class FlattenerTest : public CompileEnv {
 protected:
  node_ptr uwconst(int v, int w) { return node(UWCONST, num(v), num(w)); }
  node_ptr swconst(int v, int w) { return node(SWCONST, num(v), num(w)); }
  node_ptr toint(node_ptr e) { return node(CAST_TOINT, e); }
  // toint of a Boolean as the flattener writes it.
  node_ptr bool_toint(node_ptr b) { return node(CASE, node(COLON, b, num(1)), num(0)); }
  node_ptr list_of(std::initializer_list<node_ptr> items) { return normal(list(items)); }
  // The caller owns the returned type and destroys it after use.
  SymbType_ptr word_type(int width, bool is_signed)
  {
    return SymbType_create(env, is_signed ? SYMB_TYPE_SIGNED_WORD : SYMB_TYPE_UNSIGNED_WORD, num(width));
  }
};

/* Constants and define chains ------------------------------------------------ */

TEST_F(FlattenerTest, ConstantExpressionsEvaluateToNumbersAndWords)
{
  node_ptr x = boolean("x");
  EXPECT_EQ(CompileFlatten_resolve_number(table(), node(PLUS, num(2), num(3)), nullptr), num(5));
  define("sum", node(PLUS, word(3, 4), word(1, 4)));
  // The define is followed and its body computed as a word: 3 + 1 gives 4, still 4 bits wide.
  EXPECT_EQ(CompileFlatten_resolve_number(table(), atom("sum"), nullptr), word(4, 4));
  // An expression that depends on a variable has no constant value, which is answered with null
  // rather than an error.
  EXPECT_EQ(CompileFlatten_resolve_number(table(), x, nullptr), nullptr);
  EXPECT_EQ(CompileFlatten_resolve_number(table(), node(PLUS, atom("x"), num(1)), nullptr), nullptr);
  // Through a define of a define, in a module context.
  node_ptr m = node(DOT, nullptr, atom("m"));
  // m.w is declared before the m.k its body uses, so k is looked up when w is resolved: 7 * 2 =
  // 14. Both names are written without m and found through the context.
  SymbLayer_declare_define(model, node(DOT, m, atom("w")), m, node(TIMES, atom("k"), num(2)));
  SymbLayer_declare_define(model, node(DOT, m, atom("k")), m, num(7));
  EXPECT_EQ(CompileFlatten_resolve_number(table(), atom("w"), m), num(14));
}

TEST_F(FlattenerTest, DefineChainsEndInWhatTheyStandFor)
{
  node_ptr x = boolean("x");
  define("d1", atom("d2"));
  define("d2", node(NEXT, atom("x")));
  // The chain ends at the first expression that is not a define name; next(x) is returned whole,
  // with x resolved.
  EXPECT_EQ(CompileFlatten_resolve_define_chains(table(), atom("d1"), nullptr), node(NEXT, x));
  EXPECT_EQ(CompileFlatten_resolve_define_chains(table(), atom("x"), nullptr), x);
  // A chain that comes back to itself is reported, not followed for ever.
  define("c1", atom("c2"));
  define("c2", atom("c1"));
  std::string text = error_of([&] { CompileFlatten_resolve_define_chains(table(), atom("c1"), nullptr); });
  EXPECT_NE(text.find("recursively defined: "), std::string::npos) << text;
}

/* Core walker rules ----------------------------------------------------------- */

TEST_F(FlattenerTest, CircularDefinesAreReportedAndGoodOnesCached)
{
  node_ptr x = boolean("x"), y = boolean("y");
  define("c1", node(AND, atom("x"), atom("c2")));
  define("c2", node(NOT, atom("c1")));
  std::string text = error_of([&] { Compile_FlattenSexp(table(), atom("c1"), nullptr); });
  EXPECT_NE(text.find("recursively defined: c1"), std::string::npos) << text;

  node_ptr g = define("g", node(AND, atom("x"), atom("y")));
  // The returned body is normalised before the comparison with a built node, but kept raw for the
  // cache checks below, which need the very same pointer.
  node_ptr body = Flatten_GetDefinition(table(), g, true);
  EXPECT_EQ(normal(body), node(AND, x, y));
  hash_ptr cache = SymbTable_get_handled_hash_ptr(table(), "compile_flatten_def_hash", nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr);
  EXPECT_EQ(find_assoc(cache, g), body);
  // A second request must return the cached node and not an equal copy.
  EXPECT_EQ(Flatten_GetDefinition(table(), g, true), body);
  // Kept by name, expanded on request.
  EXPECT_EQ(flat(node(OR, atom("g"), atom("x"))), node(OR, g, x));
  EXPECT_EQ(flat_expanded(node(OR, atom("g"), atom("x"))), node(OR, node(AND, x, y), x));
}

TEST_F(FlattenerTest, AnErrorInsideADefineLeavesItSoundForTheNextTry)
{
  boolean("x");
  define("bad", node(AND, atom("x"), atom("missing")));
  define("user", node(NOT, atom("bad")));
  // The first failure unwinds out of the middle of bad and user. If either stayed marked as being
  // flattened, the second attempt would report recursion instead of the missing name.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string text = error_of([&] { Compile_FlattenSexp(table(), atom("user"), nullptr); });
    EXPECT_NE(text.find("\"missing\" undefined"), std::string::npos) << attempt << ": " << text;
    EXPECT_EQ(text.find("recursively"), std::string::npos) << attempt << ": " << text;
  }
}

// One swconst or uwconst operand pair, with either its acceptance or a fragment of its error
// message as the expected outcome.
struct WordConstantRow {
  int type;
  int value;
  int width;
  const char *error;  // null: accepted
};

TEST_F(FlattenerTest, WordConstantsAreCheckedAgainstTheirWidth)
{
  // The rows sit on the edges of the ranges: at 8 bits swconst takes -128 to 127, and uwconst
  // takes up to 255 but also -1. Widths 0 and 65 are both refused.
  const WordConstantRow rows[] = {
      {UWCONST, 255, 8, nullptr},
      {SWCONST, -128, 8, nullptr},
      {SWCONST, 127, 8, nullptr},
      {UWCONST, -1, 8, nullptr},
      {UWCONST, 1, 64, nullptr},
      {UWCONST, 256, 8, "value specifier of swconst/uwconst operator is not representable with provided width"},
      {SWCONST, 128, 8, "value specifier of swconst/uwconst operator is not representable with provided width"},
      {SWCONST, -129, 8, "value specifier of swconst/uwconst operator is not representable with provided width"},
      {UWCONST, 1, 0, "width specifier is out of range [0, 64]"},
      {SWCONST, 1, 65, "width specifier is out of range [0, 64]"},
  };
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  for (const WordConstantRow &row : rows) {
    node_ptr e = node(row.type, ExprMgr_number(exprs, row.value), num(row.width));
    if (row.error == nullptr) {
      node_ptr res = flat(e);
      // A negative value goes through the signed conversion, which encodes it in the given width;
      // the other values use the plain one.
      WordNumber_ptr expected = row.value >= 0
                                    ? WordNumberMgr_integer_to_word_number(words, row.value, row.width)
                                    : WordNumberMgr_signed_integer_to_word_number(words, row.value, row.width);
      // The operator alone decides the signedness, so uwconst(-1, 8) is still an unsigned word.
      const int kind = row.type == UWCONST ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD;
      EXPECT_EQ(res, node(kind, NODE_PTR(expected))) << row.value << "/" << row.width;
    }
    else {
      std::string text = error_of([&] { Compile_FlattenSexp(table(), e, nullptr); });
      EXPECT_NE(text.find(row.error), std::string::npos) << row.value << "/" << row.width << ": " << text;
    }
  }
  // A width that is no constant.
  node_ptr n = integer("n");
  (void)n;
  // n is declared, so the error concerns a width that is not constant and not an undefined name.
  std::string text = error_of([&] { Compile_FlattenSexp(table(), node(UWCONST, num(1), atom("n")), nullptr); });
  EXPECT_NE(text.find("width specifier of swconst/uwconst operator is not a constant"), std::string::npos) << text;
}

TEST_F(FlattenerTest, CountIsASumOfIntegerCastsLastArgumentOutermost)
{
  node_ptr a = boolean("a"), b = boolean("b"), c = boolean("c");
  node_ptr e = node(COUNT, list({atom("a"), atom("b"), atom("c")}));
  // The sum is built from the first argument outwards: toint(a), then toint(b) plus that, then
  // toint(c) plus the whole. Comparison is by node, so a change in this nesting fails even though
  // the value is the same.
  EXPECT_EQ(flat(e), node(PLUS, bool_toint(c), node(PLUS, bool_toint(b), bool_toint(a))));
  integer("k");
  std::string text = error_of([&] { Compile_FlattenSexp(table(), node(COUNT, list({atom("a"), atom("k")})), nullptr); });
  EXPECT_NE(text.find("Expected boolean expressions in count operator: "), std::string::npos) << text;
}

TEST_F(FlattenerTest, CastsFollowTheOperandType)
{
  node_ptr p = boolean("p");
  node_ptr w1 = uword("w1", 1);
  node_ptr k = integer("k");
  uword("w2", 2);
  // bool(): Booleans unchanged, a 1-bit word and an integer compared with 0.
  EXPECT_EQ(flat(node(CAST_BOOL, atom("p"))), p);
  // A cast to Boolean is written as a test for zero: FALSE when the operand equals 0, otherwise
  // TRUE. The zero has the operand's type, a 1-bit word here and a number for k.
  EXPECT_EQ(flat(node(CAST_BOOL, atom("w1"))),
            node(CASE, node(COLON, node(EQUAL, w1, word(0, 1)), F()), T()));
  EXPECT_EQ(flat(node(CAST_BOOL, atom("k"))), node(CASE, node(COLON, node(EQUAL, k, num(0)), F()), T()));
  std::string text = error_of([&] { Compile_FlattenSexp(table(), node(CAST_BOOL, atom("w2")), nullptr); });
  EXPECT_NE(text.find("Invalid boolean cast (Expected word1, boolean or integer expression): "), std::string::npos)
      << text;
  // toint(): integers unchanged, Booleans as a case.
  EXPECT_EQ(flat(toint(atom("k"))), k);
  EXPECT_EQ(flat(toint(atom("p"))), bool_toint(p));

  struct {
    int width;
    bool is_signed;
    bool ok;
  } widths[] = {{31, false, true}, {32, false, false}, {32, true, true}, {33, true, false}};
  // The limit is a 32-bit signed integer: 31 unsigned bits reach 2147483647 and 32 signed bits fit
  // exactly, while 32 unsigned or 33 signed bits do not.
  for (const auto &w : widths) {
    std::string name = std::string(w.is_signed ? "s" : "u") + std::to_string(w.width);
    if (w.is_signed) sword(name.c_str(), w.width);
    else uword(name.c_str(), w.width);
    node_ptr e = toint(atom(name.c_str()));
    if (w.ok) {
      // Only acceptance is checked here; the values of the rewrite are evaluated for widths 1 to 8
      // in WordToIntegerRewriteGivesTheValueOfEveryWord.
      EXPECT_NE(flat(e), nullptr) << name;
    }
    else {
      std::string t = error_of([&] { Compile_FlattenSexp(table(), e, nullptr); });
      EXPECT_NE(t.find("Invalid word to int cast"), std::string::npos) << name << ": " << t;
    }
  }
}

TEST_F(FlattenerTest, NamesResolveInTheirContextAndParametersBecomeTheirActuals)
{
  node_ptr m = node(DOT, nullptr, atom("m"));
  node_ptr mx = node(DOT, m, atom("x"));
  SymbLayer_declare_state_var(model, mx, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  node_ptr s = boolean("s");
  // m.p stands for the main module's s & x... as written in the main module.
  SymbLayer_declare_parameter(model, node(DOT, m, atom("p")), nullptr, node(NOT, atom("s")));
  EXPECT_EQ(flat(node(AND, atom("x"), atom("p")), m), node(AND, mx, node(NOT, s)));
  // CONTEXT carries its own module, so x resolves to m.x without a context argument.
  EXPECT_EQ(flat(node(CONTEXT, m, atom("x"))), mx);
  std::string text = error_of([&] { Compile_FlattenSexp(table(), atom("nowhere"), m); });
  // The message shows the name with the context it was looked up in, not the bare atom.
  EXPECT_NE(text.find("\"m.nowhere\" undefined"), std::string::npos) << text;
}

TEST_F(FlattenerTest, LongConjunctionsFlattenWithoutDeepRecursion)
{
  node_ptr x = boolean("x");
  // Deep enough to overflow the stack if each link took a frame of its own.
  const int n = 200000;
  node_ptr e = atom("x");
  // Nested on the left, so the long path runs through car and each cdr is a small negation.
  for (int i = 0; i < n; ++i) e = node(AND, e, node(NOT, atom("x")));
  node_ptr f = Compile_FlattenSexp(table(), e, nullptr);
  int depth = 0;
  for (node_ptr l = f; node_get_type(l) == AND; l = car(l)) ++depth;
  // The flat form must keep all n links and their left nesting, with nothing merged although the
  // conjuncts are equal.
  EXPECT_EQ(depth, n);
  for (node_ptr l = f; node_get_type(l) == AND; l = car(l)) ASSERT_EQ(normal(cdr(l)), node(NOT, x));
}

/* Arrays --------------------------------------------------------------------- */

class FlattenerArrayTest : public FlattenerTest {
 protected:
  // The elements of the chain the access became, in test order, and what
  // it ends in.
  std::vector<node_ptr> chain_tests(node_ptr e, node_ptr *end)
  {
    // Each link has the form CASE(COLON(test, value), rest): car of car is the test, and cdr leads
    // on to the next link or the final value.
    std::vector<node_ptr> tests;
    while (node_get_type(e) == CASE || node_get_type(e) == IFTHENELSE) {
      tests.push_back(car(car(e)));
      e = cdr(e);
    }
    *end = e;
    return tests;
  }
};

TEST_F(FlattenerArrayTest, ComputedIndicesUnrollIntoTestsEndingInAFailure)
{
  node_ptr a = array("a", 0, 3);
  node_ptr i = integer("i");
  node_ptr end = nullptr;
  node_ptr e = flat(node(ARRAY, atom("a"), atom("i")));
  std::vector<node_ptr> tests = chain_tests(e, &end);
  // One test for each element, in ascending index order, and the failure takes the place of a
  // default value.
  ASSERT_EQ(tests.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(tests[k], node(EQUAL, i, num(k))) << k;
  ASSERT_EQ(node_get_type(end), FAILURE);
  EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr(), end), FAILURE_ARRAY_OUT_OF_BOUNDS);
  EXPECT_EQ(std::string(ErrorMgr_failure_get_msg(errmgr(), end)), "array access out of bounds");

  // Evaluated for every index, in and out of the bounds.
  for (int v = -2; v <= 5; ++v) {
    // Odd elements are true and even ones false, so choosing a direct neighbour of the right
    // element gives a wrong answer.
    std::map<node_ptr, Value> values;
    values[i] = int_value(v);
    for (int k = 0; k < 4; ++k) values[node(ARRAY, a, num(k))] = bool_value(k % 2 == 1);
    Value got = FlatEvaluator(errmgr(), values).eval(e);
    // Indices -2, -1, 4 and 5 match no test and fall through to the failure.
    if (v < 0 || v > 3) EXPECT_EQ(got.kind, Value::kFailure) << v;
    else EXPECT_EQ(got, bool_value(v % 2 == 1)) << v;
  }

  // A one-bit index reaches the first two elements only.
  uword("b", 1);
  // One bit holds only 0 and 1, so no tests are produced for elements 2 and 3.
  tests = chain_tests(flat(node(ARRAY, atom("a"), atom("b"))), &end);
  EXPECT_EQ(tests.size(), 2u);
  // A constant index is the element itself; outside the bounds it is an error.
  EXPECT_EQ(flat(node(ARRAY, atom("a"), num(2))), node(ARRAY, a, num(2)));
  std::string text = error_of([&] { Compile_FlattenSexp(table(), node(ARRAY, atom("a"), num(4)), nullptr); });
  EXPECT_NE(text.find("array index has value 4 which is outside of allowed range [0, 3]"), std::string::npos) << text;
}

TEST_F(FlattenerArrayTest, WordIndicesSelectTheRightElementForEveryValue)
{
  int element = 0;
  for (int width = 1; width <= 3; ++width) {
    for (bool is_signed : {false, true}) {
      std::string suffix = std::to_string(width) + (is_signed ? "s" : "u");
      // The bounds start below zero so that negative signed indices have elements to select: a
      // 2-bit signed index covers -2 to 1, all inside -3..5.
      node_ptr a = array(("a" + suffix).c_str(), -3, 5, SYMB_TYPE_INTEGER);
      node_ptr i = is_signed ? sword(("i" + suffix).c_str(), width) : uword(("i" + suffix).c_str(), width);
      node_ptr e = flat(node(ARRAY, atom(("a" + suffix).c_str()), atom(("i" + suffix).c_str())));
      std::map<node_ptr, Value> values;
      // The offset differs for each width and signedness. For the 2-bit signed case element is 3,
      // so index -2 holds 200 - 2 + 3 = 201.
      for (int k = -3; k <= 5; ++k) values[node(ARRAY, a, num(k))] = int_value(100 * width + k + element);
      const int count = 1 << width;
      for (int bits = 0; bits < count; ++bits) {
        // The index's value as its type reads the bits.
        const int index = is_signed && bits >= count / 2 ? bits - count : bits;
        values[i] = word_value(bits, width);
        Value got = FlatEvaluator(errmgr(), values).eval(e);
        // Only width 3 leaves the bounds: indices 6 and 7 when unsigned, and -4 when signed.
        if (index < -3 || index > 5) EXPECT_EQ(got.kind, Value::kFailure) << suffix << " " << index;
        else EXPECT_EQ(got, int_value(100 * width + index + element)) << suffix << " " << index;
      }
      ++element;
    }
  }
}

TEST_F(FlattenerArrayTest, WordToIntegerRewriteGivesTheValueOfEveryWord)
{
  for (int width = 1; width <= 8; ++width) {
    for (bool is_signed : {false, true}) {
      std::string name = std::string(is_signed ? "s" : "u") + std::to_string(width);
      node_ptr w = is_signed ? sword(name.c_str(), width) : uword(name.c_str(), width);
      SymbType_ptr t = word_type(width, is_signed);
      // The type is passed separately because the rewrite is called directly on the variable,
      // without the flattener around it.
      node_ptr e = compile_flatten_rewrite_word_toint_cast(env, w, t);
      // The type is released before the evaluation, which works on the rewritten expression alone.
      SymbType_destroy(t);
      ASSERT_NE(e, nullptr);
      for (int bits = 0; bits < (1 << width); ++bits) {
        std::map<node_ptr, Value> values;
        values[w] = word_value(bits, width);
        // Patterns with the top bit set stand for negative numbers in a signed word: at width 8,
        // 200 becomes 200 - 256 = -56.
        const int expected = is_signed && bits >= (1 << (width - 1)) ? bits - (1 << width) : bits;
        EXPECT_EQ(FlatEvaluator(errmgr(), values).eval(e), int_value(expected)) << name << " " << bits;
      }
    }
  }
  SymbType_ptr b = SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr);
  // An operand type that is not a word is declined with null and raises no error.
  EXPECT_EQ(compile_flatten_rewrite_word_toint_cast(env, boolean("p"), b), nullptr);
  SymbType_destroy(b);
}

TEST_F(FlattenerArrayTest, ArrayAssignmentsAndComparisonsGoElementByElement)
{
  node_ptr a = array("a", 0, 2), b = array("b", 0, 2);
  array("c", 1, 3);
  // ASSIGN next(a) := b;  (the parser's chain: AND(Nil, assignment))
  node_ptr assign = node(AND, nullptr, node(EQDEF, node(NEXT, atom("a")), atom("b")));
  node_ptr f = flat(assign);
  std::vector<node_ptr> assignments;
  // Follows car from the outermost link and collects each cdr, so assignments[0] comes from the
  // last link added; the null that starts the chain ends the loop.
  for (node_ptr l = f; l != nullptr && node_get_type(l) == AND; l = car(l)) assignments.push_back(cdr(l));
  ASSERT_EQ(assignments.size(), 3u);
  // The chain's last link is the lower bound.
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(assignments[k], node(EQDEF, node(NEXT, node(ARRAY, a, num(k))), node(ARRAY, b, num(k)))) << k;

  node_ptr eq = flat(node(EQUAL, atom("a"), atom("b")));
  ASSERT_EQ(node_get_type(eq), AND);
  // Three comparisons form AND(AND(p, q), r). Gathering them in a set checks that all are present
  // without fixing their order.
  std::set<node_ptr> parts{cdr(eq), cdr(car(eq)), car(car(eq))};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(parts.count(node(EQUAL, node(ARRAY, a, num(k)), node(ARRAY, b, num(k)))), 1u);
  node_ptr ne = flat(node(NOTEQUAL, atom("a"), atom("b")));
  // Inequality needs just one differing pair, so the elements are joined by OR; only this shape is
  // checked.
  ASSERT_EQ(node_get_type(ne), OR);
  ASSERT_EQ(node_get_type(car(ne)), OR);

  // Arrays of different bounds are refused before any element is read.
  std::string text = error_of([&] { Compile_FlattenSexp(table(), node(EQUAL, atom("a"), atom("c")), nullptr); });
  EXPECT_NE(text.find("arrays of different bounds [0, 2] and [1, 3]"), std::string::npos) << text;
  // The same refusal applies to an assignment, and the message names the bounds of the left side
  // first.
  text = error_of([&] {
    Compile_FlattenSexp(table(), node(AND, nullptr, node(EQDEF, node(NEXT, atom("c")), atom("a"))), nullptr);
  });
  EXPECT_NE(text.find("arrays of different bounds [1, 3] and [0, 2]"), std::string::npos) << text;
}

TEST_F(FlattenerArrayTest, ArrayValuesOfBoundsNotFromZeroKeepTheirIndices)
{
  // WRITE over an array 5..7 gives an array value read back at 5..7.
  node_ptr c = array("c", 5, 7, SYMB_TYPE_INTEGER);
  // The inner WAWRITE only pairs the index with the value: this writes 42 at index 6 of c.
  node_ptr written = node(WAWRITE, atom("c"), node(WAWRITE, num(6), num(42)));
  for (int k = 5; k <= 7; ++k) {
    node_ptr read = flat(node(WAREAD, written, num(k)));
    // The unwritten positions must lead back to c's own elements under their declared indices, so
    // reading at 5 gives c[5] and not c[0].
    EXPECT_EQ(read, k == 6 ? num(42) : node(ARRAY, c, num(k))) << k;
  }
  // Index 0 would be accepted if positions counted from zero, so the error shows that the value
  // kept the bounds 5..7.
  std::string text = error_of([&] { Compile_FlattenSexp(table(), node(WAREAD, written, num(0)), nullptr); });
  EXPECT_NE(text.find("outside of allowed range [5, 7]"), std::string::npos) << text;
  // Comparing it with an array of the same bounds reads every element once.
  array("d", 5, 7, SYMB_TYPE_INTEGER);
  node_ptr cmp = flat(node(EQUAL, written, atom("d")));
  // Checks just the top node, which is a conjunction because the comparison goes over several
  // elements.
  EXPECT_EQ(node_get_type(cmp), AND);
}

}  // namespace
}  // namespace qorvy_test
