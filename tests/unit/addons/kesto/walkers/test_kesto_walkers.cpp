// The contract walkers through the masters, and the round trip of formulas
// through the framework's printer and the kzs reader.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "addons/kesto/kesto.h"
#include "addons/kesto/parser/kestoParser.h"
#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "support/framework_env.h"

namespace {

using qorvy_test::FrameworkEnv;

// Brings the framework up to the reader layer and adds the contract walkers to its master printer
// and normalizer, through which the tests work.
class KestoWalkers : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fw.up<qorvy_test::kReaderLayer>();
    env = fw.env();
    errmgr = fw.errmgr();
    errors = fw.capture_errors();
    unset_batch(fw.opts());
    Kesto_Init(env);
    printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
    normalizer = MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
  }
  void TearDown() override
  {
    // The add-on still needs the environment, so it is shut down before the framework.
    Kesto_Quit(env);
    fw.down();
  }

  // Parses a single formula if expr is true and a whole specification otherwise. A raised error
  // and a non-zero return code both give nullptr, and the details are then in err().
  node_ptr read(const std::string &text, bool expr)
  {
    int rc = -1;
    if (!ErrorMgr_protect(errmgr, [&] { rc = KestoParser_ReadKZSFromString(env, text.c_str(), expr); }))
      return nullptr;
    return rc == 0 ? kesto_parsed : nullptr;
  }
  std::string print(node_ptr n)
  {
    char *s = sprint_node(printer, n);
    std::string r = s != nullptr ? s : "";
    // sprint_node returns an allocated string, which is released after its copy.
    std::free(s);
    return r;
  }
  std::string err() { return FrameworkEnv::read_file(errors); }

  FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  FILE *errors = nullptr;
  MasterPrinter_ptr printer = nullptr;
  MasterNormalizer_ptr normalizer = nullptr;
};

TEST_F(KestoWalkers, FormulasSurviveThePrinterAndTheReader)
{
  // Each row is read, normalised, printed and read again. The printed text may differ from the
  // row, but it must lead back to the same formula.
  const char *rows[] = {
      "a", "TRUE", "FALSE", "12", "0ud8_5", "0sd16_12", "0ud64_18446744073709551615", "f'1/2", "1.5", "1e5", "STEP",
      "change(x)", "rise(x)", "fall(x)", "!a", "a | b", "a & b", "a -> b", "a <-> b",
      "a U b", "a S b", "a V b", "a T b", "X a", "F a", "G a", "O a", "H a", "Y a", "never a",
      "a = b", "a != b", "a < b", "a > b", "a <= b", "a >= b", "a * b", "a / b", "a mod b",
      "a + b", "a - b", "a << b", "a >> b", "a ? b : c", "-a", "(a + b) = c", "(a -> b) & c",
      "bool(a)", "word1(a)", "next(a)", "signed(a)", "unsigned(a)", "sizeof(a)", "toint(a)",
      "extend(a, 2)", "resize(a, 2)", "uwconst(1, 2)", "swconst(1, 2)",
      "case a : b; TRUE : c; esac", "READ(m, i)", "WRITE(m, i, v)", "count(a, b)",
      "a.b", "a[1]", "a[3 : 1]", "f(a, b)",
      // Quantifiers, with every binder form, alone and as operands.
      "forall i in 0..3 (a)", "exists i in 0..3 (a)", "exists i in s such that a", "forall i in s (a & b)",
      "forall i of type C (a)", "exists i of type C (a = i)", "exists i in 0..* (a)", "for all i in s (a)",
      "there exists i in s (a)", "a <-> (forall i in 0..3 (a))", "!(exists i in s (a)) & b",
      "forall i in s (exists j in t (a))", "(exists i in s such that a) ? b : c",
      // Operands that are no relational: next and the casts take one.
      "next((!a))", "next((a & b))", "next(a = b)", "next((!(a = b)))", "!next(a)",
      // Further forms of the rows above.
      "+1", "f(a)", "count(a)", "a.b[2]", "a[i + 1]", "case a : b; esac", "G (a = b)", "X (a U b)",
      "(a ? b : c) -> d", "a.b.c", "READ(m, i + 1)", "WRITE(m, i, v + w)", "uwconst(a + 1, 2 * 3)",
  };
  for (const char *row : rows) {
    node_ptr first = read(row, true);
    ASSERT_NE(first, nullptr) << row << "\n" << err();
    node_ptr norm1 = MasterNormalizer_normalize_node(normalizer, first);
    const std::string text = print(norm1);
    node_ptr second = read(text, true);
    ASSERT_NE(second, nullptr) << row << " printed as " << text << "\n" << err();
    node_ptr norm2 = MasterNormalizer_normalize_node(normalizer, second);
    // The nodes are compared as pointers: equal normalised formulas have to be one shared node, so
    // this is a check of the full structure.
    EXPECT_EQ(norm1, norm2) << row << " printed as " << text;
    // Printing must have settled after one round, so the second text equals the first exactly.
    EXPECT_EQ(print(norm2), text) << row;
  }
}

TEST_F(KestoWalkers, QuantifiersAndNegatedOperandsPrintAsTheReaderReads)
{
  // The outputs are compared character by character, trailing blanks included. "such that" comes
  // back in the bracketed form, so both spellings of a quantifier share one output.
  const struct { const char *in, *out; } rows[] = {
      {"forall i in 0..3 (a)", "for all i in 0 .. 3 ( a ) "},
      {"exists i in s such that a", "there exists i in s ( a ) "},
      {"forall i of type C (a)", "for all i of type C ( a ) "},
      {"a <-> (forall i in 0..3 (a))", "(a <-> (for all i in 0 .. 3 ( a ) ))"},
      {"next((!a))", "next((!a))"},
      {"bool(a)", "bool(a)"},
  };
  for (const auto &r : rows) {
    node_ptr n = read(r.in, true);
    ASSERT_NE(n, nullptr) << r.in << "\n" << err();
    EXPECT_EQ(print(n), r.out) << r.in;
  }
}

TEST_F(KestoWalkers, WordConstantsPrintInTheOutputBase)
{
  // Word constants are shared by their literal text, so a literal in another
  // base comes back as the printer's decimal literal of the same value.
  const struct { const char *in, *out; } rows[] = {
      {"0ub8_101", "0ud8_5"}, {"0b_1", "0ud1_1"}, {"0sb4_1111", "-0sd4_1"}, {"0h_fF", "0ud8_255"},
      {"0o6_77", "0ud6_63"},
  };
  // The value and width survive the change of base. 0sb4_1111 is -1 in four-bit two's complement
  // and prints as -0sd4_1. Without a written width the digits decide: 0h_fF has two hex digits, so
  // 8 bits and the value 255.
  for (const auto &r : rows) {
    node_ptr first = read(r.in, true);
    ASSERT_NE(first, nullptr) << r.in << "\n" << err();
    EXPECT_EQ(print(first), r.out) << r.in;
  }
}

TEST_F(KestoWalkers, ConnectionsPrintAndNormalise)
{
  node_ptr spec = read("COMPONENT A INTERFACE REFINEMENT DEFINE x := a & b;", false);
  ASSERT_NE(spec, nullptr) << err();
  // cdr(spec) is the list of components and its car the first one. Below the component's cdr the
  // interface is on the left and the refinement on the right, and the last two car steps reach the
  // first item of the refinement.
  node_ptr connection = car(car(cdr(cdr(car(cdr(spec))))));
  ASSERT_EQ(node_get_type(connection), 7558);
  EXPECT_EQ(print(connection), "CONNECTION x := a & b;");
  node_ptr n1 = MasterNormalizer_normalize_node(normalizer, connection);
  node_ptr spec2 = read("COMPONENT A INTERFACE REFINEMENT\n\n DEFINE\n x\n :=\n a &\n b;", false);
  ASSERT_NE(spec2, nullptr) << err();
  node_ptr n2 =
      MasterNormalizer_normalize_node(normalizer, car(car(cdr(cdr(car(cdr(spec2)))))));
  // The second text differs from the first only in its line breaks, so the normalised node must
  // keep no trace of the layout.
  EXPECT_EQ(n1, n2);
  // Only the outermost operator goes bare; operands keep their enclosures.
  const struct { const char *in, *out; } rhs[] = {
      {"a & b & c", "(a & b) & c"}, {"a -> b | c", "a -> (b | c)"}, {"a U b", "a U b"},
      {"a = b", "a = b"}, {"!(a & b)", "!(a & b)"}, {"x[1]", "x[1]"}, {"G (a & b)", " G (a & b)"},
  };
  // In "a & b & c" the left pair is an operand of the outer &, so it prints as "(a & b) & c" with
  // the outer operator bare.
  for (const auto &r : rhs) {
    node_ptr s = read(std::string("COMPONENT A INTERFACE REFINEMENT DEFINE y := ") + r.in + ";", false);
    ASSERT_NE(s, nullptr) << r.in << err();
    EXPECT_EQ(print(car(car(cdr(cdr(car(cdr(s))))))), std::string("CONNECTION y := ") + r.out + ";");
  }
  node_ptr params = read("COMPONENT A INTERFACE PARAMETER f : integer;", false);
  ASSERT_NE(params, nullptr);
  // The first declaration of the interface is reached through car where the refinement needed cdr.
  EXPECT_EQ(print(car(car(cdr(car(cdr(params)))))), "PARAMETER \nfinteger;");
}

TEST_F(KestoWalkers, LongInterfacePrintsAndNormalisesWithoutDeepRecursion)
{
  // Interfaces are as long as the user writes them: every walker goes along
  // the declarations, not down them.
  const int ports = 100000;
  // With 100000 declarations a walker that recursed once for each list element would risk running
  // out of stack.
  std::string text = "COMPONENT A INTERFACE ";
  for (int i = 0; i < ports; ++i) text += "INPUT PORT p" + std::to_string(i) + " : boolean; ";
  node_ptr spec = read(text, false);
  ASSERT_NE(spec, nullptr) << err();
  node_ptr component = car(cdr(spec));
  ASSERT_EQ(node_get_type(component), 7551);
  const std::string printed = print(component);
  // INPUT PORT is printed as IN PORT, so counting this text shows that no declaration was lost or
  // repeated.
  size_t count = 0;
  for (size_t at = printed.find("IN PORT p"); at != std::string::npos;
       at = printed.find("IN PORT p", at + 1))
    ++count;
  EXPECT_EQ(count, (size_t)ports);
  // The names start at p0, so p99999 is the last one; its presence shows that the output was not
  // cut short.
  EXPECT_NE(printed.find("IN PORT p99999 : boolean;"), std::string::npos);
  node_ptr n1 = MasterNormalizer_normalize_node(normalizer, component);
  node_ptr n2 = MasterNormalizer_normalize_node(normalizer, n1);
  // Normalising a normalised component must give back the same node, also for a list of this
  // length.
  EXPECT_EQ(n1, n2);
  EXPECT_EQ(print(n1), printed);
}

}  // namespace
