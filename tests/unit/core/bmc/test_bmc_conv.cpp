// Conversions between Boolean expressions and BEs, and the fairness check.
#include <string>

#include "be_fixture.h"
#include "core/enc/be/bmcConv.h"
#include "core/utils/Logger.h"
#include "core/utils/OStream.h"
#include "core/node/node_errors.h"

namespace qorvy_test {
namespace {

// Converts expression nodes to BEs and back, converts lists of them, and filters fairness
// constraints down to the propositional ones. SetUp declares two state variables, a frozen one and
// an input, and the tests build both the expressions and the expected BEs over them. Results are
// mostly compared as handles with ==, so a conversion has to reach the very same BE as the direct
// Be_ calls, not just an equivalent one. Where a conversion is refused, the tests read the text
// that the error stream gained.
class BmcConvTest : public BeEnv {
 protected:
  void SetUp() override
  {
    BeEnv::SetUp();
    a = state("a");
    b = state("b");
    f = frozen("f");
    i = input("i");
    commit();
  }
  node_ptr a, b, f, i;
};

TEST_F(BmcConvTest, ConnectivesMapToTheirBes)
{
  be_ptr A = bv(a), B = bv(b);
  // The BE is built directly with the Be_ operations. Two rows need care: next of the frozen f
  // expects the BE of f itself, and the nested CASE reads as if a then b else not b, since its
  // TRUE condition comes before the FAILURE leaf.
  const struct {
    node_ptr bexp;
    be_ptr expected;
  } rows[] = {
      {node(AND, a, b), Be_And(be, A, B)},
      {node(CONS, a, b), Be_And(be, A, B)},
      {node(OR, a, b), Be_Or(be, A, B)},
      {node(IMPLIES, a, b), Be_Implies(be, A, B)},
      {node(IFF, a, b), Be_Iff(be, A, B)},
      {node(EQUAL, a, b), Be_Iff(be, A, B)},
      {node(XOR, a, b), Be_Xor(be, A, B)},
      {node(XNOR, a, b), Be_Not(be, Be_Xor(be, A, B))},
      {node(NOT, a), Be_Not(be, A)},
      {T(), Be_Truth(be)},
      {F(), Be_Falsity(be)},
      {num(0), Be_Falsity(be)},
      {num(1), Be_Truth(be)},
      {nx(a), bv(nx(a))},
      {nx(f), bv(f)},
      {node(CASE, node(COLON, a, b), node(CASE, node(COLON, T(), node(NOT, b)), node(FAILURE, nullptr))),
       Be_Ite(be, A, B, Be_Not(be, B))},
  };
  for (const auto &r : rows) EXPECT_EQ(Bmc_Conv_Bexp2Be(enc, r.bexp), r.expected) << show(r.bexp);
  // An absent expression converts to true, the neutral element of a conjunction.
  EXPECT_EQ(Bmc_Conv_Bexp2Be(enc, nullptr), Be_Truth(be));
  // A first condition TRUE: the rest is never looked at (an ATOM there
  // would be an error).
  node_ptr c = node(CASE, node(COLON, T(), a), node(CASE, node(COLON, atom("bad"), b), nullptr));
  EXPECT_EQ(Bmc_Conv_Bexp2Be(enc, c), A);
}

TEST_F(BmcConvTest, RefusalsAndFailureWarnings)
{
  const struct {
    node_ptr bexp;
    // Null where the text contains the numeric value of PLUS; the loop below then builds the
    // expected message from that value.
    const char *message;
  } rows[] = {
      {atom("a"), "Not DOT node as variable has been found!"},
      {num(2), "Unexpected number value [2]"},
      {node(PLUS, a, b), nullptr},
      {var("undeclared"), "variable undeclared is not in the encoding"},
  };
  for (const auto &r : rows) {
    // The error text accumulates over the rows, so only the part written after this point is
    // searched; a message from an earlier row cannot satisfy the check.
    const size_t before = err().size();
    EXPECT_TRUE(fails([&] { Bmc_Conv_Bexp2Be(enc, r.bexp); }));
    const std::string message = r.message ? r.message : "Unexpected case value. Node type = " + std::to_string(PLUS);
    EXPECT_NE(err().substr(before).find(message), std::string::npos) << err().substr(before);
  }
  // A division by zero is only warned about and converts to true, so a AND div reduces to the BE
  // of a. The 7 passed here is the line number that the warning repeats.
  node_ptr div = ErrorMgr_failure_make(errmgr(), "div", FAILURE_DIV_BY_ZERO, 7);
  const size_t before = err().size();
  EXPECT_EQ(Bmc_Conv_Bexp2Be(enc, node(AND, a, div)), bv(a));
  EXPECT_NE(err().substr(before).find("Warning: at line 7 expression might contain a division by zero."),
            std::string::npos);
  // A failure of another kind is not tolerated: the conversion raises an error and its text is
  // reported.
  node_ptr other = ErrorMgr_failure_make(errmgr(), "a reported failure", FAILURE_UNSPECIFIED, 3);
  EXPECT_TRUE(fails([&] { Bmc_Conv_Bexp2Be(enc, other); }));
  EXPECT_NE(err().find("a reported failure"), std::string::npos);
}

TEST_F(BmcConvTest, BesBackToExpressions)
{
  // A variable at time 2 comes back as two nested next operators around its name.
  node_ptr x2 = Bmc_Conv_Be2Bexp(enc, Be_Not(be, at(a, 2)));
  EXPECT_EQ(x2, node(NOT, next_op(next_op(a))));
  EXPECT_EQ(Bmc_Conv_Be2Bexp(enc, Be_Truth(be)), T());
  EXPECT_EQ(Bmc_Conv_Be2Bexp(enc, Be_Falsity(be)), F());
  // Random formulas over timed variables agree with their expressions on
  // every assignment (the circuit evaluated by the circuit tests' own
  // evaluator).
  std::mt19937 gen(7);
  const node_ptr names[] = {a, b, f, i};
  for (int round = 0; round < 40; ++round) {
    std::vector<be_ptr> pool;
    // Four names at times 0 and 1 give eight leaves, which is why 256 assignments cover every case
    // below.
    for (int t = 0; t < 2; ++t)
      for (node_ptr n : names) pool.push_back(at(n, t));
    for (int k = 0; k < 8; ++k) {
      // Operands come from the whole pool, earlier results included, so later formulas nest and
      // share subformulas. The last one pushed is the one tested.
      be_ptr x = pool[gen() % pool.size()], y = pool[gen() % pool.size()], z = pool[gen() % pool.size()];
      switch (gen() % 5) {
        case 0: pool.push_back(Be_And(be, x, Be_Not(be, y))); break;
        case 1: pool.push_back(Be_Or(be, x, y)); break;
        case 2: pool.push_back(Be_Iff(be, x, y)); break;
        case 3: pool.push_back(Be_Xor(be, x, y)); break;
        default: pool.push_back(Be_Ite(be, x, y, z)); break;
      }
    }
    be_ptr formula = pool.back();
    node_ptr e = Bmc_Conv_Be2Bexp(enc, formula);
    for (unsigned assignment = 0; assignment < 256; ++assignment) {
      // Bit n + 4 * t of the assignment is the value of names[n] at time t: b is names[1], so at
      // time 1 it reads bit 5. Times above 1 share the bits of time 1.
      auto value_of = [&](node_ptr name, int t) {
        for (int n = 0; n < 4; ++n)
          if (names[n] == name) return ((assignment >> (n + 4 * (t > 1 ? 1 : t))) & 1) != 0;
        ADD_FAILURE() << show(name);
        return false;
      };
      // The circuit knows only BE indexes, so an index is taken back to its name and time before
      // the same bits are read. A negative time is read as time 0.
      auto index_value = [&](int index) {
        const int time = BeEnc_index_to_time(enc, index);
        return value_of(BeEnc_index_to_name(enc, BeEnc_index_to_untimed_index(enc, index)), time < 0 ? 0 : time);
      };
      // Stops at the first disagreement, since a wrong conversion could otherwise print up to 256
      // failures for each formula.
      ASSERT_EQ(eval(e, value_of), rbc_eval(rbc(formula), index_value)) << show(e);
    }
  }
}

TEST_F(BmcConvTest, ListsKeepTheirOrder)
{
  node_ptr list = node(CONS, a, node(CONS, node(NOT, b), node(CONS, i, nullptr)));
  // The CONS cells that Bmc_Conv_Bexp2Be reads as a conjunction are list cells here, so each
  // element is converted on its own.
  node_ptr bes = Bmc_Conv_BexpList2BeList(enc, list);
  // The length is asserted first because the lines below walk to the third cell. The cells carry
  // BE handles in place of nodes, hence the casts.
  ASSERT_EQ(llength(bes), 3);
  EXPECT_EQ(reinterpret_cast<be_ptr>(car(bes)), bv(a));
  EXPECT_EQ(reinterpret_cast<be_ptr>(car(cdr(bes))), Be_Not(be, bv(b)));
  EXPECT_EQ(reinterpret_cast<be_ptr>(car(cdr(cdr(bes)))), bv(i));
  EXPECT_EQ(Bmc_Conv_BexpList2BeList(enc, nullptr), nullptr);
}

TEST_F(BmcConvTest, LongConjunctionsConvertWithoutDeepRecursion)
{
  // The chain nests to the left 50000 levels deep, so a converter that called itself for each
  // level would need that many stack frames.
  node_ptr chain = a;
  be_ptr expected = bv(a);
  for (int k = 0; k < 50000; ++k) {
    node_ptr arg = k % 3 == 0 ? b : k % 3 == 1 ? node(NOT, i) : f;
    chain = node(AND, chain, arg);
    // The expected BE grows in step with the chain, with the same operands in the same order, so
    // that both handles can be compared at the end.
    expected = Be_And(be, expected, k % 3 == 0 ? bv(b) : k % 3 == 1 ? Be_Not(be, bv(i)) : bv(f));
  }
  EXPECT_EQ(Bmc_Conv_Bexp2Be(enc, chain), expected);
}

TEST_F(BmcConvTest, FairnessKeepsThePropositionalFormulae)
{
  // Positions 1 and 3 are temporal. The global qualifier picks the node types, because plain F
  // names a helper function of the fixture.
  node_ptr list = node(CONS, a, node(CONS, node(::F, b), node(CONS, i, node(CONS, node(::G, a), nullptr))));
  FILE *log = std::tmpfile();
  OStream_ptr os = Logger_get_ostream(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)));
  OStream_set_stream(os, log);
  // Verbosity is raised for this one call so that the report is written to the temporary log.
  set_verbose_level(opts(), 1);
  node_ptr kept = Bmc_CheckFairnessListForPropositionalFormulae(env, list);
  set_verbose_level(opts(), 0);
  (void)OStream_reset_stream(os);
  // The logger has to leave the temporary file before the file is closed below, or later log
  // output would go to a closed FILE.
  OStream_set_stream(os, stderr);
  const std::string text = FrameworkEnv::read_file(log);
  std::fclose(log);
  ASSERT_EQ(llength(kept), 2);
  EXPECT_EQ(car(kept), a);
  EXPECT_EQ(car(cdr(kept)), i);
  // Indexes count from zero: in the list a, F b, i, G a the temporal formulae are at 1 and 3.
  EXPECT_NE(text.find("  2 offending fairness formulae contain one or more temporal operators.\n"
                      "  The offending formulae have been found at indexes [1, 3] into the fairness list.\n"),
            std::string::npos)
      << text;

  int indexes[4];
  // The indexes are those of formulae that do not satisfy the predicate. With a limit of 1 the
  // search ends at F b, position 1, and -1 marks the end, so the array needs room for one entry
  // more than the limit.
  EXPECT_EQ(Bmc_WffListMatchProperty(env, list, bmc_is_propositional_formula_aux, nullptr, 1, indexes, nullptr,
                                     nullptr),
            1);
  EXPECT_EQ(indexes[0], 1);
  EXPECT_EQ(indexes[1], -1);
  // A limit of 0 reports nothing, and the end mark goes straight into the first entry.
  EXPECT_EQ(Bmc_WffListMatchProperty(env, list, bmc_is_propositional_formula_aux, nullptr, 0, indexes, nullptr,
                                     nullptr),
            0);
  EXPECT_EQ(indexes[0], -1);
  // Many temporal constraints: every one is dropped.
  node_ptr many = nullptr;
  for (int k = 0; k < 3000; ++k) many = node(CONS, node(::G, a), many);
  node_ptr only = Bmc_CheckFairnessListForPropositionalFormulae(env, node(CONS, b, many));
  ASSERT_EQ(llength(only), 1);
  EXPECT_EQ(car(only), b);
}

}  // namespace
}  // namespace qorvy_test
