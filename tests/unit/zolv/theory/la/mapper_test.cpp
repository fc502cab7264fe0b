// The term mapper and linear terms: the mapping table of atoms to linear
// constraints (integer tightening, numbering order, the non-linear list),
// constraint ids, the three refusals, and the text of terms whose unknowns
// cancel, printed through the "MAPPER" log.
#include <gtest/gtest.h>

#include <sstream>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/la/termmapper.h"

namespace {

using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;
using zolv::la::LinearTerm;
using zolv::la::LinearTermMapper;

// Each test below gets its own fixture, hence its own manager and mapper: variable ids and
// constraint ids start at 1 in every TEST_F, which is why the tests can expect literal ids. An id
// of 0 stands for "none" in both numberings.
struct MapperTest : ::testing::Test {
  TermManager tm;
  // Takes the address of tm, so it must stay declared after it: members are built in declaration
  // order and destroyed in reverse, and the manager outlives the mapper.
  LinearTermMapper m{&tm};
  const Term* real(const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_real_type())); }
  const Term* integer(const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); }
  // The fraction a/b: num(5, 2) is 5/2, and num(3) is the whole number 3.
  const Term* num(long a, long b = 1) { return tm.make_number(QNumber(a, b)); }
  // (var, coefficient) pairs of a term's linear part.
  static std::vector<std::pair<int, QNumber>> entries(const LinearTerm& t)
  {
    std::vector<std::pair<int, QNumber>> r;
    // The pairs come in the order the linear part stores them, ascending by variable id and not by
    // place in the atom; the expected lists below rely on that.
    for (const auto& e : t.eq_.coeffs()) r.emplace_back(e.var, e.coeff);
    return r;
  }
};

TEST_F(MapperTest, AtomsBecomeLinearConstraints)
{
  const Term* xr = real("xr");
  const Term* xi = integer("xi");
  struct Case {
    const char* name;
    const Term* atom;
    bool negated;
    int op;
    QNumber k;
  };
  // Over the reals a negation only inverts the op and keeps the constant. Over the integers the
  // bound is rounded first and the strict op then removed: x <= 5/2 becomes x <= 2, and its
  // negation x > 2 becomes x >= 3. Equalities are left alone, so 2x = 3 keeps its constant
  // although no integer meets it.
  const Case cases[] = {
      {"x <= 3 real", tm.make_leq(xr, num(3)), false, LinearTerm::LE, QNumber(3)},
      {"not x <= 3 real", tm.make_leq(xr, num(3)), true, LinearTerm::GT, QNumber(3)},
      {"not x <= 3 int", tm.make_leq(xi, num(3)), true, LinearTerm::GE, QNumber(4)},
      {"x <= 5/2 int", tm.make_leq(xi, num(5, 2)), false, LinearTerm::LE, QNumber(2)},
      {"not x <= 5/2 int", tm.make_leq(xi, num(5, 2)), true, LinearTerm::GE, QNumber(3)},
      {"2x = 3 int", tm.make_equal(tm.make_times(num(2), xi), num(3)), false, LinearTerm::EQ, QNumber(3)},
      {"not 2x = 3 int", tm.make_equal(tm.make_times(num(2), xi), num(3)), true, LinearTerm::NE, QNumber(3)},
  };
  for (const Case& c : cases) {
    LinearTerm t = m.make_linear(c.atom, c.negated);
    EXPECT_EQ(t.op_, c.op) << c.name;
    EXPECT_EQ(t.constant_, c.k) << c.name;
    // term_ and negated_ keep the atom and polarity as handed in, even where op_ and constant_
    // were rewritten.
    EXPECT_EQ(t.term_, c.atom) << c.name;
    EXPECT_EQ(t.negated_, c.negated) << c.name;
    ASSERT_EQ(t.eq_.size(), 1u) << c.name;
  }
  // With true as second argument variable() only looks up and gives 0 for an unnumbered term; both
  // unknowns got their ids from make_linear in the loop.
  int vr = m.variable(xr, true), vi = m.variable(xi, true);
  EXPECT_EQ(entries(m.make_linear(tm.make_leq(xr, num(3)), false)),
            (std::vector<std::pair<int, QNumber>>{{vr, QNumber(1)}}));
  // The coefficient stays 2: the row is not divided through to x = 3/2.
  EXPECT_EQ(entries(m.make_linear(tm.make_equal(tm.make_times(num(2), xi), num(3)), false)),
            (std::vector<std::pair<int, QNumber>>{{vi, QNumber(2)}}));
}

TEST_F(MapperTest, SumsMoveConstantsRightAndNumberSecondArgumentsFirst)
{
  const Term* x = real("x");
  const Term* y = real("y");
  const Term* z = real("z");
  // x + y <= z: the sum's second argument is numbered first, the left side
  // before the right.
  LinearTerm s = m.make_linear(tm.make_leq(tm.make_plus(x, y), z), false);
  EXPECT_EQ(m.variable(y, true), 1);
  EXPECT_EQ(m.variable(x, true), 2);
  EXPECT_EQ(m.variable(z, true), 3);
  // Text runs by ascending id, so y, numbered first, is printed as x1 ahead of x. With z moved to
  // the left nothing but 0 remains on the right.
  EXPECT_EQ(s.to_str(), "1*x1 + 1*x2 + -1*x3 <= 0");
  // x + 1 <= y: entries (x, 1), (y, -1), k = -1.
  LinearTerm t = m.make_linear(tm.make_leq(tm.make_plus(x, num(1)), y), false);
  // x and y keep the ids 2 and 1 they got from the first atom. The number 1 takes no id; it
  // crosses to the right side as -1.
  EXPECT_EQ(entries(t), (std::vector<std::pair<int, QNumber>>{{1, QNumber(-1)}, {2, QNumber(1)}}));
  EXPECT_EQ(t.constant_, QNumber(-1));
  EXPECT_EQ(t.op_, LinearTerm::LE);
  // term() is the inverse of variable(); an id not yet handed out, here 4, gives null.
  EXPECT_EQ(m.term(2), x);
  EXPECT_EQ(m.term(3), z);
  EXPECT_EQ(m.term(4), nullptr);
}

TEST_F(MapperTest, ProductsOfUnknownsAreRecordedOnce)
{
  const Term* x = real("x");
  const Term* y = real("y");
  const Term* xy = tm.make_times(x, y);
  // The product is treated as one opaque unknown with its own id, so xy + xy adds up to the single
  // entry 2*v.
  LinearTerm t = m.make_linear(tm.make_leq(tm.make_plus(xy, xy), num(1)), false);
  ASSERT_EQ(m.nonlinear_vars_.size(), 1u);
  int v = m.nonlinear_vars_[0];
  EXPECT_EQ(m.term(v), xy);
  EXPECT_EQ(entries(t), (std::vector<std::pair<int, QNumber>>{{v, QNumber(2)}}));
  // The other polarity of another atom finds the product already numbered, so the list must not
  // grow.
  m.make_linear(tm.make_leq(xy, num(7)), true);
  EXPECT_EQ(m.nonlinear_vars_.size(), 1u);
  // 0*x gives x an id but no entry.
  const Term* w = real("w");
  LinearTerm z = m.make_linear(tm.make_leq(tm.make_times(num(0), w), num(1)), false);
  EXPECT_NE(m.variable(w, true), 0);
  EXPECT_TRUE(z.eq_.empty());
  // With the unknown gone the atom reads 0 <= 1, which can be decided without any values.
  EXPECT_TRUE(z.is_true());
  // Frees v itself and every id above it. w was numbered after the product, so it goes too, and
  // the product leaves the non-linear list along with its id.
  m.free_vars_upto(v);
  EXPECT_TRUE(m.nonlinear_vars_.empty());
  EXPECT_EQ(m.variable(xy, true), 0);
  EXPECT_EQ(m.next_var_id_, v);
}

TEST_F(MapperTest, ConstraintIdsPerAtomAndPolarity)
{
  const Term* x = real("x");
  const Term* a = tm.make_leq(x, num(3));
  const Term* b = tm.make_leq(num(1), x);
  LinearTerm out;
  // Ids belong to the pair of atom and polarity: asking again for the same pair returns the same
  // id, while the negated atom gets a new one. The linear form is written to out on repeated calls
  // as well.
  int ida = m.map_term(a, false, &out, true);
  EXPECT_EQ(ida, 1);
  EXPECT_EQ(m.map_term(a, false, &out, true), 1);
  EXPECT_EQ(m.map_term(a, true, &out, true), 2);
  EXPECT_EQ(out.op_, LinearTerm::GT);
  // A null out is accepted when the caller wants nothing but the id.
  EXPECT_EQ(m.map_term(b, true, nullptr, true), 3);
  EXPECT_EQ(m.constraint_to_lit(2), zolv::TheoryLit(a, true));
  EXPECT_EQ(m.lit_to_constraint(zolv::TheoryLit(b, true)), 3);
  // b was mapped only negated, so its positive literal has no constraint and gives 0.
  EXPECT_EQ(m.lit_to_constraint(zolv::TheoryLit(b, false)), 0);
  // An id beyond those handed out yields the undefined literal.
  EXPECT_EQ(m.constraint_to_lit(100), zolv::tlit_Undef);
  EXPECT_TRUE(m.is_mapped(a));
  EXPECT_EQ(m.linear_term(2).to_str(), "1*x1 > 3");
  // Handed back in stack order and handed out again.
  m.unmap_term(b);
  // Unmapping an atom releases the ids of both polarities: b gives back 3, then a gives back 2 and
  // 1. The counter steps back with them, so atoms have to be unmapped in the reverse order of
  // mapping.
  EXPECT_EQ(m.next_constraint_id_, 3);
  EXPECT_EQ(m.lit_to_constraint(zolv::TheoryLit(b, true)), 0);
  m.unmap_term(a);
  EXPECT_EQ(m.next_constraint_id_, 1);
  EXPECT_FALSE(m.is_mapped(a));
  // Id 1 now names a different atom than before, so an id kept from before the unmapping must not
  // be used any more.
  EXPECT_EQ(m.map_term(b, false, nullptr, false), 1);
}

TEST_F(MapperTest, GetLinearForgetsNewVariables)
{
  const Term* x = real("x");
  const Term* y = real("y");
  LinearTerm t;
  // get_linear succeeds only if every unknown of the atom already has an id. On failure it takes
  // back the ids it gave out on the way, so a failed query leaves the numbering untouched.
  ASSERT_TRUE(m.get_linear(tm.make_leq(x, num(1)), t) == false);
  EXPECT_EQ(m.next_var_id_, 1);
  EXPECT_EQ(m.variable(x, true), 0);
  // Passing false numbers the term for good, which lets the same query succeed on the next line.
  m.variable(x, false);
  EXPECT_TRUE(m.get_linear(tm.make_leq(x, num(1)), t));
  // x is known but y is not, so the whole atom fails; y's id is withdrawn while x keeps its own.
  EXPECT_FALSE(m.get_linear(tm.make_leq(tm.make_plus(x, y), num(1)), t));
  EXPECT_EQ(m.next_var_id_, 2);
  EXPECT_EQ(m.variable(y, true), 0);
  EXPECT_EQ(m.term(2), nullptr);
  // Both directions of the table must be rolled back, or a later term given id 2 would clash with
  // a stale entry for y.
  EXPECT_EQ(m.term2var_.size(), 1u);
  EXPECT_EQ(m.var2term_.size(), 1u);
}

TEST_F(MapperTest, RefusedAtomsRaiseTheMapperError)
{
  const Term* x = real("x");
  const Term* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
  const Term* q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
  const Term* conj = tm.make_and(p, q);
  const zolv::DataType* sort = tm.get_simple_type("U", false);
  const Term* u = tm.make_constant(tm.make_symbol("u", sort));
  const Term* w = tm.make_constant(tm.make_symbol("w", sort));
  // Carries the PLUS tag under another name: the tag alone does not make a symbol count as the sum
  // the mapper takes apart.
  const zolv::Symbol* weird =
      tm.add_interpreted_symbol("+_odd", tm.get_function_type({tm.get_real_type(), tm.get_real_type()}, tm.get_real_type()),
                                zolv::SymbolTag::PLUS);
  const Term* odd = tm.make_term(weird, {x, x});
  struct Case {
    const Term* atom;
    std::string msg;
  };
  // The three messages name different things: the atom's head symbol, the first side of an
  // equality over a sort that is not arithmetic, and the offending subterm rather than the whole
  // atom.
  const Case cases[] = {
      {conj, std::string("unsupported symbol: ") + conj->get_symbol()->name},
      {tm.make_equal(u, w), "unknown term type: " + u->to_str()},
      {tm.make_leq(odd, num(1)), "unsupported term: " + odd->to_str()},
  };
  for (const Case& c : cases) {
    try {
      m.make_linear(c.atom, false);
      // Reached only when make_linear returns normally, so an accepted atom counts as a failure
      // too.
      ADD_FAILURE() << "no error for " << c.msg;
    } catch (const LinearTermMapper::error& e) {
      EXPECT_EQ(e.get_msg(), c.msg);
    }
  }
}

TEST(LinearTermText, TableOfOpsAndDecidedTerms)
{
  // The loop relies on the ops being numbered 0 to 5. Both mappings undo themselves: invert_op
  // negates the relation (< to >=), flip_op swaps its sides (< to >), as needed when dividing by a
  // negative number.
  for (int o = 0; o <= 5; ++o) {
    EXPECT_EQ(LinearTerm::invert_op(LinearTerm::invert_op(o)), o);
    EXPECT_EQ(LinearTerm::flip_op(LinearTerm::flip_op(o)), o);
  }
  EXPECT_EQ(LinearTerm::invert_op(LinearTerm::LT), LinearTerm::GE);
  EXPECT_EQ(LinearTerm::flip_op(LinearTerm::LT), LinearTerm::GT);
  // A value outside the six ops maps to EQ in both functions.
  EXPECT_EQ(LinearTerm::invert_op(-1), LinearTerm::EQ);
  EXPECT_EQ(LinearTerm::flip_op(-1), LinearTerm::EQ);
  // 0 op k for k = 0, 1, -1: which of LT LE EQ NE GE GT hold.
  const char* truth[] = {"011010", "110100", "000111"};
  const long ks[] = {0, 1, -1};
  for (int i = 0; i < 3; ++i)
    for (int o = 0; o <= 5; ++o) {
      LinearTerm t;
      t.op_ = o;
      t.constant_ = QNumber(ks[i]);
      bool want = truth[i][o] == '1';
      EXPECT_EQ(t.is_true(), want) << "k=" << ks[i] << " op=" << o;
      EXPECT_EQ(t.is_false(), !want) << "k=" << ks[i] << " op=" << o;
    }
  // A term whose op was never set is neither true nor false, even though its sum is empty.
  LinearTerm d;
  EXPECT_FALSE(d.is_true());
  EXPECT_FALSE(d.is_false());
  LinearTerm t;
  t.op_ = LinearTerm::LE;
  t.add_variable(5, QNumber(-2, 3));
  t.add_variable(3, QNumber(1));
  // A zero coefficient leaves no entry, so x4 is missing from the text below.
  t.add_variable(4, QNumber(0));
  t.constant_ = QNumber(7);
  EXPECT_EQ(t.to_str(), "1*x3 + -2/3*x5 <= 7");
  EXPECT_FALSE(t.is_true());
  EXPECT_FALSE(t.is_false());
  LinearTerm c(t);
  // Adding to a variable already present sums the coefficients: 1 + -1 is 0 and the x3 entry
  // vanishes. The copy has its own entries, so t still prints x3 afterwards.
  c.add_variable(3, QNumber(-1));
  c.constant_ = QNumber(1);
  EXPECT_EQ(c.to_str(), "-2/3*x5 <= 1");
  EXPECT_EQ(t.to_str(), "1*x3 + -2/3*x5 <= 7");
  LinearTerm n;
  n.op_ = LinearTerm::NE;
  n.add_variable(2, QNumber(1));
  // NE has no sign of its own in the text; it is printed as a negated equality.
  EXPECT_EQ(n.to_str(), "!(1*x2 = 0)");
  LinearTerm g;
  g.op_ = LinearTerm::GT;
  g.add_variable(4, QNumber(3));
  g.constant_ = QNumber(-1, 2);
  EXPECT_EQ(g.to_str(), "3*x4 > -1/2");
}

// x <= x handed over unsimplified: its unknowns cancel, and the mapping
// log prints the empty sum as 0.
TEST_F(MapperTest, CancelledTermsPrintAsZeroInTheLog)
{
  std::ostringstream log;
  zolv::Logger lg;
  lg.set_out(&log);
  lg.set_verbosity(2);
  // The mapping lines are written under this section, so it has to be enabled before the first
  // map_term call.
  lg.enable_section("MAPPER");
  m.set_logger(&lg);
  const Term* x = real("x");
  const Term* a = tm.make_leq(x, x);
  // If the manager folded x <= x to true, no cancelling would take place in the mapper and the
  // checks below would prove nothing.
  ASSERT_NE(a, tm.make_true()) << "the manager simplified the atom";
  LinearTerm out;
  int id = m.map_term(a, false, &out, true);
  EXPECT_TRUE(out.eq_.empty());
  EXPECT_TRUE(out.is_true());
  EXPECT_EQ(out.to_str(), "0 <= 0");
  // The negated atom is a constraint of its own with its own id and its own log line; 0 > 0 is
  // false where 0 <= 0 was true.
  int id2 = m.map_term(a, true, &out, true);
  EXPECT_EQ(out.to_str(), "0 > 0");
  EXPECT_TRUE(out.is_false());
  std::string text = log.str();
  EXPECT_NE(text.find("MAPPER - term: "), std::string::npos) << text;
  EXPECT_NE(text.find(" mapped to: 0 <= 0 (constr: " + std::to_string(id) + ")"), std::string::npos) << text;
  EXPECT_NE(text.find(" mapped to: 0 > 0 (constr: " + std::to_string(id2) + ")"), std::string::npos) << text;
  // Mapping again logs nothing new.
  std::size_t len = text.size();
  // The pair is already mapped, so its stored form is returned without another log line.
  m.map_term(a, false, &out, true);
  EXPECT_EQ(log.str().size(), len);
}

}  // namespace
