// Linear equations and the tableau: normalisation, substitution, text
// (also of rows with an empty right-hand side), the pivot example,
// elimination with bring-back order, and random pivots and removals
// checked against the equations they started from.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "zolv/theory/la/laequation.h"
#include "zolv/theory/la/tableau.h"

namespace {

using zolv::QNumber;
using zolv::la::Equation;
using zolv::la::Tableau;

Equation eq(std::initializer_list<std::pair<int, QNumber>> entries)
{
  Equation e;
  for (const auto& p : entries) e.add_var(p.second, p.first);
  return e;
}

// A row b = sum, stored as -1*b + sum with b basic.
Equation row(int b, std::initializer_list<std::pair<int, QNumber>> rhs)
{
  Equation e = eq(rhs);
  e.add_var(QNumber(-1), b);
  e.change_basic_var(b);
  return e;
}

std::vector<int> column(const Tableau& t, int v) { return std::vector<int>(t.basics_of_begin(v), t.basics_of_end(v)); }

TEST(Equations, ArithmeticAndText)
{
  Equation e;
  EXPECT_EQ(e.to_str(true), "EMPTY");
  e.add_var(QNumber(0l), 3);
  EXPECT_TRUE(e.empty());
  e.add_var(QNumber(2), 7).add_var(QNumber(-2), 7);
  EXPECT_TRUE(e.empty());
  e.add_const(QNumber(3)).add_const(QNumber(-3));
  EXPECT_EQ(e.get_constant(), nullptr);
  EXPECT_EQ(e.basic_or_const_, 0u);
  e.add_const(QNumber(0l));
  ASSERT_NE(e.get_constant(), nullptr);
  EXPECT_EQ(e.to_str(true), "0 = 0");
  Equation k = eq({{3, QNumber(1)}, {5, QNumber(-2)}});
  k.add_const(QNumber(7));
  EXPECT_EQ(k.to_str(true), "1*x3 + -2*x5 + 7 = 0");
  Equation copy(k);
  copy.add_const(QNumber(1));
  copy.mult(QNumber(2));
  EXPECT_EQ(copy.to_str(true), "2*x3 + -4*x5 + 16 = 0");
  EXPECT_EQ(k.to_str(true), "1*x3 + -2*x5 + 7 = 0");
  Equation r = eq({{3, QNumber(-1)}, {5, QNumber(2)}, {8, QNumber(1, 2)}});
  r.change_basic_var(3);
  EXPECT_EQ(r.get_basic_var(), 3);
  EXPECT_EQ(r.to_str(false), "2*x5 + 1/2*x8 = 0");
  EXPECT_EQ(r.to_str(true), "-1*x3 + 2*x5 + 1/2*x8 = 0");
  // A row holding only its basic variable: the right-hand side is 0.
  Equation lone = eq({{4, QNumber(-1)}});
  lone.change_basic_var(4);
  EXPECT_EQ(lone.to_str(false), "0 = 0");
  EXPECT_FALSE(Equation().is_simple());
  EXPECT_FALSE(eq({{5, QNumber(-2)}}).is_simple());
  EXPECT_TRUE(eq({{5, QNumber(-1)}}).is_simple());
  Equation s = eq({{5, QNumber(1)}});
  s.add_const(QNumber(7));
  EXPECT_TRUE(s.is_simple());
}

TEST(Equations, ChangeBasicAndSubstitute)
{
  Equation e = eq({{1, QNumber(2)}, {2, QNumber(4)}});
  e.change_basic_var(2);
  EXPECT_EQ(e.get_basic_var(), 2);
  EXPECT_EQ(e.to_str(true), "-1/2*x1 + -1*x2 = 0");
  // x2 := 3*x1 + x4 into 2*x1 + x2 - x4 gives 5*x1 and cancels x4.
  Equation def = eq({{2, QNumber(-1)}, {1, QNumber(3)}, {4, QNumber(1)}});
  Equation t = eq({{1, QNumber(2)}, {2, QNumber(1)}, {4, QNumber(-1)}});
  std::vector<int> removed;
  t.substitute_var(2, def, &removed);
  EXPECT_EQ(t.to_str(true), "5*x1 = 0");
  EXPECT_EQ(removed, std::vector<int>{4});
  // General factor, scratch buffer reused.
  Equation u = eq({{2, QNumber(-3)}, {6, QNumber(1)}});
  std::vector<Equation::VarCoeff> scratch;
  u.substitute_var(2, def, nullptr, scratch);
  EXPECT_EQ(u.to_str(true), "-9*x1 + -3*x4 + 1*x6 = 0");
  EXPECT_EQ(scratch.size(), 2u);
}

TEST(Tableau, EmptyTextAndThePivotExample)
{
  Tableau t(0);
  EXPECT_EQ(t.to_str(), "ROWS:\n\nCOLS:\n");
  const int x = 1, y = 2, s1 = 3, s2 = 4;
  t.add_equation(row(s1, {{x, QNumber(1)}, {y, QNumber(1)}}), false, nullptr);
  t.add_equation(row(s2, {{x, QNumber(1)}, {y, QNumber(-1)}}), false, nullptr);
  EXPECT_FALSE(t.is_basic(s1));
  t.check();
  EXPECT_TRUE(t.is_basic(s1));
  EXPECT_TRUE(t.is_basic(s2));
  EXPECT_EQ(column(t, x), (std::vector<int>{s1, s2}));
  EXPECT_EQ(t.get_num_variables(), 4u);
  std::vector<int> all = t.get_all_variables();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], s1);
  EXPECT_EQ(all[1], s2);
  EXPECT_EQ(t.to_str(), "ROWS:\ns: 3 <--> 1*x1 + 1*x2 = 0\ns: 4 <--> 1*x1 + -1*x2 = 0\n\nCOLS:\n");
  t.pivot(s1, x);
  EXPECT_TRUE(t.is_basic(x));
  EXPECT_FALSE(t.is_basic(s1));
  EXPECT_EQ(t.row(x)->to_str(false), "-1*x2 + 1*x3 = 0");
  EXPECT_EQ(t.row(s2)->to_str(false), "-2*x2 + 1*x3 = 0");
  EXPECT_TRUE(column(t, x).empty());
  EXPECT_EQ(column(t, y), (std::vector<int>{x, s2}));
  EXPECT_EQ(column(t, s1), (std::vector<int>{x, s2}));
}

TEST(Tableau, EliminationBringsBackTheLaterVariableFirst)
{
  Tableau t(0);
  // u = a + b and w = u + c (w's row mentions u only until u goes).
  const int a = 1, b = 2, c = 3, u = 4, w = 5, s = 6;
  t.add_equation(row(u, {{a, QNumber(1)}, {b, QNumber(1)}}), false, nullptr);
  t.add_equation(row(w, {{a, QNumber(1)}, {c, QNumber(1, 2)}}), false, nullptr);
  t.check();
  zolv::la::VarSet none;
  none.insert(99);  // in no row: skipped
  t.eliminate_variables(none);
  EXPECT_FALSE(t.is_eliminated(99));
  zolv::la::VarSet gone;
  gone.insert(u);
  gone.insert(w);
  EXPECT_TRUE(t.eliminated_coeffs_integral_);
  t.eliminate_variables(gone);
  EXPECT_TRUE(t.is_eliminated(u));
  EXPECT_TRUE(t.is_eliminated(w));
  EXPECT_FALSE(t.eliminated_coeffs_integral_);
  EXPECT_EQ(t.get_num_rows(), 0u);
  EXPECT_EQ(t.get_eliminated_equation(w)->to_str(false), "1*x1 + 1/2*x3 = 0");
  // s = u + w mentions both: w (eliminated second) comes back first.
  std::vector<int> changed;
  t.add_equation(row(s, {{u, QNumber(1)}, {w, QNumber(1)}}), true, &changed);
  EXPECT_EQ(changed, (std::vector<int>{w, u}));
  EXPECT_FALSE(t.is_eliminated(u));
  EXPECT_TRUE(t.is_basic(u));
  EXPECT_TRUE(t.is_basic(w));
  EXPECT_EQ(t.row(s)->to_str(false), "2*x1 + 1*x2 + 1/2*x3 = 0");
  EXPECT_EQ(column(t, a), (std::vector<int>{u, w, s}));
  // Removing a non-basic variable pivots it into its shortest row first.
  t.remove_variable(c);
  EXPECT_FALSE(t.is_basic(c));
  EXPECT_EQ(t.get_num_rows(), 2u);
  EXPECT_FALSE(t.is_basic(w));
  EXPECT_EQ(t.row(s)->to_str(false), "1*x1 + 1*x2 + 1*x5 = 0");
}

// Rows s_k = x1 and two more of 40 x's, then random pivots and removals of
// slacks, as the simplex and the retraction of its equations make them.
// After each step the column index must list exactly the rows that mention
// each variable, and the rows must have the solutions of the equations still
// in: no more (any values of the non-basic variables meet every such
// equation) and no fewer (one row per equation). Every row shares x1, so
// pivots add a few rows to columns far longer than that.
TEST(Tableau, RandomPivotsAndRemovalsKeepColumnsAndSolutions)
{
  const int xs = 40, slacks = 60;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Tableau t(0);
    bool built = false;
    std::map<int, std::vector<std::pair<int, long>>> eqs;  // slack -> its x's
    for (int s = xs + 1; s <= xs + slacks; ++s) {
      std::map<int, long> terms{{1, draw(1, 3)}};
      while (terms.size() < 3) {
        long c = draw(-4, 4);
        if (c != 0) terms[draw(1, xs)] = c;
      }
      Equation e;
      for (const auto& [x, c] : terms) e.add_var(QNumber(c), x);
      e.add_var(QNumber(-1), s);
      e.change_basic_var(s);
      eqs[s].assign(terms.begin(), terms.end());
      // Half the seeds build the matrix halfway: the rest go in at once.
      t.add_equation(e, built, nullptr);
      if (seed % 2 == 0 && s == xs + slacks / 2) {
        t.check();
        built = true;
      }
    }
    t.check();
    for (int step = 0; step < 150; ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      std::vector<int> basics;
      t.for_each_row([&](int b, const Equation*) { basics.push_back(b); });
      ASSERT_FALSE(basics.empty());
      if (draw(0, 4) == 0 && eqs.size() > 1) {
        auto it = eqs.begin();
        std::advance(it, draw(0, static_cast<int>(eqs.size()) - 1));
        t.remove_variable(it->first);
        eqs.erase(it);
      } else {
        const int b = basics[static_cast<std::size_t>(draw(0, static_cast<int>(basics.size()) - 1))];
        std::vector<int> in_row;
        for (const Equation::VarCoeff& e : t.row(b)->coeffs())
          if (e.var != b && !(e.coeff == 0)) in_row.push_back(e.var);
        if (in_row.empty()) continue;
        t.pivot(b, in_row[static_cast<std::size_t>(draw(0, static_cast<int>(in_row.size()) - 1))]);
      }
      std::map<int, std::set<int>> mentions;
      std::set<int> basic_now;
      t.for_each_row([&](int b, const Equation* e) {
        basic_now.insert(b);
        for (const Equation::VarCoeff& c : e->coeffs())
          if (c.var != b) mentions[c.var].insert(b);
      });
      ASSERT_EQ(t.get_num_rows(), eqs.size());
      for (int v = 1; v <= xs + slacks; ++v) {
        const std::vector<int> col = column(t, v);
        ASSERT_TRUE(std::is_sorted(col.begin(), col.end())) << "column of x" << v;
        ASSERT_EQ(std::set<int>(col.begin(), col.end()), mentions[v]) << "column of x" << v;
        ASSERT_EQ(col.size(), mentions[v].size()) << "column of x" << v;
        ASSERT_EQ(t.column_size(v), col.size()) << "column of x" << v;
        ASSERT_TRUE(!basic_now.count(v) || col.empty()) << "basic x" << v << " in a row";
      }
      for (int round = 0; round < 2; ++round) {
        std::map<int, QNumber> val;
        for (int v = 1; v <= xs + slacks; ++v)
          if (!basic_now.count(v)) val[v] = QNumber(static_cast<long>(draw(-9, 9)));
        t.for_each_row([&](int b, const Equation* e) {
          QNumber sum(0l);
          for (const Equation::VarCoeff& c : e->coeffs())
            if (c.var != b) sum += c.coeff * val[c.var];
          val[b] = sum;
        });
        for (const auto& [s, terms] : eqs) {
          QNumber sum(0l);
          for (const auto& [x, c] : terms) sum += QNumber(c) * val[x];
          ASSERT_TRUE(sum == val[s]) << "the equation of x" << s << " fails";
        }
      }
    }
  }
}

}  // namespace
