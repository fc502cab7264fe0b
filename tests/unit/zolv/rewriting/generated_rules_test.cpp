// The generated rewrite rules: names and texts, matching mechanics, the
// registration order, and each root's edge cases built through the full
// simplifier.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "term_text.h"
#include "zolv/rewriting/generatedrules.h"
#include "zolv/rewriting/stdtermsimplifier.h"

namespace zolv_test {
namespace {

using namespace zolv;

// A manager of its own with the standard simplifier switched on.
struct Env {
  TermManager m;
  // Holds the address of m, so m has to be declared first. The destructor detaches it before the
  // members are destroyed.
  StdTermSimplifier simp{&m};
  TermText text{m};
  Env()
  {
    m.set_simplifier(&simp);
    m.enable_simplifications(true);
  }
  ~Env() { m.set_simplifier(nullptr); }
  // Parses the text with simplification off, so the term comes out as written and can serve as a
  // rule's input or as an expected result.
  const Term* raw(const std::string& s)
  {
    m.enable_simplifications(false);
    const Term* t = text(s);
    // Switches simplification on whatever the state was before. A test that wants it off must
    // therefore make its raw terms first and disable it afterwards, as IntermediateSteps does.
    m.enable_simplifications(true);
    return t;
  }
};

std::string demangled(const TermNormalizer::norm_fun& r)
{
  int status = 0;
  // With a null buffer the function allocates the result with malloc, so it has to be released
  // with free after the string has copied it. On failure the pointer is null, which free accepts,
  // and the mangled name is used instead.
  char* d = abi::__cxa_demangle(typeid(r).name(), nullptr, nullptr, &status);
  std::string s = status == 0 ? d : typeid(r).name();
  std::free(d);
  return s;
}

// ---------------------------------------------------------------- mechanics

TEST(GeneratedRules, ClassNamesComeFromTheirTexts)
{
  // These compile only if the generator mangles the texts as the names say.
  struct Row {
    std::unique_ptr<TermNormalizer::norm_fun> rule;
    const char* name;
    const char* text;
    SymbolTag::tag tag;
  };
  // A plain array, because the rows hold unique_ptr and cannot be copied, which a vector filled
  // from an initialiser list would require.
  Row rows[] = {
      {std::make_unique<GeneratedRewriteRule_bvult_t_0__WITH__TO_FALSE>(),
       "zolv::GeneratedRewriteRule_bvult_t_0__WITH__TO_FALSE", "rewrite(bvult(t, 0), (0 == 0)) >> false",
       SymbolTag::BV_ULT},
      {std::make_unique<GeneratedRewriteRule__bvadd_t1_t2__EQ_t_0__WITH_t1_ID_t_0_TO__t2_EQ_0_>(),
       "zolv::GeneratedRewriteRule__bvadd_t1_t2__EQ_t_0__WITH_t1_ID_t_0_TO__t2_EQ_0_",
       "rewrite((bvadd(t1, t2) == t_0), identity(t1, t_0)) >> (t2 == 0)", SymbolTag::EQ},
      {std::make_unique<GeneratedRewriteRule_bvadd_t_c__WITH___TO_bvadd_c_t_>(),
       "zolv::GeneratedRewriteRule_bvadd_t_c__WITH___TO_bvadd_c_t_",
       "rewrite(bvadd(t, c), const(c), ~const(t)) >> bvadd(c, t)", SymbolTag::BV_ADD},
      {std::make_unique<GeneratedRewriteRule_bvmul_t1_t2__WITH__TO_bvlshl_t2_n_>(),
       "zolv::GeneratedRewriteRule_bvmul_t1_t2__WITH__TO_bvlshl_t2_n_",
       "rewrite(bvmul(t1, t2), pow2(t1, n)) >> bvlshl(t2, n)", SymbolTag::BV_MUL},
      {std::make_unique<GeneratedRewriteRule_extract_m1_l1_extract_m2_l2_t___WITH___TO_extract_mm_ll_t_>(),
       "zolv::GeneratedRewriteRule_extract_m1_l1_extract_m2_l2_t___WITH___TO_extract_mm_ll_t_",
       "rewrite(extract(m1, l1, extract(m2, l2, t)), mm=_m1 + l2_, ll=_l1 + l2_) >> extract(mm, ll, t)",
       SymbolTag::BV_EXTRACT},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(demangled(*r.rule), r.name);
    EXPECT_EQ(r.rule->get_signature(), r.text);
    EXPECT_EQ(r.rule->get_applicant(), r.tag) << r.name;
  }
}

TEST(GeneratedRules, MatchingMechanics)
{
  Env e;
  const Term* sentinel = e.m.make_true();
  // Sets out to a known term before each attempt, so that a rule that declines can be shown to
  // have left it alone.
  auto apply = [&](const TermNormalizer::norm_fun& rule, const Term* t, const Term** out) {
    *out = sentinel;
    return rule(&e.m, t, out);
  };
  const Term* out;

  // The literal -1 is all ones at the width of the constant met there.
  GeneratedRewriteRule_bvult_t_ALL1__WITH__TO_NOT__t_EQ_ALL1__ ult_ones;
  // At width 4 the value 15 is all ones and the rule applies. At width 8 it is 00001111, so the
  // next attempt must fail, while 255 matches.
  const Term* a4 = e.raw("bvult(a:4, 15:4)");
  ASSERT_TRUE(apply(ult_ones, a4, &out));
  EXPECT_EQ(out, e.raw("~((a == 15:4))"));
  EXPECT_FALSE(apply(ult_ones, e.raw("bvult(x:8, 15:8)"), &out));
  EXPECT_EQ(out, sentinel);
  EXPECT_TRUE(apply(ult_ones, e.raw("bvult(x, 255:8)"), &out));

  // identity() compares objects: bvor(x, x) is x in every model, yet another term.
  GeneratedRewriteRule_bvult_t_t_0__WITH_t_ID_t_0_TO_FALSE ult_self;
  EXPECT_TRUE(apply(ult_self, e.raw("bvult(x, x)"), &out));
  EXPECT_EQ(out, e.m.make_false());
  EXPECT_FALSE(apply(ult_self, e.raw("bvult(x, bvor(x, x))"), &out));
  EXPECT_EQ(out, sentinel);

  // prec() follows creation order: y is made before z here.
  GeneratedRewriteRule_bvadd_t1_t2__WITH___TO_bvadd_t2_t1_ order;
  e.raw("y:8");
  e.raw("z:8");
  ASSERT_TRUE(apply(order, e.raw("bvadd(z, y)"), &out));
  EXPECT_EQ(out, e.raw("bvadd(y, z)"));
  // The rule declines a sum that is already in order. Without that condition it would swap the
  // operands back and forth for ever.
  EXPECT_FALSE(apply(order, e.raw("bvadd(y, z)"), &out));
  EXPECT_EQ(out, sentinel);
  // A constant in front stays whatever the ids.
  EXPECT_FALSE(apply(order, e.raw("bvadd(200:8, z)"), &out));

  // A shape that does not fit, at each level of the pattern.
  GeneratedRewriteRule__bvadd_t1_t2__EQ_t_0__WITH_t1_ID_t_0_TO__t2_EQ_0_ sum_eq;
  // Here the root is an equality but its left side is a product. On the next line the sum fits,
  // yet its first operand y is not the right side z, and the rule compares just that first
  // operand.
  EXPECT_FALSE(apply(sum_eq, e.raw("(bvmul(y, z) == y)"), &out));
  EXPECT_FALSE(apply(sum_eq, e.raw("(bvadd(y, z) == z)"), &out));
  EXPECT_EQ(out, sentinel);
  EXPECT_TRUE(apply(sum_eq, e.raw("(bvadd(y, z) == y)"), &out));
  // The 0 in the rule text has no width of its own; the rewrite gives it the 8 bits of z.
  EXPECT_EQ(out, e.raw("(z == 0:8)"));
}

// ---------------------------------------------------------------- registration

TEST(GeneratedRules, RegistrationOfFunctorsAndRules)
{
  Env e;
  for (int k = 0; k <= SymbolTag::INT_TO_BV; ++k) {
    auto tag = static_cast<SymbolTag::tag>(k);
    bool none = tag == SymbolTag::TRUE || tag == SymbolTag::FALSE || tag == SymbolTag::ARRAY_CONST;
    EXPECT_EQ(e.simp.get_simplification(tag) == nullptr, none) << SymbolTag::to_str(tag);
  }
  EXPECT_NE(e.simp.get_simplification(SymbolTag::EQ), e.simp.get_simplification(SymbolTag::LEQ));

  std::vector<std::unique_ptr<TermNormalizer::norm_fun>> rules;
  // The callback takes ownership of each rule, so the list is inspected apart from the simplifier
  // in e.
  termsimpl::register_generated_rules([&](TermNormalizer::norm_fun* r) { rules.emplace_back(r); });
  // The runs of one root tag in registration order.
  std::vector<std::pair<SymbolTag::tag, int>> runs;
  // Counts neighbouring rules with the same root tag as one run. A tag may have several runs:
  // BV_EXTRACT appears with 9 and again with 4, because a single equality rule stands between
  // them.
  for (auto& r : rules) {
    if (runs.empty() || runs.back().first != r->get_applicant()) runs.push_back({r->get_applicant(), 0});
    ++runs.back().second;
  }
  using T = SymbolTag;
  const std::vector<std::pair<SymbolTag::tag, int>> expected = {
      {T::BV_NEG, 1},   {T::BV_NOT, 1},   {T::BV_ULT, 6},  {T::BV_ULE, 2},  {T::BV_SLT, 2},     {T::BV_SLE, 2},
      {T::BV_ADD, 16},  {T::BV_SUB, 2},   {T::BV_MUL, 10}, {T::BV_UDIV, 2}, {T::BV_SDIV, 1},    {T::BV_UREM, 3},
      {T::BV_SREM, 3},  {T::BV_LSHL, 5},  {T::BV_LSHR, 6}, {T::BV_ASHR, 4}, {T::BV_ROL, 4},     {T::BV_ROR, 4},
      {T::BV_AND, 11},  {T::BV_OR, 10},   {T::BV_XOR, 7},  {T::BV_EXTRACT, 9}, {T::EQ, 1},      {T::BV_EXTRACT, 4},
      {T::BV_CONCAT, 3}, {T::BV_SEXT, 3}, {T::BV_ZEXT, 3}, {T::EQ, 56}};
  EXPECT_EQ(runs, expected);
  ASSERT_EQ(rules.size(), 181u);
  EXPECT_EQ(rules[0]->get_signature(), "rewrite(bvneg(bvneg(t)), ) >> t");
  EXPECT_EQ(rules[1]->get_signature(), "rewrite(bvnot(bvnot(t)), ) >> t");
  // Yields the position of the rule with exactly this text, or -1 if there is none.
  auto index_of = [&](const std::string& text) {
    for (std::size_t k = 0; k < rules.size(); ++k)
      if (rules[k]->get_signature() == text) return static_cast<long>(k);
    return -1L;
  };
  const long eq1 = index_of(
      "rewrite((extract(m, l, bvlshr(t, c1)) == 1), const(c1), (1 == 1), (m == l), (m == _size(t) - 1_), (c1 > 0)) "
      ">> false");
  // The lone equality rule must sit directly between two extraction rules. If its text were not
  // found, eq1 would be -1 and this line would expect -2, a value index_of cannot return, so the
  // check would fail.
  EXPECT_EQ(index_of("rewrite(extract(m, l, concat(t1, t2)), (size(t2) <= l), w2=_m - size(t2)_, w1=_l - size(t2)_) "
                     ">> extract(w2, w1, t1)"),
            eq1 - 1);
  EXPECT_EQ(index_of("rewrite(extract(m, l, zext(n, t)), (m < size(t))) >> extract(m, l, t)"), eq1 + 1);
  // Two rules of one root keep their order: the constant goes first before
  // two non-constants are ordered by age.
  const long add_const = index_of("rewrite(bvadd(t, c), const(c), ~const(t)) >> bvadd(c, t)");
  const long add_age = index_of("rewrite(bvadd(t1, t2), ~const(t1), prec(t2, t1)) >> bvadd(t2, t1)");
  EXPECT_TRUE(add_const >= 0 && add_const + 1 == add_age);
  // Equality rows 16 to 18 in order, with ours at 17.
  const long eq16 = index_of(
      "rewrite((bvadd(t1, bvneg(t2)) == bvadd(t3, bvneg(t_0))), identity(t1, t_0)) >> (t3 == bvsub(bvadd(t1, t1), t2))");
  // Stops the test before eq16 is used as an index, since a missing rule would give -1.
  ASSERT_GE(eq16, 0);
  EXPECT_EQ(rules[eq16 + 1]->get_applicant(), SymbolTag::EQ);
  EXPECT_EQ(rules[eq16 + 2]->get_signature(),
            "rewrite((bvadd(c1, t1) == bvadd(c2, t2)), const(c1), const(c2)) >> (t1 == bvadd(bvsub(c2, c1), t2))");
  // The first and last rule of some runs, as the rule tables list them.
  auto run_bounds = [&](std::size_t run) {
    std::size_t begin = 0;
    for (std::size_t k = 0; k < run; ++k) begin += runs[k].second;
    return std::make_pair(rules[begin]->get_signature(), rules[begin + runs[run].second - 1]->get_signature());
  };
  const std::vector<std::tuple<std::size_t, const char*, const char*>> bounds = {
      {6, "rewrite(bvadd(t, c), const(c), ~const(t)) >> bvadd(c, t)",
       "rewrite(bvadd(t1, t2), (size(t1) == 1)) >> bvxor(t1, t2)"},
      {8, "rewrite(bvmul(t, c), const(c), ~const(t)) >> bvmul(c, t)",
       "rewrite(bvmul(bvmul(c, t2), t1), const(c)) >> bvmul(c, bvmul(t1, t2))"},
      {18, "rewrite(bvand(t, c), const(c), ~const(t)) >> bvand(c, t)",
       "rewrite(bvand(concat(t1, t2), concat(t3, t4)), (size(t1) == size(t3))) >> concat(bvand(t1, t3), bvand(t2, t4))"},
      {21, "rewrite(extract(m, l, bvnot(t)), ) >> bvnot(extract(m, l, t))",
       "rewrite(extract(m, l, concat(t1, t2)), (size(t2) <= l), w2=_m - size(t2)_, w1=_l - size(t2)_) >> "
       "extract(w2, w1, t1)"},
      {23, "rewrite(extract(m, l, zext(n, t)), (m < size(t))) >> extract(m, l, t)",
       "rewrite(extract(m, l, sext(n, t)), (l == 0), (size(t) <= m), mm=__m - size(t)_ + 1_) >> sext(mm, t)"},
      {27, "rewrite((bvadd(t1, t2) == t_0), identity(t1, t_0)) >> (t2 == 0)",
       "rewrite((t2 == sext(n, t1)), (t2 == -1)) >> (t1 == -1)"},
  };
  // The run numbers above are positions in the expected table, so the actual table must have the
  // same length before it is indexed.
  ASSERT_EQ(runs.size(), expected.size());
  for (auto& [run, first, last] : bounds) EXPECT_EQ(run_bounds(run), std::make_pair(std::string(first), std::string(last)));
  // One class per text.
  std::set<std::string> names;
  for (auto& r : rules) names.insert(demangled(*r));
  // A set drops duplicates, so equal sizes mean that no two rules share a class.
  EXPECT_EQ(names.size(), rules.size());
}

// ---------------------------------------------------------------- edge cases

struct Case {
  const char* input;     // built with simplification
  const char* expected;  // built raw
  const char* pre;       // built first (creation order), may be empty
};

void check_cases(const std::vector<Case>& cases)
{
  for (const Case& c : cases) {
    // Each case gets a new manager, because the same name has different widths in different cases
    // and because creation order decides how operands are sorted.
    Env e;
    try {
      // Fixes the age of a subterm. With x:8 made first, bvadd(y:8, x:8) becomes bvadd(x, y), as
      // the older operand goes in front.
      if (*c.pre) e.text(c.pre);
      // Built before the expected text, which often leaves out widths, as in bvadd(x, y), and
      // relies on the input having introduced the names.
      const Term* got = e.text(c.input);
      const Term* want = e.raw(c.expected);
      EXPECT_EQ(got, want) << c.input << "\n  got  " << got->to_str() << "\n  want " << want->to_str();
    } catch (const std::exception& ex) {
      // Turns an exception into a failure that names the case, so the remaining cases still run.
      ADD_FAILURE() << c.input << ": " << ex.what();
    }
  }
}

TEST(GeneratedRules, ComparisonsAndArithmetic)
{
  // Constants combine at the width of the operands: 3 and 4 give 7, 3 times 5 gives 15.
  // Multiplying by 8 becomes a shift by 3, whereas 6 is no power of two and merely moves to the
  // front. x + x turns into a shift by 1, but at one bit twice x is 0. Comparing with 15
  // simplifies at width 4, where it is the largest value, and not at width 8.
  check_cases({
      {"bvule(x:8, x)", "true", ""},
      {"bvule(x:8, y:8)", "~(bvult(y, x))", ""},
      {"bvsle(x:8, x)", "true", ""},
      {"bvsle(x:8, y:8)", "~(bvslt(y, x))", ""},
      {"bvult(x:8, 0:8)", "false", ""},
      {"bvult(x:1, 0:1)", "false", ""},
      {"bvult(0:8, x:8)", "~((x == 0:8))", ""},
      {"bvult(x:4, 15:4)", "~((x == 15:4))", ""},
      {"bvult(x:8, 15:8)", "bvult(x:8, 15:8)", ""},
      {"bvult(x:8, 1:8)", "(x:8 == 0:8)", ""},
      {"bvult(255:8, x:8)", "false", ""},
      {"bvult(x:8, x)", "false", ""},
      {"bvslt(x:8, x)", "false", ""},
      {"bvslt(x:8, 0:8)", "(extract(7, 7, x:8) == 1:1)", ""},
      {"bvneg(bvneg(x:8))", "x:8", ""},
      {"bvadd(x:8, x)", "bvlshl(x:8, 1:8)", ""},
      {"bvadd(x:1, y:1)", "bvxor(x:1, y:1)", ""},
      {"bvadd(x:1, x)", "0:1", ""},
      {"bvmul(x:8, 8:8)", "bvlshl(x:8, 3:8)", ""},
      {"bvmul(8:8, x:8)", "bvlshl(x:8, 3:8)", ""},
      {"bvmul(x:8, 6:8)", "bvmul(6:8, x:8)", ""},
      {"bvmul(0:8, x:8)", "0:8", ""},
      {"bvmul(1:8, x:8)", "x:8", ""},
      {"bvsub(x:8, x)", "0:8", ""},
      {"bvsub(x:8, y:8)", "bvadd(x, bvneg(y))", ""},
      {"bvadd(y:8, x:8)", "bvadd(x, y)", "x:8"},
      {"bvadd(x:8, y:8)", "bvadd(x, y)", ""},
      {"bvadd(x:8, 5:8)", "bvadd(5:8, x)", ""},
      {"bvadd(5:8, x:8)", "bvadd(5:8, x)", ""},
      {"bvadd(0:8, x:8)", "x:8", ""},
      {"bvadd(bvneg(x:8), x)", "0:8", ""},
      {"bvadd(3:8, bvadd(4:8, x:8))", "bvadd(7:8, x)", ""},
      {"bvmul(3:8, bvmul(5:8, x:8))", "bvmul(15:8, x)", ""},
  });
}

TEST(GeneratedRules, DivisionShiftsRotations)
{
  // Rotation amounts are reduced by the width: 19 becomes 3, 5 + 3 becomes 0, and 2 + 20 becomes
  // 6. Nested arithmetic shifts are merged when the sum fits, as 3 + 4 = 7 does, but 200 + 100 =
  // 300 exceeds 8 bits and would wrap to 44, so that term stays nested. Logical shifts by the
  // width or more give 0.
  check_cases({
      {"bvudiv(x:8, 1:8)", "x:8", ""},
      {"bvudiv(x:8, 8:8)", "bvlshr(x:8, 3:8)", ""},
      {"bvudiv(x:8, 6:8)", "bvudiv(x:8, 6:8)", ""},
      {"bvsdiv(x:8, 1:8)", "x:8", ""},
      {"bvurem(x:8, x)", "0:8", ""},
      {"bvsrem(x:8, 1:8)", "0:8", ""},
      {"bvlshl(x:8, 8:8)", "0:8", ""},
      {"bvlshr(x:8, 200:8)", "0:8", ""},
      {"bvlshl(x:8, 7:8)", "bvlshl(x:8, 7:8)", ""},
      {"bvashr(bvashr(x:8, 3:8), 4:8)", "bvashr(x:8, 7:8)", ""},
      {"bvashr(bvashr(x:8, 200:8), 100:8)", "bvashr(bvashr(x:8, 200:8), 100:8)", ""},
      {"bvashr(255:8, y:8)", "255:8", ""},
      {"bvrol(19, x:8)", "bvrol(3, x:8)", ""},
      {"bvrol(5, bvrol(3, x:8))", "x:8", ""},
      {"bvror(0, x:8)", "x:8", ""},
      {"bvror(8, x:8)", "x:8", ""},
      {"bvror(2, bvror(20, x:8))", "bvror(6, x:8)", ""},
      {"bvlshr(bvand(x:8, y:8), 2:8)", "bvand(bvlshr(x, 2:8), bvlshr(y, 2:8))", ""},
  });
}

TEST(GeneratedRules, BitwiseOperators)
{
  // A constant is split to match a concatenation: 12 at 8 bits is 0000 1100, so the upper half
  // becomes 0 and the lower half is masked with 12 at 4 bits.
  check_cases({
      {"bvand(x:8, y:8)", "bvand(x, y)", ""},
      {"bvand(y:8, x:8)", "bvand(x, y)", "x:8"},
      {"bvand(x:8, 12:8)", "bvand(12:8, x)", ""},
      {"bvxor(x:8, x)", "0:8", ""},
      {"bvand(x:8, bvnot(x))", "0:8", ""},
      {"bvor(bvnot(x:8), x)", "255:8", ""},
      {"bvxor(255:8, x:8)", "bvnot(x:8)", ""},
      {"bvnot(bvnot(x:8))", "x:8", ""},
      {"bvand(12:8, concat(a:4, b:4))", "concat(0:4, bvand(12:4, b:4))", ""},
      {"bvand(concat(a:4, b:4), concat(c:4, d:4))", "concat(bvand(a, c), bvand(b, d))", ""},
      {"bvor(3:8, bvor(4:8, x:8))", "bvor(7:8, x)", ""},
  });
}

TEST(GeneratedRules, ExtractionConcatenationExtension)
{
  // Nested extractions add the inner low bound, so bits 3 to 2 of bits 6 to 1 are bits 4 to 3 of
  // x. A range that crosses a concatenation is split: bits 5 to 2 take the low two bits of a and
  // the high two of b. Sign extending a value whose top bits are constant 0 is a zero extension,
  // here by 2 + 3 = 5. Adjacent constants 01 and 10 join to 0110, which is 6.
  check_cases({
      {"extract(7, 0, x:8)", "x:8", ""},
      {"extract(3, 2, extract(6, 1, x:8))", "extract(4, 3, x:8)", ""},
      {"extract(5, 2, concat(a:4, b:4))", "concat(extract(1, 0, a:4), extract(3, 2, b:4))", ""},
      {"extract(3, 1, concat(a:4, b:4))", "extract(3, 1, b:4)", ""},
      {"extract(7, 5, concat(a:4, b:4))", "extract(3, 1, a:4)", ""},
      {"extract(5, 0, zext(4, x:4))", "zext(2, x:4)", ""},
      {"extract(2, 1, zext(4, x:4))", "extract(2, 1, x:4)", ""},
      {"extract(5, 1, zext(4, x:4))", "extract(5, 1, zext(4, x:4))", ""},
      {"extract(5, 0, sext(4, x:4))", "sext(2, x:4)", ""},
      {"sext(3, concat(0:2, y:4))", "zext(5, y:4)", ""},
      {"zext(1, concat(0:2, y:4))", "zext(3, y:4)", ""},
      {"zext(2, zext(3, y:4))", "zext(5, y:4)", ""},
      {"sext(2, sext(3, y:4))", "sext(5, y:4)", ""},
      {"concat(concat(a:4, b:4), c:4)", "concat(a, concat(b, c))", ""},
      {"concat(1:2, concat(2:2, a:4))", "concat(6:4, a:4)", ""},
      {"concat(concat(a:4, 1:2), 2:2)", "concat(a:4, 6:4)", ""},
      // The zero extension older than the concatenation: the or joins them.
      {"bvor(zext(4, y:4), concat(z:4, 0:4))", "concat(z:4, y:4)", ""},
      {"bvor(zext(4, y:4), concat(z:4, 1:4))", "bvor(zext(4, y:4), concat(z:4, 1:4))", ""},
      // The concatenation older: the ordering rule swaps first and the or stays.
      {"bvor(zext(4, y:4), concat(z:4, 0:4))", "bvor(concat(z:4, 0:4), zext(4, y:4))", "concat(z:4, 0:4)"},
  });
}

TEST(GeneratedRules, Equalities)
{
  // Constants move to one side: x + 5 = 7 gives x = 2, and the complement of 5 is 250.
  // Contradictions are found from single bits: 6 sets bit 1, which 5 lacks, and a logical right
  // shift by 1 clears the top bit. At one bit a number equals its negation, so that equality is
  // true.
  check_cases({
      {"(bvadd(x:8, y:8) == x)", "(y:8 == 0:8)", ""},
      {"(bvadd(5:8, x:8) == 7:8)", "(x:8 == 2:8)", ""},
      {"(bvnot(x:8) == x)", "false", ""},
      {"(bvnot(x:8) == 5:8)", "(x:8 == 250:8)", ""},
      {"(bvneg(x:1) == x)", "true", ""},
      {"(zext(4, x:4) == 255:8)", "false", ""},
      {"(zext(4, x:4) == 0:8)", "(x:4 == 0:4)", ""},
      {"(sext(4, x:4) == 255:8)", "(x:4 == 15:4)", ""},
      {"(bvor(6:8, x:8) == 5:8)", "false", ""},
      {"(extract(7, 7, bvlshr(x:8, 1:8)) == 1:1)", "false", ""},
  });
}

// The intermediate steps of two chains, one rule at a time on raw terms:
// x + x is 2 * x (then a shift), at one bit an exclusive or; x * 8 puts the
// constant first (then a shift).
TEST(GeneratedRules, IntermediateSteps)
{
  Env e;
  const Term* out = nullptr;
  GeneratedRewriteRule_bvadd_t_t_0__WITH_t_ID_t_0__TO_bvmul_2_t_ twice;
  ASSERT_TRUE(twice(&e.m, e.raw("bvadd(x:8, x)"), &out));
  // Expected through text rather than raw: the rule builds its result with the simplifier on, so
  // the product 2 * x it produces has already become a shift.
  EXPECT_EQ(out, e.text("bvlshl(x, 1:8)"));
  // The constant 2 does not fit in one bit, so this rule declines and leaves one-bit sums to the
  // exclusive-or rule. That rule in turn declines at width 8 below.
  EXPECT_FALSE(twice(&e.m, e.raw("bvadd(b:1, b)"), &out));
  GeneratedRewriteRule_bvadd_t1_t2__WITH__TO_bvxor_t1_t2_ one_bit;
  ASSERT_TRUE(one_bit(&e.m, e.raw("bvadd(b:1, c:1)"), &out));
  EXPECT_EQ(out, e.raw("bvxor(b, c)"));
  EXPECT_FALSE(one_bit(&e.m, e.raw("bvadd(x, y:8)"), &out));
  GeneratedRewriteRule_bvmul_t_c__WITH___TO_bvmul_c_t_ constant_first;
  ASSERT_TRUE(constant_first(&e.m, e.raw("bvmul(x, 8:8)"), &out));
  EXPECT_EQ(out, e.raw("bvlshl(x, 3:8)"));
  // With the simplifier off the rule's builders build the plain product.
  const Term *prod = e.raw("bvmul(x, 8:8)"), *sum = e.raw("bvadd(x, x)");
  // The expected products are also made before simplification is switched off, because each call
  // of raw switches it on again.
  const Term *prod_swapped = e.raw("bvmul(8:8, x)"), *doubled = e.raw("bvmul(2:8, x)");
  e.m.enable_simplifications(false);
  ASSERT_TRUE(constant_first(&e.m, prod, &out));
  EXPECT_EQ(out, prod_swapped);
  ASSERT_TRUE(twice(&e.m, sum, &out));
  EXPECT_EQ(out, doubled);
  e.m.enable_simplifications(true);
}

// A zero extension by 0 built with simplification off is x itself: against
// all ones the equality is no contradiction.
TEST(GeneratedRules, ZeroExtensionByZeroAgainstAllOnes)
{
  // Covers both operand orders, since the extension may stand on either side of the equality.
  for (bool swapped : {false, true}) {
    Env e;
    const Term* z0 = e.raw("zext(0, x:4)");
    const Term* ones = e.m.make_bv_number(QNumber(15L), 4);
    // x may well be 15, so answering false would be wrong. With a real extension, as in zext(4,
    // x:4) against 255, the added zero bits do make the equality false.
    const Term* eq = swapped ? e.m.make_equal(ones, z0) : e.m.make_equal(z0, ones);
    // Rules out just the wrong answer and leaves the exact form of the equality open.
    EXPECT_NE(eq, e.m.make_false()) << eq->to_str();
  }
}

}  // namespace
}  // namespace zolv_test
